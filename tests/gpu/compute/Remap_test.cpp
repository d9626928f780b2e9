// The remap kernel on the real device: INDEX[i] = MAP[INDEX[i]] in place,
// over groups of one buffer and of several pieces.
#include "ComputeTestKit.h"
#include "gpu/compute/c_COM_Remap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace AppCore;
using tarvo::test::ComputeTest;

namespace {

// Holds one kernel and one timeline semaphore for the whole test, so successive runs share a
// counter that can only rise. RunRemap takes the starting value, and HostRemap computes the same
// lookup on the CPU for comparison.
class Remap : public ComputeTest {
protected:
    void SetUp() override
    {
        ComputeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kernel = std::make_unique<COM_Remap>(*base);
        kernel->Init();
        semaphore = Timeline();
        // Kept as a member because Setup takes its address, which must stay valid from one run to
        // the next.
        handle = semaphore.get();
    }
    void TearDown() override
    {
        if (kernel)
            kernel->TearDown();
        // The kernel goes first, as it was given the semaphore's handle, and the semaphore goes
        // before the base class tears down.
        kernel.reset();
        semaphore.reset();
        ComputeTest::TearDown();
    }
    // Runs one remap on fresh groups and returns the INDEX group afterwards.
    std::vector<uint32_t> RunRemap(const std::vector<uint32_t>& index, const std::vector<uint32_t>& map, uint64_t indexPiece,
                                   uint64_t mapPiece, uint64_t base, std::vector<uint32_t>* mapAfter = nullptr)
    {
        auto indexGroup = MakeGroup(index, indexPiece);
        auto mapGroup = MakeGroup(map, mapPiece);
        // The parameter base hides the fixture's member of the same name. One run uses the counter
        // up to base + 20, so the next call on this semaphore must start at least there.
        EXPECT_TRUE(kernel->Setup(&handle, base, base + 10, base + 20));
        EXPECT_TRUE(kernel->Run(&indexGroup, &mapGroup));
        EXPECT_TRUE(kernel->Wait());
        kernel->Clear();
        // Lets a test confirm that the map is unchanged. Both groups belong to this function, so
        // they can still be read after Clear.
        if (mapAfter)
            *mapAfter = ReadGroup<uint32_t>(mapGroup);
        return ReadGroup<uint32_t>(indexGroup);
    }
    // Takes index by value and overwrites that copy. The lookup has no bounds check, so each entry
    // must be smaller than the size of map.
    static std::vector<uint32_t> HostRemap(std::vector<uint32_t> index, const std::vector<uint32_t>& map)
    {
        for (uint32_t& i : index)
            i = map[i];
        return index;
    }

    std::unique_ptr<COM_Remap> kernel;
    VkOwner<VkSemaphore> semaphore;
    VkSemaphore handle = VK_NULL_HANDLE;
};

TEST_F(Remap, ReplacesEachEntryByTheMapEntryItPointsAt)
{
    const std::vector<uint32_t> map = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
    std::vector<uint32_t> mapAfter;
    EXPECT_EQ(RunRemap({9, 0, 4}, map, 0, 0, 0, &mapAfter), (std::vector<uint32_t>{109, 100, 104}));
    EXPECT_EQ(mapAfter, map);
    EXPECT_FALSE(kernel->m_MultiBuffer);
    EXPECT_EQ(kernel->m_PushConstants, (std::array<uint32_t, 4>{3, 108, 3, 10}));
}

TEST_F(Remap, GroupsOfSeveralPiecesAreWalkedPieceByPiece)
{
    // Small pieces force groups of several buffers on any device.
    struct Case {
        // Piece sizes are in bytes and 0 means one buffer. 5000 entries are 20000 bytes, so pieces
        // of 4096 give 5 buffers; 8000 entries in pieces of 4000 give exactly 8.
        const char* name;
        uint32_t indexCount, mapCount;
        uint64_t indexPiece, mapPiece;
    };
    const Case cases[] = {
        {"index split, map whole", 5000, 3000, 4096, 0},
        {"index whole, map split", 3000, 7000, 0, 4096},
        {"both split, unequal pieces", 20000, 30000, 16384, 16000},
        {"eight pieces each, the most a group binds", 8000, 8000, 4000, 4000},
    };
    std::mt19937 random(7);
    uint64_t value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> map(c.mapCount);
        for (uint32_t& m : map)
            m = static_cast<uint32_t>(random());
        std::vector<uint32_t> index(c.indexCount);
        // The modulo keeps each index inside the map, which both the kernel and HostRemap rely on.
        for (uint32_t& i : index)
            i = static_cast<uint32_t>(random() % c.mapCount);
        EXPECT_EQ(RunRemap(index, map, c.indexPiece, c.mapPiece, value), HostRemap(index, map));
        // The flag follows the index group alone: it stays false when just the map is split.
        EXPECT_EQ(kernel->m_MultiBuffer, c.indexPiece != 0);
        // Moves past the 20 counter steps that RunRemap used.
        value += 20;
    }
}

TEST_F(Remap, FilterThroughSortEqualsTheHostLookupAtTheThreshold)
{
    uint64_t value = 0;
    // The two sizes differ by a single row, to compare results on both sides of the threshold.
    for (uint32_t rows : {100000u, 100001u}) {
        SCOPED_TRACE(rows);
        std::vector<uint32_t> sort(rows);
        std::iota(sort.begin(), sort.end(), 0u);
        std::shuffle(sort.begin(), sort.end(), std::mt19937(rows));
        // Takes every third row: 0, 3, 6 and so on up to 99999. Each is a valid position in sort,
        // which is a permutation of the row numbers.
        std::vector<uint32_t> filter;
        for (uint32_t i = 0; i < rows; i += 3)
            filter.push_back(i);
        EXPECT_EQ(RunRemap(filter, sort, 0, 0, value), HostRemap(filter, sort));
        value += 20;
    }
}

TEST_F(Remap, ChainedRunsOnOneSemaphore)
{
    // The second run's descriptor wait equals its submit wait: the host has
    // nothing left to signal and must not lower the counter.
    const std::vector<uint32_t> map = {3, 2, 1, 0};
    auto indexGroup = MakeGroup(std::vector<uint32_t>{0, 1, 2, 3});
    auto mapGroup = MakeGroup(map);
    ASSERT_TRUE(kernel->Setup(&handle, 0, 10, 20));
    ASSERT_TRUE(kernel->Run(&indexGroup, &mapGroup));
    // Set up without waiting on the host: this run starts at 20, the value the first one ends on.
    ASSERT_TRUE(kernel->Setup(&handle, 20, 20, 30));
    ASSERT_TRUE(kernel->Run(&indexGroup, &mapGroup));
    ASSERT_TRUE(kernel->Wait());
    // The map reverses four entries, so two runs restore the original index: {3, 2, 1, 0} after
    // the first, {0, 1, 2, 3} after the second. An untouched index would look the same, and the
    // counter at 30 is what shows that the second run finished.
    EXPECT_EQ(base->GetSemaphore(&handle), 30u);
    EXPECT_EQ(ReadGroup<uint32_t>(indexGroup), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(Remap, RefusedGroups)
{
    auto group = MakeGroup(std::vector<uint32_t>{0});
    ASSERT_TRUE(kernel->Setup(&handle, 0, 10, 20));
    EXPECT_FALSE(kernel->Run(nullptr, &group));
    EXPECT_FALSE(kernel->Run(&group, nullptr));
    std::vector<ch_Buffer> empty;
    // An empty group throws on either side, while a null group is refused with false.
    EXPECT_THROW(kernel->Run(&empty, &group), std::out_of_range);
    EXPECT_THROW(kernel->Run(&group, &empty), std::out_of_range);
    // A ninth piece would not be bound: refused rather than left unmapped.
    std::vector<uint32_t> many(9 * 256, 0);
    // 1024 bytes hold 256 entries, so 9 * 256 entries make exactly nine buffers.
    auto nine = MakeGroup(many, 1024);
    ASSERT_EQ(nine.size(), 9u);
    tarvo::test::StdoutCapture out;
    EXPECT_FALSE(kernel->Run(&nine, &group));
    EXPECT_EQ(out.Text(), "[Error] COM_Remap::Run - A buffer group holds more than " + std::to_string(kernel->m_MaxBuffersPerGroup) +
                              " buffers \n");
    EXPECT_EQ(base->GetSemaphore(&handle), 0u); // nothing submitted
}

TEST_F(Remap, PrintBufferListsTheGroup)
{
    const std::vector<uint32_t> map = {10, 20, 30};
    RunRemap({2, 1}, map, 0, 0, 0);
    auto indexGroup = MakeGroup(std::vector<uint32_t>{30, 20});
    // RunRemap's own groups are gone by now, so the kernel is pointed at a live one with the same
    // contents. It must outlive both PrintBuffer calls.
    kernel->m_Index = &indexGroup;
    const std::filesystem::path file = appFolder / "dump.txt";
    const std::string listing =
        "    Buffer: INDEX BUFFER\n    Nb Records: 2\n    Printing...\nBuffer Partition: 0, Nb Records: 2\n30\n20\n";
    tarvo::test::StdoutCapture out;
    {
        // A capture per call keeps the two traces apart. With a file name, just the heading
        // reaches the debug trace and the listing goes to the file.
        tarvo::test::DebugTraceCapture traces;
        kernel->PrintBuffer(0, file.string());
        EXPECT_EQ(traces.Text(), "PRINTING...      COM_Remap\n") << "a listing to a file";
    }
    EXPECT_EQ(tarvo::test::ReadFile(file), listing);
    {
        tarvo::test::DebugTraceCapture traces;
        // An empty file name sends the listing to the debug trace, right after the heading.
        kernel->PrintBuffer(0, "");
        EXPECT_EQ(traces.Text(), "PRINTING...      COM_Remap\n" + listing) << "a listing without a file";
    }
    // Neither call may write to standard output.
    EXPECT_EQ(out.Text(), "");
}

} // namespace
