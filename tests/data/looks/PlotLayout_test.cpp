// The room a chart's axes take around its plot, which the window's chart
// drawers and the page (through the server) both lay their plot out by, and
// which of a crowded axis' labels they draw.
#include "data/looks/PlotLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/looks/CoreChartTypes.h"

namespace {

// Ticks 10 long, centred on the axis line (half of each inside the plot),
// labels flat and right beside the ticks: a 40 by 12 label below, 30 by 12
// beside.
TEST(PlotLayout, TheTicksAndTheWidestLabelsOfBothAxesTakeTheirRoom)
{
    struct Case {
        const char* name;
        void (*change)(AxisOptions& x, AxisOptions& y);
        PlotTextSize xSample, ySample;
        float xTurns;
        PlotMargins expected;
    };
    const Case cases[] = {
        // Left: label 30 + tick 10 - its inner half 5; below: tick 10 +
        // label 12 - 5; above and below half a y label, right half an x label.
        {"flat labels", [](AxisOptions&, AxisOptions&) {}, {40, 12}, {30, 12}, 0.0f, {35, 6, 20, 17}},
        {"a wide x label reaches past the y labels", [](AxisOptions&, AxisOptions&) {}, {100, 12}, {30, 12}, 0.0f,
         {50, 6, 50, 17}},
        {"no y labels: the tick's outer half, or half an x label",
         [](AxisOptions&, AxisOptions& y) { y.ShowLabels = false; }, {40, 12}, {30, 12}, 0.0f, {20, 6, 20, 17}},
        {"no x labels: the tick's outer half, at least half a y label",
         [](AxisOptions& x, AxisOptions&) { x.ShowLabels = false; }, {40, 12}, {30, 12}, 0.0f, {35, 6, 20, 6}},
        {"ticks outside the plot", [](AxisOptions& x, AxisOptions& y) { x.TickShift = y.TickShift = 1.0f; },
         {40, 12}, {30, 12}, 0.0f, {40, 6, 20, 22}},
        // The y labels shifted in by one and a half of their width overlap
        // the plot: no room is negative, but half an x label is kept.
        {"labels shifted into the plot", [](AxisOptions&, AxisOptions& y) { y.LabelShift = 0.5f; }, {4, 12},
         {30, 12}, 0.0f, {2, 6, 2, 17}},
        {"x labels shifted away", [](AxisOptions& x, AxisOptions&) { x.LabelShift = 1.0f; }, {40, 12}, {30, 12},
         0.0f, {35, 6, 20, 53}},
        // Turned a quarter, the label stands 40 high and 12 wide.
        {"x labels turned a quarter", [](AxisOptions&, AxisOptions&) {}, {40, 12}, {30, 12}, -1.0f,
         {35, 6, 6, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AxisOptions x, y;
        c.change(x, y);
        const PlotMargins m = AxisLabelMargins(x, c.xSample, AxisLabelAngle(c.xTurns), y, c.ySample, 0.0f);
        EXPECT_NEAR(m.left, c.expected.left, 1e-3);
        EXPECT_NEAR(m.top, c.expected.top, 1e-3);
        EXPECT_NEAR(m.right, c.expected.right, 1e-3);
        EXPECT_NEAR(m.bottom, c.expected.bottom, 1e-3);
    }
}

TEST(PlotLayout, TurnedYLabelsTakeTheirTurnedBox)
{
    AxisOptions x, y;
    // A 30 by 12 label turned a quarter: 12 wide, 30 high.
    const PlotMargins m = AxisLabelMargins(x, {0, 12}, 0.0f, y, {30, 12}, AxisLabelAngle(1.0f));
    EXPECT_NEAR(m.top, 15.0f, 1e-3);
    EXPECT_NEAR(m.left, 12.0f + 10.0f - 5.0f, 1e-3);
    EXPECT_NEAR(m.bottom, 17.0f, 1e-3);
    EXPECT_EQ(AxisLabelAngle(0.0f), 0.0f);
}

// n labels from 0, spacing apart, each w by h (the widths cycling through
// those given).
std::vector<AxisLabelCell> Row(size_t n, float spacing, std::vector<float> widths, float h)
{
    std::vector<AxisLabelCell> cells;
    for (size_t i = 0; i < n; ++i)
        cells.push_back({float(i) * spacing, {widths[i % widths.size()], h}});
    return cells;
}

const float kQuarter = 1.5707964f;

// Labels along an axis at the bottom (alongX) or at the left, turned by angle.
struct Crowd {
    const char* name;
    std::vector<AxisLabelCell> cells;
    bool alongX;
    float angle;
    int step = 0; // the step expected, where a case says
};

TEST(PlotLayout, ACrowdedAxisDrawsEveryStepthLabel)
{
    const Crowd cases[] = {
        // Labels 12 high: a gap of 3 between two.
        {"room for every label", Row(5, 50, {40}, 12), true, 0.0f, 1},
        {"labels a quarter line apart", Row(5, 43, {40}, 12), true, 0.0f, 1},
        {"labels nearer than a quarter line", Row(5, 42, {40}, 12), true, 0.0f, 2},
        {"101 categories 4 apart, 30 wide: every 9th", Row(101, 4, {30}, 12), true, 0.0f, 9},
        {"a long label and a short one in turn: the short ones", Row(9, 30, {20, 60}, 12), true, 0.0f, 2},
        {"a quarter turn: the lines' height", Row(20, 15, {80}, 12), true, kQuarter, 1},
        {"a quarter turn, closer than a line", Row(20, 10, {80}, 12), true, -kQuarter, 2},
        {"half a quarter turn: across the lines at a slant", Row(20, 14, {80}, 12), true, -kQuarter / 2, 2},
        {"up the left: a line each", Row(30, 10, {60}, 12), false, 0.0f, 2},
        {"up the left, turned a quarter: the label's length", Row(30, 20, {60}, 12), false, kQuarter, 4},
        {"one label", Row(1, 4, {300}, 12), true, 0.0f, 1},
        {"no labels", {}, true, 0.0f, 1},
        {"two that cannot both be drawn", Row(2, 4, {30}, 12), true, 0.0f, 2},
    };
    for (const Crowd& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AxisLabelStep(c.cells, c.alongX, c.angle), c.step);
    }
}

// The box of a label as it is drawn, its four corners: flat, centred on its
// place; turned, hanging from the middle of its right end (a turn down to
// the left) or its left end, turned about that point.
std::vector<std::pair<float, float>> Drawn(const AxisLabelCell& cell, bool alongX, float angle)
{
    const float w = cell.size.w, h = cell.size.h;
    float x0 = -w / 2, x1 = w / 2;
    if (std::fabs(angle) > 0.0001f) {
        x0 = angle < 0 ? -w : 0.0f;
        x1 = angle < 0 ? 0.0f : w;
    }
    std::vector<std::pair<float, float>> corners;
    const float cs = std::cos(angle), sn = std::sin(angle);
    for (const auto& [x, y] : {std::pair{x0, -h / 2}, {x1, -h / 2}, {x1, h / 2}, {x0, h / 2}}) {
        // Along the left axis the label's place is up the axis, its text across it.
        const float rx = x * cs - y * sn, ry = x * sn + y * cs;
        corners.push_back(alongX ? std::pair{cell.at + rx, ry} : std::pair{rx, cell.at + ry});
    }
    return corners;
}

// Two convex boxes overlap unless some edge's normal separates them.
bool Overlap(const std::vector<std::pair<float, float>>& a, const std::vector<std::pair<float, float>>& b)
{
    for (const auto* box : {&a, &b})
        for (size_t i = 0; i < 4; ++i) {
            const auto [x0, y0] = (*box)[i];
            const auto [x1, y1] = (*box)[(i + 1) % 4];
            const float nx = y0 - y1, ny = x1 - x0;
            float aLo = 1e30f, aHi = -1e30f, bLo = 1e30f, bHi = -1e30f;
            for (const auto& [x, y] : a) {
                aLo = std::min(aLo, x * nx + y * ny);
                aHi = std::max(aHi, x * nx + y * ny);
            }
            for (const auto& [x, y] : b) {
                bLo = std::min(bLo, x * nx + y * ny);
                bHi = std::max(bHi, x * nx + y * ny);
            }
            const float slack = 1e-3f * std::sqrt(nx * nx + ny * ny);
            if (aHi <= bLo + slack || bHi <= aLo + slack)
                return false;
        }
    return true;
}

// Whatever the crowd, the labels drawn overlap none of each other, and of
// flat ones no more are left out than must be: with a step less, two would
// overlap or stand nearer than a quarter of a line.
TEST(PlotLayout, NoLabelsDrawnOnACrowdedAxisOverlap)
{
    std::vector<AxisLabelCell> dates = Row(366, 1.1f, {58}, 16);
    std::vector<AxisLabelCell> shuffled = Row(40, 6, {12, 30, 22}, 12);
    std::reverse(shuffled.begin(), shuffled.end());
    const Crowd cases[] = {
        {"a year of dates in 400 pixels", dates, true, 0.0f},
        {"101 categories of many widths", Row(101, 5.5f, {12, 40, 25, 70}, 14), true, 0.0f},
        {"101 categories turned a quarter", Row(101, 5.5f, {12, 40, 25, 70}, 14), true, -kQuarter},
        {"turned half a quarter", Row(60, 9, {50, 90}, 14), true, -kQuarter / 2},
        {"turned up half a quarter", Row(60, 9, {50, 90}, 14), true, kQuarter / 2},
        {"101 categories up the left", Row(101, 3, {40, 80}, 12), false, 0.0f},
        {"cells in no order", shuffled, true, 0.0f},
    };
    for (const Crowd& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<bool> shown = AxisLabelsShown(c.cells, c.alongX, c.angle);
        ASSERT_EQ(shown.size(), c.cells.size());
        std::vector<size_t> drawn;
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i])
                drawn.push_back(i);
        ASSERT_FALSE(drawn.empty());
        for (size_t a = 0; a < drawn.size(); ++a)
            for (size_t b = a + 1; b < drawn.size(); ++b)
                EXPECT_FALSE(Overlap(Drawn(c.cells[drawn[a]], c.alongX, c.angle),
                                     Drawn(c.cells[drawn[b]], c.alongX, c.angle)))
                    << drawn[a] << " and " << drawn[b];
        // The first along the axis is drawn.
        const auto first = std::min_element(c.cells.begin(), c.cells.end(),
                                            [](const AxisLabelCell& p, const AxisLabelCell& q) { return p.at < q.at; });
        EXPECT_TRUE(shown[size_t(first - c.cells.begin())]);
        const int step = AxisLabelStep(c.cells, c.alongX, c.angle);
        ASSERT_GT(step, 1) << "the case is crowded";
        if (std::fabs(c.angle) > 0.0001f)
            continue;
        // Flat, a step less would draw two labels over each other or nearer
        // than a quarter of a line.
        std::vector<AxisLabelCell> along = c.cells;
        std::sort(along.begin(), along.end(), [](const AxisLabelCell& p, const AxisLabelCell& q) { return p.at < q.at; });
        bool near = false;
        for (size_t j = 0; j + size_t(step) - 1 < along.size() && !near; j += size_t(step) - 1) {
            AxisLabelCell wider = along[j];
            wider.size.w += c.alongX ? 0.5f * wider.size.h : 0.0f;
            wider.size.h *= c.alongX ? 1.0f : 1.5f;
            near = Overlap(Drawn(wider, c.alongX, 0.0f), Drawn(along[j + size_t(step) - 1], c.alongX, 0.0f));
        }
        EXPECT_TRUE(near) << "step " << step;
    }
}

} // namespace
