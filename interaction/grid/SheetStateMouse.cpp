// The mouse half of the data-sheet selection: presses and drags on column
// headers, row labels and cells, Shift and Ctrl clicks, and deselection.
// Removing a rectangle from the selection works on rectangles (never one
// entry per cell), so a cut inside a select-all of any size stays cheap.
#include "interaction/grid/SheetStateBase.h"

#include <algorithm>

#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/state/SheetStateDataWS.h"
#include "ui/context/UILibContext.h"

namespace AppCore {

namespace {

// The focus slot a drag holds while the button is down. SDTakeDragFocus and SheetShiftPress take
// it, and the drag updates give it back through RevertToPane on release.
constexpr int kSheetDragFocus = 63;
// Indexed by kind (0 cells, 1 columns, 2 rows), so the order must not change. The name used to
// take focus has to be the one used to revert it.
const char* const kSheetDragNames[3] = {"CellSelectionDrag", "ColumnSelectionDrag", "RowSelectionDrag"};

bool SheetMouseCtrl() { return UILib::UILibIS->ctrlDown; }
bool SheetMouseHeld() { return UILib::UILibIS->leftDown; }

} // namespace

bool SheetStateBase::SDPressGate() { return SD_SelectionOK(); }

void SheetStateBase::SDTakeDragFocus(const char* dragName)
{
    if (Blocks::FocusManager* fm = Blocks::FM()) {
        fm->SetFocus(FocusType, name);
        fm->SetFocus(kSheetDragFocus, dragName);
    }
}

// kind: 0 cells, 1 columns, 2 rows.
void SheetStateBase::SDPlainPress(int kind, bool)
{
    // A press on the cell that is already active returns before anything is reset, so the other
    // selected rectangles survive and no drag begins.
    const SDCell c = SD_GPosToCord(MousePos);
    if (kind == 0 && c == ActiveCell)
        return;
    if (!SDPressGate())
        return;
    DragSubMode = 1;
    DragMode = kind;
    // DragSubMode 1 adds to the selection and 2 removes from it. The inside test has to run before
    // the new entry is pushed below, or the press would find itself selected and each Ctrl press
    // would turn into a removal.
    if (SheetMouseCtrl()) {
        const bool inside = kind == 0   ? SD_CellInSelection(c)
                            : kind == 1 ? SD_ColInSelection(c[0])
                                        : SD_RowInSelection(c[1]);
        if (inside)
            DragSubMode = 2;
    } else {
        SD_ResetSel();
    }
    SDTakeDragFocus(kSheetDragNames[kind]);
    if (kind == 1) {
        DragRange = {c[0], c[0]};
        ColSelections.push_back({c[0], c[0]});
        SelAnchor = {c[0], 0};
        SelKind = 1;
        SD_SetActiveCell({c[0], 0});
    } else if (kind == 2) {
        // A negative row from the mouse position counts as row 0, so a stored row range never
        // starts below zero.
        const long r = std::max(c[1], 0L);
        DragRange = {r, r};
        RowSelections.push_back({r, r});
        SelAnchor = {0, r};
        SelKind = 2;
        SD_SetActiveCell({0, r});
    } else {
        // Only the stored rectangle grows over merged cells. The active cell and the anchor stay
        // on the pressed cell, and a later Shift press extends from that anchor.
        SDRect rect{c[0], c[1], c[0], c[1]};
        SD_ExpandRectToMerges(rect);
        CellSelections.push_back(rect);
        SD_SetActiveCell(c);
        SelKind = 0;
        SelAnchor = c;
    }
}

void SheetStateBase::SD_StartSelDrag() { SDPlainPress(0, false); }
void SheetStateBase::SD_StartColDrag() { SDPlainPress(1, false); }
void SheetStateBase::SD_StartRowDrag() { SDPlainPress(2, false); }

namespace {

// The Shift press of one kind (0 cells, 1 columns, 2 rows).
void SheetShiftPress(SheetStateBase& s, int kind)
{
    // Without an active cell there is no anchor to extend from, so the Shift press acts as a plain
    // press of the same kind.
    if (!s.SD_HasActiveCell()) {
        kind == 0 ? s.SD_StartSelDrag() : kind == 1 ? s.SD_StartColDrag() : s.SD_StartRowDrag();
        return;
    }
    if (!s.SD_SelectionOK())
        return;
    const SDCell c = s.SD_GPosToCord(s.MousePos);
    bool removed = false;
    // SelKind tells which list received the latest entry, and that entry is replaced. It may
    // differ from kind: Shift on a column header after a cell selection drops the last rectangle
    // and pushes a column range instead.
    if (s.SelKind == 0 && !s.CellSelections.empty()) {
        s.CellSelections.pop_back();
        removed = true;
    } else if (s.SelKind == 1 && !s.ColSelections.empty()) {
        s.ColSelections.pop_back();
        removed = true;
    } else if (s.SelKind == 2 && !s.RowSelections.empty()) {
        s.RowSelections.pop_back();
        removed = true;
    }
    if (!removed) {
        kind == 0 ? s.SD_StartSelDrag() : kind == 1 ? s.SD_StartColDrag() : s.SD_StartRowDrag();
        return;
    }
    s.DragSubMode = 1;
    s.DragMode = kind;
    if (Blocks::FocusManager* fm = Blocks::FM()) {
        fm->SetFocus(s.FocusType, s.name);
        fm->SetFocus(kSheetDragFocus, kSheetDragNames[kind]);
    }
    if (kind == 1) {
        // The anchor stays in the first slot even when the click lies before it: anchor 5 and a
        // click on column 2 give {5, 2}. SDRangeDragUpdate relies on this to swing the range to
        // either side of the anchor, and writes the ordered form into the list.
        s.DragRange = {s.SelAnchor[0], c[0]};
        s.ColSelections.push_back(s.DragRange);
        s.SelKind = 1;
    } else if (kind == 2) {
        s.DragRange = {s.SelAnchor[1], std::max(c[1], 0L)};
        s.RowSelections.push_back(s.DragRange);
        s.SelKind = 2;
    } else {
        SDRect rect{s.SelAnchor[0], s.SelAnchor[1], c[0], c[1]};
        s.SD_ExpandRectToMerges(rect);
        s.CellSelections.push_back(rect);
        s.SelKind = 0;
    }
}

} // namespace

void SheetStateBase::SD_ShiftClickSel() { SheetShiftPress(*this, 0); }
void SheetStateBase::SD_ShiftClickCol() { SheetShiftPress(*this, 1); }
void SheetStateBase::SD_ShiftClickRow() { SheetShiftPress(*this, 2); }

void SheetStateBase::SD_UpdateSelDrag()
{
    // Runs for the whole life of a cell drag: while the button is held it moves the far corner of
    // the last rectangle, and the first call after release finishes the drag.
    if (DragMode != 0 || CellSelections.empty())
        return;
    if (SheetMouseHeld()) {
        SDCell c = SD_GPosToCord(MousePos);
        SD_ClipCoord(c);
        DragCell = c;
        SDRect& rect = CellSelections.back();
        rect[2] = c[0];
        rect[3] = c[1];
        SD_ExpandRectToMerges(rect);
        SD_ScrollToTargetCell(DragCell);
        return;
    }
    // Reached once the button is up. In submode 2 the last rectangle is not a selection but the
    // area to remove, and SD_DeselectDragRect consumes it.
    SD_OrderRect(CellSelections.back());
    if (DragSubMode == 2)
        SD_DeselectDragRect();
    DragSubMode = 0;
    DragMode = -1;
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->RevertToPane(kSheetDragFocus, kSheetDragNames[0]);
}

void SheetStateBase::SDRangeDragUpdate(int kind)
{
    std::vector<SDRange>& list = kind == 1 ? ColSelections : RowSelections;
    SDIndexSpan& cut = kind == 1 ? CutOutCols : CutOutRows;
    if (DragMode != kind || list.empty())
        return;
    // Cleared on each call and refilled only while a removing drag is held, so the cut-out span is
    // empty again after release.
    cut.clear();
    if (SheetMouseHeld()) {
        const SDCell c = SD_GPosToCord(MousePos);
        // The inner max keeps the upper bound at 0 when there are no columns, because std::clamp
        // needs low <= high. Rows are only bounded from below.
        const long i = kind == 1 ? std::clamp(c[0], 0L, std::max(ColCount - 1, 0L)) : std::max(c[1], 0L);
        DragRange[1] = i;
        // DragRange keeps the anchor first and the moving end second, while the list gets the
        // ordered pair. A press on 6 dragged to 3 leaves DragRange {6, 3} and stores {3, 6}.
        list.back() = DragRange[0] < i ? SDRange{DragRange[0], i} : SDRange{i, DragRange[0]};
        SD_ScrollToTargetCell(kind == 1 ? SDCell{i, -1} : SDCell{-1, i});
        if (DragSubMode == 2)
            cut = {list.back()[0], list.back()[1]};
        return;
    }
    if (DragSubMode == 2)
        kind == 1 ? SD_CutOutCol() : SD_CutOutRow();
    DragSubMode = 0;
    DragMode = -1;
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->RevertToPane(kSheetDragFocus, kSheetDragNames[kind]);
}

void SheetStateBase::SD_UpdateColDrag() { SDRangeDragUpdate(1); }
void SheetStateBase::SD_UpdateRowDrag() { SDRangeDragUpdate(2); }

void SheetStateBase::SDCutOutRanges(std::vector<SDRange>& list)
{
    // The last entry is the range to remove and the others are what it is cut from. With no
    // others, nothing remains selected.
    if (list.size() <= 1) {
        list.clear();
        return;
    }
    const long a = std::min(list.back()[0], list.back()[1]), b = std::max(list.back()[0], list.back()[1]);
    std::vector<SDRange> kept;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        const long lo = std::min(list[i][0], list[i][1]), hi = std::max(list[i][0], list[i][1]);
        // Ranges that miss the cut are kept as stored; those it covers completely are dropped.
        if (hi < a || lo > b) {
            kept.push_back(list[i]);
            continue;
        }
        if (a <= lo && hi <= b)
            continue;
        // Both tests can hold for one range, which then splits in two: cutting {4, 5} out of {2,
        // 9} leaves {2, 3} and {6, 9}.
        if (lo < a)
            kept.push_back({lo, a - 1});
        if (hi > b)
            kept.push_back({b + 1, hi});
    }
    list = std::move(kept);
}

void SheetStateBase::SD_CutOutCol() { SDCutOutRanges(ColSelections); }
void SheetStateBase::SD_CutOutRow() { SDCutOutRanges(RowSelections); }

void SheetStateBase::SD_DeselectDragRect()
{
    if (CellSelections.size() <= 1)
        return;
    // An ordered copy of the last rectangle. The loop below stops before that entry, so the cut
    // never ends up in the result itself.
    SDRect cut = CellSelections.back();
    SD_OrderRect(cut);
    std::vector<SDRect> covered{cut};
    std::vector<SDRect> out;
    for (size_t i = 0; i + 1 < CellSelections.size(); ++i) {
        SDRect r = CellSelections[i];
        SD_OrderRect(r);
        // The worksheet's cut-out: full-width bands first, then the rest.
        Blocks::WS_CutOutRects(r, 0, covered, out);
        Blocks::WS_CutOutRects(r, 1, covered, out);
    }
    // The active cell is taken from the back of the list, so after the reversal it comes from the
    // piece that stood first in out.
    std::reverse(out.begin(), out.end());
    CellSelections = std::move(out);
    // Every selected cell lay inside the cut: the active cell stays where it
    // was, as on worksheets.
    if (!CellSelections.empty())
        SD_SetActiveCell({CellSelections.back()[0], CellSelections.back()[1]});
}

void SheetStateBase::SD_RemoveOverlaps(std::vector<SDRange>& ranges)
{
    // A single range returns without having its ends ordered; callers that need low before high
    // must order it themselves, as SD_RangeInRanges does.
    if (ranges.size() <= 1)
        return;
    for (SDRange& range : ranges)
        SD_OrderRange(range);
    // Sorting by start means each range can only overlap the last merged one, so one pass is
    // enough.
    std::sort(ranges.begin(), ranges.end());
    std::vector<SDRange> merged{ranges.front()};
    for (size_t i = 1; i < ranges.size(); ++i) {
        // Ranges must share an index to merge: {0, 4} and {3, 9} become {0, 9}, but {0, 4} and {5,
        // 9} stay apart. The max keeps the longer end when a range lies inside the previous one.
        if (ranges[i][0] <= merged.back()[1])
            merged.back()[1] = std::max(merged.back()[1], ranges[i][1]);
        else
            merged.push_back(ranges[i]);
    }
    ranges = std::move(merged);
}

// Corners are inclusive, so rectangles sharing a single cell overlap: {0, 0, 2, 2} and {2, 2, 4,
// 4} do, {0, 0, 2, 2} and {3, 0, 4, 2} do not.
bool SD_HasOverlap(const SDRect& a0, const SDRect& b0)
{
    SDRect a = a0, b = b0;
    SheetStateBase::SD_OrderRect(a);
    SheetStateBase::SD_OrderRect(b);
    return a[3] >= b[1] && b[3] >= a[1] && a[2] >= b[0] && b[2] >= a[0];
}

bool SD_RangeInRanges(const SDRange& range, const std::vector<SDRange>& ranges)
{
    if (range[0] < 0 || range[1] < 0 || ranges.empty())
        return false;
    std::vector<SDRange> merged = ranges;
    for (SDRange& sdRange : merged)
        SheetStateBase::SD_OrderRange(sdRange);
    SheetStateBase::SD_RemoveOverlaps(merged);
    // Adjacent ranges ({0, 4}, {5, 9}) together hold every index between them.
    long from = std::min(range[0], range[1]);
    const long to = std::max(range[0], range[1]);
    // from is the first index not yet found. For {2, 7} against {0, 4} and {5, 9} it goes 2, 5, 10
    // and passes 7, so the result is true. With {0, 4} and {6, 9} it sticks at 5 and the result is
    // false.
    for (const SDRange& r : merged) {
        if (r[0] <= from && from <= r[1])
            from = r[1] + 1;
        if (from > to)
            return true;
    }
    return false;
}

} // namespace AppCore
