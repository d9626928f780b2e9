// The lanes the readers' statements run in: a short statement is answered
// while other accounts' long ones hold every lane but the kept one, a long
// statement stopped in the kept lane runs again in full once a lane comes
// free, and past the waiting places it is refused saying why. First the
// lanes alone over statements that run until they are let go, for many
// sizes of lanes; then a server on both stores, with four accounts' long
// statements and a fifth account's SELECT 1.
#include "StoreKinds.h"
#include "dataserver/serve/ServerMain.h"
#include "dataserver/store/DataStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using DataServer::QueryLimits;
using DataServer::StatementLanes;

// Statements that run until they are let go or their time passes, as a
// store's do: past its time one fails with the time limit's text.
class HeldStatements {
public:
    bool Run(const QueryLimits& limits, std::string& error, bool longOne)
    {
        ++m_runs;
        if (!longOne)
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_changed.wait_for(lock, limits.maxTime, [&] { return m_letGo; }))
            return true;
        error = DataServer::TimeLimitText(limits.maxTime);
        return false;
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }
    int Runs() const { return m_runs; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_letGo = false;
    std::atomic<int> m_runs{0};
};

template <class Predicate> bool WaitFor(Predicate seen, std::chrono::seconds bound = std::chrono::seconds(60))
{
    const auto until = Clock::now() + bound;
    while (!seen()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct Outcome {
    bool ok = false;
    std::string error;
};

TEST(StatementLanes, AShortStatementIsAnsweredWhileLongOnesHoldEveryOtherLane)
{
    for (const int statements : {2, 3, 5})
        for (const int waiting : {0, 1, 3}) {
            SCOPED_TRACE("statements " + std::to_string(statements) + ", waiting " + std::to_string(waiting));
            StatementLanes lanes;
            lanes.Set(statements, waiting, std::chrono::milliseconds(100));
            EXPECT_EQ(lanes.Statements(), statements);
            HeldStatements held;
            QueryLimits limits;
            limits.maxTime = std::chrono::seconds(120);
            const auto start = [&](bool longOne) {
                return std::async(std::launch::async, [&lanes, &held, limits, longOne] {
                    Outcome outcome;
                    outcome.ok = lanes.Run(limits, outcome.error, [&](const QueryLimits& lane) {
                        return held.Run(lane, outcome.error, longOne);
                    });
                    return outcome;
                });
            };
            // Every lane but the kept one taken by a long statement.
            std::vector<std::future<Outcome>> longOnes;
            for (int i = 0; i < statements - 1; ++i)
                longOnes.push_back(start(true));
            ASSERT_TRUE(WaitFor([&] { return lanes.Seen().open == statements - 1; }));
            // As many more as may wait: each stopped in the kept lane, then waiting.
            for (int i = 0; i < waiting; ++i) {
                longOnes.push_back(start(true));
                ASSERT_TRUE(WaitFor([&] { return lanes.Seen().waiting == size_t(i + 1); }));
            }
            // One more is refused once it passes the kept lane's time.
            Outcome refused = start(true).get();
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.error, DataServer::LanesBusyText(statements - 1, waiting, std::chrono::milliseconds(100)));
            // A short one is answered, the long ones still running.
            const auto asked = Clock::now();
            Outcome quick = start(false).get();
            EXPECT_TRUE(quick.ok) << quick.error;
            EXPECT_LT(Clock::now() - asked, std::chrono::seconds(3));
            EXPECT_EQ(lanes.Seen().open, statements - 1);
            EXPECT_EQ(lanes.Seen().waiting, size_t(waiting));
            // Let go, every long one ends well: those that waited ran again in full.
            held.LetGo();
            for (auto& done : longOnes) {
                const Outcome outcome = done.get();
                EXPECT_TRUE(outcome.ok) << outcome.error;
            }
            EXPECT_EQ(held.Runs(), statements - 1 + 2 * waiting + 1 + 1);
            EXPECT_EQ(lanes.Seen().open, 0);
            EXPECT_FALSE(lanes.Seen().kept);
        }
}

TEST(StatementLanes, OneLaneOrNoneRunsStatementsInTurnAsTheyCome)
{
    // Unset, statements run as they come, however many.
    StatementLanes unset;
    HeldStatements held;
    QueryLimits limits;
    limits.maxTime = std::chrono::seconds(60);
    std::vector<std::future<bool>> running;
    for (int i = 0; i < 6; ++i)
        running.push_back(std::async(std::launch::async, [&] {
            std::string error;
            return unset.Run(limits, error, [&](const QueryLimits& lane) { return held.Run(lane, error, true); });
        }));
    ASSERT_TRUE(WaitFor([&] { return held.Runs() == 6; }));
    held.LetGo();
    for (auto& done : running)
        EXPECT_TRUE(done.get());
    // One lane: a second statement waits for it, at most its own time.
    StatementLanes one;
    one.Set(1, 0);
    HeldStatements holding;
    auto first = std::async(std::launch::async, [&] {
        std::string error;
        return one.Run(limits, error, [&](const QueryLimits& lane) { return holding.Run(lane, error, true); });
    });
    ASSERT_TRUE(WaitFor([&] { return one.Seen().open == 1; }));
    QueryLimits brief = limits;
    brief.maxTime = std::chrono::milliseconds(200);
    std::string error;
    EXPECT_FALSE(one.Run(brief, error, [&](const QueryLimits&) { return true; }));
    EXPECT_EQ(error, DataServer::TimeLimitText(brief.maxTime));
    holding.LetGo();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(one.Run(brief, error, [&](const QueryLimits&) { return true; }));
    // Two lanes: one stopped in the kept lane waits for the other at most
    // its own time, and says it waited.
    StatementLanes two;
    two.Set(2, 1, std::chrono::milliseconds(100));
    HeldStatements held2;
    auto holder = std::async(std::launch::async, [&] {
        std::string why;
        return two.Run(limits, why, [&](const QueryLimits& lane) { return held2.Run(lane, why, true); });
    });
    ASSERT_TRUE(WaitFor([&] { return two.Seen().open == 1; }));
    QueryLimits waits = limits;
    waits.maxTime = std::chrono::milliseconds(400);
    EXPECT_FALSE(two.Run(waits, error, [&](const QueryLimits& lane) { return held2.Run(lane, error, true); }));
    EXPECT_EQ(error, DataServer::LanesWaitText(waits.maxTime));
    EXPECT_EQ(two.Seen().waiting, 0u);
    held2.LetGo();
    EXPECT_TRUE(holder.get());
}

// A server of --workers 4 and 4 statements at once on either store.
class ReaderLanes : public dstest::ServerOnBothStores {
protected:
    void SetUp() override
    {
        // Long enough for a PostgreSQL sleep of 15 s; SQLite's long statement
        // runs until this limit stops it.
        serverSettings.limits.maxTime =
            std::chrono::seconds(GetParam() == dstest::StoreKind::Postgres ? 30 : 15);
        dstest::ServerOnBothStores::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StopListener();
        DataServer::ListenerSettings settings = listenerSettings;
        settings.workers = 4;
        DataServer::SetStatementLanes(Served(), settings, 4);
        StartListener(settings);
    }
    void TearDown() override
    {
        wires.clear();
        dstest::ServerOnBothStores::TearDown();
    }

    dstest::WireClient& SignedIn(const std::string& name)
    {
        std::string error;
        EXPECT_TRUE(dstest::SaveReader(Served(), name, "main", error)) << error;
        wires.push_back(std::make_unique<dstest::WireClient>(listener->Port()));
        dstest::WireClient& wire = *wires.back();
        EXPECT_TRUE(dstest::SignInOnWire(wire, name, name + "-pw")) << name;
        return wire;
    }
    static ByteStream Statement(const std::string& msid, const std::string& sql)
    {
        ByteStream query = ServerConnect::InitBStream("GTS", msid);
        query.AddString("DBAlias", "tarvo");
        query.AddString("DBName", "main");
        query.AddStringVector("Parts", {sql});
        return query;
    }

    std::vector<std::unique_ptr<dstest::WireClient>> wires;
};

TEST_P(ReaderLanes, AnotherAccountsShortStatementIsAnsweredBesideFourAccountsLongOnes)
{
    const bool postgres = GetParam() == dstest::StoreKind::Postgres;
    std::string error;
    ASSERT_TRUE(Served().WriteTable("main", "numbers", dstest::MakeTable({"n"}, {TypeBigInt}, {{"1"}}), true, error))
        << error;
    // 15 s each: PostgreSQL sleeps, SQLite counts until its time limit stops it.
    const std::string slow = postgres ? "SELECT pg_sleep(15) IS NULL AS slept"
                                      : "WITH RECURSIVE c(x) AS (SELECT n FROM numbers UNION ALL SELECT x + 1 FROM c "
                                        "WHERE x < 4000000000) SELECT count(*) FROM c";
    std::vector<dstest::WireClient*> viewers;
    for (int v = 1; v <= 5; ++v)
        viewers.push_back(&SignedIn("viewer" + std::to_string(v)));
    ASSERT_FALSE(HasFailure());
    for (int v = 0; v < 4; ++v)
        ASSERT_TRUE(viewers[size_t(v)]->Send(Statement("SLOW_" + std::to_string(v), slow)));
    // Three run in the lanes for any statement; the fourth passed the kept
    // lane's time there and waits for one of them.
    ASSERT_TRUE(WaitFor([&] {
        const StatementLanes::Now now = Served().Lanes().Seen();
        return now.open == 3 && now.waiting == 1;
    })) << "open " << Served().Lanes().Seen().open << ", waiting " << Served().Lanes().Seen().waiting;
    const auto asked = Clock::now();
    ASSERT_TRUE(viewers[4]->Send(Statement("QUICK", "SELECT 1 AS n")));
    std::optional<ByteStream> quick = viewers[4]->Message(2, std::chrono::seconds(60));
    const auto answered = Clock::now() - asked;
    ASSERT_TRUE(quick);
    std::string func, detail;
    quick->GetString("Func", func);
    quick->GetString("Detail", detail);
    EXPECT_NE(func, "ERR") << detail;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(answered).count();
    EXPECT_LT(answered, std::chrono::seconds(3)) << ms << " ms";
    std::printf("SELECT 1 of a fifth account answered in %lld ms beside four accounts' long statements\n", ms);
    // It did not wait for them: they still run.
    EXPECT_EQ(Served().Lanes().Seen().open, 3);
    // Every long one is answered: on PostgreSQL each slept its whole time,
    // the fourth once a lane came free; on SQLite each met its time limit.
    for (int v = 0; v < 4; ++v) {
        std::optional<ByteStream> reply = viewers[size_t(v)]->Message(2, std::chrono::seconds(120));
        ASSERT_TRUE(reply) << "viewer " << v + 1;
        std::string said, why;
        reply->GetString("Func", said);
        reply->GetString("Detail", why);
        if (postgres)
            EXPECT_NE(said, "ERR") << "viewer " << v + 1 << ": " << why;
        else
            EXPECT_EQ(why, DataServer::TimeLimitText(std::chrono::seconds(15))) << "viewer " << v + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(BothStores, ReaderLanes,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
