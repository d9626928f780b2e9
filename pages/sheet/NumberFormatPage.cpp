/*
 * Lets the user pick a number format for the active value, with a live preview, and applies the
 * resulting format code on OK. InitNumberFormatPPG reads the active formula into a data record and
 * builds the controls for its type; DrawNumberFormatPPG watches those controls and raises
 * Recompose when one changes; GetFormatString turns them into a code, and CalculatePreview shows
 * the code and its effect. A change of type or locale rebuilds the form through
 * UpdateNumberFormatPPG, which runs exit and init again while the record survives. ExitMode in the
 * record tells ExitNumberFormatPPG whether to apply the code and whether the record is to be
 * freed.
 */
#include "pages/sheet/NumberFormatPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "sheets/state/CellParts.h"
#include "data/values/FormatCode.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIGeometry.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

// The UK variant follows its examples, day before month, in every row that
// shows both.
const std::vector<std::string> DTFormatsUS{
    "1/15/2021",   "Thursday, Jan 15, 2021", "2021-01-15",      "2021-1-15",      "1/15",     "01/15/21",
    "1/15/21",     "15-Jan",                 "15-Jan-21",       "15-Jan-2021",    "Jan-15",   "January-15",
    "January 15,2021", "1/15/12 1:30 PM",    "1/15/12 13:30",   "1/15/2012",      "15-Jan-2012", "2:10:35 PM",
    "14:10",       "14:10:35",               "2:10:35 PM",      "14.10.2"};
// Runs parallel to DTFormatsUS: the row pressed in the list of samples is the index of its code
// here, so row 2 pairs "2021-01-15" with "yyyy-mm-dd". An entry added or moved in one list has to
// be added or moved in the other.
const std::vector<std::string> DateCodesUS{
    "m/d/yyyy",    "dddd, mmm dd, yyyy", "yyyy-mm-dd",        "yyyy-m-d",    "m/d",           "mm/dd/yy",
    "m/d/yy",      "d-mmm",              "d-mmm-yy",          "d-mmm-yyyy",  "mmm-d",         "mmmm-d",
    "mmmm d,yyyy", "m/d/yy h:mm AM/PM",  "m/d/yy h:mm",       "m/d/yyyy",    "d-mmm-yyyy",    "h:mm:ss AM/PM",
    "h:m",         "hh:mm:ss",           "h:m:s AM/PM",       "h.m.s"};
const std::vector<std::string> DTFormatsUK{
    "15/1/2021",   "Thursday, Jan 15, 2021", "2021-15-01",      "2021-15-1",      "15/1",     "15/01/21",
    "15/1/21",     "15-Jan",                 "15-Jan-21",       "15-Jan-2021",    "Jan-15",   "January-15",
    "January 15,2021", "15/1/12 1:30 PM",    "15/1/12 13:30",   "15/1/2012",      "15-Jan-2012", "2:10:35 PM",
    "14:10",       "14:10:35",               "2:10:35 PM",      "14.10.2"};
// Has the same row order as DateCodesUS, so that a selected row keeps its meaning when the locale
// changes: row 4 is "m/d" there and "d/m" here.
const std::vector<std::string> DateCodesUK{
    "d/m/yyyy",    "dddd, mmm dd, yyyy", "yyyy-dd-mm",        "yyyy-d-m",    "d/m",           "dd/mm/yy",
    "d/m/yy",      "d-mmm",              "d-mmm-yy",          "d-mmm-yyyy",  "mmm-d",         "mmmm-d",
    "mmmm d,yyyy", "d/m/yy h:mm AM/PM",  "d/m/yy h:mm",       "d/m/yyyy",    "d-mmm-yyyy",    "h:mm:ss AM/PM",
    "h:m",         "hh:mm:ss",           "h:m:s AM/PM",       "h.m.s"};

namespace {

constexpr const char* kNfPageName = "Format Cells";
constexpr const char* kNfFocusName = "NumberFormatPPG";
constexpr float kNfPageW = 300.0f, kNfPageH = 500.0f;
constexpr int kNfOutline = 0xABABAB;

NumberFormatPPGData* NfDataOf(PropertyPage& page) { return TopPageData<NumberFormatPPGData>(page); }

// The page keeps its own renderer: one instance serves one thread, and the
// page runs on the main thread only.
FormatCode& NfPreviewRenderer()
{
    static FormatCode renderer;
    return renderer;
}

// Returns a reference, so an assignment to the result changes the application's saved locale.
// Without the hub it refers to a static string, which stays valid after the call.
std::string& NfProjectLocale()
{
    static std::string fallback = "English - United States";
    return AppCore::ADIO ? AppCore::ADIO->SavedSettings.Locale : fallback;
}

// Only an exact match with the second locale selects the UK lists; any other locale uses the US
// ones.
bool NfUsesUK(const NumberFormatPPGData& d) { return NfProjectLocale() == d.Locales[1]; }

// Both pointers switch together, because samples and codes are read by the same row index.
void NfChooseLists(NumberFormatPPGData& d)
{
    const bool uk = NfUsesUK(d);
    d.DTFormats = uk ? &DTFormatsUK : &DTFormatsUS;
    d.DateCodes = uk ? &DateCodesUK : &DateCodesUS;
}

// The combo holds what the user has just chosen, while Type is what the present form was built
// for. DrawNumberFormatPPG compares the two to notice a change. Before a combo exists, Type stands
// in for it.
int NfSelectedType(const NumberFormatPPGData& d) { return d.TypeCombo ? d.TypeCombo->box.selected : d.Type; }

void NfMargins(UILib::UIFormItem& item)
{
    item.marginLeftText = "10";
    item.marginRightText = "10";
}

// A labelled text with its value boxed under the label, as "Preview:" and
// "FormatCode:" show.
UILib::UIFormText* NfAddBoxedValue(UILib::UIForm& form, const std::string& label, const std::string& value)
{
    UILib::UIFormLabeledText* item = UILib::AddLabeledText(form, value, label);
    item->placement = UILib::UIFormLabeledItem::LabelAbove;
    NfMargins(*item);
    item->label.format.fontIndex = BaseFont();
    item->label.format.textColour = 0x000000;
    item->inner.heightText = "25";
    item->inner.marginTopText = "4";
    item->inner.format.outlineWidth = 1.0f;
    item->inner.format.outlineColour = kNfOutline;
    item->inner.paddingLeftText = "3%";
    item->inner.align = {0.0f, 0.5f};
    // Only the inner text is handed back, since CalculatePreview rewrites that part and the label
    // stays as it is.
    return &item->inner;
}

UILib::UIFormLabeledComboBox* NfAddCombo(UILib::UIForm& form, const std::string& name,
                                        std::vector<std::string>& entries, const std::string& label, int selected)
{
    UILib::UIFormLabeledComboBox* item = UILib::AddLabeledComboBox(form, name, entries, label);
    item->heightText = "25";
    NfMargins(*item);
    item->label.widthText = "50";
    item->label.format.fontIndex = BaseFont();
    item->label.align = {0.0f, 0.5f};
    item->inner.fillWeight = 1.0f;
    // The selection is forced into the list: with four entries, 9 becomes 3 and -1 becomes 0. An
    // empty list also gives 0, because the upper bound is never let below 0.
    item->inner.box.selected = std::clamp(selected, 0, std::max(0, static_cast<int>(entries.size()) - 1));
    return item;
}

void NfAddCheck(UILib::UIForm& form, bool& bound, const std::string& label)
{
    UILib::UIFormLabeledCheckBox* item = UILib::AddLabeledCheckBox(form, bound, 20.0f, label);
    item->placement = UILib::UIFormLabeledItem::LabelRight;
    NfMargins(*item);
    item->inner.marginLeftText = "20";
    item->inner.marginRightText = "10";
    item->label.format.fontIndex = BaseFont();
    item->label.align = {0.0f, 0.5f};
}

// Sets every colour that depends on the selection in both cases, so the same call can select a
// button or return a selected one to its plain look.
void NfPatternLook(UILib::UIFormTextButton& button, bool selected)
{
    button.format.outlineWidth = selected ? 1.0f : 0.0f;
    button.format.outlineColour = 0xBFBFBF;
    button.format.fillColour = selected ? 0x0078D7 : -1;
    button.format.fillAlpha = 1.0f;
    button.format.textColour = selected ? 0xFFFFFF : 0x000000;
    button.hoverFormat.fillColour = 0xC3DBF2;
    button.hoverFormat.textColour = 0x000000;
    button.pressedFormat.outlineWidth = 1.0f;
    button.pressedFormat.outlineColour = 0xBFBFBF;
    button.pressedFormat.fillColour = 0xC3DBF2;
    button.pressedFormat.textColour = 0x000000;
}

void NfAddNumberControls(UILib::UIForm& form, NumberFormatPPGData& d)
{
    // The text is written anew from the number, so after a rebuild the field shows the value in
    // use.
    d.DecimalsText = std::to_string(d.Decimals);
    UILib::UIFormLabeledTextInput* places = UILib::AddLabeledTextInput(form, d.DecimalsText, "Decimal Places");
    places->placement = UILib::UIFormLabeledItem::LabelRight;
    NfMargins(*places);
    places->heightText = "25";
    places->inner.widthText = "40";
    places->inner.textFormat.alignX = 0.5f;
    places->inner.textFormat.alignY = 0.5f;
    places->inner.format.outlineWidth = 1.0f;
    places->inner.format.outlineColour = kNfOutline;
    places->label.marginLeftText = "10";
    places->label.format.fontIndex = BaseFont();
    places->label.align = {0.0f, 0.5f};
    // Kept so that DrawNumberFormatPPG can see when the field gains or loses the keyboard.
    d.DecimalsInput = &places->inner;
    UILib::AddSpacer(form, "9");
    NfAddCheck(form, d.Comma, "Comma Separated");
    UILib::AddSpacer(form, "9");
    NfAddCheck(form, d.Dollar, "Dollar Sign");
    UILib::AddSpacer(form, "9");
    NfAddCheck(form, d.RedNegative, "Red Negative Numbers");
    UILib::AddSpacer(form, "9");
    NfAddCheck(form, d.BracketNegative, "Bracket Negative Numbers");
}

void NfAddDateControls(UILib::UIForm& form, NumberFormatPPGData& d, bool first, int localeIndex)
{
    UILib::UIFormText* type = UILib::AddText(form, "Type:");
    type->format.fontIndex = BaseFont();
    NfMargins(*type);
    UILib::AddSpacer(form, "4");
    UILib::UIForm* list = UILib::InsertForm(form, -1, 0);
    NfMargins(*list);
    list->fillWeight = 1.0f;
    list->scrollable = true;
    list->borderWidth = 2.0f;
    list->borderColour = kNfOutline;
    // The flags are cleared before the buttons are built on them, so a press left from an earlier
    // form is not taken for a new one.
    d.PatternPressed.fill(false);
    for (int row = 0; row < kDatePatternRows; ++row) {
        UILib::UIFormTextButton* button =
            UILib::AddTextButton(*list, d.PatternPressed[size_t(row)], (*d.DTFormats)[size_t(row)]);
        button->widthText = "100%";
        button->heightText = "22";
        button->paddingLeftText = "3%";
        button->align = {0.0f, 0.5f};
        button->format.fontIndex = BaseFont();
        NfPatternLook(*button, row == d.DateIndex);
        // Kept so that a press can recolour the old and the new row without rebuilding the list.
        d.PatternButtons[size_t(row)] = button;
    }
    UILib::AddSpacer(form, "9");
    d.LocaleCombo =
        &NfAddCombo(form, "NumberFormatPPG_Location", d.Locales, "Locale:", first ? localeIndex : d.Locale)->inner;
    // DrawNumberFormatPPG treats a difference between the combo and this field as a change of
    // locale, so the two have to start out equal.
    if (first)
        d.Locale = d.LocaleCombo->box.selected;
    UILib::AddSpacer(form, "9");
}

// Rebuilds the form in this frame, keeping the data.
void NfRebuild(PropertyPage& page)
{
    // Goes through the page's own update handler, which ignores the arguments. The form and all
    // its items are replaced in this call, so a caller must not use item pointers it read before.
    if (page.UpdateFunction)
        page.UpdateFunction(page, "FormatTypeChange",
                            {"NumberFormatPPG", std::to_string(NfDataOf(page) ? NfDataOf(page)->Type : 0)});
}

} // namespace

std::string ComposeNumberCode(const std::string& decimalsText, bool comma, bool dollar, bool redNegative,
                              bool bracketNegative)
{
    int places = 0;
    // Text that is no number counts as no decimal places, and a fraction is rounded down.
    if (SLib::STR_IsNum(decimalsText))
        places = std::clamp(static_cast<int>(std::floor(std::strtod(decimalsText.c_str(), nullptr))), 0,
                            kMaxDecimalPlaces);
    // With "2" places and all four options on, the positive part is "$#,##0.00" and the whole code
    // "$#,##0.00;[Red]($#,##0.00)".
    std::string positive = std::string(dollar ? "$" : "") + (comma ? "#,##0" : "0");
    if (places > 0)
        positive += "." + std::string(static_cast<size_t>(places), '0');
    // One section is enough when negative numbers get no look of their own.
    if (!redNegative && !bracketNegative)
        return positive;
    std::string negative = positive;
    if (bracketNegative)
        negative = "(" + negative + ")";
    // The colour is put on after the brackets, so that it stands in front of them and not inside.
    if (redNegative)
        negative = "[Red]" + negative;
    return positive + ";" + negative;
}

int ReadDecimalPlaces(const std::string& text, int previous)
{
    if (text.empty() || !SLib::STR_IsNum(text))
        return previous;
    // The limits are applied while the value is still a double, so a huge number cannot overflow
    // the conversion to int. A value of 3.9 becomes 3 and a negative one 0, while text that is
    // empty or no number keeps the previous count.
    const double value = std::floor(std::strtod(text.c_str(), nullptr));
    return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(kMaxDecimalPlaces)));
}

void OpenNumberFormatPPG()
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kNfPageName) >= 0)
        return;
    const glm::vec2 window = PageWindowSize();
    // Centred, but at least 50 from the left and top edges: a 1000 x 900 window puts the page at
    // (350, 200).
    PropertyPage& page = manager->AddPPG(
        kNfPageName, true, {std::max(50.0f, (window.x - kNfPageW) / 2), std::max(50.0f, (window.y - kNfPageH) / 2)},
        {kNfPageW, kNfPageH});
    page.InitFunction = &InitNumberFormatPPG;
    page.ExitFunction = &ExitNumberFormatPPG;
    page.DrawFunction = &DrawNumberFormatPPG;
    page.UpdateFunction = &UpdateNumberFormatPPG;
    page.dataStack.clear();
}

// Serves both the first opening and every rebuild. The first run creates the record and fills it
// from the active formula; a rebuild keeps the record, and with it what the user has set so far,
// and replaces only the form.
void InitNumberFormatPPG(PropertyPage& page)
{
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "3%";
    const bool first = page.drawCount == 0 || page.dataStack.empty();
    NumberFormatPPGData* d = nullptr;
    FormatSummary summary;
    int localeIndex = 0;
    if (first) {
        d = new NumberFormatPPGData;
        // A locale that is not in the list selects the first entry.
        const auto found = std::find(d->Locales.begin(), d->Locales.end(), NfProjectLocale());
        localeIndex = found == d->Locales.end() ? 0 : static_cast<int>(found - d->Locales.begin());
        // The lists must be chosen before GetSummary is called, because the date codes of the
        // locale are passed to it and the row it reports refers to that list.
        NfChooseLists(*d);
        page.dataStack.push_back(d);
        summary = NfPreviewRenderer().GetSummary(ActiveFormatFormula(), *d->DateCodes);
        d->Type = summary.category;
        d->DateIndex = summary.dateIndex;
        d->Decimals = std::clamp(summary.decimals, 0, kMaxDecimalPlaces);
        d->DecimalsText = std::to_string(d->Decimals);
        // The value and its remembered twin start out equal, so the first draw does not mistake
        // the loaded settings for a change by the user.
        d->Comma = d->PrevComma = summary.thousands;
        d->Dollar = d->PrevDollar = summary.currency;
        // Only pure red ticks the box; a format that shows negative numbers in another colour
        // leaves it off.
        d->RedNegative = d->PrevRedNegative = summary.negativeColoured && summary.negativeColour == 0xFF0000;
        d->BracketNegative = d->PrevBracketNegative = summary.negativeParentheses;
        // A custom code is shown as it stands in the formula, while the other types have theirs
        // built from the controls.
        if (d->Type == 3)
            d->Code = ActiveFormatFormula();
    } else {
        d = NfDataOf(page);
    }
    // On a rebuild these still point at items of the form that was removed. Each type creates only
    // some of these controls, so the rest stay null and their users check for that.
    d->CodeItem = nullptr;
    d->CustomInput = nullptr;
    d->DecimalsInput = nullptr;
    d->LocaleCombo = nullptr;
    d->PatternButtons.fill(nullptr);

    d->TypeCombo = &NfAddCombo(*form, "NumberFormatPPG_Type", d->Types, "Type:", d->Type)->inner;
    UILib::AddSpacer(*form, "9");
    d->PreviewItem = NfAddBoxedValue(*form, "Preview:", d->PreviewText);
    UILib::AddSpacer(*form, "9");
    // Type 1 gets the number options, type 2 the date patterns and locale, and type 3 the input
    // for a custom code further down; type 0 needs no controls of its own.
    if (d->Type == 1)
        NfAddNumberControls(*form, *d);
    else if (d->Type == 2)
        NfAddDateControls(*form, *d, first, localeIndex);
    UILib::AddSpacer(*form, "9");
    UILib::UIFormDivider* divider = UILib::AddDivider(*form, 1.0f);
    divider->colour = kNfOutline;
    UILib::AddSpacer(*form, "9");
    if (d->Type == 3) {
        UILib::UIFormLabeledTextInput* input = UILib::AddLabeledTextInput(*form, d->Code, "Enter Custom FormatCode:");
        input->placement = UILib::UIFormLabeledItem::LabelAbove;
        NfMargins(*input);
        input->label.format.fontIndex = BaseFont();
        input->inner.heightText = "25";
        input->inner.marginTopText = "4";
        input->inner.paddingLeftText = "3%";
        input->inner.textFormat.alignY = 0.5f;
        input->inner.format.outlineWidth = 1.0f;
        input->inner.format.outlineColour = kNfOutline;
        input->inner.focusFormat.outlineColour = 0x2BA9E0;
        d->CustomInput = &input->inner;
    } else {
        // A composed code is shown as plain text, since it follows from the controls; only a
        // custom one can be typed.
        d->CodeItem = NfAddBoxedValue(*form, "FormatCode:", d->Code);
    }
    if (d->Code != ActiveFormatFormula())
        d->Recompose = 1;
    // Comes last because it writes into the preview and code items made above.
    CalculatePreview(page);
}

void DrawNumberFormatPPG(PropertyPage& page, float, float)
{
    NumberFormatPPGData* d = NfDataOf(page);
    if (!d || !page.form)
        return;
    const float x = page.pos.x, y = page.pos.y, w = page.size.x, h = page.size.y;
    // OK and Cancel are not form items but are drawn straight onto the page, 34 above its bottom
    // edge, which is why the form is given less height than the page.
    page.form->UpdateDim(w, h - 63.0f);
    page.form->Draw(x, y + kPageTitleHeight, page.clickBlocked);
    if (FocusManager* focus = FM()) {
        if (page.form->GetFocus())
            focus->SetFocus(7, kNfFocusName);
        else
            focus->ClearFocus(7, kNfFocusName);
    }
    PPGManager* manager = PPGM();
    const int index = GetPpgIndex(kNfPageName);
    if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(x + w - 79, y + h - 34, 70, 25), "OK",
                                    {0xFFFFFF, 0x228BC5, 0x228BC5, 0x59A8D4, 0x91C5E2}, 3, 2, page.clickBlocked) ||
        d->OkPressed) {
        d->OkPressed = false;
        // ExitMode has to be set before the page is removed, since ExitNumberFormatPPG reads it
        // there: 1 applies the code, 0 discards it. Exit also frees the record, so nothing after
        // the removal may use d.
        d->ExitMode = 1;
        if (manager && index >= 0)
            manager->RemovePPG(index);
        return;
    }
    if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(x + w - 158, y + h - 34, 70, 25), "Cancel",
                                    {0x228BC5, 0x228BC5, 0xFFFFFF, 0xE9F4FA, 0xB2D7EB}, 3, 2, page.clickBlocked) ||
        d->CancelPressed) {
        d->CancelPressed = false;
        d->ExitMode = 0;
        if (manager && index >= 0)
            manager->RemovePPG(index);
        return;
    }
    if (NfSelectedType(*d) != d->Type) {
        // Type is updated first, because the rebuild creates the controls for whatever Type says.
        // The return keeps the rest of this draw off a form that has just been replaced.
        d->Type = NfSelectedType(*d);
        NfRebuild(page);
        return;
    }
    if (d->Type == 1) {
        const bool editing = d->DecimalsInput && d->DecimalsInput->focus;
        // True only on the first draw after the field has lost the keyboard, so half-typed numbers
        // are left alone. The accepted number is written back as text, which also replaces input
        // that was refused or cut to the limit.
        if (!editing && d->DecimalsEditing) {
            d->Recompose = 1;
            d->Decimals = ReadDecimalPlaces(d->DecimalsText, d->Decimals);
            d->DecimalsText = std::to_string(d->Decimals);
        }
        d->DecimalsEditing = editing;
        for (auto [bound, seen] : {std::pair{&d->Comma, &d->PrevComma}, std::pair{&d->Dollar, &d->PrevDollar},
                                   std::pair{&d->RedNegative, &d->PrevRedNegative},
                                   std::pair{&d->BracketNegative, &d->PrevBracketNegative}})
            if (*bound != *seen) {
                d->Recompose = 1;
                *seen = *bound;
                // One difference per draw is enough: the code is composed from all four current
                // flags, and a second change is picked up on the next draw.
                break;
            }
    } else if (d->Type == 2) {
        bool localeChanged = false;
        if (d->LocaleCombo && d->LocaleCombo->box.selected != d->Locale) {
            d->Locale = d->LocaleCombo->box.selected;
            NfProjectLocale() = d->Locales[size_t(std::clamp(d->Locale, 0, 1))];
            // Reads the locale that the line above has just written, so the order of the two
            // matters.
            NfChooseLists(*d);
            localeChanged = true;
        }
        for (int row = 0; row < kDatePatternRows; ++row) {
            if (!d->PatternPressed[size_t(row)])
                continue;
            d->PatternPressed[size_t(row)] = false;
            d->Recompose = 1;
            // The old row is cleared before the new one is marked. When the selected row is
            // pressed again both are the same button, and in the other order it would end up
            // looking unselected.
            if (UILib::UIFormTextButton* old = d->PatternButtons[size_t(d->DateIndex)])
                NfPatternLook(*old, false);
            if (UILib::UIFormTextButton* now = d->PatternButtons[size_t(row)])
                NfPatternLook(*now, true);
            d->DateIndex = row;
            break;
        }
        CalculatePreview(page);
        // The rebuild waits until the end, because it replaces the buttons and text items that the
        // loop and the preview above still use.
        if (localeChanged)
            NfRebuild(page);
        return;
    }
    // The input writes its text when it loses the keyboard: the preview
    // follows the code as it is typed.
    if (d->Type == 3 && d->CustomInput && d->CustomInput->focus)
        d->Code = d->CustomInput->map.GetText();
    CalculatePreview(page);
}

// During a rebuild ExitMode is still unset and the page is still listed, so the exit call removes
// the form but keeps the record, which the init call then finds.
int UpdateNumberFormatPPG(PropertyPage& page, std::string message, std::vector<std::string>)
{
    if (message == "FormatTypeChange") {
        ExitNumberFormatPPG(page);
        InitNumberFormatPPG(page);
    }
    return 0;
}

void ExitNumberFormatPPG(PropertyPage& page)
{
    NumberFormatPPGData* d = NfDataOf(page);
    if (d && d->ExitMode == 1) {
        // Needs the form as well as the record, because the selected type is read from the type
        // combo. That is why the code is fetched before either is deleted.
        const std::string code = GetFormatString(page);
        // The shared formula is updated before the message goes out, so it already holds the new
        // code when the message is handled.
        ActiveFormatFormula() = code;
        if (AppCore::PMPTR)
            AppCore::PMPTR->SendAppMessage("TUI", "SS_ApplyFormatFormula", {code});
    }
    // A page closed by its frame keeps ExitMode -1 but is gone: its data
    // goes with it. A rebuild runs with the page still listed.
    const bool closing = d && (d->ExitMode == 0 || d->ExitMode == 1 || GetPpgIndex(kNfPageName) < 0 || page.closing);
    if (closing) {
        delete d;
        page.dataStack.pop_back();
    }
    page.DeletePPGForm();
}

// Returns the code for the type selected in the combo, which can be ahead of Type by one draw. The
// result is empty without a record or for a type outside 0 to 3.
std::string GetFormatString(PropertyPage& page)
{
    NumberFormatPPGData* d = NfDataOf(page);
    if (!d)
        return {};
    switch (NfSelectedType(*d)) {
    case 0:
        return "General";
    case 1:
        if (d->Recompose == 1) {
            // A request to compose is used up by the call that answers it; later calls return the
            // stored Code. The caller therefore has to keep the result, as CalculatePreview does
            // by assigning it to Code.
            d->Recompose = -1;
            return ComposeNumberCode(d->DecimalsText, d->Comma, d->Dollar, d->RedNegative, d->BracketNegative);
        }
        return d->Code;
    case 2:
        if (d->Recompose == 1) {
            d->Recompose = -1;
            // The row is limited to the list, so an index of -1 picks the first code.
            return (*d->DateCodes)[size_t(std::clamp(d->DateIndex, 0, kDatePatternRows - 1))];
        }
        return d->Code;
    case 3:
        return d->Code;
    default:
        return {};
    }
}

void CalculatePreview(PropertyPage& page)
{
    NumberFormatPPGData* d = NfDataOf(page);
    if (!d)
        return;
    // Stores the code before anything shows it, so the text under "FormatCode:" and the preview
    // come from the same string.
    d->Code = GetFormatString(page);
    // A custom code has no such item: its text is already in the input where it is typed.
    if (NfSelectedType(*d) != 3 && d->CodeItem)
        d->CodeItem->text = d->Code;
    std::string out;
    int colour = 0;
    bool hasColour = false, ok = false;
    NfPreviewRenderer().ApplyFormat(ActiveValue(), d->Code, out, colour, hasColour, ok);
    d->PreviewText = out;
    if (d->PreviewItem) {
        d->PreviewItem->text = d->PreviewText;
        // Black is set explicitly when the format gives no colour; otherwise the colour of an
        // earlier preview would stay on the item.
        d->PreviewItem->format.textColour = hasColour ? colour : 0x000000;
    }
}

} // namespace Blocks
