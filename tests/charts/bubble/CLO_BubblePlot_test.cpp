// The bubble chart layout: points cut to their shortest list, extremes,
// trend lines, the size legend's levels and texts, bubble and legend
// colours, marker shapes, and charts over time with blending.
#include "charts/bubble/CDR_BubblePlot.h"
#include "charts/bubble/CLO_BubblePlot.h"
#include "charts/base/ChartSeams.h"
#include "charts/base/FontContextFixture.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"
#include "charts/base/ChartWorksheetFixture.h"
#include "ui/context/ColorThemes.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A bubble layout bound to a chart file in a scratch folder.
struct BubbleLayoutFile {
    explicit BubbleLayoutFile(int pane = 3, const char* file = "bubble.chart") : layout(&config, pane)
    {
        config.Name = "Bubbles";
        layout.ChartFile = (tarvo::test::ScratchDir("bubblechart") / file).string();
        std::filesystem::remove(layout.ChartFile);
    }
    void Write(const ChartBase& details, const std::vector<BubblePlotData>& series)
    {
        // A fatal assertion returns from Write alone, so a failed write marks the test as failed
        // but the caller goes on to Init.
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(layout.ChartFile, details, series, BubblePlotFormat()));
    }
    std::string Init()
    {
        // Opened before Init so that its trace lines are caught and the caller can compare them.
        tarvo::test::DebugTraceCapture out;
        layout.Init();
        return out.Text();
    }
    // Declared before layout, which is built with its address: members are built in this order and
    // destroyed in reverse, so config outlives layout.
    Blocks::ChartSConfig config;
    CLO_BubblePlot layout;
};

// Values are texts as a chart file holds them: a constant list such as ={1, 2} or a cell range
// such as =Sheet1!A1:D3.
BubblePlotData BubbleSeries(const std::string& x, const std::string& y, const std::string& z,
                            const std::string& name = "S")
{
    BubblePlotData record;
    record.Name = name;
    record.XValues = x;
    record.YValues = y;
    record.ZValues = z;
    return record;
}

// Tick labels are measured with the default font of a context of the test's own.
class BubbleLayout : public charts_test::FontContextTest {};

TEST_F(BubbleLayout, InitCutsPointsToTheShortestListAndBuildsTheLegend)
{
    BubbleLayoutFile file;
    // Lists of 4, 3 and 5 values share three points. The cut drops sizes 40 and 50 from the
    // series, so its MaxZ is 30 while GlobalMax[2] below is still 50.
    file.Write(ChartBase("BubblePlot"), {BubbleSeries("={1, 2, 3, 4}", "={5, 6, 7}", "={10, 20, 30, 40, 50}")});
    const std::string written = tarvo::test::ReadFile(file.layout.ChartFile);
    EXPECT_EQ(file.Init(), "") << "no trace line, and no reset on the first reading";
    CLO_BubblePlot& bubbles = file.layout;
    ASSERT_TRUE(bubbles.Initialized);
    EXPECT_TRUE(bubbles.Animatable);
    ASSERT_EQ(bubbles.Series.size(), 1u);
    const Series3D& s = bubbles.Series[0];
    EXPECT_EQ(s.X, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(s.Z, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(s.MaxZ, 30);
    EXPECT_EQ(s.MinY, 5);
    EXPECT_EQ(bubbles.GlobalMax[2], 50) << "every value read counts";
    // Levels are 0.2 to 1 times the largest size, held as float. 0.6f is a little above 0.6, and
    // times 50 it rounds to 30.000002, not 30, so its text is "30.00" where the whole levels show
    // no decimals.
    EXPECT_EQ(bubbles.SizeLegendValues, (std::vector<float>{10, 20, 0.6f * 50.0f, 40, 50}));
    EXPECT_EQ(bubbles.SizeLegendValues[2], 30.000002f);
    EXPECT_EQ(bubbles.LegendLabels, (std::vector<std::string>{"10", "20", "30.00", "40", "50"}));
    const EquationOptions& eq = bubbles.Data[0].EQOptions;
    ASSERT_EQ(eq.Coeff.size(), 1u);
    ASSERT_EQ(eq.RSq.size(), 1u);
    ASSERT_EQ(eq.Coeff[0].size(), 2u);
    // The points (1, 5), (2, 6) and (3, 7) lie on y = 4 + x; the constant comes first.
    EXPECT_NEAR(eq.Coeff[0][0], 4.0, 1e-9);
    EXPECT_NEAR(eq.Coeff[0][1], 1.0, 1e-9);
    EXPECT_EQ(bubbles.Format.GridlineX.Type, 1);
    EXPECT_EQ(bubbles.Format.GridlineY.Type, 1);
    EXPECT_FALSE(bubbles.MajorTicks[0].empty());
    EXPECT_EQ(bubbles.Format.AxisX.LabelFormat, "") << "y values below 1000";
    const int first = bubbles.Data[0].ColorTheme.front();
    EXPECT_EQ(bubbles.Data[0].Marker.Color, first);
    EXPECT_EQ(bubbles.Data[0].Marker.Shape, 1);
    EXPECT_EQ(eq.RegressionL.Color, first);
    EXPECT_EQ(eq.EquationF.Color, first);
    EXPECT_EQ(bubbles.PointColors[0].size(), 3u);
    EXPECT_EQ(bubbles.LegendColors.size(), 5u);
    EXPECT_EQ(tarvo::test::ReadFile(bubbles.ChartFile), written) << "Init writes nothing";

    // Large y values give both axes thousands, whatever the x values are.
    BubbleLayoutFile large;
    large.Write(ChartBase("BubblePlot"), {BubbleSeries("={1, 2}", "={5, 1500}", "={1, 2}")});
    large.Init();
    EXPECT_EQ(large.layout.Format.AxisX.LabelFormat, "#,##0");
    EXPECT_EQ(large.layout.Format.AxisY.LabelFormat, "#,##0");

    // A second reading resets once, naming the pane; a preview is pane -1.
    const std::string again = file.Init();
    EXPECT_EQ(again, "Got to CLO_BubblePlot::Reset for Pane 3\n");
    BubbleLayoutFile preview(-1, "preview.chart");
    preview.Write(ChartBase("BubblePlot"), {BubbleSeries("={1}", "={1}", "={1}")});
    preview.Init();
    EXPECT_EQ(preview.Init(), "Got to CLO_BubblePlot::Reset for Pane -1\n");
}

TEST_F(BubbleLayout, LegendLevelsAreSharesOfTheLargestSize)
{
    struct Case {
        double largest;
        std::vector<std::string> texts;
    };
    // A largest size of 7.5 gives 0.2 * 7.5 = 1.5 as its first level. A negative largest size
    // gives levels held at 0, and the lowest double, which is beyond the range of float, has to
    // end at 0 as well.
    const Case cases[] = {
        {250, {"50", "100", "150", "200", "250"}},
        {7.5, {"1.5", "3", "4.5", "6", "7.5"}},
        {-10, {"0", "0", "0", "0", "0"}},
        {-1.7976931348623157e308, {"0", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        CLO_BubblePlot bubbles(nullptr, 0);
        bubbles.GlobalMax[2] = c.largest;
        bubbles.UpdateLegend(true, false);
        EXPECT_EQ(bubbles.LegendLabels, c.texts) << c.largest;
        for (float v : bubbles.SizeLegendValues)
            EXPECT_GE(v, 0.0f);
    }
    CLO_BubblePlot bubbles(nullptr, 0);
    bubbles.GlobalMax[2] = 250;
    bubbles.UpdateLegend(true, false);
    // Here rounding works the other way: 0.6f * 250 comes to exactly 150 in float, so the text is
    // "150", without the decimals that a largest size of 50 brings about.
    EXPECT_EQ(bubbles.SizeLegendValues, (std::vector<float>{50, 100, 150, 200, 250}));
}

TEST_F(BubbleLayout, BubblesAndLevelsAreColouredByTheirPlaceInTheSeriesRange)
{
    CLO_BubblePlot bubbles(nullptr, 0);
    bubbles.Data = {BubblePlotData(), BubblePlotData(), BubblePlotData()};
    bubbles.Data[1].ColorTheme = {0x102030, 0x405060};
    bubbles.Data[2].ColorTheme.clear();
    bubbles.Series.resize(3);
    bubbles.Series[0].Z = {10, 20, 30};
    bubbles.Series[0].MinZ = 10;
    bubbles.Series[0].MaxZ = 30;
    bubbles.Series[1].Z = {40, 40};
    bubbles.Series[1].MinZ = bubbles.Series[1].MaxZ = 40;
    bubbles.Series[2].Z = {1, 2};
    bubbles.Series[2].MinZ = 1;
    bubbles.Series[2].MaxZ = 2;
    // Set by hand, below the second series' size of 40: the levels follow GlobalMax, here 6 to 30,
    // while the weights follow the series' own range.
    bubbles.GlobalMax[2] = 30;
    bubbles.UpdateLegend(true, true);

    // Expected colours come from a blender with the record's own theme and the chart's smoothing.
    // The weight is (size - MinZ) / (MaxZ - MinZ), so size 20 gives (20 - 10) / 20 = 0.5.
    Blocks::ColorThemeBlender blender(bubbles.Data[0].ColorTheme, bubbles.Details.ColorSmooth);
    EXPECT_EQ(bubbles.PointColors[0], (std::vector<int32_t>{blender.GetColorFromWeight(0.0f),
                                                             blender.GetColorFromWeight(0.5f),
                                                             blender.GetColorFromWeight(1.0f)}));
    // Levels 6, 12, 18, 24 and 30 weigh -0.2 (clamped), 0.1, 0.4, 0.7 and 1.
    const float weights[] = {0.0f, 0.1f, 0.4f, 0.7f, 1.0f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bubbles.LegendColors[i], blender.GetColorFromWeight(weights[i])) << i;
    // One size throughout: the first theme colour for bubbles and levels alike.
    EXPECT_EQ(bubbles.PointColors[1], (std::vector<int32_t>{0x102030, 0x102030}));
    // Legend colours are laid out series after series, five to each, so 5 to 9 belong to the
    // second.
    for (size_t i = 5; i < 10; ++i)
        EXPECT_EQ(bubbles.LegendColors[i], 0x102030) << i;
    // A record without theme colours uses the chart's default theme.
    EXPECT_EQ(bubbles.Data[2].Marker.Color, Blocks::DefaultChartColorTheme.front());
    Blocks::ColorThemeBlender fallback(Blocks::DefaultChartColorTheme, bubbles.Details.ColorSmooth);
    // Size 2 is the top of the range 1 to 2, so its weight is 1.
    EXPECT_EQ(bubbles.PointColors[2][1], fallback.GetColorFromWeight(1.0f));
}

TEST_F(BubbleLayout, NewSeriesTakeTheShapesInTurnAndKeepTheUsersChoice)
{
    CLO_BubblePlot bubbles(nullptr, 0);
    bubbles.Data.resize(4);
    bubbles.Series.resize(4);
    bubbles.UpdateLegend(false, true);
    std::vector<int> shapes;
    for (const BubblePlotData& record : bubbles.Data)
        shapes.push_back(record.Marker.Shape);
    // The three shapes are dealt out by place, so the fourth series starts again at 1.
    EXPECT_EQ(shapes, (std::vector<int>{1, 2, 3, 1}));
    // A shape set after the first rebuild must survive the next, while the theme's first colour is
    // carried over again into the marker and the trend line.
    bubbles.Data[0].Marker.Shape = 3;
    bubbles.Data[0].ColorTheme = {0xABCDEF};
    bubbles.UpdateLegend(false, true);
    EXPECT_EQ(bubbles.Data[0].Marker.Shape, 3);
    EXPECT_EQ(bubbles.Data[0].Marker.Color, 0xABCDEF);
    EXPECT_EQ(bubbles.Data[0].EQOptions.RegressionL.Color, 0xABCDEF);
    // Without names or colours to rebuild, nothing changes.
    bubbles.Data[0].ColorTheme = {0x111111};
    bubbles.UpdateLegend(false, false);
    EXPECT_EQ(bubbles.Data[0].Marker.Color, 0xABCDEF);
}

TEST_F(BubbleLayout, TheFactoryMakesTheBubblePair)
{
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Base> layout = ChartTypePairs().MakeLayout("CLO_BubblePlot", &config, 0);
    ASSERT_NE(dynamic_cast<CLO_BubblePlot*>(layout.get()), nullptr);
    EXPECT_EQ(layout->ClassName, "CLO_BubblePlot");
    EXPECT_TRUE(layout->Animatable);
    float x = 0, y = 0, w = 100, h = 100;
    EXPECT_NE(dynamic_cast<CDR_BubblePlot*>(
                  ChartTypePairs().MakeDrawer("CDR_BubblePlot", &config, layout.get(), 0, x, y, w, h).get()),
              nullptr);
    std::unique_ptr<CLO_Base> pie = ChartTypePairs().MakeLayout("CLO_Pie", &config, 0);
    // A bubble drawer is not made for a layout of another kind; the cast gives null whether the
    // factory returns nothing or another drawer.
    EXPECT_EQ(dynamic_cast<CDR_BubblePlot*>(
                  ChartTypePairs().MakeDrawer("CDR_BubblePlot", &config, pie.get(), 0, x, y, w, h).get()),
              nullptr);
}

// Bubble charts over time from worksheet cells: rows are time steps.
class BubbleLinks : public charts_test::ChartWorksheetTest {
protected:
    void SetUp() override
    {
        ChartWorksheetTest::SetUp();
        fonts.SetUp();
        // A1:D8 x, E1:H8 y, I1:L8 size; x at step r is 10 (r + 1) + column.
        for (int row = 0; row < 8; ++row)
            for (int c = 0; c < 4; ++c) {
                // SetCell takes the column, then the row, both from 0. D3 is column 3, row 2, and
                // holds 10 * 3 + 3 = 33.
                Tiles().SetCell("Sheet1", c, row, std::to_string(10 * (row + 1) + c));
                Tiles().SetCell("Sheet1", 4 + c, row, std::to_string(2 * c + row));
                Tiles().SetCell("Sheet1", 8 + c, row, std::to_string(1 + c + row));
            }
        // Column M gets five time values, 2020 to 2024, in M1 to M5: more than a three-row range
        // and fewer than an eight-row one.
        for (int row = 0; row < 5; ++row)
            Tiles().SetCell("Sheet1", 12, row, std::to_string(2020 + row));
    }
    void TearDown() override
    {
        // Torn down in the reverse of the order in SetUp: the font context goes before the sheet.
        fonts.TearDown();
        ChartWorksheetTest::TearDown();
    }
    // Tick labels are measured in a font context of the test's own.
    struct Fonts : charts_test::FontContextTest {
        void TestBody() override {}
        using FontContextTest::SetUp;
        using FontContextTest::TearDown;
    } fonts;
    ChartBase TimeChart(const std::string& timeValues, bool smooth)
    {
        ChartBase details("BubblePlot");
        details.Animation.HasTimeSeries = true;
        details.Animation.TimeValues = timeValues;
        details.Animation.Smooth = smooth;
        return details;
    }
};

TEST_F(BubbleLinks, StepsComeFromTheShortestRangeOrTheTimeValues)
{
    struct Case {
        const char* time;
        const char* x;
        const char* y;
        const char* z;
        int64_t steps;
        size_t emptyFrom; // first step without points
    };
    // Without time values the shortest range sets the steps: 3, 2 and 3 rows give 2. With them,
    // their count does: five times over eight rows give five full steps, and over three rows leave
    // steps 3 and 4 without points.
    const Case cases[] = {
        {"", "=Sheet1!A1:D3", "=Sheet1!E1:H2", "=Sheet1!I1:L3", 2, 2},
        {"", "=Sheet1!A1:D3", "=Sheet1!E1:H3", "=Sheet1!I1:L1", 1, 1},
        {"=Sheet1!M1:M5", "=Sheet1!A1:D8", "=Sheet1!E1:H8", "=Sheet1!I1:L8", 5, 5},
        {"=Sheet1!M1:M5", "=Sheet1!A1:D3", "=Sheet1!E1:H3", "=Sheet1!I1:L3", 5, 3},
    };
    for (const Case& c : cases) {
        BubbleLayoutFile file;
        file.Write(TimeChart(c.time, false), {BubbleSeries(c.x, c.y, c.z)});
        file.Init();
        CLO_BubblePlot& bubbles = file.layout;
        ASSERT_TRUE(bubbles.Initialized) << c.x;
        EXPECT_EQ(bubbles.TSCount, c.steps) << c.x;
        ASSERT_EQ(bubbles.FrameSeries.size(), static_cast<size_t>(c.steps)) << c.x;
        for (size_t t = 0; t < bubbles.FrameSeries.size(); ++t)
            EXPECT_EQ(bubbles.FrameSeries[t][0].X.size(), t < c.emptyFrom ? 4u : 0u) << c.x << " step " << t;
        // A step without points has no trend line, so five steps with points in three give three
        // coefficient lists. Coeff can therefore be shorter than the steps, and an index into it
        // needs a check.
        EXPECT_EQ(bubbles.Data[0].EQOptions.Coeff.size(), std::min<size_t>(c.steps, c.emptyFrom)) << c.x;
        EXPECT_EQ(bubbles.Data[0].EQOptions.RSq.size(), bubbles.Data[0].EQOptions.Coeff.size());
    }
}

TEST_F(BubbleLinks, TheShownStepBlendsTowardsTheNextWhenSmooth)
{
    BubbleLayoutFile file;
    file.Write(TimeChart("", true), {BubbleSeries("=Sheet1!A1:D3", "=Sheet1!E1:H3", "=Sheet1!I1:L3")});
    file.Init();
    CLO_BubblePlot& bubbles = file.layout;
    ASSERT_EQ(bubbles.TSCount, 3);
    // 33 is x in D3, and the 6 below is the size 1 + 3 + 2 in L3, both from the last step.
    EXPECT_EQ(bubbles.Series[0].MaxX, 33) << "the extremes span every step";
    EXPECT_EQ(bubbles.Series[0].MaxZ, 6);
    EXPECT_EQ(bubbles.GlobalMax[2], 6);
    const std::vector<std::vector<int32_t>> colours = bubbles.PointColors;
    ASSERT_TRUE(bubbles.UpdateTimeSeriesIndex(1, 0.25f));
    EXPECT_EQ(bubbles.Series[0].X[0], 22.5) << "from 20 to 30 a quarter of the way";
    // Sizes blend by the same share: I2 is 2 and I3 is 3, so a quarter of the way is 2.25.
    EXPECT_EQ(bubbles.Series[0].Z[0], 2.25);
    EXPECT_EQ(bubbles.PointColors, colours) << "colours stay those of the last rebuild";
    EXPECT_EQ(bubbles.LegendLabels.size(), 5u);
    ASSERT_TRUE(bubbles.UpdateTimeSeriesIndex(2, 0.5f));
    EXPECT_EQ(bubbles.Series[0].X[0], 30) << "the last step is shown unblended";
    // Outside the steps nothing changes.
    EXPECT_FALSE(bubbles.UpdateTimeSeriesIndex(3, 0.0f));
    EXPECT_FALSE(bubbles.UpdateTimeSeriesIndex(-1, 0.0f));
    // A refused index leaves the last accepted step in place.
    EXPECT_EQ(bubbles.TSIndex, 2);
    // With smoothing off the fraction is ignored, and step 1 shows its own 20.
    bubbles.Details.Animation.Smooth = false;
    ASSERT_TRUE(bubbles.UpdateTimeSeriesIndex(1, 0.25f));
    EXPECT_EQ(bubbles.Series[0].X[0], 20);

    // A chart over time without any step is left unread.
    BubbleLayoutFile empty(3, "empty.chart");
    // No time values and empty ranges give zero steps; Initialized then stays false, which is how
    // a caller can tell.
    empty.Write(TimeChart("", false), {BubbleSeries("", "", "")});
    empty.Init();
    EXPECT_FALSE(empty.layout.Initialized);
}

} // namespace
