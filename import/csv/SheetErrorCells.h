// The error-row check's reading of a cell: whether a cell of a number or
// date-time column is text. Shared by the check's own pass and the column
// analysis, which notes the answers for it as it goes.
#pragma once

#include "import/csv/CsvClasses.h"
#include "import/csv/CsvScan.h"

#include <cstdint>

namespace Blocks {
namespace ErrorCells {

using namespace CsvText;

// Whether each cell of a row is text, for the error-row check: no date
// parsing, and any non-numeric cell of a DATETIME column counts as date-like.
struct ErrorClassifier {
    const ClassTable& cls;
    const unsigned char* data;
    uint64_t length;
    uint8_t delimiter;
    uint8_t quote;
    uint8_t group;
    int form;
    FieldBytes& bytes;

    void SkipQuoted(uint64_t& p) const
    {
        while (p < length) {
            if (data[p] == quote) {
                if (p + 1 < length && data[p + 1] == quote) {
                    p += 2;
                    continue;
                }
                ++p;
                return;
            }
            ++p;
        }
    }

    // One cell from p; p ends on the byte that ends it. True when it is text.
    bool IsText(uint64_t& p, bool datetime) const
    {
        // A cell without quotes or line-break bytes: its end is found sixteen
        // bytes a step and only a leading number is looked at byte by byte.
        const uint64_t stop = bytes.Next(p);
        if (stop < length && data[stop] != delimiter && !IsRowEnd(data, stop, length, form))
            return IsTextQuoted(p, datetime);
        const uint64_t from = p;
        p = stop;
        if (from == stop)
            return false;
        switch (ScanPlainNumber(data, from, stop, length, cls).kind) {
        case PlainNumber::Integer:
        case PlainNumber::Decimal:
            return false;
        case PlainNumber::DecimalThenOther:
            return true; // only digits may follow a decimal point, even in a date column
        default:
            return !datetime; // a word, or digits and more: text, or date-like in a date column
        }
    }

    // Any cell, one byte a step: quotes and line-break bytes inside a field.
    bool IsTextQuoted(uint64_t& p, bool datetime) const
    {
        CellState s = Start;
        while (p < length) {
            const uint8_t c = data[p];
            const uint8_t k = cls[c];
            if (k & FieldEnd) {
                if (c == delimiter || IsRowEnd(data, p, length, form))
                    break;
                ++p;
                continue;
            }
            const CellState other = datetime ? Date : Text;
            switch (s) {
            case Start:
                if (quote && c == quote)
                    s = Quoted(p, datetime);
                else if (k & NumberStart) {
                    s = Integer;
                    ++p;
                } else if (c == '.') {
                    s = Decimal;
                    ++p;
                } else {
                    s = other;
                }
                break;
            case Integer:
                if (k & Digit)
                    ++p;
                else if (c == '.') {
                    s = Decimal;
                    ++p;
                } else
                    s = other;
                break;
            case Decimal:
                if (k & Digit)
                    ++p;
                else
                    s = Text;
                break;
            case Text:
            case Date:
                if (quote && c == quote) {
                    ++p;
                    while (p < length && data[p] != quote)
                        ++p;
                    if (p < length)
                        ++p;
                } else {
                    ++p;
                }
                break;
            }
        }
        return s == Text;
    }

    CellState Quoted(uint64_t& p, bool datetime) const
    {
        ++p;
        if (datetime) {
            SkipQuoted(p);
            return Date;
        }
        if (p >= length)
            return Start;
        const uint8_t first = data[p];
        if (first == quote) {
            if (p + 1 < length && data[p + 1] == quote) {
                p += 2;
                SkipQuoted(p);
                return Text;
            }
            ++p;
            return Start;
        }
        CellState s;
        if (cls[first] & NumberStart)
            s = Integer;
        else if (first == '.')
            s = Decimal;
        else {
            SkipQuoted(p);
            return Text;
        }
        ++p;
        while (p < length) {
            const uint8_t c = data[p];
            if (c == quote) {
                if (p + 1 < length && data[p + 1] == quote)
                    break;
                ++p;
                return s;
            }
            if ((cls[c] & Digit) || (group && c == group))
                ++p;
            else if (c == '.' && s == Integer) {
                s = Decimal;
                ++p;
            } else
                break;
        }
        if (p >= length)
            return s;
        SkipQuoted(p);
        return Text;
    }
};

} // namespace ErrorCells

using ErrorCells::ErrorClassifier;

} // namespace Blocks
