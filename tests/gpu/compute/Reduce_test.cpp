// The statistics kernel on the real device (lavapipe): per piece of rows,
// in row order, the count, sum, minimum and maximum without nulls, for every
// numeric type, in one buffer and split over several.
#include "ComputeTestKit.h"
#include "gpu/compute/c_COM_Reduce.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using namespace AppCore;
using tarvo::test::ComputeTest;
using tarvo::test::StdoutCapture;

namespace {

// Runs the statistics kernel through its whole cycle for each test. Results come back as one
// ReducePiece per block of rows, whose sum and extremes are raw 64 bits that the test must read as
// integer or double according to the column type.
class ReduceKernel : public ComputeTest {
protected:
    void SetUp() override
    {
        ComputeTest::SetUp();
        // Leaves kernel null after a skip or failure in the base SetUp; TearDown, which still
        // runs, checks for that.
        if (IsSkipped() || HasFatalFailure())
            return;
        StdoutCapture quiet;
        kernel = std::make_unique<COM_Reduce>(*base);
        kernel->Init();
    }
    void TearDown() override
    {
        if (kernel) {
            StdoutCapture quiet;
            kernel->TearDown();
        }
        kernel.reset();
        ComputeTest::TearDown();
    }

    // pieceRows sets how many rows go into one result, while pieceBytes sets how the input is cut
    // into buffers, with 0 for a single one. The two are independent, so a result may need rows
    // from several buffers.
    template <class T>
    std::vector<ReducePiece> Run(const std::vector<T>& values, DataTypes type, uint32_t pieceRows, uint64_t pieceBytes = 0)
    {
        std::vector<ch_Buffer> group = MakeGroup(values, pieceBytes);
        VkOwner<VkSemaphore> semaphore = Timeline();
        const VkSemaphore handle = semaphore.get();
        EXPECT_TRUE(kernel->Setup(&handle, 0, 100, 200));
        EXPECT_TRUE(kernel->Run(&group, values.size(), type, pieceRows));
        EXPECT_TRUE(kernel->Wait());
        // Results are fetched after Wait and before Clear ends the run.
        std::vector<ReducePiece> pieces = kernel->GetResults();
        kernel->Clear();
        return pieces;
    }

    std::unique_ptr<COM_Reduce> kernel;
};

int64_t AsInt(uint64_t bits) { return static_cast<int64_t>(bits); }
double AsDouble(uint64_t bits) { return std::bit_cast<double>(bits); }

TEST_F(ReduceKernel, IntegerPiecesSkipNullsAndSumIn64Bits)
{
    const int32_t null = std::numeric_limits<int32_t>::min();
    // Three rows per piece give {max, max, null}, {-5, 7, null} and a short last piece {null, 1}.
    const std::vector<int32_t> values = {2147483647, 2147483647, null, -5, 7, null, null, 1};
    const std::vector<ReducePiece> pieces = Run(values, INT, 3);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].Count, 2u);
    // Twice 2147483647 does not fit in 32 bits, where it would wrap to -2.
    EXPECT_EQ(AsInt(pieces[0].Sum), 4294967294ll);
    EXPECT_EQ(AsInt(pieces[1].Min), -5);
    EXPECT_EQ(AsInt(pieces[1].Max), 7);
    // A piece of nulls only keeps the starting extremes.
    EXPECT_EQ(pieces[2].Count, 1u);
    EXPECT_EQ(AsInt(pieces[2].Sum), 1);
    const std::vector<int32_t> nulls = {null, null};
    const std::vector<ReducePiece> empty = Run(nulls, INT, 8);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].Count, 0u);
    // With no value counted, the minimum stays at the largest int64_t and the maximum at the
    // smallest. Code reading these must look at Count first.
    EXPECT_EQ(AsInt(empty[0].Min), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(AsInt(empty[0].Max), std::numeric_limits<int64_t>::min());
}

TEST_F(ReduceKernel, EveryRowOfSeveralPiecesAndBuffersIsCounted)
{
    std::vector<double> values(140000);
    // Whole numbers below 1000 keep each partial sum exact in a double, so the sums can be
    // compared for equality.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i % 1000);
    // 400000 bytes hold 50000 doubles, so the input takes three buffers and the first piece, rows
    // 0 to 65535, crosses from one buffer into the next.
    for (uint64_t pieceBytes : {uint64_t(0), uint64_t(400000)}) {
        SCOPED_TRACE(pieceBytes);
        const std::vector<ReducePiece> pieces = Run(values, BIGFLOAT, 65536, pieceBytes);
        ASSERT_EQ(pieces.size(), 3u);
        for (size_t p = 0; p < 3; ++p) {
            // The last piece is cut at the end of the data: 140000 rows leave it 8928, still
            // enough to contain both 0 and 999.
            const size_t first = p * 65536, end = std::min<size_t>(values.size(), first + 65536);
            double sum = 0;
            for (size_t i = first; i < end; ++i)
                sum += values[i];
            EXPECT_EQ(pieces[p].Count, end - first);
            EXPECT_EQ(AsDouble(pieces[p].Sum), sum);
            EXPECT_EQ(AsDouble(pieces[p].Min), 0.0);
            EXPECT_EQ(AsDouble(pieces[p].Max), 999.0);
        }
    }
}

TEST_F(ReduceKernel, FloatsSumInDoubleAndSkipNotANumber)
{
    const std::vector<float> values = {0.1f, std::nanf(""), -0.0f, 3.5f, 1e30f};
    const std::vector<ReducePiece> pieces = Run(values, FLOAT, 10);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].Count, 4u);
    // Each float is widened before it is added, in row order, because double(0.1f) differs from
    // 0.1.
    EXPECT_EQ(AsDouble(pieces[0].Sum), ((0.0 + double(0.1f)) + double(-0.0f) + 3.5) + double(1e30f));
    // -0.0 equals 0.0 in this comparison, so a zero of either sign passes.
    EXPECT_EQ(AsDouble(pieces[0].Min), -0.0);
    EXPECT_EQ(AsDouble(pieces[0].Max), double(1e30f));
}

TEST_F(ReduceKernel, RefusedRuns)
{
    std::vector<ch_Buffer> group = MakeGroup(std::vector<int32_t>{1, 2});
    VkOwner<VkSemaphore> semaphore = Timeline();
    const VkSemaphore handle = semaphore.get();
    ASSERT_TRUE(kernel->Setup(&handle, 0, 100, 200));
    EXPECT_FALSE(kernel->Run(nullptr, 2, INT, 4));
    EXPECT_FALSE(kernel->Run(&group, 2, TEXT, 4));
    EXPECT_FALSE(kernel->Run(&group, 2, UINT, 4));
    EXPECT_FALSE(kernel->Run(&group, 0, INT, 4));
    // Refused runs leave no results behind.
    EXPECT_TRUE(kernel->GetResults().empty());
    std::vector<ch_Buffer> none;
    EXPECT_THROW(kernel->Run(&none, 2, INT, 4), std::out_of_range);
    kernel->Clear();
}

} // namespace
