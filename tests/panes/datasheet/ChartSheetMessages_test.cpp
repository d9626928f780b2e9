// The chart sheet pane's messages, recalculation notices, renamed and deleted
// sheets, colour themes, dashboard hooks and time-series steps.
#include "tests/panes/chrome/ChartSheetFixture.h"
#include "DataSheetFixture.h"

#include <thread>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/values/ColumnTypes.h"
#include "formula/parse/Coordinate.h"
#include "support/FradTestWriter.h"
#include "sheets/project/SheetManager.h"

namespace panes_test {
namespace {

using tarvo::test::StdoutCapture;

// A range of exactly one cell: the column and the row each serve as both start and end.
Blocks::Coordinate ChartCell(const std::string& sheet, int64_t column, int64_t row)
{
    return Blocks::Coordinate(sheet, column, column, row, row);
}

// Alpha is a plain chart in slot 0 and Beta a canvas in slot 1, so each test has one pane of
// either kind. Their layouts are probes that count and record what the pane asks of them.
class ChartMessages : public ChartSheetTest {
protected:
    void SetUp() override
    {
        ChartSheetTest::SetUp();
        // The probe factory goes in before any chart is made, so that the layouts made for them
        // are the ones Probe() reads.
        InstallChartPairs(&factory);
        NewChart("Alpha", "Chart", "Bar");
        NewChart("Beta", "Canvas", "LinePlot");
        alpha = Shown("Alpha", 0);
        beta = Shown("Beta", 1);
        ASSERT_TRUE(alpha && beta);
        // Both take in their binding in a first frame.
        DrawPanes({alpha, beta});
        // Comes last, so the messages of the setup's own first frame are not counted by Heard().
        ListenToPages();
    }
    AppCore::ChartSheet* alpha = nullptr;
    AppCore::ChartSheet* beta = nullptr;
};

// The second argument names the chart. A pane that is not meant answers 1, which lets the message
// go on, and the named one updates itself and answers 2, which stops it.
TEST_F(ChartMessages, UpdateChartIsAnsweredByAllAndConsumedByTheNamedPane)
{
    EXPECT_EQ(alpha->ListenForMessage("UpdateChart", {"x", "Beta"}), 1);
    EXPECT_EQ(Probe(*alpha).fullUpdates, 0);
    EXPECT_EQ(beta->ListenForMessage("UpdateChart", {"x", "Beta"}), 2);
    EXPECT_EQ(Probe(*beta).fullUpdates, 1);
    EXPECT_EQ(Heard("DataChange:" + beta->name + ":Beta"), 1u);
    EXPECT_EQ(Heard("UpdateChart:CLO_Base:Beta"), 1u) << "saved at once";
    // Here the name stands first and the second argument is missing, so Beta does not take itself
    // as meant.
    EXPECT_EQ(beta->ListenForMessage("UpdateGeo", {"Beta"}), 1) << "one argument changes nothing";
    EXPECT_EQ(Probe(*beta).fullUpdates, 1);
    // Through the pipeline manager the delivery stops at the named pane.
    pm->SendAppMessage("TUI", "UpdateChart", {"x", "Alpha"});
    EXPECT_EQ(Probe(*alpha).fullUpdates, 1);
}

TEST_F(ChartMessages, MessagesForEveryPane)
{
    // The title of the named chart changes; the message goes on (answer 0).
    EXPECT_EQ(alpha->ListenForMessage("UpdateTitle", {"x", "Alpha", "Sales"}), 0);
    EXPECT_EQ(alpha->Layout->Details.Title, "Sales");
    // Beta hears a title meant for Alpha, so its own stays empty.
    EXPECT_EQ(beta->ListenForMessage("UpdateTitle", {"x", "Alpha", "Costs"}), 0);
    EXPECT_EQ(beta->Layout->Details.Title, "");
    EXPECT_EQ(alpha->ListenForMessage("UpdateTitle", {"x", "Alpha"}), 0);
    // Only canvases pass renames and linked updates on; 2 when the layout handled it.
    EXPECT_EQ(alpha->ListenForMessage("RenameSheet", {"Old", "New"}), 1);
    EXPECT_TRUE(Probe(*alpha).linked.empty());
    EXPECT_EQ(beta->ListenForMessage("RenameSheet", {"Old", "New"}), 2);
    // The layout is handed the message's name and the new sheet name, not the old one.
    EXPECT_EQ(Probe(*beta).linked.back(), (std::vector<std::string>{"RenameSheet", "New"}));
    // When the layout reports that it handled nothing, the pane answers 1 and the message goes on
    // to others.
    Probe(*beta).linkedAnswer = false;
    EXPECT_EQ(beta->ListenForMessage("UpdateLinkedCanvas", {"a", "b"}), 1);
    EXPECT_EQ(Probe(*beta).linked.back(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(alpha->ListenForMessage("DF_Reconnect", {}), 1);
    EXPECT_EQ(alpha->ListenForMessage("DashUpdate", {}), 1);
    // The first argument names the dashboard meant: Alpha passes on a message for Beta and
    // consumes its own.
    EXPECT_EQ(alpha->ListenForMessage("DashLiveDFWarning", {"Beta"}), 1);
    EXPECT_EQ(alpha->ListenForMessage("DashLiveDFWarning", {"Alpha"}), 2);
}

TEST_F(ChartMessages, SelectedPaneMessagesReachOnlyThePaneInTheSelectedSlot)
{
    std::vector<std::string> opened;
    AppCore::ChartSheet::links.openEditor = [&](const std::string& type, const std::string& sheet) {
        opened.push_back(type + ":" + sheet);
        return true;
    };
    // Selects slot 1, Beta's. Alpha in slot 0 answers 0 and stays inactive, although the message
    // is the same.
    hub->SavedSettings.SelectedSheet = 1;
    EXPECT_EQ(alpha->ListenForMessage("OpenEditChart", {}), 0);
    EXPECT_FALSE(alpha->isActive);
    EXPECT_EQ(beta->ListenForMessage("OpenEditChart", {}), 2);
    EXPECT_TRUE(beta->isActive);
    EXPECT_EQ(opened, std::vector<std::string>{"LinePlot:Beta"});
    // A canvas or a dashboard has no editor page.
    NewChart("Board", "Canvas", "Dashboard");
    NewChart("Free", "Canvas", "Canvas2D");
    AppCore::ChartSheet::OpenEditChartPPG("Board");
    AppCore::ChartSheet::OpenEditChartPPG("Free");
    AppCore::ChartSheet::OpenEditChartPPG("Nowhere");
    EXPECT_EQ(opened.size(), 1u);

    struct OverlayCase {
        std::vector<std::string> args;
        bool on;
    };
    // The argument is compared exactly, so "True" switches the text off. "true" comes a second
    // time so that the empty list has something to switch off.
    for (const OverlayCase& c : {OverlayCase{{"true"}, true}, OverlayCase{{"True"}, false},
                                 OverlayCase{{"true"}, true}, OverlayCase{{}, false}}) {
        EXPECT_EQ(beta->ListenForMessage("ShowOverlayText", c.args), 2);
        EXPECT_EQ(beta->Layout->OverlayText, c.on) << (c.args.empty() ? "(none)" : c.args[0]);
    }
    EXPECT_EQ(beta->ListenForMessage("Unknown", {}), 0);
}

TEST_F(ChartMessages, ABurstOfNoticesRefreshesEachAffectedChartOnceInTheNextFrame)
{
    // Alpha reads both cells that the burst names in turn, rows 0 and 1 of column 0. Beta reads
    // the same sheet at column 5, row 5, which no notice in the burst touches.
    alpha->Layout->Sources = {ChartCell("Sheet1", 0, 0), ChartCell("Sheet1", 0, 1)};
    beta->Layout->Sources = {ChartCell("Sheet1", 5, 5)};
    for (int i = 0; i < 100; ++i)
        AppCore::ChartSheet::BroadcastEvalUpdate({ChartCell("Sheet1", 0, i % 2)});
    EXPECT_EQ(Probe(*alpha).fullUpdates, 0) << "nothing is recomputed by the notice";
    EXPECT_TRUE(alpha->Layout->EvalUpdate);
    EXPECT_FALSE(beta->Layout->EvalUpdate);
    // The notices merely raised a flag. Drawing turns it into one full update and lowers it, so
    // 100 notices cost a single refresh and the second drawing costs none.
    DrawPanes({alpha, beta});
    EXPECT_EQ(Probe(*alpha).fullUpdates, 1);
    EXPECT_EQ(Probe(*beta).fullUpdates, 0);
    EXPECT_EQ(Heard("DataChange:" + alpha->name + ":Alpha"), 1u);
    EXPECT_EQ(Heard("DataChange:" + beta->name + ":Beta"), 0u) << "same sheet, other cells";
    DrawPanes({alpha, beta});
    EXPECT_EQ(Probe(*alpha).fullUpdates, 1) << "once per notice";
    // A hidden chart catches up on the first frame it is drawn.
    AppCore::ChartSheet::BroadcastEvalUpdate({ChartCell("Sheet1", 5, 5)});
    // Beta is left out of this frame; its flag stays up until the next frame that includes it.
    DrawPanes({alpha});
    EXPECT_EQ(Probe(*beta).fullUpdates, 0);
    DrawPanes({alpha, beta});
    EXPECT_EQ(Probe(*beta).fullUpdates, 1);
    AppCore::ChartSheet::BroadcastEvalUpdate({});
    DrawPanes({alpha, beta});
    // One update each from the steps above, so a total of 2 means the empty list added none.
    EXPECT_EQ(Probe(*alpha).fullUpdates + Probe(*beta).fullUpdates, 2) << "an empty list touches nothing";
}

// A data sheet reopened after its files changed tells the charts that read
// it; reopening it to show it changes nothing for them.
TEST_F(ChartMessages, AReconnectedDataSheetTellsTheChartsThatReadIt)
{
    const std::string folder = panes_test::UseDataSheetFolder("reconnect");
    tarvo::test::FradTestTable table;
    table.Columns = {{"N", TypeInt, {"1", "2"}, "", 0}};
    Blocks::DataSConfig config = panes_test::DataSheetConfigFor(table.Write(folder, "Sales"), "Sales");
    // A range this time: column 0, rows 0 to 1, the table's two values.
    alpha->Layout->Sources = {Blocks::Coordinate("Sales", 0, 0, 0, 1)};
    beta->Layout->Sources = {ChartCell("Sheet1", 0, 0)};
    {
        AppCore::DataSheet data{nullptr};
        tarvo::test::StdoutCapture quiet;
        data.ConfigDS(&config);
        EXPECT_FALSE(alpha->Layout->EvalUpdate) << "binding the pane announces nothing";
        // Binding the configuration stays silent and this call sends the notice, which is why
        // Alpha is checked both before and after it.
        data.ProcessReconnect(true);
        EXPECT_TRUE(alpha->Layout->EvalUpdate);
        // The flag tells the pane that it has yet to take the change in, which happens when it is
        // drawn.
        EXPECT_FALSE(alpha->EvalSynced);
        EXPECT_FALSE(beta->Layout->EvalUpdate) << "a chart of another sheet is left alone";
    }
    FradSeams::SetHubReader(nullptr);
}

// A recalculation on a worker hands its notice to the main thread: the
// panes change only when the main-thread jobs run.
TEST_F(ChartMessages, ANoticeFromAWorkerReachesTheChartsOnTheMainThread)
{
    alpha->Layout->Sources = {ChartCell("Sheet1", 0, 0)};
    // Joined before the check, so the notice has certainly been sent and an unchanged chart cannot
    // be a matter of timing.
    std::thread([] { AppCore::ChartSheet::BroadcastEvalUpdate({ChartCell("Sheet1", 0, 0)}); }).join();
    EXPECT_FALSE(alpha->Layout->EvalUpdate) << "the worker touched no pane";
    // Runs the waiting main-thread jobs by hand, in the place of the program's frame loop.
    pool->ExecMainQueue();
    EXPECT_TRUE(alpha->Layout->EvalUpdate);
}

// A recalculation refreshes a read dashboard's previews and tells its
// editor page, but reads the dashboard's file no more: its panes are as
// they were, and each installed run read and wrote it on the frame.
TEST_F(ChartMessages, ADashboardIsRefreshedWhenItsPreviewsReadAChangedCell)
{
    NewChart("Board", "Canvas", "Dashboard");
    AppCore::ChartSheet* board = Shown("Board", 0);
    DrawPanes({board});
    auto& dashboard = dynamic_cast<ChartSheetProbeDashboard&>(*board->Layout);
    ASSERT_TRUE(dashboard.Initialized);
    // Taken after the first frame, so the initial read is not held against the recalculations.
    const int readBefore = dashboard.fullUpdates;
    dashboard.previewSources = {ChartCell("Sheet1", 2, 2)};
    // The second run shows that the dashboard reacts again after it has been refreshed once. Each
    // run adds one preview refresh and one message to the editor page.
    for (int run = 1; run <= 2; ++run) {
        AppCore::ChartSheet::BroadcastEvalUpdate({ChartCell("Sheet1", 2, 2)});
        EXPECT_FALSE(board->EvalSynced);
        DrawPanes({board});
        EXPECT_EQ(dashboard.previewRefreshes, run);
        EXPECT_EQ(Heard("DataChange:" + board->name + ":Board"), static_cast<size_t>(run));
        dashboard.EvalUpdate = false; // as the real dashboard's preview refresh leaves it
    }
    EXPECT_EQ(dashboard.fullUpdates, readBefore) << "the file is not read again";
    // The dashboard's own hooks.
    EXPECT_EQ(board->ListenForMessage("DashUpdate", {"Alpha"}), 1);
    EXPECT_EQ(dashboard.previewsOf, std::vector<std::string>{"Alpha"});
    // The arguments are the dashboard, the dropped sheet, the pane index and the kind. All three
    // messages are consumed because they name this dashboard, but "x3" as an index or a missing
    // kind records no drop.
    EXPECT_EQ(board->ListenForMessage("DashLiveDFWarning", {"Board", "Alpha", "3", "Chart"}), 2);
    EXPECT_EQ(board->ListenForMessage("DashLiveDFWarning", {"Board", "Alpha", "x3", "Chart"}), 2);
    EXPECT_EQ(board->ListenForMessage("DashLiveDFWarning", {"Board", "Alpha", "3"}), 2);
    EXPECT_EQ(dashboard.drops, std::vector<std::string>{"Alpha|3|Chart"}) << "a pane index that is no number places nothing";
}

// With 4 time points the valid steps are 0 to 3. -5 becomes 0 and its repeat is dropped. 9 becomes
// 3 with the fraction raised from 0.2 to 1, and a fraction of 1.7 is cut to 1. The last call
// repeats step 2 but passes true, which lets a repeat through.
TEST_F(ChartMessages, TimeSeriesStepsAreClampedAndRepeatsIgnored)
{
    ChartSheetProbeLayout& layout = Probe(*alpha);
    alpha->UpdateTimeSeriesIndex(2, 0.5f, false);
    EXPECT_TRUE(layout.timeSteps.empty()) << "no time series";
    layout.Details.Animation.HasTimeSeries = true;
    layout.TSCount = 4;
    layout.TSIndex = 1;
    alpha->UpdateTimeSeriesIndex(-5, 0.3f, false);
    alpha->UpdateTimeSeriesIndex(-5, 0.3f, false);
    alpha->UpdateTimeSeriesIndex(9, 0.2f, false);
    alpha->UpdateTimeSeriesIndex(2, 1.7f, false);
    alpha->UpdateTimeSeriesIndex(2, 1.0f, true);
    const std::vector<std::pair<long, float>> expected{{0, 0.3f}, {3, 1.0f}, {2, 1.0f}, {2, 1.0f}};
    EXPECT_EQ(layout.timeSteps, expected);
    layout.TSCount = 0;
    // Not even the forcing flag moves a chart with no time points, as there is no valid step to
    // clamp to.
    alpha->UpdateTimeSeriesIndex(1, 0.5f, true);
    EXPECT_EQ(layout.timeSteps.size(), 4u) << "a chart with no time points is left alone";
}

TEST_F(ChartMessages, ColourThemesGoBothWays)
{
    hub->ThemeColors = {0x111111, 0x222222};
    hub->ThemeBlend = 0.4f;
    AppCore::ChartSheet::links.themeHighlights = [] { return std::vector<int>{0xAA0000, 0xBB0000, 0xCC0000}; };
    ChartBase& chart = alpha->Layout->Details;
    // One switch per highlight. The first is on and takes the theme's colour, the second is off
    // and keeps its 2, and the third has no switch and keeps its 3.
    chart.UseHighlights = {1, 0};
    chart.ColorHighlights = {1, 2, 3};
    hub->SavedSettings.SelectedSheet = 0;
    EXPECT_EQ(alpha->ListenForMessage("UpdateColorTheme", {"ColorThemePPG", "1"}), 2);
    EXPECT_EQ(chart.ColorTheme, (std::vector<int>{0x111111, 0x222222}));
    EXPECT_FLOAT_EQ(chart.ColorSmooth, 0.4f);
    EXPECT_EQ(chart.ColorHighlights, (std::vector<int>{0xAA0000, 2, 3}));
    EXPECT_EQ(Heard("UpdateChart:CLO_Base:Alpha"), 1u);

    std::vector<std::string> set;
    // The other direction: the chart's own theme is handed to the program, recorded here as name,
    // number of colours and smoothing. std::to_string prints six decimals, hence 0.400000.
    AppCore::ChartSheet::links.setCurrentTheme = [&](const std::vector<int>& colours, const std::vector<int>&,
                                                     float smooth, const std::string& name) {
        set.push_back(name + ":" + std::to_string(colours.size()) + ":" + std::to_string(smooth));
    };
    alpha->SyncCurrentColorTheme("Alpha");
    EXPECT_EQ(set, std::vector<std::string>{"Alpha:2:0.400000"});
}

TEST_F(ChartMessages, RenamedAndDeletedSheetsReachEveryChartAlsoUnopenedOnes)
{
    Blocks::ChartSConfig* hidden = NewChart("Hidden", "Chart", "Pie");
    // No pane exists for this chart yet, so the rename has to make one before its layout can be
    // told.
    EXPECT_TRUE(sheets->GetPaneName("Hidden").empty());
    AppCore::ChartSheet::SyncRenameSheetRefs(hidden, "Sheet1", "Data");
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(hidden, false);
    ASSERT_NE(pane, nullptr) << "a pane was made for the rename";
    EXPECT_EQ(factory.log.back(), "rename Sheet1 Data");

    pane->Layout->Sources = {ChartCell("Data", 0, 0), ChartCell("Other", 1, 1)};
    AppCore::ChartSheet::SyncDeleteSheetRefs(hidden, "Data");
    // The source on the deleted sheet is dropped and the one on the other sheet stays.
    ASSERT_EQ(pane->Layout->Sources.size(), 1u);
    EXPECT_EQ(pane->Layout->Sources[0].sheet, "Other");
    EXPECT_EQ(factory.log.back(), "delete Data");
    EXPECT_TRUE(pane->Layout->EvalUpdate) << "a hidden chart waits for its first frame";
    EXPECT_EQ(Probe(*pane).fullUpdates, 0);
    // Size, slot and drawing bring the hidden pane on screen, and its first frame carries out the
    // waiting update.
    pane->UpdateDimensions(0, 0, 800, 600);
    pane->InitPane(0);
    DrawPanes({pane});
    EXPECT_EQ(Probe(*pane).fullUpdates, 1);
    // A shown chart is refreshed at once.
    AppCore::ChartSheet::SyncDeleteSheetRefs(sheets->GetHSheetP("Alpha"), "Sheet9");
    EXPECT_EQ(Probe(*alpha).fullUpdates, 1);
    EXPECT_EQ(Heard("DataChange:" + alpha->name + ":Alpha"), 1u);
}

// The last publish stays with its dashboard when the dashboard is renamed;
// the same rename reaching other charts, the names copies take and renames
// of other sheets leave it where it is.
TEST_F(ChartMessages, ARenamedDashboardKeepsItsLastPublish)
{
    Blocks::ChartSConfig* board = NewChart("Sales_Board", "Canvas", "Dashboard");
    Blocks::ChartSConfig* copy = NewChart("Board_Copy", "Canvas", "Dashboard");
    ASSERT_TRUE(board && copy);
    struct Case {
        const char* what;
        Blocks::ChartSConfig* hearing;
        std::string oldName, newName, remembered, expected;
    };
    const Case cases[] = {
        {"the dashboard renamed", board, "Dash1", "Sales_Board", "Dash1", "Sales_Board"},
        {"another chart hears it", sheets->GetHSheetP("Alpha"), "Dash1", "Sales_Board", "Dash1", "Dash1"},
        {"a copy hears of another copy's name", copy, "Dash1", "Other_Copy", "Dash1", "Dash1"},
        {"another sheet was published", board, "Dash1", "Sales_Board", "Other", "Other"},
        {"nothing was published", board, "Dash1", "Sales_Board", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is shared by all charts, so each case sets it afresh. The group and the name
        // must survive every rename.
        PublishState() = PublishNames{c.remembered, "Finance", "road"};
        AppCore::ChartSheet::SyncRenameSheetRefs(c.hearing, c.oldName, c.newName);
        EXPECT_EQ(PublishState().PublishSheet, c.expected);
        EXPECT_EQ(PublishState().PublishGroup, "Finance");
        EXPECT_EQ(PublishState().PublishName, "road");
    }
    // Leaves the shared state empty for the tests that follow.
    PublishState() = PublishNames{};
}

TEST_F(ChartMessages, AChartHiddenWhenItsSheetIsDeletedReadsAgainWhenShown)
{
    // Beta was drawn (its binding taken in), then the user turned to another tab.
    beta->ExitPane();
    beta->Layout->Sources = {ChartCell("Data", 0, 0)};
    AppCore::ChartSheet::SyncDeleteSheetRefs(sheets->GetHSheetP("Beta"), "Data");
    EXPECT_EQ(Probe(*beta).fullUpdates, 0) << "nothing is read while it is hidden";
    // Back in slot 1; the update kept back since the deletion runs in the drawing that follows.
    beta->InitPane(1);
    DrawPanes({beta});
    EXPECT_EQ(Probe(*beta).fullUpdates, 1) << "its first frame reads the chart without the deleted sheet";
    EXPECT_EQ(Heard("DataChange:" + beta->name + ":Beta"), 1u);
    DrawPanes({beta});
    EXPECT_EQ(Probe(*beta).fullUpdates, 1) << "once";
    // A shown chart reads at once, and its next frame does not read again.
    AppCore::ChartSheet::SyncDeleteSheetRefs(sheets->GetHSheetP("Alpha"), "Data");
    EXPECT_EQ(Probe(*alpha).fullUpdates, 1);
    // The update made at once also settled the waiting one, so this frame adds nothing to the
    // count.
    DrawPanes({alpha});
    EXPECT_EQ(Probe(*alpha).fullUpdates, 1);
}

// Letting go of the tables and taking them up again is tried first, and then the final release. A
// released chart answers 0 to a reconnect, where an attached one answers 1.
TEST_F(ChartMessages, AReleasedChartLetsGoOfItsTables)
{
    alpha->UnlinkFrad();
    alpha->RelinkFrad();
    {
        StdoutCapture quiet;
        alpha->Unlink(1);
    }
    EXPECT_EQ(alpha->ListenForMessage("DF_Reconnect", {}), 0);
    EXPECT_NE(alpha->Layout, nullptr) << "configuration and pair stay";
}

} // namespace
} // namespace panes_test
