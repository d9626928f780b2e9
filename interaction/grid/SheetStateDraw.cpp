// Drawing of the data-sheet selection over the cells: outlines and dark
// fills that leave the active cell clear, and the header and row-label
// highlights. Only visible columns and rows are visited.
#include "interaction/grid/SheetStateBase.h"

#include <algorithm>

#include "ui/context/UIGeometry.h"
#include "ui/draw/UIShapes.h"

namespace AppCore {

namespace {

// The fill is an opacity, drawn with colour 0, and the width already includes the line scale.
struct SheetDrawStyle {
    int outline;
    float width;
    float fill;
};

// The count takes in cell, column and row selections together, so one column plus one rectangle
// already gets the thinner grey outline of a multiple selection. An inactive pane looks the same
// for any count.
SheetDrawStyle SheetDrawStyleFor(bool active, int count, float lineScale)
{
    if (!active)
        return {0xA9A9A9, 2 * lineScale, 0.05f};
    if (count == 1)
        return {0x228BC5, 2 * lineScale, 0.16f};
    return {0xA5A4A4, 1.5f * lineScale, 0.16f};
}

// Shrinks the box on all four sides, which leaves a gap between the fill and the outline drawn on
// the full box.
ImRect SheetDrawInset(ImRect r, float v) { return ImRect(r.Min.x + v, r.Min.y + v, r.Max.x - v, r.Max.y - v); }

} // namespace

// Needs ColumnPositions to hold ColCount + 1 entries, as the right edge of column i is read from
// entry i + 1. SD_DrawSelection checks this before it calls here.
void SheetStateBase::SD_DrawColRowSel()
{
    const int count = SD_GetSelCount();
    if ((ColSelections.empty() && RowSelections.empty()) || count < 1)
        return;
    const SheetDrawStyle st = SheetDrawStyleFor(isActive, count, LineScale);
    const float v = 3 * LineScale;
    // Offsets from content to window coordinates: with the cells starting at x 35 and ScrollX 200,
    // content x 500 is drawn at 335.
    const float ox = float(CellRect.Min.x - ScrollX), oy = float(CellRect.Min.y - ScrollY);
    if (!ColSelections.empty()) {
        // The clip starts one pixel above the cells to leave room for the outline along their top
        // edge.
        ImGui::PushClipRect(ImVec2(CellRect.Min.x, CellRect.Min.y - 1), CellRect.Max, true);
        for (const SDRange& range : ColSelections) {
            // A range may run either way and may reach past the current columns. Clamping keeps hi
            // + 1 at ColCount or below, the last entry of ColumnPositions.
            const long lo = std::clamp(std::min(range[0], range[1]), 0L, ColCount - 1);
            const long hi = std::clamp(std::max(range[0], range[1]), 0L, ColCount - 1);
            const float x0 = float(ColumnPositions[size_t(lo)]) + ox, x1 = float(ColumnPositions[size_t(hi + 1)]) + ox;
            if (x1 < SheetRect.Min.x || x0 > SheetRect.Max.x)
                continue;
            // The box takes the height of the view whatever the vertical scroll, because a
            // selected column covers every visible row.
            const ImRect b = UILib::GetBB(x0, CellRect.Min.y, x1 - x0, float(ViewHeight));
            UILib::UIDrawBBOutline(b, st.outline, st.width);
            // Only the column needs testing: a selected column holds all rows, so the active cell
            // lies in it whenever its column does. The cutout keeps that cell clear.
            if (SD_RangeContainsIndex(lo, hi, ActiveCell[0]))
                UILib::UIDrawAlphaBBWithCutout(SheetDrawInset(b, v), 0, st.fill, SD_GetActiveCellImRect());
            else
                UILib::UIDrawAlphaBB(SheetDrawInset(b, v), 0, st.fill);
        }
        ImGui::PopClipRect();
        // The loop goes over visible columns rather than ranges, so a column lying in two ranges
        // is tinted once. The cell clip is gone by now, so the edges are clamped by hand to keep a
        // half-scrolled column off the corner above the row labels.
        for (long i = FirstVisibleCol; i <= LastVisibleCol && i < ColCount; ++i) {
            if (!SD_ColInSelection(i))
                continue;
            const float x0 = std::clamp(float(ColumnPositions[size_t(i)]) + ox, CellRect.Min.x, SheetRect.Max.x);
            const float x1 = std::clamp(float(ColumnPositions[size_t(i + 1)]) + ox, CellRect.Min.x, SheetRect.Max.x);
            const ImRect box(x0, SheetRect.Min.y, x1, SheetRect.Min.y + float(HeaderHeight));
            UILib::UIDrawAlphaBB(box, 0x30C5F9, 0.16f);
            // A white wash marks the columns that a deselecting drag is sweeping, while they still
            // count as selected.
            if (CutOutCols.count(i))
                UILib::UIDrawAlphaBB(box, 0xFFFFFF, 0.3f);
            UILib::UIDrawBB(ImRect(x0, box.Max.y - 1, x1, box.Max.y + 1), 0x228BC5);
        }
    }
    if (!RowSelections.empty()) {
        ImGui::PushClipRect(ImVec2(CellRect.Min.x, CellRect.Min.y - 1), CellRect.Max, true);
        for (const SDRange& sdRange : RowSelections) {
            const long lo = std::clamp(std::min(sdRange[0], sdRange[1]), 0L, RowCount - 1);
            const long hi = std::clamp(std::max(sdRange[0], sdRange[1]), 0L, RowCount - 1);
            // GetRowLengths gives the top of a row in the content, so the top of row hi + 1 serves
            // as the bottom of row hi.
            const float y0 = float(GetRowLengths(lo)) + oy, y1 = float(GetRowLengths(hi + 1)) + oy;
            if (y1 < SheetRect.Min.y || y0 > SheetRect.Max.y)
                continue;
            const ImRect b = UILib::GetBB(CellRect.Min.x, y0, float(ViewWidth), y1 - y0);
            UILib::UIDrawBBOutline(b, st.outline, st.width);
            if (SD_RangeContainsIndex(lo, hi, ActiveCell[1]))
                UILib::UIDrawAlphaBBWithCutout(SheetDrawInset(b, v), 0, st.fill, SD_GetActiveCellImRect());
            else
                UILib::UIDrawAlphaBB(SheetDrawInset(b, v), 0, st.fill);
        }
        ImGui::PopClipRect();
        // Row labels follow the header's pattern with the axes swapped: visible rows only, edges
        // clamped by hand below the header, and the bar on the label's right edge.
        for (long i = FirstVisibleRow; i <= LastVisibleRow && i < RowCount; ++i) {
            if (!SD_RowInSelection(i))
                continue;
            const float y0 = std::clamp(float(GetRowLengths(i)) + oy, CellRect.Min.y, SheetRect.Max.y);
            const float y1 =
                std::clamp(float(GetRowLengths(i) + GetRowHeights(i)) + oy, CellRect.Min.y, SheetRect.Max.y);
            const ImRect box(SheetRect.Min.x, y0, SheetRect.Min.x + float(RowLabelWidth), y1);
            UILib::UIDrawAlphaBB(box, 0x30C5F9, 0.16f);
            if (CutOutRows.count(i))
                UILib::UIDrawAlphaBB(box, 0xFFFFFF, 0.3f);
            UILib::UIDrawBB(ImRect(box.Max.x - 1, y0, box.Max.x + 1, y1), 0x228BC5);
        }
    }
}

void SheetStateBase::SD_DrawSelection()
{
    const int count = SD_GetSelCount();
    // Without an active cell nothing is drawn, not even column and row selections. The size test
    // guards the drawing while ColumnPositions does not match the current column count.
    if (!SD_HasActiveCell() || RowCount == 0 || ColCount == 0 || count < 1 ||
        ColumnPositions.size() != size_t(ColCount) + 1)
        return;
    // Column and row selections are painted first, so the cell rectangles and their outlines lie
    // on top.
    SD_DrawColRowSel();
    const SheetDrawStyle st = SheetDrawStyleFor(isActive, count, LineScale);
    const float v = 3 * LineScale;
    const bool colorPage = links.colorPageOpen();
    const bool dragging = SDDragButtonHeld();

    ImGui::PushClipRect(ImVec2(CellRect.Min.x, CellRect.Min.y - 1), CellRect.Max, true);
    // An open cell colour page hides the rectangles only; the header and label marks further down
    // are still drawn.
    for (size_t n = 0; n < CellSelections.size() && !colorPage; ++n) {
        const SDRect& rect = CellSelections[n];
        // The corners are kept in the order they were made, so they are ordered here before any
        // test or drawing.
        const long c0 = std::min(rect[0], rect[2]), c1 = std::max(rect[0], rect[2]);
        const long r0 = std::min(rect[1], rect[3]), r1 = std::max(rect[1], rect[3]);
        const ImRect r = SD_ImRectFromRect({c0, r0, c1, r1}, true);
        ImRect in = SheetDrawInset(r, v);
        const ImRect a = SD_GetActiveCellImRect();
        // Without the active cell inside, the whole rectangle is filled. A rectangle that is just
        // the active cell gets no fill, only its outline.
        if (!SD_RectContainsCell({c0, r0, c1, r1}, ActiveCell)) {
            UILib::UIDrawAlphaBB(in, 0, st.fill);
        } else if (c0 == c1 && r0 == r1) {
        } else if (c0 == c1) {
            // In a single column the active cell is at one end, so the fill is shortened there and
            // no cutout is needed. With the box from y 100 and an active cell 20 high at the top,
            // the fill starts at 120. During a drag the pointer's cell decides which end that is.
            const bool atTop = dragging ? ActiveCell[1] < DragCell[1] : ActiveCell[1] == r0;
            if (atTop)
                in.Min.y = r.Min.y + (a.Max.y - a.Min.y);
            else
                in.Max.y = r.Max.y - (a.Max.y - a.Min.y);
            UILib::UIDrawAlphaBB(in, 0, st.fill);
        } else if (r0 == r1) {
            // The same for a single row, where the fill starts after the active cell or stops
            // before it.
            const bool atLeft = dragging ? ActiveCell[0] < DragCell[0] : ActiveCell[0] == c0;
            if (atLeft)
                in.Min.x = r.Min.x + (a.Max.x - a.Min.x);
            else
                in.Max.x = r.Max.x - (a.Max.x - a.Min.x);
            UILib::UIDrawAlphaBB(in, 0, st.fill);
        } else {
            // With everything selected, the first rectangle spans the whole sheet, so its fill is
            // held to the visible cell area before the active cell is cut out.
            if (AllSelected && n == 0) {
                in.Min.x = std::clamp(in.Min.x, CellRect.Min.x, CellRect.Max.x);
                in.Max.x = std::clamp(in.Max.x, CellRect.Min.x, CellRect.Max.x);
                in.Min.y = std::clamp(in.Min.y, CellRect.Min.y, CellRect.Max.y);
                in.Max.y = std::clamp(in.Max.y, CellRect.Min.y, CellRect.Max.y);
            }
            UILib::UIDrawAlphaBBWithCutout(in, 0, st.fill, a);
        }
        UILib::UIDrawBBOutline(r, st.outline, st.width);
    }
    ImGui::PopClipRect();
    // The marks below belong to cell rectangles; column and row selections got theirs in
    // SD_DrawColRowSel.
    if (CellSelections.empty())
        return;

    const float boxAlpha = isActive ? 0.085f : 0.045f;
    const int barColor = isActive ? 0x228BC5 : 0xC4C4C4;
    // This clip reaches up into the header but starts at the first cell's x, so a half-scrolled
    // column cannot paint over the row-label corner and the boxes need no clamping.
    ImGui::PushClipRect(ImVec2(CellRect.Min.x, SheetRect.Min.y), SheetRect.Max, true);
    if (HeaderHeight > 0) {
        for (long i = FirstVisibleCol; i <= LastVisibleCol && i < ColCount; ++i) {
            if (!SD_ColInCellSelection(i))
                continue;
            const ImRect box = UILib::GetBB(float(ColumnPositions[size_t(i)] - ScrollX) + CellRect.Min.x,
                                            SheetRect.Min.y, float(ColumnWidths[size_t(i)]), float(HeaderHeight));
            UILib::UIDrawAlphaBB(box, 0, boxAlpha);
            // The bar straddles the header's lower edge, one LineScale to each side.
            UILib::UIDrawBB(ImRect(box.Min.x, box.Max.y - LineScale, box.Max.x, box.Max.y + LineScale), barColor);
        }
    }
    ImGui::PopClipRect();
    ImGui::PushClipRect(ImVec2(SheetRect.Min.x, CellRect.Min.y), SheetRect.Max, true);
    if (RowLabelWidth > 0) {
        for (long i = FirstVisibleRow; i <= LastVisibleRow && i < RowCount; ++i) {
            if (!SD_RowInCellSelection(i))
                continue;
            // The scroll is subtracted in double before the result becomes a float. Row 5,000,000
            // at 20 pixels lies at 100,000,000, where neighbouring floats are 8 apart, so
            // converting first would make the labels jump.
            const ImRect box = UILib::GetBB(SheetRect.Min.x, float(GetRowLengths(i) - ScrollY) + CellRect.Min.y,
                                            float(RowLabelWidth), float(GetRowHeights(i)));
            UILib::UIDrawAlphaBB(box, 0, boxAlpha);
            UILib::UIDrawBB(ImRect(box.Max.x - LineScale, box.Min.y, box.Max.x + LineScale, box.Max.y), barColor);
        }
    }
    ImGui::PopClipRect();
}

} // namespace AppCore
