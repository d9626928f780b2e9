// A table of text rows for the tests and benchmarks of how rows are cut into
// upload pieces by their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"

namespace tarvo::test {

// `columns` text columns whose cells are `width` bytes each for the first
// `bigRows` rows, and one byte for the `smallRows` after.
inline MiniFrad WideTextRows(int bigRows, int smallRows, size_t columns, size_t width)
{
    const std::string wide(width, 'x');
    std::vector<std::string> names;
    for (size_t c = 0; c < columns; ++c)
        names.push_back("T" + std::to_string(c));
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < bigRows + smallRows; ++r)
        rows.emplace_back(columns, r < bigRows ? wide : std::string("s"));
    return MiniFrad::GenMiniFrad("Wide", std::vector<int32_t>(columns, TypeText), rows, names);
}

} // namespace tarvo::test
