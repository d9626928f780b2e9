// The SLib text functions and number-to-text conversions. Numbers go through
// std::to_chars/std::from_chars only, so no locale ever changes their text.
#include "core/basics/StringLib.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace SLib {

namespace {

// Number of bytes a walking function sees: up to the first NUL.
size_t WalkLength(const std::string& text)
{
    return std::strlen(text.c_str());
}

// 256 membership flags built once per call from a set string (NUL never a member).
struct CharSet {
    bool member[256] = {};
    explicit CharSet(const std::string& set)
    {
        for (const char* c = set.c_str(); *c; ++c)
            member[static_cast<unsigned char>(*c)] = true;
    }
    bool Has(char c) const { return member[static_cast<unsigned char>(c)]; }
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Same quote byte at both ends of a text of at least 2 bytes.
bool EnclosedBy(const std::string& text, char quote)
{
    // The size test keeps a single quote character from counting as both its own opening and
    // closing quote.
    return text.size() >= 2 && text.front() == quote && text.back() == quote;
}

// The quoting rule shared by the double and single forms: keep an enclosed
// text, swap the other kind of enclosing quotes, otherwise enclose.
std::string Enclose(const std::string& text, char quote, char other)
{
    if (EnclosedBy(text, quote))
        return text;
    // Just the two end bytes change, so quotes inside the text stay as they are and are not
    // escaped.
    if (EnclosedBy(text, other)) {
        std::string out = text;
        out.front() = quote;
        out.back() = quote;
        return out;
    }
    return quote + text + quote;
}

// Splits the walked bytes at a one- or two-byte terminator.
std::vector<std::string> SplitAtTerminator(const std::string& text, const std::string& terminator)
{
    // The piece after the last terminator is added even when empty, so there is at least one line
    // and joining with the same terminator restores the walked text: "a\nb\n" gives "a", "b" and
    // "". The terminator must not be empty, or find would match at the same place for ever.
    std::vector<std::string> lines;
    const std::string walked(text.c_str(), WalkLength(text));
    size_t start = 0;
    for (;;) {
        size_t at = walked.find(terminator, start);
        if (at == std::string::npos)
            break;
        lines.push_back(walked.substr(start, at - start));
        start = at + terminator.size();
    }
    lines.push_back(walked.substr(start));
    return lines;
}

// The line functions accept these three terminators and treat an empty one separately, which also
// protects SplitAtTerminator from an empty search text.
bool IsLineTerminator(const std::string& terminator)
{
    return terminator == "\n" || terminator == "\r" || terminator == "\r\n";
}

// Shared by all threads and read by TrimmedShortest. Relaxed access is enough because no other
// data depends on its value.
std::atomic<int> SLIB_MIN_DECIMAL_PLACES{2};

// The two fixed limits are the longest texts, in characters, that FixedText writes without an
// exponent. Its buffer has the double limit as its size, so no caller may pass a larger one.
constexpr int kDoubleFixedLimit = 128;
constexpr int kFloatFixedLimit = 32;
constexpr int kDoubleExpDecimalsLimit = 14;
constexpr int kFloatExpDecimalsLimit = 5;
constexpr int kDoubleDigitLimit = 15;
constexpr int kFloatDigitLimit = 6;
constexpr int kShortestPlainLimit = 24; // longest plain text a shortest double is written in

template <typename T>
std::string IntegerText(T value)
{
    // The longest 64-bit value with its sign takes 20 characters, so the conversion cannot run out
    // of room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, res.ptr);
}

// Shortest round-trip text, plain or exponent form, whichever is shorter.
template <typename F>
std::string ShortestText(F value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, res.ptr);
}

// Fixed text with the exponent fall-back; F is double or float, and
// fixedLimit/expDecimalsLimit their limits.
template <typename F>
std::string FixedText(F value, int decimals, int fixedLimit, int expDecimalsLimit)
{
    // A negative count means 6 decimals, as a negative precision does in printf.
    if (decimals < 0)
        decimals = 6;
    char buf[kDoubleFixedLimit];
    // Too long a text is reported as an error, which starts the fall-back. The float 1e30 with 2
    // decimals needs 34 characters against a limit of 32, so its shortest form 1e+30 is taken
    // apart and becomes 1.00e+30.
    auto res = std::to_chars(buf, buf + fixedLimit, value, std::chars_format::fixed, decimals);
    if (res.ec == std::errc())
        return std::string(buf, res.ptr);

    std::string shortest = ShortestText(value);
    size_t e = shortest.find('e');
    // With more decimals than the type's exponent form allows, or with no exponent to split off,
    // the shortest text is returned and the requested count is not applied.
    if (decimals > expDecimalsLimit || e == std::string::npos)
        return shortest;
    double mantissa = 0;
    std::from_chars(shortest.data(), shortest.data() + e, mantissa);
    // The recursion goes one level deep: a mantissa has one digit before the point and at most 14
    // decimals here, which fits the double limit.
    return FixedText<double>(mantissa, decimals, kDoubleFixedLimit, kDoubleExpDecimalsLimit) + shortest.substr(e);
}

template <typename F>
std::string TrimmedShortest(F value, int digitLimit)
{
    std::string text = ShortestText(value);
    // An exponent text is left alone, because PrecisionTrim would take the exponent's characters
    // for decimals.
    if (text.find('e') == std::string::npos)
        Impl::PrecisionTrim(text, SLIB_MIN_DECIMAL_PLACES.load(std::memory_order_relaxed), digitLimit);
    return text;
}

void TrimWhenPlain(std::string& text, int minDecimals, int digitLimit)
{
    if (text.find('e') == std::string::npos)
        Impl::PrecisionTrim(text, minDecimals, digitLimit);
}

} // namespace

// ---- Tests --------------------------------------------------------------------

bool STR_StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool STR_EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first, since the subtraction would wrap around for a suffix longer
    // than the text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool STR_Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool STR_IsAllOf(const std::string& text, char ch)
{
    // An empty text passes, as no byte differs from ch. The walk ends at the first NUL, so bytes
    // after it are not checked.
    for (const char* c = text.c_str(); *c; ++c)
        if (*c != ch)
            return false;
    return true;
}

bool STR_IsQuoted(const std::string& text)
{
    return EnclosedBy(text, '"');
}

// Walks both texts side by side and leaves out the ignored characters in each. With "-" ignored,
// "a-bc" matches the start "ab".
bool STR_MatchStart(const std::string& text, const std::string& start, const std::string& ignore)
{
    const CharSet skip(ignore);
    const char* a = text.c_str();
    const char* b = start.c_str();
    for (;;) {
        // Either text ending at the top of a round counts as a match, so the shorter text "ab"
        // also matches the start "abc".
        if (!*a || !*b)
            return true;
        while (*a && skip.Has(*a))
            ++a;
        while (*b && skip.Has(*b))
            ++b;
        // Skipping may have used up the start, and then the difference does not matter: with "-"
        // ignored, "abc" matches "ab-".
        if (*a != *b)
            return !*b;
        // Both texts are at their terminator here, and stepping on would read past the end.
        if (!*a)
            return true;
        ++a;
        ++b;
    }
}

bool STR_IsNum(const std::string& text, bool& hasPoint)
{
    // hasPoint is set on every path and tells whether a point was met before the scan stopped,
    // even when the answer is false: "1.2.3" is no number but leaves it true.
    hasPoint = false;
    const char* c = text.c_str();
    if (!*c)
        return false;
    bool point = false;
    // One sign or one point may lead, but not stand alone. A leading point uses up the single one
    // allowed, so ".5" passes and ".5.1" fails. Exponents such as "1e5" are refused.
    if (*c == '+' || *c == '-' || *c == '.') {
        if (*c == '.')
            point = hasPoint = true;
        ++c;
        if (!*c)
            return false;
    }
    for (; *c; ++c) {
        if (*c == '.') {
            hasPoint = true;
            if (point)
                return false;
            point = true;
        } else if (!IsDigit(*c)) {
            return false;
        }
    }
    return true;
}

bool STR_IsNum(const std::string& text)
{
    bool hasPoint = false;
    return STR_IsNum(text, hasPoint);
}

bool STR_IsInt(const std::string& text)
{
    const char* c = text.c_str();
    if (*c == '+' || *c == '-')
        ++c;
    // Tested after the sign, so both an empty text and a lone sign fail. The digits are not
    // checked against the range of any integer type.
    if (!*c)
        return false;
    for (; *c; ++c)
        if (!IsDigit(*c))
            return false;
    return true;
}

// ---- Trimming, filtering and quoting -------------------------------------------

std::string STR_Trim(const std::string& text, const std::string& set)
{
    const CharSet trim(set);
    // The trim functions go by size, not by the first NUL. A NUL is never in the set, so trimming
    // stops at one and keeps it.
    size_t first = 0;
    while (first < text.size() && trim.Has(text[first]))
        ++first;
    // Covers the empty text, for which size() - 1 would wrap around. Past this point a byte
    // outside the set exists, so the backward loop needs no bounds test.
    if (first == text.size())
        return std::string();
    size_t last = text.size() - 1;
    while (trim.Has(text[last]))
        --last;
    return text.substr(first, last - first + 1);
}

std::string STR_TrimSpaces(const std::string& text)
{
    return STR_Trim(text, " \t");
}

std::string STR_RemoveChars(const std::string& text, const std::string& set)
{
    const CharSet remove(set);
    std::string out;
    out.reserve(text.size());
    // The walk ends at the first NUL, so anything behind it is missing from the result.
    for (const char* c = text.c_str(); *c; ++c)
        if (!remove.Has(*c))
            out.push_back(*c);
    return out;
}

std::string STR_RemoveQuotes(const std::string& text)
{
    // Takes off one pair. Ends that do not match, as in "a', are left as they are.
    if (EnclosedBy(text, '"') || EnclosedBy(text, '\''))
        return text.substr(1, text.size() - 2);
    return text;
}

std::string STR_AddQuotes(const std::string& text)
{
    return Enclose(text, '"', '\'');
}

std::string STR_AddSingleQuotes(const std::string& text)
{
    return Enclose(text, '\'', '"');
}

// ---- Case ---------------------------------------------------------------------------

void STR_ToUpper(std::string& text)
{
    // Changes ASCII letters alone, whatever the locale, so the bytes of UTF-8 characters pass
    // untouched. The terminator behind data() ends the loop.
    for (char* c = text.data(); *c; ++c)
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - 'a' + 'A');
}

void STR_ToLower(std::string& text)
{
    for (char* c = text.data(); *c; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
}

// ---- Replacing ----------------------------------------------------------------------

std::string STR_ReplaceFirst(std::string& text, const std::string& find, const std::string& with)
{
    // The change is made in the caller's text, and a copy of it is returned. An empty find matches
    // at 0, which puts the new text in front.
    size_t at = text.find(find);
    if (at != std::string::npos)
        text.replace(at, find.size(), with);
    return text;
}

void STR_ReplaceAll(std::string& text, const std::string& find, const std::string& with)
{
    // An empty search text matches at every position, so the loop below would not end.
    if (find.empty())
        return;
    size_t at = 0;
    while ((at = text.find(find, at)) != std::string::npos) {
        text.replace(at, find.size(), with);
        // Continues behind the inserted text, so a replacement that contains the search text is
        // not replaced again: "a" to "aa" turns "aba" into "aabaa".
        at += with.size();
    }
}

std::string STR_DoubleBackSlashes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char* c = text.c_str(); *c; ++c) {
        out.push_back(*c);
        if (*c == '\\')
            out.push_back('\\');
    }
    return out;
}

std::string STR_RemoveDoubleSlashes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char* c = text.c_str(); *c; ++c) {
        out.push_back(*c);
        // Drops the second of two equal slashes and goes on behind the pair, so three in a row
        // become two and a mixed pair stays. Reading c[1] is in bounds because c is not yet at the
        // terminator.
        if ((*c == '\\' || *c == '/') && c[1] == *c)
            ++c;
    }
    return out;
}

// ---- Widths --------------------------------------------------------------------------

std::string STR_FixedWidth(const std::string& text, unsigned int width)
{
    // The result has exactly width bytes: longer texts are cut at the end, shorter ones filled
    // with spaces. Bytes are counted, not characters.
    if (text.size() >= width)
        return text.substr(0, width);
    return text + std::string(width - text.size(), ' ');
}

std::string STR_PadZeros(const std::string& text, int width)
{
    // A negative width has to be caught before the cast, which would turn it into a huge size. The
    // zeros go in front of the whole text, a sign included.
    if (width <= 0 || text.size() >= static_cast<size_t>(width))
        return text;
    return std::string(static_cast<size_t>(width) - text.size(), '0') + text;
}

// ---- Splitting and joining --------------------------------------------------------

std::vector<std::string> STR_SplitByDelimiter(const std::string& text, char delimiter)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char* c = text.c_str(); *c; ++c) {
        if (*c == delimiter) {
            // A moved-from string has unspecified content, so the clear is needed before the next
            // field is collected.
            fields.push_back(std::move(field));
            field.clear();
        } else {
            field.push_back(*c);
        }
    }
    // An empty last field is left out while empty ones in between are kept: "a,,b," gives "a", ""
    // and "b", and an empty text gives no fields.
    if (!field.empty())
        fields.push_back(std::move(field));
    return fields;
}

std::vector<std::string> STR_SplitLines(const std::string& text)
{
    // With carriage returns removed first, "\r\n" counts as one break. A lone "\r" is no break:
    // "a\rb" becomes the single line "ab".
    return STR_SplitByDelimiter(STR_RemoveChars(text, "\r"), '\n');
}

std::string STR_JoinList(const std::vector<std::string>& list, const std::string& separator, bool dropLast)
{
    std::string out;
    for (const std::string& item : list) {
        out += item;
        out += separator;
    }
    // The empty list has no separator to take off, and the subtraction would wrap around for it.
    if (dropLast && !list.empty())
        out.resize(out.size() - separator.size());
    return out;
}

std::string STR_JoinList(const std::vector<std::string>& list, char separator, bool dropLast)
{
    return STR_JoinList(list, std::string(1, separator), dropLast);
}

// ---- Lines inside a text -----------------------------------------------------------

std::string STR_GetTextLine(int index, const std::string& text, const std::string& terminator)
{
    // With an empty terminator the index counts bytes instead of lines. A bad index or an
    // unsupported terminator gives "".
    if (terminator.empty()) {
        if (index < 0 || static_cast<size_t>(index) >= text.size())
            return std::string();
        return std::string(1, text[static_cast<size_t>(index)]);
    }
    if (!IsLineTerminator(terminator) || index < 0)
        return std::string();
    std::vector<std::string> lines = SplitAtTerminator(text, terminator);
    if (static_cast<size_t>(index) >= lines.size())
        return std::string();
    return std::move(lines[static_cast<size_t>(index)]);
}

std::string STR_ReplaceTextLine(int index, const std::string& text, const std::string& replacement,
                                const std::string& terminator)
{
    if (terminator.empty()) {
        // A bad byte index throws, while a bad line index further down returns the text unchanged.
        if (index < 0 || static_cast<size_t>(index) >= text.size())
            throw std::out_of_range("STR_ReplaceTextLine: index outside the text");
        size_t at = static_cast<size_t>(index);
        return text.substr(0, at) + replacement + text.substr(at + 1);
    }
    if (!IsLineTerminator(terminator) || index < 0)
        return text;
    std::vector<std::string> lines = SplitAtTerminator(text, terminator);
    if (static_cast<size_t>(index) >= lines.size())
        return text;
    lines[static_cast<size_t>(index)] = replacement;
    // The split keeps the empty piece after a final terminator, so joining without a last
    // separator gives back as many terminators as there were.
    return STR_JoinList(lines, terminator, true);
}

std::string STR_RemoveLines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> kept;
    // A final line break survives as the empty last piece: "#a\nb\n" with prefix "#" becomes
    // "b\n". An empty prefix matches each line and leaves nothing.
    for (std::string& line : SplitAtTerminator(text, "\n"))
        if (!STR_StartsWith(line, prefix))
            kept.push_back(std::move(line));
    return STR_JoinList(kept, '\n', true);
}

// ---- Searching ----------------------------------------------------------------------

std::vector<int> STR_LocateMap(const std::vector<std::string>& list, const std::string& text)
{
    // The result runs parallel to list: entry i is the first offset of list[i] in text, or -1 when
    // it does not occur. An empty item is found at 0.
    std::vector<int> offsets;
    offsets.reserve(list.size());
    for (const std::string& item : list) {
        size_t at = text.find(item);
        offsets.push_back(at == std::string::npos ? -1 : static_cast<int>(at));
    }
    return offsets;
}

int STR_GetEndDigits(const std::string& text, std::string& rest)
{
    size_t start = text.size();
    while (start > 0 && IsDigit(text[start - 1]))
        --start;
    // rest is written before the digits are read, so it must not be the same string as text. A
    // minus sign stays in rest: "x-7" gives 7 and "x-".
    rest = text.substr(0, start);
    if (start == text.size())
        return -1;
    int value = 0;
    auto res = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // At least one digit is present here, so a value too large for int is the one failure left. It
    // is thrown, since -1 already means no digits.
    if (res.ec == std::errc::result_out_of_range)
        throw std::out_of_range("STR_GetEndDigits: trailing digits exceed int");
    return value;
}

// ---- Numbers as text ------------------------------------------------------------------

std::string STR_FromNum(int value)
{
    return IntegerText(value);
}

std::string STR_FromNum(long value)
{
    return IntegerText(value);
}

std::string STR_FromNum(unsigned long value)
{
    return IntegerText(value);
}

std::string STR_FromNum(double value, int decimals)
{
    return FixedText(value, decimals, kDoubleFixedLimit, kDoubleExpDecimalsLimit);
}

std::string STR_FromNum(float value, int decimals)
{
    return FixedText(value, decimals, kFloatFixedLimit, kFloatExpDecimalsLimit);
}

std::string STR_FromNum(double value)
{
    // Starts from the shortest round-trip text and cuts rounding noise, but keeps at least the
    // shared minimum of decimals where there are that many. No zeros are added: 1.5 stays "1.5".
    return TrimmedShortest(value, kDoubleDigitLimit);
}

std::string STR_FromNum(float value)
{
    return TrimmedShortest(value, kFloatDigitLimit);
}

std::string STR_Shortest(float value) { return ShortestText(value); }

std::string STR_Shortest(double value)
{
    // The buffer size is the rule itself: a plain text that fits in 24 characters is used, so 1e-7
    // is written 0.0000001. 1e30 would need 31 and becomes 1e+30.
    char buf[kShortestPlainLimit];
    const auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed);
    if (res.ec == std::errc())
        return std::string(buf, res.ptr);
    return ShortestText(value);
}

std::string STR_FromNumO(double value)
{
    return STR_FromNum(value);
}

std::string STR_FromNum(double value, int minDecimals, int decimals, int digitLimit)
{
    // First rounded to decimals places, then shortened by the trim, which leaves at least
    // minDecimals of them.
    std::string text = STR_FromNum(value, decimals);
    TrimWhenPlain(text, minDecimals, digitLimit);
    return text;
}

std::string STR_FromNum(float value, int minDecimals, int decimals, int digitLimit)
{
    std::string text = STR_FromNum(value, decimals);
    TrimWhenPlain(text, minDecimals, digitLimit);
    return text;
}

// Finds a run of zeros or nines at the end of the decimals and rounds it away. 0.30000000000000004
// with limit 15 and minimum 2 ends in a run of zeros before its last digit and becomes 0.30;
// 2.4999999999999996 becomes 2.50 through the nines.
void Impl::PrecisionTrim(std::string& text, int minDecimals, int digitLimit)
{
    size_t point = text.find('.');
    if (point == std::string::npos)
        return;
    const int p = static_cast<int>(point);
    const int last = static_cast<int>(text.size()) - 1;
    const bool full = last - p >= digitLimit;
    // When the decimals reach digitLimit the last digit is taken as rounding noise, so the run is
    // looked for in front of it.
    const int k = full ? last - 1 : last;
    if (k <= p || (text[k] != '0' && text[k] != '9'))
        return;
    const char c = text[k];
    int j = k;
    // Needs no bounds test: the point lies before k and is neither 0 nor 9, so it stops the loop.
    while (text[j - 1] == c)
        --j;
    const int run = k - j + 1 + (full ? 1 : 0);
    // Zeros can go at any length, but nines need a run of more than two, counting the ignored last
    // digit. So 1.99 keeps its digits, while 1.999 is rounded to 2.00 with a minimum of 2.
    const int kept = (c == '0' || run > 2) ? j - 1 : last;
    STR_DecimalRound(text, std::max(minDecimals, kept - p));
}

void STR_DecimalRound(std::string& text, int n)
{
    size_t point = text.find('.');
    // A text that already has n decimals or fewer is left as it is, not filled up with zeros.
    if (point == std::string::npos || n < 0 || text.size() - point - 1 <= static_cast<size_t>(n))
        return;
    // q is the first digit to go, and it alone decides: 5 and up raises the magnitude, so "-2.5"
    // to 0 places gives "-3".
    const size_t q = point + static_cast<size_t>(n) + 1;
    const bool up = text[q] >= '5' && text[q] <= '9';
    text.resize(q);
    if (up) {
        // Carries leftwards through the nines and steps over the point. "9.996" to 2 places is cut
        // to "9.99", turns into "0.00" with a carry left over, and becomes "10.00".
        size_t i = q;
        bool carried = true;
        while (i > 0 && carried) {
            char& d = text[i - 1];
            if (d == '.') {
                --i;
            } else if (d == '9') {
                d = '0';
                --i;
            } else if (d >= '0' && d <= '8') {
                ++d;
                carried = false;
            } else {
                break; // a sign: the new digit goes after it
            }
        }
        if (carried)
            text.insert(i, 1, '1');
    }
    // With n = 0 the cut leaves the point at the end.
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

void STR_TrimDecimalZeros(std::string& text)
{
    // Without a point the zeros at the end belong to the whole number, so "100" must stay.
    if (text.find('.') == std::string::npos)
        return;
    std::string exponent;
    // The exponent is set aside so that its own zeros survive: "1.500e+10" becomes "1.5e+10".
    size_t e = text.find('e');
    if (e != std::string::npos) {
        exponent = text.substr(e);
        text.resize(e);
    }
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    text += exponent;
}

void STR_NumTrimZeros(std::string& text, bool leadingZero)
{
    size_t zeros = 0;
    while (zeros < text.size() && text[zeros] == '0')
        ++zeros;
    // An empty text or one of zeros alone becomes "", whatever leadingZero says.
    if (zeros >= text.size()) {
        text.clear();
        return;
    }
    // Zeros at the end are removed just when a point follows the leading ones; otherwise they
    // carry value, as in "0100", which becomes "100".
    if (std::strchr(text.c_str() + zeros, '.')) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    // The size is tested again because the trimming above may have left nothing but leading zeros:
    // "0.0" is "0" by now and keeps it.
    if (zeros > 0 && zeros < text.size())
        text.erase(0, zeros);
    // "0.50" has become ".5" at this point, and leadingZero turns it into "0.5".
    if (leadingZero && !text.empty() && text.front() == '.')
        text.insert(text.begin(), '0');
}

void STR_NumCommaSep(std::string& text)
{
    size_t point = text.find('.');
    // Signed, because p - 3 goes below zero for short numbers and has to end the loop.
    const long p = static_cast<long>(point == std::string::npos ? text.size() : point);
    const long firstDigit = (!text.empty() && text.front() == '-') ? 1 : 0;
    // Works from the point to the left, so an inserted comma does not move the places still to
    // come. The strict comparison keeps a comma from following the sign or leading the text:
    // "-123" stays, and "-1234567.89" becomes "-1,234,567.89".
    for (long at = p - 3; at > firstDigit; at -= 3)
        text.insert(static_cast<size_t>(at), 1, ',');
}

void STR_ChangeMinDecimalPlaces(int places)
{
    // Takes effect in all threads for later STR_FromNum calls with a value alone, and so for
    // STR_FromNumO. The forms with a minDecimals argument do not read it.
    SLIB_MIN_DECIMAL_PLACES.store(places, std::memory_order_relaxed);
}

void STR_ResetMinDecimalPlaces()
{
    // Has to stay equal to the starting value given where the variable is defined.
    SLIB_MIN_DECIMAL_PLACES.store(2, std::memory_order_relaxed);
}

} // namespace SLib
