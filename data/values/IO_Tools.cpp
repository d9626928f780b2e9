// Cell readers, column letters and the date-time character classes.
#include "data/values/IO_Tools.h"

#include "data/values/ColumnTypes.h"

#include <algorithm>
#include <cstring>

namespace IO_Tools {

namespace {
// Copying through memcpy lets a cell start at any address; dereferencing a cast pointer would be
// undefined for an unaligned one. T must be trivially copyable.
template <class T> T Load(const void* cell)
{
    T value;
    std::memcpy(&value, cell, sizeof(T));
    return value;
}
} // namespace

bool ParseINT(const void* cell, int32_t& out)
{
    out = Load<int32_t>(cell);
    return out != _null_value_int;
}

bool ParseBIGINT(const void* cell, int64_t& out)
{
    out = Load<int64_t>(cell);
    return out != _null_value_bigint;
}

bool ParseFLOAT(const void* cell, float& out)
{
    out = Load<float>(cell);
    // The null test compares bits because a pattern of all ones is a NaN, which is unequal to
    // everything, itself included. A NaN with other bits counts as a value.
    return Load<uint32_t>(cell) != _null_value_float_bits;
}

bool ParseBIGFLOAT(const void* cell, double& out)
{
    out = Load<double>(cell);
    return Load<uint64_t>(cell) != _null_value_bigfloat_bits;
}

bool ParseTEXTOffset(const void* cell, uint64_t& out)
{
    out = Load<uint64_t>(cell);
    return true;
}

bool ParseTEXTSize(const void* lengthWord, uint16_t& out)
{
    out = Load<uint16_t>(lengthWord);
    return out != 0;
}

bool ParseToDouble(const void* cell, int32_t typeId, double& out)
{
    switch (ColumnBaseTypeOf(typeId)) {
    case BaseInt: {
        int32_t v;
        bool ok = ParseINT(cell, v);
        out = v;
        return ok;
    }
    case BaseBigInt: {
        int64_t v;
        bool ok = ParseBIGINT(cell, v);
        // A double has 53 significant bits, so larger integers are rounded: 9007199254740993
        // becomes 9007199254740992.
        out = static_cast<double>(v);
        return ok;
    }
    case BaseFloat: {
        float v;
        bool ok = ParseFLOAT(cell, v);
        out = v;
        return ok;
    }
    case BaseBigFloat:
        return ParseBIGFLOAT(cell, out);
    default:
        return false;
    }
}

std::string GetA1ColumnName(int64_t column)
{
    std::string letters;
    while (column > 0) {
        int64_t r = column % 26;
        column /= 26;
        // There is no zero digit, so remainder 0 is written as Z and one is borrowed from the next
        // position. For 52, the remainder is 0 and the quotient 2; Z is written, the quotient
        // drops to 1 and gives A, hence "AZ".
        if (r == 0) {
            letters += 'Z';
            --column;
        } else {
            letters += static_cast<char>('@' + r);
        }
    }
    // The loop produces the last letter first.
    std::reverse(letters.begin(), letters.end());
    return letters;
}

int32_t A1ColumnToInt(std::string letters)
{
    // Unsigned arithmetic wraps instead of overflowing for over-long names.
    uint64_t sum = 0;
    uint64_t power = 1;
    for (size_t i = letters.size(); i-- > 0;) {
        const unsigned char ch = static_cast<unsigned char>(letters[i]);
        // A and a both give 1. "XFD" sums to 4 + 6 * 26 + 24 * 676 = 16384.
        const uint64_t digit = static_cast<uint64_t>((ch >= 'a' && ch <= 'z') ? ch - 32 : ch) - 64;
        sum += digit * power;
        power *= 26;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(sum));
}

} // namespace IO_Tools

namespace {
constexpr std::array<uint8_t, 256> MakeBmTable()
{
    std::array<uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[c] |= bm_digit | bm_digit_sign | bm_digit_point;
    table['+'] |= bm_digit_sign;
    table['-'] |= bm_digit_sign | bm_date_sep;
    table['.'] |= bm_digit_point;
    table['\n'] |= bm_line_end | bm_comma_end | bm_field_end;
    table['\r'] |= bm_line_end | bm_comma_end | bm_field_end;
    table[','] |= bm_comma_end | bm_field_end;
    // The zero byte ends a field but has neither the comma nor the line class.
    table[0] |= bm_field_end;
    table['/'] |= bm_date_sep;
    return table;
}
} // namespace

// The initializer is a constant expression, so the table is filled before any dynamic initializer
// runs. Index it with an unsigned byte; a negative char would fall outside.
const std::array<uint8_t, 256> bm_table = MakeBmTable();
