// The pane editor's "Text" tab: the three lines of a pane's card (top text,
// live formula with its number format, bottom text), each with its colour,
// bold, italic, underline and size; the alignment and the line spacing.
#include <algorithm>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "core/basics/StringLib.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "data/records/TextFormatD.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "pages/frame/PageData.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// The index is the slot number: 0 top text, 1 formula, 2 bottom text. The same numbers index the
// style arrays and are passed to SetCardData.
const char* const kTextHeadings[3] = {"Text & Alignment", "Formula & Number Format", "Bottom Text"};
// The slot defaults when a card string carries no style.
constexpr float kTextDefaultSizes[3] = {20.0f, 28.0f, 14.0f};

// The tab's data is the last entry of the stack, as h_InitDashPanePPG_Text pushes it and nothing
// in this tab pushes after it.
DashPanePPGData_Text* TextData(PropertyPage& page) { return TopPageData<DashPanePPGData_Text>(page); }

// The look of the tab's text inputs.
void StyleCardInput(UILib::UIFormTextInput& input)
{
    StylePaneInput(input);
    input.fillWeight = 1.0f;
    // Only the focused look uses the code font; at rest the input keeps the base font set by
    // StylePaneInput.
    input.focusFormat.fontIndex = GetCodeFont("");
}

UILib::UIFormText* BoldText(UILib::UIForm& form, const std::string& text)
{
    UILib::UIFormText* item = UILib::AddText(form, text);
    item->format.fontIndex = BaseFontB();
    item->fillWeight = 1.0f;
    return item;
}

// Joins the first two fields of a card string, text and style. The formula slot gets its number
// format appended as a third field by UpdateFormatStrings.
std::string CardString(const std::string& text, const std::string& format)
{
    return text + CardFieldSeparator() + format;
}

} // namespace

// ---- Shared values ----

void StylePaneInput(UILib::UIFormTextInput& input)
{
    input.heightText = "24";
    input.format.outlineColour = 0xABABAB;
    input.format.outlineWidth = 1.0f;
    input.format.fillColour = 0xFFFFFF;
    input.format.fillAlpha = 1.0f;
    input.format.fontIndex = BaseFont();
    input.focusFormat.outlineColour = 0x2BA9E0;
}

// Must match PaneFontSizeValues entry by entry: the combo shows these names, and its selected
// index is used to read the value.
const std::vector<std::string>& PaneFontSizeNames()
{
    static const std::vector<std::string> names{"6",  "7",  "8",  "9",  "10", "11", "12", "14", "16", "18",
                                                "20", "22", "24", "28", "32", "36", "48", "60", "72"};
    return names;
}

const std::vector<float>& PaneFontSizeValues()
{
    static const std::vector<float> values{6.0f,  7.0f,  8.0f,  9.0f,  10.0f, 11.0f, 12.0f, 14.0f, 16.0f, 18.0f,
                                           20.0f, 22.0f, 24.0f, 28.0f, 32.0f, 36.0f, 48.0f, 60.0f, 72.0f};
    return values;
}

// Relies on the sizes being in rising order and rounds up to the next one offered: 13 gives index
// 7, which is 14, and 28 gives index 13. A size above 72, such as 100, falls back to index 10.
int PaneFontSizeIndex(float size)
{
    const std::vector<float>& values = PaneFontSizeValues();
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] >= size)
            return static_cast<int>(i);
    return 10;
}

const std::string& CardFieldSeparator()
{
    // FillFormatStrings splits on the same character written as a literal, so the two must change
    // together or stored cards can no longer be read.
    static const std::string separator(1, '\x13');
    return separator;
}

// ---- The tab's data ----

std::string DashPanePPGData_Text::LiveText(int input) const
{
    if (input < 0 || input > 3)
        return {};
    // The formula is typed in the shared chart input, not in the form's field, so its live text
    // has to be fetched there. Without focus the last taken text is returned.
    if (input == 1) {
        ChartInput* chart = CHI();
        return chart && chart->IsFocused() && chart->EditText ? *chart->EditText : Texts[1];
    }
    const UILib::UIFormTextInput* field = Inputs[size_t(input)];
    return field && field->focus ? field->map.GetText() : Texts[size_t(input)];
}

void DashPanePPGData_Text::FillFormatStrings()
{
    DPaneNode* pane = Dashboard ? Dashboard->GetDashPane() : nullptr;
    if (!pane)
        return;
    const std::string* strings[3] = {&pane->Text, &pane->Equation, &pane->Text2};
    for (size_t s = 0; s < 3; ++s) {
        const std::vector<std::string> fields = SLib::STR_SplitByDelimiter(*strings[s], '\x13');
        // When the split gives no field the text keeps its value, which on a fresh tab is empty,
        // with "#,##0.00" as the number format.
        if (!fields.empty())
            Texts[s] = fields[0];
        // A value line without a format field is shown unformatted: the
        // page says so rather than offering the code a new card starts with.
        if (s == 1 && fields.size() >= 3)
            Texts[3] = fields[2];
        else if (s == 1 && !fields.empty() && !fields[0].empty())
            Texts[3].clear();
        TextFormatD format;
        if (fields.size() >= 2) {
            format.ReadStyle(fields[1]);
        } else {
            // A string without a style field gets the look of a new line: centred, in the slot's
            // default size, and bold for the formula only.
            format.AlignX = 0.5f;
            format.Size = kTextDefaultSizes[s];
            format.Bold = s == 1;
        }
        TextColors[s] = format.TextColor;
        const bool styles[3] = {format.Bold, format.Italic, format.Underline};
        MultiSelImageButtonSet& buttons = StyleButtons[s];
        for (size_t b = 0; b < 3 && b < buttons.buttons.size(); ++b)
            buttons.buttons[b]->selected = styles[b];
        if (s == 0) {
            // Alignment and spacing belong to the whole card and are read from the top line only.
            // AlignX 0 selects the left button, 0.5 the middle one and 1 the right one; the
            // margins of 0.1 absorb rounding.
            AlignButtons.ChangeSelectedIndex(format.AlignX < 0.1f ? 0 : (format.AlignX > 0.9f ? 2 : 1));
            Spacing = format.Spacing;
        }
        const int index = PaneFontSizeIndex(format.Size);
        if (SizeCombos[s])
            SizeCombos[s]->box.selected = index;
        // What the controls show now is no change of the user's.
        LastSizeIndex[s] = index;
        ColorChips[s].SyncColor();
    }
}

// Collects the slot's style from the controls and its text from Texts, so the caller must have put
// typed text into Texts first.
void DashPanePPGData_Text::UpdateFormatStrings(int slot)
{
    if (slot < 0 || slot > 2)
        return;
    const size_t s = size_t(slot);
    TextFormatD format;
    format.Color = 0xFFFFFF;
    format.TextColor = TextColors[s];
    format.AlignX = 0.0f;
    // Only the top line stores the chosen alignment; the other slots are written with 0, which
    // FillFormatStrings does not read back into the buttons.
    if (slot == 0)
        format.AlignX = AlignButtons.selected == 2 ? 1.0f : (AlignButtons.selected == 1 ? 0.5f : 0.0f);
    format.AlignY = 0.5f;
    const MultiSelImageButtonSet& buttons = StyleButtons[s];
    format.Bold = buttons.buttons.size() > 0 && buttons.buttons[0]->selected;
    format.Italic = buttons.buttons.size() > 1 && buttons.buttons[1]->selected;
    format.Underline = buttons.buttons.size() > 2 && buttons.buttons[2]->selected;
    format.FlagW = false;
    const std::vector<float>& sizes = PaneFontSizeValues();
    // The combo's own selection counts, so a size just picked is used at once. An index outside
    // the list gives 20.
    const int index = SizeCombos[s] ? SizeCombos[s]->box.selected : LastSizeIndex[s];
    format.Size = index >= 0 && index < static_cast<int>(sizes.size()) ? sizes[size_t(index)] : 20.0f;
    format.Spacing = Spacing;
    PaneStrings[s] = CardString(Texts[s], format.ToString());
    if (slot == 1)
        PaneStrings[s] += CardFieldSeparator() + Texts[3];
    if (!Dashboard)
        return;
    if (!Texts[s].empty()) {
        // PaneIndex was taken when the tab was built, so the write goes to the pane the tab was
        // made for even if the selection has moved since.
        Dashboard->SetCardData(slot, PaneStrings[s], PaneIndex);
        // The top line carries the card's alignment and spacing even when empty.
        if (slot != 0 && Texts[0].empty())
            UpdateFormatStrings(0);
    } else if (slot == 0 && (!Texts[1].empty() || !Texts[2].empty())) {
        Dashboard->SetCardData(0, PaneStrings[0], PaneIndex);
    } else {
        Dashboard->SetCardData(slot, "", PaneIndex);
    }
}

void DashPanePPGData_Text::WriteSlot(int slot)
{
    // Does nothing when typing or a drag has already opened the step, so the state from before the
    // edit is kept. The step must be open before the pane is written, or the undo state would
    // contain the change.
    Step.Begin(Dashboard);
    UpdateFormatStrings(slot);
    // A click on a button may still have the mouse down here; the step then stays open and a later
    // event pass ends it.
    if (FocusState != 1 && !SpacingActive && !UILib::AnyMouseDown())
        Step.End();
}

void DashPanePPGData_Text::ShowDashboard()
{
    // A refresh left out during an edit is made up for when the input is left, because its slot is
    // then written once more and shown.
    if (!Dashboard || FocusState == 1 || UILib::AnyMouseDown())
        return;
    if (SheetManager* sheets = SMGR())
        sheets->SelectTabName(Dashboard->SheetName, -1);
}

void DashPanePPGData_Text::FinishLeftInput()
{
    // Moving from the bottom text to the number format runs ExitFocus2 and then EnterFocus3 with
    // no event pass between. This writes slot 2 and ends its step before EnterFocus3 overwrites
    // FocusedInput and opens a step for slot 1.
    if (FocusState != 2)
        return;
    if (FocusedInput >= 0)
        UpdateFormatStrings(SlotOfInput(FocusedInput));
    FocusState = 0;
    FocusedInput = -1;
    Step.End();
}

bool DashPanePPGData_Text::EnterFocus0()
{
    FinishLeftInput();
    Step.Begin(Dashboard);
    FocusState = 1;
    FocusedInput = 0;
    return true;
}

bool DashPanePPGData_Text::EnterFocus1()
{
    FinishLeftInput();
    // When the chart input refuses the focus, nothing has been changed yet: no step is open and
    // the state stays idle.
    if (!EnterChartInputFocus_LiveEqn())
        return false;
    Step.Begin(Dashboard);
    FocusState = 1;
    FocusedInput = 1;
    if (FrameData)
        FrameData->EquationFocus = true;
    return true;
}

bool DashPanePPGData_Text::EnterFocus2()
{
    FinishLeftInput();
    Step.Begin(Dashboard);
    FocusState = 1;
    FocusedInput = 2;
    return true;
}

bool DashPanePPGData_Text::EnterFocus3()
{
    FinishLeftInput();
    Step.Begin(Dashboard);
    FocusState = 1;
    FocusedInput = 3;
    return true;
}

// The plain inputs hand their text to the bound string only after the
// hook; it is taken here so that a leave forced by closing the page keeps it.
bool DashPanePPGData_Text::ExitFocus0(bool)
{
    Texts[0] = LiveText(0);
    // FocusedInput is kept on purpose: the event pass or FinishLeftInput needs it to know which
    // slot to write.
    FocusState = 2;
    return true;
}

bool DashPanePPGData_Text::ExitFocus1(bool cancel)
{
    ChartInput* chart = CHI();
    // Taken before the leave as a fallback. If the chart input still has a text afterwards, that
    // one wins, so a change made by the leave or its cancelling is respected.
    const std::string typed = chart && chart->EditText ? *chart->EditText : Texts[1];
    // A refused leave returns with the state still at 1 and EquationFocus still set, so the edit
    // simply goes on.
    if (!ExitChartInputFocus(cancel))
        return false;
    Texts[1] = chart && chart->EditText ? *chart->EditText : typed;
    FocusState = 2;
    if (FrameData)
        FrameData->EquationFocus = false;
    return true;
}

bool DashPanePPGData_Text::ExitFocus2(bool)
{
    Texts[2] = LiveText(2);
    FocusState = 2;
    return true;
}

bool DashPanePPGData_Text::ExitFocus3(bool)
{
    Texts[3] = LiveText(3);
    FocusState = 2;
    return true;
}

// ---- The tab ----

void h_InitDashPanePPG_Text(PropertyPage& page)
{
    // The tab's own data is not pushed yet, so the last entry is the frame's data here; after the
    // push below it no longer is.
    auto* frame = page.dataStack.empty() ? nullptr : static_cast<DashPanePPGData*>(page.dataStack.back());
    auto* d = new DashPanePPGData_Text;
    d->FrameData = frame;
    d->Dashboard = frame ? frame->Dashboard : nullptr;
    d->PaneIndex = d->Dashboard ? d->Dashboard->SelectedPane : -1;
    // Pushed before the check for the form, because the exit hook pops the last entry and would
    // otherwise take the frame's data for the tab's.
    page.dataStack.push_back(d);
    if (!page.form)
        return;

    UILib::UIForm* body = page.form->AddForm(0);
    body->paddingLeftText = body->paddingRightText = "15";
    UILib::AddSpacer(*body, "10");

    AppCore::AppDataIO* hub = AppCore::ADIO;
    const int sprite = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
    // The icons' left edges in the atlas, in the order bold, italic, underline and left, centre,
    // right. The button indexes follow this order, and both format methods rely on it.
    const float styleX[3] = {1601, 1669, 1737};
    const float alignX[3] = {1807, 1875, 1944};
    using EnterHook = bool (DashPanePPGData_Text::*)();
    using ExitHook = bool (DashPanePPGData_Text::*)(bool);
    const EnterHook enters[4] = {&DashPanePPGData_Text::EnterFocus0, &DashPanePPGData_Text::EnterFocus1,
                                 &DashPanePPGData_Text::EnterFocus2, &DashPanePPGData_Text::EnterFocus3};
    const ExitHook exits[4] = {&DashPanePPGData_Text::ExitFocus0, &DashPanePPGData_Text::ExitFocus1,
                               &DashPanePPGData_Text::ExitFocus2, &DashPanePPGData_Text::ExitFocus3};
    auto addInput = [&](int i) {
        // The input is tied to a string inside the tab's heap object, which stays in place until
        // the exit hook deletes it.
        UILib::UIFormTextInput* input = UILib::AddTextInput(*body, d->Texts[size_t(i)]);
        StyleCardInput(*input);
        input->itemName = "DashPaneText_" + std::to_string(i);
        // The formula field leaves its typing to the chart input, which EnterFocus1 and ExitFocus1
        // start and stop.
        if (i == 1)
            input->inputMode = UILib::UIFormTextInput::InputExternal;
        // Copied so that the hooks can capture them by value: they run long after this function's
        // arrays are gone.
        const EnterHook enter = enters[i];
        const ExitHook exit = exits[i];
        input->EnterFocus = [d, enter] { return (d->*enter)(); };
        input->ExitFocus = [d, exit](bool cancel) { return (d->*exit)(cancel); };
        d->Inputs[size_t(i)] = input;
        UILib::AddSpacer(*body, "5");
    };

    for (int s = 0; s < 3; ++s) {
        BoldText(*body, kTextHeadings[s]);
        UILib::AddSpacer(*body, "5");
        addInput(s);
        // The number format is input 3 but belongs to slot 1, so it is placed right under the
        // formula and shares its style row.
        if (s == 1)
            addInput(3);
        UILib::UIForm* row = body->AddForm(1);
        row->heightText = "25";
        // The top row also holds the three alignment buttons, so its chip is fixed at 25; in the
        // other rows the chip fills the free width.
        UILib::UIFormButton* chip = d->ColorChips[size_t(s)].MakeColorChip(*row, &d->TextColors[size_t(s)],
                                                                            s == 0 ? "25" : "", "25");
        if (s != 0)
            chip->fillWeight = 1.0f;
        UILib::AddSpacer(*row, "5");
        for (float x : styleX) {
            UILib::UIFormSelImageButton* b = d->StyleButtons[size_t(s)].AddButton(*row, sprite, atlas, {x, 982, 56, 56});
            b->widthText = b->heightText = "25";
            UILib::AddSpacer(*row, "5");
        }
        if (s == 0) {
            for (float x : alignX) {
                UILib::UIFormSelImageButton* b = d->AlignButtons.AddButton(*row, sprite, atlas, {x, 982, 56, 56});
                b->widthText = b->heightText = "25";
                UILib::AddSpacer(*row, "5");
            }
        }
        UILib::UIFormComboBox* combo =
            UILib::AddComboBox(*row, "DashPaneCombo_" + std::to_string(s), d->SizeNames);
        combo->heightText = "25";
        combo->fillWeight = 1.0f;
        d->SizeCombos[size_t(s)] = combo;
        UILib::AddSpacer(*body, "20");
    }
    BoldText(*body, "Vertical Spacing");
    UILib::AddSpacer(*body, "5");
    d->SpacingSlider = UILib::AddLabeledSlider(*body, d->Spacing, d->SpacingLocked, d->SpacingChanged, {0.0f, 50.0f});
    UILib::AddSpacer(*body, "30");

    // Replaces the frame's standard height of 305 with the height of the content plus a margin of
    // 20.
    page.size.y = page.form->GetAutoDim().y + 20.0f;
    // With -1 set first, index 0 differs from the current selection when ChangeSelectedIndex runs.
    d->AlignButtons.selected = -1;
    d->AlignButtons.ChangeSelectedIndex(0);
    // Comes after all controls are made: buttons and combos that do not exist yet are skipped when
    // the stored style is filled in.
    d->FillFormatStrings();
}

void h_EventsDashPanePPG_Text(PropertyPage& page)
{
    DashPanePPGData_Text* d = TextData(page);
    if (!d)
        return;
    int pending = -1;
    // Typing: the slot is rewritten with every change of the text.
    if (d->FocusState == 1 && d->FocusedInput >= 0 && d->FocusedInput <= 3) {
        const std::string live = d->LiveText(d->FocusedInput);
        if (live != d->Texts[size_t(d->FocusedInput)]) {
            // Storing the live text makes the next pass see no difference, so the pane is written
            // once per change and not in every frame.
            d->Texts[size_t(d->FocusedInput)] = live;
            pending = DashPanePPGData_Text::SlotOfInput(d->FocusedInput);
        }
    }
    // An input was left: its slot is written once more and the edit ends.
    bool left = false;
    if (d->FocusState == 2) {
        if (d->FocusedInput >= 0)
            pending = DashPanePPGData_Text::SlotOfInput(d->FocusedInput);
        // The state goes back to idle before WriteSlot and ShowDashboard run below, since both
        // hold back while an input is being edited.
        d->FocusState = 0;
        d->FocusedInput = -1;
        left = true;
    }

    int written = -1;
    // Stops at the first control that reports a change; the number found is the slot whose card
    // string is rebuilt.
    for (int i = 0; i < 3 && written < 0; ++i) {
        bool changed = false;
        if (d->ColorChips[size_t(i)].CheckEvents(page, changed, page.name, i)) {
            if (changed)
                written = i;
            break; // a click opened the colour page
        }
        changed = false;
        if (d->StyleButtons[size_t(i)].CheckEvents(page, changed)) {
            written = i;
            break;
        }
        UILib::UIFormComboBox* combo = d->SizeCombos[size_t(i)];
        // The combo is watched by comparing indexes, which is why FillFormatStrings sets
        // LastSizeIndex along with the selection.
        if (combo && combo->box.selected != d->LastSizeIndex[size_t(i)]) {
            d->LastSizeIndex[size_t(i)] = combo->box.selected;
            written = i;
            break;
        }
        if (i == 0) {
            changed = false;
            if (d->AlignButtons.CheckEvents(page, changed) && changed) {
                written = 0;
                break;
            }
        } else if (d->SpacingChanged) {
            // Set before WriteSlot, which would otherwise end the undo step on the first movement
            // of the drag.
            d->SpacingActive = true;
            written = 0;
            break;
        }
    }
    if (written < 0)
        written = pending;
    if (written >= 0) {
        d->WriteSlot(written);
        d->ShowDashboard();
    }
    // A drag or a typed edit stays one step until it ends.
    if (!d->SpacingChanged && !UILib::AnyMouseDown())
        d->SpacingActive = false;
    // Also ends a step that WriteSlot left open because the mouse was still down. Without an open
    // step End does nothing, so it can run in every idle pass.
    if ((left || d->FocusState == 0) && !d->SpacingActive && !UILib::AnyMouseDown())
        d->Step.End();
}

void h_ExitDashPanePPG_Text(PropertyPage& page)
{
    DashPanePPGData_Text* d = TextData(page);
    if (!d)
        return;
    // A leave still pending is written, also when the page closes, so the
    // last typed text is not lost.
    const bool pending = d->FocusState == 2;
    d->FinishLeftInput();
    if (pending)
        d->ShowDashboard();
    // Ends a step that FinishLeftInput did not, such as that of a spacing drag cut short by a
    // rebuild.
    d->Step.End();
    if (d->FrameData)
        d->FrameData->EquationFocus = false;
    delete d;
    page.dataStack.pop_back();
}

int h_UpdateDashPanePPG_Text(PropertyPage& page, const std::string& message, const std::vector<std::string>& args)
{
    DashPanePPGData_Text* d = TextData(page);
    if (!d)
        return 0;
    if (message == "DeleteSheet" && !args.empty()) {
        // Only the tab's copy of the formula is adjusted here; without it the next write of slot 1
        // would put the old reference back into the pane.
        CLO_Base::ApplyDeleteSheetRef(d->Texts[1], args[0]);
        return 0;
    }
    if (message == "RenameSheet" && args.size() >= 2) {
        // For the same reason the new sheet name is put into the copied formula, with args holding
        // the old and the new name. Unlike the deletion this reports the message as handled.
        CLO_Base::ApplyRenameSheetRef(d->Texts[1], args[0], args[1]);
        return 1;
    }
    return 0;
}

} // namespace Blocks
