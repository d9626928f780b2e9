// Loops shared between the calling thread and the pool's idle workers: every
// item runs once with or without a pool, a busy pool never holds the loop, a
// helper that starts late touches nothing, and a failing item is reported
// once the others have run.
#include "core/system/SharedWork.h"
#include "core/system/ch_ThreadPool.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <memory>
#include <stdexcept>
#include <vector>

using tarvo::test::PollUntil;

namespace {

struct PoolScope {
    explicit PoolScope(ch_ThreadPool* pool) { SetTPOOL(pool); }
    ~PoolScope() { SetTPOOL(nullptr); }
};

TEST(SharedWork, EveryItemRunsExactlyOnce)
{
    struct Case {
        const char* name;
        size_t count;
        bool pool;
    };
    const Case cases[] = {
        {"nothing to do", 0, true}, {"one item", 1, true},       {"many items with workers", 5000, true},
        {"many items alone", 5000, false}, {"fewer items than workers", 3, true},
    };
    ch_ThreadPool pool(4);
    for (const Case& c : cases) {
        PoolScope scope(c.pool ? &pool : nullptr);
        std::vector<std::atomic<int>> runs(c.count);
        ShareWork(c.count, [&](size_t i) { runs[i].fetch_add(1); });
        size_t once = 0;
        for (const std::atomic<int>& r : runs)
            once += r.load() == 1;
        EXPECT_EQ(once, c.count) << c.name;
    }
}

// Every worker is busy: the calling thread does all the items, and the helper
// jobs queued meanwhile find the loop over when they start.
TEST(SharedWork, BusyPoolNeitherHoldsTheLoopNorRunsItLate)
{
    ch_ThreadPool pool(1);
    PoolScope scope(&pool);
    std::atomic<bool> release{false};
    auto blocker = pool.PushJob([&] {
        while (!release.load())
            std::this_thread::yield();
    });
    // The pool reports its worker busy only once the job has started.
    ASSERT_TRUE(PollUntil([&] { return pool.GetNbThreadsFree() == 0; }));
    std::atomic<int> calls{0};
    {
        auto work = std::make_unique<std::function<void(size_t)>>([&](size_t) { calls.fetch_add(1); });
        ShareWork(100, *work);
        EXPECT_EQ(calls.load(), 100);
    } // the work is gone before any late helper could start
    release = true;
    blocker.get();
    // A job queued behind the blocker now runs: it must do nothing.
    auto after = pool.PushJob([] { return 1; });
    EXPECT_EQ(after.get(), 1);
    EXPECT_EQ(calls.load(), 100);
}

TEST(SharedWork, AFailingItemIsThrownToTheCallerAfterTheOthersRan)
{
    struct Case {
        const char* name;
        bool pool;
    };
    ch_ThreadPool pool(4);
    for (const Case& c : {Case{"with workers", true}, Case{"alone", false}}) {
        PoolScope scope(c.pool ? &pool : nullptr);
        std::atomic<int> running{0};
        std::atomic<int> ran{0};
        std::string thrown;
        try {
            ShareWork(1000, [&](size_t i) {
                ++running;
                struct Leave {
                    std::atomic<int>& running;
                    ~Leave() { --running; }
                } leave{running};
                if (i == 10 || i == 500)
                    throw std::runtime_error("item " + std::to_string(i));
                ++ran;
            });
        } catch (const std::runtime_error& error) {
            thrown = error.what();
            EXPECT_EQ(running.load(), 0) << c.name << ": a call still ran when the loop returned";
        }
        EXPECT_TRUE(thrown == "item 10" || thrown == "item 500") << c.name << ": " << thrown;
        EXPECT_EQ(ran.load(), 998) << c.name;
    }
}

// A loop has as many threads at once whether it starts on the main thread or
// on a worker: every item waits until all of them have arrived, which only
// happens when workers + 1 threads run items together.
TEST(SharedWork, ALoopStartedOnAWorkerHasAsManyThreadsAsOneStartedOnTheMainThread)
{
    ch_ThreadPool pool(3);
    PoolScope scope(&pool);
    const size_t threads = size_t(pool.GetNbThreads()) + 1;
    auto allTogether = [threads] {
        std::atomic<size_t> arrived{0};
        std::atomic<size_t> together{0};
        ShareWork(threads, [&](size_t) {
            ++arrived;
            if (PollUntil([&] { return arrived.load() == threads; }, [] {}, std::chrono::milliseconds(1), std::chrono::seconds(10)))
                ++together;
        });
        return together.load();
    };
    EXPECT_EQ(allTogether(), threads) << "from the main thread";
    EXPECT_EQ(pool.PushJob(allTogether).get(), threads) << "from a worker";
}

} // namespace
