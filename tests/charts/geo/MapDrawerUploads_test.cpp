// What the map drawer sends to the chart renderer on this machine's Vulkan
// device (lavapipe under Xvfb): a page message hiding one layer uploads that
// layer alone, and frames that only pan and zoom upload nothing.
#include "charts/geo/CDR_Geo2D.h"
#include "charts/geo/CLO_Geo2D.h"

#include "app/c_LayoutManager.h"
#include "gpu/device/GpuTestDevice.h"
#include "gpu/draw/MapLayerBuilders.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <vulkan/vulkan.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using tarvo::test::MapLayer;
using tarvo::test::MapSquare;

// A map of two shape layers and one point layer on the renderer, all of it
// uploaded by the drawer's first frame.
class MapDrawerUploads : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVO_START_GPU(device);
        context = ImGui::CreateContext();
        unsigned char* atlas = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &w, &h);
        renderer = std::make_unique<AppCore::VUI_PipelineBase>(*device.base);
        AppCore::InitChartRenderer(*renderer, 2, std::string(TARVO_BINARY_DIR) + "/");
        ASSERT_TRUE(renderer->Ready());

        layout = std::make_unique<CLO_Geo2D>(nullptr, 0);
        layout->SheetName = "Map1";
        layout->ChartFolder = tarvo::test::ScratchDir("map_drawer_uploads").string();
        Geo2DData& record = layout->GeoData.emplace_back();
        record.ShapeLayerData.resize(2);
        record.CoordLayerData.resize(1);
        layout->Models = {MapLayer({MapSquare(0, 0, 10, 10, 0)}), MapLayer({MapSquare(20, 0, 30, 10, 0)})};
        layout->CoordSets = {AppCore::Geo2DCoordSet{{{5, 5, 1, 1}}, true}};
        layout->GlobalMin = {0.0, 0.0, 0.0};
        layout->GlobalMax = {30.0, 10.0, 0.0};
        layout->SyncShapeAttributes();
        layout->SetAllShapesDirty();
        layout->SetAllCoordsDirty();
        drawer = std::make_unique<CDR_Geo2D>(nullptr, layout.get(), 0, x, y, width, height);
        drawer->ChartArea = ImRect(0, 0, width, height);
        drawer->ContentBB = drawer->ChartArea;
        Frame();
        ASSERT_EQ(Map().ShapeLayers.size(), 2u);
        ASSERT_EQ(Map().CoordLayers.size(), 1u);
    }
    void TearDown() override
    {
        if (device.base && device.base->GetDevice())
            vk::Device(device.base->GetDevice()).waitIdle();
        if (renderer && layout)
            renderer->Geo2DDropData(layout->MapID);
        drawer.reset();
        layout.reset();
        renderer.reset();
        if (context)
            ImGui::DestroyContext(context);
    }
    // The drawer's frame path up to the draw: transform, then the uploads.
    void Frame()
    {
        renderer->Geo2DInit(drawer->Zoom, layout->MapID);
        drawer->ComputeChartTransform();
        drawer->UpdateGpuData(*renderer);
    }
    AppCore::VUI_Geo2DData& Map() { return renderer->Geo2DMap.at(layout->MapID); }
    // What each layer holds on the renderer: its index count, or its points.
    std::vector<uint32_t> Held()
    {
        return {Map().ShapeLayers[0].PolygonIndexCount, Map().ShapeLayers[1].PolygonIndexCount,
                Map().CoordLayers[0].PointCount};
    }
    static std::vector<std::string> Message(std::vector<std::string> tail)
    {
        std::vector<std::string> message{"UpdateGeo2DPPG", "Map1", "Mini"};
        message.insert(message.end(), tail.begin(), tail.end());
        return message;
    }

    tarvo::test::GpuTestDevice device;
    ImGuiContext* context = nullptr;
    std::unique_ptr<AppCore::VUI_PipelineBase> renderer;
    float x = 0.0f, y = 0.0f, width = 300.0f, height = 100.0f;
    std::unique_ptr<CLO_Geo2D> layout;
    std::unique_ptr<CDR_Geo2D> drawer;
};

TEST_F(MapDrawerUploads, HidingALayerUploadsItAloneAndPanningUploadsNothing)
{
    EXPECT_EQ(Held(), (std::vector<uint32_t>{6, 6, 1}));
    EXPECT_FALSE(layout->IsDataDirty());
    // Each layer gains a second square in memory without being marked, so a
    // layer sent again would show twelve indices, or two points.
    for (AppCore::Geo2DModel& model : layout->Models)
        model.Shapes.push_back(MapSquare(0, 20, 10, 30, 0));
    layout->CoordSets[0].Points.push_back({6, 6, 1, 1});

    // Pan and zoom frames: only the transform changes.
    for (int i = 0; i < 4; ++i) {
        drawer->Origin = {float(10 * i), float(-5 * i)};
        drawer->Zoom = 1.0f + 0.5f * float(i);
        Frame();
    }
    EXPECT_EQ(Held(), (std::vector<uint32_t>{6, 6, 1})) << "no pan or zoom frame uploads";

    // "Visible" "0" hides layer 1: that layer alone goes up again, as nothing.
    layout->MiniUpdate(Message({"Shape", "Visible", "1", "0"}));
    Frame();
    EXPECT_EQ(Held(), (std::vector<uint32_t>{6, 0, 1}));
    EXPECT_FALSE(Map().ShapeLayers[1].PolygonVertexBuffer.Buffer) << "a hidden layer keeps no buffers";
    // Shown again, it comes back with what it holds now; layer 0 is still untouched.
    layout->MiniUpdate(Message({"Shape", "Visible", "1", "1"}));
    Frame();
    EXPECT_EQ(Held(), (std::vector<uint32_t>{6, 12, 1}));
    // A point layer's switch sends that layer only.
    layout->MiniUpdate(Message({"Coord", "Visible", "0", "1"}));
    Frame();
    EXPECT_EQ(Held(), (std::vector<uint32_t>{6, 12, 2}));
    // A list edit sends every shape layer.
    {
        tarvo::test::StdoutCapture quiet; // the layers have no caches to move
        layout->MiniUpdate(Message({"Shape", "ListChange", "3", "0"}));
    }
    Frame();
    EXPECT_EQ(Held(), (std::vector<uint32_t>{12, 12, 2}));
}

} // namespace
