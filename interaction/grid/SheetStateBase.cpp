// The data-sheet selection record: construction, pixel <-> cell conversions,
// visible ranges, selection queries and merged blocks.
#include "interaction/grid/SheetStateBase.h"

#include <algorithm>
#include <cmath>

#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UILibContext.h"

namespace AppCore {

// Keeps the geometry and selection of a data sheet: it maps between screen points, cells and
// rectangles, works out which rows and columns are visible, and answers what is selected or
// merged. Scroll fractions become pixel offsets first, and a changed fraction marks the visible
// range dirty, so SD_ApplyScrollFractions has to run before the two range methods. Columns are
// placed by stored edges, while rows use stored edges or, without them, one uniform height. Cells
// are {column, row} counted from 0. Questions about the cell editor go through a replaceable table
// of callbacks, whose defaults report nothing focused and let a cell exit succeed.
SheetStateLinks StandInSheetStateLinks()
{
    SheetStateLinks l;
    l.cellIsFocused = [] { return false; };
    l.cellIsFormula = [] { return false; };
    l.cellArrowFocused = [] { return false; };
    l.processCellExit = [](bool) { return true; };
    l.chartIsFocused = [] { return false; };
    l.chartArrowFocused = [] { return false; };
    l.setLinkDrag = [](bool, const std::string&) {};
    l.setLinkMode = [](bool, const std::string&) {};
    l.linkSheet = [] { return std::string(); };
    l.colorPageOpen = [] { return false; };
    return l;
}

// Shared by all sheets; filled with the defaults so that SD_SelectionOK has callbacks to call
// before others are assigned.
SheetStateLinks SheetStateBase::links = StandInSheetStateLinks();

SheetStateBase::SheetStateBase(PipelineManager* pipeline, int focusType) : TUI_PaneBase(pipeline)
{
    FocusType = focusType;
    isActive = true;
    // Of the focus types, only 2 turns on linking here and names the sheet type.
    if (focusType == 2) {
        SheetType = "Dataframe";
        CanLink = true;
    }
}

double SheetStateBase::GetRowHeights(long row)
{
    if (row >= 0 && size_t(row) < RowHeights.size())
        return RowHeights[size_t(row)];
    return RowHeight;
}

// Despite its name this returns the top edge of a row in content pixels, not a size. Passing row +
// 1 gives the bottom edge; without stored positions, row 3 at height 20 is at 60.
double SheetStateBase::GetRowLengths(long row)
{
    if (row >= 0 && size_t(row) < RowPositions.size())
        return RowPositions[size_t(row)];
    return double(row) * RowHeight;
}

void SheetStateBase::SD_SetActiveCell(const SDCell& cell)
{
    ActiveCell = cell;
    // Without merges, or for a cell with a negative index, only ActiveCell changes.
    if (Merges.empty() || cell[0] < 0 || cell[1] < 0)
        return;
    // Starts as the single cell, in inclusive corners, and stays so when no merge holds it.
    ActiveMerge = {cell[0], cell[1], cell[0], cell[1]};
    const int m = SD_CordInMerge(cell);
    if (m < 0) {
        // FreeCell keeps the latest active cell that lay outside the merges; entering a merge
        // leaves it alone.
        FreeCell = cell;
        return;
    }
    const SDRect& rect = Merges[size_t(m)];
    // A merge is stored as {column, row, columns, rows} but ActiveMerge holds inclusive corners:
    // {2, 3, 2, 4} becomes {2, 3, 3, 6}. The active cell then moves to the merge's top-left cell,
    // which SD_GetActiveCellImRect relies on.
    ActiveMerge = {rect[0], rect[1], rect[0] + rect[2] - 1, rect[1] + rect[3] - 1};
    ActiveCell = {rect[0], rect[1]};
}

SDCell SheetStateBase::SD_GPosToCord(ImVec2 p)
{
    // Offset from the start of the content: scrolling moves the content's origin up and left of
    // the cell area.
    const float lx = float(p.x - (CellRect.Min.x - ScrollX));
    const float ly = float(p.y - (CellRect.Min.y - ScrollY));
    long row;
    if (RowPositions.empty()) {
        // Uniform rows: ExtraHeight is not part of the rows, so it comes off before the share is
        // taken. With 10 rows in 200 pixels, ly = 45 gives 2.25, row 2.
        const double h = ContentHeight - ExtraHeight;
        row = long((ly / h) * double(RowCount));
    } else if (RowCount <= 0) {
        row = RowCount - 1;
    } else {
        // The search starts at the first row's bottom edge, so the index found is the row itself.
        // With edges 0, 10, 20, 30, ly = 10 lies in row 1, since a point on an edge belongs to the
        // row below it.
        const auto first = RowPositions.begin() + 1;
        const auto last = RowPositions.begin() + std::min<long>(RowCount + 1, long(RowPositions.size()));
        row = first < last ? long(std::upper_bound(first, last, double(ly)) - first) : RowCount - 1;
    }
    long col;
    if (ColCount <= 0 || ColumnPositions.size() < 2) {
        col = ColCount - 1;
    } else {
        const auto first = ColumnPositions.begin() + 1;
        const auto last = ColumnPositions.begin() + std::min<long>(ColCount + 1, long(ColumnPositions.size()));
        col = long(std::upper_bound(first, last, double(lx)) - first);
        // A point right of the last column counts as the last column; the row gets the same limit
        // below.
        col = std::min(col, ColCount - 1);
    }
    if (row >= RowCount)
        row = RowCount - 1;
    return {col, row};
}

ImRect SheetStateBase::SD_ImRectFromCell(SDCell cell, bool clampToView)
{
    return SD_ImRectFromRect({cell[0], cell[1], cell[0], cell[1]}, clampToView);
}

ImRect SheetStateBase::SD_ImRectFromRect(SDRect r, bool clampToView)
{
    // The rectangle is a copy, so clipping and ordering do not touch the caller's. The corners may
    // come in any order.
    SD_ClipRect(r);
    SD_OrderRect(r);
    // The right edge is the position after the last column, limited to the last one stored. The
    // left index is limited to it too, so the width cannot become negative.
    const size_t hiCol = std::min(size_t(r[2] + 1), ColumnPositions.size() - 1);
    double x0 = ColumnPositions[std::min(size_t(r[0]), hiCol)] - ScrollX;
    double x1 = ColumnPositions[hiCol] - ScrollX;
    double y0 = GetRowLengths(r[1]) - ScrollY;
    double y1 = GetRowLengths(r[3] + 1) - ScrollY;
    if (clampToView) {
        x0 = std::clamp(x0, -10.0, ViewWidth + 10);
        x1 = std::clamp(x1, -10.0, ViewWidth + 10);
        y0 = std::clamp(y0, -10.0, ViewHeight + 10);
        y1 = std::clamp(y1, -10.0, ViewHeight + 10);
    }
    return ImRect(float(x0) + CellRect.Min.x, float(y0) + CellRect.Min.y, float(x1) + CellRect.Min.x,
                  float(y1) + CellRect.Min.y);
}

ImRect SheetStateBase::SD_GetActiveCellImRect()
{
    // An inverted rectangle contains no point, so hit tests against a missing active cell fail.
    if (!SD_HasActiveCell() || ColumnPositions.empty() || size_t(ActiveCell[0] + 1) >= ColumnPositions.size())
        return ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    double x0 = ColumnPositions[size_t(ActiveCell[0])], x1 = ColumnPositions[size_t(ActiveCell[0] + 1)];
    double y0 = GetRowLengths(ActiveCell[1]), y1 = GetRowLengths(ActiveCell[1] + 1);
    // Stretches the cell to the far corner of its merge; the near corner already fits because
    // SD_SetActiveCell put the active cell there.
    if (ActiveMerge[0] != -1 && size_t(ActiveMerge[2] + 1) < ColumnPositions.size()) {
        x1 = ColumnPositions[size_t(ActiveMerge[2] + 1)];
        y1 = GetRowLengths(ActiveMerge[3] + 1);
    }
    return ImRect(float(x0 - ScrollX + CellRect.Min.x), float(y0 - ScrollY + CellRect.Min.y),
                  float(x1 - ScrollX + CellRect.Min.x), float(y1 - ScrollY + CellRect.Min.y));
}

namespace {

// The visible span of ascending edges for a view [start, start + size].
void SheetStateVisibleSpan(const std::vector<double>& edges, long count, double start, double size, long& first,
                           long& last)
{
    first = 0;
    last = count;
    const double end = start + size;
    bool firstSet = false;
    // Finds first and an exclusive last. With edges 0, 10, 20, 30, start 12 and size 10, edge 20
    // is the first at or past 12, so first = 1, and edge 30 is the first past 22, so last = 3:
    // cells 1 and 2 show.
    for (long i = 0; i <= count && size_t(i) < edges.size(); ++i) {
        // Tested before the end check, because when one cell covers the whole view the same edge
        // sets both first and last.
        if (!firstSet && edges[size_t(i)] >= start) {
            first = i - 1;
            firstSet = true;
        }
        if (edges[size_t(i)] > end) {
            last = i;
            break;
        }
    }
    // If the first edge is already at or past start, first was set to -1.
    first = std::max(first, 0L);
    last = std::min(last, count);
}

} // namespace

namespace {

void ApplyScrollFraction(bool hasBar, double content, double view, double frac, double& prevFrac, double& maxScroll,
                         double& scroll, bool& rangeDirty)
{
    // Fraction 1 puts the end of the content at the end of the view: content 1000 in a view of 300
    // scrolls by at most 700.
    if (hasBar) {
        maxScroll = content - view;
        scroll = frac * maxScroll;
    } else {
        maxScroll = scroll = 0;
        // Changes only the local copy; the sheet's own fraction survives and applies again once
        // the bar returns.
        frac = 0;
    }
    // Only a changed fraction marks the range here; a changed view or content size with the same
    // fraction does not.
    if (frac != prevFrac) {
        rangeDirty = true;
        prevFrac = frac;
    }
}

} // namespace

void SheetStateBase::SD_ApplyScrollFractions()
{
    ApplyScrollFraction(HasVScroll, ContentHeight, ViewHeight, ScrollFracY, PrevScrollFracY, MaxScrollY, ScrollY,
                        RowRangeDirty);
    ApplyScrollFraction(HasHScroll, ContentWidth, ViewWidth, ScrollFracX, PrevScrollFracX, MaxScrollX, ScrollX,
                        ColRangeDirty);
}

void SheetStateBase::SD_GetStartEndColI()
{
    // With no columns the flag stays set, so the range is computed once there are some.
    if (!ColRangeDirty || ColCount == 0)
        return;
    SheetStateVisibleSpan(ColumnPositions, ColCount, ScrollX, ViewWidth, FirstVisibleCol, LastVisibleCol);
    ColRangeDirty = false;
}

void SheetStateBase::SD_GetStartEndRowI()
{
    if (!RowRangeDirty)
        return;
    // A table that lost its last row shows none: the range of the rows it
    // had before must not stay, or empty rows without labels are drawn.
    if (RowCount <= 0) {
        FirstVisibleRow = LastVisibleRow = 0;
        RowRangeDirty = false;
        return;
    }
    if (RowPositions.empty()) {
        // Uniform rows need no search. At height 20, ScrollY 50 and ViewHeight 100, the first row
        // is 2 and the exclusive end is ceil(7.5) = 8.
        FirstVisibleRow = long(std::floor(ScrollY / RowHeight));
        const double k = std::ceil((ScrollY + ViewHeight) / RowHeight);
        LastVisibleRow = long(k) + (ViewHeight > k * RowHeight - ScrollY ? 1 : 0);
    } else {
        SheetStateVisibleSpan(RowPositions, RowCount, ScrollY, ViewHeight, FirstVisibleRow, LastVisibleRow);
    }
    FirstVisibleRow = std::max(FirstVisibleRow, 0L);
    LastVisibleRow = std::min(LastVisibleRow, RowCount);
    RowRangeDirty = false;
}

void SheetStateBase::SD_ClipCoord(SDCell& c) const
{
    // The upper limit is applied last, so in a sheet without columns or rows the index becomes -1
    // and not 0.
    c[0] = std::min(std::max(c[0], 0L), ColCount - 1);
    c[1] = std::min(std::max(c[1], 0L), RowCount - 1);
}

void SheetStateBase::SD_ClipRect(SDRect& r) const
{
    for (int i : {0, 2})
        r[size_t(i)] = std::min(std::max(r[size_t(i)], 0L), ColCount - 1);
    for (int i : {1, 3})
        r[size_t(i)] = std::min(std::max(r[size_t(i)], 0L), RowCount - 1);
}

void SheetStateBase::SD_OrderRect(SDRect& r)
{
    if (r[0] > r[2])
        std::swap(r[0], r[2]);
    if (r[1] > r[3])
        std::swap(r[1], r[3]);
}

void SheetStateBase::SD_OrderRange(SDRange& r)
{
    if (r[0] > r[1])
        std::swap(r[0], r[1]);
}

// Both corners are inclusive, and the rectangle is expected in order.
bool SheetStateBase::SD_RectContainsCell(const SDRect& r, const SDCell& c)
{
    return SD_RangeContainsIndex(r[0], r[2], c[0]) && SD_RangeContainsIndex(r[1], r[3], c[1]);
}

// A drag counts only while the left button is down; without an input state there is none.
bool SheetStateBase::SDDragButtonHeld() const { return DragMode >= 0 && UILib::UILibIS && UILib::UILibIS->leftDown; }

// Picks the corner that moves when a selection is extended: first flag true for the left column,
// second true for the bottom row. During a drag the pointer's cell decides; otherwise it is the
// corner away from the active cell. For {1, 2, 4, 6} with active cell {1, 2} the flags are {false,
// true}, which SD_GetKeyDragCord turns into {4, 6}.
std::array<bool, 2> SheetStateBase::SD_GetActiveQuad(const SDRect& r) const
{
    if (SDDragButtonHeld())
        return {DragCell[0] <= ActiveCell[0], DragCell[1] > ActiveCell[1]};
    return {ActiveCell[0] != r[0], ActiveCell[1] == r[1]};
}

SDCell SheetStateBase::SD_GetKeyDragCord(std::array<bool, 2> q, const SDRect& r)
{
    return {q[0] ? r[0] : r[2], q[1] ? r[3] : r[1]};
}

// Clears what is selected and its anchor but leaves the active cell and its merge in place.
void SheetStateBase::SD_ResetSel()
{
    CellSelections.clear();
    ColSelections.clear();
    RowSelections.clear();
    AllSelected = false;
    SelKind = -1;
    SelAnchor = {-1, 0};
}

bool SheetStateBase::SD_CellInSelection(const SDCell& cell) const
{
    return std::any_of(CellSelections.begin(), CellSelections.end(),
                       [&](const SDRect& r) { return SD_RectContainsCell(r, cell); });
}

bool SheetStateBase::SD_ColInCellSelection(long c) const
{
    return std::any_of(CellSelections.begin(), CellSelections.end(),
                       [&](const SDRect& r) { return SD_RangeContainsIndex(r[0], r[2], c); });
}

bool SheetStateBase::SD_RowInCellSelection(long row) const
{
    return std::any_of(CellSelections.begin(), CellSelections.end(),
                       [&](const SDRect& r) { return SD_RangeContainsIndex(r[1], r[3], row); });
}

namespace {

bool SheetStateInRanges(const std::vector<SDRange>& ranges, long i)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const SDRange& r) { return SheetStateBase::SD_RangeContainsIndex(r[0], r[1], i); });
}

// Lists every index of the inclusive ranges. For {2, 4} and {3, 5} the plain list is 2, 3, 4, 3,
// 4, 5; unique sorts it and gives 2, 3, 4, 5. A range with its ends reversed adds nothing.
std::vector<long> SheetStateExpand(const std::vector<SDRange>& ranges, bool unique)
{
    std::vector<long> out;
    for (const SDRange& range : ranges)
        for (long i = range[0]; i <= range[1]; ++i)
            out.push_back(i);
    if (unique) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return out;
}

} // namespace

bool SheetStateBase::SD_ColInSelection(long c) const { return SheetStateInRanges(ColSelections, c); }
bool SheetStateBase::SD_RowInSelection(long r) const { return SheetStateInRanges(RowSelections, r); }
std::vector<long> SheetStateBase::SD_GetSelCols(bool unique) const { return SheetStateExpand(ColSelections, unique); }
std::vector<long> SheetStateBase::SD_GetSelRows(bool unique) const { return SheetStateExpand(RowSelections, unique); }

bool SheetStateBase::SD_SelectionOK()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm || !fm->ClickOK(80))
        return false;
    // A cell being edited has to be left first; if that exit is refused, the selection must not
    // change.
    if (links.cellIsFocused())
        return links.processCellExit(false);
    return true;
}

// Index of the first merge holding the cell, or -1. Position plus count minus 1 is the last column
// or row inside.
int SheetStateBase::SD_CordInMerge(const SDCell& c) const
{
    for (size_t i = 0; i < Merges.size(); ++i) {
        const SDRect& rect = Merges[i];
        if (c[0] >= rect[0] && c[0] <= rect[0] + rect[2] - 1 && c[1] >= rect[1] && c[1] <= rect[1] + rect[3] - 1)
            return int(i);
    }
    return -1;
}

void SheetStateBase::SD_ExpandRectToMerges(SDRect& r) const
{
    if (Merges.empty())
        return;
    // Starts over after each growth, because the larger rectangle may now touch a merge already
    // passed. With merges {2, 0, 2, 1} and {1, 1, 2, 1}, the rectangle {0, 0, 1, 1} misses the
    // first, grows to column 2 through the second, then meets the first and grows to column 3. It
    // ends once no merge is cut.
    for (bool grew = true; grew;) {
        grew = false;
        // Which corner holds each side, so the corner order survives.
        const size_t left = r[0] <= r[2] ? 0 : 2, right = 2 - left;
        // Top and bottom sit at indices 1 and 3, which add up to 4, as left and right add up to 2.
        const size_t top = r[1] <= r[3] ? 1 : 3, bottom = 4 - top;
        for (const SDRect& rect : Merges) {
            const long bc0 = rect[0], bc1 = rect[0] + rect[2] - 1, br0 = rect[1], br1 = rect[1] + rect[3] - 1;
            if (bc0 > r[right] || bc1 < r[left] || br0 > r[bottom] || br1 < r[top])
                continue;
            // A merge wholly inside needs no growth; skipping it is what lets the loop end.
            if (bc0 >= r[left] && bc1 <= r[right] && br0 >= r[top] && br1 <= r[bottom])
                continue;
            r[left] = std::min(r[left], bc0);
            r[right] = std::max(r[right], bc1);
            r[top] = std::min(r[top], br0);
            r[bottom] = std::max(r[bottom], br1);
            grew = true;
            break;
        }
    }
}

} // namespace AppCore
