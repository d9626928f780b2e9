// The value a FLOAT cell of an import holds: the converter stores it and the
// diagnostic asks whether it keeps the number the text wrote.
#pragma once

#include <cstdint>

namespace Blocks {

// A number's digits read as a FLOAT field is read: the integer part in
// single precision, a digit at a time; the fraction in double precision, each
// digit adding digit x s with s from 0.1 down by tenths; the value is the
// fraction made single plus the integer part. Two roundings in single
// precision: the value is not always the float nearest the number ("1.18"
// gives the float above it, whose shortest text is "1.1800001").
struct FloatDigits {
    float whole = 0;
    double part = 0;
    double scale = 0.1;

    void Integer(uint32_t digit) { whole = whole * 10 + static_cast<float>(digit); }
    void Fraction(uint32_t digit)
    {
        part += digit * scale;
        scale *= 0.1;
    }
    float Value(bool negative) const { return (static_cast<float>(part) + whole) * (negative ? -1.0f : 1.0f); }
};

// The FLOAT value of the number text [first, last): a '-' makes it negative,
// digits before the first '.' are its integer part, those after it the
// fraction; other bytes (a '+', quotes, digit groups) are passed over and an
// exponent ends the digits.
inline float FloatCellValue(const char* first, const char* last)
{
    FloatDigits digits;
    bool negative = false, fraction = false;
    for (const char* p = first; p < last; ++p) {
        const char c = *p;
        const uint32_t d = static_cast<uint8_t>(c - '0');
        if (d < 10)
            fraction ? digits.Fraction(d) : digits.Integer(d);
        else if (c == '.')
            fraction = true;
        else if (c == '-')
            negative = true;
        else if (c == 'e' || c == 'E')
            break;
    }
    return digits.Value(negative);
}

} // namespace Blocks
