// The server's web side over a real loopback socket: the routes and their
// refusals, the browser sign-in and its sessions, the program's sign-in
// through the browser, and the dashboard's model and live rows.
#include "DataServerFixture.h"
#include "WebTestSupport.h"

#include "dataserver/Accounts.h"
#include "dataserver/WebRoutes.h"
#include "dataserver/WebSessions.h"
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

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace dstest::web;

// A document as the program's publish lays it out: a live sheet "Sales" of
// the group's table shown in a data-frame pane, a text card and a chart.
std::string Document(const std::string& group, const std::string& table)
{
    ByteStream data;
    // A pane's place in this list is its index, and the last number before the type is its
    // parent's index. So 1 is the data frame, 2 a container inside 0, and 3 and 4 the text and the
    // chart inside 2. The routes address panes by the same index, as in rows/main/Q3/1, so a pane
    // inserted here shifts the targets of the tests. The text is split before its B because a hex
    // escape would otherwise take the B as one more digit.
    data.AddStreamVector("Panes", Streams(Pane("Dashboard", "1000", "600", "x", -1), Pane("Pane_1", "60%", "*", "", 0, "DataFrame", "Sales"),
                                   Pane("Pane_2", "*", "*", "y", 0), Pane("Pane_3", "*", "200", "", 2, "Text", "", "Revenue\x13" "B"),
                                   Pane("Pane_4", "*", "*", "", 2, "Bar", "Chart1")));
    ByteStream graph;
    // Each node's first number is its parent's index: the sheet hangs from the root, CONNECT from
    // the sheet and SQL from CONNECT. The SQL text is given as separate words, so the table name
    // is an item of its own.
    graph.AddStreamVector("Nodes", Streams(GraphNode("Root", -1, 0, "", {}), GraphNode("Sales", 0, 3, "", {}),
                                    GraphNode(">Op", 1, 5, "CONNECT", {"tarvo", group, table}),
                                    GraphNode(">Op", 2, 5, "SQL", {"SELECT", "*", "FROM", table, ";", ""})));
    ByteStream frame;
    frame.AddFloat("FontSize", 12.0f);
    frame.AddDouble("RowHeight", 24.0);
    frame.AddDoubleVector("ColumnWidths", {90.0, 120.0});
    // One stream for each column, in column order. The plain one leaves Region as it is; the
    // second gives Amount its two decimals and the heading "Amount (EUR)", which the viewer's test
    // looks for in the model.
    ByteStream plain, money;
    plain.AddString("Code", "");
    money.AddString("Code", "#,##0.00");
    money.AddString("DisplayName", "Amount (EUR)");
    frame.AddStreamVector("ColFormat", Streams(std::move(plain), std::move(money)));
    ByteStream format;
    format.AddBool("ApplyFormat", true);
    // The viewer's test expects this number as the pane's background, "#336699".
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
    // The string is given its full size first, because GetStream writes straight into its buffer.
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
    // The grid holds the picture's path on the publisher's machine and, after it, a bare name. The
    // bare name is the one the model gives as the asset and the one SetUp stores the picture's
    // bytes under.
    button.AddStringVector2D("Grid", {{"Image", "/home/ann/logo.png", "logo.png"}, {"", ""}});
    ByteStream picture = Pane("Pane_2", "*", "*", "", 0, "Widget");
    picture.AddStream("Stream", button);
    ByteStream data;
    data.AddStreamVector("Panes", Streams(Pane("Dashboard", "800", "400", "x", -1),
                                          Pane("Pane_1", "*", "*", "", 0, "DataFrame", "Sales"), std::move(picture),
                                          Pane("Pane_3", "*", "*", "", 0, "Radar", "")));
    // No Graph and no Sheets are added. The data frame at index 1 thus has nowhere to read rows
    // from, which is what its 409 in the viewer's test rests on.
    ByteStream document;
    document.AddString("Tab", "Old");
    document.AddStream("Data", data);
    std::string bytes(document.GetStreamSize(), '\0');
    document.GetStream(bytes.data());
    return bytes;
}

// Gives each test a served store with two accounts that share no group: viewer in main and
// outsider in other. Sales has three rows, and the dashboards cover one that works, one that does
// not read, one older document and one that belongs to the other group.
class WebRoutes : public dstest::ServerFixture {
protected:
    void SetUp() override
    {
        dstest::ServerFixture::SetUp();
        std::string error;
        // The group must be there before outsider is saved as its member and before Secret is
        // published to it.
        ASSERT_TRUE(store.AddGroup("other", error)) << error;
        for (const auto& [name, group] : std::vector<std::pair<std::string, std::string>>{{"viewer", "main"},
                                                                                           {"outsider", "other"}}) {
            DataServer::UserRecord user;
            user.name = name;
            user.email = name + "@example.org";
            // The password is made from the name by the same rule SignInCookie uses; change one
            // and the other must follow.
            user.passwordHash = DataServer::HashPassword(name + "-pw");
            user.groups = {group};
            ASSERT_TRUE(store.SaveUser(user, error)) << error;
        }
        const MiniFrad rows = dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat},
                                                {{"North", "1234.5"}, {"South", "-20"}, {"East", "7"}});
        ASSERT_TRUE(store.WriteTable("main", "Sales", rows, true, error)) << error;
        ASSERT_TRUE(store.PutDashboard("main", "Q3", Document("main", "Sales"), {}, error)) << error;
        // The store takes the bytes without reading them as a document, so the damage shows only
        // when the dashboard is asked for, as a 422.
        ASSERT_TRUE(store.PutDashboard("main", "Broken", "not a document", {}, error)) << error;
        ASSERT_TRUE(store.PutDashboard("main", "Older", OlderDocument(), {{"asset", "logo.png", "\x89PNG-bytes"}}, error))
            << error;
        ASSERT_TRUE(store.PutDashboard("other", "Secret", Document("other", "Sales"), {}, error)) << error;
    }
    // Asked of the current listener on each call, because several tests stop the listener and
    // start another one.
    uint16_t Port() const { return listener->Port(); }
    std::string SignInCookie(const std::string& user)
    {
        // The form has no "next", so a good sign-in answers 200 with a page; with a "next" it
        // would be a 303 to that address. A failure is reported here, and the caller goes on with
        // whatever cookie the answer held.
        const HttpAnswer answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", user}, {"password", user + "-pw"}}));
        EXPECT_EQ(answer.status, 200) << answer.body;
        return SessionCookie(answer);
    }
};

TEST_F(WebRoutes, BadInputGetsAClearStatusAndTheServerGoesOn)
{
    struct Case {
        std::string method, target;
        int status;
    };
    // A path that is malformed or tries to climb is a 400, also when its dots or slash come
    // percent-encoded, so the check has to see the decoded text: %2e%2e is "..", and %2F puts a
    // slash inside the group's name. %zz is no hex pair. A well-formed path that names nothing is
    // a 404, a wrong method on a known route a 405, and a model asked for without a session a 401.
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
    // The page's own scripts come from the source tree and the libraries from the system's folder.
    // The settings are a copy, so the other fields stay those the fixture started with.
    settings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
    StartListener(settings);
    HttpAnswer file = Http(Port(), "GET", "/web/dashboard.js");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.headers["content-type"], "text/javascript; charset=utf-8");
    EXPECT_NE(file.body.find("function layout"), std::string::npos);
    EXPECT_EQ(Http(Port(), "GET", "/web/dashboard.css").status, 200);
    // The library may not be installed where the tests run, so its route is checked only when the
    // file exists.
    if (std::filesystem::exists("/usr/share/javascript/chart.js/chart.min.js"))
        EXPECT_EQ(Http(Port(), "GET", "/web/chart.js").status, 200);
    if (std::filesystem::exists("/usr/share/javascript/leaflet/leaflet.js"))
        EXPECT_EQ(Http(Port(), "GET", "/web/leaflet.js").status, 200);
    EXPECT_EQ(Http(Port(), "GET", "/web/chart.min.js").status, 404) << "only the names the page asks for";
    // A stamp that belongs to no waiting program still gets the ordinary sign-in form.
    const HttpAnswer page = Http(Port(), "GET", "/ds/?plindo=x");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("name=\"password\""), std::string::npos);
}

TEST_F(WebRoutes, AViewerOfTheGroupSeesTheDashboardAndNoOneElseDoes)
{
    // Not signed in: the sign-in page, which comes back to the dashboard.
    HttpAnswer answer = Http(Port(), "GET", "/dash/main/Q3");
    EXPECT_EQ(answer.status, 401);
    EXPECT_NE(answer.body.find("value=\"/dash/main/Q3\""), std::string::npos) << answer.body;
    EXPECT_EQ(answer.body.find("dashboard.js"), std::string::npos);

    // The refusal must carry the shared refusal text and set no cookie, even though a "next" was
    // given.
    answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "wrong"}, {"next", "/dash/main/Q3"}}));
    EXPECT_EQ(answer.status, 401);
    EXPECT_NE(answer.body.find(DataServer::kSignInRefused), std::string::npos);
    EXPECT_TRUE(SessionCookie(answer).empty());

    // Posted from another site's page: refused, whatever the password.
    const std::string good = Form({{"user", "viewer"}, {"password", "viewer-pw"}, {"next", "/dash/main/Q3"}});
    answer = Http(Port(), "POST", "/ds/signin", {}, good, "Origin: http://elsewhere.example\r\n");
    EXPECT_EQ(answer.status, 403);
    EXPECT_TRUE(SessionCookie(answer).empty());
    // The host matches here and only the port differs, so the check has to compare the whole
    // origin and not the host alone.
    answer = Http(Port(), "POST", "/ds/signin", {}, good, "Origin: http://127.0.0.1:1\r\n");
    EXPECT_EQ(answer.status, 403) << "another port is another site";
    answer = Http(Port(), "POST", "/ds/signin", {}, good,
                  "Origin: http://127.0.0.1:" + std::to_string(Port()) + "\r\n");
    EXPECT_EQ(answer.status, 303) << "the server's own page";
    // Without an Origin header the post is accepted. This is the sign-in whose cookie the rest of
    // the test uses.
    answer = Http(Port(), "POST", "/ds/signin", {}, good);
    ASSERT_EQ(answer.status, 303);
    EXPECT_EQ(answer.headers["location"], "/dash/main/Q3");
    // A reference into the answer's headers, valid only until answer is assigned again. The cookie
    // is copied out before that happens.
    const std::string& set = answer.headers["set-cookie"];
    EXPECT_NE(set.find("HttpOnly"), std::string::npos) << set;
    EXPECT_NE(set.find("SameSite=Strict"), std::string::npos) << set;
    EXPECT_EQ(set.find("Secure"), std::string::npos) << "a plain listener's cookie: " << set;
    const std::string cookie = SessionCookie(answer);
    ASSERT_FALSE(cookie.empty());

    answer = Http(Port(), "GET", "/dash/main/Q3", cookie);
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("/web/dashboard.js"), std::string::npos);
    answer = Http(Port(), "GET", "/web/api/dash/main/Q3", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    // The parts prove that layout, formats and sheets were joined in one model: the pane's width
    // expression, the frame's background, and the column headings, where an empty one means that
    // the column has no display name.
    for (const char* part : {"\"show\":\"table\"", "\"show\":\"card\"", "\"show\":\"placeholder\"", "\"widthExp\":\"60%\"",
                             "\"background\":\"#336699\"", "\"displayNames\":[\"\",\"Amount (EUR)\"]"})
        EXPECT_NE(answer.body.find(part), std::string::npos) << part << " in " << answer.body;

    // The live sheet's rows, paged, in its column formats.
    answer = Http(Port(), "GET", "/web/api/rows/main/Q3/1?offset=0&count=2", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_NE(answer.body.find("[\"North\",\"1,234.50\"],[\"South\",\"-20.00\"]"), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find("\"more\":true"), std::string::npos);
    // Three rows read in pages of two: offset 0 gives North and South with more to come, offset 2
    // gives East alone and ends the list.
    answer = Http(Port(), "GET", "/web/api/rows/main/Q3/1?offset=2&count=2", cookie);
    EXPECT_NE(answer.body.find("[[\"East\",\"7.00\"]],\"more\":false"), std::string::npos) << answer.body;
    // A pane that is no table, a pane that does not exist, a count over the limit and a negative
    // offset. Each must be refused; the exact status is left open.
    for (const char* target : {"/web/api/rows/main/Q3/3", "/web/api/rows/main/Q3/99", "/web/api/rows/main/Q3/1?count=100000",
                               "/web/api/rows/main/Q3/1?offset=-1"})
        EXPECT_GE(Http(Port(), "GET", target, cookie).status, 400) << target;

    // Another group's dashboard, a damaged document, a missing one.
    EXPECT_EQ(Http(Port(), "GET", "/dash/other/Secret", cookie).status, 403);
    // A dashboard of another group answers 403 on the page, the model and the rows alike, since
    // each route has to check membership for itself. A missing dashboard in the viewer's own group
    // is a 404.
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
                             "\"type\":\"Radar\",\"sheet\":\"\",\"parent\":0"})
        EXPECT_NE(answer.body.find(part), std::string::npos) << part << " in " << answer.body;
    // The pane exists but its sheet has no source in this document, so the answer is a conflict,
    // neither a missing pane nor an empty table.
    EXPECT_EQ(Http(Port(), "GET", "/web/api/rows/main/Older/1", cookie).status, 409);
    // The picture comes back byte for byte with the type its name implies. A name that was not
    // stored is a 404, and without a session the picture is refused like everything else of the
    // dashboard.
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

TEST_F(WebRoutes, ChartPanesGetTheirSeriesAndFollowTheTablesTheyRead)
{
    // Publishes under the same name each time, so a second call replaces the chart's links. ASSERT
    // inside the lambda leaves the lambda only, and it compiles because the lambda returns
    // nothing.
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
    // Only pane 1 is a chart. Another pane, an index past the end, text that is not a whole
    // number, a negative number and an unknown dashboard all give 404, so a bad index is treated
    // as a pane that is not there.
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
    // Taken before the write, since the test needs a version to compare with. The append must
    // raise main's version and leave the other group's at 0; a chart answer kept from before must
    // not hide the new row, 99.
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

TEST_F(WebRoutes, AnAccountHasManySessionsAndOldCookiesStayValid)
{
    // Two program sign-ins: the second never ends the first one's cookie.
    std::vector<std::string> cookies;
    // Each round connects again and signs in with the password. Both cookies are kept and tried
    // later, once the second sign-in has had its chance to disturb the first.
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
    // Looking up the cookie itself must fail and its digest succeed. The same digest is then asked
    // for at the very moment it expires and is refused, so a session is valid only before its
    // expiry time, not at it.
    EXPECT_FALSE(store.FindSession(cookies[0], std::time(nullptr), session));
    EXPECT_TRUE(store.FindSession(DataServer::TokenDigest(cookies[0]), std::time(nullptr), session));
    EXPECT_EQ(session.kind, 'P');
    EXPECT_FALSE(store.FindSession(DataServer::TokenDigest(cookies[0]), session.expires, session)) << "expired";
    // A cookie an older server kept in the account itself.
    DataServer::UserRecord viewer;
    // The account is read before it is saved, so only the cookie's digest changes and the groups
    // and password stay as they were.
    ASSERT_TRUE(store.FindUser("viewer", viewer));
    viewer.cookieHash = DataServer::TokenDigest("cookie-of-an-older-server");
    std::string error;
    ASSERT_TRUE(store.SaveUser(viewer, error)) << error;
    cookies.push_back("cookie-of-an-older-server");
    // Connects anew for each cookie, then asks for a sign-in by address and cookie without a
    // password. The result says only whether the server accepted it.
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
    // The browser's cookie comes as name=value. Only the part after the equals sign is offered, so
    // the refusal is due to the kind of session and not to a wrongly written value.
    EXPECT_FALSE(cookieSignIn(browser.substr(browser.find('=') + 1)));
}

TEST_F(WebRoutes, TheBrowserSignInSignsInTheProgramWaitingWithItsStamp)
{
    // The listener is stopped before the core is replaced and started again afterwards, so nothing
    // is being served while core changes hands.
    StopListener();
    DataServer::ServerSettings settings;
    settings.dataFolder = folder;
    settings.browserSignIn = true;
    core = std::make_unique<DataServer::ServerCore>(Served(), settings);
    StartListener(listenerSettings);
    ASSERT_TRUE(Connect());
    std::string stamp;
    {
        // The status and the stamp are read under one lock, so both belong to the same state of
        // the connection. The lock is released before the requests below are made.
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(lastStatus, 2) << "the server asks for the browser sign-in";
        stamp = loginStamp;
    }
    // The stamp passes through two encodings: Form makes it fit for the query here, and the page
    // must give it back HTML-escaped in the hidden field the browser posts.
    const std::string query = Form({{"plindo", stamp}});
    HttpAnswer answer = Http(Port(), "GET", "/ds/?" + query);
    ASSERT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("value=\"" + DataServer::HtmlEscape(stamp) + "\""), std::string::npos) << answer.body;

    // A wrong password leaves the program waiting.
    answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "x"}, {"stamp", stamp}}));
    EXPECT_EQ(answer.status, 401);
    EXPECT_NE(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn);

    // Answers 200 with a page that sends the user back to the program, not a redirect, since this
    // form carries a stamp and no "next".
    answer = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}, {"stamp", stamp}}));
    ASSERT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("return to Tarvo"), std::string::npos) << answer.body;
    EXPECT_FALSE(SessionCookie(answer).empty()) << "the browser is signed in too";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The program's status changes some time after the browser has its answer, so it is polled.
    // The limit only keeps a failure from hanging the test; the assertion after the loop decides.
    while (ServerConnect::m_status.load() != ServerConnect::kStatusSignedIn && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn) << "the program's connection is signed in";
    // As the viewer: the connection lists the viewer's group only.
    ByteStream list;
    // The sign-in was made in the browser, so this request shows whose rights the waiting
    // connection was given: one connection, with main as its only group.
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
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("no longer waiting"), std::string::npos) << answer.body;
}

TEST_F(WebRoutes, TheConnectionCapAndTheThrottleCoverThePages)
{
    // Failed sign-ins from one address: the fourth answer waits.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "no"}})).status, 401);
    // Only the fourth attempt is timed. It gets the same 401 as the first three, and the delay is
    // the one sign of the throttle.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "no"}})).status, 401);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms) << "the throttle's wait";

    StopListener();
    DataServer::ListenerSettings capped = listenerSettings;
    // With one connection allowed, the program's websocket uses up the limit and an ordinary page
    // request gets 503. Pages and websockets are therefore counted together.
    capped.maxConnections = 1;
    StartListener(capped);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Http(Port(), "GET", "/ds/").status, 503);
    client->Disconnect();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    // The server notices the closed websocket in its own time, so the page is asked for again
    // until it is served or the time is up. The last status is kept for the check after the loop.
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
    // Carries one byte from the child, which says whether it holds the locks. The parent waits for
    // that byte and so never sends its request too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const std::string shm = (folder / "tarvo.sqlite-shm").string();
    // A second process is needed because these file locks are owned by a process: taken by the
    // test itself, they would not conflict with the store's own.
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
        // F_SETLK returns at once when the range is busy, so it is tried up to 500 times with 10
        // ms between, about five seconds in all. If the file did not open, the loop is skipped and
        // the child answers 'n'.
        for (int attempt = 0; attempt < 500 && fd >= 0 && !held; ++attempt) {
            held = ::fcntl(fd, F_SETLK, &lock) == 0;
            if (!held)
                ::usleep(10000);
        }
        const char answer = held ? 'y' : 'n';
        // The child leaves through _exit in every branch, so it never runs the parent's exit
        // handlers or goes on with the tests. Once it has reported, it sleeps with the locks held
        // until it is killed.
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    const bool told = ::read(ready[0], &held, 1) == 1;
    // Set up before the request, so it sees the outage being reported, and kept to the end of the
    // test, so it sees the recovery too.
    tarvo::test::ReportCapture said(Report::Level::Info);
    // The request is sent only when the locks are known to be held. Otherwise an empty answer
    // stands in, and the test fails below, once the child has been killed and collected.
    const HttpAnswer answer =
        told && held == 'y' ? Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}}))
                            : HttpAnswer{};
    // A copy of the errors up to this point. Killing the child right after it ends the locks, so
    // the later requests find the store free.
    const std::string duringOutage = said.Texts(Report::Level::Error);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Asserted only after the child and the pipe are cleaned up, because a failed assertion leaves
    // the test at once.
    ASSERT_EQ(held, 'y') << "the file's locks could not be taken";
    EXPECT_EQ(answer.status, 503) << answer.body;
    EXPECT_NE(answer.body.find("The store is unavailable"), std::string::npos) << answer.body;
    EXPECT_EQ(answer.body.find(DataServer::kSignInRefused), std::string::npos) << answer.body;
    // The password was right and could not be compared, so neither the name nor the address may
    // have an entry in the throttle.
    EXPECT_EQ(core->throttle().Entries(), 0u) << "no failure was counted";
    EXPECT_NE(duringOutage.find("store outage: The store is unavailable"), std::string::npos) << duringOutage;
    EXPECT_EQ(said.Texts(Report::Level::Info).find("store recovered"), std::string::npos)
        << "the page that said the outage says no recovery";
    // The store answers again: the same sign-in goes through, and the log
    // says the store is back once.
    EXPECT_EQ(Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}})).status, 200);
    EXPECT_EQ(Http(Port(), "GET", "/web/api/dash/main/Q3", viewer).status, 200);
    const std::string info = said.Texts(Report::Level::Info);
    const size_t recovered = info.find("store recovered: requests reach it again");
    EXPECT_NE(recovered, std::string::npos) << info;
    // Two requests have succeeded since the outage, so a message written for each request would
    // show up as a second match after the first.
    EXPECT_EQ(info.find("store recovered", recovered + 1), std::string::npos) << "said once: " << info;
}

TEST_F(WebRoutes, WidgetValuesAreKeptForTheirBrowserSessionAlone)
{
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Widgets", WidgetDocument(), {{"asset", "logo.png", "\x89PNG-bytes"}}, error))
        << error;
    // The same account signs in twice, as two browsers would. The values have to follow the
    // session, and for that the two cookies must differ.
    const std::string first = SignInCookie("viewer"), second = SignInCookie("viewer");
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    const std::string dash = "/web/api/dash/main/Widgets", post = "/web/api/widget/main/Widgets";
    HttpAnswer answer = Http(Port(), "GET", dash, first);
    ASSERT_EQ(answer.status, 200) << answer.body;
    // The slider starts at the document's own value, 30. Each session sees that until it posts
    // another.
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
    // The search box's text was set by the second session, and the first must not see it, so the
    // separation is shown in both directions.
    EXPECT_EQ(Http(Port(), "GET", dash, first).body.find("\"value\":\"north\""), std::string::npos);

    // What is refused, and the value it leaves.
    struct Case {
        const char* name;
        std::string method, target, cookie, body, headers;
        int status;
    };
    // A value the slider would accept, so that in the cases using it the refusal can come only
    // from the session, the origin, the dashboard or the method under test.
    const std::string slider = Form({{"pane", "Pane_S"}, {"value", "5"}});
    // The limit on length is tried on the text widget, one character over it, where no number
    // range could cause the refusal. The slider's cases cover the range on both sides and text
    // that is not wholly a number: "12 or so" must not be read as 12.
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
    // The last value this session had accepted was 80, so finding it proves that none of the
    // refused posts was kept, not even in part.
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

TEST_F(WebRoutes, AWidgetValueTheStoreCannotKeepIsSaidOnThePageAndInTheLog)
{
    std::string error;
    ASSERT_TRUE(store.PutDashboard("main", "Widgets", WidgetDocument(), {}, error)) << error;
    const std::string cookie = SignInCookie("viewer");
    const std::string post = "/web/api/widget/main/Widgets", dash = "/web/api/dash/main/Widgets";
    // Kept before the store is made to refuse, so there is an earlier value to compare with at the
    // end.
    ASSERT_EQ(Http(Port(), "POST", post, cookie, Form({{"pane", "Pane_S"}, {"value", "70"}})).status, 200);
    // The store's file refuses every further widget value, as a full disk would.
    sqlite3* db = nullptr;
    // A second connection to the same file. The trigger becomes part of the database's schema, so
    // it also acts on the server's own inserts and stays after this connection is closed.
    ASSERT_EQ(sqlite3_open((folder / "tarvo.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_widgets BEFORE INSERT ON session_widgets "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    // Held by a pointer so that the capture can be ended by hand. The events are copied out before
    // the reset, and the checks that follow run with reporting back to normal.
    auto said = std::make_unique<tarvo::test::ReportCapture>(Report::Level::Error);
    const HttpAnswer answer = Http(Port(), "POST", post, cookie, Form({{"pane", "Pane_S"}, {"value", "90"}}));
    const std::vector<tarvo::test::ReportCapture::Event> events = said->Events();
    said.reset();
    EXPECT_EQ(answer.status, 503) << answer.body;
    EXPECT_NE(answer.body.find("The widget's value could not be kept: database or disk is full"), std::string::npos)
        << answer.body;
    // The events are joined into one text, so the check does not depend on how many errors were
    // reported or on which one carries the message.
    std::string log;
    for (const tarvo::test::ReportCapture::Event& event : events)
        log += event.text + "\n";
    // The log must name the pane and the dashboard as well as the database's own reason, while the
    // page gives the reason alone.
    EXPECT_NE(log.find("Pane_S on main/Widgets was not kept: database or disk is full"), std::string::npos) << log;
    EXPECT_NE(Http(Port(), "GET", dash, cookie).body.find("\"value\":\"70\""), std::string::npos)
        << "the value kept before stands";
}

} // namespace
