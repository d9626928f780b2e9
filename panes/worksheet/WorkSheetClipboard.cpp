// Worksheet copy to and paste from the system clipboard.
#include "panes/worksheet/WorkSheetClipboard.h"
#include "core/basics/Report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/parse/ReferenceAdjust.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/worksheet/WorkSheet.h"
#include "panes/worksheet/WorkSheetSelect.h"
#include "panes/worksheet/WorkSheetUndo.h"
#include "sheets/state/CellFormatCommands.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/Multi_CellChange.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

namespace {

// Copying turns the selection into a ClipboardWS record that holds the complete cells and where
// each came from, and puts plain display text on the system clipboard beside it. Pasting compares
// the two: while the system text still equals the record's, the cells go in with formulas and
// formats, otherwise the text is split into a grid of values. Paste writes end in
// WsClipUndoableWrite, which records one undo step around storing, evaluating and marking panes
// dirty. Selection rectangles are {column, row, column, row} with columns from 0 and rows from 1,
// while the tile cache, the evaluation loop and column and row selections count from 0, hence the
// many "- 1" and "+ 1".
constexpr char kWsClipboardTag[] = "SheetStateDataWS";
// Separates the parts of a stored cell; part 0 is the value.
constexpr char kWsClipSep = 0x13;

// What other programs receive of a cell: its display text (part 4 with any
// later parts), else its value (part 0). Formulas and formats never go.
std::string_view WsClipCellText(const std::string& cell)
{
    // No separator means the cell is a bare value. The returned view points into the argument, so
    // the cell must outlive it.
    const size_t valueEnd = cell.find(kWsClipSep);
    if (valueEnd == std::string::npos)
        return cell;
    size_t at = valueEnd;
    // Each pass steps to the next separator, so the loop ends on the fourth one, just before part
    // 4, or on npos when the cell has fewer parts. Writing | for the separator, "5|a|b|c|5.00"
    // gives "5.00".
    for (int part = 1; part < 4 && at != std::string::npos; ++part)
        at = cell.find(kWsClipSep, at + 1);
    // An empty display text counts as none: "5|a|b|c|" falls through to the value "5".
    if (at != std::string::npos && at + 1 < cell.size())
        return std::string_view(cell).substr(at + 1);
    return std::string_view(cell).substr(0, valueEnd);
}

// With lineEnds false the trim stops at a newline, so it can shorten the last row of a text but
// not eat into the row above it.
void WsClipTrimEnd(std::string& text, bool lineEnds)
{
    while (!text.empty() && (text.back() == '\t' || (lineEnds && text.back() == '\n')))
        text.pop_back();
}

// The record becomes the hub's copy and its text the system clipboard's.
void WsClipPublish(std::unique_ptr<ClipboardWS> record)
{
    // The trim has to come before both uses of the text. WS_PasteSelection recognises its own copy
    // by comparing CopyText with the system clipboard, so the two must be the same string. Empty
    // rows at the end vanish from the text but stay in CopyCells.
    WsClipTrimEnd(record->CopyText, true);
    UILib::UISetClipboard(record->CopyText);
    if (AppCore::ADIO) {
        // The tag is what WS_GetClipboardWS looks for before it touches the record.
        AppCore::ADIO->ClipboardText = kWsClipboardTag;
        AppCore::ADIO->ClipboardCut = record->CopyCut;
        // Moved last, because the lines above still read from the record.
        AppCore::ADIO->Clipboard = std::move(record);
    }
}

// Adds one row to both forms of the copy: the text gets display texts with tabs between them,
// CopyCells gets the complete cells. trimRow shortens the text alone, so CopyCells keeps the same
// number of cells for each row and can be indexed as row * columns + column.
void WsClipAppendRow(ClipboardWS& record, const std::vector<std::string>& row, bool trimRow)
{
    for (size_t c = 0; c < row.size(); ++c) {
        if (c)
            record.CopyText += '\t';
        record.CopyText += WsClipCellText(row[c]);
        record.CopyCells.push_back(row[c]);
    }
    if (trimRow)
        WsClipTrimEnd(record.CopyText, false);
    record.CopyText += '\n';
}

// Overlapping selected ranges name an index twice. Dropping repeats matters because the list's
// length becomes the row or column count of the copy.
void WsClipSortUnique(std::vector<long>& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Stores a grid at the rectangle; formats replace only parts 2 and 3.
void WsClipStore(const std::string& sheet, const std::array<long, 4>& rect, const CellGrid& grid, WsWriteKind kind)
{
    TileCache* tiles = TCACHE();
    if (!tiles || grid.empty())
        return;
    if (kind == WsWriteKind::Values) {
        // The store counts rows from 0 and the rectangle from 1.
        tiles->SetCellsValue(sheet, rect[0], rect[1] - 1, grid, true);
    } else if (kind == WsWriteKind::Cells) {
        tiles->SetCells(sheet, rect[0], rect[1] - 1, grid, true);
    } else {
        // Formats go through a temporary sheet state bound to this cache, whose method takes the
        // rectangle as it is, with rows from 1.
        SheetStateDataWS target("Work", sheet);
        target.Store = tiles;
        target.WriteTileRectFormats(grid, rect);
    }
}

// The grid's rectangle at a top-left corner (rows from 1).
std::array<long, 4> WsClipRectAt(long column, long row, const CellGrid& grid)
{
    // The width is read from the first row, so the grid must be rectangular. A grid of 2 rows and
    // 3 columns at column 1, row 5 gives {1, 5, 3, 6}. An empty grid gives a rectangle whose end
    // lies before its start.
    const long rows = static_cast<long>(grid.size());
    const long columns = grid.empty() ? 0 : static_cast<long>(grid[0].size());
    return {column, row, column + columns - 1, row + rows - 1};
}

// A formula outside a pasted cut block rewritten to read where the block went.
struct WsClipFollower {
    std::string sheet;
    long column = 0;
    long row = 0; // from 0
    // The complete cell with its references already rewritten, ready to be stored as it is.
    std::string cell;
};

void WsClipMarkDirty(const std::string& sheet)
{
    // Passing false asks for an existing pane without making one, so a sheet with no pane is left
    // alone here.
    if (AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false)) {
        pane->State.TilesDirty = true;
        pane->State.Redraw = true;
    }
}

// Does the write itself, inside the undo step that WsClipUndoableWrite records. The order matters:
// the loop is set up for the sheet, then the cells are stored and queued, and the one evaluation
// comes after all of that.
void WsClipWriteGrid(const std::string& sheet, const std::array<long, 4>& rect, const CellGrid& grid,
                     WsWriteKind kind, bool live, const std::vector<WsClipFollower>& followers = {})
{
    TileCache* tiles = TCACHE();
    if (!tiles)
        return;
    DASHEVAL::DashEvalLoop& loop = DASHEVAL::DashEvalLoop::ELoop();
    loop.SetupEval(sheet, live);
    WsClipStore(sheet, rect, grid, kind);
    // The written cells and what reads them, whether or not the store
    // reports its writes to the loop.
    for (long r = rect[1] - 1; r < rect[3]; ++r)
        for (long c = rect[0]; c <= rect[2]; ++c)
            loop.AddToEval(DASHEVAL::CellKey{sheet, c, r});
    // Followers are stored before RunEval so that they are evaluated with their new references;
    // evaluated earlier they would still read the place the block was cut from. Their rows already
    // count from 0.
    for (const WsClipFollower& follower : followers) {
        tiles->SetCells(follower.sheet, follower.column, follower.row, {{follower.cell}}, true);
        loop.AddToEval(DASHEVAL::CellKey{follower.sheet, follower.column, follower.row});
    }
    // Queues the formulas that read the written rectangle, which may lie outside it or on another
    // sheet.
    loop.AddDepToEval(sheet, rect[0], rect[1] - 1, rect[2], rect[3] - 1);
    loop.RunEval();
    tiles->RequestSave();
    WsClipMarkDirty(sheet);
    // Followers can sit on other sheets, whose panes need a redraw too. The pasted sheet was
    // marked just above.
    for (const WsClipFollower& follower : followers)
        if (follower.sheet != sheet)
            WsClipMarkDirty(follower.sheet);
}

// Writes a grid as one undoable step; the followers' cells join it.
void WsClipUndoableWrite(const SheetStateDataWS& state, const std::array<long, 4>& rect, const CellGrid& grid,
                         WsWriteKind kind, bool pasteOfCut, const std::vector<WsClipFollower>& followers)
{
    TileCache* tiles = TCACHE();
    // A column below 0 or a row below 1 would become a negative index in the store, so such a
    // target writes nothing.
    if (!tiles || rect[0] < 0 || rect[1] < 1 || grid.empty())
        return;
    // The rectangle the grid covers: a short grid leaves the rest as it was.
    const std::array<long, 4> covered = WsClipRectAt(rect[0], rect[1], grid);
    const std::string& sheet = state.SheetName;
    // The first area is the pasted rectangle. Every cell the command will change has to be listed
    // in an area, with rows from 0, so that the step covers it.
    std::vector<CellEditArea> areas{{sheet, {{covered[0], covered[1] - 1, covered[2], covered[3] - 1}}, false}};
    for (const WsClipFollower& follower : followers) {
        // The search starts after the first area, so followers on the pasted sheet get an area of
        // their own and the first one stays the paste alone. Followers that share a sheet are
        // gathered in one area.
        auto area = std::find_if(areas.begin() + 1, areas.end(),
                                 [&](const CellEditArea& a) { return a.sheet == follower.sheet; });
        // insert may move the vector's storage, so the iterator is taken again from its result.
        if (area == areas.end())
            area = areas.insert(areas.end(), CellEditArea{follower.sheet, {}, false});
        area->rects.push_back({follower.column, follower.row, follower.column, follower.row});
    }
    CellEditOptions options;
    options.pasteOfCut = pasteOfCut;
    // The captured references are used while the command runs; the evaluation and the followers'
    // writes happen inside it and so belong to the same step.
    RecordCellEdit(areas, state.ConfigSynced,
                   [&] { WsClipWriteGrid(sheet, covered, grid, kind, state.ConfigSynced, followers); }, options);
}

// A paste of a cut rectangle: the block's own references to its cells and
// every formula elsewhere reading them follow it to the paste.
std::vector<WsClipFollower> WsClipFollowCut(const ClipboardWS& copy, const std::string& sheet, long column,
                                            long row, CellGrid& grid)
{
    // WS_CopyGrid sets CutBlock just for a cut of a single rectangle. Without a block there is no
    // single distance that outside references could follow, and nothing is rewritten.
    const std::array<long, 4>& block = copy.CutBlock;
    if (!copy.CopyCut || block[0] < 0 || copy.CopySheet.empty())
        return {};
    thread_local ReferenceAdjust adjust;
    // The move holds the block with rows from 0 and the distance as rows, then columns. A block
    // {2, 3, 3, 4} pasted at column 4, row 10 moves by 10 - 3 = 7 rows and 4 - 2 = 2 columns.
    const ReferenceAdjust::CutMove move{copy.CopySheet, {block[0], block[1] - 1, block[2], block[3] - 1}, sheet,
                                        row - block[1], column - block[0]};
    // Changes the caller's grid in place, before it is written. WsClipOwnGrid left cut cells
    // untouched, so this is where references inside the block are made to point at its new place.
    for (auto& cells : grid)
        for (std::string& cell : cells)
            cell = adjust.MoveCutReferences(cell, move, copy.CopySheet, sheet);
    TileCache* tiles = TCACHE();
    if (!tiles)
        return {};
    const long rows = static_cast<long>(grid.size());
    const long columns = grid.empty() ? 0 : static_cast<long>(grid[0].size());
    // Tests a key of sheet, column and row against a rectangle with both ends included and rows
    // from 0.
    const auto within = [](const DASHEVAL::CellKey& key, const std::string& on, long c0, long r0, long c1, long r1) {
        const long c = std::get<1>(key), r = std::get<2>(key);
        return std::get<0>(key) == on && c >= c0 && c <= c1 && r >= r0 && r <= r1;
    };
    std::vector<WsClipFollower> followers;
    // Asks for the formulas that read the block at its old place. The cut has emptied those cells,
    // but the formulas elsewhere still name them.
    for (const DASHEVAL::CellKey& key : DASHEVAL::DashEvalLoop::ELoop().GetDependents(
             copy.CopySheet, block[0], block[1] - 1, block[2], block[3] - 1)) {
        // Cells of the block itself went with it; cells the paste covers are overwritten.
        if (within(key, copy.CopySheet, block[0], block[1] - 1, block[2], block[3] - 1) ||
            within(key, sheet, column, row - 1, column + columns - 1, row + rows - 2))
            continue;
        const std::string& on = std::get<0>(key);
        // Here the formula stays where it is, so its sheet is given both as the one it was on and
        // the one it is on now.
        const std::string cell = tiles->GetCell(on, std::get<1>(key), std::get<2>(key));
        std::string moved = adjust.MoveCutReferences(cell, move, on, on);
        // A cell whose text did not change is left out, which keeps it out of both the write and
        // the undo step.
        if (moved != cell)
            followers.push_back({on, std::get<1>(key), std::get<2>(key), std::move(moved)});
    }
    return followers;
}

// ---- Pasting text ----

bool WsClipPasteText(SheetStateDataWS& state, const std::string& text, int mode)
{
    if (text.empty()) {
        Report::Debug("PASTE EXIT EMPTY CLIPBOARD");
        return false;
    }
    // Mode 2 pastes formats, and plain text carries none.
    if (mode == 2)
        return false;
    const CellGrid grid = WS_TextGrid(text);
    // WS_TextGrid returns at least one row with one cell, so grid[0] exists even for text made up
    // of tabs and line ends.
    const long rows = static_cast<long>(grid.size());
    const long width = static_cast<long>(grid[0].size());
    if (rows == 1 && width == 1) {
        // One value fills every selected rectangle, column and row.
        TileCache* tiles = state.StoreOrRegistry();
        // Whole columns and rows need the sheet's size to become rectangles. With no store the
        // size counts as 0 by 0, and the check below skips those targets.
        const auto [sheetCols, sheetRows] =
            tiles ? tiles->GetSheetDim(state.SheetName) : std::pair<int64_t, int64_t>{0, 0};
        std::vector<std::array<long, 4>> targets;
        for (const auto& selected : state.CellSelections)
            targets.push_back(WS_OrderRect(selected));
        for (const auto& range : state.ColSelections) {
            const auto r = WS_OrderRange(range);
            // Columns 2 to 3 on a sheet of 100 rows become {2, 1, 3, 100}.
            targets.push_back({r[0], 1, r[1], static_cast<long>(sheetRows)});
        }
        for (const auto& range : state.RowSelections) {
            const auto r = WS_OrderRange(range);
            // Row selections count from 0, so both ends move up by one for the rectangle, while
            // the last column is the column count less one.
            targets.push_back({0, r[0] + 1, static_cast<long>(sheetCols) - 1, r[1] + 1});
        }
        bool wrote = false;
        for (const auto& rect : targets) {
            // A rectangle that ends before it starts has no cells. This happens for whole columns
            // or rows when the sheet size is 0.
            if (rect[2] < rect[0] || rect[3] < rect[1])
                continue;
            WS_UndoableWrite(state, rect, WS_InitCellsFromRect(rect, grid[0][0]), WsWriteKind::Values);
            wrote = true;
        }
        return wrote;
    }
    // Text of several cells needs one place to start, so it takes exactly one selected item. The
    // clipboard's own size decides how much is written, not the selection's.
    const size_t items = state.CellSelections.size() + state.ColSelections.size() + state.RowSelections.size();
    if (items != 1) {
        Report::Debug("PASTE EXIT STRING COPY MULTI SELECTIONS");
        return false;
    }
    if (!state.ColSelections.empty()) {
        // Held by reference, because the selection is changed after the write to cover the pasted
        // columns: 3 columns pasted at column 2 leave 2 to 4 selected.
        auto& range = state.ColSelections[0];
        const long first = range[0];
        WS_UndoableWrite(state, WsClipRectAt(first, 1, grid), grid, WsWriteKind::Values);
        range[1] = first + width - 1;
    } else if (!state.RowSelections.empty()) {
        auto& range = state.RowSelections[0];
        const long first = range[0];
        // The first row counts from 0 in the selection and from 1 in the rectangle; the paste
        // starts at the sheet's first column.
        WS_UndoableWrite(state, WsClipRectAt(0, first + 1, grid), grid, WsWriteKind::Values);
        range[1] = first + rows - 1;
    } else {
        // The rectangle is put in order first because it may have been dragged from any corner,
        // and the paste starts at its top left.
        const std::array<long, 4> first = WS_OrderRect(state.CellSelections[0]);
        const std::array<long, 4> target = WsClipRectAt(first[0], first[1], grid);
        WS_UndoableWrite(state, target, grid, WsWriteKind::Values);
        state.CellSelections[0] = target;
    }
    return true;
}

// ---- Pasting the own copy ----

// The copied cells as a grid, each moved by its own shift unless cut.
template <typename Shift>
CellGrid WsClipOwnGrid(const ClipboardWS& copy, Shift shift)
{
    thread_local ReferenceAdjust adjust;
    CellGrid grid(static_cast<size_t>(copy.CopyRowCount));
    size_t k = 0;
    for (long i = 0; i < copy.CopyRowCount; ++i) {
        grid[static_cast<size_t>(i)].reserve(static_cast<size_t>(copy.CopyColCount));
        for (long j = 0; j < copy.CopyColCount; ++j, ++k) {
            // A list shorter than the counts say reads as empty cells.
            const std::string& cell = k < copy.CopyCells.size() ? copy.CopyCells[k] : std::string();
            // Moving a cell does not change what its formula refers to, so cut cells go in as they
            // are; WsClipFollowCut then handles references to the block itself.
            if (copy.CopyCut) {
                grid[static_cast<size_t>(i)].push_back(cell);
                continue;
            }
            const std::array<long, 2> d = shift(i, j, k);
            // A cell pasted where it came from keeps its exact text and is not run through the
            // adjuster.
            grid[static_cast<size_t>(i)].push_back(d[0] || d[1] ? adjust.AdjustCellA1(cell, d[0], d[1]) : cell);
        }
    }
    return grid;
}

// The block repeated q times across and p times down, each copy's
// references moved by its distance from the first.
void WsClipTile(CellGrid& grid, long p, long q)
{
    thread_local ReferenceAdjust adjust;
    // Both sizes are taken before the grid grows, since the loops below must read from the first
    // block.
    const long rows = static_cast<long>(grid.size());
    const long columns = grid.empty() ? 0 : static_cast<long>(grid[0].size());
    for (auto& row : grid) {
        row.reserve(static_cast<size_t>(columns * q));
        for (long k = 1; k < q; ++k)
            for (long j = 0; j < columns; ++j)
                row.push_back(adjust.AdjustCellA1(row[static_cast<size_t>(j)], 0, k * columns));
    }
    grid.reserve(static_cast<size_t>(rows * p));
    for (long k = 1; k < p; ++k)
        for (long i = 0; i < rows; ++i) {
            std::vector<std::string> row;
            row.reserve(grid[static_cast<size_t>(i)].size());
            // These cells already carry their shift across from the step above, so they move by
            // rows alone.
            for (const std::string& cell : grid[static_cast<size_t>(i)])
                row.push_back(adjust.AdjustCellA1(cell, k * rows, 0));
            grid.push_back(std::move(row));
        }
}

// A copy goes back in by the kind it was taken: columns onto one column selection, rows onto one
// row selection, cells onto one rectangle. Other pairings return false and write nothing. After a
// paste the selection covers what was written.
bool WsClipPasteOwn(SheetStateDataWS& state, const ClipboardWS& copy, int mode)
{
    const size_t items = state.CellSelections.size() + state.ColSelections.size() + state.RowSelections.size();
    if (items > 1) {
        Report::Debug("PASTE EXIT MULTI SELECTIONS");
        return false;
    }
    if (copy.CopyRowCount <= 0 || copy.CopyColCount <= 0)
        return false;
    // Gives the source index of a copied row, column or coordinate, and 0 when the list is too
    // short.
    const auto index = [&](size_t k) {
        return k < copy.CopyIndexes.size() ? copy.CopyIndexes[k] : 0L;
    };
    if (state.ColSelections.size() == 1 && copy.CopyMode == 1) {
        auto& range = state.ColSelections[0];
        const long first = range[0];
        // Each column has its own distance because gaps in the copied selection close up. Columns
        // 1 and 4 pasted at column 6 land on 6 and 7, so they move by 6 - 1 = 5 and 7 - 4 = 3.
        const CellGrid grid = WsClipOwnGrid(copy, [&](long, long j, size_t) {
            return std::array<long, 2>{0, first + j - index(static_cast<size_t>(j))};
        });
        WS_UndoableWrite(state, {first, 1, first + copy.CopyColCount - 1, copy.CopyRowCount}, grid, WsWriteKind::Cells,
                         copy.CopyCut);
        range[1] = first + copy.CopyColCount - 1;
        return true;
    }
    if (state.RowSelections.size() == 1 && copy.CopyMode == 2) {
        auto& range = state.RowSelections[0];
        const long first = range[0];
        const CellGrid grid = WsClipOwnGrid(copy, [&](long i, long, size_t) {
            return std::array<long, 2>{first + i - index(static_cast<size_t>(i)), 0};
        });
        // With first = 4 and 3 copied rows, the rectangle covers rows 5 to 7 and the selection,
        // counted from 0, becomes 4 to 6.
        WS_UndoableWrite(state, {0, first + 1, copy.CopyColCount - 1, first + copy.CopyRowCount}, grid,
                         WsWriteKind::Cells, copy.CopyCut);
        range[1] = first + copy.CopyRowCount - 1;
        return true;
    }
    if (state.CellSelections.size() != 1 || copy.CopyMode != 0)
        return false;
    const std::array<long, 4> selected = WS_OrderRect(state.CellSelections[0]);
    const long c0 = selected[0], r0 = selected[1];
    // CopyIndexes holds a column and a row for each cell, at 2k and 2k + 1. A cell from column 1,
    // row 3 pasted at column 3, row 10 moves by 7 rows and 2 columns.
    CellGrid grid = WsClipOwnGrid(copy, [&](long i, long j, size_t k) {
        return std::array<long, 2>{r0 + i - index(2 * k + 1), c0 + j - index(2 * k)};
    });
    std::array<long, 4> target{c0, r0, c0 + copy.CopyColCount - 1, r0 + copy.CopyRowCount - 1};
    const long height = selected[3] - selected[1] + 1, width = selected[2] - selected[0] + 1;
    // The block repeats when the selection is a whole multiple of it both ways: 2 rows by 1 column
    // into 4 by 3 gives 2 copies down and 3 across. A selection of 5 by 3 does not divide, so one
    // copy goes in at its top left. A cut block is placed once.
    if (!copy.CopyCut && (height != copy.CopyRowCount || width != copy.CopyColCount) &&
        height % copy.CopyRowCount == 0 && width % copy.CopyColCount == 0) {
        WsClipTile(grid, height / copy.CopyRowCount, width / copy.CopyColCount);
        target = selected;
    }
    // Runs after the tiling, so the repeated copies are reduced to values as well.
    if (mode == 1) {
        // Values only: the copied values as typed, formulas' results included.
        for (auto& row : grid)
            for (auto& cell : row)
                cell = CellParser::ParseCell(cell.c_str())[CellParser::ValuePart];
    }
    // Followers exist for a full paste alone; pasting values or formats leaves formulas elsewhere
    // as they are. The call also rewrites the grid, so it must come before the write.
    const std::vector<WsClipFollower> followers =
        mode == 0 ? WsClipFollowCut(copy, state.SheetName, c0, r0, grid) : std::vector<WsClipFollower>{};
    WsClipUndoableWrite(state, target, grid,
                        mode == 1   ? WsWriteKind::Values
                        : mode == 2 ? WsWriteKind::Formats
                                    : WsWriteKind::Cells,
                        copy.CopyCut, followers);
    state.CellSelections[0][0] = target[0];
    state.CellSelections[0][1] = target[1];
    state.CellSelections[0][2] = target[2];
    state.CellSelections[0][3] = target[3];
    return true;
}

// ---- The shape of a selection of several rectangles ----

// The rectangles as bands of a full grid, or the refusal's line.
bool WsClipGridBands(std::vector<std::array<long, 4>> rects, std::vector<std::vector<std::array<long, 4>>>& bands,
                     const char*& refusal)
{
    for (auto& rect : rects)
        rect = WS_OrderRect(rect);
    // A cell covered twice would appear twice in the table, so any overlapping pair is refused.
    for (size_t a = 0; a < rects.size(); ++a)
        for (size_t b = a + 1; b < rects.size(); ++b)
            if (WS_HasOverlap(rects[a], rects[b])) {
                refusal = "EXIT OVERLAPPING";
                return false;
            }
    // Two stable sorts give an order by left column and, within a column, by top row. The first
    // rectangle is then the top left corner of the grid, if there is one.
    std::stable_sort(rects.begin(), rects.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    std::stable_sort(rects.begin(), rects.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    const std::array<long, 4> first = rects[0];
    bands.assign(1, {first});
    std::vector<std::array<long, 4>> rest;
    for (size_t k = 1; k < rects.size(); ++k) {
        // Rectangles level with the corner extend the first band, and those straight below it each
        // open a new band. The others wait in rest, still ordered by column.
        const auto& r = rects[k];
        if (r[1] == first[1] && r[3] == first[3])
            bands[0].push_back(r);
        else if (r[0] == first[0] && r[2] == first[2])
            bands.push_back({r});
        else
            rest.push_back(r);
    }
    const size_t n = bands[0].size(), m = bands.size();
    // With n rectangles across and m down, the corner's row and column account for n + m - 1,
    // which leaves (n - 1) * (m - 1). Rectangles B2, D2, B5 and D5 give n = 2, m = 2 and one left
    // over, D5.
    if (rest.size() != (n - 1) * (m - 1)) {
        refusal = "EXIT MISMATCH SIZE FOR FILLING REMAINING GRID";
        return false;
    }
    for (size_t g = 1; g < m; ++g) {
        if (rest.size() < n - 1) {
            refusal = "EXIT NOT ENOUGH REMAINING ROW";
            return false;
        }
        std::vector<std::array<long, 4>>& band = bands[g];
        std::vector<std::array<long, 4>> left;
        for (const auto& r : rest) {
            // The position to fill next in this band. One pass is enough because rest is ordered
            // by column: a match must have the band's rows and the columns of the rectangle above
            // it in the first band.
            const size_t at = band.size();
            if (at < n && r[1] == band[0][1] && r[3] == band[0][3] && r[0] == bands[0][at][0] &&
                r[2] == bands[0][at][2])
                band.push_back(r);
            else
                left.push_back(r);
        }
        // What this band did not take is left for the next ones, in the same order.
        rest = std::move(left);
        if (band.size() < n) {
            refusal = "EXIT ROW NOT FILLED";
            return false;
        }
    }
    return true;
}

std::vector<long> WsClipExpand(const std::vector<std::array<long, 2>>& ranges)
{
    std::vector<long> out;
    for (const auto& range : ranges) {
        const auto r = WS_OrderRange(range);
        // A range that starts below 0 is cut off at 0. Ranges that overlap give repeated indexes
        // here, which the copy functions drop.
        for (long i = std::max(r[0], 0L); i <= r[1]; ++i)
            out.push_back(i);
    }
    return out;
}

} // namespace

// Returns null when there is no hub, when its tag belongs to another kind of copy, or when the
// record has another type. The hub keeps ownership, so the pointer holds just until the record is
// replaced or cleared.
const ClipboardWS* WS_GetClipboardWS()
{
    if (!AppCore::ADIO || AppCore::ADIO->ClipboardText != kWsClipboardTag)
        return nullptr;
    return dynamic_cast<const ClipboardWS*>(AppCore::ADIO->Clipboard.get());
}

std::vector<std::vector<std::string>> WS_TextGrid(std::string text)
{
    // Without this trim a closing line end would add an empty row, and "5\n" would no longer count
    // as the single value that WsClipPasteText fills a selection with.
    while (!text.empty() && (text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::vector<std::vector<std::string>> grid(1, std::vector<std::string>(1));
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            grid.back().emplace_back();
        } else if (c == '\r' || c == '\n') {
            grid.emplace_back(1);
            // A carriage return followed by a newline ends one row, not two; either one alone also
            // ends a row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            grid.back().back() += c;
        }
    }
    // Short rows are padded with empty cells to the widest one, as callers take the width from the
    // first row: "a\tb\nc" becomes two rows of two cells.
    size_t width = 0;
    for (const auto& row : grid)
        width = std::max(width, row.size());
    for (auto& row : grid)
        row.resize(width);
    return grid;
}

// Row indexes count from 0. The rows are copied in sheet order with repeats removed, whatever
// order they were selected in.
void WS_CopyRows(SheetStateDataWS& state, std::vector<long> rows, bool cut)
{
    WsClipSortUnique(rows);
    TileCache* tiles = state.StoreOrRegistry();
    if (!tiles || rows.empty())
        return;
    const CellGrid grid = tiles->GetRows(state.SheetName, std::vector<int64_t>(rows.begin(), rows.end()));
    if (grid.empty())
        return;
    auto record = std::make_unique<ClipboardWS>();
    record->CopyMode = 2;
    // Counted before the list is moved into the record below.
    record->CopyRowCount = static_cast<long>(rows.size());
    record->CopyColCount = static_cast<long>(grid[0].size());
    record->CopyIndexes = std::move(rows);
    record->CopyCut = cut;
    record->CopySheet = state.SheetName;
    record->CopyCells.reserve(grid.size() * grid[0].size());
    // Empty cells at the right end of a row leave no tabs in the text; the record still holds
    // them.
    for (const auto& row : grid)
        WsClipAppendRow(*record, row, true);
    WsClipPublish(std::move(record));
}

void WS_CopyColumns(SheetStateDataWS& state, std::vector<long> columns, bool cut)
{
    WsClipSortUnique(columns);
    TileCache* tiles = state.StoreOrRegistry();
    if (!tiles || columns.empty())
        return;
    const CellGrid grid = tiles->GetColumns(state.SheetName, std::vector<int64_t>(columns.begin(), columns.end()));
    if (grid.empty())
        return;
    auto record = std::make_unique<ClipboardWS>();
    record->CopyMode = 1;
    record->CopyRowCount = static_cast<long>(grid.size());
    // Read before the list is moved away; the row count comes from the grid instead, since each
    // grid row is one sheet row.
    record->CopyColCount = static_cast<long>(columns.size());
    record->CopyIndexes = std::move(columns);
    record->CopyCut = cut;
    record->CopySheet = state.SheetName;
    record->CopyCells.reserve(grid.size() * static_cast<size_t>(record->CopyColCount));
    // Rows are not trimmed here, so a row with empty cells at its end still has one field per
    // copied column, apart from the trim at the very end of the text.
    for (const auto& row : grid)
        WsClipAppendRow(*record, row, false);
    WsClipPublish(std::move(record));
}

// Copies bands of rectangles as one table without the gaps between them. The rectangles must be
// ordered, and the bands must line up as WsClipGridBands checks.
void WS_CopyGrid(SheetStateDataWS& state, const std::vector<std::vector<std::array<long, 4>>>& bands, bool cut)
{
    TileCache* tiles = state.StoreOrRegistry();
    if (!tiles || bands.empty() || bands[0].empty())
        return;
    auto record = std::make_unique<ClipboardWS>();
    record->CopyMode = 0;
    record->CopyCut = cut;
    record->CopySheet = state.SheetName;
    // Several rectangles have no common distance to a paste, so just a single one is remembered
    // for references to follow.
    if (cut && bands.size() == 1 && bands[0].size() == 1)
        record->CutBlock = bands[0][0];
    // The table's height is the sum of the bands' heights and its width that of the first band's
    // rectangles. Two bands of 2 and 3 rows give 5 rows.
    for (const auto& band : bands)
        if (!band.empty())
            record->CopyRowCount += band[0][3] - band[0][1] + 1;
    for (const auto& rect : bands[0])
        record->CopyColCount += rect[2] - rect[0] + 1;
    const size_t cells = static_cast<size_t>(std::max(0L, record->CopyRowCount * record->CopyColCount));
    record->CopyCells.reserve(cells);
    record->CopyIndexes.reserve(2 * cells);
    std::vector<CellGrid> blocks;
    for (const auto& band : bands) {
        if (band.empty())
            continue;
        // The other rectangles of a band take their rows from its first.
        const long r0 = band[0][1], r1 = band[0][3];
        blocks.clear();
        // Each block is read once as a whole, then the loop below goes through the band row by row
        // across its blocks.
        for (const auto& rect : band)
            blocks.push_back(tiles->GetCells(state.SheetName, rect[0], r0 - 1, rect[2], r1 - 1));
        for (long r = r0; r <= r1; ++r) {
            // Reset for each row, not for each rectangle, so a tab also separates the last cell of
            // one rectangle from the first of the next.
            bool firstCell = true;
            for (size_t b = 0; b < band.size(); ++b) {
                const auto& rect = band[b];
                const auto& row = blocks[b][static_cast<size_t>(r - r0)];
                for (long c = rect[0]; c <= rect[2]; ++c) {
                    const std::string& cell = row[static_cast<size_t>(c - rect[0])];
                    if (!firstCell)
                        record->CopyText += '\t';
                    firstCell = false;
                    record->CopyText += WsClipCellText(cell);
                    record->CopyCells.push_back(cell);
                    // Column first, then row, in step with CopyCells: WsClipPasteOwn finds the
                    // source of cell k at 2k and 2k + 1.
                    record->CopyIndexes.push_back(c);
                    record->CopyIndexes.push_back(r);
                }
            }
            record->CopyText += '\n';
        }
    }
    WsClipPublish(std::move(record));
}

// Picks the kind of copy from the selection and returns false, changing nothing, when its shape
// cannot be copied. A cut copies first and deletes afterwards, so a later paste works from the
// record and not from the sheet.
bool WS_CopySelection(SheetStateDataWS& state, bool cut)
{
    const auto refuse = [](const char* line) {
        Report::Warning(line);
        return false;
    };
    if (!state.ColSelections.empty() && !state.RowSelections.empty())
        return refuse("EXIT MULTI COL & ROW");
    if (!state.ColSelections.empty()) {
        // Selected cells may accompany selected columns if they lie within them, since the column
        // copy already includes them.
        for (const auto& rect : state.CellSelections) {
            const auto r = WS_OrderRect(rect);
            if (!WS_RangeInRanges({r[0], r[2]}, state.ColSelections))
                return refuse("EXIT COLUMN");
        }
        DebugTrace("COPY COLUMNS");
        WS_CopyColumns(state, WsClipExpand(state.ColSelections), cut);
    } else if (!state.RowSelections.empty()) {
        for (const auto& rect : state.CellSelections) {
            const auto r = WS_OrderRect(rect);
            // The rectangle's rows count from 1 and the selected rows from 0.
            if (!WS_RangeInRanges({r[1] - 1, r[3] - 1}, state.RowSelections))
                return refuse("EXIT ROW");
        }
        DebugTrace("COPY ROWS");
        WS_CopyRows(state, WsClipExpand(state.RowSelections), cut);
    } else if (state.CellSelections.empty()) {
        return false;
    } else if (state.CellSelections.size() == 1) {
        DebugTrace("COPY SINGLE RECT");
        WS_CopyGrid(state, {{WS_OrderRect(state.CellSelections[0])}}, cut);
    } else {
        std::vector<std::vector<std::array<long, 4>>> bands;
        const char* refusal = nullptr;
        if (!WsClipGridBands(state.CellSelections, bands, refusal))
            return refuse(refusal);
        DebugTrace("COPY MULTI RECTS");
        WS_CopyGrid(state, bands, cut);
    }
    if (cut) {
        CellCommandSelection selection = FormatSelectionOf(state);
        CellEditOptions options;
        options.cut = true;
        // The cells are emptied at the cut itself, as an undo step of its own, not when the paste
        // happens.
        RecordCellEdit({SelectionArea(selection)}, state.ConfigSynced,
                       [&] { Multi_CellChange(state.StoreOrRegistry()).DeleteSelCells(selection); }, options);
        state.TilesDirty = true;
        state.Redraw = true;
    }
    return true;
}

// Mode 0 pastes complete cells, 1 values and 2 formats.
bool WS_PasteSelection(SheetStateDataWS& state, int mode)
{
    const char* chars = UILib::UIGetClipboardChars();
    const std::string text = chars ? chars : "";
    const ClipboardWS* own = WS_GetClipboardWS();
    // Text copied elsewhere since the worksheet's own copy replaces it.
    if (own && !text.empty() && own->CopyText != text) {
        // Clearing destroys the record that own points to, so the pointer is reset with it. An
        // empty system text does not count as a newer copy, and the record stays in use.
        AppCore::ADIO->ClearClipData();
        own = nullptr;
    }
    DASHEVAL::DashEvalLoop::ELoop().SetupEval(state.SheetName, state.ConfigSynced);
    const bool pasted = own ? WsClipPasteOwn(state, *own, mode) : WsClipPasteText(state, text, mode);
    return pasted;
}

// Returns true when a shortcut did its work. It acts on the frame the key goes down, so holding
// the key does not repeat a paste.
bool WS_UpdateClipboard(SheetStateDataWS& state)
{
    const UILib::InputStateData* input = UILib::UILibIS;
    FocusManager* focus = FM();
    // The selected sheet's keys: with its pane focus, or with no focus held at
    // all (a click on a sheet tab lets go of the focus, and arrows and Shift
    // still select there), never while something else holds the keyboard.
    if (!input || !input->ctrlDown || input->keyState != UILib::UIEdgeDown ||
        (focus && !focus->HasFocus(1) && !focus->HasFocus(0)))
        return false;
    switch (input->key) {
    case 67: return WS_CopySelection(state, false); // C
    case 88: return WS_CopySelection(state, true);  // X
    case 86:                                         // V
        if (!WS_PasteSelection(state, 0))
            return false;
        DASHEVAL::DashEvalLoop::ELoop().RunEval();
        TStringToTFormat(state);
        return true;
    default: return false;
    }
}

// The plain write for callers with no formulas elsewhere to rewrite.
void WS_UndoableWrite(const SheetStateDataWS& state, const std::array<long, 4>& rect,
                      const std::vector<std::vector<std::string>>& grid, WsWriteKind kind, bool pasteOfCut)
{
    WsClipUndoableWrite(state, rect, grid, kind, pasteOfCut, {});
}

} // namespace Blocks
