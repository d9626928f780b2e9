// Published charts drawn in a real headless chromium, beside what the
// program computes for the same charts: the word cloud's words, the axes'
// ranges, the bars' places, the pie's share labels, the Venn diagram's
// texts; and the check-list widget's drop-down beside the program's combo.
#include "DataServerFixture.h"
#include "WebTestSupport.h"
#include "support/HeadlessBrowser.h"
#include "support/Screenshot.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartTypeRecords.h"
#include "data/looks/PaneLayout.h"
#include "data/looks/BubbleLegend.h"
#include "data/looks/FontMeasure.h"
#include "data/looks/PiePlacement.h"
#include "data/records/ChartScales.h"
#include "data/records/ChartSeries.h"
#include "data/looks/VennPlacement.h"
#include "data/looks/WordCloudPlacement.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/store/Accounts.h"
#include "data/looks/CheckListText.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace dstest::web;

const char* const kSampleWords =
    R"(={"data analytics","data science","predictive analytics","data management","computer vision",)"
    R"("cloud computing","natural language","signal processing","integrated circuit","data sets",)"
    R"("language processing","process automation","neural network","cognitive engines","data analysis"})";

// The word cloud "Add Item to Pane > Word" drops on a dashboard: fifteen
// words with frequencies and sentiments, densely packed on black.
ByteStream SampleWordCloud()
{
    ChartBase details("WordCloud", "WordCloud");
    details.ColorTheme = {0x2C8FEB, 0x7BAACF, 0xABDCCD, 0x71E784};
    details.Layout.TPadding = 35.0f;
    details.Layout.HasChartFill = true;
    details.Layout.ChartFill.Color = 0x000000;
    WordCloudData s;
    s.Words = kSampleWords;
    s.Freqs = "={156,76,63,61,45,44,35,35,27,25,25,23,22,21,21}";
    s.Sents = "={-0.203300641026,0.203300641026,0.139447619048,-0.1557442623,0.461833333333,0.160104545455,"
              "0.496122857143,-0.074034285714,0.304888888889,0.154352,0.474768,-0.330869565217,0.249613636364,"
              "0.0663047619,0.382766666667}";
    WordCloudFormat f;
    f.MaxSize = 1000;
    f.PreferHorizontal = 0.95f;
    f.WordDensity = 2.0f;
    return ChartEntry("WordCloud", details, std::vector<WordCloudData>{s}, f);
}


// Three regions' values as a series of bars, a line or a pie reads them.
template <class S> S Regions()
{
    S s;
    s.Values = "={44, 30, 12}";
    s.Labels = "={North, South, East}";
    return s;
}

// A scatter series of points: its x values and its y values.
ScatterPlotData ScatterPoints(const std::string& xs, const std::string& ys)
{
    ScatterPlotData points;
    points.XValues = xs;
    points.YValues = ys;
    return points;
}

class WebChartsBrowser : public dstest::ServerFixture {
protected:
    void SetUp() override
    {
        dstest::ServerFixture::SetUp();
        std::string error;
        DataServer::UserRecord user;
        user.name = "viewer";
        user.email = "viewer@example.org";
        // The least cost a stored hash may have: the sign-ins here are the way
        // to the pages, and a full-cost hash is worked through at each of them.
        user.passwordHash = DataServer::HashPassword("viewer-pw", 10, 1, 1);
        user.groups = {"main"};
        ASSERT_TRUE(store.SaveUser(user, error)) << error;
        // A live sheet Sales the charts may read: a column of years, unevenly apart.
        const MiniFrad rows = dstest::MakeTable({"Year", "Amount"}, {TypeBigInt, TypeBigFloat},
                                                {{"2001", "10"}, {"2002", "20"}, {"2010", "30"}});
        ASSERT_TRUE(store.WriteTable("main", "Sales", rows, true, error)) << error;
        // A live sheet Days: dates unevenly apart.
        const MiniFrad days = dstest::MakeTable({"When", "Amount"}, {TypeDatetime, TypeBigFloat},
                                                {{"2024-01-01", "10"}, {"2024-01-15", "20"}, {"2024-03-10", "30"}});
        ASSERT_TRUE(store.WriteTable("main", "Days", days, true, error)) << error;
    }

    // Publishes the panes under the name Page beside the live sheets Sales
    // and Days, with the charts' sheets, and serves the page; its address.
    std::string Publish(std::vector<ByteStream> panes, std::vector<std::pair<std::string, ByteStream>> sheets,
                        bool stretch = true, bool fit = false, const std::vector<std::string>& moreTables = {})
    {
        std::vector<ByteStream> nodes;
        nodes.push_back(GraphNode("Root", -1, 0, "", {}));
        AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Sales");
        AddLiveSheet(nodes, "Days", "main", "SELECT * FROM Days");
        for (const std::string& table : moreTables)
            AddLiveSheet(nodes, table, "main", "SELECT * FROM \"" + table + "\"");
        std::string error;
        EXPECT_TRUE(store.PutDashboard("main", "Page", DocumentBytes(std::move(panes), std::move(nodes), std::move(sheets), stretch, fit), {}, error))
            << error;
        StopListener();
        DataServer::ListenerSettings settings = listenerSettings;
        settings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
        StartListener(settings);
        return "http://127.0.0.1:" + std::to_string(listener->Port()) + "/dash/main/Page";
    }

    // Publishes the panes, works their check list in the browser
    // (widgets_browser.py checklist, with the item 2002) and reads its
    // report into page; false, with a failure, for a report that does not
    // read or says what went wrong.
    bool WorkCheckList(std::vector<ByteStream> panes, const std::string& shotName, simdjson::dom::element& page)
    {
        const std::string address = Publish(std::move(panes), {});
        report = tarvo::test::HeadlessBrowser(
            {"checklist", address, "viewer", "viewer-pw", tarvo::test::ShotPath(shotName), "2002"}, "widgets_browser.py");
        std::string_view problem;
        if (parser.parse(report).get(page) != simdjson::SUCCESS || page["error"].get(problem) == simdjson::SUCCESS) {
            ADD_FAILURE() << report;
            return false;
        }
        return true;
    }

    // Publishes panes of the given charts side by side under the name Page
    // and reports what the browser drew of each, by pane name.
    // Publishes a bar chart and a padded pie on a dashboard that fits the
    // window, takes the browser step (dashboard_browser.py resized or
    // reshaped, to 400 by 300) and checks each chart's layout before and after.
    void ResizedCharts(const char* step);

    // pad: the pane's padding; stretch: the dashboard's contents fill their panes.
    struct Published {
        std::string sheet, type;
        ByteStream entry;
        float pad = 0.0f;
    };
    std::map<std::string, simdjson::dom::element> Drawn(std::vector<Published> charts, const std::string& shotName,
                                                        bool stretch = true, const std::vector<std::string>& moreTables = {})
    {
        std::vector<ByteStream> panes;
        panes.push_back(Pane("Dashboard", "1000", "600", "x", -1));
        std::vector<std::pair<std::string, ByteStream>> sheets;
        for (Published& chart : charts) {
            panes.push_back(Pane("Pane_" + chart.sheet, "*", "*", "", 0, chart.type, chart.sheet));
            panes.back().AddFloat("Pad", chart.pad);
            sheets.emplace_back(chart.sheet, std::move(chart.entry));
        }
        const std::string address = Publish(std::move(panes), std::move(sheets), stretch, false, moreTables);
        report = tarvo::test::HeadlessBrowser({"chart-once", address, "viewer", "viewer-pw", tarvo::test::ShotPath(shotName)});
        std::map<std::string, simdjson::dom::element> out;
        simdjson::dom::element page;
        if (parser.parse(report).get(page) != simdjson::SUCCESS) {
            ADD_FAILURE() << "no report: " << report;
            return out;
        }
        std::string_view problem;
        EXPECT_NE(page["error"].get(problem), simdjson::SUCCESS) << report;
        simdjson::dom::array drawn;
        if (page["first"].get(drawn) == simdjson::SUCCESS)
            for (simdjson::dom::element pane : drawn)
                out[std::string(pane["name"].get_string().value())] = pane;
        return out;
    }

    // A pie of four slices A to D of these values, alone on the page, as drawn.
    simdjson::dom::element DrawnPie(const std::string& name, const std::string& values, const ChartBase& details,
                                    const PieChartFormat& look)
    {
        PieChartData slices;
        slices.Values = values;
        slices.Labels = "={A, B, C, D}";
        std::vector<Published> charts;
        charts.push_back({name, "Pie", ChartEntry("Pie", details, std::vector<PieChartData>{slices}, look)});
        return Drawn(std::move(charts), "web_pie_" + name + ".png")["Pane_" + name];
    }

    bool Skip()
    {
        const std::string missing = tarvo::test::HeadlessBrowserMissing();
        if (missing.empty())
            return false;
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        return true;
    }

    simdjson::dom::parser parser;
    std::string report;
};

// Every word the program places for its sample cloud in the room the page
// draws it in is drawn on the page, each once, inside the cloud, at the size
// the program's placement for that room gives it.
// The twenty largest words take their room by their glyphs, as in the
// window, so their boxes may interleave.
TEST_F(WebChartsBrowser, TheSampleWordCloudDrawsEveryWordOfTheProgram)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    std::vector<Published> charts;
    charts.push_back({"WordCloud1", "WordCloud", SampleWordCloud()});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_sample_wordcloud.png");
    ASSERT_TRUE(panes.count("Pane_WordCloud1")) << report;
    const simdjson::dom::element cloud = panes["Pane_WordCloud1"];
    EXPECT_EQ(std::string(cloud["kind"].get_string().value()), "wordcloud") << report;
    const std::vector<std::string> words = ChartSeries::ConstantLabels(kSampleWords);
    ASSERT_EQ(words.size(), 15u);
    WordCloudFormat format;
    format.WordDensity = 2.0f;
    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud"));
    // The cloud's chart area: the room inside the chart's paddings (35 at
    // the top, 10 elsewhere), as the window's pane places it.
    const double width = cloud["canvasBox"]["w"].get_double().value();
    const double height = cloud["canvasBox"]["h"].get_double().value();
    const double left = 10, top = 35, right = width - 10, bottom = height - 10;
    const WordCloudPlacement placed =
        DataServer::PlaceCloudWords(words, format, float(right - left), float(bottom - top), rects);
    std::multiset<std::string> drawn;
    size_t i = 0;
    for (simdjson::dom::element w : cloud["words"].get_array()) {
        drawn.insert(std::string(w["word"].get_string().value()));
        const double x = w["x"].get_double().value(), y = w["y"].get_double().value();
        EXPECT_TRUE(x >= left - 1 && y >= top - 1 && x + w["w"].get_double().value() <= right + 1 &&
                    y + w["h"].get_double().value() <= bottom + 1)
            << "word " << i << " in the chart area";
        ASSERT_LT(i, placed.PlacedWords.size()) << report;
        EXPECT_EQ(w["rank"].get_int64().value(), placed.PlacedWords[i].WordIndex);
        EXPECT_NEAR(w["size"].get_double().value(), FontMeasure::Default().EmSize(placed.PlacedWords[i].FontSize), 0.01)
            << "word " << i;
        ++i;
    }
    EXPECT_EQ(drawn, std::multiset<std::string>(words.begin(), words.end())) << report;
}

// Six words of near-equal values, largest first as a sorted Group Sum gives
// them, are drawn each (read in the order of the values) at the size the
// window's placement gives it for the room the cloud is drawn in; the page
// packs and shrinks nothing of its own.
TEST_F(WebChartsBrowser, NearEqualValuesGiveTheWindowsWordsForTheRoom)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    ChartBase details("WordCloud", "WordCloud");
    WordCloudData s;
    s.Words = "={Helsinki, Espoo, Tampere, Vantaa, Oulu, Turku}";
    s.Freqs = "={84957, 83810, 82922, 81600, 80990, 80516}";
    std::vector<Published> charts;
    charts.push_back(
        {"Cities", "WordCloud", ChartEntry("WordCloud", details, std::vector<WordCloudData>{s}, WordCloudFormat())});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_near_equal_words.png");
    ASSERT_TRUE(panes.count("Pane_Cities")) << report;
    const simdjson::dom::element cloud = panes["Pane_Cities"];
    std::map<int64_t, double> sizeOfRank;
    for (simdjson::dom::element w : cloud["words"].get_array())
        sizeOfRank[w["rank"].get_int64().value()] = w["size"].get_double().value();
    ASSERT_EQ(sizeOfRank.size(), 6u) << report;

    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud"));
    // The window places the cloud for its pane's chart area: here the
    // page's room inside the chart's paddings, 10 on each side.
    const WordCloudPlacement window = DataServer::PlaceCloudWords(
        {"Helsinki", "Espoo", "Tampere", "Vantaa", "Oulu", "Turku"}, WordCloudFormat(),
        float(cloud["canvasBox"]["w"].get_double().value() - 20), float(cloud["canvasBox"]["h"].get_double().value() - 20),
        rects);
    std::map<int64_t, double> windowSize;
    for (const WordCloudPlacement::WordMap& w : window.PlacedWords)
        windowSize[w.WordIndex] = FontMeasure::Default().EmSize(w.FontSize);
    for (int64_t r = 0; r < 6; ++r)
        EXPECT_NEAR(sizeOfRank[r], windowSize[r], 0.01) << "the word of the " << r + 1 << ". value";
}

// The page's value axes run over the program's range in its steps, so
// that no bar reaches past the top and no point sits outside the plot, and
// a bubble at an axis' end is drawn whole; the pie's shares all show two
// decimals.
TEST_F(WebChartsBrowser, AxesTakeTheProgramsRangesAndPieSharesTheirDecimals)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    BarChartData bar;
    bar.Values = "={44, 30, 12}";
    bar.Labels = "={North, South, East}";
    ScatterPlotData points = ScatterPoints("={1, 3, 6}", "={10, 25, 45}");
    ScatterPlotFormat scatter;
    scatter.GridlineX.PreferZero = scatter.GridlineY.PreferZero = false;
    BubblePlotData bubbles;
    bubbles.XValues = points.XValues;
    bubbles.YValues = points.YValues;
    bubbles.ZValues = "={5, 1, 20}";
    BubblePlotFormat bubble;
    bubble.GridlineX.PreferZero = bubble.GridlineY.PreferZero = false;
    PieChartData pie;
    pie.Values = "={3, 7}";
    pie.Labels = "={South, North}";
    // The same bars over an axis whose least end is fixed off its steps.
    BarChartFormat fromFive;
    fromFive.GridlineY.PreferZero = false;
    fromFive.GridlineY.AutoMin = false;
    fromFive.GridlineY.MinBound = 5.0;
    std::vector<Published> charts;
    charts.push_back({"Bar1", "Bar", ChartEntry("Bar", ChartBase("Bar", "Amount by region"),
                                                std::vector<BarChartData>{bar}, BarChartFormat())});
    charts.push_back({"Bar2", "Bar", ChartEntry("Bar", ChartBase("Bar", "From five"), std::vector<BarChartData>{bar},
                                                fromFive)});
    charts.push_back({"Scatter1", "Scatter",
                      ChartEntry("ScatterPlot", ChartBase("ScatterPlot", "Units and amount"),
                                 std::vector<ScatterPlotData>{points}, scatter)});
    charts.push_back({"Pie1", "Pie", ChartEntry("Pie", ChartBase("Pie", "Shares"), std::vector<PieChartData>{pie},
                                                PieChartFormat())});
    charts.push_back({"Bubble1", "Bubble",
                      ChartEntry("BubblePlot", ChartBase("BubblePlot", "Sized"), std::vector<BubblePlotData>{bubbles},
                                 bubble)});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_axes_and_pie.png");
    ASSERT_EQ(panes.size(), 5u) << report;

    // The y ticks the page shows, against those of the program's range.
    const auto ticks = [&](const std::string& pane) {
        std::vector<std::string> out;
        for (simdjson::dom::element t : panes[pane]["ticks"].get_array())
            out.emplace_back(t.get_string().value());
        return out;
    };
    const auto expected = [](double lo, double hi, const GridOptions& grid) {
        const ValueAxisSpan span = ValueAxisRange(lo, hi, grid);
        std::vector<std::string> out;
        for (double v = span.lo; v <= span.hi + span.step / 2; v += span.step)
            out.push_back(std::to_string(int(std::lround(v))));
        return out;
    };
    EXPECT_EQ(ticks("Pane_Bar1"), expected(12, 44, BarChartFormat().GridlineY)) << report;
    EXPECT_EQ(ticks("Pane_Bar1").back(), "50") << "the desktop's axis of these bars";
    EXPECT_EQ(ticks("Pane_Bar2"), (std::vector<std::string>{"5", "13", "21", "29", "37", "45", "48"}))
        << "a step apart from the fixed end, as the desktop ticks it: " << report;
    EXPECT_EQ(ticks("Pane_Scatter1"), expected(10, 45, scatter.GridlineY)) << report;
    EXPECT_EQ(ticks("Pane_Scatter1").front(), "8") << "the desktop's axis of these points";
    EXPECT_EQ(ticks("Pane_Bubble1"), expected(10, 45, bubble.GridlineY)) << report;
    // The largest bubble, at the axis' end, is drawn whole inside the pane.
    const simdjson::dom::element sized = panes["Pane_Bubble1"];
    const double w = sized["canvasBox"]["w"].get_double().value(), h = sized["canvasBox"]["h"].get_double().value();
    size_t bubblesDrawn = 0;
    for (simdjson::dom::element b : sized["drawn"]["bubbles"].get_array()) {
        ++bubblesDrawn;
        EXPECT_TRUE(b["left"].get_double().value() >= 0 && b["top"].get_double().value() >= 0 &&
                    b["right"].get_double().value() <= w && b["bottom"].get_double().value() <= h)
            << simdjson::minify(b);
    }
    EXPECT_EQ(bubblesDrawn, 3u) << report;

    std::vector<std::string> shares;
    simdjson::dom::array labels;
    if (panes["Pane_Pie1"]["drawn"]["labels"].get(labels) == simdjson::SUCCESS)
        for (simdjson::dom::element l : labels)
            shares.emplace_back(l["text"].get_string().value());
    EXPECT_EQ(shares, (std::vector<std::string>{"South\n30.00%", "North\n70.00%"})) << report;
}

// Each bar stands where the program draws it along its axis, by the
// spacing it fits to the chart: one series, two grouped by category, two
// stacked, one across with its first bar at the bottom, and two grouped by
// series.
TEST_F(WebChartsBrowser, BarsStandWhereTheProgramPlacesThem)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    struct Case {
        const char* sheet;
        size_t series;
        bool stacked, horizontal;
        int groupType;
        // The shares of the category axis the chart's padding keeps free
        // at its start (the left, a horizontal chart's foot) and its end.
        float padStart = 0.0f, padEnd = 0.0f;
    };
    const Case cases[] = {{"One", 1, false, false, 0},          {"Two", 2, false, false, 0},
                          {"Stack", 2, true, false, 0},         {"Across", 1, false, true, 0},
                          {"BySeries", 2, false, false, 1},     {"Padded", 1, false, false, 0, 0.2f, 0.1f},
                          {"PaddedAcross", 1, false, true, 0, 0.15f, 0.25f}, {"PaddedPairs", 2, false, false, 1, 0.0f, 0.3f}};
    std::vector<Published> charts;
    for (const Case& c : cases) {
        BarChartData bar;
        bar.Values = "={44, 30, 12}";
        bar.Labels = "={North, South, East}";
        BarChartFormat f;
        f.StackedBar = c.stacked;
        f.HorizontalBar = c.horizontal;
        f.ChartPadX = {c.padStart, c.padEnd};
        ChartBase details("Bar", c.sheet);
        details.GroupType = c.groupType;
        charts.push_back({c.sheet, "Bar", ChartEntry("Bar", details, std::vector<BarChartData>(c.series, bar), f)});
    }
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_bar_places.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const simdjson::dom::element drawn = panes["Pane_" + std::string(c.sheet)]["drawn"];
        simdjson::dom::element area;
        ASSERT_EQ(drawn["area"].get(area), simdjson::SUCCESS) << report;
        const double left = area["left"].get_double().value(), right = area["right"].get_double().value();
        const double top = area["top"].get_double().value(), bottom = area["bottom"].get_double().value();
        // The bars on the part of their axis the padding leaves them.
        const double whole = c.horizontal ? bottom - top : right - left;
        const double length = whole * (1.0 - c.padStart - c.padEnd), pad = whole * c.padStart;
        float size = 0.0f;
        std::vector<float> gaps;
        BarAutoFit(c.series, 3, size, gaps);
        const BarSpacing b = BarSlots(length, int(c.series), 3, c.stacked, c.groupType, size, gaps);
        // The program's steps from one series and one category to the next.
        const double group = b.perGroup * b.width + b.between + (b.perGroup - 1) * b.inner;
        const double seriesStep = c.stacked ? 0.0 : c.groupType == 1 ? group : b.width + b.inner;
        const double categoryStep = c.stacked ? b.width + b.between : c.groupType == 1 ? b.width + b.inner : group;
        size_t bars = 0;
        for (simdjson::dom::element bar : drawn["fills"].get_array()) {
            ++bars;
            const double at = b.start + double(bar["series"].get_int64().value()) * seriesStep +
                              double(bar["point"].get_int64().value()) * categoryStep;
            const double from = bar["from"].get_double().value(), to = bar["to"].get_double().value();
            if (c.horizontal) {
                EXPECT_NEAR(from, bottom - pad - at - b.width, 1.0) << simdjson::minify(bar);
                EXPECT_NEAR(to, bottom - pad - at, 1.0) << simdjson::minify(bar);
            } else {
                EXPECT_NEAR(from, left + pad + at, 1.0) << simdjson::minify(bar);
                EXPECT_NEAR(to, left + pad + at + b.width, 1.0) << simdjson::minify(bar);
            }
        }
        EXPECT_EQ(bars, 3 * c.series) << report;
    }
}

// Every chart with axes draws its plot where the server laid it out for the
// room the page gives the chart, as the window lays its plot out: inside
// the chart's paddings (the plot kept off the pane's right edge), with room
// for the ticks and tick labels at the left and below.
TEST_F(WebChartsBrowser, APlotStandsWhereTheProgramLaysItOut)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const auto details = [](const char* type, const char* title) {
        ChartBase d(type, title);
        d.Layout.LPadding = 12;
        d.Layout.TPadding = 30;
        d.Layout.RPadding = 40;
        d.Layout.BPadding = 8;
        return d;
    };
    const BarChartData bar = Regions<BarChartData>();
    BarChartFormat across;
    across.HorizontalBar = true;
    const LinePlotData line = Regions<LinePlotData>();
    ScatterPlotData points = ScatterPoints("={1, 2, 3}", "={44, 30, 12}");
    BubblePlotData bubbles;
    bubbles.XValues = "={1, 2, 3}";
    bubbles.YValues = "={44, 30, 12}";
    bubbles.ZValues = "={1, 2, 3}";
    std::vector<Published> charts;
    charts.push_back({"Bars", "Bar", ChartEntry("Bar", details("Bar", "Bars"), std::vector<BarChartData>{bar}, BarChartFormat())});
    charts.push_back({"Across", "Bar", ChartEntry("Bar", details("Bar", "Across"), std::vector<BarChartData>{bar}, across)});
    charts.push_back({"Lines", "Line", ChartEntry("LinePlot", details("LinePlot", "Lines"),
                                                      std::vector<LinePlotData>{line}, LinePlotFormat())});
    charts.push_back({"Points", "Scatter", ChartEntry("ScatterPlot", details("ScatterPlot", "Points"),
                                                          std::vector<ScatterPlotData>{points}, ScatterPlotFormat())});
    charts.push_back({"Bubbles", "Bubble", ChartEntry("BubblePlot", details("BubblePlot", "Bubbles"),
                                                          std::vector<BubblePlotData>{bubbles}, BubblePlotFormat())});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_plot_places.png");
    for (const char* sheet : {"Bars", "Across", "Lines", "Points", "Bubbles"}) {
        SCOPED_TRACE(sheet);
        const simdjson::dom::element pane = panes["Pane_" + std::string(sheet)];
        simdjson::dom::element plot;
        ASSERT_EQ(pane["drawn"]["plot"].get(plot), simdjson::SUCCESS) << report;
        const double w = pane["canvasBox"]["w"].get_double().value(), h = pane["canvasBox"]["h"].get_double().value();
        const std::vector<double> room = {plot["room"].at(0).get_double().value(), plot["room"].at(1).get_double().value()};
        EXPECT_NEAR(room[0], w, 1.0) << "laid out for the room the chart is drawn in";
        EXPECT_NEAR(room[1], h, 1.0);
        const double left = plot["left"].get_double().value(), top = plot["top"].get_double().value();
        const double right = plot["right"].get_double().value(), bottom = plot["bottom"].get_double().value();
        const simdjson::dom::array laid = plot["laid"].get_array();
        EXPECT_NEAR(left, laid.at(0).get_double().value(), 0.5);
        EXPECT_NEAR(top, laid.at(1).get_double().value(), 0.5);
        EXPECT_NEAR(right, laid.at(2).get_double().value(), 0.5);
        EXPECT_NEAR(bottom, laid.at(3).get_double().value(), 0.5);
        // Off the right edge by the padding and half an x label, which is
        // shorter than the plot's padding here.
        EXPECT_LE(right, w - 40.0);
        EXPECT_GE(right, w - 80.0);
        EXPECT_GE(top, 30.0);
        EXPECT_GT(left, 12.0 + 5.0) << "room for the y labels beside their ticks";
        EXPECT_LT(bottom, h - 8.0 - 5.0) << "room for the x labels below their ticks";
    }
}

// A chart stands in the part of its pane the window gives it: inside the
// pane's padding, and on a dashboard whose contents do not stretch, in the
// chart's own shape fitted there and centred; its plot, pie or cloud is
// laid out for that part.
TEST_F(WebChartsBrowser, AChartStandsWhereItsPanesPaddingAndStretchLeaveIt)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const auto details = [](const char* type, const char* title, float w, float h) {
        ChartBase d(type, title);
        d.Layout.Width = w;
        d.Layout.Height = h;
        return d;
    };
    const BarChartData bar = Regions<BarChartData>();
    const PieChartData pie = Regions<PieChartData>();
    const LinePlotData line = Regions<LinePlotData>();
    struct Case {
        const char* sheet;
        float pad, w, h; // the pane's padding, the chart's own size
    };
    const Case cases[] = {{"Bars", 0.2f, 1000, 500}, {"Round", 0.1f, 400, 400}, {"Lines", 0.0f, 800, 200},
                          {"Cloud", 0.15f, 300, 600}};
    for (const bool stretch : {true, false}) {
        SCOPED_TRACE(stretch ? "stretched" : "not stretched");
        std::vector<Published> charts;
        charts.push_back({"Bars", "Bar", ChartEntry("Bar", details("Bar", "Bars", 1000, 500),
                                                    std::vector<BarChartData>{bar}, BarChartFormat()), 0.2f});
        charts.push_back({"Round", "Pie", ChartEntry("Pie", details("Pie", "Round", 400, 400),
                                                     std::vector<PieChartData>{pie}, PieChartFormat()), 0.1f});
        charts.push_back({"Lines", "Line", ChartEntry("LinePlot", details("LinePlot", "Lines", 800, 200),
                                                      std::vector<LinePlotData>{line}, LinePlotFormat()), 0.0f});
        ByteStream cloud = SampleWordCloud();
        charts.push_back({"Cloud", "WordCloud", std::move(cloud), 0.15f});
        std::map<std::string, simdjson::dom::element> panes =
            Drawn(std::move(charts), stretch ? "web_padded_stretched.png" : "web_padded_fitted.png", stretch);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sheet);
            const simdjson::dom::element pane = panes["Pane_" + std::string(c.sheet)];
            ASSERT_EQ(std::string(pane["loaded"].get_string().value()), "1") << report;
            simdjson::dom::element room;
            ASSERT_EQ(pane["room"].get(room), simdjson::SUCCESS) << report;
            ASSERT_FALSE(room.is_null()) << "the chart in a room of its own: " << report;
            const auto number = [](simdjson::dom::element e) { return float(e.get_double().value()); };
            // The sample cloud's own size, 1000 by 500 by default.
            const float w = std::string(c.sheet) == "Cloud" ? 1000 : c.w, h = std::string(c.sheet) == "Cloud" ? 500 : c.h;
            const PaneLayout::Box want =
                PaneLayout::InnerRoom({0, 0, number(room["boxW"]), number(room["boxH"])}, c.pad, stretch, w, h);
            EXPECT_NEAR(number(room["x"]), want.x, 1.0) << report;
            EXPECT_NEAR(number(room["y"]), want.y, 1.0);
            EXPECT_NEAR(number(room["w"]), want.w, 1.0);
            EXPECT_NEAR(number(room["h"]), want.h, 1.0);
            EXPECT_NEAR(number(pane["canvasBox"]["w"]), want.w, 1.0) << "drawn in that part alone";
            EXPECT_NEAR(number(pane["canvasBox"]["h"]), want.h, 1.0);
            if (c.pad > 0 || !stretch)
                EXPECT_LT(want.w * want.h, number(room["boxW"]) * number(room["boxH"]) - 100) << "less than the box";
            const simdjson::dom::element drawn = pane["drawn"];
            if (std::string(c.sheet) == "Round") {
                EXPECT_TRUE(drawn["fitted"].get_bool().value()) << "the pie fitted for its area: " << report;
                // The chart area inside the chart's paddings, 10 each way.
                EXPECT_NEAR(number(drawn["area"]["left"]), 10, 1.0);
                EXPECT_NEAR(number(drawn["area"]["right"]), want.w - 10, 1.0);
            } else if (std::string(c.sheet) != "Cloud") {
                EXPECT_NEAR(number(drawn["plot"]["room"].at(0)), want.w, 1.0) << "the plot laid out for it";
                EXPECT_NEAR(number(drawn["plot"]["room"].at(1)), want.h, 1.0);
            }
        }
    }
}

// A table and a worksheet area stand in the part of their pane the window
// gives their views: inside the pane's padding and, on a dashboard whose
// contents do not stretch, in the views' own shape fitted there and
// centred; the title, rows, pager and notes all inside that part.
TEST_F(WebChartsBrowser, ATableAndAnAreaStandWhereTheirPanesPaddingAndStretchLeaveThem)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const auto publish = [&](bool stretch, bool fit) {
        std::vector<ByteStream> panes;
        panes.push_back(Pane("Dashboard", "1000", "600", "x", -1));
        panes.push_back(Pane("Pane_Table", "*", "*", "", 0, "DataFrame", "Sales"));
        panes.back().AddFloat("Pad", 0.1f);
        panes.push_back(Pane("Pane_Area", "*", "*", "", 0, "SpreadSheet", "Work"));
        panes.back().AddFloat("Pad", 0.2f);
        std::vector<std::pair<std::string, ByteStream>> sheets;
        sheets.emplace_back("Sales", FrameEntry());
        sheets.emplace_back("Work", AreaEntry());
        return Publish(std::move(panes), std::move(sheets), stretch, fit);
    };
    // Each room as the window's view takes it in its pane's box.
    const auto check = [&](simdjson::dom::element rooms, bool stretch) {
        size_t seen = 0;
        for (simdjson::dom::element pane : rooms.get_array()) {
            const std::string name(pane["name"].get_string().value());
            SCOPED_TRACE(name);
            ++seen;
            const auto number = [](simdjson::dom::element e) { return float(e.get_double().value()); };
            simdjson::dom::element room = pane["room"];
            ASSERT_FALSE(room.is_null()) << report;
            const float pad = name == "Pane_Table" ? 0.1f : 0.2f;
            const LayoutOptions view;
            const PaneLayout::Box want = PaneLayout::InnerRoom({0, 0, number(pane["boxW"]), number(pane["boxH"])}, pad,
                                                               stretch, view.Width, view.Height);
            EXPECT_NEAR(number(room["x"]), want.x, 1.0) << report;
            EXPECT_NEAR(number(room["y"]), want.y, 1.0) << report;
            EXPECT_NEAR(number(room["w"]), want.w, 1.0) << report;
            EXPECT_NEAR(number(room["h"]), want.h, 1.0) << report;
            EXPECT_LT(want.w * want.h, number(pane["boxW"]) * number(pane["boxH"]) - 100) << "less than the box";
            EXPECT_TRUE(pane["inside"].get_bool().value()) << "all the pane shows in its room: " << report;
        }
        EXPECT_EQ(seen, 2u) << report;
    };
    for (const bool stretch : {true, false}) {
        SCOPED_TRACE(stretch ? "stretched" : "not stretched");
        report = tarvo::test::HeadlessBrowser({"rooms", publish(stretch, false), "viewer", "viewer-pw",
                                               tarvo::test::ShotPath(stretch ? "web_rooms_stretched.png"
                                                                             : "web_rooms_fitted.png")});
        simdjson::dom::element page;
        ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
        check(page["rooms"], stretch);
    }
    // A dashboard that fits the window places them again for its new size.
    report = tarvo::test::HeadlessBrowser({"resized", publish(false, true), "viewer", "viewer-pw",
                                           tarvo::test::ShotPath("web_rooms_resized.png"), "700", "450"});
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    for (const char* state : {"before", "after"}) {
        SCOPED_TRACE(state);
        check(page[state]["rooms"], false);
    }
    EXPECT_LT(page["after"]["rooms"].at(0)["drawnW"].get_double().value(),
              page["before"]["rooms"].at(0)["drawnW"].get_double().value() - 50)
        << "the panes follow the smaller window: " << report;
}

// On a dashboard that fits the browser's window, a window made smaller
// has every chart laid out again by the server for its new room: the plot
// the chart draws is the one laid out for the room it is drawn in, before
// and after ("resized"); and so does a chart whose pane changes size where
// it stands ("reshaped").
TEST_F(WebChartsBrowser, AResizedWindowsChartsKeepTheProgramsLayout)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    for (const char* step : {"resized", "reshaped"}) {
        SCOPED_TRACE(step);
        ResizedCharts(step);
    }
}

void WebChartsBrowser::ResizedCharts(const char* step)
{
    std::vector<ByteStream> panes;
    panes.push_back(Pane("Dashboard", "1000", "600", "x", -1));
    panes.push_back(Pane("Pane_Bars", "*", "*", "", 0, "Bar", "Bars"));
    panes.push_back(Pane("Pane_Round", "*", "*", "", 0, "Pie", "Round"));
    panes.back().AddFloat("Pad", 0.1f);
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("Bars", ChartEntry("Bar", ChartBase("Bar", "Bars"), std::vector<BarChartData>{Regions<BarChartData>()},
                                           BarChartFormat()));
    sheets.emplace_back("Round", ChartEntry("Pie", ChartBase("Pie", "Round"), std::vector<PieChartData>{Regions<PieChartData>()},
                                            PieChartFormat()));
    const std::string address = Publish(std::move(panes), std::move(sheets), true, true);
    report = tarvo::test::HeadlessBrowser({step, address, "viewer", "viewer-pw",
                                           tarvo::test::ShotPath("web_charts_" + std::string(step) + ".png"), "400",
                                           "300"});
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view problem;
    ASSERT_NE(page["error"].get(problem), simdjson::SUCCESS) << report;
    const auto number = [](simdjson::dom::element e) { return e.get_double().value(); };
    std::map<std::string, double> widths;
    for (const char* state : {"before", "after"}) {
        SCOPED_TRACE(state);
        size_t charts = 0;
        const simdjson::dom::element shown = std::string(step) == "resized" ? page[state]["charts"] : page[state];
        for (simdjson::dom::element chart : shown.get_array()) {
            ++charts;
            const std::string name(chart["name"].get_string().value());
            SCOPED_TRACE(name);
            EXPECT_EQ(std::string(chart["loaded"].get_string().value()), "1") << report;
            const double w = number(chart["canvasBox"]["w"]), h = number(chart["canvasBox"]["h"]);
            simdjson::dom::element plot;
            ASSERT_EQ(chart["drawn"]["plot"].get(plot), simdjson::SUCCESS) << report;
            EXPECT_NEAR(number(plot["room"].at(0)), w, 1.0) << "laid out for the room it is drawn in: " << report;
            EXPECT_NEAR(number(plot["room"].at(1)), h, 1.0);
            EXPECT_NEAR(number(plot["left"]), number(plot["laid"].at(0)), 0.5);
            EXPECT_NEAR(number(plot["right"]), number(plot["laid"].at(2)), 0.5);
            EXPECT_NEAR(number(plot["bottom"]), number(plot["laid"].at(3)), 0.5);
            if (name == "Pane_Round")
                EXPECT_TRUE(chart["drawn"]["fitted"].get_bool().value()) << "fitted for its area: " << report;
            // Drawn in the pane's room, at the fitted dashboard's scale.
            const double drawn = number(chart["drawnBox"]["w"]);
            if (std::string(state) == "before")
                widths[name] = drawn;
            else
                EXPECT_LT(drawn, widths[name] - 50) << "the chart follows its smaller pane";
        }
        EXPECT_EQ(charts, 2u) << report;
    }
}

// The page draws the labels the window draws along a crowded axis: every
// one of a hundred and one categories of bars, level and a quarter turned
// at the server's angle, each hanging from its bar's tick; and a line over
// two hundred text categories labels the window's ticks of them with their
// categories, each at its tick's place along the axis.
TEST_F(WebChartsBrowser, ACrowdedAxisDrawsTheWindowsLabels)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const auto list = [](int n, const std::function<std::string(int)>& item) {
        std::string out = "={";
        for (int k = 1; k <= n; ++k)
            out += std::string(k > 1 ? "," : "") + item(k);
        return out + "}";
    };
    const auto region = [](int k) { return "Region " + std::to_string(k); };
    const auto named = [](int k) { return "C" + std::to_string(k); };
    BarChartData bar;
    bar.Values = list(101, [](int k) { return std::to_string(k % 9); });
    bar.Labels = list(101, [&](int k) { return "\"" + region(k) + "\""; });
    BarChartFormat turned;
    turned.AxisX.LabelRotation = 1;
    LinePlotData line;
    line.Values = list(200, [](int k) { return std::to_string(k % 7); });
    line.Labels = list(200, [&](int k) { return "\"" + named(k) + "\""; });
    std::vector<Published> charts;
    charts.push_back({"Level", "Bar", ChartEntry("Bar", ChartBase("Bar", "Level"), std::vector<BarChartData>{bar},
                                                 BarChartFormat())});
    charts.push_back({"Turned", "Bar", ChartEntry("Bar", ChartBase("Bar", "Turned"), std::vector<BarChartData>{bar},
                                                  turned)});
    charts.push_back({"Named", "Line", ChartEntry("LinePlot", ChartBase("LinePlot", "Named"),
                                                  std::vector<LinePlotData>{line}, LinePlotFormat())});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_crowded_axes.png");

    // The window's ticks of the line's categories and their labels.
    GridOptions grid;
    std::vector<double> ticks, minors;
    CategoryAxisTicks(grid, 200, AxisDivisions(0, 200, grid.Divisions), ticks, minors, 1000);
    std::vector<std::pair<double, std::string>> lineLabels;
    for (double t : ticks)
        if (CategoryAtTick(t, 200) >= 0)
            lineLabels.emplace_back(t, named(CategoryAtTick(t, 200) + 1));
    ASSERT_GT(lineLabels.size(), 2u);
    ASSERT_LT(lineLabels.size(), 200u);

    const struct {
        const char* pane;
        float angle;
        size_t count;
    } cases[] = {{"Pane_Level", 0.0f, 101}, {"Pane_Turned", 1.5707964f, 101}, {"Pane_Named", 0.0f, lineLabels.size()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        ASSERT_TRUE(panes.count(c.pane)) << report;
        simdjson::dom::array labels;
        ASSERT_EQ(panes[c.pane]["drawn"]["axisLabels"]["x"].get(labels), simdjson::SUCCESS) << report;
        ASSERT_EQ(labels.size(), c.count) << report;
        std::vector<double> at;
        size_t k = 0;
        for (simdjson::dom::element l : labels) {
            const std::string text(l["text"].get_string().value());
            EXPECT_EQ(text, c.count == 101 ? region(int(k) + 1) : lineLabels[k].second) << k;
            EXPECT_FLOAT_EQ(float(l["angle"].get_double().value()), c.angle) << k;
            at.push_back(l["at"].get_double().value());
            if (c.angle != 0.0f)
                EXPECT_NEAR(l["x"].get_double().value(), at.back(), 0.01) << "hangs from its tick " << k;
            ++k;
        }
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_GT(at[i], at[i - 1]) << "in order along the axis " << i;
        if (c.count == lineLabels.size()) {
            const double t0 = lineLabels.front().first, t1 = lineLabels.back().first;
            for (size_t i = 0; i < at.size(); ++i)
                EXPECT_NEAR((at[i] - at.front()) / (at.back() - at.front()), (lineLabels[i].first - t0) / (t1 - t0), 0.002)
                    << "at its tick " << i;
        }
    }
}

// Labels stand where the window places them from their ticks: a bar
// chart's categories turned a quarter and aligned to their start hang from
// the start of their bar, its values aligned to their end stand a column's
// width less half a line below their ticks, and a scatter's value labels
// up the left start in one column as wide as the widest of them, where the
// chart library ended each at its tick.
TEST_F(WebChartsBrowser, LabelsStandWhereTheWindowPlacesThemFromTheirTicks)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const BarChartData bar = ThreeRegions();
    BarChartFormat aligned;
    aligned.AutoFit = false;
    aligned.AxisX.LabelRotation = 1.0f;
    aligned.AxisX.LabelAlign = -1.0f;
    aligned.AxisY.LabelAlign = 1.0f;
    ScatterPlotData points = ScatterPoints("={1, 3}", "={5, 4400}");
    std::vector<Published> charts;
    charts.push_back({"Aligned", "Bar", ChartEntry("Bar", ChartBase("Bar", "Aligned"), std::vector<BarChartData>{bar},
                                                   aligned)});
    charts.push_back({"Points", "Scatter", ChartEntry("ScatterPlot", ChartBase("ScatterPlot", "Points"),
                                                      std::vector<ScatterPlotData>{points}, ScatterPlotFormat())});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_aligned_labels.png");
    ASSERT_TRUE(panes.count("Pane_Aligned") && panes.count("Pane_Points")) << report;
    const auto number = [](simdjson::dom::element e) { return e.get_double().value(); };

    // The bars' span: their share of the plot's width.
    const simdjson::dom::element bars = panes["Pane_Aligned"]["drawn"];
    const ChartBase details("Bar", "Aligned");
    const BarSpacing slots = BarSlots(1.0, 1, 3, false, details.GroupType, aligned.BarSize, details.Gaps);
    const double span = slots.width * (number(bars["plot"]["right"]) - number(bars["plot"]["left"]));
    ASSERT_GT(span, 20.0) << report;
    simdjson::dom::array x, y;
    ASSERT_EQ(bars["axisLabels"]["x"].get(x), simdjson::SUCCESS) << report;
    ASSERT_EQ(x.size(), 3u) << report;
    for (simdjson::dom::element l : x)
        EXPECT_NEAR(number(l["x"]), number(l["at"]) - span / 2, 0.5) << "from its bar's start: " << report;
    ASSERT_EQ(bars["axisLabels"]["y"].get(y), simdjson::SUCCESS) << report;
    ASSERT_GE(y.size(), 3u) << report;
    const double size = aligned.AxisY.LabelFont.Size; // the page's pixels, as the window's
    for (simdjson::dom::element l : y) {
        SCOPED_TRACE(std::string(l["text"].get_string().value()));
        ASSERT_TRUE(l["x"].is_double() || l["x"].is_int64()) << "drawn by the page: " << report;
        const double column = -number(l["from"]);
        EXPECT_GT(column, size) << report;
        EXPECT_NEAR(number(l["y"]) - number(l["at"]), column - aligned.AxisY.LabelFont.Size / 2.0, 0.5)
            << "down to its stretch's end, the column's width less half a line: " << report;
    }

    simdjson::dom::array left;
    ASSERT_EQ(panes["Pane_Points"]["drawn"]["axisLabels"]["y"].get(left), simdjson::SUCCESS) << report;
    ASSERT_GE(left.size(), 3u) << report;
    std::vector<double> starts;
    std::set<size_t> lengths;
    for (simdjson::dom::element l : left) {
        ASSERT_TRUE(l["x"].is_double() || l["x"].is_int64()) << "drawn by the page: " << report;
        starts.push_back(number(l["x"]) + number(l["from"]));
        lengths.insert(std::string(l["text"].get_string().value()).size());
        EXPECT_NEAR(number(l["y"]), number(l["at"]), 0.01) << "on its tick, the alignment the middle";
    }
    EXPECT_GT(lengths.size(), 1u) << "labels of more than one width: " << report;
    for (double start : starts)
        EXPECT_NEAR(start, starts.front(), 0.01) << "every label starts in the one column: " << report;
}

// No axis label the page draws leaves its chart: bar categories turned a
// quarter, a line's labels slanted up, a scatter's labels aligned to their
// ends, a horizontal bar's categories turned a quarter up its left. Each
// label's box, its measured length along its baseline and a line of its
// font's size across, turned about its pivot, lies inside the room.
TEST_F(WebChartsBrowser, NoDrawnAxisLabelLeavesItsChart)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const BarChartData bar = ThreeRegions();
    BarChartFormat down, across;
    down.AxisX.LabelRotation = 1.0f;
    across.HorizontalBar = true;
    across.AxisX.LabelRotation = 1.0f;
    LinePlotData line;
    line.Values = "={3, 1, 4, 1, 5}";
    line.Labels = "={\"Northwest region\", \"South\", \"East\", \"West\", \"Southeast region\"}";
    LinePlotFormat slanted;
    slanted.AxisX.LabelRotation = -0.5f;
    ScatterPlotData points = ScatterPoints("={1, 300000}", "={5, 4400000}");
    ScatterPlotFormat ends;
    ends.AxisX.LabelAlign = 1.0f;
    ends.AxisY.LabelAlign = -1.0f;
    std::vector<Published> charts;
    charts.push_back({"Down", "Bar", ChartEntry("Bar", ChartBase("Bar", "Down"), std::vector<BarChartData>{bar}, down)});
    charts.push_back({"Across", "Bar", ChartEntry("Bar", ChartBase("Bar", "Across"), std::vector<BarChartData>{bar},
                                                  across)});
    charts.push_back({"Slanted", "Line", ChartEntry("LinePlot", ChartBase("LinePlot", "Slanted"),
                                                    std::vector<LinePlotData>{line}, slanted)});
    charts.push_back({"Ends", "Scatter", ChartEntry("ScatterPlot", ChartBase("ScatterPlot", "Ends"),
                                                    std::vector<ScatterPlotData>{points}, ends)});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_labels_inside.png");
    const auto number = [](simdjson::dom::element e) { return e.get_double().value(); };
    const double em = AxisOptions().LabelFont.Size;
    for (const char* pane : {"Pane_Down", "Pane_Across", "Pane_Slanted", "Pane_Ends"}) {
        SCOPED_TRACE(pane);
        ASSERT_TRUE(panes.count(pane)) << report;
        const simdjson::dom::element drawn = panes[pane]["drawn"];
        simdjson::dom::array roomList;
        ASSERT_EQ(drawn["plot"]["room"].get(roomList), simdjson::SUCCESS) << report;
        std::vector<double> room;
        for (simdjson::dom::element e : roomList)
            room.push_back(number(e));
        ASSERT_EQ(room.size(), 2u) << report;
        size_t placed = 0;
        for (const char* side : {"x", "y"}) {
            simdjson::dom::array labels;
            ASSERT_EQ(drawn["axisLabels"][side].get(labels), simdjson::SUCCESS) << report;
            for (simdjson::dom::element l : labels) {
                if (!(l["x"].is_double() || l["x"].is_int64()))
                    continue; // the chart library's own, centred on its tick
                ++placed;
                SCOPED_TRACE(std::string(side) + " " + std::string(l["text"].get_string().value()));
                const double a = number(l["angle"]), cs = std::cos(a), sn = std::sin(a);
                const double px = number(l["x"]), py = number(l["y"]), from = number(l["from"]);
                for (const double u : {from, from + number(l["w"])})
                    for (const double v : {-em / 2.0, em / 2.0}) {
                        const double x = px + u * cs - v * sn, y = py + u * sn + v * cs;
                        EXPECT_GE(x, -0.5) << report;
                        EXPECT_LE(x, room[0] + 0.5) << report;
                        EXPECT_GE(y, -0.5) << report;
                        EXPECT_LE(y, room[1] + 0.5) << report;
                    }
            }
        }
        EXPECT_GT(placed, 2u) << "labels the page placed: " << report;
    }
}

// Axis labels are drawn at the size the server measures them at, so the
// room it lays out for them is the room they take: each label the page
// draws is as wide as the server's measure of it. Level labels along the
// bottom stand where the window shifts them by their alignment: a bar's
// category aligned to its start from its bar's start, a scatter's value
// aligned to its end from its tick, where the chart library centred both.
// The legend is written at the window's size of its font too.
TEST_F(WebChartsBrowser, AxisLabelsAreDrawnAsWideAsMeasuredWhereTheWindowShiftsThem)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const BarChartData bar = ThreeRegions();
    BarChartFormat level;
    level.AutoFit = false;
    level.BarSize = 0.9f; // bars wider than their labels
    level.AxisX.LabelAlign = -1.0f;
    ScatterPlotData points = ScatterPoints("={1, 300}", "={5, 4400}");
    ScatterPlotFormat ends;
    ends.AxisX.LabelAlign = 1.0f;
    ChartBase details("Bar", "Level");
    details.Legend.Show = true;
    std::vector<Published> charts;
    charts.push_back({"Level", "Bar", ChartEntry("Bar", details, std::vector<BarChartData>{bar}, level)});
    charts.push_back({"Points", "Scatter", ChartEntry("ScatterPlot", ChartBase("ScatterPlot", "Points"),
                                                      std::vector<ScatterPlotData>{points}, ends)});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_level_labels.png");
    ASSERT_TRUE(panes.count("Pane_Level") && panes.count("Pane_Points")) << report;
    const auto number = [](simdjson::dom::element e) { return e.get_double().value(); };
    const auto labels = [&](const char* pane, const char* side) {
        simdjson::dom::array list;
        EXPECT_EQ(panes[pane]["drawn"]["axisLabels"][side].get(list), simdjson::SUCCESS) << report;
        return list;
    };

    size_t measured = 0;
    for (const char* pane : {"Pane_Level", "Pane_Points"})
        for (const char* side : {"x", "y"})
            for (simdjson::dom::element l : labels(pane, side)) {
                const std::string text(l["text"].get_string().value());
                SCOPED_TRACE(std::string(pane) + " " + side + " " + text);
                ASSERT_TRUE(l["w"].is_double() || l["w"].is_int64()) << "drawn by the page: " << report;
                const float wanted = PieFontLabelSize(FontMeasure::Default(), text, level.AxisX.LabelFont.Size).w;
                ASSERT_GT(wanted, 5.0f);
                EXPECT_NEAR(number(l["w"]), wanted, 0.5) << "as wide as the server measures it";
                ++measured;
            }
    EXPECT_GE(measured, 12u) << report;
    // The legend's names at the window's size too.
    EXPECT_NEAR(number(panes["Pane_Level"]["legend"]["fontSize"]), FontMeasure::Default().EmSize(details.Legend.Font.Size),
                0.01) << report;

    const simdjson::dom::element plot = panes["Pane_Level"]["drawn"]["plot"];
    const BarSpacing slots = BarSlots(1.0, 1, 3, false, details.GroupType, level.BarSize, details.Gaps);
    const double span = slots.width * (number(plot["right"]) - number(plot["left"]));
    ASSERT_GT(span, 80.0) << report;
    simdjson::dom::array categories = labels("Pane_Level", "x");
    ASSERT_EQ(categories.size(), 3u) << report;
    for (simdjson::dom::element l : categories) {
        EXPECT_NEAR(number(l["x"]) + number(l["from"]), number(l["at"]) - span / 2, 0.5) << "from its bar's start";
        EXPECT_EQ(number(l["angle"]), 0.0);
    }
    simdjson::dom::array values = labels("Pane_Points", "x");
    ASSERT_GE(values.size(), 3u) << report;
    for (simdjson::dom::element l : values)
        EXPECT_NEAR(number(l["x"]) + number(l["from"]), number(l["at"]), 0.5) << "from its tick";
}

// Bubbles take the program's shapes: a series without a colour of its own
// circles, squares and triangles in turn, filled or as their outlines, in
// the colours of their sizes; a marker of no shape draws none.
TEST_F(WebChartsBrowser, BubblesTakeTheProgramsShapesAndFill)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    BubblePlotData bubbles;
    bubbles.XValues = "={1, 2}";
    bubbles.YValues = "={1, 2}";
    bubbles.ZValues = "={1, 2}";
    std::vector<BubblePlotData> series(4, bubbles);
    series[1].Marker.HasFill = false;
    series[3].Marker.Color = 0x123456; // its own colour and its shape, none
    series[3].Marker.Shape = 0;
    std::vector<Published> charts;
    ChartBase details("BubblePlot", "Shapes");
    details.Legend.Show = true;
    details.Legend.ChipSize = 2;
    BubblePlotFormat format;
    format.MinChipSize = 0.25f;
    charts.push_back({"Shapes", "Bubble", ChartEntry("BubblePlot", details, series, format)});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_bubble_shapes.png");
    ASSERT_TRUE(panes.count("Pane_Shapes")) << report;
    std::map<int64_t, std::vector<std::pair<std::string, std::string>>> drawn; // per series: shape, fill
    for (simdjson::dom::element b : panes["Pane_Shapes"]["drawn"]["bubbles"].get_array())
        drawn[b["series"].get_int64().value()].emplace_back(std::string(b["style"].get_string().value()),
                                                            std::string(b["fill"].get_string().value()));
    const std::vector<std::string> shapes = {"circle", "rect", "triangle"};
    for (int64_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(drawn[s].size(), 2u) << report;
        for (const auto& [shape, fill] : drawn[s]) {
            EXPECT_EQ(shape, shapes[size_t(s)]);
            EXPECT_EQ(fill == "rgba(0,0,0,0)", s == 1) << fill;
        }
    }
    EXPECT_EQ(drawn.count(3), 0u) << "a marker of no shape: " << report;

    // The size legend as the program's: a column per series, each a row per
    // level of the largest size (2): the level's value to two decimals
    // beside a sample of the diameter the program gives it, from a quarter
    // of the largest (2 x 18) up to the largest.
    const simdjson::dom::element legend = panes["Pane_Shapes"]["legend"];
    std::vector<std::string> names;
    for (simdjson::dom::element n : legend["names"].get_array())
        names.emplace_back(n.get_string().value());
    EXPECT_EQ(names.size(), 4u) << report;
    const float shares[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    std::vector<std::string> texts, expected;
    std::vector<double> sizes, diameters;
    for (simdjson::dom::element e : legend["entries"].get_array()) {
        texts.emplace_back(e["name"].get_string().value());
        sizes.push_back(e["size"].get_double().value());
    }
    for (int s = 0; s < 4; ++s)
        for (float share : shares) {
            std::string text = SLib::STR_FromNum(2.0f * share);
            SLib::STR_DecimalRound(text, 2);
            expected.push_back(text);
            diameters.push_back(0.25 * 36 + share * (36 - 0.25 * 36));
        }
    EXPECT_EQ(texts, expected) << report;
    ASSERT_EQ(sizes.size(), diameters.size()) << report;
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_NEAR(sizes[i], diameters[i], 0.5) << i << ": " << report;
}

// A highlighted slice is pushed out along its middle by its highlight's
// gap, its leader and label with it, all inside the chart; the other
// slices stay.
TEST_F(WebChartsBrowser, AHighlightedSliceIsPushedOutWithItsLabel)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    ChartBase details("Pie", "Pushed");
    details.ColorHighlights = {0x00CC00, -1};
    details.HighlightSlices = {1.0f, 0.0f};
    details.UseHighlights = {1, 0};
    details.Gaps = {0.1f, 2.0f, 2.0f};
    const simdjson::dom::element pie = DrawnPie("Pushed", "={1, 2, 3, 4}", details, PieChartFormat());
    simdjson::dom::array pushed;
    ASSERT_EQ(pie["drawn"]["pushed"].get(pushed), simdjson::SUCCESS) << report;
    ASSERT_EQ(pushed.size(), 4u) << report;
    for (simdjson::dom::element p : pushed) {
        const int64_t k = p["point"].get_int64().value();
        const double dx = p["dx"].get_double().value(), dy = p["dy"].get_double().value();
        const double r = p["radius"].get_double().value(), mid = p["mid"].get_double().value();
        if (k != 3) {
            EXPECT_NEAR(std::hypot(dx, dy), 0.0, 1e-9) << "slice " << k << " stays";
            continue;
        }
        EXPECT_NEAR(std::hypot(dx, dy), double(2.0f * 0.12f) * r, 0.01) << "the highlight's gap times 0.12 of the radius";
        EXPECT_NEAR(std::atan2(dy, dx), std::atan2(std::sin(mid), std::cos(mid)), 1e-6) << "along the slice's middle";
    }
    const double width = pie["canvasBox"]["w"].get_double().value(), height = pie["canvasBox"]["h"].get_double().value();
    simdjson::dom::array leaders = pie["drawn"]["leaders"].get_array();
    ASSERT_EQ(leaders.size(), 4u) << report;
    for (simdjson::dom::element l : leaders) {
        const double cx = l["centre"]["x"].get_double().value(), cy = l["centre"]["y"].get_double().value();
        const double x0 = l["p0"]["x"].get_double().value(), y0 = l["p0"]["y"].get_double().value();
        EXPECT_NEAR(std::hypot(x0 - cx, y0 - cy), l["radius"].get_double().value(), 0.5) << "from its slice's rim";
        const simdjson::dom::element box = l["box"];
        const double bx = box["x"].get_double().value(), by = box["y"].get_double().value();
        EXPECT_TRUE(bx >= -0.5 && by >= -0.5 && bx + box["w"].get_double().value() <= width + 0.5 &&
                    by + box["h"].get_double().value() <= height + 0.5)
            << "inside the chart: " << simdjson::minify(box);
    }
    EXPECT_GT(tarvo::test::PixelsOfColour(tarvo::test::ShotPath("web_pie_Pushed.png"), 0x00CC00, 0, 0, INT_MAX, INT_MAX, 4), 500u)
        << "the highlighted slice in its colour";
}

// A doughnut's slices are apart by the gap's length at both rims, as the
// window draws them: the angle off each end at the inner rim is the outer
// one over the hole's share of the radius; a slice whose edges would cross
// before the inner rim closes at the inner rim's point at its middle.
TEST_F(WebChartsBrowser, ADoughnutsGapIsTheSameLengthAtItsInnerRim)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    ChartBase details("Pie", "Ring");
    details.Gaps = {2.0f};
    PieChartFormat look;
    look.Doughnut = 0.5f;
    const simdjson::dom::element pie = DrawnPie("Ring", "={40, 30, 29, 1}", details, look);
    simdjson::dom::array rings;
    ASSERT_EQ(pie["drawn"]["rings"].get(rings), simdjson::SUCCESS) << report;
    ASSERT_EQ(rings.size(), 4u) << report;
    size_t closed = 0;
    for (simdjson::dom::element r : rings) {
        const double start = r["start"].get_double().value(), end = r["end"].get_double().value();
        const double inner = r["radii"].at(0).get_double().value(), outer = r["radii"].at(1).get_double().value();
        ASSERT_GT(inner, 0.0) << report;
        EXPECT_NEAR(inner / outer, 0.5, 0.01) << "the hole half the radius";
        const double off = r["outer"].at(0).get_double().value() - start;
        EXPECT_GT(off, 0.0) << "a gap at the outer rim";
        EXPECT_NEAR(end - r["outer"].at(1).get_double().value(), off, 1e-9);
        if (r["inner"].is_null()) {
            ++closed;
            EXPECT_LT(end - start, 2.0 * off * outer / inner) << "closed only where the edges cross";
            continue;
        }
        EXPECT_NEAR(r["inner"].at(0).get_double().value() - start, off * outer / inner, 1e-9)
            << "the same length at the inner rim: a wider angle";
        EXPECT_NEAR(end - r["inner"].at(1).get_double().value(), off * outer / inner, 1e-9);
    }
    EXPECT_EQ(closed, 0u) << "every slice wide enough here: " << report;
}

// A line whose labels are a column of numbers stands each point at its
// label's value, as the program's line does, on the axis the program gives
// those values; labels of text stay categories a step apart.
TEST_F(WebChartsBrowser, ALineOverANumberColumnPlacesItsPointsAtTheirValues)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const auto line = [](const char* labels, std::vector<float> pad = {0.0f, 0.0f}) {
        LinePlotData l;
        l.Values = "=Sales!B:B";
        l.Labels = labels;
        LinePlotFormat f;
        f.DataLabelPos = 3;
        f.LabelTypes = {2, 0, 0};
        f.ChartPadX = pad;
        return ChartEntry("LinePlot", ChartBase("LinePlot", "Amounts"), std::vector<LinePlotData>{l}, f);
    };
    // The same lines padded along their x axis, in panes of the same size.
    const struct {
        const char* sheet;
        const char* labels;
        const char* like;
        float start, end;
    } padded[] = {{"PaddedYears", "=Sales!A:A", "ByYear", 0.2f, 0.1f}, {"PaddedSteps", "={a, b, c}", "Steps", 0.0f, 0.35f}};
    std::vector<Published> charts;
    charts.push_back({"ByYear", "Line", line("=Sales!A:A")});
    charts.push_back({"Steps", "Line", line("={a, b, c}")});
    for (const auto& p : padded)
        charts.push_back({p.sheet, "Line", line(p.labels, {p.start, p.end})});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_line_values.png");
    const auto xs = [&](const std::string& pane) {
        std::vector<double> out;
        for (simdjson::dom::element l : panes[pane]["drawn"]["labels"].get_array())
            out.push_back(l["x"].get_double().value());
        return out;
    };
    const std::vector<double> byYear = xs("Pane_ByYear"), steps = xs("Pane_Steps");
    ASSERT_EQ(byYear.size(), 3u) << report;
    ASSERT_EQ(steps.size(), 3u) << report;
    EXPECT_NEAR((byYear[1] - byYear[0]) / (byYear[2] - byYear[0]), 1.0 / 9.0, 0.01) << "2001, 2002 and 2010 apart by value";
    EXPECT_NEAR((steps[1] - steps[0]) / (steps[2] - steps[0]), 0.5, 0.01) << "categories a step apart";
    // A padded line's points stand on the part of its plot the padding
    // leaves them, where the unpadded line's stand on the whole plot.
    const auto plotSides = [&](const std::string& pane) {
        const simdjson::dom::element plot = panes[pane]["drawn"]["plot"];
        return std::pair{plot["left"].get_double().value(), plot["right"].get_double().value()};
    };
    for (const auto& p : padded) {
        SCOPED_TRACE(p.sheet);
        const std::vector<double> whole = xs("Pane_" + std::string(p.like)), part = xs("Pane_" + std::string(p.sheet));
        ASSERT_EQ(part.size(), whole.size()) << report;
        const auto [left, right] = plotSides("Pane_" + std::string(p.like));
        const auto [partLeft, partRight] = plotSides("Pane_" + std::string(p.sheet));
        ASSERT_NEAR(partLeft, left, 0.5) << report;
        ASSERT_NEAR(partRight, right, 0.5) << report;
        const double width = right - left;
        for (size_t k = 0; k < part.size(); ++k) {
            const double share = (whole[k] - left) / width;
            EXPECT_NEAR(part[k], left + p.start * width + share * (1.0 - p.start - p.end) * width, 1.0) << k;
        }
    }
    // The year axis runs over the program's range of those values.
    GridOptions years = LinePlotFormat().GridlineX;
    years.Type = 1;
    years.PreferZero = false;
    const ValueAxisSpan span = ValueAxisRange(2001, 2010, years);
    EXPECT_LE(span.lo, 2001);
    EXPECT_GE(span.hi, 2010);
}

// A line whose labels are a column of dates stands each point at its date
// on a date axis, as the program's line does: the ticks the program steps
// from the first date, labelled as the program labels them, each at its
// date's place along the axis.
TEST_F(WebChartsBrowser, ALineOverDatesHasTheProgramsDateAxis)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    LinePlotData l;
    l.Values = "=Days!B:B";
    l.Labels = "=Days!A:A";
    LinePlotFormat f;
    f.DataLabelPos = 3;
    f.LabelTypes = {2, 0, 0};
    std::vector<Published> charts;
    charts.push_back({"ByDay", "Line", ChartEntry("LinePlot", ChartBase("LinePlot", "Amounts"), std::vector<LinePlotData>{l}, f)});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_line_dates.png");
    std::vector<double> points;
    for (simdjson::dom::element label : panes["Pane_ByDay"]["drawn"]["labels"].get_array())
        points.push_back(label["x"].get_double().value());
    ASSERT_EQ(points.size(), 3u) << report;
    // 1 January, 15 January and 10 March: 14 and 69 days from the first.
    EXPECT_NEAR((points[1] - points[0]) / (points[2] - points[0]), 14.0 / 69.0, 0.01) << "placed by their dates";
    std::string_view tip;
    ASSERT_EQ(panes["Pane_ByDay"]["tip"].get(tip), simdjson::SUCCESS) << report;
    EXPECT_EQ(tip, "01/15/2024") << "a point's tip names its date";

    // The program's ticks for those dates: from 1 January two weeks apart,
    // and the last date.
    const double jan1 = 45292, mar10 = jan1 + 69;
    GridOptions grid = f.GridlineX;
    grid.Type = 2;
    std::vector<double> ticks, minors;
    DateAxisTicks(grid, jan1, mar10, AxisDivisions(jan1, mar10, grid.Divisions), ticks, minors, 1000);
    simdjson::dom::array drawn;
    ASSERT_EQ(panes["Pane_ByDay"]["xticks"].get(drawn), simdjson::SUCCESS) << report;
    ASSERT_EQ(drawn.size(), ticks.size()) << report;
    const std::vector<std::string> expected = {"01/01/2024", "01/15/2024", "01/29/2024", "02/12/2024", "02/26/2024",
                                               "03/10/2024"};
    ASSERT_EQ(ticks.size(), expected.size());
    size_t k = 0;
    for (simdjson::dom::element tick : drawn) {
        EXPECT_DOUBLE_EQ(tick["value"].get_double().value(), ticks[k]) << "tick " << k;
        EXPECT_EQ(std::string(tick["label"].get_string().value()), expected[k]) << "tick " << k;
        // At its date's share of the axis, as the points are.
        const double at = tick["at"].get_double().value();
        EXPECT_NEAR((at - points[0]) / (points[2] - points[0]), (ticks[k] - jan1) / 69.0, 0.01) << "tick " << k;
        ++k;
    }
}

// A Venn diagram's circles, set names and region numbers stand where the
// program puts them for the same sets: the program's circles carried into
// the pane by one scale and shift, and each text's top-left corner at the
// program's point for it plus its shares of the text's size; a triangle of
// three sets, a turned one, a row of three apart and two sets, as they are
// and turned.
TEST_F(WebChartsBrowser, AVennPutsItsNamesAndNumbersWhereTheProgramDoes)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const std::vector<std::string> all = {"={1,0,0,1,0,1,1,1}", "={0,1,0,1,1,0,1,0}", "={0,0,1,0,1,1,1,0}"};
    struct Case {
        const char* sheet;
        std::vector<std::string> sets;
        int rotate;
        std::vector<int32_t> counts; // in their places
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"Triangle", all, 0, {2, 1, 1, 1, 1, 1, 1}, {"Alpha", "Beta", "Gamma"}},
        {"Turned", all, 1, {1, 2, 1, 1, 1, 1, 1}, {"Gamma", "Alpha", "Beta"}},
        {"Row", {"={1,0,0}", "={0,1,0,0}", "={0,0,1,1}"}, 0, {1, 1, 2, 0, 0, 0, 0}, {"Alpha", "Beta", "Gamma"}},
        {"Two", {"={1,1,0,1}", "={0,1,1,1}", ""}, 0, {1, 1, 2}, {"Alpha", "Beta"}},
        {"TwoTurned", {"={1,1,0,1}", "={0,0,1,1}", ""}, 1, {1, 2, 1}, {"Beta", "Alpha"}},
    };
    std::vector<Published> charts;
    for (const Case& c : cases) {
        VennData sets;
        sets.Values = c.sets;
        sets.Labels = "={Alpha, Beta, Gamma}";
        VennFormat f;
        f.RotateIndex = c.rotate;
        charts.push_back({c.sheet, "Venn", ChartEntry("Venn", ChartBase("Venn", c.sheet), std::vector<VennData>{sets}, f)});
    }
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_venn_places.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        simdjson::dom::element drawn = panes["Pane_" + std::string(c.sheet)]["venn"];
        simdjson::dom::array circles, texts;
        ASSERT_EQ(drawn["circles"].get(circles), simdjson::SUCCESS) << report;
        ASSERT_EQ(drawn["texts"].get(texts), simdjson::SUCCESS) << report;
        const VennCircles program = c.counts.size() == 7 ? VennThreeCircles(c.counts, 1.0f, false, false, {})
                                                          : VennTwoCircles(c.counts, 1.0f, {});
        ASSERT_EQ(circles.size(), program.radii.size());
        // The scale and shift that carry the program's first circle onto the page's.
        simdjson::dom::element first = circles.at(0);
        const double k = first["r"].get_double().value() / program.radii[0];
        const double ox = first["x"].get_double().value() - program.centres[0].x * k;
        const double oy = first["y"].get_double().value() - program.centres[0].y * k;
        ASSERT_GT(k, 0.0);
        size_t i = 0;
        for (simdjson::dom::element circle : circles) {
            EXPECT_NEAR(circle["x"].get_double().value(), ox + program.centres[i].x * k, 0.5) << "circle " << i;
            EXPECT_NEAR(circle["y"].get_double().value(), oy + program.centres[i].y * k, 0.5) << "circle " << i;
            EXPECT_NEAR(circle["r"].get_double().value(), program.radii[i] * k, 0.5) << "circle " << i;
            ++i;
        }
        const std::vector<VennText> wanted = VennTexts(program, c.counts, 0.0f, false, 1e-10);
        ASSERT_EQ(texts.size(), wanted.size()) << report;
        size_t n = 0;
        for (simdjson::dom::element t : texts) {
            const VennText& want = wanted[n++];
            EXPECT_EQ(t["circle"].get_int64().value(), want.circle);
            EXPECT_EQ(t["position"].get_int64().value(), want.position);
            const std::string shown(t["text"].get_string().value());
            EXPECT_EQ(shown, want.circle >= 0 ? c.names[size_t(want.circle)]
                                              : std::to_string(c.counts[size_t(want.position)]));
            const double w = t["w"].get_double().value(), h = t["h"].get_double().value();
            EXPECT_NEAR(t["x"].get_double().value(), ox + want.at.x * k + want.shares.x * w, 1.5) << shown;
            EXPECT_NEAR(t["y"].get_double().value(), oy + want.at.y * k + want.shares.y * h, 1.5) << shown;
        }
    }
}

// Charts over a live sheet of a million rows count every row on the page
// too: the Venn's numbers are those of every row, counted here as the rows
// are made; a bar chart's note says how many of its bars it draws of how
// many; a scatter draws its points with no such note.
TEST_F(WebChartsBrowser, ChartsOverAMillionRowsCountEveryRow)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    constexpr int64_t kRows = 1000000;
    std::vector<int32_t> regions(7, 0); // A, B, C only, A and B, B and C, A and C only, all three
    uint64_t h = 7;
    std::string error;
    for (int64_t at = 0; at < kRows; at += 100000) {
        std::vector<std::vector<std::string>> chunk;
        for (int64_t i = at; i < at + 100000; ++i) {
            h = h * 6364136223846793005ull + 1442695040888963407ull;
            const bool a = (h >> 33) % 3 == 0, b = (h >> 40) % 4 == 0, c = (h >> 50) % 5 == 0;
            const int region = a && b && c ? 6 : a && b ? 3 : b && c ? 4 : a && c ? 5 : a ? 0 : b ? 1 : c ? 2 : -1;
            if (region >= 0)
                ++regions[size_t(region)];
            chunk.push_back({a ? "1" : "0", b ? "1" : "0", c ? "1" : "0", std::to_string((h >> 20) % 1000),
                             std::to_string((h >> 30) % 700)});
        }
        ASSERT_TRUE(store.WriteTable("main", "Big",
                                     dstest::MakeTable({"A", "B", "C", "X", "Y"},
                                                       {TypeBigInt, TypeBigInt, TypeBigInt, TypeBigFloat, TypeBigFloat},
                                                       chunk),
                                     at == 0, error))
            << error;
    }
    VennData sets;
    sets.Values = {"=Big!A:A", "=Big!B:B", "=Big!C:C"};
    sets.Labels = "={Alpha, Beta, Gamma}";
    BarChartData bar;
    bar.Values = "=Big!D:D";
    ScatterPlotData points;
    points.XValues = "=Big!D:D";
    points.YValues = "=Big!E:E";
    points.Marker.Shape = 1;
    points.Marker.Size = 6.0f;
    std::vector<Published> charts;
    charts.push_back({"Sets", "Venn", ChartEntry("Venn", ChartBase("Venn", "Sets"), std::vector<VennData>{sets}, VennFormat())});
    charts.push_back({"Bars", "Bar", ChartEntry("Bar", ChartBase("Bar", "Bars"), std::vector<BarChartData>{bar}, BarChartFormat())});
    charts.push_back({"Points", "Scatter", ChartEntry("ScatterPlot", ChartBase("ScatterPlot", "Points"),
                                                      std::vector<ScatterPlotData>{points}, ScatterPlotFormat())});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_million_rows.png", true, {"Big"});
    for (const char* pane : {"Pane_Sets", "Pane_Bars", "Pane_Points"})
        ASSERT_TRUE(panes.count(pane)) << pane << ": " << report;
    std::multiset<std::string> shown, counted;
    simdjson::dom::array texts;
    ASSERT_EQ(panes["Pane_Sets"]["venn"]["texts"].get(texts), simdjson::SUCCESS) << report;
    for (simdjson::dom::element t : texts)
        if (t["circle"].get_int64().value() < 0)
            shown.insert(std::string(t["text"].get_string().value()));
    for (int32_t count : regions)
        counted.insert(std::to_string(count));
    EXPECT_EQ(shown, counted) << report;
    // Every row's bars, past those drawn one by one a bar a pixel column
    // across the whole plot, and no note of a cut.
    const std::string bars(panes["Pane_Bars"]["text"].get_string().value());
    EXPECT_EQ(bars.find("bars are drawn"), std::string::npos) << bars;
    const simdjson::dom::element drawnBars = panes["Pane_Bars"]["drawn"];
    const double left = drawnBars["area"]["left"].get_double().value();
    const double right = drawnBars["area"]["right"].get_double().value();
    size_t columns = 0;
    double first = DBL_MAX, last = -DBL_MAX;
    for (simdjson::dom::element bar : drawnBars["fills"].get_array()) {
        ++columns;
        first = std::min(first, bar["from"].get_double().value());
        last = std::max(last, bar["to"].get_double().value());
    }
    ASSERT_GT(right, left) << report;
    EXPECT_GT(columns, size_t((right - left) / 2)) << report;
    EXPECT_LE(columns, size_t(right - left) + 2) << report;
    EXPECT_LT(first - left, 0.1 * (right - left)) << report;
    EXPECT_GT(last - left, 0.9 * (right - left)) << report;
    EXPECT_EQ(std::string(panes["Pane_Points"]["show"].get_string().value()), "chart") << report;
    EXPECT_TRUE(panes["Pane_Points"]["canvas"].get_bool().value()) << report;
    const std::string pointsText(panes["Pane_Points"]["text"].get_string().value());
    EXPECT_EQ(pointsText.find("Only the first"), std::string::npos) << pointsText;
}

// The check list drops down from a face that reads as the program's combo
// reads for the same marks, its buttons in the program's order, over the
// panes below; Cancel puts the marks back and sends nothing, OK or a press
// outside sends the marks once in the session's form, and a reload shows
// them again.
// A check list over Sales' first column, 60 pixels high.
ByteStream CheckListPane()
{
    ByteStream settings;
    settings.AddString("Type", "Checkbox Combo - Auto Filter");
    settings.AddString("Column", "Sales!A:A");
    settings.AddStringVector2D("Grid", {});
    ByteStream widget = Pane("Pane_Years", "*", "60", "", 0, "Widget");
    widget.AddStream("Stream", settings);
    return widget;
}

TEST_F(WebChartsBrowser, ACheckListDropsDownFromTheProgramsFace)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    simdjson::dom::element page;
    ASSERT_TRUE(WorkCheckList(Streams(Pane("Dashboard", "600", "400", "y", -1), CheckListPane(),
                                      Pane("Pane_Rest", "*", "*", "", 0)),
                              "web_check_list.png", page));

    // The program's face for marks under its summary (0 none, 1 all, 2 mixed).
    const std::vector<std::string> items = {"2001", "2002", "2010"};
    const auto face = [&](int32_t summary, const std::vector<int32_t>& checks) {
        return CheckListFaceText(summary, &checks, items);
    };
    const auto marks = [&](const std::vector<int32_t>& checks) {
        std::vector<std::string> out;
        for (size_t i = 0; i < items.size(); ++i)
            out.push_back(items[i] + (checks[i] ? "+" : "-"));
        return out;
    };
    struct Step {
        const char* state;
        int32_t summary;
        std::vector<int32_t> checks;
        bool open;
        const char* sent;
        const char* value; // null while none was sent
    };
    const Step steps[] = {
        {"start", 1, {1, 1, 1}, false, "", nullptr},
        {"opened", 1, {1, 1, 1}, true, "", nullptr},
        {"toggled", 2, {1, 0, 1}, true, "", nullptr},
        {"cancelled", 1, {1, 1, 1}, false, "", nullptr},
        {"committed", 2, {1, 0, 1}, false, "1", "-2002\n"},
        {"none", 0, {0, 0, 0}, true, "1", "-2002\n"},
        {"one", 2, {0, 1, 0}, true, "1", "-2002\n"},
        {"picked", 2, {0, 1, 0}, false, "1", "+2002\n"},
        {"outside", 1, {1, 1, 1}, false, "1", "-"},
        {"reloaded", 1, {1, 1, 1}, false, "", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        simdjson::dom::element shown = page[step.state];
        ASSERT_TRUE(shown.is_object()) << report;
        EXPECT_EQ(std::string(shown["face"].get_string().value()), face(step.summary, step.checks)) << report;
        std::vector<std::string> got;
        for (simdjson::dom::element m : shown["marks"].get_array())
            got.emplace_back(m.get_string().value());
        EXPECT_EQ(got, marks(step.checks));
        EXPECT_EQ(shown["open"].get_bool().value(), step.open);
        EXPECT_EQ(std::string(shown["sent"].get_string().value()), step.sent);
        if (step.value)
            EXPECT_EQ(std::string(shown["value"].get_string().value()), step.value);
        else
            EXPECT_TRUE(shown["value"].is_null());
    }
    // The drop-down's buttons as the program's list has them, below the face
    // and over the pane under the widget.
    simdjson::dom::element opened = page["opened"];
    std::vector<std::string> buttons;
    for (simdjson::dom::element b : opened["buttons"].get_array())
        buttons.emplace_back(b.get_string().value());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Select All", "Select None", "Cancel", "OK"}));
    EXPECT_TRUE(opened["below"].get_bool().value());
    EXPECT_TRUE(opened["okOnTop"].get_bool().value()) << "not cut off by the widget's pane";
    EXPECT_TRUE(opened["inView"].get_bool().value()) << report;
    EXPECT_TRUE(opened["atFace"].get_bool().value()) << report;
}

// A check list at the foot of a dashboard taller than the window opens
// upwards, whole inside the window and against its face, and stays against
// the face when the page scrolls; it works as one that drops down.
TEST_F(WebChartsBrowser, ACheckListAtTheFootOfTheWindowOpensUpwards)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    simdjson::dom::element page;
    ASSERT_TRUE(WorkCheckList(Streams(Pane("Dashboard", "600", "1400", "y", -1), Pane("Pane_Rest", "*", "*", "", 0),
                                      CheckListPane()),
                              "web_check_list_up.png", page));
    simdjson::dom::element opened = page["opened"];
    ASSERT_TRUE(opened.is_object()) << report;
    EXPECT_TRUE(opened["open"].get_bool().value()) << report;
    EXPECT_FALSE(opened["below"].get_bool().value()) << report;
    EXPECT_TRUE(opened["inView"].get_bool().value()) << report;
    EXPECT_TRUE(opened["atFace"].get_bool().value()) << report;
    EXPECT_TRUE(opened["okOnTop"].get_bool().value()) << report;
    // Scrolled, the list moves with its face, even past the window's foot.
    simdjson::dom::element scrolled = page["scrolled"];
    ASSERT_TRUE(scrolled.is_object()) << report;
    EXPECT_TRUE(scrolled["open"].get_bool().value()) << report;
    EXPECT_TRUE(scrolled["atFace"].get_bool().value()) << report;
    simdjson::dom::element committed = page["committed"];
    ASSERT_TRUE(committed.is_object()) << report;
    EXPECT_EQ(std::string(committed["sent"].get_string().value()), "1") << report;
    EXPECT_EQ(std::string(committed["value"].get_string().value()), "-2002\n") << report;
}

// Four slices of shares 5, 40, 30 and 25 in a hundred, each named.
PieChartData FourSlices()
{
    PieChartData slices;
    slices.Values = "={5, 40, 30, 25}";
    slices.Labels = "={West, North, South, East}";
    return slices;
}

// The pie's labels stand outside its rim at the ends of their leader lines,
// each on its slice's side, all inside the chart, as the program draws
// them; with leaders inside the rim no line is drawn.
TEST_F(WebChartsBrowser, PieLabelsStandOutsideOnLeaderLines)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const auto pie = [](float leaderPos) {
        const PieChartData slices = FourSlices();
        PieChartFormat f;
        f.LeaderPos = leaderPos;
        return ChartEntry("Pie", ChartBase("Pie", "Shares"), std::vector<PieChartData>{slices}, f);
    };
    std::vector<Published> charts;
    charts.push_back({"Out", "Pie", pie(PieChartFormat().LeaderPos)});
    charts.push_back({"In", "Pie", pie(0.7f)});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_pie_leaders.png");
    ASSERT_TRUE(panes.count("Pane_Out") && panes.count("Pane_In")) << report;

    const simdjson::dom::element out = panes["Pane_Out"];
    const double width = out["canvasBox"]["w"].get_double().value(), height = out["canvasBox"]["h"].get_double().value();
    simdjson::dom::array leaders = out["drawn"]["leaders"].get_array();
    ASSERT_EQ(leaders.size(), 4u) << report;
    for (simdjson::dom::element l : leaders) {
        const double cx = l["centre"]["x"].get_double().value(), cy = l["centre"]["y"].get_double().value();
        const double r = l["radius"].get_double().value();
        const double x0 = l["p0"]["x"].get_double().value(), y0 = l["p0"]["y"].get_double().value();
        const double x2 = l["p2"]["x"].get_double().value(), y2 = l["p2"]["y"].get_double().value();
        EXPECT_NEAR(std::hypot(x0 - cx, y0 - cy), r, 0.5) << "the leader starts on the rim";
        EXPECT_GT(std::hypot(x2 - cx, y2 - cy), r * 1.2) << "and ends outside it";
        EXPECT_TRUE(l["line"].get_bool().value());
        const simdjson::dom::element box = l["box"];
        const double bx = box["x"].get_double().value(), by = box["y"].get_double().value();
        const double bw = box["w"].get_double().value(), bh = box["h"].get_double().value();
        EXPECT_EQ(bx + bw / 2 < cx, x0 < cx) << "the label on its slice's side";
        EXPECT_TRUE(bx >= -0.5 && by >= -0.5 && bx + bw <= width + 0.5 && by + bh <= height + 0.5)
            << "inside the chart: " << simdjson::minify(box);
        // Outside the rim: no corner of the label's box is inside the pie.
        for (const auto& [px, py] : {std::pair{bx, by}, {bx + bw, by}, {bx, by + bh}, {bx + bw, by + bh}})
            EXPECT_GT(std::hypot(px - cx, py - cy), r) << simdjson::minify(box);
    }
    simdjson::dom::array inside = panes["Pane_In"]["drawn"]["leaders"].get_array();
    EXPECT_EQ(inside.size(), 0u) << "no leader lines inside the rim";
    EXPECT_EQ(panes["Pane_In"]["drawn"]["labels"].get_array().size(), 4u) << report;
}

// In a narrow pane (six pies side by side) the page draws the pie where
// the program's fit for its chart area puts it, the labels measured from
// the font file: each label's box the fit's, all inside the chart, and the
// pie not shrunk to a dot.
TEST_F(WebChartsBrowser, ANarrowPiesLabelsStandWhereTheProgramsFitPutsThem)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const PieChartData slices = FourSlices();
    const PieChartFormat f;
    ChartBase details("Pie", "Shares");
    details.Layout.Width = 400;
    details.Layout.Height = 400;
    std::vector<Published> charts;
    for (int i = 0; i < 6; ++i)
        charts.push_back({"P" + std::to_string(i), "Pie", ChartEntry("Pie", details, std::vector<PieChartData>{slices}, f)});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_pie_narrow.png");
    ASSERT_TRUE(panes.count("Pane_P0")) << report;
    const simdjson::dom::element pie = panes["Pane_P0"];
    const simdjson::dom::element area = pie["drawn"]["area"];
    const double left = area["left"].get_double().value(), top = area["top"].get_double().value();
    // The pie is fitted, as in the window, to the chart area of its pane's
    // exact share of the dashboard (a sixth of 1000), not of the whole
    // pixels the browser lays the pane out in.
    const double w = area["right"].get_double().value() - left, h = area["bottom"].get_double().value() - top;
    EXPECT_LT(w, 200.0) << "a narrow pane";
    simdjson::dom::array room;
    ASSERT_EQ(pie["drawn"]["plot"]["room"].get(room), simdjson::SUCCESS) << report;
    EXPECT_NEAR(room.at(0).get_double().value(), 1000.0 / 6.0, 1e-3) << report;
    EXPECT_TRUE(pie["drawn"]["fitted"].get_bool().value()) << report;
    std::map<size_t, std::string> texts;
    for (simdjson::dom::element l : pie["drawn"]["labels"].get_array())
        texts[size_t(l["point"].get_int64().value())] = std::string(l["text"].get_string().value());
    ASSERT_EQ(texts.size(), 4u) << report;
    const PieFit want = FitPie(0, 0, float(w), float(h), PieSlicePlaces({0.05f, 0.4f, 0.3f, 0.25f}, 4, f, details), f,
                               details, [&](int k) {
                                   return PieFontLabelSize(FontMeasure::Default(), texts[size_t(k)], f.PrimaryFont.Size);
                               });
    EXPECT_GT(want.outer, 8.0);
    const double width = pie["canvasBox"]["w"].get_double().value(), height = pie["canvasBox"]["h"].get_double().value();
    size_t compared = 0;
    for (simdjson::dom::element l : pie["drawn"]["leaders"].get_array()) {
        const size_t k = size_t(l["point"].get_int64().value());
        ASSERT_LT(k, want.slices.size());
        SCOPED_TRACE(k);
        EXPECT_NEAR(l["radius"].get_double().value(), want.outer, 0.01);
        EXPECT_NEAR(l["centre"]["x"].get_double().value(), left + want.cx + want.slices[k].pushX, 0.01);
        EXPECT_NEAR(l["centre"]["y"].get_double().value(), top + want.cy + want.slices[k].pushY, 0.01);
        const simdjson::dom::element box = l["box"];
        const double bx = box["x"].get_double().value(), by = box["y"].get_double().value();
        const double bw = box["w"].get_double().value(), bh = box["h"].get_double().value();
        EXPECT_NEAR(bx, left + want.slices[k].labelX, 0.01);
        EXPECT_NEAR(by, top + want.slices[k].labelY, 0.01);
        EXPECT_NEAR(bw, want.slices[k].labelW, 0.01);
        EXPECT_NEAR(bh, want.slices[k].labelH, 0.01);
        EXPECT_TRUE(bx >= -0.5 && by >= -0.5 && bx + bw <= width + 0.5 && by + bh <= height + 0.5)
            << "inside the chart: " << simdjson::minify(box);
        ++compared;
    }
    EXPECT_EQ(compared, 4u) << report;
}

// Leaders near the start of the turn are spread apart where the program's
// pie spreads them: each leader's elbow turned and lengthened from its
// slice's middle by the shared placement's spread and ramp.
TEST_F(WebChartsBrowser, PieLeadersNearTheStartAreSpreadAsTheProgramSpreadsThem)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    const PieChartData slices = FourSlices();
    PieChartFormat f;
    f.SpacingByAngle = 1.0f;
    f.SpacingByLength = 0.5f;
    const ChartBase details("Pie", "Shares");
    std::vector<Published> charts;
    charts.push_back({"Spread", "Pie", ChartEntry("Pie", details, std::vector<PieChartData>{slices}, f)});
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_pie_spread.png");
    ASSERT_TRUE(panes.count("Pane_Spread")) << report;
    const std::vector<PieSlicePlace> places = PieSlicePlaces({0.05f, 0.4f, 0.3f, 0.25f}, 4, f, details);
    ASSERT_NE(places[0].spread, 0.0) << "the case spreads the first leaders";
    size_t compared = 0;
    for (simdjson::dom::element l : panes["Pane_Spread"]["drawn"]["leaders"].get_array()) {
        const size_t k = size_t(l["point"].get_int64().value());
        ASSERT_LT(k, places.size());
        const double cx = l["centre"]["x"].get_double().value(), cy = l["centre"]["y"].get_double().value();
        const double r = l["radius"].get_double().value();
        // The page's angles run from the right; the program's from the top.
        const double a = places[k].mid - kPieTurn / 4, turned = a + places[k].spread;
        const double x0 = cx + r * std::cos(a), y0 = cy + r * std::sin(a);
        double x1 = cx + f.LeaderPos * r * std::cos(turned), y1 = cy + f.LeaderPos * r * std::sin(turned);
        if (places[k].ramp > 0) {
            x1 = x0 + (x1 - x0) * places[k].ramp;
            y1 = y0 + (y1 - y0) * places[k].ramp;
        }
        EXPECT_NEAR(l["p1"]["x"].get_double().value(), x1, 0.5) << "slice " << k;
        EXPECT_NEAR(l["p1"]["y"].get_double().value(), y1, 0.5) << "slice " << k;
        ++compared;
    }
    EXPECT_EQ(compared, 4u) << report;
}

} // namespace

// A bubble chart's size legend stands where the window puts it: in the box
// the window measures for it, at its place in the chart's room and moved
// back inside as the window moves it, so that one taller than the room ends
// at the room's foot with its largest bubble whole and the series' name out
// above the pane, where the window shows no name either. A legend that fits
// shows the name at its top; one without sizes a single "0" row.
TEST_F(WebChartsBrowser, ABubbleLegendStandsInTheBoxTheWindowGivesIt)
{
    if (Skip())
        GTEST_SKIP() << "no headless browser";
    struct Case {
        const char* sheet;
        float chipSize;
        const char* sizes;
        bool nameShown;
        size_t rows;
    };
    const Case cases[] = {{"Tall", 11.0f, "={100, 250, 1200}", false, 5},
                          {"Fits", 5.0f, "={100, 250, 1200}", true, 5},
                          {"Sizeless", 5.0f, "={0, 0, 0}", true, 1}};
    const float shares[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    std::vector<Published> charts;
    for (const Case& c : cases) {
        BubblePlotData shops;
        shops.Name = "Shops";
        shops.XValues = "={1, 2, 3}";
        shops.YValues = "={10, 30, 20}";
        shops.ZValues = c.sizes;
        ChartBase details("BubblePlot", c.sheet);
        details.Legend.Show = true;
        details.Legend.ChipSize = c.chipSize;
        charts.push_back({c.sheet, "Bubble", ChartEntry("BubblePlot", details, std::vector<BubblePlotData>{shops},
                                                        BubblePlotFormat())});
    }
    std::map<std::string, simdjson::dom::element> panes = Drawn(std::move(charts), "web_bubble_legend_boxes.png");
    const auto number = [](simdjson::dom::element e) { return e.get_double().value(); };
    const LegendOptions look;
    const float fh = look.Font.Size;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const simdjson::dom::element legend = panes["Pane_" + std::string(c.sheet)]["legend"];
        ASSERT_TRUE(legend.is_object()) << report;
        const simdjson::dom::element box = legend["box"], pane = legend["pane"];
        const double roomW = number(legend["w"]), roomH = number(legend["h"]);
        // The window's box: its measured size at the legend's place, kept
        // inside the room the way the window keeps it.
        float textW = 0.0f;
        for (float share : shares) {
            std::string text = SLib::STR_FromNum(c.rows > 1 ? 1200.0f * share : 0.0f);
            SLib::STR_DecimalRound(text, 2);
            textW = std::max(textW, PieFontLabelSize(FontMeasure::Default(), text, fh).w);
        }
        const BubbleLegendSize size = BubbleLegendExtent(1, std::vector<float>(std::begin(shares), std::end(shares)),
                                                         fh, textW, c.chipSize, look.ChipSpacing, 0.0f,
                                                         kMaxBubbleFactor, c.rows > 1 ? 1200.0 : 0.0);
        const auto kept = [](double at, double extent, double room) {
            return at < 0 ? 0.0 : at + extent > room ? room - extent : at;
        };
        EXPECT_NEAR(number(box["w"]), size.width, 1.0) << report;
        EXPECT_NEAR(number(box["h"]), size.height, 1.0) << report;
        EXPECT_NEAR(number(box["x"]), kept(look.Pos[0] * roomW, size.width, roomW), 1.0) << report;
        EXPECT_NEAR(number(box["y"]), kept(look.Pos[1] * roomH, size.height, roomH), 1.0) << report;
        EXPECT_EQ(size.height > roomH, !c.nameShown) << "the window's name is out of sight where its legend is taller";

        // The name shows where the window's does, inside the pane.
        const auto inside = [&](simdjson::dom::element r, simdjson::dom::element in) {
            return number(r["x"]) >= number(in["x"]) - 0.5 && number(r["y"]) >= number(in["y"]) - 0.5 &&
                   number(r["x"]) + number(r["w"]) <= number(in["x"]) + number(in["w"]) + 0.5 &&
                   number(r["y"]) + number(r["h"]) <= number(in["y"]) + number(in["h"]) + 0.5;
        };
        simdjson::dom::array names = legend["nameBoxes"].get_array();
        ASSERT_EQ(names.size(), 1u) << report;
        const simdjson::dom::element name = names.at(0).value();
        EXPECT_EQ(inside(name, pane), c.nameShown) << simdjson::minify(name);
        if (!c.nameShown)
            EXPECT_LE(number(name["y"]) + number(name["h"]), number(pane["y"]) + 0.5) << "wholly above the pane";

        // Every sample wholly inside the legend's box, the largest (the
        // last) inside the pane too.
        std::vector<std::string> texts;
        for (simdjson::dom::element e : legend["entries"].get_array()) {
            texts.emplace_back(e["name"].get_string().value());
            EXPECT_TRUE(inside(e["at"], box)) << simdjson::minify(e);
        }
        ASSERT_EQ(texts.size(), c.rows) << report;
        const simdjson::dom::element largest = legend["entries"].at(c.rows - 1).value()["at"];
        EXPECT_TRUE(inside(largest, pane)) << "the largest bubble whole: " << simdjson::minify(largest);
        if (c.rows == 1)
            EXPECT_EQ(texts.front(), "0");
        else
            EXPECT_EQ(texts.back(), "1200");
    }
}
