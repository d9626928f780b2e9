// Slider form items: a plain slider bound to a float, a slider with a value
// label beside it, and the animation timeline.
#pragma once

#include "ui/context/UIDataTimeline.h"
#include "ui/forms/UIFormButtons.h"

namespace UILib {

struct UIFormPair;

class UIFormSlider : public UIFormItem {
public:
    float* value;
    bool* disabled;  // neither highlights nor starts a drag; a drag under way goes on
    bool* changed;   // true in every frame of a drag
    glm::vec2 range; // minimum, maximum
    int32_t orientation = 1; // 1 horizontal; drawn vertical for any other value
    int32_t roundToInt = 0;  // 1: whole numbers after every change

    UIFormSlider(float& value, bool& disabled, bool& changed, glm::vec2 range)
        : UIFormItem(UIFormKindSlider), value(&value), disabled(&disabled), changed(&changed), range(range) {}
    void Draw(float x, float y, bool blocked) override;
    // 12 pixels thick, no natural length.
    glm::vec2 GetAutoDim() override;
    void ResetDraw() override { *changed = false; }
};

// The slider and, after it, a label showing the value.
class UIFormLabeledSlider : public UIFormItem {
public:
    UIFormSlider slider;
    UIFormTextButton label;
    bool labelClicked = false; // true in the frame of a press on the label
    int32_t labelDecimals = 2; // decimals with which the label width is measured
    float gap = 5.0f;          // between slider and label

    UIFormLabeledSlider(float& value, bool& disabled, bool& changed, glm::vec2 range);
    // The label's natural width: wide enough for either end of the range.
    float GetValueLabelWidth() const;
    // The text the label shows for the stored value.
    std::string ValueText() const;

    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
    void UpdateDim(float w, float h) override;
    // Clears the drag and click pulses of a labeled slider that is not drawn.
    void ResetDraw() override;

private:
    bool Horizontal() const { return slider.orientation != 0; }
    UIFormPair Pair();
};

class UIFormAnimationTimeline : public UIFormItem {
public:
    UIDataTimeline timeline;

    UIFormAnimationTimeline(double start, double end, double current);
    // The axis is narrower than the content by labelOffsetX and a shown end label.
    void Draw(float x, float y, bool blocked) override;
    glm::vec2 GetAutoDim() override;
    // A drag does not survive a frame in which the timeline is not drawn.
    void ResetDraw() override { timeline.state = UITimelineIdle; }
};

} // namespace UILib
