// The marker grid of a plot (MarkerGrid) over a pane's plot rectangle and
// window points: how a pane bounds the markers of a dense series by what it
// can show rather than by the rows behind it.
#pragma once

#include "data/looks/MarkerGrid.h"

#include <cstddef>
#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

// A million-point series would otherwise put 64 million vertices into the
// frame's draw lists (a circle of 32 sides, smoothed), gigabytes with the
// renderer's copies; the grid keeps a pane to one marker a cell.
// The sides of a round marker: as many as its radius needs for its outline
// to stay within the draw list's tessellation error (0 leaves the count to
// the draw list). A marker of a few pixels takes 8 or so, where 32 sides gave
// a dense pane four times the vertices for the same pixels.
constexpr int kMarkerCircleSides = 0;

class MarkerCells : public MarkerGrid {
public:
    MarkerCells(const ImRect& area, float markerWidth)
        : MarkerGrid(area.Min.x, area.Min.y, area.Max.x, area.Max.y, markerWidth)
    {
    }
    bool Take(glm::vec2 at) { return MarkerGrid::Take(at.x, at.y); }
    bool Covers(glm::vec2 at) const { return MarkerGrid::Covers(at.x, at.y); }
    static size_t CountFor(const ImRect& area, float markerWidth)
    {
        return MarkerGrid::CountFor(area.Min.x, area.Min.y, area.Max.x, area.Max.y, markerWidth);
    }
};
