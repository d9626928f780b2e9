// The evaluator factory with the crossover rule, the calibration evaluators,
// the split copy and the timing line.
#include "tests/dataframe/columns/ColumnOpsFixture.h"

#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/ops/CEvalCPU.h"
#include "dataframe/ops/CEvalGPU.h"
#include "dataframe/ops/CEvalSeams.h"
#include "gpu/compute/c_ComputeManager.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tarvo::test;
using namespace CEvalSeams;

namespace {

// A compute manager whose kernels are never started: only its crossover
// table is used. The factory's GPU side over it is installed as the
// program installs it.
struct GpuGuard {
    // Members are built in this order and destroyed in reverse: the device takes the flag and the
    // manager takes the device, so neither may move above what it uses.
    bool ready = false;
    AppCore::VkPipelineBase device{ready};
    AppCore::ComputeManager manager{device};
    GpuGuard()
    {
        AppCore::SetCOMPUTE(&manager);
        CEvalFactory::InstallGpuSide(&ComputeManagerGpuSide());
    }
    // Uninstalls in the reverse order of the constructor, before the manager is destroyed, so no
    // global keeps a pointer to it. The compute pointer becomes null; an earlier one is not put
    // back.
    ~GpuGuard()
    {
        CEvalFactory::InstallGpuSide(nullptr);
        AppCore::SetCOMPUTE(nullptr);
    }
};

// The evaluator's dynamic type tells the two sides apart. An empty pointer would read as not GPU.
bool IsGpu(const std::unique_ptr<CEval>& eval) { return dynamic_cast<CEvalGPU*>(eval.get()) != nullptr; }

TEST(CEvalFactory, WithoutACalibratedTableEveryOperationStaysOnTheCpu)
{
    // Run once before the guard exists and once under it, so both states face the same operations
    // and row counts.
    auto everyOperationOnTheCpu = [] {
        for (int op = 0; op < CalibrationDataOpsCount; ++op)
            for (unsigned long rows : {0ul, 1ul, 2ul, 100000000ul})
                EXPECT_FALSE(IsGpu(CEvalFactory::create(CalibrationDataOps(op), rows)));
    };
    everyOperationOnTheCpu(); // no compute manager
    GpuGuard guard;           // one that was never calibrated
    everyOperationOnTheCpu();
    // The bool overload takes the side directly and needs no calibration, even with the manager
    // that refused every operation above.
    EXPECT_TRUE(IsGpu(CEvalFactory::create(true)));
}

// The GPU is chosen only when the table is calibrated and the rows are strictly more than the
// crossover: with 10000000, that many rows stay on the CPU and 10000001 go to the GPU.
TEST(CEvalFactory, CrossoverRule)
{
    GpuGuard guard;
    struct Case {
        bool calibrated;
        uint32_t crossover;
        unsigned long rows;
        bool gpu;
    };
    const Case cases[] = {
        {false, 1, 100, false}, // not calibrated: never the GPU
        {true, 1, 1, false},    // equal to the crossover stays on the CPU
        {true, 1, 2, true},
        {true, 10000000, 10000000, false},
        {true, 10000000, 10000001, true},
        {true, 0, 0, false},
    };
    for (const Case& c : cases) {
        guard.manager.m_Calibrated = c.calibrated;
        for (int op = 0; op < CalibrationDataOpsCount; ++op)
            guard.manager.SetCrossover(CalibrationDataOps(op), c.crossover);
        for (int op = 0; op < CalibrationDataOpsCount; ++op)
            EXPECT_EQ(IsGpu(CEvalFactory::create(CalibrationDataOps(op), c.rows)), c.gpu)
                << c.crossover << " vs " << c.rows;
    }
    // One variant's crossover decides for that variant only.
    guard.manager.m_Calibrated = true;
    // The last case left every crossover at 0. Raising only operation 3 to 500 keeps its 500 rows
    // on the CPU, while operation 2 sends the same 500 to the GPU because 500 > 0.
    guard.manager.SetCrossover(CalibrationDataOps(3), 500);
    EXPECT_FALSE(IsGpu(CEvalFactory::create(CalibrationDataOps(3), 500)));
    EXPECT_TRUE(IsGpu(CEvalFactory::create(CalibrationDataOps(2), 500)));
    EXPECT_TRUE(IsGpu(CEvalFactory::create(true)));
    EXPECT_FALSE(IsGpu(CEvalFactory::create(false)));
}

// A process that installs no GPU side (one without the window) gets the CPU
// evaluator for every request, whatever a compute manager's table says.
TEST(CEvalFactory, WithoutTheGpuSideEveryEvaluatorIsTheCpus)
{
    bool ready = false;
    AppCore::VkPipelineBase device{ready};
    AppCore::ComputeManager manager{device};
    // Calibrated with a crossover of 1, this table would send the 100000000 rows below to the GPU
    // if a side were installed, so the CPU results come from the missing side alone.
    manager.m_Calibrated = true;
    for (int op = 0; op < CalibrationDataOpsCount; ++op)
        manager.SetCrossover(CalibrationDataOps(op), 1);
    AppCore::SetCOMPUTE(&manager);
    // A side left installed by an earlier test would void the checks below, so the test stops here
    // if there is one.
    ASSERT_EQ(CEvalFactory::InstalledGpuSide(), nullptr);
    for (int op = 0; op < CalibrationDataOpsCount; ++op)
        EXPECT_FALSE(IsGpu(CEvalFactory::create(CalibrationDataOps(op), 100000000ul))) << op;
    EXPECT_FALSE(IsGpu(CEvalFactory::create(true)));
    EXPECT_FALSE(IsGpu(CEvalFactory::createCalibrate(true)));
    {
        // The guard's manager takes the place of the outer one. When the block ends the compute
        // pointer is null, so the outer manager is not in use for the checks after it.
        GpuGuard guard; // the program's side, over its own manager
        guard.manager.m_Calibrated = true;
        guard.manager.SetCrossover(CalibrationDataOps(0), 1);
        EXPECT_TRUE(IsGpu(CEvalFactory::create(CalibrationDataOps(0), 2)));
    }
    EXPECT_EQ(CEvalFactory::InstalledGpuSide(), nullptr) << "the guard uninstalls the side";
    EXPECT_FALSE(IsGpu(CEvalFactory::create(true)));
    AppCore::SetCOMPUTE(nullptr);
}

TEST(CEvalFactory, CalibrationEvaluatorsStoreTheirTimeSilently)
{
    ColumnOpsTable t(OneColumn(TypeInt, {"2", "1"}));
    // An ordinary evaluator is the baseline: not calibrating, no status yet and a CPU time of
    // zero.
    auto fresh = CEvalFactory::create(false);
    EXPECT_FALSE(fresh->m_Calibrating);
    EXPECT_FALSE(fresh->m_Status);
    EXPECT_EQ(fresh->m_TimeCPU, 0.0);
    auto eval = CEvalFactory::createCalibrate(false);
    EXPECT_TRUE(eval->m_Calibrating);
    // Both captures must stand before the sort, as the timing line could go to either the trace or
    // standard output.
    tarvo::test::DebugTraceCapture traces;
    StdoutCapture out;
    eval->Sort(t.reader, 0, 0);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(traces.Text(), "") << "a calibration run keeps its timings to itself";
    EXPECT_GT(eval->m_TimeCPU, 0.0);
    EXPECT_EQ(eval->m_TimeGPU, 0.0);
    // The sort itself still does its work: row 1 holds 1 and row 0 holds 2, so the order is 1, 0.
    EXPECT_EQ(t.SortEntries(), (std::vector<uint32_t>{1, 0}));
}

TEST(CEvalTiming, LineLayout)
{
    // The direction is passed by pointer: a null one, as in the Reduce line, leaves the
    // "Direction:" part out. Times are rounded but not padded, so 1234.56789 gives 1234.57 and
    // 0.75 stays 0.75.
    const int direction = -1;
    EXPECT_EQ(TimingLine("--- CEvalCPU::Sort: Column: ", 2, &direction, 1000, 0.75),
              "--- CEvalCPU::Sort: Column: 2 Direction: -1 Rows: 1000 Execution time: 0.75 ms");
    EXPECT_EQ(TimingLine("--- CEvalCPU::Reduce: Column: ", 0, nullptr, 0, 1234.56789),
              "--- CEvalCPU::Reduce: Column: 0 Rows: 0 Execution time: 1234.57 ms");
}

// The parameter is the number of pool workers; 0 means no pool at all, with TPOOL null.
class CopyMemory : public testing::TestWithParam<int> {};

TEST_P(CopyMemory, CopiesEveryByteWithAnyNumberOfIdleWorkers)
{
    ch_ThreadPool* previous = TPOOL;
    auto pool = GetParam() > 0 ? std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(GetParam())) : nullptr;
    SetTPOOL(pool.get());
    // Covers an empty copy, a round million and one byte more. 3000017 divides evenly by none of
    // 3, 4 and 9, so an even split among that many workers leaves a remainder.
    for (unsigned long len : {0ul, 1000000ul, 1000001ul, 3000017ul}) {
        std::vector<unsigned char> src(len), dst(len, 0);
        // Byte i holds (len + i) modulo 256, so 1000001 bytes start at 65. The destination starts
        // as zeros, so a run left uncopied shows up in the comparison.
        std::iota(src.begin(), src.end(), static_cast<unsigned char>(len));
        CEval::CopyMemoryMT(dst.data(), src.data(), len);
        EXPECT_EQ(dst, src) << len << " bytes";
    }
    // The earlier pool goes back before the local one is destroyed at the end of the test, so
    // TPOOL does not point to a dead pool.
    SetTPOOL(previous);
}

INSTANTIATE_TEST_SUITE_P(Workers, CopyMemory, testing::Values(0, 3, 4, 9));

} // namespace
