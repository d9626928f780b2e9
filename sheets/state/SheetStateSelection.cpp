// Worksheet selection edits that need no window: cutting cells, columns and
// rows out of a selection, and growing a selection by the keyboard.
#include "sheets/state/SheetStateDataWS.h"

#include <algorithm>
#include <utility>

namespace Blocks {

namespace {

// The covering rectangle that holds (column, row), or null.
const std::array<long, 4>* WsCutCoveredAt(const std::vector<std::array<long, 4>>& covered, long column, long row)
{
    // The pointer leads into `covered` and dies with the next push_back, so callers must finish
    // with it before WS_CordCornerCrawl adds a rectangle.
    for (const auto& c : covered)
        if (c[0] <= column && column <= c[2] && c[1] <= row && row <= c[3])
            return &c;
    return nullptr;
}

// The first row after `row` at which some covering rectangle starts or ends;
// rows before it are covered exactly as `row` is.
long WsCutNextEdge(const std::vector<std::array<long, 4>>& covered, long row)
{
    // Without a later edge the answer is simply the next row, so a caller's loop still advances.
    // With rows 5 to 9 covered, row 2 gives 5, row 5 gives 10 and row 10 gives 11. Columns are
    // ignored: an edge elsewhere costs an extra stop but cannot skip a change.
    long next = row + 1;
    bool found = false;
    for (const auto& c : covered)
        for (long edge : {c[1], c[3] + 1})
            if (edge > row && (!found || edge < next)) {
                next = edge;
                found = true;
            }
    return next;
}

// The ranges left of `ranges` once their last range is cut out of the others.
void WsCutOutLastRange(std::vector<std::array<long, 2>>& ranges)
{
    // A lone range has nothing to be cut from, so removing it leaves no selection.
    if (ranges.size() <= 1) {
        ranges.clear();
        return;
    }
    // Only the cut is ordered here; the other ranges are taken as already [min, max].
    const std::array<long, 2> cut = WS_OrderRange(ranges.back());
    std::vector<std::array<long, 2>> kept;
    for (size_t i = 0; i + 1 < ranges.size(); ++i) {
        const long a = ranges[i][0], b = ranges[i][1];
        if (b < cut[0] || a > cut[1]) {
            kept.push_back(ranges[i]);
            continue;
        }
        // Up to two pieces survive: cutting 4 to 5 out of 2 to 8 leaves 2 to 3 and 6 to 8. A range
        // wholly inside the cut adds neither and disappears.
        if (a < cut[0])
            kept.push_back({a, cut[0] - 1});
        if (b > cut[1])
            kept.push_back({cut[1] + 1, b});
    }
    ranges = std::move(kept);
}

} // namespace

std::array<long, 2> WS_CordCornerCrawl(long column, long row, long lastCol, long lastRow,
                                       std::vector<std::array<long, 4>>& covered, long partial)
{
    // The run to the right ends before the nearest covering rectangle on this row.
    long endCol = lastCol;
    // endCol shrinks during the loop, so later rectangles are tested against the shorter run. From
    // column 0 with lastCol 9, a rectangle over columns 4 to 5 on this row ends the run at 3.
    for (const auto& c : covered)
        if (c[1] <= row && row <= c[3] && c[2] >= column && c[0] <= endCol)
            endCol = std::min(endCol, c[0] - 1);
    // Keeps at least the starting cell, should the caller start on a covered one.
    endCol = std::max(endCol, column);
    if (partial == 0 && endCol != lastCol)
        return {-1, -1};
    // Downwards until a covering rectangle meets the run's columns.
    long endRow = lastRow;
    // Only rectangles reaching below this row matter, since the run itself is free. One that
    // starts at row 7 under the run ends the block at row 6.
    for (const auto& c : covered)
        if (c[2] >= column && c[0] <= endCol && c[3] > row && c[1] <= endRow)
            endRow = std::min(endRow, c[1] - 1);
    endRow = std::max(endRow, row);
    // Recording the block is what keeps later calls with the same list from handing out its cells
    // again.
    covered.push_back({column, row, endCol, endRow});
    return {endCol, endRow};
}

// Rectangle {0, 1, 4, 10} with {2, 4, 3, 6} covered: mode 0 yields the bands {0, 1, 4, 3} and {0,
// 7, 4, 10}, and a following mode 1 with the same list fills in {0, 4, 1, 6} and {4, 4, 4, 6}.
// Both modes extend `covered`, so the pieces never overlap.
void WS_CutOutRects(const std::array<long, 4>& rect, long mode, std::vector<std::array<long, 4>>& covered,
                    std::vector<std::array<long, 4>>& out)
{
    const long c0 = rect[0], r0 = rect[1], c1 = rect[2], r1 = rect[3];
    // Only rows at coverage edges or after a made rectangle need a look: the
    // rows between two edges are covered alike.
    if (mode == 0) {
        for (long row = r0; row <= r1;) {
            // A covered first column rules out a full-width band, so the scan jumps below that
            // whole rectangle.
            if (const auto* hit = WsCutCoveredAt(covered, c0, row)) {
                row = std::max(row + 1, (*hit)[3] + 1);
                continue;
            }
            const std::array<long, 2> end = WS_CordCornerCrawl(c0, row, c1, r1, covered, 0);
            if (end[0] < 0) {
                // The band failed because something covers part of this row, and that holds until
                // the next coverage edge.
                row = WsCutNextEdge(covered, row);
                continue;
            }
            out.push_back({c0, row, end[0], end[1]});
            row = end[1] + 1;
        }
        return;
    }
    for (long row = r0; row <= r1;) {
        bool made = false;
        for (long column = c0; column <= c1;) {
            if (const auto* hit = WsCutCoveredAt(covered, column, row)) {
                column = (*hit)[2] + 1;
                continue;
            }
            const std::array<long, 2> end = WS_CordCornerCrawl(column, row, c1, r1, covered, 1);
            out.push_back({column, row, end[0], end[1]});
            made = true;
            column = end[0] + 1;
        }
        // A row that made nothing is fully covered and stays so until the next edge, so it can be
        // jumped from; after new pieces the scan just takes the next row.
        row = made ? row + 1 : std::max(row + 1, WsCutNextEdge(covered, row));
    }
}

void WS_DeselectDragRect(SheetStateDataWS& state)
{
    if (state.CellSelections.empty())
        return;
    // One list serves all the older rectangles: it starts with the area to remove and collects
    // each piece made, so cells that two selections shared come out once.
    std::vector<std::array<long, 4>> covered{WS_OrderRect(state.CellSelections.back())};
    std::vector<std::array<long, 4>> out;
    for (size_t i = 0; i + 1 < state.CellSelections.size(); ++i) {
        const std::array<long, 4> rect = WS_OrderRect(state.CellSelections[i]);
        // Bands go first to keep the pieces wide; the second pass picks up what lies beside the
        // holes.
        WS_CutOutRects(rect, 0, covered, out);
        WS_CutOutRects(rect, 1, covered, out);
    }
    // Reversed because the newest selection is the last entry, which puts the first piece made at
    // the back.
    state.CellSelections.assign(out.rbegin(), out.rend());
    if (state.CellSelections.empty())
        return;
    // The active cell moves to the top-left of the newest piece, as its old place may have been
    // deselected. When nothing is left it is not touched.
    const auto& newest = state.CellSelections.back();
    WS_SetActiveCell({newest[0], newest[1]}, state);
}

void WS_CutOutCol(SheetStateDataWS& state) { WsCutOutLastRange(state.ColSelections); }

void WS_CutOutRow(SheetStateDataWS& state) { WsCutOutLastRange(state.RowSelections); }

void WS_UpdateRCMap(SheetStateDataWS& state)
{
    // Cleared before any test, so each early return leaves both maps empty rather than holding
    // marks from a previous drag.
    state.CutOutCols.clear();
    state.CutOutRows.clear();
    if (state.DragSubMode != 2)
        return;
    const bool columns = state.DragMode == 1;
    if (!columns && state.DragMode != 2)
        return;
    const auto& ranges = columns ? state.ColSelections : state.RowSelections;
    if (ranges.empty())
        return;
    auto& map = columns ? state.CutOutCols : state.CutOutRows;
    // An ordered range: the drag keeps its last range as [min, max].
    for (long i = ranges.back()[0]; i <= ranges.back()[1]; ++i)
        map[i] = true;
}

// Moves one edge, seen from the active cell. If the selection extends away from the direction,
// that far edge is pulled in; otherwise the opposite edge is pushed out. With active (3, 5) and
// {1, 5, 3, 5}, moving right gives left 2, then 3, and only then right 4.
void WS_ExpandSelCorner(SheetStateDataWS& state, int direction, int count)
{
    if (state.CellSelections.empty() || direction < 0 || direction > 3)
        return;
    const std::array<long, 4> last = WS_OrderRect(state.CellSelections.back());
    long left = last[0], top = last[1], right = last[2], bottom = last[3];
    const std::array<long, 2> active = state.ActiveCell;
    const std::array<long, 4> area = state.ActiveMerge[0] >= 0
                                         ? WS_OrderRect(state.ActiveMerge)
                                         : std::array<long, 4>{active[0], active[1], active[0], active[1]};
    // A strip of the rectangle's edge, grown to merged blocks and ordered.
    const auto strip = [&state](std::array<long, 4> s) {
        // Expansion keeps the corners' given order, so the strip is ordered before its edges are
        // read by index.
        WS_ExpandRectToMerges(state, s);
        return WS_OrderRect(s);
    };
    const long n = std::max(count, 1);
    switch (direction) {
    case 0:
        if (area[0] != left) {
            const auto s = strip({left, top, left, bottom});
            // Merged areas may have grown the strip over the active cell. Removing it would then
            // deselect that cell, so the code falls through to growing the other side.
            if (!state.RectContainsActiveCell(s)) {
                left = s[2] + 1;
                break;
            }
        }
        right = strip({right + 1, top, right + 1, bottom})[2];
        break;
    case 1:
        if (area[2] != right) {
            const auto s = strip({right, top, right, bottom});
            if (!state.RectContainsActiveCell(s)) {
                right = s[0] - 1;
                break;
            }
        }
        left = strip({left - 1, top, left - 1, bottom})[0];
        break;
    case 2:
        // A page of rows moves the edge by the whole count at once.
        if (area[1] != top) {
            // The strip stops just before the active area, so a page never flips past it: rows 2
            // to 10 with active row 10 and a count of 20 shrink to row 10 alone.
            const auto s = strip({left, top, right, std::min(top + n - 1, area[1] - 1)});
            if (!state.RectContainsActiveCell(s)) {
                top = s[3] + 1;
                break;
            }
        }
        bottom = strip({left, bottom + 1, right, bottom + n})[3];
        break;
    default:
        if (area[3] != bottom) {
            const auto s = strip({left, std::max(bottom - n + 1, area[3] + 1), right, bottom});
            if (!state.RectContainsActiveCell(s)) {
                bottom = s[1] - 1;
                break;
            }
        }
        // May run above row 1 on a large count; the clipping further down brings it back.
        top = strip({left, top - n, right, top - 1})[1];
        break;
    }
    std::array<long, 4> rect = WS_OrderRect({left, top, right, bottom});
    // The active cell must stay inside whichever edge moved. Merges are then applied to the whole
    // rectangle, as the strip covered only one edge, and clipping comes last.
    rect = {std::min(rect[0], active[0]), std::min(rect[1], active[1]), std::max(rect[2], active[0]),
            std::max(rect[3], active[1])};
    WS_ExpandRectToMerges(state, rect);
    rect = WS_OrderRect(rect);
    rect = {std::max(rect[0], 0L), std::max(rect[1], 1L), std::min(rect[2], state.ColCount - 1),
            std::min(rect[3], state.RowCount)};
    // The edge that moved is the one to keep in view.
    const std::array<long, 2> target{rect[0] == active[0] ? rect[2] : rect[0],
                                     rect[1] == active[1] ? rect[3] : rect[1]};
    state.CellSelections.back() = rect;
    // The target is the corner away from the active cell; the scroll looks only at the coordinate
    // on the direction's axis.
    WS_ScrollToSelChange(state, direction, target);
}

void WS_ExpandSelCol(SheetStateDataWS& state, int direction)
{
    if (state.ColSelections.empty() || (direction != 0 && direction != 1))
        return;
    long a = state.ColSelections.back()[0], b = state.ColSelections.back()[1];
    const long anchor = state.SelAnchor[0];
    // The end that is not the anchor moves. With anchor 5, moving right takes {3, 5} to {4, 5} and
    // then {5, 5}; the next step makes {6, 5}, which the swap turns into {5, 6}.
    if (direction == 0)
        (anchor == b ? a : b) += 1;
    else
        (a != anchor ? a : b) -= 1;
    if (a > b)
        std::swap(a, b);
    a = std::max(a, 0L);
    b = std::max(b, 0L);
    state.ColSelections.back() = {a, b};
    WS_ScrollToSelChange(state, direction, direction == 0 ? std::array<long, 2>{b, 1} : std::array<long, 2>{a, 1});
}

void WS_ExpandSelRow(SheetStateDataWS& state, int direction, int count)
{
    if (state.RowSelections.empty() || (direction != 2 && direction != 3))
        return;
    long a = state.RowSelections.back()[0], b = state.RowSelections.back()[1];
    // The anchor is a cell with rows from 1, while row ranges count from 0.
    const long anchor = state.SelAnchor[1] - 1;
    const long n = std::max(count, 1);
    // Unlike the cell version, a page may cross the anchor: range {2, 4} with anchor index 4 and
    // ten rows down becomes {12, 4}, swapped to {4, 12}.
    if (direction == 2)
        (anchor == b ? a : b) += n;
    else
        (a == anchor ? b : a) -= n;
    if (a > b)
        std::swap(a, b);
    a = std::max(a, 0L);
    b = std::max(b, 0L);
    state.RowSelections.back() = {a, b};
    // One is added to go back to cell rows, which the scroll expects.
    WS_ScrollToSelChange(state, direction,
                         direction == 2 ? std::array<long, 2>{0, b + 1} : std::array<long, 2>{0, a + 1});
}

void WS_SelectFirst(SheetStateDataWS& state)
{
    WS_ResetSel(state);
    // FirstVisibleRow counts from 0 and cells from 1, hence the + 1. The visible ranges must be
    // current when this runs.
    WS_SetActiveCell({state.FirstVisibleCol, state.FirstVisibleRow + 1}, state);
    // Read back after the setter, so the selection and the anchor match the cell actually stored.
    const std::array<long, 2> cell = state.ActiveCell;
    state.CellSelections = {{cell[0], cell[1], cell[0], cell[1]}};
    state.SelKind = 0;
    state.SelAnchor = cell;
}

} // namespace Blocks
