// A published chart's series made over a live sheet's rows in a real store:
// each chart kind the page draws, awkward rows (none, blank and non-numeric
// cells, links past the rows and columns), and the charts the web cannot
// draw, with their reasons.
#include "DataServerFixture.h"
#include "WebTestSupport.h"

#include "data/ChartTypeRecords.h"
#include "data/ColumnTypes.h"
#include "data/ThemeColours.h"
#include "dataserver/DashboardDocument.h"
#include "dataserver/WebCharts.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace dstest::web;

using Element = simdjson::dom::element;

// A list of numbers, NaN for null.
std::vector<double> NumbersOf(Element list)
{
    // An element that does not read as a number becomes NaN rather than being dropped, so
    // positions stay those of the list: [3,5,null] gives 3, 5, NaN. A value that is no list at all
    // gives an empty vector.
    std::vector<double> out;
    simdjson::dom::array a;
    if (list.get(a) != simdjson::SUCCESS)
        return out;
    for (Element e : a) {
        double v = 0;
        out.push_back(e.get(v) == simdjson::SUCCESS ? v : std::nan(""));
    }
    return out;
}

std::vector<std::string> TextsOf(Element list)
{
    // As in NumbersOf, the length is kept: an element that is not text becomes an empty string in
    // its place.
    std::vector<std::string> out;
    simdjson::dom::array a;
    if (list.get(a) != simdjson::SUCCESS)
        return out;
    for (Element e : a) {
        std::string_view v;
        out.emplace_back(e.get(v) == simdjson::SUCCESS ? v : "");
    }
    return out;
}

// Takes the lookup's result, not an element, so a missing key does not throw here. A missing key,
// a value that is not text and an empty text all read as the empty string.
std::string TextOf(simdjson::simdjson_result<Element> e)
{
    std::string_view v;
    return e.get(v) == simdjson::SUCCESS ? std::string(v) : std::string();
}

// NaN never equals itself, so a null expected at some place is checked with isnan and the rest by
// value. The sizes are asserted first because the loop indexes both vectors by the length of got;
// the assertion leaves this helper only, and the calling test goes on.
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

class WebCharts : public dstest::StoreFixture {
protected:
    // The base SetUp runs first, since the tables are written to the store it prepares. The blanks
    // sit in different rows, Amount's in South and Units' in East, so a test can tell which column
    // a null came from.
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
    }

    // The model of the chart sheet "C" of a document holding that entry
    // beside the live sheets Sales and Blank, and a sheet Piped whose rows
    // come out of a pipeline.
    std::string Model(ByteStream entry)
    {
        // The order matters because a node names its parent by index. The FILTER node is made
        // before it is pushed, so size() - 1 is then the index of the last node AddLiveSheet added
        // for Piped, and the filter hangs from the end of that sheet's chain. Adding a sheet
        // between the two lines would give the filter to that sheet instead.
        std::vector<ByteStream> nodes;
        nodes.push_back(GraphNode("Root", -1, 0, "", {}));
        AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Sales");
        AddLiveSheet(nodes, "Blank", "main", "SELECT * FROM Blank");
        AddLiveSheet(nodes, "Piped", "main", "SELECT * FROM Sales");
        nodes.push_back(GraphNode(">Op", int32_t(nodes.size()) - 1, 5, "FILTER", {"Units > 3"}));
        ByteStream amount;
        // One format for each column of Sales, in column order. The second one is what turns
        // Amount's 1234.5 into "1,234.50" in the texts of a series.
        amount.AddStringVector("NumFormat", {"", "#,##0.00", "0", ""});
        std::vector<std::pair<std::string, ByteStream>> sheets;
        // The key "C" is also the sheet named by Pane_1 below and by the call to ChartPaneJson at
        // the end; the three must agree for the entry to be found.
        sheets.emplace_back("C", std::move(entry));
        sheets.emplace_back("Sales", std::move(amount));
        const std::string bytes = DocumentBytes(
            Streams(Pane("Dashboard", "800", "600", "x", -1), Pane("Pane_1", "*", "*", "", 0, "Bar", "C")),
            std::move(nodes), std::move(sheets));
        DataServer::DashboardDocument document;
        std::string error;
        // EXPECT is used here since ASSERT needs a function that returns void. If the document
        // does not read, the error is reported and the model is still asked for.
        EXPECT_TRUE(DataServer::ReadDashboardDocument(bytes, document, error)) << error;
        DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
        return DataServer::ChartPaneJson(document, "C", live);
    }
};

// The base records shared by the charts of these tests. The title is compared in the series test,
// and the two theme colours are the ones Step works from, so both sides of a colour check follow a
// change made here.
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
    // The chart type passed to Details has no part in the result: only the theme and the smoothing
    // are read. An i beyond the steps returned makes at() throw, which fails the test instead of
    // reading past the end.
    const ChartBase details = Details("Bar");
    const int c = Blocks::GetColorStepsFromTheme(details.ColorTheme, details.ColorSmooth, int(count)).first.at(i);
    // Eight characters hold the hash, six hex digits and the closing zero. The %06x pads on the
    // left, so a colour such as 0x00AA00 would come out as "#00aa00" and not "#aa00".
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(c));
    return text;
}

TEST_F(WebCharts, EachKindTakesItsSeriesFromTheLiveSheet)
{
    // Stands for a JSON null in the expected lists, matching what NumbersOf makes of one.
    const double null = std::nan("");
    struct Case {
        const char* name;
        // A function, not a stream, so each entry is built when its case runs and can be moved
        // into Model, which takes the stream by value. The array of cases itself stays const.
        std::function<ByteStream()> entry;
        std::string kind;
        std::vector<double> x, y, z;
        std::vector<std::string> labels;
        std::string color;
    };
    const Case cases[] = {
        {"bar", [] {
             // The whole-column link B:B gives one value for each row of Sales, with South's blank
             // Amount as null in the middle: 1234.5, null, -20. The series has a colour of its
             // own, so the theme is not used: 0xFF0000 is expected as "#ff0000".
             BarChartData bar;
             bar.Name = "=Sales!B1";
             bar.Values = "=Sales!B:B";
             bar.Labels = "=Sales!A:A";
             bar.Colors = {0xFF0000, -1, -1, -1};
             return ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat());
         }, "bar", {}, {1234.5, null, -20}, {}, {"North", "South", "East"}, "#ff0000"},
        {"line takes the theme's colour", [] {
             // No colour is set, so the line takes step 0 of a scale of one step, being the only
             // series of its chart.
             LinePlotData line;
             line.Values = "=Sales!C:C";
             line.Labels = "=Sales!A:A";
             return ChartEntry("LinePlot", Details("LinePlot"), std::vector<LinePlotData>{line}, LinePlotFormat());
         }, "line", {}, {3, 5, null}, {}, {"North", "South", "East"}, Step(0, 1)},
        {"pie", [] {
             // C1:C3 names the same three cells that C:C yields in the line case, so rows are
             // counted from 1 at the first row of data. The labels are constants, and the spaces
             // after their commas are not part of them.
             PieChartData pie;
             pie.Values = "=Sales!C1:C3";
             pie.Labels = "={a, b, c}";
             return ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, PieChartFormat());
         }, "pie", {}, {3, 5, null}, {}, {"a", "b", "c"}, Step(0, 1)},
        {"scatter", [] {
             // The x and y columns have their blanks in different rows: (3, 1234.5), (5, null),
             // (null, -20). No point is dropped for a missing coordinate, and without a labels
             // link there is still one empty label per point.
             ScatterPlotData points;
             points.XValues = "=Sales!C:C";
             points.YValues = "=Sales!B:B";
             points.Marker.Color = 0x00FF00;
             return ChartEntry("ScatterPlot", Details("ScatterPlot"), std::vector<ScatterPlotData>{points},
                               ScatterPlotFormat());
         }, "scatter", {3, 5, null}, {1234.5, null, -20}, {}, {"", "", ""}, "#00ff00"},
        {"bubble", [] {
             // Constants and sheet columns are mixed in one series: x is a written list while y
             // and z follow the sheet, all three of length 3. The expected colour is a literal
             // here and does not come from Step.
             BubblePlotData bubbles;
             bubbles.XValues = "={1,2,3}";
             bubbles.YValues = "=Sales!C:C";
             bubbles.ZValues = "=Sales!B:B";
             return ChartEntry("BubblePlot", Details("BubblePlot"), std::vector<BubblePlotData>{bubbles},
                               BubblePlotFormat());
         }, "bubble", {1, 2, 3}, {3, 5, null}, {1234.5, null, -20}, {"", "", ""}, "#061b42"},
        {"venn: rows counted by the sets they are in", [] {
             // Each row is counted once, in the region of exactly the sets it belongs to. Column D
             // gives A = 1,1,0; B is 1,0,1 and C is 1,1,1. So North is in all three, South in A
             // and C, and East in B and C, which leaves the first four regions at 0 and the last
             // three at 1.
             VennData sets;
             sets.Values = {"=Sales!D:D", "={1,0,1}", "={1,1,1}"};
             sets.Labels = "={A, B, C}";
             return ChartEntry("Venn", Details("Venn"), std::vector<VennData>{sets}, VennFormat());
         }, "venn", {}, {0, 0, 0, 0, 1, 1, 1}, {},
         {"A", "B", "C", "A \u2229 B", "B \u2229 C", "A \u2229 C", "A \u2229 B \u2229 C"}, ""},
        {"word cloud", [] {
             // East's blank cell stays a null frequency. This differs from a list of frequencies
             // that ends before the words do, where the missing one counts as 1.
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
        // The parser is declared before root and outlives it, because a simdjson DOM element only
        // points into the memory of the parser that made it.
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
        // NumbersOf takes an element, so a missing key throws while the lookup is converted. A
        // model must therefore hold x, y, z and labels even where the kind leaves them empty,
        // while a missing color merely reads as empty through TextOf.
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
    // C1:C3 gives three slices, the last of them null, and three colours are expected all the
    // same: steps 0, 1 and 2 of 3. The blank slice keeps its place on the scale.
    std::string model = Model(ChartEntry("Pie", Details("Pie"), std::vector<PieChartData>{pie}, PieChartFormat()));
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    EXPECT_EQ(TextsOf(root["series"].at(0)["colors"]), (std::vector<std::string>{Step(0, 3), Step(1, 3), Step(2, 3)}))
        << "one step per slice";
    BarChartData own, themed;
    // Only the first bar has its own colour. The second is expected at step 1 of 2, so a series
    // with its own colour still counts in the number of steps and in the position of those after
    // it.
    own.Values = themed.Values = "=Sales!B:B";
    own.Colors = {0x00AA00, -1, -1, -1};
    model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{own, themed}, BarChartFormat()));
    // Parsing again with the same parser ends the life of the elements read before, so the pie's
    // root must not be used from here on; root is filled anew.
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    EXPECT_EQ(TextOf(root["series"].at(0)["color"]), "#00aa00") << "a series' own colour";
    EXPECT_EQ(TextOf(root["series"].at(1)["color"]), Step(1, 2)) << "else its step among the series";
    VennData sets;
    // Two sets are given values, and two colours are expected, steps 0 and 1 of 2: the scale is
    // divided by those sets and not by the number of links.
    sets.Values = {"={1,0}", "={0,1}", ""};
    model = Model(ChartEntry("Venn", Details("Venn"), std::vector<VennData>{sets}, VennFormat()));
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    EXPECT_EQ(TextsOf(root["series"].at(0)["colors"]), (std::vector<std::string>{Step(0, 2), Step(1, 2)}));
}

TEST_F(WebCharts, ValuesKeepTheSheetsNumberFormatAndTheNameItsCell)
{
    BarChartData bar;
    // The second row of data is South, so a cell link counts rows from 1 without a heading row.
    bar.Name = "=Sales!A2";
    bar.Values = "=Sales!B:B";
    const std::string model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat()));
    simdjson::dom::parser parser;
    Element root;
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS) << model;
    Element s = root["series"].at(0);
    EXPECT_EQ(TextOf(s["name"]), "South");
    // The texts run parallel to the values: 1234.5 becomes "1,234.50", the blank cell an empty
    // text, and -20 becomes "-20.00". The format is the one Model stores for the second column of
    // Sales.
    EXPECT_EQ(TextsOf(s["texts"]), (std::vector<std::string>{"1,234.50", "", "-20.00"}));
    EXPECT_EQ(TextsOf(s["labels"]), (std::vector<std::string>{"", "", ""})) << "no labels link: empty labels";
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
    // A link that reaches too far does not lose the chart. Sales has four columns, so H:H leaves
    // the series without values and Z:Z only without labels, and both say so in "why", while a
    // name cell past the rows is just empty with nothing said. Only a sheet that cannot supply
    // rows, Piped or the undefined Local, makes the chart unavailable. In "={1,,2}" the gap
    // between the commas is a null that keeps its place.
    const Case cases[] = {
        {"a table of no rows", "=Blank!B:B", "=Blank!A:A", "", "chart", {}, ""},
        {"a column past the sheet's", "=Sales!H:H", "", "", "chart", {}, "reaches past the columns"},
        {"a name past the rows", "=Sales!C:C", "", "=Sales!A40", "chart", {3, 5, std::nan("")}, ""},
        {"labels past the columns keep the values", "=Sales!C:C", "=Sales!Z:Z", "", "chart", {3, 5, std::nan("")},
         "reaches past the columns"},
        {"a sheet worked out by a pipeline", "=Piped!B:B", "", "", "unavailable", {}, "pipeline"},
        {"a sheet not on the server", "=Local!B:B", "", "", "unavailable", {}, "not on the server"},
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
        // The two outcomes are read by different keys: a chart has its series and a "why", an
        // unavailable one a "reason". Even the table of no rows is expected to give a series, with
        // an empty y.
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
    Geo2DData map;
    // The records are complete, but the kind is one the web does not draw. The model is searched
    // as text, so these checks depend on the JSON being written without spaces around the colon.
    std::string model = Model(ChartEntry("Geo2D", Details("Geo2D"), std::vector<Geo2DData>{map}, Geo2DFormat()));
    EXPECT_NE(model.find("\"show\":\"unavailable\""), std::string::npos) << model;
    EXPECT_NE(model.find("later version"), std::string::npos) << model;
    ByteStream noRecords;
    // An entry that says it is a chart but holds no chart records must come back as unavailable,
    // not as an empty chart.
    noRecords.AddString("Category", "Chart");
    model = Model(std::move(noRecords));
    EXPECT_NE(model.find("\"show\":\"unavailable\""), std::string::npos) << model;
}

TEST_F(WebCharts, AWordCloudCountsAWordWithoutAFrequencyOnceAndKeepsItsLimit)
{
    WordCloudData words;
    words.Words = "=Sales!A:A";
    // One frequency for three words: North gets 4, and South, past the end of the list, counts as
    // 1. The limit of 2 then leaves out East, so the labels are North and South with 4 and 1.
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
    // A title that begins with "=" is taken as a link; the third row of Region is East, and that
    // is the title expected in place of the link's own text.
    details.Title = "=Sales!A3";
    const std::string model = Model(ChartEntry("Bar", details, std::vector<BarChartData>{bar}, BarChartFormat()));
    EXPECT_NE(model.find("\"title\":\"East\""), std::string::npos) << model;
}

TEST_F(WebCharts, AChartReadsAtMostItsRowLimit)
{
    std::vector<std::vector<std::string>> many;
    // Five rows more than the limit, so a chart that read everything would give a longer y than
    // the test allows. The limit comes from the constant, and the test follows it when it changes.
    for (int64_t i = 0; i < DataServer::kMaxChartRows + 5; ++i)
        many.push_back({"r", std::to_string(i), "1", "0"});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Sales", dstest::MakeTable({"Region", "Amount", "Units", "Member"},
                                                                   {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt}, many),
                                 true, error))
        << error;
    BarChartData bar;
    bar.Values = "=Sales!B:B";
    const std::string model = Model(ChartEntry("Bar", Details("Bar"), std::vector<BarChartData>{bar}, BarChartFormat()));
    simdjson::dom::parser parser;
    Element root;
    ASSERT_EQ(parser.parse(model).get(root), simdjson::SUCCESS);
    EXPECT_EQ(NumbersOf(root["series"].at(0)["y"]).size(), size_t(DataServer::kMaxChartRows));
    // Starts as false, so a model without the "cut" flag fails both checks below and cannot pass
    // by chance.
    bool cut = false;
    EXPECT_EQ(root["cut"].get(cut), simdjson::SUCCESS);
    EXPECT_TRUE(cut);
}

} // namespace
