// The room a chart's axes take around its plot, which the window's chart
// drawers and the page (through the server) both lay their plot out by.
#include "data/looks/PlotLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/records/CoreChartTypes.h"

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
        // Turned a quarter, the label stands 40 high and 12 wide, hanging
        // from the middle of its edge: half its height below the tick's end.
        {"x labels turned a quarter", [](AxisOptions&, AxisOptions&) {}, {40, 12}, {30, 12}, -1.0f,
         {35, 6, 6, 51}},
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
    // A 30 by 12 label turned a quarter: 12 wide, 30 high, all of it above
    // the middle of its edge on its tick.
    const PlotMargins m = AxisLabelMargins(x, {0, 12}, 0.0f, y, {30, 12}, AxisLabelAngle(1.0f));
    EXPECT_NEAR(m.top, 30.0f, 1e-3);
    EXPECT_NEAR(m.left, 12.0f + 10.0f - 5.0f, 1e-3);
    EXPECT_NEAR(m.bottom, 17.0f, 1e-3);
    EXPECT_EQ(AxisLabelAngle(0.0f), 0.0f);
}

// The corners of a w by h box at (left, top) turned by angle about (px, py).
std::vector<PlotTextSize> Corners(float left, float top, float w, float h, float px, float py, float angle)
{
    const float cs = std::cos(angle), sn = std::sin(angle);
    std::vector<PlotTextSize> out;
    for (const auto& [x, y] : {std::pair{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}})
        out.push_back({(x - px) * cs - (y - py) * sn + px, (x - px) * sn + (y - py) * cs + py});
    return out;
}

// A bottom label w by h as the drawer places it on a tick at x with its top
// at top: level at its alignment share of twice its width, turned about the
// middle of the edge at that share. In a category from `from` to `to`, its
// span is its stretch instead.
std::vector<PlotTextSize> BottomLabel(float x, float top, float w, float h, float angle, float align, float from,
                                      float to)
{
    const bool spans = to > from;
    if (!LabelTurned(angle)) {
        const float left = spans ? FlatLabelStart(from, to, w, align) : x + LevelBottomLabelStart(align, 0.0f, w);
        return Corners(left, top, w, h, 0.0f, 0.0f, 0.0f);
    }
    const float anchor = spans ? TurnedLabelAnchor(from, to, align) : x + BottomLabelPlace(align, 0.0f).ofWidth * w;
    return Corners(angle < 0.0f ? anchor - w : anchor, top, w, h, anchor, top + h / 2.0f, angle);
}

// A left label w by h ending at right, in a column columnW wide, on a tick
// at y: its middle at its height's place in twice the column's width
// there, or in its category from `from` to `to`; turned about the middle
// of its right edge, moved left by half its height a quarter turn.
std::vector<PlotTextSize> LeftLabel(float y, float right, float w, float h, float columnW, float angle, float align,
                                    float from, float to)
{
    const float top = to > from ? FlatLabelStart(from, to, h, align) : y + LeftLabelPlace(align, 0.0f, {columnW, h}).along - h / 2.0f;
    if (!LabelTurned(angle))
        return Corners(right - w, top, w, h, 0.0f, 0.0f, 0.0f);
    right -= std::fabs(angle) / 1.5707964f * h / 2.0f;
    return Corners(right - w, top, w, h, right, top + h / 2.0f, angle);
}

// Every label of both axes, long (as wide as the widest) or short, at the
// plot's first and last tick (or in its first and last category), at each
// angle and alignment, lies inside the chart area its plot was laid out in.
TEST(PlotLayout, EveryLabelAsPlacedLiesInsideTheChartArea)
{
    const float W = 600.0f, H = 500.0f, h = 12.0f;
    const PlotTextSize xWidest{60.0f, h}, yWidest{30.0f, h};
    const float turns[] = {0.0f, 0.5f, 1.0f, -0.5f, -1.0f};
    const float aligns[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    const float spans[] = {0.0f, 20.0f, 100.0f}; // 0: on ticks
    for (const float span : spans)
        for (const float xTurns : turns)
            for (const float yTurns : turns)
                for (const float align : aligns) {
                    AxisOptions x, y;
                    x.LabelAlign = y.LabelAlign = align;
                    const float xAngle = AxisLabelAngle(xTurns), yAngle = AxisLabelAngle(yTurns);
                    const PlotMargins m =
                        AxisLabelMargins(x, xWidest, xAngle, y, yWidest, yAngle, {span > 0.0f, span > 0.0f});
                    const float left = m.left, right = W - m.right, top = m.top, bottom = H - m.bottom;
                    const float share = (1.0f + align) / 2.0f;
                    // Ticks 10 long centred on the axis line; labels right
                    // beyond their ends.
                    const float labelTop = bottom + 5.0f, labelRight = left - 5.0f;
                    std::vector<std::pair<std::string, std::vector<PlotTextSize>>> labels;
                    for (const float w : {xWidest.w, 8.0f}) {
                        const bool s = span > 0.0f;
                        labels.push_back({"first x " + std::to_string(w),
                                          BottomLabel(left, labelTop, w, h, xAngle, share, left, s ? left + span : left)});
                        labels.push_back({"last x " + std::to_string(w), BottomLabel(right, labelTop, w, h, xAngle, share,
                                                                         s ? right - span : right, right)});
                    }
                    for (const float w : {yWidest.w, 8.0f}) {
                        // On ticks every left label is as wide as the column.
                        const float lw = span > 0.0f ? w : yWidest.w;
                        const bool s = span > 0.0f;
                        labels.push_back({"top y " + std::to_string(w), LeftLabel(top, labelRight, lw, h, yWidest.w, yAngle,
                                                                        share, top, s ? top + span : top)});
                        labels.push_back({"bottom y " + std::to_string(w),
                                          LeftLabel(bottom, labelRight, lw, h, yWidest.w, yAngle, share,
                                                    s ? bottom - span : bottom, bottom)});
                    }
                    for (const auto& [name, corners] : labels)
                        for (const PlotTextSize& p : corners) {
                            SCOPED_TRACE(name + " span " + std::to_string(span) + " x turns " + std::to_string(xTurns) +
                                         " y turns " + std::to_string(yTurns) + " align " + std::to_string(align));
                            EXPECT_GE(p.w, -1e-3f);
                            EXPECT_LE(p.w, W + 1e-3f);
                            EXPECT_GE(p.h, -1e-3f);
                            EXPECT_LE(p.h, H + 1e-3f);
                        }
                }
}

// A label's place along its axis from its tick, as the window places it:
// a turned label along the bottom hangs from its alignment share of its
// category's span, or of twice its own width; a label at the left stands
// with its middle where its height placed at that share of the span, or of
// twice the widest label's width, leaves it. The default alignment (the
// middle) leaves each label on its tick.
TEST(PlotLayout, ALabelStandsAtItsAlignmentShareOfItsStretch)
{
    struct Case {
        const char* name;
        float align, span;
        LabelPlace bottom, left;
    };
    const PlotTextSize widest{40.0f, 12.0f};
    const Case cases[] = {
        {"the middle, on a tick", 0.5f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"the start, on a tick", 0.0f, 0.0f, {0.0f, -1.0f}, {-40.0f + 6.0f, 0.0f}},
        {"the end, on a tick", 1.0f, 0.0f, {0.0f, 1.0f}, {40.0f - 6.0f, 0.0f}},
        {"a quarter, on a tick", 0.25f, 0.0f, {0.0f, -0.5f}, {-17.0f, 0.0f}},
        {"the middle of a category", 0.5f, 60.0f, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"the start of a category", 0.0f, 60.0f, {-30.0f, 0.0f}, {-30.0f + 6.0f, 0.0f}},
        {"the end of a category", 1.0f, 60.0f, {30.0f, 0.0f}, {30.0f - 6.0f, 0.0f}},
        {"past the end, held to it", 3.0f, 60.0f, {30.0f, 0.0f}, {30.0f - 6.0f, 0.0f}},
        // A span shorter than the label's height centres the label on it.
        {"a span too narrow", 0.0f, 8.0f, {-4.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelPlace bottom = BottomLabelPlace(c.align, c.span), left = LeftLabelPlace(c.align, c.span, widest);
        EXPECT_FLOAT_EQ(bottom.along, c.bottom.along);
        EXPECT_FLOAT_EQ(bottom.ofWidth, c.bottom.ofWidth);
        EXPECT_FLOAT_EQ(left.along, c.left.along);
        EXPECT_FLOAT_EQ(left.ofWidth, c.left.ofWidth);
    }
}

// A level label along the bottom starts at its alignment share of its
// stretch: its category's span, or twice its own width on a tick; centred
// on a span it is wider than.
TEST(PlotLayout, ALevelBottomLabelStartsAtItsAlignmentShareOfItsStretch)
{
    const struct {
        const char* name;
        float align, span, width, start;
    } cases[] = {
        {"the middle, on a tick", 0.5f, 0.0f, 40.0f, -20.0f},
        {"the start, on a tick: ending there", 0.0f, 0.0f, 40.0f, -40.0f},
        {"the end, on a tick: starting there", 1.0f, 0.0f, 40.0f, 0.0f},
        {"a quarter, on a tick", 0.25f, 0.0f, 40.0f, -30.0f},
        {"the start of a category", 0.0f, 100.0f, 40.0f, -50.0f},
        {"the end of a category", 1.0f, 100.0f, 40.0f, 10.0f},
        {"the middle of a category", 0.5f, 100.0f, 40.0f, -20.0f},
        {"wider than its category, centred", 0.0f, 30.0f, 40.0f, -20.0f},
        {"before the start, held to it", -2.0f, 100.0f, 40.0f, -50.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(LevelBottomLabelStart(c.align, c.span, c.width), c.start);
    }
}

} // namespace
