// The toolbar's "Run CrossDF" in the real window runs the data node the user
// sees: a node shown first ("Earlier") and then left for another node keeps
// its pane (hidden panes stay bound), and the Run, which goes to the panes in
// turn, passes it by and runs the node now shown, not the hidden one. A Run
// pressed while the data graph reads a live sheet waits for the read, says
// so, and runs after it.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "program/support/CrossLinkNode.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/ProgramFrames.h"
#include "support/LiveGraphNode.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/UIStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

constexpr int kNodeRows = 12;

// A new project holding the source "Src" of kNodeRows amounts and two nodes over
// it, "Node" and "Earlier", whose tab the window opens on (made last), with
// the window open. False when a sheet could not be made.
bool StartWithTwoNodes(Tarvo::Program& program)
{
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}};
    for (int r = 1; r <= kNodeRows; ++r)
        table.Columns[0].Cells.push_back(std::to_string(r * 10));
    if (tarvo::test::MakeCrossLinkNode(table) != "Node" ||
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Earlier", -1) != "Earlier")
        return false;
    sheets.GetDSheetP("Earlier")->IDEHeight = 120;
    for (const char* sheet : {"Node", "Earlier"})
        std::ofstream(sheets.DataFolder() / (std::string(sheet) + ".formula")) << "CROSSLINK(\"Src\")";
    DataGraph()->BuildGraph();
    frames::OpenWindowWithoutConnectPage(program);
    return program.Pipelines() != nullptr;
}

// The sheet's pane is drawn, bound, as the current pane (main thread).
bool ShownAsCurrent(const std::string& sheet)
{
    const AppCore::DataSheet* pane = AppCore::DataSheetPaneOf(sheet);
    return pane && pane->Linked && pane->IsCurrentPane && pane->sizeX > 0;
}

// Where the toolbar drew its "Run CrossDF" in the last frame, and every word
// it drew (main thread).
ImRect RunButton(const AppCore::TButtonBar& toolbar, std::string& words)
{
    ImRect button;
    for (const AppCore::TButtonBar::Placed& p : toolbar.PlacedThisFrame) {
        words += p.word + " ";
        if (p.word == "Run CrossDF")
            button = p.rect;
    }
    return button;
}

TEST(RunShownNodeWindow, TheToolbarsRunRunsTheNodeShownNotTheOneShownBeforeIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    ASSERT_TRUE(StartWithTwoNodes(program));
    AppCore::PipelineManager* pipelines = program.Pipelines();
    const std::string node = "Node";

    bool earlierShown = false, nodeShown = false, ran = false;
    int64_t nodeRows = -1, earlierRows = -1;
    std::string earlierOutput, state, placed;
    ImRect button;
    std::thread watcher([&] {
        frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Earlier", -1); });
        earlierShown = frames::WaitFor(*pipelines, [&] { return ShownAsCurrent("Earlier"); });
        frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Node", -1); });
        AppCore::DataSheet* pane = nullptr;
        AppCore::TButtonBar* toolbar = nullptr;
        nodeShown = earlierShown && tarvo::test::WaitForCrossLinkNode(*pipelines, node, pane, toolbar) &&
                    frames::WaitFor(*pipelines, [&] { return ShownAsCurrent("Node"); });
        if (nodeShown) {
            frames::OnMain(*pipelines, [&] {
                // The code read again now that the recipes are known.
                pane->LoadDFE();
                button = RunButton(*toolbar, placed);
            });
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            pointer.Click(button.GetCenter().x, button.GetCenter().y);
            ran = frames::WaitFor(*pipelines, [&] {
                return pane->DFEditors.OutputMap.GetText().find("[COMPLETE]") != std::string::npos &&
                       pane->RowCount == kNodeRows;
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
    EXPECT_EQ(nodeRows, kNodeRows);
    EXPECT_EQ(earlierRows, 0) << "the hidden node did not run: " << earlierOutput;
    EXPECT_EQ(earlierOutput, "");
}

// The server as a live sheet's read reaches it: the query is kept and
// answered when the test says so.
class HeldQueries : public ImplDF::LiveQuerySender {
public:
    bool Connected() override { return true; }
    bool Send(const ImplDF::LiveQuery&, std::function<void(ByteStream&)>,
              std::function<void(const std::string&)> onFailure) override
    {
        std::lock_guard<std::mutex> hold(lock);
        fail = std::move(onFailure);
        return true;
    }
    void Answer(const std::string& error)
    {
        std::function<void(const std::string&)> answer;
        {
            std::lock_guard<std::mutex> hold(lock);
            answer = std::move(fail);
        }
        if (answer)
            answer(error);
    }

private:
    std::mutex lock;
    std::function<void(const std::string&)> fail;
};

// A Run pressed while the data graph reads a live sheet (as after an upload)
// is not dropped: the status line says it waits, and the node runs once the
// read has ended.
TEST(RunShownNodeWindow, ARunPressedWhileTheGraphReadsSaysSoAndRunsOnceTheReadEnds)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    ASSERT_TRUE(StartWithTwoNodes(program));
    AppCore::PipelineManager* pipelines = program.Pipelines();
    HeldQueries server;
    ImplDF::LiveQuerySender* before = nullptr;
    const std::string shot = tarvo::test::ShotPath("run_waits_for_the_data_graph.png");
    bool nodeShown = false, busy = false, waited = false, ran = false;
    long rowsWhileBusy = -1;
    std::string status, placed;
    std::thread watcher([&] {
        frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Node", -1); });
        AppCore::DataSheet* pane = nullptr;
        AppCore::TButtonBar* toolbar = nullptr;
        nodeShown = tarvo::test::WaitForCrossLinkNode(*pipelines, "Node", pane, toolbar) &&
                    frames::WaitFor(*pipelines, [&] { return ShownAsCurrent("Node"); });
        if (!nodeShown)
            return program.RequestQuit();
        ImRect button;
        frames::OnMain(*pipelines, [&] {
            pane->LoadDFE();
            button = RunButton(*toolbar, placed);
            // A live sheet read as after an upload, its reply held back.
            before = ImplDF::InstalledLiveQuerySender();
            ImplDF::InstallLiveQuerySender(&server);
            GlobalGraph& graph = *DataGraph();
            tarvo::test::AddLiveGraphNode(graph, "Feed", {"tarvo", "main"}, {"SELECT", "*", "FROM", "feed", ";"});
            graph.UpdateChildren();
            graph.EvalNodeByName("Feed");
            busy = graph.Evaluating.load();
        });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.Click(button.GetCenter().x, button.GetCenter().y);
        waited = frames::WaitFor(*pipelines, [&] {
            status = UILib::UIGetStatusMessage().text;
            rowsWhileBusy = pane->RowCount;
            return pane->RunWaiting;
        });
        frames::WaitFrames(*pipelines, 3);
        std::system(("import -window root '" + shot + "' 2>/dev/null").c_str());
        server.Answer("E1 - the read ended");
        ran = frames::WaitFor(*pipelines, [&] {
            return !pane->RunWaiting && pane->RowCount == kNodeRows &&
                   pane->DFEditors.OutputMap.GetText().find("[COMPLETE]") != std::string::npos;
        });
        frames::OnMain(*pipelines, [&] { ImplDF::InstallLiveQuerySender(before); });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(nodeShown);
    ASSERT_TRUE(busy) << "the live sheet's read keeps the graph busy";
    ASSERT_TRUE(waited) << "the Run waits; buttons " << placed;
    EXPECT_EQ(status, "Node: Run waits for the data graph's run under way and starts once it ends") << shot;
    EXPECT_EQ(rowsWhileBusy, 0) << "nothing ran over the read";
    EXPECT_TRUE(ran) << "the waiting Run ran once the read ended";
}

} // namespace
