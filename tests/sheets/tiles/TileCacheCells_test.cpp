// Cells through the tile store: single reads and writes, searches, listed
// columns and rows, rectangles with recalculation queueing, merged blocks,
// typed entry, and reads from many threads while one thread writes and saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/CellParser.h"
#include "data/values/FormatCode.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/SheetFormula.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using Blocks::CellGrid;
using Blocks::CellParser;
using Blocks::TileCache;
using tarvo::test::ScratchDir;

namespace {

using Cell = std::pair<int64_t, int64_t>;

// A store on a scratch folder with sheet "S" of 3 x 2 tiles (3 columns, 2 rows
// a tile) and a log of what it hands to the recalculation graph.
struct CellsFixture : ::testing::Test {
    // Declared ahead of cache because members are initialised in declaration order and the store
    // is built from this path.
    fs::path folder = ScratchDir("tiles");
    TileCache cache{folder.string()};
    // One line per callback, in call order, such as "eval S 2,1", so a test can check the sequence
    // as well as the set of calls.
    std::vector<std::string> graph;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may use sheet "S"
        // without checking that it exists.
        ASSERT_TRUE(cache.Connect("S", 3, 2));
        cache.Links.RemoveFromCoordMap = [this](const std::string& s, int64_t c, int64_t r) {
            graph.push_back("remove " + s + " " + std::to_string(c) + "," + std::to_string(r));
        };
        cache.Links.AddToEval = [this](const std::string& s, int64_t c, int64_t r) {
            graph.push_back("eval " + s + " " + std::to_string(c) + "," + std::to_string(r));
        };
        cache.Links.AddDepToEval = [this](const std::string& s, int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
            graph.push_back("deps " + s + " " + std::to_string(c0) + "," + std::to_string(r0) + ":" +
                            std::to_string(c1) + "," + std::to_string(r1));
        };
    }
    // Counts the tiles held for "S", not the tiles its extent covers: a lone cell at 7,5 gives 1
    // here although the sheet then spans 3 x 3 tiles.
    size_t TilesInMemory() { return cache.GetSheetData("S")->Tiles().size(); }
};

TEST_F(CellsFixture, SingleCellReads)
{
    // An unknown sheet and a negative position give the same error text, while a position that
    // merely has no tile reads as empty. The count below shows that such reads create nothing.
    EXPECT_EQ(cache.GetCell("Nope", 0, 0), "#REF!");
    EXPECT_EQ(cache.GetCell("S", -1, 0), "#REF!");
    EXPECT_STREQ(cache.GetCellChars("S", 0, -1), "#REF!");
    EXPECT_EQ(cache.GetCell("S", 4, 3), "");
    EXPECT_STREQ(cache.GetCellChars("S", 4, 3), "");
    EXPECT_EQ(TilesInMemory(), 0u);
    // The literal is split after \x13 because a hex escape takes every hex digit that follows;
    // joined up, the A and 1 of "A1" would become part of the escape.
    cache.SetCell("S", 4, 3, "12\x13" "A1*2");
    // GetCellValue cuts at the first separator and GetCellChars gives the whole cell string. A
    // cell with no separator, as "plain" below, is all value.
    EXPECT_EQ(cache.GetCellValue("S", 4, 3), "12");
    EXPECT_STREQ(cache.GetCellChars("S", 4, 3), "12\x13" "A1*2");
    cache.SetCell("S", 5, 3, "plain");
    EXPECT_EQ(cache.GetCellValue("S", 5, 3), "plain");
    EXPECT_EQ(cache.GetCellValue("Nope", 0, 0), "#REF!");
}

TEST_F(CellsFixture, SetCellCreatesTilesOnlyForText)
{
    // Empty text for a tile that does not exist is dropped, and so is text at a negative position.
    // Only the third write, with text at a valid position, makes a tile.
    cache.SetCell("S", 7, 5, "");
    EXPECT_EQ(TilesInMemory(), 0u);
    cache.SetCell("S", -1, 0, "x");
    EXPECT_EQ(TilesInMemory(), 0u);
    cache.SetCell("S", 7, 5, "x");
    EXPECT_EQ(TilesInMemory(), 1u);
    // The extent is counted in whole tiles: column 7 lies in tile 7/3 = 2 and row 5 in tile 5/2 =
    // 2, so 3 x 3 tiles give 9 columns and 6 rows.
    EXPECT_EQ(cache.GetSheetDim("S"), Cell(9, 6));
    ASSERT_TRUE(cache.SaveTiles());
    EXPECT_TRUE(fs::exists(folder / "S_2_2.tile"));
}

TEST_F(CellsFixture, SetCellValueKeepsFormulaStyleAndCode)
{
    const std::string s = std::string(1, CellParser::Separator);
    // A cell string has up to five parts split by the separator: value, formula, style, format
    // code and display text. This one starts with the separator, so its value is empty.
    cache.SetCell("S", 0, 0, s + "A1*2" + s + "B" + s + "0.00" + s + "old");
    // With a format code in the cell, the display text is made from the value and that code. The
    // caller's text and the old one are both dropped, so 3 under 0.00 shows 3.00.
    cache.SetCellValue("S", 0, 0, "3", "ignored");
    FormatCode code;
    std::string shown;
    code.ApplyFormat("3", "0.00", shown);
    EXPECT_EQ(cache.GetCell("S", 0, 0), "3" + s + "A1*2" + s + "B" + s + "0.00" + s + shown);
    EXPECT_EQ(shown, "3.00");

    cache.SetCell("S", 1, 0, s + "A1+1");
    cache.SetCellValue("S", 1, 0, "#CYCLE!", "");
    // With no display text to store, nothing follows the formula: the cell does not get separators
    // for empty trailing parts.
    EXPECT_EQ(cache.GetCell("S", 1, 0), "#CYCLE!" + s + "A1+1");
    cache.SetCell("S", 2, 0, s + "A1+1");
    cache.SetCellValue("S", 2, 0, "2.5", "2.5");
    // Display text is the fifth part, so the empty style and format code still need their
    // separators: three stand between the formula and the text.
    EXPECT_EQ(cache.GetCell("S", 2, 0), "2.5" + s + "A1+1" + s + s + s + "2.5");

    cache.SetCell("S", 0, 1, "bare");
    cache.SetCellValue("S", 0, 1, "9", "nine");
    // A cell with no formula, style or code stays a bare value, and the display text "nine" is not
    // stored.
    EXPECT_EQ(cache.GetCell("S", 0, 1), "9");
    cache.SetCellValue("S", 8, 8, "", "x"); // no tile and no value: nothing
    // The earlier writes at 0,0, 1,0, 2,0 and 0,1 share the first tile of 3 x 2 cells, so one tile
    // is the full count.
    EXPECT_EQ(TilesInMemory(), 1u);
}

// Value writes into cells of each shape. Stable: the same write again finds
// the cell holding what it gives (a value whose separators the store
// replaces does not).
struct ValueWriteCase {
    const char* name;
    std::string cell;
    std::string value;
    std::string display;
    bool stable = true;
};

// Shared by two tests that pick entries by position: entries 0 and 2 have their results spelled
// out in one, and entry 3 is changed in the other. Add new cases at the end, or adjust those
// indexes.
std::vector<ValueWriteCase> ValueWriteCases()
{
    const std::string s = std::string(1, CellParser::Separator);
    return {
        {"bare value", "old", "7", ""},
        {"empty cell", "", "7", "seven"},
        {"value and formula", "5" + s + "A1+1", "6", ""},
        {"display replaced", "5" + s + "A1/3" + s + s + s + "1.6", "0.333333333", "0.333333"},
        {"display dropped with its separators", "5" + s + "A1/3" + s + s + s + "1.6", "2", ""},
        {"style kept", "1" + s + "B1" + s + "Bold", "2", "2"},
        {"format code applies", s + "A1*2" + s + "B" + s + "0.00" + s + "old", "3", "ignored"},
        {"trailing empty parts dropped", "1" + s + "B1" + s + s, "4", ""},
        {"parts past the fifth ignored", "1" + s + "B1" + s + "x" + s + s + "d" + s + "extra", "5", "d"},
        {"separator in the value replaced", "1" + s + "B1", "a" + s + "b", "", false},
        {"tile separators replaced", "1" + s + "B1", "a\x11" "b\x14" "c", "", false},
        {"empty value keeps the formula", "1" + s + "B1", "", ""},
    };
}

TEST_F(CellsFixture, SetCellValuesWritesWhatSetCellValueWrites)
{
    // Each starting cell is written once by SetCellValue and once in a batch
    // (on a second sheet); the two stores must hold the same strings.
    const std::string s = std::string(1, CellParser::Separator);
    const std::vector<ValueWriteCase> cases = ValueWriteCases();
    // The second sheet has the same tile size, so a position falls into the same tile on both and
    // only the way of writing differs.
    ASSERT_TRUE(cache.Connect("T", 3, 2));
    std::vector<Blocks::CellValueWrite> writes;
    int64_t row = 0;
    for (const ValueWriteCase& c : cases) {
        // Two cases per tile row, so the batch crosses tiles and revisits none.
        const int64_t column = row % 2 == 0 ? 0 : 4;
        // Both sheets get the same starting string, since the result of a value write depends on
        // the parts the cell already holds.
        cache.SetCell("S", column, row, c.cell);
        cache.SetCell("T", column, row, c.cell);
        cache.SetCellValue("S", column, row, c.value, c.display);
        writes.push_back(Blocks::CellValueWrite{column, row, c.value, c.display});
        ++row;
    }
    writes.push_back(Blocks::CellValueWrite{-1, 0, "lost", ""}); // outside the sheet: skipped
    // Saving clears the flags left by the setup writes. Without it the check after the batch would
    // pass even if the batch flagged nothing.
    cache.SaveTiles();
    EXPECT_FALSE(cache.HasModifiedTiles());
    cache.SetCellValues("T", writes);
    EXPECT_TRUE(cache.HasModifiedTiles());
    row = 0;
    for (const ValueWriteCase& c : cases) {
        const int64_t column = row % 2 == 0 ? 0 : 4;
        EXPECT_EQ(cache.GetCell("T", column, row), cache.GetCell("S", column, row)) << c.name;
        ++row;
    }
    // Comparing the sheets shows only that both ways agree. These two fixed results, from cases 0
    // and 2 in column 0, would catch both being wrong alike.
    EXPECT_EQ(cache.GetCell("T", 0, 0), "7");
    EXPECT_EQ(cache.GetCell("T", 0, 2), "6" + s + "A1+1");

    // Every tile the batch wrote is saved with it.
    ASSERT_TRUE(cache.SaveTiles());
    // A second store on the same folder has none of the first one's tiles in memory, so what it
    // returns must come from the saved files.
    TileCache reread{folder.string()};
    ASSERT_TRUE(reread.Connect("T", 3, 2));
    for (int64_t r = 0; r < row; ++r)
        EXPECT_EQ(reread.GetCell("T", r % 2 == 0 ? 0 : 4, r), cache.GetCell("T", r % 2 == 0 ? 0 : 4, r)) << r;

    // An empty value makes no tile; a later value in the same tile does.
    cache.SetCellValues("T", {Blocks::CellValueWrite{0, 40, "", ""}, Blocks::CellValueWrite{1, 40, "x", ""}});
    // Columns 0 and 1 of row 40 are in one tile, so the skipped empty write must not make the
    // batch pass over the rest of that tile.
    EXPECT_EQ(cache.GetCell("T", 1, 40), "x");
    cache.SetCellValues("Nope", writes); // an unknown sheet writes nothing
}

TEST_F(CellsFixture, AValueWrittenAgainEqualFlagsNoTile)
{
    // An evaluation that computes what the cells hold already (a project
    // opened and evaluated again) leaves every tile unflagged, so its save
    // writes nothing; one value that differs flags its tile alone.
    std::vector<ValueWriteCase> cases = ValueWriteCases();
    // The unstable cases sit behind the first four entries, so removing them leaves "display
    // replaced" at index 3, which the last part of this test relies on.
    std::erase_if(cases, [](const ValueWriteCase& c) { return !c.stable; });
    std::vector<Blocks::CellValueWrite> writes;
    int64_t row = 0;
    for (const ValueWriteCase& c : cases) {
        cache.SetCell("S", 0, row, c.cell);
        cache.SetCellValue("S", 0, row, c.value, c.display);
        writes.push_back(Blocks::CellValueWrite{0, row, c.value, c.display});
        ++row;
    }
    // The first round of writes flags tiles, so they are saved here and the flags start out clear
    // for the repeated writes.
    ASSERT_TRUE(cache.SaveTiles());
    ASSERT_FALSE(cache.HasModifiedTiles());
    // The strings as they stand after the first write. An unflagged tile alone would not show that
    // its text is unchanged, so both are compared.
    std::vector<std::string> held;
    for (int64_t r = 0; r < row; ++r)
        held.push_back(cache.GetCell("S", 0, r));

    row = 0;
    for (const ValueWriteCase& c : cases) {
        // Checked after each write rather than once at the end, so a failure names the case that
        // flagged a tile.
        cache.SetCellValue("S", 0, row, c.value, c.display);
        EXPECT_FALSE(cache.HasModifiedTiles()) << c.name;
        EXPECT_EQ(cache.GetCell("S", 0, row), held[static_cast<size_t>(row)]) << c.name;
        ++row;
    }
    cache.SetCellValues("S", writes);
    EXPECT_FALSE(cache.HasModifiedTiles());
    for (int64_t r = 0; r < row; ++r)
        EXPECT_EQ(cache.GetCell("S", 0, r), held[static_cast<size_t>(r)]) << cases[static_cast<size_t>(r)].name;

    // A changed value among equal ones flags its own tile only.
    writes[3].Value = "20";
    cache.SetCellValues("S", writes);
    ASSERT_TRUE(cache.HasModifiedTiles());
    EXPECT_TRUE(cache.GetSheetData("S")->FindTile(0, 1)->Modified);
    EXPECT_FALSE(cache.GetSheetData("S")->FindTile(0, 0)->Modified);
    EXPECT_FALSE(cache.GetSheetData("S")->FindTile(0, 2)->Modified);
}

TEST_F(CellsFixture, SetCellValueBesideAFormulaMovesItsTail)
{
    // A value written into a cell of value and formula: the formula moves
    // with the value's length, past the short-string size too, and a cell
    // holding a NUL byte ends there.
    const std::string s = std::string(1, CellParser::Separator);
    // Thirty characters, more than the inline buffer of the common std::string implementations, so
    // the cell's text has to move between inline and heap storage in the cases that use it.
    const std::string longValue = "123456789012345678901234567890";
    struct Case {
        const char* name;
        std::string cell;
        std::string value;
        std::string display;
        std::string expected;
    };
    // The strings with a NUL are built with an explicit length, as a plain literal would stop at
    // it. In "NUL in the value" the cell is read as "5" alone, so the formula behind the NUL is
    // gone after the write. The bytes EF BF BD in the last case are U+FFFD in UTF-8, which takes
    // the place of a separator inside a value.
    const Case cases[] = {
        {"longer value", "5" + s + "A1+1", "6789", "", "6789" + s + "A1+1"},
        {"shorter value", "123456" + s + "A1+1", "7", "", "7" + s + "A1+1"},
        {"value past the short size", "5" + s + "A100000+1", longValue, "", longValue + s + "A100000+1"},
        {"long value made short", longValue + s + "A1", "1", "", "1" + s + "A1"},
        {"same length", "12" + s + "A1", "34", "", "34" + s + "A1"},
        {"empty value", "1" + s + "B1", "", "", s + "B1"},
        {"trailing separator alone", "9" + s, "3", "", "3"},
        {"NUL in the value", std::string("5\0x", 3) + s + "A1", "7", "", "7"},
        {"NUL in the formula", "5" + s + "A1" + std::string("\0z", 2), "7", "", "7" + s + "A1"},
        {"display with a formula", "5" + s + "A1/3", "0.5", "0.5", "0.5" + s + "A1/3" + s + s + s + "0.5"},
        {"separator in the value", "5" + s + "A1", "a" + s + "b", "", "a\xEF\xBF\xBD" "b" + s + "A1"},
    };
    int64_t row = 0;
    for (const Case& c : cases) {
        // Each case runs twice from the same starting text, in column 0 by the single write and in
        // column 1 by a batch of one, so both must give the expected string.
        cache.SetCell("S", 0, row, c.cell);
        cache.SetCellValue("S", 0, row, c.value, c.display);
        EXPECT_EQ(cache.GetCell("S", 0, row), c.expected) << c.name;
        cache.SetCell("S", 1, row, c.cell);
        cache.SetCellValues("S", {Blocks::CellValueWrite{1, row, c.value, c.display}});
        EXPECT_EQ(cache.GetCell("S", 1, row), c.expected) << c.name << " (batch)";
        ++row;
    }
}

TEST_F(CellsFixture, FindCellWalksToTheEdges)
{
    // Extent: 2 tiles across (6 columns), 2 down (4 rows).
    cache.SetCell("S", 5, 3, "x");
    cache.SetCell("S", 1, 0, "hit");
    // Takes a non-const reference because that is the form of visitor passed to FindCell; it only
    // looks at the cell.
    const auto has = [](std::string& cell) { return CellParser::HasContent(cell); };
    struct Case {
        const char* name;
        int64_t col, row;
        int direction;
        Cell result;
    };
    // Directions are 0 right, 1 left, 2 down, 3 up. A search that runs out of cells returns the
    // position one step outside, column 6 or -1 here, but one that starts on the edge it is
    // heading for returns its start. Callers therefore cannot take an in-range result as a hit
    // without checking the cell.
    const Case cases[] = {
        {"right from the last column stays", 5, 0, 0, {5, 0}},
        {"right through empty cells reaches the extent", 2, 0, 0, {6, 0}},
        {"left finds the first hit", 4, 0, 1, {1, 0}},
        {"left from column 0 stays", 0, 2, 1, {0, 2}},
        {"left through empty cells gives -1", 3, 2, 1, {-1, 2}},
        {"down finds the hit", 5, 0, 2, {5, 3}},
        {"up through empty cells gives -1", 2, 3, 3, {2, -1}},
        {"down from the last row stays", 1, 3, 2, {1, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache.FindCell("S", c.col, c.row, c.direction, has), c.result) << c.name;
    // An unknown sheet gives back the starting position, not an error value.
    EXPECT_EQ(cache.FindCell("Nope", 3, 4, 0, has), Cell(3, 4));
}

TEST_F(CellsFixture, ListedColumnsAndRows)
{
    EXPECT_TRUE(cache.GetColumns("S", {0}).empty()); // no tiles: no rows
    EXPECT_TRUE(cache.GetRows("S", {}).empty());
    cache.SetCells("S", 0, 0, CellGrid{{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i", "j", "k", "l"}}, false);
    // Columns come back in the order asked, repeats included. The data has three rows but the
    // tiles cover four, hence the blank last row.
    EXPECT_EQ(cache.GetColumns("S", {3, 0, 3}),
              (CellGrid{{"d", "a", "d"}, {"h", "e", "h"}, {"l", "i", "l"}, {"", "", ""}}));
    // Rows are filled out to the tile extent too: four columns of data need two tiles, so each row
    // has six entries.
    EXPECT_EQ(cache.GetRows("S", {2, 0}), (CellGrid{{"i", "j", "k", "l", "", ""}, {"a", "b", "c", "d", "", ""}}));
    EXPECT_TRUE(cache.GetRows("Nope", {0}).empty());
}

TEST_F(CellsFixture, RectanglesAndQueueing)
{
    // An unknown sheet still gives a grid of the requested size, here 2 x 2 empty strings, so
    // callers can index it without a check.
    EXPECT_EQ(cache.GetCells("Nope", 1, 1, 2, 2), (CellGrid{{"", ""}, {"", ""}}));
    cache.SetCells("S", 2, 1, CellGrid{{"a", "b", "c"}, {"d", "e", "f"}}, true);
    // The block covers columns 2 to 4 and rows 1 to 2, and so touches four tiles. Each cell is
    // removed from the graph before it is queued, and the dependents are queued once for the whole
    // rectangle, after its last cell.
    EXPECT_EQ(graph, (std::vector<std::string>{
                         // tile (0,0) then (0,1), (1,0), (1,1); columns then rows inside each
                         "remove S 2,1", "eval S 2,1", "remove S 2,2", "eval S 2,2",
                         "remove S 3,1", "eval S 3,1", "remove S 4,1", "eval S 4,1",
                         "remove S 3,2", "eval S 3,2", "remove S 4,2", "eval S 4,2", "deps S 2,1:4,2"}));
    // Both corners are included and the result is indexed by row, then column: columns 1 to 4 give
    // four entries in each of the three rows.
    EXPECT_EQ(cache.GetCells("S", 1, 0, 4, 2),
              (CellGrid{{"", "", "", ""}, {"", "a", "b", "c"}, {"", "d", "e", "f"}}));
    graph.clear();
    cache.SetCells("S", 0, 0, CellGrid{{"x"}}, false);
    // An empty grid has no last corner, so even with queueing on it must not report a rectangle of
    // dependents.
    cache.SetCells("S", 0, 0, CellGrid{}, true);
    EXPECT_TRUE(graph.empty());
    ASSERT_TRUE(cache.SaveTiles());
    for (const char* name : {"S_0_0.tile", "S_0_1.tile", "S_1_0.tile", "S_1_1.tile"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

TEST_F(CellsFixture, ReadCellsVisitsTheNonEmptyCellsOfExistingTilesOnly)
{
    cache.SetCell("S", 0, 0, "a");
    cache.SetCell("S", 4, 3, "b");
    cache.SetCell("S", 5, 3, "c");
    cache.SetCell("S", 5, 3, ""); // emptied: not visited
    // Two tiles exist by now, the first and the one with 4,3. The count is compared again after
    // the reads, some of which cover places without a tile.
    const size_t tiles = TilesInMemory();
    auto read = [&](int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
        std::string seen;
        // Cells are added in the order visited, so the expected strings check order as well as
        // content.
        cache.ReadCells("S", c0, r0, c1, r1, [&](const std::string& cell, int64_t c, int64_t r) {
            seen += cell + "@" + std::to_string(c) + "," + std::to_string(r) + " ";
        });
        return seen;
    };
    // Bounds far past the sheet's end reach its last tile and no further.
    EXPECT_EQ(read(0, 0, int64_t{1} << 40, int64_t{1} << 40), "a@0,0 b@4,3 ");
    // Column 4 is inside this rectangle but row 3 is not, so the tile holding "b" is read and its
    // cell must still be left out.
    EXPECT_EQ(read(1, 0, 4, 2), "");
    EXPECT_EQ(read(4, 3, 4, 3), "b@4,3 ");
    // A negative start is cut to the sheet's first cell rather than rejected, unlike a single read
    // at a negative position.
    EXPECT_EQ(read(-5, -5, 0, 0), "a@0,0 ");
    EXPECT_EQ(read(3, 0, 2, 5), "") << "an empty rectangle";
    cache.ReadCells("Nope", 0, 0, 9, 9, [](const std::string&, int64_t, int64_t) { FAIL(); });
    EXPECT_EQ(TilesInMemory(), tiles) << "reading makes no tile";
}

// Read together on workers, a rectangle's cells are those a read on one
// thread visits, each once, with each tile's cells in row then column order;
// over a far tile only the tiles that exist are read, and none is made.
TEST_F(CellsFixture, ReadCellsTogetherVisitsWhatReadCellsVisits)
{
    ch_ThreadPool pool(4);
    SetTPOOL(&pool);
    // Declared after the pool so that it is destroyed first: the global pointer is cleared before
    // the pool it points to goes away, also when an assertion leaves the test early.
    struct Unset {
        ~Unset() { SetTPOOL(nullptr); }
    } unset;
    // Leaves out the cells where (r * 7 + c) is divisible by 3. That is a third of the 30 x 20
    // cells, so 400 remain, the number checked below.
    for (int64_t r = 0; r < 30; ++r)
        for (int64_t c = 0; c < 20; ++c)
            if ((r * 7 + c) % 3 != 0)
                cache.SetCell("S", c, r, std::to_string(c) + ":" + std::to_string(r));
    struct Rect {
        int64_t c0, r0, c1, r1;
    };
    // In turn: far past the end, across many tiles, one column, one row, a negative start, and
    // wholly outside. The 20 columns need 7 tiles, so the sheet ends at column 20 and a start at
    // 25 finds nothing.
    const Rect rects[] = {{0, 0, 1000, 1000}, {4, 5, 13, 22}, {2, 0, 2, 29}, {0, 17, 19, 17}, {-3, -3, 1, 1},
                          {25, 0, 30, 30}};
    auto both = [&](const Rect& rect) {
        std::vector<std::string> one;
        cache.ReadCells("S", rect.c0, rect.r0, rect.c1, rect.r1, [&](const std::string& cell, int64_t c, int64_t r) {
            one.push_back(cell + "@" + std::to_string(c) + "," + std::to_string(r));
        });
        // The visitor runs on several workers at once, so everything it changes, the list, the map
        // and the flag, is touched only under this lock.
        std::mutex guard;
        std::vector<std::string> together;
        std::map<Cell, Cell> lastInTile; // tile -> (row, column) last visited there
        bool ordered = true;
        cache.ReadCellsTogether("S", rect.c0, rect.r0, rect.c1, rect.r1,
                                [&](const std::string& cell, int64_t c, int64_t r) {
                                    std::lock_guard<std::mutex> lock(guard);
                                    together.push_back(cell + "@" + std::to_string(c) + "," + std::to_string(r));
                                    const Cell tile(c / 3, r / 2);
                                    const auto it = lastInTile.find(tile);
                                    // Pairs compare by row first, then column. The comparison is
                                    // strict, so a cell visited twice in a row fails as well as
                                    // one out of order.
                                    ordered = ordered && (it == lastInTile.end() || it->second < Cell(r, c));
                                    lastInTile[tile] = Cell(r, c);
                                });
        EXPECT_TRUE(ordered);
        // Tiles finish in no fixed order across workers, so the two lists can only be compared
        // once sorted. Repeated cells survive sorting and would still show up as a difference.
        std::sort(one.begin(), one.end());
        std::sort(together.begin(), together.end());
        return std::pair{one, together};
    };
    for (const Rect& rect : rects) {
        const auto [one, together] = both(rect);
        EXPECT_EQ(together, one) << rect.c0 << "," << rect.r0 << ":" << rect.c1 << "," << rect.r1;
    }
    EXPECT_EQ(both(rects[0]).first.size(), 400u);

    // A cell far out declares billions of tiles; both reads find it.
    cache.SetCell("S", 3 * 1000000, 2 * 500000 + 1, "far");
    // The far cell is in tile column 1000000 and tile row 500000. The read below covers that whole
    // grid, so it can finish only by going through the existing tiles, not every position.
    const size_t tiles = TilesInMemory();
    const auto [one, together] = both({0, 0, int64_t{1} << 40, int64_t{1} << 40});
    EXPECT_EQ(together, one);
    ASSERT_EQ(one.size(), 401u);
    EXPECT_NE(std::find(one.begin(), one.end(), "far@3000000,1000001"), one.end());
    EXPECT_EQ(TilesInMemory(), tiles) << "reading makes no tile";
    cache.ReadCellsTogether("Nope", 0, 0, 9, 9, [](const std::string&, int64_t, int64_t) { ADD_FAILURE(); });
}

TEST_F(CellsFixture, A1PositionNeedsTheFormulaLibrarysReader)
{
    // The reader is a static shared by the whole process, so it is put back before the final
    // checks. The checks in between are all non-fatal; a fatal one would return early and leave
    // the replacement in place for later tests.
    const auto saved = Blocks::WorkSConfig::ReadReference;
    Blocks::WorkSConfig::ReadReference = nullptr;
    cache.SetCells("S", "B2", CellGrid{{"x"}}, false);
    EXPECT_EQ(TilesInMemory(), 0u);
    // The same rule as the formula library's reader for single cells.
    Blocks::WorkSConfig::ReadReference = [](const std::string& text) -> std::optional<std::array<int64_t, 4>> {
        // Accepts only text that starts with a letter and ends with a digit, so "nonsense!" fails
        // on its last character. The casts are needed because these functions are undefined for
        // negative char values.
        if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])) ||
            !std::isdigit(static_cast<unsigned char>(text.back())))
            return std::nullopt;
        const auto [col, row] = Blocks::STR_A1ToPy(text);
        if (col < 0 || row < 0)
            return std::nullopt;
        // First column and row, then last column and row. For a single cell both corners are the
        // same, so "B2" gives 1, 1, 1, 1 counted from zero.
        return std::array<int64_t, 4>{col, row, col, row};
    };
    cache.SetCells("S", "B2", CellGrid{{"x"}}, false);
    cache.SetCells("S", "nonsense!", CellGrid{{"y"}}, false);
    Blocks::WorkSConfig::ReadReference = saved;
    EXPECT_EQ(cache.GetCell("S", 1, 1), "x");
    // Only "B2" made a tile; a position that cannot be read writes nothing, nor does it fall back
    // to the first cell.
    EXPECT_EQ(TilesInMemory(), 1u);
}

TEST_F(CellsFixture, MergeList)
{
    const std::string s = std::string(1, CellParser::Separator);
    cache.SetCell("S", 0, 0, s + s + "M0|3|2");
    cache.SetCell("S", 1, 0, s + s + "M1|1|0");
    cache.SetCell("S", 4, 0, s + s + "BM0|");
    cache.SetCell("S", 5, 3, s + s + "M0|7x|9");
    cache.SetCell("S", 2, 1, s + s + "OFF0000M0|2|2"); // an earlier 'M'... none here: O and F
    cache.SetCell("S", 0, 3, s + s + "M2M0|2|2");
    cache.SetCell("S", 1, 3, "M0|4|4"); // in the value part, not the style part
    cache.SetCell("S", 2, 2, s + s + "M0|4|99999999999999999999"); // saturates
    // Each entry is the column and row of the cell followed by the two numbers after M0. Missing
    // numbers read as 0, and "7x" gives 7 but stops the reading, so the 9 is lost. Only the first
    // M of the style part counts: "M2M0|2|2" is not listed. The list runs by column, not in the
    // order the cells were written.
    EXPECT_EQ(cache.GetMergeList("S"),
              (std::vector<std::array<int64_t, 4>>{
                  {0, 0, 3, 2}, {2, 1, 2, 2}, {2, 2, 4, INT32_MAX}, {4, 0, 0, 0}, {5, 3, 7, 0}}));
    EXPECT_TRUE(cache.GetMergeList("Nope").empty());
}

// ---- Typed entry ----

struct TypedEntryFixture : CellsFixture {
    void SetUp() override
    {
        // Called first because it connects sheet "S" and installs the logging callbacks, which
        // QueueingAndUnknownSheets relies on.
        CellsFixture::SetUp();
        // The formula library's check: here, only references to sheet "S"
        // or to no sheet pass.
        cache.Links.CheckFormula = [](const std::string& formula) {
            // Only the character just before the '!' is compared, which is enough for the sheet
            // names used here: "Nope!A1" yields "e!" and fails.
            const size_t bang = formula.find('!');
            return bang == std::string::npos || formula.compare(bang - 1, 2, "S!") == 0;
        };
    }
    CellParser::Parts Enter(const std::string& text, const std::string& before = {})
    {
        // Resets the cell before every entry, to empty by default, so parts left from an earlier
        // case cannot show up in the result.
        cache.SetCell("S", 0, 0, before);
        cache.SetCellsValue("S", 0, 0, CellGrid{{text}}, false);
        return CellParser::ParseCell(cache.GetCell("S", 0, 0).c_str());
    }
};

TEST_F(TypedEntryFixture, EachTextBecomesWhatAUserTyped)
{
    FormatCode code;
    // Expected display text comes from the same formatter, so these cases check that the entry
    // used the right value and code, not how the formatter writes numbers.
    const auto shown = [&](const std::string& value, const std::string& format) {
        std::string out;
        int colour = 0;
        bool colourSet = false, ok = false;
        code.ApplyFormat(value, format, out, colour, colourSet, ok);
        return out;
    };
    struct Case {
        const char* name;
        std::string text;
        std::string before;
        std::string value, formula, style, format, display;
    };
    const std::string s = std::string(1, CellParser::Separator);
    // A formula is stored without its leading '=' or '+', but a leading '-' is part of it and
    // stays. Entering one clears the old value and display text and keeps style and format code. A
    // formula that fails the check is kept whole as text, '=' included.
    const Case cases[] = {
        {"formula", "=A1+1", "", "", "A1+1", "", "", ""},
        {"formula keeps style and code", "=A1+1", "7" + s + s + "B" + s + "0.00" + s + "7.00", "", "A1+1", "B", "0.00", ""},
        // A plain number needs no format code and gets no display text.
        {"negative number is a value", "-5", "", "-5", "", "", "", ""},
        {"unary minus formula", "-B1", "", "", "-B1", "", "", ""},
        {"unary plus formula", "+A1", "", "", "A1", "", "", ""},
        {"bad sheet becomes text", "=Nope!A1", "", "=Nope!A1", "", "", "", ""},
        {"bad sheet on a formatted cell", "=Nope!A1", s + s + s + "0.00", "=Nope!A1", "", "", "0.00", shown("=Nope!A1", "0.00")},
        {"text", "hello", "", "hello", "", "", "", ""},
        {"empty clears value and formula", "", "5" + s + "A1" + s + "B" + s + "0%", "", "", "B", "0%", ""},
        {"only the value part of a cell string", "42" + s + "A1*9", "", "42", "", "", "", ""},
        {"plain number into a formatted cell", "7", s + s + s + "0.00", "7", "", "", "0.00", shown("7", "0.00")},
    };
    for (const Case& c : cases) {
        const CellParser::Parts parts = Enter(c.text, c.before);
        EXPECT_EQ(parts[0], c.value) << c.name;
        EXPECT_EQ(parts[1], c.formula) << c.name;
        EXPECT_EQ(parts[2], c.style) << c.name;
        EXPECT_EQ(parts[3], c.format) << c.name;
        EXPECT_EQ(parts[4], c.display) << c.name;
    }

    // A percentage takes the decoder's code, or keeps the cell's own.
    CellParser::Parts parts = Enter("12%");
    EXPECT_TRUE(parts[3] == "0%" || parts[3] == "0.00%") << parts[3];
    EXPECT_EQ(parts[4], shown(parts[0], parts[3]));
    EXPECT_EQ(parts[4], "12%");
    // The cell's own format code wins over the one a percentage would bring, so the display text
    // must follow "#,##0.00".
    parts = Enter("12%", s + s + s + "#,##0.00");
    EXPECT_EQ(parts[3], "#,##0.00");
    EXPECT_EQ(parts[4], shown(parts[0], "#,##0.00"));
}

TEST_F(TypedEntryFixture, QueueingAndUnknownSheets)
{
    cache.SetCellsValue("S", 1, 1, CellGrid{{"1", "2", "3"}, {"=A1", "x", ""}}, true);
    size_t evals = 0, deps = 0;
    for (const std::string& line : graph) {
        // rfind with position 0 is a prefix test, and its bool result adds 0 or 1.
        evals += line.rfind("eval ", 0) == 0;
        deps += line.rfind("deps ", 0) == 0;
    }
    // Two rows of three give six, so the cell receiving empty text is queued too: its dependents
    // may have used the old content.
    EXPECT_EQ(evals, 6u);
    EXPECT_EQ(deps, 1u);
    EXPECT_EQ(graph.back(), "deps S 1,1:3,2");
    graph.clear();
    cache.SetCellsValue("S", 1, 1, CellGrid{{"1"}}, false);
    cache.SetCellsValue("Nope", 1, 1, CellGrid{{"1"}}, true);
    cache.SetCellsValue("S", 1, 1, CellGrid{}, true);
    // None of the three calls may queue: the first has queueing off, the second names an unknown
    // sheet, the third has an empty grid.
    EXPECT_TRUE(graph.empty());
    EXPECT_EQ(cache.GetCell("S", 1, 2), "\x13" "A1");
}

TEST_F(TypedEntryFixture, DateModeFollowsTheProjectLocale)
{
    // Without a hub the locale is the default: month first.
    const CellParser::Parts parts = Enter("3/4/2021");
    FormatDecoder decoder;
    std::string monthFirst, dayFirst, format;
    ASSERT_TRUE(decoder.Decode("3/4/2021", 0, monthFirst, format));
    ASSERT_TRUE(decoder.Decode("3/4/2021", 1, dayFirst, format));
    // Guards the check below: with a date like 3/3/2021 both readings would agree, and the test
    // could not tell which one the entry used.
    EXPECT_NE(monthFirst, dayFirst);
    EXPECT_EQ(parts[0], monthFirst);
}

// ---- Threads ----

TEST(TileCacheThreadsTest, ReadersWhileOneThreadWritesAndSaves)
{
    const fs::path folder = ScratchDir("tiles");
    TileCache cache(folder.string());
    ASSERT_TRUE(cache.Connect("S", 8, 16));
    // With tiles of 8 x 16 this makes 4 x 4 tiles, so readers and the writer meet in some tiles
    // and work apart in others.
    constexpr int64_t kCols = 32, kRows = 64;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            int64_t k = t;
            while (!stop.load()) {
                // Both 7 and 13 are odd and the sizes are powers of two, so as k grows each thread
                // comes to every column and every row, in an order unlike the writer's.
                const int64_t c = (k * 7) % kCols, r = (k * 13) % kRows;
                const std::string cell = cache.GetCell("S", c, r);
                // Every value ever written at a cell names that cell.
                if (!cell.empty() && cell.rfind(std::to_string(c) + ":" + std::to_string(r) + ":", 0) != 0)
                    ADD_FAILURE() << "cell " << c << "," << r << " holds " << cell;
                // Column 1 below row 3 is never written: its pointer stays valid.
                if (cache.GetCellChars("S", 1, 4 + k % 60)[0] != '\0')
                    ADD_FAILURE() << "unwritten cell";
                // The corners are included, hence 10 columns and 18 rows. Near the right and lower
                // edges the block runs past the sheet, and its shape must stay the same there.
                const CellGrid block = cache.GetCells("S", c, r, c + 9, r + 17);
                if (block.size() != 18 || block[0].size() != 10)
                    ADD_FAILURE() << "block shape";
                ++reads;
                ++k;
            }
        });
    }
    for (int round = 0; round < 6; ++round) {
        // Touches columns 0, 3, 6 and so on up to 30. Column 1 has to stay out of this loop and
        // out of the grid below, since the readers hold it to be empty.
        for (int64_t r = 0; r < kRows; ++r)
            for (int64_t c = 0; c < kCols; c += 3)
                cache.SetCell("S", c, r, std::to_string(c) + ":" + std::to_string(r) + ":" + std::to_string(round));
        // Holds columns 10 to 13 of rows 20 to 23, each text naming its own cell, as the readers'
        // prefix check demands of every write.
        CellGrid grid(4, std::vector<std::string>(4));
        for (int64_t i = 0; i < 4; ++i)
            for (int64_t j = 0; j < 4; ++j)
                grid[i][j] = std::to_string(10 + j) + ":" + std::to_string(20 + i) + ":" + std::to_string(round);
        cache.SetCells("S", 10, 20, grid, false);
        // Rewrites all columns of rows 0 to 3, column 1 included, which is why the readers look at
        // that column only from row 4 on.
        cache.ModifyCells("S", 0, 0, kCols - 1, 3, [](std::string& cell, int64_t c, int64_t r) {
            cell = std::to_string(c) + ":" + std::to_string(r) + ":m";
        }, "");
        ASSERT_TRUE(cache.SaveTiles());
    }
    // The writer could finish before the readers have done much, so the test waits until they have
    // made 200 passes in all.
    while (reads.load() < 200)
        std::this_thread::yield();
    stop = true;
    // The readers use local variables by reference, so they must have ended before this function
    // returns.
    for (auto& reader : readers)
        reader.join();

    TileCache reopened(folder.string());
    ASSERT_TRUE(reopened.Connect("S", 8, 16));
    // The last round saved after its last write, so the files must match memory cell for cell,
    // whatever the readers were doing during the saves.
    EXPECT_EQ(reopened.GetCells("S", 0, 0, kCols - 1, kRows - 1), cache.GetCells("S", 0, 0, kCols - 1, kRows - 1));
}

} // namespace
