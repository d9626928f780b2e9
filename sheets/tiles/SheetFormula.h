// Column and row reference texts to numbers: column letters, the digits of a
// cell reference, whole A1 cells and "name!column" dataframe references.
// None of these fails: malformed text gives the documented fallback values.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Blocks {

// A dataframe column reference such as Sales!B or "Q3"!B:C.
struct DfColumnRef {
    std::string Name;
    int32_t Column = -1; // 0-based index of the column letters, -1 without any
    int32_t Number = 0;  // the digits of the name read as one number, 0 without any
};

// Column number, 1-based: A is 1, AA is 27; an empty text gives 0. Any byte
// counts as its upper-case code minus 64, so "$" is -28. Texts too long for a
// 32-bit result are clamped rather than wrapped.
int32_t STR_A1ColumnToInt(std::string text);
// Column index, 0-based, of the leading run of ASCII letters; -1 without one.
int32_t STR_GetColumnIndex(std::string text);
// Row index, 0-based, of all the decimal digits of the text read as one
// number, never below 0. Without a usable number it prints
// "int is out of range" and gives 0.
int32_t STR_GetRowIndex(std::string text);
// (column index, row index) of an A1 cell text: the column from every byte
// before the first digit (-1 when there is none), the row from the rest.
std::pair<int32_t, int32_t> STR_A1ToPy(std::string text);
// Splits name, "!", column letters; double quotes are skipped and ":" ends
// the column.
DfColumnRef STR_ParseDfCol(std::string text);
DfColumnRef STR_ParseFileCol(std::string text);

} // namespace Blocks
