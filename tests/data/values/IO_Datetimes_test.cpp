// Date-time values, serial days, shifts, patterns, detection and parsing.
#include "data/values/IO_Datetimes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>

using namespace IO_Datetimes;

namespace {

// Copies the parts into the fields without any check, so a test can build dates that do not exist,
// such as 31 February or month 13. Time parts left out are zero, which gives midnight.
DateTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ns = 0)
{
    DateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.nanosecond = ns;
    return t;
}

// Prints the fields as stored, with no normalising, so 31 February shows as 02-31 instead of
// turning into a March date. The fixed widths let a whole value be compared as one string, and a
// mismatch shows every field at once.
std::string Fields(const DateTime& t)
{
    // An ordinary value takes 29 characters. For extreme field values snprintf cuts the text at
    // the buffer size and still ends it with a zero.
    char buf[80];
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%09d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.nanosecond);
    return buf;
}

} // namespace

TEST(DateTime, NanosecondsRoundTripAcrossTheWholeRange)
{
    struct Case { int64_t ns; const char* fields; };
    // The value -1 needs rounding towards the past: one nanosecond before the epoch belongs to 31
    // December 1969, with every time part positive. The two INT64 limits show that no step in
    // between overflows, and the last case is day 11016 after the epoch, a leap day in a century
    // year.
    const Case cases[] = {
        {-1, "1969-12-31 23:59:59.999999999"},
        {0, "1970-01-01 00:00:00.000000000"},
        {INT64_MIN, "1677-09-21 00:12:43.145224192"},
        {INT64_MAX, "2262-04-11 23:47:16.854775807"},
        {951782400000000000LL, "2000-02-29 00:00:00.000000000"},
    };
    for (const Case& c : cases) {
        DateTime t;
        t.FromDatetime64_ns(c.ns);
        EXPECT_EQ(Fields(t), c.fields);
        int64_t back = 0;
        t.ToDatetime64_ns(back);
        EXPECT_EQ(back, c.ns) << c.fields;
    }
    // February 2021 has 28 days, so day 31 runs three days past its end. The conversion counts the
    // extra days on instead of rejecting them.
    DateTime overflowDay = Make(2021, 2, 31);
    int64_t a = 0, b = 0;
    overflowDay.ToDatetime64_ns(a);
    Make(2021, 3, 3).ToDatetime64_ns(b);
    EXPECT_EQ(a, b); // 31 February converts as 3 March
}

TEST(DateTime, SerialDaysBothWays)
{
    struct Case { double serial; const char* fields; };
    // Serial 60 stands for 29 February 1900, a day the real calendar does not have, so serials
    // from 61 on are one higher than a true day count would give. The fractions test rounding: 1 +
    // 3/86400 must give exactly 3 seconds, and the last serial, less than half a microsecond
    // before midnight, must carry into the next day.
    const Case cases[] = {
        {0, "1899-12-31 00:00:00.000000000"},
        {1, "1900-01-01 00:00:00.000000000"},
        {59, "1900-02-28 00:00:00.000000000"},
        {60, "1900-02-29 00:00:00.000000000"},
        {60.5, "1900-02-29 12:00:00.000000000"},
        {61, "1900-03-01 00:00:00.000000000"},
        {25569, "1970-01-01 00:00:00.000000000"},
        {1 + 3.0 / 86400, "1900-01-01 00:00:03.000000000"},
        {1.0 / 3, "1899-12-31 08:00:00.000000000"},
        {25569.999999999995, "1970-01-02 00:00:00.000000000"},
    };
    for (const Case& c : cases) {
        DateTime t;
        t.FromExcelTime(c.serial);
        EXPECT_EQ(Fields(t), c.fields) << c.serial;
    }
    struct Back { DateTime t; double serial; };
    // The way back is not an exact inverse around the extra day. Serial 60 reads as 29 February
    // 1900, but that date converts to 61, the same serial as 1 March. Noon adds half a day, so 1
    // January 1970 at 12:00 gives 25569.5.
    const Back backs[] = {{Make(1900, 2, 29), 61}, {Make(1970, 1, 1, 12), 25569.5}, {Make(1899, 12, 31), 0},
                          {Make(1900, 1, 1), 1}, {Make(1900, 3, 1), 61}};
    for (const Back& b : backs) {
        // No case expects -1, so a conversion that wrote nothing would fail even where the
        // expected serial is 0.
        double serial = -1;
        b.t.ToExcelTime(serial);
        EXPECT_DOUBLE_EQ(serial, b.serial) << Fields(b.t);
    }
    EXPECT_DOUBLE_EQ(DateTime::Datetime64ToExcel(0), 25569.0);
    // Serial 25569 is the epoch, so the remaining 0.5 is half a day, or 43200 seconds in
    // nanoseconds.
    EXPECT_EQ(DateTime::ExcelToDatetime64(25569.5), 12LL * 3600 * 1000000000LL);
    // Going straight to nanoseconds, the extra day falls together with 28 February: 60.25 and
    // 59.25 both mean 06:00 on that day. ToExcelTime above moves the same day forward to 1 March
    // instead.
    EXPECT_EQ(DateTime::ExcelToDatetime64(60.25), DateTime::ExcelToDatetime64(59.25));
}

TEST(DateTime, WeekdaysLeapYearsAndMonthLengths)
{
    // Weekdays count from 0 for Sunday to 6 for Saturday, and the epoch was a Thursday. The date
    // in 1969 has a negative day number, where a plain remainder could come out below zero.
    EXPECT_EQ(Make(1970, 1, 1).Weekday(), 4);
    EXPECT_EQ(Make(1969, 12, 27).Weekday(), 6);
    EXPECT_EQ(Make(2024, 3, 3).Weekday(), 0);
    // Months outside 1 to 12 have length 0, whether or not the year is a leap year.
    EXPECT_EQ(DateTime::DaysInMonth(0, true), 0);
    EXPECT_EQ(DateTime::DaysInMonth(2, true), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2, false), 28);
    EXPECT_EQ(DateTime::DaysInMonth(13, false), 0);
    // 2000 is divisible by 400 and so is a leap year, while 1900 is divisible by 100 but not by
    // 400 and is not.
    EXPECT_TRUE(Make(2000, 1, 1).IsLeapYear());
    EXPECT_FALSE(Make(1900, 1, 1).IsLeapYear());
    EXPECT_FALSE(Make(2021, 2, 29).ValidateDate());
    EXPECT_TRUE(Make(2024, 2, 29).ValidateDate());
    // ToString puts the month first and cuts the nanoseconds to microseconds. Rounding 123456789
    // would end in 457, not 456.
    EXPECT_EQ(Make(2024, 3, 7, 9, 5, 3, 123456789).ToString(), "03/07/2024 09:05:03.123456");
}

TEST(DateTime, Shifts)
{
    // The shifts are lambdas without captures, which convert to plain function pointers. Each one
    // changes the value it is given in place.
    struct Case { const char* what; DateTime start; void (*shift)(DateTime&); const char* fields; };
    // Month and year shifts leave the day alone, even where the new month is too short: 31 January
    // plus one month is stored as 31 February. Day and second shifts give a real date, so month 13
    // of 2021 counts as January 2022 and month 0 as December 2020. 90000 seconds are 25 hours,
    // which takes 10:00 to 11:00 on the next day.
    const Case cases[] = {
        {"days -5 into a leap February", Make(2020, 3, 5), [](DateTime& t) { t.ShiftDays(-5); },
         "2020-02-29 00:00:00.000000000"},
        {"day across the year", Make(2020, 12, 31), [](DateTime& t) { t.ShiftDays(1); },
         "2021-01-01 00:00:00.000000000"},
        {"month keeps day 31", Make(2021, 1, 31), [](DateTime& t) { t.ShiftMonths(1); },
         "2021-02-31 00:00:00.000000000"},
        {"months -13", Make(2021, 1, 15), [](DateTime& t) { t.ShiftMonths(-13); }, "2019-12-15 00:00:00.000000000"},
        {"year from Feb 29", Make(2020, 2, 29), [](DateTime& t) { t.ShiftYears(1); },
         "2021-02-29 00:00:00.000000000"},
        {"90000 seconds", Make(2021, 5, 1, 10), [](DateTime& t) { t.ShiftSeconds(90000); },
         "2021-05-02 11:00:00.000000000"},
        {"-10 seconds over midnight", Make(2021, 5, 1, 0, 0, 5), [](DateTime& t) { t.ShiftSeconds(-10); },
         "2021-04-30 23:59:55.000000000"},
        {"-1.5 days", Make(2021, 5, 2, 12), [](DateTime& t) { t.ShiftDays(-1.5); },
         "2021-05-01 00:00:00.000000000"},
        {"fraction borrows a second", Make(2021, 5, 1, 0, 0, 1, 100), [](DateTime& t) { t.ShiftSeconds(-0.5); },
         "2021-05-01 00:00:00.500000100"},
        {"invalid month 13 ends", Make(2021, 13, 5), [](DateTime& t) { t.ShiftDays(3); },
         "2022-01-08 00:00:00.000000000"},
        {"invalid month 0 ends", Make(2021, 0, 5), [](DateTime& t) { t.ShiftDays(-10); },
         "2020-11-25 00:00:00.000000000"},
    };
    for (const Case& c : cases) {
        // The shift works on a copy, because the table of cases is const.
        DateTime t = c.start;
        c.shift(t);
        EXPECT_EQ(Fields(t), c.fields) << c.what;
    }
    // The day kept by a month shift is resolved at conversion: the stored 31 February 2021 becomes
    // 3 March in nanoseconds.
    DateTime shifted = Make(2021, 1, 31);
    shifted.ShiftMonths(1);
    int64_t a = 0, b = 0;
    shifted.ToDatetime64_ns(a);
    Make(2021, 3, 3).ToDatetime64_ns(b);
    EXPECT_EQ(a, b);
}

TEST(DateTime, ClockReadings)
{
    // Read before the clock under test, so the difference covers the time the test itself takes.
    // Five seconds leave room for a slow machine.
    std::time_t before = std::time(nullptr);
    DateTime now;
    now.Now_ns();
    int64_t ns = 0;
    now.ToDatetime64_ns(ns);
    EXPECT_NEAR(static_cast<double>(ns / 1000000000LL), static_cast<double>(before), 5.0);
    DateTime today;
    today.Today();
    EXPECT_EQ(today.hour, 0);
    EXPECT_TRUE(today.ValidateDate());
    EXPECT_EQ(DateTime::NanosecondsToUTC(), 0); // tests run with TZ=UTC
}

TEST(DateTimeSpec, PatternsThatReadAndThatFail)
{
    struct Case { const char* pattern; bool ok; };
    // The rejected patterns show the rules. A date needs at least a month and a day, its
    // separators must agree, and a dot is not accepted between its parts. A time needs minutes as
    // well as hours and cannot stand without a date. The marker is spelled AMPM or ampm, so a bare
    // pm fails.
    const Case cases[] = {
        {"dd/mm/yyyy", true}, {"m-d-yy", true}, {"yyyymmdd", true}, {"mm/dd", true},
        {"yyyy-mm-ddTHH:mm:ss.nss", true}, {"mm/dd/yyyy h:mm AMPM", true}, {"mm/dd/yyyy hh:mm:ss ampm", true},
        {"yyyy-mm-dd HHmmss", true}, {"yyyy/dd/mm", true},
        {"yyy-mm-dd", false}, {"yyyy", false}, {"mm", false}, {"HH:mm", false}, {"dd.mm.yyyy", false},
        {"mm/dd-yyyy", false}, {"yyyy-mm-dd HH", false}, {"yyyy-mm-dd HH:mm:ss.xss", false},
        {"yyyy-mm-dd HH:mm pm", false}, {"General", false}, {"0.00", false},
    };
    for (const Case& c : cases) {
        DateTimeSpec spec;
        EXPECT_EQ(spec.Set(c.pattern), c.ok) << c.pattern;
        // The valid flag must agree with the result of Set, after a failure as well as after a
        // success.
        EXPECT_EQ(spec.valid, c.ok) << c.pattern;
        if (c.ok) {
            // Description gives a pattern that reads back to the same layout.
            DateTimeSpec again;
            ASSERT_TRUE(again.Set(spec.Description())) << c.pattern << " -> " << spec.Description();
            // The flags are compared and not the pattern texts, so Description may spell a layout
            // differently as long as it reads back the same.
            EXPECT_EQ(again.dateFlags, spec.dateFlags) << c.pattern;
            EXPECT_EQ(again.timeFlags, spec.timeFlags) << c.pattern;
            EXPECT_EQ(again.ampmSeparator, spec.ampmSeparator) << c.pattern;
        }
    }
}

TEST(DateTimeSpec, EmptyPatternIsTheDefault)
{
    DateTimeSpec spec;
    // An empty pattern succeeds and selects a full layout with a fraction, which is also what the
    // parsing tests below get when they pass "".
    ASSERT_TRUE(spec.Set(""));
    EXPECT_EQ(spec.Description(), "yyyy-mm-dd HH:mm:ss.uss");
    // Comparing the whole mask makes a bit too many fail as well as a bit too few.
    EXPECT_EQ(spec.dateFlags, 0x80 | 0x40 | 0x08 | 0x04 | 0x02 | 0x01);
    EXPECT_EQ(spec.timeFlags, 0x400 | 0x200 | 0x100 | 0x80 | 0x40 | 0x20 | 0x10 | 0x08 | 0x04);
    EXPECT_EQ(spec.dateSeparator, '-');
    EXPECT_EQ(spec.dateTimeSeparator, ' ');
    EXPECT_EQ(spec.timeSeparator, ':');
    DateTimeSpec twelve;
    ASSERT_TRUE(twelve.Set("mm/dd/yyyy h:mm AMPM"));
    // The default layout above sets both of these bits. They must be clear for a pattern with a
    // one-letter 12-hour hour and no seconds.
    EXPECT_EQ(twelve.timeFlags & 0x80, 0);
    EXPECT_EQ(twelve.timeFlags & 0x10, 0);
    EXPECT_EQ(twelve.ampmSeparator, ' ');
}

TEST(DateTimeSpec, Formatting)
{
    struct Case { const char* pattern; DateTime value; const char* text; };
    // On the 12-hour clock hour 0 prints as 12 AM and hour 13 as 1 PM, and the marker takes its
    // letter case from the pattern. A two-digit year keeps the last two digits, so 2005 gives 05.
    // Fractions are cut and not rounded: 123456789 nanoseconds print as 123456 microseconds.
    const Case cases[] = {
        {"mm/dd/yyyy h:mm AMPM", Make(2021, 3, 4, 0, 5), "03/04/2021 12:05 AM"},
        {"mm/dd/yyyy h:mm AMPM", Make(2021, 3, 4, 13, 5), "03/04/2021 1:05 PM"},
        {"yy-m-d", Make(2005, 7, 9), "05-7-9"},
        {"yyyy-mm-dd HH:mm:ss.mss", Make(2021, 3, 4, 1, 2, 3, 123456789), "2021-03-04 01:02:03.123"},
        {"yyyy-mm-dd HH:mm:ss.uss", Make(2021, 3, 4, 1, 2, 3, 123456789), "2021-03-04 01:02:03.123456"},
        {"yyyy-mm-ddTHH:mm:ss.nss", Make(2021, 3, 4, 1, 2, 3, 123456789), "2021-03-04T01:02:03.123456789"},
        {"dd/mm/yyyy hh:mm:ss ampm", Make(1999, 12, 31, 23, 59, 58), "31/12/1999 11:59:58 pm"},
        {"yyyymmdd", Make(2024, 3, 7), "20240307"},
    };
    for (const Case& c : cases) {
        DateTimeSpec spec;
        ASSERT_TRUE(spec.Set(c.pattern)) << c.pattern;
        EXPECT_EQ(spec.DatetimeToString(c.value), c.text) << c.pattern;
    }
    // A spec on which Set was never called formats every value as empty text, so a caller gets no
    // error from it.
    DateTimeSpec cleared;
    EXPECT_EQ(cleared.DatetimeToString(Make(2021, 1, 1)), "");
}

namespace {

struct Detected {
    bool ok;
    int count;
    std::string fields;
    std::string layout;
};

// Uses a new parser for each text, so nothing carries over from the one before. The fields and the
// layout are copied out even when detection fails, so check ok before relying on them.
Detected Detect(const std::string& text)
{
    DatetimeParser p;
    int count = 0;
    bool ok = p.DetectDatetime(text.data(), text.size(), count);
    return {ok, count, Fields(p.datetime), p.spec.Description()};
}

} // namespace

TEST(DatetimeParser, Detection)
{
    struct Case { const char* text; bool ok; int count; const char* fields; const char* layout; };
    // The count is the length read from the first non-space character, so three leading spaces
    // still give 10, while a space before an unreadable tail is included and gives 11. Between
    // slashes the month is tried first, and 31 in first place switches to day first. A T joins a
    // time to a date with dashes but not to one with slashes. Month lengths are not checked here,
    // so 30 February is detected.
    const Case cases[] = {
        {"2021-03-04", true, 10, "2021-03-04 00:00:00.000000000", "yyyy-m-d"},
        {"2021-03-04T12:30:15.25", true, 22, "2021-03-04 12:30:15.250000000", "yyyy-m-dTH:m:s.mss"},
        {"2021/03/04T12:30", true, 10, "2021-03-04 00:00:00.000000000", "yyyy/m/d"},
        {"03/04/21 5:07 pm", true, 16, "2021-03-04 17:07:00.000000000", "m/d/yy h:m ampm"},
        {"03/04/2021 12:10 AM", true, 19, "2021-03-04 00:10:00.000000000", "m/d/yyyy h:m AMPM"},
        {"31/12/1999 23:59", true, 16, "1999-12-31 23:59:00.000000000", "d/m/yyyy H:m"},
        {"05/04/2021", true, 10, "2021-05-04 00:00:00.000000000", "m/d/yyyy"},
        {"2021-13-04", true, 10, "2021-04-13 00:00:00.000000000", "yyyy-d-m"},
        {"2021-03-04 x", true, 11, "2021-03-04 00:00:00.000000000", "yyyy-m-d"},
        {"   2021-03-04", true, 10, "2021-03-04 00:00:00.000000000", "yyyy-m-d"},
        {"2021-03-04 12:30:", true, 16, "2021-03-04 12:30:00.000000000", "yyyy-m-d H:m"},
        {"02/30/2021", true, 10, "2021-02-30 00:00:00.000000000", "m/d/yyyy"},
        {"2021-03-04 10:20:30.123456789", true, 29, "2021-03-04 10:20:30.123456789", "yyyy-m-d H:m:s.nss"},
    };
    for (const Case& c : cases) {
        Detected d = Detect(c.text);
        EXPECT_TRUE(d.ok) << c.text;
        EXPECT_EQ(d.count, c.count) << c.text;
        EXPECT_EQ(d.fields, c.fields) << c.text;
        EXPECT_EQ(d.layout, c.layout) << c.text;
    }
    // A date that reads well does not save the text when its time is broken: an hour without
    // minutes, hour 13 with a PM marker, a negative fraction and an eleven-digit fraction all
    // fail. A stray letter after the date, as in the table above, just ends the reading.
    for (const char* bad : {"32/12/1999", "1/1/1", "2021-03-04 12", "01/05/00", "01/05/1677",
                            "12/31/2021 13:00 PM", "123-4-5678", "2021-00-04", "hello world", "-3/04/2021",
                            "2021-03-04 10:20:30.-5", "2021-03-04 10:20:30.12345678901"}) {
        EXPECT_FALSE(Detect(bad).ok) << bad;
    }
    DatetimeParser p;
    // Starting from 7 tells adding from overwriting: three skipped spaces must give 10 and not 3.
    int count = 7;
    EXPECT_FALSE(p.DetectDatetime("   ", 3, count));
    EXPECT_EQ(count, 10); // increased by the spaces skipped
}

TEST(DatetimeParser, ParsingWithALayout)
{
    struct Case { const char* pattern; const char* text; bool ok; const char* fields; };
    // Two-letter parts demand two digits, so 5/4/2021 fails for dd/mm/yyyy, while one-letter parts
    // take a single digit. Unlike detection, parsing checks month lengths and rejects 31 April.
    // The default layout requires a fraction but accepts from one to nine digits, so .5 becomes
    // 500000000 nanoseconds. With a marker, hour 0 is refused, and 12 means midnight for AM and
    // noon for PM.
    const Case cases[] = {
        {"dd/mm/yyyy", "05/04/2021", true, "2021-04-05 00:00:00.000000000"},
        {"dd/mm/yyyy", "5/4/2021", false, ""},
        {"dd/mm/yyyy", "31/04/2021", false, ""},
        {"dd/mm/yyyy", "29/02/2024", true, "2024-02-29 00:00:00.000000000"},
        {"", "2021-03-04 10:20:30.5", true, "2021-03-04 10:20:30.500000000"},
        {"", "2021-03-04 10:20:30.123456789", true, "2021-03-04 10:20:30.123456789"},
        {"", "2021-03-04", false, ""},
        {"", "2021-03-04 10:20:30", false, ""},
        {"", "2021-03-04 1:20:30.5", false, ""},
        {"mm/dd/yyyy hh:mm AMPM", "03/04/2021 12:05 AM", true, "2021-03-04 00:05:00.000000000"},
        {"mm/dd/yyyy hh:mm AMPM", "03/04/2021 01:05 PM", true, "2021-03-04 13:05:00.000000000"},
        {"mm/dd/yyyy hh:mm AMPM", "03/04/2021 12:05 PM", true, "2021-03-04 12:05:00.000000000"},
        {"mm/dd/yyyy hh:mm AMPM", "03/04/2021 00:05 AM", false, ""},
        {"mm/dd", "03/04/2021", false, ""},
        {"yy-m-d", "05-7-9", true, "2005-07-09 00:00:00.000000000"},
        {"yyyymmdd", "20240307", true, "2024-03-07 00:00:00.000000000"},
        {"yyyy-mm-dd HHmmss", "2024-03-07 091502", true, "2024-03-07 09:15:02.000000000"},
        {"yyyymmdd", "2024037", false, ""},
    };
    for (const Case& c : cases) {
        DatetimeParser p;
        ASSERT_TRUE(p.spec.Set(c.pattern)) << c.pattern;
        int count = 0;
        bool ok = p.ParseToDatetime(c.text, std::strlen(c.text), count);
        EXPECT_EQ(ok, c.ok) << c.pattern << " / " << c.text;
        // The fields are compared after a successful parse. What a failed one leaves in datetime
        // is not part of the contract tested here.
        if (ok && c.ok)
            EXPECT_EQ(Fields(p.datetime), c.fields) << c.text;
    }
}

TEST(DatetimeParser, DetectedLayoutParsesItsOwnText)
{
    // The last text parses only if the detected year-day-month order is taken over, since 13
    // cannot be a month.
    for (const char* text : {"2021-03-04T12:30:15.25", "03/04/21 5:07 pm", "31/12/1999 23:59", "2021-13-04"}) {
        DatetimeParser detector;
        int count = 0;
        ASSERT_TRUE(detector.DetectDatetime(text, std::strlen(text), count)) << text;
        DatetimeParser parser;
        // Only the layout is handed over. The parser starts with its own datetime, so equal fields
        // prove that it read the text itself.
        parser.spec = detector.spec;
        int count2 = 0;
        ASSERT_TRUE(parser.ParseToDatetime(text, std::strlen(text), count2)) << text;
        EXPECT_EQ(Fields(parser.datetime), Fields(detector.datetime)) << text;
        EXPECT_EQ(count2, count) << text;
    }
}
