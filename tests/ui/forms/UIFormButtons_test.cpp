// Buttons, toggle buttons and check boxes: one-frame click pulses, looks
// under an overlay, selection flips, segments and the check box's focus.
#include <gtest/gtest.h>

#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormItemsSupport.h"
#include "ui/draw/UILibText.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

// mouseState takes three values here: 0 is idle, 1 is hovered and 2 is pressed, whether or not
// that press counts as a click. clicked is the caller's own bool, which the button rewrites as it
// is drawn.
TEST(UiFormButtons, ClickIsAOneFramePulseOfAPressThatStartsInside)
{
    UiHarness ui;
    bool clicked = false;
    UIFormButton button(clicked);
    DrawItem(ui, button, {50, 20}, PressAt({10, 10}));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(button.mouseState, 2);
    // Without events the mouse stays down at (10, 10), so state 2 persists while the click flag
    // falls again.
    DrawItem(ui, button, {50, 20}); // held
    EXPECT_FALSE(clicked);
    EXPECT_EQ(button.mouseState, 2);
    DrawItem(ui, button, {50, 20}, Release());
    EXPECT_EQ(button.mouseState, 1);

    // A press that starts outside and slides on shows the pressed look only.
    DrawItem(ui, button, {50, 20}, PressAt({80, 10}));
    // The press began at x = 80, past the 50-pixel button. Code that reacts to a click must read
    // clicked, because state 2 turns up here without one.
    DrawItem(ui, button, {50, 20}, {UiEvent::Move(10, 10)});
    EXPECT_FALSE(clicked);
    EXPECT_EQ(button.mouseState, 2);

    // Set by hand to show that ResetDraw clears the caller's flag, so no stale click stays behind.
    // The state also drops to 0, although the mouse is still held over the button.
    clicked = true;
    button.ResetDraw();
    EXPECT_FALSE(clicked);
    EXPECT_EQ(button.mouseState, 0);
}

TEST(UiFormButtons, UnderAnOverlayOnlySomeButtonsShowTheirHover)
{
    struct Case {
        const char* name;
        std::function<UIFormButton*(bool&)> make;
        // The press at (10, 10) lies over the button. While blocked, plain and selectable buttons
        // ignore it and stay at 0, but text and image buttons still follow the mouse and reach 2.
        int blockedState; // mouseState over the button while blocked
    } cases[] = {
        {"plain", [](bool& c) { return new UIFormButton(c); }, 0},
        {"selectable", [](bool& c) { return new UIFormSelButton(c); }, 0},
        {"text", [](bool& c) { return new UIFormTextButton(c, "Go"); }, 2},
        {"image", [](bool& c) { return new UIFormImageButton(c, 1, {10, 10}, {0, 0, 0, 0}); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The press leaves the mouse button down, so the next case needs a new harness for its own
        // press to be a fresh one.
        UiHarness ui;
        bool clicked = false;
        // make hands over ownership. b is declared after clicked and so is destroyed first, which
        // keeps the bool alive for as long as the button refers to it.
        std::unique_ptr<UIFormButton> b(c.make(clicked));
        DrawItem(ui, *b, {50, 20}, PressAt({10, 10}), true);
        EXPECT_FALSE(clicked);
        EXPECT_EQ(b->mouseState, c.blockedState);
    }
}

TEST(UiFormButtons, NullButtonAndHighlight)
{
    UiHarness ui;
    bool clicked = false;
    UIFormButton button(clicked);
    // A negative outline width without a fill leads to DrawNullButton. A left padding of 5 in a
    // width of 50 gives it the span 5 to 50.
    button.format.outlineWidth = -1.0f;
    std::vector<ImRect> nulls;
    button.DrawNullButton = [&](ImRect r) { nulls.push_back(r); };
    button.paddingLeftText = "5";
    DrawItem(ui, button, {50, 20});
    ASSERT_EQ(nulls.size(), 1u);
    EXPECT_EQ(nulls[0].Min.x, 5.0f);
    EXPECT_EQ(nulls[0].Max.x, 50.0f);

    button.format.outlineWidth = 0.0f; // no fill, no outline, yet no null button either
    EXPECT_EQ(DrawItem(ui, button, {50, 21}).v.size(), 0u);
    EXPECT_EQ(nulls.size(), 1u);

    button.format.fillColour = 0x112233;
    button.highlighted = true;
    // With the mouse away, the highlight grows the box by one pixel: left 5 - 1 = 4, bottom 22 + 1
    // = 23. Hovering takes that growth back.
    const ImRect grown = ColourBounds(DrawItem(ui, button, {50, 22}, {UiEvent::Move(200, 200)}), 0x112233);
    EXPECT_FLOAT_EQ(grown.Min.x, 4.0f);
    EXPECT_FLOAT_EQ(grown.Max.y, 23.0f);
    const ImRect hovered = ColourBounds(DrawItem(ui, button, {50, 22}, {UiEvent::Move(20, 10)}), 0x112233);
    EXPECT_FLOAT_EQ(hovered.Min.x, 5.0f);
    EXPECT_FLOAT_EQ(hovered.Max.y, 22.0f);
}

TEST(UiFormButtons, SelectableButtonsFlipAtEveryClick)
{
    UiHarness ui;
    bool clicked = false;
    UIFormSelTextButton button(clicked, "Pick");
    button.selectedFormat.fillColour = 0x00AA00;
    button.selectedFormat.fillAlpha = 1.0f;
    DrawItem(ui, button, {50, 20}, PressAt({10, 10}));
    // The flip happens in the frame of the press, before any release.
    EXPECT_TRUE(button.selected);
    DrawItem(ui, button, {50, 20}, Release());
    // The mouse still rests at (10, 10), so the selected fill must show on a hovered button too.
    EXPECT_TRUE(Drew(DrawItem(ui, button, {50, 20}), 0x00AA00));
    DrawItem(ui, button, {50, 20}, PressAt({10, 10}));
    DrawItem(ui, button, {50, 20}, Release());
    EXPECT_FALSE(button.selected);
    EXPECT_FALSE(Drew(DrawItem(ui, button, {50, 20}), 0x00AA00));
}

TEST(UiFormButtons, TextButtonNaturalSizeCountsTheWidestUnderline)
{
    UiHarness ui;
    ui.Frame({}, [&] {
        bool clicked = false;
        UIFormTextButton b(clicked, "Label");
        const glm::vec2 text = UIGetTextDim("Label", 0, 1.0f);
        EXPECT_EQ(b.GetAutoDim(), text);
        // Just the hover look has an underline, yet the natural size makes room for it, so
        // hovering needs no new layout. A width of 2 adds 3 to the height and the top padding adds
        // 4.
        b.hoverFormat.underlineWidth = 2.0f;
        b.paddingTopText = "4";
        EXPECT_EQ(b.GetAutoDim(), glm::vec2(text.x, text.y + 3.0f + 4.0f));
    });
}

TEST(UiFormButtons, ToggleButtonsSelectTheSegmentPressed)
{
    UiHarness ui;
    // Starts away from 0 so that the reset by the constructor can be seen.
    int32_t selection = 2;
    bool changed = false;
    UIFormToggleButtons toggles(selection, changed, {"One", "Two", "Three"});
    EXPECT_EQ(selection, 0); // construction resets the caller's choice

    float widths[3];
    float total = 0.0f;
    // A segment is as wide as its label plus 24, and the segments touch: the sum below leaves no
    // room for gaps.
    ui.Frame({}, [&] {
        for (int i = 0; i < 3; ++i)
            widths[i] = UIGetTextWidth(toggles.labels[size_t(i)], 0, 1.0f) + 24.0f;
        total = toggles.GetAutoDim().x;
    });
    EXPECT_FLOAT_EQ(total, widths[0] + widths[1] + widths[2]);
    const float third = widths[0] + widths[1] + 5.0f; // inside the last segment
    DrawItem(ui, toggles, {300, 20}, PressAt({third, 10}));
    EXPECT_EQ(selection, 2);
    EXPECT_TRUE(changed);
    DrawItem(ui, toggles, {300, 20}, Release());
    EXPECT_FALSE(changed);
    // x = 5 lies in the first segment, so an unblocked press would have changed the selection to
    // 0.
    DrawItem(ui, toggles, {300, 20}, PressAt({5, 10}), true);
    EXPECT_EQ(selection, 2); // blocked
    changed = true;
    toggles.ResetDraw();
    EXPECT_FALSE(changed);
}

TEST(UiFormButtons, CheckBoxIsASquareOfTheShorterSide)
{
    UiHarness ui;
    bool checked = false;
    UIFormCheckBox box(checked);
    box.format.fillColour = 0x445566;
    // In an area of 40 x 20 the side is min(40, 20) = 20, and the square sits at the left.
    const ImRect r = ColourBounds(DrawItem(ui, box, {40, 20}), 0x445566);
    EXPECT_FLOAT_EQ(r.GetWidth(), 20.0f);
    EXPECT_FLOAT_EQ(r.GetHeight(), 20.0f);
    EXPECT_EQ(box.GetAutoDim(), glm::vec2(15, 15));

    DrawItem(ui, box, {40, 20}, PressAt({30, 10})); // beside the square: nothing
    EXPECT_FALSE(checked);
    // Ends the press that missed, so that the next one can start inside the square.
    DrawItem(ui, box, {40, 20}, Release());
    const Drawn ticked = DrawItem(ui, box, {40, 20}, PressAt({10, 10}));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Drew(ticked, 0x228BC5));
}

TEST(UiFormButtons, CheckBoxFocusFromEnterEndsAtAPressElsewhere)
{
    UiHarness ui;
    bool checked = false;
    UIFormCheckBox box(checked);
    EXPECT_TRUE(box.SetFocus(true, 1, false));
    // Enter ticks the box without the mouse, and the focus stays: the next frame still draws its
    // outline.
    EXPECT_TRUE(box.EnterKeyFocus());
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Drew(DrawItem(ui, box, {20, 20}), 0x2BA9E0)); // the focus outline
    DrawItem(ui, box, {20, 20}, PressAt({100, 100}));
    EXPECT_FALSE(box.GetFocus());
    EXPECT_FALSE(Drew(DrawItem(ui, box, {20, 20}, Release()), 0x2BA9E0));
    // The kind is reported even when the box has no focus.
    EXPECT_EQ(box.GetFocusType(), UIFormKindCheckBox);
}

} // namespace
