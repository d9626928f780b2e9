// The worksheet's selection by the mouse: presses and drags over the cells,
// the column headers and the row labels, and the drawing of whole column and
// row selections.
#include "panes/worksheet/WorkSheetSelect.h"

#include <algorithm>

#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "formula/parse/Coordinate.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"

#include <imgui.h>

namespace Blocks {

namespace {

// The focus type shared by all selection drags; the name passed with it tells them apart.
constexpr int kWsSelDragFocus = 63;
const char* const kWsSelCellDrag = "CellSelectionDrag";

bool WsSelCtrlDown() { return UILib::UILibIS && UILib::UILibIS->ctrlDown; }

bool WsSelMouseOverCells(const SheetStateDataWS& state)
{
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    return state.CellRect.Contains(ImVec2(mouse.x, mouse.y));
}

// A press may act: the click weighs enough and an edit in progress is
// committed (a refused commit keeps the edit and ignores the press).
bool WsSelMayStart()
{
    // The weight is tested first because ProcessCellExit commits the edit: a click that does not
    // count must not end the typing.
    if (FocusManager* focus = FM(); focus && !focus->ClickOK(80))
        return false;
    CellInput* editor = CI();
    return !editor || !editor->CellIsFocused() || editor->ProcessCellExit(false);
}

// The pane takes the focus before the drag does, so the pane is there to go back to when
// WsSelEndDrag reverts.
void WsSelTakeFocus(const SheetStateDataWS& state, const char* dragName)
{
    if (FocusManager* focus = FM()) {
        focus->SetFocus(1, state.PaneName);
        focus->SetFocus(kWsSelDragFocus, dragName);
    }
}

// dragName must be the one given to WsSelTakeFocus, or the revert names another focus. DragMode -1
// means no drag; LastDragMode keeps the kind of the one that ended.
void WsSelEndDrag(SheetStateDataWS& state, const char* dragName)
{
    state.DragMode = -1;
    state.DragSubMode = 0;
    if (FocusManager* focus = FM())
        focus->RevertToPane(kWsSelDragFocus, dragName);
}

void WsSelCloseUnpinnedPages()
{
    if (PPGManager* pages = PPGM())
        pages->CloseUnPinnedPPGs();
}

// Column and row header drags differ only in these.
struct WsSelAxis {
    int kind; // drag kind and anchor kind: 1 columns, 2 rows
    const char* focusName;
    // A member pointer, so the same drag code reaches either list through state.*axis.ranges.
    std::vector<std::array<long, 2>> SheetStateDataWS::*ranges;
};
constexpr WsSelAxis kWsSelColumns{1, "ColumnSelectionDrag", &SheetStateDataWS::ColSelections};
constexpr WsSelAxis kWsSelRows{2, "RowSelectionDrag", &SheetStateDataWS::RowSelections};

long WsSelIndexUnderMouse(const SheetStateDataWS& state, const WsSelAxis& axis)
{
    return axis.kind == 1 ? WS_ColumnUnderMouse(state) : WS_RowUnderMouse(state);
}

// The anchor index of the axis: a column, or a row index.
long WsSelAnchorIndex(const SheetStateDataWS& state, const WsSelAxis& axis)
{
    // The anchor is kept as a cell with rows from 1, the ranges as indexes from 0: the anchor {0,
    // 5} is row index 4.
    return axis.kind == 1 ? state.SelAnchor[0] : state.SelAnchor[1] - 1;
}

void WsSelBeginAxisDrag(SheetStateDataWS& state, const WsSelAxis& axis)
{
    // Sub mode 1 adds to the selection; 2, set by the callers after this, takes lines away when
    // the button is released.
    state.DragSubMode = 1;
    state.DragMode = state.LastDragMode = axis.kind;
    WsSelTakeFocus(state, axis.focusName);
}

// A plain press replaces the selection with the line under the mouse. With Ctrl the earlier ranges
// stay and a new one is added, or the drag is turned into one that deselects.
void WsSelStartAxisDrag(SheetStateDataWS& state, const WsSelAxis& axis)
{
    if (!WsSelMayStart())
        return;
    WsSelBeginAxisDrag(state, axis);
    const long index = WsSelIndexUnderMouse(state, axis);
    auto& ranges = state.*axis.ranges;
    if (WsSelCtrlDown()) {
        // The test for a line already selected must come before the new range is pushed, as that
        // range contains the line itself and every Ctrl press would deselect.
        for (const auto& range : ranges) {
            const std::array<long, 2> r = WS_OrderRange(range);
            if (r[0] <= index && index <= r[1])
                state.DragSubMode = 2;
        }
    } else {
        WS_ResetSel(state);
    }
    // DragRange keeps the pressed line first and the line under the mouse second. The list gets
    // ordered copies of it while the drag goes on, so the starting line is never lost.
    state.DragRange = {index, index};
    ranges.push_back({index, index});
    state.SelKind = axis.kind;
    state.SelAnchor = axis.kind == 1 ? std::array<long, 2>{index, 1} : std::array<long, 2>{0, index + 1};
    WS_SetActiveCell(state.SelAnchor, state);
}

// The newest element of the anchor's kind is dropped; false when there is none.
bool WsSelDropNewest(SheetStateDataWS& state)
{
    switch (state.SelKind) {
    case 0:
        if (state.CellSelections.empty())
            return false;
        state.CellSelections.pop_back();
        return true;
    case 1:
        if (state.ColSelections.empty())
            return false;
        state.ColSelections.pop_back();
        return true;
    case 2:
        if (state.RowSelections.empty())
            return false;
        state.RowSelections.pop_back();
        return true;
    default: return false;
    }
}

// Stretches the selection from the anchor to the pressed line. Without an active cell, or with
// nothing to replace, it acts as a plain press.
void WsSelShiftClickAxis(SheetStateDataWS& state, const WsSelAxis& axis)
{
    if (!state.HasActiveCell()) {
        WsSelStartAxisDrag(state, axis);
        return;
    }
    if (!WsSelMayStart())
        return;
    // The commit of the edit comes first, so a refused commit leaves the selection whole.
    if (!WsSelDropNewest(state)) {
        WsSelStartAxisDrag(state, axis);
        return;
    }
    WsSelBeginAxisDrag(state, axis);
    // With the anchor in column 2 and a press on column 6 this is {2, 6}; the drag that follows
    // moves just the second number.
    state.DragRange = {WsSelAnchorIndex(state, axis), WsSelIndexUnderMouse(state, axis)};
    (state.*axis.ranges).push_back(state.DragRange);
    state.SelKind = axis.kind;
}

void WsSelUpdateAxisDrag(SheetStateDataWS& state, const WsSelAxis& axis)
{
    auto& ranges = state.*axis.ranges;
    // While the button is held the newest range follows the mouse. An emptied list ends the drag
    // as a release does, since there is no last range to write to.
    if (UILib::MouseDown() && !ranges.empty()) {
        state.DragRange[1] = WsSelIndexUnderMouse(state, axis);
        ranges.back() = WS_OrderRange(state.DragRange);
        return;
    }
    // The taking away comes before WsSelEndDrag, which clears the drag mode and sub mode.
    if (state.DragSubMode == 2)
        axis.kind == 1 ? WS_CutOutCol(state) : WS_CutOutRow(state);
    WsSelEndDrag(state, axis.focusName);
}

} // namespace

// Turns the mouse position into a place on the scrolled sheet and looks it up in the column edges.
// With edges 0, 80 and 160, a place at 100 gives i = 2, which is column 1.
long WS_ColumnUnderMouse(const SheetStateDataWS& state)
{
    const double x = UILib::GetGlobalMousePos().x - state.CellRect.Min.x + state.ScrollX;
    const long i = WS_FirstPositionAbove(state.ColumnPositions, state.ColCount, x);
    // Left of the sheet gives column 0 and beyond the last edge the last column, so a drag outside
    // the grid still has a line to act on.
    return std::max(0L, i <= state.ColCount ? i - 1 : state.ColCount - 1);
}

// Works like WS_ColumnUnderMouse and returns a zero-based index; the cell row is one higher.
long WS_RowUnderMouse(const SheetStateDataWS& state)
{
    const double y = UILib::GetGlobalMousePos().y - state.CellRect.Min.y + state.ScrollY;
    const long i = WS_FirstPositionAbove(state.RowPositions, state.RowCount, y);
    return std::max(0L, i <= state.RowCount ? i - 1 : state.RowCount - 1);
}

// Passes the frame to the drag in progress. The result is true also for the call in which the drag
// ends, and false when none was running.
bool WS_UpdateMouseState(SheetStateDataWS& state)
{
    switch (state.DragMode) {
    case 0: WS_UpdateSelDrag(state); return true;
    case 1: WsSelUpdateAxisDrag(state, kWsSelColumns); return true;
    case 2: WsSelUpdateAxisDrag(state, kWsSelRows); return true;
    case 3: WS_UpdateLinkDrag(state); return true;
    case 4: WS_UpdateColLinkDrag(state); return true;
    case 5: WS_UpdateRowLinkDrag(state); return true;
    case 6: WS_UpdateCornerDrag(state); return true;
    default: return false;
    }
}

void WS_StartSelDrag(SheetStateDataWS& state)
{
    if (!WsSelMouseOverCells(state))
        return;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    const std::array<long, 2> cell = WS_GPosToCord(mouse, state);
    // A press on the active cell changes nothing, and an edit going on in it is not committed.
    if (cell == state.ActiveCell)
        return;
    if (CellInput* editor = CI(); editor && editor->CellIsFocused()) {
        // A press on the editor's fill rectangle goes to the editor and must be caught before the
        // commit, which would end the edit.
        if (editor->FillRect.Contains(ImVec2(mouse.x, mouse.y))) {
            editor->SetArrowFocus(true);
            return;
        }
        if (!editor->ProcessCellExit(false))
            return;
    }
    state.DragMode = state.LastDragMode = 0;
    state.DragSubMode = 1;
    WsSelTakeFocus(state, kWsSelCellDrag);
    WS_SetActiveCell(cell, state);
    const std::array<long, 4> rect{cell[0], cell[1], cell[0], cell[1]};
    if (WsSelCtrlDown()) {
        // As with the headers, the cell is looked up before its own block is added; found there,
        // the drag takes its block away on release.
        if (WS_CellInSelection(cell[0], cell[1], state))
            state.DragSubMode = 2;
        state.CellSelections.push_back(rect);
    } else {
        // The reset clears the ranges of the other kinds as well, so it goes before the new block
        // is stored.
        WS_ResetSel(state);
        state.CellSelections = {rect};
    }
    state.SelAnchor = cell;
    state.SelKind = 0;
    WsSelCloseUnpinnedPages();
}

// Replaces the newest selection with the block from the anchor to the pressed cell, falling back
// to a plain press when there is nothing to stretch.
void WS_ShiftClickSel(SheetStateDataWS& state)
{
    if (!state.HasActiveCell()) {
        WS_StartSelDrag(state);
        return;
    }
    if (!WsSelMouseOverCells(state))
        return;
    // Like the header presses, this commits the edit before the newest selection is dropped, so a
    // refusal loses nothing.
    if (CellInput* editor = CI(); editor && editor->CellIsFocused() && !editor->ProcessCellExit(false))
        return;
    const std::array<long, 2> cell = WS_GPosToCord(UILib::GetGlobalMousePos(), state);
    if (!WsSelDropNewest(state)) {
        WS_StartSelDrag(state);
        return;
    }
    state.DragMode = state.LastDragMode = 0;
    state.DragSubMode = 1;
    WsSelTakeFocus(state, kWsSelCellDrag);
    // The anchor corner goes first and the pressed cell second, unordered. WS_UpdateSelDrag moves
    // the second corner, so swapping them would drag the wrong end.
    std::array<long, 4> rect{state.SelAnchor[0], state.SelAnchor[1], cell[0], cell[1]};
    WS_ExpandRectToMerges(state, rect);
    state.CellSelections.push_back(rect);
    state.SelKind = 0;
    WsSelCloseUnpinnedPages();
}

// Runs each frame of a cell drag: moves the second corner of the newest block while the button is
// held, and on release orders the block and applies a deselection.
void WS_UpdateSelDrag(SheetStateDataWS& state)
{
    if (UILib::MouseDown() && !state.CellSelections.empty()) {
        std::array<long, 2> cell = WS_GPosToCord(UILib::GetGlobalMousePos(), state);
        // Columns run from 0 to ColCount - 1 and rows from 1 to RowCount. The inner max keeps the
        // upper limit from falling below the lower one on an empty grid, which std::clamp does not
        // allow.
        cell[0] = std::clamp(cell[0], 0L, std::max(state.ColCount - 1, 0L));
        cell[1] = std::clamp(cell[1], 1L, std::max(state.RowCount, 1L));
        state.DragCell = cell;
        std::array<long, 4>& rect = state.CellSelections.back();
        // Taken before the corner is overwritten, to measure how far this frame moved it.
        const long prevCol = rect[2], prevRow = rect[3];
        rect[2] = cell[0];
        rect[3] = cell[1];
        WS_ExpandRectToMerges(state, rect);
        // A step of one cell keeps the moving corner in view; a jump does not scroll.
        const long dc = rect[2] - prevCol, dr = rect[3] - prevRow;
        // The change is measured after merged cells have widened the block. A column step goes
        // before a row step, so a diagonal move by one each way gives direction 0 or 1.
        const int direction = dc == 1 ? 0 : dc == -1 ? 1 : dr == 1 ? 2 : dr == -1 ? 3 : -1;
        if (direction >= 0)
            WS_ScrollToSelChange(state, direction, state.DragCell);
        return;
    }
    // During the drag the corners may stand in reverse; from here on the block has its smaller
    // column and row first.
    if (!state.CellSelections.empty())
        state.CellSelections.back() = WS_OrderRect(state.CellSelections.back());
    if (state.DragSubMode == 2 && state.DragMode == 0)
        WS_DeselectDragRect(state);
    WsSelEndDrag(state, kWsSelCellDrag);
}

void WS_StartColDrag(SheetStateDataWS& state) { WsSelStartAxisDrag(state, kWsSelColumns); }
void WS_ShiftClickCol(SheetStateDataWS& state) { WsSelShiftClickAxis(state, kWsSelColumns); }
void WS_UpdateColDrag(SheetStateDataWS& state) { WsSelUpdateAxisDrag(state, kWsSelColumns); }
void WS_StartRowDrag(SheetStateDataWS& state) { WsSelStartAxisDrag(state, kWsSelRows); }
void WS_ShiftClickRow(SheetStateDataWS& state) { WsSelShiftClickAxis(state, kWsSelRows); }
void WS_UpdateRowDrag(SheetStateDataWS& state) { WsSelUpdateAxisDrag(state, kWsSelRows); }

namespace {

// Grows the grid when a key took the selection past its last column or row.
void WsSelGrowTo(SheetStateDataWS& state, std::array<long, 2> cell)
{
    // Columns count from 0 and rows from 1: in a grid of 100 rows, row 100 still fits and row 101
    // does not.
    if (cell[0] < state.ColCount && cell[1] - 1 < state.RowCount)
        return;
    if (state.SyncDim(true)) {
        // New dimensions make the old line positions stale, so both tables are rebuilt, at zoom 1
        // when no zoom has been recorded yet.
        WS_UpdateColumnLengths(state, true, state.PositionsZoom > 0 ? state.PositionsZoom : 1.0);
        WS_UpdateRowLengths(state, true, state.PositionsZoom > 0 ? state.PositionsZoom : 1.0);
    }
}

void WsSelOnlyCell(SheetStateDataWS& state, std::array<long, 2> cell)
{
    WS_ResetSel(state);
    WS_SetActiveCell(cell, state);
    // Read back from the state and not from the argument, so the block and the anchor match the
    // active cell that WS_SetActiveCell left.
    state.CellSelections = {{state.ActiveCell[0], state.ActiveCell[1], state.ActiveCell[0], state.ActiveCell[1]}};
    state.SelKind = 0;
    state.SelAnchor = state.ActiveCell;
}

// Jumps the side of the newest selection away from the active cell. True means the key is used up,
// also when a whole line cannot grow further that way; false means that the search found no cell
// to go to.
bool WsSelCtrlShiftArrow(SheetStateDataWS& state, int direction)
{
    const long a = state.ActiveCell[0], b = state.ActiveCell[1];
    std::array<long, 2> start{a, b};
    if (state.SelKind == 1) {
        if (direction == 2 || state.ColSelections.empty())
            return true;
        const auto r = WS_OrderRange(state.ColSelections.back());
        // The search for a column selection starts at the far end: from the last row if the active
        // cell is in row 1, otherwise from row 1. If the active cell is outside the range, the
        // search starts on the active cell.
        if (r[0] <= a && a <= r[1])
            start = {a, b == 1 ? state.RowCount : 1};
    } else if (state.SelKind == 2) {
        if (direction == 0 || state.RowSelections.empty())
            return true;
        const auto r = WS_OrderRange(state.RowSelections.back());
        if (r[0] + 1 <= b && b <= r[1] + 1)
            start = {a == 0 ? state.ColCount - 1 : 0, b};
    } else {
        if (state.CellSelections.empty())
            return true;
        const auto& rect = state.CellSelections.back();
        // Picks the corner opposite the active cell: with {2, 3} active in {2, 3, 5, 8} the search
        // starts at {5, 8}.
        if (state.RectContainsActiveCell(rect))
            start = {rect[0] == a ? rect[2] : rect[0], rect[1] == b ? rect[3] : rect[1]};
    }
    const std::array<long, 2> found = WS_BlockEdge(state, start, -1 - direction);
    // The found cell is tested and not the stepped-back edge, as the edge may equal the start
    // although a cell was found right next to it.
    if (found == state.ActiveCell)
        return false;
    const std::array<long, 2> edge = WS_BlockEdge(state, start, direction);
    std::array<long, 2> end = edge;
    if (state.SelKind == 1 && direction == 3) {
        // A copy, as the range is removed in the next step. With columns 2 to 4, the active cell
        // in row 1 and the found cell in row 40, the selection becomes the block {2, 1, 4, 40}.
        const auto r = WS_OrderRange(state.ColSelections.back());
        state.ColSelections.pop_back();
        end = found;
        state.CellSelections.push_back({r[0], std::min(b, end[1]), r[1], std::max(b, end[1])});
        state.SelKind = 0;
    } else if (state.SelKind == 1) {
        // The range runs between the active column and the edge: 3 and 7 give {3, 7}, and 3 and 1
        // give {1, 3}.
        state.ColSelections.back() = {std::min(a, end[0]), std::max(a, end[0])};
    } else if (state.SelKind == 2 && direction == 1) {
        const auto r = WS_OrderRange(state.RowSelections.back());
        state.RowSelections.pop_back();
        end = found;
        state.CellSelections.push_back({std::min(a, end[0]), r[0] + 1, std::max(a, end[0]), r[1] + 1});
        state.SelKind = 0;
    } else if (state.SelKind == 2) {
        // Both ends lose one, since the active cell and the edge count rows from 1 and the ranges
        // from 0.
        state.RowSelections.back() = {std::min(b - 1, end[1] - 1), std::max(b - 1, end[1] - 1)};
    } else {
        state.CellSelections.back() = {std::min(a, end[0]), std::min(b, end[1]), std::max(a, end[0]),
                                       std::max(b, end[1])};
        state.SelKind = 0;
    }
    // The grid grows before the scroll, which needs positions for the new last line.
    WsSelGrowTo(state, end);
    WS_ScrollToSelChange(state, direction, end);
    return true;
}

} // namespace

std::array<long, 2> WS_BlockEdge(SheetStateDataWS& state, std::array<long, 2> cell, int direction)
{
    // A negative direction asks for the cell found, not stepped back.
    const bool stepBack = direction >= 0;
    const int d = stepBack ? direction : -1 - direction;
    TileCache* tiles = state.StoreOrRegistry();
    if (!tiles || cell[0] < 0 || cell[1] < 1)
        return cell;
    // The tile cache counts rows from 0, so one is taken off here and added back in the returned
    // cell.
    const char* text = tiles->GetCellChars(state.SheetName, cell[0], cell[1] - 1);
    const bool filled = text && CellParser::HasContent(text);
    // From a filled cell the search looks for the first empty one, and from an empty cell for the
    // first filled one.
    const auto found = tiles->FindCell(state.SheetName, cell[0], cell[1] - 1, d,
                                       filled ? CellPredicate(&CellParser::NoContent)
                                              : CellPredicate(&CellParser::HasContent));
    long column = static_cast<long>(found.first), row = static_cast<long>(found.second);
    // Getting the starting cell back means there was nothing to find. It is returned before the
    // step back, which would otherwise move one cell the wrong way.
    if (column == cell[0] && row == cell[1] - 1)
        return cell;
    if (stepBack) {
        // Stepping back against the direction lands on the last cell of the run. With rows 1 to 5
        // filled, Down from row 1 finds row index 5, steps back to 4 and returns row 5.
        column += d == 0 ? -1 : d == 1 ? 1 : 0;
        row += d == 2 ? -1 : d == 3 ? 1 : 0;
    }
    // A step back from the sheet's edge cannot leave the sheet: negative indexes become 0, which
    // is row 1 after the shift.
    return {std::max(column, 0L), std::max(row, 0L) + 1};
}

// Handles Ctrl with A, Home and the arrows on the frame the key goes down. A running drag or input
// focus elsewhere keeps it out, so typing is not disturbed.
bool WS_UpdateSelHotKeys(SheetStateDataWS& state)
{
    const UILib::InputStateData* input = UILib::UILibIS;
    FocusManager* focus = FM();
    if (state.DragMode >= 0 || (focus && focus->HasInputFocus()) || !input ||
        input->keyState != UILib::UIEdgeDown || !input->ctrlDown)
        return false;
    const int key = input->key;
    const bool shift = input->shiftDown;
    if (key == 65 && !shift) { // A
        WS_SelectAll(state);
        return true;
    }
    if (key == 268) { // Home
        if (!shift) {
            WS_SelectFirst(state);
        } else if (state.SelKind == 1 && !state.ColSelections.empty()) {
            auto& r = state.ColSelections.back();
            // The newest range keeps its far end and starts at the first visible column: {7, 4}
            // with column 1 first in view becomes {1, 7}.
            r = {state.FirstVisibleCol, std::max(r[0], r[1])};
        } else if (state.SelKind == 2 && !state.RowSelections.empty()) {
            auto& r = state.RowSelections.back();
            r = {state.FirstVisibleRow, std::max(r[0], r[1])};
        } else if (!state.CellSelections.empty()) {
            auto& r = state.CellSelections.back();
            // Ordered first, so that the two numbers overwritten next are the left and top ones
            // and the right and bottom sides stay.
            r = WS_OrderRect(r);
            r[0] = state.FirstVisibleCol;
            r[1] = state.FirstVisibleRow + 1;
        }
        return true;
    }
    if (key < 262 || key > 265)
        return false;
    const int direction = key - 262;
    const bool anySelection =
        !state.CellSelections.empty() || !state.ColSelections.empty() || !state.RowSelections.empty();
    // With nothing to start from, the first arrow selects the first cell and does not jump.
    if (!state.HasActiveCell() || (shift && !anySelection)) {
        WS_SelectFirst(state);
        return true;
    }
    if (shift)
        return WsSelCtrlShiftArrow(state, direction);
    const std::array<long, 2> edge = WS_BlockEdge(state, state.ActiveCell, direction);
    // Asks again for the cell actually found. At the last filled cell of a run the stepped-back
    // edge equals the start, yet a cell was found; false is returned just when the search found
    // none.
    if (WS_BlockEdge(state, state.ActiveCell, -1 - direction) == state.ActiveCell)
        return false;
    // The selection is set first because the grid and the scroll position below are worked out
    // from the new active cell.
    WsSelOnlyCell(state, edge);
    WsSelGrowTo(state, state.ActiveCell);
    WS_ScrollToSelChange(state, direction, state.ActiveCell);
    return true;
}

} // namespace Blocks

namespace AppCore {

// Reports the key as handled whatever the kind. The count reaches cell and row selections, while a
// column selection is extended without it.
bool WorkSheet::ExtendSelectionByKey(int direction, int count)
{
    switch (State.SelKind) {
    case 0: Blocks::WS_ExpandSelCorner(State, direction, count); break;
    case 1: Blocks::WS_ExpandSelCol(State, direction); break;
    case 2: Blocks::WS_ExpandSelRow(State, direction, count); break;
    default: break;
    }
    return true;
}

// Names the cell that extending right or down would reach, without changing the selection. A block
// ending in row 8 with direction 2 and count 10 gives row 18; to the right it is one column
// whatever the count.
std::array<long, 2> WorkSheet::ExtendingEdge(int direction, long count) const
{
    long column = State.ActiveCell[0], row = State.ActiveCell[1];
    if (State.SelKind == 1 && !State.ColSelections.empty()) {
        column = Blocks::WS_OrderRange(State.ColSelections.back())[1];
    } else if (State.SelKind == 2 && !State.RowSelections.empty()) {
        // Range indexes start at 0, so one is added to get the cell row.
        row = Blocks::WS_OrderRange(State.RowSelections.back())[1] + 1;
    } else if (!State.CellSelections.empty()) {
        const std::array<long, 4> r = Blocks::WS_OrderRect(State.CellSelections.back());
        column = r[2];
        row = r[3];
    }
    return {direction == 0 ? column + 1 : column, direction == 2 ? row + count : row};
}

namespace {

// The focus names of a pane slot's column and row boundaries: the hover
// types (49 left-right, 50 up-down) choose the resize cursor, and the drag
// types (59, 60) keep it while the boundary moves.
std::string ColumnResizeName(int slot) { return "columnResize" + std::to_string(slot); }
std::string RowResizeName(int slot) { return "rowResize" + std::to_string(slot); }
constexpr int kColumnHover = 49, kRowHover = 50, kColumnDrag = 59, kRowDrag = 60;

} // namespace

// Finds the column or row boundary under a point and returns its axis and line index, or a default
// box if there is none. The hover cursor and the press both use it, so the cursor shows where a
// resize can start.
WorkSheet::GrabBox WorkSheet::GrabBoxUnder(const ImVec2& at) const
{
    const float headerTop = posY + State.FormulaBarHeight;
    const float cellsTop = headerTop + static_cast<float>(State.HeaderHeight);
    const float labelRight = posX + static_cast<float>(State.RowLabelWidth);
    if (!(at.x >= posX && at.x < posX + sizeX && at.y < posY + sizeY && at.y >= headerTop))
        return {};
    // The last column box of the frame is the far edge of the last column
    // shown, which may lie under the scroller or past the pane: it starts no
    // resize. Every row box does.
    if (at.y < cellsTop && at.x >= labelRight) {
        // Written as k + 1 < size because size() is unsigned: size() - 1 would wrap to a huge
        // number when there are no boxes.
        for (size_t k = 0; k + 1 < ColDragBoxes.size(); ++k)
            if (ColDragBoxes[k].Contains(at))
                return {0, ColDragIndex[k]};
    } else if (at.y >= cellsTop && at.x < labelRight) {
        // RowDragBoxes and RowDragIndex run in parallel, entry k of one belonging to entry k of
        // the other.
        for (size_t k = 0; k < RowDragBoxes.size(); ++k)
            if (RowDragBoxes[k].Contains(at))
                return {1, RowDragIndex[k]};
    }
    return {};
}

// The mouse work of one frame, in order of priority: a running selection drag, then a running
// resize, then the hover cursors, and last a new press.
void WorkSheet::UpdateSelectionMouse()
{
    Blocks::WS_UpdateMouseState(State);
    Blocks::WS_UpdateRCMap(State);
    Blocks::FocusManager* focus = Blocks::FM();
    const std::string columnName = ColumnResizeName(State.PaneSlot), rowName = RowResizeName(State.PaneSlot);
    if (State.ResizeCol >= 0 || State.ResizeRow >= 0) {
        // While a boundary is being moved nothing else reacts, so the hover cursors and new
        // presses wait for the release.
        if (UILib::MouseDown()) {
            State.ResizeCol >= 0 ? Blocks::WS_UpdateColResize(State) : Blocks::WS_UpdateRowResize(State);
            return;
        }
        // Remembered before both fields are cleared, as the focus to give back depends on which of
        // them was set.
        const bool column = State.ResizeCol >= 0;
        State.ResizeCol = State.ResizeRow = -1;
        if (focus)
            column ? focus->RevertToPane(kColumnDrag, columnName) : focus->RevertToPane(kRowDrag, rowName);
        // The new size goes to the configuration once, on release, and not on every frame of the
        // drag.
        SyncToConfig();
        // Charts linked to the sheet read its sizes (a column's width, the
        // rows shown) and are told as for any change of the sheet.
        ChartSheet::BroadcastEvalUpdate({Blocks::Coordinate(GetSheetName(), -1, -1, -1, -1)});
        return;
    }
    if (State.DragMode >= 0)
        return;
    // The fill corner shows it can be dragged, and a column or row boundary
    // that it can be moved.
    if (focus) {
        // The hover focus is cleared just if it is still this one, so a hover set by something
        // else is left alone. The boundaries below do the same under this pane's own names.
        if (Blocks::WS_CornerUnderMouse(State) >= 0 && focus->ClickOK(80))
            focus->SetMFocus(53, "CornerSelect");
        else if (focus->HasMFocus(53, "CornerSelect"))
            focus->ClearMFocus(53, "CornerSelect");
        const glm::vec2 mouse = UILib::GetGlobalMousePos();
        // An overlaid pane, or a click that would not count, gives an empty box, and that takes
        // the resize cursor away.
        const GrabBox hit =
            focus->ClickOK(80) && !OverSPaneX({0, 0}) ? GrabBoxUnder(ImVec2(mouse.x, mouse.y)) : GrabBox{};
        if (hit.axis == 0)
            focus->SetMFocus(kColumnHover, columnName);
        else if (focus->HasMFocus(kColumnHover, columnName))
            focus->ClearMFocus(kColumnHover, columnName);
        if (hit.axis == 1)
            focus->SetMFocus(kRowHover, rowName);
        else if (focus->HasMFocus(kRowHover, rowName))
            focus->ClearMFocus(kRowHover, rowName);
    }
    const bool press = UILib::DragStart(), rightPress = UILib::RightDragStart();
    if ((!press && !rightPress) || OverSPaneX({0, 0}))
        return;
    PressChrome(UILib::UILibIS && UILib::UILibIS->shiftDown);
}

// Sends a press on the headers, the labels or the corner to its action and returns true when it
// was used. Right presses are also taken over the cells; left presses there return false and are
// not started here.
bool WorkSheet::PressChrome(bool shift)
{
    Blocks::FocusManager* focus = Blocks::FM();
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    const ImVec2 at(mouse.x, mouse.y);
    const float headerTop = posY + State.FormulaBarHeight;
    const float cellsTop = headerTop + static_cast<float>(State.HeaderHeight);
    const float labelRight = posX + static_cast<float>(State.RowLabelWidth);
    if (!(mouse.x >= posX && mouse.x < posX + sizeX && mouse.y < posY + sizeY && mouse.y >= headerTop))
        return false;
    // The corner above the labels is in neither area, and it is tested on its own further down.
    const bool inHeader = mouse.y < cellsTop && mouse.x >= labelRight;
    const bool inLabels = mouse.y >= cellsTop && mouse.x < labelRight;
    if (UILib::RightDragStart()) {
        if (inHeader)
            RightClickedColumn = Blocks::WS_ColRightClick(State);
        else if (inLabels)
            RightClickedRow = Blocks::WS_RowRightClick(State);
        else if (State.CellRect.Contains(at))
            Blocks::WS_SheetRightClick(State);
        else
            return false;
        // The menu's choice goes to the selected pane: on the other half of a
        // split screen the pane is selected first, or the choice would act on
        // the other pane's selection (or be lost on a chart).
        if (!isActive)
            if (Blocks::SheetManager* sheets = Blocks::SMGR())
                sheets->SelectPane(visibleSlot);
        return true;
    }
    if (!UILib::DragStart() || (focus && !focus->ClickOK(80)))
        return false;
    // The corner box where headers and labels meet selects the whole sheet.
    if (mouse.y < cellsTop && mouse.x < labelRight) {
        Blocks::WS_SelectAll(State);
        return true;
    }
    // Boundaries lie inside the headers and labels, so they are tested first; otherwise a press on
    // one would start a selection.
    const GrabBox hit = GrabBoxUnder(at);
    if (hit.axis == 0) {
        Blocks::WS_StartColResize(State, hit.index);
        if (focus)
            focus->SetFocus(kColumnDrag, ColumnResizeName(State.PaneSlot));
        return true;
    }
    if (hit.axis == 1) {
        Blocks::WS_StartRowResize(State, hit.index);
        if (focus)
            focus->SetFocus(kRowDrag, RowResizeName(State.PaneSlot));
        return true;
    }
    if (!inHeader && !inLabels)
        return false;
    // While a formula is typed a header press writes a whole-column or
    // whole-row reference instead of selecting.
    Blocks::CellInput* editor = Blocks::CI();
    if (editor && editor->CellIsFocused() && editor->CellIsFormula()) {
        // If the formula cannot take a reference at this point, the press is still used up, so it
        // does not end the edit by selecting a column.
        if (!editor->InitDragLinkCord())
            return true;
        if (inHeader)
            shift ? Blocks::WS_ShiftClickColLink(State, 0) : Blocks::WS_StartColLinkDrag(State, 0);
        else
            shift ? Blocks::WS_ShiftClickRowLink(State, 0) : Blocks::WS_StartRowLinkDrag(State, 0);
        return true;
    }
    if (inHeader)
        shift ? Blocks::WS_ShiftClickCol(State) : Blocks::WS_StartColDrag(State);
    else
        shift ? Blocks::WS_ShiftClickRow(State) : Blocks::WS_StartRowDrag(State);
    return true;
}

void WorkSheet::PressCells(bool shift)
{
    shift ? Blocks::WS_ShiftClickSel(State) : Blocks::WS_StartSelDrag(State);
}

} // namespace AppCore

namespace AppCore {

// Draws whole-column and whole-row selections in two steps per axis: the bands over the cells,
// then the marked header or label cells. Each step has its own clip rectangle.
void WorkSheet::DrawColRowSelection()
{
    if (State.ColSelections.empty() && State.RowSelections.empty())
        return;
    const float s = Blocks::Zoom().SheetLineScale;
    // Blocks of cells count as well: a single selection gets the thicker blue outline, several get
    // a thinner grey one, and an inactive pane is grey in either case.
    const size_t elements = State.CellSelections.size() + State.ColSelections.size() + State.RowSelections.size();
    const int outline = !isActive ? 0xA9A9A9 : elements == 1 ? 0x228BC5 : 0xA5A4A4;
    const float width = (elements == 1 ? 2.0f : 1.5f) * s;
    const float alpha = isActive ? 0.16f : 0.05f;
    const float label = static_cast<float>(State.RowLabelWidth);
    const float header = static_cast<float>(State.HeaderHeight);
    const float bar = State.FormulaBarHeight;
    const ImRect active = Blocks::WS_GetActiveCellImRect(State);
    const ImRect& grid = State.CellRect;
    for (int axis = 0; axis < 2; ++axis) {
        const auto& ranges = axis == 0 ? State.ColSelections : State.RowSelections;
        if (ranges.empty())
            continue;
        const std::vector<double>& positions = axis == 0 ? State.ColumnPositions : State.RowPositions;
        const long count = axis == 0 ? State.ColCount : State.RowCount;
        const double scroll = axis == 0 ? State.ScrollX : State.ScrollY;
        // Columns begin right of the row labels, rows below the formula bar and the header.
        const float start = axis == 0 ? label : header + bar;
        const float extent = axis == 0 ? sizeX : sizeY;
        // Turns a line index into a place in the pane: a position of 240 with scroll 100 and start
        // 50 gives 190. Indexes past either end use the nearest edge.
        const auto at = [&](long index) {
            const long i = std::clamp<long>(index, 0, static_cast<long>(positions.size()) - 1);
            return static_cast<float>(positions[static_cast<size_t>(i)] - scroll) + start;
        };
        // The range a Ctrl-drag is taking away is not drawn as selected.
        size_t drawn = ranges.size();
        // Drag modes 1 and 2 are the column and row drags, so axis + 1 picks the one for this
        // axis. The range left out is the last, where the drag put it.
        if (State.DragSubMode == 2 && State.DragMode == axis + 1)
            --drawn;
        ImGui::PushClipRect(ImVec2(grid.Min.x, grid.Min.y - 1), grid.Max, true);
        for (size_t k = 0; k < drawn; ++k) {
            const std::array<long, 2> r = Blocks::WS_OrderRange(ranges[k]);
            // The far side is the near edge of the line after the last one, so columns 2 to 4
            // reach from edge 2 to edge 5.
            const float near = at(std::max(r[0], 0L)), far = at(std::min(r[1], count - 1) + 1);
            // Bands wholly before or beyond the visible part are skipped.
            if (far < 0 || near > extent)
                continue;
            const ImRect band = axis == 0 ? UILib::GetGlobalBB(near, header + bar, far - near, sizeY)
                                          : UILib::GetGlobalBB(label, near, sizeX, far - near);
            UILib::UIDrawBBOutline(band, outline, width);
            const ImRect inner(band.Min.x + 3 * s, band.Min.y + 3 * s, band.Max.x - 3 * s, band.Max.y - 3 * s);
            // The row test takes cell rows, which start at 1, so both ends are raised by one.
            const bool holdsActive = axis == 0 ? State.ColRangeContainsActiveCell(r[0], r[1])
                                               : State.RowRangeContainsActiveCell(r[0] + 1, r[1] + 1);
            // A band narrower than the two insets has no inside left, so it keeps just its
            // outline.
            if (inner.Min.x >= inner.Max.x || inner.Min.y >= inner.Max.y)
                continue;
            // The active cell is left out of the shading, so it stands out within its selected
            // column or row.
            if (holdsActive)
                UILib::UIDrawAlphaBBWithCutout(inner, 0x000000, alpha, active);
            else
                UILib::UIDrawAlphaBB(inner, 0x000000, alpha);
        }
        ImGui::PopClipRect();

        // Header cells of every selected index, those being taken away whitened.
        const ImRect& clip = axis == 0 ? State.HeaderRect : State.RowLabelRect;
        const auto& cutOut = axis == 0 ? State.CutOutCols : State.CutOutRows;
        const long first = axis == 0 ? State.FirstVisibleCol : State.FirstVisibleRow;
        // The end is exclusive and held to the grid, as the last visible index may lie beyond the
        // line count.
        const long end = std::min(axis == 0 ? State.LastVisibleCol : State.LastVisibleRow, count);
        ImGui::PushClipRect(clip.Min, clip.Max, true);
        for (long j = first; j < end; ++j) {
            bool selected = false;
            // All ranges are tested here, including the one a Ctrl-drag is taking away. A line in
            // several ranges is still painted once, so its tint does not get darker.
            for (const auto& range : ranges) {
                const std::array<long, 2> r = Blocks::WS_OrderRange(range);
                selected = selected || (r[0] <= j && j <= r[1]);
            }
            if (!selected)
                continue;
            const float a = at(j), size = at(j + 1) - a;
            const ImRect cell = axis == 0 ? UILib::GetGlobalBB(a, bar, size, header) : UILib::GetGlobalBB(0, a, label, size);
            UILib::UIDrawAlphaBB(cell, 0x30C5F9, 0.16f);
            // The white layer goes over the blue tint, so the order of the two draws matters.
            if (cutOut.count(j))
                UILib::UIDrawAlphaBB(cell, 0xFFFFFF, 0.3f);
            // A line along the side facing the cells: the bottom edge of a header cell, or the
            // right edge of a row label.
            if (axis == 0)
                UILib::UIAddRect(a, bar + header - 1, size, 2 * s, 0x228BC5, true, 0);
            else
                UILib::UIAddRect(label - 1, a, 2 * s, size, 0x228BC5, true, 0);
        }
        ImGui::PopClipRect();
    }
}

} // namespace AppCore
