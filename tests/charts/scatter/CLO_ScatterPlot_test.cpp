// The scatter chart layout: point lists from x and y links, their extremes,
// one trend line per record or per time step, time steps from the data or
// from time values, blending, marker shapes and theme colours, axis formats
// and the plot keys.
#include "charts/scatter/CLO_ScatterPlot.h"
#include "charts/base/ChartSeams.h"
#include "charts/records/SheetChart.h"
#include "charts/scatter/ScatterLayoutFixture.h"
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

// NaN compares unequal to everything, itself included, so an expected NaN has to be recognised
// with std::isnan and never with ==.
const double kScatterNaN = std::numeric_limits<double>::quiet_NaN();

// Both links are formula strings, either a literal list such as "={1,2,3}" or a cell range such as
// "=Sheet1!A1:A4". The default colour -1 stands for no colour chosen, which lets the layout put a
// theme colour there; 0xFF0000, for instance, is kept.
ScatterPlotData PointsOf(const std::string& x, const std::string& y, int color = -1)
{
    ScatterPlotData record;
    record.Name = "S";
    record.XValues = x;
    record.YValues = y;
    record.Marker.Color = color;
    return record;
}

// The fixture owns a single layout, and each Load replaces it. A reference returned by an earlier
// Load therefore dangles after the next one, so finish checking one chart before loading another.
class ScatterLayout : public charts_test::ScatterLayoutTest<CLO_ScatterPlot, ScatterPlotFormat> {
protected:
    ScatterLayout() : ScatterLayoutTest("Scatter1", "ScatterPlot") {}
};

TEST(ScatterPoints, ExtremesFollowTheScanOrderAndListsAreCutToOneLength)
{
    struct Case {
        std::vector<double> x;
        double min, max;
    };
    // The scan has no special treatment for NaN, so order matters. In {1, NaN, 5} the NaN
    // displaces the 1 and the 5 displaces the NaN, giving 5 for both extremes; with the NaN last,
    // it stays. An empty list ends with the minimum above the maximum, DBL_MAX against -DBL_MAX,
    // which any real value can then replace.
    const Case cases[] = {
        {{3, 1, 2}, 1, 3},
        {{1, kScatterNaN, 5}, 5, 5},
        {{1, 5, kScatterNaN}, kScatterNaN, kScatterNaN},
        {{}, DBL_MAX, -DBL_MAX},
    };
    for (const Case& c : cases) {
        Series2D s;
        s.X = c.x;
        s.Y = c.x;
        CLO_ScatterPlot::ScanExtremes(s);
        for (double got : {s.MinX, s.MinY})
            EXPECT_TRUE(std::isnan(c.min) ? std::isnan(got) : got == c.min) << c.x.size() << " " << got;
        for (double got : {s.MaxX, s.MaxY})
            EXPECT_TRUE(std::isnan(c.max) ? std::isnan(got) : got == c.max) << c.x.size() << " " << got;
    }
    // The two lists differ in length on purpose: a point needs both coordinates, so the sixth and
    // seventh y values have no partner and are dropped.
    Series2D s;
    s.X = {1, 2, 3, 4, 5};
    s.Y = {1, 2, 3, 4, 5, 6, 7};
    CLO_ScatterPlot::CutToOneLength(s);
    EXPECT_EQ(s.Y, (std::vector<double>{1, 2, 3, 4, 5}));

    // The total starts from a default Series2D, whose extremes must give way to the first step's.
    // The first step spans x 4 to 9 and y -1 to 2, the second is the point (1, 7), so the union is
    // x 1 to 9 and y -1 to 7.
    Series2D all, step;
    step.X = {4, 9};
    step.Y = {-1, 2};
    CLO_ScatterPlot::ScanExtremes(step);
    CLO_ScatterPlot::CombineExtremes(all, step);
    // Starting from a fresh series keeps the first step's extremes out of the second scan, so the
    // result can only come from CombineExtremes.
    step = Series2D();
    step.X = {1};
    step.Y = {7};
    CLO_ScatterPlot::ScanExtremes(step);
    CLO_ScatterPlot::CombineExtremes(all, step);
    EXPECT_EQ(all.MinX, 1);
    EXPECT_EQ(all.MaxX, 9);
    EXPECT_EQ(all.MinY, -1);
    EXPECT_EQ(all.MaxY, 7);
}

TEST(ScatterPoints, ListsAreSharedAndACutMakesANewOneLeavingTheOtherHolders)
{
    PointValues none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.Holders(), 0);
    // Cutting a list that holds nothing must be harmless, and must not create five or three values
    // out of nowhere: the length is an upper limit, not a size to grow to.
    none.Cut(3);
    EXPECT_TRUE(none.empty());

    PointValues shown = std::vector<double>{1, 2, 3};
    PointValues held = shown;
    // Comparing addresses proves that the copy shares storage; comparing the values would also
    // pass for a deep copy.
    EXPECT_EQ(&held.Values(), &shown.Values());
    EXPECT_EQ(shown.Holders(), 2);
    shown.Cut(3);
    EXPECT_EQ(&held.Values(), &shown.Values()) << "a cut to the same length keeps the list";
    // Shortening has to leave the shared list alone, because other layouts may still be showing
    // it. The cutter moves to a new list of two values, and the holders of the old one fall from 2
    // to 1.
    shown.Cut(2);
    EXPECT_EQ(shown, (std::vector<double>{1, 2}));
    EXPECT_EQ(held, (std::vector<double>{1, 2, 3})) << "the other holder keeps what it had";
    EXPECT_EQ(held.Holders(), 1);
    shown = std::vector<double>();
    EXPECT_EQ(shown.Holders(), 0) << "an empty list holds nothing";
}

TEST(ScatterPoints, KeysWrapBeforeTheLargestIntAndChangesAreReplacedWhole)
{
    // The counter is static and shared by all layouts, so the test sets it just below the limit.
    // Declarators are initialised left to right: a takes 2147483646, the counter wraps to 0, b
    // takes 0 and leaves 1. The value 2147483647 is not handed out.
    CLO_ScatterPlot::UniqueID = 2147483646;
    CLO_ScatterPlot a(nullptr, 0), b(nullptr, 1);
    EXPECT_EQ(a.PlotID, 2147483646);
    EXPECT_EQ(b.PlotID, 0);
    EXPECT_EQ(CLO_ScatterPlot::UniqueID, 1);
    EXPECT_TRUE(a.Animatable);
    EXPECT_EQ(a.ClassName, "CLO_ScatterPlot");

    // Both captures must exist before Reset runs, since they check where its trace goes as well as
    // what it says.
    tarvo::test::StdoutCapture console;
    tarvo::test::DebugTraceCapture out;
    b.PaneID = 2;
    b.Reset();
    EXPECT_EQ(out.Text(), "Got to CLO_ScatterPlot::Reset for Pane 2\n");
    EXPECT_EQ(console.Text(), "") << "a developer trace goes to the log only";
    CLO_ScatterPlot::ChartChanges got;
    b.GetGraphicsChanges(got);
    CLO_ScatterPlot::ChartChanges dataOnly;
    dataOnly.DataChanged = true;
    EXPECT_EQ(got, dataOnly);
    // Setting the flags overwrites them instead of merging: the DataChanged left by Reset is gone
    // after an all-default set is stored.
    b.SetGraphicsChanges(CLO_ScatterPlot::ChartChanges());
    b.GetGraphicsChanges(got);
    EXPECT_EQ(got, CLO_ScatterPlot::ChartChanges());
}

TEST_F(ScatterLayout, StaticSeriesReadPointsFitOneLineEachAndTakeShapesAndColours)
{
    ChartBase details("ScatterPlot");
    ScatterPlotData first = PointsOf("={1,2,3,4,5}", "={1,2,3,4,5,6,7}");
    first.EQOptions.ShowTrendline = true;
    // A file with three fits from before keeps exactly one.
    first.EQOptions.Coeff = {{9, 9}, {8, 8}, {7, 7}};
    first.EQOptions.RSq = {0.1, 0.2, 0.3};
    ScatterPlotData second = PointsOf("=Sheet1!A1:A4", "=Sheet1!B1:B4");
    ScatterPlotData third = PointsOf("={0,1}", "={1,-1}");
    ScatterPlotData fourth = PointsOf("={0}", "={0}");
    // The leading entry has an opacity but no colour (-1), the case in which the layout rebuilds
    // the fill list instead of keeping it as given.
    fourth.Fill = {FillOptions{-1, 0.5f}, FillOptions{}, FillOptions{}};
    CLO_ScatterPlot& l = Load(details, {first, second, third, fourth});
    ASSERT_TRUE(l.Initialized);
    ASSERT_EQ(l.Series.size(), 4u);
    EXPECT_EQ(l.Series[0].X.size(), 5u) << "5 x and 7 y values give 5 points";
    EXPECT_EQ(l.Series[0].Y, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(l.Series[1].Y, (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(l.Series[1].MaxX, 4);
    for (const ScatterPlotData& record : l.Data) {
        EXPECT_EQ(record.EQOptions.Coeff.size(), 1u);
        EXPECT_EQ(record.EQOptions.RSq.size(), 1u);
    }
    ASSERT_EQ(l.Data[1].EQOptions.Coeff[0].size(), 2u);
    // Coefficients run from the constant term upwards. The cells give the points (1,2), (2,4),
    // (3,6) and (4,8), so the fit is y = 0 + 2x with an R squared of 1. The third record's points
    // (0,1) and (1,-1) give a slope of -2.
    EXPECT_NEAR(l.Data[1].EQOptions.Coeff[0][0], 0.0, 1e-9);
    EXPECT_NEAR(l.Data[1].EQOptions.Coeff[0][1], 2.0, 1e-9);
    EXPECT_NEAR(l.Data[1].EQOptions.RSq[0], 1.0, 1e-9);
    EXPECT_NEAR(l.Data[2].EQOptions.Coeff[0][1], -2.0, 1e-9);

    // A new chart: shapes 1, 2, 3, 1, the first record's trend line copied
    // down, and each record's theme colour everywhere.
    std::vector<int> shapes;
    for (size_t i = 0; i < 4; ++i) {
        const ScatterPlotData& r = l.Data[i];
        shapes.push_back(r.Marker.Shape);
        // Only the first record asked for a trend line, so a true value in the other three shows
        // that its setting was copied down.
        EXPECT_TRUE(r.EQOptions.ShowTrendline) << i;
        EXPECT_EQ(r.Marker.Color, l.LegendColors[i]) << i;
        EXPECT_EQ(r.Line.Color, l.LegendColors[i]) << i;
        EXPECT_EQ(r.EQOptions.RegressionL.Color, l.LegendColors[i]) << i;
        EXPECT_EQ(r.EQOptions.EquationF.Color, l.LegendColors[i]) << i;
    }
    EXPECT_EQ(shapes, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(l.Data[0].Fill[0].Color, 0xFFFFFF) << "a white fill is a colour of its own";
    ASSERT_EQ(l.Data[3].Fill.size(), 2u) << "three entries whose first has no colour become two";
    EXPECT_EQ(l.Data[3].Fill[0].Color, l.LegendColors[3]);
    EXPECT_EQ(l.LegendLabels, (std::vector<std::string>(4, "S")));
    EXPECT_EQ(l.Format.GridlineX.Type, 1);
    EXPECT_EQ(l.Format.GridlineY.Type, 1);
    EXPECT_FALSE(l.MajorTicks[0].empty());

    // Recolouring gives every record a new theme colour and changes no shape.
    l.Data[1].Marker.Color = 0x123456;
    // A colour set by hand is overwritten here, while the shape given at load time, 2 for the
    // second record, has to survive.
    l.UpdateLegend(false, true);
    EXPECT_EQ(l.Data[1].Marker.Color, l.LegendColors[1]);
    EXPECT_EQ(l.Data[1].Marker.Shape, 2);

    // A second Init reads the same shapes and colours from the file's records.
    const std::vector<int> colors = l.LegendColors;
    tarvo::test::StdoutCapture quiet;
    l.Init();
    EXPECT_EQ(l.Data[2].Marker.Shape, 3);
    EXPECT_EQ(l.LegendColors, colors);
}

// The chart sheet and a dashboard pane each hold a layout of one chart: one
// list of points between them; a change of the cells is read by whichever
// syncs first, the other keeps what it had until it syncs and then takes
// that list; each list is given back with its last holder.
TEST_F(ScatterLayout, LayoutsOfOneChartHoldOneListOfPointsAcrossChangesAndCloses)
{
    ChartBase details("ScatterPlot");
    ScatterPlotData labelled = PointsOf("=Sheet1!A1:A4", "=Sheet1!B1:B4");
    labelled.Labels = "=Sheet1!A1:A4";
    CLO_ScatterPlot& sheet = Load(details, {labelled});
    // The pane is built by hand because the fixture has room for one layout only. It uses the same
    // configuration and the same chart file, which is what lets the two share their lists.
    auto pane = std::make_unique<CLO_ScatterPlot>(&config, -1);
    pane->ChartFile = sheet.ChartFile;
    tarvo::test::StdoutCapture quiet;
    pane->Init();
    ASSERT_EQ(pane->Series.size(), 1u);
    EXPECT_EQ(&pane->Series[0].X.Values(), &sheet.Series[0].X.Values());
    EXPECT_EQ(&pane->Series[0].Y.Values(), &sheet.Series[0].Y.Values());
    EXPECT_EQ(sheet.Series[0].Y.Holders(), 2);
    EXPECT_EQ(sheet.Series[0].Labels.size(), 4u);
    EXPECT_EQ(&pane->Series[0].Labels.Values(), &sheet.Series[0].Labels.Values()) << "and one list of labels";
    EXPECT_EQ(pane->Series[0].MaxY, 8);
    EXPECT_EQ(pane->Format.GridlineY.MaxBound, sheet.Format.GridlineY.MaxBound);
    EXPECT_EQ(pane->MaxSeriesLength, 4);
    EXPECT_TRUE(pane->HasCoordOverlap(sheet.Sources)) << "the pane is told of a change of the cells it shows";

    // The sheet syncs first: it reads the cells; the pane keeps the old list.
    const PointValues old = pane->Series[0].Y;
    // SetCell takes the column before the row, both counted from zero, so this changes B1 from 2
    // to 20.
    sheets->Tiles().SetCell("Sheet1", 1, 0, "20");
    // Both flags are set before either layout syncs. The second Init then has to find the list the
    // first one made; if it read the cells again, the values would match but the addresses
    // compared below would not.
    sheet.EvalUpdate = pane->EvalUpdate = true;
    sheet.Init();
    EXPECT_EQ(sheet.Series[0].Y, (std::vector<double>{20, 4, 6, 8}));
    EXPECT_EQ(pane->Series[0].Y, (std::vector<double>{2, 4, 6, 8})) << "unchanged until the pane syncs";
    EXPECT_EQ(&pane->Series[0].Y.Values(), &old.Values());
    pane->Init();
    EXPECT_EQ(&pane->Series[0].Y.Values(), &sheet.Series[0].Y.Values());
    EXPECT_EQ(pane->Series[0].MaxY, 20);
    // The remaining holder is the test's own copy: both layouts have let go of the outdated list.
    EXPECT_EQ(old.Holders(), 1) << "the old list is held by nobody else";

    // The pane syncs first, while the sheet still waits for its sync: the
    // pane reads the cells itself, and the sheet takes the pane's list.
    sheets->Tiles().SetCell("Sheet1", 1, 1, "30");
    sheet.EvalUpdate = pane->EvalUpdate = true;
    pane->Init();
    EXPECT_EQ(pane->Series[0].Y, (std::vector<double>{20, 30, 6, 8}));
    EXPECT_EQ(sheet.Series[0].Y, (std::vector<double>{20, 4, 6, 8}));
    sheet.Init();
    EXPECT_EQ(&sheet.Series[0].Y.Values(), &pane->Series[0].Y.Values());

    // Other links in the chart file: the pane reads its own.
    const std::string other = (tarvo::test::ScratchDir("scatterchart") / "other.chart").string();
    // Column A serves as x and y here, so the pane's y values become 1 to 4 and can't be mistaken
    // for the column B values of the first file.
    const std::vector<ScatterPlotData> records = {PointsOf("=Sheet1!A1:A4", "=Sheet1!A1:A4")};
    const ScatterPlotFormat format;
    ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(other, details, records, format));
    pane->ChartFile = other;
    pane->Init();
    EXPECT_EQ(pane->Series[0].Y, (std::vector<double>{1, 2, 3, 4}));
    pane->ChartFile = sheet.ChartFile;
    // Going back to the first file makes the pane join the sheet's lists again, which the holder
    // counts below depend on.
    pane->Init();

    // Closing: the sheet, then the pane.
    const PointValues kept = sheet.Series[0].X;
    // The three holders are the sheet, the pane and the local copy. Each close takes away one,
    // down to the local copy alone.
    EXPECT_EQ(kept.Holders(), 3);
    // The sheet reference refers to the object destroyed here and must not be used from this point
    // on.
    layout.reset();
    EXPECT_EQ(kept.Holders(), 2);
    EXPECT_EQ(pane->Series[0].Y, (std::vector<double>{20, 30, 6, 8})) << "the pane shows on alone";
    pane.reset();
    EXPECT_EQ(kept.Holders(), 1);
}

TEST_F(ScatterLayout, AColouredFirstRecordKeepsShapesAndFormatsFollowTheYRange)
{
    ChartBase details("ScatterPlot");
    // The y values reach 1500 while x stays at 2 or below, so a thousands format on the x axis can
    // only come from the y range. The later chart reverses this: x is 5000 but y is 999, and
    // neither axis gets the format.
    ScatterPlotData first = PointsOf("={1,2}", "={1500,3}", 0xFF0000);
    first.Marker.Shape = 2;
    // Shape 0 means the second record brings no shape of its own; it gets 3, the one after the
    // first record's 2.
    ScatterPlotData second = PointsOf("={1}", "={1}");
    second.Marker.Shape = 0;
    CLO_ScatterPlot& l = Load(details, {first, second});
    EXPECT_EQ(l.Data[0].Marker.Shape, 2) << "no marker rule once the first record has a colour";
    EXPECT_EQ(l.Data[1].Marker.Shape, 3) << "the second takes the first's marker with the next shape";
    EXPECT_EQ(l.Data[1].Marker.Color, l.LegendColors[1]);
    EXPECT_EQ(l.LegendColors[0], 0xFF0000);
    EXPECT_EQ(l.Format.AxisX.LabelFormat, "#,##0") << "the y range decides for both axes";
    EXPECT_EQ(l.Format.AxisY.LabelFormat, "#,##0");

    CLO_ScatterPlot& small = Load(details, {PointsOf("={5000}", "={999}")});
    EXPECT_EQ(small.Format.AxisX.LabelFormat, "");
    EXPECT_EQ(small.Format.AxisY.LabelFormat, "");
}

TEST_F(ScatterLayout, TimeStepsComeFromTheGridsOrTheTimeValues)
{
    ChartBase details("ScatterPlot");
    details.Animation.HasTimeSeries = true;
    // Without time values the longest grid sets the steps.
    CLO_ScatterPlot& l = Load(details, {PointsOf("=Sheet1!A1:B4", "=Sheet1!A1:B4"),
                                        PointsOf("=Sheet1!A1:B6", "=Sheet1!A1:B6"),
                                        PointsOf("=Sheet1!A1:B2", "=Sheet1!A1:B2")});
    ASSERT_TRUE(l.Initialized);
    // In a time series each grid row is a step and each column a point. The grids have 4, 6 and 2
    // rows, so there are 6 steps, and the third record has no points from index 2 on.
    EXPECT_EQ(l.FrameSeries.size(), 6u);
    EXPECT_EQ(l.TSCount, 6);
    for (size_t t = 2; t < 6; ++t)
        EXPECT_TRUE(l.FrameSeries[t][2].X.empty()) << t;
    // Row 6 holds 6 in column A and 12 in column B, which makes it the last step of the longest
    // grid.
    EXPECT_EQ(l.FrameSeries[5][1].X, (std::vector<double>{6, 12}));
    // Trend lines are fitted for a record's own rows only: 2 for the short grid, 6 for the long
    // one, with no padding up to the common step count.
    EXPECT_EQ(l.Data[2].EQOptions.Coeff.size(), 2u);
    EXPECT_EQ(l.Data[1].EQOptions.Coeff.size(), 6u);
    EXPECT_EQ(l.Series[1].MinX, 1);
    EXPECT_EQ(l.Series[1].MaxX, 12) << "extremes over every step";
    EXPECT_EQ(&l.Series[1].X.Values(), &l.FrameSeries[0][1].X.Values()) << "the step shown is no copy";

    // Ten time values: 12 rows fill every step, 8 rows leave two empty.
    details.Animation.TimeValues = "={1,2,3,4,5,6,7,8,9,10}";
    CLO_ScatterPlot& timed =
        Load(details, {PointsOf("=Sheet1!A1:B12", "=Sheet1!A1:B12"), PointsOf("=Sheet1!A1:B8", "=Sheet1!A1:B8")});
    ASSERT_EQ(timed.FrameSeries.size(), 10u);
    EXPECT_EQ(timed.TSCount, 10);
    // Ten time values cap the 12-row grid at ten steps, so its last one is row 10 with 10 and 20,
    // and rows 11 and 12 are not used.
    EXPECT_EQ(timed.FrameSeries[9][0].X, (std::vector<double>{10, 20}));
    EXPECT_TRUE(timed.FrameSeries[8][1].X.empty());
    EXPECT_TRUE(timed.FrameSeries[9][1].X.empty());
    EXPECT_FALSE(timed.FrameSeries[7][1].X.empty());

    // Moving the time position blends in single precision and changes no extremes or flags.
    timed.Details.Animation.Smooth = true;
    // Clearing the flags left by loading makes sure that any flag found later was raised by moving
    // the time position.
    timed.SetGraphicsChanges(CLO_ScatterPlot::ChartChanges());
    const double minX = timed.Series[0].MinX;
    EXPECT_TRUE(timed.UpdateTimeSeriesIndex(0, 0.5f));
    // Halfway between step 0, {1, 2}, and step 1, {2, 4}, lies {1.5, 3}.
    EXPECT_EQ(timed.Series[0].X, (std::vector<double>{1.5, 3}));
    EXPECT_EQ(timed.FrameSeries[0][0].X, (std::vector<double>{1, 2})) << "the blend writes a list of its own";
    EXPECT_EQ(timed.Series[0].MinX, minX);
    CLO_ScatterPlot::ChartChanges flags;
    timed.GetGraphicsChanges(flags);
    EXPECT_EQ(flags, CLO_ScatterPlot::ChartChanges());
    // 0.1 has no exact binary form, and its float and double versions differ, so it reveals the
    // rounding that values such as 1.5 would hide. Even a blend of 0 passes through single
    // precision.
    timed.FrameSeries[0][0].X = {0.1, 2};
    EXPECT_TRUE(timed.UpdateTimeSeriesIndex(0, 0.0f));
    EXPECT_EQ(timed.Series[0].X[0], static_cast<double>(0.1f)) << "the step's values rounded to single precision";
    EXPECT_TRUE(timed.UpdateTimeSeriesIndex(9, 0.5f));
    EXPECT_EQ(timed.Series[0].X, (std::vector<double>{10, 20})) << "the last step blends with nothing";

    // Empty links make no step: the layout is reset.
    details.Animation.TimeValues.clear();
    // Time series mode is still on, but with neither time values nor grid rows the step count is
    // zero. Init then drops the records and leaves only the data flag set.
    CLO_ScatterPlot& empty = Load(details, {PointsOf("", "")});
    EXPECT_FALSE(empty.Initialized);
    EXPECT_TRUE(empty.Data.empty());
    empty.GetGraphicsChanges(flags);
    CLO_ScatterPlot::ChartChanges dataOnly;
    dataOnly.DataChanged = true;
    EXPECT_EQ(flags, dataOnly);
}

TEST(ScatterPairs, TheFactoryMakesTheScatterPair)
{
    ChartTypePairs pairs;
    Blocks::ChartSConfig config;
    auto layout = pairs.MakeLayout("CLO_ScatterPlot", &config, -1);
    // MakeLayout returns a base type, so the cast on GetSelf checks the real class. The assertion
    // stops the test before a wrong layout reaches the drawer.
    ASSERT_NE(dynamic_cast<CLO_ScatterPlot*>(layout->GetSelf()), nullptr);
    float x = 0, y = 0, w = 100, h = 100;
    auto drawer = pairs.MakeDrawer("CDR_ScatterPlot", &config, layout.get(), -1, x, y, w, h);
    EXPECT_EQ(drawer->TypeName, "CDR_ScatterPlot");
    auto bar = pairs.MakeLayout("CLO_Bar", &config, -1);
    // A drawer needs a layout of its own kind: asked for a scatter drawer on a bar layout, the
    // factory falls back to the plain base drawer and doesn't return null.
    EXPECT_EQ(pairs.MakeDrawer("CDR_ScatterPlot", &config, bar.get(), -1, x, y, w, h)->TypeName, "CDR_Base");
}

} // namespace
