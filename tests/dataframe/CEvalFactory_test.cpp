// The evaluator factory with the crossover rule, the calibration evaluators,
// the split copy and the timing line.
#include "ColumnOpsFixture.h"

#include "core/ch_ThreadPool.h"
#include "data/ColumnTypes.h"
#include "dataframe/CEvalCPU.h"
#include "dataframe/CEvalSeams.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tarvo::test;
using namespace CEvalSeams;

namespace {

// Marks the evaluators it makes, so a test can tell the GPU side was chosen.
class MarkedGpuEvaluator : public CEvalCPU {};

// Answers from two fields that a test may change between calls. The crossover is the same for
// every operation, so one setting drives the whole loop over operations.
struct ScriptedGpu : GpuComputeLink {
    bool calibrated = false;
    uint32_t crossover = 0;
    bool Calibrated() const override { return calibrated; }
    uint32_t Crossover(CalibrationDataOps) const override { return crossover; }
    std::unique_ptr<CEval> MakeGpuEvaluator() const override { return std::make_unique<MarkedGpuEvaluator>(); }
};

// Installs the scripted link for one scope. The destructor must take it out again, since the
// factory would otherwise keep a pointer to a destroyed object and later tests would use it.
struct GpuGuard {
    ScriptedGpu gpu;
    GpuGuard() { SetGpuCompute(&gpu); }
    ~GpuGuard() { SetGpuCompute(nullptr); }
};

// The marked type derives from CEvalCPU, so a cast to CEvalCPU succeeds for both kinds and only
// this narrower cast tells them apart.
bool IsGpu(const std::unique_ptr<CEval>& eval) { return dynamic_cast<MarkedGpuEvaluator*>(eval.get()) != nullptr; }

TEST(CEvalFactory, TheStandInKeepsEveryOperationOnTheCpu)
{
    for (int op = 0; op < CalibrationDataOpsCount; ++op)
        for (unsigned long rows : {0ul, 1ul, 2ul, 100000000ul}) {
            auto eval = CEvalFactory::create(CalibrationDataOps(op), rows);
            EXPECT_NE(dynamic_cast<CEvalCPU*>(eval.get()), nullptr);
        }
    // Asking for the GPU outright still gives a CPU evaluator when no link is installed.
    EXPECT_NE(dynamic_cast<CEvalCPU*>(CEvalFactory::create(true).get()), nullptr);
}

TEST(CEvalFactory, CrossoverRule)
{
    GpuGuard guard;
    struct Case {
        bool calibrated;
        uint32_t crossover;
        unsigned long rows;
        bool gpu;
    };
    // The GPU needs strictly more rows than the crossover, so zero rows stay on the CPU even with
    // a crossover of 0.
    const Case cases[] = {
        {false, 1, 100, false}, // not calibrated: never the GPU
        {true, 1, 1, false},    // equal to the crossover stays on the CPU
        {true, 1, 2, true},
        {true, 10000000, 10000000, false},
        {true, 10000000, 10000001, true},
        {true, 0, 0, false},
    };
    for (const Case& c : cases) {
        guard.gpu.calibrated = c.calibrated;
        guard.gpu.crossover = c.crossover;
        for (int op = 0; op < CalibrationDataOpsCount; ++op)
            EXPECT_EQ(IsGpu(CEvalFactory::create(CalibrationDataOps(op), c.rows)), c.gpu)
                << c.crossover << " vs " << c.rows;
    }
    EXPECT_TRUE(IsGpu(CEvalFactory::create(true)));
    EXPECT_FALSE(IsGpu(CEvalFactory::create(false)));
}

TEST(CEvalFactory, CalibrationEvaluatorsStoreTheirTimeSilently)
{
    ColumnOpsTable t(OneColumn(TypeInt, {"2", "1"}));
    auto fresh = CEvalFactory::create(false);
    EXPECT_FALSE(fresh->m_Calibrating);
    EXPECT_FALSE(fresh->m_Status);
    EXPECT_EQ(fresh->m_TimeCPU, 0.0);
    auto eval = CEvalFactory::createCalibrate(false);
    EXPECT_TRUE(eval->m_Calibrating);
    // Capturing starts before the sort, so any timing line it printed would be caught.
    StdoutCapture out;
    eval->Sort(t.reader, 0, 0);
    EXPECT_EQ(out.Text(), "");
    EXPECT_GT(eval->m_TimeCPU, 0.0);
    EXPECT_EQ(eval->m_TimeGPU, 0.0);
    EXPECT_EQ(t.SortEntries(), (std::vector<uint32_t>{1, 0}));
}

TEST(CEvalTiming, LineLayout)
{
    // The direction is passed by pointer, and a null pointer leaves that part out of the line.
    // Times keep six significant digits, so 1234.56789 prints as 1234.57.
    const int direction = -1;
    EXPECT_EQ(TimingLine("--- CEvalCPU::Sort: Column: ", 2, &direction, 1000, 0.75),
              "--- CEvalCPU::Sort: Column: 2 Direction: -1 Rows: 1000 Execution time: 0.75 ms");
    EXPECT_EQ(TimingLine("--- CEvalCPU::Reduce: Column: ", 0, nullptr, 0, 1234.56789),
              "--- CEvalCPU::Reduce: Column: 0 Rows: 0 Execution time: 1234.57 ms");
}

class CopyMemory : public testing::TestWithParam<int> {};

TEST_P(CopyMemory, CopiesEveryByteWithAnyNumberOfIdleWorkers)
{
    // The pool pointer is global, so it is put back at the end, before the local pool is
    // destroyed.
    ch_ThreadPool* previous = TPOOL;
    // Zero workers means no pool at all, so the copy must also work with a null pool pointer.
    auto pool = GetParam() > 0 ? std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(GetParam())) : nullptr;
    SetTPOOL(pool.get());
    // 3000017 does not divide evenly by 3, 4 or 9, so equal pieces would leave a remainder that
    // must be copied too.
    for (unsigned long len : {0ul, 1000000ul, 1000001ul, 3000017ul}) {
        std::vector<unsigned char> src(len), dst(len, 0);
        std::iota(src.begin(), src.end(), static_cast<unsigned char>(len));
        CEval::CopyMemoryMT(dst.data(), src.data(), len);
        EXPECT_EQ(dst, src) << len << " bytes";
    }
    SetTPOOL(previous);
}

INSTANTIATE_TEST_SUITE_P(Workers, CopyMemory, testing::Values(0, 3, 4, 9));

} // namespace
