// The small groups of form items the property pages are built from: colour
// chips that open the Select Color page, slider sets whose exact values open
// the Edit Slider page, a labelled text input checked when it loses focus,
// and the bold, italic and underline buttons. Each adds its items to a page
// form while the page builds it (the form owns the items) and is checked
// every frame after the form was drawn. The highlight group (check box,
// colour chip and sliders) of the bar and pie settings lives here too.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "interaction/layer/PropertyPage.h"

struct ImRect;

namespace UILib {
class UIForm;
class UIFormButton;
class UIFormButtonRow;
class UIFormLabeledSlider;
class UIFormSelTextButton;
class UIFormItem;
}

namespace Blocks {

// The server pages' closing row: a blue 200-px "OK" button in the middle
// of a 26-px row, between 20-px spacers; pressed is set while it is clicked.
void AddPageOkRow(UILib::UIForm& form, bool& pressed);

// The looks of a colour chip: a 1-pixel 0xB5B6B7 outline only for white,
// heavier outlines while hovered and pressed.
void SetChipLooks(UILib::UIFormButton& button, int colour);

class ColorChip {
public:
    bool clicked = false;
    UILib::UIFormButton* button = nullptr;
    int* color = nullptr;

    UILib::UIFormButton* MakeColorChip(UILib::UIForm& form, int* colour, std::string width, std::string height);
    // Shows the bound colour; true when it differed from the shown one.
    bool SyncColor();
    // A click opens the Select Color page for the colour (true, changed
    // untouched); otherwise a colour changed from outside sets changed.
    bool CheckEvents(PropertyPage& page, bool& changed, const std::string& name, int number);
};

class LabeledColorChip {
public:
    bool clicked = false;
    UILib::UIFormItem* item = nullptr; // the labelled button
    UILib::UIFormButton* button = nullptr;
    std::string label;
    int* color = nullptr;

    UILib::UIFormItem* MakeColorChip(UILib::UIForm& form, int* colour, std::string labelText, std::string width,
                                     std::string height);
    bool SyncColor();
    // Whether the chip was clicked; a click opens the Select Color page.
    bool CheckEvents(PropertyPage& page, const std::string& name, int number);
};

// Sliders, each under a text line. Copies share the change flags, the lock
// and the items of their source; the flags live until the last copy goes.
class LabeledSliderSet {
public:
    // Every slider of the set is locked while it is true; shared like the
    // change flags, so the sliders stay bound to a live flag.
    std::shared_ptr<bool> lock = std::make_shared<bool>(false);
    std::vector<std::string> labels;
    std::vector<std::shared_ptr<bool>> changeFlags;
    std::vector<UILib::UIFormLabeledSlider*> sliders;
    int lastChanged = -1;

    UILib::UIFormLabeledSlider* MakeSlider(UILib::UIForm& form, std::string label, float& value, glm::vec2 range,
                                           std::string sideMargin);
    // The first slider (in order) that changed or whose value was clicked; a
    // change at one index wins over a click there. A click opens the Edit
    // Slider page and leaves changed untouched.
    bool CheckEvents(PropertyPage& page, bool& changed, const std::string& name, int number);
    // As CheckEvents for the slider at index alone, which opens the Edit Slider
    // page under name and its own index: a set with one slider per item.
    bool CheckEventsAt(PropertyPage& page, bool& changed, const std::string& name, size_t index);
    // The first changed slider, -1 when none.
    int CheckSlidersChange() const;
};

// Sliders without text lines.
class SliderSet {
public:
    std::shared_ptr<bool> lock = std::make_shared<bool>(false);
    std::vector<std::shared_ptr<bool>> changeFlags;
    std::vector<UILib::UIFormLabeledSlider*> sliders;
    int lastChanged = -1;

    UILib::UIFormLabeledSlider* MakeSlider(UILib::UIForm& form, float& value, glm::vec2 range, std::string sideMargin);
    bool CheckEvents(PropertyPage& page, bool& changed, const std::string& name, int number);
    int CheckSlidersChange() const;
};

struct ChipWithSliders {
    LabeledColorChip chip;
    LabeledSliderSet sliders;
    bool CheckAllEvents(PropertyPage& page, bool& changed, const std::string& name);
};

// A labelled input whose edit is checked by textFunc when it loses focus.
class LabeledTextInput {
public:
    bool* focusFlag = nullptr;
    bool hadFocus = false;
    UILib::UIFormItem* input = nullptr;
    std::string* value = nullptr;
    std::string accepted;
    std::function<bool(std::string& previous, std::string& edited)> textFunc =
        [](std::string&, std::string&) { return true; };

    UILib::UIFormItem* MakeInput(UILib::UIForm& form, std::string& bound, std::string label, std::string sideMargin);
    // True in every frame the input keeps focus and in the frame it lost
    // focus with an edited text (accepted: changed set; rejected: restored).
    bool CheckEvents(PropertyPage& page, bool& changed);
};

// "B", "I" and "U" toggles bound to a text format's three flags.
class BIUButtons {
public:
    std::vector<UILib::UIFormSelTextButton*> buttons;
    std::vector<bool*> flags;

    UILib::UIFormButtonRow* MakeButtons(UILib::UIForm& form, std::vector<bool*> boundFlags, std::string sideMargin);
    // The first clicked button's selected state goes to its flag.
    bool CheckEvents(PropertyPage& page, bool& changed);
};

// The chip of a highlight without a colour: a grey box with a cross.
void DrawNullHighlightButton(ImRect rect);

// The highlight group of the bar and pie settings: a check box turning the
// highlight on, a chip for its colour (negative: none) and its sliders,
// locked while the highlight is off. The check box and the chip are bound to
// members, so the group stays where it was made.
class HighlightColorData {
public:
    struct SliderData {
        std::string label;
        float* value = nullptr;
        glm::vec2 range{0.0f, 1.0f};
    };

    std::string label; // the check box text, set before AddHighlightOptions
    bool enabled = false;
    bool wasEnabled = false;
    int* mode = nullptr; // 1 on, 0 off
    LabeledSliderSet sliders;
    bool chipClicked = false;
    int* color = nullptr;
    UILib::UIFormButton* chip = nullptr;

    HighlightColorData() = default;
    HighlightColorData(const HighlightColorData&) = delete;
    HighlightColorData& operator=(const HighlightColorData&) = delete;

    void AddHighlightOptions(UILib::UIForm& form, int* boundMode, int* colour,
                             const std::vector<SliderData>& sliderData);
    // Hover and pressed outlines only while the highlight is on.
    void UpdateChipFormat();
    // what: 1 the highlight was switched, 2 its colour changed, 3 a slider
    // changed, 0 otherwise (a page was opened or nothing happened).
    bool CheckAllEvents(PropertyPage& page, int& what, const std::string& name);
};

} // namespace Blocks
