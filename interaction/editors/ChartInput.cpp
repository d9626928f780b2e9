// The chart input's record, focus, per-frame editing, drawing, syntax pass
// and the enter functions the property pages hand their fields.
#include "interaction/editors/ChartInput.h"

#include <algorithm>
#include <array>

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/grid/LinkHighlights.h"
#include "interaction/grid/SheetStateBase.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIGeometry.h"
#include "ui/text/UITextInput.h"

namespace Blocks {

ChartInputLinks ChartInput::links;

namespace {

// Not owned: SetCHI only stores the pointer, and nothing here deletes the input.
ChartInput* g_chartInput = nullptr;

// Keys the text leaves to the form and the panes.
const std::unordered_set<int> kChartInputPassKeys{256, 257, 258};
// Blocked while ArrowFocus is off, so the arrow keys stay with the sheets.
const std::unordered_set<int> kChartInputPassKeysWithArrows{256, 257, 258, 262, 263, 264, 265};

// Focus 27 suspends typing: ProcessInput makes the text map inactive while it is held. Without a
// focus manager the answer is false.
bool ChartInputErrorUp()
{
    const FocusManager* focus = FM();
    return focus && focus->HasFocus(27);
}

bool ChartInputIsReference(int kind) { return kind > 30 && kind < 40; }

} // namespace

// Keeps the syntax pass in step with the edited text. A quoted token abc covers 3 + 2 = 5
// characters; a token that is just its own quote character covers 2, not 3.
int ChartTokenSpan(int kind, const std::string& text)
{
    if (kind == 9 || kind == 10) {
        const char quote = kind == 9 ? '\'' : '"';
        return text.size() == 1 && text[0] == quote ? 2 : int(text.size()) + 2;
    }
    return int(text.size());
}

ChartInput* CHI() { return g_chartInput; }
void SetCHI(ChartInput* input)
{
    // The arrow key handler is registered once, on the first call, and asks CHI() each time it
    // runs. Replacing or clearing the input later therefore needs no new registration.
    g_chartInput = input;
    // A link drag moves the link with the arrow keys, not the caret.
    static const bool registered = [] {
        LinkState::AddArrowKeyTaker([] {
            if (ChartInput* editor = CHI())
                editor->SetArrowFocus(false);
        });
        return true;
    }();
    (void)registered;
}

ChartInput::ChartInput() { EditMap.blockedKeys = kChartInputPassKeysWithArrows; }

ChartInput::~ChartInput() = default;

void ChartInput::SetIgnoredKeys()
{
    EditMap.blockedKeys = ArrowFocus ? kChartInputPassKeys : kChartInputPassKeysWithArrows;
}

// Forgets the last inserted reference and ends the global link drag and link mode. A caret of -1
// can't match a real position, so ProcessInput won't mistake a later caret move for its own
// insertion.
void ChartInput::ResetLinkState()
{
    LastLinkText.clear();
    LastLinkCaret = -1;
    LinkState::Global.SetLinkDrag(false, "");
    LinkState::Global.SetLinkMode(false, "");
}

SheetStateDataWS* ChartInput::WorksheetOf(AppCore::TUI_PaneBase* pane) const
{
    return pane && links.worksheetRecord ? links.worksheetRecord(pane) : nullptr;
}

void ChartInput::ExitLinkMode() { ResetLinkState(); }

void ChartInput::SetArrowFocus(bool on)
{
    if (on == ArrowFocus)
        return;
    ArrowFocus = on;
    SetIgnoredKeys();
}

bool ChartInput::EnterFocus(std::string name, std::string* text, ImRect* rect, int font)
{
    return EnterField(std::move(name), text, rect, font, nullptr);
}

// The text and rect passed on live inside the current UI context. Handing that context over as
// owner lets HasField notice when they are gone.
bool ChartInput::EnterActiveInput()
{
    if (!UILib::UILibCTX)
        return false;
    UILib::UITextInputState& inputState = UILib::UILibCTX->textInput;
    return EnterField(inputState.inputName, &inputState.inputText, &inputState.inputRect, inputState.inputFont,
                      UILib::UILibCTX);
}

bool ChartInput::HasField()
{
    if (!Focused || !EditText || !EditRect)
        return false;
    // Compares addresses before reading the serial, so a context that has gone is never
    // dereferenced. The serial catches a new context at the old address. A different current
    // context also ends the editing.
    if (FieldContext && (UILib::UILibCTX != FieldContext || UILib::UILibCTX->serial != FieldSerial)) {
        // The window holding the field has closed: its text and rect went
        // with its UI context, so there is nothing left to check or keep.
        ExitFocus();
        return false;
    }
    return true;
}

bool ChartInput::EnterField(std::string name, std::string* text, ImRect* rect, int font, UILib::UILibContext* owner)
{
    HasField(); // a field left behind by a closed window is dropped, not checked
    const bool wasIdle = !Focused;
    // Entering the same field of the same owner again changes nothing, so the original text and
    // the caret survive repeated calls.
    if (Focused && name == InputName && owner == FieldContext)
        return true;
    // A refused exit leaves the old field in place. Once it is accepted the old field is gone, so
    // a null text or rect below returns false without starting a new one.
    if (Focused && !ProcessExit(false))
        return false;
    if (!text || !rect)
        return false;
    FieldContext = owner;
    FieldSerial = owner ? owner->serial : 0;
    InputName = std::move(name);
    Focused = true;
    EditText = text;
    EditRect = rect;
    FontIndex = font;
    SetIgnoredKeys();
    OriginalText = *text;
    ResetLinkState();
    ProcessInput();
    // A field entered from idle leaves the arrow keys to the sheets.
    if (wasIdle)
        SetArrowFocus(false);
    return true;
}

// With no owner recorded, HasField can't tell when the text or rect dies; the caller must detach
// the field first. OriginalText is not refreshed here.
void ChartInput::SetInputFocus(std::string name, bool on, std::string* text, ImRect* rect, int font)
{
    Focused = on;
    if (!on) {
        ExitFocus();
        return;
    }
    InputName = std::move(name);
    FontIndex = font;
    EditText = text;
    EditRect = rect;
    FieldContext = nullptr;
    FieldSerial = 0;
    SetIgnoredKeys();
}

// Drops the field without checking or writing its text. The blocked keys are set last because
// replacing EditMap discards them, and they must match ArrowFocus being off.
void ChartInput::ExitFocus()
{
    InputName.clear();
    FontIndex = 0;
    Focused = false;
    InputKind = AnyInput;
    Rules = 0;
    SyntaxColoured = false;
    EditText = nullptr;
    EditRect = nullptr;
    FieldContext = nullptr;
    FieldSerial = 0;
    EditMap = UILib::TextMap();
    TypedText.clear();
    SourceSheet.clear();
    CaretAtSelStart = false;
    ScrollX = 0.0f;
    ResetLinkState();
    ArrowFocus = false;
    EditMap.blockedKeys = kChartInputPassKeysWithArrows;
}

void ChartInput::Draw()
{
    // The UI library forgets a field without leaving it when the field goes
    // away, as when its page closes while its text stands refused; the editing
    // ends with it, or the sheets would go on writing links into nothing.
    if (HasField() && UILib::UILibCTX && EditText == &UILib::UILibCTX->textInput.inputText &&
        !UILib::UIInputTextGetFocusHandle())
        ExitFocus();
    if (!HasField())
        return;
    SheetManager* sheets = SMGR();
    for (int slot = 0; slot < 2; ++slot) {
        AppCore::TUI_PaneBase* work = sheets ? sheets->GetVisibleWorkSheet(slot) : nullptr;
        AppCore::TUI_PaneBase* data = sheets ? sheets->GetVisibleDataSheet(slot) : nullptr;
        // Entries 0 and 1 stand for worksheets in the two slots, 2 and 3 for data sheets.
        // ShowReference reads them before it marks anything on a sheet.
        PaneSheetFlags[size_t(slot)] = work != nullptr;
        PaneSheetFlags[size_t(slot) + 2] = data != nullptr;
        if (SheetStateDataWS* record = WorksheetOf(work)) {
            // Drag modes 3 to 5 write the reference while link mode is on. LinkMoved also lets a
            // moved link through when no such drag is running.
            const bool dragging = record->DragMode >= 3 && record->DragMode <= 5 && record->LinkMode;
            if (dragging || record->LinkMoved)
                UpdateDragLinkText(*record);
        }
        if (auto* record = data ? dynamic_cast<AppCore::SheetStateBase*>(data->GetSelf()) : nullptr) {
            const bool dragging = record->DragMode >= 3 && record->DragMode <= 5 && record->LinkMode;
            if (dragging || record->LinkMoved)
                UpdateDragLinkText(*record);
        }
    }
    // Comes after the link updates, so this pass works on the text they wrote.
    ProcessInput();
}

// One pass takes the keys, renews the layout if an edit is pending, places the text, handles the
// mouse, follows the caret and then colours the syntax. The order matters: the mouse needs the
// current layout, and the syntax pass compares the new caret with the previous one.
void ChartInput::ProcessInput()
{
    if (!HasField())
        return;
    EditMap.active = Focused && !ChartInputErrorUp() ? 1 : 0;
    UILib::UIKeyInputSS(EditMap, *EditText, 0, TypedText);
    const std::array<int, 4> fonts{FontIndex, FontIndex, FontIndex, FontIndex};
    if (EditMap.editPending == 0) {
        LayoutRebuilt = false;
    } else {
        // A keystroke lays out only the lines it touched; anything else, or
        // a map laid out for another size or font, is laid out whole.
        const bool inPlace = EditMap.editPending == 1 &&
            UILib::UIEditLinTM(EditMap, *EditRect, TypedText, *EditText, fonts, 1, EditFormat, FontScale);
        // When a keystroke could not be laid out in place, the text is read back from the old map
        // before that map is replaced. Other pending edits leave EditText as it stands.
        if (!inPlace && EditMap.editPending == 1)
            *EditText = UILib::UITextFromTM(EditMap, TypedText, *EditText, 0);
        TypedText.clear();
        SavedSelections = EditMap.selections;
        if (inPlace) {
            EditMap.dragPastEnd = 0; // as a fresh layout has it
        } else {
            // A rebuilt map starts afresh, so the selection, the drag state and the blocked keys
            // are carried over; otherwise a running drag or the key filter would be lost.
            const glm::vec2 dragStart = EditMap.dragStart;
            const int leftDrag = EditMap.leftDrag, middleDrag = EditMap.middleDrag;
            const std::unordered_set<int> ignored = EditMap.blockedKeys;
            EditMap = UILib::UIBuildLinTM(*EditRect, *EditText, fonts, 1, {3, 1}, EditFormat, FontScale);
            EditMap.selections = SavedSelections;
            EditMap.dragStart = dragStart;
            EditMap.leftDrag = leftDrag;
            EditMap.middleDrag = middleDrag;
            EditMap.blockedKeys = ignored;
        }
        EditMap.active = Focused && !ChartInputErrorUp() ? 1 : 0;
        EditMap.editPending = 0;
        EditMap.caretMoved = 1;
        // The map may grow wider than the field so that long text can scroll: a 180 wide line in a
        // 120 wide field gives a 180 wide rect. Text that fits resets the scroll.
        if (EditMap.maxLineWidth > EditMap.rect.GetWidth())
            EditMap.rect.Max.x = EditMap.rect.Min.x + EditMap.maxLineWidth;
        else
            ScrollX = 0.0f;
        LayoutRebuilt = true;
    }
    EditMap.format = EditFormat;
    const float w = EditMap.rect.GetWidth(), h = EditMap.rect.GetHeight();
    // The text rect moves with the scroll, while the hit rect stays on the visible field.
    EditMap.rect = UILib::GetBB(EditRect->Min.x + ScrollX, EditRect->Min.y, w, h);
    EditMap.hitRect = *EditRect;

    // A press into the text hands the arrow keys to the caret.
    if (EditMap.leftDrag == 2 && !EditMap.selections.empty()) {
        // A selection can end behind the last character, so the index is clamped; an empty map
        // uses x = 0. If the selection's end lies right of the mouse, the caret is taken from its
        // start.
        const int end = std::clamp(EditMap.selections.front().end, 0, std::max(0, int(EditMap.chars.size()) - 1));
        const float x = EditMap.chars.empty() ? 0.0f : EditMap.chars[size_t(end)].x;
        CaretAtSelStart = EditMap.rect.Min.x + x > UILib::GetGlobalMousePos().x;
        SetArrowFocus(true);
    } else {
        EditMap.leftDrag = 1;
        CaretAtSelStart = false;
    }
    UILib::UIMouseInputTM(EditMap);

    PrevCaret = Caret;
    if (EditMap.selections.empty())
        Caret = -1;
    else
        Caret = CaretAtSelStart ? EditMap.selections.front().start : EditMap.selections.front().end;
    if (Caret != PrevCaret) {
        // The caret a reference insertion placed is not a move of the user's:
        // resetting there would end the link drag after its first cell.
        const bool ownInsertion = Caret >= 0 && Caret == LastLinkCaret && *EditText == LastLinkText;
        if (!ownInsertion)
            ResetLinkState();
        if (Caret >= 0 && !EditMap.chars.empty()) {
            const int at = std::min(Caret, int(EditMap.chars.size()) - 1);
            // Scrolls just enough to show the caret. In a 100 wide field, a caret at x = 150 gives
            // 100 - 150 - 3 = -53, which puts it at 97. The rect was placed earlier, so the new
            // scroll applies from the next pass.
            const float x = EditMap.chars[size_t(at)].x;
            const float v = EditMap.rect.Min.x + x;
            if (v < EditRect->Min.x)
                ScrollX = 0.2f * EditMap.lineHeight - x;
            else if (v > EditRect->Max.x)
                ScrollX = EditRect->GetWidth() - x - 3.0f;
        }
    }
    SyntaxColoured = ParseFormulaSyntax(EditMap, true);
    if (InputKind == LinkInput || InputKind == FormulaInput)
        DrawLinkAnimation();
}

void ChartInput::DrawOverlay()
{
    if (!HasField())
        return;
    // The text map can be wider than the field, so drawing is clipped to the field's own rect.
    ImGui::PushClipRect(EditRect->Min, EditRect->Max, true);
    if (SyntaxColoured)
        UILib::UIDrawSyntaxColorTM(EditMap);
    else
        UILib::UIDrawFormatTM(EditMap);
    ImGui::PopClipRect();
}

// Linking and marking are separate: the caret's reference can become the link of a sheet that
// isn't shown, while marks need slot 0 or 1 with its flag set. For data sheets, link mode starts
// only if UpdateLinkCords succeeds.
void ChartInput::ShowReference(Coordinate& reference, int kind, int colour, bool onCaret, bool drawHighlights)
{
    SheetManager* sheets = SMGR();
    if (!sheets)
        return;
    const auto [type, pane] = sheets->GetTab(reference.sheet);
    const int slot = pane ? pane->visibleSlot : -1;
    if (type == SheetManager::WorkSheet) {
        SheetStateDataWS* record = WorksheetOf(pane);
        if (!record)
            return;
        // The caret's reference becomes the sheet's link.
        if (onCaret) {
            UpdateLinkCords(reference, *record);
            LinkState::Global.SetLinkMode(true, reference.sheet);
        }
        if (!drawHighlights || (slot != 0 && slot != 1) || !PaneSheetFlags[size_t(slot)])
            return;
        SheetStateDataWS* shown = WorksheetOf(sheets->GetVisibleWorkSheet(slot));
        if (!shown)
            return;
        // Only cells and ranges are marked on worksheets.
        ImGui::PushClipRect(shown->CellRect.Min, shown->CellRect.Max, true);
        if (kind == 31 || kind == 35)
            DrawCordLink(reference, shown, colour);
        else if (kind == 32 || kind == 36)
            DrawRangeLink(reference, shown, colour);
        ImGui::PopClipRect();
    } else if (type == SheetManager::DataSheet) {
        auto* record = pane ? dynamic_cast<AppCore::SheetStateBase*>(pane->GetSelf()) : nullptr;
        if (!record)
            return;
        if (onCaret && UpdateLinkCords(reference, *record))
            LinkState::Global.SetLinkMode(true, record->SheetName);
        if (!drawHighlights || (slot != 0 && slot != 1) || !PaneSheetFlags[size_t(slot) + 2])
            return;
        AppCore::TUI_PaneBase* visible = sheets->GetVisibleDataSheet(slot);
        auto* shown = visible ? dynamic_cast<AppCore::SheetStateBase*>(visible->GetSelf()) : nullptr;
        if (!shown)
            return;
        ImGui::PushClipRect(shown->CellRect.Min, shown->CellRect.Max, true);
        // On data sheets only cells and columns are marked; other reference kinds keep their text
        // colour but get no box.
        if (kind == 31 || kind == 35)
            DrawCordLink(reference, shown, colour);
        else if (kind == 33 || kind == 37)
            DrawColumnLink(reference, shown, colour);
        ImGui::PopClipRect();
    }
}

bool ChartInput::ParseFormulaSyntax(UILib::TextMap& map, bool drawHighlights)
{
    InputKind = AnyInput;
    if (!EditText || EditText->empty())
        return false;
    const std::string& text = *EditText;
    if (text[0] != '=') {
        InputKind = TextInput;
        return false;
    }
    // Parsing is repeated only after a new layout. The loop below still runs on every pass,
    // because caret moves and sheet marks change without an edit.
    if (LayoutRebuilt)
        Parsed = Parser.ParseSyntax(text.substr(1));
    if (!Parsed.tokens.empty() && Parsed.tokens[0] == "{")
        InputKind = ListInput;
    else if (Rules & Formulas)
        InputKind = FormulaInput;
    else
        InputKind = LinkInput;
    if (Parsed.tokens.empty())
        return true;

    // The fallback of one black entry keeps the modulo below from dividing by zero.
    const std::vector<int> palette =
        AppCore::ADIO && !AppCore::ADIO->SyntaxColors.empty() ? AppCore::ADIO->SyntaxColors : std::vector<int>{0};
    bool invalid = false;
    // Starts at 1 because the parser was given the text without its "=", while the map still
    // counts it.
    int p = 1;
    size_t k = 0;
    for (size_t i = 0; i < Parsed.tokens.size(); ++i) {
        const int kind = i < Parsed.kinds.size() ? Parsed.kinds[i] : 0;
        const std::string& token = Parsed.tokens[i];
        const int n = ChartTokenSpan(kind, token);
        int colour = 0x000000;
        if (ChartInputIsReference(kind)) {
            // References take the colours in turn and start over: with three colours the fourth
            // reference gets the first one.
            colour = palette[k++ % palette.size()];
            if (i < Parsed.ranges.size()) {
                if (Parsed.ranges[i].sheet.empty())
                    Parsed.ranges[i].sheet = SourceSheet;
                // Both ends count as touching, so a two-character reference at p = 1 matches
                // carets 1, 2 and 3. Requiring a moved caret avoids setting the link again on
                // every frame.
                const bool onCaret = Caret != PrevCaret && p <= Caret && Caret <= p + n;
                ShowReference(Parsed.ranges[i], kind, colour, onCaret, drawHighlights);
            }
            if (InputKind == ListInput)
                invalid = true;
        } else if (InputKind == LinkInput && token != "," && token != " ") {
            invalid = true;
        }
        for (int c = p; c < p + n && c < int(map.chars.size()); ++c)
            map.chars[size_t(c)].color = colour;
        p += n;
    }
    // An invalid link or list is treated as text, but the result stays true, so its colours are
    // still drawn.
    if (invalid && (InputKind == LinkInput || InputKind == ListInput))
        InputKind = TextInput;
    return true;
}

// ---- The enter functions ----

namespace {

// The rules go in before the field is entered, since entering already runs a syntax pass that
// reads them.
bool EnterChartInputWithRules(uint32_t mask)
{
    ChartInput* input = CHI();
    if (!input || !UILib::UILibCTX)
        return false;
    input->AddChartRule(mask);
    return input->EnterActiveInput();
}

} // namespace

// The masks combine ChartInputRules bits. 0xF79 is one-dimensional links, number, text, free text
// and date values, plus all four sheet and frame link bits; 0xF59 is the same without free text.
bool EnterChartInputFocus_Txt() { return EnterChartInputWithRules(0xF79); }
bool EnterChartInputFocus_1DTxt() { return EnterChartInputWithRules(0xF59); }
bool EnterChartInputFocus_1DNum() { return EnterChartInputWithRules(0xF49); }
bool EnterChartInputFocus_2DNum() { return EnterChartInputWithRules(0xF4A); }
bool EnterChartInputFocus_2DAny() { return EnterChartInputWithRules(0xF5A); }
bool EnterChartInputFocus_1DLiveDate() { return EnterChartInputWithRules(0x841); }
bool EnterChartInputFocus_1DLiveAny() { return EnterChartInputWithRules(0x859); }
// 0x8A0 is free text, formulas and live frame links. It is the one mask here with the Formulas
// bit, so only this field starts as FormulaInput.
bool EnterChartInputFocus_LiveEqn() { return EnterChartInputWithRules(0x8A0); }
// 0x206 is two-dimensional, single and live sheet links, with no value bits.
bool EnterChartInputFocus_2DLiveSS() { return EnterChartInputWithRules(0x206); }
bool EnterChartInputFocus_1DAny() { return EnterChartInputWithRules(0xF59); }

bool ExitChartInputFocus(bool cancel)
{
    ChartInput* input = CHI();
    // Without an installed input there is nothing to check, so leaving is allowed.
    return !input || input->ProcessExit(cancel);
}

} // namespace Blocks
