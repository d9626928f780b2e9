// The converter's two passes over a section: the pre-scan, which measures the
// text each column needs and records where media fields lie, and the cell
// writer, which stores every field as its column's type. Both split the
// section the same way, so each section's text fits the heap range reserved
// for it; the writer still checks that range and the row count.
#include "import/convert/SheetConverter.h"

#include "core/system/LogManager.h"
#include "data/values/ColumnTypes.h"
#include "import/csv/CsvScan.h"
#include "import/csv/FloatCells.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Blocks {

using namespace CsvText;

namespace {

constexpr int32_t kImage = 7;
constexpr int32_t kObject3D = 10;
constexpr int32_t kFile = 11;
// Room the pre-scan adds for the code stored with an IMAGE or 3DOBJECT cell
// and for the thumbnail code after a FILE path that names an image.
constexpr uint64_t kMediaCodeRoom = 50;
constexpr uint64_t kThumbCodeLength = 45;

enum class Kind { Skip, Int, BigInt, Datetime, Float, BigFloat, Text, MediaCode, File };

Kind KindOf(int32_t type)
{
    switch (ColumnBaseTypeOf(type)) {
    case BaseInt: return Kind::Int;
    case BaseBigInt: return type == TypeDatetime ? Kind::Datetime : Kind::BigInt;
    case BaseFloat: return Kind::Float;
    case BaseBigFloat: return Kind::BigFloat;
    case BaseText:
        if (type == kFile)
            return Kind::File;
        return type == kImage || type == kObject3D ? Kind::MediaCode : Kind::Text;
    default: return Kind::Skip;
    }
}

bool IsLineByte(uint8_t c) { return c == '\n' || c == '\r'; }

// The text of a field: an opening quote and its closing quote are not text,
// a doubled quote inside them is one quote byte, a quote inside an unquoted
// field is text up to and including the next one, and a line-break byte that
// did not end the row is dropped outside quotes. Copies at most cap bytes
// to out (0xA0 as a space) and returns the field's full text length.
uint64_t FieldText(const uint8_t* b, const uint8_t* e, uint8_t quote, char* out, uint64_t cap)
{
    // Most fields hold no quote, no line byte and no 0xA0: their text is
    // their bytes, copied whole.
    const uint64_t length = static_cast<uint64_t>(e - b);
    if (NextFieldByte(b, 0, length, 0xA0, quote) == length) {
        const uint64_t copied = std::min(length, cap);
        if (copied > 0)
            std::memcpy(out, b, copied);
        return length;
    }
    if (NextFieldByte(b, 0, length, quote ? quote : '\n', quote) == length) {
        const uint64_t copied = std::min(length, cap);
        if (copied == 0)
            return length;
        std::memcpy(out, b, copied);
        for (char* spaced = static_cast<char*>(std::memchr(out, 0xA0, copied)); spaced;
             spaced = static_cast<char*>(std::memchr(spaced + 1, 0xA0, copied - static_cast<uint64_t>(spaced + 1 - out))))
            *spaced = 0x20;
        return length;
    }
    enum { Plain, Quoted, QuoteRun } state = Plain;
    uint64_t n = 0;
    const auto emit = [&](uint8_t c) {
        if (n < cap)
            out[n] = static_cast<char>(c == 0xA0 ? 0x20 : c);
        ++n;
    };
    const uint8_t* p = b;
    if (quote && p < e && *p == quote) {
        state = Quoted;
        ++p;
    }
    for (; p < e; ++p) {
        const uint8_t c = *p;
        switch (state) {
        case Quoted:
            if (c == quote) {
                if (p + 1 < e && p[1] == quote) {
                    emit(c);
                    ++p;
                } else {
                    state = Plain;
                }
            } else {
                emit(c);
            }
            break;
        case QuoteRun:
            emit(c);
            if (c == quote)
                state = Plain;
            break;
        case Plain:
            if (quote && c == quote) {
                emit(c);
                state = QuoteRun;
            } else if (!IsLineByte(c)) {
                emit(c);
            }
            break;
        }
    }
    return n;
}

// Bytes a plain short field's copy may write past its text.
constexpr uint64_t kShortFieldBytes = 16;

// A field of at most 16 bytes, all of them text (no quote, line byte or
// 0xA0), copied with one load and one store: true with the 16 bytes from b
// stored at out, of which the field's own come first. safeEnd bounds what
// may be read. False leaves the field to FieldText.
inline bool CopyShortPlainField(const uint8_t* b, const uint8_t* e, const uint8_t* safeEnd, uint8_t quote, char* out)
{
#if defined(__SSE2__)
    const uint64_t length = static_cast<uint64_t>(e - b);
    if (length > kShortFieldBytes || safeEnd - b < static_cast<std::ptrdiff_t>(kShortFieldBytes))
        return false;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xA0))),
                     _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(quote ? quote : 0xA0)))),
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\r'))));
    const unsigned inField = length == kShortFieldBytes ? 0xFFFFu : (1u << length) - 1u;
    if (static_cast<unsigned>(_mm_movemask_epi8(hit)) & inField)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
    return true;
#else
    (void)b, (void)e, (void)safeEnd, (void)quote, (void)out;
    return false;
#endif
}

// Whether a FILE cell's text names an image: "|P:" anywhere, or, with no
// '|', an extension jpg, hdr, png or jpeg in any letter case.
bool NamesImage(const char* text, uint64_t length)
{
    const std::string_view t(text, length);
    if (t.find("|P:") != std::string_view::npos)
        return true;
    if (t.find('|') != std::string_view::npos)
        return false;
    const size_t dot = t.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(t.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == "jpg" || extension == "hdr" || extension == "png" || extension == "jpeg";
}

// One number field read by the rules of its column kind.
struct NumberReader {
    const ClassTable& classes;
    uint8_t quote;
    uint8_t group;
    std::string& text; // BIGFLOAT's accepted bytes, reused from field to field

    struct Result {
        bool present = false;
        uint32_t i32 = 0;
        uint64_t i64 = 0;
        float f32 = 0;
        double f64 = 0;
    };

    Result Read(const uint8_t* b, const uint8_t* e, Kind kind) const
    {
        Result out;
        if (kind == Kind::BigFloat ? ReadPlainBigFloat(b, e, out) : ReadPlain(b, e, kind, out))
            return out;
        const bool integer = kind == Kind::Int || kind == Kind::BigInt;
        bool quoted = false, began = false, negative = false, fraction = false;
        uint32_t v32 = 0;
        uint64_t v64 = 0;
        FloatDigits single;
        text.clear();
        const uint8_t* p = b;
        if (quote && p < e && *p == quote) {
            quoted = true;
            ++p;
        }
        const auto digit = [&](uint8_t c) {
            const uint32_t d = c - '0';
            if (kind == Kind::BigFloat) {
                if (c != '0' || !text.empty())
                    text += static_cast<char>(c);
            } else if (fraction) {
                single.Fraction(d);
            } else {
                v32 = v32 * 10 + d;
                v64 = v64 * 10 + d;
                single.Integer(d);
            }
        };
        for (; p < e; ++p) {
            const uint8_t c = *p;
            if (quote && c == quote) {
                if (!quoted || (p + 1 < e && p[1] == quote))
                    return out; // a quote inside the number
                quoted = false;
                continue;
            }
            if (!quoted && IsLineByte(c))
                continue;
            if (classes[c] & Digit) {
                began = true;
                digit(c);
            } else if (!began && (c == '-' || c == '+')) {
                began = true;
                negative = c == '-';
                if (negative && kind == Kind::BigFloat)
                    text += '-';
            } else if (c == '.') {
                if (integer) {
                    if (!began)
                        return out;
                    break; // the whole part is the value
                }
                if (fraction)
                    return out;
                began = true;
                fraction = true;
                if (kind == Kind::BigFloat)
                    text += '.';
            } else if (began && group && c == group) {
                continue;
            } else {
                return out;
            }
        }
        if (!began)
            return out;
        out.present = true;
        if (kind == Kind::Int)
            out.i32 = negative ? 0u - v32 : v32;
        else if (kind == Kind::BigInt)
            out.i64 = negative ? 0ull - v64 : v64;
        else if (kind == Kind::Float)
            out.f32 = single.Value(negative);
        else
            out.present = BigFloat(out.f64);
        return out;
    }

    // A field of an optional sign, digits and at most one point, as most
    // number fields are: the arithmetic of Read without its questions per
    // byte. False when the field needs Read's full rules.
    static bool ReadPlain(const uint8_t* b, const uint8_t* e, Kind kind, Result& out)
    {
        const uint8_t* p = b;
        const bool negative = p < e && *p == '-';
        if (p < e && (*p == '-' || *p == '+'))
            ++p;
        if (kind != Kind::Float) {
            // Only the integer is wanted: no float is carried from digit to
            // digit. The 32-bit value is the 64-bit one's low half, as
            // wrapping arithmetic gives it.
            uint64_t v64 = 0;
            // Eight digits at a time while they last; wrapping the same way.
            const char* chars = reinterpret_cast<const char*>(p);
            while (e - p >= 8 && fast_float::is_made_of_eight_digits_fast(chars)) {
                v64 = v64 * 100000000 + fast_float::parse_eight_digits_unrolled(chars);
                p += 8;
                chars += 8;
            }
            for (; p < e && static_cast<uint8_t>(*p - '0') < 10; ++p)
                v64 = v64 * 10 + static_cast<uint64_t>(*p - '0');
            if (p < e) {
                if (*p != '.' || p == b)
                    return false;
            } else if (p == b) {
                return false; // empty: Read says missing
            }
            out.present = true;
            if (kind == Kind::Int)
                out.i32 = negative ? 0u - static_cast<uint32_t>(v64) : static_cast<uint32_t>(v64);
            else
                out.i64 = negative ? 0ull - v64 : v64;
            return true;
        }
        FloatDigits single;
        for (; p < e && static_cast<uint8_t>(*p - '0') < 10; ++p)
            single.Integer(static_cast<uint32_t>(*p - '0'));
        if (p < e) {
            if (*p != '.')
                return false;
            for (++p; p < e && static_cast<uint8_t>(*p - '0') < 10; ++p)
                single.Fraction(static_cast<uint32_t>(*p - '0'));
            if (p < e)
                return false;
        } else if (p == b) {
            return false; // empty: Read says missing
        }
        out.present = true;
        out.f32 = single.Value(negative);
        return true;
    }

    // A BIGFLOAT field of an optional minus, digits and at most one point
    // followed by digits, read in place: Read would copy it without its
    // leading zeros and read the same decimal number, to the same double.
    static bool ReadPlainBigFloat(const uint8_t* b, const uint8_t* e, Result& out)
    {
        const uint8_t* p = b < e && *b == '-' ? b + 1 : b;
        const uint8_t* digits = p;
        // The digits' value while it is exact in a double, and how many of
        // them follow the point.
        uint64_t mantissa = 0;
        int taken = 0, scale = 0;
        const auto digit = [&](uint8_t c) {
            if (++taken <= 19)
                mantissa = mantissa * 10 + (c - '0');
        };
        while (p < e && static_cast<uint8_t>(*p - '0') < 10)
            digit(*p++);
        if (p == digits)
            return false;
        if (p < e) {
            if (*p != '.')
                return false;
            const uint8_t* fraction = ++p;
            while (p < e && static_cast<uint8_t>(*p - '0') < 10)
                digit(*p++);
            if (p == fraction || p < e)
                return false;
            scale = static_cast<int>(p - fraction);
        }
        // Both the digits' value and the power of ten are exact doubles:
        // one correctly rounded division is the nearest double to the
        // decimal, as the general reading finds it.
        static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        if (taken <= 19 && mantissa <= (uint64_t(1) << 53) && scale <= 22) {
            const double value = static_cast<double>(mantissa) / kTens[scale];
            out.present = true;
            out.f64 = *b == '-' ? -value : value;
            return true;
        }
        const char* first = reinterpret_cast<const char*>(b);
        const char* last = reinterpret_cast<const char*>(e);
        double value = 0.0;
        const auto result = fast_float::from_chars(first, last, value);
        if (result.ptr != last || (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
            return false;
        out.present = true;
        out.f64 = value;
        return true;
    }

    bool BigFloat(double& value) const
    {
        if (text.empty()) {
            value = 0.0;
            return true;
        }
        if (text[0] == '.')
            text.insert(text.begin(), '0');
        else if (text.size() > 1 && text[0] == '-' && text[1] == '.')
            text.insert(text.begin() + 1, '0');
        const char* first = text.data();
        const char* last = first + text.size();
        const auto result = fast_float::from_chars(first, last, value);
        // Beyond the double range the value is infinite, not missing.
        return result.ptr == last && (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
    }
};

} // namespace

bool SheetConverter::FixedDatetimeLayout(const IO_Datetimes::DateTimeSpec& spec)
{
    using Spec = IO_Datetimes::DateTimeSpec;
    const uint8_t date = Spec::HasDay | Spec::HasMonth | Spec::YearFirst | Spec::FourDigitYear;
    // A digit as a separator would run into the numbers around it.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if ((spec.dateFlags & date) != date || spec.dateSeparator == 0 || digit(spec.dateSeparator) ||
        digit(spec.dateTimeSeparator) || digit(spec.timeSeparator))
        return false;
    const bool hasTime = (spec.timeFlags & Spec::HasHours) && (spec.timeFlags & Spec::HasMinutes);
    return !hasTime || (spec.dateTimeSeparator != 0 && spec.timeSeparator != 0 &&
                        !(spec.timeFlags & (Spec::HasFraction | Spec::LowerAmPm | Spec::UpperAmPm)));
}

namespace {

// The fields of a fixed-layout date-time, checked as a calendar value.
struct FixedFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The reading both fixed-layout readers share; spec must be a layout
// FixedDatetimeLayout accepts.
inline bool ReadFixedFields(const unsigned char* t, uint64_t n, const IO_Datetimes::DateTimeSpec& spec,
                            FixedFields& f)
{
    using Spec = IO_Datetimes::DateTimeSpec;
    const bool hasTime = (spec.timeFlags & Spec::HasHours) && (spec.timeFlags & Spec::HasMinutes);
    const bool seconds = hasTime && (spec.timeFlags & Spec::HasSeconds);
    const uint64_t expected = !hasTime ? 10 : (seconds ? 19 : 16);
    if (n != expected)
        return false;
    const auto two = [t](uint64_t at) {
        const unsigned a = static_cast<unsigned>(t[at]) - '0', b = static_cast<unsigned>(t[at + 1]) - '0';
        return a > 9 || b > 9 ? -1 : static_cast<int>(a * 10 + b);
    };
    const auto sep = static_cast<unsigned char>(spec.dateSeparator);
    if (t[4] != sep || t[7] != sep)
        return false;
    const int century = two(0), decade = two(2);
    const int first = two(5);
    const int second = two(8);
    if (century < 0 || decade < 0 || first < 0 || second < 0)
        return false;
    const int year = century * 100 + decade;
    if (year < IO_Datetimes::DatetimeParser::MinYear || year > IO_Datetimes::DatetimeParser::MaxYear)
        return false;
    const bool dayFirst = (spec.dateFlags & Spec::DayBeforeMonth) != 0;
    f.year = year;
    f.month = dayFirst ? second : first;
    f.day = dayFirst ? first : second;
    if (f.month < 1 || f.month > 12 || f.day < 1)
        return false;
    static constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (f.day > kMonthDays[f.month - 1] ||
        (f.month == 2 && f.day == 29 && !((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)))
        return false;
    f.hour = f.minute = f.second = 0;
    if (hasTime) {
        const auto timeSep = static_cast<unsigned char>(spec.timeSeparator);
        if (t[10] != static_cast<unsigned char>(spec.dateTimeSeparator) || t[13] != timeSep ||
            (seconds && t[16] != timeSep))
            return false;
        const bool clock24 = (spec.timeFlags & Spec::Clock24) != 0;
        f.hour = two(11);
        f.minute = two(14);
        f.second = seconds ? two(17) : 0;
        if (f.hour < (clock24 ? 0 : 1) || f.hour > (clock24 ? 23 : 12) || f.minute < 0 || f.minute > 59 ||
            f.second < 0 || f.second > 59)
            return false;
    }
    return true;
}

} // namespace

bool SheetConverter::ReadFixedDatetime(const unsigned char* t, uint64_t n, const IO_Datetimes::DateTimeSpec& spec,
                                       IO_Datetimes::DateTime& value)
{
    FixedFields f;
    if (!FixedDatetimeLayout(spec) || !ReadFixedFields(t, n, spec, f))
        return false;
    IO_Datetimes::DateTime dt;
    dt.year = f.year;
    dt.month = f.month;
    dt.day = f.day;
    dt.hour = f.hour;
    dt.minute = f.minute;
    dt.second = f.second;
    value = dt;
    return true;
}

bool SheetConverter::ReadFixedDatetimeNs(const unsigned char* t, uint64_t n, const IO_Datetimes::DateTimeSpec& spec,
                                         int64_t& ns)
{
    FixedFields f;
    if (!ReadFixedFields(t, n, spec, f))
        return false;
    // The arithmetic of DateTime::ToDatetime64_ns, without the value between;
    // the day count is DaysFromCivil's for the positive years read here.
    const int64_t y = f.year - (f.month <= 2 ? 1 : 0);
    const int64_t era = y / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (f.month > 2 ? f.month - 3 : f.month + 9) + 2) / 5 + f.day - 1;
    const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    const uint64_t s = static_cast<uint64_t>(days) * 86400u + static_cast<uint64_t>(f.hour * 3600 + f.minute * 60 + f.second);
    ns = static_cast<int64_t>(s * 1000000000ull);
    return true;
}

template <class Field, class Missing>
void SheetConverter::WalkSection(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine, uint64_t skipBefore,
                                 Field field, Missing missing, bool lastRead) const
{
    if (!m_inData || startByte > m_inSize)
        return;
    const uint64_t end = std::min(m_inSize, startByte + std::min(nbBytes, m_inSize - startByte));
    // Maps the section's pages of a mapped file a window at a time and gives
    // them back once read. On the file's last read its pages leave the
    // system's cache too: an import of a file larger than what the cache
    // can hold beside the stored table it makes would otherwise push that
    // table's pages out, and the first query after the import read them
    // back from the disk.
    // Each stretch let go reaches back over the one before by the largest
    // folio the cache holds a file's pages in: one that straddled the two,
    // mapped on one side then, is wholly behind the reader now.
    const bool mapped = m_inView.IsOpen() && m_inData == m_inView.Data();
    ReadWindow::ReadOnce readOnce;
    if (mapped && lastRead)
        readOnce = [this, startByte](uint64_t from, uint64_t to) {
            constexpr uint64_t kLargestFolio = uint64_t(2) << 20;
            m_inView.ReadOnce(std::max(startByte, from > kLargestFolio ? from - kLargestFolio : 0), to);
        };
    ReadWindow window(m_inData, startByte, end, mapped, std::move(readOnce));
    const uint64_t width = static_cast<uint64_t>(NewlineWidth(m_newlineType));
    uint64_t skipped = skipBefore;
    for (uint64_t line = firstLine; line < m_nbRowsIn; ++line) {
        // The run's passes end together: the first section's throw is the
        // run's failure once the others have ended.
        if ((line & (kStopCheckRows - 1)) == 0 && StopAsked(Stop))
            throw std::runtime_error(kStopped);
        const uint64_t start = m_lineStarts[line];
        // Rows of later sections start past the line break that ends this one.
        if (start < startByte || start > end)
            break;
        window.Reach(start);
        const bool last = line + 1 >= m_nbRowsIn;
        const uint64_t next = last ? m_inSize : m_lineStarts[line + 1];
        const uint8_t flag = m_importData ? m_importData->Flag(line) : 0;
        if (flag & RowSkipped) {
            if (DebugTracesOn())
                DebugTrace("Skipping row " + std::to_string(line) + ", mask: " + std::to_string(flag) +
                           ", skipSize: " + std::to_string(next - start) + ", count: " + std::to_string(start - startByte) +
                           ", InSize: " + std::to_string(m_inSize) + ", LineLookup: " + std::to_string(start));
            ++skipped;
            continue;
        }
        const uint64_t row = line - skipped;
        if (row >= m_nbRows)
            break;
        uint64_t lineEnd = next;
        if (!last)
            lineEnd = next >= start + width ? next - width : start;
        else if (lineEnd >= start + width && IsRowEnd(m_inData, lineEnd - width, m_inSize, m_newlineType))
            lineEnd -= width;
        lineEnd = std::min(lineEnd, end);
        uint64_t column = 0;
        FieldCuts cuts(m_inData, start, lineEnd, m_inSize, m_delimiter, m_quote);
        for (uint64_t p = start;; ++column) {
            const uint64_t fieldEnd = cuts.Next();
            if (column < m_nbCols)
                field(line, row, column, p, fieldEnd);
            if (fieldEnd >= lineEnd) {
                ++column;
                break;
            }
            p = fieldEnd + 1;
        }
        for (; column < m_nbCols; ++column)
            missing(row, column);
    }
}

void SheetConverter::PreScan(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine, uint64_t skipBefore,
                             int section)
{
    std::vector<uint64_t>& counts = m_textBytes[static_cast<size_t>(section)];
    std::vector<Kind> kinds(m_nbCols);
    std::vector<int> mediaOrdinal(m_nbCols, -1);
    bool measures = false;
    for (uint64_t c = 0, k = 0; c < m_nbCols; ++c) {
        kinds[c] = KindOf(m_colTypes[c]);
        if (kinds[c] == Kind::MediaCode || kinds[c] == Kind::File)
            mediaOrdinal[c] = static_cast<int>(k++);
        measures = measures || kinds[c] == Kind::Text || kinds[c] == Kind::MediaCode || kinds[c] == Kind::File;
    }
    // Without text columns there is nothing to measure or record: the
    // section's text takes no bytes.
    if (!measures)
        return;
    std::string path;
    WalkSection(
        startByte, nbBytes, firstLine, skipBefore,
        [&](uint64_t, uint64_t row, uint64_t column, uint64_t begin, uint64_t end) {
            const Kind kind = kinds[column];
            if (kind != Kind::Text && kind != Kind::MediaCode && kind != Kind::File)
                return;
            const uint64_t size = static_cast<uint64_t>(m_colSizes[column]);
            const uint8_t* b = m_inData + begin;
            const uint8_t* e = m_inData + end;
            if (kind == Kind::Text) {
                counts[column] += std::min(FieldText(b, e, m_quote, nullptr, 0), size);
                return;
            }
            const MediaInfoData& media = m_mediaColumns[static_cast<size_t>(mediaOrdinal[column])];
            media.textOffsets[row] = begin;
            media.textLengths[row] = end - begin;
            if (kind == Kind::MediaCode) {
                counts[column] += std::min(FieldText(b, e, m_quote, nullptr, 0) + kMediaCodeRoom, size);
                return;
            }
            path.resize(static_cast<size_t>(end - begin));
            const uint64_t t = FieldText(b, e, m_quote, path.data(), path.size());
            const uint64_t stored = std::min(t, size);
            const uint64_t code = t < size && NamesImage(path.data(), t) ? std::min(kThumbCodeLength, size - t) : 0;
            counts[column] += stored + code;
        },
        [](uint64_t, uint64_t) {});
}

uint64_t SheetConverter::HeapStart(int section, uint64_t column) const
{
    return m_heapStarts[static_cast<size_t>(section)][column];
}

void SheetConverter::LayHeapStarts()
{
    m_heapStarts.assign(m_textBytes.size(), std::vector<uint64_t>(m_nbCols, 0));
    uint64_t start = 0;
    for (uint64_t c = 0; c < m_nbCols; ++c)
        for (size_t s = 0; s < m_textBytes.size(); ++s) {
            m_heapStarts[s][c] = start;
            start += m_textBytes[s][c];
        }
}

namespace {

// Bytes of cells a section gathers before writing them: each column's
// stretch of rows is one write. Sections writing at once queue for the
// file's one lock, which every write holds while the kernel finds, clears
// and fills its pages: few large writes take it far less often, and the
// kernel gives them larger pages.
constexpr uint64_t kConvertChunkBytes = 4 * 1024 * 1024;
constexpr uint64_t kConvertMaxChunkRows = 65536;
// Written past the page cache, each stretch is one request to the disk,
// which takes larger ones faster: the chunks are larger then, and are kept
// for the next section as the smaller ones are.
constexpr uint64_t kConvertDirectChunkBytes = 16 * 1024 * 1024;
constexpr uint64_t kConvertDirectMaxChunkRows = 4 * kConvertMaxChunkRows;
// Text a column gathers before writing it to the heap.
constexpr uint64_t kConvertTextBuffer = 256 * 1024;
// Buffers a section's writing leaves for the next section of its run.
// Larger ones are given back.
constexpr uint64_t kConvertKeptBytes = 8 * 1024 * 1024;

[[noreturn]] void ConvertThrowWriteFailure(const ConvertedFile& file)
{
    throw std::runtime_error("Failed to write " + file.Path() + ": " + file.Error());
}

// One column's text on its way into its reserved heap range: gathered, then
// written whenever the next field might not fit; or, while the section's
// text is held, all of it gathered in the held buffer.
struct ConvertTextStream {
    std::vector<char> buffer;
    uint64_t used = 0;
    uint64_t filePos = 0; // heap offset of buffer[0]
    SheetConverter::HeldText* held = nullptr;
    char* tail = nullptr;

    // Room for cap more bytes at Tail(), writing out what is gathered first.
    void Reserve(ConvertedFile& heap, uint64_t cap)
    {
        if (held) {
            tail = held->Reserve(used, cap) + used;
            return;
        }
        if (used + cap > buffer.size()) {
            Flush(heap);
            if (cap > buffer.size())
                buffer.resize(static_cast<size_t>(cap));
        }
        tail = buffer.data() + used;
    }
    char* Tail() const { return tail; }
    void Flush(ConvertedFile& heap)
    {
        if (held) {
            held->size = used;
            return;
        }
        if (used == 0)
            return;
        // The buffer goes to the heap's writer, and one of its written ones
        // comes back to gather the next text.
        const size_t size = buffer.size();
        if (!heap.WriteBehind(buffer, {{0, used, filePos}}))
            ConvertThrowWriteFailure(heap);
        if (buffer.size() < size)
            buffer.resize(size);
        filePos += used;
        used = 0;
    }
};

} // namespace

class SheetConverter::ScratchLease {
public:
    explicit ScratchLease(SheetConverter& owner)
        : m_owner(owner)
    {
        std::lock_guard<std::mutex> lock(owner.m_scratchLock);
        if (!owner.m_spareScratch.empty()) {
            m_scratch = std::move(owner.m_spareScratch.back());
            owner.m_spareScratch.pop_back();
        } else {
            m_scratch = std::make_unique<ConvertScratch>();
        }
    }
    ~ScratchLease()
    {
        std::lock_guard<std::mutex> lock(m_owner.m_scratchLock);
        m_owner.m_spareScratch.push_back(std::move(m_scratch));
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    ConvertScratch* operator->() const { return m_scratch.get(); }

private:
    SheetConverter& m_owner;
    std::unique_ptr<ConvertScratch> m_scratch;
};

void SheetConverter::WriteDataframeFile(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine,
                                        uint64_t skipBefore, int section)
{
    if (!m_tileFile.IsOpen() || (!m_holdText && !m_mintFile.IsOpen()))
        return;
    const uint64_t rows = m_nbRows;
    const size_t s = static_cast<size_t>(section);
    std::vector<Kind> kinds(m_nbCols);
    std::vector<int> mediaOrdinal(m_nbCols, -1);
    std::vector<uint64_t> cursor(m_nbCols, 0), limit(m_nbCols, 0);
    // The text each column's cells ask for, whatever room their range has.
    std::vector<uint64_t> wanted(m_nbCols, 0);
    const ScratchLease scratch(*this);
    std::vector<char>& chunk = scratch->chunk;
    std::vector<ConvertTextStream> texts(static_cast<size_t>(m_nbCols));
    if (scratch->texts.size() < texts.size())
        scratch->texts.resize(texts.size());
    for (size_t c = 0; c < texts.size(); ++c)
        texts[c].buffer.swap(scratch->texts[c]);
    std::vector<uint64_t>& counts = m_textBytes[s];
    for (uint64_t c = 0, k = 0; c < m_nbCols; ++c) {
        kinds[c] = KindOf(m_colTypes[c]);
        if (kinds[c] == Kind::MediaCode || kinds[c] == Kind::File)
            mediaOrdinal[c] = static_cast<int>(k++);
        if (ColumnBaseTypeOf(m_colTypes[c]) == BaseText && m_holdText) {
            // Positions from the section's own start, no limit but the
            // column's cell size.
            cursor[c] = 0;
            limit[c] = std::numeric_limits<uint64_t>::max();
            texts[c].held = &m_heldText[s][c];
        } else if (ColumnBaseTypeOf(m_colTypes[c]) == BaseText) {
            cursor[c] = HeapStart(section, c);
            limit[c] = std::min<uint64_t>(cursor[c] + counts[c], m_mintFile.Size());
            texts[c].buffer.resize(std::max(texts[c].buffer.size(),
                                            static_cast<size_t>(std::min<uint64_t>(kConvertTextBuffer, counts[c] + 1))));
            texts[c].filePos = cursor[c];
        }
    }
    // The cells of chunkCapacity rows laid out as in the file, with
    // chunkCapacity in place of the row count. Every cell of a row is
    // written before the chunk is, so nothing of an earlier use shows.
    const bool direct = m_tileDirect;
    const uint64_t chunkCapacity =
        std::clamp<uint64_t>((direct ? kConvertDirectChunkBytes : kConvertChunkBytes) / std::max<uint64_t>(m_rowSize, 1),
                             16, direct ? kConvertDirectMaxChunkRows : kConvertMaxChunkRows);
    chunk.resize(std::max(chunk.size(), static_cast<size_t>(chunkCapacity * m_rowSize)));
    char* tile = chunk.data();
    uint64_t chunkFirst = 0; // the file row of the chunk's first row
    uint64_t chunkRows = 0;
    bool wroteRows = false;
    std::vector<ConvertedFile::Piece> stripes;
    const auto writeChunk = [&] {
        if (chunkRows == 0)
            return;
        if (m_holdText) {
            std::pair<uint64_t, uint64_t>& span = m_sectionRows[s];
            if (!wroteRows)
                span.first = chunkFirst;
            span.second = chunkFirst + chunkRows;
        }
        wroteRows = true;
        stripes.clear();
        for (uint64_t c = 0; c < m_nbCols; ++c) {
            const uint64_t offset = static_cast<uint64_t>(m_colOffsets[c]);
            const auto stripe = [&](uint64_t at, uint64_t width) {
                stripes.push_back({at * chunkCapacity, chunkRows * width, at * rows + chunkFirst * width});
            };
            if (ColumnBaseTypeOf(m_colTypes[c]) == BaseText) {
                // Held text's positions are known only when the section is
                // placed, which writes them from the lengths.
                if (!m_holdText)
                    stripe(offset, 8);
                stripe(offset + 8, 2);
            } else if (m_colSizes[c] > 0) {
                stripe(offset, static_cast<uint64_t>(m_colSizes[c]));
            }
        }
        // The chunk goes to the cell file's writer whole, its stripes with
        // it, and the next rows gather in one of its written chunks.
        const size_t size = chunk.size();
        if (!m_tileFile.WriteBehind(chunk, stripes))
            ConvertThrowWriteFailure(m_tileFile);
        if (chunk.size() < size)
            chunk.resize(size);
        tile = chunk.data();
        chunkRows = 0;
    };
    // The chunk slot of a row, rows arriving in order.
    const auto slotOf = [&](uint64_t row) __attribute__((always_inline)) {
        if (chunkRows == 0 || row - chunkFirst >= chunkCapacity) {
            writeChunk();
            chunkFirst = row;
        }
        const uint64_t slot = row - chunkFirst;
        chunkRows = std::max(chunkRows, slot + 1);
        return slot;
    };
    const auto cellAt = [&](uint64_t column, uint64_t row, uint64_t width) __attribute__((always_inline)) {
        // The slot first: taking it may hand the chunk over and bring another.
        const uint64_t slot = slotOf(row);
        return tile + static_cast<uint64_t>(m_colOffsets[column]) * chunkCapacity + slot * width;
    };
    const auto storeText = [&](uint64_t column, uint64_t row, uint64_t length) __attribute__((always_inline)) {
        const uint64_t offset = cursor[column];
        const uint16_t stored = static_cast<uint16_t>(length);
        std::memcpy(cellAt(column, row, 8), &offset, 8);
        std::memcpy(tile + (static_cast<uint64_t>(m_colOffsets[column]) + 8) * chunkCapacity +
                        (row - chunkFirst) * 2,
                    &stored, 2);
        cursor[column] += length;
        texts[column].used += length;
    };
    const auto storeNull = [&](uint64_t column, uint64_t row) {
        switch (kinds[column]) {
        case Kind::Int: std::memcpy(cellAt(column, row, 4), &_null_value_int, 4); break;
        case Kind::BigInt:
        case Kind::Datetime: std::memcpy(cellAt(column, row, 8), &_null_value_bigint, 8); break;
        case Kind::Float: std::memcpy(cellAt(column, row, 4), &_null_value_float_bits, 4); break;
        case Kind::BigFloat: std::memcpy(cellAt(column, row, 8), &_null_value_bigfloat_bits, 8); break;
        case Kind::Text:
        case Kind::MediaCode:
        case Kind::File: storeText(column, row, 0); break;
        case Kind::Skip: break;
        }
    };
    std::string numberText;
    const NumberReader numbers{m_classes, m_quote, m_groupSeparator == m_delimiter ? uint8_t(0) : m_groupSeparator,
                               numberText};
    IO_Datetimes::DatetimeParser dates;
    std::vector<char> fixedDates(m_nbCols, 0);
    for (uint64_t c = 0; c < m_nbCols; ++c)
        fixedDates[c] = kinds[c] == Kind::Datetime && FixedDatetimeLayout(m_colDateSpecs[c]) ? 1 : 0;

    const uint8_t* const inEnd = m_inData + m_inSize;
    WalkSection(
        startByte, nbBytes, firstLine, skipBefore,
        [&](uint64_t line, uint64_t row, uint64_t column, uint64_t begin, uint64_t end) {
            const Kind kind = kinds[column];
            const uint8_t* b = m_inData + begin;
            const uint8_t* e = m_inData + end;
            const uint64_t room = limit[column] > cursor[column] ? limit[column] - cursor[column] : 0;
            const uint64_t size = static_cast<uint64_t>(m_colSizes[column]);
            switch (kind) {
            case Kind::Skip: return;
            case Kind::Int:
            case Kind::BigInt:
            case Kind::Float:
            case Kind::BigFloat: {
                const NumberReader::Result n = numbers.Read(b, e, kind);
                if (!n.present)
                    return storeNull(column, row);
                if (kind == Kind::Int)
                    std::memcpy(cellAt(column, row, 4), &n.i32, 4);
                else if (kind == Kind::BigInt)
                    std::memcpy(cellAt(column, row, 8), &n.i64, 8);
                else if (kind == Kind::Float)
                    std::memcpy(cellAt(column, row, 4), &n.f32, 4);
                else
                    std::memcpy(cellAt(column, row, 8), &n.f64, 8);
                return;
            }
            case Kind::Datetime: {
                const uint8_t* first = b;
                const uint8_t* stop = e;
                if (m_quote && b < e && *b == m_quote) {
                    first = b + 1;
                    stop = std::find(first, e, m_quote);
                }
                // Most fields take the fixed layout's short path; the first
                // lines take the general one while traces are on, which
                // reads them to the same value and shows it.
                int64_t ns = 0;
                if (fixedDates[column] && stop > first && !(line < 5 && DebugTracesOn()) &&
                    ReadFixedDatetimeNs(first, static_cast<uint64_t>(stop - first), m_colDateSpecs[column], ns)) {
                    std::memcpy(cellAt(column, row, 8), &ns, 8);
                    return;
                }
                dates.spec = m_colDateSpecs[column];
                dates.datetime.Clear();
                int consumed = 0;
                // An empty field is a missing date, whatever the pattern accepts.
                const bool parsed = stop > first &&
                    ((fixedDates[column] && ReadFixedDatetime(first, static_cast<uint64_t>(stop - first),
                                                              dates.spec, dates.datetime)) ||
                     (dates.ParseToDatetime(reinterpret_cast<const char*>(first), static_cast<size_t>(stop - first),
                                            consumed) &&
                      consumed == stop - first));
                if (line < 5 && DebugTracesOn())
                    DebugTrace("Datetime, col " + std::to_string(column) + ", row " + std::to_string(line) +
                               ", val: " + dates.datetime.ToString());
                if (!parsed)
                    return storeNull(column, row);
                dates.datetime.ToDatetime64_ns(ns);
                std::memcpy(cellAt(column, row, 8), &ns, 8);
                return;
            }
            case Kind::Text: {
                const uint64_t cap = std::min(size, room);
                ConvertTextStream& text = texts[column];
                text.Reserve(m_mintFile, std::max(cap, kShortFieldBytes));
                const uint64_t t = CopyShortPlainField(b, e, inEnd, m_quote, text.Tail())
                                       ? static_cast<uint64_t>(e - b)
                                       : FieldText(b, e, m_quote, text.Tail(), cap);
                wanted[column] += std::min(t, size);
                return storeText(column, row, std::min(t, cap));
            }
            case Kind::MediaCode: {
                const std::string& code = m_mediaIngester.Code(row, static_cast<size_t>(mediaOrdinal[column]));
                const uint64_t length = std::min<uint64_t>({code.size(), size, room});
                texts[column].Reserve(m_mintFile, length);
                std::memcpy(texts[column].Tail(), code.data(), length);
                return storeText(column, row, length);
            }
            case Kind::File: {
                const uint64_t cap = std::min(size, room);
                texts[column].Reserve(m_mintFile, cap);
                char* out = texts[column].Tail();
                const uint64_t t = FieldText(b, e, m_quote, out, cap);
                uint64_t length = std::min(t, cap);
                const std::string& code = m_mediaIngester.Code(row, static_cast<size_t>(mediaOrdinal[column]));
                if (t <= size && code.size() > 2) {
                    const std::string& thumb = code.size() == 3 ? MediaIngester::DefaultThumbCode : code;
                    const uint64_t extra = std::min<uint64_t>({thumb.size(), kThumbCodeLength, cap - length});
                    std::memcpy(out + length, thumb.data(), extra);
                    length += extra;
                }
                return storeText(column, row, length);
            }
            }
        },
        [&](uint64_t row, uint64_t column) { storeNull(column, row); }, true);
    writeChunk();
    // Each text range came out exactly full when every column's cells asked
    // for what was reserved: a range that ran short cut a cell, one left
    // with room holds bytes no cell wrote.
    bool filled = true;
    for (uint64_t c = 0; c < m_nbCols; ++c)
        filled = filled && (kinds[c] != Kind::Text || m_holdText || wanted[c] == counts[c]);
    if (s < m_textFilled.size())
        m_textFilled[s] = filled ? 1 : 0;
    uint64_t kept = chunk.capacity();
    for (uint64_t c = 0; c < m_nbCols; ++c) {
        ConvertTextStream& text = texts[c];
        if (text.held)
            counts[c] = text.used;
        text.Flush(m_mintFile);
        text.held = nullptr;
        kept += text.buffer.capacity();
        text.buffer.swap(scratch->texts[c]);
    }
    if (kept > (direct ? kConvertDirectChunkBytes + kConvertKeptBytes : kConvertKeptBytes)) {
        scratch->texts = std::vector<std::vector<char>>();
        chunk = std::vector<char>();
    }
}

void SheetConverter::HeldText::Free::operator()(char* held) const { std::free(held); }

char* SheetConverter::HeldText::Reserve(uint64_t used, uint64_t more)
{
    if (bytes && used + more <= capacity)
        return bytes.get();
    // Doubling, and never empty: a field's copy always has a place to go.
    const uint64_t wanted = std::max<uint64_t>({used + more, capacity * 2, 64 * 1024});
    char* grown = static_cast<char*>(std::realloc(bytes.get(), static_cast<size_t>(wanted)));
    if (!grown)
        throw std::bad_alloc();
    (void)bytes.release();
    bytes.reset(grown);
    capacity = wanted;
    return grown;
}

namespace {
// Cells a section's placement handles at a time.
constexpr uint64_t kPlaceBlockCells = 64 * 1024;
} // namespace

void SheetConverter::PlaceSection(int section)
{
    const size_t s = static_cast<size_t>(section);
    if (s >= m_heldText.size() || !m_tileFile.IsOpen() || !m_mintFile.IsOpen())
        return;
    const auto [firstRow, endRow] = m_sectionRows[s];
    std::vector<uint16_t> lengths;
    std::vector<uint64_t> positions;
    for (uint64_t c = 0; c < m_nbCols; ++c) {
        if (ColumnBaseTypeOf(m_colTypes[c]) != BaseText)
            continue;
        if (StopAsked(Stop))
            throw std::runtime_error(kStopped);
        // The section's texts of the column follow each other from its heap
        // start in row order: each cell's position is the start plus the
        // lengths of the cells before it.
        uint64_t position = HeapStart(section, c);
        const uint64_t start = position;
        const uint64_t positionStripe = static_cast<uint64_t>(m_colOffsets[c]) * m_nbRows;
        const uint64_t lengthStripe = (static_cast<uint64_t>(m_colOffsets[c]) + 8) * m_nbRows;
        for (uint64_t row = firstRow; row < endRow; row += kPlaceBlockCells) {
            const uint64_t n = std::min(kPlaceBlockCells, endRow - row);
            lengths.resize(static_cast<size_t>(n));
            positions.resize(static_cast<size_t>(n));
            if (!m_tileFile.ReadAt(lengths.data(), n * 2, lengthStripe + row * 2))
                ConvertThrowWriteFailure(m_tileFile);
            for (uint64_t k = 0; k < n; ++k) {
                positions[k] = position;
                position += lengths[k];
            }
            if (!m_tileFile.WriteAt(positions.data(), n * 8, positionStripe + row * 8))
                ConvertThrowWriteFailure(m_tileFile);
            m_tileFile.StartWriteback(positionStripe + row * 8, n * 8);
        }
        HeldText& held = m_heldText[s][c];
        if (position - start != held.size)
            throw std::runtime_error("Failed to place the text of column " + std::to_string(c + 1) +
                                     ": its cells do not match it");
        if (held.size > 0) {
            if (!m_mintFile.WriteAt(held.bytes.get(), held.size, start))
                ConvertThrowWriteFailure(m_mintFile);
            m_mintFile.StartWriteback(start, held.size);
        }
        held = HeldText();
    }
}

} // namespace Blocks
