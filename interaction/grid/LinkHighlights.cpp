// Link rectangles and reference boxes on the sheets.
#include "interaction/grid/LinkHighlights.h"

#include <algorithm>

#include "formula/parse/Coordinate.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/grid/SheetStateBase.h"
#include "sheets/state/SheetStateDataWS.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

namespace {

// The grid a box is placed on: content positions, scroll, view and origin.
struct LinkGrid {
    // Borrowed from the sheet, not copied, so a LinkGrid is built for one draw call and must not
    // outlive the sheet or a resize of its column positions. Entry i is the left edge of column i,
    // and the entry after the last column is that column's right edge.
    const std::vector<double>* columns = nullptr;
    double scrollX = 0, scrollY = 0;
    double viewWidth = 0, viewHeight = 0;
    // Global rectangle of the cells; its Min is where content position (ScrollX, ScrollY) lands on
    // the screen.
    ImRect cells;
};

// Reduces a worksheet to the few values the box helpers need, in the field order of LinkGrid. Row
// positions are left out because the two kinds of sheet look them up differently.
LinkGrid LinkGridOf(const SheetStateDataWS& s)
{
    return {&s.ColumnPositions, s.ScrollX, s.ScrollY, s.ViewWidth, s.ViewHeight, s.CellRect};
}

// The same values from a data sheet, so both kinds share one set of box helpers.
LinkGrid LinkGridOf(const AppCore::SheetStateBase& s)
{
    return {&s.ColumnPositions, s.ScrollX, s.ScrollY, s.ViewWidth, s.ViewHeight, s.CellRect};
}

// Content x to global x, held within 10 pixels around the view, so an edge scrolled far away stays
// just outside it and its outline does not show. With scrollX 100 and viewWidth 300, x = 500 gives
// 400, clamped to 310, plus the cells' left edge.
float LinkClampedX(const LinkGrid& g, double x)
{
    return static_cast<float>(std::clamp(x - g.scrollX, -10.0, g.viewWidth + 10.0)) + g.cells.Min.x;
}

float LinkClampedY(const LinkGrid& g, double y)
{
    return static_cast<float>(std::clamp(y - g.scrollY, -10.0, g.viewHeight + 10.0)) + g.cells.Min.y;
}

// Unclamped conversions for whole columns and rows. The scroll is taken off in double before
// narrowing to float, so large content positions keep their precision.
float LinkScreenX(const LinkGrid& g, double x) { return static_cast<float>(x - g.scrollX) + g.cells.Min.x; }
float LinkScreenY(const LinkGrid& g, double y) { return static_cast<float>(y - g.scrollY) + g.cells.Min.y; }

// The sign is tested before the cast, since a negative index would turn into a huge size_t.
bool LinkHasPosition(const std::vector<double>& positions, int64_t index)
{
    return index >= 0 && static_cast<size_t>(index) < positions.size();
}

void LinkDrawBox(const ImRect& box, int colour)
{
    // The outline grows with the sheet's zoom; the fill stays at a tenth of full opacity so the
    // cell text remains readable.
    UILib::UIDrawBBOutline(box, colour, 2.0f * Zoom().SheetLineScale);
    UILib::UIDrawAlphaBB(box, colour, 0.1f);
}

// The marching outline of a global rectangle. The dashes take window-local
// points, so the window's position comes off first: the outline then lies on
// the cells wherever the window is.
void LinkDashes(ImRect rect)
{
    const glm::vec2 window = UILib::UIWindowPos();
    rect.Min.x -= window.x;
    rect.Max.x -= window.x;
    rect.Min.y -= window.y;
    rect.Max.y -= window.y;
    const float scale = Zoom().SheetLineScale;
    UILib::UIDashRectAni(rect, 0xFFFFFF, 3.0f * scale, 4.0f * scale, 7.0f * scale);
}

// Box of columns c0..c1 (inclusive) and of the content band y0..y1, clamped
// to around the view; false when a position is missing.
bool LinkClampedBox(const LinkGrid& g, int64_t c0, int64_t c1, double y0, double y1, ImRect& box)
{
    // The right edge of c1 is the left edge of the next column, so columns 2..4 need position 5 as
    // well. On failure box is left as it was.
    if (c0 > c1 || !LinkHasPosition(*g.columns, c0) || !LinkHasPosition(*g.columns, c1 + 1))
        return false;
    box = ImRect(LinkClampedX(g, (*g.columns)[static_cast<size_t>(c0)]), LinkClampedY(g, y0),
                 LinkClampedX(g, (*g.columns)[static_cast<size_t>(c1 + 1)]), LinkClampedY(g, y1));
    return true;
}

} // namespace

void UpdateLinkCords(const Coordinate& r, SheetStateDataWS& state)
{
    // The range test comes first because a range also counts as a valid cell through its first
    // corner and would otherwise shrink to that one cell. Columns stay counted from 0 while rows
    // move to 1: col0 = 1, row0 = 2 becomes {1, 3, 1, 3}.
    if (r.IsValidRange())
        state.LinkRect = {static_cast<long>(r.col0), static_cast<long>(r.row0 + 1), static_cast<long>(r.col1),
                          static_cast<long>(r.row1 + 1)};
    else if (r.IsValidCoord())
        state.LinkRect = {static_cast<long>(r.col0), static_cast<long>(r.row0 + 1), static_cast<long>(r.col0),
                          static_cast<long>(r.row0 + 1)};
    else if (r.IsColumnRange())
        state.LinkRect = {static_cast<long>(r.col0), 1, static_cast<long>(r.col1), state.RowCount};
    else if (r.IsRowRange())
        state.LinkRect = {0, static_cast<long>(r.row0 + 1), state.ColCount - 1, static_cast<long>(r.row1 + 1)};
}

bool UpdateLinkCords(const Coordinate& r, AppCore::SheetStateBase& sheet)
{
    // Rows of a data sheet's link rectangle count from 0, unlike the worksheet's, so row0 is
    // stored unchanged.
    if (r.IsValidCoord()) {
        sheet.LinkRect = {static_cast<long>(r.col0), static_cast<long>(r.row0), static_cast<long>(r.col0),
                          static_cast<long>(r.row0)};
        return true;
    }
    if (r.IsColumnRange() && r.col0 < sheet.ColCount) {
        // An end column past the sheet is cut to the last one: with 10 columns, 8..20 links 8..9.
        // The start was already checked against ColCount.
        const long last = std::clamp(static_cast<long>(r.col1), 0L, std::max(0L, sheet.ColCount - 1));
        sheet.LinkRect = {static_cast<long>(r.col0), 0, last, sheet.RowCount - 1};
        return true;
    }
    return false;
}

void DrawLinkCords(SheetStateDataWS& state)
{
    if (!state.LinkMode)
        return;
    LinkDashes(WS_ImRectFromRect(state.LinkRect, state));
}

void DrawLinkCords(AppCore::SheetStateBase& sheet)
{
    // SD_ImRectFromRect reads the column positions, so at least one must exist before it is
    // called.
    if (!sheet.LinkMode || sheet.ColumnPositions.empty())
        return;
    // The true clamps the rectangle to 10 pixels around the view, which keeps the dashed path
    // short on long columns.
    LinkDashes(sheet.SD_ImRectFromRect(sheet.LinkRect, true));
}

void DrawCordLink(const Coordinate& r, SheetStateDataWS* state, int colour)
{
    // Row r needs positions r and r + 1, its top and bottom edges; checking the higher one covers
    // both. The columns are checked in LinkClampedBox.
    if (!state || !r.IsValidCoord() || r.col0 >= state->ColCount || r.row0 >= state->RowCount ||
        !LinkHasPosition(state->RowPositions, r.row0 + 1))
        return;
    const LinkGrid g = LinkGridOf(*state);
    ImRect box;
    if (LinkClampedBox(g, r.col0, r.col0, state->RowPositions[static_cast<size_t>(r.row0)],
                       state->RowPositions[static_cast<size_t>(r.row0 + 1)], box))
        LinkDrawBox(box, colour);
}

void DrawCordLink(const Coordinate& r, AppCore::SheetStateBase* sheet, int colour)
{
    // No row position is checked here: GetRowLengths falls back to the uniform row height when no
    // position is stored.
    if (!sheet || !r.IsValidCoord() || r.col0 >= sheet->ColCount || r.row0 >= sheet->RowCount)
        return;
    const LinkGrid g = LinkGridOf(*sheet);
    ImRect box;
    if (LinkClampedBox(g, r.col0, r.col0, sheet->GetRowLengths(static_cast<long>(r.row0)),
                       sheet->GetRowLengths(static_cast<long>(r.row0 + 1)), box))
        LinkDrawBox(box, colour);
}

void DrawRangeLink(const Coordinate& reference, SheetStateDataWS* state, int colour)
{
    if (!state)
        return;
    // Cuts the range to the grid, so a reference reaching past the last row or column still marks
    // the part that lies on the sheet.
    const Coordinate r = reference.TrimToValidRange(0, 0, state->RowCount - 1, state->ColCount - 1);
    // Trimming leaves a range that starts past the grid with its corners
    // crossed: it has no box.
    if (!r.IsValidRange() || r.row0 > r.row1 || !LinkHasPosition(state->RowPositions, r.row1 + 1))
        return;
    const LinkGrid g = LinkGridOf(*state);
    ImRect box;
    if (LinkClampedBox(g, r.col0, r.col1, state->RowPositions[static_cast<size_t>(r.row0)],
                       state->RowPositions[static_cast<size_t>(r.row1 + 1)], box))
        LinkDrawBox(box, colour);
}

void DrawColumnLink(const Coordinate& reference, SheetStateDataWS* state, int colour)
{
    if (!state)
        return;
    const Coordinate r = reference.TrimToValidColumnRange(0, state->ColCount - 1);
    const std::vector<double>& x = state->ColumnPositions;
    // After trimming, the columns must still be in order and the right edge of the last one must
    // be stored.
    if (!r.IsColumnRange() || r.col0 > r.col1 || !LinkHasPosition(x, r.col1 + 1))
        return;
    const LinkGrid g = LinkGridOf(*state);
    // The box runs down the whole visible cell area and 10 pixels beyond, so its bottom border
    // falls outside the cells and the column looks open-ended.
    LinkDrawBox(ImRect(LinkScreenX(g, x[static_cast<size_t>(r.col0)]), g.cells.Min.y,
                       LinkScreenX(g, x[static_cast<size_t>(r.col1 + 1)]), g.cells.Max.y + 10.0f),
                colour);
}

void DrawColumnLink(const Coordinate& r, AppCore::SheetStateBase* sheet, int colour)
{
    if (!sheet || !r.IsColumnRange())
        return;
    const std::vector<double>& x = sheet->ColumnPositions;
    // This overload does not trim: with 5 columns, a reference to columns 3..7 draws nothing,
    // whereas the worksheet version draws 3..4.
    if (!LinkHasPosition(x, r.col0 + 1) || !LinkHasPosition(x, r.col1 + 1))
        return;
    const LinkGrid g = LinkGridOf(*sheet);
    LinkDrawBox(ImRect(LinkScreenX(g, x[static_cast<size_t>(r.col0)]), g.cells.Min.y,
                       LinkScreenX(g, x[static_cast<size_t>(r.col1 + 1)]), g.cells.Max.y + 10.0f),
                colour);
}

void DrawRowLink(const Coordinate& reference, SheetStateDataWS* state, int colour)
{
    if (!state)
        return;
    const Coordinate r = reference.TrimToValidRowRange(0, state->RowCount - 1);
    const std::vector<double>& y = state->RowPositions;
    // Both rows need their lower edge stored, since the box ends at the position after row1.
    if (!r.IsRowRange() || r.row0 > r.row1 || !LinkHasPosition(y, r.row0 + 1) || !LinkHasPosition(y, r.row1 + 1))
        return;
    const LinkGrid g = LinkGridOf(*state);
    // The row counterpart of the column box: it spans the visible width, with the right border 10
    // pixels outside the cells.
    LinkDrawBox(ImRect(g.cells.Min.x, LinkScreenY(g, y[static_cast<size_t>(r.row0)]), g.cells.Max.x + 10.0f,
                       LinkScreenY(g, y[static_cast<size_t>(r.row1 + 1)])),
                colour);
}

} // namespace Blocks
