// The 3-D scatter drawer: where a new camera puts the data box, how drags
// turn it and the zoom moves it, the counts, pointers and flags handed to the
// renderer, the axis lines, a chart without series, and the factory's pair.
#include "charts/base/CDR_Fixture.h"
#include "charts/scatter/CDR_ScatterPlot3D.h"
#include "charts/scatter/CLO_ScatterPlot3D.h"
#include "charts/base/ChartSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace {

using charts_test::DrawerTest;
using tarvo::test::UiEvent;

constexpr float kFocalX = 4.264122f;
constexpr float kFocalY = 5.6712818f;

Series3D Points3D(std::vector<double> x, std::vector<double> y, std::vector<double> z)
{
    Series3D s;
    s.X = std::move(x);
    s.Y = std::move(y);
    s.Z = std::move(z);
    CLO_ScatterPlot3D::ScanRanges(s);
    return s;
}

void ExpectNear(glm::vec3 got, glm::vec3 want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// A 3-D layout filled by hand (box x 0..4, y 10..12, z -3..3 from the first
// series) and its drawer in a headless frame.
class Scatter3DDrawer : public DrawerTest {
protected:
    void SetUp() override
    {
        DrawerTest::SetUp();
        scatter = std::make_unique<CLO_ScatterPlot3D>(nullptr, 3);
        scatter->Initialized = true;
        ScatterPlotData first;
        first.Marker.Shape = 1;
        ScatterPlotData second = first;
        second.HasLine = true;
        scatter->Data = {first, second};
        scatter->Series = {Points3D({0, 4, 2}, {10, 12, 11}, {-3, 3, 0}), Points3D({50, 60}, {0, 1}, {0, 1})};
        scatter->MaxSeriesLength = 3;
        scatter->Format.GridlineY.MinBound = 9.5;
        drawer3D = std::make_unique<CDR_ScatterPlot3D>(nullptr, scatter.get(), 3, x, y, w, h);
        tarvo::test::StdoutCapture quiet;
        drawer3D->Init();
        // The base frames the content box at Init; the camera tests start at zoom 1.
        drawer3D->Zoom = 1.0f;
    }
    // Clip coordinates of a data point under the drawer's transform now.
    glm::vec4 Clip(glm::vec3 p) { return drawer3D->ComputeChartTransform() * glm::vec4(p, 1.0f); }

    std::unique_ptr<CLO_ScatterPlot3D> scatter;
    std::unique_ptr<CDR_ScatterPlot3D> drawer3D;
};

TEST_F(Scatter3DDrawer, ANewCameraMapsXToXYTowardsTheEyeAndZDownWithTheCentreSevenUnitsAway)
{
    ExpectNear(drawer3D->ZDirection, {0, -1, 0}, "z direction");
    ExpectNear(drawer3D->YDirection, {0, 0, 1}, "y direction");
    EXPECT_EQ(drawer3D->TypeName, "CDR_ScatterPlot3D");
    EXPECT_EQ(drawer3D->AxisPoints.capacity(), 64u);
    // View space is clip space without the projection: x = clip x / 4.264,
    // y = clip y / 5.671 and z = -clip w.
    struct Case {
        const char* what;
        glm::vec3 data;
        glm::vec3 view;
    };
    const Case cases[] = {
        {"the box centre", {2, 11, 0}, {0, 0, -7}},
        {"x maximum: +x, one unit", {4, 11, 0}, {1, 0, -7}},
        {"x minimum", {0, 11, 0}, {-1, 0, -7}},
        {"y maximum: towards the eye, half a unit", {2, 12, 0}, {0, 0, -6.5f}},
        {"z maximum: down, half a unit", {2, 11, 3}, {0, -0.5f, -7}},
        {"the minimum corner", {0, 10, -3}, {-1, 0.5f, -7.5f}},
    };
    for (const Case& c : cases) {
        const glm::vec4 clip = Clip(c.data);
        ExpectNear({clip.x / kFocalX, clip.y / kFocalY, -clip.w}, c.view, c.what);
        EXPECT_FLOAT_EQ(clip.z, clip.w) << c.what << ": depth 1 in front of the eye";
    }
    EXPECT_EQ(drawer3D->RenderArea.offset.x, 0);
    EXPECT_EQ(drawer3D->RenderArea.extent.width, 400u);

    // The zoom moves the camera along its axis: 8 puts the centre at the eye,
    // more puts it behind.
    drawer3D->Zoom = 8.0f;
    EXPECT_NEAR(Clip({2, 11, 0}).w, 0.0f, 1e-5f);
    drawer3D->Zoom = 9.0f;
    EXPECT_NEAR(Clip({2, 11, 0}).w, -1.0f, 1e-5f) << "not clamped here";
    // Only the first series makes the box: a second one outside it lies
    // outside the axes.
    drawer3D->Zoom = 1.0f;
    EXPECT_GT(Clip({60, 11, 0}).x / Clip({60, 11, 0}).w, 1.0f);

    // A pane twice as wide as high gets the same transform, stretched by the
    // viewport.
    const glm::vec4 before = Clip({4, 12, 3});
    w = 800.0f;
    const glm::vec4 wide = Clip({4, 12, 3});
    EXPECT_EQ(before, wide);
    EXPECT_EQ(drawer3D->RenderArea.extent.width, 800u);
}

TEST_F(Scatter3DDrawer, LeftDragsTurnAboutTheViewAxesSevenDegreesForAHundredAcrossOrFiftyDown)
{
    const float s = std::sin(7.0f * 0.017453292f), c = std::cos(7.0f * 0.017453292f);
    struct Case {
        glm::vec2 delta;
        glm::vec3 z, y;
    };
    // From z (0, -1, 0) and y (0, 0, 1): a turn of 7 degrees about the view's
    // y axis, or of -7 degrees about its x axis.
    const Case cases[] = {
        {{100, 0}, {0, -1, 0}, {s, 0, c}},
        {{0, 50}, {0, -c, s}, {0, s, c}},
        {{0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        CDR_ScatterPlot3D fresh(nullptr, scatter.get(), 3, x, y, w, h);
        fresh.Orbit(k.delta);
        ExpectNear(fresh.ZDirection, k.z, "z after a drag");
        ExpectNear(fresh.YDirection, k.y, "y after a drag");
    }

    // Through the UI: frames with the left button held turn the camera by
    // their motion, anywhere in the window; frames without it leave it.
    auto frame = [&](const std::vector<UiEvent>& events) {
        harness->Frame(events, [&] { drawer3D->ComputeChartTransform(); });
        harness->EndFrame();
    };
    frame({UiEvent::Move(700, 500)});
    frame({UiEvent::Move(750, 550)});
    ExpectNear(drawer3D->YDirection, {0, 0, 1}, "no button, no turn");
    frame({UiEvent::ButtonDown(0)});
    ExpectNear(drawer3D->YDirection, {0, 0, 1}, "the button held without motion");
    frame({UiEvent::Move(850, 550)});
    ExpectNear(drawer3D->YDirection, {s, 0, c}, "a hundred pixels to the right, outside the pane");
    frame({UiEvent::ButtonUp(0)});
    frame({UiEvent::Move(700, 300)});
    ExpectNear(drawer3D->YDirection, {s, 0, c}, "released");
    EXPECT_NEAR(glm::length(drawer3D->ZDirection), 1.0f, 1e-5f);
}

TEST_F(Scatter3DDrawer, TheWheelOverThePaneBringsTheBoxNearerAndARightDragMovesNothing)
{
    scatter->PaneName = drawer3D->PaneName = "Pane3";
    auto frame = [&](const std::vector<UiEvent>& events) {
        harness->Frame(events, [&] { drawer3D->Draw(); });
        harness->EndFrame();
    };
    const glm::vec3 centre(2, 11, 0);
    // The first frame frames the content box for the new pane size; the
    // camera starts from zoom 1 after it.
    frame({UiEvent::Move(200, 200)});
    drawer3D->Zoom = 1.0f;
    ASSERT_NEAR(Clip(centre).w, 7.0f, 1e-5f);
    // One notch: the base's zoom grows by 7 percent and the camera moves
    // along its axis by as much, so the centre stays in the middle.
    frame({UiEvent::Scroll(1.0)});
    EXPECT_FLOAT_EQ(drawer3D->Zoom, 1.07f);
    EXPECT_NEAR(Clip(centre).w, 6.93f, 1e-5f);
    EXPECT_NEAR(Clip(centre).x, 0.0f, 1e-5f);
    EXPECT_NEAR(Clip(centre).y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(scatter->Details.Layout.OriginScale, 1.07f) << "the zoom is saved with the chart";
    frame({UiEvent::Scroll(-2.0)});
    EXPECT_GT(Clip(centre).w, 7.0f) << "turning back moves the box away";

    // The right button pans the base's content origin, which the camera does
    // not read: the transform stays as it was.
    const glm::mat4 before = drawer3D->ComputeChartTransform();
    frame({UiEvent::Move(200, 200)});
    const glm::vec2 origin = drawer3D->Origin;
    frame({UiEvent::ButtonDown(1)});
    frame({UiEvent::Move(260, 240)});
    frame({UiEvent::ButtonUp(1)});
    EXPECT_NEAR(drawer3D->Origin.x - origin.x, 60.0f, 1e-3f) << "the pan did happen";
    EXPECT_NEAR(drawer3D->Origin.y - origin.y, 40.0f, 1e-3f);
    EXPECT_EQ(drawer3D->ComputeChartTransform(), before);
}

// A left drag turns the camera only: the pane's chart area and content box,
// which a 2-D chart lets the same drag move, stay where they are, and the
// chart's stored paddings are not rewritten by turning the view.
TEST_F(Scatter3DDrawer, ALeftDragAcrossThePaneLeavesTheChartAreaAndItsPaddings)
{
    scatter->PaneName = drawer3D->PaneName = "Pane3";
    const LayoutOptions before = scatter->Details.Layout;
    auto frame = [&](const std::vector<UiEvent>& events) {
        harness->Frame(events, [&] {
            drawer3D->Draw();
            drawer3D->ComputeChartTransform();
        });
        harness->EndFrame();
    };
    frame({UiEvent::Move(200, 200)});
    frame({UiEvent::Move(201, 200)});
    const ImRect area = drawer3D->ChartArea, content = drawer3D->ContentBB;
    const glm::vec3 yBefore = drawer3D->YDirection;
    frame({UiEvent::ButtonDown(0)});
    for (int step = 1; step <= 4; ++step)
        frame({UiEvent::Move(201.0 + 25.0 * step, 200.0 + 10.0 * step)});
    frame({UiEvent::ButtonUp(0)});
    frame({});
    EXPECT_GT(glm::length(drawer3D->YDirection - yBefore), 0.05f) << "the drag turned the view";
    auto corners = [](const ImRect& r) { return std::vector<float>{r.Min.x, r.Min.y, r.Max.x, r.Max.y}; };
    EXPECT_EQ(corners(drawer3D->ChartArea), corners(area));
    EXPECT_EQ(corners(drawer3D->ContentBB), corners(content));
    const LayoutOptions& after = scatter->Details.Layout;
    EXPECT_EQ(std::vector<float>({after.LPadding, after.TPadding, after.RPadding, after.BPadding}),
              std::vector<float>({before.LPadding, before.TPadding, before.RPadding, before.BPadding}));
}

TEST_F(Scatter3DDrawer, UploadsPointAtTheLayoutsValuesCountTheBuildUpAndTheAxesFollowTheFirstBox)
{
    struct Count {
        size_t k;
        float progress;
        uint64_t want;
    };
    const Count counts[] = {{11, 0.5f, 5}, {3, 0.5f, 3}, {11, 0.0f, 0}, {11, 0.9999f, 11}, {4, 1.0f, 4}, {0, 0.5f, 0}};
    for (const Count& c : counts)
        EXPECT_EQ(CDR_ScatterPlot3D::VisibleCount(c.k, c.progress, 11), c.want) << c.k << " at " << c.progress;

    drawer3D->UploadScatterPlotData();
    const CDR_ScatterPlot3D::UploadLists& u = drawer3D->Upload;
    ASSERT_EQ(u.Xs.size(), 2u);
    EXPECT_EQ(u.Xs[0], scatter->Series[0].X.data()) << "the layout's values, not a copy";
    EXPECT_EQ(u.Zs[1], scatter->Series[1].Z.data());
    EXPECT_EQ(u.Counts, (std::vector<uint64_t>{3, 2}));
    EXPECT_EQ(u.MinY, (std::vector<double>{10, 0}));
    EXPECT_EQ(u.MaxY, (std::vector<double>{12, 1}));
    EXPECT_TRUE(u.AnyLine);
    EXPECT_FALSE(u.AnyFill);
    EXPECT_EQ(u.FillBaseY, 9.5);
    scatter->AnimProgress = 0.5f;
    drawer3D->UploadScatterPlotData();
    EXPECT_EQ(drawer3D->Upload.Counts, (std::vector<uint64_t>{1, 1})) << "ceil(2 x 0.5) during the build-up";

    for (int i = 0; i < 3; ++i)
        drawer3D->LayoutPlotAxes();
    EXPECT_EQ(drawer3D->AxisPoints, (std::vector<glm::vec3>{{0, 10, -3}, {4, 10, -3}, {0, 10, -3}, {0, 12, -3},
                                                            {0, 10, -3}, {0, 10, 3}}));
    scatter->Series[0] = Points3D({1, 2}, {1, 2}, {1, 2});
    drawer3D->LayoutPlotAxes();
    ASSERT_EQ(drawer3D->AxisPoints.size(), 6u);
    EXPECT_EQ(drawer3D->AxisPoints[1], glm::vec3(2, 1, 1));
    EXPECT_EQ(drawer3D->AxisPoints.capacity(), 64u) << "rebuilt without allocating";
}

TEST_F(Scatter3DDrawer, WithoutSeriesNothingIsReadAndAFlatAxisStillPlacesItsPoint)
{
    // No series: no data box is read; empty lists with both flags false.
    scatter->Series.clear();
    scatter->Data.clear();
    EXPECT_EQ(drawer3D->ComputeChartTransform(), glm::mat4(1.0f));
    drawer3D->UploadScatterPlotData();
    EXPECT_TRUE(drawer3D->Upload.Xs.empty());
    EXPECT_TRUE(drawer3D->Upload.Counts.empty());
    EXPECT_FALSE(drawer3D->Upload.AnyLine || drawer3D->Upload.AnyFill);
    drawer3D->LayoutPlotAxes();
    EXPECT_TRUE(drawer3D->AxisPoints.empty());
    // Headless frames (no renderer): the title only, and no bounds read.
    drawer3D->SetParentPane(0, 0, 400, 400);
    for (int i = 0; i < 2; ++i) {
        harness->Frame({}, [&] { drawer3D->Draw(); });
        harness->EndFrame();
    }
    EXPECT_EQ(scatter->VUIDraw, 0);
    EXPECT_EQ(drawer3D->GpuDraws, 0u);

    // One point: each axis without extent takes an extent of 1 around it,
    // so the point sits at the centre, seven units ahead.
    scatter->Data.resize(1);
    scatter->Series = {Points3D({5}, {5}, {5})};
    drawer3D->Zoom = 1.0f;
    const glm::vec4 clip = Clip({5, 5, 5});
    EXPECT_NEAR(clip.x, 0.0f, 1e-5f);
    EXPECT_NEAR(clip.y, 0.0f, 1e-5f);
    EXPECT_NEAR(clip.w, 7.0f, 1e-5f);
}

TEST(Scatter3DDrawerPairs, TheFactoryMakesTheThreeDimensionalDrawerForItsLayoutOnly)
{
    ChartTypePairs pairs;
    float x = 0, y = 0, w = 100, h = 100;
    CLO_ScatterPlot3D layout(nullptr, 0);
    std::unique_ptr<CDR_Base> drawer = pairs.MakeDrawer("CDR_ScatterPlot3D", nullptr, &layout, 0, x, y, w, h);
    ASSERT_NE(dynamic_cast<CDR_ScatterPlot3D*>(drawer.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CDR_ScatterPlot3D*>(drawer.get())->Layout3D, &layout);
    CLO_Base other(nullptr, 0);
    drawer = pairs.MakeDrawer("CDR_ScatterPlot3D", nullptr, &other, 0, x, y, w, h);
    EXPECT_EQ(drawer->TypeName, "CDR_Base") << "a 3-D drawer needs a 3-D layout";
}

} // namespace
