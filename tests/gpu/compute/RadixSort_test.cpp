// The GPU radix sorts on the real device: the stable ascending order of
// numbers (nulls, not-a-numbers, signed zeros included) and of texts by
// collation weights, and the in-place sort of number lists.
#include "ComputeTestKit.h"
#include "core/system/ch_Tools.h"
#include "gpu/compute/c_COM_RadixSort.h"
#include "gpu/compute/c_COM_RadixSort_IP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace AppCore;
using tarvo::test::ComputeTest;

namespace {

// The order the CPU column operations use: integer nulls are the smallest
// values, every not-a-number sorts first, -0 equals +0.
uint64_t OrderKey(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }
// Flipping the sign bit turns signed order into unsigned order: the smallest int64_t, which stands
// for null, becomes 0, -1 becomes 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
uint64_t OrderKey(int64_t v) { return static_cast<uint64_t>(v) ^ 0x8000000000000000ull; }
uint64_t OrderKey(float v)
{
    // Key 0 cannot collide with a number, because it would need the bits 0xFFFFFFFF, themselves a
    // not-a-number. Even minus infinity gets 0x007FFFFF. Sharing one key makes not-a-numbers tie,
    // so they keep their row order.
    if (std::isnan(v))
        return 0;
    // The comparison is true for -0 as well and replaces it by +0. Without this, -0 would get
    // 0x7FFFFFFF and +0 0x80000000, and the two would no longer tie.
    const uint32_t bits = std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v);
    // Negative numbers have all bits inverted, as a larger magnitude must sort earlier; others
    // just get the top bit, which puts them above the negatives. So -2 gives 0x3FFFFFFF, -1 gives
    // 0x407FFFFF and 1 gives 0xBF800000.
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}
// Same mapping as for float, with the sign in bit 63.
uint64_t OrderKey(double v)
{
    if (std::isnan(v))
        return 0;
    const uint64_t bits = std::bit_cast<uint64_t>(v == 0.0 ? 0.0 : v);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

// Computes the expected answer as row numbers rather than sorted values: only a permutation shows
// whether equal values kept their row order.
template <class T>
std::vector<uint32_t> StableOrder(const std::vector<T>& values)
{
    std::vector<uint32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0u);
    // The lambda compares keys, not values, since a plain < on not-a-numbers is no valid ordering
    // for std::stable_sort.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return OrderKey(values[a]) < OrderKey(values[b]); });
    return order;
}

// Declared without a body, so a type that has no specialization below fails to link. T appears
// only in the return type and has to be named at the call. The seed fixes the values, which makes
// a failure repeatable.
template <class T>
std::vector<T> RandomValues(size_t n, unsigned seed);
template <>
std::vector<int32_t> RandomValues(size_t n, unsigned seed)
{
    std::mt19937 r(seed);
    std::vector<int32_t> v(n);
    // About one value in seven is the null; the rest lie in -1000 to 1000. A few thousand rows
    // therefore contain many duplicates, without which stability would not be tested.
    for (int32_t& x : v)
        x = r() % 7 == 0 ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(r() % 2001) - 1000;
    return v;
}
template <>
std::vector<int64_t> RandomValues(size_t n, unsigned seed)
{
    std::mt19937_64 r(seed);
    std::vector<int64_t> v(n);
    // Adding 0, 1 or 2 times 2^40 makes values differ above bit 32 too, so a sort that ignored the
    // upper half of the key would be caught.
    for (int64_t& x : v)
        x = r() % 7 == 0 ? std::numeric_limits<int64_t>::min() : static_cast<int64_t>(r() % 4000001) - 2000000 + (int64_t(r() % 3) << 40);
    return v;
}
template <>
std::vector<float> RandomValues(size_t n, unsigned seed)
{
    std::mt19937 r(seed);
    // 0xFFFFFFFF is a not-a-number with its sign bit set. It must tie with the quiet one although
    // the bits differ, just as the two zeros must tie.
    const float special[] = {std::bit_cast<float>(0xFFFFFFFFu), -0.0f, 0.0f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> v(n);
    // One value in five is drawn from the six specials. The others are sevenths of whole numbers
    // from -10000 to 10000, which gives both signs and filled mantissas.
    for (float& x : v)
        x = r() % 5 == 0 ? special[r() % 6] : static_cast<float>(static_cast<int>(r() % 20001) - 10000) / 7.0f;
    return v;
}
template <>
std::vector<double> RandomValues(size_t n, unsigned seed)
{
    std::mt19937 r(seed);
    const double special[] = {std::bit_cast<double>(~0ull), -0.0, 0.0, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    std::vector<double> v(n);
    for (double& x : v)
        x = r() % 5 == 0 ? special[r() % 6] : static_cast<double>(static_cast<int>(r() % 20001) - 10000) / 3.0;
    return v;
}
// Covers the full 32-bit range with no null, so about half the values would turn negative if the
// sort read them as signed.
template <>
std::vector<uint32_t> RandomValues(size_t n, unsigned seed)
{
    std::mt19937 r(seed);
    std::vector<uint32_t> v(n);
    for (uint32_t& x : v)
        x = r();
    return v;
}

// Gives each test its own pair of sorts, built on the device that ComputeTest provides. The
// helpers take a sort through one whole run in the order Setup, Run, Wait, GetResults, Clear, and
// the same object can then run again.
class RadixSort : public ComputeTest {
protected:
    void SetUp() override
    {
        ComputeTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before *base is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        sort = std::make_unique<COM_RadixSort>(*base);
        sort->Init();
        inPlace = std::make_unique<COM_RadixSort_IP>(*base);
        inPlace->Init();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped early, and then both pointers are
        // still null.
        if (sort)
            sort->TearDown();
        if (inPlace)
            inPlace->TearDown();
        // The sorts were constructed from *base, so they are destroyed before the base class tears
        // down.
        sort.reset();
        inPlace.reset();
        ComputeTest::TearDown();
    }

    // Pieces that split bytes over as many buffers as the kernel binds
    // (split false: one buffer).
    static uint64_t Piece(uint64_t bytes, uint32_t buffers, bool split)
    {
        // Divides rounding up, then rounds up to a multiple of 64 so that no 2, 4 or 8 byte
        // element is cut. For example, 36000 bytes over 8 buffers give 4500, then 4544, which
        // makes 8 pieces. Very small inputs can end up with fewer pieces than buffers.
        return split ? ((bytes + buffers - 1) / buffers + 63) / 64 * 64 : 0;
    }

    // Sorts a fresh copy of the values on the GPU and returns the row numbers in sorted order,
    // ready to compare with StableOrder.
    template <class T>
    std::vector<uint32_t> GpuOrder(const std::vector<T>& values, DataTypes type, bool split)
    {
        auto input = MakeGroup(values, Piece(values.size() * sizeof(T), sort->m_MaxBuffersPerGroup, split));
        // EXPECT rather than ASSERT, because ASSERT macros need a function returning void. This
        // one confirms that a split run really fills the whole number of buffers.
        EXPECT_EQ(input.size(), split ? sort->m_MaxBuffersPerGroup : 1u);
        VkOwner<VkSemaphore> semaphore = Timeline();
        // Setup takes the address of this variable, so it lives until the run is over. A new
        // semaphore for each run allows the same counter values each time, as a timeline counter
        // cannot go back.
        const VkSemaphore handle = semaphore.get();
        EXPECT_TRUE(sort->Setup(&handle, 0, 100, 200));
        EXPECT_TRUE(sort->Run(&input, values.size(), type));
        EXPECT_TRUE(sort->Wait());
        // GetResults receives no length, so the vector must already have room for one 32-bit row
        // number per value.
        std::vector<uint32_t> order(values.size());
        sort->GetResults(reinterpret_cast<unsigned char*>(order.data()));
        sort->Clear();
        return order;
    }
    // Unlike GpuOrder, this returns the sorted values themselves, so the result vector holds
    // elements of type T.
    template <class T>
    std::vector<T> GpuSortInPlace(const std::vector<T>& values, DataTypes type, bool split)
    {
        auto keys = MakeGroup(values, Piece(values.size() * sizeof(T), inPlace->m_MaxBuffersPerGroup, split));
        VkOwner<VkSemaphore> semaphore = Timeline();
        const VkSemaphore handle = semaphore.get();
        EXPECT_TRUE(inPlace->Setup(&handle, 0, 100, 200));
        EXPECT_TRUE(inPlace->Run(&keys, values.size(), type));
        EXPECT_TRUE(inPlace->Wait());
        std::vector<T> sorted(values.size());
        tarvo::test::StdoutCapture quiet;
        inPlace->GetResults(reinterpret_cast<unsigned char*>(sorted.data()));
        inPlace->Clear();
        return sorted;
    }

    std::unique_ptr<COM_RadixSort> sort;
    std::unique_ptr<COM_RadixSort_IP> inPlace;
};

TEST_F(RadixSort, NumbersInTheColumnOrderStableForEqualValues)
{
    // The seeds are the same in both rounds, so one buffer and split groups must give the same
    // order for the same data.
    for (bool piece : {false, true}) {
        SCOPED_TRACE(piece ? "split" : "one buffer");
        const size_t n = 9000;
        {
            SCOPED_TRACE("INT");
            const auto v = RandomValues<int32_t>(n, 1);
            EXPECT_EQ(GpuOrder(v, INT, piece), StableOrder(v));
        }
        {
            SCOPED_TRACE("BIGINT");
            const auto v = RandomValues<int64_t>(n, 2);
            EXPECT_EQ(GpuOrder(v, BIGINT, piece), StableOrder(v));
        }
        {
            SCOPED_TRACE("FLOAT");
            const auto v = RandomValues<float>(n, 3);
            EXPECT_EQ(GpuOrder(v, FLOAT, piece), StableOrder(v));
        }
        {
            SCOPED_TRACE("BIGFLOAT");
            const auto v = RandomValues<double>(n, 4);
            EXPECT_EQ(GpuOrder(v, BIGFLOAT, piece), StableOrder(v));
        }
    }
}

TEST_F(RadixSort, FewRowsAndSingleRows)
{
    EXPECT_EQ(GpuOrder(std::vector<int32_t>{5}, INT, false), (std::vector<uint32_t>{0}));
    // Row 1 holds -1 and row 3 holds 2; the two 3s follow as rows 0 and 2, in their original
    // order.
    EXPECT_EQ(GpuOrder(std::vector<int32_t>{3, -1, 3, 2}, INT, false), (std::vector<uint32_t>{1, 3, 0, 2}));
}

// Each kind of run builds its pipelines once and keeps them: a later run of
// the same kind binds the very same pipelines, also after runs of other kinds.
TEST_F(RadixSort, EachKindOfRunBuildsItsPipelinesOnce)
{
    const auto ints = RandomValues<int32_t>(700, 6);
    const auto floats = RandomValues<float>(700, 7);
    // Copies the raw handles of the pipelines bound at this moment, because the next run may
    // replace the contents of m_Pipelines.
    const auto bound = [this] {
        std::vector<VkPipeline> handles;
        for (const VkOwner<VkPipeline>& pipeline : sort->m_Pipelines)
            handles.push_back(pipeline.get());
        return handles;
    };
    ASSERT_EQ(GpuOrder(ints, INT, false), StableOrder(ints));
    const std::vector<VkPipeline> intPipelines = bound();
    ASSERT_EQ(intPipelines.size(), 3u);
    struct Run {
        const char* name;
        bool floatKeys, split, sameAsFirst;
    };
    // The sequence matters: the first entry repeats the int run directly, the next two change the
    // key type and the splitting, and the last returns to the first kind to show that its
    // pipelines survived the others.
    const Run runs[] = {{"the same kind again", false, false, true},
                        {"floats", true, false, false},
                        {"split groups", false, true, false},
                        {"the first kind after the others", false, false, true}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        if (run.floatKeys)
            ASSERT_EQ(GpuOrder(floats, FLOAT, run.split), StableOrder(floats));
        else
            ASSERT_EQ(GpuOrder(ints, INT, run.split), StableOrder(ints));
        const std::vector<VkPipeline> now = bound();
        if (run.sameAsFirst) {
            EXPECT_EQ(now, intPipelines);
        } else {
            ASSERT_EQ(now.size(), 3u);
            // No handle may be shared with the int run, so key type and splitting each lead to
            // pipelines of their own.
            for (VkPipeline pipeline : now)
                EXPECT_EQ(std::count(intPipelines.begin(), intPipelines.end(), pipeline), 0);
        }
    }
    // The fixture's TearDown calls this once more afterwards, so a second call has to be harmless.
    sort->TearDown();
    EXPECT_TRUE(sort->m_Pipelines.empty());
    EXPECT_TRUE(sort->m_KeptPipelines.empty());
}

// Texts compared weight by weight, a shorter text before its extensions.
std::vector<uint32_t> TextOrder(const std::vector<std::string>& texts, const unsigned char* weights)
{
    std::vector<uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const std::string& x = texts[a];
        const std::string& y = texts[b];
        const size_t n = std::min(x.size(), y.size());
        for (size_t k = 0; k < n; ++k) {
            // The casts matter where char is signed: byte 0xE9 would otherwise index the table at
            // -23.
            const unsigned char wx = weights[static_cast<unsigned char>(x[k])], wy = weights[static_cast<unsigned char>(y[k])];
            if (wx != wy)
                return wx < wy;
        }
        // Reached when the common length has equal weights: "app" comes before "apple", and the
        // empty text before any other. Equal length as well means a tie, left in row order.
        return x.size() < y.size();
    });
    return order;
}

TEST_F(RadixSort, TextsByCollationWeightsShorterFirst)
{
    std::mt19937 r(11);
    const char alphabet[] = "aAbBcCfF zZ09-_\xe9\x01";
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 0 to 8, so empty texts, duplicates and texts that are prefixes of
        // others can occur.
        std::string t(r() % 9, ' ');
        for (char& c : t)
            c = alphabet[r() % (sizeof alphabet - 1)];
        texts.push_back(t);
    }
    texts.push_back("");
    texts.push_back("Apple");
    texts.push_back("apple");
    // The heap: texts one after another, as the column store keeps them,
    // starting at a heap offset of 1000 (the column's first text).
    const uint64_t textBase = 1000;
    std::string heap;
    // Offsets count from textBase, not from the start of the uploaded heap: the first is 1000
    // although its text begins at byte 0. Run gets textBase to make up for the difference.
    std::vector<uint64_t> offsets;
    std::vector<uint16_t> lengths;
    size_t longest = 0;
    for (const std::string& t : texts) {
        offsets.push_back(textBase + heap.size());
        lengths.push_back(static_cast<uint16_t>(t.size()));
        heap += t;
        longest = std::max(longest, t.size());
    }
    // Pads the heap to whole 32-bit words, for example from 13001 to 13004 bytes. No offset and
    // length pair covers the padding, so it belongs to no text.
    heap.resize((heap.size() + 3) / 4 * 4, '\0');
    struct Case {
        const char* name;
        int caseMode;
        const unsigned char* weights;
        bool split;
    };
    // An identity table makes TextOrder compare plain unsigned bytes, the counterpart of caseMode
    // -1.
    unsigned char bytes[256];
    std::iota(bytes, bytes + 256, 0);
    const Case cases[] = {{"case-blind", 0, Tools::ascii_map_no_case, false},
                          {"case-sensitive, split groups", 1, Tools::ascii_map_with_case, true},
                          {"raw bytes", -1, bytes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t buffers = sort->m_MaxBuffersPerGroup;
        // Counted in rows, so offsets and lengths are cut at the same row: 3003 texts over 8
        // buffers give 376 rows, or 3008 and 752 bytes. The heap is cut by bytes instead, so a
        // text may straddle two of its pieces.
        const uint64_t rowPiece = c.split ? (texts.size() + buffers - 1) / buffers : 0;
        auto input = MakeGroup(heap.data(), heap.size(), Piece(heap.size(), buffers, c.split));
        auto offsetGroup = MakeGroup(offsets, rowPiece * 8);
        auto lengthGroup = MakeGroup(lengths, rowPiece * 2);
        EXPECT_EQ(offsetGroup.size(), c.split ? buffers : 1u);
        VkOwner<VkSemaphore> semaphore = Timeline();
        const VkSemaphore handle = semaphore.get();
        ASSERT_TRUE(sort->Setup(&handle, 0, 100, 200));
        ASSERT_TRUE(sort->Run(&input, texts.size(), TEXT, longest, &offsetGroup, &lengthGroup, textBase, c.caseMode));
        // This constant is 1 for both modes that use a weight table and 0 for raw bytes.
        EXPECT_EQ(sort->m_SpecializationData[0][1], c.caseMode >= 0 ? 1u : 0u);
        ASSERT_TRUE(sort->Wait());
        std::vector<uint32_t> order(texts.size());
        sort->GetResults(reinterpret_cast<unsigned char*>(order.data()));
        sort->Clear();
        EXPECT_EQ(order, TextOrder(texts, c.weights));
    }
    // The text groups went with the last case; a number sort after them
    // binds only buffers that still exist.
    const auto ints = RandomValues<int32_t>(500, 12);
    EXPECT_EQ(GpuOrder(ints, INT, false), StableOrder(ints));
    // Finds sets bound with a descriptor on a destroyed buffer, which a correct sort result alone
    // would not reveal.
    EXPECT_TRUE(descriptors->Faults().empty()) << descriptors->FaultText();
}

TEST_F(RadixSort, RefusedRuns)
{
    auto group = MakeGroup(std::vector<uint32_t>{1, 2});
    // Setup is not called in this test, so Run must turn these arguments down without needing a
    // semaphore.
    EXPECT_FALSE(sort->Run(nullptr, 2, INT));
    // UINT is refused here but accepted by the in-place sort, and TEXT the other way round.
    EXPECT_FALSE(sort->Run(&group, 2, UINT));
    EXPECT_FALSE(sort->Run(&group, 2, NOTYPE));
    EXPECT_FALSE(sort->Run(&group, 0, INT));
    EXPECT_FALSE(inPlace->Run(&group, 2, TEXT));
    std::vector<ch_Buffer> empty;
    // An empty group throws instead of returning false, so a caller has two kinds of failure to
    // expect.
    EXPECT_THROW(sort->Run(&empty, 2, INT), std::out_of_range);
    EXPECT_THROW(inPlace->Run(&empty, 2, INT), std::out_of_range);
}

TEST_F(RadixSort, InPlaceSortsNumberListsIntoTheirOwnGroup)
{
    for (bool piece : {false, true}) {
        SCOPED_TRACE(piece ? "split" : "one buffer");
        {
            auto v = RandomValues<uint32_t>(7000, 5);
            // Runs before v is sorted; otherwise the GPU would be handed data already in order.
            const auto sorted = GpuSortInPlace(v, UINT, piece);
            std::sort(v.begin(), v.end());
            EXPECT_EQ(sorted, v);
        }
        {
            auto v = RandomValues<int32_t>(7000, 6);
            const auto sorted = GpuSortInPlace(v, INT, piece);
            std::sort(v.begin(), v.end());
            EXPECT_EQ(sorted, v);
        }
        {
            auto v = RandomValues<int64_t>(5000, 7);
            const auto sorted = GpuSortInPlace(v, BIGINT, piece);
            std::sort(v.begin(), v.end());
            EXPECT_EQ(sorted, v);
        }
        {
            // Doubles without not-a-numbers, whose order is the value order.
            auto v = RandomValues<double>(5000, 8);
            // Not-a-numbers would break the comparison with the value order.
            v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
            const auto sorted = GpuSortInPlace(v, BIGFLOAT, piece);
            // Compares keys instead of doubles, so the two zeros count as the same value and may
            // come out in either order.
            std::vector<uint64_t> got, want;
            for (double x : sorted)
                got.push_back(OrderKey(x));
            for (double x : v)
                want.push_back(OrderKey(x));
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        }
    }
}

} // namespace
