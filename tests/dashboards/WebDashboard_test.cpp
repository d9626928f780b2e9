// A dashboard published through the program's own publish path to the real
// tarvo-server, opened in a real headless chromium: the program signs in
// through the browser (its sign-in of kind 2), a viewer of the group sees the
// panes laid out as the desktop lays them out with the live table's rows in
// their formats, an account of another group is refused, and over TLS the
// session cookie is Secure. A screenshot of the page is kept.
#include "PublishFixture.h"

#include "dashboards/IO_Dashboard.h"
#include "data/ColumnTypes.h"
#include "data/MiniFrad.h"
#include "dataserver/DataStore.h"
#include "server/GGNode.h"
#include "server/ServerConnect.h"
#include "support/HeadlessBrowser.h"
#include "support/RealDataServer.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using publish_test::ServerFixture;

using tarvo::test::HeadlessBrowser;
using tarvo::test::HeadlessBrowserMissing;

using Field = simdjson::simdjson_result<simdjson::dom::element>;
// Drives the program, the data server and a headless browser as three separate parties and
// compares what the browser reports with numbers worked out by hand. The first test fills the
// store, signs the program in, builds and saves a dashboard model, exports its snapshot and then
// opens the published address as two accounts. Each step needs the one before it, so fatal checks
// guard the setup. The second test signs in over TLS without the program's client. The browser's
// answer comes back as JSON text, and the small readers here turn absent or mistyped values into
// fixed defaults, so a check fails or passes without an exception.
Field Wrap(simdjson::dom::element e) { return Field(std::move(e)); }

// A missing key, a null and a value of another type all read as an empty string, so a report
// without an "error" key also meets the check for no error.
std::string Str(Field e)
{
    std::string_view v;
    return e.get(v) == simdjson::SUCCESS ? std::string(v) : std::string();
}

// The fallback of -1 lies outside the 0.51 tolerance of every expected coordinate, the smallest of
// which is 0, so a pane with a missing number fails the comparison.
double Num(Field e)
{
    double v = -1;
    return e.get(v) == simdjson::SUCCESS ? v : -1;
}

bool Flag(Field e)
{
    bool v = false;
    return e.get(v) == simdjson::SUCCESS && v;
}

// The returned array is only a view into a parser's document. For a real value that is the
// caller's parser, which must stay alive and must not parse again while the array is in use.
simdjson::dom::array List(Field e)
{
    simdjson::dom::array a;
    if (e.get(a) != simdjson::SUCCESS) {
        // Static, because the empty array handed back points into this parser's memory and would
        // dangle if the parser ended with the call.
        static simdjson::dom::parser empty;
        empty.parse(std::string_view("[]")).get(a);
    }
    return a;
}

class WebDashboard : public ServerFixture {
protected:
    // The program connects; the server asks for the browser sign-in and the
    // browser signs in with the greeting's stamp.
    bool SignInThroughTheBrowser(tarvo::test::RealDataServer& server, const std::string& user,
                                 const std::string& password, std::string& report)
    {
        // The callback stays set on the client after this function returns, so it shares ownership
        // of these values instead of referring to locals that are gone by then.
        auto stamp = std::make_shared<std::string>();
        auto status = std::make_shared<int>(-1);
        auto guard = std::make_shared<std::mutex>();
        client->StatCallback = [stamp, status, guard](ByteStream& stat) {
            uint8_t h = 255;
            stat.GetUInt8("H", h);
            // One lock covers both writes: a waiter that sees status 2 also finds the stamp
            // already filled in.
            std::lock_guard<std::mutex> lock(*guard);
            *status = h;
            if (h == 2)
                stat.GetString("T", *stamp);
        };
        // A false return from here or from the wait below happens before the browser starts and
        // leaves report as the caller passed it.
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
        // Percent-encodes each byte that is no letter or digit: '+' becomes "%2B", which a query
        // would otherwise turn into a space. The bytes are taken as unsigned because isalnum is
        // undefined for negative values and "%02X" would print a sign-extended byte with too many
        // digits for the four-character buffer.
        for (unsigned char c : t) {
            char e[4];
            std::snprintf(e, sizeof e, "%%%02X", c);
            address += std::isalnum(c) ? std::string(1, char(c)) : std::string(e);
        }
        report = HeadlessBrowser({"signin", address, user, password});
        // The browser being done does not mean the program has heard of it yet, so the program's
        // own status is waited for.
        return Until([] { return ServerConnect::m_status == ServerConnect::kStatusSignedIn; });
    }
};

TEST_F(WebDashboard, APublishedDashboardOpensInABrowserForTheGroupOnly)
{
    const std::string missing = HeadlessBrowserMissing();
    if (!missing.empty()) {
        // Also printed to stderr, so the reason stands out in the log besides gtest's own skip
        // message.
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    // The viewer and the outsider differ in group but not in role, so the refusal at the end can
    // only be put down to the group.
    tarvo::test::RealDataServer server(tarvo::test::StoreKind::Sqlite,
                                       {{"editor", "edit-pw", "editor@example.org", "editor", "Finance"},
                                        {"viewer", "view-pw", "viewer@example.org", "viewer", "Finance"},
                                        {"outsider", "out-pw", "outsider@example.org", "viewer", "Other"}},
                                       {"--browser-sign-in"});
    ASSERT_TRUE(server.Started()) << server.Output();
    {
        std::string error;
        // The store handle lives in this block only and is released before the program signs in.
        std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
        ASSERT_TRUE(store) << error;
        // The amounts go in without any formatting, so separators and decimals seen in the browser
        // must come from the sheet's formats.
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
    // The last argument is the parent's index in model.Panes, where the root is 0. Pane_2 lands at
    // index 2, so the card and the chart name 2 as their parent.
    DPaneBase table("Pane_1", "60%", "*", "", 0);
    table.Type = "DataFrame";
    table.Sheet = "Sales";
    // Has no Type: it only stacks its two children along y, and therefore is not among the panes
    // expected in the browser.
    DPaneBase column("Pane_2", "*", "*", "y", 0);
    DPaneBase card("Pane_3", "*", "200", "", 2);
    card.Type = "Text";
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the B
    // would be read as part of the escape.
    card.Text = "Quarterly revenue\x13" "BS20";
    card.Text2 = "all regions";
    card.Color = 0xFFF2CC;
    DPaneBase chart("Pane_4", "*", "*", "", 2);
    chart.Type = "Bar";
    chart.Sheet = "Chart1";
    // The order of this list fixes the indexes the parent arguments rely on, so a new pane goes at
    // the end or the parents change too.
    for (DPaneBase* pane : {&table, &column, &card, &chart})
        model.Panes.push_back(*pane);
    ASSERT_TRUE(model.ToByteStream().Save(sheets->GetFullPath(board->Path)));

    std::shared_ptr<PublishSnapshot> snapshot = Snapshot("Board");
    // The live sheet's chain as its step code CONNECT and GETTABLE makes it.
    std::vector<GGNode>& nodes = snapshot->GraphNodes;
    if (nodes.empty())
        nodes.emplace_back("Root", -1, GGNode::Root, "");
    // Nodes are addressed by index, since emplace_back may move the vector's storage and
    // invalidate references. With only a root present, live is 1, CONNECT is 2 and SQL is 3. Each
    // link is entered twice, as the child's parent index and in the parent's Children.
    const int32_t live = int32_t(nodes.size());
    nodes.emplace_back("Sales", 0, GGNode::Live, "");
    nodes[0].Children.push_back(live);
    nodes.emplace_back(">Op", live, GGNode::Operation, "CONNECT");
    nodes.back().Args = {"tarvo", "Finance", "Sales"};
    nodes[size_t(live)].Children.push_back(live + 1);
    nodes.emplace_back(">Op", live + 1, GGNode::Operation, "SQL");
    nodes.back().Args = {"SELECT", "*", "FROM", "Sales", ";", ""};
    nodes[size_t(live + 1)].Children.push_back(live + 2);
    {
        IO_Dashboard exporter;
        std::string stop;
        ASSERT_TRUE(exporter.ExportDash(*snapshot, stop)) << stop;
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/dash/Finance/Q3";
    // Fatal, because back() on an empty list in the next check would be undefined.
    ASSERT_TRUE(Until([&] { return !Opened().empty(); })) << "the publish opens the dashboard's address";
    EXPECT_EQ(Opened().back(), address) << "the address carries the server's port";

    // A viewer of the group: the sign-in page first, then the dashboard.
    const std::string shot = tarvo::test::ShotPath("web_dashboard.png");
    report = HeadlessBrowser({"view", address, "viewer", "view-pw", shot});
    // page and everything read from it point into this parser, so the outsider's report further
    // down is searched as plain text rather than parsed here again.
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
    // 60% of 1000 gives Pane_1 a width of 600 and leaves 400 for Pane_2 from x = 600. Inside it
    // the card takes 200 of the 600 height and the chart the other 400 from y = 200.
    const std::vector<Box> expected = {{"Pane_1", "table", 0, 0, 600, 600},
                                       {"Pane_3", "card", 600, 0, 400, 200},
                                       {"Pane_4", "placeholder", 600, 200, 400, 400}};
    std::vector<Box> shown;
    std::string cardText;
    for (simdjson::dom::element p : List(page["panes"])) {
        shown.push_back({Str(p["name"]), Str(p["show"]), Num(p["x"]), Num(p["y"]), Num(p["w"]), Num(p["h"])});
        if (shown.back().name == "Pane_3")
            cardText = Str(p["text"]);
    }
    // Fatal, since the loop indexes both lists by the same i; it also makes the order of the panes
    // part of the check.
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
    // Matched as raw text, so the space after the colon in the report's JSON matters.
    EXPECT_NE(report.find("\"title\": \"Not allowed\""), std::string::npos) << report;
    // No cell of the table may reach the refused account, not even beside the refusal.
    EXPECT_EQ(report.find("North"), std::string::npos) << report;
}

TEST_F(WebDashboard, OverTlsTheSessionCookieIsSecure)
{
    const std::string missing = HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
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
    // Counting shows that the checks in the loop really ran: List gives an empty array for a
    // missing key, and then none of them would.
    size_t sessions = 0;
    for (simdjson::dom::element c : List(page["cookies"])) {
        ++sessions;
        EXPECT_TRUE(Flag(c["secure"])) << report;
        EXPECT_TRUE(Flag(c["httpOnly"])) << report;
    }
    EXPECT_EQ(sessions, 1u) << report;
}

} // namespace
