// Worksheet geometry: zoomed column and row positions, the visible range,
// positions to cells and cells to screen rectangles, and scrolling.
//
// Positions are rebuilt only when a size, a count or the zoom changes, and
// every search over them is a binary search, so a frame costs the same for a
// thousand rows as for a million.
#include "sheets/state/SheetStateDataWS.h"

#include <algorithm>

namespace Blocks {

namespace {

// Builds prefix sums: positions[i] is where item i starts and positions[i + 1] where it ends, so n
// sizes give n + 1 entries. Sizes 150 and 150 at zoom 2 give 0, 300, 600. Without rebuild the
// existing entries are kept unchecked, so a changed size or zoom needs rebuild. The searches over
// the result rely on ascending order, hence on sizes that are not negative.
void WsGeometryBuild(std::vector<double>& positions, const std::vector<double>& sizes, size_t count, bool rebuild,
                     double zoom)
{
    count = std::min(count, sizes.size());
    if (rebuild || positions.empty()) {
        positions.assign(1, 0.0);
    } else if (positions.size() > count + 1) {
        // The count shrank: the surplus tail is dropped and the remaining entries stay valid,
        // since each depends only on the sizes before it.
        positions.resize(count + 1);
    }
    positions.reserve(count + 1);
    // Resumes at the last entry already present, so growing from 100 to 110 rows adds ten sums
    // instead of redoing them all.
    for (size_t i = positions.size() - 1; i < count; ++i)
        positions.push_back(positions[i] + zoom * sizes[i]);
}

// Visible range on one axis: first index whose span reaches the offset, and
// the first index past the view's end (the count when the view reaches the end).
void WsGeometryRange(const std::vector<double>& positions, long count, double offset, double extent, long from,
                     long to, long& first, long& end)
{
    // The whole axis is the answer whenever one of the early returns below is taken, for instance
    // before the positions cover the count.
    first = 0;
    end = count;
    if (positions.size() < static_cast<size_t>(count) + 1 || count <= 0)
        return;
    const long start = std::max(from, 0L);
    const long stop = to < 0 || to > count ? count : to;
    if (start >= stop)
        return;
    const auto begin = positions.begin() + start;
    const auto finish = positions.begin() + stop;
    // The first boundary at or right of the offset ends the first visible span.
    const auto reach = std::lower_bound(begin, finish, offset);
    if (reach == finish)
        return;
    // One step back from the boundary found gives the span that ends there. With boundaries every
    // 20, offset 30 finds 40 at index 2, so first is 1, the span from 20 to 40.
    first = std::max(static_cast<long>(reach - positions.begin()) - 1, 0L);
    // Continues from the boundary already found. With offset 30 and extent 50 the first boundary
    // above 80 is 100 at index 5, so end is 5 and index 4, which starts exactly at 80, still
    // counts as visible.
    const auto past = std::upper_bound(reach, finish, offset + extent);
    end = past == finish ? count : static_cast<long>(past - positions.begin());
}

} // namespace

void WS_UpdateColumnLengths(SheetStateDataWS& state, bool rebuild, double zoom)
{
    // The clamp comes before the cast: a negative count would become a huge unsigned one, and the
    // builder would then take every size there is.
    WsGeometryBuild(state.ColumnPositions, state.ColumnWidths, static_cast<size_t>(std::max(state.ColCount, 0L)),
                    rebuild, zoom);
}

void WS_UpdateRowLengths(SheetStateDataWS& state, bool rebuild, double zoom)
{
    WsGeometryBuild(state.RowPositions, state.RowHeights, static_cast<size_t>(std::max(state.RowCount, 0L)), rebuild,
                    zoom);
}

// Must run before the visible ranges are taken, as they search the positions built here.
// PositionsZoom starts at -1, so the first call with a real zoom rebuilds. The flag and the zoom
// are settled only after both axes are done, because both share the one decision.
void WS_SyncLengths(SheetStateDataWS& state, double zoom)
{
    const bool rebuild = state.PositionsDirty || state.PositionsZoom != zoom;
    WS_UpdateColumnLengths(state, rebuild, zoom);
    WS_UpdateRowLengths(state, rebuild, zoom);
    state.PositionsZoom = zoom;
    state.PositionsDirty = false;
}

void WS_GetColStartEndI(SheetStateDataWS& state, long from, long to)
{
    // ScrollX and ViewWidth are compared directly with the positions, so they must be in the same
    // zoomed units.
    WsGeometryRange(state.ColumnPositions, state.ColCount, state.ScrollX, state.ViewWidth, from, to,
                    state.FirstVisibleCol, state.LastVisibleCol);
    state.TileLeftCol = state.FirstVisibleCol;
}

void WS_GetRowStartEndI(SheetStateDataWS& state, long from, long to)
{
    WsGeometryRange(state.RowPositions, state.RowCount, state.ScrollY, state.ViewHeight, from, to,
                    state.FirstVisibleRow, state.LastVisibleRow);
    state.TileTopRow = state.FirstVisibleRow;
}

long WS_FirstPositionAbove(const std::vector<double>& positions, long count, double x)
{
    // The positions may hold fewer entries than the count asks for; the search stays inside what
    // exists. An empty vector gives -1 here and takes the early return.
    const long last = std::min<long>(count, static_cast<long>(positions.size()) - 1);
    if (last < 1)
        return count + 1;
    // Entry 0 is skipped because it is the start of the first item, not an end. An x exactly on a
    // boundary belongs to the next item: with 0, 20, 40 an x of 20 gives 2, and 19 gives 1.
    const auto it = std::upper_bound(positions.begin() + 1, positions.begin() + last + 1, x);
    return it == positions.begin() + last + 1 ? count + 1 : static_cast<long>(it - positions.begin());
}

std::array<long, 2> WS_PosToCord(glm::dvec2 p, const SheetStateDataWS& state)
{
    // Row: the first boundary i in 0..RowCount below y gives row i (row 0
    // for a position above the first row, which is no cell).
    long row = state.RowCount - 1;
    if (!state.RowPositions.empty() && p.y < state.RowPositions[0]) {
        row = 0;
    } else {
        const long i = WS_FirstPositionAbove(state.RowPositions, state.RowCount, p.y);
        if (i <= state.RowCount)
            row = std::min(i, state.RowCount);
    }
    long column = state.ColCount - 1;
    // The boundary index is already the row number counted from 1, but columns count from 0 and
    // need one less. With columns of 150 and rows of 20, the point (160, 25) finds index 2 on both
    // axes and yields column 1, row 2. A point left of the sheet finds index 1, so column 0.
    const long j = WS_FirstPositionAbove(state.ColumnPositions, state.ColCount, p.x);
    if (j <= state.ColCount)
        column = std::min(j - 1, state.ColCount);
    return {column, row};
}

std::array<long, 2> WS_GPosToCord(glm::vec2 w, const SheetStateDataWS& state)
{
    // Takes off the cell area's corner and adds the scroll: with the area at x 35 and a scroll of
    // 100, window x 95 is sheet x 160.
    return WS_PosToCord({w.x - state.CellRect.Min.x + state.ScrollX, w.y - state.CellRect.Min.y + state.ScrollY},
                        state);
}

ImRect WS_ImRectFromCord(std::array<long, 2> cell, const SheetStateDataWS& state)
{
    // Column c lies between positions c and c + 1, row r between r - 1 and r, since rows count
    // from 1. Cell (1, 2) at default sizes covers x 150 to 300 and y 20 to 40 before scrolling.
    // The result is not clipped to the view.
    const long c = cell[0], r = cell[1];
    if (c < 0 || r < 1 || static_cast<size_t>(c + 1) >= state.ColumnPositions.size() + 0 ||
        static_cast<size_t>(r) >= state.RowPositions.size())
        return ImRect(0, 0, 0, 0);
    // The scroll is subtracted in double before narrowing. A million rows of 20 reach 20,000,000,
    // where a float no longer holds every whole number.
    const float x0 = static_cast<float>(state.ColumnPositions[static_cast<size_t>(c)] - state.ScrollX) +
                     state.CellRect.Min.x;
    const float y0 = static_cast<float>(state.RowPositions[static_cast<size_t>(r - 1)] - state.ScrollY) +
                     state.CellRect.Min.y;
    const float x1 = static_cast<float>(state.ColumnPositions[static_cast<size_t>(c + 1)] - state.ScrollX) +
                     state.CellRect.Min.x;
    const float y1 = static_cast<float>(state.RowPositions[static_cast<size_t>(r)] - state.ScrollY) +
                     state.CellRect.Min.y;
    return ImRect(x0, y0, x1, y1);
}

bool WS_CellInView(std::array<long, 2> cell, const SheetStateDataWS& state)
{
    const ImRect r = WS_ImRectFromCord(cell, state);
    // The cell must lie wholly inside the area; one cut by the edge counts as not in view.
    return state.CellRect.Contains(r);
}

ImRect WS_ImRectFromRect(std::array<long, 4> rect, SheetStateDataWS& state)
{
    // Positions may not exist yet on a first draw, which is why the state is not const here. The
    // last known zoom is used, or 1 while it is still -1.
    if (state.ColumnPositions.empty() || state.RowPositions.empty()) {
        WS_UpdateColumnLengths(state, true, state.PositionsZoom > 0 ? state.PositionsZoom : 1.0);
        WS_UpdateRowLengths(state, true, state.PositionsZoom > 0 ? state.PositionsZoom : 1.0);
    }
    const std::array<long, 4> r = WS_OrderRect(rect);
    const long lastCol = static_cast<long>(state.ColumnPositions.size()) - 1;
    const long lastRow = static_cast<long>(state.RowPositions.size()) - 1;
    // Out-of-range indices land on the sheet's edge. The max keeps the upper limit from falling
    // below the lower one, which std::clamp does not allow.
    const auto at = [](const std::vector<double>& positions, long index, long low, long high) {
        return positions[static_cast<size_t>(std::clamp(index, low, std::max(low, high)))];
    };
    const double left = at(state.ColumnPositions, r[0], 0, std::min(state.ColCount - 1, lastCol));
    const double right = at(state.ColumnPositions, r[2] + 1, std::min(1L, lastCol), std::min(state.ColCount, lastCol));
    const double top = at(state.RowPositions, r[1] - 1, 0, std::min(state.RowCount - 1, lastRow));
    const double bottom = at(state.RowPositions, r[3], std::min(1L, lastRow), std::min(state.RowCount, lastRow));
    // Edges far outside are pulled to 10 beyond the view, so a huge selection stays a small
    // rectangle whose outer borders fall off screen. Position 2000 at scroll 500 in a view of 800
    // becomes 810, not 1500.
    const auto place = [](double position, double scroll, double view, float origin) {
        return static_cast<float>(std::clamp(position - scroll, -10.0, view + 10.0)) + origin;
    };
    return ImRect(place(left, state.ScrollX, state.ViewWidth, state.CellRect.Min.x),
                  place(top, state.ScrollY, state.ViewHeight, state.CellRect.Min.y),
                  place(right, state.ScrollX, state.ViewWidth, state.CellRect.Min.x),
                  place(bottom, state.ScrollY, state.ViewHeight, state.CellRect.Min.y));
}

ImRect WS_GetActiveCellImRect(const SheetStateDataWS& state)
{
    if (state.ActiveCell[0] < 0 || state.ActiveCell[1] < 0 || state.ColumnPositions.empty())
        return ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    const ImRect first = WS_ImRectFromCord(state.ActiveCell, state);
    if (state.ActiveMerge[0] < 0)
        return first;
    // Relies on the active cell being the merge's top-left, as SyncActiveRect arranges; only the
    // far corner is then looked up.
    const ImRect last = WS_ImRectFromCord({state.ActiveMerge[2], state.ActiveMerge[3]}, state);
    return ImRect(first.Min, last.Max);
}

void WS_ClipCords(std::array<long, 2>& cell, const SheetStateDataWS& state)
{
    // The upper limit is applied last and wins: an empty grid gives (-1, 0), which is no cell.
    cell[0] = std::min(std::max(cell[0], 0L), state.ColCount - 1);
    cell[1] = std::min(std::max(cell[1], 1L), state.RowCount);
}

void WS_ClipRect(std::array<long, 4>& rect, const SheetStateDataWS& state)
{
    std::array<long, 2> a{rect[0], rect[1]}, b{rect[2], rect[3]};
    // Each corner is clipped alone, so their drag order survives, and a rectangle wholly outside
    // collapses onto the edge cells instead of becoming empty.
    WS_ClipCords(a, state);
    WS_ClipCords(b, state);
    rect = {a[0], a[1], b[0], b[1]};
}

void WS_UpdateMouseScroll(SheetStateDataWS& state, float wheel, double step, int horizontal)
{
    if (wheel == 0.0f)
        return;
    double& fraction = horizontal ? state.ScrollFracX : state.ScrollFracY;
    const double range = horizontal ? state.MaxScrollX : state.MaxScrollY;
    if (range <= 0)
        return;
    // A positive wheel moves towards the start. With range 1000 and step 20, a wheel of -1 adds
    // 0.06, which is 60 of scroll.
    fraction = std::clamp(fraction - 3.0 * wheel * step / range, 0.0, 1.0);
}

// Only the fractions are written; ScrollX and ScrollY are read to see whether the cell's leading
// edge has left the view. A cell already in view leaves the scroll alone.
void WS_ScrollToSelChange(SheetStateDataWS& state, long direction, std::array<long, 2> cell)
{
    if (!state.HasVScroll && !state.HasHScroll)
        return;
    const auto position = [](const std::vector<double>& positions, long index) {
        return positions.empty() ? 0.0
                                 : positions[static_cast<size_t>(
                                       std::clamp<long>(index, 0, static_cast<long>(positions.size()) - 1))];
    };
    const auto fraction = [](double value, double range) {
        return range > 0 ? std::clamp(value / range, 0.0, 1.0) : 0.0;
    };
    switch (direction) {
    case 0: {
        if (state.ScrollToEnd == "x") {
            state.ScrollFracX = 1.0;
            break;
        }
        // The column's right edge. At 1000, with ScrollX 100 and ViewWidth 800, it lies past 900,
        // so the offset wanted is 200; a range of 400 makes that 0.5.
        const double x = position(state.ColumnPositions, cell[0] + 1);
        if (x > state.ScrollX + state.ViewWidth)
            state.ScrollFracX = fraction(x - state.ViewWidth, state.MaxScrollX);
        break;
    }
    case 1: {
        const double x = position(state.ColumnPositions, std::max(cell[0], 0L));
        if (x < state.ScrollX)
            state.ScrollFracX = fraction(x, state.MaxScrollX);
        break;
    }
    case 2: {
        if (state.ScrollToEnd == "y") {
            state.ScrollFracY = 1.0;
            break;
        }
        // Rows count from 1, so the entry at the row's own number is its bottom edge, and the one
        // before it, used when moving up, its top.
        const double y = position(state.RowPositions, cell[1]);
        if (y > state.ScrollY + state.ViewHeight)
            state.ScrollFracY = fraction(y - state.ViewHeight, state.MaxScrollY);
        break;
    }
    case 3: {
        const double y = position(state.RowPositions, std::max(cell[1] - 1, 0L));
        if (y < state.ScrollY)
            state.ScrollFracY = fraction(y, state.MaxScrollY);
        break;
    }
    default: break;
    }
}

} // namespace Blocks
