// The measured CPU-or-GPU choice: every column operation variant runs on both
// evaluators over a ladder of generated test tables of growing size, and the
// first size at which the GPU is faster becomes the variant's crossover in
// the compute manager's table. Run once per device, in the background, and
// kept in "TVO.GPUcalibration".
#pragma once

#include "data/frames/IO_Frad.h"
#include "gpu/compute/c_ComputeManager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace AppCore {
class AppDataIO;
}

namespace Blocks {

// Times one operation on column 0 of a test table on both evaluators: the
// CPU's and the GPU's milliseconds.
using CalibrationFunction = std::function<void(IO_Frad&, double&, double&)>;
void fnSort(IO_Frad& table, double& cpuMs, double& gpuMs);
void fnDedup(IO_Frad& table, double& cpuMs, double& gpuMs);
void fnFilterExactMatch(IO_Frad& table, double& cpuMs, double& gpuMs);
void fnFilterSearch(IO_Frad& table, double& cpuMs, double& gpuMs);
void fnFilterUIList(IO_Frad& table, double& cpuMs, double& gpuMs);
void fnReduce(IO_Frad& table, double& cpuMs, double& gpuMs);
// The function of each operation variant, by CalibrationDataOps.
std::vector<CalibrationFunction> CalibrationFunctions();

// A test table of rows rows and one column of a type id.
using CalibrationTableMaker = std::function<std::unique_ptr<IO_Frad>(uint64_t rows, int32_t type)>;
// The generator's random table with the calibration seed.
std::unique_ptr<IO_Frad> MakeCalibrationTable(uint64_t rows, int32_t type);

class GpuCalibration {
public:
    explicit GpuCalibration(AppCore::ComputeManager& compute) : m_Compute(compute) {}

    // For each variant in order: the first ladder size at which the GPU time
    // is below the CPU time (each measured after a warm-up run), or the
    // largest size; stored in the table and printed
    // ("ComputeManager::Calibrate: <name> Crossover at  <rows> rows. CPU(..
    // ms) GPU(.. ms)", "Maxxed out at " when the ladder ran out). False when
    // asked to stop before the end.
    bool Calibrate(const std::vector<unsigned>& ladder, const std::vector<AppCore::CalibrationDataOps>& ops, int32_t type);
    // The numeric then the text ladder; the table becomes calibrated when
    // both are done. A std::system_error (the device layer's errors) marks
    // the calibration failed and leaves the table as it was. False unless
    // complete.
    bool Calibrate();

    std::vector<CalibrationFunction> m_Functions = CalibrationFunctions();
    CalibrationTableMaker m_MakeTable = MakeCalibrationTable;
    // Set from another thread to end the calibration between two steps.
    const std::atomic<bool>* m_Stop = nullptr;
    std::vector<unsigned> m_NumericLadder = {1000, 10000, 100000, 500000, 1000000, 5000000, 10000000};
    std::vector<unsigned> m_TextLadder = {1000, 10000, 50000, 100000, 500000, 1000000};

private:
    AppCore::ComputeManager& m_Compute;
};

// Runs the calibration and stores its outcome for this device in the hub's
// calibration file: the crossovers when complete, a failure mark when it
// failed (so the next start keeps the CPU without measuring again); nothing
// when stopped.
void CalibrateAndStore(GpuCalibration& calibration, AppCore::ComputeManager& compute, AppCore::AppDataIO& hub);

} // namespace Blocks
