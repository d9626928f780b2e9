// The column operations' large buffers: a block shrunk in place keeps the
// bytes it still holds and gives the rest of its pages back. Their radix
// sort: stable, in however many pieces the threads take it. The runs of
// items the threads of a scan take: each item once, in ascending order.
#include "core/system/ch_ThreadPool.h"
#include "dataframe/columns/ParallelWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The process's anonymous resident memory, in kilobytes.
uint64_t AnonKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stoull(line.substr(8));
    return 0;
}

TEST(ColumnWorkBlocks, ReleasingATailKeepsTheHeadAndFreesTheRest)
{
    struct Case {
        const char* name;
        uint64_t bytes, kept;
        bool freesPages; // blocks under kLargeBlock come from the heap
    };
    const uint64_t large = uint64_t(64) << 20;
    const Case cases[] = {
        {"a third kept", large, large / 3, true},
        {"a head that ends inside a page", large, 4096 * 5 + 123, true},
        {"nothing kept", large, 0, true},
        {"all kept", large, large, false},
        {"a small block", ColumnWork::kLargeBlock / 2, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* data = static_cast<unsigned char*>(ColumnWork::AllocateLarge(c.bytes));
        for (uint64_t i = 0; i < c.bytes; ++i)
            data[i] = static_cast<unsigned char>(i * 7 + 1);
        const uint64_t before = AnonKb();
        ColumnWork::ReleaseTail(data, c.bytes, c.kept);
        const uint64_t after = AnonKb();
        bool headKept = true;
        for (uint64_t i = 0; i < c.kept && headKept; ++i)
            headKept = data[i] == static_cast<unsigned char>(i * 7 + 1);
        EXPECT_TRUE(headKept);
        if (c.freesPages) {
            // At least the whole pages past the head are gone.
            const uint64_t freedKb = (c.bytes - ((c.kept + 4095) & ~uint64_t(4095))) / 1024;
            EXPECT_GE(before - std::min(before, after) + 1024, freedKb) << before << " kB before, " << after << " after";
            // What is past the head reads as zeros and can be written again.
            const uint64_t firstFreed = (c.kept + 4095) & ~uint64_t(4095);
            EXPECT_EQ(data[firstFreed], 0);
            EXPECT_EQ(data[c.bytes - 1], 0);
            data[c.bytes - 1] = 9;
            EXPECT_EQ(data[c.bytes - 1], 9);
        } else if (c.kept < c.bytes) {
            EXPECT_EQ(data[c.bytes - 1], static_cast<unsigned char>((c.bytes - 1) * 7 + 1));
        }
        ColumnWork::FreeLarge(data, c.bytes);
    }
}

// Records sorted by keys of one to four bytes, on one thread and on a pool,
// over too few records for a second piece and over more pieces than
// threads: the order is std::stable_sort's by the key.
TEST(ColumnWorkRadixSort, SortsStablyInAnyNumberOfPieces)
{
    struct Case {
        uint64_t records;
        unsigned keyBytes;
        uint32_t keys; // keys drawn below this
    };
    // A piece per 2^15 records, at most four per thread: with two workers,
    // 13 * 2^15 records reach the most pieces three threads take.
    const Case cases[] = {{1, 4, 10}, {2, 1, 2}, {1000, 2, 300}, {(3u << 15) + 7, 1, 200},
                          {(13u << 15) + 3, 4, 1u << 30}, {(5u << 15) + 3, 2, 5}, {(5u << 15), 4, 1}};
    ch_ThreadPool* const previous = TPOOL;
    for (const unsigned workers : {0u, 2u}) {
        std::unique_ptr<ch_ThreadPool> pool = workers ? std::make_unique<ch_ThreadPool>(workers) : nullptr;
        SetTPOOL(pool.get());
        std::mt19937 random(workers + 5);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.records << " records, " << c.keyBytes << " bytes, " << workers
                                            << " workers");
            // The key in the high half, the record's first place in the low.
            ColumnWork::LargeVector<uint64_t> records(c.records);
            for (uint64_t i = 0; i < c.records; ++i)
                records[i] = (uint64_t(random() % c.keys) << 32) | i;
            std::vector<uint64_t> expected(records.begin(), records.end());
            std::stable_sort(expected.begin(), expected.end(),
                             [](uint64_t a, uint64_t b) { return (a >> 32) < (b >> 32); });
            ColumnWork::RadixSort(records, c.keyBytes, [](uint64_t r) { return r >> 32; });
            EXPECT_TRUE(std::equal(records.begin(), records.end(), expected.begin(), expected.end()));
        }
        SetTPOOL(previous);
        if (pool)
            pool->JoinThreads();
    }
}

TEST(ColumnWorkItemRuns, ThreadsRacingTakeEveryItemOnceInAscendingRunsThatShortenToSingleItems)
{
    struct Case {
        uint64_t count, threads, maxRun;
    };
    const Case cases[] = {{0, 4, 8},     {1, 4, 8},      {7, 8, 64},    {1000, 1, 1000}, {1000, 4, 16},
                          {6104, 8, 64}, {12207, 8, 128}, {5000, 3, 1}, {4096, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.threads << " threads, runs of " << c.maxRun);
        ColumnWork::ItemRuns runs(c.count, c.threads, c.maxRun);
        std::vector<std::vector<std::pair<uint64_t, uint64_t>>> taken(c.threads);
        std::vector<std::thread> threads;
        for (uint64_t t = 0; t < c.threads; ++t)
            threads.emplace_back([&, t] {
                for (uint64_t i = 0, end = 0; i < end || runs.Next(i, end); ++i)
                    if (taken[t].empty() || taken[t].back().second != i)
                        taken[t].emplace_back(i, i + 1);
                    else
                        ++taken[t].back().second;
            });
        for (std::thread& thread : threads)
            thread.join();
        std::vector<unsigned> times(c.count, 0);
        std::vector<std::pair<uint64_t, uint64_t>> all;
        for (const auto& mine : taken) {
            for (size_t k = 0; k < mine.size(); ++k) {
                EXPECT_LT(mine[k].first, mine[k].second);
                if (k > 0)
                    EXPECT_LT(mine[k - 1].second, mine[k].first + 1) << "a thread's items go up";
                for (uint64_t i = mine[k].first; i < mine[k].second && i < c.count; ++i)
                    ++times[i];
                EXPECT_LE(mine[k].second, c.count);
            }
            all.insert(all.end(), mine.begin(), mine.end());
        }
        EXPECT_EQ(std::count(times.begin(), times.end(), 1u), static_cast<std::ptrdiff_t>(c.count));
        // Taken alone, the runs follow each other, the longest allowed while
        // many items are left, never longer than the one before, and single
        // items at the end.
        ColumnWork::ItemRuns alone(c.count, c.threads, c.maxRun);
        const uint64_t longest = std::max<uint64_t>(1, c.maxRun);
        uint64_t first = 0, last = 0, expectedFirst = 0, previousRun = longest, lastRun = 0;
        while (alone.Next(first, last)) {
            EXPECT_EQ(first, expectedFirst);
            lastRun = last - first;
            if (first == 0 && c.count / (c.threads * 4) >= longest)
                EXPECT_EQ(lastRun, longest);
            EXPECT_LE(lastRun, previousRun);
            previousRun = lastRun;
            expectedFirst = last;
        }
        EXPECT_EQ(expectedFirst, c.count);
        if (c.count > 0)
            EXPECT_EQ(lastRun, 1u);
    }
}

// Items taken one at a time: threads racing take every item once, and a
// thread that stops after its first item (as one that lost its processor
// does) holds up only that one: the others take the rest of its run, which
// was the first quarter of its share, and end without it.
TEST(ColumnWorkItemRuns, ItemsTakenOneAtATimeLeaveAStoppedThreadOnlyItsCurrentOne)
{
    struct Case {
        uint64_t count, threads, maxRun;
    };
    for (const Case& c : {Case{0, 4, 8}, Case{1, 4, 8}, Case{1000, 4, 64}, Case{6104, 8, 128}, Case{5000, 3, 1}}) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.threads << " threads, runs of " << c.maxRun);
        ColumnWork::ItemRuns runs(c.count, c.threads, c.maxRun);
        std::vector<std::vector<uint64_t>> taken(c.threads);
        std::mutex lock;
        std::condition_variable changed;
        bool firstTaken = false;
        uint64_t ended = 0;
        std::vector<std::thread> threads;
        for (uint64_t t = 0; t < c.threads; ++t)
            threads.emplace_back([&, t] {
                uint64_t item = 0, runEnd = 0;
                if (t == 0) {
                    if (runs.Take(t, item, runEnd)) {
                        taken[t].push_back(item);
                        EXPECT_GT(runEnd, item);
                    }
                    std::unique_lock<std::mutex> hold(lock);
                    firstTaken = true;
                    changed.notify_all();
                    // Stopped until the others have ended.
                    EXPECT_TRUE(changed.wait_for(hold, std::chrono::seconds(120), [&] { return ended == c.threads - 1; }));
                } else {
                    std::unique_lock<std::mutex> hold(lock);
                    EXPECT_TRUE(changed.wait_for(hold, std::chrono::seconds(120), [&] { return firstTaken; }));
                }
                while (runs.Take(t, item, runEnd)) {
                    EXPECT_LT(item, runEnd);
                    EXPECT_LE(runEnd, c.count);
                    taken[t].push_back(item);
                }
                std::lock_guard<std::mutex> hold(lock);
                ++ended;
                changed.notify_all();
            });
        for (std::thread& thread : threads)
            thread.join();
        std::vector<unsigned> times(c.count, 0);
        for (const std::vector<uint64_t>& mine : taken)
            for (const uint64_t item : mine) {
                ASSERT_LT(item, c.count);
                ++times[item];
            }
        EXPECT_EQ(std::count(times.begin(), times.end(), 1u), static_cast<std::ptrdiff_t>(c.count));
        EXPECT_EQ(taken[0].size(), std::min<uint64_t>(c.count, 1));
    }
}


// A thread that waits for a counter to change sleeps until another thread
// changes it and wakes it, and returns at once when it has changed already;
// every thread asleep on it wakes when all are woken. Polled with a
// generous deadline, so that the test passes beside busy processes.
TEST(ColumnWorkWaitChange, SleepersWakeOnceTheCounterChanges)
{
    std::atomic<uint32_t> counter{7};
    ColumnWork::WaitChange(counter, 6); // changed already: returns at once
    for (const unsigned sleepers : {1u, 4u}) {
        std::atomic<unsigned> awake{0};
        std::vector<std::thread> threads;
        const uint32_t seen = counter.load();
        for (unsigned t = 0; t < sleepers; ++t)
            threads.emplace_back([&] {
                // A wait may end early (a bounded sleep): it is waited again
                // until the counter changes, as a caller looks again.
                while (counter.load() == seen)
                    ColumnWork::WaitChange(counter, seen);
                ++awake;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(awake.load(), 0u) << sleepers << " sleepers";
        counter.fetch_add(1);
        ColumnWork::Wake(counter, sleepers > 1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (awake.load() < sleepers && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(awake.load(), sleepers);
        for (std::thread& t : threads)
            t.join();
    }
}

} // namespace
