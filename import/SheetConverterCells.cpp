// The converter's two passes over a section: the pre-scan, which measures the
// text each column needs and records where media fields lie, and the cell
// writer, which stores every field as its column's type. Both split the
// section the same way, so each section's text fits the heap range reserved
// for it; the writer still checks that range and the row count.
#include "import/SheetConverter.h"

#include "data/ColumnTypes.h"
#include "import/CsvScan.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Blocks {

using namespace CsvText;

namespace {

// Column type codes that share the text base type, so KindOf has to compare the full type to tell
// them from plain text.
constexpr int32_t kImage = 7;
constexpr int32_t kObject3D = 10;
constexpr int32_t kFile = 11;
// Room the pre-scan adds for the code stored with an IMAGE or 3DOBJECT cell
// and for the thumbnail code after a FILE path that names an image.
constexpr uint64_t kMediaCodeRoom = 50;
// Caps the thumbnail code in both passes, so the writer never appends more than the pre-scan
// counted for it.
constexpr uint64_t kThumbCodeLength = 45;

// How a cell is stored. Both passes derive it through KindOf, so they agree on which columns own
// heap text and which hold fixed-width values.
enum class Kind { Skip, Int, BigInt, Datetime, Float, BigFloat, Text, MediaCode, File };

Kind KindOf(int32_t type)
{
    // The base type decides first and the full type refines it: a datetime shares the 8-byte
    // BigInt base but needs its own parser. An unlisted base type becomes Skip, whose cells are
    // neither measured nor written.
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
    // Most fields hold no quote and no line byte: their text is their bytes.
    const uint64_t length = static_cast<uint64_t>(e - b);
    // A result equal to length means that nothing was found, so the bytes can be taken in one
    // block. With quoting off, '\n' fills the delimiter argument, as the real delimiter has no
    // meaning inside a field already cut.
    if (NextFieldByte(b, 0, length, quote ? quote : '\n', quote) == length) {
        const uint64_t copied = std::min(length, cap);
        // The pre-scan calls with a null out and a cap of 0 just to measure. Leaving here keeps
        // memcpy and memchr away from that null pointer.
        if (copied == 0)
            return length;
        std::memcpy(out, b, copied);
        // Each search resumes one byte after the last hit with the count reduced to match. A hit
        // on the final byte leaves a count of 0, which ends the loop.
        for (char* spaced = static_cast<char*>(std::memchr(out, 0xA0, copied)); spaced;
             spaced = static_cast<char*>(std::memchr(spaced + 1, 0xA0, copied - static_cast<uint64_t>(spaced + 1 - out))))
            *spaced = 0x20;
        return length;
    }
    // With '"' as quote, "a""b" yields a"b (3 bytes), while x"y"z stays x"y"z (5 bytes) because
    // its quotes open a QuoteRun rather than the field. Text after a closing quote is still
    // appended: "ab"cd yields abcd.
    enum { Plain, Quoted, QuoteRun } state = Plain;
    uint64_t n = 0;
    const auto emit = [&](uint8_t c) {
        // Bytes beyond cap are counted but not stored, so the caller can tell a cut text from one
        // that fits. Callers must clamp the returned length before using it as a stored length.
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
                // The look-ahead stops at e, so a quote in the field's last byte counts as the
                // closing one and never pairs with a byte of the next field.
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
            // Line-break bytes are kept in this state, unlike in Plain, since they lie between two
            // quotes.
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

// Whether a FILE cell's text names an image: "|P:" anywhere, or, with no
// '|', an extension jpg, hdr, png or jpeg in any letter case.
bool NamesImage(const char* text, uint64_t length)
{
    const std::string_view t(text, length);
    // The marker is tested before the plain '|' check, which would otherwise reject it. So "a|P:b"
    // is an image, "a|b.png" is not, and "photo.JPG" is one through its lowercased extension.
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
    // The reader borrows the class table and the text buffer, so both must outlive it. A quote or
    // group of 0 turns that rule off.
    const ClassTable& classes;
    uint8_t quote;
    uint8_t group;
    std::string& text; // BIGFLOAT's accepted bytes, reused from field to field

    // Just the member matching the requested kind is meaningful, and only when present is true.
    // Otherwise the caller stores the column's null value.
    struct Result {
        bool present = false;
        uint32_t i32 = 0;
        uint64_t i64 = 0;
        float f32 = 0;
        double f64 = 0;
    };

    Result Read(const uint8_t* b, const uint8_t* e, Kind kind) const
    {
        // ReadPlain fills out only when it succeeds, so after a false return the full rules start
        // from an untouched result. BigFloat skips it because its digits must be gathered as text
        // for the exact conversion.
        Result out;
        if (kind != Kind::BigFloat && ReadPlain(b, e, kind, out))
            return out;
        const bool integer = kind == Kind::Int || kind == Kind::BigInt;
        bool quoted = false, began = false, negative = false, fraction = false;
        uint32_t v32 = 0;
        uint64_t v64 = 0;
        float whole = 0;
        double part = 0, scale = 0.1;
        text.clear();
        const uint8_t* p = b;
        if (quote && p < e && *p == quote) {
            quoted = true;
            ++p;
        }
        // BigFloat drops zeros that come before any other accepted byte: "007" gathers "7", and
        // "0" gathers nothing, which BigFloat() turns into 0.0. For Float, "0.25" adds 2 * 0.1 and
        // then 5 * 0.01 to part.
        const auto digit = [&](uint8_t c) {
            const uint32_t d = c - '0';
            if (kind == Kind::BigFloat) {
                if (c != '0' || !text.empty())
                    text += static_cast<char>(c);
            } else if (fraction) {
                part += d * scale;
                scale *= 0.1;
            } else {
                // The integer accumulators are unsigned, so a number that is too long wraps
                // instead of causing undefined behaviour: 4294967297 read as Int gives 1.
                v32 = v32 * 10 + d;
                v64 = v64 * 10 + d;
                whole = whole * 10 + static_cast<float>(d);
            }
        };
        for (; p < e; ++p) {
            const uint8_t c = *p;
            if (quote && c == quote) {
                // A quote is accepted only as the closing one of a field that began with a quote.
                // A doubled quote, or one in an unquoted field, makes the number missing.
                if (!quoted || (p + 1 < e && p[1] == quote))
                    return out; // a quote inside the number
                quoted = false;
                continue;
            }
            // Outside quotes, stray line-break bytes are passed over just as FieldText drops them.
            // Inside quotes they reach the last branch and make the number missing.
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
                // For integer kinds "12.9" gives 12 and ".5" is missing. Bytes after the point are
                // not examined, which ReadPlain matches by accepting the field as soon as it meets
                // the point.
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
                // Separators are dropped wherever they stand once the number has begun, without
                // checking groups of three: with ',' as group, both "1,234" and "12,34" give 1234.
                // One at the front makes the field missing.
                continue;
            } else {
                return out;
            }
        }
        if (!began)
            return out;
        // Negation is done by unsigned subtraction, so 2147483648 with a minus sign yields the bit
        // pattern of the smallest 32-bit integer without signed overflow. A BigFloat can still
        // turn missing here if its gathered text does not convert.
        out.present = true;
        if (kind == Kind::Int)
            out.i32 = negative ? 0u - v32 : v32;
        else if (kind == Kind::BigInt)
            out.i64 = negative ? 0ull - v64 : v64;
        else if (kind == Kind::Float)
            out.f32 = (static_cast<float>(part) + whole) * (negative ? -1.0f : 1.0f);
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
        uint32_t v32 = 0;
        uint64_t v64 = 0;
        float whole = 0;
        // The subtraction is narrowed to uint8_t, so bytes below '0' wrap to large values and one
        // comparison rejects everything that is not a digit.
        for (; p < e && static_cast<uint8_t>(*p - '0') < 10; ++p) {
            const uint32_t d = static_cast<uint32_t>(*p - '0');
            v32 = v32 * 10 + d;
            v64 = v64 * 10 + d;
            whole = whole * 10 + static_cast<float>(d);
        }
        double part = 0, scale = 0.1;
        if (p < e) {
            // Quotes, group separators, line bytes and letters all land here and are left to Read.
            // A leading point is plain only for Float, since for integers it means a missing
            // value.
            if (*p != '.' || (p == b && kind != Kind::Float))
                return false;
            if (kind == Kind::Float) {
                // The fraction is summed in the same order and precision as in Read, so a field
                // gives the same float whichever path takes it.
                for (++p; p < e && static_cast<uint8_t>(*p - '0') < 10; ++p) {
                    part += (*p - '0') * scale;
                    scale *= 0.1;
                }
                if (p < e)
                    return false;
            }
        } else if (p == b) {
            return false; // empty: Read says missing
        }
        out.present = true;
        if (kind == Kind::Int)
            out.i32 = negative ? 0u - v32 : v32;
        else if (kind == Kind::BigInt)
            out.i64 = negative ? 0ull - v64 : v64;
        else
            out.f32 = (static_cast<float>(part) + whole) * (negative ? -1.0f : 1.0f);
        return true;
    }

    bool BigFloat(double& value) const
    {
        // Read calls this only after it has accepted some byte, so an empty text means zero rather
        // than an empty field.
        if (text.empty()) {
            value = 0.0;
            return true;
        }
        // Puts back a whole-part zero that digit() dropped or the field never had: ".5" becomes
        // "0.5" and "-.5" becomes "-0.5".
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

// Calls field(line, row, column, begin, end) for each field inside the sheet's columns and
// missing(row, column) for columns a short row lacks. line counts source rows and row counts
// stored rows. Both passes must give the same section arguments, or the text measured will not
// match the text written.
template <class Field, class Missing>
void SheetConverter::WalkSection(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine, uint64_t skipBefore,
                                 Field field, Missing missing) const
{
    if (!m_inData || startByte > m_inSize)
        return;
    // nbBytes is first limited to what remains after startByte, so the sum cannot wrap or pass the
    // end of the content.
    const uint64_t end = std::min(m_inSize, startByte + std::min(nbBytes, m_inSize - startByte));
    // Maps the section's pages of a mapped file in one call (a no-op once they are).
    PrefaultForRead(m_inData + startByte, end - startByte);
    const uint64_t width = static_cast<uint64_t>(NewlineWidth(m_newlineType));
    uint64_t skipped = skipBefore;
    for (uint64_t line = firstLine; line < m_nbRowsIn; ++line) {
        const uint64_t start = m_lineStarts[line];
        // Rows of later sections start past the line break that ends this one.
        if (start < startByte || start > end)
            break;
        const bool last = line + 1 >= m_nbRowsIn;
        const uint64_t next = last ? m_inSize : m_lineStarts[line + 1];
        const uint8_t flag = m_importData ? m_importData->Flag(line) : 0;
        if (flag & RowSkipped) {
            std::printf("Skipping row %i, mask: %u, skipSize: %i, count: %i, InSize: %i, LineLookup: %i\n",
                        static_cast<int>(line), static_cast<unsigned>(flag), static_cast<int>(next - start),
                        static_cast<int>(start - startByte), static_cast<int>(m_inSize), static_cast<int>(start));
            ++skipped;
            continue;
        }
        const uint64_t row = line - skipped;
        // The cell arrays hold m_nbRows entries per column, so a row beyond that would write into
        // the next column's cells.
        if (row >= m_nbRows)
            break;
        // The line break is cut off so that it never becomes text of the last field. A row shorter
        // than a line break collapses to empty instead of underflowing, and the final row loses
        // these bytes only if a line break really ends it.
        uint64_t lineEnd = next;
        if (!last)
            lineEnd = next >= start + width ? next - width : start;
        else if (lineEnd >= start + width && IsRowEnd(m_inData, lineEnd - width, m_inSize, m_newlineType))
            lineEnd -= width;
        lineEnd = std::min(lineEnd, end);
        uint64_t column = 0;
        FieldCuts cuts(m_inData, start, lineEnd, m_inSize, m_delimiter, m_quote);
        // Row "a,,c" in a five-column sheet gives three field calls, the second with begin equal
        // to end, then missing for columns 3 and 4. Fields past m_nbCols are cut but not reported.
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

// Adds to m_textBytes[section], which must already hold a zeroed count per column. Every section
// has to finish before any writer starts, because HeapStart sums the counts of all sections.
void SheetConverter::PreScan(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine, uint64_t skipBefore,
                             int section)
{
    std::vector<uint64_t>& counts = m_textBytes[static_cast<size_t>(section)];
    std::vector<Kind> kinds(m_nbCols);
    std::vector<int> mediaOrdinal(m_nbCols, -1);
    // Media columns are numbered in column order. The writer repeats this numbering, and it must
    // stay the same since it indexes both m_mediaColumns and the ingester's codes.
    for (uint64_t c = 0, k = 0; c < m_nbCols; ++c) {
        kinds[c] = KindOf(m_colTypes[c]);
        if (kinds[c] == Kind::MediaCode || kinds[c] == Kind::File)
            mediaOrdinal[c] = static_cast<int>(k++);
    }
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
            // Records the raw field, surrounding quotes included, as an offset into the whole
            // input. It is indexed by output row, so sections write to separate entries.
            media.textOffsets[row] = begin;
            media.textLengths[row] = end - begin;
            if (kind == Kind::MediaCode) {
                // The final code is not used here, so room is reserved from the field's text
                // length plus a margin, capped at the column size. The writer cuts any code that
                // is longer.
                counts[column] += std::min(FieldText(b, e, m_quote, nullptr, 0) + kMediaCodeRoom, size);
                return;
            }
            // Removing quotes never lengthens a field, so a buffer of its raw length holds the
            // whole text for NamesImage.
            path.resize(static_cast<size_t>(end - begin));
            const uint64_t t = FieldText(b, e, m_quote, path.data(), path.size());
            const uint64_t stored = std::min(t, size);
            // A path that fills the column leaves no place for a code. With size 100 and an image
            // path of 80 bytes, min(45, 20) adds 20 and the cell counts 100.
            const uint64_t code = t < size && NamesImage(path.data(), t) ? std::min(kThumbCodeLength, size - t) : 0;
            counts[column] += stored + code;
        },
        [](uint64_t, uint64_t) {});
}

// The heap is laid out column by column, and section by section within a column. If column 0
// counts 10 and 20 and column 1 counts 5 and 7, section 1 of column 1 starts at 30 + 5 = 35. The
// ranges do not overlap, so sections can write without a lock.
uint64_t SheetConverter::HeapStart(int section, uint64_t column) const
{
    uint64_t start = 0;
    for (uint64_t c = 0; c < column; ++c)
        for (const std::vector<uint64_t>& counts : m_textBytes)
            start += counts[c];
    for (int s = 0; s < section; ++s)
        start += m_textBytes[static_cast<size_t>(s)][column];
    return start;
}

void SheetConverter::WriteDataframeFile(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine,
                                        uint64_t skipBefore, int section)
{
    char* tile = m_tileFile.GetData();
    char* heap = m_mintFile.GetData();
    if (!tile || !heap)
        return;
    const uint64_t rows = m_nbRows;
    std::vector<Kind> kinds(m_nbCols);
    std::vector<int> mediaOrdinal(m_nbCols, -1);
    std::vector<uint64_t> cursor(m_nbCols, 0), limit(m_nbCols, 0);
    const std::vector<uint64_t>& counts = m_textBytes[static_cast<size_t>(section)];
    for (uint64_t c = 0, k = 0; c < m_nbCols; ++c) {
        kinds[c] = KindOf(m_colTypes[c]);
        if (kinds[c] == Kind::MediaCode || kinds[c] == Kind::File)
            mediaOrdinal[c] = static_cast<int>(k++);
        if (ColumnBaseTypeOf(m_colTypes[c]) == BaseText) {
            cursor[c] = HeapStart(section, c);
            // The limit also respects the heap file's real size, so cursors stay within the
            // mapping even if the file is smaller than the counts.
            limit[c] = std::min<uint64_t>(cursor[c] + counts[c], m_mintFile.GetFileSize());
        }
    }
    // Cells are stored by column: a column's block starts at its per-row byte offset times the row
    // count. With offset 12 and 1000 rows, row 3 of a 4-byte column lies at 12000 + 12 = 12012.
    const auto cellAt = [&](uint64_t column, uint64_t row, uint64_t width) {
        return tile + static_cast<uint64_t>(m_colOffsets[column]) * rows + row * width;
    };
    // A text cell is split over two arrays: 8-byte heap offsets for all rows, then 2-byte lengths
    // for all rows. The text must already be at the cursor, since advancing it gives that space
    // away.
    const auto storeText = [&](uint64_t column, uint64_t row, uint64_t length) {
        const uint64_t offset = cursor[column];
        const uint16_t stored = static_cast<uint16_t>(length);
        std::memcpy(cellAt(column, row, 8), &offset, 8);
        std::memcpy(tile + (static_cast<uint64_t>(m_colOffsets[column]) + 8) * rows + row * 2, &stored, 2);
        cursor[column] += length;
    };
    // A missing text is a zero-length cell that still receives the current heap offset. Skip
    // columns are left untouched.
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
    // A group separator equal to the delimiter is switched off, so a quoted "1,234" in a
    // comma-delimited input is stored as null rather than 1234.
    const NumberReader numbers{m_classes, m_quote, m_groupSeparator == m_delimiter ? uint8_t(0) : m_groupSeparator,
                               numberText};
    IO_Datetimes::DatetimeParser dates;

    WalkSection(
        startByte, nbBytes, firstLine, skipBefore,
        [&](uint64_t line, uint64_t row, uint64_t column, uint64_t begin, uint64_t end) {
            const Kind kind = kinds[column];
            const uint8_t* b = m_inData + begin;
            const uint8_t* e = m_inData + end;
            // Falls to 0 instead of wrapping when the cursor has reached the limit. Every text
            // branch caps its copy with it.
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
                // A quoted date is the text up to the next quote, or up to the field end when
                // there is none. Doubled quotes are not unescaped here.
                if (m_quote && b < e && *b == m_quote) {
                    first = b + 1;
                    stop = std::find(first, e, m_quote);
                }
                // One parser serves all date columns, so the pattern is set for each field and the
                // previous field's date parts are cleared.
                dates.spec = m_colDateSpecs[column];
                dates.datetime.Clear();
                int consumed = 0;
                // An empty field is a missing date, whatever the pattern accepts.
                const bool parsed = stop > first &&
                    dates.ParseToDatetime(reinterpret_cast<const char*>(first), static_cast<size_t>(stop - first),
                                          consumed) &&
                    consumed == stop - first;
                if (line < 5)
                    std::printf("Datetime, col %i, row %i, val: %s\n", static_cast<int>(column),
                                static_cast<int>(line), dates.datetime.ToString().c_str());
                if (!parsed)
                    return storeNull(column, row);
                int64_t ns = 0;
                dates.datetime.ToDatetime64_ns(ns);
                std::memcpy(cellAt(column, row, 8), &ns, 8);
                return;
            }
            case Kind::Text: {
                // The text is written straight into the heap. FieldText returns the full length,
                // so it is clamped to cap before it is stored as the cell's length.
                const uint64_t cap = std::min(size, room);
                const uint64_t t = FieldText(b, e, m_quote, heap + cursor[column], cap);
                return storeText(column, row, std::min(t, cap));
            }
            case Kind::MediaCode: {
                // The cell receives the ingester's code in place of the field's own text, so codes
                // must be ready for every output row before this pass runs.
                const std::string& code = m_mediaIngester.Code(row, static_cast<size_t>(mediaOrdinal[column]));
                const uint64_t length = std::min<uint64_t>({code.size(), size, room});
                std::memcpy(heap + cursor[column], code.data(), length);
                return storeText(column, row, length);
            }
            case Kind::File: {
                const uint64_t cap = std::min(size, room);
                const uint64_t t = FieldText(b, e, m_quote, heap + cursor[column], cap);
                uint64_t length = std::min(t, cap);
                const std::string& code = m_mediaIngester.Code(row, static_cast<size_t>(mediaOrdinal[column]));
                // A path cut by the column size gets no code. One that exactly fills it passes
                // this test, but cap - length is then 0 and nothing is appended. Codes of up to
                // two bytes add nothing, and a three-byte code is replaced by the default
                // thumbnail code.
                if (t <= size && code.size() > 2) {
                    const std::string& thumb = code.size() == 3 ? MediaIngester::DefaultThumbCode : code;
                    const uint64_t extra = std::min<uint64_t>({thumb.size(), kThumbCodeLength, cap - length});
                    std::memcpy(heap + cursor[column] + length, thumb.data(), extra);
                    length += extra;
                }
                return storeText(column, row, length);
            }
            }
        },
        [&](uint64_t row, uint64_t column) { storeNull(column, row); });
}

} // namespace Blocks
