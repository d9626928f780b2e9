// The thread pool: worker, ordered and main-thread queues, messages, shut-down.
#include "core/system/UsableCpus.h"
#include "core/system/ch_ThreadPool.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(ThreadPool, WorkerCountIsClampedToHardwareMinusOneAndNeverZero)
{
    struct Case { unsigned requested, hardware, expected; };
    const Case cases[] = {
        {255, 8, 7},   // more than the host gives
        {3, 8, 3},     // fewer than the host gives
        {4, 0, 4},     // host reports no count: no reduction
        {4, 1, 1},     // single hardware thread would give 0 workers
        {0, 8, 1},     // a request of 0 still gets one worker
        {300, 0, 255}, // 8-bit count never wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(ch_ThreadPool::ClampWorkerCount(c.requested, c.hardware), c.expected)
            << c.requested << " on " << c.hardware;
}

// Whichever thread asks first, the main thread is the one that started the process.
TEST(ThreadPool, OnlyTheProcesssFirstThreadIsTheMainThread)
{
    bool onWorker = true;
    std::thread([&] { onWorker = OnMainThread(); }).join();
    EXPECT_FALSE(onWorker);
    EXPECT_TRUE(OnMainThread());
}

TEST(ThreadPool, StartsWithAllWorkersIdleAndRunsJobs)
{
    ch_ThreadPool pool(2);
    unsigned char expected = ch_ThreadPool::ClampWorkerCount(2, UsableCpus());
    EXPECT_EQ(pool.GetNbThreads(), expected);
    EXPECT_EQ(pool.GetNbThreadsFree(), expected);
    auto f = pool.PushJob([](int a, int b) { return a * b; }, 6, 7);
    EXPECT_EQ(f.get(), 42);
}

TEST(ThreadPool, BusyWorkersLowerTheIdleCount)
{
    ch_ThreadPool pool(2);
    if (pool.GetNbThreads() < 2)
        GTEST_SKIP() << "host has fewer than 3 hardware threads";
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    auto job = [&] {
        ++started;
        while (!release.load())
            std::this_thread::sleep_for(1ms);
    };
    auto a = pool.PushJob(job);
    while (started.load() < 1)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(pool.GetNbThreadsFree(), pool.GetNbThreads() - 1);
    auto b = pool.PushOrderedJob(job);
    while (started.load() < 2)
        std::this_thread::sleep_for(1ms);
    // The ordered thread counts against the same idle slots.
    EXPECT_EQ(pool.GetNbThreadsFree(), pool.GetNbThreads() - 2);
    release = true;
    a.get();
    b.get();
}

TEST(ThreadPool, OrderedJobsNeverOverlapAndKeepTheirOrder)
{
    ch_ThreadPool pool(4);
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> order;
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 20; ++i) {
        futures.push_back(pool.PushOrderedJob([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            std::this_thread::sleep_for(1ms);
            order.push_back(i);
            running.fetch_sub(1);
        }));
    }
    for (auto& f : futures)
        f.get();
    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, ExceptionOfAJobReachesTheFuture)
{
    ch_ThreadPool pool(2);
    auto f = pool.PushJob([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(
        {
            try {
                f.get();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "boom");
                throw;
            }
        },
        std::runtime_error);
    auto g = pool.PushOrderedJob([]() { throw std::logic_error("ordered"); });
    EXPECT_THROW(g.get(), std::logic_error);
}

TEST(ThreadPool, MainJobQueuedFromAMainJobRunsInTheSamePass)
{
    ch_ThreadPool pool(1);
    std::vector<std::string> ran;
    pool.PushMainJob([&] {
        ran.push_back("first");
        pool.PushMainJob([&] { ran.push_back("nested"); });
    });
    pool.PushMainJob([&] { throw std::runtime_error("dropped"); });
    pool.PushMainJob([&] { ran.push_back("second"); });
    pool.ExecMainQueue();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "nested"}));
    pool.ExecMainQueue();
    EXPECT_EQ(ran.size(), 3u);
}

// A pass runs the jobs queued before it started: one another thread queues
// meanwhile waits for the next pass, so a thread queueing without pause (a
// server flooding status messages) cannot keep a frame from ending.
TEST(ThreadPool, MainJobsOtherThreadsQueueDuringAPassWaitForTheNext)
{
    ch_ThreadPool pool(1);
    std::vector<std::string> ran;
    pool.PushMainJob([&] {
        std::thread([&] { pool.PushMainJob([&] { ran.push_back("foreign"); }); }).join();
        ran.push_back("first");
    });
    pool.ExecMainQueue();
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    pool.ExecMainQueue();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "foreign"}));

    // A flood: every pass ends, and each runs only what was there before it.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> queued{0};
    int64_t done = 0;
    std::thread flood([&] {
        while (!stop) {
            pool.PushMainJob([&done] { ++done; });
            ++queued;
        }
    });
    for (int pass = 0; pass < 20; ++pass) {
        const int64_t before = queued.load();
        pool.ExecMainQueue();
        EXPECT_LE(before, done) << "a pass ran what was queued before it";
    }
    stop = true;
    flood.join();
    pool.ExecMainQueue();
    EXPECT_EQ(done, queued.load());
}

TEST(ThreadPool, StoppedPoolRefusesWorkerAndOrderedJobsButKeepsMainQueue)
{
    ch_ThreadPool pool(1);
    pool.JoinThreads();
    try {
        pool.PushJob([] {});
        FAIL() << "PushJob accepted a job";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "PushJob on stopped ThreadPool");
    }
    try {
        pool.PushOrderedJob([] {});
        FAIL() << "PushOrderedJob accepted a job";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "PushOrderedJob on stopped ThreadPool");
    }
    bool ran = false;
    pool.PushMainJob([&] { ran = true; });
    pool.ExecMainQueue();
    EXPECT_TRUE(ran);
    pool.AddMsg({"TUI", "cmd", {}});
    EXPECT_EQ(pool.GetMsgCount(), 1);
    pool.JoinThreads(); // a second call joins nothing
}

TEST(ThreadPool, JoinWaitsForTheRunningJobAndDropsQueuedOnes)
{
    auto pool = std::make_unique<ch_ThreadPool>(1);
    std::atomic<bool> started{false}, finished{false};
    // The running job lasts until JoinThreads has begun (the pool then
    // refuses new jobs), so the queued one is still waiting when it stops
    // however late this thread gets there.
    auto first = pool->PushOrderedJob([&] {
        started = true;
        tarvo::test::PollUntil(
            [&] {
                try {
                    pool->PushJob([] {});
                    return false;
                } catch (const std::runtime_error&) {
                    return true;
                }
            },
            [] {}, 1ms);
        finished = true;
    });
    while (!started.load())
        std::this_thread::sleep_for(1ms);
    auto queued = pool->PushOrderedJob([] {});
    pool->JoinThreads();
    EXPECT_TRUE(finished.load());
    pool.reset();
    // The queued job was destroyed without running.
    EXPECT_THROW(queued.get(), std::future_error);
}

TEST(ThreadPool, MessagesFromManyThreadsArriveOnceEach)
{
    ch_ThreadPool pool(1);
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                pool.AddMsg({"PM", std::to_string(t), {std::to_string(i)}});
        });
    for (auto& s : senders)
        s.join();
    ASSERT_EQ(pool.GetMsgCount(), 400);
    std::vector<int> next(4, 0);
    while (pool.GetMsgCount() > 0) {
        AppCore::AppMessage m = pool.GetNextMsg();
        int t = std::stoi(m.Command);
        ASSERT_EQ(m.Args.size(), 1u);
        // Each sender's messages keep their order.
        EXPECT_EQ(std::stoi(m.Args[0]), next[t]++);
    }
    EXPECT_EQ(next, (std::vector<int>{100, 100, 100, 100}));
}

TEST(ThreadPool, GlobalPointerIsSetBySetTPOOL)
{
    ch_ThreadPool pool(1);
    ch_ThreadPool* before = TPOOL;
    SetTPOOL(&pool);
    EXPECT_EQ(TPOOL, &pool);
    SetTPOOL(before);
    EXPECT_FALSE(ch_ThreadPool::GetCurrentThreadID().empty());
}

// Values posted faster than the main thread runs are coalesced: one job is
// queued at a time and its handler sees the newest value.
TEST(ThreadPool, CoalescedMainJobHandsOverOnlyTheNewestValue)
{
    ch_ThreadPool pool(1);
    std::vector<int> seen;
    {
        CoalescedMainJob<int> job(pool, [&](int& value) { seen.push_back(value); });
        std::thread([&] {
            for (int i = 1; i <= 1000; ++i)
                job.Post(i);
        }).join();
        pool.ExecMainQueue();
        EXPECT_EQ(seen, std::vector<int>{1000});
        pool.ExecMainQueue();
        EXPECT_EQ(seen.size(), 1u) << "nothing more was queued";
        job.Post(7);
        job.Post(8);
    }
    // The job outlives its poster.
    pool.ExecMainQueue();
    EXPECT_EQ(seen, (std::vector<int>{1000, 8}));
}

namespace {
// What a pool's scope gives its threads, seen from the jobs.
thread_local int t_scopeMark = 0;
} // namespace

// A pool with a scope serves on every one of its threads (workers, ordered,
// stand-in) inside it, and TPOOL there is that pool; a pool without one
// leaves its threads the application's pool. A ScopedTPOOL changes the
// calling thread's pool alone and puts the one before back.
TEST(ThreadPool, APoolsScopeReachesEachOfItsThreadsAndNoOther)
{
    ch_ThreadPool application(1);
    ch_ThreadPool* const before = TPOOL;
    SetTPOOL(&application);
    ch_ThreadPool scoped(2, [](const std::function<void()>& serve) {
        t_scopeMark = 7;
        serve();
        t_scopeMark = 0;
    });
    ch_ThreadPool plain(1);
    struct Seen {
        int mark;
        ch_ThreadPool* pool;
    };
    const auto look = [] { return Seen{t_scopeMark, TPOOL}; };
    struct Case {
        const char* name;
        std::function<Seen()> run;
        int mark;
        ch_ThreadPool* pool;
    };
    const Case cases[] = {
        {"a worker of the scoped pool", [&] { return scoped.PushJob(look).get(); }, 7, &scoped},
        {"its ordered thread", [&] { return scoped.PushOrderedJob(look).get(); }, 7, &scoped},
        {"its stand-in thread",
         [&] {
             std::promise<Seen> seen;
             scoped.PushStandInJob([&] { seen.set_value(look()); });
             return seen.get_future().get();
         },
         7, &scoped},
        {"a worker of a pool without a scope", [&] { return plain.PushJob(look).get(); }, 0, &application},
        {"another thread", [&] {
             Seen seen{};
             std::thread([&] { seen = look(); }).join();
             return seen;
         },
         0, &application},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = c.run();
        EXPECT_EQ(seen.mark, c.mark);
        EXPECT_EQ(seen.pool, c.pool);
    }
    EXPECT_EQ(t_scopeMark, 0) << "the calling thread is outside the scope";
    EXPECT_EQ(TPOOL, &application);
    {
        ScopedTPOOL outer(&scoped);
        EXPECT_EQ(TPOOL, &scoped);
        Seen other{};
        std::thread([&] { other = look(); }).join();
        EXPECT_EQ(other.pool, &application) << "another thread keeps the application's pool";
        {
            ScopedTPOOL inner(nullptr);
            EXPECT_EQ(TPOOL, &application) << "null: the application's pool again";
        }
        EXPECT_EQ(TPOOL, &scoped) << "the inner scope put the outer one back";
    }
    EXPECT_EQ(TPOOL, &application);
    SetTPOOL(before);
}

// A job checks TPOOL and then calls into it. A closing program or a test
// takes the application's pool away before joining its threads; a job
// running then keeps, to its end, the pool it began with (the pool lives
// until its threads are joined), on a worker, the ordered thread and the
// stand-in thread alike. The next job sees the pool as it is then.
TEST(ThreadPool, AJobKeepsTheApplicationsPoolItBeganWithToItsEnd)
{
    ch_ThreadPool* const before = TPOOL;
    ch_ThreadPool pool(1);
    using Push = std::function<void(std::function<void()>)>;
    const struct {
        const char* name;
        Push push;
    } threads[] = {
        {"a worker", [&](std::function<void()> job) { (void)pool.PushJob(std::move(job)); }},
        {"the ordered thread", [&](std::function<void()> job) { (void)pool.PushOrderedJob(std::move(job)); }},
        {"the stand-in thread", [&](std::function<void()> job) { pool.PushStandInJob(std::move(job)); }},
    };
    for (const auto& thread : threads) {
        SCOPED_TRACE(thread.name);
        SetTPOOL(&pool);
        std::promise<void> began, taken;
        std::promise<std::pair<ch_ThreadPool*, ch_ThreadPool*>> seen;
        thread.push([&] {
            ch_ThreadPool* const first = TPOOL;
            began.set_value();
            taken.get_future().wait();
            seen.set_value({first, TPOOL});
        });
        began.get_future().wait();
        SetTPOOL(nullptr);
        taken.set_value();
        const auto [first, last] = seen.get_future().get();
        EXPECT_EQ(first, &pool);
        EXPECT_EQ(last, &pool) << "the pool was taken away while the job ran";
        std::promise<ch_ThreadPool*> next;
        thread.push([&] { next.set_value(TPOOL); });
        EXPECT_EQ(next.get_future().get(), nullptr) << "a job begun after sees the pool taken away";
    }
    SetTPOOL(before);
}
