// Drawing and layout of the slider items and the animation timeline.
#include "ui/forms/UIFormSliders.h"

#include <algorithm>
#include <cmath>

#include "ui/forms/UIFormLabeled.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/widgets/UISliders.h"
#include "ui/context/UIValueText.h"

namespace UILib {

// ---- Slider --------------------------------------------------------------------------------

void UIFormSlider::Draw(float x, float y, bool blocked)
{
    const ImRect c = GetContentRect(x, y);
    // The slider widgets take window coordinates.
    const glm::vec2 at = glm::vec2{c.Min.x, c.Min.y} - UIWindowPos();
    // blocked counts only while the mouse button is down; otherwise *disabled alone decides. The
    // result is a local copy, so the caller's flag is not altered.
    bool inactive = (MouseDown() && blocked) ? true : *disabled;
    if (orientation == 1)
        UIAddSliderH(at.x, at.y, c.GetWidth(), c.GetHeight(), value, range.x, range.y, inactive, *changed);
    else
        UIAddSliderV(at.x, at.y, c.GetWidth(), c.GetHeight(), value, range.x, range.y, inactive, *changed);
    // Rounding happens only in a frame with a change, so a fraction stored from outside stays
    // until the next drag. Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (*changed && roundToInt == 1)
        *value = std::round(*value);
}

glm::vec2 UIFormSlider::GetAutoDim()
{
    // The length is 0 before padding, so a slider gets a usable one only from a size text, a fill
    // weight or a minimum.
    const glm::vec2 content = orientation != 0 ? glm::vec2{0.0f, 12.0f} : glm::vec2{12.0f, 0.0f};
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, content.x),
            GetTotalWithPadding(paddingTopText, paddingBottomText, content.y)};
}

// ---- Labeled slider ------------------------------------------------------------------------

UIFormLabeledSlider::UIFormLabeledSlider(float& value, bool& disabled, bool& changed, glm::vec2 range)
    : UIFormItem(UIFormKindLabeledSlider), slider(value, disabled, changed, range),
      label(labelClicked, FloatToString(value, 2))
{
    // The label starts as bare text, without outline or fill, and only its text colour changes
    // under the mouse.
    label.format.outlineWidth = 0.0f;
    label.format.fillColour = -1;
    label.hoverFormat.textColour = 0x787878;
}

float UIFormLabeledSlider::GetValueLabelWidth() const
{
    // Both ends are measured because the smaller number can have the longer text: for -100 to 50,
    // "-100.00" is wider than "50.00". The width does not depend on the current value, so the
    // slider keeps its length during a drag.
    const int f = label.format.fontIndex;
    return std::max(UIGetTextWidth(FloatToString(slider.range.y, labelDecimals), f),
                    UIGetTextWidth(FloatToString(slider.range.x, labelDecimals), f));
}

std::string UIFormLabeledSlider::ValueText() const
{
    // A whole-number slider shows its value's whole part: a drag stores whole
    // numbers, and a value a page set in between shows the whole number it has
    // passed towards zero (-2.7 shows as -2).
    if (slider.roundToInt == 1)
        return std::to_string(static_cast<long long>(std::trunc(*slider.value)));
    return FloatToString(*slider.value, 2);
}

UIFormPair UIFormLabeledSlider::Pair()
{
    // The pair points at members, and the function set below captures this, so it must not outlive
    // the item. Each caller builds one and uses it at once.
    UIFormPair pair{{&slider, &label}, Horizontal() ? 0 : 1, {}};
    // Side by side, the label's width comes from the range instead of its present text. One above
    // the other, natural stays empty and both parts report their own sizes.
    if (Horizontal())
        pair.natural = [this](int k) {
            return k == 0 ? slider.GetAutoDim() : glm::vec2{GetValueLabelWidth(), label.GetAutoDim().y};
        };
    return pair;
}

void UIFormLabeledSlider::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    // The bound value can change without a drag, so the text is rebuilt before each drawing.
    label.text = ValueText();
    Pair().Place(*this, x, y, gap, blocked);
}

glm::vec2 UIFormLabeledSlider::GetAutoDim() { return Pair().OwnerAutoDim(*this); }

// The gap must be the one Draw passes to Place: the parts are sized to the span less this gap, and
// a larger one in Place would push the label out of the content.
void UIFormLabeledSlider::UpdateDim(float w, float h) { Pair().SizeOwner(*this, w, h, gap); }

void UIFormLabeledSlider::ResetDraw()
{
    slider.ResetDraw();
    label.ResetDraw();
}

// ---- Timeline ------------------------------------------------------------------------------

UIFormAnimationTimeline::UIFormAnimationTimeline(double start, double end, double current)
    : UIFormItem(UIFormKindAnimationTimeline)
{
    timeline.rangeStart = start;
    timeline.rangeEnd = end;
    timeline.value = current;
}

void UIFormAnimationTimeline::Draw(float x, float y, bool blocked)
{
    const ImRect c = GetContentRect(x, y);
    bool b = blocked;
    // A hidden end label takes no width, but labelOffsetX is still subtracted below. Content 300
    // wide with an offset of 10 and a label of 40 leaves an axis of 250.
    const float labelW = timeline.hideEndLabel
                             ? 0.0f
                             : UIGetTextDim(timeline.LabelFunc(timeline.rangeEnd), timeline.font, timeline.fontScale).x;
    const glm::vec2 at = glm::vec2{c.Min.x, c.Min.y} - UIWindowPos();
    UIAddTimelineSlider(at.x, at.y, c.GetWidth() - timeline.labelOffsetX - labelW, c.GetHeight(), b, timeline);
}

glm::vec2 UIFormAnimationTimeline::GetAutoDim()
{
    const glm::vec2 label = timeline.hideEndLabel
                                ? glm::vec2{0.0f, 0.0f}
                                : UIGetTextDim(timeline.LabelFunc(timeline.rangeEnd), timeline.font, timeline.fontScale);
    // This covers the cursor, offset and label only; the axis itself adds no length, so a useful
    // width has to come from the layout.
    const float w = timeline.cursorWidth + timeline.labelOffsetX + label.x;
    // The tallest of the three decides: a label of 14 with ticks of 10 and 5 gives 14.
    const float h = std::max({label.y, timeline.majorTickLength, timeline.minorTickLength});
    return {GetTotalWithPadding(paddingLeftText, paddingRightText, w),
            GetTotalWithPadding(paddingTopText, paddingBottomText, h)};
}

} // namespace UILib
