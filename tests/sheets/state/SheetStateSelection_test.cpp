// Worksheet selection edits: cutting cells, columns and rows out of a
// selection, the cut-out maps of a deselecting drag, and keyboard extension.
#include "sheets/state/SheetStateDataWS.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

using Blocks::SheetStateDataWS;
using SelRange = std::array<long, 2>;
using SelRect = std::array<long, 4>;
using SelRects = std::vector<SelRect>;
using SelRanges = std::vector<SelRange>;

namespace {

// Every cell of the rectangles, failing on a cell held twice.
std::set<std::pair<long, long>> SelCells(const SelRects& rects)
{
    // Rectangles must have their smaller corner first, as a reversed one would run through no cell
    // and be lost silently. A repeated cell is reported with EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    std::set<std::pair<long, long>> cells;
    for (const SelRect& r : rects)
        for (long c = r[0]; c <= r[2]; ++c)
            for (long row = r[1]; row <= r[3]; ++row)
                EXPECT_TRUE(cells.insert({c, row}).second) << "cell " << c << "," << row << " twice";
    return cells;
}

// Moving the active cell also loads its texts, so these tests need a store although they check
// selections.
class SheetStateSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        tiles = std::make_unique<Blocks::TileCache>(tarvo::test::ScratchDir("ws_select").string());
        ASSERT_TRUE(tiles->Connect("Sheet1", 40, 200));
        state.Store = tiles.get();
        state.ColumnWidths.assign(10, SheetStateDataWS::DefaultWidth);
        state.RowHeights.assign(100, SheetStateDataWS::DefaultHeight);
        Blocks::WS_SyncLengths(state, 1.0);
    }
    std::unique_ptr<Blocks::TileCache> tiles;
    SheetStateDataWS state{"Work", "Sheet1", 0};
};

} // namespace

TEST(SheetStateCornerCrawl, TheFirstRowRunDecidesAndTheRectangleJoinsTheCovered)
{
    // B1 is taken: from A1 the run stops at A1.
    SelRects covered{{1, 1, 1, 1}};
    // The last argument 0 demands that the first row's run reaches the last column, here 3. B1
    // blocks it, and {-1, -1} reports the failure.
    EXPECT_EQ(Blocks::WS_CordCornerCrawl(0, 1, 3, 4, covered, 0), (SelRange{-1, -1}));
    EXPECT_EQ(covered.size(), 1u) << "a failed full-width crawl covers nothing";
    // With 1 a shorter run is accepted: it is one column wide and goes down to the last row, 4.
    // The found rectangle is added to the list, so a later crawl does not take its cells again.
    EXPECT_EQ(Blocks::WS_CordCornerCrawl(0, 1, 3, 4, covered, 1), (SelRange{0, 4}));
    EXPECT_EQ(covered.back(), (SelRect{0, 1, 0, 4}));
    // From C1 the run reaches the last column; rows go down until B-D meet a taken cell.
    covered = {{3, 3, 3, 3}};
    // Rows 1 and 2 are free across columns 1-3, and D3 stops the third. The result is the far
    // corner, column 3 and row 2.
    EXPECT_EQ(Blocks::WS_CordCornerCrawl(1, 1, 3, 4, covered, 0), (SelRange{3, 2}));
    // A taken start cell gives the start cell itself.
    covered = {{0, 0, 5, 5}};
    EXPECT_EQ(Blocks::WS_CordCornerCrawl(2, 2, 4, 4, covered, 1), (SelRange{2, 2}));
}

TEST_F(SheetStateSelection, ACtrlClickInsideABlockLeavesBandsFirstThenPieces)
{
    // A1:C3 with B2 deselected: C2, A2, A3:C3, A1:C1 oldest first, A1 active.
    state.CellSelections = {{0, 1, 2, 3}, {1, 2, 1, 2}};
    // The active cell is put inside the part being cut, so it has to move to a cell that is still
    // selected.
    Blocks::WS_SetActiveCell({1, 2}, state);
    // The last entry in the list is the rectangle to remove, not a selection. It is used up by the
    // call and does not appear in the result.
    Blocks::WS_DeselectDragRect(state);
    // Row 1 and row 3 remain as full-width bands, and row 2 is split left and right of B2. They
    // are stored in reverse, which puts the top band last.
    EXPECT_EQ(state.CellSelections, (SelRects{{2, 2, 2, 2}, {0, 2, 0, 2}, {0, 3, 2, 3}, {0, 1, 2, 1}}));
    // The new active cell is the first cell of the last entry, {0, 1, 2, 1}.
    EXPECT_EQ(state.ActiveCell, (SelRange{0, 1}));

    // Deselecting every cell of the only rectangle empties the selection and keeps the active cell.
    state.CellSelections = {{4, 4, 5, 6}, {6, 7, 3, 2}};
    // The cut {6, 7, 3, 2} has its corners reversed; ordered, it is columns 3-6, rows 2-7 and
    // covers the block completely.
    Blocks::WS_SetActiveCell({4, 4}, state);
    Blocks::WS_DeselectDragRect(state);
    EXPECT_TRUE(state.CellSelections.empty());
    EXPECT_EQ(state.ActiveCell, (SelRange{4, 4}));
}

TEST_F(SheetStateSelection, CutOutsCoverExactlyTheRestWithoutOverlap)
{
    // The pieces themselves are not listed, just the selection and the cut, so these cases hold
    // for any way of slicing. Overlapping rectangles matter because their shared cells must come
    // out once, and the row 0 in one cut lies outside the sheet.
    const struct {
        const char* name;
        SelRects before;
        SelRect cut;
    } cases[] = {
        {"hole in the middle", {{0, 1, 9, 20}}, {3, 5, 6, 8}},
        {"two overlapping rectangles", {{0, 1, 4, 4}, {2, 3, 7, 9}}, {3, 2, 5, 6}},
        {"cut reaching past the block", {{2, 2, 5, 5}}, {0, 0, 3, 9}},
        {"cut outside everything", {{0, 1, 1, 1}, {5, 5, 6, 6}}, {8, 8, 9, 9}},
        {"reversed corners", {{4, 6, 1, 2}}, {2, 4, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected cells are worked out one by one in a set: add the earlier rectangles, then
        // take away the cut. The set absorbs cells that two rectangles share.
        std::set<std::pair<long, long>> expected;
        for (const SelRect& r : c.before)
            for (const auto& cell : SelCells({Blocks::WS_OrderRect(r)}))
                expected.insert(cell);
        for (const auto& cell : SelCells({c.cut}))
            expected.erase(cell);
        state.CellSelections = c.before;
        state.CellSelections.push_back(c.cut);
        Blocks::WS_DeselectDragRect(state);
        // SelCells checks two things at once: that the cells are the right ones and that no two
        // result rectangles overlap.
        EXPECT_EQ(SelCells(state.CellSelections), expected);
    }
}

TEST_F(SheetStateSelection, CuttingFromASelectAllOfAMillionRowsGivesAFewRectangles)
{
    state.RowCount = 1'000'000;
    // The selection holds 20 million cells, so the cut has to work with corners and not with
    // cells. The hole is columns 3-5, rows 500000-600000, and the bands begin one row outside it
    // at 499999 and 600001.
    state.CellSelections = {{0, 1, 19, 1'000'000}, {3, 500'000, 5, 600'000}};
    Blocks::WS_DeselectDragRect(state);
    // Bands above and below, then the pieces left and right of the hole.
    EXPECT_EQ(state.CellSelections,
              (SelRects{{6, 500'000, 19, 600'000}, {0, 500'000, 2, 600'000}, {0, 600'001, 19, 1'000'000},
                        {0, 1, 19, 499'999}}));
}

TEST_F(SheetStateSelection, ColumnAndRowCutOutsDropTheLastRangeFromTheOthers)
{
    // The last range is the cut and is removed from the list, which is why a single range leaves
    // nothing. In the last case each earlier range is cut on its own: {0, 5} without 4 gives {0,
    // 3} and {5, 5}, {3, 9} gives {3, 3} and {5, 9}. The overlap of the two stays.
    const struct {
        const char* name;
        SelRanges before;
        SelRanges after;
    } cases[] = {
        {"cut inside one range", {{2, 8}, {4, 5}}, {{2, 3}, {6, 8}}},
        {"cut over the ends of two", {{2, 3}, {7, 9}, {1, 7}}, {{8, 9}}},
        {"no overlap", {{0, 1}, {5, 6}}, {{0, 1}}},
        {"single range", {{3, 4}}, {}},
        {"overlapping earlier ranges stay unmerged", {{0, 5}, {3, 9}, {4, 4}}, {{0, 3}, {5, 5}, {3, 3}, {5, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.ColSelections = c.before;
        Blocks::WS_CutOutCol(state);
        EXPECT_EQ(state.ColSelections, c.after);
        // The same table serves for rows, since both calls follow the same rule on their own list.
        state.RowSelections = c.before;
        Blocks::WS_CutOutRow(state);
        EXPECT_EQ(state.RowSelections, c.after);
    }
}

TEST_F(SheetStateSelection, CutOutMapsShowOnlyWhileADeselectingHeaderDragRuns)
{
    // The last range is the one being dragged out, so the map must show 2 to 4 and nothing of {1,
    // 6}.
    state.ColSelections = {{1, 6}, {2, 4}};
    state.RowSelections = {{0, 2}};
    // Mode 1 is a drag over column headers and mode 2 one over row headers; sub mode 2 means that
    // the drag deselects.
    state.DragMode = 1;
    state.DragSubMode = 1;
    Blocks::WS_UpdateRCMap(state);
    EXPECT_TRUE(state.CutOutCols.empty());
    state.DragSubMode = 2;
    Blocks::WS_UpdateRCMap(state);
    EXPECT_EQ(state.CutOutCols, (std::map<long, bool>{{2, true}, {3, true}, {4, true}}));
    EXPECT_TRUE(state.CutOutRows.empty());
    // The maps are rebuilt by each call: switching to rows also empties the columns' map left from
    // the call before.
    state.DragMode = 2;
    Blocks::WS_UpdateRCMap(state);
    EXPECT_TRUE(state.CutOutCols.empty());
    EXPECT_EQ(state.CutOutRows, (std::map<long, bool>{{0, true}, {1, true}, {2, true}}));
}

TEST_F(SheetStateSelection, ShiftArrowsGrowAndShrinkTheCellRectangleAroundTheActiveCell)
{
    state.CellSelections = {{3, 4, 3, 4}};
    Blocks::WS_SetActiveCell({3, 4}, state);
    // Directions are 0 right, 1 left, 2 down, 3 up, and each step starts from the result of the
    // one before. An edge that was pushed out comes back to the active cell before the opposite
    // edge moves. So with rows 3-4 selected and row 4 active, 20 down first gives row 4 alone, and
    // the next 20 down reach row 24.
    const struct {
        int direction;
        int count;
        SelRect after;
    } steps[] = {
        {0, 1, {3, 4, 4, 4}}, {0, 1, {3, 4, 5, 4}}, {1, 1, {3, 4, 4, 4}}, {1, 1, {3, 4, 3, 4}},
        {1, 1, {2, 4, 3, 4}}, {2, 1, {2, 4, 3, 5}}, {3, 1, {2, 4, 3, 4}}, {3, 1, {2, 3, 3, 4}},
        {2, 20, {2, 4, 3, 4}}, {2, 20, {2, 4, 3, 24}}, {1, 1, {1, 4, 3, 24}},
    };
    for (const auto& s : steps) {
        Blocks::WS_ExpandSelCorner(state, s.direction, s.count);
        EXPECT_EQ(state.CellSelections.back(), s.after) << "direction " << s.direction;
    }
    // Never past the grid's first column and row.
    state.CellSelections = {{0, 1, 0, 1}};
    Blocks::WS_SetActiveCell({0, 1}, state);
    // Left from column 0 and up from row 1 change nothing. The two lower limits differ because
    // rows count from 1.
    Blocks::WS_ExpandSelCorner(state, 1, 1);
    Blocks::WS_ExpandSelCorner(state, 3, 1);
    EXPECT_EQ(state.CellSelections.back(), (SelRect{0, 1, 0, 1}));
}

TEST_F(SheetStateSelection, ShiftArrowsOnColumnsAndRowsMoveTheEndAwayFromTheAnchor)
{
    state.SelAnchor = {4, 1};
    state.ColSelections = {{4, 4}};
    Blocks::WS_ExpandSelCol(state, 0);
    EXPECT_EQ(state.ColSelections.back(), (SelRange{4, 5}));
    // The first step takes back the extension to column 5, the second passes the anchor at column
    // 4 and makes it the right end.
    Blocks::WS_ExpandSelCol(state, 1);
    Blocks::WS_ExpandSelCol(state, 1);
    EXPECT_EQ(state.ColSelections.back(), (SelRange{3, 4}));
    Blocks::WS_ExpandSelCol(state, 2); // down is not a column step
    EXPECT_EQ(state.ColSelections.back(), (SelRange{3, 4}));

    // The anchor is a cell with its row counted from 1, while row selections count from 0.
    state.SelAnchor = {0, 6}; // row index 5
    state.RowSelections = {{5, 5}};
    Blocks::WS_ExpandSelRow(state, 2, 20);
    EXPECT_EQ(state.RowSelections.back(), (SelRange{5, 25}));
    Blocks::WS_ExpandSelRow(state, 3, 1);
    EXPECT_EQ(state.RowSelections.back(), (SelRange{5, 24}));
    state.RowSelections = {{5, 5}};
    // The end would be 5 - 20 = -15. The anchor stays in the range as its upper end.
    Blocks::WS_ExpandSelRow(state, 3, 20);
    EXPECT_EQ(state.RowSelections.back(), (SelRange{0, 5})) << "a negative end becomes 0";
}
