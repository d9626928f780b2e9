// Byte classes of the delimited-text scanners: the initial class table, the
// move of the delimiter's classes, and the newline rules that the reader, the
// diagnostic and the converter must agree on so their row numbers match.
#pragma once

#include <array>
#include <cstdint>

namespace CsvText {

enum ByteClass : uint8_t {
    Digit = 0x01,
    NumberStart = 0x02,    // digits, '+', '-'
    NumberPart = 0x04,     // digits, '.'
    NewlineByte = 0x08,    // LF, CR
    FieldEnd = 0x10,       // the delimiter, LF, CR
    FieldEndShadow = 0x20, // moves with FieldEnd
    DateSeparator = 0x40,  // '-', '/'
};

using ClassTable = std::array<uint8_t, 256>;

// The classes before any delimiter move: comma is the delimiter.
constexpr ClassTable MakeInitialClasses()
{
    ClassTable t{};
    t[0] = 0x20;
    t['\n'] = 0x38;
    t['\r'] = 0x38;
    t['+'] = 0x02;
    t[','] = 0x30;
    t['-'] = 0x42;
    t['.'] = 0x04;
    t['/'] = 0x40;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = 0x07;
    return t;
}

// Every scanner object starts its own writable copy from this.
inline constexpr ClassTable bm_table = MakeInitialClasses();

// Clears the field-end classes of the old delimiter and sets them on the new
// one, printing each change; nothing when they are the same byte.
void MoveDelimiterClasses(ClassTable& table, uint8_t from, uint8_t to);

// States of the cell classifiers.
enum CellState : uint8_t { Start, Integer, Decimal, Text, Date };

// Newline forms.
enum NewlineForm : int { FormLF = 0, FormCR = 1, FormCRLF = 2 };

// The quote state a section of the text starts in, when the sections before
// it are known.
enum class QuoteStart : uint8_t { Unknown, Outside, Inside };

// Bytes a row's line break takes in the row-start table.
inline int NewlineWidth(int form) { return form == FormCRLF ? 2 : 1; }

// Whether a row ends at offset p of data[0..size): LF for LF text, CR for CR
// text, and only a CR followed by LF for CR LF text (a lone CR or LF there is
// part of its field). The break then spans NewlineWidth bytes.
inline bool IsRowEnd(const uint8_t* data, uint64_t p, uint64_t size, int form)
{
    const uint8_t c = data[p];
    if (form == FormLF)
        return c == '\n';
    if (form == FormCR)
        return c == '\r';
    return c == '\r' && p + 1 < size && data[p + 1] == '\n';
}

} // namespace CsvText
