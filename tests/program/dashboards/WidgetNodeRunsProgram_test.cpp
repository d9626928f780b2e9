// The program's run of the data sheets that read a widget, after the widget
// moves: the moves of one frame give one run after it, outside the draw; a
// live sheet's evaluation holding the graph puts the run off until it lets
// go; a graph that stays busy past the reply time-out leaves the run undone
// and says so.
#include "program/Composition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetSlider.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "support/Patience.h"
#include "support/ReportCapture.h"
#include "support/TestEnv.h"
#include "tests/dashboards/panes/StreamHelpers.h"

namespace {

class WidgetNodeRunsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvo::test::StdoutCapture quiet;
        const char* argv[] = {"tarvo", "-new"};
        program.Start(2, argv);
        sheets = Blocks::SMGR();
        ASSERT_NE(sheets, nullptr);
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1),
                  "Dash");
        Blocks::ChartSConfig* config = sheets->GetHSheetP("Dash");
        ASSERT_NE(config, nullptr);
        dash = std::make_unique<CLO_Dashboard>(config, 0);
        dash->Init();
        DPaneNode pane("Level", "*", "*", "", 0);
        ASSERT_TRUE(pane.SetType("Widget"));
        pane.Stream = dashtest::WidgetSettings("Slider", {{"0"}, {"50"}, {"0"}, {"100"}}).ToByteStream();
        pane.SyncCard();
        dash->PaneNodes.push_back(std::move(pane));
        dash->UpdateChildren();
        card = dynamic_cast<WidgetCard*>(dash->PaneNodes.back().Card.get());
        ASSERT_NE(card, nullptr);
        card->NoteValue(); // the first draw

        // Src holds 10, 20, ... 100; Node keeps the rows below the slider.
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Src", -1), "Src");
        std::vector<std::vector<std::string>> cells;
        for (int i = 1; i <= 10; ++i)
            cells.push_back({std::to_string(10 * i)});
        MiniFrad stored =
            MiniFrad::GenMiniFrad("Src", {TypeInt}, cells, {"n"}).GenerateCopy("Src", sheets->DataFolder().string());
        ASSERT_TRUE(stored.Initialised);
        ImplDF::ReconnectDF("Src", &stored, "");
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Node", -1), "Node");
        graph = DataGraph();
        ASSERT_NE(graph, nullptr);
        graph->BuildGraph();
        const int32_t node = graph->IndexFromDFName("Node");
        ASSERT_GT(node, 0);
        graph->DeleteChildren(node, GGNode::Operation);
        graph->AddNode(">Op", node, GGNode::Operation, "CROSSLINK");
        graph->Nodes.back().Args = {"\"Src\""};
        graph->AddNode(">Op", static_cast<int32_t>(graph->Nodes.size()) - 1, GGNode::Operation, "FILTERIF");
        graph->Nodes.back().Args = {"A1<WIDGET(\"Dash\",\"Level\")"};
        Pump();
    }
    void TearDown() override
    {
        tarvo::test::StdoutCapture quiet;
        dash.reset();
        Pump();
    }

    void Pump()
    {
        tarvo::test::StdoutCapture quiet;
        TPOOL->ExecMainQueue();
    }
    // The slider moved, as a drag in one frame moves it.
    void Move(float to)
    {
        dynamic_cast<WidgetSlider&>(*card->Widget).Values[0] = to;
        card->NoteValue();
    }
    int64_t NodeRows() const { return sheets->GetDSheetP("Node")->NbRows; }
    // Polls the main queue until the node holds that many rows; false only
    // at the bound a hang reaches.
    bool PumpUntilRows(int64_t rows)
    {
        return tarvo::test::PollUntil([&] { return NodeRows() == rows; }, [&] { Pump(); },
                                      std::chrono::milliseconds(5));
    }

    Tarvo::Program program;
    Blocks::SheetManager* sheets = nullptr;
    GlobalGraph* graph = nullptr;
    std::unique_ptr<CLO_Dashboard> dash;
    WidgetCard* card = nullptr;
};

TEST_F(WidgetNodeRunsProgram, TheMovesOfAFrameRunTheNodeOnceAfterIt)
{
    Move(35.0f);
    Move(45.0f);
    EXPECT_NE(NodeRows(), 4) << "nothing runs inside the draw";
    Pump();
    EXPECT_TRUE(PumpUntilRows(4)) << "one run, at the last value of the frame";
    Move(75.0f);
    Pump();
    EXPECT_TRUE(PumpUntilRows(7));
}

TEST_F(WidgetNodeRunsProgram, ALiveEvaluationPutsTheRunOffUntilItEnds)
{
    graph->Evaluating = true;
    Move(35.0f);
    Pump();
    EXPECT_NE(NodeRows(), 3) << "the graph is held by a live sheet";
    graph->Evaluating = false;
    EXPECT_TRUE(PumpUntilRows(3)) << "the run comes once the graph is free";
}

TEST_F(WidgetNodeRunsProgram, AGraphBusyPastTheReplyTimeOutLeavesTheRunAndSaysSo)
{
    tarvo::test::ReportCapture reports(Report::Level::Warning);
    graph->ReplyTimeout = std::chrono::milliseconds(0);
    graph->Evaluating = true;
    Move(35.0f);
    const bool told = tarvo::test::PollUntil(
        [&] { return reports.Texts(Report::Level::Warning).find("Node") != std::string::npos; }, [&] { Pump(); },
        std::chrono::milliseconds(5));
    graph->Evaluating = false;
    ASSERT_TRUE(told);
    EXPECT_EQ(reports.Texts(Report::Level::Warning),
              "Not run again after the widget moved, the data graph stayed busy: Node; run these sheets again to see "
              "the widget's value\n");
    // The next move asks for a run again.
    Move(55.0f);
    EXPECT_TRUE(PumpUntilRows(5));
}

} // namespace
