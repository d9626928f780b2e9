// A test worksheet of known cells, saved as tile files, for developing and
// testing the tile store.
#include <iostream>

#include "app/user_AppDataIO.h"
#include "core/system/FileEngine.h"
#include "core/system/LogManager.h"
#include "data/values/IO_Tools.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "tools/TestFileGen.h"
#include "ui/context/UIColor.h"

namespace Blocks {

namespace {

// Builds a sheet whose cells state their own place, and writes plain grids to disk.
// Generate_Tile_Tests creates the sheet, connects it to the tile cache, has MakeSingleTile fill 25
// tiles, then overwrites a small block, saves and clears. Both functions take the tile size from
// DefaultTileSize, so the filled cells match the connected size. WriteTile works apart from the
// cache.
constexpr int TestTiles = 5;

std::pair<int64_t, int64_t> DefaultTileSize()
{
    if (AppCore::ADIO && AppCore::ADIO->TileDim.size() >= 2)
        return {AppCore::ADIO->TileDim[0], AppCore::ADIO->TileDim[1]};
    return {40, 200};
}

} // namespace

void MakeSingleTile(int32_t tileCol, int32_t tileRow, const std::string& name)
{
    // Indexed by the parity of column, then row: tile (0, 0) is red, (0, 1) blue, (1, 0) green and
    // (1, 1) black, so tiles sharing an edge differ.
    static constexpr unsigned colours[2][2] = {{0xFF0000, 0x0000FF}, {0x00FF00, 0x000000}};
    const std::string format = "BO" + UILib::IntToHexColor(colours[tileCol & 1][tileRow & 1]);
    const auto [width, height] = DefaultTileSize();
    TileCache& tiles = *TCACHE();
    CellGrid grid;
    tiles.GetOrLoadTile(name, tileCol, tileRow, grid);
    grid.resize(static_cast<size_t>(height));
    const std::string prefix = "F " + std::to_string(tileCol) + "_" + std::to_string(tileRow) + " - ";
    for (int64_t c = 0; c < width; ++c) {
        // Columns count from 1 across the whole sheet: with 40 columns per tile, tile 1 starts at
        // 41. The row number below counts from 0.
        const std::string column = IO_Tools::GetA1ColumnName(tileCol * width + c + 1) + ", ";
        for (int64_t r = 0; r < height; ++r) {
            std::vector<std::string>& row = grid[static_cast<size_t>(r)];
            row.resize(static_cast<size_t>(width));
            row[static_cast<size_t>(c)] = prefix + column + std::to_string(tileRow * height + r) + "\x13\x13" + format;
        }
    }
    tiles.UpdateTile(name, tileCol, tileRow, grid);
}

void Generate_Tile_Tests(const std::string& name)
{
    if (!SMGR() || !TCACHE())
        return;
    SMGR()->NewSheet(SheetManager::WorkSheet, 0, {""}, name, -1);
    const auto [width, height] = DefaultTileSize();
    TileCache& tiles = *TCACHE();
    tiles.Connect(name, width, height);
    for (int32_t tc = 0; tc < TestTiles; ++tc)
        for (int32_t tr = 0; tr < TestTiles; ++tr)
            MakeSingleTile(tc, tr, name);
    CellGrid corner(5, std::vector<std::string>(4));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            corner[r][c] = std::to_string((r + 1) * 10 + c + 1);
    // Must follow the tile loop, which would overwrite it. With 40 by 200 tiles the block covers
    // columns 39 to 42 and rows 199 to 203, so it touches four tiles.
    tiles.SetCells(name, "AM199", corner, false);
    tiles.SaveTiles();
    const auto [cols, rows] = tiles.GetSheetSizes(name);
    DebugTrace(name + " size: " + std::to_string(cols) + " cols, " + std::to_string(rows) + " rows");
    tiles.Clear();
}

void WriteTile(const std::vector<std::vector<std::string>>& grid, const std::string& path)
{
    std::string text;
    for (size_t r = 0; r < grid.size(); ++r) {
        // Separators go before every item but the first, so the text has no trailing one.
        if (r > 0)
            text += '\x0A';
        for (size_t c = 0; c < grid[r].size(); ++c) {
            if (c > 0)
                text += '\x14';
            text += grid[r][c];
        }
    }
    AppCore::FileEngine file(AppCore::ADIO ? AppCore::ADIO->UseMemoryMap : true);
    if (file.NewFile(path, 1))
        file.WriteToDisk(text.data(), 0, text.size());
}

} // namespace Blocks
