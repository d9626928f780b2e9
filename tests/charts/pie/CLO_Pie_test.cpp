// The pie chart layout: slice fractions, reading the chart file and its one
// series, highlights in the legend, time steps with blending, label fitting
// and writing the chart back.
#include "charts/pie/CDR_Pie.h"
#include "charts/pie/CLO_Pie.h"
#include "charts/base/ChartSeams.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"
#include "charts/base/ChartWorksheetFixture.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A pie layout bound to a chart file in a scratch folder.
struct PieLayoutFile {
    // Each fixture starts without a chart file: one left by an earlier run is removed, so a later
    // check that a file exists proves that this test wrote it. The config fields are set after the
    // layout has been constructed, so the layout can see them only through the pointer it was
    // given.
    explicit PieLayoutFile(const char* file = "pie.chart")
    {
        config.Name = "Pie1";
        config.Category = "Chart";
        config.Type = "Pie";
        layout.SheetName = "Pie1";
        layout.ChartFile = (tarvo::test::ScratchDir("piechart") / file).string();
        std::filesystem::remove(layout.ChartFile);
    }
    // Wraps one series in the vector that the writer takes. A failed ASSERT_TRUE returns only from
    // this helper, so the calling test still runs on to its own checks.
    void Write(const ChartBase& details, const PieChartData& series, const PieChartFormat& format = {})
    {
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(layout.ChartFile, details, std::vector<PieChartData>{series}, format));
    }
    // Runs the layout's Init with the debug trace captured and returns the text, so a test can
    // check which steps were traced as well as the resulting state.
    std::string Init()
    {
        tarvo::test::DebugTraceCapture out;
        layout.Init();
        return out.Text();
    }
    // Must stay declared before the layout, which is given its address: members are built in this
    // order and destroyed in reverse, so the config outlives the layout.
    Blocks::ChartSConfig config;
    CLO_Pie layout{&config, 3};
};

PieChartData PieSeries(const std::string& name, const std::string& values, const std::string& labels = {})
{
    PieChartData record;
    record.Name = name;
    record.Values = values;
    record.Labels = labels;
    return record;
}

TEST(PieLayout, FractionsAreSharesOfTheSumOfTheNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> values;
        std::vector<float> fractions;
    };
    // A NaN is left out of the sum and gets a share of 0: {1, nan, 1} sums to 2, giving 0.5, 0,
    // 0.5. Negative numbers keep their sign: {3, -1} also sums to 2, so the shares are 1.5 and
    // -0.5, outside 0 to 1 but still adding up to 1.
    const Case cases[] = {
        {{1, 1, 2}, {0.25f, 0.25f, 0.5f}},
        {{1, nan, 1}, {0.5f, 0.0f, 0.5f}},
        {{3, -1}, {1.5f, -0.5f}},
        // A series summing to 0 has no shares to give.
        {{2, -2}, {0.0f, 0.0f}},
        {{0, 0, 0}, {0.0f, 0.0f, 0.0f}},
        {{}, {}},
    };
    // Exact comparison of floats works here because every expected share, such as 0.25 or 1.5, has
    // an exact binary form.
    for (const Case& c : cases)
        EXPECT_EQ(CLO_Pie::SliceFractions(c.values), c.fractions) << c.values.size();
}

TEST(PieLayout, InitReadsTheSeriesTitleGapsAndLegend)
{
    struct GapCase {
        std::vector<float> gaps;
        std::vector<float> read;
    };
    // The gaps come out with one entry per slice, here three: missing ones are filled with 0.1 and
    // a fourth is dropped.
    const GapCase gapCases[] = {
        {{}, {0.1f, 0.1f, 0.1f}},
        {{5.0f}, {5.0f, 0.1f, 0.1f}},
        {{1.0f, 2.0f, 3.0f, 4.0f}, {1.0f, 2.0f, 3.0f}},
    };
    for (const GapCase& g : gapCases) {
        PieLayoutFile file;
        ChartBase details("Pie");
        details.Gaps = g.gaps;
        details.ColorHighlights = {0x00FF00, -1};
        // Position 1.0 is the far end of the pie and must land on index 2 of the three slices. The
        // second highlight has colour -1, so its position 0.0 leaves the first slice in its theme
        // colour.
        details.HighlightSlices = {1.0f, 0.0f};
        file.Write(details, PieSeries("Fruit", "={1, 1, 2}", "={apple, pear, plum}"));
        const std::string out = file.Init();
        CLO_Pie& pie = file.layout;
        // The whole trace is compared, so a first reading must not trace a reset; that line is
        // expected only when a layout is read again.
        EXPECT_EQ(out, "CLO_Pie::InitChart    Loading: Pie1, Path: " + pie.ChartFile + "\n");
        ASSERT_TRUE(pie.Initialized);
        EXPECT_EQ(pie.Details.Gaps, g.read);
        EXPECT_EQ(pie.Details.Title, "Fruit") << "the title taken from the series name";
        EXPECT_EQ(pie.TitleText, "Fruit");
        EXPECT_EQ(pie.Series.Name, "Fruit");
        EXPECT_EQ(pie.Series.Values, (std::vector<double>{1, 1, 2}));
        EXPECT_EQ(pie.Series.Labels, (std::vector<std::string>{"apple", "pear", "plum"}));
        EXPECT_EQ(pie.Series.Perc, (std::vector<float>{0.25f, 0.25f, 0.5f}));
        EXPECT_EQ(pie.MaxSeriesLength, 3);
        EXPECT_EQ(pie.LegendLabels, pie.Series.Labels);
        ASSERT_EQ(pie.LegendColors.size(), 3u);
        EXPECT_EQ(pie.LegendColors[2], 0x00FF00) << "the highlight at the end is the last slice";
        EXPECT_NE(pie.LegendColors[0], 0x00FF00);
        EXPECT_TRUE(pie.Overlay && pie.OverlayText);
    }

    // Reading again resets first (one trace line with the pane) and gives the same.
    PieLayoutFile file;
    // One label for two values, and a title that differs from the series name, so padding and
    // title precedence are both checked after a second reading.
    file.Write(ChartBase("Pie", "Kept"), PieSeries("Fruit", "={1, 3}", "={a}"));
    file.Init();
    const std::string again = file.Init();
    EXPECT_NE(again.find("Got to CLO_Pie::Reset for Pane 3\n"), std::string::npos);
    EXPECT_EQ(file.layout.Details.Title, "Kept") << "a title of its own is kept";
    EXPECT_EQ(file.layout.Series.Labels, (std::vector<std::string>{"a", ""})) << "labels padded to the values";
    EXPECT_EQ(file.layout.ValueCap, 100);
}

TEST(PieLayout, HighlightsColourTheSliceNearestTheirPosition)
{
    struct Case {
        std::vector<int> colours;
        std::vector<int> use;
        std::vector<float> slices;
        std::vector<int> highlighted; // colour per slice, 0 for a theme colour
    };
    // The expected slices agree with position * count - 0.5, rounded and then kept within the
    // slices. For five slices, 0.5 gives 2.0, slice 2; 0.25 gives 0.75, slice 1; 0.99 gives 4.45,
    // slice 4; and 1.5 gives 7, held at slice 4.
    const Case cases[] = {
        {{0x111111, 0x222222}, {1, 1}, {0.5f, 0.0f}, {0x222222, 0, 0x111111, 0, 0}},
        // Positions past the end fall on the last slice; a later highlight wins.
        {{0x111111, 0x222222}, {1, 1}, {1.5f, 0.99f}, {0, 0, 0, 0, 0x222222}},
        // Negative and NaN positions, modes other than 1 and -1 colours do nothing.
        {{0x111111, 0x222222}, {1, 1}, {-0.2f, std::nanf("")}, {0, 0, 0, 0, 0}},
        {{0x111111, -1}, {2, 1}, {0.0f, 0.0f}, {0, 0, 0, 0, 0}},
        // Missing mode and position entries count as not highlighted.
        {{0x111111, 0x222222}, {1}, {0.25f}, {0, 0x111111, 0, 0, 0}},
        {{0x111111}, {}, {}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CLO_Pie pie(nullptr, 0);
        // The shares are set directly, with no file read and no config; five of them are enough
        // for the legend to get five colours.
        pie.Series.Perc = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
        pie.Details.ColorHighlights = c.colours;
        pie.Details.UseHighlights = c.use;
        pie.Details.HighlightSlices = c.slices;
        pie.UpdateLegend(false, true);
        ASSERT_EQ(pie.LegendColors.size(), 5u);
        for (size_t k = 0; k < 5; ++k) {
            if (c.highlighted[k])
                EXPECT_EQ(pie.LegendColors[k], c.highlighted[k]) << k;
            else
                EXPECT_TRUE(pie.LegendColors[k] != 0x111111 && pie.LegendColors[k] != 0x222222) << k;
        }
    }
    EXPECT_EQ(CLO_Pie::HighlightedSlice(0.5f, 4), 2) << "1.5 rounds half away from zero";
    // With no slices there is no index to return, so the result is -1 rather than a clamped 0.
    EXPECT_EQ(CLO_Pie::HighlightedSlice(0.5f, 0), -1);
}

TEST(PieLayout, AutoFitSizesLabelsToTheSliceCountAndSaves)
{
    struct Case {
        int n;
        float primary, secondary, gap;
    };
    // Between the fixed sizes at both ends, fonts and gap fall linearly with the slice count. The
    // gap reaches its floor first: at 12 slices the line gives -4.05 + 6.35 = 2.3, and at 14 it
    // stays there, where the line would give 1.625, while both fonts still shrink.
    const Case cases[] = {
        {3, 25.0f, 21.0f, 5.0f},
        {8, -1.0619469f * 8 + 30.548672f, -1.3043479f * 8 + 31.391304f, -0.3375f * 8 + 6.35f},
        {12, -1.0619469f * 12 + 30.548672f, -1.3043479f * 12 + 31.391304f, -0.3375f * 12 + 6.35f},
        {14, -1.0619469f * 14 + 30.548672f, -1.3043479f * 14 + 31.391304f, 2.3f},
        {17, 13.7f, 11.8f, 2.3f},
    };
    for (const Case& c : cases) {
        PieLayoutFile file("autofit.chart");
        CLO_Pie& pie = file.layout;
        pie.AutoFit(true);
        EXPECT_FALSE(std::filesystem::exists(pie.ChartFile)) << "nothing before the chart is read";
        // AutoFit does nothing until the layout counts as read, so the flag and slice count are
        // set by hand instead of loading a chart.
        pie.Initialized = true;
        pie.PaneName = "Pane3";
        pie.MaxSeriesLength = c.n;
        // The starting gap of 0.1 differs from every expected gap, so the check after
        // AutoFit(false) can tell an untouched value from a fitted one.
        pie.Details.Gaps = {0.1f, 0.2f, 0.3f};
        pie.AutoFit(false);
        EXPECT_FLOAT_EQ(pie.Details.Gaps[0], 0.1f) << "the spread only with the gap";
        pie.AutoFit(true);
        EXPECT_FLOAT_EQ(pie.Format.PrimaryFont.Size, c.primary) << c.n;
        EXPECT_FLOAT_EQ(pie.Format.SecondaryFont.Size, c.secondary) << c.n;
        EXPECT_FLOAT_EQ(pie.Details.Gaps[0], c.gap) << c.n;
        EXPECT_TRUE(std::filesystem::exists(pie.ChartFile)) << "saved at once";
    }
}

TEST(PieLayout, TheChartFileHoldsOneSeriesNamedAsTheTitle)
{
    PieLayoutFile file("written.chart");
    CLO_Pie& pie = file.layout;
    pie.Details.Title = "Shares";
    // Data holds the series as link text, as it goes to the file, while Series holds the numbers
    // read from it. The name "Old" must give way to the title on writing.
    pie.Data = PieSeries("Old", "={1,2}");
    ASSERT_TRUE(pie.WriteToChartFile());
    ChartBase details;
    std::vector<PieChartData> series;
    PieChartFormat format;
    Blocks::SheetChart().ReadChartFile(pie.ChartFile, details, series, format);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Name, "Shares");
    EXPECT_EQ(series[0].Values, "={1,2}");

    pie.Initialized = true;
    pie.PaneName = "Pane3";
    // Values and labels point to different sheets, so the rename and the deletion each have their
    // own link to act on.
    pie.Data = PieSeries("=Sheet1!A1", "=Sheet1!B1:B4", "=Other!C1:C4");
    pie.RenameSheetRefs("Sheet1", "Data");
    EXPECT_EQ(pie.Data.Values, "=Data!B1:B4");
    pie.DeleteSheetRefs("Other");
    EXPECT_NE(pie.Data.Labels.find("#REF!"), std::string::npos);
}

TEST(PieLayout, TheFactoryMakesThePiePair)
{
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Base> layout = ChartTypePairs().MakeLayout("CLO_Pie", &config, 0);
    ASSERT_NE(dynamic_cast<CLO_Pie*>(layout.get()), nullptr);
    EXPECT_EQ(layout->ClassName, "CLO_Pie");
    EXPECT_EQ(layout->ValueCap, 100);
    EXPECT_TRUE(layout->Animatable);
    float x = 0, y = 0, w = 100, h = 100;
    EXPECT_NE(dynamic_cast<CDR_Pie*>(ChartTypePairs().MakeDrawer("CDR_Pie", &config, layout.get(), 0, x, y, w, h).get()),
              nullptr);
    std::unique_ptr<CLO_Base> bar = ChartTypePairs().MakeLayout("CLO_Bar", &config, 0);
    // dynamic_cast of a null pointer gives null, so this accepts a factory that makes no drawer at
    // all.
    EXPECT_EQ(dynamic_cast<CDR_Pie*>(ChartTypePairs().MakeDrawer("CDR_Pie", &config, bar.get(), 0, x, y, w, h).get()),
              nullptr)
        << "a pie drawer needs a pie layout";
}

// Pies reading worksheet cells: Sheet1 column A holds 1 to 150, and
// B1:D3 three time steps of three slices.
class PieLinks : public charts_test::ChartWorksheetTest {
protected:
    void SetUp() override
    {
        ChartWorksheetTest::SetUp();
        for (int row = 0; row < 150; ++row)
            Tiles().SetCell("Sheet1", 0, row, std::to_string(row + 1));
        // Each row is a time step and each column a slice; the rows sum to 60, 80 and 100, so the
        // shares change from step to step.
        const int steps[3][3] = {{10, 20, 30}, {20, 20, 40}, {30, 50, 20}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                Tiles().SetCell("Sheet1", column + 1, row, std::to_string(steps[row][column]));
    }
};

TEST_F(PieLinks, AtMostAHundredSlicesAreRead)
{
    PieLayoutFile file;
    file.Write(ChartBase("Pie"), PieSeries("Many", "=Sheet1!A1:A150"));
    file.Init();
    EXPECT_EQ(file.layout.Series.Values.size(), 100u);
    EXPECT_EQ(file.layout.MaxSeriesLength, 100);
    EXPECT_EQ(file.layout.LegendColors.size(), 100u);
}

TEST_F(PieLinks, AChartOverTimeShowsEachStepAndBlendsWhenSmooth)
{
    PieLayoutFile file;
    ChartBase details("Pie");
    details.Animation.HasTimeSeries = true;
    details.Animation.Smooth = true;
    file.Write(details, PieSeries("Steps", "=Sheet1!B1:D3", "={a, b, c}"));
    file.Init();
    CLO_Pie& pie = file.layout;
    ASSERT_TRUE(pie.Initialized);
    EXPECT_EQ(pie.TSCount, 3);
    ASSERT_EQ(pie.FrameSeries.size(), 3u);
    EXPECT_EQ(pie.MaxSeriesLength, 3);
    EXPECT_EQ(pie.FrameSeries[0].Name, "Steps");
    EXPECT_EQ(pie.FrameSeries[0].Perc, (std::vector<float>{1 / 6.0f, 2 / 6.0f, 0.5f}));
    EXPECT_TRUE(pie.FrameSeries[1].Perc.empty()) << "only the first step gets texts and fractions";

    // A quarter of the way from step 0 to step 1: 10 + 0.25 * (20 - 10) = 12.5, 20 stays, and 30 +
    // 0.25 * (40 - 30) = 32.5. The shares are then taken from the blended sum, 65.
    ASSERT_TRUE(pie.UpdateTimeSeriesIndex(0, 0.25f));
    EXPECT_EQ(pie.Series.Values, (std::vector<double>{12.5, 20, 32.5}));
    EXPECT_FLOAT_EQ(pie.Series.Perc[0], 12.5f / 65.0f);
    EXPECT_EQ(pie.LegendLabels, (std::vector<std::string>{"a", "b", "c"}));
    const std::vector<int> colours = pie.LegendColors;
    // Step 2 has no following step to blend towards, so the fraction 0.5 has no effect.
    ASSERT_TRUE(pie.UpdateTimeSeriesIndex(2, 0.5f));
    EXPECT_EQ(pie.Series.Values, (std::vector<double>{30, 50, 20})) << "the last step is not blended";
    EXPECT_EQ(pie.LegendColors, colours);
    // Outside the steps nothing changes.
    EXPECT_FALSE(pie.UpdateTimeSeriesIndex(3, 0.0f));
    EXPECT_FALSE(pie.UpdateTimeSeriesIndex(-1, 0.0f));
    EXPECT_EQ(pie.TSIndex, 2);
    EXPECT_EQ(pie.Series.Values, (std::vector<double>{30, 50, 20}));

    // Time values for five steps over three rows: the two last steps are
    // empty, on the first reading and on every later one.
    for (int c = 0; c < 5; ++c)
        Tiles().SetCell("Sheet1", 5, c, std::to_string(2000 + c));
    pie.Details.Animation.TimeValues = "=Sheet1!F1:F5";
    pie.Initialized = true;
    pie.PaneName = "Pane3";
    // Init takes the details from the chart file, so the new time values must be saved before the
    // readings below can see them.
    pie.SaveChart(true);
    for (int reading = 0; reading < 2; ++reading) {
        file.Init();
        ASSERT_EQ(pie.FrameSeries.size(), 5u);
        EXPECT_EQ(pie.FrameSeries[2].Values, (std::vector<double>{30, 50, 20}));
        EXPECT_TRUE(pie.FrameSeries[3].Values.empty() && pie.FrameSeries[4].Values.empty()) << reading;
    }
}

} // namespace
