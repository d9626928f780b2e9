// The map's per-feature rows from sheet data, its drawing attributes, and
// the map drawer's mapping between the data plane and the pane: fitting,
// conversions both ways, and the P key framing a camera view.
#include "charts/geo/CDR_Geo2D.h"
#include "charts/geo/CLO_Geo2D.h"

#include "support/TestEnv.h"
#include "ui/support/UiHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <memory>

namespace {

bool IsNullMarker(float v) { return std::bit_cast<uint32_t>(v) == 0xFFFFFFFFu; }

// Features A, B, C, D numbered 0 to 3.
GeoFeatureTable FourFeatures()
{
    GeoFeatureTable t;
    for (const char* key : {"A", "B", "C", "D"})
        t.Insert(key);
    return t;
}

TEST(MapAuxRows, OneRowIsScaledKeptRawOrTheDefaultRamp)
{
    const GeoFeatureTable features = FourFeatures();
    const double null = std::bit_cast<double>(~uint64_t(0));
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::vector<double> values;
        std::vector<float> row; // NAN stands for the null marker
    };
    const Case cases[] = {
        {"scaled, D without a value", {"A", "B", "C"}, {10, 20, 30}, {0.0f, 0.5f, 1.0f, -1.0f}},
        {"equal values stay raw", {"A", "B"}, {5, 5}, {5.0f, 5.0f, NAN, NAN}},
        {"unknown keys and null values are skipped, a later value wins",
         {"C", "X", "A", "C", "B"}, {1, 99, 2, 4, null}, {1.0f / 3, -1.0f, 1.0f, -1.0f}},
        {"no values: the ramp", {"A", "B"}, {}, {0.0f, 0.25f, 0.5f, 0.75f}},
        {"no keys: the ramp", {}, {1, 2}, {0.0f, 0.25f, 0.5f, 0.75f}},
    };
    for (const Case& c : cases) {
        const auto rows = CLO_Geo2D::BuildAuxRows(features, 4, c.keys, c.values, {}, false);
        ASSERT_EQ(rows.size(), 1u) << c.what;
        ASSERT_EQ(rows[0].size(), 4u) << c.what;
        for (size_t i = 0; i < 4; ++i) {
            if (std::isnan(c.row[i]))
                EXPECT_TRUE(IsNullMarker(rows[0][i])) << c.what << " entry " << i;
            else
                EXPECT_FLOAT_EQ(rows[0][i], c.row[i]) << c.what << " entry " << i;
        }
    }
}

TEST(MapAuxRows, TimeRowsFollowTheTimesAndMayAccumulate)
{
    const GeoFeatureTable features = FourFeatures();
    // Listed out of time order: time 3 gives A 3, B 4; time 1 gives A 1, B 2.
    const std::vector<std::string> keys = {"A", "B", "A", "B"};
    const std::vector<double> values = {3, 4, 1, 2};
    const std::vector<double> times = {3, 3, 1, 1};
    const auto plain = CLO_Geo2D::BuildAuxRows(features, 4, keys, values, times, false);
    // Each row scaled by its own minimum and maximum; features without a value count as 0.
    EXPECT_EQ(plain, (std::vector<std::vector<float>>{{0, 1, -1, -1}, {0, 1, -3, -3}}));
    // Accumulated: time 3 holds A 4, B 6.
    const auto summed = CLO_Geo2D::BuildAuxRows(features, 4, keys, values, times, true);
    EXPECT_EQ(summed, (std::vector<std::vector<float>>{{0, 1, -1, -1}, {0, 1, -2, -2}}));
    // A alone, 1 at time 1 and 2 at time 3: accumulated the rows hold 1 and 3,
    // left raw as each row has a single value; the others start at 0.
    const auto alone = CLO_Geo2D::BuildAuxRows(features, 4, {"A", "A"}, {2, 1}, {3, 1}, true);
    EXPECT_EQ(alone, (std::vector<std::vector<float>>{{1, 0, 0, 0}, {3, 0, 0, 0}}));
    const auto aloneRaw = CLO_Geo2D::BuildAuxRows(features, 4, {"A", "A"}, {2, 1}, {3, 1}, false);
    EXPECT_EQ(aloneRaw, (std::vector<std::vector<float>>{{1, 0, 0, 0}, {2, 0, 0, 0}}));
    // A feature without a value at a time adds 0, not its earlier total, to the next.
    const auto gap = CLO_Geo2D::BuildAuxRows(features, 4, {"A", "B", "A"}, {5, 1, 2}, {1, 2, 3}, true);
    ASSERT_EQ(gap.size(), 3u);
    EXPECT_FLOAT_EQ(gap[2][0], 2.0f) << "A had no value at time 2";
    // Only positions every list reaches take part; a time that is not a number sorts last.
    const auto shorter = CLO_Geo2D::BuildAuxRows(features, 4, keys, values, {NAN, 1}, false);
    ASSERT_EQ(shorter.size(), 2u);
    EXPECT_FLOAT_EQ(shorter[0][1], 4.0f) << "one value: the row stays raw";
    EXPECT_FLOAT_EQ(shorter[1][0], 3.0f);
}

TEST(MapAttributes, LayerRecordsBecomeDrawingAttributes)
{
    CLO_Geo2D map(nullptr, 0);
    Geo2DData& data = map.GeoData.emplace_back();
    data.ShapeAttributes.AntiAliasing = true;
    data.ShapeLayerData.resize(2);
    data.ShapeLayerData[1].ShapeColor = 0x123456;
    data.ShapeLayerData[1].ShapeAlpha = 0.25f;
    data.ShapeLayerData[1].LineSize = 3.5f;
    map.SyncShapeAttributes();
    ASSERT_EQ(map.ShapeAttrs.size(), 2u);
    EXPECT_EQ(map.ShapeAttrs[1].ShapeColor, 0x123456);
    EXPECT_EQ(map.ShapeAttrs[1].ShapeAlpha, 0.25f);
    EXPECT_EQ(map.ShapeAttrs[1].LineSize, 3.5f);
    EXPECT_TRUE(map.ShapeAttrs[0].AntiAliasing && map.ShapeAttrs[1].AntiAliasing);

    struct Case {
        int mode;
        float ring;
        int32_t drawMode;
        bool spriteColours;
    };
    const Case cases[] = {{-1, 0.5f, 0, false}, {0, 0.0f, 0, false}, {1, 0.5f, 0, true}, {1, 0.0f, 1, false},
                          {2, 0.5f, 1, false}};
    data.CoordLayerData.assign(std::size(cases), Geo2DCoordLayerData());
    for (size_t i = 0; i < std::size(cases); ++i) {
        Geo2DChartCoordAttributes& a = data.CoordLayerData[i].Attributes;
        a.Mode = cases[i].mode;
        a.BubbleRingSize = cases[i].ring;
        a.SpriteColor = 0xABCDEF;
        a.Radius = 7.0f + float(i);
        a.SpritePath = "C:\\marks\\pin.png";
    }
    map.SyncCoordAttributes();
    ASSERT_EQ(map.CoordAttrs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const AppCore::Geo2DCoordAttributes& a = map.CoordAttrs[i];
        EXPECT_EQ(a.DrawMode, cases[i].drawMode) << i;
        EXPECT_EQ(a.Radius, 7.0f + float(i));
        EXPECT_EQ(a.BubbleColorPalette == std::vector<int32_t>(4, 0xABCDEF), cases[i].spriteColours) << i;
        EXPECT_EQ(a.SpritePath, cases[i].mode >= 2 ? "C:/marks/pin.png" : "") << i;
        EXPECT_EQ(a.SpriteSheet, -1) << "nothing packed without the sheet's asset folder";
        EXPECT_EQ(a.SpriteRect, glm::vec4(0, 0, 1, 1));
    }
    data.ShapeLayerData.clear();
    map.SyncShapeAttributes();
    EXPECT_TRUE(map.ShapeAttrs.empty());
}

// A map drawer over a 400 x 400 pane whose plot area is the whole pane.
class MapDrawer : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{800.0f, 600.0f});
        layout = std::make_unique<CLO_Geo2D>(nullptr, 0);
        layout->GeoData.emplace_back();
        drawer = std::make_unique<CDR_Geo2D>(nullptr, layout.get(), 0, x, y, w, h);
        drawer->ChartArea = ImRect(0, 0, 400, 400);
        drawer->ContentBB = drawer->ChartArea;
    }
    void Range(double x0, double y0, double x1, double y1)
    {
        layout->GlobalMin = {x0, y0, 0.0};
        layout->GlobalMax = {x1, y1, 0.0};
    }
    template <class F>
    void InFrame(F work)
    {
        harness->Frame({}, work);
        harness->EndFrame();
    }

    float x = 0.0f, y = 0.0f, w = 400.0f, h = 400.0f;
    std::unique_ptr<tarvo::test::UiHarness> harness;
    std::unique_ptr<CLO_Geo2D> layout;
    std::unique_ptr<CDR_Geo2D> drawer;
};

TEST_F(MapDrawer, RangesAreCentredWithEqualScales)
{
    struct Case {
        double x0, y0, x1, y1;
        ImRect fit;
    };
    const Case cases[] = {
        {0, 0, 200, 50, ImRect(0, 150, 400, 250)},       // wider than tall: centred vertically
        {-10, 100, 40, 300, ImRect(150, 0, 250, 400)},   // taller than wide: centred horizontally
    };
    for (const Case& c : cases) {
        Range(c.x0, c.y0, c.x1, c.y1);
        float sx = 0, sy = 0, tx = 0, ty = 0;
        drawer->GetDataToContentScaleAndShift(sx, sy, tx, ty);
        EXPECT_FLOAT_EQ(drawer->FitBox.Min.x, c.fit.Min.x);
        EXPECT_FLOAT_EQ(drawer->FitBox.Min.y, c.fit.Min.y);
        EXPECT_FLOAT_EQ(drawer->FitBox.Max.x, c.fit.Max.x);
        EXPECT_FLOAT_EQ(drawer->FitBox.Max.y, c.fit.Max.y);
        EXPECT_DOUBLE_EQ(drawer->DataScaleX, drawer->DataScaleY);
        EXPECT_FLOAT_EQ(sy, -sx);
        // The data box's corners land on the fitted box, y upward.
        EXPECT_FLOAT_EQ(float(c.x0) * sx + tx, c.fit.Min.x);
        EXPECT_FLOAT_EQ(float(c.y1) * sy + ty, c.fit.Min.y);
        EXPECT_NEAR(float(c.y0) * sy + ty, c.fit.Max.y, 1e-3f);
    }

    // The transform adds the pane position, the pan and the zoom.
    Range(0, 0, 200, 50);
    x = 10.0f;
    y = 20.0f;
    drawer->Origin = {5.0f, 7.0f};
    drawer->Zoom = 2.0f;
    const glm::vec4 p = drawer->ComputeChartTransform() * glm::vec4(100.0f, 50.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(p.x, 10 + 5 + 2 * 200.0f);
    EXPECT_FLOAT_EQ(p.y, 20 + 7 + 2 * 150.0f);

    // Ranges that give no mapping.
    EXPECT_TRUE(drawer->HasDataRange());
    for (const auto& bad : {std::array<double, 4>{0, 0, 0, 50}, {0, 0, 200, -1}, {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX},
                            {0, 0, NAN, 1}}) {
        Range(bad[0], bad[1], bad[2], bad[3]);
        EXPECT_FALSE(drawer->HasDataRange()) << bad[2];
    }
}

TEST_F(MapDrawer, CoordinatesRoundTripAndPFramesTheFirstView)
{
    Range(0, 0, 200, 50);
    drawer->ComputeChartTransform();
    InFrame([&] {
        const std::vector<double> rect{20, 10, 60, 40};
        const ImRect onScreen = drawer->CoordToGlobal(rect, true);
        EXPECT_FLOAT_EQ(onScreen.Min.x, 40.0f);
        EXPECT_FLOAT_EQ(onScreen.Min.y, 150.0f + 2 * 10);
        EXPECT_FLOAT_EQ(onScreen.Max.y, 150.0f + 2 * 40);
        const std::vector<double> back = drawer->GlobalToCoord(onScreen, true);
        ASSERT_EQ(back.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(back[i], rect[i], 1e-4) << i;
        const glm::dvec2 corner = drawer->GlobalToCoord(glm::vec2(0.0f, 150.0f), true);
        EXPECT_NEAR(corner.x, 0.0, 1e-9);
        EXPECT_NEAR(corner.y, 50.0, 1e-9);
        const ImRect unflipped = drawer->CoordToGlobal(rect, false);
        EXPECT_FLOAT_EQ(unflipped.Min.y, 150.0f + 2 * 10);
        EXPECT_FLOAT_EQ(unflipped.Max.y, 150.0f + 2 * 40);
        const ImRect none = drawer->CoordToGlobal({1, 2, 3}, true);
        EXPECT_GT(none.Min.x, none.Max.x) << "fewer than four numbers: the empty box";

        // P with no view: handled, nothing moves; other keys are the base's.
        EXPECT_TRUE(drawer->KeyEvent(80));
        EXPECT_EQ(drawer->Zoom, 1.0f);
        EXPECT_EQ(layout->SelectedCamView, 0) << "a negative selection becomes 0";
        EXPECT_FALSE(drawer->KeyEvent(81));
        layout->GeoData.front().ViewRects = {{1, 2, 3}};
        EXPECT_TRUE(drawer->KeyEvent(80));
        EXPECT_EQ(drawer->Zoom, 1.0f) << "a view of three numbers";

        // A square view of 50 x 50 data units fills the square pane.
        layout->GeoData.front().ViewRects = {{100, 0, 150, 50}};
        layout->SelectedCamView = -1;
        EXPECT_TRUE(drawer->KeyEvent(80));
        EXPECT_EQ(layout->SelectedCamView, 0);
        EXPECT_FLOAT_EQ(drawer->Zoom, 4.0f);
        const ImRect framed = drawer->CoordToGlobal(layout->GeoData.front().ViewRects[0], true);
        EXPECT_NEAR(framed.Min.x, 0.0f, 1e-3f);
        EXPECT_NEAR(framed.Min.y, 0.0f, 1e-3f);
        EXPECT_NEAR(framed.Max.x, 400.0f, 1e-3f);
        EXPECT_NEAR(framed.Max.y, 400.0f, 1e-3f);
        EXPECT_EQ(drawer->ZoomPanMode, 4);

        // Without force the views must be shown.
        drawer->Zoom = 1.0f;
        drawer->Origin = {0.0f, 0.0f};
        drawer->FrameCamView(false);
        EXPECT_EQ(drawer->Zoom, 1.0f);
        layout->ShowCamViews = true;
        drawer->FrameCamView(false);
        EXPECT_FLOAT_EQ(drawer->Zoom, 4.0f);
    });
}

} // namespace
