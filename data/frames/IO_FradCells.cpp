// IO_Frad cell reading: raw and formatted cell texts, row tiles, slot parsing
// and delivery of a column to a callback.
#include "data/frames/IO_Frad.h"

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Tools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Cell bytes read by the base type's parser.
inline uint64_t BaseWidth(int32_t base)
{
    // The widths bound the parsers' reads: FixedCell checks this many bytes against the cell file,
    // and CopyToCallbackT refuses a column whose slots are narrower. The text width 10 is an
    // 8-byte heap offset followed by a 2-byte length. Width 0 marks a type that no parser reads.
    switch (base) {
    case BaseInt:
    case BaseFloat: return 4;
    case BaseBigInt:
    case BaseBigFloat: return 8;
    case BaseText: return 10;
    default: return 0;
    }
}

// The C library's strtod forms without its locale: leading blanks, a sign,
// decimal or "0x" hexadecimal digits, "inf", "infinity", "nan"; the whole text
// must be the number.
bool ParseNumberText(const char* text, size_t length, double& out)
{
    // std::from_chars takes neither leading blanks, a plus sign nor a "0x" prefix, so they are
    // consumed by hand first.
    size_t i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The one allowed sign is already consumed. Without this test a second one could be taken by
    // the number parser, and "--5" would read as 5.
    if (i >= length || text[i] == '+' || text[i] == '-')
        return false;
    double value = 0.0;
    // At least one character must follow the prefix, so a bare "0x" goes to the decimal parser.
    // For "-0x1A", negative is already set, the digits after the prefix give 26 and the result is
    // -26. The pointer test rejects trailing characters, as in "0x1Ag" or "0x1A ".
    if (length - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        auto res = std::from_chars(text + i + 2, text + length, value, std::chars_format::hex);
        if (res.ec != std::errc() || res.ptr != text + length)
            return false;
    } else if (!MLib::MConvertCharsToFLT(&value, text + i, length - i)) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

// Toward zero; NaN and values outside int64 give the BIGINT null and false.
bool TruncateToInt64(double value, int64_t& out)
{
    // The negated form also catches NaN, for which both comparisons are false. The upper bound is
    // exclusive because 2^63 is exact as a double but one more than the largest int64. The cast
    // below is undefined for values outside this range, so the test has to come first. 2.9 gives 2
    // and -2.9 gives -2.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
        out = _null_value_bigint;
        return false;
    }
    out = static_cast<int64_t>(value);
    // -2^63 passes the range test but has the same bits as the BIGINT null, so it counts as no
    // value.
    return out != _null_value_bigint;
}

std::string DatetimeText(int64_t ns, const IO_Datetimes::DateTimeSpec& spec)
{
    IO_Datetimes::DateTime value;
    value.FromDatetime64_ns(ns);
    return spec.DatetimeToString(value);
}

std::string SerialText(double serial, const IO_Datetimes::DateTimeSpec& spec)
{
    // Serials before 1900 or past 9999 are no dates: the cell shows its number.
    if (!IO_Datetimes::DateTime::IsDateSerial(serial))
        return std::fabs(serial) < 1e15 ? SLib::STR_FromNum(serial, 0, 6, 15) : SLib::STR_FromNum(serial);
    IO_Datetimes::DateTime value;
    value.FromExcelTime(serial);
    return spec.DatetimeToString(value);
}

// The format code applied to value; fallback (colour -1) when it does not apply.
void ThroughFormat(const std::string& value, const std::string& code, const std::string& fallback, std::string& text,
                   int& colour)
{
    std::string out;
    // The formatter writes to locals, so text and colour change only once it is known whether the
    // code applied. The colour it wrote counts only when it also raised colourSet; otherwise the
    // cell gets -1, even if the caller passed another colour.
    int written = colour;
    bool colourSet = false;
    bool applied = false;
    FradSeams::FormatCell(value, code, out, written, colourSet, applied);
    if (!applied) {
        text = fallback;
        colour = -1;
        return;
    }
    text = std::move(out);
    colour = colourSet ? written : -1;
}

// A fixed-width cell read by its base type: integers widened to 64 bits,
// floats kept as float and as double.
struct NumericCell {
    bool present = false; // false for the null value and the NULL base type
    bool integer = false;
    int64_t i = 0;
    // Set for BaseFloat only, whereas d holds the value of both float types. FloatText needs the
    // narrow form: the shortest text of the float 0.1 is "0.1", but widened to double it would be
    // "0.10000000149011612".
    float f = 0.0f;
    double d = 0.0;
};

// Reads BaseWidth(base) bytes at cell without any bounds check, so callers make sure that many are
// readable. The value fields mean something only when present is true; integer is set by the type
// alone, also for a null cell.
NumericCell ReadNumeric(const char* cell, int32_t base)
{
    NumericCell n;
    switch (base) {
    case BaseInt: {
        int32_t v = 0;
        n.present = IO_Tools::ParseINT(cell, v);
        n.integer = true;
        n.i = v;
        break;
    }
    case BaseBigInt:
        n.present = IO_Tools::ParseBIGINT(cell, n.i);
        n.integer = true;
        break;
    case BaseFloat:
        n.present = IO_Tools::ParseFLOAT(cell, n.f);
        n.d = n.f;
        break;
    case BaseBigFloat: n.present = IO_Tools::ParseBIGFLOAT(cell, n.d); break;
    default: break;
    }
    return n;
}

bool IsFixedWidth(int32_t base)
{
    return base == BaseInt || base == BaseBigInt || base == BaseFloat || base == BaseBigFloat;
}

// The plain text of a float cell, as raw cells show it: the shortest text
// that reads back as the stored value, so that no digit the value was given
// without (123456.789 written as 123456.789000000004) is shown or exported.
std::string FloatText(const NumericCell& n, int32_t base)
{
    return base == BaseFloat ? SLib::STR_Shortest(n.f) : SLib::STR_Shortest(n.d);
}

} // namespace

const char* IO_Frad::FixedCell(uint64_t row, uint64_t col, uint64_t width) const
{
    const char* tile = TileFile.GetData();
    if (row >= NbRows || col >= NbCols || !tile)
        return nullptr;
    // The table is stored by column, so a column starts at NbRows times its per-row offset. With
    // 1000 rows, offset 14 and stride 8, row 3 lies at 14000 + 24 = 14024.
    const uint64_t offset = static_cast<uint64_t>(static_cast<int64_t>(ColOffsets[col]));
    const uint64_t stride = static_cast<uint64_t>(static_cast<int64_t>(ColStrides[col]));
    const uint64_t address = NbRows * offset + row * stride;
    // The result points into the cell file's data, so it must not be kept across Connect or Clear.
    return InFile(address, width, TileFile.GetFileSize()) ? tile + address : nullptr;
}

IO_Frad::TextCell IO_Frad::ReadTextCell(uint64_t row, uint64_t col, const char*& bytes, uint16_t& length,
                                        uint64_t& offset) const
{
    // The outputs are reset first so that an early return leaves no values from a previous cell.
    // bytes is non-null only for Null and Text; it points into the heap file's data and has no
    // terminator, so it must be used together with length.
    bytes = nullptr;
    length = 0;
    offset = 0;
    const char* tile = TileFile.GetData();
    if (row >= NbRows || col >= NbCols || !tile)
        return TextCell::Outside;
    const uint64_t size = TileFile.GetFileSize();
    const uint64_t start = NbRows * static_cast<uint64_t>(static_cast<int64_t>(ColOffsets[col]));
    // The lengths follow the whole block of offsets. With 1000 rows and column offset 4, the
    // offsets start at 4000 and the lengths at 4000 + 8000 = 12000, so row 3 has its offset at
    // 4024 and its length at 12006.
    const uint64_t lengthAddress = start + NbRows * static_cast<uint64_t>(TextOffsetWidth) +
                                   row * static_cast<uint64_t>(TextLengthWidth);
    if (!InFile(lengthAddress, 2, size))
        return TextCell::Outside;
    std::memcpy(&length, tile + lengthAddress, 2);
    const uint64_t offsetAddress = start + row * static_cast<uint64_t>(TextOffsetWidth);
    const bool offsetReadable = InFile(offsetAddress, 8, size);
    if (offsetReadable)
        std::memcpy(&offset, tile + offsetAddress, 8);
    else
        offset = UnreadableOffset;
    // Emptiness is decided by the length alone, before the offset or the heap is judged. An empty
    // text is therefore valid even with an unreadable offset or no heap file.
    if (length == 0)
        return TextCell::Empty;
    const char* heap = MintFile.GetData();
    if (!offsetReadable || !heap || !InFile(offset, length, MintFile.GetFileSize()))
        return TextCell::Broken;
    bytes = heap + offset;
    // The null text is stored as a single zero byte, which keeps it distinct from the empty text
    // of length 0.
    if (length == 1 && bytes[0] == 0)
        return TextCell::Null;
    return TextCell::Text;
}

const char* IO_Frad::SlotText(const char* slot, uint16_t& length) const
{
    // The slot is a packed 10-byte record, so slots in an array are not aligned for a 64-bit read;
    // memcpy avoids that. length is filled in even when null is returned, so callers test the
    // pointer before using it.
    uint64_t offset = 0;
    std::memcpy(&offset, slot, 8);
    std::memcpy(&length, slot + 8, 2);
    const char* heap = MintFile.GetData();
    if (!heap || !InFile(offset, length, MintFile.GetFileSize()))
        return nullptr;
    return heap + offset;
}

std::string IO_Frad::TextCellText(TextCell cell, const char* bytes, uint16_t length)
{
    switch (cell) {
    case TextCell::Broken: return "ERROR";
    case TextCell::Null: return "NULL";
    case TextCell::Text: return std::string(bytes, length);
    default: return std::string();
    }
}

std::string IO_Frad::ParseDF(uint64_t row, uint64_t col) const
{
    const int32_t base = BaseTypeOf(col);
    if (base == BaseText) {
        const char* bytes = nullptr;
        uint16_t length = 0;
        uint64_t offset = 0;
        const TextCell cell = ReadTextCell(row, col, bytes, length, offset);
        return TextCellText(cell, bytes, length);
    }
    // A column whose type has no readable cells shows "NULL" for every row, without the row being
    // checked; the column test keeps an index past the table apart from that case.
    if (!IsFixedWidth(base))
        return col < NbCols ? "NULL" : "ERROR";
    const char* cell = FixedCell(row, col, BaseWidth(base));
    if (!cell)
        return "ERROR";
    const NumericCell n = ReadNumeric(cell, base);
    if (!n.present)
        return "NULL";
    if (!n.integer)
        return FloatText(n, base);
    // DATETIME cells are stored as integers, so this test has to come before the plain integer
    // text. The column's own pattern wins over the reader's default.
    if (ColTypes[col] == TypeDatetime)
        return DatetimeText(n.i, ColDateTimeSpecs[col].valid ? ColDateTimeSpecs[col] : DefaultDateTimeSpec);
    return SLib::STR_FromNum(static_cast<long>(n.i));
}

std::vector<std::string> IO_Frad::GetRowString(uint64_t row) const
{
    std::vector<std::string> texts;
    texts.reserve(NbCols);
    // The result has NbCols entries even for a row outside the table, because ParseDF returns a
    // text for such cells too.
    for (uint64_t c = 0; c < NbCols; ++c)
        texts.push_back(ParseDF(row, c));
    return texts;
}

std::string IO_Frad::GetFilterUIListRecord(uint64_t index) const
{
    // The index is checked against the count and also against the entries the buffer can hold, 4
    // bytes each, so a count larger than the buffer cannot cause a read past its end.
    if (!FilterList || index >= FilterListCount || index >= FilterList->size / 4)
        return std::string();
    uint32_t row = 0;
    std::memcpy(&row, FilterList->data + index * 4, 4);
    // The casts sign-extend, so a column of -1 becomes the largest 64-bit value and is treated as
    // outside the table.
    std::string text = ParseDF(row, static_cast<uint64_t>(static_cast<int64_t>(FilterListColumn)));
    // With the default limit of 20, a 25-byte text becomes its first 20 bytes plus the dots, 23
    // bytes in all. The limit counts bytes, not characters.
    if (text.size() >= FilterListMaxLen) {
        text.resize(FilterListMaxLen);
        text += "...";
    }
    return text;
}

void IO_Frad::GetFormattedCell(uint64_t row, uint64_t col, std::string& text, int& colour) const
{
    // This test must precede the per-column vectors indexed below. Here, and for cells that reach
    // neither a format code nor the empty-code branch, colour keeps the value the caller passed
    // in; FillTile starts it at 0.
    if (col >= NbCols) {
        text = ParseDF(row, col);
        return;
    }
    const std::string& code = ColFormats[col].Code;
    // Without a format code the cell looks as ParseDF gives it. A valid date-time pattern then
    // matters only for DATETIME columns, where ParseDF applies it itself.
    if (code.empty()) {
        text = ParseDF(row, col);
        colour = -1;
        return;
    }
    const IO_Datetimes::DateTimeSpec& pattern = ColDateTimeSpecs[col];
    const int32_t base = BaseTypeOf(col);
    if (base == BaseText) {
        const char* bytes = nullptr;
        uint16_t length = 0;
        uint64_t offset = 0;
        const TextCell cell = ReadTextCell(row, col, bytes, length, offset);
        // Null, empty and broken texts go straight to their display text, so the formatter never
        // sees the words "NULL" or "ERROR" as if they were data.
        if (cell != TextCell::Text) {
            text = TextCellText(cell, bytes, length);
            return;
        }
        const std::string value(bytes, length);
        double serial = 0.0;
        // A text that is a number is taken as serial days when the column has a pattern: "45000"
        // shows as 15 March 2023 in that pattern. Other texts in the same column fall through to
        // the format code.
        if (pattern.valid && MLib::MConvertCharsToFLT(&serial, bytes, length))
            text = SerialText(serial, pattern);
        else
            ThroughFormat(value, code, value, text, colour);
        return;
    }
    if (!IsFixedWidth(base)) {
        text = "NULL";
        return;
    }
    const char* cell = FixedCell(row, col, BaseWidth(base));
    if (!cell) {
        text = "ERROR";
        return;
    }
    const NumericCell n = ReadNumeric(cell, base);
    if (!n.present) {
        text = "NULL";
    } else if (n.integer) {
        // Integers under a date-time pattern are nanoseconds since 1970; a
        // DATETIME column never goes through a number format.
        if (pattern.valid)
            text = DatetimeText(n.i, pattern);
        else if (ColTypes[col] == TypeDatetime)
            text = DatetimeText(n.i, DefaultDateTimeSpec);
        else {
            // The same text serves as input and fallback, so an integer whose code does not apply
            // shows its plain decimal digits.
            const std::string plain = SLib::STR_FromNum(static_cast<long>(n.i));
            ThroughFormat(plain, code, plain, text, colour);
        }
    } else if (pattern.valid) {
        text = SerialText(n.d, pattern); // floats under a pattern are serial days
    } else {
        // The formatter's input and the fallback differ here. When the code does not apply, the
        // cell shows FloatText, the same text it would have without a code.
        const std::string shortest = base == BaseFloat ? SLib::STR_FromNum(n.f) : SLib::STR_FromNum(n.d);
        ThroughFormat(shortest, code, FloatText(n, base), text, colour);
    }
}

template <class Cell, class Fill>
void IO_Frad::FillTileWith(uint64_t firstRow, int height, std::vector<std::vector<Cell>>& tile, Cell blank, Fill fill)
{
    // The lock covers the whole tile so that Connect and Clear cannot replace the files between
    // two rows. The mutex is not recursive, so fill must not call anything that locks it; ParseDF
    // and GetFormattedCell do not.
    std::lock_guard<std::mutex> lock(TileMutex);
    tile.clear();
    const uint64_t visible = GetNbRows();
    // Clearing the tile before this test means a request past the last row returns an empty tile,
    // not the previous one. The test also keeps the subtraction below from wrapping and a negative
    // height from turning into a huge count.
    if (height < 1 || firstRow >= visible)
        return;
    // The last tile may be short: with 105 visible rows, firstRow 100 and height 20, it gets 5
    // rows.
    const uint64_t count = std::min<uint64_t>(visible - firstRow, static_cast<uint64_t>(height));
    tile.assign(count, std::vector<Cell>(NbCols, blank));
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t stored = 0;
        // A broken index entry shows as a row outside the table.
        if (!ViewToStored(firstRow + k, stored))
            stored = NbRows;
        for (uint64_t c = 0; c < NbCols; ++c)
            fill(stored, c, tile[k][c]);
    }
}

void IO_Frad::FillTile(uint64_t firstRow, int height, std::vector<std::vector<std::string>>& tile)
{
    FillTileWith(firstRow, height, tile, std::string(),
                 [this](uint64_t row, uint64_t col, std::string& cell) { cell = ParseDF(row, col); });
}

void IO_Frad::FillTile(uint64_t firstRow, int height, std::vector<std::vector<std::pair<std::string, int>>>& tile)
{
    // The blank's colour 0 is what remains for cells where GetFormattedCell leaves colour alone,
    // such as nulls and date texts.
    FillTileWith(firstRow, height, tile, std::pair<std::string, int>(std::string(), 0),
                 [this](uint64_t row, uint64_t col, std::pair<std::string, int>& cell) {
                     GetFormattedCell(row, col, cell.first, cell.second);
                 });
}

bool IO_Frad::ParseTo(const char* slot, int32_t typeId, std::string& out) const
{
    const int32_t base = ColumnBaseTypeOf(typeId);
    if (IsFixedWidth(base)) {
        const NumericCell n = ReadNumeric(slot, base);
        // n.d serves both float types, since ReadNumeric widens the 32-bit value into it. A null
        // fixed-width cell still overwrites out, so callers go by the return value; a null or
        // unreadable text leaves out as it was.
        out = n.integer ? SLib::STR_FromNum(static_cast<long>(n.i)) : SLib::STR_FromNum(n.d, 6);
        return n.present;
    }
    if (base != BaseText)
        return false;
    uint16_t length = 0;
    // The length is read ahead of SlotText so that an empty text succeeds whatever its offset is
    // and even without a heap file.
    std::memcpy(&length, slot + 8, 2);
    if (length == 0) {
        out.clear();
        return true;
    }
    const char* text = SlotText(slot, length);
    if (!text || (length == 1 && text[0] == 0))
        return false;
    out.assign(text, length);
    return true;
}

// Shared by both ParseFromStringHelper forms, so they agree on which texts are numbers; they
// differ only in how they treat the parsed double.
bool IO_Frad::SlotNumber(const char* slot, double& value) const
{
    uint16_t length = 0;
    const char* text = SlotText(slot, length);
    // The empty text stands for no number, as the null text does.
    if (!text || length == 0 || (length == 1 && text[0] == 0))
        return false;
    return ParseNumberText(text, length, value);
}

bool IO_Frad::ParseFromStringHelper(const char* slot, double& out) const
{
    double value = 0.0;
    if (!SlotNumber(slot, value))
        return false;
    // The text "nan" parses, so out receives NaN, but the result is false and the callback path
    // treats the cell as having no value.
    out = value;
    return !std::isnan(value);
}

bool IO_Frad::ParseFromStringHelper(const char* slot, int64_t& out) const
{
    double value = 0.0;
    // Integer texts pass through a double, so those beyond 2^53 may be rounded: "9007199254740993"
    // gives 9007199254740992. out stays unchanged when the text is no number, but gets the BIGINT
    // null when the number is out of range.
    return SlotNumber(slot, value) && TruncateToInt64(value, out);
}

template <typename V>
bool IO_Frad::CopyToCallbackT(const std::function<void(uint64_t, V)>& callback, int64_t a, int64_t b, int64_t col,
                              NullConversion nulls) const
{
    // The bounds may come in either order. The upper one is cut to the visible rows, while a lower
    // one past them fails; a lower one exactly at the end gives an empty range, which succeeds
    // without a call. Since first never exceeds the row count, end - first cannot wrap.
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    if (lo < 0)
        return false;
    const uint64_t first = static_cast<uint64_t>(lo);
    uint64_t end = 0;
    if (!FilterActive) {
        if (NbRows < first)
            return false;
        end = std::min<uint64_t>(static_cast<uint64_t>(hi), NbRows);
    } else {
        if (NbFilteredRows < first || NbRows < first)
            return false;
        end = std::min<uint64_t>(static_cast<uint64_t>(hi), NbFilteredRows);
    }
    if (col < 0 || static_cast<uint64_t>(col) >= NbCols)
        return false;
    const int32_t base = BaseTypeOf(static_cast<uint64_t>(col));
    // Text columns are fetched as 10-byte info slots, so the texts stay in the heap file and are
    // parsed from there. A negative column size counts as 0.
    const uint64_t slotWidth = base == BaseText ? 10 : static_cast<uint64_t>(std::max(ColSizes[col], 0));
    // ReadNumeric reads a full value from each slot, so a column declared narrower than its type
    // is refused before anything is copied.
    if (slotWidth < BaseWidth(base))
        return false;
    const uint64_t count = end - first;
    if (count == 0)
        return true;
    // The slots come in stored index order; a descending view reads them
    // backwards, so view rows first..end-1 are the index positions
    // visible-end..visible-first-1.
    const bool descending = SortState == -1;
    // With 100 visible rows and view rows 10 to 12 in a descending view, first is 10 and end is
    // 13, so index positions 87 to 89 are fetched. The loop below reads slot 2 first: position 89,
    // which is view row 10.
    const uint64_t visible = GetNbRows();
    const std::vector<char> slots = descending
                                        ? CopyToVectorInternal(static_cast<int64_t>(visible - end),
                                                               static_cast<int64_t>(visible - first), col)
                                        : CopyToVectorInternal(lo, static_cast<int64_t>(end), col);
    // CopyToVectorInternal returns an empty vector on failure; without this test the loop would
    // read past its end.
    if (slots.size() < count * slotWidth)
        return false;
    for (uint64_t p = 0; p < count; ++p) {
        const char* slot = slots.data() + (descending ? count - 1 - p : p) * slotWidth;
        V value{};
        bool present = false;
        if (base == BaseText) {
            // V selects the overload, so the integer form also drops numbers outside int64.
            present = ParseFromStringHelper(slot, value);
        } else {
            const NumericCell n = ReadNumeric(slot, base);
            present = n.present;
            // Integer cells convert straight to V, and a double loses exactness beyond 2^53. For a
            // null cell the converted value is never delivered, because present is false.
            if (n.integer)
                value = static_cast<V>(n.i);
            else if constexpr (std::is_same_v<V, int64_t>)
                present = present && TruncateToInt64(n.d, value);
            else
                value = n.d;
        }
        // Positions count from 0 in view order, whatever the first row was, and advance over
        // skipped nulls too. Under StopOnNull the callback has already received the cells before
        // the null when false is returned, so a caller must be able to discard partial results.
        if (present)
            callback(p, value);
        else if (nulls == NullAsZero)
            callback(p, V{});
        else if (nulls != SkipNull)
            return false;
    }
    return true;
}

// The template's body is in this source file, so other files can link only against the forms
// instantiated here. A further value type needs its own line, a matching ParseFromStringHelper
// overload and a look at the float branch above, which converts by truncation for int64_t alone.
template bool IO_Frad::CopyToCallbackT<int64_t>(const std::function<void(uint64_t, int64_t)>&, int64_t, int64_t,
                                                int64_t, NullConversion) const;
template bool IO_Frad::CopyToCallbackT<double>(const std::function<void(uint64_t, double)>&, int64_t, int64_t,
                                               int64_t, NullConversion) const;
