// The toolbar's "Run CrossDF" in the real window runs the data node the user
// sees: a node shown first ("Earlier") and then left for another node keeps
// its pane (hidden panes stay bound), and the Run, which goes to the panes in
// turn, passes it by and runs the node now shown, not the hidden one.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "program/support/CrossLinkNode.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"
#include "ui/context/UIStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

TEST(RunShownNodeWindow, TheToolbarsRunRunsTheNodeShownNotTheOneShownBeforeIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}};
    for (int r = 1; r <= 12; ++r)
        table.Columns[0].Cells.push_back(std::to_string(r * 10));
    const std::string node = tarvo::test::MakeCrossLinkNode(table);
    ASSERT_EQ(node, "Node");
    // The node shown first, made last: its tab is the one the window opens on.
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Earlier", -1), "Earlier");
    sheets.GetDSheetP("Earlier")->IDEHeight = 120;
    for (const char* sheet : {"Node", "Earlier"})
        std::ofstream(sheets.DataFolder() / (std::string(sheet) + ".formula")) << "CROSSLINK(\"Src\")";
    DataGraph()->BuildGraph();
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool earlierShown = false, nodeShown = false, ran = false;
    int64_t nodeRows = -1, earlierRows = -1;
    std::string earlierOutput, state, placed;
    ImRect button;
    std::thread watcher([&] {
        const auto current = [](const std::string& sheet) {
            const AppCore::DataSheet* pane = AppCore::DataSheetPaneOf(sheet);
            return pane && pane->Linked && pane->IsCurrentPane && pane->sizeX > 0;
        };
        frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Earlier", -1); });
        earlierShown = frames::WaitFor(*pipelines, [&] { return current("Earlier"); });
        frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Node", -1); });
        AppCore::DataSheet* pane = nullptr;
        AppCore::TButtonBar* toolbar = nullptr;
        nodeShown = earlierShown && tarvo::test::WaitForCrossLinkNode(*pipelines, node, pane, toolbar) &&
                    frames::WaitFor(*pipelines, [&] { return current("Node"); });
        if (nodeShown) {
            frames::OnMain(*pipelines, [&] {
                // The code read again now that the recipes are known.
                pane->LoadDFE();
                for (const AppCore::TButtonBar::Placed& p : toolbar->PlacedThisFrame) {
                    placed += p.word + " ";
                    if (p.word == "Run CrossDF")
                        button = p.rect;
                }
            });
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            pointer.Click(button.GetCenter().x, button.GetCenter().y);
            ran = frames::WaitFor(*pipelines, [&] {
                return pane->DFEditors.OutputMap.GetText().find("[COMPLETE]") != std::string::npos &&
                       pane->RowCount == 12;
            });
        }
        frames::OnMain(*pipelines, [&] {
            Blocks::SheetManager& s = *Blocks::SMGR();
            nodeRows = int64_t(s.GetDSheetP("Node")->NbRows);
            earlierRows = int64_t(s.GetDSheetP("Earlier")->NbRows);
            const GlobalGraph* graph = DataGraph();
            earlierOutput = graph->Nodes[size_t(graph->IndexFromDFName("Earlier"))].EvalMsg;
            const AppCore::DataSheet* shown = AppCore::DataSheetPaneOf("Node");
            state = "output \"" + (shown ? shown->DFEditors.OutputMap.GetText() : std::string()) + "\", status \"" +
                    UILib::UIGetStatusMessage().text + "\", graph evaluating " +
                    std::to_string(graph->Evaluating.load()) + ", run waiting " +
                    std::to_string(shown && shown->RunWaiting) + ", selected " + s.GetSelectedPane().front() +
                    ", bar mode " + std::to_string(AppCore::ADIO->ButtonBarMode);
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(earlierShown) << "the first node was drawn as the current pane";
    ASSERT_TRUE(nodeShown) << "then the other node, with the toolbar's DATA NODE buttons";
    EXPECT_TRUE(ran) << "Run ran the node shown; it has " << nodeRows << " rows; " << state << "; buttons " << placed
                     << "; pressed at " << button.GetCenter().x << "," << button.GetCenter().y;
    EXPECT_EQ(nodeRows, 12);
    EXPECT_EQ(earlierRows, 0) << "the hidden node did not run: " << earlierOutput;
    EXPECT_EQ(earlierOutput, "");
}

} // namespace
