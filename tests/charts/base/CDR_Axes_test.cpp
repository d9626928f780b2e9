// Axis drawing: label angles, the margins the labels need, flat label
// placement, and the end labels that give way to a colliding neighbour.
#include "charts/base/CDR_Fixture.h"

#include "data/records/CoreChartTypes.h"
#include "ui/draw/UILibText.h"

#include <cmath>

namespace charts_test {
namespace {

TEST(ChartAxisLabels, RotationsBelowTheThresholdDrawFlat)
{
    struct Case {
        float quarterTurns;
        bool rotated;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.0000001f, false}, Case{1.0f, true}, Case{-0.5f, true}}) {
        const float angle = CDR_Base::LabelAngle(c.quarterTurns);
        EXPECT_EQ(CDR_Base::IsRotated(angle), c.rotated) << c.quarterTurns;
    }
    EXPECT_NEAR(CDR_Base::LabelAngle(1.0f), 1.5707963f, 1e-6);
    EXPECT_EQ(CDR_Base::LabelAngle(0.0f), 0.0f);
}

TEST(ChartAxisLabels, FlatLabelsAreClampedIntoTheirCellOrCentred)
{
    struct Case {
        float x0, x1, w, align, left;
    };
    const Case cases[] = {
        {0, 100, 20, 0.0f, 0},    // starts at the cell
        {0, 100, 20, 1.0f, 80},   // ends at the cell
        {0, 100, 20, 0.5f, 40},   // centred, never clamped
        {0, 10, 20, 0.0f, -5},    // narrower cell: centred whatever the alignment
        {0, 10, 20, 1.0f, -5},
        {0, 100, 20, -3.0f, 0},   // alignment limited to 0..1
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CDR_Base::FlatLabelLeft(c.x0, c.x1, c.w, c.align), c.left) << c.x1 << " " << c.align;
}

TEST(ChartAxisLabels, CollisionsOfFlatAndRotatedLabels)
{
    // Flat, centred on ticks 30 apart: 40 wide labels overlap, 20 wide ones do not.
    EXPECT_TRUE(CDR_Base::DetectLabelCollision(-40, 40, 0, {40, 10}, -10, 70, 0, {40, 10}, 0.0f, 0.5f));
    EXPECT_FALSE(CDR_Base::DetectLabelCollision(-20, 20, 0, {20, 10}, 10, 50, 0, {20, 10}, 0.0f, 0.5f));
    // Touching edges do not collide.
    EXPECT_FALSE(CDR_Base::DetectLabelCollision(-20, 20, 0, {20, 10}, 0, 40, 0, {20, 10}, 0.0f, 0.5f));
    // Turned by a quarter, the same wide labels stand side by side 30 apart, 10 high each.
    const float quarter = CDR_Base::LabelAngle(1.0f);
    EXPECT_FALSE(CDR_Base::DetectLabelCollision(-40, 40, 0, {40, 10}, -10, 70, 0, {40, 10}, quarter, 0.5f));
    // Nearly flat, they overlap again.
    const float slight = CDR_Base::LabelAngle(0.05f);
    EXPECT_TRUE(CDR_Base::DetectLabelCollision(-40, 40, 0, {40, 10}, -10, 70, 0, {40, 10}, slight, 0.5f));
}

TEST(ChartAxisLabels, EndLabelsGiveWayOnlyWhenTheirIntervalIsShorter)
{
    const std::vector<float> widths{30, 30, 30, 30};
    auto shown = [&](const std::vector<double>& majors, bool showEnds) {
        std::vector<float> tickX;
        for (double v : majors)
            tickX.push_back(float(v));
        return CDR_Base::XLabelsShown(majors, tickX, std::vector<float>(widths.begin(), widths.begin() + majors.size()),
                                      10, 0, 0.0f, 0.5f, showEnds);
    };
    using Shown = std::vector<bool>;
    EXPECT_EQ(shown({0, 100, 200, 220}, true), (Shown{true, true, true, false})) << "short last interval";
    EXPECT_EQ(shown({0, 100, 200, 300}, true), (Shown{true, true, true, true}));
    EXPECT_EQ(shown({0, 20, 120, 220}, true), (Shown{false, true, true, true})) << "short first interval";
    EXPECT_EQ(shown({0, 10, 20}, true), (Shown{true, true, true})) << "equal intervals keep overlapping labels";
    EXPECT_EQ(shown({0, 100, 200, 220}, false), (Shown{false, true, true, false}));
    EXPECT_EQ(shown({0, 5}, true), (Shown{true, true})) << "two values: no collision test";
    EXPECT_EQ(shown({0, 5}, false), (Shown{false, false}));
}

TEST_F(DrawerTest, MarginsMakeRoomForTheTickLabels)
{
    AxisOptions xAxis, yAxis;
    xAxis.TickSize = 10;
    yAxis.TickSize = 8;
    yAxis.ShowLabels = false;
    float left = 50, right = 0, top = 0, bottom = 0;
    float sampleWidth = 0, fontHeight = 0;
    harness->Frame({}, [&] {
        drawer->ComputeADDSUB(xAxis, left, right, "1000", yAxis, top, bottom, "250");
        drawer->SelectFont(xAxis.LabelFont.Font, xAxis.LabelFont.Size, false, false);
        sampleWidth = UILib::UIGetTextWidth("1000", drawer->FontInd, drawer->FontScale);
        fontHeight = UILib::UIGetFontHeight(drawer->FontInd, drawer->FontScale);
    });
    harness->EndFrame();
    ASSERT_GT(sampleWidth, 0.0f);
    // Without Y labels the left margin is overwritten by the tick, then widened by half the X sample.
    EXPECT_FLOAT_EQ(left, std::max(0.5f * 8 * (0 - 1) + 8, sampleWidth / 2));
    EXPECT_FLOAT_EQ(right, sampleWidth / 2);
    EXPECT_FLOAT_EQ(bottom, 10 + fontHeight + 0.5f * 10 * (0 - 1));
    EXPECT_EQ(drawer->XLabelAngle, 0.0f);

    // A quarter turn makes the X labels as tall as the sample is wide; they
    // hang from the middle of their edge, half a line below the tick's end.
    xAxis.LabelRotation = -1.0f;
    left = right = top = bottom = 0;
    harness->Frame({}, [&] { drawer->ComputeADDSUB(xAxis, left, right, "1000", yAxis, top, bottom, "250"); });
    harness->EndFrame();
    EXPECT_NEAR(bottom, 10 + sampleWidth - 5 + fontHeight / 2, 0.01);
    EXPECT_NEAR(right, fontHeight / 2, 0.01);
}

// Y labels at the start of their stretch: on a tick they stand the sample's
// width above it, so the top label needs that room; in a category's span
// they stay inside it and half a line is enough.
TEST_F(DrawerTest, StartAlignedLeftLabelsGetTheRoomTheirStretchLeavesThem)
{
    AxisOptions xAxis, yAxis;
    yAxis.LabelAlign = -1.0f;
    float onTicks = 0, inSpans = 0, sampleWidth = 0, fontHeight = 0;
    harness->Frame({}, [&] {
        float left = 0, right = 0, bottom = 0;
        drawer->ComputeADDSUB(xAxis, left, right, "1", yAxis, onTicks, bottom, "250000");
        left = right = bottom = 0;
        drawer->ComputeADDSUB(xAxis, left, right, "1", yAxis, inSpans, bottom, "250000", {false, true});
        drawer->SelectFont(yAxis.LabelFont.Font, yAxis.LabelFont.Size, false, false);
        sampleWidth = UILib::UIGetTextWidth("250000", drawer->FontInd, drawer->FontScale);
        fontHeight = UILib::UIGetFontHeight(drawer->FontInd, drawer->FontScale);
    });
    harness->EndFrame();
    ASSERT_GT(sampleWidth, fontHeight);
    EXPECT_NEAR(onTicks, sampleWidth, 0.01);
    EXPECT_NEAR(inSpans, fontHeight / 2, 0.01);
}

} // namespace
} // namespace charts_test
