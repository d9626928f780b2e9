// The GPU steps of the column sort: the stable order of the column (radix
// sort), the re-sort of the renumbered filter list (in-place radix sort) and
// the turn of positions into file rows (remap).
#include "dataframe/ops/CEvalGPU.h"

#include "dataframe/ops/CEvalGPUResources.h"
#include "dataframe/columns/ColumnCells.h"
#include "gpu/compute/c_ComputeManager.h"



// Runs the sort's three steps on the GPU, each with a CPU fallback in CEvalCPU. The column is
// ordered into view positions, a filter list can be re-sorted in place, and positions are turned
// into rows. Each step takes a shared kernel from the compute manager and drives it through
// RunKernel, which waits before results are read.
bool CEvalGPU::OrderForSort(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& order,
                            const ColumnCells::EntrySink& sink, bool& streamed, ColumnWork::Entries& sorted,
                            std::string& error)
{
    streamed = false;
    const GpuStep step = RunOnLoadedColumn(
        "Sort", "the column order", cells, order, m_RowsPerBuffer, error, [&](AppCore::ComputeManager& compute, GPU_EvalResources& column) {
            AppCore::COM_RadixSort& kernel = compute.m_RadixSort;
            RunKernel(
                kernel, [&] { return kernel.Setup(column.Semaphore(), 0, 100, 200); },
                [&] {
                    // For text, m_ComBuffers holds heap bytes and the offset and length groups
                    // locate each row's text. For numbers it holds the cells themselves, those two
                    // groups are empty, and key length and base are 0.
                    return kernel.Run(&column.m_ComBuffers, column.m_NbRows, column.m_Type, column.m_KeyLength, &column.m_OffsetBuffers,
                                      &column.m_LengthBuffers, column.m_TextBase, 0);
                },
                [&] {
                    sorted.resize(column.m_NbRows);
                    kernel.GetResults(reinterpret_cast<unsigned char*>(sorted.data()));
                });
        });
    // NotLoaded returns false with error set, without trying the CPU. Only NotRun goes on to the
    // fallback, which is also the only path given the sink.
    if (step != GpuStep::NotRun)
        return step == GpuStep::Done;
    return CEvalCPU::OrderForSort(cells, order, sink, streamed, sorted, error);
}

bool CEvalGPU::SortFilterEntries(std::vector<uint32_t>& entries, std::string& error)
{
    if (entries.empty())
        return true;
    const bool done = RunGpuStep("Sort", "the filter list", [&](AppCore::ComputeManager& compute) {
        // No column is loaded here; the object only supplies the semaphore and the buffer split.
        GPU_EvalResources list(compute.Device(), m_RowsPerBuffer);
        std::vector<AppCore::ch_Buffer> group = list.MakeRowGroup(entries.data(), entries.size(), 4);
        AppCore::COM_RadixSort_IP& kernel = compute.m_RadixSortIP;
        RunKernel(
            kernel, [&] { return kernel.Setup(list.Semaphore(), 0, 100, 200); }, [&] { return kernel.Run(&group, entries.size(), AppCore::UINT); },
            [&] { list.ReadGroup(group, entries.data()); });
    });
    return done || CEvalCPU::SortFilterEntries(entries, error);
}

// Each position p in sorted becomes order.Sort[p]: with Sort {7, 4, 9}, positions {2, 0} become
// {9, 7}. The result replaces the positions in the same buffers and is then read back over sorted.
bool CEvalGPU::PositionsToRows(ColumnWork::Entries& sorted, const ColumnCells::VisibleRows& order, std::string& error)
{
    if (sorted.empty())
        return true;
    const bool done = RunGpuStep("Sort", "the rows of the new order", [&](AppCore::ComputeManager& compute) {
        GPU_EvalResources lookup(compute.Device(), m_RowsPerBuffer);
        std::vector<AppCore::ch_Buffer> index = lookup.MakeRowGroup(sorted.data(), sorted.size(), 4);
        // The map's length is order.Rows, independent of how many positions are being looked up.
        std::vector<AppCore::ch_Buffer> map = lookup.MakeRowGroup(order.Sort, order.Rows, 4);
        AppCore::COM_Remap& kernel = compute.m_Remap;
        RunKernel(
            kernel, [&] { return kernel.Setup(lookup.Semaphore(), 0, 100, 200); }, [&] { return kernel.Run(&index, &map); }, [&] { lookup.ReadGroup(index, sorted.data()); });
    });
    return done || CEvalCPU::PositionsToRows(sorted, order, error);
}
