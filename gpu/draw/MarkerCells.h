// The cells of a plot that already hold a marker of the series being drawn,
// a cell as wide as the marker's radius: how a pane bounds the markers of a
// dense series by what it can show rather than by the rows behind it.
#pragma once

#include <cstddef>
#include <vector>
#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

// A marker whose centre falls in a taken cell lands within one and a half
// radii of an earlier marker of the same look, where the markers crowd so
// that the area is covered already: it is left out. A million-point series
// would otherwise put 64 million vertices into the frame's draw lists (a
// circle of 32 sides, smoothed), gigabytes with the renderer's copies; this
// way a pane holds at most one marker a cell, however many rows it shows.
// The sides of a round marker: as many as its radius needs for its outline
// to stay within the draw list's tessellation error (0 leaves the count to
// the draw list). A marker of a few pixels takes 8 or so, where 32 sides gave
// a dense pane four times the vertices for the same pixels.
constexpr int kMarkerCircleSides = 0;

class MarkerCells {
public:
    MarkerCells(const ImRect& area, float markerWidth);

    // Whether the marker centred at `at` is drawn; one outside the plot always is.
    bool Take(glm::vec2 at);
    // Whether `at` lies on the grid, and how many cells the grid has.
    bool Covers(glm::vec2 at) const;
    size_t Count() const { return m_taken.size(); }
    // The cells a grid of the area would have, without making it.
    static size_t CountFor(const ImRect& area, float markerWidth);

private:
    ImVec2 m_min;
    float m_side = 1;
    size_t m_columns = 0, m_rows = 0;
    std::vector<bool> m_taken;
};
