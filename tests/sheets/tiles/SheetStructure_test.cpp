// Inserting and deleting rows and columns in the tile store: the index maps,
// the moved cells and their format parts, all-or-nothing moves, and the
// ordered follow-ups of insertions, deletions, removals and renamings.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using Blocks::CellGrid;
using Blocks::Span;
using Blocks::TileCache;

namespace {

TEST(SheetStructureMaps, InsertAndDeleteMapsFollowTheSortedSpans)
{
    struct Case {
        const char* name;
        int64_t extent;
        std::vector<Span> spans;
        int64_t block; // -2 deletion, -1 insertion, else clipboard block size
        std::vector<int64_t> newToOld, oldToNew;
        int64_t count;
    } cases[] = {
        {"insert, spans unsorted", 6, {{3, 4}, {1, 1}}, -1, {0, -1, 1, 2, -1, -2, 3, 4, 5}, {0, 2, 3, 6, 7, 8}, 3},
        {"insert, a span past the extent", 3, {{5, 6}}, -1, {0, 1, 2}, {0, 1, 2}, 0},
        {"insert, first above last", 3, {{2, 1}}, -1, {0, 1, 2}, {0, 1, 2}, 0},
        {"insert at the start", 2, {{0, 0}}, -1, {-1, 0, 1}, {1, 2}, 1},
        {"clipboard block of two", 6, {{3, 5}}, 2, {0, 1, 2, -1, -2, 3, 4, 5}, {0, 1, 2, 5, 6, 7}, 2},
        {"clipboard block of none", 3, {{1, 1}}, 0, {0, 1, 2}, {0, 1, 2}, 0},
        {"delete, spans unsorted", 8, {{5, 6}, {1, 2}}, -2, {0, 3, 4, 7, -1, -1, -1, -1},
         {0, -1, -1, 1, 2, -1, -1, 3}, 4},
        {"delete, overlapping spans", 7, {{1, 3}, {2, 5}}, -2, {0, 6, -1, -1, -1, -1, -1},
         {0, -1, -1, -1, -1, -1, 1}, 5},
        {"delete, a span reaching past the extent", 10, {{8, 12}}, -2, {0, 1, 2, 3, 4, 5, 6, 7, -1, -1},
         {0, 1, 2, 3, 4, 5, 6, 7, -1, -1}, 2},
        {"delete, first above last", 3, {{2, 1}}, -2, {0, 1, 2}, {0, 1, 2}, 0},
    };
    for (Case& c : cases) {
        std::vector<int64_t> newToOld, oldToNew;
        int64_t count = -99;
        if (c.block == -2)
            TileCache::GetDeleteMaps(newToOld, oldToNew, c.extent, c.spans, count);
        else if (c.block == -1)
            TileCache::GetInsertMaps(newToOld, oldToNew, c.extent, c.spans, count);
        else
            TileCache::GetInsertClipMaps(newToOld, oldToNew, c.extent, c.spans, c.block, count);
        EXPECT_EQ(newToOld, c.newToOld) << c.name;
        EXPECT_EQ(oldToNew, c.oldToNew) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_TRUE(std::is_sorted(c.spans.begin(), c.spans.end(),
                                   [](const Span& a, const Span& b) { return a.first < b.first; }))
            << c.name;
    }
}

// A sheet "S" of 2 x 2 tiles (2 columns, 2 rows a tile), with a log of the
// links the store calls.
struct StructureFixture : ::testing::Test {
    fs::path folder = tarvo::test::ScratchDir("structure");
    TileCache cache{folder.string()};
    std::vector<std::string> log;

    void SetUp() override
    {
        ASSERT_TRUE(cache.Connect("S", 2, 2));
        ASSERT_TRUE(cache.Connect("T", 2, 2));
        cache.Links.SyncAfterDeleteOrInsert = [this](const std::string& sheet, int axis,
                                                     const std::vector<Span>& spans,
                                                     const std::vector<int64_t>& oldToNew) {
            std::string line = "sync " + sheet + " axis " + std::to_string(axis) + " spans " +
                               std::to_string(spans.size()) + " map";
            for (int64_t v : oldToNew)
                line += " " + std::to_string(v);
            log.push_back(line);
        };
        cache.Links.SyncDeleteSheet = [this](const std::string& sheet) { log.push_back("removed " + sheet); };
        cache.Links.SyncRenameSheet = [this](const std::string& a, const std::string& b) {
            log.push_back("renamed " + a + " " + b);
        };
    }
    // Row r of S as its value parts, columns 0 to count - 1.
    std::vector<std::string> Row(int64_t r, int64_t count, const std::string& sheet = "S")
    {
        std::vector<std::string> out;
        for (int64_t c = 0; c < count; ++c)
            out.push_back(Blocks::CellParser::ParseCellValue(cache.GetCell(sheet, c, r)));
        return out;
    }
};

TEST_F(StructureFixture, InsertedColumnsMoveCellsAndTakeTheFormatOfTheirLeftNeighbour)
{
    // Columns a b c d in row 0; column b carries a style and a number format.
    cache.SetCells("S", 0, 0, CellGrid{{"a", "b\x13\x13" "B\x13" "0.00\x13" "b!", "c", "d"}}, false);
    ASSERT_TRUE(cache.InsertColumns("S", {{2, 3}}));
    EXPECT_EQ(Row(0, 6), (std::vector<std::string>{"a", "b", "", "", "c", "d"}));
    EXPECT_EQ(cache.GetCell("S", 2, 0), "\x13\x13" "B\x13" "0.00");
    EXPECT_EQ(cache.GetCell("S", 1, 0), "b\x13\x13" "B\x13" "0.00\x13" "b!");
    EXPECT_EQ(cache.GetSheetData("S")->HighestTileCol.load(), 2); // grown to cover column 5
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "sync S axis 0 spans 0 map 0 1 4 5");

    // At column 0 the new column takes the old first column's format.
    cache.SetCell("S", 0, 1, "x\x13\x13" "I");
    ASSERT_TRUE(cache.InsertColumns("S", {{0, 0}}));
    EXPECT_EQ(cache.GetCell("S", 0, 1), "\x13\x13" "I");
    EXPECT_EQ(cache.GetCell("S", 1, 1), "x\x13\x13" "I");
    EXPECT_EQ(Row(0, 7), (std::vector<std::string>{"", "a", "b", "", "", "c", "d"}));
}

// Many bands of tiles moved by the pool's workers beside the calling thread:
// every cell lands where a move on one thread puts it, formulas renumbered
// once each and new lines taking their neighbour's format.
TEST(SheetStructureWorkers, BandsMovedOnWorkersGiveTheSheetOfOneThread)
{
    struct Case {
        const char* name;
        int axis;
        bool insert;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        {"insert a column", 0, true, {{1, 1}}},
        {"insert columns after formulas", 0, true, {{2, 3}}},
        {"insert rows", 1, true, {{3, 5}}},
        {"delete columns", 0, false, {{2, 3}, {9, 9}}},
        {"delete a row", 1, false, {{0, 0}}},
    };
    // 12 columns x 40 rows in tiles of 3 x 2: 20 bands along columns.
    auto fill = [](TileCache& cache) {
        CellGrid grid(40, std::vector<std::string>(12));
        for (size_t r = 0; r < grid.size(); ++r)
            for (size_t c = 0; c < grid[r].size(); ++c)
                grid[r][c] = (c % 4 == 1) ? "v\x13" "A" + std::to_string(r + 1) + "\x13" "B"
                                          : std::to_string(r * 100 + c) + "\x13\x13" "I";
        cache.SetCells("S", 0, 0, grid, false);
    };
    // Marks each renumbered formula: a pure rewrite, safe on every thread.
    auto adjust = [](const std::string& cell, const std::string&, int, const std::vector<int64_t>&,
                     const std::vector<Span>&, const std::string&) { return cell + "*"; };
    auto run = [&](const Case& c, bool workers) {
        ch_ThreadPool pool(4);
        SetTPOOL(workers ? &pool : nullptr);
        const fs::path folder = tarvo::test::ScratchDir("structure");
        TileCache cache(folder.string());
        EXPECT_TRUE(cache.Connect("S", 3, 2));
        cache.Links.AdjustCell = adjust;
        fill(cache);
        const bool moved = c.axis == 0 ? (c.insert ? cache.InsertColumns("S", c.spans) : cache.DeleteColumns("S", c.spans))
                                       : (c.insert ? cache.InsertRows("S", c.spans) : cache.DeleteRows("S", c.spans));
        EXPECT_TRUE(moved) << c.name;
        cache.WaitForFollowUps();
        SetTPOOL(nullptr);
        return cache.GetCells("S", 0, 0, 14, 44);
    };
    for (const Case& c : cases) {
        const CellGrid alone = run(c, false);
        const CellGrid together = run(c, true);
        EXPECT_EQ(together, alone) << c.name;
        size_t marked = 0;
        for (const auto& row : together)
            for (const std::string& cell : row)
                marked += !cell.empty() && cell.back() == '*';
        // Every surviving formula was renumbered exactly once.
        size_t formulas = 0;
        for (const auto& row : alone)
            for (const std::string& cell : row)
                formulas += cell.find("\x13" "A") != std::string::npos;
        EXPECT_EQ(marked, formulas) << c.name;
        EXPECT_GT(formulas, 0u) << c.name;
    }
    // One case checked cell by cell: column B inserted, old column B now C.
    const CellGrid inserted = run(cases[0], true);
    EXPECT_EQ(inserted[7][0], "700\x13\x13" "I");
    EXPECT_EQ(inserted[7][1], "\x13\x13" "I");
    EXPECT_EQ(inserted[7][2], "v\x13" "A8\x13" "B*");
    EXPECT_EQ(inserted[7][3], "702\x13\x13" "I");
    // New columns after a formula column take its format parts only; the
    // formula itself is renumbered once, where it stays.
    const CellGrid afterFormulas = run(cases[1], true);
    EXPECT_EQ(afterFormulas[7][1], "v\x13" "A8\x13" "B*");
    EXPECT_EQ(afterFormulas[7][2], "\x13\x13" "B");
    EXPECT_EQ(afterFormulas[7][3], "\x13\x13" "B");
    EXPECT_EQ(afterFormulas[7][4], "702\x13\x13" "I");
    EXPECT_EQ(afterFormulas[7][7], "v\x13" "A8\x13" "B*");
}

// Copied lines fill the new columns (rows) as copied, their references
// moved from where they were copied; past the copied rows (columns) the new
// cells stay empty instead of taking the neighbour's format.
TEST_F(StructureFixture, ClipboardLinesTakeTheCopiedCellsAndNoNeighboursFormat)
{
    const std::string styled = "\x13\x13" "B";
    cache.SetCells("S", 0, 0,
                   CellGrid{{"a", "b" + styled, "c", "d"}, {"a1", styled, "c1", "d1"}, {"", styled, "", ""},
                            {"", styled, "", ""}},
                   false);
    cache.Links.AddToEval = [this](const std::string& sheet, int64_t column, int64_t row) {
        log.push_back("queue " + sheet + " " + std::to_string(column) + " " + std::to_string(row));
    };
    TileCache::ClipLines clip;
    clip.rowCount = 2;
    clip.colCount = 2;
    clip.cells = {"p", "\x13=H1", "q", "r"};
    clip.from = {7, 8};
    clip.move = [](const std::string& cell, int64_t rows, int64_t columns) {
        return cell + " moved " + std::to_string(rows) + " " + std::to_string(columns);
    };
    // A span three columns wide takes the clipboard's two.
    ASSERT_TRUE(cache.InsertColumnsWithClip("S", {{2, 4}}, clip));
    EXPECT_EQ(Row(0, 6), (std::vector<std::string>{"a", "b", "p", "", "c", "d"}));
    EXPECT_EQ(cache.GetCell("S", 3, 0), "\x13=H1 moved 0 -5");
    EXPECT_EQ(Row(1, 6), (std::vector<std::string>{"a1", "", "q", "r", "c1", "d1"}));
    for (int64_t r = 2; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cache.GetCell("S", 1, r), styled);
        EXPECT_EQ(cache.GetCell("S", 2, r), "");
        EXPECT_EQ(cache.GetCell("S", 3, r), "");
    }
    // The copied formula joins the graph after the moved cells took their places.
    EXPECT_EQ(log, (std::vector<std::string>{"sync S axis 0 spans 0 map 0 1 4 5", "queue S 3 0"}));

    // Rows: one copied row of one cell, from row 3, inserted before row 1.
    TileCache::ClipLines row;
    row.rowCount = 1;
    row.colCount = 1;
    row.cells = {"\x13=A4"};
    row.from = {3};
    row.move = clip.move;
    ASSERT_TRUE(cache.InsertRowsWithClip("S", {{1, 1}}, row));
    EXPECT_EQ(cache.GetCell("S", 0, 1), "\x13=A4 moved -2 0");
    EXPECT_EQ(cache.GetCell("S", 1, 1), "") << "past the copied columns";
    EXPECT_EQ(Row(2, 6), (std::vector<std::string>{"a1", "", "q", "r", "c1", "d1"}));
}

TEST_F(StructureFixture, RowsInsertAndDeleteAlongTheirAxis)
{
    cache.SetCells("S", 0, 0, CellGrid{{"1"}, {"2"}, {"3"}, {"4"}}, false);
    ASSERT_TRUE(cache.InsertRows("S", {{1, 1}}));
    std::vector<std::string> column;
    for (int64_t r = 0; r < 5; ++r)
        column.push_back(cache.GetCellValue("S", 0, r));
    EXPECT_EQ(column, (std::vector<std::string>{"1", "", "2", "3", "4"}));
    ASSERT_TRUE(cache.DeleteRows("S", {{0, 1}}));
    column.clear();
    for (int64_t r = 0; r < 6; ++r)
        column.push_back(cache.GetCellValue("S", 0, r));
    EXPECT_EQ(column, (std::vector<std::string>{"2", "3", "4", "", "", ""}));
    EXPECT_EQ(log.back().rfind("sync S axis 1 spans 1", 0), 0u) << log.back();
}

// A merged block keeps one consistent set of marks across an insertion or a
// deletion: it grows over lines inserted inside it, shrinks by its deleted
// lines, and lines inserted beside it carry none of its marks.
TEST_F(StructureFixture, MergedBlocksFollowInsertedAndDeletedLines)
{
    using Block = std::array<int64_t, 4>; // column, row, columns, rows
    // The merge marks of the cells of S's first 6 x 6 cells.
    const auto marks = [&] {
        std::map<std::pair<int64_t, int64_t>, std::string> out;
        for (int64_t c = 0; c < 6; ++c)
            for (int64_t r = 0; r < 6; ++r) {
                const std::string format =
                    Blocks::CellParser::ParseCellPart(cache.GetCell("S", c, r).c_str(), Blocks::CellParser::FormatPart);
                if (format.find('M') != std::string::npos)
                    out[{c, r}] = format;
            }
        return out;
    };
    // The marks a merge command writes for a block.
    const auto marksOf = [](const std::vector<Block>& blocks) {
        std::map<std::pair<int64_t, int64_t>, std::string> out;
        for (const Block& b : blocks)
            for (int64_t c = b[0]; c < b[0] + b[2]; ++c)
                for (int64_t r = b[1]; r < b[1] + b[3]; ++r)
                    out[{c, r}] = c == b[0] && r == b[1]
                                      ? "M0|" + std::to_string(b[2]) + "|" + std::to_string(b[3])
                                      : "M1|" + std::to_string(c - b[0]) + "|" + std::to_string(r - b[1]);
        return out;
    };
    struct Step {
        int axis;
        bool insert;
        Span span;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Block> after;
        const char* masterValue;
    };
    // B2:C3 merged, "m" in B2.
    const Case cases[] = {
        {"a row inserted inside grows it", {{1, true, {2, 2}}}, {{1, 1, 2, 3}}, "m"},
        {"two rows inserted inside", {{1, true, {2, 3}}}, {{1, 1, 2, 4}}, "m"},
        {"a row inserted right after it", {{1, true, {3, 3}}}, {{1, 1, 2, 2}}, "m"},
        {"a row inserted at its first row moves it", {{1, true, {1, 1}}}, {{1, 2, 2, 2}}, "m"},
        {"a column inserted inside", {{0, true, {2, 2}}}, {{1, 1, 3, 2}}, "m"},
        {"a column inserted right after it", {{0, true, {3, 3}}}, {{1, 1, 2, 2}}, "m"},
        {"its last row deleted", {{1, false, {2, 2}}}, {{1, 1, 2, 1}}, "m"},
        {"its first row deleted", {{1, false, {1, 1}}}, {{1, 1, 2, 1}}, ""},
        {"shrunk to one cell", {{1, false, {2, 2}}, {0, false, {2, 2}}}, {}, "m"},
        {"all its rows deleted", {{1, false, {1, 2}}}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int64_t col = 0; col < 8; ++col)
            for (int64_t row = 0; row < 8; ++row)
                cache.SetCell("S", col, row, "");
        cache.SetCell("S", 1, 1, "m\x13\x13" "BM0|2|2");
        cache.SetCell("S", 2, 1, "\x13\x13" "M1|1|0");
        cache.SetCell("S", 1, 2, "\x13\x13" "M1|0|1");
        cache.SetCell("S", 2, 2, "\x13\x13" "M1|1|1");
        for (const Step& step : c.steps) {
            const bool done = step.axis == 0 ? (step.insert ? cache.InsertColumns("S", {step.span})
                                                            : cache.DeleteColumns("S", {step.span}))
                                             : (step.insert ? cache.InsertRows("S", {step.span})
                                                            : cache.DeleteRows("S", {step.span}));
            ASSERT_TRUE(done);
        }
        std::vector<Block> listed;
        for (const auto& merge : cache.GetMergeList("S"))
            listed.push_back({merge[0], merge[1], merge[2], merge[3]});
        EXPECT_EQ(listed, c.after);
        auto expected = marksOf(c.after);
        // The master keeps its own style in front of which its mark stands.
        if (!c.after.empty() && std::string(c.masterValue) == "m")
            expected[{c.after[0][0], c.after[0][1]}] += "B";
        if (c.after.empty() && std::string(c.masterValue) == "m")
            expected.clear();
        EXPECT_EQ(marks(), expected);
        if (!c.after.empty())
            EXPECT_EQ(cache.GetCellValue("S", c.after[0][0], c.after[0][1]), c.masterValue);
    }
}

TEST_F(StructureFixture, DeletedColumnsCloseUpAndLeaveTheTailEmpty)
{
    cache.SetCells("S", 0, 0, CellGrid{{"a", "b", "c", "d"}}, false);
    ASSERT_TRUE(cache.DeleteColumns("S", {{1, 1}}));
    EXPECT_EQ(Row(0, 4), (std::vector<std::string>{"a", "c", "d", ""}));
    EXPECT_EQ(cache.GetSheetData("S")->HighestTileCol.load(), 1); // tiles stay
    // Nothing to do: no spans, or an unknown sheet.
    ASSERT_TRUE(cache.DeleteColumns("S", {}));
    ASSERT_TRUE(cache.DeleteColumns("Nope", {{0, 0}}));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(StructureFixture, AnUnreadableTileLeavesTheWholeSheetAsItWas)
{
    cache.SetCells("S", 0, 0, CellGrid{{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i"}}, false);
    ASSERT_TRUE(cache.SaveTiles());
    // A fresh store reads the sheet from its files; one tile's file is a
    // link to nowhere.
    TileCache reopened(folder.string());
    ASSERT_TRUE(reopened.Connect("S", 2, 2));
    const auto before = reopened.GetCells("S", 0, 0, 1, 2);
    fs::remove(reopened.TilePath("S", 1, 1));
    fs::create_symlink(folder / "missing", reopened.TilePath("S", 1, 1));
    tarvo::test::StdoutCapture capture;
    EXPECT_FALSE(reopened.InsertColumns("S", {{1, 1}}));
    EXPECT_EQ(reopened.GetCells("S", 0, 0, 1, 2), before);
    EXPECT_FALSE(reopened.DeleteRows("S", {{0, 0}}));
    EXPECT_EQ(reopened.GetCells("S", 0, 0, 1, 2), before);
    const std::string printed = capture.Text();
    EXPECT_NE(printed.find("TileCache::InsertColumns - Nothing moved in \"S\": tile S_1_1 could not be read"),
              std::string::npos)
        << printed;
}

TEST_F(StructureFixture, FollowUpsRewriteEverySheetTellTheGraphAndReportFailures)
{
    // A stand-in rewrite: the old name's text is replaced wherever it stands.
    cache.Links.SheetLinkRename = [](const std::string& cell, const std::string& a, const std::string& b) {
        std::string out = cell;
        for (size_t at = out.find(a + "!"); at != std::string::npos; at = out.find(a + "!", at + b.size()))
            out.replace(at, a.size(), b);
        return out;
    };
    cache.SetCell("S", 0, 0, "\x13S!B1+T!A1");
    cache.SetCell("T", 0, 0, "\x13S!B1");
    cache.RenameSheet("S", "Data");
    cache.WaitForFollowUps();
    EXPECT_EQ(cache.GetCell("Data", 0, 0), "\x13" "Data!B1+T!A1"); // its own self-qualified reference too
    EXPECT_EQ(cache.GetCell("T", 0, 0), "\x13" "Data!B1");
    EXPECT_EQ(log.back(), "renamed S Data");

    // A failing rewrite is reported; the next follow-up still runs.
    cache.Links.SheetLinkDelete = [](const std::string&, const std::string&) -> std::string {
        throw std::runtime_error("bad formula");
    };
    tarvo::test::StdoutCapture capture;
    cache.RemoveSheet("T");
    cache.WaitForFollowUps();
    const std::string printed = capture.Text();
    EXPECT_NE(printed.find("The follow-up of a sheet removal failed: bad formula"), std::string::npos) << printed;
    EXPECT_NE(log.back(), "removed T"); // the graph is not told of a half-done removal
    cache.Links.SheetLinkDelete = [](const std::string& cell, const std::string&) { return cell; };
    cache.RemoveSheet("Gone");
    cache.WaitForFollowUps();
    EXPECT_EQ(log.back(), "removed Gone");
}

} // namespace
