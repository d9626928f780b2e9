// The data-sheet selection record: geometry and queries, keyboard navigation
// and hot keys, scrolling, column and row sizing, zoom, link drags and keys.
#include "interaction/grid/SheetStateFixture.h"

#include "interaction/layer/Block_ZoomManager.h"

namespace sheetstate_test {

TEST_F(SheetStateTest, AFreshRecordHasNoCellNoSelectionAndTheDefaults)
{
    GridPane data(2), import(3);
    EXPECT_FALSE(data.SD_HasActiveCell());
    EXPECT_EQ(data.SD_GetSelCount(), 0);
    // The empty rectangle is inverted, with its minimum above its maximum, so code that draws or
    // tests it finds no area.
    const ImRect empty = data.SD_GetActiveCellImRect();
    EXPECT_EQ(empty.Min.x, FLT_MAX);
    EXPECT_EQ(empty.Max.y, -FLT_MAX);
    EXPECT_EQ(data.SheetType, "Dataframe");
    EXPECT_TRUE(data.CanLink);
    EXPECT_EQ(import.SheetType, "");
    EXPECT_FALSE(import.CanLink);
    EXPECT_TRUE(data.isActive);
    EXPECT_EQ(data.ZoomLevel, 2);
    EXPECT_TRUE(data.DimsDirty && data.ColRangeDirty && data.RowRangeDirty);
    EXPECT_EQ(data.SelAnchor, (SDCell{-1, 0}));

    // Column -1 is what marks a missing cell. Clearing leaves the row at 0, while a pane that
    // never had an active cell holds {-1, -1}.
    data.SD_SetActiveCell({2, 3});
    data.SD_ClearActiveCell();
    EXPECT_EQ(data.ActiveCell, (SDCell{-1, 0}));
    EXPECT_FALSE(data.SD_HasActiveCell());
}

TEST_F(SheetStateTest, WindowPositionsTurnIntoCells)
{
    GridPane g;
    g.Layout(5, 100);
    // The offset from the cell area is divided by the 20-pixel row height and cut towards zero: -5
    // / 20 gives row 0, -25 / 20 gives row -1, the header. Columns are clamped to both ends, rows
    // to the last one.
    struct Case {
        const char* what;
        ImVec2 at;
        SDCell cell;
    } cases[] = {
        {"inside", g.CellCentre(2, 3), {2, 3}},
        {"5 pixels above the cells", ImVec2(200, 71), {0, 0}},
        {"25 pixels above the cells", ImVec2(200, 51), {0, -1}},
        {"right of the last column", ImVec2(1000, 100), {4, 1}},
        {"left of the first column", ImVec2(10, 100), {0, 1}},
        {"below the last row", ImVec2(140, 5000), {0, 99}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.SD_GPosToCord(c.at), c.cell) << c.what;
    // Content of 2000 pixels in a view of 205 scrolls by at most 1795, so half is 897.5. One pixel
    // into the view is 898.5 / 20, row 44.
    g.ScrollFracY = 0.5;
    g.Refresh();
    EXPECT_EQ(g.SD_GPosToCord(ImVec2(140, 77)), (SDCell{0, long(g.ScrollY / 20)})) << "scrolled";
}

TEST_F(SheetStateTest, RectanglesOnScreenAreOrderedClampedAndBoundedNearTheView)
{
    GridPane g;
    g.Layout(8, 50);
    // Both corners are inclusive: rows 3..9 end at 10 * 20 = 200 pixels, and columns 2..5 begin at
    // 200.
    const ImRect a = g.SD_ImRectFromRect({5, 9, 2, 3}, false), b = g.SD_ImRectFromRect({2, 3, 5, 9}, false);
    EXPECT_EQ(a.Min.x, b.Min.x);
    EXPECT_EQ(a.Max.y, b.Max.y);
    EXPECT_FLOAT_EQ(a.Min.x, 135 + 200);
    EXPECT_FLOAT_EQ(a.Max.y, 76 + 200);
    const ImRect beyond = g.SD_ImRectFromRect({6, 45, 20, 80}, false);
    EXPECT_FLOAT_EQ(beyond.Max.x, 135 + 800) << "up to the last column";
    EXPECT_FLOAT_EQ(beyond.Max.y, 76 + 1000) << "up to the last row";
    // With the second argument set, a cell far off screen is pulled close to the view. Row 40
    // would start 800 pixels down but is held at 205 + 10.
    const ImRect far = g.SD_ImRectFromCell({0, 40}, true);
    EXPECT_FLOAT_EQ(far.Min.y, float(76 + 205 + 10)) << "10 pixels below the view, never more";
}

TEST_F(SheetStateTest, SelectedColumnListsKeepOrderOrAreUnique)
{
    GridPane g;
    // The unique list drops the second 5; the other keeps every range in the order of selection.
    // The reversed 9..8 is skipped in both lists, yet SD_ColInSelection finds it.
    g.ColSelections = {{4, 6}, {5, 5}, {9, 8}};
    EXPECT_EQ(g.SD_GetSelCols(true), (std::vector<long>{4, 5, 6}));
    EXPECT_EQ(g.SD_GetSelCols(false), (std::vector<long>{4, 5, 6, 5})) << "a reversed range adds nothing";
    EXPECT_TRUE(g.SD_ColInSelection(8)) << "membership takes either order";
    g.CellSelections = {{3, 7, 1, 2}};
    EXPECT_TRUE(g.SD_CellInSelection({2, 5}));
    EXPECT_FALSE(g.SD_CellInSelection({4, 5}));
    EXPECT_TRUE(g.SD_RowInCellSelection(7));
    EXPECT_FALSE(g.SD_ColInCellSelection(0));
    g.SD_ResetSel();
    EXPECT_EQ(g.SD_GetSelCount(), 0);
}

TEST_F(SheetStateTest, MergedBlocksMoveTheActiveCellAndGrowRectangles)
{
    GridPane g;
    g.Layout(8, 10);
    // A merge is stored as column, row, width and height, but ActiveMerge as inclusive corners:
    // {2, 2, 3, 2} becomes {2, 2, 2 + 3 - 1, 2 + 2 - 1} = {2, 2, 4, 3}. Any cell inside it
    // activates its top left cell.
    g.Merges = {{2, 2, 3, 2}};
    g.SD_SetActiveCell({3, 3});
    EXPECT_EQ(g.ActiveCell, (SDCell{2, 2}));
    EXPECT_EQ(g.ActiveMerge, (SDRect{2, 2, 4, 3}));
    const ImRect r = g.SD_GetActiveCellImRect();
    EXPECT_FLOAT_EQ(r.Min.x, 135 + 200);
    EXPECT_FLOAT_EQ(r.Max.x, 135 + 500);
    EXPECT_FLOAT_EQ(r.Min.y, 76 + 40);
    EXPECT_FLOAT_EQ(r.Max.y, 76 + 80);
    g.SD_SetActiveCell({6, 6});
    EXPECT_EQ(g.FreeCell, (SDCell{6, 6}));

    // Growing has to repeat until nothing changes. The first merge, columns 2..3 of row 1, widens
    // the rectangle to column 3; only then does it meet the second, rows 2..4 of column 3, which
    // takes it down to row 4.
    g.Merges = {{2, 1, 2, 1}, {3, 2, 1, 3}};
    SDRect grow{0, 0, 2, 2};
    g.SD_ExpandRectToMerges(grow);
    EXPECT_EQ(grow, (SDRect{0, 0, 3, 4}));
    SDRect reversed{2, 2, 0, 0};
    g.SD_ExpandRectToMerges(reversed);
    EXPECT_EQ(reversed, (SDRect{3, 4, 0, 0})) << "the corner order survives";
}

TEST_F(SheetStateTest, ASelectionChangeWaitsForTheCellEditToCommit)
{
    GridPane g;
    bool commit = false;
    AppCore::SheetStateBase::links.cellIsFocused = [] { return true; };
    AppCore::SheetStateBase::links.processCellExit = [&](bool) { return commit; };
    EXPECT_FALSE(g.SD_SelectionOK());
    commit = true;
    EXPECT_TRUE(g.SD_SelectionOK());
}

// ---- Keys ----

TEST_F(SheetStateTest, ArrowsStopAtTheEdgesAndPagesMoveByWholeRows)
{
    GridPane g;
    g.Layout(5, 30);
    g.SD_SelectFirst();
    EXPECT_TRUE(PaneKey(g, GLFW_KEY_UP));
    EXPECT_TRUE(PaneKey(g, GLFW_KEY_LEFT));
    EXPECT_EQ(g.ActiveCell, (SDCell{0, 0}));
    EXPECT_EQ(g.CellSelections, (Rects{{0, 0, 0, 0}}));
    PaneKey(g, GLFW_KEY_DOWN);
    EXPECT_EQ(g.ActiveCell, (SDCell{0, 1}));

    // From row 1 the pages lead to 11, 21 and then 31, which is clamped to the last row, 29.
    PaneKey(g, GLFW_KEY_PAGE_DOWN);
    EXPECT_EQ(g.ActiveCell, (SDCell{0, 11})) << "205 / 20 gives 10 rows";
    EXPECT_GT(g.ScrollFracY, 0.0) << "the moved cell is scrolled into view";
    PaneKey(g, GLFW_KEY_PAGE_DOWN);
    PaneKey(g, GLFW_KEY_PAGE_DOWN);
    EXPECT_EQ(g.ActiveCell, (SDCell{0, 29}));
    EXPECT_EQ(g.SelAnchor, (SDCell{0, 29}));
    PaneKey(g, GLFW_KEY_TAB);
    EXPECT_EQ(g.ActiveCell, (SDCell{1, 29}));
    PaneKey(g, GLFW_KEY_ENTER, kShift);
    EXPECT_EQ(g.ActiveCell, (SDCell{1, 28}));
    EXPECT_FALSE(PaneKey(g, GLFW_KEY_ENTER, kAlt)) << "Alt+Enter does nothing";
    EXPECT_FALSE(PaneKey(g, GLFW_KEY_RIGHT, kAlt)) << "Alt+Right is not the data sheet's";
    EXPECT_EQ(g.ActiveCell, (SDCell{1, 28}));

    AppCore::SheetStateBase::links.chartIsFocused = [] { return true; };
    EXPECT_FALSE(PaneKey(g, GLFW_KEY_TAB)) << "Tab belongs to a focused chart input";
    GridPane empty;
    EXPECT_FALSE(PaneKey(empty, GLFW_KEY_DOWN)) << "no rows, no key";
}

TEST_F(SheetStateTest, ShiftArrowsExtendTheNewestItem)
{
    GridPane g;
    g.Layout(10, 10);
    g.SD_SetActiveCell({2, 2});
    g.CellSelections = {{2, 2, 2, 2}};
    g.SelKind = 0;
    const Rects expected[] = {{{2, 2, 3, 2}}, {{2, 2, 4, 2}}, {{2, 2, 5, 2}}};
    for (const Rects& e : expected) {
        PaneKey(g, GLFW_KEY_RIGHT, kShift);
        EXPECT_EQ(g.CellSelections, e);
    }
    // Going back shrinks the rectangle to the anchor cell and then grows it on the other side, so
    // the anchor stays included: columns 2..2 become 1..2.
    const Rects back[] = {{{2, 2, 4, 2}}, {{2, 2, 3, 2}}, {{2, 2, 2, 2}}, {{1, 2, 2, 2}}};
    for (const Rects& e : back) {
        PaneKey(g, GLFW_KEY_LEFT, kShift);
        EXPECT_EQ(g.CellSelections, e);
    }
    EXPECT_EQ(g.ActiveCell, (SDCell{2, 2}));

    // The end away from the anchor moves. With the anchor at 5, Shift+Right pulls the left end
    // from 3 to 4; with it at 3, the right end goes from 5 to 6, or stays at 9, the last column.
    struct ColCase {
        long anchor;
        SDRange start, after;
    } cols[] = {{5, {3, 5}, {4, 5}}, {3, {3, 5}, {3, 6}}, {3, {3, 9}, {3, 9}}};
    for (const ColCase& c : cols) {
        g.SD_ResetSel();
        g.ColSelections = {c.start};
        g.SelKind = 1;
        g.SelAnchor = {c.anchor, 0};
        PaneKey(g, GLFW_KEY_RIGHT, kShift);
        EXPECT_EQ(g.ColSelections.back(), c.after) << "anchor " << c.anchor;
    }

    g.SD_ResetSel();
    g.RowSelections = {{4, 4}};
    g.SelKind = 2;
    g.SelAnchor = {0, 4};
    PaneKey(g, GLFW_KEY_PAGE_DOWN, kShift);
    EXPECT_EQ(g.RowSelections.back(), (SDRange{4, 9})) << "a page, clamped to the last row";

    // The key still counts as handled, so it goes no further, although no range can grow.
    PaneKey(g, 'A', kCtrl);
    const Rects all = g.CellSelections;
    EXPECT_TRUE(PaneKey(g, GLFW_KEY_RIGHT, kShift));
    EXPECT_EQ(g.CellSelections, all) << "after Ctrl+A Shift+Right changes nothing";
}

TEST_F(SheetStateTest, CtrlHotKeysJumpSelectAllAndExtendToTheEdges)
{
    GridPane g;
    g.Layout(10, 40);
    g.SD_SetActiveCell({3, 17});
    PaneKey(g, 'A', kCtrl);
    EXPECT_EQ(g.CellSelections, (Rects{{0, 0, 9, 39}}));
    EXPECT_TRUE(g.AllSelected);
    EXPECT_EQ(g.SelKind, -1);
    EXPECT_EQ(g.ActiveCell, (SDCell{3, 17})) << "an existing active cell stays";

    PaneKey(g, GLFW_KEY_UP, kCtrl);
    EXPECT_EQ(g.ActiveCell, (SDCell{3, 0}));
    EXPECT_EQ(g.CellSelections, (Rects{{3, 0, 3, 0}}));
    EXPECT_FALSE(g.AllSelected);
    PaneKey(g, GLFW_KEY_DOWN, kCtrl);
    EXPECT_EQ(g.ActiveCell, (SDCell{3, 39}));
    EXPECT_DOUBLE_EQ(g.ScrollFracY, 1.0);

    g.SD_SetActiveCell({1, 1});
    g.CellSelections = {{1, 1, 1, 1}};
    g.SelKind = 0;
    PaneKey(g, GLFW_KEY_DOWN, kCtrl | kShift);
    EXPECT_EQ(g.CellSelections, (Rects{{1, 1, 1, 39}}));

    // The first corner, {5, 7}, is the fixed one and the second moves to the origin. Ordering the
    // corners beforehand would lose that distinction.
    g.CellSelections = {{5, 7, 2, 3}};
    PaneKey(g, GLFW_KEY_HOME, kCtrl | kShift);
    EXPECT_EQ(g.CellSelections, (Rects{{0, 0, 5, 7}}));
    EXPECT_DOUBLE_EQ(g.ScrollFracY, 0.0);

    g.SD_SetActiveCell({4, 2});
    g.ColSelections = {{4, 4}};
    g.CellSelections.clear();
    g.SelKind = 1;
    PaneKey(g, GLFW_KEY_LEFT, kCtrl | kShift);
    EXPECT_EQ(g.ColSelections, (Ranges{{0, 4}}));

    fm().SetFocus(12, "WS_CellInput");
    EXPECT_FALSE(PaneKey(g, 'A', kCtrl)) << "a text input has the keyboard";
}

TEST_F(SheetStateTest, ArrowsNeverMoveTheActiveCellWhileAFormulaIsEdited)
{
    GridPane g;
    g.Layout(5, 5);
    g.SD_SelectFirst();
    // Captured by reference, so one pane can be tried in both states. During a formula edit the
    // key is swallowed but moves nothing; during a plain text edit it is reported as unhandled and
    // left to the input.
    bool formula = true;
    AppCore::SheetStateBase::links.cellIsFocused = [] { return true; };
    AppCore::SheetStateBase::links.cellIsFormula = [&] { return formula; };
    EXPECT_TRUE(PaneKey(g, GLFW_KEY_DOWN));
    EXPECT_EQ(g.ActiveCell, (SDCell{0, 0}));
    formula = false;
    EXPECT_FALSE(PaneKey(g, GLFW_KEY_DOWN)) << "plain text takes its own arrows";
    EXPECT_EQ(g.ActiveCell, (SDCell{0, 0}));
}

TEST_F(SheetStateTest, TheWheelAndScrollingIntoViewWriteTheFractions)
{
    GridPane g;
    // One notch at a row height of 20 moves 60 pixels, three rows: 60 / 600 takes the fraction
    // from 0.5 to 0.4. Large turns are clamped to the range 0 to 1.
    g.MaxScrollY = 600;
    g.ScrollFracY = 0.5;
    g.SD_UpdateMouseScroll(1, 20, 0);
    EXPECT_NEAR(g.ScrollFracY, 0.4, 1e-12);
    g.SD_UpdateMouseScroll(0, 20, 0);
    EXPECT_NEAR(g.ScrollFracY, 0.4, 1e-12);
    g.SD_UpdateMouseScroll(-100, 20, 0);
    EXPECT_DOUBLE_EQ(g.ScrollFracY, 1.0);

    g.ScrollFracY = 0;
    g.Layout(10, 100);
    // Scrolling goes just far enough to show the whole cell: column 7 ends at 800, minus the
    // view's 400; row 50 ends at 51 * 20 = 1020, minus 205 gives 815.
    g.SD_ScrollToTargetCell({7, 50});
    EXPECT_DOUBLE_EQ(g.ScrollX, 400.0) << "column 7 ends at the view's right edge";
    EXPECT_DOUBLE_EQ(g.ScrollY, 51 * 20 - 205.0);
    EXPECT_DOUBLE_EQ(g.ScrollFracY, g.ScrollY / g.MaxScrollY);
    g.ScrollFracY = 0.5;
    g.Refresh();
    g.SD_ScrollSnapY(-1);
    EXPECT_DOUBLE_EQ(std::fmod(g.ScrollY, 20.0), 0.0) << "the top row starts at the top";
}

TEST_F(SheetStateTest, ScrollFractionsBecomeOffsetsAndAGoneBarResetsTheRange)
{
    GridPane g;
    g.Layout(3, 100);
    g.HasVScroll = true;
    g.HasHScroll = false;
    g.ContentHeight = 2000;
    g.ContentWidth = 300;
    g.ScrollFracY = 0.25;
    g.ScrollFracX = 0.5;
    // Layout has already computed the ranges, so both flags are cleared by hand to show which one
    // the call raises. The vertical offset becomes 0.25 * 1795 = 448.75.
    g.RowRangeDirty = g.ColRangeDirty = false;
    g.SD_ApplyScrollFractions();
    EXPECT_DOUBLE_EQ(g.MaxScrollY, 2000 - 205.0);
    EXPECT_DOUBLE_EQ(g.ScrollY, 0.25 * (2000 - 205.0));
    EXPECT_TRUE(g.RowRangeDirty) << "a moved fraction";
    EXPECT_EQ(g.ScrollX, 0.0) << "no bar, no offset, whatever the fraction says";
    EXPECT_EQ(g.MaxScrollX, 0.0);
    EXPECT_FALSE(g.ColRangeDirty) << "nothing moved across";

    g.RowRangeDirty = false;
    g.SD_ApplyScrollFractions();
    EXPECT_FALSE(g.RowRangeDirty) << "an unchanged fraction keeps the range";

    // The rows shrink until the bar goes: the top row must come back into
    // view, so the range is recomputed from offset 0.
    g.HasVScroll = false;
    g.SD_ApplyScrollFractions();
    EXPECT_EQ(g.ScrollY, 0.0);
    EXPECT_TRUE(g.RowRangeDirty);
    g.SD_GetStartEndRowI();
    EXPECT_EQ(g.FirstVisibleRow, 0);
}

// A table whose rows are all gone (a file of a header line alone, read after
// its preview's rows) shows no row, not the rows it showed before.
TEST_F(SheetStateTest, ATableWithNoRowsLeftShowsNoRow)
{
    GridPane g;
    g.Layout(3, 2);
    g.RowRangeDirty = true;
    g.SD_GetStartEndRowI();
    ASSERT_EQ(g.FirstVisibleRow, 0);
    // LastVisibleRow is one past the last row in view: two rows give 0 and 2, so equal bounds mean
    // an empty range.
    ASSERT_EQ(g.LastVisibleRow, 2);
    g.Layout(3, 0);
    g.RowRangeDirty = true;
    g.SD_GetStartEndRowI();
    EXPECT_EQ(g.FirstVisibleRow, 0);
    EXPECT_EQ(g.LastVisibleRow, 0) << "no row in view";
    EXPECT_FALSE(g.RowRangeDirty);
}

// ---- Sizing and zoom ----

TEST_F(SheetStateTest, DraggingAColumnBoundaryResizesWithAFloor)
{
    // Boundary 2 is the right edge of column 1, at 135 + 200 = 335. Dragging it 97 pixels left
    // would leave a width of 3, so the floor of 10 applies. Column 2 keeps its width and just
    // shifts.
    struct Case {
        const char* what;
        double dx;
        double width;
    } cases[] = {{"20 left", -20, 80}, {"97 left", -97, 10}, {"40 right", 40, 140}};
    for (const Case& c : cases) {
        GridPane g;
        g.Layout(3, 10, 800);
        g.MousePos = ImVec2(335, 60);
        g.SD_StartColResize(2);
        g.MousePos.x = float(335 + c.dx);
        g.SD_UpdateColResize();
        EXPECT_DOUBLE_EQ(g.ColumnWidths[1], c.width) << c.what;
        EXPECT_DOUBLE_EQ(g.ColumnPositions[3], 200 + c.width) << c.what;
    }

    // Boundary 3 lies two columns right of the group's first column, so its 30 pixels are shared
    // by columns 1 and 2, 15 each. Column 3 takes the same new width to keep the selected columns
    // equal.
    GridPane group;
    group.Layout(6, 10, 800);
    group.ColSelections = {{1, 3}};
    group.MousePos = ImVec2(435, 60);
    group.SD_StartColResize(3);
    EXPECT_TRUE(group.ResizeGroup);
    EXPECT_EQ(group.ResizeFirstCol, 1);
    group.MousePos.x += 30;
    group.SD_UpdateColResize();
    for (long j : {1, 2, 3})
        EXPECT_DOUBLE_EQ(group.ColumnWidths[size_t(j)], 115.0) << j;
    EXPECT_DOUBLE_EQ(group.ColumnWidths[4], 100.0);
}

TEST_F(SheetStateTest, NarrowingALastColumnWhileScrolledRightKeepsTheView)
{
    GridPane g;
    g.Layout(10, 10);
    // The view is scrolled to its end at 1000 - 400 = 600. Taking 50 off the last column would
    // shorten the content and shift the columns on screen, so ExtraWidth makes up the 50 and the
    // content stays at 1000.
    g.ScrollFracX = 1;
    g.Refresh();
    const double leftOnScreen = g.ColumnPositions[9] - g.ScrollX;
    g.MousePos = ImVec2(float(135 + 400), 60);
    g.SD_StartColResize(10);
    g.MousePos.x -= 50;
    g.SD_UpdateColResize();
    EXPECT_DOUBLE_EQ(g.ColumnWidths[9], 50.0);
    EXPECT_DOUBLE_EQ(g.ExtraWidth, 50.0);
    EXPECT_DOUBLE_EQ(g.ScrollFracX, 1.0);
    g.Refresh();
    EXPECT_DOUBLE_EQ(g.ColumnPositions[9] - g.ScrollX, leftOnScreen);

    // The view ends at 135 + 250 = 385, and the drag goes from 335 to 435.
    GridPane wide;
    wide.Layout(3, 10, 250);
    wide.MousePos = ImVec2(135 + 200, 60);
    wide.SD_StartColResize(2);
    wide.MousePos.x = 135 + 300;
    wide.SD_UpdateColResize();
    EXPECT_GT(wide.ScrollX, 0.0) << "a drag past the view's right edge scrolls";
}

TEST_F(SheetStateTest, RowAndHeaderResizesKeepTheirLimits)
{
    struct Case {
        double dy, height;
    } rows[] = {{50, 50}, {-30, 10}};
    // One RowHeight serves all rows, so the content height is 100 times it and a deviation grows
    // as much: hence the wider tolerance on the second check.
    for (const Case& c : rows) {
        GridPane g;
        g.Layout(3, 100);
        g.MousePos = ImVec2(110, 100);
        g.SD_StartRowResize(2);
        g.MousePos.y += float(c.dy);
        g.SD_UpdateRowResize();
        EXPECT_NEAR(g.RowHeight, c.height, 1e-5) << c.dy;
        EXPECT_NEAR(g.ContentHeight, 100 * c.height, 1e-3);
    }
    GridPane h;
    h.Layout(3, 100);
    h.MousePos = ImVec2(110, 70);
    h.SD_StartHeaderRowResize();
    h.MousePos.y = -500;
    h.SD_UpdateHeaderRowResize();
    EXPECT_DOUBLE_EQ(h.HeaderHeight, 26.0);
    // The upper limit keeps 26 pixels of the sheet free below the header: 281 - 50 - 26 = 205.
    h.MousePos.y = 5000;
    h.SD_UpdateHeaderRowResize();
    EXPECT_DOUBLE_EQ(h.HeaderHeight, h.SheetRect.Max.y - h.SheetRect.Min.y - 26);
}

TEST_F(SheetStateTest, ZoomScalesEveryLengthBySingleFloatRatios)
{
    GridPane g;
    g.Layout(3, 10);
    Blocks::ZoomState& z = Blocks::Zoom();
    // The zoom state is global, so a copy is kept and put back before the second half. The checks
    // in between are EXPECTs, which do not leave the test, so a failing one cannot skip the
    // restore.
    const Blocks::ZoomState keep = z;
    z.SheetZoomLevel = 3;
    z.SheetZoomRatio = 20.0f / 17.0f;
    z.SheetLineScale = 1 + 0.4f * (z.SheetZoomRatio - 1);
    g.SD_UpdateZoom();
    // The ratio must be rounded to float before it is widened; a quotient computed in double
    // differs too much for EXPECT_DOUBLE_EQ. Zooming back multiplies by another rounded ratio, so
    // those checks allow a tolerance.
    const double ratio = double(20.0f / 17.0f);
    EXPECT_EQ(g.ZoomLevel, 3);
    EXPECT_DOUBLE_EQ(g.ColumnWidths[0], 100 * ratio);
    EXPECT_NEAR(g.RowHeight, 23.53, 0.01);
    EXPECT_NEAR(g.RowLabelWidth, 41.18, 0.01);
    EXPECT_NEAR(g.HeaderHeight, 30.59, 0.01);
    EXPECT_DOUBLE_EQ(g.ColumnPositions[3], 300 * ratio);
    EXPECT_TRUE(g.DimsDirty);
    z = keep;
    g.SD_UpdateZoom();
    EXPECT_NEAR(g.ColumnWidths[0], 100, 1e-4);
    EXPECT_NEAR(g.RowHeight, 20, 1e-5);
    EXPECT_EQ(g.ZoomLevel, 2);
}

// ---- Link drags and keys ----

TEST_F(SheetStateTest, LinkDragsFollowTheMouseAndEndOnRelease)
{
    GridPane g;
    g.Layout(8, 30, 900);
    std::vector<std::string> dragFlags;
    AppCore::SheetStateBase::links.setLinkDrag = [&](bool on, const std::string& sheet) {
        dragFlags.push_back((on ? "on " : "off ") + sheet);
    };
    g.SheetName = "Sales";
    Mouse(g, g.CellCentre(5, 4), true);
    g.SD_StartColLinkDrag(1);
    EXPECT_EQ(g.DragMode, 4);
    EXPECT_TRUE(fm().HasFocus(64, "DFLinkColSelectionDrag"));
    Mouse(g, g.CellCentre(2, 9), true);
    g.SD_UpdateColLinkDrag();
    Mouse(g, g.CellCentre(2, 9), false);
    g.SD_UpdateColLinkDrag();
    // The rectangle runs from the pressed column to the released one without being ordered, so its
    // first corner still tells where the drag began. A column link takes in all rows, 0..29.
    EXPECT_EQ(g.LinkRect, (SDRect{5, 0, 2, 29}));
    EXPECT_EQ(g.DragMode, -1);
    EXPECT_EQ(g.SelKind, 1);

    Mouse(g, g.CellCentre(1, 1), true);
    g.SD_StartLinkDrag(0);
    for (long c : {2, 3, 4}) {
        Mouse(g, g.CellCentre(c, c), true);
        g.SD_UpdateLinkDrag();
    }
    Mouse(g, ImVec2(g.CellCentre(6, 0).x, 40), true);
    g.SD_UpdateLinkDrag();
    Mouse(g, ImVec2(g.CellCentre(6, 0).x, 40), false);
    g.SD_UpdateLinkDrag();
    EXPECT_EQ(g.LinkRect, (SDRect{6, 0, 6, 0})) << "released over the headers: row 0, one cell";

    // This drag starts and ends without calling setLinkDrag: the four recorded flags come from the
    // two drags before it.
    g.SD_StartSingleColLinkDrag();
    Mouse(g, g.CellCentre(3, 3), false);
    g.SD_UpdateSingleColLinkDrag();
    EXPECT_EQ(dragFlags, (std::vector<std::string>{"on Sales", "off Sales", "on Sales", "off Sales"}))
        << "the single-column drag leaves the drag flag alone";
    EXPECT_TRUE(g.CellSelections.empty()) << "the sheet's own selection stays";

    // Focus type 3 cannot link, so the start is ignored and no drag mode is entered.
    GridPane import(3);
    import.Layout(3, 3);
    import.SD_StartLinkDrag(0);
    EXPECT_EQ(import.DragMode, -1);
}

TEST_F(SheetStateTest, LinkKeysWidenMoveAndJumpAColumnLink)
{
    GridPane g;
    g.Layout(8, 30);
    g.SheetName = "Sales";
    std::string linked;
    AppCore::SheetStateBase::links.cellIsFocused = [] { return true; };
    AppCore::SheetStateBase::links.cellIsFormula = [] { return true; };
    bool arrows = false;
    AppCore::SheetStateBase::links.cellArrowFocused = [&] { return arrows; };
    AppCore::SheetStateBase::links.linkSheet = [&] { return linked; };
    // The cell input keeps the keyboard focus throughout. That silences the selection hot keys,
    // while the link keys work precisely during such a formula edit.
    fm().SetFocus(12, "WS_CellInput");
    g.LinkMode = true;
    g.SelKind = 1;
    g.LinkRect = {3, 0, 3, 29};
    g.SelAnchor = {3, 0};
    // Shift moves the end away from the anchor at 3, past it to the reversed pair 3, 2. A plain
    // arrow then collapses the link to one column beside the anchor, 4, not beside the moving end.
    struct Step {
        int key, mods;
        long c0, c1;
    } steps[] = {{GLFW_KEY_RIGHT, kShift, 3, 4}, {GLFW_KEY_RIGHT, kShift, 3, 5}, {GLFW_KEY_LEFT, kShift, 3, 4},
                 {GLFW_KEY_LEFT, kShift, 3, 3},  {GLFW_KEY_LEFT, kShift, 3, 2},  {GLFW_KEY_RIGHT, kNone, 4, 4},
                 {GLFW_KEY_LEFT, kNone, 3, 3}};
    for (const Step& s : steps) {
        // Cleared before each key so that every step has to raise it itself.
        g.LinkMoved = false;
        EXPECT_TRUE(PaneKey(g, s.key, s.mods));
        EXPECT_EQ(g.LinkRect, (SDRect{s.c0, 0, s.c1, 29})) << s.key << " " << s.mods;
        EXPECT_TRUE(g.LinkMoved);
    }
    // With the anchor moved to 4, Ctrl+Shift+Left links 0..4. Ctrl alone jumps to the last column,
    // 7, and takes the anchor along.
    g.SelAnchor = {4, 0};
    PaneKey(g, GLFW_KEY_LEFT, kCtrl | kShift);
    EXPECT_EQ(g.LinkRect, (SDRect{0, 0, 4, 29}));
    PaneKey(g, GLFW_KEY_RIGHT, kCtrl);
    EXPECT_EQ(g.LinkRect, (SDRect{7, 0, 7, 29}));
    EXPECT_EQ(g.SelAnchor[0], 7);

    arrows = true;
    // The handler is called directly because PaneKey would go on to the navigation keys, and its
    // result would not show which of the handlers declined.
    KeyFrame(GLFW_KEY_LEFT, kCtrl);
    EXPECT_FALSE(g.SD_UpdateLinkHotKeys()) << "the caret owns the arrows";
    arrows = false;
    linked = "Other";
    KeyFrame(GLFW_KEY_LEFT, kCtrl);
    EXPECT_FALSE(g.SD_UpdateLinkHotKeys()) << "another sheet is being linked";
    EXPECT_EQ(g.LinkRect, (SDRect{7, 0, 7, 29}));
    EXPECT_EQ(g.ActiveCell, (SDCell{-1, -1})) << "link keys never move the active cell";
}

} // namespace sheetstate_test
