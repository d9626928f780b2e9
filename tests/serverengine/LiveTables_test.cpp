// The live tables the server's evaluations share: one fetch for each
// statement, group, bounds and data version, never another key's rows, a
// newer version dropping the older, the least recently used leaving past
// the bound, and evaluations asking at once waiting for one fetch.
#include "serverengine/LiveTables.h"

#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using ServerEngine::LiveTables;
using DataServer::QueryLimits;

// A table that says what it was fetched for: one row of the key's parts,
// padded to size texts.
MiniFrad TableOf(const std::string& group, const std::string& statement, int64_t version, size_t size = 1)
{
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < size; ++i)
        rows.push_back({group, statement, std::to_string(version)});
    return MiniFrad::GenMiniFrad("T", {TypeText, TypeText, TypeBigInt}, rows, {"Group", "Statement", "Version"});
}

std::string Said(const MiniFrad& rows)
{
    std::string group, statement, version;
    rows.ToString(0, 0, group);
    rows.ToString(1, 0, statement);
    rows.ToString(2, 0, version);
    return group + "|" + statement + "|" + version;
}

// Fetches that count themselves and make the key's table.
struct Fetcher {
    std::atomic<int> fetches{0};
    LiveTables::Fetch For(const std::string& group, const std::string& statement, int64_t version, size_t size = 1)
    {
        return [this, group, statement, version, size](MiniFrad& rows, std::string&) {
            ++fetches;
            rows = TableOf(group, statement, version, size);
            return true;
        };
    }
};

TEST(LiveTables, OneFetchServesEveryAskerOfTheSameKeyAndNoOther)
{
    LiveTables tables(uint64_t(64) << 20);
    Fetcher fetcher;
    std::string error;
    QueryLimits limits;
    QueryLimits fewer = limits;
    fewer.takeRows = 10;
    QueryLimits otherAccount = limits;
    otherAccount.account = 42;
    struct Case {
        const char* what;
        std::string group, statement;
        QueryLimits limits;
        int64_t version;
        bool fetches; // a new fetch, or the kept table
    };
    const Case cases[] = {
        {"the first asker fetches", "main", "SELECT * FROM s", limits, 3, true},
        {"the same key again is kept", "main", "SELECT * FROM s", limits, 3, false},
        {"another account of the group reads the group's rows", "main", "SELECT * FROM s", otherAccount, 3, false},
        {"another group's same statement is its own", "other", "SELECT * FROM s", limits, 3, true},
        {"another statement is its own", "main", "SELECT * FROM t", limits, 3, true},
        {"other bounds are their own", "main", "SELECT * FROM s", fewer, 3, true},
        {"a group and statement that join alike are apart", "mai", "nSELECT * FROM s", limits, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = fetcher.fetches.load();
        const auto rows = tables.Rows(c.group, c.statement, c.limits, c.version,
                                      fetcher.For(c.group, c.statement, c.version), error);
        ASSERT_TRUE(rows) << error;
        EXPECT_EQ(Said(*rows), c.group + "|" + c.statement + "|" + std::to_string(c.version));
        EXPECT_EQ(fetcher.fetches.load() - before, c.fetches ? 1 : 0);
    }
    EXPECT_EQ(tables.Fetches(), uint64_t(fetcher.fetches.load()));
}

// Whatever order groups, statements and data versions are asked in, every
// answer is the table of what was asked at that version, and a group's
// table of an older version is never given once a newer one was asked for.
TEST(LiveTables, GeneratedAskingsNeverGetAnotherKeysOrAStaleVersionsRows)
{
    std::mt19937 random(20270104);
    const std::vector<std::string> groups = {"main", "other", "third"};
    const std::vector<std::string> statements = {"SELECT * FROM a", "SELECT * FROM b", "SELECT x FROM a"};
    for (int round = 0; round < 20; ++round) {
        // A bound of a few tables, so that eviction mixes in.
        LiveTables tables(LiveTables::TableBytes(TableOf("main", statements[0], 0, 50)) * 3);
        Fetcher fetcher;
        std::map<std::string, int64_t> version; // the newest each group was asked at
        for (const std::string& g : groups)
            version[g] = 1;
        for (int step = 0; step < 200; ++step) {
            const std::string& group = groups[random() % groups.size()];
            const std::string& statement = statements[random() % statements.size()];
            if (random() % 5 == 0)
                ++version[group]; // an upload to the group
            const int64_t at = version[group];
            std::string error;
            const auto rows =
                tables.Rows(group, statement, QueryLimits(), at, fetcher.For(group, statement, at, 50), error);
            ASSERT_TRUE(rows) << error;
            ASSERT_EQ(Said(*rows), group + "|" + statement + "|" + std::to_string(at))
                << "round " << round << ", step " << step;
            for (const std::string& s : statements)
                ASSERT_FALSE(tables.Holds(group, s, QueryLimits(), at - 1)) << "an older version is dropped";
            ASSERT_LE(tables.Bytes(), tables.Bound());
        }
    }
}

TEST(LiveTables, TheLeastRecentlyUsedLeavesPastTheBoundAndAnOversizedTableIsGivenNotKept)
{
    const uint64_t one = LiveTables::TableBytes(TableOf("main", "a", 1, 1000));
    LiveTables tables(2 * one + one / 2);
    Fetcher fetcher;
    std::string error;
    const auto ask = [&](const std::string& statement, size_t size = 1000) {
        return tables.Rows("main", statement, QueryLimits(), 1, fetcher.For("main", statement, 1, size), error);
    };
    ASSERT_TRUE(ask("a"));
    ASSERT_TRUE(ask("b"));
    ASSERT_TRUE(ask("a")); // a is used after b
    ASSERT_TRUE(ask("c"));
    EXPECT_TRUE(tables.Holds("main", "a", QueryLimits(), 1));
    EXPECT_FALSE(tables.Holds("main", "b", QueryLimits(), 1)) << "the least recently used left";
    EXPECT_TRUE(tables.Holds("main", "c", QueryLimits(), 1));
    EXPECT_EQ(tables.Tables(), 2u);
    EXPECT_LE(tables.Bytes(), tables.Bound());

    const auto large = ask("large", 10000);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->NbRows, 10000);
    EXPECT_FALSE(tables.Holds("main", "large", QueryLimits(), 1)) << "larger than the bound: given, not kept";
    EXPECT_TRUE(tables.Holds("main", "a", QueryLimits(), 1)) << "and it pushed nothing out";

    // A smaller bound lets what passes it go at once.
    tables.SetBound(one + one / 2);
    EXPECT_EQ(tables.Tables(), 1u);
    EXPECT_LE(tables.Bytes(), tables.Bound());
}

// Evaluations asking at once for a table another is fetching wait for that
// one fetch; a failed fetch is kept for nobody, and those that waited for it
// fetch for themselves (the failure may be the first asker's alone).
TEST(LiveTables, AskersAtOnceShareOneFetchAndAFailureIsNeverShared)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the first fetch fails" : "the first fetch succeeds");
        LiveTables tables(uint64_t(64) << 20);
        std::mutex lock;
        std::condition_variable wake;
        bool release = false;
        std::atomic<int> fetches{0};
        const auto first = [&](MiniFrad& rows, std::string& error) {
            ++fetches;
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, [&] { return release; });
            if (fails) {
                error = "the account's statement is still running";
                return false;
            }
            rows = TableOf("main", "s", 1);
            return true;
        };
        const auto later = [&](MiniFrad& rows, std::string&) {
            ++fetches;
            rows = TableOf("main", "s", 1);
            return true;
        };
        std::string firstError;
        std::shared_ptr<const MiniFrad> firstRows;
        std::thread leader([&] { firstRows = tables.Rows("main", "s", QueryLimits(), 1, first, firstError); });
        // Polled: the leader's fetch has begun.
        for (int i = 0; i < 20000 && fetches.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(fetches.load(), 1);
        constexpr int kWaiters = 8;
        std::vector<std::shared_ptr<const MiniFrad>> got(kWaiters);
        std::vector<std::thread> waiters;
        for (int i = 0; i < kWaiters; ++i)
            waiters.emplace_back([&, i] {
                std::string error;
                got[size_t(i)] = tables.Rows("main", "s", QueryLimits(), 1, later, error);
            });
        // The waiters are waiting, not fetching, while the first fetch runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(fetches.load(), 1);
        {
            std::lock_guard<std::mutex> hold(lock);
            release = true;
        }
        wake.notify_all();
        leader.join();
        for (std::thread& t : waiters)
            t.join();
        if (fails) {
            EXPECT_FALSE(firstRows);
            EXPECT_EQ(firstError, "the account's statement is still running");
            // Each waiter fetched for itself; one that came after the failure
            // may have found a later waiter's table kept.
            EXPECT_GE(fetches.load(), 2);
            EXPECT_LE(fetches.load(), 1 + kWaiters);
        } else {
            ASSERT_TRUE(firstRows);
            EXPECT_EQ(fetches.load(), 1);
        }
        for (const auto& rows : got) {
            ASSERT_TRUE(rows);
            EXPECT_EQ(Said(*rows), "main|s|1");
            if (!fails)
                EXPECT_EQ(rows, firstRows) << "the one table, shared";
        }
    }
}

} // namespace
