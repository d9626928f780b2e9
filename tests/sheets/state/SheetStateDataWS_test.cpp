// The worksheet record: merged areas and ranges, geometry and the visible
// range, scrolling, growth to the stored size and the tile window.
#include "sheets/state/SheetStateDataWS.h"

#include <gtest/gtest.h>

#include <random>

#include "sheets/state/CellParts.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

using Blocks::SheetStateDataWS;
using Range = std::array<long, 2>;
using Rect = std::array<long, 4>;

namespace {

// A 10 x 100 grid of default sizes at zoom 1 with its cells at (left, top).
SheetStateDataWS WsStateGrid(float left = 0, float top = 0)
{
    // Fields that the geometry normally fills are set by hand, in order of dependence: sizes, then
    // positions, then content size, then scroll range.
    SheetStateDataWS state("Work", "Sheet1", 0);
    state.ColumnWidths.assign(10, SheetStateDataWS::DefaultWidth);
    state.RowHeights.assign(100, SheetStateDataWS::DefaultHeight);
    // The positions are running sums of the sizes times the zoom, so the widths and heights must
    // be in place before this call.
    Blocks::WS_SyncLengths(state, 1.0);
    state.ViewWidth = 600;
    state.ViewHeight = 400;
    state.CellRect = ImRect(left, top, left + 600, top + 400);
    // There is one position more than there are columns, and the last one is the total: 10 * 150 =
    // 1500 wide and 100 * 20 = 2000 high. Less the view of 600 by 400, that leaves scroll ranges
    // of 900 and 1600.
    state.ContentWidth = state.ColumnPositions.back();
    state.ContentHeight = state.RowPositions.back();
    state.MaxScrollX = state.ContentWidth - state.ViewWidth;
    state.MaxScrollY = state.ContentHeight - state.ViewHeight;
    return state;
}

} // namespace

TEST(SheetStateDataWS, AFreshRecordHasNoCellNoSelectionAndATenByHundredGrid)
{
    // The third argument comes back as the pane slot, checked at the end.
    const SheetStateDataWS state("Work", "BLANK", 1);
    EXPECT_FALSE(state.HasActiveCell());
    // For the selection kind and the drag mode -1 means none, since 0 is not free to say so; the
    // sub mode rests at 0.
    EXPECT_EQ(state.SelKind, -1);
    EXPECT_EQ(state.DragMode, -1);
    EXPECT_EQ(state.DragSubMode, 0);
    EXPECT_EQ(state.ColCount, 10);
    EXPECT_EQ(state.RowCount, 100);
    EXPECT_TRUE(state.HasVScroll && state.HasHScroll);
    EXPECT_EQ(state.PaneSlot, 1);
}

TEST(SheetStateDataWS, PositionsAndTheCellUnderAPoint)
{
    // The cells start at (35, 56), so a formula that forgot to subtract the origin would give
    // wrong cells below.
    SheetStateDataWS state = WsStateGrid(35, 56);
    ASSERT_EQ(state.ColumnPositions.size(), 11u);
    for (size_t i = 0; i <= 10; ++i)
        EXPECT_DOUBLE_EQ(state.ColumnPositions[i], 150.0 * i);
    // A point on a boundary belongs to the next cell: 149.9 is still column 0 and 150 is column 1.
    // Points left or right of the grid give the nearest column. A point above the cells gives row
    // 0, which is no sheet row because those count from 1.
    struct Case {
        float x, y;
        long column, row;
    } cases[] = {
        {35 + 149.9f, 56 + 1, 0, 1},   {35 + 150, 56 + 1, 1, 1},   {35 + 1600, 56 + 1, 9, 1},
        {35 + 10, 56 - 5, 0, 0},       {35 + 10, 56 + 19.9f, 0, 1}, {35 + 10, 56 + 20, 0, 2},
        {35 + 10, 56 + 5000, 0, 99},   {35 - 5, 56 + 1, 0, 1},
    };
    for (const Case& c : cases) {
        const std::array<long, 2> cell = Blocks::WS_GPosToCord({c.x, c.y}, state);
        EXPECT_EQ(cell[0], c.column) << c.x << "," << c.y;
        EXPECT_EQ(cell[1], c.row) << c.x << "," << c.y;
    }
    // Scrolled, the same window point lies further into the sheet.
    state.ScrollY = 40;
    // One pixel into the cells plus 40 scrolled is 41 pixels into the sheet, past two rows of 20
    // and so in row 3.
    EXPECT_EQ(Blocks::WS_GPosToCord({35 + 10, 56 + 1}, state)[1], 3);
}

TEST(SheetStateDataWS, PositionsRebuildOnlyForAnotherZoomOrChangedSizes)
{
    SheetStateDataWS state = WsStateGrid();
    // Code that changes a size in place has to set PositionsDirty itself; nothing compares the
    // sizes with the positions.
    state.ColumnWidths[0] = 50; // changed in place without telling
    Blocks::WS_SyncLengths(state, 1.0);
    EXPECT_DOUBLE_EQ(state.ColumnPositions[1], 150.0) << "same zoom, nothing marked: kept";
    state.PositionsDirty = true;
    Blocks::WS_SyncLengths(state, 1.0);
    EXPECT_DOUBLE_EQ(state.ColumnPositions[1], 50.0);
    Blocks::WS_SyncLengths(state, 2.0);
    // The zoom scales the finished sum: 50 + 9 * 150 = 1400, doubled to 2800.
    EXPECT_DOUBLE_EQ(state.ColumnPositions[10], 2.0 * (50 + 9 * 150));
    // Grown counts append without touching what is there.
    state.ColCount = 12;
    // Count and sizes are raised together, as the positions are extended to the new count from the
    // new sizes.
    state.ColumnWidths.resize(12, SheetStateDataWS::DefaultWidth);
    Blocks::WS_SyncLengths(state, 2.0);
    ASSERT_EQ(state.ColumnPositions.size(), 13u);
    // 50 + 11 * 150 = 1700, doubled to 3400. Zoom and flag are unchanged here, so the larger count
    // alone was enough to extend the list.
    EXPECT_DOUBLE_EQ(state.ColumnPositions[12], 2.0 * (50 + 11 * 150));
}

TEST(SheetStateDataWS, VisibleRangeMatchesAWalkOverThePositions)
{
    // The binary search gives what walking every boundary gives, on uneven sizes.
    std::mt19937 random(7);
    // The generator has a fixed seed, and the standard defines the sequence of mt19937, so a
    // failing trial fails again in the next run.
    SheetStateDataWS state("Work", "Sheet1", 0);
    state.RowCount = 5000;
    state.RowHeights.resize(5000);
    for (double& h : state.RowHeights)
        h = 1 + random() % 60;
    Blocks::WS_SyncLengths(state, 0.7);
    for (int trial = 0; trial < 200; ++trial) {
        // Rows average about 30 pixels, which at zoom 0.7 makes the sheet roughly 107000 high.
        // Offsets run up to 199999, so many trials also start below the last row.
        state.ScrollY = random() % 200000;
        state.ViewHeight = random() % 3000;
        long first = 0, end = state.RowCount;
        bool firstSet = false;
        for (long i = 0; i < state.RowCount; ++i) {
            const double p = state.RowPositions[static_cast<size_t>(i)];
            // The first visible row is the one before the first boundary at or past the offset.
            // With boundaries 0, 20, 40 and an offset of 30 that boundary is 40, and row 1 is cut
            // by the top edge. An offset of exactly 20 gives row 0, one row more than is strictly
            // in view.
            if (!firstSet && p >= state.ScrollY) {
                first = std::max(i - 1, 0L);
                firstSet = true;
            }
            // The end is exclusive, and the comparison is strict: a row that starts exactly on the
            // bottom edge still counts as visible. If no boundary lies beyond the edge, the end
            // stays at the row count.
            if (firstSet && p > state.ScrollY + state.ViewHeight) {
                end = i;
                break;
            }
        }
        // Below the last boundary the range starts again at 0 and ends at the row count, and the
        // search has to give the same.
        if (!firstSet)
            first = 0;
        Blocks::WS_GetRowStartEndI(state, -1, -1);
        ASSERT_EQ(state.FirstVisibleRow, first) << "offset " << state.ScrollY;
        ASSERT_EQ(state.LastVisibleRow, end) << "offset " << state.ScrollY << " view " << state.ViewHeight;
        EXPECT_EQ(state.TileTopRow, state.FirstVisibleRow);
    }
}

TEST(SheetStateDataWS, RectanglesAreClippedAndPlacedAroundTheView)
{
    SheetStateDataWS state = WsStateGrid(10, 20);
    // A rectangle is column, row, column, row with both corners included. Columns are limited to 0
    // to 9 but rows to 1 to 100, because the row in a cell coordinate counts from 1.
    Rect rect{-5, 0, 99, 999};
    Blocks::WS_ClipRect(rect, state);
    EXPECT_EQ(rect, (Rect{0, 1, 9, 100}));
    // Reaching far below the view, the box ends 10 pixels below it.
    const ImRect box = Blocks::WS_ImRectFromRect({1, 2, 1, 90}, state);
    // The left edge is column 1 at 150 and the top is row 2 at 20, each plus the origin. Row 90
    // would end at 1800, far past the view height of 400, so only the bottom edge is moved.
    EXPECT_FLOAT_EQ(box.Min.x, 10 + 150);
    EXPECT_FLOAT_EQ(box.Min.y, 20 + 20);
    EXPECT_FLOAT_EQ(box.Max.y, 20 + 400 + 10);
    // A cell's own rectangle is not clipped; no cell gives all zeros.
    const ImRect cell = Blocks::WS_ImRectFromCord({2, 3}, state);
    EXPECT_FLOAT_EQ(cell.Min.x, 10 + 300);
    EXPECT_FLOAT_EQ(cell.Max.y, 20 + 60);
    // A caller that draws without checking for an active cell gets an empty box here.
    const ImRect none = Blocks::WS_ImRectFromCord({-1, 3}, state);
    EXPECT_EQ(none.Min.x + none.Max.x + none.Min.y + none.Max.y, 0.0f);
}

TEST(SheetStateDataWS, RectanglesGrowToEveryMergedAreaTheyTouch)
{
    SheetStateDataWS state("Work", "Sheet1", 0);
    // Merged areas store their first row counted from 0, rectangles use rows from 1: a first row
    // of 4 with height 2 covers sheet rows 5 and 6.
    state.Merges = {{3, 4, 2, 2}}; // columns 3-4, rows 5-6
    for (long c = 3; c <= 4; ++c)
        for (long r = 5; r <= 6; ++r) {
            Rect rect{c, r, c, r};
            Blocks::WS_ExpandRectToMerges(state, rect);
            // When both corners are the same cell, the grown rectangle comes back with its far
            // corner first. Code that needs the smaller corner in front has to pass the result
            // through WS_OrderRect.
            EXPECT_EQ(rect, (Rect{4, 6, 3, 5})) << c << "," << r;
        }
    // A drag keeps its order: the far corner moves outwards.
    Rect drag{1, 1, 3, 5};
    // The drag ends in the area's upper left cell (3, 5), so its second corner moves on to (4, 6)
    // while the start at (1, 1) stays.
    Blocks::WS_ExpandRectToMerges(state, drag);
    EXPECT_EQ(drag, (Rect{1, 1, 4, 6}));
    // A chain of two blocks grows whole, in either list order.
    for (bool reversed : {false, true}) {
        // The rectangle touches only the first; grown, it touches the second
        // (columns 1-2, rows 6-8).
        state.Merges = {{3, 4, 2, 2}, {1, 5, 2, 3}};
        // With this order a single pass is not enough. Columns 2-3 of row 5 do not touch the area
        // in rows 6-8, which is looked at first; they do so after the other area has stretched
        // them to columns 2-4, rows 5-6. The growing must therefore go on until nothing changes.
        if (reversed)
            std::swap(state.Merges[0], state.Merges[1]);
        Rect rect{2, 5, 3, 5};
        Blocks::WS_ExpandRectToMerges(state, rect);
        // Ordered before comparing, because which corner moved is not the point of this check.
        EXPECT_EQ(Blocks::WS_OrderRect(rect), (Rect{1, 5, 4, 8})) << reversed;
    }
}

TEST(SheetStateDataWS, SelectionsMustHoldMergedAreasWhole)
{
    SheetStateDataWS state("Work", "Sheet1", 0);
    state.Merges = {{3, 4, 2, 2}, {0, 0, 2, 1}};
    // The second rectangle holds column 3 of the area but not column 4, and one cut area is enough
    // to fail the whole selection.
    state.CellSelections = {{0, 1, 1, 1}, {3, 5, 3, 6}}; // the first block whole, half of the second
    EXPECT_FALSE(Blocks::WS_ValidateSelection(state));
    state.CellSelections[1] = {3, 5, 4, 6};
    EXPECT_TRUE(Blocks::WS_ValidateSelection(state));
    state.CellSelections.clear();
    EXPECT_TRUE(Blocks::WS_ValidateSelection(state));
}

TEST(SheetStateDataWS, RangesCoveredByTheUnionOfOthers)
{
    // Ranges are whole numbers with both ends included, so {3, 4} and {5, 9} join without a gap,
    // while {3, 3} and {5, 9} leave out 4. The list need not be sorted. A range with a negative
    // end is never covered, not even by {-5, 10}, since negative numbers stand for no selection.
    struct Case {
        Range range;
        std::vector<Range> ranges;
        bool covered;
    } cases[] = {
        {{3, 9}, {{5, 9}, {3, 4}}, true},
        {{3, 9}, {{5, 9}, {3, 3}}, false},
        {{3, 9}, {{0, 20}}, true},
        {{3, 9}, {{7, 9}, {3, 5}}, false},
        {{3, 9}, {{8, 9}, {5, 6}, {3, 4}, {7, 7}}, true},
        {{-1, 4}, {{-5, 10}}, false},
        {{2, -3}, {{-5, 10}}, false},
        {{4, 4}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::WS_RangeInRanges(c.range, c.ranges), c.covered) << c.range[0] << ".." << c.range[1];
}

TEST(SheetStateDataWS, TheWheelMovesThreeStepsPerNotchWithinTheRange)
{
    SheetStateDataWS state("Work", "Sheet1", 0);
    state.MaxScrollY = 1000;
    state.ScrollFracY = 0.5;
    Blocks::WS_UpdateMouseScroll(state, -1.0f, SheetStateDataWS::DefaultHeight, 0);
    // One notch moves 3 * 20 = 60 pixels, which is 0.06 of the range of 1000. A negative wheel
    // value scrolls down.
    EXPECT_NEAR(state.ScrollFracY, 0.56, 1e-12);
    Blocks::WS_UpdateMouseScroll(state, -20.0f, SheetStateDataWS::DefaultHeight, 0);
    // Twenty notches would add 1.2, so the fraction stops at its end. The value is set to the
    // limit, which is why it can be compared exactly.
    EXPECT_EQ(state.ScrollFracY, 1.0);
    Blocks::WS_UpdateMouseScroll(state, 50.0f, SheetStateDataWS::DefaultHeight, 0);
    EXPECT_EQ(state.ScrollFracY, 0.0);
}

TEST(SheetStateDataWS, ScrollingTowardsAChangedSelection)
{
    SheetStateDataWS state = WsStateGrid();
    state.ScrollX = 0;
    Blocks::WS_ScrollToSelChange(state, 0, {5, 1}); // column 5 ends at 900, past the 600 view
    // Column 5 must end at the right edge of the view, so the offset is 900 - 600 = 300. The
    // divisor 900 is the scroll range and equals the column's end by chance.
    EXPECT_NEAR(state.ScrollFracX, (900.0 - 600) / 900, 1e-12);
    // With "y" set, the vertical fraction goes to the very end whatever cell is passed: row 3
    // alone would need no scrolling.
    state.ScrollToEnd = "y";
    Blocks::WS_ScrollToSelChange(state, 2, {0, 3});
    EXPECT_EQ(state.ScrollFracY, 1.0);
    state.ScrollY = 1000;
    // The request has to be cleared, or the next call would jump to the end again instead of
    // looking at the cell.
    state.ScrollToEnd.clear();
    Blocks::WS_ScrollToSelChange(state, 3, {0, 11}); // row 11 starts at 200
    // The row lies above the offset of 1000, so it is brought to the top edge: 200 of 1600 is
    // 0.125.
    EXPECT_NEAR(state.ScrollFracY, 200.0 / state.MaxScrollY, 1e-12);
}

// Gives a record a real, empty store with tiles of 40 by 200 cells. The store is declared before
// the record that points to it and so is destroyed after it.
class SheetStateTiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        tiles = std::make_unique<Blocks::TileCache>(tarvo::test::ScratchDir("ws_tiles").string());
        ASSERT_TRUE(tiles->Connect("Sheet1", 40, 200));
        state.Store = tiles.get();
    }
    std::unique_ptr<Blocks::TileCache> tiles;
    SheetStateDataWS state{"Work", "Sheet1", 0};
};

TEST_F(SheetStateTiles, GrowingToTheStoredSizeKeepsTheScrollOffset)
{
    state.RowCount = 100;
    state.RowHeights.assign(100, SheetStateDataWS::DefaultHeight);
    state.ColumnWidths.assign(10, SheetStateDataWS::DefaultWidth);
    state.ViewHeight = 1000;
    // 100 rows of 20 less the view leave a range of 1000, so the fraction 0.5 stands for 500
    // pixels. The fraction is what the record stores; the pixels are what must not jump.
    state.MaxScrollY = 100 * 20.0 - 1000;
    state.ScrollFracY = 0.5;
    const double offset = state.MaxScrollY * state.ScrollFracY;
    tiles->SetCell("Sheet1", 0, 250, "x"); // a tile of rows 200-399: 400 rows
    // The size comes from whole tiles, not from the last filled cell: row 250 makes 400 rows, and
    // column 0 makes 40 columns.
    ASSERT_TRUE(state.SyncDim(true));
    EXPECT_EQ(state.RowCount, 400);
    EXPECT_EQ(state.RowHeights.size(), 400u);
    EXPECT_EQ(state.ColCount, 40);
    // The size lists grow along with the counts, and the added entries get the default.
    EXPECT_EQ(state.ColumnWidths.back(), SheetStateDataWS::DefaultWidth);
    // Once the range is recomputed the offset in pixels is where it was.
    EXPECT_NEAR((400 * 20.0 - 1000) * state.ScrollFracY, offset, 1e-9);
    EXPECT_FALSE(state.SyncDim(true)) << "never shrinks, nothing more to grow";
}

TEST_F(SheetStateTiles, AWideVisibleRangeLoadsEveryTileItShows)
{
    // Narrow columns: 100 columns visible, past the two-tile window of 80.
    state.ColCount = 200;
    state.RowCount = 400;
    state.ColumnWidths.assign(200, 5.0);
    state.RowHeights.assign(400, 2.0);
    Blocks::WS_SyncLengths(state, 1.0);
    state.ViewWidth = 500;
    state.ViewHeight = 700;
    // Column 95 lies in the third tile across and row 330 in the second one down, so this text is
    // missing if the window stops at two tiles of columns.
    tiles->SetCell("Sheet1", 95, 330, "far");
    // The visible range must be worked out before UpdateTiles, which picks its tiles by it.
    Blocks::WS_GetColStartEndI(state, -1, -1);
    Blocks::WS_GetRowStartEndI(state, -1, -1);
    // Guards the test itself: with a smaller range the loops below would pass without needing the
    // third tile.
    ASSERT_GE(state.LastVisibleCol, 100);
    ASSERT_GE(state.LastVisibleRow, 340);
    state.UpdateTiles();
    for (long r = state.FirstVisibleRow; r < state.LastVisibleRow; ++r)
        for (long c = state.FirstVisibleCol; c < state.LastVisibleCol; ++c)
            ASSERT_NE(state.WindowCell(c, r), nullptr) << c << "," << r;
    EXPECT_EQ(*state.WindowCell(95, 330), "far");
    // Nothing outside the loaded window is read.
    EXPECT_EQ(state.WindowCell(state.TileCols * (state.TileCol + state.TileSpanCols), 0), nullptr);
    // Callers get a null pointer for a cell outside the window, which differs from the pointer to
    // an empty string for a loaded empty cell.
    EXPECT_EQ(state.WindowCell(-1, 0), nullptr);
    // The same window serves the next frame without a reload.
    EXPECT_FALSE(state.UpdateTiles());
    // Shows that the skipped reload left the window's contents in place.
    EXPECT_EQ(*state.WindowCell(95, 330), "far");
}

TEST_F(SheetStateTiles, AWriteMarkedDirtyIsReadAgain)
{
    // The visible range is set by hand, so no sizes or positions are needed to load the first
    // tile.
    state.LastVisibleCol = 5;
    state.LastVisibleRow = 5;
    state.UpdateTiles();
    EXPECT_EQ(*state.WindowCell(1, 1), "");
    // This writes to the store directly and so bypasses the record, whose own write path would
    // have set TilesDirty.
    tiles->SetCell("Sheet1", 1, 1, "new");
    state.UpdateTiles();
    EXPECT_EQ(*state.WindowCell(1, 1), "") << "the window is a copy until reloaded";
    state.TilesDirty = true;
    state.UpdateTiles();
    EXPECT_EQ(*state.WindowCell(1, 1), "new");
}

TEST_F(SheetStateTiles, ACoveredActiveCellMovesToItsMasterAndKeepsTheFreeCell)
{
    const std::string sep(1, 0x13);
    // The master carries M0 with width and height, each covered cell M1 with its distance to the
    // master in columns and rows. The cell at column 2, row 2 says 1|1, which leads back to column
    // 1, row 1.
    tiles->SetCell("Sheet1", 1, 1, "top" + sep + sep + "BM0|2|2");
    tiles->SetCell("Sheet1", 2, 1, sep + sep + "M1|1|0");
    tiles->SetCell("Sheet1", 1, 2, sep + sep + "M1|0|1");
    tiles->SetCell("Sheet1", 2, 2, sep + sep + "M1|1|1");
    // The list repeats what the marks say; a setup in which the two disagree would not be a real
    // sheet.
    state.Merges = {{1, 1, 2, 2}}; // B2:C3
    Blocks::WS_SetActiveCell({0, 1}, state);
    // An ordinary cell is its own free cell, so this is the value that must survive the next step.
    EXPECT_EQ(state.FreeCell, (Range{0, 1}));
    Blocks::WS_SetActiveCell({2, 3}, state);
    EXPECT_EQ(state.ActiveCell, (Range{1, 2}));
    // ActiveMerge is a rectangle of sheet coordinates with rows from 1, unlike the entry in
    // Merges: {1, 1, 2, 2} becomes columns 1-2, rows 2-3.
    EXPECT_EQ(state.ActiveMerge, (Rect{1, 2, 2, 3}));
    EXPECT_EQ(state.FreeCell, (Range{0, 1}));
    // The master's texts are the active ones.
    EXPECT_EQ(Blocks::ActiveValue(), "top");
    EXPECT_EQ(Blocks::ActiveTFormat().MergeKind, 0);
    // The corners may come in any order: this is columns 0-2, rows 1-3, which holds the active
    // cell (1, 2).
    EXPECT_TRUE(state.RectContainsActiveCell({2, 3, 0, 1}));
    // This rectangle touches the merged area at C3 but not its master, and the master alone
    // decides.
    EXPECT_FALSE(state.RectContainsActiveCell({2, 3, 3, 9}));
}
