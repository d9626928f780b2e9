// The whole program as a user tours it, in the test build with its address
// and undefined-behaviour sanitizers: every kind of chart the new-chart menu
// makes, charts fed from worksheet cells, a 3-D scatter and a dashboard, each
// shown until it draws; then the project saved and opened again from its copy
// while a chart sheet is shown, and every sheet shown once more. A sanitizer
// report ends the run as a failure.
#include "program/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/records/ChartBase.h"
#include "charts/records/ChartTypeRecords.h"
#include "charts/records/SheetChart.h"
#include "interaction/DataPopUpSeams.h"
#include "panes/ChartSheet.h"
#include "sheets/SConfig.h"
#include "sheets/SheetManager.h"
#include "sheets/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

using ProjectTourWindow = WorksheetChartWindow;

// Shows the sheet and waits until its chart pane has read and laid out its chart.
bool ShowTourChart(AppCore::PipelineManager& pipelines, const std::string& name)
{
    frames::OnMain(pipelines, [&] {
        Blocks::SMGR()->requestedTabName = name;
        Blocks::SMGR()->Dispatch();
    });
    return frames::WaitFor(pipelines,
                           [&] { return tarvo::test::ChartPaneReady(AppCore::ChartSheet::GetChartSheetPtr(name, false)); }) &&
           frames::WaitFrames(pipelines, 5);
}

std::vector<std::string> ChartSheetNames()
{
    std::vector<std::string> names;
    for (const Blocks::ChartSConfig* config : Blocks::SMGR()->ChartSheets)
        if (config)
            names.push_back(config->Name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ProjectTourWindow, EveryChartKindADashboardASaveAndAReopenRunClean)
{
    if (SetUpStopped())
        return;
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    Blocks::TileCache& tiles = sheets.Tiles();
    // A1:A6 words, B and C amounts, D to F membership marks.
    const char* const words[] = {"north", "south", "east", "west", "up", "down"};
    for (int row = 0; row < 6; ++row) {
        tiles.SetCell(sheet, 0, row, words[row]);
        tiles.SetCell(sheet, 1, row, std::to_string(45 - row * 7));
        tiles.SetCell(sheet, 2, row, std::to_string(row * 3 + 1));
        for (int set = 0; set < 3; ++set)
            tiles.SetCell(sheet, 3 + set, row, (row + set) % 2 ? "1" : "0");
    }
    using Kind = Blocks::NewChartKind;
    std::vector<std::string> made;
    for (Kind kind : {Kind::Scatter, Kind::Line, Kind::Bar, Kind::Pie, Kind::Venn, Kind::Map, Kind::Bubble,
                      Kind::WordCloud})
        made.push_back(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0,
                                       {"", Blocks::NewChartCategory(kind), Blocks::NewChartType(kind)}, "", -1));
    made.push_back(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "ScatterPlot3D"}, "", -1));
    made.push_back(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1));

    BarChartData bars;
    bars.Name = "Amounts";
    bars.Labels = "=Sheet1!A1:A6";
    bars.Values = "=Sheet1!B1:B6";
    VennData sets;
    sets.Values = {"=Sheet1!D1:D6", "=Sheet1!E1:E6", "=Sheet1!F1:F6"};
    VennData amounts;
    amounts.Values = {"=Sheet1!B1:B6", "=Sheet1!C1:C6", ""};
    WordCloudData cloud;
    cloud.Words = "=Sheet1!A1:A6";
    cloud.Freqs = "=Sheet1!B1:B6";
    Blocks::SheetChart charts;
    for (Blocks::ChartSConfig* config :
         {charts.MakeChartSheet("Chart", ChartBase("Bar", "Fed"), std::vector<BarChartData>{bars}, BarChartFormat(), 0,
                                false),
          charts.MakeChartSheet("Canvas", ChartBase("Venn", "Marks"), std::vector<VennData>{sets}, VennFormat(), 0,
                                false),
          charts.MakeChartSheet("Canvas", ChartBase("Venn", "Amounts"), std::vector<VennData>{amounts}, VennFormat(),
                                0, false),
          charts.MakeChartSheet("Canvas", ChartBase("WordCloud", "Words"), std::vector<WordCloudData>{cloud},
                                WordCloudFormat(), 0, false)})
        made.push_back(config ? config->Name : "");
    ASSERT_EQ(std::count(made.begin(), made.end(), ""), 0) << "every chart sheet was made";

    const fs::path copy = tarvo::test::ScratchDir("tour") / "Project";
    fs::remove_all(copy);
    std::vector<std::string> shown, reshown, before, after;
    bool saved = false, reopened = false;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        for (const std::string& name : made)
            if (ShowTourChart(*pipelines, name))
                shown.push_back(name);
        frames::OnMain(*pipelines, [&] {
            before = ChartSheetNames();
            saved = Blocks::SMGR()->Tiles().SaveTiles() && Blocks::SMGR()->SaveProject();
            if (saved)
                fs::copy(Blocks::SMGR()->ProjectPath(), copy, fs::copy_options::recursive);
        });
        if (saved) {
            // Opened while the last chart sheet is on screen.
            frames::OnMain(*pipelines, [&] { reopened = Blocks::SMGR()->OpenProject(copy.string(), 0); });
            frames::WaitFrames(*pipelines, 5);
        }
        if (reopened) {
            frames::OnMain(*pipelines, [&] { after = ChartSheetNames(); });
            for (const std::string& name : after)
                if (ShowTourChart(*pipelines, name))
                    reshown.push_back(name);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_EQ(shown, made) << "every chart sheet drew";
    ASSERT_TRUE(saved);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(after, before) << "the reopened project holds the same chart sheets";
    EXPECT_EQ(reshown, after) << "every reopened chart sheet drew";
}

} // namespace
