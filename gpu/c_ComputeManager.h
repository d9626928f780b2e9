// The owner of the GPU compute kernels: one instance of each, made before the
// device exists, initialised once it does and torn down before it goes.
#pragma once

#include "gpu/c_COM_Dedup.h"
#include "gpu/c_COM_Filter.h"
#include "gpu/c_COM_RadixSort.h"
#include "gpu/c_COM_RadixSort_IP.h"
#include "gpu/c_COM_Reduce.h"
#include "gpu/c_COM_Remap.h"

namespace AppCore {

class ComputeManager {
public:
    explicit ComputeManager(VkPipelineBase& device);
    ~ComputeManager();
    ComputeManager(const ComputeManager&) = delete;
    ComputeManager& operator=(const ComputeManager&) = delete;

    // Initialises the kernels in order: remap, radix sort, in-place radix
    // sort, deduplication (which uses the radix sort's sets), filter, reduce.
    void Init();
    // Tears them down in reverse order; nothing happens when not initialised.
    void TearDown();
    bool IsInitialized() const { return m_Initialized; }
    VkPipelineBase& Device() { return m_Device; }

    VkPipelineBase& m_Device;
    COM_Remap m_Remap;
    COM_RadixSort m_RadixSort;
    COM_RadixSort_IP m_RadixSortIP;
    COM_Dedup m_Dedup;
    COM_Filter m_Filter;
    COM_Reduce m_Reduce;

private:
    bool m_Initialized = false;
};

// The process's compute manager for the column operations; null while there
// is none with initialised kernels.
ComputeManager* COMPUTE();
void SetCOMPUTE(ComputeManager* manager);

} // namespace AppCore
