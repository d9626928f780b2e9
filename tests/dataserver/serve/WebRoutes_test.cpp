// The server's web side over a real loopback socket: the routes and their
// refusals, the browser sign-in and its sessions, the program's sign-in
// through the browser, and the dashboard's model and live rows.
#include "DataServerFixture.h"
#include "StoreKinds.h"
#include "WebTestSupport.h"
#include "support/HeadlessBrowser.h"
#include "support/ReportCapture.h"
#include "support/Screenshot.h"

#include "data/records/ChartTypeRecords.h"
#include "data/geo/GeoCacheFile.h"
#include "data/looks/SliderText.h"
#include "data/looks/WidgetRow.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/serve/WebRoutes.h"
#include "dataserver/publish/WebSessions.h"
#include "dataserver/publish/WidgetFilters.h"
#include "support/ReportCapture.h"

#include <sqlite3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dstest::web;

// A document as the program's publish lays it out: a live sheet "Sales" of
// the group's table shown in a data-frame pane, a text card and a chart.
std::string Document(const std::string& group, const std::string& table)
{
    ByteStream data;
    data.AddStreamVector("Panes", Streams(Pane("Dashboard", "1000", "600", "x", -1), Pane("Pane_1", "60%", "*", "", 0, "DataFrame", "Sales"),
                                   Pane("Pane_2", "*", "*", "y", 0), Pane("Pane_3", "*", "200", "", 2, "Text", "", "Revenue\x13" "B"),
                                   Pane("Pane_4", "*", "*", "", 2, "Bar", "Chart1")));
    ByteStream graph;
    graph.AddStreamVector("Nodes", Streams(GraphNode("Root", -1, 0, "", {}), GraphNode("Sales", 0, 3, "", {}),
                                    GraphNode(">Op", 1, 5, "CONNECT", {"tarvo", group, table}),
                                    GraphNode(">Op", 2, 5, "SQL", {"SELECT", "*", "FROM", table, ";", ""})));
    ByteStream frame;
    frame.AddFloat("FontSize", 12.0f);
    frame.AddDouble("RowHeight", 24.0);
    frame.AddDoubleVector("ColumnWidths", {90.0, 120.0});
    ByteStream plain, money;
    plain.AddString("Code", "");
    money.AddString("Code", "#,##0.00");
    money.AddString("DisplayName", "Amount (EUR)");
    frame.AddStreamVector("ColFormat", Streams(std::move(plain), std::move(money)));
    ByteStream format;
    format.AddBool("ApplyFormat", true);
    format.AddInt32("BkgdColor", 0x336699);
    frame.AddStream("TF", format);
    ByteStream chart;
    chart.AddString("Category", "Chart");
    ByteStream sheets;
    sheets.AddStream("Sales", frame);
    sheets.AddStream("Chart1", chart);
    ByteStream document;
    document.AddString("Tab", "Board");
    document.AddStream("Data", data);
    document.AddStream("Graph", graph);
    document.AddStream("Sheets", sheets);
    std::string bytes(document.GetStreamSize(), '\0');
    document.GetStream(bytes.data());
    return bytes;
}

// A document that holds the layout alone (as an older program wrote it, or
// one whose sheets were lost), with a picture button among its panes.
std::string OlderDocument()
{
    ByteStream button;
    button.AddString("Type", "Button");
    button.AddStringVector2D("Grid", {{"Image", "/home/ann/logo.png", "logo.png"}, {"", ""}});
    ByteStream picture = Pane("Pane_2", "*", "*", "", 0, "Widget");
    picture.AddStream("Stream", button);
    ByteStream data;
    data.AddStreamVector("Panes", Streams(Pane("Dashboard", "800", "400", "x", -1),
                                          Pane("Pane_1", "*", "*", "", 0, "DataFrame", "Sales"), std::move(picture),
                                          Pane("Pane_3", "*", "*", "", 0, "Radar", "")));
    ByteStream document;
    document.AddString("Tab", "Old");
    document.AddStream("Data", data);
    std::string bytes(document.GetStreamSize(), '\0');
    document.GetStream(bytes.data());
    return bytes;
}

// An account that reads the group, its password its name and "-pw".
using dstest::SaveReader;

class WebRoutes : public dstest::ServerFixture {
protected:
    void SetUp() override
    {
        dstest::ServerFixture::SetUp();
        std::string error;
        ASSERT_TRUE(store.AddGroup("other", error)) << error;
        for (const auto& [name, group] : std::vector<std::pair<std::string, std::string>>{{"viewer", "main"},
                                                                                           {"outsider", "other"}})
            ASSERT_TRUE(SaveReader(store, name, group, error)) << error;
        const MiniFrad rows = dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat},
                                                {{"North", "1234.5"}, {"South", "-20"}, {"East", "7"}});
        ASSERT_TRUE(store.WriteTable("main", "Sales", rows, true, error)) << error;
        ASSERT_TRUE(store.PutDashboard("main", "Q3", Document("main", "Sales"), {}, error)) << error;
        ASSERT_TRUE(store.PutDashboard("main", "Broken", "not a document", {}, error)) << error;
        ASSERT_TRUE(store.PutDashboard("main", "Older", OlderDocument(), {{"asset", "logo.png", "\x89PNG-bytes"}}, error))
            << error;
        ASSERT_TRUE(store.PutDashboard("other", "Secret", Document("other", "Sales"), {}, error)) << error;
    }
    uint16_t Port() const { return listener->Port(); }
    std::string SignInCookie(const std::string& user)
    {
        const HttpAnswer answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", user}, {"password", user + "-pw"}}));
        EXPECT_EQ(answer.status, 303) << answer.body;
        return SessionCookie(answer);
    }
    // Serves the page's own files from the source tree, lets the viewer's
    // headless chromium go through /dash/main/DASHBOARD with the script
    // (widgets_browser.py) MODE and the words, and reads its report; false
    // with a failure for a report that does not read or says what went wrong.
    bool BrowseWidgets(const std::string& mode, const std::string& dashboard, const std::vector<std::string>& words,
                       simdjson::dom::parser& parser, simdjson::dom::element& page,
                       const std::string& script = "widgets_browser.py")
    {
        StopListener();
        DataServer::ListenerSettings settings = listenerSettings;
        settings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
        StartListener(settings);
        std::vector<std::string> all = {mode, "http://127.0.0.1:" + std::to_string(Port()) + "/dash/main/" + dashboard,
                                        "viewer", "viewer-pw"};
        all.insert(all.end(), words.begin(), words.end());
        report = tarvo::test::HeadlessBrowser(all, script);
        std::string_view error;
        if (parser.parse(report).get(page) != simdjson::SUCCESS || page["error"].get(error) == simdjson::SUCCESS) {
            ADD_FAILURE() << report;
            return false;
        }
        return true;
    }
    // Publishes LongBoard, the document over a table Long of 250 rows (R0,
    // 0 to R249, 249), and serves the page's own files from the source tree.
    void ServeLongBoard()
    {
        std::string error;
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 250; ++i)
            rows.push_back({"R" + std::to_string(i), std::to_string(i)});
        ASSERT_TRUE(store.WriteTable("main", "Long",
                                     dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat}, rows), true, error))
            << error;
        ASSERT_TRUE(store.PutDashboard("main", "LongBoard", Document("main", "Long"), {}, error)) << error;
        ServeSourcePage();
    }
    // Serves the page's own files from the source tree.
    void ServeSourcePage()
    {
        StopListener();
        DataServer::ListenerSettings settings = listenerSettings;
        settings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
        StartListener(settings);
    }
    // failures_browser.py MODE over /dash/main/DASHBOARD with the words
    // after its folder, the listener stopped under the browser once the page
    // is ready: its report.
    std::string BrowseWhileTheServerGoes(const std::string& mode, const std::string& dashboard,
                                         const std::vector<std::string>& words = {})
    {
        return BrowseWhile(mode, dashboard, words, [this] { StopListener(); });
    }
    // failures_browser.py MODE over /dash/main/DASHBOARD with the words
    // after its folder, meanwhile done under the browser once the page is
    // ready: its report.
    std::string BrowseWhile(const std::string& mode, const std::string& dashboard, const std::vector<std::string>& words,
                            const std::function<void()>& meanwhile)
    {
        const std::filesystem::path folder = tarvo::test::ScratchDir(mode);
        std::string out;
        // The address is read before the listener is stopped under the browser.
        std::vector<std::string> all = {mode, "http://127.0.0.1:" + std::to_string(Port()) + "/dash/main/" + dashboard,
                                        "viewer", "viewer-pw", folder.string()};
        all.insert(all.end(), words.begin(), words.end());
        std::thread browsing([&] { out = tarvo::test::HeadlessBrowser(all, "failures_browser.py"); });
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!std::filesystem::exists(folder / "ready") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        meanwhile();
        std::ofstream(folder / "go") << "go";
        browsing.join();
        return out;
    }
    std::string report; // the last browser's
};

// In a real headless chromium the sign-in leads to the signed-in page at an
// address of its own, which a reload only reads again.
TEST_F(WebRoutes, InABrowserAReloadAfterTheSignInSendsNothingAgain)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    StopListener();
    DataServer::ListenerSettings settings = listenerSettings;
    settings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
    StartListener(settings);
    const std::string home = "http://127.0.0.1:" + std::to_string(Port()) + "/ds/";
    tarvo::test::ReportCapture log(Report::Level::Info);
    report = tarvo::test::HeadlessBrowser({"signin", home, "viewer", "viewer-pw"});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    const auto text = [&](simdjson::simdjson_result<simdjson::dom::element> e) {
        std::string_view v;
        return e.get(v) == simdjson::SUCCESS ? std::string(v) : std::string("?");
    };
    EXPECT_EQ(text(page["address"]), home) << report;
    EXPECT_EQ(text(page["message"]), "You are signed in as viewer.") << report;
    EXPECT_EQ(text(page["reloaded"]["address"]), home) << report;
    EXPECT_EQ(text(page["reloaded"]["message"]), "You are signed in as viewer.") << report;
    // One sign-in, whatever the reload did.
    const std::string said = log.Texts(Report::Level::Info);
    size_t signIns = 0;
    for (size_t at = said.find("sign-in: user \"viewer\""); at != std::string::npos;
         at = said.find("sign-in: user \"viewer\"", at + 1))
        ++signIns;
    EXPECT_EQ(signIns, 1u) << said;
}

// What every browser asks of a site, its icon, is the program's own.
TEST_F(WebRoutes, TheSitesIconIsTheProgramsIcon)
{
    StopListener();
    DataServer::ListenerSettings settings = listenerSettings;
    settings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
    StartListener(settings);
    std::ifstream in(std::filesystem::path(TARVO_SOURCE_DIR) / "resources" / "Data" / "Icons" / "tvo_icon_48.png",
                     std::ios::binary);
    const std::string icon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(icon.empty());
    const HttpAnswer answer = Http(Port(), "GET", "/favicon.ico");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.headers.at("content-type"), "image/png");
    EXPECT_EQ(answer.body, icon);
    EXPECT_EQ(Http(Port(), "POST", "/favicon.ico").status, 404);
}

TEST_F(WebRoutes, BadInputGetsAClearStatusAndTheServerGoesOn)
{
    struct Case {
        std::string method, target;
        int status;
    };
    const std::vector<Case> cases = {
        {"GET", "/../etc/passwd", 400},          {"GET", "/dash/main/%2e%2e", 400},
        {"GET", "/dash/main%2Fother/Q3", 400},   {"GET", "/web/%2e%2e%2fdashboard.js", 400},
        {"GET", "/web/a%zz", 400},               {"GET", "/web/passwd", 404},
        {"GET", "/etc/passwd", 404},             {"GET", "/web/api/dash/main/..", 400},
        {"GET", "/dash/main/Q3/extra", 404},     {"PUT", "/ds/signin", 405},
        {"GET", "/web/api/dash/main/Q3", 401},   {"GET", "/dash/no%20such%20group!/Q3", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        const HttpAnswer answer = Http(Port(), c.method, c.target);
        EXPECT_EQ(answer.status, c.status) << answer.body;
    }
    // A head larger than the server reads is refused, and the next request served.
    const HttpAnswer huge = Http(Port(), "GET", "/ds/", {}, {}, "X-Filler: " + std::string(40000, 'a') + "\r\n");
    EXPECT_GE(huge.status, 400);
    const HttpAnswer big = Http(Port(), "POST", "/ds/signin", {}, std::string(100000, 'a'));
    EXPECT_GE(big.status, 400);
    // The page's own files and the browser libraries, from where they are installed.
    StopListener();
    DataServer::ListenerSettings settings = listenerSettings;
    settings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
    StartListener(settings);
    HttpAnswer file = Http(Port(), "GET", "/web/dashboard.js");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.headers["content-type"], "text/javascript; charset=utf-8");
    EXPECT_NE(file.body.find("from \"./panes.mjs\""), std::string::npos) << "the page is a module";
    // Every module a served script imports, by its own name, as a script:
    // each on the list of served files.
    const std::vector<std::string> served = DataServer::WebPageFiles();
    // The page starts with start.js, which loads dashboard.js.
    EXPECT_NE(Http(Port(), "GET", "/web/start.js").body.find("import(\"/web/dashboard.js\")"), std::string::npos);
    std::vector<std::string> scripts = {"dashboard.js"}, imported;
    for (size_t i = 0; i < scripts.size(); ++i) {
        HttpAnswer script = Http(Port(), "GET", "/web/" + scripts[i]);
        EXPECT_EQ(script.status, 200) << scripts[i];
        EXPECT_EQ(script.headers["content-type"], "text/javascript; charset=utf-8") << scripts[i];
        for (size_t at = script.body.find("from \"./"); at != std::string::npos; at = script.body.find("from \"./", at + 1)) {
            const size_t start = at + 8, stop = script.body.find('"', start);
            const std::string module = script.body.substr(start, stop - start);
            EXPECT_NE(std::find(served.begin(), served.end(), module), served.end()) << scripts[i] << " imports " << module;
            if (std::find(scripts.begin(), scripts.end(), module) == scripts.end())
                scripts.push_back(module);
        }
    }
    EXPECT_GE(scripts.size(), 10u) << "the page and its modules";
    // Every file of the page's folder is served, but the list of the
    // models' keys, which only the tests read.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web")) {
        const std::string name = entry.path().filename().string();
        if (name == "model-keys.json")
            continue;
        EXPECT_NE(std::find(served.begin(), served.end(), name), served.end()) << name << " is not served";
        EXPECT_EQ(Http(Port(), "GET", "/web/" + name).status, 200) << name;
    }
    if (std::filesystem::exists("/usr/share/javascript/chart.js/chart.min.js"))
        EXPECT_EQ(Http(Port(), "GET", "/web/chart.js").status, 200);
    if (std::filesystem::exists("/usr/share/javascript/leaflet/leaflet.js"))
        EXPECT_EQ(Http(Port(), "GET", "/web/leaflet.js").status, 200);
    EXPECT_EQ(Http(Port(), "GET", "/web/chart.min.js").status, 404) << "only the names the page asks for";
    const HttpAnswer page = Http(Port(), "GET", "/ds/?plindo=x");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("name=\"password\""), std::string::npos);
}

// A server whose page files are missing (run away from its installation,
// or still running after its package went) answers a dashboard's page with
// an error that says so instead of a page that stays at "Loading", and its
// log says which files are missing where, once while they are missing.
TEST_F(WebRoutes, WithoutItsPageFilesADashboardIsAnsweredWithAnErrorAndTheLogSaysWhich)
{
    const std::filesystem::path web = tarvo::test::ScratchDir("web") / "web";
    std::filesystem::create_directories(web);
    std::string all;
    for (const std::string& name : DataServer::WebPageFiles()) {
        std::filesystem::copy_file(std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web" / name, web / name);
        all += (all.empty() ? "" : ", ") + name;
    }
    EXPECT_EQ(DataServer::MissingWebFiles({web, "/usr/share/javascript"}), "");
    StopListener();
    DataServer::ListenerSettings settings = listenerSettings;
    settings.webFolders = {web, "/usr/share/javascript"};
    StartListener(settings);
    const std::string cookie = SignInCookie("viewer");
    tarvo::test::ReportCapture said(Report::Level::Error);
    EXPECT_EQ(Http(Port(), "GET", "/dash/main/Q3", cookie).status, 200);

    std::filesystem::remove(web / "dashboard.js");
    const std::string missing = "the web pages' files dashboard.js are not in " + web.string();
    EXPECT_EQ(DataServer::MissingWebFiles({web, "/usr/share/javascript"}), missing);
    for (const std::string& viewer : {cookie, std::string()}) {
        const HttpAnswer answer = Http(Port(), "GET", "/dash/main/Q3", viewer);
        EXPECT_EQ(answer.status, 503);
        EXPECT_NE(answer.body.find("This server cannot show dashboards"), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find(web.string()), std::string::npos) << "no folder of the server told a browser";
        EXPECT_EQ(answer.body.find("Loading"), std::string::npos);
    }
    EXPECT_EQ(said.Texts(Report::Level::Error),
              missing + ": dashboard pages are answered with an error until they are there\n")
        << "said once while they are missing";
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", cookie).status, 200) << "the model is still served";

    // Back, and gone again: said again.
    std::filesystem::copy_file(std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web" / "dashboard.js",
                               web / "dashboard.js");
    EXPECT_EQ(Http(Port(), "GET", "/dash/main/Q3", cookie).status, 200);
    std::filesystem::remove_all(web);
    said.Clear();
    EXPECT_EQ(Http(Port(), "GET", "/dash/main/Q3", cookie).status, 503);
    EXPECT_EQ(said.Texts(Report::Level::Error),
              "the web pages' files " + all + " are not in " + web.string() +
                  ": dashboard pages are answered with an error until they are there\n");

    // No page folder found beside the server nor in its installation: both
    // places are named.
    const std::string none = DataServer::MissingWebFiles({{}, "/usr/share/javascript"});
    EXPECT_NE(none.find("are neither in "), std::string::npos) << none;
    EXPECT_NE(none.find("/share/tarvo/web"), std::string::npos) << none;
}

// A module of the page that does not come, does not read or fails while
// starting leaves no page at "Loading": the page says it could not start
// and why.
TEST_F(WebRoutes, InABrowserAPageWhoseModuleFailsSaysSo)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    struct Case {
        const char* name;
        const char* file;
        bool append;      // the text after the file's own, else in place of it
        const char* text; // "" for nothing
        const char* why;  // in what the page says
    };
    const std::vector<Case> cases = {
        {"an empty file is not served", "widgets.mjs", false, "", "Failed to fetch dynamically imported module"},
        {"a syntax error", "panes.mjs", false, "export function card( {\n", "Unexpected end of input"},
        {"a throw while starting", "layout.mjs", true, "throw new Error(\"no layout here\");\n", "no layout here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path web = tarvo::test::ScratchDir("broken-web") / "web";
        std::filesystem::create_directories(web);
        for (const std::string& name : DataServer::WebPageFiles())
            std::filesystem::copy_file(std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web" / name, web / name);
        std::ofstream(web / c.file, c.append ? std::ios::app : std::ios::trunc) << c.text;
        StopListener();
        DataServer::ListenerSettings settings = listenerSettings;
        settings.webFolders = {web, "/usr/share/javascript"};
        StartListener(settings);
        report = tarvo::test::HeadlessBrowser(
            {"start", "http://127.0.0.1:" + std::to_string(Port()) + "/dash/main/Q3", "viewer", "viewer-pw", web.string()},
            "failures_browser.py");
        simdjson::dom::parser parser;
        simdjson::dom::element page;
        std::string_view ready, text;
        ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
        ASSERT_EQ(page["page"]["ready"].get(ready), simdjson::SUCCESS) << report;
        ASSERT_EQ(page["page"]["text"].get(text), simdjson::SUCCESS) << report;
        EXPECT_EQ(ready, "error") << report;
        EXPECT_NE(text.find("The dashboard's page could not start: "), std::string_view::npos) << report;
        EXPECT_NE(text.find(c.why), std::string_view::npos) << report;
        EXPECT_EQ(text.find("Loading"), std::string_view::npos) << report;
    }
}

TEST_F(WebRoutes, AViewerOfTheGroupSeesTheDashboardAndNoOneElseDoes)
{
    // Not signed in: the sign-in page, which comes back to the dashboard.
    HttpAnswer answer = Http(Port(), "GET", "/dash/main/Q3");
    EXPECT_EQ(answer.status, 401);
    EXPECT_NE(answer.body.find("value=\"/dash/main/Q3\""), std::string::npos) << answer.body;
    EXPECT_EQ(answer.body.find("dashboard.js"), std::string::npos);

    answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "wrong"}, {"next", "/dash/main/Q3"}}));
    EXPECT_EQ(answer.status, 401);
    EXPECT_NE(answer.body.find(DataServer::kSignInRefused), std::string::npos);
    EXPECT_TRUE(SessionCookie(answer).empty());

    // Posted from another site's page: refused, whatever the password, and
    // logged with the user the form named, never its password.
    const std::string good = Form({{"user", "viewer"}, {"password", "viewer-pw"}, {"next", "/dash/main/Q3"}});
    {
        tarvo::test::ReportCapture said(Report::Level::Warning);
        answer = Http(Port(), "POST", "/ds/signin", {}, good, "Origin: http://elsewhere.example\r\n");
        const std::string warned = said.Texts(Report::Level::Warning);
        EXPECT_NE(warned.find("sign-in refused: user \"viewer\" from "), std::string::npos) << warned;
        EXPECT_NE(warned.find("a sign-in form posted from http://elsewhere.example"), std::string::npos) << warned;
        EXPECT_EQ(warned.find("viewer-pw"), std::string::npos) << warned;
    }
    EXPECT_EQ(answer.status, 403);
    EXPECT_TRUE(SessionCookie(answer).empty());
    answer = Http(Port(), "POST", "/ds/signin", {}, good, "Origin: http://127.0.0.1:1\r\n");
    EXPECT_EQ(answer.status, 403) << "another port is another site";
    answer = Http(Port(), "POST", "/ds/signin", {}, good,
                  "Origin: http://127.0.0.1:" + std::to_string(Port()) + "\r\n");
    EXPECT_EQ(answer.status, 303) << "the server's own page";
    answer = Http(Port(), "POST", "/ds/signin", {}, good);
    ASSERT_EQ(answer.status, 303);
    EXPECT_EQ(answer.headers["location"], "/dash/main/Q3");
    const std::string& set = answer.headers["set-cookie"];
    EXPECT_NE(set.find("HttpOnly"), std::string::npos) << set;
    EXPECT_NE(set.find("SameSite=Strict"), std::string::npos) << set;
    EXPECT_EQ(set.find("Secure"), std::string::npos) << "a plain listener's cookie: " << set;
    const std::string cookie = SessionCookie(answer);
    ASSERT_FALSE(cookie.empty());

    answer = Http(Port(), "GET", "/dash/main/Q3", cookie);
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("<script src=\"/web/start.js\"></script>"), std::string::npos) << answer.body;
    answer = Http(Port(), "GET", "/web/api/dash/main/Q3", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    for (const char* part : {"\"show\":\"table\"", "\"show\":\"card\"",
                             "\"show\":\"placeholder\",\"reason\":\"The published dashboard holds no records of the chart Chart1\"",
                             "\"box\":[",
                             "\"background\":\"#336699\""})
        EXPECT_NE(answer.body.find(part), std::string::npos) << part << " in " << answer.body;

    // The live sheet's rows, paged, in its column formats.
    answer = Http(Port(), "GET", "/web/api/rows/main/Q3/1?offset=0&count=2", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_NE(answer.body.find("[\"North\",\"1,234.50\"],[\"South\",\"-20.00\"]"), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find("\"more\":true"), std::string::npos);
    EXPECT_NE(answer.body.find("{\"name\":\"Amount (EUR)\",\"numeric\":true}"), std::string::npos)
        << "a column under the name the table shows: " << answer.body;
    answer = Http(Port(), "GET", "/web/api/rows/main/Q3/1?offset=2&count=2", cookie);
    EXPECT_NE(answer.body.find("[[\"East\",\"7.00\"]],\"more\":false"), std::string::npos) << answer.body;
    for (const char* target : {"/web/api/rows/main/Q3/3", "/web/api/rows/main/Q3/99", "/web/api/rows/main/Q3/1?count=100000",
                               "/web/api/rows/main/Q3/1?offset=-1"})
        EXPECT_GE(Http(Port(), "GET", target, cookie).status, 400) << target;

    // Another group's dashboard, a damaged document, a missing one.
    EXPECT_EQ(Http(Port(), "GET", "/dash/other/Secret", cookie).status, 403);
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/other/Secret", cookie).status, 403);
    EXPECT_EQ(Http(Port(), "GET", "/web/api/rows/other/Secret/1", cookie).status, 403);
    answer = Http(Port(), "GET", "/web/api/dash/main/Broken", cookie);
    EXPECT_EQ(answer.status, 422);
    EXPECT_NE(answer.body.find("does not read"), std::string::npos) << answer.body;
    EXPECT_EQ(Http(Port(), "GET", "/dash/main/Nothing", cookie).status, 404);
    // An older document: what it lacks is said per pane; its picture is served.
    answer = Http(Port(), "GET", "/web/api/dash/main/Older", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    for (const char* part : {"\"show\":\"unavailable\"", "\"show\":\"picture\",\"reason\":\"\",\"asset\":\"logo.png\"",
                             "\"type\":\"Radar\",\"sheet\":\"\","})
        EXPECT_NE(answer.body.find(part), std::string::npos) << part << " in " << answer.body;
    EXPECT_EQ(Http(Port(), "GET", "/web/api/rows/main/Older/1", cookie).status, 409);
    answer = Http(Port(), "GET", "/web/api/asset/main/Older/logo.png", cookie);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "\x89PNG-bytes");
    EXPECT_EQ(answer.headers["content-type"], "image/png");
    EXPECT_EQ(Http(Port(), "GET", "/web/api/asset/main/Older/other.png", cookie).status, 404);
    EXPECT_EQ(Http(Port(), "GET", "/web/api/asset/main/Older/logo.png").status, 401);

    const std::string outsider = SignInCookie("outsider");
    EXPECT_EQ(Http(Port(), "GET", "/dash/main/Q3", outsider).status, 403);
    EXPECT_EQ(Http(Port(), "GET", "/dash/other/Secret", outsider).status, 200);

    // Signing out ends that session only.
    EXPECT_EQ(Http(Port(), "GET", "/ds/?plindo=logout", cookie).status, 200);
    EXPECT_EQ(Http(Port(), "GET", "/dash/main/Q3", cookie).status, 401);
    EXPECT_EQ(Http(Port(), "GET", "/dash/other/Secret", outsider).status, 200);
}

// Signed in without a page to go on to, and back on the sign-in address
// later, a browser is shown its account and the dashboards of its groups as
// links, never another group's, and a way to sign out; an account of a
// group with none is told so.
// What a viewer's page asks for records its dashboard as viewed, where
// every server on the store reads it (a server that starts reads those
// tables first); a request refused records nothing.
TEST_F(WebRoutes, AViewersRequestsRecordTheDashboardAsViewedOnTheStore)
{
    const auto viewed = [&](const std::string& group, const std::string& name) {
        for (const DataServer::DashboardEntry& entry : Served().Dashboards())
            if (entry.group == group && entry.name == name)
                return entry.viewed;
        return int64_t(-1);
    };
    ASSERT_EQ(viewed("main", "Q3"), 0);
    const std::string cookie = SignInCookie("viewer");
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/other/Secret", cookie).status, 403);
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3").status, 401);
    EXPECT_EQ(viewed("other", "Secret"), 0) << "refused: not viewed";
    EXPECT_EQ(viewed("main", "Q3"), 0) << "not signed in: not viewed";
    const int64_t before = int64_t(std::time(nullptr));
    ASSERT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", cookie).status, 200);
    const int64_t after = int64_t(std::time(nullptr));
    EXPECT_GE(viewed("main", "Q3"), before);
    EXPECT_LE(viewed("main", "Q3"), after);
    EXPECT_EQ(viewed("main", "Older"), 0) << "only the dashboard asked for";
}

TEST_F(WebRoutes, ASignedInBrowserIsShownTheDashboardsOfItsGroups)
{
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Year & <Plan>", Document("main", "Sales"), {}, error)) << error;
    ASSERT_TRUE(store.AddGroup("empty", error)) << error;
    ASSERT_TRUE(SaveReader(store, "lonely", "empty", error)) << error;
    const HttpAnswer signedIn =
        Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}}));
    // The sign-in leads to the page a reload shows again, sending nothing.
    ASSERT_EQ(signedIn.status, 303) << signedIn.body;
    EXPECT_EQ(signedIn.headers.at("location"), "/ds/");
    const std::string cookie = SessionCookie(signedIn);
    const HttpAnswer again = Http(Port(), "GET", "/ds/", cookie);
    ASSERT_EQ(again.status, 200);
    {
        const HttpAnswer* page = &again;
        for (const char* part : {"You are signed in as viewer.", "<a href=\"/dash/main/Q3\">Q3</a>",
                                 "<a href=\"/dash/main/Older\">Older</a>",
                                 "<a href=\"/dash/main/Year%20%26%20%3CPlan%3E\">Year &amp; &lt;Plan&gt;</a>",
                                 "href=\"/ds/?plindo=logout\""})
            EXPECT_NE(page->body.find(part), std::string::npos) << part << " in " << page->body;
        EXPECT_EQ(page->body.find("Secret"), std::string::npos) << "another group's dashboard: " << page->body;
    }
    EXPECT_EQ(Http(Port(), "GET", "/dash/main/Year%20%26%20%3CPlan%3E", cookie).status, 200);
    // Not signed in, or signed out: the sign-in form.
    for (const std::string& who : {std::string(), std::string("tarvo_session=forged")})
        EXPECT_NE(Http(Port(), "GET", "/ds/", who).body.find("id=\"signin\""), std::string::npos) << who;
    EXPECT_EQ(Http(Port(), "GET", "/ds/?plindo=logout", cookie).status, 200);
    EXPECT_NE(Http(Port(), "GET", "/ds/", cookie).body.find("id=\"signin\""), std::string::npos);
    const HttpAnswer lonely = Http(Port(), "GET", "/ds/", SessionCookie(Http(Port(), "POST", "/ds/signin", {},
                                                                         Form({{"user", "lonely"}, {"password", "lonely-pw"}}))));
    EXPECT_NE(lonely.body.find("No dashboard is published to your groups yet."), std::string::npos) << lonely.body;
}

// One reader's crowd of page requests takes only its account's share of the
// workers: another signed-in reader's page is answered while most of the
// crowd still waits, and every request of the crowd is answered in the end.
TEST_F(WebRoutes, OneReadersCrowdOfPagesLeavesOtherReadersAWorker)
{
    std::string error;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 60000; ++i)
        rows.push_back({"R" + std::to_string(i % 997), std::to_string(i) + ".5"});
    ASSERT_TRUE(store.WriteTable("main", "Big", dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat}, rows),
                                 true, error))
        << error;
    ASSERT_TRUE(store.PutDashboard("main", "BigBoard", Document("main", "Big"), {}, error)) << error;
    ASSERT_TRUE(SaveReader(store, "second", "main", error)) << error;
    const std::string crowdCookie = SignInCookie("viewer");
    const std::string secondCookie = SignInCookie("second");
    const std::string deep = "/web/api/rows/main/BigBoard/1?offset=59000&count=500";
    ASSERT_EQ(Http(Port(), "GET", deep, crowdCookie).status, 200);
    constexpr int kCrowd = 40;
    std::atomic<int> answered{0};
    std::vector<int> statuses(kCrowd, 0);
    std::vector<std::thread> crowd;
    for (int i = 0; i < kCrowd; ++i)
        crowd.emplace_back([&, i] {
            statuses[size_t(i)] = Http(Port(), "GET", deep, crowdCookie).status;
            ++answered;
        });
    // The crowd is being served, one after another in its account's turn.
    const auto served = std::chrono::steady_clock::now() + 60s;
    while (answered.load() == 0 && std::chrono::steady_clock::now() < served)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(answered.load(), 0) << "none of the crowd was answered";
    const HttpAnswer other = Http(Port(), "GET", "/web/api/rows/main/Q3/1?offset=0&count=2", secondCookie);
    const int crowdDone = answered.load();
    EXPECT_EQ(other.status, 200) << other.body;
    EXPECT_NE(other.body.find("North"), std::string::npos) << other.body;
    for (std::thread& t : crowd)
        t.join();
    EXPECT_LT(crowdDone, kCrowd / 2) << "the other reader waited for the crowd";
    for (int status : statuses)
        EXPECT_EQ(status, 200);
}

// A crowd of browsers on a dashboard just published, far more requests
// than the connection cap: those waiting for their account's turn or for
// the one making of the charts they all ask for hold no connection's room,
// so none is turned away, and all get the same chart.
TEST_F(WebRoutes, ACrowdOfPaneRequestsOnAFreshDashboardIsNotTurnedAway)
{
    StopListener();
    DataServer::ListenerSettings capped = listenerSettings;
    capped.maxConnections = 8;
    StartListener(capped);
    std::string error;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 200000; ++i)
        rows.push_back({"R" + std::to_string(i % 7), std::to_string(i % 1000) + ".5"});
    ASSERT_TRUE(store.WriteTable("main", "Sales", dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat}, rows),
                                 true, error))
        << error;
    ASSERT_TRUE(store.PutDashboard("main", "Fresh", BarChartDocument("main", "=Sales!B:B", "=Sales!A:A"), {}, error))
        << error;
    std::vector<std::string> cookies = {SignInCookie("viewer")};
    for (const char* reader : {"second", "third", "fourth"}) {
        ASSERT_TRUE(SaveReader(store, reader, "main", error)) << error;
        cookies.push_back(SignInCookie(reader));
    }
    constexpr int kPerReader = 12;
    std::vector<HttpAnswer> answers(cookies.size() * kPerReader);
    std::vector<std::thread> crowd;
    for (size_t i = 0; i < answers.size(); ++i)
        crowd.emplace_back([&, i] {
            answers[i] = Http(Port(), "GET", "/web/api/chart/main/Fresh/1", cookies[i % cookies.size()]);
        });
    for (std::thread& t : crowd)
        t.join();
    for (const HttpAnswer& answer : answers) {
        EXPECT_EQ(answer.status, 200) << answer.body;
        EXPECT_TRUE(answer.body == answers[0].body) << "one chart for all";
    }
    EXPECT_NE(answers[0].body.find("\"labels\":[\"R0\""), std::string::npos) << answers[0].body.substr(0, 200);
}

TEST_F(WebRoutes, ChartPanesGetTheirSeriesAndFollowTheTablesTheyRead)
{
    const auto publish = [&](const std::string& values) {
        std::string error;
        ASSERT_TRUE(store.PutDashboard("main", "Charts", BarChartDocument("main", values, "=Sales!A:A"), {}, error))
            << error;
    };
    publish("=Sales!B:B");
    const std::string chart = "/web/api/chart/main/Charts/1";
    EXPECT_EQ(Http(Port(), "GET", chart).status, 401) << "signed in only";
    EXPECT_EQ(Http(Port(), "GET", chart, SignInCookie("outsider")).status, 403);
    const std::string cookie = SignInCookie("viewer");
    for (const char* target : {"/web/api/chart/main/Charts/2", "/web/api/chart/main/Charts/9",
                               "/web/api/chart/main/Charts/x1", "/web/api/chart/main/Charts/-1",
                               "/web/api/chart/main/Nowhere/1"})
        EXPECT_EQ(Http(Port(), "GET", target, cookie).status, 404) << target;
    HttpAnswer answer = Http(Port(), "GET", "/web/api/dash/main/Charts", cookie);
    EXPECT_NE(answer.body.find("\"show\":\"chart\""), std::string::npos) << answer.body;
    answer = Http(Port(), "GET", chart, cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_NE(answer.body.find("\"y\":[1234.5,-20,7]"), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find("\"labels\":[\"North\",\"South\",\"East\"]"), std::string::npos) << answer.body;

    // Rows appended to the table it reads: the next request shows them.
    std::string error;
    const int64_t version = store.DataVersion("main");
    ASSERT_TRUE(store.WriteTable("main", "Sales", dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat},
                                                                   {{"West", "99"}}),
                                 false, error))
        << error;
    EXPECT_GT(store.DataVersion("main"), version);
    EXPECT_EQ(store.DataVersion("other"), 0) << "each group has its own version";
    answer = Http(Port(), "GET", chart, cookie);
    EXPECT_NE(answer.body.find("\"y\":[1234.5,-20,7,99]"), std::string::npos) << answer.body;
    // The dashboard published again: its new links.
    publish("=Sales!A:A");
    answer = Http(Port(), "GET", chart, cookie);
    EXPECT_NE(answer.body.find("\"y\":[null,null,null,null]"), std::string::npos) << answer.body;
}

// A chart whose rows cannot be read says why on its pane, and the log's
// line names the viewer whose page load made it.
TEST_F(WebRoutes, AChartWhoseRowsCannotBeReadIsLoggedWithItsViewer)
{
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Elsewhere", BarChartDocument("other", "=Sales!B:B", "=Sales!A:A"), {}, error))
        << error;
    const std::string cookie = SignInCookie("viewer");
    tarvo::test::ReportCapture said(Report::Level::Error);
    const HttpAnswer answer = Http(Port(), "GET", "/web/api/chart/main/Elsewhere/1", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_NE(answer.body.find("come from another database"), std::string::npos) << answer.body;
    const std::string log = said.Texts(Report::Level::Error);
    EXPECT_NE(log.find("request failed: \"web charts of ma...\" of user \"viewer\": \"The rows of Sales come from "
                       "another database"),
              std::string::npos)
        << log;
}

TEST_F(WebRoutes, AnAccountHasManySessionsAndOldCookiesStayValid)
{
    // Two program sign-ins: the second never ends the first one's cookie.
    std::vector<std::string> cookies;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Connect());
        const dstest::Answer answer = SignIn("viewer", "viewer-pw");
        ASSERT_TRUE(answer.ok) << answer.detail;
        std::string cookie;
        ASSERT_TRUE(answer.reply->GetString("C", cookie));
        cookies.push_back(cookie);
    }
    // The store keeps digests only.
    DataServer::SessionRecord session;
    EXPECT_FALSE(store.FindSession(cookies[0], std::time(nullptr), session));
    EXPECT_TRUE(store.FindSession(DataServer::TokenDigest(cookies[0]), std::time(nullptr), session));
    EXPECT_EQ(session.kind, 'P');
    EXPECT_FALSE(store.FindSession(DataServer::TokenDigest(cookies[0]), session.expires, session)) << "expired";
    // A cookie an older server kept in the account itself.
    DataServer::UserRecord viewer;
    ASSERT_TRUE(store.FindUser("viewer", viewer));
    viewer.cookieHash = DataServer::TokenDigest("cookie-of-an-older-server");
    std::string error;
    ASSERT_TRUE(store.SaveUser(viewer, error)) << error;
    cookies.push_back("cookie-of-an-older-server");
    const auto cookieSignIn = [&](const std::string& cookie) {
        EXPECT_TRUE(Connect());
        ByteStream request;
        request.AddUInt8("H", 201);
        request.AddString("E", "viewer@example.org");
        request.AddString("C", cookie);
        return Ask("STAT", std::move(request)).ok;
    };
    for (const std::string& cookie : cookies)
        EXPECT_TRUE(cookieSignIn(cookie)) << cookie;
    // A session cookie is used once: the sign-in hands out its successor.
    EXPECT_FALSE(cookieSignIn(cookies[0]));
    EXPECT_FALSE(cookieSignIn("a-guess"));
    // A browser's session is not the program's cookie.
    const std::string browser = SignInCookie("viewer");
    EXPECT_FALSE(cookieSignIn(browser.substr(browser.find('=') + 1)));
}

// A sign-in past an account's bound of browser sessions ends its oldest:
// that browser's next page says why it must sign in again, and the log says
// which account's sign-in ended one. The other sessions stay signed in.
TEST_F(WebRoutes, ABrowserSessionALaterSignInEndedIsToldWhy)
{
    ServeSourcePage();
    const std::string oldest = SignInCookie("viewer");
    const std::string next = SignInCookie("viewer");
    ASSERT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", oldest).status, 200);
    tarvo::test::ReportCapture said(Report::Level::Info);
    for (size_t i = 2; i < DataServer::kMaxSessionsOfKind; ++i)
        ASSERT_FALSE(SignInCookie("viewer").empty());
    EXPECT_EQ(said.Texts(Report::Level::Info).find("ended its oldest"), std::string::npos) << "none past the bound yet";
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", oldest).status, 200);
    ASSERT_FALSE(SignInCookie("viewer").empty());
    const std::string info = said.Texts(Report::Level::Info);
    EXPECT_NE(info.find("the sign-in of \"viewer\" ended its oldest browser session: an account keeps at most 32"),
              std::string::npos)
        << info;
    const std::string why = "Signed out: this account has signed in elsewhere 32 times since";
    for (const char* target : {"/web/api/dash/main/Q3", "/dash/main/Q3", "/ds/"}) {
        const HttpAnswer answer = Http(Port(), "GET", target, oldest);
        EXPECT_EQ(answer.status, std::string(target) == "/ds/" ? 200 : 401) << target;
        EXPECT_NE(answer.body.find(why), std::string::npos) << target << ": " << answer.body;
    }
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", next).status, 200) << "the next oldest stays";
    // A browser that never signed in, or signed out itself, is asked as before.
    for (const std::string& cookie : {std::string(), std::string("tarvo_session=made-up")}) {
        const HttpAnswer answer = Http(Port(), "GET", "/web/api/dash/main/Q3", cookie);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.body.find("Signed out"), std::string::npos) << answer.body;
    }
}

TEST_F(WebRoutes, TheBrowserSignInSignsInTheProgramWaitingWithItsStamp)
{
    StopListener();
    DataServer::ServerSettings settings;
    settings.dataFolder = folder;
    settings.browserSignIn = true;
    core = std::make_unique<DataServer::ServerCore>(Served(), settings);
    StartListener(listenerSettings);
    ASSERT_TRUE(Connect());
    std::string stamp;
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(lastStatus, 2) << "the server asks for the browser sign-in";
        stamp = loginStamp;
    }
    const std::string query = Form({{"plindo", stamp}});
    HttpAnswer answer = Http(Port(), "GET", "/ds/?" + query);
    ASSERT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("value=\"" + DataServer::HtmlEscape(stamp) + "\""), std::string::npos) << answer.body;

    // A wrong password leaves the program waiting.
    answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "x"}, {"stamp", stamp}}));
    EXPECT_EQ(answer.status, 401);
    EXPECT_NE(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn);

    answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}, {"stamp", stamp}}));
    ASSERT_EQ(answer.status, 303);
    EXPECT_FALSE(SessionCookie(answer).empty()) << "the browser is signed in too";
    const HttpAnswer led = Http(Port(), "GET", answer.headers["location"], SessionCookie(answer));
    EXPECT_NE(led.body.find("return to Tarvo"), std::string::npos) << answer.headers["location"] << ": " << led.body;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (ServerConnect::m_status.load() != ServerConnect::kStatusSignedIn && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn) << "the program's connection is signed in";
    // As the viewer: the connection lists the viewer's group only.
    ByteStream list;
    list.AddUInt8("Access", 0);
    const dstest::Answer tables = Ask("GTL", std::move(list));
    ASSERT_TRUE(tables.ok) << tables.detail;
    std::vector<ByteStream> connections;
    ASSERT_TRUE(tables.reply->GetStreamVector("Connections", connections));
    ASSERT_EQ(connections.size(), 1u);
    std::vector<std::string> groups;
    connections[0].GetStringVector("DBList", groups);
    EXPECT_EQ(groups, std::vector<std::string>{"main"});

    // The stamp is used up.
    answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "outsider"}, {"password", "outsider-pw"}, {"stamp", stamp}}));
    EXPECT_EQ(answer.status, 303);
    const HttpAnswer late = Http(Port(), "GET", answer.headers["location"], SessionCookie(answer));
    EXPECT_NE(late.body.find("no longer waiting"), std::string::npos) << late.body;
    EXPECT_EQ(Http(Port(), "GET", answer.headers["location"]).body.find("no longer waiting"), std::string::npos)
        << "a browser that is not signed in is asked to sign in";
}

TEST_F(WebRoutes, TheConnectionCapAndTheThrottleCoverThePages)
{
    // Failed sign-ins from one address: the fourth answer waits.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "no"}})).status, 401);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "no"}})).status, 401);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms) << "the throttle's wait";

    StopListener();
    DataServer::ListenerSettings capped = listenerSettings;
    capped.maxConnections = 1;
    StartListener(capped);
    // A program signed in fills the cap; a connection not signed in would not.
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Http(Port(), "GET", "/ds/").status, 200) << "a stranger's websocket takes no signed-in room";
    ASSERT_TRUE(SignIn("viewer", "viewer-pw").ok);
    EXPECT_EQ(Http(Port(), "GET", "/ds/").status, 503);
    client->Disconnect();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    while ((status = Http(Port(), "GET", "/ds/").status) != 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(status, 200) << "served again once the websocket closed";
}

// A sign-in on the page while another program holds the store's file says
// the store is unavailable, not that the password was wrong, and counts no
// failure against the name or the address.
TEST_F(WebRoutes, ASignInDuringAStoreOutageSaysSoAndCountsNoFailure)
{
    // A page served before: the store is known to answer.
    const std::string viewer = SignInCookie("viewer");
    ASSERT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", viewer).status, 200);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const std::string shm = (folder / "tarvo.sqlite-shm").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The locks every reader of the file takes, held by another process.
        const int fd = ::open(shm.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 120;
        lock.l_len = 8;
        bool held = false;
        for (int attempt = 0; attempt < 500 && fd >= 0 && !held; ++attempt) {
            held = ::fcntl(fd, F_SETLK, &lock) == 0;
            if (!held)
                ::usleep(10000);
        }
        const char answer = held ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    const bool told = ::read(ready[0], &held, 1) == 1;
    tarvo::test::ReportCapture said(Report::Level::Info);
    const HttpAnswer answer =
        told && held == 'y' ? Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}}))
                            : HttpAnswer{};
    const std::string duringOutage = said.Texts(Report::Level::Error);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(held, 'y') << "the file's locks could not be taken";
    EXPECT_EQ(answer.status, 503) << answer.body;
    EXPECT_NE(answer.body.find("The store is unavailable"), std::string::npos) << answer.body;
    EXPECT_EQ(answer.body.find(DataServer::kSignInRefused), std::string::npos) << answer.body;
    EXPECT_EQ(core->throttle().Entries(), 0u) << "no failure was counted";
    EXPECT_NE(duringOutage.find("store outage: The store is unavailable"), std::string::npos) << duringOutage;
    EXPECT_EQ(said.Texts(Report::Level::Info).find("store recovered"), std::string::npos)
        << "the page that said the outage says no recovery";
    // The store answers again: the same sign-in goes through, and the log
    // says the store is back once.
    EXPECT_EQ(Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}})).status, 303);
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", viewer).status, 200);
    const std::string info = said.Texts(Report::Level::Info);
    const size_t recovered = info.find("store recovered: requests reach it again");
    EXPECT_NE(recovered, std::string::npos) << info;
    EXPECT_EQ(info.find("store recovered", recovered + 1), std::string::npos) << "said once: " << info;
}

TEST_F(WebRoutes, WidgetValuesAreKeptForTheirBrowserSessionAlone)
{
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Widgets", WidgetDocument(), {{"asset", "logo.png", "\x89PNG-bytes"}}, error))
        << error;
    const std::string first = SignInCookie("viewer"), second = SignInCookie("viewer");
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    const std::string dash = "/web/api/dash/main/Widgets", post = "/web/api/widget/main/Widgets";
    HttpAnswer answer = Http(Port(), "GET", dash, first);
    ASSERT_EQ(answer.status, 200) << answer.body;
    for (const char* part : {"\"show\":\"widget\",\"reason\":\"\"", "\"kind\":\"Slider - Integer\"", "\"value\":\"30\"",
                             "\"kind\":\"Text - Search Box\"", "\"link\":\"https://example.org/x\""})
        EXPECT_NE(answer.body.find(part), std::string::npos) << part << " in " << answer.body;
    EXPECT_EQ(answer.body.find("javascript:"), std::string::npos) << "a script link is not followed: " << answer.body;

    // The first session moves the slider; the second keeps its own value.
    answer = Http(Port(), "POST", post, first, Form({{"pane", "Pane_S"}, {"value", "80"}}),
                  "Origin: http://127.0.0.1:" + std::to_string(Port()) + "\r\n");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_NE(answer.body.find("\"redraw\":["), std::string::npos) << answer.body;
    EXPECT_NE(Http(Port(), "GET", dash, first).body.find("\"value\":\"80\""), std::string::npos);
    EXPECT_NE(Http(Port(), "GET", dash, second).body.find("\"value\":\"30\""), std::string::npos);
    EXPECT_EQ(Http(Port(), "POST", post, second, Form({{"pane", "Pane_T"}, {"value", "north"}})).status, 200);
    EXPECT_EQ(Http(Port(), "GET", dash, first).body.find("\"value\":\"north\""), std::string::npos);

    // What is refused, and the value it leaves.
    struct Case {
        const char* name;
        std::string method, target, cookie, body, headers;
        int status;
    };
    const std::string slider = Form({{"pane", "Pane_S"}, {"value", "5"}});
    const Case cases[] = {
        {"no session", "POST", post, "", slider, "", 401},
        {"another site's page", "POST", post, first, slider, "Origin: http://elsewhere.example\r\n", 403},
        {"another group's dashboard", "POST", "/web/api/widget/other/Secret", first, slider, "", 403},
        {"a dashboard that is not there", "POST", "/web/api/widget/main/Nothing", first, slider, "", 404},
        {"a pane that is no widget", "POST", post, first, Form({{"pane", "Pane_C"}, {"value", "5"}}), "", 404},
        {"an image button", "POST", post, first, Form({{"pane", "Pane_Web"}, {"value", "5"}}), "", 404},
        {"no pane", "POST", post, first, Form({{"value", "5"}}), "", 404},
        {"a value too long", "POST", post, first,
         Form({{"pane", "Pane_T"}, {"value", std::string(DataServer::SessionWidgets::kMaxWidgetValueBytes + 1, '7')}}), "",
         400},
        {"a read", "GET", post, first, "", "", 405},
        // The integer slider moves over the whole numbers from 0 to 100.
        {"a slider past its greatest", "POST", post, first, Form({{"pane", "Pane_S"}, {"value", "101"}}), "", 400},
        {"a slider below its least", "POST", post, first, Form({{"pane", "Pane_S"}, {"value", "-1"}}), "", 400},
        {"a slider given a word", "POST", post, first, Form({{"pane", "Pane_S"}, {"value", "abc"}}), "", 400},
        {"a slider given nothing", "POST", post, first, Form({{"pane", "Pane_S"}, {"value", ""}}), "", 400},
        {"a fraction on an integer slider", "POST", post, first, Form({{"pane", "Pane_S"}, {"value", "12.5"}}), "",
         400},
        {"a number with more after it", "POST", post, first, Form({{"pane", "Pane_S"}, {"value", "12 or so"}}), "", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Http(Port(), c.method, c.target, c.cookie, c.body, c.headers).status, c.status);
    }
    EXPECT_NE(Http(Port(), "GET", dash, first).body.find("\"value\":\"80\""), std::string::npos) << "nothing changed";
    const HttpAnswer refused = Http(Port(), "POST", post, first, Form({{"pane", "Pane_S"}, {"value", "500"}}));
    EXPECT_NE(refused.body.find("The slider's value must be a whole number from 0 to 100"), std::string::npos)
        << refused.body;
    // Its least and greatest are its own.
    for (const char* edge : {"0", "100"}) {
        SCOPED_TRACE(edge);
        EXPECT_EQ(Http(Port(), "POST", post, first, Form({{"pane", "Pane_S"}, {"value", edge}})).status, 200);
        EXPECT_NE(Http(Port(), "GET", dash, first).body.find("\"value\":\"" + std::string(edge) + "\""),
                  std::string::npos);
    }
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", first).status, 200) << "the server goes on serving";
}

// A slider's posted value is taken as the program's slider takes one: a
// plain decimal number (no exponent, nothing after it) within the bounds as
// the program reads them, each bound alone and swapped when they are the
// wrong way round, or the stored position wherever it lies; the value kept
// is the one the program's slider gives its formulas.
TEST_F(WebRoutes, ASlidersValueIsTakenAsTheProgramsSliderTakesIt)
{
    const auto slider = [](const std::string& name, const std::string& type, std::vector<std::vector<std::string>> grid) {
        return WidgetOf(name, type, "", std::move(grid));
    };
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Sliders",
                                   PanesDocument(Streams(Pane("Dashboard", "800", "400", "x", -1),
                                                         slider("Pane_Tab", "Slider", {{"0"}, {"5"}, {"0\t"}, {"40"}}),
                                                         slider("Pane_Swap", "Slider", {{"0"}, {"5"}, {"100"}, {"-10"}}),
                                                         slider("Pane_Far", "Slider - Integer", {{"0"}, {"150"}, {"0"}, {"100"}}),
                                                         slider("Pane_Bare", "Slider - Integer", {}))),
                                   {}, error))
        << error;
    const std::string cookie = SignInCookie("viewer"), post = "/web/api/widget/main/Sliders";
    const struct {
        const char* pane;
        std::string value;
        int status;
        std::string kept; // "" for refused
    } cases[] = {
        {"Pane_Tab", "0", 200, "0"},
        {"Pane_Tab", "40", 200, "40"},
        {"Pane_Tab", "12.5", 200, "12.5"},
        {"Pane_Tab", "41", 400, ""},
        {"Pane_Tab", "-5", 400, ""},
        {"Pane_Tab", "100.5", 400, ""},
        {"Pane_Tab", "1e9", 400, ""},
        {"Pane_Tab", "1e1", 400, ""},
        {"Pane_Tab", "0x10", 400, ""},
        {"Pane_Tab", "5\t", 400, ""},
        {"Pane_Tab", " 5", 400, ""},
        {"Pane_Tab", "inf", 400, ""},
        {"Pane_Tab", "nan", 400, ""},
        {"Pane_Swap", "-10", 200, "-10"},
        {"Pane_Swap", "-5", 200, "-5"},
        {"Pane_Swap", "100", 200, "100"},
        {"Pane_Swap", "101", 400, ""},
        {"Pane_Far", "150", 200, "150"}, // the stored position
        {"Pane_Far", "100", 200, "100"},
        {"Pane_Far", "120", 400, ""},
        {"Pane_Far", "2.5", 400, ""},
        {"Pane_Bare", "0", 200, "0"},
        {"Pane_Bare", "100", 200, "100"},
        {"Pane_Bare", "500", 400, ""},
        {"Pane_Bare", "+7", 200, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pane) + " at " + c.value);
        const HttpAnswer answer = Http(Port(), "POST", post, cookie, Form({{"pane", c.pane}, {"value", c.value}}));
        ASSERT_EQ(answer.status, c.status) << answer.body;
        if (c.status != 200) {
            EXPECT_NE(answer.body.find("The slider's value must be"), std::string::npos) << answer.body;
            continue;
        }
        const HttpAnswer page = Http(Port(), "GET", "/web/api/dash/main/Sliders", cookie);
        ASSERT_EQ(page.status, 200) << page.body;
        simdjson::dom::parser parser;
        simdjson::dom::element model;
        ASSERT_EQ(parser.parse(page.body).get(model), simdjson::SUCCESS) << page.body;
        std::string kept = "(none)";
        for (simdjson::dom::element pane : model["panes"].get_array()) {
            std::string_view name, value;
            if (pane["name"].get(name) == simdjson::SUCCESS && name == c.pane &&
                pane["widget"]["value"].get(value) == simdjson::SUCCESS)
                kept = std::string(value);
        }
        EXPECT_EQ(kept, c.kept);
    }
    // The refusal names the bounds the program's slider moves over.
    const HttpAnswer refused = Http(Port(), "POST", post, cookie, Form({{"pane", "Pane_Swap"}, {"value", "1e9"}}));
    EXPECT_NE(refused.body.find("from -10 to 100"), std::string::npos) << refused.body;
}

// A document of combos over the live sheet Sales (SalesRows) and a sheet of
// the document that is not live, beside search boxes, date ranges and a
// check list, a table and a chart of the sheet.
// Region text, Amount a real number, Units whole numbers, When date-times
// and Day dates written as text, a day apart from row to row but the last.
MiniFrad SalesRows()
{
    return dstest::MakeTable({"Region", "Amount", "Units", "When", "Day"},
                             {TypeText, TypeBigFloat, TypeInt, TypeDatetime, TypeText},
                             {{"North", "1234.5", "3", "2024-01-01", "1/1/2024"},
                              {"South", "-20", "1", "2024-01-02", "1/2/2024"},
                              {"North", "7", "3", "2024-01-03", "1/3/2024"},
                              {"East", "7", "2", "2024-02-01", "2/1/2024"}});
}

std::string ComboDocument()
{
    const auto widget = [](const std::string& name, const std::string& type, const std::string& column,
                           const std::vector<std::vector<std::string>>& grid) {
        return WidgetPane(name, type, column, grid);
    };
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Sales");
    nodes.push_back(GraphNode("Local", 0, 1, "", {}));
    BarChartData bar;
    bar.Values = "=Sales!B:B";
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("Chart1", ChartEntry("Bar", ChartBase("Bar", "Amounts"), std::vector<BarChartData>{bar}, BarChartFormat()));
    return DocumentBytes(
        Streams(Pane("Dashboard", "800", "400", "x", -1), widget("Pane_Region", "Combo - Auto Filter", "Sales!A:A", {}),
                widget("Pane_Amount", "Combo - Auto Filter", "Sales!B:B", {}),
                widget("Pane_Units", "Checkbox Combo - Auto Filter", "Sales!C:C", {}),
                widget("Pane_Range", "Combo - Auto Filter", "Sales!A1:A3", {}),
                widget("Pane_Beyond", "Combo - Auto Filter", "Sales!Z:Z", {}),
                widget("Pane_Local", "Combo - Auto Filter", "Local!A:A", {}),
                widget("Pane_LocalChecks", "Checkbox Combo - Auto Filter", "Local!A:A", {}),
                widget("Pane_Set", "Combo - Set Filters", "Sales!A:A", {{"North", "=Sales!A:A"}, {"South", ""}}),
                widget("Pane_SetAlone", "Combo - Set Filters", "", {{"North"}, {"South"}}),
                widget("Pane_Switch", "Combo - Column Switcher", "", {}),
                widget("Pane_Search", "Text - Search Box", "Sales!A:A", {}),
                widget("Pane_Regions", "Checkbox Combo - Auto Filter", "Sales!A:A", {}),
                widget("Pane_Dates", "Date Range", "Sales!D:D", {{"1/1/2024"}, {"2/1/2024"}}),
                widget("Pane_Moments", "Date & Time Range", "Sales!D:D", {}),
                widget("Pane_Days", "Date Range", "Sales!E:E", {}),
                widget("Pane_Loose", "Text - Search Box", "", {}),
                Pane("Pane_Table", "*", "*", "", 0, "DataFrame", "Sales"), Pane("Pane_Chart", "*", "*", "", 0, "Bar", "Chart1")),
        std::move(nodes), std::move(sheets));
}

// Squares side by side, one for each key, as the program caches the
// features of a shape layer.
std::string SquaresCache(const std::vector<std::string>& keys)
{
    AppCore::Geo2DModel model;
    for (size_t i = 0; i < keys.size(); ++i) {
        AppCore::Geo2DShapeGeometry square;
        square.Type = 1;
        const float left = float(i) * 20.0f, right = left + 16.0f;
        square.Verts = {{left, 0, float(i)}, {right, 0, float(i)}, {right, 16, float(i)}, {left, 16, float(i)}};
        square.Inds = {0, 1, 2, 0, 2, 3};
        const float bounds[4] = {left, 0, right, 16};
        std::copy(std::begin(bounds), std::end(bounds), square.Bounds);
        model.Shapes.push_back(square);
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarvo_web_steps_" + std::to_string(::getpid()) + ".geo");
    EXPECT_TRUE(GeoWriteCache(path.string(), model, "squares.shp", "Map", 0, keys, "Code"));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// Two squares side by side keyed A and B.
std::string TwoSquaresCache()
{
    return SquaresCache({"A", "B"});
}

// The live sheet Visits: the value of the regions A and B at steps 1 to 3,
// A below B at steps 1 and 3 and above it at step 2.
MiniFrad VisitsRows()
{
    return dstest::MakeTable({"Key", "Value", "Step"}, {TypeText, TypeBigFloat, TypeInt},
                             {{"A", "10", "1"}, {"B", "20", "1"}, {"A", "30", "2"}, {"B", "0", "2"},
                              {"A", "1", "3"}, {"B", "3", "3"}});
}

// A page as a person uses it: a search box, an auto-filter combo, a check
// list and a date range over Sales above its table, a map of Visits by step and the same map without
// its steps.
std::string PageDocument()
{
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Sales");
    AddLiveSheet(nodes, "Visits", "main", "SELECT * FROM Visits");
    Geo2DShapeLayerData layer;
    layer.Locations = "=Visits!A:A";
    layer.ColorValues = "=Visits!B:B";
    layer.TimeValues = "=Visits!C:C";
    layer.ShapeColor = 0x808080;
    Geo2DData stepped, still;
    stepped.ShapeLayerData = {layer};
    layer.TimeValues.clear();
    still.ShapeLayerData = {layer};
    ChartBase details("Geo2D", "Visits");
    details.ColorTheme = {0x000000, 0x550000, 0xAA0000, 0xFF0000};
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("Map", ChartEntry("Geo2D", details, std::vector<Geo2DData>{stepped}, Geo2DFormat()));
    sheets.emplace_back("Still", ChartEntry("Geo2D", details, std::vector<Geo2DData>{still}, Geo2DFormat()));
    ByteStream frame, plain;
    plain.AddString("Code", "");
    frame.AddStreamVector("ColFormat", Streams(std::move(plain)));
    sheets.emplace_back("Sales", std::move(frame));
    return DocumentBytes(Streams(Pane("Dashboard", "1000", "600", "y", -1), Pane("Top", "*", "120", "x", 0),
                                 WidgetPane("Pane_Search", "Text - Search Box", "Sales!A:A", {}, 1),
                                 WidgetPane("Pane_Region", "Combo - Auto Filter", "Sales!A:A", {}, 1),
                                 WidgetPane("Pane_Units", "Checkbox Combo - Auto Filter", "Sales!C:C", {}, 1),
                                 WidgetPane("Pane_Dates", "Date Range", "Sales!D:D", {{"1/1/2024"}, {"2/1/2024"}}, 1),
                                 Pane("Bottom", "*", "*", "x", 0), Pane("Pane_Table", "30%", "*", "", 6, "DataFrame", "Sales"),
                                 Pane("Pane_Map", "*", "*", "", 6, "Geo2D", "Map"),
                                 Pane("Pane_Still", "*", "*", "", 6, "Geo2D", "Still")),
                         std::move(nodes), std::move(sheets));
}

// The page's model of a dashboard for the session: each pane's index, and
// each combo's list as minified JSON, by pane name.
bool ReadPaneModel(uint16_t port, const std::string& cookie, const std::string& dashboard,
                   std::map<std::string, int64_t>& index, std::map<std::string, std::string>& combos)
{
    const HttpAnswer dash = Http(port, "GET", "/web/api/dash/main/" + dashboard, cookie);
    simdjson::dom::parser parser;
    simdjson::dom::element model;
    simdjson::dom::array panes;
    if (dash.status != 200 || parser.parse(dash.body).get(model) != simdjson::SUCCESS ||
        model["panes"].get(panes) != simdjson::SUCCESS) {
        ADD_FAILURE() << dash.body;
        return false;
    }
    for (simdjson::dom::element pane : panes) {
        const std::string name(pane["name"].get_string().value());
        index[name] = pane["index"].get_int64().value();
        simdjson::dom::element combo;
        if (pane["widget"]["combo"].get(combo) == simdjson::SUCCESS)
            combos[name] = simdjson::minify(combo);
    }
    return true;
}

// The live sheet Sales and the dashboard Combos of ComboDocument over it.
class WebWidgets : public WebRoutes {
protected:
    void SetUp() override
    {
        WebRoutes::SetUp();
        std::string error;
        ASSERT_TRUE(store.WriteTable("main", "Sales", SalesRows(), true, error)) << error;
        ASSERT_TRUE(store.PutDashboard("main", "Combos", ComboDocument(), {}, error)) << error;
        ASSERT_TRUE(store.WriteTable("main", "Visits", VisitsRows(), true, error)) << error;
        const std::string cache = TwoSquaresCache();
        ASSERT_TRUE(store.PutDashboard("main", "Page", PageDocument(),
                                       {{"geo", "Map_S00", cache}, {"geo", "Still_S00", cache}}, error))
            << error;
    }
    // The page's model of Combos for the session: each pane's index, and
    // each combo's list as minified JSON, by pane name.
    bool ReadModel(const std::string& cookie, const std::string& dashboard = "Combos")
    {
        return ReadPaneModel(Port(), cookie, dashboard, index, combos);
    }
    // widgets_browser.py's run over the dashboard Page in a real chromium
    // (see BrowsePage's definition): its report, and parsed whether it reads
    // as JSON (into page). False when no browser runs here.
    bool BrowsePage(const std::string& shotName, const std::string& uncheck = "1");
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    bool parsed = false;
    std::map<std::string, int64_t> index;
    std::map<std::string, std::string> combos;
};

// Each combo lists what the program's combo lists for the same settings
// and rows: an auto filter the distinct values of its live column in order
// ("All" after them), the defaults where the column cannot be read; each
// widget moved names the panes it changes.
TEST_F(WebWidgets, CombosListWhatTheProgramListsAndMovedWidgetsDrawTheirPanesAgain)
{
    const std::string cookie = SignInCookie("viewer");
    ASSERT_TRUE(ReadModel(cookie));

    struct Case {
        const char* pane;
        std::string list; // as the page gets it
        bool fetched;     // an auto list, read from the server
    };
    const auto list = [](const std::string& items, int selected, const std::string& checks, bool autoList,
                         bool boxes) {
        return "{\"items\":[" + items + "],\"selected\":" + std::to_string(selected) + ",\"checks\":[" + checks +
               "],\"auto\":" + (autoList ? "true" : "false") + ",\"checkboxes\":" + (boxes ? "true" : "false") +
               ",\"cut\":false}";
    };
    const std::string defaults = "\"Item 1\",\"Item 2\",\"Item 3\",\"Item 4\",\"Item 5\"";
    const Case cases[] = {
        {"Pane_Region", list("\"East\",\"North\",\"South\",\"All\"", 3, "", true, false), true},
        {"Pane_Amount", list("\"-20.00\",\"7.00\",\"1234.50\",\"All\"", 3, "", true, false), true},
        {"Pane_Units", list("\"1\",\"2\",\"3\"", -1, "1,1,1", true, true), true},
        {"Pane_Range", list(defaults + ",\"All\"", 5, "", true, false), true},
        {"Pane_Beyond", list(defaults + ",\"All\"", 5, "", true, false), true},
        {"Pane_Local", list(defaults + ",\"All\"", 5, "", true, false), true},
        {"Pane_LocalChecks", list(defaults, -1, "1,1,1,1,1", true, true), true},
        {"Pane_Set", list("\"North\",\"South\",\"All\"", 2, "", false, false), false},
        {"Pane_SetAlone", list("\"North\",\"South\"", 1, "", false, false), false},
        {"Pane_Switch", list("\"Item 1\",\"Item 2\",\"Item 3\",\"None\"", 3, "", false, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        ASSERT_TRUE(index.count(c.pane));
        if (!c.fetched) {
            EXPECT_EQ(combos[c.pane], c.list);
            continue;
        }
        const HttpAnswer items =
            Http(Port(), "GET", "/web/api/items/main/Combos/" + std::to_string(index[c.pane]), cookie);
        EXPECT_EQ(items.status, 200) << items.body;
        EXPECT_EQ(items.body, c.list);
    }
    EXPECT_EQ(Http(Port(), "GET", "/web/api/items/main/Combos/" + std::to_string(index["Pane_Set"]), cookie).status, 404)
        << "only an auto filter reads its column";
    EXPECT_EQ(Http(Port(), "GET", "/web/api/items/main/Combos/" + std::to_string(index["Pane_Region"]), "").status, 401);

    // What a moved widget draws again: only the panes reading what reads
    // it, here none (the chart and the table read a live sheet no pipeline
    // follows, and no formula reads WIDGET); a check list, a search box or a
    // date range, which give no value, none either.
    const std::string post = "/web/api/widget/main/Combos";
    const std::pair<const char*, std::vector<std::string>> moved[] = {
        {"Pane_Region", {}},
        {"Pane_Set", {}},
        {"Pane_Units", {}},
        {"Pane_Search", {}},
        {"Pane_Dates", {}},
        {"Pane_Loose", {}},
    };
    for (const auto& [pane, panes] : moved) {
        SCOPED_TRACE(pane);
        const std::string value = std::string(pane) == "Pane_Units" ? "-3\n" : "North";
        const HttpAnswer answer = Http(Port(), "POST", post, cookie, Form({{"pane", pane}, {"value", value}}));
        ASSERT_EQ(answer.status, 200) << answer.body;
        std::string redraw;
        for (const std::string& name : panes)
            redraw += (redraw.empty() ? "" : ",") + std::to_string(index[name]);
        EXPECT_NE(answer.body.find("\"redraw\":[" + redraw + "]"), std::string::npos) << answer.body;
    }
    // A check list's value that does not read as one is refused and the
    // one kept stays.
    for (const char* value : {"North", "", "+North"}) {
        const HttpAnswer refused = Http(Port(), "POST", post, cookie, Form({{"pane", "Pane_Units"}, {"value", value}}));
        EXPECT_EQ(refused.status, 400) << value;
        EXPECT_NE(refused.body.find("check list"), std::string::npos) << refused.body;
    }
    const std::string shown = Http(Port(), "GET", "/web/api/dash/main/Combos", cookie).body;
    EXPECT_NE(shown.find("\"label\":\"Pane_Units\",\"grid\":[],\"value\":\"-3\\n\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"kind\":\"Text - Search Box\",\"label\":\"Pane_Search\",\"grid\":[],\"value\":\"North\""),
              std::string::npos)
        << "the page shows what the search box was given: " << shown;
    EXPECT_NE(shown.find("\"label\":\"Pane_Days\",\"grid\":[],\"value\":null,\"dates\":[\"" +
                         DataServer::DateFieldText("=TODAY()", false) + "\",\""),
              std::string::npos)
        << "an empty end of a date range shows today: " << shown;
    // A date range's fields show their ends as the program writes them:
    // those the page sent, in the answer and in the model after it.
    const HttpAnswer dated =
        Http(Port(), "POST", post, cookie, Form({{"pane", "Pane_Days"}, {"value", "2024-01-10,2024-02-01"}}));
    ASSERT_EQ(dated.status, 200) << dated.body;
    EXPECT_NE(dated.body.find("\"shown\":[\"1/10/2024\",\"2/1/2024\"]"), std::string::npos) << dated.body;
    const std::string after = Http(Port(), "GET", "/web/api/dash/main/Combos", cookie).body;
    EXPECT_NE(after.find("\"value\":\"2024-01-10,2024-02-01\",\"dates\":["), std::string::npos) << after;
    EXPECT_NE(after.find("\"shown\":[\"1/10/2024\",\"2/1/2024\"]"), std::string::npos) << after;
}

// The live sheet Sales and the dashboard Combos of ComboDocument over it,
// on either store, with the account viewer of main.
class WebFilters : public dstest::ServerOnBothStores {
protected:
    void SetUp() override
    {
        dstest::ServerOnBothStores::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(SaveReader(Served(), "viewer", "main", error)) << error;
        // Named as PostgreSQL reads the statement's unquoted Sales.
        ASSERT_TRUE(Served().WriteTable("main", "sales", SalesRows(), true, error)) << error;
        ASSERT_TRUE(Served().PutDashboard("main", "Combos", ComboDocument(), {}, error)) << error;
    }
    uint16_t Port() const { return listener->Port(); }
    std::string SignIn()
    {
        const HttpAnswer answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}}));
        EXPECT_EQ(answer.status, 303) << answer.body;
        return SessionCookie(answer);
    }
    // A new session with the widgets given these values.
    std::string SessionWith(const std::vector<std::pair<std::string, std::string>>& values)
    {
        const std::string cookie = SignIn();
        for (const auto& [pane, value] : values) {
            const HttpAnswer answer =
                Http(Port(), "POST", "/web/api/widget/main/Combos", cookie, Form({{"pane", pane}, {"value", value}}));
            EXPECT_EQ(answer.status, 200) << pane << ": " << answer.body;
        }
        return cookie;
    }
    // What a session's table and chart of Sales show: the Region of every
    // row of the table's first page, the chart's Amounts, and the notes of
    // rows left out of each ("" for none).
    struct Shown {
        std::vector<std::string> regions;
        std::vector<double> amounts;
        std::string tableNote, chartNote;
    };
    Shown Show(const std::string& cookie)
    {
        Shown shown;
        const HttpAnswer rows =
            Http(Port(), "GET", "/web/api/rows/main/Combos/" + std::to_string(index["Pane_Table"]), cookie);
        const HttpAnswer chart =
            Http(Port(), "GET", "/web/api/chart/main/Combos/" + std::to_string(index["Pane_Chart"]), cookie);
        EXPECT_EQ(rows.status, 200) << rows.body;
        EXPECT_EQ(chart.status, 200) << chart.body;
        simdjson::dom::parser p1, p2;
        simdjson::dom::element table, drawn;
        simdjson::dom::array kept;
        if (p1.parse(rows.body).get(table) != simdjson::SUCCESS || p2.parse(chart.body).get(drawn) != simdjson::SUCCESS ||
            table["rows"].get(kept) != simdjson::SUCCESS)
            return shown;
        for (simdjson::dom::element row : kept)
            shown.regions.emplace_back(row.at(0).get_string().value());
        std::string_view text;
        if (table["note"].get(text) == simdjson::SUCCESS)
            shown.tableNote = text;
        if (drawn["why"].get(text) == simdjson::SUCCESS)
            shown.chartNote = text;
        simdjson::dom::array series;
        if (drawn["series"].get(series) == simdjson::SUCCESS && series.size() > 0)
            for (simdjson::dom::element v : series.at(0)["y"].get_array())
                shown.amounts.push_back(v.get_double().value());
        return shown;
    }
    std::map<std::string, int64_t> index;
    std::map<std::string, std::string> combos;
};

// A check list, a search box or a date range gives no value, as in the
// program: whatever a session sets there, the table pages and the chart of
// its sheet show every row, for it and for another session alike. A value
// is only ever a value: quotes and SQL in it reach no statement.
TEST_P(WebFilters, WidgetsThatGiveNoValueNarrowNothing)
{
    std::string error;
    const std::string bystander = SignIn();
    ASSERT_TRUE(ReadPaneModel(Port(), bystander, "Combos", index, combos));

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> set; // pane, value
    };
    const std::vector<std::string> all = {"North", "South", "North", "East"};
    const std::vector<double> allAmounts = {1234.5, -20, 7, 7};
    const Case cases[] = {
        {"nothing set", {}},
        {"two items checked", {{"Pane_Units", "+1\n3\n"}}},
        {"one item unchecked", {{"Pane_Units", "-1\n"}}},
        {"none checked", {{"Pane_Units", "+"}}},
        {"a text item checked", {{"Pane_Regions", "+North\n"}}},
        {"a search", {{"Pane_Search", "nOR"}}},
        {"two days of dates", {{"Pane_Dates", "2024-01-02,2024-01-03"}}},
        {"a minute of date-times", {{"Pane_Moments", "2024-01-02T00:00,2024-01-02T00:00"}}},
        {"dates written as text", {{"Pane_Days", "2024-01-03,2024-02-01"}}},
        {"several at once", {{"Pane_Regions", "-East\n"}, {"Pane_Units", "-1\n"}, {"Pane_Dates", ",2024-01-02"}}},
        {"a search holding quotes and SQL", {{"Pane_Search", "x' OR '1'='1"}}},
        {"a search that ends the statement", {{"Pane_Search", "'); DROP TABLE Sales; --"}}},
        {"a checked item holding quotes and SQL", {{"Pane_Regions", "+North' OR '1'='1\n\") OR (1=1\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = Show(SessionWith(c.set));
        EXPECT_EQ(shown.regions, all);
        EXPECT_EQ(shown.amounts, allAmounts);
        EXPECT_EQ(shown.tableNote, "");
        EXPECT_EQ(shown.chartNote, "");
        const Shown other = Show(bystander);
        EXPECT_EQ(other.regions, all);
        EXPECT_EQ(other.amounts, allAmounts);
    }

    // A value holding a NUL is refused, as no store keeps it whole.
    {
        const std::string cookie = SessionWith({{"Pane_Search", "south"}});
        const HttpAnswer refused = Http(Port(), "POST", "/web/api/widget/main/Combos", cookie,
                                        Form({{"pane", "Pane_Search"}, {"value", std::string("\0r", 2)}}));
        EXPECT_EQ(refused.status, 400) << refused.body;
        EXPECT_NE(refused.body.find("may not hold a NUL character"), std::string::npos) << refused.body;
        const std::string shown = Http(Port(), "GET", "/web/api/dash/main/Combos", cookie).body;
        EXPECT_NE(shown.find("\"label\":\"Pane_Search\",\"grid\":[],\"value\":\"south\""), std::string::npos)
            << "the session keeps what it had: " << shown;
    }

    // The formulas read the values of the widgets that give one only.
    DataServer::DashboardDocument document;
    ASSERT_TRUE(DataServer::ReadDashboardDocument(ComboDocument(), document, error)) << error;
    const DataServer::WidgetValues given = {{"Pane_Region", "North"}, {"Pane_Units", "1"}, {"Pane_Search", "x"},
                                            {"Pane_Dates", "2024-01-01,"}, {"Pane_Table", "y"}, {"Nowhere", "z"}};
    EXPECT_EQ(DataServer::FormulaValues(document, given), (DataServer::WidgetValues{{"Pane_Region", "North"}}));

    // The table is still there, every row of it.
    MiniFrad rows;
    ASSERT_TRUE(Served().Query("main", "SELECT * FROM Sales", {}, rows, error)) << error;
    EXPECT_EQ(rows.NbRows, 4);
}

// The values a statement is given reach it as they are, on either store,
// whatever they hold: quotes, SQL, another parameter's name, no text at all.
TEST_P(WebFilters, AStatementsValuesAreValuesOnEitherStore)
{
    const DataServer::Store& store = Served();
    const std::string statement = "SELECT " + store.QueryParameter(1) + " AS a, " + store.QueryParameter(2) +
                                  " AS b FROM sales WHERE \"Region\" = " + store.QueryParameter(3);
    const std::vector<std::vector<std::string>> cases = {
        {"plain", "text", "South"},
        {"it's", "'); DROP TABLE sales; --", "South"},
        {store.QueryParameter(2), "\"quoted\" \\ and ; more", "South"},
        {"", "Zoë – ünïcode", "South"},
        {"x", "y", "South' OR '1'='1"},
    };
    for (const std::vector<std::string>& values : cases) {
        SCOPED_TRACE(values[0] + " | " + values[1] + " | " + values[2]);
        MiniFrad rows;
        std::string error, a, b;
        ASSERT_TRUE(Served().Query("main", statement, {}, rows, error, values)) << error;
        const bool matches = values[2] == "South";
        ASSERT_EQ(rows.NbRows, matches ? 1 : 0);
        if (!matches)
            continue;
        rows.ToString(0, 0, a);
        rows.ToString(1, 0, b);
        EXPECT_EQ(a, values[0]);
        EXPECT_EQ(b, values[1]);
    }
    // A value that ends at a NUL sent as text would be another value.
    MiniFrad rows;
    std::string error;
    const bool nul = Served().Query("main", "SELECT " + store.QueryParameter(1) + " AS a", {}, rows, error,
                                    {std::string("a\0b", 3)});
    if (GetParam() == dstest::StoreKind::Postgres) {
        EXPECT_FALSE(nul);
        EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    } else {
        ASSERT_TRUE(nul) << error;
        std::string a;
        rows.ToString(0, 0, a);
        EXPECT_EQ(a, std::string("a\0b", 3));
    }
    ASSERT_TRUE(Served().Query("main", "SELECT * FROM sales", {}, rows, error)) << error;
    EXPECT_EQ(rows.NbRows, 4) << "the table is as it was";
}

INSTANTIATE_TEST_SUITE_P(Stores, WebFilters, ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

// Which cards a moved widget draws again: those whose formula reads a sheet
// a pipeline reading the widget works out, the one way a card's value
// follows a widget (the program's card gives WIDGET no value and reads no
// worksheet cell); a check list gives no value and moves nothing.
TEST(PanesTheWidgetMoves, ACardIsDrawnAgainWhenItsFormulaCanFollowTheWidget)
{
    DataServer::DashboardDocument document;
    document.sources["Sales"].type = 3;
    document.sources["Small"].type = 4;
    document.sources["Small"].pipeline = true;
    document.sources["Small"].stepsCallWidget = true;
    document.sources["Old Small"] = document.sources["Small"];
    // A pipeline whose steps read no widget is not run again.
    document.sources["Fixed"].type = 4;
    document.sources["Fixed"].pipeline = true;
    const auto pane = [](const std::string& name, const std::string& type, const std::string& equation) {
        DataServer::DocumentPane p;
        p.name = name;
        p.type = type;
        p.parent = 0;
        p.equation = equation;
        return p;
    };
    document.panes.push_back(pane("Dashboard", "", ""));
    document.panes.back().parent = -1;
    DataServer::DocumentPane slider = pane("Pane_Slider", "Widget", "");
    slider.widgetType = "Slider - Integer";
    DataServer::DocumentPane checks = pane("Pane_Checks", "Widget", "");
    checks.widgetType = "Checkbox Combo - Auto Filter";
    checks.widgetColumn = "Small!A:A";
    document.panes.push_back(slider);
    document.panes.push_back(checks);
    const std::string sep(1, '\x13');
    const struct {
        const char* name;
        std::string type, equation;
        bool moved; // by the slider
    } cards[] = {
        {"a formula over a pipeline's sheet", "Calc", "=SUM(Small!C:C)", true},
        {"the same through its style and format code", "Calc", "=SUM(Small!C:C)" + sep + "B" + sep + "#,##0", true},
        {"a quoted pipeline's sheet", "Calc", "=COUNT('Old Small'!A:A)", true},
        {"a text card's formula over a pipeline", "Text", "=MAX(Small!C:C)", true},
        {"WIDGET itself, which a card gives no value", "Calc", "=WIDGET(\"Board\",\"Pane_Slider\")*2", false},
        {"a worksheet's cell, which a card does not read", "Calc", "=Work!A1", false},
        {"a live sheet no pipeline follows", "Calc", "=SUM(Sales!B:B)", false},
        {"a pipeline whose steps read no widget", "Calc", "=SUM(Fixed!B:B)", false},
        {"a formula reading no sheet", "Calc", "=ROUND(22/7,2)", false},
        {"a plain text naming a pipeline's sheet", "Text", "Small!C:C", false},
        {"a card without a value line", "Text", "", false},
        {"a pane of another type", "Bar", "=SUM(Small!C:C)", false},
    };
    const size_t first = document.panes.size();
    for (const auto& c : cards)
        document.panes.push_back(pane(c.name, c.type, c.equation));
    std::vector<size_t> bySlider;
    for (size_t i = 0; i < std::size(cards); ++i)
        if (cards[i].moved)
            bySlider.push_back(first + i);
    const std::vector<size_t> moved = DataServer::PanesTheWidgetMoves(document, document.panes[1]);
    for (size_t i = 0; i < std::size(cards); ++i)
        EXPECT_EQ(std::count(moved.begin(), moved.end(), first + i), cards[i].moved ? 1 : 0) << cards[i].name;
    EXPECT_EQ(moved, bySlider);
    EXPECT_EQ(DataServer::PanesTheWidgetMoves(document, document.panes[2]), std::vector<size_t>{})
        << "a check list moves no pane";
}

// A move reaches what reads the widget and what reads that, nothing else:
// the pipelines whose steps call WIDGET and those their rows feed, the cells
// calling WIDGET and those computed from what was rewritten, and the panes
// over any of it by the overlap of their references. Eleven charts over the
// live table itself are not drawn again.
TEST(PanesTheWidgetMoves, OnlyThePanesOverWhatReadsTheWidgetAreDrawnAgain)
{
    DataServer::DashboardDocument document;
    document.sources["Sales"].type = 3;
    document.sources["Data6"].type = 4;
    document.sources["Data6"].pipeline = true;
    document.sources["Data6"].stepsCallWidget = true;
    document.sources["Below"].type = 4;
    document.sources["Below"].pipeline = true;
    document.sources["Below"].feed = "Data6";
    document.sources["Apart"].type = 4;
    document.sources["Apart"].pipeline = true;
    document.sources["Apart"].feed = "Sales";
    const auto cell = [](const std::string& sheet, int64_t col, int64_t row, bool widget,
                         std::vector<std::string> references) {
        return DataServer::DocumentFormulaCell{sheet, col, row, widget, std::move(references)};
    };
    document.formulaCells = {
        cell("Work", 0, 0, true, {}),                 // A1 =WIDGET(...)
        cell("Work", 1, 0, false, {"A1"}),            // B1 =A1*2
        cell("Work", 2, 0, false, {"Sales!B:B"}),     // C1 =SUM(Sales!B:B)
        cell("Other", 0, 4, false, {"Work!B1"}),      // Other!A5 =Work!B1
        cell("Other", 1, 4, false, {"'Data6'!C:C"}),  // Other!B5 =SUM(Data6!C:C)
    };
    const auto pane = [](const std::string& name, const std::string& type, const std::string& sheet,
                         const std::string& equation = "") {
        DataServer::DocumentPane p;
        p.name = name;
        p.type = type;
        p.sheet = sheet;
        p.parent = 0;
        p.equation = equation;
        return p;
    };
    const auto chart = [&](const std::string& name, const std::string& values) {
        BarChartData bar;
        bar.Values = values;
        document.chartRecords[name].type = "Bar";
        document.chartRecords[name].bars = {bar};
        document.charts.insert(name);
    };
    document.panes.push_back(pane("Dashboard", "", ""));
    document.panes.back().parent = -1;
    DataServer::DocumentPane slider = pane("LeftPane_3", "Widget", "");
    slider.widgetType = "Slider";
    document.panes.push_back(slider);
    struct Expected {
        std::string name;
        bool moved;
    };
    std::vector<Expected> expected;
    const auto add = [&](DataServer::DocumentPane p, bool moved) {
        expected.push_back({p.name, moved});
        document.panes.push_back(std::move(p));
    };
    for (int i = 1; i <= 11; ++i) {
        chart("Sales" + std::to_string(i), "=Sales!B:B");
        add(pane("Chart_" + std::to_string(i), "Bar", "Sales" + std::to_string(i)), false);
    }
    chart("OverData6", "=Data6!B:B");
    add(pane("Pipeline chart", "Bar", "OverData6"), true);
    chart("OverWorkB", "=Work!B1:B9");
    add(pane("Chart over a computed cell", "Bar", "OverWorkB"), true);
    chart("OverWorkD", "=Work!D1:D9");
    add(pane("Chart beside the cells", "Bar", "OverWorkD"), false);
    chart("OverApart", "=Apart!A:A");
    add(pane("Chart over a pipeline the widget does not run", "Bar", "OverApart"), false);
    add(pane("Pipeline table", "DataFrame", "Data6"), true);
    add(pane("Fed pipeline table", "DataFrame", "Below"), true);
    add(pane("Live table", "DataFrame", "Sales"), false);
    add(pane("Card over the pipeline", "Calc", "", "=SUM(Data6!B:B)"), true);
    add(pane("Card over the fed pipeline", "Calc", "", "=COUNT(Below!A:A)"), true);
    add(pane("Card over the live table", "Calc", "", "=SUM(Sales!B:B)"), false);
    const auto area = [](int64_t col0, int64_t row0, int64_t col1, int64_t row1) {
        DataServer::DocumentArea a;
        a.col0 = col0;
        a.row0 = row0;
        a.col1 = col1;
        a.row1 = row1;
        return a;
    };
    document.areas["Work"] = area(0, 0, 3, 3);
    add(pane("Area over the cells", "SpreadSheet", "Work"), true);
    document.areas["Other"] = area(0, 4, 1, 4);
    add(pane("Area over cells read from them", "SpreadSheet", "Other"), true);
    document.areas["Far"] = area(0, 0, 1, 1);
    add(pane("Area of another sheet", "SpreadSheet", "Far"), false);

    const std::vector<size_t> moved = DataServer::PanesTheWidgetMoves(document, document.panes[1]);
    std::vector<size_t> wanted;
    for (size_t i = 0; i < expected.size(); ++i) {
        const bool drawn = std::count(moved.begin(), moved.end(), i + 2) == 1;
        EXPECT_EQ(drawn, expected[i].moved) << expected[i].name;
        if (expected[i].moved)
            wanted.push_back(i + 2);
    }
    EXPECT_EQ(moved, wanted) << "in pane order, each once";

    // Without a reader of the widget the same move draws nothing again.
    document.sources["Data6"].stepsCallWidget = false;
    document.formulaCells[0].callsWidget = false;
    EXPECT_EQ(DataServer::PanesTheWidgetMoves(document, document.panes[1]), std::vector<size_t>{});
}

// The ends of a date range as the browser's date fields take them.
TEST(DateFieldText, GivesTheProgramsDatesInTheFieldsForm)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    struct Case {
        std::string cell;
        bool withTime;
        std::string field;
    };
    const Case cases[] = {
        {"2/6/2023", false, "2023-02-06"},
        {"2/6/2023 12:00 AM", false, "2023-02-06"},
        {"2/6/2023 3:45 PM", true, "2023-02-06T15:45"},
        {"= today ()", false, today},
        {"not a date", false, ""},
        {"=A1+1", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataServer::DateFieldText(c.cell, c.withTime), c.field) << c.cell;
    EXPECT_EQ(DataServer::DateFieldText("=NOW()", true).substr(0, 11), std::string(today) + "T");
}

// A date range's field shows its end as the program's widget writes it,
// whether the end is the document's text or a browser field's value.
TEST(DateShownText, GivesTheProgramsTextOfEachEnd)
{
    const struct {
        std::string cell;
        bool withTime;
        std::string shown;
    } cases[] = {
        {"2/6/2023", false, "2/6/2023"},
        {"2/6/2023 3:45 PM", false, "2/6/2023"},
        {"2/6/2023 3:45 PM", true, "2/6/2023 3:45 PM"},
        {"12/31/2026 12:05 AM", true, "12/31/2026 12:05 AM"},
        {"2023-02-06", false, "2/6/2023"},
        {"2023-02-06T15:45", true, "2/6/2023 3:45 PM"},
        {"not a date", false, ""},
        {"=A1+1", false, ""},
        {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataServer::DateShownText(c.cell, c.withTime), c.shown) << c.cell;
}

// A map's layer sends every time step: per region the value and colour of
// each step in the order of the times, the steps' labels as the time column
// shows them, and the last step as what is drawn first; a layer without
// times sends its one row alone.
// The page's model places every pane as the program lays its dashboard out:
// the boxes of Page's tree at the document's 1000 by 600 whatever the window
// (it has no browser fit), each pane with children only the room of them.
TEST_F(WebWidgets, ThePanesAreWhereTheProgramLaysThemOut)
{
    const std::string cookie = SignInCookie("viewer");
    struct Case {
        const char* query;
    } cases[] = {{""}, {"?w=1300&h=700"}, {"?w=-5&h=nan"}, {"?w=1e308&h=x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const HttpAnswer dash = Http(Port(), "GET", std::string("/web/api/dash/main/Page") + c.query, cookie);
        simdjson::dom::parser parser;
        simdjson::dom::element model;
        ASSERT_EQ(parser.parse(dash.body).get(model), simdjson::SUCCESS) << dash.body;
        std::map<std::string, std::vector<double>> boxes;
        std::map<std::string, bool> leaves;
        for (simdjson::dom::element pane : model["panes"].get_array()) {
            const std::string name(pane["name"].get_string().value());
            for (simdjson::dom::element v : pane["box"].get_array())
                boxes[name].push_back(v.get_double().value());
            leaves[name] = pane["leaf"].get_bool().value();
        }
        EXPECT_EQ(simdjson::minify(model["canvas"]), "[1000,600]");
        // Top is 120 high over the four widgets side by side; below it the
        // table takes 30% of the width and the two maps share the rest.
        const std::map<std::string, std::vector<double>> expected = {
            {"Dashboard", {0, 0, 1000, 600}},   {"Top", {0, 0, 1000, 120}},
            {"Pane_Search", {0, 0, 250, 120}},  {"Pane_Region", {250, 0, 250, 120}},
            {"Pane_Units", {500, 0, 250, 120}}, {"Pane_Dates", {750, 0, 250, 120}},
            {"Bottom", {0, 120, 1000, 480}},    {"Pane_Table", {0, 120, 300, 480}},
            {"Pane_Map", {300, 120, 350, 480}}, {"Pane_Still", {650, 120, 350, 480}},
        };
        ASSERT_EQ(boxes.size(), expected.size()) << dash.body;
        for (const auto& [name, box] : expected) {
            ASSERT_EQ(boxes[name].size(), 4u) << name;
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(boxes[name][k], box[k], 1e-4) << name << " " << k; // a percentage is a float
        }
        EXPECT_FALSE(leaves["Dashboard"]);
        EXPECT_FALSE(leaves["Top"]);
        EXPECT_TRUE(leaves["Pane_Table"]);
    }
}

TEST_F(WebWidgets, AMapSendsEveryTimeStepOfItsLayers)
{
    const std::string cookie = SignInCookie("viewer");
    ASSERT_TRUE(ReadModel(cookie, "Page"));
    struct Case {
        const char* pane;
        std::vector<std::string> labels;
        int64_t steps;
        // Per region A and B: each step's value and colour, then the value
        // drawn first.
        std::vector<std::string> a, b;
        double firstA, firstB;
    };
    const Case cases[] = {
        {"Pane_Map", {"1", "2", "3"}, 3, {"[0,\"#000000\"]", "[1,\"#ff0000\"]", "[0,\"#000000\"]"},
         {"[1,\"#ff0000\"]", "[0,\"#000000\"]", "[1,\"#ff0000\"]"}, 0.0, 1.0},
        // Without times each region takes its last value, 1 and 3, on the
        // range of all the values, 0 to 30.
        {"Pane_Still", {}, 1, {}, {}, 1.0 / 30, 3.0 / 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        const HttpAnswer chart = Http(Port(), "GET", "/web/api/chart/main/Page/" + std::to_string(index[c.pane]), cookie);
        ASSERT_EQ(chart.status, 200) << chart.body;
        simdjson::dom::parser parser;
        simdjson::dom::element map;
        ASSERT_EQ(parser.parse(chart.body).get(map), simdjson::SUCCESS) << chart.body;
        std::vector<std::string> labels;
        for (simdjson::dom::element label : map["steps"].get_array())
            labels.emplace_back(label.get_string().value());
        EXPECT_EQ(labels, c.labels) << chart.body;
        simdjson::dom::element layer = map["layers"].at(0);
        EXPECT_EQ(layer["steps"].get_int64().value(), c.steps);
        simdjson::dom::array shapes = layer["shapes"].get_array();
        ASSERT_EQ(shapes.size(), 2u) << chart.body;
        const std::pair<const std::vector<std::string>*, double> expected[] = {{&c.a, c.firstA}, {&c.b, c.firstB}};
        for (size_t i = 0; i < 2; ++i) {
            simdjson::dom::element shape = shapes.at(i);
            std::vector<std::string> steps;
            simdjson::dom::array given;
            if (shape["steps"].get(given) == simdjson::SUCCESS)
                for (simdjson::dom::element step : given)
                    steps.push_back(simdjson::minify(step));
            EXPECT_EQ(steps, *expected[i].first) << chart.body;
            EXPECT_NEAR(shape["value"].get_double().value(), expected[i].second, 1e-6) << chart.body;
        }
    }
}

// The page in a real headless chromium: the auto-filter combo lists its
// column's values, an item unchecked in the check list, a search typed into
// the box and a date range's start leave the table of their sheet as it
// was, and a map's step
// slider redraws its regions in the colours of the step it is moved to. A
// screenshot of the page is kept.
// Of one state of widgets_browser.py's report: the items of each combo,
// the first column of each table and, per map, its step, step label and each region's value and fill.
std::map<std::string, std::vector<std::string>> BrowsedPart(simdjson::dom::element page, const char* state,
                                                            std::string part)
{
    std::map<std::string, std::vector<std::string>> out;
    for (simdjson::dom::element entry : page[state][part].get_array()) {
        std::vector<std::string>& texts = out[std::string(entry["name"].get_string().value())];
        if (part == "combos" || part == "checks")
            for (simdjson::dom::element item : entry["items"].get_array())
                texts.emplace_back(item.get_string().value());
        if (part == "tables")
            for (simdjson::dom::element cell : entry["first"].get_array())
                texts.emplace_back(cell.get_string().value());
        if (part == "maps") {
            texts.push_back(std::string(entry["step"].get_string().value()) + " " +
                            std::string(entry["label"].get_string().value()));
            for (simdjson::dom::element region : entry["regions"].get_array())
                texts.push_back(std::string(region["key"].get_string().value()) + "=" +
                                std::string(region["value"].get_string().value()) + " " +
                                std::string(region["fill"].get_string().value()));
        }
    }
    return out;
}

// The check list's item uncheck (1 unless given) unchecked, "nor" searched,
// the date range from 2024-01-02, the maps on their second step.
bool WebWidgets::BrowsePage(const std::string& shotName, const std::string& uncheck)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        return false;
    }
    parsed = BrowseWidgets("page", "Page", {tarvo::test::ShotPath(shotName), "nor", "1", uncheck, "2024-01-02"}, parser,
                           page);
    return true;
}

TEST_F(WebWidgets, InABrowserTheWidgetsActOnThePanesTheyMove)
{
    if (!BrowsePage("web_widget_panes.png"))
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << tarvo::test::HeadlessBrowserMissing();
    ASSERT_TRUE(parsed) << report;
    std::string_view error;
    EXPECT_NE(page["error"].get(error), simdjson::SUCCESS) << report;
    std::vector<std::string> sent;
    for (simdjson::dom::element s : page["sent"].get_array())
        sent.emplace_back(s.get_string().value());
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "1", "1"})) << report;

    const auto of = [&](const char* state, const char* part) { return BrowsedPart(page, state, part); };
    using Shown = std::map<std::string, std::vector<std::string>>;
    EXPECT_EQ(of("before", "combos"), (Shown{{"Pane_Region", {"East", "North", "South", "All"}}})) << report;
    EXPECT_EQ(of("before", "tables"), (Shown{{"Pane_Table", {"North", "South", "North", "East"}}})) << report;
    // A check list, a search box and a date range give no value: the table
    // shows every row after each of them, as the program's does.
    EXPECT_EQ(of("unchecked", "tables"), of("before", "tables")) << report;
    EXPECT_EQ(of("searched", "tables"), of("before", "tables")) << report;
    // The date range shows its two dates.
    const auto texts = [&](const char* state, const char* part) {
        std::vector<std::string> out;
        simdjson::dom::array given;
        if (page[state][part].get(given) == simdjson::SUCCESS)
            for (simdjson::dom::element v : given)
                out.emplace_back(v.get_string().value());
        return out;
    };
    EXPECT_EQ(texts("before", "dates"), (std::vector<std::string>{"2024-01-01", "2024-02-01"})) << report;
    EXPECT_EQ(of("dated", "tables"), of("before", "tables")) << report;
    // A reload shows what the session set, and still every row.
    EXPECT_EQ(of("before", "checks"), (Shown{{"Pane_Units", {"1+", "2+", "3+"}}})) << report;
    EXPECT_EQ(of("reloaded", "checks"), (Shown{{"Pane_Units", {"1-", "2+", "3+"}}})) << report;
    EXPECT_EQ(of("reloaded", "tables"), of("dated", "tables")) << report;
    EXPECT_EQ(texts("reloaded", "searches"), std::vector<std::string>{"nor"}) << report;
    EXPECT_EQ(texts("reloaded", "dates"), (std::vector<std::string>{"2024-01-02", "2024-02-01"})) << report;
    // The map on its last step at first (A low, B high), then on its second
    // (A high, B low); the map without steps has no slider and stays as it
    // was.
    const std::string low = "#000000", high = "#ff0000";
    const std::vector<std::string> still = of("before", "maps")["Pane_Still"];
    EXPECT_EQ(of("before", "maps")["Pane_Map"], (std::vector<std::string>{"2 3", "A=0 " + low, "B=1 " + high}))
        << report;
    EXPECT_EQ(of("stepped", "maps")["Pane_Map"], (std::vector<std::string>{"1 2", "A=1 " + high, "B=0 " + low}))
        << report;
    EXPECT_EQ(of("stepped", "maps")["Pane_Still"], still) << report;
    EXPECT_EQ(still.front(), " ") << "no steps: " << report;
}

// In a real headless chromium, a slider moved after the server went away
// goes back to the value in force, and its pane says why beneath it.
TEST_F(WebRoutes, InABrowserAWidgetNotDeliveredGoesBackAndSaysWhy)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Widgets", WidgetDocument(), {}, error)) << error;
    StopListener();
    DataServer::ListenerSettings settings = listenerSettings;
    settings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
    StartListener(settings);
    report = BrowseWhileTheServerGoes("lost-widget", "Widgets", {"80"});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view text;
    ASSERT_NE(page["error"].get(text), simdjson::SUCCESS) << report;
    const auto at = [&](const char* state, const char* key) {
        std::string_view v;
        return page[state][key].get(v) == simdjson::SUCCESS ? std::string(v) : std::string("?");
    };
    EXPECT_EQ(at("before", "value"), "30") << report;
    EXPECT_EQ(at("after", "sent"), "error") << report;
    EXPECT_EQ(at("after", "value"), "30") << "the value in force again: " << report;
    EXPECT_EQ(at("after", "shown"), "30") << report;
    EXPECT_EQ(at("after", "said"), "The value was not sent: the server could not be reached") << report;
}

// In a real headless chromium, a table asked for its next page after the
// server went away says why its rows did not load, and its pager no longer
// names rows it does not show (the next page may be asked for again).
TEST_F(WebRoutes, InABrowserATableSaysItsRowsDidNotLoadWhenTheServerIsGone)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    ASSERT_NO_FATAL_FAILURE(ServeLongBoard());
    report = BrowseWhileTheServerGoes("lost", "LongBoard");
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view text;
    ASSERT_NE(page["error"].get(text), simdjson::SUCCESS) << report;
    EXPECT_EQ(page["before"]["shown"].get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, "Rows 1\u2013100") << report;
    EXPECT_EQ(page["after"]["loaded"].get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, "error") << report;
    EXPECT_EQ(page["after"]["reason"].get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, "The rows did not load: the server could not be reached") << report;
    EXPECT_EQ(page["after"]["shown"].get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, "") << report;
    bool disabled = true;
    EXPECT_EQ(page["after"]["nextDisabled"].get(disabled), simdjson::SUCCESS);
    EXPECT_FALSE(disabled) << report;
}

// In a real headless chromium each card line stands as the program's card
// draws it: every line at the first line's alignment, 5 pixels from that
// side, the first line's gap between shown lines (none above the first
// shown one), each in the program's font size: its points times 4/3 pixels
// of line height.
TEST_F(WebRoutes, InABrowserCardLinesStandAsTheProgramDrawsThem)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    const double emPerLine = CardFontEmPerLine();
    ASSERT_GT(emPerLine, 0.5) << "Open Sans is read";
    const auto cardPane = [](const std::string& name, const std::string& text, const std::string& equation,
                             const std::string& text2) {
        ByteStream pane = Pane(name, "*", "*", "", 0, "Text", "", text);
        pane.AddString("Equation", equation);
        pane.AddString("Text2", text2);
        return pane;
    };
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Cards",
                                   PanesDocument(Streams(Pane("Dashboard", "900", "300", "x", -1),
                                                         cardPane("Pane_Right", "Title\x13H3S20E30", "42\x13S28E4",
                                                                  "Sub\x13S14E2"),
                                                         cardPane("Pane_NoTitle", "\x13H3E10", "7\x13S28H2", ""),
                                                         cardPane("Pane_Mid", "Mid\x13H2S20E6", "5\x13S28", ""))),
                                   {}, error))
        << error;
    ServeSourcePage();
    report = tarvo::test::HeadlessBrowser({"cards", "http://127.0.0.1:" + std::to_string(Port()) + "/dash/main/Cards",
                                           "viewer", "viewer-pw", tarvo::test::ShotPath("web_cards.png")});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    struct Line {
        std::string text, align;
        double points, gap;
    };
    const std::map<std::string, std::vector<Line>> expected = {
        {"Pane_Right", {{"Title", "right", 20, 0}, {"42", "right", 28, 30}, {"Sub", "right", 14, 30}}},
        {"Pane_NoTitle", {{"7", "right", 28, 0}}},
        {"Pane_Mid", {{"Mid", "center", 20, 0}, {"5", "center", 28, 6}}},
    };
    size_t cards = 0;
    for (simdjson::dom::element c : page["cards"].get_array()) {
        std::string_view name;
        ASSERT_EQ(c["name"].get(name), simdjson::SUCCESS) << report;
        SCOPED_TRACE(std::string(name));
        ASSERT_TRUE(expected.count(std::string(name))) << report;
        const std::vector<Line>& lines = expected.at(std::string(name));
        double width = 0;
        ASSERT_EQ(c["w"].get(width), simdjson::SUCCESS);
        size_t i = 0;
        for (simdjson::dom::element l : c["lines"].get_array()) {
            ASSERT_LT(i, lines.size()) << report;
            const Line& want = lines[i++];
            std::string_view text, align;
            double size = 0, gap = 0, left = 0, right = 0;
            ASSERT_EQ(l["text"].get(text), simdjson::SUCCESS);
            ASSERT_EQ(l["align"].get(align), simdjson::SUCCESS);
            ASSERT_EQ(l["size"].get(size), simdjson::SUCCESS);
            ASSERT_EQ(l["gap"].get(gap), simdjson::SUCCESS);
            ASSERT_EQ(l["left"].get(left), simdjson::SUCCESS);
            ASSERT_EQ(l["right"].get(right), simdjson::SUCCESS);
            EXPECT_EQ(text, want.text);
            EXPECT_EQ(align, want.align) << want.text;
            EXPECT_NEAR(size, want.points * 4.0 / 3.0 * emPerLine, 0.1) << want.text;
            EXPECT_NEAR(gap, want.gap, 0.1) << want.text;
            // The text's own box, 5 pixels in (the pane's 1-pixel border aside).
            if (want.align == "right")
                EXPECT_NEAR(right, 5 + 1, 1.5) << want.text;
            if (want.align == "center")
                EXPECT_NEAR(left, right, 1.5) << want.text;
        }
        EXPECT_EQ(i, lines.size()) << report;
        ++cards;
    }
    EXPECT_EQ(cards, expected.size()) << report;
}

// Every request of a page names the version of the dashboard it draws (the
// model's): one that names another than the published one is answered with
// the new version and told to load the page again, and changes nothing; one
// that names none, as an older page's, is answered as before.
// A reader's requests are each told whose they are (the admission counts
// them to that account) from the one look at the session the route made;
// once the session is signed out, its next request is refused and named
// as no one's, and a dashboard published again is what the next request
// reads, whatever was kept of the one before.
TEST_F(WebRoutes, EachRequestNamesItsAccountAndASignOutOrANewPublishIsSeenAtOnce)
{
    DataServer::UserRecord viewer;
    ASSERT_TRUE(store.FindUser("viewer", viewer));
    std::string error;
    const std::string token = DataServer::OpenSession(store, viewer, 'B', error);
    ASSERT_FALSE(token.empty()) << error;
    DataServer::WebSite site(*core, {});
    const auto ask = [&](const std::string& target) {
        DataServer::HttpRequest request;
        request.method = "GET";
        request.target = target;
        request.cookie = std::string(DataServer::kSessionCookie) + "=" + token;
        request.address = "127.0.0.1";
        return site.Serve(request);
    };
    const auto versionOf = [](const DataServer::HttpResponse& model) {
        simdjson::dom::parser parser;
        std::string_view version;
        EXPECT_EQ(parser.parse(model.body)["version"].get(version), simdjson::SUCCESS) << model.body;
        return std::string(version);
    };
    struct Case {
        const char* name;
        std::string target;
        int status;
    };
    const std::vector<Case> cases = {
        {"the model", "/web/api/dash/main/Q3?w=800&h=400", 200},
        {"a page of rows", "/web/api/rows/main/Q3/1?offset=0&count=2", 200},
        {"no such pane", "/web/api/chart/main/Q3/99", 404},
        {"another group's", "/web/api/dash/other/Secret", 403},
        {"the signed-in page", "/ds/", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataServer::HttpResponse answer = ask(c.target);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.account, viewer.id);
    }
    const std::string first = versionOf(ask("/web/api/dash/main/Q3?w=800&h=400"));
    ASSERT_TRUE(store.PutDashboard("main", "Q3", Document("main", "Other"), {}, error)) << error;
    const DataServer::HttpResponse again = ask("/web/api/dash/main/Q3?w=800&h=400");
    EXPECT_EQ(again.status, 200);
    EXPECT_NE(versionOf(again), first) << "the version published before";
    EXPECT_EQ(versionOf(again), DataServer::DocumentVersion(Document("main", "Other")));

    const DataServer::HttpResponse out = ask("/ds/?plindo=logout");
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.account, -1) << "a sign-out leaves its session no one's";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("signed out: ") + c.name);
        const DataServer::HttpResponse answer = ask(c.target);
        EXPECT_EQ(answer.account, -1);
        if (c.target.rfind("/web/api/", 0) == 0)
            EXPECT_EQ(answer.status, 401) << answer.body;
        else
            EXPECT_EQ(answer.body.find("Sign out"), std::string::npos) << "the sign-in form, not the signed-in page";
    }
}

TEST_F(WebRoutes, ARequestForAnotherVersionIsToldToLoadThePageAgain)
{
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Widgets", WidgetDocument(), {{"asset", "logo.png", "\x89PNG-bytes"}}, error))
        << error;
    const std::string cookie = SignInCookie("viewer");
    const auto versionOf = [&](const std::string& dashboard) {
        const HttpAnswer model = Http(Port(), "GET", "/web/api/dash/main/" + dashboard, cookie);
        simdjson::dom::parser parser;
        std::string_view version;
        EXPECT_EQ(parser.parse(model.body)["version"].get(version), simdjson::SUCCESS) << model.body;
        return std::string(version);
    };
    const std::string q3 = versionOf("Q3"), widgets = versionOf("Widgets");
    EXPECT_EQ(q3, DataServer::DocumentVersion(Document("main", "Sales")));
    EXPECT_EQ(q3.size(), 64u);
    EXPECT_NE(q3, widgets);
    const std::string origin = "Origin: http://127.0.0.1:" + std::to_string(Port()) + "\r\n";
    const std::string slider = Form({{"pane", "Pane_S"}, {"value", "70"}});
    struct Case {
        const char* name;
        std::string method, target, body; // the target ends where "v=VERSION" follows
    };
    const std::vector<Case> cases = {
        {"the model", "GET", "/web/api/dash/main/Q3?w=800&h=600&", ""},
        {"a page of rows", "GET", "/web/api/rows/main/Q3/1?offset=0&count=2&", ""},
        {"a picture", "GET", "/web/api/asset/main/Widgets/logo.png?", ""},
        {"a widget's value", "POST", "/web/api/widget/main/Widgets?", slider},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& now = c.target.find("/Q3") != std::string::npos ? q3 : widgets;
        EXPECT_EQ(Http(Port(), c.method, c.target + "v=" + now, cookie, c.body, origin).status, 200);
        const HttpAnswer stale = Http(Port(), c.method, c.target + "v=0123abcd", cookie, c.body, origin);
        EXPECT_EQ(stale.status, 409);
        EXPECT_NE(stale.body.find("\"reload\":true,\"version\":\"" + now + "\""), std::string::npos) << stale.body;
        EXPECT_NE(stale.body.find("\"error\":\"The dashboard was published again"), std::string::npos) << stale.body;
        EXPECT_EQ(Http(Port(), c.method, c.target.substr(0, c.target.size() - 1), cookie, c.body, origin).status, 200)
            << "an older page names no version";
    }
    // Published again: the page drawn from the first version is told so
    // and its value is kept for neither.
    const HttpAnswer kept = Http(Port(), "POST", "/web/api/widget/main/Widgets?v=" + widgets, cookie,
                                 Form({{"pane", "Pane_S"}, {"value", "40"}}), origin);
    ASSERT_EQ(kept.status, 200) << kept.body;
    ASSERT_TRUE(store.PutDashboard("main", "Widgets", PanesDocument(Streams(Pane("Dashboard", "800", "400", "x", -1),
                                       WidgetOf("Pane_S", "Slider - Integer", "Again", {{"0"}, {"30"}, {"0"}, {"100"}}))),
                                   {}, error))
        << error;
    const std::string again = versionOf("Widgets");
    EXPECT_NE(again, widgets);
    const HttpAnswer late = Http(Port(), "POST", "/web/api/widget/main/Widgets?v=" + widgets, cookie,
                                 Form({{"pane", "Pane_S"}, {"value", "90"}}), origin);
    EXPECT_EQ(late.status, 409) << late.body;
    EXPECT_NE(late.body.find("\"version\":\"" + again + "\""), std::string::npos) << late.body;
    const HttpAnswer model = Http(Port(), "GET", "/web/api/dash/main/Widgets?v=" + again, cookie);
    EXPECT_NE(model.body.find("\"value\":\"40\""), std::string::npos) << "the value kept before: " << model.body;
    EXPECT_EQ(model.body.find("\"value\":\"90\""), std::string::npos) << model.body;
    EXPECT_EQ(Http(Port(), "GET", "/web/api/asset/main/Widgets/logo.png?v=" + widgets, cookie).status, 409);
}

// In a real headless chromium, a page drawn from a dashboard published again
// meanwhile is loaded again whole when it next asks for something (a
// table's next page), and draws the new version: never the new version's
// rows in the old version's panes.
TEST_F(WebRoutes, InABrowserAPagePublishedAgainIsLoadedAgainWhole)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    ASSERT_NO_FATAL_FAILURE(ServeLongBoard());
    report = BrowseWhile("republished", "LongBoard", {}, [this] {
        std::string error;
        EXPECT_TRUE(store.PutDashboard("main", "LongBoard", Document("main", "Sales"), {}, error)) << error;
    });
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view problem;
    ASSERT_NE(page["error"].get(problem), simdjson::SUCCESS) << report;
    const auto at = [&](const char* state, const char* key) {
        std::string_view text;
        return page[state][key].get(text) == simdjson::SUCCESS ? std::string(text) : std::string("?");
    };
    EXPECT_EQ(at("before", "shown"), "Rows 1\u2013100") << report;
    EXPECT_EQ(at("before", "first"), "R0") << report;
    bool reloaded = false;
    EXPECT_EQ(page["reloaded"].get(reloaded), simdjson::SUCCESS) << report;
    EXPECT_TRUE(reloaded) << report;
    EXPECT_EQ(at("after", "came"), "reload") << report;
    EXPECT_EQ(at("after", "loaded"), "1") << report;
    EXPECT_EQ(at("after", "shown"), "Rows 1\u20133") << "the new version's table from its first row: " << report;
    EXPECT_EQ(at("after", "first"), "North") << report;
}

// In a real headless chromium a table's next or last page starts at its
// first row, however far down the page before was scrolled.
TEST_F(WebRoutes, InABrowserATablesNewPageStartsAtItsFirstRow)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    ASSERT_NO_FATAL_FAILURE(ServeLongBoard());
    report = tarvo::test::HeadlessBrowser({"paging", "http://127.0.0.1:" + std::to_string(Port()) + "/dash/main/LongBoard",
                                           "viewer", "viewer-pw", tarvo::test::ShotPath("web_table_paging.png")});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view problem;
    ASSERT_NE(page["error"].get(problem), simdjson::SUCCESS) << report;
    const struct {
        const char* state;
        const char* shown;
        const char* first;
    } cases[] = {{"first", "Rows 1\u2013100", "R0"}, {"next", "Rows 101\u2013200", "R100"}, {"prev", "Rows 1\u2013100", "R0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        simdjson::dom::element shown = page[c.state];
        ASSERT_TRUE(shown.is_object()) << report;
        EXPECT_EQ(std::string(shown["loaded"].get_string().value()), "1") << report;
        EXPECT_EQ(std::string(shown["shown"].get_string().value()), c.shown) << report;
        EXPECT_EQ(std::string(shown["first"].get_string().value()), c.first) << report;
        EXPECT_EQ(shown["scrolled"].get_double().value(), 0.0) << report;
    }
}

// A widget's value the server turns away without a reason of its own (the
// listener's bare answer to a body past the form's bound) still says why on
// the widget, by the answer's status.
TEST_F(WebRoutes, AWidgetsValueTurnedAwaySaysWhyOnThePage)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    const std::string document =
        DocumentBytes(Streams(Pane("Dashboard", "600", "200", "y", -1), WidgetOf("Pane_Find", "Text - Search Box", "", {})),
                      std::move(nodes), {});
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Find", document, {}, error)) << error;
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    const std::string typed(DataServer::kMaxFormBytes + 1000, 'n');
    ASSERT_TRUE(BrowseWidgets("refused", "Find", {tarvo::test::ShotPath("web_widget_refused.png"), typed}, parser, page));
    std::string_view sent, why;
    ASSERT_EQ(page["widget"]["sent"].get(sent), simdjson::SUCCESS) << report;
    EXPECT_EQ(sent, "error") << report;
    ASSERT_EQ(page["widget"]["why"].get(why), simdjson::SUCCESS) << report;
    EXPECT_NE(why.find("413"), std::string_view::npos) << report;
    // The widget says it where it is seen, and holds the value in force again.
    std::string_view said, value;
    ASSERT_EQ(page["widget"]["said"].get(said), simdjson::SUCCESS) << report;
    EXPECT_EQ(said, why) << report;
    ASSERT_EQ(page["widget"]["value"].get(value), simdjson::SUCCESS) << report;
    EXPECT_EQ(value, "") << "the search box's own value, none: " << report;
}

// In a real headless chromium each widget looks as the program draws it: a
// label only where the widget has one, before the widget on its row; a date
// range with its two dates; a slider's value written as the program's slider
// writes it (two decimals, whole for an integer slider), also as it moves.
TEST_F(WebRoutes, InABrowserWidgetsLookAsTheProgramDrawsThem)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    const auto widget = [](const std::string& name, const std::string& type, const std::string& label,
                           std::vector<std::vector<std::string>> grid) { return WidgetOf(name, type, label, std::move(grid)); };
    // A widget whose row keeps a share of the pane's width at each side.
    std::map<std::string, float> paddings;
    const auto padded = [&](const std::string& name, const std::string& type, const std::string& label,
                            std::vector<std::vector<std::string>> grid, float padding) {
        ByteStream settings;
        settings.AddString("Type", type);
        settings.AddString("Label", label);
        settings.AddFloat("Padding", padding);
        settings.AddStringVector2D("Grid", grid);
        ByteStream pane = Pane(name, "*", "*", "", 0, "Widget");
        pane.AddStream("Stream", settings);
        paddings[name] = padding;
        return pane;
    };
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    const std::string document = DocumentBytes(
        Streams(Pane("Dashboard", "1000", "400", "y", -1),
                widget("LeftPane_9", "Date Range", "", {{"2/6/2023"}, {"12/31/2026"}}),
                widget("Pane_Period", "Date & Time Range", "Period", {{"2/6/2023 12:00 AM"}, {"12/31/2026 6:52 PM"}}),
                widget("Pane_Level", "Slider", "", {}),
                padded("Pane_Units", "Slider - Integer", "Units", {{"0"}, {"30"}, {"0"}, {"100"}}, 0.5f),
                widget("Pane_Find", "Text - Search Box", "", {}),
                widget("Pane_Pick", "Combo - Set Filters", "Pick", {{"North"}, {"South"}})),
        std::move(nodes), {});
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Looks", document, {}, error)) << error;
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    const std::string moves = "1.005,0.125,33.333333,99.995,12.5,0.004,42.6,-7";
    ASSERT_TRUE(BrowseWidgets("looks", "Looks", {tarvo::test::ShotPath("web_widget_looks.png"), moves}, parser, page));

    const auto text = [](simdjson::dom::element e) {
        std::string_view v;
        return e.get(v) == simdjson::SUCCESS ? std::string(v) : std::string("(none)");
    };
    struct Look {
        std::string label, first, dates, value, shown, texts;
    };
    std::map<std::string, Look> looks;
    for (simdjson::dom::element w : page["widgets"].get_array()) {
        Look& look = looks[text(w["name"])];
        look.label = text(w["label"]);
        look.first = text(w["first"]);
        for (simdjson::dom::element d : w["dates"].get_array())
            look.dates += text(d) + " ";
        for (simdjson::dom::element d : w["texts"].get_array())
            look.texts += text(d) + "|";
        look.value = text(w["value"]);
        look.shown = text(w["shown"]);
    }
    const struct Case {
        const char* pane;
        Look look;
    } cases[] = {
        // No label, not the pane's name; the two dates in the fields, shown
        // as the program writes them.
        {"LeftPane_9", {"(none)", "widget-date", "2023-02-06 2026-12-31 ", "(none)", "(none)", "2/6/2023|12/31/2026|"}},
        {"Pane_Period", {"Period", "widget-label", "2023-02-06T00:00 2026-12-31T18:52 ", "(none)", "(none)",
                         "2/6/2023 12:00 AM|12/31/2026 6:52 PM|"}},
        // A slider without settings starts at 50 of 0 to 100.
        {"Pane_Level", {"(none)", "widget-slider", "", "50", "50.00", ""}},
        {"Pane_Units", {"Units", "widget-label", "", "30", "30", ""}},
        {"Pane_Find", {"(none)", "widget-search", "", "(none)", "(none)", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        ASSERT_TRUE(looks.count(c.pane)) << report;
        const Look& look = looks[c.pane];
        EXPECT_EQ(look.label, c.look.label);
        EXPECT_EQ(look.first, c.look.first);
        EXPECT_EQ(look.dates, c.look.dates);
        EXPECT_EQ(look.value, c.look.value);
        EXPECT_EQ(look.shown, c.look.shown);
        EXPECT_EQ(look.texts, c.look.texts);
    }
    // Each widget's row stands where the program's widget lays it out in
    // a pane of that size: its padding at the sides, the UI's text height
    // in the pane's middle, the gap after the label (the pane's 1-pixel
    // border aside).
    size_t rows = 0;
    for (simdjson::dom::element w : page["widgets"].get_array()) {
        const std::string name = text(w["name"]);
        SCOPED_TRACE(name);
        const auto number = [&](const char* key) {
            double v = -1;
            return w["box"][key].get(v) == simdjson::SUCCESS ? v : -1000.0;
        };
        const float padding = paddings.count(name) ? paddings[name] : 0.23f;
        const WidgetRow row = WidgetRowIn(float(number("w")), float(number("h")), padding, 1.0f);
        EXPECT_NEAR(number("rowX"), row.padX, 1.5) << report;
        EXPECT_NEAR(number("rowW"), number("w") - 2 * row.padX, 3.0) << report;
        EXPECT_NEAR(number("rowY"), row.top, 1.5) << report;
        EXPECT_NEAR(number("rowH"), row.height, 0.5) << report;
        // The label in the program's font of that line height.
        EXPECT_NEAR(number("font"), row.fontSize * CardFontEmPerLine(), 0.1) << report;
        if (looks[name].label != "(none)")
            EXPECT_NEAR(number("controlX") - number("labelRight"), row.gap, 1.0) << report;
        EXPECT_NEAR(number("end"), number("w") - row.padX, 2.5) << "the control fills the row: " << report;
        ++rows;
    }
    EXPECT_EQ(rows, 6u) << report;
    // The search box's magnifier stands at its right end and its text
    // clear of it, as the program's box draws them; no other widget has one.
    for (simdjson::dom::element w : page["widgets"].get_array()) {
        const std::string name = text(w["name"]);
        SCOPED_TRACE(name);
        simdjson::dom::element icon = w["icon"];
        if (name != "Pane_Find") {
            EXPECT_TRUE(icon.is_null()) << report;
            continue;
        }
        ASSERT_TRUE(icon.is_object()) << "the magnifier is drawn: " << report;
        const SearchBoxParts parts = SearchBoxIn(1.0f);
        EXPECT_NEAR(icon["fromRight"].get_double().value(), parts.iconBox - parts.iconLeft, 0.5) << report;
        EXPECT_NEAR(icon["top"].get_double().value(), parts.iconTop, 0.5) << report;
        EXPECT_NEAR(icon["size"].get_double().value(), parts.iconSize, 0.5) << report;
        EXPECT_NEAR(icon["padLeft"].get_double().value(), parts.textInset, 0.5) << report;
        EXPECT_NEAR(icon["padRight"].get_double().value(), parts.iconBox, 0.5) << report;
    }

    // Moved, each slider writes what the program's slider writes for the
    // value it took (the browser keeps the integer slider on whole steps
    // and both inside 0 to 100).
    const std::map<std::pair<std::string, std::string>, std::string> expected = {
        {{"Pane_Level", "1.005"}, "1.01"},     {{"Pane_Level", "0.125"}, "0.13"},
        {{"Pane_Level", "33.333333"}, "33.33"}, {{"Pane_Level", "99.995"}, "100.00"},
        {{"Pane_Level", "12.5"}, "12.50"},      {{"Pane_Level", "0.004"}, "0.00"},
        {{"Pane_Level", "42.6"}, "42.60"},      {{"Pane_Level", "-7"}, "0.00"},
        {{"Pane_Units", "1.005"}, "1"},         {{"Pane_Units", "0.125"}, "0"},
        {{"Pane_Units", "33.333333"}, "33"},    {{"Pane_Units", "99.995"}, "100"},
        {{"Pane_Units", "12.5"}, "13"},         {{"Pane_Units", "0.004"}, "0"},
        {{"Pane_Units", "42.6"}, "43"},         {{"Pane_Units", "-7"}, "0"},
    };
    size_t moved = 0;
    for (simdjson::dom::element m : page["moves"].get_array()) {
        const std::string pane = text(m["name"]), typed = text(m["typed"]), shown = text(m["shown"]);
        SCOPED_TRACE(pane + " moved to " + typed);
        ++moved;
        EXPECT_EQ(shown, SliderValueText(std::strtof(text(m["value"]).c_str(), nullptr), pane == "Pane_Units"));
        const auto it = expected.find({pane, typed});
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(shown, it->second);
    }
    EXPECT_EQ(moved, expected.size()) << report;
}

TEST_F(WebRoutes, AWidgetValueTheStoreCannotKeepIsSaidOnThePageAndInTheLog)
{
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Widgets", WidgetDocument(), {}, error)) << error;
    const std::string cookie = SignInCookie("viewer");
    const std::string post = "/web/api/widget/main/Widgets", dash = "/web/api/dash/main/Widgets";
    ASSERT_EQ(Http(Port(), "POST", post, cookie, Form({{"pane", "Pane_S"}, {"value", "70"}})).status, 200);
    // The store's file refuses every further widget value, as a full disk would.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "tarvo.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_widgets BEFORE INSERT ON session_widgets "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    auto said = std::make_unique<tarvo::test::ReportCapture>(Report::Level::Error);
    const HttpAnswer answer = Http(Port(), "POST", post, cookie, Form({{"pane", "Pane_S"}, {"value", "90"}}));
    const std::vector<tarvo::test::ReportCapture::Event> events = said->Events();
    said.reset();
    EXPECT_EQ(answer.status, 503) << answer.body;
    EXPECT_NE(answer.body.find("The widget's value could not be kept: database or disk is full"), std::string::npos)
        << answer.body;
    std::string log;
    for (const tarvo::test::ReportCapture::Event& event : events)
        log += event.text + "\n";
    EXPECT_NE(log.find("Pane_S on main/Widgets was not kept: database or disk is full"), std::string::npos) << log;
    EXPECT_NE(Http(Port(), "GET", dash, cookie).body.find("\"value\":\"70\""), std::string::npos)
        << "the value kept before stands";
}

// A map whose region keys and coordinate layer's name are markup: in a
// real headless chromium each tooltip shows them as text, and the page
// holds no element made from them.
TEST_F(WebWidgets, InABrowserAMapsTooltipsShowItsKeysAndNamesAsText)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    const std::vector<std::string> keys = {"<a href=\"https://example.org/signin\" id=\"planted\">sign in again</a>",
                                           "<img src=x id=planted onerror=\"document.title='planted'\">",
                                           "<b class=planted>Fish</b> & chips"};
    const std::string layerName = "<a href=\"https://example.org/\" class=\"planted\">Stores</a>";
    std::string error;
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < keys.size(); ++i)
        // The dots above the squares, clear of them.
        rows.push_back({keys[i], std::to_string(i + 1), std::to_string(40 + 4 * i), std::to_string(8 + 20 * i)});
    ASSERT_TRUE(store.WriteTable("main", "Marked",
                                 dstest::MakeTable({"Key", "Value", "Lat", "Lon"},
                                                   {TypeText, TypeBigFloat, TypeBigFloat, TypeBigFloat}, rows),
                                 true, error))
        << error;
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    AddLiveSheet(nodes, "Marked", "main", "SELECT * FROM Marked");
    Geo2DShapeLayerData shapes;
    shapes.Locations = "=Marked!A:A";
    shapes.ColorValues = "=Marked!B:B";
    Geo2DCoordLayerData dots;
    dots.Name = layerName;
    dots.Lat = "=Marked!C:C";
    dots.Lon = "=Marked!D:D";
    dots.Attributes.Radius = 6.0f;
    // The regions and the dots on maps of their own: the dots lie far from
    // the squares' plane, and the squares would be too small to point at
    // beside them (the dots' map has a square of its own too small to point at).
    Geo2DData squares, places;
    squares.ShapeLayerData = {shapes};
    places.ShapeLayerData = {Geo2DShapeLayerData()};
    places.CoordLayerData = {dots};
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("Regions", ChartEntry("Geo2D", ChartBase("Geo2D", "Regions"), std::vector<Geo2DData>{squares},
                                              Geo2DFormat()));
    sheets.emplace_back("Places", ChartEntry("Geo2D", ChartBase("Geo2D", "Places"), std::vector<Geo2DData>{places},
                                             Geo2DFormat()));
    ASSERT_TRUE(store.PutDashboard("main", "Marked",
                                   DocumentBytes(Streams(Pane("Dashboard", "900", "500", "x", -1),
                                                         Pane("Pane_Regions", "*", "*", "", 0, "Geo2D", "Regions"),
                                                         Pane("Pane_Places", "*", "*", "", 0, "Geo2D", "Places")),
                                                 std::move(nodes), std::move(sheets)),
                                   {{"geo", "Regions_S00", SquaresCache(keys)}, {"geo", "Places_S00", SquaresCache({"P"})}},
                                   error))
        << error;
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_TRUE(BrowseWidgets("tooltips", "Marked", {tarvo::test::ShotPath("web_map_tooltips.png"), "planted"}, parser,
                              page, "page_browser.py"));
    std::multiset<std::string> regions, coords;
    for (simdjson::dom::element tip : page["tips"].get_array()) {
        simdjson::dom::element shown = tip["tip"];
        ASSERT_FALSE(shown.is_null()) << "a tooltip opened: " << report;
        EXPECT_EQ(simdjson::minify(shown["inside"]), "[\"span\"]") << "only the text's own element: " << report;
        (tip["kind"].get_string().value() == "region" ? regions : coords).insert(std::string(shown["text"].get_string().value()));
    }
    EXPECT_EQ(regions, std::multiset<std::string>(keys.begin(), keys.end())) << report;
    EXPECT_EQ(coords, std::multiset<std::string>({layerName, layerName, layerName})) << report;
    EXPECT_EQ(page["marked"].get_array().size(), 0u) << "elements made from the keys: " << report;
    for (simdjson::dom::element link : page["links"].get_array())
        EXPECT_EQ(link.get_string().value().find("example.org"), std::string_view::npos) << report;
}

// In a real headless chromium a page load asks for its model once and for
// each chart's model and each auto list's items once, the chart's with the
// room it is drawn in.
TEST_F(WebWidgets, InABrowserAPageLoadAsksForEachModelOnce)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_TRUE(BrowseWidgets("requests", "Combos", {tarvo::test::ShotPath("web_requests.png")}, parser, page,
                              "page_browser.py"));
    std::map<std::string, int> asked; // by path
    std::vector<std::string> charts;
    for (simdjson::dom::element at : page["asked"].get_array()) {
        const std::string address(at.get_string().value());
        const std::string path = address.substr(0, address.find('?'));
        ++asked[path];
        if (path.rfind("/web/api/chart/", 0) == 0)
            charts.push_back(address);
    }
    EXPECT_EQ(asked["/web/api/dash/main/Combos"], 1) << report;
    ASSERT_EQ(charts.size(), 1u) << report;
    EXPECT_NE(charts[0].find("w="), std::string::npos) << "the chart's room goes with its one request: " << report;
    EXPECT_NE(charts[0].find("h="), std::string::npos) << report;
    int items = 0;
    for (const auto& [path, times] : asked) {
        EXPECT_EQ(times, 1) << path << ": " << report;
        items += path.rfind("/web/api/items/", 0) == 0;
    }
    EXPECT_GE(items, 2) << "the auto lists' items were asked for: " << report;
}

// An auto list's items and a chart laid out for a room are made once for
// every viewer, and again once a table of the group is written or the
// dashboard is published again.
TEST_F(WebWidgets, KeptListsAndChartsFollowTheirTablesAndTheirDashboard)
{
    std::string error;
    ASSERT_TRUE(SaveReader(store, "second", "main", error)) << error;
    const std::string first = SignInCookie("viewer"), second = SignInCookie("second");
    ASSERT_TRUE(ReadModel(first));
    const std::string items = "/web/api/items/main/Combos/" + std::to_string(index["Pane_Region"]);
    const std::string chart = "/web/api/chart/main/Combos/" + std::to_string(index["Pane_Chart"]) + "?w=400&h=300";
    const auto answered = [&](const std::string& target, const std::string& cookie) {
        const HttpAnswer answer = Http(Port(), "GET", target, cookie);
        EXPECT_EQ(answer.status, 200) << target << ": " << answer.body;
        return answer.body;
    };
    const std::string listed = answered(items, first), drawn = answered(chart, first);
    EXPECT_NE(listed.find("\"East\",\"North\",\"South\""), std::string::npos) << listed;
    EXPECT_NE(drawn.find("1234.5"), std::string::npos) << drawn;
    EXPECT_EQ(answered(items, second), listed) << "the same list for another viewer";
    EXPECT_EQ(answered(chart, second), drawn);

    // The table written: both follow it.
    ASSERT_TRUE(store.WriteTable("main", "Sales",
                                 dstest::MakeTable({"Region", "Amount", "Units", "When", "Day"},
                                                   {TypeText, TypeBigFloat, TypeInt, TypeDatetime, TypeText},
                                                   {{"West", "99.25", "4", "2024-03-01", "3/1/2024"}}),
                                 true, error))
        << error;
    const std::string relisted = answered(items, second), redrawn = answered(chart, first);
    EXPECT_NE(relisted.find("\"West\""), std::string::npos) << relisted;
    EXPECT_EQ(relisted.find("\"North\""), std::string::npos) << relisted;
    EXPECT_NE(redrawn.find("99.25"), std::string::npos) << redrawn;
    EXPECT_EQ(redrawn.find("1234.5"), std::string::npos) << redrawn;

    // Published again with the combo over another column: its new list.
    std::string document = ComboDocument();
    const std::string from = "Sales!A:A", to = "Sales!E:E";
    const size_t at = document.find(from);
    ASSERT_NE(at, std::string::npos);
    document.replace(at, from.size(), to);
    ASSERT_TRUE(store.PutDashboard("main", "Combos", document, {}, error)) << error;
    const std::string republished = answered(items, first);
    EXPECT_NE(republished.find("\"3/1/2024\""), std::string::npos) << republished;
}

} // namespace
