// The GPU steps of the column sort: the stable order of the column (radix
// sort), the re-sort of the renumbered filter list (in-place radix sort) and
// the turn of positions into file rows (remap).
#include "dataframe/CEvalGPU.h"

#include "dataframe/CEvalGPUResources.h"
#include "dataframe/ColumnCells.h"
#include "gpu/c_ComputeManager.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace {

// Runs one GPU step under the compute lock. False when there is no compute
// manager or the step failed; a failure is reported as the step's fallback.
bool RunGpuSortStep(const char* step, const std::function<void(AppCore::ComputeManager&)>& work)
{
    // Without an initialized manager the step returns false silently, and the caller takes the CPU
    // path.
    AppCore::ComputeManager* compute = AppCore::COMPUTE();
    if (compute == nullptr || !compute->IsInitialized())
        return false;
    try {
        // The kernels are members of the one compute manager, so the lock covers the whole step,
        // from making the buffers to reading the results back.
        std::lock_guard<std::mutex> lock(AppCore::ComputeLock());
        work(*compute);
        return true;
    } catch (const std::exception& e) {
        std::printf("[Error] CEvalGPU::Sort - %s failed on the GPU (%s); the CPU does it instead\n", step, e.what());
        std::fflush(stdout);
        return false;
    }
}

// Setup, Run, Wait and the result of one kernel run; Clear whatever happens.
template <class Kernel, class RunFn, class ResultFn>
void RunSortKernel(Kernel& kernel, const VkSemaphore* semaphore, RunFn run, ResultFn result)
{
    // The guard's destructor runs after result() has read the output, and also when a throw leaves
    // the function early, so the shared kernel is cleared for its next user.
    struct ClearOnExit {
        Kernel& k;
        ~ClearOnExit() { k.Clear(); }
    } clear{kernel};
    // run() is skipped when Setup fails. Either refusal becomes an exception, which RunGpuSortStep
    // turns into false.
    if (!kernel.Setup(semaphore, 0, 100, 200) || !run())
        throw std::runtime_error(kernel.GetName() + " refused the run");
    if (!kernel.Wait())
        throw std::runtime_error(kernel.GetName() + " did not finish");
    result();
}

} // namespace

bool CEvalGPU::OrderForSort(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& order, std::vector<uint32_t>& sorted, std::string& error)
{
    // This flag separates unusable column data from a GPU failure. When LoadColumn fails, the step
    // still ends normally, so done is true and the function returns false with the loader's error;
    // the CPU is not tried. Only a false done leads to the CPU version.
    bool loaded = true;
    const bool done = RunGpuSortStep("the column order", [&](AppCore::ComputeManager& compute) {
        // The buffers belong to an object declared outside RunSortKernel, so they outlive the run
        // and the kernel's Clear.
        GPU_EvalResources column(compute.Device(), m_RowsPerBuffer);
        if (!column.LoadColumn(cells, order, error)) {
            loaded = false;
            return;
        }
        AppCore::COM_RadixSort& kernel = compute.m_RadixSort;
        RunSortKernel(
            kernel, column.Semaphore(),
            [&] {
                return kernel.Run(&column.m_ComBuffers, column.m_NbRows, column.m_Type, column.m_KeyLength, &column.m_OffsetBuffers,
                                  &column.m_LengthBuffers, column.m_TextBase, 0);
            },
            [&] {
                // GetResults receives only a raw pointer, so the vector must have its full size,
                // one 32-bit position per loaded row, before the call.
                sorted.resize(column.m_NbRows);
                kernel.GetResults(reinterpret_cast<unsigned char*>(sorted.data()));
            });
    });
    if (done)
        return loaded;
    return CEvalCPU::OrderForSort(cells, order, sorted, error);
}

bool CEvalGPU::SortFilterEntries(std::vector<uint32_t>& entries, std::string& error)
{
    // An empty list is already sorted, so no buffers are made for it.
    if (entries.empty())
        return true;
    const bool done = RunGpuSortStep("the filter list", [&](AppCore::ComputeManager& compute) {
        GPU_EvalResources list(compute.Device(), m_RowsPerBuffer);
        std::vector<AppCore::ch_Buffer> group = list.MakeRowGroup(entries.data(), entries.size(), 4);
        AppCore::COM_RadixSort_IP& kernel = compute.m_RadixSortIP;
        // The kernel sorts the uploaded group in place, and the same group is read back over
        // entries only once Wait has succeeded. If the run is refused or does not finish, that
        // read is skipped and the CPU sorts instead.
        RunSortKernel(
            kernel, list.Semaphore(), [&] { return kernel.Run(&group, entries.size(), AppCore::UINT); },
            [&] { list.ReadGroup(group, entries.data()); });
    });
    return done || CEvalCPU::SortFilterEntries(entries, error);
}

bool CEvalGPU::PositionsToRows(std::vector<uint32_t>& sorted, const ColumnCells::VisibleRows& order, std::string& error)
{
    if (sorted.empty())
        return true;
    const bool done = RunGpuSortStep("the rows of the new order", [&](AppCore::ComputeManager& compute) {
        GPU_EvalResources lookup(compute.Device(), m_RowsPerBuffer);
        std::vector<AppCore::ch_Buffer> index = lookup.MakeRowGroup(sorted.data(), sorted.size(), 4);
        // order.Sort is the lookup table, so it must not be null. With Sort = {7, 2, 5}, a
        // position of 2 in sorted becomes file row 5. The table's length is order.Rows,
        // independent of how many positions are looked up.
        std::vector<AppCore::ch_Buffer> map = lookup.MakeRowGroup(order.Sort, order.Rows, 4);
        AppCore::COM_Remap& kernel = compute.m_Remap;
        // The rows replace the positions inside the index group, which is why that group, not the
        // map, is read back.
        RunSortKernel(
            kernel, lookup.Semaphore(), [&] { return kernel.Run(&index, &map); }, [&] { lookup.ReadGroup(index, sorted.data()); });
    });
    return done || CEvalCPU::PositionsToRows(sorted, order, error);
}
