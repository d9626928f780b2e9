// The cell editor's formula pass: token colours, the references' boxes on the
// visible sheets, the caret's token, and the link selection that follows the
// caret onto a reference.
#include "panes/worksheet/CellInput.h"

#include "app/user_AppDataIO.h"
#include "interaction/layer/FormulaTokens.h"
#include "interaction/grid/LinkHighlights.h"
#include "interaction/grid/SheetStateBase.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"

namespace Blocks {

namespace {

// The colours references take in turn.
const std::vector<int>& CellSyntaxLinkColours() { return AppCore::ReferenceColours(); }

// The sheet a reference names, looked up once per name and pass.
struct CellSyntaxSheet {
    std::string name;
    // At most one of work and data is set; both stay null when the name leads to no pane.
    AppCore::WorkSheet* work = nullptr;
    AppCore::SheetStateBase* data = nullptr;
    // The visible half showing the sheet, 0 or 1, or -1 when neither does.
    int slot = -1;
};

// Keeps just the last name, so a run of references to one sheet costs one lookup, while names that
// alternate are looked up again.
void CellSyntaxResolve(const std::string& name, CellSyntaxSheet& sheet)
{
    if (name == sheet.name)
        return;
    // Clears the pointers and slot of the previous name, so a failed lookup can't leave them
    // behind.
    sheet = CellSyntaxSheet{name};
    SheetManager* sheets = SMGR();
    if (name.empty() || !sheets)
        return;
    AppCore::TUI_PaneBase* pane = nullptr;
    // Passing true creates and binds a pane for a worksheet that has none yet, so work can be set
    // while slot stays -1.
    if ((sheet.work = AppCore::WorkSheet::GetWorkSheetPtr(name, true))) {
        pane = sheet.work;
    } else if (sheets->GetTabType(name) == SheetManager::DataSheet) {
        AppCore::TUI_PaneBase* tab = sheets->GetTab(name).second;
        sheet.data = tab ? dynamic_cast<AppCore::SheetStateBase*>(tab->GetSelf()) : nullptr;
        pane = sheet.data;
    }
    for (int slot = 0; pane && slot < 2; ++slot) {
        AppCore::TUI_PaneBase* shown = sheets->GetVisibleTab(slot).second;
        if (shown && shown->GetSelf() == pane->GetSelf())
            sheet.slot = slot;
    }
}

} // namespace

// The order is a contract with ParseFormulaSyntax and ColourMap, which compute a style as colour
// times kCellInputFaces plus face. Colour 0 is plain text, 1 the formula tokens that are no
// references, and 2 onwards the reference colours.
std::vector<UILib::UIFontData> CellInputStyles(const std::array<int, 4>& faces, float scale, uint32_t plain)
{
    std::vector<uint32_t> colours{plain, 0x000000};
    for (int colour : CellSyntaxLinkColours()) {
        if (colours.size() >= 2 + kCellInputLinkColours)
            break;
        // Keeps the low 24 bits, the colour without its top byte.
        colours.push_back(static_cast<uint32_t>(colour) & 0xFFFFFFu);
    }
    std::vector<UILib::UIFontData> styles;
    styles.reserve(colours.size() * kCellInputFaces);
    for (uint32_t colour : colours)
        for (int font : faces)
            styles.push_back({font, scale, colour});
    return styles;
}

// Gives 0 for regular, 1 for bold, 2 for italic and 3 for both, which is the order the faces must
// have in CellInputStyles.
int CellInputFace(const UILib::UITextFormat& format) { return (format.bold ? 1 : 0) + (format.italic ? 2 : 0); }

// Returns false for an empty text or a formula without references, and ColourMap then paints the
// plain colour.
bool CellInput::ParseFormulaSyntax(SheetStateDataWS&, UILib::UITextMap& map, bool drawHighlights)
{
    const std::string& text = ActiveValue();
    // substr(1) throws on an empty string, so this test must come first.
    if (text.empty())
        return false;
    Parsed = Parser.ParseSyntax(text.substr(1));
    CaretToken = -1;
    bool anyReference = false;
    for (int kind : Parsed.kinds)
        anyReference = anyReference || FormulaKindIsReference(kind);
    if (!anyReference)
        return false;

    const std::vector<int>& colours = CellSyntaxLinkColours();
    // The same limit CellInputStyles stops at, so the style index stays within its table.
    const size_t styleCount = std::min(colours.size(), kCellInputLinkColours);
    const int face = CellInputFace(map.format);
    // The link selection follows a caret that has moved and is otherwise left alone. WriteLinkText
    // sets both caret fields to one value, so a reference it writes doesn't count as a move.
    const bool caretMoved = Caret != PrevCaret;
    const int lastChar = static_cast<int>(map.chars.size()) - 1; // the end sentinel is not text
    CellSyntaxSheet sheet;
    sheet.name = "\x01"; // no sheet name looks like this: the first reference looks its sheet up
    // Position 0 is the "=", which the parser was not given. In =A1+B2 the tokens start at 1, 3
    // and 4.
    int p = 1;
    size_t k = 0;
    for (size_t i = 0; i < Parsed.tokens.size(); ++i) {
        // The length as written in the text keeps p in step with the characters of the map.
        const int n = static_cast<int>(FormulaTokenWritten(Parsed, i).size());
        const int kind = Parsed.kinds[i];
        // Both ends count, so a caret between two tokens touches both: caret 3 in =A1+B2 is on A1
        // and on the "+".
        const bool onCaret = p <= Caret && Caret <= p + n;
        int8_t style = static_cast<int8_t>(kCellInputFaces + face);
        if (FormulaKindIsReference(kind)) {
            // k counts references, not tokens, so a cell named twice gets two colours in turn.
            const int colour = colours[k % colours.size()];
            style = static_cast<int8_t>(kCellInputFaces * static_cast<int>(2 + k % styleCount) + face);
            ++k;
            const Coordinate& reference = Parsed.ranges[i];
            // A reference without a sheet name means the sheet being edited, but only while that
            // is visible. Otherwise the name is empty, nothing resolves, and the reference gets
            // its text colour without a box.
            CellSyntaxResolve(!reference.sheet.empty() ? reference.sheet : SourceVisible ? SourceSheet : std::string(),
                              sheet);
            if (caretMoved && onCaret) {
                if (sheet.work) {
                    UpdateLinkCords(reference, sheet.work->State);
                    LinkState::Global.SetLinkMode(true, sheet.work->State.SheetName);
                } else if (sheet.data && UpdateLinkCords(reference, *sheet.data)) {
                    LinkState::Global.SetLinkMode(true, sheet.data->SheetName);
                }
            }
            // Worksheets use flags 0 and 1 and data sheets 2 and 3, by slot. The slot is tested
            // first because -1 is no index.
            const bool shown = sheet.slot >= 0 && PaneSheetFlags[static_cast<size_t>(sheet.slot + (sheet.work ? 0 : 2))];
            if (drawHighlights && shown && sheet.work) {
                SheetStateDataWS* state = &sheet.work->State;
                ImGui::PushClipRect(state->CellRect.Min, state->CellRect.Max, true);
                // The kinds come in pairs four apart: 31 and 35 are cells, 32 and 36 ranges, 33
                // and 37 columns, and the rest are drawn as rows.
                if (kind == 31 || kind == 35)
                    DrawCordLink(reference, state, colour);
                else if (kind == 32 || kind == 36)
                    DrawRangeLink(reference, state, colour);
                else if (kind == 33 || kind == 37)
                    DrawColumnLink(reference, state, colour);
                else
                    DrawRowLink(reference, state, colour);
                ImGui::PopClipRect();
            } else if (drawHighlights && shown && sheet.data) {
                ImGui::PushClipRect(sheet.data->CellRect.Min, sheet.data->CellRect.Max, true);
                // On a data sheet boxes are drawn for cells and columns; ranges and rows get none.
                if (kind == 31 || kind == 35)
                    DrawCordLink(reference, sheet.data, colour);
                else if (kind == 33 || kind == 37)
                    DrawColumnLink(reference, sheet.data, colour);
                ImGui::PopClipRect();
            }
        }
        // The later token wins when the caret touches two, so CaretInLink is false at caret 3 in
        // =A1+B2 although the link selection has followed A1.
        if (onCaret)
            CaretToken = static_cast<int>(i);
        for (int c = p; c < p + n && c < lastChar; ++c)
            map.chars[static_cast<size_t>(c)].style = style;
        p += n;
    }
    return true;
}

// Formula colours need a source state; without one the text is painted plain even when it is a
// formula.
void CellInput::ColourMap(UILib::UITextMap& map, bool drawHighlights)
{
    if (Formula && SourceState && ParseFormulaSyntax(*SourceState, map, drawHighlights))
        return;
    // The plain colour in the format's face.
    const auto style = static_cast<int8_t>(CellInputFace(map.format));
    const size_t count = map.chars.size();
    for (size_t c = 0; c < count; ++c)
        map.chars[c].style = style;
}

// Has to run before the colouring of a pass, which compares Caret with PrevCaret. Caret is -1 when
// the map has no selection. During a link drag the move is recorded but the last reference is
// kept, so the drag goes on replacing it.
void CellInput::TrackCaret(UILib::UITextMap& map)
{
    PrevCaret = Caret;
    Caret = map.selections.empty() ? -1 : map.selections.front().Caret();
    if (Caret != PrevCaret && !LinkState::Global.LinkDrag) {
        // A caret the user moved ends the reference insertion: the next click
        // on cells inserts a new reference instead of replacing the last one.
        LastLinkText.clear();
        LastLinkCaret = -1;
        LinkState::Global.Clear();
    }
}

} // namespace Blocks
