// The bar chart layout: reading a chart file with its values, stacks,
// fitting, legend colours, the bar order and the bar-race key frames.
#include "charts/bar/CLO_Bar.h"
#include "charts/base/ChartSeams.h"
#include "charts/base/FontContextFixture.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kBarNaN = std::numeric_limits<double>::quiet_NaN();

// A bar layout bound to a chart file in a scratch folder.
struct BarLayoutFile {
    explicit BarLayoutFile(const char* file = "bar.chart")
    {
        config.Name = "Bar1";
        config.Category = "Chart";
        config.Type = "Bar";
        layout.ChartFile = (tarvo::test::ScratchDir("barchart") / file).string();
    }
    void Write(const ChartBase& details, const std::vector<BarChartData>& series, const BarChartFormat& format)
    {
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(layout.ChartFile, details, series, format));
    }
    void Init()
    {
        tarvo::test::StdoutCapture quiet;
        layout.Init();
    }
    Blocks::ChartSConfig config;
    CLO_Bar layout{&config, 0};
};

BarChartData SeriesOf(const std::string& name, const std::string& values, int color = -1)
{
    BarChartData record;
    record.Name = name;
    record.Values = values;
    record.Colors = {color};
    return record;
}

// Legend and tick labels are measured with the default font of a context of
// the test's own.
class BarLayout : public charts_test::FontContextTest {};

std::vector<Series1D> SeriesValues(const std::vector<std::vector<double>>& values)
{
    std::vector<Series1D> out(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        out[i].Values = values[i];
    return out;
}

TEST_F(BarLayout, StacksSumEachCategoryAndKnowTheirOuterSeries)
{
    BarLayoutFile file;
    CLO_Bar& bar = file.layout;
    bar.Series = SeriesValues({{5, -2, 3}, {1, -4, 0}, {kBarNaN, 2, -1}});
    bar.MaxSeriesLength = 3;
    bar.GlobalMax[1] = 5;
    bar.GlobalMin[1] = -4;
    bar.UpdateStacked();
    EXPECT_EQ(bar.LastPositive, (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(bar.FirstPositive, (std::vector<int32_t>{0, 2, 0}));
    EXPECT_EQ(bar.LastNegative, (std::vector<int32_t>{-1, 1, 2}));
    EXPECT_EQ(bar.FirstNegative, (std::vector<int32_t>{-1, 0, 2}));
    EXPECT_EQ(bar.StackMax, 6);
    EXPECT_EQ(bar.StackMin, -4);
    EXPECT_EQ(bar.GlobalMax[1], 5) << "an unstacked chart keeps the range of its values";
    // Sums {6, -4, 2} rank as {2, 0, 1}.
    ASSERT_EQ(bar.DisplayData.Data.size(), 1u);
    EXPECT_EQ(bar.DisplayData.Data[0], (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(bar.DisplayData.Weight, std::vector<double>{1.0});

    bar.Format.StackedBar = true;
    bar.UpdateStacked();
    EXPECT_EQ(bar.GlobalMax[1], 6);
    EXPECT_EQ(bar.GlobalMin[1], -4);
}

TEST_F(BarLayout, TheOrderMapIsATotalOrder)
{
    struct Case {
        std::vector<std::vector<double>> values;
        int count;
        std::vector<int32_t> order;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {{{5, -2, 3}, {1, -4, 0}, {kBarNaN, 2, -1}}, 3, {2, 0, 1}},
        // Categories without data come after the others and show -1.
        {{{kBarNaN, 4, kBarNaN, 1}}, 4, {-1, 1, -1, 0}},
        // Ties keep the categories' own order.
        {{{2, 2, 1, 2}}, 4, {1, 2, 0, 3}},
        // Values past the count are not read; a short series leaves the rest without data.
        {{{3, 1, 9, 9}}, 2, {1, 0}},
        {{{1}}, 3, {0, -1, -1}},
        {{}, 3, {-1, -1, -1}},
        {{{1, 2}}, 0, {}},
        // A sum of both infinities is not a number; it ranks after the numbers.
        {{{inf, 1, 0}, {-inf, 0, 0}}, 3, {2, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLO_Bar::GetBarOrderMap(SeriesValues(c.values), c.count), c.order) << c.count;
    EXPECT_EQ(CLO_Bar::SortIndexes({3, 1, 2, 1}), (std::vector<int32_t>{1, 3, 2, 0}));
}

TEST_F(BarLayout, AutoAdjustFitsBarsAndGapsToTheCategories)
{
    struct Case {
        int series;
        int categories;
        float barSize;
        float gap0;
        float gap1;
    };
    const Case cases[] = {
        {1, 4, 0.3513584f, 0.2f, 0.5811850f},
        {1, 5, 0.02384393f * 5 + 0.2559827f, 0.1f, 0.02569364f * 5 + 0.4784104f},
        {1, 30, 0.75f, 0.1f, 0.95f},
        {2, 26, 0.6158680f, 0.2f, 0.9352633f},
        {2, 25, 0.006763551f * 25 + 0.4400157f, 0.1f, 0.01526316f * 25 + 0.5384211f},
        {3, 40, 0.64f, 0.2f, 0.95f},
    };
    for (const Case& c : cases) {
        BarLayoutFile file;
        CLO_Bar& bar = file.layout;
        bar.Data.assign(static_cast<size_t>(c.series), BarChartData());
        bar.MaxSeriesLength = c.categories;
        bar.AutoAdjust();
        EXPECT_NEAR(bar.Format.BarSize, c.barSize, 1e-6) << c.series << " series, " << c.categories;
        ASSERT_EQ(bar.Details.Gaps.size(), 2u);
        EXPECT_NEAR(bar.Details.Gaps[0], c.gap0, 1e-6);
        EXPECT_NEAR(bar.Details.Gaps[1], c.gap1, 1e-6);
        EXPECT_FALSE(bar.Modified) << "a chart not yet shown records no save";
    }
}

TEST_F(BarLayout, InitReadsTheFileAndTheSeriesValues)
{
    BarLayoutFile file;
    ChartBase details("Bar", "Sales");
    details.Gaps = {0.3f};
    BarChartFormat format;
    format.AutoFit = false;
    file.Write(details, {SeriesOf("North", "={2, 4, 1500}", 0xFF0000), SeriesOf("South", "={1, 2}")}, format);
    file.Init();
    CLO_Bar& bar = file.layout;
    ASSERT_TRUE(bar.Initialized);
    EXPECT_FALSE(bar.EvalUpdate);
    EXPECT_EQ(bar.Details.Gaps, (std::vector<float>{0.3f, 0.1f})) << "one gap read, the second filled";
    EXPECT_EQ(bar.TitleText, "Sales");
    ASSERT_EQ(bar.Series.size(), 2u);
    EXPECT_EQ(bar.Series[0].Name, "North");
    EXPECT_EQ(bar.Series[0].Values, (std::vector<double>{2, 4, 1500}));
    EXPECT_EQ(bar.MaxSeriesLength, 3);
    ASSERT_EQ(bar.Series[1].Perc.size(), 2u);
    EXPECT_FLOAT_EQ(bar.Series[1].Perc[1], 2.0f / 1500.0f) << "shares of the chart's largest value";
    EXPECT_EQ(bar.ShownMax, 1500);
    EXPECT_EQ(bar.ValueMin, 1);
    EXPECT_EQ(bar.Format.AxisY.LabelFormat, "#,##0");
    EXPECT_EQ(bar.Format.GridlineY.Type, 1);
    EXPECT_FALSE(bar.MajorTicks[1].empty());
    // The first series keeps its own colour, the second takes the theme's.
    EXPECT_EQ(bar.Data[0].Colors, (std::vector<int>{0xFF0000, -1, -1, -1}));
    ASSERT_EQ(bar.LegendColors.size(), 2u);
    EXPECT_EQ(bar.LegendColors[0], 0xFF0000);
    EXPECT_NE(bar.Data[1].Colors[0], -1);
    EXPECT_EQ(bar.LegendColors[1], bar.Data[1].Colors[0]);
    EXPECT_EQ(bar.LegendLabels, (std::vector<std::string>{"North", "South"}));
    EXPECT_TRUE(bar.Overlay && bar.OverlayText);

    // Reading again starts from the file, not from what was shown.
    bar.Series.clear();
    {
        tarvo::test::StdoutCapture quiet;
        bar.FullUpdate();
    }
    EXPECT_EQ(bar.Series.size(), 2u);
}

TEST_F(BarLayout, GapsAreAlwaysTwoEntriesAndAFirstSeriesWithoutColourTakesTheTheme)
{
    struct Case {
        std::vector<float> gaps;
        std::vector<float> read;
    };
    const Case cases[] = {{{}, {0.1f, 0.1f}}, {{0.4f}, {0.4f, 0.1f}}, {{0.4f, 0.5f, 0.6f}, {0.4f, 0.5f}}};
    for (const Case& c : cases) {
        BarLayoutFile file;
        ChartBase details("Bar");
        details.Gaps = c.gaps;
        BarChartData noColours = SeriesOf("A", "={1, 2}");
        noColours.Colors.clear();
        BarChartFormat format;
        format.AutoFit = false;
        file.Write(details, {noColours}, format);
        file.Init();
        EXPECT_EQ(file.layout.Details.Gaps, c.read);
        ASSERT_EQ(file.layout.Data[0].Colors.size(), 4u);
        EXPECT_NE(file.layout.Data[0].Colors[0], -1) << "a record without colours counts as colour -1";
    }
}

TEST_F(BarLayout, RenamesAndDeletesFollowEveryLink)
{
    BarLayoutFile file("renames.chart");
    std::filesystem::remove(file.layout.ChartFile);
    CLO_Bar& bar = file.layout;
    bar.PaneName = "Pane0";
    bar.Initialized = true;
    bar.Data = {SeriesOf("=Sheet1!A1", "=Sheet1!B1:B4"), SeriesOf("Plain", "={1}")};
    bar.Details.Animation.TimeValues = "=Times!A1:A3";
    bar.RenameSheetRefs("Other", "Else");
    EXPECT_FALSE(std::filesystem::exists(bar.ChartFile)) << "no link changed, nothing saved";

    bar.RenameSheetRefs("Times", "Dates");
    EXPECT_EQ(bar.Details.Animation.TimeValues, "=Dates!A1:A3");
    EXPECT_TRUE(std::filesystem::exists(bar.ChartFile)) << "the time link alone saves the chart";
    bar.RenameSheetRefs("Sheet1", "Data");
    EXPECT_EQ(bar.Data[0].Name, "=Data!A1");
    EXPECT_EQ(bar.Data[0].Values, "=Data!B1:B4");
    bar.DeleteSheetRefs("Data");
    EXPECT_NE(bar.Data[0].Values.find("#REF!"), std::string::npos);
    EXPECT_EQ(bar.Data[1].Values, "={1}");
}

TEST_F(BarLayout, KeyFramesFollowTheRankingsAndAreCachedInTheFormat)
{
    BarLayoutFile file;
    CLO_Bar& bar = file.layout;
    bar.Details.Animation.HasTimeSeries = true;
    bar.Details.Animation.Frames = 300;
    bar.Details.Animation.FPS = 30;
    bar.TSCount = 4;
    bar.MaxSeriesLength = 3;
    bar.FrameSeries = {SeriesValues({{3, 2, 1}}), SeriesValues({{1, 2, 3}}), SeriesValues({{2, 3, 1}}),
                       SeriesValues({{1, 3, 2}})};
    bar.GenerateKeyFrames(false);
    EXPECT_NEAR(bar.ReorderSpan, 0.05, 1e-12);
    const std::vector<double> times = bar.KF_BarOrder.FrameTimes;
    ASSERT_EQ(times.size(), 6u);
    const double expected[] = {0.25, 0.5, 0.55, 0.75, 0.8, 1.0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-12) << i;
    EXPECT_TRUE(bar.KF_BarOrder.FrameData[1].Fixed);
    EXPECT_FALSE(bar.KF_BarOrder.FrameData[2].Fixed) << "a transition end";
    EXPECT_EQ(bar.KF_BarOrder.FrameData[2].Data, bar.KF_BarOrder.FrameData[3].Data);
    // Half way from the first ranking to the second the two are blended evenly.
    const BarDisplayData half = bar.KF_BarOrder.GetFrameData(0.375);
    ASSERT_EQ(half.Data.size(), 2u);
    EXPECT_EQ(half.Data[0], (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(half.Data[1], (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(half.Weight, (std::vector<double>{0.5, 0.5}));
    EXPECT_FALSE(half.Fixed);
    EXPECT_EQ(bar.Format.KF_TimeBarOrder, times);
    EXPECT_EQ(bar.Format.KF_DataBarOrder.size(), 6u);

    // Cached frames are read back as they are, not made again.
    bar.Format.KF_TimeBarOrder = {0.5};
    bar.Format.KF_DataBarOrder = {BarDisplayData{{{1, 0, 2}}, {1.0}, true}};
    bar.GenerateKeyFrames(false);
    EXPECT_EQ(bar.KF_BarOrder.FrameTimes, std::vector<double>{0.5});
    bar.GenerateKeyFrames(true);
    EXPECT_EQ(bar.KF_BarOrder.FrameCount, 6u);

    // Unchanged rankings add no frames; a ranking that never changes gives one.
    bar.FrameSeries = {SeriesValues({{1, 2, 3}}), SeriesValues({{1, 2, 3}}), SeriesValues({{1, 2, 3}}),
                       SeriesValues({{1, 2, 3}})};
    bar.GenerateKeyFrames(true);
    EXPECT_EQ(bar.KF_BarOrder.FrameTimes, (std::vector<double>{0.25, 1.0}));
}

TEST_F(BarLayout, AChartOverTimeShowsEachStepAndBlendsWhenSmooth)
{
    BarLayoutFile file;
    ChartBase details("Bar");
    details.Animation.HasTimeSeries = true;
    BarChartFormat format;
    format.AutoFit = false;
    format.StackedBar = true;
    // A constant array is one time step.
    file.Write(details, {SeriesOf("A", "={3, 1}"), SeriesOf("B", "={1, 1}")}, format);
    file.Init();
    CLO_Bar& bar = file.layout;
    ASSERT_TRUE(bar.Initialized);
    EXPECT_EQ(bar.TSCount, 1);
    ASSERT_EQ(bar.FrameSeries.size(), 1u);
    EXPECT_EQ(bar.StackMax, 4);
    EXPECT_TRUE(bar.UpdateTimeSeriesIndex(0, 0.0f));
    // Outside the steps nothing changes.
    EXPECT_FALSE(bar.UpdateTimeSeriesIndex(1, 0.0f));
    EXPECT_FALSE(bar.UpdateTimeSeriesIndex(-1, 0.0f));
    EXPECT_EQ(bar.TSIndex, 0);

    // Two steps built by hand: smoothing blends the values in single precision.
    bar.FrameSeries = {SeriesValues({{2, 0}, {1, 1}}), SeriesValues({{4, 2}, {1, 3}})};
    bar.TSCount = 2;
    bar.Details.Animation.Smooth = true;
    ASSERT_TRUE(bar.UpdateTimeSeriesIndex(0, 0.25f));
    EXPECT_EQ(bar.Series[0].Values, (std::vector<double>{2.5, 0.5}));
    EXPECT_EQ(bar.Series[1].Values, (std::vector<double>{1.0, 1.5}));
    EXPECT_EQ(bar.ShownMax, 2.5);
    EXPECT_EQ(bar.ShownMin, 0.5);
    EXPECT_EQ(bar.StackMax, 3.5);
    ASSERT_TRUE(bar.UpdateTimeSeriesIndex(1, 0.5f));
    EXPECT_EQ(bar.Series[0].Values, (std::vector<double>{4, 2})) << "the last step has nothing to blend towards";

    // A chart without any time step is left unread.
    BarLayoutFile empty("empty.chart");
    empty.Write(details, {SeriesOf("A", "")}, format);
    empty.Init();
    EXPECT_FALSE(empty.layout.Initialized);
    EXPECT_FALSE(empty.layout.UpdateTimeSeriesIndex(0, 0.0f));
}

// The category labels are the list the first series with labels holds, not
// a copy of it, and follow what the chart shows: a new reading of the file,
// each time step, an empty chart.
TEST_F(BarLayout, CategoryLabelsAreTheListOfTheFirstSeriesWithLabels)
{
    BarLayoutFile file;
    ChartBase details("Bar");
    BarChartFormat format;
    format.AutoFit = false;
    BarChartData unlabelled = SeriesOf("A", "={1, 2, 3}");
    BarChartData labelled = SeriesOf("B", "={4, 5, 6}");
    labelled.Labels = "={\"north\", \"south\", \"west\"}";
    file.Write(details, {labelled, unlabelled}, format);
    file.Init();
    CLO_Bar& bar = file.layout;
    ASSERT_EQ(bar.Series.size(), 2u);
    ASSERT_EQ(bar.CategoryLabels, (std::vector<std::string>{"north", "south", "west"}));
    EXPECT_EQ(bar.CategoryLabels.View(0).data(), bar.Series[0].Labels.View(0).data()) << "the series' own list";

    // An X label format edit labels the ticks with the categories, as the
    // chart's reading did.
    const std::vector<std::string> read = bar.TickLabels[0];
    ASSERT_GE(read.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(read.begin(), read.begin() + 3),
              (std::vector<std::string>{"north", "south", "west"}));
    bar.TickLabels[0].clear();
    GridOptions plain;
    bar.UpdateAxisLabelFormat('x', plain, "", bar.CategoryLabels);
    EXPECT_EQ(bar.TickLabels[0], read);

    // The file changed after the chart was made: the labels read anew.
    labelled.Labels = "={\"east\", \"up\", \"down\"}";
    file.Write(details, {labelled, unlabelled}, format);
    file.Init();
    EXPECT_EQ(bar.CategoryLabels, (std::vector<std::string>{"east", "up", "down"}));

    // Over time: each step shown names its categories, also after the list
    // the first step held has gone.
    details.Animation.HasTimeSeries = true;
    file.Write(details, {labelled}, format);
    file.Init();
    ASSERT_TRUE(bar.Initialized);
    bar.FrameSeries = {SeriesValues({{2, 0, 1}}), SeriesValues({{4, 2, 3}})};
    bar.TSCount = 2;
    for (long step : {1, 0, 1}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(bar.UpdateTimeSeriesIndex(step, 0.0f));
        EXPECT_EQ(bar.CategoryLabels, (std::vector<std::string>{"east", "up", "down"}));
    }

    // No series at all: no categories.
    file.Write(ChartBase("Bar"), {}, format);
    file.Init();
    EXPECT_TRUE(bar.CategoryLabels.empty());
}

TEST_F(BarLayout, TheFactoryMakesTheBarPair)
{
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Base> layout = ChartTypePairs().MakeLayout("CLO_Bar", &config, 0);
    ASSERT_NE(dynamic_cast<CLO_Bar*>(layout.get()), nullptr);
    EXPECT_EQ(layout->ClassName, "CLO_Bar");
    EXPECT_EQ(layout->ValueCap, 1000);
    EXPECT_EQ(dynamic_cast<CLO_Bar*>(ChartTypePairs().MakeLayout("CLO_Pie", &config, 0).get()), nullptr);
}

} // namespace
