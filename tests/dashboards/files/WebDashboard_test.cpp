// A dashboard published through the program's own publish path to the real
// tarvo-server, opened in a real headless chromium: the program signs in
// through the browser (its sign-in of kind 2), a viewer of the group sees the
// panes laid out as the desktop lays them out with the live table's rows in
// their formats, an account of another group is refused, and over TLS the
// session cookie is Secure. A screenshot of the page is kept.
#include "WebPublishFixture.h"

#include "charts/records/SheetChart.h"
#include "charts/scatter/CDR_ScatterPlot3D.h"
#include "dashboards/files/IO_Dashboard.h"
#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetData.h"
#include "data/records/ChartTypeRecords.h"
#include "data/geo/GeoCacheFile.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIColor.h"
#include "data/colours/ThemeColours.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/DataStore.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"
#include "server/GGNode.h"
#include "client/ServerConnect.h"
#include "support/HeadlessBrowser.h"
#include "support/RealDataServer.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace web_publish_test;

class WebDashboard : public WebPublishFixture {};

TEST_F(WebDashboard, APublishedDashboardOpensInABrowserForTheGroupOnly)
{
    SKIP_WITHOUT_BROWSER();
    tarvo::test::RealDataServer server(tarvo::test::StoreKind::Sqlite,
                                       {{"editor", "edit-pw", "editor@example.org", "editor", "Finance"},
                                        {"viewer", "view-pw", "viewer@example.org", "viewer", "Finance"},
                                        {"outsider", "out-pw", "outsider@example.org", "viewer", "Other"}},
                                       {"--browser-sign-in"});
    ASSERT_TRUE(server.Started()) << server.Output();
    {
        std::string error;
        std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
        ASSERT_TRUE(store) << error;
        const MiniFrad rows = MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat},
                                                    {{"North", "1234.5"}, {"South", "-20"}, {"East", "7"}},
                                                    {"Region", "Amount"});
        ASSERT_TRUE(store->WriteTable("Finance", "Sales", rows, true, error)) << error;
    }

    // The program signs in through the browser as the editor.
    std::string report;
    ASSERT_TRUE(SignInThroughTheBrowser(server, "editor", "edit-pw", report)) << report;
    EXPECT_NE(report.find("return to Tarvo"), std::string::npos) << report;

    // A dashboard of a live sheet's table beside a text card above a chart.
    Blocks::DataSConfig* sales = MakeDataSheet("Sales", {"", "#,##0.00"});
    sales->ColumnWidths = {110.0, 140.0};
    Blocks::ChartSConfig* board = MakeChart("Board", "Canvas", "Dashboard");
    MakeChart("Chart1", "Chart", "Bar");
    DashboardData model;
    model.Panes.emplace_back("Dashboard", "1000", "600", "x", -1);
    DPaneBase table("Pane_1", "60%", "*", "", 0);
    table.Type = "DataFrame";
    table.Sheet = "Sales";
    DPaneBase column("Pane_2", "*", "*", "y", 0);
    DPaneBase card("Pane_3", "*", "200", "", 2);
    card.Type = "Text";
    card.Text = "Quarterly revenue\x13" "BS20";
    card.Text2 = "all regions";
    card.Color = 0xFFF2CC;
    DPaneBase chart("Pane_4", "*", "*", "", 2);
    chart.Type = "Bar";
    chart.Sheet = "Chart1";
    for (DPaneBase* pane : {&table, &column, &card, &chart})
        model.Panes.push_back(*pane);
    ASSERT_TRUE(model.ToByteStream().Save(sheets->GetFullPath(board->Path)));

    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    ASSERT_TRUE(PublishWithLiveSales(*snapshot));
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/dash/Finance/Q3";
    ASSERT_TRUE(Until([&] { return !Opened().empty(); })) << "the publish opens the dashboard's address";
    EXPECT_EQ(Opened().back(), address) << "the address carries the server's port";

    // A viewer of the group: the sign-in page first, then the dashboard.
    const std::string shot = tarvo::test::ShotPath("web_dashboard.png");
    report = HeadlessBrowser({"view", address, "viewer", "view-pw", shot});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    EXPECT_EQ(Str(page["error"]), "") << report;
    EXPECT_TRUE(Flag(page["first_form"])) << "the sign-in page comes first: " << report;
    EXPECT_EQ(Str(page["title"]), "Q3");
    EXPECT_EQ(Str(page["ready"]), "1") << report;
    for (simdjson::dom::element c : List(page["cookies"])) {
        EXPECT_TRUE(Flag(c["httpOnly"]));
        EXPECT_EQ(Str(c["sameSite"]), "Strict");
        EXPECT_FALSE(Flag(c["secure"])) << "plain loopback";
    }
    // The desktop's layout of 1000 x 600: 60% and the rest side by side,
    // the right one stacked as 200 pixels and the rest.
    struct Box {
        std::string name, show;
        double x, y, w, h;
    };
    const std::vector<Box> expected = {{"Pane_1", "table", 0, 0, 600, 600},
                                       {"Pane_3", "card", 600, 0, 400, 200},
                                       {"Pane_4", "chart", 600, 200, 400, 400}};
    std::vector<Box> shown;
    std::string cardText;
    for (simdjson::dom::element p : List(page["panes"])) {
        shown.push_back({Str(p["name"]), Str(p["show"]), Num(p["x"]), Num(p["y"]), Num(p["w"]), Num(p["h"])});
        if (shown.back().name == "Pane_3")
            cardText = Str(p["text"]);
    }
    ASSERT_EQ(shown.size(), expected.size()) << report;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(shown[i].name, expected[i].name);
        EXPECT_EQ(shown[i].show, expected[i].show);
        EXPECT_NEAR(shown[i].x, expected[i].x, 0.51);
        EXPECT_NEAR(shown[i].y, expected[i].y, 0.51);
        EXPECT_NEAR(shown[i].w, expected[i].w, 0.51);
        EXPECT_NEAR(shown[i].h, expected[i].h, 0.51);
    }
    EXPECT_NE(cardText.find("Quarterly revenue"), std::string::npos) << cardText;
    EXPECT_NE(cardText.find("all regions"), std::string::npos) << cardText;
    std::vector<std::vector<std::string>> cells;
    for (simdjson::dom::element row : List(page["cells"])) {
        cells.emplace_back();
        for (simdjson::dom::element cell : List(Wrap(row)))
            cells.back().push_back(Str(Wrap(cell)));
    }
    EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{{"North", "1,234.50"}, {"South", "-20.00"}, {"East", "7.00"}}))
        << report;
    // The screenshot shows the table's header and the card's colour.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xFFF2CC), 300u * 150u) << shot;

    // An account of another group is refused.
    report = HeadlessBrowser({"view", address, "outsider", "out-pw", tarvo::test::ShotPath("web_refused.png")});
    EXPECT_NE(report.find("\"title\": \"Not allowed\""), std::string::npos) << report;
    EXPECT_EQ(report.find("North"), std::string::npos) << report;
}

// One pane of each chart kind the web draws, on a live sheet, published
// from the program: the page draws each with the table's values and the
// charts' colours, and after new rows are uploaded a reload shows them.
TEST_F(WebDashboard, ChartsOnLiveSheetsAreDrawnWithTheirValuesAndFollowAnUpload)
{
    SKIP_WITHOUT_BROWSER();
    std::unique_ptr<tarvo::test::RealDataServer> started = EditorAndViewer();
    ASSERT_TRUE(started->Started()) << started->Output();
    tarvo::test::RealDataServer& server = *started;
    std::string error;
    std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
    ASSERT_TRUE(store) << error;
    const auto rows = [](std::vector<std::vector<std::string>> cells) {
        return MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat, TypeBigFloat, TypeBigInt, TypeBigInt}, cells,
                                     {"Region", "Amount", "Units", "Member", "Loyal"});
    };
    ASSERT_TRUE(store->WriteTable("Finance", "Sales",
                                  rows({{"North", "40", "3", "1", "1"}, {"South", "25", "5", "1", "0"},
                                        {"East", "10", "2", "0", "1"}}),
                                  true, error))
        << error;
    std::string report;
    ASSERT_TRUE(SignInThroughTheBrowser(server, "editor", "edit-pw", report)) << report;

    // The charts, each in its own chart file: the bar and the pie in colours
    // of their own that the screenshot looks for.
    MakeDataSheet("Sales", {"", "#,##0.0", "", "", ""});
    const std::vector<std::pair<std::string, std::string>> charts =
        WriteChartOfEachKind({0x2E86AB, 0xF6AE2D, 0x86BA90}, [](BarChartData& bar, BarChartFormat& barFormat,
                                                                ScatterPlotData& scatter) {
            bar.Colors = {0xE4572E, -1, -1, -1};
            // Its value axis up to 50, in a number format of its own.
            barFormat.AxisY.LabelFormat = "#,##0.0\" k\"";
            barFormat.GridlineY.AutoMax = false;
            barFormat.GridlineY.MaxBound = 50.0;
            scatter.Marker.Shape = 1;
        });
    ASSERT_FALSE(charts.empty());
    ASSERT_TRUE(PublishChartBoard(charts, 4, "*"));
    const std::string address = Opened().back();

    // The browser reports, waits for the upload, reloads and reports again.
    const std::filesystem::path folder = tarvo::test::ScratchDir("web_charts");
    const std::string first = tarvo::test::ShotPath("web_charts.png");
    const std::string second = tarvo::test::ShotPath("web_charts_reloaded.png");
    std::string browserReport;
    std::thread browser([&] {
        browserReport = HeadlessBrowser({"charts", address, "viewer", "view-pw", first, second, folder.string()});
    });
    const bool reported = tarvo::test::PollUntil([&] { return std::filesystem::exists(folder / "first.json"); }, [] {},
                                                 std::chrono::milliseconds(50), std::chrono::seconds(120));
    const bool appended =
        reported && store->WriteTable("Finance", "Sales", rows({{"West", "55", "7", "1", "1"}}), false, error);
    std::ofstream(folder / "go") << "go";
    browser.join();
    ASSERT_TRUE(reported) << browserReport;
    ASSERT_TRUE(appended) << error;

    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(browserReport).get(page), simdjson::SUCCESS) << browserReport;
    EXPECT_EQ(Str(page["error"]), "") << browserReport;
    // Per pane its kind and, row by row, the value it drew (y) beside its x.
    struct Drawn {
        std::string kind;
        std::vector<std::string> y, x, labels, ticks;
    };
    const auto read = [&](const char* key) {
        std::map<std::string, Drawn> out;
        for (simdjson::dom::element p : List(page[key])) {
            Drawn& d = out[Str(p["name"])];
            d.kind = Str(p["kind"]);
            for (simdjson::dom::element t : List(p["ticks"]))
                d.ticks.push_back(Str(Wrap(t)));
            if (d.kind != "venn")
                EXPECT_TRUE(Flag(p["canvas"])) << Str(p["name"]) << " draws on a canvas: " << Str(p["text"]);
            else
                EXPECT_TRUE(Flag(p["svg"])) << Str(p["name"]) << " draws its circles: " << Str(p["text"]);
            for (simdjson::dom::element row : List(p["values"])) {
                std::vector<std::string> cells;
                for (simdjson::dom::element c : List(Wrap(row)))
                    cells.push_back(Str(Wrap(c)));
                if (cells.size() < 6)
                    continue;
                d.labels.push_back(cells[1]);
                d.x.push_back(cells[2]);
                d.y.push_back(cells[3]);
            }
        }
        return out;
    };
    const std::vector<std::string> amounts = {"40", "25", "10"}, units = {"3", "5", "2"};
    const std::vector<std::string> regions = {"North", "South", "East"};
    struct Expected {
        const char* pane;
        const char* kind;
        std::vector<std::string> y, x, labels;
        size_t uploadedCount;  // of values after the upload
        const char* uploadedY; // the last of them
    };
    const std::vector<std::string> none = {"", "", ""};
    const std::vector<Expected> expected = {
        {"Pane_Bar", "bar", amounts, none, regions, 4, "55"},
        {"Pane_Line", "line", units, none, regions, 4, "7"},
        {"Pane_Pie", "pie", amounts, none, regions, 4, "55"},
        {"Pane_Scatter", "scatter", amounts, units, none, 4, "55"},
        {"Pane_Bubble", "bubble", amounts, units, none, 4, "55"},
        // The regions: members only, loyal only, both; the new row is both.
        {"Pane_Venn", "venn", {"1", "1", "1"}, none, {"Members", "Loyal", "Members \u2229 Loyal"}, 3, "2"},
        {"Pane_WordCloud", "wordcloud", amounts, none, regions, 4, "55"},
    };
    std::map<std::string, Drawn> drawn = read("first");
    ASSERT_EQ(drawn.size(), expected.size()) << browserReport;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.pane);
        const Drawn& d = drawn[e.pane];
        EXPECT_EQ(d.kind, e.kind);
        EXPECT_EQ(d.y, e.y);
        EXPECT_EQ(d.x, e.x);
        EXPECT_EQ(d.labels, e.labels);
    }
    const std::vector<std::string>& ticks = drawn["Pane_Bar"].ticks;
    ASSERT_FALSE(ticks.empty()) << browserReport;
    EXPECT_EQ(ticks.front(), "0.0 k") << "the axis' number format";
    EXPECT_EQ(ticks.back(), "50.0 k") << "the axis' fixed maximum";
    // The bar's own colour and the pie's slices in the program's steps of its theme are on the screen.
    EXPECT_GT(tarvo::test::PixelsOfColour(first, 0xE4572E), 2000u) << first;
    const std::vector<int> slices = Blocks::GetColorStepsFromTheme({0x2E86AB, 0xF6AE2D, 0x86BA90}, 0.1f, 3).first;
    for (int slice : slices)
        EXPECT_GT(tarvo::test::PixelsOfColour(first, uint32_t(slice), 0, 0, INT_MAX, INT_MAX, 1), 500u)
            << "the pie's slice of colour " << std::hex << slice << ": " << first;

    // After the upload and a reload every chart shows the new row.
    drawn = read("second");
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.pane) + " after the upload");
        const Drawn& d = drawn[e.pane];
        ASSERT_EQ(d.y.size(), e.uploadedCount) << browserReport;
        EXPECT_EQ(d.y.back(), e.uploadedY);
        if (!e.x.front().empty())
            EXPECT_EQ(d.x.back(), "7");
        if (!e.labels.front().empty() && e.uploadedCount == 4)
            EXPECT_EQ(d.labels.back(), "West");
    }
}

// The chart definitions the desktop draws by are followed on the page: bar
// colour modes with a highlighted bar, a highlighted slice, data labels of
// bars, slices, lines and points in their formats, a scatter's trend line,
// legends where the chart keeps them, word-cloud words in their sentiments'
// colours, and bubbles held inside their pane.
TEST_F(WebDashboard, ChartDefinitionsAreFollowedOnThePage)
{
    SKIP_WITHOUT_BROWSER();
    std::string error;
    const std::unique_ptr<tarvo::test::RealDataServer> started =
        ServerWithSales(MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat, TypeBigFloat, TypeBigFloat},
                                              {{"North", "40", "3", "0.8"}, {"South", "25", "5", "-0.6"},
                                               {"East", "10", "2", "0"}},
                                              {"Region", "Amount", "Units", "Mood"}),
                        error);
    ASSERT_TRUE(started) << error;
    tarvo::test::RealDataServer& server = *started;
    std::string report;
    ASSERT_TRUE(SignInThroughTheBrowser(server, "editor", "edit-pw", report)) << report;
    MakeDataSheet("Sales", {"", "#,##0.0", "", ""});

    const std::vector<int> theme = {0x2E86AB, 0xF6AE2D, 0x86BA90, 0x5C415D};
    const auto write = [&](const std::string& name, const std::string& type, auto series, auto format,
                           const ChartBase& details) {
        Blocks::ChartSConfig* config = MakeChart(name, "Chart", type);
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), details, series, format));
    };
    const auto details = [&](const std::string& type) {
        ChartBase d(type, type + " title");
        d.ColorTheme = theme;
        return d;
    };

    // Bars: Amount in its theme's steps bar by bar, its second bar
    // highlighted; Units fading to white at the far end. Value labels; the
    // legend at 60% across, 5% down.
    const std::vector<int> barTheme = {0xE4572E, 0x17BEBB, 0xFFC914, 0x76B041};
    BarChartData amount, units;
    amount.Name = "Amount";
    amount.Values = "=Sales!B:B";
    amount.Labels = "=Sales!A:A";
    amount.ColorMode = 3;
    amount.Colors = barTheme;
    units.Name = "Units";
    units.Values = "=Sales!C:C";
    units.Labels = "=Sales!A:A";
    units.ColorMode = 1;
    units.Colors = {0x2E86AB, 0x2E86AB, 0x2E86AB, 0x2E86AB};
    BarChartFormat barFormat;
    barFormat.ShowLabels = true;
    barFormat.AxisY.LabelFormat = "0.0";
    ChartBase barDetails = details("Bar");
    barDetails.ColorHighlights = {0x9B59B6, -1};
    barDetails.HighlightSlices = {0.4f, 0.25f};
    barDetails.Legend.Show = true;
    barDetails.Legend.Pos = {0.6f, 0.05f};
    write("BarC", "Bar", std::vector<BarChartData>{amount, units}, barFormat, barDetails);

    // A pie with its last slice highlighted, labelled with names and shares.
    PieChartData pie;
    pie.Values = "=Sales!B:B";
    pie.Labels = "=Sales!A:A";
    ChartBase pieDetails = details("Pie");
    pieDetails.ColorHighlights = {0x111111, -1};
    pieDetails.HighlightSlices = {1.0f, 0.25f};
    write("PieC", "Pie", std::vector<PieChartData>{pie}, PieChartFormat(), pieDetails);

    // A scatter with its trend line and its y values as labels.
    ScatterPlotData scatter;
    scatter.XValues = "=Sales!C:C";
    scatter.YValues = "=Sales!B:B";
    scatter.Marker.Shape = 1;
    scatter.EQOptions.ShowTrendline = true;
    scatter.EQOptions.RegressionL = {0xFF00FF, 3.0f, 1.0f};
    ScatterPlotFormat scatterFormat;
    scatterFormat.LabelTypes = {3, 0, 0};
    scatterFormat.DataLabelPos = 3;
    write("ScatterC", "ScatterPlot", std::vector<ScatterPlotData>{scatter}, scatterFormat, details("ScatterPlot"));

    // A line labelled with each category and its value.
    LinePlotData line;
    line.Values = "=Sales!C:C";
    line.Labels = "=Sales!A:A";
    LinePlotFormat lineFormat;
    lineFormat.LabelTypes = {1, 2, 0};
    lineFormat.PrimarySep = 1;
    lineFormat.DataLabelPos = 3;
    write("LineC", "LinePlot", std::vector<LinePlotData>{line}, lineFormat, details("LinePlot"));

    BubblePlotData bubble;
    bubble.XValues = "=Sales!C:C";
    bubble.YValues = "=Sales!B:B";
    bubble.ZValues = "=Sales!B:B";
    bubble.Marker.Shape = 1;
    write("BubbleC", "BubblePlot", std::vector<BubblePlotData>{bubble}, BubblePlotFormat(), details("BubblePlot"));

    WordCloudData words;
    words.Words = "=Sales!A:A";
    words.Freqs = "=Sales!B:B";
    words.Sents = "=Sales!D:D";
    write("WordsC", "WordCloud", std::vector<WordCloudData>{words}, WordCloudFormat(), details("WordCloud"));

    const std::vector<std::pair<std::string, std::string>> charts = {{"Bar", "BarC"},       {"Pie", "PieC"},
                                                                     {"Scatter", "ScatterC"}, {"Line", "LineC"},
                                                                     {"Bubble", "BubbleC"},   {"WordCloud", "WordsC"}};
    ASSERT_TRUE(PublishChartBoard(charts, 3, "160"));

    const std::string shot = tarvo::test::ShotPath("web_chart_definitions.png");
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_TRUE(ChartsOnce(shot, parser, page, report));
    std::map<std::string, simdjson::dom::element> panes;
    for (simdjson::dom::element p : List(page["first"]))
        panes[Str(p["name"])] = p;
    ASSERT_EQ(panes.size(), charts.size()) << report;
    const auto hex = [](int c) {
        char t[8];
        std::snprintf(t, sizeof t, "#%06x", unsigned(c) & 0xFFFFFFu);
        return std::string(t);
    };
    // Per chart its drawn labels, series by series, point by point.
    const auto labels = [&](const char* pane) {
        std::vector<std::string> out;
        for (simdjson::dom::element l : List(panes[pane]["drawn"]["labels"]))
            out.push_back(Str(l["text"]));
        return out;
    };

    // Bars: the steps of the series' own theme, the highlight on Amount's
    // second bar, Units from its colour to 30% towards white.
    {
        SCOPED_TRACE("bars");
        const std::vector<int> steps = Blocks::GetColorStepsFromTheme(barTheme, barDetails.ColorSmooth, 3).first;
        const std::string fade = hex(UILib::UIGetBlendClr({0x2E86AB, 0xFFFFFF}, 0.3f));
        const std::vector<std::vector<std::string>> expected = {{hex(steps[0])},        {"#9b59b6"},
                                                                {hex(steps[2])},        {"#2e86ab", fade},
                                                                {"#2e86ab", fade},      {"#2e86ab", fade}};
        std::vector<std::vector<std::string>> fills;
        for (simdjson::dom::element f : List(panes["Pane_Bar"]["drawn"]["fills"])) {
            fills.emplace_back();
            for (simdjson::dom::element c : List(f["stops"]))
                fills.back().push_back(Str(Wrap(c)));
        }
        EXPECT_EQ(fills, expected) << report;
        EXPECT_EQ(labels("Pane_Bar"), (std::vector<std::string>{"40.0", "25.0", "10.0", "3.0", "5.0", "2.0"}))
            << "Amount in its column's format, Units in the value axis'";
        EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0x9B59B6), 1000u) << "the highlighted bar: " << shot;
        EXPECT_GT(tarvo::test::PixelsOfColour(shot, uint32_t(steps[0]), 0, 0, INT_MAX, INT_MAX, 1), 1000u) << shot;
        // The legend where the chart keeps it, with each series' colour.
        simdjson::dom::element legend = panes["Pane_Bar"]["legend"];
        ASSERT_TRUE(legend.is_object()) << report;
        EXPECT_NEAR(Num(legend["x"]), 0.6 * Num(legend["w"]), 1.0);
        EXPECT_NEAR(Num(legend["y"]), 0.05 * Num(legend["h"]), 1.0);
        std::vector<std::string> names, colours;
        for (simdjson::dom::element e : List(legend["entries"])) {
            names.push_back(Str(e["name"]));
            colours.push_back(Str(e["color"]));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Amount", "Units"}));
        EXPECT_EQ(colours, (std::vector<std::string>{"rgb(228, 87, 46)", "rgb(46, 134, 171)"}));
    }
    // The pie: its theme's steps with the last slice in the highlight, each
    // slice labelled with its name over its share.
    {
        SCOPED_TRACE("pie");
        const std::vector<int> steps = Blocks::GetColorStepsFromTheme(theme, 0.1f, 3).first;
        EXPECT_EQ(labels("Pane_Pie"),
                  (std::vector<std::string>{"North\n53.33%", "South\n33.33%", "East\n13.33%"}));
        EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0x111111), 500u) << "the highlighted slice: " << shot;
        EXPECT_GT(tarvo::test::PixelsOfColour(shot, uint32_t(steps[0]), 0, 0, INT_MAX, INT_MAX, 1), 500u) << shot;
        EXPECT_LT(tarvo::test::PixelsOfColour(shot, uint32_t(steps[2])), 500u)
            << "the highlight replaces the last slice's own colour: " << shot;
    }
    // The scatter's trend line: the least-squares line of (3, 40), (5, 25),
    // (2, 10), y = 200/14 + 45/14 x, across the x axis.
    {
        SCOPED_TRACE("trend line");
        simdjson::dom::array trends = List(panes["Pane_Scatter"]["drawn"]["trends"]);
        ASSERT_EQ(trends.size(), 1u) << report;
        for (simdjson::dom::element t : trends) {
            const double x0 = Num(t["x0"]), x1 = Num(t["x1"]);
            EXPECT_LT(x0, 2.0 + 1e-9);
            EXPECT_GT(x1, 5.0 - 1e-9);
            EXPECT_NEAR(Num(t["y0"]), 200.0 / 14 + 45.0 / 14 * x0, 1e-9);
            EXPECT_NEAR(Num(t["y1"]), 200.0 / 14 + 45.0 / 14 * x1, 1e-9);
        }
        EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xFF00FF, 0, 0, INT_MAX, INT_MAX, 8), 150u) << shot;
        EXPECT_EQ(labels("Pane_Scatter"), (std::vector<std::string>{"40.0", "25.0", "10.0"}));
        EXPECT_EQ(labels("Pane_Line"), (std::vector<std::string>{"North, 3", "South, 5", "East, 2"}));
    }
    // Bubbles sized by value (40 four times 10 across) and inside the pane.
    {
        SCOPED_TRACE("bubbles");
        simdjson::dom::element box = panes["Pane_Bubble"]["canvasBox"];
        std::vector<double> widths;
        for (simdjson::dom::element b : List(panes["Pane_Bubble"]["drawn"]["bubbles"])) {
            EXPECT_GE(Num(b["left"]), 0.0);
            EXPECT_GE(Num(b["top"]), 0.0);
            EXPECT_LE(Num(b["right"]), Num(box["w"]));
            EXPECT_LE(Num(b["bottom"]), Num(box["h"]));
            widths.push_back(Num(b["right"]) - Num(b["left"]));
        }
        ASSERT_EQ(widths.size(), 3u) << report;
        EXPECT_NEAR(widths[0] / widths[2], 4.0, 1e-6);
    }
    // Words in the colours of their sentiments as the desktop blends them.
    {
        SCOPED_TRACE("word cloud");
        Blocks::ColorThemeBlender positive({theme[2], theme[2], theme[3], theme[3]}, 0.1f);
        Blocks::ColorThemeBlender negative({theme[1], theme[1], theme[0], theme[0]}, 0.1f);
        positive.AutoBlend();
        negative.AutoBlend();
        const std::map<std::string, std::string> expected = {{"North", hex(positive.GetColorFromWeight(0.8f))},
                                                             {"South", hex(negative.GetColorFromWeight(0.6f))},
                                                             {"East", hex(negative.GetColorFromWeight(0.0f))}};
        std::map<std::string, std::string> drawn;
        for (simdjson::dom::element w : List(panes["Pane_WordCloud"]["words"]))
            drawn[Str(w["word"])] = Str(w["color"]);
        EXPECT_EQ(drawn, expected) << report;
    }
}

// A 3-D scatter published from the program: the page draws every series'
// points at their sheet's values where the program's camera projects them
// (its transform of the first series' data box at the zoom a chart starts
// with), the series marked circle and square in their colours, the axes
// with their titles; the screenshot shows the points.
TEST_F(WebDashboard, AScatter3DIsDrawnWhereTheProgramProjectsItsPoints)
{
    SKIP_WITHOUT_BROWSER();
    std::string error;
    const std::unique_ptr<tarvo::test::RealDataServer> started =
        ServerWithSales(MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat, TypeBigFloat, TypeBigFloat},
                                              {{"North", "40", "3", "7"}, {"South", "25", "5", "-2"},
                                               {"East", "10", "2", "1"}, {"West", "30", "4", "4"}},
                                              {"Region", "Amount", "Units", "Depth"}),
                        error);
    ASSERT_TRUE(started) << error;
    tarvo::test::RealDataServer& server = *started;
    std::string report;
    ASSERT_TRUE(SignInThroughTheBrowser(server, "editor", "edit-pw", report)) << report;
    MakeDataSheet("Sales", {"", "", "", ""});

    ScatterPlotData sold, fixed;
    sold.Name = "Sold";
    sold.XValues = "=Sales!C:C";
    sold.YValues = "=Sales!B:B";
    sold.ZValues = "=Sales!D:D";
    fixed.Name = "Fixed";
    fixed.XValues = "={2.5, 4.5}";
    fixed.YValues = "={12, 36}";
    fixed.ZValues = "={0, 6}";
    fixed.Marker.Color = 0xD62828;
    ChartBase details("ScatterPlot3D", "Cube title");
    details.ColorTheme = {0x1D3557, 0x1D3557, 0x1D3557, 0x1D3557};
    ScatterPlot3DFormat format;
    format.AxisZ.ShowTitle = true;
    format.AxisZ.Title = "Depth";
    Blocks::ChartSConfig* config = MakeChart("CubeC", "Canvas", "ScatterPlot3D");
    ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), details,
                                                    std::vector<ScatterPlotData>{sold, fixed}, format));
    // Beside it a pane the program shows by its sheet's name.
    ASSERT_TRUE(PublishChartBoard({{"Scatter", "CubeC"}, {"Radar", "Spider"}}, 2, "160"));

    const std::string shot = tarvo::test::ShotPath("web_scatter3d.png");
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_TRUE(ChartsOnce(shot, parser, page, report, {"40", "-25"}));
    const auto scatterPane = [&](const char* when) {
        simdjson::dom::element found;
        for (simdjson::dom::element p : List(page[when]))
            if (Str(p["name"]) == "Pane_Scatter")
                found = p;
        return found;
    };
    simdjson::dom::element pane = scatterPane("first");
    ASSERT_EQ(Str(Wrap(pane)["kind"]), "scatter3d") << report;
    simdjson::dom::element drawn = pane["drawn"];
    const double w = Num(drawn["w"]), h = Num(drawn["h"]);
    ASSERT_GT(w, 50.0) << report;
    ASSERT_GT(h, 50.0) << report;

    // The program's camera over the box of the first series.
    float px = 0, py = 0, pw = w, ph = h;
    CDR_ScatterPlot3D program(nullptr, nullptr, 1, px, py, pw, ph);
    const double box[6] = {2, 5, 10, 40, -2, 7};
    const glm::mat4 transform = CDR_ScatterPlot3D::BoxTransform(box, program.ZDirection, program.YDirection, program.Zoom);
    const std::vector<std::vector<std::array<double, 3>>> values = {
        {{3, 40, 7}, {5, 25, -2}, {2, 10, 1}, {4, 30, 4}}, {{2.5, 12, 0}, {4.5, 36, 6}}};
    const std::vector<int64_t> shapes = {1, 2};
    // The first series in the first of the program's steps of the theme.
    const int step = Blocks::GetColorStepsFromTheme(details.ColorTheme, details.ColorSmooth, 2).first.at(0);
    char first[8];
    std::snprintf(first, sizeof first, "#%06x", unsigned(step) & 0xFFFFFFu);
    const std::vector<std::string> colours = {first, "#d62828"};
    size_t s = 0;
    for (simdjson::dom::element series : List(drawn["series"])) {
        SCOPED_TRACE("series " + std::to_string(s));
        ASSERT_LT(s, values.size()) << report;
        EXPECT_EQ(int64_t(Num(series["marker"])), shapes[s]);
        EXPECT_EQ(Str(series["color"]), colours[s]);
        size_t k = 0;
        for (simdjson::dom::element point : List(series["points"])) {
            ASSERT_LT(k, values[s].size()) << report;
            const std::array<double, 3>& v = values[s][k];
            EXPECT_EQ(Num(point["x"]), v[0]);
            EXPECT_EQ(Num(point["y"]), v[1]);
            EXPECT_EQ(Num(point["z"]), v[2]);
            const glm::vec4 clip = transform * glm::vec4(float(v[0]), float(v[1]), float(v[2]), 1.0f);
            ASSERT_GT(clip.w, 0.0f);
            EXPECT_NEAR(Num(point["px"]), (clip.x / clip.w + 1.0) * 0.5 * w, 0.5) << k;
            EXPECT_NEAR(Num(point["py"]), (clip.y / clip.w + 1.0) * 0.5 * h, 0.5) << k;
            EXPECT_GE(Num(point["px"]), 0.0);
            EXPECT_LE(Num(point["px"]), w);
            ++k;
        }
        EXPECT_EQ(k, values[s].size()) << report;
        ++s;
    }
    EXPECT_EQ(s, values.size()) << report;
    std::vector<std::string> titles;
    for (simdjson::dom::element a : List(drawn["axes"]))
        titles.push_back(Str(a["title"]));
    EXPECT_EQ(titles, (std::vector<std::string>{"", "", "Depth"})) << report;

    // A drag turns the camera as the same drag turns the program's.
    program.Orbit({40.0f, -25.0f});
    const glm::mat4 turned = CDR_ScatterPlot3D::BoxTransform(box, program.ZDirection, program.YDirection, program.Zoom);
    simdjson::dom::element after = scatterPane("dragged")["drawn"];
    size_t moved = 0;
    double shift = 0.0; // the most a point moved across
    s = 0;
    for (simdjson::dom::element series : List(after["series"])) {
        size_t k = 0;
        for (simdjson::dom::element point : List(series["points"])) {
            ASSERT_LT(s, values.size()) << report;
            ASSERT_LT(k, values[s].size()) << report;
            const std::array<double, 3>& v = values[s][k++];
            const glm::vec4 clip = turned * glm::vec4(float(v[0]), float(v[1]), float(v[2]), 1.0f);
            EXPECT_NEAR(Num(point["px"]), (clip.x / clip.w + 1.0) * 0.5 * w, 0.5);
            EXPECT_NEAR(Num(point["py"]), (clip.y / clip.w + 1.0) * 0.5 * h, 0.5);
            const glm::vec4 before = transform * glm::vec4(float(v[0]), float(v[1]), float(v[2]), 1.0f);
            shift = std::max(shift, std::abs(Num(point["px"]) - (before.x / before.w + 1.0) * 0.5 * w));
            ++moved;
        }
        ++s;
    }
    EXPECT_EQ(moved, 6u) << report;
    EXPECT_GT(shift, 2.0) << "the drag turned the chart";

    // The radar pane: its sheet's name in grey in its middle, as the
    // program's dashboard names a sheet it draws no preview of.
    simdjson::dom::array named = List(page["named"]);
    ASSERT_EQ(named.size(), 1u) << report;
    for (simdjson::dom::element n : named) {
        EXPECT_EQ(Str(n["name"]), "Pane_Radar");
        EXPECT_EQ(Str(n["text"]), "Spider");
        EXPECT_EQ(Str(n["color"]), "rgb(128, 128, 128)");
        EXPECT_TRUE(Flag(n["middle"])) << report;
    }
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xD62828, 0, 0, INT_MAX, INT_MAX, 8), 40u) << "the squares: " << shot;
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, uint32_t(step), 0, 0, INT_MAX, INT_MAX, 8), 60u) << "the circles: " << shot;
}

// A map published from the program with its shape layer's cache: the page
// draws each region in the colour its value gives it on the map's ramp, a
// region without a value in the layer's colour, as the desktop does.
TEST_F(WebDashboard, AMapsRegionsAreColouredByTheirValues)
{
    SKIP_WITHOUT_BROWSER();
    std::string error;
    const std::unique_ptr<tarvo::test::RealDataServer> started = ServerWithSales(
        MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat, TypeBigFloat, TypeBigFloat},
                              {{"North", "40", "17.8", "-34"}, {"South", "25", "17.8", "-27"}, {"East", "10", "", ""}},
                              {"Region", "Amount", "Lat", "Lon"}),
        error);
    ASSERT_TRUE(started) << error;
    tarvo::test::RealDataServer& server = *started;
    std::string report;
    ASSERT_TRUE(SignInThroughTheBrowser(server, "editor", "edit-pw", report)) << report;
    MakeDataSheet("Sales", {"", "", "", ""});

    // Four squares side by side in the map's plane, keyed by region.
    const std::vector<std::string> keys = {"North", "South", "East", "West"};
    Geo2DShapeLayerData layer;
    layer.FilePath = "regions.shp";
    layer.Locations = "=Sales!A:A";
    layer.ColorValues = "=Sales!B:B";
    layer.ShapeColor = 0xC0C0C0;
    // Stores above the squares where the rows have a place, coloured by
    // Amount: North's at the top of its palette.
    Geo2DCoordLayerData stores;
    stores.Name = "Stores";
    stores.Lat = "=Sales!C:C";
    stores.Lon = "=Sales!D:D";
    stores.Color = "=Sales!B:B";
    stores.Attributes.Radius = 20.0f;
    stores.Attributes.Alpha = 1.0f;
    stores.Attributes.BubbleColorPalette = {0x000000, 0x000000, 0x000000, 0xFF00FF};
    Geo2DData map;
    map.ShapeLayerData = {layer};
    map.CoordLayerData = {stores};
    ChartBase details("Geo2D", "Regions");
    details.ColorTheme = {0x0000FF, 0x00FF00, 0xFFFF00, 0xFF0000};
    ASSERT_TRUE(WriteSquaresMap(keys, map, details));
    ASSERT_TRUE(PublishChartBoard({{"Geo2D", "MapC"}}, 1, "*"));

    const std::string shot = tarvo::test::ShotPath("web_map.png");
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_TRUE(ChartsOnce(shot, parser, page, report));
    std::map<std::string, std::string> fills;
    std::vector<std::string> dots;
    for (simdjson::dom::element p : List(page["first"])) {
        EXPECT_EQ(Str(p["kind"]), "map") << report;
        EXPECT_EQ(Str(p["loaded"]), "1") << report;
        for (simdjson::dom::element r : List(p["regions"]))
            fills[Str(r["key"])] = Str(r["fill"]);
        for (simdjson::dom::element c : List(p["coords"]))
            dots.push_back(Str(c["fill"]));
    }
    EXPECT_EQ(dots, (std::vector<std::string>{"#ff00ff", "#000000"})) << "the stores on their palette: " << report;
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xFF00FF, 0, 0, INT_MAX, INT_MAX, 1), 600u) << shot;
    // 40 the top of the ramp, 10 its foot, 25 halfway between its second
    // and third colours; West has no row.
    const std::map<std::string, std::string> expected = {
        {"North", "#ff0000"}, {"South", "#80ff00"}, {"East", "#0000ff"}, {"West", "#c0c0c0"}};
    EXPECT_EQ(fills, expected) << report;
    for (uint32_t colour : {0xFF0000u, 0x80FF00u, 0x0000FFu, 0xC0C0C0u})
        EXPECT_GT(tarvo::test::PixelsOfColour(shot, colour, 0, 0, INT_MAX, INT_MAX, 1), 1500u)
            << std::hex << colour << " on the screen: " << shot;
}

// A dashboard published from the program with what only the server's engine
// can work out: a worksheet area of formulas in their formats, a chart over
// its cells, and a chart and a table of a sheet whose pipeline runs over the
// group's live table. The page shows the values the program computes for the
// same document.
TEST_F(WebDashboard, WorksheetAreasAndPipelinesAreEvaluatedByTheServer)
{
    SKIP_WITHOUT_BROWSER();
    tarvo::test::RealDataServer server(tarvo::test::StoreKind::Sqlite,
                                       {{"editor", "edit-pw", "editor@example.org", "editor", "Finance"},
                                        {"viewer", "view-pw", "viewer@example.org", "viewer", "Finance"}},
                                       {"--browser-sign-in"});
    ASSERT_TRUE(server.Started()) << server.Output();
    std::string error;
    {
        std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
        ASSERT_TRUE(store) << error;
        const MiniFrad rows = MiniFrad::GenMiniFrad(
            "T", {TypeText, TypeBigFloat},
            {{"North", "10"}, {"South", "5"}, {"North", "7"}, {"East", "100"}, {"South", "8"}}, {"Region", "Amount"});
        ASSERT_TRUE(store->WriteTable("Finance", "Sales", rows, true, error)) << error;
    }
    std::string report;
    ASSERT_TRUE(SignInThroughTheBrowser(server, "editor", "edit-pw", report)) << report;

    // The worksheet's area A1:B4 as typed: numbers, formulas, formats.
    MakeWorkSheet("Work", {0, 1, 1, 4});
    Blocks::TileCache* tiles = Blocks::TCACHE();
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(tiles->Connect("Work", 40, 200));
    const auto cell = [](const std::string& formula, const std::string& style, const std::string& code) {
        Blocks::CellParser::Parts parts;
        if (formula.rfind('=', 0) == 0)
            parts[Blocks::CellParser::FormulaPart] = formula.substr(1);
        else
            parts[Blocks::CellParser::ValuePart] = formula;
        parts[Blocks::CellParser::FormatPart] = style;
        parts[Blocks::CellParser::FormatFormulaPart] = code;
        return Blocks::CellParser::MakeCell(parts);
    };
    const std::vector<std::array<std::string, 5>> typed = {
        {"0", "0", "2", "", ""},           {"0", "1", "3", "", ""},
        {"0", "2", "=SUM(A1:A2)", "B", "#,##0.00"}, {"0", "3", "=A3*10", "", ""},
        {"1", "0", "Total", "Off0000Cffee00", ""}, {"1", "1", "=AVERAGE(A1:A3)", "", "0.000"},
        {"1", "2", "=A4/A3", "", ""},      {"1", "3", "=ROUND(A4/7,2)", "", ""}};
    for (const auto& [c, r, text, style, code] : typed)
        tiles->SetCell("Work", std::stoll(c), std::stoll(r), cell(text, style, code));

    // A chart of the area's first column, and one of the pipeline sheet Small.
    MakeDataSheet("Sales", {"", "0.0"});
    MakeDataSheet("Small", {"", "0.00"});
    const auto write = [&](const std::string& name, const BarChartData& bar) {
        Blocks::ChartSConfig* config = MakeChart(name, "Chart", "Bar");
        ChartBase details("Bar", name + " title");
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), details,
                                                        std::vector<BarChartData>{bar}, BarChartFormat()));
    };
    BarChartData onCells;
    onCells.Values = "=Work!A1:A4";
    onCells.Labels = "={w,x,y,z}";
    write("CellsC", onCells);
    BarChartData onPipeline;
    onPipeline.Values = "=Small!B:B";
    onPipeline.Labels = "=Small!A:A";
    write("PipeC", onPipeline);
    Blocks::ChartSConfig* board = MakeChart("Board", "Canvas", "Dashboard");
    DashboardData model;
    model.Panes.emplace_back("Dashboard", "1100", "600", "x", -1);
    const std::vector<std::pair<std::string, std::string>> panes = {
        {"SpreadSheet", "Work"}, {"Bar", "CellsC"}, {"Bar", "PipeC"}, {"DataFrame", "Small"}};
    for (const auto& [type, sheet] : panes) {
        DPaneBase pane("Pane_" + sheet, "*", "*", "", 0);
        pane.Type = type;
        pane.Sheet = sheet;
        model.Panes.push_back(pane);
    }
    // Cards, one above the other in a column of their own, whose value line
    // is a formula shown through a number format code. A card's formula
    // reads no worksheet cells (the program's card gives #LIVE! for them and
    // shows the formula), and the last one does not parse.
    const std::string sep(1, '\x13');
    const std::vector<std::pair<std::string, std::string>> cardFormulas = {
        {"=SUM(10,20,30)*1000", "#,##0.00"}, {"=Work!A4/Work!A3", "0.0%"},
        {"=ROUND(22/7,3)", ""}, {"=AVERAGE(2,3", "0.00"}};
    const std::set<std::string> failingCards = {"Card_2", "Card_4"};
    const int32_t column = int32_t(model.Panes.size());
    model.Panes.emplace_back("Cards", "110", "*", "y", 0);
    std::vector<DPaneNode> desktopCards;
    for (size_t i = 0; i < cardFormulas.size(); ++i) {
        DPaneNode pane("Card_" + std::to_string(i + 1), "*", "*", "", column);
        pane.Type = "Calc";
        pane.Text = "Card " + std::to_string(i + 1);
        pane.Equation = cardFormulas[i].first + sep + "B" + sep + cardFormulas[i].second;
        model.Panes.push_back(pane);
        desktopCards.push_back(pane);
    }
    ASSERT_TRUE(model.ToByteStream().Save(sheets->GetFullPath(board->Path)));

    // Small: the regions and amounts of Sales under 50, by region.
    const std::string Q = "\"";
    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    ASSERT_TRUE(PublishWithLiveSales(*snapshot, [&](std::vector<GGNode>& nodes, int32_t live) {
        AddCrossLink(nodes, live, "Small",
                     {{"CROSSLINK", {Q + "Sales" + Q, "0", "1"}}, {"FILTER", {"1", Q + "<50" + Q}}, {"SORT", {"0"}}});
    }));
    ASSERT_TRUE(Until([&] { return !Opened().empty(); }));
    const std::string address = Opened().back();

    // What the program computes for the same cells, after the publish: the
    // texts its worksheet shows.
    {
        DASHEVAL::DashEvalLoop loop(&DASHEVAL::InstalledEvalEnvironment());
        loop.tiles = tiles;
        loop.SetupEval("", true);
        for (const auto& t : typed)
            loop.AddToEval(DASHEVAL::CellKey{"Work", long(std::stoll(t[0])), long(std::stoll(t[1]))});
        loop.RunEval();
        Drain();
    }
    std::vector<std::vector<std::string>> computed(4, std::vector<std::string>(2));
    std::vector<std::string> firstColumn; // the values a chart of A1:A4 reads
    for (int64_t r = 0; r < 4; ++r)
        for (int64_t c = 0; c < 2; ++c) {
            const Blocks::CellParser::Parts parts = Blocks::CellParser::ParseCell(tiles->GetCell("Work", c, r).c_str());
            const std::string& display = parts[Blocks::CellParser::DisplayPart];
            computed[size_t(r)][size_t(c)] = display.empty() ? parts[Blocks::CellParser::ValuePart] : display;
            if (c == 0)
                firstColumn.push_back(parts[Blocks::CellParser::ValuePart]);
        }
    ASSERT_EQ(computed[2][0], "5.00") << "the program's own evaluation";
    // The lines the program's cards show over the recalculated cells.
    std::map<std::string, std::vector<std::string>> desktopLines;
    for (DPaneNode& pane : desktopCards)
        desktopLines[pane.Name] = SummaryCard(pane).Lines;
    ASSERT_EQ(desktopLines["Card_1"][1], "60,000.00") << "the program's own card";
    ASSERT_EQ(desktopLines["Card_2"][1], "=Work!A4/Work!A3") << "a failing formula shows itself";

    const std::string shot = tarvo::test::ShotPath("web_evaluated.png");
    report = HeadlessBrowser({"evaluated", address, "viewer", "view-pw", shot});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    EXPECT_EQ(Str(page["error"]), "") << report;

    // The area: the program's texts, the bold sum, the red label on its
    // yellow, numbers left as the program's spreadsheet view draws a cell
    // that gives no alignment.
    std::vector<std::vector<std::string>> shown;
    std::string sumWeight, labelColour, numberAlign;
    for (simdjson::dom::element a : List(page["areas"])) {
        EXPECT_EQ(Str(a["loaded"]), "1") << Str(a["text"]);
        // Its cells alone, as the program's spreadsheet view of a dashboard:
        // no title, column letters or row numbers.
        EXPECT_EQ(Num(a["heads"]), 0) << Str(a["text"]);
        EXPECT_FALSE(Flag(a["titled"])) << Str(a["text"]);
        for (simdjson::dom::element row : List(a["cells"])) {
            shown.emplace_back();
            for (simdjson::dom::element c : List(Wrap(row)))
                shown.back().push_back(Str(c["t"]));
        }
        if (List(a["cells"]).size() == 4) {
            sumWeight = Flag(a["cells"].at(2).at(0)["bold"]) ? "bold" : "normal";
            labelColour = Str(a["cells"].at(0).at(1)["color"]);
            numberAlign = Str(a["cells"].at(3).at(0)["align"]);
        }
    }
    EXPECT_EQ(shown, computed) << report;
    EXPECT_EQ(sumWeight, "bold");
    EXPECT_EQ(labelColour, "rgb(255, 0, 0)");
    EXPECT_EQ(numberAlign, "left");

    // The charts: over the area's cells, and over the pipeline's rows.
    std::map<std::string, std::vector<std::string>> drawn, labels;
    for (simdjson::dom::element p : List(page["charts"])) {
        const std::string name = Str(p["name"]);
        EXPECT_TRUE(Flag(p["canvas"])) << name << ": " << Str(p["text"]);
        for (simdjson::dom::element row : List(p["values"])) {
            std::vector<std::string> cells;
            for (simdjson::dom::element c : List(Wrap(row)))
                cells.push_back(Str(Wrap(c)));
            if (cells.size() < 6)
                continue;
            labels[name].push_back(cells[1]);
            drawn[name].push_back(cells[3]);
        }
    }
    EXPECT_EQ(drawn["Pane_CellsC"], firstColumn) << report;
    EXPECT_EQ(drawn["Pane_PipeC"], (std::vector<std::string>{"10", "7", "5", "8"})) << report;
    EXPECT_EQ(labels["Pane_PipeC"], (std::vector<std::string>{"North", "North", "South", "South"})) << report;

    // The pipeline's table, in the sheet's format.
    std::vector<std::vector<std::string>> tableRows;
    for (simdjson::dom::element t : List(page["tables"]))
        for (simdjson::dom::element row : List(t["rows"])) {
            tableRows.emplace_back();
            for (simdjson::dom::element c : List(Wrap(row)))
                tableRows.back().push_back(Str(Wrap(c)));
        }
    EXPECT_EQ(tableRows, (std::vector<std::vector<std::string>>{
                             {"North", "10.00"}, {"North", "7.00"}, {"South", "5.00"}, {"South", "8.00"}}))
        << report;
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xFFEE00), 1000u) << "the label's cell shows its colour: " << shot;

    // The cards: the lines the program's cards show, the failing formula as
    // typed with why.
    std::map<std::string, std::vector<std::string>> webLines;
    for (simdjson::dom::element c : List(page["cards"])) {
        const std::string name = Str(c["name"]);
        std::vector<std::string> lines;
        for (simdjson::dom::element l : List(c["lines"]))
            lines.push_back(Str(Wrap(l)));
        webLines[name] = lines;
        const bool fails = failingCards.count(name) > 0;
        EXPECT_EQ(Str(c["loaded"]), fails ? "failed" : "1") << name << ": " << Str(c["title"]);
        if (fails)
            EXPECT_NE(Str(c["title"]).find("failed"), std::string::npos) << Str(c["title"]);
    }
    ASSERT_EQ(webLines.size(), desktopLines.size()) << report;
    for (const auto& [name, lines] : desktopLines) {
        std::vector<std::string> shown;
        for (const std::string& line : lines)
            if (!line.empty())
                shown.push_back(line);
        EXPECT_EQ(webLines[name], shown) << name;
    }
}

// A slider on the published page: moved in one browser, the worksheet area
// whose formula reads it through WIDGET follows, and so does the card over
// the pipeline whose step reads it, showing what the program's card shows
// for that value; a second browser session of the same account keeps the
// slider's own value, and the first keeps its own after a reload.
TEST_F(WebDashboard, AMovedSliderIsFollowedByThePanesThatReadItInItsSessionAlone)
{
    SKIP_WITHOUT_BROWSER();
    std::string error;
    const std::unique_ptr<tarvo::test::RealDataServer> started =
        ServerWithSales(MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat}, {{"North", "1"}}, {"Region", "Amount"}), error);
    ASSERT_TRUE(started) << error;
    tarvo::test::RealDataServer& server = *started;
    std::string report;
    ASSERT_TRUE(SignInThroughTheBrowser(server, "editor", "edit-pw", report)) << report;

    // A1 twice the slider, B1 a text beside it.
    MakeWorkSheet("Work", {0, 1, 1, 1});
    Blocks::TileCache* tiles = Blocks::TCACHE();
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(tiles->Connect("Work", 40, 200));
    Blocks::CellParser::Parts twice, label;
    twice[Blocks::CellParser::FormulaPart] = "WIDGET(\"Board\",\"Pane_Slider\")*2";
    label[Blocks::CellParser::ValuePart] = "twice";
    tiles->SetCell("Work", 0, 0, Blocks::CellParser::MakeCell(twice));
    tiles->SetCell("Work", 1, 0, Blocks::CellParser::MakeCell(label));
    MakeDataSheet("Sales", {"", ""});
    // Twice: Sales with a column W of twice the slider; the card shows ten
    // times W's sum through a format code.
    MakeDataSheet("Twice", {"", "", ""});
    const std::string sep(1, '\x13'), code = "#,##0";

    Blocks::ChartSConfig* board = MakeChart("Board", "Canvas", "Dashboard");
    DashboardData model;
    model.Panes.emplace_back("Dashboard", "900", "400", "x", -1);
    DPaneBase widget = LevelSlider("300");
    DPaneBase area("Pane_Work", "*", "*", "", 0);
    area.Type = "SpreadSheet";
    area.Sheet = "Work";
    DPaneBase table("Pane_Table", "200", "*", "", 0);
    table.Type = "DataFrame";
    table.Sheet = "Sales";
    DPaneBase card = TenTimesW("150");
    for (DPaneBase* pane : {&widget, &area, &table, &card})
        model.Panes.push_back(*pane);
    ASSERT_TRUE(model.ToByteStream().Save(sheets->GetFullPath(board->Path)));
    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    ASSERT_TRUE(PublishWithTwiceTheSlider(*snapshot));
    // What the program's card shows with the slider at a value: the sum of
    // W over Sales' one row, ten times, through the code.
    const auto programsCard = [&](int slider) {
        DPaneNode pane("Pane_Card", "*", "*", "", 0);
        pane.Type = "Calc";
        pane.Equation = "=SUM(" + std::to_string(2 * slider) + ")*10" + sep + "B" + sep + code;
        return SummaryCard(pane).Lines[1];
    };

    const std::string shot = tarvo::test::ShotPath("web_widgets.png");
    report = HeadlessBrowser({"widgets", Opened().back(), "viewer", "view-pw", shot, "80"});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    EXPECT_EQ(Str(page["error"]), "") << report;
    EXPECT_EQ(Str(page["sent"]), "1") << report;
    // Per state: the slider's position, the area's first cell and the card.
    struct State {
        const char* key;
        std::string slider, cell, card;
    };
    ASSERT_EQ(programsCard(80), "1,600") << "the program's own card";
    const State states[] = {{"before", "30", "60", programsCard(30)},
                            {"after", "80", "160", programsCard(80)},
                            {"other", "30", "60", programsCard(30)},
                            {"reloaded", "80", "160", programsCard(80)}};
    for (const State& state : states) {
        SCOPED_TRACE(state.key);
        simdjson::dom::element shown = page[state.key];
        std::vector<std::string> sliders;
        for (simdjson::dom::element v : List(shown["sliders"]))
            sliders.push_back(Str(Wrap(v)));
        EXPECT_EQ(sliders, std::vector<std::string>{state.slider}) << report;
        std::string cell;
        for (simdjson::dom::element a : List(shown["areas"])) {
            EXPECT_EQ(Str(a["loaded"]), "1") << report;
            for (simdjson::dom::element row : List(a["cells"]))
                for (simdjson::dom::element c : List(Wrap(row))) {
                    cell = Str(Wrap(c));
                    break;
                }
        }
        EXPECT_EQ(cell, state.cell) << report;
        std::vector<std::string> cards;
        for (simdjson::dom::element c : List(shown["cards"])) {
            EXPECT_EQ(Str(c["loaded"]), "1") << report;
            cards.push_back(Str(c["value"]));
        }
        EXPECT_EQ(cards, std::vector<std::string>{state.card}) << report;
    }
}

TEST_F(WebDashboard, OverTlsTheSessionCookieIsSecure)
{
    SKIP_WITHOUT_BROWSER();
    tarvo::test::RealDataServer server(tarvo::test::StoreKind::Sqlite,
                                       {{"viewer", "view-pw", "viewer@example.org", "viewer", "Finance"}},
                                       {"--self-signed"});
    ASSERT_TRUE(server.Started()) << server.Output();
    const std::string report =
        HeadlessBrowser({"signin", "https://localhost:" + std::to_string(server.Port()) + "/ds/", "viewer", "view-pw"});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    EXPECT_TRUE(Flag(page["first_form"])) << report;
    EXPECT_EQ(Str(page["title"]), "Signed in") << report;
    size_t sessions = 0;
    for (simdjson::dom::element c : List(page["cookies"])) {
        ++sessions;
        EXPECT_TRUE(Flag(c["secure"])) << report;
        EXPECT_TRUE(Flag(c["httpOnly"])) << report;
    }
    EXPECT_EQ(sessions, 1u) << report;
}

} // namespace
