// Date-time values (nanoseconds since 1970 and spreadsheet serial days),
// date-time patterns and the date-time text detector and parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <charconv>

namespace IO_Datetimes {

// Days since 1970-01-01 of a proleptic Gregorian date; a day past the month's
// end counts into the next month.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
// The date of a day count since 1970-01-01.
void CivilFromDays(int64_t days, int64_t& year, int32_t& month, int32_t& day);

// A calendar value, proleptic Gregorian, no time zone. The fields are not kept
// normalised: 31 February converts as the matching day of March.
struct DateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t nanosecond = 0;
    // Scratch of the last day-count conversion.
    int32_t era = 0;
    int32_t dayOfYear = 0;
    int32_t dayOfEra = 0;
    int32_t yearOfEra = 0;

    void Clear();
    // "%02i/%02i/%04i %02i:%02i:%02i.%06i": month, day, year, time, microseconds.
    std::string ToString() const;
    bool IsLeapYear() const;
    bool ValidateDate() const;
    static int DaysInMonth(int month, bool leap);

    void ShiftSeconds(double seconds);
    void ShiftDays(double days);
    void ShiftMonths(double months);
    void ShiftYears(double years);

    void FromDatetime64_ns(int64_t ns);
    void ToDatetime64_ns(int64_t& ns);
    int Weekday(); // 0 = Sunday

    // Serials outside IsDateSerial leave the value cleared.
    void FromExcelTime(double serial);
    // A serial of the 1900 date system from 0 (31 December 1899) up to the
    // last moment of 31 December 9999.
    static bool IsDateSerial(double serial) { return serial >= 0 && serial < 2958466.0; }
    void ToExcelTime(double& serial) const;
    static double Datetime64ToExcel(int64_t ns);
    static int64_t ExcelToDatetime64(double serial);

    DateTime& Today();
    DateTime& Now();
    // The local wall-clock time of a moment, whole seconds.
    DateTime& FromLocalTime(std::time_t moment);
    DateTime& Now_ns();
    // Local time minus UTC, in nanoseconds.
    static int64_t NanosecondsToUTC();

private:
    int64_t DayCount();
    void SetDateFromDays(int64_t days);
};

// A date-time display and parse layout, written as a pattern such as
// "yyyy-mm-dd HH:mm:ss.uss".
struct DateTimeSpec {
    char dateSeparator = 0;
    char dateTimeSeparator = 0;
    char timeSeparator = 0;
    char ampmSeparator = 0;
    uint8_t dateFlags = 0;
    uint16_t timeFlags = 0;
    bool valid = false;

    enum DateBits : uint8_t {
        TwoDigitDay = 0x01, TwoDigitMonth = 0x02, HasDay = 0x04, HasMonth = 0x08,
        DayBeforeMonth = 0x10, TwoDigitYear = 0x20, FourDigitYear = 0x40, YearFirst = 0x80,
    };
    enum TimeBits : uint16_t {
        Nanoseconds = 0x02, Microseconds = 0x04, HasFraction = 0x08, HasSeconds = 0x10, HasMinutes = 0x20,
        HasHours = 0x40, Clock24 = 0x80, TwoDigitSeconds = 0x100, TwoDigitMinutes = 0x200,
        TwoDigitHour = 0x400, LowerAmPm = 0x800, UpperAmPm = 0x1000,
    };

    void Clear();
    // Reads a pattern; the empty pattern is "yyyy-mm-dd HH:mm:ss.uss".
    bool Set(const std::string& pattern);
    std::string Description() const;
    std::string DatetimeToString(const DateTime& value) const;
};

// Detects or parses date-time text.
struct DatetimeParser {
    DateTime datetime;
    DateTimeSpec spec;
    std::from_chars_result lastConversion{nullptr, std::errc()};
    int32_t lastLength = 0;

    static constexpr int MinYear = 1678;
    static constexpr int MaxYear = 2262;

    // True when the text starts with a date (optionally a time); the value is
    // left in datetime and the layout in spec. count: characters recognised.
    bool DetectDatetime(const char* text, size_t length, int& count);
    // True when the text matches spec from its start.
    bool ParseToDatetime(const char* text, size_t length, int& count);
};

} // namespace IO_Datetimes
