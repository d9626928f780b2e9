// Colour chips, slider sets, checked text inputs, the B/I/U buttons and the
// highlight group.
#include "pages/frame/PageWidgets.h"

#include <cstdint>

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/frame/EditSliderPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/SelectColorPage.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

// Supplies the parts that property pages are built from and the checks that turn their state into
// events. A Make or Add call creates the form items, binds them to model values and records the
// starting state; a later CheckEvents call compares and reports. Returning true means that the
// widget used the event, while the changed flag (or a nonzero what) says that a model value moved,
// so a click that merely opens a colour or slider page gives true without a change. The checks
// stop at the first event they find. Flags and values are bound by reference and have to outlive
// the form.
void AddPageOkRow(UILib::UIForm& form, bool& pressed)
{
    UILib::AddSpacer(form, "20");
    UILib::UIForm* row = UILib::InsertForm(form, -1, 1);
    row->heightText = "26";
    // This spacer and its twin after the button share the free width equally, which centres the
    // 200 wide button.
    UILib::AddSpacer(*row, std::string())->fillWeight = 1.0f;
    UILib::UIFormTextButton* ok = UILib::AddTextButton(*row, pressed, "OK");
    ok->widthText = "200";
    ok->cornerRadius = 4.0f;
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(0, 20.0f, true, false, font, scale);
    ok->format.fontIndex = font;
    ok->format.textColour = 0xFFFFFF;
    ok->format.outlineWidth = -1.0f;
    ok->format.fillColour = 0x0071BD;
    ok->hoverFormat.fillColour = ok->pressedFormat.fillColour = 0x369DE2;
    UILib::AddSpacer(*row, std::string())->fillWeight = 1.0f;
    UILib::AddSpacer(form, "20");
}

namespace {

constexpr int kChipOutline = 0xB5B6B7;

// Shows colour on the chip; true when it differs from what it showed.
bool ShowColour(UILib::UIFormButton& button, int colour)
{
    // Compared before the fill is overwritten. The fill colour doubles as the memory of the last
    // shown value, so a new colour is reported once.
    const bool differs = button.format.fillColour != colour;
    button.format.fillColour = colour;
    // White alone gets an outline, as it would not stand out on a light page.
    button.format.outlineWidth = colour == 0xFFFFFF ? 1.0f : 0.0f;
    return differs;
}

// Builds the title suffix for an opened page: name "Area" and label "Width" give ": Area Width",
// an empty name gives ": Width".
std::string WithName(const std::string& name, const std::string& label)
{
    return name.empty() ? ": " + label : ": " + name + " " + label;
}

// The first slider of [begin, end) that changed or whose value was clicked.
bool CheckSliders(PropertyPage& page, const std::vector<std::shared_ptr<bool>>& flags,
                  const std::vector<UILib::UIFormLabeledSlider*>& sliders, int& lastChanged, bool& changed,
                  const std::function<std::string(size_t)>& title, int number, size_t begin = 0,
                  size_t end = SIZE_MAX)
{
    // Reset on each call, so it stays -1 when nothing changed and also when only a value was
    // clicked.
    lastChanged = -1;
    for (size_t i = begin; i < end && i < sliders.size() && i < flags.size(); ++i) {
        // A moved slider wins over a click on its value. The click opens the edit page for this
        // slider and returns true with changed untouched.
        if (*flags[i]) {
            lastChanged = static_cast<int>(i);
            changed = true;
            return true;
        }
        if (sliders[i] && sliders[i]->labelClicked) {
            const glm::vec2 window = PageWindowSize();
            OpenEditSliderPPG(page, title(i), number, window.x, window.y, sliders[i]);
            return true;
        }
    }
    return false;
}

// Looks at the change flags only; clicks on a value are not seen here. Gives -1 when no slider
// moved.
int FirstChange(const std::vector<std::shared_ptr<bool>>& flags)
{
    for (size_t i = 0; i < flags.size(); ++i)
        if (*flags[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ShowColour sets the base outline width from the colour, while hover and press use a fixed width
// of 2, so coloured chips also show a border under the mouse.
void SetChipLooks(UILib::UIFormButton& button, int colour)
{
    ShowColour(button, colour);
    button.format.outlineColour = kChipOutline;
    button.hoverFormat.outlineWidth = 2.0f;
    button.hoverFormat.outlineColour = 0xBCBCBC;
    button.pressedFormat.outlineWidth = 2.0f;
    button.pressedFormat.outlineColour = 0x7C7C7C;
}

// ---- Colour chips -------------------------------------------------------------

UILib::UIFormButton* ColorChip::MakeColorChip(UILib::UIForm& form, int* colour, std::string width, std::string height)
{
    color = colour;
    // The button is bound to the member clicked, so the chip object must not move while the form
    // is in use.
    button = UILib::AddButton(form, clicked);
    button->widthText = std::move(width);
    button->heightText = std::move(height);
    // A chip without a colour is drawn white, and SyncColor then never reports a change for it.
    SetChipLooks(*button, color ? *color : 0xFFFFFF);
    return button;
}

// The bound integer can be changed from outside, for instance by the colour page; comparing it
// with the fill finds this without a callback.
bool ColorChip::SyncColor() { return color && button && ShowColour(*button, *color); }

bool ColorChip::CheckEvents(PropertyPage& page, bool& changed, const std::string& name, int number)
{
    // A click is handled before the colour comparison. It opens the colour page and returns true
    // without raising changed; the picked colour arrives through SyncColor in a later call.
    if (clicked) {
        if (color)
            OpenSelectColorPPG(page, color, nullptr, name.empty() ? std::string() : ": " + name, number);
        return true;
    }
    if (SyncColor()) {
        changed = true;
        return true;
    }
    return false;
}

UILib::UIFormItem* LabeledColorChip::MakeColorChip(UILib::UIForm& form, int* colour, std::string labelText,
                                                   std::string width, std::string height)
{
    color = colour;
    // Copied before labelText is moved into the form item, because CheckEvents needs it later for
    // the page title.
    label = labelText;
    UILib::UIFormLabeledButton* labelled = UILib::AddLabeledButton(form, clicked, std::move(labelText));
    labelled->placement = UILib::UIFormLabeledItem::LabelRight;
    labelled->label.align = {0.0f, 0.5f};
    // Points at the button inside the labelled item, so SyncColor can treat it like a plain chip.
    button = &labelled->inner;
    button->widthText = std::move(width);
    button->heightText = std::move(height);
    button->marginRightText = "10";
    SetChipLooks(*button, color ? *color : 0xFFFFFF);
    item = labelled;
    return item;
}

bool LabeledColorChip::SyncColor() { return color && button && ShowColour(*button, *color); }

// Reports clicks only. An owner that wants to notice a new colour has to call SyncColor as well.
bool LabeledColorChip::CheckEvents(PropertyPage& page, const std::string& name, int number)
{
    if (clicked && color)
        OpenSelectColorPPG(page, color, nullptr, WithName(name, label), number);
    return clicked;
}

// The order is chip click, new colour, then sliders, with one event per call. This chip check
// takes no changed flag, hence the separate SyncColor step.
bool ChipWithSliders::CheckAllEvents(PropertyPage& page, bool& changed, const std::string& name)
{
    if (chip.CheckEvents(page, name, 0))
        return true;
    if (chip.color && chip.SyncColor()) {
        changed = true;
        return true;
    }
    return sliders.CheckEvents(page, changed, name, 0);
}

// ---- Slider sets -----------------------------------------------------------------

UILib::UIFormLabeledSlider* LabeledSliderSet::MakeSlider(UILib::UIForm& form, std::string label, float& value,
                                                         glm::vec2 range, std::string sideMargin)
{
    // On the heap so that the slider's reference stays valid while changeFlags grows.
    auto flag = std::make_shared<bool>(false);
    UILib::UIFormText* text = UILib::AddText(form, label);
    text->format.fontIndex = GetGeneralFont("tab");
    text->format.textColour = 0x7AAECE;
    text->marginBottomText = "2";
    // Every slider of the set is bound to the same lock, so a single write to it locks or frees
    // them all.
    UILib::UIFormLabeledSlider* slider = UILib::AddLabeledSlider(form, value, *lock, *flag, range);
    UILib::AddSpacer(form, 9.0f);
    if (!sideMargin.empty()) {
        text->marginLeftText = text->marginRightText = sideMargin;
        slider->marginLeftText = slider->marginRightText = sideMargin;
    }
    // The three vectors grow together; CheckSliders uses one index for the flag, the slider and
    // its title.
    labels.push_back(std::move(label));
    changeFlags.push_back(std::move(flag));
    sliders.push_back(slider);
    return slider;
}

bool LabeledSliderSet::CheckEvents(PropertyPage& page, bool& changed, const std::string& name, int number)
{
    return CheckSliders(page, changeFlags, sliders, lastChanged, changed,
                        [&](size_t i) { return WithName(name, labels[i]); }, number);
}

// Limits the search to the range index to index + 1. For index 2 only the third slider is checked,
// and lastChanged becomes 2, still counted over the whole set. The index also serves as the page
// number.
bool LabeledSliderSet::CheckEventsAt(PropertyPage& page, bool& changed, const std::string& name, size_t index)
{
    return CheckSliders(page, changeFlags, sliders, lastChanged, changed,
                        [&](size_t i) { return WithName(name, labels[i]); }, static_cast<int>(index), index,
                        index + 1);
}

int LabeledSliderSet::CheckSlidersChange() const { return FirstChange(changeFlags); }

// Like the labelled set but with no text above the slider and no stored label, so the edit page's
// title can only come from the name given to CheckEvents.
UILib::UIFormLabeledSlider* SliderSet::MakeSlider(UILib::UIForm& form, float& value, glm::vec2 range,
                                                  std::string sideMargin)
{
    auto flag = std::make_shared<bool>(false);
    UILib::UIFormLabeledSlider* slider = UILib::AddLabeledSlider(form, value, *lock, *flag, range);
    UILib::AddSpacer(form, 9.0f);
    if (!sideMargin.empty())
        slider->marginLeftText = slider->marginRightText = sideMargin;
    changeFlags.push_back(std::move(flag));
    sliders.push_back(slider);
    return slider;
}

bool SliderSet::CheckEvents(PropertyPage& page, bool& changed, const std::string& name, int number)
{
    return CheckSliders(page, changeFlags, sliders, lastChanged, changed,
                        [&](size_t) { return name.empty() ? std::string() : name + " "; }, number);
}

int SliderSet::CheckSlidersChange() const { return FirstChange(changeFlags); }

// ---- Text input -------------------------------------------------------------------

UILib::UIFormItem* LabeledTextInput::MakeInput(UILib::UIForm& form, std::string& bound, std::string label,
                                               std::string sideMargin)
{
    UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(form, bound, std::move(label));
    item->label.heightText = "22";
    item->label.format.fontIndex = BaseFont();
    item->label.marginRightText = "5";
    item->label.align = {0.0f, 0.45f};
    item->inner.heightText = "22";
    item->inner.fillWeight = 1.0f;
    item->marginLeftText = item->marginRightText = sideMargin;
    // Points into the form item, so it is valid only as long as that item exists.
    focusFlag = &item->inner.focus;
    hadFocus = *focusFlag;
    value = &bound;
    // The last accepted text, which a rejected edit falls back to.
    accepted = bound;
    input = item;
    return item;
}

// Judges the text when the focus is lost, not while typing; until then the bound string may hold
// unaccepted text. If "10" was accepted and the user leaves "abc" that textFunc refuses, the
// string returns to "10" and changed is not raised.
bool LabeledTextInput::CheckEvents(PropertyPage&, bool& changed)
{
    if (!focusFlag || !value)
        return false;
    // With the focus unchanged, true means that the input is still being edited.
    if (*focusFlag == hadFocus)
        return hadFocus;
    if (*focusFlag) {
        hadFocus = true;
        return false;
    }
    hadFocus = false;
    if (*value == accepted)
        return false;
    // textFunc gets the old text first and the new one second.
    if (textFunc(accepted, *value)) {
        accepted = *value;
        changed = true;
    } else {
        *value = accepted;
    }
    return true;
}

// ---- B, I, U ------------------------------------------------------------------------

UILib::UIFormButtonRow* BIUButtons::MakeButtons(UILib::UIForm& form, std::vector<bool*> boundFlags,
                                                std::string sideMargin)
{
    flags = std::move(boundFlags);
    flags.resize(3, nullptr);
    UILib::UIFormButtonRow* row = UILib::AddButtonRow(form);
    row->heightText = "26";
    row->widthText = "90";
    row->marginLeftText = row->marginRightText = sideMargin;
    const char* names[] = {"B", "I", "U"};
    const int fonts[] = {BaseFontB(), BaseFontB() + 1, BaseFont()};
    for (int k = 0; k < 3; ++k) {
        UILib::UIFormSelTextButton* b = row->AddSelTextButton(names[k]);
        b->widthText = b->heightText = "26";
        b->align = {0.5f, 0.45f};
        b->format.fontIndex = fonts[k];
        b->format.underlineWidth = k == 2 ? 1.0f : 0.0f;
        b->format.fillColour = 0xE5E5E5;
        b->format.outlineWidth = 0.0f;
        b->hoverFormat.fillColour = 0xBFBFBF;
        b->pressedFormat.outlineWidth = 1.0f;
        b->pressedFormat.outlineColour = 0xAFAFAF;
        b->pressedFormat.fillColour = 0xBFBFBF;
        b->selectedFormat.outlineWidth = 1.0f;
        b->selectedFormat.outlineColour = 0xAFAFAF;
        b->selectedFormat.fillColour = 0xE5E5E5;
        // A button without a flag starts unselected.
        b->selected = flags[size_t(k)] && *flags[size_t(k)];
        buttons.push_back(b);
    }
    return row;
}

bool BIUButtons::CheckEvents(PropertyPage&, bool& changed)
{
    for (size_t k = 0; k < buttons.size(); ++k) {
        if (buttons[k] && buttons[k]->clicked && *buttons[k]->clicked) {
            // The button has already toggled its own selected state, so it is copied to the flag
            // rather than inverted again. A button without a flag still reports a change.
            if (flags[k])
                *flags[k] = buttons[k]->selected;
            changed = true;
            return true;
        }
    }
    return false;
}

// ---- Highlight group ------------------------------------------------------------------

void DrawNullHighlightButton(ImRect rect)
{
    // A frame with both diagonals, drawn in place of a fill when the highlight has no colour.
    UILib::UIDrawBBOutline(rect, kChipOutline, 1.0f);
    UILib::UIAddGlobalLine(rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y, kChipOutline, 1.0f);
    UILib::UIAddGlobalLine(rect.Max.x, rect.Min.y, rect.Min.x, rect.Max.y, kChipOutline, 1.0f);
}

namespace {

// The highlight chip's base look: no outline unless white, so that a
// negative colour leaves neither fill nor outline and the cross is drawn.
void ShowHighlightColour(UILib::UIFormButton& button, int colour)
{
    button.format.fillColour = colour;
    button.format.outlineWidth = colour == 0xFFFFFF ? 1.0f : -1.0f;
}

} // namespace

void HighlightColorData::AddHighlightOptions(UILib::UIForm& form, int* boundMode, int* colour,
                                             const std::vector<SliderData>& sliderData)
{
    mode = boundMode;
    // Just mode 1 counts as on. Another value, such as 2, shows an empty box and stays in the
    // model until the user switches the box.
    enabled = mode && *mode == 1;
    UILib::UIFormLabeledCheckBox* box = UILib::AddLabeledCheckBox(form, enabled, 22.0f, label);
    box->label.format.fontIndex = GetGeneralFont("headerS");
    box->placement = UILib::UIFormLabeledItem::LabelRight;
    box->label.align = {0.0f, 0.5f};
    box->inner.marginTopText = box->inner.marginBottomText = box->inner.marginLeftText = "4";
    box->inner.marginRightText = "10";
    // CheckAllEvents detects the switch by comparing with this copy, as the check box writes
    // enabled directly.
    wasEnabled = enabled;
    UILib::AddSpacer(form, 9.0f);

    UILib::UIForm* row = form.AddForm(1);
    color = colour;
    chip = UILib::AddButton(*row, chipClicked);
    chip->widthText = "60";
    chip->heightText = "35";
    chip->format.outlineColour = kChipOutline;
    // Without a colour the fill becomes -1, which leaves the chip to the crossed drawing hooked up
    // below.
    ShowHighlightColour(*chip, color ? *color : -1);
    UpdateChipFormat();
    chip->DrawNullButton = &DrawNullHighlightButton;

    UILib::UIForm* column = row->AddForm(0);
    column->fillWeight = 1.0f;
    column->marginLeftText = "10";
    // Entries without a value get no slider, so slider indexes can differ from those of
    // sliderData: if the second of three is missing, the third becomes slider 1.
    for (const SliderData& s : sliderData)
        if (s.value)
            sliders.MakeSlider(*column, s.label, *s.value, s.range, "");
    *sliders.lock = !enabled;
}

// Must follow each change of enabled. When it is off, the hover and pressed outlines vanish too,
// so the chip does not look clickable.
void HighlightColorData::UpdateChipFormat()
{
    if (!chip)
        return;
    if (enabled) {
        chip->hoverFormat.outlineWidth = 4.0f;
        chip->hoverFormat.outlineColour = 0xBCBCBC;
        chip->pressedFormat.outlineWidth = 4.0f;
        chip->pressedFormat.outlineColour = 0x7C7C7C;
    } else {
        chip->hoverFormat.outlineWidth = chip->pressedFormat.outlineWidth = -1.0f;
        chip->hoverFormat.outlineColour = chip->pressedFormat.outlineColour = -1;
    }
}

// Codes the event in what: 1 for the switch, 2 for the colour, 3 for a slider. True with 0 means a
// click that changed no value.
bool HighlightColorData::CheckAllEvents(PropertyPage& page, int& what, const std::string& name)
{
    what = 0;
    if (enabled != wasEnabled) {
        wasEnabled = enabled;
        *sliders.lock = !enabled;
        // Switching writes 1 or 0, which replaces any other mode value held before.
        if (mode)
            *mode = enabled ? 1 : 0;
        UpdateChipFormat();
        what = 1;
        return true;
    }
    // While off, clicks and colour changes are ignored. A colour set meanwhile still differs from
    // the chip's fill and is reported after switching on.
    if (!enabled)
        return false;
    if (chipClicked) {
        if (color)
            OpenSelectColorPPG(page, color, nullptr, name.empty() ? std::string() : ": " + name, 0);
        return true;
    }
    if (color && chip && *color != chip->format.fillColour) {
        ShowHighlightColour(*chip, *color);
        what = 2;
        return true;
    }
    // A local flag separates a moved slider from a click on its value, which returns true but
    // leaves what at 0.
    bool changed = false;
    if (!sliders.CheckEvents(page, changed, "", 0))
        return false;
    if (changed)
        what = 3;
    return true;
}

} // namespace Blocks
