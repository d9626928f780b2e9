// The free memory an allocation that grows with a table's rows is checked
// against: the readers of /proc/meminfo and of a control group's limit, the
// reading a small machine is simulated by, and the refusal's text and log.
#include "core/system/FreeMemory.h"

#include "core/basics/Report.h"
#include "support/FreeMemoryScope.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>


TEST(FreeMemory, MeminfoAndLimitTextsReadAsBytes)
{
    struct Case {
        const char* name;
        const char* text;
        uint64_t expected;
    };
    const Case meminfo[] = {
        {"the kernel's text", "MemTotal:       24000000 kB\nMemFree:         1000000 kB\nMemAvailable:   10485760 kB\n",
         10485760ull * 1024},
        {"first line, no line end", "MemAvailable: 2048 kB", 2048ull * 1024},
        {"no unit", "MemAvailable: 3", 3ull * 1024},
        {"a kernel without it", "MemTotal: 1000 kB\nMemFree: 10 kB\n", UINT64_MAX},
        {"a look-alike key", "XMemAvailable: 5 kB\n", UINT64_MAX},
        {"words", "MemAvailable: lots kB\n", UINT64_MAX},
        {"another unit", "MemAvailable: 5 MB\n", UINT64_MAX},
        {"empty", "", UINT64_MAX},
    };
    for (const Case& c : meminfo)
        EXPECT_EQ(MemAvailableOfMeminfo(c.text), c.expected) << "meminfo: " << c.name;
    // Any key reads the same way: the machine's memory is its MemTotal.
    EXPECT_EQ(MeminfoBytes(meminfo[0].text, "MemTotal:"), 24000000ull * 1024);
    EXPECT_EQ(MeminfoBytes("MemTotalX: 5 kB\nMemTotal: 7 kB\n", "MemTotal:"), 7ull * 1024);
    EXPECT_EQ(MeminfoBytes(meminfo[4].text, "MemAvailable:"), UINT64_MAX);

    struct LimitCase {
        const char* name;
        const char* limit;
        const char* current;
        uint64_t expected;
    };
    const LimitCase limits[] = {
        {"no limit", "max\n", "123456\n", UINT64_MAX},
        {"room left", "1073741824\n", "73741824\n", 1000000000},
        {"at the limit", "1000\n", "1000\n", 0},
        {"past the limit", "1000\n", "5000\n", 0},
        {"use unreadable", "1000\n", "", UINT64_MAX},
        {"limit unreadable", "", "10", UINT64_MAX},
    };
    for (const LimitCase& c : limits)
        EXPECT_EQ(RoomUnderMemoryLimit(c.limit, c.current), c.expected) << "limit: " << c.name;
}

TEST(FreeMemory, RefusesWhatExceedsTheReadingAndLogsIt)
{
    tarvo::test::ReportCapture log(Report::Level::Error);
    constexpr uint64_t mb = 1024 * 1024;
    {
        tarvo::test::FreeMemoryScope small(100 * mb);
        EXPECT_EQ(FreeMemory(), 100 * mb);
        EXPECT_EQ(MemoryRefusal("copy the table", 100 * mb), "");
        EXPECT_EQ(MemoryRefusal("copy the table", 100 * mb + 1),
                  "Not enough memory to copy the table: needs 101 MB, 100 MB free");
        EXPECT_EQ(MemoryRefusal("read the points", 3000 * mb),
                  "Not enough memory to read the points: needs 3000 MB, 100 MB free");
    }
    // The system's own reading again: this process runs, so a byte is free.
    EXPECT_GT(FreeMemory(), 0u);
    EXPECT_NE(FreeMemory(), 100 * mb);
    EXPECT_EQ(MemoryRefusal("copy a byte", 1), "");
    EXPECT_EQ(log.Texts(Report::Level::Error), "Not enough memory to copy the table: needs 101 MB, 100 MB free\n"
                                               "Not enough memory to read the points: needs 3000 MB, 100 MB free\n");
}
