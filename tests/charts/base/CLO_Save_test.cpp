// The save path of a chart layout: deferred saves only mark the layout, and a
// failed write leaves it marked.
#include "charts/base/CLO_Base.h"
#include "charts/base/ChartSeams.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// Replaces one virtual of CLO_Base in each of two subclasses with a counter, so the tests can see
// when a chart would be written or fully updated without either happening. The save tests fill a
// layout by hand, call SaveChart or Reset and look at what is left; the later tests pass pane
// settings and overlay switches through the other subclass. Each test walks one layout through
// several calls, so most expectations depend on the calls before them.
struct SavingLayout : CLO_Base {
    SavingLayout() : CLO_Base(nullptr, 0)
    {
        ChartFile = "/nonexistent/c.chart";
        SheetName = "Bar1";
        // SaveChart writes nothing for an uninitialized layout, as the last case of the first test
        // shows, so the flag is set here without running Init.
        Initialized = true;
    }
    bool WriteToChartFile() override
    {
        // Counting before the result is returned makes a failed attempt count too, which is how
        // the retry below reaches 2.
        ++writes;
        return writeWorks;
    }
    int writes = 0;
    bool writeWorks = true;
};

TEST(ChartSave, DeferredSavesMarkAndFailedWritesStayMarked)
{
    SavingLayout layout;
    layout.SaveChart(false);
    EXPECT_TRUE(layout.Modified);
    EXPECT_EQ(layout.writes, 0);

    layout.writeWorks = false;
    layout.SaveChart(true);
    EXPECT_EQ(layout.writes, 1);
    EXPECT_TRUE(layout.Modified) << "the next quiet frame tries again";

    layout.writeWorks = true;
    layout.SaveChart(true);
    EXPECT_EQ(layout.writes, 2);
    EXPECT_FALSE(layout.Modified);

    // The constructor raised Initialized, so it is taken back here; even an immediate save then
    // never reaches the write.
    SavingLayout fresh;
    fresh.Initialized = false;
    fresh.SaveChart(true);
    EXPECT_EQ(fresh.writes, 0);
}

TEST(ChartSave, ResetEmptiesWhatTheChartReadAndKeepsItsBinding)
{
    SavingLayout layout;
    layout.Details = ChartBase("Bar", "Sales");
    layout.Modified = true;
    layout.LinkError = true;
    // Axis 'y' is index 1 of the per-axis arrays, the same slot whose minimum is checked after the
    // reset.
    layout.UpdateGlobalMinMax(3, 'y');
    layout.MaxSeriesLength = 4;
    layout.MajorTicks[1] = {0, 1};
    layout.TickLabels[1] = {"0", "1"};
    layout.LabelSamples[1] = "1";
    layout.TSValues = {1, 2};
    layout.TSLabels = {"a", "b"};
    layout.TSCount = 2;
    layout.TSFromSeries = true;
    layout.TitleText = "Sales";
    layout.ValueCap = 100;
    layout.Animatable = true;
    layout.AddSourceCoord(Blocks::Coordinate("S", 0, 0, 0, 0));
    // Reset has to raise both flags, so they are lowered first; otherwise the check below would
    // pass without Reset touching them.
    layout.TitleChanged = layout.LegendChanged = false;
    layout.Reset();
    EXPECT_EQ(layout.Details.Type, "");
    EXPECT_EQ(layout.Details.Title, "");
    EXPECT_FALSE(layout.Initialized || layout.Modified || layout.LinkError || layout.TSFromSeries);
    EXPECT_TRUE(layout.EvalUpdate && layout.TitleChanged && layout.LegendChanged);
    // DBL_MAX is the minimum of an axis that has seen no value: whatever finite value comes next
    // is not above it.
    EXPECT_EQ(layout.GlobalMin[1], DBL_MAX);
    EXPECT_EQ(layout.MaxSeriesLength, 0);
    EXPECT_TRUE(layout.MajorTicks[1].empty() && layout.TickLabels[1].empty() && layout.LabelSamples[1].empty());
    EXPECT_TRUE(layout.TSValues.empty());
    EXPECT_EQ(layout.TSCount, 0);
    EXPECT_TRUE(layout.Sources.empty());
    // What binds the layout to its sheet, and the time labels, stay.
    EXPECT_EQ(layout.TSLabels.size(), 2u);
    EXPECT_EQ(layout.TitleText, "Sales");
    EXPECT_EQ(layout.ValueCap, 100);
    EXPECT_TRUE(layout.Animatable);
    EXPECT_EQ(layout.SheetName, "Bar1");
}

struct FramedLayout : CLO_Base {
    FramedLayout() : CLO_Base(nullptr, 0) {}
    void FullUpdate() override { ++fullUpdates; }
    int fullUpdates = 0;
};

// A dashboard pane hands its padding and the dashboard's stretch choice to
// the chart it shows; only a change asks the drawer to frame the chart again,
// and only a full sync of a pane that asked for it reads the chart again.
TEST(ChartDashPane, PaneSettingsMarkAChangeOnlyWhenTheyDiffer)
{
    FramedLayout layout;
    layout.PaneData.PaneChanged = false;
    // These settings equal the PaneData of a new layout, so the first sync finds no difference
    // although it is a full one.
    DashPaneSync pane{0.0f, true, false};
    layout.SyncDashPane(pane, true);
    EXPECT_FALSE(layout.PaneData.PaneChanged) << "nothing differs";
    EXPECT_EQ(layout.fullUpdates, 0) << "the pane asked for nothing";

    pane.Pad = 0.05f;
    pane.UpdateRequested = true;
    // The second argument tells a full sync from a partial one. A request that arrives with a
    // partial sync is used up without an update, so it does not wait for the next full sync.
    layout.SyncDashPane(pane, false);
    EXPECT_TRUE(layout.PaneData.PaneChanged);
    EXPECT_EQ(layout.PaneData.Pad, 0.05f);
    EXPECT_EQ(layout.fullUpdates, 0) << "not a full sync";
    EXPECT_FALSE(pane.UpdateRequested) << "the request is cleared all the same";

    layout.PaneData.PaneChanged = false;
    // Both sides already hold a padding of 0.05, so the stretch choice alone has to raise the flag
    // again.
    pane.PaneStretch = false;
    pane.UpdateRequested = true;
    layout.SyncDashPane(pane, true);
    EXPECT_TRUE(layout.PaneData.PaneChanged);
    EXPECT_FALSE(layout.PaneData.PaneStretch);
    EXPECT_EQ(layout.fullUpdates, 1);
    EXPECT_FALSE(pane.UpdateRequested);

    CLO_Base::DPaneData data;
    data.PaneChanged = false;
    // NaN is unequal even to itself, so two NaN paddings still differ when compared.
    data.Pad = NAN;
    data.Sync(DashPaneSync{NAN, true, false});
    EXPECT_TRUE(data.PaneChanged) << "a NaN padding always counts as changed";
    EXPECT_TRUE(std::isnan(data.Pad));
}

// The overlay switches wait until the layout has read its chart.
TEST(ChartOverlay, SwitchesActOnlyOnAnInitialisedLayout)
{
    FramedLayout layout;
    layout.ToggleOverlay();
    layout.SetOverlayText(true);
    EXPECT_FALSE(layout.Overlay);
    EXPECT_FALSE(layout.OverlayText);
    layout.Init();
    layout.ToggleOverlay();
    layout.ToggleOverlayText();
    EXPECT_TRUE(layout.Overlay);
    EXPECT_TRUE(layout.OverlayText);
    // The two switches are independent: turning the overlay off leaves its text on.
    layout.SetOverlay(false);
    layout.SetOverlayText(true);
    EXPECT_FALSE(layout.Overlay);
    EXPECT_TRUE(layout.OverlayText);
}

} // namespace
