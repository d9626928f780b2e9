// Dashboard widgets as the program's dataframe steps read them: WIDGET in a
// formula column takes a slider's value from the dashboard's file while the
// dashboard is closed and from the open dashboard once it is open, a step
// run again after the slider moved computes with the new value, and a run on
// a worker thread gets its answer from the main thread while the slider is
// being dragged there. A worksheet cell reading the slider through the
// program's recalculation graph takes its value, and it and what reads it
// follow each move of the slider.
#include "program/Composition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetSlider.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "formula/loop/DashEvalLoop.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

namespace {

const std::string Q = "\"";

class DashboardWidgetProgram : public ::testing::Test {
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
        dashboard = sheets->GetHSheetP("Dash");
        ASSERT_NE(dashboard, nullptr);
        ASSERT_TRUE(dashboard->IsDashboard());
    }

    // Saves the dashboard with one integer slider "Level" at `position`.
    void SaveDashboard(const std::string& position)
    {
        tarvo::test::StdoutCapture quiet;
        CLO_Dashboard dash(dashboard, 0);
        dash.Init();
        WidgetData data;
        data.SheetName = "Dash";
        data.Type = "Slider - Integer";
        data.Label = "Level";
        data.Grid = {{"0"}, {position}, {"0"}, {"100"}};
        DPaneNode pane("Level", "*", "*", "", 0);
        ASSERT_TRUE(pane.SetType("Widget"));
        pane.Stream = data.ToByteStream();
        pane.SyncCard();
        dash.PaneNodes.push_back(std::move(pane));
        dash.UpdateChildren();
        ASSERT_TRUE(dash.WriteToChartFile());
    }

    // A source table of `rows` rows and the crosslinked target "Out".
    void MakeSheets(int rows)
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Src", -1), "Src");
        std::vector<std::vector<std::string>> cells;
        for (int i = 0; i < rows; ++i)
            cells.push_back({std::to_string(i)});
        MiniFrad table = MiniFrad::GenMiniFrad("Src", {TypeInt}, cells, {"n"});
        MiniFrad stored = table.GenerateCopy("Src", sheets->DataFolder().string());
        ASSERT_TRUE(stored.Initialised);
        ImplDF::ReconnectDF("Src", &stored, "");
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Out", -1), "Out");
        TPOOL->ExecMainQueue();
    }

    // Runs the step that doubles the slider's value into column W; the
    // distinct values of W in the stored result.
    std::vector<std::string> RunStep(bool onWorker, const std::function<void()>& whileRunning = {})
    {
        std::atomic<bool> done{false};
        int status = -1;
        std::string log;
        auto run = [&] {
            DF_EvalGraph(
                "Out", {"CROSSLINK", "ADDCOLUMN"},
                {{Q + "Src" + Q}, {"W", "WIDGET(\"Dash\",\"Level\")*2", "INT"}},
                [&](int s, std::string l) {
                    status = s;
                    log = std::move(l);
                },
                4);
            done = true;
        };
        {
            tarvo::test::StdoutCapture quiet;
            if (onWorker) {
                std::thread worker(run);
                const auto deadline = std::chrono::steady_clock::now() + tarvo::test::kHangBound;
                while (!done && std::chrono::steady_clock::now() < deadline) {
                    TPOOL->ExecMainQueue();
                    if (whileRunning)
                        whileRunning();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                worker.join();
            }
            else
                run();
            TPOOL->ExecMainQueue();
        }
        EXPECT_EQ(status, 0) << log;
        MiniFrad out;
        out.Load(sheets->GetDSheetP("Out"), sheets->DataFolder().string(), true);
        std::vector<std::string> distinct;
        for (int64_t row = 0; row < out.NbRows; ++row) {
            std::string text;
            out.ToString(out.NbCols - 1, row, text);
            if (distinct.empty() || distinct.back() != text)
                distinct.push_back(text);
        }
        EXPECT_EQ(out.NbRows, rows);
        return distinct;
    }

    static WidgetCard& CardOf(CLO_Dashboard& dash)
    {
        for (DPaneNode& pane : dash.PaneNodes)
            if (pane.Name == "Level")
                return dynamic_cast<WidgetCard&>(*pane.Card);
        throw std::runtime_error("no slider");
    }
    static WidgetSlider& SliderOf(CLO_Dashboard& dash) { return dynamic_cast<WidgetSlider&>(*CardOf(dash).Widget); }

    Tarvo::Program program;
    Blocks::SheetManager* sheets = nullptr;
    Blocks::ChartSConfig* dashboard = nullptr;
    // Enough rows for the formula column to run on several threads.
    const int rows = 20000;
};

TEST_F(DashboardWidgetProgram, AStepReadsTheSliderAndRecomputesWhenItMoves)
{
    SaveDashboard("21");
    MakeSheets(rows);
    EXPECT_EQ(RunStep(false), (std::vector<std::string>{"42"})) << "the closed dashboard's file answers";

    auto open = std::make_unique<CLO_Dashboard>(dashboard, 0);
    {
        tarvo::test::StdoutCapture quiet;
        open->Init();
    }
    WidgetSlider& slider = SliderOf(*open);
    slider.Values[0] = 33.6f; // dragged
    EXPECT_EQ(RunStep(false), (std::vector<std::string>{"66"})) << "the open dashboard answers";
    slider.Values[0] = 5.0f;
    EXPECT_EQ(RunStep(false), (std::vector<std::string>{"10"})) << "the step recomputes with the moved slider";
}

TEST_F(DashboardWidgetProgram, ARunOnAWorkerAsksTheMainThreadWhileTheSliderIsDragged)
{
    SaveDashboard("1");
    MakeSheets(rows);
    auto open = std::make_unique<CLO_Dashboard>(dashboard, 0);
    {
        tarvo::test::StdoutCapture quiet;
        open->Init();
    }
    WidgetSlider& slider = SliderOf(*open);
    float position = 1.0f;
    const std::vector<std::string> values = RunStep(true, [&] {
        position = position >= 99.0f ? 1.0f : position + 1.0f;
        slider.Values[0] = position;
    });
    ASSERT_EQ(values.size(), 1u) << "one run reads one value for every row";
    const int doubled = std::stoi(values[0]);
    EXPECT_EQ(doubled % 2, 0);
    EXPECT_GE(doubled, 2);
    EXPECT_LE(doubled, 198);
}

TEST_F(DashboardWidgetProgram, AWorksheetCellTakesTheSlidersValueAndFollowsItsMoves)
{
    SaveDashboard("75");
    const std::string sheet = sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet9", -1);
    Blocks::TileCache& tiles = sheets->Tiles();
    ASSERT_TRUE(tiles.Connect(sheet, 40, 200));
    DASHEVAL::DashEvalLoop& graph = DASHEVAL::DashEvalLoop::ELoop();
    // C4 and C5 read the slider, C6 reads C4, and C7 reads nothing that moves.
    graph.SetupEval(sheet, true);
    tiles.SetCellsValue(sheet, 2, 3,
                        Blocks::CellGrid{{"=WIDGET(\"Dash\",\"Level\")*1000"}, {"=WIDGET(\"Dash\",\"Level\")"},
                                         {"=C4+1"}, {"=2*3"}},
                        true);
    graph.RunEval();
    auto shown = [&] {
        std::vector<std::string> values;
        for (int64_t row = 3; row <= 6; ++row)
            values.push_back(tiles.GetCellValue(sheet, 2, row));
        return values;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"75000", "75", "75001", "6"})) << "the closed dashboard's file answers";

    auto open = std::make_unique<CLO_Dashboard>(dashboard, 0);
    {
        tarvo::test::StdoutCapture quiet;
        open->Init();
    }
    WidgetCard& card = CardOf(*open);
    WidgetSlider& slider = SliderOf(*open);
    card.NoteValue(); // the first draw
    EXPECT_EQ(shown()[0], "75000") << "showing the dashboard moves nothing";

    // The value typed into the slider's edit box, then a drag.
    struct Move {
        std::function<void()> move;
        std::vector<std::string> expected;
    };
    const std::vector<Move> moves = {
        {[&] { ASSERT_TRUE(slider.ConfirmEdit("30")); }, {"30000", "30", "30001", "6"}},
        {[&] { slider.Values[0] = 42.0f; }, {"42000", "42", "42001", "6"}},
        {[&] { ASSERT_TRUE(slider.ConfirmEdit("500")); }, {"100000", "100", "100001", "6"}}, // kept to its greatest
    };
    for (const Move& step : moves) {
        step.move();
        card.NoteValue();
        EXPECT_EQ(shown(), step.expected);
    }

    // A cell that stops reading the slider keeps what it holds.
    graph.SetupEval(sheet, true);
    tiles.SetCellsValue(sheet, 2, 4, Blocks::CellGrid{{"7"}}, true);
    graph.RunEval();
    slider.Values[0] = 12.0f;
    card.NoteValue();
    EXPECT_EQ(shown(), (std::vector<std::string>{"12000", "7", "12001", "6"}));

    // A row inserted above moves the cells; the graph follows on the pool's
    // ordered thread while this thread waits for it, and the moved formulas
    // still read the slider.
    ASSERT_TRUE(tiles.InsertRows(sheet, {{0, 0}}));
    tiles.WaitForFollowUps();
    std::vector<std::string> moved;
    for (int64_t row = 4; row <= 7; ++row)
        moved.push_back(tiles.GetCellValue(sheet, 2, row));
    EXPECT_EQ(moved, (std::vector<std::string>{"12000", "7", "12001", "6"}));
    slider.Values[0] = 3.0f;
    card.NoteValue();
    EXPECT_EQ(tiles.GetCellValue(sheet, 2, 4), "3000") << "the moved cell is still known to read the slider";
}

} // namespace
