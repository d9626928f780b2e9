// Row access of the delimited text reader: cells of one row, tiles of rows,
// raw rows, byte ranges and line starts.
#include "import/csv/IO_Csv.h"

#include "import/csv/CsvScan.h"

#include <algorithm>

namespace {

// Appends content[p]. A no-break space (0xA0 as a Latin-1 byte, or C2 A0 in
// UTF-8) reads as a space; an 0xA0 that continues another UTF-8 character
// (the "à" of C3 A0) is kept, so UTF-8 text is never broken.
void AppendByte(std::string& out, const unsigned char* content, uint64_t p)
{
    const unsigned char c = content[p];
    if (c != 0xA0) {
        out.push_back(static_cast<char>(c));
        return;
    }
    // The byte before is read from the content, not from the output, so the test also holds when a
    // cell starts right at this 0xA0. After an ASCII byte, or at offset 0, 0xA0 cannot continue a
    // UTF-8 character and must be a Latin-1 no-break space.
    const unsigned char before = p > 0 ? content[p - 1] : 0;
    if (before < 0x80) {
        out.push_back(' ');
    } else if (before == 0xC2 && !out.empty() && static_cast<unsigned char>(out.back()) == 0xC2) {
        // The C2 was already appended on the previous call, so it is overwritten rather than
        // followed by a space: 61 C2 A0 62 gives "a b".
        out.back() = ' ';
    } else {
        out.push_back(static_cast<char>(c));
    }
}

} // namespace

namespace {

// A one-pass state machine shared by GetRow and FillTile. GetRow passes an end that already leaves
// out the line break; FillTile passes the next row's start and sets stopAtRowEnd, so the break is
// found while parsing.
struct RowParse {
    const IO_Csv& csv;
    bool displayNewlines;
    bool stopAtRowEnd;

    // Cells of content[begin, end) into exactly cells.size() strings.
    void Parse(uint64_t begin, uint64_t end, std::vector<std::string>& cells) const
    {
        const unsigned char* content = csv.m_content;
        const unsigned char quote = csv.m_quote;
        const unsigned char newlineByte = csv.m_newlineType == CsvText::FormLF ? '\n' : '\r';
        const size_t columns = cells.size();
        std::string acc;
        size_t col = 0;
        bool inQuotes = false, hasContent = false, openedByQuote = false;
        uint64_t p = begin;
        while (p < end) {
            const unsigned char c = content[p];
            if (quote != 0 && c == quote) {
                if (!inQuotes) {
                    // Only a quote that is the first byte of a cell is dropped as an opening
                    // quote. One met later is kept as text but still switches the quoted state, so
                    // a"b,c"d stays one cell with its quotes and its comma.
                    if (!hasContent)
                        inQuotes = openedByQuote = hasContent = true;
                    else {
                        AppendByte(acc, content, p);
                        inQuotes = true;
                    }
                    ++p;
                } else if (openedByQuote) {
                    // The quote is the last byte of the range, so it closes the cell; leaving here
                    // also keeps the look-ahead below inside the range.
                    if (p + 1 == end) {
                        ++p;
                        break;
                    }
                    if (content[p + 1] == quote) {
                        acc.push_back(static_cast<char>(quote)); // a doubled quote is one quote
                        p += 2;
                    } else {
                        // hasContent stays true after the closing quote, so plain text that
                        // follows joins the same cell: "a"b reads as ab.
                        inQuotes = false;
                        ++p;
                    }
                } else {
                    AppendByte(acc, content, p);
                    inQuotes = false;
                    ++p;
                }
                continue;
            }
            if (inQuotes) {
                if (displayNewlines && c == newlineByte) {
                    if (csv.m_newlineType == CsvText::FormCRLF && p + 1 < end && content[p + 1] == '\n') {
                        acc += csv.m_newlineText;
                        p += 2;
                        continue;
                    }
                    // In a CR LF text, a CR without its LF is not a line break of the text's form,
                    // so it falls through and is kept as an ordinary byte.
                    if (csv.m_newlineType != CsvText::FormCRLF) {
                        acc += csv.m_newlineText;
                        ++p;
                        continue;
                    }
                }
                AppendByte(acc, content, p);
                ++p;
                continue;
            }
            if (c == csv.m_delimiter) {
                if (col < columns)
                    cells[col++] = std::move(acc);
                // A moved-from string has an unspecified value, so it is cleared before the next
                // cell is gathered.
                acc.clear();
                hasContent = openedByQuote = false;
                ++p;
                if (col == columns)
                    return; // fields past the column count are dropped
                continue;
            }
            // Reached only outside quotes, since the quoted branch above has already continued; a
            // line break inside a quoted cell therefore never ends the row.
            if (stopAtRowEnd && CsvText::IsRowEnd(content, p, end, csv.m_newlineType))
                break;
            AppendByte(acc, content, p);
            hasContent = true;
            ++p;
        }
        // The last cell has no delimiter after it, so it is stored here, as is the text of a quote
        // that never closes. Cells that a short row does not reach stay empty.
        if (col < columns)
            cells[col] = std::move(acc);
    }
};

} // namespace

std::vector<std::string> IO_Csv::GetRow(unsigned long row, bool displayNewlines)
{
    // The size is fixed before any check, so an out-of-range or empty row still returns
    // KeptColumns() empty cells.
    std::vector<std::string> cells(KeptColumns());
    if (row >= m_lineStarts.size())
        return cells;
    const uint64_t begin = m_lineStarts[row];
    uint64_t end = m_inSize;
    if (row + 1 < m_lineStarts.size()) {
        const uint64_t next = m_lineStarts[row + 1];
        const uint64_t width = static_cast<uint64_t>(CsvText::NewlineWidth(m_newlineType));
        // The row ends where its line break begins: with the next row at 12 and a width of 2, the
        // end is 10. The test keeps the unsigned subtraction from wrapping.
        end = next >= width ? next - width : 0;
    }
    if (end <= begin || end > m_inSize)
        return cells;
    RowParse{*this, displayNewlines, false}.Parse(begin, end, cells);
    return cells;
}

void IO_Csv::FillTile(unsigned long firstRow, int count, Tile* tile, std::pair<int64_t, int64_t>* range,
                      bool displayNewlines)
{
    if (!tile || !range || m_nbRows <= firstRow)
        return;
    const uint64_t available = std::min<uint64_t>(m_nbRows, m_lineStarts.size()) - std::min<uint64_t>(firstRow, m_nbRows);
    // A negative count becomes 0 and a large one is cut to the rows left: with 10 rows indexed,
    // firstRow 8 and count 5 give 2 rows and the range {8, 10}.
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(std::max(count, 0)), available);
    const RowParse parse{*this, displayNewlines, true};
    for (uint64_t row = firstRow; row < firstRow + n; ++row) {
        std::vector<std::string> cells(KeptColumns());
        const uint64_t begin = m_lineStarts[row];
        const uint64_t end = row + 1 < m_lineStarts.size() ? m_lineStarts[row + 1] : m_inSize;
        // An empty row is still pushed as blank cells, so the tile's rows stay in step with the
        // row numbers. Rows are appended; what the tile already holds is kept.
        if (begin < end && end <= m_inSize)
            parse.Parse(begin, end, cells);
        tile->push_back(std::move(cells));
    }
    *range = {static_cast<int64_t>(firstRow), static_cast<int64_t>(firstRow + n)};
}

// Returns the row with its quotes, delimiters and line break. No-break spaces are turned into
// spaces, so the result can differ from the content's bytes and be shorter.
std::string IO_Csv::GetRawRow(unsigned long row)
{
    std::string out;
    if (row >= m_lineStarts.size())
        return out;
    const uint64_t begin = m_lineStarts[row];
    const uint64_t end = row + 1 < m_lineStarts.size() ? m_lineStarts[row + 1] : m_inSize;
    if (begin >= end || end > m_inSize)
        return out;
    out.reserve(end - begin);
    for (uint64_t p = begin; p < end; ++p)
        AppendByte(out, m_content, p);
    return out;
}

// lastRow is included, and the offsets returned are half-open. With row starts 0, 5 and 12 and a
// one-byte line break, rows 0 to 1 give {0, 12}, or {0, 11} without the newline. A range that
// reaches the last row runs to the end of the content, whatever withoutNewline says.
std::pair<uint64_t, uint64_t> IO_Csv::GetRange(unsigned long firstRow, unsigned long lastRow, bool withoutNewline)
{
    if (firstRow >= m_nbRows || firstRow >= m_lineStarts.size())
        return {0, 0};
    const uint64_t start = m_lineStarts[firstRow];
    if (lastRow + 1 < m_nbRows && lastRow + 1 < m_lineStarts.size()) {
        const uint64_t width = withoutNewline ? static_cast<uint64_t>(CsvText::NewlineWidth(m_newlineType)) : 0;
        const uint64_t next = m_lineStarts[lastRow + 1];
        return {start, next >= width ? next - width : 0};
    }
    return {start, m_inSize};
}

uint64_t IO_Csv::GetLineStart(unsigned long offset, int newlineType)
{
    if (offset >= m_inSize)
        return 0;
    // The scan uses the caller's newline form, not m_newlineType, together with the reader's
    // current quote and delimiter.
    const CsvText::ScanInput in{m_content, m_inSize, m_quote, m_delimiter, newlineType};
    return CsvText::NextRowStart(in, offset);
}
