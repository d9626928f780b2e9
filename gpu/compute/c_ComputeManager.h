// The owner of the GPU compute kernels (one instance of each, made before the
// device exists, initialised once it does and torn down before it goes) and
// of the CPU-or-GPU crossover table the evaluator factory reads.
#pragma once

#include "data/values/ComputeOps.h"
#include "gpu/compute/c_COM_Dedup.h"
#include "gpu/compute/c_COM_Filter.h"
#include "gpu/compute/c_COM_RadixSort.h"
#include "gpu/compute/c_COM_RadixSort_IP.h"
#include "gpu/compute/c_COM_Reduce.h"
#include "gpu/compute/c_COM_Remap.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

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

    // The hub's calibration file reader: names in, crossovers, device name,
    // driver version and failure mark out; false when there is no file.
    using CalibrationReader = std::function<bool(const std::vector<std::string>&, std::vector<uint32_t>&, std::string&, uint32_t&,
                                                 int32_t&)>;
    // Installs the stored calibration when it was measured on this device and
    // driver (a stored failure keeps the CPU without measuring again). False,
    // after a message, when it was not: another device's, a damaged or no
    // file, and the table stays unused until a measured calibration.
    bool RunCalibration(const CalibrationReader& read);
    // Initialised, with neither a usable table nor a failed calibration.
    bool NeedsCalibration() const { return m_Initialized && !m_Calibrated && !m_CalibrationFailed; }
    // The table is calibrated and the variant's crossover is below rows.
    bool UseGpu(CalibrationDataOps op, uint64_t rows) const;
    uint32_t Crossover(CalibrationDataOps op) const { return m_Crossover.at(static_cast<size_t>(op)); }
    void SetCrossover(CalibrationDataOps op, uint32_t rows) { m_Crossover.at(static_cast<size_t>(op)) = rows; }
    // What a stored calibration is kept for.
    std::string DeviceName() const;
    uint32_t DriverVersion() const;
    VkPipelineBase& Device() { return m_Device; }

    VkPipelineBase& m_Device;
    COM_Remap m_Remap;
    COM_RadixSort m_RadixSort;
    COM_RadixSort_IP m_RadixSortIP;
    COM_Dedup m_Dedup;
    COM_Filter m_Filter;
    COM_Reduce m_Reduce;
    // Written by a calibration while the factory reads them on other threads.
    std::atomic<bool> m_Calibrated{false};
    std::atomic<bool> m_CalibrationFailed{false};
    std::array<std::atomic<uint32_t>, CalibrationDataOpsCount> m_Crossover{};

private:
    bool m_Initialized = false;
};

// The process's compute manager for the column operations; null while there
// is none with initialised kernels.
ComputeManager* COMPUTE();
void SetCOMPUTE(ComputeManager* manager);

} // namespace AppCore
