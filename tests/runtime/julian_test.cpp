/*
 * Checks the date arithmetic: calendar dates to Julian day numbers and back, the day-count scale
 * that the tests pin to 1899-12-30 at day 0, conversion to and from QDateTime, formatting at a
 * chosen precision, and parsing of user-typed dates. Years use astronomical numbering, so year 0
 * is 1 BC and -499 is 500 BC. Years are clamped to -4000..4000. The text tests feed formatter
 * output back through the parser, which ties the two directions together.
 */
#include "runtime/julian.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vb::runtime;

TEST(Julian, KnownDays)
{
    struct Case {
        int y, m, d;
        double jd;
    } cases[] = {
        { 2000, 1, 1, 2451544.5 },
        { 1899, 12, 30, 2415018.5 },
        { 1970, 1, 1, 2440587.5 },
        { 1582, 10, 15, 2299160.5 }, // first day of the Gregorian reform
        { 1, 1, 1, 1721425.5 },
        { 0, 1, 1, 1721059.5 }, // 1 BC, a leap year
        { -1, 1, 1, 1720694.5 },
        { -4000, 1, 1, 260089.5 },
        { 4000, 12, 31, 3182394.5 },
    };
    for (const Case &c : cases) {
        // Each known day must convert exactly and split back into the same date at hour 0. A
        // Julian day ending in .5 is midnight.
        EXPECT_DOUBLE_EQ(YearMonthDayToJulianAddingConst(c.y, c.m, c.d), c.jd) << c.y;
        const JulianParts p = JulianToParts(c.jd);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, 0);
    }
}

TEST(Julian, DateTimeScale)
{
    // Day 0 of the scale equals 2415018.5, the 1899-12-30 entry above. The fraction is the time of
    // day, so 36526.5 is noon.
    EXPECT_DOUBLE_EQ(DateTimeToJulianAddingConst(0), 2415018.5);
    EXPECT_DOUBLE_EQ(DateTimeToJulianAddingConst(36526.5), 2451545.0); // 2000-01-01 noon
    EXPECT_DOUBLE_EQ(JulianToDateTimeRemovingConst(2451545.0), 36526.5);
    // The two routes agree, and later times give larger numbers.
    EXPECT_DOUBLE_EQ(
        DateTimeToJulianAddingConst(36526), YearMonthDayToJulianAddingConst(2000, 1, 1));
    EXPECT_LT(DateTimeToJulianAddingConst(10.1), DateTimeToJulianAddingConst(10.2));

    const QDateTime dt(QDate(2000, 1, 1), QTime(18, 0));
    // 18:00 is three quarters of a day, giving 36526.75.
    EXPECT_DOUBLE_EQ(DateTimeFromQDateTime(dt), 36526.75);
    EXPECT_EQ(QDateTimeFromDateTime(36526.75), dt);
}

TEST(Julian, OverflowingDaysAndClampedYears)
{
    // 30 February counts on into March (1500 is not a leap year, 2000 is).
    EXPECT_DOUBLE_EQ(
        YearMonthDayToJulianAddingConst(1500, 2, 30), YearMonthDayToJulianAddingConst(1500, 3, 2));
    EXPECT_DOUBLE_EQ(
        YearMonthDayToJulianAddingConst(2000, 2, 30), YearMonthDayToJulianAddingConst(2000, 3, 1));
    // Years beyond 4000 or below -4000 are clamped to the limit, so 9999 gives the same day as
    // 4000.
    EXPECT_DOUBLE_EQ(
        YearMonthDayToJulianAddingConst(9999, 1, 1), YearMonthDayToJulianAddingConst(4000, 1, 1));
    EXPECT_DOUBLE_EQ(
        YearMonthDayToJulianAddingConst(-9999, 1, 1), YearMonthDayToJulianAddingConst(-4000, 1, 1));
    // Garbage never crashes the split.
    (void)JulianToParts(NAN);
    (void)JulianToParts(1e300);
    // A NaN day formats as an empty text.
    EXPECT_EQ(JulianToStringRemovingConst(NAN, 7), "");
}

TEST(Julian, TextAtEachBase)
{
    // PartsToJulian takes year, month, day, hour, minute and second, in that order.
    const double jd = PartsToJulian({ 1347, 3, 9, 14, 5, 30 });
    struct Case {
        int base;
        const char *text;
    } cases[] = {
        { 0, "1347" },
        { 4, "1347" },
        { 5, "1347-03" },
        { 7, "1347-03-09" },
        { 8, "1347-03-09 14:00" },
        { 9, "1347-03-09 14:05" },
        { 10, "1347-03-09 14:05:30" },
    };
    // Base 8 shows the hour with the minutes zeroed, so 14:05 prints as 14:00. Bases 0 and 4 both
    // give the year alone.
    for (const Case &c : cases)
        EXPECT_EQ(JulianToStringRemovingConst(jd, c.base), c.text) << c.base;
    // A negative year prints bare at base 4 but is padded to four digits after its sign at base 7.
    EXPECT_EQ(JulianToStringRemovingConst(YearMonthDayToJulianAddingConst(-499, 7, 1), 4), "-499");
    EXPECT_EQ(
        JulianToStringRemovingConst(YearMonthDayToJulianAddingConst(-499, 7, 1), 7), "-0499-07-01");
    // Base 1 has a name; 12 is outside the named bases and gives an empty text.
    EXPECT_EQ(TimeLinePlotbaseStr(1), "Millennium");
    EXPECT_EQ(TimeLinePlotbaseStr(12), "");
}

TEST(Julian, TextsReadBack)
{
    for (double jd : { PartsToJulian({ 1347, 3, 9, 14, 5, 30 }),
             PartsToJulian({ -499, 7, 1, 0, 0, 0 }), PartsToJulian({ 5, 12, 31, 23, 59, 59 }) }) {
        // Full-precision text at base 10 must parse back to within 1e-6 day, about 0.09 seconds,
        // of the original.
        const auto back = ParseUserDateAndTime(JulianToStringRemovingConst(jd, 10));
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, jd, 1e-6);
    }
}

TEST(Julian, UserDateTexts)
{
    struct Case {
        const char *text;
        int y, m, d, h, mi, s;
    } good[] = {
        { "2000-01-01", 2000, 1, 1, 0, 0, 0 },
        { " 1999-12-31 23:59:58 ", 1999, 12, 31, 23, 59, 58 },
        { "2001-02-03T04:05", 2001, 2, 3, 4, 5, 0 },
        { "31/12/1999", 1999, 12, 31, 0, 0, 0 },
        { "1.2.1850", 1850, 2, 1, 0, 0, 0 },
        { "09-03-1347 12:00", 1347, 3, 9, 12, 0, 0 },
        { "1999/12/31", 1999, 12, 31, 0, 0, 0 },
        { "1347", 1347, 1, 1, 0, 0, 0 },
        { "-499", -499, 1, 1, 0, 0, 0 },
        { "500 BC", -499, 1, 1, 0, 0, 0 },
        { "44 bce", -43, 1, 1, 0, 0, 0 },
        { "800 AD", 800, 1, 1, 0, 0, 0 },
        { "1600-02", 1600, 2, 1, 0, 0, 0 },
        { "2000-02-29", 2000, 2, 29, 0, 0, 0 },
        { "-4000-01-01", -4000, 1, 1, 0, 0, 0 },
        { "9 March 1347", 1347, 3, 9, 0, 0, 0 },
        { "9 Mar. 1347 10:30", 1347, 3, 9, 10, 30, 0 },
        { "September 30, 1999", 1999, 9, 30, 0, 0, 0 },
        { "sept 1 1999", 1999, 9, 1, 0, 0, 0 },
        { "May 44 BC", -43, 5, 1, 0, 0, 0 },
    };
    // The accepted forms include ISO dates with a space or T before the time, and day-first dates
    // with / or . between the parts. Month names may have a trailing period. Year-only and
    // year-month forms are accepted too. BC and BCE map n BC to year 1 - n, so 500 BC becomes
    // -499.
    for (const Case &c : good) {
        const auto jd = ParseUserDateAndTime(c.text);
        ASSERT_TRUE(jd.has_value()) << c.text;
        EXPECT_NEAR(*jd, PartsToJulian({ c.y, c.m, c.d, c.h, c.mi, c.s }), 1e-6) << c.text;
    }
    // These are refused: empty text and free words, impossible days such as 29 February 1900 and
    // 31 April, years past ±4000, and a time without a date. Also refused are an hour or minute
    // out of range, a date of three two-digit parts, 0 BC, doubled separators, and misspelt or too
    // short month names.
    const char *bad[] = { "", "yesterday", "1900-02-29", "2000-13-01", "31/04/2000", "4001",
        "-4001", "12:00", "2000-01-01 25:00", "01/02/03", "0 BC", "1999-12-31 12:60", "2000--01-01",
        "9 Marchy 1347", "Ma 1347", "30 February 2000" };
    for (const char *b : bad)
        EXPECT_FALSE(ParseUserDateAndTime(b).has_value()) << b;
    // UserStrDateAndTimeParsed returns the fallback it is given when parsing fails.
    EXPECT_DOUBLE_EQ(UserStrDateAndTimeParsed("nonsense", -1.0), -1.0);
}
