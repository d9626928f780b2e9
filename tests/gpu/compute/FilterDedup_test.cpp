// The filter and deduplication kernels on the real device (lavapipe): the
// kept positions ascending over several blocks and buffers, each stage kind,
// the distinct values in value or position order under each text case mode,
// and the refusals.
#include "ComputeTestKit.h"
#include "gpu/compute/c_COM_Dedup.h"
#include "gpu/compute/c_COM_Filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace AppCore;
using tarvo::test::ComputeTest;
using tarvo::test::StdoutCapture;

namespace {

// A text column as the kernels take it: the heap bytes from heap offset
// 500 on, one offset and one length per row.
struct TextColumnGroups {
    std::string heap;
    // Offsets count from kBase, not from the start of the heap group: for "abc" and "abd" they are
    // 500 and 503, and the kernel is given kBase to find the bytes.
    std::vector<uint64_t> offsets;
    std::vector<uint16_t> lengths;
    // Starts at 1, so a column of empty texts still reports a length above zero.
    uint32_t longest = 1;
    // Being non-zero, it makes a kernel that forgets to take the base into account read the wrong
    // bytes.
    static constexpr uint64_t kBase = 500;
    explicit TextColumnGroups(const std::vector<std::string>& texts)
    {
        for (const std::string& t : texts) {
            offsets.push_back(kBase + heap.size());
            lengths.push_back(static_cast<uint16_t>(t.size()));
            heap += t;
            longest = std::max<uint32_t>(longest, static_cast<uint32_t>(t.size()));
        }
        // Pads to whole 4-byte words, with at least one word: 5 bytes become 8 and none become 4.
        // A Vulkan buffer cannot have size zero.
        heap.resize(std::max<size_t>(4, (heap.size() + 3) / 4 * 4), '\0');
    }
};

// Holds one sort, one deduplication and one filter kernel for the whole test, so consecutive runs
// also show that Clear leaves nothing behind from the run before.
class FilterDedupKernels : public ComputeTest {
protected:
    void SetUp() override
    {
        ComputeTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        StdoutCapture quiet;
        // The deduplication kernel takes a reference to the sort, so the sort must exist first and
        // be released last.
        sort = std::make_unique<COM_RadixSort>(*base);
        sort->Init();
        dedup = std::make_unique<COM_Dedup>(*base, *sort);
        dedup->Init();
        filter = std::make_unique<COM_Filter>(*base);
        filter->Init();
    }
    void TearDown() override
    {
        {
            StdoutCapture quiet;
            // TearDown also runs after a skipped SetUp, when these pointers are still null. Users
            // go before what they use, and all kernels go before the base fixture drops the worker
            // pool.
            for (COM_PipelineBase* k : std::initializer_list<COM_PipelineBase*>{filter.get(), dedup.get(), sort.get()})
                if (k)
                    k->TearDown();
        }
        filter.reset();
        dedup.reset();
        sort.reset();
        ComputeTest::TearDown();
    }

    // Runs one stage and returns the kept row positions. Each call makes its own timeline starting
    // at 0, so the same three values can be used every time.
    std::vector<uint32_t> RunFilter(FilterStage stage, std::vector<ch_Buffer>& input, uint64_t rows, DataTypes type,
                                    std::vector<ch_Buffer>* offsets = nullptr, std::vector<ch_Buffer>* lengths = nullptr)
    {
        VkOwner<VkSemaphore> semaphore = Timeline();
        const VkSemaphore handle = semaphore.get();
        filter->AddFilterStage(std::move(stage));
        EXPECT_TRUE(filter->Setup(&handle, 0, 100, 200));
        EXPECT_TRUE(filter->Run(&input, rows, type, offsets, lengths, TextColumnGroups::kBase));
        EXPECT_TRUE(filter->Wait());
        // The count has to be fetched after Wait and before the vector is sized, because
        // GetResults writes that many positions into it.
        filter->GetOutputCount();
        std::vector<uint32_t> kept(filter->OutputCount());
        filter->GetResults(reinterpret_cast<unsigned char*>(kept.data()));
        // This must also drop the added stage, since the next call adds its own and expects the
        // result of that stage alone.
        filter->Clear();
        return kept;
    }

    // Returns the position of one row per distinct value. Without a text column the two groups
    // stay empty but are still passed. They are released on return while the kernels live on, so
    // no later run may bind them.
    std::vector<uint32_t> RunDedup(std::vector<ch_Buffer>& input, uint64_t rows, DataTypes type, const std::string& mode,
                                   const TextColumnGroups* text = nullptr, int caseMode = -1)
    {
        std::vector<ch_Buffer> offsets, lengths;
        if (text) {
            offsets = MakeGroup(text->offsets);
            lengths = MakeGroup(text->lengths);
        }
        VkOwner<VkSemaphore> semaphore = Timeline();
        const VkSemaphore handle = semaphore.get();
        // Four values instead of three: the sort waits for 100 and signals 200, then deduplication
        // waits for 200 and signals 300.
        EXPECT_TRUE(dedup->Setup(&handle, 0, 100, 200, 300));
        EXPECT_TRUE(dedup->Run(&input, rows, type, text ? text->longest : 0, &offsets, &lengths, TextColumnGroups::kBase, caseMode, mode));
        EXPECT_TRUE(dedup->Wait());
        dedup->GetOutputCount();
        std::vector<uint32_t> firsts(dedup->OutputCount());
        dedup->GetResults(reinterpret_cast<unsigned char*>(firsts.data()));
        dedup->Clear();
        return firsts;
    }

    std::unique_ptr<COM_RadixSort> sort;
    std::unique_ptr<COM_Dedup> dedup;
    std::unique_ptr<COM_Filter> filter;
};

// Flips the sign bit so that unsigned comparison gives the signed order: -2 becomes 0x7FFFFFFE, 0
// becomes 0x80000000 and 1 becomes 0x80000001.
uint32_t IntKey(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }

TEST_F(FilterDedupKernels, NumericStagesKeepAscendingPositionsOverSeveralBuffers)
{
    // The values cycle through -2 to 7. Pieces of 160000 bytes split the 400004 bytes into buffers
    // of 40000, 40000 and 20001 rows, so positions must carry on across buffers instead of
    // restarting.
    const uint32_t rows = 100001;
    std::vector<int32_t> values(rows);
    for (uint32_t i = 0; i < rows; ++i)
        values[i] = static_cast<int32_t>(i % 10) - 2;
    for (uint64_t piece : {uint64_t(0), uint64_t(40000 * 4)}) {
        SCOPED_TRACE(piece);
        std::vector<ch_Buffer> input = MakeGroup(values, piece);
        // Exact match of 1 and 5 (sorted keys, two words each).
        FilterStage match{FilterStageKind::Match, 2, 0, {IntKey(1), 0, IntKey(5), 0}, {}};
        // -2 < v <= 0, then v == 7 or v >= 7 joined by OR.
        FilterStage range{FilterStageKind::Compare, 2, 1, {3, 0, IntKey(-2), 0, 2, 0, IntKey(0), 0}, {}};
        // Each condition takes four words, with the operator first and the key third. The third
        // field of the stage joins the conditions: 1 for AND, as in the range above, and 0 for OR.
        FilterStage either{FilterStageKind::Compare, 2, 0, {0, 0, IntKey(7), 0, 4, 0, IntKey(7), 0}, {}};
        struct Case {
            FilterStage stage;
            std::vector<int32_t> kept;
        };
        for (const Case& c : {Case{match, {1, 5}}, Case{range, {-1, 0}}, Case{either, {7}}}) {
            std::vector<uint32_t> expected;
            for (uint32_t i = 0; i < rows; ++i)
                if (std::find(c.kept.begin(), c.kept.end(), values[i]) != c.kept.end())
                    expected.push_back(i);
            EXPECT_EQ(RunFilter(c.stage, input, rows, INT), expected);
        }
        // No row passes: nothing to copy.
        EXPECT_TRUE(RunFilter({FilterStageKind::Match, 1, 0, {IntKey(99), 0}, {}}, input, rows, INT).empty());
    }
}

TEST_F(FilterDedupKernels, TextStagesMatchWholeTextsSubstringsAndPatterns)
{
    const std::vector<std::string> texts = {"abc", "abd", "ab", "abc", "", "xABcx", "a~c", "axc"};
    TextColumnGroups column(texts);
    std::vector<ch_Buffer> heap = MakeGroup(column.heap.data(), column.heap.size());
    std::vector<ch_Buffer> offsets = MakeGroup(column.offsets), lengths = MakeGroup(column.lengths);
    auto bytes = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
    struct Case {
        const char* name;
        FilterStage stage;
        std::vector<uint32_t> kept;
    };
    // A Match stage holds an offset and a length per text: {0, 2, 2, 3} over "ababc" means "ab"
    // and "abc". A Search stage holds four words per term: offset, length, 1 for a pattern or 0
    // for a substring, and 0. A pattern has to cover the whole text, so "a?C" leaves out "xABcx",
    // while ~ makes the next character literal. In "xa*" the term "x" keeps rows 5 and 7 and the
    // pattern "a*" drops row 5.
    const Case cases[] = {
        // Values sorted by their bytes: "ab" before "abc".
        {"whole texts", {FilterStageKind::Match, 2, 0, {0, 2, 2, 3}, bytes("ababc")}, {0, 2, 3}},
        {"case-blind substring", {FilterStageKind::Search, 1, 0, {0, 2, 0, 0}, bytes("bC")}, {0, 3, 5}},
        {"pattern", {FilterStageKind::Search, 1, 0, {0, 3, 1, 0}, bytes("a?C")}, {0, 3, 6, 7}},
        {"escaped pattern byte", {FilterStageKind::Search, 1, 0, {0, 4, 1, 0}, bytes("a~~c")}, {6}},
        {"plain AND pattern", {FilterStageKind::Search, 2, 1, {0, 1, 0, 0, 1, 2, 1, 0}, bytes("xa*")}, {7}},
        {"empty plain term", {FilterStageKind::Search, 1, 0, {0, 0, 0, 0}, {}}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunFilter(c.stage, heap, texts.size(), TEXT, &offsets, &lengths), c.kept);
    }
}

TEST_F(FilterDedupKernels, RefusedFilterRuns)
{
    std::vector<ch_Buffer> group = MakeGroup(std::vector<int32_t>{1, 2});
    VkOwner<VkSemaphore> semaphore = Timeline();
    EXPECT_FALSE(filter->Run(&group, 2, INT)); // no stage
    filter->AddFilterStage({FilterStageKind::Search, 0, 0, {}, {}});
    EXPECT_FALSE(filter->Run(&group, 2, INT)); // a text stage on numbers
    filter->AddFilterStage({FilterStageKind::Compare, 0, 0, {}, {}});
    EXPECT_FALSE(filter->Run(&group, 2, TEXT, &group, &group)); // a number stage on texts
    EXPECT_FALSE(filter->Run(&group, 2, UINT));
    EXPECT_FALSE(filter->Run(nullptr, 2, INT));
    EXPECT_FALSE(filter->Run(&group, 0, INT));
    std::vector<ch_Buffer> none;
    // Unlike a null group, which is refused with false, an empty one throws.
    EXPECT_THROW(filter->Run(&none, 2, INT), std::out_of_range);
    filter->Clear();
}

// Sorted mode lists first positions by value: 3 at row 1, 5 at row 0, 7 at row 3. The mode name is
// case-sensitive, so "Sorted" gives position order just like the empty string.
TEST_F(FilterDedupKernels, DistinctValuesInValueOrPositionOrder)
{
    std::vector<ch_Buffer> input = MakeGroup(std::vector<int32_t>{5, 3, 5, 7, 3});
    EXPECT_EQ(RunDedup(input, 5, INT, "sorted"), (std::vector<uint32_t>{1, 0, 3}));
    EXPECT_EQ(RunDedup(input, 5, INT, ""), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(RunDedup(input, 5, INT, "Sorted"), (std::vector<uint32_t>{0, 1, 3}));
    // Every not-a-number is a value of its own; -0 equals 0.
    const float nan = std::nanf("");
    // Row 2 is dropped because -0 repeats the 0 of row 1, while both not-a-number rows stay.
    std::vector<ch_Buffer> floats = MakeGroup(std::vector<float>{nan, 0.0f, -0.0f, nan, 2.0f});
    EXPECT_EQ(RunDedup(floats, 5, FLOAT, ""), (std::vector<uint32_t>{0, 1, 3, 4}));
}

TEST_F(FilterDedupKernels, TextsAreEqualWhenTheirWeightsAre)
{
    TextColumnGroups column({"Abc", "abc", "x", "ABC", "ab", "abc"});
    std::vector<ch_Buffer> heap = MakeGroup(column.heap.data(), column.heap.size());
    // Mode 0 ignores case, so rows 1, 3 and 5 all repeat "Abc". Modes 1 and -1 tell case apart,
    // and only row 5 repeats an earlier text, that of row 1.
    EXPECT_EQ(RunDedup(heap, 6, TEXT, "", &column, 0), (std::vector<uint32_t>{0, 2, 4}));
    EXPECT_EQ(RunDedup(heap, 6, TEXT, "", &column, 1), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(RunDedup(heap, 6, TEXT, "", &column, -1), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

// A text run binds the column's offset and length groups; once their owner
// has released them, the number runs after it bind only buffers that still
// exist.
TEST_F(FilterDedupKernels, NumberRunsAfterTextRunsBindOnlyLiveBuffers)
{
    {
        TextColumnGroups column({"b", "a", "b"});
        std::vector<ch_Buffer> heap = MakeGroup(column.heap.data(), column.heap.size());
        std::vector<ch_Buffer> offsets = MakeGroup(column.offsets), lengths = MakeGroup(column.lengths);
        EXPECT_EQ(RunFilter({FilterStageKind::Search, 1, 0, {0, 1, 0, 0}, {'B'}}, heap, 3, TEXT, &offsets, &lengths),
                  (std::vector<uint32_t>{0, 2}));
        EXPECT_EQ(RunDedup(heap, 3, TEXT, "", &column, 0), (std::vector<uint32_t>{0, 1}));
    }
    // The text groups are gone by now, but both kernels still hold the descriptor sets that named
    // them; these runs must point every set they bind at live buffers.
    std::vector<ch_Buffer> input = MakeGroup(std::vector<int32_t>{5, 3, 5});
    EXPECT_EQ(RunFilter({FilterStageKind::Match, 1, 0, {IntKey(5), 0}, {}}, input, 3, INT), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(RunDedup(input, 3, INT, "sorted"), (std::vector<uint32_t>{1, 0}));
    // Without this lower bound an empty fault list could simply mean that nothing was checked.
    EXPECT_GE(descriptors->SetsChecked(), 4u * 6u); // two filter and two sort runs of six sets each
    EXPECT_TRUE(descriptors->Faults().empty()) << descriptors->FaultText();
}

TEST_F(FilterDedupKernels, SetupValuesOutOfOrderClearBothKernels)
{
    VkOwner<VkSemaphore> semaphore = Timeline();
    const VkSemaphore handle = semaphore.get();
    StdoutCapture out;
    // The sort's share of 0, 100, 200 is in order; only the final wait of 200 and signal of 200
    // clash. The sort must be cleared all the same, so that it is not left set up for a run that
    // will not come.
    EXPECT_FALSE(dedup->Setup(&handle, 0, 100, 200, 200));
    EXPECT_NE(out.Text().find("[Error] COM_Dedup::Execute - submitSignalVal (200) must be > submitWaitVal (200)"), std::string::npos);
    EXPECT_EQ(sort->m_TimelineSemaphore, nullptr);
    EXPECT_FALSE(dedup->Wait());
}

} // namespace
