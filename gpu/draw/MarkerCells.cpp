/*
 * Divides a plot rectangle into square cells and tells whether a marker's cell is still free.
 * GridFor fixes the cell side and the counts for both the constructor and CountFor, so the two
 * agree. Take marks the cell as it answers, while Covers leaves the marks alone.
 */
#include "gpu/draw/MarkerCells.h"

#include <algorithm>
#include <cmath>

namespace {

struct Grid {
    float side;
    size_t columns, rows;
};

Grid GridFor(const ImRect& area, float markerWidth)
{
    constexpr double kMaxCells = 64.0 * 1024 * 1024;
    const double w = std::max(0.0f, area.GetWidth()), h = std::max(0.0f, area.GetHeight());
    float side = std::max(1.0f, markerWidth / 2);
    // A zoomed-in pane's cells grow so that the grid stays small.
    if (w * h / (double(side) * side) > kMaxCells)
        side = static_cast<float>(std::sqrt(w * h / kMaxCells));
    // The added cell holds points on the far edge: 100 by 50 with a side of 4 gives 26 by 13.
    return {side, static_cast<size_t>(w / side) + 1, static_cast<size_t>(h / side) + 1};
}

} // namespace

MarkerCells::MarkerCells(const ImRect& area, float markerWidth) : m_min(area.Min)
{
    const Grid grid = GridFor(area, markerWidth);
    m_side = grid.side;
    m_columns = grid.columns;
    m_rows = grid.rows;
    m_taken.assign(m_columns * m_rows, false);
}

size_t MarkerCells::CountFor(const ImRect& area, float markerWidth)
{
    const Grid grid = GridFor(area, markerWidth);
    return grid.columns * grid.rows;
}

bool MarkerCells::Covers(glm::vec2 at) const
{
    const float x = (at.x - m_min.x) / m_side, y = (at.y - m_min.y) / m_side;
    return x >= 0 && y >= 0 && x < float(m_columns) && y < float(m_rows);
}

bool MarkerCells::Take(glm::vec2 at)
{
    const float x = (at.x - m_min.x) / m_side, y = (at.y - m_min.y) / m_side;
    // Written as a negation so that a NaN coordinate also counts as outside; such points are let
    // through unmarked.
    if (!(x >= 0 && y >= 0 && x < float(m_columns) && y < float(m_rows)))
        return true;
    const size_t cell = static_cast<size_t>(y) * m_columns + static_cast<size_t>(x);
    if (cell >= m_taken.size())
        return true;
    const bool free = !m_taken[cell];
    m_taken[cell] = true;
    return free;
}
