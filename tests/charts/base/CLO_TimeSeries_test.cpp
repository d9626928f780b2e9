// Time steps of an animated chart and least-squares trend lines.
#include "charts/base/CLO_Base.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Checks how an animation frame becomes a step and a blend, how steps are counted and named, and
// how a straight line is fitted to value pairs. The step tests set the time values and the
// animation on a layout, and the update leaves TSIndex and TSBlend behind for the text of the
// current step. The fit needs no layout: SolveLinear fills in the intercept and then the slope,
// the order PredictLinear and InverseLinear expect.
struct StepLayout : CLO_Base {
    StepLayout() : CLO_Base(nullptr, -1) {}
};

TEST(ChartTimeSteps, TheFrameSelectsAStepAndABlend)
{
    struct Case {
        uint64_t frame;
        int64_t index;
        float blend;
    };
    // The position is frame * count / frames: 150 * 4 / 300 is exactly 2, and 100 gives 1.33.
    // Frame 300 would give 4, one past the end, so it is held at step 3 with no blend.
    for (Case c : {Case{150, 2, 0.0f}, Case{100, 1, 1.0f / 3}, Case{300, 3, 0.0f}, Case{0, 0, 0.0f}}) {
        StepLayout layout;
        layout.TSValues = {2019, 2020, 2021, 2022};
        layout.TSCount = 4;
        layout.Details.Animation.Frames = 300;
        layout.Details.Animation.CurrentFrame = c.frame;
        layout.UpdateTSIndexAndBlend();
        EXPECT_EQ(layout.TSIndex, c.index) << c.frame;
        EXPECT_NEAR(layout.TSBlend, c.blend, 1e-6) << c.frame;
        EXPECT_EQ(layout.GetCurrentTSValueString(), std::to_string(2019 + c.index)) << c.frame;
    }
    StepLayout still;
    still.TSCount = 4;
    still.TSIndex = 2;
    // With no frames the position cannot be divided out, so the step set before stays.
    still.Details.Animation.Frames = 0;
    still.UpdateTSIndexAndBlend();
    EXPECT_EQ(still.TSIndex, 2);
    StepLayout none;
    none.Details.Animation.CurrentFrame = 10;
    none.UpdateTSIndexAndBlend();
    // Without steps the index is -1, whatever the frame.
    EXPECT_EQ(none.TSIndex, -1);
}

TEST(ChartTimeSteps, StepsFromSeriesGridsOnlyGrow)
{
    StepLayout layout;
    // Until the steps are left to the series, the call returns 0 and changes nothing.
    EXPECT_EQ(layout.AdjustTSCount(5), 0.0f);
    EXPECT_EQ(layout.TSCount, 0);
    layout.TSFromSeries = true;
    layout.Details.Animation.CurrentFrame = 150;
    layout.AdjustTSCount(5);
    layout.AdjustTSCount(7);
    // A smaller grid does not take steps away, so 5, 7 and 4 end at 7. Time values are then just
    // the step numbers, and halfway through the animation the position is 3.5.
    layout.AdjustTSCount(4);
    EXPECT_EQ(layout.TSCount, 7);
    EXPECT_EQ(layout.TSValues, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(layout.TSIndex, 3);
    EXPECT_NEAR(layout.TSBlend, 0.5f, 1e-6);
}

TEST(ChartTimeSteps, StepTextsUseTheFormatOrTheLabels)
{
    StepLayout layout;
    const double nan = std::nan("");
    // With every value null, only the labels can name a step.
    layout.TSValues = {nan, nan, nan};
    layout.TSLabels = {"Q1", "Q2", "Q3"};
    EXPECT_EQ(layout.GetTSValueString(1, false), "Q2");
    EXPECT_EQ(layout.GetTSValueString(1, true), "");
    EXPECT_EQ(layout.GetTSValueString(3, false), "");
    EXPECT_EQ(layout.GetTSValueString(-1, false), "");
    // Step 2 still has a value but no longer a label, so its text is empty instead of being read
    // past the end.
    layout.TSLabels.resize(1);
    EXPECT_EQ(layout.GetTSValueString(2, false), "");

    layout.TSValues = {0.5, 2};
    layout.TSFormat = "0.00";
    EXPECT_EQ(layout.GetTSValueString(0, false), "0.50");
    layout.TSFormat.clear();
    EXPECT_EQ(layout.GetTSValueString(1, true), "2");
}

TEST(ChartTrendLine, LeastSquaresWithAndWithoutNullPairs)
{
    struct Case {
        const char* name;
        std::vector<double> x, y;
        bool useNulls;
        double c0, c1, r2;
    };
    const double nan = std::nan("");
    // Skipping the null pair leaves (0,0), (1,2) and (2,1), with slope 1/2 and intercept 1/2. With
    // useNulls the pair counts as (0,0), its 5 included: four points with sums 3, 3, 4 for xy and
    // 5 for xx give a slope of (16 - 9) / (20 - 9) = 7/11. An x without a matching y is ignored.
    const Case cases[] = {
        {"straight line", {1, 2, 3}, {2, 4, 6}, false, 0, 2, 1},
        {"null pair skipped", {0, 1, nan, 2}, {0, 2, 5, 1}, false, 0.5, 0.5, 0.25},
        {"null pair at the origin", {0, 1, nan, 2}, {0, 2, 5, 1}, true, 3.0 / 11, 7.0 / 11, 49.0 / 121},
        {"y shorter than x", {0, 1, 2, 9}, {0, 2, 1}, false, 0.5, 0.5, 0.25},
    };
    for (const Case& c : cases) {
        // Three old entries show that the result is cut to two and not appended.
        std::vector<double> coefficients = {9, 9, 9};
        double r2 = 0;
        CLO_Base::SolveLinear(c.x, c.y, coefficients, r2, c.useNulls);
        ASSERT_EQ(coefficients.size(), 2u) << c.name;
        EXPECT_NEAR(coefficients[0], c.c0, 1e-12) << c.name;
        EXPECT_NEAR(coefficients[1], c.c1, 1e-12) << c.name;
        EXPECT_NEAR(r2, c.r2, 1e-12) << c.name;
    }
    std::vector<double> coefficients;
    double r2 = 0;
    // Both x are equal, so the slope divides by zero; callers have to expect coefficients that are
    // not finite.
    CLO_Base::SolveLinear({1, 1}, {2, 3}, coefficients, r2, false);
    EXPECT_FALSE(std::isfinite(coefficients[1]));

    // 1 + 2 * 3 = 7, and back again (7 - 1) / 2 = 3. With fewer than two coefficients both return
    // the null NaN.
    EXPECT_EQ(CLO_Base::PredictLinear({1, 2}, 3), 7);
    EXPECT_EQ(CLO_Base::InverseLinear({1, 2}, 7), 3);
    EXPECT_EQ(std::bit_cast<uint64_t>(CLO_Base::PredictLinear({1}, 3)), ~uint64_t(0));
    EXPECT_EQ(std::bit_cast<uint64_t>(CLO_Base::InverseLinear({}, 3)), ~uint64_t(0));
}

} // namespace
