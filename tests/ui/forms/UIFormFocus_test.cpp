// Form keyboard focus: Tab and Shift+Tab through flat and nested forms, the
// keys offered to the focused item, focus by click, reverting, and scrolling
// the focused item into view.
#include <cmath>

#include <gtest/gtest.h>

#include "ui/forms/UIFormProbeItem.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormMapInputs.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UILibForm.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::Focusable;
using tarvo::test::ProbeItem;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// A root form drawn every frame at (0, 0) in a 300 x 300 area.
struct Page {
    UiHarness ui;
    UIForm form{"page", UIFormTopToBottom, 0};
    glm::vec2 size{300.0f, 300.0f};

    void Frame(const std::vector<UiEvent>& events = {})
    {
        ui.Frame(events, [&] {
            form.UpdateDim(size.x, size.y);
            form.Draw(0, 0, false);
        });
    }
    // One press and release of a key, with Shift held or not; returns
    // whether the form flushed the key.
    bool Press(int key, bool shift = false)
    {
        ui.Context()->input.shiftDown = shift;
        Frame({UiEvent::KeyDown(key), UiEvent::KeyUp(key)});
        const bool flushed = ui.Context()->input.clearKeyEvents;
        Frame(); // lets the release through before the next press
        ui.Context()->input.shiftDown = false;
        return flushed;
    }
    // Focus the item at position i of the root form through the form.
    void FocusAt(int i)
    {
        form.SetFocus(false, 1, false);
        form.focusIndex = i;
        form.SetFocus(true, 1, false);
        Frame();
    }
};

ProbeItem* AddProbe(UIForm& form, bool accepts)
{
    auto* p = new ProbeItem({50, 20});
    p->acceptsFocus = accepts;
    form.AddCustomItem(p);
    return p;
}

TEST(UiFormFocus, TabMovesThroughTheItemsAndWraps)
{
    struct Case {
        const char* name;
        bool buttonAccepts;
        int start;
        bool shift;
        int expected;
    };
    const Case cases[] = {
        {"to a focusable button", true, 0, false, 1},
        {"over a button that refuses", false, 0, false, 2},
        {"from the last to the first", true, 2, false, 0},
        {"Shift+Tab from the first to the last", true, 0, true, 2},
        {"Shift+Tab back over a refusing button", false, 2, true, 0},
    };
    for (const Case& c : cases) {
        Page page;
        ProbeItem* items[] = {AddProbe(page.form, true), AddProbe(page.form, c.buttonAccepts),
                              AddProbe(page.form, true)};
        page.FocusAt(c.start);
        ASSERT_TRUE(items[c.start]->focused) << c.name;
        EXPECT_TRUE(page.Press(UIFormKeyTab, c.shift)) << c.name;
        EXPECT_EQ(page.form.focusIndex, c.expected) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(items[i]->focused, i == c.expected) << c.name << " item " << i;
        EXPECT_TRUE(page.form.GetFocus());
    }
}

// The Tab that moves the focus out of a one-line field is used up in its
// frame: the next field, drawn after the form read the key, never takes it
// as typed. A multi-line field keeps its Tab and the focus.
TEST(UiFormFocus, ATabThatMovesTheFocusReachesNoFieldAsTyped)
{
    struct Case {
        const char* name;
        int mode; // -1 the form's text field, else the text map field's mode
        bool moves;
        const char* firstAfter, *secondAfter;
    };
    const Case cases[] = {
        {"text fields", -1, true, "5", "0"},
        {"one-line text map fields", UITextMap::ModeSingleLine, true, "5", "0"},
        {"multi-line text map fields", UITextMap::ModeEdit, false, "5\t", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        std::string first = "5", second = "0";
        UIFormItem* fields[2] = {};
        for (int i = 0; i < 2; ++i) {
            std::string& text = i == 0 ? first : second;
            if (c.mode < 0)
                fields[i] = AddTextInput(page.form, text);
            else
                fields[i] = AddTextMapInput(page.form, text, UITextMap::ModeType(c.mode));
            fields[i]->heightText = "24";
        }
        page.FocusAt(0);
        ASSERT_EQ(page.form.focusIndex, 0);
        const auto shown = [&](int i) {
            return c.mode < 0 ? static_cast<UIFormTextInput*>(fields[i])->map.GetText()
                              : static_cast<UIFormTextMapInput*>(fields[i])->map.GetText();
        };
        if (c.mode >= 0)
            static_cast<UIFormTextMapInput*>(fields[0])->map.SetCarets({1}); // after the 5
        page.Press(UIFormKeyTab);
        page.Frame();
        EXPECT_EQ(page.form.focusIndex, c.moves ? 1 : 0);
        EXPECT_EQ(shown(0), c.firstAfter);
        EXPECT_EQ(shown(1), c.secondAfter) << "the field the focus reached";
        // Leaving the reached field writes what it shows.
        page.form.SetFocus(false, 1, false);
        page.Frame();
        EXPECT_EQ(second, "0");
        EXPECT_EQ(second.find('\t'), std::string::npos);
    }
}

TEST(UiFormFocus, TabEntersAndLeavesNestedForms)
{
    Page page;
    ProbeItem* a = AddProbe(page.form, true);
    UIForm* nested = page.form.AddForm(UIFormTopToBottom);
    ProbeItem* b = AddProbe(*nested, true);
    ProbeItem* c = AddProbe(*nested, true);
    ProbeItem* d = AddProbe(page.form, true);
    page.FocusAt(0);

    struct Step {
        bool shift;
        ProbeItem* expected;
        int rootIndex;
        int nestedIndex;
    };
    const Step steps[] = {
        {false, b, 1, 0}, {false, c, 1, 1}, {false, d, 2, -1}, {true, c, 1, 1}, {true, b, 1, 0}, {true, a, 0, -1},
    };
    int n = 0;
    for (const Step& s : steps) {
        page.Press(UIFormKeyTab, s.shift);
        for (ProbeItem* p : {a, b, c, d})
            EXPECT_EQ(p->focused, p == s.expected) << "step " << n;
        EXPECT_EQ(page.form.focusIndex, s.rootIndex) << "step " << n;
        EXPECT_EQ(nested->focusIndex, s.nestedIndex) << "step " << n;
        ++n;
    }
}

TEST(UiFormFocus, EnteringAFormPicksTheFirstOrLastFocusableItem)
{
    UIForm form("", UIFormTopToBottom, 0);
    AddProbe(form, false);
    ProbeItem* first = AddProbe(form, true);
    ProbeItem* last = AddProbe(form, true);
    AddProbe(form, false);
    EXPECT_TRUE(form.SetFocus(true, 1, false));
    EXPECT_EQ(form.focusIndex, 1);
    EXPECT_TRUE(first->focused);
    EXPECT_EQ(form.GetFocusType(), UIFormKindTextInput);
    EXPECT_FALSE(form.SetFocus(false, 1, false));
    EXPECT_FALSE(first->focused);
    EXPECT_EQ(form.GetFocusType(), -1);
    EXPECT_TRUE(form.SetFocus(true, -1, false));
    EXPECT_EQ(form.focusIndex, 2);
    EXPECT_TRUE(last->focused);

    UIForm empty("", UIFormTopToBottom, 0);
    EXPECT_FALSE(empty.SetFocus(true, 1, false));
    EXPECT_FALSE(empty.SetNextFocus(1, true));
    EXPECT_FALSE(empty.GetFocus());
}

TEST(UiFormFocus, CollapsedItemsTakeNoFocus)
{
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* folded = AddProbe(form, true);
    folded->collapse = true;
    ProbeItem* shown = AddProbe(form, true);
    ProbeItem* foldedLast = AddProbe(form, true);
    foldedLast->collapse = true;
    EXPECT_TRUE(form.SetFocus(true, 1, false));
    EXPECT_EQ(form.focusIndex, 1);
    EXPECT_TRUE(form.SetNextFocus(1, true));
    EXPECT_EQ(form.focusIndex, 1) << "wrapped back to the only shown item";
    EXPECT_TRUE(shown->focused);
    EXPECT_FALSE(folded->focused || foldedLast->focused);
}

TEST(UiFormFocus, AScanWhereEveryItemRefusesOffersEachOnceAndGivesUp)
{
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* items[] = {AddProbe(form, true), AddProbe(form, false), AddProbe(form, false)};
    ASSERT_TRUE(form.SetFocus(true, 1, false));
    items[0]->acceptsFocus = false;
    for (ProbeItem* p : items)
        p->focusOffers = 0;
    EXPECT_FALSE(form.SetNextFocus(1, true));
    EXPECT_FALSE(form.GetFocus());
    for (ProbeItem* p : items)
        EXPECT_EQ(p->focusOffers, 1);
    EXPECT_FALSE(items[0]->focused);

    // Without wrapping the walk stops at the end of the list.
    items[2]->acceptsFocus = true;
    ASSERT_TRUE(form.SetFocus(true, -1, false));
    EXPECT_EQ(form.focusIndex, 2);
    EXPECT_FALSE(form.SetNextFocus(1, false));
    EXPECT_EQ(form.focusIndex, -1);
}

TEST(UiFormFocus, EnterEscapeAndArrowsReachTheFocusedItem)
{
    struct Case {
        const char* name;
        int key;
        bool keepOnEnter;
        bool keepsFocus;
        bool toggled;
    };
    const Case cases[] = {
        {"Enter on a check box toggles and keeps focus", UIFormKeyEnter, true, true, true},
        {"keypad Enter the same", UIFormKeyPadEnter, true, true, true},
        {"Enter on a plain item drops focus", UIFormKeyEnter, false, false, false},
        {"Escape drops focus", UIFormKeyEscape, true, false, false},
        {"an arrow keeps focus", UIFormKeyDown, false, true, false},
        {"another arrow keeps focus", UIFormKeyLeft, false, true, false},
    };
    for (const Case& c : cases) {
        Page page;
        ProbeItem* box = AddProbe(page.form, true);
        box->keepOnEnter = c.keepOnEnter;
        AddProbe(page.form, true);
        page.FocusAt(0);
        EXPECT_TRUE(page.Press(c.key)) << c.name << ": the key is flushed";
        EXPECT_EQ(page.form.GetFocus(), c.keepsFocus) << c.name;
        EXPECT_EQ(box->focused, c.keepsFocus) << c.name;
        EXPECT_EQ(box->toggled, c.toggled) << c.name;
    }
}

TEST(UiFormFocus, KeysTheItemConsumesOrAFormWithoutFocusIgnores)
{
    Page page;
    ProbeItem* paragraph = AddProbe(page.form, true);
    paragraph->consumedKey = UIFormKeyEnter;
    ProbeItem* next = AddProbe(page.form, true);

    // Nothing focused: Tab does not enter the form, and the key is left alone.
    page.Frame();
    EXPECT_FALSE(page.Press(UIFormKeyTab));
    EXPECT_FALSE(page.form.GetFocus());

    page.FocusAt(0);
    EXPECT_FALSE(page.Press(UIFormKeyEnter)) << "a consumed key is the item's to flush";
    EXPECT_EQ(paragraph->keysConsumed, 1);
    EXPECT_TRUE(paragraph->focused);
    EXPECT_FALSE(next->focused);

    // An unhandled key changes nothing.
    EXPECT_FALSE(page.Press('A'));
    EXPECT_TRUE(paragraph->focused);
}

TEST(UiFormFocus, AClickedItemBecomesTheFocusedOne)
{
    Page page;
    ProbeItem* first = AddProbe(page.form, true);
    ProbeItem* second = AddProbe(page.form, true);
    second->takesFocusOnClick = true;
    page.FocusAt(0);
    // The second item sits at y 20..40 of the 300-wide form.
    page.Frame({UiEvent::Move(100, 30), UiEvent::ButtonDown()});
    EXPECT_EQ(page.form.focusIndex, 1);
    EXPECT_TRUE(second->focused);
    EXPECT_TRUE(first->focused) << "not told yet";
    page.Frame({UiEvent::ButtonUp()});
    EXPECT_FALSE(first->focused) << "told on the next frame that it lost focus";
    EXPECT_TRUE(second->focused);

    // A click on no item drops the focus.
    page.Frame({UiEvent::Move(100, 200), UiEvent::ButtonDown()});
    EXPECT_EQ(page.form.focusIndex, -1);
    EXPECT_FALSE(page.form.GetFocus());
}

TEST(UiFormFocus, RevertTwiceReturnsFocusToWhereItWas)
{
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* a = AddProbe(form, true);
    ProbeItem* b = AddProbe(form, true);
    form.SetFocus(true, 1, false); // a
    form.SetFocus(false, 1, false);
    form.focusIndex = -1;
    form.prevFocusIndex = 0;
    b->SetFocus(true, 1, false);
    form.focusIndex = 1;

    EXPECT_TRUE(form.RevertFocus());
    EXPECT_EQ(form.focusIndex, 0);
    EXPECT_EQ(form.prevFocusIndex, 1);
    EXPECT_TRUE(a->focused);
    EXPECT_FALSE(b->focused);
    EXPECT_TRUE(form.RevertFocus());
    EXPECT_EQ(form.focusIndex, 1);
    EXPECT_EQ(form.prevFocusIndex, 0);
    EXPECT_TRUE(b->focused);
    EXPECT_FALSE(a->focused);
    EXPECT_EQ(a->revertCalls + b->revertCalls, 2);
}

TEST(UiFormFocus, FocusedRectangleFollowsTheChain)
{
    UIForm form("", UIFormTopToBottom, 0);
    form.pos = {5, 7};
    form.paddingLeftText = "3";
    AddProbe(form, true);
    UIForm* nested = form.AddForm(UIFormTopToBottom);
    ProbeItem* inner = AddProbe(*nested, true);
    form.UpdateDim(100, 100);
    nested->pos = {3, 20};
    inner->pos = {0, 4};
    // No focus: the content rectangle.
    ImRect r = form.GetFocusedRect(10, 10);
    EXPECT_EQ(tarvo::test::V(r.Min), glm::vec2(18, 17));
    form.focusIndex = 1;
    nested->focusIndex = 0;
    r = form.GetFocusedRect(10, 10);
    EXPECT_EQ(tarvo::test::V(r.Min), glm::vec2(10 + 5 + 3, 10 + 7 + 20 + 4));
    EXPECT_EQ(r.Max.y - r.Min.y, inner->dim.y);
}

TEST(UiFormFocus, TabScrollsTheFocusedItemIntoView)
{
    Page page;
    page.size = {200, 100};
    std::vector<ProbeItem*> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(AddProbe(page.form, true));
        rows.back()->heightText = "30";
    }
    page.FocusAt(0);
    // Items 0..3 show at least partly (the view is 100 of 300); Tab to item 4 at 120..150.
    for (int i = 0; i < 3; ++i)
        page.Press(UIFormKeyTab);
    EXPECT_FLOAT_EQ(page.form.scroll, 0.0f) << "a partly visible item does not move the view";
    page.Press(UIFormKeyTab);
    ASSERT_EQ(page.form.focusIndex, 4);
    // Its bottom edge lines up with the content's bottom edge.
    EXPECT_FLOAT_EQ(page.form.scroll, 50.0f / 200.0f);
    EXPECT_FLOAT_EQ(rows[4]->lastOrigin.y + rows[4]->pos.y + rows[4]->dim.y, 100.0f);

    // Shift+Tab back: items 3 and 2 show, item 1 partly; item 0 lies wholly
    // above the view and its top edge comes to the content's top edge.
    for (int i = 0; i < 3; ++i)
        page.Press(UIFormKeyTab, true);
    EXPECT_FLOAT_EQ(page.form.scroll, 0.25f);
    page.Press(UIFormKeyTab, true);
    ASSERT_EQ(page.form.focusIndex, 0);
    EXPECT_FLOAT_EQ(page.form.scroll, 0.0f);
    EXPECT_FLOAT_EQ(rows[0]->lastOrigin.y + rows[0]->pos.y, 0.0f);

    // Wrapping backwards to the last item scrolls to the end, and forwards again to the start.
    page.Press(UIFormKeyTab, true);
    ASSERT_EQ(page.form.focusIndex, 9);
    EXPECT_FLOAT_EQ(page.form.scroll, 1.0f);
    page.Press(UIFormKeyTab);
    EXPECT_EQ(page.form.focusIndex, 0);
    EXPECT_FLOAT_EQ(page.form.scroll, 0.0f);
}

TEST(UiFormFocus, ScrollingToTheFocusedItemOfABottomUpForm)
{
    UIForm form("", UIFormBottomToTop, 0);
    std::vector<ProbeItem*> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(AddProbe(form, true));
        rows.back()->heightText = "30";
    }
    form.UpdateDim(200, 100);
    // Bottom to top with scroll 1: the first items show at the bottom.
    form.scroll = 1.0f;
    form.focusIndex = 5; // flow 150..180 from the bottom: above the view
    rows[5]->pos = {0, 100 - 150 - 30};
    form.ScrollToFocused();
    // Offset (1 - s) * 200 puts its top edge (y -80 + offset) at 0: s = 0.6.
    EXPECT_FLOAT_EQ(form.scroll, 0.6f);
}

TEST(UiFormFocus, TheFocusedItemIsBroughtToTheNearerEdgeInEveryDirection)
{
    struct Case {
        const char* name;
        int direction;
        float startScroll;
    };
    const Case cases[] = {
        {"top to bottom, item below", UIFormTopToBottom, 0.0f},
        {"top to bottom, item above", UIFormTopToBottom, 1.0f},
        {"left to right, item after", UIFormLeftToRight, 0.0f},
        {"left to right, item before", UIFormLeftToRight, 1.0f},
        {"bottom to top, item above", UIFormBottomToTop, 1.0f},
        {"bottom to top, item below", UIFormBottomToTop, 0.0f},
        {"right to left, item before", UIFormRightToLeft, 1.0f},
        {"right to left, item after", UIFormRightToLeft, 0.0f},
    };
    for (const Case& c : cases) {
        Page page;
        page.size = {100, 100};
        page.form.direction = c.direction;
        const bool horizontal = c.direction == UIFormLeftToRight || c.direction == UIFormRightToLeft;
        std::vector<ProbeItem*> rows;
        for (int i = 0; i < 10; ++i) {
            rows.push_back(AddProbe(page.form, true));
            (horizontal ? rows.back()->widthText : rows.back()->heightText) = "30";
        }
        page.form.scroll = c.startScroll;
        page.FocusAt(5); // flow 150..180 of 300: outside the view at either end
        auto span = [&] {
            const ProbeItem* p = rows[5];
            const float lo = horizontal ? p->lastOrigin.x + p->pos.x : p->lastOrigin.y + p->pos.y;
            return std::pair<float, float>{lo, lo + 30};
        };
        ASSERT_TRUE(span().second <= 0 || span().first >= 100) << c.name;
        page.form.ScrollToFocused();
        page.Frame();
        const auto [lo, hi] = span();
        EXPECT_NE(page.form.scroll, c.startScroll) << c.name;
        EXPECT_TRUE(std::abs(lo) < 1e-3f || std::abs(hi - 100) < 1e-3f) << c.name << ": " << lo << ".." << hi;
        EXPECT_GE(lo, -1e-3f) << c.name;
        EXPECT_LE(hi, 100 + 1e-3f) << c.name;
    }
}

} // namespace
