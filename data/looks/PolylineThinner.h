// Thinning a polyline to what its pixels show: the first, lowest, highest
// and last point of each run of points inside one pixel column, in their
// order; the drawn line looks the same. The window's line panes and the data
// server's line models thin their lines so, a line of a million points kept
// to a few a pixel column.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Point is anything with float members x and y (pixels): a window point, or
// one that also names the row it stands for.
template <class Point> class PolylineThinner {
public:
    explicit PolylineThinner(std::vector<Point>& out) : Out(out) {}

    void Add(Point p)
    {
        const float column = std::floor(p.x);
        if (Count > 0 && column == Column) {
            if (p.y < Low.y) {
                Low = p;
                LowAt = Count;
            }
            if (p.y > High.y) {
                High = p;
                HighAt = Count;
            }
            Last = p;
            ++Count;
            return;
        }
        Flush();
        Column = column;
        First = Low = High = Last = p;
        LowAt = HighAt = 0;
        Count = 1;
    }
    // Ends the run of the last pixel column.
    void Flush()
    {
        if (Count == 0)
            return;
        const auto pointAt = [&](size_t k) { return k == 0 ? First : k == LowAt ? Low : k == HighAt ? High : Last; };
        const size_t keep[4] = {0, std::min(LowAt, HighAt), std::max(LowAt, HighAt), Count - 1};
        size_t last = SIZE_MAX;
        for (size_t k : keep)
            if (k != last) {
                Out.push_back(pointAt(k));
                last = k;
            }
        Count = 0;
    }
    // No point was added since out was last emptied.
    bool Empty() const { return Count == 0 && Out.empty(); }
    // The point added last.
    Point Back() const { return Last; }

private:
    std::vector<Point>& Out;
    float Column = 0;
    Point First{}, Low{}, High{}, Last{};
    // Where in the run its lowest and highest point came, and its length.
    size_t LowAt = 0, HighAt = 0, Count = 0;
};

// Segments a thinned line may draw per pixel column of its plot. A denser
// run, one that doubles back across the plot as rows sorted by another
// column give, draws every stride-th of its segments instead, each alone:
// the plot is covered as densely and the drawing stays what its width
// allows, in the window's panes and on the data server's pages alike.
constexpr size_t kLineSegmentsPerColumn = 8;

// Of a run of segments across a plot width pixels wide, every how many is
// drawn: 1 while the run is within its budget.
inline size_t LineSegmentStride(size_t segments, float width)
{
    const size_t budget = kLineSegmentsPerColumn * static_cast<size_t>(std::max(1.0f, std::ceil(width)));
    return segments > budget ? (segments + budget - 1) / budget : 1;
}

// Whether the run's segment that ends at point k (1 to segments) is drawn
// at a stride: every stride-th from the first, and the last, so that the
// run reaches its last point (a million rows' last, largest value).
inline bool LineSegmentDrawn(size_t k, size_t segments, size_t stride)
{
    return stride <= 1 || (k - 1) % stride == 0 || k == segments;
}
