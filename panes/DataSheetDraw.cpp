// The data sheet pane's frame: layout and visible ranges, mouse and key
// events, and the drawing of headers, row labels, cells, selection and
// scrollers. Only visible rows and columns are visited.
#include "panes/DataSheet.h"

#include <algorithm>
#include <cmath>

#include "app/user_AppDataIO.h"
#include "interaction/Block_ZoomManager.h"
#include "interaction/ChartInput.h"
#include "interaction/FocusManager.h"
#include "interaction/InteractionLayer.h"
#include "panes/CellInput.h"
#include "sheets/DataSConfig.h"
#include "ui/core/UIGeometry.h"
#include "ui/core/UIInput.h"
#include "ui/core/UILibContext.h"
#include "ui/core/UILibText.h"
#include "ui/core/UIScrollers.h"
#include "ui/core/UIShapes.h"
#include "ui/text/UITextInput.h"

namespace AppCore {

namespace {

constexpr int kDataSheetKeyC = 67, kDataSheetKeyX = 88;

// An index past the loaded fonts falls back to font 0, so a missing face still draws text.
int DataSheetFont(int font) { return font < ImGui::GetIO().Fonts->Fonts.Size ? font : 0; }

// A horizontal or vertical line one pixel wide, in global coordinates.
void DataSheetLine(float x0, float y0, float x1, float y1, int colour)
{
    // Equal coordinates are widened to one pixel: a line from (0, 20) to (500, 20) becomes the box
    // (0, 20) to (500, 21).
    UILib::UIDrawBB(ImRect(x0, y0, std::max(x1, x0 + 1), std::max(y1, y0 + 1)), colour);
}

} // namespace

void DataSheet::DrawPane()
{
    if (!Config)
        return;
    Blocks::FocusManager* fm = Blocks::FM();
    // The pane also counts as current while it is the last pane used, so its stronger colours stay
    // when the focus is held by something other than a pane.
    IsCurrentPane = fm && (fm->HasFocus(FocusType, name) || fm->GetLastPaneName() == name);
    isActive = IsCurrentPane;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    MousePos = ImVec2(mouse.x, mouse.y);
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    ImGui::Begin(name.c_str(), nullptr, 15);
    UILib::UIDrawBB(ImRect(posX, posY, posX + sizeX, posY + sizeY), 0xFFFFFF);
    // Worked out before the sheet is drawn, because the header and row label handling ignores
    // presses over the close box.
    OverCloseBox = OverSPaneX({0, 0});
    if (ColCount > 0)
        DrawSheet();
    else
        DrawEmptySheet();
    // Drawn after the sheet so that it lies on top of it.
    DrawSPaneExit({0, 0});
    ImGui::End();
    FinishPane();
}

void DataSheet::SyncDimensions()
{
    SD_UpdateZoom();
    IDE_BarDim();
    Cout_BarDim();
    // The table keeps at least its header row between the two bars.
    IDEHeight = std::clamp(IDEHeight, 0.0f, std::max(0.0f, sizeY - float(HeaderHeight)));
    // The upper bar is clamped first and this one gets what is left. With a pane 300 high and a
    // header of 30, an upper bar of 200 leaves at most 70 here.
    COutHeight = std::clamp(COutHeight, 0.0f, std::max(0.0f, sizeY - IDEHeight - float(HeaderHeight)));
    // With neither rows nor columns the dirty flag stays set, so the rectangles are laid out as
    // soon as the sheet has content.
    if (!LayoutDirty || (RowCount == 0 && ColCount == 0))
        return;
    ViewWidth = std::max(0.0, sizeX - RowLabelWidth);
    ViewHeight = std::max(0.0, sizeY - IDEHeight - COutHeight - HeaderHeight);
    // Three nested areas: SheetRect is everything between the bars, CellRect only the cells, and
    // GridRect the cells with the column header but without the row labels.
    SheetRect = ImRect(posX, posY + IDEHeight, posX + sizeX, posY + sizeY - COutHeight);
    CellRect = UILib::GetBB(posX + float(RowLabelWidth), posY + IDEHeight + float(HeaderHeight), float(ViewWidth),
                            float(ViewHeight));
    GridRect = UILib::GetBB(posX + float(RowLabelWidth), posY + IDEHeight, float(ViewWidth),
                            float(HeaderHeight + ViewHeight));
    // The visible rows and columns depend on the view size, so both ranges have to be found again.
    ColRangeDirty = RowRangeDirty = true;
    LayoutDirty = false;
}

void DataSheet::UpdateViewDim()
{
    // Resizing runs first because it changes the column widths and row heights from which the
    // content size below is taken.
    GetColumnDim();
    GetRowDim();
    ContentHeight = double(RowCount) * RowHeight + ExtraHeight;
    ContentWidth = (ColumnPositions.empty() ? 0.0 : ColumnPositions.back()) + ExtraWidth;
    HasVScroll = ContentHeight > ViewHeight;
    HasHScroll = ContentWidth > ViewWidth;
    if (HasVScroll) {
        // The fraction is the scroll position that is kept, and the pixel offset is derived from
        // it. Content 2000 high in a view of 500 gives a maximum of 1500, so a fraction of 0.5
        // scrolls by 750.
        if (ScrollFracY != PrevScrollFracY) {
            RowRangeDirty = true;
            PrevScrollFracY = ScrollFracY;
        }
        MaxScrollY = ContentHeight - ViewHeight;
        ScrollY = ScrollFracY * MaxScrollY;
    } else {
        // Everything fits, so the offset is zero; the row range is marked dirty only if the view
        // was scrolled before.
        MaxScrollY = ScrollY = 0;
        RowRangeDirty = RowRangeDirty || PrevScrollFracY != 0;
        PrevScrollFracY = 0;
    }
    if (HasHScroll) {
        if (ScrollFracX != PrevScrollFracX) {
            ColRangeDirty = true;
            PrevScrollFracX = ScrollFracX;
        }
        MaxScrollX = ContentWidth - ViewWidth;
        ScrollX = ScrollFracX * MaxScrollX;
    } else {
        MaxScrollX = ScrollX = 0;
    }
    SD_GetStartEndRowI();
    SD_GetStartEndColI();
    UpdateTileCords();
    // Extra width beyond the base amount is given back once LastVisibleCol is below ColCount, and
    // the fraction is recomputed to keep ScrollX. Example: content 2000 with 300 extra, base 100
    // and a view of 800 drops to 1800 with a maximum of 1000, so an offset of 400 moves from
    // fraction 0.333 to 0.4.
    if (ColCount > 0 && LastVisibleCol < ColCount && ExtraWidth != BaseExtraWidth) {
        ContentWidth += BaseExtraWidth - ExtraWidth;
        ExtraWidth = BaseExtraWidth;
        MaxScrollX = ContentWidth - ViewWidth;
        ScrollFracX = MaxScrollX > 0 ? std::clamp(ScrollX / MaxScrollX, 0.0, 1.0) : 0.0;
        SyncToConfig();
    }
}

void DataSheet::GetColumnDim()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (ColCount <= 0 || !fm)
        return;
    const std::string resizeName = SlotName("columnResize");
    // A running resize takes precedence over any new press. The config is written once, when the
    // button is released, not during the drag.
    if (ResizeCol >= 0) {
        if (UILib::MouseDown()) {
            SD_UpdateColResize();
        } else {
            ResizeCol = -1;
            fm->RevertToPane(59, resizeName);
            SyncToConfig();
        }
    } else if (fm->ClickOK(80) && !OverCloseBox &&
               UILib::VecInBB({MousePos.x, MousePos.y},
                              UILib::GetBB(SheetRect.Min.x + float(RowLabelWidth), SheetRect.Min.y, float(ViewWidth),
                                           float(HeaderHeight)))) {
        bool onBox = false;
        for (size_t i = 0; i < ColDragBoxes.size(); ++i) {
            if (!UILib::VecInBB({MousePos.x, MousePos.y}, ColDragBoxes[i]))
                continue;
            onBox = true;
            if (UILib::DoubleClicked()) {
                // The box's entry is one past the column to fit: an entry of 3 fits column 2. The
                // fit itself is done further down.
                FitCol = int32_t(ColDragCols[i] - 1);
                // Cleared so that nothing later in the frame takes the same double click.
                UILib::UILibIS->doubleClicked = false;
            } else if (UILib::DragStart()) {
                SD_StartColResize(ColDragCols[i]);
                fm->SetFocus(59, resizeName);
            }
            if (!UILib::MouseDown())
                fm->SetMFocus(49, resizeName);
            break;
        }
        // A press that starts a column move or opens the filter pop-up does not select.
        if (!onBox && UILib::DragStart() && fm->MouseOK(10) && EditCol < 0 && MoveReadyColumn() < 0 &&
            !OverLetterBox()) {
            if (UILib::UILibIS->shiftDown)
                SD_ShiftClickCol();
            else
                SD_StartColDrag();
        }
        if (!onBox)
            fm->ClearMFocus(49, resizeName);
    }
    // If the column is part of the selection, all the selected columns are fitted, each to its own
    // content.
    if (FitCol >= 0 && size_t(FitCol) < ColumnWidths.size()) {
        std::vector<long> fit{FitCol};
        if (SD_ColInSelection(FitCol))
            fit = SD_GetSelCols(true);
        // Widths are indexed by shown position but the content is read by stored column, hence
        // StoredColumn. The fitted width is unzoomed and is scaled here.
        for (long e : fit)
            if (e >= 0 && size_t(e) < ColumnWidths.size())
                ColumnWidths[size_t(e)] = ZoomScale * FitColumnToContent(StoredColumn(e));
        const double oldContent = ContentWidth;
        SD_UpdateColumnLengths();
        const double d = oldContent - (ColumnPositions.back() + ExtraWidth);
        // When the columns shrink, the lost width is added to the extra space at the right.
        // Columns that get 100 narrower leave the content as wide as it was.
        if (d > 0) {
            ExtraWidth += d;
            ScrollFracX = MaxScrollX + d > 0 ? std::clamp(ScrollX / (MaxScrollX + d), 0.0, 1.0) : 0.0;
        }
        SyncToConfig();
        ColRangeDirty = true;
        // Reset so that the fit runs once for each request.
        FitCol = -1;
    }
}

void DataSheet::GetRowDim()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    const std::string rowName = SlotName("rowResize"), headName = SlotName("headRowResize");
    // ResizeRow is -1 when idle, above 0 while a row border is dragged, and 0 for the header's
    // height. Zero is free for the header because row 0 gets no drag box.
    if (ResizeRow == -1) {
        if (!fm->ClickOK(80) || OverCloseBox)
            return;
        // A strip of 6 pixels centred on the header's lower edge; the label area starts where it
        // ends, so the two never overlap.
        const ImRect head = UILib::GetBB(SheetRect.Min.x, SheetRect.Min.y + float(HeaderHeight) - 3,
                                         float(ViewWidth + RowLabelWidth), 6);
        const ImRect labels = UILib::GetBB(SheetRect.Min.x, head.Max.y, float(RowLabelWidth), float(ViewHeight));
        const glm::vec2 m{MousePos.x, MousePos.y};
        if (UILib::VecInBB(m, labels)) {
            // These boxes were filled by DrawRowLabels in an earlier frame, since labels are drawn
            // after this runs.
            for (size_t i = 0; i < RowDragBoxes.size(); ++i) {
                if (!UILib::VecInBB(m, RowDragBoxes[i]))
                    continue;
                if (UILib::DragStart()) {
                    SD_StartRowResize(RowDragRows[i]);
                    fm->SetFocus(60, rowName);
                }
                if (!UILib::MouseDown())
                    fm->SetMFocus(50, rowName);
                // Leaves before the ClearMFocus at the end, which would otherwise drop the hover
                // mark just set.
                return;
            }
            if (UILib::DragStart()) {
                if (UILib::UILibIS->shiftDown)
                    SD_ShiftClickRow();
                else
                    SD_StartRowDrag();
            }
        } else if (UILib::VecInBB(m, head)) {
            if (UILib::DragStart()) {
                SD_StartHeaderRowResize();
                fm->SetFocus(60, headName);
            }
            // Uses the row name for the header strip as well, because that is the name the closing
            // ClearMFocus releases.
            if (!UILib::MouseDown())
                fm->SetMFocus(50, rowName);
            return;
        }
    } else if (ResizeRow > 0) {
        if (UILib::MouseDown()) {
            SD_UpdateRowResize();
        } else {
            ResizeRow = -1;
            fm->RevertToPane(60, rowName);
            SyncToConfig();
        }
    } else {
        if (UILib::MouseDown()) {
            SD_UpdateHeaderRowResize();
        } else {
            ResizeRow = -1;
            fm->RevertToPane(60, headName);
            SyncToConfig();
        }
    }
    fm->ClearMFocus(50, rowName);
}

// Gives an unzoomed width between 30 and 1000. Unlinked sheets, unknown columns and the types that
// DrawContent draws as media get a fixed 150. Only the first 1000 rows are measured, so a longer
// text further down can still be cut off.
double DataSheet::FitColumnToContent(int64_t column)
{
    if (!Linked || column < 0 || uint64_t(column) >= Frad.NbCols ||
        (size_t(column) < SpanTypes.size() && (SpanTypes[size_t(column)] == 7 || SpanTypes[size_t(column)] == 10 ||
                                               SpanTypes[size_t(column)] == 11)))
        return 150;
    float widest = 0;
    const uint64_t rows = std::min<uint64_t>(Frad.NbRows, 1000);
    std::string text;
    for (uint64_t r = 0; r < rows; ++r) {
        int colour = 0;
        Frad.GetFormattedCell(r, uint64_t(column), text, colour);
        widest = std::max(widest, UILib::UIGetTextDim(text, 0).x);
    }
    // The measured text is divided by a whole factor from the row height. A text 200 wide gives
    // 220 at row height 20 (factor 1) and 120 at row height 40 (factor 2).
    const double s = std::floor((Config ? Config->RowHeight : 20.0) / 17.0);
    // Row heights below 17 give a factor of 0, which must not be divided by; any text then takes
    // the upper limit and an empty column the lower one.
    if (s <= 0)
        return widest > 0 ? 1000 : 30;
    return std::clamp(widest / s + 20, 30.0, 1000.0);
}

void DataSheet::UpdateFocusAndEvents()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    const glm::vec2 m{MousePos.x, MousePos.y};
    // The wheel needs only the mouse over the sheet, while the keys below need the pane to hold
    // the focus.
    if (UILib::VecInBB(m, SheetRect) && fm->MouseOK(10) && UILib::AnyScroll()) {
        const float wheel = UILib::GetMouseScroll();
        if (UILib::UILibIS->shiftDown) {
            if (HasHScroll)
                SD_UpdateMouseScroll(wheel, 150, 1);
        } else if (HasVScroll) {
            SD_UpdateMouseScroll(wheel, 20, 0);
        }
    }
    if (!isActive || !fm->HasFocus(FocusType, name))
        return;
    const UILib::InputStateData& in = *UILib::UILibIS;
    if (in.ctrlDown && in.keyState == UILib::UIEdgeDown && (in.key == kDataSheetKeyC || in.key == kDataSheetKeyX)) {
        // Both keys copy the text as shown, not the stored value, and the return keeps the key
        // from the handlers below.
        SD_CopySelection([this](uint64_t row, uint64_t column) { return ShownCellText(row, column); });
        return;
    }
    // The handlers are tried in order and the first to return true uses up the key; navigation
    // gets it only when none did.
    if (!UpdateColOrderHotkey() && !SD_UpdateSelHotKeys() && !SD_UpdateLinkHotKeys())
        SD_UpdateKeyNavigation();
}

// The order matters: the rectangles come before the visible ranges, and these before all the
// drawing. Painting goes from back to front, with colour backgrounds under the cell texts and the
// selection and scrollers over them.
void DataSheet::DrawSheet()
{
    TipShown = false;
    SyncDimensions();
    UpdateViewDim();
    UpdateFocusAndEvents();
    DrawBackground();
    DrawColumnHeaders();
    DrawRowLabels();
    // The corner box above the row labels.
    const ImRect corner = UILib::GetBB(SheetRect.Min.x, SheetRect.Min.y, float(RowLabelWidth), float(HeaderHeight));
    UILib::UIDrawBB(corner, 0xF3F3F3);
    UILib::UIDrawAlphaBB(corner, 0, IsCurrentPane ? 0.08f : 0.03f);
    DrawContent();
    DrawSelectionLayer();
    DrawScrollers();
    DrawBars();
    ProcessMoveCols();
    FinishTips();
}

// Each line's top and height are relative to the card, whose height of 195 has to hold the last
// one: 120 + 60 = 180 for the longer list.
std::vector<DataSheetCardLine> DataSheet::EmptySheetCard(const std::vector<std::string>& tabNames)
{
    std::vector<DataSheetCardLine> lines;
    // A new project holds "Sheet1" and this sheet: the card points back at the worksheet.
    if (tabNames.size() == 2 && (tabNames[0] == "Sheet1" || tabNames[1] == "Sheet1")) {
        lines.push_back({20, 40, "Empty Dataframe", true});
        lines.push_back({60, 60, "Click \"Recipes\" Above To Get Started", false});
        lines.push_back({90, 60, "Why Use A Dataframe?  Quick Data Science Recipes", false});
        lines.push_back({120, 60, "Want a Spreadsheet?  Click \"Sheet1\" Below", false});
        return lines;
    }
    lines.push_back({35, 40, "Empty Dataframe", true});
    lines.push_back({80, 60, "Click \"Recipes\" Above To Get Started", false});
    lines.push_back({115, 60, "Why Use A Dataframe?  Quick Data Science Recipes", false});
    return lines;
}

void DataSheet::DrawEmptySheet()
{
    SyncDimensions();
    // Taken from the pane itself and not from SheetRect, because SyncDimensions returns before
    // setting the rectangles while the sheet has no rows or columns.
    const float top = posY + IDEHeight, bottom = posY + sizeY - COutHeight;
    ImGui::PushClipRect(ImVec2(posX, top), ImVec2(posX + sizeX, bottom), true);
    // The count goes by the whole pane height, so it may exceed the visible area; the clip
    // rectangle cuts off the rest.
    for (int k = 1; k <= int(std::ceil(sizeY / 20)); ++k)
        DataSheetLine(posX, top + 20.0f * float(k), posX + sizeX, top + 20.0f * float(k), 0xE7E7E7);
    for (int k = 1; k <= int(std::ceil(sizeX / 150)); ++k)
        DataSheetLine(posX + 150.0f * float(k), top, posX + 150.0f * float(k), bottom, 0xE7E7E7);
    // Centres the card of 500 by 195 between the bars. A pane 800 wide puts it 150 from the left
    // edge.
    const float x = posX + (sizeX - 500) / 2, y0 = (sizeY - IDEHeight - 195 - COutHeight) / 2 + top;
    const ImRect card(x, y0, x + 500, y0 + 195);
    UILib::UIDrawBB(card, 0xFFFFFF);
    UILib::UIDrawBBOutline(card, 0xCCCCCC, 1);
    const int title = DataSheetFont(Blocks::GetFontInd(0, 1, 6)), body = DataSheetFont(Blocks::GetFontInd(0, 0, 3));
    const std::vector<std::string> noTabs;
    for (const DataSheetCardLine& line : EmptySheetCard(ADIO ? ADIO->SavedSettings.TabNames : noTabs))
        UILib::UIAddTextWithFontBB(UILib::GetBB(x, y0 + line.top, 500, line.height), line.text,
                                   line.title ? 0xB3B3B3 : 0x999999, line.title ? title : body, {0.5f, 0.5f});
    ImGui::PopClipRect();
    DrawBars();
}

void DataSheet::DrawRowLabels()
{
    const int line = IsCurrentPane ? 0xC0C0C0 : 0xD3D3D3, text = IsCurrentPane ? 0x000000 : 0x444444;
    DataSheetLine(SheetRect.Min.x + float(RowLabelWidth), SheetRect.Min.y, SheetRect.Min.x + float(RowLabelWidth) + 1,
                  SheetRect.Max.y, 0xC0C0C0);
    // Rebuilt with every drawing, so that the next frame's GetRowDim tests the borders where they
    // are now shown.
    RowDragBoxes.clear();
    RowDragRows.clear();
    ImGui::PushClipRect(ImVec2(SheetRect.Min.x, CellRect.Min.y), ImVec2(SheetRect.Max.x, CellRect.Max.y), true);
    // The right edge of the last column on screen: the extra space is not part of the table and is
    // taken off.
    const float right = float(ContentWidth - ExtraWidth - ScrollX) + CellRect.Min.x;
    const int font = DataSheetFont(FontIndex);
    // Runs one past the last labelled row, because that row needs a closing line: 5 rows are drawn
    // with 6 lines.
    for (long r = FirstVisibleRow; r <= LastVisibleRow; ++r) {
        const float y = float(double(r) * RowHeight - ScrollY) + CellRect.Min.y;
        // Without horizontal scrolling the table may end inside the pane, so the line goes on in a
        // paler colour beyond its last column.
        if (HasHScroll) {
            DataSheetLine(SheetRect.Min.x, y, SheetRect.Max.x, y + 1, line);
        } else {
            DataSheetLine(SheetRect.Min.x, y, right, y + 1, line);
            DataSheetLine(right, y, SheetRect.Max.x, y + 1, 0xEBEBEB);
        }
        if (r < LastVisibleRow && r < RowCount) {
            const ImRect box = UILib::GetBB(SheetRect.Min.x, y, float(RowLabelWidth), float(RowHeight));
            UILib::UIDrawBB(box, 0xF3F3F3);
            UILib::UIAddTextWithFontBB(box, std::to_string(r + 1), text, font, {0.5f, 0.5f}, FontScale);
        }
        // Each box lies on the upper border of its row, 3 pixels to either side. The upper border
        // of row 0 is the header's edge, which GetRowDim handles by its own strip.
        if (r != 0) {
            RowDragBoxes.push_back(UILib::GetBB(SheetRect.Min.x, y - 3, float(RowLabelWidth), 6));
            RowDragRows.push_back(r);
        }
    }
    ImGui::PopClipRect();
}

void DataSheet::DrawContent()
{
    ImGui::PushClipRect(CellRect.Min, CellRect.Max, true);
    const int font = DataSheetFont(FontIndex);
    std::string text;
    MediaHover = false;
    for (long r = FirstVisibleRow; r < LastVisibleRow && r < RowCount; ++r) {
        const float y = float(double(r) * RowHeight - ScrollY) + CellRect.Min.y;
        for (long i = FirstVisibleCol; i <= LastVisibleCol && i < ColCount; ++i) {
            // Positions and widths go by the shown index i, data and types by the stored column g;
            // mixing them would show wrong cells once columns are reordered.
            const long g = StoredColumn(i);
            int colour = 0;
            if (!GetCellData(r, g, text, colour))
                continue;
            // From content to screen: a column at 450 with a scroll of 200 and cells starting at
            // 60 is drawn at 310.
            const float x = float(ColumnPositions[size_t(i)] - ScrollX) + CellRect.Min.x;
            const int32_t type = size_t(g) < SpanTypes.size() ? SpanTypes[size_t(g)] : 0;
            if (type == 7 || type == 10 || type == 11) {
                DrawMediaCell(ImRect(x, y, x + float(ColumnWidths[size_t(i)]), y + float(RowHeight)), text, type, i, r);
                continue;
            }
            // Inset by 4 and 2 pixels and used as the clip as well, so a long text ends at its own
            // cell.
            const ImRect cell(x + 4, y, x + float(ColumnWidths[size_t(i)]) - 2, y + float(RowHeight));
            const int shown = text == "NULL" ? 0xCCCCCC : colour;
            ImGui::PushClipRect(cell.Min, cell.Max, true);
            UILib::UIAddTextWithFontBB(cell, text, shown, font, {0.0f, 0.5f}, FontScale);
            ImGui::PopClipRect();
        }
    }
    ImGui::PopClipRect();
    FinishMediaCells();
}

void DataSheet::DrawSelectionLayer()
{
    // A running drag is only carried on here; a new one can start only in the default case.
    switch (DragMode) {
    case 0: SD_UpdateSelDrag(); break;
    case 1: SD_UpdateColDrag(); break;
    case 2: SD_UpdateRowDrag(); break;
    case 3: SD_UpdateLinkDrag(); break;
    case 4: SD_UpdateColLinkDrag(); break;
    case 7: SD_UpdateSingleColLinkDrag(); break;
    default: {
        // The scroll bars lie inside CellRect, so their strips are taken off and a press on them
        // selects nothing.
        ImRect hit = CellRect;
        if (HasVScroll)
            hit.Max.x -= ScrollBarSize;
        if (HasHScroll)
            hit.Max.y -= ScrollBarSize;
        Blocks::FocusManager* fm = Blocks::FM();
        // Hover focus 74 is set by DrawScrollers in the frame before, which keeps a press meant
        // for a scroller from starting a selection.
        if (fm && UILib::VecInBB({MousePos.x, MousePos.y}, hit) && UILib::DragStart() && fm->ClickOK(80) &&
            !fm->HasMFocus(74)) {
            Blocks::CellInput* cell = Blocks::CI();
            Blocks::ChartInput* chart = Blocks::CHI();
            const int inputKind = UILib::UILibCTX ? UILib::UILibCTX->textInput.inputKind : 0;
            if (cell && cell->CellIsFormula()) {
                // A formula being typed takes the pressed cells as its reference.
                if (cell->CellIsFocused() && cell->InitDragLinkCord()) {
                    SD_StartLinkDrag(0);
                    // Leaves without drawing the selection in the frame in which a link drag
                    // starts.
                    return;
                }
            } else if (inputKind != UILib::UIInputTypedField) {
                // A dataframe editor that takes links comes first, then extending the selection
                // with shift, then a plain selection drag.
                if (Blocks::DataframeEditors::CanLinkDrag(visibleSlot))
                    SD_StartSingleColLinkDrag();
                else if (UILib::UILibIS->shiftDown)
                    SD_ShiftClickSel();
                else
                    SD_StartSelDrag();
                // Pressing the active cell again starts no drag but still takes the focus.
                if (DragMode < 0)
                    fm->SetFocus(FocusType, name);
            } else if (chart && chart->InitDragLinkCord()) {
                // A chart field that takes formulas takes cells, any other
                // whole columns.
                if (chart->IsValidRule(Blocks::Formulas))
                    SD_StartLinkDrag(1);
                else
                    SD_StartColLinkDrag(1);
                return;
            }
        }
    }
    }
    // Drawn after the updates above, so a drag shows its newest extent in the same frame.
    SD_DrawSelection();
}

void DataSheet::DrawScrollers()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm || !ADIO)
        return;
    // A bar that is not drawn keeps state 0, so it cannot take part in the tests below.
    int vState = 0, hState = 0;
    // Each bar is shortened by the other's thickness when both are shown, which leaves the corner
    // free. The scroller gets the fraction by pointer, and UpdateViewDim turns it into an offset
    // in the next frame.
    if (HasVScroll)
        UILib::UIAddScrollerV(CellRect.Max.x - ScrollBarSize, CellRect.Min.y, ScrollBarSize,
                              CellRect.GetHeight() - (HasHScroll ? ScrollBarSize : 0), float(ContentHeight),
                              &ScrollFracY, &VScrollDrag, ADIO->Scrollers[1], &vState, false);
    if (HasHScroll)
        UILib::UIAddScrollerH(CellRect.Min.x, CellRect.Max.y - ScrollBarSize,
                              CellRect.GetWidth() - (HasVScroll ? ScrollBarSize : 0), ScrollBarSize,
                              float(ContentWidth), &ScrollFracX, &HScrollDrag, ADIO->Scrollers[1], &hState, false);
    VScrollState = vState;
    HScrollState = hState;
    const auto any = [&](int a, int b) { return vState == a || hState == a || vState == b || hState == b; };
    // States 1 to 3 on either bar take the focus from the pane, while state 5 only sets the hover
    // focus. In any other state both are released, and the pane gets the focus back only if its
    // scroller was holding it.
    if (any(1, 2) || vState == 3 || hState == 3) {
        fm->SetFocus(65, name);
    } else if (any(5, 5)) {
        fm->SetMFocus(74, name);
    } else {
        fm->ClearMFocus(74, name);
        if (fm->HasFocus(65, name))
            fm->RevertToPane(65, name);
    }
    // Tested apart from the chain above, because state 4 also has to pass through the branch that
    // hands the focus back.
    if (any(4, 4))
        SyncToConfig();
}

} // namespace AppCore
