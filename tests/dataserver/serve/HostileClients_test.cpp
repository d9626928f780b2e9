// The tarvo-server binary against clients that mean harm, on both stores: a
// reader's statement that would take locks, notify or change settings; a
// crowd of connections that never sign in; oversized messages before a
// sign-in. Each case talks to the real listener on loopback through the
// program's websocket layer.
#include "BareSockets.h"
#include "DataServerFixture.h"
#include "StoreKinds.h"
#include "WebTestSupport.h"

#include "data/values/ColumnTypes.h"
#include "dataserver/store/Accounts.h"
#include "client/ServerConnect.h"
#include "support/RealDataServer.h"
#include "support/TestEnv.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using dstest::BareReader;
using dstest::ReadFrame;
using dstest::Upgraded;

using dstest::Cells;
using dstest::MakeTable;
using dstest::WireClient;
using Rows = std::vector<std::vector<std::string>>;
using tarvo::test::RealDataServer;

// One connection to the server and the replies it has read so far.
class Peer {
public:
    explicit Peer(uint16_t port) : wire(port)
    {
        std::optional<ByteStream> greeting = wire.Message(0, std::chrono::seconds(30));
        greeted = wire.Opened() && greeting && greeting->GetString("W", text) && greeting->GetString("T", stamp);
    }
    // Sends the request and waits for its reply (nullopt: none came, the
    // connection closed).
    std::optional<ByteStream> Ask(const ByteStream& request, std::chrono::seconds bound = std::chrono::seconds(120))
    {
        if (!wire.Send(request))
            return std::nullopt;
        return wire.Message(next++, bound);
    }
    bool SignIn(const std::string& user, const std::string& password)
    {
        std::optional<ByteStream> status = Ask(dstest::SignInRequest(text, stamp, user, password, "STAT_1"));
        std::string func;
        return status && status->GetString("Func", func) && func == "STAT";
    }
    // The "ERR" detail of the reply, "" for any other reply, "no reply" without one.
    static std::string Detail(const std::optional<ByteStream>& reply)
    {
        if (!reply)
            return "no reply";
        std::string func, detail;
        reply->GetString("Func", func);
        reply->GetString("Detail", detail);
        return func == "ERR" ? detail : std::string();
    }

    WireClient wire;
    bool greeted = false;
    std::string text, stamp;
    size_t next = 1;
};

ByteStream Statement(const std::string& sql, const std::string& msid = "GTS_1")
{
    ByteStream query = ServerConnect::InitBStream("GTS", msid);
    query.AddString("DBAlias", "tarvo");
    query.AddString("DBName", "main");
    query.AddStringVector("Parts", {sql});
    return query;
}

class HostileClients : public ::testing::TestWithParam<dstest::StoreKind> {
public:
    // A skip inside Start() would only leave Start(): the PostgreSQL cases
    // skip here, before their body runs, when there is no test PostgreSQL.
    void SetUp() override
    {
        if (Postgres() && dstest::PostgresTestDatabase::Server().empty())
            GTEST_SKIP() << dstest::PostgresTestDatabase::kSkip;
    }
    // Called as ASSERT_NO_FATAL_FAILURE(Start(...)), so a server that did not
    // start ends the test instead of leaving it to run on a null store.
    void Start(std::vector<std::string> arguments = {})
    {
        server = std::make_unique<RealDataServer>(
            GetParam(),
            std::vector<RealDataServer::Account>{{"viewer", "viewer-password", "viewer@example.org", "viewer", "main"},
                                                 {"other", "other-password", "other@example.org", "viewer", "main"}},
            std::move(arguments));
        if (!server->SkipReason().empty())
            GTEST_SKIP() << server->SkipReason();
        ASSERT_TRUE(server->Started()) << server->Output();
        std::string error;
        store = server->OpenStore(error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->WriteTable("main", "numbers", MakeTable({"n"}, {TypeBigInt}, {{"1"}, {"2"}, {"3"}}), true,
                                      error))
            << error;
    }
    bool Postgres() const { return GetParam() == dstest::StoreKind::Postgres; }
    // Waits until a statement reads the group's tables; kSlow reads one.
    bool ReadRunning()
    {
        return dstest::WaitForRunningRead(Postgres() ? server->StoreLocation() : std::string(),
                                          server->DataFolder() / "tables" / "main.sqlite");
    }
    static constexpr const char* kSlow =
        "WITH RECURSIVE c(x) AS (SELECT n FROM numbers WHERE n = 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    // Runs sql on the server's PostgreSQL database as its owner; the first column.
    std::vector<std::string> OnDatabase(const std::string& sql)
    {
        std::vector<std::string> rows;
        std::string error;
        EXPECT_TRUE(dstest::PostgresTestDatabase::Run(server->StoreLocation(), sql, error, &rows)) << error;
        return rows;
    }

    std::unique_ptr<RealDataServer> server;
    std::unique_ptr<DataServer::Store> store;
};

TEST_P(HostileClients, AReaderTakesNoLockSendsNoNotificationAndChangesNoSetting)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Peer viewer(server->Port());
    ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
    const struct {
        const char* sql;
        const char* function;
    } refused[] = {
        {"SELECT count(pg_advisory_lock(x)) FROM generate_series(1, 60000) x", "pg_advisory_lock"},
        {"SELECT pg_catalog.pg_advisory_lock(4242)", "pg_advisory_lock"},
        {"SELECT PG_TRY_ADVISORY_LOCK(1, 2)", "pg_try_advisory_lock"},
        {"SELECT x FROM pg_advisory_lock_shared(7) AS x", "pg_advisory_lock_shared"},
        {"SELECT \"pg_advisory_xact_lock\"(1)", "pg_advisory_xact_lock"},
        {"SELECT n FROM numbers WHERE n IN (SELECT 1 FROM pg_notify('ch', 'x'))", "pg_notify"},
        {"SELECT set_config('statement_timeout', '0', false)", "set_config"},
        {"SELECT txid_current()", "txid_current"},
        {"SELECT pg_terminate_backend(pg_backend_pid())", "pg_terminate_backend"},
        {"SELECT query_to_xml('SELECT pg_advisory_lock(1)', true, true, '')", "query_to_xml"},
        // A selected field that no column bears is a call on what it is selected from.
        {"SELECT (4242::int8).pg_advisory_lock", "pg_advisory_lock"},
        {"SELECT count(x.pg_advisory_lock) FROM generate_series(1::int8, 60000::int8) x", "pg_advisory_lock"},
        {"SELECT (pg_backend_pid()).pg_cancel_backend", "pg_cancel_backend"},
    };
    for (const auto& r : refused) {
        const std::string detail = Peer::Detail(viewer.Ask(Statement(r.sql)));
        if (Postgres())
            EXPECT_EQ(detail, "The statement may not call the function " + std::string(r.function)) << r.sql;
        else // none of these is an SQLite function
            EXPECT_NE(detail, "") << r.sql;
    }
    // A name in a text or an alias is no call.
    for (const char* sql : {"SELECT 'set_config' AS note", "SELECT 1 AS my_ts_stats",
                            "SELECT 'pg_advisory_lock(1)' AS text_only", "SELECT n AS pg_notify FROM numbers"}) {
        std::optional<ByteStream> reply = viewer.Ask(Statement(sql));
        EXPECT_EQ(Peer::Detail(reply), "") << sql;
    }
    EXPECT_NE(Peer::Detail(viewer.Ask(Statement("SELECT 1; SELECT 2"))), "");
    if (!Postgres())
        return;
    // Locks of this test's own database: other tests share the cluster, and
    // their servers' writers take advisory locks of their own meanwhile.
    EXPECT_EQ(OnDatabase("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND "
                         "database = (SELECT oid FROM pg_database WHERE datname = current_database())"),
              std::vector<std::string>{"0"});
    // Every reader connection back in the pool was reset after its statement:
    // the last thing it ran is the reset's settings, not the reader's work.
    const std::vector<std::string> last = OnDatabase(
        "SELECT query FROM pg_stat_activity WHERE datname = current_database() AND usename LIKE 'tarvo_r_%' "
        "AND state = 'idle'");
    ASSERT_FALSE(last.empty());
    for (const std::string& query : last)
        EXPECT_EQ(query.rfind("SET client_encoding", 0), 0u) << query;
}

TEST_P(HostileClients, StrangersNeverCrowdOutSignedInUsersOrNewcomers)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--max-connections", "8", "--max-unsigned", "8"}));
    // A signed-in user first, then a crowd that never signs in from the same
    // address, more than the server takes.
    Peer viewer(server->Port());
    ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
    constexpr size_t kCrowd = 40;
    std::vector<std::unique_ptr<WireClient>> crowd;
    for (size_t i = 0; i < kCrowd; ++i)
        crowd.push_back(std::make_unique<WireClient>(server->Port()));
    for (auto& stranger : crowd)
        stranger->Message(0, std::chrono::seconds(5));
    // One address holds a few connections that have not signed in: each
    // newcomer past them pushed out the one that waited longest (or, still
    // sending nothing, the socket that had waited longest).
    size_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((ended = size_t(std::count_if(crowd.begin(), crowd.end(),
                                         [](auto& stranger) { return stranger->Ended(std::chrono::seconds(0)); }))) <
               kCrowd - 8 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(ended, kCrowd - 8) << "the oldest strangers were closed";
    // The signed-in user is still served, and a newcomer from the crowd's
    // address is let in at once and signs in.
    EXPECT_EQ(Peer::Detail(viewer.Ask(Statement("SELECT n FROM numbers"))), "");
    Peer other(server->Port());
    ASSERT_TRUE(other.greeted) << other.wire.Failure();
    EXPECT_TRUE(other.SignIn("other", "other-password"));
}

// A websocket connection on a bare socket that never signs in, naming a
// client address in X-Forwarded-For as a balancer would.
class Stranger {
public:
    Stranger(uint16_t port, const std::string& forwardedFor)
    {
        std::string head;
        fd = Upgraded(port, "X-Forwarded-For: " + forwardedFor + "\r\n", 0, head);
        opened = head.find(" 101 ") != std::string::npos;
    }
    ~Stranger()
    {
        if (fd >= 0)
            close(fd);
    }
    // Whether the server still keeps the connection: a ping is answered
    // with a pong, unless the server closed it before.
    bool Alive()
    {
        const char ping[6] = {char(0x89), char(0x80), 1, 2, 3, 4};
        if (send(fd, ping, sizeof ping, MSG_NOSIGNAL) != ssize_t(sizeof ping))
            return false;
        std::string payload;
        for (int op = 0; (op = ReadFrame(fd, payload)) >= 0;)
            if (op == 0xA || op == 0x8)
                return op == 0xA;
        return false;
    }

    int fd = -1;
    bool opened = false;
};

// Behind a balancer every user shares its address: named as trusted, the
// bound of connections not signed in applies to each client's own address
// (the last in X-Forwarded-For), so one stranger crowds out only its own;
// from any other peer the header means nothing.
TEST_P(HostileClients, BehindATrustedBalancerTheStrangersBoundIsEachClientsOwn)
{
    const struct {
        bool trusted;
        bool firstStays; // once the other client came
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--max-unsigned", "2"};
        if (c.trusted)
            arguments.insert(arguments.end(), {"--trusted-proxy", "127.0.0.1"});
        ASSERT_NO_FATAL_FAILURE(Start(arguments));
        {
            // The strangers end before the server: one that never answers
            // the server's close would hold its stop for the close's timeout.
            Stranger first(server->Port(), "198.51.100.7"), second(server->Port(), "203.0.113.9, 198.51.100.7");
            ASSERT_TRUE(first.opened && second.opened);
            // Another client behind the same balancer. A newcomer past the
            // bound is let in beside strangers still in their turn (their
            // sign-in may be on its way); the oldest is pushed out once its
            // turn has passed.
            const auto pushedOut = [](Stranger& stranger) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (stranger.Alive() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return !stranger.Alive();
            };
            Stranger other(server->Port(), "198.51.100.8");
            ASSERT_TRUE(other.opened);
            if (c.firstStays) {
                std::this_thread::sleep_for(std::chrono::seconds(3)); // past the turns
                EXPECT_TRUE(first.Alive()) << "trusted";
            } else {
                EXPECT_TRUE(pushedOut(first)) << "not trusted";
            }
            EXPECT_TRUE(second.Alive());
            if (c.trusted) {
                // One more of the first client's pushes out its own oldest.
                Stranger third(server->Port(), "198.51.100.7");
                ASSERT_TRUE(third.opened);
                EXPECT_TRUE(pushedOut(first));
                EXPECT_TRUE(second.Alive());
                EXPECT_TRUE(other.Alive());
            }
            // A user behind the balancer still signs in.
            Peer viewer(server->Port());
            ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
        }
        server.reset();
    }
}

// An account's program and browser hold one share of the workers (a
// quarter of four: one): the browser's page waits for the program's slow
// statement, while another account's page is answered at once.
TEST_P(HostileClients, AnAccountsProgramAndBrowserHoldOneShareOfTheWorkers)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--workers", "4", "--max-seconds", "3"}));
    const auto cookie = [&](const std::string& user) {
        const dstest::web::HttpAnswer answer =
            dstest::web::Http(server->Port(), "POST", "/ds/signin", {},
                              dstest::web::Form({{"user", user}, {"password", user + "-password"}}));
        EXPECT_EQ(answer.status, 303) << answer.body;
        return dstest::web::SessionCookie(answer);
    };
    const std::string viewerCookie = cookie("viewer"), otherCookie = cookie("other");
    ASSERT_EQ(dstest::web::Http(server->Port(), "GET", "/ds/", viewerCookie).status, 200);
    Peer program(server->Port());
    ASSERT_TRUE(program.greeted && program.SignIn("viewer", "viewer-password"));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.wire.Send(Statement(kSlow)));
    ASSERT_TRUE(ReadRunning());
    std::chrono::steady_clock::duration viewerWaited{};
    int viewerStatus = 0;
    std::thread viewerPage([&] {
        viewerStatus = dstest::web::Http(server->Port(), "GET", "/ds/", viewerCookie).status;
        viewerWaited = std::chrono::steady_clock::now() - sent;
    });
    EXPECT_EQ(dstest::web::Http(server->Port(), "GET", "/ds/", otherCookie).status, 200);
    EXPECT_FALSE(program.wire.Message(program.next, std::chrono::seconds(0))) << "the statement was still running";
    viewerPage.join();
    EXPECT_EQ(viewerStatus, 200);
    // The statement runs to the three seconds' limit; the page waited for it.
    EXPECT_GE(viewerWaited, std::chrono::seconds(2)) << "the browser had a share of its own";
    EXPECT_NE(Peer::Detail(program.wire.Message(program.next, std::chrono::seconds(60))), "");
}

// SIGTERM ends the server within a few seconds even while a statement runs
// on (here with two minutes to go); its peer is told the server stops.
TEST_P(HostileClients, SigtermEndsTheServerWhateverItsWorkersAreDoing)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--max-seconds", "120"}));
    Peer viewer(server->Port());
    ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
    ASSERT_TRUE(viewer.wire.Send(Statement(kSlow)));
    ASSERT_TRUE(ReadRunning());
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(server->Stop(), 0) << server->Output();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));
    EXPECT_TRUE(viewer.wire.Ended(std::chrono::seconds(10)));
    EXPECT_NE(server->Output().find("requests still running"), std::string::npos) << server->Output();
}

TEST_P(HostileClients, AConnectionThatDoesNotSignInIsClosedAndItsMessagesStaySmall)
{
    // Three seconds: the viewer below must get its sign-in checked in time
    // on a loaded machine, where one password hash can take a second.
    ASSERT_NO_FATAL_FAILURE(Start({"--sign-in-seconds", "3"}));
    Peer silent(server->Port());
    ASSERT_TRUE(silent.greeted);
    // No second message ever comes; the connection is closed well before a minute.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(silent.wire.Message(1, std::chrono::seconds(60)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(silent.wire.Send(Statement("SELECT 1")) && silent.wire.Message(1, std::chrono::seconds(2)));

    // A megabyte before sign-in ends the connection without an answer.
    Peer big(server->Port());
    ASSERT_TRUE(big.greeted);
    ByteStream huge = ServerConnect::InitBStream("STAT", "STAT_1");
    huge.AddString("U", std::string(1 << 20, 'x'));
    EXPECT_FALSE(big.Ask(huge, std::chrono::seconds(30)));
    // After a sign-in a large message is taken.
    Peer user(server->Port());
    ASSERT_TRUE(user.greeted && user.SignIn("viewer", "viewer-password"));
    const std::string longName(1 << 20, 'x');
    const std::string detail = Peer::Detail(user.Ask(Statement("SELECT '" + longName + "' AS t")));
    EXPECT_NE(detail, "no reply");
}

// A signed-in peer's message past the server's bound ends its connection,
// and the log says whose and why; another user stays served.
TEST_P(HostileClients, AMessagePastTheBoundEndsItsConnectionAndTheLogSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--max-message-mb", "1", "--log-level", "warning"}));
    Peer viewer(server->Port());
    ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
    Peer other(server->Port());
    ASSERT_TRUE(other.greeted && other.SignIn("other", "other-password"));
    EXPECT_EQ(Peer::Detail(viewer.Ask(Statement("SELECT '" + std::string(2 << 20, 'x') + "' AS t"))), "no reply");
    EXPECT_EQ(Peer::Detail(other.Ask(Statement("SELECT n FROM numbers"))), "");
    server->Stop();
    EXPECT_NE(server->Output().find("connection ended: user \"viewer\" at 127.0.0.1: a message passed the server's "
                                    "bounds (1 MiB one message"),
              std::string::npos)
        << server->Output();
}

TEST_P(HostileClients, ASignInSentInTimeIsCheckedToItsEndAndARefusalGetsNoMoreTime)
{
    // A window of 0.4 seconds: long enough for a sign-in sent at once to
    // arrive on a loaded machine, short enough for a costly check to outlast;
    // the refusals past the free failures wait a tenth of a second, not one.
    constexpr std::chrono::milliseconds window{400};
    ASSERT_NO_FATAL_FAILURE(Start({"--sign-in-seconds", "0.4", "--sign-in-delay-ms", "100"}));
    if (IsSkipped())
        return;
    // An account whose hash takes a second or more to check (16 times the
    // usual cost): a sign-in sent at once is still being checked when the
    // window is over. The hash of "slow-password" is made once, not here,
    // where it would cost the test as much again.
    DataServer::UserRecord slow;
    std::string error;
    ASSERT_TRUE(store->FindUser("other", slow));
    slow.passwordHash = "scrypt$16$8$8$000102030405060708090a0b0c0d0e0f$"
                        "8d9f5bc559e5b906537c0d1f30d399b768758c98318046b414baaf4275c4c6d7";
    ASSERT_TRUE(store->SaveUser(slow, error)) << error;

    Peer user(server->Port());
    ASSERT_TRUE(user.greeted);
    auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(user.SignIn("other", "slow-password"));
    ASSERT_GT(std::chrono::steady_clock::now() - sent, window * 3 / 2) << "the check did not outlast the time to sign in";
    // Signed in, the connection has no deadline any more.
    EXPECT_EQ(Peer::Detail(user.Ask(Statement("SELECT n FROM numbers"))), "");
    std::this_thread::sleep_for(2 * window);
    EXPECT_EQ(Peer::Detail(user.Ask(Statement("SELECT n FROM numbers"))), "");

    // The same check refused after the window is over: the refusal comes,
    // then the close, and a further sign-in is not taken.
    Peer guesser(server->Port());
    ASSERT_TRUE(guesser.greeted);
    std::optional<ByteStream> refusal =
        guesser.Ask(dstest::SignInRequest(guesser.text, guesser.stamp, "other", "wrong-password", "STAT_1"));
    EXPECT_NE(Peer::Detail(refusal), "");
    EXPECT_NE(Peer::Detail(refusal), "no reply");
    EXPECT_FALSE(guesser.SignIn("viewer", "viewer-password"));

    // Refused in time, a stranger keeps only what is left of the window:
    // refused sign-ins one after another do not keep the connection.
    Peer stranger(server->Port());
    ASSERT_TRUE(stranger.greeted);
    sent = std::chrono::steady_clock::now();
    int refused = 0;
    while (refused < 60 && std::chrono::steady_clock::now() - sent < std::chrono::seconds(60)) {
        std::optional<ByteStream> reply = stranger.Ask(
            dstest::SignInRequest(stranger.text, stranger.stamp, "viewer", "guess " + std::to_string(refused), "STAT_1"));
        if (!reply)
            break;
        EXPECT_NE(Peer::Detail(reply), "");
        ++refused;
    }
    EXPECT_GE(refused, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(20)) << refused << " refusals";
}

TEST_P(HostileClients, AccountChangesRacingSignInsStand)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string error;
    for (int round = 0; round < 6; ++round) {
        const std::string name = "viewer" + std::string(size_t(round), '+');
        const std::string renamed = "viewer" + std::string(size_t(round + 1), '+');
        const std::string password = round == 0 ? "viewer-password" : "reset " + std::to_string(round - 1);
        Peer peer(server->Port());
        ASSERT_TRUE(peer.greeted);
        bool signedIn = false;
        std::thread signing([&] { signedIn = peer.SignIn(name, password); });
        // While the password is checked, an administrator promotes, renames
        // and resets the account.
        DataServer::UserRecord changed;
        ASSERT_TRUE(store->FindUser(name, changed));
        changed.name = renamed;
        changed.access = DataServer::Access::Editor;
        changed.passwordHash = DataServer::HashPassword("reset " + std::to_string(round));
        ASSERT_TRUE(store->SaveUser(changed, error)) << error;
        signing.join();
        EXPECT_TRUE(signedIn) << "round " << round;
        DataServer::UserRecord now;
        ASSERT_TRUE(store->FindUser(renamed, now)) << "the rename stands, round " << round;
        EXPECT_EQ(now.access, DataServer::Access::Editor);
        EXPECT_TRUE(DataServer::VerifyPassword("reset " + std::to_string(round), now.passwordHash));
        EXPECT_FALSE(store->FindUser(name, now));
    }
}

TEST_P(HostileClients, AnotherAccountsSuccessDoesNotClearTheFailuresOfAName)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Peer peer(server->Port());
    ASSERT_TRUE(peer.greeted);
    // A guesser with an account of his own: guesses at the viewer's
    // password, signing in as himself between guesses.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(peer.SignIn("viewer", "guess " + std::to_string(i)));
        EXPECT_TRUE(peer.SignIn("other", "other-password"));
    }
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_FALSE(peer.SignIn("viewer", "guess 3"));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000));
}

TEST_P(HostileClients, OneLongPatternMatchEndsAtTheTimeLimit)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--max-seconds", "1"}));
    Peer viewer(server->Port());
    ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
    const std::vector<std::string> slow =
        // PostgreSQL's LIKE heeds no cancel: a match of about four seconds
        // (not forty) outlasts the limit and still ends before the test's
        // database is dropped, which waits for its last statement.
        Postgres() ? std::vector<std::string>{"SELECT repeat('a', 300000) LIKE '%' || repeat('a', 20000) || 'b' AS slow"}
                   : std::vector<std::string>{
                         "SELECT printf('%.*c', 10000000, 'a') LIKE '%' || printf('%.*c', 10000, 'a') || 'b' AS slow",
                         "SELECT printf('%.*c', 10000000, 'a') GLOB '*' || printf('%.*c', 10000, 'a') || 'b' AS slow",
                         "SELECT instr(printf('%.*c', 10000000, 'a'), printf('%.*c', 100000, 'a') || 'b') AS slow",
                         "SELECT length(replace(printf('%.*c', 10000000, 'a'), printf('%.*c', 100000, 'a') || 'b', "
                         "'x')) AS slow"};
    for (const std::string& sql : slow) {
        const auto sent = std::chrono::steady_clock::now();
        const std::string detail = Peer::Detail(viewer.Ask(Statement(sql)));
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_NE(detail.find("it ran longer than the server's limit of 1.0 seconds"), std::string::npos)
            << sql << ": " << detail;
        if (!Postgres()) {
            EXPECT_LT(took, std::chrono::seconds(15)) << sql;
            continue;
        }
        // The reply came at the limit, not once the database had done with
        // the statement: it still runs there. A second and a half past the
        // limit leaves a loaded machine room to send the reply, and is less
        // than the two seconds a cancelled statement is given to end.
        EXPECT_LT(took, std::chrono::milliseconds(2500)) << sql;
        EXPECT_EQ(OnDatabase("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                             "state = 'active' AND query LIKE '%repeat(''a'', 300000)%' AND pid <> pg_backend_pid()"),
                  std::vector<std::string>{"1"})
            << "the statement was still running when the viewer was answered";
        // The pool serves the viewer's next statement, the stopped one
        // still running or not.
        std::optional<ByteStream> next = viewer.Ask(Statement("SELECT n FROM numbers"));
        MiniFrad table;
        ASSERT_TRUE(next && table.Load(&*next, false)) << Peer::Detail(next);
        EXPECT_EQ(Cells(table), (Rows{{"1"}, {"2"}, {"3"}}));
    }
    // A trim over a long text with a long set: SQLite's own tries every
    // character of the set at every place of the text.
    if (!Postgres()) {
        const auto sent = std::chrono::steady_clock::now();
        const std::string detail = Peer::Detail(viewer.Ask(
            Statement("SELECT length(trim(printf('%.*c', 10000000, 'a'), printf('%.*c', 100000, 'b') || 'a')) AS t")));
        EXPECT_TRUE(detail.empty() || detail.find("it ran longer than the server's limit") != std::string::npos)
            << detail;
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(15));
    }
    // The functions still answer as SQLite's do.
    if (!Postgres()) {
        std::optional<ByteStream> reply = viewer.Ask(Statement(
            "SELECT 'Hello' LIKE 'h_L%', 'a%c' LIKE 'a!%c' ESCAPE '!', 'abc' GLOB 'a[a-c]?', 'abc' GLOB 'A*', "
            "instr('h\xc3\xa9llo', 'l'), replace('banana', 'an', 'AN'), ltrim('xxa', 'x')"));
        MiniFrad table;
        ASSERT_TRUE(reply && table.Load(&*reply, false)) << Peer::Detail(reply);
        EXPECT_EQ(Cells(table), (Rows{{"1", "1", "1", "0", "3", "bANANa", "a"}}));
    }
}

// Two workers, an account's share one: the viewer's two statements would
// hold both; they run one after the other, each to the time limit.
TEST_P(HostileClients, OneUsersSlowStatementsLeaveOtherUsersAWorker)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--max-seconds", "4", "--workers", "2"}));
    std::vector<std::unique_ptr<Peer>> viewer;
    for (int i = 0; i < 2; ++i) {
        viewer.push_back(std::make_unique<Peer>(server->Port()));
        ASSERT_TRUE(viewer.back()->greeted && viewer.back()->SignIn("viewer", "viewer-password"));
    }
    Peer other(server->Port());
    ASSERT_TRUE(other.greeted && other.SignIn("other", "other-password"));
    for (auto& peer : viewer)
        ASSERT_TRUE(peer->wire.Send(Statement(kSlow)));
    ASSERT_TRUE(ReadRunning());
    // Another user's statement is answered while the viewer's still run.
    EXPECT_EQ(Peer::Detail(other.Ask(Statement("SELECT n FROM numbers"))), "");
    size_t finished = 0;
    for (auto& peer : viewer)
        finished += peer->wire.Message(peer->next, std::chrono::seconds(0)) ? 1 : 0;
    EXPECT_EQ(finished, 0u) << "the viewer's statements were still running";
    for (auto& peer : viewer)
        EXPECT_NE(Peer::Detail(peer->wire.Message(peer->next, std::chrono::seconds(120))), "no reply");
}

// A sign-in while the store cannot be reached (the database stopped; the
// server's file locked by another program) is answered that the store is
// unavailable, in the reply and in the server's log, never as a wrong
// password, and counts no failure against the name or the address (on
// PostgreSQL the shared counts stay empty; on both the log has a wrong
// password only for the wrong passwords sent once the store is back).
TEST_P(HostileClients, ASignInDuringAStoreOutageSaysSoAndCountsNoFailure)
{
    // SQLite waits a third of a second for its locked file, not ten.
    ASSERT_NO_FATAL_FAILURE(Start(Postgres() ? std::vector<std::string>{}
                                             : std::vector<std::string>{"--store-wait-ms", "300"}));
    std::string database;
    int locked = -1;
    char header = 0;
    const auto outage = [&](bool on) {
        std::string error;
        if (Postgres()) {
            // The database is the location's last path part.
            database = server->StoreLocation().substr(server->StoreLocation().rfind('/') + 1);
            ASSERT_FALSE(database.empty());
            ASSERT_TRUE(dstest::PostgresTestDatabase::Admin(
                "ALTER DATABASE " + database + " ALLOW_CONNECTIONS " + (on ? "false" : "true"), error))
                << error;
            if (on)
                ASSERT_TRUE(dstest::PostgresTestDatabase::Admin(
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database + "'", error))
                    << error;
            return;
        }
        // Another program recovers the file's index after a crash: it holds
        // the locks every reader of the file takes, and the index's header
        // reads as changing until it is done (its second copy differs).
        if (!on) {
            ASSERT_EQ(::pwrite(locked, &header, 1, 48), 1);
            ::close(locked);
            return;
        }
        locked = ::open((server->DataFolder() / "tarvo.sqlite-shm").c_str(), O_RDWR);
        ASSERT_GE(locked, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 120;
        lock.l_len = 8;
        bool held = false;
        for (int attempt = 0; attempt < 500 && !held; ++attempt) {
            held = ::fcntl(locked, F_SETLK, &lock) == 0;
            if (!held)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(held) << "the file's locks could not be taken";
        ASSERT_EQ(::pread(locked, &header, 1, 48), 1);
        const char changing = char(header ^ 0x5A);
        ASSERT_EQ(::pwrite(locked, &changing, 1, 48), 1);
    };
    const auto signIn = [&](const std::string& password) {
        Peer peer(server->Port());
        EXPECT_TRUE(peer.greeted);
        return Peer::Detail(peer.Ask(dstest::SignInRequest(peer.text, peer.stamp, "viewer", password, "STAT_1")));
    };
    // Two sign-ins while the store is out of reach, with the right password.
    ASSERT_NO_FATAL_FAILURE(outage(true));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto sent = std::chrono::steady_clock::now();
        const std::string detail = signIn("viewer-password");
        EXPECT_EQ(detail.rfind("The store is unavailable", 0), 0u) << detail;
        if (!Postgres())
            EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10))
                << "the store waited as long as it does by default";
    }
    ASSERT_NO_FATAL_FAILURE(outage(false));
    // On PostgreSQL the counts are the store's, shared by its servers: none
    // was added for the name or the address.
    if (Postgres())
        EXPECT_EQ(OnDatabase("SELECT count(*) FROM tarvo.sign_in_failures"), std::vector<std::string>{"0"});
    // The store answers again: wrong passwords are refused as such (and
    // counted), the right one signs in.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string detail = signIn("wrong-password");
        for (int retry = 0; retry < 50 && detail.rfind("The store is unavailable", 0) == 0; ++retry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the pool reconnects
            detail = signIn("wrong-password");
        }
        EXPECT_EQ(detail, "Incorrect Username or Password");
    }
    if (Postgres())
        EXPECT_EQ(OnDatabase("SELECT count(*) FROM tarvo.sign_in_failures"), std::vector<std::string>{"2"});
    EXPECT_EQ(signIn("viewer-password"), "");
    server->Stop();
    const std::string log = server->Output();
    EXPECT_NE(log.find("store outage: The store is unavailable"), std::string::npos) << log;
    EXPECT_NE(log.find("\"viewer\" from 127.0.0.1: the store is unavailable, the sign-in was not checked"),
              std::string::npos)
        << log;
    size_t wrong = 0;
    for (size_t at = log.find("wrong name or password"); at != std::string::npos;
         at = log.find("wrong name or password", at + 1))
        ++wrong;
    EXPECT_EQ(wrong, 2u) << log;
}

// A crowd of wrong web sign-ins from one address, each answered late by the
// throttle once the address's free failures are used up (guesses of them
// first), posted to path with cookieOf(i) as the i-th's cookie: it holds no
// room and no request worker, so a browser signed in before is served at
// once (and stays signed in), a program's statement is answered, at most
// maxUnsigned refusals wait at once and the others are told, in their answer
// and in the log, that the address has too many requests waiting.
void CheckACrowdOfWrongWebSignIns(HostileClients& t, size_t maxUnsigned, int guesses, size_t crowdSize,
                                  const std::string& path,
                                  const std::function<std::string(size_t, const std::string&)>& cookieOf)
{
    using dstest::web::Form;
    using dstest::web::Http;
    // Refusals wait a tenth of their usual time: the crowd's longest wait is
    // three seconds, not thirty.
    constexpr std::chrono::milliseconds kFirstDelay{100};
    ASSERT_NO_FATAL_FAILURE(t.Start({"--max-connections", "12", "--max-unsigned", std::to_string(maxUnsigned),
                                     "--sign-in-delay-ms", std::to_string(kFirstDelay.count()), "--log-level",
                                     "warning"}));
    if (::testing::Test::IsSkipped())
        return;
    const uint16_t port = t.server->Port();
    const dstest::web::HttpAnswer signedIn =
        Http(port, "POST", "/ds/signin", {}, Form({{"user", "other"}, {"password", "other-password"}}));
    ASSERT_EQ(signedIn.status, 303) << signedIn.body;
    const std::string cookie = dstest::web::SessionCookie(signedIn);
    ASSERT_FALSE(cookie.empty());
    Peer viewer(port);
    ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
    for (int i = 0; i < guesses; ++i)
        Http(port, "POST", "/ds/signin", {}, Form({{"user", "guess" + std::to_string(i)}, {"password", "no"}}));
    std::atomic<int> answered{0};
    std::vector<int> statuses(crowdSize, 0);
    std::vector<std::thread> crowd;
    for (size_t i = 0; i < statuses.size(); ++i)
        crowd.emplace_back([&, i] {
            statuses[i] =
                Http(port, "POST", path, cookieOf(i, cookie), Form({{"user", "crowd" + std::to_string(i)}, {"password", "no"}}))
                    .status;
            ++answered;
        });
    std::this_thread::sleep_for(kFirstDelay * 3 / 2);
    const int before = answered.load();
    for (const char* target : {"/dash/main/Missing", "/web/api/dash/main/Missing"})
        EXPECT_EQ(Http(port, "GET", target, cookie).status, 404) << target << ": the signed-in browser is served";
    EXPECT_EQ(Peer::Detail(viewer.Ask(Statement("SELECT n FROM numbers"))), "");
    EXPECT_LT(before, int(statuses.size())) << "the refusals were still waiting";
    for (std::thread& thread : crowd)
        thread.join();
    // On a busy machine a thread of the crowd can lose its processor between
    // its connect and its request: past maxUnsigned such sockets from the
    // address, or connections of it waiting to sign in, the one waiting
    // longest is closed unanswered (status 0). Either way the crowd is
    // turned away by the address's bound.
    size_t waited = 0, turnedAway = 0;
    for (int status : statuses) {
        EXPECT_TRUE(status == 401 || status == 429 || status == 0) << status;
        waited += status == 401;
        turnedAway += status == 429 || status == 0;
    }
    // A refusal gives its room back once its password is checked (its late
    // answer holds none), so how many are refused in all depends on how fast
    // the checks run; that at most maxUnsigned wait at once shows in the
    // turned-away line below, which counts them when one more came.
    EXPECT_GT(waited, 0u);
    EXPECT_GT(turnedAway, 0u);
    EXPECT_EQ(Http(port, "GET", "/dash/main/Missing", cookie).status, 404) << "the crowd signed no one out";
    t.server->Stop();
    // The log says one turned-away line a minute for an address: the first
    // of the crowd's, whichever of the address's bounds it met, each naming
    // the bound's count.
    const std::string output = t.server->Output();
    const std::string has = "turned away: 127.0.0.1 has " + std::to_string(maxUnsigned) + " ";
    bool said = false;
    for (const char* why : {"web requests waiting that are not signed in", "connections that have sent no request yet",
                            "connections that have not signed in"})
        said = said || output.find(has + why) != std::string::npos;
    EXPECT_TRUE(said) << output;
}

// Strangers' sign-in forms, without cookies.
TEST_P(HostileClients, AStrangersWebSignInsTurnNoSignedInUserAway)
{
    CheckACrowdOfWrongWebSignIns(*this, 6, 12, 30, "/ds/signin", [](size_t, const std::string&) { return std::string(); });
}

// A session cookie counts as signed in only once an answer showed the
// session signed in: a crowd whose forms carry cookies (made up ones, or the
// signed-in browser's own) and spell the form's path another way is bounded
// by its address as any stranger's is. The address's free failures are used
// up one short, so each refusal waits at least twice the first delay.
TEST_P(HostileClients, RequestsWithMadeUpSessionCookiesAreBoundedAsStrangers)
{
    CheckACrowdOfWrongWebSignIns(*this, 4, 11, 20, "/ds/%73ignin", [](size_t i, const std::string& cookie) {
        return i % 2 ? cookie : std::string(DataServer::kSessionCookie) + "=made-up-" + std::to_string(i);
    });
}

// Sockets that open and then send half a request, or nothing, each hold one
// of the server's files: past a few from one address the one waiting longest
// is closed at once (not after the handshake's half minute), so a stranger
// cannot use up the files and keep everyone out; a page and a signed-in
// user are still served, the log says who was turned away, and the server
// takes all the open files its hard limit allows, however low it was
// started with.
TEST_P(HostileClients, SocketsThatSendNoRequestCannotUseUpTheServersFiles)
{
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit was = files;
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    Start({"--max-unsigned", "8", "--log-level", "warning"});
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
    ASSERT_FALSE(HasFatalFailure());
    {
        std::ifstream limits("/proc/" + std::to_string(server->Pid()) + "/limits");
        std::string line;
        while (std::getline(limits, line) && line.rfind("Max open files", 0) != 0) {
        }
        std::istringstream words(line.substr(std::string("Max open files").size()));
        unsigned long long soft = 0, hard = 0;
        words >> soft >> hard;
        EXPECT_EQ(soft, (unsigned long long)was.rlim_max) << line;
    }
    Peer viewer(server->Port());
    ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
    std::vector<int> sockets;
    for (int i = 0; i < 60; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (i % 2 == 0) {
            const char half[] = "GET /ds/ HTTP/1.1\r\nHo";
            ASSERT_GT(send(fd, half, sizeof half - 1, MSG_NOSIGNAL), 0);
        }
        sockets.push_back(fd);
    }
    // Closed by the server: the read ends. Well within the handshake's time.
    size_t closed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<bool> ended(sockets.size(), false);
    while (closed < sockets.size() - 8 && std::chrono::steady_clock::now() < deadline) {
        for (size_t i = 0; i < sockets.size(); ++i) {
            pollfd p{sockets[i], POLLIN, 0};
            char byte;
            if (!ended[i] && poll(&p, 1, 0) > 0 && recv(sockets[i], &byte, 1, MSG_DONTWAIT) <= 0) {
                ended[i] = true;
                ++closed;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(closed, sockets.size() - 8) << "one address keeps a few sockets that have sent nothing";
    for (size_t i = sockets.size() - 4; i < sockets.size(); ++i)
        EXPECT_FALSE(ended[i]) << "the newest stay: " << i;
    EXPECT_EQ(dstest::web::Http(server->Port(), "GET", "/ds/").status, 200);
    EXPECT_EQ(Peer::Detail(viewer.Ask(Statement("SELECT n FROM numbers"))), "");
    for (int fd : sockets)
        close(fd);
    server->Stop();
    EXPECT_NE(server->Output().find("turned away: 127.0.0.1 has 8 connections that have sent no request yet"),
              std::string::npos)
        << server->Output();
}

// A crowd of browsers behind one address opening a page at once connects
// many more sockets than the address's bound on sockets that have sent no
// request, and a busy browser sends on each a moment after its connect: none
// of them is closed unanswered for that moment, however many more than the
// bound the crowd holds (sockets that send nothing are closed once they
// have waited: see the case above).
TEST_P(HostileClients, ACrowdsSocketsOnTheirWayToARequestAreNotClosedUnderIt)
{
    using dstest::web::Form;
    using dstest::web::Http;
    constexpr int kCrowd = 16;
    ASSERT_NO_FATAL_FAILURE(Start({"--max-unsigned", "4", "--log-level", "warning"}));
    if (IsSkipped())
        return;
    const uint16_t port = server->Port();
    const dstest::web::HttpAnswer signedIn =
        Http(port, "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-password"}}));
    ASSERT_EQ(signedIn.status, 303) << signedIn.body;
    const std::string cookie = dstest::web::SessionCookie(signedIn);
    ASSERT_FALSE(cookie.empty());
    std::vector<int> sockets;
    for (int i = 0; i < kCrowd; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    // A request on a socket connected after them is answered once the
    // server has taken them all in: none has sent its request yet.
    EXPECT_EQ(Http(port, "GET", "/web/dashboard.css", cookie).status, 200);
    const std::string request = "GET /ds/ HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nCookie: " +
                                cookie + "\r\nConnection: close\r\n\r\n";
    for (int fd : sockets)
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::vector<std::string> answers(sockets.size());
    std::vector<bool> ended(sockets.size(), false);
    size_t open = sockets.size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        for (size_t i = 0; i < sockets.size(); ++i) {
            pollfd p{sockets[i], POLLIN, 0};
            char buffer[4096];
            if (ended[i] || poll(&p, 1, 0) <= 0)
                continue;
            const ssize_t n = recv(sockets[i], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                answers[i].append(buffer, size_t(n));
            } else {
                ended[i] = true;
                --open;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int fd : sockets)
        close(fd);
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].substr(0, answers[i].find('\r')), "HTTP/1.1 200 OK") << "socket " << i;
}

// A reader that asks for large results and never reads them holds only a
// bounded part of the server's memory: past that its next request waits
// (the log says so) until it reads, and then every reply comes whole.
TEST_P(HostileClients, AReaderThatNeverReadsHoldsABoundedPartOfTheServersMemory)
{
    // Replies of about a megabyte against an eighth of the usual bound: the
    // sixteen asked pass it twice over.
    ASSERT_NO_FATAL_FAILURE(Start({"--max-unsent-mb", "8", "--log-level", "warning"}));
    Rows rows;
    const std::string text(100, 'x');
    for (int i = 0; i < 10000; ++i)
        rows.push_back({std::to_string(i), text});
    std::string error;
    ASSERT_TRUE(store->WriteTable("main", "wide", MakeTable({"n", "t"}, {TypeBigInt, TypeText}, rows), true, error))
        << error;
    BareReader reader(server->Port(), "viewer", "viewer-password");
    ASSERT_TRUE(reader.signedIn);
    constexpr int kAsked = 16;
    for (int i = 0; i < kAsked; ++i)
        reader.Send(Statement("SELECT n, t FROM wide", "GTS_" + std::to_string(i)));
    // The server holds back once the unread replies pass its bound, however
    // long a loaded machine takes to make them; another user is served
    // meanwhile.
    const std::string held = "replies unread: user \"viewer\" at 127.0.0.1 has ";
    EXPECT_TRUE(server->WaitForOutput(held, std::chrono::seconds(120))) << server->Output();
    Peer other(server->Port());
    ASSERT_TRUE(other.greeted && other.SignIn("other", "other-password"));
    EXPECT_EQ(Peer::Detail(other.Ask(Statement("SELECT n FROM numbers"))), "");
    for (int i = 0; i < kAsked; ++i) {
        std::optional<ByteStream> reply = reader.Next();
        MiniFrad table;
        ASSERT_TRUE(reply && table.Load(&*reply, false)) << i << ": " << Peer::Detail(reply);
        EXPECT_EQ(table.NbRows, 10000) << i;
    }
    server->Stop();
    EXPECT_NE(server->Output().find(held), std::string::npos) << server->Output();
}

TEST_P(HostileClients, ARefusedNameIsNotEchoedWhole)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Peer viewer(server->Port());
    ASSERT_TRUE(viewer.greeted && viewer.SignIn("viewer", "viewer-password"));
    const std::string huge(10'000, 'x');
    ByteStream table = ServerConnect::InitBStream("GTP", "GTP_1");
    table.AddString("DBAlias", "tarvo");
    table.AddString("DBName", "main");
    table.AddString("TableName", huge);
    ByteStream group = ServerConnect::InitBStream("GTP", "GTP_2");
    group.AddString("DBAlias", "tarvo");
    group.AddString("DBName", huge);
    for (const ByteStream* request : {&table, &group}) {
        const std::string detail = Peer::Detail(viewer.Ask(*request));
        EXPECT_NE(detail.find("xxx..."), std::string::npos) << detail.substr(0, 100);
        EXPECT_LT(detail.size(), 200u);
    }
}

// A data folder on a small file system of its own (16 MiB), filled up while
// the server runs. Needs the right to mount one (the test machines have it).
struct SmallDisk {
    explicit SmallDisk(std::filesystem::path folder)
        : at(std::move(folder)),
          mounted(std::system(("mount -t tmpfs -o size=16m tmpfs " + at.string() + " 2>/dev/null").c_str()) == 0)
    {
    }
    ~SmallDisk()
    {
        if (mounted)
            (void)std::system(("umount -l " + at.string()).c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // Takes every byte left; Empty gives them back.
    void Fill() const
    {
        std::ofstream filler(at / "filler", std::ios::binary);
        const std::string block(1 << 16, 'x');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    void Empty() const { std::filesystem::remove(at / "filler"); }
    const std::filesystem::path at;
    const bool mounted;
};

TEST(FullDisk, APasswordSignInSucceedsAndTheLastCookieStaysValid)
{
    const std::filesystem::path folder = tarvo::test::ScratchDir("full-disk");
    const SmallDisk disk(folder);
    if (!disk.mounted)
        GTEST_SKIP() << "no right to mount a small file system here";
    std::string cookie;
    {
        RealDataServer server({{"ann", "ann-password", "ann@example.org", "viewer", "main"}}, folder);
        ASSERT_TRUE(server.Started()) << server.Output();
        {
            Peer first(server.Port());
            ASSERT_TRUE(first.greeted);
            std::optional<ByteStream> status =
                first.Ask(dstest::SignInRequest(first.text, first.stamp, "ann", "ann-password", "STAT_1"));
            ASSERT_TRUE(status && status->GetString("C", cookie)) << Peer::Detail(status);
        }
        // The disk fills up.
        disk.Fill();
        Peer second(server.Port());
        ASSERT_TRUE(second.greeted);
        EXPECT_TRUE(second.SignIn("ann", "ann-password")) << "a read needs no write";
        EXPECT_EQ(Peer::Detail(second.Ask(Statement("SELECT 1 AS one"))), "");
        // The cookie handed out before still signs in.
        Peer third(server.Port());
        ASSERT_TRUE(third.greeted);
        ByteStream byCookie;
        byCookie.AddString("Func", "STAT");
        byCookie.AddString("MSID", "STAT_2");
        byCookie.AddUInt8("H", 201);
        byCookie.AddString("E", "ann@example.org");
        byCookie.AddString("C", cookie);
        std::optional<ByteStream> status = third.Ask(byCookie);
        std::string func;
        EXPECT_TRUE(status && status->GetString("Func", func) && func == "STAT") << Peer::Detail(status);
        // The web sign-in lets the account in as well, its session kept in
        // the server's memory, and the browser is served as signed in.
        const dstest::web::HttpAnswer web = dstest::web::Http(
            server.Port(), "POST", "/ds/signin", {}, dstest::web::Form({{"user", "ann"}, {"password", "ann-password"}}));
        EXPECT_EQ(web.status, 303) << web.body;
        const std::string session = dstest::web::SessionCookie(web);
        ASSERT_FALSE(session.empty()) << web.body;
        EXPECT_EQ(dstest::web::Http(server.Port(), "GET", "/web/api/dash/main/Missing", session).status, 404);
        EXPECT_NE(dstest::web::Http(server.Port(), "GET", "/web/api/dash/main/Missing").status, 404)
            << "without the session the browser is not signed in";
        disk.Empty();
        server.Stop();
        EXPECT_NE(server.Output().find("not recorded"), std::string::npos) << server.Output();
    }
}

// A sign-out while the store can take no write: the session ends all the
// same (this server refuses it from then on), the log says the store has not
// recorded it, and once the disk has room again the store takes it, so the
// session stays ended after a restart.
TEST(FullDisk, ASignOutEndsTheSessionAndTheStoreTakesItOnceItHasRoom)
{
    const std::filesystem::path folder = tarvo::test::ScratchDir("full-disk-sign-out");
    const SmallDisk disk(folder);
    if (!disk.mounted)
        GTEST_SKIP() << "no right to mount a small file system here";
    using dstest::web::Http;
    const auto signIn = [](uint16_t port) {
        return dstest::web::SessionCookie(dstest::web::Http(
            port, "POST", "/ds/signin", {}, dstest::web::Form({{"user", "ann"}, {"password", "ann-password"}})));
    };
    // A page only a signed-in browser gets (a missing dashboard answers 404
    // to it, anyone else is asked to sign in).
    const auto signedIn = [](uint16_t port, const std::string& session) {
        return dstest::web::Http(port, "GET", "/web/api/dash/main/Missing", session).status == 404;
    };
    std::string session;
    {
        RealDataServer server({{"ann", "ann-password", "ann@example.org", "viewer", "main"}}, folder);
        ASSERT_TRUE(server.Started()) << server.Output();
        session = signIn(server.Port());
        ASSERT_FALSE(session.empty());
        ASSERT_TRUE(signedIn(server.Port(), session));
        disk.Fill();
        const dstest::web::HttpAnswer out = Http(server.Port(), "GET", "/ds/?plindo=logout", session);
        EXPECT_EQ(out.status, 200) << out.body;
        EXPECT_NE(out.body.find("You are signed out"), std::string::npos) << out.body;
        EXPECT_FALSE(signedIn(server.Port(), session)) << "signed out means the session no longer signs in";
        EXPECT_NE(server.Output().find("sign-out of \"ann\" not recorded by the store"), std::string::npos)
            << server.Output();
        // Room again: the next sign-in's write takes the sign-out with it.
        disk.Empty();
        const std::string again = signIn(server.Port());
        ASSERT_FALSE(again.empty());
        EXPECT_TRUE(signedIn(server.Port(), again));
        EXPECT_FALSE(signedIn(server.Port(), session));
        std::string error;
        const std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
        ASSERT_TRUE(store) << error;
        const auto held = [&store](const std::string& cookie) {
            DataServer::SessionRecord kept;
            return store->FindSession(DataServer::TokenDigest(cookie.substr(cookie.find('=') + 1)),
                                      int64_t(std::time(nullptr)), kept);
        };
        EXPECT_FALSE(held(session)) << "the store has taken the sign-out";
        EXPECT_TRUE(held(again));
    }
    RealDataServer restarted({}, folder);
    ASSERT_TRUE(restarted.Started()) << restarted.Output();
    EXPECT_FALSE(signedIn(restarted.Port(), session)) << "the sign-out holds after a restart";
}

// A sign-out kept in the server's memory while the disk was full, with no
// write after it: at a clean stop the store takes it where the disk has
// room again, so it holds after the restart; where the disk is still full
// the log says it is lost (and after the restart that session signs in).
TEST(FullDisk, ASignOutTheStoreCouldNotTakeIsWrittenAtACleanStopOrSaidLost)
{
    const struct {
        bool room; // at the stop
        const char* says; // nullptr: no loss is said
    } cases[] = {
        {true, nullptr},
        {false, "1 sign-out of \"ann\" not recorded by the store is lost at this stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room ? "room at the stop" : "still full at the stop");
        const std::filesystem::path folder = tarvo::test::ScratchDir(c.room ? "sign-out-at-stop" : "sign-out-lost");
        const SmallDisk disk(folder);
        if (!disk.mounted)
            GTEST_SKIP() << "no right to mount a small file system here";
        const auto signedIn = [](uint16_t port, const std::string& session) {
            return dstest::web::Http(port, "GET", "/web/api/dash/main/Missing", session).status == 404;
        };
        std::string session;
        {
            RealDataServer server({{"ann", "ann-password", "ann@example.org", "viewer", "main"}}, folder);
            ASSERT_TRUE(server.Started()) << server.Output();
            session = dstest::web::SessionCookie(dstest::web::Http(
                server.Port(), "POST", "/ds/signin", {},
                dstest::web::Form({{"user", "ann"}, {"password", "ann-password"}})));
            ASSERT_TRUE(signedIn(server.Port(), session));
            disk.Fill();
            EXPECT_EQ(dstest::web::Http(server.Port(), "GET", "/ds/?plindo=logout", session).status, 200);
            EXPECT_FALSE(signedIn(server.Port(), session));
            if (c.room)
                disk.Empty();
            server.Stop();
            const size_t said = server.Output().find(c.says ? c.says : "lost at this stop");
            EXPECT_EQ(said != std::string::npos, c.says != nullptr) << server.Output();
            disk.Empty();
        }
        RealDataServer restarted({}, folder);
        ASSERT_TRUE(restarted.Started()) << restarted.Output();
        EXPECT_EQ(signedIn(restarted.Port(), session), !c.room) << "the sign-out holds after a restart where written";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, HostileClients,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
