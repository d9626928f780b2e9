// Keyboard of the data-sheet selection record: navigation, Shift extension,
// the Ctrl hot keys, scrolling a cell into view and the mouse wheel; and the
// link keys and link drags that point at columns for formulas and inputs.
#include "interaction/grid/SheetStateBase.h"

#include <algorithm>
#include <cmath>

#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"

namespace AppCore {

namespace {

// The four arrow codes are consecutive, so key - kSheetKeyRight gives 0 right, 1 left, 2 down and
// 3 up, the same direction numbers the navigation and extension methods use.
constexpr int kSheetKeyRight = 262, kSheetKeyLeft = 263, kSheetKeyUp = 265; // down, 264, between them
constexpr int kSheetKeyHome = 268, kSheetKeyA = 65;

const UILib::InputStateData& SheetKeysInput() { return *UILib::UILibIS; }

} // namespace

// The reset has to come first, as it would otherwise clear what is set here. The rectangle may be
// larger than the cell when the cell heads a merged block; the anchor is still the single cell.
void SheetStateBase::SDSelectCell(const SDCell& cell, const SDRect& rect)
{
    SD_ResetSel();
    CellSelections = {rect};
    SelKind = 0;
    SelAnchor = cell;
}

// Returns true when the key was used up, also when nothing moved, and false to leave it to others.
// Directions 0 to 3 are right, left, down and up, 4 and 5 page up and page down; -5 steps down and
// -4 steps right, each reversed by Shift.
bool SheetStateBase::SD_UpdateKeyNavigation()
{
    if (RowCount == 0 || ColCount == 0)
        return false;
    const int d = UILib::UIGetKeyDirection();
    if (d == -1)
        return false;
    const UILib::InputStateData& in = SheetKeysInput();
    if (d >= 0 && d <= 5) {
        if (FocusType == 2 && in.altDown && (d == 0 || d == 1))
            return false;
        // While a formula cell or a chart input is focused, the arrows point at columns instead of
        // moving the active cell. If that input wants the arrows itself, or the cell holds no
        // formula, the key is left to it.
        if (CanLink) {
            if (links.cellIsFocused()) {
                if (!links.cellIsFormula() || links.cellArrowFocused())
                    return false;
                if (LinkMode && SelKind == 1 && (d == 0 || d == 1))
                    SD_ExpandLink(d);
                return true;
            }
            if (links.chartIsFocused()) {
                if (links.chartArrowFocused())
                    return false;
                if (LinkMode && SelKind == 1 && (d == 0 || d == 1))
                    SD_ExpandLink(d);
                return true;
            }
        }
    }
    if ((d == -5 || d == -4) && links.chartIsFocused())
        return false;
    // This test comes after the link keys on purpose of order: a sheet being pointed at takes them
    // while another pane is the active one.
    if (!isActive)
        return false;
    // Shift with an arrow extends the newest selection of the current kind. With no kind set the
    // key is still used up.
    if (d >= 0 && d <= 3 && in.shiftDown) {
        if (SelKind == 0)
            SD_ExpandSelCorner(d, 1);
        else if (SelKind == 1)
            SD_ExpandSelCol(d);
        else if (SelKind == 2)
            SD_ExpandSelRow(d, 1);
        return true;
    }
    long step = 1;
    int dir = d;
    if (d == 4 || d == 5) {
        // A page is the number of whole rows that fit: a view of 610 pixels with rows of 20 gives
        // 30.
        step = long(std::floor(ViewHeight / RowHeight));
        dir = d == 4 ? 3 : 2;
        if (in.shiftDown) {
            if (SelKind == 0)
                SD_ExpandSelCorner(dir, step);
            else if (SelKind == 1)
                SD_ExpandSelCol(dir);
            else if (SelKind == 2)
                SD_ExpandSelRow(dir, step);
            return true;
        }
    } else if (d == -5) {
        if (in.altDown)
            return false;
        dir = in.shiftDown ? 3 : 2;
    } else if (d == -4) {
        dir = in.shiftDown ? 1 : 0;
    }

    SDCell target = ActiveCell;
    // Merges hold {column, row, width, height}, not two corners. The step leaves from the block's
    // edge: from {2, 3, 3, 2}, covering columns 2 to 4 and rows 3 to 4, right goes to column 5,
    // left to 1, down to row 5 and up to row 2. The other coordinate comes from FreeCell when it
    // is set.
    const int inBlock = Merges.empty() ? -1 : SD_CordInMerge(ActiveCell);
    if (inBlock >= 0) {
        const SDRect& rect = Merges[size_t(inBlock)];
        const SDCell from = FreeCell[0] >= 0 && FreeCell[1] >= 0 ? FreeCell : ActiveCell;
        if (dir == 0)
            target = {rect[0] + rect[2], from[1]};
        else if (dir == 1)
            target = {rect[0] - 1, from[1]};
        else if (dir == 2)
            target = {from[0], rect[1] + rect[3] - 1 + step};
        else
            target = {from[0], rect[1] - step};
    } else {
        target[0] += dir == 0 ? 1 : dir == 1 ? -1 : 0;
        target[1] += dir == 2 ? step : dir == 3 ? -step : 0;
    }
    // Clipping must come before the merge lookup, so that the lookup sees the cell really landed
    // on.
    SD_ClipCoord(target);
    SDRect rect{target[0], target[1], target[0], target[1]};
    const int landed = Merges.empty() ? -1 : SD_CordInMerge(target);
    // Landing anywhere in a merged block selects all of it and makes its top-left cell the active
    // one.
    if (landed >= 0) {
        const SDRect& sdRect = Merges[size_t(landed)];
        rect = {sdRect[0], sdRect[1], sdRect[0] + sdRect[2] - 1, sdRect[1] + sdRect[3] - 1};
        target = {sdRect[0], sdRect[1]};
    }
    SD_ResetSel();
    SD_ScrollToTargetCell(target);
    SD_SetActiveCell(target);
    SDSelectCell(target, rect);
    return true;
}

// Moves the corner away from the active cell; h and v are its column and row places in the
// rectangle. With {2, 2, 4, 5} and the active cell at {2, 2}, down gives {2, 2, 4, 6}. With the
// active cell at {4, 5} it gives {2, 3, 4, 5}, so the selection shrinks from the top.
void SheetStateBase::SD_ExpandSelCorner(int d, long s)
{
    if (CellSelections.empty())
        return;
    SDRect& rect = CellSelections.back();
    size_t h, v;
    // While a drag is on, the moving corner is the one on the pointer's side of the active cell.
    if (SDDragButtonHeld()) {
        h = DragCell[0] > ActiveCell[0] ? 2 : 0;
        v = ActiveCell[1] < DragCell[1] ? 3 : 1;
    } else {
        h = ActiveCell[0] == rect[0] ? 2 : 0;
        v = ActiveCell[1] == rect[1] ? 3 : 1;
    }
    if (d == 0)
        rect[h] += s;
    else if (d == 1)
        rect[h] -= s;
    else if (d == 2)
        rect[v] += s;
    else if (d == 3)
        rect[v] -= s;
    // The scroll has to come before the ordering, which may swap the corners and leave h and v
    // naming the fixed one.
    SD_ScrollToTargetCell({rect[h], rect[v]});
    SD_OrderRect(rect);
    SD_ClipRect(rect);
}

void SheetStateBase::SD_ExpandSelCol(int d)
{
    if (ColSelections.empty() || (d != 0 && d != 1))
        return;
    SDRange& range = ColSelections.back();
    const long a = SelAnchor[0];
    // The end at the anchor stays and the other one moves. From {5, 5} with anchor 5, right
    // changes the first end to 6, and ordering turns {6, 5} into {5, 6}. From {3, 5} with anchor
    // 5, right shrinks the range to {4, 5}.
    if (d == 0)
        (range[1] == a ? range[0] : range[1]) += 1;
    else
        (range[0] == a ? range[1] : range[0]) -= 1;
    SD_OrderRange(range);
    for (long& x : range)
        x = std::clamp(x, 0L, ColCount - 1);
    SD_ScrollToTargetCell({d == 0 ? range[1] : range[0], 0});
}

void SheetStateBase::SD_ExpandSelRow(int d, long s)
{
    if (RowSelections.empty() || (d != 2 && d != 3))
        return;
    SDRange& range = RowSelections.back();
    const long a = SelAnchor[1];
    // Works as in SD_ExpandSelCol, but a page step can carry the moving end past the anchor: {4,
    // 10} with anchor 10 and a step of 8 becomes {12, 10}, ordered to {10, 12}.
    if (d == 2)
        (range[1] == a ? range[0] : range[1]) += s;
    else
        (range[0] == a ? range[1] : range[0]) -= s;
    SD_OrderRange(range);
    for (long& x : range)
        x = std::clamp(x, 0L, RowCount - 1);
    SD_ScrollToTargetCell({0, range[0]});
}

// Also the fallback of the hot keys when there is no active cell to start from. The anchor is
// copied from ActiveCell, so that must be set before it.
void SheetStateBase::SD_SelectFirst()
{
    SD_ResetSel();
    SD_SetActiveCell({0, 0});
    CellSelections = {{0, 0, 0, 0}};
    SelKind = 0;
    SelAnchor = ActiveCell;
    SD_ScrollToTargetCell(ActiveCell);
}

namespace {

// The Ctrl-arrow edge step: k 0 last column, 1 first column, 2 last row, 3 first row.
void SheetKeysEdgeStep(SDCell& c, int k, long colCount, long rowCount)
{
    if (k == 0)
        c[0] = colCount - 1;
    else if (k == 1)
        c[0] = 0;
    else if (k == 2)
        c[1] = rowCount - 1;
    else if (k == 3)
        c[1] = 0;
}

} // namespace

// Acts only on the key's down edge with Ctrl held, and never while an input has the focus or the
// sheet is empty. True means the key was used.
bool SheetStateBase::SD_UpdateSelHotKeys()
{
    Blocks::FocusManager* fm = Blocks::FM();
    const UILib::InputStateData& in = SheetKeysInput();
    if (!fm || !fm->ClickOK(10) || fm->HasInputFocus() || in.keyState != UILib::UIEdgeDown || RowCount == 0 ||
        ColCount == 0 || !in.ctrlDown)
        return false;
    const int key = in.key;
    const int k = key - kSheetKeyRight;
    const bool arrow = key >= kSheetKeyRight && key <= kSheetKeyUp;
    if (!in.shiftDown) {
        if (key == kSheetKeyA) {
            SD_ResetSel();
            CellSelections = {{0, 0, ColCount - 1, RowCount - 1}};
            // The flag goes with the single full rectangle: SD_CopySelection copies the pair as
            // whole columns, and SD_DrawSelection limits its fill to the view.
            AllSelected = true;
            // SD_DrawSelection paints nothing without an active cell, so select-all provides one.
            if (!SD_HasActiveCell())
                SD_SetActiveCell({0, 0});
            return true;
        }
        if (key == kSheetKeyHome) {
            SD_SelectFirst();
            return true;
        }
        if (!arrow)
            return false;
        if (!SD_HasActiveCell()) {
            SD_SelectFirst();
            return true;
        }
        // Only one coordinate changes: in a sheet of 100 rows, down takes {3, 7} to {3, 99}.
        SheetKeysEdgeStep(ActiveCell, k, ColCount, RowCount);
        SDSelectCell(ActiveCell, {ActiveCell[0], ActiveCell[1], ActiveCell[0], ActiveCell[1]});
        SD_ScrollToTargetCell(ActiveCell);
        return true;
    }
    if (key == kSheetKeyHome) {
        if (SelKind == 1 || SelKind == 2) {
            std::vector<SDRange>& list = SelKind == 1 ? ColSelections : RowSelections;
            if (list.empty())
                return true;
            // The far end stays and the near end goes to the first index, so {4, 9} becomes {0,
            // 9}. Rectangles do the same in both directions below: {3, 2, 6, 8} becomes {0, 0, 6,
            // 8}.
            list.back() = {0, std::max(list.back()[0], list.back()[1])};
        } else {
            if (CellSelections.empty())
                return true;
            SDRect& rect = CellSelections.back();
            rect = {0, 0, std::max(rect[0], rect[2]), std::max(rect[1], rect[3])};
        }
        SD_ScrollToTargetCell({0, 0});
        return true;
    }
    if (!arrow)
        return false;
    if (!SD_HasActiveCell() || SD_GetSelCount() == 0) {
        SD_SelectFirst();
        return true;
    }
    if (SelKind == 0) {
        if (CellSelections.empty())
            return true;
        SDRect& sdRect = CellSelections.back();
        // t is the corner opposite the active cell, or the active cell itself when it lies outside
        // the newest rectangle. With {2, 2, 4, 5}, the active cell at {2, 2} and 100 rows, down
        // moves t from {4, 5} to {4, 99} and the rectangle becomes {2, 2, 4, 99}.
        SDCell t = ActiveCell;
        if (SD_RectContainsCell(sdRect, ActiveCell))
            t = {sdRect[0] == ActiveCell[0] ? sdRect[2] : sdRect[0], sdRect[1] == ActiveCell[1] ? sdRect[3] : sdRect[1]};
        SheetKeysEdgeStep(t, k, ColCount, RowCount);
        sdRect = {ActiveCell[0], ActiveCell[1], t[0], t[1]};
        SD_OrderRect(sdRect);
        SD_ScrollToTargetCell(t);
    } else if (SelKind == 1) {
        // Up and down mean nothing to whole columns; the key is used up without a change.
        if (ColSelections.empty() || (k != 0 && k != 1))
            return true;
        const long edge = k == 0 ? ColCount - 1 : 0;
        ColSelections.back() = {std::min(ActiveCell[0], edge), std::max(ActiveCell[0], edge)};
        const SDRange& range = ColSelections.back();
        // Which row comes into view is ours to choose: the active row when the
        // active cell lies outside the range, else the top or the last row.
        long row = ActiveCell[1];
        if (SD_RangeContainsIndex(range[0], range[1], ActiveCell[0]))
            row = ActiveCell[1] == 1 ? RowCount - 1 : 0;
        SD_ScrollToTargetCell({edge, row});
    } else if (SelKind == 2) {
        if (RowSelections.empty() || k == 0)
            return true;
        SDCell t = ActiveCell;
        SheetKeysEdgeStep(t, k, ColCount, RowCount);
        // The range is rebuilt from the active row, not stretched from its old ends: down from
        // active row 7 of 100 gives {7, 99}, whatever was selected before.
        RowSelections.back() = {std::min(ActiveCell[1], t[1]), std::max(ActiveCell[1], t[1])};
        const SDRange& sdRange = RowSelections.back();
        long col = ActiveCell[0];
        if (SD_RangeContainsIndex(sdRange[0], sdRange[1], ActiveCell[1]))
            col = ActiveCell[0] == 0 ? ColCount - 1 : 0;
        SD_ScrollToTargetCell({col, t[1]});
    } else {
        SD_ScrollToTargetCell(ActiveCell);
    }
    return true;
}

// SD_ApplyScrollFractions derives the pixel offsets from the fractions, so a direct change of
// ScrollX or ScrollY must be written back here or it would be lost. An offset of 150 with a
// maximum of 600 gives 0.25; an axis that cannot scroll gives 0.
void SheetStateBase::SDSetScrollFrac(bool horizontal)
{
    if (horizontal)
        ScrollFracX = MaxScrollX > 0 ? std::clamp(ScrollX / MaxScrollX, 0.0, 1.0) : 0.0;
    else
        ScrollFracY = MaxScrollY > 0 ? std::clamp(ScrollY / MaxScrollY, 0.0, 1.0) : 0.0;
}

// Scrolls by the smallest amount that shows the cell: a right edge 40 pixels past the view adds 40
// to ScrollX. A negative column or row leaves that axis alone. The near edge is tested first, so a
// cell larger than the view and cut off on both sides shows its start.
void SheetStateBase::SD_ScrollToTargetCell(const SDCell& cell)
{
    if (ColCount <= 0 || RowCount <= 0)
        return;
    const ImRect r = SD_ImRectFromCell(cell, DragMode != -1);
    if (cell[0] >= 0) {
        const double before = ScrollX;
        if (r.Min.x < CellRect.Min.x)
            ScrollX += r.Min.x - CellRect.Min.x;
        else if (r.Max.x > CellRect.Max.x)
            ScrollX += r.Max.x - CellRect.Max.x;
        if (ScrollX != before)
            SDSetScrollFrac(true);
    }
    if (cell[1] >= 0) {
        const double before = ScrollY;
        if (r.Min.y < CellRect.Min.y)
            ScrollY += r.Min.y - CellRect.Min.y;
        else if (r.Max.y > CellRect.Max.y)
            ScrollY += r.Max.y - CellRect.Max.y;
        if (ScrollY != before)
            SDSetScrollFrac(false);
    }
}

void SheetStateBase::SD_UpdateMouseScroll(double wheel, double stepPixels, int horizontal)
{
    if (wheel == 0)
        return;
    double& frac = horizontal ? ScrollFracX : ScrollFracY;
    const double maxScroll = horizontal ? MaxScrollX : MaxScrollY;
    if (maxScroll <= 0)
        return;
    // Only the fraction changes; the pixel offset follows in SD_ApplyScrollFractions. A positive
    // wheel goes towards the start: one notch with a step of 20 and a maximum of 600 lowers the
    // fraction by 3 * 20 / 600 = 0.1.
    frac = std::clamp(frac - 3 * wheel * stepPixels / maxScroll, 0.0, 1.0);
}

// Lines up a row border with the view: -1 shows the top row in full, 1 the bottom row. With rows
// of 20 and ScrollY 50, the top row starts 10 pixels above the view, so -1 sets ScrollY to 40.
void SheetStateBase::SD_ScrollSnapY(int direction)
{
    if (!HasVScroll || (direction != -1 && direction != 1) || RowCount <= 0)
        return;
    if (direction == -1) {
        const SDCell c = SD_GPosToCord(CellRect.Min);
        const double top = GetRowLengths(std::max(c[1], 0L)) - ScrollY + CellRect.Min.y;
        if (top < CellRect.Min.y)
            ScrollY -= CellRect.Min.y - top;
    } else {
        const SDCell c = SD_GPosToCord(CellRect.Max);
        const double bottom = GetRowLengths(std::max(c[1], 0L) + 1) - ScrollY + CellRect.Min.y;
        ScrollY += bottom - CellRect.Max.y;
    }
    SDSetScrollFrac(false);
}

// ---- Link drags and link keys ----

namespace {

// Starting a link drag and ending it must use the same focus number and name, so that RevertFocus
// matches the SetFocus before it.
constexpr int kSheetLinkFocus = 64;

} // namespace

void SheetStateBase::SD_StartLinkDrag(int)
{
    if (!CanLink)
        return;
    links.setLinkDrag(true, SheetName);
    DragMode = 3;
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->SetFocus(kSheetLinkFocus, "DFLinkSelectionDrag");
    const SDCell c = SD_GPosToCord(MousePos);
    SelKind = 0;
    // The link begins as the single cell under the pointer, and SD_UpdateLinkDrag moves it from
    // there.
    LinkRect = {c[0], c[1], c[0], c[1]};
    SelAnchor = c;
}

namespace {

// Starts a column link drag (mode 4) or a single-column one (mode 7).
void SheetColumnLinkStart(SheetStateBase& s, int mode, const char* focusName)
{
    if (!s.CanLink)
        return;
    // Only mode 4 reports the drag to the link state; the release of a mode 7 drag therefore
    // passes false for usesDragFlag.
    if (mode == 4)
        SheetStateBase::links.setLinkDrag(true, s.SheetName);
    s.DragMode = mode;
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->SetFocus(kSheetLinkFocus, focusName);
    const SDCell c = s.SD_GPosToCord(s.MousePos);
    // The rows cover the whole sheet from the start, so the updates only have to change the
    // columns.
    s.LinkRect = {c[0], 0, c[0], s.RowCount - 1};
    s.SelKind = 1;
    s.SelAnchor = {c[0], 0};
}

} // namespace

void SheetStateBase::SD_StartColLinkDrag(int) { SheetColumnLinkStart(*this, 4, "DFLinkColSelectionDrag"); }
void SheetStateBase::SD_StartSingleColLinkDrag() { SheetColumnLinkStart(*this, 7, "DFLinkSingleColSelectionDrag"); }

namespace {

// Ends a link drag on release; true while the button is still held.
bool SheetLinkDragHeld(SheetStateBase& s, bool usesDragFlag, const char* focusName)
{
    // On the release the caller gets false and skips its own update, so the link keeps the place
    // it had while the button was last held.
    if (UILib::UILibIS->leftDown)
        return true;
    if (usesDragFlag)
        SheetStateBase::links.setLinkDrag(false, s.SheetName);
    s.DragSubMode = 0;
    s.DragMode = -1;
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->RevertFocus(kSheetLinkFocus, focusName);
    return false;
}

} // namespace

void SheetStateBase::SD_UpdateLinkDrag()
{
    // DragMode is tested first, and that order matters: the second call ends the drag on release,
    // so it must not run for another kind of drag.
    if (DragMode != 3 || !SheetLinkDragHeld(*this, true, "DFLinkSelectionDrag"))
        return;
    SDCell c = SD_GPosToCord(MousePos);
    SD_ClipCoord(c);
    // The link follows the pointer as one cell and does not stretch from where the drag began.
    LinkRect = {c[0], c[1], c[0], c[1]};
}

void SheetStateBase::SD_UpdateColLinkDrag()
{
    if (DragMode != 4 || !SheetLinkDragHeld(*this, true, "DFLinkColSelectionDrag"))
        return;
    // The first column stays where the drag began, so a drag to the left leaves the second column
    // smaller than the first.
    LinkRect[2] = SD_GPosToCord(MousePos)[0];
}

void SheetStateBase::SD_UpdateSingleColLinkDrag()
{
    if (DragMode != 7 || !SheetLinkDragHeld(*this, false, "DFLinkSingleColSelectionDrag"))
        return;
    // Both ends follow the pointer, which keeps the link one column wide.
    LinkRect[0] = LinkRect[2] = SD_GPosToCord(MousePos)[0];
}

void SheetStateBase::SD_ExpandLink(int d)
{
    if (!LinkMode || SelKind != 1 || (d != 0 && d != 1))
        return;
    const long a = SelAnchor[0];
    const long delta = d == 0 ? 1 : -1;
    // Not a cell but two places in LinkRect: {2, 3} or {0, 1}, the corner that moved and has to be
    // scrolled into view.
    SDCell moved;
    if (SheetKeysInput().shiftDown) {
        // With Shift the end away from the anchor moves: columns 3 to 3 with anchor 3 become 3 to
        // 4 on a step right.
        if (a == LinkRect[0]) {
            LinkRect[2] += delta;
            moved = {2, 3};
        } else {
            LinkRect[0] += delta;
            moved = {0, 1};
        }
    } else {
        // Without Shift a wide link first collapses to the anchor and then steps: columns 3 to 6
        // with anchor 3 become column 4 on a step right.
        if (LinkRect[0] != LinkRect[2])
            LinkRect[2] = a;
        LinkRect[0] = LinkRect[2] = LinkRect[2] + delta;
        moved = {2, 3};
    }
    // Clipping comes before the anchor and the scroll target are read, so both lie inside the
    // sheet.
    SD_ClipRect(LinkRect);
    SelAnchor = {LinkRect[0], LinkRect[1]};
    SD_ScrollToTargetCell({LinkRect[size_t(moved[0])], LinkRect[size_t(moved[1])]});
    links.setLinkMode(true, SheetName);
    LinkMode = true;
    LinkMoved = true;
}

// Ctrl with left or right points the link at the first or last column, but only while a formula
// cell or a chart input is focused and does not want the arrows itself.
bool SheetStateBase::SD_UpdateLinkHotKeys()
{
    if (!LinkMode && SelKind != 1)
        return false;
    if (links.cellIsFocused()) {
        if (!links.cellIsFormula() || links.cellArrowFocused())
            return false;
        // A formula already linked to another sheet keeps its keys from this one; an empty name
        // means no sheet is linked yet.
        const std::string linked = links.linkSheet();
        if (!linked.empty() && linked != SheetName)
            return false;
    } else if (links.chartIsFocused()) {
        if (links.chartArrowFocused())
            return false;
    } else {
        return false;
    }
    const UILib::InputStateData& in = SheetKeysInput();
    if (!in.ctrlDown || (in.key != kSheetKeyRight && in.key != kSheetKeyLeft))
        return false;
    const long t = in.key == kSheetKeyRight ? ColCount - 1 : 0;
    // With Shift the link runs from the anchor to the edge, and the anchor stays: with anchor 3
    // and 10 columns, right gives 3 to 9 and a following left gives 0 to 3. Without Shift the link
    // becomes the edge column alone and the anchor moves there.
    if (in.shiftDown) {
        LinkRect[0] = std::min(t, SelAnchor[0]);
        LinkRect[2] = std::max(t, SelAnchor[0]);
        SD_ScrollToTargetCell({t, SelAnchor[1]});
    } else {
        LinkRect[0] = LinkRect[2] = t;
        SelKind = 1;
        SelAnchor[0] = t;
        SD_ScrollToTargetCell(SelAnchor);
    }
    LinkMoved = true;
    return true;
}

} // namespace AppCore
