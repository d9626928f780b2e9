// Date-time values, patterns and text parsing.
#include "data/values/IO_Datetimes.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace IO_Datetimes {

namespace {

constexpr int64_t kNsPerSecond = 1000000000LL;

// Rounds towards minus infinity where C++ division truncates towards zero, so the remainder is not
// negative for the positive divisors used here. FloorDiv(-1, 86400) gives -1 instead of 0, which
// places a moment one second before 1970 on 1969-12-31.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The day count with the era scratch values the DateTime keeps.
int64_t DaysFromCivilScratch(int64_t y, int64_t m, int64_t d, int32_t* era, int32_t* yoeOut, int32_t* doyOut,
                             int32_t* doeOut)
{
    // Years run from March here, so January and February belong to the year before and a leap day
    // comes last, where it shifts no other month.
    y -= m <= 2 ? 1 : 0;
    int64_t e = FloorDiv(y, 400);
    int64_t yoe = y - e * 400;
    // Zero-based day of the March year. (153 * k + 2) / 5 is the number of days before month k,
    // with March as 0: 0, 31, 61 and so on.
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    // Position within the 400-year era. The era's single year divisible by 400 needs no term
    // because yoe stays below 400.
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // era alone is tested, so a caller passes either all four pointers or none.
    if (era) {
        *era = static_cast<int32_t>(e);
        *yoeOut = static_cast<int32_t>(yoe);
        *doyOut = static_cast<int32_t>(doy);
        *doeOut = static_cast<int32_t>(doe);
    }
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
    // 1970-01-01, e is 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 gives 0.
    return e * 146097 + doe - 719468;
}

// Whole part towards zero and the fraction left.
void Split(double v, double& whole, double& fraction)
{
    // Both parts keep the sign of v: -1.25 becomes -1 and -0.25. The Shift methods count on this
    // to pass a negative remainder down to the next smaller unit.
    whole = std::trunc(v);
    fraction = v - whole;
}

} // namespace

// Days since 1970-01-01 in the Gregorian calendar, negative before it. Nothing is validated: a day
// past the end of its month runs on into the next one.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    return DaysFromCivilScratch(year, month, day, nullptr, nullptr, nullptr, nullptr);
}

// The inverse of DaysFromCivil, working back through the same March-based era numbers.
void CivilFromDays(int64_t days, int64_t& year, int32_t& month, int32_t& day)
{
    int64_t z = days + 719468;
    int64_t e = FloorDiv(z, 146097);
    int64_t doe = z - e * 146097;
    // The three corrections remove the leap days before dividing by 365. On the era's last day,
    // doe 146096, the sum is 146096 - 100 + 4 - 1 = 145999, which gives year 399; without the last
    // term it would give 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Turns the day of the March year back into a month index with March as 0. A doy of 306 gives
    // mp 10, which the lines below turn into day 1 of month 1.
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the previous March year, so they get their civil year
    // back here.
    year = yoe + 400 * e + (month <= 2 ? 1 : 0);
}

// ------------------------------------------------------------------ DateTime

void DateTime::Clear()
{
    year = month = day = hour = minute = second = nanosecond = 0;
}

// Month comes first, then day and year, whatever pattern a DateTimeSpec holds. Digits below a
// microsecond are cut off, not rounded.
std::string DateTime::ToString() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "%02i/%02i/%04i %02i:%02i:%02i.%06i", month, day, year, hour, minute, second,
                  nanosecond / 1000);
    return text;
}

bool DateTime::IsLeapYear() const
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Returns 0 for a month outside 1 to 12, so callers that walk through months must bring the month
// into range first, as ShiftDays does.
int DateTime::DaysInMonth(int m, bool leap)
{
    switch (m) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return leap ? 29 : 28;
    default:
        return 0;
    }
}

// Looks at month and day alone; the time fields and the size of the year are not checked. The
// month test must come before DaysInMonth is relied on.
bool DateTime::ValidateDate() const
{
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, IsLeapYear());
}

// Not const because it also refreshes era, yearOfEra, dayOfYear and dayOfEra from the current
// date.
int64_t DateTime::DayCount()
{
    return DaysFromCivilScratch(year, month, day, &era, &yearOfEra, &dayOfYear, &dayOfEra);
}

// Replaces the date and the four era values and leaves the time of day alone, so callers set the
// time separately.
void DateTime::SetDateFromDays(int64_t days)
{
    int64_t y = 0;
    CivilFromDays(days, y, month, day);
    year = static_cast<int32_t>(y);
    // The scratch values of the conversion.
    int64_t z = days + 719468;
    int64_t e = FloorDiv(z, 146097);
    int64_t doe = z - e * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    era = static_cast<int32_t>(e);
    dayOfEra = static_cast<int32_t>(doe);
    yearOfEra = static_cast<int32_t>(yoe);
    dayOfYear = static_cast<int32_t>(doe - (365 * yoe + yoe / 4 - yoe / 100));
}

void DateTime::FromDatetime64_ns(int64_t ns)
{
    // Floors so that the time of day counts forward from midnight before 1970 too. For ns = -1,
    // seconds is -1, the nanosecond becomes 999999999, days is -1 and t is 86399: 1969-12-31
    // 23:59:59.999999999.
    int64_t seconds = FloorDiv(ns, kNsPerSecond);
    int64_t rest = ns % kNsPerSecond; // seconds * 1e9 can overflow at the range's ends
    // The C++ remainder takes the sign of ns; adding one second brings it into 0 to 999999999,
    // which matches the floored seconds.
    nanosecond = static_cast<int32_t>(rest < 0 ? rest + kNsPerSecond : rest);
    int64_t days = FloorDiv(seconds, 86400);
    int64_t t = seconds - days * 86400;
    SetDateFromDays(days);
    hour = static_cast<int32_t>(t / 3600);
    minute = static_cast<int32_t>((t / 60) % 60);
    second = static_cast<int32_t>(t % 60);
}

void DateTime::ToDatetime64_ns(int64_t& ns)
{
    int64_t days = DayCount();
    // Unsigned arithmetic so values just outside the range wrap instead of
    // being undefined.
    uint64_t s = static_cast<uint64_t>(days) * 86400u + static_cast<uint64_t>(int64_t(hour) * 3600 + minute * 60 + second);
    ns = static_cast<int64_t>(s * static_cast<uint64_t>(kNsPerSecond) + static_cast<uint64_t>(int64_t(nanosecond)));
}

int DateTime::Weekday()
{
    int64_t days = DayCount();
    // Day 0, 1970-01-01, was a Thursday, hence the 4 with Sunday as 0. Before 1970 the remainder
    // can be negative: day -5 gives -1, which becomes 6, a Saturday.
    int64_t w = (days + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Turns an Excel serial, whole days plus a fraction of a day, into date and time. A serial that
// IsDateSerial refuses leaves the fields at zero, including month and day, so ValidateDate then
// returns false.
void DateTime::FromExcelTime(double serial)
{
    if (!IsDateSerial(serial)) {
        Clear();
        return;
    }
    int64_t w = static_cast<int64_t>(serial);
    const int64_t dec30 = -25569; // 1899-12-30
    auto setDate = [&](int64_t whole) {
        // Excel counts a 29 February 1900 that the calendar does not have. The day conversion
        // cannot produce it, so the fields are set by hand, and the era values stay as they were.
        if (whole == 60) {
            year = 1900;
            month = 2;
            day = 29;
        } else {
            // From serial 61 on, days count from 1899-12-30. Below 60 the base is one day later
            // because the extra leap day has not been counted yet: serial 1 is day -25567,
            // 1900-01-01, and serial 61 is day -25508, 1900-03-01.
            SetDateFromDays(whole >= 61 ? dec30 + whole : dec30 + 1 + whole);
        }
    };
    setDate(w);
    double f = serial - static_cast<double>(w);
    // Peels off hours, minutes, seconds and microseconds in turn, each step scaling up what the
    // one before left. A fraction of 0.75 gives 18 hours and nothing further.
    double x = f * 24.0;
    hour = static_cast<int32_t>(x);
    x = (x - hour) * 60.0;
    minute = static_cast<int32_t>(x);
    x = (x - minute) * 60.0;
    second = static_cast<int32_t>(x);
    double u = (x - second) * 1000000.0;
    // Binary fractions often fall just short of a whole second. Above 999999.5 microseconds the
    // time moves up to the next second; from 999999 up to that point it stays at 999999
    // microseconds.
    if (static_cast<int64_t>(u) == 999999) {
        if (u - 999999.0 > 0.5) {
            nanosecond = 0;
            // The extra second is added to the time as one total so that it carries through
            // minutes and hours. 23:59:59 becomes 86400, which wraps to midnight of the next day.
            int64_t t = int64_t(hour) * 3600 + minute * 60 + second + 1;
            if (t >= 86400) {
                t -= 86400;
                // Goes through setDate with the next serial, so a carry from 59 to 60 or from 60
                // to 61 still follows the special dates of 1900.
                setDate(w + 1);
            }
            hour = static_cast<int32_t>(t / 3600);
            minute = static_cast<int32_t>((t / 60) % 60);
            second = static_cast<int32_t>(t % 60);
        } else {
            nanosecond = 999999000;
        }
    } else {
        nanosecond = static_cast<int32_t>(static_cast<int64_t>(u) * 1000);
    }
}

void DateTime::ToExcelTime(double& serial) const
{
    // 25569 is the serial of 1970-01-01. Dates before March 1900 then drop by one, since the extra
    // leap day lies after them: 1900-01-01 is -25567 + 25569 = 2, which becomes 1.
    int64_t date = DaysFromCivil(year, month, day) + 25569;
    if (date < 61)
        date -= 1;
    int64_t us = int64_t(hour) * 3600000000LL + int64_t(minute) * 60000000LL + int64_t(second) * 1000000LL +
                 nanosecond / 1000;
    // Rounded to eleven decimals, a step of 0.864 microseconds, which removes binary noise while
    // still telling neighbouring microseconds apart.
    double fraction = std::floor(static_cast<double>(us) / 86400000000.0 * 100000000000.0 + 0.5) / 100000000000.0;
    serial = static_cast<double>(date) + fraction;
}

double DateTime::Datetime64ToExcel(int64_t ns)
{
    // Works in floating point all the way, so nanoseconds are not kept exactly. For ns = 0 the sum
    // is 25568, and the step past 60 makes it 25569; 1900-01-01 gives 1 and needs no step.
    double x = static_cast<double>(ns) / 86400000000000.0;
    x += 1.0;
    x += 25567.0;
    if (x >= 60.0)
        x += 1.0;
    return x;
}

int64_t DateTime::ExcelToDatetime64(double serial)
{
    // Nanoseconds since 1970 in 64 bits reach about 292 years either way;
    // further serials (and NaN) have no such value.
    if (!(std::fabs(serial - 25569.0) < 106750.0))
        return INT64_MIN;
    // Takes out Excel's extra leap day so that the serial counts real days from 1900-01-01 as 1.
    if (serial >= 60.0)
        serial -= 1.0;
    double w, f;
    Split(serial, w, f);
    // Works in whole milliseconds and drops anything finer. The last constant is the time from
    // 1900-01-01 to 1970-01-01: serial 25569 is now 25568, and 25567 days of 86400000 ms cancel it
    // to 0.
    int64_t ms = static_cast<int64_t>(w - 1.0) * 86400000LL + static_cast<int64_t>(f * 86400000.0) - 2208988800000LL;
    return ms * 1000000LL;
}

void DateTime::ShiftYears(double years)
{
    double whole, f;
    Split(years, whole, f);
    year += static_cast<int32_t>(whole);
    // The fraction is measured against the length of the year reached, not the year left. Starting
    // in 2023, 1.5 years moves to 2024 and then adds 0.5 * 366 = 183 days.
    if (f != 0.0)
        ShiftDays(f * (IsLeapYear() ? 366.0 : 365.0));
}

// Whole months change month and year and leave the day as it is. ShiftDays relies on this when it
// steps back a month and then sets the day itself.
void DateTime::ShiftMonths(double months)
{
    double whole, f;
    Split(months, whole, f);
    int64_t n = static_cast<int64_t>(whole);
    if (n > 0) {
        year += static_cast<int32_t>(n / 12);
        // Adds at most 11, so with a starting month of 1 to 12 a single carry is enough. November
        // 2023 plus 14 months gives 2024 and month 13, which becomes January 2025.
        month += static_cast<int32_t>(n % 12);
        if (month > 12) {
            year += 1;
            month -= 12;
        }
    } else if (n < 0) {
        int64_t k = -n;
        year -= static_cast<int32_t>(k / 12);
        month -= static_cast<int32_t>(k % 12);
        // Month 0 stands for December of the year before, so the borrow includes zero. January
        // minus one month gives 0 and then 12.
        if (month <= 0) {
            year -= 1;
            month += 12;
        }
    }
    // Uses the length of the month just reached: half a month in a leap February is 14.5 days.
    if (f != 0.0)
        ShiftDays(f * DaysInMonth(month, IsLeapYear()));
}

void DateTime::ShiftDays(double days)
{
    // A month outside 1 to 12 is carried into the year first, so the walk
    // below always moves through real months and ends.
    if (month < 1 || month > 12) {
        // Counts months from zero so that floor division gives the year carry. A cleared value
        // with month 0 gives m0 = -1, which moves to month 12 of the year before.
        int64_t m0 = int64_t(month) - 1;
        year += static_cast<int32_t>(FloorDiv(m0, 12));
        month = static_cast<int32_t>(m0 - FloorDiv(m0, 12) * 12 + 1);
    }
    double whole, f;
    Split(days, whole, f);
    int64_t n = static_cast<int64_t>(whole);
    if (n > 0) {
        while (n > 0) {
            // Days remaining in this month after the current one. The walk goes a month at a time,
            // so its cost grows with the distance.
            int64_t left = DaysInMonth(month, IsLeapYear()) - day;
            if (n <= left) {
                day += static_cast<int32_t>(n);
                break;
            }
            // The extra one is the step onto the first of the next month. From 30 January, 5 days:
            // left is 1, n drops to 3 on 1 February, and the next pass ends on 4 February.
            n -= left + 1;
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    } else if (n < 0) {
        n = -n;
        while (n > 0) {
            if (n < day) {
                day -= static_cast<int32_t>(n);
                break;
            }
            // Going back by the full day number lands on the last day of the previous month. From
            // 3 March 2023, 5 days back: n becomes 2 on 28 February, then the day becomes 26.
            int32_t oldDay = day;
            // A whole number of months has no fraction, so this call does not come back into
            // ShiftDays.
            ShiftMonths(-1);
            n -= oldDay;
            // Must follow ShiftMonths, since both the month and the leap test depend on the date
            // it has moved to.
            day = DaysInMonth(month, IsLeapYear());
        }
    }
    if (f != 0.0)
        ShiftSeconds(f * 86400.0);
}

void DateTime::ShiftSeconds(double seconds)
{
    double whole, f;
    Split(seconds, whole, f);
    int64_t w = static_cast<int64_t>(whole);
    // Truncates, so the remainder r keeps the sign of w and stays under one day in size. Together
    // with a normal time of day, that leaves at most one day to carry or borrow below.
    int64_t days = w / 86400;
    if (days != 0)
        ShiftDays(static_cast<double>(days));
    int64_t r = w - 86400 * days;
    int64_t t = int64_t(hour) * 3600 + minute * 60 + second + r;
    if (t >= 86400) {
        ShiftDays(1);
        t -= 86400;
    } else if (t < 0) {
        // Borrows a day when the time falls before midnight: 00:00:10 shifted by -20 gives t =
        // -10, then the previous day at 86390, which is 23:59:50.
        ShiftDays(-1);
        t += 86400;
    }
    hour = static_cast<int32_t>(t / 3600);
    minute = static_cast<int32_t>((t / 60) % 60);
    second = static_cast<int32_t>(t % 60);
    if (f != 0.0) {
        // What lies below a nanosecond is dropped. The sum stays within one second of the valid
        // range, so one carry or borrow is enough.
        int64_t ns = int64_t(nanosecond) + static_cast<int64_t>(f * 1000000000.0);
        if (ns < 0) {
            // This nested call has no fraction, so it leaves nanosecond alone and the value worked
            // out here can be stored afterwards.
            ShiftSeconds(-1);
            ns += kNsPerSecond;
        } else if (ns > 999999999) {
            ShiftSeconds(1);
            ns -= kNsPerSecond;
        }
        nanosecond = static_cast<int32_t>(ns);
    }
}

// Local midnight of the current day. Now has already set nanosecond to 0, so three fields remain
// to be cleared.
DateTime& DateTime::Today()
{
    Now();
    hour = minute = second = 0;
    return *this;
}

DateTime& DateTime::Now() { return FromLocalTime(std::time(nullptr)); }

// Uses the time zone of the process and has a resolution of one second. The era values are not
// refreshed until DayCount or SetDateFromDays runs.
DateTime& DateTime::FromLocalTime(std::time_t moment)
{
    std::tm local{};
    localtime_r(&moment, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
    nanosecond = 0;
    return *this;
}

// Reads the system clock in UTC, unlike Now and Today, which give local time. NanosecondsToUTC
// supplies the difference between the two.
DateTime& DateTime::Now_ns()
{
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    FromDatetime64_ns(static_cast<int64_t>(ns));
    return *this;
}

// Local time minus UTC, so it is positive east of Greenwich. Adding it to a UTC count gives local
// time.
int64_t DateTime::NanosecondsToUTC()
{
    std::time_t now = std::time(nullptr);
    std::tm local{}, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    auto seconds = [](const std::tm& t) {
        // Includes the day count because the two clocks can show different dates. Two hours ahead
        // at 23:00 UTC, local time is 01:00 on the next day: 86400 + 3600 - 82800 = 7200.
        return DaysFromCivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 +
               t.tm_sec;
    };
    return (seconds(local) - seconds(utc)) * kNsPerSecond;
}

// -------------------------------------------------------------- DateTimeSpec

void DateTimeSpec::Clear()
{
    dateSeparator = dateTimeSeparator = timeSeparator = ampmSeparator = 0;
    dateFlags = 0;
    timeFlags = 0;
    valid = false;
}

// Reads the pattern from left to right, with i as the shared position that the lambdas move. An m
// before the hours is a month and after them minutes. On failure the flags read so far remain, so
// callers go by the result or by valid.
bool DateTimeSpec::Set(const std::string& patternIn)
{
    Clear();
    const std::string pattern = patternIn.empty() ? std::string("yyyy-mm-dd HH:mm:ss.uss") : patternIn;
    size_t i = 0;
    const size_t n = pattern.size();
    // Consumes a run of one letter and returns its length, which is 0 when the letter is not
    // there. The length then chooses between padded and plain fields.
    auto run = [&](char c) {
        size_t start = i;
        while (i < n && pattern[i] == c)
            ++i;
        return i - start;
    };
    auto at = [&](char c) { return i < n && pattern[i] == c; };
    auto isSep = [&](char c) { return c == '-' || c == '/'; };

    auto readYear = [&]() {
        size_t len = run('y');
        if (len == 2)
            dateFlags |= TwoDigitYear;
        else if (len == 4)
            dateFlags |= FourDigitYear;
        else
            return false;
        return true;
    };
    auto readPart = [&](char c) {
        size_t len = run(c);
        if (len < 1 || len > 2)
            return false;
        if (c == 'm')
            dateFlags |= HasMonth | (len == 2 ? TwoDigitMonth : 0);
        else
            dateFlags |= HasDay | (len == 2 ? TwoDigitDay : 0);
        return true;
    };

    if (i >= n)
        return false;
    char first = pattern[0];
    if (first == 'y') {
        if (!readYear() || i >= n)
            return false;
        dateFlags |= YearFirst;
        // The separator is optional, so "yyyymmdd" is accepted too. Once one is seen, the same
        // character has to appear between the next two parts.
        if (isSep(pattern[i]))
            dateSeparator = pattern[i++];
        if (!at('m') && !at('d'))
            return false;
        char a = pattern[i];
        char b = a == 'm' ? 'd' : 'm';
        if (a == 'd')
            dateFlags |= DayBeforeMonth;
        if (!readPart(a))
            return false;
        if (dateSeparator) {
            if (!at(dateSeparator))
                return false;
            ++i;
        }
        if (!at(b) || !readPart(b))
            return false;
    } else if (first == 'm' || first == 'd') {
        char a = first;
        char b = a == 'm' ? 'd' : 'm';
        if (a == 'd')
            dateFlags |= DayBeforeMonth;
        // Reaching the end here is a failure, since a month needs a day beside it and the other
        // way round.
        if (!readPart(a) || i >= n)
            return false;
        if (isSep(pattern[i]))
            dateSeparator = pattern[i++];
        if (!at(b) || !readPart(b))
            return false;
        // A year may follow, with the same separator.
        if (dateSeparator && at(dateSeparator) && i + 1 < n && pattern[i + 1] == 'y') {
            ++i;
            if (!readYear())
                return false;
        } else if (!dateSeparator && at('y')) {
            if (!readYear())
                return false;
        }
    } else {
        return false;
    }
    // A pattern with nothing but a date is complete.
    if (i >= n) {
        valid = true;
        return true;
    }

    // The time.
    if (at(' ') || at('T'))
        dateTimeSeparator = pattern[i++];
    if (!at('h') && !at('H'))
        return false;
    char hc = pattern[i];
    size_t hl = run(hc);
    // Hours alone are refused: minutes must follow.
    if (hl < 1 || hl > 2 || i >= n)
        return false;
    timeFlags |= HasHours | (hc == 'H' ? Clock24 : 0) | (hl == 2 ? TwoDigitHour : 0);
    if (at(':'))
        timeSeparator = pattern[i++];
    size_t ml = run('m');
    if (ml < 1 || ml > 2)
        return false;
    timeFlags |= HasMinutes | (ml == 2 ? TwoDigitMinutes : 0);
    if (i >= n) {
        valid = true;
        return true;
    }

    bool toIndicator = false;
    // With a time separator, seconds need that separator before them; without one they must follow
    // at once, as in "HHmmss". Anything else is tried as an AM/PM marker.
    if (timeSeparator ? at(timeSeparator) : at('s')) {
        if (timeSeparator)
            ++i;
        size_t sl = run('s');
        if (sl < 1 || sl > 2)
            return false;
        timeFlags |= HasSeconds | (sl == 2 ? TwoDigitSeconds : 0);
        if (i >= n) {
            valid = true;
            return true;
        }
        if (at('.')) {
            // The finer units set the coarser flags as well: "nss" sets Microseconds along with
            // Nanoseconds. Code that reads the flags must therefore test for the finest unit
            // first.
            std::string token = pattern.substr(i + 1, 3);
            if (token == "mss")
                timeFlags |= HasFraction;
            else if (token == "uss")
                timeFlags |= HasFraction | Microseconds;
            else if (token == "nss")
                timeFlags |= HasFraction | Microseconds | Nanoseconds;
            else
                return false;
            i += 4;
            if (i >= n) {
                valid = true;
                return true;
            }
        }
        toIndicator = true;
    } else {
        toIndicator = true;
    }
    if (toIndicator) {
        if (at(' '))
            ampmSeparator = pattern[i++];
        // The marker has to be the whole remainder, so trailing text makes the pattern fail. It is
        // accepted after H as well as h.
        std::string rest = pattern.substr(i);
        if (rest == "ampm")
            timeFlags |= LowerAmPm;
        else if (rest == "AMPM")
            timeFlags |= UpperAmPm;
        else
            return false;
    }
    valid = true;
    return true;
}

// Description and DatetimeToString walk the same layout: tokens, or numbers.
static std::string Render(const DateTimeSpec& s, const DateTime* v)
{
    std::string out;
    // Without a value the pattern token is written in place of the number, which keeps both
    // outputs in the same order.
    auto num = [&](int value, bool twoDigits, const char* token2, const char* token1) {
        if (!v) {
            out += twoDigits ? token2 : token1;
            return;
        }
        char buf[32];
        std::snprintf(buf, sizeof(buf), twoDigits ? "%02i" : "%i", value);
        out += buf;
    };
    auto sep = [&](char c) {
        if (c)
            out += c;
    };
    auto yearText = [&]() {
        if (s.dateFlags & DateTimeSpec::FourDigitYear) {
            if (v) {
                char buf[32];
                std::snprintf(buf, sizeof(buf), "%04i", v->year);
                out += buf;
            } else {
                out += "yyyy";
            }
        } else if (s.dateFlags & DateTimeSpec::TwoDigitYear) {
            if (v) {
                char buf[32];
                // C++ gives a negative remainder for a negative year, so the sign is removed to
                // keep two digits. 2005 gives "05".
                int y = v->year % 100;
                std::snprintf(buf, sizeof(buf), "%02i", y < 0 ? -y : y);
                out += buf;
            } else {
                out += "yy";
            }
        }
    };
    bool hasYear = s.dateFlags & (DateTimeSpec::FourDigitYear | DateTimeSpec::TwoDigitYear);
    auto dayMonth = [&]() {
        auto dayPart = [&] { num(v ? v->day : 0, s.dateFlags & DateTimeSpec::TwoDigitDay, "dd", "d"); };
        auto monthPart = [&] { num(v ? v->month : 0, s.dateFlags & DateTimeSpec::TwoDigitMonth, "mm", "m"); };
        if (s.dateFlags & DateTimeSpec::DayBeforeMonth) {
            dayPart();
            sep(s.dateSeparator);
            monthPart();
        } else {
            monthPart();
            sep(s.dateSeparator);
            dayPart();
        }
    };
    // A cleared spec renders as an empty string, since a time is not written without a date.
    if (!(s.dateFlags & (DateTimeSpec::HasDay | DateTimeSpec::HasMonth)))
        return out;
    if (hasYear && (s.dateFlags & DateTimeSpec::YearFirst)) {
        yearText();
        sep(s.dateSeparator);
        dayMonth();
    } else {
        dayMonth();
        if (hasYear) {
            sep(s.dateSeparator);
            yearText();
        }
    }
    if ((s.timeFlags & DateTimeSpec::HasHours) && (s.timeFlags & DateTimeSpec::HasMinutes)) {
        sep(s.dateTimeSeparator);
        bool clock24 = s.timeFlags & DateTimeSpec::Clock24;
        int h = v ? v->hour : 0;
        // On the 12-hour clock, hour 0 is shown as 12 and 13 as 1; the marker added further down
        // tells the halves of the day apart.
        if (!clock24) {
            if (h == 0)
                h = 12;
            else if (h > 12)
                h -= 12;
        }
        num(h, s.timeFlags & DateTimeSpec::TwoDigitHour, clock24 ? "HH" : "hh", clock24 ? "H" : "h");
        sep(s.timeSeparator);
        num(v ? v->minute : 0, s.timeFlags & DateTimeSpec::TwoDigitMinutes, "mm", "m");
        if (s.timeFlags & DateTimeSpec::HasSeconds) {
            sep(s.timeSeparator);
            num(v ? v->second : 0, s.timeFlags & DateTimeSpec::TwoDigitSeconds, "ss", "s");
            if (s.timeFlags & DateTimeSpec::HasFraction) {
                char buf[32];
                // Nanoseconds is tested first because it comes with Microseconds set. Each form
                // cuts digits off and does not round, so 999999999 ns shows as .999 in
                // milliseconds.
                if (s.timeFlags & DateTimeSpec::Nanoseconds) {
                    if (v)
                        std::snprintf(buf, sizeof(buf), ".%09i", v->nanosecond);
                    out += v ? buf : ".nss";
                } else if (s.timeFlags & DateTimeSpec::Microseconds) {
                    if (v)
                        std::snprintf(buf, sizeof(buf), ".%06i", v->nanosecond / 1000);
                    out += v ? buf : ".uss";
                } else {
                    if (v)
                        std::snprintf(buf, sizeof(buf), ".%03i", v->nanosecond / 1000000);
                    out += v ? buf : ".mss";
                }
            }
        }
        // The marker follows the stored 0 to 23 hour, so noon is pm and midnight is am.
        if (s.timeFlags & (DateTimeSpec::LowerAmPm | DateTimeSpec::UpperAmPm)) {
            sep(s.ampmSeparator);
            bool lower = s.timeFlags & DateTimeSpec::LowerAmPm;
            if (!v)
                out += lower ? "ampm" : "AMPM";
            else if (v->hour <= 11)
                out += lower ? "am" : "AM";
            else
                out += lower ? "pm" : "PM";
        }
    }
    return out;
}

std::string DateTimeSpec::Description() const { return Render(*this, nullptr); }

std::string DateTimeSpec::DatetimeToString(const DateTime& value) const { return Render(*this, &value); }

// ------------------------------------------------------------ DatetimeParser

namespace {

// Walks the text with the parser's count.
struct Cursor {
    const char* p;
    const char* end;
    // Refers to the caller's counter. Take moves it together with p, so it reports how far reading
    // got even after a failure.
    int& count;
    DatetimeParser& parser;

    bool AtEnd() const { return p >= end; }
    // Gives '\0' past the end. The text may itself hold that character, so callers also use AtEnd
    // or Has where the difference matters.
    char Peek(size_t k = 0) const { return p + k < end ? p[k] : '\0'; }
    bool Has(size_t k) const { return p + k < end; }
    void Take(size_t k = 1)
    {
        p += k;
        count += static_cast<int>(k);
    }
    // Reads a base-10 signed 32-bit number of at most maxDigits characters
    // (0: no limit); false on a conversion error.
    bool Number(int& value, size_t maxDigits = 0)
    {
        // The limit is what splits fields that have no separator: with a maximum of 4 and then 2,
        // "20240115" yields 2024, 1 and 15.
        const char* stop = (maxDigits && static_cast<size_t>(end - p) > maxDigits) ? p + maxDigits : end;
        // std::from_chars accepts a leading minus but no plus sign or space, so callers test for
        // negative values. Overflow is an error as well, and then nothing is consumed.
        parser.lastConversion = std::from_chars(p, stop, value, 10);
        if (parser.lastConversion.ec != std::errc()) {
            parser.lastLength = 0;
            return false;
        }
        parser.lastLength = static_cast<int32_t>(parser.lastConversion.ptr - p);
        Take(static_cast<size_t>(parser.lastLength));
        return true;
    }
    bool Expect(char c)
    {
        if (Peek() != c || AtEnd())
            return false;
        Take();
        return true;
    }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of a fraction scaled to nanoseconds; false when negative or too long.
bool Fraction(Cursor& c, int& ns, int& width)
{
    // The width counts leading zeros, which the number itself loses: "5" becomes 500000000, and
    // "000123" becomes 123 * 1000 = 123000.
    int value = 0;
    if (!c.Number(value) || value < 0)
        return false;
    width = c.parser.lastLength;
    int64_t scaled = value;
    for (int d = width; d < 9; ++d)
        scaled *= 10;
    // Digits past the ninth are cut off, as far as the whole number still fits in an int.
    for (int d = width; d > 9; --d)
        scaled /= 10;
    ns = static_cast<int>(scaled);
    return true;
}

// The pivot is 50: 49 means 2049 and 50 means 1950.
int CenturyYear(int twoDigits) { return twoDigits < 50 ? 2000 + twoDigits : 1900 + twoDigits; }

// Skips leading spaces and checks the minimum length; resets count.
bool Start(const char*& text, size_t& length, int& count)
{
    size_t skipped = 0;
    while (skipped < length && text[skipped] == ' ')
        ++skipped;
    // At least six characters must remain, the length of "1/1/24". On failure the spaces are added
    // to count; on success count starts at 0 after them.
    if (skipped == length || length - skipped <= 5) {
        count += static_cast<int>(skipped);
        return false;
    }
    text += skipped;
    length -= skipped;
    count = 0;
    return true;
}

} // namespace

bool DatetimeParser::DetectDatetime(const char* text, size_t length, int& count)
{
    // Start moves text and length past the spaces, so the cursor has to be built after it. If
    // Start fails, datetime and spec keep their earlier contents.
    if (!text || !Start(text, length, count))
        return false;
    datetime.Clear();
    spec.Clear();
    lastLength = 0;
    Cursor c{text, text + length, count, *this};
    DateTime& dt = datetime;

    auto readSeparator = [&]() {
        char s = c.Peek();
        if (c.AtEnd() || (s != '-' && s != '/'))
            return false;
        // The first separator fixes the one to use, so "1/2-2024" is refused at the second.
        if (spec.dateSeparator == 0)
            spec.dateSeparator = s;
        else if (s != spec.dateSeparator)
            return false;
        c.Take();
        return true;
    };
    auto readYear = [&]() {
        int y = 0;
        if (!c.Number(y) || y <= 0)
            return false;
        if (lastLength == 2) {
            spec.dateFlags |= DateTimeSpec::TwoDigitYear;
            dt.year = CenturyYear(y);
        } else if (lastLength == 4) {
            if (y < MinYear || y > MaxYear)
                return false;
            spec.dateFlags |= DateTimeSpec::FourDigitYear;
            dt.year = y;
        } else {
            return false;
        }
        return true;
    };
    auto readSmall = [&](int lo, int hi, int& out) {
        int v = 0;
        // The length test also refuses padded forms such as "007", whose value would be in range.
        if (!c.Number(v) || lastLength > 2 || v < lo || v > hi)
            return false;
        out = v;
        return true;
    };

    int first = 0;
    if (!c.Number(first) || first <= 0)
        return false;
    if (lastLength == 1 || lastLength == 2) {
        // An ambiguous date is read month first: 3/4/2024 is 4 March. A first number from 13 to 31
        // can be no month, so 13/4/2024 is 13 April.
        if (first <= 12) {
            dt.month = first;
            spec.dateFlags = DateTimeSpec::HasMonth;
            if (!readSeparator() || !readSmall(1, 31, dt.day))
                return false;
            spec.dateFlags |= DateTimeSpec::HasDay;
        } else if (first <= 31) {
            dt.day = first;
            spec.dateFlags = DateTimeSpec::HasDay | DateTimeSpec::DayBeforeMonth;
            if (!readSeparator() || !readSmall(1, 12, dt.month))
                return false;
            spec.dateFlags |= DateTimeSpec::HasMonth;
        } else {
            return false;
        }
        if (!readSeparator() || !readYear())
            return false;
    } else if (lastLength == 4) {
        if (first < MinYear || first > MaxYear)
            return false;
        dt.year = first;
        spec.dateFlags = DateTimeSpec::FourDigitYear | DateTimeSpec::YearFirst;
        int second = 0;
        if (!readSeparator() || !c.Number(second) || lastLength > 2 || second <= 0)
            return false;
        // The same choice after a leading year: 2024-03-04 is 4 March, while 2024-13-04 is 13
        // April.
        if (second <= 12) {
            dt.month = second;
            spec.dateFlags |= DateTimeSpec::HasMonth;
            if (!readSeparator() || !readSmall(1, 31, dt.day))
                return false;
            spec.dateFlags |= DateTimeSpec::HasDay;
        } else if (second <= 31) {
            dt.day = second;
            spec.dateFlags |= DateTimeSpec::HasDay | DateTimeSpec::DayBeforeMonth;
            if (!readSeparator() || !readSmall(1, 12, dt.month))
                return false;
            spec.dateFlags |= DateTimeSpec::HasMonth;
        } else {
            return false;
        }
    } else {
        return false;
    }

    if (c.AtEnd())
        return true;
    char next = c.Peek();
    // A space begins a time when a digit follows it. From that point on, a bad time makes the
    // whole detection fail instead of leaving a plain date.
    if (next == ' ' && IsDigit(c.Peek(1)) && c.Has(1)) {
        spec.dateTimeSeparator = ' ';
    } else if (next == 'T' && c.Has(1) && IsDigit(c.Peek(1)) && spec.dateSeparator == '-' &&
               (spec.dateFlags & DateTimeSpec::FourDigitYear)) {
        spec.dateTimeSeparator = 'T';
    } else if (next == ' ') {
        while (!c.AtEnd() && c.Peek() == ' ')
            c.Take();
        return true;
    } else {
        // Other text after the date is not an error. It stays unread, and count tells the caller
        // where reading stopped.
        return true;
    }
    c.Take();

    if (!readSmall(0, 23, dt.hour))
        return false;
    spec.timeFlags = DateTimeSpec::HasHours | DateTimeSpec::Clock24;
    if (c.Peek() != ':' || c.AtEnd() || !c.Has(1))
        return false;
    spec.timeSeparator = ':';
    c.Take();
    if (!readSmall(0, 59, dt.minute))
        return false;
    spec.timeFlags |= DateTimeSpec::HasMinutes;

    if (c.Peek() == ':' && !c.AtEnd()) {
        if (!c.Has(1))
            return true; // a trailing ':' is left unread
        c.Take();
        if (!readSmall(0, 59, dt.second))
            return false;
        spec.timeFlags |= DateTimeSpec::HasSeconds;
        if (c.Peek() == '.' && !c.AtEnd()) {
            if (!c.Has(1))
                return true;
            c.Take();
            int width = 0;
            if (!Fraction(c, dt.nanosecond, width))
                return false;
            // The number of digits chooses the unit recorded in spec, so ".25" is noted as
            // milliseconds and ".2500" as microseconds.
            if (width <= 3)
                spec.timeFlags |= DateTimeSpec::HasFraction;
            else if (width <= 6)
                spec.timeFlags |= DateTimeSpec::HasFraction | DateTimeSpec::Microseconds;
            else
                spec.timeFlags |= DateTimeSpec::HasFraction | DateTimeSpec::Microseconds | DateTimeSpec::Nanoseconds;
        }
    }

    if (c.AtEnd())
        return true;
    // A space at the end or a second space means trailing blanks, so no marker is looked for.
    if (c.Peek() == ' ' && (!c.Has(1) || c.Peek(1) == ' ')) {
        while (!c.AtEnd() && c.Peek() == ' ')
            c.Take();
        return true;
    }
    if (c.Peek() == ' ') {
        spec.ampmSeparator = ' ';
        c.Take();
    }
    char a = c.Peek(), m = c.Peek(1);
    // Both letters must have the same case, because spec records either the lower or the upper
    // form for the whole marker.
    bool lower = (a == 'a' || a == 'p') && m == 'm' && c.Has(1);
    bool upper = (a == 'A' || a == 'P') && m == 'M' && c.Has(1);
    if (!c.AtEnd() && (lower || upper)) {
        bool pm = a == 'p' || a == 'P';
        if (dt.hour > 12)
            return false;
        // 1 pm becomes 13 and 12 pm stays 12, while 12 am becomes 0, so dt.hour holds the 24-hour
        // value from here on.
        if (pm && dt.hour < 12)
            dt.hour += 12;
        if (!pm && dt.hour == 12)
            dt.hour = 0;
        // The hour was first noted as 24-hour; dropping that flag makes Render write it on the
        // 12-hour clock. The cast is there because ~ widens its operand to int.
        spec.timeFlags &= static_cast<uint16_t>(~DateTimeSpec::Clock24);
        spec.timeFlags |= lower ? DateTimeSpec::LowerAmPm : DateTimeSpec::UpperAmPm;
        c.Take(2);
        return true;
    }
    spec.ampmSeparator = 0;
    return true;
}

// Follows the layout already in spec and does not change it, so Set or DetectDatetime has to have
// filled it beforehand. The fields read before a failure stay in datetime.
bool DatetimeParser::ParseToDatetime(const char* text, size_t length, int& count)
{
    if (!text || !Start(text, length, count))
        return false;
    datetime.Clear();
    lastLength = 0;
    Cursor c{text, text + length, count, *this};
    DateTime& dt = datetime;
    const DateTimeSpec& s = spec;

    // A separator of 0 means the pattern has none, so nothing is consumed and the step succeeds.
    auto separator = [&](char sep) { return sep == 0 || c.Expect(sep); };
    // Without separators ("yyyymmdd", "HHmmss") the fields are told apart by
    // their widths.
    const size_t dateWidth = s.dateSeparator ? 0 : 2;
    const size_t timeWidth = s.timeSeparator ? 0 : 2;
    auto readYear = [&]() {
        int y = 0;
        // Without a separator the year takes exactly the digits its flag names, which leaves the
        // rest for month and day.
        size_t width = s.dateSeparator ? 0 : ((s.dateFlags & DateTimeSpec::FourDigitYear) ? 4 : 2);
        if (!c.Number(y, width) || y <= 0)
            return false;
        if (lastLength == 2 && (s.dateFlags & DateTimeSpec::TwoDigitYear)) {
            dt.year = CenturyYear(y);
            return true;
        }
        if (lastLength == 4 && (s.dateFlags & DateTimeSpec::FourDigitYear) && y >= MinYear && y <= MaxYear) {
            dt.year = y;
            return true;
        }
        return false;
    };
    auto readField = [&](int lo, int hi, bool twoDigits, int& out, size_t width) {
        int v = 0;
        if (!c.Number(v, width) || lastLength > 2 || v < lo || v > hi)
            return false;
        // "mm" needs "03", while "m" takes both "3" and "03".
        if (twoDigits && lastLength != 2)
            return false;
        out = v;
        return true;
    };
    auto readDay = [&] { return readField(1, 31, s.dateFlags & DateTimeSpec::TwoDigitDay, dt.day, dateWidth); };
    auto readMonth = [&] {
        return readField(1, 12, s.dateFlags & DateTimeSpec::TwoDigitMonth, dt.month, dateWidth);
    };
    auto readDayMonth = [&] {
        if (s.dateFlags & DateTimeSpec::DayBeforeMonth)
            return readDay() && separator(s.dateSeparator) && readMonth();
        return readMonth() && separator(s.dateSeparator) && readDay();
    };

    if ((s.dateFlags & DateTimeSpec::HasDay) && (s.dateFlags & DateTimeSpec::HasMonth)) {
        // The && chain is what fixes the reading order, and it stops at the first part that fails.
        bool ok = (s.dateFlags & DateTimeSpec::YearFirst)
                      ? readYear() && separator(s.dateSeparator) && readDayMonth()
                      : readDayMonth() && separator(s.dateSeparator) && readYear();
        // Runs once all three parts are known, because 29 February depends on the year.
        if (!ok || !dt.ValidateDate())
            return false;
    }
    if (!((s.timeFlags & DateTimeSpec::HasHours) && (s.timeFlags & DateTimeSpec::HasMinutes)))
        return true;

    if (!separator(s.dateTimeSeparator))
        return false;
    bool clock24 = s.timeFlags & DateTimeSpec::Clock24;
    // Without Clock24 the hour must be 1 to 12, so "0:30" is refused there.
    if (!readField(clock24 ? 0 : 1, clock24 ? 23 : 12, s.timeFlags & DateTimeSpec::TwoDigitHour, dt.hour,
                   timeWidth))
        return false;
    if (!separator(s.timeSeparator) ||
        !readField(0, 59, s.timeFlags & DateTimeSpec::TwoDigitMinutes, dt.minute, timeWidth))
        return false;
    if (s.timeFlags & DateTimeSpec::HasSeconds) {
        if (!separator(s.timeSeparator) ||
            !readField(0, 59, s.timeFlags & DateTimeSpec::TwoDigitSeconds, dt.second, timeWidth))
            return false;
    }
    if (s.timeFlags & DateTimeSpec::HasFraction) {
        // Fraction needs somewhere to put the width, but the pattern's unit does not limit it:
        // ".5" and ".500000" both give 500000000 ns.
        int width = 0;
        if (!c.Expect('.') || !Fraction(c, dt.nanosecond, width))
            return false;
    }
    if (s.timeFlags & (DateTimeSpec::LowerAmPm | DateTimeSpec::UpperAmPm)) {
        if (!separator(s.ampmSeparator))
            return false;
        bool lower = s.timeFlags & DateTimeSpec::LowerAmPm;
        char am = lower ? 'a' : 'A', pm = lower ? 'p' : 'P', m = lower ? 'm' : 'M';
        char first = c.Peek();
        if (c.AtEnd() || (first != am && first != pm))
            return false;
        bool twoLetters = c.Has(1) && c.Peek(1) == m;
        if (twoLetters) {
            // The same conversion as in detection: 1 pm becomes 13, 12 pm stays 12 and 12 am
            // becomes 0. The test above 12 matters for patterns that join H with a marker.
            if (first == pm) {
                if (dt.hour > 12)
                    return false;
                if (dt.hour < 12)
                    dt.hour += 12;
            } else if (dt.hour == 12) {
                dt.hour = 0;
            }
            c.Take(2);
        } else {
            c.Take(1);
        }
    }
    return true;
}

} // namespace IO_Datetimes
