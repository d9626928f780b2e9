// The bubble drawer: bubble diameters, the equation text, label places, the
// size legend's extent, and headless frames of bubbles, labels, trend lines
// and the legend's sample bubbles, a dense preview's bounded by its plot's cells.
#include "charts/bubble/CDR_BubblePlot.h"
#include "charts/base/CDR_Fixture.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"

#include <cmath>
#include <string>
#include <vector>

namespace charts_test {
namespace {

// The diameter runs from minChip times the largest diameter at size 0 up to the full diameter at
// the largest size. The arguments are the size, the largest size, the largest diameter and that
// minimum share.
TEST(BubbleDrawing, DiametersGrowLinearlyWithTheSize)
{
    struct Case {
        float minChip;
        std::vector<float> diameters; // for sizes 0, 5 and 10
    };
    // With share 0.5 and size 5 of 10 the diameter is 18 * (0.5 + 0.5 * 5 / 10) = 13.5. The share
    // is held to 0..1: 2 acts as 1, so every size gets 18, and -1 acts as 0.
    const Case cases[] = {
        {0.0f, {0, 9, 18}}, {0.5f, {9, 13.5f, 18}}, {2.0f, {18, 18, 18}}, {-1.0f, {0, 9, 18}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(CDR_BubblePlot::BubbleDiameter(5.0 * i, 10, 18, c.minChip), c.diameters[i])
                << c.minChip << " " << i;
    EXPECT_FLOAT_EQ(CDR_BubblePlot::BubbleDiameter(-4, 10, 18, 0.5f), 9) << "a negative size gets the smallest";
    // Without a positive largest size, or with a NaN size, there is no share to take and the
    // result is NaN, which needs isnan because NaN equals nothing.
    EXPECT_TRUE(std::isnan(CDR_BubblePlot::BubbleDiameter(5, 0, 18, 0)));
    EXPECT_TRUE(std::isnan(CDR_BubblePlot::BubbleDiameter(5, -3, 18, 0)));
    EXPECT_TRUE(std::isnan(CDR_BubblePlot::BubbleDiameter(std::nan(""), 10, 18, 0)));
}

TEST(BubbleDrawing, EquationAndLabelTexts)
{
    // Coefficients are ordered from the constant up, so {-2.25, 1.5} is slope 1.5 and intercept
    // -2.25. The plus sign stays in front of a negative constant.
    EXPECT_EQ(CDR_BubblePlot::EquationText({-2.25, 1.5}), "y = 1.5000x + -2.2500");
    EXPECT_EQ(CDR_BubblePlot::RSquaredText(0.98765), "R-squared = 0.9877");
    struct Case {
        int position;
        bool placed;
        // Position 1 is right of the bubble: x = 100 + 4 + 1 = 105 and y = 50 - 10 / 2 = 45.
        // Position 2 is left of it, x = 100 - 4 - 1 - 20 = 75; 3 is above, 4 below and 5 centred
        // on the bubble.
        glm::vec2 corner;
    };
    // A 20 x 10 label beside a bubble of diameter 8 at (100, 50), 1 apart.
    const Case cases[] = {{1, true, {105, 45}}, {2, true, {75, 45}}, {3, true, {90, 35}},
                          {4, true, {90, 55}},  {5, true, {90, 45}}, {6, false, {}},
                          {0, false, {}}};
    for (const Case& c : cases) {
        glm::vec2 corner(-1, -1);
        EXPECT_EQ(CDR_BubblePlot::DataLabelCorner(c.position, {100, 50}, {20, 10}, 8, 1, corner), c.placed);
        if (c.placed) {
            EXPECT_EQ(corner, c.corner) << c.position;
        }
    }
}

TEST(BubbleDrawing, TheSizeLegendIsAColumnPerSeriesOfSampleRows)
{
    // Shares of the largest size. A row is as tall as the larger of 14 and its bubble: 0.2 * 18 =
    // 3.6 gives 14, while 0.8 * 18 gives 14.4. Five rows have four gaps of 5 between them.
    const std::vector<float> levels = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    const glm::vec2 one = CDR_BubblePlot::SizeLegendExtent(1, levels, 14, 20, 1, 5, 0, 18, 50);
    EXPECT_FLOAT_EQ(one.y, 14 + 24 + 4 * 5 + 74.4f) << "rows 14, 14, 14, 14.4 and 18";
    EXPECT_FLOAT_EQ(one.x, 18 + 20 + 16 + 8);
    const glm::vec2 two = CDR_BubblePlot::SizeLegendExtent(2, levels, 14, 20, 1, 5, 0, 18, 50);
    EXPECT_FLOAT_EQ(two.x, 2 * (18 + 20 + 16) + 8);
    EXPECT_FLOAT_EQ(two.y, one.y);
    EXPECT_FLOAT_EQ(CDR_BubblePlot::SizeLegendExtent(1, levels, 14, 20, 1, 5, 0, 18, 0).y, 2 * 14 + 24);
    EXPECT_FLOAT_EQ(CDR_BubblePlot::SizeLegendExtent(1, levels, 14, 20, 1, 5, 0.5f, 18, 50).y,
                    14 + 24 + 20 + (14 + 14 + 14.4f + 16.2f + 18))
        << "with the smallest sample at half the largest";
}

// Three bubbles of sizes 0, 5 and 10 at x 0, 5, 10 and y 0, 5, 10 on axes
// from 0 to 10, with a trend line and an equation box.
void FillBubbles(CLO_BubblePlot& b)
{
    b.Data.resize(1);
    b.Series.resize(1);
    Series3D& s = b.Series[0];
    s.Name = "First";
    s.X = {0, 5, 10};
    s.Y = {0, 5, 10};
    s.Z = {0, 5, 10};
    s.Labels = {"a", "b", "c"};
    // No Init runs on this layout, so the size range, the largest size and the series length that
    // go with the lists are set by hand. A test that replaces the lists must keep them in step.
    s.MinZ = 0;
    s.MaxZ = 10;
    b.GlobalMax[2] = 10;
    b.MaxSeriesLength = 3;
    BubblePlotFormat& f = b.Format;
    f.GridlineX.MinBound = f.GridlineY.MinBound = 0;
    f.GridlineX.MaxBound = f.GridlineY.MaxBound = 10;
    f.AxisX.ShowLabels = f.AxisY.ShowLabels = false;
    f.LabelTypes = {1, 0, 0};
    f.DataLabelPos = 1;
    b.Details.Legend.ChipSize = 1;
    b.Data[0].Marker.Shape = 1;
    // One coefficient list and one R-squared per time step; here a single step with y = 0 + 1x,
    // through all three points.
    b.Data[0].EQOptions.Coeff = {{0.0, 1.0}};
    b.Data[0].EQOptions.RSq = {1.0};
    b.Data[0].EQOptions.ShowTrendline = true;
    b.Data[0].EQOptions.ShowEq = true;
    // Comes last because it derives the legend texts from GlobalMax and the point colours from the
    // series' sizes and ranges.
    b.UpdateLegend(true, true);
}

class BubbleDrawerTest : public DrawerTest {
protected:
    // The chart area is worked out from ContentBB, so that is set first. The caller has already
    // run Init and set Zoom and Origin.
    void DrawOnce(CDR_BubblePlot& drawer)
    {
        drawer.ContentBB = ImRect(0, 0, 400, 400);
        drawer.UpdateChartArea();
        harness->Frame({}, [&] { drawer.DrawBubblePlot(); });
        harness->EndFrame();
    }
};

TEST_F(BubbleDrawerTest, BubblesSitOnTheirPointsAndGrowWithTheirSize)
{
    CLO_BubblePlot b(nullptr, 0);
    FillBubbles(b);
    b.Format.MinChipSize = 0.5f;
    CDR_BubblePlot drawer(nullptr, &b, 0, x, y, w, h);
    EXPECT_EQ(drawer.TypeName, "CDR_BubblePlot");
    drawer.Init();
    drawer.Zoom = 1.0f;
    drawer.Origin = {0.0f, 0.0f};
    ASSERT_EQ(drawer.EquationBoxes.size(), 1u);
    glm::vec2 plotMin, plotMax;
    drawer.ContentBB = ImRect(0, 0, 400, 400);
    drawer.UpdateChartArea();
    // The steps of DrawOnce are written out here because the plot rectangle is turned into global
    // space inside the frame, straight after the drawing, for comparison with the recorded
    // centres.
    harness->Frame({}, [&] {
        drawer.DrawBubblePlot();
        const ImRect g = drawer.ContentToGlobalSpace(drawer.PlotBB);
        plotMin = {g.Min.x, g.Min.y};
        plotMax = {g.Max.x, g.Max.y};
    });
    harness->EndFrame();
    ASSERT_EQ(drawer.BubbleCentres.size(), 3u);
    EXPECT_NEAR(drawer.BubbleCentres[0].x, plotMin.x, 1e-3) << "x 0 on the left edge";
    // Screen y grows downwards, so the smallest y value lands on Max.y.
    EXPECT_NEAR(drawer.BubbleCentres[0].y, plotMax.y, 1e-3) << "y 0 on the bottom edge";
    EXPECT_NEAR(drawer.BubbleCentres[2].x, plotMax.x, 1e-3);
    EXPECT_NEAR(drawer.BubbleCentres[2].y, plotMin.y, 1e-3);
    EXPECT_EQ(drawer.BubbleDiameters, (std::vector<float>{9, 13.5f, 18}));
    EXPECT_EQ(drawer.LabelsDrawn, 3);
    EXPECT_EQ(drawer.TrendLinesDrawn, 1);
    ASSERT_EQ(b.Data[0].EQOptions.Loc.size(), 2u) << "the equation box gets its default place";
    // The default place is a quarter along the x axis, at the line's height there: at x 2.5 the
    // line is at 2.5 of 10, so the share from the top is 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(b.Data[0].EQOptions.Loc[0], 0.25f);
    EXPECT_FLOAT_EQ(b.Data[0].EQOptions.Loc[1], 0.75f);
    const ImRect box = drawer.EquationBoxes[0];
    EXPECT_NEAR(box.Min.x, drawer.PlotBB.Min.x + 0.25f * drawer.PlotBB.GetWidth(), 1e-3);
    EXPECT_GT(box.GetWidth(), 0.0f);

    // At zoom 2 every bubble doubles.
    drawer.Zoom = 2.0f;
    DrawOnce(drawer);
    EXPECT_EQ(drawer.BubbleDiameters, (std::vector<float>{18, 27, 36}));
}

TEST_F(BubbleDrawerTest, HiddenShapesNaNPointsUnknownPlacesAndTheBuildUp)
{
    struct Case {
        const char* what;
        int shape;
        int labelPos;
        double nanAt; // index of a NaN y, or -1
        // Share of the build-up shown. At 0.5 the three points give two bubbles and one label, as
        // a label follows one bubble behind until the build-up is complete.
        float progress;
        size_t bubbles;
        int labels;
    };
    const Case cases[] = {
        {"shape 0 keeps labels", 0, 1, -1, 1.0f, 0, 3},
        {"shape 4 keeps labels", 4, 5, -1, 1.0f, 0, 3},
        {"square", 2, 1, -1, 1.0f, 3, 3},
        {"triangle", 3, 1, -1, 1.0f, 3, 3},
        {"a NaN value draws no bubble", 1, 1, 1, 1.0f, 2, 2},
        {"no place beyond the five", 1, 6, -1, 1.0f, 3, 0},
        {"half built", 1, 1, -1, 0.5f, 2, 1},
    };
    for (const Case& c : cases) {
        CLO_BubblePlot b(nullptr, 0);
        FillBubbles(b);
        b.Data[0].Marker.Shape = c.shape;
        b.Format.DataLabelPos = c.labelPos;
        // -1 means no NaN and must not reach the cast, since converting a negative double to
        // size_t is undefined. A NaN y takes away both the bubble and its label.
        if (c.nanAt >= 0)
            b.Series[0].Y[static_cast<size_t>(c.nanAt)] = std::nan("");
        b.AnimProgress = c.progress;
        CDR_BubblePlot drawer(nullptr, &b, 0, x, y, w, h);
        drawer.Init();
        drawer.Zoom = 1.0f;
        drawer.Origin = {0.0f, 0.0f};
        DrawOnce(drawer);
        EXPECT_EQ(drawer.BubbleCentres.size(), c.bubbles) << c.what;
        EXPECT_EQ(drawer.LabelsDrawn, c.labels) << c.what;
        EXPECT_EQ(drawer.TrendLinesDrawn, 1) << c.what;
    }
    // Eleven points half built: bubbles 0 to 5, labels 0 to 4.
    CLO_BubblePlot b(nullptr, 0);
    FillBubbles(b);
    Series3D& s = b.Series[0];
    s.X = s.Y = s.Z = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    s.Labels.assign(11, "p");
    b.MaxSeriesLength = 11;
    b.AnimProgress = 0.5f;
    // Point colours are held per point, so they are rebuilt for eleven points; the legend texts
    // depend on the largest size, which is unchanged.
    b.UpdateLegend(false, true);
    CDR_BubblePlot drawer(nullptr, &b, 0, x, y, w, h);
    drawer.Init();
    drawer.Zoom = 1.0f;
    drawer.Origin = {0.0f, 0.0f};
    DrawOnce(drawer);
    EXPECT_EQ(drawer.BubbleCentres.size(), 6u) << "the newest bubble shows without its label";
    EXPECT_EQ(drawer.LabelsDrawn, 5);
}

// A preview of a dense series draws one bubble a cell of its plot for each
// size within twice another, not one a point: a grid of a million bubbles,
// equal or of every size, draws what a quarter of them draws; sparse
// bubbles are all drawn.
TEST_F(BubbleDrawerTest, ADensePreviewDrawsABubbleACellOfThePlotNotOneAPoint)
{
    // Draws side * side bubbles in one frame and returns how many vertices the plot added to the
    // window's list.
    const auto vertices = [&](int side, bool equal) {
        CLO_BubblePlot b(nullptr, 0);
        FillBubbles(b);
        // Bubbles from a quarter of the largest up: three sizes within twice another.
        b.Format.MinChipSize = 0.25f;
        // Position 0 places no label, and with the trend line and equation off, what remains above
        // the axes' own vertices is bubbles.
        b.Format.DataLabelPos = 0;
        b.Data[0].EQOptions.ShowTrendline = b.Data[0].EQOptions.ShowEq = false;
        Series3D& s = b.Series[0];
        s.X.clear();
        s.Y.clear();
        s.Z.clear();
        s.Labels.clear();
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                s.X.push_back(10.0 * i / side);
                s.Y.push_back(10.0 * j / side);
                s.Z.push_back(equal ? 10.0 : (i * side + j) % 11);
            }
        b.MaxSeriesLength = side * side;
        CDR_BubblePlot drawer(nullptr, &b, 0, x, y, w, h);
        drawer.Init();
        drawer.Zoom = 1.0f;
        drawer.Origin = {0.0f, 0.0f};
        drawer.ContentBB = ImRect(0, 0, 400, 400);
        drawer.UpdateChartArea();
        int drawn = 0;
        harness->Frame({}, [&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            const int before = list->VtxBuffer.Size;
            drawer.DrawBubblePlot();
            drawn = list->VtxBuffer.Size - before;
        });
        harness->EndFrame();
        return drawn;
    };
    // Side 0 gives a chart without points, whose count is subtracted below so that the comparisons
    // are of bubbles alone.
    const int axesOnly = vertices(0, true);
    EXPECT_GT(vertices(2, true) - axesOnly, 3 * 8) << "four bubbles far apart are four bubbles";
    // Four times the points fill the same cells, but for a few partly inside
    // the plot's edges that the coarser grid of points misses.
    for (const bool equal : {true, false}) {
        const int quarter = vertices(500, equal) - axesOnly;
        const int million = vertices(1000, equal) - axesOnly;
        // The tenth is room for the edge cells; if a bubble were drawn per point, the count would
        // be about four times as high instead.
        EXPECT_LT(million, quarter + quarter / 10) << "past one bubble a cell, more bubbles draw nothing more";
        EXPECT_LT(million, 1000000) << "fewer vertices than points, let alone 8 a bubble";
    }
}

TEST_F(BubbleDrawerTest, AnEquationPlaceOfOneNumberCountsAsNone)
{
    CLO_BubblePlot b(nullptr, 0);
    FillBubbles(b);
    b.Data[0].EQOptions.Coeff = {{8.0, -0.5}};
    // A place needs two shares, across and down. With one number the drawer takes it as unset and
    // writes a full pair. The 0.325 below is 1 - 6.75 / 10, measured from the top.
    b.Data[0].EQOptions.Loc = {0.9f};
    CDR_BubblePlot drawer(nullptr, &b, 0, x, y, w, h);
    drawer.Init();
    drawer.Zoom = 1.0f;
    drawer.Origin = {0.0f, 0.0f};
    DrawOnce(drawer);
    ASSERT_EQ(b.Data[0].EQOptions.Loc.size(), 2u);
    // At x 2.5 the line is at 6.75; a falling line's box sits a little higher.
    EXPECT_FLOAT_EQ(b.Data[0].EQOptions.Loc[1], 0.325f - 0.05f);
    // A series without a step for the time index draws no line and no box.
    b.TSIndex = 1;
    // Coeff holds an entry for step 0 alone, so step 1 has nothing to draw; the count starts
    // afresh with this draw.
    DrawOnce(drawer);
    EXPECT_EQ(drawer.TrendLinesDrawn, 0);
}

TEST_F(BubbleDrawerTest, TheLegendDrawsOneColumnOfSamplesPerSeries)
{
    CLO_BubblePlot b(nullptr, 0);
    FillBubbles(b);
    b.Data.resize(2);
    b.Series.resize(2);
    b.Series[1] = b.Series[0];
    b.Data[1] = b.Data[0];
    b.Data[1].Marker.Shape = 0;
    b.UpdateLegend(true, true);
    b.Details.Legend.Show = true;
    b.Details.Legend.ChipSpacing = 5;
    CDR_BubblePlot drawer(nullptr, &b, 0, x, y, w, h);
    drawer.Init();
    drawer.Zoom = 1.0f;
    drawer.Origin = {0.0f, 0.0f};
    float width = 0, height = 0;
    drawer.ContentBB = ImRect(0, 0, 400, 400);
    harness->Frame({}, [&] {
        drawer.ImplUpdateLegend(width, height);
        drawer.DrawLegend();
    });
    harness->EndFrame();
    // Two series with five levels each: samples 0 to 4 are the first series, 5 to 9 the second.
    ASSERT_EQ(drawer.LegendSamples.size(), 10u) << "a hidden shape still shows circles";
    const float sizes[] = {3.6f, 7.2f, 10.8f, 14.4f, 18.0f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(drawer.LegendSamples[i].GetWidth(), sizes[i], 1e-4) << i;
        EXPECT_NEAR(drawer.LegendSamples[5 + i].GetWidth(), sizes[i], 1e-4) << i;
        EXPECT_FLOAT_EQ(drawer.LegendSamples[5 + i].GetCenter().y, drawer.LegendSamples[i].GetCenter().y)
            << "the second column beside the first";
    }
    const float column = drawer.LegendSamples[5].GetCenter().x - drawer.LegendSamples[0].GetCenter().x;
    EXPECT_NEAR(2 * column + 8, width, 1e-3) << "two columns of the slot, the margin and the widest text";
    // The sum is a strict lower bound, since a small sample's row is still as tall as its text.
    EXPECT_GT(height, 24 + 4 * 5 + 3.6f + 7.2f + 10.8f + 14.4f + 18.0f);

    // A chart without sizes measures one row and draws only that one.
    b.GlobalMax[2] = 0;
    b.UpdateLegend(true, false);
    b.LegendChanged = true;
    harness->Frame({}, [&] {
        drawer.ImplUpdateLegend(width, height);
        drawer.DrawLegend();
    });
    harness->EndFrame();
    // One sample for each of the two series; the ten of the previous frame are gone.
    EXPECT_EQ(drawer.LegendSamples.size(), 2u);
}

} // namespace
} // namespace charts_test
