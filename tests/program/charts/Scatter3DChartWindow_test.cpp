// The real program draws a 3-D scatter chart sheet through the GPU chart
// renderer: points read from three worksheet columns, each marker where the
// drawer's transform places its point, and the three axis lines; a left drag
// of the pointer across the pane turns the view, which the second screenshot
// shows. With the validation layer installed the test turns it on and fails
// on any error it reports.
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "charts/scatter/CDR_ScatterPlot3D.h"
#include "charts/scatter/CLO_ScatterPlot3D.h"
#include "charts/records/SheetChart.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "gpu/device/c_VulkanBase.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "ui/context/DisplayStateData.h"
#include "ui/context/UILibContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMarker3D = 0xDD2200;
constexpr uint32_t kAxes3D = 0x1188CC;
const char* const kValidationLayerFile = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";

class Scatter3DChartWindow : public WorksheetChartWindow {
protected:
    void SetUp() override
    {
        validating = fs::exists(kValidationLayerFile) && !std::getenv("VK_INSTANCE_LAYERS");
        if (validating)
            setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        WorksheetChartWindow::SetUp();
    }
    void TearDown() override
    {
        if (validating)
            unsetenv("VK_INSTANCE_LAYERS");
    }
    bool validating = false;
};

// What one look at the chart saw: the window pixels where the drawer's
// transform puts each point, and the camera.
struct Scatter3DLook {
    std::vector<glm::vec2> placed;
    glm::vec3 yDirection{0.0f};
    size_t markers = 0, axes = 0, markersWherePlaced = 0;
    // The chart's stored paddings (left, top, right, bottom).
    std::vector<float> paddings;
    // Points whose place shows neither their marker nor the axes drawn over it.
    size_t missing = 0;
    bool shot = false;
};

// On the main thread: where the pane's transform puts the layout's points, in
// window units (the viewport is the pane, in framebuffer pixels).
void PlacePoints(CDR_ScatterPlot3D& drawer, const CLO_ScatterPlot3D& layout, Scatter3DLook& look)
{
    const glm::mat4 m = drawer.ComputeChartTransform();
    const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
    const VkRect2D& area = drawer.RenderArea;
    const Series3D& s = layout.Series.front();
    for (size_t k = 0; k < s.X.size(); ++k) {
        const glm::vec4 clip = m * glm::vec4(float(s.X[k]), float(s.Y[k]), float(s.Z[k]), 1.0f);
        const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
        const glm::vec2 pixel(float(area.offset.x) / scale + (ndc.x + 1.0f) * 0.5f * float(area.extent.width) / scale,
                              float(area.offset.y) / scale + (ndc.y + 1.0f) * 0.5f * float(area.extent.height) / scale);
        look.placed.push_back(pixel);
    }
    look.yDirection = drawer.YDirection;
    const LayoutOptions& o = layout.Details.Layout;
    look.paddings = {o.LPadding, o.TPadding, o.RPadding, o.BPadding};
}

void CountPixels(const std::string& png, int x0, int y0, int x1, int y1, Scatter3DLook& look)
{
    look.markers = tarvo::test::PixelsOfColour(png, kMarker3D, x0, y0, x1, y1, 12);
    look.axes = tarvo::test::PixelsOfColour(png, kAxes3D, x0, y0, x1, y1, 12);
    for (const glm::vec2 p : look.placed) {
        const int x = int(p.x), y = int(p.y);
        const bool marker = tarvo::test::PixelsOfColour(png, kMarker3D, x - 4, y - 4, x + 4, y + 4, 12) >= 6;
        look.markersWherePlaced += marker;
        // The axes are drawn after the points: a point at the box's corner
        // lies under them.
        look.missing += !marker && tarvo::test::PixelsOfColour(png, kAxes3D, x - 4, y - 4, x + 4, y + 4, 12) < 20;
    }
}

TEST_F(Scatter3DChartWindow, PointsFromCellsDrawAndALeftDragTurnsTheView)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 8; ++row) {
        tiles.SetCell(sheet, 0, row, std::to_string(row + 1));           // x
        tiles.SetCell(sheet, 1, row, std::to_string((row * 3) % 8 + 1)); // y
        tiles.SetCell(sheet, 2, row, std::to_string((row * 5) % 8 + 1)); // z
    }
    ScatterPlotData series;
    series.Name = "Cloud";
    series.XValues = "=Sheet1!A1:A8";
    series.YValues = "=Sheet1!B1:B8";
    series.ZValues = "=Sheet1!C1:C8";
    series.Marker = {2, 6.0f, 1.0f, int(kMarker3D), true};
    series.Fill = {FillOptions{int(kAxes3D), 1.0f}, FillOptions{}};
    ChartBase details("ScatterPlot3D", "Cloud");
    details.ShowTitle = false;
    // The sheet is made as the new-chart menu makes it; its file then takes
    // the 3-D chart's own format.
    const std::vector<ScatterPlotData> records = {series};
    Blocks::ChartSConfig* chart =
        Blocks::SheetChart().MakeChartSheet("Canvas", details, records, ScatterPlotFormat{}, 0, true);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(Blocks::SMGR()->GetFullPath(chart->Path), details, records,
                                                    ScatterPlot3DFormat{}));
    const std::string chartName = chart->Name;
    const std::string beforeShot = tarvo::test::ShotPath("scatter3d.png");
    const std::string afterShot = tarvo::test::ShotPath("scatter3d_turned.png");
    fs::remove(beforeShot);
    fs::remove(afterShot);

    const uint64_t errorsBefore = AppCore::ValidationErrorCount();
    bool shown = false, dragged = false;
    std::string drawerType;
    int drawMode = -1;
    uint64_t gpuDraws = 0;
    size_t uploaded = 0;
    Scatter3DLook before, after;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        CDR_ScatterPlot3D* drawer = nullptr;
        CLO_ScatterPlot3D* layout = nullptr;
        // Shown, and every point handed to the renderer (the draw-in is over).
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chartName, false);
            if (!tarvo::test::ChartPaneReady(pane))
                return false;
            drawer = dynamic_cast<CDR_ScatterPlot3D*>(pane->Drawer.get());
            layout = dynamic_cast<CLO_ScatterPlot3D*>(pane->Layout.get());
            return drawer && layout && !layout->Series.empty() && drawer->Upload.Counts.size() == 1 &&
                   drawer->Upload.Counts[0] == layout->Series[0].X.size() && drawer->GpuDraws > 0;
        });
        if (!shown || !tarvo::test::frames::WaitFrames(*pipelines, 3)) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::OnMain(*pipelines, [&] {
            drawerType = drawer->TypeName;
            drawMode = layout->VUIDraw;
            gpuDraws = drawer->GpuDraws;
            if (auto* renderer = pipelines->layoutManager.GetVUIPipeline())
                if (renderer->ScatterPlot3DMap.count(layout->PaneID))
                    uploaded = renderer->ScatterPlot3DMap.at(layout->PaneID).VertexCounts.size();
            PlacePoints(*drawer, *layout, before);
            x0 = int(pane->posX);
            y0 = int(pane->posY);
            x1 = int(pane->posX + pane->sizeX);
            y1 = int(pane->posY + pane->sizeY);
        });
        before.shot = tarvo::test::frames::WaitFrames(*pipelines, 1) && tarvo::test::ShootProgramWindow(beforeShot);

        // A drag of 100 pixels to the right, in two steps, from the pane's
        // middle (window units).
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
        const glm::vec2 start((x0 + x1) / 2.0f / scale, (y0 + y1) / 2.0f / scale);
        dragged = pointer.MoveTo(start.x, start.y) && pointer.Press() && pointer.MoveTo(start.x + 50, start.y) &&
                  pointer.MoveTo(start.x + 100, start.y);
        dragged = pointer.Release() && dragged;
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        tarvo::test::frames::OnMain(*pipelines, [&] { PlacePoints(*drawer, *layout, after); });
        after.shot = tarvo::test::frames::WaitFrames(*pipelines, 1) && tarvo::test::ShootProgramWindow(afterShot);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the 3-D chart's pane drew all its points";
    EXPECT_EQ(drawerType, "CDR_ScatterPlot3D");
    EXPECT_EQ(drawMode, 1) << "drawn through the GPU renderer";
    EXPECT_GT(gpuDraws, 0u);
    EXPECT_EQ(uploaded, 1u) << "the renderer holds the chart's one series";
    ASSERT_TRUE(before.shot && after.shot);
    CountPixels(beforeShot, x0, y0, x1, y1, before);
    CountPixels(afterShot, x0, y0, x1, y1, after);
    ASSERT_EQ(before.placed.size(), 8u);
    EXPECT_GE(before.markersWherePlaced, 7u) << "markers where the transform places their points: " << beforeShot;
    EXPECT_EQ(before.missing, 0u) << "every point shows its marker or lies under the axes: " << beforeShot;
    EXPECT_GT(before.axes, 50u) << "the axis lines: " << beforeShot;
    EXPECT_GT(before.markers, 8u * 12u) << beforeShot;

    // The drag turned the camera by 7 degrees about the view's y axis.
    EXPECT_TRUE(dragged);
    EXPECT_NEAR(std::acos(std::clamp(glm::dot(before.yDirection, after.yDirection), -1.0f, 1.0f)) * 57.29578f, 7.0f,
                0.5f);
    EXPECT_NEAR(after.yDirection.y, before.yDirection.y, 1e-4f) << "a turn about the view's y axis";
    EXPECT_EQ(after.paddings, before.paddings) << "the drag turned the view and moved no chart area";
    // The second screenshot shows the turned view: the markers where the new
    // transform puts them, and most of them moved.
    EXPECT_GE(after.markersWherePlaced, 7u) << afterShot;
    EXPECT_EQ(after.missing, 0u) << afterShot;
    size_t moved = 0;
    for (size_t k = 0; k < before.placed.size() && k < after.placed.size(); ++k)
        moved += glm::length(after.placed[k] - before.placed[k]) > 3.0f;
    EXPECT_GE(moved, 6u);
    if (validating)
        EXPECT_EQ(AppCore::ValidationErrorCount(), errorsBefore) << "the validation layer reported errors";
}

} // namespace
