#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vb::runtime
{

// The suite's date scale. Date-times in records are days since 1899-12-30 (local time) as a
// double; dates of texts are astronomical Julian days, so that any year from -4000 to 4000
// (astronomical numbering: year 0 is 1 BC) can be represented.
inline constexpr double kJulianDateTimeOffset = 2415018.5;
inline constexpr int kMinJulianYear = -4000;
inline constexpr int kMaxJulianYear = 4000;

// dt + 2415018.5
double DateTimeToJulianAddingConst(double date_time);
// The inverse.
double JulianToDateTimeRemovingConst(double julian);
// The Julian day at 0 h of a proleptic Gregorian date. The year is clamped to -4000..4000 and
// the month to 1..12; a day beyond the month's end counts on into the next month (30 February
// is 1 or 2 March), so every input gives a value.
double YearMonthDayToJulianAddingConst(int year, int month, int day);

struct JulianParts {
    int year = 0, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};
// Splits a Julian day into its proleptic Gregorian date and time (to the nearest second).
JulianParts JulianToParts(double julian);
// Year, month, day, hour, minute, second -> Julian day (no validation beyond that of
// YearMonthDayToJulianAddingConst; the time is added as a fraction of a day).
double PartsToJulian(const JulianParts &p);

// Names of the time-line bases (delicacies), 0..11.
enum TimeLineBase : int {
    tlb_epoch = 0,
    tlb_millennium = 1,
    tlb_century = 2,
    tlb_decade = 3,
    tlb_year = 4,
    tlb_month = 5,
    tlb_week = 6,
    tlb_day = 7,
    tlb_hour = 8,
    tlb_minute = 9,
    tlb_second = 10,
    tlb_any = 11,
};
inline constexpr int kTimeLineBaseCount = 12;
QString TimeLinePlotbaseStr(int base);

// A Julian day as text at the given time-line base: bases up to 4 give the year ("1347",
// "-499"), 5 "yyyy-mm", 6 and 7 "yyyy-mm-dd", 8 "yyyy-mm-dd hh:00", 9 "yyyy-mm-dd hh:mm",
// 10 and 11 "yyyy-mm-dd hh:mm:ss". Years are written with at least four digits and a "-"
// for years before 0. The text reads back with UserStrDateAndTimeParsed. 0 gives "".
QString JulianToStringRemovingConst(double julian, int time_line_base);

// Reads a date (and time) typed by a user and returns its Julian day. Accepted forms:
//   yyyy-mm-dd, yyyy-mm, yyyy/mm/dd, yyyy (also negative, or followed by "BC"/"BCE"/"AD"/"CE"),
//   dd/mm/yyyy, dd.mm.yyyy, dd-mm-yyyy,
//   "9 March 1347", "9 Mar. 1347", "March 9, 1347", "March 1347" (English month names),
// each optionally followed by " hh:mm" or " hh:mm:ss" (or "T" for ISO). A year alone stands
// for 1 January 0 h, a year and month for the 1st of the month. Years are limited to
// -4000..4000; month and day must exist in the calendar. Nothing for any other text.
std::optional<double> ParseUserDateAndTime(const QString &text);
// As ParseUserDateAndTime, giving `fallback` when the text is not a date.
double UserStrDateAndTimeParsed(const QString &text, double fallback = 0.0);

// Days since 1899-12-30 (local time) of a QDateTime, and back.
double DateTimeFromQDateTime(const QDateTime &dt);
QDateTime QDateTimeFromDateTime(double date_time);

} // namespace vb::runtime
