// A published chart's series made over a live sheet's rows in a real store:
// each chart kind the page draws, awkward rows (none, blank and non-numeric
// cells, links past the rows and columns), and the charts the web cannot
// draw, with their reasons.
#include "DataServerFixture.h"
#include "ModelLists.h"
#include "WebTestSupport.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartScales.h"
#include "data/records/ChartTypeRecords.h"
#include "data/values/ColumnTypes.h"
#include "support/DaySerial.h"
#include "data/geo/GeoCacheFile.h"
#include "data/geo/GeoProjection.h"
#include "support/GeoSquares.h"
#include "data/colours/ThemeColours.h"
#include "data/looks/BarEnvelope.h"
#include "data/looks/PiePlacement.h"
#include "data/looks/VennPlacement.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebCharts.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace dstest::web;

using Element = simdjson::dom::element;

std::string TextOf(simdjson::simdjson_result<Element> e)
{
    std::string_view v;
    return e.get(v) == simdjson::SUCCESS ? std::string(v) : std::string();
}

void ExpectNumbers(const std::vector<double>& got, const std::vector<double>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "value " << i << " is null";
        else
            EXPECT_DOUBLE_EQ(got[i], expected[i]) << "value " << i;
    }
}

// The parsed model of a chart pane.
Element Parsed(simdjson::dom::parser& parser, const std::string& model)
{
    Element root;
    EXPECT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    return root;
}

class WebCharts : public dstest::StoreFixture {
protected:
    void SetUp() override
    {
        dstest::StoreFixture::SetUp();
        std::string error;
        // Region, Amount and Units (each with a blank) and Member, 1 for rows in a set.
        const MiniFrad rows =
            dstest::MakeTable({"Region", "Amount", "Units", "Member"}, {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt},
                              {{"North", "1234.5", "3", "1"}, {"South", "", "5", "1"}, {"East", "-20", "", "0"}});
        ASSERT_TRUE(store.WriteTable("main", "Sales", rows, true, error)) << error;
        const MiniFrad none = dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat}, {});
        ASSERT_TRUE(store.WriteTable("main", "Blank", none, true, error)) << error;
        const MiniFrad days = dstest::MakeTable({"When", "Amount"}, {TypeDatetime, TypeBigFloat},
                                                {{"2024-01-01", "1"}, {"2024-01-15", "2"}, {"2024-03-10", "3"}});
        ASSERT_TRUE(store.WriteTable("main", "Days", days, true, error)) << error;
        // 4-byte floats, which no double of few digits holds exactly.
        const MiniFrad floats = dstest::MakeTable({"Name", "Share"}, {TypeText, TypeFloat},
                                                  {{"a", "8.62"}, {"b", "0.1"}, {"c", "-1234.57"}});
        ASSERT_TRUE(store.WriteTable("main", "Floats", floats, true, error)) << error;
    }

    // A document holding the chart entries, each in a pane of its own,
    // beside the live sheets Sales, Blank, Days and Floats, and a sheet Piped
    // whose rows come out of a pipeline.
    DataServer::DashboardDocument Document(std::vector<std::pair<std::string, ByteStream>> charts)
    {
        std::vector<ByteStream> nodes;
        nodes.push_back(GraphNode("Root", -1, 0, "", {}));
        AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Sales");
        AddLiveSheet(nodes, "Blank", "main", "SELECT * FROM Blank");
        AddLiveSheet(nodes, "Days", "main", "SELECT * FROM Days");
        AddLiveSheet(nodes, "Floats", "main", "SELECT * FROM Floats");
        AddLiveSheet(nodes, "Piped", "main", "SELECT * FROM Sales");
        nodes.push_back(GraphNode(">Op", int32_t(nodes.size()) - 1, 5, "FILTER", {"Units > 3"}));
        ByteStream amount;
        amount.AddStringVector("NumFormat", {"", "#,##0.00", "0", ""});
        std::vector<ByteStream> panes = Streams(Pane("Dashboard", "800", "600", "x", -1));
        for (const auto& chart : charts)
            panes.push_back(Pane("Pane_" + chart.first, "*", "*", "", 0, "Bar", chart.first));
        charts.emplace_back("Sales", std::move(amount));
        const std::string bytes = DocumentBytes(std::move(panes), std::move(nodes), std::move(charts));
        DataServer::DashboardDocument document;
        std::string error;
        EXPECT_TRUE(DataServer::ReadDashboardDocument(bytes, document, error)) << error;
        return document;
    }
    // The model of the chart sheet "C" of a Document holding that entry
    // alone; the worksheets of an evaluation when given.
    std::string Model(ByteStream entry, const DataServer::EvaluatedDocument* evaluated = nullptr,
                      DataServer::ChartRoom room = {})
    {
        std::vector<std::pair<std::string, ByteStream>> charts;
        charts.emplace_back("C", std::move(entry));
        const DataServer::DashboardDocument document = Document(std::move(charts));
        DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits(), evaluated);
        return DataServer::ChartPaneJson(document, "C", live, room);
    }
};

ChartBase Details(const std::string& type)
{
    ChartBase details(type, "Sales by region");
    details.ColorTheme = {0x112233, 0x445566};
    details.Legend.Show = true;
    return details;
}

// "#rrggbb" of the colour the program's colour scale gives step i of count
// steps of the charts' theme.
std::string Step(size_t i, size_t count)
{
    const ChartBase details = Details("Bar");
    const int c = Blocks::GetColorStepsFromTheme(details.ColorTheme, details.ColorSmooth, int(count)).first.at(i);
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(c));
    return text;
}

TEST_F(WebCharts, EachKindTakesItsSeriesFromTheLiveSheet)
{
    const double null = std::nan("");
    struct Case {
        const char* name;
        std::function<ByteStream()> entry;
        std::string kind;
        std::vector<double> x, y, z;
        std::vector<std::string> labels;
        std::string color;
    };
    const Case cases[] = {
        {"bar", [] {
             BarChartData bar;
             bar.Name = "=Sales!B1";
             bar.Values = "=Sales!B:B";
             bar.Labels = "=Sales!A:A";
             bar.Colors = {0xFF0000, -1, -1, -1};
             return ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat());
         }, "bar", {}, {1234.5, null, -20}, {}, {"North", "South", "East"}, "#ff0000"},
        {"line takes the theme's colour", [] {
             LinePlotData line;
             line.Values = "=Sales!C:C";
             line.Labels = "=Sales!A:A";
             return ChartEntry("LinePlot", Details("LinePlot"), std::vector<LinePlotData>{line}, LinePlotFormat());
         }, "line", {}, {3, 5, null}, {}, {"North", "South", "East"}, Step(0, 1)},
        {"pie", [] {
             PieChartData pie;
             pie.Values = "=Sales!C1:C3";
             pie.Labels = "={a, b, c}";
             return ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, PieChartFormat());
         }, "pie", {}, {3, 5, null}, {}, {"a", "b", "c"}, Step(0, 1)},
        {"scatter", [] {
             ScatterPlotData points;
             points.XValues = "=Sales!C:C";
             points.YValues = "=Sales!B:B";
             points.Marker.Color = 0x00FF00;
             return ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{points},
                               ScatterPlotFormat());
         }, "scatter", {3, 5, null}, {1234.5, null, -20}, {}, {"", "", ""}, "#00ff00"},
        {"bubble", [] {
             BubblePlotData bubbles;
             bubbles.XValues = "={1,2,3}";
             bubbles.YValues = "=Sales!C:C";
             bubbles.ZValues = "=Sales!B:B";
             return ChartEntry("BubblePlot", Details("BubblePlot"), std::vector<BubblePlotData>{bubbles},
                               BubblePlotFormat());
         }, "bubble", {1, 2, 3}, {3, 5, null}, {1234.5, null, -20}, {"", "", ""}, "#061b42"},
        {"venn: rows counted by the sets they are in", [] {
             VennData sets;
             sets.Values = {"=Sales!D:D", "={1,0,1}", "={1,1,1}"};
             sets.Labels = "={A, B, C}";
             return ChartEntry("Venn", Details("Venn"), std::vector<VennData>{sets}, VennFormat());
         }, "venn", {}, {0, 0, 0, 0, 1, 1, 1}, {},
         {"A", "B", "C", "A \u2229 B", "B \u2229 C", "A \u2229 C", "A \u2229 B \u2229 C"}, ""},
        {"word cloud", [] {
             WordCloudData words;
             words.Words = "=Sales!A:A";
             words.Freqs = "=Sales!C:C";
             return ChartEntry("WordCloud", Details("WordCloud"), std::vector<WordCloudData>{words},
                               WordCloudFormat());
         }, "wordcloud", {}, {3, 5, null}, {}, {"North", "South", "East"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string model = Model(c.entry());
        simdjson::dom::parser parser;
        Element root;
        ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
        EXPECT_EQ(TextOf(root["show"]), "chart") << model;
        EXPECT_EQ(TextOf(root["kind"]), c.kind);
        EXPECT_EQ(TextOf(root["title"]), "Sales by region");
        EXPECT_EQ(TextOf(root["why"]), "") << model;
        simdjson::dom::array series;
        ASSERT_EQ(root["series"].get(series), simdjson::SUCCESS);
        ASSERT_EQ(series.size(), 1u);
        Element s = series.at(0);
        ExpectNumbers(NumbersOf(s["x"]), c.x);
        ExpectNumbers(NumbersOf(s["y"]), c.y);
        ExpectNumbers(NumbersOf(s["z"]), c.z);
        EXPECT_EQ(TextsOf(s["labels"]), c.labels);
        EXPECT_EQ(TextOf(s["color"]), c.color);
    }
}

TEST_F(WebCharts, ColoursAreTheProgramsStepsOfTheChartsScale)
{
    PieChartData pie;
    pie.Values = "=Sales!C1:C3";
    simdjson::dom::parser parser;
    Element root;
    std::string model = Model(ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, PieChartFormat()));
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    EXPECT_EQ(TextsOf(root["series"].at(0)["colors"]), (std::vector<std::string>{Step(0, 3), Step(1, 3), Step(2, 3)}))
        << "one step per slice";
    BarChartData own, themed;
    own.Values = themed.Values = "=Sales!B:B";
    own.Colors = {0x00AA00, -1, -1, -1};
    model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{own, themed}, BarChartFormat()));
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    EXPECT_EQ(TextOf(root["series"].at(0)["color"]), "#00aa00") << "a series' own colour";
    EXPECT_EQ(TextOf(root["series"].at(1)["color"]), Step(1, 2)) << "else its step among the series";
    VennData sets;
    sets.Values = {"={1,0}", "={0,1}", ""};
    model = Model(ChartEntry("Venn", Details("Venn"), std::vector<VennData>{sets}, VennFormat()));
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    EXPECT_EQ(TextsOf(root["series"].at(0)["colors"]), (std::vector<std::string>{Step(0, 2), Step(1, 2)}));
}

// A published chart file may hold any float for the scale's smoothing: one
// that is no number, or too large to mix by, still gives each series a colour.
TEST_F(WebCharts, ASmoothingThatIsNoNumberStillColoursTheSeries)
{
    for (const float smoothing : {std::nanf(""), std::numeric_limits<float>::infinity(), 1e30f, -1e30f}) {
        SCOPED_TRACE(smoothing);
        ChartBase details = Details("Bar");
        details.ColorSmooth = smoothing;
        BarChartData first, second;
        first.Values = second.Values = "=Sales!B:B";
        const std::string model =
            Model(ChartEntry("Bar", details, std::vector<BarChartData>{first, second}, BarChartFormat()));
        simdjson::dom::parser parser;
        Element root;
        ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
        for (size_t i = 0; i < 2; ++i) {
            const std::string colour = TextOf(root["series"].at(i)["color"]);
            EXPECT_EQ(colour.size(), 7u) << model;
            EXPECT_EQ(colour[0], '#') << model;
        }
    }
}

TEST_F(WebCharts, ValuesKeepTheSheetsNumberFormatAndTheNameItsCell)
{
    BarChartData bar;
    bar.Name = "=Sales!A2";
    bar.Values = "=Sales!B:B";
    const std::string model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat()));
    simdjson::dom::parser parser;
    Element root;
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    Element s = root["series"].at(0);
    EXPECT_EQ(TextOf(s["name"]), "South");
    EXPECT_EQ(TextsOf(s["texts"]), (std::vector<std::string>{"1,234.50", "", "-20.00"}));
    EXPECT_EQ(TextsOf(s["labels"]), (std::vector<std::string>{"", "", ""})) << "no labels link: empty labels";

    // A bubble's place and size are written as their sheet's columns write
    // them too, for its tip: Units in "0", Amounts in "#,##0.00".
    BubblePlotData bubbles;
    bubbles.XValues = "=Sales!C:C";
    bubbles.YValues = "={1,2,3}";
    bubbles.ZValues = "=Sales!B:B";
    const std::string sized =
        Model(ChartEntry("BubblePlot", Details("BubblePlot"), std::vector<BubblePlotData>{bubbles}, BubblePlotFormat()));
    ASSERT_EQ(parser.parse(sized).get(root), simdjson::SUCCESS) << sized;
    s = root["series"].at(0);
    EXPECT_EQ(TextsOf(s["xTexts"]), (std::vector<std::string>{"3", "5", ""}));
    EXPECT_EQ(TextsOf(s["zTexts"]), (std::vector<std::string>{"1,234.50", "", "-20.00"}));
}

// A point's tip carries its values as the chart's axes write them: a sum
// left with rounding noise in the value axis' "#,##0" (the axis of values
// past a thousand without a format of their own), a bubble's place in its
// axes' formats and its size in its cells' own.
TEST_F(WebCharts, TipsWriteValuesInTheAxesNumberFormats)
{
    BarChartData bar;
    bar.Values = "={6762.890000000001, 2.5}";
    const std::string model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat()));
    simdjson::dom::parser parser;
    Element root;
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    EXPECT_EQ(TextsOf(root["series"].at(0)["tips"]), (std::vector<std::string>{"6,763", "3"})) << model;

    BubblePlotData bubbles;
    bubbles.XValues = "=Sales!C:C";
    bubbles.YValues = "={1000.25, 2, 3}";
    bubbles.ZValues = "=Sales!B:B";
    const std::string sized =
        Model(ChartEntry("BubblePlot", Details("BubblePlot"), std::vector<BubblePlotData>{bubbles}, BubblePlotFormat()));
    ASSERT_EQ(parser.parse(sized).get(root), simdjson::SUCCESS) << sized;
    // Units 3 and 5 on an axis of "0", heights past a thousand in "#,##0",
    // sizes in Amounts' "#,##0.00"; a point without a size says so empty.
    EXPECT_EQ(TextsOf(root["series"].at(0)["tips"]),
              (std::vector<std::string>{"3, 1,000 (size 1,234.50)", "5, 2 (size )", ", 3 (size -20.00)"}))
        << sized;
}

// A slice's and a bubble's size tip write the value as the window's slice
// and bubble labels do: in the format of the cells it comes from, and
// without one, the number to at most six decimals (not the shortest text
// of the double, nor a General cut to its width).
TEST_F(WebCharts, PieAndBubbleSizeTipsWriteValuesAsTheWindowsLabels)
{
    const struct {
        const char* what;
        std::string values;
        std::vector<std::string> tips;
    } cases[] = {
        {"no format", "={125338895.24, 0.1234567, 8989334, 6762.890000000001}",
         {"125338895.24", "0.123457", "8989334", "6762.89"}},
        {"the cells' format", "=Sales!B:B", {"1,234.50", "", "-20.00"}},
    };
    simdjson::dom::parser parser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PieChartData pie;
        pie.Values = c.values;
        const std::string sliced =
            Model(ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, PieChartFormat()));
        Element root;
        ASSERT_EQ(parser.parse(sliced).get(root), simdjson::SUCCESS) << sliced;
        EXPECT_EQ(TextsOf(root["series"].at(0)["tips"]), c.tips) << sliced;

        BubblePlotData bubbles;
        bubbles.XValues = "={1, 2, 3, 4}";
        bubbles.YValues = "={1, 2, 3, 4}";
        bubbles.ZValues = c.values;
        const std::string sized =
            Model(ChartEntry("BubblePlot", Details("BubblePlot"), std::vector<BubblePlotData>{bubbles}, BubblePlotFormat()));
        ASSERT_EQ(parser.parse(sized).get(root), simdjson::SUCCESS) << sized;
        const std::vector<std::string> tips = TextsOf(root["series"].at(0)["tips"]);
        ASSERT_GE(tips.size(), c.tips.size()) << sized;
        for (size_t k = 0; k < c.tips.size(); ++k) {
            const size_t at = tips[k].find(" (size ");
            ASSERT_NE(at, std::string::npos) << tips[k];
            EXPECT_EQ(tips[k].substr(at), " (size " + c.tips[k] + ")") << sized;
        }
    }
}

TEST_F(WebCharts, AwkwardLinksAndSheets)
{
    struct Case {
        const char* name;
        std::string values, labels, seriesName;
        std::string show;          // "chart" or "unavailable"
        std::vector<double> y;     // of a chart
        std::string message;       // in "why" of a chart or "reason" of an unavailable one
    };
    const Case cases[] = {
        {"a table of no rows", "=Blank!B:B", "=Blank!A:A", "", "chart", {}, ""},
        {"a column past the sheet's", "=Sales!H:H", "", "", "chart", {}, "reaches past the columns"},
        {"a name past the rows", "=Sales!C:C", "", "=Sales!A40", "chart", {3, 5, std::nan("")}, ""},
        {"labels past the columns keep the values", "=Sales!C:C", "=Sales!Z:Z", "", "chart", {3, 5, std::nan("")},
         "reaches past the columns"},
        {"a sheet worked out by a pipeline", "=Piped!B:B", "", "", "unavailable", {}, "pipeline"},
        {"a sheet not on the server", "=Local!B:B", "", "", "unavailable", {}, "not on the server"},
        {"a name with quotes not on the server, named whole", "='<i>alert('x')>'!B:B", "", "", "unavailable", {},
         "The rows of <i>alert('x')> are not on the server"},
        {"constant values need no sheet", "={1,,2}", "", "", "chart", {1, std::nan(""), 2}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarChartData bar;
        bar.Name = c.seriesName;
        bar.Values = c.values;
        bar.Labels = c.labels;
        const std::string model =
            Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat()));
        simdjson::dom::parser parser;
        Element root;
        ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
        EXPECT_EQ(TextOf(root["show"]), c.show) << model;
        if (c.show == "chart") {
            ExpectNumbers(NumbersOf(root["series"].at(0)["y"]), c.y);
            EXPECT_EQ(TextOf(root["series"].at(0)["name"]), "");
            if (c.message.empty())
                EXPECT_EQ(TextOf(root["why"]), "") << model;
            else
                EXPECT_NE(TextOf(root["why"]).find(c.message), std::string::npos) << model;
        } else {
            EXPECT_NE(TextOf(root["reason"]).find(c.message), std::string::npos) << model;
        }
    }
}

TEST_F(WebCharts, ChartsTheWebDoesNotDrawSayWhy)
{
    // A kind the program publishes no chart records of.
    std::string model = Model(ChartEntry("Radar", Details("Radar"),
                                         std::vector<ScatterPlotData>{ScatterPlotData()}, ScatterPlotFormat()));
    EXPECT_NE(model.find("\"show\":\"unavailable\""), std::string::npos) << model;
    EXPECT_NE(model.find("not drawn on the web"), std::string::npos) << model;
    // A map without a layer has nothing to show.
    model = Model(ChartEntry("Geo2D", Details("Geo2D"), std::vector<Geo2DData>{Geo2DData()}, Geo2DFormat()));
    EXPECT_NE(model.find("\"show\":\"unavailable\""), std::string::npos) << model;
    EXPECT_NE(model.find("shows no layer"), std::string::npos) << model;
    ByteStream noRecords;
    noRecords.AddString("Category", "Chart");
    model = Model(std::move(noRecords));
    EXPECT_NE(model.find("\"show\":\"unavailable\""), std::string::npos) << model;
}

// A 3-D scatter chart: every series' points over the live sheet (x, y and z
// cut to one length), the data box of its first series, the camera the
// program starts with at the stored zoom, its axes' titles, and the shapes
// the program marks the series with when the first takes the theme's colours.
TEST_F(WebCharts, AScatter3DSendsItsPointsBoxAndCamera)
{
    ScatterPlotData first;
    first.Name = "Sold";
    first.XValues = "=Sales!C:C";  // 3, 5, blank
    first.YValues = "={10, 20, 30}";
    first.ZValues = "={-1, 4, 2, 9}"; // one more than the others
    ScatterPlotData second;
    second.XValues = "={100, 200}";
    second.YValues = "={1, 2}";
    second.ZValues = "={0, 0}";
    second.Marker.Color = 0x123456;
    second.Marker.Alpha = 0.5f;
    ChartBase details = Details("ScatterPlot3D");
    details.Layout.OriginScale = 1.5f;
    ScatterPlot3DFormat f;
    f.AxisZ.ShowTitle = true;
    f.AxisZ.Title = "Depth";
    f.AxisX.Title = "hidden"; // no title shown
    simdjson::dom::parser parser;
    const std::string model =
        Model(ChartEntry("ScatterPlot3D", details, std::vector<ScatterPlotData>{first, second}, f));
    Element root;
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    ASSERT_EQ(TextOf(root["show"]), "chart") << model;
    EXPECT_EQ(TextOf(root["kind"]), "scatter3d");
    Element series = root["series"].value();
    ASSERT_EQ(series.get_array().size(), 2u) << model;
    ExpectNumbers(NumbersOf(series.at(0)["x"].value()), {3, 5, std::nan("")});
    ExpectNumbers(NumbersOf(series.at(0)["y"].value()), {10, 20, 30});
    ExpectNumbers(NumbersOf(series.at(0)["z"].value()), {-1, 4, 2});
    ExpectNumbers(NumbersOf(series.at(1)["x"].value()), {100, 200});
    EXPECT_EQ(TextOf(series.at(0)["name"]), "Sold");
    EXPECT_EQ(TextOf(series.at(0)["color"]), Step(0, 2)) << "the theme's colour";
    EXPECT_EQ(TextOf(series.at(1)["color"]), "#123456");
    EXPECT_DOUBLE_EQ(series.at(1)["alpha"].get_double().value(), 0.5);
    // The first series takes the theme's colours: circle, then square.
    EXPECT_EQ(series.at(0)["marker"].get_int64().value(), 1);
    EXPECT_EQ(series.at(1)["marker"].get_int64().value(), 2);
    // The box of the first series alone, a blank left out.
    ExpectNumbers(NumbersOf(root["box"].value()), {3, 5, 10, 30, -1, 4});
    // The view the program saves stays with the program's pane: the record
    // the page reads holds the zoom the chart starts with.
    EXPECT_DOUBLE_EQ(root["camera"]["zoom"].get_double().value(), double(ChartBase().Layout.OriginScale));
    ExpectNumbers(NumbersOf(root["camera"]["z"].value()), {0, -1, 0});
    ExpectNumbers(NumbersOf(root["camera"]["y"].value()), {0, 0, 1});
    EXPECT_EQ(TextOf(root["axes"].at(2)["title"]), "Depth");
    EXPECT_EQ(TextOf(root["axes"].at(0)["title"]), "");
    EXPECT_DOUBLE_EQ(root["pointSize"].get_double().value(), 6.0);

    // A chart without rows has no box to look at.
    ScatterPlotData empty;
    empty.XValues = "=Blank!A:A";
    const std::string none = Model(ChartEntry("ScatterPlot3D", details, std::vector<ScatterPlotData>{empty}, f));
    ASSERT_EQ(parser.parse(none).get(root), simdjson::SUCCESS) << none;
    EXPECT_TRUE(root["box"].is_null()) << none;
}

// Past the points sent one by one, a scatter's markers of infinite size
// (a size past a float's range) take the plot as one cell, as the window's
// marker grid takes them, not every point; bubbles whose sizes make no
// diameter draw none, as in the window; a 3-D box whose ends are too far
// apart for a double is thinned over a side one unit long, as the window's
// 3-D pane takes it. Undefined behaviour in any stops the test.
TEST_F(WebCharts, SizesAndBoxesOfNoFiniteNumberAreTakenAsTheWindowTakesThem)
{
    std::vector<std::vector<std::string>> many;
    const int64_t count = DataServer::kMaxChartCategories + 50;
    for (int64_t i = 0; i < count; ++i)
        many.push_back({"r", i == 0 ? "-1e308" : i == 1 ? "1e308" : std::to_string(i), std::to_string(i % 1000),
                        std::to_string(i % 7)});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Sales", dstest::MakeTable({"Region", "Amount", "Units", "Member"},
                                                                   {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt}, many),
                                 true, error))
        << error;
    const float inf = std::numeric_limits<float>::infinity();
    const DataServer::ChartRoom room{640.0f, 480.0f};
    const auto made = [&](ByteStream entry, simdjson::dom::parser& parser) {
        std::vector<std::pair<std::string, ByteStream>> charts;
        charts.emplace_back("C", std::move(entry));
        const DataServer::DashboardDocument document = Document(std::move(charts));
        DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
        const std::string model = DataServer::ChartPaneJson(document, "C", live, room);
        return std::pair{model.size(), Parsed(parser, model)};
    };

    ScatterPlotData scatter;
    scatter.XValues = "=Sales!C:C";
    scatter.YValues = "=Sales!D:D";
    scatter.Marker.Shape = 1;
    scatter.Marker.Size = inf;
    simdjson::dom::parser one;
    const auto [bytes, markers] =
        made(ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{scatter}, ScatterPlotFormat()), one);
    EXPECT_EQ(TextOf(markers["show"]), "chart");
    EXPECT_EQ(NumbersOf(markers["series"].at(0)["x"]).size(), 1u) << "one marker takes the plot";
    EXPECT_LT(bytes, size_t(64 * 1024)) << "not every point";

    BubblePlotData bubble;
    bubble.XValues = "=Sales!C:C";
    bubble.YValues = "=Sales!D:D";
    bubble.ZValues = "=Sales!C:C";
    bubble.Marker.Shape = 1;
    ChartBase chips = Details("BubblePlot");
    chips.Legend.ChipSize = inf;
    BubblePlotFormat all;
    all.MinChipSize = 1.0f; // every bubble the largest: of no finite diameter
    simdjson::dom::parser two;
    const Element bubbles =
        made(ChartEntry("BubblePlot", chips, std::vector<BubblePlotData>{bubble}, all), two).second;
    EXPECT_EQ(TextOf(bubbles["show"]), "chart");

    ScatterPlotData deep;
    deep.XValues = "=Sales!B:B"; // from -1e308 to 1e308
    deep.YValues = "=Sales!C:C";
    deep.ZValues = "=Sales!D:D";
    simdjson::dom::parser three;
    const Element box =
        made(ChartEntry("ScatterPlot3D", Details("ScatterPlot3D"), std::vector<ScatterPlotData>{deep},
                        ScatterPlot3DFormat()),
             three)
            .second;
    ASSERT_EQ(TextOf(box["show"]), "chart");
    ExpectNumbers(NumbersOf(box["box"]), {-1e308, 1e308, 0, 999, 0, 6});
    const size_t kept = NumbersOf(box["series"].at(0)["x"]).size();
    EXPECT_GE(kept, 2u);
    EXPECT_LE(kept, size_t(256 * 7 * 2)) << "one a cell: the x side a unit long, every point but the first in its last cell";
}

TEST_F(WebCharts, AWordCloudCountsAWordWithoutAFrequencyOnceAndKeepsItsLimit)
{
    WordCloudData words;
    words.Words = "=Sales!A:A";
    words.Freqs = "={4}";
    WordCloudFormat format;
    format.MaxSize = 2;
    const std::string model =
        Model(ChartEntry("WordCloud", Details("WordCloud"), std::vector<WordCloudData>{words}, format));
    simdjson::dom::parser parser;
    Element root;
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    Element s = root["series"].at(0);
    EXPECT_EQ(TextsOf(s["labels"]), (std::vector<std::string>{"North", "South"}));
    ExpectNumbers(NumbersOf(s["y"]), {4, 1});
}

TEST_F(WebCharts, ATitleLinkShowsItsCell)
{
    BarChartData bar;
    bar.Values = "=Sales!B:B";
    ChartBase details = Details("Bar");
    details.Title = "=Sales!A3";
    const std::string model = Model(ChartEntry("Bar", details, std::vector<BarChartData>{bar}, BarChartFormat()));
    EXPECT_NE(model.find("\"title\":\"East\""), std::string::npos) << model;
}

TEST_F(WebCharts, ABarChartPastTheBarsDrawnApartSendsEveryRowFoldedAPixelColumnABar)
{
    // The rows past the bars drawn one by one hold the largest amounts,
    // and one a negative: the columns they fall in reach them.
    std::vector<std::vector<std::string>> many;
    const int64_t first = 20000, count = first + 5;
    for (int64_t i = 0; i < count; ++i)
        many.push_back({"r" + std::to_string(i), i < first ? std::to_string(i % 100)
                                                 : i == count - 1         ? "-5000"
                                                                          : "1000000",
                        "1", "0"});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Sales", dstest::MakeTable({"Region", "Amount", "Units", "Member"},
                                                                   {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt}, many),
                                 true, error))
        << error;
    BarChartData bar;
    bar.Values = "=Sales!B:B";
    bar.Labels = "=Sales!A:A";
    BarChartFormat labelled;
    labelled.ShowLabels = true;
    const std::vector<std::pair<const char*, DataServer::ChartRoom>> rooms = {{"a room", {640.0f, 360.0f}},
                                                                               {"no room", {}}};
    for (const auto& [what, room] : rooms) {
        std::vector<std::pair<std::string, ByteStream>> charts;
        charts.emplace_back("C", ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, labelled));
        const DataServer::DashboardDocument document = Document(std::move(charts));
        DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
        simdjson::dom::parser parser;
        const Element root = Parsed(parser, DataServer::ChartPaneJson(document, "C", live, room));
        bool cut = true;
        EXPECT_EQ(root["cut"].get(cut), simdjson::SUCCESS) << what;
        EXPECT_FALSE(cut) << what << ": no bar is left out";
        EXPECT_EQ(TextOf(root["cutNote"]), "") << what;
        double hi = 0.0, lo = 0.0;
        ASSERT_EQ(root["y"]["hi"].get(hi), simdjson::SUCCESS);
        ASSERT_EQ(root["y"]["lo"].get(lo), simdjson::SUCCESS);
        EXPECT_GE(hi, 1000000.0) << what;
        EXPECT_LE(lo, -5000.0) << what;
        double length = 0.0;
        ASSERT_EQ(root["folded"]["pixels"].get(length), simdjson::SUCCESS) << what;
        ASSERT_GT(length, 100.0) << what;
        const Element s = root["series"].at(0);
        const std::vector<double> envelope = NumbersOf(s["envelope"]), y = NumbersOf(s["y"]);
        const std::vector<std::string> labels = TextsOf(s["labels"]), tips = TextsOf(s["tips"]);
        ASSERT_EQ(envelope.size() % 5, 0u) << what;
        EXPECT_LE(envelope.size() / 5, size_t(std::ceil(length))) << what << ": a bar a pixel column at most";
        EXPECT_EQ(labels.size(), y.size()) << what;
        EXPECT_EQ(tips.size(), y.size()) << what;
        EXPECT_TRUE(TextsOf(s["dataLabels"]).empty()) << what << ": a column has no room for a bar's label";
        double tallest = 0.0, lowest = 0.0;
        for (size_t j = 0; j + 4 < envelope.size(); j += 5) {
            EXPECT_LE(envelope[j + 1], 0.0) << "a bar reaches from the zero line";
            ASSERT_LT(size_t(envelope[j + 4]), y.size());
            ASSERT_LT(size_t(envelope[j + 3]), y.size());
            if (envelope[j + 2] > 0.0) {
                EXPECT_EQ(y[size_t(envelope[j + 4])], envelope[j + 2]) << "the bar that reaches the top is kept";
            }
            tallest = std::max(tallest, envelope[j + 2]);
            if (envelope[j + 2] == 1000000.0) {
                EXPECT_EQ(labels[size_t(envelope[j + 4])].substr(0, 4), "r200") << "a bar of the rows past 20,000";
            }
            lowest = std::min(lowest, envelope[j + 1]);
        }
        EXPECT_EQ(tallest, 1000000.0) << what;
        EXPECT_EQ(lowest, -5000.0) << what;
        EXPECT_EQ(labels.back(), "r" + std::to_string(count - 1)) << what << ": the last bar is kept";
    }
}

// A folded chart of many rows is sent the labels its axis can show apart,
// not one for each of its ten thousand ticks (three times over): the
// model of 300,000 bars in a 533x300 pane stays under 64 KB, its labels
// name the rows at their places in order, spread over the axis, each clear
// of the next, and the level labels' starts go with them. Both ways.
TEST_F(WebCharts, AFoldedBarChartIsSentTheLabelsItsAxisCanShowApart)
{
    const int64_t count = 300000;
    std::vector<std::vector<std::string>> many;
    for (int64_t i = 0; i < count; ++i)
        many.push_back({"r" + std::to_string(i), std::to_string(i % 97), "1", "0"});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Sales", dstest::MakeTable({"Region", "Amount", "Units", "Member"},
                                                                   {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt}, many),
                                 true, error))
        << error;
    BarChartData bar;
    bar.Values = "=Sales!B:B";
    bar.Labels = "=Sales!A:A";
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        BarChartFormat f;
        f.HorizontalBar = horizontal;
        std::vector<std::pair<std::string, ByteStream>> charts;
        charts.emplace_back("C", ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, f));
        const DataServer::DashboardDocument document = Document(std::move(charts));
        DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
        const std::string model = DataServer::ChartPaneJson(document, "C", live, {533.0f, 300.0f});
        EXPECT_LT(model.size(), 64u * 1024u);
        simdjson::dom::parser parser;
        const Element root = Parsed(parser, model);
        double length = 0.0;
        ASSERT_EQ(root["folded"]["pixels"].get(length), simdjson::SUCCESS);
        const std::vector<std::string> names = TextsOf(root["x"]["categories"]);
        const std::vector<double> shares = NumbersOf(root["folded"]["ticks"]);
        ASSERT_EQ(names.size(), shares.size());
        ASSERT_GE(names.size(), 3u);
        EXPECT_LT(names.size(), size_t(length / 10.0)) << "a label takes more than ten pixels";
        std::vector<int64_t> rows;
        for (const std::string& name : names) {
            ASSERT_EQ(name.substr(0, 1), "r");
            rows.push_back(std::stoll(name.substr(1)));
        }
        // The bars stand a step apart along the axis: each label where its
        // row's bar stands, as placed by the first and the last.
        const double step = (shares.back() - shares.front()) / double(rows.back() - rows.front());
        int64_t last = -1;
        for (size_t i = 0; i < names.size(); ++i) {
            const int64_t row = rows[i];
            EXPECT_GT(row, last) << "the labels in their rows' order";
            EXPECT_NEAR((shares.front() + step * double(row - rows.front())) * length, shares[i] * length, 0.01)
                << names[i];
            if (i > 0) {
                EXPECT_GE((shares[i] - shares[i - 1]) * length, 8.0) << names[i] << " is over the one before";
            }
            last = row;
        }
        EXPECT_GT(shares.back() - shares.front(), 0.6) << "the labels run over the axis";
        // Along the bottom of an upright chart, the level labels' starts
        // are those of the labels sent (a horizontal chart's bottom is its
        // value axis).
        if (!horizontal) {
            size_t startCount = 0;
            for (Element pair : root["plot"]["labelStarts"].get_array()) {
                const std::string text = TextOf(pair.at(0));
                EXPECT_NE(std::find(names.begin(), names.end(), text), names.end()) << text;
                ++startCount;
            }
            EXPECT_EQ(startCount, names.size());
        }
    }
}

// Bars narrower than a pixel of the plot are folded however few: a raw
// chart of ten thousand rows shows its tallest bar, which is neither the
// first nor the last of its column, and a highlighted bar is sent alone
// after the columns, in its colour. Bars wide enough are sent one by one.
TEST_F(WebCharts, BarsNarrowerThanAPixelAreFoldedHoweverFew)
{
    const struct {
        const char* name;
        int64_t rows;
        DataServer::ChartRoom room;
        bool folded;
    } cases[] = {
        {"ten thousand rows", 10000, {640.0f, 360.0f}, true},
        {"five hundred rows", 500, {640.0f, 360.0f}, true},
        {"a hundred rows", 100, {640.0f, 360.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t tallest = c.rows * 3 / 5 + 1, marked = c.rows / 3;
        std::vector<std::vector<std::string>> rows;
        for (int64_t i = 0; i < c.rows; ++i)
            rows.push_back({"r" + std::to_string(i),
                            i == tallest ? "9999.99" : i == marked ? "20" : std::to_string(i % 50), "1", "0"});
        std::string error;
        ASSERT_TRUE(store.WriteTable("main", "Sales", dstest::MakeTable({"Region", "Amount", "Units", "Member"},
                                                                       {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt}, rows),
                                     true, error))
            << error;
        BarChartData bar;
        bar.Values = "=Sales!B:B";
        bar.Labels = "=Sales!A:A";
        bar.Colors = {0x3366CC};
        ChartBase details = Details("Bar");
        details.ColorHighlights = {0x00FF00};
        details.UseHighlights = {1};
        details.HighlightSlices = {float(marked) / float(c.rows - 1)};
        std::vector<std::pair<std::string, ByteStream>> charts;
        charts.emplace_back("C", ChartEntry("Bar", details, std::vector<BarChartData>{bar}, BarChartFormat()));
        const DataServer::DashboardDocument document = Document(std::move(charts));
        DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
        simdjson::dom::parser parser;
        const Element root = Parsed(parser, DataServer::ChartPaneJson(document, "C", live, c.room));
        double length = 0.0;
        EXPECT_EQ(root["folded"]["pixels"].get(length) == simdjson::SUCCESS, c.folded);
        const Element s = root["series"].at(0);
        const std::vector<double> y = NumbersOf(s["y"]);
        const std::vector<std::string> labels = TextsOf(s["labels"]);
        if (!c.folded) {
            EXPECT_EQ(int64_t(y.size()), c.rows) << "every bar sent";
            continue;
        }
        const std::vector<double> envelope = NumbersOf(s["envelope"]);
        ASSERT_EQ(envelope.size() % 5, 0u);
        ASSERT_GE(envelope.size(), 10u);
        double top = 0.0;
        for (size_t j = 0; j + 4 < envelope.size(); j += 5)
            top = std::max(top, envelope[j + 2]);
        EXPECT_EQ(top, 9999.99) << "the tallest bar is seen";
        // The last entry is the highlighted bar alone, named among the kept points.
        const size_t last = envelope.size() - 5;
        EXPECT_EQ(envelope[last + 2], 20.0);
        EXPECT_EQ(envelope[last + 3], envelope[last + 4]);
        ASSERT_LT(size_t(envelope[last + 4]), labels.size());
        EXPECT_EQ(labels[size_t(envelope[last + 4])], "r" + std::to_string(marked));
        simdjson::dom::array fills;
        ASSERT_EQ(s["fills"].get(fills), simdjson::SUCCESS) << "a highlight gives each kept bar its fill";
        ASSERT_LT(size_t(envelope[last + 4]), fills.size());
        EXPECT_EQ(TextsOf(fills.at(size_t(envelope[last + 4]))), std::vector<std::string>{"#00ff00"})
            << "the highlighted bar keeps its colour";
    }
}

// A pie past the bound is sent its first slices, each its share of every
// row's: the rows left out still count in the whole.
TEST_F(WebCharts, APieSentItsFirstSlicesSharesTheWholeOfEveryRow)
{
    std::vector<std::vector<std::string>> many;
    for (int64_t i = 0; i < DataServer::kMaxChartCategories + 5; ++i)
        many.push_back({"r", i == 0 || i >= DataServer::kMaxChartCategories ? "1000000" : "0", "1", "0"});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Sales", dstest::MakeTable({"Region", "Amount", "Units", "Member"},
                                                                   {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt}, many),
                                 true, error))
        << error;
    PieChartData pie;
    pie.Values = "=Sales!B:B";
    PieChartFormat shares;
    shares.LabelTypes = {3, 0, 0};
    const std::string model = Model(ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, shares));
    simdjson::dom::parser parser;
    Element root;
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS);
    const std::vector<std::string> labels = TextsOf(root["series"].at(0)["dataLabels"]);
    ASSERT_EQ(labels.size(), size_t(DataServer::kMaxChartCategories));
    // One of six millions, not the whole of the first rows' million.
    EXPECT_NE(labels.front().find("16.67%"), std::string::npos) << labels.front();
    EXPECT_EQ(TextOf(root["cutNote"]), "Only the first 20,000 of 20,005 slices are drawn.");
}

// A sheet of more rows than a statement may read is counted over its first
// rows and the page says so, not refused; a chart over a sheet of just as
// many rows as may be read says nothing.
TEST_F(WebCharts, ASheetPastTheRowLimitIsCountedOverItsFirstRowsAndSaysSo)
{
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Sales",
                                 dstest::MakeTable({"Region", "Amount", "Units", "Member"},
                                                   {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt},
                                                   {{"a", "1", "1", "1"}, {"b", "2", "1", "1"}, {"c", "3", "1", "0"},
                                                    {"d", "4", "1", "1"}, {"e", "5", "1", "1"}}),
                                 true, error))
        << error;
    VennData sets;
    sets.Values = {"=Sales!D:D", "", ""};
    BarChartData days;
    days.Values = "=Days!B:B";
    std::vector<std::pair<std::string, ByteStream>> charts;
    charts.emplace_back("V", ChartEntry("Venn", Details("Venn"), std::vector<VennData>{sets}, VennFormat()));
    charts.emplace_back("D", ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{days}, BarChartFormat()));
    const DataServer::DashboardDocument document = Document(std::move(charts));
    DataServer::QueryLimits limits;
    limits.maxRows = 3;
    DataServer::LiveSheets live(store, document, "tarvo", "main", limits);
    simdjson::dom::parser parser;
    const Element venn = Parsed(parser, DataServer::ChartPaneJson(document, "V", live));
    EXPECT_EQ(TextOf(venn["show"]), "chart");
    ExpectNumbers(NumbersOf(venn["series"].at(0)["y"]), {2, 0, 0}); // of the first three rows, two in the set
    EXPECT_EQ(TextOf(venn["cutNote"]), "Only the first 3 of 5 rows of Sales are counted.");
    simdjson::dom::parser other;
    const Element bar = Parsed(other, DataServer::ChartPaneJson(document, "D", live));
    EXPECT_EQ(TextOf(bar["cutNote"]), "");
}

// A 4-byte float's value is sent as its own shortest form, not as the
// digits of the double it widens to (8.62, not 8.619999885559082).
TEST_F(WebCharts, AFloatsValueIsItsOwnShortestForm)
{
    BarChartData bar;
    bar.Values = "=Floats!B:B";
    bar.Labels = "=Floats!A:A";
    const std::string model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat()));
    EXPECT_NE(model.find("\"y\":[8.62,0.1,-1234.57]"), std::string::npos) << model;
}

std::string Hex(int c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(c) & 0xFFFFFFu);
    return text;
}

// Per bar its colours from the axis end to the far end.
std::vector<std::vector<std::string>> BarFills(Element series)
{
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> shared = TextsOf(series["fill"]);
    simdjson::dom::array each;
    const bool per = series["fills"].get(each) == simdjson::SUCCESS && each.size() > 0;
    const size_t n = NumbersOf(series["y"]).size();
    for (size_t k = 0; k < n; ++k)
        out.push_back(per ? TextsOf(each.at(k)) : shared);
    return out;
}

TEST_F(WebCharts, BarsAreColouredByTheirModeAndHighlights)
{
    const std::vector<int> own = {0x336699, 0xCC3300, 0x00CC66, 0xFFFF00};
    // 30% of the way to white, channel by channel, as the program fades a bar.
    const auto towards = [](int c) {
        const auto ch = [](int v) { return int((255 / 255.0f * 0.3f + v / 255.0f * 0.7f) * 255.0f); };
        return Hex((ch((c >> 16) & 255) << 16) | (ch((c >> 8) & 255) << 8) | ch(c & 255));
    };
    const std::vector<int> steps = Blocks::GetColorStepsFromTheme(own, 0.1f, 3).first;
    const Blocks::ThemeScale scale = Blocks::PrepareThemeScale(own);
    std::vector<std::string> themed;
    for (int k = 0; k <= 10; ++k)
        themed.push_back(Hex(Blocks::ThemeScaleColour(scale, 0.1f, k / 10.0f)));
    struct Case {
        const char* name;
        int mode;
        std::vector<std::vector<std::string>> fills;
    };
    const std::vector<std::string> plain = {"#336699"}, faded = {"#336699", towards(0x336699)};
    const Case cases[] = {
        {"0: the series' colour", 0, {plain, plain, plain}},
        {"1: fading to white at the far end", 1, {faded, faded, faded}},
        {"2: the series' own theme from the axis out", 2, {themed, themed, themed}},
        {"3: the theme's steps bar by bar", 3, {{Hex(steps[0])}, {Hex(steps[1])}, {Hex(steps[2])}}},
        {"4: the steps fading to white",
         4,
         {{Hex(steps[0]), towards(steps[0])}, {Hex(steps[1]), towards(steps[1])}, {Hex(steps[2]), towards(steps[2])}}},
        {"an unknown mode draws nothing", 7, {{}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarChartData bar;
        bar.Values = "=Sales!C:C";
        bar.ColorMode = c.mode;
        bar.Colors = own;
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar},
                                                        BarChartFormat())));
        EXPECT_EQ(BarFills(root["series"].at(0)), c.fills);
    }

    // A chart whose first series has no colour of its own is coloured as
    // the program colours it when it reads it: every series its theme's
    // step, fading to white, whatever its mode and colours say.
    {
        BarChartData first, second;
        first.Values = second.Values = "=Sales!C:C";
        first.ColorMode = 3;
        second.ColorMode = 0;
        second.Colors = own;
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{first, second},
                                                        BarChartFormat())));
        for (size_t i = 0; i < 2; ++i) {
            const int step = Blocks::GetColorStepsFromTheme({0x112233, 0x445566}, 0.1f, 2).first[i];
            EXPECT_EQ(BarFills(root["series"].at(i)), (std::vector<std::vector<std::string>>(3, {Hex(step), towards(step)})))
                << "series " << i;
            EXPECT_EQ(TextOf(root["series"].at(i)["color"]), Hex(step)) << "series " << i;
        }
    }

    // Two series of three bars: a highlight at 0.4 of the six falls on the
    // third in the chart's order, the first series' second bar; grouped by
    // series it falls on the first series' third bar. A pie's highlight at
    // 1 is its last slice.
    BarChartData a, b;
    a.Values = b.Values = "=Sales!C:C";
    a.Colors = {0x336699, -1, -1, -1};
    b.Colors = {0x993366, -1, -1, -1};
    for (int group : {0, 1}) {
        SCOPED_TRACE(group ? "grouped by series" : "grouped by category");
        ChartBase details = Details("Bar");
        details.ColorHighlights = {0x00FF00, -1};
        details.HighlightSlices = {0.4f, 0.25f};
        details.GroupType = group;
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(ChartEntry("Bar", details, std::vector<BarChartData>{a, b}, BarChartFormat())));
        const std::vector<std::vector<std::string>> first = BarFills(root["series"].at(0));
        const size_t lit = group ? 2 : 1;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(first[k], k == lit ? std::vector<std::string>{"#00ff00"} : std::vector<std::string>{"#336699"});
        EXPECT_EQ(BarFills(root["series"].at(1)), (std::vector<std::vector<std::string>>(3, {"#993366"})));
        details.UseHighlights = {0, 1};
        root = Parsed(parser, Model(ChartEntry("Bar", details, std::vector<BarChartData>{a, b}, BarChartFormat())));
        EXPECT_EQ(BarFills(root["series"].at(0)), (std::vector<std::vector<std::string>>(3, {"#336699"})))
            << "a highlight out of use";
    }
    // A position far past either end (a chart file may hold any float) is that end's bar.
    ChartBase far = Details("Bar");
    far.ColorHighlights = {0x00FF00, 0x0000FF};
    far.HighlightSlices = {1e30f, -1e30f};
    simdjson::dom::parser farParser;
    Element farRoot =
        Parsed(farParser, Model(ChartEntry("Bar", far, std::vector<BarChartData>{a, b}, BarChartFormat())));
    EXPECT_EQ(BarFills(farRoot["series"].at(0)),
              (std::vector<std::vector<std::string>>{{"#0000ff"}, {"#336699"}, {"#336699"}}));
    EXPECT_EQ(BarFills(farRoot["series"].at(1)),
              (std::vector<std::vector<std::string>>{{"#993366"}, {"#993366"}, {"#00ff00"}}));
    PieChartData pie;
    pie.Values = "=Sales!C:C";
    ChartBase details = Details("Pie");
    details.ColorHighlights = {-1, 0x00FF00};
    details.HighlightSlices = {0.0f, 1.0f};
    simdjson::dom::parser parser;
    Element root = Parsed(parser, Model(ChartEntry("Pie", details, std::vector<PieChartData>{pie}, PieChartFormat())));
    EXPECT_EQ(TextsOf(root["series"].at(0)["colors"]), (std::vector<std::string>{Step(0, 3), Step(1, 3), "#00ff00"}));
}

TEST_F(WebCharts, DataLabelsAreTheChartsLabelKindsInTheirFormats)
{
    struct Case {
        const char* name;
        std::function<ByteStream()> entry;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"bar values in their column's format", [] {
             BarChartData bar;
             bar.Values = "=Sales!B:B";
             BarChartFormat f;
             f.ShowLabels = true;
             return ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, f);
         }, {"1,234.50", "", "-20.00"}},
        {"bar values in the value axis' format when the column has none", [] {
             BarChartData bar;
             bar.Values = "={1.5, 2}";
             BarChartFormat f;
             f.ShowLabels = true;
             f.AxisY.LabelFormat = "0.0";
             return ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, f);
         }, {"1.5", "2.0"}},
        {"no bar labels unless shown", [] {
             BarChartData bar;
             bar.Values = "=Sales!B:B";
             return ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat());
         }, {}},
        {"line: the category then the value, on one line", [] {
             LinePlotData line;
             line.Values = "=Sales!C:C";
             line.Labels = "=Sales!A:A";
             LinePlotFormat f;
             f.LabelTypes = {1, 2, 0};
             f.PrimarySep = 2;
             return ChartEntry("LinePlot", Details("LinePlot"), std::vector<LinePlotData>{line}, f);
         }, {"North; 3", "South; 5", "East"}},
        {"line labels need a position", [] {
             LinePlotData line;
             line.Values = "=Sales!C:C";
             LinePlotFormat f;
             f.LabelTypes = {2, 0, 0};
             f.DataLabelPos = 0;
             return ChartEntry("LinePlot", Details("LinePlot"), std::vector<LinePlotData>{line}, f);
         }, {}},
        {"pie: the name over its share", [] {
             PieChartData pie;
             pie.Values = "={1, 3}";
             pie.Labels = "={a, b}";
             return ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, PieChartFormat());
         }, {"a\n25.00%", "b\n75.00%"}},
        {"pie: every share with the same decimals", [] {
             PieChartData pie;
             pie.Values = "={3, 7, 0}";
             pie.Labels = "={a, b, c}";
             return ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, PieChartFormat());
         }, {"a\n30.00%", "b\n70.00%", "c\n0.00%"}},
        {"scatter: y then x and the label, the secondary texts first", [] {
             ScatterPlotData points;
             points.XValues = "=Sales!C:C";
             points.YValues = "=Sales!B:B";
             points.Labels = "={p, q, r}";
             ScatterPlotFormat f;
             f.LabelTypes = {3, 2, 1};
             f.Reverse = true;
             return ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{points}, f);
         }, {"3, p, 1,234.50", "5, q", " r, -20.00"}},
        {"bubble: its size", [] {
             BubblePlotData bubbles;
             bubbles.XValues = "={1,2}";
             bubbles.YValues = "={1,2}";
             bubbles.ZValues = "={7,8}";
             BubblePlotFormat f;
             f.LabelTypes = {4, 0, 0};
             return ChartEntry("BubblePlot", Details("BubblePlot"), std::vector<BubblePlotData>{bubbles}, f);
         }, {"7", "8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(c.entry()));
        EXPECT_EQ(TextsOf(root["series"].at(0)["dataLabels"]), c.labels);
    }
}

TEST_F(WebCharts, TrendLinesAreTheLeastSquaresLineOfTheirPoints)
{
    // (1, 2), (2, 4), (3, 7): slope 2.5, intercept -2/3; a pair with a null is left out.
    ScatterPlotData points;
    points.XValues = "={1, 2, 3, 4}";
    points.YValues = "={2, 4, 7, }";
    points.EQOptions.ShowTrendline = true;
    points.EQOptions.RegressionL = {0xAA00AA, 2.0f, 0.5f};
    ScatterPlotData plain = points;
    plain.EQOptions.ShowTrendline = false;
    simdjson::dom::parser parser;
    Element root = Parsed(parser, Model(ChartEntry("ScatterPlot", Details("ScatterPlot"),
                                                    std::vector<ScatterPlotData>{points, plain}, ScatterPlotFormat())));
    Element trend = root["series"].at(0)["trend"];
    const std::vector<double> c = NumbersOf(trend["c"]);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0], -2.0 / 3.0, 1e-12);
    EXPECT_NEAR(c[1], 2.5, 1e-12);
    EXPECT_EQ(TextOf(trend["color"]), "#aa00aa");
    EXPECT_TRUE(root["series"].at(1)["trend"].is_null()) << "a series without one";
    // A line through one point has no slope: none is drawn.
    points.XValues = "={1}";
    points.YValues = "={2}";
    root = Parsed(parser, Model(ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{points},
                                           ScatterPlotFormat())));
    EXPECT_TRUE(root["series"].at(0)["trend"].is_null());
}

TEST_F(WebCharts, TheLegendKeepsItsPlaceAndLook)
{
    BarChartData bar;
    bar.Values = "=Sales!C:C";
    ChartBase details = Details("Bar");
    details.Legend.Pos = {0.25f, 0.5f};
    details.Legend.HasFill = false;
    details.Legend.Border = {0x123456, 2.0f, 1.0f};
    simdjson::dom::parser parser;
    Element root = Parsed(parser, Model(ChartEntry("Bar", details, std::vector<BarChartData>{bar}, BarChartFormat())));
    Element legend = root["legend"];
    bool shown = false;
    EXPECT_EQ(legend["show"].get(shown), simdjson::SUCCESS);
    EXPECT_TRUE(shown);
    double x = -1, y = -1;
    EXPECT_EQ(legend["x"].get(x), simdjson::SUCCESS);
    EXPECT_EQ(legend["y"].get(y), simdjson::SUCCESS);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_DOUBLE_EQ(y, 0.5);
    EXPECT_TRUE(legend["fill"].is_null()) << "no fill";
    EXPECT_EQ(TextOf(legend["border"]), "#123456");
}

TEST_F(WebCharts, WordsWithSentimentsTakeTheirSentimentsColours)
{
    WordCloudData words;
    words.Words = "={good, bad, plain, unknown}";
    words.Sents = "={0.5, -1, 0}";
    ChartBase details = Details("WordCloud");
    details.ColorTheme = {0xFF0000, 0xFF8800, 0x0088FF, 0x0000FF};
    const auto colour = [](std::vector<int> theme, float w) {
        Blocks::AutoBlendColorTheme(theme);
        return Hex(Blocks::ThemeScaleColour(Blocks::PrepareThemeScale(theme), 0.1f, std::clamp(w, 0.0f, 1.0f)));
    };
    const std::vector<int> up = {0x0088FF, 0x0088FF, 0x0000FF, 0x0000FF}, down = {0xFF8800, 0xFF8800, 0xFF0000, 0xFF0000};
    simdjson::dom::parser parser;
    Element root = Parsed(parser, Model(ChartEntry("WordCloud", details, std::vector<WordCloudData>{words},
                                                    WordCloudFormat())));
    // The word without a sentiment takes the middle of them, -0.25.
    EXPECT_EQ(TextsOf(root["series"].at(0)["colors"]),
              (std::vector<std::string>{colour(up, 0.5f), colour(down, 1.0f), colour(down, 0.0f), colour(down, 0.25f)}));
    EXPECT_NE(colour(up, 0.5f), colour(down, 0.5f)) << "the two scales differ";
}

// The value axes take the range and step the program computes for the
// chart over its values: the bars' values (their sums per category when
// stacked), the lines' values, and a scatter's or a bubble chart's x and y
// apart, each by its grid's settings.
TEST_F(WebCharts, ValueAxesRunOverTheRangeTheProgramGivesThem)
{
    // Amount is 1234.5, blank, -20 and Units 3, 5, blank.
    struct Case {
        const char* name;
        std::function<ByteStream()> entry;
        const char* axis;
        double lo, hi; // the values the program reads for the axis
        GridOptions grid;
    };
    GridOptions loose;
    loose.PreferZero = false;
    GridOptions fixed;
    fixed.AutoMax = false;
    fixed.MaxBound = 2000.0;
    const auto bubbleChart = [](const BubblePlotFormat& f) {
        BubblePlotData bubbles;
        bubbles.XValues = "=Sales!C:C";
        bubbles.YValues = "=Sales!B:B";
        bubbles.ZValues = "=Sales!C:C";
        return ChartEntry("BubblePlot", Details("BubblePlot"), std::vector<BubblePlotData>{bubbles}, f);
    };
    const Case cases[] = {
        {"bar", [] {
             BarChartData bar;
             bar.Values = "=Sales!B:B";
             return ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat());
         }, "y", -20, 1234.5, GridOptions()},
        {"stacked bars", [&] {
             BarChartData a, b;
             a.Values = "=Sales!B:B";
             b.Values = "=Sales!C:C";
             BarChartFormat f;
             f.StackedBar = true;
             f.GridlineY = fixed;
             return ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{a, b}, f);
         }, "y", -20, 1237.5, fixed},
        {"line", [&] {
             LinePlotData line;
             line.Values = "=Sales!C:C";
             LinePlotFormat f;
             f.GridlineY = loose;
             return ChartEntry("LinePlot", Details("LinePlot"), std::vector<LinePlotData>{line}, f);
         }, "y", 3, 5, loose},
        {"scatter x", [&] {
             ScatterPlotData points;
             points.XValues = "=Sales!C:C";
             points.YValues = "=Sales!B:B";
             ScatterPlotFormat f;
             f.GridlineX = loose;
             return ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{points}, f);
         }, "x", 3, 5, loose},
        {"scatter y", [&] {
             ScatterPlotData points;
             points.XValues = "=Sales!C:C";
             points.YValues = "=Sales!B:B";
             return ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{points},
                               ScatterPlotFormat());
         }, "y", -20, 1234.5, GridOptions()},
        {"bubble x", [&] {
             BubblePlotFormat f;
             f.GridlineX = loose;
             return bubbleChart(f);
         }, "x", 3, 5, loose},
        {"bubble y", [&] {
             BubblePlotFormat f;
             f.GridlineY = fixed;
             return bubbleChart(f);
         }, "y", -20, 1234.5, fixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(c.entry()));
        const ValueAxisSpan span = ValueAxisRange(c.lo, c.hi, c.grid);
        Element axis = root[c.axis];
        EXPECT_DOUBLE_EQ(axis["lo"].get_double().value(), span.lo);
        EXPECT_DOUBLE_EQ(axis["hi"].get_double().value(), span.hi);
        EXPECT_DOUBLE_EQ(axis["step"].get_double().value(), span.step);
        EXPECT_EQ(NumbersOf(axis["ticks"]), ValueAxisTicks(span, 1000));
        EXPECT_LE(span.lo, c.lo);
        EXPECT_GE(span.hi, c.hi) << "every value inside its axis";
    }
    // A bar's category axis has no range of values.
    BarChartData bar;
    bar.Values = "=Sales!B:B";
    simdjson::dom::parser parser;
    Element root = Parsed(parser, Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat())));
    double lo = 0;
    EXPECT_NE(root["x"]["lo"].get(lo), simdjson::SUCCESS);
}

using tarvo::test::DaySerial;

// A line whose labels are dates (a table's date column, a worksheet's range
// in a date format) or a worksheet's numbers gets an axis of those dates or
// values, as the program's line does: each point at its label, the date
// ticks stepped by days, months or years, labelled in the labels' format;
// labels of text keep a category axis.
TEST_F(WebCharts, ALineOverDatesOrNumbersHasAnAxisOfThem)
{
    DataServer::EvaluatedDocument evaluated;
    auto& cells = evaluated.worksheets["W"].cells;
    const double jan1 = DaySerial(2024, 1, 1), jan15 = DaySerial(2024, 1, 15), mar10 = DaySerial(2024, 3, 10);
    const double dates[] = {jan1, jan15, mar10};
    for (int64_t row = 0; row < 3; ++row) {
        cells[{0, row}] = {SLib::STR_FromNum(dates[row]), "", "", "m/d/yyyy"};
        cells[{1, row}] = {std::to_string(2 * row * row + 2), "", "", ""};
        cells[{2, row}] = {"word" + std::to_string(row), "", "", ""};
        cells[{3, row}] = {std::to_string(row), "", "", "0.0"};
    }
    GridOptions fixedStart;
    fixedStart.AutoMin = false;
    fixedStart.MinBound = DaySerial(2023, 12, 1);
    GridOptions byMonths;
    byMonths.GridBase = 'M';
    struct Case {
        const char* name;
        const char* labels;
        GridOptions grid;
        int type; // 0 categories, 1 values, 2 dates
        std::vector<double> values;
        std::vector<std::string> firstLabels; // the first tick labels
    };
    const Case cases[] = {
        {"a table's dates", "=Days!A:A", GridOptions(), 2, {jan1, jan15, mar10}, {"01/01/2024", "01/15/2024"}},
        {"a table's dates from a fixed start", "=Days!A:A", fixedStart, 2, {jan1, jan15, mar10}, {"12/01/2023"}},
        {"a table's dates spaced by months", "=Days!A:A", byMonths, 2, {jan1, jan15, mar10}, {"01/01/2024", "01/15/2024"}},
        {"a worksheet's dates", "=W!A1:A3", GridOptions(), 2, {jan1, jan15, mar10}, {"1/1/2024", "1/15/2024"}},
        {"a worksheet's numbers", "=W!B1:B3", GridOptions(), 1, {2, 4, 10}, {"2"}},
        {"a worksheet's numbers in a format", "=W!D1:D3", GridOptions(), 1, {0, 1, 2}, {"0.0"}},
        {"a worksheet's words", "=W!C1:C3", GridOptions(), 0, {}, {}},
        {"a table's words", "=Sales!A:A", GridOptions(), 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinePlotData line;
        line.Values = "={1,2,3}";
        line.Labels = c.labels;
        LinePlotFormat f;
        f.GridlineX = c.grid;
        simdjson::dom::parser parser;
        const std::string model =
            Model(ChartEntry("LinePlot", Details("LinePlot"), std::vector<LinePlotData>{line}, f), &evaluated);
        SCOPED_TRACE(model);
        Element root = Parsed(parser, model);
        EXPECT_EQ(TextOf(root["why"]), "");
        Element x = root["x"];
        simdjson::dom::array list;
        if (c.type == 0) {
            // A category axis: the points at their indexes, a tick at each
            // category and one past the last, unlabelled.
            ExpectNumbers(NumbersOf(x["values"]), {0, 1, 2});
            ExpectNumbers(NumbersOf(x["ticks"]), {0, 1, 2, 3});
            EXPECT_EQ(TextsOf(x["tickLabels"]).back(), "");
            continue;
        }
        // On an axis spaced by months each date stands as far along as its
        // months are, as the program draws it.
        const double lo = *std::min_element(c.values.begin(), c.values.end());
        const double hi = *std::max_element(c.values.begin(), c.values.end());
        const double from = c.grid.AutoMin ? lo : c.grid.MinBound;
        const bool months = c.type == 2 && c.grid.GridBase == 'M';
        const auto place = [&](double v) { return months ? DatePlace(v, 'M', from, hi, DateUnitsBetween('M', from, hi)) : v; };
        std::vector<double> values;
        for (double v : c.values)
            values.push_back(place(v));
        if (months)
            EXPECT_GT(std::fabs(values[1] - jan15), 0.3) << "15 January is placed by its month's share";
        ExpectNumbers(NumbersOf(x["values"]), values);
        const std::vector<double> ticks = NumbersOf(x["ticks"]);
        const std::vector<std::string> labels = TextsOf(x["tickLabels"]);
        // The program's own ticks for the same values.
        GridOptions grid = c.grid;
        grid.Type = c.type;
        grid.PreferZero = false;
        std::vector<double> expected, minors;
        if (c.type == 2) {
            DateAxisTicks(grid, from, hi, AxisDivisions(from, hi, grid.Divisions), expected, minors, 1000);
            for (double& v : expected)
                v = place(v);
            EXPECT_DOUBLE_EQ(x["lo"].get_double().value(), from);
            EXPECT_DOUBLE_EQ(x["hi"].get_double().value(), hi);
        } else {
            expected = ValueAxisTicks(ValueAxisRange(lo, hi, grid), 1000);
        }
        EXPECT_EQ(ticks, expected);
        ASSERT_EQ(labels.size(), ticks.size());
        for (size_t k = 0; k < c.firstLabels.size(); ++k)
            EXPECT_EQ(labels[k], c.firstLabels[k]) << "tick " << k;
    }
}

// Text categories of a line: the axis runs from 0 to past the last
// category, the points at their indexes, with the window's ticks of it,
// each labelled with the category at its nearest index (halves to the even
// one) and the one past the last unlabelled; the ticks a major unit apart
// when there are more categories than divisions, not one per category.
TEST_F(WebCharts, ALineOverTextCategoriesHasTheWindowsTicksOfThem)
{
    const auto names = [](int n) {
        std::string list = "={";
        for (int k = 1; k <= n; ++k)
            list += std::string(k > 1 ? "," : "") + "\"C" + std::to_string(k) + "\"";
        return list + "}";
    };
    const auto ones = [](int n) {
        std::string list = "={";
        for (int k = 1; k <= n; ++k)
            list += std::string(k > 1 ? "," : "") + std::to_string(k % 7);
        return list + "}";
    };
    GridOptions bySevens;
    bySevens.AutoMajor = false;
    bySevens.MajorUnit = 7;
    std::vector<double> sevens;
    for (int t = 0; t < 200; t += 7)
        sevens.push_back(t);
    sevens.push_back(200);
    struct Case {
        const char* name;
        int categories;
        GridOptions grid;
        std::vector<double> ticks; // empty: a major unit apart from 0 to the end
    };
    const Case cases[] = {
        {"one category, its tick in its middle", 1, GridOptions(), {0.5}},
        {"three categories, a tick each", 3, GridOptions(), {0, 1, 2, 3}},
        {"200 categories", 200, GridOptions(), {}},
        {"200 categories seven apart", 200, bySevens, sevens},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinePlotData line;
        line.Values = ones(c.categories);
        line.Labels = names(c.categories);
        LinePlotFormat f;
        f.GridlineX = c.grid;
        simdjson::dom::parser parser;
        const std::string model = Model(ChartEntry("LinePlot", Details("LinePlot"), std::vector<LinePlotData>{line}, f),
                                        nullptr, {900, 400});
        Element x = Parsed(parser, model)["x"];
        std::vector<double> places;
        for (int k = 0; k < c.categories; ++k)
            places.push_back(k);
        ExpectNumbers(NumbersOf(x["values"]), places);
        EXPECT_EQ(x["lo"].get_double().value(), 0.0);
        EXPECT_EQ(x["hi"].get_double().value(), double(c.categories));
        const std::vector<double> ticks = NumbersOf(x["ticks"]);
        const std::vector<std::string> labels = TextsOf(x["tickLabels"]);
        ASSERT_EQ(labels.size(), ticks.size()) << model;
        if (!c.ticks.empty()) {
            ExpectNumbers(ticks, c.ticks);
        } else {
            ASSERT_GE(ticks.size(), 3u) << model;
            EXPECT_LT(ticks.size(), 60u) << "not a tick per category";
            const double unit = ticks[1] - ticks[0];
            EXPECT_EQ(unit, std::round(unit)) << "whole categories apart";
            EXPECT_EQ(ticks.front(), 0.0);
            EXPECT_EQ(ticks.back(), 200.0);
            for (size_t i = 1; i + 1 < ticks.size(); ++i)
                EXPECT_EQ(ticks[i] - ticks[i - 1], unit) << i;
        }
        for (size_t i = 0; i < ticks.size(); ++i) {
            const double k = std::nearbyint(ticks[i]);
            EXPECT_EQ(labels[i], k < c.categories ? "C" + std::to_string(int(k) + 1) : std::string()) << ticks[i];
        }
    }
}

// A line's text categories label its ticks in the axis' label format, as
// the window's axis writes them: a text a number format reads as a date is
// written as one.
TEST_F(WebCharts, ALinesTextCategoriesTakeTheAxisLabelFormat)
{
    const struct {
        const char* format;
        std::vector<std::string> labels;
    } cases[] = {{"", {"45000", "45001", "45002", ""}}, {"d mmm", {"15 Mar", "16 Mar", "17 Mar", ""}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        LinePlotData line;
        line.Values = "={1, 2, 3}";
        line.Labels = "={\"45000\", \"45001\", \"45002\"}";
        LinePlotFormat f;
        f.AxisX.LabelFormat = c.format;
        simdjson::dom::parser parser;
        const std::string model = Model(ChartEntry("LinePlot", Details("LinePlot"), std::vector<LinePlotData>{line}, f),
                                        nullptr, {900, 400});
        Element x = Parsed(parser, model)["x"];
        EXPECT_EQ(TextsOf(x["tickLabels"]), c.labels) << model;
    }
}

// Labels the window turns come with their angle for the page to draw them
// at and take the room turned labels take: a quarter turn along the bottom
// takes the labels' length below the plot in place of their height, and
// their height beside it in place of half their length; up the left of a
// horizontal chart it takes less room beside the plot. A turn too small to
// show is sent as it is and takes the level labels' room.
TEST_F(WebCharts, TurnedAxisLabelsComeWithTheirAngleAndTheirRoom)
{
    std::string names = "={", values = "={";
    for (int k = 1; k <= 101; ++k) {
        names += std::string(k > 1 ? "," : "") + "\"Region " + std::to_string(k) + "\"";
        values += std::string(k > 1 ? "," : "") + std::to_string(k % 9);
    }
    struct Drawn {
        float angles[2];
        double left, right, bottom; // from the room's edges in to the plot
        size_t labels;
    };
    const auto drawn = [&](float rotation, bool horizontal) {
        BarChartData bar;
        bar.Values = values + "}";
        bar.Labels = names + "}";
        BarChartFormat f;
        f.HorizontalBar = horizontal;
        f.AxisX.LabelRotation = rotation;
        simdjson::dom::parser parser;
        const std::string model =
            Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, f), nullptr, {900, 500});
        Element root = Parsed(parser, model);
        Element p = root["plot"];
        const std::vector<double> angles = NumbersOf(p["labelAngles"]);
        EXPECT_EQ(angles.size(), 2u) << model;
        return Drawn{{angles.size() == 2 ? float(angles[0]) : NAN, angles.size() == 2 ? float(angles[1]) : NAN},
                     p["left"].get_double().value(),
                     NumbersOf(p["room"])[0] - p["right"].get_double().value(),
                     NumbersOf(p["room"])[1] - p["bottom"].get_double().value(),
                     TextsOf(root["series"].at(0)["labels"]).size()};
    };
    const Drawn level = drawn(0.0f, false), quarter = drawn(1.0f, false), slant = drawn(-0.5f, false),
                slight = drawn(0.0000001f, false);
    EXPECT_EQ(level.labels, 101u) << "every category labelled";
    const struct {
        const char* name;
        Drawn got;
        float bottom, left;
    } angles[] = {{"level", level, 0.0f, 0.0f},
                  {"a quarter turn", quarter, 1.5707964f, 0.0f},
                  {"an eighth turn up", slant, -0.7853982f, 0.0f},
                  {"a turn too small to show", slight, 0.0000001f * 90.0f * 0.017453292f, 0.0f}};
    for (const auto& c : angles) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.got.angles[0], c.bottom);
        EXPECT_FLOAT_EQ(c.got.angles[1], c.left);
    }
    EXPECT_GT(quarter.bottom - level.bottom, 20.0) << "the labels' length below";
    // A line is as high as the label font's size; a turned label hangs from
    // the middle of its edge, half a line below the tick's end.
    const double line = BarChartFormat().AxisX.LabelFont.Size;
    EXPECT_NEAR(quarter.bottom - level.bottom, 2.0 * (level.right - quarter.right) + line / 2.0, 0.01)
        << "length less height, and the half line it hangs by, below; half of length less height beside";
    EXPECT_GT(slant.bottom, level.bottom);
    EXPECT_LT(slant.bottom, quarter.bottom);
    EXPECT_FLOAT_EQ(float(slight.bottom), float(level.bottom));
    EXPECT_FLOAT_EQ(float(slight.right), float(level.right));

    const Drawn across = drawn(0.0f, true), turned = drawn(1.0f, true);
    EXPECT_FLOAT_EQ(turned.angles[1], 1.5707964f) << "up the left";
    EXPECT_FLOAT_EQ(turned.angles[0], 0.0f);
    EXPECT_LT(turned.left, across.left - 20.0) << "a line's height beside the plot, not a label's length";
}


// Each axis' labels come placed from their ticks as the window places
// them by their alignment: a category's label along its bar's span, a
// tick's label along the bottom by its own width, the labels at the left
// by the widest of them, which is also the column they start in; the
// categories up the left of a horizontal chart end at their ticks.
TEST_F(WebCharts, AxisLabelsArePlacedFromTheirTicksByTheirAlignment)
{
    struct Case {
        const char* name;
        const char* type;
        bool horizontal;
        float xAlign, yAlign; // -1 to 1, the window's default 0
        // Expected, with the plot's category span (pixels) and the column:
        // the bottom's [pixels, share of the own width], the left's pixels.
        std::function<std::vector<double>(double span, double column, double size)> want;
        bool column;
    };
    const Case cases[] = {
        {"defaults", "Bar", false, 0.0f, 0.0f, [](double, double, double) { return std::vector<double>{0, 0, 0}; }, true},
        {"categories from their start", "Bar", false, -1.0f, 0.0f,
         [](double span, double, double) { return std::vector<double>{-span / 2, 0, 0}; }, true},
        {"values at their ends", "Bar", false, 0.0f, 1.0f,
         [](double, double column, double size) { return std::vector<double>{0, 0, column - size / 2}; }, true},
        {"categories up the left from their end", "Bar", true, 1.0f, 0.0f,
         [](double span, double, double size) { return std::vector<double>{0, 0, span / 2 - size / 2}; }, false},
        {"points a quarter of the way", "ScatterPlot", false, 0.5f, -0.5f,
         [](double, double column, double size) { return std::vector<double>{0, 0.5, (-column + (2 * column - size) * 0.25) + size / 2}; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string model;
        float size = 0;
        if (std::string(c.type) == "Bar") {
            const BarChartData bar = ThreeRegions();
            BarChartFormat f;
            f.HorizontalBar = c.horizontal;
            f.AxisX.LabelAlign = c.xAlign;
            f.AxisY.LabelAlign = c.yAlign;
            f.AxisX.LabelRotation = 1.0f;
            size = c.horizontal ? f.AxisX.LabelFont.Size : f.AxisY.LabelFont.Size;
            model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, f), nullptr, {900, 500});
        } else {
            ScatterPlotData points;
            points.XValues = "={1, 3}";
            points.YValues = "={1200, 4400}";
            ScatterPlotFormat f;
            f.AxisX.LabelAlign = c.xAlign;
            f.AxisY.LabelAlign = c.yAlign;
            size = f.AxisY.LabelFont.Size;
            model = Model(ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{points}, f),
                          nullptr, {900, 500});
        }
        simdjson::dom::parser parser;
        Element root = Parsed(parser, model);
        Element p = root["plot"];
        double span = 0;
        if (std::string(c.type) == "Bar") {
            Element slots = root["slots"];
            const double share = slots["perGroup"].get_int64().value() * slots["width"].get_double().value() +
                                 (slots["perGroup"].get_int64().value() - 1) * slots["inner"].get_double().value();
            span = share * (c.horizontal ? p["bottom"].get_double().value() - p["top"].get_double().value()
                                         : p["right"].get_double().value() - p["left"].get_double().value());
            ASSERT_GT(span, 10.0) << model;
        }
        const double column = p["labelColumn"].get_double().value();
        if (c.column)
            EXPECT_GT(column, size) << "as wide as the widest value label: " << model;
        else
            EXPECT_EQ(column, 0.0) << "each category ending at its tick";
        const std::vector<double> want = c.want(span, column, size);
        const std::vector<double> bottom = NumbersOf(p["labelPlaces"].at(0)), left = NumbersOf(p["labelPlaces"].at(1));
        ASSERT_EQ(bottom.size(), 2u) << model;
        ASSERT_EQ(left.size(), 2u) << model;
        EXPECT_NEAR(bottom[0], want[0], 0.01) << model;
        EXPECT_NEAR(bottom[1], want[1], 1e-6);
        EXPECT_NEAR(left[0], want[2], 0.01) << model;
        EXPECT_EQ(left[1], 0.0);
    }
}

// A Venn diagram's circles and the places of its set labels and region
// numbers are the program's for the same sets: a triangle of three, a row of
// three apart, two overlapping, a rotation (the regions and names in their
// turned places) and a mirrored triangle.
TEST_F(WebCharts, AVennPlacesItsCirclesAndTextsAsTheProgramDoes)
{
    struct Case {
        const char* name;
        std::vector<std::string> sets;
        int rotate;
        bool flip;
        std::vector<std::string> names; // the circles' names in their places
        size_t labels, numbers;          // set labels and region numbers placed
        std::vector<int32_t> counts;     // the counts in their places
    };
    // Rows in A, B, C: every region of three holds one row or more.
    const std::vector<std::string> all = {"={1,0,0,1,0,1,1,1}", "={0,1,0,1,1,0,1,0}", "={0,0,1,0,1,1,1,0}"};
    const Case cases[] = {
        {"a triangle", all, 0, false, {"A", "B", "C"}, 3, 7, {2, 1, 1, 1, 1, 1, 1}},
        {"a turned triangle", all, 1, false, {"C", "A", "B"}, 3, 7, {1, 2, 1, 1, 1, 1, 1}},
        {"a mirrored triangle", all, 0, true, {"A", "B", "C"}, 3, 7, {2, 1, 1, 1, 1, 1, 1}},
        {"a row apart", {"={1,0,0}", "={0,1,0}", "={0,0,1}"}, 0, false, {"A", "B", "C"}, 3, 3, {1, 1, 1, 0, 0, 0, 0}},
        {"two overlapping", {"={1,1,0,1}", "={0,1,1,1}", ""}, 0, false, {"A", "B"}, 2, 3, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VennData sets;
        sets.Values = c.sets;
        sets.Labels = "={A, B, C}";
        VennFormat f;
        f.RotateIndex = c.rotate;
        f.FlipVenn3 = c.flip;
        f.LabelShift = 0.25f;
        f.LabelTypes = {1, 2};
        simdjson::dom::parser parser;
        const std::string model = Model(ChartEntry("Venn", Details("Venn"), std::vector<VennData>{sets}, f));
        SCOPED_TRACE(model);
        Element root = Parsed(parser, model);
        EXPECT_EQ(TextsOf(root["sets"]), c.names);

        // The program's diagram for the counts in their places.
        const VennCircles circles = c.counts.size() == 7 ? VennThreeCircles(c.counts, 1.0f, c.flip, false, {})
                                                          : VennTwoCircles(c.counts, 1.0f, {});
        simdjson::dom::array drawn = root["circles"].get_array();
        ASSERT_EQ(drawn.size(), circles.radii.size());
        size_t i = 0;
        for (Element circle : drawn) {
            EXPECT_NEAR(circle["x"].get_double().value(), circles.centres[i].x, 1e-3) << "circle " << i;
            EXPECT_NEAR(circle["y"].get_double().value(), circles.centres[i].y, 1e-3) << "circle " << i;
            EXPECT_NEAR(circle["r"].get_double().value(), circles.radii[i], 1e-3) << "circle " << i;
            ++i;
        }
        const std::vector<VennText> texts = VennTexts(circles, c.counts, 0.25f, c.flip, 1e-10);
        simdjson::dom::array placed = root["texts"].get_array();
        ASSERT_EQ(placed.size(), texts.size());
        size_t labels = 0, numbers = 0, k = 0;
        for (Element t : placed) {
            const VennText& want = texts[k++];
            EXPECT_EQ(t["circle"].get_int64().value(), want.circle);
            EXPECT_EQ(t["position"].get_int64().value(), want.position);
            const std::vector<double> at = NumbersOf(t["at"]), shares = NumbersOf(t["shares"]);
            ASSERT_EQ(at.size(), 2u);
            EXPECT_NEAR(at[0], want.at.x, 1e-3);
            EXPECT_NEAR(at[1], want.at.y, 1e-3);
            EXPECT_EQ(shares, (std::vector<double>{want.shares.x, want.shares.y}));
            const std::vector<std::string> lines = TextsOf(t["lines"]);
            if (want.circle >= 0) {
                ++labels;
                // The set's name, then its total, as the label kinds ask.
                std::string joined;
                for (const std::string& line : lines)
                    joined += line + "\n";
                const std::string name = c.names[size_t(want.circle)];
                const std::string total = std::to_string(VennSetTotal(c.counts, want.circle));
                EXPECT_EQ(joined.rfind(name, 0), 0u) << joined;
                EXPECT_NE(joined.find(total, name.size()), std::string::npos) << joined;
            } else {
                ++numbers;
                EXPECT_EQ(lines, std::vector<std::string>{std::to_string(c.counts[size_t(want.position)])});
            }
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(numbers, c.numbers);
    }
}

// The page gets the gap the program leaves between two slices as the
// window's angle: a length of the first of the chart's gaps taken off each
// end of each slice at the rim, over the rim's whole turn, the same in any
// room (the rim and the length scale alike); none for one slice.
TEST_F(WebCharts, APieSendsTheGapBetweenItsSlicesAsTheWindowsAngle)
{
    struct Case {
        const char* values;
        std::vector<float> gaps;
        double length; // at scale 1
    };
    const Case cases[] = {
        {"={1, 2, 3}", {2.0f, 2.0f, 0.0f}, double(0.02f) * 2.0 * 360.0},
        {"={1, 2, 3}", {}, double(0.02f) * double(0.1f) * 360.0},
        {"={1, 2, 3}", {0.0f}, 0.0},
        {"={5}", {2.0f, 2.0f, 0.0f}, 0.0},
        {"={1, 2, 3}", {-3.0f}, 0.0},
    };
    const DataServer::ChartRoom rooms[] = {{}, {300.0f, 200.0f}, {1200.0f, 900.0f}};
    for (const Case& c : cases)
        for (const DataServer::ChartRoom& room : rooms) {
            PieChartData pie;
            pie.Values = c.values;
            ChartBase details = Details("Pie");
            details.Gaps = c.gaps;
            std::vector<std::pair<std::string, ByteStream>> charts;
            charts.emplace_back("P", ChartEntry("Pie", details, std::vector<PieChartData>{pie}, PieChartFormat()));
            const DataServer::DashboardDocument document = Document(std::move(charts));
            DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
            simdjson::dom::parser parser;
            const Element root = Parsed(parser, DataServer::ChartPaneJson(document, "P", live, room));
            const double gap0 = c.gaps.empty() ? double(0.1f) : double(c.gaps.front());
            const double rim = (1 + double(0.006667f * float(gap0))) * std::min(details.Layout.Width, details.Layout.Height) / 2;
            EXPECT_NEAR(root["gap"].get_double().value(), c.length / (2 * std::acos(-1.0) * rim), 1e-6)
                << c.values << " with " << c.gaps.size() << " gaps in a room of " << room.width;
        }
}

// A pie's slice is highlighted where the program's pie highlights it: the
// slice whose share of the turn the highlight's place falls in, past its
// start and up to its end, the second highlight over the first.
TEST_F(WebCharts, ASliceIsHighlightedWhereTheProgramsPieHighlightsIt)
{
    struct Case {
        const char* name;
        std::vector<float> at;
        std::vector<int> use;
        std::vector<int> lit; // the highlight of each of the four slices, -1 none
    };
    const Case cases[] = {
        {"at a slice's end", {0.5f, 0.0f}, {1, 0}, {-1, 0, -1, -1}},
        {"just past a slice's start", {0.26f, 0.0f}, {1, 0}, {-1, 0, -1, -1}},
        {"at the very start nothing", {0.0f, 0.0f}, {1, 1}, {-1, -1, -1, -1}},
        {"at the end the last", {1.0f, 0.0f}, {1, 0}, {-1, -1, -1, 0}},
        {"two on one slice: the second", {0.6f, 0.7f}, {1, 1}, {-1, -1, 1, -1}},
        {"two apart", {0.1f, 0.9f}, {1, 1}, {0, -1, -1, 1}},
        {"one out of use", {0.1f, 0.9f}, {0, 1}, {-1, -1, -1, 1}},
        {"past the end nothing", {1.5f, -0.2f}, {1, 1}, {-1, -1, -1, -1}},
    };
    const std::vector<int> colours = {0x00FF00, 0xFF00FF};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PieChartData pie;
        pie.Values = "={1, 2, 3, 4}";
        ChartBase details = Details("Pie");
        details.ColorHighlights = colours;
        details.HighlightSlices = c.at;
        details.UseHighlights = c.use;
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(ChartEntry("Pie", details, std::vector<PieChartData>{pie}, PieChartFormat())));
        std::vector<std::string> expected;
        for (size_t k = 0; k < 4; ++k)
            expected.push_back(c.lit[k] < 0 ? Step(k, 4) : Hex(colours[size_t(c.lit[k])]));
        EXPECT_EQ(TextsOf(root["series"].at(0)["colors"]), expected);
    }
}

// The page gets the bars' places as the program spaces them along their
// axis: the size and gaps the chart keeps, or those it fits to its number
// of series and values.
TEST_F(WebCharts, BarsAreSpacedAsTheProgramSpacesThem)
{
    struct Case {
        const char* name;
        size_t series;
        bool fit, stacked;
        int groupType;
    };
    const Case cases[] = {
        {"one series fitted", 1, true, false, 0},
        {"two series fitted", 2, true, false, 0},
        {"its own size and gaps", 2, false, false, 0},
        {"stacked", 2, false, true, 0},
        {"grouped by series", 2, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarChartData bar;
        bar.Values = "=Sales!C:C"; // three values
        std::vector<BarChartData> bars(c.series, bar);
        BarChartFormat f;
        f.AutoFit = c.fit;
        f.BarSize = 0.4f;
        f.StackedBar = c.stacked;
        ChartBase details = Details("Bar");
        details.Gaps = {0.3f, 0.6f};
        details.GroupType = c.groupType;
        float size = f.BarSize;
        std::vector<float> gaps = details.Gaps;
        if (c.fit)
            BarAutoFit(c.series, 3, size, gaps);
        const BarSpacing expected = BarSlots(1.0, int(c.series), 3, c.stacked, c.groupType, size, gaps);
        simdjson::dom::parser parser;
        Element slots = Parsed(parser, Model(ChartEntry("Bar", details, bars, f)))["slots"];
        EXPECT_DOUBLE_EQ(slots["width"].get_double().value(), expected.width);
        EXPECT_DOUBLE_EQ(slots["inner"].get_double().value(), expected.inner);
        EXPECT_DOUBLE_EQ(slots["between"].get_double().value(), expected.between);
        EXPECT_DOUBLE_EQ(slots["start"].get_double().value(), expected.start);
        EXPECT_EQ(slots["groups"].get_int64().value(), expected.groups);
        EXPECT_EQ(slots["perGroup"].get_int64().value(), expected.perGroup);
        EXPECT_EQ(slots["byCategory"].get_bool().value(), c.stacked || c.groupType != 1);
        if (c.fit)
            EXPECT_NE(size, f.BarSize) << "the fitted size, not the kept one";
    }
}

// A bar chart's categories are labelled as the program's axis labels them:
// by the first series that has labels (a series without values has none),
// in the category axis' label format, over the longest series' bars; the
// first series' labels no longer stand in for them.
TEST_F(WebCharts, BarCategoriesAreTheLabelSeriesInTheAxisFormat)
{
    BarChartData none, dated, words;
    dated.Values = words.Values = "={4, 5, 6}";
    dated.Labels = "={45000, 45001, 45002}";
    words.Labels = "={\"north\", \"south\", \"east\"}";
    BarChartData shorter;
    shorter.Values = "={1, 2}";
    shorter.Labels = "={\"a\", \"b\"}";
    const struct {
        const char* name;
        std::vector<BarChartData> bars;
        const char* format;
        std::vector<std::string> categories;
    } cases[] = {
        {"the second series labels", {none, dated}, "d mmm", {"15 Mar", "16 Mar", "17 Mar"}},
        {"texts as they stand", {words}, "0.00", {"north", "south", "east"}},
        {"no format", {dated, words}, "", {"45000", "45001", "45002"}},
        {"fewer labels than bars", {shorter, words}, "", {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool horizontal : {false, true}) {
            BarChartFormat f;
            f.AxisX.LabelFormat = c.format;
            f.HorizontalBar = horizontal;
            simdjson::dom::parser parser;
            Element root = Parsed(parser, Model(ChartEntry("Bar", Details("Bar"), c.bars, f)));
            std::vector<std::string> categories = TextsOf(root["x"]["categories"]);
            // A tick past the last category, unlabelled, may close the list.
            ASSERT_GE(categories.size(), c.categories.size()) << horizontal;
            EXPECT_TRUE(std::all_of(categories.begin() + std::ptrdiff_t(c.categories.size()), categories.end(),
                                    [](const std::string& t) { return t.empty(); }));
            categories.resize(c.categories.size());
            EXPECT_EQ(categories, c.categories) << horizontal;
        }
    }
}

// Level labels along the bottom come with where each starts from its tick,
// as the window shifts them by their alignment: a category's label at its
// alignment along its bar, a value's along twice its own width centred on
// its tick; turned labels come without.
TEST_F(WebCharts, LevelBottomLabelsComeWithTheirStarts)
{
    const auto starts = [&](const std::string& model) {
        simdjson::dom::parser parser;
        std::map<std::string, double> out;
        for (Element pair : Parsed(parser, model)["plot"]["labelStarts"].get_array())
            out[std::string(pair.at(0).get_string().value())] = pair.at(1).get_double().value();
        return out;
    };
    const auto bars = [&](float align, float rotation, double* span) {
        const BarChartData bar = ThreeRegions();
        BarChartFormat f;
        f.AxisX.LabelAlign = align;
        f.AxisX.LabelRotation = rotation;
        const std::string model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, f), nullptr,
                                        {900, 500});
        simdjson::dom::parser parser;
        Element root = Parsed(parser, model);
        *span = root["slots"]["width"].get_double().value() *
                (root["plot"]["right"].get_double().value() - root["plot"]["left"].get_double().value());
        return starts(model);
    };
    double span = 0;
    const std::map<std::string, double> first = bars(-1.0f, 0.0f, &span), middle = bars(0.0f, 0.0f, &span),
                                        last = bars(1.0f, 0.0f, &span);
    ASSERT_EQ(middle.size(), 3u);
    for (const auto& [text, start] : middle) {
        SCOPED_TRACE(text);
        const double w = -2 * start;
        EXPECT_GT(w, 10.0) << "centred on the tick";
        ASSERT_GT(span, w + 10);
        EXPECT_NEAR(first.at(text), -span / 2, 0.01) << "at its bar's start";
        EXPECT_NEAR(last.at(text), span / 2 - w, 0.01) << "ending at its bar's end";
    }
    EXPECT_TRUE(bars(-1.0f, 1.0f, &span).empty()) << "turned labels are placed by their pivot";

    // A scatter's values along twice their width.
    const auto points = [&](float align) {
        ScatterPlotData p;
        p.XValues = "={1, 300}";
        p.YValues = "={2, 4}";
        ScatterPlotFormat f;
        f.AxisX.LabelAlign = align;
        return starts(Model(ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{p}, f),
                            nullptr, {900, 500}));
    };
    const std::map<std::string, double> left = points(-1.0f), centred = points(0.0f), right = points(1.0f);
    ASSERT_GE(centred.size(), 3u);
    std::set<double> widths;
    for (const auto& [text, start] : centred) {
        SCOPED_TRACE(text);
        widths.insert(std::round(start));
        EXPECT_LT(start, 0.0);
        EXPECT_NEAR(left.at(text), 2 * start, 0.01) << "ending at its tick";
        EXPECT_NEAR(right.at(text), 0.0, 0.01) << "starting at its tick";
    }
    EXPECT_GT(widths.size(), 1u) << "each by its own width";
}

// A bar chart of more categories than a thousand labels them as the
// window's axis does, not the first thousand alone: a room wide enough for
// a bar a pixel labels every one of them; a narrower one folds its bars
// and keeps the labels its axis can show apart, from the first category to
// near the last, in their order.
TEST_F(WebCharts, BarCategoriesPastAThousandAreAllLabelled)
{
    for (const int count : {1001, 1503}) {
        SCOPED_TRACE(count);
        BarChartData bars;
        std::string values = "={", labels = "={";
        for (int k = 0; k < count; ++k) {
            values += std::string(k ? "," : "") + std::to_string(k % 9 + 1);
            labels += std::string(k ? "," : "") + "\"K" + std::to_string(k) + "\"";
        }
        bars.Values = values + "}";
        bars.Labels = labels + "}";
        const auto entry = [&] {
            return ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bars}, BarChartFormat());
        };
        {
            simdjson::dom::parser parser;
            Element root = Parsed(parser, Model(entry(), nullptr, {6000.0f, 400.0f}));
            EXPECT_EQ(root["folded"].error(), simdjson::NO_SUCH_FIELD) << "a bar wider than a pixel";
            const std::vector<std::string> categories = TextsOf(root["x"]["categories"]);
            ASSERT_GE(categories.size(), size_t(count));
            for (int k = 0; k < count; ++k)
                ASSERT_EQ(categories[size_t(k)], "K" + std::to_string(k)) << k;
        }
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(entry(), nullptr, {533.0f, 300.0f}));
        double pixels = 0.0;
        ASSERT_EQ(root["folded"]["pixels"].get(pixels), simdjson::SUCCESS);
        const std::vector<std::string> categories = TextsOf(root["x"]["categories"]);
        ASSERT_GE(categories.size(), 3u);
        EXPECT_LT(categories.size(), size_t(pixels / 10.0));
        EXPECT_EQ(categories.front(), "K0");
        int last = -1;
        for (const std::string& name : categories) {
            ASSERT_EQ(name.substr(0, 1), "K");
            EXPECT_GT(std::stoi(name.substr(1)), last);
            last = std::stoi(name.substr(1));
        }
        EXPECT_GE(last, count * 4 / 5) << "to near the axis' end";
    }
}

// Each tick of a value axis is labelled as the program labels it: the
// value in the axis' number format, in "General" without one.
TEST_F(WebCharts, TicksAreLabelledInTheAxisFormat)
{
    struct Case {
        const char* name;
        const char* values;
        const char* format;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"whole steps", "={12, 44}", "", {"0", "10", "20", "30", "40", "50"}},
        {"quarter steps", "={1, 2}", "", {"0", "0.5", "1", "1.5", "2", "2.5"}},
        {"a format of its own", "={12, 44}", "#,##0.0\" k\"", {"0.0 k", "10.0 k", "20.0 k", "30.0 k", "40.0 k", "50.0 k"}},
        {"thousands", "={1200, 4400}", "#,##0", {"0", "1,000", "2,000", "3,000", "4,000", "5,000"}},
        // Without a format of its own the axis takes its series column's.
        {"the column's format", "=Sales!B:B", "", {"-300.00", "0.00", "300.00", "600.00", "900.00", "1,200.00", "1,500.00"}},
        // Else thousands grouped once the values reach 1000.
        {"grouped from 1000", "={1200, 4400}", "", {"0", "1,000", "2,000", "3,000", "4,000", "5,000"}},
        {"below 1000 plain", "={120, 440}", "", {"0", "100", "200", "300", "400", "500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarChartData bar;
        bar.Values = c.values;
        BarChartFormat f;
        f.AxisY.LabelFormat = c.format;
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, f)));
        EXPECT_EQ(TextsOf(root["y"]["tickLabels"]), c.labels);
        EXPECT_EQ(NumbersOf(root["y"]["ticks"]).size(), c.labels.size()) << "one label a tick";
    }
    // A scatter's y values decide for its x axis too.
    ScatterPlotData points;
    points.XValues = "={1, 3}";
    points.YValues = "={1200, 4400}";
    ScatterPlotFormat f;
    f.GridlineX.PreferZero = false;
    simdjson::dom::parser parser;
    Element root = Parsed(parser, Model(ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{points}, f)));
    EXPECT_EQ(TextOf(root["x"]["format"]), "#,##0");
    EXPECT_EQ(TextsOf(root["y"]["tickLabels"]).back(), "4,800");
}

// The page gets the pie's leaders as the chart defines them: how far out
// they reach, their level end, line, dot and the labels' shift.
TEST_F(WebCharts, APieSendsItsLeaders)
{
    PieChartData pie;
    pie.Values = "={1, 3}";
    PieChartFormat f;
    f.LeaderPos = 1.5f;
    f.LineEnd = 0.2f;
    f.ShowLine = false;
    f.LeaderLine = {0x224466, 2.0f, 0.5f};
    f.LeaderDotSize = 4.0f;
    f.LabelShift = {6.0f, -3.0f};
    simdjson::dom::parser parser;
    Element root = Parsed(parser, Model(ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, f)));
    Element leaders = root["leaders"];
    EXPECT_DOUBLE_EQ(leaders["pos"].get_double().value(), 1.5);
    EXPECT_FLOAT_EQ(float(leaders["end"].get_double().value()), 0.2f);
    EXPECT_FALSE(leaders["line"].get_bool().value());
    EXPECT_EQ(TextOf(leaders["color"]), "#224466");
    EXPECT_DOUBLE_EQ(leaders["size"].get_double().value(), 2.0);
    EXPECT_DOUBLE_EQ(leaders["alpha"].get_double().value(), 0.5);
    EXPECT_DOUBLE_EQ(leaders["dot"].get_double().value(), 4.0);
    ExpectNumbers(NumbersOf(leaders["shift"]), {6.0, -3.0});
}

// Leaders past the rim near the start of the turn are spread apart as the
// program's pie spreads them: per slice the spread and ramp of the shared
// placement over the slices' shares.
TEST_F(WebCharts, APiesLeadersAreSpreadAsTheProgramSpreadsThem)
{
    PieChartData pie;
    pie.Values = "={1, 1, 2, 4}";
    PieChartFormat f;
    f.LeaderPos = 1.4f;
    f.SpacingByAngle = 1.0f;
    f.SpacingByLength = 0.5f;
    simdjson::dom::parser parser;
    const ChartBase details = Details("Pie");
    Element root = Parsed(parser, Model(ChartEntry("Pie", details, std::vector<PieChartData>{pie}, f)));
    const std::vector<PieSlicePlace> want = PieSlicePlaces({0.125f, 0.125f, 0.25f, 0.5f}, 4, f, details);
    const std::vector<double> spread = NumbersOf(root["leaders"]["spread"]), ramp = NumbersOf(root["leaders"]["ramp"]);
    ASSERT_EQ(spread.size(), want.size());
    ASSERT_EQ(ramp.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_DOUBLE_EQ(spread[k], want[k].spread) << k;
        EXPECT_FLOAT_EQ(float(ramp[k]), want[k].ramp) << k;
    }
    EXPECT_NE(spread[0], 0.0) << "the first slices' leaders are spread";
    EXPECT_EQ(spread[3], 0.0) << "the last slice's middle is past the spacing area";
}

// For the room the page draws in, the pie comes fitted as the program fits
// it into its plot: centre, radius and each label's box those of the shared
// fit with the labels measured from the font file, every box inside the
// room, a narrow pane's too; without a room there is no fit to follow.
TEST_F(WebCharts, APieIsFittedForTheRoomThePageDrawsItIn)
{
    PieChartData pie;
    pie.Values = "={5, 3, 2, 2, 1}";
    pie.Labels = "={North, South, East, West, Centre}";
    const PieChartFormat f; // label and share, leaders past the rim
    ChartBase details = Details("Pie");
    details.Layout.Width = 400;
    details.Layout.Height = 400;
    const auto entry = [&] { return ChartEntry("Pie", details, std::vector<PieChartData>{pie}, f); };
    {
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(entry()));
        EXPECT_TRUE(root["fit"].error()) << "no room, no fit";
    }
    for (const DataServer::ChartRoom room : {DataServer::ChartRoom{165, 300}, DataServer::ChartRoom{640, 360}}) {
        SCOPED_TRACE(room.width);
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(entry(), nullptr, room));
        Element fit = root["fit"];
        // Fitted into the chart area: the room inside the chart's paddings.
        const float plotW = room.width - details.Layout.LPadding - details.Layout.RPadding;
        const float plotH = room.height - details.Layout.TPadding - details.Layout.BPadding;
        ExpectNumbers(NumbersOf(fit["plot"]), {plotW, plotH});
        std::vector<std::string> texts;
        for (Element t : root["series"].at(0)["dataLabels"].get_array())
            texts.push_back(std::string(t.get_string().value()));
        ASSERT_EQ(texts.size(), 5u);
        std::vector<float> shares;
        for (const double v : {5.0, 3.0, 2.0, 2.0, 1.0})
            shares.push_back(float(v / 13.0));
        const PieFit want =
            FitPie(0, 0, plotW, plotH, PieSlicePlaces(shares, 5, f, details), f,
                   details, [&](int k) { return PieFontLabelSize(FontMeasure::Default(), texts[size_t(k)], f.PrimaryFont.Size); });
        EXPECT_NEAR(fit["x"].get_double().value(), want.cx, 1e-3);
        EXPECT_NEAR(fit["y"].get_double().value(), want.cy, 1e-3);
        EXPECT_NEAR(fit["radius"].get_double().value(), want.outer, 1e-3);
        EXPECT_GT(want.outer, 8.0);
        size_t k = 0;
        for (Element box : fit["labels"].get_array()) {
            SCOPED_TRACE(k);
            const std::vector<double> b = NumbersOf(box);
            ASSERT_EQ(b.size(), 4u);
            ASSERT_LT(k, want.slices.size());
            const PieFit::Slice& s = want.slices[k++];
            const float at[] = {s.labelX, s.labelY, s.labelW, s.labelH};
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(b[i], at[i], 1e-3) << i;
            EXPECT_GT(b[2], 0.0) << "measured from the font file";
            EXPECT_GE(b[0], -0.5);
            EXPECT_GE(b[1], -0.5);
            EXPECT_LE(b[0] + b[2], plotW + 0.5);
            EXPECT_LE(b[1] + b[3], plotH + 0.5);
        }
        EXPECT_EQ(k, 5u);
    }
}

// A chart in a pane with padding, or on a dashboard whose contents do not
// stretch, is laid out in the part of the room the window's pane gives it:
// the room less the padding (0.45 of its share of the smaller side on each
// side), and without stretch the chart's own shape fitted there, centred.
// The model says where that is; the plot, the pie and the cloud are laid
// out for its size.
TEST_F(WebCharts, AChartIsLaidOutInItsPanesInnerRoom)
{
    struct Case {
        const char* name;
        float pad;
        bool stretch;
        float chartW, chartH;
        std::vector<double> content; // x, y, w, h in the 640 by 360 room
    };
    const Case cases[] = {
        {"the whole room", 0.0f, true, 1000, 500, {0, 0, 640, 360}},
        {"padding", 0.2f, true, 1000, 500, {32.4, 32.4, 575.2, 295.2}},
        {"not stretched: a wide chart across the room", 0.0f, false, 800, 200, {0, 100, 640, 160}},
        {"padding, not stretched: a square chart", 0.1f, false, 300, 300, {156.2, 16.2, 327.6, 327.6}},
    };
    const auto entries = [](const ChartBase& d) {
        BarChartData bar;
        bar.Values = "={4, 2, 3}";
        bar.Labels = "={a, b, c}";
        PieChartData pie;
        pie.Values = "={5, 3, 2}";
        pie.Labels = "={North, South, East}";
        WordCloudData words;
        words.Words = "={alpha, beta, gamma}";
        words.Freqs = "={3, 2, 1}";
        ChartBase cloud = d;
        cloud.Type = "WordCloud";
        ChartBase round = d;
        round.Type = "Pie";
        std::vector<std::pair<const char*, ByteStream>> made;
        made.emplace_back("bar", ChartEntry("Bar", d, std::vector<BarChartData>{bar}, BarChartFormat()));
        made.emplace_back("pie", ChartEntry("Pie", round, std::vector<PieChartData>{pie}, PieChartFormat()));
        made.emplace_back("wordcloud",
                          ChartEntry("WordCloud", cloud, std::vector<WordCloudData>{words}, WordCloudFormat()));
        return made;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartBase d = Details("Bar");
        d.Layout.Width = c.chartW;
        d.Layout.Height = c.chartH;
        for (auto& [kind, entry] : entries(d)) {
            SCOPED_TRACE(kind);
            simdjson::dom::parser parser;
            const std::string model = Model(std::move(entry), nullptr, DataServer::ChartRoom{640, 360, c.pad, c.stretch});
            Element root = Parsed(parser, model);
            const auto near = [&](Element e, const std::vector<double>& want) {
                const std::vector<double> got = NumbersOf(e);
                ASSERT_EQ(got.size(), want.size()) << model;
                for (size_t k = 0; k < got.size(); ++k)
                    EXPECT_NEAR(got[k], want[k], 1e-3) << k;
            };
            near(root["content"], c.content);
            // The chart area: the inner room less the chart's paddings (10 each way).
            const std::vector<double> area = {c.content[2] - 20, c.content[3] - 20};
            const std::string kindName(kind);
            if (kindName != "wordcloud")
                near(root["plot"]["room"], {c.content[2], c.content[3]});
            if (kindName == "pie")
                near(root["fit"]["plot"], area);
            if (kindName == "wordcloud") {
                near(root["room"], {c.content[2], c.content[3]});
                near(root["plot"], area);
            }
        }
    }
    simdjson::dom::parser parser;
    BarChartData bar;
    bar.Values = "={4, 2, 3}";
    EXPECT_TRUE(Parsed(parser, Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar},
                                                BarChartFormat())))["content"]
                    .error())
        << "no room, nothing to place";
}

// A chart with axes comes with its plot laid out for the room the page
// draws it in, as the window lays it out in a pane of that size: inside the
// chart's paddings (the right one keeping the plot off the pane's edge),
// less the room the ticks and the widest tick labels of the axis along the
// bottom and the one at the left take, measured in the page's font.
TEST_F(WebCharts, AChartsPlotIsLaidOutForTheRoomThePageDrawsItIn)
{
    const auto details = [](const char* type) {
        ChartBase d = Details(type);
        d.Layout.LPadding = 12;
        d.Layout.TPadding = 30;
        d.Layout.RPadding = 40;
        d.Layout.BPadding = 8;
        return d;
    };
    const auto bars = [&](bool horizontal) {
        BarChartData bar;
        bar.Values = "=Sales!B:B";
        bar.Labels = "=Sales!A:A";
        BarChartFormat f;
        f.HorizontalBar = horizontal;
        f.AxisX.LabelFont.Size = 20; // the category axis'
        return ChartEntry("Bar", details("Bar"), std::vector<BarChartData>{bar}, f);
    };
    struct Case {
        const char* name;
        std::function<ByteStream()> entry;
        // The models of the axis along the bottom and of the one at the left.
        const char *bottom, *left;
    };
    const Case cases[] = {
        {"bars", [&] { return bars(false); }, "x", "y"},
        {"horizontal bars: the categories up the left", [&] { return bars(true); }, "y", "x"},
        {"lines", [&] {
             LinePlotData line;
             line.Values = "=Sales!B:B";
             line.Labels = "=Sales!A:A";
             return ChartEntry("LinePlot", details("LinePlot"), std::vector<LinePlotData>{line}, LinePlotFormat());
         }, "x", "y"},
        {"scatter", [&] {
             ScatterPlotData points;
             points.XValues = "=Sales!C:C";
             points.YValues = "=Sales!B:B";
             return ChartEntry("ScatterPlot", details("ScatterPlot"), std::vector<ScatterPlotData>{points},
                               ScatterPlotFormat());
         }, "x", "y"},
        {"bubbles", [&] {
             BubblePlotData bubbles;
             bubbles.XValues = "={1,2,3}";
             bubbles.YValues = "=Sales!B:B";
             bubbles.ZValues = "=Sales!C:C";
             return ChartEntry("BubblePlot", details("BubblePlot"), std::vector<BubblePlotData>{bubbles},
                               BubblePlotFormat());
         }, "x", "y"},
    };
    const DataServer::ChartRoom room{640, 360};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            simdjson::dom::parser parser;
            EXPECT_TRUE(Parsed(parser, Model(c.entry()))["plot"].error()) << "no room, no plot";
        }
        simdjson::dom::parser parser;
        const std::string model = Model(c.entry(), nullptr, room);
        Element root = Parsed(parser, model);
        Element plot;
        ASSERT_EQ(root["plot"].get(plot), simdjson::SUCCESS) << model;
        ExpectNumbers(NumbersOf(plot["room"]), {room.width, room.height});
        // The widest of an axis' texts (its tick labels, or the categories)
        // in its label font; the font's size as the model sends it.
        const auto measured = [&](const char* axis, float& size) {
            size = float(root[axis]["font"]["size"].get_double().value());
            const bool categories = std::string(axis) == "x" && std::string(root["kind"].get_string().value()) != "scatter" &&
                                    std::string(root["kind"].get_string().value()) != "bubble";
            const std::vector<std::string> texts =
                categories ? TextsOf(root["series"].at(0)["labels"]) : TextsOf(root[axis]["tickLabels"]);
            EXPECT_FALSE(texts.empty()) << axis;
            float w = 0;
            for (const std::string& t : texts)
                w = std::max(w, PieFontLabelSize(FontMeasure::Default(), t, size).w);
            EXPECT_GT(w, 0.0f) << "measured from the font file";
            return w;
        };
        float bottomSize = 0, leftSize = 0;
        const float bottomW = measured(c.bottom, bottomSize), leftW = measured(c.left, leftSize);
        // Ticks 10 long across the axis line, labels flat and a line high.
        const float left = std::max(12 + leftW + 5, 12 + bottomW / 2);
        EXPECT_NEAR(plot["left"].get_double().value(), left, 1e-3);
        EXPECT_NEAR(plot["top"].get_double().value(), 30 + leftSize / 2, 1e-3);
        EXPECT_NEAR(plot["right"].get_double().value(), room.width - 40 - bottomW / 2, 1e-3);
        EXPECT_NEAR(plot["bottom"].get_double().value(), room.height - 8 - std::max(leftSize / 2, 5 + bottomSize),
                    1e-3);
        ExpectNumbers(NumbersOf(plot["titlePos"]), {0.5, 0.035});
        ExpectNumbers(NumbersOf(plot["labelGaps"]), {0, 0}); // labels right beyond their ticks
    }
    // Labels shifted away from their ticks: below by shares of three lines,
    // beside by shares of three widths of the widest, into the plot.
    LinePlotData line;
    line.Values = "=Sales!B:B";
    line.Labels = "=Sales!A:A";
    LinePlotFormat f;
    f.AxisX.LabelShift = 0.5f;
    f.AxisY.LabelShift = 0.25f;
    simdjson::dom::parser parser;
    Element root = Parsed(parser, Model(ChartEntry("LinePlot", details("LinePlot"), std::vector<LinePlotData>{line}, f),
                                        nullptr, room));
    float widest = 0;
    for (const std::string& t : TextsOf(root["y"]["tickLabels"]))
        widest = std::max(widest, PieFontLabelSize(FontMeasure::Default(), t, f.AxisY.LabelFont.Size).w);
    const std::vector<double> gaps = NumbersOf(root["plot"]["labelGaps"]);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_NEAR(gaps[0], 3 * 0.5 * f.AxisX.LabelFont.Size, 1e-3);
    EXPECT_NEAR(gaps[1], -3 * 0.25 * widest, 1e-3);
}

// The cloud's words come placed as the program places them (the first
// largest, whatever the frequencies say): each word's baseline start, em and
// turn from the shared placement on the plot the model names, with the
// chart fill to draw them on.
TEST_F(WebCharts, WordsComePlacedAsTheProgramPlacesThemAndTheCloudItsFill)
{
    WordCloudData words;
    words.Words = "={small, large, middle}";
    words.Freqs = "={1, 9, 5}";
    WordCloudFormat format;
    format.WordDensity = 2.0f;
    struct Case {
        bool fill;
        float alpha;
        const char* colour; // "" for none
    };
    const Case cases[] = {{true, 1.0f, "#102030"}, {true, 0.0f, ""}, {false, 1.0f, ""}};
    for (const Case& c : cases) {
        ChartBase details = Details("WordCloud");
        details.Layout.HasChartFill = c.fill;
        details.Layout.ChartFill.Color = 0x102030;
        details.Layout.ChartFill.Alpha = c.alpha;
        simdjson::dom::parser parser;
        Element root =
            Parsed(parser, Model(ChartEntry("WordCloud", details, std::vector<WordCloudData>{words}, format)));
        const std::vector<double> plot = NumbersOf(root["plot"]);
        ASSERT_EQ(plot.size(), 2u);
        const WordCloudPlacement want = DataServer::PlaceCloudWords({"small", "large", "middle"}, format, float(plot[0]),
                                                                    float(plot[1]), WordCloudGlyphRects());
        const FontMeasure& font = FontMeasure::Default();
        std::vector<Element> placed;
        for (Element e : root["placed"].get_array())
            placed.push_back(e);
        ASSERT_EQ(placed.size(), 3u) << "three words find room";
        ASSERT_EQ(want.PlacedWords.size(), 3u);
        for (size_t i = 0; i < placed.size(); ++i) {
            const WordCloudPlacement::WordMap& w = want.PlacedWords[i];
            EXPECT_EQ(placed[i]["rank"].get_int64().value(), w.WordIndex);
            EXPECT_EQ(placed[i]["up"].get_bool().value(), w.Vertical);
            EXPECT_NEAR(placed[i]["em"].get_double().value(), font.EmSize(w.FontSize), 1e-3) << i;
            if (!w.Vertical) {
                EXPECT_NEAR(placed[i]["x"].get_double().value(), want.PlacedX[i] + w.OffsetX, 1e-3) << i;
                EXPECT_NEAR(placed[i]["y"].get_double().value(), want.PlacedY[i] + w.OffsetY + font.Ascent(w.FontSize),
                            1e-3) << i;
            }
        }
        EXPECT_GT(placed[0]["em"].get_double().value(), placed[2]["em"].get_double().value())
            << "the first word is the largest";
        EXPECT_EQ(TextOf(root["font"]), "Open Sans");
        EXPECT_EQ(TextOf(root["chartFill"]), c.colour) << c.fill << " " << c.alpha;
    }
}

// A cloud is placed for the room the page draws it in, as the program
// places one for its pane: on the room's chart area inside the chart's
// paddings (10 on each side here), its words' sizes following the room.
// Without a room it is placed on the slot maps' plot at half size; a room
// past the largest is placed at the largest.
TEST_F(WebCharts, ACloudIsPlacedForTheRoomThePageDrawsItIn)
{
    WordCloudData words;
    words.Words = "={small, large, middle, other, more}";
    words.Freqs = "={1, 9, 5, 3, 2}";
    const WordCloudFormat format;
    struct Case {
        DataServer::ChartRoom room;
        std::vector<double> plot, laidRoom; // no room laid out in: none
    };
    const Case cases[] = {{{0, 0}, {1000, 512}, {}},
                          {{400, 300}, {380, 280}, {400, 300}},
                          {{250, 600}, {230, 580}, {250, 600}},
                          {{20000, 6000}, {DataServer::kMaxChartRoom - 20, 5980}, {DataServer::kMaxChartRoom, 6000}},
                          {{400, 0}, {1000, 512}, {}}};
    // The glyph boxes the server measures its words by, beside it in the build.
    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud"));
    std::map<std::vector<double>, double> firstEm;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room.width) + " by " + std::to_string(c.room.height));
        simdjson::dom::parser parser;
        Element root = Parsed(parser, Model(ChartEntry("WordCloud", Details("WordCloud"), std::vector<WordCloudData>{words},
                                                       format), nullptr, c.room));
        ASSERT_EQ(NumbersOf(root["plot"]), c.plot);
        if (c.laidRoom.empty()) {
            EXPECT_TRUE(root["room"].error());
        } else {
            EXPECT_EQ(NumbersOf(root["room"]), c.laidRoom);
            EXPECT_EQ(NumbersOf(root["at"]), (std::vector<double>{10, 10})) << "the chart area's corner";
        }
        const WordCloudPlacement want = DataServer::PlaceCloudWords({"small", "large", "middle", "other", "more"}, format,
                                                                    float(c.plot[0]), float(c.plot[1]), rects);
        std::vector<Element> placed;
        for (Element e : root["placed"].get_array())
            placed.push_back(e);
        ASSERT_EQ(placed.size(), want.PlacedWords.size());
        ASSERT_FALSE(placed.empty());
        for (size_t i = 0; i < placed.size(); ++i) {
            const WordCloudPlacement::WordMap& w = want.PlacedWords[i];
            EXPECT_EQ(placed[i]["rank"].get_int64().value(), w.WordIndex) << i;
            EXPECT_EQ(placed[i]["up"].get_bool().value(), w.Vertical) << i;
            EXPECT_NEAR(placed[i]["em"].get_double().value(), FontMeasure::Default().EmSize(w.FontSize), 1e-3) << i;
        }
        firstEm[c.plot] = placed[0]["em"].get_double().value();
    }
    EXPECT_LT((firstEm[{400, 300}]), (firstEm[{1000, 512}])) << "a smaller room, smaller words";
}

// A map of one shape layer: three squares keyed A, B and 007 in a cache
// published beside the dashboard, coloured by Amount over Region.
class WebMaps : public WebCharts {
protected:
    std::string MapModel(const Geo2DShapeLayerData& layer, const std::string* cacheBytes, ChartBase details)
    {
        Geo2DData map;
        map.ShapeLayerData = {layer};
        return MapModel(map, cacheBytes, std::move(details), "Sales");
    }
    // The model of map in dashboard "Regions" over the live sheet of that name.
    std::string MapModel(const Geo2DData& map, const std::string* cacheBytes, ChartBase details,
                         const std::string& liveSheet)
    {
        std::vector<std::pair<std::string, ByteStream>> sheets;
        sheets.emplace_back("Map", ChartEntry("Geo2D", details, std::vector<Geo2DData>{map}, Geo2DFormat()));
        std::vector<ByteStream> nodes;
        nodes.push_back(GraphNode("Root", -1, 0, "", {}));
        AddLiveSheet(nodes, liveSheet, "main", "SELECT * FROM " + liveSheet);
        const std::string bytes = DocumentBytes(
            Streams(Pane("Dashboard", "800", "600", "x", -1), Pane("Pane_1", "*", "*", "", 0, "Geo2D", "Map")),
            std::move(nodes), std::move(sheets));
        std::string error;
        std::vector<DataServer::DashboardFile> files;
        if (cacheBytes)
            files.push_back({"geo", "Map_S00", *cacheBytes});
        EXPECT_TRUE(store.PutDashboard("main", "Regions", bytes, files, error)) << error;
        DataServer::DashboardDocument document;
        EXPECT_TRUE(DataServer::ReadDashboardDocument(bytes, document, error)) << error;
        DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
        live.SetDashboard("Regions");
        return DataServer::ChartPaneJson(document, "Map", live);
    }

    // attrs, when given, replace the features the shapes number.
    static std::string CacheBytes(const std::vector<int32_t>* attrs = nullptr)
    {
        return tarvo::test::GeoSquaresCache(attrs);
    }
};

TEST_F(WebMaps, RegionsAreColouredByTheirValuesOnTheThemesRamp)
{
    std::string error;
    // North -> A, South -> 7 (found as 007 by its number), East -> Z (no such feature).
    ASSERT_TRUE(store.WriteTable("main", "Sales",
                                 dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat},
                                                   {{"A", "10"}, {"7", "30"}, {"Z", "20"}}),
                                 true, error))
        << error;
    Geo2DShapeLayerData layer;
    layer.Locations = "=Sales!A:A";
    layer.ColorValues = "=Sales!B:B";
    layer.ShapeColor = 0x808080;
    ChartBase details = Details("Geo2D");
    details.ColorTheme = {0x000000, 0x550000, 0xAA0000, 0xFF0000};
    const std::string bytes = CacheBytes();
    simdjson::dom::parser parser;
    Element root = Parsed(parser, MapModel(layer, &bytes, details));
    EXPECT_EQ(TextOf(root["kind"]), "map") << root;
    simdjson::dom::array shapes;
    ASSERT_EQ(root["layers"].at(0)["shapes"].get(shapes), simdjson::SUCCESS) << root;
    ASSERT_EQ(shapes.size(), 3u);
    // A at the low end, 007 at the high end, B without a value in the layer's colour.
    const std::vector<std::string> keys = {"A", "B", "007"}, colours = {"#000000", "#808080", "#ff0000"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(TextOf(shapes.at(i)["key"]), keys[i]);
        EXPECT_EQ(TextOf(shapes.at(i)["color"]), colours[i]);
        EXPECT_EQ(NumbersOf(shapes.at(i)["points"]).size(), 8u);
        EXPECT_EQ(NumbersOf(shapes.at(i)["triangles"]), (std::vector<double>{0, 1, 2, 0, 2, 3}));
    }
    EXPECT_EQ(NumbersOf(shapes.at(2)["points"]).front(), 20.0);
    // A value a third of the way up the ramp is the theme's second colour.
    ASSERT_TRUE(store.WriteTable("main", "Sales",
                                 dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat},
                                                   {{"A", "0"}, {"B", "1"}, {"007", "3"}}),
                                 true, error))
        << error;
    root = Parsed(parser, MapModel(layer, &bytes, details));
    ASSERT_EQ(root["layers"].at(0)["shapes"].get(shapes), simdjson::SUCCESS) << root;
    EXPECT_EQ(TextOf(shapes.at(1)["color"]), "#550000");
}

TEST_F(WebMaps, AMissingOrDamagedCacheIsNamedAndNothingElseIsDrawn)
{
    Geo2DShapeLayerData layer;
    const std::string damaged = CacheBytes().substr(0, 40);
    for (const std::string* bytes : {static_cast<const std::string*>(nullptr), &damaged}) {
        SCOPED_TRACE(bytes ? "damaged" : "missing");
        simdjson::dom::parser parser;
        Element root = Parsed(parser, MapModel(layer, bytes, Details("Geo2D")));
        EXPECT_EQ(TextOf(root["show"]), "unavailable");
        EXPECT_NE(TextOf(root["reason"]).find("were not published"), std::string::npos) << root;
    }
    // Without links every feature takes its own place on the ramp.
    const std::string bytes = CacheBytes();
    simdjson::dom::parser parser;
    ChartBase details = Details("Geo2D");
    details.ColorTheme = {0x000000, 0x550000, 0xAA0000, 0xFF0000};
    Element root = Parsed(parser, MapModel(layer, &bytes, details));
    simdjson::dom::array shapes;
    ASSERT_EQ(root["layers"].at(0)["shapes"].get(shapes), simdjson::SUCCESS) << root;
    EXPECT_EQ(TextOf(shapes.at(0)["color"]), "#000000");
    EXPECT_EQ(TextOf(shapes.at(1)["color"]), "#550000");
    EXPECT_EQ(TextOf(shapes.at(2)["color"]), "#aa0000");
}

// A cache stored before the server checked what it publishes: a shape that
// numbers a feature the cache does not hold is named, and nothing is
// reserved for the features up to it.
TEST_F(WebMaps, ACacheNumberingFeaturesItDoesNotHoldIsNamedAndNotDrawn)
{
    Geo2DShapeLayerData layer;
    for (const int32_t feature : {INT32_MAX, 1 << 20, -7}) {
        SCOPED_TRACE(feature);
        const std::vector<int32_t> attrs = {0, feature, 2};
        const std::string bytes = CacheBytes(&attrs);
        simdjson::dom::parser parser;
        Element root = Parsed(parser, MapModel(layer, &bytes, Details("Geo2D")));
        EXPECT_EQ(TextOf(root["show"]), "unavailable") << root;
        EXPECT_EQ(TextOf(root["reason"]), "The shapes of layer 1 cannot be drawn: shape 2 names feature " +
                                              std::to_string(feature) + ", past the cache's 3 features")
            << root;
    }
}

TEST_F(WebMaps, CoordinateLayersArePlacedInTheMapsPlaneAndColouredByTheirValues)
{
    const std::string bytes = CacheBytes();
    Geo2DShapeLayerData shapes;
    Geo2DCoordLayerData varying, uniform, hidden;
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Places",
                                 dstest::MakeTable({"Lat", "Lon", "Color", "One"},
                                                   {TypeBigFloat, TypeBigFloat, TypeBigFloat, TypeBigFloat},
                                                   {{"10", "-30", "1", "0"}, {"20", "0", "3", ""}, {"30", "40", "5", ""}}),
                                 true, error))
        << error;
    varying.Name = "Stores";
    varying.Lat = "=Places!A:A";
    varying.Lon = "=Places!B:B";
    varying.Color = "=Places!C:C";
    varying.Attributes.BubbleColorPalette = {0x000000, 0x640000, 0xAA0000, 0xFF0000};
    varying.Attributes.Radius = 12.0f;
    uniform.Lat = "=Places!D1";
    uniform.Lon = "=Places!D1";
    uniform.Attributes.SpriteColor = 0x00FF00;
    uniform.Attributes.BubbleRingSize = 0.0f;
    hidden = varying;
    hidden.Visible = false;
    Geo2DData map;
    map.ShapeLayerData = {shapes};
    map.CoordLayerData = {varying, uniform, hidden};
    simdjson::dom::parser parser;
    Element root = Parsed(parser, MapModel(map, &bytes, Details("Geo2D"), "Places"));
    simdjson::dom::array coords;
    ASSERT_EQ(root["coords"].get(coords), simdjson::SUCCESS) << root;
    ASSERT_EQ(coords.size(), 2u) << "the hidden layer is left out";
    // Per point x, y and colour: the colour values 1, 3, 5 scaled to 0.1, 0.55, 1 of the ramp.
    simdjson::dom::array points;
    ASSERT_EQ(coords.at(0)["points"].get(points), simdjson::SUCCESS);
    ASSERT_EQ(points.size(), 9u);
    const GeoProjection plane = GeoProjection::FromRecord(1, {});
    const glm::vec2 first = plane.Project(-30, 10), last = plane.Project(40, 30);
    double x = 0, y = 0;
    EXPECT_EQ(points.at(0).get(x), simdjson::SUCCESS);
    EXPECT_EQ(points.at(1).get(y), simdjson::SUCCESS);
    EXPECT_FLOAT_EQ(float(x), first.x);
    EXPECT_FLOAT_EQ(float(y), first.y);
    EXPECT_EQ(points.at(6).get(x), simdjson::SUCCESS);
    EXPECT_FLOAT_EQ(float(x), last.x);
    EXPECT_EQ(TextOf(points.at(2)), "#1e0000") << "0.1 of the way: 0.3 of the first step";
    EXPECT_EQ(TextOf(points.at(8)), "#ff0000");
    EXPECT_EQ(TextOf(coords.at(0)["ring"]), "#ffffff") << "a varying layer rings its bubbles";
    // A layer whose links do not vary is all in its marker colour, without a ring.
    EXPECT_EQ(TextOf(coords.at(1)["points"].at(2)), "#00ff00");
    EXPECT_TRUE(coords.at(1)["ring"].is_null());
}

// A blank colour cell leaves the layer's range without a number: its points
// take the start of the ramp rather than a colour of no number.
TEST_F(WebMaps, APointWhoseColourIsBlankTakesTheStartOfTheRamp)
{
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Places",
                                 dstest::MakeTable({"Lat", "Lon", "Color"}, {TypeBigFloat, TypeBigFloat, TypeBigFloat},
                                                   {{"10", "-30", ""}, {"20", "0", "3"}}),
                                 true, error))
        << error;
    Geo2DCoordLayerData layer;
    layer.Lat = "=Places!A:A";
    layer.Lon = "=Places!B:B";
    layer.Color = "=Places!C:C";
    layer.Attributes.BubbleColorPalette = {0x000000, 0x640000, 0xAA0000, 0xFF0000};
    Geo2DData map;
    map.ShapeLayerData = {Geo2DShapeLayerData()};
    map.CoordLayerData = {layer};
    const std::string bytes = CacheBytes();
    simdjson::dom::parser parser;
    Element root = Parsed(parser, MapModel(map, &bytes, Details("Geo2D"), "Places"));
    simdjson::dom::array points;
    ASSERT_EQ(root["coords"].at(0)["points"].get(points), simdjson::SUCCESS) << root;
    ASSERT_EQ(points.size(), 6u);
    for (size_t k : {2u, 5u})
        EXPECT_EQ(TextOf(points.at(k)).size(), 7u) << root;
}

} // namespace
