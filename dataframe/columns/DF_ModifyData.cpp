// The shared pieces of the dataframe rewrites and the number parsers of the
// text-to-number conversions and the cell edit.
#include "dataframe/columns/DF_ModifyData.h"

#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "dataframe/columns/ParallelWork.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

namespace Blocks {

namespace {

// Smallest share of a bulk copy worth a thread of its own; copies up to this length stay in one
// piece however many threads are offered.
constexpr uint64_t kMemCpyMinPart = 262'144'000;

// Byte classes read by the scanning below. All entries are 0 until ImplSetupBMTable has run, and
// the conversions do not call it themselves: without that call no digit is recognised, so every
// non-empty text would come out as unparsable.
unsigned char bm_table[256];

// This class covers more than signs: ".", and lower-case "e" carry it too. Upper-case "E" stays in
// class 0, so a text such as "1E5" is refused.
constexpr unsigned char kBMSign = 2;
constexpr unsigned char kBMDigit = 3;
constexpr unsigned char kBMBlank = 4;

// Steps 1 to 3 shared by both preprocessors: quotes, leading blanks and the
// sign. first/last are narrowed to what follows; false rejects the text.
// done is set when nothing follows the sign step (an accepted empty result).
bool PreprocessHead(const char*& first, const char*& last, char* out, uint64_t& written, uint64_t& signChars,
                    bool& done)
{
    done = false;
    written = signChars = 0;
    // The quotes come off before blanks are skipped, so a blank inside the quotes is tolerated
    // while one in front of the opening quote makes the text fail. A lone quote or a missing
    // closing one is refused here.
    if (first < last && *first == '"') {
        if (last - first < 2 || last[-1] != '"')
            return false;
        ++first;
        --last;
    }
    while (first < last && bm_table[static_cast<unsigned char>(*first)] == kBMBlank)
        ++first;
    if (first == last)
        return false;
    // Only the minus is kept. std::from_chars accepts no leading plus, so writing it out would
    // turn "+5" into a failure.
    if (*first == '+' || *first == '-') {
        if (*first == '-') {
            out[written++] = '-';
            ++signChars;
        }
        ++first;
        if (first == last)
            return false;
    }
    done = first == last;
    return true;
}

bool BMIsDigit(char c) { return bm_table[static_cast<unsigned char>(c)] == kBMDigit; }

// Screening shared by both parsers: false (null without further parsing) for
// the empty text and the null text; too long texts count as unparsable.
enum class NumberScreen { Null, TooLong, Parse };
NumberScreen ScreenCell(const char* text, uint16_t length)
{
    // The length is tested first because CellText hands over a null pointer for an empty cell.
    if (length == 0 || (length == 1 && text[0] == 0))
        return NumberScreen::Null;
    // This limit is what keeps the parse buffer large enough: the preprocessors write at most one
    // character per input byte, plus the closing zero.
    return length > DFMaxNumberText ? NumberScreen::TooLong : NumberScreen::Parse;
}

// Cell i's text; the arrays may lie unaligned in a file's view.
const char* CellText(const uint64_t* offsets, const uint16_t* lengths, const unsigned char* heap, uint64_t i,
                     uint16_t& length)
{
    // Copied bytewise because a direct 8-byte or 2-byte read through these pointers could be
    // misaligned.
    uint64_t offset;
    std::memcpy(&offset, reinterpret_cast<const char*>(offsets) + i * 8, 8);
    std::memcpy(&length, reinterpret_cast<const char*>(lengths) + i * 2, 2);
    return length == 0 ? nullptr : reinterpret_cast<const char*>(heap) + offset;
}

// Requires the whole text to be consumed and the value to fit T. For int32_t, "3000000000" fails
// as out of range and "12x" fails because parsing stops before the end.
template <class T>
bool ParseIntegerText(const char* text, uint64_t length, T& value)
{
    const auto [end, ec] = std::from_chars(text, text + length, value);
    return ec == std::errc() && end == text + length;
}

// The integer mode's value of preprocessed characters; false for no number.
template <class T>
bool IntegerFromParts(const char* chars, uint64_t integerChars, uint64_t fractionDigits, uint64_t exponentChars,
                      T& value)
{
    // The most characters, sign included, that an expanded exponent form may take; it also keeps
    // the digits within the 32-byte text below.
    const uint64_t limit = sizeof(T) == 4 ? 10 : 25;
    const bool negative = integerChars > 0 && chars[0] == '-';
    const uint64_t intDigits = integerChars - (negative ? 1 : 0);
    // Without an exponent the fraction digits are ignored, so the value is cut towards zero:
    // "12.9" gives 12. At least one integer digit is needed, so ".5" is no number here.
    if (exponentChars == 0) {
        if (intDigits == 0)
            return false;
        return ParseIntegerText(chars, integerChars, value);
    }
    // The exponent characters lie behind the integer and fraction characters in the same buffer.
    // An exponent too large for 64 bits fails to parse, and the upper bound keeps the sum below
    // from overflowing.
    int64_t exponent = 0;
    if (!ParseIntegerText(chars + integerChars + fractionDigits, exponentChars, exponent) ||
        exponent > static_cast<int64_t>(limit))
        return false;
    // Number of digits left of the decimal point once the exponent has moved it. For "12.345e2"
    // this is 2 + 2 = 4, and the first four digits of "12345" give 1234.
    const int64_t before = static_cast<int64_t>(intDigits) + exponent;
    // No digit remains left of the point, so the magnitude is below 1 and the result is a real 0,
    // not a null: "5e-1" has 1 - 1 = 0 digits.
    if (exponent < -static_cast<int64_t>(DFMaxNumberText) || before <= 0) {
        value = 0;
        return true;
    }
    if (static_cast<uint64_t>(before) + (negative ? 1 : 0) > limit)
        return false;
    char text[32];
    uint64_t n = 0;
    if (negative)
        text[n++] = '-';
    const char* digits = chars + (negative ? 1 : 0);
    const uint64_t available = intDigits + fractionDigits;
    // Integer and fraction digits are contiguous in the buffer, so one index runs across both.
    // Places beyond them are filled with zeros: "1.5e3" needs four digits, has two, and becomes
    // "1500".
    for (int64_t i = 0; i < before; ++i)
        text[n++] = static_cast<uint64_t>(i) < available ? digits[i] : '0';
    return ParseIntegerText(text, n, value);
}

} // namespace

int DFPartCount()
{
    // Without a pool the count is taken as 0 and the result is -3, which callers treat as one
    // piece. The number is a snapshot, since workers may become busy right after it is read.
    const int free = TPOOL ? TPOOL->GetNbThreadsFree() : 0;
    return free - 3;
}

int DFCopyThreads(int parts) { return parts < 1 ? 1 : parts; }

void DFRunParts(uint64_t count, const std::function<void(uint64_t)>& part)
{
    ColumnWork::ParallelFor(count, part);
}

std::vector<uint64_t> ImplMemCpyParts(uint64_t length, int threads)
{
    if (threads < 2)
        return {0, length};
    // Rounded up, so 600,000,000 bytes ask for 3 parts; with 8 threads they get 3, with 2 threads
    // 2. The lower bound of 1 covers a length of 0, which asks for none.
    const uint64_t wanted = (length + kMemCpyMinPart - 1) / kMemCpyMinPart;
    const uint64_t parts = std::max<uint64_t>(1, std::min<uint64_t>(static_cast<uint64_t>(threads), wanted));
    return AppCore::Tools::SplitRange(0, length, static_cast<uint32_t>(parts));
}

void ImplMemCpy(unsigned char* destination, const unsigned char* source, uint64_t length, int threads)
{
    if (length == 0)
        return;
    const std::vector<uint64_t> bounds = ImplMemCpyParts(length, threads);
    // Two boundaries mean a single part, which is copied here without involving the pool.
    if (bounds.size() == 2) {
        std::memcpy(destination, source, length);
        return;
    }
    // The parts cover disjoint byte ranges, so they need no locking. Capturing bounds by reference
    // is sound because DFRunParts returns only after the last part has ended.
    DFRunParts(bounds.size() - 1, [&](uint64_t p) {
        std::memcpy(destination + bounds[p], source + bounds[p], bounds[p + 1] - bounds[p]);
    });
}

void ImplShiftOffsets(unsigned char* at, uint64_t count, uint64_t amount)
{
    if (amount == 0)
        return;
    // Each range touches only its own entries. As the addition wraps, a caller can move offsets
    // down by passing the two's complement: 2^64 - 100 lowers each by 100.
    ColumnWork::ParallelRanges(count, 1 << 20, [&](uint64_t begin, uint64_t end) {
        for (uint64_t i = begin; i < end; ++i) {
            uint64_t v;
            std::memcpy(&v, at + i * 8, 8);
            v += amount;
            std::memcpy(at + i * 8, &v, 8);
        }
    });
}

void ImplSetupBMTable()
{
    // Filled once: edits on several threads call this before parsing, and a
    // table rewritten while another thread reads it would be a data race.
    static std::once_flag filled;
    std::call_once(filled, [] {
        for (int c = 0; c < 256; ++c) {
            unsigned char cls = 0;
            if (c == '+' || c == '-' || c == '.' || c == 'e')
                cls = kBMSign;
            else if (c >= '0' && c <= '9')
                cls = kBMDigit;
            else if (c == ' ' || c == '\t')
                cls = kBMBlank;
            bm_table[c] = cls;
        }
    });
}

unsigned char ImplBMClass(unsigned char byte) { return bm_table[byte]; }

// Splits the text into three runs placed back to back in out and reports their lengths, which
// IntegerFromParts needs to find them again. "-1,234.50e+2" gives "-1234", "50" and "2", lengths
// 5, 2 and 1, and from there the value -123450.
bool ImplPreprocessINT(const char* first, const char* last, char* out, uint64_t& integerChars,
                       uint64_t& fractionDigits, uint64_t& exponentChars)
{
    uint64_t written = 0, sign = 0;
    bool done = false;
    integerChars = fractionDigits = exponentChars = 0;
    if (!PreprocessHead(first, last, out, written, sign, done))
        return false;
    // A kept minus counts as an integer character, so integerChars can be 1 with no digit present.
    integerChars = sign;
    auto finish = [&]() {
        out[written] = 0;
        return true;
    };
    if (done)
        return finish();
    // Integer part.
    while (first < last && (BMIsDigit(*first) || *first == ',')) {
        if (*first != ',') {
            out[written++] = *first;
            ++integerChars;
        }
        ++first;
    }
    if (first == last)
        return finish();
    if (*first == '.') {
        ++first;
        while (first < last && BMIsDigit(*first)) {
            out[written++] = *first++;
            ++fractionDigits;
        }
        if (first == last)
            return finish();
    }
    // Whatever stops the digit scans must be the exponent mark; a trailing blank or a second point
    // ends up here and is refused.
    if (*first != 'e')
        return false;
    ++first;
    if (first < last && (*first == '-' || *first == '+')) {
        // The minus counts as an exponent character and is parsed with the digits; a plus is
        // dropped because the integer parser would reject it.
        if (*first == '-') {
            out[written++] = '-';
            ++exponentChars;
        }
        ++first;
    }
    // An exponent mark needs at least one digit after it: "5e" and "5e-" are no numbers.
    if (first == last)
        return false;
    while (first < last) {
        if (!BMIsDigit(*first))
            return false;
        out[written++] = *first++;
        ++exponentChars;
    }
    return finish();
}

// Checks only which characters occur, not their order. A text like "1-2" passes, and it is the
// caller's test that from_chars reached the end that rejects it. Commas are dropped anywhere, so
// "1,234.5" becomes "1234.5".
bool ImplPreprocessFLT(const char* first, const char* last, char* out, uint64_t& count)
{
    uint64_t sign = 0;
    bool done = false;
    count = 0;
    if (!PreprocessHead(first, last, out, count, sign, done))
        return false;
    for (; first < last; ++first) {
        const unsigned char cls = bm_table[static_cast<unsigned char>(*first)];
        if (cls == kBMSign || cls == kBMDigit)
            out[count++] = *first;
        else if (*first != ',')
            return false;
    }
    out[count] = 0;
    return true;
}

namespace {

// One loop for both modes: parse(text, length, buffer, value) is true for a
// number. Cells that held a text but no number are counted.
template <class T, class Parse>
uint64_t ConvertTextCells(T* out, const uint64_t* offsets, const uint16_t* lengths, const unsigned char* heap,
                          const T& null, uint64_t count, Parse parse)
{
    // One buffer serves all cells of the call; each parse overwrites it from the start.
    char buffer[DFMaxNumberText + 1];
    uint64_t unparsed = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint16_t length;
        const char* text = CellText(offsets, lengths, heap, i, length);
        const NumberScreen screen = ScreenCell(text, length);
        T value = null;
        if (screen != NumberScreen::Parse || !parse(text, length, buffer, value)) {
            // A failed parse may already have stored a leading part, such as 1 from "1-2", so the
            // null value is put back before the cell is written.
            value = null;
            // Only cells that held something count: an empty cell does not, while a too long text,
            // a blank-only text or an empty pair of quotes does.
            unparsed += screen != NumberScreen::Null ? 1 : 0;
        }
        // Written bytewise, so out need not be aligned for T.
        std::memcpy(out + i, &value, sizeof(T));
    }
    return unparsed;
}

} // namespace

template <class T>
uint64_t ImplDFConvertColumnToINT(T* out, const uint64_t* offsets, const uint16_t* lengths,
                                  const unsigned char* heap, const T& null, uint64_t count)
{
    return ConvertTextCells(out, offsets, lengths, heap, null, count,
                            [](const char* text, uint16_t length, char* buffer, T& value) {
                                uint64_t integerChars = 0, fractionDigits = 0, exponentChars = 0;
                                return ImplPreprocessINT(text, text + length, buffer, integerChars, fractionDigits,
                                                         exponentChars) &&
                                       IntegerFromParts(buffer, integerChars, fractionDigits, exponentChars, value);
                            });
}

template <class T>
uint64_t ImplDFConvertColumnToFLT(T* out, const uint64_t* offsets, const uint16_t* lengths,
                                  const unsigned char* heap, const T& null, uint64_t count)
{
    return ConvertTextCells(out, offsets, lengths, heap, null, count,
                            [](const char* text, uint16_t length, char* buffer, T& value) {
                                uint64_t n = 0;
                                if (!ImplPreprocessFLT(text, text + length, buffer, n))
                                    return false;
                                // The general format takes plain and exponent notation. A value
                                // outside T's range, such as "1e50" for float, is reported as an
                                // error and the cell becomes null and is counted.
                                const auto [end, ec] =
                                    std::from_chars(buffer, buffer + n, value, std::chars_format::general);
                                return ec == std::errc() && end == buffer + n;
                            });
}

// The template bodies are visible only in this source file, so other files can link just the types
// instantiated here; a further column type needs its own line.
template uint64_t ImplDFConvertColumnToINT<int32_t>(int32_t*, const uint64_t*, const uint16_t*, const unsigned char*,
                                                    const int32_t&, uint64_t);
template uint64_t ImplDFConvertColumnToINT<int64_t>(int64_t*, const uint64_t*, const uint16_t*, const unsigned char*,
                                                    const int64_t&, uint64_t);
template uint64_t ImplDFConvertColumnToFLT<float>(float*, const uint64_t*, const uint16_t*, const unsigned char*,
                                                  const float&, uint64_t);
template uint64_t ImplDFConvertColumnToFLT<double>(double*, const uint64_t*, const uint16_t*, const unsigned char*,
                                                   const double&, uint64_t);

} // namespace Blocks
