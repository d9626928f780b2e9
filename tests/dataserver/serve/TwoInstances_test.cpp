// Two tarvo-server processes on one PostgreSQL database, each with a data
// folder of its own, as a team runs them behind a balancer: the first start
// of both at once makes one administrator, failed sign-ins on either slow the
// next on the other, and account changes made while users sign in on both
// stand; a chart of a published dashboard shows the same values on both,
// also after rows are appended to the table it reads. A widget a browser
// moved through one has that value on the other, on either kind of store.
#include "DataServerFixture.h"
#include "StoreKinds.h"
#include "WebTestSupport.h"


#include "client/ServerConnect.h"
#include "support/RealDataServer.h"

#include <memory>
#include <thread>

namespace {

using tarvo::test::RealDataServer;

struct InstancePeer {
    explicit InstancePeer(uint16_t port) : wire(port)
    {
        std::optional<ByteStream> greeting = wire.Message(0, std::chrono::seconds(30));
        greeted = wire.Opened() && greeting && greeting->GetString("W", text) && greeting->GetString("T", stamp);
    }
    // The sign-in's "Func" ("STAT" or "ERR"), "" without a reply.
    std::string SignIn(const std::string& user, const std::string& password)
    {
        if (!wire.Send(dstest::SignInRequest(text, stamp, user, password, "STAT_" + std::to_string(next))))
            return {};
        std::optional<ByteStream> reply = wire.Message(next++, std::chrono::seconds(120));
        std::string func;
        if (reply)
            reply->GetString("Func", func);
        return func;
    }
    dstest::WireClient wire;
    bool greeted = false;
    std::string text, stamp;
    size_t next = 1;
};

class TwoInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (dstest::PostgresTestDatabase::Server().empty())
            GTEST_SKIP() << dstest::PostgresTestDatabase::kSkip;
        std::string error;
        ASSERT_TRUE(database.Create(error)) << error;
        // Both start at once on the empty database.
        std::thread second([&] { b = std::make_unique<RealDataServer>(database.Location(), std::vector<std::string>{}); });
        a = std::make_unique<RealDataServer>(database.Location(), std::vector<std::string>{});
        second.join();
        ASSERT_TRUE(a->Started()) << a->Output();
        ASSERT_TRUE(b->Started()) << b->Output();
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
    }
    const std::string& Password() const { return a->AdminPassword().empty() ? b->AdminPassword() : a->AdminPassword(); }

    dstest::PostgresTestDatabase database;
    std::unique_ptr<RealDataServer> a, b;
};

TEST_F(TwoInstances, TheFirstStartOfBothMakesOneAdministratorWhosePasswordWorksOnEither)
{
    EXPECT_NE(a->AdminPassword().empty(), b->AdminPassword().empty())
        << "exactly one made and printed a password:\n"
        << a->Output() << "\n---\n"
        << b->Output();
    const bool aSaid = a->Output().find("First start") != std::string::npos;
    const bool bSaid = b->Output().find("First start") != std::string::npos;
    EXPECT_NE(aSaid, bSaid) << a->Output() << "\n---\n" << b->Output();
    for (RealDataServer* server : {a.get(), b.get()}) {
        InstancePeer peer(server->Port());
        ASSERT_TRUE(peer.greeted);
        EXPECT_EQ(peer.SignIn("admin", Password()), "STAT");
    }
}

TEST_F(TwoInstances, FailedSignInsOnOneSlowTheNextOnTheOther)
{
    InstancePeer onA(a->Port()), onB(b->Port());
    ASSERT_TRUE(onA.greeted && onB.greeted);
    EXPECT_EQ(onA.SignIn("admin", "guess 1"), "ERR");
    EXPECT_EQ(onB.SignIn("admin", "guess 2"), "ERR");
    EXPECT_EQ(onA.SignIn("admin", "guess 3"), "ERR");
    // The fourth failure of the name, wherever it lands, waits.
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(onB.SignIn("admin", "guess 4"), "ERR");
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1000));
    std::vector<std::string> kept;
    std::string error;
    ASSERT_TRUE(dstest::PostgresTestDatabase::Run(database.Location(),
                                                  "SELECT round(failures) FROM tarvo.sign_in_failures "
                                                  "WHERE key = 'u:admin'",
                                                  error, &kept))
        << error;
    EXPECT_EQ(kept, std::vector<std::string>{"4"});
}

TEST_F(TwoInstances, AccountChangesMadeWhileUsersSignInOnBothStand)
{
    std::string error;
    std::unique_ptr<DataServer::Store> store = a->OpenStore(error);
    ASSERT_TRUE(store) << error;
    DataServer::UserRecord ed;
    ed.name = "ed";
    ed.access = DataServer::Access::Editor;
    ed.passwordHash = DataServer::HashPassword("ed-password");
    ed.groups = {"main"};
    ASSERT_TRUE(store->SaveUser(ed, error)) << error;
    for (int round = 0; round < 6; ++round) {
        // Sign-ins on both instances while the account is demoted.
        InstancePeer onA(a->Port()), onB(b->Port());
        ASSERT_TRUE(onA.greeted && onB.greeted);
        std::string signedA, signedB;
        std::thread signingA([&] { signedA = onA.SignIn("ed", "ed-password"); });
        std::thread signingB([&] { signedB = onB.SignIn("ed", "ed-password"); });
        DataServer::UserRecord demoted;
        ASSERT_TRUE(store->FindUser("ed", demoted));
        demoted.access = DataServer::Access::Viewer;
        demoted.displayName = "round " + std::to_string(round);
        ASSERT_TRUE(store->SaveUser(demoted, error)) << error;
        signingA.join();
        signingB.join();
        EXPECT_EQ(signedA, "STAT");
        EXPECT_EQ(signedB, "STAT");
        DataServer::UserRecord now;
        ASSERT_TRUE(store->FindUser("ed", now));
        EXPECT_EQ(now.access, DataServer::Access::Viewer) << "round " << round;
        EXPECT_EQ(now.displayName, "round " + std::to_string(round));
        EXPECT_GT(now.lastSignIn, 0);
        now.access = DataServer::Access::Editor;
        ASSERT_TRUE(store->SaveUser(now, error)) << error;
    }
}

} // namespace

namespace {

TEST_F(TwoInstances, AChartShowsTheSameValuesOnBothAfterAnUpload)
{
    using namespace dstest::web;
    std::string error;
    std::unique_ptr<DataServer::Store> store = a->OpenStore(error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->AddGroup("main", error)) << error;
    const auto rows = [](std::vector<std::vector<std::string>> cells) {
        return dstest::MakeTable({"Region", "Amount"}, {TypeText, TypeBigFloat}, cells);
    };
    // PostgreSQL folds the statement's unquoted Sales to sales: the table is made so.
    ASSERT_TRUE(store->WriteTable("main", "sales", rows({{"North", "40"}, {"South", "25"}}), true, error)) << error;
    ASSERT_TRUE(store->PutDashboard("main", "Q3", BarChartDocument("main", "=Sales!B:B", "=Sales!A:A"), {}, error))
        << error;
    const auto chart = [&](RealDataServer& server) {
        const HttpAnswer signedIn =
            Http(server.Port(), "POST", "/ds/signin", {}, Form({{"user", "admin"}, {"password", Password()}}));
        const HttpAnswer answer = Http(server.Port(), "GET", "/web/api/chart/main/Q3/1", SessionCookie(signedIn));
        EXPECT_EQ(answer.status, 200) << answer.body;
        const size_t at = answer.body.find("\"y\":[");
        return at == std::string::npos ? answer.body : answer.body.substr(at, answer.body.find(']', at) - at + 1);
    };
    EXPECT_EQ(chart(*a), "\"y\":[40,25]");
    EXPECT_EQ(chart(*b), "\"y\":[40,25]");
    // Appended rows reach both, whichever made its charts before.
    ASSERT_TRUE(store->WriteTable("main", "sales", rows({{"West", "5"}}), false, error)) << error;
    EXPECT_EQ(chart(*b), "\"y\":[40,25,5]");
    EXPECT_EQ(chart(*a), "\"y\":[40,25,5]");
}

// Two servers on one store of either kind: on PostgreSQL each with a data
// folder of its own, on SQLite both on one data folder (and so one file).
class TwoInstancesOnOneStore : public ::testing::TestWithParam<dstest::StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == dstest::StoreKind::Postgres) {
            a = std::make_unique<RealDataServer>(GetParam(), std::vector<RealDataServer::Account>{});
            if (!a->SkipReason().empty())
                GTEST_SKIP() << a->SkipReason();
            ASSERT_TRUE(a->Started()) << a->Output();
            b = std::make_unique<RealDataServer>(a->StoreLocation(), std::vector<std::string>{});
        } else {
            a = std::make_unique<RealDataServer>(std::vector<RealDataServer::Account>{});
            ASSERT_TRUE(a->Started()) << a->Output();
            b = std::make_unique<RealDataServer>(std::vector<RealDataServer::Account>{}, a->DataFolder());
        }
        ASSERT_TRUE(b->Started()) << b->Output();
        ASSERT_FALSE(a->AdminPassword().empty()) << a->Output();
    }
    void TearDown() override
    {
        b.reset();
        a.reset();
    }

    std::unique_ptr<RealDataServer> a, b;
};

TEST_P(TwoInstancesOnOneStore, AWidgetSetThroughOneIsTheValueOnTheOtherUntilSignOut)
{
    using namespace dstest::web;
    std::string error;
    std::unique_ptr<DataServer::Store> store = a->OpenStore(error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->AddGroup("main", error)) << error;
    ASSERT_TRUE(store->PutDashboard("main", "Widgets", WidgetDocument(), {}, error)) << error;
    // One browser behind one address: its requests reach either server.
    const std::string cookie = SessionCookie(
        Http(a->Port(), "POST", "/ds/signin", {}, Form({{"user", "admin"}, {"password", a->AdminPassword()}})));
    ASSERT_FALSE(cookie.empty());
    // Another browser session of the same account sets values of its own.
    const std::string other = SessionCookie(
        Http(b->Port(), "POST", "/ds/signin", {}, Form({{"user", "admin"}, {"password", a->AdminPassword()}})));
    ASSERT_FALSE(other.empty());
    ASSERT_NE(cookie, other);
    const std::string dash = "/web/api/dash/main/Widgets", post = "/web/api/widget/main/Widgets";
    const auto slider = [&](RealDataServer& server, const std::string& session) {
        const HttpAnswer answer = Http(server.Port(), "GET", dash, session);
        EXPECT_EQ(answer.status, 200) << answer.body;
        const size_t at = answer.body.find("\"kind\":\"Slider - Integer\"");
        const size_t value = at == std::string::npos ? at : answer.body.find("\"value\":\"", at);
        return value == std::string::npos ? answer.body
                                          : answer.body.substr(value, answer.body.find('"', value + 9) - value + 1);
    };
    const auto move = [&](RealDataServer& server, const std::string& session, const std::string& value) {
        return Http(server.Port(), "POST", post, session, Form({{"pane", "Pane_S"}, {"value", value}}));
    };
    EXPECT_EQ(slider(*b, cookie), "\"value\":\"30\"") << "the widget's own value before any is set";
    const HttpAnswer set = move(*a, cookie, "80");
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(slider(*b, cookie), "\"value\":\"80\"");
    EXPECT_EQ(slider(*a, cookie), "\"value\":\"80\"");
    ASSERT_EQ(move(*b, cookie, "55").status, 200);
    EXPECT_EQ(slider(*a, cookie), "\"value\":\"55\"");
    EXPECT_EQ(slider(*a, other), "\"value\":\"30\"") << "another session keeps the widget's own value";
    ASSERT_EQ(move(*a, other, "12").status, 200);
    EXPECT_EQ(slider(*b, other), "\"value\":\"12\"");
    EXPECT_EQ(slider(*b, cookie), "\"value\":\"55\"");
    EXPECT_EQ(store->SessionWidgetPairs(), 2);
    // Signed out through one: that session's values are gone from the store
    // both read, the other session's stay.
    EXPECT_EQ(Http(b->Port(), "GET", "/ds/?plindo=logout", cookie).status, 200);
    EXPECT_EQ(store->SessionWidgetPairs(), 1);
    EXPECT_EQ(Http(a->Port(), "GET", dash, cookie).status, 401);
    EXPECT_EQ(slider(*a, other), "\"value\":\"12\"");
}

INSTANTIATE_TEST_SUITE_P(Stores, TwoInstancesOnOneStore,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
