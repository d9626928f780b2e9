// The cell editor's references written by clicking and dragging over cells:
// where the reference goes in the formula, the reference of the sheet's link
// rectangle written there, and the link outline.
#include "panes/worksheet/CellInput.h"

#include <cstdio>

#include "core/system/LogManager.h"
#include "data/values/IO_Tools.h"
#include "interaction/layer/FormulaTokens.h"
#include "interaction/grid/LinkHighlights.h"
#include "interaction/grid/SheetStateBase.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UILibContext.h"

namespace Blocks {

namespace {

// Columns count from 0 in the sheet state but from 1 for the name lookup, so column 0 asks for
// name 1, which is A.
std::string LinkLetters(long column) { return IO_Tools::GetA1ColumnName(static_cast<int64_t>(column) + 1); }

// One cell, or the range between two corners.
std::string LinkCellsText(long c0, long r0, long c1, long r1)
{
    // Rows are written as given, so callers pass them counted from 1. Corners (1, 2) and (3, 5)
    // give B2:D5, and two equal corners give B2 alone.
    std::string text = LinkLetters(c0) + std::to_string(r0);
    if (c0 != c1 || r0 != r1)
        text += ":" + LinkLetters(c1) + std::to_string(r1);
    return text;
}

} // namespace

UILib::UITextMap& CellInput::TypedMap() { return PrimaryFocus == PrimaryCellFocus::FormulaBar ? BarMap() : CellMap(); }

// Splits the formula at the caret into LinkPrefix and LinkSuffix, both without the leading "=",
// which WriteLinkText puts back. True means a reference can be written between them. False means
// the click has ended the edit through ProcessCellExit. The cases are tried in order and the first
// match wins, so moving one changes what the later ones receive.
bool CellInput::InitDragLinkCord()
{
    const std::string text = ActiveValue();
    UILib::UITextMap& map = TypedMap();
    // The caret counts from the start of the whole text, "=" included, so 1 is the place right
    // after it. Without a selection the end of the text is used.
    const int caret = map.selections.empty() ? static_cast<int>(text.size()) : map.selections.front().Caret();
    const bool ctrl = UILib::UILibIS && UILib::UILibIS->ctrlDown;
    // Nothing typed or moved since the last reference: it is replaced.
    if (!text.empty() && text == LastLinkText && caret == LastLinkCaret && !ctrl)
        return true;
    // Text that doesn't begin with "=" loses its first character to the parser below, so it is
    // kept here. "+5+" parses as "5+", and the "+" in lead makes the result "=+5+" followed by the
    // reference.
    const std::string lead = !text.empty() && text[0] != '=' ? text.substr(0, 1) : std::string();
    if (caret <= 1) {
        LinkPrefix = lead;
        LinkSuffix = caret == 0 ? text : text.substr(std::min<size_t>(1, text.size()));
        return true;
    }
    // The cut reads the tokens of the text as it stands now.
    Parsed = Parser.ParseSyntax(text.substr(1));
    const FormulaCut cut = CutFormulaAtCaret(Parsed, text, caret);
    DebugTrace("caretI: " + std::to_string(caret) + ", pMode: " + std::to_string(cut.mode) + ", Text: " + cut.before +
               " | " + cut.previous + " | " + cut.inside + " | " + cut.next + " | " + cut.after + " ");
    // v is the kind of the token before the caret and F that of the one at it. The tests below
    // take 1 for an operator and values above 30 for references.
    const int v = cut.previousKind, F = cut.caretKind;
    const bool afterOpen = cut.previous == "(" || cut.previous == ",";
    // cut.inside goes into neither half, so a reference the caret stands in gives way to the new
    // one.
    const auto insert = [&](const char* line) {
        DebugTrace(line);
        LinkPrefix = lead + cut.before + cut.previous;
        LinkSuffix = cut.next + cut.after;
        return true;
    };
    // Sets neither LinkPrefix nor LinkSuffix, so after false there is nothing to write a reference
    // into.
    const auto commit = [&](const char* line) {
        DebugTrace(line);
        ProcessCellExit(false);
        return false;
    };
    // The sign test comes first because a negative insideToken would turn into a huge index in the
    // cast.
    const bool insideReference =
        cut.insideToken >= 0 && FormulaKindIsReference(FormulaTokenKind(Parsed, static_cast<size_t>(cut.insideToken)));
    if (cut.mode == 0 && !insideReference)
        return commit("--> CASE:  Inside of something else (exits cell)    =A1+B2+3|4   or   =A1+B2+S|UM(1,2,3)  ");
    if (cut.mode == 0)
        return insert("--> CASE:  Inside of A1                  =A1+B|2+34  ");
    if (cut.mode == -1)
        return commit("--> LEFTOVER CASE (exits cell)");
    if (v == 1)
        return insert("--> CASE:  After an Operator            =SUM(|,2,3)  ");
    // The comma goes after the new reference: C5 clicked in =SUM(A1,|B2) gives =SUM(A1,C5,B2).
    // This has to stand before the plain afterOpen case, which would match as well and write no
    // comma.
    if (afterOpen && ctrl && F > 30) {
        DebugTrace("--> CASE:  Before A1 (with CTRL) AND After Function Open Bracket or Comma    =SUM(A1,|B2,C3)  ");
        LinkPrefix = lead + cut.before + cut.previous;
        LinkSuffix = "," + cut.next + cut.after;
        return true;
    }
    if (afterOpen)
        return insert("--> CASE:  After Function Open Bracket or Comma    =SUM(1,|,3,4)   or   =A1+B2*|+5  ");
    // Here the comma goes before the new reference: C5 clicked in =SUM(A1|,B2) gives
    // =SUM(A1,C5,B2).
    if (v > 30 && ctrl && (cut.mode == 2 || cut.next == ")" || cut.next == ",")) {
        DebugTrace("--> CASE:  After A1 (with CTRL) AND Last Char or Before Function Close Bracket or Comma    "
                  "=SUM(A1|,B2,C3)  ");
        LinkPrefix = lead + cut.before + cut.previous + ",";
        LinkSuffix = cut.next + cut.after;
        return true;
    }
    // Also reached with CTRL held when the reference is followed by something other than the end,
    // a closing bracket or a comma, as in =A1|+34.
    if (v > 30)
        return commit("--> CASE:  After A1 (exits cell)        =A1+B2|+34  ");
    if (cut.mode == 2 && v > 1)
        return commit("--> CASE:  Last Char - After something else (exits cell)    =A1+B2+34|   or   A1+B|  ");
    // Operators and kinds above 1 have returned by now, so v is below 1 here.
    if (cut.mode == 2)
        return insert("--> CASE:  Last Char - After Op or Space    =A1+B2+|   or   =A1+B2+ |  ");
    if (F > 30)
        return insert("--> CASE:  Before A1                    =A1+|B2+34  ");
    if (F < 3)
        return commit("--> CASE:  Before something else (exits cell)    =A1+B2+|(1,2,3)  ");
    // References and kinds below 3 have returned, which leaves kinds 3 to 30 at the caret.
    return insert("--> CASE:  Before Text or Number        =A1+B2+|34   or   =A1+B2+|SUM(1,2,3)  ");
}

// Rebuilds the whole text from the stored halves, so a drag can call this again and again and
// change just the reference. The sheet name is written when the cells lie on another sheet than
// the one being edited.
void CellInput::WriteLinkText(const std::string& reference, const std::string& sheet)
{
    const std::string written = sheet != SourceSheet ? sheet + "!" + reference : reference;
    std::string& text = ActiveValue();
    text = "=" + LinkPrefix + written + LinkSuffix;
    // Puts the caret right behind the reference. Prefix "A1+" and reference "B2" give 1 + 3 + 2 =
    // 6, also when "+5" follows.
    const int q = 1 + static_cast<int>(LinkPrefix.size() + written.size());
    // InitDragLinkCord compares against this pair to tell that the last reference is to be
    // replaced.
    LastLinkText = text;
    LastLinkCaret = q;
    // Both editors receive the same text and caret, whichever one is typed in, and each keeps its
    // own box and format.
    for (UILib::UITextMap* map : {&CellMap(), &BarMap()}) {
        const UILib::UITextFormat format = map->format;
        map->Set(text, map->rect, format);
        map->SetCarets({q});
    }
    m_laidOut = text;
    LayoutRebuilt = true;
    // The caret moved with the text, not by the user: the insertion goes on.
    Caret = PrevCaret = q;
}

// Needs the halves InitDragLinkCord has set. Worksheet rows already count from 1 and are written
// unchanged.
void CellInput::UpdateDragLinkText(SheetStateDataWS& state)
{
    const std::array<long, 4> r = WS_OrderRect(state.LinkRect);
    std::string reference;
    // Drag mode 3 or selection kind 0 writes cells. Otherwise whole columns such as B:D or whole
    // rows such as 3:7 are written, and any other kind leaves both the text and LinkMoved as they
    // were.
    if (state.DragMode != 3 && state.SelKind != 0) {
        if (state.DragMode == 4 || state.SelKind == 1)
            reference = LinkLetters(r[0]) + ":" + LinkLetters(r[2]);
        else if (state.DragMode == 5 || state.SelKind == 2)
            reference = std::to_string(r[1]) + ":" + std::to_string(r[3]);
        else
            return;
    } else {
        reference = LinkCellsText(r[0], r[1], r[2], r[3]);
    }
    WriteLinkText(reference, state.SheetName);
    state.LinkMoved = false;
}

// Data sheet rows count from 0, hence the + 1 for cell references. Whole rows have no written form
// here: a selection kind other than 0 or 1 returns without a change unless drag mode 3 or 4
// applies.
void CellInput::UpdateDragLinkText(AppCore::SheetStateBase& sheet)
{
    const AppCore::SDRect& r = sheet.LinkRect;
    std::string reference;
    if (sheet.DragMode == 4 || sheet.SelKind == 1)
        reference = LinkLetters(r[0]) + ":" + LinkLetters(r[2]);
    else if (sheet.SelKind != 0 && sheet.DragMode != 3)
        return;
    else
        reference = LinkCellsText(r[0], r[1] + 1, r[2], r[3] + 1);
    WriteLinkText(reference, sheet.SheetName);
    sheet.LinkMoved = false;
}

// Draws on the sheet being pointed at, which may be another than the one being edited.
void CellInput::DrawLinkAnimation()
{
    const LinkState& link = LinkState::Global;
    SheetManager* sheets = SMGR();
    if (!link.LinkOn || !sheets || !sheets->IsSheetVisible(link.LinkSheet))
        return;
    const auto [type, tab] = sheets->GetTab(link.LinkSheet);
    AppCore::TUI_PaneBase* pane = tab ? tab->GetSelf() : nullptr;
    if (auto* work = type == SheetManager::WorkSheet ? dynamic_cast<AppCore::WorkSheet*>(pane) : nullptr) {
        // The outline is clipped to the cell area, within the clip already set, and the push needs
        // its matching pop.
        ImGui::PushClipRect(work->State.CellRect.Min, work->State.CellRect.Max, true);
        DrawLinkCords(work->State);
        ImGui::PopClipRect();
    } else if (auto* data = type == SheetManager::DataSheet ? dynamic_cast<AppCore::SheetStateBase*>(pane) : nullptr) {
        ImGui::PushClipRect(data->CellRect.Min, data->CellRect.Max, true);
        DrawLinkCords(*data);
        ImGui::PopClipRect();
    }
}

// Forgetting the last reference makes the next click insert a new one instead of replacing it.
void CellInput::ExitLinkMode()
{
    LastLinkText.clear();
    LastLinkCaret = -1;
    LinkState::Global.SetLinkDrag(false, std::string());
    LinkState::Global.SetLinkMode(false, std::string());
}

bool CellInput::CaretInLink() const
{
    // CaretToken comes from the last ParseFormulaSyntax, while InitDragLinkCord may have parsed
    // again since, so the index is checked against the present tokens.
    return CaretToken >= 0 && static_cast<size_t>(CaretToken) < Parsed.kinds.size() &&
           Parsed.kinds[static_cast<size_t>(CaretToken)] >= 31 && Parsed.kinds[static_cast<size_t>(CaretToken)] <= 39;
}

} // namespace Blocks
