// Camera views drawn and edited with the mouse in a map pane, the read-outs
// of the camera and inspect tools, and the inspect button.
#include "charts/geo/CDR_Geo2D.h"
#include "charts/geo/CLO_Geo2D.h"

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TestPool.h"
#include "ui/support/DrawCapture.h"
#include "ui/support/UiHarness.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using tarvo::test::UiEvent;

// A drawer over a 400 x 400 pane showing the data range 0..200 x 0..50,
// which fills the content rows 150..250 at two pixels a unit.
class MapCamViewEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{800.0f, 600.0f});
        // The tools write in the program's base font, the tenth of its atlas.
        ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
        while (fonts.Fonts.Size <= Blocks::BaseFont())
            fonts.AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        fonts.GetTexDataAsRGBA32(&pixels, &width, &height);
        layout = std::make_unique<CLO_Geo2D>(nullptr, 0);
        layout->GeoData.emplace_back().ProjectionMode = 0;
        layout->GlobalMin = {0.0, 0.0, 0.0};
        layout->GlobalMax = {200.0, 50.0, 0.0};
        layout->ShowCamViews = true;
        layout->SelectedCamView = 0;
        drawer = std::make_unique<CDR_Geo2D>(nullptr, layout.get(), 0, x, y, w, h);
        drawer->ChartArea = ImRect(0, 0, 400, 400);
        drawer->ContentBB = drawer->ChartArea;
        drawer->ComputeChartTransform();
    }
    // One frame of the camera tool with the pane holding the mouse.
    void Frame(const std::vector<UiEvent>& events)
    {
        harness->Frame(events, [&] {
            drawer->MouseValid = true;
            drawer->MouseClaimed = false;
            drawer->DrawCamView();
        });
        harness->EndFrame();
    }
    std::vector<double>& View() { return layout->GeoData.front().ViewRects.at(0); }

    float x = 0.0f, y = 0.0f, w = 400.0f, h = 400.0f;
    std::unique_ptr<tarvo::test::UiHarness> harness;
    std::unique_ptr<CLO_Geo2D> layout;
    std::unique_ptr<CDR_Geo2D> drawer;
};

TEST_F(MapCamViewEdit, ADragDrawsAnOrderedViewAndAClickKeepsWhatWasThere)
{
    layout->GeoData.front().ViewRects = {{}};
    // A click in a view without a rectangle leaves it without one.
    Frame({UiEvent::Move(300, 240), UiEvent::ButtonDown()});
    EXPECT_TRUE(drawer->DrawingCamBox);
    Frame({UiEvent::ButtonUp()});
    EXPECT_FALSE(drawer->DrawingCamBox);
    EXPECT_TRUE(View().empty());

    // Dragged from bottom right to top left, it is stored ordered.
    Frame({UiEvent::Move(300, 240), UiEvent::ButtonDown()});
    Frame({UiEvent::Move(100, 160)});
    ASSERT_EQ(View().size(), 4u);
    EXPECT_NEAR(View()[2], 50.0, 1e-4) << "the second corner follows the mouse";
    Frame({UiEvent::ButtonUp()});
    ASSERT_EQ(View().size(), 4u);
    const std::vector<double> drawn{50, 5, 150, 45};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(View()[i], drawn[i], 1e-4) << i;
    EXPECT_TRUE(layout->CamViewsChanged);

    // A click outside the frame keeps the rectangle.
    Frame({UiEvent::Move(380, 300), UiEvent::ButtonDown()});
    EXPECT_TRUE(drawer->DrawingCamBox);
    Frame({UiEvent::Move(381, 301), UiEvent::ButtonUp()});
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(View()[i], drawn[i], 1e-4) << i;

    // The frame's body drags the view along: 20 pixels right is 10 units.
    Frame({UiEvent::Move(200, 200)});
    EXPECT_EQ(drawer->CamBoxTransform.phase, 1) << "hovered";
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::Move(220, 200)});
    Frame({UiEvent::ButtonUp()});
    EXPECT_FALSE(drawer->DrawingCamBox);
    EXPECT_NEAR(View()[0], 60.0, 1e-3);
    EXPECT_NEAR(View()[2], 160.0, 1e-3);
    EXPECT_NEAR(View()[1], 5.0, 1e-3);
}

TEST_F(MapCamViewEdit, ReadOutsShowDataOrDegreesAndInspectToggles)
{
    const GeoProjection none = GeoProjection::FromRecord(0, {});
    const GeoProjection mercator = GeoProjection::FromRecord(1, {});
    EXPECT_EQ(CDR_Geo2D::CamReadOut(none, {12.5, 41.9}), "( 12.50, 41.90 )");
    EXPECT_EQ(CDR_Geo2D::CamReadOut(mercator, {50000, 25000}), "( 0.00, 0.00 )");
    EXPECT_EQ(CDR_Geo2D::InspectReadOut(mercator, {50000, 25000}),
              "Lon/Lat: (0.00,0.00)\nProjected: (50000.00,25000.00)");
    EXPECT_EQ(CDR_Geo2D::InspectReadOut(none, {12.5, 41.9}), "(12.50,41.90)");

    // The button sits 130 pixels in from the pane's right edge.
    const ImRect button = drawer->InspectButton();
    EXPECT_FLOAT_EQ(button.Min.x, 270.0f);
    EXPECT_FLOAT_EQ(button.GetHeight(), 23.0f);
    auto inspect = [&](const std::vector<UiEvent>& events) {
        harness->Frame(events, [&] {
            drawer->MouseValid = true;
            drawer->DrawInspect();
        });
        harness->EndFrame();
    };
    inspect({UiEvent::Move(300, 10), UiEvent::ButtonDown()});
    EXPECT_TRUE(drawer->InspectMode);
    inspect({UiEvent::ButtonUp()});
    layout->Models.resize(1);
    inspect({UiEvent::Move(200, 200)});
    EXPECT_FLOAT_EQ(drawer->FitBoxGlobal.Min.y, 150.0f) << "the fitted box is outlined while inspecting";
    inspect({UiEvent::Move(300, 10), UiEvent::ButtonDown()});
    EXPECT_FALSE(drawer->InspectMode);
}

TEST_F(MapCamViewEdit, InspectedShapesAreOutlinedInTheReferenceColoursByLayer)
{
    // Two visible layers, each with one shape under the mouse.
    layout->GeoData.front().ShapeLayerData.resize(2);
    layout->Models.resize(2);
    for (size_t i = 0; i < 2; ++i) {
        layout->GeoData.front().ShapeLayerData[i].Visible = true;
        AppCore::Geo2DShapeGeometry& shape = layout->Models[i].Shapes.emplace_back();
        shape.Verts = {{50.0f, 10.0f, 0.0f}, {150.0f, 40.0f, 0.0f}};
        shape.Bounds[0] = 50.0f;
        shape.Bounds[1] = 10.0f;
        shape.Bounds[2] = 150.0f;
        shape.Bounds[3] = 40.0f;
    }
    drawer->InspectMode = true;
    ImDrawData* data = harness->Frame({UiEvent::Move(200, 200)}, [&] {
        drawer->MouseValid = true;
        drawer->DrawInspect();
    });
    auto drawn = [&](int rgb) {
        const ImU32 col = IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF);
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
                if (v.col == col)
                    return true;
        return false;
    };
    const std::vector<int>& colours = AppCore::ReferenceColours();
    ASSERT_EQ(colours.size(), 6u);
    EXPECT_TRUE(drawn(colours[0])) << "the first layer's shape";
    EXPECT_TRUE(drawn(colours[1])) << "the second layer's shape";
    EXPECT_FALSE(drawn(colours[2])) << "no third layer";
    harness->EndFrame();
}

// While a layer's file is read on a worker the pane says so over the map,
// in its top left corner, and stops once the layer is handed over.
TEST_F(MapCamViewEdit, APaneSaysLoadingWhileALayerIsRead)
{
    const auto dir = tarvo::test::ScratchDir("map_loading_word");
    tarvo::test::WriteFile(dir / "a.geojson", R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                              R"("properties":{},"geometry":{"type":"Polygon",)"
                                              R"("coordinates":[[[0,0],[4,0],[4,4],[0,0]]]}}]})");
    layout->ChartFolder = dir.string();
    Geo2DShapeLayerData record;
    record.FilePath = (dir / "a.geojson").string();
    layout->GeoData.front().ShapeLayerData = {record};
    layout->Models.resize(1);
    auto loadingWord = [&] {
        tarvo::test::Drawn drawn;
        harness->Frame({}, [&] { drawn = tarvo::test::Capture([&] { drawer->DrawLoading(); }); });
        harness->EndFrame();
        return drawn;
    };
    EXPECT_TRUE(loadingWord().v.empty());

    tarvo::test::PoolScope pool(1);
    std::promise<void> open;
    (void)pool.Pool().PushJob([opened = open.get_future().share()] { opened.wait(); });
    ASSERT_TRUE(layout->LoadLayerFile(0, true));
    const tarvo::test::Drawn shown = loadingWord();
    ASSERT_FALSE(shown.v.empty());
    const ImRect box = shown.Bounds(-1);
    EXPECT_NEAR(box.Min.x, 6.0f, 1.0f);
    EXPECT_NEAR(box.Min.y, 6.0f, 1.0f);
    open.set_value();
    ASSERT_TRUE(tarvo::test::PollUntil([&] { return !layout->AnyLayerLoading(); },
                                       [&] { pool.Pool().ExecMainQueue(); }));
    EXPECT_EQ(layout->Models[0].Shapes.size(), 1u);
    EXPECT_TRUE(loadingWord().v.empty());
}

} // namespace
