// The real window: a slider read by a node's step, by the card summing that
// node and by a worksheet cell; the slider moved, the project saved and
// opened again in a new start. The reopened project is one state: the
// slider is at its dashboard file's value and the node, the card and the
// cell are computed from that value, whatever the saved results held.
#include "program/Composition.h"
#include "program/support/CrossLinkNode.h"
#include "program/support/DashboardWindowSupport.h"
#include "tests/dashboards/panes/StreamHelpers.h"

#include "app/c_PipelineManager.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetSlider.h"
#include "dataframe/graph/DF_Graph.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

// Named, not anonymous: batched with the other window tests.
namespace widget_reopen_window {

namespace frames = tarvo::test::frames;
namespace fs = std::filesystem;

// One object fills the source table and also works out the expected row count and sum, so data and
// expectations change together.
const tarvo::test::RepeatingQty kSource{1200};

// One reading of everything that depends on the slider. The defaults describe a state that Agrees
// refuses, so a part that could not be read never passes as a match.
struct Seen {
    std::string sliderPane;
    double slider = -1.0;
    int64_t nodeRows = -1;
    std::string cardLine;
    std::string cell; // the worksheet cell reading the slider
    bool graphBusy = true;
};

// The slider is found by its kind, since the second start has a new dashboard object and no pane
// name at hand. The first match wins; without one, the name is left as it was. The card still
// belongs to its pane.
WidgetCard* SliderCard(CLO_Dashboard& dash, std::string& pane)
{
    for (DPaneNode& node : dash.PaneNodes)
        if (auto* card = dynamic_cast<WidgetCard*>(node.Card.get()))
            if (dynamic_cast<WidgetSlider*>(card->Widget.get())) {
                pane = node.Name;
                return card;
            }
    return nullptr;
}

// Runs on the main thread, where these objects live, so one call sees them all between two frames.
Seen Look()
{
    Seen seen;
    if (CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash")) {
        if (WidgetCard* card = SliderCard(*dash, seen.sliderPane))
            seen.slider = dynamic_cast<WidgetSlider&>(*card->Widget).Values[0];
        // The dashboard here has one summary card; with several, the last would win.
        for (DPaneNode& p : dash->PaneNodes)
            if (auto* card = dynamic_cast<SummaryCard*>(p.Card.get()))
                seen.cardLine = card->Lines[1];
    }
    if (const Blocks::DataSConfig* node = Blocks::SMGR()->GetDSheetP("Node"))
        seen.nodeRows = static_cast<int64_t>(node->NbRows);
    seen.cell = Blocks::SMGR()->Tiles().GetCellValue("Cells", 0, 0);
    GlobalGraph* graph = DataGraph();
    // A missing graph counts as busy, so a wait goes on instead of accepting values that nothing
    // has computed.
    seen.graphBusy = !graph || graph->Evaluating.load();
    return seen;
}

// The node, the card and the cell all computed from the slider's value.
bool Agrees(const Seen& seen)
{
    // The cell's text is compared as "%g" writes it: 50.0 gives "50" and 62.5 gives "62.5", while
    // std::to_string would give "50.000000" and never match.
    char text[32];
    std::snprintf(text, sizeof text, "%g", seen.slider);
    // Each reader is held against the slider, not against the other readers, so values that agree
    // on an old position still fail. The test for zero or more keeps out the -1 of a slider not
    // found.
    return !seen.graphBusy && seen.slider >= 0 && seen.nodeRows == kSource.RowsBelow(seen.slider) &&
           seen.cardLine == kSource.SumBelow(seen.slider) && seen.cell == text;
}

TEST(WidgetReopenWindow, AMovedSliderSavedAndOpenedAgainAgreesWithTheNodeTheCardAndTheCell)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const fs::path copy = tarvo::test::ScratchDir("widget_reopen") / "Project";
    Seen moved, reopened;
    bool made = false, agreedMoved = false, saved = false, agreedReopened = false;
    {
        // The first program lives in its own block and is gone before the second one is built;
        // only the copy's path and the readings outlive it.
        Tarvo::Program program;
        frames::StartNew(program);
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1),
                  "Dash");
        ASSERT_EQ(frames::NewConnectedWorksheet("Cells"), "Cells");
        ASSERT_EQ(tarvo::test::MakeCrossLinkNode(kSource.Table()), "Node");
        frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        // The assertions that can leave the test are all above this line, as a thread still
        // running must not go out of scope.
        std::thread watcher([&] {
            frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Dash", -1); });
            AppCore::ChartSheet* pane = dashboard_window::WaitForDashboard(*pipelines);
            if (!pane)
                return program.RequestQuit();
            dashboard_window::SplitDashboard(*pipelines, *pane, [&](CDR_Dashboard&, CLO_Dashboard& layout) {
                CLO_Dashboard* dash = &layout;
                if (dash->PaneNodes.size() < 3)
                    return;
                DPaneNode& widget = dash->PaneNodes[1];
                // The filter and the cell use this same text, so both read one widget. For a pane
                // named P the filter becomes A1<WIDGET("Dash","P") and the cell
                // =WIDGET("Dash","P").
                const std::string read = "WIDGET(\"Dash\",\"" + widget.Name + "\")";
                widget.SetType("Widget");
                // The slider starts at 50 in a range of 0 to 100. Type and stream are set before
                // SyncCard, which brings the card in line with them.
                widget.Stream = dashtest::WidgetSettings("Slider", {{"0"}, {"50"}, {"0"}, {"100"}}).ToByteStream();
                widget.SyncCard();
                dash->MarkEdited();
                // The sum is placed before the file is written, so the file holds this card as
                // well as the slider.
                dash->SetCardData(1, "=SUM(Node!A:A)", 2);
                // The dashboard's file holds the slider at 50.
                dash->WriteToChartFile();
                if (!tarvo::test::FilterNodeBy("A1<" + read))
                    return;
                DASHEVAL::DashEvalLoop& loop = DASHEVAL::DashEvalLoop::ELoop();
                loop.SetupEval("Cells", true);
                // The formula is written between the loop's set-up and its run, so that this run
                // already covers the cell.
                Blocks::SMGR()->Tiles().SetCellsValue("Cells", 0, 0, Blocks::CellGrid{{"=" + read}}, true);
                loop.RunEval();
                made = true;
            });
            if (!made)
                return program.RequestQuit();
            // Lets everything settle at 50 first, so that agreement at 75 can only come from the
            // move.
            frames::WaitFor(*pipelines, [&] { return Agrees(Look()); });
            // The user moves the slider to 75.
            frames::OnMain(*pipelines, [&] {
                std::string name;
                if (WidgetCard* card = SliderCard(*CLO_Dashboard::GetPtr("Dash"), name)) {
                    dynamic_cast<WidgetSlider&>(*card->Widget).Values[0] = 75.0f;
                    // Changing the value alone tells nobody; this call passes it on to the sheets
                    // that read the widget.
                    card->NoteValue();
                }
            });
            agreedMoved = frames::WaitFor(*pipelines, [&] {
                moved = Look();
                // Agreement alone would already hold at 50, before the move has gone through. 75
                // is exact in a float, so the plain comparison is sound.
                return Agrees(moved) && moved.slider == 75.0;
            });
            // The dashboard's file was written at 50 and the test does not write it again after
            // the move, while the node and the cell now hold results for 75. Opening this copy has
            // to settle that difference.
            frames::OnMain(*pipelines, [&] { saved = dashboard_window::SaveProjectCopy(copy); });
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
    }
    ASSERT_TRUE(made) << "the dashboard, the node, the card and the cell";
    ASSERT_TRUE(agreedMoved) << moved.slider << " " << moved.nodeRows << " " << moved.cardLine << " " << moved.cell;
    ASSERT_TRUE(saved);
    {
        Tarvo::Program again;
        frames::StartNew(again);
        // The project is opened and its dashboard selected before the window opens, so the first
        // frames already work on the reopened state.
        ASSERT_TRUE(Blocks::SMGR()->OpenProject(copy.string(), 0));
        Blocks::SMGR()->SelectTabName("Dash", -1);
        frames::OpenWindowWithoutConnectPage(again);
        AppCore::PipelineManager* second = again.Pipelines();
        ASSERT_NE(second, nullptr);
        std::thread look([&] {
            // The reading is stored on every try, so after a time-out the message below shows the
            // last state seen.
            if (dashboard_window::WaitForDashboard(*second))
                agreedReopened = frames::WaitFor(*second, [&] { return Agrees(reopened = Look()); });
            again.RequestQuit();
        });
        again.Run();
        look.join();
    }
    // The slider opens at its file's value, and everything reading it follows.
    EXPECT_TRUE(agreedReopened) << "slider " << reopened.slider << ", node rows " << reopened.nodeRows << ", card "
                                << reopened.cardLine << ", cell " << reopened.cell;
    // Agrees would also accept a project that came back at 75 throughout; these fixed values tie
    // the result to the position in the dashboard's file.
    EXPECT_EQ(reopened.slider, 50.0);
    EXPECT_EQ(reopened.nodeRows, kSource.RowsBelow(50.0));
    EXPECT_EQ(reopened.cardLine, kSource.SumBelow(50.0));
    EXPECT_EQ(reopened.cell, "50");
}

} // namespace widget_reopen_window
