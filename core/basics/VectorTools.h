// MLib templates on vectors and character ranges: reorder by an index list,
// sorted de-duplication, bounded text-to-number conversion and printing.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fast_float/fast_float.h>

#include "core/basics/Report.h"

namespace MLib {

// Gathers by index: afterwards values[k] holds what values[order[k]] held,
// for the first values.size() entries of order. Works by following cycles
// with swaps (one bit per element, no copy). An order that is shorter than
// values or is not a permutation of 0..n-1 leaves values unchanged.
template <typename T>
void MApplyPermutationInPlace(std::vector<T>& values, const std::vector<uint64_t>& order)
{
    const uint64_t n = values.size();
    if (n == 0 || order.size() < n)
        return;
    std::vector<bool> placed(n, false);
    for (uint64_t i = 0; i < n; ++i) {
        if (order[i] >= n || placed[order[i]])
            return;
        placed[order[i]] = true;
    }
    placed.assign(n, false);
    for (uint64_t i = 0; i < n; ++i) {
        if (placed[i])
            continue;
        placed[i] = true;
        uint64_t cur = i;
        for (uint64_t j = order[i]; j != i; j = order[j]) {
            using std::swap;
            swap(values[cur], values[j]);
            placed[j] = true;
            cur = j;
        }
    }
}

// Sorts ascending and keeps one of each value (first-occurrence order is lost).
template <typename T>
void MDedupVector(std::vector<T>& values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Base-10 integer from text[0..length): digits with an optional '-' for
// signed types. A value that was read and fits is stored in out even when
// characters remain; true only when all length characters were used.
// Internal linkage: each source file compiles its own copy.
template <typename T>
static bool MConvertCharsToINT(T* out, const char* text, uint64_t length)
{
    T value{};
    auto res = std::from_chars(text, text + length, value);
    if (res.ec != std::errc())
        return false;
    *out = value;
    return res.ptr == text + length;
}

// Floating-point number from text[0..length) in fixed or scientific form
// with '.' as decimal point (fast_float's rules). A number read from a
// leading part is stored; true only when the whole range was the number.
template <typename T>
static bool MConvertCharsToFLT(T* out, const char* text, uint64_t length)
{
    fast_float::parse_options options{fast_float::chars_format::general, '.'};
    auto res = fast_float::from_chars_advanced(text, text + length, *out, options);
    return res.ec == std::errc() && res.ptr == text + length;
}

// As above, but out becomes fallback whenever the whole range was not a number.
template <typename T>
static void MConvertCharsToFLT(T* out, const char* text, uint64_t length, const T& fallback)
{
    if (!MConvertCharsToFLT(out, text, length))
        *out = fallback;
}

// Reports "{ v1, v2 }" at the debug level (a developer's look at a list).
// Numbers are written with to_chars so no locale groups or changes them.
template <typename T>
void MLogVector(const std::vector<T>& values)
{
    std::string text = "{ ";
    char buf[64];
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ", ";
        auto res = std::to_chars(buf, buf + sizeof(buf), values[i]);
        text.append(buf, res.ptr);
    }
    text += " }";
    Report::Debug(text);
}

} // namespace MLib
