// The real program draws a map chart on the GPU between other charts: a bar
// chart, then a map whose three regions take their colours from worksheet
// cells and whose point comes from two more cells, then the bar chart again
// (checked on screenshots). The P key frames the map's first camera view. A
// map without geometry has no range to draw: the GPU pass is skipped and the
// overlay (its inspect button) still drawn. A file dropped on the map's layer
// list goes into a new layer and the map pages hear of it.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/geo/CDR_Geo2D.h"
#include "charts/geo/CLO_Geo2D.h"
#include "data/geo/GeoProjection.h"
#include "charts/records/SheetChart.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMapBar = 0x3366CC;
constexpr uint32_t kMapRed = 0xFF0000, kMapGreen = 0x00FF00, kMapBlue = 0x0000FF, kMapPoint = 0xFF00FF;

// Regions A, B and C side by side, each 20 degrees square, west to east.
std::string ThreeRegions()
{
    std::string features;
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        const int w = -30 + 20 * i, e = w + 20;
        const std::string ring = "[[" + std::to_string(w) + ",-10],[" + std::to_string(e) + ",-10],[" +
                                 std::to_string(e) + ",10],[" + std::to_string(w) + ",10],[" + std::to_string(w) +
                                 ",-10]]";
        features += std::string(i ? "," : "") + R"({"type":"Feature","properties":{"name":")" + names[i] +
                    R"("},"geometry":{"type":"Polygon","coordinates":[)" + ring + "]}}";
    }
    return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

struct MapPaneBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

bool MapWindowShot(const std::string& png)
{
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + png +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

using MapChartWindow = WorksheetChartWindow;

TEST_F(MapChartWindow, AMapDrawsBetweenBarChartsAndFramesItsCameraView)
{
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    const char* keys[] = {"A", "B", "C"};
    for (int row = 0; row < 3; ++row) {
        tiles.SetCell(sheet, 0, row, keys[row]);
        tiles.SetCell(sheet, 1, row, std::to_string(10 * (row + 1))); // 10, 20, 30
        tiles.SetCell(sheet, 2, row, std::to_string(row + 2));
    }
    // One point at longitude 0, latitude 0: inside region B.
    tiles.SetCell(sheet, 3, 0, "0");
    tiles.SetCell(sheet, 4, 0, "0");
    const fs::path folder = tarvo::test::ScratchDir("map");
    const std::string regions = tarvo::test::WriteFile(folder / "regions.geojson", ThreeRegions()).string();

    BarChartData bars;
    bars.Name = "Sales";
    bars.Values = "=Sheet1!C1:C3";
    bars.Colors = {int(kMapBar), int(kMapBar), int(kMapBar), int(kMapBar)};
    BarChartFormat barFormat;
    barFormat.AutoFit = false;
    barFormat.BarSize = 0.6f;
    Blocks::ChartSConfig* bar =
        Blocks::SheetChart().MakeChartSheet("Chart", ChartBase("Bar", "Sales"), std::vector<BarChartData>{bars}, barFormat,
                                            0, true);
    ASSERT_NE(bar, nullptr);

    // Value 10 is the theme's first colour, 20 the middle, 30 the last.
    ChartBase mapDetails("Geo2D", "Regions");
    mapDetails.ColorTheme = {int(kMapRed), int(kMapGreen), int(kMapGreen), int(kMapBlue), 0x999999};
    mapDetails.Layout.HasBkgdFill = false;
    Geo2DData map;
    Geo2DShapeLayerData layer;
    layer.FilePath = regions;
    layer.Locations = "=Sheet1!A1:A3";
    layer.ColorValues = "=Sheet1!B1:B3";
    layer.FeatureListSelectedIndex = 1; // "name", after "<None>"
    map.ShapeLayerData = {layer};
    Geo2DCoordLayerData point;
    point.Lat = "=Sheet1!D1";
    point.Lon = "=Sheet1!E1";
    point.Attributes.Mode = 0;
    point.Attributes.Radius = 24.0f;
    point.Attributes.Alpha = 1.0f;
    point.Attributes.BubbleRingSize = 0.0f;
    point.Attributes.BubbleColorPalette = {int(kMapPoint), int(kMapPoint), int(kMapPoint), int(kMapPoint)};
    // One point neither varies in size nor colour: it is drawn as a marker in this colour.
    point.Attributes.SpriteColor = int(kMapPoint);
    map.CoordLayerData = {point};
    // The first camera view: region C alone.
    const GeoProjection projection = GeoProjection::FromRecord(map.ProjectionMode, map.ProjectionData);
    const glm::dvec2 low = projection.ProjectD(10, -10), high = projection.ProjectD(30, 10);
    map.ViewNames = {"East"};
    map.ViewRects = {{low.x, low.y, high.x, high.y}};
    Blocks::ChartSConfig* mapSheet = Blocks::SheetChart().MakeChartSheet(
        "Canvas", mapDetails, std::vector<Geo2DData>{map}, Geo2DFormat{}, 0, false);
    ASSERT_NE(mapSheet, nullptr);
    // A map whose only layer has no file: no range, nothing to draw.
    Geo2DData nothing;
    nothing.ShapeLayerData = {Geo2DShapeLayerData()};
    ChartBase emptyDetails("Geo2D", "Nothing");
    emptyDetails.Layout.HasBkgdFill = false;
    Blocks::ChartSConfig* emptySheet = Blocks::SheetChart().MakeChartSheet(
        "Canvas", emptyDetails, std::vector<Geo2DData>{nothing}, Geo2DFormat{}, 0, false);
    ASSERT_NE(emptySheet, nullptr);
    const std::string barName = bar->Name, mapName = mapSheet->Name, emptyName = emptySheet->Name;
    const std::string dropped = tarvo::test::WriteFile(folder / "dropped.geojson", ThreeRegions()).string();

    const std::string barShot = tarvo::test::ShotPath("map_bar_before.png");
    const std::string mapShot = tarvo::test::ShotPath("map_regions.png");
    const std::string viewShot = tarvo::test::ShotPath("map_camera_view.png");
    const std::string againShot = tarvo::test::ShotPath("map_bar_after.png");
    const std::string emptyShot = tarvo::test::ShotPath("map_empty.png");
    for (const std::string& png : {barShot, mapShot, viewShot, againShot, emptyShot})
        fs::remove(png);

    bool barShown = false, mapShown = false, framed = false, barAgain = false;
    std::string drawer;
    std::vector<std::vector<float>> values;
    size_t points = 0;
    MapPaneBox barBox, mapBox;
    uint64_t gpuDraws = 0;
    float zoomBefore = 0.0f, zoomAfter = 0.0f;
    bool emptyShown = false, emptyTransform = false;
    uint64_t emptyDraws = 1;
    MapPaneBox emptyBox;
    std::vector<std::string> heard;
    size_t layersAfterDrop = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    auto ready = [](AppCore::ChartSheet* pane) {
        return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout &&
               pane->Layout->Initialized && pane->Drawer;
    };
    auto boxOf = [](AppCore::ChartSheet* pane) {
        return MapPaneBox{int(pane->posX), int(pane->posY), int(pane->posX + pane->sizeX), int(pane->posY + pane->sizeY)};
    };
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        AppCore::ChartSheet* barPane = nullptr;
        AppCore::ChartSheet* mapPane = nullptr;
        // A new sheet in the pane is shown, so the bar chart is chosen first.
        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(barName, -1); });
        barShown = frames::WaitFor(*pipelines, [&] {
            barPane = AppCore::ChartSheet::GetChartSheetPtr(barName, false);
            return ready(barPane);
        });
        if (barShown && frames::WaitFrames(*pipelines, 5)) {
            frames::OnMain(*pipelines, [&] { barBox = boxOf(barPane); });
            MapWindowShot(barShot);
        }

        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(mapName, -1); });
        mapShown = frames::WaitFor(*pipelines, [&] {
            mapPane = AppCore::ChartSheet::GetChartSheetPtr(mapName, false);
            const auto* geo = mapPane ? dynamic_cast<CDR_Geo2D*>(mapPane->Drawer.get()) : nullptr;
            return ready(mapPane) && geo && geo->GpuDraws > 3;
        });
        if (mapShown && frames::WaitFrames(*pipelines, 3)) {
            frames::OnMain(*pipelines, [&] {
                drawer = mapPane->Drawer->TypeName;
                if (auto* geo = dynamic_cast<CLO_Geo2D*>(mapPane->Layout.get()); geo && !geo->Models.empty())
                    values = geo->Models[0].AuxData;
                if (auto* geo = dynamic_cast<CLO_Geo2D*>(mapPane->Layout.get()); geo && !geo->CoordSets.empty())
                    points = geo->CoordSets[0].Points.size();
                mapBox = boxOf(mapPane);
                gpuDraws = dynamic_cast<CDR_Geo2D*>(mapPane->Drawer.get())->GpuDraws;
                zoomBefore = mapPane->Drawer->Zoom;
            });
            MapWindowShot(mapShot);
            // P, with the pointer over the map, frames the first camera view.
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            pointer.MoveTo(float(mapBox.x0 + mapBox.x1) / 2, float(mapBox.y0 + mapBox.y1) / 2);
            framed = pointer.Shortcut({"p"}, [&] { return mapPane->Drawer && mapPane->Drawer->Zoom != zoomBefore; });
            frames::OnMain(*pipelines, [&] { zoomAfter = mapPane->Drawer->Zoom; });
            if (framed && frames::WaitFrames(*pipelines, 3))
                MapWindowShot(viewShot);
        }

        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(emptyName, -1); });
        emptyShown = frames::WaitFor(*pipelines, [&] {
            AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(emptyName, false);
            return ready(pane) && dynamic_cast<CDR_Geo2D*>(pane->Drawer.get());
        });
        if (emptyShown && frames::WaitFrames(*pipelines, 5)) {
            frames::OnMain(*pipelines, [&] {
                AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(emptyName, false);
                const auto* geo = dynamic_cast<CDR_Geo2D*>(pane->Drawer.get());
                emptyDraws = geo->GpuDraws;
                // The transform is worked out after the pane's UI was flushed: the frame went the GPU way.
                emptyTransform = geo->TransformReady;
                emptyBox = boxOf(pane);
            });
            MapWindowShot(emptyShot);
        }

        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(barName, -1); });
        barAgain = frames::WaitFor(*pipelines, [&] {
            barPane = AppCore::ChartSheet::GetChartSheetPtr(barName, false);
            return ready(barPane);
        });
        if (barAgain && frames::WaitFrames(*pipelines, 5))
            MapWindowShot(againShot);

        // A file dropped with insert asked before the map's first layer.
        frames::OnMain(*pipelines, [&] {
            AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(mapName, false);
            auto* geo = pane ? dynamic_cast<CLO_Geo2D*>(pane->Layout.get()) : nullptr;
            if (!geo)
                return;
            Blocks::PPGManager& pages = *Blocks::PPGM();
            Blocks::PropertyPage& listener = pages.AddPPG("MapDropListener", true, {}, {100, 100});
            listener.drawCount = 1;
            listener.UpdateFunction = [&](Blocks::PropertyPage&, std::string message, std::vector<std::string> args) {
                for (const std::string& a : args)
                    message += ":" + a;
                heard.push_back(message);
                return 0;
            };
            geo->MiniUpdate({"UpdateGeo2DPPG", mapName, "Mini", "Shape", "FileDrop", "1", "0", dropped});
            layersAfterDrop = geo->GeoData.front().ShapeLayerData.size();
            pages.RemovePPG(int(pages.Pages().size()) - 1);
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();

    ASSERT_TRUE(barShown);
    ASSERT_TRUE(mapShown) << "the map pane drew through the chart renderer";
    EXPECT_EQ(drawer, "CDR_Geo2D");
    EXPECT_EQ(values, (std::vector<std::vector<float>>{{0.0f, 0.5f, 1.0f}})) << "A, B, C from 10, 20, 30";
    EXPECT_GT(gpuDraws, 3u);
    auto count = [](const std::string& png, uint32_t rgb, const MapPaneBox& b) {
        return tarvo::test::PixelsOfColour(png, rgb, b.x0, b.y0, b.x1, b.y1, 4);
    };
    EXPECT_GT(count(barShot, kMapBar, barBox), 500u) << barShot;
    const size_t red = count(mapShot, kMapRed, mapBox), green = count(mapShot, kMapGreen, mapBox),
                 blue = count(mapShot, kMapBlue, mapBox);
    EXPECT_GT(red, 1000u) << mapShot;
    EXPECT_GT(green, 1000u) << mapShot;
    EXPECT_GT(blue, 1000u) << mapShot;
    EXPECT_LT(std::max({red, green, blue}), 2 * std::min({red, green, blue})) << "three regions of one size";
    EXPECT_EQ(points, 1u);
    // The point's marker, 48 units across, over region B.
    EXPECT_GT(count(mapShot, kMapPoint, mapBox), 900u) << mapShot;

    ASSERT_TRUE(framed) << "P changed the map's zoom";
    EXPECT_GT(zoomAfter, zoomBefore);
    const size_t viewRed = count(viewShot, kMapRed, mapBox), viewBlue = count(viewShot, kMapBlue, mapBox);
    // Region C is about square: framed, it is as tall as the pane and as wide.
    const double side = double(mapBox.y1 - mapBox.y0);
    EXPECT_NEAR(double(viewBlue) / (side * side), 1.0, 0.15) << viewShot << ": region C fills the pane's height";
    EXPECT_LT(viewRed, red / 4) << viewShot << ": region A has left the pane";

    ASSERT_TRUE(emptyShown);
    EXPECT_TRUE(emptyTransform);
    EXPECT_EQ(emptyDraws, 0u) << "no range: the GPU draw is skipped";
    // The overlay is still drawn: the inspect button's 80 x 23 face.
    EXPECT_GT(count(emptyShot, 0xEEEEEE, emptyBox), 80u * 23u / 2) << emptyShot;

    ASSERT_TRUE(barAgain);
    EXPECT_GT(count(againShot, kMapBar, barBox), 500u) << againShot;

    EXPECT_EQ(layersAfterDrop, 2u);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "DataChange:CLO_Geo2D:" + mapName), 1) << "the map pages reload";
}

} // namespace
