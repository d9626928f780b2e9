// Kernel start-up and shut-down order of the compute manager.
#include "gpu/c_ComputeManager.h"

#include <atomic>

namespace AppCore {

namespace {
// Atomic so that one thread can read the pointer while another replaces it. It owns nothing: the
// manager's lifetime stays with whoever created it.
std::atomic<ComputeManager*> installedCompute{nullptr};
} // namespace

ComputeManager* COMPUTE() { return installedCompute; }
void SetCOMPUTE(ComputeManager* manager) { installedCompute = manager; }

// m_Dedup is built on m_RadixSort, so the class must declare the sort before it.
ComputeManager::ComputeManager(VkPipelineBase& device) : m_Device(device), m_Remap(device), m_RadixSort(device), m_RadixSortIP(device),
      m_Dedup(device, m_RadixSort), m_Filter(device), m_Reduce(device)
{
}

ComputeManager::~ComputeManager()
{
    // Withdrawn before the kernels go down, and only if this instance is the installed one;
    // destroying another manager leaves the pointer alone.
    if (COMPUTE() == this)
        SetCOMPUTE(nullptr);
    TearDown();
}

void ComputeManager::Init()
{
    m_Remap.Init();
    m_RadixSort.Init();
    m_RadixSortIP.Init();
    m_Dedup.Init();
    m_Filter.Init();
    m_Reduce.Init();
    m_Initialized = true;
}

void ComputeManager::TearDown()
{
    // The destructor calls this too, so after an explicit TearDown the second call ends here.
    if (!m_Initialized)
        return;
    m_Initialized = false;
    m_Reduce.TearDown();
    m_Filter.TearDown();
    m_Dedup.TearDown();
    m_RadixSortIP.TearDown();
    m_RadixSort.TearDown();
    m_Remap.TearDown();
}

} // namespace AppCore
