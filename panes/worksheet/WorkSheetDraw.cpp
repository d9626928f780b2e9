// The worksheet pane's frame: events, geometry, the two cell passes with text
// overflow, headers and row labels, merged areas, the set area, the scrollers
// and the formula bar separator.
#include "panes/worksheet/WorkSheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "data/values/IO_Tools.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheetClipboard.h"
#include "panes/worksheet/WorkSheetSelect.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextMap.h"

#include <imgui.h>

namespace AppCore {

namespace {

// Separates the parts of a stored cell. The value comes first and the formula after the first
// separator, so a cell that begins with this byte has no value.
constexpr char kWorkSheetSeparator = 0x13;

// A value or, failing that, a formula.
bool WorkSheetHasContent(const std::string& cell)
{
    // An empty string has no first byte to look at, so it is settled before the index below.
    if (cell.empty())
        return false;
    if (cell[0] != kWorkSheetSeparator)
        return true;
    // With no value in front, the cell counts when the part right after the separator is not
    // empty. A lone separator or two in a row give false, while a separator followed by =A1 gives
    // true.
    return cell.size() > 1 && cell[1] != kWorkSheetSeparator;
}

// Maps a wished font index to one that is loaded and falls back to font 0. Callers add 1 for bold
// and 2 for italic to the zoom's base index, so bold italic asks for base + 3; with fewer fonts
// loaded the text is still drawn, in the first font.
int WorkSheetFont(int index)
{
    const int fonts = ImGui::GetIO().Fonts->Fonts.Size;
    return index >= 0 && index < fonts ? index : 0;
}

} // namespace

// Wraps the sheet in its own ImGui window. Position and size are set before Begin because they
// apply to the next window opened, and End has to follow Begin whatever Begin returned.
void WorkSheet::DrawPane()
{
    if (!Config)
        return;
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    ImGui::Begin(name.c_str(), nullptr, 15);
    DrawSheet();
    DrawSPaneExit({0, 0});
    ImGui::End();
    FinishPane();
}

// Runs one frame in a fixed order: zoom and label sizes, input, geometry, presses, then drawing
// from back to front. Later steps read what earlier ones leave in State, so moving a call can make
// it work with the sizes or scroll position of the frame before.
void WorkSheet::DrawSheet()
{
    // Label width, header height and the row and column positions below are all scaled by this
    // factor, so it is fetched before any of them.
    m_zoom = SheetZoom();
    // Row numbers of five or more digits need wider labels; the sheet may
    // grow by scrolling, so the width follows every change of the count.
    if (State.RowCount != m_spanRowCount)
        SetSpanData();
    State.RowLabelWidth = BaseLabelWidth * m_zoom;
    State.HeaderHeight = BaseHeaderHeight * m_zoom;
    PublishRowLabelWidth(visibleSlot, float(State.RowLabelWidth));
    if (!Evaluated)
        SyncEvalUpdate();
    // Keys and the wheel change scroll fractions and the row and column counts. GetDimensions
    // comes right after and turns them into pixel offsets and a visible range, so the result shows
    // in the same frame.
    UpdateEvents();
    GetDimensions();
    // Presses are tested against CellRect and depend on isActive and PaneSlot, which GetDimensions
    // has just set.
    UpdateFocus();
    UpdateSelectionMouse();
    // Positions hold one edge more than there are rows or columns, the last being the far end: 100
    // rows need 101 entries. A size that does not fit the count, or a true result from
    // UpdateTiles, means lengths and visible range have to be worked out again before anything
    // indexes them.
    if (State.UpdateTiles() || State.RowCount != static_cast<long>(State.RowPositions.size()) - 1 ||
        State.ColCount != static_cast<long>(State.ColumnPositions.size()) - 1) {
        WS_UpdateRowLengths(State, false, m_zoom);
        WS_GetRowStartEndI(State, -1, -1);
        WS_UpdateColumnLengths(State, false, m_zoom);
        WS_GetColStartEndI(State, -1, -1);
        // A window loaded for a range that has just grown serves it too.
        State.UpdateTiles();
    }
    ImGui::PushClipRect(State.CellRect.Min, State.CellRect.Max, true);
    // The first pass paints backgrounds alone. The header and label methods then draw the grid
    // lines over them, and the second pass puts the text on top, so lines do not cut through text
    // that runs over its neighbours.
    DrawCellContent(false);
    ImGui::PopClipRect();
    DrawColumnHeaders();
    DrawRowLabels();
    DrawCornerBox();
    ImGui::PushClipRect(State.CellRect.Min, State.CellRect.Max, true);
    DrawCellContent(true);
    ImGui::PopClipRect();
    // Merged blocks come after the lines and the ordinary text because each painted block fills
    // its whole box, which hides the grid lines inside it. The selection follows so that its
    // outline stays visible on the block.
    DrawMergedCells();
    DrawColRowSelection();
    DrawSelection();
    DrawSetArea();
    DrawScrollers();
    DrawIDE_Bar();
    State.Redraw = false;
}

// Offers this frame's input to one handler after another, and the first that takes it ends the
// method. The order is therefore the priority: Escape, zoom, clipboard, link keys, selection keys,
// plain navigation, then the wheel.
void WorkSheet::UpdateEvents()
{
    Blocks::FocusManager* focus = Blocks::FM();
    Blocks::TileCache* tiles = State.StoreOrRegistry();
    const UILib::InputStateData* input = UILib::UILibIS;
    // Autosave while nothing moves: no button or key edge, no key held.
    if (tiles && input && !input->leftDown && !input->rightDown && input->leftState == UILib::UIEdgeNone &&
        input->rightState == UILib::UIEdgeNone && input->keyState == UILib::UIEdgeNone && !input->keyHeld &&
        tiles->HasModifiedTiles() && !tiles->SaverBusy())
        SaveWorksheet();
    const Blocks::PPGManager* pages = Blocks::PPGM();
    if (isActive && focus && focus->HasFocus(Blocks::FocusEscape)) {
        // An Escape that has closed a page is used up by that, so the selection stays. Either way
        // no other handler sees the key.
        if (!(pages && pages->EscapeClosedAPage()))
            Blocks::WS_ResetSel(State);
        return;
    }
    // Scroll requests and directions last for one frame. They are cleared ahead of the handlers
    // below, which may set ScrollToEnd again, and ahead of SliderMove, which sets the directions.
    State.ScrollToEnd.clear();
    State.ScrollDirY.clear();
    State.ScrollDirX.clear();
    if (focus && !focus->AnyClickOK(80))
        return;
    if (isActive && Blocks::UpdateSheetZoom())
        return;
    // Copy and paste act on cells, not on the text being edited.
    if (isActive && EditedCell()[0] < 0 && Blocks::WS_UpdateClipboard(State)) {
        State.SyncDim(true);
        return;
    }
    // Keys typed into a page's text field are the field's, and so are those
    // typed after a press on an open page that no field takes (Return over
    // Format Cells' General code); only a chart input, whose references are
    // picked in the cells, shares them.
    const Blocks::ChartInput* chart = Blocks::CHI();
    const bool pageTyping = ((focus && focus->HasFocus(7)) || (pages && pages->KeysBelongToAPage())) &&
                            !(chart && chart->IsFocused());
    if (isActive && !pageTyping && Blocks::WS_UpdateLinkHotKeys(State))
        return;
    if (isActive && !pageTyping && Blocks::WS_UpdateSelHotKeys(State))
        return;
    if (isActive && !pageTyping && UpdateKeyNavigation())
        return;
    // The wheel follows the mouse focus that GetDimensions gives to the pane under the pointer,
    // not isActive, so a pane can be scrolled without being the selected one.
    if (focus && focus->HasMFocus(1, name) && UILib::AnyScroll())
        WheelScroll(UILib::GetMouseScroll(), input && input->shiftDown);
}

// Gives the cell of this sheet that is being edited, or {-1, -1} when no cell editor has focus or
// the edit belongs to another sheet. The column counts from 0 and the row from 1, so A1 is {0, 1};
// the drawing loops count rows from 0 and compare with i + 1.
std::array<long, 2> WorkSheet::EditedCell() const
{
    const Blocks::CellInput* input = Blocks::CI();
    if (!input || !input->CellIsFocused() || input->GetSourceSheet() != State.SheetName)
        return {-1, -1};
    return input->GetSourceCell();
}

void WorkSheet::SelectCell(std::array<long, 2> cell)
{
    // The cell goes through the sheet's limits first, since key navigation can ask for a column of
    // -1 or a row of 0.
    Blocks::WS_ClipCords(cell, State);
    Blocks::WS_ResetSel(State);
    Blocks::WS_SetActiveCell(cell, State);
    // ActiveMerge is read after WS_SetActiveCell so that it belongs to the new cell. If the cell
    // lies in a merged block the selection takes the whole block, otherwise a rectangle of one
    // cell whose two corners are equal.
    const std::array<long, 4> rect = State.ActiveMerge[0] >= 0
                                         ? State.ActiveMerge
                                         : std::array<long, 4>{cell[0], cell[1], cell[0], cell[1]};
    State.CellSelections = {rect};
    State.SelKind = 0;
    State.SelAnchor = State.ActiveCell;
}

// Handles the keys that move the active cell, a formula's link or the suggestion list. True means
// the key is used up and UpdateEvents stops; false leaves it to the text editor or to later
// handlers.
bool WorkSheet::UpdateKeyNavigation()
{
    const UILib::InputStateData* input = UILib::UILibIS;
    if (!input || input->keyState != UILib::UIEdgeDown || input->ctrlDown || input->altDown)
        return false;
    const int key = input->key;
    Blocks::CellInput* editor = Blocks::CI();
    // The edit may belong to a cell of another sheet, one whose formula the
    // user points into this sheet for: the keys then serve that edit too.
    const bool typing = editor && editor->CellIsFocused();
    const bool editing = typing && editor->GetSourceSheet() == State.SheetName;
    // An open suggestion list comes first. Down, Up, the page keys and Tab act on the list and go
    // no further, while Left, Right and Enter close it and then carry on below with their usual
    // meaning.
    if (typing && editor->AutoCompleteShowing()) {
        switch (key) {
        case 264: editor->NextAutoCompleteSuggestion(); return true;
        case 265: editor->PrevAutoCompleteSuggestion(); return true;
        case 266: editor->FirstAutoCompleteSuggestion(); return true;
        case 267: editor->LastAutoCompleteSuggestion(); return true;
        case 258: editor->SelectCurrentAutoCompleteOption(); return true;
        case 262:
        case 263:
        case 257:
        case 335: editor->StopAutoComplete(); break;
        default: break;
        }
    }
    long dc = 0, dr = 0;
    int direction = -1;
    switch (key) {
    case 257: // Enter
    case 335: dr = input->shiftDown ? -1 : 1; break;
    case 258: dc = input->shiftDown ? -1 : 1; break; // Tab
    case 262: dc = 1; break;
    case 263: dc = -1; break;
    case 264: dr = 1; break;
    case 265: dr = -1; break;
    case 266: // Page Up and Page Down: the whole default rows that fit the view
    case 267:
        // At least one row is moved, even when the view is lower than a default row. With a view
        // height of 510 and a default height of 20, for example, the step would be 25 rows.
        dr = std::max(1L, static_cast<long>(State.ViewHeight / Blocks::SheetStateDataWS::DefaultHeight));
        dr = key == 266 ? -dr : dr;
        break;
    default: return false;
    }
    const bool arrow = key >= 262 && key <= 267;
    // While a formula is typed the arrows move its link through the cells
    // (pages are taken without moving it); otherwise they belong to the text.
    if (arrow && typing) {
        // Text that is no formula, or a formula whose editor holds the arrows itself, needs these
        // keys for its caret, so they are passed on as not handled.
        if (!editor->CellIsFormula() || editor->ArrowFocused())
            return false;
        // Subtracting 262 gives the direction code used further down as well: 0 right, 1 left, 2
        // down, 3 up. The page keys fall outside that range and are just taken.
        if (key <= 265)
            Blocks::WS_ExpandLink(State, key - 262);
        return true;
    }
    // Enter or Tab that commits an edit made for another sheet's cell (or
    // has just ended one) leaves this sheet's active cell where it is: moving
    // it would load this sheet's cell into the text being committed.
    if (typing && !editing) {
        editor->ProcessCellExit(true);
        return true;
    }
    if (editor && !typing && !editor->CellExitSheet().empty())
        return true;
    // An edit that ProcessCellExit does not let go keeps the active cell in place; the key still
    // counts as used so that nothing else acts on it.
    if (editing && !editor->ProcessCellExit(true))
        return true;
    // There is nothing to move from. The key counts as handled if it has just committed an edit
    // here, and is otherwise left to others.
    if (!State.HasActiveCell())
        return editing;
    direction = dc > 0 ? 0 : dc < 0 ? 1 : dr > 0 ? 2 : 3;
    // Leaving a merged block steps past its far side.
    const std::array<long, 4> area = State.ActiveMerge[0] >= 0
                                         ? State.ActiveMerge
                                         : std::array<long, 4>{State.ActiveCell[0], State.ActiveCell[1],
                                                               State.ActiveCell[0], State.ActiveCell[1]};
    // Out of a merged block the cross axis follows the navigation origin,
    // the cell the keys entered the block from, not the block's corner.
    const bool inBlock = State.ActiveMerge[0] >= 0 &&
                         (State.ActiveMerge[0] != State.ActiveMerge[2] || State.ActiveMerge[1] != State.ActiveMerge[3]);
    const std::array<long, 2> origin = inBlock && State.FreeCell[0] >= 0 ? State.FreeCell : State.ActiveCell;
    // The moving axis starts from the block's far side and the other axis keeps the origin. For a
    // block over columns 1 to 3 and rows 2 to 4 entered at row 3, Right gives column 4, row 3, and
    // Enter gives row 4 + 1 = 5.
    std::array<long, 2> next{dc > 0 ? area[2] + 1 : dc < 0 ? area[0] - 1 : origin[0],
                             dr > 0 ? area[3] + dr : dr < 0 ? area[1] + dr : origin[1]};
    const bool extend = arrow && input->shiftDown;
    // When Shift extends the selection, next serves to find out whether the sheet has to grow; the
    // selection itself is changed by ExtendSelectionByKey below.
    if (extend)
        next = ExtendingEdge(direction, std::labs(dr));
    // Moving past the last column or row grows the sheet.
    if (next[0] >= State.ColCount) {
        // Columns count from 0, so an index equal to ColCount is the first one outside: with 26
        // columns, a move to 26 makes 27. The resize keeps existing widths and gives the new
        // columns the default.
        State.ColCount = next[0] + 1;
        State.ColumnWidths.resize(static_cast<size_t>(State.ColCount), Blocks::SheetStateDataWS::DefaultWidth);
        State.ScrollToEnd = "x";
    }
    // Rows count from 1, so stepping onto the last row already grows the sheet: with 100 rows, a
    // move down to row 100 makes 101. The test on dr keeps sideways moves along that row from
    // adding more.
    if (next[1] >= State.RowCount && dr > 0) {
        State.RowCount = next[1] + 1;
        State.RowHeights.resize(static_cast<size_t>(State.RowCount), Blocks::SheetStateDataWS::DefaultHeight);
        State.ScrollToEnd = "y";
    }
    // Row and column positions have to cover the grown sheet before the selection and scroll calls
    // below look up the new cell.
    Blocks::WS_SyncLengths(State, m_zoom);
    if (extend)
        return ExtendSelectionByKey(direction, static_cast<int>(std::labs(dr)));
    SelectCell(next);
    // Scrolls to State.ActiveCell rather than next, because SelectCell may have brought the cell
    // back inside the sheet.
    Blocks::WS_ScrollToSelChange(State, direction, State.ActiveCell);
    return true;
}

// Decides first what a mouse press in the pane does and then whether typing opens the editor. The
// press branches run from the most specific target to the plain cell press, and their order
// settles overlaps, so a new target has to be placed with care.
void WorkSheet::UpdateFocus()
{
    Blocks::FocusManager* focus = Blocks::FM();
    Blocks::CellInput* editor = Blocks::CI();
    const UILib::InputStateData* input = UILib::UILibIS;
    if (!editor || !input)
        return;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    const bool inside = mouse.x >= posX && mouse.x < posX + sizeX && mouse.y >= posY && mouse.y < posY + sizeY;
    const int slot = State.PaneSlot;
    if (inside && (!focus || focus->ClickOK(10)) && !OverSPaneX({0, 0}) && UILib::DragStart()) {
        if (mouse.y < posY + State.FormulaBarHeight) {
            if (!focus || !focus->HasMFocus(48)) {
                // The formula bar edits the active cell, so when nothing is selected A1 becomes
                // active before the bar takes focus.
                if (!editor->CellIsFocused() && !State.HasActiveCell())
                    SelectCell({0, 1});
                editor->EnterFocus(slot, Blocks::PrimaryCellFocus::FormulaBar, "");
            }
        } else if (State.CellRect.Contains(ImVec2(mouse.x, mouse.y)) && editor->CellIsFocused() &&
                   editor->CellIsFormula()) {
            // While a formula is typed, a click on cells writes their reference.
            if (editor->MouseInAutoCompleteBBox(glm::dvec2(mouse)))
                return;
            // A press inside the box of the cell being edited returns to its text instead of
            // adding a reference to the formula.
            if (editor->GetSourceSheet() == State.SheetName && editor->FillRect.Contains(ImVec2(mouse.x, mouse.y)))
                editor->EnterFocus(slot, Blocks::PrimaryCellFocus::Cell, "");
            else if (editor->InitDragLinkCord())
                input->shiftDown ? Blocks::WS_ShiftClickLink(State, 0) : Blocks::WS_StartLinkDrag(State, 0);
        } else if (Blocks::ChartInput* chart = Blocks::CHI(); chart && chart->IsFocused() && !editor->CellIsFocused() &&
                                                               State.CellRect.Contains(ImVec2(mouse.x, mouse.y))) {
            // While a field of a chart page is edited, a click or drag on cells
            // writes their reference into the field.
            chart->InitDragLinkCord();
            input->shiftDown ? Blocks::WS_ShiftClickLink(State, 0) : Blocks::WS_StartLinkDrag(State, 0);
        } else if (State.CellRect.Contains(ImVec2(mouse.x, mouse.y)) && !editor->CellIsFormula()) {
            // This tests the edit box, then the fill corner, then the active cell. The corner
            // handle straddles the selection's lower right edge, so testing the active cell first
            // would open the editor on the inner half of the handle.
            if (editor->CellIsFocused() && editor->FillRect.Contains(ImVec2(mouse.x, mouse.y))) {
                editor->EnterFocus(slot, Blocks::PrimaryCellFocus::Cell, "");
            } else if (const long corner = Blocks::WS_CornerUnderMouse(State); corner >= 0) {
                Blocks::WS_StartCornerDrag(State, corner);
            } else if (!input->shiftDown &&
                       Blocks::WS_GetActiveCellImRect(State).Contains(ImVec2(mouse.x, mouse.y))) {
                // A press on the cell that is already active opens it for editing. With Shift held
                // the press goes to PressCells instead, together with presses on other cells.
                editor->EnterFocus(slot, Blocks::PrimaryCellFocus::Cell, "");
            } else {
                PressCells(input->shiftDown);
            }
        }
    }
    // Typing on the active pane starts an edit of the active cell. A
    // character typed without a key of its own (one outside the keyboard's
    // layout, an input method's) starts it as well.
    const bool typed = !UILib::UITypedText().empty();
    // From here on the keyboard counts. Ctrl and Alt combinations are commands, not text, and an
    // inactive pane leaves typing alone.
    if (!isActive || (input->keyState != UILib::UIEdgeDown && !typed) || input->ctrlDown || input->altDown)
        return;
    const int key = input->key;
    // Accepts codes 32 to 127, the range 320 to 334, or any text that arrived. The second range
    // stops short of 335, which UpdateKeyNavigation treats as Enter.
    const bool printable = (key >= 32 && key <= 127) || (key >= 320 && key <= 334) || typed;
    const bool textFocus = editor->CellIsFocused() || (focus && focus->HasInputFocus());
    const Blocks::PPGManager* pages = Blocks::PPGM();
    // A text field or an open page that owns the keyboard keeps its keys; otherwise the same
    // character would also overwrite the active cell.
    if (textFocus || (pages && pages->KeysBelongToAPage()))
        return;
    if (!State.HasActiveCell()) {
        // A sheet name still held by CellExitSheet belongs to an edit that has just ended, so that
        // key must not start a new one in A1.
        if (!printable || !editor->CellExitSheet().empty())
            return;
        SelectCell({0, 1});
        if (focus)
            focus->SetFocus(1, name);
        // A1 is about to be edited, so both scroll fractions go back to the start to bring it into
        // view.
        State.ScrollFracY = State.ScrollFracX = 0;
        editor->EnterFocus(slot, Blocks::PrimaryCellFocus::Cell, "");
        editor->TypeOver();
        return;
    }
    // These two keys empty the selected cells without opening the editor. They are tested before
    // the printable case so that they cannot fall into it.
    if (key == 259 || key == 261) {
        ClearSelectedCells();
        return;
    }
    if (printable) {
        editor->EnterFocus(slot, Blocks::PrimaryCellFocus::Cell, "");
        editor->TypeOver();
    }
}

// Scrolls along the rows, or along the columns with Shift. A negative wheel value moves towards
// the end, and within the last 3 percent of the scroll range it also adds cells, so the sheet can
// be scrolled on without a fixed end.
void WorkSheet::WheelScroll(float wheel, bool shift)
{
    if (shift) {
        if (State.ScrollFracX > 0.97 && wheel < 0) {
            State.ColCount += 5;
            State.ColumnWidths.resize(static_cast<size_t>(State.ColCount), Blocks::SheetStateDataWS::DefaultWidth);
            State.ScrollToEnd = "x";
        }
        Blocks::WS_UpdateMouseScroll(State, wheel, Blocks::SheetStateDataWS::DefaultWidth, 1);
        return;
    }
    if (State.ScrollFracY > 0.97 && wheel < 0) {
        // Growth follows whole wheel steps: -1 adds 5 rows, -2.6 is cut to 2 and adds 10, and -0.4
        // adds none, so the small steps of a smooth wheel do not inflate the sheet.
        const long added = 5 * static_cast<long>(std::fabs(std::trunc(wheel)));
        if (added > 0) {
            State.RowCount += added;
            State.RowHeights.resize(static_cast<size_t>(State.RowCount), Blocks::SheetStateDataWS::DefaultHeight);
            State.ScrollToEnd = "y";
        }
    }
    Blocks::WS_UpdateMouseScroll(State, wheel, Blocks::SheetStateDataWS::DefaultHeight, 0);
}

// Turns pane size, label sizes and scroll fractions into the rectangles and visible ranges that
// the rest of the frame uses. It also runs the drag of the formula bar's edge and gives the pane
// the mouse focus.
void WorkSheet::GetDimensions()
{
    const Blocks::FocusManager* focus = Blocks::FM();
    isActive = IsSelectedPane();
    State.PaneSlot = visibleSlot < 0 ? 0 : visibleSlot;
    // The formula bar's lower edge is dragged to resize it.
    if (Blocks::FocusManager* fm = Blocks::FM()) {
        // The slot number makes the handle's name differ between panes in different slots, so a
        // drag in one does not resize another. DrawIDE_Bar builds the same string to colour the
        // separator, and the two must stay alike.
        const std::string handle = "WS_DragIDE" + std::to_string(State.PaneSlot);
        const glm::vec2 mouse = UILib::GetGlobalMousePos();
        // A running drag is tested before the position, so the edge keeps following the mouse
        // after it has left the narrow strip or the pane.
        if (fm->HasFocus(60, handle)) {
            if (UILib::MouseDown())
                State.FormulaBarHeight = mouse.y - posY;
            else
                fm->RevertToPane();
        } else if (fm->ClickOK(80) && !OverSPaneX({0, 0}) && mouse.x >= posX && mouse.x < posX + sizeX &&
                   mouse.y >= posY + State.FormulaBarHeight - 6 && mouse.y < posY + State.FormulaBarHeight) {
            // Over the last 6 pixels of the bar, a press takes the focus that starts the drag;
            // without one the handle gets just the mouse focus, which shows as a hover colour.
            if (UILib::DragStart())
                fm->SetFocus(60, handle);
            else
                fm->SetMFocus(50, handle);
        } else if (fm->HasMFocus(50, handle)) {
            fm->ClearMFocus(50, handle);
        }
    }
    // DrawIDE_Bar takes 2 pixels off this height for the separator, so a smaller value would give
    // the bar's rectangle a negative height.
    State.FormulaBarHeight = std::max(State.FormulaBarHeight, 2.0f);
    State.PaneBounds = {posX, posY, sizeX, sizeY};
    State.ViewWidth = std::max(0.0, sizeX - State.RowLabelWidth);
    State.ViewHeight = std::max(0.0, sizeY - State.HeaderHeight - State.FormulaBarHeight);
    const float left = posX + static_cast<float>(State.RowLabelWidth);
    const float top = posY + State.FormulaBarHeight + static_cast<float>(State.HeaderHeight);
    State.CellRect = ImRect(left, top, left + static_cast<float>(State.ViewWidth),
                            top + static_cast<float>(State.ViewHeight));

    // The positions must match the current counts and zoom first, because their last entries are
    // read below as the full width and height of the content.
    Blocks::WS_SyncLengths(State, m_zoom);
    State.ContentWidth = State.ColumnPositions.back();
    State.HasHScroll = State.ViewWidth < State.ContentWidth;
    State.MaxScrollX = State.HasHScroll ? State.ContentWidth - State.ViewWidth : 0.0;
    // The fraction from 0 to 1 is what is kept, and the pixel offset is worked out from it each
    // time. With 2000 pixels of content in a view of 800, the largest offset is 1200 and a
    // fraction of 0.5 gives 600. Content that fits gives 0.
    State.ScrollX = State.MaxScrollX * State.ScrollFracX;
    // The range of visible columns depends on ScrollX, so it is looked up after the offset has
    // been set. The rows below follow the same order.
    Blocks::WS_GetColStartEndI(State, -1, -1);
    State.ContentHeight = State.RowPositions.back();
    State.HasVScroll = State.ViewHeight < State.ContentHeight;
    State.MaxScrollY = State.HasVScroll ? State.ContentHeight - State.ViewHeight : 0.0;
    State.ScrollY = State.MaxScrollY * State.ScrollFracY;
    Blocks::WS_GetRowStartEndI(State, -1, -1);

    // The pane takes the mouse while it is over it, which the wheel needs.
    if (focus && focus->ClickOK(10)) {
        const glm::vec2 mouse = UILib::GetGlobalMousePos();
        const bool inside = mouse.x >= posX && mouse.x < posX + sizeX && mouse.y >= posY && mouse.y < posY + sizeY;
        if (Blocks::FocusManager* fm = Blocks::FM()) {
            if (inside && !OverSPaneX({0, 0}))
                fm->SetMFocus(1, name);
            else if (fm->HasMFocus(1, name))
                fm->ClearMFocus(1, name);
        }
    }
    if (State.ScrollFracY != State.PrevScrollFracY || State.ScrollFracX != State.PrevScrollFracX)
        SliderMove();
}

// Works out the direction of a scroll from the change in the two fractions. An axis that has not
// moved keeps the empty direction that UpdateEvents left.
void WorkSheet::SliderMove()
{
    // More tile rows make a smaller step count as movement, and the lower limit of 1 avoids a
    // division by zero. Smaller changes return without storing the fractions, so slow drift adds
    // up against the old values until it is noticed.
    const double epsilon = 0.000000001 / std::max(State.TileRows, 1);
    if (std::fabs(State.ScrollFracY - State.PrevScrollFracY) < epsilon &&
        std::fabs(State.ScrollFracX - State.PrevScrollFracX) < epsilon)
        return;
    if (State.ScrollFracY > State.PrevScrollFracY)
        State.ScrollDirY = "forward";
    else if (State.ScrollFracY < State.PrevScrollFracY)
        State.ScrollDirY = "back";
    if (State.ScrollFracX > State.PrevScrollFracX)
        State.ScrollDirX = "right";
    else if (State.ScrollFracX < State.PrevScrollFracX)
        State.ScrollDirX = "left";
    State.PrevScrollFracY = State.ScrollFracY;
    State.PrevScrollFracX = State.ScrollFracX;
}

// Draws the column headers together with the vertical grid lines of the whole sheet, and collects
// the strips where a column edge can be grabbed.
void WorkSheet::DrawColumnHeaders()
{
    const float label = static_cast<float>(State.RowLabelWidth);
    const float header = static_cast<float>(State.HeaderHeight);
    const float bar = State.FormulaBarHeight;
    const float zoom = static_cast<float>(m_zoom);
    // The rectangle reaches far below the header row because the grid lines drawn under this clip
    // run down through the cells. DrawSelection uses it again for the header highlights.
    State.HeaderRect = UILib::GetGlobalBB(label, bar, sizeX - label, sizeY);
    ImGui::PushClipRect(State.HeaderRect.Min, State.HeaderRect.Max, true);
    UILib::UIAddLine(label, header + bar, sizeX, header + bar, 0xC0C0C0, 1);
    ColDragBoxes.clear();
    ColDragIndex.clear();
    const Blocks::ZoomState& z = Blocks::Zoom();
    const int font = WorkSheetFont(z.SheetFontIndex);
    const float sheetBottom = bar + header + static_cast<float>(State.ContentHeight);
    // LastVisibleCol is the end of the range, not a column to draw. The loop includes it for the
    // closing line, and the check on i below keeps it from getting a header.
    for (long i = State.FirstVisibleCol; i <= State.LastVisibleCol; ++i) {
        const float x = static_cast<float>(State.ColumnPositions[static_cast<size_t>(i)] - State.ScrollX) + label;
        if (State.HasVScroll) {
            UILib::UIAddLine(x, bar, x, sizeY, 0xC0C0C0, 1);
        } else {
            // Without vertical scrolling the rows may end above the pane's lower edge, so the line
            // goes on in a lighter colour below the last row.
            UILib::UIAddLine(x, bar, x, sheetBottom, 0xC0C0C0, 1);
            UILib::UIAddLine(x, sheetBottom, x, sizeY, 0xEBEBEB, 1);
        }
        if (i < State.LastVisibleCol) {
            const float w = static_cast<float>(State.ColumnWidths[static_cast<size_t>(i)]) * zoom;
            UILib::UIAddGradientFade(x, bar, w, header, 0xF3F3F3, true);
            UILib::UIAddRectAlpha(x, bar, w, header, 0x000000, true, 0, isActive ? 0.08f : 0.03f);
            UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(x, bar + 5 * zoom, w, 20 * zoom),
                                       IO_Tools::GetA1ColumnName(i + 1), 0x000000, font, {0.5f, 0.5f},
                                       z.SheetFontScale);
        }
        // Edge 0 is the sheet's left border and has no column before it to resize. Boxes and
        // indices are added in pairs, so entry n of one list belongs to entry n of the other.
        if (i != 0) {
            ColDragBoxes.push_back(UILib::GetCenteredBB(x, bar + header / 2, 10, header));
            ColDragIndex.push_back(i);
        }
    }
    ImGui::PopClipRect();
}

// Counterpart of the column headers: row numbers, the horizontal grid lines and the strips for
// dragging row edges. As there, the loop's last turn adds the closing line without a label.
void WorkSheet::DrawRowLabels()
{
    const float label = static_cast<float>(State.RowLabelWidth);
    const float header = static_cast<float>(State.HeaderHeight);
    const float bar = State.FormulaBarHeight;
    const float zoom = static_cast<float>(m_zoom);
    UILib::UIAddLine(label, bar, label, sizeY, 0xC0C0C0, 1);
    // As wide as the pane, not just the labels, because the horizontal lines drawn under this clip
    // cross all the cells.
    State.RowLabelRect = UILib::GetGlobalBB(0, header + bar, sizeX, static_cast<float>(State.ViewHeight));
    ImGui::PushClipRect(State.RowLabelRect.Min, State.RowLabelRect.Max, true);
    RowDragBoxes.clear();
    RowDragIndex.clear();
    const Blocks::ZoomState& z = Blocks::Zoom();
    const int font = WorkSheetFont(z.SheetFontIndex);
    const float sheetRight = static_cast<float>(State.ContentWidth) + label;
    for (long i = State.FirstVisibleRow; i <= State.LastVisibleRow; ++i) {
        const float y = static_cast<float>(State.RowPositions[static_cast<size_t>(i)] - State.ScrollY) + header + bar;
        if (State.HasHScroll) {
            UILib::UIAddLine(0, y, sizeX, y, 0xC0C0C0, 1);
        } else {
            UILib::UIAddLine(0, y, sheetRight, y, 0xC0C0C0, 1);
            UILib::UIAddLine(sheetRight, y, sizeX, y, 0xEBEBEB, 1);
        }
        if (i < State.LastVisibleRow) {
            const float h = static_cast<float>(State.RowHeights[static_cast<size_t>(i)]) * zoom;
            UILib::UIAddGradientFade(0, y, label, h, 0xF3F3F3, false);
            UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(0, y, label, h), std::to_string(i + 1),
                                       isActive ? 0x000000 : 0x444444, font, {0.5f, 0.5f}, z.SheetFontScale);
        }
        if (i != 0) {
            // The strip is 6 pixels high and centred on the edge, 3 above and 3 below, as wide as
            // the label column.
            RowDragBoxes.push_back(UILib::GetGlobalBB(0, y - 3, label, 6));
            RowDragIndex.push_back(i);
        }
    }
    ImGui::PopClipRect();
}

// Walks the visible cells, painting backgrounds when textPass is false and text when it is true.
// Both passes skip empty cells and the one being edited.
void WorkSheet::DrawCellContent(bool textPass)
{
    const float label = static_cast<float>(State.RowLabelWidth);
    const float top = State.FormulaBarHeight + static_cast<float>(State.HeaderHeight);
    const glm::vec2 origin = UILib::UIWindowPos();
    const std::array<long, 2> edited = EditedCell();
    for (long i = State.FirstVisibleRow; i < State.LastVisibleRow; ++i) {
        const float y = static_cast<float>(State.RowPositions[static_cast<size_t>(i)] - State.ScrollY) + top;
        const float h = static_cast<float>(State.RowPositions[static_cast<size_t>(i) + 1] -
                                           State.RowPositions[static_cast<size_t>(i)]);
        for (long j = State.FirstVisibleCol; j < State.LastVisibleCol; ++j) {
            const std::string* cell = State.WindowCell(j, i);
            // The cell editor draws the cell it edits.
            if (!cell || cell->empty() || (edited[0] == j && edited[1] == i + 1))
                continue;
            const float x = static_cast<float>(State.ColumnPositions[static_cast<size_t>(j)] - State.ScrollX) + label;
            const float w = static_cast<float>(State.ColumnPositions[static_cast<size_t>(j) + 1] -
                                               State.ColumnPositions[static_cast<size_t>(j)]);
            if (!textPass) {
                int colour = 0;
                if (ReadWorksheetBackground(*cell, colour))
                    UILib::UIAddRect(x, y, w, h, colour, true, 0);
                continue;
            }
            const WorksheetCellLook look = ReadWorksheetCell(*cell);
            // Cells marked as merged are left to DrawMergedCells, which places the text in the
            // whole block instead of one cell.
            if (look.merged || look.Text().empty())
                continue;
            // Text runs on sideways over empty neighbours in its own row, as
            // far as the nearest neighbour with content on either side; the
            // lines of a text with line breaks never run over other rows.
            const auto column = [&](long k) {
                return static_cast<float>(State.ColumnPositions[static_cast<size_t>(k)] - State.ScrollX) + label;
            };
            // Asks for a value or formula, not just a stored string, so a neighbour that holds
            // nothing but formatting does not stop the text.
            const auto filled = [&](long k) {
                const std::string* other = State.WindowCell(k, i);
                return other && WorkSheetHasContent(*other);
            };
            // These limits stand for no neighbour found. The clip set below is intersected with
            // the cell area's clip, so the text still cannot leave the grid.
            float left = -1.0e6f, right = 1.0e6f;
            if (!look.wrap) {
                // The search stops at the first filled cell on each side. For text in column 2
                // with column 1 empty and column 0 filled, left becomes the left edge of column 1.
                // It looks no further than the visible columns.
                for (long k = j - 1; k >= State.FirstVisibleCol; --k)
                    if (filled(k)) {
                        left = column(k + 1);
                        break;
                    }
                for (long k = j + 1; k < State.LastVisibleCol; ++k)
                    if (filled(k)) {
                        right = column(k);
                        break;
                    }
            } else {
                left = x, right = x + w;
            }
            // Cell positions are relative to the pane, while ImGui clips in screen coordinates,
            // hence the window origin. Top and bottom stay those of the row even when the text may
            // run sideways.
            ImGui::PushClipRect(ImVec2(origin.x + left, origin.y + y), ImVec2(origin.x + right, origin.y + y + h), true);
            DrawCellText(x, y, w, h, look);
            ImGui::PopClipRect();
        }
    }
}

void WorkSheet::DrawCellText(float x, float y, float w, float h, const WorksheetCellLook& look)
{
    const Blocks::ZoomState& z = Blocks::Zoom();
    const float zoom = static_cast<float>(m_zoom);
    const int font = WorkSheetFont(z.SheetFontIndex + (look.bold ? 1 : 0) + (look.italic ? 2 : 0));
    // The cell's text is drawn where it stands: the drawing takes only what
    // the box shows of it, and a copy would cost every frame its whole length.
    const std::string_view text = look.Text();
    // The padding is 2.4 units at each side and 1 above and below, scaled by the zoom. At zoom 1 a
    // cell of 100 by 20 leaves 95.2 by 18 for the text.
    const float ix = x + 2.4f * zoom, iy = y + zoom, iw = w - 4.8f * zoom, ih = h - 2 * zoom;
    if (look.wrap) {
        UILib::UITextAligned(ix, iy, iw, ih, text, look.DrawColour(), font, {look.alignX, look.alignY},
                             UILib::UITextWrapWord, look.underline, z.SheetFontScale);
        return;
    }
    // Unwrapped text is placed without a box clip so it can overflow.
    UILib::UIMultiLineTextBB(UILib::GetGlobalBB(ix, iy, iw, ih), text, look.DrawColour(), 1.0f, font,
                             {look.alignX, look.alignY}, look.underline, z.SheetFontScale);
}

// Fills the corner where labels and headers meet, with the same fade and tint as the column
// headers so that it changes with them when the pane becomes active.
void WorkSheet::DrawCornerBox()
{
    const float label = static_cast<float>(State.RowLabelWidth);
    const float header = static_cast<float>(State.HeaderHeight);
    UILib::UIAddGradientFade(0, State.FormulaBarHeight, label, header, 0xF3F3F3, true);
    UILib::UIAddRectAlpha(0, State.FormulaBarHeight, label, header, 0x000000, true, 0, isActive ? 0.08f : 0.03f);
}

// Paints each visible merged block as one box with the look and text of its top left cell, over
// what the cell passes and the grid lines have left there.
void WorkSheet::DrawMergedCells()
{
    if (State.Merges.empty())
        return;
    Blocks::TileCache* tiles = State.StoreOrRegistry();
    if (!tiles)
        return;
    const ImRect& grid = State.CellRect;
    ImGui::PushClipRect(ImVec2(grid.Min.x + 1, grid.Min.y + 1), ImVec2(grid.Max.x - 1, grid.Max.y - 1), true);
    const Blocks::ZoomState& z = Blocks::Zoom();
    const float zoom = static_cast<float>(m_zoom);
    for (const auto& m : State.Merges) {
        // A merge is stored as column, row from 0, column count and row count, while the rectangle
        // wants inclusive corners with rows from 1. {1, 4, 2, 3} becomes {1, 5, 2, 7}: columns 1
        // to 2 and rows 5 to 7.
        const ImRect box = Blocks::WS_ImRectFromRect({m[0], m[1] + 1, m[0] + m[2] - 1, m[1] + m[3]}, State);
        if (!(box.Min.y < grid.Max.y && box.Max.y > grid.Min.y && box.Min.x < grid.Max.x && box.Max.x > grid.Min.x))
            continue;
        // The text comes from the tile store and not from the visible window, because the top left
        // cell can be scrolled out of view while the rest of the block still shows.
        const char* master = tiles->GetCellChars(State.SheetName, m[0], m[1]);
        if (!master || !*master)
            continue;
        const WorksheetCellLook look = ReadWorksheetCell(master, true);
        // The fill is drawn even without a background colour, in white, since it is what covers
        // the grid lines inside the block. It also comes before the check for an edited cell, so
        // that a block stays whole under the editor.
        UILib::UIDrawBB(ImRect(box.Min.x + 1, box.Min.y + 1, box.Max.x, box.Max.y),
                        look.hasBackground ? look.background : 0xFFFFFF);
        const std::array<long, 2> edited = EditedCell();
        if (look.Text().empty() || (edited[0] == m[0] && edited[1] == m[1] + 1))
            continue;
        const int font = WorkSheetFont(z.SheetFontIndex + (look.bold ? 1 : 0) + (look.italic ? 2 : 0));
        const float x = box.Min.x + 1 + 2.4f * zoom, y = box.Min.y + 1 + zoom;
        const float w = box.Max.x - box.Min.x - 1 - 4.8f * zoom, h = box.Max.y - box.Min.y - 1 - 2 * zoom;
        UILib::UITextAlignedG(x, y, w, h, look.Text(), look.DrawColour(), font, {look.alignX, look.alignY},
                              look.wrap ? UILib::UITextWrapWord : UILib::UITextWrapNone, look.underline,
                              z.SheetFontScale);
    }
    ImGui::PopClipRect();
}

// Shades and outlines the selected rectangles, adds the fill handle, and then marks the headers
// and row labels they span. It does nothing without an active cell or a cell rectangle.
void WorkSheet::DrawSelection()
{
    if (!State.HasActiveCell() || State.CellSelections.empty())
        return;
    const Blocks::ZoomState& z = Blocks::Zoom();
    const float s = z.SheetLineScale;
    // At least one cell rectangle exists here, so a total of 1 means a single rectangle and no
    // separate column or row selection. That case gets the stronger outline and the fill handle.
    const size_t elements = State.CellSelections.size() + State.ColSelections.size() + State.RowSelections.size();
    const int outline = !isActive ? 0xA9A9A9 : elements == 1 ? 0x228BC5 : 0xA5A4A4;
    const float width = (elements == 1 ? 2.0f : 1.5f) * s;
    const float alpha = isActive ? 0.16f : 0.05f;
    const ImRect active = Blocks::WS_GetActiveCellImRect(State);
    const ImRect& grid = State.CellRect;
    ImGui::PushClipRect(ImVec2(grid.Min.x, grid.Min.y - 1), grid.Max, true);
    bool cornerPreview = false;
    for (const auto& rect : State.CellSelections) {
        const ImRect r = Blocks::WS_ImRectFromRect(rect, State);
        // Rectangles wholly outside the view add nothing to the frame.
        if (State.DragMode != 6 && (r.Max.x < grid.Min.x || r.Min.x > grid.Max.x || r.Max.y < grid.Min.y - 1 ||
                                    r.Min.y > grid.Max.y))
            continue;
        // The preview ignores the check on visibility above, because the starting block has to be
        // drawn even if the current rectangle lies outside the view. It ends the loop after one
        // turn.
        if (State.DragMode == 6) {
            // A running fill-corner drag shows the block it started from with
            // its handle, and the outline of what the fill will cover.
            const ImRect start = Blocks::WS_ImRectFromRect(State.CornerStartRect, State);
            const ImRect shaded(start.Min.x + 3 * s, start.Min.y + 3 * s, start.Max.x - 3 * s, start.Max.y - 3 * s);
            if (shaded.Min.x < shaded.Max.x && shaded.Min.y < shaded.Max.y)
                UILib::UIDrawAlphaBB(shaded, 0x000000, alpha);
            UILib::UIDrawBBOutline(start, outline, 1.5f * s);
            UILib::UIDrawBB(ImRect(start.Max.x - 3, start.Max.y - 3, start.Max.x + 3, start.Max.y + 3), outline);
            UILib::UIDrawBBOutline(r, outline, width);
            cornerPreview = true;
            break;
        }
        const ImRect inner(r.Min.x + 3 * s, r.Min.y + 3 * s, r.Max.x - 3 * s, r.Max.y - 3 * s);
        // The active cell stays clear; a single cell is only outlined.
        const bool holdsActive = State.RectContainsActiveCell(rect);
        // Insetting by 3 scaled pixels can turn a very small cell inside out, and such a rectangle
        // gets no shading. Where the active cell or its block covers the whole inner area there is
        // nothing left to shade, so only the outline is drawn.
        if (inner.Min.x < inner.Max.x && inner.Min.y < inner.Max.y) {
            if (!holdsActive)
                UILib::UIDrawAlphaBB(inner, 0x000000, alpha);
            else if (!(active.Min.x <= inner.Min.x && active.Max.x >= inner.Max.x && active.Min.y <= inner.Min.y &&
                       active.Max.y >= inner.Max.y))
                UILib::UIDrawAlphaBBWithCutout(inner, 0x000000, alpha, active);
        }
        UILib::UIDrawBBOutline(r, outline, width);
    }
    const Blocks::CellInput* editor = Blocks::CI();
    // The handle appears for a single selection when no drag is running and no cell is being
    // edited. A fill preview has already drawn its own.
    if (!cornerPreview && elements == 1 && State.DragMode < 0 && !(editor && editor->CellIsFocused())) {
        const ImRect r = Blocks::WS_ImRectFromRect(State.CellSelections[0], State);
        UILib::UIDrawBB(ImRect(r.Max.x - 3, r.Max.y - 3, r.Max.x + 3, r.Max.y + 3), outline);
    }
    ImGui::PopClipRect();

    // The headers of the selected columns and rows.
    const float label = static_cast<float>(State.RowLabelWidth);
    const float header = static_cast<float>(State.HeaderHeight);
    const float bar = State.FormulaBarHeight;
    const float highlight = isActive ? 0.085f : 0.045f;
    const int barColour = isActive ? 0x228BC5 : 0xC4C4C4;
    // Tells whether a column (axis 0) or row (axis 1) lies in a selected rectangle. A rectangle
    // dragged up or left has its corners reversed, so it is put in order first. Row indices count
    // from 0 and rectangles from 1: index 4 is inside rows 5 to 7.
    const auto spans = [this](long index, int axis) {
        for (const auto& rect : State.CellSelections) {
            const std::array<long, 4> r = Blocks::WS_OrderRect(rect);
            if (axis == 0 ? (r[0] <= index && index <= r[2]) : (r[1] <= index + 1 && index + 1 <= r[3]))
                return true;
        }
        return false;
    };
    ImGui::PushClipRect(State.HeaderRect.Min, State.HeaderRect.Max, true);
    for (long j = State.FirstVisibleCol; j < State.LastVisibleCol; ++j) {
        if (!spans(j, 0))
            continue;
        const float x = static_cast<float>(State.ColumnPositions[static_cast<size_t>(j)] - State.ScrollX) + label;
        const float w = static_cast<float>(State.ColumnPositions[static_cast<size_t>(j) + 1] -
                                           State.ColumnPositions[static_cast<size_t>(j)]);
        UILib::UIDrawAlphaBB(UILib::GetGlobalBB(x, bar, w, header), 0x000000, highlight);
        UILib::UIAddRect(x, bar + header - 1, w, 2 * s, barColour, true, 0);
    }
    ImGui::PopClipRect();
    ImGui::PushClipRect(State.RowLabelRect.Min, State.RowLabelRect.Max, true);
    for (long j = State.FirstVisibleRow; j < State.LastVisibleRow; ++j) {
        if (!spans(j, 1))
            continue;
        const float y = static_cast<float>(State.RowPositions[static_cast<size_t>(j)] - State.ScrollY) + header + bar;
        const float h = static_cast<float>(State.RowPositions[static_cast<size_t>(j) + 1] -
                                           State.RowPositions[static_cast<size_t>(j)]);
        UILib::UIDrawAlphaBB(UILib::GetGlobalBB(0, y, label, h), 0x000000, highlight);
        UILib::UIAddRect(label - 1, y, 2 * s, h, barColour, true, 0);
    }
    ImGui::PopClipRect();
}

// Darkens the whole cell area except the configured rectangle. Fewer than four numbers do not
// describe a rectangle, and then nothing is dimmed.
void WorkSheet::DrawSetArea()
{
    if (!Config || Config->SetArea.size() < 4)
        return;
    const auto& a = Config->SetArea;
    const ImRect cutout = Blocks::WS_ImRectFromRect({static_cast<long>(a[0]), static_cast<long>(a[1]),
                                                     static_cast<long>(a[2]), static_cast<long>(a[3])},
                                                    State);
    UILib::UIDrawAlphaBBWithCutout(State.CellRect, 0x000000, 0.25f, cutout);
}

void WorkSheet::DrawScrollers()
{
    Blocks::FocusManager* focus = Blocks::FM();
    // The scrollers show while the mouse is over the pane or over a scroller, and while one is
    // being dragged. Holding focus 65 keeps a drag alive when the pointer leaves the pane.
    if (!focus || !(focus->HasFocus(65, name) || focus->HasMFocus(1, name) || focus->HasMFocus(74, name)))
        return;
    const UILib::UIFormatScroller format = ADIO ? ADIO->Scrollers[1] : UILib::UIFormatScroller{};
    const ImRect& grid = State.CellRect;
    const float size = static_cast<float>(ScrollerSize);
    // The scroller writes straight into the scroll fraction, which the next frame's GetDimensions
    // turns into an offset. When both scrollers show, each is shortened by its thickness so that
    // they do not overlap in the corner.
    if (State.HasVScroll)
        UILib::UIAddScrollerV(grid.Max.x - size, grid.Min.y, size,
                              grid.GetHeight() - (State.HasHScroll ? size : 0.0f),
                              static_cast<float>(State.ContentHeight), &State.ScrollFracY, &State.VScrollDrag, format,
                              &State.VScrollState, false);
    if (State.HasHScroll)
        UILib::UIAddScrollerH(grid.Min.x, grid.Max.y - size, grid.GetWidth() - (State.HasVScroll ? size : 0.0f),
                              size, static_cast<float>(State.ContentWidth), &State.ScrollFracX, &State.HScrollDrag,
                              format, &State.HScrollState, false);
    const auto pressed = [](int s) { return s == 1 || s == 2 || s == 3; };
    // A pressed scroller takes the full focus, a state of 5 just the mouse focus. In other states
    // both are given back, and the focus returns to the pane if this pane's scroller held it.
    if (pressed(State.VScrollState) || pressed(State.HScrollState)) {
        focus->SetFocus(65, name);
    } else if (State.VScrollState == 5 || State.HScrollState == 5) {
        focus->SetMFocus(74, name);
    } else {
        focus->ClearMFocus(74, name);
        if (focus->HasFocus(65, name))
            focus->RevertToPane(65, name);
    }
}

void WorkSheet::DrawIDE_Bar()
{
    // The bar's rectangle ends 2 pixels above its full height, and the separator drawn below fills
    // exactly that gap.
    State.FormulaBarRect = UILib::GetGlobalBB(0, 0, sizeX, State.FormulaBarHeight - 2);
    const std::string handle = "WS_DragIDE" + std::to_string(State.PaneSlot);
    const Blocks::FocusManager* focus = Blocks::FM();
    int colour = 0xC4C4C4;
    if (focus && focus->HasMFocus(50, handle))
        colour = 0x95B8CD;
    else if (focus && focus->HasFocus(60, handle))
        colour = 0x65ABD6;
    UILib::UIAddRect(0, State.FormulaBarHeight - 2, sizeX, 2, colour, true, 0);
}

} // namespace AppCore
