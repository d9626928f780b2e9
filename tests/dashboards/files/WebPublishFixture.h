// What the browser tests of published dashboards share: a real tarvo-server
// with an editor and a viewer of Finance and the browser sign-in on, the
// program signed in to it through the browser, a dashboard published over
// the group's live table Sales, and the readers of the browser's report.
#pragma once

#include "PublishFixture.h"

#include "charts/records/SheetChart.h"
#include "dashboards/panes/WidgetData.h"
#include "data/records/ChartTypeRecords.h"
#include "data/geo/GeoCacheFile.h"

#include "dataserver/store/DataStore.h"
#include "data/frames/MiniFrad.h"
#include "server/GGNode.h"
#include "client/ServerConnect.h"
#include "support/HeadlessBrowser.h"
#include "support/RealDataServer.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace web_publish_test {

using publish_test::ServerFixture;

using tarvo::test::HeadlessBrowser;
using tarvo::test::HeadlessBrowserMissing;

using Field = simdjson::simdjson_result<simdjson::dom::element>;
inline Field Wrap(simdjson::dom::element e) { return Field(std::move(e)); }

inline std::string Str(Field e)
{
    std::string_view v;
    return e.get(v) == simdjson::SUCCESS ? std::string(v) : std::string();
}

inline double Num(Field e)
{
    double v = -1;
    return e.get(v) == simdjson::SUCCESS ? v : -1;
}

inline bool Flag(Field e)
{
    bool v = false;
    return e.get(v) == simdjson::SUCCESS && v;
}

inline simdjson::dom::array List(Field e)
{
    simdjson::dom::array a;
    if (e.get(a) != simdjson::SUCCESS) {
        static simdjson::dom::parser empty;
        if (empty.parse(std::string_view("[]")).get(a) != simdjson::SUCCESS)
            ADD_FAILURE() << "an empty list does not parse";
    }
    return a;
}

// Browser tests say loudly when the browser is missing, and skip.
#define SKIP_WITHOUT_BROWSER()                                                                                     \
    do {                                                                                                           \
        const std::string missing = HeadlessBrowserMissing();                                                    \
        if (!missing.empty()) {                                                                                    \
            std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());                      \
            GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;                                                   \
        }                                                                                                          \
    } while (false)

class WebPublishFixture : public ServerFixture {
protected:
    // A server on SQLite with an editor and a viewer of Finance, the
    // browser sign-in on.
    static std::unique_ptr<tarvo::test::RealDataServer> EditorAndViewer()
    {
        return std::make_unique<tarvo::test::RealDataServer>(
            tarvo::test::StoreKind::Sqlite,
            std::vector<tarvo::test::RealDataServer::Account>{
                {"editor", "edit-pw", "editor@example.org", "editor", "Finance"},
                {"viewer", "view-pw", "viewer@example.org", "viewer", "Finance"}},
            std::vector<std::string>{"--browser-sign-in"});
    }

    // A started server of EditorAndViewer with the group's table Sales of
    // these rows; null, with error, when either fails.
    static std::unique_ptr<tarvo::test::RealDataServer> ServerWithSales(const MiniFrad& rows, std::string& error)
    {
        std::unique_ptr<tarvo::test::RealDataServer> server = EditorAndViewer();
        if (!server->Started()) {
            error = server->Output();
            return nullptr;
        }
        std::unique_ptr<DataServer::Store> store = server->OpenStore(error);
        if (!store || !store->WriteTable("Finance", "Sales", rows, true, error))
            return nullptr;
        return server;
    }

    // Publishes the snapshot with Sales a live sheet of the group's table,
    // its chain as its step code CONNECT and GETTABLE makes it.
    bool PublishWithLiveSales(PublishSnapshot& snapshot,
                              const std::function<void(std::vector<GGNode>&, int32_t)>& below = {})
    {
        std::vector<GGNode>& nodes = snapshot.GraphNodes;
        if (nodes.empty())
            nodes.emplace_back("Root", -1, GGNode::Root, "");
        const int32_t live = int32_t(nodes.size());
        nodes.emplace_back("Sales", 0, GGNode::Live, "");
        nodes[0].Children.push_back(live);
        nodes.emplace_back(">Op", live, GGNode::Operation, "CONNECT");
        nodes.back().Args = {"tarvo", "Finance", "Sales"};
        nodes[size_t(live)].Children.push_back(live + 1);
        nodes.emplace_back(">Op", live + 1, GGNode::Operation, "SQL");
        nodes.back().Args = {"SELECT", "*", "FROM", "Sales", ";", ""};
        nodes[size_t(live + 1)].Children.push_back(live + 2);
        if (below)
            below(nodes, live);
        IO_Dashboard exporter;
        std::string stop;
        const bool published = exporter.ExportDash(snapshot, stop);
        EXPECT_TRUE(published) << stop;
        return published;
    }

    // The map chart MapC with its shape layer's cache: a square per key side
    // by side in the map's plane, keyed by the keys; false when either
    // cannot be written.
    bool WriteSquaresMap(const std::vector<std::string>& keys, const Geo2DData& map, const ChartBase& details)
    {
        AppCore::Geo2DModel squares;
        for (size_t i = 0; i < keys.size(); ++i) {
            AppCore::Geo2DShapeGeometry square;
            square.Type = 1;
            const float x = 40000.0f + float(i) * 1000.0f, f = float(i);
            square.Verts = {{x, 30000, f}, {x + 900, 30000, f}, {x + 900, 30900, f}, {x, 30900, f}};
            square.Inds = {0, 1, 2, 0, 2, 3};
            const float bounds[4] = {x, 30000, x + 900, 30900};
            std::copy(std::begin(bounds), std::end(bounds), square.Bounds);
            squares.Shapes.push_back(square);
        }
        Blocks::ChartSConfig* config = MakeChart("MapC", "Chart", "Geo2D");
        return GeoWriteCache((sheets->ChartFolder() / "MapC_S00.geo").string(), squares, "regions.shp", "MapC", 0,
                             keys, "Name") &&
               Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), details,
                                                   std::vector<Geo2DData>{map}, Geo2DFormat());
    }

    // Over Sales, each in its chart file: the Venn diagram VennC of the
    // 0-or-1 columns members and loyal, named Members and Loyal, and the
    // word cloud WordsC of the regions in column A by freqs; theme, unless
    // empty, colours both.
    bool WriteVennAndCloud(const std::string& members, const std::string& loyal, const std::string& freqs,
                           const std::vector<int>& theme)
    {
        const auto write = [&](const std::string& name, const std::string& type, auto series, auto format) {
            Blocks::ChartSConfig* config = MakeChart(name, "Chart", type);
            ChartBase details(type, name + " title");
            if (!theme.empty())
                details.ColorTheme = theme;
            return Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), details,
                                                       std::vector<decltype(series)>{series}, format);
        };
        VennData sets;
        sets.Values = {members, loyal, ""};
        sets.Labels = "={Members, Loyal}";
        WordCloudData words;
        words.Words = "=Sales!A:A";
        words.Freqs = freqs;
        return write("VennC", "Venn", sets, VennFormat()) && write("WordsC", "WordCloud", words, WordCloudFormat());
    }

    // Publishes the snapshot with Sales live and below it Twice: Sales'
    // first two columns and W, twice the slider Pane_Slider of Board (as its
    // pipeline step reads it); true once the dashboard's address opened.
    // Quoted, the statement names the table as PostgreSQL keeps its case.
    bool PublishWithTwiceTheSlider(PublishSnapshot& snapshot, bool quoted = false)
    {
        return PublishWithLiveSales(snapshot,
                                    [quoted](std::vector<GGNode>& nodes, int32_t live) {
                                        if (quoted)
                                            nodes[size_t(live) + 2].Args[3] = "\"Sales\"";
                                        AddCrossLink(nodes, live, "Twice",
                                                     {{"CROSSLINK", {"\"Sales\"", "0", "1"}},
                                                      {"ADDCOLUMN", {"W", "WIDGET(\"Board\",\"Pane_Slider\")*2", "INT"}}});
                                    }) &&
               Until([&] { return !Opened().empty(); });
    }

    // Board's integer slider Pane_Slider, "Level" from 0 to 100 at 30, width wide.
    static DPaneBase LevelSlider(const std::string& width)
    {
        WidgetData slider;
        slider.SheetName = "Board";
        slider.Type = "Slider - Integer";
        slider.Label = "Level";
        slider.Grid = {{"0"}, {"30"}, {"0"}, {"100"}};
        DPaneBase widget("Pane_Slider", width, "*", "", 0);
        widget.Type = "Widget";
        widget.Stream = slider.ToByteStream();
        return widget;
    }
    // The card Pane_Card, width wide: ten times the sum of W over Twice
    // (PublishWithTwiceTheSlider's) through the code "#,##0".
    static DPaneBase TenTimesW(const std::string& width)
    {
        DPaneBase card("Pane_Card", width, "*", "", 0);
        card.Type = "Calc";
        card.Text = "Ten times W";
        card.Equation = "=SUM(Twice!C:C)*10" + std::string(1, '\x13') + "B" + std::string(1, '\x13') + "#,##0";
        return card;
    }

    // Adds the cross-link sheet name below the live sheet at live to a
    // snapshot's graph, its steps (operation, arguments) in their order.
    static void AddCrossLink(std::vector<GGNode>& nodes, int32_t live, const std::string& name,
                             const std::vector<std::pair<std::string, std::vector<std::string>>>& steps)
    {
        int32_t parent = int32_t(nodes.size());
        nodes.emplace_back(name, live, GGNode::CrossLink, "");
        nodes[size_t(live)].Children.push_back(parent);
        for (const auto& [op, args] : steps) {
            const int32_t at = int32_t(nodes.size());
            nodes.emplace_back(">Op", parent, GGNode::Operation, op);
            nodes.back().Args = args;
            nodes[size_t(parent)].Children.push_back(at);
            parent = at;
        }
    }

    // Publishes Board, 1160 by 700: the first topRow chart panes (pane type,
    // chart sheet) side by side above the rest, the panes below and the
    // live sheet's table, tableWidth wide; the table takes the live sheet
    // along. Quoted, the live sheet's statement names its table as
    // PostgreSQL keeps its case.
    bool PublishChartBoard(const std::vector<std::pair<std::string, std::string>>& charts, size_t topRow,
                           const std::string& tableWidth, const std::vector<DPaneBase>& below = {},
                           bool quoted = false)
    {
        Blocks::ChartSConfig* board = MakeChart("Board", "Canvas", "Dashboard");
        DashboardData model;
        model.Panes.emplace_back("Dashboard", "1160", "700", "y", -1);
        model.Panes.emplace_back("Top", "*", "*", "x", 0);
        model.Panes.emplace_back("Bottom", "*", "*", "x", 0);
        for (size_t i = 0; i < charts.size(); ++i) {
            DPaneBase pane("Pane_" + charts[i].first, "*", "*", "", i < topRow ? 1 : 2);
            pane.Type = charts[i].first;
            pane.Sheet = charts[i].second;
            model.Panes.push_back(pane);
        }
        model.Panes.insert(model.Panes.end(), below.begin(), below.end());
        DPaneBase table("Pane_Table", tableWidth, "*", "", 2);
        table.Type = "DataFrame";
        table.Sheet = "Sales";
        model.Panes.push_back(table);
        if (!model.ToByteStream().Save(sheets->GetFullPath(board->Path)))
            return false;
        std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
        return PublishWithLiveSales(*snapshot,
                                    [quoted](std::vector<GGNode>& nodes, int32_t live) {
                                        if (quoted)
                                            nodes[size_t(live) + 2].Args[3] = "\"Sales\"";
                                    }) &&
               Until([&] { return !Opened().empty(); });
    }

    // Over Sales (Region, Amount, Units, Member, Loyal), one chart of each
    // kind the page draws on a live sheet, each in its chart file: the bar
    // and line of Amount and Units by Region, the pie of Amount, the scatter
    // and bubble of Amount over Units, and the Venn diagram and the word
    // cloud of WriteVennAndCloud; theme, unless empty, colours them all, and
    // style may change the bar's and the scatter's records first. The panes
    // for PublishChartBoard (pane type, chart sheet); empty when a chart
    // file cannot be written.
    std::vector<std::pair<std::string, std::string>> WriteChartOfEachKind(
        const std::vector<int>& theme,
        const std::function<void(BarChartData&, BarChartFormat&, ScatterPlotData&)>& style = {})
    {
        bool written = true;
        const auto write = [&](const std::string& name, const std::string& type, auto series, auto format) {
            Blocks::ChartSConfig* config = MakeChart(name, "Chart", type);
            ChartBase details(type, name + " title");
            if (!theme.empty())
                details.ColorTheme = theme;
            written = Blocks::SheetChart().WriteChartFile(sheets->GetFullPath(config->Path), details, series, format) &&
                      written;
        };
        BarChartData bar;
        bar.Values = "=Sales!B:B";
        bar.Labels = "=Sales!A:A";
        BarChartFormat barFormat;
        ScatterPlotData scatter;
        scatter.XValues = "=Sales!C:C";
        scatter.YValues = "=Sales!B:B";
        if (style)
            style(bar, barFormat, scatter);
        write("BarC", "Bar", std::vector<BarChartData>{bar}, barFormat);
        LinePlotData line;
        line.Values = "=Sales!C:C";
        line.Labels = "=Sales!A:A";
        write("LineC", "LinePlot", std::vector<LinePlotData>{line}, LinePlotFormat());
        PieChartData pie;
        pie.Values = "=Sales!B:B";
        pie.Labels = "=Sales!A:A";
        write("PieC", "Pie", std::vector<PieChartData>{pie}, PieChartFormat());
        write("ScatterC", "ScatterPlot", std::vector<ScatterPlotData>{scatter}, ScatterPlotFormat());
        BubblePlotData bubble;
        bubble.XValues = "=Sales!C:C";
        bubble.YValues = "=Sales!B:B";
        bubble.ZValues = "=Sales!C:C";
        write("BubbleC", "BubblePlot", std::vector<BubblePlotData>{bubble}, BubblePlotFormat());
        if (!written || !WriteVennAndCloud("=Sales!D:D", "=Sales!E:E", "=Sales!B:B", theme))
            return {};
        return {{"Bar", "BarC"},       {"Line", "LineC"}, {"Pie", "PieC"},       {"Scatter", "ScatterC"},
                {"Bubble", "BubbleC"}, {"Venn", "VennC"}, {"WordCloud", "WordsC"}};
    }

    // The browser's report of every chart of the last published board, drawn
    // once as the viewer sees it, with a screenshot at shot, and with drag
    // (dx, dy) again after a drag across each chart; false (with a failure)
    // when the report does not read.
    bool ChartsOnce(const std::string& shot, simdjson::dom::parser& parser, simdjson::dom::element& page,
                    std::string& report, const std::vector<std::string>& drag = {})
    {
        std::vector<std::string> words = {drag.empty() ? "chart-once" : "chart-drag", Opened().back(), "viewer",
                                          "view-pw", shot};
        words.insert(words.end(), drag.begin(), drag.end());
        report = HeadlessBrowser(words);
        if (parser.parse(report).get(page) != simdjson::SUCCESS) {
            ADD_FAILURE() << "no report: " << report;
            return false;
        }
        EXPECT_EQ(Str(page["error"]), "") << report;
        return true;
    }

    // The program connects; the server asks for the browser sign-in and the
    // browser signs in with the greeting's stamp.
    bool SignInThroughTheBrowser(tarvo::test::RealDataServer& server, const std::string& user,
                                 const std::string& password, std::string& report)
    {
        auto stamp = std::make_shared<std::string>();
        auto status = std::make_shared<int>(-1);
        auto guard = std::make_shared<std::mutex>();
        client->StatCallback = [stamp, status, guard](ByteStream& stat) {
            uint8_t h = 255;
            stat.GetUInt8("H", h);
            std::lock_guard<std::mutex> lock(*guard);
            *status = h;
            if (h == 2)
                stat.GetString("T", *stamp);
        };
        if (!client->Connect("127.0.0.1", server.Port(), false))
            return false;
        if (!Until([&] {
                std::lock_guard<std::mutex> lock(*guard);
                return *status == 2;
            }))
            return false;
        std::string t;
        {
            std::lock_guard<std::mutex> lock(*guard);
            t = *stamp;
        }
        std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/ds/?plindo=";
        for (unsigned char c : t) {
            char e[4];
            std::snprintf(e, sizeof e, "%%%02X", c);
            address += std::isalnum(c) ? std::string(1, char(c)) : std::string(e);
        }
        report = HeadlessBrowser({"signin", address, user, password});
        return Until([] { return ServerConnect::m_status == ServerConnect::kStatusSignedIn; });
    }
};

} // namespace web_publish_test
