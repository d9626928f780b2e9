// The data sheet's header row: each shown column's cell, its letter box (the
// button that opens the column's filter pop-up), its label and tool tip, the
// right-click column menu, the boundary boxes the column resizing hit-tests,
// and the ghost of the columns a header drag moves.
#include "panes/datasheet/DataSheet.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Tools.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TipManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILines.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"
#include "ui/text/UITextInput.h"

namespace AppCore {

namespace {

// Draws the header row anew on each call of DrawColumnHeaders and reacts to the pointer in the
// same pass, so that hit areas and pictures come from the same numbers. The loops run over shown
// positions, and StoredColumn turns each into the index used for formats, types, the filter pop-up
// and the name editor. Renaming changes only a display name, through StartHeaderEdit,
// DrawHeaderEditor and EndHeaderEdit, with EditCol marking the column being edited. A press on a
// rested, selected header sets up the move state that ProcessMoveCols consumes and DrawOverlay
// pictures.
constexpr int kHeaderLetterIdle = 0x939393, kHeaderLetterHot = 0x3084AC;

// Falls back to font 0 for an index outside the loaded fonts. Callers add 1 to reach the next
// font, which can step past the end: with 8 fonts, index 8 gives 0.
int HeaderFont(int font) { return font >= 0 && font < ImGui::GetIO().Fonts->Fonts.Size ? font : 0; }

// What a header shows of a column: its display name when it has one, else
// its name.
std::string HeaderLabel(const DataSheet& sheet, long shown, long stored)
{
    // Formats are indexed by stored column, names by shown position. A stored index of -1 becomes
    // a huge size_t, fails the range test and falls through to the name.
    if (size_t(stored) < sheet.SpanFormats.size() && !sheet.SpanFormats[size_t(stored)].DisplayName.empty())
        return sheet.SpanFormats[size_t(stored)].DisplayName;
    return size_t(shown) < sheet.ColumnNames.size() ? sheet.ColumnNames[size_t(shown)] : std::string();
}

} // namespace

void DataSheet::OpenFilterPopUp(long column, const ImRect& letterBox)
{
    {
        // The list the pop-up shows belongs to the reader, which a job's
        // worker may be starting to fill: the test and the reset are one step.
        std::lock_guard<std::mutex> lock(JobMutex);
        if (JobStatus.load() != 0) {
            Report::Error(PrintfText("Cannot run open FilterUIList because current sheet is busy: %s", SheetName.c_str()));
            return;
        }
        Frad.FilterUICanDraw = false;
        // Clears the check marks but keeps the length of the list.
        Frad.FilterListChecks.assign(Frad.FilterListChecks.size(), 0);
    }
    if (ADIO) {
        // The anchor holds the slot, the stored column and the lower left corner of the letter
        // box. DrawColumnHeaders compares slot and column with it to keep the letter of the open
        // pop-up highlighted.
        ADIO->DataSheetPopUpAnchor = {float(visibleSlot), float(column), letterBox.Min.x, letterBox.Max.y};
        ADIO->HeaderColumn = int(column);
        ADIO->FilterListScroll = 0;
    }
    // The list job keeps its result only while the pop-up holds the focus.
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->SetFocus(25, "DF_Popup_Filter");
    Blocks::FilterPopupPublishFocus();
    const int col = int(column);
    // Pushed after the focus is set and published; in the other order a quick worker could finish
    // before the pop-up holds the focus and its list would be lost.
    if (TPOOL)
        (void)TPOOL->PushJob([this, col] { UpdateFilterUIList(col); });
    if (!IsCurrentPane)
        if (Blocks::SheetManager* sheets = Blocks::SMGR())
            sheets->SelectPane(visibleSlot);
}

void DataSheet::StartHeaderEdit(long column)
{
    // Takes a stored column index. This only prepares the text; the editor itself is set up by
    // DrawHeaderEditor on the next drawing, which HeaderEditStarted being false asks for.
    if (!Config || column < 0 || uint64_t(column) >= Config->NbCols)
        return;
    const size_t g = size_t(column);
    HeaderEditText = g < Config->ColFormat.size() && !Config->ColFormat[g].DisplayName.empty()
                         ? Config->ColFormat[g].DisplayName
                         : (g < Config->ColNames.size() ? Config->ColNames[g] : std::string());
    EditCol = int32_t(column);
    HeaderEditStarted = false;
}

void DataSheet::EndHeaderEdit(bool commit)
{
    // A second call finds EditCol at -1 and does nothing, so several ways of ending one edit
    // cannot commit twice.
    if (EditCol < 0)
        return;
    const size_t g = size_t(EditCol);
    std::string text = HeaderEditText;
    // While the editor still has the input focus, the current text is in the shared input state,
    // so it is fetched before the input forgets this field. Otherwise HeaderEditText is used as it
    // stands.
    if (UILib::UIInputTextGetFocusHandle() == &HeaderEditText) {
        text = UILib::UILibCTX->textInput.inputText;
        UILib::UIInputTextForget(&HeaderEditText);
    }
    // The edit is closed and the focus given back on a cancel as well; only what follows depends
    // on commit.
    EditCol = -1;
    HeaderEditStarted = false;
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->RevertToPane(16);
    if (!commit || !Config || g >= Config->NbCols)
        return;
    // Makes sure the format entry exists before it is written. For a stored name qty, typing
    // Quantity sets a display name, while typing qty or nothing leaves it empty and the header
    // shows qty again.
    Config->ColFormat.resize(size_t(Config->NbCols));
    // The stored name stays; an unchanged name keeps no display name.
    Config->ColFormat[g].DisplayName = g < Config->ColNames.size() && text == Config->ColNames[g] ? "" : text;
    SyncColumnFormat();
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        sheets->SaveProject();
}

void DataSheet::DrawHeaderEditor(const ImRect& box)
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!UILib::UILibCTX || !fm)
        return;
    UILib::UITextInputState& input = UILib::UILibCTX->textInput;
    // The text input lays its text out in the pane window's own
    // coordinates; the header's box is in the window's.
    const glm::vec2 origin = UILib::UIWindowPos();
    const ImRect local(box.Min.x - origin.x, box.Min.y - origin.y, box.Max.x - origin.x, box.Max.y - origin.y);
    // Runs once per edit: registers the field, selects its text and takes the focus. On later
    // frames a focus handle that is not this field means another input took over, and the edit is
    // committed.
    if (!HeaderEditStarted) {
        UILib::UIInputTextInitFocus(&HeaderEditText, local, 0, 0x000000, UILib::UIInputTextKind,
                                    SlotName("DF_HeaderName"), nullptr, nullptr, nullptr);
        // The name it holds, shown selected: typing replaces it.
        input.inputCaret = 0;
        // An empty name has nothing to select, which is marked with -1.
        input.inputSelEnd = input.inputText.empty() ? -1 : int(input.inputText.size());
        fm->SetFocus(16, SlotName("DF_HeaderName"));
        HeaderEditStarted = true;
    } else if (UILib::UIInputTextGetFocusHandle() != &HeaderEditText) {
        EndHeaderEdit(true);
        return;
    }
    // Set again on each drawing, because scrolling or resizing can move the header during the
    // edit.
    input.inputRect = local;
    UILib::UIDrawBB(box, 0xCCE1F1);
    const UILib::InputStateData& in = *UILib::UILibIS;
    if (in.keyState == UILib::UIEdgeDown && (in.key == 256 || in.key == 257 || in.key == 258 || in.key == 335)) {
        // Key 256 abandons the edit and the other three commit it. The return matters, since the
        // input no longer belongs to this field afterwards.
        EndHeaderEdit(in.key != 256);
        return;
    }
    // A press outside the box commits, as leaving the field does.
    if (UILib::DragStart() && !UILib::VecInBB(UILib::GetGlobalMousePos(), box)) {
        EndHeaderEdit(true);
        return;
    }
    UILib::UIDrawTextInput();
}

std::string DataSheet::HeaderTypeText(long column) const
{
    // The type id is checked before it indexes column_types_lookup, so an unknown id gives an
    // empty text. The column is a stored index here.
    if (column < 0 || size_t(column) >= SpanTypes.size() || !IsColumnTypeId(SpanTypes[size_t(column)]))
        return {};
    const int32_t type = SpanTypes[size_t(column)];
    std::string text = column_types_lookup[type].TypeName;
    // Text columns carry their size after a comma: size 20 adds ",20" to the type name.
    if (ColumnBaseTypeOf(type) == BaseText && size_t(column) < Frad.ColSizes.size())
        text += "," + std::to_string(Frad.ColSizes[size_t(column)]);
    return text;
}

std::string DataSheet::HeaderTipText(long column) const
{
    if (column < 0 || size_t(column) >= SpanTypes.size() || !IsColumnTypeId(SpanTypes[size_t(column)]))
        return {};
    const int32_t type = SpanTypes[size_t(column)];
    // The stored name, not the display name: the tip is where a renamed
    // column still shows what it is called in the dataframe.
    std::string text = size_t(column) < Frad.ColNames.size() ? Frad.ColNames[size_t(column)] : std::string();
    // A text column city with size 20 gives "city (T),20", where T stands for its type name.
    text += std::string(" (") + column_types_lookup[type].TypeName + ")";
    if (ColumnBaseTypeOf(type) == BaseText && size_t(column) < Frad.ColSizes.size())
        text += "," + std::to_string(Frad.ColSizes[size_t(column)]);
    return text;
}

bool DataSheet::OverLetterBox() const
{
    // The top edge belongs to the header and the bottom edge to the cells. The width of 23 times
    // the zoom below has to match the letter box in DrawColumnHeaders, or the pointer test and the
    // picture part ways.
    if (MousePos.y < SheetRect.Min.y || MousePos.y >= CellRect.Min.y || MousePos.x < CellRect.Min.x)
        return false;
    for (long i = FirstVisibleCol; i <= LastVisibleCol && i < ColCount && size_t(i) < ColumnPositions.size(); ++i) {
        const float x = float(ColumnPositions[size_t(i)] - ScrollX) + CellRect.Min.x;
        if (MousePos.x >= x && MousePos.x < x + 23.0f * ZoomScale)
            return true;
    }
    return false;
}

long DataSheet::MoveReadyColumn() const
{
    Blocks::FocusManager* fm = Blocks::FM();
    // Returns the shown position of a selected column that a press would start to move, or -1.
    // Live sheets, double clicks, an active text input and a click claimed elsewhere rule it out.
    if (IsLive || !fm || !UILib::UILibIS || UILib::UILibIS->doubleClicked || fm->HasInputFocus() || !fm->ClickOK(80))
        return -1;
    // The pointer must have rested for more than a quarter of a second, which tells a move from an
    // ordinary selecting press. DrawColumnHeaders restarts this clock.
    if (std::chrono::duration<double>(UILib::UINow() - MouseStillSince).count() <= 0.25)
        return -1;
    const ImRect header(CellRect.Min.x, SheetRect.Min.y, CellRect.Max.x, CellRect.Min.y);
    if (!UILib::VecInBB({MousePos.x, MousePos.y}, header))
        return -1;
    for (long i = FirstVisibleCol; i <= LastVisibleCol && i < ColCount; ++i) {
        // The letter box is left out of the grab area: at zoom 1, a column of width 150 starting
        // at 100 can be grabbed from 123 up to 250.
        const float x = float(ColumnPositions[size_t(i)] - ScrollX) + CellRect.Min.x;
        if (MousePos.x >= x + 23.0f * ZoomScale && MousePos.x < x + float(ColumnWidths[size_t(i)]))
            return SD_ColInSelection(i) ? i : -1;
    }
    return -1;
}

void DataSheet::DrawColumnHeaders()
{
    // The rest position changes only when the pointer is more than 2 away from it, so jitter does
    // not restart the clock, while slow drift does once it adds up. It runs ahead of the loop,
    // which asks MoveReadyColumn.
    if (std::abs(MousePos.x - MouseStillAt.x) > 2 || std::abs(MousePos.y - MouseStillAt.y) > 2) {
        MouseStillAt = MousePos;
        MouseStillSince = UILib::UINow();
    }
    // The two lists are parallel and rebuilt on each drawing: entry k of one is the hit box of the
    // boundary in entry k of the other.
    ColDragBoxes.clear();
    ColDragCols.clear();
    const Blocks::TableFormat& tf = Config->TF;
    const int fill = tf.ApplyFormat ? tf.BkgdColor : 0xF3F3F3, text = tf.ApplyFormat ? tf.TxtColor : 0x000000;
    const int font = HeaderFont(FontIndex + (tf.Bold ? 1 : 0));
    Blocks::FocusManager* fm = Blocks::FM();
    const glm::vec2 mouse{MousePos.x, MousePos.y};
    const ImRect headerArea(CellRect.Min.x, SheetRect.Min.y, SheetRect.Max.x, CellRect.Min.y);
    // Focus 25 is the one OpenFilterPopUp sets; 70 counts as an open pop-up too.
    const bool popupOpen = fm && (fm->HasFocus(25) || fm->HasFocus(70));
    Blocks::FilterPopupPublishFocus();
    ImGui::PushClipRect(headerArea.Min, headerArea.Max, true);
    for (long i = FirstVisibleCol; i <= LastVisibleCol && i < ColCount; ++i) {
        // From here on, i is the shown position, used for geometry and letters, and g the stored
        // column, used for contents.
        const long g = StoredColumn(i);
        const float x = float(ColumnPositions[size_t(i)] - ScrollX) + CellRect.Min.x;
        const ImRect box = UILib::GetBB(x, SheetRect.Min.y, float(ColumnWidths[size_t(i)]), float(HeaderHeight));
        UILib::UIDrawBB(box, fill);
        const ImRect letter = UILib::GetBB(x, box.Min.y, 23.0f * ZoomScale, float(HeaderHeight));

        // The letter box: hover, the filter pop-up, or nothing.
        const std::string hoverName = std::to_string(visibleSlot) + std::to_string(i);
        const bool thisPopup = popupOpen && ADIO && int(ADIO->DataSheetPopUpAnchor[0]) == visibleSlot &&
                               ADIO->HeaderColumn.load() == g;
        int letterColour = kHeaderLetterIdle;
        // An edit in progress and the close box both keep the letter boxes from reacting.
        if (fm && UILib::VecInBB(mouse, letter) && EditCol < 0 && !OverCloseBox) {
            letterColour = kHeaderLetterHot;
            if (UILib::DragStart() && fm->ClickOK(80) && !fm->HasMFocus(50, "divResizeY") &&
                !fm->HasMFocus(49, "divResizeX")) {
                OpenFilterPopUp(g, letter);
            } else if (fm->MouseOK(10) || fm->HasMFocus(75, hoverName)) {
                // Hovering is recorded per slot and shown position; the branch for a pointer
                // elsewhere clears the same name.
                fm->SetMFocus(75, hoverName);
            } else if (popupOpen && UILib::DragStart() && fm->ClickOK(90) && !thisPopup) {
                // With a pop-up already open, a press on another column's letter switches to that
                // column; a press on the letter of the open one is left out.
                OpenFilterPopUp(g, letter);
            }
        } else {
            if (fm)
                fm->ClearMFocus(75, hoverName);
            if (thisPopup)
                letterColour = kHeaderLetterHot;
            else if (tf.ApplyFormat && !UILib::VecInBB(mouse, headerArea))
                letterColour = -1;
        }

        // The label, right of the letter box.
        const std::string label = HeaderLabel(*this, i, g);
        // Narrow columns leave no room: at zoom 1 the label starts 25 from the left edge and ends
        // 1 before the right one, so a width of 26 or less shows none.
        const ImRect labelBox(letter.Max.x + 2, box.Min.y + 1, box.Max.x - 1, box.Max.y - 1);
        // 0 aligns left and 2 right; other values centre.
        const float align = tf.LMRAlign == 0 ? 0.0f : tf.LMRAlign == 2 ? 1.0f : 0.5f;
        const bool moving = MoveDrag && SD_ColInSelection(i);
        // Tested ahead of the width, so the editor keeps running and can end even when its column
        // has become too narrow for a label.
        if (g == EditCol) {
            DrawHeaderEditor(labelBox);
        } else if (labelBox.GetWidth() > 0) {
            ImGui::PushClipRect(labelBox.Min, labelBox.Max, true);
            if (tf.ApplyFormat) {
                UILib::UIAddTextWithFontBB(labelBox, label, moving ? 0x888888 : text, font, {align, 0.5f}, FontScale);
            } else {
                // The name, then the type in grey (a text column with its size);
                // centred together, or from the left when they do not fit.
                const std::string type = HeaderTypeText(g);
                const float nameW = UILib::UIGetTextWidth(label + " ", font, FontScale),
                            typeW = UILib::UIGetTextWidth(type, font, 0.9f * FontScale);
                // In a label box 125 wide, a name of 60 and a type of 30 start 17.5 from its left
                // edge.
                const float left = nameW + typeW > labelBox.GetWidth()
                                       ? labelBox.Min.x
                                       : labelBox.Min.x + (labelBox.GetWidth() - nameW - typeW) / 2;
                UILib::UIAddTextWithFontBB(ImRect(left, labelBox.Min.y, left + nameW, labelBox.Max.y), label,
                                           moving ? 0x888888 : 0x000000, font, {0.0f, 0.5f}, FontScale);
                UILib::UIAddTextWithFontBB(ImRect(left + nameW, labelBox.Min.y, left + nameW + typeW, labelBox.Max.y),
                                           type, moving ? 0xABABAB : 0x888888, font, {0.0f, 0.5f}, 0.9f * FontScale);
            }
            ImGui::PopClipRect();
        }
        // A colour of -1 means neither box nor letter is drawn: the look of a formatted table
        // while the pointer is away from the header. The label keeps its place.
        if (letterColour >= 0) {
            UILib::UIDrawBB(letter, letterColour);
            UILib::UIAddTextWithFontBB(ImRect(letter.Min.x + 1, letter.Min.y, letter.Max.x + 1, letter.Max.y),
                                       IO_Tools::GetA1ColumnName(int64_t(i) + 1), 0xFFFFFF,
                                       HeaderFont(Blocks::GetLargeFontIndex() + 1), {0.5f, 0.5f}, FontScale);
        }

        // A press on a selected header after a rest moves the selected columns.
        if (fm && !MoveDrag && MoveReadyColumn() == i) {
            const bool held = UILib::MouseDown() || UILib::UILibIS->ctrlDown;
            if (held && UILib::DragStart()) {
                // The pane takes the focus before the drag does. ProcessMoveCols gives up focus 67
                // when the button is released.
                fm->SetFocus(2, name);
                fm->SetFocus(67, "ColumnMoveDrag");
                MoveTarget = -1;
                MoveCols = SD_GetSelCols(true);
                // MoveDrag is set only when there are columns to move, since ProcessMoveCols and
                // DrawOverlay both act on it.
                if (!MoveCols.empty()) {
                    MoveGrabCol = i;
                    MoveHighlightColor = 0xA4E6F7;
                    MoveDrag = true;
                    // Stored in sheet coordinates, so that scrolling during the drag counts as
                    // movement in the quarter-width test.
                    MoveGrabX = MousePos.x - CellRect.Min.x + ScrollX;
                    // Where inside the column the grab happened, as a share of its width: 50 into
                    // a column of 150 is a third. The ghost uses it because its boxes have a width
                    // of their own.
                    MoveGrabFrac = float((MoveGrabX - ColumnPositions[size_t(i)]) / ColumnWidths[size_t(i)]);
                }
            } else if (!held) {
                fm->SetMFocus(54, std::to_string(visibleSlot));
            }
        }

        // The column menu on a right click over the header cell.
        if (fm && fm->ClickOK(10) && UILib::VecInBB(mouse, box) && !UILib::VecInBB(mouse, letter) &&
            UILib::RightDragStart()) {
            // A right click in another pane makes that pane current before its menu opens.
            if (!IsCurrentPane)
                if (Blocks::SheetManager* sheets = Blocks::SMGR())
                    sheets->SelectPane(visibleSlot);
            if (ADIO) {
                // Same anchor fields as the filter pop-up uses. They hold the stored column,
                // whereas ColumnMenuItems is given the shown position.
                ADIO->DataSheetPopUpAnchor = {float(visibleSlot), float(g), letter.Min.x, letter.Max.y};
                ADIO->HeaderColumn = int(g);
            }
            fm->SetFocus(21, "DF_RClickColumnOptions");
            UILib::UISetContextMenu("DF_RClickColumnOptions", ColumnMenuItems(i));
        } else if (fm && fm->ClickOK(10) && UILib::VecInBB(mouse, labelBox) && !UILib::RightMouseDown() &&
                   labelBox.GetWidth() > 0) {
            // The tip follows the label's column through a reorder: its id
            // names the stored column.
            if (Blocks::TipManager* tips = Blocks::TIPS())
                tips->SetToolTip(SheetName + "Col" + std::to_string(g), HeaderTipText(g),
                                 {labelBox.Min.x, labelBox.Max.y + 5}, labelBox);
        }
        UILib::UIDrawBB(ImRect(box.Max.x - 1, box.Min.y, box.Max.x, box.Max.y), 0xC0C0C0);
        // The header border separates the columns in its own colour.
        if (tf.ApplyFormat && tf.ShowHeadBorder && i > FirstVisibleCol)
            UILib::UIAddGlobalLine(x, box.Min.y, x, box.Max.y, tf.BorderColor, tf.BorderThickness * ZoomScale);
        // Six wide and centred on the right edge, so it reaches 3 into the next column. The
        // boundary is numbered by the column after it: the right edge of column 4 is boundary 5.
        ColDragBoxes.push_back(UILib::GetBB(box.Max.x - 3, box.Min.y, 6, box.GetHeight()));
        ColDragCols.push_back(i + 1);
    }
    UILib::UIDrawBB(ImRect(CellRect.Min.x, CellRect.Min.y - 1, SheetRect.Max.x, CellRect.Min.y), 0xC0C0C0);
    ImGui::PopClipRect();
}

// ---- The ghost of a column move ----

float DataSheet::MoveGhostGrabOffset(float ghostWidth) const
{
    // Distance from the left end of the ghost to the pointer. Moved columns before the grabbed one
    // count in full, the grabbed one by its share, later ones not at all. Moving 2, 4 and 5,
    // grabbed halfway in 4 at width 150, gives 150 + 75 = 225.
    float offset = 0;
    for (long shown : MoveCols)
        offset += shown < MoveGrabCol ? ghostWidth : shown == MoveGrabCol ? MoveGrabFrac * ghostWidth : 0.0f;
    return offset;
}

// One header-sized box per moved column follows the pointer while the drag
// runs; the headers themselves stay in place, greyed.
void DataSheet::DrawOverlay()
{
    if (!MoveDrag || !Config || ColCount == 0 || MoveCols.empty())
        return;
    const float w = 150.0f * ZoomScale, b = 23.0f * ZoomScale, hh = float(HeaderHeight);
    // Subtracting the offset keeps the pointer over the same share of the grabbed column's box as
    // at the press; vertically the ghost is centred on it.
    const float left = MousePos.x - MoveGhostGrabOffset(w), top = MousePos.y - hh / 2;
    UILib::UIDropShadow(ImRect(left, top, left + w * float(MoveCols.size()), top + hh), 7, 0.16f, 15, 15, 0x222222, 2,
                        2);
    // The type uses the font four places earlier in the list, or the name's font when there are
    // not four before it.
    const int nameFont = HeaderFont(FontIndex), typeFont = HeaderFont(FontIndex >= 4 ? FontIndex - 4 : FontIndex);
    const int letterFont = HeaderFont(Blocks::GetLargeFontIndex() + 1);
    for (size_t k = 0; k < MoveCols.size(); ++k) {
        const long shown = MoveCols[k], g = StoredColumn(shown);
        // The boxes stand side by side even when the moved columns are apart in the sheet, as they
        // will be after the drop.
        const float x = left + float(k) * w;
        UILib::UIDrawBB(ImRect(x, top, x + w, top + hh), 0xCEEAF1);
        const ImRect letter(x + 1, top, x + 1 + b, top + hh);
        UILib::UIDrawBB(letter, 0x839BA3);
        UILib::UIAddTextWithFontBB(letter, IO_Tools::GetA1ColumnName(int64_t(shown) + 1), 0xFFFFFF, letterFont,
                                   {0.5f, 0.5f}, FontScale);
        // The name and the type as a centred pair when both fit; else the
        // name first, and the type only in the room it leaves.
        const std::string label = HeaderLabel(*this, shown, g), type = HeaderTypeText(g);
        const float room = w - b, nameW = UILib::UIGetTextWidth(label, nameFont, FontScale),
                    typeW = UILib::UIGetTextWidth(type, typeFont, FontScale);
        float nameX = letter.Max.x;
        // At zoom 1 the room is 127. A name of 60 and a type of 30 need 98 with the gaps, fit, and
        // are shifted by (127 - 97) / 2 = 15.
        if (1 + 7 + nameW + typeW <= room)
            nameX += (room - (7 + nameW + typeW)) / 2;
        // Cuts a long name at the edge of its own box, so it does not run into the next one.
        ImGui::PushClipRect(ImVec2(letter.Max.x, top), ImVec2(x + w, top + hh), true);
        UILib::UIAddTextWithFontBB(ImRect(nameX, top, nameX + nameW, top + hh), label, 0x000000, nameFont,
                                   {0.0f, 0.5f}, FontScale);
        // A name of 125 needs 133 with its gaps, more than 127, so the type is left out.
        if (1 + 7 + nameW <= room)
            UILib::UIAddTextWithFontBB(ImRect(nameX + nameW + 7, top + 1, nameX + nameW + 7 + typeW, top + hh + 1), type,
                                       0x888888, typeFont, {0.0f, 0.5f}, FontScale);
        ImGui::PopClipRect();
    }
}

} // namespace AppCore
