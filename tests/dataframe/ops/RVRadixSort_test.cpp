// The GPU radix sort on lavapipe, handed to its context directly: it must
// order every key type exactly as the CPU radix sort does, also when the keys
// span several buffer pieces, and fall back to the CPU when it cannot finish.
#include "dataframe/ops/RVRadixSort.h"

#include "data/values/ColumnTypes.h"
#include "dataframe/ops/DFEval.h"
#include "dataframe/ops/DFEvalCPU.h"
#include "dataframe/columns/IO_GPUDispatch.h"
#include "dataframe/columns/RadixSort.h"
#include "DFEvalFixture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

using namespace tarvo::test;
using namespace dfeval_test;
using RVEvalCore::RVCore;
using RVEvalCore::RVRadixSort;

namespace {

// Sorts generated and hand-written keys with RVRadixSort and checks the resulting row order,
// mostly against the CPU radix sort. Sort starts the work and WaitToFinish brings the permutation
// into the index array, so an index is compared only after both have returned true. The
// GpuRadixSort tests share one sorter, while the tests that shrink its buffers, break it or
// install it in the evaluator build their own. Two statics tie the tests together:
// RVCore::ShaderPath must be set before a sorter is constructed, and DFEval::RV, through which the
// evaluator finds its sorter, is emptied again by each test that fills it.
constexpr const char* kLavapipe = "llvmpipe";

// Keys with the values that order specially: nulls, both NaNs, both zeros,
// both infinities, extremes, and many repeats so stability shows.
template <class T>
std::vector<T> GpuSortKeys(size_t n, uint32_t seed)
{
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    std::mt19937 r(seed);
    std::vector<T> keys(n);
    for (T& k : keys) {
        if constexpr (std::is_floating_point_v<T>) {
            using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
            // The first entry, with all bits set, is the null. It is itself a NaN pattern, so the
            // sort has to tell it from the other two NaNs by its bits.
            const T special[] = {std::bit_cast<T>(~Bits(0)), std::numeric_limits<T>::quiet_NaN(),
                                 -std::numeric_limits<T>::quiet_NaN(), T(-0.0), T(0.0),
                                 std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity(),
                                 std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest(),
                                 std::numeric_limits<T>::denorm_min()};
            // About one key in five is special. The others are multiples of 1/8 from -125 to 125,
            // which float holds exactly: a draw of 0 gives -1000 / 8 = -125. The cast to int comes
            // before the subtraction, which would otherwise wrap around in unsigned arithmetic.
            // With only 2001 such values, 40001 keys must repeat.
            k = r() % 5 == 0 ? special[r() % std::size(special)] : static_cast<T>(static_cast<int>(r() % 2001) - 1000) / T(8);
        } else {
            // The smallest integer is also the null of an integer column, while 0 and -1 sit on
            // either side of the sign change.
            const T special[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(-1)};
            // Two draws fill 64 bits so that the high digits of a 64-bit key vary too; for a
            // 32-bit key the cast keeps the low half.
            const uint64_t bits = (static_cast<uint64_t>(r()) << 32) | r();
            k = r() % 5 == 0 ? special[r() % std::size(special)] : static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
            // A third of the keys, special ones included, are replaced by one of the 50 values
            // from -25 to 24, which yields the equal keys that a check of stability needs.
            if (r() % 3 == 0)
                k = static_cast<T>(static_cast<int>(r() % 50) - 25);
        }
    }
    return keys;
}

// Picks the CPU sorter by key width and by float or integer. The index must already have one entry
// per key. With init the sort starts from the identity and ignores what the index holds; without
// it the given order is refined, and equal keys stay in that order.
template <class T>
void GpuSortCpuReference(const std::vector<T>& keys, std::vector<uint32_t>& index, bool init)
{
    if constexpr (sizeof(T) == 4) {
        EvalCore::RadixSort32 sorter(0);
        if constexpr (std::is_same_v<T, float>)
            sorter.SortFLT(keys.data(), keys.size(), index.data(), init);
        else
            sorter.SortINT(keys.data(), keys.size(), index.data(), init);
    } else {
        EvalCore::RadixSort64 sorter(0);
        if constexpr (std::is_same_v<T, double>)
            sorter.SortFLT(keys.data(), keys.size(), index.data(), init);
        else
            sorter.SortINT(keys.data(), keys.size(), index.data(), init);
    }
}

// A shuffled permutation, as a less significant key leaves it.
std::vector<uint32_t> GpuSortShuffled(size_t n, uint32_t seed)
{
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    return order;
}

// The sorter outlives each test, and so do its pipelines and settings. A test that changes a
// setting has to put it back, and none may rely on the key type that the previous test left
// behind.
class GpuRadixSort : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StdoutCapture quiet;
        // Comes before the constructor, which loads the shaders from this path and ends up not
        // Ready when they are absent.
        RVCore::ShaderPath = std::filesystem::path(TARVO_BINARY_DIR) / "Shaders" / "Dataframe";
        shared = std::make_unique<RVRadixSort>(kLavapipe);
    }
    // Destroys the sorter while the program is still running normally, instead of during static
    // destruction, whose order across source files is not fixed.
    static void TearDownTestSuite() { shared.reset(); }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a sorter that cannot sort.
        // Initialised says that the device was taken, Ready that sorting is possible as well.
        ASSERT_TRUE(shared->Initialised) << "lavapipe was not taken";
        ASSERT_TRUE(shared->Ready) << "the sort's shaders or pipelines could not be set up";
    }

    // Sorts on the GPU and on the CPU, from the identity and from a shuffled
    // order, and expects the same permutation.
    template <class T>
    void ExpectCpuOrder(RVRadixSort& sorter, const std::vector<T>& keys, const std::string& what)
    {
        for (bool init : {true, false}) {
            // Both sides begin with the same shuffled order. With init true the shuffle must leave
            // no trace in the result; with init false it decides the order of equal keys.
            std::vector<uint32_t> cpu = GpuSortShuffled(keys.size(), 7);
            std::vector<uint32_t> gpu = cpu;
            GpuSortCpuReference(keys, cpu, init);
            ASSERT_TRUE(sorter.Sort(keys.data(), keys.size(), gpu.data(), init)) << what;
            ASSERT_TRUE(sorter.WaitToFinish()) << what;
            // Comparing permutations rather than sorted keys also proves stability, since two
            // equal keys in swapped places would fail. The fatal assertion leaves only this
            // helper, so the caller goes on with its next size.
            ASSERT_EQ(gpu, cpu) << what << (init ? " from the identity" : " from a given order");
        }
    }

    static std::unique_ptr<RVRadixSort> shared;
};

std::unique_ptr<RVRadixSort> GpuRadixSort::shared;

TEST_F(GpuRadixSort, OrdersEveryKeyTypeAsTheCpuSort)
{
    // Sizes below, at and above one workgroup's share of the keys.
    const size_t sizes[] = {1, 2, 63, 1000, 40001};
    // The four loops run on one sorter, so they also cover the change from one key type and width
    // to the next.
    for (size_t n : sizes)
        ExpectCpuOrder(*shared, GpuSortKeys<int32_t>(n, 1), "int of " + std::to_string(n) + " keys");
    for (size_t n : sizes)
        ExpectCpuOrder(*shared, GpuSortKeys<float>(n, 2), "float of " + std::to_string(n) + " keys");
    for (size_t n : sizes)
        ExpectCpuOrder(*shared, GpuSortKeys<int64_t>(n, 3), "long of " + std::to_string(n) + " keys");
    for (size_t n : sizes)
        ExpectCpuOrder(*shared, GpuSortKeys<double>(n, 4), "double of " + std::to_string(n) + " keys");
}

TEST_F(GpuRadixSort, NamedOrderOfSpecialValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Under the sign bit a larger bit pattern sorts earlier, so the null, with all bits set,
    // precedes the negative NaN, which in turn precedes -inf. The expected order below is written
    // out by hand, so a mistake shared by the GPU and CPU sorts would still show.
    const double null = std::bit_cast<double>(~uint64_t(0));
    const std::vector<double> keys = {1.0, nan, -0.0, null, 0.0, -inf, -nan, inf, -2.5, -0.0};
    std::vector<uint32_t> index(keys.size());
    ASSERT_TRUE(shared->Sort(keys.data(), keys.size(), index.data(), true));
    ASSERT_TRUE(shared->WaitToFinish());
    // The null, the NaN with the sign bit, -inf, -2.5, both -0.0 in row
    // order, +0.0, 1, +inf, the NaN without the sign bit.
    EXPECT_EQ(index, (std::vector<uint32_t>{3, 6, 5, 8, 2, 9, 4, 0, 7, 1}));
}

TEST_F(GpuRadixSort, PipelinesAreRebuiltOnlyForAnotherKeyType)
{
    const std::vector<int32_t> ints = {3, 1, 2};
    const std::vector<float> floats = {3, 1, 2};
    std::vector<uint32_t> index(3);
    auto sort = [&](const auto& keys) {
        ASSERT_TRUE(shared->Sort(keys.data(), keys.size(), index.data(), true));
        ASSERT_TRUE(shared->WaitToFinish());
        EXPECT_EQ(index, (std::vector<uint32_t>{1, 2, 0}));
    };
    // Brings the pipelines to the int type whatever an earlier test left, so the count is taken
    // only after it. The second int sort must then add nothing and the float sort exactly one
    // build.
    sort(ints);
    const uint32_t builds = shared->PipelineBuilds;
    sort(ints);
    EXPECT_EQ(shared->PipelineBuilds, builds);
    sort(floats);
    EXPECT_EQ(shared->PipelineBuilds, builds + 1);
    // Still three after the rebuild: the new pipelines replace the old ones and do not pile up
    // beside them.
    EXPECT_EQ(shared->Pipelines.size(), 3u);
}

TEST_F(GpuRadixSort, ShaderFilesFromTheVendorFolderOfTheDriver)
{
    const std::filesystem::path base = RVCore::ShaderPath;
    const int driver = shared->Selected.DriverID;
    // The driver is swapped on the shared sorter only for the call to ShaderFiles, which picks the
    // folder from the current DriverID, and is restored before anything is checked.
    shared->Selected.DriverID = RVEvalCore::kDriverNvidiaProprietary;
    const std::array<std::string, 3> nvidia = shared->ShaderFiles();
    shared->Selected.DriverID = driver;
    EXPECT_EQ(nvidia[0], (base / "NVIDIA" / "NUMERIC" / "sort_counting.comp.spv").string());
    EXPECT_EQ(nvidia[2], (base / "NVIDIA" / "NUMERIC" / "sort_scattering.comp.spv").string());
    EXPECT_EQ(shared->ShaderFiles()[1], (base / "AMD" / "NUMERIC" / "sort_partition.comp.spv").string())
        << "every other driver reads the AMD folder";
}

TEST_F(GpuRadixSort, NothingToSortStartsNothing)
{
    // 5 cannot be the result of sorting one key, so it shows whether the index was written: the
    // empty sort must leave it, and the sort of one key must turn it into 0.
    std::vector<uint32_t> index = {5};
    const std::vector<int64_t> keys = {1};
    EXPECT_FALSE(shared->Sort(keys.data(), 0, index.data(), true));
    EXPECT_FALSE(shared->InFlight);
    EXPECT_FALSE(shared->WaitToFinish());
    EXPECT_EQ(index, (std::vector<uint32_t>{5}));
    ASSERT_TRUE(shared->Sort(keys.data(), 1, index.data(), true));
    EXPECT_TRUE(shared->WaitToFinish());
    EXPECT_FALSE(shared->WaitToFinish()) << "a second wait has nothing to wait for";
    EXPECT_EQ(index, (std::vector<uint32_t>{0}));
}

// Pieces of 4 KiB: 1024 32-bit or 512 64-bit keys per buffer.
TEST(GpuRadixSortPieces, KeysSpanningSeveralBuffersSortAsOnTheCpu)
{
    StdoutCapture quiet;
    RVCore::ShaderPath = std::filesystem::path(TARVO_BINARY_DIR) / "Shaders" / "Dataframe";
    RVRadixSort sorter(kLavapipe);
    ASSERT_TRUE(sorter.Ready);
    // Applies to the sorts that follow. The sorter belongs to this test alone, so the small limit
    // does not reach the shared one.
    sorter.LimitBufferSize(4096);
    const std::vector<int32_t> ints = GpuSortKeys<int32_t>(3000, 11);
    std::vector<uint32_t> cpu(ints.size()), gpu(ints.size());
    GpuSortCpuReference(ints, cpu, true);
    ASSERT_TRUE(sorter.Sort(ints.data(), ints.size(), gpu.data(), true));
    // The split is settled once Sort returns, so it can be checked before the wait: 3000 keys fill
    // two pieces of 1024 and leave 952 for the third.
    EXPECT_EQ(sorter.MultiBuffer, 1u);
    EXPECT_EQ(sorter.KeyGroup.Counts, (std::vector<uint32_t>{1024, 1024, 952}));
    EXPECT_EQ(sorter.IndexGroupA.Counts, (std::vector<uint32_t>{1024, 1024, 952}));
    ASSERT_TRUE(sorter.WaitToFinish());
    EXPECT_EQ(gpu, cpu);

    const std::vector<double> doubles = GpuSortKeys<double>(3900, 12);
    // gpu64 copies the shuffled order before the reference sort rewrites cpu64, so both sorts
    // start alike.
    std::vector<uint32_t> cpu64 = GpuSortShuffled(doubles.size(), 5), gpu64 = cpu64;
    GpuSortCpuReference(doubles, cpu64, false);
    ASSERT_TRUE(sorter.Sort(doubles.data(), doubles.size(), gpu64.data(), false));
    // 3900 / 512 rounds up to 8 buffers, the last one holding 316 keys.
    EXPECT_EQ(sorter.KeyGroup.Buffers.size(), 8u);
    // Index buffers change at the same rows as key buffers.
    EXPECT_EQ(sorter.IndexGroupA.Counts.front(), 1024u);
    // Index entries take 4 bytes whatever the key width, so 1024 fit in a buffer and 3900 need 4.
    // One index buffer thus serves the rows of two key buffers.
    EXPECT_EQ(sorter.IndexGroupA.Buffers.size(), 4u);
    ASSERT_TRUE(sorter.WaitToFinish());
    EXPECT_EQ(gpu64, cpu64);

    // More keys than eight buffers hold stay with the CPU sort.
    const std::vector<double> tooMany(8 * 512 + 1, 1.0);
    std::vector<uint32_t> untouched(tooMany.size(), 7);
    // 4097 keys are one too many, and Sort refuses before it writes to the index. Unlike a
    // timeout, the refusal leaves the sorter Ready for smaller sorts.
    EXPECT_FALSE(sorter.Sort(tooMany.data(), tooMany.size(), untouched.data(), true));
    EXPECT_EQ(untouched, std::vector<uint32_t>(tooMany.size(), 7));
    EXPECT_TRUE(sorter.Ready);
}

// A fence that never signals stands for a GPU that does not finish in time.
TEST(GpuRadixSortFailure, FenceTimeoutLeavesTheIndexAndFallsBackToTheCpu)
{
    StdoutCapture quiet;
    RVCore::ShaderPath = std::filesystem::path(TARVO_BINARY_DIR) / "Shaders" / "Dataframe";
    auto sorter = std::make_unique<RVRadixSort>(kLavapipe);
    ASSERT_TRUE(sorter->Ready);
    const std::vector<float> keys = GpuSortKeys<float>(500, 21);
    std::vector<uint32_t> index = GpuSortShuffled(keys.size(), 3);
    // Kept to prove that a failed wait writes nothing, so the caller still has its starting order
    // for a CPU sort.
    const std::vector<uint32_t> given = index;
    ASSERT_TRUE(sorter->Sort(keys.data(), keys.size(), index.data(), false));
    vk::DispatchLoaderDynamic& d = sorter->Table().Loader;
    // Vulkan forbids destroying a fence that submitted work still uses, so the device must be idle
    // first.
    ASSERT_EQ(d.vkDeviceWaitIdle(sorter->Current.Device), VK_SUCCESS);
    d.vkDestroyFence(sorter->Current.Device, sorter->Fence, nullptr);
    // Flags of 0 create the fence unsignalled, and no submission refers to it, so the wait can end
    // only by its timeout.
    const VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO, nullptr, 0};
    ASSERT_EQ(d.vkCreateFence(sorter->Current.Device, &info, nullptr, &sorter->Fence), VK_SUCCESS);
    sorter->FenceTimeout = 1000000;
    EXPECT_FALSE(sorter->WaitToFinish());
    EXPECT_EQ(index, given) << "no readback of unfinished work";
    EXPECT_FALSE(sorter->Ready);
    EXPECT_FALSE(sorter->Sort(keys.data(), keys.size(), index.data(), true)) << "a failed sorter takes no more sorts";
    EXPECT_NE(quiet.Text().find("Waiting for a fence takes too long!"), std::string::npos);

    // The evaluator then sorts on the CPU.
    DFEval::RV = std::move(sorter);
    auto eval = DFEvalFactory::create(false);
    // Type 1 asks for the GPU although the sorter has failed, which forces the evaluator to fall
    // back by itself. The lock returned has no mutex, so nothing is held.
    eval->ComputeType = [](size_t, int& threads) {
        threads = 1;
        return std::make_pair(1, std::unique_lock<std::timed_mutex>());
    };
    MiniFrad t = Table({"v"}, {TypeFloat}, {{"2.5"}, {"NULL"}, {"-1"}, {"2.5"}});
    std::vector<uint32_t> order(4);
    // The null in row 1 comes first, then -1 in row 2, then the two 2.5 in row order, 0 before 3.
    eval->IndirectSort(&t, 0, order.data());
    DFEval::RV.reset();
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 0, 3}));
}

TEST(GpuRadixSortFailure, MissingShadersLeaveTheSorterUnready)
{
    StdoutCapture quiet;
    // A folder without shader files: the device is still taken, but the sorter never becomes Ready
    // and Sort returns false.
    RVCore::ShaderPath = ScratchDir("no-shaders");
    RVRadixSort sorter(kLavapipe);
    EXPECT_TRUE(sorter.Initialised);
    EXPECT_FALSE(sorter.Ready);
    EXPECT_TRUE(sorter.ShaderModules.empty());
    const std::vector<int32_t> keys = {2, 1};
    std::vector<uint32_t> index = {0, 1};
    EXPECT_FALSE(sorter.Sort(keys.data(), keys.size(), index.data(), true));
    // ShaderPath is static and would carry the bad folder into whatever runs next.
    RVCore::ShaderPath = std::filesystem::path(TARVO_BINARY_DIR) / "Shaders" / "Dataframe";
}

// The evaluator's GPU branch gives the CPU's order for a multi-key sort.
TEST(GpuRadixSortEvaluator, HookChoosingTheGpuSortsTablesAsTheCpu)
{
    StdoutCapture quiet;
    RVCore::ShaderPath = std::filesystem::path(TARVO_BINARY_DIR) / "Shaders" / "Dataframe";
    DFEval::RV = std::make_unique<RVRadixSort>(kLavapipe);
    ASSERT_TRUE(DFEval::RV->SorterReady());
    MiniFrad t = Table({"a", "b", "c"}, {TypeInt, TypeBigFloat, TypeBigInt},
                       {{"2", "1.5", "7"}, {"NULL", "-0", "1"}, {"2", "NULL", "7"}, {"1", "0", "-3"}, {"2", "1.5", "-7"}});
    auto cpu = DFEvalFactory::create(false);
    auto gpu = DFEvalFactory::create(false);
    int asked = 0;
    gpu->ComputeType = [&](size_t, int& threads) {
        ++asked;
        threads = 1;
        return std::make_pair(1, std::unique_lock<std::timed_mutex>());
    };
    std::vector<uint32_t> cpuOrder(5), gpuOrder(5);
    // Columns are listed from the most significant key down. Row 1 leads by its null in a, then
    // row 3 with 1. Among the rows where a is 2, the null in b puts row 2 first, and c places row
    // 4 (-7) before row 0 (7).
    cpu->IndirectSort(&t, {0, 1, 2}, cpuOrder.data());
    gpu->IndirectSort(&t, {0, 1, 2}, gpuOrder.data());
    // The hook is asked once per key column, so each column's sort can choose its processor anew.
    EXPECT_EQ(asked, 3);
    // Matching orders alone could come from the CPU fallback; a sorter still ready rules out a
    // failed wait on the way.
    EXPECT_TRUE(DFEval::RV->SorterReady());
    DFEval::RV.reset();
    EXPECT_EQ(gpuOrder, cpuOrder);
    EXPECT_EQ(gpuOrder, (std::vector<uint32_t>{1, 3, 2, 4, 0}));
}

TEST(GpuRadixSortEvaluator, FactoryHookTakesAnInstalledReadySorterForLargeSorts)
{
    int threads = 0;
    {
        auto [type, lock] = DFEval::GpuComputeType(DFEval::GpuSortRows, threads);
        EXPECT_EQ(type, 0) << "no sorter installed";
        EXPECT_FALSE(lock.owns_lock());
    }
    StdoutCapture quiet;
    RVCore::ShaderPath = std::filesystem::path(TARVO_BINARY_DIR) / "Shaders" / "Dataframe";
    auto installed = std::make_unique<RVRadixSort>(kLavapipe);
    // Moving the unique_ptr does not move the sorter, so the reference stays valid until RV is
    // reset at the end.
    RVRadixSort& sorter = *installed;
    DFEval::RV = std::move(installed);
    ASSERT_TRUE(DFEval::RV->SorterReady());
    {
        // The lock lives as long as the block, so the sorter is free again before the next call.
        auto [type, lock] = DFEval::GpuComputeType(DFEval::GpuSortRows, threads);
        EXPECT_EQ(type, 1);
        EXPECT_TRUE(lock.owns_lock()) << "the sorter is held while one column sorts";
        EXPECT_FALSE(DFEval::GpuSortLock().try_lock());
    }
    {
        auto [type, lock] = DFEval::GpuComputeType(DFEval::GpuSortRows - 1, threads);
        EXPECT_EQ(type, 0) << "small sorts stay on the CPU";
        EXPECT_FALSE(lock.owns_lock());
    }
    // Stands in for a failure during a sort, which clears the same flag.
    sorter.Ready = false;
    {
        auto [type, lock] = DFEval::GpuComputeType(DFEval::GpuSortRows, threads);
        EXPECT_EQ(type, 0) << "a sorter that failed is not used again";
        EXPECT_FALSE(lock.owns_lock());
    }
    DFEval::RV.reset();
}

} // namespace
