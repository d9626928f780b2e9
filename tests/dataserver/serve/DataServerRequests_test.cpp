// Every request of the program against the real server on loopback, through
// the program's own connection: sign-in by password and cookie, the table
// list, live sheets and statements, uploads in pieces and as a stream,
// assets, dashboards, the user table, and the connection's bounds.
#include "DataServerFixture.h"

#include "core/basics/Report.h"
#include "StoreKinds.h"

#include "data/values/ColumnTypes.h"
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/serve/ServerMain.h"
#include "client/SQLHelper.h"
#include "support/GeoSquares.h"
#include "support/ReportCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace {

using dstest::Answer;
using dstest::Cells;
using dstest::MakeTable;
using Rows = std::vector<std::vector<std::string>>;

class DataServerRequests : public dstest::ServerOnBothStores {
protected:
    // The listener again, holding at most allBytes of incoming messages
    // across all connections.
    void RestartHolding(uint64_t allBytes)
    {
        StopListener();
        DataServer::ListenerSettings bounded;
        bounded.maxWaitingBytesAll = allBytes;
        StartListener(bounded);
    }
    MiniFrad TableOf(const Answer& answer)
    {
        MiniFrad table;
        EXPECT_TRUE(answer.reply && table.Load(answer.reply.get(), false)) << answer.detail;
        return table;
    }
    ByteStream Target(const std::string& table, const std::string& group = "main")
    {
        ByteStream request;
        request.AddString("DBAlias", "tarvo");
        request.AddString("DBName", group);
        request.AddString("TableName", table);
        return request;
    }
    Answer Upload(const MiniFrad& rows, const std::string& table, bool overwrite)
    {
        ByteStream request = rows.GetViewByteStream(0, rows.NbRows, "");
        request.AddString("DBAlias", "tarvo");
        request.AddString("DBName", "main");
        request.AddString("TableName", table);
        request.AddBool("Overwrite", overwrite);
        return Ask("UDF", std::move(request));
    }
    // The user-table pane's upload of its changes, enciphered under "S" and "T".
    Answer ChangeUsers(const Rows& add, const std::vector<int64_t>& remove, const std::vector<int64_t>& columns = {},
                       const std::vector<int64_t>& ids = {}, const std::vector<std::string>& values = {})
    {
        ByteStream changes;
        changes.AddStringVector2D("Add", add);
        changes.AddInt64Vector("Del", remove);
        changes.AddInt64Vector("ModC", columns);
        changes.AddInt64Vector("ModR", ids);
        changes.AddStringVector("ModV", values);
        std::vector<char> plain(changes.GetStreamSize());
        changes.GetStream(plain.data());
        const int32_t status = 201;
        const std::string stamp = ServerSecrets::StampText(1'766'000'000'000'000'000LL);
        ByteStream request;
        char* sealed = request.AddBuffer("C", plain.size());
        ServerSecrets::Crypt(status, stamp, plain.data(), sealed, plain.size());
        request.AddInt32("S", status);
        request.AddString("T", stamp);
        return Ask("MUT", std::move(request));
    }
    // The tables of the reply's one connection, by database.
    std::map<std::string, std::vector<std::string>> Listed(const Answer& answer)
    {
        std::map<std::string, std::vector<std::string>> out;
        std::vector<ByteStream> connections;
        if (!answer.reply || !answer.reply->GetStreamVector("Connections", connections))
            return out;
        for (const ByteStream& connection : connections) {
            std::vector<std::string> databases;
            connection.GetStringVector("DBList", databases);
            for (const std::string& database : databases)
                connection.GetStringVector(database, out[database]);
        }
        return out;
    }
};

TEST_P(DataServerRequests, SignsInByPasswordAndByCookie)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Ask("GTL").detail, "Sign in first");
    const Answer wrong = SignIn("admin", adminPassword + "x");
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.detail, DataServer::kSignInRefused);
    // A name without an account is refused after the same password check as
    // a wrong password, so the time of the answer does not tell them apart.
    const uint64_t checks = DataServer::PasswordChecks();
    EXPECT_EQ(SignIn("nobody", adminPassword).detail, DataServer::kSignInRefused);
    EXPECT_EQ(DataServer::PasswordChecks(), checks + 1);

    const Answer right = SignIn("admin", adminPassword);
    ASSERT_TRUE(right.ok) << right.detail;
    uint8_t h = 255;
    ASSERT_TRUE(right.reply->GetUInt8("H", h));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn) << "the program's connection counts as signed in";
    ByteStream user;
    ASSERT_TRUE(right.reply->GetStream("M", user));
    int64_t id = -1;
    std::string name, cookie;
    std::vector<uint8_t> access;
    user.GetInt64("I", id);
    user.GetString("U", name);
    user.GetUInt8Vector("A", access);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(name, "admin");
    ASSERT_EQ(access.size(), 5u);
    EXPECT_EQ(access[0], 0x0F) << "the administrator may open and edit the user table";
    ASSERT_TRUE(right.reply->GetString("C", cookie));
    EXPECT_GE(cookie.size(), 32u);

    // The cookie signs the account in on a later connection, by its e-mail.
    DataServer::UserRecord admin;
    ASSERT_TRUE(Served().FindUser("admin", admin));
    admin.email = "admin@example.org";
    std::string error;
    ASSERT_TRUE(Served().SaveUser(admin, error)) << error;
    for (const auto& [offered, accepted] : std::vector<std::pair<std::string, bool>>{{cookie + "x", false}, {cookie, true}}) {
        ASSERT_TRUE(Connect());
        ByteStream request;
        request.AddUInt8("H", 201);
        request.AddString("E", "admin@example.org");
        request.AddString("C", offered);
        const Answer answer = Ask("STAT", std::move(request));
        EXPECT_EQ(answer.ok, accepted) << answer.detail;
    }
}

// The program on this computer is told where the first password was
// written, so that an instance's own folder is named on its Login page; once
// the file is gone nothing is said. The disk is looked at once for many
// greetings, and again once the file went.
TEST_P(DataServerRequests, TheGreetingNamesTheFirstPasswordsFileWhileItIsThere)
{
    const std::filesystem::path file = std::filesystem::absolute(folder / DataServer::kPasswordFile);
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Connect());
        EXPECT_EQ(client->FirstPasswordFile(), file.string());
    }
    const uint64_t looked = core->firstPassword().Lookups();
    EXPECT_EQ(looked, 1u) << "three greetings, one look at the disk";
    std::filesystem::remove(file);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(client->FirstPasswordFile(), "");
    ASSERT_TRUE(Connect());
    EXPECT_EQ(client->FirstPasswordFile(), "");
    EXPECT_EQ(core->firstPassword().Lookups(), looked + 1);
}

TEST_P(DataServerRequests, RepeatedFailedSignInsAreAnsweredSlowly)
{
    ASSERT_TRUE(Connect());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SignIn("admin", "guess" + std::to_string(i)).detail, DataServer::kSignInRefused);
    // The fourth failure in a row waits a second before its answer.
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(SignIn("admin", "guess3").detail, DataServer::kSignInRefused);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000));
    // The right password is never held back; it does not clear the count,
    // which only time forgives, so a guesser with an account of his own
    // gains nothing by signing in with it between guesses.
    EXPECT_TRUE(SignIn("admin", adminPassword).ok);
    EXPECT_EQ(core->throttle().Failed("admin", "127.0.0.1").count(), 2000);
}

TEST_P(DataServerRequests, UploadedPiecesAreListedAndReadAsLiveSheetsAndStatements)
{
    ASSERT_TRUE(SignInAsAdmin());
    const MiniFrad first = MakeTable({"city", "people", "area"}, {TypeText, TypeInt, TypeBigFloat},
                                     {{"Oslo", "700000", "454.0"}, {"Bergen", "285000", "465.3"}});
    const MiniFrad second = MakeTable({"city", "people", "area"}, {TypeText, TypeInt, TypeBigFloat},
                                      {{"Tromso", "77000", "2521.0"}});
    ASSERT_TRUE(Upload(first, "cities", true).ok);
    ASSERT_TRUE(Upload(second, "cities", false).ok);

    EXPECT_EQ(Listed(Ask("GTL"))["main"], std::vector<std::string>{"cities"});

    ByteStream live = Target("cities");
    live.AddInt64("Limit", 2);
    const Answer gtp = Ask("GTP", std::move(live));
    ASSERT_TRUE(gtp.ok) << gtp.detail;
    std::string alias, table;
    gtp.reply->GetString("DBAlias", alias);
    gtp.reply->GetString("TableName", table);
    EXPECT_EQ(alias, "tarvo");
    EXPECT_EQ(table, "cities");
    const MiniFrad sheet = TableOf(gtp);
    EXPECT_EQ(sheet.ColTypes, first.ColTypes);
    EXPECT_EQ(Cells(sheet), (Rows{{"Oslo", "700000", "454"}, {"Bergen", "285000", "465.3"}}));

    ByteStream query;
    query.AddString("DBAlias", "tarvo");
    query.AddString("DBName", "main");
    query.AddStringVector("Parts", SQLDetails::SQLToParts("SELECT city, people FROM cities WHERE people < 300000 "
                                                          "ORDER BY people;"));
    const Answer gts = Ask("GTS", std::move(query));
    ASSERT_TRUE(gts.ok) << gts.detail;
    EXPECT_EQ(Cells(TableOf(gts)), (Rows{{"Tromso", "77000"}, {"Bergen", "285000"}}));

    ByteStream bad;
    bad.AddString("DBAlias", "tarvo");
    bad.AddString("DBName", "main");
    bad.AddStringVector("Parts", {"DELETE", "FROM cities"});
    EXPECT_NE(Ask("GTS", std::move(bad)).detail.find("Only reading"), std::string::npos);
    EXPECT_EQ(Ask("GTP", Target("cities", "nowhere")).detail, "No such database: nowhere");
    EXPECT_EQ(Ask("GTP", Target("missing")).detail, "No such table: missing");
}

TEST_P(DataServerRequests, AStreamUploadIsVisibleOnlyWhenWhole)
{
    ASSERT_TRUE(SignInAsAdmin());
    Rows rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back({std::to_string(i), "row " + std::to_string(i)});
    const MiniFrad table = MakeTable({"n", "label"}, {TypeBigInt, TypeText}, rows);
    ByteStream stream;
    table.AddToByteStream(stream, "numbers");
    std::string bytes(stream.GetStreamSize(), '\0');
    stream.GetStream(bytes.data());
    const uint64_t piece = bytes.size() / 3 + 1;

    const auto chunk = [&](uint64_t start) {
        ByteStream request = Target("numbers");
        request.AddUInt64("Start", start);
        request.AddUInt64("TotalSize", bytes.size());
        const uint64_t size = std::min<uint64_t>(piece, bytes.size() - start);
        request.AddBuffer("Data", bytes.data() + start, size);
        return Ask("WDF", std::move(request));
    };
    ASSERT_TRUE(chunk(0).ok);
    EXPECT_NE(chunk(2 * piece).detail.find("do not follow"), std::string::npos) << "a piece was skipped";
    EXPECT_TRUE(Listed(Ask("GTL"))["main"].empty()) << "nothing shows before the last piece";
    ASSERT_TRUE(chunk(0).ok) << "a new first piece starts again";
    ASSERT_TRUE(chunk(piece).ok);
    EXPECT_TRUE(Listed(Ask("GTL"))["main"].empty());
    ASSERT_TRUE(chunk(2 * piece).ok);
    EXPECT_EQ(Listed(Ask("GTL"))["main"], std::vector<std::string>{"numbers"});

    ByteStream query;
    query.AddString("DBAlias", "tarvo");
    query.AddString("DBName", "main");
    query.AddStringVector("Parts", {"SELECT", "count(*) AS n, max(label) AS last", "FROM", "numbers"});
    EXPECT_EQ(Cells(TableOf(Ask("GTS", std::move(query)))), (Rows{{"500", "row 99"}}));
    EXPECT_FALSE(std::filesystem::exists(folder / "uploads") && !std::filesystem::is_empty(folder / "uploads"));
}

// A stop that comes as an upload's table is stored, before its answer
// goes: the answer still reaches the one who uploaded, then the connection
// closes; the table is there.
TEST_P(DataServerRequests, AnUploadStoredAsTheServerStopsIsAnsweredBeforeItsConnectionCloses)
{
    ASSERT_TRUE(SignInAsAdmin());
    std::atomic<bool> stopBegun{false};
    core->SetStoredHook([&](const std::string&) {
        listener->Stop();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!listener->Stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopBegun = listener->Stopping();
    });
    ByteStream table;
    MakeTable({"n"}, {TypeBigInt}, {{"1"}, {"2"}, {"3"}}).AddToByteStream(table, "stored");
    std::string bytes(table.GetStreamSize(), '\0');
    table.GetStream(bytes.data());
    ByteStream request = Target("stored");
    request.AddUInt64("Start", 0);
    request.AddUInt64("TotalSize", bytes.size());
    request.AddBuffer("Data", bytes.data(), bytes.size());
    const Answer stored = Ask("WDF", std::move(request));
    EXPECT_TRUE(stopBegun) << "the stop began before the answer";
    EXPECT_TRUE(stored.ok) << "the stored upload is told so, not " << stored.detail;
    core->SetStoredHook({});
    StopListener();
    const std::vector<std::string> tables = Served().Tables("main");
    EXPECT_NE(std::find(tables.begin(), tables.end(), "stored"), tables.end());
}

TEST_P(DataServerRequests, AssetsAndDashboardsComeBackToThoseWhoMayRead)
{
    ASSERT_TRUE(SignInAsAdmin());
    ByteStream assets = Target("pictures");
    assets.AddInt32("Col", 1);
    assets.AddChar("Type", 'I');
    assets.AddStringVector("Dst", {"/pictures/a.png"});
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    const void* address = png.data();
    assets.AddBufferVector("Images", {address}, {png.size()});
    ASSERT_TRUE(Ask("ADF", std::move(assets)).ok);
    ByteStream get = Target("pictures");
    get.AddInt32("Col", 1);
    get.AddString("Path", "/pictures/a.png");
    get.AddChar("Type", 'I');
    const Answer asset = Ask("GDI", std::move(get));
    ASSERT_TRUE(asset.ok) << asset.detail;
    uint64_t length = 0;
    const char* data = asset.reply->GetBufferPtr("Data", length);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data, length), png);

    ByteStream dash = dstest::LaidOutDash("Sales");
    ByteStream publish;
    publish.AddString("Name", "Sales board");
    publish.AddString("Group", "main");
    publish.AddStream("Dash", dash);
    ASSERT_TRUE(Ask("PDA", std::move(publish)).ok);
    std::string document;
    ASSERT_TRUE(Served().GetDashboard("main", "Sales board", document));
    ByteStream stored;
    ASSERT_TRUE(stored.LoadStream(document.data(), document.size()));
    std::string title;
    stored.GetString("Title", title);
    EXPECT_EQ(title, "Sales");

    ByteStream list;
    list.AddUInt8("Access", 6);
    const Answer groups = Ask("GDL", std::move(list));
    ASSERT_TRUE(groups.ok) << groups.detail;
    std::vector<std::string> groupList, dashList;
    std::vector<int32_t> lookup;
    groups.reply->GetStringVector("GroupList", groupList);
    groups.reply->GetStringVector("DashList", dashList);
    groups.reply->GetInt32Vector("GroupLookup", lookup);
    EXPECT_EQ(groupList, std::vector<std::string>{"main"});
    EXPECT_EQ(dashList, std::vector<std::string>{"Sales board"});
    EXPECT_EQ(lookup, (std::vector<int32_t>{0, 1}));
}

// A dashboard the web could not lay out is refused at publish, with why,
// and nothing of it is kept; one with a layout is published.
TEST_P(DataServerRequests, ADashboardWithoutALayoutIsRefusedAtPublish)
{
    ASSERT_TRUE(SignInAsAdmin());
    // The dashboard's stream: its title, and its panes (none, a root that
    // names itself its parent, or a root) when it has a layout.
    const auto dash = [](int panes) {
        ByteStream out;
        if (panes == 2)
            return dstest::LaidOutDash("Board");
        out.AddString("Title", "Board");
        if (panes < 0)
            return out;
        std::vector<ByteStream> list;
        if (panes == 1) {
            ByteStream root;
            root.AddString("Name", "Dashboard");
            root.AddInt32("Parent", 0);
            list.push_back(std::move(root));
        }
        ByteStream data;
        data.AddStreamVector("Panes", list);
        out.AddStream("Data", data);
        return out;
    };
    const struct {
        const char* what;
        int panes;
        const char* detail; // "" when published
    } cases[] = {
        {"no layout", -1, "The dashboard holds no layout, so it cannot be published"},
        {"no panes", 0, "The dashboard holds no layout, so it cannot be published"},
        {"no tree", 1, "The dashboard's panes do not form a tree, so it cannot be published"},
        {"laid out", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteStream request;
        request.AddString("Name", std::string("Board ") + c.what);
        request.AddString("Group", "main");
        request.AddStream("Dash", dash(c.panes));
        const Answer answer = Ask("PDA", std::move(request));
        EXPECT_EQ(answer.ok, std::string(c.detail).empty());
        EXPECT_EQ(answer.detail, c.detail);
        std::string document;
        EXPECT_EQ(Served().GetDashboard("main", std::string("Board ") + c.what, document), answer.ok);
    }
}

// A map cache goes out with its dashboard: one whose shapes number a
// feature the cache does not hold (a viewer's map pane would reserve a
// value for every feature up to it) is refused, and so is its dashboard.
TEST_P(DataServerRequests, APublishedMapCacheIsCheckedAgainstItsOwnFeatures)
{
    ASSERT_TRUE(SignInAsAdmin());
    const auto publish = [&](const std::string& name, const std::string& cache) {
        ByteStream dash = dstest::LaidOutDash("Map");
        ByteStream request;
        request.AddString("Name", name);
        request.AddString("Group", "main");
        request.AddStream("Dash", dash);
        request.AddStringVector("GeoNames", {"Map_S00"});
        const void* address = cache.data();
        request.AddBufferVector("GeoData", {address}, {cache.size()});
        return Ask("PDA", std::move(request));
    };
    const std::vector<int32_t> beyond = {0, INT32_MAX, 2}, far = {1 << 28, 0, 0};
    const struct {
        std::string cache;
        const char* detail; // "" when published
    } cases[] = {
        {tarvo::test::GeoSquaresCache(), ""},
        {tarvo::test::GeoSquaresCache(&beyond),
         "The map cache Map_S00 cannot be published: shape 2 names feature 2147483647, past the cache's 3 features"},
        {tarvo::test::GeoSquaresCache(&far),
         "The map cache Map_S00 cannot be published: shape 1 names feature 268435456, past the cache's 3 features"},
        {tarvo::test::GeoSquaresCache().substr(0, 376),
         "The map cache Map_S00 cannot be published: it does not read as a map cache"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].detail);
        const std::string name = "Map " + std::to_string(i);
        const Answer answer = publish(name, cases[i].cache);
        EXPECT_EQ(answer.ok, std::string(cases[i].detail).empty());
        EXPECT_EQ(answer.detail, cases[i].detail);
        std::string document, bytes;
        EXPECT_EQ(Served().GetDashboard("main", name, document), answer.ok);
        EXPECT_EQ(Served().GetDashboardFile("main", name, "geo", "Map_S00", bytes), answer.ok);
    }
}

TEST_P(DataServerRequests, TheUserTableAddsAccountsWithTheirRights)
{
    ASSERT_TRUE(SignInAsAdmin());
    const Answer table = Ask("GUT");
    ASSERT_TRUE(table.ok) << table.detail;
    ByteStream u;
    ASSERT_TRUE(table.reply->GetStream("U", u));
    MiniFrad users;
    ASSERT_TRUE(users.Load(&u, false) && users.Validate(true));
    EXPECT_EQ(users.NbRows, 2) << "the administrator and the row the pane leaves out";
    EXPECT_EQ(users.ColNames[5], "Password");
    std::string hidden;
    users.ToString(5, 0, hidden);
    EXPECT_EQ(hidden.find("scrypt"), std::string::npos) << "the hash never travels as it is stored";
    uint64_t mLength = 0;
    EXPECT_GE((table.reply->GetBufferPtr("M", mLength), mLength), 264u);

    // The pane's upload: a new viewer of "main".
    ASSERT_TRUE(ChangeUsers({{"", "carol", "carol@example.org", "Carol", "viewer", "s3cret!", "main", "", "", ""}}, {}).ok);
    EXPECT_EQ(ChangeUsers({}, {0}).detail, "The account with id 0 is never deleted");

    // The viewer reads "main" but changes nothing and sees no user table.
    ASSERT_TRUE(Upload(MakeTable({"a"}, {TypeInt}, {{"1"}}), "shared", true).ok);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(SignIn("carol", "s3cret!").ok);
    EXPECT_EQ(Listed(Ask("GTL"))["main"], std::vector<std::string>{"shared"});
    ByteStream forUpload;
    forUpload.AddUInt8("Access", 6);
    EXPECT_TRUE(Listed(Ask("GTL", std::move(forUpload))).empty()) << "no database to upload into";
    EXPECT_EQ(Upload(MakeTable({"a"}, {TypeInt}, {{"2"}}), "shared", true).detail,
              "You may not change the tables of main");
    EXPECT_EQ(Ask("GUT").detail, "Access denied");
    EXPECT_EQ(Ask("MUT").detail, "Access denied");
}

// The pane sends a row flagged for deletion with the changes typed into it
// before: the account goes, whatever was changed in it, and a connection
// signed in to a deleted account ends.
TEST_P(DataServerRequests, AnAccountDeletedWithPendingChangesIsGone)
{
    ASSERT_TRUE(SignInAsAdmin());
    ASSERT_TRUE(ChangeUsers({{"", "dan", "dan@example.org", "Dan", "viewer", "pw-dan", "main", "", "", ""},
                             {"", "eve", "eve@example.org", "Eve", "editor", "pw-eve", "main", "", "", ""}},
                            {})
                    .ok);
    DataServer::UserRecord dan, eve;
    ASSERT_TRUE(Served().FindUser("dan", dan) && Served().FindUser("eve", eve));
    const Answer changed =
        ChangeUsers({}, {dan.id}, {2, 3, 2}, {dan.id, dan.id, eve.id}, {"new@example.org", "Daniel", "eve@example.net"});
    ASSERT_TRUE(changed.ok) << changed.detail;
    DataServer::UserRecord gone;
    EXPECT_FALSE(Served().FindUser("dan", gone)) << "the deleted account is back with its changes";
    ASSERT_TRUE(Served().FindUser("eve", eve));
    EXPECT_EQ(eve.email, "eve@example.net") << "the other account's change is kept";
    EXPECT_EQ(eve.displayName, "Eve");
    // A display name of several words is kept whole.
    ASSERT_TRUE(ChangeUsers({}, {}, {3}, {eve.id}, {"Eve van Dam"}).ok);
    ASSERT_TRUE(Served().FindUser("eve", eve));
    EXPECT_EQ(eve.displayName, "Eve van Dam");
    ASSERT_TRUE(Connect());
    EXPECT_EQ(SignIn("dan", "pw-dan").detail, "Incorrect Username or Password");

    // Eve is deleted while she is signed in: her next request ends the connection.
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(SignIn("eve", "pw-eve").ok);
    EXPECT_TRUE(Ask("GTL").ok);
    std::vector<DataServer::UserRecord> none;
    std::string error;
    ASSERT_TRUE(Served().ChangeUsers(none, {eve.id}, error)) << error;
    EXPECT_EQ(Ask("GTL").detail, "This account was deleted or renamed: sign in again");
    EXPECT_TRUE(WaitClosed());
}

// An administrator's user table loaded before another one deleted an
// account still holds that account's row: its changes are refused by the id,
// and never land on an account made since.
TEST_P(DataServerRequests, ChangesToADeletedAccountNeverReachANewerOne)
{
    ASSERT_TRUE(SignInAsAdmin());
    ASSERT_TRUE(ChangeUsers({{"", "dan", "", "Dan", "viewer", "pw-dan", "main", "", "", ""}}, {}).ok);
    DataServer::UserRecord dan;
    ASSERT_TRUE(Served().FindUser("dan", dan));
    // Meanwhile dan is deleted and fay is made.
    std::vector<DataServer::UserRecord> none;
    std::string error;
    ASSERT_TRUE(Served().ChangeUsers(none, {dan.id}, error)) << error;
    ASSERT_TRUE(ChangeUsers({{"", "fay", "", "Fay", "viewer", "pw-fay", "main", "", "", ""}}, {}).ok);
    DataServer::UserRecord fay;
    ASSERT_TRUE(Served().FindUser("fay", fay));
    EXPECT_NE(fay.id, dan.id);

    // The table loaded before makes dan an administrator, then deletes him.
    EXPECT_EQ(ChangeUsers({}, {}, {4}, {dan.id}, {"admin"}).detail,
              "No account has the id " + std::to_string(dan.id));
    EXPECT_TRUE(ChangeUsers({}, {dan.id}).ok);
    ASSERT_TRUE(Served().FindUser("fay", fay)) << "the deletion meant for dan took fay";
    EXPECT_EQ(fay.access, DataServer::Access::Viewer) << "the change meant for dan reached fay";
}

TEST_P(DataServerRequests, TheConnectionEndsOnDissAndOnOversizedMessages)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(client->SendMsg(std::string("DISS")));
    EXPECT_TRUE(WaitClosed());

    StopListener();
    DataServer::ListenerSettings small;
    small.maxMessageBytes = 4096;
    StartListener(small);
    ASSERT_TRUE(Connect());
    // Bytes that do not deflate: the message is large on the wire too.
    std::mt19937 random(7);
    std::string noise(10000, '\0');
    for (char& c : noise)
        c = char(random());
    ByteStream big;
    big.AddBuffer("Blob", noise.data(), noise.size());
    EXPECT_EQ(Ask("ECHO", std::move(big)).detail, "closed");
    EXPECT_TRUE(WaitClosed());
}

// Replies larger than one message goes in fragments that are not deflated;
// smaller ones are deflated in segments for a peer on the network (here
// asked for on loopback) and go as they are to a peer on this computer.
// Every way must bring the program the very table that was stored. The
// one-piece size is lowered so that a few megabytes cross it (the
// benchmarks send past the real one).
TEST_P(DataServerRequests, LargeRepliesArriveWholeEveryWayTheyAreSent)
{
    DataServer::ServerSettings settings;
    settings.onePieceBytes = 2'999'999;
    struct Case {
        const char* name;
        int rows;
        bool deflate;
    };
    // 60 kB a row: 40 rows pass the size deflated in segments but stay one
    // piece, 120 rows make three fragments.
    const Case cases[] = {
        {"segmented deflate (2.4 MB)", 40, true},
        {"as it is, one piece (2.4 MB)", 40, false},
        {"fragments (7.2 MB)", 120, true},
        {"fragments to this computer (7.2 MB)", 120, false},
    };
    // Letters that deflate, but not to nothing: each segment has work to do.
    std::mt19937 random(11);
    std::vector<std::string> texts;
    for (int r = 0; r < 120; ++r) {
        std::string text(60000, 'a');
        for (char& c : text)
            c = char('a' + random() % 16);
        texts.push_back(std::move(text));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        for (int r = 0; r < c.rows; ++r)
            rows.push_back({std::to_string(r), texts[size_t(r)]});
        const MiniFrad stored = MakeTable({"n", "text"}, {TypeBigInt, TypeText}, rows);
        std::string error;
        ASSERT_TRUE(Served().WriteTable("main", "wide", stored, true, error)) << error;
        DataServer::ListenerSettings listening;
        listening.deflateLocal = c.deflate;
        Restart(settings, listening);
        ASSERT_TRUE(SignInAsAdmin());
        const Answer answer = Ask("GTP", Target("wide"));
        ASSERT_TRUE(answer.ok) << answer.detail;
        const MiniFrad table = TableOf(answer);
        EXPECT_EQ(table.NbRows, c.rows);
        EXPECT_TRUE(Cells(table) == rows) << "the cells differ from those stored";
        // The connection still answers after the large reply.
        EXPECT_TRUE(Ask("GTL").ok);
    }
}

TEST_P(DataServerRequests, ServesTlsWithItsSelfSignedPair)
{
    StopListener();
    DataServer::ListenerSettings tls;
    std::string error;
    ASSERT_TRUE(DataServer::MakeSelfSignedPair(folder / "tls", tls.certificateFile, tls.keyFile, error)) << error;
    StartListener(tls);
    ASSERT_TRUE(Connect(true, tls.certificateFile));
    EXPECT_TRUE(client->m_secure);
    EXPECT_TRUE(SignIn("admin", adminPassword).ok);
    // A TLS 1.2 peer that offers only CBC suites with SHA-1 MACs finds no
    // suite in common; one that offers an AEAD suite is served.
    const auto handshake = [&](const char* ciphers) {
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(context, ciphers);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(listener->Port());
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool done = false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
            SSL* ssl = SSL_new(context);
            SSL_set_fd(ssl, fd);
            done = SSL_connect(ssl) == 1;
            SSL_free(ssl);
        }
        ::close(fd);
        SSL_CTX_free(context);
        return done;
    };
    EXPECT_FALSE(handshake("ECDHE-ECDSA-AES128-SHA:ECDHE-RSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA:ECDHE-RSA-AES256-SHA:"
                           "AES128-SHA:AES256-SHA"));
    EXPECT_TRUE(handshake("ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256"));
    // A page over https:// tells the browser to come back by https:// alone.
    const auto page = [&](uint16_t port, bool secure) {
        std::string got;
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string request = "GET /ds/ HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        timeval bound{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
            SSL* ssl = secure ? SSL_new(context) : nullptr;
            char buffer[4096];
            int n = 0;
            if (ssl) {
                SSL_set_fd(ssl, fd);
                if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), int(request.size())) > 0)
                    while ((n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
                        got.append(buffer, size_t(n));
                SSL_free(ssl);
            } else if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
                while ((n = int(::recv(fd, buffer, sizeof buffer, 0))) > 0)
                    got.append(buffer, size_t(n));
            }
        }
        ::close(fd);
        SSL_CTX_free(context);
        return got.substr(0, got.find("\r\n\r\n"));
    };
    const std::string head = page(listener->Port(), true);
    EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nStrict-Transport-Security: max-age=31536000"), std::string::npos) << head;
    StopListener();
    StartListener(listenerSettings);
    const std::string plain = page(listener->Port(), false);
    EXPECT_EQ(plain.rfind("HTTP/1.1 200", 0), 0u) << plain;
    EXPECT_EQ(plain.find("Strict-Transport-Security"), std::string::npos) << "not over plain http://";
}

TEST(ListenerHttpsAddress, NamesOnlyAValidHostOfThePlainRequest)
{
    const auto head = [](const std::string& headers) { return "GET /ds/ HTTP/1.1\r\n" + headers + "\r\n"; };
    const struct {
        const char* name;
        std::string head;
        uint16_t port;
        std::string address;
    } cases[] = {
        {"host and port", head("Host: example.org:9002\r\n"), 8443, "https://example.org:9002/"},
        {"no port: the listener's", head("Accept: */*\r\nhost: \t example.org  \r\n"), 8443, "https://example.org:8443/"},
        {"https's own port goes unsaid", head("Host: example.org:443\r\n"), 9002, "https://example.org/"},
        {"a port written with zeros first is its number", head("Host: a:0443\r\n"), 9002, "https://a/"},
        {"zeros first before another port", head("Host: a:09002\r\n"), 8443, "https://a:9002/"},
        {"an address", head("Host: 192.168.1.20:9002\r\n"), 9002, "https://192.168.1.20:9002/"},
        {"an IPv6 address", head("Host: [2001:db8::1]:9002\r\n"), 9002, "https://[2001:db8::1]:9002/"},
        {"an IPv6 address, no port", head("Host: [::1]\r\n"), 9002, "https://[::1]:9002/"},
        {"a websocket", head("Host: localhost:9002\r\nUpgrade: WebSocket\r\n"), 9002, "wss://localhost:9002/"},
        {"no Host header", head("X-Host: example.org\r\n"), 9002, ""},
        {"a Host only after the head", head("") + "Host: example.org\r\n", 9002, ""},
        {"markup", head("Host: <b>example.org</b>\r\n"), 9002, ""},
        {"a space", head("Host: example.org x\r\n"), 9002, ""},
        {"user info", head("Host: evil@example.org\r\n"), 9002, ""},
        {"a path", head("Host: example.org/x\r\n"), 9002, ""},
        {"a port past the last", head("Host: example.org:99999\r\n"), 9002, ""},
        {"port zero", head("Host: example.org:0\r\n"), 9002, ""},
        {"a port with letters", head("Host: example.org:90a2\r\n"), 9002, ""},
        {"an empty port", head("Host: example.org:\r\n"), 9002, ""},
        {"an IPv6 address with letters past hex", head("Host: [::g]:9002\r\n"), 9002, ""},
        {"a name past the longest", head("Host: " + std::string(300, 'a') + "\r\n"), 9002, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataServer::HttpsAddress(c.head, c.port), c.address) << c.name;
}

// A plain http:// (or ws://) request on the TLS port is answered, in plain
// text, with the address to use, and the log says so once a minute for an
// address; a TLS client is served as before.
TEST_P(DataServerRequests, APlainRequestOnTheTlsPortIsToldTheHttpsAddress)
{
    StopListener();
    DataServer::ListenerSettings tls;
    std::string error;
    ASSERT_TRUE(DataServer::MakeSelfSignedPair(folder / "tls", tls.certificateFile, tls.keyFile, error)) << error;
    StartListener(tls);
    auto said = std::make_unique<tarvo::test::ReportCapture>(Report::Level::Warning);
    const std::string port = std::to_string(listener->Port());
    // Sends the bytes on a fresh socket and reads to the server's close.
    const auto exchange = [&](const std::string& bytes) {
        std::string got;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(listener->Port());
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            char buffer[4096];
            while (std::chrono::steady_clock::now() < deadline) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 500) <= 0)
                    continue;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                got.append(buffer, size_t(n));
            }
        }
        ::close(fd);
        return got;
    };
    const struct {
        const char* name;
        std::string request;
        std::string told; // in the answer's text
    } cases[] = {
        {"a page", "GET /ds/ HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: keep-alive\r\n\r\n",
         "This server speaks https:// only, not http://: use https://127.0.0.1:" + port + "/ instead.\n"},
        {"a form and its body",
         "POST /ds/signin HTTP/1.1\r\nHost: localhost:" + port +
             "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 24\r\n\r\nuser=ann&password=secret",
         "use https://localhost:" + port + "/ instead."},
        {"a websocket",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port +
             "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         "This server speaks wss:// only, not ws://: use wss://127.0.0.1:" + port + "/ instead.\n"},
        {"a host that is markup", "GET /ds/ HTTP/1.1\r\nHost: <script>alert(1)</script>\r\n\r\n",
         "put https:// in front of its address instead.\n"},
    };
    for (const auto& c : cases) {
        const std::string answer = exchange(c.request);
        EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << c.name << ": " << answer;
        EXPECT_NE(answer.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::string::npos) << c.name;
        EXPECT_NE(answer.find("\r\n\r\nThis server speaks "), std::string::npos) << c.name;
        EXPECT_NE(answer.find(c.told), std::string::npos) << c.name << ": " << answer;
        EXPECT_EQ(answer.find("<script>"), std::string::npos) << c.name;
    }
    // A head that is no request line gets no answer, as before.
    EXPECT_EQ(exchange("HELLO THERE\r\n\r\n"), "");
    // A TLS client is served as before.
    ASSERT_TRUE(Connect(true, tls.certificateFile));
    EXPECT_TRUE(client->m_secure);
    EXPECT_TRUE(SignIn("admin", adminPassword).ok);
    size_t lines = 0;
    for (const auto& event : said->Events())
        lines += event.text == "turned away: 127.0.0.1 sent a plain http:// request to this https:// server";
    EXPECT_EQ(lines, 1u) << said->Texts(Report::Level::Warning);
}

// What waits for the workers is bounded across all connections, not only
// per connection: two connections, each under its own bound, that together
// pass the server's are not both kept; a connection under both is served.
TEST_P(DataServerRequests, WaitingRequestsAreBoundedAcrossConnections)
{
    StopListener();
    DataServer::ListenerSettings bounded;
    bounded.maxWaitingBytesAll = uint64_t(3) << 20;
    bounded.maxWaitingBytes = uint64_t(64) << 20;
    bounded.workers = 1;
    bounded.workersPerAccount = 1;
    StartListener(bounded);
    const auto statement = [](const std::string& msid, const std::string& sql) {
        ByteStream query = ServerConnect::InitBStream("GTS", msid);
        query.AddString("DBAlias", "tarvo");
        query.AddString("DBName", "main");
        query.AddStringVector("Parts", {sql});
        return query;
    };
    const bool postgres = GetParam() == dstest::StoreKind::Postgres;
    // The SQLite statement reads a table, so that it is seen reading.
    std::string error;
    ASSERT_TRUE(Served().WriteTable("main", "numbers", dstest::MakeTable({"n"}, {TypeBigInt}, {{"1"}}), true, error))
        << error;
    const std::string slow = postgres ? "SELECT pg_sleep(3)"
                                      : "WITH RECURSIVE c(x) AS (SELECT n FROM numbers UNION ALL SELECT x + 1 FROM c "
                                        "WHERE x < 4000000) SELECT count(*) FROM c";
    // Bytes that do not deflate: as large on the wire as in the server.
    std::mt19937 random(11);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = char(random());
    std::vector<std::unique_ptr<dstest::WireClient>> wires;
    for (int w = 0; w < 2; ++w) {
        wires.push_back(std::make_unique<dstest::WireClient>(listener->Port()));
        dstest::WireClient& wire = *wires.back();
        std::optional<ByteStream> greeting = wire.Message(0);
        std::string text, stamp;
        ASSERT_TRUE(greeting && greeting->GetString("W", text) && greeting->GetString("T", stamp));
        ASSERT_TRUE(wire.Send(dstest::SignInRequest(text, stamp, "admin", adminPassword, "STAT_1")));
        ASSERT_TRUE(wire.Message(1));
    }
    // The one worker is held; then each connection queues 2 MiB.
    const std::filesystem::path tables = folder / "tables" / "main.sqlite";
    if (!postgres)
        ASSERT_FALSE(dstest::SqliteReadRunning(tables)) << "nothing reads before the statement is sent";
    ASSERT_TRUE(wires[0]->Send(statement("SLOW", slow)));
    ASSERT_TRUE(dstest::WaitForRunningRead(postgres ? database->Location() : std::string(), tables));
    for (auto& wire : wires) {
        for (int i = 0; i < 2; ++i) {
            ByteStream large = statement("BIG_" + std::to_string(i), "SELECT " + std::to_string(i) + " AS n");
            large.AddBuffer("Pad", noise.data(), noise.size());
            wire->Send(large);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the first's arrive first
    }
    // The second connection passed the server's bound and was ended; the
    // first, which stayed under it, gets every answer.
    EXPECT_FALSE(wires[1]->Message(2, std::chrono::seconds(30)));
    for (size_t k = 2; k < 5; ++k)
        EXPECT_TRUE(wires[0]->Message(k, std::chrono::seconds(120))) << "reply " << k;
}

// A websocket peer written from the frame format, with compression
// negotiated (or not, when asked): it can send what the program's own
// client never does, such as a compressed message that never ends.
class RawPeer {
public:
    explicit RawPeer(uint16_t port, bool deflate = true)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
            return;
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                                    std::string(deflate ? "Sec-WebSocket-Extensions: permessage-deflate; "
                                                          "client_no_context_takeover; server_no_context_takeover\r\n"
                                                        : "") +
                                    "\r\n";
        if (!Write(request))
            return;
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
            char c = 0;
            if (!Read(&c, 1, std::chrono::seconds(30)))
                return;
            head += c;
        }
        m_open = head.compare(0, 12, "HTTP/1.1 101") == 0 &&
                 (head.find("permessage-deflate") != std::string::npos) == deflate;
    }
    ~RawPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool Open() const { return m_open; }

    // One masked frame: opcode 2 binary, 0 continuation; compressed sets RSV1.
    bool Frame(int opcode, bool fin, bool compressed, const std::string& payload)
    {
        std::string frame;
        frame += char((fin ? 0x80 : 0) | (compressed ? 0x40 : 0) | opcode);
        if (payload.size() < 126) {
            frame += char(0x80 | payload.size());
        } else if (payload.size() < 65536) {
            frame += char(0x80 | 126);
            frame += char(payload.size() >> 8);
            frame += char(payload.size());
        } else {
            frame += char(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame += char(uint64_t(payload.size()) >> shift);
        }
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(mask, 4);
        const size_t start = frame.size();
        frame += payload;
        for (size_t i = start; i < frame.size(); ++i)
            frame[i] ^= mask[(i - start) % 4];
        return Write(frame);
    }
    bool Send(const ByteStream& stream)
    {
        std::string bytes(stream.GetStreamSize(), '\0');
        stream.GetStream(bytes.data());
        return Frame(2, true, false, "BS=" + bytes);
    }

    // A data frame's first bits and its payload's length.
    struct FrameHead {
        int opcode;
        bool fin, compressed;
        uint64_t length;
    };

    // The next whole data message (inflated when it came compressed),
    // nullopt once the connection is closed, nothing came within the bound
    // or it does not inflate; frames, when given, gets the heads
    // of the data frames it came in.
    std::optional<std::string> Message(std::chrono::seconds bound, std::vector<FrameHead>* frames = nullptr)
    {
        std::string message;
        while (true) {
            unsigned char head[2];
            if (!Read(head, 2, bound))
                return std::nullopt;
            uint64_t length = head[1] & 0x7F;
            const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
            if (extra) {
                unsigned char bytes[8];
                if (!Read(bytes, size_t(extra), bound))
                    return std::nullopt;
                length = 0;
                for (int i = 0; i < extra; ++i)
                    length = length << 8 | bytes[i];
            }
            std::string payload(length, '\0');
            if (length && !Read(payload.data(), length, bound))
                return std::nullopt;
            const int opcode = head[0] & 0x0F;
            if (opcode == 8)
                return std::nullopt;
            if (opcode >= 8)
                continue;
            if (frames)
                frames->push_back({opcode, (head[0] & 0x80) != 0, (head[0] & 0x40) != 0, length});
            if (message.empty() && opcode != 0)
                m_compressed = (head[0] & 0x40) != 0;
            message += payload;
            if (head[0] & 0x80)
                return m_compressed ? Inflated(message) : message;
        }
    }
    std::optional<ByteStream> Reply(std::chrono::seconds bound = std::chrono::seconds(60))
    {
        std::optional<std::string> message = Message(bound);
        ByteStream stream;
        if (!message || message->compare(0, 3, "BS=") != 0 || !stream.LoadStream(message->data() + 3,
                                                                                  message->size() - 3))
            return std::nullopt;
        return stream;
    }
    bool SignIn(const std::string& user, const std::string& password)
    {
        std::optional<ByteStream> greeting = Reply();
        std::string text, stamp, func;
        if (!greeting || !greeting->GetString("W", text) || !greeting->GetString("T", stamp) ||
            !Send(dstest::SignInRequest(text, stamp, user, password, "STAT_1")))
            return false;
        std::optional<ByteStream> status = Reply();
        return status && status->GetString("Func", func) && func == "STAT";
    }
    // Whether the server ends the connection within the bound (messages that come meanwhile are read and dropped).
    bool EndedWithin(std::chrono::seconds bound)
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            if (!Message(std::chrono::duration_cast<std::chrono::seconds>(until - std::chrono::steady_clock::now()) +
                         std::chrono::seconds(1)))
                return !m_timedOut;
        }
        return false;
    }

    // Whether the server still keeps the connection once it has read all sent
    // before: a ping (which may come between a message's frames) is answered
    // with a pong, unless the server ended the connection first.
    bool Answers()
    {
        if (!Frame(9, true, false, "alive"))
            return false;
        while (true) {
            unsigned char head[2];
            if (!Read(head, 2, std::chrono::seconds(30)))
                return false;
            uint64_t length = head[1] & 0x7F;
            const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
            unsigned char bytes[8];
            if (extra && !Read(bytes, size_t(extra), std::chrono::seconds(30)))
                return false;
            for (int i = 0; i < extra; ++i)
                length = (i == 0 ? 0 : length << 8) | bytes[i];
            std::string payload(length, '\0');
            if (length && !Read(payload.data(), length, std::chrono::seconds(30)))
                return false;
            const int opcode = head[0] & 0x0F;
            if (opcode == 8 || opcode == 10)
                return opcode == 10;
        }
    }

private:
    // A compressed message's bytes as permessage-deflate gives them: the
    // frames' deflate data with its closing 00 00 FF FF put back (the server
    // deflates every message afresh); nullopt when they do not inflate.
    static std::optional<std::string> Inflated(std::string deflated)
    {
        deflated.append("\x00\x00\xFF\xFF", 4);
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK)
            return std::nullopt;
        z.next_in = reinterpret_cast<Bytef*>(deflated.data());
        z.avail_in = uInt(deflated.size());
        std::string out;
        char chunk[1 << 16];
        int rc = Z_OK;
        while (rc == Z_OK && z.avail_in > 0) {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            rc = inflate(&z, Z_SYNC_FLUSH);
            out.append(chunk, sizeof chunk - z.avail_out);
        }
        const bool whole = (rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_in == 0;
        inflateEnd(&z);
        return whole ? std::optional<std::string>(std::move(out)) : std::nullopt;
    }

    bool Write(const std::string& bytes)
    {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += size_t(n);
        }
        return true;
    }
    bool Read(void* into, size_t size, std::chrono::seconds bound)
    {
        m_timedOut = false;
        auto* bytes = static_cast<char*>(into);
        const auto until = std::chrono::steady_clock::now() + bound;
        for (size_t at = 0; at < size;) {
            pollfd wait{m_fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) <= 0) {
                m_timedOut = true;
                return false;
            }
            const ssize_t n = ::recv(m_fd, bytes + at, size - at, 0);
            if (n <= 0)
                return false;
            at += size_t(n);
        }
        return true;
    }

    int m_fd = -1;
    bool m_open = false;
    bool m_timedOut = false;
    bool m_compressed = false; // the message being read
};

// Bytes in the raw deflate form of a websocket message; with whole, the
// message's last frame (the closing empty block left for the receiver to add).
std::string Deflated(const std::string& bytes, bool whole)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(bytes.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (whole && out.size() >= 4)
        out.resize(out.size() - 4);
    return out;
}

// Compressed messages count against the bound of all connections as they
// inflate, not once whole: a few kilobytes that inflate to tens of
// megabytes, left unfinished on many connections, cannot hold the server's
// memory. Before sign-in a compressed message is held to the small size of
// a sign-in, inflated.
TEST_P(DataServerRequests, CompressedMessagesCountAsTheyInflate)
{
    constexpr uint64_t kHeld = uint64_t(8) << 20;
    RestartHolding(kHeld);
    const std::string zeros(size_t(kHeld * 5 / 8), '\0');
    const std::string bomb = Deflated(zeros, false);
    ASSERT_LT(bomb.size(), zeros.size() / 40) << "the bytes deflate to little on the wire";

    // A stranger's unfinished message past a sign-in's size ends its
    // connection at once, not at the sign-in deadline.
    RawPeer stranger(listener->Port());
    ASSERT_TRUE(stranger.Open());
    ASSERT_TRUE(stranger.Reply()) << "the greeting";
    ASSERT_TRUE(stranger.Frame(2, false, true, Deflated(std::string(size_t(1) << 20, '\0'), false)));
    EXPECT_TRUE(stranger.EndedWithin(std::chrono::seconds(10)));

    // One signed-in user's unfinished 5 MiB fits the 8 MiB the server
    // holds; a second's would not, and ends that connection.
    RawPeer first(listener->Port()), second(listener->Port());
    ASSERT_TRUE(first.Open() && first.SignIn("admin", adminPassword));
    ASSERT_TRUE(second.Open() && second.SignIn("admin", adminPassword));
    ASSERT_TRUE(first.Frame(2, false, true, bomb));
    EXPECT_TRUE(first.Answers()) << "a message within the bound was refused";
    second.Frame(2, false, true, bomb);
    EXPECT_TRUE(second.EndedWithin(std::chrono::seconds(10))) << "inflating messages held more than the bound";

    // The first one ends unfinished: what it held is given back, and a whole
    // compressed request as large is served.
    first.Frame(8, true, false, "");
    EXPECT_TRUE(first.EndedWithin(std::chrono::seconds(10)));
    ByteStream request = ServerConnect::InitBStream("GTL", "GTL_1");
    request.AddBuffer("Pad", zeros.data(), zeros.size());
    std::string bytes(request.GetStreamSize(), '\0');
    request.GetStream(bytes.data());
    for (int attempt = 0; attempt < 3; ++attempt) {
        RawPeer third(listener->Port());
        ASSERT_TRUE(third.Open() && third.SignIn("admin", adminPassword));
        ASSERT_TRUE(third.Frame(2, true, true, Deflated("BS=" + bytes, true)));
        std::optional<ByteStream> reply = third.Reply();
        std::string func;
        ASSERT_TRUE(reply && reply->GetString("Func", func)) << "round " << attempt;
        EXPECT_EQ(func, "GTL");
    }
}

// Uncompressed messages count against the bound of all connections as
// their bytes arrive, not once whole: messages left unfinished on many
// connections cannot hold the server's memory past the bound, whether the
// peer negotiated compression or not. A whole message as large is served.
TEST_P(DataServerRequests, UncompressedMessagesCountAsTheyArrive)
{
    constexpr uint64_t kHeld = uint64_t(8) << 20;
    RestartHolding(kHeld);
    const std::string piece(size_t(kHeld / 16), 'x');
    for (const bool deflate : {true, false}) {
        SCOPED_TRACE(deflate ? "compression negotiated" : "no compression");
        // One signed-in user's unfinished 5 MiB fits the 8 MiB the
        // server holds; a second's would not, and ends that connection.
        RawPeer first(listener->Port(), deflate), second(listener->Port(), deflate);
        ASSERT_TRUE(first.Open() && first.SignIn("admin", adminPassword));
        ASSERT_TRUE(second.Open() && second.SignIn("admin", adminPassword));
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(first.Frame(i == 0 ? 2 : 0, false, false, piece));
        EXPECT_TRUE(first.Answers()) << "a message within the bound was refused";
        bool sent = true;
        for (int i = 0; i < 10 && sent; ++i)
            sent = second.Frame(i == 0 ? 2 : 0, false, false, piece);
        EXPECT_TRUE(second.EndedWithin(std::chrono::seconds(10))) << "arriving messages held more than the bound";
        // The first one ends unfinished: what it held is given back.
        first.Frame(8, true, false, "");
        EXPECT_TRUE(first.EndedWithin(std::chrono::seconds(10)));
    }
    ByteStream request = ServerConnect::InitBStream("GTL", "GTL_1");
    const std::string pad(size_t(kHeld * 5 / 8), 'p');
    request.AddBuffer("Pad", pad.data(), pad.size());
    std::string bytes(request.GetStreamSize(), '\0');
    request.GetStream(bytes.data());
    for (int attempt = 0; attempt < 3; ++attempt) {
        RawPeer third(listener->Port(), attempt % 2 == 0);
        ASSERT_TRUE(third.Open() && third.SignIn("admin", adminPassword));
        ASSERT_TRUE(third.Frame(2, true, false, "BS=" + bytes));
        std::optional<ByteStream> reply = third.Reply();
        std::string func;
        ASSERT_TRUE(reply && reply->GetString("Func", func)) << "round " << attempt;
        EXPECT_EQ(func, "GTL");
    }
}

// One account's unfinished messages hold at most its share of what the
// server keeps of all connections' messages: past it the account's own next
// connection ends, and another user's message is still taken whole.
TEST_P(DataServerRequests, OneAccountsUnfinishedMessagesLeaveRoomForOtherUsers)
{
    ASSERT_TRUE(SignInAsAdmin());
    ASSERT_TRUE(ChangeUsers({{"", "dan", "", "Dan", "viewer", "pw-dan", "main", "", "", ""}}, {}).ok);
    StopListener();
    DataServer::ListenerSettings bounded;
    bounded.maxWaitingBytesAll = uint64_t(8) << 20; // an account's share: 2 MiB
    bounded.maxMessageBytes = uint64_t(1) << 20;
    StartListener(bounded);
    const std::string piece(size_t(256) << 10, 'x');
    // Dan leaves 768 KiB of a message unfinished on each of ten connections:
    // together they would fill all but 512 KiB of what the server keeps.
    std::vector<std::unique_ptr<RawPeer>> dan;
    for (int c = 0; c < 10; ++c) {
        dan.push_back(std::make_unique<RawPeer>(listener->Port(), false));
        ASSERT_TRUE(dan.back()->Open() && dan.back()->SignIn("dan", "pw-dan")) << "connection " << c;
        for (int i = 0; i < 3; ++i)
            if (!dan.back()->Frame(i == 0 ? 2 : 0, false, false, piece))
                break;
    }
    EXPECT_TRUE(dan[0]->Answers()) << "a message within the share was refused";
    int ended = 0;
    for (size_t c = 1; c < dan.size(); ++c)
        ended += dan[c]->Answers() ? 0 : 1;
    EXPECT_GE(ended, 7) << "one account held more than its share";
    // The administrator's 768 KiB request is taken and answered.
    ByteStream request = ServerConnect::InitBStream("GTL", "GTL_1");
    const std::string pad(size_t(768) << 10, 'p');
    request.AddBuffer("Pad", pad.data(), pad.size());
    std::string bytes(request.GetStreamSize(), '\0');
    request.GetStream(bytes.data());
    RawPeer admin(listener->Port(), false);
    ASSERT_TRUE(admin.Open() && admin.SignIn("admin", adminPassword));
    ASSERT_TRUE(admin.Frame(2, true, false, "BS=" + bytes));
    std::optional<ByteStream> reply = admin.Reply();
    std::string func;
    ASSERT_TRUE(reply && reply->GetString("Func", func)) << "another user's message was refused";
    EXPECT_EQ(func, "GTL");
}

// A select whose reply passes the one-piece size comes as the program's rule
// sends it: a binary frame, then continuations, each of the fragment size
// but the last, none deflated even where deflate was agreed; together they
// hold the very bytes of the table's reply laid out whole.
TEST_P(DataServerRequests, ALargeSelectComesInFragmentsOfTheOnePieceSize)
{
    // The one-piece size lowered to a few megabytes (the benchmarks send past
    // the real one). About 7.8 MB, three fragments: the cuts fall in the
    // texts' heap, after the cells of both columns.
    DataServer::ServerSettings settings;
    settings.onePieceBytes = 2'999'999;
    Restart(settings, listenerSettings);
    Rows rows;
    for (int r = 0; r < 130; ++r)
        rows.push_back({std::to_string(int64_t(r) * 5000000011LL), std::string(60000, char('a' + r % 26))});
    std::string error;
    ASSERT_TRUE(Served().WriteTable("main", "wide", MakeTable({"n", "text"}, {TypeBigInt, TypeText}, rows), true,
                                    error))
        << error;
    const std::string statement = "SELECT n, text FROM wide ORDER BY n";
    MiniFrad read;
    ASSERT_TRUE(Served().Query("main", statement, DataServer::QueryLimits(), read, error)) << error;
    const std::string msid = "GTS_FRAGMENTS";
    const std::string expected = DataServer::TableReply(
        {{"Func", "GTS"}, {"MSID", msid}}, read, "Query",
        {{"DBAlias", core->settings().alias}, {"DBName", "main"}, {"TableName", "Query"}});
    const uint64_t step = settings.onePieceBytes + 1;
    ASSERT_GT(expected.size(), 2 * step);
    ASSERT_LT(expected.size(), 3 * step);
    for (const bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "deflate agreed" : "no deflate");
        RawPeer peer(listener->Port(), deflate);
        ASSERT_TRUE(peer.Open() && peer.SignIn("admin", adminPassword));
        ByteStream query = ServerConnect::InitBStream("GTS", msid);
        query.AddString("DBAlias", "tarvo");
        query.AddString("DBName", "main");
        query.AddStringVector("Parts", {statement});
        ASSERT_TRUE(peer.Send(query));
        std::vector<RawPeer::FrameHead> frames;
        const std::optional<std::string> message = peer.Message(std::chrono::seconds(120), &frames);
        ASSERT_TRUE(message);
        EXPECT_TRUE(*message == expected) << "the fragments' bytes differ from the reply laid out whole ("
                                          << message->size() << " bytes, " << expected.size() << " expected)";
        ASSERT_EQ(frames.size(), (expected.size() + step - 1) / step);
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_EQ(frames[i].opcode, i == 0 ? 2 : 0);
            EXPECT_EQ(frames[i].fin, i + 1 == frames.size());
            EXPECT_FALSE(frames[i].compressed);
            EXPECT_EQ(frames[i].length, i + 1 < frames.size() ? step : expected.size() - i * step);
        }
        // The connection goes on answering after it.
        ASSERT_TRUE(peer.Send(ServerConnect::InitBStream("GTL", "GTL_AFTER")));
        std::optional<ByteStream> after = peer.Reply();
        std::string func;
        EXPECT_TRUE(after && after->GetString("Func", func) && func == "GTL");
    }
    // The program's own client reads the same reply into the stored table.
    ASSERT_TRUE(SignInAsAdmin());
    ByteStream query;
    query.AddString("DBAlias", "tarvo");
    query.AddString("DBName", "main");
    query.AddStringVector("Parts", {statement});
    const MiniFrad table = TableOf(Ask("GTS", std::move(query)));
    EXPECT_EQ(table.NbRows, int64_t(rows.size()));
    EXPECT_TRUE(Cells(table) == rows) << "the cells differ from those stored";
}

// A large reply deflated for a peer comes as one compressed message whose
// frames are its segments, sent as each is deflated: the first frame binary
// and marked compressed, the others continuations, the last ending the
// message; together they inflate, as permessage-deflate reads any
// compressed message in fragments, to the very bytes a peer that agreed no
// compression gets.
TEST_P(DataServerRequests, ALargeDeflatedReplyComesInFramesOfItsSegments)
{
    DataServer::ListenerSettings listening = listenerSettings;
    listening.deflateLocal = true;
    Restart(serverSettings, listening);
    // Letters that deflate, but not to nothing: a reply of about 1.4 MB.
    Rows rows;
    std::mt19937 random(5);
    for (int r = 0; r < 40; ++r) {
        std::string text(60000, 'a');
        for (char& c : text)
            c = char('a' + random() % 16);
        rows.push_back({std::to_string(r), std::move(text)});
    }
    std::string error;
    ASSERT_TRUE(Served().WriteTable("main", "wide", MakeTable({"n", "text"}, {TypeBigInt, TypeText}, rows), true,
                                    error))
        << error;
    const auto select = [&](RawPeer& peer, std::vector<RawPeer::FrameHead>* frames) -> std::optional<std::string> {
        ByteStream query = ServerConnect::InitBStream("GTS", "GTS_SEGMENTS");
        query.AddString("DBAlias", "tarvo");
        query.AddString("DBName", "main");
        query.AddStringVector("Parts", {"SELECT n, text FROM wide ORDER BY n"});
        if (!peer.Send(query))
            return std::nullopt;
        return peer.Message(std::chrono::seconds(120), frames);
    };
    RawPeer plain(listener->Port(), false);
    ASSERT_TRUE(plain.Open() && plain.SignIn("admin", adminPassword));
    const std::optional<std::string> expected = select(plain, nullptr);
    ASSERT_TRUE(expected);
    ASSERT_GT(expected->size(), size_t(1) << 20) << "past the size deflated in segments";

    RawPeer peer(listener->Port(), true);
    ASSERT_TRUE(peer.Open() && peer.SignIn("admin", adminPassword));
    std::vector<RawPeer::FrameHead> frames;
    const std::optional<std::string> deflated = select(peer, &frames);
    ASSERT_TRUE(deflated);
    ASSERT_GE(frames.size(), 4u) << "one frame a segment";
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(frames[i].opcode, i == 0 ? 2 : 0);
        EXPECT_EQ(frames[i].compressed, i == 0);
        EXPECT_EQ(frames[i].fin, i + 1 == frames.size());
    }
    uint64_t onWire = 0;
    for (const RawPeer::FrameHead& frame : frames)
        onWire += frame.length;
    EXPECT_LT(onWire, expected->size() * 3 / 4) << "the segments were not deflated";
    EXPECT_TRUE(*deflated == *expected) << "the frames inflate to " << deflated->size() << " bytes, "
                                        << expected->size() << " expected";
    // The connection goes on answering after it.
    ASSERT_TRUE(peer.Send(ServerConnect::InitBStream("GTL", "GTL_AFTER")));
    std::optional<ByteStream> after = peer.Reply();
    std::string func;
    EXPECT_TRUE(after && after->GetString("Func", func) && func == "GTL");
}

// "localhost", which the server takes without TLS, is listened on as this
// computer's own address, where the program reaches it.
TEST_P(DataServerRequests, ListensOnLocalhostByName)
{
    StopListener();
    DataServer::ListenerSettings named;
    named.address = "localhost";
    StartListener(named);
    ASSERT_TRUE(SignInAsAdmin());
    EXPECT_TRUE(Ask("GTL").ok);
}

TEST_P(DataServerRequests, AccountChangesAreLoggedByNameWithoutTheirPasswords)
{
    ASSERT_TRUE(SignInAsAdmin());
    auto said = std::make_unique<tarvo::test::ReportCapture>(Report::Level::Info);
    const bool changed =
        ChangeUsers({{"", "gil", "gil@example.org", "Gil", "viewer", "gil-s3cret-pw", "main", "", "", ""}}, {}).ok;
    const std::vector<tarvo::test::ReportCapture::Event> events = said->Events();
    said.reset();
    ASSERT_TRUE(changed);
    std::string log;
    for (const tarvo::test::ReportCapture::Event& event : events)
        log += event.text + "\n";
    EXPECT_NE(log.find("accounts changed by user \"admin\": 1 saved (\"gil\"), 0 deleted"), std::string::npos) << log;
    EXPECT_EQ(log.find("gil-s3cret-pw"), std::string::npos) << log;
    EXPECT_EQ(log.find("scrypt"), std::string::npos) << "not even the hash:\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Stores, DataServerRequests,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
