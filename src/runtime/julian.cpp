/*
 * Converts between Julian dates, calendar parts, day-count date-times and QDateTime, and formats
 * and parses user date text. DayNumber and DayNumberToDate are inverse integer conversions for the
 * proleptic Gregorian calendar. Everything else clamps to the kMinJulian..kMaxJulian range before
 * calling them, which keeps their floor-division assumption true. ParseUserDateAndTime peels off
 * an era suffix, then a time suffix, then matches the rest against date patterns in a fixed order,
 * and finally validates the result through PartsToJulian. The QDateTime conversions count days and
 * fractions of a day from 1899-12-30 in local time.
 */
#include "runtime/julian.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vb::runtime
{

namespace
{

// Julian day number (noon) of a proleptic Gregorian date, astronomical years. With the year
// limited to -4000..4000 every intermediate value stays positive, so integer division is
// floor division.
long long DayNumber(int year, int month, int day)
{
    // In the shifted year, March is month 0, so the leap day falls at the end. For 2000-01-01: a =
    // 1, y = 6799, m = 10, which gives 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 = 2451545.
    const int a = (14 - month) / 12;
    const long long y = static_cast<long long>(year) + 4800 - a;
    const long long m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void DayNumberToDate(long long jdn, int &year, int &month, int &day)
{
    // This is the inverse of DayNumber, using the same March-based year; 2451545 comes back as
    // 2000-01-01.
    const long long f = jdn + 1401 + (((4 * jdn + 274277) / 146097) * 3) / 4 - 38;
    const long long e = 4 * f + 3;
    const long long g = (e % 1461) / 4;
    const long long h = 5 * g + 2;
    day = static_cast<int>((h % 153) / 5 + 1);
    month = static_cast<int>(((h / 153 + 2) % 12) + 1);
    year = static_cast<int>(e / 1461 - 4716 + (12 + 2 - month) / 12);
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Julian days begin at noon, so subtracting 0.5 gives midnight starting 1 January of the lowest
// year.
const double kMinJulian = static_cast<double>(DayNumber(kMinJulianYear, 1, 1)) - 0.5;
// The upper bound sits just before midnight ending 31 December, so rounding in JulianToParts
// cannot pass the highest year.
const double kMaxJulian = static_cast<double>(DayNumber(kMaxJulianYear, 12, 31)) + 0.5 - 1e-9;

} // namespace

double DateTimeToJulianAddingConst(double date_time)
{
    return date_time + kJulianDateTimeOffset;
}

double JulianToDateTimeRemovingConst(double julian)
{
    return julian - kJulianDateTimeOffset;
}

double YearMonthDayToJulianAddingConst(int year, int month, int day)
{
    year = std::clamp(year, kMinJulianYear, kMaxJulianYear);
    month = std::clamp(month, 1, 12);
    // DayNumber is linear in the day, so overflow moves on through the calendar: 32 January is 1
    // February, and 0 March is the last day of February.
    day = std::clamp(day, -400, 400); // day overflow counts on linearly
    // The result is the Julian date at midnight, half a day before the noon day number.
    return static_cast<double>(DayNumber(year, month, day)) - 0.5;
}

JulianParts JulianToParts(double julian)
{
    JulianParts p;
    // A NaN or an infinity becomes the lowest date rather than reaching floor and the integer
    // cast.
    if (!std::isfinite(julian))
        julian = kMinJulian;
    julian = std::clamp(julian, kMinJulian, kMaxJulian);
    // Adding 0.5 moves the day boundary from noon to midnight: 2451544.5 gives day 2451545 and 0
    // seconds, which is 2000-01-01 00:00:00.
    long long jdn = static_cast<long long>(std::floor(julian + 0.5));
    long long secs = std::llround((julian + 0.5 - static_cast<double>(jdn)) * 86400.0);
    // When seconds round up to a full day, the time rolls over to 00:00:00 of the next day instead
    // of showing 24:00:00.
    if (secs >= 86400) {
        secs -= 86400;
        ++jdn;
    }
    if (secs < 0)
        secs = 0;
    DayNumberToDate(jdn, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>((secs / 60) % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

double PartsToJulian(const JulianParts &p)
{
    return YearMonthDayToJulianAddingConst(p.year, p.month, p.day)
        + (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
}

QString TimeLinePlotbaseStr(int base)
{
    static const char *const kNames[kTimeLineBaseCount] = { "Epoch", "Millennium", "Century",
        "Decade", "Year", "Month", "Week", "Day", "Hour", "Minute", "Second", "Any" };
    // A base outside the table gives an empty string.
    return base >= 0 && base < kTimeLineBaseCount ? QString::fromLatin1(kNames[base]) : QString();
}

namespace
{
QString YearText(int year, bool padded)
{
    QString digits = QString::number(std::abs(year));
    if (padded)
        digits = digits.rightJustified(4, QLatin1Char('0'));
    // The sign is placed before the padding, so -43 padded gives "-0043".
    return year < 0 ? QLatin1Char('-') + digits : digits;
}
QString Two(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}
} // namespace

QString JulianToStringRemovingConst(double julian, int time_line_base)
{
    // Zero is treated as "no date" and yields an empty string.
    if (julian == 0 || !std::isfinite(julian))
        return QString();
    const JulianParts p = JulianToParts(julian);
    // Bases at or below tlb_year show the year only, unpadded. Finer bases add parts step by step,
    // so tlb_day on 2451544.5 gives "2000-01-01".
    if (time_line_base <= tlb_year)
        return YearText(p.year, false);
    QString s = YearText(p.year, true) + QLatin1Char('-') + Two(p.month);
    if (time_line_base == tlb_month)
        return s;
    s += QLatin1Char('-') + Two(p.day);
    if (time_line_base <= tlb_day)
        return s;
    s += QLatin1Char(' ') + Two(p.hour) + QLatin1Char(':');
    // The hour base prints ":00" so the text still reads as a clock time.
    if (time_line_base == tlb_hour)
        return s + QStringLiteral("00");
    s += Two(p.minute);
    if (time_line_base == tlb_minute)
        return s;
    return s + QLatin1Char(':') + Two(p.second);
}

std::optional<double> ParseUserDateAndTime(const QString &input)
{
    QString text = input.trimmed();
    // Over-long input is refused before any pattern is tried.
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;

    // Era suffix.
    int era = 0; // -1 BC, +1 AD
    static const QRegularExpression kEra(
        QStringLiteral("\\s*(BCE|BC|AD|CE)\\.?$"), QRegularExpression::CaseInsensitiveOption);
    if (auto m = kEra.match(text); m.hasMatch()) {
        const QString e = m.captured(1).toUpper();
        // The input is matched case-insensitively; BC and BCE mean before the era, and AD and CE
        // mean the era.
        era = e.startsWith(QLatin1String("B")) ? -1 : 1;
        text.truncate(m.capturedStart());
        text = text.trimmed();
    }

    JulianParts p;
    // The time must follow a space or a "T" at the end of the text; seconds are optional.
    static const QRegularExpression kTime(QStringLiteral("[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    if (auto m = kTime.match(text); m.hasMatch()) {
        p.hour = m.captured(1).toInt();
        p.minute = m.captured(2).toInt();
        p.second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        if (p.hour > 23 || p.minute > 59 || p.second > 59)
            return std::nullopt;
        text.truncate(m.capturedStart());
        text = text.trimmed();
    }

    static const QRegularExpression kYear(QStringLiteral("^([+-]?\\d{1,4})$"));
    static const QRegularExpression kYearMonth(
        QStringLiteral("^([+-]\\d{1,4}|\\d{4})-(\\d{1,2})$"));
    static const QRegularExpression kYmd(
        QStringLiteral("^([+-]\\d{1,4}|\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression kDmy(
        QStringLiteral("^(\\d{1,2})([-/.])(\\d{1,2})\\2([+-]\\d{1,4}|\\d{4})$"));

    // Month names (English, full or first three letters): "9 March 1347", "March 9, 1347",
    // "March 1347".
    static const QRegularExpression kDayMonthName(
        QStringLiteral("^(\\d{1,2})\\.?\\s+([A-Za-z]{3,9})\\.?,?\\s+([+-]?\\d{1,4})$"));
    static const QRegularExpression kMonthNameDay(
        QStringLiteral("^([A-Za-z]{3,9})\\.?\\s+(\\d{1,2}),?\\s+([+-]?\\d{1,4})$"));
    static const QRegularExpression kMonthNameYear(
        QStringLiteral("^([A-Za-z]{3,9})\\.?,?\\s+([+-]?\\d{1,4})$"));
    auto month_number = [](const QString &name) {
        static const char *const kMonths[12] = { "january", "february", "march", "april", "may",
            "june", "july", "august", "september", "october", "november", "december" };
        const QString n = name.toLower();
        // "sept" is the only four-letter abbreviation accepted; other names must be the full name
        // or the first three letters.
        if (n == QLatin1String("sept"))
            return 9;
        for (int i = 0; i < 12; ++i) {
            const QString full = QString::fromLatin1(kMonths[i]);
            if (n == full || (n.size() == 3 && full.startsWith(n)))
                return i + 1;
        }
        // A zero makes the branch's condition fail, so the next pattern is tried.
        return 0;
    };

    // A time of exactly 00:00 counts as no time here.
    bool has_time = p.hour || p.minute || p.second;
    // The patterns are tried in this order, and the first match decides; "9 March 1347" reaches
    // kDayMonthName and gives day 9, month 3, year 1347.
    if (auto m = kYear.match(text); m.hasMatch()) {
        if (has_time)
            return std::nullopt;
        p.year = m.captured(1).toInt();
    } else if (auto m = kYearMonth.match(text); m.hasMatch()) {
        p.year = m.captured(1).toInt();
        p.month = m.captured(2).toInt();
    } else if (auto m = kYmd.match(text); m.hasMatch()) {
        p.year = m.captured(1).toInt();
        p.month = m.captured(3).toInt();
        p.day = m.captured(4).toInt();
    } else if (auto m = kDmy.match(text); m.hasMatch()) {
        p.day = m.captured(1).toInt();
        p.month = m.captured(3).toInt();
        p.year = m.captured(4).toInt();
    } else if (auto m = kDayMonthName.match(text); m.hasMatch() && month_number(m.captured(2))) {
        p.day = m.captured(1).toInt();
        p.month = month_number(m.captured(2));
        p.year = m.captured(3).toInt();
    } else if (auto m = kMonthNameDay.match(text); m.hasMatch() && month_number(m.captured(1))) {
        p.month = month_number(m.captured(1));
        p.day = m.captured(2).toInt();
        p.year = m.captured(3).toInt();
    } else if (auto m = kMonthNameYear.match(text); m.hasMatch() && month_number(m.captured(1))) {
        p.month = month_number(m.captured(1));
        p.year = m.captured(2).toInt();
    } else {
        return std::nullopt;
    }
    if (era != 0) {
        if (p.year <= 0)
            return std::nullopt;
        if (era < 0)
            p.year = 1 - p.year; // 1 BC is year 0
    }
    // Unlike YearMonthDayToJulianAddingConst, the parser refuses out-of-range values instead of
    // clamping them, so "31 February" fails.
    if (p.year < kMinJulianYear || p.year > kMaxJulianYear || p.month < 1 || p.month > 12
        || p.day < 1 || p.day > DaysInMonth(p.year, p.month))
        return std::nullopt;
    return PartsToJulian(p);
}

double UserStrDateAndTimeParsed(const QString &text, double fallback)
{
    return ParseUserDateAndTime(text).value_or(fallback);
}

namespace
{
const QDate kBaseDate(1899, 12, 30);
}

double DateTimeFromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const QDateTime local = dt.toLocalTime();
    // Local 1900-01-01 12:00 gives 2 days plus 0.5, which is 2.5.
    return static_cast<double>(kBaseDate.daysTo(local.date()))
        + local.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime QDateTimeFromDateTime(double date_time)
{
    // Values that are not finite, or beyond three million days, give an invalid QDateTime.
    if (!std::isfinite(date_time) || std::fabs(date_time) > 3.0e6)
        return QDateTime();
    // Floor keeps the fraction non-negative for negative values: -0.25 gives day -1 plus 0.75,
    // which is 1899-12-29 18:00.
    const double days = std::floor(date_time);
    long long ms = std::llround((date_time - days) * 86400000.0);
    qint64 d = static_cast<qint64>(days);
    // Milliseconds that round to a full day roll over to midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++d;
    }
    return QDateTime(kBaseDate.addDays(d), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace vb::runtime
