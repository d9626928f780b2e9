// The marker grid and the line thinner the window's plots and the data
// server's chart models share: one marker a cell as wide as its radius,
// always one outside the plot, cells that grow on a huge plot; a bubble's
// size class; a line kept to its first, lowest, highest and last point a
// pixel column, in order.
#include "data/looks/MarkerGrid.h"
#include "data/looks/PolylineThinner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

TEST(MarkerGrid, KeepsOneMarkerACellAndEveryOneOutsideThePlot)
{
    // A plot of 100 by 50 pixels, markers 6 wide: cells of 3.
    MarkerGrid grid(10.0f, 20.0f, 110.0f, 70.0f, 6.0f);
    EXPECT_EQ(grid.Count(), size_t(100 / 3 + 1) * size_t(50 / 3 + 1));
    struct Case {
        float x, y;
        bool drawn;
    };
    const Case cases[] = {
        {10.0f, 20.0f, true},   // the first cell
        {12.9f, 22.9f, false},  // the same cell
        {13.0f, 20.0f, true},   // the next cell along
        {13.5f, 21.0f, false},  // it again
        {10.0f, 23.0f, true},   // the next one down
        {5.0f, 25.0f, true},    // left of the plot: always drawn
        {5.0f, 25.0f, true},    // and again
        {200.0f, 40.0f, true},  // right of it
        {60.0f, 45.0f, true},   // a fresh cell in the middle
        {60.5f, 45.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.Take(c.x, c.y), c.drawn) << c.x << ", " << c.y;
    EXPECT_TRUE(grid.Covers(60.0f, 45.0f));
    EXPECT_FALSE(grid.Covers(5.0f, 25.0f));
}

TEST(MarkerGrid, AHugePlotsCellsGrowSoThatTheGridStaysSmall)
{
    // Tiny markers over a plot a hundred thousand pixels square.
    const size_t cells = MarkerGrid::CountFor(0.0f, 0.0f, 100000.0f, 100000.0f, 1.0f);
    EXPECT_LE(cells, size_t(64.5 * 1024 * 1024));
    EXPECT_GT(cells, size_t(60 * 1024 * 1024));
    EXPECT_EQ(MarkerGrid(0.0f, 0.0f, 8.0f, 8.0f, 0.0f).Count(), 81u); // cells no narrower than a pixel
}

// A marker of no finite width (a size past a float's range reads as
// infinite), or a plot of no finite extent, makes a grid of one cell over
// the plot: its first marker inside is drawn and no other, a marker outside
// always; a width of no number is a pixel's.
TEST(MarkerGrid, AMarkerOrAPlotOfNoFiniteSizeTakesThePlotAsOneCell)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x0, y0, x1, y1, width;
        size_t cells;
    };
    const Case cases[] = {{0, 0, 100, 50, inf, 1}, {-inf, -inf, inf, inf, 6, 1}, {-inf, 0, 100, 50, inf, 1},
                          {0, -3e38f, 100, 3e38f, 6, 1}, {0, 0, 8, 8, nan, 81}};
    for (const Case& c : cases) {
        MarkerGrid grid(c.x0, c.y0, c.x1, c.y1, c.width);
        EXPECT_EQ(grid.Count(), c.cells) << c.width << " over " << c.x0 << ".." << c.x1;
        EXPECT_EQ(MarkerGrid::CountFor(c.x0, c.y0, c.x1, c.y1, c.width), c.cells);
        if (c.cells != 1)
            continue;
        EXPECT_TRUE(grid.Take(10, 10)) << "the first inside";
        EXPECT_FALSE(grid.Take(90, 40)) << "none after it";
        EXPECT_FALSE(grid.Take(10, 10));
        EXPECT_TRUE(grid.Covers(50, 25));
        if (std::isfinite(c.x0)) {
            EXPECT_TRUE(grid.Take(c.x0 - 5, 10)) << "outside the plot: always drawn";
            EXPECT_FALSE(grid.Covers(c.x0 - 5, 10));
        }
    }
}

TEST(MarkerGrid, BubblesWithinTwiceEachOthersSizeShareAClass)
{
    struct Case {
        float diameter, smallest;
        int size;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Sizes of no finite number are held to the classes: the largest for
    // an infinite diameter, the least for one of no number.
    const Case cases[] = {{4, 4, 0},   {7.9f, 4, 0}, {8, 4, 1},   {16, 4, 2},  {1, 4, 0}, {4 * 1024, 4, 7},
                          {4, 1, 2},   {inf, 4, 7},  {nan, 4, 0}, {5, inf, 0}, {inf, inf, 0}, {3e38f, 1e-38f, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(BubbleSizeClass(c.diameter, c.smallest), c.size) << c.diameter << " of " << c.smallest;
}

struct Row {
    float x = 0.0f, y = 0.0f;
    int at = 0;
};

TEST(PolylineThinner, KeepsEachPixelColumnsFirstLowestHighestAndLastInOrder)
{
    // Column 0: rows 0..4 (highest at 1, lowest at 3); column 1: row 5 alone;
    // column 2: rows 6..7, the lowest first.
    const std::vector<Row> line = {{0.1f, 5, 0}, {0.2f, 9, 1}, {0.3f, 6, 2}, {0.5f, 1, 3}, {0.9f, 4, 4},
                                   {1.5f, 3, 5}, {2.0f, 0, 6}, {2.7f, 8, 7}};
    std::vector<Row> kept;
    PolylineThinner<Row> thinner(kept);
    for (const Row& r : line)
        thinner.Add(r);
    EXPECT_EQ(thinner.Back().at, 7);
    thinner.Flush();
    std::vector<int> rows;
    for (const Row& r : kept)
        rows.push_back(r.at);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 3, 4, 5, 6, 7}));
    std::vector<Row> none;
    EXPECT_TRUE(PolylineThinner<Row>(none).Empty());
}

// A run past its budget draws every stride-th segment and its last one,
// so that the line reaches its last point wherever the stride falls.
TEST(PolylineThinner, AStridedRunDrawsEveryStrideThSegmentAndItsLast)
{
    struct Case {
        size_t segments, stride;
        std::vector<size_t> drawn; // the segments' last points
    };
    const Case cases[] = {{10, 3, {1, 4, 7, 10}}, {11, 3, {1, 4, 7, 10, 11}}, {4, 1, {1, 2, 3, 4}},
                          {5, 10, {1, 5}},        {1, 4, {1}}};
    for (const Case& c : cases) {
        std::vector<size_t> drawn;
        for (size_t k = 1; k <= c.segments; ++k)
            if (LineSegmentDrawn(k, c.segments, c.stride))
                drawn.push_back(k);
        EXPECT_EQ(drawn, c.drawn) << c.segments << " segments at a stride of " << c.stride;
    }
}

} // namespace
