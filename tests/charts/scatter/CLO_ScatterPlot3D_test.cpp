// The 3-D scatter chart layout: point sets from x, y and z links cut to one
// length, six ranges that no NaN changes, one trend line per record or per
// time step, time steps from the data or from time values, blending, marker
// shapes and theme colours, the three axis grids, and the factory's pair.
#include "charts/scatter/CLO_ScatterPlot3D.h"
#include "charts/base/ChartSeams.h"
#include "charts/records/SheetChart.h"
#include "charts/scatter/ScatterLayoutFixture.h"
#include "ui/context/ColorThemes.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/TileCache.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the 3-D scatter layout at two levels: the static range and length helpers on point
// sets filled by hand, then whole layouts that the fixture's Load builds from inline arrays and
// cell links. With a time series, the loaded points sit in FrameSeries, indexed by step and then
// by record, and UpdateTimeSeriesIndex puts one step, blended or not, into Series, which holds
// what is shown. The expected numbers rest on the fixture's sheet, where row r holds r in column A
// and 2r in column B.
const double kScatter3DNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a record from three links, each an inline array, a cell range or empty. The default
// colour of -1 marks a record without a colour of its own, which the load then fills from the
// theme; any other value passed here is kept.
ScatterPlotData Points3DOf(const std::string& x, const std::string& y, const std::string& z, int color = -1)
{
    ScatterPlotData record;
    record.Name = "P";
    record.XValues = x;
    record.YValues = y;
    record.ZValues = z;
    record.Marker.Color = color;
    return record;
}

class Scatter3DLayout : public charts_test::ScatterLayoutTest<CLO_ScatterPlot3D, ScatterPlot3DFormat> {
protected:
    Scatter3DLayout() : ScatterLayoutTest("Scatter3D1", "ScatterPlot3D") {}
};

TEST(Scatter3DPoints, RangesSkipNaNAndSetsAreCutToTheShortestList)
{
    struct Case {
        std::vector<double> values;
        double min, max;
    };
    // NaN stands in the middle, at the end and at the start, because a scan that seeds its range
    // from the first value, or compares carelessly, fails in only some of these places. With no
    // usable value the range stays inverted, DBL_MAX to -DBL_MAX, so a later minimum or maximum
    // against it changes nothing.
    const Case cases[] = {
        {{3, 1, 2}, 1, 3},
        {{1, kScatter3DNaN, 5}, 1, 5},
        {{1, 5, kScatter3DNaN}, 1, 5},
        {{kScatter3DNaN, -4, 2}, -4, 2},
        {{kScatter3DNaN}, DBL_MAX, -DBL_MAX},
        {{}, DBL_MAX, -DBL_MAX},
    };
    for (const Case& c : cases) {
        Series3D s;
        s.X = s.Y = s.Z = c.values;
        CLO_ScatterPlot3D::ScanRanges(s);
        EXPECT_EQ(std::vector<double>({s.MinX, s.MinY, s.MinZ}), std::vector<double>(3, c.min)) << c.values.size();
        EXPECT_EQ(std::vector<double>({s.MaxX, s.MaxY, s.MaxZ}), std::vector<double>(3, c.max)) << c.values.size();
    }
    // Lengths 5, 7 and 3 give 3. The cut drops values from the end, so the points that remain
    // still pair the same x, y and z.
    Series3D cut;
    cut.X = {1, 2, 3, 4, 5};
    cut.Y = {1, 2, 3, 4, 5, 6, 7};
    cut.Z = {9, 8, 7};
    CLO_ScatterPlot3D::CutToOneLength(cut);
    EXPECT_EQ(cut.X, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(cut.Y, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(cut.Z, (std::vector<double>{9, 8, 7}));

    // The running total is never scanned itself, so a fresh Series3D must start without a range:
    // if it began at 0, MinX would come out as 0 and not 1. The steps contribute x 4 to 9 and then
    // 1, y -1 to 2 and then 7, z 0 to 3 and then -6; the empty series at the end widens nothing.
    Series3D all, step;
    step.X = {4, 9};
    step.Y = {-1, 2};
    step.Z = {0, 3};
    CLO_ScatterPlot3D::ScanRanges(step);
    CLO_ScatterPlot3D::WidenRanges(all, step);
    step = Series3D();
    step.X = {1};
    step.Y = {7};
    step.Z = {-6};
    CLO_ScatterPlot3D::ScanRanges(step);
    CLO_ScatterPlot3D::WidenRanges(all, step);
    CLO_ScatterPlot3D::WidenRanges(all, Series3D());
    EXPECT_EQ(std::vector<double>({all.MinX, all.MaxX, all.MinY, all.MaxY, all.MinZ, all.MaxZ}),
              std::vector<double>({1, 9, -1, 7, -6, 3}));

    CLO_ScatterPlot3D layout(nullptr, 2);
    EXPECT_TRUE(layout.Animatable);
    EXPECT_EQ(layout.ClassName, "CLO_ScatterPlot3D");
    layout.Init();
    EXPECT_FALSE(layout.Initialized) << "without a chart sheet nothing is read";
    // Both captures start after Init, so the texts compared below hold the output of Reset alone.
    tarvo::test::StdoutCapture console;
    tarvo::test::DebugTraceCapture out;
    layout.Reset();
    EXPECT_EQ(out.Text(), "Got to CLO_ScatterPlot3D::Reset for Pane 2\n");
    EXPECT_EQ(console.Text(), "") << "a developer trace goes to the log only";
}

TEST_F(Scatter3DLayout, StaticSeriesReadPointsFitOneLineEachAndTakeShapesAndColours)
{
    ChartBase details("ScatterPlot3D");
    // 5, 7 and 3 values give 3 points; a NaN is a point outside every range.
    ScatterPlotData first = Points3DOf("={1,2,3,4,5}", "=Sheet1!B1:B7", "={1,NaN,-2}");
    // Leftover fits for three steps: the size checks after the load show that old fits are
    // replaced and not appended to.
    first.EQOptions.Coeff = {{9, 9}, {8, 8}, {7, 7}};
    first.EQOptions.RSq = {0.1, 0.2, 0.3};
    ScatterPlotData second = Points3DOf("=Sheet1!A1:A4", "={5,3,1,-1}", "=Sheet1!B1:B4");
    ScatterPlotData third = Points3DOf("={0}", "={0}", "={0}");
    // An empty z link has length 0, so the cut to the shortest list also removes the two x and y
    // values.
    ScatterPlotData fourth = Points3DOf("={1,2}", "={3,4}", "");
    ScatterPlot3DFormat format;
    format.AxisZ.LabelFormat = "0.0";
    CLO_ScatterPlot3D& l = Load(details, {first, second, third, fourth}, format);
    ASSERT_TRUE(l.Initialized);
    ASSERT_EQ(l.Series.size(), 4u);
    EXPECT_EQ(l.Series[0].X, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(l.Series[0].Y, (std::vector<double>{2, 4, 6}));
    ASSERT_EQ(l.Series[0].Z.size(), 3u);
    EXPECT_TRUE(std::isnan(l.Series[0].Z[1]));
    EXPECT_EQ(std::vector<double>({l.Series[0].MinX, l.Series[0].MaxX, l.Series[0].MinY, l.Series[0].MaxY,
                                   l.Series[0].MinZ, l.Series[0].MaxZ}),
              std::vector<double>({1, 3, 2, 6, -2, 1}))
        << "the NaN changes none of the six ranges";
    EXPECT_TRUE(l.Series[3].X.empty()) << "no z values, no points";
    EXPECT_EQ(l.Series[3].MinZ, DBL_MAX);
    // Every record ends with exactly one entry, even the third with its single point and the
    // fourth with none, so the fit lists can be indexed by step without a check for short series.
    for (const ScatterPlotData& record : l.Data) {
        EXPECT_EQ(record.EQOptions.Coeff.size(), 1u);
        EXPECT_EQ(record.EQOptions.RSq.size(), 1u);
    }
    // The fit is through x and y; z plays no part.
    ASSERT_EQ(l.Data[0].EQOptions.Coeff[0].size(), 2u);
    // Coefficients run from the constant term up: index 0 is the intercept, index 1 the slope. The
    // second record pairs x 1 to 4 with 5, 3, 1, -1, which is y = 7 - 2x.
    EXPECT_NEAR(l.Data[0].EQOptions.Coeff[0][1], 2.0, 1e-9);
    EXPECT_NEAR(l.Data[0].EQOptions.Coeff[0][0], 0.0, 1e-9);
    EXPECT_NEAR(l.Data[1].EQOptions.Coeff[0][1], -2.0, 1e-9);
    EXPECT_NEAR(l.Data[1].EQOptions.Coeff[0][0], 7.0, 1e-9);

    std::vector<int> shapes;
    for (size_t i = 0; i < 4; ++i) {
        const ScatterPlotData& r = l.Data[i];
        shapes.push_back(r.Marker.Shape);
        for (int colour : {r.Marker.Color, r.Line.Color, r.EQOptions.RegressionL.Color, r.EQOptions.EquationF.Color,
                           r.Fill.front().Color})
            EXPECT_EQ(colour, l.LegendColors[i]) << i;
    }
    // Shapes cycle through 1, 2 and 3 by record position, so the fourth record starts again at 1.
    // This happens here because the first record came without a colour.
    EXPECT_EQ(shapes, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_NE(l.LegendColors[0], l.LegendColors[1]);
    EXPECT_EQ(l.LegendLabels, (std::vector<std::string>(4, "P")));
    EXPECT_EQ(std::vector<int>({l.Format.GridlineX.Type, l.Format.GridlineY.Type, l.Format.GridlineZ.Type}),
              std::vector<int>(3, 1));
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FALSE(l.MajorTicks[axis].empty()) << axis;
    EXPECT_EQ(l.Format.AxisZ.LabelFormat, "0.0");
    EXPECT_EQ(l.Format.AxisX.LabelFormat, "") << "no format is taken from the cells";

    // Recolouring replaces every colour; a second Init keeps shapes and colours.
    l.Data[1].Marker.Color = 0x123456;
    l.UpdateLegend(false, true);
    EXPECT_EQ(l.Data[1].Marker.Color, l.LegendColors[1]);
    const std::vector<int> colours = l.LegendColors;
    tarvo::test::StdoutCapture quiet;
    l.Init();
    EXPECT_EQ(l.Data[2].Marker.Shape, 3);
    EXPECT_EQ(l.LegendColors, colours);
}

TEST_F(Scatter3DLayout, AColouredFirstRecordKeepsShapesAndALaterOneTakesItsThemeColour)
{
    ChartBase details("ScatterPlot3D");
    ScatterPlotData first = Points3DOf("={1,2}", "={1,3}", "={0,1}", 0xFF0000);
    first.Marker.Shape = 2;
    // Shape 0 would become 2 if the cycle by position ran; it stays 0 because the colour of the
    // first record switches the cycle off for all records, not just for itself.
    ScatterPlotData second = Points3DOf("={1}", "={1}", "={1}");
    second.Marker.Shape = 0;
    CLO_ScatterPlot3D& l = Load(details, {first, second});
    EXPECT_EQ(l.Data[0].Marker.Shape, 2);
    EXPECT_EQ(l.Data[1].Marker.Shape, 0) << "no marker rule once the first record has a colour";
    EXPECT_EQ(l.LegendColors[0], 0xFF0000);
    // The theme is asked for one colour per record, including the one that has its own. The second
    // record therefore takes entry 1 and not entry 0: position decides, not the number of records
    // still uncoloured.
    const std::vector<int32_t> theme =
        Blocks::GetColorStepsFromTheme(details.ColorTheme, details.ColorSmooth, 2).first;
    ASSERT_EQ(theme.size(), 2u);
    EXPECT_EQ(l.Data[1].Marker.Color, theme[1]);
    EXPECT_EQ(l.LegendColors[1], theme[1]);
}

TEST_F(Scatter3DLayout, TimeStepsComeFromTheGridsOrTheTimeValues)
{
    ChartBase details("ScatterPlot3D");
    details.Animation.HasTimeSeries = true;
    // Each row is a time step and each column a point. Without time values the longest record sets
    // the count: 4, 6 and 2 rows give 6 steps, and the two-row record is empty from step 2 on.
    CLO_ScatterPlot3D& l = Load(details, {Points3DOf("=Sheet1!A1:B4", "=Sheet1!A1:B4", "=Sheet1!A1:B4"),
                                          Points3DOf("=Sheet1!A1:B6", "=Sheet1!A1:B6", "=Sheet1!A1:B6"),
                                          Points3DOf("=Sheet1!A1:B2", "=Sheet1!A1:B2", "=Sheet1!A1:B2")});
    ASSERT_TRUE(l.Initialized);
    EXPECT_EQ(l.FrameSeries.size(), 6u);
    EXPECT_EQ(l.TSCount, 6);
    for (size_t t = 2; t < 6; ++t)
        EXPECT_TRUE(l.FrameSeries[t][2].X.empty()) << t;
    EXPECT_EQ(l.FrameSeries[5][1].Z, (std::vector<double>{6, 12}));
    // Fits follow each record's own rows, 2 and 6 here, and are not padded to the common step
    // count.
    EXPECT_EQ(l.Data[2].EQOptions.Coeff.size(), 2u);
    EXPECT_EQ(l.Data[1].EQOptions.Coeff.size(), 6u);
    EXPECT_EQ(l.Series[1].MinZ, 1);
    EXPECT_EQ(l.Series[1].MaxZ, 12) << "ranges over every step";
    // Copied by value before Load runs again, so the comparison further down does not read through
    // the earlier reference.
    const uint64_t first = l.SeriesVersion;

    // Ten time values fix the count at 10 whatever the rows: the 12-row record loses its last two,
    // and the 8-row record has empty steps 8 and 9.
    details.Animation.TimeValues = "={1,2,3,4,5,6,7,8,9,10}";
    CLO_ScatterPlot3D& timed =
        Load(details, {Points3DOf("=Sheet1!A1:B12", "=Sheet1!A1:B12", "=Sheet1!A1:B12"),
                       Points3DOf("=Sheet1!A1:B8", "=Sheet1!A1:B8", "=Sheet1!A1:B8")});
    ASSERT_EQ(timed.FrameSeries.size(), 10u);
    EXPECT_EQ(timed.TSCount, 10);
    EXPECT_EQ(timed.FrameSeries[9][0].Y, (std::vector<double>{10, 20}));
    EXPECT_TRUE(timed.FrameSeries[8][1].X.empty());
    EXPECT_TRUE(timed.FrameSeries[9][1].X.empty());
    EXPECT_FALSE(timed.FrameSeries[7][1].X.empty());

    // Every change of the shown points names them anew, and two layouts
    // never share a name: the drawer keeps the GPU copy only while it holds.
    EXPECT_NE(first, 0u);
    EXPECT_NE(timed.SeriesVersion, first);
    const uint64_t loaded = timed.SeriesVersion;
    // Smooth turns on blending between a step and the next. Step 0 holds z 1 and 2, step 1 holds 2
    // and 4, so half way gives 1.5 and 3.
    timed.Details.Animation.Smooth = true;
    const double maxZ = timed.Series[0].MaxZ;
    EXPECT_TRUE(timed.UpdateTimeSeriesIndex(0, 0.5f));
    EXPECT_NE(timed.SeriesVersion, loaded) << "another time step shows other points";
    EXPECT_EQ(timed.Series[0].Z, (std::vector<double>{1.5, 3}));
    EXPECT_EQ(timed.Series[0].MaxZ, maxZ) << "moving the time changes no range";
    // 0.1 has no exact binary form, so single-precision rounding shows in it; 1.5 and 3 above are
    // exact in both precisions and could not reveal it. Progress 0 shows that the rounding also
    // happens without a blend.
    timed.FrameSeries[0][0].Z = {0.1, 2};
    EXPECT_TRUE(timed.UpdateTimeSeriesIndex(0, 0.0f));
    EXPECT_EQ(timed.Series[0].Z[0], static_cast<double>(0.1f)) << "rounded to single precision";
    EXPECT_TRUE(timed.UpdateTimeSeriesIndex(9, 0.5f));
    EXPECT_EQ(timed.Series[0].X, (std::vector<double>{10, 20})) << "the last step blends with nothing";

    // No record has a row: one empty series per record, no step read.
    details.Animation.TimeValues.clear();
    // Time series stays on while the time values are cleared, so the step count must come from the
    // data, and there is none. Series still gets one entry per record, which keeps indexing by
    // record valid, and UpdateTimeSeriesIndex must return true without touching the empty
    // FrameSeries.
    CLO_ScatterPlot3D& empty = Load(details, {Points3DOf("", "", ""), Points3DOf("={}", "", "")});
    EXPECT_TRUE(empty.Initialized);
    EXPECT_TRUE(empty.FrameSeries.empty());
    ASSERT_EQ(empty.Series.size(), 2u);
    EXPECT_TRUE(empty.Series[0].X.empty());
    EXPECT_TRUE(empty.Series[1].Z.empty());
    EXPECT_TRUE(empty.UpdateTimeSeriesIndex(0, 0.0f));
    EXPECT_TRUE(empty.Series[0].X.empty());
}

TEST(Scatter3DPairs, TheFactoryMakesTheThreeDimensionalLayout)
{
    ChartTypePairs pairs;
    // Declared before the layout that receives its address, so it is destroyed after it.
    Blocks::ChartSConfig config;
    auto layout = pairs.MakeLayout("CLO_ScatterPlot3D", &config, -1);
    ASSERT_NE(dynamic_cast<CLO_ScatterPlot3D*>(layout->GetSelf()), nullptr);
    EXPECT_EQ(layout->ClassName, "CLO_ScatterPlot3D");
}

} // namespace
