// The texts of a sheet's cells as the program's table view shows them.
#include "data/frames/ShownCells.h"

#include <cstring>

#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"

// Turns one table cell into display text and an optional colour. Text fetches the cell's bytes,
// settles missing values, and then chooses by the column's base type between plain text and the
// column's format code, which Formatted applies. The byte buffer, formatter and time value are
// members reused from call to call, so one object should serve one caller at a time. The
// constructor prepares the date pattern used when a column has no usable one of its own.
ShownCells::ShownCells() { m_plainDates.Set(""); }

void ShownCells::Formatted(const std::string& value, const std::string& code, const std::string& fallback,
                           std::string& text, int& colour)
{
    // The formatter's results go into locals first, so a code that does not apply changes neither
    // the colour nor anything but the fallback text.
    int formatColour = -1;
    bool hasColour = false;
    bool applied = false;
    std::string out;
    m_format.ApplyFormat(value, code, out, formatColour, hasColour, applied);
    if (!applied) {
        text = fallback;
        return;
    }
    text = std::move(out);
    // A code without a colour leaves the caller's value, which Text has set to -1 beforehand.
    if (hasColour)
        colour = formatColour;
}

bool ShownCells::Text(const MiniFrad& rows, int64_t column, int64_t row, const std::string& code,
                      const IO_Datetimes::DateTimeSpec* dateSpec, std::string& text, int& colour)
{
    text.clear();
    // The type list is checked separately from NbCols because it is indexed below and could be
    // shorter.
    if (!rows.Initialised || column < 0 || row < 0 || column >= rows.NbCols || row >= rows.NbRows ||
        size_t(column) >= rows.ColTypes.size())
        return false;
    if (!rows.ToBuffer(column, row, m_buffer))
        return false;
    colour = -1;
    const int32_t type = rows.ColTypes[size_t(column)];
    const int32_t base = ColumnBaseTypeOf(type);
    const char* bytes = m_buffer.data;
    if (base == BaseText) {
        const uint64_t length = m_buffer.size;
        // An empty text is a valid value and shows as nothing; a missing text is the single zero
        // byte tested below.
        if (length == 0)
            return true;
        if (!bytes) {
            text = "ERROR";
            return true;
        }
        if (length == 1 && bytes[0] == '\0') {
            text = "NULL";
            return true;
        }
        // Built from pointer and length, since the bytes are not assumed to end in a zero.
        std::string raw(bytes, size_t(length));
        if (code.empty())
            text = std::move(raw);
        else
            Formatted(raw, code, raw, text, colour);
        return true;
    }
    if (!bytes) {
        text = "ERROR";
        return true;
    }
    switch (base) {
    case BaseInt: {
        int32_t value;
        std::memcpy(&value, bytes, 4);
        // The missing marker is an ordinary number of the type, so it must be caught before
        // formatting or it would show as a value.
        if (value == _null_value_int) {
            text = "NULL";
        } else {
            const std::string plain = SLib::STR_FromNum(int(value));
            if (code.empty())
                text = plain;
            else
                Formatted(plain, code, plain, text, colour);
        }
        break;
    }
    case BaseBigInt: {
        int64_t value;
        std::memcpy(&value, bytes, 8);
        if (value == _null_value_bigint) {
            text = "NULL";
        } else if (type == TypeDatetime) {
            m_time.FromDatetime64_ns(value);
            // The column's own pattern needs both a valid spec and a non-empty code; otherwise the
            // plain pattern applies.
            const IO_Datetimes::DateTimeSpec* spec =
                dateSpec && dateSpec->valid && !code.empty() ? dateSpec : &m_plainDates;
            text = spec->DatetimeToString(m_time);
        } else {
            const std::string plain = SLib::STR_FromNum(long(value));
            if (code.empty())
                text = plain;
            else
                Formatted(plain, code, plain, text, colour);
        }
        break;
    }
    case BaseFloat: {
        uint32_t bits;
        std::memcpy(&bits, bytes, 4);
        // Compared as bits because a float comparison is unreliable here: NaN differs even from
        // itself, and 0.0 equals -0.0.
        if (bits == _null_value_float_bits) {
            text = "NULL";
        } else {
            float value;
            std::memcpy(&value, bytes, 4);
            const std::string plain = SLib::STR_FromNum(value, 0, 6, 6);
            if (code.empty())
                text = plain;
            else
                Formatted(SLib::STR_FromNum(value), code, plain, text, colour);
        }
        break;
    }
    case BaseBigFloat: {
        uint64_t bits;
        std::memcpy(&bits, bytes, 8);
        if (bits == _null_value_bigfloat_bits) {
            text = "NULL";
        } else {
            double value;
            std::memcpy(&value, bytes, 8);
            const std::string plain = SLib::STR_FromNum(value, 0, 12, 15);
            if (code.empty())
                text = plain;
            else
                Formatted(SLib::STR_FromNum(value), code, plain, text, colour);
        }
        break;
    }
    // Base types without a case above are not shown; text is empty and colour -1 by then.
    default:
        return false;
    }
    return true;
}
