// The line chart layout: reading series, the label series and X positions,
// legend colours, time steps, and the value of a fractional position.
#include "charts/line/CLO_LinePlot.h"
#include "charts/base/ChartSeams.h"
#include "charts/base/FontContextFixture.h"
#include "charts/records/SheetChart.h"
#include "ui/context/ColorThemes.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetRegistryFixture.h"
#include "sheets/tiles/TileCache.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the line chart layout from outside. Most tests write a chart file into a scratch folder,
// let Init read it back, and compare the layout's public fields, while a few set Data by hand or
// call a static helper. Charts built from literal lists need no worksheet, but the later tests
// fill the cells of Sheet1 before Init, because the series ranges are read from there.
// LineLayoutFile carries the configuration, the file path and the layout through the order Write,
// Init, inspect.
const std::string kLineCellSep(1, 0x13);

// Values and labels are formula text, either a literal list such as "={5, 6}" or a range such as
// "=Sheet1!A1:A4". Fields not set here keep the record's defaults.
LinePlotData LineOf(const std::string& name, const std::string& values, const std::string& labels = {})
{
    LinePlotData record;
    record.Name = name;
    record.Values = values;
    record.Labels = labels;
    return record;
}

// A line layout bound to a chart file in a scratch folder.
struct LineLayoutFile {
    // Tests that build several charts pass different file names, so one chart does not overwrite
    // another in the shared folder. The body runs after both members are built, so the layout's
    // constructor receives the address of a configuration that has no name or type yet.
    explicit LineLayoutFile(const char* file = "line.chart")
    {
        config.Name = "Line1";
        config.Category = "Canvas";
        config.Type = "LinePlot";
        layout.ChartFile = (tarvo::test::ScratchDir("linechart") / file).string();
    }
    // ASSERT_TRUE leaves only this function when writing fails. The calling test is marked as
    // failed but still goes on to Init.
    void Write(const ChartBase& details, const std::vector<LinePlotData>& series, const LinePlotFormat& format = {})
    {
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(layout.ChartFile, details, series, format));
    }
    void Init()
    {
        tarvo::test::StdoutCapture quiet;
        layout.Init();
    }
    // Must stay declared before layout, which is given its address. Members are built in
    // declaration order and destroyed in reverse, so the configuration outlives the layout.
    Blocks::ChartSConfig config;
    CLO_LinePlot layout{&config, 0};
};

class LineLayout : public charts_test::FontContextTest {};

TEST_F(LineLayout, ConstructionSetsEveryLineChartAnimatable)
{
    // Without a configuration the constructor still has to give usable defaults, and Init has to
    // return without marking the layout as read.
    CLO_LinePlot line(nullptr, 3);
    EXPECT_EQ(line.ClassName, "CLO_LinePlot");
    EXPECT_TRUE(line.Animatable);
    EXPECT_EQ(line.LabelSeries, -1);
    EXPECT_EQ(line.RevealView, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(line.TickAlphaA, (std::vector<float>{1, 1}));
    EXPECT_EQ(line.TickAlphaB, (std::vector<float>{0, 0}));
    EXPECT_EQ(line.MajorTicksA.size(), 2u);
    line.Init();
    EXPECT_FALSE(line.Initialized) << "no configuration, nothing read";
    EXPECT_EQ(line.GetSelf(), &line);
    EXPECT_TRUE(ChartPairs().MakeLayout("CLO_LinePlot", nullptr, 0)->GetSelf() != nullptr);
    // The cast proves that the name yields the concrete class and not just some layout. The
    // temporary owner lives to the end of the full expression, so the raw pointer is valid while
    // it is tested.
    EXPECT_NE(dynamic_cast<CLO_LinePlot*>(ChartPairs().MakeLayout("CLO_LinePlot", nullptr, 0).get()), nullptr);
}

TEST_F(LineLayout, InitReadsTheSeriesNumbersThePointsAndFormatsLargeValues)
{
    struct Case {
        std::string values;
        std::string format;
    };
    // The two lists bracket the switch to thousands separators: a largest value of 999.9 gets no
    // format, while 1000 gets one.
    const Case cases[] = {{"={1, 999.9, 3}", ""}, {"={1, 1000, 3}", "#,##0"}};
    for (const Case& c : cases) {
        LineLayoutFile file;
        ChartBase details("LinePlot", "Trend");
        details.Animation.Style = "Dynamic Reveal";
        file.Write(details, {LineOf("A", c.values), LineOf("B", "={5, 6}")});
        file.Init();
        CLO_LinePlot& line = file.layout;
        ASSERT_TRUE(line.Initialized);
        EXPECT_FALSE(line.EvalUpdate);
        EXPECT_EQ(line.Format.AxisY.LabelFormat, c.format) << c.values;
        ASSERT_EQ(line.Series.size(), 2u);
        EXPECT_EQ(line.Series[1].Values, (std::vector<double>{5, 6}));
        // The range belongs to this series alone. Series A reaches down to 1, yet B keeps 5 and 6.
        EXPECT_EQ(line.Series[1].Min, 5);
        EXPECT_EQ(line.Series[1].Max, 6);
        EXPECT_EQ(line.MaxSeriesLength, 3);
        // No labels: the points are numbered and the first series names the axis.
        EXPECT_EQ(line.LabelSeries, 0);
        EXPECT_EQ(line.XValues, (std::vector<double>{0, 1, 2}));
        EXPECT_EQ(line.Format.GridlineX.Type, 0);
        EXPECT_EQ(line.Format.GridlineY.Type, 1);
        EXPECT_FALSE(line.MajorTicks[1].empty());
        EXPECT_TRUE(line.DynamicReveal);
        // The wrap arrays hold running extremes over all series up to each point. At point 0 the
        // values are 1 and 5, so the maximum is 5 and the minimum 1. By point 2 the maximum has
        // reached the overall Y maximum, although the last value of A is just 3, and the minimum
        // stays at 1 even where both series lie higher.
        EXPECT_EQ(line.WrapMaxY[0], 5);
        EXPECT_EQ(line.WrapMaxY[2], line.GlobalMax[1]);
        EXPECT_EQ(line.WrapMinY, (std::vector<double>{1, 1, 1}));
        EXPECT_GT(line.KF_BoundY.FrameCount, 0u) << "every line chart of two points or more gets key frames";
        EXPECT_EQ(line.Format.KF_TimeBoundY, line.KF_BoundY.FrameTimes) << "kept in the format for the next save";
        EXPECT_EQ(line.LegendLabels, (std::vector<std::string>{"A", "B"}));
        EXPECT_NE(line.Data[0].Line.Color, -1);
        EXPECT_EQ(line.LegendColors[0], line.Data[0].Line.Color);
    }

    // A style that differs in case or by a blank is no reveal.
    for (const char* style : {"dynamic reveal", "Dynamic Reveal "}) {
        LineLayoutFile file;
        ChartBase details("LinePlot");
        details.Animation.Style = style;
        file.Write(details, {LineOf("A", "={1, 2}")});
        file.Init();
        EXPECT_FALSE(file.layout.DynamicReveal) << style;
    }

    // No series at all: nothing to number, the legend is empty.
    LineLayoutFile empty;
    empty.Write(ChartBase("LinePlot"), {});
    empty.Init();
    EXPECT_TRUE(empty.layout.Initialized);
    EXPECT_TRUE(empty.layout.Series.empty());
    EXPECT_TRUE(empty.layout.XValues.empty());
    // LabelSeries moves from -1 to 0 even when there are no series, so a value of 0 does not prove
    // that Series[0] exists.
    EXPECT_EQ(empty.layout.LabelSeries, 0);
    EXPECT_TRUE(empty.layout.LegendColors.empty());
}

TEST_F(LineLayout, LegendColoursFollowOwnLineColoursAndRecolouringResetsFills)
{
    CLO_LinePlot line(nullptr, 0);
    line.Data = {LineOf("A", ""), LineOf("B", "")};
    // B brings its own line colour and must keep it, while A has to take one from the legend. The
    // -1 in B's single fill entry is replaced by the line colour, and the list grows to two
    // entries.
    line.Data[1].Line.Color = 0x123456;
    line.Data[1].Fill = {{-1, 0.5f}};
    line.UpdateLegend(false, false);
    ASSERT_EQ(line.LegendColors.size(), 2u);
    EXPECT_EQ(line.LegendColors[1], 0x123456) << "the legend shows the series' own line colour";
    EXPECT_EQ(line.Data[1].Marker.Color, 0x123456);
    EXPECT_EQ(line.Data[1].DR_Marker.Color, 0x123456);
    EXPECT_EQ(line.Data[1].Fill.size(), 2u);
    EXPECT_EQ(line.Data[1].Fill[0].Color, 0x123456);
    EXPECT_EQ(line.Data[0].Line.Color, line.LegendColors[0]);
    EXPECT_EQ(line.Data[0].Fill.size(), 2u) << "an empty fill gets two entries";
    EXPECT_EQ(line.Data[0].Fill[1].Color, 0xFFFFFF);
    EXPECT_TRUE(line.LegendLabels.empty()) << "names only when asked";

    // The theme is asked for two steps because there are two series, and index 1 belongs to B.
    const int theme1 = Blocks::GetColorStepsFromTheme(line.Details.ColorTheme, line.Details.ColorSmooth, 2).first[1];
    // Three entries with distinct colours show what recolouring does to the list: it is cut to
    // two, the first takes the theme colour, and the second keeps its 2. Both flags change
    // together between the two calls, so this test does not tell their effects apart.
    line.Data[1].Fill = {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}};
    line.UpdateLegend(true, true);
    EXPECT_EQ(line.Data[1].Line.Color, theme1);
    EXPECT_EQ(line.Data[1].Marker.Color, theme1);
    ASSERT_EQ(line.Data[1].Fill.size(), 2u);
    EXPECT_EQ(line.Data[1].Fill[0].Color, theme1);
    EXPECT_EQ(line.Data[1].Fill[1].Color, 2);
    EXPECT_EQ(line.LegendLabels, (std::vector<std::string>{"A", "B"}));
}

TEST(LineMixedValue, FractionalPositionsBlendNeighbours)
{
    const std::vector<double> v{10, 20, 30};
    struct Case {
        double position;
        double value;
    };
    // At 0.5 the result is halfway from 10 to 20, and at 1.9999 it is 20 + 0.9999 x 10 = 29.999.
    // Positions below 0 or past the last index take the nearest end value. The 1e30 case matters
    // because such a number does not fit an integer index, so it has to be limited before any
    // conversion.
    const Case cases[] = {{0.5, 15}, {1.0, 20}, {1.9999, 29.999}, {2.0, 30}, {-0.1, 10}, {7, 30}, {1e30, 30}};
    for (const Case& c : cases)
        EXPECT_NEAR(CLO_LinePlot::GetMixedValue(v, c.position), c.value, 1e-9) << c.position;
    // With nothing to blend, the position itself comes back. NaN needs its own check because it
    // compares false with both bounds.
    EXPECT_EQ(CLO_LinePlot::GetMixedValue({}, 7), 7);
    EXPECT_TRUE(std::isnan(CLO_LinePlot::GetMixedValue(v, std::nan(""))));
}

// Charts whose series read worksheet cells of Sheet1.
class LineSheetLayout : public sheets_test::SheetRegistryTest {
protected:
    // This fixture does not derive from the font one, so it makes its own ImGui context after the
    // base set-up. Asking for the texture data builds the font atlas; the pixels themselves are
    // not used. A failed ASSERT here makes GoogleTest skip the test body but still run TearDown.
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        ImGui::CreateContext();
        ImGui::GetIO().Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1), "Sheet1");
        if (!sheets->Tiles().GetSheetData("Sheet1")) {
            ASSERT_TRUE(sheets->Tiles().Connect("Sheet1", 40, 200));
        }
    }
    void TearDown() override
    {
        ImGui::DestroyContext();
        SheetRegistryTest::TearDown();
    }
    // Column by column from A1 down.
    void Cells(int column, const std::vector<std::string>& texts)
    {
        // Columns and rows count from 0, so column 2, row 0 is C1. A later call for the same
        // column rewrites it from the top.
        for (size_t row = 0; row < texts.size(); ++row)
            sheets->Tiles().SetCell("Sheet1", column, static_cast<int>(row), texts[row]);
    }
};

TEST_F(LineSheetLayout, TheFirstSeriesWithUsableLabelsNamesTheXAxis)
{
    Cells(0, {"1", "2", "3", "4"});
    Cells(1, {"Jan", "Feb", "Mar", "Apr"});
    Cells(2, {"10", "20"});
    {
        // Series 0 without labels, series 1 with text labels: the text series
        // is chosen, gives no X positions, and the points are numbered.
        LineLayoutFile file("text.chart");
        file.Write(ChartBase("LinePlot"), {LineOf("A", "={5, 6, 7, 8}"), LineOf("B", "=Sheet1!A1:A4", "=Sheet1!B1:B4")});
        file.Init();
        CLO_LinePlot& line = file.layout;
        // With text labels LabelSeries is 0 and the four points are numbered from 0. Numbered
        // points go with gridline type 0 and PreferZero, numeric labels with type 1 and no
        // PreferZero.
        EXPECT_EQ(line.LabelSeries, 0);
        EXPECT_EQ(line.Format.GridlineX.Type, 0);
        EXPECT_TRUE(line.Format.GridlineX.PreferZero);
        EXPECT_EQ(line.XValues, (std::vector<double>{0, 1, 2, 3}));
    }
    {
        // Numeric labels: the X positions, and beyond them the longest series
        // repeats the last one.
        Cells(2, {"10", "20", "25"});
        LineLayoutFile file("numbers.chart");
        file.Write(ChartBase("LinePlot"),
                   {LineOf("A", "={5, 6, 7}", "=Sheet1!C1:C3"), LineOf("B", "={1, 2, 3, 4, 5}")});
        file.Init();
        CLO_LinePlot& line = file.layout;
        EXPECT_EQ(line.LabelSeries, 0);
        EXPECT_EQ(line.Format.GridlineX.Type, 1);
        EXPECT_FALSE(line.Format.GridlineX.PreferZero);
        // Series B has five points but there are three labels, so 25 fills the last two positions.
        // The running minimum therefore stays at 10 and the running maximum stops at 25.
        EXPECT_EQ(line.XValues, (std::vector<double>{10, 20, 25, 25, 25}));
        EXPECT_EQ(line.WrapMaxX, (std::vector<double>{10, 20, 25, 25, 25}));
        EXPECT_EQ(line.WrapMinX, (std::vector<double>{10, 10, 10, 10, 10}));
        EXPECT_EQ(line.GlobalMin[0], 10);
    }
    {
        // Labels giving fewer numbers than the series has values: padded with 0.
        Cells(3, {"1", "2"});
        LineLayoutFile file("short.chart");
        file.Write(ChartBase("LinePlot"), {LineOf("A", "={5, 6, 7}", "=Sheet1!D1:D2")});
        file.Init();
        // Labels are padded to the length of their own series, and the added one counts as 0. This
        // differs from points beyond the end of the label series, which repeat its last X.
        EXPECT_EQ(file.layout.Series[0].Labels, (std::vector<std::string>{"1", "2", ""}));
        EXPECT_EQ(file.layout.XValues, (std::vector<double>{1, 2, 0}));
    }
}

TEST_F(LineSheetLayout, ATimeSeriesShowsItsStepBlendedTowardsTheNext)
{
    // Three steps (rows) of two points.
    Cells(0, {"1", "3", "5"});
    Cells(1, {"2", "7", "9"});
    LineLayoutFile file("time.chart");
    ChartBase details("LinePlot");
    details.Animation.HasTimeSeries = true;
    details.Animation.Smooth = true;
    details.Animation.Frames = 0;
    file.Write(details, {LineOf("A", "=Sheet1!A1:B3")});
    file.Init();
    CLO_LinePlot& line = file.layout;
    ASSERT_TRUE(line.Initialized);
    EXPECT_EQ(line.TSCount, 3);
    ASSERT_EQ(line.FrameSeries.size(), 3u);
    // FrameSeries is indexed by step, then by series. Step 1 is the second row of A1:B3, which
    // holds 3 and 7.
    EXPECT_EQ(line.FrameSeries[1][0].Values, (std::vector<double>{3, 7}));
    EXPECT_EQ(line.Series[0].Min, 1) << "the range of all steps";
    EXPECT_EQ(line.Series[0].Max, 9);

    EXPECT_TRUE(line.UpdateTimeSeriesIndex(1, 0.25f));
    // The blend gives 3.5 and 7.5. Both are exact in float and in double, which is why the vectors
    // can be compared without a tolerance.
    const float a = 3.0f * 0.75f + 5.0f * 0.25f, b = 7.0f * 0.75f + 9.0f * 0.25f;
    EXPECT_EQ(line.Series[0].Values, (std::vector<double>{a, b}));
    EXPECT_TRUE(line.UpdateTimeSeriesIndex(2, 0.25f));
    EXPECT_EQ(line.Series[0].Values, (std::vector<double>{5, 9})) << "the last step is not blended";
    // Valid steps are 0 to 2, so 3 is one past the end and is refused.
    EXPECT_FALSE(line.UpdateTimeSeriesIndex(3, 0.0f));

    // A chart over time whose ranges give no step stays unread.
    LineLayoutFile none("none.chart");
    // Two time values are enough to give two steps.
    details.Animation.TimeValues = "={2020, 2021}";
    none.Write(details, {LineOf("A", "")});
    none.Init();
    EXPECT_EQ(none.layout.FrameSeries.size(), 2u);
    LineLayoutFile empty("empty.chart");
    // The record still has HasTimeSeries set from above. With neither time values nor series there
    // is no step, so the layout stays uninitialised, unlike the empty chart without a time series.
    details.Animation.TimeValues.clear();
    empty.Write(details, {});
    empty.Init();
    EXPECT_FALSE(empty.layout.Initialized);
    EXPECT_TRUE(empty.layout.Series.empty());
}

TEST_F(LineSheetLayout, RenamesAndDeletesFollowEveryLink)
{
    LineLayoutFile file("rename.chart");
    ChartBase details("LinePlot");
    details.Animation.TimeValues = "=Sheet1!A1:A2";
    file.Write(details, {LineOf("=Sheet1!A1", "=Sheet1!A1:A3", "=Sheet1!B1:B3")});
    file.Init();
    CLO_LinePlot& line = file.layout;
    // Only the layout is told of the new name; the worksheet itself is not renamed. All four links
    // have to change: values, labels, the series name and the time values.
    line.RenameSheetRefs("Sheet1", "Data");
    EXPECT_EQ(line.Data[0].Values, "=Data!A1:A3");
    EXPECT_EQ(line.Data[0].Labels, "=Data!B1:B3");
    EXPECT_EQ(line.Data[0].Name, "=Data!A1");
    EXPECT_EQ(line.Details.Animation.TimeValues, "=Data!A1:A2");
    // Deleting by the new name also depends on the rename having reached the stored text. The
    // range then holds #REF! in place of the sheet name.
    line.DeleteSheetRefs("Data");
    EXPECT_EQ(line.Data[0].Values.find("Data"), std::string::npos);
    EXPECT_NE(line.Data[0].Values.find("#REF!"), std::string::npos);
}

} // namespace
