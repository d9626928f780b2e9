// Free text functions (tests, trimming, quoting, case, replacing, splitting,
// lines) and the conversions of numbers to text, all locale-independent.
#pragma once

#include <string>
#include <vector>

// Text is a byte string handled byte by byte (UTF-8 is never decoded).
// Functions marked "walks" stop at the first NUL byte as if the text ended
// there; the others see every byte of the string. A character set is given
// as a string whose bytes up to its first NUL are the members.
namespace SLib {

// ---- Tests ----------------------------------------------------------------

// Empty prefix, suffix or part gives true.
bool STR_StartsWith(const std::string& text, const std::string& prefix);
bool STR_EndsWith(const std::string& text, const std::string& suffix);
bool STR_Contains(const std::string& text, const std::string& part);
// Walks. Every byte equals ch; an empty text gives true.
bool STR_IsAllOf(const std::string& text, char ch);
// At least 2 bytes, first and last both the double quote.
bool STR_IsQuoted(const std::string& text);
// Walks. Prefix comparison of start against text that skips the bytes of
// the ignore set in both; a text that ends first also matches.
bool STR_MatchStart(const std::string& text, const std::string& start, const std::string& ignore);
// Walks. Plain decimal number: optional leading '+', '-' or '.', digits, at
// most one '.'; no exponent, blanks or grouping ('-.' and '5.' count).
bool STR_IsNum(const std::string& text);
// As above; hasPoint tells whether a '.' was met (even when the test failed later).
bool STR_IsNum(const std::string& text, bool& hasPoint);
// Walks. Optional '+' or '-', then one or more digits.
bool STR_IsInt(const std::string& text);

// ---- Trimming, filtering and quoting ----------------------------------------

std::string STR_Trim(const std::string& text, const std::string& set);
// Space and tab only; line feeds and carriage returns stay.
std::string STR_TrimSpaces(const std::string& text);
// Walks.
std::string STR_RemoveChars(const std::string& text, const std::string& set);
// Strips a matching pair of double or single quotes around the text.
std::string STR_RemoveQuotes(const std::string& text);
// Encloses in double quotes; single quotes around the text become double.
std::string STR_AddQuotes(const std::string& text);
// Encloses in single quotes; double quotes around the text become single.
std::string STR_AddSingleQuotes(const std::string& text);

// ---- Case (in place, walks, ASCII letters only) -----------------------------

void STR_ToUpper(std::string& text);
void STR_ToLower(std::string& text);

// ---- Replacing ----------------------------------------------------------------

// Replaces the first occurrence in place and returns a copy of the result;
// an empty find inserts with at the front.
std::string STR_ReplaceFirst(std::string& text, const std::string& find, const std::string& with);
// Every occurrence left to right; inserted text is not searched again; an
// empty find changes nothing.
void STR_ReplaceAll(std::string& text, const std::string& find, const std::string& with);
// Walks. Every backslash written twice.
std::string STR_DoubleBackSlashes(const std::string& text);
// Walks. Each pair of equal slashes ("\\\\" or "//") written once.
std::string STR_RemoveDoubleSlashes(const std::string& text);

// ---- Widths -------------------------------------------------------------------

// Cut to width bytes, or left-aligned and padded with spaces.
std::string STR_FixedWidth(const std::string& text, unsigned int width);
// '0' bytes in front up to width; a sign is not treated specially.
std::string STR_PadZeros(const std::string& text, int width);

// ---- Splitting and joining ----------------------------------------------------

// Walks. Every delimiter ends a field (empty ones included); the bytes after
// the last delimiter make a field only when there are any.
std::vector<std::string> STR_SplitByDelimiter(const std::string& text, char delimiter);
// Walks. Split at '\n'; every '\r' is dropped wherever it stands.
std::vector<std::string> STR_SplitLines(const std::string& text);
// Each item followed by the separator; dropLast removes the final one.
std::string STR_JoinList(const std::vector<std::string>& list, const std::string& separator, bool dropLast);
std::string STR_JoinList(const std::vector<std::string>& list, char separator, bool dropLast);

// ---- Lines inside a text (numbered from 0) ------------------------------------

// terminator "\n", "\r" or "\r\n" selects lines (walks); "" selects single
// bytes; any other terminator gives "". A missing line gives "".
std::string STR_GetTextLine(int index, const std::string& text, const std::string& terminator);
// The text with line index replaced; an index naming no line leaves it as it
// was, other terminators too. With "" the byte at index is replaced and an
// index outside the text throws std::out_of_range.
std::string STR_ReplaceTextLine(int index, const std::string& text, const std::string& replacement,
                                const std::string& terminator);
// Walks. Drops the '\n'-separated lines that begin with prefix (an empty
// prefix drops all); the kept lines are joined by '\n', so a text that loses
// no line comes back as it was.
std::string STR_RemoveLines(const std::string& text, const std::string& prefix);

// ---- Searching ----------------------------------------------------------------

// Offset of each item's first occurrence in text, or -1.
std::vector<int> STR_LocateMap(const std::vector<std::string>& list, const std::string& text);
// The value of the digits ending the text, with rest the bytes before them;
// -1 and rest = text when it does not end with a digit. Throws
// std::out_of_range when the digits exceed the 32-bit signed range.
int STR_GetEndDigits(const std::string& text, std::string& rest);

// ---- Console colour -----------------------------------------------------------

// The text between an ANSI colour escape ("\x1b[" code "m") and the reset "\x1b[0m".
inline std::string ColorizeText(const std::string& text, int code)
{
    return "\x1b[" + std::to_string(code) + "m" + text + "\x1b[0m";
}

// ---- Hexadecimal digits -------------------------------------------------------

// The value of a hexadecimal digit of either case, or -1 for any other byte.
constexpr int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// ---- Numbers as text ('.' decimal point whatever the locale, no grouping) ----

std::string STR_FromNum(int value);
std::string STR_FromNum(long value);
std::string STR_FromNum(unsigned long value);
// Fixed notation with exactly decimals digits after the point (printf
// rounding; a negative count means 6). A text longer than 128 characters
// (32 for floats) falls back to the shortest text, with its mantissa written
// to decimals digits when decimals is at most 14 (5 for floats).
std::string STR_FromNum(double value, int decimals);
std::string STR_FromNum(float value, int decimals);
// Shortest text that reads back to the same value, with floating-point noise
// trimmed (0.1 + 0.2 gives "0.30"); exponent text is never trimmed.
std::string STR_FromNum(double value);
std::string STR_FromNum(float value);
// The shortest text that reads back as the same float, nothing trimmed: how
// a FLOAT cell shows the value it was given.
std::string STR_Shortest(float value);
// The same for a double, in plain decimal notation unless that would take
// more than 24 characters (1e-30, 1e+300): how a BIGFLOAT cell shows and
// exports the value it was given, with no digit the value was written
// without.
std::string STR_Shortest(double value);
std::string STR_FromNumO(double value);
// Fixed decimals, then the noise trim with minDecimals and digitLimit.
std::string STR_FromNum(double value, int minDecimals, int decimals, int digitLimit);
std::string STR_FromNum(float value, int minDecimals, int decimals, int digitLimit);

// In place, on decimal text (optional '-', digits, optional '.' and digits):
// rounds half-up on the first dropped digit to at most n decimals; never
// adds zeros.
void STR_DecimalRound(std::string& text, int n);
// Trailing zeros of the fraction and a trailing point go; an exponent stays.
void STR_TrimDecimalZeros(std::string& text);
// Leading zeros, trailing zeros of the fraction and a trailing point go
// ("0.500" gives ".5", or "0.5" with leadingZero); all zeros give "".
void STR_NumTrimZeros(std::string& text, bool leadingZero);
// ',' between groups of three digits of the integer part.
void STR_NumCommaSep(std::string& text);

// The fewest decimals the noise trim of STR_FromNum(double/float) keeps when
// it cuts a fraction; 2 unless changed.
void STR_ChangeMinDecimalPlaces(int places);
void STR_ResetMinDecimalPlaces();

namespace Impl {
// The noise trim: cuts a run of '0' (or of three or more '9', rounding up)
// at the end of the fraction, keeping at least minDecimals decimals. A
// fraction of digitLimit or more digits has its last digit taken for noise.
void PrecisionTrim(std::string& text, int minDecimals, int digitLimit);
} // namespace Impl

} // namespace SLib
