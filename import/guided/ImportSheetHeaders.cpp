// The guided import's column headers: names with their editor, the type
// combo boxes whose change re-runs the diagnostic, the text size boxes, and
// in the converted view each column's name and type.
#include "import/guided/TUI_ImportSheet.h"

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Tools.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UIShownText.h"

namespace AppCore {

namespace {

// The focus of a column selection drag (the grid state's own).
constexpr int kColumnDragFocus = 63;
// RevertToPane is given this name together with the focus number above, so both have to stay equal
// to what the column drag took its focus with.
const char* const kColumnDragName = "ColumnSelectionDrag";

// Draws a line one pixel wide and skips an empty or inverted span, so callers can split a boundary
// in two without checking whether the lower part exists.
void HeaderLine(float x, float y0, float y1, int colour)
{
    if (y1 > y0)
        UILib::UIDrawBB(ImRect(x, y0, x + 1, y1), colour);
}

} // namespace

// Turns a type id into its position in m_typeIds. With ids {4, 7, 9}, type 7 gives 1. An id that
// is not listed gives 0, which a caller cannot tell from a match on the first entry.
int ImportSheet::GetComboListIndex(int type) const
{
    const auto at = std::find(m_typeIds.begin(), m_typeIds.end(), type);
    return at == m_typeIds.end() ? 0 : int(at - m_typeIds.begin());
}

void ImportSheet::ClearTypeCombos()
{
    // The boxes are removed from the UI context by name, so this has to come before m_comboNames
    // is cleared. Without a context there is nothing to remove them from, and just the sheet's own
    // lists are emptied.
    if (UILib::UILibCTX)
        for (const std::string& comboName : m_comboNames)
            UILib::UIRemoveComboBox(comboName);
    m_typeCombos.clear();
    m_comboNames.clear();
    m_comboIndexes.clear();
}

// Joins the column letter and at most nameBytes bytes of the name. With letter C and name Price, a
// limit of 3 gives "C - Pri". A column without a name, or named exactly like its letter, shows the
// letter alone.
std::string ImportSheet::HeaderText(long col, size_t nameBytes) const
{
    const std::string letter = IO_Tools::GetA1ColumnName(col + 1);
    // Both choices are const strings that outlive the reference, so a very long name is not copied
    // here; the cut in the next statement copies just the part that is kept.
    const std::string& shown = size_t(col) < ColumnNames.size() ? ColumnNames[size_t(col)] : letter;
    return shown.empty() || shown == letter ? letter : letter + " - " + shown.substr(0, nameBytes);
}

std::string ImportSheet::HeaderText(long col, const ImRect& box, const UILib::UITextFormat& format) const
{
    // A name of the file may be as long as the file: only what the header
    // shows of it is taken, every frame.
    const std::string_view name = size_t(col) < ColumnNames.size() ? std::string_view(ColumnNames[size_t(col)]) : "";
    return HeaderText(col, UILib::UIShownTextBytes(name, box.GetWidth(), box.GetHeight(), format));
}

// Accepts text that is one whole int32 number and writes out only on success, so a caller's value
// survives a failed parse. "120" gives 120, "12a" fails because parsing stops before the end, and
// "3000000000" fails as out of range.
bool ImportSheet::ParseSize(const std::string& text, int32_t& out)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.empty() || text == "-" || text[0] == '+')
        return false;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return false;
    out = value;
    return true;
}

// Starts a new check with one column's type replaced. The state is marked as running at once,
// while the check itself is queued as a job, so the caller can finish its frame before the import
// data changes.
void ImportSheet::ChangeColumnType(long col, int type)
{
    const bool running = m_loadState == 1 || m_diagnosticState == 1 || m_convertState == 1;
    DebugTrace(std::string("CHANGE COLUMN, ANY BUSY: ") + (running ? "T" : "F"));
    std::vector<int> types;
    // The list holds one entry per column, even where ColTypes is shorter; such columns are passed
    // as -1. With types {2, 5}, three columns and column 0 changed to 7, the list is {7, 5, -1}.
    for (long j = 0; j < ColCount; ++j)
        types.push_back(j == col ? type
                                 : (size_t(j) < m_importData.ColTypes.size() ? m_importData.ColTypes[size_t(j)] : -1));
    // A conversion made with the old types no longer matches the sheet, so it is dropped before
    // the new check is marked as running.
    ResetConverter();
    m_diagnosticState = 1;
    m_stageDone[1] = false;
    // The job captures a raw this pointer and may run after the sheet is gone or has moved on. The
    // weak pointer does not keep the counter alive, and the saved number tells whether it is still
    // the same generation.
    std::weak_ptr<std::atomic<uint64_t>> alive = m_alive;
    const uint64_t generation = *m_alive;
    if (!TPOOL)
        return;
    TPOOL->PushMainJob([this, alive, generation, types] {
        // Both tests come before any member is touched: a failed lock means the counter is gone,
        // and a different number means the request is outdated. In either case the job ends
        // without effect.
        const auto live = alive.lock();
        if (!live || *live != generation)
            return;
        const std::vector<int32_t>& checked = m_diagnostic.CheckTypes;
        // The four iterator form of std::equal also compares lengths, so a list with more or fewer
        // columns than the last check counts as different.
        if (!m_diagnostic.NeedsUpdate && std::equal(types.begin(), types.end(), checked.begin(), checked.end())) {
            // Nothing to check again: the diagnostic only says so.
            m_diagnostic.UpdateDiagnostic(types);
            CsvDiagnosed();
            return;
        }
        if (!m_diagnostic.ReadsFile()) {
            // A folder's listing lives in memory, which the update does not
            // re-read: the chosen types are taken as they are.
            for (size_t j = 0; j < types.size() && j < m_importData.ColTypes.size(); ++j)
                m_importData.ColTypes[j] = types[j];
            // The sizes depend on the chosen types, so they are worked out after those are stored.
            // Both copy loops stop at the shorter list and leave further entries as they were.
            const std::vector<int32_t> sizes = m_diagnostic.CellSizes(types, true);
            for (size_t j = 0; j < sizes.size() && j < m_importData.ColSizes.size(); ++j)
                m_importData.ColSizes[j] = sizes[j];
            CsvDiagnosed();
            return;
        }
        // Unlike the two branches above, this one does not call CsvDiagnosed itself after handing
        // the types over.
        m_diagnostic.UpdateDiagnostic(types);
    });
}

// Moves the keyboard focus from the grid to the header editor. Callers open the editor only when
// this returns true, so a missing focus manager or a refused focus leaves the sheet without a half
// opened editor.
bool ImportSheet::TakeHeaderEditorFocus()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return false;
    // The press that opens the editor began a column selection drag in the
    // header input; it ends here, keeping what it selected, or its focus
    // would hold the keyboard the editor needs.
    if (DragMode == 1) {
        // With the mode at -1, DrawSelection stops updating the column drag and goes back to
        // waiting for a new press.
        DragMode = -1;
        DragSubMode = 0;
        fm->RevertToPane(kColumnDragFocus, kColumnDragName);
    }
    // CloseHeaderEditor gives back this same pair of number and name, so the two calls have to be
    // changed together.
    return fm->SetFocus(18, name);
}

// Fills the shared editor for one column: mode 1 edits the name, mode 2 the text size. There is a
// single editor, so m_editColumn and m_editMode decide where it is drawn and what a commit writes.
// The focus has to be taken with TakeHeaderEditorFocus first.
void ImportSheet::OpenHeaderEditor(long col, int mode, const ImRect& box)
{
    const std::string text =
        mode == 1 ? (size_t(col) < ColumnNames.size() ? ColumnNames[size_t(col)] : std::string())
                  : std::to_string(size_t(col) < m_importData.ColSizes.size() ? m_importData.ColSizes[size_t(col)] : 0);
    m_headerEditor.Set(text, box, m_headerFormat);
    m_headerEditor.SetFocus(true);
    // The caret goes behind the last byte, so typing appends: for "Price" it stands at 5.
    m_headerEditor.SetCarets({int(text.size())});
    m_editColumn = int(col);
    m_editMode = mode;
    // The remembered click has done its work; left set, a later release over this header could
    // count as a request to edit again.
    m_clickedColumn = -1;
}

// Ends the edit and hands the keyboard back to the grid, whether or not the text is kept. The
// column is checked against the current count, since it may have gone while the editor was open.
void ImportSheet::CloseHeaderEditor(bool commit)
{
    Blocks::FocusManager* fm = Blocks::FM();
    m_headerEditor.SetFocus(false);
    if (commit && m_editColumn >= 0 && m_editColumn < ColCount) {
        const size_t col = size_t(m_editColumn);
        const std::string text = m_headerEditor.GetText();
        if (m_editMode == 1) {
            if (col < m_importData.ColNames.size())
                m_importData.ColNames[col] = text;
            // The name is held in the import data and in the sheet's own list, and each is updated
            // under its own bounds check because their lengths may differ.
            if (col < ColumnNames.size() && ColumnNames[col] != text) {
                ColumnNames[col] = text;
                // A rename keeps the conversion: the name follows into it.
                if (m_convertState == 2) {
                    // A finished conversion has three further lists of names. They are changed in
                    // place, so a rename does not force a new conversion the way a new size does.
                    for (auto* names : {&m_converter.m_colNames, &m_dataConfig.ColNames, &m_frad.ColNames})
                        if (col < names->size())
                            (*names)[col] = text;
                }
            }
        } else if (m_editMode == 2) {
            int32_t size = 0;
            // Text that is no number and a size equal to the current one both leave everything as
            // it is. A real change alters the converted data, so the conversion is discarded.
            if (ParseSize(text, size) && col < m_importData.ColSizes.size() && m_importData.ColSizes[col] != size) {
                m_importData.ColSizes[col] = size;
                ResetConverter();
            }
        }
    }
    if (fm)
        fm->RevertToPane(18, name);
    // Cleared last, because the commit above still needs the column and the mode. A column of -1
    // is what the other methods read as no open editor.
    m_editColumn = -1;
    m_editMode = 0;
}

// Draws the prepared header text and moves it to the box's edge when it does not fit. A line of
// 140 pixels centred in 100 would start 20 pixels left of the box and lose its beginning; aligned
// left, it loses its end instead. Text that is too tall is aligned to the top for the same reason.
void ImportSheet::DrawHeaderText(const ImRect& box, bool lowBox)
{
    if (lowBox && m_headerTextMap.lines.size() > 0 && m_headerTextMap.lines[0].width > box.GetWidth()) {
        // The change stays in m_headerTextFormat after the call, which is why callers set both
        // alignments back to 0.5 before preparing the next column's text.
        m_headerTextFormat.alignX = 0.0f;
        m_headerTextMap.UpdateFormat(m_headerTextFormat);
    } else if (m_headerTextMap.textHeight > box.GetHeight()) {
        m_headerTextFormat.alignY = 0.0f;
        m_headerTextMap.UpdateFormat(m_headerTextFormat);
    }
    ImRect drawn = box;
    m_headerTextMap.Draw(drawn, box);
}

// Draws the visible headers and acts on them in the same pass: it opens the name and size editors,
// places the type combo boxes and collects the boundary boxes that GetColumnDim tests the pointer
// against.
void ImportSheet::DrawColumnHeaders()
{
    m_colDragBoxes.clear();
    m_colDragIndexes.clear();
    Blocks::FocusManager* fm = Blocks::FM();
    // u is the height of one header row and pad the gap inside it, both following the zoom: 26 and
    // 3 at a scale of 1, 39 and 4.5 at 1.5.
    const float u = 26 * ZoomScale, pad = 3 * ZoomScale;
    const int cellFont = SafeFont(FontIndex);
    int editFont = 0;
    float editScale = 1.0f;
    Blocks::GetFontIndAndScale(1, 16 * ZoomScale, false, false, editFont, editScale);
    m_headerFormat.fonts = {UILib::UIFontData{SafeFont(editFont), editScale, 0x000000}};
    m_headerFormat.alignX = m_headerFormat.alignY = 0.5f;
    m_headerFormat.wrap = UILib::UITextWrapChar;
    // Names break onto further lines only where the header has room for them.
    const int boldFont = cellFont + 1 < ImGui::GetIO().Fonts->Fonts.Size ? cellFont + 1 : cellFont;
    if (m_previewView) {
        m_headerTextFormat.fonts = {UILib::UIFontData{boldFont, FontScale, 0xFFFFFF}};
        // The two views have different limits: at a scale of 1, names wrap here above a header
        // height of 52, and in the converted view above 26.
        m_headerTextFormat.wrap = HeaderHeight > 2 * u ? UILib::UITextWrapChar : UILib::UITextWrapNone;
    } else {
        // The order matters: the style number given to each character of the converted header
        // picks its entry here, 0 for the name and 1 for the type.
        m_headerTextFormat.fonts = {UILib::UIFontData{cellFont, FontScale, 0x000000},
                                    UILib::UIFontData{cellFont, 0.9f * FontScale, 0x888888}};
        m_headerTextFormat.wrap = HeaderHeight > u ? UILib::UITextWrapChar : UILib::UITextWrapNone;
    }
    const float top = SheetRect.Min.y, bottom = CellRect.Max.y;
    HeaderLine(SheetRect.Min.x + float(RowLabelWidth), top, bottom, 0xC0C0C0);
    // While a check runs in the preview the combo boxes stay visible but take no clicks, so no
    // second type change starts on top of the first.
    const bool combosOn = !(m_previewView && m_diagnosticState == 1);
    // A new type is only noted inside the loop and applied after it, because ChangeColumnType
    // resets state that the remaining headers may still read.
    long changed = -1;
    int changedType = 0;
    const glm::vec2 mouse{MousePos.x, MousePos.y};
    // Boundaries outnumber columns by one, so the loop includes the end index while the cell block
    // below excludes it. With 3 columns, all visible, and LastVisibleCol at 3, it draws 4 lines
    // and 3 headers.
    for (long c = FirstVisibleCol; c <= LastVisibleCol && c <= ColCount; ++c) {
        const float x = CellRect.Min.x + float(ColumnPositions[size_t(c)] - ScrollX);
        if (HasVScroll) {
            HeaderLine(x, top, bottom, 0xC0C0C0);
        } else {
            // Without a vertical scroll bar the rows may end above the bottom of the view. The
            // boundary is then drawn in the normal grey down to the last row and in a lighter one
            // below it.
            const float rowsEnd = std::min(bottom, float(CellRect.Min.y + ContentHeight));
            HeaderLine(x, top, rowsEnd, 0xC0C0C0);
            HeaderLine(x, rowsEnd, bottom, 0xEBEBEB);
        }
        if (c < ColCount && c < LastVisibleCol) {
            const ImRect cell = UILib::GetBB(x, top, float(ColumnWidths[size_t(c)]), float(HeaderHeight));
            // A partly scrolled column starts left of the header area; the clip keeps it off the
            // row labels. Each push is matched by the pop at the end of this block.
            ImGui::PushClipRect(m_headerRect.Min, m_headerRect.Max, true);
            UILib::UIAddGradientFade(cell.Min.x, cell.Min.y, cell.GetWidth(), cell.GetHeight(), 0xF3F3F3, true);
            if (m_previewView)
                UILib::UIDrawAlphaBB(cell, 0, 0.32f);
            else
                UILib::UIDrawAlphaBB(cell, 0x5F9B98, 0.03f);
            const std::string letter = IO_Tools::GetA1ColumnName(c + 1);
            if (m_previewView) {
                // The name ends where the type combo boxes begin, or at the cell's bottom if the
                // header is too low to reach them.
                ImRect nameBox(cell.Min.x + pad, cell.Min.y + 2 * pad, cell.Max.x - pad,
                               std::min(cell.Max.y, m_typeComboRect.Min.y));
                if (m_editMode == 1 && m_editColumn == c) {
                    UILib::UIAddTextWithFontBB(nameBox, letter, 0xFFFFFF, boldFont, {0.0f, 0.5f}, FontScale);
                    nameBox.Min.x += UILib::UIGetTextWidth(letter, boldFont, FontScale) + pad;
                    UILib::UIDrawBB(nameBox, 0xFFFFFF);
                    UILib::UIDrawBBOutline(nameBox, 0x2BA9E0, 1);
                    ImRect inner(nameBox.Min.x + 1, nameBox.Min.y + 1, nameBox.Max.x - 1, nameBox.Max.y - 1);
                    // The rectangle is renewed on each draw because the column can scroll, zoom or
                    // change width while its editor is open.
                    m_headerEditor.UpdateRect(inner);
                    m_headerEditor.UpdateFormat(m_headerFormat);
                    m_headerEditor.Draw(inner, inner);
                } else {
                    m_headerTextFormat.alignX = m_headerTextFormat.alignY = 0.5f;
                    m_headerTextMap.Set(HeaderText(c, nameBox, m_headerTextFormat), nameBox, m_headerTextFormat);
                    DrawHeaderText(nameBox, nameBox.GetHeight() <= u);
                    // The press that set m_clickedColumn also began a selection drag, so ClickOK
                    // may refuse this column by the time of the release. The second test lets that
                    // one column through.
                    const bool mayClick = fm && (fm->ClickOK(10) || c == m_clickedColumn) && !m_busy;
                    if (UILib::VecInBB(mouse, nameBox) && mayClick) {
                        UILib::UIDrawBBOutline(nameBox, 0x000000, 1);
                        const bool doubleClick = UILib::DoubleClicked();
                        // A name opens on a double click, or on releasing a plain click on a
                        // column that was already selected. GetColumnDim records that click and
                        // DrawSelection drops it if the drag spread to other columns.
                        const bool released = c == m_clickedColumn && UILib::UILibIS &&
                                              UILib::UILibIS->leftState == UILib::UIEdgeReleased;
                        if ((doubleClick || released) && TakeHeaderEditorFocus()) {
                            OpenHeaderEditor(c, 1, nameBox);
                            // The double click is used up here, so code that runs later in the
                            // same frame does not react to it as well.
                            if (doubleClick)
                                UILib::UILibIS->doubleClicked = false;
                        }
                    }
                }
                // The type combo box.
                const ImRect comboBox(cell.Min.x + pad, m_typeComboRect.Min.y + pad, cell.Max.x - pad,
                                      m_typeComboRect.Min.y + u - pad);
                const int selected = size_t(c) < m_comboIndexes.size() ? m_comboIndexes[size_t(c)] : 0;
                // The column number is part of the box's name, which gives each column a combo box
                // of its own.
                UILib::UIComboBox* box = UILib::UIAddComboBox(name + std::to_string(c), comboBox, m_typeNames,
                                                              selected, -1);
                if (box) {
                    box->clickBlocked = !combosOn;
                    // A choice shows as a difference between the box and the stored index. Storing
                    // the new index at once makes it count a single time, and a selection outside
                    // m_typeIds, such as -1, is ignored.
                    if (size_t(c) < m_comboIndexes.size() && box->selected != m_comboIndexes[size_t(c)] &&
                        box->selected >= 0 && size_t(box->selected) < m_typeIds.size()) {
                        m_comboIndexes[size_t(c)] = box->selected;
                        changed = c;
                        changedType = m_typeIds[size_t(box->selected)];
                    }
                }
                // The text size box.
                if (size_t(c) < m_importData.ColTypes.size() && m_importData.ColTypes[size_t(c)] == TypeText) {
                    // The size row lies one gap below the combo box. At a scale of 1 the combo box
                    // covers 3 to 23 below the top of the type band, and this row 26 to 46.
                    ImRect row(comboBox.Min.x, comboBox.Min.y + u - pad, comboBox.Max.x, comboBox.Max.y + u - pad);
                    UILib::UIAddTextWithFontBB(row, "Size:", 0xFFFFFF, boldFont, {0.0f, 0.5f}, FontScale);
                    row.Min.x += UILib::UIGetTextWidth("Size:", boldFont, FontScale) + pad;
                    if (m_editMode == 2 && m_editColumn == c) {
                        const ImRect outer(row.Min.x - 1, row.Min.y - 1, row.Max.x + 1, row.Max.y + 1);
                        UILib::UIDrawBB(outer, 0xFFFFFF);
                        UILib::UIDrawBBOutline(outer, 0x2BA9E0, 1);
                        ImRect inner(row.Min.x + 1, row.Min.y + 1, row.Max.x - 1, row.Max.y - 1);
                        m_headerEditor.UpdateRect(inner);
                        m_headerEditor.UpdateFormat(m_headerFormat);
                        m_headerEditor.Draw(inner, inner);
                    } else {
                        UILib::UIDrawBB(row, 0xFFFFFF);
                        UILib::UIDrawBBOutline(row, 0xABABAB, 1);
                        UILib::UIAddTextWithFontBB(row, std::to_string(m_importData.ColSizes[size_t(c)]), 0x000000,
                                                   SafeFont(editFont), {0.5f, 0.5f}, editScale);
                        // A size opens on the press itself, unlike a name. Taking the focus is the
                        // last condition because it has effects: it ends a column drag and moves
                        // the keyboard.
                        if (fm && !m_busy && UILib::VecInBB(mouse, row) && UILib::DragStart() &&
                            TakeHeaderEditorFocus())
                            OpenHeaderEditor(c, 2, row);
                    }
                }
            } else {
                // The converted view: badge letter, then name and type.
                const ImRect badge = UILib::GetBB(x, top, 23 * ZoomScale, float(HeaderHeight));
                const ImRect nameBox(badge.Max.x + 2, cell.Min.y + 1, cell.Max.x - 1, cell.Max.y - 1);
                const int32_t type = size_t(c) < m_frad.ColTypes.size() ? m_frad.ColTypes[size_t(c)] : TypeText;
                // The id is checked before it indexes the lookup table; an unknown type shows no
                // type name.
                std::string typeText = IsColumnTypeId(type) ? column_types_lookup[type].TypeName : "";
                if (type == TypeText && size_t(c) < m_frad.ColSizes.size())
                    typeText += "," + std::to_string(m_frad.ColSizes[size_t(c)]);
                // A narrow column has no room beside the badge. At a scale of 1 the badge and
                // margins use 26 pixels, so a column of 26 or less shows just its letter.
                if (nameBox.GetWidth() > 0) {
                    // The name and a space in the first style, the type in
                    // the second (smaller and grey).
                    const std::string_view name =
                        size_t(c) < ColumnNames.size() ? std::string_view(ColumnNames[size_t(c)]) : std::string_view();
                    const std::string shown(name.substr(
                        0, UILib::UIShownTextBytes(name, nameBox.GetWidth(), nameBox.GetHeight(), m_headerTextFormat)));
                    std::vector<UILib::UITextMap::CharData> chars;
                    const auto add = [&chars](const std::string& text, int8_t style) {
                        for (const char ch : text) {
                            UILib::UITextMap::CharData one;
                            // Where char is signed, bytes from 0x80 up would be negative; the cast
                            // keeps them at 128 to 255.
                            one.ch = uint8_t(ch);
                            one.style = style;
                            chars.push_back(one);
                        }
                    };
                    add(shown + " ", 0);
                    add(typeText, 1);
                    m_headerTextFormat.alignX = m_headerTextFormat.alignY = 0.5f;
                    m_headerTextMap.Set(std::move(chars), nameBox, m_headerTextFormat);
                    DrawHeaderText(nameBox, HeaderHeight <= u);
                }
                UILib::UIDrawBB(badge, 0x939393);
                UILib::UIAddTextWithFontBB(badge, letter, 0xFFFFFF, SafeFont(Blocks::GetLargeFontIndex() + 1),
                                           {0.5f, 0.5f});
            }
            ImGui::PopClipRect();
        }
        // Column 0 has no boundary to drag at its left edge. The other positions, the closing one
        // included, get a drag box.
        if (c != 0)
            AddColDragBox(c, x);
    }
    if (changed >= 0)
        ChangeColumnType(changed, changedType);
}

} // namespace AppCore
