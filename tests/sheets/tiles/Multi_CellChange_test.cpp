// Cell commands over a selection: merging and unmerging blocks, clearing
// contents and clearing formats, with the recalculation calls they make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/Multi_CellChange.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

using Blocks::CellCommandSelection;
using Blocks::CellGrid;
using Blocks::TileCache;

namespace {

TEST(CellCommandMarks, MergeMarksLeaveOtherTokensBehind)
{
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"a head mark", "M0|3|2B", "B"},
        {"a covered mark", "BM1|0|4", "B"},
        {"two marks", "M0|2|2M1|1|0I", "I"},
        {"a token behind a short mark", "M0|2U", "U"},
        {"no mark", "BIU", "BIU"},
        {"a mark at the end", "BM1|2", "B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::RemoveMergeMarks(c.in), c.out) << c.name;
}

// Sheet "S" in tiles of 4 x 4 with a log of the graph calls.
struct CommandFixture : ::testing::Test {
    std::filesystem::path folder = tarvo::test::ScratchDir("commands");
    TileCache cache{folder.string()};
    std::vector<std::string> graph;
    int refreshed = 0;

    void SetUp() override
    {
        ASSERT_TRUE(cache.Connect("S", 4, 4));
        cache.Links.SetupEval = [this](const std::string& s, bool live) {
            graph.push_back("setup " + s + (live ? " live" : ""));
        };
        cache.Links.RunEval = [this] { graph.push_back("run"); };
        cache.Links.RemoveFromCoordMap = [this](const std::string& s, int64_t c, int64_t r) {
            graph.push_back("forget " + s + " " + std::to_string(c) + "," + std::to_string(r));
        };
        cache.Links.AddDepToEval = [this](const std::string& s, int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
            graph.push_back("deps " + s + " " + std::to_string(c0) + "," + std::to_string(r0) + ":" +
                            std::to_string(c1) + "," + std::to_string(r1));
        };
        Blocks::CellCommandPaneLink().SetActiveCell = [this](CellCommandSelection&) { ++refreshed; };
    }
    void TearDown() override { Blocks::CellCommandPaneLink() = Blocks::CellCommandPane{}; }
    CellCommandSelection Rect(int64_t c0, int64_t r0, int64_t c1, int64_t r1)
    {
        CellCommandSelection selection;
        selection.sheet = "S";
        selection.rects.push_back({c0, r0, c1, r1});
        return selection;
    }
};

TEST_F(CommandFixture, MergingB2ToD3MarksTheBlockAndEmptiesCoveredCells)
{
    cache.SetCells("S", 1, 1, CellGrid{{"5\x13" "A1+1\x13" "B", "x\x13" "C1\x13" "I\x13" "0.0\x13" "x!", "y"},
                                       {"z", "", "w\x13\x13" "U"}},
                   false);
    CellCommandSelection selection = Rect(1, 2, 3, 3);
    Blocks::MergeCells(selection, &cache);
    EXPECT_EQ(cache.GetCell("S", 1, 1), "5\x13" "A1+1\x13" "M0|3|2B");
    EXPECT_EQ(cache.GetCell("S", 2, 1), "\x13\x13" "M1|1|0");
    EXPECT_EQ(cache.GetCell("S", 3, 2), "\x13\x13" "M1|2|1");
    EXPECT_EQ(cache.GetCell("S", 1, 2), "\x13\x13" "M1|0|1");
    EXPECT_EQ(selection.mergeList, (std::vector<std::array<int64_t, 4>>{{1, 1, 3, 2}}));
    EXPECT_TRUE(selection.reloadTiles);
    EXPECT_EQ(refreshed, 1);
    // The covered cells leave the graph and what read them is recomputed.
    EXPECT_EQ(graph.front(), "setup S");
    EXPECT_EQ(std::count_if(graph.begin(), graph.end(), [](const std::string& l) { return l.rfind("forget", 0) == 0; }),
              5);
    EXPECT_EQ(graph[graph.size() - 2], "deps S 1,1:3,2");
    EXPECT_EQ(graph.back(), "run");

    // A first cell that an older block covered takes the new mark alone.
    cache.SetCell("S", 0, 8, "\x13\x13" "BM1|2|0");
    CellCommandSelection again = Rect(0, 9, 1, 9);
    Blocks::MergeCells(again, &cache);
    EXPECT_EQ(cache.GetCell("S", 0, 8), "\x13\x13" "M0|2|1B");
}

TEST_F(CommandFixture, RefusedMergesChangeNothing)
{
    cache.SetCells("S", 0, 0, CellGrid{{"a", "b"}, {"c", "d"}}, false);
    const CellGrid before = cache.GetCells("S", 0, 0, 1, 1);
    CellCommandSelection twoRects = Rect(0, 1, 1, 2);
    twoRects.rects.push_back({0, 1, 0, 1});
    CellCommandSelection column = Rect(0, 1, 1, 2);
    column.columnRanges.push_back({0, 0});
    CellCommandSelection all = Rect(0, 1, 1, 2);
    all.wholeSheet = true;
    CellCommandSelection single = Rect(1, 2, 1, 2);
    for (CellCommandSelection* selection : {&twoRects, &column, &all, &single})
        Blocks::MergeCells(*selection, &cache);
    EXPECT_EQ(cache.GetCells("S", 0, 0, 1, 1), before);
    EXPECT_TRUE(graph.empty());
    EXPECT_EQ(refreshed, 0);
}

TEST_F(CommandFixture, UnmergingRemovesMarksOnly)
{
    CellCommandSelection block = Rect(0, 1, 1, 2);
    cache.SetCell("S", 0, 0, "v\x13\x13" "B");
    Blocks::MergeCells(block, &cache);
    // The first cell alone: the block leaves the merge list, covered cells stay.
    CellCommandSelection head = Rect(0, 1, 0, 1);
    Blocks::UnmergeCells(head, &cache);
    EXPECT_EQ(cache.GetCell("S", 0, 0), "v\x13\x13" "B");
    EXPECT_EQ(cache.GetCell("S", 1, 1), "\x13\x13" "M1|1|1");
    EXPECT_TRUE(head.mergeList.empty());
    // A whole column down to the end of the tiles, and cells without marks.
    cache.SetCell("S", 1, 7, "q\x13\x13" "M1|0|3I");
    CellCommandSelection column;
    column.sheet = "S";
    column.columnRanges = {{1, 1}, {1, 1}};
    Blocks::UnmergeCells(column, &cache);
    EXPECT_EQ(cache.GetCell("S", 1, 1), "");
    EXPECT_EQ(cache.GetCell("S", 1, 7), "q\x13\x13" "I");
    EXPECT_EQ(cache.GetCell("S", 0, 0), "v\x13\x13" "B");
}

TEST_F(CommandFixture, ClearingContentsOrFormatsGivesTheCellStringsOfEachPart)
{
    const std::string full = "5\x13" "A1+1\x13" "B\x13" "0.00\x13" "5.00";
    struct Case {
        const char* name;
        bool formats;
        std::string before, after;
    } cases[] = {
        {"contents of a full cell", false, full, "\x13\x13" "B\x13" "0.00"},
        {"formats of a full cell", true, full, "5\x13" "A1+1"},
        {"formats of a cell holding only formats", true, "\x13\x13" "B", ""},
        {"contents keep a merge mark", false, "7\x13\x13" "M0|2|1", "\x13\x13" "M0|2|1"},
        {"formats drop a merge mark", true, "7\x13\x13" "M0|2|1", "7"},
    };
    Blocks::Multi_CellChange commands(&cache);
    for (const Case& c : cases) {
        cache.SetCell("S", 2, 2, c.before);
        CellCommandSelection selection = Rect(2, 3, 2, 3);
        if (c.formats)
            commands.DeleteSelCellsFormat(selection);
        else
            commands.DeleteSelCells(selection);
        EXPECT_EQ(cache.GetCell("S", 2, 2), c.after) << c.name;
        EXPECT_EQ(selection.reloadTiles, c.formats) << c.name;
    }
}

TEST_F(CommandFixture, ClearingQueuesWhatReadTheSelection)
{
    cache.SetCells("S", 0, 0, CellGrid{{"1", "2"}, {"3", "4"}, {"5", "6"}}, false);
    CellCommandSelection selection = Rect(0, 1, 0, 1);
    selection.evalFlag = true;
    selection.columnRanges.push_back({1, 1});
    selection.rowRanges.push_back({2, 2});
    Blocks::Multi_CellChange(&cache).DeleteSelCells(selection);
    EXPECT_EQ(cache.GetCells("S", 0, 0, 1, 2), (CellGrid{{"", ""}, {"3", ""}, {"", ""}}));
    EXPECT_EQ(graph.front(), "setup S live");
    const std::vector<std::string> queued(graph.end() - 4, graph.end());
    EXPECT_EQ(queued, (std::vector<std::string>{"deps S 0,0:0,0", "deps S 1,-1:1,-1", "deps S -1,2:-1,2", "run"}));
    EXPECT_NE(std::find(graph.begin(), graph.end(), "forget S 1,3"), graph.end()); // column B to the tiles' end

    // Clearing formats recomputes nothing and reads the merge list again.
    graph.clear();
    cache.SetCell("S", 3, 3, "\x13\x13" "M0|1|2");
    CellCommandSelection marks = Rect(3, 4, 3, 4);
    marks.mergeList = {{3, 3, 1, 2}};
    Blocks::Multi_CellChange(&cache).DeleteSelCellsFormat(marks);
    EXPECT_TRUE(marks.mergeList.empty());
    EXPECT_TRUE(graph.empty());
}

} // namespace
