// The bodies of the date and time formula functions. Dates are serial day
// numbers (1 is 1900-01-01, 60 the 1900-02-29 the serial count keeps, the
// fraction the time of day); the calendar work is IO_Datetimes::DateTime's.
#include <cmath>

#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"

namespace DASHEVAL {

namespace {

// Serial numbers a date function reads: 1899-12-31 (0) to 9999-12-31. Below
// there is no time of day to take apart, above no four-digit year.
constexpr double kLastSerial = 2958466.0;

bool SerialInRange(double serial) { return serial >= 0.0 && serial < kLastSerial; }

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

bool DashEval::NOW(double& out)
{
    IO_Datetimes::DateTime now;
    now.FromLocalTime(environment->WallClock());
    now.ToExcelTime(out);
    return true;
}

bool DashEval::TODAY(double& out)
{
    IO_Datetimes::DateTime now;
    now.FromLocalTime(environment->WallClock());
    now.hour = now.minute = now.second = 0;
    now.ToExcelTime(out);
    return true;
}

bool DashEval::DATE(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    double year, month, day;
    if (children.size() < 3 || !ChildToVal(children[0], year) || !ChildToVal(children[1], month) ||
        !ChildToVal(children[2], day))
        return Fail(ETypes::Value);
    year = std::floor(year);
    month = std::floor(month);
    day = std::floor(day);
    if (!(year >= 0 && year < 10000))
        return Fail(ETypes::Num);
    if (year < 1899)
        year += 1900;
    // Months and days far outside their ranges cannot land in a four-digit
    // year; refusing them early keeps the arithmetic in range.
    if (!(std::fabs(month) < 1e6 && std::fabs(day) < 1e8))
        return Fail(ETypes::Num);
    // Month 0 is December of the year before, month 14 February of the next;
    // day 0 the last day of the month before.
    const int64_t months = static_cast<int64_t>(year) * 12 + static_cast<int64_t>(month) - 1;
    const int64_t first = IO_Datetimes::DaysFromCivil(FloorDiv(months, 12), months - FloorDiv(months, 12) * 12 + 1, 1);
    int64_t y;
    int32_t m, d;
    IO_Datetimes::CivilFromDays(first + static_cast<int64_t>(day) - 1, y, m, d);
    if (y < 0 || y > 9999)
        return Fail(ETypes::Num);
    IO_Datetimes::DateTime& date = dateParser.datetime;
    date.Clear();
    date.year = static_cast<int32_t>(y);
    date.month = m;
    date.day = d;
    date.ToExcelTime(out);
    return true;
}

bool DashEval::DATEVALUE(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    int used = 0;
    if (children.empty() || !ChildToVal(children[0], tmpText) ||
        !dateParser.DetectDatetime(tmpText.data(), tmpText.size(), used) || used != static_cast<int>(tmpText.size()))
        return Fail(ETypes::Value);
    dateParser.datetime.ToExcelTime(out);
    return true;
}

bool DashEval::EDATE(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() < 2)
        return Fail(ETypes::Value);
    IO_Datetimes::DateTime& date = dateParser.datetime;
    double start;
    if (ChildToVal(children[0], start)) {
        if (!SerialInRange(start))
            return Fail(ETypes::Num);
        date.FromExcelTime(start);
    } else {
        int used = 0;
        if (!ChildToVal(children[0], tmpText) || !dateParser.DetectDatetime(tmpText.data(), tmpText.size(), used) ||
            used != static_cast<int>(tmpText.size()))
            return Fail(ETypes::Value);
    }
    double months;
    if (!ChildToVal(children[1], months))
        return Fail(ETypes::Value);
    if (!(std::fabs(months) < 120000))
        return Fail(ETypes::Num);
    // The day of the month is kept as it is: a day the target month does not
    // have runs over into the next month, so 31 January plus one month is
    // 3 March in a common year.
    date.ShiftMonths(months);
    date.ToExcelTime(out);
    return true;
}

bool DashEval::SerialToDate(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpDouble))
        return Fail(ETypes::Value);
    if (!SerialInRange(tmpDouble))
        return Fail(ETypes::Num);
    dateParser.datetime.FromExcelTime(tmpDouble);
    return true;
}

#define TARVO_DATE_FIELD(NAME, FIELD)                                                                                 \
    bool DashEval::NAME(int node, long& out)                                                                         \
    {                                                                                                                \
        if (!SerialToDate(node))                                                                                     \
            return false;                                                                                            \
        out = dateParser.datetime.FIELD;                                                                             \
        return true;                                                                                                 \
    }
TARVO_DATE_FIELD(YEAR, year)
TARVO_DATE_FIELD(MONTH, month)
TARVO_DATE_FIELD(DAY, day)
TARVO_DATE_FIELD(HOUR, hour)
TARVO_DATE_FIELD(MINUTE, minute)
TARVO_DATE_FIELD(SECOND, second)
#undef TARVO_DATE_FIELD

bool DashEval::WEEKDAY(int node, long& out)
{
    if (!SerialToDate(node))
        return false;
    // Counted on the serial number, so the days before 1900-03-01 keep the
    // weekdays a worksheet gives them (1900-01-01 a Sunday).
    out = (static_cast<long>(std::floor(tmpDouble)) + 6) % 7 + 1;
    return true;
}

bool DashEval::QUARTER(int node, long& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    long start = 0;
    if (children.size() < 2 || !ChildToVal(children[1], start))
        start = 0;
    if (!SerialToDate(node))
        return false;
    // Any start month shifts by its remainder in a year: taken as it stands,
    // a start month past 12 would give quarters 0 or below, which no date
    // has (kept so on purpose; the QUARTER cases of cases/dates.txt,
    // DashEvalCases.EveryCaseFileHolds).
    long b = dateParser.datetime.month - 1 - (start % 12);
    if (b < 0)
        b += 12;
    if (b >= 12)
        b -= 12;
    out = b / 3 + 1;
    return true;
}

bool DashEval::PYTHONTIME(int node, long& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpDouble))
        return Fail(ETypes::Value);
    // Nanoseconds since 1970 in 64 bits reach about 292 years either way.
    if (!(std::fabs(tmpDouble - 25569.0) < 106750.0))
        return Fail(ETypes::Num);
    dateParser.datetime.FromExcelTime(tmpDouble);
    int64_t ns = 0;
    dateParser.datetime.ToDatetime64_ns(ns);
    out = ns;
    return true;
}

bool DashEval::EXCELTIME(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpLong))
        return Fail(ETypes::Value);
    dateParser.datetime.FromDatetime64_ns(tmpLong);
    dateParser.datetime.ToExcelTime(out);
    return true;
}

void AddDateBodies(BodyList& list)
{
    list.Number("DATE", &DashEval::DATE);
    list.Number("DATEVALUE", &DashEval::DATEVALUE);
    list.Number("EDATE", &DashEval::EDATE);
    list.Number("EXCELTIME", &DashEval::EXCELTIME);
    list.Integer("YEAR", &DashEval::YEAR);
    list.Integer("MONTH", &DashEval::MONTH);
    list.Integer("DAY", &DashEval::DAY);
    list.Integer("HOUR", &DashEval::HOUR);
    list.Integer("MINUTE", &DashEval::MINUTE);
    list.Integer("SECOND", &DashEval::SECOND);
    list.Integer("WEEKDAY", &DashEval::WEEKDAY);
    list.Integer("QUARTER", &DashEval::QUARTER);
    list.Integer("PYTHONTIME", &DashEval::PYTHONTIME);
}

} // namespace DASHEVAL
