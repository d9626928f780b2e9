// The axis section of the chart pages: a closed section checks nothing, the
// axis title's switch, the orientation buttons and the optional tick rows.
#include <gtest/gtest.h>

#include <string>

#include "data/records/CoreChartTypes.h"
#include "pages/settings/ChartSettingsAxis.h"
#include "pages/settings/ChartSectionFixture.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormSliders.h"

namespace pages_test {
namespace {

// The tests change options directly, as the rows' bindings would, and then ask CheckEvents whether
// it notices. The section therefore has to be built first, so that it has a state to compare with.
class AxisSectionTest : public ChartSectionTest {
protected:
    AxisOptions options;
    Blocks::AxisSectionData axis;
    // CheckEvents writes 0 here when nothing happened, so -1 shows whether the call wrote it at
    // all.
    int formatChanged = -1;

    void Build(bool ticks, bool orientation)
    {
        axis.ShowTicks = ticks;
        axis.ShowOrientation = orientation;
        Opened(axis.MakeSection(NewForm(), "X Axis", options, "15"));
    }
    // Both outputs are reset first, so what a test reads afterwards comes from this call alone.
    bool Check()
    {
        changed = false;
        formatChanged = -1;
        return axis.CheckEvents(page, changed, options, formatChanged, "X Axis");
    }
};

TEST_F(AxisSectionTest, AClosedSectionChecksNothing)
{
    // Build leaves the section open, so it is closed again before the option changes. CheckEvents
    // is called directly because Check would reset changed, which has to go in as true here.
    Build(true, false);
    header->SetState(false, false);
    options.ShowAxis = !options.ShowAxis;
    changed = true;
    formatChanged = -1;
    EXPECT_FALSE(axis.CheckEvents(page, changed, options, formatChanged, "X Axis"));
    EXPECT_EQ(formatChanged, 0);
    EXPECT_TRUE(changed) << "left untouched";
    // Opened again, the change made meanwhile is seen.
    header->SetState(true, false);
    EXPECT_TRUE(Check());
    EXPECT_TRUE(changed);
}

TEST_F(AxisSectionTest, AxisTitleSwitchClearsThePositionOnlyWithoutATitle)
{
    struct Case {
        std::string title;
        bool positionKept;
    };
    // ShowTitle is off when the section is built and goes on afterwards, which makes the switch
    // the only change. With the title "" the position {0.2, 0.8} ends up empty; with "Revenue" it
    // stays.
    for (const Case& c : {Case{"", false}, Case{"Revenue", true}}) {
        options = AxisOptions();
        options.ShowTitle = false;
        options.Title = c.title;
        options.TitlePos = {0.2f, 0.8f};
        // A new section object keeps the second case from comparing against what the first one
        // remembered.
        axis = Blocks::AxisSectionData();
        Build(true, false);
        options.ShowTitle = true;
        EXPECT_TRUE(Check()) << c.title;
        EXPECT_TRUE(changed);
        EXPECT_EQ(options.TitlePos.empty(), !c.positionKept) << c.title;
    }
}

TEST_F(AxisSectionTest, OrientationButtonsSetAlignmentAndRotation)
{
    Build(true, true);
    ASSERT_NE(axis.OrientationRow, nullptr);
    ASSERT_EQ(axis.OrientationRow->clickedFlags.size(), 3u);
    const float expected[3] = {0.0f, -0.5f, -1.0f};
    // Button 0 comes last, so its rotation of 0.0 has to be reached from the -1.0 that button 2
    // left.
    for (int i : {1, 2, 0}) {
        // Moved off zero before each press, so every button has to bring the alignment back
        // itself.
        options.LabelAlign = 0.7f;
        *axis.OrientationRow->clickedFlags[size_t(i)] = true;
        EXPECT_TRUE(Check());
        EXPECT_TRUE(changed);
        EXPECT_EQ(options.LabelAlign, 0.0f);
        EXPECT_EQ(options.LabelRotation, expected[i]) << i;
    }
}

TEST_F(AxisSectionTest, WithoutTickRowsTickChangesAreNotReported)
{
    Build(false, false);
    options.ShowMajorTicks = !options.ShowMajorTicks;
    EXPECT_FALSE(Check());
    EXPECT_FALSE(changed);
    EXPECT_EQ(axis.LineChip.sliders.labels.size(), 2u) << "line size and alpha only";
    // The font sizes run from 1.
    EXPECT_EQ(axis.LabelFontChip.sliders.sliders.front()->slider.range.x, 1.0f);
    EXPECT_EQ(axis.AxisTitleChip.sliders.sliders.front()->slider.range.x, 1.0f);

    // Built again with tick rows, the line chip has four sliders instead of two, and a tick switch
    // now counts as a change.
    axis = Blocks::AxisSectionData();
    Build(true, false);
    EXPECT_EQ(axis.LineChip.sliders.labels.size(), 4u);
    options.ShowMinorTicks = !options.ShowMinorTicks;
    EXPECT_TRUE(Check());
    EXPECT_TRUE(changed);
}

} // namespace
} // namespace pages_test
