// Where the program's pie puts its slices and spreads their leaders, which
// the window's pie and the web page's (through the server) both take.
#include "data/looks/PiePlacement.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
