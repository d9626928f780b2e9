// The real program draws a scatter chart in its own pane through the GPU
// chart renderer: markers read from worksheet cells, a trend line and its
// equation box (checked on screenshots), and the box moved by a mouse drag,
// which stores its new place in the chart. The same chart drawn in immediate
// mode, as a preview is, puts markers, ticks and titles at the same pixels.
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "charts/scatter/CDR_ScatterPlot.h"
#include "charts/scatter/CLO_ScatterPlot.h"
#include "charts/records/SheetChart.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "import/csv/IO_Csv.h"
#include "import/convert/SheetConverter.h"
#include "import/csv/SheetDiagnostic.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/DisplayStateData.h"
#include "ui/context/UILibContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kScatterMarker = 0xDD2200;
constexpr uint32_t kScatterTrend = 0x00AA44;
constexpr uint32_t kScatterEquation = 0x7722CC;

// Where a colour's pixels lie on average inside a box of a screenshot file;
// (-1, -1) without any.
glm::vec2 ColourCentre(const std::string& png, uint32_t rgb, int x0, int y0, int x1, int y1)
{
    tarvo::test::Shot shot;
    return shot.Load(png) ? tarvo::test::ColourCentre(shot, rgb, x0, y0, x1, y1) : glm::vec2(-1, -1);
}

using ScatterChartWindow = WorksheetChartWindow;

// What one run of the window saw: the pane in GPU mode, a screenshot, eight
// markers where the chart transform places their points (spread over the
// series), and the equation box before and after a drag.
struct EquationDragRun {
    bool shown = false, dragged = false;
    std::string drawer;
    int drawMode = -1;
    size_t uploaded = 0, points = 0;
    std::vector<float> locBefore, locAfter;
    size_t markers = 0, trend = 0, equationBefore = 0;
    glm::vec2 centreBefore{-1, -1}, centreAfter{-1, -1};
    std::vector<glm::vec2> placed;
    size_t markersWherePlaced = 0;
};

// Shows the chart sheet, shoots it, drags its equation box 80 pixels right
// and 60 down through the pointer and shoots it again. A marker counts as
// placed when at least 10 pixels of its colour lie in the 6 x 6 pixels
// around its point (the marker is at least 6 pixels wide).
EquationDragRun DragTheEquationBox(Tarvo::Program& program, const std::string& chartName, const std::string& before,
                                   const std::string& after)
{
    EquationDragRun run;
    fs::remove(before);
    fs::remove(after);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    glm::vec2 box{0, 0};
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    if (!pipelines)
        return run;
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        run.shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chartName, false);
            return tarvo::test::ChartPaneReady(pane);
        });
        if (!run.shown || !tarvo::test::frames::WaitFrames(*pipelines, 2)) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::OnMain(*pipelines, [&] {
            run.drawer = pane->Drawer ? pane->Drawer->TypeName : "";
            run.drawMode = pane->Layout->VUIDraw;
            auto* layout = dynamic_cast<CLO_ScatterPlot*>(pane->Layout.get());
            auto* scatter = dynamic_cast<CDR_ScatterPlot*>(pane->Drawer.get());
            if (layout && scatter && !scatter->EquationBoxes.empty()) {
                run.locBefore = layout->Data[0].EQOptions.Loc;
                // Pane space plus the pane's place: the window's own coordinates.
                const ImRect r = scatter->ContentToPaneSpace(scatter->EquationBoxes[0]);
                box = {pane->posX + (r.Min.x + r.Max.x) / 2, pane->posY + (r.Min.y + r.Max.y) / 2};
                if (auto* renderer = pipelines->layoutManager.GetVUIPipeline())
                    if (renderer->ScatterPlot2DMap.count(layout->PlotID))
                        run.uploaded = renderer->ScatterPlot2DMap.at(layout->PlotID).VertexCounts.size();
            }
            // Where the chart transform puts eight points spread over the
            // series: the GPU draws their markers there, as the preview's own
            // mapping does.
            if (layout && scatter && !layout->Series.empty()) {
                const Series2D& s = layout->Series[0];
                run.points = s.X.size();
                const glm::mat4 m = scatter->ComputeChartTransform();
                const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
                for (size_t k = 0; k < std::min<size_t>(8, s.X.size()); ++k) {
                    const size_t j = k * s.X.size() / std::min<size_t>(8, s.X.size());
                    const glm::vec4 p = m * glm::vec4(float(s.X[j]), float(s.Y[j]), 0, 1);
                    run.placed.push_back(glm::vec2(p.x, p.y) / scale);
                }
            }
            x0 = int(pane->posX);
            y0 = int(pane->posY);
            x1 = int(pane->posX + pane->sizeX);
            y1 = int(pane->posY + pane->sizeY);
        });
        if (tarvo::test::frames::WaitFrames(*pipelines, 1) && tarvo::test::ShootProgramWindow(before)) {
            run.markers = tarvo::test::PixelsOfColour(before, kScatterMarker, x0, y0, x1, y1, 12);
            run.trend = tarvo::test::PixelsOfColour(before, kScatterTrend, x0, y0, x1, y1, 12);
            run.equationBefore = tarvo::test::PixelsOfColour(before, kScatterEquation, x0, y0, x1, y1, 12);
            run.centreBefore = ColourCentre(before, kScatterEquation, x0, y0, x1, y1);
            for (const glm::vec2 p : run.placed)
                run.markersWherePlaced += tarvo::test::PixelsOfColour(before, kScatterMarker, int(p.x) - 3, int(p.y) - 3,
                                                                      int(p.x) + 3, int(p.y) + 3, 12) >= 10;
        }
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
        const glm::vec2 start = box / scale;
        run.dragged = pointer.MoveTo(start.x, start.y) && pointer.Press();
        for (int step = 1; step <= 2 && run.dragged; ++step)
            run.dragged = pointer.MoveTo(start.x + 40.0f * step, start.y + 30.0f * step);
        run.dragged = run.dragged && pointer.Release();
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            if (auto* layout = dynamic_cast<CLO_ScatterPlot*>(pane->Layout.get()))
                run.locAfter = layout->Data[0].EQOptions.Loc;
        });
        pointer.MoveTo(5, 5);
        if (tarvo::test::frames::WaitFrames(*pipelines, 2) && tarvo::test::ShootProgramWindow(after))
            run.centreAfter = ColourCentre(after, kScatterEquation, x0, y0, x1, y1);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    return run;
}

// The checks both drag tests share: GPU mode, the renderer's record, the
// trend line and equation on screen, markers where their points are, and the
// box moved right and down in the chart and on screen.
void ExpectTrendAndDraggedBox(const EquationDragRun& run, const std::string& before, const std::string& after)
{
    EXPECT_EQ(run.drawer, "CDR_ScatterPlot");
    EXPECT_EQ(run.drawMode, 1) << "a chart in its own pane draws through the GPU renderer";
    EXPECT_EQ(run.uploaded, 1u) << "the renderer holds the chart's series";
    EXPECT_EQ(run.placed.size(), 8u);
    EXPECT_EQ(run.markersWherePlaced, 8u) << "every marker where the chart transform places its point: " << before;
    EXPECT_GT(run.trend, 300u) << before;
    EXPECT_GT(run.equationBefore, 100u) << before;
    EXPECT_TRUE(run.dragged);
    ASSERT_EQ(run.locAfter.size(), 2u);
    ASSERT_EQ(run.locBefore.size(), 2u);
    EXPECT_GT(run.locAfter[0], run.locBefore[0]) << "the box moved right";
    EXPECT_GT(run.locAfter[1], run.locBefore[1]) << "and down";
    EXPECT_GT(run.centreAfter.x, run.centreBefore.x + 40) << after;
    EXPECT_GT(run.centreAfter.y, run.centreBefore.y + 30) << after;
}

ScatterPlotData TrendSeries(const std::string& x, const std::string& y, float markerSize)
{
    ScatterPlotData series;
    series.Name = "Sales";
    series.XValues = x;
    series.YValues = y;
    series.Marker = {2, markerSize, 1.0f, kScatterMarker, true};
    series.Line.Color = 0x222222;
    series.Fill = {FillOptions{0xFFFFFF, 1.0f}, FillOptions{}};
    series.EQOptions.ShowTrendline = true;
    series.EQOptions.RegressionL = {kScatterTrend, 4.0f, 1.0f};
    series.EQOptions.ShowEq = true;
    series.EQOptions.EquationF.Color = kScatterEquation;
    series.EQOptions.EquationF.Size = 26.0f;
    series.EQOptions.EquationF.Bold = true;
    series.EQOptions.Loc = {0.3f, 0.3f};
    return series;
}

TEST_F(ScatterChartWindow, MarkersTrendLineAndADraggedEquationBox)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 8; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1));         // x: 1 .. 8
        tiles.SetCell(sheet, 1, row, std::to_string(2 * (row + 1)));   // y: 2x
    }
    ScatterPlotFormat format;
    format.DataLabelPos = 0;
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet(
        "Canvas", ChartBase("ScatterPlot", "Growth"),
        std::vector<ScatterPlotData>{TrendSeries("=Sheet1!A1:A8", "=Sheet1!B1:B8", 14.0f)}, format, 0, true);
    ASSERT_NE(chart, nullptr);
    const std::string before = tarvo::test::ShotPath("scatterchart.png");
    const std::string after = tarvo::test::ShotPath("scatterchart_dragged.png");
    const EquationDragRun run = DragTheEquationBox(program, chart->Name, before, after);
    ASSERT_TRUE(run.shown) << "the scatter chart's pane was shown";
    EXPECT_EQ(run.points, 8u);
    // Eight 14-pixel squares, partly under the trend line.
    EXPECT_GT(run.markers, 8u * 60u) << before;
    ExpectTrendAndDraggedBox(run, before, after);
}

// A data sheet of 100,000 rows made by the program's own CSV import (the
// reader, the diagnostic choosing the column types and the converter writing
// the dataframe), and a scatter chart linked to its two columns with a trend
// line and its equation box. The points are past what 16-bit counts and
// indices hold; the benchmarks read a million rows into the chart
// (ScatterInit) and draw a million and ten million points (ScatterPlot2D).
TEST_F(ScatterChartWindow, ALargeDataSheetWithATrendLineAndADraggedEquationBox)
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string name = sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Points", -1);
    Blocks::DataSConfig* config = sheets.GetDSheetP(name);
    ASSERT_NE(config, nullptr);
    constexpr uint64_t kRows = 100000;
    const fs::path csvPath = tarvo::test::ScratchDir("scatter_million") / "points.csv";
    {
        std::string text = "x,y\n";
        text.reserve(kRows * 20);
        for (uint64_t r = 0; r < kRows; ++r)
            text += std::to_string(r) + "," + std::to_string(2 * r + (r * 7919) % 200001) + "\n";
        tarvo::test::WriteFile(csvPath, text);
    }
    IO_Csv csv;
    ASSERT_TRUE(csv.Load1_Preview(csvPath.string()));
    if (!csv.m_fullyLoaded)
        csv.Load2_Full();
    Blocks::SheetImportData record(name);
    record.NbCols = csv.m_nbColumns;
    record.NbRows = csv.m_nbRows;
    record.ColNames = csv.GetRow(0, false);
    record.ColNames.resize(record.NbCols);
    record.ColTypes.assign(record.NbCols, -1);
    record.ColSizes.assign(record.NbCols, 0);
    record.RowFlags.Resize(record.NbRows);
    std::fill(record.RowFlags.data, record.RowFlags.data + record.RowFlags.size, 0);
    record.HeaderRow = 0;
    record.RowFlags.data[0] = Blocks::RowHeader;
    record.FilePath = csvPath.string();
    record.SheetName = config->FradName.empty() ? name : config->FradName;
    fs::create_directories(sheets.DataFolder());
    record.Folder = sheets.DataFolder().string();
    // Both steps run on the worker pool for a file this large: each is
    // waited for through its callback.
    Blocks::SheetDiagnostic diagnostic;
    std::promise<void> diagnosed;
    diagnostic.Callback = [&diagnosed] { diagnosed.set_value(); };
    const int diagnosing =
        diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote);
    ASSERT_NE(diagnosing, 0);
    diagnosed.get_future().wait();
    Blocks::SheetConverter converter;
    std::promise<void> converted;
    converter.Callback = [&converted] { converted.set_value(); };
    const int started = converter.MakeDataSheet(record, csv.m_lineStarts.data(), csv.m_newlineType,
                                                &diagnostic.ThreadPlan, csv.m_delimiter, csv.m_quote);
    ASSERT_NE(started, 0) << converter.LastError;
    converted.get_future().wait();
    ASSERT_FALSE(converter.Failed()) << converter.LastError;
    ASSERT_TRUE(converter.WriteConfig(*config));
    ASSERT_EQ(config->NbRows, kRows);

    ScatterPlotFormat format;
    format.DataLabelPos = 0;
    ScatterPlotData series = TrendSeries("=" + name + "!A:A", "=" + name + "!B:B", 6.0f);
    series.Line.Color = -1;
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet(
        "Canvas", ChartBase("ScatterPlot", "Million"), std::vector<ScatterPlotData>{series}, format, 0, true);
    ASSERT_NE(chart, nullptr);
    const std::string before = tarvo::test::ShotPath("scatter_million.png");
    const std::string after = tarvo::test::ShotPath("scatter_million_dragged.png");
    const EquationDragRun run = DragTheEquationBox(program, chart->Name, before, after);
    ASSERT_TRUE(run.shown) << "the scatter chart's pane was shown";
    EXPECT_EQ(run.points, kRows) << "every row is a point";
    EXPECT_GT(run.markers, 20000u) << "the markers cover the band of points: " << before;
    ExpectTrendAndDraggedBox(run, before, after);
}

// The same chart and view drawn twice in the same pane: first by the GPU
// renderer, then in immediate mode as a preview draws it (the drawer switched
// to preview mode with the pane as its parent, its view kept). Every marker,
// the axis lines with their ticks, the tick labels and the three titles have
// their own colour; each colour's pixels must lie at the same place in both
// screenshots: a marker's centre within 1.5 pixels, every other element's
// centre within 1 pixel and its pixel count within 15 %.
TEST_F(ScatterChartWindow, TheGpuDrawingMatchesThePreviewOfTheSameChart)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 8; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1));
        tiles.SetCell(sheet, 1, row, std::to_string((row * 5) % 8 + 1));
    }
    struct Element {
        const char* name;
        uint32_t colour;
    };
    const std::vector<Element> elements = {
        {"chart title", 0x1144EE}, {"x axis title", 0xCC7700}, {"y axis title", 0x009988},
        {"x tick labels", 0xAA00AA}, {"y tick labels", 0x5555FF}, {"x axis and ticks", 0x886600},
        {"y axis and ticks", 0x00CC00},
    };
    ChartBase details("ScatterPlot", "Spread");
    details.TitleFont.Color = int(elements[0].colour);
    ScatterPlotData series;
    series.Name = "Sales";
    series.XValues = "=Sheet1!A1:A8";
    series.YValues = "=Sheet1!B1:B8";
    series.Marker = {1, 14.0f, 1.0f, kScatterMarker, true};
    series.Line.Color = 0x222222;
    ScatterPlotFormat format;
    format.DataLabelPos = 0;
    format.AxisX.ShowTitle = true;
    format.AxisX.Title = "Units";
    format.AxisX.TitleFont.Color = int(elements[1].colour);
    format.AxisY.ShowTitle = true;
    format.AxisY.Title = "Orders";
    format.AxisY.TitleFont.Color = int(elements[2].colour);
    format.AxisX.LabelFont.Color = int(elements[3].colour);
    format.AxisY.LabelFont.Color = int(elements[4].colour);
    // Large bold texts, so that many pixels take their exact colour; the
    // axis titles at the places the drawer chooses.
    for (AxisOptions* axis : {&format.AxisX, &format.AxisY}) {
        axis->LabelFont.Size = axis->TitleFont.Size = 28.0f;
        axis->LabelFont.Bold = axis->TitleFont.Bold = true;
        axis->TitlePos.clear();
    }
    format.AxisX.Line = {int(elements[5].colour), 2.0f, 1.0f};
    format.AxisY.Line = {int(elements[6].colour), 2.0f, 1.0f};
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet("Canvas", details, std::vector<ScatterPlotData>{series}, format, 0, true);
    ASSERT_NE(chart, nullptr);
    const std::string chartName = chart->Name;

    const std::string gpuShot = tarvo::test::ShotPath("scatter_gpu.png");
    const std::string previewShot = tarvo::test::ShotPath("scatter_preview.png");
    fs::remove(gpuShot);
    fs::remove(previewShot);
    bool shown = false, shotGpu = false, shotPreview = false;
    int gpuMode = -1, previewMode = -1;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<glm::vec2> placed;
    ImRect viewBefore, viewAfter;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chartName, false);
            return tarvo::test::ChartPaneReady(pane);
        });
        if (!shown || !tarvo::test::frames::WaitFrames(*pipelines, 5)) {
            program.RequestQuit();
            return;
        }
        CDR_ScatterPlot* scatter = nullptr;
        tarvo::test::frames::OnMain(*pipelines, [&] {
            scatter = dynamic_cast<CDR_ScatterPlot*>(pane->Drawer.get());
            auto* layout = dynamic_cast<CLO_ScatterPlot*>(pane->Layout.get());
            if (!scatter || !layout)
                return;
            gpuMode = layout->VUIDraw;
            const glm::mat4 m = scatter->ComputeChartTransform();
            const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
            for (size_t j = 0; j < layout->Series[0].X.size(); ++j) {
                const glm::vec4 p = m * glm::vec4(float(layout->Series[0].X[j]), float(layout->Series[0].Y[j]), 0, 1);
                placed.push_back(glm::vec2(p.x, p.y) / scale);
            }
            viewBefore = scatter->ContentToPaneSpace(scatter->ContentBB);
            x0 = int(pane->posX);
            y0 = int(pane->posY);
            x1 = int(pane->posX + pane->sizeX);
            y1 = int(pane->posY + pane->sizeY);
        });
        shotGpu = scatter && tarvo::test::frames::WaitFrames(*pipelines, 2) && tarvo::test::ShootProgramWindow(gpuShot);
        if (scatter) {
            tarvo::test::frames::OnMain(*pipelines, [&] {
                // A preview of the same place and size, with the view it has.
                scatter->SetParentPane(scatter->PaneX, scatter->PaneY, scatter->PaneW, scatter->PaneH);
                scatter->PreviewMode = true;
                pane->Layout->PaneData.PaneChanged = false;
            });
            tarvo::test::frames::WaitFrames(*pipelines, 3);
            tarvo::test::frames::OnMain(*pipelines, [&] {
                previewMode = pane->Layout->VUIDraw;
                viewAfter = scatter->ContentToPaneSpace(scatter->ContentBB);
            });
            shotPreview = tarvo::test::ShootProgramWindow(previewShot);
            // Back to the GPU before the pane closes.
            tarvo::test::frames::OnMain(*pipelines, [&] { scatter->PreviewMode = false; });
            tarvo::test::frames::WaitFrames(*pipelines, 2);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the scatter chart's pane was shown";
    EXPECT_EQ(gpuMode, 1) << "first drawn by the GPU renderer";
    EXPECT_EQ(previewMode, 0) << "then in immediate mode";
    ASSERT_TRUE(shotGpu && shotPreview);
    EXPECT_EQ(viewAfter.Min.x, viewBefore.Min.x) << "the preview keeps the view";
    EXPECT_EQ(viewAfter.Max.y, viewBefore.Max.y) << "the preview keeps the view";
    ASSERT_EQ(placed.size(), 8u);
    for (size_t j = 0; j < placed.size(); ++j) {
        const glm::vec2 p = placed[j];
        const glm::vec2 gpu = ColourCentre(gpuShot, kScatterMarker, int(p.x) - 12, int(p.y) - 12, int(p.x) + 12, int(p.y) + 12);
        const glm::vec2 preview =
            ColourCentre(previewShot, kScatterMarker, int(p.x) - 12, int(p.y) - 12, int(p.x) + 12, int(p.y) + 12);
        ASSERT_GE(gpu.x, 0.0f) << "marker " << j << " drawn by the GPU";
        ASSERT_GE(preview.x, 0.0f) << "marker " << j << " drawn in the preview";
        EXPECT_LE(glm::length(gpu - preview), 1.5f) << "marker " << j;
    }
    for (const Element& e : elements) {
        const size_t gpuCount = tarvo::test::PixelsOfColour(gpuShot, e.colour, x0, y0, x1, y1, 12);
        const size_t previewCount = tarvo::test::PixelsOfColour(previewShot, e.colour, x0, y0, x1, y1, 12);
        EXPECT_GT(gpuCount, 20u) << e.name << " shown: " << gpuShot;
        EXPECT_NEAR(double(previewCount), double(gpuCount), 0.15 * double(gpuCount)) << e.name;
        const glm::vec2 gpu = ColourCentre(gpuShot, e.colour, x0, y0, x1, y1);
        const glm::vec2 preview = ColourCentre(previewShot, e.colour, x0, y0, x1, y1);
        EXPECT_LE(glm::length(gpu - preview), 1.0f) << e.name << " at (" << gpu.x << ", " << gpu.y << ") and ("
                                                     << preview.x << ", " << preview.y << ")";
    }
}

} // namespace
