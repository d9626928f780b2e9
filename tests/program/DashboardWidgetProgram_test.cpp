// Dashboard widgets as the program's dataframe steps read them: WIDGET in a
// formula column takes a slider's value from the dashboard's file while the
// dashboard is closed and from the open dashboard once it is open, a step
// run again after the slider moved computes with the new value, and a run on
// a worker thread gets its answer from the main thread while the slider is
// being dragged there.
#include "program/Composition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ch_ThreadPool.h"
#include "dashboards/CLO_Dashboard.h"
#include "dashboards/WidgetCard.h"
#include "dashboards/WidgetSlider.h"
#include "data/ColumnTypes.h"
#include "data/MiniFrad.h"
#include "dataframe/DF_Pipeline.h"
#include "sheets/DataSConfig.h"
#include "sheets/SConfig.h"
#include "sheets/SheetManager.h"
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

    static WidgetSlider& SliderOf(CLO_Dashboard& dash)
    {
        for (DPaneNode& pane : dash.PaneNodes)
            if (pane.Name == "Level")
                return dynamic_cast<WidgetSlider&>(*dynamic_cast<WidgetCard&>(*pane.Card).Widget);
        throw std::runtime_error("no slider");
    }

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

} // namespace
