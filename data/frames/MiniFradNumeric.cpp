// Numeric columns of an in-memory table copied into plain int64 or double buffers.
#include "data/frames/MiniFrad.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// Floats truncate toward zero into int64; NaN (the float nulls) and values
// outside the int64 range give the smallest int64.
template <typename V, typename S>
V Convert(S value)
{
    if constexpr (std::is_same_v<V, double> || std::is_integral_v<S>) {
        return static_cast<V>(value);
    } else {
        const double d = static_cast<double>(value);
        if (std::isnan(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return INT64_MIN;
        return static_cast<int64_t>(d);
    }
}

// S is the stored cell type, Bits the unsigned type its null pattern is compared in.
template <typename V, typename S, typename Bits>
void CopyColumn(const MiniFrad& table, V* dst, uint64_t& written, int64_t col, bool skipNulls, int64_t count,
                const uint32_t* rows, Bits nullBits)
{
    const bool listed = count >= 1 && rows;
    const int64_t taken = count < 1 ? table.NbRows : std::min<int64_t>(count, table.NbRows);
    uint64_t next = 0;
    for (int64_t k = 0; k < taken; ++k) {
        const int64_t row = listed ? static_cast<int64_t>(rows[k]) : k;
        const char* cell = table.GetCTilePtr(row, col);
        if (!cell)
            continue; // a listed row outside the table
        if (skipNulls && MiniFradCell::Load<Bits>(cell) == nullBits)
            continue;
        dst[skipNulls ? next : static_cast<uint64_t>(k)] = Convert<V>(MiniFradCell::Load<S>(cell));
        ++next;
        ++written;
    }
}

} // namespace

template <typename V>
bool MiniFrad::NumericColumnToBuffer(V* dst, uint64_t& written, int64_t col, bool skipNulls, int64_t count,
                                     const uint32_t* rows) const
{
    if (col < 0 || col >= NbCols || col >= static_cast<int64_t>(ColTypes.size()) || !IsColumnTypeId(ColTypes[col]) ||
        !column_types_lookup[ColTypes[col]].IsNumeric)
        return false;
    switch (BaseType(col)) {
    case BaseInt:
        CopyColumn<V, int32_t, uint32_t>(*this, dst, written, col, skipNulls, count, rows,
                                          static_cast<uint32_t>(_null_value_int));
        return true;
    case BaseBigInt:
        CopyColumn<V, int64_t, uint64_t>(*this, dst, written, col, skipNulls, count, rows,
                                          static_cast<uint64_t>(_null_value_bigint));
        return true;
    case BaseFloat:
        CopyColumn<V, float, uint32_t>(*this, dst, written, col, skipNulls, count, rows, _null_value_float_bits);
        return true;
    case BaseBigFloat:
        CopyColumn<V, double, uint64_t>(*this, dst, written, col, skipNulls, count, rows, _null_value_bigfloat_bits);
        return true;
    default:
        return false;
    }
}

template bool MiniFrad::NumericColumnToBuffer<long>(long*, uint64_t&, int64_t, bool, int64_t, const uint32_t*) const;
template bool MiniFrad::NumericColumnToBuffer<double>(double*, uint64_t&, int64_t, bool, int64_t,
                                                      const uint32_t*) const;
