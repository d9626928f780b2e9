// The user-table pane's grid: geometry, the frame sequence, change
// highlights, headers, labels, cells, scroll bars, keyboard, copying and
// in-place cell editing.
#include "panes/chrome/DashAdmin.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/grid/SheetGridDraw.h"
#include "client/ServerConnect.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextKeys.h"

namespace AppCore {

namespace {

// Key codes as InputStateData::key carries them; DashKeyPressed and UpdateEvents compare against
// these.
constexpr int kKeyEscape = 256, kKeyEnter = 257, kKeyTab = 258, kKeyKpEnter = 335, kKeyA = 65, kKeyC = 67;
// Three change sets (edited cells, deleted rows, added rows), each with a fill drawn under the
// cells and a line colour for the outline drawn over them. DrawModSets picks one of the two per
// pass.
constexpr int kModFill = 0xFEF5E9, kModLine = 0xF29820;
constexpr int kDelFill = 0xF5E8EA, kDelLine = 0xB32D3F;
constexpr int kAddFill = 0xE6F6EF, kAddLine = 0x2AC883;

const UILib::InputStateData* DashInput() { return UILib::UILibIS; }

// Reacts to the down edge and not to the held state, so a key that stays down does not count as
// pressed on that account. Without an input state no key is pressed.
bool DashKeyPressed(int key)
{
    const UILib::InputStateData* in = DashInput();
    return in && in->keyState == UILib::UIEdgeDown && in->key == key;
}

// Counts decimal digits by repeated division: 12345 passes through 1234, 123, 12 and 1 and gives
// 5. Zero and negative numbers give 1. The result is a double because it goes straight into the
// label width formula.
double DashDigits(long n)
{
    double d = 1;
    for (long v = std::max(n, 0L); v >= 10; v /= 10)
        ++d;
    return d;
}

// Visible indexes of ascending edges for the view [start, start + size]: from
// the one before the first edge at or past start, up to the first edge past
// the view's end (count when none).
void DashVisibleSpan(const std::vector<double>& edges, long count, double start, double size, long& first,
                     long& last)
{
    // A table of count rows has count + 1 edges, the last being the content's end. The min keeps
    // the search inside the vector when it is shorter than that.
    const auto end = edges.begin() + std::min<long>(count + 1, long(edges.size()));
    // With edges 0, 20, 40, 60, 80, 100, start 30 and size 40, the first edge at or past 30 is
    // index 2, so first is 1; the first edge past 70 is index 4, so last is 4. Rows 1 to 3 touch
    // the view, which makes last exclusive for cells but the index of the closing grid line.
    first = std::max(long(std::lower_bound(edges.begin(), end, start) - edges.begin()) - 1, 0L);
    last = std::min(long(std::upper_bound(edges.begin(), end, start + size) - edges.begin()), count);
    // A negative size, from a pane smaller than its headers or labels, can put the end before the
    // start; the span then becomes empty instead of reversed.
    if (first > last)
        first = last;
}

// A resize zone of a column (or row) boundary: a press starts resizing, a
// hover shows the resize cursor. True when the pointer is in it.
bool DashResizeZone(DashAdmin& pane, const ImRect& zone, long boundary, bool columns)
{
    // No zone answers while a resize is already running, or while the scroll bars hold mouse focus
    // 74, which DrawScrollers sets, so a bar lying over a boundary wins.
    Blocks::FocusManager* fm = Blocks::FM();
    if (pane.ResizeCol >= 0 || pane.ResizeRow >= 0 || !fm || !fm->ClickOK(80) || fm->HasMFocus(74) ||
        !UILib::VecInBB({pane.MousePos.x, pane.MousePos.y}, zone))
        return false;
    // Without a press this is a hover and just claims the mouse focus. DrawColumnHeaders and
    // DrawRowLabels release that claim, under the same id and name, once no boundary is hit.
    if (!UILib::DragStart())
        fm->SetMFocus(columns ? 49 : 50, (columns ? "columnResize" : "rowResize") + pane.name);
    else if (columns)
        pane.SD_StartColResize(boundary);
    else
        pane.SD_StartRowResize(boundary);
    return true;
}

// A press in a header (or label) cell's click area selects its column (row),
// or extends the selection to it with Shift.
void DashStripPress(DashAdmin& pane, const ImRect& click, bool columns)
{
    // Shares its refusals with the resize zones and adds one: while a text input has the focus, a
    // press on a header or label does not change the selection.
    Blocks::FocusManager* fm = Blocks::FM();
    if (!UILib::DragStart() || !UILib::VecInBB({pane.MousePos.x, pane.MousePos.y}, click) || !fm ||
        !fm->ClickOK(80) || fm->HasMFocus(74) || fm->HasInputFocus())
        return;
    const bool shift = DashInput() && DashInput()->shiftDown;
    if (columns)
        shift ? pane.SD_ShiftClickCol() : pane.SD_StartColDrag();
    else
        shift ? pane.SD_ShiftClickRow() : pane.SD_StartRowDrag();
}

} // namespace

// ---- Geometry ----

double DashAdmin::GetRowHeights(long row)
{
    // Rows without a stored height get the default at the current zoom, the same 20 units that
    // RebuildRowGeometry gives to new rows.
    return row >= 0 && size_t(row) < RowHeights.size() ? RowHeights[size_t(row)] : 20.0 * ZoomScale;
}

double DashAdmin::GetRowLengths(long row)
{
    // The result is the offset of the row's top edge from the start of the content, not a width.
    // The index is clamped, so a row past the end gives the full content height and a negative one
    // gives 0.
    if (RowPositions.empty())
        return 0;
    return RowPositions[size_t(std::clamp<long>(row, 0, long(RowPositions.size()) - 1))];
}

void DashAdmin::RebuildColumnGeometry()
{
    // resize keeps the widths that exist, including those changed by dragging, and gives the
    // default to added columns alone. Positions are running sums with one extra entry: widths 150,
    // 150, 80 give 0, 150, 300, 380, so column i spans entries i and i + 1.
    ColumnWidths.resize(size_t(std::max(ColCount, 0L)), 150.0 * ZoomScale);
    ColumnPositions.assign(ColumnWidths.size() + 1, 0.0);
    for (size_t i = 0; i < ColumnWidths.size(); ++i)
        ColumnPositions[i + 1] = ColumnPositions[i] + ColumnWidths[i];
    HeaderHeight = 26.0 * ZoomScale;
    DimsDirty = true;
}

void DashAdmin::RebuildRowGeometry()
{
    // Must run after RowCount changes and before the next SyncDimensions, which reads
    // RowPositions[RowCount]; the extra entry made here is what keeps that index valid.
    RowHeights.resize(size_t(std::max(RowCount, 0L)), 20.0 * ZoomScale);
    RowPositions.assign(RowHeights.size() + 1, 0.0);
    for (size_t i = 0; i < RowHeights.size(); ++i)
        RowPositions[i + 1] = RowPositions[i] + RowHeights[i];
    // Up to four digits fit in 35 units and every further digit adds 7: 9,999 rows give 35, 10,000
    // give 42 and 100,000 give 49, all times the zoom.
    RowLabelWidth = (std::max(DashDigits(RowCount) - 4, 0.0) * 7 + 35) * ZoomScale;
    DimsDirty = true;
}

void DashAdmin::UpdateDimensions(float x, float y, float width, float height)
{
    // The rectangles are not computed here; the flag makes SyncDimensions derive them from the new
    // position and size on the next drawn frame.
    TUI_PaneBase::UpdateDimensions(x, y, width, height);
    DimsDirty = true;
}

void DashAdmin::UpdateZoom()
{
    // Kept because ZoomScale is overwritten below, and the ratio of new to old is what rescales
    // the stored sizes.
    const float before = ZoomScale;
    // The sheet zoom keys act on worksheets and data sheets only: the
    // selected tab counts as a data sheet for the call.
    int* selectedType = nullptr;
    int savedType = 0;
    if (ADIO && !ADIO->SavedSettings.SplitScreen && ADIO->SavedSettings.TIndex >= 0 &&
        size_t(ADIO->SavedSettings.TIndex) < ADIO->SavedSettings.TabTypes.size()) {
        // This pointer is used again after the zoom call to restore the type, so TabTypes must not
        // be resized in between.
        selectedType = &ADIO->SavedSettings.TabTypes[size_t(ADIO->SavedSettings.TIndex)];
        savedType = *selectedType;
        *selectedType = 1;
    }
    const bool changed = Blocks::UpdateSheetZoom();
    // Restored before the early return, so the borrowed type does not outlast the call whether or
    // not the zoom changed.
    if (selectedType)
        *selectedType = savedType;
    if (!changed)
        return;
    const Blocks::ZoomState& zoom = Blocks::Zoom();
    ZoomScale = zoom.SheetZoomRatio;
    LineScale = zoom.SheetLineScale;
    FontIndex = zoom.SheetFontIndex;
    FontScale = zoom.SheetFontScale;
    // Scaling by the ratio keeps the proportions of columns and rows that were resized by hand:
    // going from 1.0 to 1.5, a column of 80 becomes 120. A previous scale of 0 leaves the sizes
    // alone instead of dividing by it.
    const double f = before > 0 ? ZoomScale / before : 1.0;
    for (double& w : ColumnWidths)
        w *= f;
    for (double& h : RowHeights)
        h *= f;
    // The running sums, header height and label width still belong to the old zoom until both
    // rebuilds have run; they also mark the dimensions dirty for SyncDimensions, the next step of
    // the frame.
    RebuildColumnGeometry();
    RebuildRowGeometry();
    EditText.UpdateFormat(EditFormat());
}

void DashAdmin::SyncDimensions()
{
    // A running resize is advanced before the dirty check, so that what the drag changes can enter
    // this same frame's geometry.
    if (ResizeCol >= 0)
        SD_UpdateColResize();
    if (ResizeRow >= 0)
        SD_UpdateRowResize();
    // With neither rows nor columns the flag stays set, so the geometry is worked out as soon as
    // the table has some.
    if (!DimsDirty || (RowCount == 0 && ColCount == 0))
        return;
    ColRangeDirty = RowRangeDirty = true;
    PaneRect = UILib::GetBB(posX, posY, sizeX, sizeY);
    SheetRect = PaneRect;
    ViewWidth = sizeX - RowLabelWidth;
    ViewHeight = sizeY - HeaderHeight;
    CellRect = UILib::GetBB(posX + float(RowLabelWidth), posY + float(HeaderHeight), float(ViewWidth),
                            float(ViewHeight));
    ContentHeight = RowPositions.empty() ? 0 : RowPositions[size_t(RowCount)];
    ContentWidth = ColumnPositions.empty() ? 0 : ColumnPositions[size_t(ColCount)];
    // The bars are drawn inside CellRect, over the cells. They take nothing from the view size, so
    // whether one bar shows does not affect the other.
    HasVScroll = ContentHeight > ViewHeight;
    HasHScroll = ContentWidth > ViewWidth;
    // The part of the view that cells really cover. DrawSelection tests presses against it, so the
    // blank area past the last column or row starts no selection.
    CellsRect = UILib::GetBB(CellRect.Min.x, CellRect.Min.y, float(std::min(ContentWidth, ViewWidth)),
                             float(std::min(ContentHeight, ViewHeight)));
    DimsDirty = false;
}

void DashAdmin::UpdateViewDim()
{
    // Comes first because the spans below are computed from ScrollX and ScrollY.
    SD_ApplyScrollFractions();
    // The running sums ascend: a binary search finds what a scan from the
    // first row would, in the same time for 100 rows as for 100,000.
    if (RowRangeDirty && RowCount != 0) {
        // With rows 20 high, ScrollY 50 and a view 100 high, the first row is 2 and the last is 8:
        // cells are drawn for rows 2 to 7 and grid lines for boundaries 2 to 8.
        DashVisibleSpan(RowPositions, RowCount, ScrollY, ViewHeight, FirstVisibleRow, LastVisibleRow);
        RowRangeDirty = false;
    }
    if (ColRangeDirty && ColCount != 0) {
        DashVisibleSpan(ColumnPositions, ColCount, ScrollX, ViewWidth, FirstVisibleCol, LastVisibleCol);
        ColRangeDirty = false;
    }
}

// ---- Frame ----

void DashAdmin::DrawPane()
{
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    ImGui::Begin(name.c_str(), nullptr, 15);
    if (Loaded)
        DrawUI();
    // ImGui requires End after every Begin, whatever Begin returned, so this stays outside the
    // Loaded test.
    ImGui::End();
    FinishPane();
}

void DashAdmin::DrawUI()
{
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    MousePos = ImVec2(mouse.x, mouse.y);
    // An undo step can change the rows and texts, so it runs before geometry and drawing. When it
    // did something, UpdateEvents is skipped and the same key press is not handled twice.
    const bool undone = UpdateUndoManager();
    UpdateZoom();
    // Order matters: the zoom changes the sizes, this turns them into rectangles and marks the
    // ranges dirty, and UpdateViewDim then finds the visible rows and columns that all the drawing
    // below depends on.
    SyncDimensions();
    UpdateViewDim();
    UpdateFocus();
    if (!undone)
        UpdateEvents();
    // Painting order is stacking order: fills go under the grid lines and texts, while outlines
    // come after the cells so that no text covers them.
    DrawModBkgd();
    DrawColumnHeaders();
    DrawRowLabels();
    DrawCornerBox();
    DrawCells();
    DrawModOutline();
    DrawSelection();
    DrawScrollers();
    // Checked after DrawSelection because a press or drag there may have moved the active cell.
    // EnterCellEdit follows, so an edit requested by a double click or by Tab opens in the same
    // frame with the right text.
    if (ActiveCell != EditCell)
        LoadEditText();
    EnterCellEdit();
}

void DashAdmin::UpdateFocus()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    if (UILib::VecInBB({MousePos.x, MousePos.y}, PaneRect)) {
        if (UILib::DragStart() && fm->ClickOK(10))
            fm->SetFocus(PaneFocusType, name);
        if (fm->MouseOK(10))
            fm->SetMFocus(PaneFocusType, name);
    } else {
        fm->ClearMFocus(PaneFocusType, name);
    }
}

void DashAdmin::UpdateEvents()
{
    // While a cell is being edited its ending keys go first, and a true result stops here, so one
    // Enter does not move the active cell twice.
    if (IsEditing() && UpdateEditKeys())
        return;
    Blocks::FocusManager* fm = Blocks::FM();
    const UILib::InputStateData* in = DashInput();
    // Held back during an edit, so that Ctrl+A and Ctrl+C do not act on the grid while the user is
    // working on a cell's text.
    if (!IsEditing() && fm && in && fm->ClickOK(10) && in->ctrlDown && in->keyState == UILib::UIEdgeDown) {
        if (in->key == kKeyA) {
            SelectAll();
            return;
        }
        if (in->key == kKeyC) {
            CopySelection();
            return;
        }
    }
    NavigateByKey(false);
}

// ---- Drawing ----

// Every rectangle here is global, like the pane's own: lines and fades are
// drawn in their global forms, since the window-local ones would add the
// pane's position a second time.

void DashAdmin::RowBand(int64_t row, ImRect& band) const
{
    // Indexes the geometry unchecked: the row must lie within 0 to RowCount - 1, which the callers
    // test first. The band ends at the last column when the content is narrower than the view.
    const float y = CellRect.Min.y + float(RowPositions[size_t(row)] - ScrollY);
    const float width = float(HasHScroll ? ViewWidth : ContentWidth);
    band = UILib::GetBB(CellRect.Min.x, y, width, float(RowHeights[size_t(row)]));
}

void DashAdmin::DrawModBkgd() { DrawModSets(false); }

void DashAdmin::DrawModOutline() { DrawModSets(true); }

void DashAdmin::DrawModSets(bool outline)
{
    if (RowCount == 0 || ColCount == 0)
        return;
    const float s = LineScale;
    const auto mark = [&](const ImRect& box, int fill, int line) {
        if (outline)
            UILib::UIDrawBBOutline(box, line, 2 * s);
        else
            UILib::UIDrawBB(box, fill);
    };
    // Widened by one line scale on every side, so an outline lying on the border of the view is
    // not cut off exactly at it.
    ImGui::PushClipRect(ImVec2(CellRect.Min.x - s, CellRect.Min.y - s), ImVec2(CellRect.Max.x + s, CellRect.Max.y + s),
                        true);
    // The sets are painted in this order on purpose to be relied on: a deleted row's band comes
    // after its edited cells and so lies over their marks. Entries outside the view or the current
    // table are passed over.
    for (const auto& [key, text] : ModifiedCells)
        if (key.column >= FirstVisibleCol && key.column <= LastVisibleCol && key.row >= FirstVisibleRow &&
            key.row <= LastVisibleRow && key.column < ColCount && key.row < RowCount)
            mark(SD_ImRectFromCell({long(key.column), long(key.row)}, false), kModFill, kModLine);
    ImRect band;
    for (int64_t r : DeletedRows)
        if (r >= FirstVisibleRow && r <= LastVisibleRow && r < RowCount) {
            RowBand(r, band);
            mark(band, kDelFill, kDelLine);
        }
    // Rows from the loaded count onward are the added ones: with 100 loaded and 2 added, rows 100
    // and 101 are marked. Starting at the later of this and the first visible row avoids walking
    // hidden rows.
    for (long r = std::max<long>(FirstVisibleRow, long(LoadedRowCount())); r < LastVisibleRow && r < RowCount; ++r) {
        RowBand(r, band);
        mark(band, kAddFill, kAddLine);
    }
    ImGui::PopClipRect();
}

void DashAdmin::DrawColumnHeaders()
{
    if (ColCount == 0 || ColumnPositions.size() < size_t(ColCount) + 1)
        return;
    Blocks::FocusManager* fm = Blocks::FM();
    const ImRect h = UILib::GetBB(PaneRect.Min.x + float(RowLabelWidth), PaneRect.Min.y, float(ViewWidth),
                                  float(HeaderHeight));
    UILib::UIAddGlobalLine(h.Min.x, h.Max.y, h.Max.x, h.Max.y, GridLineColor, 1);
    // The clip reaches down to the bottom of the pane, not just the header, because the vertical
    // grid lines of the cell area are drawn in this loop too.
    ImGui::PushClipRect(h.Min, PaneRect.Max, true);
    bool zoneHit = false;
    // Runs over boundaries, one more than there are columns, so the right edge of the last column
    // gets its line and its resize zone. The header cell itself is drawn under the stricter test
    // further down.
    for (long i = FirstVisibleCol; i <= LastVisibleCol && i <= ColCount; ++i) {
        const float x = h.Min.x + float(ColumnPositions[size_t(i)] - ScrollX);
        if (HasVScroll) {
            UILib::UIAddGlobalLine(x, h.Min.y, x, h.Max.y + float(ViewHeight), GridLineColor, 1);
        } else {
            // When the rows end above the bottom of the view, the line is drawn in the normal
            // colour down to the last row and in the faded one below it.
            UILib::UIAddGlobalLine(x, h.Min.y, x, h.Max.y + float(ContentHeight), GridLineColor, 1);
            UILib::UIAddGlobalLine(x, h.Max.y + float(ContentHeight), x, h.Max.y + float(ViewHeight), GridFadeColor,
                                   1);
        }
        // Boundary 0 is skipped because no column lies to its left. After one hit the remaining
        // zones are not tried, so where narrow columns make zones overlap, a single resize starts.
        if (i > 0 && !zoneHit)
            zoneHit = DashResizeZone(*this, UILib::GetBB(x - 5, h.Min.y, 10, h.GetHeight()), i, true);
        if (i < LastVisibleCol && i < ColCount) {
            const float w = float(ColumnWidths[size_t(i)]);
            const ImRect cell = UILib::GetBB(x, h.Min.y, w, float(HeaderHeight));
            UILib::UIDrawMultiColorBB(cell, {0xF3F3F3, 0xF3F3F3, 0xF3F3F3, 0xF3F3F3}, {1.0f, 1.0f, 0.0f, 0.0f});
            UILib::UIDrawAlphaBB(cell, 0x5F9B98, 0.08f);
            UILib::UIAddTextWithFontBB(cell, size_t(i) < ColumnNames.size() ? ColumnNames[size_t(i)] : "", 0x000000,
                                       Blocks::GridFont(FontIndex), {0.5f, 0.5f}, FontScale);
            ImRect click = cell;
            // The 5 pixels cut from each side are the halves of the neighbouring resize zones, so
            // a press there resizes and does not select. A column of 150 keeps 140 clickable; one
            // under 10 is left whole, since cutting it would turn the rectangle inside out.
            if (w >= 10) {
                click.Min.x += 5;
                click.Max.x -= 5;
            }
            DashStripPress(*this, click, true);
        }
    }
    if (!zoneHit && fm)
        fm->ClearMFocus(49, "columnResize" + name);
    ImGui::PopClipRect();
}

void DashAdmin::DrawRowLabels()
{
    if (RowPositions.size() < size_t(RowCount) + 1)
        return;
    Blocks::FocusManager* fm = Blocks::FM();
    const ImRect l = UILib::GetBB(PaneRect.Min.x, PaneRect.Min.y + float(HeaderHeight), float(RowLabelWidth),
                                  float(ViewHeight));
    UILib::UIAddGlobalLine(l.Max.x, l.Min.y, l.Max.x, l.Max.y, GridLineColor, 1);
    ImGui::PushClipRect(l.Min, PaneRect.Max, true);
    bool zoneHit = false;
    // Like the header loop, this visits boundaries up to and including RowCount, and draws the
    // horizontal grid lines across the cells as well as the labels.
    for (long i = FirstVisibleRow; RowCount > 0 && i <= LastVisibleRow && i <= RowCount; ++i) {
        const float y = l.Min.y + float(RowPositions[size_t(i)] - ScrollY);
        if (HasHScroll) {
            UILib::UIAddGlobalLine(l.Min.x, y, l.Max.x + float(ViewWidth), y, GridLineColor, 1);
        } else {
            UILib::UIAddGlobalLine(l.Min.x, y, l.Max.x + float(ContentWidth), y, GridLineColor, 1);
            UILib::UIAddGlobalLine(l.Max.x + float(ContentWidth), y, l.Max.x + float(ViewWidth), y, GridFadeColor,
                                   1);
        }
        if (i > 0 && !zoneHit)
            zoneHit = DashResizeZone(*this, UILib::GetBB(l.Min.x, y - 5, l.GetWidth(), 10), i, false);
        if (i < LastVisibleRow && i < RowCount) {
            const float rh = float(RowHeights[size_t(i)]);
            const ImRect label = UILib::GetBB(l.Min.x, y, float(RowLabelWidth), rh);
            Blocks::GridRowLabel(label, i, 0x000000, Blocks::GridFont(FontIndex), FontScale);
            ImRect click = label;
            if (rh >= 10) {
                click.Min.y += 5;
                click.Max.y -= 5;
            }
            DashStripPress(*this, click, false);
        }
    }
    if (!zoneHit && fm)
        fm->ClearMFocus(50, "rowResize" + name);
    ImGui::PopClipRect();
}

void DashAdmin::DrawCornerBox()
{
    Blocks::GridCornerBox(UILib::GetBB(PaneRect.Min.x, PaneRect.Min.y, float(RowLabelWidth), float(HeaderHeight)),
                          0.08f);
}

bool DashAdmin::ViewerSeesEmptyPassword(int64_t row) const
{
    const int rights = TableRights();
    // An empty password in row 0 is disclosed to user id 0, or to -1 when there is no server;
    // other users see the mask there whatever their rights.
    const bool rowOK = row != 0 || UserId() < 1;
    // The edit right covers all rows, the add right just the added ones: with 100 loaded rows, a
    // viewer with the add right alone sees NULL in row 100 but the mask in row 99.
    return rowOK && ((rights & ServerUser::kAccessEditRows) ||
                      ((rights & ServerUser::kAccessAddRows) && row >= LoadedRowCount()));
}

bool DashAdmin::ShownText(int64_t c, int64_t r, std::string& text)
{
    if (c == kPasswordColumn) {
        if (!Loaded || r < 0 || r >= RowCount)
            return false;
        // The stored value is never copied into text. The mask has a fixed length, so it tells
        // nothing about the password, and a viewer who may not know that it is empty gets the mask
        // as well.
        text = PwdIsNull(r) && ViewerSeesEmptyPassword(r) ? "NULL" : kPasswordMask;
        return true;
    }
    return GetCell(c, r, text);
}

void DashAdmin::DrawCells()
{
    if (RowCount == 0 || ColCount == 0)
        return;
    ImGui::PushClipRect(CellRect.Min, CellRect.Max, true);
    const int font = Blocks::GridFont(FontIndex);
    for (long c = FirstVisibleCol; c < LastVisibleCol && c < ColCount; ++c) {
        // Grey marks the columns that MayEdit refuses for everyone; keep the two lists the same.
        const int colour = c == 0 || c == 8 || c == 9 ? 0x898989 : 0x000000;
        for (long r = FirstVisibleRow; r < LastVisibleRow && r < RowCount; ++r) {
            // The cell being edited is left out here because EditText paints its own text there
            // after the loops.
            if (IsEditing() && ActiveCell[0] == c && ActiveCell[1] == r)
                continue;
            if (!ShownText(c, r, CellText))
                continue;
            const ImRect box = UILib::GetBB(CellRect.Min.x + float(ColumnPositions[size_t(c)] - ScrollX) + 5,
                                            CellRect.Min.y + float(RowPositions[size_t(r)] - ScrollY),
                                            float(ColumnWidths[size_t(c)] - 10), float(RowHeights[size_t(r)]));
            // Nested in the cell area's clip, so a long text ends at its column's padding and does
            // not run into the next cell.
            ImGui::PushClipRect(box.Min, box.Max, true);
            UILib::UIAddTextWithFontBB(box, CellText, colour, font, {0.0f, 0.5f}, FontScale);
            ImGui::PopClipRect();
        }
    }
    if (IsEditing() && SD_HasActiveCell()) {
        ImRect box = SD_GetActiveCellImRect();
        box.Min.x += 5;
        box.Max.x -= 5;
        // Set again on every frame, since scrolling, zooming or resizing may have moved the cell
        // since the edit began.
        EditText.UpdateRect(box);
        EditText.Draw(box, box);
    }
    ImGui::PopClipRect();
}

void DashAdmin::DrawSelection()
{
    // A running drag is followed wherever the pointer goes; a new press is considered only when
    // none of the three is active.
    if (DragMode == 0)
        SD_UpdateSelDrag();
    else if (DragMode == 1)
        SD_UpdateColDrag();
    else if (DragMode == 2)
        SD_UpdateRowDrag();
    else if (UILib::VecInBB({MousePos.x, MousePos.y}, CellsRect)) {
        Blocks::FocusManager* fm = Blocks::FM();
        const bool pressOK = fm && fm->ClickOK(80) && !fm->HasMFocus(74) && !fm->HasInputFocus();
        // Tested before the plain press, so a double click opens an edit instead of starting a
        // selection drag.
        if (UILib::DoubleClicked() && pressOK) {
            const SDCell cell = SD_GPosToCord(MousePos);
            SD_ResetSel();
            SD_SetActiveCell(cell);
            CellSelections = {{cell[0], cell[1], cell[0], cell[1]}};
            SelKind = 0;
            SelAnchor = cell;
            EditRequested = true;
            // Consumed here so that nothing later in the frame acts on the same double click.
            if (UILib::UILibIS)
                UILib::UILibIS->doubleClicked = false;
        } else if (UILib::DragStart() && SD_SelectionOK()) {
            if (DashInput() && DashInput()->shiftDown)
                SD_ShiftClickSel();
            else
                SD_StartSelDrag();
        }
    }
    if (SD_HasActiveCell() && RowCount > 0)
        SD_DrawSelection();
}

void DashAdmin::DrawScrollers()
{
    const UILib::InputStateData* in = DashInput();
    ScrollHover = UILib::VecInBB({MousePos.x, MousePos.y}, PaneRect) && in && !in->ctrlDown;
    // A bar that is being dragged keeps working after the pointer has left the pane. A true
    // ScrollHover also implies that the input state exists, which the wheel code below relies on.
    if (!ScrollHover && !HScrollDrag && !VScrollDrag)
        return;
    Blocks::FocusManager* fm = Blocks::FM();
    const bool disabled = !fm || !fm->ClickOK(80);
    int vState = 0, hState = 0;
    // The bar writes the scroll fraction through the pointer; UpdateViewDim applies it on the next
    // frame. When both bars show, each gives up the corner where they would cross.
    if (HasVScroll && ADIO)
        UILib::UIAddScrollerV(CellRect.Max.x - ScrollBarSize, CellRect.Min.y, ScrollBarSize,
                              CellRect.GetHeight() - (HasHScroll ? ScrollBarSize : 0), float(ContentHeight),
                              &ScrollFracY, &VScrollDrag, ADIO->Scrollers[1], &vState, disabled);
    if (HasHScroll && ADIO)
        UILib::UIAddScrollerH(CellRect.Min.x, CellRect.Max.y - ScrollBarSize,
                              CellRect.GetWidth() - (HasVScroll ? ScrollBarSize : 0), ScrollBarSize,
                              float(ContentWidth), &ScrollFracX, &HScrollDrag, ADIO->Scrollers[1], &hState, disabled);
    VScrollState = vState;
    HScrollState = hState;
    if (fm) {
        const auto held = [](int s) { return s == 1 || s == 2 || s == 3; };
        // A held bar takes the focus, a hovered one just mouse focus 74, which makes header
        // presses, resize zones and double clicks hold back. In other states both claims are
        // released.
        if (held(vState) || held(hState))
            fm->SetFocus(65, name);
        else if (vState == 5 || hState == 5)
            fm->SetMFocus(74, name);
        else {
            fm->ClearMFocus(74, name);
            fm->RevertToPane(65, name);
        }
    }
    if (!ScrollHover || !UILib::UILibIS || UILib::UILibIS->wheel == 0)
        return;
    const float w = UILib::UILibIS->wheel;
    // The wheel moves a fraction, so the step is divided by the scroll range: with MaxScrollX
    // 4500, one unit is 150 / 4500 * 3 = 0.1. The test for a positive range prevents a division by
    // zero, and clearing the wheel marks it as used.
    if (in->shiftDown && HasHScroll && MaxScrollX > 0) {
        ScrollFracX = std::clamp(ScrollFracX + w * (150.0 / MaxScrollX) * -3, 0.0, 1.0);
        UILib::UILibIS->wheel = 0;
    } else if (!in->shiftDown && HasVScroll && MaxScrollY > 0) {
        ScrollFracY = std::clamp(ScrollFracY + w * (20.0 / MaxScrollY) * -3, 0.0, 1.0);
        UILib::UILibIS->wheel = 0;
    }
}

// ---- Selection ----

bool DashAdmin::NavigateByKey(bool startEdit)
{
    Blocks::FocusManager* fm = Blocks::FM();
    if ((fm && fm->HasInputFocus()) || RowCount == 0 || ColCount == 0)
        return false;
    const int d = UILib::UIGetKeyDirection();
    if (d == -1)
        return false;
    const UILib::InputStateData* in = DashInput();
    const bool shift = in && in->shiftDown, alt = in && in->altDown;
    SDCell target = ActiveCell;
    const long page = long(std::floor(ViewHeight / 20.0));
    switch (d) {
    case 0: ++target[0]; break;
    case 1: --target[0]; break;
    case 2: ++target[1]; break;
    case 3: --target[1]; break;
    case 4: target[1] -= page; break;
    case 5: target[1] += page; break;
    case -5:
        // Shift reverses the direction. With Alt the target stays where it is, but the code below
        // still reduces the selection to that single cell.
        if (!alt)
            target[1] += shift ? -1 : 1;
        break;
    case -4: target[0] += shift ? -1 : 1; break;
    default: return false;
    }
    SD_ResetSel();
    // The step above may have gone past an edge of the table, so the target is clipped before it
    // becomes the active cell.
    SD_ClipCoord(target);
    SD_SetActiveCell(target);
    CellSelections = {{target[0], target[1], target[0], target[1]}};
    SelKind = 0;
    SelAnchor = target;
    SD_ScrollToTargetCell(target);
    if (ActiveCell != EditCell)
        LoadEditText();
    if (startEdit)
        EditRequested = true;
    return true;
}

std::string DashAdmin::CopyRectText(SDRect rect, bool withHeaders)
{
    SD_OrderRect(rect);
    // Rows are limited to the table; reversed corners have been put in order just before, so the
    // loops can count upward.
    rect[3] = std::min<long>(rect[3], RowCount - 1);
    rect[1] = std::max<long>(rect[1], 0);
    std::string text;
    text.reserve(size_t(std::max<long>((rect[2] - rect[0] + 1) * (rect[3] - rect[1] + 1), 0)) * 16);
    if (withHeaders && size_t(rect[2]) < ColumnNames.size() && !ColumnNames[size_t(rect[2])].empty()) {
        for (long c = rect[0]; c <= rect[2]; ++c) {
            if (c > rect[0])
                text += '\t';
            if (c >= 0 && size_t(c) < ColumnNames.size())
                text += ColumnNames[size_t(c)];
        }
        text += '\n';
    }
    std::string cell;
    for (long r = rect[1]; r <= rect[3]; ++r) {
        for (long c = rect[0]; c <= rect[2]; ++c) {
            if (c > rect[0])
                text += '\t';
            // A cell that gives no text still gets its tab, so the columns stay aligned when
            // pasted.
            if (GetCell(c, r, cell))
                text += cell;
        }
        text += '\n';
    }
    // Takes off one newline, the one after the last row: a 2 by 2 block becomes a, tab, b,
    // newline, c, tab, d.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool DashAdmin::CopySelection()
{
    // Whole-column, whole-row and multiple selections are refused, and the clipboard then keeps
    // what it had.
    if (CellSelections.size() != 1 || !ColSelections.empty() || !RowSelections.empty() || RowCount == 0)
        return false;
    UILib::UISetClipboard(CopyRectText(CellSelections[0], false));
    return true;
}

void DashAdmin::SelectAll()
{
    SD_ResetSel();
    CellSelections = {{0, 0, ColCount - 1, RowCount - 1}};
    if (!SD_HasActiveCell())
        SD_SetActiveCell({0, 0});
}

// ---- Cell editing ----

bool DashAdmin::MayEdit(int64_t c, int64_t r) const
{
    if (LockEdit || c == 0 || c == 8 || c == 9 || c < 0 || r < 0 || c >= ColCount || r >= RowCount)
        return false;
    // Row 0 ignores the access bits: user id 0 alone may edit it, and there just columns 1, 2, 3
    // and the password.
    if (r == 0)
        return UserId() == 0 && (c == 1 || c == 2 || c == 3 || c == kPasswordColumn);
    const int rights = TableRights();
    return (rights & ServerUser::kAccessEditRows) || ((rights & ServerUser::kAccessAddRows) && r >= LoadedRowCount());
}

void DashAdmin::LoadEditText()
{
    // Must not commit: ActiveCell is already the new cell, and ProcessCellExit writes to
    // ActiveCell, so the old cell's typing would land in the wrong place.
    if (IsEditing())
        ProcessCellExit(false);
    // Recorded even when there is no active cell; otherwise DrawUI would see a difference and call
    // this again on every frame.
    EditCell = ActiveCell;
    if (!SD_HasActiveCell())
        return;
    // The editor for a password starts empty instead of showing the present one, and
    // ProcessCellExit takes an empty entry to mean no change.
    if (ActiveCell[0] == kPasswordColumn)
        EditText.Set(std::string());
    else if (GetCell(ActiveCell[0], ActiveCell[1], CellText))
        EditText.Set(CellText);
    else
        EditText.Set(std::string());
}

void DashAdmin::EnterCellEdit()
{
    if (!EditRequested)
        return;
    // Cleared before the checks, so a refused request does not stay pending and open some other
    // cell later.
    EditRequested = false;
    if (!SD_HasActiveCell() || !MayEdit(ActiveCell[0], ActiveCell[1]))
        return;
    if (ActiveCell != EditCell)
        LoadEditText();
    ImRect box = SD_GetActiveCellImRect();
    box.Min.x += 5;
    box.Max.x -= 5;
    // Only the displayed characters are replaced; GetText still returns what was typed, and that
    // is what a commit uses. It is set on every entry because the one editor serves all columns.
    EditText.DispChar = ActiveCell[0] == kPasswordColumn ? [](unsigned char) -> unsigned char { return '*'; }
                                                         : [](unsigned char c) -> unsigned char { return c; };
    EditText.UpdateFormat(EditFormat());
    EditText.UpdateRect(box);
    // Format and rectangle are set first, since the caret is placed from the mouse position
    // against that layout.
    EditText.SetCaretFromPos({MousePos.x, MousePos.y});
    EditText.SetFocus(true);
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->SetFocus(15, name);
    if (UILib::UILibIS)
        UILib::UILibIS->clearKeyEvents = true;
}

void DashAdmin::ProcessCellExit(bool commit)
{
    if (!IsEditing())
        return;
    if (commit && SD_HasActiveCell() && GetCell(ActiveCell[0], ActiveCell[1], CellText)) {
        const int64_t c = ActiveCell[0], r = ActiveCell[1];
        // Copied by value, because the closures below stay in the undo history long after the
        // editor holds another cell's text.
        const std::string typed = EditText.GetText();
        std::string before = CellText;
        bool record = true;
        if (c == kPasswordColumn) {
            // Undo must restore the real previous value, so it is taken from the pending text, or
            // from the loaded table when nothing is pending, and not from the text GetCell gave.
            record = !typed.empty();
            if (!PendingText(c, r, before))
                UserTable.ToString(c, r, before);
        }
        // Both directions go through ExecCellChange: changing Ann to Bob stores one closure that
        // writes Bob and one that writes Ann. Capturing this is bounded by the history being a
        // member of the same pane.
        if (record)
            UndoHistory.Exec({[this, c, r, typed] { ExecCellChange(c, r, typed); },
                              [this, c, r, before] { ExecCellChange(c, r, before); }});
    }
    EditText.SetFocus(false);
    // The keyboard goes back to this pane, not to the sheet pane behind it.
    if (Blocks::FocusManager* fm = Blocks::FM(); fm && fm->HasFocus(15, name))
        fm->SetFocus(PaneFocusType, name);
}

bool DashAdmin::UpdateEditKeys()
{
    // A press outside the cell discards the typing. This runs before DrawSelection, so the same
    // press can go on to select another cell.
    if (UILib::DragStart() && !UILib::VecInBB({MousePos.x, MousePos.y}, SD_GetActiveCellImRect())) {
        ProcessCellExit(false);
        return true;
    }
    if (DashKeyPressed(kKeyEscape)) {
        ProcessCellExit(false);
        return true;
    }
    if (DashKeyPressed(kKeyEnter) || DashKeyPressed(kKeyKpEnter)) {
        // The commit comes first for two reasons: it writes to the cell that is still active, and
        // it gives back the input focus, without which NavigateByKey would refuse to move.
        ProcessCellExit(true);
        NavigateByKey(false);
        return true;
    }
    if (DashKeyPressed(kKeyTab)) {
        ProcessCellExit(true);
        // The true asks for an edit of the next cell, which EnterCellEdit opens at the end of this
        // frame if MayEdit allows it.
        NavigateByKey(true);
        return true;
    }
    return false;
}

} // namespace AppCore
