// The worksheet record's selection and merged-area operations, its growth to
// the stored size and its tile window.
#include "sheets/state/SheetStateDataWS.h"

#include <algorithm>
#include <utility>

#include "sheets/state/CellParts.h"
#include "sheets/tiles/TileCache.h"

namespace Blocks {

// Keeps a worksheet's active cell, selections, merged blocks and tile window in step with each
// other and with the store. WS_SetActiveCell loads the cell's texts, then SyncActiveRect may move
// it to the first cell of its merged block and load again. UpdateTiles refills the window from the
// visible range and may grow the sheet through SyncDim; WindowCell reads only what that call left
// behind. Selections and the active cell count rows from 1, while merge records, the store and the
// window count from 0.
SheetStateDataWS::SheetStateDataWS(std::string kind, std::string sheetName, int paneSlot)
    : PaneKind(std::move(kind)), SheetName(std::move(sheetName)), PaneSlot(paneSlot)
{
}

// The record's own store comes first; the registry may give null, which is why callers test the
// result.
TileCache* SheetStateDataWS::StoreOrRegistry() const { return Store ? Store : TCACHE(); }

bool SheetStateDataWS::RectContainsActiveCell(const std::array<long, 4>& rect) const
{
    // The corners are ordered first because a rectangle may run up or to the left; all four edges
    // are inclusive.
    const std::array<long, 4> r = WS_OrderRect(rect);
    return r[0] <= ActiveCell[0] && ActiveCell[0] <= r[2] && r[1] <= ActiveCell[1] && ActiveCell[1] <= r[3];
}

bool SheetStateDataWS::ColRangeContainsActiveCell(long a, long b) const
{
    return std::min(a, b) <= ActiveCell[0] && ActiveCell[0] <= std::max(a, b);
}

bool SheetStateDataWS::RowRangeContainsActiveCell(long a, long b) const
{
    return std::min(a, b) <= ActiveCell[1] && ActiveCell[1] <= std::max(a, b);
}

void SheetStateDataWS::SyncActiveRect()
{
    if (!HasActiveCell())
        return;
    ActiveMerge = {ActiveCell[0], ActiveCell[1], ActiveCell[0], ActiveCell[1]};
    const int merge = WS_CordInMerge(*this, ActiveCell);
    if (merge < 0)
        return;
    const std::array<long, 4>& m = Merges[static_cast<size_t>(merge)];
    // A merge record {2, 4, 3, 2} becomes {2, 5, 4, 6}: columns 2 to 4, rows 5 to 6.
    ActiveMerge = {m[0], m[1] + 1, m[0] + m[2] - 1, m[1] + m[3]};
    if (ActiveCell[0] == m[0] && ActiveCell[1] == m[1] + 1)
        return;
    // The active texts still hold the covered cell, so the move to the block's first cell needs a
    // fresh load.
    ActiveCell = {m[0], m[1] + 1};
    TStringToTFormat(*this);
}

namespace {

// Grows one axis to `stored` lines of the default size; with keepScroll the
// fraction shrinks so the offset in pixels stays.
bool WsStateGrowAxis(long& count, std::vector<double>& sizes, double& fraction, double range, int64_t stored,
                     double size, bool keepScroll)
{
    // An axis only grows; a smaller stored size leaves the sheet as it is.
    if (count >= stored)
        return false;
    if (keepScroll) {
        const double added = static_cast<double>(stored - count) * size;
        // With a fraction of 0.5, a range of 1000 and 1000 pixels added, the result is 0.25, and
        // the offset stays at 500. The range itself is not changed here.
        fraction = range + added > 0 ? std::clamp(fraction * range / (range + added), 0.0, 1.0) : 0.0;
    }
    count = static_cast<long>(stored);
    // Existing lines keep their sizes; only the new ones get the default.
    sizes.resize(static_cast<size_t>(count), size);
    return true;
}

} // namespace

bool SheetStateDataWS::SyncDim(bool keepScroll)
{
    TileCache* store = StoreOrRegistry();
    if (!store)
        return false;
    const auto [columns, rows] = store->GetSheetDim(SheetName);
    // Both axes are grown before the results are joined, since a direct "or" would skip the rows
    // once the columns grew.
    const bool grewX = WsStateGrowAxis(ColCount, ColumnWidths, ScrollFracX, MaxScrollX, columns, DefaultWidth, keepScroll);
    const bool grewY = WsStateGrowAxis(RowCount, RowHeights, ScrollFracY, MaxScrollY, rows, DefaultHeight, keepScroll);
    return grewX || grewY;
}

bool SheetStateDataWS::UpdateTiles()
{
    TileLeftCol = FirstVisibleCol;
    TileTopRow = FirstVisibleRow;
    const long tileCol = TileLeftCol / TileCols;
    const long tileRow = TileTopRow / TileRows;
    // A visible range reaching past two tiles (narrow columns or low rows at
    // a small zoom) gets a wider window, so every visible cell is served.
    const long lastCol = std::max(LastVisibleCol - 1, FirstVisibleCol);
    const long lastRow = std::max(LastVisibleRow - 1, FirstVisibleRow);
    // With 50 columns a tile and columns 40 to 159 visible, tileCol is 0 and the last tile is 3,
    // so the span is 4.
    const int spanCols = static_cast<int>(std::max(2L, lastCol / TileCols - tileCol + 1));
    const int spanRows = static_cast<int>(std::max(2L, lastRow / TileRows - tileRow + 1));
    // A window wider than needed still serves the view, so only a moved origin, a larger span or
    // changed cells cause a refill.
    if (tileCol == TileCol && tileRow == TileRow && spanCols <= TileSpanCols && spanRows <= TileSpanRows &&
        !TilesDirty)
        return false;
    TileCol = tileCol;
    TileRow = tileRow;
    TileSpanCols = spanCols;
    TileSpanRows = spanRows;
    std::vector<std::pair<int64_t, int64_t>> wanted;
    // The row by row order must match the index computed in WindowCell.
    for (long r = 0; r < spanRows; ++r)
        for (long c = 0; c < spanCols; ++c)
            wanted.emplace_back(tileCol + c, tileRow + r);
    Tiles.clear();
    if (TileCache* store = StoreOrRegistry())
        store->GetOrLoadTiles(SheetName, wanted, Tiles);
    // A sheet the store does not know gives no tiles: the window stays blank.
    if (Tiles.size() != wanted.size())
        Tiles.assign(wanted.size(), TileCache::MakeBlankTile(TileCols, TileRows));
    TilesDirty = false;
    // A window reaching past the known sheet is the moment to take over the stored size. The
    // result tells whether the sheet grew, not whether the tiles were refilled.
    if (RowCount < static_cast<long>(TileRows) * (tileRow + spanRows) ||
        ColCount < static_cast<long>(TileCols) * (tileCol + spanCols))
        return SyncDim(true);
    return false;
}

const std::string* SheetStateDataWS::WindowCell(long column, long row) const
{
    // Takes a 0-based row, unlike the active cell; a negative tile position means there is no
    // window to read.
    if (column < 0 || row < 0 || TileCol < 0 || TileRow < 0)
        return nullptr;
    const long c = column / TileCols - TileCol;
    const long r = row / TileRows - TileRow;
    if (c < 0 || r < 0 || c >= TileSpanCols || r >= TileSpanRows)
        return nullptr;
    const size_t index = static_cast<size_t>(r * TileSpanCols + c);
    if (index >= Tiles.size())
        return nullptr;
    const auto& grid = Tiles[index];
    const size_t inRow = static_cast<size_t>(row % TileRows);
    const size_t inCol = static_cast<size_t>(column % TileCols);
    if (inRow >= grid.size() || inCol >= grid[inRow].size())
        return nullptr;
    // Points into the window, so the pointer must not be kept across UpdateTiles, which clears the
    // tiles.
    return &grid[inRow][inCol];
}

// ---- Rectangles and ranges ----

std::array<long, 4> WS_OrderRect(const std::array<long, 4>& rect)
{
    return {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
            std::max(rect[1], rect[3])};
}

std::array<long, 2> WS_OrderRange(const std::array<long, 2>& range)
{
    return {std::min(range[0], range[1]), std::max(range[0], range[1])};
}

bool WS_HasOverlap(const std::array<long, 4>& a, const std::array<long, 4>& b)
{
    // Edges are inclusive, so sharing a single row and column is an overlap. Both rectangles must
    // be ordered.
    return a[3] >= b[1] && b[3] >= a[1] && a[2] >= b[0] && b[2] >= a[0];
}

std::array<long, 4> WS_OverlapRect(const std::array<long, 4>& a, const std::array<long, 4>& b)
{
    if (!WS_HasOverlap(a, b))
        return {-1, -1, -1, -1};
    return {std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]), std::min(a[3], b[3])};
}

bool WS_ContainsRect(const std::array<long, 4>& a, const std::array<long, 4>& b)
{
    // True when a lies inside b, equal edges included; swapping the arguments reverses the
    // question.
    return a[0] >= b[0] && a[1] >= b[1] && a[2] <= b[2] && a[3] <= b[3];
}

bool WS_RangeInRanges(const std::array<long, 2>& range, const std::vector<std::array<long, 2>>& ranges)
{
    if (range[0] < 0 || range[1] < 0)
        return false;
    // What is left to cover shrinks from the left; a listed range starting
    // inside the rest splits it, and the left part is checked on its own.
    std::vector<std::array<long, 2>> pending{range};
    // For {1, 10} against {4, 6}, {1, 3} and {7, 10}, the first entry puts {1, 3} aside and leaves
    // {7, 10}, which the last entry covers; {1, 3} then goes through the whole list itself.
    while (!pending.empty()) {
        std::array<long, 2> rest = pending.back();
        pending.pop_back();
        bool covered = false;
        for (const auto& listed : ranges) {
            if (rest[0] > rest[1]) {
                covered = true;
                break;
            }
            const long s = std::min(listed[0], listed[1]);
            const long e = std::max(listed[0], listed[1]);
            if (e < rest[0] || s > rest[1])
                continue;
            if (s > rest[0]) {
                pending.push_back({rest[0], s - 1});
                rest[0] = e + 1;
                if (rest[0] > rest[1]) {
                    covered = true;
                    break;
                }
                continue;
            }
            rest[0] = e + 1;
        }
        // The last listed range can finish the cover after the check at the loop's top has run, so
        // the rest is tested again.
        if (!covered && rest[0] <= rest[1])
            return false;
    }
    return true;
}

// ---- Merged areas ----

namespace {

// The merge record {column, 0-based row, columns, rows} as a cell rectangle.
std::array<long, 4> WsStateMergeRect(const std::array<long, 4>& m)
{
    return {m[0], m[1] + 1, m[0] + m[2] - 1, m[1] + m[3]};
}

} // namespace

int WS_CordInMerge(const SheetStateDataWS& state, std::array<long, 2> cell)
{
    for (size_t i = 0; i < state.Merges.size(); ++i) {
        const auto& m = state.Merges[i];
        // The row bounds are shifted by one to meet the 1-based cell row; the first matching block
        // wins.
        if (m[0] <= cell[0] && cell[0] < m[0] + m[2] && m[1] + 1 <= cell[1] && cell[1] < m[1] + m[3] + 1)
            return static_cast<int>(i);
    }
    return -1;
}

void WS_ExpandRectToMerges(const SheetStateDataWS& state, std::array<long, 4>& rect)
{
    // Growing over one block can cut into another, so the search restarts until each block touched
    // lies wholly inside.
    for (;;) {
        const std::array<long, 4> ordered = WS_OrderRect(rect);
        const std::array<long, 4>* grow = nullptr;
        std::array<long, 4> block{};
        for (const auto& m : state.Merges) {
            block = WsStateMergeRect(m);
            if (WS_HasOverlap(block, ordered) && !WS_ContainsRect(block, ordered)) {
                grow = &m;
                break;
            }
        }
        if (!grow)
            return;
        // Each side moves on the corner that holds it, so the drag order stays.
        long& minCol = rect[0] < rect[2] ? rect[0] : rect[2];
        // With equal columns, the minimum refers to rect[2] and the maximum to rect[0], so the two
        // never name the same corner.
        long& maxCol = rect[0] < rect[2] ? rect[2] : rect[0];
        long& minRow = rect[1] < rect[3] ? rect[1] : rect[3];
        long& maxRow = rect[1] < rect[3] ? rect[3] : rect[1];
        // A drag {5, 6, 3, 6} meeting the block {2, 5, 4, 6} becomes {5, 6, 2, 5}, still running
        // to the left.
        minCol = std::min(ordered[0], block[0]);
        maxCol = std::max(ordered[2], block[2]);
        minRow = std::min(ordered[1], block[1]);
        maxRow = std::max(ordered[3], block[3]);
    }
}

bool WS_ValidateSelection(const SheetStateDataWS& state)
{
    for (const auto& m : state.Merges) {
        const std::array<long, 4> block = WsStateMergeRect(m);
        bool touched = false, inside = false;
        for (const auto& sel : state.CellSelections) {
            touched = touched || WS_HasOverlap(block, sel);
            inside = inside || WS_ContainsRect(block, sel);
        }
        // The block has to fit in one selection; two selections that cover it only together do not
        // pass.
        if (touched && !inside)
            return false;
    }
    return true;
}

// ---- Active cell and selection ----

void WS_SetActiveCell(const std::array<long, 2>& cell, SheetStateDataWS& state)
{
    // Set before the load, which reads the position from the record. An invalid cell is stored
    // too, but the active texts then stay unchanged.
    state.ActiveCell = cell;
    if (cell[0] < 0 || cell[1] < 1)
        return;
    TStringToTFormat(state);
    state.SyncActiveRect();
    // The style tested is the one loaded last, after any move within a merge, so FreeCell keeps
    // the last active cell without a merge mark.
    if (ActiveTFormat().MergeKind == -1)
        state.FreeCell = state.ActiveCell;
}

void WS_ResetSel(SheetStateDataWS& state)
{
    // Clears the selection only; the active cell and its merge rectangle stay.
    state.CellSelections.clear();
    state.ColSelections.clear();
    state.RowSelections.clear();
    state.AllSelected = false;
    state.SelKind = -1;
    state.SelAnchor = {-1, 0};
}

bool WS_CellInSelection(long column, long row, const SheetStateDataWS& state)
{
    // Looks at the cell rectangles alone; column, row and whole-sheet selections are not
    // consulted.
    for (const auto& sel : state.CellSelections) {
        const std::array<long, 4> r = WS_OrderRect(sel);
        if (r[0] <= column && column <= r[2] && r[1] <= row && row <= r[3])
            return true;
    }
    return false;
}

} // namespace Blocks
