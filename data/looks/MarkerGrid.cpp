#include "data/looks/MarkerGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Grid {
    float side;
    size_t columns, rows;
    bool whole = false;
};

Grid GridFor(float x0, float y0, float x1, float y1, float markerWidth)
{
    constexpr double kMaxCells = 64.0 * 1024 * 1024;
    const double w = std::max(0.0f, x1 - x0), h = std::max(0.0f, y1 - y0);
    // A marker of no width, or of no number, is as a marker a pixel wide.
    float side = std::max(1.0f, markerWidth / 2);
    // A marker too large for a float (a size past its range reads as
    // infinite) and a plot of no finite extent have one cell: the first
    // marker inside takes the whole plot.
    if (!std::isfinite(side) || !std::isfinite(w * h))
        return {std::numeric_limits<float>::infinity(), 1, 1, true};
    // A zoomed-in pane's cells grow so that the grid stays small.
    if (w * h / (double(side) * side) > kMaxCells)
        side = static_cast<float>(std::sqrt(w * h / kMaxCells));
    return {side, static_cast<size_t>(w / side) + 1, static_cast<size_t>(h / side) + 1};
}

} // namespace

MarkerGrid::MarkerGrid(float x0, float y0, float x1, float y1, float markerWidth)
    : m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1)
{
    const Grid grid = GridFor(x0, y0, x1, y1, markerWidth);
    m_side = grid.side;
    m_columns = grid.columns;
    m_rows = grid.rows;
    m_whole = grid.whole;
    m_taken.assign(m_columns * m_rows, false);
}

size_t MarkerGrid::CountFor(float x0, float y0, float x1, float y1, float markerWidth)
{
    const Grid grid = GridFor(x0, y0, x1, y1, markerWidth);
    return grid.columns * grid.rows;
}

bool MarkerGrid::Covers(float x, float y) const
{
    if (m_whole)
        return x >= m_x0 && x <= m_x1 && y >= m_y0 && y <= m_y1;
    const float cx = (x - m_x0) / m_side, cy = (y - m_y0) / m_side;
    return cx >= 0 && cy >= 0 && cx < float(m_columns) && cy < float(m_rows);
}

bool MarkerGrid::Take(float x, float y)
{
    if (m_whole) {
        if (!Covers(x, y))
            return true;
        const bool free = !m_taken[0];
        m_taken[0] = true;
        return free;
    }
    const float cx = (x - m_x0) / m_side, cy = (y - m_y0) / m_side;
    if (!(cx >= 0 && cy >= 0 && cx < float(m_columns) && cy < float(m_rows)))
        return true;
    const size_t cell = static_cast<size_t>(cy) * m_columns + static_cast<size_t>(cx);
    if (cell >= m_taken.size())
        return true;
    const bool free = !m_taken[cell];
    m_taken[cell] = true;
    return free;
}

int BubbleSizeClass(float diameter, float smallest)
{
    // In doubles, and held to the classes before it is made a whole number:
    // an infinite diameter is of the largest class, one of no number (or
    // beside an infinite smallest) of the least.
    const double size = std::floor(std::log2(double(std::max(diameter, smallest)) / double(smallest)));
    return size >= double(kBubbleSizeClasses - 1) ? kBubbleSizeClasses - 1 : size > 0.0 ? static_cast<int>(size) : 0;
}
