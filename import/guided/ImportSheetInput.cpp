// The guided import grid's pointer and keyboard input, taken before anything
// is drawn: boundary resizes, column, row and cell selections, the pane
// focus, the header editor's keys, zoom, key navigation and the wheel.
#include "import/guided/TUI_ImportSheet.h"

#include "interaction/editors/DataframeEditors.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextInput.h"

namespace AppCore {

namespace {

// The two Enter keys have separate codes, so code that commits on Enter has to test both.
constexpr int kInputKeyEscape = 256, kInputKeyEnter = 257, kInputKeyTab = 258, kInputKeyPadEnter = 335;

bool InputShift() { return UILib::UILibIS && UILib::UILibIS->shiftDown; }
bool InputCtrl() { return UILib::UILibIS && UILib::UILibIS->ctrlDown; }

} // namespace

// Adds a grab area 10 pixels wide around a column boundary, over the full header height: a
// boundary at x 200 can be taken from 195 to 205. The box and its column index go into two
// parallel lists, so they have to be added and cleared together.
void ImportSheet::AddColDragBox(long col, float x)
{
    if (col == 0)
        return;
    m_colDragBoxes.push_back(UILib::GetCenteredBB(x, SheetRect.Min.y + float(HeaderHeight) / 2, 10,
                                                  float(HeaderHeight)));
    m_colDragIndexes.push_back(size_t(col));
}

// The grab area reaches 3 pixels above and below the boundary across the row labels. Row 0 gets
// none, because GetRowDim uses 0 for resizing the header itself.
void ImportSheet::AddRowDragBox(long row, float x, float y)
{
    if (row == 0)
        return;
    m_rowDragBoxes.push_back(UILib::GetBB(x, y - 3, float(RowLabelWidth), 6));
    m_rowDragIndexes.push_back(size_t(row));
}

// Handles the pointer in the column headers: first a resize in progress, then the boundaries, then
// selection. That order keeps a press on a boundary from also selecting a column.
void ImportSheet::GetColumnDim()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (m_colDragBoxes.empty() || !fm)
        return;
    const std::string resizeName = "columnResize" + PaneId();
    const glm::vec2 mouse{MousePos.x, MousePos.y};
    // A running resize is followed before any hit test, so it goes on when the pointer leaves the
    // header and ends when the button is up.
    if (ResizeCol >= 0) {
        if (UILib::MouseDown()) {
            SD_UpdateColResize();
        } else {
            ResizeCol = -1;
            fm->RevertToPane(59, resizeName);
        }
        fm->ClearMFocus(49, resizeName);
        return;
    }
    if (fm->ClickOK(80) && !m_busy && UILib::VecInBB(mouse, m_headerRect)) {
        // The first box under the pointer wins, which decides between neighbours whose areas
        // overlap in a column narrower than 10 pixels.
        for (size_t i = 0; i < m_colDragBoxes.size(); ++i) {
            if (!UILib::VecInBB(mouse, m_colDragBoxes[i]))
                continue;
            if (UILib::DragStart()) {
                SD_StartColResize(long(m_colDragIndexes[i]));
                fm->SetFocus(59, resizeName);
            }
            // The hover focus marks a boundary that could be grabbed, so it is dropped once the
            // button is down.
            if (UILib::MouseDown())
                fm->ClearMFocus(49, resizeName);
            else
                fm->SetMFocus(49, resizeName);
            return;
        }
        // In the preview the lower part of the header belongs to the type and size boxes, and a
        // press there must not begin a column selection.
        const bool inBand = m_previewView && UILib::VecInBB(mouse, m_typeComboRect);
        if (UILib::DragStart() && fm->ClickOK(10) && !inBand && !UILib::DoubleClicked() && !MouseInHeaderEditor()) {
            if (InputShift()) {
                SD_ShiftClickCol();
            } else {
                // A plain press on a column that is already selected may become a rename when it
                // is released. This is tested before the drag starts, since it is the earlier
                // selection that counts.
                if (!InputCtrl() && !ColSelections.empty()) {
                    const SDCell under = SD_GPosToCord(MousePos);
                    if (SD_ColInSelection(under[0]))
                        m_clickedColumn = int(under[0]);
                }
                SD_StartColDrag();
            }
        }
    }
    fm->ClearMFocus(49, resizeName);
}

// Handles row and header height. ResizeRow tells the cases apart: above 0 a row is being resized,
// 0 means the header, and -1 means neither.
void ImportSheet::GetRowDim()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (m_rowDragBoxes.empty() || !fm)
        return;
    // The pane's id is part of the names, so sheets with different ids do not share a resize
    // focus.
    const std::string rowName = "rowResize" + PaneId(), headName = "headRowResize" + PaneId();
    const glm::vec2 mouse{MousePos.x, MousePos.y};
    if (ResizeRow > 0) {
        if (UILib::MouseDown()) {
            SD_UpdateRowResize();
        } else {
            ResizeRow = -1;
            fm->RevertToPane(60, rowName);
        }
        return;
    }
    if (ResizeRow == 0) {
        if (UILib::MouseDown()) {
            SD_UpdateHeaderRowResize();
            // The header's rectangles depend on its height, so they are brought up to date in the
            // same step as the resize.
            SyncHeaderBB();
        } else {
            ResizeRow = -1;
            fm->RevertToPane(60, headName);
        }
        return;
    }
    if (!fm->ClickOK(80) || m_busy) {
        fm->ClearMFocus(50, rowName);
        fm->ClearMFocus(50, headName);
        return;
    }
    // The header is resized from a band of 6 pixels around its lower edge: with the sheet's top at
    // 100 and a height of 30, from 127 to 133. The label area starts where the band ends.
    const ImRect band = UILib::GetBB(SheetRect.Min.x, SheetRect.Min.y + float(HeaderHeight) - 3,
                                     float(RowLabelWidth + ViewWidth), 6);
    const ImRect labels = UILib::GetBB(SheetRect.Min.x, band.Max.y, float(RowLabelWidth), float(ViewHeight));
    if (UILib::VecInBB(mouse, labels)) {
        for (size_t i = 0; i < m_rowDragBoxes.size(); ++i) {
            if (!UILib::VecInBB(mouse, m_rowDragBoxes[i]))
                continue;
            if (UILib::DragStart()) {
                SD_StartRowResize(long(m_rowDragIndexes[i]));
                fm->SetFocus(60, rowName);
            } else {
                fm->SetMFocus(50, rowName);
            }
            return;
        }
        if (UILib::DragStart() && mouse.x <= SheetRect.Min.x + float(RowLabelWidth)) {
            if (InputShift())
                SD_ShiftClickRow();
            else
                SD_StartRowDrag();
            return;
        }
        fm->ClearMFocus(50, rowName);
        return;
    }
    if (!UILib::VecInBB(mouse, band)) {
        fm->ClearMFocus(50, rowName);
        fm->ClearMFocus(50, headName);
        return;
    }
    if (UILib::DragStart()) {
        SD_StartHeaderRowResize();
        fm->SetFocus(60, headName);
    } else {
        fm->SetMFocus(50, headName);
    }
}

// A press in the open header editor is the editor's: neither the column
// input nor the pane takes the keyboard's focus from it, which its closing
// gives back to the grid (taken from it, the closing would find nothing to
// give back, and an Escape would leave no one with the keyboard).
bool ImportSheet::MouseInHeaderEditor() const
{
    // The column is tested first because the editor's rectangle has a meaning here only while an
    // edit is open.
    return m_editColumn >= 0 && UILib::VecInBB({MousePos.x, MousePos.y}, m_headerEditor.rect);
}

// Hovering takes the pointer focus and a press also takes the keyboard focus. UpdateEvents reads
// them separately, so the wheel can scroll a sheet that was not clicked, while navigation keys
// need the keyboard focus.
void ImportSheet::UpdateFocus()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm || m_busy || !fm->ClickOK(10) || !UILib::VecInBB({MousePos.x, MousePos.y}, PaneRect))
        return;
    if (UILib::DragStart() && !MouseInHeaderEditor())
        fm->SetFocus(3, name);
    fm->SetMFocus(3, name);
}

// Passes keys and wheel to one receiver at a time. While a header is edited each path returns
// early, so typing does not move the selection or zoom the sheet.
void ImportSheet::UpdateEvents()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (m_busy || !fm || !UILib::UILibIS)
        return;
    const UILib::InputStateData& in = *UILib::UILibIS;
    if (m_editColumn >= 0) {
        // The edited column no longer exists, so the text has nowhere to go and is dropped. This
        // comes before the focus test so that an unfocused editor is closed too.
        if (m_editColumn >= ColCount) {
            CloseHeaderEditor(false);
            return;
        }
        // An editor that lost the keyboard (a press it took in a frame that
        // had no events, a page over it) neither commits nor cancels: a
        // press into it gives it back.
        if (!m_headerEditor.focused)
            return;
        // The header editor is drawn only in the preview; after a change of view it would hold the
        // keyboard unseen, so the edit is cancelled.
        if (!m_previewView) {
            CloseHeaderEditor(false);
            return;
        }
        // A press outside keeps the text and closes the editor, while a press inside is left to
        // the editor for placing its caret.
        if (UILib::DragStart()) {
            if (!UILib::VecInBB({MousePos.x, MousePos.y}, m_headerEditor.rect))
                CloseHeaderEditor(true);
            return;
        }
        // Acting just on the moment a key goes down keeps a held key from counting again, and
        // combinations with Alt do not end the edit.
        if (in.keyState != UILib::UIEdgeDown || in.altDown)
            return;
        if (in.key == kInputKeyEscape)
            CloseHeaderEditor(false);
        else if (in.key == kInputKeyEnter || in.key == kInputKeyTab || in.key == kInputKeyPadEnter)
            CloseHeaderEditor(true);
        return;
    }
    if (!fm->AnyClickOK(80))
        return;
    if (Blocks::UpdateSheetZoom())
        return;
    if (!fm->HasFocus(7) && fm->HasFocus(3, name) && SD_UpdateKeyNavigation())
        return;
    if (fm->HasMFocus(3, name) && fm->MouseOK(10) && UILib::AnyScroll()) {
        const float wheel = UILib::GetMouseScroll();
        // Shift turns the wheel sideways, with a step of 150 instead of 20. A direction without a
        // scroll bar ignores the wheel.
        if (in.shiftDown) {
            if (HasHScroll)
                SD_UpdateMouseScroll(wheel, 150, 1);
        } else if (HasVScroll) {
            SD_UpdateMouseScroll(wheel, 20, 0);
        }
    }
}

// Continues the drag that DragMode names: 0 for cells, 1 for columns, 2 for rows. With another
// value, such as the -1 left by TakeHeaderEditorFocus, it looks for a press that starts a cell
// selection.
void ImportSheet::DrawSelection()
{
    Blocks::FocusManager* fm = Blocks::FM();
    switch (DragMode) {
    case 0: SD_UpdateSelDrag(); break;
    case 1:
        SD_UpdateColDrag();
        // The remembered click survives the release only if the selection is exactly that column.
        // Clicking column 2 leaves the range 2 to 2 and may open its name; dragging on to 4 leaves
        // 2 to 4 and clears it.
        if (!UILib::MouseDown() &&
            !(ColSelections.size() == 1 && ColSelections[0][0] == m_clickedColumn &&
              ColSelections[0][1] == m_clickedColumn))
            m_clickedColumn = -1;
        break;
    case 2: SD_UpdateRowDrag(); break;
    default: {
        // The scroll bars lie inside CellRect, so their strips are cut off before the hit test;
        // otherwise grabbing a bar would also start a selection.
        ImRect hit = CellRect;
        if (HasVScroll)
            hit.Max.x -= ScrollBarSize;
        if (HasHScroll)
            hit.Max.y -= ScrollBarSize;
        // A press that picks a reference for an input elsewhere starts no
        // selection here: a formula being typed in a cell, the chart
        // editor's field, or a dataframe editor waiting for a column.
        const bool formula = links.cellIsFormula && links.cellIsFormula();
        const bool chartField =
            UILib::UILibCTX && UILib::UILibCTX->textInput.inputKind == UILib::UIInputTypedField;
        if (fm && UILib::VecInBB({MousePos.x, MousePos.y}, hit) && UILib::DragStart() && fm->ClickOK(80) &&
            !m_busy && !fm->HasMFocus(74) && !formula && !chartField &&
            !Blocks::DataframeEditors::CanLinkDrag(visibleSlot)) {
            if (InputShift())
                SD_ShiftClickSel();
            else
                SD_StartSelDrag();
        }
    }
    }
    // The selection is left undrawn while a header editor is open, though the drag handling above
    // still runs.
    if (m_editColumn < 0)
        SD_DrawSelection();
}

} // namespace AppCore
