#pragma once

// Small routines the chosen-files code needs from the suite's runtime, kept here so that this
// subsystem works on its own: date conversions, the cancel flag and the yield routine.
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vb::textselection
{

// The suite's signature number written in chosen-texts streams.
constexpr int32_t kCurrentSignature = 7;

// Days since 1899-12-30 (local time, time of day as fraction) and back.
double DateTimeFromQDateTime(const QDateTime &dt);
QDateTime QDateTimeFromDateTime(double dt);
// The same for a file-system time, rounded down to 2 seconds as file dates of the suite are.
double FileDateTimeFromQDateTime(const QDateTime &dt);

// The Julian scale of text dates: astronomical Julian day of a date-time.
inline double DateTimeToJulianAddingConst(double dt)
{
    return dt + 2415018.5;
}
inline double JulianToDateTimeRemovingConst(double jd)
{
    return jd - 2415018.5;
}
// The suite's text form of a Julian-scale date at a time-line base (7: "yyyy-mm-dd", 11 with
// the time); empty for 0.
QString JulianToStringRemovingConst(double jd, int time_line_base = 7);
// The suite's reading of a date typed by a user; 0 when the text is not a date.
double UserStrDateAndTimeParsed(const QString &text);

// The cancel flag raised by a Stop button or Esc; long loops look at it.
void SetCancelFlag(bool raised);
bool CancelFlagRaised();
// Lets the message loop run (at most every few milliseconds, so tight loops stay fast).
void YieldToMessageLoop(bool force = false);

// Digits grouped with the user's thousands separator.
QString GroupedNumber(int64_t n);

} // namespace vb::textselection
