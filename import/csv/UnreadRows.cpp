// Counting the rows the import cannot read whole, and the notice about them.
#include "import/csv/UnreadRows.h"

#include "import/csv/CsvClasses.h"

#include <algorithm>

namespace Blocks {

namespace {

// Turns the flags that the checks left on an import's rows into counts and line numbers, and those
// into one sentence for the user. FindUnreadRows passes once over the rows and fills an
// UnreadRows, from which alone Notice builds its text. The counts cover all rows, while line
// numbers are kept for the first few only.
std::string Plural(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

UnreadRows FindUnreadRows(const SheetImportData& record, const uint64_t* rowStarts, uint64_t nbRows,
                          const unsigned char* content, uint64_t size, int newlineForm, size_t firstFew)
{
    UnreadRows out;
    // CRLF text counts its LFs: a CR alone inside a quoted cell starts no line.
    const unsigned char newline = newlineForm == CsvText::FormCR ? '\r' : '\n';
    // Lines are counted once, from the start up to each listed row in turn.
    uint64_t counted = 0, lines = 1;
    for (uint64_t row = 0; row < nbRows; ++row) {
        const uint8_t flags = record.Flag(row);
        if (!(flags & RowErrors) || (flags & RowSkipped) || static_cast<int64_t>(row) == record.HeaderRow)
            continue;
        ++out.Count;
        // A row with two of these flags adds to two counts, so the three can sum to more than
        // Count.
        out.TooFew += (flags & RowTooFewFields) ? 1 : 0;
        out.TooMany += (flags & RowTooManyFields) ? 1 : 0;
        out.Mismatch += (flags & RowTypeMismatch) ? 1 : 0;
        if (out.FirstLines.size() >= firstFew)
            continue;
        const uint64_t start = rowStarts ? rowStarts[row] : UINT64_MAX;
        // A start before the bytes already counted would make the range below run backwards, so
        // such a row also falls back to its row number.
        if (!content || start > size || start < counted) {
            out.FirstLines.push_back(row + 1);
            continue;
        }
        // For "a\nb\nc" with a listed row at byte 4, two newlines precede it and the line is 1 + 2
        // = 3.
        lines += static_cast<uint64_t>(std::count(content + counted, content + start, newline));
        counted = start;
        out.FirstLines.push_back(lines);
    }
    return out;
}

std::string UnreadRows::Notice() const
{
    if (Count == 0)
        return {};
    std::string text = Plural(Count, "row", "rows") +
                       " could not be read whole and will be uploaded with empty or cut cells (";
    std::string kinds;
    const auto add = [&kinds](uint64_t n, const char* what) {
        if (n == 0)
            return;
        if (!kinds.empty())
            kinds += ", ";
        kinds += std::to_string(n) + " " + what;
    };
    add(TooFew, "too few columns");
    add(TooMany, "too many columns");
    add(Mismatch, "type mismatch");
    text += kinds + "): line" + (FirstLines.size() == 1 ? " " : "s ");
    for (size_t i = 0; i < FirstLines.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(FirstLines[i]);
    // With eight rows and five lines kept, this adds "and 3 more".
    if (Count > FirstLines.size())
        text += " and " + std::to_string(Count - FirstLines.size()) + " more";
    return text + ". Go back to Preview to see or drop them.";
}

} // namespace Blocks
