// The overlays of the chart frame: the invalid-link warning that claims the
// pointer, the help icon's table, the time caption, and axis ticks drawn
// where the scale puts them.
#include "charts/base/CDR_Fixture.h"

#include "data/records/CoreChartTypes.h"
#include "interaction/layer/TipManager.h"
#include "ui/support/DrawCapture.h"

namespace charts_test {
namespace {

TEST_F(DrawerTest, TheLinkWarningTakesThePointerBeforeTheChart)
{
    drawer->Init();
    layout.TitleText = "Sales";
    layout.Details.TitlePos = {0.5f, 0.5f};
    drawer->chart = [&] { drawer->DrawTitle(); };
    Frame({UiEvent::Move(5, 5)});
    const glm::vec2 c(drawer->TitleRect.GetCenter().x, drawer->TitleRect.GetCenter().y);
    const glm::vec2 title = drawer->ContentToPaneSpace(c);
    Frame({UiEvent::Move(title.x, title.y)});
    EXPECT_EQ(drawer->TitleTransform.phase, 1) << "without the warning the title is hovered";

    layout.LinkError = true;
    Frame({UiEvent::Move(title.x + 1, title.y)});
    EXPECT_TRUE(drawer->MouseClaimed);
    EXPECT_EQ(drawer->TitleTransform.phase, 0) << "the warning box lies over the title";
    EXPECT_EQ(Focus().GetMFocusType(), 0) << "the hover focus is cleared";
    // Away from the box the chart has the pointer again.
    Frame({UiEvent::Move(5, 395)});
    EXPECT_FALSE(drawer->MouseClaimed);
}

TEST_F(DrawerTest, HoveringTheHelpIconShowsTheHelpTable)
{
    drawer->Init();
    Blocks::TipManager& tips = *Blocks::TIPS();
    // The icon: 23.5 pixels, 3 in from the pane's top-right corner.
    Frame({UiEvent::Move(400 - 3 - 12, 3 + 12)});
    EXPECT_EQ(tips.tipId, "ChartHelp");
    const int mode = drawer->ZoomPanMode;
    Frame({UiEvent::ButtonDown(0)});
    Frame({UiEvent::ButtonUp(0)});
    EXPECT_EQ(drawer->ZoomPanMode, mode) << "a click on the icon does nothing";

    // Split screen moves the icon one icon further left.
    tips.Clear();
    hub->SavedSettings.SplitScreen = true;
    Frame({UiEvent::Move(400 - 3 - 12, 3 + 12)});
    EXPECT_EQ(tips.tipId, "");
    Frame({UiEvent::Move(400 - 3 - 23.5f - 12, 3 + 12)});
    EXPECT_EQ(tips.tipId, "ChartHelp");

    // Previews have no help icon.
    tips.Clear();
    hub->SavedSettings.SplitScreen = false;
    drawer = MakeDrawer(-1);
    drawer->Init();
    Frame({UiEvent::Move(400 - 3 - 12, 3 + 12)});
    EXPECT_EQ(tips.tipId, "");
}

TEST_F(DrawerTest, TheTimeCaptionNeedsATimeSeriesAndAStep)
{
    drawer->Init();
    layout.TSValues = {2020, 2021};
    layout.TSCount = 2;
    auto drawnVertices = [&] {
        size_t n = 0;
        harness->Frame({}, [&] { n = tarvo::test::Capture([&] { drawer->DrawTimePeriod(); }).v.size(); });
        harness->EndFrame();
        return n;
    };
    EXPECT_EQ(drawnVertices(), 0u) << "no time series";
    layout.Details.Animation.HasTimeSeries = true;
    layout.TSIndex = 1;
    EXPECT_GT(drawnVertices(), 0u);
    layout.TSIndex = -1;
    EXPECT_EQ(drawnVertices(), 0u);
}

TEST_F(DrawerTest, AxisTicksSitWhereTheScalePutsThem)
{
    AxisOptions axis;
    axis.ShowLabels = false;
    axis.ShowEndTicks = false;
    axis.Line.Size = 2.0f;
    GridOptions grid;
    grid.ShowMajor = false;
    const ImRect plot(100, 50, 300, 150);
    auto ticks = [&](const std::vector<double>& majors) {
        tarvo::test::Drawn drawn;
        harness->Frame({}, [&] {
            tarvo::test::NoAntiAliasing();
            drawn = tarvo::test::Capture([&] {
                drawer->DrawGridAndAxisTicksX(axis, grid, plot, drawer->ContentToGlobalSpace(plot), 10.0, majors, {},
                                              {});
            });
        });
        harness->EndFrame();
        return drawn;
    };
    // One category: its tick is drawn without end ticks, at value * scale from the left edge.
    grid.Type = 0;
    tarvo::test::Drawn drawn = ticks({2.0});
    ASSERT_GT(drawn.v.size(), 0u);
    ImRect box = drawn.Bounds(-1);
    EXPECT_NEAR((box.Min.x + box.Max.x) / 2, 120.0f, 0.6);
    EXPECT_NEAR(box.Min.y, 145.0f, 0.6) << "centred on the bottom edge";
    EXPECT_NEAR(box.Max.y, 155.0f, 0.6);
    // On a value scale a single value is an end tick.
    grid.Type = 1;
    EXPECT_EQ(ticks({2.0}).v.size(), 0u);
    // Inner ticks only, measured from the first value.
    drawn = ticks({2.0, 4.0, 6.0});
    box = drawn.Bounds(-1);
    EXPECT_NEAR((box.Min.x + box.Max.x) / 2, 120.0f, 0.6);
    // Below the plot with a shift of 1.
    axis.TickShift = 1.0f;
    box = ticks({2.0, 4.0, 6.0}).Bounds(-1);
    EXPECT_NEAR(box.Min.y, 150.0f, 0.6);
}

} // namespace
} // namespace charts_test
