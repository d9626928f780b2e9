// IO_Tools: readers of single cells in the dataframe cell layout, the
// spreadsheet column letters (A, B, ..., ZZ, AAA) and the character classes
// of date-time detection.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace IO_Tools {

// Each reader writes its out value in every case (null values included), so
// the raw value may be used after a false result. Cells are little-endian and
// need not be aligned.
bool ParseINT(const void* cell, int32_t& out);        // false for 0x80000000
bool ParseBIGINT(const void* cell, int64_t& out);     // false for 0x8000000000000000
bool ParseFLOAT(const void* cell, float& out);        // false when all 4 bytes are 0xFF
bool ParseBIGFLOAT(const void* cell, double& out);    // false when all 8 bytes are 0xFF
bool ParseTEXTOffset(const void* cell, uint64_t& out); // always true
bool ParseTEXTSize(const void* lengthWord, uint16_t& out); // false for length 0 (the empty text)

// A numeric cell of the column type as double; false for a null value (out
// still written). For the NULL and TEXT base types and unknown type ids the
// result is false and out is untouched.
bool ParseToDouble(const void* cell, int32_t typeId, double& out);

// Bijective base 26: 1 -> "A", 27 -> "AA", 16384 -> "XFD"; 0 or less -> "".
std::string GetA1ColumnName(int64_t column);
// The inverse, case-insensitive; "" -> 0. Other characters are not rejected;
// names of more than six letters leave the 32-bit range.
int32_t A1ColumnToInt(std::string letters);

} // namespace IO_Tools

// Character classes for date-time detection, one bit per class.
enum BmClass : uint8_t {
    bm_digit = 0x01,
    bm_digit_sign = 0x02,   // digits, '+', '-'
    bm_digit_point = 0x04,  // digits, '.'
    bm_line_end = 0x08,     // '\n', '\r'
    bm_comma_end = 0x10,    // ',' and line ends
    bm_field_end = 0x20,    // the zero byte, ',' and line ends
    bm_date_sep = 0x40,     // '-', '/'
};
extern const std::array<uint8_t, 256> bm_table;
