// A dashboard of every pane kind the page draws, published from the program
// to the real tarvo-server and opened once in a real headless chromium: each
// pane stands where the program's pane layout puts it, each chart shows the
// values and labels of the rows its sheet reads, the Venn diagram and the
// word cloud stand where the shared placements put them, the worksheet area
// and the card show what the program computes through their format codes;
// and after each widget is moved, the panes that read the slider through
// WIDGET follow it while no other widget narrows anything.
#include "WebPublishFixture.h"

#include "charts/pie/CLO_Pie.h"
#include "charts/records/SheetChart.h"
#include "charts/views/CLO_DataViewer.h"
#include "charts/views/DAdvanceOptions.h"
#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetData.h"
#include "core/basics/StringLib.h"
#include "data/records/ChartScales.h"
#include "data/records/ChartSeries.h"
#include "data/records/ChartTypeRecords.h"
#include "data/looks/BarEnvelope.h"
#include "data/looks/FontMeasure.h"
#include "data/looks/FrameLook.h"
#include "data/looks/PaneLayout.h"
#include "data/looks/PolylineThinner.h"
#include "data/looks/VennPlacement.h"
#include "data/looks/WordCloudPlacement.h"
#include "data/values/ColumnTypes.h"
#include "data/values/FormatCode.h"
#include "dataserver/publish/WebCharts.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"
#include "support/Screenshot.h"
#include "ui/context/UIGeometry.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace web_publish_test;

class WebEveryPane : public WebPublishFixture {
protected:
    // The data server with the group's table Sales of these rows (the
    // columns of SaleRow), signed in to as the editor, and the data sheet
    // Sales over it; null (the error in report) when either fails.
    std::unique_ptr<tarvo::test::RealDataServer> SalesServer(const std::vector<std::vector<std::string>>& table,
                                                             std::string& report)
    {
        std::unique_ptr<tarvo::test::RealDataServer> started = ServerWithSales(
            MiniFrad::GenMiniFrad("T", {TypeText, TypeDatetime, TypeBigFloat, TypeBigFloat, TypeBigInt, TypeBigInt, TypeFloat},
                                  table, {"Region", "Day", "Amount", "Units", "Member", "Loyal", "Rate"}),
            report);
        if (!started || !SignInThroughTheBrowser(*started, "editor", "edit-pw", report))
            return nullptr;
        MakeDataSheet("Sales", {"", "", "", "", "", "", ""});
        return started;
    }

    // The board last published, opened as the viewer in a browser window
    // of w by h with its screenshot kept as shot: what the page shows
    // ("shown"), the page's whole report in report.
    void OpenSized(const std::string& shot, int w, int h, simdjson::dom::parser& parser, simdjson::dom::element& shown,
                   std::string& report)
    {
        report = HeadlessBrowser({"sized", Opened().back(), "viewer", "view-pw", tarvo::test::ShotPath(shot),
                                  std::to_string(w), std::to_string(h)},
                                 "every_pane_browser.py");
        simdjson::dom::element page;
        ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
        ASSERT_EQ(Str(page["error"]), "") << report;
        shown = page["shown"];
    }

    // Each pane drawn within half a pixel of its box in boxes (the page's
    // pixels).
    static void ExpectPaneBoxes(const std::map<std::string, std::array<double, 4>>& boxes,
                                simdjson::dom::element shown, const std::string& report)
    {
        std::map<std::string, std::array<double, 4>> drawn;
        for (simdjson::dom::element p : List(shown["boxes"]["panes"]))
            drawn[Str(p["name"])] = {Num(p["box"]["x"]), Num(p["box"]["y"]), Num(p["box"]["w"]), Num(p["box"]["h"])};
        for (const auto& [name, want] : boxes) {
            ASSERT_TRUE(drawn.count(name)) << name << ": " << report;
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(drawn[name][k], want[k], 0.51) << name << " side " << k;
        }
    }
};

// Sales as the group's table holds it, one row per region.
// Rate is a 4-byte float column.
struct SaleRow {
    const char *region, *day, *amount, *units, *member, *loyal, *rate;
};
const std::vector<SaleRow> kSales = {{"North", "2024-01-01", "40", "3", "1", "1", "8.62"},
                                     {"South", "2024-01-15", "25", "5", "1", "0", "1.1"},
                                     {"East", "2024-02-01", "10", "2", "0", "1", "0.3"},
                                     {"West", "2024-03-10", "55", "7", "1", "1", "2.75"}};

// A widget pane of the dashboard Board.
DPaneBase WidgetPane(const std::string& name, const std::string& type, const std::string& column,
                     std::vector<std::vector<std::string>> grid, int32_t parent)
{
    WidgetData data;
    data.SheetName = "Board";
    data.Type = type;
    data.Label = name.substr(5);
    data.Column = column;
    data.Grid = std::move(grid);
    DPaneBase pane(name, "*", "*", "", parent);
    pane.Type = "Widget";
    pane.Stream = data.ToByteStream();
    return pane;
}

// A dashboard fitted to the browser's window, laid out by its author at
// 1160 by 700: the charts (their pane kind and sheet) side by side, and
// below them, in a row `below` high, the card (its text and equation
// given), a slider, a check list of the regions and the Sales table.
DashboardData FittedBoard(const std::vector<std::pair<std::string, std::string>>& charts, const std::string& below,
                          const std::string& cardText, const std::string& cardEquation)
{
    DashboardData model;
    model.BrowserFitW = model.BrowserFitH = true;
    model.Panes.emplace_back("Dashboard", "1160", "700", "y", -1);
    model.Panes.emplace_back("Charts", "*", "*", "x", 0);
    model.Panes.emplace_back("Below", "*", below, "x", 0);
    for (const auto& [type, sheet] : charts) {
        DPaneBase pane("Pane_" + sheet, "*", "*", "", 1);
        pane.Type = type;
        pane.Sheet = sheet;
        model.Panes.push_back(pane);
    }
    DPaneNode card("Pane_Card", "*", "*", "", 2);
    card.Type = "Calc";
    card.Text = cardText;
    card.Text2 = "all rows";
    card.Equation = cardEquation;
    model.Panes.push_back(card);
    model.Panes.push_back(WidgetPane("Pane_Slider", "Slider - Integer", "", {{"0"}, {"30"}, {"0"}, {"100"}}, 2));
    model.Panes.push_back(WidgetPane("Pane_Regions", "Checkbox Combo - Auto Filter", "Sales!A:A", {}, 2));
    DPaneBase rows("Pane_Sales", "*", "*", "", 2);
    rows.Type = "DataFrame";
    rows.Sheet = "Sales";
    model.Panes.push_back(rows);
    return model;
}

// The Sales table of columns and rows as the window's preview of a pane of
// these options lays it out (the live sheet's rows are the server's alone
// here, so its sizes are taken over the sheet's counts).
void LayOutWindowTable(CLO_DataViewer& table, const DAdvanceOptions_DF& options, Blocks::DataSConfig* sheet,
                       int64_t columns, int64_t rows)
{
    table.Options = options;
    table.DSheet = sheet;
    table.Frad.NbCols = columns;
    table.Frad.NbRows = rows;
    table.SyncDSConfig();
}

// The boxes [x, y, w, h] of a dashboard's leaf panes by name, as the
// program lays the dashboard out at a size.
std::map<std::string, std::array<double, 4>> LeafBoxes(const DashboardData& model, double w, double h)
{
    std::vector<PaneLayout::Pane> laid;
    for (const DPaneBase& p : model.Panes)
        laid.push_back({p.WidthExp, p.HeightExp, p.Split, p.Parent, {}, 0, 0, 0, 0, -1, 0});
    laid[0].w = w;
    laid[0].h = h;
    PaneLayout::LinkChildren(laid);
    std::vector<PaneLayout::Segment> borders;
    PaneLayout::LayOut(laid, 0, 1, borders);
    std::map<std::string, std::array<double, 4>> boxes;
    for (size_t i = 0; i < laid.size(); ++i)
        if (laid[i].children.empty())
            boxes[model.Panes[i].Name] = {laid[i].x, laid[i].y, laid[i].w, laid[i].h};
    return boxes;
}

std::vector<std::string> Cells(Field row)
{
    std::vector<std::string> out;
    for (simdjson::dom::element c : List(row))
        out.push_back(Str(Wrap(c)));
    return out;
}

TEST_F(WebEveryPane, EveryPaneShowsAsTheProgramPlacesAndComputesItAfterEachWidgetMove)
{
    SKIP_WITHOUT_BROWSER();
    std::vector<std::vector<std::string>> table;
    for (const SaleRow& r : kSales)
        table.push_back({r.region, r.day, r.amount, r.units, r.member, r.loyal, r.rate});
    std::string report;
    const std::unique_ptr<tarvo::test::RealDataServer> started = SalesServer(table, report);
    ASSERT_TRUE(started) << report;

    // The charts, each in its chart file, over Sales.
    const auto write = [&](const std::string& name, const std::string& type, auto series, auto format) {
        Blocks::ChartSConfig* config = MakeChart(name, "Chart", type);
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), ChartBase(type, name),
                                                        series, format));
    };
    // A chart of values by labels, and one of points (with sizes).
    const auto labelled = [&](auto series, auto format, const std::string& name, const std::string& type,
                              const std::string& values, const std::string& labels) {
        series.Values = values;
        series.Labels = labels;
        write(name, type, std::vector<decltype(series)>{series}, format);
    };
    const auto plotted = [&](auto series, auto format, const std::string& name, const std::string& type,
                             const std::string& y, const std::string& z) {
        series.XValues = "=Sales!D:D";
        series.YValues = y;
        if constexpr (std::is_same_v<decltype(series), BubblePlotData>)
            series.ZValues = z;
        write(name, type, std::vector<decltype(series)>{series}, format);
    };
    LinePlotFormat byDates;
    byDates.DataLabelPos = 3;
    byDates.LabelTypes = {2, 0, 0};
    labelled(BarChartData(), BarChartFormat(), "BarC", "Bar", "=Sales!C:C", "=Sales!A:A");
    labelled(LinePlotData(), byDates, "LineC", "LinePlot", "=Sales!D:D", "=Sales!B:B");
    labelled(PieChartData(), PieChartFormat(), "PieC", "Pie", "=Sales!C:C", "=Sales!A:A");
    // A bar over the pipeline sheet whose column W reads the slider.
    labelled(BarChartData(), BarChartFormat(), "TwiceC", "Bar", "=Twice!C:C", "=Twice!A:A");
    // The points' heights are the float column's values.
    plotted(ScatterPlotData(), ScatterPlotFormat(), "ScatterC", "ScatterPlot", "=Sales!G:G", "");
    plotted(BubblePlotData(), BubblePlotFormat(), "BubbleC", "BubblePlot", "=Sales!C:C", "=Sales!D:D");
    ASSERT_TRUE(WriteVennAndCloud("=Sales!E:E", "=Sales!F:F", "=Sales!C:C", {}));
    // The map: a square per region, coloured by Amount.
    std::vector<std::string> keys;
    for (const SaleRow& r : kSales)
        keys.push_back(r.region);
    Geo2DShapeLayerData layer;
    layer.FilePath = "regions.shp";
    layer.Locations = "=Sales!A:A";
    layer.ColorValues = "=Sales!C:C";
    Geo2DData map;
    map.ShapeLayerData = {layer};
    ASSERT_TRUE(WriteSquaresMap(keys, map, ChartBase("Geo2D", "MapC")));

    // The worksheet area A1:B2: twice the slider, and a thousand times that
    // through a format code.
    MakeWorkSheet("Work", {0, 1, 1, 2});
    Blocks::TileCache* tiles = Blocks::TCACHE();
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(tiles->Connect("Work", 40, 200));
    const std::string areaCode = "#,##0.00";
    const auto cell = [](const std::string& formula, const std::string& value, const std::string& code) {
        Blocks::CellParser::Parts parts;
        parts[formula.empty() ? Blocks::CellParser::ValuePart : Blocks::CellParser::FormulaPart] =
            formula.empty() ? value : formula;
        parts[Blocks::CellParser::FormatFormulaPart] = code;
        return Blocks::CellParser::MakeCell(parts);
    };
    tiles->SetCell("Work", 0, 0, cell("WIDGET(\"Board\",\"Pane_Slider\")*2", "", ""));
    tiles->SetCell("Work", 1, 0, cell("", "twice", ""));
    tiles->SetCell("Work", 0, 1, cell("A1*1000", "", areaCode));
    tiles->SetCell("Work", 1, 1, cell("", "thousands", ""));
    // Twice: Sales' first two columns and W, twice the slider, by a pipeline step.
    MakeDataSheet("Twice", {"", "", ""});

    // Board, 1160 by 700: the charts in a row, the cloud, map, table, area
    // and card in the next, the widgets in a row 70 high at the foot.
    Blocks::ChartSConfig* board = MakeChart("Board", "Canvas", "Dashboard");
    DashboardData model;
    model.Panes.emplace_back("Dashboard", "1160", "700", "y", -1);
    model.Panes.emplace_back("Charts", "*", "*", "x", 0);
    model.Panes.emplace_back("Middle", "*", "*", "x", 0);
    model.Panes.emplace_back("Widgets", "*", "70", "x", 0);
    const std::vector<std::pair<std::string, std::string>> charts = {
        {"Bar", "BarC"}, {"Line", "LineC"}, {"Pie", "PieC"}, {"Scatter", "ScatterC"}, {"Bubble", "BubbleC"},
        {"Venn", "VennC"}, {"Bar", "TwiceC"}, {"WordCloud", "WordsC"}, {"Geo2D", "MapC"}, {"DataFrame", "Sales"},
        {"SpreadSheet", "Work"}};
    for (size_t i = 0; i < charts.size(); ++i) {
        DPaneBase pane("Pane_" + charts[i].second, i == 9 ? "20%" : "*", "*", "", i < 7 ? 1 : 2);
        pane.Type = charts[i].first;
        pane.Sheet = charts[i].second;
        model.Panes.push_back(pane);
    }
    const std::string sep(1, '\x13'), cardCode = "#,##0.00";
    DPaneNode card("Pane_Card", "170", "*", "", 2);
    card.Type = "Calc";
    card.Text = "Ten times W";
    card.Text2 = "all rows";
    card.Equation = "=SUM(Twice!C:C)*10" + sep + "B" + sep + cardCode;
    model.Panes.push_back(card);
    model.Panes.push_back(WidgetPane("Pane_Slider", "Slider - Integer", "", {{"0"}, {"30"}, {"0"}, {"100"}}, 3));
    model.Panes.push_back(WidgetPane("Pane_Regions", "Checkbox Combo - Auto Filter", "Sales!A:A", {}, 3));
    model.Panes.push_back(WidgetPane("Pane_Search", "Text - Search Box", "Sales!A:A", {}, 3));
    model.Panes.push_back(WidgetPane("Pane_Dates", "Date Range", "Sales!B:B", {{"1/1/2024"}, {"3/10/2024"}}, 3));
    model.Panes.push_back(WidgetPane("Pane_Pick", "Combo - Auto Filter", "Sales!A:A", {}, 3));
    ASSERT_TRUE(model.ToByteStream().Save(sheets->GetFullPath(board->Path)));
    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    ASSERT_TRUE(PublishWithTwiceTheSlider(*snapshot));

    // One page load: every pane drawn, then each widget moved in turn.
    const std::string shot = tarvo::test::ShotPath("web_every_pane.png");
    report = HeadlessBrowser({"every", Opened().back(), "viewer", "view-pw", shot, "80", "East", "zz", "2024-01-10",
                              "South"},
                             "every_pane_browser.py");
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    ASSERT_EQ(Str(page["error"]), "") << report;
    for (simdjson::dom::element s : List(page["sent"]))
        EXPECT_EQ(Str(Wrap(s)), "1") << "each widget's value was delivered: " << report;
    EXPECT_EQ(List(page["sent"]).size(), 5u) << report;

    // The program's layout of the panes for the dashboard's size.
    std::map<std::string, std::array<double, 4>> boxes = LeafBoxes(model, 1160, 700);
    ASSERT_EQ(boxes.size(), 17u);

    // What each chart reads: the table's rows in their order (the cloud's
    // words ranked as they come, as the program ranks them).
    std::vector<std::string> regions, amounts, units, rates;
    std::vector<double> amountValues;
    for (const SaleRow& r : kSales) {
        regions.push_back(r.region);
        amounts.push_back(r.amount);
        units.push_back(r.units);
        rates.push_back(r.rate);
        amountValues.push_back(std::stod(r.amount));
    }
    std::vector<std::vector<std::string>> undated = table;
    for (std::vector<std::string>& row : undated)
        row.erase(row.begin() + 1);
    const std::vector<std::string> none(kSales.size(), "");
    struct Series {
        const char* pane;
        const char* kind;
        std::vector<std::string> labels, x, y; // no labels: the line's dates, placed below
        const GridOptions* grid;               // of its value axis, null for none
    };
    const GridOptions barGrid = BarChartFormat().GridlineY, scatterGrid = ScatterPlotFormat().GridlineY,
                      bubbleGrid = BubblePlotFormat().GridlineY;
    // A value axis' tick labels as the program gives them over the values.
    const auto axisLabels = [](const std::vector<std::string>& values, const GridOptions& grid) {
        std::vector<double> v;
        for (const std::string& t : values)
            v.push_back(std::stod(t));
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        std::vector<std::string> out;
        for (double tick : ValueAxisTicks(ValueAxisRange(*lo, *hi, grid), 10000)) {
            std::string text;
            EXPECT_TRUE(FormatCode().ApplyFormat(SLib::STR_FromNum(tick), "General", text));
            out.push_back(text);
        }
        return out;
    };
    // The Venn's regions: members only (South), loyal only (East), both.
    const std::vector<int32_t> vennCounts = {1, 1, 2};
    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud"));

    // What the program's area and card show with the slider at a value.
    const auto areaCells = [&](int slider) {
        std::string thousands;
        EXPECT_TRUE(FormatCode().ApplyFormat(std::to_string(slider * 2 * 1000), areaCode, thousands));
        return std::vector<std::vector<std::string>>{{std::to_string(slider * 2), "twice"}, {thousands, "thousands"}};
    };
    const auto cardLines = [&](int slider) {
        DPaneNode program = card;
        program.Equation = "=SUM(" + std::to_string(int(kSales.size()) * 2 * slider) + ")*10" + sep + "B" + sep + cardCode;
        std::vector<std::string> lines;
        for (const std::string& l : SummaryCard(program).Lines)
            if (!l.empty())
                lines.push_back(l);
        // Its value line is the sum through the card's format code.
        std::string value;
        EXPECT_TRUE(FormatCode().ApplyFormat(std::to_string(int(kSales.size()) * 2 * slider * 10), cardCode, value));
        EXPECT_TRUE(lines.size() == 3 && lines[1] == value) << value;
        return lines;
    };
    ASSERT_EQ(cardLines(30), (std::vector<std::string>{"Ten times W", "2,400.00", "all rows"}))
        << "the program's own card";

    // W over every row of Sales, twice the slider.
    const auto twiceBars = [&](int slider) { return std::vector<std::string>(kSales.size(), std::to_string(2 * slider)); };
    const std::pair<const char*, int> states[] = {{"before", 30}, {"slid", 80},  {"unchecked", 80},
                                                  {"searched", 80}, {"dated", 80}, {"picked", 80}};
    for (const auto& [key, slider] : states) {
        SCOPED_TRACE(key);
        const simdjson::dom::element shown = page[key];

        // Each pane's box, as the program lays the dashboard out.
        std::set<std::string> seen;
        for (simdjson::dom::element p : List(shown["boxes"]["panes"])) {
            const std::string name = Str(p["name"]);
            if (!boxes.count(name))
                continue;
            seen.insert(name);
            const std::array<double, 4>& want = boxes[name];
            const double got[4] = {Num(p["box"]["x"]), Num(p["box"]["y"]), Num(p["box"]["w"]), Num(p["box"]["h"])};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], want[size_t(k)], 0.51) << name << " side " << k;
        }
        EXPECT_EQ(seen.size(), boxes.size()) << report;

        // Each chart's values and labels; the line's points by their dates.
        const std::vector<Series> series = {
            {"Pane_BarC", "bar", regions, none, amounts, &barGrid},
            {"Pane_LineC", "line", {}, none, units, &byDates.GridlineY},
            {"Pane_PieC", "pie", regions, none, amounts, nullptr},
            {"Pane_ScatterC", "scatter", none, units, rates, &scatterGrid},
            {"Pane_BubbleC", "bubble", none, units, amounts, &bubbleGrid},
            {"Pane_VennC", "venn", {"Members", "Loyal", "Members \u2229 Loyal"}, {"", "", ""}, {"1", "1", "2"}, nullptr},
            {"Pane_WordsC", "wordcloud", regions, none, amounts, nullptr},
            {"Pane_TwiceC", "bar", regions, none, twiceBars(slider), &barGrid}};
        std::map<std::string, simdjson::dom::element> drawn;
        for (simdjson::dom::element p : List(shown["charts"]))
            drawn[Str(p["name"])] = p;
        for (const Series& s : series) {
            SCOPED_TRACE(s.pane);
            ASSERT_TRUE(drawn.count(s.pane)) << report;
            const simdjson::dom::element p = drawn[s.pane];
            EXPECT_EQ(Str(p["kind"]), s.kind);
            EXPECT_EQ(Str(p["loaded"]), "1") << Str(p["text"]);
            std::vector<std::string> labels, x, y;
            for (simdjson::dom::element row : List(p["values"])) {
                const std::vector<std::string> c = Cells(Wrap(row));
                if (c.size() < 6)
                    continue;
                labels.push_back(c[1]);
                x.push_back(c[2]);
                y.push_back(c[3]);
            }
            if (!s.labels.empty())
                EXPECT_EQ(labels, s.labels);
            EXPECT_EQ(x, s.x);
            EXPECT_EQ(y, s.y);
            if (s.grid) {
                std::vector<std::string> ticks;
                for (simdjson::dom::element t : List(p["ticks"]))
                    ticks.push_back(Str(Wrap(t)));
                EXPECT_EQ(ticks, axisLabels(s.y, *s.grid)) << "the value axis' labels";
            }
        }
        // The pie's labels: each slice's name and share of the whole.
        std::vector<std::string> shares, slices;
        double whole = 0;
        for (double a : amountValues)
            whole += a;
        for (size_t r = 0; r < kSales.size(); ++r) {
            char share[32];
            std::snprintf(share, sizeof share, "%.2f%%", 100.0 * amountValues[r] / whole);
            slices.push_back(std::string(kSales[r].region) + "\n" + share);
        }
        for (simdjson::dom::element l : List(drawn["Pane_PieC"]["drawn"]["labels"]))
            shares.push_back(Str(l["text"]));
        EXPECT_EQ(shares, slices) << report;

        std::vector<double> points;
        for (simdjson::dom::element label : List(drawn["Pane_LineC"]["drawn"]["labels"]))
            points.push_back(Num(label["x"]));
        ASSERT_EQ(points.size(), 4u) << report;
        // 1 and 15 January, 1 February and 10 March: 14, 31 and 69 days on.
        EXPECT_NEAR((points[1] - points[0]) / (points[3] - points[0]), 14.0 / 69.0, 0.01);
        EXPECT_NEAR((points[2] - points[0]) / (points[3] - points[0]), 31.0 / 69.0, 0.01);

        // The Venn's circles as the shared placement puts them, carried
        // into the pane by one scale and shift.
        const VennCircles venn = VennTwoCircles(vennCounts, 1.0f, {});
        const simdjson::dom::array circles = List(drawn["Pane_VennC"]["venn"]["circles"]);
        ASSERT_EQ(circles.size(), 2u) << report;
        const double k = Num(circles.at(0)["r"]) / venn.radii[0];
        const double ox = Num(circles.at(0)["x"]) - venn.centres[0].x * k;
        const double oy = Num(circles.at(0)["y"]) - venn.centres[0].y * k;
        size_t i = 0;
        for (simdjson::dom::element c : circles) {
            EXPECT_NEAR(Num(c["x"]), ox + venn.centres[i].x * k, 0.5) << "circle " << i;
            EXPECT_NEAR(Num(c["y"]), oy + venn.centres[i].y * k, 0.5) << "circle " << i;
            EXPECT_NEAR(Num(c["r"]), venn.radii[i] * k, 0.5) << "circle " << i;
            ++i;
        }

        // And its names and numbers: each text's corner at the placement's
        // point for it plus its shares of the text's size.
        const std::vector<VennText> texts = VennTexts(venn, vennCounts, 0.0f, false, 1e-10);
        const simdjson::dom::array shownTexts = List(drawn["Pane_VennC"]["venn"]["texts"]);
        ASSERT_EQ(shownTexts.size(), texts.size()) << report;
        i = 0;
        for (simdjson::dom::element t : shownTexts) {
            const VennText& want = texts[i++];
            const std::string text = Str(t["text"]);
            const std::vector<std::string> names = {"Members", "Loyal"};
            EXPECT_EQ(text, want.circle >= 0 ? names[size_t(want.circle)]
                                             : std::to_string(vennCounts[size_t(want.position)]));
            EXPECT_NEAR(Num(t["x"]), ox + want.at.x * k + want.shares.x * Num(t["w"]), 1.5) << text;
            EXPECT_NEAR(Num(t["y"]), oy + want.at.y * k + want.shares.y * Num(t["h"]), 1.5) << text;
        }

        // The cloud's words at the sizes the program's placement gives them
        // for the chart area of the room the page draws the cloud in: the
        // room inside the chart's paddings, as in the program's pane.
        const simdjson::dom::element cloud = drawn["Pane_WordsC"];
        const LayoutOptions pads;
        const WordCloudPlacement placed = DataServer::PlaceCloudWords(
            regions, WordCloudFormat(), float(Num(cloud["canvasBox"]["w"])) - pads.LPadding - pads.RPadding,
            float(Num(cloud["canvasBox"]["h"])) - pads.TPadding - pads.BPadding, rects);
        std::map<int64_t, double> programSize;
        for (const WordCloudPlacement::WordMap& w : placed.PlacedWords)
            programSize[w.WordIndex] = FontMeasure::Default().EmSize(w.FontSize);
        size_t placedWords = 0;
        for (simdjson::dom::element w : List(cloud["words"])) {
            const int64_t rank = int64_t(Num(w["rank"]));
            ASSERT_TRUE(rank >= 0 && rank < int64_t(regions.size())) << report;
            EXPECT_EQ(Str(w["word"]), regions[size_t(rank)]);
            EXPECT_NEAR(Num(w["size"]), programSize[rank], 0.01) << regions[size_t(rank)];
            // Its ink where the placement puts it on the chart area, as far
            // as the browser's glyphs match the font file's.
            ASSERT_LT(placedWords, placed.PlacedWords.size()) << report;
            EXPECT_EQ(Flag(w["upright"]), placed.PlacedWords[placedWords].Vertical) << regions[size_t(rank)];
            EXPECT_NEAR(Num(w["x"]), pads.LPadding + placed.PlacedX[placedWords], 2.0) << regions[size_t(rank)];
            EXPECT_NEAR(Num(w["y"]), pads.TPadding + placed.PlacedY[placedWords], 2.0) << regions[size_t(rank)];
            ++placedWords;
        }
        EXPECT_EQ(placedWords, placed.PlacedWords.size()) << report;

        // The map's regions carry their rows' values as shares of the
        // colour ramp from the least to the most.
        std::map<std::string, std::string> regionValues;
        for (simdjson::dom::element m : List(shown["maps"]))
            for (simdjson::dom::element r : List(m["regions"]))
                regionValues[Str(r["key"])] = Str(r["value"]);
        ASSERT_EQ(regionValues.size(), kSales.size()) << report;
        const auto [least, most] = std::minmax_element(amountValues.begin(), amountValues.end());
        for (size_t r = 0; r < kSales.size(); ++r)
            EXPECT_NEAR(std::strtod(regionValues[kSales[r].region].c_str(), nullptr),
                        (amountValues[r] - *least) / (*most - *least), 1e-4)
                << kSales[r].region;

        // The table: every row, whatever the widgets say, each value as
        // the group's table holds it (its dates aside).
        std::vector<std::vector<std::string>> rows;
        for (simdjson::dom::element t : List(shown["tables"]))
            for (simdjson::dom::element row : List(t["rows"])) {
                rows.push_back(Cells(Wrap(row)));
                if (rows.back().size() > 1)
                    rows.back().erase(rows.back().begin() + 1);
            }
        EXPECT_EQ(rows, undated) << report;

        // The area and the card follow the slider, as the program computes them.
        std::vector<std::vector<std::string>> area;
        for (simdjson::dom::element a : List(shown["areas"])) {
            EXPECT_EQ(Str(a["loaded"]), "1") << Str(a["text"]);
            for (simdjson::dom::element row : List(a["cells"])) {
                area.emplace_back();
                for (simdjson::dom::element c : List(Wrap(row)))
                    area.back().push_back(Str(c["t"]));
            }
        }
        EXPECT_EQ(area, areaCells(slider)) << report;
        std::vector<std::string> lines;
        for (simdjson::dom::element c : List(shown["cards"]))
            for (simdjson::dom::element l : List(c["lines"])) {
                lines.push_back(Str(l["text"]));
                EXPECT_TRUE(Flag(l["fits"])) << "the line " << lines.back() << " shows whole";
            }
        EXPECT_EQ(lines, cardLines(slider)) << report;
    }
}

// A dashboard fitted to the browser's window is drawn as the window draws
// its dashboard zoomed to fit its pane: each pane's contents laid out in the
// dashboard's own units (its box divided by the scale) and drawn at the
// scale, its texts as large against their room as in the window; so at the
// author's own size the charts are laid out for the panes the window lays
// out, the word cloud placed as the window's. At that size and at 800 and
// 1920 pixels wide.
TEST_F(WebEveryPane, AFittedDashboardDrawsItsPanesAtTheWindowsScaleAtEverySize)
{
    SKIP_WITHOUT_BROWSER();
    // The first amount a sum of doubles would leave with its rounding noise.
    const std::string noisy = "6762.890000000001";
    std::vector<std::vector<std::string>> table;
    for (const SaleRow& r : kSales)
        table.push_back({r.region, r.day, table.empty() ? noisy : r.amount, r.units, r.member, r.loyal, r.rate});
    std::string report;
    const std::unique_ptr<tarvo::test::RealDataServer> started = SalesServer(table, report);
    ASSERT_TRUE(started) << report;
    const auto labelled = [&](auto series, auto format, const std::string& name, const std::string& type) {
        series.Values = "=Sales!C:C";
        series.Labels = "=Sales!A:A";
        Blocks::ChartSConfig* config = MakeChart(name, "Chart", type);
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), ChartBase(type, name),
                                                        std::vector<decltype(series)>{series}, format));
    };
    labelled(BarChartData(), BarChartFormat(), "BarC", "Bar");
    labelled(PieChartData(), PieChartFormat(), "PieC", "Pie");
    ASSERT_TRUE(WriteVennAndCloud("=Sales!E:E", "=Sales!F:F", "=Sales!C:C", {}));

    // Fit, 1160 by 700: three charts over a card and a slider.
    constexpr double kOwnW = 1160, kOwnH = 700;
    Blocks::ChartSConfig* board = MakeChart("Board", "Canvas", "Dashboard");
    DashboardData model =
        FittedBoard({{"Bar", "BarC"}, {"Pie", "PieC"}, {"WordCloud", "WordsC"}}, "200", "Amount",
                    "=130" + std::string(1, '\x13') + "B" + std::string(1, '\x13') + "#,##0.00");
    // The table zoomed out, its title its own, as its options in the window set them.
    DAdvanceOptions_DF tableOptions;
    tableOptions.Zoom = 0.8f;
    tableOptions.Title = "Orders";
    for (DPaneBase& pane : model.Panes)
        if (pane.Name == "Pane_Sales")
            pane.Stream = tableOptions.ToByteStream();
    ASSERT_TRUE(model.ToByteStream().Save(sheets->GetFullPath(board->Path)));
    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    ASSERT_TRUE(PublishWithLiveSales(*snapshot));
    ASSERT_TRUE(Until([&] { return !Opened().empty(); }));

    // The table as the window's preview of its pane lays it out over the
    // sheet's rows (which the live sheet holds on the server alone here).
    Blocks::ChartSConfig salesView;
    salesView.Name = "Sales";
    CLO_DataViewer windowTable(&salesView, -1);
    ASSERT_NE(sheets->GetDSheetP("Sales"), nullptr);
    LayOutWindowTable(windowTable, tableOptions, sheets->GetDSheetP("Sales"), 7, int64_t(kSales.size()));
    ASSERT_EQ(windowTable.ColumnWidths.size(), 7u);

    // The panes as the program lays the dashboard out at a size.
    const auto layOut = [&](double w, double h) { return LeafBoxes(model, w, h); };
    const std::map<std::string, std::array<double, 4>> own = layOut(kOwnW, kOwnH);
    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud"));
    std::vector<std::string> regions;
    for (const SaleRow& r : kSales)
        regions.push_back(r.region);

    const struct {
        int w, h;
        bool author; // the window's own room: the dashboard's own size
    } sizes[] = {{int(kOwnW), int(kOwnH), true}, {800, 600, false}, {1920, 1080, false}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " by " + std::to_string(size.h));
        simdjson::dom::parser parser;
        simdjson::dom::element shown;
        ASSERT_NO_FATAL_FAILURE(
            OpenSized("web_fitted_" + std::to_string(size.w) + ".png", size.w, size.h, parser, shown, report));
        const double W = Num(shown["width"]), H = Num(shown["height"]);
        if (size.author)
            ASSERT_TRUE(W == kOwnW && H == kOwnH) << "the window is not the dashboard's size: " << W << " by " << H;
        const double scale = std::min(W / kOwnW, H / kOwnH);

        // The boxes fit the window, laid out in the dashboard's own units
        // (its fixed row as tall against the rest as in the window) and
        // drawn at the scale, their contents too.
        const std::map<std::string, std::array<double, 4>> exact = layOut(W / scale, H / scale);
        std::map<std::string, std::array<double, 4>> boxes = exact;
        for (auto& [name, b] : boxes)
            for (double& side : b)
                side *= scale;
        ASSERT_NO_FATAL_FAILURE(ExpectPaneBoxes(boxes, shown, report));
        size_t scaled = 0;
        for (simdjson::dom::element p : List(shown["scales"])) {
            if (!boxes.count(Str(p["name"])))
                continue;
            EXPECT_NEAR(Num(p["scale"]), scale, 0.01) << Str(p["name"]);
            ++scaled;
        }
        EXPECT_EQ(scaled, boxes.size()) << report;

        // The card's lines keep their size in the dashboard's units and are drawn at the scale.
        size_t lines = 0;
        for (simdjson::dom::element l : List(shown["cards"])) {
            EXPECT_NEAR(Num(l["drawn"]), Num(l["laid"]) * scale, 0.6) << Str(l["text"]);
            EXPECT_GT(Num(l["size"]), 0.0) << Str(l["text"]);
            ++lines;
        }
        EXPECT_EQ(lines, 3u) << report;
        // The slider's value stands inside its pane, as the window's.
        for (simdjson::dom::element v : List(shown["values"])) {
            EXPECT_GE(Num(v["right"]), 0.0) << Str(v["text"]) << ": " << report;
            EXPECT_GE(Num(v["left"]), 0.0) << Str(v["text"]);
        }
        EXPECT_EQ(List(shown["values"]).size(), 1u) << report;
        // The table shows its rows, numbered, each value centred, as the window's.
        for (simdjson::dom::element t : List(shown["tables"])) {
            std::vector<std::string> numbers, aligns;
            for (simdjson::dom::element n : List(t["numbers"]))
                numbers.push_back(Str(Wrap(n)));
            for (simdjson::dom::element a : List(t["aligns"]))
                aligns.push_back(Str(Wrap(a)));
            EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4"})) << report;
            EXPECT_EQ(std::count(aligns.begin(), aligns.end(), "center") + std::count(aligns.begin(), aligns.end(), "left"),
                      std::ptrdiff_t(aligns.size()));
            // Every value that fits its column as the window measures it
            // centred, the rest from the left, cut at the cell's edge.
            const simdjson::dom::array texts = List(t["texts"]);
            ASSERT_EQ(texts.size(), kSales.size() * 7) << report;
            ASSERT_EQ(aligns.size(), texts.size()) << report;
            const float cellFont = FrameLook::CellFontSize(tableOptions.Zoom);
            size_t wide = 0;
            for (size_t k = 0; k < texts.size(); ++k) {
                const std::string text = Str(Wrap(texts.at(k)));
                float advance = 0.0f;
                for (const unsigned char c : text)
                    advance += FontMeasure::Default().Advance(c, cellFont);
                const bool fits = advance <= windowTable.ColumnWidths[k % 7] - 2.0;
                const bool clear = advance > windowTable.ColumnWidths[k % 7] + 2.0;
                if (fits)
                    EXPECT_EQ(aligns[k], "center") << text;
                else if (clear)
                    EXPECT_EQ(aligns[k], "left") << text;
                wide += clear;
            }
            EXPECT_GT(wide, 0u) << "the dates are wider than the window's columns at the zoom";
            EXPECT_EQ(Num(t["shown"]), double(kSales.size())) << "every row in sight: " << report;
            // Each column as wide, each row and the header as tall and the
            // text as large as the window's table draws them at its zoom,
            // drawn at the dashboard's scale.
            std::vector<double> widths;
            for (simdjson::dom::element width : List(t["widths"]))
                widths.push_back(Num(Wrap(width)));
            ASSERT_EQ(widths.size(), windowTable.ColumnWidths.size()) << report;
            for (size_t k = 0; k < widths.size(); ++k)
                EXPECT_NEAR(widths[k], windowTable.ColumnWidths[k] * scale, 1.0) << "column " << k;
            EXPECT_NEAR(Num(t["rowHeight"]), windowTable.RowHeight * scale, 1.0) << report;
            EXPECT_NEAR(Num(t["headerHeight"]), windowTable.HeaderHeight * scale, 1.0) << report;
            EXPECT_NEAR(Num(t["fontSize"]), FontMeasure::Default().EmSize(windowTable.FontSize * 1.333333f), 0.05)
                << "the window's twelve points at the zoom";
            EXPECT_EQ(Str(t["title"]), "Orders") << report;
        }
        EXPECT_EQ(List(shown["tables"]).size(), 1u) << report;
        // The check list opens whole over the page below its face, drawn at
        // the scale, and Escape closes it.
        const simdjson::dom::element list = shown["list"];
        EXPECT_TRUE(Flag(list["open"])) << report;
        EXPECT_TRUE(Flag(list["onTop"])) << "the list is drawn over the page: " << report;
        EXPECT_TRUE(Flag(list["inside"])) << report;
        EXPECT_EQ(Num(list["items"]), double(kSales.size()));
        EXPECT_NEAR(Num(list["x"]), Num(list["faceX"]), 1.0);
        EXPECT_GE(Num(list["w"]), 200 * scale - 1.0) << "at least its buttons' width, at the scale";
        EXPECT_TRUE(Flag(shown["escaped"])) << "Escape closes the list";
        // A tip shows its value in the axis' number format, as the window's labels.
        std::map<std::string, std::string> tips;
        for (simdjson::dom::element t : List(shown["tips"]))
            if (!t["tip"].is_null())
                tips[Str(t["name"])] = Str(t["tip"]);
        std::string inFormat;
        ASSERT_TRUE(FormatCode().ApplyFormat(noisy, "#,##0", inFormat));
        EXPECT_EQ(tips["Pane_BarC"], inFormat) << report;
        // A slice's value as the window's pie labels write it, Amount having no format of its own.
        Blocks::ChartSConfig pieView;
        CLO_Pie windowPie(&pieView, -1);
        EXPECT_EQ(tips["Pane_PieC"], "North: " + windowPie.GetFormattedValue(std::stod(noisy), ""))
            << "a slice's value as the window's labels write it: " << report;
        EXPECT_EQ(tips["Pane_PieC"], "North: 6762.89") << report;

        // The charts are laid out for their whole panes in the dashboard's
        // units (the borders drawn over their edges, as in the window); at
        // the author's size those are the window's own panes.
        const double edge = 0.0;
        std::map<std::string, simdjson::dom::element> charts;
        for (simdjson::dom::element c : List(shown["charts"]))
            charts[Str(c["name"])] = c;
        for (const char* name : {"Pane_BarC", "Pane_PieC", "Pane_WordsC"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(charts.count(name)) << report;
            EXPECT_EQ(Str(charts[name]["loaded"]), "1");
            const double w = Num(charts[name]["canvasBox"]["w"]), h = Num(charts[name]["canvasBox"]["h"]);
            EXPECT_NEAR(w, boxes.at(name)[2] / scale - edge, 1.0);
            EXPECT_NEAR(h, boxes.at(name)[3] / scale - edge, 1.0);
            if (size.author) {
                EXPECT_NEAR(w, own.at(name)[2] - edge, 1.0);
                EXPECT_NEAR(h, own.at(name)[3] - edge, 1.0);
            }
        }
        // The bar chart's axis lines along its plot's bottom and left, the
        // value axis ticked at each of its ticks; the pie's names in the
        // primary font, its shares in the secondary one.
        const simdjson::dom::element bars = charts["Pane_BarC"]["drawn"];
        const simdjson::dom::element plotted = bars["plot"];
        EXPECT_NEAR(Num(bars["axes"]["x"]["line"].at(1)), Num(plotted["bottom"]), 0.5) << report;
        EXPECT_NEAR(Num(bars["axes"]["y"]["line"].at(0)), Num(plotted["left"]), 0.5) << report;
        EXPECT_EQ(List(bars["axes"]["y"]["ticks"]).size(), List(charts["Pane_BarC"]["ticks"]).size()) << report;
        EXPECT_EQ(List(bars["axes"]["x"]["ticks"]).size(), 0u) << "no ticks on the categories";
        const PieChartFormat pieLook;
        size_t faced = 0;
        for (simdjson::dom::element f : List(charts["Pane_PieC"]["drawn"]["labelFaces"])) {
            const simdjson::dom::array faces = List(f["lines"]);
            ASSERT_EQ(faces.size(), 2u) << report;
            EXPECT_EQ(Str(faces.at(0)).find("bold") != std::string::npos, pieLook.PrimaryFont.Bold) << Str(faces.at(0));
            EXPECT_EQ(Str(faces.at(1)).find("bold") != std::string::npos, pieLook.SecondaryFont.Bold) << Str(faces.at(1));
            ++faced;
        }
        EXPECT_EQ(faced, kSales.size()) << report;
        // The cloud's words where the program's placement puts them for that
        // room: the pane's exact share of the dashboard, as the window lays
        // it out, not the whole pixels of the page's canvas.
        const simdjson::dom::element cloud = charts["Pane_WordsC"];
        const LayoutOptions pads;
        const std::array<double, 4>& room = exact.at("Pane_WordsC");
        const WordCloudPlacement placed = DataServer::PlaceCloudWords(
            regions, WordCloudFormat(), float(room[2] - edge) - pads.LPadding - pads.RPadding,
            float(room[3] - edge) - pads.TPadding - pads.BPadding, rects);
        size_t words = 0;
        for (simdjson::dom::element w : List(cloud["words"])) {
            ASSERT_LT(words, placed.PlacedWords.size()) << report;
            EXPECT_EQ(Flag(w["upright"]), placed.PlacedWords[words].Vertical) << Str(w["word"]);
            EXPECT_NEAR(Num(w["x"]), pads.LPadding + placed.PlacedX[words], 2.0) << Str(w["word"]);
            EXPECT_NEAR(Num(w["y"]), pads.TPadding + placed.PlacedY[words], 2.0) << Str(w["word"]);
            ++words;
        }
        EXPECT_EQ(words, placed.PlacedWords.size()) << report;
    }
}


// The every-pane dashboard over a table of many rows, on either store:
// opened fitted at the author's size and at 800 and 1920 pixels wide, each
// pane shows what the window computes over every row (the Venn's regions,
// the card's sum through a pipeline, the axes over every value, the pie's
// shares of the whole, the cloud's words placed for the room), counted here
// straight from the generated rows; where a bound cuts the bars and slices
// the page says how many of how many, as the window draws them all.
struct ManyRows {
    int64_t rows;
    tarvo::test::StoreKind store;
};

class WebEveryPaneRows : public WebEveryPane, public ::testing::WithParamInterface<ManyRows> {};

// The row i of n: a region of four, a date of four, an amount, units,
// membership and loyalty, a rate; the last row holds the largest amount,
// units and rate, where a chart that read only its first rows would miss them.
std::vector<std::string> ManyRow(int64_t i, int64_t n)
{
    uint64_t h = uint64_t(i) * 2654435761u + 977u;
    const auto next = [&h] {
        h ^= h << 13;
        h ^= h >> 7;
        h ^= h << 17;
        return h;
    };
    const bool last = i == n - 1;
    const SaleRow& like = kSales[next() % kSales.size()];
    const uint64_t amount = last ? 9000 : next() % 1000, units = last ? 70 : next() % 50;
    const uint64_t member = next() % 3 == 0, loyal = next() % 4 == 0;
    char rate[16];
    std::snprintf(rate, sizeof rate, "%.2f", last ? 12.5 : double(next() % 800) / 100.0);
    return {like.region, like.day, std::to_string(amount), std::to_string(units), std::to_string(member),
            std::to_string(loyal), rate};
}

TEST_P(WebEveryPaneRows, EveryPaneCountsEveryRowAtEverySize)
{
    SKIP_WITHOUT_BROWSER();
    const int64_t n = GetParam().rows;
    std::string report;
    auto started = std::make_unique<tarvo::test::RealDataServer>(
        GetParam().store,
        std::vector<tarvo::test::RealDataServer::Account>{
            {"editor", "edit-pw", "editor@example.org", "editor", "Finance"},
            {"viewer", "view-pw", "viewer@example.org", "viewer", "Finance"}},
        // Each chart's statement and the card's pipeline read every row: on
        // a machine busy with other work one may run past the default limit
        // of a statement's time, which this test does not check (the card's
        // reason when it is met is the evaluator's tests').
        std::vector<std::string>{"--browser-sign-in", "--max-seconds", "300"});
    if (!started->SkipReason().empty()) {
        std::fprintf(stderr, "\n*** TEST SKIPPED: %s ***\n\n", started->SkipReason().c_str());
        GTEST_SKIP() << started->SkipReason();
    }
    ASSERT_TRUE(started->Started()) << started->Output();

    // The rows written a hundred thousand at a time, and what the window
    // computes over them worked out as they go.
    int64_t sum = 0, firstAmount = 0;
    int32_t membersOnly = 0, loyalOnly = 0, both = 0;
    double amountLo = 1e300, amountHi = -1e300, unitsLo = 1e300, unitsHi = -1e300, rateLo = 1e300, rateHi = -1e300;
    std::vector<std::string> words, firstRow;
    {
        std::unique_ptr<DataServer::Store> store = started->OpenStore(report);
        ASSERT_TRUE(store) << report;
        for (int64_t at = 0; at < n; at += 100000) {
            std::vector<std::vector<std::string>> chunk;
            for (int64_t i = at; i < std::min(n, at + 100000); ++i) {
                chunk.push_back(ManyRow(i, n));
                const std::vector<std::string>& r = chunk.back();
                const int64_t amount = std::stoll(r[2]);
                const double units = std::stod(r[3]), rate = double(std::stof(r[6]));
                sum += amount;
                if (i == 0) {
                    firstAmount = amount;
                    firstRow = r;
                }
                amountLo = std::min(amountLo, double(amount));
                amountHi = std::max(amountHi, double(amount));
                unitsLo = std::min(unitsLo, units);
                unitsHi = std::max(unitsHi, units);
                rateLo = std::min(rateLo, rate);
                rateHi = std::max(rateHi, rate);
                const bool m = r[4] == "1", l = r[5] == "1";
                membersOnly += m && !l;
                loyalOnly += l && !m;
                both += m && l;
                if (words.size() < size_t(WordCloudFormat().MaxSize))
                    words.push_back(r[0]);
            }
            ASSERT_TRUE(store->WriteTable(
                "Finance", "Sales",
                MiniFrad::GenMiniFrad("T", {TypeText, TypeDatetime, TypeBigFloat, TypeBigFloat, TypeBigInt, TypeBigInt, TypeFloat},
                                      chunk, {"Region", "Day", "Amount", "Units", "Member", "Loyal", "Rate"}),
                at == 0, report))
                << report;
        }
    }
    ASSERT_TRUE(SignInThroughTheBrowser(*started, "editor", "edit-pw", report)) << report;
    MakeDataSheet("Sales", {"", "", "", "", "", "", ""});
    MakeDataSheet("Twice", {"", "", ""});

    const auto labelled = [&](auto series, auto format, const std::string& name, const std::string& type) {
        series.Values = "=Sales!C:C";
        series.Labels = "=Sales!A:A";
        Blocks::ChartSConfig* config = MakeChart(name, "Chart", type);
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), ChartBase(type, name),
                                                        std::vector<decltype(series)>{series}, format));
    };
    labelled(BarChartData(), BarChartFormat(), "BarC", "Bar");
    labelled(PieChartData(), PieChartFormat(), "PieC", "Pie");
    {
        ScatterPlotData points;
        points.XValues = "=Sales!D:D";
        points.YValues = "=Sales!G:G";
        Blocks::ChartSConfig* config = MakeChart("ScatterC", "Chart", "ScatterPlot");
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path),
                                                        ChartBase("ScatterPlot", "ScatterC"),
                                                        std::vector<ScatterPlotData>{points}, ScatterPlotFormat()));
    }
    // Bubbles of Amount over Units sized by Rate, with their size legend,
    // and a line of Units by dates.
    {
        BubblePlotData bubbles;
        bubbles.XValues = "=Sales!D:D";
        bubbles.YValues = "=Sales!C:C";
        bubbles.ZValues = "=Sales!G:G";
        ChartBase details("BubblePlot", "BubbleC");
        details.Legend.Show = true;
        Blocks::ChartSConfig* config = MakeChart("BubbleC", "Chart", "BubblePlot");
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), details,
                                                        std::vector<BubblePlotData>{bubbles}, BubblePlotFormat()));
        LinePlotData line;
        line.Values = "=Sales!D:D";
        line.Labels = "=Sales!B:B";
        config = MakeChart("LineC", "Chart", "LinePlot");
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), ChartBase("LinePlot", "LineC"),
                                                        std::vector<LinePlotData>{line}, LinePlotFormat()));
    }
    ASSERT_TRUE(WriteVennAndCloud("=Sales!E:E", "=Sales!F:F", "=Sales!C:C", {}));

    // Fit, 1160 by 700: the charts over a card of the pipeline's sum, a
    // slider, a check list and the table.
    constexpr double kOwnW = 1160, kOwnH = 700;
    Blocks::ChartSConfig* board = MakeChart("Board", "Canvas", "Dashboard");
    const std::string sep(1, '\x13'), cardCode = "#,##0.00";
    const DashboardData model =
        FittedBoard({{"Bar", "BarC"}, {"Line", "LineC"}, {"Pie", "PieC"}, {"Scatter", "ScatterC"},
                     {"Bubble", "BubbleC"}, {"Venn", "VennC"}, {"WordCloud", "WordsC"}},
                    "250", "Ten times W", "=SUM(Twice!C:C)*10" + sep + "B" + sep + cardCode);
    ASSERT_TRUE(model.ToByteStream().Save(sheets->GetFullPath(board->Path)));
    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    // The statement names the table in quotes, as PostgreSQL keeps the case of a quoted name only.
    ASSERT_TRUE(PublishWithTwiceTheSlider(*snapshot, true));

    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud"));
    // A value axis' tick labels as the window gives them over an extent,
    // in the number format of the cells the axis reads.
    const auto axisLabels = [](double lo, double hi, const GridOptions& grid, const std::string& code) {
        std::vector<std::string> out;
        for (double tick : ValueAxisTicks(ValueAxisRange(lo, hi, grid), 10000)) {
            std::string text;
            EXPECT_TRUE(FormatCode().ApplyFormat(SLib::STR_FromNum(tick), code, text));
            out.push_back(text);
        }
        return out;
    };
    const int64_t kept = std::min<int64_t>(n, DataServer::kMaxChartCategories);
    const auto grouped = [](int64_t v) {
        std::string text;
        EXPECT_TRUE(FormatCode().ApplyFormat(std::to_string(v), "#,##0", text));
        return text;
    };
    const std::string slicesCut = "Only the first " + grouped(kept) + " of " + grouped(n) + " slices are drawn.";
    std::string cardValue;
    ASSERT_TRUE(FormatCode().ApplyFormat(std::to_string(n * 2 * 30 * 10), cardCode, cardValue));
    char share[32];
    std::snprintf(share, sizeof share, "%.2f%%", 100.0 * double(firstAmount) / double(sum));

    const struct {
        int w, h;
        bool author;
    } sizes[] = {{int(kOwnW), int(kOwnH), true}, {800, 600, false}, {1920, 1080, false}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " by " + std::to_string(size.h));
        simdjson::dom::parser parser;
        simdjson::dom::element shown;
        ASSERT_NO_FATAL_FAILURE(OpenSized("web_every_pane_" + std::to_string(n) + "_" + std::to_string(size.w) + ".png",
                                          size.w, size.h, parser, shown, report));
        const double W = Num(shown["width"]), H = Num(shown["height"]);
        if (size.author)
            ASSERT_TRUE(W == kOwnW && H == kOwnH) << W << " by " << H;
        const double scale = std::min(W / kOwnW, H / kOwnH);

        // Each pane where the window lays it out in the dashboard's units, drawn at the scale.
        const std::map<std::string, std::array<double, 4>> exact = LeafBoxes(model, W / scale, H / scale);
        std::map<std::string, std::array<double, 4>> boxes = exact;
        for (auto& [name, b] : boxes)
            for (double& side : b)
                side *= scale;
        ASSERT_NO_FATAL_FAILURE(ExpectPaneBoxes(boxes, shown, report));

        std::map<std::string, simdjson::dom::element> charts;
        for (simdjson::dom::element c : List(shown["charts"]))
            charts[Str(c["name"])] = c;
        // Each chart's model asked for once, whatever the page says under
        // it: a note takes the band the server left it.
        std::map<std::string, int> asked;
        for (simdjson::dom::element a : List(shown["asked"]))
            ++asked[Str(Wrap(a))];
        EXPECT_GE(asked.size(), 7u) << report;
        for (const auto& [path, times] : asked)
            EXPECT_EQ(times, 1) << path;
        for (const char* name :
             {"Pane_BarC", "Pane_LineC", "Pane_PieC", "Pane_ScatterC", "Pane_BubbleC", "Pane_VennC", "Pane_WordsC"}) {
            ASSERT_TRUE(charts.count(name)) << name << ": " << report;
            EXPECT_EQ(Str(charts[name]["loaded"]), "1") << name << ": " << Str(charts[name]["text"]);
        }
        const auto valueRows = [](simdjson::dom::element chart) {
            std::vector<std::vector<std::string>> out;
            for (simdjson::dom::element row : List(chart["values"]))
                if (const std::vector<std::string> c = Cells(Wrap(row)); c.size() >= 6)
                    out.push_back(c);
            return out;
        };
        const auto ticks = [](simdjson::dom::element chart, const char* key) {
            std::vector<std::string> out;
            for (simdjson::dom::element t : List(chart[key]))
                out.push_back(t.is_string() ? Str(Wrap(t)) : Str(t["label"]));
            return out;
        };

        // The bars: the value axis over every amount, and, every row's bar
        // narrower than a pixel of the pane, a bar a pixel column of the
        // plot, the tallest of all (the last row's 9,000) among them, and no
        // note of a cut.
        const simdjson::dom::element bar = charts["Pane_BarC"];
        const std::vector<std::vector<std::string>> bars = valueRows(bar);
        const double barPixels = Num(bar["drawn"]["plot"]["right"]) - Num(bar["drawn"]["plot"]["left"]);
        ASSERT_LT(barPixels, double(n)) << "ten thousand bars and more are narrower than a pixel of the pane";
        EXPECT_GT(bars.size(), 0u);
        // The tallest and lowest bar of each column are the points kept.
        EXPECT_LE(double(bars.size()), 2 * (std::ceil(barPixels) + 1));
        EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](const std::vector<std::string>& r) { return r[3] == "9000"; }))
            << "the tallest bar is seen: " << report;
        EXPECT_EQ(ticks(bar, "ticks"), axisLabels(amountLo, amountHi, BarChartFormat().GridlineY, "#,##0"));
        EXPECT_EQ(Str(bar["text"]).find("bars are drawn"), std::string::npos) << Str(bar["text"]);
        // Its axis lines along the plot's bottom and left, the value axis ticked at each tick.
        const simdjson::dom::element barDrawn = bar["drawn"];
        EXPECT_NEAR(Num(barDrawn["axes"]["x"]["line"].at(1)), Num(barDrawn["plot"]["bottom"]), 0.5) << report;
        EXPECT_NEAR(Num(barDrawn["axes"]["y"]["line"].at(0)), Num(barDrawn["plot"]["left"]), 0.5) << report;
        EXPECT_EQ(List(barDrawn["axes"]["y"]["ticks"]).size(), List(bar["ticks"]).size()) << report;
        // A tip in the cells' number format.
        std::map<std::string, std::string> tips;
        for (simdjson::dom::element t : List(shown["tips"]))
            if (!t["tip"].is_null())
                tips[Str(t["name"])] = Str(t["tip"]);
        {
            // The first column's bar is its tallest bar's, the first row's or a taller one.
            std::string digits = tips["Pane_BarC"];
            digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
            ASSERT_FALSE(digits.empty()) << report;
            EXPECT_GE(std::stod(digits), std::stod(firstRow[2])) << tips["Pane_BarC"];
        }
        EXPECT_EQ(tips["Pane_PieC"], firstRow[0] + ": " + firstRow[2]) << report;
        // The line's value axis over every row's units.
        EXPECT_EQ(ticks(charts["Pane_LineC"], "ticks"), axisLabels(unitsLo, unitsHi, LinePlotFormat().GridlineY, "#,##0"));
        EXPECT_EQ(Str(charts["Pane_LineC"]["text"]).find("Only the first"), std::string::npos);
        // Its rows come in no order of their days, so that the line doubles
        // back across the plot at every row: past the window's budget of
        // segments a pixel column it is drawn as the window draws it, an
        // even share of its segments each alone, at ten thousand rows too.
        {
            const simdjson::dom::element lineDrawn = charts["Pane_LineC"]["drawn"];
            const simdjson::dom::array segments = List(lineDrawn["segments"]);
            const double width = Num(lineDrawn["plot"]["laid"].at(2)) - Num(lineDrawn["plot"]["laid"].at(0));
            ASSERT_EQ(segments.size(), 1u) << report;
            EXPECT_GT(Num(segments.at(0)["count"]), width) << report;
            // Every stride-th segment, and the last, up to the last row.
            EXPECT_LE(Num(segments.at(0)["count"]), double(kLineSegmentsPerColumn) * std::ceil(width) + 1) << report;
        }
        // The bubbles' axes over every row, their size legend's levels shares of the largest rate.
        const simdjson::dom::element bubble = charts["Pane_BubbleC"];
        EXPECT_EQ(ticks(bubble, "ticks"), axisLabels(amountLo, amountHi, BubblePlotFormat().GridlineY, "#,##0"));
        EXPECT_EQ(ticks(bubble, "xticks"), axisLabels(unitsLo, unitsHi, BubblePlotFormat().GridlineX, "#,##0"));
        EXPECT_EQ(Str(bubble["text"]).find("Only the first"), std::string::npos) << Str(bubble["text"]);
        std::vector<std::string> levels, legend;
        for (float part : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
            std::string text = SLib::STR_FromNum(float(rateHi) * part);
            SLib::STR_DecimalRound(text, 2);
            levels.push_back(text);
        }
        for (simdjson::dom::element e : List(bubble["legend"]["entries"]))
            legend.push_back(Str(e["name"]));
        EXPECT_EQ(legend, levels) << report;
        // The legend set at its place in the chart's box and kept inside it
        // as the window keeps it: one wider than the box reaches past its
        // left, its texts at the right whole.
        const simdjson::dom::element legendShown = bubble["legend"];
        const LegendOptions legendLook;
        const double boxW = Num(legendShown["w"]), boxH = Num(legendShown["h"]);
        ImRect legendAt(float(legendLook.Pos[0] * boxW), float(legendLook.Pos[1] * boxH),
                    float(legendLook.Pos[0] * boxW + Num(legendShown["ownW"])),
                    float(legendLook.Pos[1] * boxH + Num(legendShown["ownH"])));
        UILib::FitBBinBB(legendAt, ImRect(0, 0, float(boxW), float(boxH)));
        EXPECT_NEAR(Num(legendShown["x"]), legendAt.Min.x, 1.0) << report;
        EXPECT_NEAR(Num(legendShown["y"]), legendAt.Min.y, 1.0) << report;
        for (simdjson::dom::element nm : List(bubble["legend"]["names"]))
            EXPECT_EQ(Str(Wrap(nm)).find("Series"), std::string::npos) << "the legend of a series without a name";
        // The pie's first slice a share of every row's amount.
        const simdjson::dom::element pie = charts["Pane_PieC"];
        const simdjson::dom::array pieLabels = List(pie["drawn"]["labels"]);
        ASSERT_GT(pieLabels.size(), 0u) << report;
        EXPECT_EQ(Str(pieLabels.at(0)["text"]), std::string(firstRow[0]) + "\n" + share);
        EXPECT_EQ(Str(pie["text"]).find(slicesCut) != std::string::npos, n > kept) << Str(pie["text"]);
        // The scatter's axes over every point, none of them said to be cut.
        const simdjson::dom::element scatter = charts["Pane_ScatterC"];
        EXPECT_EQ(ticks(scatter, "ticks"), axisLabels(rateLo, rateHi, ScatterPlotFormat().GridlineY, "General"));
        EXPECT_EQ(ticks(scatter, "xticks"), axisLabels(unitsLo, unitsHi, ScatterPlotFormat().GridlineX, "#,##0"));
        EXPECT_EQ(Str(scatter["text"]).find("Only the first"), std::string::npos) << Str(scatter["text"]);
        EXPECT_GT(valueRows(scatter).size(), 0u);

        // The Venn's regions over every row.
        std::multiset<std::string> counted = {std::to_string(membersOnly), std::to_string(loyalOnly),
                                              std::to_string(both)},
                                   vennShown;
        for (simdjson::dom::element t : List(charts["Pane_VennC"]["venn"]["texts"]))
            if (Num(t["circle"]) < 0)
                vennShown.insert(Str(t["text"]));
        EXPECT_EQ(vennShown, counted) << report;

        // The cloud's words where the window's placement puts them for the
        // room: the pane's exact share of the dashboard in its own units, as
        // the window lays it out, not the page canvas's whole pixels.
        const simdjson::dom::element cloud = charts["Pane_WordsC"];
        const LayoutOptions pads;
        const std::array<double, 4>& room = exact.at("Pane_WordsC");
        const WordCloudPlacement placed = DataServer::PlaceCloudWords(
            words, WordCloudFormat(), float(room[2]) - pads.LPadding - pads.RPadding,
            float(room[3]) - pads.TPadding - pads.BPadding, rects);
        size_t placedWords = 0;
        for (simdjson::dom::element w : List(cloud["words"])) {
            ASSERT_LT(placedWords, placed.PlacedWords.size()) << report;
            const int64_t rank = int64_t(Num(w["rank"]));
            ASSERT_TRUE(rank >= 0 && rank < int64_t(words.size())) << report;
            EXPECT_EQ(Str(w["word"]), words[size_t(rank)]);
            EXPECT_EQ(Flag(w["upright"]), placed.PlacedWords[placedWords].Vertical) << placedWords;
            EXPECT_NEAR(Num(w["x"]), pads.LPadding + placed.PlacedX[placedWords], 2.0) << placedWords;
            EXPECT_NEAR(Num(w["y"]), pads.TPadding + placed.PlacedY[placedWords], 2.0) << placedWords;
            ++placedWords;
        }
        EXPECT_EQ(placedWords, placed.PlacedWords.size()) << report;

        // The card: ten times the pipeline's W over every row, whole.
        // A value not shown says why: the page's reason on the line (its
        // answer never came when it is still loading) and the server's log.
        std::vector<std::string> lines;
        std::string cardWhy;
        for (simdjson::dom::element l : List(shown["cards"])) {
            lines.push_back(Str(l["text"]));
            if (const std::string loaded = Str(l["loaded"]); !loaded.empty() && loaded != "1")
                cardWhy += "the line " + Str(l["text"]) + ": " +
                           (loaded == "0"          ? std::string("its answer had not come when the page was read")
                            : Str(l["why"]).empty() ? "loaded " + loaded + ", no reason shown"
                                                    : Str(l["why"])) +
                           "\n";
        }
        // Seconds since the page was loaded: when each card's answer was asked and how long it took.
        for (simdjson::dom::element t : List(shown["cardTimes"]))
            cardWhy += Str(t["path"]) + " asked at " + std::to_string(Num(t["asked"])) + " s took " +
                       std::to_string(Num(t["took"])) + " s\n";
        EXPECT_EQ(lines, (std::vector<std::string>{"Ten times W", cardValue, "all rows"}))
            << cardWhy << "the server's log:\n" << started->Output() << "\nthe page: " << report;
        // The slider's value inside its pane.
        for (simdjson::dom::element v : List(shown["values"])) {
            EXPECT_GE(Num(v["right"]), 0.0) << Str(v["text"]);
            EXPECT_GE(Num(v["left"]), 0.0) << Str(v["text"]);
        }
        EXPECT_EQ(List(shown["values"]).size(), 1u) << report;
        // The check list holds the four regions whatever the rows.
        EXPECT_EQ(Num(shown["list"]["items"]), double(kSales.size())) << report;
        // The table: its first rows numbered from one, the first as generated.
        for (simdjson::dom::element t : List(shown["tables"])) {
            const simdjson::dom::array numbers = List(t["numbers"]);
            ASSERT_GT(numbers.size(), 0u) << report;
            for (size_t k = 0; k < numbers.size() && k < 50; ++k)
                EXPECT_EQ(Str(numbers.at(k)), std::to_string(k + 1));
            EXPECT_GT(Num(t["shown"]), 0.0) << "rows in sight: " << report;
            // As many whole rows in sight as the window's table of the pane
            // shows below its title and header (the page's horizontal scroll
            // bar, which the window draws over its cells, may take one).
            Blocks::ChartSConfig salesView;
            salesView.Name = "Sales";
            CLO_DataViewer windowTable(&salesView, -1);
            LayOutWindowTable(windowTable, DAdvanceOptions_DF(), sheets->GetDSheetP("Sales"), 7, n);
            const double title = FrameLook::TitleHeight(FrameLook::FontSize(DAdvanceOptions_DF().TitleFont.Size, 1.0f));
            const double windowRows =
                std::floor((Num(t["room"]) / scale - title - windowTable.HeaderHeight) / windowTable.RowHeight);
            EXPECT_GE(Num(t["shown"]), windowRows - 1) << report;
            EXPECT_LE(Num(t["shown"]), windowRows) << report;
            EXPECT_NEAR(Num(t["rowHeight"]), windowTable.RowHeight * scale, 1.0) << report;
        }
        EXPECT_EQ(List(shown["tables"]).size(), 1u) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WebEveryPaneRows,
                         ::testing::Values(ManyRows{10000, tarvo::test::StoreKind::Sqlite},
                                           ManyRows{10000, tarvo::test::StoreKind::Postgres},
                                           ManyRows{1000000, tarvo::test::StoreKind::Sqlite},
                                           ManyRows{1000000, tarvo::test::StoreKind::Postgres}),
                         [](const ::testing::TestParamInfo<ManyRows>& info) {
                             return std::to_string(info.param.rows) +
                                    (info.param.store == tarvo::test::StoreKind::Sqlite ? "RowsSQLite" : "RowsPostgreSQL");
                         });

} // namespace
