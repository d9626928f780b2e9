// The diagnostic's column analysis: the cell classifier, the walk over a
// section's rows, the merge of sections and the choice of column types and
// cell sizes.
#include "import/csv/SheetDiagnostic.h"

#include "core/system/FreeMemory.h"
#include "core/system/LogManager.h"
#include "data/values/ColumnTypes.h"
#include "import/csv/CsvScan.h"
#include "import/csv/FloatCells.h"
#include "import/csv/SheetErrorCells.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <sys/mman.h>

namespace Blocks {

using namespace CsvText;

bool SamePattern(const IO_Datetimes::DateTimeSpec& a, const IO_Datetimes::DateTimeSpec& b)
{
    return a.dateSeparator == b.dateSeparator && a.dateTimeSeparator == b.dateTimeSeparator &&
           a.timeSeparator == b.timeSeparator && a.dateFlags == b.dateFlags && a.timeFlags == b.timeFlags;
}

void SheetDiagnostic::TrackingData::Init(unsigned long nbCols, int startWidth)
{
    TypeCounts.assign(nbCols, std::vector<uint64_t>(TypeCount, 0));
    MaxWidths.assign(nbCols, startWidth);
    TextBytes.assign(nbCols, 0);
    NbRows = 0;
    DatetimeSpecs.assign(nbCols, {});
    DatetimeCounts.assign(nbCols, {});
    Losses.assign(nbCols, {});
}

void SheetDiagnostic::TrackingData::AddPattern(size_t column, const IO_Datetimes::DateTimeSpec& spec,
                                               uint64_t count)
{
    auto& specs = DatetimeSpecs[column];
    for (size_t i = 0; i < specs.size(); ++i) {
        if (SamePattern(specs[i], spec)) {
            DatetimeCounts[column][i] += count;
            return;
        }
    }
    specs.push_back(spec);
    DatetimeCounts[column].push_back(count);
}

void SheetDiagnostic::TrackingData::Merge(const TrackingData& other, bool patterns)
{
    const size_t columns = std::min(TypeCounts.size(), other.TypeCounts.size());
    for (size_t c = 0; c < columns; ++c) {
        MaxWidths[c] = std::max(MaxWidths[c], other.MaxWidths[c]);
        if (c < TextBytes.size() && c < other.TextBytes.size())
            TextBytes[c] += other.TextBytes[c];
        if (c < Losses.size() && c < other.Losses.size())
            Losses[c].Merge(other.Losses[c]);
        for (size_t t = 0; t < TypeCounts[c].size() && t < other.TypeCounts[c].size(); ++t)
            TypeCounts[c][t] += other.TypeCounts[c][t];
        if (!patterns)
            continue;
        for (size_t i = 0; i < other.DatetimeSpecs[c].size(); ++i)
            AddPattern(c, other.DatetimeSpecs[c][i], other.DatetimeCounts[c][i]);
    }
    NbRows += other.NbRows;
}

uint64_t SheetDiagnostic::RowLength(uint64_t row) const
{
    const uint64_t start = LineStarts[row];
    const uint64_t end = row + 1 < NbRows ? LineStarts[row + 1] : DataSize;
    return end > start ? end - start : 0;
}

namespace {

// Whether the integer whose digits lie among the bytes [first, last) (with
// its sign, quotes or group separators) is a BIG INT: at most 9223372036854775807
// in size. A larger one would wrap round when stored, and its negative
// -9223372036854775808 is the BIG INT column's mark of an empty cell, so a
// column holding such a number is read as BIG FLOAT. Eighteen digits or fewer
// always fit.
bool IntegerFitsBigInt(const uint8_t* first, const uint8_t* last)
{
    if (last - first <= 18)
        return true;
    // value * 10 + d stays at most kMost exactly when value is below
    // kMost / 10, or equal to it with d no more than kMost's last digit:
    // two comparisons a digit rather than a division.
    constexpr uint64_t kMost = 9223372036854775807ull;
    constexpr uint64_t kTenth = kMost / 10;
    constexpr uint64_t kLast = kMost % 10;
    uint64_t value = 0;
    for (const uint8_t* p = first; p < last; ++p) {
        const uint64_t d = static_cast<uint8_t>(*p - '0');
        if (d > 9)
            continue;
        if (value > kTenth || (value == kTenth && d > kLast))
            return false;
        value = value * 10 + d;
    }
    return true;
}

// IntegerFitsBigInt for a plain integer: an optional sign, then digits
// alone. Past its leading zeros, fewer than nineteen digits always fit and
// more never do; nineteen fit when they read no higher than the largest
// BIG INT, as a comparison of the texts tells.
bool PlainIntegerFitsBigInt(const uint8_t* first, const uint8_t* last)
{
    if (last - first <= 18)
        return true;
    if (*first == '-' || *first == '+')
        ++first;
    while (first < last && *first == '0')
        ++first;
    const ptrdiff_t digits = last - first;
    if (digits != 19)
        return digits < 19;
    return std::memcmp(first, "9223372036854775807", 19) <= 0;
}

// Whether the shortest text of the positive float stored, below 2^24, is
// the decimal digits x 10^tens (no trailing zero in digits, seven to nine
// of them, tens from -8 on), given that this decimal rounds to stored: 1
// yes, 0 no, -1 when the numbers lie on a bound this reading leaves to the
// text itself. The shortest text is the decimal of fewest digits that
// rounds to the float, of those the nearest it: it is this one when no
// decimal of a digit fewer lies within the float's rounding bounds (the
// two nearest either side are the only ones that can), and none of as many
// digits lies nearer. Every number is compared exactly, in units of a
// quarter of the float's step over 10^-tens.
int ShortestTextIs(float stored, uint64_t digits, int tens)
{
    using Wide = unsigned __int128;
    constexpr uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // stored = m x 2^(biased - 150), a normal float.
    const uint32_t bits = std::bit_cast<uint32_t>(stored);
    const int biased = static_cast<int>(bits >> 23);
    const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int shift = 152 - biased; // quarters of a step in a unit
    if (tens < -8 || tens > 2 || biased == 0 || shift < 0 || shift > 60)
        return -1;
    const uint64_t below = kTens[tens < 0 ? -tens : 0]; // 10^-tens, or 1
    const uint64_t above = kTens[tens > 0 ? tens : 0];  // 10^tens, or 1
    // The bounds: half a step above, half the step below (a quarter at a
    // power of two, where the floats below lie closer). A decimal on a bound
    // rounds to the even neighbour: left to the text.
    const Wide low = static_cast<Wide>(4 * m - (m == (uint64_t(1) << 23) ? 1 : 2)) * below;
    const Wide high = static_cast<Wide>(4 * m + 2) * below;
    for (const uint64_t shorter : {digits / 10, digits / 10 + 1}) {
        const Wide candidate = (static_cast<Wide>(shorter) * 10 * above) << shift;
        if (candidate == low || candidate == high)
            return -1;
        if (candidate > low && candidate < high)
            return 0;
    }
    // Nearer than half the decimals' step, none of them lies nearer:
    // 2 x digits - 1 < 2 x stored / 10^tens < 2 x digits + 1.
    const Wide twice = static_cast<Wide>(8 * m) * below;
    if ((static_cast<Wide>(2 * digits - 1) * above) << shift < twice &&
        twice < (static_cast<Wide>(2 * digits + 1) * above) << shift)
        return 1;
    return -1;
}

// Whether the plain decimal text [first, last) (an optional sign, at most
// ten bytes of digits around one point) keeps its value as a FLOAT cell: the
// shortest text of the float the import stores (FloatCellValue) reads back
// as the same number as the text does. "847.434" does, "1583.1791" does not,
// and neither does "1.18", whose stored float is not the nearest one.
bool DecimalKeepsAsFloat(const char* first, const char* last)
{
    // One pass: the digits as the integer digits / 10^places, and the float
    // the import stores for them.
    FloatDigits single;
    bool fraction = false;
    uint64_t digits = 0;
    int places = 0, significant = 0;
    for (const char* p = first; p < last; ++p) {
        const uint32_t d = static_cast<uint8_t>(*p - '0');
        if (d < 10) {
            digits = digits * 10 + d;
            significant += digits != 0 ? 1 : 0;
            if (fraction) {
                single.Fraction(d);
                ++places;
            } else {
                single.Integer(d);
            }
        } else if (*p == '.') {
            fraction = true;
        }
    }
    // A sign changes neither value's digits.
    constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    if (digits == 0 || places > 10)
        return true; // zero keeps, whatever its sign
    // Ten digits are exact in a double and so is 10^places: their quotient is
    // the double nearest the text.
    const double value = static_cast<double>(digits) / kTens[places];
    const float stored = single.Value(false);
    // A float's shortest text holds every decimal of six significant digits
    // or fewer (trailing zeros counted) that lies among the normal floats:
    // such a number keeps exactly when the stored float is the nearest one.
    // The quotient rounded to a float is that one: up to eight places its
    // error is below the distance from such a decimal to a float midpoint.
    if (significant <= 6 && places <= 8)
        return stored == static_cast<float>(value);
    // Up to eight places the quotient rounded to a float is the nearest
    // float (ten digits over 10^8 lie too far from a float midpoint for a
    // double's rounding to cross it). A decimal that does not round to the
    // stored float is not its shortest text; one that does needs the
    // shortest text, which six digits are (or fewer, trailing zeros cut)
    // and which more are as ShortestTextIs tells. From 2^24 on, floats are
    // integers a step of two or more apart, and the shortest text of one
    // written whole is its exact value: that is left to the text.
    if (places <= 8 && stored < 16777216.0f) {
        if (stored != static_cast<float>(value))
            return false;
        int tens = -places;
        while (digits % 10 == 0) {
            digits /= 10;
            ++tens;
        }
        if (digits < 1000000)
            return true;
        const int shortest = ShortestTextIs(stored, digits, tens);
        if (shortest >= 0)
            return shortest == 1;
    }
    char text[32];
    const std::to_chars_result shortest = std::to_chars(text, text + sizeof text, stored);
    double back = 0;
    return shortest.ec == std::errc() && fast_float::from_chars(text, shortest.ptr, back).ec == std::errc() &&
           back == value;
}

// A number text as its significant digits: value = (-1 if negative)
// digits x 10^exponent, leading and trailing zeros cut, so that two texts
// of one number read alike ("1.50", "+01.5" and "15e-1"). More digits than
// the buffer holds set tooMany.
struct SignificantDigits {
    static constexpr int kMost = 40;
    bool negative = false;
    bool tooMany = false;
    int count = 0;
    int64_t exponent = 0;
    char digits[kMost] = {};

    bool operator==(const SignificantDigits& o) const
    {
        if (count == 0 || o.count == 0)
            return count == o.count; // zero, whatever its sign
        return !tooMany && !o.tooMany && negative == o.negative && count == o.count && exponent == o.exponent &&
               std::memcmp(digits, o.digits, static_cast<size_t>(count)) == 0;
    }
};

SignificantDigits ReadSignificantDigits(const char* first, const char* last)
{
    SignificantDigits out;
    bool point = false, exponentPart = false, exponentNegative = false;
    int64_t fractionDigits = 0, written = 0, zeros = 0, exponentValue = 0;
    for (const char* p = first; p < last; ++p) {
        const char c = *p;
        if (exponentPart) {
            if (c == '-')
                exponentNegative = true;
            else if (c >= '0' && c <= '9' && exponentValue < 100000)
                exponentValue = exponentValue * 10 + (c - '0');
            continue;
        }
        if (c == '-') {
            out.negative = true;
        } else if (c == '.') {
            point = true;
        } else if (c == 'e' || c == 'E') {
            exponentPart = true;
        } else if (c >= '0' && c <= '9') {
            if (point)
                ++fractionDigits;
            if (c == '0' && written == 0)
                continue; // a leading zero
            if (c == '0') {
                ++zeros; // kept back until a digit other than zero follows
                continue;
            }
            for (; zeros > 0; --zeros, ++written)
                if (written < SignificantDigits::kMost)
                    out.digits[written] = '0';
            if (written < SignificantDigits::kMost)
                out.digits[written] = c;
            ++written;
        }
    }
    out.tooMany = written > SignificantDigits::kMost;
    out.count = static_cast<int>(std::min<int64_t>(written, SignificantDigits::kMost));
    // The last digit written stands zeros places above the text's last digit.
    out.exponent = zeros - fractionDigits + (exponentNegative ? -exponentValue : exponentValue);
    return out;
}

// Whether value reads back as the number: an integer as its exact value, a
// decimal as its shortest text.
template <typename T>
bool ReadsBackAs(T value, const SignificantDigits& number, bool integer)
{
    if (number.tooMany || !std::isfinite(value))
        return false;
    // A double's integer value has at most 309 digits.
    char back[400];
    const std::to_chars_result written =
        integer ? std::to_chars(back, back + sizeof back, static_cast<double>(value), std::chars_format::fixed, 0)
                : std::to_chars(back, back + sizeof back, value);
    return written.ec == std::errc() && ReadSignificantDigits(back, written.ptr) == number;
}

// Whether the double nearest the number reads back as that number.
bool KeepsInDouble(const SignificantDigits& number, bool integer)
{
    if (number.tooMany)
        return false;
    char text[SignificantDigits::kMost + 32];
    char* end = text;
    if (number.negative)
        *end++ = '-';
    std::memcpy(end, number.digits, static_cast<size_t>(number.count));
    end += number.count;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, number.exponent).ptr;
    double value = 0;
    const fast_float::from_chars_result read = fast_float::from_chars(text, end, value);
    return read.ec == std::errc() && ReadsBackAs(value, number, integer);
}

} // namespace

namespace {

float StoredFloat(const uint8_t* first, const uint8_t* last)
{
    return FloatCellValue(reinterpret_cast<const char*>(first), reinterpret_cast<const char*>(last));
}

// The FLOAT the import stores for the integer of these digits: their sum a
// digit at a time in single precision, as the converter makes it.
inline float StoredIntegerFloat(uint64_t magnitude)
{
    uint8_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<uint8_t>(magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    FloatDigits single;
    while (count > 0)
        single.Integer(digits[--count]);
    return single.Value(false);
}

// Whether the FLOAT the import stores for the integer is the integer. Below
// 2^24 every step of the sum of digits is exact; past it an integer whose
// odd part takes more than 24 bits is no float at all, and only the others
// need the sum made (2^31 = 2147483648 is a float, yet stored as 2147483520).
inline bool StoredFloatKeepsInteger(uint64_t magnitude)
{
    constexpr uint64_t kExact = uint64_t(1) << 24;
    if (magnitude < kExact)
        return true;
    if ((magnitude >> __builtin_ctzll(magnitude)) >= kExact)
        return false;
    return static_cast<uint64_t>(StoredIntegerFloat(magnitude)) == magnitude;
}

// NumberLossKinds of an integer of at most nineteen significant digits,
// from its magnitude: nineteen digits stay below 2^64. The ranges of INT and
// BIG INT are as wide on both sides once their empty marks, the lowest
// values, are taken out.
inline uint8_t IntegerLossKinds(uint64_t magnitude, int64_t significant)
{
    const auto bit = [](NumberLosses::Kind k) { return static_cast<uint8_t>(1u << k); };
    uint8_t lost = 0;
    if (magnitude > static_cast<uint64_t>(INT32_MAX))
        lost |= bit(NumberLosses::Int);
    if (magnitude > static_cast<uint64_t>(INT64_MAX))
        lost |= bit(NumberLosses::BigInt) | bit(NumberLosses::Int);
    // Fifteen digits always make a double; past them the nearest one is
    // converted back and compared. Below 10^7 every step of the FLOAT cell's
    // sum of digits is exact; past it the float the import stores is that sum,
    // not always the nearest float (2147483648 is stored as 2147483520).
    if (significant > 15 && static_cast<uint64_t>(static_cast<double>(magnitude)) != magnitude)
        lost |= bit(NumberLosses::Double);
    if (significant > 7 && !StoredFloatKeepsInteger(magnitude))
        lost |= bit(NumberLosses::Float);
    return lost;
}

// NumberLossKinds of a plain number, an optional sign then digits with at
// most one point, from one reading of its digits: most numbers of a file are
// such, and short enough that no double or float need be made of them. False
// when the text is of another shape, or the answer needs the numbers made.
bool PlainNumberLossKinds(const uint8_t* first, const uint8_t* last, bool integer, uint8_t& lost)
{
    const uint8_t* p = first < last && (*first == '-' || *first == '+') ? first + 1 : first;
    // Fewer than thirty bytes keep a decimal among the normal floats.
    if (last - p >= 30)
        return false;
    uint64_t magnitude = 0; // of the first nineteen significant digits
    int significant = 0;    // from the first digit not zero, trailing zeros included
    int places = 0;         // digits after the point
    FloatDigits single;     // the FLOAT cell the converter would make of them
    bool point = false;
    for (; p < last; ++p) {
        const unsigned d = static_cast<uint8_t>(*p - '0');
        if (d > 9) {
            if (*p != '.' || point || integer)
                return false;
            point = true;
            continue;
        }
        places += point ? 1 : 0;
        point ? single.Fraction(d) : single.Integer(d);
        if (significant == 0 && d == 0)
            continue;
        ++significant;
        magnitude = magnitude * 10 + d;
    }
    if (integer) {
        if (significant > 19)
            return false;
        lost = IntegerLossKinds(magnitude, significant);
        return true;
    }
    // Six significant digits read back from a double, and from a float when
    // the FLOAT cell's sum is the nearest float (see DecimalKeepsAsFloat: up
    // to eight places the quotient rounded to a float is the nearest one);
    // more need the shortest text of the stored float, which is made below.
    if (significant > 6 || places > 8)
        return false;
    constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const float nearest = static_cast<float>(static_cast<double>(magnitude) / kTens[places]);
    lost = single.Value(false) == nearest ? 0 : static_cast<uint8_t>(1u << NumberLosses::Float);
    return true;
}

} // namespace

uint8_t NumberLossKinds(const uint8_t* first, const uint8_t* last, bool integer)
{
    uint8_t plain = 0;
    if (PlainNumberLossKinds(first, last, integer, plain))
        return plain;
    const SignificantDigits number =
        ReadSignificantDigits(reinterpret_cast<const char*>(first), reinterpret_cast<const char*>(last));
    if (number.count == 0)
        return 0; // zero keeps in every kind
    const auto bit = [](NumberLosses::Kind k) { return static_cast<uint8_t>(1u << k); };
    uint8_t lost = 0;
    // The places the integer part takes: below 10^places.
    const int64_t places = number.count + number.exponent;
    if (integer) {
        // Past nine places an integer is read exactly to see whether it
        // fits, and is not the empty-cell mark.
        if (places > 9) {
            __int128 value = 0;
            if (places <= 20) {
                for (int i = 0; i < number.count; ++i)
                    value = value * 10 + (number.digits[i] - '0');
                for (int64_t i = 0; i < number.exponent; ++i)
                    value *= 10;
                if (number.negative)
                    value = -value;
            }
            const bool fitsBig = places <= 20 && value > INT64_MIN && value <= INT64_MAX;
            if (!fitsBig)
                lost |= bit(NumberLosses::BigInt);
            if (!fitsBig || value <= INT32_MIN || value > INT32_MAX)
                lost |= bit(NumberLosses::Int);
        }
        // Below 10^15 every integer is a double; below 10^7 the FLOAT the
        // import stores is the integer itself.
        if (places > 15 && !KeepsInDouble(number, true))
            lost |= bit(NumberLosses::Double);
        if (places > 7 && !ReadsBackAs(StoredFloat(first, last), number, true))
            lost |= bit(NumberLosses::Float);
        return lost;
    }
    // Fifteen significant digits read back from a double while the value
    // stays among the normal ones. The FLOAT the import stores is not always
    // the nearest float, even for a few digits: each is read back.
    const bool doubleRange = number.exponent > -290 && places < 300;
    if (!(number.count <= 15 && doubleRange) && (number.count > 17 || !KeepsInDouble(number, false)))
        lost |= bit(NumberLosses::Double);
    if (number.count > 9 || !ReadsBackAs(StoredFloat(first, last), number, false))
        lost |= bit(NumberLosses::Float);
    return lost;
}

namespace {

// NumberLossKinds of an integer the cell scan found plain, an optional sign
// then digits alone, read once.
inline uint8_t PlainIntegerLossKinds(const uint8_t* first, const uint8_t* last)
{
    const uint8_t* p = *first == '-' || *first == '+' ? first + 1 : first;
    while (p < last && *p == '0')
        ++p;
    if (last - p > 19)
        return NumberLossKinds(first, last, true);
    // Eight digits a step while they last (nineteen stay below 2^64).
    uint64_t magnitude = 0;
    const uint8_t* q = p;
    for (; last - q >= 8; q += 8)
        magnitude = magnitude * 100000000 + fast_float::parse_eight_digits_unrolled(reinterpret_cast<const char*>(q));
    for (; q < last; ++q)
        magnitude = magnitude * 10 + static_cast<uint8_t>(*q - '0');
    return IntegerLossKinds(magnitude, last - p);
}

inline bool DiagnosticDigit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10; }
inline int DiagnosticTwoDigits(const uint8_t* t) { return (t[0] - '0') * 10 + (t[1] - '0'); }

// Whether t[0, 19) is "dddd-dd-dd dd:dd:dd" (d any digit), eight bytes a
// step: each byte XORed with its expected one leaves 0 for a separator and
// 0 to 9 for a digit.
bool DiagnosticDashedDateTimeShape(const uint8_t* t)
{
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const auto fits = [](const uint8_t* at, uint64_t expected, uint64_t digits) {
        uint64_t word = 0;
        std::memcpy(&word, at, 8);
        const uint64_t x = word ^ expected;
        // With no high bit set, adding 0x76 to a byte carries into its high
        // bit exactly when the byte is above 9, and into no other byte.
        return (x & kHigh) == 0 && (x & ~digits) == 0 && ((x + (0x7676767676767676ull & digits)) & kHigh & digits) == 0;
    };
    // Little-endian words: the first byte is the lowest.
    return fits(t, 0x2D30302D30303030ull, 0x00FFFF00FFFFFFFFull) &&      // "dddd-dd-"
           fits(t + 8, 0x30303A3030203030ull, 0xFFFF00FFFF00FFFFull) &&  // "dd dd:dd"
           fits(t + 11, 0x30303A30303A3030ull, 0xFFFF00FFFF00FFFFull);    // "dd:dd:dd" (hours again)
}

// The common year-first date, "yyyy-mm-dd" with '-' or '/' and an optional
// " HH:mm" or "THH:mm" with ":ss", read at a glance with the same outcome as
// the date-time detector. 1: found, consumed and spec set; 0: not this shape
// (or a shape the detector treats specially), so the detector must decide.
// A date column calls this once per cell, so the detector's general walk
// stays off the hot path.
int DiagnosticYearFirstDate(const uint8_t* t, uint64_t n, int& consumed, IO_Datetimes::DateTimeSpec& spec)
{
    using Spec = IO_Datetimes::DateTimeSpec;
    // Most date columns hold "yyyy-mm-dd HH:mm:ss" and a byte that ends it:
    // that shape is read at once, with the ranges and the end byte the
    // general reading below checks. Anything else takes that reading.
    if (n >= 20 && std::endian::native == std::endian::little && DiagnosticDashedDateTimeShape(t)) {
        const uint8_t end = t[19];
        const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + DiagnosticTwoDigits(t + 2);
        const int month = DiagnosticTwoDigits(t + 5);
        const int day = DiagnosticTwoDigits(t + 8);
        if (!DiagnosticDigit(end) && end != '.' && end != ' ' && end != 'a' && end != 'p' && end != 'A' &&
            end != 'P' && year >= IO_Datetimes::DatetimeParser::MinYear &&
            year <= IO_Datetimes::DatetimeParser::MaxYear && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
            DiagnosticTwoDigits(t + 11) <= 23 && DiagnosticTwoDigits(t + 14) <= 59 &&
            DiagnosticTwoDigits(t + 17) <= 59) {
            Spec out;
            out.dateSeparator = '-';
            out.dateFlags = Spec::FourDigitYear | Spec::YearFirst | Spec::HasMonth | Spec::HasDay;
            out.dateTimeSeparator = ' ';
            out.timeSeparator = ':';
            out.timeFlags = Spec::HasHours | Spec::Clock24 | Spec::HasMinutes | Spec::HasSeconds;
            consumed = 19;
            spec = out;
            return 1;
        }
    }
    if (n < 10 || !DiagnosticDigit(t[0]) || !DiagnosticDigit(t[1]) || !DiagnosticDigit(t[2]) ||
        !DiagnosticDigit(t[3]) || (t[4] != '-' && t[4] != '/') || !DiagnosticDigit(t[5]) ||
        !DiagnosticDigit(t[6]) || t[7] != t[4] || !DiagnosticDigit(t[8]) || !DiagnosticDigit(t[9]) ||
        (n > 10 && DiagnosticDigit(t[10])))
        return 0;
    const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + DiagnosticTwoDigits(t + 2);
    const int month = DiagnosticTwoDigits(t + 5);
    const int day = DiagnosticTwoDigits(t + 8);
    if (year < IO_Datetimes::DatetimeParser::MinYear || year > IO_Datetimes::DatetimeParser::MaxYear || month < 1 ||
        month > 12 || day < 1 || day > 31)
        return 0;
    Spec out;
    out.dateSeparator = static_cast<char>(t[4]);
    out.dateFlags = Spec::FourDigitYear | Spec::YearFirst | Spec::HasMonth | Spec::HasDay;
    uint64_t at = 10;
    const bool timeFollows = n > 11 && DiagnosticDigit(t[11]) && (t[10] == ' ' || (t[10] == 'T' && t[4] == '-'));
    if (!timeFollows) {
        if (n > 10 && t[10] == ' ')
            return 0; // trailing spaces are consumed
    } else {
        // Exactly two digits each for hour, minute and second.
        if (n < 16 || !DiagnosticDigit(t[12]) || t[13] != ':' || !DiagnosticDigit(t[14]) ||
            !DiagnosticDigit(t[15]) || (n > 16 && DiagnosticDigit(t[16])))
            return 0;
        if (DiagnosticTwoDigits(t + 11) > 23 || DiagnosticTwoDigits(t + 14) > 59)
            return 0;
        out.dateTimeSeparator = static_cast<char>(t[10]);
        out.timeSeparator = ':';
        out.timeFlags = Spec::HasHours | Spec::Clock24 | Spec::HasMinutes;
        at = 16;
        if (n > 16 && t[16] == ':') {
            if (n < 20 || !DiagnosticDigit(t[17]) || !DiagnosticDigit(t[18]) || (n > 19 && DiagnosticDigit(t[19])) ||
                DiagnosticTwoDigits(t + 17) > 59)
                return 0;
            out.timeFlags |= Spec::HasSeconds;
            at = 19;
            if (n > 19 && t[19] == '.')
                return 0; // a fraction
        }
        // Spaces, an am/pm marker or a lone ':' at the end take the
        // detector's own rules.
        if (n > at) {
            const uint8_t c = t[at];
            if (c == ' ' || c == 'a' || c == 'p' || c == 'A' || c == 'P' || (c == ':' && at == 16))
                return 0;
        }
    }
    consumed = static_cast<int>(at);
    spec = out;
    return 1;
}

// Classifies the cells of one section for the column analysis.
struct CellClassifier {
    const ClassTable& cls;
    const unsigned char* data;
    uint64_t length;
    uint8_t delimiter;
    uint8_t quote;
    uint8_t group;
    int form;
    FieldBytes bytes;
    IO_Datetimes::DatetimeParser parser;
    IO_Datetimes::DateTimeSpec detected{}; // the pattern of the last date found
    // Of the last cell: whether it was plain (no quote or stray line byte),
    // and then the error check's answers for it (bit 0: text to a number
    // column, bit 1: text to a date-time column).
    bool plain = false;
    uint8_t textAnswers = 0;
    // Of the last cell, when a number: the storage kinds that would not
    // keep it (NumberLossKinds).
    uint8_t losses = 0;

    // Whether a date-time starts at data[from], as the detector says.
    bool Detect(uint64_t from, int& consumed)
    {
        if (DiagnosticYearFirstDate(data + from, length - from, consumed, detected))
            return true;
        consumed = 0;
        if (!parser.DetectDatetime(reinterpret_cast<const char*>(data + from), length - from, consumed))
            return false;
        detected = parser.spec;
        return true;
    }

    bool EndsCell(uint64_t p) const
    {
        return data[p] == delimiter || IsRowEnd(data, p, length, form);
    }

    // No field end and no quote in data[from, to): a detected date that
    // crossed one would swallow the next cell.
    bool Clean(uint64_t from, uint64_t to) const
    {
        for (uint64_t i = from; i < to; ++i)
            if ((cls[data[i]] & FieldEnd) || (quote && data[i] == quote))
                return false;
        return true;
    }

    // Consumes a quoted text up to its closing quote; a doubled quote is one byte.
    void QuotedText(uint64_t& p, uint64_t& len) const
    {
        while (p < length) {
            if (data[p] == quote) {
                if (p + 1 < length && data[p + 1] == quote) {
                    ++len;
                    p += 2;
                    continue;
                }
                ++p;
                return;
            }
            ++len;
            ++p;
        }
    }

    // One cell from p; p ends on the byte that ends it (or at length).
    // Returns the type id; len is the cell's length, spec its pattern.
    int Classify(uint64_t& p, uint64_t& len, IO_Datetimes::DateTimeSpec& spec)
    {
        // Most cells hold no quote and no stray line-break byte: their end
        // is found sixteen bytes a step, every byte of them counts in the
        // length, and only a leading number needs a look byte by byte.
        const uint64_t stop = bytes.Next(p);
        losses = 0;
        plain = stop >= length || data[stop] == delimiter || IsRowEnd(data, stop, length, form);
        if (plain)
            return ClassifyPlain(p, stop, len, spec);
        return ClassifyQuoted(p, len, spec);
    }

    // A cell data[p, stop) without quotes or line-break bytes; p ends at stop.
    int ClassifyPlain(uint64_t& p, uint64_t stop, uint64_t& len, IO_Datetimes::DateTimeSpec& spec)
    {
        const uint64_t cellStart = p;
        len = stop - cellStart;
        textAnswers = 0;
        if (len == 0)
            return TypeNull;
        const PlainNumber number = ScanPlainNumber(data, cellStart, stop, length, cls);
        p = stop;
        // As the error check reads a plain cell: a number is no text; only
        // digits may follow a decimal point, even in a date-time column.
        if (number.kind != PlainNumber::Integer && number.kind != PlainNumber::Decimal)
            textAnswers = number.kind == PlainNumber::DecimalThenOther ? 3 : 1;
        switch (number.kind) {
        case PlainNumber::Integer:
            // Seven digits or fewer keep in every kind.
            if (len > 7)
                losses = PlainIntegerLossKinds(data + cellStart, data + stop);
            if (len <= 9)
                return TypeInt;
            return PlainIntegerFitsBigInt(data + cellStart, data + stop) ? TypeBigInt : TypeBigFloat;
        case PlainNumber::Decimal: {
            if (len > 10) {
                losses = NumberLossKinds(data + cellStart, data + stop, false);
                return TypeBigFloat;
            }
            // Ten bytes hold at most nine digits, which a double keeps.
            if (DecimalKeepsAsFloat(reinterpret_cast<const char*>(data + cellStart),
                                    reinterpret_cast<const char*>(data + stop)))
                return TypeFloat;
            losses = 1u << NumberLosses::Float;
            return TypeBigFloat;
        }
        case PlainNumber::IntegerThenOther:
            if ((cls[data[number.at]] & DateSeparator) && number.at - cellStart <= 4) {
                uint64_t at = number.at;
                uint64_t dateLen = number.at - cellStart;
                return DateAttempt(cellStart, at, dateLen, spec, stop) == Date ? TypeDatetime : TypeText;
            }
            return TypeText;
        default:
            return TypeText;
        }
    }

    // Any cell, one byte a step: quotes and line-break bytes inside a field.
    int ClassifyQuoted(uint64_t& p, uint64_t& len, IO_Datetimes::DateTimeSpec& spec)
    {
        CellState s = Start;
        len = 0;
        const uint64_t cellStart = p;
        while (p < length) {
            const uint8_t c = data[p];
            const uint8_t k = cls[c];
            if (k & FieldEnd) {
                if (EndsCell(p))
                    break;
                ++p; // a line-break byte that ends no row is neither content nor end
                continue;
            }
            switch (s) {
            case Start:
                if (quote && c == quote)
                    s = Quoted(p, len, spec);
                else if (k & NumberStart) {
                    s = Integer;
                    ++len;
                    ++p;
                } else if (c == '.') {
                    s = Decimal;
                    ++len;
                    ++p;
                } else {
                    s = Text;
                }
                break;
            case Integer:
                if (k & Digit) {
                    ++len;
                    ++p;
                } else if (c == '.') {
                    s = Decimal;
                    ++len;
                    ++p;
                } else if ((k & DateSeparator) && len <= 4) {
                    s = DateAttempt(cellStart, p, len, spec, cellStart);
                } else {
                    s = Text;
                }
                break;
            case Decimal:
                if (k & Digit) {
                    ++len;
                    ++p;
                } else {
                    s = Text;
                }
                break;
            case Text:
                if (quote && c == quote) {
                    // Everything up to the next quote belongs to the cell.
                    ++len;
                    ++p;
                    const void* close = std::memchr(data + p, quote, length - p);
                    const uint64_t stop = close ? static_cast<uint64_t>(static_cast<const uint8_t*>(close) - data) : length;
                    len += stop - p;
                    p = stop;
                    if (p < length) {
                        ++len;
                        ++p;
                    }
                } else {
                    const uint64_t stop = bytes.Next(p + 1);
                    len += stop - p;
                    p = stop;
                }
                break;
            case Date:
                ++p;
                break;
            }
        }
        switch (s) {
        case Start:
            return TypeNull;
        case Integer:
            if (len > 7)
                losses = NumberLossKinds(data + cellStart, data + p, true);
            if (len <= 9)
                return TypeInt;
            return IntegerFitsBigInt(data + cellStart, data + p) ? TypeBigInt : TypeBigFloat;
        case Decimal:
            // A quoted decimal is kept in a double.
            losses = NumberLossKinds(data + cellStart, data + p, false);
            return TypeBigFloat;
        case Text:
            return TypeText;
        case Date:
            return TypeDatetime;
        }
        return TypeText;
    }

    // cleanUntil: data[contentStart, cleanUntil) is known to hold no field
    // end and no quote, so a date inside it needs no second look.
    CellState DateAttempt(uint64_t contentStart, uint64_t& p, uint64_t& len, IO_Datetimes::DateTimeSpec& spec,
                          uint64_t cleanUntil)
    {
        int consumed = 0;
        const bool found = Detect(contentStart, consumed);
        const uint64_t end = contentStart + static_cast<uint64_t>(std::max(consumed, 0));
        if (!found || consumed <= 0 || end > length || (end > cleanUntil && !Clean(contentStart, end)))
            return Text;
        p = std::max(p, end);
        len = end - contentStart;
        if (p >= length || (cls[data[p]] & FieldEnd)) {
            spec = detected;
            return Date;
        }
        return Text;
    }

    // At an opening quote: classifies the quoted part and returns the state
    // the cell goes on in after the closing quote.
    CellState Quoted(uint64_t& p, uint64_t& len, IO_Datetimes::DateTimeSpec& spec)
    {
        ++p;
        if (p >= length)
            return Start;
        const uint8_t first = data[p];
        if (first == quote) {
            if (p + 1 < length && data[p + 1] == quote) {
                // A quoted value that starts with a doubled (escaped) quote.
                ++len;
                p += 2;
                QuotedText(p, len);
                return Text;
            }
            ++p; // an empty quoted value
            return Start;
        }
        const uint64_t contentStart = p;
        CellState s;
        if (cls[first] & NumberStart)
            s = Integer;
        else if (first == '.')
            s = Decimal;
        else {
            QuotedText(p, len);
            return Text;
        }
        ++len;
        ++p;
        while (p < length) {
            const uint8_t c = data[p];
            if (c == quote) {
                if (p + 1 < length && data[p + 1] == quote)
                    break; // an escaped quote: text
                ++p;
                return s;
            }
            if (cls[c] & Digit) {
                ++len;
                ++p;
            } else if (group && c == group) {
                ++len;
                ++p;
            } else if (c == '.' && s == Integer) {
                s = Decimal;
                ++len;
                ++p;
            } else if (s == Integer && (cls[c] & DateSeparator) && len <= 4) {
                int consumed = 0;
                const bool found = Detect(contentStart, consumed);
                const uint64_t end = contentStart + static_cast<uint64_t>(std::max(consumed, 0));
                if (found && consumed > 0 && end < length && data[end] == quote &&
                    !(end + 1 < length && data[end + 1] == quote) && Clean(contentStart, end)) {
                    spec = detected;
                    len = end - contentStart;
                    p = end + 1;
                    return Date;
                }
                break;
            } else {
                break;
            }
        }
        if (p >= length)
            return s;
        QuotedText(p, len);
        return Text;
    }
};

} // namespace

bool SheetDiagnostic::RowAnswers::Cover(int sections) const
{
    if (Stride == 0 || !Bytes || sections < 1 || Walks.size() != static_cast<size_t>(sections))
        return false;
    return std::all_of(Walks.begin(), Walks.end(), [](const Walk& w) { return w.Kept; });
}

void SheetDiagnostic::RowAnswers::Unmap::operator()(uint8_t* bytes) const
{
    if (bytes)
        ::munmap(bytes, static_cast<size_t>(size));
}

void SheetDiagnostic::RowAnswers::Clear()
{
    Stride = 0;
    Bytes.reset();
    Walks.clear();
}

void SheetDiagnostic::PrepareAnswers(int sections)
{
    m_answers.Clear();
    // A field count of at most NbCols + 1 fits the row's first byte.
    if (NbCols == 0 || NbCols + 1 > 255 || sections < 1)
        return;
    const uint64_t stride = 1 + (2 * NbCols + 7) / 8;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(stride, NbRows, &bytes) || bytes > AnswerLimit || bytes == 0)
        return;
    if (bytes > AnswersFreeBytes && bytes > FreeMemory() / 8)
        return;
    void* mapped = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return;
    m_answers.Bytes = std::unique_ptr<uint8_t[], RowAnswers::Unmap>(static_cast<uint8_t*>(mapped),
                                                                   RowAnswers::Unmap{bytes});
    m_answers.Stride = stride;
    m_answers.Walks.assign(static_cast<size_t>(sections), RowAnswers::Walk());
}

SheetDiagnostic::TrackingData SheetDiagnostic::AnalyseCsv(const unsigned char* data, unsigned long length,
                                                          unsigned long firstRow, int section,
                                                          RowAnswers* answers) const
{
    TrackingData t;
    t.Init(NbCols, static_cast<int>(MinTextSize));
    // The walk is noted in a copy of this thread's own and stored once at
    // the end: the pieces' walks sit side by side, and a store to one per
    // row would pull its line away from the threads reading the others.
    RowAnswers::Walk* shared = nullptr;
    RowAnswers::Walk ownWalk;
    RowAnswers::Walk* walk = nullptr;
    if (answers && answers->Stride > 0 && section >= 0 && static_cast<size_t>(section) < answers->Walks.size()) {
        shared = &answers->Walks[static_cast<size_t>(section)];
        ownWalk.Kept = true;
        *shared = ownWalk;
        walk = &ownWalk;
    }
    if (!ImportData || !LineStarts || !data || firstRow >= NbRows)
        return t;
    // The section's pages of a mapped file are mapped a window at a time
    // here, on the section's own thread, rather than faulted in one by one,
    // and given back once read.
    ReadWindow window(data, 0, length, ReadsMappedFile());
    CellClassifier cells{m_classes, data, length, static_cast<uint8_t>(Delimiter), static_cast<uint8_t>(Quote),
                         static_cast<uint8_t>(GroupSeparator), NewlineType,
                         FieldBytes(data, length, static_cast<uint8_t>(Delimiter), static_cast<uint8_t>(Quote)),
                         {}};
    const uint64_t width = static_cast<uint64_t>(NewlineWidth(NewlineType));
    // The section's type counts, [column * TypeCount + type id], counted
    // as each cell is classified and handed to t once at the end: one
    // flat table rather than a vector per column, and no second visit of
    // the row's cells when it ends.
    std::vector<uint64_t> typeCounts(static_cast<size_t>(NbCols) * TypeCount, 0);
    uint64_t p = 0;
    uint64_t row = firstRow;
    size_t col = 0;

    // Passes the dropped and header rows from the row-start table; true when
    // that ends the section, which then counts no further row.
    // The error check's own reading, asked of the cells that are not plain:
    // it must end them where the analysis does, or the section's answers
    // are not kept.
    FieldBytes errorBytes(data, length, static_cast<uint8_t>(Delimiter), static_cast<uint8_t>(Quote));
    const ErrorClassifier errorCells{m_classes, data, length, static_cast<uint8_t>(Delimiter),
                                     static_cast<uint8_t>(Quote), static_cast<uint8_t>(GroupSeparator), NewlineType,
                                     errorBytes};
    uint8_t* noted = nullptr; // the answers of the row being read
    const auto skipRows = [&]() {
        bool skipped = false;
        while (row < NbRows && (ImportData->Flag(row) & RowSkipped)) {
            if (skipped && p >= length)
                break;
            p += RowLength(row);
            ++row;
            skipped = true;
            if (walk)
                ++walk->Skips;
        }
        const bool done = row >= NbRows || (skipped && p >= length);
        if (walk && !done) {
            noted = answers->Bytes.get() + row * answers->Stride;
            std::memset(noted, 0, static_cast<size_t>(answers->Stride));
        }
        return done;
    };
    const auto countRow = [&]() {
        // The row's cells are counted already; the columns it lacks count
        // as dropped.
        for (size_t j = std::min<size_t>(col + 1, NbCols); j < NbCols; ++j)
            ++typeCounts[j * TypeCount + TypeDrop];
        ++t.NbRows;
        if (walk) {
            noted[0] = static_cast<uint8_t>(std::min<uint64_t>(col + 1, NbCols + 1));
            if (!walk->ExaminedAny)
                walk->First = row;
            walk->ExaminedAny = true;
            walk->Last = row;
        }
    };

    bool finished = skipRows();
    while (!finished) {
        uint64_t len = 0;
        IO_Datetimes::DateTimeSpec spec;
        const uint64_t cellStart = p;
        const int type = cells.Classify(p, len, spec);
        if (col < NbCols) {
            ++typeCounts[col * TypeCount + static_cast<size_t>(type)];
            t.TextBytes[col] += len;
            if (cells.losses)
                t.Losses[col].Note(cells.losses, row);
            // Every cell's length counts, not only the texts': a column of
            // dates in several patterns, or of numbers outvoted by texts, or
            // one the user makes TEXT, is stored as text and must hold them.
            t.MaxWidths[col] = std::max<int32_t>(t.MaxWidths[col], static_cast<int32_t>(std::min<uint64_t>(len, INT32_MAX)));
            if (type == TypeDatetime) {
                // Most date columns hold one pattern: its count grows here.
                if (!t.DatetimeSpecs[col].empty() && SamePattern(t.DatetimeSpecs[col].front(), spec))
                    ++t.DatetimeCounts[col].front();
                else
                    t.AddPattern(col, spec, 1);
            }
        }
        if (walk) {
            uint8_t answer = cells.textAnswers;
            if (!cells.plain) {
                uint64_t asNumber = cellStart, asDate = cellStart;
                answer = static_cast<uint8_t>((errorCells.IsText(asNumber, false) ? 1 : 0) |
                                              (errorCells.IsText(asDate, true) ? 2 : 0));
                const uint64_t end = CellEnd(errorBytes, data, cellStart, length, static_cast<uint8_t>(Delimiter),
                                             static_cast<uint8_t>(Quote), NewlineType);
                walk->Kept = walk->Kept && asNumber == p && asDate == p && end == std::min<uint64_t>(p, length);
            }
            if (col < NbCols)
                noted[1 + col / 4] |= static_cast<uint8_t>(answer << (2 * (col % 4)));
        }
        if (p >= length) {
            countRow();
            break;
        }
        if (data[p] == static_cast<uint8_t>(Delimiter)) {
            ++col;
            ++p;
            continue;
        }
        p += width; // a row end
        countRow();
        ++row;
        if ((row & (kStopCheckRows - 1)) == 0 && StopAsked(Stop))
            break;
        col = 0;
        window.Reach(p);
        finished = skipRows();
    }
    if (walk) {
        // The empty row after a final line break, as the error check drops it.
        const uint64_t final = NbRows - 1;
        const bool reachedFinal = (walk->ExaminedAny && walk->Last == final) ||
                                  (row == final && p >= length && !(ImportData->Flag(final) & RowSkipped));
        walk->DropsFinal = reachedFinal && LineStarts[final] == DataSize;
        *shared = ownWalk;
    }
    for (size_t c = 0; c < NbCols; ++c)
        std::copy_n(typeCounts.begin() + static_cast<std::ptrdiff_t>(c * TypeCount), TypeCount,
                    t.TypeCounts[c].begin());
    return t;
}

void SheetDiagnostic::NoteTextBytes(const std::vector<TrackingData>& sections)
{
    ThreadPlan.TextBytes.clear();
    for (const TrackingData& section : sections)
        ThreadPlan.TextBytes.push_back(section.TextBytes);
}

void SheetDiagnostic::TrackingSetup()
{
    ColTypes.clear();
    Tracking.Init(NbCols, static_cast<int>(MinTextSize));
}

void SheetDiagnostic::MakeChoices()
{
    DebugTrace("--- SheetDiagnostic::MakeChoices: ");
    DebugTrace("  Tracking.NbRows: " + std::to_string(Tracking.NbRows));
    ColTypes.assign(NbCols, TypeNull);
    ColDatetimeSpecs.assign(NbCols, IO_Datetimes::DateTimeSpec());
    const double rows = static_cast<double>(Tracking.NbRows);
    for (size_t c = 0; c < NbCols && c < Tracking.TypeCounts.size(); ++c) {
        const std::string name = ImportData && c < ImportData->ColNames.size() ? ImportData->ColNames[c] : "";
        int byName = -1;
        for (int id = 0; id < TypeCount && !name.empty(); ++id) {
            const char* suffix = column_types_lookup[id].NameSuffix;
            if (suffix && *suffix && name == suffix)
                byName = id;
        }
        if (byName >= 0) {
            ColTypes[c] = byName;
            continue;
        }
        const std::vector<uint64_t>& T = Tracking.TypeCounts[c];
        const auto n = [&](int id) { return static_cast<double>(T[static_cast<size_t>(id)]); };
        if (n(TypeDrop) > 0.75 * rows) {
            ColTypes[c] = TypeDrop;
            continue;
        }
        // Three quarters of the rows whose cell is there and not empty: a
        // missing cell (a short row, the empty row after a final line break)
        // is no more a vote against dates than an empty one is.
        const double x = 0.75 * (rows - n(TypeDrop) - n(TypeNull));
        if (n(TypeDatetime) >= x) {
            ColTypes[c] = TypeText;
            const auto& specs = Tracking.DatetimeSpecs[c];
            for (size_t i = 0; i < specs.size(); ++i) {
                if (static_cast<double>(Tracking.DatetimeCounts[c][i]) >= x) {
                    ColTypes[c] = TypeDatetime;
                    ColDatetimeSpecs[c] = specs[i];
                    break;
                }
            }
            continue;
        }
        const double I = n(TypeInt), B = n(TypeBigInt), F = n(TypeFloat), G = n(TypeBigFloat);
        if (I + B + F + G < n(TypeText))
            ColTypes[c] = TypeText;
        else if (F == 0 && G == 0)
            ColTypes[c] = B > 0 ? TypeBigInt : TypeInt;
        else if (G > 0 || rows <= 999999) // a FLOAT only when every value keeps its text
            ColTypes[c] = TypeBigFloat;
        else
            ColTypes[c] = TypeFloat;
        // A number kind that would change one of the column's numbers gives
        // way to one that keeps them all: an integer past BIG INT's range
        // (or its empty-cell mark) is read as a double, a number a double
        // changes keeps its text.
        if (c < Tracking.Losses.size()) {
            const NumberLosses& lost = Tracking.Losses[c];
            if (ColTypes[c] == TypeFloat && lost.Count[NumberLosses::Float] > 0)
                ColTypes[c] = TypeBigFloat;
            if (ColTypes[c] == TypeBigInt && lost.Count[NumberLosses::BigInt] > 0)
                ColTypes[c] = TypeBigFloat;
            if (ColTypes[c] == TypeBigFloat && lost.Count[NumberLosses::Double] > 0)
                ColTypes[c] = TypeText;
        }
    }
}

std::vector<std::string> SheetDiagnostic::LossNotes(const std::vector<int>& types) const
{
    std::vector<std::string> notes;
    for (size_t c = 0; c < types.size() && c < Tracking.Losses.size(); ++c) {
        NumberLosses::Kind kind;
        bool integers = true;
        switch (types[c]) {
        case TypeInt:
            kind = NumberLosses::Int;
            break;
        case TypeBigInt:
            kind = NumberLosses::BigInt;
            break;
        case TypeFloat:
            kind = NumberLosses::Float;
            integers = false;
            break;
        default:
            // The other number types keep doubles, except date-times, whose
            // cells are read by their pattern.
            if (ColumnBaseTypeOf(types[c]) != BaseBigFloat)
                continue;
            kind = NumberLosses::Double;
            integers = false;
            break;
        }
        const uint64_t count = Tracking.Losses[c].Count[kind];
        if (count == 0)
            continue;
        const bool one = count == 1;
        // A FLOAT cell holds a float near the number, not always the nearest.
        const char* fate = integers                      ? (one ? "is stored as another integer or as an empty cell"
                                                                : "are stored as other integers or as empty cells")
                           : kind == NumberLosses::Float ? (one ? "is stored as a FLOAT near it"
                                                                : "are stored as FLOATs near them")
                                                         : (one ? "is stored as the nearest double"
                                                                : "are stored as the nearest double");
        const std::string name = ImportData && c < ImportData->ColNames.size() ? ImportData->ColNames[c] : "";
        notes.push_back("Column \"" + name + "\" as " + column_types_lookup[types[c]].TypeName + ": " +
                        std::to_string(count) + (one ? " number" : " numbers") + " (the first on line " +
                        std::to_string(Tracking.Losses[c].FirstRow[kind] + 1) + ") " + fate);
    }
    return notes;
}

std::vector<int32_t> SheetDiagnostic::CellSizes(const std::vector<int>& types, bool update) const
{
    std::vector<int32_t> sizes(types.size(), 0);
    const int32_t textWidth = column_types_lookup[TypeText].Width;
    for (size_t c = 0; c < types.size(); ++c) {
        const int t = types[c];
        if (!IsColumnTypeId(t))
            continue;
        if (t != TypeText) {
            sizes[c] = column_types_lookup[t].Width;
            continue;
        }
        int64_t w = c < Tracking.MaxWidths.size() ? Tracking.MaxWidths[c] : static_cast<int64_t>(MinTextSize);
        if (update && ImportData && c < ImportData->ColSizes.size())
            w = std::max<int64_t>(w, ImportData->ColSizes[c]);
        int64_t s = (w + 3) / 4 * 4;
        if (s > textWidth)
            s = textWidth & ~1;
        sizes[c] = static_cast<int32_t>(s);
    }
    return sizes;
}

} // namespace Blocks
