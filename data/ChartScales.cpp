// The chart computations shared by the program's charts and the web page's.
#include "data/ChartScales.h"

#include "core/MathLib.h"
#include "core/StringLib.h"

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
    // NaN has to be caught first: std::clamp would pass it through, and converting it to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Clamping happens in double, which holds both int limits exactly, so the conversion stays in
    // range: 1e12 gives INT_MAX.
    return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// Float constants given by their bit patterns.
float FloatBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

int AxisDivisions(double lo, double hi, float gridDivisions)
{
    // A negative setting means automatic. A fraction is cut and then raised to at least one, so
    // 0.5 gives 1 and 6.9 gives 6.
    if (gridDivisions >= 0)
        return std::max(1, WholePart(gridDivisions));
    // A positive lo counts as zero, so 2 to 8.7 measures 8 and gets 8 divisions. A span of 3 gets
    // 6, and one of 40 gets 5.
    const int m = WholePart(hi - std::min(lo, 0.0));
    return m <= 0 ? 5 : m <= 4 ? 2 * m : m <= 9 ? m : 5;
}

ValueAxisSpan ValueAxisRange(double dataLo, double dataHi, const GridOptions& grid)
{
    // Written as a negation so that a NaN end also counts as no data.
    const bool empty = !(dataLo <= dataHi);
    double lo = empty ? 0.0 : dataLo, hi = empty ? 0.0 : dataHi;
    if (grid.PreferZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    // Fixed ends go in before the ticks are computed, so an automatic end is rounded with the
    // other end already at its final place.
    if (!grid.AutoMin)
        lo = grid.MinBound;
    if (!grid.AutoMax)
        hi = grid.MaxBound;
    ValueAxisSpan span;
    span.divisions = AxisDivisions(lo, hi, grid.Divisions);
    const std::vector<double> t = MLib::MGetTickLocations(span.divisions, lo, hi);
    span.lo = grid.AutoMin && !t.empty() ? t.front() : grid.MinBound;
    span.hi = grid.AutoMax && !t.empty() ? t.back() : grid.MaxBound;
    // The automatic step is the gap between the first two ticks, or the whole span when there are
    // fewer than two.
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
    // The cap is compared in double before the conversion, because a huge count would not fit a
    // size_t.
    const size_t steps = count > 0 ? (count > double(most) + 1 ? most + 1 : static_cast<size_t>(count)) : 0;
    double last = span.lo;
    // For 0 to 10 with unit 4 the count is 3, so the walk adds 4 and 8, and 10 is appended below.
    // With unit 5 it adds only 5, so 10 is not listed twice.
    for (size_t i = 1; i < steps && ticks.size() < most; ++i) {
        const double value = span.lo + static_cast<double>(i) * unit;
        // A step too small to move the value ends the walk.
        if (!(value > last))
            break;
        ticks.push_back(value);
        last = value;
    }
    // Also covers a span whose lo lies above hi: its single tick is moved to hi.
    if (ticks.back() > span.hi)
        ticks.back() = span.hi;
    else if (ticks.back() < span.hi)
        ticks.push_back(span.hi);
    return ticks;
}

std::string SharePercentText(double share)
{
    return SLib::STR_FromNum(std::isfinite(share) ? 100.0 * share : 0.0, 2) + "%";
}

float WordRankSize(int rank, float dampen)
{
    static const float kSizeSlope = FloatBits(0xBE19C16Du); // -0.15015192
    static const float kSizeSpan = FloatBits(0x43CD8001u);  // 411.00003
    static const float kSizeFloor = FloatBits(0x41EFFFF2u); // 29.999973
    const float c = static_cast<float>(rank);
    const float f = dampen;
    const float a = std::exp(kSizeSlope * (0.5f * c + 0.5f));
    const float b = std::exp(kSizeSlope * c);
    // A dampen of 1 leaves only the steeper curve b, and 0 only a. At rank 0 curve b gives about
    // 441.
    float g = f * (kSizeSpan * b + kSizeFloor) + (1.0f - f) * (kSizeSpan * a + kSizeFloor);
    if (c < 300.0f) {
        g = g - (c / 300.0f) * 40.0f * f;
        if (c < 4.0f) {
            const float t = 0.25f * c;
            // With dampen 1, ranks 1, 2 and 3 shrink to 0.9, 0.8 and 0.7 of g, while rank 0 keeps
            // its full size. With dampen 0 nothing changes.
            g = f * (0.6f * g * t + (1.0f - t) * g) + (1.0f - f) * g;
        }
    }
    return g;
}
