// FRADEVAL: aggregate kernels over one column of an in-memory dataframe,
// read in place from the column storage, on the caller's thread or split
// over plain threads, with the criterion predicates that select cells.
#pragma once

#include "data/frames/MiniFrad.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Conventions shared by every kernel:
//
// Element types and their instances: int (INT columns), long (BIGINT and
// date-time), float (FLOAT), double (BIGFLOAT and the other 8-byte floats),
// std::string (text columns). Integer kernels accumulate in a 64-bit signed
// integer (wrapping at 64 bits, never at 32), floating ones in double; the
// accumulator is the second template argument (SUM<int, long>,
// SUM<float, double>). The caller picks the instance from the column's base
// type and guarantees that it matches.
//
// Arguments: frame and column first; then the kernel's own; then, for the
// threaded kernels (names ending in _T), the thread count; then listLength
// and rowList last. listLength > 0 visits positions k = 0..listLength-1
// reading row rowList[k] (rows are the caller's guarantee); otherwise every
// row of the frame, position = row. A mask has one entry per position.
//
// Null cells (the column store's patterns, compared bit for bit: INT
// 0x80000000, BIGINT 0x8000000000000000, float and double all bits set, the
// one-byte text 0x00) never enter a sum, product, minimum, maximum or
// average. A numeric null cell never satisfies a criterion. A null text cell
// is seen by the criteria as the one-byte string "\0", which the text
// predicates read as the empty text, so it matches the empty criterion like
// a blank does. A text of length 0 is the empty text, not null.
//
// Results: false with the outputs untouched for a null frame. When no value
// takes part, sums and counts give 0 and true; PRODUCT, MIN, MAX, MINIF,
// MAXIF and their threaded forms give 0 and false ("no value": a caller
// combining several arguments skips it) instead of their neutral start
// value, which would be a wrong answer.
//
// Threads: the threaded kernels give exactly the results of the
// single-threaded ones for any thread count (floating sums are added in
// fixed blocks of rows, whatever the split), start one std::thread per range
// and join every thread before they return. A thread count below 1 is taken
// as 1.
namespace FRADEVAL {

template <typename T> using Predicate = bool (*)(const T& cell, const T& criterion);

// Calls visit(T{}) with the element type of a column's base type (int, long,
// float, double, and std::string for text when WithText); false, without a
// call, for any other base type.
template <bool WithText, typename Visit> bool WithElementType(int32_t base, Visit visit)
{
    switch (base) {
    case BaseInt: visit(int{}); return true;
    case BaseBigInt: visit(long{}); return true;
    case BaseFloat: visit(float{}); return true;
    case BaseBigFloat: visit(double{}); return true;
    case BaseText:
        if constexpr (WithText) {
            visit(std::string{});
            return true;
        }
        return false;
    default: return false;
    }
}

// ---- Conversions and matching ----

// FloatToDouble by printing the float's fixed-notation text with 6 decimals
// and reading it back (FloatToDouble's path for large magnitudes).
double FloatToDoubleThroughText(float value);

// The float rounded to 6 decimals through its fixed-notation text, read back
// as a double: 0.1f gives the double 0.1, magnitudes below 5e-7 give zero.
// The double null when the text does not read back.
inline double FloatToDouble(float value)
{
    // Below 2^24 a float times 10^6 is exact in a double (24 + 20 significant
    // bits); rounding that to a whole number (ties to even, as the exact
    // fixed text rounds; the sign kept, as "-0.000000" keeps it) and one
    // correctly rounded division give exactly what the text gives. Adding
    // and removing 1.5 * 2^52 rounds to a whole number in the default
    // rounding mode without a library call, for magnitudes below 2^51.
    const double wide = value;
    if (std::fabs(wide) < 16777216.0) {
        const double scaled = wide * 1e6;
        const double whole = (scaled + 0x1.8p52) - 0x1.8p52;
        return std::copysign(whole, scaled) / 1e6;
    }
    return FloatToDoubleThroughText(value);
}

// Spreadsheet wildcards over NUL-terminated bytes, case-sensitive: "?" one
// byte, "*" any run, "~" quotes a following "*", "?" or "~" (before any other
// byte, or at the end, it is a plain "~"). A star that is not the pattern's
// last byte needs at least one more text byte, so "a**" does not match "a"
// but matches "ab". Time grows with pattern length plus text length: each
// piece between stars is searched through its runs without "?", each run
// in linear time (only a text of near misses to a piece costs up to the
// text's length times the piece's over 64).
bool WildcardMatch(const char* pattern, const char* text);

// The 256 keys of case-blind containment: two bytes match when their keys
// are equal.
const unsigned char* CaseBlindKeys();

// ---- Criterion predicates (cell first) ----
// Numbers compare with the C++ operators (IEEE rules for NaN). Texts:
// ordering is the byte-wise std::string comparison; EqualTo is WildcardMatch
// with the criterion as the pattern; SearchContains is case-blind
// containment of the criterion (numbers through their shortest text).

template <typename T> bool EqualTo(const T& cell, const T& criterion);
template <typename T> bool NotEqualTo(const T& cell, const T& criterion);
template <typename T> bool LessThan(const T& cell, const T& criterion);
template <typename T> bool LessThanEqualTo(const T& cell, const T& criterion);
template <typename T> bool GreaterThan(const T& cell, const T& criterion);
template <typename T> bool GreaterThanEqualTo(const T& cell, const T& criterion);
template <typename T> bool SearchContains(const T& cell, const T& criterion);
template <> bool EqualTo<std::string>(const std::string& cell, const std::string& criterion);
template <> bool NotEqualTo<std::string>(const std::string& cell, const std::string& criterion);
template <> bool SearchContains<std::string>(const std::string& cell, const std::string& criterion);

// The predicate of an operator text: "<>", "<=", ">=", "*=" (contains), "<",
// ">"; any other text, "=" and "" included, gives EqualTo.
template <typename T> Predicate<T> CriteriaFunction(const std::string& op);

// ---- Single-threaded kernels ----

template <typename T, typename A> bool SUM(const MiniFrad* frame, int64_t column, A& sum, int64_t listLength,
                                           const uint32_t* rowList);
// Adds the non-null cells whose mask entry is true.
template <typename T, typename A> bool SUMIF(const MiniFrad* frame, int64_t column, A& sum, const bool* mask,
                                             int64_t listLength, const uint32_t* rowList);
template <typename T, typename A> bool PRODUCT(const MiniFrad* frame, int64_t column, A& product,
                                               int64_t listLength, const uint32_t* rowList);
// Floats are widened exactly; a NaN never replaces. False (output 0) for a
// frame with no rows or no value.
template <typename T, typename A> bool MIN(const MiniFrad* frame, int64_t column, A& minimum, int64_t listLength,
                                           const uint32_t* rowList);
template <typename T, typename A> bool MAX(const MiniFrad* frame, int64_t column, A& maximum, int64_t listLength,
                                           const uint32_t* rowList);
template <typename T, typename A> bool MINIF(const MiniFrad* frame, int64_t column, A& minimum, const bool* mask,
                                             int64_t listLength, const uint32_t* rowList);
template <typename T, typename A> bool MAXIF(const MiniFrad* frame, int64_t column, A& maximum, const bool* mask,
                                             int64_t listLength, const uint32_t* rowList);
// Greatest common divisor of the non-null cells, floats truncated toward
// zero. False for a frame with no rows, and at the first negative value (or a
// float that is NaN or beyond the 64-bit range), the output then holding the
// divisor of the values before it.
template <typename T> bool GCD(const MiniFrad* frame, int64_t column, int64_t& gcd, int64_t listLength,
                               const uint32_t* rowList);
// The texts of the non-null, non-empty cells, without separator.
template <typename T> bool CONCAT(const MiniFrad* frame, int64_t column, std::string& out, int64_t listLength,
                                  const uint32_t* rowList);
// Joins the cells with delimiter; null and empty cells are empty items,
// dropped with ignoreEmpty. started: out already holds items of an earlier
// call (it is then kept and a delimiter goes before the first new item).
// True when out holds at least one item.
template <typename T> bool TEXTJOIN(const MiniFrad* frame, int64_t column, const std::string& delimiter,
                                    std::string& out, bool started, bool ignoreEmpty, int64_t listLength,
                                    const uint32_t* rowList);
// Cells for which predicate(cell, criterion) holds.
template <typename T> bool COUNTIF(const MiniFrad* frame, int64_t column, int64_t& count, const Predicate<T>& predicate,
                                   const T& criterion, int64_t listLength, const uint32_t* rowList);
// Clears each true mask entry whose cell does not satisfy the criterion.
// Without a row list at most min(row count, maskLength) positions.
template <typename T> void MaskCriteriaAND(const MiniFrad* frame, int64_t column, int64_t maskLength, bool* mask,
                                           const Predicate<T>& predicate, const T& criterion, int64_t listLength,
                                           const uint32_t* rowList);

// Single-threaded forms of the counting kernels below (the same results).
template <typename T> bool AVERAGE(const MiniFrad* frame, int64_t column, double& sum, int64_t& count,
                                   int64_t listLength, const uint32_t* rowList);
template <typename T> bool COUNT(const MiniFrad* frame, int64_t column, int64_t& count, int64_t listLength,
                                 const uint32_t* rowList);
template <typename T> bool COUNTBLANK(const MiniFrad* frame, int64_t column, int64_t& count, int64_t listLength,
                                      const uint32_t* rowList);
template <typename T> bool COUNTBOOL(const MiniFrad* frame, int64_t column, uint64_t& trueCount,
                                     uint64_t& falseCount, int64_t listLength, const uint32_t* rowList);

// ---- Threaded kernels ----

// threads + 1 offsets splitting count positions: the first count % threads
// ranges one longer. (10, 3) -> 0, 4, 7, 10; threads < 1 -> just 0.
std::vector<uint64_t> GetRanges_T(uint64_t count, int64_t threads);

template <typename T, typename A> bool SUM_T(const MiniFrad* frame, int64_t column, A& sum, int32_t threads,
                                             int64_t listLength, const uint32_t* rowList);
// Sum (floats through FloatToDouble) and count of the non-null cells; for
// text the count of non-null cells and sum 0. The caller divides.
template <typename T> bool AVERAGE_T(const MiniFrad* frame, int64_t column, double& sum, int64_t& count,
                                     int32_t threads, int64_t listLength, const uint32_t* rowList);
// Non-null cells (for text, empty ones included).
template <typename T> bool COUNT_T(const MiniFrad* frame, int64_t column, int64_t& count, int32_t threads,
                                   int64_t listLength, const uint32_t* rowList);
// Null cells, and for text also empty ones.
template <typename T> bool COUNTBLANK_T(const MiniFrad* frame, int64_t column, int64_t& count, int32_t threads,
                                        int64_t listLength, const uint32_t* rowList);
template <typename T> bool COUNTIF_T(const MiniFrad* frame, int64_t column, int64_t& count,
                                     const Predicate<T>& predicate, const T& criterion, int32_t threads,
                                     int64_t listLength, const uint32_t* rowList);
template <typename T, typename A> bool MIN_T(const MiniFrad* frame, int64_t column, A& minimum, int32_t threads,
                                             int64_t listLength, const uint32_t* rowList);
template <typename T, typename A> bool MAX_T(const MiniFrad* frame, int64_t column, A& maximum, int32_t threads,
                                             int64_t listLength, const uint32_t* rowList);
// Numbers: non-zero (a non-null NaN included) is true, zero false. Texts:
// exactly "TRUE" or "FALSE"; other cells are ignored.
template <typename T> bool COUNTBOOL_T(const MiniFrad* frame, int64_t column, uint64_t& trueCount,
                                       uint64_t& falseCount, int32_t threads, int64_t listLength,
                                       const uint32_t* rowList);
template <typename T> void MaskCriteriaAND_T(const MiniFrad* frame, int64_t column, int64_t maskLength, bool* mask,
                                             const Predicate<T>& predicate, const T& criterion, int32_t threads,
                                             int64_t listLength, const uint32_t* rowList);

} // namespace FRADEVAL
