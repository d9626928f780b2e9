// Column letters and row digits of reference texts turned into indexes.
#include "sheets/tiles/SheetFormula.h"
#include "core/basics/Report.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Blocks {

namespace {

// Turns reference texts into numbers in two ways: letters are summed in base 26 by ColumnNumber
// and made 0-based by ColumnIndex, while digits go through std::from_chars. The STR_ functions
// differ mainly in where they cut the text before handing on the pieces; STR_A1ToPy, for one,
// splits at the first digit and passes the tail to STR_GetRowIndex. No state is kept between
// calls, so their order does not matter.
int32_t ClampToInt32(double value)
{
    // Both limits are tested before the cast, because converting a double outside the int32_t
    // range is undefined.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The base-26 rule every member shares; the sum is kept in floating point so
// a long text saturates instead of overflowing.
int32_t ColumnNumber(const std::string& column)
{
    double total = 0;
    const size_t size = column.size();
    for (size_t i = 0; i < size; ++i) {
        // Reads from the last character, so i is also the power of 26: in "AB", B gives 2 and A
        // gives 26, 28 in all. toupper needs the unsigned char cast for bytes above 127.
        const int code = std::toupper(static_cast<unsigned char>(column[size - 1 - i])) - 64;
        total += static_cast<double>(code) * std::pow(26.0, static_cast<double>(i));
    }
    return ClampToInt32(total);
}

int32_t ColumnIndex(const std::string& column)
{
    if (column.empty())
        return -1;
    const int32_t number = ColumnNumber(column);
    // The clamped minimum stays as it is, since subtracting 1 from it would overflow.
    return number == std::numeric_limits<int32_t>::min() ? number : number - 1;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsFormulaDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int32_t STR_A1ColumnToInt(std::string text) { return ColumnNumber(text); }

int32_t STR_GetColumnIndex(std::string text)
{
    size_t end = 0;
    while (end < text.size() && IsAsciiLetter(text[end]))
        ++end;
    return ColumnIndex(text.substr(0, end));
}

int32_t STR_GetRowIndex(std::string text)
{
    std::string digits;
    // Digits are joined across whatever lies between them: "A1B2" reads as 12 and gives row index
    // 11.
    for (char c : text)
        if (IsFormulaDigit(c))
            digits += c;
    int64_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
        Report::Warning("int is out of range");
        return 0;
    }
    if (number <= 1)
        return 0;
    return number - 1 > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                             : static_cast<int32_t>(number - 1);
}

std::pair<int32_t, int32_t> STR_A1ToPy(std::string text)
{
    size_t firstDigit = 0;
    while (firstDigit < text.size() && !IsFormulaDigit(text[firstDigit]))
        ++firstDigit;
    return {ColumnIndex(text.substr(0, firstDigit)), STR_GetRowIndex(text.substr(firstDigit))};
}

DfColumnRef STR_ParseDfCol(std::string text)
{
    DfColumnRef result;
    std::string digits;
    std::string column;
    bool inColumn = false;
    // "Q3"!B:C gives Name Q3, Number 3 and Column 1; only the first "!" switches to the column.
    for (char c : text) {
        if (c == '"')
            continue;
        if (!inColumn) {
            if (c == '!') {
                inColumn = true;
                continue;
            }
            result.Name += c;
            if (IsFormulaDigit(c))
                digits += c;
        } else {
            if (c == ':')
                break;
            column += c;
        }
    }
    result.Column = ColumnIndex(column);
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    result.Number = (ec == std::errc{} && end == digits.data() + digits.size()) ? number : 0;
    return result;
}

DfColumnRef STR_ParseFileCol(std::string text) { return STR_ParseDfCol(std::move(text)); }

} // namespace Blocks
