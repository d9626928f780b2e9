// Many clients at once on the tarvo-server binary, each on its own websocket
// (the program's websocket layer, one endpoint per client), on both stores:
// every one signs in and gets the answer to its own statement, none waits on
// another, and a load of uploads, statements and publications at once loses
// nothing and answers every request in its order.
#include "DataServerFixture.h"
#include "StoreKinds.h"

#include "data/values/ColumnTypes.h"
#include "support/RealDataServer.h"
#include "support/TestEnv.h"

#include <atomic>
#include <memory>
#include <sstream>

namespace {

using dstest::Cells;
using dstest::MakeTable;
using dstest::WireClient;
using Rows = std::vector<std::vector<std::string>>;

class ManyClients : public ::testing::TestWithParam<dstest::StoreKind> {
protected:
    void SetUp() override
    {
        // As many database connections as the server's default pool, and
        // its default workers.
        server = std::make_unique<tarvo::test::RealDataServer>(
            GetParam(), std::vector<tarvo::test::RealDataServer::Account>{},
            std::vector<std::string>{"--workers", "4", "--store-connections", "8"});
        if (!server->SkipReason().empty())
            GTEST_SKIP() << server->SkipReason();
        ASSERT_TRUE(server->Started()) << server->Output();
        adminPassword = server->AdminPassword();
        std::string error;
        store = server->OpenStore(error);
        ASSERT_TRUE(store) << error;
        // The clients are a few users' programs: an account holds at most
        // kMaxSessionsOfKind program sessions, a sign-in past them ending
        // its oldest session and that session's connection.
        for (int a = 0; a < kAccounts; ++a) {
            DataServer::UserRecord user;
            user.name = Account(a);
            user.email = user.name + "@example.org";
            user.passwordHash = DataServer::HashPassword("client-pw");
            user.access = DataServer::Access::Editor;
            user.groups = {"main"};
            ASSERT_TRUE(store->SaveUser(user, error)) << error;
        }
    }
    static constexpr int kAccounts = 5;
    static std::string Account(int client) { return "client" + std::to_string(client % kAccounts); }
    uint16_t Port() const { return server->Port(); }
    DataServer::Store& Served() { return *store; }
    // The connections open to the server's database now, the test's own
    // store's included.
    int DatabaseConnections()
    {
        std::vector<std::string> count;
        std::string error;
        const std::string database = server->StoreLocation().substr(server->StoreLocation().rfind('/') + 1);
        if (!dstest::PostgresTestDatabase::Run(dstest::PostgresTestDatabase::Server(),
                                               "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database +
                                                   "'",
                                               error, &count) ||
            count.size() != 1)
            ADD_FAILURE() << error;
        return count.empty() ? -1 : std::stoi(count[0]);
    }

    std::unique_ptr<tarvo::test::RealDataServer> server;
    std::unique_ptr<DataServer::Store> store;
    std::string adminPassword;

    // The greeting's sign-in text and stamp.
    static bool Greeted(WireClient& wire, std::string& text, std::string& stamp)
    {
        std::optional<ByteStream> greeting = wire.Message(0);
        return wire.Opened() && greeting && greeting->GetString("W", text) && greeting->GetString("T", stamp);
    }
};

TEST_P(ManyClients, SignInAndQueryAtOnce)
{
    constexpr int kClients = 50;
    std::string error;
    Rows rows;
    for (int i = 0; i < kClients; ++i)
        rows.push_back({std::to_string(i), "client " + std::to_string(i)});
    ASSERT_TRUE(Served().WriteTable("main", "clients", MakeTable({"n", "label"}, {TypeBigInt, TypeText}, rows), true,
                                 error))
        << error;

    std::atomic<int> answered{0};
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            WireClient wire(Port());
            std::string text, stamp;
            if (!Greeted(wire, text, stamp)) {
                failures[size_t(i)] = "no greeting: " + wire.Failure();
                return;
            }
            ByteStream signIn = dstest::SignInRequest(text, stamp, Account(i), "client-pw", "STAT_" + std::to_string(i));
            ByteStream query = ServerConnect::InitBStream("GTS", "GTS_" + std::to_string(i));
            query.AddString("DBAlias", "tarvo");
            query.AddString("DBName", "main");
            query.AddStringVector("Parts", {"SELECT", "label", "FROM", "clients", "WHERE", "n = " + std::to_string(i)});
            // Both go at once: the connection's requests run in their order.
            if (!wire.Send(signIn) || !wire.Send(query)) {
                failures[size_t(i)] = "not sent";
                return;
            }
            std::optional<ByteStream> status = wire.Message(1), reply = wire.Message(2);
            std::string func, msid;
            MiniFrad table;
            if (!status || !status->GetString("Func", func) || func != "STAT") {
                failures[size_t(i)] = "not signed in";
                return;
            }
            if (!reply || !reply->GetString("MSID", msid) || msid != "GTS_" + std::to_string(i) ||
                !table.Load(&*reply, false) || Cells(table) != Rows{{"client " + std::to_string(i)}}) {
                failures[size_t(i)] = "wrong answer";
                return;
            }
            ++answered;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(answered.load(), kClients);
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(failures[size_t(i)], "") << "client " << i;
}

// Fifty clients' uploads, statements and publications at once. The rows are
// few: what is shown is the order and the wholeness of the answers; the
// server's memory under such a load, with uploads of a hundred thousand
// rows, is checked by the data server's benchmarks.
TEST_P(ManyClients, FiftyUploadQueryAndPublishAtOnce)
{
    constexpr int kClients = 50;
    constexpr int64_t kRows = 2'000;
    // One table of kRows rows, sent by every client under a name of its own.
    std::vector<std::vector<std::string>> cells;
    cells.reserve(size_t(kRows));
    for (int64_t r = 0; r < kRows; ++r)
        cells.push_back({std::to_string(r), "row " + std::to_string(r)});
    const MiniFrad rows = MakeTable({"n", "label"}, {TypeBigInt, TypeText}, cells);
    cells.clear();
    const ByteStream upload = rows.GetViewByteStream(0, rows.NbRows, "");
    const std::string sum = std::to_string(kRows * (kRows - 1) / 2);

    std::atomic<int> answered{0};
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            const std::string n = std::to_string(i), table = "load " + n;
            WireClient wire(Port());
            std::string text, stamp;
            if (!Greeted(wire, text, stamp)) {
                failures[size_t(i)] = "no greeting: " + wire.Failure();
                return;
            }
            ByteStream signIn = dstest::SignInRequest(text, stamp, Account(i), "client-pw", "STAT_" + n);
            ByteStream put = ServerConnect::InitBStream("UDF", "UDF_" + n);
            for (uint64_t k = 0; k < upload.GetRecordCount(); ++k)
                put.CopyEntry(upload, upload.GetRecordKey(k));
            put.AddString("DBAlias", "tarvo");
            put.AddString("DBName", "main");
            put.AddString("TableName", table);
            put.AddBool("Overwrite", true);
            ByteStream query = ServerConnect::InitBStream("GTS", "GTS_" + n);
            query.AddString("DBAlias", "tarvo");
            query.AddString("DBName", "main");
            query.AddStringVector("Parts", {"SELECT", "count(*) AS rows, sum(n) AS total", "FROM", "\"" + table + "\""});
            ByteStream dash = dstest::LaidOutDash(table);
            ByteStream publish = ServerConnect::InitBStream("PDA", "PDA_" + n);
            publish.AddString("Name", "board " + n);
            publish.AddString("Group", "main");
            publish.AddStream("Dash", dash);
            // Before its sign-in is answered a connection may send only small
            // messages: the upload follows the answer.
            if (!wire.Send(signIn) || !wire.Message(1, std::chrono::seconds(250)) || !wire.Send(put) ||
                !wire.Send(query) || !wire.Send(publish)) {
                failures[size_t(i)] = "not sent";
                return;
            }
            // Every reply answers its own request, in the order they were sent.
            const char* expected[] = {"STAT_", "UDF_", "GTS_", "PDA_"};
            std::optional<ByteStream> replies[4];
            for (int k = 0; k < 4; ++k) {
                // Fifty uploads share the server's few workers: the last
                // waits for most of the others.
                replies[k] = wire.Message(size_t(k + 1), std::chrono::seconds(250));
                std::string msid, func;
                if (!replies[k] || !replies[k]->GetString("Func", func) || func == "ERR" ||
                    (k > 0 && (!replies[k]->GetString("MSID", msid) || msid != expected[k] + n))) {
                    std::string detail;
                    if (replies[k])
                        replies[k]->GetString("Detail", detail);
                    failures[size_t(i)] = std::string("no answer to ") + expected[k] + ": " + detail;
                    return;
                }
            }
            MiniFrad counted;
            if (!counted.Load(&*replies[2], false) ||
                Cells(counted) != Rows{{std::to_string(kRows), sum}}) {
                failures[size_t(i)] = "wrong count";
                return;
            }
            ++answered;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(answered.load(), kClients);
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(failures[size_t(i)], "") << "client " << i;
    // Nothing lost: every table whole, every dashboard there.
    EXPECT_EQ(Served().Tables("main").size(), size_t(kClients));
    EXPECT_EQ(Served().Dashboards().size(), size_t(kClients));
    // Fifty clients share the pool's few database connections (the
    // pool keeps every connection it opened, so its peak is still open); the
    // test's own store holds at most two.
    if (GetParam() == dstest::StoreKind::Postgres)
        EXPECT_LE(DatabaseConnections(), 8 + 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, ManyClients,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
