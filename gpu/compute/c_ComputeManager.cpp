// Kernel start-up and shut-down order of the compute manager.
#include "gpu/compute/c_ComputeManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <vulkan/vulkan.hpp>

#include <cstdio>

#include <algorithm>
#include <atomic>

namespace AppCore {

namespace {
// Owns the compute kernels, starts and stops them in a fixed order, and decides per operation
// whether a column is large enough for the GPU. RunCalibration loads the measured row thresholds,
// and UseGpu answers false until that has succeeded. One manager at a time can be installed as the
// process-wide instance, held in an atomic pointer that does not own it.
std::atomic<ComputeManager*> installedCompute{nullptr};
} // namespace

ComputeManager* COMPUTE() { return installedCompute; }
void SetCOMPUTE(ComputeManager* manager) { installedCompute = manager; }

ComputeManager::ComputeManager(VkPipelineBase& device) : m_Device(device), m_Remap(device), m_RadixSort(device), m_RadixSortIP(device),
      m_Dedup(device, m_RadixSort), m_Filter(device), m_Reduce(device)
{
}

ComputeManager::~ComputeManager()
{
    // Another manager may have been installed since, and that one must stay. Uninstalling comes
    // before TearDown so that COMPUTE() no longer hands out a manager whose kernels are going
    // away.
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
    if (!m_Initialized)
        return;
    // Cleared first, so a later call, such as the destructor's after an explicit TearDown, does
    // nothing. The kernels then stop in reverse order of Init, m_Dedup before the m_RadixSort it
    // was built on.
    m_Initialized = false;
    m_Reduce.TearDown();
    m_Filter.TearDown();
    m_Dedup.TearDown();
    m_RadixSortIP.TearDown();
    m_RadixSort.TearDown();
    m_Remap.TearDown();
}

bool ComputeManager::UseGpu(CalibrationDataOps op, uint64_t rows) const
{
    // The range test must come before Crossover(op) is looked up. The threshold itself still goes
    // to the CPU: with a crossover of 50000, 50000 rows give false and 50001 give true.
    return op >= 0 && op < CalibrationDataOpsCount && m_Calibrated && static_cast<uint64_t>(Crossover(op)) < rows;
}

std::string ComputeManager::DeviceName() const { return m_Device.GetVulkanParameters().PhysicalDeviceName; }

uint32_t ComputeManager::DriverVersion() const
{
    if (m_Device.GetPhysicalDevice() == VK_NULL_HANDLE)
        return 0;
    return vk::PhysicalDevice(m_Device.GetPhysicalDevice()).getProperties().driverVersion;
}

// True means the question is settled, by valid thresholds or by a recorded failure; false means a
// measurement is still needed.
bool ComputeManager::RunCalibration(const CalibrationReader& read)
{
    const std::vector<std::string> names(CalibrationOpNames.begin(), CalibrationOpNames.end());
    std::vector<uint32_t> values;
    std::string device;
    uint32_t driver = 0;
    int32_t failed = 0;
    const char* why = "no calibration file";
    if (read && read(names, values, device, driver, failed)) {
        // Thresholds hold only for the device and driver they were measured with, so a driver
        // update alone also calls for a new measurement.
        if (device != DeviceName() || driver != DriverVersion()) {
            why = "the calibration file is another device's";
        } else if (failed != 0) {
            // Measuring again would fail again: the CPU does the work.
            m_CalibrationFailed = true;
            Report::Error("--- ComputeManager::RunCalibration - The calibration failed on this device: the CPU runs every column operation");
            return true;
        } else if (values.size() != names.size() || std::find(values.begin(), values.end(), 0u) != values.end()) {
            // A zero counts as damage because UseGpu would then choose the GPU for any column with
            // rows.
            why = "the calibration file is damaged";
        } else {
            // Copied only after every check has passed, so a rejected file leaves the thresholds
            // as they were.
            for (size_t i = 0; i < values.size(); ++i)
                m_Crossover[i] = values[i];
            m_Calibrated = true;
            return true;
        }
    }
    Report::Info(PrintfText("--- ComputeManager::RunCalibration - %s: the CPU runs every column operation until it is measured", why));
    return false;
}

} // namespace AppCore
