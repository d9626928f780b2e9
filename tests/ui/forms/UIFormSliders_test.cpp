// Slider items: value labels, whole numbers, the labeled slider's layout,
// drags and their pulses, and the timeline's natural size.
#include <gtest/gtest.h>

#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"
#include "ui/draw/UILibText.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

// The labels are the value's whole part when roundToInt is 1 and two decimals when it is 0.
// Cutting rather than rounding is what separates the two readings: 4.999 shows "4", and -2.7 shows
// "-2" where rounding down would give "-3".
TEST(UiFormSliders, LabelShowsTheStoredValue)
{
    struct Case {
        float value;
        int roundToInt;
        const char* shown;
    } cases[] = {
        {0.5f, 0, "0.50"},
        {3.0f, 1, "3"},
        {-2.7f, 1, "-2"}, // set by a page, not a drag: its whole part, towards zero
        {2.5f, 1, "2"},
        {-0.4f, 1, "0"},  // never "-0"
        {4.999f, 1, "4"},
    };
    UiHarness ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        float value = c.value;
        bool disabled = false, changed = false;
        UIForm form("f", UIFormTopToBottom, 0);
        UIFormLabeledSlider* s = AddLabeledSlider(form, value, disabled, changed, {-5, 5});
        s->slider.roundToInt = c.roundToInt;
        // roundToInt is set after the builder has made the label, so this draw has to format the
        // text again from the bound value before it is compared.
        DrawItem(ui, *s, {200, 20});
        EXPECT_EQ(s->label.text, c.shown);
    }
}

// The label's width comes from the texts of the range ends, not from the current value, so the
// split between slider and label stays put while the value moves. The slider takes the rest
// through its fill weight.
TEST(UiFormSliders, LabeledSliderGivesTheLabelTheWiderRangeEnd)
{
    UiHarness ui;
    float value = 0.5f;
    bool disabled = false, changed = false;
    UIForm form("f", UIFormTopToBottom, 0);
    UIFormLabeledSlider* s = AddLabeledSlider(form, value, disabled, changed, {0, 1});
    EXPECT_EQ(s->label.text, "0.50");
    EXPECT_EQ(s->slider.fillWeight, 1.0f);
    float L = 0.0f;
    ui.Frame({}, [&] {
        L = std::max(UIGetTextWidth("0.00", 0), UIGetTextWidth("1.00", 0));
        EXPECT_FLOAT_EQ(s->GetValueLabelWidth(), L);
        EXPECT_FLOAT_EQ(s->GetAutoDim().x, L); // the slider has no natural length, the gap is not counted
    });
    DrawItem(ui, *s, {200, 20});
    // The item is 200 wide with a gap of 5 between the parts. If L were 20, the slider would end
    // at 175 and the label would run from 180 to 200.
    EXPECT_FLOAT_EQ(s->slider.dim.x, 195.0f - L);
    EXPECT_FLOAT_EQ(s->label.dim.x, L);
    EXPECT_FLOAT_EQ(s->label.pos.x, 200.0f - L);
}

TEST(UiFormSliders, DragsChangeTheValueOnlyWhenAllowed)
{
    struct Case {
        const char* name;
        bool blocked, disabled, dragged;
    } cases[] = {
        {"free", false, false, true},
        {"blocked", true, false, false},
        {"disabled", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A harness for each case keeps one case's pointer and button state out of the next.
        UiHarness ui;
        float value = 0.0f;
        bool disabled = c.disabled, changed = false;
        UIFormSlider slider(value, disabled, changed, {0, 10});
        slider.roundToInt = 1;
        // The numbers fit a track inset by 4.5 at both ends: 109 - 9 leaves 100 for the range 0 to
        // 10, so 33 along it is 3.3, stored as 3.
        DrawItem(ui, slider, {109, 12}, PressAt({4.5f + 33.0f, 6}), c.blocked);
        // The pointer is "moved" to where it was pressed, so changed must be true in a held frame
        // even without travel.
        DrawItem(ui, slider, {109, 12}, {UiEvent::Move(4.5 + 33, 6)}, c.blocked);
        EXPECT_EQ(changed, c.dragged);
        EXPECT_EQ(value, c.dragged ? 3.0f : 0.0f); // whole numbers after a drag
        DrawItem(ui, slider, {109, 12}, Release());
        EXPECT_FALSE(changed);
    }
}

// A skipped item gets ResetDraw instead of Draw. Without the clearing, a flag raised in the last
// drawn frame would stay up and be read as a new event, and a timeline hidden in mid-drag would
// still be dragging when it came back.
TEST(UiFormSliders, ItemsThatAreNotDrawnDropTheirPulses)
{
    float value = 0.0f;
    bool disabled = false, changed = true;
    UIFormLabeledSlider s(value, disabled, changed, {0, 1});
    s.labelClicked = true;
    s.ResetDraw();
    EXPECT_FALSE(changed);
    EXPECT_FALSE(s.labelClicked);

    UIFormAnimationTimeline t(0, 1, 0.5);
    t.timeline.state = UITimelineDragging;
    t.ResetDraw();
    EXPECT_EQ(t.timeline.state, UITimelineIdle);
}

TEST(UiFormSliders, NaturalSizes)
{
    UiHarness ui;
    ui.Frame({}, [&] {
        float value = 0.0f;
        bool disabled = false, changed = false;
        UIFormSlider slider(value, disabled, changed, {0, 1});
        slider.paddingTopText = "2";
        // Lying flat, the slider asks for no length and a thickness of 12, plus 2 of top padding.
        // Upright, the 12 moves to the width and the height is the padding alone.
        EXPECT_EQ(slider.GetAutoDim(), glm::vec2(0, 14));
        slider.orientation = 0;
        EXPECT_EQ(slider.GetAutoDim(), glm::vec2(12, 2));

        UIForm form("f", UIFormTopToBottom, 0);
        UIFormAnimationTimeline* t = AddAnimationTimeline(form, 0, 2, 1);
        EXPECT_EQ(t->timeline.rangeEnd, 2.0);
        EXPECT_EQ(t->GetAutoDim(), glm::vec2(8, 10));
        // Showing the end label adds its width to the 8 and lets a tall text raise the height
        // above 10. The text measured is LabelFunc's answer for rangeEnd, here "2s".
        t->timeline.hideEndLabel = false;
        t->timeline.LabelFunc = [](double v) { return std::to_string(int(v)) + "s"; };
        const glm::vec2 label = UIGetTextDim("2s", 0, 1.0f);
        EXPECT_EQ(t->GetAutoDim(), glm::vec2(8 + label.x, std::max(10.0f, label.y)));
    });
}

} // namespace
