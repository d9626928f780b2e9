// Ctrl+C on a data sheet: checks that the selection has a copyable shape,
// writes it as tab-separated text (at most the hub's copy row limit), puts it
// on the clipboard and leaves the copy record for a later paste.
#include "interaction/grid/SheetStateBase.h"
#include "core/basics/Report.h"

#include <algorithm>
#include <cstdio>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/text/UITextKeys.h"

namespace AppCore {

namespace {

// A copy the selection's shape refuses says so on the console.
void SheetCopyLine(const char* line) { Report::Warning(line); }

// The hub's limit is read again on every call; without a hub the limit is 10000 rows.
long SheetCopyRowLimit() { return ADIO ? long(ADIO->CopyLimits[0]) : 10000; }

// Tabs and newlines go together, so empty cells and empty rows at the very end leave the text:
// "a\t\n\t\n" becomes "a", and a copy of nothing but empty cells becomes an empty string.
void SheetCopyTrim(std::string& text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\t'))
        text.pop_back();
}

// Each cell leaves a tab behind it, which the callers turn into the line end or strip after the
// last cell. The callback takes the row first, the reverse of the {column, row} order of SDCell.
void SheetCopyCell(std::string& text, const SDCellText& cellText, long row, long column)
{
    text += cellText(uint64_t(row), uint64_t(column));
    text += '\t';
}

// The stored column behind a shown position (the identity without an order).
long SheetCopyStoredColumn(const std::vector<long>& order, long shown)
{
    // With an order of {2, 0, 1}, shown position 0 reads stored column 2; position 5 lies outside
    // the order and stays 5.
    return shown >= 0 && size_t(shown) < order.size() ? order[size_t(shown)] : shown;
}

// The tab left by the last cell becomes the line end, so no empty extra column is pasted. A line
// without cells still gets its newline, which keeps the row count right.
void SheetCopyEndLine(std::string& text)
{
    if (!text.empty() && text.back() == '\t')
        text.back() = '\n';
    else
        text += '\n';
}

} // namespace

bool SheetStateBase::SD_CopySelection(const SDCellText& cellText)
{
    // Whole columns and whole rows together have no single rectangular shape, so the mix is
    // refused before any rectangle is looked at.
    if (!ColSelections.empty() && !RowSelections.empty()) {
        SheetCopyLine("EXIT MULTI COL & ROW");
        return false;
    }
    if (!ColSelections.empty() || !RowSelections.empty()) {
        const bool cols = !ColSelections.empty();
        const std::vector<SDRange>& ranges = cols ? ColSelections : RowSelections;
        // Rectangles beside a column or row selection are accepted only if they add nothing to it.
        // With columns 2 to 5 selected, a rectangle over columns 3 to 4 passes and one over 4 to 6
        // refuses the copy. The corners are ordered first because SD_RangeInRanges needs from <=
        // to.
        for (const SDRect& rect : CellSelections) {
            const SDRange span = cols ? SDRange{rect[0], rect[2]} : SDRange{rect[1], rect[3]};
            if (!SD_RangeInRanges({std::min(span[0], span[1]), std::max(span[0], span[1])}, ranges)) {
                SheetCopyLine(cols ? "EXIT COLUMN" : "EXIT ROW");
                return false;
            }
        }
        DebugTrace(cols ? "COPY COLUMNS" : "COPY ROWS");
        if (cols) {
            // Duplicates do no harm here, since SD_CopyColumns sorts the list and drops them.
            SD_CopyColumns(SD_GetSelCols(false), cellText);
        } else {
            // Rows are copied from their merged ranges so that a range of
            // millions of rows is never listed one by one.
            std::vector<SDRange> merged = RowSelections;
            // The total below adds up range lengths, so a row lying in two ranges would be counted
            // twice if the overlaps were left in.
            SD_RemoveOverlaps(merged);
            std::vector<long> rows;
            long total = 0;
            for (SDRange rect : merged) {
                SD_OrderRange(rect);
                total += rect[1] - rect[0] + 1;
                // The listing stops one past the limit, at 10001 rows for a limit of 10000, while
                // total goes on counting whole ranges. SDCopyRowList cuts the list to the limit
                // and tells truncation from total.
                for (long i = rect[0]; i <= rect[1] && long(rows.size()) <= SheetCopyRowLimit(); ++i)
                    rows.push_back(i);
            }
            SDCopyRowList(rows, total, cellText);
        }
        return true;
    }
    if (CellSelections.empty())
        return false;
    if (CellSelections.size() == 1) {
        // A select-all goes through the column copy, so the text gets a header line and the record
        // says whole columns (mode 1) rather than a grid.
        if (AllSelected) {
            DebugTrace("COPY ALL");
            std::vector<long> all(size_t(std::max(ColCount, 0L)));
            for (long i = 0; i < ColCount; ++i)
                all[size_t(i)] = i;
            SD_CopyColumns(all, cellText);
        } else {
            DebugTrace("COPY SINGLE RECT");
            SDRect r = CellSelections.front();
            SD_OrderRect(r);
            SD_CopyGrid({{r}}, cellText);
        }
        return true;
    }
    for (size_t i = 0; i < CellSelections.size(); ++i)
        for (size_t j = i + 1; j < CellSelections.size(); ++j)
            if (SD_HasOverlap(CellSelections[i], CellSelections[j])) {
                SheetCopyLine("EXIT OVERLAPPING");
                return false;
            }
    std::vector<SDRect> s = CellSelections;
    for (SDRect& sdRect : s)
        SD_OrderRect(sdRect);
    // The second sort is stable, so rectangles end up by left column and, within one column, from
    // top to bottom. That makes s[0] the top one of the leftmost column and lets the bands below
    // fill in order without further sorting.
    std::stable_sort(s.begin(), s.end(), [](const SDRect& a, const SDRect& b) { return a[1] < b[1]; });
    std::stable_sort(s.begin(), s.end(), [](const SDRect& a, const SDRect& b) { return a[0] < b[0]; });
    // The selection must form a full grid of rectangles. The first band takes those with the row
    // span of s[0], from left to right; those with its column span then each open a further band,
    // from top to bottom.
    std::vector<std::vector<SDRect>> bands(1, {s[0]});
    std::vector<SDRect> rest;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i][1] == s[0][1] && s[i][3] == s[0][3])
            bands[0].push_back(s[i]);
        else
            rest.push_back(s[i]);
    }
    std::vector<SDRect> remainder;
    for (const SDRect& r : rest) {
        if (r[0] == s[0][0] && r[2] == s[0][2])
            bands.push_back({r});
        else
            remainder.push_back(r);
    }
    const size_t c = bands[0].size(), rows = bands.size();
    // Three rectangles across and two down make six: three in the first band, one opening the
    // second, and (3 - 1) * (2 - 1) = 2 left over. An L of three rectangles leaves 0 where 1 is
    // needed and is refused.
    if ((c - 1) * (rows - 1) != remainder.size()) {
        SheetCopyLine("EXIT MISMATCH SIZE FOR FILLING REMAINING GRID");
        return false;
    }
    for (size_t b = 1; b < bands.size(); ++b) {
        if (remainder.size() < c - 1) {
            SheetCopyLine("EXIT NOT ENOUGH REMAINING ROW");
            return false;
        }
        std::vector<SDRect> next;
        size_t k = 1;
        std::vector<SDRect>& band = bands[b];
        // One pass is enough because the remainder is still sorted by left column. Slot k takes a
        // rectangle only if it has the band's row span and the column span of the first band's
        // k-th rectangle; the others wait for a later band.
        for (const SDRect& r : remainder) {
            if (band.size() < c && k < c && r[1] == band[0][1] && r[3] == band[0][3] && r[0] == bands[0][k][0] &&
                r[2] == bands[0][k][2]) {
                band.push_back(r);
                ++k;
            } else {
                next.push_back(r);
            }
        }
        remainder = std::move(next);
        if (band.size() < c) {
            SheetCopyLine("EXIT ROW NOT FILLED");
            return false;
        }
    }
    DebugTrace("COPY MULTI RECTS");
    SD_CopyGrid(std::move(bands), cellText);
    return true;
}

// Sets what the three copy modes share; the row and column counts, the indexes and the text are
// left to the caller.
void SheetStateBase::SDCopyCommon(int mode, ClipboardDS& record, std::vector<int> sortFilter)
{
    record.CopyMode = mode;
    record.CopySheetName = SheetName;
    record.CopySortFilter = std::move(sortFilter);
}

// The system clipboard must be written before the record is moved into the hub, because the move
// takes CopyText with it. The caller's record is spent afterwards.
void SheetStateBase::SDFinishCopy(ClipboardDS& record, bool truncated, const char* focusName)
{
    SheetCopyTrim(record.CopyText);
    UILib::UISetClipboard(record.CopyText);
    if (ADIO) {
        ADIO->ClipboardText = SheetType + "SD";
        ADIO->Clipboard = std::make_unique<ClipboardDS>(std::move(record));
    }
    if (!truncated || !ADIO)
        return;
    std::string limit = std::to_string(SheetCopyRowLimit());
    SLib::STR_NumCommaSep(limit);
    ADIO->ErrorTitle = "Truncation Warning!";
    ADIO->ErrorText = "Tarvo only copies a maximum of " + limit + " rows to the system clipboard." +
                      "To export all data, click Project > Export.";
    // The focus name carries the pane's slot, such as "SD_CopyRows2" for slot 2.
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->SetFocus(28, focusName + std::to_string(visibleSlot));
}

void SheetStateBase::SD_CopyColumns(std::vector<long> columns, const SDCellText& cellText)
{
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::vector<long> order;
    std::vector<int> sortFilter;
    // A data frame without a copy source ends the copy here, before the clipboard or the hub's
    // record is touched.
    if (SheetType == "Dataframe" && !SD_DataframeCopySource(order, sortFilter))
        return;
    // Headers are named by shown position (ColumnNames is in shown order);
    // cells are read from the stored column behind it.
    std::vector<long> stored = columns;
    for (long& c : stored)
        c = SheetCopyStoredColumn(order, c);
    ClipboardDS record;
    SDCopyCommon(1, record, std::move(sortFilter));
    // This is the sheet's full row count, even when the text below stops at the limit.
    record.CopyRowCount = RowCount;
    record.CopyColCount = long(columns.size());
    record.CopyIndexes = stored;
    std::string& text = record.CopyText;
    // A column without a name still writes its tab, so the headers stay in line with the cells
    // under them.
    for (long c : columns) {
        text += c >= 0 && size_t(c) < ColumnNames.size() ? ColumnNames[size_t(c)] : std::string();
        text += '\t';
    }
    if (!text.empty())
        text.back() = '\n';
    // The header line does not count towards the limit.
    const long rows = std::min(RowCount, SheetCopyRowLimit());
    for (long r = 0; r < rows; ++r) {
        for (long c : stored)
            SheetCopyCell(text, cellText, r, c);
        if (!text.empty() && text.back() == '\t')
            text.back() = '\n';
    }
    SDFinishCopy(record, rows < RowCount, "SD_CopyColumns");
}

void SheetStateBase::SD_CopyRows(std::vector<long> rows, const SDCellText& cellText)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    SDCopyRowList(rows, long(rows.size()), cellText);
}

// total is the number of selected rows and may be far larger than the list, which SD_CopySelection
// stops just past the limit. The record and the truncation notice go by total.
void SheetStateBase::SDCopyRowList(std::vector<long> rows, long total, const SDCellText& cellText)
{
    std::vector<long> order;
    std::vector<int> sortFilter;
    if (SheetType == "Dataframe")
        SD_DataframeCopySource(order, sortFilter);
    // An empty order means the columns are written as they are numbered, 0 to ColCount - 1. The
    // entries are already stored columns, so the loop below does not map them again.
    if (order.empty())
        for (long i = 0; i < ColCount; ++i)
            order.push_back(i);
    const long limit = SheetCopyRowLimit();
    if (long(rows.size()) > limit)
        rows.resize(size_t(limit));
    ClipboardDS record;
    SDCopyCommon(2, record, std::move(sortFilter));
    record.CopyRowCount = total;
    record.CopyColCount = ColCount;
    record.CopyIndexes = rows;
    std::string& text = record.CopyText;
    for (long r : rows) {
        for (long c : order)
            SheetCopyCell(text, cellText, r, c);
        // Empty cells at the end of a row are dropped, so "a\tb\t\t" becomes "a\tb". The loop
        // stops at the newline of the row before, and a wholly empty row stays as an empty line.
        while (!text.empty() && text.back() == '\t')
            text.pop_back();
        text += '\n';
    }
    SDFinishCopy(record, total > limit, "SD_CopyRows");
}

// The rectangles of one band must share their row span and have ordered corners, since the rows
// are taken from the band's first rectangle alone.
void SheetStateBase::SD_CopyGrid(std::vector<std::vector<SDRect>> grid, const SDCellText& cellText)
{
    std::vector<long> order;
    std::vector<int> sortFilter;
    if (SheetType == "Dataframe")
        SD_DataframeCopySource(order, sortFilter);
    const long limit = SheetCopyRowLimit();
    ClipboardDS record;
    SDCopyCommon(0, record, std::move(sortFilter));
    long total = 0;
    for (const std::vector<SDRect>& band : grid)
        if (!band.empty())
            total += band[0][3] - band[0][1] + 1;
    record.CopyRowCount = total;
    std::string& text = record.CopyText;
    // Counts rows over all bands. Two bands of 6000 rows under a limit of 10000 give 6000 and then
    // 4000, and 10000 < 12000 brings the truncation notice.
    long emitted = 0;
    for (const std::vector<SDRect>& band : grid) {
        if (band.empty())
            continue;
        for (long r = band[0][1]; r <= band[0][3] && emitted < limit; ++r, ++emitted) {
            record.CopyIndexes.push_back(r);
            for (const SDRect& rect : band)
                for (long c = rect[0]; c <= rect[2]; ++c)
                    SheetCopyCell(text, cellText, r, SheetCopyStoredColumn(order, c));
            SheetCopyEndLine(text);
        }
    }
    long columns = 0;
    // The bands share their column spans, so the first one gives the columns for all. They follow
    // the emitted rows in CopyIndexes; after a truncated copy CopyRowCount exceeds the row
    // entries, so the columns are found as the last CopyColCount entries.
    if (!grid.empty())
        for (const SDRect& rect : grid[0])
            for (long c = rect[0]; c <= rect[2]; ++c, ++columns)
                record.CopyIndexes.push_back(c);
    record.CopyColCount = columns;
    SDFinishCopy(record, emitted < total, "SD_CopyGrid");
}

} // namespace AppCore
