// Image button sets and the data-label options.
#include "pages/frame/PageOptionWidgets.h"

#include <algorithm>

#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// Fills a page form with option items and later finds the user's changes by polling. An image
// button set stores a button and its shared click flag under the same index, and its CheckEvents
// reads the flags to keep selection and hover colours in step. The data-label options tie combo
// boxes to integers of the model and remember the selection last seen for each; a difference from
// it counts as a change and is written to the target. Building comes first, because the checks
// compare against what the building calls recorded.
constexpr int kHover = 0xC6C6C6;
constexpr int kSelectedHover = 0xA3BECC;
constexpr int kSelected = 0xB6D2E4;

} // namespace

// ---- Image button sets ----------------------------------------------------------------

UILib::UIFormSelImageButton* ImageButtonSet::AddButton(UILib::UIForm& form, int texture, glm::vec2 textureSize,
                                                       glm::vec4 region)
{
    // The button gets the flag by reference, so the flag lives on the heap: its address stays the
    // same while clickFlags grows or the set is copied.
    auto flag = std::make_shared<bool>(false);
    UILib::UIFormSelImageButton* button = UILib::AddSelImageButton(form, *flag, texture, textureSize, region);
    return Adopt(button, std::move(flag));
}

UILib::UIFormSelImageButton* ImageButtonSet::AddButton(UILib::UIForm& form, std::string textureName,
                                                       glm::vec2 textureSize, glm::vec4 region)
{
    auto flag = std::make_shared<bool>(false);
    UILib::UIFormSelImageButton* button =
        UILib::AddSelImageButton(form, *flag, std::move(textureName), textureSize, region);
    return Adopt(button, std::move(flag));
}

// Gives both kinds of button the same look and appends button and flag together. CheckEvents pairs
// the two vectors by index, so neither may be changed without the other.
UILib::UIFormSelImageButton* ImageButtonSet::Adopt(UILib::UIFormSelImageButton* button, std::shared_ptr<bool> flag)
{
    button->imageOnTop = 1;
    button->image.scale = 0.5f;
    button->cornerRadius = 2.0f;
    button->format.outlineWidth = 0.0f;
    button->format.fillColour = 0xE5E5E5;
    button->hoverFormat.fillColour = kHover;
    button->pressedFormat.fillColour = kSelected;
    button->selectedFormat.fillColour = kSelected;
    buttons.push_back(button);
    clickFlags.push_back(std::move(flag));
    return button;
}

// The hover fill depends on the selection too; otherwise a selected button would look unselected
// while the mouse is over it.
void ImageButtonSet::Show(UILib::UIFormSelImageButton& button, bool selected)
{
    button.selected = selected;
    button.hoverFormat.fillColour = selected ? kSelectedHover : kHover;
}

// Handles the first clicked button only. With selected 0 and a click on button 2, button 0 is
// cleared, button 2 is shown, selected becomes 2 and changed is true. Without a click, changed
// keeps the caller's value.
bool SingleSelImageButtonSet::CheckEvents(PropertyPage&, bool& changed)
{
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (!*clickFlags[i])
            continue;
        const int index = static_cast<int>(i);
        if (index == selected) {
            Show(*buttons[i], true); // undoes the button's own toggle
            changed = false;
            return true;
        }
        // The range test lets selected be negative or left over from a longer row; then there is
        // no old button to clear.
        if (selected >= 0 && static_cast<size_t>(selected) < buttons.size())
            Show(*buttons[size_t(selected)], false);
        Show(*buttons[i], true);
        selected = index;
        changed = true;
        return true;
    }
    return false;
}

// Sets the selection from code and reports no change. The old button is cleared before the new one
// is shown, so passing the current index still leaves that button selected.
void SingleSelImageButtonSet::ChangeSelectedIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= buttons.size())
        return;
    if (selected >= 0 && static_cast<size_t>(selected) < buttons.size())
        Show(*buttons[size_t(selected)], false);
    Show(*buttons[size_t(index)], true);
    selected = index;
}

bool MultiSelImageButtonSet::CheckEvents(PropertyPage&, bool& changed)
{
    lastChanged = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Refreshed on every call, clicked or not, so the hover colour also follows a selected
        // state that the caller set directly.
        buttons[i]->hoverFormat.fillColour = buttons[i]->selected ? kSelectedHover : kHover;
        if (*clickFlags[i]) {
            lastChanged = static_cast<int>(i);
            changed = true;
        }
    }
    return lastChanged >= 0;
}

// ---- Data-label options -----------------------------------------------------------------

// A labelled combo box of the options: label on the left, 125 wide, box 120.
UILib::UIFormComboBox* AddOptionCombo(UILib::UIForm& form, std::string name, std::vector<std::string>& options,
                                      std::string label, int selection)
{
    UILib::UIFormLabeledComboBox* item = UILib::AddLabeledComboBox(form, std::move(name), options, std::move(label));
    item->marginLeftText = item->marginRightText = "15";
    item->placement = UILib::UIFormLabeledItem::LabelLeft;
    item->heightText = "20";
    item->label.align = {0.0f, 0.5f};
    item->label.widthText = "125";
    item->inner.widthText = "120";
    item->inner.box.selected = selection;
    // Hands out the inner combo box, since its box.selected is what TakeSelection polls.
    return &item->inner;
}

namespace {


// The target's value held to 0 .. count - 1 and written back.
int Clamped(int* target, size_t count)
{
    // An empty list gives last = 0 rather than -1, which keeps the clamp range valid. With 4
    // options a target of 7 becomes 3; a null target reads as 0.
    const int last = std::max(0, static_cast<int>(count) - 1);
    const int value = std::clamp(target ? *target : 0, 0, last);
    if (target)
        *target = value;
    return value;
}

// Writes combos and shown by index, so both must already be as long as targets. Two targets give
// "Primary Text 1" and "Primary Text 2", while a single one keeps the plain label; the item names
// count from 0.
void AddTextCombos(UILib::UIForm& form, const std::string& name, const std::string& label,
                   std::vector<std::string>& kinds, const std::vector<int*>& targets,
                   std::vector<UILib::UIFormComboBox*>& combos, std::vector<int>& shown)
{
    for (size_t i = 0; i < targets.size(); ++i) {
        const int value = Clamped(targets[i], kinds.size());
        const std::string text = targets.size() > 1 ? label + " " + std::to_string(i + 1) : label;
        combos[i] = AddOptionCombo(form, name + std::to_string(i), kinds, text, value);
        shown[i] = value;
        UILib::AddSpacer(form, 9.0f);
    }
}

// Takes over a combo's new selection; true when it moved.
bool TakeSelection(const UILib::UIFormComboBox* combo, int& shown, int* target)
{
    // A combo that was not made counts as unmoved. One without a target still reports its move,
    // but nothing is written.
    if (!combo || combo->box.selected == shown)
        return false;
    shown = combo->box.selected;
    if (target)
        *target = shown;
    return true;
}

} // namespace

// The separator's position in this list is the number stored in the model: 0 is none, 2 the
// semicolon. Reordering the entries would change the meaning of stored values.
TextLabelOptionsData::TextLabelOptionsData(const std::vector<std::string>& kinds)
    : textKinds(kinds),
      separators{"none", ", (comma)", "; (semicolon)", ". (period)", " (NewLine)", "  (space)"}
{
}

void TextLabelOptionsData::MakeOptions(UILib::UIForm& form, const std::string& prefix,
                                       const std::vector<std::string>& kinds, std::vector<int*> primary,
                                       int* primarySeparator, std::vector<int*> secondary, int* secondSeparator,
                                       bool& reverseFlag)
{
    // Targets and textKinds are stored before any combo is made, because the combos are bound to
    // the member list and not to the caller's.
    primaryTargets = std::move(primary);
    secondaryTargets = std::move(secondary);
    primarySep = primarySeparator;
    secondSep = secondSeparator;
    reverse = &reverseFlag;
    textKinds = kinds;
    // Sizes the vectors for the indexed writes in AddTextCombos and drops the pointers of an
    // earlier build.
    primaryCombos.assign(primaryTargets.size(), nullptr);
    primaryShown.assign(primaryTargets.size(), 0);
    secondaryCombos.assign(secondaryTargets.size(), nullptr);
    secondaryShown.assign(secondaryTargets.size(), 0);

    AddTextCombos(form, prefix + "_Primary", "Primary Text", textKinds, primaryTargets, primaryCombos, primaryShown);
    AddTextCombos(form, prefix + "_Secondary", "Secondary Text", textKinds, secondaryTargets, secondaryCombos,
                  secondaryShown);

    UILib::UIFormLabeledCheckBox* box =
        UILib::AddLabeledCheckBox(form, reverseFlag, 16.0f, "Reverse Primary and Secondary");
    box->placement = UILib::UIFormLabeledItem::LabelRight;
    box->inner.marginRightText = "10";
    box->marginLeftText = box->marginRightText = "15";
    // Records the starting state, so that the first check does not take it for a change.
    reverseShown = reverseFlag;
    UILib::AddSpacer(form, 9.0f);

    UILib::UIFormDivider* divider = UILib::AddDivider(form, 1.0f);
    divider->colour = 0xCDCDCD;
    divider->marginLeftText = divider->marginRightText = "15";
    UILib::AddSpacer(form, 9.0f);

    primarySepShown = primarySep ? *primarySep : 0;
    primarySepCombo =
        AddOptionCombo(form, prefix + "_PrimarySep", separators, "Primary Separator", primarySepShown);
    UILib::AddSpacer(form, 9.0f);
    secondSepShown = secondSep ? *secondSep : 0;
    secondSepCombo = AddOptionCombo(form, prefix + "_SecondSep", separators, "Secondary Separator", secondSepShown);
    UILib::AddSpacer(form, 9.0f);
}

void TextLabelOptionsData::MakeOrientationCombo(UILib::UIForm& form, const std::string& prefix,
                                                const std::vector<std::string>& options, int* target)
{
    // The combo pointer is left untouched here; while it is null, CheckEvents passes over it.
    if (!target)
        return;
    orientations = options;
    orientation = target;
    orientationShown = Clamped(orientation, orientations.size());
    orientationCombo = AddOptionCombo(form, prefix + "_Orientation", orientations, "Orientation", orientationShown);
    UILib::AddSpacer(form, 9.0f);
}

bool TextLabelOptionsData::CheckEvents(PropertyPage&, bool& changed)
{
    bool moved = false;
    // The loops stop at the first move. If two combos differ at once, the second keeps its old
    // shown value and is therefore found by the next call.
    for (size_t i = 0; i < primaryCombos.size() && !moved; ++i)
        moved = TakeSelection(primaryCombos[i], primaryShown[i], i < primaryTargets.size() ? primaryTargets[i] : nullptr);
    for (size_t i = 0; i < secondaryCombos.size() && !moved; ++i)
        moved = TakeSelection(secondaryCombos[i], secondaryShown[i],
                              i < secondaryTargets.size() ? secondaryTargets[i] : nullptr);
    moved = moved || TakeSelection(primarySepCombo, primarySepShown, primarySep) ||
            TakeSelection(secondSepCombo, secondSepShown, secondSep);
    // The check box writes the bound flag itself, so there is no target to update, only the
    // last-seen copy.
    if (!moved && reverse && *reverse != reverseShown) {
        reverseShown = *reverse;
        moved = true;
    }
    moved = moved || TakeSelection(orientationCombo, orientationShown, orientation);
    // Only ever raised here, so one changed flag can be passed through several widgets.
    if (moved)
        changed = true;
    return moved;
}

} // namespace Blocks
