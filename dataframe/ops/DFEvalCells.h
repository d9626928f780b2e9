// How the table operations read and write a table's column: the cells of
// one column as one block (texts: the offsets, then the lengths), the null
// cells of each storage kind, unaligned loads and stores.
#pragma once

#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/columns/Collation.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace DFEvalCells {

struct Column {
    int32_t Base = 0;          // storage kind; 0 for a column out of range
    int32_t Type = -1;
    char* Cells = nullptr;     // row 0's cell (text: heap offset)
    int32_t Stride = 0;
    char* Lengths = nullptr;   // text lengths, 2 bytes per row
};

inline Column ColumnOf(const MiniFrad& t, int64_t col)
{
    Column c;
    if (col < 0 || col >= t.NbCols || t.NbRows < 1 || !t.cTile)
        return c;
    c.Base = t.BaseType(col);
    c.Type = t.ColTypes[col];
    c.Cells = t.cTile + t.NbRows * t.ColOffsets[col];
    c.Stride = t.ColStride[col];
    if (c.Base == BaseText)
        c.Lengths = c.Cells + t.NbRows * MiniFrad::TextStride[0];
    return c;
}

inline EvalCore::TextCells TextsOf(const MiniFrad& t, const Column& c)
{
    EvalCore::TextCells texts;
    texts.Heap = reinterpret_cast<const unsigned char*>(t.cMint);
    texts.HeapSize = t.cMint ? t.cMintSize : 0;
    texts.Offsets = reinterpret_cast<const unsigned char*>(c.Cells);
    texts.Lengths = reinterpret_cast<const unsigned char*>(c.Lengths);
    return texts;
}

template <class T> inline T Load(const char* p, uint64_t i)
{
    T v;
    std::memcpy(&v, p + i * sizeof(T), sizeof(T));
    return v;
}
template <class T> inline void Store(char* p, uint64_t i, T v) { std::memcpy(p + i * sizeof(T), &v, sizeof(T)); }

inline bool IsNull(int32_t v) { return v == _null_value_int; }
inline bool IsNull(int64_t v) { return v == _null_value_bigint; }
inline bool IsNull(float v) { return std::bit_cast<uint32_t>(v) == _null_value_float_bits; }
inline bool IsNull(double v) { return std::bit_cast<uint64_t>(v) == _null_value_bigfloat_bits; }
// The null text (one zero byte) and the empty text hold no value.
inline bool TextHoldsValue(const unsigned char* bytes, uint16_t length)
{
    return length > 1 || (length == 1 && bytes[0] != 0);
}

// The null cell of a fixed-width storage kind, written over count cells.
void FillNull(char* cells, int32_t base, uint64_t count);

inline bool IsNumericType(int32_t type) { return IsColumnTypeId(type) && column_types_lookup[type].IsNumeric; }

// Output type of an aggregate ("COUNT", "SUM", "AVERAGE") of a column of
// the source type: counts are BIG INT; sums BIG INT for integers and BIG
// FLOAT otherwise (date-times as Excel serial days); means BIG FLOAT, or
// DATETIME for date-times.
int32_t AggregateType(const std::string& op, int32_t sourceType);

// What a group-by or pivot reports when integer sums left the int64 range.
std::string OverflowMessage(uint64_t cells, const std::string& columns);

// Cell type per storage kind: int32, int64, float, double.
template <int32_t Base> struct CellOf;
template <> struct CellOf<BaseInt> { using type = int32_t; };
template <> struct CellOf<BaseBigInt> { using type = int64_t; };
template <> struct CellOf<BaseFloat> { using type = float; };
template <> struct CellOf<BaseBigFloat> { using type = double; };

// Calls f(T{}) with T the cell type of a numeric storage kind; false for
// any other kind.
template <class F> bool WithCellType(int32_t base, F&& f)
{
    switch (base) {
    case BaseInt: f(int32_t{}); return true;
    case BaseBigInt: f(int64_t{}); return true;
    case BaseFloat: f(float{}); return true;
    case BaseBigFloat: f(double{}); return true;
    default: return false;
    }
}

} // namespace DFEvalCells
