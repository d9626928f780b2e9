// References picked on the visible sheets and written into the chart field
// being edited: where the next reference goes, and the reference itself.
#include "interaction/editors/ChartInput.h"

#include <algorithm>
#include <cstdio>

#include "core/system/LogManager.h"
#include "data/values/IO_Tools.h"
#include "app/TUI_PaneBase.h"
#include "interaction/grid/LinkHighlights.h"
#include "interaction/grid/SheetStateBase.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UILibContext.h"

namespace Blocks {

namespace {

// The text written for a token: quoted texts get their quotes back.
std::string ChartLinkWritten(const ParseD& parsed, size_t i)
{
    const std::string& token = parsed.tokens[i];
    const int kind = i < parsed.kinds.size() ? parsed.kinds[i] : 0;
    if (kind != 9 && kind != 10)
        return token;
    const char quote = kind == 9 ? '\'' : '"';
    if (token.size() == 1 && token[0] == quote)
        return std::string(2, quote);
    return quote + token + quote;
}

int ChartLinkSpan(const ParseD& parsed, size_t i)
{
    return ChartTokenSpan(i < parsed.kinds.size() ? parsed.kinds[i] : 0, parsed.tokens[i]);
}

// The syntax pass marks operators as plain tokens (kind 0) as well as kind 1:
// an operator is known by its text too.
bool ChartLinkIsOperator(int kind, const std::string& token)
{
    if (kind == 1)
        return true;
    static const char* const kOperators[] = {"+", "-", "*", "/", "^", "&", "%", "=", "<", ">", "<=", ">=", "<>"};
    return kind == 0 && std::any_of(std::begin(kOperators), std::end(kOperators),
                                    [&](const char* op) { return token == op; });
}

bool ChartLinkCtrlHeld() { return UILib::UILibIS && UILib::UILibIS->ctrlDown; }

std::string ChartLinkLetters(long column) { return IO_Tools::GetA1ColumnName(int64_t(column) + 1); }

// The text cut at the caret: five pieces, the mode and two token kinds.
struct ChartLinkCut {
    std::string before, previous, inside, next, after;
    int mode = -1;
    int previousKind = 0; // v
    int nextKind = 0;     // F
    int insideKind = 0;
};

ChartLinkCut ChartLinkCutAt(const ParseD& parsed, const std::string& text, int caret)
{
    ChartLinkCut cut;
    int p = 1;
    const size_t n = parsed.tokens.size();
    const auto tail = [&](int from) { return from < int(text.size()) ? text.substr(size_t(from)) : std::string(); };
    for (size_t i = 0; i < n; ++i) {
        const int span = ChartLinkSpan(parsed, i);
        const int kind = i < parsed.kinds.size() ? parsed.kinds[i] : 0;
        if (p == caret) {
            cut.mode = 1;
            cut.next = ChartLinkWritten(parsed, i);
            cut.after = tail(p + span);
            cut.nextKind = kind;
            return cut;
        }
        if (p < caret && caret < p + span) {
            cut.mode = 0;
            cut.inside = ChartLinkWritten(parsed, i);
            cut.insideKind = kind;
            if (i + 1 < n) {
                cut.next = ChartLinkWritten(parsed, i + 1);
                cut.after = tail(p + span + ChartLinkSpan(parsed, i + 1));
                cut.nextKind = i + 1 < parsed.kinds.size() ? parsed.kinds[i + 1] : 0;
            }
            return cut;
        }
        cut.before += cut.previous;
        cut.previous = ChartLinkWritten(parsed, i);
        cut.previousKind = ChartLinkIsOperator(kind, parsed.tokens[i]) ? 1 : kind;
        if (i + 1 == n && p + span == caret) {
            cut.mode = 2;
            return cut;
        }
        p += span;
    }
    cut.mode = -1;
    return cut;
}

} // namespace

bool ChartInput::InitDragLinkCord()
{
    if (!HasField())
        return true;
    const std::string& text = *EditText;
    const int caret = EditMap.selections.empty() ? int(text.size()) : EditMap.selections.front().caret;
    const bool ctrl = ChartLinkCtrlHeld();
    if (!text.empty() && text == LastLinkText && caret == LastLinkCaret && !ctrl)
        return true;
    LinkPrefix.clear();
    LinkSuffix.clear();
    const bool cuttable = InputKind == LinkInput || InputKind == TextInput || InputKind == FormulaInput;
    if (!cuttable || caret <= 0 || text.empty() || text[0] != '=')
        return true;

    const ChartLinkCut cut = ChartLinkCutAt(Parsed, text, caret);
    DebugTrace("caretI: " + std::to_string(caret) + ", pMode: " + std::to_string(cut.mode) + ", Text: " + cut.before +
               " | " + cut.previous + " | " + cut.inside + " | " + cut.next + " | " + cut.after + " ");
    const auto insert = [&] {
        LinkPrefix = cut.before + cut.previous;
        LinkSuffix = cut.next + cut.after;
    };
    const auto replacePrevious = [&] {
        LinkPrefix = cut.before;
        LinkSuffix = cut.next + cut.after;
    };
    const bool afterBracketOrComma = cut.previous == "(" || cut.previous == ",";
    if (cut.mode == 0) {
        if (cut.insideKind > 30) {
            DebugTrace("--> CASE:  Inside of A1 ");
            insert();
        } else {
            DebugTrace("--> CASE:  Inside of something else (resets) ");
        }
    } else if (cut.mode == -1) {
        DebugTrace("--> LEFTOVER CASE");
    } else if (InputKind == FormulaInput) {
        if (cut.previousKind == 1) {
            DebugTrace("--> CASE:  After an Operator            =SUM(|,2,3)  ");
            insert();
        } else if (afterBracketOrComma && ctrl && cut.nextKind > 30) {
            DebugTrace("--> CASE:  Before A1 (with CTRL) AND After Function Open Bracket or Comma");
            LinkPrefix = cut.before + cut.previous;
            LinkSuffix = "," + cut.next + cut.after;
        } else if (afterBracketOrComma) {
            DebugTrace("--> CASE:  After Function Open Bracket or Comma");
            insert();
        } else if (cut.previousKind < 31) {
            DebugTrace("--> CASE:  Leftover BETWEEN case ");
        } else if (ctrl && (cut.mode == 2 || cut.next == ")" || cut.next == ",")) {
            DebugTrace("--> CASE:  After A1 (with CTRL) AND Last Char or Before Function Close Bracket or Comma");
            LinkPrefix = cut.before + cut.previous + ",";
            LinkSuffix = cut.next + cut.after;
        } else {
            DebugTrace(cut.mode == 2 ? "--> CASE:  After A1 (no CTRL) at the end "
                                    : "--> CASE:  After A1 (no CTRL) between tokens ");
            replacePrevious();
        }
    } else if (cut.previous == "," && ctrl) {
        DebugTrace("--> CASE:  After Comma (with CTRL) ");
        LinkPrefix = cut.before + cut.previous;
        LinkSuffix = "," + cut.next + cut.after;
    } else if (cut.previous == ",") {
        DebugTrace("--> CASE:  After Comma (no CTRL) ");
        insert();
    } else if (cut.previousKind < 31) {
        DebugTrace("--> CASE:  Leftover BETWEEN case ");
    } else if (ctrl) {
        DebugTrace("--> CASE:  After A1 (with CTRL) ");
        LinkPrefix = cut.before + cut.previous + ",";
        LinkSuffix = cut.next + cut.after;
    } else if (cut.mode == 1) {
        DebugTrace("--> CASE:  After A1 (no CTRL) between tokens ");
        insert();
    } else {
        DebugTrace("--> CASE:  After A1 (no CTRL) at the end ");
        replacePrevious();
    }
    return true;
}

void ChartInput::WriteLinkReference(std::string reference, const std::string& sheetName)
{
    if (!HasField())
        return;
    if (sheetName != SourceSheet)
        reference = sheetName + "!" + reference;
    *EditText = "=" + LinkPrefix + reference + LinkSuffix;
    const int q = 1 + int(LinkPrefix.size()) + int(reference.size());
    LastLinkText = *EditText;
    LastLinkCaret = q;
    UILib::UITextSelection caret;
    caret.anchor = caret.caret = caret.start = caret.end = q;
    EditMap.selections = {caret};
    EditMap.editPending = 2;
}

void ChartInput::UpdateDragLinkText(SheetStateDataWS& sheet)
{
    // Corners as stored; whole columns and rows are written as cell ranges.
    const auto& linkRect = sheet.LinkRect;
    std::string reference = ChartLinkLetters(linkRect[0]) + std::to_string(linkRect[1]);
    if (linkRect[0] != linkRect[2] || linkRect[1] != linkRect[3])
        reference += ":" + ChartLinkLetters(linkRect[2]) + std::to_string(linkRect[3]);
    WriteLinkReference(reference, sheet.SheetName);
    sheet.LinkMoved = false;
}

void ChartInput::UpdateDragLinkText(AppCore::SheetStateBase& sheet)
{
    const auto& linkRect = sheet.LinkRect;
    std::string reference;
    if (sheet.DragMode == 4 || sheet.SelKind == 1) {
        reference = ChartLinkLetters(linkRect[0]) + ":" + ChartLinkLetters(linkRect[2]);
    } else if (sheet.SelKind != 0 && sheet.DragMode != 3) {
        return;
    } else {
        // Data sheet rows count from 0.
        reference = ChartLinkLetters(linkRect[0]) + std::to_string(linkRect[1] + 1);
        if (linkRect[0] != linkRect[2] || linkRect[1] != linkRect[3])
            reference += ":" + ChartLinkLetters(linkRect[2]) + std::to_string(linkRect[3] + 1);
    }
    WriteLinkReference(reference, sheet.SheetName);
    sheet.LinkMoved = false;
}

void ChartInput::DrawLinkAnimation()
{
    SheetManager* sheets = SMGR();
    const LinkState& link = LinkState::Global;
    if (!sheets || !link.LinkOn || !sheets->IsSheetVisible(link.LinkSheet))
        return;
    const auto [type, pane] = sheets->GetTab(link.LinkSheet);
    if (!pane)
        return;
    if (type == SheetManager::WorkSheet) {
        if (SheetStateDataWS* record = links.worksheetRecord ? links.worksheetRecord(pane) : nullptr) {
            ImGui::PushClipRect(record->CellRect.Min, record->CellRect.Max, true);
            DrawLinkCords(*record);
            ImGui::PopClipRect();
        }
    } else if (type == SheetManager::DataSheet) {
        if (auto* record = dynamic_cast<AppCore::SheetStateBase*>(pane->GetSelf())) {
            ImGui::PushClipRect(record->CellRect.Min, record->CellRect.Max, true);
            DrawLinkCords(*record);
            ImGui::PopClipRect();
        }
    }
}

} // namespace Blocks
