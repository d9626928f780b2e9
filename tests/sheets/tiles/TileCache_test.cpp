// The tile store's files and sheets: the tile file format both ways, tile
// names, connecting sheets from file names alone, saving (failures kept for
// the next save, writes through a temporary file), sheet names that could
// leave the folder, removed and renamed sheets, and named actions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using Blocks::CellGrid;
using Blocks::TileCache;
using tarvo::test::ReadFile;
using tarvo::test::ScratchDir;
using tarvo::test::StdoutCapture;
using tarvo::test::WriteFile;
using Cell = std::pair<int64_t, int64_t>;

namespace {

// The process's pool for one test.
struct PoolScope {
    explicit PoolScope(ch_ThreadPool* pool) { SetTPOOL(pool); }
    ~PoolScope() { SetTPOOL(nullptr); }
};

const std::string kSevenBytes("a\x14\x14" "b\x11\x14\x14", 7);

TEST(TileFileTest, SevenByteExampleRoundTripsByteForByte)
{
    const CellGrid grid{{"a", "", "b"}, {"", "", ""}};
    EXPECT_EQ(TileCache::TileText(grid), kSevenBytes);
    EXPECT_EQ(TileCache::ReadTileText(kSevenBytes.data(), kSevenBytes.size(), 3, 2), grid);

    const fs::path folder = ScratchDir("tiles");
    WriteFile(folder / "S_0_0.tile", kSevenBytes);
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 3, 2));
    EXPECT_EQ(cache.GetCells("S", 0, 0, 2, 1), grid);
    cache.SetCell("S", 1, 1, "x");
    cache.SetCell("S", 1, 1, "");
    ASSERT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), kSevenBytes);
}

TEST(TileFileTest, ReadingAlwaysGivesTheTileShape)
{
    struct Case {
        const char* name;
        std::string bytes;
        CellGrid grid; // 2 rows of 3 cells
    };
    const Case cases[] = {
        {"empty bytes", "", {{"", "", ""}, {"", "", ""}}},
        {"fewer rows", "a\x14" "b", {{"a", "b", ""}, {"", "", ""}}},
        {"extra cells and rows dropped", "1\x14" "2\x14" "3\x14" "4\x11" "5\x11" "6\x11" "7", {{"1", "2", "3"}, {"5", "", ""}}},
        {"ends with row separator", "a\x14" "b\x14" "c\x11", {{"a", "b", "c"}, {"", "", ""}}},
        {"ends with cell separator", "a\x14", {{"a", "", ""}, {"", "", ""}}},
        {"other control bytes kept", std::string("\x13x\x00y", 4), {{std::string("\x13x\x00y", 4), "", ""}, {"", "", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TileCache::ReadTileText(c.bytes.data(), c.bytes.size(), 3, 2), c.grid) << c.name;
        // As a tile in memory holds them: the same rows without their empty
        // ends, which the file written again gives back byte for byte.
        CellGrid rows = TileCache::ReadTileRows(c.bytes.data(), c.bytes.size(), 3, 2);
        ASSERT_EQ(rows.size(), 2u) << c.name;
        EXPECT_EQ(TileCache::TileText(rows, 3), TileCache::TileText(c.grid)) << c.name;
        for (auto& row : rows) {
            EXPECT_TRUE(row.empty() || !row.back().empty()) << c.name;
            row.resize(3);
        }
        EXPECT_EQ(rows, c.grid) << c.name;
    }
}

// A tile in memory keeps no empty end of a row: a sheet that fills one
// column of a wide tile costs that column. Reads and writes anywhere in the
// tile, and its file, are those of the full grid.
TEST(TileFileTest, ATileInMemoryHoldsOnlyTheCellsUpToEachRowsLastValue)
{
    CellGrid full = TileCache::MakeBlankTile(40, 6);
    for (size_t r = 0; r < full.size(); r += 2)
        full[r][0] = "=A" + std::to_string(r) + "+1";
    full[3][17] = "mid";
    const std::string bytes = TileCache::TileText(full);
    const fs::path folder = ScratchDir("tiles");
    WriteFile(folder / "S_0_0.tile", bytes);
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 40, 6));
    const auto rowSizes = [&] {
        const TileCache::SheetRef sheet = cache.GetSheetData("S");
        Blocks::TileData* tile = cache.LoadTile(*sheet, 0, 0, false);
        std::vector<size_t> sizes;
        for (const auto& row : tile->Cells)
            sizes.push_back(row.size());
        return sizes;
    };
    const std::vector<size_t> compact{1, 0, 1, 18, 1, 0};
    EXPECT_EQ(rowSizes(), compact);
    EXPECT_EQ(cache.GetCells("S", 0, 0, 39, 5), full);
    EXPECT_STREQ(cache.GetCellChars("S", 39, 1), "");

    // Walks and visits over the empty cells leave the rows as they are.
    const Blocks::CellPredicate filled = [](std::string& cell) { return !cell.empty(); };
    EXPECT_EQ(cache.FindCell("S", 0, 3, 0, filled), Cell(17, 3));
    EXPECT_EQ(cache.FindCell("S", 17, 5, 3, filled), Cell(17, 3));
    EXPECT_EQ(cache.FindCell("S", 39, 2, 1, filled), Cell(0, 2));
    int visited = 0;
    cache.ModifyCells("S", 0, 0, 39, 5, [&](std::string&, int64_t, int64_t) { ++visited; }, "");
    EXPECT_EQ(visited, 240);
    cache.SetCells("S", 20, 1, CellGrid{{"", ""}}, false);
    cache.SetCell("S", 30, 5, "");
    EXPECT_EQ(rowSizes(), compact);

    // A write past a row's end lands where it is written.
    cache.ModifyCells("S", 39, 0, 39, 5, [](std::string& cell, int64_t, int64_t row) {
        if (row == 1)
            cell = "visited";
    }, "");
    cache.SetCell("S", 25, 4, "set");
    full[1][39] = "visited";
    full[4][25] = "set";
    EXPECT_EQ(cache.GetCells("S", 0, 0, 39, 5), full);
    EXPECT_EQ(rowSizes(), (std::vector<size_t>{1, 40, 1, 18, 26, 0}));
    std::vector<CellGrid> grids;
    cache.GetOrLoadTiles("S", {{0, 0}}, grids);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0], full);
    ASSERT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), TileCache::TileText(full));
}

TEST(TileFileTest, ByteOrderMarkIsKeptAndEmptyFileIsBlank)
{
    // A first cell that starts with a byte-order mark is a cell's text like
    // any other: it reads, and saves again, byte for byte.
    const fs::path folder = ScratchDir("tiles");
    const std::string marked = "\xEF\xBB\xBFhi\x14" "there";
    WriteFile(folder / "S_0_0.tile", marked);
    WriteFile(folder / "S_1_0.tile", "");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 2, 1));
    EXPECT_EQ(cache.GetCell("S", 0, 0), "\xEF\xBB\xBFhi");
    EXPECT_EQ(cache.GetCell("S", 1, 0), "there");
    cache.SetCell("S", 1, 0, "x");
    cache.SetCell("S", 1, 0, "there");
    // An empty file is a blank tile, so its cells can still be written.
    cache.SetCell("S", 2, 0, "new");
    EXPECT_EQ(cache.GetCell("S", 2, 0), "new");
    ASSERT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), marked);
}

TEST(TileFileTest, SeparatorBytesInCellsCannotSplitATile)
{
    const fs::path folder = ScratchDir("tiles");
    {
        TileCache cache(folder.string());
        ASSERT_TRUE(cache.Connect("S", 2, 2));
        cache.SetCell("S", 0, 0, "a\x11" "b\x14" "c");
        cache.UpdateTile("S", 1, 0, CellGrid{{"\x14", "q"}, {"r", "s"}});
        cache.SetCell("S", 1, 1, "last");
        ASSERT_TRUE(cache.SaveTiles());
    }
    TileCache reopened(folder.string());
    ASSERT_TRUE(reopened.Connect("S", 2, 2));
    EXPECT_EQ(reopened.GetCell("S", 0, 0), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");
    EXPECT_EQ(reopened.GetCell("S", 1, 1), "last");
    EXPECT_EQ(reopened.GetCells("S", 2, 0, 3, 1), (CellGrid{{"\xEF\xBF\xBD", "q"}, {"r", "s"}}));
}

TEST(TileFileTest, SavedGridReadsBackCellForCell)
{
    CellGrid grid = TileCache::MakeBlankTile(40, 200);
    for (size_t r = 0; r < grid.size(); r += 7)
        for (size_t c = 0; c < grid[r].size(); c += 3)
            grid[r][c] = "v" + std::to_string(r * 40 + c) + "\x13" "A1*2\x13" "B\x13" "0.00\x13" "ü";
    const std::string text = TileCache::TileText(grid);
    EXPECT_EQ(TileCache::ReadTileText(text.data(), text.size(), 40, 200), grid);
}

// Cells of every awkward kind: empty, quotes and backslashes, tab and line
// breaks, a long text, UTF-8, a formula cell with its parts, separator bytes
// (written as U+FFFD), a NUL byte, and a last row of empty cells.
CellGrid AwkwardGrid()
{
    std::string longText;
    for (int i = 0; i < 26; ++i)
        longText += std::string(10, static_cast<char>('a' + i));
    const std::string s(1, '\x13');
    return {
        {"", "say \"hi\", 'then' \\ go", "tab\there"},
        {"line\nbreak\r\n", longText, "Z\xC3\xBCrich \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC"},
        {"12" + s + "A1*2" + s + "B" + s + "0.00" + s + "12.00", "a\x11" "b\x14" "c\x11\x14", std::string("x\0y\x13", 4)},
        {"", "", ""},
    };
}

// The bytes earlier versions of the program write for AwkwardGrid: projects
// saved by them open, and they open what is saved now.
std::string AwkwardTileBytes()
{
    const char* hex =
        "1473617920226869222c20277468656e27205c20676f147461620968657265116c696e650a627265"
        "616b0d0a146161616161616161616162626262626262626262636363636363636363636464646464"
        "64646464646565656565656565656566666666666666666666676767676767676767676868686868"
        "6868686868696969696969696969696a6a6a6a6a6a6a6a6a6a6b6b6b6b6b6b6b6b6b6b6c6c6c6c6c"
        "6c6c6c6c6c6d6d6d6d6d6d6d6d6d6d6e6e6e6e6e6e6e6e6e6e6f6f6f6f6f6f6f6f6f6f7070707070"
        "70707070707171717171717171717172727272727272727272737373737373737373737474747474"
        "74747474747575757575757575757576767676767676767676777777777777777777777878787878"
        "7878787878797979797979797979797a7a7a7a7a7a7a7a7a7a145ac3bc7269636820e29c9320e697"
        "a5e69cac1131321341312a32134213302e30301331322e30301461efbfbd62efbfbd63efbfbdefbf"
        "bd1478007913111414";
    std::string bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return bytes;
}

TEST(TileFileTest, AwkwardCellsKeepTheFileBytesOfEarlierVersions)
{
    const CellGrid grid = AwkwardGrid();
    CellGrid stored = grid;
    for (auto& row : stored)
        for (std::string& cell : row)
            Blocks::ReplaceTileSeparators(cell);
    const std::string bytes = AwkwardTileBytes();
    ASSERT_EQ(bytes.size(), 369u);
    EXPECT_EQ(TileCache::TileText(grid), bytes);
    EXPECT_EQ(TileCache::TileText(stored), bytes);
    // Rows without their empty ends, given the tile's width, write the same.
    EXPECT_EQ(TileCache::TileText(TileCache::ReadTileRows(bytes.data(), bytes.size(), 3, 4), 3), bytes);
    // Also where a separator inside a cell is written as U+FFFD.
    for (CellGrid ragged : {grid, stored}) {
        ragged[3].clear();
        EXPECT_EQ(TileCache::TileText(ragged, 3), bytes);
    }
    EXPECT_EQ(TileCache::ReadTileText(bytes.data(), bytes.size(), 3, 4), stored);

    // Through the store: a tile saved to its file, and that file opened again.
    const fs::path folder = ScratchDir("tiles");
    {
        TileCache cache(folder.string());
        ASSERT_TRUE(cache.Connect("S", 3, 4));
        cache.UpdateTile("S", 0, 0, grid);
        ASSERT_TRUE(cache.SaveTiles());
    }
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), bytes);
    WriteFile(folder / "S_1_0.tile", bytes);
    TileCache reopened(folder.string());
    ASSERT_TRUE(reopened.Connect("S", 3, 4));
    EXPECT_EQ(reopened.GetCells("S", 0, 0, 2, 3), stored);
    EXPECT_EQ(reopened.GetCells("S", 3, 0, 5, 3), stored);
}

TEST(TileNameTest, MakeAndSplit)
{
    EXPECT_EQ(TileCache::MakeTileName("My Sheet", 0, 0), "My Sheet_0_0");
    EXPECT_EQ(TileCache::MakeTileName("s", -3, 12), "s_-3_12");
    struct Case {
        std::string name, sheet;
        int64_t col, row;
    };
    const Case cases[] = {
        {"My_Sheet_3_12", "My_Sheet", 3, 12},
        {"Sheet1_x_4", "Sheet1", -1, 4},
        {"Sheet1_2.5_+7", "Sheet1", 2, 7},
        {"Sheet1_99999999999999999999_1", "Sheet1", -1, 1},
        {"Sheet1", "", 77, 77},
        {"_1", "", 77, 77},
    };
    for (const Case& c : cases) {
        std::string sheet = "old";
        int64_t col = 77, row = 77;
        TileCache::SplitTileName(c.name, sheet, col, row);
        EXPECT_EQ(sheet, c.sheet) << c.name;
        EXPECT_EQ(col, c.col) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
    }
}

TEST(TileConnectTest, ExtentComesFromFileNamesWithoutLoadingTiles)
{
    const fs::path folder = ScratchDir("tiles");
    for (const char* name : {"Sheet1_0_0.tile", "Sheet1_3_0.tile", "Sheet1_1_5.tile", "Sheet10_9_9.tile",
                             "Sheet1_7_7.bak", "My_Sheet_2_1.tile"})
        WriteFile(folder / name, "x");
    TileCache cache(folder.string());
    EXPECT_EQ(cache.GetSheetDim("Sheet1"), Cell(-1, -1));
    ASSERT_TRUE(cache.Connect("Sheet1", 40, 200));
    ASSERT_TRUE(cache.Connect("My_Sheet", 40, 200));
    ASSERT_TRUE(cache.Connect("Empty", 40, 200));
    EXPECT_EQ(cache.GetSheetDim("Sheet1"), Cell(160, 1200));
    EXPECT_EQ(cache.GetTileDim("Sheet1"), Cell(4, 6));
    EXPECT_EQ(cache.GetSheetSizes("Sheet1"), Cell(40, 200));
    EXPECT_EQ(cache.GetTileDim("My_Sheet"), Cell(3, 2));
    EXPECT_EQ(cache.GetSheetDim("Empty"), Cell(0, 0));
    EXPECT_EQ(cache.GetSheetData("Sheet1")->Tiles().size(), 0u);
}

// One tile file named far out (here empty, at the last tile a worksheet's
// grid reaches) must not make a blank tile for every index below it, and a
// name past the grid is refused, so the extent never overflows.
TEST(TileConnectTest, FarTileNamesCostOnlyTheFilesThatExist)
{
    const fs::path folder = ScratchDir("tiles");
    const std::string s(1, '\x13');
    WriteFile(folder / "W_0_0.tile", s + s + "M0|2|3");
    WriteFile(folder / "W_24999_49999.tile", "");
    WriteFile(folder / "W_9223372036854775807_0.tile", "x");
    WriteFile(folder / "W_0_9223372036854775807.tile", "x");
    WriteFile(folder / "W_-4_2.tile", "x");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("W", 40, 200));
    EXPECT_EQ(cache.GetTileDim("W"), Cell(25000, 50000));
    EXPECT_EQ(cache.GetSheetDim("W"), Cell(25000 * 40, 50000 * 200));
    EXPECT_EQ(cache.GetMergeList("W"), (std::vector<std::array<int64_t, 4>>{{0, 0, 2, 3}}));
    // Only the two tiles with files are in memory (the empty one reads blank).
    EXPECT_EQ(cache.GetSheetData("W")->Tiles().size(), 2u);
    // Reference rewrites (a rename, a row insertion elsewhere) visit the
    // tiles there are, not every index below the far one.
    cache.SetCell("W", 1, 1, std::string(1, '\x13') + "Old!A1");
    int64_t visited = 0;
    cache.ModifyExistingTiles("W", [&visited](std::string& cell, int64_t, int64_t) {
        ++visited;
        if (const size_t at = cell.find("Old!"); at != std::string::npos)
            cell.replace(at, 4, "New!");
    });
    EXPECT_EQ(visited, 2 * 40 * 200);
    EXPECT_EQ(cache.GetCell("W", 1, 1), std::string(1, '\x13') + "New!A1");
    EXPECT_EQ(cache.GetSheetData("W")->Tiles().size(), 2u);
    // A cell written at the last column raises the extent no further than fits.
    cache.SetCell("W", std::numeric_limits<int64_t>::max(), 0, "z");
    EXPECT_EQ(cache.GetSheetDim("W").first, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(cache.GetMergeList("W").size(), 1u);
}

// Runs over whole lines or the whole sheet, and copies of whole lines, on a
// sheet whose one far tile name declares 2.5 x 10^12 tiles: they visit the tiles
// that exist, in their usual order, and end.
TEST(TileConnectTest, LineAndWholeSheetRunsOverAFarTileNameVisitTheTilesThatExist)
{
    const fs::path folder = ScratchDir("tiles");
    const std::string s(1, '\x13');
    WriteFile(folder / "W_0_0.tile", "");
    WriteFile(folder / "W_2_1.tile", "");
    WriteFile(folder / "W_499999_4999999.tile", "");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("W", 2, 2));
    cache.SetCell("W", 1, 1, "a");
    cache.SetCell("W", 4, 3, "b");
    std::vector<Cell> tiles;
    const Blocks::CellVisitor record = [&](std::string& cell, int64_t c, int64_t r) {
        const Cell tile(c / 2, r / 2);
        if (tiles.empty() || tiles.back() != tile)
            tiles.push_back(tile);
        if (cell.empty())
            cell = "f";
    };
    // From the tile (2, 1) outward: the start, then the sweep's order.
    cache.ModifyAllTiles("W", 2, 1, record, "");
    EXPECT_EQ(tiles, (std::vector<Cell>{{2, 1}, {499999, 4999999}, {0, 0}}));
    EXPECT_EQ(cache.GetCell("W", 0, 0), "f");
    EXPECT_EQ(cache.GetCell("W", 1, 1), "a");
    // A start where no tile is yet is made first.
    tiles.clear();
    cache.ModifyAllTiles("W", 5, 5, record, "");
    EXPECT_EQ(tiles, (std::vector<Cell>{{5, 5}, {499999, 4999999}, {2, 1}, {0, 0}}));

    // Whole columns: the tile rows that hold tiles, in the column's tile
    // column; whole rows likewise.
    const Blocks::CellVisitor look = [&](std::string&, int64_t c, int64_t r) {
        const Cell tile(c / 2, r / 2);
        if (tiles.empty() || tiles.back() != tile)
            tiles.push_back(tile);
    };
    tiles.clear();
    cache.ModifyColumns("W", {4}, look, "");
    EXPECT_EQ(tiles, (std::vector<Cell>{{2, 0}, {2, 1}, {2, 5}, {2, 4999999}}));
    tiles.clear();
    cache.ModifyRows("W", {0}, look, "");
    EXPECT_EQ(tiles, (std::vector<Cell>{{0, 0}, {2, 0}, {5, 0}, {499999, 0}}));

    // A copy of whole lines ends with the last tile line holding something.
    const CellGrid column = cache.GetColumns("W", {4});
    ASSERT_EQ(column.size(), 4u);
    EXPECT_EQ(column[3][0], "b");
    EXPECT_EQ(column[2][0], "f");
    EXPECT_EQ(column[0][0], "");
    const CellGrid row = cache.GetRows("W", {3, 11});
    ASSERT_EQ(row.size(), 2u);
    ASSERT_EQ(row[0].size(), 12u);
    EXPECT_EQ(row[0][4], "b");
    EXPECT_EQ(row[1][10], "f");
    // Something in the far tile's lines: nothing is copied, with a line.
    cache.SetCell("W", 999999, 7, "far");
    StdoutCapture out;
    EXPECT_TRUE(cache.GetRows("W", {7}).empty());
    EXPECT_NE(out.Text().find("beyond the tiles there are"), std::string::npos);
}

// A tile file whose cells all lie past the columns or rows a worksheet's grid
// has (here the empty W_64748292_0.tile of a damaged project) is refused by
// name on connecting: it declares no extent, is never read and never written
// over, and the tiles at the grid's last column and row are kept.
TEST(TileConnectTest, TileFilesPastTheGridAreRefusedByName)
{
    struct Case {
        const char* file;
        bool refused;
    };
    // Tiles of 40 x 200: the grid's last column 999999 is in tile column
    // 24999, its last row 9999999 in tile row 49999.
    const std::vector<Case> cases = {
        {"W_64748292_0.tile", true},          {"W_25000_0.tile", true},   {"W_0_50000.tile", true},
        {"W_9223372036854775807_0.tile", true}, {"W_24999_49999.tile", false}, {"W_1_2.tile", false},
    };
    const fs::path folder = ScratchDir("tiles");
    for (const Case& c : cases)
        WriteFile(folder / c.file, c.refused ? "" : "kept");
    TileCache cache(folder.string());
    StdoutCapture out;
    ASSERT_TRUE(cache.Connect("W", 40, 200));
    const std::string said = out.Text();
    std::vector<std::string> refused = cache.RefusedTileFiles("W");
    std::sort(refused.begin(), refused.end());
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.refused) {
            expected.push_back(c.file);
            EXPECT_NE(said.find(c.file), std::string::npos) << said;
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(refused, expected);
    EXPECT_EQ(cache.GetTileDim("W"), Cell(25000, 50000)) << "only the kept files give the extent";
    EXPECT_EQ(cache.GetCell("W", 40, 400), "kept");
    EXPECT_EQ(cache.GetCell("W", 24999 * 40, 49999 * 200), "kept");
    // The refused tile is none of the sheet's: not read, not made, and a
    // save leaves its file as it was.
    Blocks::TileCache::SheetRef data = cache.GetSheetData("W");
    ASSERT_TRUE(data);
    EXPECT_EQ(cache.LoadTile(*data, 64748292, 0, true), nullptr);
    EXPECT_EQ(cache.LoadTile(*data, 25000, 0, false), nullptr);
    EXPECT_NE(cache.LoadTile(*data, 25001, 0, true), nullptr) << "a position without a file is no refusal";
    data = {};
    ASSERT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(folder / "W_64748292_0.tile"), "");
    EXPECT_TRUE(TileCache(folder.string()).RefusedTileFiles("W").empty()) << "an unconnected sheet refused nothing";
}

// What stands at a tile's name and cannot be read as a tile (a folder, a
// pipe, a dangling link, a file larger than a tile can be) is refused by name
// on connecting, as the far tiles are: never read, never written over, and
// an edit that would land in it is said, not dropped without a word.
TEST(TileConnectTest, EntriesThatAreNoReadableTileAreRefusedByName)
{
    using Blocks::RefusedTile;
    struct Case {
        const char* file;
        std::function<void(const fs::path&)> make;
        bool refused;
        RefusedTile why;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"W_1_0.tile", [](const fs::path& at) { fs::create_directory(at); }, true, RefusedTile::NotAFile,
         "it is a folder"},
        {"W_2_0.tile", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true,
         RefusedTile::NotAFile, "it is no regular file"},
        {"W_3_0.tile", [](const fs::path& at) { fs::create_symlink(at.parent_path() / "gone", at); }, true,
         RefusedTile::NotAFile, "it is no regular file"},
        // Sparse: a file of zeros one byte past the bound, on no disk.
        {"W_4_0.tile",
         [](const fs::path& at) {
             WriteFile(at, "");
             fs::resize_file(at, Blocks::kMaxTileBytes + 1);
         },
         true, RefusedTile::TooLarge, "it holds 268435457 bytes, more than the 268435456 a tile can hold"},
        {"W_5_0.tile",
         [](const fs::path& at) {
             WriteFile(at, "");
             fs::resize_file(at, 1000);
         },
         false, RefusedTile::TooLarge, ""},
        {"W_0_0.tile", [](const fs::path& at) { WriteFile(at, "kept"); }, false, RefusedTile::NotAFile, ""},
    };
    const fs::path folder = ScratchDir("tiles");
    for (const Case& c : cases)
        c.make(folder / c.file);
    TileCache cache(folder.string());
    std::string said;
    {
        StdoutCapture out;
        ASSERT_TRUE(cache.Connect("W", 40, 200));
        said = out.Text();
    }
    auto refused = cache.RefusedTileReasons("W");
    std::sort(refused.begin(), refused.end());
    std::vector<std::pair<std::string, RefusedTile>> expected;
    for (const Case& c : cases)
        if (c.refused) {
            expected.emplace_back(c.file, c.why);
            EXPECT_NE(said.find(std::string(c.file) + ": " + c.said), std::string::npos) << said;
        }
    EXPECT_EQ(refused, expected);
    EXPECT_EQ(cache.GetCell("W", 0, 0), "kept");
    EXPECT_EQ(cache.GetCell("W", 5 * 40, 0), std::string(1000, '\0')) << "zeros within the bound read as a tile";

    // Reads of the refused tiles say nothing, once or many times over: a
    // cell's, a rectangle's (a copy, a chart's series) and the shown tiles'
    // the worksheet pane asks for on its first frame.
    StdoutCapture reads;
    const std::vector<std::pair<int64_t, int64_t>> shown = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    for (int i = 0; i < 15; ++i) {
        for (int column : {40, 80, 120, 160})
            EXPECT_EQ(cache.GetCell("W", column, i), "");
        const Blocks::CellGrid block = cache.GetCells("W", 0, 0, 199, 9);
        ASSERT_EQ(block.size(), 10u);
        EXPECT_EQ(block[0][0], "kept");
        EXPECT_EQ(block[0][41], "");
        std::vector<Blocks::CellGrid> tiles;
        cache.GetOrLoadTiles("W", shown, tiles);
        ASSERT_EQ(tiles.size(), shown.size());
        EXPECT_EQ(tiles[0][0][0], "kept");
        EXPECT_EQ(tiles[1], TileCache::MakeBlankTile(40, 200)) << "a refused tile shows blank";
        Blocks::CellGrid one;
        cache.GetOrLoadTile("W", 2, 0, one);
        EXPECT_EQ(one, TileCache::MakeBlankTile(40, 200));
    }
    // A value typed there cannot be kept: said, with the file's name.
    cache.SetCell("W", 41, 3, "typed");
    EXPECT_EQ(reads.Text(), "An edit of W could not be stored: W_1_0.tile was left unread when the project opened\n");
    EXPECT_EQ(cache.GetCell("W", 41, 3), "");
    ASSERT_TRUE(cache.SaveTiles());
    EXPECT_TRUE(fs::is_directory(folder / "W_1_0.tile"));
    EXPECT_EQ(fs::file_size(folder / "W_4_0.tile"), Blocks::kMaxTileBytes + 1) << "left as it was";
}

// A tile whose text would be larger than a tile can be is not written: its
// edits stay in memory for a later save and the user is told why.
TEST(TileSaveTest, ATileLargerThanATileCanBeIsNotWritten)
{
    const fs::path folder = ScratchDir("tiles");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("W", 2, 2));
    // With its separators the tile's text is one byte too long.
    cache.SetCell("W", 0, 0, std::string(Blocks::kMaxTileBytes - 2, 'x'));
    StdoutCapture out;
    EXPECT_FALSE(cache.SaveTiles());
    EXPECT_NE(out.Text().find("more than the 268435456 a tile can hold"), std::string::npos) << out.Text().substr(0, 400);
    EXPECT_FALSE(fs::exists(folder / "W_0_0.tile"));
    EXPECT_FALSE(fs::exists(folder / "W_0_0.tile.tmp"));
    EXPECT_TRUE(cache.HasModifiedTiles()) << "the edits wait for the next save";
    cache.SetCell("W", 0, 0, "small");
    EXPECT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(folder / "W_0_0.tile"), std::string("small\x14\x11\x14", 8));
}

// The tiles a walk over a block visits: every one of the block while they
// are few beside the tiles there are, else those that exist, within the
// sheet's highest indices.
TEST(TileConnectTest, AWalkOverABlockVisitsTheTilesThatExistWhenTheBlockIsVast)
{
    const fs::path folder = ScratchDir("tiles");
    for (const char* name : {"W_0_0.tile", "W_3_1.tile", "W_24999_49999.tile"})
        WriteFile(folder / name, "x");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("W", 40, 200));
    const Blocks::TileCache::SheetRef data = cache.GetSheetData("W");
    ASSERT_TRUE(data);
    using Tiles = std::vector<Cell>;
    EXPECT_EQ(data->TilesInBlock(0, 0, 999999, 9999999), (Tiles{{0, 0}, {3, 1}, {24999, 49999}}));
    EXPECT_EQ(data->TilesInBlock(100, 0, 999999, 9999999), (Tiles{{3, 1}, {24999, 49999}}));
    // A small block: every tile of it, in column then row order.
    EXPECT_EQ(data->TilesInBlock(0, 0, 79, 399), (Tiles{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // Past the highest indices there is nothing to visit.
    EXPECT_TRUE(data->TilesInBlock(1000000, 0, 2000000, 10).empty());
}

TEST(TileConnectTest, AnotherTileSizeSavesUnsavedCellsFirst)
{
    const fs::path folder = ScratchDir("tiles");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 2, 2));
    cache.SetCell("S", 1, 1, "kept");
    ASSERT_TRUE(cache.Connect("S", 2, 2)); // same size: tiles stay
    EXPECT_EQ(cache.GetCell("S", 1, 1), "kept");
    ASSERT_TRUE(cache.Connect("S", 4, 4));
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), std::string("\x14\x11\x14kept", 7));
    // Back at the size the file was written with, the cell is there.
    ASSERT_TRUE(cache.Connect("S", 2, 2));
    EXPECT_EQ(cache.GetCell("S", 1, 1), "kept");

    // When the save fails the sheet keeps its tiles and its old size.
    cache.SetCell("S", 0, 0, "unsaved");
    fs::create_directory(folder / "S_0_0.tile.tmp");
    StdoutCapture out;
    EXPECT_FALSE(cache.Connect("S", 4, 4));
    EXPECT_NE(out.Text().find("TileCache::SaveTile - Failed to create new file: "), std::string::npos);
    EXPECT_EQ(cache.GetSheetSizes("S"), Cell(2, 2));
    EXPECT_EQ(cache.GetCell("S", 0, 0), "unsaved");
}

TEST(TileSaveTest, FailedSaveKeepsTheTileForTheNextSave)
{
    const fs::path folder = ScratchDir("tiles");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 2, 2));
    cache.SetCell("S", 0, 0, "old");
    ASSERT_TRUE(cache.SaveTiles());
    cache.SetCell("S", 0, 0, "new");
    // The temporary file cannot be made: the old file must survive whole.
    fs::create_directory(folder / "S_0_0.tile.tmp");
    {
        StdoutCapture out;
        EXPECT_FALSE(cache.SaveTiles());
        EXPECT_NE(out.Text().find("TileCache::SaveTile - Failed to create new file: " +
                                  (folder / "S_0_0.tile").string()),
                  std::string::npos);
    }
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), std::string("old\x14\x11\x14", 6));
    EXPECT_TRUE(cache.GetSheetData("S")->FindTile(0, 0)->Modified);
    fs::remove(folder / "S_0_0.tile.tmp");
    EXPECT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), std::string("new\x14\x11\x14", 6));
    EXPECT_FALSE(fs::exists(folder / "S_0_0.tile.tmp"));
    EXPECT_FALSE(cache.GetSheetData("S")->FindTile(0, 0)->Modified);

    // SaveSheet reports the same way.
    cache.SetCell("S", 0, 0, "again");
    fs::create_directory(folder / "S_0_0.tile.tmp");
    {
        StdoutCapture out;
        EXPECT_FALSE(cache.SaveSheet("S"));
    }
    fs::remove(folder / "S_0_0.tile.tmp");
    EXPECT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(folder / "S_0_0.tile"), std::string("again\x14\x11\x14", 8));
}

// A save writes its tiles together: every tile that could be written reads
// back whole, one whose temporary file cannot be made keeps its old file
// whole and stays modified, and no temporary file is left behind.
void SaveTogetherKeepingAFailedTile()
{
    const fs::path folder = ScratchDir("tiles");
    auto text = [](int64_t c, int64_t r, const std::string& round) {
        return round + std::to_string(c) + ":" + std::to_string(r) + (c % 3 == 0 ? "\x13" "A1+1" : "");
    };
    auto fill = [&](TileCache& cache, const std::string& round) {
        for (int64_t r = 0; r < 9; ++r)
            for (int64_t c = 0; c < 7; ++c)
                if ((r + c) % 4 != 0)
                    cache.SetCell("S", c, r, text(c, r, round));
    };
    auto expectCells = [&](const std::string& round, Cell oldTile, const std::string& oldRound) {
        TileCache reopened(folder.string());
        ASSERT_TRUE(reopened.Connect("S", 2, 3));
        for (int64_t r = 0; r < 9; ++r)
            for (int64_t c = 0; c < 7; ++c) {
                const bool old = Cell(c / 2, r / 3) == oldTile;
                EXPECT_EQ(reopened.GetCell("S", c, r), (r + c) % 4 != 0 ? text(c, r, old ? oldRound : round) : "")
                    << c << "," << r;
            }
    };
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 2, 3));
    fill(cache, "first ");
    ASSERT_TRUE(cache.SaveTiles());
    expectCells("first ", Cell(-1, -1), "");

    fill(cache, "second ");
    fs::create_directory(folder / "S_1_2.tile.tmp");
    {
        StdoutCapture out;
        EXPECT_FALSE(cache.SaveTiles());
        EXPECT_NE(out.Text().find((folder / "S_1_2.tile").string()), std::string::npos);
        EXPECT_EQ(out.Text().find((folder / "S_0_0.tile").string()), std::string::npos);
    }
    expectCells("second ", Cell(1, 2), "first ");
    EXPECT_TRUE(cache.GetSheetData("S")->FindTile(1, 2)->Modified);
    EXPECT_FALSE(cache.GetSheetData("S")->FindTile(0, 0)->Modified);
    EXPECT_TRUE(cache.HasModifiedTiles());
    size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        temporaries += entry.path().extension() == ".tmp";
    EXPECT_EQ(temporaries, 1u); // the blocking folder only

    fs::remove(folder / "S_1_2.tile.tmp");
    EXPECT_TRUE(cache.SaveSheet("S"));
    EXPECT_FALSE(cache.HasModifiedTiles());
    expectCells("second ", Cell(-1, -1), "");
}

TEST(TileSaveTest, TilesSavedTogetherReadBackAndAFailedOneKeepsItsOldFile)
{
    SaveTogetherKeepingAFailedTile();
}

// The same with the pool's workers writing tiles beside the calling thread.
TEST(TileSaveTest, TilesSavedOnWorkersReadBackAndAFailedOneKeepsItsOldFile)
{
    ch_ThreadPool pool(4);
    const PoolScope scope(&pool);
    SaveTogetherKeepingAFailedTile();
}

// The files of a save are renamed into place on the workers too: over more
// tiles than one write takes, each new file replaces its old one, and one
// whose rename fails (a folder stands at its name) is reported, keeps its
// cells for the next save and leaves no temporary file.
TEST(TileSaveTest, RenamesOnWorkersReplaceEveryOldFileAndAFailedOneStaysModified)
{
    ch_ThreadPool pool(4);
    const PoolScope scope(&pool);
    const fs::path folder = ScratchDir("tiles");
    constexpr int64_t kSide = 10; // 100 tiles of one cell
    auto fill = [](TileCache& cache, const std::string& round) {
        for (int64_t r = 0; r < kSide; ++r)
            for (int64_t c = 0; c < kSide; ++c)
                cache.SetCell("S", c, r, round + std::to_string(c * 100 + r));
    };
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 1, 1));
    fill(cache, "first ");
    ASSERT_TRUE(cache.SaveTiles());
    fill(cache, "second ");
    const fs::path blocked = folder / "S_3_4.tile";
    fs::remove(blocked);
    fs::create_directory(blocked);
    WriteFile(blocked / "inside", "x"); // a folder with something in it cannot be renamed over
    {
        StdoutCapture out;
        EXPECT_FALSE(cache.SaveTiles());
        EXPECT_NE(out.Text().find(blocked.string()), std::string::npos);
        EXPECT_EQ(out.Text().find((folder / "S_4_3.tile").string()), std::string::npos);
    }
    EXPECT_TRUE(cache.GetSheetData("S")->FindTile(3, 4)->Modified);
    EXPECT_FALSE(cache.GetSheetData("S")->FindTile(4, 3)->Modified);
    size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        temporaries += entry.path().extension() == ".tmp";
    EXPECT_EQ(temporaries, 0u);
    for (int64_t r = 0; r < kSide; ++r)
        for (int64_t c = 0; c < kSide; ++c)
            if (Cell(c, r) != Cell(3, 4))
                EXPECT_EQ(ReadFile(folder / ("S_" + std::to_string(c) + "_" + std::to_string(r) + ".tile")),
                          "second " + std::to_string(c * 100 + r))
                    << c << "," << r;

    fs::remove_all(blocked);
    EXPECT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(blocked), "second 304");
    EXPECT_FALSE(cache.HasModifiedTiles());
}

// A tile file that cannot be read is never taken for a blank tile, which the
// next save would write over it.
TEST(TileLoadTest, UnreadableTileFileIsAnErrorNotABlankTile)
{
    const fs::path folder = ScratchDir("tiles");
    fs::create_directory(folder / "S_0_0.tile");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 2, 2));
    // Made after the sheet was connected: found only by the read.
    ASSERT_EQ(::mkfifo((folder / "S_0_1.tile").c_str(), 0644), 0); // never opened for writing
    StdoutCapture out;
    const TileCache::SheetRef sheet = cache.GetSheetData("S");
    EXPECT_EQ(cache.LoadTile(*sheet, 0, 0, true), nullptr);
    EXPECT_EQ(cache.LoadTile(*sheet, 0, 1, true), nullptr);
    const std::string said = out.Text();
    EXPECT_NE(said.find("An edit of S could not be stored: S_0_0.tile was left unread"), std::string::npos) << said;
    EXPECT_NE(said.find("TileCache::LoadTile failed to open file"), std::string::npos) << said;
    EXPECT_NE(said.find("An edit of S could not be stored: S_0_1.tile cannot be read as a tile"), std::string::npos)
        << said;
    // A tile without any file is made blank.
    ASSERT_NE(cache.LoadTile(*sheet, 1, 0, true), nullptr);
    EXPECT_EQ(cache.LoadTile(*sheet, 2, 0, false), nullptr);
}

// A whole sheet's tiles read at once on the pool's workers: each from its
// file cell for cell, or blank, or null as LoadTile gives it.
TEST(TileLoadTest, TilesReadTogetherAreTheTilesReadOneByOne)
{
    ch_ThreadPool pool(4);
    const PoolScope scope(&pool);
    const fs::path folder = ScratchDir("tiles");
    std::vector<std::pair<int64_t, int64_t>> tiles;
    for (int64_t c = 0; c < 6; ++c)
        for (int64_t r = 0; r < 5; ++r) {
            tiles.emplace_back(c, r);
            if (c == 5)
                continue; // no file
            CellGrid grid = TileCache::MakeBlankTile(3, 2);
            grid[r % 2][c % 3] = "t" + std::to_string(c) + "," + std::to_string(r);
            WriteFile(folder / (TileCache::MakeTileName("S", c, r) + ".tile"), TileCache::TileText(grid));
        }
    fs::remove(folder / "S_2_3.tile");
    fs::create_directory(folder / "S_2_3.tile"); // cannot be read
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 3, 2));
    TileCache one(folder.string());
    ASSERT_TRUE(one.Connect("S", 3, 2));
    const TileCache::SheetRef sheet = cache.GetSheetData("S");
    const TileCache::SheetRef oneSheet = one.GetSheetData("S");
    for (const bool create : {false, true}) {
        std::vector<Blocks::TileData*> loaded, alones;
        {
            StdoutCapture out; // the unreadable tile's message
            loaded = cache.LoadTiles(*sheet, tiles, create);
            for (const auto& [c, r] : tiles)
                alones.push_back(one.LoadTile(*oneSheet, c, r, create));
        }
        ASSERT_EQ(loaded.size(), tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            const auto [c, r] = tiles[i];
            Blocks::TileData* alone = alones[i];
            ASSERT_EQ(loaded[i] == nullptr, alone == nullptr) << c << "," << r << " create " << create;
            if (alone)
                EXPECT_EQ(loaded[i]->Cells, alone->Cells) << c << "," << r;
        }
        EXPECT_EQ(loaded[2 * 5 + 3], nullptr);
        EXPECT_EQ(loaded[5 * 5] != nullptr, create);
    }
    EXPECT_EQ(cache.GetCell("S", 4, 7), "t1,3");
}

TEST(TileSaveTest, SavesOnlyConnectedModifiedTiles)
{
    const fs::path folder = ScratchDir("tiles");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("A", 2, 2));
    ASSERT_TRUE(cache.Connect("B", 2, 2));
    cache.SetCell("A", 0, 0, "a");
    cache.SetCell("B", 0, 0, "b");
    std::vector<CellGrid> grids;
    cache.GetOrLoadTiles("A", {{0, 0}, {5, 3}}, grids); // a read creates a blank tile, unmodified
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[1], TileCache::MakeBlankTile(2, 2));
    EXPECT_EQ(cache.GetTileDim("A"), Cell(6, 4));
    cache.RemoveSheet("B");
    EXPECT_TRUE(cache.SaveTiles());
    EXPECT_TRUE(fs::exists(folder / "A_0_0.tile"));
    EXPECT_FALSE(fs::exists(folder / "A_5_3.tile"));
    EXPECT_FALSE(fs::exists(folder / "B_0_0.tile"));
    EXPECT_EQ(cache.GetCell("B", 0, 0), "#REF!");
}

// Within a save of many files the tiles replace their files only with the
// rest of the save: a save that replaces nothing keeps them modified, and
// the next save writes them.
TEST(TileSaveTest, TilesOfASaveThatReplacesNothingStayModified)
{
    const fs::path project = ScratchDir("tiles");
    const fs::path folder = project / "Sheets_Work";
    fs::create_directories(folder);
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("A", 2, 2));
    cache.SetCell("A", 0, 0, "old");
    ASSERT_TRUE(cache.SaveTiles());
    const std::string before = ReadFile(folder / "A_0_0.tile");
    cache.SetCell("A", 0, 0, "new");
    cache.SetCell("A", 3, 3, "far");
    {
        FSSaveJournal journal(project / "Save.journal", project);
        EXPECT_TRUE(cache.SaveTiles());
        EXPECT_EQ(ReadFile(folder / "A_0_0.tile"), before) << "staged until the save commits";
        std::string error;
        EXPECT_FALSE(FSWriteFileAtomically(project / "Missing" / "Settings.ptvo", "x", error));
        EXPECT_FALSE(journal.Commit());
    }
    EXPECT_EQ(ReadFile(folder / "A_0_0.tile"), before);
    EXPECT_FALSE(fs::exists(folder / "A_1_1.tile"));
    EXPECT_TRUE(cache.HasModifiedTiles());
    {
        FSSaveJournal journal(project / "Save.journal", project);
        EXPECT_TRUE(cache.SaveTiles());
        EXPECT_TRUE(journal.Commit());
    }
    EXPECT_FALSE(cache.HasModifiedTiles());
    EXPECT_NE(ReadFile(folder / "A_0_0.tile"), before);
    EXPECT_TRUE(fs::exists(folder / "A_1_1.tile"));
    EXPECT_FALSE(fs::exists(project / "Save.journal"));
}

TEST(TileSaveTest, SheetNamesNeverLeaveTheFolder)
{
    const fs::path root = ScratchDir("tiles");
    const fs::path folder = root / "Sheets_Work";
    fs::create_directory(folder);
    TileCache cache(folder.string());
    WriteFile(root / "evil_0_0.tile", "secret");
    for (const std::string& name : std::vector<std::string>{"../evil", "a/b", "", "..", std::string("x\0y", 3)}) {
        StdoutCapture out;
        EXPECT_FALSE(cache.Connect(name, 2, 2)) << name;
        cache.SetCell(name, 0, 0, "x");
        EXPECT_EQ(cache.GetCell(name, 0, 0), "#REF!");
    }
    ASSERT_TRUE(cache.Connect("ok", 2, 2));
    cache.SetCell("ok", 0, 0, "v");
    {
        StdoutCapture out;
        cache.RenameSheet("ok", "../moved");
    }
    EXPECT_EQ(cache.GetCell("ok", 0, 0), "v");
    EXPECT_TRUE(cache.SaveTiles());
    EXPECT_EQ(ReadFile(root / "evil_0_0.tile"), "secret");
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_TRUE(entry.path() == folder || entry.path() == root / "evil_0_0.tile") << entry.path();
}

TEST(TileSheetTest, RenameMovesPendingSavesAndRewritesOtherSheets)
{
    // The follow-ups run on the pool's ordered thread, one worker job per sheet.
    ch_ThreadPool pool(3);
    SetTPOOL(&pool);
    struct Unset {
        ~Unset() { SetTPOOL(nullptr); }
    } unset;
    const fs::path folder = ScratchDir("tiles");
    TileCache cache(folder.string());
    // A reference rewrite as the formula library gives it, reduced to a
    // text replacement for this test.
    cache.Links.SheetLinkRename = [](const std::string& cell, const std::string& from, const std::string& to) {
        std::string out = cell;
        const size_t at = out.find(from + "!");
        if (at != std::string::npos)
            out.replace(at, from.size(), to);
        return out;
    };
    cache.Links.SheetLinkDelete = [](const std::string& cell, const std::string& sheet) {
        return cell.find(sheet + "!") == std::string::npos ? cell : std::string("\x13#REF!");
    };
    ASSERT_TRUE(cache.Connect("Sheet1", 2, 2));
    ASSERT_TRUE(cache.Connect("Sheet2", 2, 2));
    ASSERT_TRUE(cache.Connect("Sheet3", 2, 2));
    cache.SetCell("Sheet1", 0, 0, "\x13Sheet2!A1+1");
    cache.SetCell("Sheet1", 1, 0, "\x13Sheet3!A1");
    cache.SetCell("Sheet2", 0, 0, "\x13Sheet2!B2");
    cache.RenameSheet("Sheet2", "Data");
    cache.WaitForFollowUps();
    EXPECT_EQ(cache.GetCell("Sheet1", 0, 0), "\x13" "Data!A1+1");
    EXPECT_EQ(cache.GetCell("Data", 0, 0), "\x13" "Data!B2"); // its own references to itself follow too
    EXPECT_EQ(cache.GetCell("Sheet2", 0, 0), "#REF!");
    ASSERT_TRUE(cache.SaveTiles());
    EXPECT_TRUE(fs::exists(folder / "Data_0_0.tile"));
    EXPECT_FALSE(fs::exists(folder / "Sheet2_0_0.tile"));

    cache.RemoveSheet("Sheet3");
    cache.WaitForFollowUps();
    EXPECT_EQ(cache.GetCell("Sheet1", 1, 0), "\x13#REF!");
}

TEST(TileActionTest, NamedActionsShareAFlagUntilTheLastEnds)
{
    TileCache cache;
    std::atomic<bool>* first = cache.AddAction("fmt");
    std::atomic<bool>* second = cache.AddAction("fmt");
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->load());
    cache.AbortAction("fmt");
    EXPECT_FALSE(second->load());
    cache.RemoveAction("fmt", first);
    // Still registered for the second run: a third run joins the aborted flag.
    std::atomic<bool>* third = cache.AddAction("fmt");
    EXPECT_EQ(third, second);
    EXPECT_FALSE(third->load());
    cache.RemoveAction("fmt", second);
    cache.RemoveAction("fmt", third);
    std::atomic<bool>* fresh = cache.AddAction("fmt");
    EXPECT_TRUE(fresh->load());
    cache.RemoveAction("fmt", fresh);
    cache.AbortAction("fmt"); // ended: nothing happens

    std::atomic<bool>* mine = cache.AddAction("");
    std::atomic<bool>* other = cache.AddAction("");
    EXPECT_NE(mine, other);
    cache.AbortAction("");
    EXPECT_TRUE(mine->load());
    cache.RemoveAction("", mine);
    cache.RemoveAction("", other);
}

TEST(TileCacheInitTest, AnotherFolderDropsEverySheet)
{
    const fs::path a = ScratchDir("tiles");
    const fs::path b = ScratchDir("tiles");
    TileCache cache(a.string());
    ASSERT_TRUE(cache.Connect("S", 2, 2));
    cache.SetCell("S", 0, 0, "x");
    cache.Init(a.string());
    EXPECT_EQ(cache.GetCell("S", 0, 0), "x");
    cache.Init(b.string());
    EXPECT_EQ(cache.GetCell("S", 0, 0), "#REF!");
    EXPECT_EQ(cache.Folder(), b.string());
}

} // namespace
