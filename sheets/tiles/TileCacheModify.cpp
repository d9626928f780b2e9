// Changing many cells of one sheet through a visitor: a rectangle, listed
// columns or rows, or every tile outward from where the user looks. Each run
// is a named action that AbortAction stops after the cell in progress.
#include "sheets/tiles/TileCache.h"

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
    ActionRun(TileCache& cache, std::string name)
        : m_cache(cache), m_name(std::move(name)), m_flag(cache.AddAction(m_name)) {}
    ~ActionRun() { m_cache.RemoveAction(m_name, m_flag); }
    ActionRun(const ActionRun&) = delete;
    ActionRun& operator=(const ActionRun&) = delete;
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
    void Mark(TileData& tile, int64_t tileCol, int64_t tileRow)
    {
        tile.Modified = true;
        tiles.insert(ModifiedTile{sheet.Name, tileCol, tileRow});
    }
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
            tile.Visit(ModifyAt(gr), ModifyAt(gc),
                       [&](std::string& cell) { visitor(cell, tileCol * width + gc, tileRow * height + gr); });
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

void TileCache::ModifyCells(const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1,
                            const CellVisitor& visitor, const std::string& action)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    ActionRun run(*this, action);
    ChangedTiles changed{*this, *data, {}};
    ForEachRectTile(*data, col0, row0, col1, row1, true,
                    [&](TileData* tile, int64_t tileCol, int64_t tileRow, int64_t gc0, int64_t gc1, int64_t gr0,
                        int64_t gr1) {
                        if (!tile)
                            return true;
                        const int64_t baseCol = tileCol * data->TileWidth;
                        const int64_t baseRow = tileRow * data->TileHeight;
                        std::lock_guard<std::mutex> lock(tile->Mutex);
                        for (int64_t gc = gc0; gc <= gc1; ++gc) {
                            for (int64_t gr = gr0; gr <= gr1; ++gr) {
                                tile->Visit(ModifyAt(gr), ModifyAt(gc),
                                            [&](std::string& cell) { visitor(cell, baseCol + gc, baseRow + gr); });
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

void TileCache::ModifyColumns(const std::string& sheet, const std::vector<int64_t>& columns,
                              const CellVisitor& visitor, const std::string& action)
{
    ModifyLines(sheet, columns, true, visitor, action);
}

void TileCache::ModifyRows(const std::string& sheet, const std::vector<int64_t>& rows, const CellVisitor& visitor,
                           const std::string& action)
{
    ModifyLines(sheet, rows, false, visitor, action);
}

void TileCache::ModifyLines(const std::string& sheet, const std::vector<int64_t>& lines, bool columns,
                            const CellVisitor& visitor, const std::string& action)
{
    if (lines.empty())
        return;
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    ActionRun run(*this, action);
    ChangedTiles changed{*this, *data, {}};
    // A line's tile spans lineTile lines; each line crosses a tile in span cells.
    const int64_t lineTile = columns ? data->TileWidth : data->TileHeight;
    const int64_t span = columns ? data->TileHeight : data->TileWidth;
    for (const int64_t other : data->TileLinesToVisit(columns ? 1 : 0)) {
        TileData* tile = nullptr;
        int64_t lineTileIndex = -1;
        for (const int64_t line : lines) {
            if (line < 0)
                continue;
            if (line / lineTile != lineTileIndex) {
                lineTileIndex = line / lineTile;
                const int64_t tileCol = columns ? lineTileIndex : other;
                const int64_t tileRow = columns ? other : lineTileIndex;
                tile = LoadTile(*data, tileCol, tileRow, true);
                if (tile) {
                    std::lock_guard<std::mutex> lock(tile->Mutex);
                    changed.Mark(*tile, tileCol, tileRow);
                }
            }
            if (!tile)
                continue;
            const size_t at = ModifyAt(line % lineTile);
            std::lock_guard<std::mutex> lock(tile->Mutex);
            for (int64_t k = 0; k < span; ++k) {
                const size_t across = ModifyAt(k);
                const int64_t crossing = other * span + k;
                if (columns)
                    tile->Visit(across, at, [&](std::string& cell) { visitor(cell, line, crossing); });
                else
                    tile->Visit(at, across, [&](std::string& cell) { visitor(cell, crossing, line); });
                if (!run.Running())
                    return;
            }
        }
    }
}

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
        return !tile || VisitWholeTile(*tile, tileCol, tileRow, width, height, visitor, run, changed);
    };
    const int64_t c = std::max<int64_t>(startTileCol, 0);
    const int64_t r = std::max<int64_t>(startTileRow, 0);
    auto lastCol = [&] { return data->HighestTileCol.load(); };
    auto lastRow = [&] { return data->HighestTileRow.load(); };
    if (!visitTile(c, r))
        return;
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

void TileCache::ModifyExistingTiles(const std::string& sheet, const CellVisitor& visitor)
{
    const SheetRef data = GetSheetData(sheet);
    if (!data)
        return;
    ActionRun run(*this, "");
    ChangedTiles changed{*this, *data, {}};
    for (const auto& [tileCol, tileRow] : data->ExistingTiles()) {
        TileData* tile = LoadTile(*data, tileCol, tileRow, false);
        if (tile && !VisitWholeTile(*tile, tileCol, tileRow, data->TileWidth, data->TileHeight, visitor, run, changed))
            return;
    }
}

} // namespace Blocks
