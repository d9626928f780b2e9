// The median of a bench's per-iteration figures (0 for none): a ratio
// measured each iteration beside its limit, told by its middle value, which
// one disturbed iteration does not move.
#pragma once

#include <algorithm>
#include <vector>

inline double BenchMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
