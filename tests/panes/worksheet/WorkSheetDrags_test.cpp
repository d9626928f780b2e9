// Worksheet drags that change sizes and cells, header link drags, the corner
// box, right-click menus, and insert and delete of whole columns and rows,
// driven by real pointer frames on the registry's pane.
#include "WorkSheetFixture.h"
#include "tests/panes/chrome/ChartSheetFixture.h"

#include <GLFW/glfw3.h>

#include "app/user_AppDataIO.h"
#include "formula/parse/Coordinate.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/Overlay.h"
#include "panes/worksheet/WorkSheetClipboard.h"
#include "panes/worksheet/WorkSheetSelect.h"
#include "sheets/tiles/CellParser.h"
#include "ui/context/UICursors.h"
#include "ui/context/UILibContext.h"

using namespace panes_test;

namespace {

using DragRect = std::array<long, 4>;
using DragRange = std::array<long, 2>;

class WorkSheetDragsTest : public WorkSheetSelectTest {
protected:
    // The boundary right of a column, in the header strip.
    ImVec2 ColumnBoundary(long column) const
    {
        const ImRect r = Blocks::WS_ImRectFromCord({column, 1}, pane->State);
        return {r.Max.x, pane->State.FormulaBarHeight + 10.0f};
    }
    ImVec2 RowBoundary(long row) const
    {
        const ImRect r = Blocks::WS_ImRectFromCord({0, row}, pane->State);
        return {10.0f, r.Max.y};
    }
    void Press(ImVec2 at, int button = 0)
    {
        Frame({UiEvent::Move(at.x, at.y)});
        Frame({UiEvent::ButtonDown(button)});
    }
    void MoveTo(ImVec2 at) { Frame({UiEvent::Move(at.x, at.y)}); }
    void Release(int button = 0)
    {
        Frame({UiEvent::ButtonUp(button)});
        Frame();
    }
    std::string Value(long column, long row) { return tiles->GetCellValue("Sheet1", column, row); }
    const UILib::UIContextMenu& Menu() const { return UILib::UILibCTX->contextMenu; }
};

} // namespace

TEST_F(WorkSheetDragsTest, BoundaryDragsResizeAndNeverCollapseAColumn)
{
    S().ColumnWidths[2] = 150.0;
    S().PositionsDirty = true;
    Frame();
    // 200 pixels left of the right edge of a 150-pixel column: 10, not -50.
    const ImVec2 edge = ColumnBoundary(2);
    Press(edge);
    EXPECT_EQ(S().ResizeCol, 3);
    EXPECT_TRUE(Blocks::FM()->HasFocus(59));
    MoveTo({edge.x - 200, edge.y});
    EXPECT_DOUBLE_EQ(S().ColumnWidths[2], 10.0);
    MoveTo({edge.x + 40, edge.y});
    EXPECT_DOUBLE_EQ(S().ColumnWidths[2], 190.0);
    Release();
    EXPECT_EQ(S().ResizeCol, -1);
    EXPECT_FALSE(Blocks::FM()->HasFocus(59));
    EXPECT_TRUE(S().ColSelections.empty()) << "a boundary press selects nothing";
    EXPECT_DOUBLE_EQ(config->ColumnWidths[2], 190.0) << "kept in the configuration on release";

    // The boundary of a selected column resizes the whole group alike: three
    // 60-pixel columns dragged 30 pixels wider share the 210 pixels.
    Drag(ColumnHeader(4), ColumnHeader(6));
    ASSERT_EQ(S().ColSelections, (std::vector<DragRange>{{4, 6}}));
    const ImVec2 groupEdge = ColumnBoundary(6);
    Press(groupEdge);
    EXPECT_TRUE(S().ResizeGroup);
    EXPECT_EQ(S().ResizeFirstCol, 4);
    MoveTo({groupEdge.x + 30, groupEdge.y});
    Release();
    for (long c : {4L, 5L, 6L})
        EXPECT_DOUBLE_EQ(S().ColumnWidths[static_cast<size_t>(c)], 70.0) << "column " << c;
    EXPECT_DOUBLE_EQ(S().ColumnWidths[3], 60.0);

    // Rows the same way.
    const ImVec2 rowEdge = RowBoundary(3);
    Press(rowEdge);
    EXPECT_EQ(S().ResizeRow, 3);
    MoveTo({rowEdge.x, rowEdge.y + 25});
    Release();
    EXPECT_DOUBLE_EQ(S().RowHeights[2], 45.0);
    MoveTo(RowBoundary(3));
    Press(RowBoundary(3));
    MoveTo({rowEdge.x, rowEdge.y - 100});
    Release();
    EXPECT_DOUBLE_EQ(S().RowHeights[2], 10.0);
}

// Over a boundary the pointer says which way it moves (left-right for a
// column, up-down for a row) before and during the drag, and the end of the
// resize tells the charts that read the sheet, as any change of it does.
// The last column box of the frame (the left edge of the first column past
// the view) starts nothing.
TEST_F(WorkSheetDragsTest, BoundariesShowTheirCursorAndTheEndOfAResizeTellsTheCharts)
{
    // The chart's layout logs into its factory until the fixture ends the
    // panes, after this body: the factory outlives them.
    static ChartSheetProbeFactory factory;
    InstallChartPairs(&factory);
    struct Uninstall {
        ~Uninstall() { InstallChartPairs(nullptr); }
    } uninstall;
    {
        StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "Linked", -1);
    }
    AppCore::ChartSheet* chart = nullptr;
    {
        StdoutCapture quiet;
        chart = AppCore::ChartSheet::GetChartSheetPtr("Linked", true);
    }
    ASSERT_TRUE(chart && chart->Layout);
    chart->Layout->Sources = {Blocks::Coordinate("Sheet1", 0, 0, 0, 0)};
    AppCore::Overlay overlay(pm.get());
    const auto cursor = [&] {
        overlay.DrawMouseCursor();
        return UILib::UILibCTX->cursorCode;
    };

    struct BoundaryCase {
        const char* name;
        ImVec2 at;
        int hover;
        int drag;
        std::string focus;
        int shape;
    };
    const BoundaryCase cases[] = {
        {"a column boundary", ColumnBoundary(2), 49, 59, "columnResize0", UILib::UICursorResizeEW},
        {"a row boundary", RowBoundary(3), 50, 60, "rowResize0", UILib::UICursorResizeNS},
    };
    for (const BoundaryCase& c : cases) {
        chart->Layout->EvalUpdate = false;
        MoveTo(c.at);
        EXPECT_TRUE(Blocks::FM()->HasMFocus(c.hover, c.focus)) << c.name << ": " << Blocks::FM()->GetMFocusName();
        EXPECT_EQ(cursor(), c.shape) << c.name << ", hovered";
        Frame({UiEvent::ButtonDown()});
        EXPECT_TRUE(S().ResizeCol >= 0 || S().ResizeRow >= 0) << c.name;
        EXPECT_TRUE(Blocks::FM()->HasFocus(c.drag, c.focus)) << c.name << ": " << Blocks::FM()->GetFocusName();
        MoveTo({c.at.x + 15, c.at.y + 15});
        EXPECT_EQ(cursor(), c.shape) << c.name << ", dragged away from the boundary";
        EXPECT_FALSE(chart->Layout->EvalUpdate) << c.name << ": nothing said while the resize goes on";
        Release();
        EXPECT_EQ(S().ResizeCol, -1);
        EXPECT_EQ(S().ResizeRow, -1);
        EXPECT_FALSE(Blocks::FM()->HasFocus(c.drag, c.focus)) << c.name;
        EXPECT_TRUE(chart->Layout->EvalUpdate) << c.name << ": the linked chart updates";
        MoveTo(CellCentre(2, 5));
        EXPECT_FALSE(Blocks::FM()->HasMFocus(c.hover, c.focus)) << c.name << ": the hover ends off the boundary";
        EXPECT_EQ(cursor(), UILib::UICursorArrow) << c.name;
    }

    // The frame's last column box is the left edge of the first column past
    // the view: placed just beyond the pane's right edge, its box reaches
    // into the pane, and there it shows no resize cursor and a press starts
    // no resize.
    const double label = S().RowLabelWidth, zoom = S().ColumnPositions[1] / S().ColumnWidths[0];
    long cut = 0;
    while (label + S().ColumnPositions[static_cast<size_t>(cut + 1)] < 800.0)
        ++cut;
    const double cutWidth = (802.0 - label - S().ColumnPositions[static_cast<size_t>(cut)]) / zoom;
    S().ColumnWidths[static_cast<size_t>(cut)] = cutWidth;
    S().PositionsDirty = true;
    Frame();
    const long last = S().LastVisibleCol;
    ASSERT_EQ(last, cut + 1);
    const float lastEdge = static_cast<float>(S().ColumnPositions[static_cast<size_t>(last)] - S().ScrollX +
                                              S().RowLabelWidth);
    ASSERT_GT(lastEdge, 800.0f) << "the column starts past the view";
    ASSERT_LT(lastEdge - 5.0f, 799.0f) << "its box reaches into the pane";
    const ImVec2 inside(799.0f, S().FormulaBarHeight + 10.0f);
    MoveTo(inside);
    EXPECT_FALSE(Blocks::FM()->HasMFocus(49, "columnResize0"));
    EXPECT_NE(cursor(), UILib::UICursorResizeEW);
    Frame({UiEvent::ButtonDown()});
    EXPECT_EQ(S().ResizeCol, -1) << "the last column box starts no resize";
    Release();
    EXPECT_DOUBLE_EQ(S().ColumnWidths[static_cast<size_t>(cut)], cutWidth);
}

TEST_F(WorkSheetDragsTest, TheFillCornerContinuesASeriesSidewaysOrDown)
{
    tiles->SetCell("Sheet1", 1, 1, Cell("1"));
    tiles->SetCell("Sheet1", 1, 2, Cell("2"));
    S().TilesDirty = true;
    Drag(CellCentre(1, 2), CellCentre(1, 3));
    ASSERT_EQ(S().CellSelections, (std::vector<DragRect>{{1, 2, 1, 3}}));
    const ImRect last = Blocks::WS_ImRectFromCord({1, 3}, S());
    MoveTo({last.Max.x - 2, last.Max.y - 2});
    EXPECT_TRUE(Blocks::FM()->HasMFocus(53, "CornerSelect"));
    Frame({UiEvent::ButtonDown()});
    EXPECT_EQ(S().DragMode, 6);
    EXPECT_EQ(S().CornerStartRect, (DragRect{1, 2, 1, 3}));
    MoveTo(CellCentre(1, 6));
    EXPECT_EQ(S().CellSelections, (std::vector<DragRect>{{1, 2, 1, 6}}));
    Release();
    EXPECT_EQ(S().DragMode, -1);
    EXPECT_EQ(S().LastDragMode, 6);
    EXPECT_EQ(S().CornerRectIndex, -1);
    EXPECT_EQ(Value(1, 3), "3");
    EXPECT_EQ(Value(1, 5), "5");
    EXPECT_EQ(Value(1, 6), "") << "nothing past the dragged rectangle";
    EXPECT_EQ(S().ActiveCell, (DragRange{1, 2}));

    // Dragging inside the start rectangle shrinks it to the mouse cell.
    pane->SelectCell({1, 2});
    S().CellSelections = {{1, 2, 2, 4}};
    S().CornerStartRect = {1, 2, 2, 4};
    std::array<long, 2> cell{1, 3};
    const ImRect inside = Blocks::WS_ImRectFromCord({1, 3}, S());
    EXPECT_EQ(Blocks::WS_CornerDragRect(S(), inside.GetCenter().x - S().CellRect.Min.x + S().ScrollX,
                                        inside.GetCenter().y - S().CellRect.Min.y + S().ScrollY, cell),
              (DragRect{1, 2, 1, 3}));
}

TEST(WorkSheetCornerDrag, SidewaysOrDownWhicheverTheMouseWentFurtherAndNeverPastTheGrid)
{
    Blocks::SheetStateDataWS s;
    s.ColCount = 6;
    s.RowCount = 10;
    s.ColumnWidths.assign(6, 100.0);
    s.RowHeights.assign(10, 20.0);
    Blocks::WS_UpdateColumnLengths(s, true, 1.0);
    Blocks::WS_UpdateRowLengths(s, true, 1.0);
    struct Case {
        const char* name;
        std::array<long, 4> start;
        double x, y;
        std::array<long, 4> expected;
    };
    const Case cases[] = {
        // Two columns right and one row down: the sideways overshoot wins.
        {"sideways wins", {1, 2, 1, 3}, 390, 65, {1, 2, 3, 3}},
        // Half a column right and two rows down: downwards wins.
        {"down wins", {1, 2, 1, 3}, 250, 110, {1, 2, 1, 6}},
        {"left of the block", {2, 2, 2, 3}, 50, 50, {0, 2, 2, 3}},
        {"up within the columns", {1, 5, 1, 6}, 150, 30, {1, 2, 1, 6}},
        // Ending at the last row or the one before it: the comparison uses
        // the last boundary and height instead of reading past the grid.
        {"down from the last row", {1, 9, 1, 10}, 350, 199, {1, 9, 3, 10}},
        {"right from the row before the last", {1, 8, 1, 9}, 350, 195, {1, 8, 3, 9}},
        {"right of the last column", {5, 2, 5, 3}, 640, 50, {5, 2, 5, 3}},
    };
    for (const Case& c : cases) {
        s.CornerStartRect = c.start;
        std::array<long, 2> cell = Blocks::WS_PosToCord({c.x, c.y}, s);
        cell[0] = std::clamp(cell[0], 0L, s.ColCount - 1);
        cell[1] = std::clamp(cell[1], 1L, s.RowCount);
        EXPECT_EQ(Blocks::WS_CornerDragRect(s, c.x, c.y, cell), c.expected) << c.name;
    }
}

TEST_F(WorkSheetDragsTest, TheCornerBoxSelectsTheWholeSheet)
{
    pane->SelectCell({2, 3});
    Click({10.0f, S().FormulaBarHeight + 10.0f});
    EXPECT_TRUE(S().AllSelected);
    EXPECT_EQ(S().CellSelections, (std::vector<DragRect>{{0, 1, S().ColCount - 1, S().RowCount}}));
    EXPECT_EQ(S().ActiveCell, (DragRange{2, 3}));
}

TEST_F(WorkSheetDragsTest, HeaderDragsWhileAFormulaIsTypedWriteColumnAndRowReferences)
{
    pane->SelectCell({0, 1});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Type(GLFW_KEY_EQUAL, '=');
    ASSERT_TRUE(input.CellIsFormula());
    Press(ColumnHeader(1));
    EXPECT_EQ(S().DragMode, 4);
    EXPECT_TRUE(Blocks::FM()->HasFocus(64, "LinkColSelectionDrag"));
    MoveTo(ColumnHeader(3));
    Release();
    EXPECT_EQ(Blocks::ActiveValue(), "=B:D");
    EXPECT_EQ(S().DragMode, -1);
    EXPECT_TRUE(S().ColSelections.empty()) << "a link drag leaves the selection alone";

    Type(GLFW_KEY_EQUAL, '+');
    Press(RowLabel(3));
    EXPECT_EQ(S().DragMode, 5);
    MoveTo(RowLabel(7));
    Release();
    EXPECT_EQ(Blocks::ActiveValue(), "=B:D+3:7");
    EXPECT_TRUE(input.CellIsFocused()) << "the edit goes on";
}

TEST_F(WorkSheetDragsTest, RightClicksKeepOrReplaceTheSelectionAndOpenTheirMenus)
{
    Drag(CellCentre(1, 2), CellCentre(3, 4));
    Drag(CellCentre(6, 6), CellCentre(6, 7), GLFW_KEY_LEFT_CONTROL);
    Press(CellCentre(2, 3), 1);
    Release(1);
    EXPECT_EQ(S().CellSelections, (std::vector<DragRect>{{1, 2, 3, 4}, {6, 6, 6, 7}})) << "inside: kept";
    EXPECT_EQ(Menu().name, "WS_RClickSpreadsheet");
    EXPECT_EQ(Menu().items.size(), 10u);
    EXPECT_TRUE(Blocks::FM()->HasFocus(21, "WS_RClickSpreadsheet"));
    Blocks::FM()->RevertToPane();
    Press(CellCentre(8, 9), 1);
    Release(1);
    EXPECT_EQ(S().CellSelections, (std::vector<DragRect>{{8, 9, 8, 9}})) << "outside: only that cell";
    EXPECT_EQ(S().ActiveCell, (DragRange{8, 9}));
    Blocks::FM()->RevertToPane();

    // A copy of whole columns offers "Insert Copied" on the column menu only.
    Click(ColumnHeader(2));
    {
        StdoutCapture quiet;
        ASSERT_TRUE(Blocks::WS_CopySelection(S(), false));
    }
    Press(ColumnHeader(5), 1);
    Release(1);
    EXPECT_EQ(pane->RightClickedColumn, 5);
    EXPECT_EQ(S().ColSelections, (std::vector<DragRange>{{5, 5}}));
    EXPECT_EQ(Menu().name, "WS_RClickColumnOptions");
    EXPECT_EQ(Menu().items, (std::vector<std::string>{"Cut", "Copy", "Paste", "----", "Insert", "Insert Copied",
                                                      "Delete", "Clear"}));
    Blocks::FM()->RevertToPane();
    Press(RowLabel(4), 1);
    Release(1);
    EXPECT_EQ(pane->RightClickedRow, 3);
    EXPECT_EQ(S().RowSelections, (std::vector<DragRange>{{3, 3}}));
    EXPECT_EQ(Menu().name, "WS_RClickRowOptions");
    EXPECT_EQ(Menu().items.size(), 7u);
}

TEST_F(WorkSheetDragsTest, ARightClickOnTheUnselectedHalfOfASplitScreenSelectsThePaneItsMenuActsOn)
{
    // The sheet in one half, the other half (a chart) selected: the menu opened
    // on this sheet's column B must act on this sheet, not on the other pane.
    for (long r = 0; r < 3; ++r)
        tiles->SetCell("Sheet1", 1, r, Cell("b" + std::to_string(r)));
    // The fixture's pane is already in place: its new sheet's selection request is dropped.
    sheets->requestedTabName.clear();
    sheets->requestedPane = -1;
    sheets->dispatchRequested = false;
    hub->SavedSettings.SplitScreen = true;
    hub->SavedSettings.SelectedSheet = 1;
    Frame();
    ASSERT_FALSE(pane->isActive);
    Press(ColumnHeader(1), 1);
    Release(1);
    ASSERT_EQ(Menu().name, "WS_RClickColumnOptions");
    EXPECT_EQ(S().ColSelections, (std::vector<DragRange>{{1, 1}}));
    EXPECT_EQ(sheets->requestedPane, 0) << "the right click selects the pane it was made on";
    EXPECT_TRUE(sheets->dispatchRequested);
    {
        StdoutCapture quiet;
        sheets->DispatchSheetSelection();
    }
    EXPECT_EQ(hub->SavedSettings.SelectedSheet, 0);
    Frame();
    EXPECT_EQ(pane->ListenForMessage("WS_RClickColumnOptions", {"Clear"}), 2);
    for (long r = 0; r < 3; ++r)
        EXPECT_EQ(Value(1, r), "") << "row " << r;
}

TEST_F(WorkSheetDragsTest, InsertAndDeleteShiftTheCellsOrAreRefusedForMixedSelections)
{
    for (long c = 0; c < 5; ++c)
        tiles->SetCell("Sheet1", c, 0, Cell(std::string(1, static_cast<char>('a' + c))));
    S().PaneSlot = 0;

    // Columns B:C selected with a cell rectangle too: refused, nothing moves.
    S().ColSelections = {{1, 2}};
    S().CellSelections = {{4, 4, 4, 4}};
    EXPECT_FALSE(Blocks::WS_DeleteSelCols(S()));
    EXPECT_EQ(hub->ErrorTitle, "Delete Column Error");
    EXPECT_EQ(hub->ErrorText, "Cannot delete selected columns when there are multiple row or cell selections.");
    EXPECT_TRUE(Blocks::FM()->HasFocus(28, "WS_DeleteSelCols_0"));
    EXPECT_EQ(Value(1, 0), "b");

    struct Refusal {
        std::function<bool()> run;
        const char* title;
        const char* focus;
    };
    S().RowSelections = {{5, 6}};
    const Refusal refusals[] = {
        {[&] { return Blocks::WS_DeleteSelRows(S()); }, "Delete Row Error", "WS_DeleteSelRows_0"},
        {[&] { return Blocks::WS_InsertSelCols(S(), false); }, "Insert Column Error", "WS_InsertSelCols_0"},
        {[&] { return Blocks::WS_InsertSelRows(S(), false); }, "Insert Row Error", "WS_InsertSelRows_0"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(r.run()) << r.title;
        EXPECT_EQ(hub->ErrorTitle, r.title);
        EXPECT_TRUE(Blocks::FM()->HasFocus(28, r.focus)) << r.focus;
    }

    // Alone, the column range deletes and inserts; the selection stays.
    S().CellSelections.clear();
    S().RowSelections.clear();
    EXPECT_TRUE(Blocks::WS_DeleteSelCols(S()));
    EXPECT_EQ(Value(1, 0), "d");
    EXPECT_EQ(S().ColSelections, (std::vector<DragRange>{{1, 2}}));
    S().ColSelections = {{1, 1}};
    EXPECT_TRUE(Blocks::WS_InsertSelCols(S(), false));
    EXPECT_EQ(Value(1, 0), "");
    EXPECT_EQ(Value(2, 0), "d");
    // Nothing of the kind selected: nothing happens.
    S().ColSelections.clear();
    EXPECT_FALSE(Blocks::WS_DeleteSelCols(S()));
}

TEST_F(WorkSheetDragsTest, InsertCopiedPutsTheCopiedColumnsInFrontOfTheSelection)
{
    tiles->SetCell("Sheet1", 0, 0, Cell("a"));
    tiles->SetCell("Sheet1", 1, 0, Cell("b"));
    tiles->SetCell("Sheet1", 4, 0, Cell("e"));
    tiles->SetCell("Sheet1", 1, 1, "\x13=A1");
    S().ColSelections = {{0, 1}};
    {
        StdoutCapture quiet;
        ASSERT_TRUE(Blocks::WS_CopySelection(S(), false));
    }
    // Written after the copy, far below the copied rows: a style in the column
    // left of the insertion.
    const std::string styled = "\x13\x13" "B";
    tiles->SetCell("Sheet1", 3, 5000, styled);
    S().ColSelections = {{4, 4}};
    EXPECT_TRUE(pane->RunMenuItem("WS_RClickColumnOptions", "Insert Copied"));
    EXPECT_EQ(Value(4, 0), "a");
    EXPECT_EQ(Value(5, 0), "b");
    EXPECT_EQ(Value(6, 0), "e");
    EXPECT_EQ(Value(0, 0), "a") << "the source stays";
    EXPECT_EQ(Blocks::CellParser::ParseCell(tiles->GetCell("Sheet1", 5, 1).c_str())[Blocks::CellParser::FormulaPart],
              "=E1")
        << "the copied formula moved as a paste would move it";
    EXPECT_EQ(tiles->GetCell("Sheet1", 3, 5000), styled);
    EXPECT_EQ(tiles->GetCell("Sheet1", 4, 5000), "") << "no neighbour's format in the new columns";
    EXPECT_EQ(tiles->GetCell("Sheet1", 5, 5000), "");
}

TEST_F(WorkSheetDragsTest, ArrowsMoveAndGrowTheLinkOfAFormulaBeingTyped)
{
    pane->SelectCell({0, 1});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Type(GLFW_KEY_EQUAL, '=');
    ASSERT_TRUE(input.CellIsFormula());
    CellInputTest::Press(GLFW_KEY_RIGHT);
    EXPECT_EQ(Blocks::ActiveValue(), "=B1");
    EXPECT_EQ(S().ActiveCell, (DragRange{0, 1})) << "the active cell stays";
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
    CellInputTest::Press(GLFW_KEY_RIGHT);
    CellInputTest::Press(GLFW_KEY_DOWN);
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
    EXPECT_EQ(Blocks::ActiveValue(), "=B1:C2");
    // A plain arrow collapses the block to its anchor and moves it.
    CellInputTest::Press(GLFW_KEY_DOWN);
    EXPECT_EQ(Blocks::ActiveValue(), "=B2");
    CellInputTest::Press(GLFW_KEY_LEFT);
    CellInputTest::Press(GLFW_KEY_LEFT);
    CellInputTest::Press(GLFW_KEY_UP);
    CellInputTest::Press(GLFW_KEY_UP);
    EXPECT_EQ(Blocks::ActiveValue(), "=A1") << "clipped at A1";
    CellInputTest::Press(GLFW_KEY_PAGE_DOWN);
    EXPECT_EQ(Blocks::ActiveValue(), "=A1") << "pages are taken without moving the link";

    // Ctrl+Right from an empty link cell stops before the next filled one.
    tiles->SetCell("Sheet1", 4, 0, Cell("x"));
    S().TilesDirty = true;
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
    CellInputTest::Press(GLFW_KEY_RIGHT);
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
    EXPECT_EQ(Blocks::ActiveValue(), "=D1");
    EXPECT_TRUE(input.CellIsFocused());
}

TEST_F(WorkSheetDragsTest, APressOnCellsWhileAFormulaIsTypedPicksAReferenceAndShiftGrowsIt)
{
    pane->SelectCell({4, 6});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Type(GLFW_KEY_EQUAL, '=');
    ASSERT_TRUE(input.CellIsFormula());

    // A press on A1 holds the link drag's focus until the button comes up.
    Press(CellCentre(0, 1));
    EXPECT_EQ(S().DragMode, 3);
    EXPECT_TRUE(Blocks::FM()->HasFocus(64, "LinkSelectionDrag"));
    Release();
    EXPECT_EQ(Blocks::ActiveValue(), "=A1");
    EXPECT_EQ(S().DragMode, -1);
    EXPECT_FALSE(Blocks::FM()->HasFocus(64, "LinkSelectionDrag")) << "the focus before the drag is back";
    EXPECT_EQ(S().SelAnchor, (DragRange{0, 1}));
    EXPECT_EQ(S().ActiveCell, (DragRange{4, 6})) << "a link leaves the active cell";

    // Shift-press on C3: the reference grows from A1.
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
    Press(CellCentre(2, 3));
    EXPECT_EQ(S().DragMode, 3);
    EXPECT_TRUE(Blocks::FM()->HasFocus(64, "LinkSelectionDrag"));
    Release();
    EXPECT_EQ(Blocks::ActiveValue(), "=A1:C3");
    // Again, dragged on from D4 to B5: still from A1, following the pointer.
    Press(CellCentre(3, 4));
    MoveTo(CellCentre(1, 5));
    Release();
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
    EXPECT_EQ(Blocks::ActiveValue(), "=A1:B5");
    EXPECT_TRUE(input.CellIsFocused()) << "the edit goes on";
    EXPECT_TRUE(S().CellSelections.size() == 1 && S().CellSelections[0] == (DragRect{4, 6, 4, 6}))
        << "the selection is left alone";
}

TEST_F(WorkSheetDragsTest, AShiftPressWithoutALinkPicksOneCellAndAfterATypedReferenceCommits)
{
    // No link yet: a Shift-press is a plain press.
    pane->SelectCell({4, 6});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Type(GLFW_KEY_EQUAL, '=');
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
    Press(CellCentre(2, 3));
    Release();
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
    EXPECT_EQ(Blocks::ActiveValue(), "=C3");
    CellInputTest::Press(GLFW_KEY_ESCAPE);
    ASSERT_FALSE(input.CellIsFocused());

    // A reference typed by hand ends the formula at the caret: a press on
    // cells, with or without Shift, commits it rather than adding to it.
    pane->SelectCell({4, 6});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Type(GLFW_KEY_EQUAL, '=');
    Type(GLFW_KEY_A, 'A');
    Type(GLFW_KEY_1, '1');
    ASSERT_EQ(Blocks::ActiveValue(), "=A1");
    {
        StdoutCapture quiet;
        Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
        Press(CellCentre(2, 3));
        Release();
        Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
    }
    EXPECT_FALSE(input.CellIsFocused());
    EXPECT_NE(S().DragMode, 3);
    EXPECT_EQ(Blocks::CellParser::ParseCellPart(tiles->GetCell("Sheet1", 4, 5).c_str(), 1), "A1");
}
