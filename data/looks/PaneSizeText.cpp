// Size texts of dashboard panes.
#include "data/looks/PaneSizeText.h"

#include <charconv>
#include <cmath>
#include <fast_float/fast_float.h>
#include <system_error>

#include "core/basics/StringLib.h"

namespace PaneSizeText {

// Nothing is skipped, so a space or a unit, as in "12px", makes the text no number.
bool IsNumber(const std::string& text)
{
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the point count together: "5." and ".5" pass, while "." and "-"
    // fail.
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// The value is written only on success, so a caller's default survives a refused text.
bool ReadNumber(const std::string& text, float& value)
{
    if (!IsNumber(text))
        return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a leading minus but no plus. IsNumber has ensured a digit, so the text is
    // not empty here.
    if (*first == '+')
        ++first;
    float read = 0.0f;
    auto result = fast_float::from_chars(first, last, read);
    // Past the 32-bit range a text reads as infinity, which no length can be.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool HasPercent(const std::string& text) { return text.find('%') != std::string::npos; }

// Drops each percent sign wherever it stands, just as HasPercent finds one at any place.
std::string WithoutPercent(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '%')
            out += c;
    return out;
}

std::string NumberText(double value, bool round)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so the buffer holds every finite value.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    if (round)
        SLib::STR_DecimalRound(text, 6);
    SLib::STR_NumTrimZeros(text, false);
    // Trimming can reduce a tiny negative value, written "-0.000000", to its sign alone.
    return text.empty() || text == "-" ? "0" : text;
}

} // namespace PaneSizeText
