// Reading and writing worksheet cells through the tile store: single cells,
// searches, listed columns and rows, rectangles, merged blocks, and typed
// entry of texts the way a user types them.
#include "sheets/tiles/TileCache.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/system/SharedWork.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace Blocks {

namespace {

// Reading with an unknown sheet or a negative index gives this text, whereas a cell in a tile that
// does not exist reads as empty.
constexpr const char* kRefError = "#REF!";
constexpr const char* kEmpty = "";

// The cast turns a negative index into a huge one, so the single-cell methods turn negative
// columns and rows away before they take a remainder.
size_t At(int64_t index) { return static_cast<size_t>(index); }

// The master mark "M0|cols|rows" of a style part: only the first 'M' counts.
bool ReadMasterMark(const std::string& style, int64_t& columns, int64_t& rows)
{
    // "M0|3|2" gives 3 columns and 2 rows: the mark is found at 0, "0|" is matched at 1 and the
    // numbers are read from 3. When the mark is the last character, the compare starts at the end
    // of the string, which is still valid, and fails. On false the outputs are left as they were.
    const size_t m = style.find('M');
    if (m == std::string::npos || style.compare(m + 1, 2, "0|") != 0)
        return false;
    int32_t numbers[2] = {0, 0};
    CellParser::ReadMergeNumbers(style, m + 3, numbers, 2);
    columns = numbers[0];
    rows = numbers[1];
    return true;
}

} // namespace

std::string TileCache::ApplyFormat(const std::string& value, const std::string& code)
{
    std::string out;
    // The lock covers the shared format engine as well as the colour and applied members it writes
    // to. WriteCellValue and typed entry get here with a tile already locked, so the order is tile
    // first, format second; code holding m_formatMutex must not go on to lock a tile.
    std::lock_guard<std::mutex> lock(m_formatMutex);
    m_formatCode.ApplyFormat(value, code, out, FormatColour, FormatColourSet, FormatApplied);
    return out;
}

// ---- Single cells ----

std::string TileCache::GetCell(const std::string& sheet, int64_t column, int64_t row)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data || column < 0 || row < 0)
        return kRefError;
    // The quotient picks the tile and the remainder the place inside it: with tiles 50 columns
    // wide, column 120 is in tile column 2 at position 20. The last argument is false so that a
    // read does not ask for a missing tile to be made.
    TileData* tile = LoadTile(*data, column / data->TileWidth, row / data->TileHeight, false);
    if (!tile)
        return {};
    std::lock_guard<std::mutex> lock(tile->Mutex);
    return tile->Cell(At(row % data->TileHeight), At(column % data->TileWidth));
}

std::string TileCache::GetCellValue(const std::string& sheet, int64_t column, int64_t row)
{
    // The "#REF!" of a failed lookup goes through the same parsing as a real cell.
    return CellParser::ParseCellValue(GetCell(sheet, column, row));
}

const char* TileCache::GetCellChars(const std::string& sheet, int64_t column, int64_t row)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data || column < 0 || row < 0)
        return kRefError;
    TileData* tile = LoadTile(*data, column / data->TileWidth, row / data->TileHeight, false);
    if (!tile)
        return kEmpty;
    std::lock_guard<std::mutex> lock(tile->Mutex);
    return tile->Cell(At(row % data->TileHeight), At(column % data->TileWidth)).c_str();
}

std::pair<int64_t, int64_t> TileCache::FindCell(const std::string& sheet, int64_t column, int64_t row,
                                                int direction, const CellPredicate& predicate)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data || direction < 0 || direction > 3)
        return {column, row};
    // Directions 0 and 1 go right and left along the row, 2 and 3 go down and up the column; even
    // ones step forward and odd ones back.
    const bool alongColumns = direction < 2;
    const int64_t step = direction % 2 == 0 ? 1 : -1;
    const auto [columns, rows] = data->GetDim();
    const int64_t limit = step > 0 ? (alongColumns ? columns : rows) : -1;
    int64_t c = column;
    int64_t r = row;
    // A reference to whichever coordinate changes, so one loop serves all four directions while
    // the other coordinate stays fixed.
    int64_t& moving = alongColumns ? c : r;
    moving += step;
    // The search begins at the neighbour, not at the start cell. If that first step already leaves
    // the sheet, the start cell itself is returned.
    if (step > 0 ? moving >= limit : moving < 0)
        return {column, row};
    // The fixed coordinate is not covered by the limit test, and a negative one would give an
    // index outside the tile.
    if ((alongColumns ? r : c) < 0)
        return {column, row};
    TileData* tile = nullptr;
    int64_t tileCol = -1;
    int64_t tileRow = -1;
    for (;;) {
        const int64_t tc = c / data->TileWidth;
        const int64_t tr = r / data->TileHeight;
        // The tile is looked up again only when the walk crosses into another one; a missing tile
        // is remembered as null and its cells are stepped over without asking the predicate.
        if (tc != tileCol || tr != tileRow) {
            tileCol = tc;
            tileRow = tr;
            tile = LoadTile(*data, tc, tr, false);
        }
        if (tile) {
            // The predicate runs with the tile locked, and the mutex is not recursive, so it must
            // not read or write cells of the same tile through the cache.
            std::lock_guard<std::mutex> lock(tile->Mutex);
            if (tile->Visit(At(r % data->TileHeight), At(c % data->TileWidth), predicate))
                return {c, r};
        }
        moving += step;
        // A walk that matches nothing returns the position just past the edge, not the last cell.
        // With 10 columns, going right from column 3 tests 4 to 9 and then returns column 10;
        // going left it returns -1. Callers have to expect a coordinate outside the sheet.
        if (moving == limit)
            return {c, r};
    }
}

void TileCache::SetCell(const std::string& sheet, int64_t column, int64_t row, const std::string& cell)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data || column < 0 || row < 0)
        return;
    const int64_t tileCol = column / data->TileWidth;
    const int64_t tileRow = row / data->TileHeight;
    // Only a non-empty text asks for a missing tile to be made, so clearing a cell where there is
    // no tile leaves the sheet as it is.
    TileData* tile = LoadTile(*data, tileCol, tileRow, !cell.empty());
    if (!tile)
        return;
    // Tile separators are replaced in a copy before the lock is taken; a stored cell must not hold
    // one, which WriteCellValue also counts on when it compares.
    std::string clean = cell;
    ReplaceTileSeparators(clean);
    std::lock_guard<std::mutex> lock(tile->Mutex);
    tile->Visit(At(row % data->TileHeight), At(column % data->TileWidth),
                [&](std::string& written) { written = std::move(clean); });
    // The tile is marked even when the text equals the old one, unlike SetCellValue, which marks
    // it only on a real change. Marking happens while the tile is still locked.
    SetTileIsModified(*data, tileCol, tileRow, *tile);
}

void TileCache::SetCellValue(const std::string& sheet, int64_t column, int64_t row, const std::string& value,
                             const std::string& display)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data || column < 0 || row < 0)
        return;
    const int64_t tileCol = column / data->TileWidth;
    const int64_t tileRow = row / data->TileHeight;
    TileData* tile = LoadTile(*data, tileCol, tileRow, !value.empty());
    if (!tile)
        return;
    std::lock_guard<std::mutex> lock(tile->Mutex);
    // WriteCellValue reports whether the cell changed, and Visit passes that on, so writing the
    // same value again does not make the tile count as modified.
    if (tile->Visit(At(row % data->TileHeight), At(column % data->TileWidth),
                    [&](std::string& cell) { return WriteCellValue(cell, value, display); }))
        SetTileIsModified(*data, tileCol, tileRow, *tile);
}

namespace {

// Whether writing value and display into a cell of these parts (its own
// views) leaves everything after the value as the joined cell would have it:
// no format formula to apply, the display unchanged, no separator in the
// value, and the cell ending with its last non-empty part (no trailing
// separators, no parts past the fifth, no NUL byte). A cell whose later parts
// are all empty becomes the value alone.
bool SameTailAfterValue(const std::string& cell, const std::array<std::string_view, CellParser::PartCount>& parts,
                        std::string_view value, std::string_view display)
{
    if (!parts[CellParser::FormatFormulaPart].empty() || parts[CellParser::DisplayPart] != display ||
        value.find(CellParser::Separator) != std::string_view::npos)
        return false;
    // Walks back to the last part that holds something and tests by address whether it ends where
    // the cell ends. Writing the separator as ";", "5;A1" passes, while "5;A1;" fails because one
    // character follows the formula. The address test only makes sense for views into this very
    // cell.
    for (int i = CellParser::PartCount - 1; i > CellParser::ValuePart; --i)
        if (!parts[i].empty())
            return parts[i].data() + parts[i].size() == cell.data() + cell.size();
    return true;
}

} // namespace

bool TileCache::WriteCellValue(std::string& cell, std::string_view value, std::string_view display)
{
    // A stored cell holds no tile separator, so a value equal to what the
    // cell holds where it goes leaves the cell as it is.
    const size_t first = cell.find(CellParser::Separator);
    // Without a separator the whole cell is its value, so it can be compared and replaced as one
    // string.
    if (first == std::string::npos) {
        if (cell == value)
            return false;
        cell.assign(value);
    } else if (display.empty() && cell.find(CellParser::Separator, first + 1) == std::string::npos &&
               std::memchr(cell.data(), '\0', cell.size()) == nullptr &&
               value.find(CellParser::Separator) == std::string_view::npos) {
        // A computed cell holds its value and formula only: the formula is
        // moved to follow the new value, with no parts taken apart.
        if (first + 1 != cell.size() && std::string_view(cell.data(), first) == value)
            return false;
        // A cell such as "5;" (with ";" for the separator) has nothing after its value, so the
        // separator is dropped and the value stands alone. This counts as a change even when the
        // value is the same.
        if (first + 1 == cell.size()) {
            cell.assign(value);
        } else {
            // The tail starts at the separator itself. Putting 345 into "12;A1+1" (";" being the
            // separator) has a tail of 5 and a new size of 8: the cell grows from 7 to 8, the tail
            // moves from 2 to 3 and three characters are copied to the front.
            const size_t tail = cell.size() - first;
            const size_t size = value.size() + tail;
            // A longer value needs the room before the tail moves, while a shorter one may cut the
            // cell only after the move, or the end of the formula would be lost. That is why the
            // size is set both here and at the end.
            if (size > cell.size())
                cell.resize(size);
            // Taken after the resize, which may have moved the buffer.
            char* at = cell.data();
            // Old and new place of the tail overlap, so this has to be memmove, and it must come
            // before the value is copied over the front.
            std::memmove(at + value.size(), at + first, tail);
            // An empty view may have a null data pointer, which memcpy must not be given even for
            // zero bytes.
            if (!value.empty())
                std::memcpy(at, value.data(), value.size());
            cell.resize(size);
        }
    } else {
        // The cell is rebuilt from views of its own parts into scratch that
        // is swapped in: no part is copied out, and the buffers are reused
        // from cell to cell.
        thread_local std::string joined;
        // The views point into the cell, so it must stay untouched until MakeCell has joined them.
        // They end at the first NUL byte, since they are made from a C string.
        std::array<std::string_view, CellParser::PartCount> parts = CellParser::CellPartViews(cell.c_str());
        if (SameTailAfterValue(cell, parts, value, display)) {
            // Only the value changes: it is replaced in place, the rest of
            // the cell staying where it is.
            if (std::all_of(parts.begin() + 1, parts.end(), [](std::string_view part) { return part.empty(); })) {
                if (cell == value)
                    return false;
                cell.assign(value);
            } else {
                if (parts[CellParser::ValuePart] == value)
                    return false;
                // The value is the first part, so the replacement starts at 0. The views are stale
                // after this and must not be used again.
                cell.replace(0, parts[CellParser::ValuePart].size(), value);
            }
            ReplaceTileSeparators(cell);
            return true;
        }
        parts[CellParser::ValuePart] = value;
        // Declared outside the branch because the display part becomes a view of it, and that view
        // has to live until MakeCell is done.
        std::string formatted;
        // A cell with its own format formula gets its display by formatting the new value; the
        // display passed in is used only when there is no such formula.
        if (!parts[CellParser::FormatFormulaPart].empty()) {
            formatted = ApplyFormat(std::string(value), std::string(parts[CellParser::FormatFormulaPart]));
            parts[CellParser::DisplayPart] = formatted;
        } else {
            parts[CellParser::DisplayPart] = display;
        }
        CellParser::MakeCell(parts, joined);
        ReplaceTileSeparators(joined);
        // Compared after the separators were replaced, as the stored cell is in that form too; the
        // other way round, a value with a separator would look changed each time.
        if (joined == cell)
            return false;
        cell.swap(joined);
        return true;
    }
    ReplaceTileSeparators(cell);
    return true;
}

void TileCache::SetCellValues(const std::string& sheet, const std::vector<CellValueWrite>& writes)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    // Neighbouring writes into the same tile share one lookup, one lock and one mark, so a list
    // grouped by tile is cheapest. Writes are carried out in list order, so of two for the same
    // cell the later one decides.
    TileData* tile = nullptr;
    int64_t tileCol = -1;
    int64_t tileRow = -1;
    bool tileWritten = false;
    std::unique_lock<std::mutex> lock;
    // Marks the tile while it is still locked and then releases it. It uses the current tile
    // indexes, so it has to run before they are moved to the next tile, and once more after the
    // loop for the last one.
    auto finishTile = [&] {
        if (tile && tileWritten)
            SetTileIsModified(*data, tileCol, tileRow, *tile);
        if (lock.owns_lock())
            lock.unlock();
        tileWritten = false;
    };
    for (const CellValueWrite& write : writes) {
        if (write.Column < 0 || write.Row < 0)
            continue;
        const int64_t tc = write.Column / data->TileWidth;
        const int64_t tr = write.Row / data->TileHeight;
        if (tc != tileCol || tr != tileRow || !tile) {
            finishTile();
            tileCol = tc;
            tileRow = tr;
            // No tile lock is held during the lookup, since the previous tile was just released;
            // this method holds at most one tile lock at a time.
            tile = LoadTile(*data, tc, tr, !write.Value.empty());
            if (tile)
                lock = std::unique_lock<std::mutex>(tile->Mutex);
        }
        if (!tile) {
            // An empty value in a tile that does not exist writes nothing;
            // a later write into the same tile may still make it.
            tileCol = -1;
            continue;
        }
        if (tile->Visit(At(write.Row % data->TileHeight), At(write.Column % data->TileWidth),
                        [&](std::string& cell) { return WriteCellValue(cell, write.Value, write.Display); }))
            tileWritten = true;
    }
    finishTile();
}

// ---- Listed columns and rows ----

// A copy of whole lines spans every tile line up to the highest while those
// are few beside the tiles that exist. Past that (one far tile name) it ends
// with the last tile line holding something in the copied lines, and when
// even that lies far beyond the tiles there are, nothing is copied.
int64_t TileCache::CopiedTileLines(SheetTileData& data, int axis, const std::vector<int64_t>& lines,
                                   const std::vector<int64_t>& indexes)
{
    // With axis 0 the lines are tile columns and the indexes are sheet rows; with axis 1 the lines
    // are tile rows and the indexes are sheet columns. The result is the number of tile lines the
    // copy spans: 0 when nothing is held, -1 when the copy is refused.
    const int64_t highest = axis == 0 ? data.HighestTileCol.load() : data.HighestTileRow.load();
    // As many lines as there are indexes up to the highest means none was left out, so the full
    // extent can be used without looking into cells.
    if (highest < 0 || static_cast<int64_t>(lines.size()) == highest + 1)
        return highest + 1;
    const int64_t across = axis == 0 ? data.TileHeight : data.TileWidth;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        for (const int64_t index : indexes) {
            if (index < 0)
                continue;
            TileData* tile = axis == 0 ? LoadTile(data, *line, index / across, false)
                                       : LoadTile(data, index / across, *line, false);
            if (!tile)
                continue;
            std::lock_guard<std::mutex> lock(tile->Mutex);
            const int64_t at = index % across;
            bool holds = false;
            // For copied rows the index picks one row of the tile and all its cells are checked;
            // for copied columns it picks one cell in each row.
            if (axis == 0) {
                for (const std::string& cell : tile->Cells[At(at)])
                    holds = holds || !cell.empty();
            } else {
                for (size_t row = 0; row < tile->Cells.size(); ++row)
                    holds = holds || !tile->Cell(row, At(at)).empty();
            }
            if (!holds)
                continue;
            // Asks whether a run from 0 through this line is still in proportion to the tiles
            // there are, because the caller allocates a grid for the whole run, gaps included.
            if (!data.DenseRun(static_cast<double>(*line) + 1.0)) {
                Report::Warning(PrintfText("TileCache - Copy of %s: the lines reach %lld tiles out, beyond the tiles there are", data.Name.c_str(), static_cast<long long>(*line)));
                Engine().ShowStatus("Not copied: the copied rows or columns of " + data.Name +
                                        " reach far beyond the sheet's cells",
                                    0xFF0000);
                return -1;
            }
            return *line + 1;
        }
    return 0;
}

CellGrid TileCache::GetColumns(const std::string& sheet, const std::vector<int64_t>& columns)
{
    if (columns.empty())
        return {};
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return {};
    const int64_t height = data->TileHeight;
    const std::vector<int64_t> lines = data->TileLinesToVisit(1);
    const int64_t tileRows = CopiedTileLines(*data, 1, lines, columns);
    // A refused copy gives an empty grid, the same as an unknown sheet or an empty list.
    if (tileRows < 0)
        return {};
    // One output column for each entry of the list, in list order, so repeated columns are
    // repeated. Negative entries and missing tiles leave blanks, which keeps the positions in step
    // with the list.
    CellGrid out(At(tileRows * height), std::vector<std::string>(columns.size()));
    for (const int64_t tileRow : lines) {
        // Lines come in ascending order, so the first one past the span ends the loop; writing it
        // would go beyond the grid.
        if (tileRow >= tileRows)
            break;
        TileData* tile = nullptr;
        int64_t tileCol = -1;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] < 0)
                continue;
            // Adjacent entries from the same tile column reuse the tile. The index restarts at -1
            // for each tile row, so that a tile of the row before is not read again.
            if (columns[i] / data->TileWidth != tileCol) {
                tileCol = columns[i] / data->TileWidth;
                tile = LoadTile(*data, tileCol, tileRow, false);
            }
            if (!tile)
                continue;
            const size_t gridCol = At(columns[i] % data->TileWidth);
            std::lock_guard<std::mutex> lock(tile->Mutex);
            for (int64_t gridRow = 0; gridRow < height; ++gridRow)
                out[At(tileRow * height + gridRow)][i] = tile->Cell(At(gridRow), gridCol);
        }
    }
    return out;
}

CellGrid TileCache::GetRows(const std::string& sheet, const std::vector<int64_t>& rows)
{
    if (rows.empty())
        return {};
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return {};
    const int64_t width = data->TileWidth;
    const std::vector<int64_t> lines = data->TileLinesToVisit(0);
    const int64_t tileCols = CopiedTileLines(*data, 0, lines, rows);
    if (tileCols < 0)
        return {};
    CellGrid out(rows.size(), std::vector<std::string>(At(tileCols * width)));
    for (const int64_t tileCol : lines) {
        if (tileCol >= tileCols)
            break;
        TileData* tile = nullptr;
        int64_t tileRow = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] < 0)
                continue;
            if (rows[i] / data->TileHeight != tileRow) {
                tileRow = rows[i] / data->TileHeight;
                tile = LoadTile(*data, tileCol, tileRow, false);
            }
            if (!tile)
                continue;
            std::lock_guard<std::mutex> lock(tile->Mutex);
            const auto& source = tile->Cells[At(rows[i] % data->TileHeight)];
            // The tile's row is copied in one go to its place in the full line: with tiles 50
            // wide, tile column 2 starts at output column 100.
            std::copy(source.begin(), source.end(), out[i].begin() + tileCol * width);
        }
    }
    return out;
}

// ---- Rectangles ----

CellGrid TileCache::GetCells(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1)
{
    if (col1 < col0 || row1 < row0)
        return {};
    // The grid is sized before the sheet is looked up, so an unknown sheet gives blanks of the
    // requested size, while a reversed rectangle gives no grid at all.
    CellGrid out(At(row1 - row0 + 1), std::vector<std::string>(At(col1 - col0 + 1)));
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return out;
    ForEachRectTile(*data, col0, row0, col1, row1, false,
                    [&](TileData* tile, int64_t tileCol, int64_t tileRow, int64_t gc0, int64_t gc1, int64_t gr0,
                        int64_t gr1) {
                        if (!tile)
                            return true;
                        // The offset from a position in the tile to one in the grid, negative when
                        // the rectangle starts inside the tile. With tiles 50 wide and col0 30,
                        // tile 0 has offset -30 and starts at position 30, giving grid column 0;
                        // tile 1 has offset 20.
                        const int64_t baseCol = tileCol * data->TileWidth - col0;
                        const int64_t baseRow = tileRow * data->TileHeight - row0;
                        std::lock_guard<std::mutex> lock(tile->Mutex);
                        for (int64_t gc = gc0; gc <= gc1; ++gc)
                            for (int64_t gr = gr0; gr <= gr1; ++gr)
                                out[At(baseRow + gr)][At(baseCol + gc)] = tile->Cell(At(gr), At(gc));
                        return true;
                    });
    return out;
}

void TileCache::QueueWritten(const std::string& sheet, const std::vector<std::pair<int64_t, int64_t>>& cells)
{
    for (const auto& [column, row] : cells) {
        // Both links are optional. A cell leaves the coordinate map before it is put up for
        // evaluation.
        if (Links.RemoveFromCoordMap)
            Links.RemoveFromCoordMap(sheet, column, row);
        if (Links.AddToEval)
            Links.AddToEval(sheet, column, row);
    }
}

template <class Prepare, class Write>
void TileCache::WriteRectCells(const std::string& sheet, SheetTileData& data, int64_t col0, int64_t row0, int64_t col1,
                               int64_t row1, bool queue, Prepare&& prepare, Write&& write)
{
    // Changed tiles are gathered here and handed over in one call at the end, instead of one call
    // for each tile.
    ModifiedTileSet changed;
    std::vector<std::pair<int64_t, int64_t>> written;
    ForEachRectTile(data, col0, row0, col1, row1, true,
                    [&](TileData* tile, int64_t tileCol, int64_t tileRow, int64_t gc0, int64_t gc1, int64_t gr0,
                        int64_t gr1) {
                        if (!tile)
                            return true;
                        const int64_t baseCol = tileCol * data.TileWidth;
                        const int64_t baseRow = tileRow * data.TileHeight;
                        // Runs before the tile is locked, so it may do work that takes other
                        // locks. Typed entry uses it to prepare its texts for exactly this range.
                        prepare(tileCol, tileRow, gc0, gc1, gr0, gr1);
                        written.clear();
                        {
                            std::lock_guard<std::mutex> lock(tile->Mutex);
                            // Columns outside, rows inside: typed entry fills its list in this
                            // same order and takes from it by counting, so the two loops must be
                            // changed together.
                            for (int64_t gc = gc0; gc <= gc1; ++gc) {
                                for (int64_t gr = gr0; gr <= gr1; ++gr) {
                                    const bool wrote = tile->Visit(At(gr), At(gc), [&](std::string& cell) {
                                        // A false result leaves the cell alone and out of the
                                        // queue. The separators are replaced here, so the write
                                        // callbacks need not do it themselves.
                                        if (!write(cell, At(baseRow + gr - row0), At(baseCol + gc - col0)))
                                            return false;
                                        ReplaceTileSeparators(cell);
                                        return true;
                                    });
                                    if (!wrote)
                                        continue;
                                    if (queue)
                                        written.emplace_back(baseCol + gc, baseRow + gr);
                                }
                            }
                            // The tile is marked once its range has been gone through, even if the
                            // callback turned down each cell of it.
                            tile->Modified = true;
                            changed.insert(ModifiedTile{data.Name, tileCol, tileRow});
                        }
                        // Queued after the tile is unlocked, so the links may read cells of this
                        // tile without blocking on its mutex.
                        if (queue)
                            QueueWritten(sheet, written);
                        return true;
                    });
    AddToModifiedTiles(changed);
    // Called once for the whole rectangle, after all tiles are written, not tile by tile.
    if (queue && Links.AddDepToEval)
        Links.AddDepToEval(sheet, col0, row0, col1, row1);
}

void TileCache::SetCells(const std::string& sheet, int64_t col0, int64_t row0, const CellGrid& grid, bool queue)
{
    if (grid.empty() || grid[0].empty())
        return;
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    // The first row sets the width: 4 texts from column 3 end at column 6. Longer rows further
    // down are cut to that width.
    const int64_t col1 = col0 + static_cast<int64_t>(grid[0].size()) - 1;
    const int64_t row1 = row0 + static_cast<int64_t>(grid.size()) - 1;
    WriteRectCells(
        sheet, *data, col0, row0, col1, row1, queue, [](int64_t, int64_t, int64_t, int64_t, int64_t, int64_t) {},
        [&](std::string& cell, size_t gridRow, size_t gridCol) {
            const auto& source = grid[gridRow];
            // A row shorter than the first leaves the remaining cells as they were; an empty text
            // that is present does overwrite its cell.
            if (gridCol >= source.size())
                return false;
            cell = source[gridCol];
            return true;
        });
}

void TileCache::SetCells(const std::string& sheet, const std::string& a1, const CellGrid& grid, bool queue)
{
    // Reading references is a hook that may be unset, and then nothing is written. A reference
    // holds first column, first row, last column and last row, in that order.
    if (!WorkSConfig::ReadReference)
        return;
    const auto reference = WorkSConfig::ReadReference(a1);
    if (!reference || (*reference)[0] < 0 || (*reference)[1] < 0)
        return;
    if ((*reference)[0] != (*reference)[2] || (*reference)[1] != (*reference)[3])
        return; // a range is no cell position
    SetCells(sheet, (*reference)[0], (*reference)[1], grid, queue);
}

std::vector<std::array<int64_t, 4>> TileCache::GetMergeList(const std::string& sheet)
{
    // Each entry is the column and row of a master cell in the sheet, followed by the columns and
    // rows its mark gives.
    std::vector<std::array<int64_t, 4>> out;
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return out;
    const int64_t width = data->TileWidth;
    const int64_t height = data->TileHeight;
    // Only tiles that exist can hold a mark: a blank tile for every index up
    // to the highest would cost memory in proportion to the largest name.
    for (const auto& [tileCol, tileRow] : data->ExistingTiles()) {
        TileData* tile = LoadTile(*data, tileCol, tileRow, false);
        if (!tile)
            continue;
        std::lock_guard<std::mutex> lock(tile->Mutex);
        for (int64_t gc = 0; gc < width; ++gc) {
            for (int64_t gr = 0; gr < height; ++gr) {
                const std::string& cell = tile->Cell(At(gr), At(gc));
                // Most cells hold no style part at all.
                if (cell.find('M') == std::string::npos)
                    continue;
                int64_t columns = 0;
                int64_t rows = 0;
                // An "M" may as well come from a value or a formula such as SUM, so the quick test
                // only decides whether the style part is worth taking out; the mark itself must be
                // in that part.
                if (ReadMasterMark(CellParser::ParseCellPart(cell.c_str(), CellParser::FormatPart), columns, rows))
                    out.push_back({tileCol * width + gc, tileRow * height + gr, columns, rows});
            }
        }
    }
    return out;
}

namespace {

// The tiles of a rectangle a read visits, clamped to the sheet's extent, in
// tile column then tile row order: every index while they are few beside the
// tiles there are, else the tiles that exist (a far tile name declares an
// extent no walk would end). Nothing when the rectangle misses the sheet.
struct ReadRect {
    // The last column and row start at -1, before the first ones, so an unfilled rectangle covers
    // no cells.
    int64_t col0 = 0, row0 = 0, col1 = -1, row1 = -1;
    std::vector<std::pair<int64_t, int64_t>> tiles;
};

ReadRect TilesToRead(const SheetTileData& data, int64_t col0, int64_t row0, int64_t col1, int64_t row1)
{
    ReadRect rect;
    rect.col0 = std::max<int64_t>(col0, 0);
    rect.row0 = std::max<int64_t>(row0, 0);
    // With highest tile column 2 and tiles 50 wide, the last column is at most 149. A highest
    // index of -1 gives a last column of -1, which lies before col0 and leaves the rectangle
    // empty.
    rect.col1 = std::min(col1, (data.HighestTileCol.load() + 1) * data.TileWidth - 1);
    rect.row1 = std::min(row1, (data.HighestTileRow.load() + 1) * data.TileHeight - 1);
    rect.tiles = data.TilesInBlock(rect.col0, rect.row0, rect.col1, rect.row1);
    return rect;
}

} // namespace

void TileCache::ReadTileCells(SheetTileData& data, int64_t tileCol, int64_t tileRow, int64_t col0, int64_t row0,
                              int64_t col1, int64_t row1,
                              const std::function<void(const std::string& cell, int64_t column, int64_t row)>& visit)
{
    TileData* tile = LoadTile(data, tileCol, tileRow, false);
    if (!tile)
        return;
    const int64_t width = data.TileWidth;
    const int64_t height = data.TileHeight;
    // The rectangle is cut down to this tile in sheet coordinates; subtracting the tile's start
    // later gives the place inside it.
    const int64_t c0 = std::max(col0, tileCol * width), c1 = std::min(col1, tileCol * width + width - 1);
    const int64_t r0 = std::max(row0, tileRow * height), r1 = std::min(row1, tileRow * height + height - 1);
    std::lock_guard<std::mutex> lock(tile->Mutex);
    for (int64_t r = r0; r <= r1; ++r) {
        const auto& line = tile->Cells[At(r - tileRow * height)];
        // A row is read no further than the cells it holds, even when that is less than the tile's
        // width.
        const int64_t end = std::min(c1, tileCol * width + static_cast<int64_t>(line.size()) - 1);
        for (int64_t c = c0; c <= end; ++c)
            if (const std::string& cell = line[At(c - tileCol * width)]; !cell.empty())
                visit(cell, c, r);
    }
}

void TileCache::ReadCells(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1,
                          const std::function<void(const std::string& cell, int64_t column, int64_t row)>& visit)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    const ReadRect rect = TilesToRead(*data, col0, row0, col1, row1);
    for (const auto& [tileCol, tileRow] : rect.tiles)
        ReadTileCells(*data, tileCol, tileRow, rect.col0, rect.row0, rect.col1, rect.row1, visit);
}

void TileCache::ReadCellsTogether(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1,
                                  const std::function<void(const std::string& cell, int64_t column, int64_t row)>& visit)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    const ReadRect rect = TilesToRead(*data, col0, row0, col1, row1);
    // The work is divided by tile. A tile's lock only keeps apart calls for that same tile, so a
    // visitor that gathers into something shared has to guard it itself and not count on a tile
    // order.
    ShareWork(rect.tiles.size(), [&](size_t i) {
        ReadTileCells(*data, rect.tiles[i].first, rect.tiles[i].second, rect.col0, rect.row0, rect.col1, rect.row1,
                      visit);
    });
}

// ---- Typed entry ----

namespace {

// What one typed text becomes, decided before its tile is locked.
struct TypedEntry {
    // Skip stands for a place the row of texts does not reach. It still takes an entry, so that
    // entries and cells stay in step.
    enum Kind { Formula, Decoded, Text, Skip } kind = Text;
    std::string text;   // formula without "=", decoded value, or the text as typed
    std::string format; // format code of a decoded value
};

} // namespace

void TileCache::SetCellsValue(const std::string& sheet, int64_t col0, int64_t row0, const CellGrid& texts,
                              bool queue)
{
    if (texts.empty() || texts[0].empty())
        return;
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    // Read once, so all texts of one entry are decoded under the same locale.
    const int dmode = FormatDecoder::GetDMode(Engine().Locale());
    const int64_t col1 = col0 + static_cast<int64_t>(texts[0].size()) - 1;
    const int64_t row1 = row0 + static_cast<int64_t>(texts.size()) - 1;

    auto classify = [&](const std::string& typed) {
        TypedEntry entry;
        const std::string e = CellParser::ParseCellValue(typed);
        std::string formula;
        bool candidate = false;
        // "=A1+1" gives the formula "A1+1". A leading sign makes a formula only if the decoder
        // says so: "-A1" keeps its minus, as it is part of the expression, while "+A1" becomes
        // "A1".
        if (!e.empty() && e[0] == '=') {
            formula = e.substr(1);
            candidate = true;
        } else if (!e.empty() && (e[0] == '-' || e[0] == '+')) {
            std::lock_guard<std::mutex> lock(m_formatMutex);
            candidate = m_decoder.IsUnaryFormula(e, dmode);
            formula = e[0] == '-' ? e : e.substr(1);
        }
        // The decoder's lock from the sign test is already released here, so the formula check
        // runs without it. A candidate the check rejects goes on to the decoder as ordinary text,
        // including its "=" or sign.
        if (candidate && (!Links.CheckFormula || Links.CheckFormula(formula))) {
            entry.kind = TypedEntry::Formula;
            entry.text = std::move(formula);
            return entry;
        }
        std::lock_guard<std::mutex> lock(m_formatMutex);
        if (m_decoder.Decode(e, dmode, entry.text, entry.format)) {
            entry.kind = TypedEntry::Decoded;
            return entry;
        }
        entry.kind = TypedEntry::Text;
        entry.text = e;
        // The decoder was given these fields to write into, so both are set again for plain text.
        entry.format.clear();
        return entry;
    };

    // Shared by the two callbacks below: the first refills the list for a tile, the second uses it
    // up cell by cell.
    std::vector<TypedEntry> entries;
    size_t next = 0;
    WriteRectCells(
        sheet, *data, col0, row0, col1, row1, queue,
        [&](int64_t tileCol, int64_t tileRow, int64_t gc0, int64_t gc1, int64_t gr0, int64_t gr1) {
            // The formula check and the decoder run before the tile is
            // locked: the check asks the sheet registry.
            const int64_t baseCol = tileCol * data->TileWidth;
            const int64_t baseRow = tileRow * data->TileHeight;
            entries.clear();
            next = 0;
            for (int64_t gc = gc0; gc <= gc1; ++gc) {
                for (int64_t gr = gr0; gr <= gr1; ++gr) {
                    const auto& source = texts[At(baseRow + gr - row0)];
                    const size_t at = At(baseCol + gc - col0);
                    entries.push_back(at < source.size() ? classify(source[at])
                                                          : TypedEntry{TypedEntry::Skip, {}, {}});
                }
            }
        },
        [&](std::string& cell, size_t, size_t) {
            // The counter moves on for skipped places too; otherwise the texts after a short row
            // would land in the wrong cells.
            const TypedEntry& entry = entries[next++];
            if (entry.kind == TypedEntry::Skip)
                return false;
            CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
            // A reference into the parts, so giving it a code below also changes the cell that is
            // put together at the end.
            std::string& code = parts[CellParser::FormatFormulaPart];
            if (entry.kind == TypedEntry::Formula) {
                // The old result and display belong to the former content, so they are cleared and
                // only the formula is stored; nothing is computed here.
                parts[CellParser::ValuePart].clear();
                parts[CellParser::FormulaPart] = entry.text;
                parts[CellParser::DisplayPart].clear();
            } else {
                parts[CellParser::FormulaPart].clear();
                parts[CellParser::ValuePart] = entry.text;
                // A format code the cell already has wins over the one found by decoding, so
                // typing into a formatted cell keeps its format.
                if (entry.kind == TypedEntry::Decoded && code.empty())
                    code = entry.format;
                // Plain text in a cell without a code gets no display of its own. In the other
                // cases the value is formatted, which takes the format lock while the tile is
                // locked.
                parts[CellParser::DisplayPart] =
                    entry.kind == TypedEntry::Text && code.empty() ? std::string() : ApplyFormat(entry.text, code);
            }
            cell = CellParser::MakeCell(parts);
            return true;
        });
}

} // namespace Blocks
