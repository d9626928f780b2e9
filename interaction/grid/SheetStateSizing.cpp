// Column and row sizing by dragging, column positions, and following the
// application's sheet zoom.
#include "interaction/grid/SheetStateBase.h"

#include <algorithm>

#include "interaction/layer/Block_ZoomManager.h"

namespace AppCore {

// Rebuilds the running sums that the sizing code reads: widths 50, 80, 30 give positions 0, 50,
// 130, 160. Entry i is the left edge of column i and the last entry is the full width, so there is
// always one more position than widths. Must run after any change to ColumnWidths.
void SheetStateBase::SD_UpdateColumnLengths()
{
    ColumnPositions.assign(1, 0.0);
    ColumnPositions.reserve(ColumnWidths.size() + 1);
    for (double w : ColumnWidths)
        ColumnPositions.push_back(ColumnPositions.back() + w);
    // This is -1 when there are no columns, hence the max in the clamps below, which keeps their
    // bounds in order.
    const long last = ColCount - 1;
    for (SDRect& rect : CellSelections) {
        rect[0] = std::clamp(rect[0], 0L, std::max(last, 0L));
        rect[2] = std::clamp(rect[2], 0L, std::max(last, 0L));
    }
    for (SDRange& range : ColSelections)
        for (long& x : range)
            x = std::clamp(x, 0L, std::max(last, 0L));
    if (SD_HasActiveCell()) {
        ActiveCell[0] = std::min(ActiveCell[0], last);
        ActiveCell[1] = std::min(ActiveCell[1], RowCount - 1);
    }
}

void SheetStateBase::SD_UpdateZoom()
{
    const Blocks::ZoomState& zoomState = Blocks::Zoom();
    if (ZoomLevel == zoomState.SheetZoomLevel)
        return;
    // The stored sizes already carry the old scale, so they are multiplied by new over old: going
    // from 1.5 to 0.75 halves them. ZoomScale may therefore only be overwritten after this line.
    const float ratio = zoomState.SheetZoomRatio / ZoomScale;
    for (double& w : ColumnWidths)
        w *= ratio;
    SD_UpdateColumnLengths();
    RowHeight *= ratio;
    RowLabelWidth *= ratio;
    HeaderHeight *= ratio;
    ZoomLevel = zoomState.SheetZoomLevel;
    FontIndex = zoomState.SheetFontIndex;
    FontScale = zoomState.SheetFontScale;
    ZoomScale = zoomState.SheetZoomRatio;
    LineScale = zoomState.SheetLineScale;
    DimsDirty = true;
}

void SheetStateBase::SD_StartColResize(long b)
{
    // b numbers a column boundary: dragging it sizes column b - 1, whose right edge is
    // ColumnPositions[b]. Boundary 0 has no column to its left.
    if (b < 1 || size_t(b) >= ColumnPositions.size())
        return;
    ResizeCol = b;
    ResizeFirstCol = b - 1;
    ResizeStartX = MousePos.x;
    ResizeStartWidth = ColumnPositions[size_t(b)] - ColumnPositions[size_t(b - 1)];
    ResizeLeft = ColumnPositions[size_t(b - 1)] - ScrollX;
    ResizeGroup = false;
    // When the dragged column lies in a selected range, the measured span starts at the first
    // column of that range whose left edge is not scrolled away. With widths of 50, range {2, 5},
    // b = 5 and no scroll, the span covers columns 2 to 4 and the start width is 150.
    for (const SDRange& range : ColSelections) {
        if (range[0] > range[1] || b - 1 < range[0] || b - 1 > range[1])
            continue;
        ResizeGroup = true;
        for (long j = range[0]; j <= range[1]; ++j) {
            if (ColumnPositions[size_t(j)] >= ScrollX) {
                if (j < ResizeFirstCol) {
                    ResizeFirstCol = j;
                    ResizeStartWidth = ColumnPositions[size_t(b)] - ColumnPositions[size_t(j)];
                    ResizeLeft = ColumnPositions[size_t(j)] - ScrollX;
                }
                break;
            }
        }
    }
}

void SheetStateBase::SD_UpdateColResize()
{
    const long b = ResizeCol, f = ResizeFirstCol, n = b - f;
    if (b < 1 || f < 0 || n < 1 || size_t(b) > ColumnWidths.size() || ColumnPositions.size() != ColumnWidths.size() + 1)
        return;
    const double mx = MousePos.x;
    // The mouse travel is shared among the n columns of the span: a start width of 150 over 3
    // columns and a drag of 30 give 60 each. Results under 5, negative ones included, become 10.
    double w = (mx - ResizeStartX + ResizeStartWidth) / double(n);
    if (w < 5)
        w = 10;
    double left = ColumnPositions[size_t(f)];
    double total = ColumnPositions.back() + ExtraWidth + (w - ColumnWidths[size_t(b - 1)]);
    // Set before the group loop, so this column shows a change of 0 there and is not added to
    // total twice. Overlapping ranges are harmless for the same reason.
    ColumnWidths[size_t(b - 1)] = w;
    if (ResizeGroup) {
        for (const SDRange& range : ColSelections) {
            if (range[0] > range[1])
                continue;
            for (long j = std::max(range[0], 0L); j <= range[1] && size_t(j) < ColumnWidths.size(); ++j) {
                const double change = w - ColumnWidths[size_t(j)];
                ColumnWidths[size_t(j)] = w;
                total += change;
                // Columns widened before the first measured one push its left edge along.
                if (j < f)
                    left += change;
            }
        }
    }
    const double maxX = total - ViewWidth;
    // The scroll offset that keeps the span's left edge where it was on screen: an edge at 300
    // that was drawn at 100 needs a scroll of 200.
    double keep = left - ResizeLeft;
    const double e = CellRect.Min.x + ResizeLeft + w;
    if (total > ContentWidth) {
        // Once the edge and the mouse are both past the right side, the view scrolls by the
        // overshoot and the drag is rebased on the current edge and width, so the next call
        // doesn't count the same travel again.
        if (e > CellRect.Max.x && mx > CellRect.Max.x) {
            const double o = e - CellRect.Max.x;
            ResizeStartX = e;
            ResizeStartWidth = w;
            ResizeLeft -= o;
            keep += o;
        }
        ScrollFracX = maxX > 0 ? std::clamp(keep / maxX, 0.0, 1.0) : 0.0;
        ScrollX = ScrollFracX * maxX;
    } else {
        // With nothing to scroll, maxX cannot be divided by; 2.0 merely forces the branch for a
        // wanted offset beyond the end.
        const double frac = maxX > 0 ? keep / maxX : (keep > 0 ? 2.0 : 0.0);
        if (frac > 1) {
            const double o = keep - maxX;
            if (ResizeLeft < 0 && mx > CellRect.Min.x) {
                ResizeLeft += o;
                ResizeStartX = mx;
                ResizeStartWidth = w;
            } else if (ResizeLeft + w > 0 && ResizeLeft + w < CellRect.Max.x - CellRect.Min.x) {
                // Padding the content by the overshoot leaves room to scroll, because the next
                // call adds ExtraWidth into total.
                ExtraWidth += o;
                total += o;
            }
            ScrollFracX = 1;
            ScrollX = std::max(maxX, 0.0);
        } else if (frac < 0) {
            ScrollFracX = 0;
            ScrollX = 0;
        } else {
            ScrollFracX = frac;
            ScrollX = keep;
        }
    }
    ColRangeDirty = true;
    // Stored only now, since the growth test above compares total with the value from the previous
    // call.
    ContentWidth = total;
    MaxScrollX = maxX;
    SD_UpdateColumnLengths();
    SD_GetStartEndColI();
}

void SheetStateBase::SD_StartRowResize(long k)
{
    ResizeRow = k;
    ResizeStartY = MousePos.y;
    ResizeStartHeight = RowHeight;
    ResizeRowTop = double(k - 2) * RowHeight - ScrollY;
}

void SheetStateBase::SD_UpdateRowResize()
{
    // Applies only while all rows share RowHeight; with individual heights just the visible row
    // range is refreshed.
    if (RowHeights.empty()) {
        // The height follows 0.6 of the mouse travel: from 20, moving down 10 gives about 26.
        double h = ResizeStartHeight - (ResizeStartY - MousePos.y) * double(0.6f);
        if (h < 5)
            h = 10;
        RowHeight = h;
        const double ch = double(RowCount) * h + ExtraHeight;
        double maxY = 0;
        if (ch > ViewHeight) {
            maxY = ch - ViewHeight;
            // The wanted scroll keeps the row top recorded at the start in place. With ResizeRow
            // 12, height 20 and scroll 100 the top is 100, so at height 30 the scroll becomes 300
            // - 100 = 200.
            const double f = (h * double(ResizeRow - 2) - ResizeRowTop) / maxY;
            if (f < 0) {
                ScrollFracY = 0;
                ScrollY = 0;
            } else if (f > 1) {
                ScrollFracY = 1;
                ScrollY = maxY;
            } else {
                ScrollFracY = f;
                ScrollY = f * maxY;
            }
        } else {
            ScrollY = 0;
        }
        RowRangeDirty = true;
        ContentHeight = ch;
        MaxScrollY = maxY;
    }
    SD_GetStartEndRowI();
}

void SheetStateBase::SD_StartHeaderRowResize()
{
    ResizeRow = 0;
    ResizeStartY = MousePos.y;
    ResizeStartHeight = HeaderHeight;
}

void SheetStateBase::SD_UpdateHeaderRowResize()
{
    double h = std::max(26.0, ResizeStartHeight - (ResizeStartY - MousePos.y));
    // This limit is applied after the minimum of 26 and so wins over it, leaving 26 below the
    // header: a sheet 200 high allows at most 174.
    if (SheetRect.Min.y + h > SheetRect.Max.y - 26)
        h = SheetRect.Max.y - SheetRect.Min.y - 26;
    HeaderHeight = h;
    DimsDirty = true;
}

} // namespace AppCore
