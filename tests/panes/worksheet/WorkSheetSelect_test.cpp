// Worksheet selection by the mouse, driven by real pointer and key frames:
// cell drags, Shift-extension, Ctrl-added and Ctrl-removed rectangles, and
// column and row header drags with their deselection.
#include "WorkSheetFixture.h"

#include <GLFW/glfw3.h>

#include <cmath>

#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/worksheet/WorkSheetSelect.h"
#include "ui/context/UILibContext.h"

using namespace panes_test;

namespace {

using SelectRect = std::array<long, 4>;
using SelectRange = std::array<long, 2>;

// The left and right ends of the vertices drawn in a colour with an alpha, or
// an empty span when none is.
struct SelectSpan {
    float minX = 1e9f, maxX = -1e9f;
    bool Empty() const { return minX > maxX; }
};

SelectSpan SelectColourSpan(const ImDrawData* data, int rgb, float alpha)
{
    const ImU32 colour = IM_COL32((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 0);
    // Fills round the alpha either way.
    const float a = alpha * 255.0f;
    SelectSpan span;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if ((v.col & ~IM_COL32_A_MASK) == colour &&
                std::abs(static_cast<float>(v.col >> IM_COL32_A_SHIFT) - a) <= 1.0f) {
                span.minX = std::min(span.minX, v.pos.x);
                span.maxX = std::max(span.maxX, v.pos.x);
            }
    return span;
}

} // namespace

TEST_F(WorkSheetSelectTest, ADragSelectsTheRectangleAndGivesTheMouseBack)
{
    Frame({UiEvent::Move(CellCentre(1, 2).x, CellCentre(1, 2).y)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::Move(CellCentre(3, 4).x, CellCentre(3, 4).y)});
    // While the drag runs it holds the mouse and the rectangle follows the pointer.
    EXPECT_EQ(S().DragMode, 0);
    EXPECT_TRUE(Blocks::FM()->HasFocus(63, "CellSelectionDrag"));
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{1, 2, 3, 4}}));
    // Back up over the start: the moving corner is left of and above the anchor.
    Frame({UiEvent::Move(CellCentre(0, 1).x, CellCentre(0, 1).y)});
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{1, 2, 0, 1}}));
    Frame({UiEvent::ButtonUp()});
    Frame();
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{0, 1, 1, 2}})) << "ordered on release";
    EXPECT_EQ(S().ActiveCell, (SelectRange{1, 2}));
    EXPECT_EQ(S().SelAnchor, (SelectRange{1, 2}));
    EXPECT_EQ(S().DragMode, -1);
    EXPECT_EQ(S().LastDragMode, 0);
    EXPECT_FALSE(Blocks::FM()->HasFocus(63));
}

TEST_F(WorkSheetSelectTest, ShiftExtendsFromTheAnchorAndCtrlAddsRectangles)
{
    Click(CellCentre(1, 2));
    Click(CellCentre(3, 5), GLFW_KEY_LEFT_SHIFT);
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{1, 2, 3, 5}}));
    EXPECT_EQ(S().ActiveCell, (SelectRange{1, 2})) << "a Shift-click never moves the active cell";
    // A second Shift-click replaces the extension rather than adding one.
    Click(CellCentre(0, 1), GLFW_KEY_LEFT_SHIFT);
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{0, 1, 1, 2}}));

    Drag(CellCentre(5, 7), CellCentre(6, 8), GLFW_KEY_LEFT_CONTROL);
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{0, 1, 1, 2}, {5, 7, 6, 8}}));
    EXPECT_EQ(S().ActiveCell, (SelectRange{5, 7}));
    // A plain click starts over.
    Click(CellCentre(2, 9));
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{2, 9, 2, 9}}));
}

TEST_F(WorkSheetSelectTest, ShiftClickGrowsOverMergedAreas)
{
    S().Merges = {{2, 4, 2, 2}}; // C5:D6
    Click(CellCentre(0, 3));
    Click(CellCentre(2, 5), GLFW_KEY_LEFT_SHIFT);
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{0, 3, 3, 6}}));
}

TEST_F(WorkSheetSelectTest, ACtrlClickInsideTheSelectionCutsTheCellOut)
{
    Drag(CellCentre(0, 1), CellCentre(2, 3));
    ASSERT_EQ(S().CellSelections, (std::vector<SelectRect>{{0, 1, 2, 3}}));
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
    Frame({UiEvent::Move(CellCentre(1, 2).x, CellCentre(1, 2).y)});
    Frame({UiEvent::ButtonDown()});
    EXPECT_EQ(S().DragSubMode, 2) << "a press inside the selection deselects";
    Frame({UiEvent::ButtonUp()});
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{2, 2, 2, 2}, {0, 2, 0, 2}, {0, 3, 2, 3}, {0, 1, 2, 1}}));
    EXPECT_EQ(S().ActiveCell, (SelectRange{0, 1}));
    EXPECT_EQ(S().DragSubMode, 0);
}

TEST_F(WorkSheetSelectTest, HeaderDragsSelectWholeColumnsAndRows)
{
    Drag(ColumnHeader(5), ColumnHeader(2));
    EXPECT_EQ(S().ColSelections, (std::vector<SelectRange>{{2, 5}}));
    EXPECT_TRUE(S().CellSelections.empty());
    EXPECT_EQ(S().SelKind, 1);
    EXPECT_EQ(S().ActiveCell, (SelectRange{5, 1}));
    EXPECT_FALSE(Blocks::FM()->HasFocus(63));

    // Shift on column 8 after a cell anchored at (3, 4): the cell becomes the range [3, 8].
    Click(CellCentre(3, 4));
    Click(ColumnHeader(8), GLFW_KEY_LEFT_SHIFT);
    EXPECT_TRUE(S().CellSelections.empty());
    EXPECT_EQ(S().ColSelections, (std::vector<SelectRange>{{3, 8}}));

    // Rows: a drag from row index 4 and a Shift-click on row index 9.
    Drag(RowLabel(5), RowLabel(7));
    EXPECT_EQ(S().RowSelections, (std::vector<SelectRange>{{4, 6}}));
    EXPECT_EQ(S().ActiveCell, (SelectRange{0, 5}));
    Click(RowLabel(10), GLFW_KEY_LEFT_SHIFT);
    EXPECT_EQ(S().RowSelections, (std::vector<SelectRange>{{4, 9}}));
    EXPECT_TRUE(S().ColSelections.empty());
}

TEST_F(WorkSheetSelectTest, ACtrlDragOverSelectedColumnsDeselectsThemOnRelease)
{
    Drag(ColumnHeader(1), ColumnHeader(6));
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
    Frame({UiEvent::Move(ColumnHeader(3).x, ColumnHeader(3).y)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::Move(ColumnHeader(4).x, ColumnHeader(4).y)});
    // While it runs the dragged columns are marked for the header overlay.
    EXPECT_EQ(S().CutOutCols, (std::map<long, bool>{{3, true}, {4, true}}));
    Frame({UiEvent::ButtonUp()});
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
    EXPECT_EQ(S().ColSelections, (std::vector<SelectRange>{{1, 2}, {5, 6}}));
    EXPECT_TRUE(S().CutOutCols.empty());
    // A Ctrl-drag on unselected columns adds a range.
    Drag(ColumnHeader(8), ColumnHeader(8), GLFW_KEY_LEFT_CONTROL);
    EXPECT_EQ(S().ColSelections, (std::vector<SelectRange>{{1, 2}, {5, 6}, {8, 8}}));
}

TEST_F(WorkSheetSelectTest, SelectedColumnsAreBandedAndTheirHeadersHighlighted)
{
    Drag(ColumnHeader(1), ColumnHeader(2));
    ImDrawData* data = Frame();
    const ImRect b1 = Blocks::WS_ImRectFromCord({1, 1}, S());
    const ImRect c1 = Blocks::WS_ImRectFromCord({2, 1}, S());
    const SelectSpan header = SelectColourSpan(data, 0x30C5F9, 0.16f);
    ASSERT_FALSE(header.Empty());
    EXPECT_NEAR(header.minX, b1.Min.x, 0.5f);
    EXPECT_NEAR(header.maxX, c1.Max.x, 0.5f);
    // The band is shaded except for the active cell B1.
    const SelectSpan band = SelectColourSpan(data, 0x000000, 0.16f);
    ASSERT_FALSE(band.Empty());
    EXPECT_GE(band.minX, b1.Min.x);
    EXPECT_LE(band.maxX, c1.Max.x);
    EXPECT_TRUE(SelectColourSpan(data, 0xFFFFFF, 0.3f).Empty());

    // While a Ctrl-drag takes column C away its header is whitened; the
    // earlier range is shaded as it is until the release cuts it.
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
    Frame({UiEvent::Move(ColumnHeader(2).x, ColumnHeader(2).y)});
    Frame({UiEvent::ButtonDown()});
    data = Frame();
    const SelectSpan white = SelectColourSpan(data, 0xFFFFFF, 0.3f);
    ASSERT_FALSE(white.Empty());
    EXPECT_NEAR(white.minX, c1.Min.x, 0.5f);
    EXPECT_LE(SelectColourSpan(data, 0x000000, 0.16f).maxX, c1.Max.x);
    Frame({UiEvent::ButtonUp()});
    data = Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
    EXPECT_TRUE(SelectColourSpan(data, 0xFFFFFF, 0.3f).Empty());
    EXPECT_EQ(S().ColSelections, (std::vector<SelectRange>{{1, 1}}));
}

namespace {

class WorkSheetSelectKeysTest : public WorkSheetSelectTest {
protected:
    // The key pressed and released with the modifiers held around it.
    void Key(int key, std::vector<int> modifiers = {})
    {
        for (int m : modifiers)
            Frame({UiEvent::KeyDown(m)});
        Frame({UiEvent::KeyDown(key)});
        Frame({UiEvent::KeyUp(key)});
        for (int m : modifiers)
            Frame({UiEvent::KeyUp(m)});
        Frame();
    }
};

} // namespace

TEST_F(WorkSheetSelectKeysTest, DownFromTheLastRowGrowsTheGridAndPagesMoveByTheView)
{
    S().RowCount = 100;
    S().RowHeights.resize(100);
    S().PositionsDirty = true;
    Frame();
    pane->SelectCell({3, 99});
    Key(GLFW_KEY_DOWN);
    EXPECT_EQ(S().ActiveCell, (SelectRange{3, 100}));
    EXPECT_EQ(S().RowCount, 101);

    const long page = static_cast<long>(S().ViewHeight / Blocks::SheetStateDataWS::DefaultHeight);
    ASSERT_GT(page, 1);
    pane->SelectCell({2, 5});
    Key(GLFW_KEY_PAGE_DOWN);
    EXPECT_EQ(S().ActiveCell, (SelectRange{2, 5 + page}));
    Key(GLFW_KEY_PAGE_UP);
    EXPECT_EQ(S().ActiveCell, (SelectRange{2, 5}));
    Key(GLFW_KEY_PAGE_UP);
    EXPECT_EQ(S().ActiveCell, (SelectRange{2, 1})) << "clipped at the first row";
}

TEST_F(WorkSheetSelectKeysTest, ShiftWithArrowsAndPagesExtendsTheSelection)
{
    pane->SelectCell({2, 3});
    Key(GLFW_KEY_RIGHT, {GLFW_KEY_LEFT_SHIFT});
    Key(GLFW_KEY_RIGHT, {GLFW_KEY_LEFT_SHIFT});
    Key(GLFW_KEY_DOWN, {GLFW_KEY_LEFT_SHIFT});
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{2, 3, 4, 4}}));
    Key(GLFW_KEY_LEFT, {GLFW_KEY_LEFT_SHIFT});
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{2, 3, 3, 4}}));
    EXPECT_EQ(S().ActiveCell, (SelectRange{2, 3}));
    const long page = static_cast<long>(S().ViewHeight / Blocks::SheetStateDataWS::DefaultHeight);
    Key(GLFW_KEY_PAGE_DOWN, {GLFW_KEY_LEFT_SHIFT});
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{2, 3, 3, 4 + page}}));

    // Whole columns grow by a column per key.
    Click(ColumnHeader(4));
    Key(GLFW_KEY_RIGHT, {GLFW_KEY_LEFT_SHIFT});
    EXPECT_EQ(S().ColSelections, (std::vector<SelectRange>{{4, 5}}));
}

TEST_F(WorkSheetSelectKeysTest, CtrlArrowsJumpToTheEndsOfFilledAndEmptyRuns)
{
    for (long c : {0L, 1L, 2L, 5L})
        tiles->SetCell("Sheet1", c, 1, Cell("x"));
    pane->SelectCell({0, 2});
    Key(GLFW_KEY_RIGHT, {GLFW_KEY_LEFT_CONTROL});
    EXPECT_EQ(S().ActiveCell, (SelectRange{2, 2})) << "the last filled cell of the run";
    // At the run's end the next cell differs, so the jump stays where it is.
    Key(GLFW_KEY_RIGHT, {GLFW_KEY_LEFT_CONTROL});
    EXPECT_EQ(S().ActiveCell, (SelectRange{2, 2}));
    pane->SelectCell({3, 2});
    Key(GLFW_KEY_RIGHT, {GLFW_KEY_LEFT_CONTROL});
    EXPECT_EQ(S().ActiveCell, (SelectRange{4, 2})) << "the empty cell before the next filled one";
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{4, 2, 4, 2}}));
    // Leftwards from column A there is nothing to jump to.
    pane->SelectCell({0, 2});
    Key(GLFW_KEY_LEFT, {GLFW_KEY_LEFT_CONTROL});
    EXPECT_EQ(S().ActiveCell, (SelectRange{0, 2}));

    // With Shift the active cell stays and the selection reaches the run's
    // end. Two modifiers held together do not reach the pane through the
    // scripted frames, so the key is handed over as the frame would.
    pane->SelectCell({0, 2});
    {
        UILib::InputStateData& in = *UILib::UILibIS;
        const UILib::InputStateData saved = in;
        in.ctrlDown = in.shiftDown = true;
        in.keyState = UILib::UIEdgeDown;
        in.key = GLFW_KEY_RIGHT;
        EXPECT_TRUE(Blocks::WS_UpdateSelHotKeys(S()));
        in = saved;
    }
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{0, 2, 2, 2}}));
    EXPECT_EQ(S().ActiveCell, (SelectRange{0, 2}));

    // Ctrl+A selects the whole sheet and keeps the active cell.
    Key(GLFW_KEY_A, {GLFW_KEY_LEFT_CONTROL});
    EXPECT_TRUE(S().AllSelected);
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{0, 1, S().ColCount - 1, S().RowCount}}));
    EXPECT_EQ(S().SelKind, -1);
    EXPECT_EQ(S().ActiveCell, (SelectRange{0, 2}));
}

TEST_F(WorkSheetSelectKeysTest, KeysLeaveAMergedBlockInTheColumnTheyEnteredFrom)
{
    // D6:F7 merged: the master's and the covered cells' marks, and the list.
    for (long r = 0; r < 2; ++r)
        for (long c = 0; c < 3; ++c)
            tiles->SetCell("Sheet1", 3 + c, 5 + r,
                           Cell("", r == 0 && c == 0 ? "M0|3|2" : "M1|" + std::to_string(c) + "|" + std::to_string(r)));
    S().Merges = {{3, 5, 3, 2}};
    S().TilesDirty = true;
    Frame();
    pane->SelectCell({4, 5});
    Key(GLFW_KEY_DOWN);
    EXPECT_EQ(S().ActiveCell, (SelectRange{3, 6})) << "the block's top-left cell";
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{3, 6, 5, 7}}));
    Key(GLFW_KEY_DOWN);
    EXPECT_EQ(S().ActiveCell, (SelectRange{4, 8})) << "below the block, in the column of the navigation origin";
    // Left from column A stays there with exactly that cell selected.
    pane->SelectCell({0, 4});
    Key(GLFW_KEY_LEFT);
    EXPECT_EQ(S().ActiveCell, (SelectRange{0, 4}));
    EXPECT_EQ(S().CellSelections, (std::vector<SelectRect>{{0, 4, 0, 4}}));
}
