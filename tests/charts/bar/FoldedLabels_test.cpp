// A folded bar chart names the same bars in the window and on the published
// page: the window's drawer of a pane and the server's model of the same
// pane keep the same category labels, at every size of table and pane.
#include "charts/bar/CDR_Bar.h"
#include "charts/base/CDR_Fixture.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/serve/BigSheetCharts.h"
#include "dataserver/serve/DataServerFixture.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"
#include "support/HeadlessBrowser.h"
#include "support/ProgramFonts.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace charts_test {
namespace {

// A raw bar of every row of Big, as the page's and the window's charts of
// it read it: row k's bar (k * 37) % 97 high, named by its number from 1.
std::vector<double> Heights(int64_t rows)
{
    std::vector<double> values(static_cast<size_t>(rows));
    for (int64_t k = 0; k < rows; ++k)
        values[static_cast<size_t>(k)] = double((k * 37) % 97);
    return values;
}

BarChartData RawBar()
{
    BarChartData bar;
    bar.Values = "=Big!A:A";
    bar.Labels = "=Big!B:B";
    return bar;
}

std::vector<std::string> Names(size_t rows)
{
    std::vector<std::string> names(rows);
    for (size_t k = 0; k < rows; ++k)
        names[k] = std::to_string(k + 1);
    return names;
}

// The table Big of those rows, in a store of its own.
void WriteBig(DataServer::SqliteStore& store, const std::vector<double>& values)
{
    std::vector<std::vector<std::string>> rows;
    rows.reserve(values.size());
    for (size_t k = 0; k < values.size(); ++k)
        rows.push_back({std::to_string(static_cast<int>(values[k])), std::to_string(k + 1)});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Big", MiniFrad::GenMiniFrad("T", {TypeBigFloat, TypeText}, rows, {"Amount", "Row"}),
                                 true, error))
        << error;
}

// A raw bar's format: upright or horizontal, its bars padded by these
// shares of their axis at its start and its end.
BarChartFormat BarFormat(bool horizontal, float padStart = 0.0f, float padEnd = 0.0f)
{
    BarChartFormat format;
    format.HorizontalBar = horizontal;
    format.ChartPadX = {padStart, padEnd};
    return format;
}

// The labels the page is sent for the chart over Big in a pane of that size.
std::vector<std::string> PageLabels(DataServer::SqliteStore& store, const BarChartFormat& format, float width,
                                    float height)
{
    std::vector<std::pair<std::string, ByteStream>> charts;
    charts.emplace_back("C", dstest::web::ChartEntry("Bar", ChartBase("Bar", "Amounts"),
                                                     std::vector<BarChartData>{RawBar()}, format));
    const DataServer::DashboardDocument document = dstest::web::BigSheetDocument(std::move(charts));
    DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
    const std::string model = DataServer::ChartPaneJson(document, "C", live, {width, height});
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::vector<std::string> labels;
    if (parser.parse(model).get(root) != simdjson::SUCCESS) {
        ADD_FAILURE() << model.substr(0, 400);
        return labels;
    }
    simdjson::dom::element folded;
    EXPECT_EQ(root["folded"].get(folded), simdjson::SUCCESS) << "the page's bars are folded";
    for (std::string_view text : root["x"]["categories"].get_array())
        labels.emplace_back(text);
    return labels;
}

class FoldedLabels : public DrawerTest {
protected:
    // The window measures its labels with the program's own fonts.
    void SetUp() override
    {
        DrawerTest::SetUp();
        tarvo::test::UseProgramFonts();
    }
    // The labels the window's drawer of the chart draws in a pane of that
    // size, drawn at that zoom (as a dashboard zoomed in or out draws it).
    std::vector<std::string> WindowLabels(const std::vector<double>& values, const BarChartFormat& format, float width,
                                          float height, float zoom)
    {
        CLO_Bar bar(nullptr, 0);
        bar.Data = {RawBar()};
        bar.Details = ChartBase("Bar", "Amounts");
        bar.Format = format;
        bar.Series.resize(1);
        bar.Series[0].Values = values;
        bar.Series[0].Labels = Names(values.size());
        bar.MaxSeriesLength = static_cast<int>(values.size());
        bar.GlobalMin[1] = *std::min_element(values.begin(), values.end());
        bar.GlobalMax[1] = *std::max_element(values.begin(), values.end());
        bar.UpdateAxes();
        w = width;
        h = height;
        CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
        bars.Zoom = zoom;
        bars.ContentBB = ImRect(0, 0, width, height);
        bars.UpdateChartArea();
        harness->Frame({}, [&] { bars.Draw2DChart(); });
        harness->EndFrame();
        return bars.CategoryTexts;
    }
};

std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

// The sizes the two were seen to differ at (a million rows in 533x300, ten
// thousand in 266x300, each a third of its dashboard's width), and tables
// and panes around them, both ways, the window's drawn at its dashboard's
// zoom too, and panes of a third of a dashboard's width, which the window
// lays out at their exact share (the page model given the same room).
TEST_F(FoldedLabels, TheWindowAndThePageNameTheSameBars)
{
    const struct {
        int64_t rows;
        float width, height, zoom;
        float padStart = 0.0f, padEnd = 0.0f;
    } cases[] = {
        {1000000, 533, 300, 1.0f}, {300000, 533, 300, 1.5f}, {300000, 1200, 500, 0.8f},
        {300000, 266, 300, 0.75f}, {10000, 266, 300, 1.0f},  {10000, 266, 300, 1.25f},
        {10000, 533, 300, 1.0f},   {2500, 400, 300, 2.0f},   {60000, 800, 450, 1.0f},
        // A third of a dashboard 1600 and 800 wide, as the window lays it out.
        {60000, 1600.0f / 3, 300, 1.0f}, {10000, 800.0f / 3, 300, 1.0f},
        // The bars padded along their axis, at one end or both.
        {60000, 1600.0f / 3, 300, 1.0f, 0.15f, 0.05f}, {10000, 800.0f / 3, 300, 1.25f, 0.0f, 0.3f},
        {10000, 700, 420, 1.0f, 0.25f, 0.0f},
    };
    DataServer::SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.Open(tarvo::test::ScratchDir("folded-labels"), error)) << error;
    ASSERT_TRUE(store.AddGroup("main", error)) << error;
    int64_t written = -1;
    std::vector<double> values;
    for (const auto& c : cases) {
        if (c.rows != written) {
            values = Heights(c.rows);
            ASSERT_NO_FATAL_FAILURE(WriteBig(store, values));
            written = c.rows;
        }
        for (const bool horizontal : {false, true}) {
            SCOPED_TRACE(std::to_string(c.rows) + " rows in " + std::to_string(int(c.width)) + "x" +
                         std::to_string(int(c.height)) + " at " + std::to_string(c.zoom) +
                         (horizontal ? " up the left" : " along the bottom"));
            const BarChartFormat format = BarFormat(horizontal, c.padStart, c.padEnd);
            SCOPED_TRACE("padded " + std::to_string(c.padStart) + " and " + std::to_string(c.padEnd));
            const std::vector<std::string> window = WindowLabels(values, format, c.width, c.height, c.zoom);
            const std::vector<std::string> page = PageLabels(store, format, c.width, c.height);
            EXPECT_GE(window.size(), 3u) << Joined(window);
            EXPECT_EQ(Joined(window), Joined(page));
        }
    }
}

// A data server serving the published page to a headless chromium, within
// a test of the window's drawers.
class PageServer : public dstest::ServerFixture {
public:
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    DataServer::SqliteStore& Store() { return store; }
    uint16_t Port() const { return listener->Port(); }

private:
    void TestBody() override {}
};

// One pane of a dashboard laid out side by side with the others: its chart
// upright or horizontal, padded.
struct BoardPane {
    bool horizontal = false;
    float padStart = 0.0f, padEnd = 0.0f;
};

// A dashboard width by height, its panes side by side, each its share of
// the width; fitted to the browser's window or drawn at its own size.
struct Board {
    int width = 0, height = 0;
    bool fit = false;
    std::vector<BoardPane> panes;
};

class FoldedLabelsInChromium : public FoldedLabels {
protected:
    void SetUp() override
    {
        FoldedLabels::SetUp();
        server.Start();
        DataServer::UserRecord user;
        user.name = "viewer";
        user.email = "viewer@example.org";
        user.passwordHash = DataServer::HashPassword("viewer-pw", 10, 1, 1);
        user.groups = {"main"};
        std::string error;
        ASSERT_TRUE(server.Store().SaveUser(user, error)) << error;
    }
    void TearDown() override
    {
        server.Stop();
        FoldedLabels::TearDown();
    }

    // Publishes the board of raw bars over Big, opens it in chromium and
    // gives each pane's category labels as the page drew them, by pane.
    std::map<std::string, std::vector<std::string>> DrawnLabels(const Board& board, const std::string& shot,
                                                                double& scale)
    {
        std::vector<ByteStream> panes;
        panes.push_back(dstest::web::Pane("Dashboard", std::to_string(board.width), std::to_string(board.height), "x", -1));
        std::vector<std::pair<std::string, ByteStream>> sheets;
        for (size_t i = 0; i < board.panes.size(); ++i) {
            const BoardPane& p = board.panes[i];
            const std::string sheet = "C" + std::to_string(i);
            panes.push_back(dstest::web::Pane("Pane_" + sheet, "*", "*", "", 0, "Bar", sheet));
            sheets.emplace_back(sheet, dstest::web::ChartEntry("Bar", ChartBase("Bar", "Amounts"), std::vector<BarChartData>{RawBar()},
                                                               BarFormat(p.horizontal, p.padStart, p.padEnd)));
        }
        std::vector<ByteStream> nodes;
        nodes.push_back(dstest::web::GraphNode("Root", -1, 0, "", {}));
        dstest::web::AddLiveSheet(nodes, "Big", "main", "SELECT * FROM \"Big\"");
        // Fitted to the window's width alone, the board is laid out over
        // its own width, drawn at the window's share of it.
        const std::string bytes =
            dstest::web::DocumentBytes(std::move(panes), std::move(nodes), std::move(sheets), true, board.fit, 0);
        std::string error;
        EXPECT_TRUE(server.Store().PutDashboard("main", "Page", bytes, {}, error)) << error;
        const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/dash/main/Page";
        const std::string report = tarvo::test::HeadlessBrowser(
            {"chart-once", address, "viewer", "viewer-pw", tarvo::test::ShotPath(shot)});
        std::map<std::string, std::vector<std::string>> out;
        simdjson::dom::element page;
        std::string_view problem;
        if (parser.parse(report).get(page) != simdjson::SUCCESS || page["error"].get(problem) == simdjson::SUCCESS) {
            ADD_FAILURE() << report.substr(0, 2000);
            return out;
        }
        scale = 1.0;
        double drawnScale = 0.0;
        for (simdjson::dom::element pane : page["first"].get_array()) {
            const std::string name(pane["name"].get_string().value());
            simdjson::dom::element drawn;
            if (pane["drawn"].get(drawn) != simdjson::SUCCESS || drawn.is_null()) {
                ADD_FAILURE() << name << " drew no chart: " << simdjson::minify(pane).substr(0, 600);
                continue;
            }
            const size_t index = size_t(std::stoi(name.substr(std::string("Pane_C").size())));
            const char* side = board.panes.at(index).horizontal ? "y" : "x";
            std::vector<std::string>& labels = out[name];
            simdjson::dom::array texts;
            if (drawn["axisLabels"][side].get(texts) != simdjson::SUCCESS) {
                ADD_FAILURE() << name << " drew no labels laid out by the server: " << simdjson::minify(drawn).substr(0, 600);
                continue;
            }
            for (simdjson::dom::element t : texts)
                labels.emplace_back(t["text"].get_string().value());
            // The canvas drawn at the dashboard's scale, its own size in the
            // dashboard's units.
            if (drawnScale == 0.0 && pane["canvasBox"]["w"].get_double().value() > 0)
                drawnScale = pane["drawnBox"]["w"].get_double().value() / pane["canvasBox"]["w"].get_double().value();
        }
        if (drawnScale > 0.0)
            scale = drawnScale;
        return out;
    }

    PageServer server;
    simdjson::dom::parser parser;
};

// The dashboards drawn: a million rows in thirds of 1600, and for ten
// thousand rows thirds of 800 and boards of a generator's widths and pane
// counts, fitted to the browser's window or not, the panes' charts upright
// and horizontal, some padded, each pane a share of its board that is
// seldom a whole number of pixels.
std::vector<std::pair<int64_t, Board>> Boards()
{
    std::vector<std::pair<int64_t, Board>> boards;
    boards.push_back({1000000, {1600, 300, false, {{false}, {true}, {false, 0.1f, 0.05f}}}});
    boards.push_back({10000, {800, 300, false, {{false}, {true}, {true, 0.0f, 0.2f}}}});
    std::mt19937 random(20261);
    for (int k = 0; k < 3; ++k) {
        Board b;
        b.width = std::uniform_int_distribution<int>(700, 1900)(random);
        b.height = std::uniform_int_distribution<int>(260, 520)(random);
        b.fit = k == 1;
        const int count = std::uniform_int_distribution<int>(2, 5)(random);
        for (int i = 0; i < count; ++i) {
            BoardPane p;
            p.horizontal = (i + k) % 2 == 1;
            if (i == count - 1)
                p.padStart = float(std::uniform_int_distribution<int>(0, 20)(random)) / 100.0f;
            b.panes.push_back(p);
        }
        boards.push_back({10000, b});
    }
    return boards;
}

// The page a browser draws names the same bars as the window's drawer of
// each pane at the pane's share of its dashboard, at the page's scale.
TEST_F(FoldedLabelsInChromium, ThePageDrawsTheWindowsLabelsAtEveryShareOfItsDashboard)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "no headless browser";
    }
    int64_t written = -1;
    std::vector<double> values;
    int shot = 0;
    for (const auto& [rows, board] : Boards()) {
        if (rows != written) {
            values = Heights(rows);
            ASSERT_NO_FATAL_FAILURE(WriteBig(server.Store(), values));
            written = rows;
        }
        SCOPED_TRACE(std::to_string(rows) + " rows on a board " + std::to_string(board.width) + "x" +
                     std::to_string(board.height) + " of " + std::to_string(board.panes.size()) + " panes" +
                     (board.fit ? ", fitted" : ""));
        double scale = 1.0;
        const std::map<std::string, std::vector<std::string>> drawn =
            DrawnLabels(board, "web_folded_labels_" + std::to_string(shot++) + ".png", scale);
        ASSERT_EQ(drawn.size(), board.panes.size());
        if (!board.fit)
            EXPECT_NEAR(scale, 1.0, 1e-6);
        // The window lays each pane at its share of the board.
        const float share = float(double(board.width) / double(board.panes.size()));
        for (size_t i = 0; i < board.panes.size(); ++i) {
            const BoardPane& p = board.panes[i];
            SCOPED_TRACE("pane " + std::to_string(i) + (p.horizontal ? " up the left" : " along the bottom") +
                         " padded " + std::to_string(p.padStart) + " and " + std::to_string(p.padEnd));
            const std::vector<std::string> window = WindowLabels(values, BarFormat(p.horizontal, p.padStart, p.padEnd),
                                                                 share, float(board.height), float(scale));
            EXPECT_GE(window.size(), 3u) << Joined(window);
            EXPECT_EQ(Joined(window), Joined(drawn.at("Pane_C" + std::to_string(i))));
        }
    }
}

} // namespace
} // namespace charts_test
