// The moving axes of a revealing line chart: the tick engine (spacings for a
// window, the ticks of a spacing, the padded Y window, the running extremes),
// the tick and bound key frames over the reveal, and the tick sets shown at
// the current reveal position.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "charts/line/CLO_LinePlot.h"
#include "core/basics/MathLib.h"
#include "core/basics/StringLib.h"

namespace {

// Upper limit on how often AutoGenerateTicks may refine its unit; when the tries run out it
// reports that no spacing was found.
constexpr int kMaxSpacingTries = 1000;
// A date walk that has taken this many steps ends, whether or not it reached its end.
constexpr long kMaxDateSteps = 1000000;

// Wraps one spacing as a key frame at full weight. BlendTick multiplies this 1.0 by the frame's
// share, so two such frames cross-fade with weights that add up to 1.
TickDisplayData SingleSpacingFrame(const TickData& spacing)
{
    TickDisplayData frame;
    frame.Data = {spacing};
    frame.Weight = {1.0};
    return frame;
}

// The next coarser "nice" unit above a third of u.
double NiceTickStep(double u)
{
    // Only the distance between the first two locations counts, not where they lie. With fewer
    // than two locations the unit is halved, so the caller's search still moves on to a smaller
    // unit.
    const std::vector<double> t = MLib::MGetTickLocations(3, 0.0, u);
    return t.size() >= 2 ? t[1] - t[0] : u / 2;
}

// A whole unit for a category axis: the first whole part of u (a half to a
// fifth), else the even whole number at or above half of it.
double WholeTickStep(double u)
{
    // Tries halves first, so the unit shrinks as little as possible: 12 gives 6, 9 gives 3 (4.5 is
    // not whole), 5 gives 1.
    for (double parts : {2.0, 3.0, 4.0, 5.0}) {
        const double v = u / parts;
        if (v == std::round(v))
            return v;
    }
    // Reached when no part from a half to a fifth is whole: 7 gives ceil(3.5) = 4, and 11 gives 6.
    // An odd result moves up by one, so 13 goes from 7 to 8.
    double v = std::ceil(u / 2);
    if (std::fmod(v, 2.0) != 0.0)
        v += 1;
    return v;
}

// Index of the first entry above lo (the last index when none is), or 0 at
// the grid's lower bound.
size_t FirstTickInside(const std::vector<double>& ticks, double lo, double minBound)
{
    // At the grid's lower bound the first tick counts even if it lies exactly on lo. Elsewhere the
    // test is strict: for ticks 0, 10, 20, 30 and lo = 10 the answer is index 2.
    if (lo <= minBound)
        return 0;
    for (size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i] > lo)
            return i;
    // The list must not be empty, since size() - 1 would wrap around to a huge index. The callers
    // test for that first.
    return ticks.size() - 1;
}

// Index of the last entry below hi (0 when none is), or the last index at
// the grid's upper bound.
size_t LastTickInside(const std::vector<double>& ticks, double hi, double maxBound)
{
    // Mirror of FirstTickInside, with the same need for a list that is not empty. With ticks 0,
    // 10, 20, 30, hi = 30 and an upper bound of 40, the tick on hi is left out and the answer is
    // index 2.
    if (hi >= maxBound)
        return ticks.size() - 1;
    for (size_t i = ticks.size(); i-- > 0;)
        if (ticks[i] < hi)
            return i;
    return 0;
}

// Key frames gathered in falling time order, as the backward walk makes
// them; an equal time replaces, as a manager's AddFrame does.
template <class T>
struct FallingFrames {
    // Times and Frames run in parallel: entry i of one belongs to entry i of the other, so both
    // must be changed together.
    std::vector<double> Times;
    std::vector<T> Frames;
    void Add(double t, const T& frame)
    {
        // A NaN time has no place in the order and would make each later comparison with Earliest
        // fail.
        if (std::isnan(t))
            return;
        if (!Times.empty() && t == Times.back()) {
            Frames.back() = frame;
            return;
        }
        Times.push_back(t);
        Frames.push_back(frame);
    }
    // The time of the frame added last. The -1 of an empty list makes the gap tests in
    // GenerateKeyFrames fail, so an axis that got no frame at time 1 gets none during the walk
    // either.
    double Earliest() const { return Times.empty() ? -1.0 : Times.back(); }
    void StoreIn(KeyFrameMgr<T>& manager)
    {
        // The manager is handed rising times, so both lists are turned around together. They stay
        // turned afterwards, so nothing more may be added here after this call.
        std::reverse(Times.begin(), Times.end());
        std::reverse(Frames.begin(), Frames.end());
        manager.AddFrames(Times, Frames);
    }
};

} // namespace

// ---- Tick engine ----

bool CLO_LinePlot::AutoGenerateTicks(char axis, double lo, double hi, TickData& out)
{
    // An infinite end (a series without numbers) has no spacing either.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return false;
    const GridOptions& g = axis == 'x' ? Format.GridlineX : Format.GridlineY;
    // 'x' gives 0 and 'y' gives 1, the order of the per-axis lists.
    const size_t index = axis == 'x' ? 0 : static_cast<size_t>(std::clamp(axis - 'x', 0, 2));
    const std::vector<double>& majors = MajorTicks[index];
    const std::vector<double>& minors = MinorTicks[index];
    // With fewer than two ticks there is no distance between ticks, so the unit counts as 0.
    // GetTickValues turns a unit of 0 into an empty list, and the tests below treat it as missing.
    const double majorUnit = majors.size() >= 2 ? g.MajorUnit : 0.0;
    const double minorUnit = minors.size() >= 2 ? g.MinorUnit : 0.0;
    const bool dates = g.Type == 2;

    // The whole axis: the static grid as it is.
    if (hi >= g.MaxBound && lo <= g.MinBound) {
        // A date axis starts from the grid's own start date, because its ticks are found by
        // stepping the calendar from there and not from the first displayed tick.
        out.MajorStart = dates ? g.MajorStart : (majors.empty() ? 0.0 : majors.front());
        out.MajorUnit = majorUnit;
        out.MinorStart = dates ? g.MajorStart : (minors.empty() ? 0.0 : minors.front());
        out.MinorUnit = minorUnit;
        return true;
    }
    // The window should hold at least half of the grid's divisions, and no fewer than two ticks:
    // 10 divisions need 5, while 3 divisions give 1.5 and are raised to 2.
    float need = 0.5f * g.Divisions;
    if (!(need > 2.0f))
        need = 2.0f;

    // Enough static majors inside the window keep the static grid.
    if (!majors.empty()) {
        // Example: majors 0, 20, ..., 100 with bounds 0 to 100, 5 divisions and the window 0..60.
        // First is index 0, last is index 2 (the 40), and 3 ticks meet the need of 2.5, so the
        // static unit of 20 stays.
        const size_t first = FirstTickInside(majors, lo, g.MinBound);
        const size_t last = LastTickInside(majors, hi, g.MaxBound);
        if (first < last && static_cast<float>(last - first + 1) >= need) {
            out.MajorStart = dates ? g.MajorStart : g.Type == 0 ? 0.0 : majors[first];
            out.MajorUnit = majorUnit;
            // Without minor ticks the minors start with the majors.
            out.MinorStart = minors.empty() ? out.MajorStart : minors[FirstTickInside(minors, lo, g.MinBound)];
            out.MinorUnit = minorUnit;
            return true;
        }
    }
    // Enough static minors inside: they become the majors, a quarter of them
    // the minors. A minor unit that is no positive number cannot serve, nor
    // can a fraction of a category (its labels would repeat category names).
    if (!minors.empty() && minorUnit > 0 && (g.Type != 0 || minorUnit >= 1)) {
        const size_t first = FirstTickInside(minors, lo, g.MinBound);
        const size_t last = LastTickInside(minors, hi, g.MaxBound);
        const size_t count = first < last ? last - first + 1 : 0;
        if (static_cast<float>(count) >= need) {
            // Category ticks count from 0 so that they stay on whole positions. On the other axes
            // the first static minor inside the window becomes the start.
            const double x = g.Type == 0 ? 0.0 : minors[first];
            const double q = minorUnit / 4;
            // The minor start steps back from x in quarters without passing lo: x = 10, lo = 3 and
            // a quarter of 2.5 allow two steps, which gives 5.
            out = {x, minorUnit, x - std::floor(std::fabs(x - lo) / q) * q, q};
            return true;
        }
    }

    // A new unit, coarsened until enough of its grid points fall inside.
    const double u0 = minorUnit != 0 ? minorUnit : std::max(1e-4, majorUnit);
    // Months and years are counted as 30 and 365 days here, which is enough to estimate how many
    // ticks fit. The unit handed out stays in months or years.
    const double factor = g.MajorBase == 'M' ? 30.0 : g.MajorBase == 'Y' ? 365.0 : 1.0;
    const bool category = g.Type == 0;
    // New ticks lie on a grid through the first static tick, so they line up with the static ones
    // when the unit divides evenly.
    const double anchor = category ? 0.0 : !majors.empty() ? majors.front() : !minors.empty() ? minors.front() : 0.0;
    double unit = category ? WholeTickStep(u0) : NiceTickStep(u0);
    // Each pass takes a smaller unit. A category axis with unit 10, window 0..4 and a need of 3
    // tries 5 (one tick), then 1 (five ticks), and stops there.
    for (int attempt = 0; attempt < kMaxSpacingTries; ++attempt) {
        const double d = factor * unit;
        // A unit that cannot step through the window ends the search.
        if (!(d > 0) || !std::isfinite(d))
            return false;
        double count = 0, start = 0;
        if (anchor >= hi) {
            // The grid lies to the right of the window: a counts the steps back to lo, b those
            // back to hi. Anchor 100, window 20..70 and d = 20 give 4 - 1 = 3 ticks (20, 40, 60)
            // and the start 20.
            const double a = std::floor((anchor - lo) / d), b = std::floor((anchor - hi) / d);
            count = a - b + (anchor == hi ? 1 : 0);
            start = anchor - a * d;
        } else if (lo >= anchor) {
            // The grid lies to the left of the window. Anchor 0, window 25..70 and d = 10 give 7 -
            // 2 = 5 ticks. The start 20 lies before lo, which is fine because GetTickValues skips
            // what is outside its window.
            const double a = std::floor((hi - anchor) / d), b = std::floor((lo - anchor) / d);
            if (lo == anchor) {
                count = a - b + 1;
                start = anchor;
            } else {
                count = a - b;
                start = anchor + b * d;
            }
        } else {
            // The anchor lies inside the window, and the extra 1 is the anchor itself. Anchor 0,
            // window -25..30 and d = 10 give 3 + 2 + 1 = 6 ticks from -20.
            const double a = std::floor((hi - anchor) / d), b = std::floor((anchor - lo) / d);
            count = a + b + 1;
            start = anchor - b * d;
        }
        // A category axis stops refining at a step of 1 even with too few ticks, since a smaller
        // step would fall between categories.
        if (count == 0 || count >= need || (category && d < 1.000001)) {
            const double q = unit / 4;
            out = {start, unit, start - std::floor(std::fabs(start - lo) / q) * q, q};
            return true;
        }
        unit = category ? WholeTickStep(unit) : NiceTickStep(unit);
    }
    return false;
}

std::vector<double> CLO_LinePlot::GetTickValues(double lo, double hi, double start, double unit, bool withEnds,
                                                int gridType, char baseUnit)
{
    std::vector<double> out;
    // A hand-edited key frame can hold any unit: one that is not a positive
    // number would never step through the window.
    if (!(unit > 0) || !std::isfinite(unit) || std::isnan(lo) || std::isnan(hi) || !std::isfinite(start))
        return out;
    if (lo > hi)
        std::swap(lo, hi);
    if (gridType == 2) {
        if (withEnds)
            out.push_back(lo);
        // The walk keeps its date in the shared ScratchTime member and overwrites what was there.
        // Stepping the calendar instead of adding days keeps monthly and yearly ticks in line with
        // months of unequal length.
        ScratchTime.FromExcelTime(start);
        double p = start;
        // The walk begins at start even when that lies far before lo; steps up to lo are walked
        // but not kept. Both comparisons are strict, so a tick exactly on a window end appears
        // only through withEnds.
        for (long step = 0; p < hi && step < kMaxDateSteps && out.size() < MaxAxisTicks; ++step) {
            if (p > lo)
                out.push_back(p);
            if (baseUnit == 'Y')
                ScratchTime.ShiftYears(unit);
            else if (baseUnit == 'M')
                ScratchTime.ShiftMonths(unit);
            else
                ScratchTime.ShiftDays(unit);
            // A shift that does not move the date forward, or that gives NaN, ends the walk, which
            // would otherwise repeat the same tick up to the limits.
            double next = p;
            ScratchTime.ToExcelTime(next);
            if (!(next > p))
                break;
            p = next;
        }
        if (withEnds)
            out.push_back(hi);
        return out;
    }
    // Multiples of the unit, counted from start, that reach the first and last tick inside the
    // window. Window 3..21, start 0 and unit 5 give k = 1 to 4, so the ticks are 5, 10, 15 and 20.
    const double first = start > lo ? -std::floor((start - lo) / unit) : start < lo ? std::ceil((lo - start) / unit) : 0;
    double last = start > hi ? -std::ceil((start - hi) / unit) : start < hi ? std::floor((hi - start) / unit) : 0;
    // A window between two ticks gives an empty list, without its ends even when withEnds is set.
    // BuildDispY puts in the ends itself in that case.
    if (last < first || !std::isfinite(first) || !std::isfinite(last))
        return out;
    // Limits the list when a tiny unit meets a wide window; the ticks at the low end are the ones
    // kept.
    last = std::min(last, first + static_cast<double>(MaxAxisTicks));
    double v = start;
    for (double k = first; k <= last; ++k) {
        // Each tick is computed from k, not by adding the unit to the tick before, so rounding
        // errors do not pile up along the axis.
        v = k * unit + start;
        if (k == first && withEnds && v > lo)
            out.push_back(lo);
        out.push_back(v);
    }
    if (withEnds) {
        // In the example above a numeric axis gets 21 as its last entry, while a category axis
        // gets 22, the slot after the last category. That slot is added even when hi is itself a
        // tick, and GetDispXLabels leaves it blank.
        if (gridType != 0 && hi > v)
            out.push_back(hi);
        else if (gridType == 0 && hi >= v)
            out.push_back(hi + 1);
    }
    return out;
}

std::vector<double> CLO_LinePlot::PadMinMax(double lo, double hi)
{
    const double minB = Format.GridlineY.MinBound;
    const double maxB = Format.GridlineY.MaxBound;
    const double gmin = GlobalMin[1];
    const double gmax = GlobalMax[1];
    double a = lo, b = hi;
    // A flat window has no height to scale a margin from, so the value itself is scaled: 50 gives
    // 45 to 55.5.
    if (lo == hi) {
        a = lo * 0.9;
        b = hi * 1.11;
    } else if (gmax - gmin > 0) {
        // Keeps the margins in the same proportion as on the full axis. With all values in 0..100,
        // bounds -10..110 and the window 20..40, the low end becomes 20 - 20 * 10 / 100 = 18. The
        // high end uses the height from that new low end: 40 + 22 * 10 / 100 = 42.2.
        const double span = gmax - gmin;
        a = lo - (hi - lo) * (gmin - minB) / span;
        b = hi + (hi - a) * (maxB - gmax) / span;
    }
    return {minB > a ? minB : a, maxB < b ? maxB : b};
}

void CLO_LinePlot::UpdateWrapMinMax()
{
    const size_t n = static_cast<size_t>(std::max(MaxSeriesLength, 0));
    StepList::Builder lows(n), highs(n);
    double mn = DBL_MAX, mx = -DBL_MAX;
    // The extremes carry over from one index to the next, so entry i covers points 0 to i. Series
    // that are too short and NaN values are passed over, and one entry is still added per index,
    // which keeps the lists n long.
    for (size_t i = 0; i < n; ++i) {
        for (const Series1D& series : Series) {
            if (series.Values.size() <= i || std::isnan(series.Values[i]))
                continue;
            mn = std::min(mn, series.Values[i]);
            mx = std::max(mx, series.Values[i]);
        }
        lows.Add(mn);
        highs.Add(mx);
    }
    WrapMinY = lows.Finish();
    WrapMaxY = highs.Finish();
    // A category axis has no X values to follow, and GenerateKeyFrames uses the point index as its
    // window.
    if (Format.GridlineX.Type < 1)
        return;
    // X positions that never fall (or never rise) are their own running
    // highest (or lowest): that list is held, not copied.
    bool rising = n > 0 && n == XValues.size(), falling = rising;
    // Positions 1, 2, 2, 5 count as rising, because equal neighbours are allowed; a constant list
    // is both rising and falling. One NaN, or a length other than n, rules out both shortcuts.
    for (size_t i = 0; i < n && (rising || falling); ++i) {
        const double x = XValues[i];
        rising = rising && !std::isnan(x) && (i == 0 || XValues[i - 1] <= x);
        falling = falling && !std::isnan(x) && (i == 0 || XValues[i - 1] >= x);
    }
    // A list replaced by XValues itself is not built, so its builder asks for no room.
    StepList::Builder lowsX(falling ? 0 : n), highsX(rising ? 0 : n);
    mn = DBL_MAX;
    mx = -DBL_MAX;
    for (size_t i = 0; i < n; ++i) {
        // Past the end of XValues the extremes stay as they were.
        if (i < XValues.size() && !std::isnan(XValues[i])) {
            mn = std::min(mn, XValues[i]);
            mx = std::max(mx, XValues[i]);
        }
        if (!falling)
            lowsX.Add(mn);
        if (!rising)
            highsX.Add(mx);
    }
    WrapMinX = falling ? StepList::Every(XValues) : lowsX.Finish();
    WrapMaxX = rising ? StepList::Every(XValues) : highsX.Finish();
}

// ---- Key frames ----

void CLO_LinePlot::BlendTick(const TickDisplayData& a, const TickDisplayData& b, float w, TickDisplayData& out)
{
    // The output is emptied before the inputs are read, so it must not be the same object as a or
    // b.
    out.Data.clear();
    out.Weight.clear();
    auto merge = [&out](const TickDisplayData& frame, double share) {
        for (size_t k = 0; k < frame.Data.size(); ++k) {
            // A spacing stored without its weight counts as fully shown.
            const double weight = share * (k < frame.Weight.size() ? frame.Weight[k] : 1.0);
            const TickData& spacing = frame.Data[k];
            size_t m = 0;
            // Spacings count as the same when both units match; their starts are not compared, and
            // the first one met is kept. Two frames with equal units therefore blend into one
            // spacing of weight 1, with no fading.
            while (m < out.Data.size() &&
                   !(out.Data[m].MajorUnit == spacing.MajorUnit && out.Data[m].MinorUnit == spacing.MinorUnit))
                ++m;
            if (m < out.Data.size()) {
                out.Weight[m] += weight;
            } else {
                out.Data.push_back(spacing);
                out.Weight.push_back(weight);
            }
        }
    };
    // Frame a goes first, so its spacing lands in the first tick set and the new one of b in the
    // second. At w = 0.25 two different single spacings get the weights 0.75 and 0.25.
    merge(a, static_cast<double>(1.0f - w));
    merge(b, static_cast<double>(w));
}

void CLO_LinePlot::BlendBound(const std::vector<double>& a, const std::vector<double>& b, float w,
                              std::vector<double>& out)
{
    out.resize(2, 0.0);
    const double t = w;
    for (size_t k = 0; k < 2; ++k) {
        // A frame of a chart file may hold fewer than two bounds: 0 stands in.
        const double x = k < a.size() ? a[k] : 0.0;
        const double y = k < b.size() ? b[k] : 0.0;
        // Equal bounds skip the arithmetic, so an end that is held still does not shift by a
        // rounding error. Otherwise 10 and 20 at w = 0.25 give 12.5.
        out[k] = x == y ? x : x * (1.0 - t) + y * t;
    }
}

void CLO_LinePlot::GenerateKeyFrames(bool force)
{
    // With a single point the last index is 0, and a time of index / last would divide by zero.
    int64_t n = MaxSeriesLength;
    if (n <= 1)
        return;
    if (WrapMinY.empty() || WrapMaxY.empty() || WrapMaxX.empty() || (Format.GridlineX.Type > 0 && WrapMinX.empty())) {
        UpdateWrapMinMax();
        n = MaxSeriesLength;
    }
    const bool numericX = Format.GridlineX.Type > 0;
    // The walk below indexes these lists up to n - 1, so lists that are still too short end the
    // work before any key frame is touched.
    if (static_cast<int64_t>(WrapMinY.size()) < n || static_cast<int64_t>(WrapMaxY.size()) < n ||
        (numericX && (static_cast<int64_t>(WrapMinX.size()) < n || static_cast<int64_t>(WrapMaxX.size()) < n)))
        return;
    if (!force && KeyFramesFromDisk())
        return;
    KF_TickX.Clear();
    KF_TickY.Clear();
    KF_BoundY.Clear();
    // The gap is 1.2 seconds of the animation as a share of the reveal: 300 frames at 60 per
    // second last 5 seconds, which gives 0.24. Short animations are capped at 1.
    const double seconds = static_cast<double>(Details.Animation.Frames) / static_cast<double>(Details.Animation.FPS);
    const double gap = 1.2 / seconds;
    // std::min(1.0, gap) would turn a NaN into 1. Keeping the NaN makes each gap test below fail,
    // so the ticks get just their frame at time 1.
    MinKeyGap = std::isnan(gap) ? gap : std::min(1.0, gap);

    const int64_t last = n - 1;
    const double lastD = static_cast<double>(last);
    FallingFrames<std::vector<double>> bounds;
    FallingFrames<TickDisplayData> ticksX, ticksY;
    TickData spacingY{}, shownY{}, spacingX{}, shownX{};
    // The X window once point p is revealed: the running extremes on a numeric or date axis, the
    // positions 0 to p on a category axis.
    auto windowX = [&](int64_t p, TickData& spacing) {
        return numericX ? AutoGenerateTicks('x', WrapMinX[static_cast<size_t>(p)], WrapMaxX[static_cast<size_t>(p)], spacing)
                        : AutoGenerateTicks('x', 0.0, static_cast<double>(p), spacing);
    };
    auto padded = [&](int64_t p) {
        return PadMinMax(WrapMinY[static_cast<size_t>(p)], WrapMaxY[static_cast<size_t>(p)]);
    };
    auto differs = [](const TickData& a, const TickData& b) {
        return a.MajorUnit != b.MajorUnit || a.MinorUnit != b.MinorUnit;
    };
    // A new Y spacing at time t, the old one still fully shown MinKeyGap later.
    auto tickTestY = [&](double t, const std::vector<double>& b) {
        // Ensures that the holding frame at t + MinKeyGap does not land after the frame added
        // before it, which would break the falling order.
        if (!(ticksY.Earliest() - t >= MinKeyGap))
            return;
        if (AutoGenerateTicks('y', b[0], b[1], spacingY) && differs(spacingY, shownY)) {
            // The later time goes in first, as FallingFrames expects. With the earliest frame at
            // 1.0, a gap of 0.24 and t = 0.7, the old spacing is held at 0.94 and the new one
            // stands at 0.7, so the change fades between them.
            ticksY.Add(t + MinKeyGap, SingleSpacingFrame(shownY));
            ticksY.Add(t, SingleSpacingFrame(spacingY));
            shownY = spacingY;
        }
    };

    // The walk runs backwards from the fully revealed chart, so the end state is fixed first and
    // the earlier frames are fitted to it.
    const std::vector<double> finalBounds = padded(last);
    bounds.Add(1.0, finalBounds);
    if (AutoGenerateTicks('y', finalBounds[0], finalBounds[1], spacingY)) {
        ticksY.Add(1.0, SingleSpacingFrame(spacingY));
        shownY = spacingY;
    }
    if (windowX(last, spacingX)) {
        ticksX.Add(1.0, SingleSpacingFrame(spacingX));
        shownX = spacingX;
    }
    // The first twentieth of the reveal gets no frames of its own: with last = 200 the step is 10
    // and the walk stops at point 10. With two points the step equals last and just the frames at
    // time 1 remain.
    const int64_t step = std::max<int64_t>(1, static_cast<int64_t>(static_cast<float>(last) * 0.05f));
    if (step < last) {
        int64_t lastBound = last;
        for (int64_t i = last; i >= step + 1; --i) {
            const int64_t j = i - 1;
            const size_t si = static_cast<size_t>(i), sj = static_cast<size_t>(j);
            const double ti = static_cast<double>(i) / lastD, tj = static_cast<double>(j) / lastD;
            if (WrapMinY[si] != WrapMinY[sj] || WrapMaxY[si] != WrapMaxY[sj]) {
                // Without this frame the bounds would drift across a stretch where nothing
                // changes. If the extremes change between points 61 and 60 and next between 41 and
                // 40, the frames at 60 and 41 hold the same bounds and the jump happens from 41 to
                // 40.
                if (lastBound != i) {
                    // Holds the bounds still down to point i.
                    const std::vector<double> held = padded(i);
                    bounds.Add(ti, held);
                    tickTestY(ti, held);
                }
                const std::vector<double> moved = padded(j);
                bounds.Add(tj, moved);
                lastBound = j;
                tickTestY(tj, moved);
            }
            // Unlike the Y ticks this is tested at each point, not just where the extremes change.
            // The gap test stands first, so no spacing is computed while a change would come too
            // soon.
            if (ticksX.Earliest() - tj >= MinKeyGap && windowX(j, spacingX) && differs(spacingX, shownX)) {
                ticksX.Add(tj + MinKeyGap, SingleSpacingFrame(shownX));
                ticksX.Add(tj, SingleSpacingFrame(spacingX));
                shownX = spacingX;
            }
        }
    }
    bounds.StoreIn(KF_BoundY);
    ticksY.StoreIn(KF_TickY);
    ticksX.StoreIn(KF_TickX);
    KeyFramesToDisk();
}

bool CLO_LinePlot::KeyFramesFromDisk()
{
    // The managers are emptied even when the format has nothing to give, so a false result leaves
    // all three without frames.
    KF_TickX.Clear();
    KF_TickY.Clear();
    KF_BoundY.Clear();
    if (!Format.KF_TimeTickX.empty() && !Format.KF_DataTickX.empty())
        KF_TickX.AddFrames(Format.KF_TimeTickX, Format.KF_DataTickX);
    if (!Format.KF_TimeTickY.empty() && !Format.KF_DataTickY.empty())
        KF_TickY.AddFrames(Format.KF_TimeTickY, Format.KF_DataTickY);
    if (!Format.KF_TimeBoundY.empty() && !Format.KF_DataBoundY.empty())
        KF_BoundY.AddFrames(Format.KF_TimeBoundY, Format.KF_DataBoundY);
    // One filled manager is enough to skip the generation. The others then stay empty, and
    // UpdateDispTicks falls back to the static ticks or bounds for them.
    return KF_TickX.FrameCount > 0 || KF_TickY.FrameCount > 0 || KF_BoundY.FrameCount > 0;
}

void CLO_LinePlot::KeyFramesToDisk()
{
    // An empty manager leaves the lists in the format as they are. This copies into the format and
    // does not ask for a save, unlike the Save methods below.
    if (KF_TickX.FrameCount > 0) {
        Format.KF_TimeTickX = KF_TickX.FrameTimes;
        Format.KF_DataTickX = KF_TickX.FrameData;
    }
    if (KF_TickY.FrameCount > 0) {
        Format.KF_TimeTickY = KF_TickY.FrameTimes;
        Format.KF_DataTickY = KF_TickY.FrameData;
    }
    if (KF_BoundY.FrameCount > 0) {
        Format.KF_TimeBoundY = KF_BoundY.FrameTimes;
        Format.KF_DataBoundY = KF_BoundY.FrameData;
    }
}

void CLO_LinePlot::SaveTickX()
{
    if (KF_TickX.FrameCount == 0)
        return;
    Format.KF_TimeTickX = KF_TickX.FrameTimes;
    Format.KF_DataTickX = KF_TickX.FrameData;
    SaveChart(false);
}

void CLO_LinePlot::SaveTickY()
{
    if (KF_TickY.FrameCount == 0)
        return;
    Format.KF_TimeTickY = KF_TickY.FrameTimes;
    Format.KF_DataTickY = KF_TickY.FrameData;
    SaveChart(false);
}

void CLO_LinePlot::SaveBoundY()
{
    if (KF_BoundY.FrameCount == 0)
        return;
    Format.KF_TimeBoundY = KF_BoundY.FrameTimes;
    Format.KF_DataBoundY = KF_BoundY.FrameData;
    SaveChart(false);
}

// ---- Displayed ticks ----

void CLO_LinePlot::GetDispYLabels(const std::vector<double>& values, std::vector<std::string>& labels)
{
    labels.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // The caller reuses its label strings, so the old text is dropped before formatting. When
        // the format cannot be applied, the plain number stands in.
        labels[i].clear();
        const std::string text = SLib::STR_FromNum(values[i]);
        if (!SharedFormatCode().ApplyFormat(text, Format.AxisY.LabelFormat, labels[i]))
            labels[i] = text;
    }
}

void CLO_LinePlot::GetDispXLabels(const std::vector<double>& values, std::vector<std::string>& labels)
{
    labels.resize(values.size());
    if (Format.GridlineX.Type != 0) {
        for (size_t i = 0; i < values.size(); ++i) {
            labels[i].clear();
            const std::string text = SLib::STR_FromNum(values[i]);
            if (!SharedFormatCode().ApplyFormat(text, Format.AxisX.LabelFormat, labels[i]))
                labels[i] = text;
        }
        return;
    }
    // Stands in when LabelSeries is unset or past the end of Series: with no names each label
    // stays blank.
    static const TextList none;
    const TextList& names =
        LabelSeries >= 0 && static_cast<size_t>(LabelSeries) < Series.size() ? Series[static_cast<size_t>(LabelSeries)].Labels
                                                                              : none;
    const std::string& format = Format.AxisX.LabelFormat;
    for (size_t i = 0; i < values.size(); ++i) {
        labels[i].clear();
        // Halves go to the even neighbour.
        const double k = std::nearbyint(values[i]);
        // Written as a negated comparison so that NaN is skipped too; the cast to an index below
        // needs a number from 0 to size - 1.
        if (!(k >= 0) || k >= static_cast<double>(names.size()))
            continue;
        const std::string& name = names[static_cast<size_t>(k)];
        if (format.empty() || !SharedFormatCode().ApplyFormat(name, format, labels[i]))
            labels[i] = name;
    }
    // The last tick of a category axis is the slot after the last category.
    if (!labels.empty())
        labels.back().clear();
}

void CLO_LinePlot::BuildDispX(size_t set, const TickData& spacing, double lo, double hi, double reveal)
{
    std::vector<std::vector<double>>& majors = set == 0 ? MajorTicksA : MajorTicksB;
    std::vector<std::vector<double>>& minors = set == 0 ? MinorTicksA : MinorTicksB;
    std::vector<std::vector<std::string>>& labels = set == 0 ? TickLabelsA : TickLabelsB;
    std::vector<bool>& ends = set == 0 ? EndTicksA : EndTicksB;
    const GridOptions& g = Format.GridlineX;
    // The majors include the window ends, which matters below: the first and last entries are
    // taken to be those ends. The minors get none.
    majors[0] = GetTickValues(lo, hi, spacing.MajorStart, spacing.MajorUnit, true, g.Type, g.MajorBase);
    minors[0] = GetTickValues(lo, hi, spacing.MinorStart, spacing.MinorUnit, false, g.Type, g.MinorBase);
    GetDispXLabels(majors[0], labels[0]);
    // While the reveal runs the window ends carry no label.
    if (reveal < 1) {
        // Runs after the labels are made, since GetDispXLabels would fill them again. At a full
        // reveal the flag keeps the value UpdateDispTicks set before the call.
        ends[0] = false;
        if (!labels[0].empty()) {
            labels[0].front().clear();
            labels[0].back().clear();
        }
    }
}

void CLO_LinePlot::BuildDispY(size_t set, const TickData& spacing, double lo, double hi)
{
    std::vector<double>& majors = (set == 0 ? MajorTicksA : MajorTicksB)[1];
    std::vector<double>& minors = (set == 0 ? MinorTicksA : MinorTicksB)[1];
    std::vector<std::string>& labels = (set == 0 ? TickLabelsA : TickLabelsB)[1];
    std::vector<bool>& ends = set == 0 ? EndTicksA : EndTicksB;
    const int type = Format.GridlineY.Type;
    // The ends are left out here and added below, after the labels are made, so they get blank
    // labels and not formatted numbers.
    majors = GetTickValues(lo, hi, spacing.MajorStart, spacing.MajorUnit, false, type, 'D');
    GetDispYLabels(majors, labels);
    ends[1] = Format.AxisY.ShowEndTicks;
    // The window ends become unlabelled ticks.
    if (majors.empty()) {
        majors = {lo, hi};
        labels = {std::string(), std::string()};
        ends[1] = false;
    } else {
        // Ticks and labels are extended at the same place, so index i still means the same tick in
        // both. With the window 0..47 and ticks 0 to 40 just 47 is added. The end-tick setting
        // survives when both ends already are ticks.
        if (majors.front() > lo) {
            majors.insert(majors.begin(), lo);
            labels.insert(labels.begin(), std::string());
            ends[1] = false;
        }
        if (hi > majors.back()) {
            majors.push_back(hi);
            labels.emplace_back();
            ends[1] = false;
        }
    }
    minors = GetTickValues(lo, hi, spacing.MinorStart, spacing.MinorUnit, false, type, 'D');
}

void CLO_LinePlot::UpdateDispTicks()
{
    if (!DynamicReveal || MaxSeriesLength == 0)
        return;
    const float t = AnimProgress;
    RevealView.resize(4, 0.0);
    const std::vector<double> b = KF_BoundY.GetFrameData(t);
    RevealView[0] = 0.0;
    // The reveal position is fractional: 101 points at t = 0.25 give 25, and positions between two
    // points let the lines grow smoothly.
    RevealView[1] = static_cast<double>(static_cast<float>(MaxSeriesLength - 1) * t);
    // Without bound key frames the Y axis stands still at the bounds of the static grid.
    RevealView[2] = b.size() >= 2 ? b[0] : Format.GridlineY.MinBound;
    RevealView[3] = b.size() >= 2 ? b[1] : Format.GridlineY.MaxBound;

    const TickDisplayData fx = KF_TickX.GetFrameData(t);
    // Must come before the ticks are built, because BuildDispX switches the flag off while the
    // reveal is running.
    EndTicksA[0] = EndTicksB[0] = Format.AxisX.ShowEndTicks;
    // Without key frames the static ticks are shown. Set B is hidden through its alpha alone; its
    // old lists stay in place.
    if (fx.Data.empty()) {
        MajorTicksA[0] = MajorTicks[0];
        MinorTicksA[0] = MinorTicks[0];
        TickLabelsA[0] = TickLabels[0];
        TickAlphaA[0] = 1.0f;
        TickAlphaB[0] = 0.0f;
    } else {
        double lo = RevealView[0], hi = RevealView[1];
        if (Format.GridlineX.Type > 0) {
            // Tick spacings are in X values, not point positions, so both ends of the view are
            // translated through the running extremes.
            lo = GetMixedStep(WrapMinX, RevealView[0]);
            hi = GetMixedStep(WrapMaxX, RevealView[1]);
        }
        // Built from the window before a category axis is widened by one, since GetTickValues
        // already adds the extra slot to the ticks.
        BuildDispX(0, fx.Data[0], lo, hi, t);
        TickAlphaA[0] = fx.Weight.empty() ? 1.0f : static_cast<float>(fx.Weight[0]);
        if (fx.Data.size() > 1) {
            BuildDispX(1, fx.Data[1], lo, hi, t);
            TickAlphaB[0] = fx.Weight.size() > 1 ? static_cast<float>(fx.Weight[1]) : 0.0f;
        } else {
            TickAlphaB[0] = 0.0f;
        }
        // Room for the category being revealed.
        if (Format.GridlineX.Type == 0)
            RevealView[1] += 1;
    }

    const TickDisplayData fy = KF_TickY.GetFrameData(t);
    const double ylo = RevealView[2], yhi = RevealView[3];
    if (fy.Data.empty()) {
        MajorTicksA[1] = MajorTicks[1];
        MinorTicksA[1] = MinorTicks[1];
        TickLabelsA[1] = TickLabels[1];
        TickAlphaA[1] = 1.0f;
        TickAlphaB[1] = 0.0f;
        EndTicksA[1] = Format.AxisY.ShowEndTicks;
        return;
    }
    // Uses the blended bounds as the window, so the ticks and the visible Y range move together.
    BuildDispY(0, fy.Data[0], ylo, yhi);
    TickAlphaA[1] = fy.Weight.empty() ? 1.0f : static_cast<float>(fy.Weight[0]);
    if (fy.Data.size() > 1) {
        BuildDispY(1, fy.Data[1], ylo, yhi);
        TickAlphaB[1] = fy.Weight.size() > 1 ? static_cast<float>(fy.Weight[1]) : 0.0f;
    } else {
        TickAlphaB[1] = 0.0f;
    }
}
