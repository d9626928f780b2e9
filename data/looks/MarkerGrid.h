// The cells of a plot that already hold a marker of the series being drawn,
// a cell as wide as the marker's radius: how a plot bounds the markers of a
// dense series by what it can show rather than by the rows behind it, in the
// window's panes and in the data server's chart models alike.
#pragma once

#include <cstddef>
#include <vector>

// A marker whose centre falls in a taken cell lands within one and a half
// radii of an earlier marker of the same look, where the markers crowd so
// that the area is covered already: it is left out. A pane (or a page) thus
// holds at most one marker a cell, however many rows it shows.
class MarkerGrid {
public:
    // The plot from (x0, y0) to (x1, y1), in pixels.
    MarkerGrid(float x0, float y0, float x1, float y1, float markerWidth);

    // Whether the marker centred at (x, y) is drawn; one outside the plot always is.
    bool Take(float x, float y);
    // Whether (x, y) lies on the grid, and how many cells the grid has.
    bool Covers(float x, float y) const;
    size_t Count() const { return m_taken.size(); }
    // The cells a grid of the plot would have, without making it.
    static size_t CountFor(float x0, float y0, float x1, float y1, float markerWidth);

private:
    float m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    float m_side = 1;
    size_t m_columns = 0, m_rows = 0;
    bool m_whole = false; // one cell over the whole plot
    std::vector<bool> m_taken;
};

// The size class of a bubble of a diameter: bubbles within twice each
// other's size share a grid of cells as wide as the smaller one's radius
// (smallest times 2 to the class), one bubble a cell of each grid.
inline constexpr int kBubbleSizeClasses = 8;
int BubbleSizeClass(float diameter, float smallest);
