// What the column evaluators need of subsystems not built yet (the data
// sheet's filter pop-up): narrow interfaces those subsystems fill in, and the
// stand-ins used until they do. This is the one list of the stand-ins:
//   StandInFilterPopup  for Blocks::FocusManager and the data sheet's column
//                       pop-up: there is no pop-up that could close or change
//                       its column, so a distinct-value list is always kept.
#pragma once

#include "data/values/ComputeOps.h"

#include <cstdint>

namespace CEvalSeams {

// The column operation variants of the compute manager's crossover table.
using CalibrationDataOps = AppCore::CalibrationDataOps;
inline constexpr int32_t CalibrationDataOpsCount = AppCore::CalibrationDataOpsCount;

// The data sheet's filter pop-up, read from a worker thread without a lock.
class FilterPopupLink {
public:
    virtual ~FilterPopupLink() = default;
    // The pop-up still holds the keyboard focus (focus type 25).
    virtual bool HasFocus() const = 0;
    // The column the pop-up targets; negative when any column is accepted.
    virtual int32_t TargetColumn() const = 0;
};

class StandInFilterPopup : public FilterPopupLink {
public:
    bool HasFocus() const override { return true; }
    int32_t TargetColumn() const override { return -1; }
};

// Installing null restores the stand-in. The installed object must outlive
// every evaluator that may read it.
void SetFilterPopup(const FilterPopupLink* link);
const FilterPopupLink& FilterPopup();

} // namespace CEvalSeams
