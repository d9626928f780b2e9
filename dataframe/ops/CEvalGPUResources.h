// The GPU copy of one column that a GPU column operation works on: the cells
// of the visible rows gathered in view order into host-visible buffer groups
// (numbers as stored; texts as per-row heap offsets and lengths beside the
// column's heap bytes), and the timeline semaphore the operation's kernels
// are chained on.
#pragma once

#include "gpu/compute/c_COM_PipelineBase.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace AppCore {
class ComputeManager;
}

namespace ColumnCells {
struct Column;
struct VisibleRows;
} // namespace ColumnCells

class GPU_EvalResources {
public:
    // rowsPerBuffer 0: the most the device allows in one storage buffer.
    GPU_EvalResources(AppCore::VkPipelineBase& device, uint64_t rowsPerBuffer = 0);
    GPU_EvalResources(const GPU_EvalResources&) = delete;
    GPU_EvalResources& operator=(const GPU_EvalResources&) = delete;

    // Loads the cells of view positions 0 .. rows.Count - 1. False, with the
    // reason, for a column the kernels do not take or a text outside the heap,
    // and for a copy larger than the free memory (m_Refused, the reason in
    // the log).
    bool LoadColumn(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows, std::string& error);
    // A group of count entries of width bytes, split like the column's groups.
    std::vector<AppCore::ch_Buffer> MakeRowGroup(const void* entries, uint64_t count, uint32_t width) const;
    // The whole group back into host memory.
    void ReadGroup(const std::vector<AppCore::ch_Buffer>& group, void* destination) const;
    const VkSemaphore* Semaphore() const { return &m_SemaphoreHandle; }

    AppCore::VkPipelineBase& m_Device;
    std::vector<AppCore::ch_Buffer> m_ComBuffers;
    std::vector<AppCore::ch_Buffer> m_OffsetBuffers;
    std::vector<AppCore::ch_Buffer> m_LengthBuffers;
    AppCore::VkOwner<VkSemaphore> m_Semaphore;
    VkSemaphore m_SemaphoreHandle = VK_NULL_HANDLE;
    AppCore::DataTypes m_Type = AppCore::NOTYPE;
    uint64_t m_NbRows = 0;
    uint64_t m_RowsPerBuffer = 0;
    uint64_t m_TextBase = 0;
    // Longest text loaded: the bytes a text sort compares.
    uint32_t m_KeyLength = 0;
    bool m_Refused = false;
};

// Runs one GPU step of an operation under the compute lock. False when there
// is no initialised compute manager or the step threw; a failure is printed
// ("[Error] CEvalGPU::<operation> - <step> failed on the GPU (...); the CPU
// does it instead") and the caller runs the step on the CPU.
bool RunGpuStep(const char* operation, const char* step, const std::function<void(AppCore::ComputeManager&)>& work);

// RunGpuStep with the cells of the visible rows loaded into a GPU copy made
// with rowsPerBuffer. NotLoaded, with the reason in error, when the column
// cannot be loaded (the CPU could not read it either); NotRun, as without a
// GPU, when its copy would not fit in the free memory.
enum class GpuStep { Done, NotLoaded, NotRun };
GpuStep RunOnLoadedColumn(const char* operation, const char* step, const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows,
                          uint64_t rowsPerBuffer, std::string& error,
                          const std::function<void(AppCore::ComputeManager&, GPU_EvalResources&)>& work);

// Setup, Run, Wait and the result of one kernel run, the kernel cleared
// whatever happens; a refused or unfinished run throws. A run that reached
// the queue ends before the kernel and the caller release its buffers, also
// when something threw after the submission.
template <class Kernel, class SetupFn, class RunFn, class ResultFn>
void RunKernel(Kernel& kernel, SetupFn setup, RunFn run, ResultFn result)
{
    struct ClearOnExit {
        Kernel& k;
        bool waited = false;
        ~ClearOnExit()
        {
            if (k.m_Submitted && !waited)
                (void)k.Wait();
            k.Clear();
        }
    } clear{kernel};
    if (!setup() || !run())
        throw std::runtime_error(kernel.GetName() + " refused the run");
    clear.waited = true;
    if (!kernel.Wait())
        throw std::runtime_error(kernel.GetName() + " did not finish");
    result();
}
