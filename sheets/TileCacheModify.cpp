// Changing many cells of one sheet through a visitor: a rectangle, listed
// columns or rows, or every tile outward from where the user looks. Each run
// is a named action that AbortAction stops after the cell in progress.
#include "sheets/TileCache.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace Blocks {

namespace {

size_t ModifyAt(int64_t index) { return static_cast<size_t>(index); }

// One run from AddAction to RemoveAction, whichever way it ends.
class ActionRun {
public:
    // Members are initialized in the order they are declared, so m_name is ready when AddAction
    // reads it. Moving m_flag above it in the class would break that.
    ActionRun(TileCache& cache, std::string name)
        : m_cache(cache), m_name(std::move(name)), m_flag(cache.AddAction(m_name)) {}
    ~ActionRun() { m_cache.RemoveAction(m_name, m_flag); }
    // A copy would call RemoveAction a second time and delete an unnamed flag twice.
    ActionRun(const ActionRun&) = delete;
    ActionRun& operator=(const ActionRun&) = delete;
    // Relaxed order is enough, because the flag only says stop and no other data is read on the
    // strength of it.
    bool Running() const { return m_flag->load(std::memory_order_relaxed); }

private:
    TileCache& m_cache;
    std::string m_name;
    std::atomic<bool>* m_flag;
};

// The tiles a run has changed. An aborted run records them too: their cells
// changed in memory, and a tile left out of the modified set would be saved
// only if something else touched it again.
struct ChangedTiles {
    TileCache& cache;
    SheetTileData& sheet;
    ModifiedTileSet tiles;
    // The caller holds the tile's mutex, which guards Modified. The set is local to the run, so
    // marking a tile repeatedly costs no shared lock and adds it only once.
    void Mark(TileData& tile, int64_t tileCol, int64_t tileRow)
    {
        tile.Modified = true;
        tiles.insert(ModifiedTile{sheet.Name, tileCol, tileRow});
    }
    // In the methods below this object is declared after the SheetRef and the ActionRun, so it is
    // destroyed first. The tiles reach the store's set while the sheet is still locked against
    // renaming and the action still registered.
    ~ChangedTiles() { cache.AddToModifiedTiles(tiles); }
};

// Visits every cell of a tile under its mutex, then marks it; false when the
// run was aborted (the tile is marked then too).
bool VisitWholeTile(TileData& tile, int64_t tileCol, int64_t tileRow, int64_t width, int64_t height,
                    const CellVisitor& visitor, const ActionRun& run, ChangedTiles& changed)
{
    std::lock_guard<std::mutex> lock(tile.Mutex);
    for (int64_t gc = 0; gc < width; ++gc) {
        for (int64_t gr = 0; gr < height; ++gr) {
            // The visitor gets sheet coordinates: in tile (2, 1) of 100 x 50 cells, the cell gc 3,
            // gr 4 is column 203, row 54. It runs under the tile's mutex and so must not lock that
            // tile again.
            visitor(tile.Cells[ModifyAt(gr)][ModifyAt(gc)], tileCol * width + gc, tileRow * height + gr);
            // Checked after the visitor, so an abort falls between two cells and at least one cell
            // of the tile has been visited by then.
            if (!run.Running()) {
                changed.Mark(tile, tileCol, tileRow);
                return false;
            }
        }
    }
    changed.Mark(tile, tileCol, tileRow);
    return true;
}

} // namespace

// ForEachRectTile cuts the rectangle into tiles and passes the part inside each as inclusive grid
// ranges. The lambda turns these back into sheet coordinates and returns false only after an
// abort. The store's modified set is filled when the method returns, not tile by tile.
void TileCache::ModifyCells(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1,
                            const CellVisitor& visitor, const std::string& action)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    ActionRun run(*this, action);
    ChangedTiles changed{*this, *data, {}};
    ForEachRectTile(*data, col0, row0, col1, row1,
                    [&](TileData* tile, int64_t tileCol, int64_t tileRow, int64_t gc0, int64_t gc1, int64_t gr0,
                        int64_t gr1) {
                        // A missing tile is passed over and does not end the run.
                        if (!tile)
                            return true;
                        const int64_t baseCol = tileCol * data->TileWidth;
                        const int64_t baseRow = tileRow * data->TileHeight;
                        std::lock_guard<std::mutex> lock(tile->Mutex);
                        for (int64_t gc = gc0; gc <= gc1; ++gc) {
                            for (int64_t gr = gr0; gr <= gr1; ++gr) {
                                visitor(tile->Cells[ModifyAt(gr)][ModifyAt(gc)], baseCol + gc, baseRow + gr);
                                if (!run.Running()) {
                                    changed.Mark(*tile, tileCol, tileRow);
                                    return false;
                                }
                            }
                        }
                        changed.Mark(*tile, tileCol, tileRow);
                        return true;
                    });
}

// Goes through the sheet one line of tiles at a time and visits the listed columns within it.
// Negative columns are skipped, and a column listed twice is visited twice. Any order works, but
// columns of the same tile should be neighbours in the list to save lookups.
void TileCache::ModifyColumns(const std::string& sheet, const std::vector<int64_t>& columns,
                              const CellVisitor& visitor, const std::string& action)
{
    if (columns.empty())
        return;
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    ActionRun run(*this, action);
    ChangedTiles changed{*this, *data, {}};
    const int64_t height = data->TileHeight;
    for (const int64_t tileRow : data->TileLinesToVisit(1)) {
        TileData* tile = nullptr;
        int64_t tileCol = -1;
        for (const int64_t column : columns) {
            if (column < 0)
                continue;
            // A tile is fetched only when the column leaves the previous one. With tiles 100 wide,
            // columns 5 and 7 share tile 0 and 130 moves on to tile 1, grid column 30. A failed
            // load is remembered too, so the tile's other columns do not try it again.
            if (column / data->TileWidth != tileCol) {
                tileCol = column / data->TileWidth;
                tile = LoadTile(*data, tileCol, tileRow, true);
                if (tile) {
                    std::lock_guard<std::mutex> lock(tile->Mutex);
                    // Marked before the first visit, so the return on an abort needs no marking of
                    // its own. The short lock ends with its block because the mutex is taken again
                    // below.
                    changed.Mark(*tile, tileCol, tileRow);
                }
            }
            if (!tile)
                continue;
            const size_t gridCol = ModifyAt(column % data->TileWidth);
            std::lock_guard<std::mutex> lock(tile->Mutex);
            for (int64_t gridRow = 0; gridRow < height; ++gridRow) {
                visitor(tile->Cells[ModifyAt(gridRow)][gridCol], column, tileRow * height + gridRow);
                if (!run.Running())
                    return;
            }
        }
    }
}

// The same scheme as ModifyColumns with the axes swapped: the outer loop takes columns of tiles,
// and a tile is kept while successive rows fall into it.
void TileCache::ModifyRows(const std::string& sheet, const std::vector<int64_t>& rows, const CellVisitor& visitor,
                           const std::string& action)
{
    if (rows.empty())
        return;
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    ActionRun run(*this, action);
    ChangedTiles changed{*this, *data, {}};
    const int64_t width = data->TileWidth;
    for (const int64_t tileCol : data->TileLinesToVisit(0)) {
        TileData* tile = nullptr;
        int64_t tileRow = -1;
        for (const int64_t row : rows) {
            if (row < 0)
                continue;
            if (row / data->TileHeight != tileRow) {
                tileRow = row / data->TileHeight;
                tile = LoadTile(*data, tileCol, tileRow, true);
                if (tile) {
                    std::lock_guard<std::mutex> lock(tile->Mutex);
                    changed.Mark(*tile, tileCol, tileRow);
                }
            }
            if (!tile)
                continue;
            std::lock_guard<std::mutex> lock(tile->Mutex);
            // The grid is stored by rows, so one lookup serves the whole line. The reference is
            // used only under the tile's lock, since UpdateTile may replace the cells.
            auto& cells = tile->Cells[ModifyAt(row % data->TileHeight)];
            for (int64_t gridCol = 0; gridCol < width; ++gridCol) {
                visitor(cells[ModifyAt(gridCol)], tileCol * width + gridCol, row);
                if (!run.Running())
                    return;
            }
        }
    }
}

// Visits the start tile first, creating it if need be, then the others. A dense sheet is swept
// across its whole extent, which also creates blank tiles in the gaps; otherwise only existing
// tiles are visited. On 3 x 3 tiles from (1, 1), the sweep takes the start and then four groups of
// two, 9 tiles without a repeat.
void TileCache::ModifyAllTiles(const std::string& sheet, int64_t startTileCol, int64_t startTileRow,
                               const CellVisitor& visitor, const std::string& action)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    ActionRun run(*this, action);
    ChangedTiles changed{*this, *data, {}};
    const int64_t width = data->TileWidth;
    const int64_t height = data->TileHeight;
    // False when the run was aborted.
    auto visitTile = [&](int64_t tileCol, int64_t tileRow) {
        TileData* tile = LoadTile(*data, tileCol, tileRow, true);
        // A tile that cannot be loaded counts as done, so one unreadable file does not end the
        // run.
        return !tile || VisitWholeTile(*tile, tileCol, tileRow, width, height, visitor, run, changed);
    };
    const int64_t c = std::max<int64_t>(startTileCol, 0);
    const int64_t r = std::max<int64_t>(startTileRow, 0);
    // Read afresh on each call, because visiting the start tile, or another thread, may raise the
    // highest index.
    auto lastCol = [&] { return data->HighestTileCol.load(); };
    auto lastRow = [&] { return data->HighestTileRow.load(); };
    if (!visitTile(c, r))
        return;
    // Computed in double so that very large extents cannot overflow an integer. Highest indices 9
    // and 4 give 10 x 5 = 50 tiles.
    const double tiles = (static_cast<double>(std::max(lastCol(), c)) + 1.0) *
                         (static_cast<double>(std::max(lastRow(), r)) + 1.0);
    if (!data->DenseRun(tiles)) {
        // The tiles that exist, in the order the sweep below takes them.
        auto order = [c, r](const std::pair<int64_t, int64_t>& tile) {
            const auto [tc, tr] = tile;
            if (tc >= c && tr > r)
                return std::make_tuple(1, tc, tr);
            if (tc > c)
                return std::make_tuple(2, tc, -tr);
            if (tc < c && tr >= r)
                return std::make_tuple(3, -tc, tr);
            return std::make_tuple(4, -tc, -tr);
        };
        std::vector<std::pair<int64_t, int64_t>> existing = data->ExistingTiles();
        std::sort(existing.begin(), existing.end(),
                  [&](const auto& a, const auto& b) { return order(a) < order(b); });
        // The start tile may be in the list as well and is left out here, or its cells would be
        // visited twice.
        for (const auto& [tc, tr] : existing)
            if ((tc != c || tr != r) && !visitTile(tc, tr))
                return;
        return;
    }
    // Below the start, in its column and to its right.
    for (int64_t tc = c; tc <= lastCol(); ++tc)
        for (int64_t tr = r + 1; tr <= lastRow(); ++tr)
            if (!visitTile(tc, tr))
                return;
    // To the right, at and above the start's row.
    for (int64_t tc = c + 1; tc <= lastCol(); ++tc)
        for (int64_t tr = r; tr >= 0; --tr)
            if (!visitTile(tc, tr))
                return;
    // To the left, at and below the start's row.
    for (int64_t tc = c - 1; tc >= 0; --tc)
        for (int64_t tr = r; tr <= lastRow(); ++tr)
            if (!visitTile(tc, tr))
                return;
    // Above the start's row, in its column and to its left.
    for (int64_t tc = c; tc >= 0; --tc)
        for (int64_t tr = r - 1; tr >= 0; --tr)
            if (!visitTile(tc, tr))
                return;
}

// Unlike ModifyAllTiles, this creates no tiles and keeps to no particular order from a start
// position. The empty action name means AbortAction cannot stop it.
void TileCache::ModifyExistingTiles(const std::string& sheet, const CellVisitor& visitor)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    ActionRun run(*this, "");
    ChangedTiles changed{*this, *data, {}};
    for (const auto& [tileCol, tileRow] : data->ExistingTiles()) {
        // With create off, a listed tile that is neither in memory nor on disk by now gives null
        // and is skipped.
        TileData* tile = LoadTile(*data, tileCol, tileRow, false);
        if (tile && !VisitWholeTile(*tile, tileCol, tileRow, data->TileWidth, data->TileHeight, visitor, run, changed))
            return;
    }
}

} // namespace Blocks
