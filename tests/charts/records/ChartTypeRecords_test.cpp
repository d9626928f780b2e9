// Every chart type's records: round trips through the chart file and the
// byte stream, the keys each file holds, and the lists a file leaves short
// or out, which are completed so that no layout reads past them.
#include "data/records/ChartTypeRecords.h"

#include "charts/records/ChartFileFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace chart_test;

// A record with each field away from its default comes back equal through
// the chart file and, where it has one, the byte stream.
template <class D, class F>
void ExpectChartRoundTrips(const std::vector<D>& series, const F& format, bool stream = true)
{
    // ThroughFile reads into default records, so a field the writer or the reader drops comes back
    // as its default. The comparisons catch that only for fields the caller moved away from their
    // defaults, which is why a new field needs a changed value in its type's test.
    Chart<D, F> chart{ChartBase("T", "Title"), series, format};
    const Chart<D, F> back = ThroughFile(chart);
    // The streamed text is evaluated only when the check fails. ChartText then writes the chart to
    // the scratch file again, which does no harm because back has already been read.
    EXPECT_EQ(back.series, chart.series) << ChartText(chart);
    EXPECT_TRUE(back.format == chart.format) << ChartText(chart);
    EXPECT_EQ(back.details, chart.details);
    // The condition looks at the format, but the loop streams the series. A format with a byte
    // stream of its own is therefore not compared here, and the tests call ThroughStream on it
    // separately.
    if constexpr (requires { format.ToByteStream(); }) {
        if (stream) {
            for (const D& s : series)
                EXPECT_EQ(ThroughStream(s), s);
        }
    }
}

// Both constants are filled by position, so reordering the fields of FontOptions or LineOptions
// would silently change which field each number tests.
const FontOptions kFont{2, 11.0f, 0x112233, true, false, true, 0.5f};
const LineOptions kLine{0x445566, 3.0f, 0.25f};

TEST(BarChartRecords, ChangedRecordsRoundTrip)
{
    // Four colours and four alphas match the length to which the reader completes a bar series, so
    // this series passes through the file without any padding.
    BarChartData series{"=S!A1", "=S!B1:B9", "=S!C1:C9", 2, {1, 2, 3, 4}, {0.1f, 0.2f, 0.3f, 0.4f}};
    BarChartFormat format;
    format.AxisX.LabelRotation = 1;
    format.GridlineY.MaxBound = 100;
    format.LineToBarGap = 0.5f;
    format.ShowLabels = true;
    format.LabelFont = kFont;
    format.Rounding = 4;
    format.BottomRound = true;
    format.ChartPadX = {0.1f, 0.2f};
    format.AutoFit = false;
    format.BarSize = 0.5f;
    format.StackedBar = format.HorizontalBar = true;
    format.BarOrder = 2;
    format.ReorderSpeed = 1.5f;
    format.KF_TimeBarOrder = {0, 0.5, 1};
    // The three frames cover one order, two orders and none. Each has as many weights as orders
    // because the reader enforces that: a frame with two orders and one weight would come back
    // with a second weight of 0 and no longer compare equal.
    format.KF_DataBarOrder = {{{{0, 1, 2}}, {1.0}, true}, {{{0, 1, 2}, {2, 1, -1}}, {0.25, 0.75}, false}, {{}, {}, true}};
    ExpectChartRoundTrips(std::vector<BarChartData>{series, BarChartData{}}, format);

    // The stream carries no key frames: the receiver keeps its own.
    BarChartFormat receiver;
    // The sender's times are {0, 0.5, 1}, so a surviving {0.25} shows that the stream neither
    // overwrites nor clears the receiver's list. ThroughStream takes its start record by value, so
    // the result has to be read from got.
    receiver.KF_TimeBarOrder = {0.25};
    const BarChartFormat got = ThroughStream(format, receiver);
    EXPECT_EQ(got.KF_TimeBarOrder, (std::vector<double>{0.25}));
    // The sender holds three frames here and the receiver none, so an empty list means that
    // nothing was carried over.
    EXPECT_TRUE(got.KF_DataBarOrder.empty());
    EXPECT_EQ(got.BarOrder, 2);
    EXPECT_EQ(got.ChartPadX, format.ChartPadX);
}

TEST(BarChartRecords, FileKeysAndWhatAShortFileGives)
{
    // Empty lists are left out of the file instead of being written as [], so the reader meets
    // them as missing members and has to supply the values itself.
    BarChartData bare;
    bare.Colors.clear();
    bare.Alphas.clear();
    BarChartFormat format;
    format.ChartPadX.clear();
    format.KF_TimeBarOrder = {0};
    // With no orders and no weights, the frame is written as its Fixed flag alone. The text check
    // below pins that short form.
    format.KF_DataBarOrder = {BarDisplayData{{}, {}, true}};
    const std::string text = ChartText(Chart<BarChartData, BarChartFormat>{ChartBase("Bar"), {bare}, format});
    EXPECT_EQ(text.find("Colors"), std::string::npos);
    EXPECT_EQ(text.find("ChartPadX"), std::string::npos);
    EXPECT_NE(text.find(R"("KF_DataBarOrder":[{"Fixed":true}])"), std::string::npos);
    // The search is for one unbroken run of text, so it pins the order of the keys as well as
    // their values. Inserting a new field between these would fail here even though reading does
    // not depend on the order.
    EXPECT_NE(text.find(R"("LabelShift":0,"AutoFit":true,"BarSize":0.25,"StackedBar":false,"HorizontalBar":false,)"
                        R"("Rounding":0,"BottomRound":false,"BarOrder":0)"),
              std::string::npos)
        << "the bar fields stand before the corners in the file";
    EXPECT_NE(text.find(R"("LabelAlign":0,"LabelRotation":0)"), std::string::npos);
    const auto back = ReadChartText<BarChartData, BarChartFormat>(text);
    ASSERT_EQ(back.series.size(), 1u);
    // A missing colour list becomes four entries of -1 and a missing alpha list four of 1, so code
    // that indexes the four entries finds a value in each.
    EXPECT_EQ(back.series[0].Colors, (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(back.series[0].Alphas, (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(back.format.ChartPadX, (std::vector<float>{0, 0}));
    ASSERT_EQ(back.format.KF_DataBarOrder.size(), 1u);
    EXPECT_TRUE(back.format.KF_DataBarOrder[0].Fixed);

    // Number types are checked in one direction: the integer 1 is accepted for the float BarSize,
    // while 2.0 is refused for the integer BarOrder, which keeps its default 0.
    const auto read = ReadChartText<BarChartData, BarChartFormat>(
        R"({"Format":{"BarOrder":2.0,"BarSize":1,"KF_DataBarOrder":[{"Data":[[2,0,1.5,"x",1],[],"no"],"Weight":[0.5]},3]}})");
    EXPECT_EQ(read.format.BarOrder, 0) << "2.0 is no integer";
    EXPECT_EQ(read.format.BarSize, 1.0f);
    // The bare 3 in the list is no object, yet it still takes a slot as a default frame. Dropping
    // it would shift later frames against their times in KF_TimeBarOrder.
    ASSERT_EQ(read.format.KF_DataBarOrder.size(), 2u);
    // Inside an order, 1.5 and "x" are skipped, so [2,0,1.5,"x",1] gives {2, 0, 1}. An empty order
    // is kept as an empty list, but "no", which is no array, is dropped. Two orders remain, and
    // the single weight 0.5 is completed with 0.0.
    EXPECT_EQ(read.format.KF_DataBarOrder[0].Data, (std::vector<std::vector<int>>{{2, 0, 1}, {}}));
    EXPECT_EQ(read.format.KF_DataBarOrder[0].Weight, (std::vector<double>{0.5, 0.0})) << "one weight per order";
    EXPECT_EQ(read.format.KF_DataBarOrder[1], BarDisplayData{});
}

TEST(PieChartRecords, RoundTripsAndShortListsAreCompleted)
{
    PieChartFormat format;
    format.LabelTypes = {2, 1, 3};
    format.PrimarySep = 2;
    format.Reverse = true;
    format.SecondaryFont = kFont;
    format.FontAlignment = {1, 0};
    format.ShowLine = false;
    format.LeaderLine = kLine;
    format.LabelShift = {0, 5};
    format.Doughnut = 0;
    format.FitScale = 0.5f;
    ExpectChartRoundTrips(std::vector<PieChartData>{{"n", "v", "l"}}, format);
    // ExpectChartRoundTrips streams the series only, so the format's own stream is compared here.
    EXPECT_EQ(ThroughStream(format), format);

    const std::string text = ChartText(Chart<PieChartData, PieChartFormat>{});
    EXPECT_NE(text.find(R"("Format":{"LabelTypes":[1,3,0],"PrimarySep":4,"SecondarySep":1,)"), std::string::npos);

    const auto read = ReadChartText<PieChartData, PieChartFormat>(
        R"({"Format":{"LabelTypes":[2],"FontAlignment":[],"PrimarySep":4.0,"Doughnut":0,"LeaderLine":{"Size":3}}})");
    // Completion pads with zeros and not with the tail of the default list. The default is {1, 3,
    // 0}, so a file giving [2] yields {2, 0, 0} and not {2, 3, 0}.
    EXPECT_EQ(read.format.LabelTypes, (std::vector<int>{2, 0, 0}));
    // A list that is present but empty is padded with zeros, whereas a list the file does not
    // mention, such as LabelShift below, keeps the format's default {10, 0}.
    EXPECT_EQ(read.format.FontAlignment, (std::vector<float>{0, 0}));
    EXPECT_EQ(read.format.LabelShift, (std::vector<float>{10, 0})) << "missing: the default";
    EXPECT_EQ(read.format.PrimarySep, 4);
    EXPECT_EQ(read.format.Doughnut, 0.0f);
    // An object that is present is read as a line record of its own: Size comes from the file,
    // while the missing colour and alpha become 0 and 1.
    EXPECT_EQ(read.format.LeaderLine, (LineOptions{0, 3.0f, 1.0f}));
}

TEST(WordCloudRecords, DefaultsAndRoundTrips)
{
    const std::string text = ChartText(Chart<WordCloudData, WordCloudFormat>{ChartBase("WordCloud"), {WordCloudData{}}, {}});
    EXPECT_NE(text.find(R"("Data":[{"Words":"","Freqs":"","Sents":""}],"Format":{"MaxSize":1000,"PreferHorizontal":0.95,"WordDensity":1}})"),
              std::string::npos)
        << text;
    // The formulas hold double quotes, which the writer must escape in JSON and the reader must
    // restore, so this series also tests string escaping.
    ExpectChartRoundTrips(std::vector<WordCloudData>{{"={\"a\",\"b\"}", "={1,2}", "={-1,1}"}},
                          WordCloudFormat{50, 0.5f, 2.0f});
    EXPECT_EQ(ThroughStream(WordCloudFormat{50, 0.5f, 2.0f}), (WordCloudFormat{50, 0.5f, 2.0f}));
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // between the template arguments. 50.0 is no integer, so MaxSize stays at its default 1000.
    EXPECT_EQ((ReadChartText<WordCloudData, WordCloudFormat>(R"({"Format":{"MaxSize":50.0}})").format.MaxSize), 1000);
}

ScatterPlotData ChangedPointSeries()
{
    ScatterPlotData s;
    s.Name = "Points";
    s.XValues = "=S!A1:A5";
    s.ZValues = "=S!C1:C5";
    s.EQOptions.ShowTrendline = true;
    // The second coefficient list is empty on purpose: the file has to keep it as an empty entry,
    // or the lists would no longer line up with the two RSq values.
    s.EQOptions.Coeff = {{1, 2}, {}};
    s.EQOptions.RSq = {0.5, 0.25};
    s.Marker = MarkerOptions{2, 4.0f, 0.5f, 0xFF, false};
    s.HasLine = true;
    s.Line = kLine;
    s.FillType = 2;
    // Three stops differ in number from the two a default series has, so a fill list completed or
    // replaced by the default cannot pass as this one.
    s.Fill = {{0xFF0000, 0.5f}, {0x00FF00, 1.0f}, {0x0000FF, 0.0f}};
    return s;
}

TEST(ScatterChartRecords, RoundTripsAndFileRules)
{
    ScatterPlotFormat format;
    format.GridlineX.MinBound = -4;
    format.AxisY.Title = "Y";
    format.DataLabelPos = 1;
    // Four label types are more than the three to which a short list is completed. The round trip
    // shows that completion only lengthens a list and does not cut a longer one.
    format.LabelTypes = {3, 2, 1, 1};
    format.PrimaryFont = kFont;
    format.FontAlignment = {0, 1};
    format.LabelShift = 2;
    // The stream check is turned off because this series holds Coeff and RSq, which the byte
    // stream leaves out, so a plain comparison would fail. The series is compared below against a
    // copy with both lists cleared.
    ExpectChartRoundTrips(std::vector<ScatterPlotData>{ChangedPointSeries()}, format, false);
    EXPECT_EQ(ThroughStream(format), format);
    // The stream sends no fit results.
    ScatterPlotData sent = ChangedPointSeries();
    ScatterPlotData expected = sent;
    expected.EQOptions.Coeff.clear();
    expected.EQOptions.RSq.clear();
    EXPECT_EQ(ThroughStream(sent), expected);
    EXPECT_FALSE(format.GridlineX.PreferZero);

    ScatterPlotData noFill;
    noFill.Fill.clear();
    const auto back = ThroughFile(Chart<ScatterPlotData, ScatterPlotFormat>{ChartBase("ScatterPlot"), {noFill}, {}});
    // File and stream treat an empty list differently. The file omits it, so the reader falls back
    // on the two default stops; the stream sends it as an empty list, which replaces the three
    // stops of the receiver below.
    EXPECT_EQ(back.series[0].Fill.size(), 2u) << "an unwritten fill list comes back as the two defaults";
    ScatterPlotData holding = ChangedPointSeries();
    EXPECT_TRUE(ThroughStream(noFill, holding).Fill.empty()) << "the stream's empty list empties the receiver's";

    // The first element gives partial records and the second is a bare 5, which still counts as a
    // series. "top" is no integer, so DataLabelPos falls back on its default 3.
    const auto read = ReadChartText<ScatterPlotData, ScatterPlotFormat>(
        R"({"Data":[{"Line":{"Size":2},"EQOptions":{"Coeff":[[1,null,2]]}},5],)"
        R"("Format":{"LabelTypes":[2],"DataLabelPos":"top","GridlineZ":{"Type":2}}})");
    ASSERT_EQ(read.series.size(), 2u);
    // A default series has line colour -1, but once the file gives a Line object the missing
    // colour becomes 0. The two defaults are distinct, as the second series shows by keeping -1.
    EXPECT_EQ(read.series[0].Line, (LineOptions{0, 2.0f, 1.0f})) << "the line record's own colour";
    // A null is skipped and leaves no gap, so [1,null,2] gives {1, 2} and the values after the
    // null move forward one place.
    EXPECT_EQ(read.series[0].EQOptions.Coeff, (std::vector<std::vector<double>>{{1, 2}}));
    EXPECT_EQ(read.series[1], ScatterPlotData{});
    EXPECT_EQ(read.series[1].Line.Color, -1);
    EXPECT_EQ(read.format.LabelTypes, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(read.format.DataLabelPos, 3);

    // A 3-D file read in 2-D ignores the third axis; the other way round it is default.
    ScatterPlot3DFormat threeD;
    // Only the third axis and grid, with one title on the shared X axis, are changed. Reading the
    // same text as 2-D must find that title and pass over the keys it does not know.
    threeD.GridlineZ.Type = 2;
    threeD.AxisZ.Title = "Z";
    threeD.AxisX.Title = "X";
    const std::string text3 = ChartText(Chart<ScatterPlotData, ScatterPlot3DFormat>{ChartBase("ScatterPlot3D"), {}, threeD});
    EXPECT_EQ((ReadChartText<ScatterPlotData, ScatterPlotFormat>(text3).format.AxisX.Title), "X");
    EXPECT_TRUE((ReadChartText<ScatterPlotData, ScatterPlot3DFormat>(text3).format == threeD));
    const std::string text2 = ChartText(Chart<ScatterPlotData, ScatterPlotFormat>{ChartBase("ScatterPlot"), {}, format});
    EXPECT_TRUE((ReadChartText<ScatterPlotData, ScatterPlot3DFormat>(text2).format.GridlineZ == ScatterGrid()));
}

TEST(BubbleChartRecords, RoundTripsAndFileRules)
{
    BubblePlotData series;
    series.Name = "B";
    series.ZValues = "={1,2,3}";
    series.EQOptions.Type = 2;
    series.Marker.Shape = 1;
    series.ColorTheme = {5, 6};
    BubblePlotFormat format;
    format.LabelTypes = {4, 0, 0};
    format.MinChipSize = 3;
    format.DataLabelPos = 0;
    // The stream check can stay on here, unlike for the scatter chart, because this series sets no
    // Coeff or RSq for the stream to lose.
    ExpectChartRoundTrips(std::vector<BubblePlotData>{series}, format);
    EXPECT_EQ(ThroughStream(format), format);

    BubblePlotData emptyTheme;
    emptyTheme.ColorTheme.clear();
    EXPECT_TRUE(ThroughStream(emptyTheme).ColorTheme.empty());
    const auto back = ThroughFile(Chart<BubblePlotData, BubblePlotFormat>{ChartBase("BubblePlot"), {emptyTheme}, {}});
    // The file writer omits the empty theme, and a missing theme is read as the default one. An
    // empty theme therefore survives the stream but not a trip through the file.
    EXPECT_EQ(back.series[0].ColorTheme, Blocks::DefaultChartColorTheme);

    const auto read = ReadChartText<BubblePlotData, BubblePlotFormat>(
        R"({"Data":[{"ColorTheme":[]},{"ColorTheme":7}],"Format":{"LabelTypes":[4,1]}})");
    // An explicit [] in the file is respected and stays empty, whereas a value that is no list,
    // such as 7, counts as missing and brings the default theme.
    EXPECT_TRUE(read.series[0].ColorTheme.empty());
    EXPECT_EQ(read.series[1].ColorTheme, Blocks::DefaultChartColorTheme);
    EXPECT_EQ(read.format.DataLabelPos, 5);
    EXPECT_EQ(read.format.MinChipSize, 0.0f);
    EXPECT_EQ(read.format.LabelTypes, (std::vector<int>{4, 1, 0}));
}

TEST(VennChartRecords, RoundTripsAndShortListsAreCompleted)
{
    VennFormat format;
    format.PrimarySep = 3;
    format.SecondarySep = 2;
    format.LabelTypes = {2, 1};
    format.RadiusScale = 0.5f;
    format.FillAlpha = 1;
    format.FlipVenn3 = true;
    format.RotateIndex = 2;
    ExpectChartRoundTrips(std::vector<VennData>{{"Sets", {"=A", "=B", "=C"}, "=L"}}, format);
    EXPECT_EQ(ThroughStream(format), format);

    VennData noValues;
    noValues.Values.clear();
    const auto back = ThroughFile(Chart<VennData, VennFormat>{ChartBase("Venn"), {noValues}, {}});
    // A Venn series is completed to three value ranges even when the file has none, and the
    // shorter list ["=A"] below gets two empty strings.
    EXPECT_EQ(back.series[0].Values, (std::vector<std::string>{"", "", ""}));

    const auto read = ReadChartText<VennData, VennFormat>(
        R"({"Data":[{"Values":["=A"]}],"Format":{"LabelTypes":[2],"PrimarySep":1}})");
    EXPECT_EQ(read.series[0].Values, (std::vector<std::string>{"=A", "", ""}));
    EXPECT_EQ(read.format.LabelTypes, (std::vector<int>{2, 0}));
    EXPECT_EQ(read.format.SecondarySep, 0);
    EXPECT_EQ(read.format.RadiusScale, 1.0f);
    EXPECT_EQ(read.format.FillAlpha, 0.68f);
}

TEST(LineChartRecords, RoundTripsWithKeyFrames)
{
    LinePlotData series;
    series.Name = "A";
    series.Marker.Shape = 3;
    series.HasLine = false;
    series.Line = kLine;
    series.FillType = 1;
    series.Fill = {{0xFF0000, 0.5f}, {0x00FF00, 1.0f}};
    series.DR_Marker.Size = 4;
    LinePlotFormat format;
    format.GridlineY.AutoMax = false;
    // The four lists here and in DR_LabelTypes are at least as long as the reader's minimum for
    // each, so the round trip compares them unpadded. DR_LabelTypes needs just one entry.
    format.LabelTypes = {1, 2, 0, 2};
    format.ChartPadX = {0.5f, 0.25f};
    format.InterpolateNull = false;
    format.DR_LabelTypes = {2};
    format.DR_PrimaryFont = kFont;
    format.KF_TimeTickX = {0, 1};
    // Each frame pairs its tick sets with as many weights, one with one and two with two. The
    // reader completes missing weights with 0, so uneven lists would not come back equal.
    format.KF_DataTickX = {{{{0, 1, 0, 0.2}}, {1.0}}, {{{0, 2, 0, 0.5}, {1, 1, 0, 0.25}}, {0.5, 0.5}}};
    format.KF_TimeBoundY = {0, 1};
    format.KF_DataBoundY = {{0, 10}, {-5, 5}};
    ExpectChartRoundTrips(std::vector<LinePlotData>{series}, format);

    const std::string text = ChartText(Chart<LinePlotData, LinePlotFormat>{ChartBase("LinePlot"), {series}, format});
    // Colours are written as decimal numbers: 0xFF0000 is 16711680 and 0x00FF00 is 65280.
    EXPECT_NE(text.find(R"("Fill":[{"Color":16711680,"Alpha":0.5},{"Color":65280,"Alpha":1}])"), std::string::npos);

    // The stream carries no key frames and leaves the receiver's.
    LinePlotFormat receiver;
    receiver.KF_TimeBoundY = {0.5};
    receiver.KF_DataBoundY = {{1, 2}};
    const LinePlotFormat got = ThroughStream(format, receiver);
    // The receiver's bounds {1, 2} survive although the sender has two bound frames, and
    // KF_DataTickX stays empty because the receiver had none. The time lists and data lists thus
    // remain paired within the receiver.
    EXPECT_EQ(got.KF_DataBoundY, receiver.KF_DataBoundY);
    EXPECT_TRUE(got.KF_DataTickX.empty());
    EXPECT_EQ(got.DR_LabelTypes, format.DR_LabelTypes);
    LinePlotData holding = series;
    LinePlotData noFill;
    EXPECT_TRUE(ThroughStream(noFill, holding).Fill.empty());
    EXPECT_EQ(ThroughStream(series, LinePlotData{}), series);
}

TEST(LineChartRecords, DefaultFileAndWhatAShortFileGives)
{
    LinePlotData a;
    a.Name = "A";
    const std::string text = ChartText(Chart<LinePlotData, LinePlotFormat>{ChartBase("LinePlot"), {a}, {}});
    // DR_Marker follows FillType directly because an empty Fill list is not written. The -1 and
    // the sizes are the series defaults.
    EXPECT_NE(text.find(R"("Data":[{"Name":"A","Values":"","Labels":"","Marker":{"Shape":0,"Size":10,"Alpha":1,"Color":-1,)"
                        R"("HasFill":true},"HasLine":true,"Line":{"Color":-1,"Size":1,"Alpha":1},"FillType":0,)"
                        R"("DR_Marker":{"Shape":0,"Size":10,"Alpha":1,"Color":-1,"HasFill":true}}])"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("KF_"), std::string::npos);
    EXPECT_NE(text.find(R"("LabelTypes":[0,0,0])"), std::string::npos);
    EXPECT_NE(text.find(R"("DR_FontAlignment":[0.5,0.6])"), std::string::npos);
    EXPECT_TRUE((ReadChartText<LinePlotData, LinePlotFormat>(text).format == LinePlotFormat{}));

    Chart<LinePlotData, LinePlotFormat> holding;
    // The caller starts with a tick frame that the file does not mention, so the check below can
    // tell a fresh format from one merged into the caller's.
    holding.format.KF_DataTickX = {TickDisplayData{{TickData{1, 2, 3, 4}}, {1}}};
    const auto read = ReadChartText<LinePlotData, LinePlotFormat>(
        R"({"Data":[{},{"Fill":[{"Alpha":0.5}],"Line":{"Size":2},"Marker":{"Shape":1}}],)"
        R"("Format":{"LabelTypes":[2],"DR_LabelTypes":[],"ChartPadX":5,"FontAlignment":[0.25],)"
        R"("KF_DataTickY":[{},7,{"Data":[{"MajorStart":1,"MajorUnit":2,"MinorUnit":0.5},{}],"Weight":[1]}],)"
        R"("KF_DataBoundY":[[1,null,3],[4],[]]}})",
        holding);
    ASSERT_EQ(read.series.size(), 2u);
    EXPECT_EQ(read.series[0], LinePlotData{});
    // A fill stop without a colour gets 0xFFFFFF, while the Line object without a colour gets 0:
    // each record type has its own fallback.
    EXPECT_EQ(read.series[1].Fill, (std::vector<FillOptions>{{0xFFFFFF, 0.5f}}));
    EXPECT_EQ(read.series[1].Line.Color, 0);
    EXPECT_EQ(read.series[1].Marker.Size, 10.0f);
    EXPECT_EQ(read.format.LabelTypes, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(read.format.DR_LabelTypes, (std::vector<int>{0})) << "the end label reads its first type";
    EXPECT_EQ(read.format.ChartPadX, (std::vector<float>{0, 0}));
    // This list keeps its single entry; the pie chart's FontAlignment, by contrast, is completed
    // to two.
    EXPECT_EQ(read.format.FontAlignment, (std::vector<float>{0.25f}));
    EXPECT_TRUE(read.format.KF_DataTickX.empty()) << "a fresh format, whatever the caller held";
    ASSERT_EQ(read.format.KF_DataTickY.size(), 3u);
    EXPECT_TRUE(read.format.KF_DataTickY[0].Data.empty());
    EXPECT_TRUE(read.format.KF_DataTickY[1].Weight.empty());
    // The first tick set lacks the third field, which becomes 0, and the empty object becomes a
    // default set. Two sets with the one weight [1] give the weights {1, 0}.
    EXPECT_EQ(read.format.KF_DataTickY[2].Data, (std::vector<TickData>{{1, 2, 0, 0.5}, {}}));
    EXPECT_EQ(read.format.KF_DataTickY[2].Weight, (std::vector<double>{1, 0})) << "one weight per tick set";
    // The null in [1,null,3] is skipped, leaving {1, 3}. The single 4 is repeated to {4, 4}, and
    // an empty frame becomes {0, 0}, so code reading a minimum and a maximum always finds both.
    EXPECT_EQ(read.format.KF_DataBoundY, (std::vector<std::vector<double>>{{1, 3}, {4, 4}, {0, 0}}))
        << "every bound frame a minimum and a maximum";

    // A null bound is written as null and skipped when read.
    LinePlotFormat withNull;
    withNull.KF_TimeBoundY = {0};
    // NaN stands for a null bound in memory, since JSON has no NaN. Three values are needed so
    // that two remain after the skip and no padding hides the result.
    withNull.KF_DataBoundY = {{std::numeric_limits<double>::quiet_NaN(), 2, 3}};
    const auto nulls = ThroughFile(Chart<LinePlotData, LinePlotFormat>{ChartBase("LinePlot"), {}, withNull});
    EXPECT_EQ(nulls.format.KF_DataBoundY, (std::vector<std::vector<double>>{{2, 3}}));
}

TEST(MapChartRecords, RoundTripsAndFileRules)
{
    Geo2DData map;
    map.ProjectionMode = 2;
    map.ProjectionData = {1, 2, 3, 4, 5};
    Geo2DShapeLayerData shape;
    shape.FilePath = "world.geojson";
    shape.Locations = "=S!A1:A9";
    shape.FeatureIDs = {"ISO", "NAME"};
    shape.FeatureListSelectedIndex = 1;
    shape.Visible = false;
    shape.FillMode = 2;
    // Two layers, one changed and one default, let the stream checks below tell whether layers are
    // matched by position.
    map.ShapeLayerData = {shape, Geo2DShapeLayerData{}};
    Geo2DCoordLayerData coords;
    coords.Name = "Cities";
    coords.Lat = "=S!B1:B9";
    coords.Attributes.Radius = 10;
    coords.Attributes.SpritePath = "pin.png";
    map.CoordLayerData = {coords};
    map.ShapeAttributes.AntiAliasing = false;
    map.ViewNames = {"Europe"};
    map.ViewRects = {{-10, 35, 30, 70}};
    map.CoordSyncAttrib = true;
    // The stream check is off because FilePath, FillMode and CoordSyncAttrib differ from their
    // defaults and are not streamed. What the stream does carry is compared field by field below.
    ExpectChartRoundTrips(std::vector<Geo2DData>{map}, Geo2DFormat{true}, false);

    const std::string text = ChartText(Chart<Geo2DData, Geo2DFormat>{ChartBase("Geo2D"), {Geo2DData{}}, {}});
    EXPECT_NE(text.find(R"("Data":[{"ProjectionMode":1,"ProjectionData":[-180,180,-85,85,6],)"
                        R"("ShapeAttributes":{"TimeSeriesAccum":false,"AntiAliasing":true},"CoordSyncAttrib":false}],)"
                        R"("Format":{"Dummy":false})"),
              std::string::npos)
        << text;
    // The format's stream stays empty even when Dummy is set, so that flag travels by file only.
    EXPECT_EQ(Geo2DFormat{true}.ToByteStream().GetRecordCount(), 0u);

    // The stream sends no file paths, fill modes or view sync; layers keep theirs.
    Geo2DData receiver;
    // Five layers against the sender's two show that the receiver's list is cut to the sender's
    // length. The layers that remain are updated in place: slot 0 keeps "mine.shp" but takes the
    // new Locations, and slot 1 keeps fill mode 3.
    receiver.ShapeLayerData.assign(5, Geo2DShapeLayerData{});
    receiver.ShapeLayerData[0].FilePath = "mine.shp";
    receiver.ShapeLayerData[1].FillMode = 3;
    const Geo2DData got = ThroughStream(map, receiver);
    ASSERT_EQ(got.ShapeLayerData.size(), 2u);
    EXPECT_EQ(got.ShapeLayerData[0].FilePath, "mine.shp");
    EXPECT_EQ(got.ShapeLayerData[0].Locations, shape.Locations);
    EXPECT_EQ(got.ShapeLayerData[1].FillMode, 3);
    EXPECT_EQ(got.CoordLayerData, map.CoordLayerData);
    EXPECT_EQ(got.ViewRects, map.ViewRects);
    EXPECT_FALSE(got.CoordSyncAttrib);
    // The layer's own stream has no AttrLookup record, but a reader accepts one that was added to
    // it, so the field is filled only when the record is there.
    ByteStream lookup = shape.ToByteStream();
    EXPECT_FALSE(lookup.HasRecord("AttrLookup"));
    lookup.AddStringVector("AttrLookup", {"k1"});
    Geo2DShapeLayerData looked;
    looked.FromByteStream(lookup);
    EXPECT_EQ(looked.AttrLookup, (std::vector<std::string>{"k1"}));

    const auto read = ReadChartText<Geo2DData, Geo2DFormat>(
        R"({"Data":[{},{"ShapeLayerData":[{},5],"ProjectionData":[],"CoordLayerData":[{"Attributes":{"Radius":1}},{}],)"
        R"("CoordAttributes":{"Radius":10,"SpritePath":""},"ShapeAttributes":{}}],"Format":{"Dummy":true}})");
    ASSERT_EQ(read.series.size(), 2u);
    EXPECT_EQ(read.series[0], Geo2DData{});
    // The parentheses build two default layers, one for the empty object and one for the bare 5,
    // which keeps its place in the list.
    EXPECT_EQ(read.series[1].ShapeLayerData, (std::vector<Geo2DShapeLayerData>(2)));
    // An explicit empty list is kept as it is; the five default projection numbers appear only
    // when the key is missing, as in the first map.
    EXPECT_TRUE(read.series[1].ProjectionData.empty());
    ASSERT_EQ(read.series[1].CoordLayerData.size(), 2u);
    Geo2DChartCoordAttributes shared;
    shared.Radius = 10;
    // The map's CoordAttributes overrides each layer's own Attributes, so the first layer's Radius
    // 1 becomes 10 and the second layer gets 10 as well.
    EXPECT_EQ(read.series[1].CoordLayerData[0].Attributes, shared);
    EXPECT_EQ(read.series[1].CoordLayerData[1].Attributes, shared);
    EXPECT_TRUE(read.format.Dummy);
    // CoordAttributes has no SpritePath this time, and ShapeAttributes is absent too. The shared
    // Radius 10 is not applied, and the layer keeps its own 1.
    const auto unapplied = ReadChartText<Geo2DData, Geo2DFormat>(
        R"({"Data":[{"CoordLayerData":[{"Attributes":{"Radius":1}}],"CoordAttributes":{"Radius":10}}]})");
    EXPECT_EQ(unapplied.series[0].CoordLayerData[0].Attributes.Radius, 1.0f) << "applied only when read through";
}

} // namespace
