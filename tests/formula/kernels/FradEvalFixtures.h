// One-column frames for the column kernel tests: numbers written cell by
// cell (nulls as the store's patterns), texts with null and empty cells.
#pragma once

#include "data/frames/MiniFrad.h"
#include "formula/kernels/FradEval.h"

#include <bit>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace fe_test {

// Any T other than int, long or float falls to the last branch and is typed TypeBigFloat.
// Null<T>() branches the same way, so a column's type and its null pattern stay paired.
template <typename T> constexpr int32_t TypeOf()
{
    if constexpr (std::is_same_v<T, int>)
        return TypeInt;
    else if constexpr (std::is_same_v<T, long>)
        return TypeBigInt;
    else if constexpr (std::is_same_v<T, float>)
        return TypeFloat;
    else
        return TypeBigFloat;
}

template <typename T> T Null()
{
    if constexpr (std::is_same_v<T, int>)
        return _null_value_int;
    else if constexpr (std::is_same_v<T, long>)
        return _null_value_bigint;
    else if constexpr (std::is_same_v<T, float>)
        return _null_value_float;
    else
        return _null_value_bigfloat;
}

template <typename T> T NaN() { return std::numeric_limits<T>::quiet_NaN(); }

// Makes one row per element, with the values in column 0. A null has to be passed as Null<T>(),
// since the cells are plain T.
template <typename T> MiniFrad Column(const std::vector<T>& cells)
{
    MiniFrad frame;
    frame.New("t");
    frame.Set(static_cast<int64_t>(cells.size()), {"c"}, {TypeOf<T>()}, {});
    for (size_t r = 0; r < cells.size(); ++r)
        MiniFradCell::Store<T>(frame.GetCTilePtr(static_cast<int64_t>(r), 0, 0), cells[r]);
    return frame;
}

// std::nullopt is the null text cell.
using Text = std::optional<std::string>;
inline MiniFrad TextColumn(const std::vector<Text>& cells)
{
    std::vector<std::vector<std::string>> rows;
    // A null becomes a row with no cells, an empty text a row holding one empty string, which
    // keeps the two apart: {nullopt, ""} gives {{}, {""}}.
    for (const Text& c : cells)
        rows.push_back(c ? std::vector<std::string>{*c} : std::vector<std::string>{});
    return MiniFrad::GenMiniFrad("t", {TypeText}, rows, {"c"});
}

// Floating values compare by bit pattern, so a NaN equals itself and 0.0 differs from -0.0. That
// lets a null be recognised even where its pattern is a NaN.
template <typename T> bool SameBits(T a, T b)
{
    if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    else if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    else
        return a == b;
}

} // namespace fe_test
