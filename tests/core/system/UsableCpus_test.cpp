// The processor count every pool and fan-out sizes itself by: the readers of
// the control group's limit texts and of processor lists, and the real count
// for a thread pinned to two processors as taskset pins a process.
#include "core/system/UsableCpus.h"
#include "core/system/ch_ThreadPool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

TEST(UsableCpus, ControlGroupLimitTextsReadAsWholeProcessorsRoundedUp)
{
    struct Case {
        const char* name;
        const char* text;
        unsigned expected;
    };
    const Case cpuMax[] = {
        {"no limit", "max 100000\n", 0},
        {"two processors", "200000 100000\n", 2},
        {"one and a half needs two", "150000 100000", 2},
        {"a tenth still needs one", "10000 100000", 1},
        {"a short period", "400000 50000", 8},
        {"spaces around", "  300000 100000  \n", 3},
        {"empty file", "", 0},
        {"period missing", "200000", 0},
        {"zero period", "200000 0", 0},
        {"zero quota", "0 100000", 0},
        {"negative quota", "-1 100000", 0},
        {"words", "lots 100000", 0},
        {"trailing junk", "200000 100000x", 0},
    };
    for (const Case& c : cpuMax)
        EXPECT_EQ(CpuLimitOfCpuMax(c.text), c.expected) << "cpu.max: " << c.name;

    struct CfsCase {
        const char* name;
        const char* quota;
        const char* period;
        unsigned expected;
    };
    const CfsCase cfs[] = {
        {"no limit", "-1\n", "100000\n", 0},
        {"four processors", "400000\n", "100000\n", 4},
        {"two and a bit", "210000", "100000", 3},
        {"unreadable quota", "", "100000", 0},
        {"unreadable period", "400000", "", 0},
        {"zero period", "400000", "0", 0},
    };
    for (const CfsCase& c : cfs)
        EXPECT_EQ(CpuLimitOfCfs(c.quota, c.period), c.expected) << "cfs: " << c.name;
}

TEST(UsableCpus, ProcessorListsCountEveryNamedProcessor)
{
    struct Case {
        const char* name;
        const char* list;
        unsigned expected;
    };
    const Case cases[] = {
        {"one", "3", 1},
        {"a range", "0-3", 4},
        {"ranges and singles", "0-3,8,10-11\n", 7},
        {"a range of one", "5-5", 1},
        {"empty", "", 0},
        {"backwards range", "4-2", 0},
        {"open range", "2-", 0},
        {"not a number", "a-b", 0},
        {"empty item", "1,,2", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CpusInList(c.list), c.expected) << c.name;
}

TEST(UsableCpus, TheMaskIsCappedByTheLimitAndNeverZero)
{
    struct Case {
        const char* name;
        unsigned mask, limit, expected;
    };
    const Case cases[] = {
        {"mask alone", 6, 0, 6},
        {"limit below the mask", 15, 4, 4},
        {"limit above the mask", 2, 8, 2},
        {"limit of one", 15, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsableCpusOf(c.mask, c.limit), c.expected) << c.name;
    // An unreadable mask falls back to the machine's count, still capped.
    EXPECT_GE(UsableCpusOf(0, 0), 1u);
    EXPECT_EQ(UsableCpusOf(0, 1), 1u);
}

// A thread pinned to two processors, as `taskset -c 0,1` pins a process: the
// count is two (or the group's limit, when lower), and a pool started there
// has one worker, not one per processor of the machine.
TEST(UsableCpus, APinnedThreadCountsOnlyItsProcessors)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    if (!CPU_ISSET(0, &mine) || !CPU_ISSET(1, &mine))
        GTEST_SKIP() << "this process may not run on processors 0 and 1";
    const unsigned all = UsableCpus();
    unsigned pinned = 0, workers = 0;
    std::thread([&] {
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(0, &two);
        CPU_SET(1, &two);
        if (::sched_setaffinity(0, sizeof two, &two) != 0)
            return;
        pinned = UsableCpus();
        ch_ThreadPool pool(255);
        workers = pool.GetNbThreads();
    }).join();
    ASSERT_GT(pinned, 0u) << "could not pin the thread";
    EXPECT_EQ(pinned, std::min(2u, all));
    EXPECT_EQ(workers, pinned - 1 > 0 ? pinned - 1 : 1);
    EXPECT_EQ(UsableCpus(), all) << "the other threads keep their processors";
}
