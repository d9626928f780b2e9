// The whole program as a user tours it, in the test build with its address
// and undefined-behaviour sanitizers: every kind of chart the new-chart menu
// makes, charts fed from worksheet cells, a 3-D scatter and a dashboard, each
// shown until it draws; then the project saved and opened again from its copy
// while a chart sheet is shown, and every sheet shown once more. A sanitizer
// report ends the run as a failure. And each chart shown again and again
// without a change: what the GPU is given on those frames.
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "charts/records/SheetChart.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/Patience.h"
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

// A chart sheet of the tour, and whether it gives the chart renderer points
// or shapes to draw (the other charts are drawn with the UI, and so are the
// placeholders of GPU-drawn kinds without data).
struct TourSheet {
    std::string name;
    bool gpu = false;
};

// Fills A1:F6 of the worksheet (A words, B and C amounts, D to F membership
// marks) and makes a chart sheet of every kind the new-chart menu makes, a
// 3-D scatter, a dashboard, and charts fed from those cells, the 2-D and 3-D
// scatter and a map of points among them. A sheet that was not made has an
// empty name.
std::vector<TourSheet> MakeTourSheets(const std::string& sheet)
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    Blocks::TileCache& tiles = sheets.Tiles();
    const char* const words[] = {"north", "south", "east", "west", "up", "down"};
    for (int row = 0; row < 6; ++row) {
        tiles.SetCell(sheet, 0, row, words[row]);
        tiles.SetCell(sheet, 1, row, std::to_string(45 - row * 7));
        tiles.SetCell(sheet, 2, row, std::to_string(row * 3 + 1));
        for (int set = 0; set < 3; ++set)
            tiles.SetCell(sheet, 3 + set, row, (row + set) % 2 ? "1" : "0");
    }
    using Kind = Blocks::NewChartKind;
    std::vector<TourSheet> made;
    for (Kind kind : {Kind::Scatter, Kind::Line, Kind::Bar, Kind::Pie, Kind::Venn, Kind::Map, Kind::Bubble,
                      Kind::WordCloud})
            made.push_back({sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0,
                                        {"", Blocks::NewChartCategory(kind), Blocks::NewChartType(kind)}, "", -1)});
    made.push_back({sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "ScatterPlot3D"}, "", -1)});
    made.push_back({sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1)});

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
        made.push_back({config ? config->Name : ""});

    ScatterPlotData points;
    points.Name = "Amounts";
    points.XValues = "=Sheet1!B1:B6";
    points.YValues = "=Sheet1!C1:C6";
    points.ZValues = "=Sheet1!B1:B6";
    const std::vector<ScatterPlotData> pointList = {points};
    Blocks::ChartSConfig* flat =
        charts.MakeChartSheet("Canvas", ChartBase("ScatterPlot", "Flat"), pointList, ScatterPlotFormat(), 0, false);
    made.push_back({flat ? flat->Name : "", true});
    // Made as the new-chart menu makes a 3-D scatter; its file then takes the 3-D format.
    const ChartBase cloudDetails("ScatterPlot3D", "Cloud");
    Blocks::ChartSConfig* cloud3D = charts.MakeChartSheet("Canvas", cloudDetails, pointList, ScatterPlotFormat(), 0, false);
    const bool written3D = cloud3D && charts.WriteChartFile(sheets.GetFullPath(cloud3D->Path), cloudDetails, pointList,
                                                             ScatterPlot3DFormat());
    made.push_back({written3D ? cloud3D->Name : "", true});
    // One square region from longitude 0 to 50, latitude 0 to 20, and the
    // places of B and C over it.
    Geo2DData places;
    Geo2DShapeLayerData region;
    region.FilePath =
        tarvo::test::WriteFile(tarvo::test::ScratchDir("tour_map") / "region.geojson",
                               R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"R"},)"
                               R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[50,0],[50,20],[0,20],[0,0]]]}}]})")
            .string();
    places.ShapeLayerData = {region};
    Geo2DCoordLayerData place;
    place.Lat = "=Sheet1!C1:C6";
    place.Lon = "=Sheet1!B1:B6";
    places.CoordLayerData = {place};
    Blocks::ChartSConfig* map =
        charts.MakeChartSheet("Canvas", ChartBase("Geo2D", "Places"), std::vector<Geo2DData>{places}, Geo2DFormat(), 0,
                              false);
    made.push_back({map ? map->Name : "", true});
    return made;
}

TEST_F(ProjectTourWindow, EveryChartKindADashboardASaveAndAReopenRunClean)
{
    if (SetUpStopped())
        return;
    const std::vector<TourSheet> tour = MakeTourSheets(sheet);
    std::vector<std::string> made;
    for (const TourSheet& t : tour)
        made.push_back(t.name);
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

// What the GPU was given so far: the chart renderer's uploads and draws, and
// the images the UI copied. Read on the main thread.
struct GpuTally {
    uint64_t uploads = 0, draws = 0, images = 0;
};

GpuTally ReadGpuTally(AppCore::PipelineManager& pipelines)
{
    GpuTally tally;
    frames::OnMain(pipelines, [&] {
        if (const AppCore::VUI_PipelineBase* charts = pipelines.layoutManager.GetVUIPipeline()) {
            tally.uploads = charts->Uploads;
            tally.draws = charts->Draws;
        }
        if (const AppCore::TUI_PipelineBase* ui = pipelines.layoutManager.GetRenderer())
            tally.images = ui->imagesUploaded;
    });
    return tally;
}

// Each chart kind shown on its own: once what it shows is on the GPU (a
// worker's late result included), more frames of it give the GPU nothing
// new, while those drawn by the chart renderer are still drawn by it.
TEST_F(ProjectTourWindow, FramesOfAChartThatDidNotChangeUploadNothing)
{
    if (SetUpStopped())
        return;
    const std::vector<TourSheet> tour = MakeTourSheets(sheet);
    for (const TourSheet& t : tour)
        ASSERT_FALSE(t.name.empty()) << "every chart sheet was made";
    struct Seen {
        bool shown = false, settled = false;
        GpuTally first, quiet;
    };
    std::vector<Seen> seen(tour.size());
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        for (size_t i = 0; i < tour.size(); ++i) {
            const GpuTally before = ReadGpuTally(*pipelines);
            seen[i].shown = ShowTourChart(*pipelines, tour[i].name);
            GpuTally shown = ReadGpuTally(*pipelines);
            seen[i].first = {shown.uploads - before.uploads, shown.draws - before.draws, shown.images - before.images};
            // Frames until one gives the GPU nothing new.
            seen[i].settled = tarvo::test::PollUntil([&] {
                frames::WaitFrames(*pipelines, 3);
                const GpuTally now = ReadGpuTally(*pipelines);
                const bool same = now.uploads == shown.uploads && now.images == shown.images;
                shown = now;
                return same;
            });
            frames::OnMain(*pipelines, [&] { pipelines->QueueForwardFrames(10); });
            frames::WaitFrames(*pipelines, 10);
            const GpuTally after = ReadGpuTally(*pipelines);
            seen[i].quiet = {after.uploads - shown.uploads, after.draws - shown.draws, after.images - shown.images};
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    for (size_t i = 0; i < tour.size(); ++i) {
        const std::string& name = tour[i].name;
        EXPECT_TRUE(seen[i].shown) << name;
        EXPECT_TRUE(seen[i].settled) << name << " keeps uploading";
        EXPECT_EQ(seen[i].quiet.uploads, 0u) << name << " uploads on frames without a change";
        EXPECT_EQ(seen[i].quiet.images, 0u) << name << " copies images on frames without a change";
        if (tour[i].gpu) {
            EXPECT_GT(seen[i].first.uploads, 0u) << name << " is first shown with what it draws";
            EXPECT_GT(seen[i].quiet.draws, 0u) << name << " is still drawn by the chart renderer";
        } else {
            EXPECT_EQ(seen[i].quiet.draws, 0u) << name << " is drawn with the UI";
        }
    }
}

} // namespace
