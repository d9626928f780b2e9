// The value a FLOAT cell of an import holds: the converter stores it and the
// diagnostic asks whether it keeps the number the text wrote.
#pragma once

#include <array>
#include <cstdint>

namespace Blocks {

// A number's digits read as a FLOAT field is read: the integer part in
// single precision, a digit at a time; the fraction in double precision, each
// digit adding digit x s with s from 0.1 down by tenths; the value is the
// fraction made single plus the integer part. Two roundings in single
// precision: the value is not always the float nearest the number ("1.18"
// gives the float above it, whose shortest text is "1.1800001").
inline constexpr std::array<double, 24> kFractionScales = [] {
    std::array<double, 24> scales{};
    double scale = 0.1;
    for (double& s : scales) {
        s = scale;
        scale *= 0.1;
    }
    return scales;
}();

struct FloatDigits {
    // While the integer part stays below 2^24 every step of its sum is
    // exact: it is summed as an integer and made single once.
    uint32_t exact = 0;
    bool large = false;
    float whole = 0;
    double part = 0;
    uint32_t places = 0;

    // The scale of the fraction's digit at place (0 the first): 0.1, then
    // each the one before times 0.1.
    static double Scale(uint32_t place)
    {
        if (place < kFractionScales.size())
            return kFractionScales[place];
        double scale = kFractionScales.back();
        for (uint32_t i = static_cast<uint32_t>(kFractionScales.size()) - 1; i < place; ++i)
            scale *= 0.1;
        return scale;
    }

    void Integer(uint32_t digit)
    {
        if (!large) {
            const uint64_t next = uint64_t(exact) * 10 + digit;
            if (next < (uint64_t(1) << 24)) {
                exact = static_cast<uint32_t>(next);
                return;
            }
            large = true;
            whole = static_cast<float>(exact);
        }
        whole = whole * 10 + static_cast<float>(digit);
    }
    void Fraction(uint32_t digit) { part += digit * Scale(places++); }
    float Value(bool negative) const
    {
        const float integer = large ? whole : static_cast<float>(exact);
        return (static_cast<float>(part) + integer) * (negative ? -1.0f : 1.0f);
    }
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
