// The search-box language of the data sheet: terms joined by the words AND or
// OR; comparisons with a number on numeric columns; plain terms (case-blind
// substrings) and patterns with *, ? and ~ on text columns.
#pragma once

#include "dataframe/ops/CEval.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SearchTerms {

// Comparison codes as ParseComparison reports them.
enum Code : int { Equal = 0, Less = 1, LessEqual = 2, Greater = 3, GreaterEqual = 4, NoComparison = -1 };

// "Must be all AND or all OR." when the operators differ; otherwise the
// joining operator ("OR" when there is none) in op.
bool JoiningOperator(const SearchTokens& tokens, std::string& op, std::string& error);

// A comparison term read for one numeric column. Integer columns compare
// exactly with the written number: a fraction never equals an integer cell,
// and < 7.9 is <= 7.
struct NumberTest {
    int Code = NoComparison;
    bool Never = false; // no cell can match
    __int128 Integer = 0;
    float Single = 0;
    double Double = 0;

    template <class T>
    bool Matches(T cell) const
    {
        if (Never || Code == NoComparison)
            return false;
        if constexpr (std::is_integral_v<T>)
            return Compare(static_cast<__int128>(cell), Integer);
        else if constexpr (sizeof(T) == 4)
            return Compare(cell, Single);
        else
            return Compare(cell, Double);
    }

private:
    template <class V>
    bool Compare(V a, V b) const
    {
        switch (Code) {
        case Equal: return a == b;
        case Less: return a < b;
        case LessEqual: return a <= b;
        case Greater: return a > b;
        case GreaterEqual: return a >= b;
        default: return false;
        }
    }
};

// Reads the number of a comparison for a column of the given base type: the
// longest leading decimal number (5-3 reads as 5). False when none can be
// read (empty, a lone sign or point, a leading point on an integer column)
// or the written value does not fit the column's type.
bool ReadNumber(const std::string& number, int code, int32_t base, NumberTest& out);

// True when the whole text matches the whole pattern: * any run, ? one byte,
// ~ makes the next byte literal and case-sensitive, letters match either case.
bool StringMatchWildcard(const std::string& pattern, const char* text, unsigned length);

// One term of a text search, prepared once before the rows are scanned.
class TextTerm {
public:
    explicit TextTerm(const std::string& term);
    bool IsPattern() const { return m_pattern; }
    bool Matches(const unsigned char* text, unsigned length) const;

private:
    std::string m_term;
    std::vector<unsigned char> m_weights; // plain terms: case-blind weights
    bool m_pattern = false;
};

// The terms of a text search joined by OR (orJoin) or AND; no terms: AND
// matches everything, OR nothing.
bool MatchTextTerms(const std::vector<TextTerm>& terms, bool orJoin, const unsigned char* text, unsigned length);

} // namespace SearchTerms
