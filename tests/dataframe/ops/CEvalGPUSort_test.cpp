// The GPU column sort on the real device (lavapipe): the same ".cSort" and
// ".cFilt" bytes as the CPU sort for every column kind, with nulls, a prior
// sort, an active filter and columns split over several GPU buffers.
#include "tests/dataframe/columns/GpuColumnOpsFixture.h"

#include "dataframe/ops/CEvalCPU.h"
#include "dataframe/ops/CEvalGPU.h"
#include "dataframe/ops/CEvalGPUResources.h"
#include "gpu/compute/c_COM_Remap.h"
#include "support/FreeMemoryScope.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

using namespace tarvo::test;

namespace {

class CEvalGPUSort : public GpuColumnOpsTest {
protected:
    // Sorts one copy of the table on each path and compares the files.
    void ExpectSameFiles(const FradTestTable& table, int column, uint64_t rowsPerBuffer = 0, int passes = 1)
    {
        ColumnOpsTable cpu(table), gpu(table);
        for (int pass = 0; pass < passes; ++pass) {
            const int col = (column + pass) % static_cast<int>(table.Columns.size());
            CEvalCPU onCpu;
            onCpu.Sort(cpu.reader, col, 1);
            CEvalGPU onGpu;
            onGpu.m_RowsPerBuffer = rowsPerBuffer;
            tarvo::test::DebugTraceCapture traces;
            StdoutCapture out;
            onGpu.Sort(gpu.reader, col, 1);
            const std::string printed = out.Text();
            const std::string traced = traces.Text();
            EXPECT_EQ(printed.find("[Error]"), std::string::npos) << printed;
            EXPECT_NE(traced.find("--- CEvalGPU::Sort: Column: "), std::string::npos) << traced;
            ASSERT_EQ(ReadFile(gpu.SortPath()), ReadFile(cpu.SortPath())) << "pass " << pass;
            ASSERT_EQ(ReadFile(gpu.FilterPath()), ReadFile(cpu.FilterPath())) << "pass " << pass;
            cpu.Record(1, table.FilterOn);
            gpu.Record(1, table.FilterOn);
        }
    }
};

TEST_F(CEvalGPUSort, EveryColumnKindGivesTheCpuFiles)
{
    const FradTestTable table = RandomTable(3000, 1);
    for (int column = 0; column < static_cast<int>(table.Columns.size()); ++column) {
        SCOPED_TRACE(column);
        ExpectSameFiles(table, column);
    }
}

TEST_F(CEvalGPUSort, APriorSortAndAFilterGiveTheCpuFiles)
{
    FradTestTable table = RandomTable(2500, 2);
    std::vector<uint32_t> sort(2500);
    std::iota(sort.begin(), sort.end(), 0u);
    std::shuffle(sort.begin(), sort.end(), std::mt19937(3));
    std::vector<uint32_t> filter;
    for (uint32_t p = 0; p < 2500; p += 1 + p % 4)
        filter.push_back(p);
    struct Case {
        const char* name;
        bool sorted, filtered;
    };
    for (const Case c : {Case{"sorted", true, false}, Case{"filtered", false, true}, Case{"sorted and filtered", true, true}}) {
        SCOPED_TRACE(c.name);
        const FradTestTable view = WithView(table, c.sorted ? sort : std::vector<uint32_t>{}, c.sorted ? 1 : 0,
                                            c.filtered ? filter : std::vector<uint32_t>{}, c.filtered);
        // Three sorts one after another: each keeps the previous order for ties.
        ExpectSameFiles(view, 0, 0, 3);
        ExpectSameFiles(view, 4);
    }
}

TEST_F(CEvalGPUSort, ColumnsSplitOverSeveralBuffers)
{
    FradTestTable table = RandomTable(5000, 4);
    std::vector<uint32_t> filter;
    for (uint32_t p = 0; p < 5000; p += 3)
        filter.push_back(p);
    const FradTestTable view = WithView(table, {}, 0, filter, true);
    for (int column : {0, 1, 4}) {
        SCOPED_TRACE(column);
        ExpectSameFiles(view, column, 2000, 2); // three buffers per group
    }
}

TEST_F(CEvalGPUSort, TheCpuCasesGiveTheCpuFiles)
{
    const std::vector<std::pair<int32_t, Cells>> cases = {
        {TypeInt, {"3", std::nullopt, "-7", "3"}},
        {TypeText, {"b", "B", "a", "", "ab"}},
        {TypeText, {"a", std::nullopt, "", std::nullopt}},
        {TypeText, {"f", "F", "e", "G"}},
        {TypeText, {"abcdefghij2", "ABCDEFGHIJ1", "abcdefgh", "abcdefghi"}},
        {TypeText, {"", "", ""}},
        {TypeFloat, {"1.5", "0", std::nullopt, "-0", "-2"}},
        {TypeBigFloat, {"1e300", std::nullopt, "-1e-300", "nan"}},
        {TypeInt, {"42"}},
    };
    for (const auto& [type, cells] : cases) {
        SCOPED_TRACE(type);
        ExpectSameFiles(OneColumn(type, cells), 0);
    }
}

// A text sort binds the column's offsets and lengths, which go with the
// column's GPU copy when it ends; the number sorts after it must bind only
// buffers that still exist (a driver reading a released one writes freed
// memory).
TEST_F(CEvalGPUSort, NumberSortsAfterATextSortBindOnlyLiveBuffers)
{
    const FradTestTable table = RandomTable(700, 6);
    ExpectSameFiles(table, 4, 0, 3); // text, date-time, integer
    ExpectSameFiles(WithView(table, {}, 0, {1, 5, 8, 13, 600}, true), 4, 0, 3);
    EXPECT_GE(descriptors->SetsChecked(), 6u * 6u);
    EXPECT_TRUE(descriptors->Faults().empty()) << descriptors->FaultText();
}

TEST_F(CEvalGPUSort, AnEmptyViewIsHandled)
{
    for (int32_t type : {TypeInt, TypeText}) {
        SCOPED_TRACE(type);
        ExpectSameFiles(EmptyView(type), 0);
    }
}

// A kernel that fails once its run is on the queue (here storing its
// pipeline cache throws) has that run end before its buffers are released.
TEST_F(CEvalGPUSort, AKernelFailingAfterItsSubmissionEndsTheRunBeforeItsBuffersGo)
{
    struct FailingRemap : AppCore::COM_Remap {
        explicit FailingRemap(AppCore::VkPipelineBase& device) : COM_PipelineBase(device), COM_Remap(device) {}
        void SaveCacheToDisk() override { throw std::runtime_error("the pipeline cache could not be stored"); }
    };
    FailingRemap kernel(*base);
    StdoutCapture quiet;
    kernel.Init();
    std::vector<uint32_t> index(400000), map(400000);
    std::iota(index.begin(), index.end(), 0u);
    std::iota(map.rbegin(), map.rend(), 0u);
    GPU_EvalResources lookup(*base);
    std::vector<AppCore::ch_Buffer> indexGroup = lookup.MakeRowGroup(index.data(), index.size(), 4);
    std::vector<AppCore::ch_Buffer> mapGroup = lookup.MakeRowGroup(map.data(), map.size(), 4);
    EXPECT_THROW(RunKernel(
                     kernel, [&] { return kernel.Setup(lookup.Semaphore(), 0, 100, 200); },
                     [&] { return kernel.Run(&indexGroup, &mapGroup); }, [] {}),
                 std::runtime_error);
    EXPECT_EQ(base->GetSemaphore(lookup.Semaphore()), 200u) << "the buffers went while the run was still on the queue";
    EXPECT_FALSE(kernel.m_Submitted) << "the kernel was not cleared";
    std::vector<uint32_t> after(index.size());
    lookup.ReadGroup(indexGroup, after.data());
    EXPECT_EQ(after, std::vector<uint32_t>(map.begin(), map.end()));
    kernel.TearDown();
}

TEST_F(CEvalGPUSort, WithoutAComputeManagerTheCpuSorts)
{
    AppCore::SetCOMPUTE(nullptr);
    ExpectSameFiles(RandomTable(200, 5), 2);
}

// A column whose GPU copy would not fit in the free memory is not copied:
// the log says so and the CPU sorts it, to the same files.
TEST_F(CEvalGPUSort, AColumnBeyondTheFreeMemoryIsSortedByTheCpu)
{
    const FradTestTable table = RandomTable(200, 1);
    for (int column = 0; column < static_cast<int>(table.Columns.size()); ++column) {
        SCOPED_TRACE(column);
        tarvo::test::ReportCapture log(Report::Level::Error);
        {
            tarvo::test::FreeMemoryScope small(100);
            ExpectSameFiles(table, column);
        }
        EXPECT_NE(log.Texts(Report::Level::Error).find("Not enough memory to copy the 200 rows of the column to the GPU: needs 1 MB, 0 MB free"),
                  std::string::npos)
            << log.Texts(Report::Level::Error);
    }
}

} // namespace
