// What the column evaluators need of subsystems not built yet (the GPU
// compute manager with its crossover table and GPU evaluator, and the data
// sheet's filter pop-up): narrow interfaces those subsystems fill in, and the
// stand-ins used until they do. This is the one list of the stand-ins:
//   StandInGpuCompute   for AppCore::ComputeManager's crossover table:
//                       never calibrated, so the factory keeps every
//                       operation on the CPU; a GPU evaluator asked for
//                       directly is a CEvalGPU, which runs on the installed
//                       compute manager's kernels (the CPU without one).
//   StandInFilterPopup  for Blocks::FocusManager and the data sheet's column
//                       pop-up: there is no pop-up that could close or change
//                       its column, so a distinct-value list is always kept.
#pragma once

#include <cstdint>
#include <memory>

class CEval;

namespace CEvalSeams {

// The column operation variants the crossover table is kept for; the caller
// picks the text variant for a TEXT-kind column, else the numeric one.
enum CalibrationDataOps : int32_t {
    SortNumeric = 0,
    SortText = 1,
    DedupNumeric = 2,
    DedupText = 3,
    FilterExactMatchNumeric = 4,
    FilterExactMatchText = 5,
    FilterSearchText = 6,
    FilterUIListNumeric = 7,
    FilterUIListText = 8,
    ReduceNumeric = 9,
    CalibrationDataOpsCount = 10,
};

// The GPU side: the compute manager's crossover table and the GPU evaluator.
class GpuComputeLink {
public:
    virtual ~GpuComputeLink() = default;
    // The table may be used (m_Calibrated).
    virtual bool Calibrated() const = 0;
    // The crossover row count of a variant (m_Crossover).
    virtual uint32_t Crossover(CalibrationDataOps op) const = 0;
    // A new GPU evaluator, members at their initial values.
    virtual std::unique_ptr<CEval> MakeGpuEvaluator() const = 0;
};

// The data sheet's filter pop-up, read from a worker thread without a lock.
class FilterPopupLink {
public:
    virtual ~FilterPopupLink() = default;
    // The pop-up still holds the keyboard focus (focus type 25).
    virtual bool HasFocus() const = 0;
    // The column the pop-up targets; negative when any column is accepted.
    virtual int32_t TargetColumn() const = 0;
};

class StandInGpuCompute : public GpuComputeLink {
public:
    bool Calibrated() const override { return false; }
    uint32_t Crossover(CalibrationDataOps) const override { return 0; }
    std::unique_ptr<CEval> MakeGpuEvaluator() const override;
};

class StandInFilterPopup : public FilterPopupLink {
public:
    bool HasFocus() const override { return true; }
    int32_t TargetColumn() const override { return -1; }
};

// Installing null restores the stand-in. The installed object must outlive
// every evaluator that may read it.
void SetGpuCompute(const GpuComputeLink* link);
void SetFilterPopup(const FilterPopupLink* link);
const GpuComputeLink& GpuCompute();
const FilterPopupLink& FilterPopup();

} // namespace CEvalSeams
