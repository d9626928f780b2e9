// The column operation variants the CPU-or-GPU crossover table is kept for,
// and their display names: what the column evaluators and the compute manager
// both name, so it lies below either.
#pragma once

#include <array>
#include <cstdint>

namespace AppCore {

// The caller picks the text variant for a TEXT-kind column, else the numeric one.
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

// 26 characters each, so printed lines align; also the keys of the
// calibration file.
inline constexpr std::array<const char*, CalibrationDataOpsCount> CalibrationOpNames = {
    "Sort (numeric)            ", "Sort (text)               ", "Dedup (numeric)           ", "Dedup (text)              ",
    "FilterExactMatch (numeric)", "FilterExactMatch (text)   ", "FilterSearch (text)       ", "FilterUIList (numeric)    ",
    "FilterUIList (text)       ", "Reduce (numeric)          "};

} // namespace AppCore
