// The data sheet pane's frame: layout and visible ranges, mouse and key
// events, and the drawing of headers, row labels, cells, selection and
// scrollers. Only visible rows and columns are visited.
#include "panes/datasheet/DataSheet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/grid/SheetGridDraw.h"
#include "panes/worksheet/CellInput.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextInput.h"

namespace AppCore {

namespace {

// These are the ASCII codes of the letters C, V and X; UpdateClipboard compares them with the key
// of a Ctrl press.
constexpr int kDataSheetKeyC = 67, kDataSheetKeyV = 86, kDataSheetKeyX = 88;

// A horizontal or vertical line one pixel wide, in global coordinates.
void DataSheetLine(float x0, float y0, float x1, float y1, int colour)
{
    // Callers pass the same value for both ends of one axis, as DrawEmptySheet does for y on its
    // row lines. Raising the far edge to at least one pixel keeps the rectangle from having no
    // area.
    UILib::UIDrawBB(ImRect(x0, y0, std::max(x1, x0 + 1), std::max(y1, y0 + 1)), colour);
}

} // namespace

// DrawPane holds back the automatic save while this is false, so a save does not interrupt a
// click, a scroll or typing.
bool DataSheet::InputIsIdle(const UILib::InputStateData& in)
{
    // The frame in which a button comes up still counts as busy, although the button is no longer
    // down, because that frame completes a click or a drag.
    const auto buttonQuiet = [](bool down, int32_t edge) { return !down && edge != UILib::UIEdgeReleased; };
    // A held key or a typed character is typing too, though no key changed this frame.
    return buttonQuiet(in.leftDown, in.leftState) && buttonQuiet(in.rightDown, in.rightState) && in.wheel == 0.0f &&
           in.keyState <= 0 && in.events.empty() && in.key == 0 && in.typedChar == 0;
}

void DataSheet::DrawPane()
{
    if (!Config)
        return;
    IsCurrentPane = IsSelectedPane();
    isActive = IsCurrentPane;
    // The mouse is read once here, and the hit tests below use this copy, so they agree on one
    // point for the whole frame.
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    MousePos = ImVec2(mouse.x, mouse.y);
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    ImGui::Begin(name.c_str(), nullptr, 15);
    UILib::UIDrawBB(ImRect(posX, posY, posX + sizeX, posY + sizeY), 0xFFFFFF);
    // The split-screen close box moves left of the code bar's own scroller.
    const glm::vec2 closeOffset{DFEditors.ContentOverflow ? 11.0f : 0.0f, 0.0f};
    // This has to be known before DrawSheet runs, because GetColumnDim and GetRowDim ignore header
    // and label presses while the mouse is over the box. The box itself is drawn after the sheet,
    // so it lies on top.
    OverCloseBox = OverSPaneX(closeOffset);
    // An edited code is saved, with the project, once the user pauses.
    if (DFEditors.CodeModified && UILib::UILibIS && InputIsIdle(*UILib::UILibIS) &&
        std::chrono::system_clock::now() - LastSave > std::chrono::seconds(3)) {
        // The three seconds count from LastSave, not from the last key; the pause is a frame in
        // which InputIsIdle holds.
        SaveToDisk();
        if (Blocks::SheetManager* sheets = Blocks::SMGR())
            sheets->SaveProject();
    }
    if (ColCount > 0)
        DrawSheet();
    else
        DrawEmptySheet();
    DrawSPaneExit(closeOffset);
    ImGui::End();
    FinishPane();
}

// The bar heights are clamped on every call, but the rectangles are rebuilt only while LayoutDirty
// is set. Code that changes a size used here must set that flag, or hit tests and drawing go on
// with the old rectangles.
void DataSheet::SyncDimensions()
{
    SD_UpdateZoom();
    IDE_BarDim();
    Cout_BarDim();
    // The table keeps at least its header row between the two bars.
    IDEHeight = std::clamp(IDEHeight, 0.0f, std::max(0.0f, sizeY - float(HeaderHeight)));
    // The code bar is clamped first and the output bar gets what is left. With sizeY 600, a header
    // of 30 and a code bar of 500, the output bar can be at most 70 high.
    COutHeight = std::clamp(COutHeight, 0.0f, std::max(0.0f, sizeY - IDEHeight - float(HeaderHeight)));
    // With neither rows nor columns the flag stays set, so the rectangles are worked out on the
    // first call after data arrives.
    if (!LayoutDirty || (RowCount == 0 && ColCount == 0))
        return;
    ViewWidth = std::max(0.0, sizeX - RowLabelWidth);
    ViewHeight = std::max(0.0, sizeY - IDEHeight - COutHeight - HeaderHeight);
    // SheetRect spans headers, row labels and cells; CellRect is the cells alone; GridRect is the
    // cells with the column headers above them but without the row labels.
    SheetRect = ImRect(posX, posY + IDEHeight, posX + sizeX, posY + sizeY - COutHeight);
    CellRect = UILib::GetBB(posX + float(RowLabelWidth), posY + IDEHeight + float(HeaderHeight), float(ViewWidth),
                            float(ViewHeight));
    GridRect = UILib::GetBB(posX + float(RowLabelWidth), posY + IDEHeight, float(ViewWidth),
                            float(HeaderHeight + ViewHeight));
    ColRangeDirty = RowRangeDirty = true;
    LayoutDirty = false;
}

// The order matters: resizing changes widths and heights, these give the content size, that
// decides the scroll bars and offsets, and the offsets decide which rows and columns are visible.
// A step moved up would work with the previous frame's values.
void DataSheet::UpdateViewDim()
{
    GetColumnDim();
    GetRowDim();
    ContentHeight = double(RowCount) * RowHeight + ExtraHeight;
    ContentWidth = (ColumnPositions.empty() ? 0.0 : ColumnPositions.back()) + ExtraWidth;
    HasVScroll = ContentHeight > ViewHeight;
    HasHScroll = ContentWidth > ViewWidth;
    SD_ApplyScrollFractions();
    SD_GetStartEndRowI();
    SD_GetStartEndColI();
    UpdateTileCords();
    // Takes back the extra width that GetColumnDim added when fitted columns shrank, once the end
    // of the last column is out of view. With ExtraWidth 250, a base of 100 and a content width of
    // 2100, the content becomes 1950. In a view of 600 MaxScrollX is then 1350, and a ScrollX of
    // 675 gives the fraction 0.5, so the columns on screen stay where they are.
    if (ColCount > 0 && LastVisibleCol < ColCount && ExtraWidth != BaseExtraWidth) {
        ContentWidth += BaseExtraWidth - ExtraWidth;
        ExtraWidth = BaseExtraWidth;
        MaxScrollX = ContentWidth - ViewWidth;
        ScrollFracX = MaxScrollX > 0 ? std::clamp(ScrollX / MaxScrollX, 0.0, 1.0) : 0.0;
        SyncToConfig();
    }
}

// Handles the mouse in the header row, in one of two states: a width drag in progress (ResizeCol
// is 0 or more), or waiting for a press on a column edge or on a header. A requested fit to
// content is carried out last, in either state.
void DataSheet::GetColumnDim()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (ColCount <= 0 || !fm)
        return;
    const std::string resizeName = SlotName("columnResize");
    if (ResizeCol >= 0) {
        if (UILib::MouseDown()) {
            SD_UpdateColResize();
        } else {
            // The drag ends when the button is found up. Focus 59 was taken when the drag began
            // and must be given back here, or the pane would not get the keyboard again.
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
                // An edge carries the index of the column to its right, while a double click fits
                // the one to its left: the edge stored as 3 fits shown column 2.
                FitCol = int32_t(ColDragCols[i] - 1);
                // Clearing the flag uses up the double click, so code that runs later in the frame
                // does not act on it again.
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
    if (FitCol >= 0 && size_t(FitCol) < ColumnWidths.size()) {
        // Fitting a column that is part of the selection fits the whole selection; a column
        // outside it is fitted alone.
        std::vector<long> fit{FitCol};
        if (SD_ColInSelection(FitCol))
            fit = SD_GetSelCols(true);
        // FitColumnToContent takes a stored column and returns an unzoomed width, while
        // ColumnWidths is indexed by shown column and holds zoomed widths, hence both conversions.
        for (long e : fit)
            if (e >= 0 && size_t(e) < ColumnWidths.size())
                ColumnWidths[size_t(e)] = ZoomScale * FitColumnToContent(StoredColumn(e));
        const double oldContent = ContentWidth;
        SD_UpdateColumnLengths();
        // When the columns got narrower, the lost width goes into ExtraWidth, so the content keeps
        // its length and the view does not jump. If the columns ended at 2000 with 100 extra and
        // now end at 1850, d is 150 and ExtraWidth becomes 250, which again makes 2100.
        // UpdateViewDim removes the surplus later.
        const double d = oldContent - (ColumnPositions.back() + ExtraWidth);
        if (d > 0) {
            ExtraWidth += d;
            ScrollFracX = MaxScrollX + d > 0 ? std::clamp(ScrollX / (MaxScrollX + d), 0.0, 1.0) : 0.0;
        }
        SyncToConfig();
        ColRangeDirty = true;
        FitCol = -1;
    }
}

// ResizeRow holds the state: -1 is idle, a positive value is a row edge being dragged, and 0 is
// the header row. Row edge 0 never enters RowDragRows, so the two drags cannot be confused.
void DataSheet::GetRowDim()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    const std::string rowName = SlotName("rowResize"), headName = SlotName("headRowResize");
    if (ResizeRow == -1) {
        if (!fm->ClickOK(80) || OverCloseBox)
            return;
        // A strip of 6 pixels centred on the bottom edge of the header: with that edge at 130 it
        // covers 127 to 133. The label area starts at 133, so a press belongs to one or the other.
        const ImRect head = UILib::GetBB(SheetRect.Min.x, SheetRect.Min.y + float(HeaderHeight) - 3,
                                         float(ViewWidth + RowLabelWidth), 6);
        const ImRect labels = UILib::GetBB(SheetRect.Min.x, head.Max.y, float(RowLabelWidth), float(ViewHeight));
        const glm::vec2 m{MousePos.x, MousePos.y};
        if (UILib::VecInBB(m, labels)) {
            // These boxes were filled by DrawRowLabels in an earlier frame, since this method runs
            // before the labels are drawn.
            for (size_t i = 0; i < RowDragBoxes.size(); ++i) {
                if (!UILib::VecInBB(m, RowDragBoxes[i]))
                    continue;
                if (UILib::DragStart()) {
                    SD_StartRowResize(RowDragRows[i]);
                    fm->SetFocus(60, rowName);
                }
                if (!UILib::MouseDown())
                    fm->SetMFocus(50, rowName);
                // Returning here skips the ClearMFocus at the end, so the mouse focus for resizing
                // stays while the mouse is on an edge.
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
    // Reached when the mouse is on no edge, or while a resize runs or has just ended; the hover
    // focus taken on an edge is dropped here.
    fm->ClearMFocus(50, rowName);
}

// Measures the formatted text of at most the first 1000 rows, so a longer value further down does
// not count and the cost stays bounded. Media columns (types 7, 10 and 11) and columns that cannot
// be read get a fixed 150.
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
    return WidthForText(widest);
}

// Taller rows can hold wrapped text, so the width is divided by the number of 17-unit lines that
// fit. For text 100 wide, a row height of 20 gives one line and a width of 120; a row height of 34
// gives two lines and 70. Results stay between 30 and 1000.
double DataSheet::WidthForText(float widest) const
{
    const double s = std::floor((Config ? Config->RowHeight : 20.0) / 17.0);
    // Row heights under 17 give zero lines; this branch avoids dividing by zero and returns the
    // widest or the narrowest width instead.
    if (s <= 0)
        return widest > 0 ? 1000 : 30;
    return std::clamp(widest / s + 20, 30.0, 1000.0);
}

// Keyboard focus follows a press, mouse focus follows the pointer. The mouse focus is taken over
// the table and survives a move onto the pane's own bars; it is dropped when the pointer leaves
// the pane.
void DataSheet::UpdateFocus()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    const glm::vec2 m{MousePos.x, MousePos.y};
    const ImRect paneRect(posX, posY, posX + sizeX, posY + sizeY);
    const bool inTable = m.y >= posY + IDEHeight && m.y < posY + sizeY - COutHeight;
    // The bars take their own presses (see DrawBars); the table takes the
    // keyboard on a press unless the press picks a link for a formula or a
    // chart field, or for the code editor waiting for one.
    if (UILib::VecInBB(m, paneRect) && fm->ClickOK(10) && inTable) {
        Blocks::CellInput* cell = Blocks::CI();
        Blocks::ChartInput* chart = Blocks::CHI();
        const bool picksLink = (cell && cell->CellIsFormula()) || (chart && chart->IsFocused()) ||
                               Blocks::DataframeEditors::CanLinkDrag(visibleSlot);
        if (UILib::DragStart() && !picksLink)
            fm->SetFocus(FocusType, name);
        fm->SetMFocus(FocusType, name);
    } else if (fm->HasMFocus(FocusType, name) && !UILib::VecInBB(m, paneRect)) {
        fm->ClearMFocus(FocusType, name);
    }
}

// Works down a fixed priority: Escape, a header being renamed, the clipboard, the hotkeys, then
// the wheel. A step that takes the input returns, so one key press does not trigger two actions.
void DataSheet::UpdateEvents()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    if (isActive && fm->HasFocus(Blocks::FocusEscape)) {
        // A running column job keeps the selection it works on, and an
        // Escape that closed a page was the page's.
        const Blocks::PPGManager* pages = Blocks::PPGM();
        if (JobStatus.load() == 0 && !(pages && pages->EscapeClosedAPage()))
            SD_ResetSel();
        return;
    }
    if (!fm->AnyClickOK(80))
        return;
    if (EditCol >= 0) {
        // The renamed column went away (deleted by a job): nothing to store.
        if (!Config || uint64_t(EditCol) >= Config->NbCols)
            EndHeaderEdit(false);
        // While a header is being renamed, keys and wheel belong to its text field, so nothing
        // below may see them.
        return;
    }
    if (isActive) {
        if (UpdateClipboard())
            return;
        Blocks::ChartInput* chart = Blocks::CHI();
        const bool chartFocused = chart && chart->IsFocused();
        // The handlers are tried from left to right and the first to return true ends the chain,
        // so their order decides which one wins a shared key.
        if (!(fm->HasFocus(7) && !chartFocused) && (fm->HasFocus(FocusType, name) || chartFocused) &&
            (UpdateColOrderHotkey() || SD_UpdateSelHotKeys() || SD_UpdateLinkHotKeys() || SD_UpdateKeyNavigation()))
            return;
    } else if (SD_UpdateLinkHotKeys() || SD_UpdateKeyNavigation()) {
        return;
    }
    if (!fm->HasMFocus(FocusType, name) && !fm->HasMFocus(48, name + "Media"))
        return;
    if (!UILib::AnyScroll())
        return;
    // Taking the wheel resets it; a scroll the sheet cannot use is left to others.
    if (UILib::UILibIS->shiftDown) {
        if (HasHScroll)
            SD_UpdateMouseScroll(UILib::GetMouseScroll(), 150, 1);
    } else if (HasVScroll) {
        SD_UpdateMouseScroll(UILib::GetMouseScroll(), 20, 0);
    }
}

// Returns true when the key was taken, which ends UpdateEvents for this frame. It acts on the down
// edge only, so holding the keys does not copy again in every frame.
bool DataSheet::UpdateClipboard()
{
    Blocks::FocusManager* fm = Blocks::FM();
    const UILib::InputStateData* in = UILib::UILibIS;
    if (!fm || !in || !fm->HasFocus(FocusType, name) || !in->ctrlDown || in->keyState != UILib::UIEdgeDown)
        return false;
    // Both keys copy the selection as shown text; neither removes cells here.
    if (in->key == kDataSheetKeyC || in->key == kDataSheetKeyX)
        return SD_CopySelection([this](uint64_t row, uint64_t column) { return ShownCellText(row, column); });
    return in->key == kDataSheetKeyV;
}

// Sizes and ranges come first, then input, then drawing from back to front: the selection has to
// follow the cells, and the bars and scrollers follow both. Column moves are processed after the
// headers and cells have been drawn.
void DataSheet::DrawSheet()
{
    TipShown = false;
    SyncDimensions();
    PublishRowLabelWidth(visibleSlot, float(RowLabelWidth));
    UpdateViewDim();
    UpdateFocus();
    UpdateEvents();
    DrawBackground();
    DrawColumnHeaders();
    DrawRowLabels();
    Blocks::GridCornerBox(UILib::GetBB(SheetRect.Min.x, SheetRect.Min.y, float(RowLabelWidth), float(HeaderHeight)),
                          IsCurrentPane ? 0.08f : 0.03f);
    DrawContent();
    DrawSelectionLayer();
    DrawBorders();
    DrawScrollers();
    DrawBars();
    ProcessMoveCols();
    FinishTips();
}

void DataSheet::DrawBorders()
{
    if (!Config || !Config->TF.ApplyFormat)
        return;
    const Blocks::TableFormat& tf = Config->TF;
    // A stroke is centred on its path, so the path is moved inwards by half the thickness where
    // the outline would otherwise be cut at the edge of the grid.
    const float t = tf.BorderThickness * ZoomScale, h = t / 2, header = float(HeaderHeight);
    const float x0 = GridRect.Min.x, y0 = GridRect.Min.y;
    // The border stops at the last column or at the edge of the view, whichever comes first. With
    // x0 at 100 and 500 of columns in a wider view, xr is 600.
    const float xr = std::min(GridRect.Max.x - h, float(ContentWidth - ExtraWidth) + x0);
    if (tf.ShowDataframeBorder) {
        const float yb = std::min(GridRect.Max.y - h, float(ContentHeight - ExtraHeight) + y0 + header);
        UILib::UIAddGlobalPolyline(std::vector<glm::vec2>{{x0, y0 + h}, {xr, y0 + h}, {xr, yb}, {x0, yb}},
                                   tf.BorderColor, t, true);
        if (tf.ShowHeadBorder)
            UILib::UIAddGlobalLine(x0, y0 + header - h, xr, y0 + header - h, tf.BorderColor, t);
    } else if (tf.ShowHeadBorder) {
        // Without an outline around the whole table the header row gets a closed box of its own;
        // with one, a single line under the header is enough.
        UILib::UIAddGlobalPolyline(
            std::vector<glm::vec2>{{x0, y0 + h}, {xr, y0 + h}, {xr, y0 + header - h}, {x0, y0 + header - h}},
            tf.BorderColor, t, true);
    }
}

// The first two numbers of a line are its top, counted from the top of the card, and its height.
// They must fit the card of 195 that DrawEmptySheet draws; the lowest line here ends at 120 + 60 =
// 180.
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

std::vector<DataSheetCardLine> DataSheet::EmptyLiveSheetCard()
{
    return {{35, 40, "Empty Table", true}, {80, 60, "Click \"Run\" Above To Query The Data Server", false}};
}

// A recorded load wins over the general cards, so a waiting or failed table shows its state
// instead of an invitation to start.
std::vector<DataSheetCardLine> DataSheet::EmptyCard() const
{
    if (const LiveLoad* live = Config ? LiveLoadOf(Config->Name) : nullptr)
        return LiveLoadCard(*live);
    if (IsLive)
        return EmptyLiveSheetCard();
    return EmptySheetCard(ADIO ? ADIO->SavedSettings.TabNames : std::vector<std::string>());
}

namespace {

// One map, keyed by sheet name, serves the static functions below and so every pane. A sheet
// without an entry has no load waiting or failed.
std::map<std::string, DataSheet::LiveLoad>& LiveLoads()
{
    static std::map<std::string, DataSheet::LiveLoad> loads;
    return loads;
}

} // namespace

// Replaces whatever was stored, so asking again wipes an earlier failure and its reason.
void DataSheet::LiveLoadWaiting(const std::string& sheet) { LiveLoads()[sheet] = {LiveLoad::State::Waiting, {}, false}; }

void DataSheet::LiveLoadFailed(const std::string& sheet, const std::string& reason, bool askAgain)
{
    LiveLoads()[sheet] = {LiveLoad::State::Failed, reason, askAgain};
}

// Success is recorded by removing the entry; a sheet that has none is left as it is.
void DataSheet::LiveLoadDone(const std::string& sheet) { LiveLoads().erase(sheet); }

// Touches waiting loads only, so a load that failed earlier keeps its own reason and its own
// askAgain value.
void DataSheet::LiveLoadsFail(const std::string& reason)
{
    for (auto& [sheet, load] : LiveLoads())
        if (load.state == LiveLoad::State::Waiting)
            load = {LiveLoad::State::Failed, reason, true};
}

// Changes no state: the sheets stay failed, and are listed again by the next call, until
// LiveLoadWaiting or another call replaces their entry.
std::vector<std::string> DataSheet::LiveLoadsToAskAgain()
{
    std::vector<std::string> names;
    for (const auto& [sheet, load] : LiveLoads())
        if (load.state == LiveLoad::State::Failed && load.askAgain)
            names.push_back(sheet);
    return names;
}

// The pointer leads into the shared map. It stays valid while other sheets are added or removed,
// but not after LiveLoadDone for this sheet, so it should not be kept.
const DataSheet::LiveLoad* DataSheet::LiveLoadOf(const std::string& sheet)
{
    const auto it = LiveLoads().find(sheet);
    return it == LiveLoads().end() ? nullptr : &it->second;
}

std::vector<DataSheetCardLine> DataSheet::LiveLoadCard(const LiveLoad& load)
{
    if (load.state == LiveLoad::State::Waiting)
        return {{35, 40, "Loading Table", true}, {80, 60, "Waiting for the data server's reply...", false}};
    return {{35, 40, "Table Not Loaded", true},
            {80, 60, load.reason.empty() ? std::string("The data server sent no table") : load.reason, false}};
}

void DataSheet::DrawEmptySheet()
{
    SyncDimensions();
    UpdateFocus();
    // Without columns the pane's keys (Escape, the wheel) act only while the table area has the keyboard.
    if (Blocks::FocusManager* fm = Blocks::FM(); fm && fm->HasFocus(FocusType))
        UpdateEvents();
    const float top = posY + IDEHeight, bottom = posY + sizeY - COutHeight;
    // The loops below draw enough lines for the full pane size, more than the table area needs;
    // the clip keeps them off the two bars.
    ImGui::PushClipRect(ImVec2(posX, top), ImVec2(posX + sizeX, bottom), true);
    for (int k = 1; k <= int(std::ceil(sizeY / 20)); ++k)
        DataSheetLine(posX, top + 20.0f * float(k), posX + sizeX, top + 20.0f * float(k), 0xE7E7E7);
    for (int k = 1; k <= int(std::ceil(sizeX / 150)); ++k)
        DataSheetLine(posX + 150.0f * float(k), top, posX + 150.0f * float(k), bottom, 0xE7E7E7);
    // Centres the card of 500 by 195 in the space between the bars. With sizeY 800, a code bar of
    // 200 and an output bar of 100, it starts 152.5 below top.
    const float x = posX + (sizeX - 500) / 2, y0 = (sizeY - IDEHeight - 195 - COutHeight) / 2 + top;
    const ImRect card(x, y0, x + 500, y0 + 195);
    UILib::UIDrawBB(card, 0xFFFFFF);
    UILib::UIDrawBBOutline(card, 0xCCCCCC, 1);
    const int title = Blocks::GridFont(Blocks::GetFontInd(0, 1, 6));
    const int body = Blocks::GridFont(Blocks::GetFontInd(0, 0, 3));
    for (const DataSheetCardLine& line : EmptyCard())
        UILib::UIAddTextWithFontBB(UILib::GetBB(x, y0 + line.top, 500, line.height), line.text,
                                   line.title ? 0xB3B3B3 : 0x999999, line.title ? title : body, {0.5f, 0.5f});
    // The clip must end before DrawBars, since the bars lie outside the table area and would be
    // cut away.
    ImGui::PopClipRect();
    DrawBars();
}

void DataSheet::DrawRowLabels()
{
    const int line = IsCurrentPane ? 0xC0C0C0 : 0xD3D3D3, text = IsCurrentPane ? 0x000000 : 0x444444;
    DataSheetLine(SheetRect.Min.x + float(RowLabelWidth), SheetRect.Min.y, SheetRect.Min.x + float(RowLabelWidth) + 1,
                  SheetRect.Max.y, 0xC0C0C0);
    // Rebuilt from the rows now visible; GetRowDim tests the mouse against these lists in the next
    // frame, and both must keep the same length and order.
    RowDragBoxes.clear();
    RowDragRows.clear();
    ImGui::PushClipRect(ImVec2(SheetRect.Min.x, CellRect.Min.y), ImVec2(SheetRect.Max.x, CellRect.Max.y), true);
    const float right = float(ContentWidth - ExtraWidth - ScrollX) + CellRect.Min.x;
    // The loop runs one past the last drawn row, because the line at LastVisibleRow closes the row
    // above it. Labels are drawn for the rows before it, as in DrawContent.
    for (long r = FirstVisibleRow; r <= LastVisibleRow; ++r) {
        // The offset is subtracted in double and converted afterwards. Row 10000000 at height 20
        // lies at 200000000, where a float moves in steps of 16, so converting first would make
        // rows jump.
        const float y = float(double(r) * RowHeight - ScrollY) + CellRect.Min.y;
        Blocks::GridRowLine(SheetRect.Min.x, SheetRect.Max.x, right, y, HasHScroll, line);
        if (r < LastVisibleRow && r < RowCount)
            Blocks::GridRowLabel(UILib::GetBB(SheetRect.Min.x, y, float(RowLabelWidth), float(RowHeight)), r, text,
                                 FontIndex, FontScale);
        // The top edge of row 0 is the bottom of the header, which GetRowDim handles as its own
        // strip.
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
    std::string text;
    MediaHover = false;
    for (long r = FirstVisibleRow; r < LastVisibleRow && r < RowCount; ++r) {
        const float y = float(double(r) * RowHeight - ScrollY) + CellRect.Min.y;
        for (long i = FirstVisibleCol; i <= LastVisibleCol && i < ColCount; ++i) {
            // Positions and widths are indexed by the shown column i, data and types by the stored
            // column g. Mixing them up goes unnoticed until columns are reordered.
            const long g = StoredColumn(i);
            int colour = 0;
            if (!GetCellData(r, g, text, colour))
                continue;
            const float x = float(ColumnPositions[size_t(i)] - ScrollX) + CellRect.Min.x;
            const int32_t type = size_t(g) < SpanTypes.size() ? SpanTypes[size_t(g)] : 0;
            if (type == 7 || type == 10 || type == 11) {
                DrawMediaCell(ImRect(x, y, x + float(ColumnWidths[size_t(i)]), y + float(RowHeight)), text, type, i, r);
                continue;
            }
            const ImRect cell(x, y, x + float(ColumnWidths[size_t(i)]), y + float(RowHeight));
            // Any cell whose text is exactly NULL is drawn grey. A negative colour is raised to 0,
            // which is black.
            DrawCellText(cell, text, text == "NULL" ? 0xCCCCCC : std::max(colour, 0));
        }
    }
    ImGui::PopClipRect();
    FinishMediaCells();
}

void DataSheet::DrawCellText(const ImRect& cell, const std::string& text, int colour)
{
    const int font = Blocks::GridFont(FontIndex);
    // Text that fits takes the short way: it is centred and needs neither a layout nor a clip of
    // its own.
    if (!UILib::UITextIsWider(text, font, cell.GetWidth(), FontScale)) {
        UILib::UIAddTextWithFontBB(cell, text, colour, font, {0.5f, 0.5f}, FontScale);
        return;
    }
    // Too wide for its column: wrapped from the top left, centred upright when
    // the wrapped lines leave room, and cut at the cell's edges. Only what
    // the cell shows of a long value is laid out.
    const ImRect rect(cell.Min.x + 2, cell.Min.y, cell.Max.x, cell.Max.y);
    CellFormat.fonts = {UILib::UIFontData{font, FontScale, uint32_t(colour)}};
    CellFormat.wrap = UILib::UITextWrapChar;
    // CellFormat is kept between cells, and the previous wide one may have left alignY at 0.5, so
    // both alignments are set again before the first fit.
    CellFormat.alignX = 0.0f;
    CellFormat.alignY = 0.0f;
    if (!CellText)
        CellText.emplace();
    CellText->Fit(text, rect, CellFormat);
    // Whether there is room is known only after the first fit, so upright centring needs a second
    // one. Cut text stays at the top, so that its beginning is what shows.
    if (!CellText->Cut() && rect.GetHeight() > CellText->Map().textHeight) {
        CellFormat.alignY = 0.5f;
        CellText->Fit(text, rect, CellFormat);
    }
    ImGui::PushClipRect(rect.Min, rect.Max, true);
    CellText->Draw(rect);
    ImGui::PopClipRect();
}

void DataSheet::DrawSelectionLayer()
{
    // A running drag is updated according to its mode; with no drag, the default branch decides
    // what a new press starts.
    switch (DragMode) {
    case 0: SD_UpdateSelDrag(); break;
    case 1: SD_UpdateColDrag(); break;
    case 2: SD_UpdateRowDrag(); break;
    case 3: SD_UpdateLinkDrag(); break;
    case 4: SD_UpdateColLinkDrag(); break;
    case 7: SD_UpdateSingleColLinkDrag(); break;
    default: {
        // The scroll bars lie inside CellRect, so their strips are taken off; otherwise pressing a
        // scroller would also select the cells beneath it.
        ImRect hit = CellRect;
        if (HasVScroll)
            hit.Max.x -= ScrollBarSize;
        if (HasHScroll)
            hit.Max.y -= ScrollBarSize;
        Blocks::FocusManager* fm = Blocks::FM();
        if (fm && UILib::VecInBB({MousePos.x, MousePos.y}, hit) && UILib::DragStart() && fm->ClickOK(80) &&
            !fm->HasMFocus(74)) {
            Blocks::CellInput* cell = Blocks::CI();
            Blocks::ChartInput* chart = Blocks::CHI();
            const int inputKind = UILib::UILibCTX ? UILib::UILibCTX->textInput.inputKind : 0;
            // While a formula is being typed, a press never changes the sheet's selection: it
            // either starts a link drag or does nothing here.
            if (cell && cell->CellIsFormula()) {
                // A formula being typed takes the pressed cells as its reference.
                if (cell->CellIsFocused() && cell->InitDragLinkCord()) {
                    SD_StartLinkDrag(0);
                    return;
                }
            } else if (inputKind != UILib::UIInputTypedField) {
                // The code editor waiting for a link comes first, then Shift, which extends the
                // selection, and last a plain new selection.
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
    SD_DrawSelection();
}

// The scrollers write the scroll fractions directly; UpdateViewDim turns them into offsets in the
// next frame, so a drag shows one frame later.
void DataSheet::DrawScrollers()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm || !ADIO)
        return;
    int vState = 0, hState = 0;
    // With both bars present each is shortened by the thickness of the other, which leaves the
    // corner free.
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
    if (any(1, 2) || vState == 3 || hState == 3) {
        fm->SetFocus(65, name);
    } else if (any(5, 5)) {
        // DrawSelectionLayer starts nothing while mouse focus 74 is held, which keeps a press on a
        // scroller from reaching the cells.
        fm->SetMFocus(74, name);
    } else {
        fm->ClearMFocus(74, name);
        // Keyboard focus 65 is handed back only if this pane's scrollers hold it, so another
        // pane's drag is not cut short.
        if (fm->HasFocus(65, name))
            fm->RevertToPane(65, name);
    }
    if (any(4, 4))
        SyncToConfig();
}

} // namespace AppCore
