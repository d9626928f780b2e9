// The chart computations shared by the program's charts and the web page's.
#include "data/records/ChartScales.h"

#include "core/basics/MathLib.h"
#include "core/basics/StringLib.h"
#include "data/values/FormatCode.h"
#include "data/values/IO_Datetimes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The integer part of a value, held inside the range of int (NaN gives 0).
int WholePart(double value)
{
    // clamp passes NaN through, and converting NaN to int is undefined, so it is caught first.
    if (std::isnan(value))
        return 0;
    // The bounds are applied while the value is still a double, since converting one outside int
    // is undefined: 1e12 gives INT_MAX.
    return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// Float constants given by their bit patterns.
float FloatBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

using IO_Datetimes::DateTime;

// A walk that has taken this many steps ends, whether or not it reached its end.
constexpr long MaxWalkSteps = 1000000;

double Serial(const DateTime& date)
{
    double serial = 0.0;
    date.ToExcelTime(serial);
    return serial;
}

// Any unit other than 'Y' and 'M' moves by days, a base of 0 included.
void Shift(DateTime& date, char unit, double amount)
{
    if (unit == 'Y')
        date.ShiftYears(amount);
    else if (unit == 'M')
        date.ShiftMonths(amount);
    else
        date.ShiftDays(amount);
}

// Steps a date from start by unit in base, appending every date above lo
// while it stays below hi and the list holds fewer than most. The start
// itself is appended when includeStart.
void WalkDates(std::vector<double>& out, double start, char base, double unit, double lo, double hi,
               bool includeStart, size_t most)
{
    // Written as a negation so that a NaN unit is turned away along with zero and negative ones.
    if (!(unit > 0) || !std::isfinite(unit) || !DateTime::IsDateSerial(start))
        return;
    DateTime date;
    date.FromExcelTime(start);
    double current = start;
    if (includeStart) {
        // Steps only go forward, so a start at or past hi leaves nothing to append.
        if (current >= hi)
            return;
        if (current > lo)
            out.push_back(current);
    }
    // Dates at or below lo are stepped over without growing out, so the list's size alone would
    // not bound a walk that starts far before the axis; the step limit does.
    for (long step = 0; step < MaxWalkSteps && out.size() < most; ++step) {
        Shift(date, base, unit);
        const double next = Serial(date);
        // A step that fails to move the date forward, or yields NaN, ends the walk here instead of
        // repeating the same date.
        if (!(next > current) || next >= hi)
            break;
        current = next;
        if (current > lo)
            out.push_back(current);
    }
}

} // namespace

int AxisDivisions(double lo, double hi, float gridDivisions)
{
    // A negative count, or NaN, asks for the automatic choice below; 0 up to 1 still gives one
    // division.
    if (gridDivisions >= 0)
        return std::max(1, WholePart(gridDivisions));
    // The span is measured from zero when lo is positive: 2 to 3.7 has m = 3 and takes 6
    // divisions, -2 to 5 has m = 7 and takes 7, and 0 to 12 takes 5.
    const int m = WholePart(hi - std::min(lo, 0.0));
    return m <= 0 ? 5 : m <= 4 ? 2 * m : m <= 9 ? m : 5;
}

ValueAxisSpan ValueAxisRange(double dataLo, double dataHi, const GridOptions& grid)
{
    // Negated so that a NaN at either end counts as no data too.
    const bool empty = !(dataLo <= dataHi);
    double lo = empty ? 0.0 : dataLo, hi = empty ? 0.0 : dataHi;
    if (grid.PreferZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    // Fixed ends go in before the ticks are computed, so that an automatic step suits the range
    // the axis will really have.
    if (!grid.AutoMin)
        lo = grid.MinBound;
    if (!grid.AutoMax)
        hi = grid.MaxBound;
    ValueAxisSpan span;
    span.divisions = AxisDivisions(lo, hi, grid.Divisions);
    const std::vector<double> t = MLib::MGetTickLocations(span.divisions, lo, hi);
    // An automatic end moves out to the outermost tick, while a fixed one stays where the grid put
    // it. With no ticks at all, the grid's bounds serve for both.
    span.lo = grid.AutoMin && !t.empty() ? t.front() : grid.MinBound;
    span.hi = grid.AutoMax && !t.empty() ? t.back() : grid.MaxBound;
    span.step = grid.AutoMajor ? (t.size() >= 2 ? t[1] - t[0] : span.hi - span.lo) : grid.MajorUnit;
    return span;
}

std::vector<double> ValueAxisTicks(const ValueAxisSpan& span, size_t most)
{
    std::vector<double> ticks = {span.lo};
    const double range = span.hi - span.lo, unit = span.step;
    // The whole steps of the unit in the range, rounded up; none when the
    // unit cannot step through it.
    const double count = unit > 0 && std::isfinite(unit) && std::isfinite(range) ? std::ceil(range / unit) : 0.0;
    // The comparison is made in double because a huge count would not fit size_t. Rounding up and
    // stopping short of steps keeps the greatest end out of the walk: a range of 10 by 3 gives 4,
    // so 3, 6 and 9 are added, and by 5 gives 2, so only 5 is.
    const size_t steps = count > 0 ? (count > double(most) + 1 ? most + 1 : static_cast<size_t>(count)) : 0;
    double last = span.lo;
    for (size_t i = 1; i < steps && ticks.size() < most; ++i) {
        // Multiplying from the low end each time keeps rounding errors from adding up along the
        // axis.
        const double value = span.lo + static_cast<double>(i) * unit;
        // A step too small to move the value ends the walk.
        if (!(value > last))
            break;
        ticks.push_back(value);
        last = value;
    }
    // Rounding can carry the last step past the end, so it is pulled back. A span whose lo lies
    // above hi ends up as the single tick hi.
    if (ticks.back() > span.hi)
        ticks.back() = span.hi;
    else if (ticks.back() < span.hi)
        ticks.push_back(span.hi);
    return ticks;
}

namespace {

// The number of whole steps of unit in span, rounded up; 0 when the unit
// cannot step through the span at all; at most most + 1.
size_t StepCount(double span, double unit, bool singlePrecision, size_t most)
{
    if (!(unit > 0) || !std::isfinite(unit) || !std::isfinite(span))
        return 0;
    // In single precision a quotient that double leaves a hair above a whole number can fall back
    // onto it, where rounding up would otherwise count one more step.
    const double count = singlePrecision ? std::ceil(static_cast<float>(span) / static_cast<float>(unit))
                                         : std::ceil(span / unit);
    if (!(count > 0))
        return 0;
    return count > double(most) + 1 ? most + 1 : static_cast<size_t>(count);
}

} // namespace

void AppendAxisSteps(std::vector<double>& out, double start, double unit, double span, bool singlePrecision,
                     size_t most)
{
    const size_t count = StepCount(span, unit, singlePrecision, most);
    double last = start;
    // The end itself is left to the caller: a span of 10 by 2.5 counts 4 and appends 2.5, 5 and
    // 7.5. Entries already in out count towards most.
    for (size_t i = 1; i < count && out.size() < most; ++i) {
        const double value = start + static_cast<double>(i) * unit;
        if (!(value > last))
            break;
        out.push_back(value);
        last = value;
    }
}

void CategoryAxisTicks(GridOptions& grid, double n, int divisions, std::vector<double>& majors,
                       std::vector<double>& minors, size_t most)
{
    majors.clear();
    minors.clear();
    // A user's division count beyond the tick cap is taken as the cap.
    divisions = std::min<int>(divisions, int(std::min<size_t>(most, INT_MAX)));
    // The small tolerance lets an n just above the division count still take the even split.
    if (divisions < n - 0.0001) {
        const std::vector<double> t = MLib::MGetTickLocations(divisions, 0, n);
        // The step is rounded up to whole categories: nice ticks 2.5 apart give 3, and ten
        // categories then get majors at 0, 3, 6, 9 and 10.
        if (grid.AutoMajor && t.size() >= 2)
            grid.MajorUnit = std::ceil(t[1] - t[0]);
        else if (!grid.AutoMajor)
            grid.MajorUnit = std::min(grid.MajorUnit, n);
        majors.push_back(0.0);
        AppendAxisSteps(majors, 0.0, grid.MajorUnit, n, true, most);
        majors.push_back(n);
    } else if (WholePart(n) == 1) {
        // Half a unit replaces even a major unit the user fixed, and the automatic minors then
        // fall every 0.125.
        majors.push_back(0.5);
        grid.MajorUnit = 0.5;
    } else {
        // The majors come from the split whatever the grid's unit is; a fixed unit only bears on
        // the minors here.
        majors = MLib::MSplitRange(WholePart(n), 0, n);
        if (grid.AutoMajor && majors.size() >= 2)
            grid.MajorUnit = majors[1] - majors[0];
        else if (!grid.AutoMajor)
            grid.MajorUnit = std::min(grid.MajorUnit, n);
    }
    // This needs the major unit settled above. A fixed minor unit is never left larger than the
    // major one.
    grid.MinorUnit = grid.AutoMinor ? grid.MajorUnit / 4 : std::min(grid.MinorUnit, grid.MajorUnit);
    AppendAxisSteps(minors, 0.0, grid.MinorUnit, n, false, most);
}

int CategoryAtTick(double value, size_t count)
{
    const double k = std::nearbyint(value);
    // The closing tick at n matches no category and gives -1, as does NaN, which fails both
    // comparisons. The lone tick at 0.5 rounds to 0 and so finds its category.
    return k >= 0 && k < static_cast<double>(count) && k <= double(INT_MAX) ? static_cast<int>(k) : -1;
}

std::vector<std::string> CategoryTickLabels(const std::vector<double>& majors, const TextList& categories,
                                            bool labelled, const std::string& labelFormat, FormatCode& formatter)
{
    std::vector<std::string> labels;
    labels.reserve(majors.size());
    for (double value : majors) {
        std::string label;
        const int j = CategoryAtTick(value, categories.size());
        if (labelled && j >= 0) {
            label = categories[static_cast<size_t>(j)];
            std::string formatted;
            if (!labelFormat.empty() && formatter.ApplyFormat(label, labelFormat, formatted))
                label = std::move(formatted);
        }
        // A label is added for every tick, blank or not, so that labels and majors keep the same
        // indices.
        labels.push_back(std::move(label));
    }
    return labels;
}

void DateAxisTicks(GridOptions& grid, double lo, double hi, int divisions, std::vector<double>& majors,
                   std::vector<double>& minors, size_t most)
{
    // A fixed spacing without a base cannot be stepped, so it becomes automatic.
    if (grid.MajorBase == 0)
        grid.AutoMajor = true;
    if (grid.MinorBase == 0)
        grid.AutoMinor = true;
    if (grid.GridBase == 0)
        grid.GridBase = 'D';
    const double d = divisions;
    if (grid.AutoMajor) {
        const double span = hi - lo;
        DateTime start;
        start.FromExcelTime(lo);
        if (span > d * 365) {
            grid.MajorBase = 'Y';
            // 4000 days in 5 divisions pass the 1825 limit and give 4000 / 365 / 5 = 2.19, so a
            // major every 2 years.
            grid.MajorUnit = std::max(1.0, std::floor(span / 365 / d));
            // Dates up to May go back to 1 January and later ones to 1 July, so a June start falls
            // after lo; the majors below allow for either side.
            start.month = start.month <= 5 ? 1 : 7;
            start.day = 1;
            grid.MajorStart = DateTime::IsDateSerial(lo) ? Serial(start) : lo;
        } else if (span > d * 30) {
            grid.MajorBase = 'M';
            double u = span / 30 / d;
            const double q = 6.0 * WholePart(u / 6);
            // Rounds to the nearest multiple of six months, halves up: 1400 days in 5 divisions
            // give 9.33 and become 12. Anything under 3 rounds to 0 and is raised to one month.
            u = u - q >= q + 6 - u ? q + 6 : q;
            grid.MajorUnit = std::max(1.0, u);
            start.day = 1;
            grid.MajorStart = DateTime::IsDateSerial(lo) ? Serial(start) : lo;
        } else {
            grid.MajorBase = 'D';
            double u = std::floor(span / d);
            const double q = 7.0 * WholePart(u / 7);
            // The same rounding by weeks: 100 days in 5 divisions give 20 and become 21, while 3
            // falls to 0 and is raised to a daily step.
            u = u - q >= q + 7 - u ? q + 7 : q;
            grid.MajorUnit = std::max(1.0, u);
            grid.MajorStart = lo;
        }
    }
    // The lists are not cleared here, unlike in CategoryAxisTicks, so the caller must pass them
    // empty to get this axis' ticks alone.
    majors.push_back(lo);
    // The walk below leaves its start out, so a first major inside the axis is added here; one
    // equal to lo is not added twice.
    if (lo < grid.MajorStart && grid.MajorStart < hi)
        majors.push_back(grid.MajorStart);
    WalkDates(majors, grid.MajorStart, grid.MajorBase, grid.MajorUnit, lo, hi, false, most);
    majors.push_back(hi);

    if (grid.AutoMinor) {
        grid.MinorBase = grid.MajorBase;
        const double u = grid.MajorUnit / 4;
        if (grid.MajorBase == 'Y') {
            grid.MinorUnit = std::floor(u);
            // A quarter of 5 years is cut to 1 year; a quarter of 2 years would be 0, so the
            // minors change to every 3 months.
            if (grid.MinorUnit < 1) {
                grid.MinorBase = 'M';
                grid.MinorUnit = 3;
            }
        } else if (grid.MajorBase == 'M') {
            grid.MinorUnit = std::floor(u);
            if (grid.MinorUnit < 1) {
                grid.MinorBase = 'D';
                // One month gives 7.5 days, rounded to 8.
                grid.MinorUnit = std::round(grid.MajorUnit * 30 * 0.25);
            }
        } else {
            grid.MinorUnit = u;
        }
    }
    WalkDates(minors, grid.MajorStart, grid.MinorBase, grid.MinorUnit, lo, hi, true, most);
}

double DateUnitsBetween(char unit, double from, double to)
{
    if (unit != 'M' && unit != 'Y')
        return to - from;
    if (from == to || std::isnan(from) || std::isnan(to))
        return 0.0;
    // The walk only runs forward, so the dates are put in order and the sign is restored at the
    // end.
    double start = std::min(from, to);
    const double end = std::max(from, to);
    const double sign = to < from ? -1.0 : 1.0;
    // Outside the calendar the average month or year length stands in.
    if (!DateTime::IsDateSerial(start) || !DateTime::IsDateSerial(end))
        return sign * (end - start) / (unit == 'M' ? 365.2425 / 12 : 365.2425);
    DateTime at;
    at.FromExcelTime(start);
    double total = 0.0;
    for (;;) {
        double days = 0.0;
        if (unit == 'M') {
            // The period's length is read before the date moves on. Setting the day to 1 first
            // makes the boundary the first of the next month. From 15 January to 10 March of a
            // common year this adds 17/31, 28/28 and 9/31, about 1.84 months.
            days = DateTime::DaysInMonth(at.month, at.IsLeapYear());
            at.day = 1;
            at.ShiftMonths(1);
        } else {
            days = at.IsLeapYear() ? 366 : 365;
            at.month = 1;
            at.day = 1;
            at.ShiftYears(1);
        }
        const double boundary = Serial(at);
        // The last, partial period ends the loop, and so does a boundary that fails to advance,
        // which would otherwise repeat forever.
        if (end <= boundary || !(boundary > start) || days <= 0) {
            total += days > 0 ? (end - start) / days : 0.0;
            break;
        }
        total += (boundary - start) / days;
        start = boundary;
    }
    return sign * total;
}

double DatePlace(double value, char unit, double from, double to, double span)
{
    if (unit == 'D')
        return value;
    // Months come out equally wide: on an axis from 1 January to 1 March of a common year, with a
    // span of 2, 1 February stands 29.5 days along, not 31. The span must not be zero.
    return from + (to - from) * DateUnitsBetween(unit, from, value) / span;
}

BarSpacing BarSlots(double length, int series, int categories, bool stacked, int groupType, float barSize,
                    const std::vector<float>& gaps)
{
    BarSpacing out;
    const int bars = stacked ? categories : categories * series;
    // The result returned here has no groups, so there is nothing to place.
    if (series <= 0 || categories <= 0 || bars <= 0)
        return out;
    const double share = barSize > 0.1f ? barSize : 0.1;
    // Length 100 with 2 series, 4 categories, size 0.5 and both gaps 0.1 gives 8 bars 6.25 wide
    // and 50 free; inner is 5 / 4 = 1.25, between 4.5 / 3 = 1.5 and start 20.25.
    out.width = share * length / bars;
    const double free = length - bars * out.width;
    out.groups = bars;
    if (!stacked) {
        out.perGroup = groupType == 1 ? categories : series;
        out.groups = groupType == 1 ? series : categories;
    }
    const double gap0 = gaps.size() > 0 ? gaps[0] : 0.1;
    const double gap1 = gaps.size() > 1 ? gaps[1] : 0.1;
    const int g = out.groups, p = out.perGroup;
    // A group of one bar has no inner gaps, and dividing by p - 1 would be dividing by zero.
    out.inner = (p == 1 || stacked) ? 0.0 : gap0 * free / (g * (p - 1.0));
    out.between = gap1 * (free - g * (p - 1.0) * out.inner) / std::max(1, g - 1);
    // Whatever the bars and gaps leave over is halved, which centres the whole set on the axis.
    out.start = (length - ((g - 1.0) * out.between + bars * out.width + g * (p - 1.0) * out.inner)) / 2.0;
    return out;
}

void BarAutoFit(size_t series, int values, float& barSize, std::vector<float>& gaps)
{
    const float n = static_cast<float>(values);
    gaps.resize(2, 0.1f);
    if (series == 1) {
        // Size and group gap grow in a straight line with the number of values up to a cap: 10
        // values give a size of about 0.49, and 0.75 is reached from 21 on.
        barSize = std::min(0.75f, 0.02384393f * n + 0.2559827f);
        gaps[1] = std::min(0.95f, 0.02569364f * n + 0.4784104f);
        gaps[0] = n < 5 ? 0.2f : 0.1f;
    } else {
        barSize = std::min(0.64f, 0.006763551f * n + 0.4400157f);
        gaps[1] = std::min(0.95f, 0.01526316f * n + 0.5384211f);
        gaps[0] = n > 25 ? 0.2f : 0.1f;
    }
}

std::string SharePercentText(double share)
{
    // A share of a zero total is not finite and shows as zero percent.
    return SLib::STR_FromNum(std::isfinite(share) ? 100.0 * share : 0.0, 2) + "%";
}

float WordRankSize(int rank, float dampen)
{
    static const float kSizeSlope = FloatBits(0xBE19C16Du); // -0.15015192
    static const float kSizeSpan = FloatBits(0x43CD8001u);  // 411.00003
    static const float kSizeFloor = FloatBits(0x41EFFFF2u); // 29.999973
    const float c = static_cast<float>(rank);
    const float f = dampen;
    // This curve falls half as fast as b, and the two meet at rank 1.
    const float a = std::exp(kSizeSlope * (0.5f * c + 0.5f));
    const float b = std::exp(kSizeSlope * c);
    float g = f * (kSizeSpan * b + kSizeFloor) + (1.0f - f) * (kSizeSpan * a + kSizeFloor);
    if (c < 300.0f) {
        g = g - (c / 300.0f) * 40.0f * f;
        if (c < 4.0f) {
            const float t = 0.25f * c;
            // With f at 1 this scales by 1 - 0.4t: rank 0 keeps its size, and ranks 1, 2 and 3
            // take 0.9, 0.8 and 0.7 of theirs. With f at 0 nothing changes.
            g = f * (0.6f * g * t + (1.0f - t) * g) + (1.0f - f) * g;
        }
    }
    return g;
}
