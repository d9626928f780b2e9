// The real program draws a scatter chart in its own pane through the GPU
// chart renderer: markers read from worksheet cells, a trend line and its
// equation box (checked on screenshots), and the box moved by a mouse drag,
// which stores its new place in the chart.
#include "program/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "charts/CDR_ScatterPlot.h"
#include "charts/CLO_ScatterPlot.h"
#include "charts/SheetChart.h"
#include "gpu/c_VUI_PipelineBase.h"
#include "panes/ChartSheet.h"
#include "sheets/SConfig.h"
#include "sheets/SheetManager.h"
#include "sheets/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/core/DisplayStateData.h"
#include "ui/core/UILibContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Three clearly different colours, so that counting pixels with a tolerance of 12 can tell
// markers, trend line and equation apart.
constexpr uint32_t kScatterMarker = 0xDD2200;
constexpr uint32_t kScatterTrend = 0x00AA44;
constexpr uint32_t kScatterEquation = 0x7722CC;

// Where a colour's pixels lie on average inside a box; (-1, -1) without any.
glm::vec2 ColourCentre(const std::string& png, uint32_t rgb, int x0, int y0, int x1, int y1)
{
    // Tests the box pixel by pixel and averages the coordinates that match: hits at x 10 and 14
    // give 12. The box is cut to the picture first, and x1 and y1 lie just outside it. A picture
    // that fails to load gives the same (-1, -1) as one without the colour.
    tarvo::test::Shot shot;
    if (!shot.Load(png))
        return {-1, -1};
    // The count is a double like the sums, so the division keeps its fraction.
    double sx = 0, sy = 0, n = 0;
    for (int y = std::max(0, y0); y < std::min(shot.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(shot.width, x1); ++x)
            if (shot.Count(rgb, x, y, x + 1, y + 1, 12)) {
                sx += x;
                sy += y;
                ++n;
            }
    return n > 0 ? glm::vec2(float(sx / n), float(sy / n)) : glm::vec2(-1, -1);
}

using ScatterChartWindow = WorksheetChartWindow;

// Builds the chart before the window opens, then lets a second thread measure it, drag the
// equation box and measure again while the main thread is in Run. All results land in locals that
// are checked after the join.
TEST_F(ScatterChartWindow, MarkersTrendLineAndADraggedEquationBox)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    // The points run from (1, 2) to (8, 16) on one exact line, so the trend line passes through
    // every marker and covers part of it. SetCell counts rows from 0, so rows 0 to 7 are the A1:A8
    // and B1:B8 named below.
    for (int row = 0; row < 8; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1));         // x: 1 .. 8
        tiles.SetCell(sheet, 1, row, std::to_string(2 * (row + 1)));   // y: 2x
    }
    ChartBase details("ScatterPlot", "Growth");
    ScatterPlotData series;
    series.Name = "Sales";
    series.XValues = "=Sheet1!A1:A8";
    series.YValues = "=Sheet1!B1:B8";
    series.Marker = {2, 14.0f, 1.0f, kScatterMarker, true};
    series.Line.Color = 0x222222;
    series.Fill = {FillOptions{0xFFFFFF, 1.0f}, FillOptions{}};
    series.EQOptions.ShowTrendline = true;
    series.EQOptions.RegressionL = {kScatterTrend, 4.0f, 1.0f};
    series.EQOptions.ShowEq = true;
    series.EQOptions.EquationF.Color = kScatterEquation;
    series.EQOptions.EquationF.Size = 26.0f;
    series.EQOptions.EquationF.Bold = true;
    series.EQOptions.Loc = {0.3f, 0.3f};
    ScatterPlotFormat format;
    format.DataLabelPos = 0;
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet("Canvas", details, std::vector<ScatterPlotData>{series}, format, 0, true);
    ASSERT_NE(chart, nullptr);
    const std::string chartName = chart->Name;

    const std::string before = (fs::path(TARVO_BINARY_DIR) / "scatterchart.png").string();
    const std::string after = (fs::path(TARVO_BINARY_DIR) / "scatterchart_dragged.png").string();
    // Pictures from an earlier run are removed, so that they cannot be measured in place of new
    // ones.
    fs::remove(before);
    fs::remove(after);
    bool shown = false, dragged = false;
    std::string drawer;
    int drawMode = -1;
    size_t uploaded = 0;
    std::vector<float> locBefore, locAfter;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    glm::vec2 box{0, 0};
    size_t markers = 0, trend = 0, equationBefore = 0;
    glm::vec2 centreBefore{-1, -1}, centreAfter{-1, -1};
    std::vector<glm::vec2> placed;
    size_t markersWherePlaced = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        // Each poll looks the pane up again, and the pointer from the successful poll is used from
        // then on.
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chartName, false);
            return tarvo::test::ChartPaneReady(pane);
        });
        if (!shown || !tarvo::test::frames::WaitFrames(*pipelines, 5)) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::OnMain(*pipelines, [&] {
            drawer = pane->Drawer ? pane->Drawer->TypeName : "";
            drawMode = pane->Layout->VUIDraw;
            auto* layout = dynamic_cast<CLO_ScatterPlot*>(pane->Layout.get());
            auto* scatter = dynamic_cast<CDR_ScatterPlot*>(pane->Drawer.get());
            // If either cast fails or there is no equation box, locBefore stays empty and the size
            // check at the end fails.
            if (layout && scatter && !scatter->EquationBoxes.empty()) {
                locBefore = layout->Data[0].EQOptions.Loc;
                // Pane space plus the pane's place: the window's own coordinates.
                const ImRect r = scatter->ContentToPaneSpace(scatter->EquationBoxes[0]);
                // The centre of the box: with the pane at x 100 and the box from 40 to 80 inside
                // it, x is 160.
                box = {pane->posX + (r.Min.x + r.Max.x) / 2, pane->posY + (r.Min.y + r.Max.y) / 2};
                // The plot is looked for with count first, because at throws when the key is not
                // in the map.
                if (auto* renderer = pipelines->layoutManager.GetVUIPipeline())
                    if (renderer->ScatterPlot2DMap.count(layout->PlotID))
                        uploaded = renderer->ScatterPlot2DMap.at(layout->PlotID).VertexCounts.size();
            }
            // Where the chart transform puts each point: the GPU draws its
            // markers there, as the preview's own mapping does.
            if (layout && scatter) {
                const glm::mat4 m = scatter->ComputeChartTransform();
                for (size_t j = 0; j < layout->Series[0].X.size(); ++j) {
                    const glm::vec4 p = m * glm::vec4(float(layout->Series[0].X[j]), float(layout->Series[0].Y[j]), 0, 1);
                    const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
                    // Dividing by the interface scale turns the transformed point into the
                    // screenshot's pixels: at scale 2, (300, 200) becomes (150, 100). Without an
                    // interface context the scale counts as 1.
                    placed.push_back(glm::vec2(p.x, p.y) / scale);
                }
            }
            // The pane's edges bound the pixel counts, so the same colours elsewhere in the window
            // do not add to them.
            x0 = int(pane->posX);
            y0 = int(pane->posY);
            x1 = int(pane->posX + pane->sizeX);
            y1 = int(pane->posY + pane->sizeY);
        });
        // The picture is taken from this thread and not inside OnMain, so the main thread is not
        // held up by it.
        if (tarvo::test::frames::WaitFrames(*pipelines, 2) && tarvo::test::ShootProgramWindow(before)) {
            markers = tarvo::test::PixelsOfColour(before, kScatterMarker, x0, y0, x1, y1, 12);
            trend = tarvo::test::PixelsOfColour(before, kScatterTrend, x0, y0, x1, y1, 12);
            equationBefore = tarvo::test::PixelsOfColour(before, kScatterEquation, x0, y0, x1, y1, 12);
            centreBefore = ColourCentre(before, kScatterEquation, x0, y0, x1, y1);
            // The 14-pixel square's middle 6 x 6 pixels, where the trend line
            // does not cross it.
            for (const glm::vec2 p : placed)
                markersWherePlaced +=
                    tarvo::test::PixelsOfColour(before, kScatterMarker, int(p.x) - 3, int(p.y) - 3, int(p.x) + 3,
                                                int(p.y) + 3, 12) >= 10;
        }
        // Drag the equation box 80 pixels right and 60 down.
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
        const glm::vec2 start = box / scale;
        // Each step depends on the one before, so a failed move leads to no press, and a failure
        // on the way ends the drag and shows up in dragged.
        dragged = pointer.MoveTo(start.x, start.y) && pointer.Press();
        // Four moves of 20 by 15 pixels add up to the 80 by 60, so the program sees the pointer
        // travel with the button held instead of one jump.
        for (int step = 1; step <= 4 && dragged; ++step)
            dragged = pointer.MoveTo(start.x + 20.0f * step, start.y + 15.0f * step);
        dragged = dragged && pointer.Release();
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            if (auto* layout = dynamic_cast<CLO_ScatterPlot*>(pane->Layout.get()))
                locAfter = layout->Data[0].EQOptions.Loc;
        });
        // Moves the pointer off the box, so that no hover effect there changes the second picture.
        pointer.MoveTo(5, 5);
        if (tarvo::test::frames::WaitFrames(*pipelines, 3) && tarvo::test::ShootProgramWindow(after))
            centreAfter = ColourCentre(after, kScatterEquation, x0, y0, x1, y1);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the scatter chart's pane was shown";
    EXPECT_EQ(drawer, "CDR_ScatterPlot");
    EXPECT_EQ(drawMode, 1) << "a chart in its own pane draws through the GPU renderer";
    EXPECT_EQ(uploaded, 1u) << "the renderer holds the chart's series";
    // Eight 14-pixel squares, partly under the trend line.
    EXPECT_GT(markers, 8u * 60u) << before;
    EXPECT_EQ(placed.size(), 8u);
    // Each point adds at most 1: at least 10 of the 36 pixels around its computed place must have
    // the marker colour.
    EXPECT_EQ(markersWherePlaced, 8u) << "every marker where the chart transform places its point";
    EXPECT_GT(trend, 300u) << before;
    EXPECT_GT(equationBefore, 100u) << before;
    EXPECT_TRUE(dragged);
    // The sizes are asserted before the elements are read, as both vectors stay empty when the
    // scatter layout was not found.
    ASSERT_EQ(locAfter.size(), 2u);
    ASSERT_EQ(locBefore.size(), 2u);
    EXPECT_GT(locAfter[0], locBefore[0]) << "the box moved right";
    EXPECT_GT(locAfter[1], locBefore[1]) << "and down";
    // Half of the drag is enough, 40 of 80 pixels across and 30 of 60 down, which leaves room for
    // small differences in drawing. A missing equation gives -1 and fails here too.
    EXPECT_GT(centreAfter.x, centreBefore.x + 40) << after;
    EXPECT_GT(centreAfter.y, centreBefore.y + 30) << after;
}

} // namespace
