// The worksheet's drags that change sizes and contents rather than the
// selection: column and row boundary resizes, the fill corner that continues
// a block through the auto-filler, and header link drags that write whole
// column and row references into the formula being edited.
#include "panes/worksheet/WorkSheetSelect.h"

#include <algorithm>
#include <cmath>

#include "formula/parse/AutoFill.h"
#include "formula/loop/DashEvalLoop.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/editors/ChartInput.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheetClipboard.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace Blocks {

namespace {

// Column and row resizes differ only in these.
struct WsDragAxis {
    // Each entry except the last two is a pointer to a SheetStateDataWS member, read as
    // state.*axis.sizes. The two tables below fill them by position, so adding or moving a field
    // here means changing both tables in step.
    std::vector<double> SheetStateDataWS::*sizes;
    // Boundaries in zoomed pixels: entry j is the leading edge of line j and entry j + 1 its
    // trailing edge, so there is one entry more than in sizes, which are stored without zoom.
    std::vector<double> SheetStateDataWS::*positions;
    std::vector<std::array<long, 2>> SheetStateDataWS::*ranges;
    double SheetStateDataWS::*scroll;
    double SheetStateDataWS::*view;
    double SheetStateDataWS::*fraction;
    long SheetStateDataWS::*count;
    long SheetStateDataWS::*boundary;
    long SheetStateDataWS::*first;
    double SheetStateDataWS::*startSize;
    double SheetStateDataWS::*startPointer;
    // Where the leading edge of the first resized line stood relative to the view when the drag
    // began; the scroll is steered to keep it there.
    double SheetStateDataWS::*startEdge;
    bool SheetStateDataWS::*group;
    double defaultSize;
    bool horizontal;
};

const WsDragAxis kWsDragColumns{&SheetStateDataWS::ColumnWidths,  &SheetStateDataWS::ColumnPositions,
                                &SheetStateDataWS::ColSelections, &SheetStateDataWS::ScrollX,
                                &SheetStateDataWS::ViewWidth,     &SheetStateDataWS::ScrollFracX,
                                &SheetStateDataWS::ColCount,      &SheetStateDataWS::ResizeCol,
                                &SheetStateDataWS::ResizeFirstCol, &SheetStateDataWS::ResizeStartWidth,
                                &SheetStateDataWS::ResizeStartX,  &SheetStateDataWS::ResizeLeft,
                                &SheetStateDataWS::ResizeGroup,   SheetStateDataWS::DefaultWidth,
                                true};
const WsDragAxis kWsDragRows{&SheetStateDataWS::RowHeights,    &SheetStateDataWS::RowPositions,
                             &SheetStateDataWS::RowSelections, &SheetStateDataWS::ScrollY,
                             &SheetStateDataWS::ViewHeight,    &SheetStateDataWS::ScrollFracY,
                             &SheetStateDataWS::RowCount,      &SheetStateDataWS::ResizeRow,
                             &SheetStateDataWS::ResizeFirstRow, &SheetStateDataWS::ResizeStartHeight,
                             &SheetStateDataWS::ResizeStartY,  &SheetStateDataWS::ResizeRowTop,
                             &SheetStateDataWS::ResizeRowGroup, SheetStateDataWS::DefaultHeight,
                             false};

double WsDragPointer(const WsDragAxis& axis)
{
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    return axis.horizontal ? mouse.x : mouse.y;
}

// Records everything the update needs as it was at the press: the pointer, the combined size of
// the lines measured and their leading edge. Boundary b is the trailing edge of line b - 1, so
// boundary 0 has no line to resize and is refused before any state is written.
void WsDragStartResize(SheetStateDataWS& state, const WsDragAxis& axis, long b)
{
    const std::vector<double>& pos = state.*axis.positions;
    if (b < 1 || static_cast<size_t>(b) >= pos.size())
        return;
    const double scroll = state.*axis.scroll;
    state.*axis.boundary = b;
    state.*axis.first = b - 1;
    state.*axis.startPointer = WsDragPointer(axis);
    state.*axis.startSize = pos[static_cast<size_t>(b)] - pos[static_cast<size_t>(b - 1)];
    state.*axis.startEdge = pos[static_cast<size_t>(b - 1)] - scroll;
    state.*axis.group = false;
    // A group resize starts only if a selected range holds the line in front of the boundary;
    // dragging the edge of an unselected line resizes that line alone.
    for (const auto& range : state.*axis.ranges) {
        const std::array<long, 2> r = WS_OrderRange(range);
        if (b - 1 < r[0] || b - 1 > r[1])
            continue;
        // The boundary is the right edge of a selected column: the whole
        // group takes the new size, measured from its first visible member.
        state.*axis.group = true;
        for (long j = std::max(r[0], 0L); j <= r[1] && static_cast<size_t>(j) < pos.size(); ++j) {
            // Skips members scrolled off before the view, and those that would not move the start
            // further back. With columns 2 to 6 selected, boundary 7 grabbed and the view starting
            // at column 4, first becomes 4 and startSize spans columns 4 to 6.
            if (pos[static_cast<size_t>(j)] < scroll || j >= state.*axis.first)
                continue;
            state.*axis.first = j;
            state.*axis.startSize = pos[static_cast<size_t>(b)] - pos[static_cast<size_t>(j)];
            state.*axis.startEdge = pos[static_cast<size_t>(j)] - scroll;
            break;
        }
    }
}

// Runs on each step of the drag and works from the values saved at its start, so the pointer's
// whole travel is applied afresh rather than added up step by step.
void WsDragUpdateResize(SheetStateDataWS& state, const WsDragAxis& axis)
{
    const long b = state.*axis.boundary, f = state.*axis.first;
    std::vector<double>& sizes = state.*axis.sizes;
    const std::vector<double>& pos = state.*axis.positions;
    // The sizes or positions may no longer fit the recorded boundary; the step is then dropped, as
    // the indexing below relies on f < b <= sizes.size() and on the one extra position.
    if (b < 1 || f < 0 || f >= b || static_cast<size_t>(b) > sizes.size() || pos.size() < sizes.size() + 1)
        return;
    const double zoom = state.PositionsZoom > 0 ? state.PositionsZoom : 1.0;
    // The travel is shared by the b - f lines between the first and the boundary, which keeps the
    // boundary under the pointer. Three columns of 80 dragged 30 to the right give (240 + 30) / 3
    // = 90 each.
    double w = (state.*axis.startSize - (state.*axis.startPointer - WsDragPointer(axis))) / static_cast<double>(b - f);
    // Never narrower than 5 screen pixels: a collapse becomes a thin line.
    if (w < 5)
        w = 10;
    // Sizes are kept free of zoom: 90 pixels on screen at zoom 2 are stored as 45.
    const double stored = w / zoom;
    double total = pos.back();
    double left = pos[static_cast<size_t>(f)];
    // Sets one line's size and carries the change into total and left by hand, because the
    // positions still describe the layout before this step. Storing a line twice does no harm: the
    // second change is zero.
    const auto store = [&](long j) {
        if (j < 0 || static_cast<size_t>(j) >= sizes.size())
            return;
        const double change = (stored - sizes[static_cast<size_t>(j)]) * zoom;
        sizes[static_cast<size_t>(j)] = stored;
        total += change;
        // Only lines ahead of the first measured one shift its leading edge; those are group
        // members scrolled out of view or in another selected range.
        if (j < f)
            left += change;
    };
    store(f);
    // The new size goes to every selected range, not just the one that holds the boundary. Line f
    // was stored already, which covers the drag without a group.
    if (state.*axis.group)
        for (const auto& range : state.*axis.ranges) {
            const std::array<long, 2> r = WS_OrderRange(range);
            for (long j = r[0]; j <= r[1]; ++j)
                store(j);
        }
    state.PositionsDirty = true;
    // An open edit lays the cell's text out again at the new size.
    ActiveCellDirty() = 1;
    // Content that fits the view has nothing to scroll, and the early return also keeps the
    // divisor total - view above zero.
    const double view = state.*axis.view;
    if (total <= view)
        return;
    // The resized column stays under the pointer.
    double fraction = (left - state.*axis.startEdge) / (total - view);
    // The fraction is the scroll offset over the scrollable length. With left at 300, a start edge
    // of 100, a total of 1200 and a view of 700 it is 200 / 500 = 0.4. Below 0 the sheet's start
    // is the limit.
    if (fraction < 0) {
        fraction = 0;
    } else if (fraction > 1) {
        // Above 1 the sheet is too short to hold the edge in place, so SyncDim gets a chance to
        // change the line count, and the fraction is taken again with the lines it added.
        const long before = state.*axis.count;
        state.SyncDim(false);
        const double added = static_cast<double>(state.*axis.count - before) * axis.defaultSize;
        fraction = std::min(1.0, (left - state.*axis.startEdge) / (total + added - view));
    }
    state.*axis.fraction = fraction;
}

// The cell of the mouse, clamped into the grid.
std::array<long, 2> WsDragCellUnderMouse(const SheetStateDataWS& state)
{
    std::array<long, 2> cell = WS_GPosToCord(UILib::GetGlobalMousePos(), state);
    // Columns count from 0 and rows from 1. The inner max keeps the upper bound from falling below
    // the lower one on an empty grid, which std::clamp does not allow.
    cell[0] = std::clamp(cell[0], 0L, std::max(state.ColCount - 1, 0L));
    cell[1] = std::clamp(cell[1], 1L, std::max(state.RowCount, 1L));
    return cell;
}

// Reads an entry with the index pulled into range, so callers may ask for one before the first or
// one past the last; an empty vector reads as 0.
double WsDragAt(const std::vector<double>& v, long i)
{
    if (v.empty())
        return 0;
    return v[static_cast<size_t>(std::clamp<long>(i, 0, static_cast<long>(v.size()) - 1))];
}

void WsDragTakeFocus(const SheetStateDataWS& state, int type, const char* dragName)
{
    if (FocusManager* focus = FM()) {
        // A link drag (type 64) does not hand the focus to the pane first. When it ends,
        // WsLinkUpdate writes the reference only if the cell editor or the chart input reports
        // that it is focused.
        if (type != 64)
            focus->SetFocus(1, state.PaneName);
        focus->SetFocus(type, dragName);
    }
}

// Link drags: 3 over the cells, 4 over the column headers, 5 over the row labels.
struct WsLinkAxis {
    int kind;
    // Passed both when the focus is taken and when it is given back, so both ends of the drag must
    // use the same axis constant.
    const char* focusName;
};
constexpr WsLinkAxis kWsLinkCells{3, "LinkSelectionDrag"};
constexpr WsLinkAxis kWsLinkColumns{4, "LinkColSelectionDrag"};
constexpr WsLinkAxis kWsLinkRows{5, "LinkRowSelectionDrag"};

// The row under the pointer as a row (from 1); past the last, the last.
long WsLinkRowUnderMouse(const SheetStateDataWS& state) { return WS_RowUnderMouse(state) + 1; }

void WsLinkApplyMode(const SheetStateDataWS& state, int mode)
{
    if (mode == 0)
        LinkState::Global.SetLinkDrag(true, state.SheetName);
}

// Spans whole lines across the grid: columns 2 to 5 of a sheet with 100 rows give {2, 1, 5, 100}.
// The ends are stored as given, so from may be greater than to when the drag runs backwards.
void WsLinkSet(SheetStateDataWS& state, const WsLinkAxis& axis, long from, long to)
{
    state.DragMode = state.LastDragMode = axis.kind;
    state.DragSubMode = 1;
    WsDragTakeFocus(state, 64, axis.focusName);
    if (axis.kind == 4)
        state.LinkRect = {from, 1, to, state.RowCount};
    else
        state.LinkRect = {0, from, std::max(state.ColCount - 1, 0L), to};
}

// Begins a link of the one column or row under the pointer. Mode 1 does nothing, mode 0 also
// switches the global link drag on, and other modes go ahead without that switch.
void WsLinkStart(SheetStateDataWS& state, const WsLinkAxis& axis, int mode)
{
    if (mode == 1)
        return;
    WsLinkApplyMode(state, mode);
    const long at = axis.kind == 4 ? WS_ColumnUnderMouse(state) : WsLinkRowUnderMouse(state);
    WsLinkSet(state, axis, at, at);
    state.SelKind = axis.kind == 4 ? 1 : 2;
    // The anchor keeps the line number in slot 0 for columns and slot 1 for rows; WsLinkShiftClick
    // reads it back from the same slot.
    state.SelAnchor = axis.kind == 4 ? std::array<long, 2>{at, 1} : std::array<long, 2>{0, at};
}

void WsLinkShiftClick(SheetStateDataWS& state, const WsLinkAxis& axis, int mode)
{
    if (!state.LinkMode) {
        WsLinkStart(state, axis, mode);
        return;
    }
    if (mode == 1)
        return;
    WsLinkApplyMode(state, mode);
    const long at = axis.kind == 4 ? WS_ColumnUnderMouse(state) : WsLinkRowUnderMouse(state);
    // Extends from the stored anchor and leaves it alone, so repeated shift clicks turn about the
    // same line: with the anchor at column 2, a click on 5 links 2 to 5 and a following click on 3
    // links 2 to 3.
    WsLinkSet(state, axis, axis.kind == 4 ? state.SelAnchor[0] : state.SelAnchor[1], at);
    state.SelKind = axis.kind == 4 ? 1 : 2;
}

// A cell link from the anchor cell to the cell under the pointer, grown
// over the merged blocks it touches.
void WsLinkCellsTo(SheetStateDataWS& state, std::array<long, 2> anchor)
{
    const std::array<long, 2> cell = WsDragCellUnderMouse(state);
    state.DragMode = state.LastDragMode = kWsLinkCells.kind;
    state.DragSubMode = 1;
    state.DragCell = cell;
    WsDragTakeFocus(state, 64, kWsLinkCells.focusName);
    // The anchor goes in the first corner and the pointer's cell in the second, unsorted, since
    // WsLinkUpdate moves only the second corner while the button is held.
    state.LinkRect = {anchor[0], anchor[1], cell[0], cell[1]};
    WS_ExpandRectToMerges(state, state.LinkRect);
    state.SelKind = 0;
}

bool WsLinkOverCells(const SheetStateDataWS& state)
{
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    return state.CellRect.Contains(ImVec2(mouse.x, mouse.y));
}

// While the button is down only the rectangle follows the pointer; the release hands it to the
// focused editor as text and ends the drag.
void WsLinkUpdate(SheetStateDataWS& state, const WsLinkAxis& axis)
{
    if (UILib::MouseDown()) {
        if (axis.kind == kWsLinkCells.kind) {
            const std::array<long, 2> cell = WsDragCellUnderMouse(state);
            state.DragCell = cell;
            state.LinkRect[2] = cell[0];
            state.LinkRect[3] = cell[1];
            WS_ExpandRectToMerges(state, state.LinkRect);
        } else if (axis.kind == kWsLinkColumns.kind) {
            state.LinkRect[2] = WS_ColumnUnderMouse(state);
        } else {
            state.LinkRect[3] = WsLinkRowUnderMouse(state);
        }
        return;
    }
    // The released rectangle is written before the drag ends.
    CellInput* editor = CI();
    // A focused cell editor holding a formula comes first, then a focused chart input. If neither
    // applies, or link mode is off, the drag ends without writing a reference.
    if (editor && editor->CellIsFocused() && editor->CellIsFormula() && state.LinkMode)
        editor->UpdateDragLinkText(state);
    else if (ChartInput* chart = CHI(); chart && chart->IsFocused() && state.LinkMode)
        chart->UpdateDragLinkText(state);
    LinkState::Global.SetLinkDrag(false, state.SheetName);
    // -1 marks that no drag is running. LastDragMode is left as it was, so the kind of the latest
    // drag can still be read.
    state.DragMode = -1;
    state.DragSubMode = 0;
    if (FocusManager* focus = FM())
        focus->RevertFocus(64, axis.focusName);
}

} // namespace

void WS_StartColResize(SheetStateDataWS& state, long boundary) { WsDragStartResize(state, kWsDragColumns, boundary); }
void WS_UpdateColResize(SheetStateDataWS& state) { WsDragUpdateResize(state, kWsDragColumns); }
void WS_StartRowResize(SheetStateDataWS& state, long boundary) { WsDragStartResize(state, kWsDragRows, boundary); }
void WS_UpdateRowResize(SheetStateDataWS& state) { WsDragUpdateResize(state, kWsDragRows); }

// Both corners are inclusive, so {2, 3, 4, 7} gives 5 rows of 3 cells, each holding the text. A
// rectangle whose last row lies above its first gives an empty grid.
std::vector<std::vector<std::string>> WS_InitCellsFromRect(const std::array<long, 4>& rect, std::string text)
{
    const long rows = std::max(0L, rect[3] - rect[1] + 1), columns = std::max(0L, rect[2] - rect[0] + 1);
    return std::vector<std::vector<std::string>>(static_cast<size_t>(rows),
                                                 std::vector<std::string>(static_cast<size_t>(columns), text));
}

// Returns 0, the index of the only selected rectangle, when the pointer is within 5 pixels of its
// bottom right corner, else -1. Several rectangles or an open cell edit rule the fill corner out.
long WS_CornerUnderMouse(const SheetStateDataWS& state)
{
    if (state.CellSelections.size() != 1)
        return -1;
    if (const CellInput* editor = CI(); editor && editor->CellIsFocused())
        return -1;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    if (!state.CellRect.Contains(ImVec2(mouse.x, mouse.y)))
        return -1;
    const std::array<long, 2> cell = WS_GPosToCord(mouse, state);
    const ImRect box = WS_ImRectFromCord(cell, state);
    const auto near = [&](float x, float y) { return std::fabs(mouse.x - x) <= 5 && std::fabs(mouse.y - y) <= 5; };
    std::array<long, 2> corner{-1, -1};
    // The corner point is shared by four cells and the pointer may be over any of them, so each
    // case names the cell whose bottom right corner it is. For a selection ending at column 3, row
    // 6, a pointer just inside the top left of column 4, row 7 gives {3, 6} and matches.
    if (near(box.Max.x, box.Max.y))
        corner = cell;
    else if (near(box.Min.x, box.Min.y))
        corner = {cell[0] - 1, cell[1] - 1};
    else if (near(box.Max.x, box.Min.y))
        corner = {cell[0], cell[1] - 1};
    else if (near(box.Min.x, box.Max.y))
        corner = {cell[0] - 1, cell[1]};
    else
        return -1;
    const std::array<long, 4> r = WS_OrderRect(state.CellSelections[0]);
    return r[2] == corner[0] && r[3] == corner[1] ? 0 : -1;
}

void WS_StartCornerDrag(SheetStateDataWS& state, long index)
{
    if (FocusManager* focus = FM(); focus && !focus->ClickOK(80))
        return;
    if (index < 0 || static_cast<size_t>(index) >= state.CellSelections.size())
        return;
    state.CornerRectIndex = index;
    state.DragSubMode = 1;
    state.DragMode = state.LastDragMode = 6;
    // Kept sorted and unchanged through the drag: it is the base of each new rectangle and, on
    // release, the source block of the fill.
    state.CornerStartRect = WS_OrderRect(state.CellSelections[static_cast<size_t>(index)]);
    WsDragTakeFocus(state, 66, "CornerSelectionDrag");
}

// Takes the pointer in sheet coordinates, on the same scale as the positions, and returns the
// start rectangle with an edge moved towards it. Beyond the source's columns, the axis with the
// larger overshoot wins, so a fill runs along one direction. The cell passed in comes back snapped
// to the nearer boundary.
std::array<long, 4> WS_CornerDragRect(const SheetStateDataWS& state, double x, double y, std::array<long, 2>& cell)
{
    const std::array<long, 4>& s = state.CornerStartRect;
    std::array<long, 4> r = s;
    long m = cell[0], o = cell[1];
    const std::vector<double>& cp = state.ColumnPositions;
    const std::vector<double>& rp = state.RowPositions;
    const std::vector<double>& cw = state.ColumnWidths;
    const std::vector<double>& rh = state.RowHeights;
    // The comparisons below read the boundary and the size one past the
    // rectangle; at the grid's last column or last two rows these do not
    // exist and the last ones stand in (WsDragAt clamps every read).
    // Which side wins: 1 up, 3 down, 0 neither, with the vertical overshoot.
    const auto vertical = [&]() {
        if (y < WsDragAt(rp, s[1])) {
            // Row o lies between positions o - 1 and o. Going up, a row joins only once the
            // pointer is past its middle; otherwise the edge falls back to the row below.
            if (y - WsDragAt(rp, o - 1) > WsDragAt(rp, o) - y)
                ++o;
            return std::pair<int, double>{1, (WsDragAt(rp, s[1]) - y) / std::max(WsDragAt(rh, s[1] - 1), 1e-9)};
        }
        if (y > WsDragAt(rp, s[3])) {
            // The same snapping downwards: if row 5 spans 80 to 100, y = 85 is in its upper half,
            // so the fill ends at row 4, while y = 95 takes row 5 in.
            if (WsDragAt(rp, o) - y > y - WsDragAt(rp, o - 1))
                --o;
            return std::pair<int, double>{3, (y - WsDragAt(rp, s[3] + 1)) / std::max(WsDragAt(rh, s[3] + 1), 1e-9)};
        }
        return std::pair<int, double>{0, 0.0};
    };
    // The pointer is within the source's columns, so only the rows can grow. If it is inside the
    // source altogether, the block shrinks to end at that cell: {1, 2, 3, 6} with the pointer in
    // column 2, row 4 becomes {1, 2, 2, 4}.
    if (s[0] <= m && m <= s[2]) {
        if (o < s[1])
            r[1] = o;
        else if (o > s[3])
            r[3] = o;
        else {
            r[2] = m;
            r[3] = o;
        }
    } else if (x > WsDragAt(cp, s[2] + 1)) {
        if (WsDragAt(cp, m + 1) - x > x - WsDragAt(cp, m))
            --m;
        // Overshoot is counted in line sizes, not pixels, so wide columns and low rows compare
        // evenly: 100 pixels over a 50 pixel column is 2 and beats 30 pixels over a 20 pixel row,
        // which is 1.5. The tiny minimum prevents a division by zero for a line of no size.
        const double h = (x - WsDragAt(cp, s[2] + 1)) / std::max(WsDragAt(cw, s[2] + 1), 1e-9);
        const auto [side, v] = vertical();
        if (side == 0 || h > v)
            r[2] = m;
        else if (side == 1)
            r[1] = o;
        else
            r[3] = o;
    } else if (x < WsDragAt(cp, s[0])) {
        if (x - WsDragAt(cp, m) > WsDragAt(cp, m + 1) - x)
            ++m;
        // With the source at column 0 there is no column to the left to measure by, so the
        // horizontal overshoot counts as 0.
        const double h = s[0] == 0 ? 0.0 : (WsDragAt(cp, s[0]) - x) / std::max(WsDragAt(cw, s[0] - 1), 1e-9);
        const auto [side, v] = vertical();
        if (side == 0 || h > v)
            r[0] = m;
        else if (side == 1)
            r[1] = o;
        else
            r[3] = o;
    }
    cell = {m, o};
    // Snapping can step one line off the grid, so the edges are brought back to columns from 0 and
    // rows from 1.
    r[0] = std::clamp(r[0], 0L, std::max(state.ColCount - 1, 0L));
    r[2] = std::clamp(r[2], 0L, std::max(state.ColCount - 1, 0L));
    r[1] = std::clamp(r[1], 1L, std::max(state.RowCount, 1L));
    r[3] = std::clamp(r[3], 1L, std::max(state.RowCount, 1L));
    return r;
}

void WS_UpdateCornerDrag(SheetStateDataWS& state)
{
    const long index = state.CornerRectIndex;
    if (index < 0)
        return;
    // The selection list may have changed since the press. An index that no longer fits skips the
    // fill, but the drag state below is still cleared.
    const bool valid = static_cast<size_t>(index) < state.CellSelections.size();
    if (UILib::MouseDown() && valid) {
        const glm::vec2 mouse = UILib::GetGlobalMousePos();
        // Turns the pointer into a distance from the sheet's own origin, which is what the column
        // and row positions hold.
        const double x = mouse.x - state.CellRect.Min.x + state.ScrollX;
        const double y = mouse.y - state.CellRect.Min.y + state.ScrollY;
        std::array<long, 2> cell = WsDragCellUnderMouse(state);
        state.CellSelections[static_cast<size_t>(index)] = WS_CornerDragRect(state, x, y, cell);
        state.DragCell = cell;
        return;
    }
    if (valid) {
        const std::array<long, 4> r = WS_OrderRect(state.CellSelections[static_cast<size_t>(index)]);
        state.CellSelections[static_cast<size_t>(index)] = r;
        // A block that shrank can leave the active cell outside it; the block's first cell then
        // takes over.
        if (!state.RectContainsActiveCell(r))
            WS_SetActiveCell({r[0], r[1]}, state);
        // Has to come before the reset below, which clears the start rectangle that the fill reads
        // as its source.
        WS_FillFromCorner(state, state.CornerStartRect, r);
    }
    state.DragMode = -1;
    state.DragSubMode = 0;
    state.CornerRectIndex = -1;
    state.CornerStartRect = {0, 0, 0, 0};
    if (FocusManager* focus = FM())
        focus->RevertToPane(66, "CornerSelectionDrag");
}

void WS_FillFromCorner(SheetStateDataWS& state, const std::array<long, 4>& source, const std::array<long, 4>& target)
{
    TileCache* tiles = state.StoreOrRegistry();
    // A corner pressed and released without a change leaves source and target equal; nothing is
    // written then and no undo step is made.
    if (!tiles || source == target || source[0] < 0 || source[1] < 1)
        return;
    // The tile cache counts rows from 0 and the rectangles from 1, so rows 3 to 5 are fetched as 2
    // to 4. Columns count from 0 in both.
    const CellGrid cells = tiles->GetCells(state.SheetName, source[0], source[1] - 1, source[2], source[3] - 1);
    CellGrid filled = WS_InitCellsFromRect(target, "");
    const AutoFiller::Rect s{source[0], source[1], source[2], source[3]};
    const AutoFiller::Rect t{target[0], target[1], target[2], target[3]};
    AutoFiller filler(s, cells, t, filled);
    const AutoFiller::Rect out = filler.GetOutputRect();
    if (filled.empty() || out[0] < 0)
        return;
    // The write goes to the rectangle the filler reports, which need not be the target. Whole cell
    // strings are stored, so the cells' format parts go along with their contents.
    WS_UndoableWrite(state, {static_cast<long>(out[0]), static_cast<long>(out[1]), static_cast<long>(out[2]),
                             static_cast<long>(out[3])},
                     filled, WsWriteKind::Cells);
}

void WS_StartLinkDrag(SheetStateDataWS& state, int)
{
    LinkState::Global.SetLinkDrag(true, state.SheetName);
    if (!WsLinkOverCells(state))
        return;
    const std::array<long, 2> cell = WsDragCellUnderMouse(state);
    // Set before the link is drawn, so that a later shift click grows the reference from this
    // cell.
    state.SelAnchor = cell;
    WsLinkCellsTo(state, cell);
}

void WS_ShiftClickLink(SheetStateDataWS& state, int source)
{
    if (!state.LinkMode) {
        WS_StartLinkDrag(state, source);
        return;
    }
    LinkState::Global.SetLinkDrag(false, state.SheetName);
    if (!WsLinkOverCells(state))
        return;
    // The reference grows from where the link was anchored (a clicked cell,
    // or where the arrow keys started it).
    WsLinkCellsTo(state, {std::max(state.SelAnchor[0], 0L), std::max(state.SelAnchor[1], 1L)});
}

void WS_UpdateLinkDrag(SheetStateDataWS& state) { WsLinkUpdate(state, kWsLinkCells); }
void WS_StartColLinkDrag(SheetStateDataWS& state, int mode) { WsLinkStart(state, kWsLinkColumns, mode); }
void WS_ShiftClickColLink(SheetStateDataWS& state, int mode) { WsLinkShiftClick(state, kWsLinkColumns, mode); }
void WS_UpdateColLinkDrag(SheetStateDataWS& state) { WsLinkUpdate(state, kWsLinkColumns); }
void WS_StartRowLinkDrag(SheetStateDataWS& state, int mode) { WsLinkStart(state, kWsLinkRows, mode); }
void WS_ShiftClickRowLink(SheetStateDataWS& state, int mode) { WsLinkShiftClick(state, kWsLinkRows, mode); }
void WS_UpdateRowLinkDrag(SheetStateDataWS& state) { WsLinkUpdate(state, kWsLinkRows); }

void WS_SelectAll(SheetStateDataWS& state)
{
    WS_ResetSel(state);
    // Brings the dimensions up to date before the next line reads the column and row counts for
    // the rectangle.
    state.SyncDim(true);
    state.CellSelections = {{0, 1, state.ColCount - 1, state.RowCount}};
    state.AllSelected = true;
    // An existing active cell stays where it is; only a sheet without one gets its first cell.
    if (!state.HasActiveCell())
        WS_SetActiveCell({0, 1}, state);
}

} // namespace Blocks
