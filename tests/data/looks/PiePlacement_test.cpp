// Where the program's pie puts its slices and spreads their leaders, which
// the window's pie and the web page's (through the server) both take.
#include "data/looks/PiePlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = kPieTurn / 2;

TEST(PiePlacement, SlicesRunFromTheTopByTheirSharesAndHighlightsPushThemOut)
{
    PieChartFormat f;
    f.LeaderPos = 0.8f; // inside the rim: nothing spread
    ChartBase d("Pie", "Pie");
    // The second highlight in use falls on the third of four slices.
    d.HighlightSlices = {0.9f, 0.6f};
    d.ColorHighlights = {0xFF0000, 0x00FF00};
    d.UseHighlights = {0, 1};
    const std::vector<PieSlicePlace> slices = PieSlicePlaces({0.5f, 0.25f, 0.125f, 0.125f}, 4, f, d);
    ASSERT_EQ(slices.size(), 4u);
    const double starts[] = {0, kPi, 1.5 * kPi, 1.75 * kPi};
    for (size_t k = 0; k < slices.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(slices[k].a0, starts[k], 1e-6);
        EXPECT_NEAR(slices[k].mid, (slices[k].a0 + slices[k].a1) / 2, 1e-12);
        EXPECT_EQ(slices[k].highlight, k == 2 ? 2 : 0);
        EXPECT_EQ(slices[k].spread, 0.0);
        EXPECT_EQ(slices[k].ramp, 0.0f);
    }
    EXPECT_NEAR(slices.back().a1, kPieTurn, 1e-6);
    // Fewer shares than slices: as many places as shares; none without slices.
    EXPECT_EQ(PieSlicePlaces({0.5f, 0.5f}, 3, f, d).size(), 2u);
    EXPECT_TRUE(PieSlicePlaces({0.5f, 0.5f}, 0, f, d).empty());
}

// Four equal slices with leaders past the rim, spread over the first half
// turn: slice k's leader turns by (its start's share k/4 of a turn less
// its middle) times half the angle spacing and times how near it is to the
// start, 1 - middle / half turn; its length by the ramp of that nearness.
TEST(PiePlacement, LeadersNearTheStartAreSpreadApart)
{
    PieChartFormat f;
    f.LeaderPos = 1.3f;
    f.SpacingArea = 0.5f;
    f.SpacingByAngle = 1.0f;
    f.SpacingByLength = 0.0f;
    const ChartBase d("Pie", "Pie");
    const std::vector<PieSlicePlace> slices = PieSlicePlaces({0.25f, 0.25f, 0.25f, 0.25f}, 4, f, d);
    ASSERT_EQ(slices.size(), 4u);
    // Middles at a quarter and three quarters of the half turn: nearness 3/4 and 1/4.
    EXPECT_NEAR(slices[0].spread, (0 - kPi / 4) * 0.5 * 0.75, 1e-6);
    EXPECT_NEAR(slices[1].spread, (kPi / 2 - 3 * kPi / 4) * 0.5 * 0.25, 1e-6);
    EXPECT_FLOAT_EQ(slices[0].ramp, 1.0f) << "no length spacing: the length as it is";
    for (size_t k : {size_t(2), size_t(3)}) {
        EXPECT_EQ(slices[k].spread, 0.0) << "past the spacing area: " << k;
        EXPECT_EQ(slices[k].ramp, 0.0f) << k;
    }
    // Length spacing lengthens the nearer leader more.
    f.SpacingByLength = 1.0f;
    const std::vector<PieSlicePlace> longer = PieSlicePlaces({0.25f, 0.25f, 0.25f, 0.25f}, 4, f, d);
    EXPECT_GT(longer[0].ramp, longer[1].ramp);
    EXPECT_GT(longer[1].ramp, 1.0f);
    // Leaders inside the rim are not spread.
    f.LeaderPos = 1.0f;
    for (const PieSlicePlace& s : PieSlicePlaces({0.25f, 0.25f, 0.25f, 0.25f}, 4, f, d))
        EXPECT_EQ(s.spread, 0.0);
}

// A pie of six slices with leaders past the rim and labels of 7 units a
// character by 14, fitted into plots from a narrow pane's to a wide one's:
// every label stays inside the plot, hangs beside its leader's end on the
// side of the pie it is on, and the pie is as large as the room allows.
TEST(PiePlacement, FitKeepsThePieAndItsLabelsInsideThePlot)
{
    PieChartFormat f;
    f.LeaderPos = 1.3f;
    ChartBase d("Pie", "Pie");
    d.Layout.Width = 400;
    d.Layout.Height = 400;
    d.Gaps = {5.0f, 1.0f, 1.0f};
    const std::vector<std::string> labels = {"North", "South 12%", "East", "West 4%", "Centre", "Other"};
    const std::vector<PieSlicePlace> slices =
        PieSlicePlaces({0.3f, 0.2f, 0.15f, 0.15f, 0.1f, 0.1f}, 6, f, d);
    const PieLabelMeasure measure = [&](int k) {
        return PieLabelSize{7.0f * static_cast<float>(labels[static_cast<size_t>(k)].size()), 14.0f};
    };
    struct Room {
        float width, height;
    };
    double last = 0.0;
    for (const Room room : {Room{165, 300}, Room{300, 300}, Room{600, 300}}) {
        SCOPED_TRACE(room.width);
        const float x0 = 10.0f, y0 = 20.0f, x1 = x0 + room.width, y1 = y0 + room.height;
        const PieFit fit = FitPie(x0, y0, x1, y1, slices, f, d, measure);
        ASSERT_EQ(fit.slices.size(), slices.size());
        EXPECT_GT(fit.outer, last) << "more room, a larger pie";
        last = fit.outer;
        EXPECT_NEAR(fit.leader / fit.outer, (1.3 + 0.006667 * 5) / (1 + 0.006667 * 5), 1e-4);
        EXPECT_NEAR(fit.outer, (1 + 0.006667f * 5) * 200 * fit.scale, 1e-3);
        for (size_t k = 0; k < fit.slices.size(); ++k) {
            SCOPED_TRACE(k);
            const PieFit::Slice& s = fit.slices[k];
            EXPECT_GE(s.labelX, x0 - 0.5f);
            EXPECT_LE(s.labelX + s.labelW, x1 + 0.5f);
            EXPECT_GE(s.labelY, y0 - 0.5f);
            EXPECT_LE(s.labelY + s.labelH, y1 + 0.5f);
            EXPECT_FLOAT_EQ(s.labelW, measure(static_cast<int>(k)).w);
            // The label's inner edge is the shift away from its leader's end.
            const bool left = s.anchorX < fit.cx;
            EXPECT_NEAR(left ? s.anchorX - (s.labelX + s.labelW) : s.labelX - s.anchorX, 10.0f, 1e-3);
            EXPECT_NEAR(s.labelY + s.labelH / 2, s.anchorY, 1e-3);
            // The leader's end lies past the leader's radius, by its level end.
            const double reach = std::hypot(s.anchorX - fit.cx, s.anchorY - fit.cy);
            EXPECT_GT(reach, fit.leader * 0.99);
        }
    }
    // The narrow pane's pie is as large as its labels leave room for: the
    // outermost labels touch the plot's sides (leaving a pie, not a dot).
    const PieFit narrow = FitPie(0, 0, 165, 300, slices, f, d, measure);
    float left = 1e9f, right = -1e9f;
    for (const PieFit::Slice& s : narrow.slices) {
        left = std::min(left, s.labelX);
        right = std::max(right, s.labelX + s.labelW);
    }
    EXPECT_NEAR(right - left, 165.0f, 0.5f);
    EXPECT_GT(narrow.outer, 8.0);
}

} // namespace
