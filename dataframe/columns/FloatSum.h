// The exact sum of 4-byte floats, rounded once to a double at the end: the
// same whatever the order of the values, so a sum split over threads or
// pieces equals the sum of one thread in table order, and no addition loses
// the small values beside large ones.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace EvalCore {

// Every finite float is a 24-bit integer times 2^(e - 150) (e the biased
// exponent, 1 for the subnormals), an integer of units of 2^-149 up to 277
// bits long. Limb j holds the values whose e - 1 lies in [64j, 64j + 64),
// shifted by (e - 1) mod 64: at most 87 bits each, so a limb takes 2^40
// values before it could overflow. The fifth word notes infinities and
// not-a-numbers, which the limbs cannot hold.
struct FloatSum {
    static constexpr unsigned kWords = 5;
    enum : unsigned { kPlusInfinity = 1, kMinusInfinity = 2, kNotANumber = 4 };

    // The word Add changes for v: a limb, or the fifth for an infinity or a
    // not-a-number. A caller adding many values at scattered sums asks the
    // memory for that word ahead.
    static unsigned WordOf(float v)
    {
        const unsigned e = (std::bit_cast<uint32_t>(v) >> 23) & 255;
        return e == 255 ? 4 : (e == 0 ? 0 : e - 1) >> 6;
    }

    static void Add(__int128* words, float v)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        const unsigned e = (bits >> 23) & 255;
        const uint32_t fraction = bits & 0x7FFFFF;
        if (e == 255) {
            words[4] |= fraction ? kNotANumber : (bits >> 31) ? kMinusInfinity : kPlusInfinity;
            return;
        }
        const unsigned scale = e == 0 ? 0 : e - 1;
        const __int128 units = __int128(e == 0 ? fraction : fraction | 0x800000) << (scale & 63);
        words[scale >> 6] += (bits >> 31) ? -units : units;
    }

    static void Join(__int128* into, const __int128* from)
    {
        for (unsigned j = 0; j < 4; ++j)
            into[j] += from[j];
        into[4] |= from[4];
    }

    // The sum rounded to the nearest double, ties to even; +0 for no values
    // or values that cancel.
    static double Value(const __int128* words)
    {
        const unsigned special = static_cast<unsigned>(words[4]);
        if ((special & kNotANumber) || (special & (kPlusInfinity | kMinusInfinity)) == (kPlusInfinity | kMinusInfinity))
            return std::numeric_limits<double>::quiet_NaN();
        if (special)
            return special & kPlusInfinity ? std::numeric_limits<double>::infinity()
                                           : -std::numeric_limits<double>::infinity();
        // The limbs joined into one two's-complement integer of 6 words.
        uint64_t total[6] = {};
        for (unsigned j = 0; j < 4; ++j) {
            const unsigned __int128 limb = static_cast<unsigned __int128>(words[j]);
            const uint64_t fill = words[j] < 0 ? ~uint64_t(0) : 0;
            const uint64_t parts[2] = {static_cast<uint64_t>(limb), static_cast<uint64_t>(limb >> 64)};
            unsigned carry = 0;
            for (unsigned k = j; k < 6; ++k) {
                const uint64_t add = k - j < 2 ? parts[k - j] : fill;
                const unsigned __int128 s = (unsigned __int128)total[k] + add + carry;
                total[k] = static_cast<uint64_t>(s);
                carry = static_cast<unsigned>(s >> 64);
            }
        }
        const bool negative = total[5] >> 63;
        if (negative) {
            unsigned carry = 1;
            for (uint64_t& word : total) {
                const unsigned __int128 s = (unsigned __int128)(~word) + carry;
                word = static_cast<uint64_t>(s);
                carry = static_cast<unsigned>(s >> 64);
            }
        }
        int top = -1;
        for (int k = 5; k >= 0 && top < 0; --k)
            if (total[k])
                top = k * 64 + 63 - std::countl_zero(total[k]);
        if (top < 0)
            return 0.0;
        // The 64 bits from the top one down, and whether any bit below them is set.
        const int low = top - 63;
        uint64_t head = 0;
        bool sticky = false;
        if (low < 0) {
            head = total[0] << -low;
        } else {
            const int word = low >> 6, shift = low & 63;
            head = total[word] >> shift;
            if (shift && word + 1 < 6)
                head |= total[word + 1] << (64 - shift);
            sticky = shift && (total[word] & ((uint64_t(1) << shift) - 1));
            for (int k = 0; k < word && !sticky; ++k)
                sticky = total[k] != 0;
        }
        uint64_t mantissa = head >> 11;
        const uint64_t rest = head & 0x7FF;
        if (rest > 0x400 || (rest == 0x400 && (sticky || (mantissa & 1))))
            ++mantissa;
        const double magnitude = std::ldexp(static_cast<double>(mantissa), low + 11 - 149);
        return negative ? -magnitude : magnitude;
    }
};

} // namespace EvalCore
