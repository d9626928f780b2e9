// The worksheet's keys while a formula or a chart field is being written: the
// arrows move or (with Shift) grow the link rectangle one cell, and Ctrl with
// an arrow jumps it to the edge of the filled or empty run.
#include "panes/worksheet/WorkSheetSelect.h"

#include <algorithm>

#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/worksheet/CellInput.h"
#include "sheets/project/Block_LinkSel.h"
#include "ui/context/UILibContext.h"

namespace Blocks {

namespace {

// Without an input state Shift counts as not held.
bool WsLinkKeysShift() { return UILib::UILibIS && UILib::UILibIS->shiftDown; }

// Grows the link by a cell: the side away from the anchor moves.
std::array<long, 2> WsLinkKeysGrow(SheetStateDataWS& state, int d)
{
    std::array<long, 4>& l = state.LinkRect;
    // Directions are 0 right, 1 left, 2 down and 3 up throughout these functions, so 0 and 2 add
    // one and the other two subtract one.
    const long step = d == 0 || d == 2 ? 1 : -1;
    if (d <= 1) {
        // With the anchor in column 3 and a link over 3 to 5, Right moves the right side to 6.
        // Over 1 to 3 the left side moves instead, to 2. A single cell grown to the left becomes
        // {3, 2}: the sides may stand in reverse order, and the anchor stays on its side.
        const int side = l[0] == state.SelAnchor[0] ? 2 : 0;
        l[side] += step;
        // The corner that moved is returned, and this is the cell scrolled into view.
        return {l[side], l[side == 2 ? 3 : 1]};
    }
    const int side = l[1] == state.SelAnchor[1] ? 3 : 1;
    l[side] += step;
    return {l[side == 3 ? 2 : 0], l[side]};
}

// Both sides take the same step, so the link keeps its size.
std::array<long, 2> WsLinkKeysMove(SheetStateDataWS& state, int d)
{
    std::array<long, 4>& l = state.LinkRect;
    if (d <= 1) {
        const long step = d == 0 ? 1 : -1;
        l[0] += step;
        l[2] += step;
    } else {
        const long step = d == 2 ? 1 : -1;
        l[1] += step;
        l[3] += step;
    }
    return {l[2], l[3]};
}

// The common end of each arrow step: limits the link to the sheet, sets the anchor, scrolls and
// marks link mode as running.
void WsLinkKeysFinish(SheetStateDataWS& state, int d, std::array<long, 2> target, bool moved)
{
    std::array<long, 4>& l = state.LinkRect;
    // Columns start at 0 and rows at 1. A one-cell link in column 0 moved left becomes -1 on both
    // sides and is put back to 0, so it stays where it is.
    l[0] = std::max(l[0], 0L);
    l[2] = std::max(l[2], 0L);
    l[1] = std::max(l[1], 1L);
    l[3] = std::max(l[3], 1L);
    // This must be read before LinkMode is set below, as it tells the first step of a new link
    // from a later one. A later step sets the anchor again if the whole link moved; growing must
    // leave it, since the growing side is found from it.
    if (!state.LinkMode) {
        state.SelKind = 0;
        state.SelAnchor = {l[0], l[1]};
    } else if (moved) {
        state.SelAnchor = {l[0], l[1]};
    }
    target = {std::max(target[0], 0L), std::max(target[1], 1L)};
    WS_ScrollToSelChange(state, d, target);
    LinkState::Global.SetLinkMode(true, state.SheetName);
    state.LinkMode = true;
    state.LinkMoved = true;
}

} // namespace

void WS_ExpandLink(SheetStateDataWS& state, int d)
{
    if (d < 0 || d > 3 || !state.HasActiveCell())
        return;
    CellInput* editor = CI();
    ChartInput* chart = CHI();
    bool begin = false;
    if (editor && editor->CellIsFocused()) {
        const std::string& linked = LinkState::Global.LinkSheet;
        // While the link runs in another sheet, the arrows on this one leave it alone.
        if (!linked.empty() && linked != state.SheetName)
            return;
        // The editor is asked for a place to put the link just when no link is running yet. If it
        // refuses, nothing in the state has changed.
        if (!state.LinkMode && !editor->InitDragLinkCord())
            return;
        begin = !state.LinkMode;
    } else if (chart && chart->IsFocused()) {
        if (!state.LinkMode && !chart->InitDragLinkCord())
            return;
        begin = !state.LinkMode;
    } else {
        return;
    }
    const bool shift = WsLinkKeysShift();
    if (begin) {
        state.SelKind = 0;
        // A new link starts on the active cell and takes its first step at once. From {2, 5},
        // Right gives {3, 5, 3, 5}, and Shift with Right gives {2, 5, 3, 5}.
        state.LinkRect = {state.ActiveCell[0], state.ActiveCell[1], state.ActiveCell[0], state.ActiveCell[1]};
        state.SelAnchor = state.ActiveCell;
        const auto target = shift ? WsLinkKeysGrow(state, d) : WsLinkKeysMove(state, d);
        WsLinkKeysFinish(state, d, target, !shift);
        return;
    }
    std::array<long, 4>& l = state.LinkRect;
    // A column link moved up or down, or a row link moved sideways, becomes
    // the anchor cell.
    if ((state.SelKind == 1 && d >= 2) || (state.SelKind == 2 && d <= 1)) {
        state.SelKind = 0;
        l = {state.SelAnchor[0], state.SelAnchor[1], state.SelAnchor[0], state.SelAnchor[1]};
        WsLinkKeysFinish(state, d, state.SelAnchor, false);
        return;
    }
    if (shift) {
        WsLinkKeysFinish(state, d, WsLinkKeysGrow(state, d), false);
        return;
    }
    // A block collapses to its anchor before it moves; whole columns and rows
    // stay whole along their own axis.
    const bool cellLink = state.SelKind != 1 && state.SelKind != 2;
    // The anchor is where the step starts: a block {2, 3, 4, 6} anchored at {2, 3} collapses to
    // {2, 3} and Right takes it to {3, 3}. A link of columns 2 to 4 collapses to its anchor column
    // but keeps its rows.
    if ((d <= 1 || cellLink) && l[0] != l[2])
        l[0] = l[2] = state.SelAnchor[0];
    if ((d >= 2 || cellLink) && l[1] != l[3])
        l[1] = l[3] = state.SelAnchor[1];
    WsLinkKeysFinish(state, d, WsLinkKeysMove(state, d), true);
}

// Returns true when the key is used up. It needs the input focus and a running link, while
// WS_UpdateSelHotKeys refuses when there is input focus, so the two do not act on the same key
// press.
bool WS_UpdateLinkHotKeys(SheetStateDataWS& state)
{
    FocusManager* focus = FM();
    if (!focus || !focus->HasInputFocus() || !state.LinkMode || state.SelKind < 0)
        return false;
    CellInput* editor = CI();
    ChartInput* chart = CHI();
    if (editor && editor->CellIsFocused()) {
        const std::string& linked = LinkState::Global.LinkSheet;
        if (!editor->CellIsFormula() || editor->ArrowFocused() || (!linked.empty() && linked != state.SheetName))
            return false;
    } else if (chart && chart->IsFocused()) {
        if (chart->ArrowFocused())
            return false;
    } else {
        return false;
    }
    const UILib::InputStateData* input = UILib::UILibIS;
    // Keys 262 to 265 are the arrows in the order right, left, down, up, so subtracting 262 gives
    // the direction.
    if (!input || input->keyState != UILib::UIEdgeDown || !input->ctrlDown || input->key < 262 || input->key > 265)
        return false;
    const int d = input->key - 262;
    std::array<long, 4>& l = state.LinkRect;
    std::array<long, 2> cell;
    if (!input->shiftDown) {
        const std::array<long, 2> start = state.SelAnchor;
        cell = WS_BlockEdge(state, start, d);
        if (cell == start)
            return false;
        state.SelKind = 0;
        state.SelAnchor = cell;
        l = {cell[0], cell[1], cell[0], cell[1]};
    } else {
        const std::array<long, 2> anchor = state.SelAnchor;
        std::array<long, 2> start = anchor;
        if (state.SelKind == 0) {
            // The jump starts at the corner opposite the anchor: with anchor {2, 3} and link {2,
            // 3, 5, 8} it starts at {5, 8}.
            start = {l[0] == anchor[0] ? l[2] : l[0], l[1] == anchor[1] ? l[3] : l[1]};
        } else if (state.SelKind == 1) {
            // A whole-column link already reaches the bottom, so the key is used up without a
            // change; Right on a whole-row link is treated the same.
            if (d == 2)
                return true;
            // The search runs from the end of the column away from the anchor: from the last row
            // if the anchor is in row 1, otherwise from row 1.
            start = {anchor[0], anchor[1] == 1 ? state.RowCount : 1};
        } else {
            if (d == 0)
                return true;
            start = {anchor[0] == 0 ? state.ColCount - 1 : 0, anchor[1]};
        }
        // A negative direction asks WS_BlockEdge for the found cell itself, without the step back:
        // 3 is passed as -4 and decoded as 3 again.
        const std::array<long, 2> found = WS_BlockEdge(state, start, -1 - d);
        if (found == anchor)
            return false;
        cell = WS_BlockEdge(state, start, d);
        // Up cuts a whole-column link down to a block from the anchor row to the found cell. The
        // columns stay, and the kind becomes a cell link.
        if (state.SelKind == 1 && d == 3) {
            cell = found;
            l[1] = std::min(anchor[1], cell[1]);
            l[3] = std::max(anchor[1], cell[1]);
            state.SelKind = 0;
        } else if (state.SelKind == 2 && d == 1) {
            cell = found;
            l[0] = std::min(anchor[0], cell[0]);
            l[2] = std::max(anchor[0], cell[0]);
            state.SelKind = 0;
        } else if (state.SelKind == 1) {
            l[0] = std::min(anchor[0], cell[0]);
            l[2] = std::max(anchor[0], cell[0]);
        } else if (state.SelKind == 2) {
            l[1] = std::min(anchor[1], cell[1]);
            l[3] = std::max(anchor[1], cell[1]);
        } else {
            // Rebuilt from the anchor and the new corner with the smaller numbers first, whichever
            // side the jump went to.
            l = {std::min(anchor[0], cell[0]), std::min(anchor[1], cell[1]), std::max(anchor[0], cell[0]),
                 std::max(anchor[1], cell[1])};
        }
    }
    // The jump may end past the grid. Rows count from 1, hence the minus one. The line positions
    // are renewed before the scrolling below, which has to reach the new cell.
    if (cell[0] >= state.ColCount || cell[1] - 1 >= state.RowCount) {
        if (state.SyncDim(true)) {
            const double zoom = state.PositionsZoom > 0 ? state.PositionsZoom : 1.0;
            WS_UpdateColumnLengths(state, true, zoom);
            WS_UpdateRowLengths(state, true, zoom);
        }
    }
    WS_ScrollToSelChange(state, d, cell);
    state.LinkMoved = true;
    return true;
}

} // namespace Blocks
