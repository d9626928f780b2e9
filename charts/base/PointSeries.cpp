// What the point layouts do with their series' lists and extremes.
#include "charts/base/PointSeries.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <tuple>

// The builder gets the full count up front because its switch to dense form depends on it.
StepList::StepList(const std::vector<double>& values)
{
    Builder builder(values.size());
    for (double value : values)
        builder.Add(value);
    *this = builder.Finish();
}

StepList StepList::Every(const PointValues& values)
{
    // An empty input keeps Shared null, the same state as a default list, so SameList sees two
    // empty lists as one.
    StepList list;
    if (values.empty())
        return list;
    auto steps = std::make_shared<Steps>();
    steps->Count = values.size();
    // Dense takes over the holder of the list and not its numbers, so values' Holders() rises by
    // one.
    steps->Dense = values;
    list.Shared = std::move(steps);
    return list;
}

StepList StepList::Every(const PositionList& positions)
{
    // The cast picks the other overload; passing positions as it is would call this one again
    // without end.
    if (!positions.RowNumbered())
        return Every(static_cast<const PointValues&>(positions));
    StepList list;
    auto steps = std::make_shared<Steps>();
    steps->Count = positions.size();
    steps->Rows = true;
    list.Shared = std::move(steps);
    return list;
}

// Writes each run out in full. Starts 0, 3 with Values 5, 8 and Added 4 become 5, 5, 5, 8.
void StepList::Builder::GoDense()
{
    std::vector<double> every;
    every.reserve(Count);
    for (size_t k = 0; k < Starts.size(); ++k) {
        const size_t end = k + 1 < Starts.size() ? Starts[k + 1] : Added;
        every.insert(every.end(), end - Starts[k], Values[k]);
    }
    Values = std::move(every);
    std::vector<size_t>().swap(Starts);
    Dense = true;
}

void StepList::Builder::Add(double value)
{
    if (Dense) {
        Values.push_back(value);
    } else if (Values.empty() || !(Values.back() == value)) {
        // A NaN equals nothing, so each one starts a step of its own.
        Starts.push_back(Added);
        Values.push_back(value);
        // With Count 4, the third change gives 3 > 2 and the list goes dense. Added must count the
        // new value first, as GoDense takes it for the end of the last run.
        if (Starts.size() > Count / 2) {
            ++Added;
            GoDense();
            return;
        }
    }
    ++Added;
}

StepList StepList::Builder::Finish()
{
    StepList list;
    if (Added == 0)
        return list;
    // The lists are moved out while Added stays, so one builder makes one list.
    auto steps = std::make_shared<Steps>();
    steps->Count = Added;
    if (Dense) {
        steps->Dense = std::move(Values);
    } else {
        steps->Starts = std::move(Starts);
        steps->Values = std::move(Values);
    }
    list.Shared = std::move(steps);
    return list;
}

double StepList::operator[](size_t i) const
{
    const Steps& steps = *Shared;
    // Rows is tested first: such a list also has no Starts, and its Dense is empty.
    if (steps.Rows)
        return static_cast<double>(i);
    if (steps.Starts.empty())
        return steps.Dense[i];
    // Finds the first start past i; the step before it holds i. With Starts 0, 3, 5 and i = 4 that
    // is Values[1]. The first start is 0, so the subtraction cannot go below zero.
    const auto at = std::upper_bound(steps.Starts.begin(), steps.Starts.end(), i);
    return steps.Values[static_cast<size_t>(at - steps.Starts.begin()) - 1];
}

bool StepList::operator==(const std::vector<double>& other) const
{
    // A NaN equals nothing, so a list with one differs even from its own copy.
    if (other.size() != size())
        return false;
    for (size_t i = 0; i < other.size(); ++i)
        if (!((*this)[i] == other[i]))
            return false;
    return true;
}

PositionList& PositionList::operator=(std::vector<double> positions)
{
    // Exactly the row numbers: a -0 or a NaN is a position of its own.
    bool rows = !positions.empty();
    for (size_t i = 0; i < positions.size() && rows; ++i)
        rows = std::bit_cast<uint64_t>(positions[i]) == std::bit_cast<uint64_t>(static_cast<double>(i));
    // Rows above 0 tells the readers which form is held, so List is emptied when Rows is set.
    Rows = rows ? positions.size() : 0;
    if (rows)
        List.clear();
    else
        List = std::move(positions);
    return *this;
}

PositionList PositionList::RowNumbers(size_t count)
{
    PositionList list;
    list.Rows = count;
    return list;
}

std::vector<double> PositionList::Copy() const
{
    if (Rows == 0)
        return List.Values();
    std::vector<double> every(Rows);
    for (size_t i = 0; i < Rows; ++i)
        every[i] = static_cast<double>(i);
    return every;
}

bool PositionList::operator==(const std::vector<double>& other) const
{
    if (Rows == 0)
        return List == other;
    if (other.size() != Rows)
        return false;
    // Compares by value and not by bits: a -0 at point 0 equals the row number here, though
    // assigning it would keep a list.
    for (size_t i = 0; i < Rows; ++i)
        if (!(other[i] == static_cast<double>(i)))
            return false;
    return true;
}

// A list already at the shorter length stays shared; a longer one is replaced. Labels are not cut,
// so their count may differ from the points'.
void CutPointsToOneLength(Series2D& points)
{
    const size_t n = std::min(points.X.size(), points.Y.size());
    points.X.Cut(n);
    points.Y.Cut(n);
}

void CutPointsToOneLength(Series3D& points)
{
    const size_t n = std::min({points.X.size(), points.Y.size(), points.Z.size()});
    points.X.resize(n);
    points.Y.resize(n);
    points.Z.resize(n);
}

void WidenPointLow(double value, double& low, PointNaN nan)
{
    // For the values 3, NaN, 7 low goes 3, NaN, 7 under Replaces and stays 3 under Skipped.
    if (nan == PointNaN::Skipped ? value < low : !(low <= value))
        low = value;
}

void WidenPointHigh(double value, double& high, PointNaN nan)
{
    if (nan == PointNaN::Skipped ? high < value : !(value <= high))
        high = value;
}

void WidenPointRange(const std::vector<double>& values, double& low, double& high, PointNaN nan)
{
    for (double v : values) {
        // Both ends are tested for every value: from the DBL_MAX and -DBL_MAX start, the first
        // number has to set both.
        WidenPointLow(v, low, nan);
        WidenPointHigh(v, high, nan);
    }
}

void WidenPointRanges(Series2D& points, PointNaN nan)
{
    // Starts from the extremes already held, so a fresh range needs them reset first.
    WidenPointRange(points.X, points.MinX, points.MaxX, nan);
    WidenPointRange(points.Y, points.MinY, points.MaxY, nan);
}

void WidenPointRanges(Series3D& points)
{
    WidenPointRange(points.X, points.MinX, points.MaxX);
    WidenPointRange(points.Y, points.MinY, points.MaxY);
    WidenPointRange(points.Z, points.MinZ, points.MaxZ);
}

void WidenPointRanges(Series2D& into, const Series2D& step, PointNaN nan)
{
    // A step without points still holds DBL_MAX and -DBL_MAX, which move no numeric range.
    WidenPointLow(step.MinX, into.MinX, nan);
    WidenPointHigh(step.MaxX, into.MaxX, nan);
    WidenPointLow(step.MinY, into.MinY, nan);
    WidenPointHigh(step.MaxY, into.MaxY, nan);
}

void WidenPointRanges(Series3D& into, const Series3D& step)
{
    // Low and high are pointers because the tuples are copies; the writes still reach into.
    for (auto [low, high, from, to] :
         {std::tuple{&into.MinX, &into.MaxX, step.MinX, step.MaxX}, std::tuple{&into.MinY, &into.MaxY, step.MinY, step.MaxY},
          std::tuple{&into.MinZ, &into.MaxZ, step.MinZ, step.MaxZ}}) {
        WidenPointLow(from, *low, PointNaN::Skipped);
        WidenPointHigh(to, *high, PointNaN::Skipped);
    }
}

void BlendPointValues(std::vector<double>& out, const std::vector<double>& from, const std::vector<double>& to,
                      float fraction)
{
    const size_t n = std::min({out.size(), from.size(), to.size()});
    // From 10 to 20 at 0.25 gives 12.5. Items of out past n keep their old value.
    for (size_t j = 0; j < n; ++j)
        out[j] = static_cast<double>(static_cast<float>(from[j]) * (1.0f - fraction) +
                                     static_cast<float>(to[j]) * fraction);
}
