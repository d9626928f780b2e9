// The form combo box: list geometry under and above the box, keys, picking
// with a press, and the one open list of the UI.
#include <gtest/gtest.h>

#include "ui/widgets/UICombo.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

std::vector<std::string> Options(int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("Option " + std::to_string(i));
    return v;
}

// Draws the box and then its list, as a root form does.
void DrawWithList(UiHarness& ui, UIFormComboBox& box, glm::vec2 at, const std::vector<UiEvent>& events = {})
{
    ui.Frame(events, [&] {
        // The size must be set before Draw. The list is drawn after the box in the same frame, so
        // a press that opens it shows it at once.
        box.UpdateDim(100, 20);
        box.Draw(at.x, at.y, false);
        if (box.GetOverlayState())
            box.DrawOverlay(at.x, at.y);
    });
}

TEST(UiFormCombo, ListOpensUnderTheBoxOrAboveIt)
{
    struct Case {
        int options;
        glm::vec2 at;
        // Rows are 20 high and the list overlaps the box by one pixel: 3 rows span 19 to 19 + 60 =
        // 79. Ten rows would need 200 but stop at 150, hence 169. At y = 560 the list would reach
        // 639, past the display, so it ends at 559 and starts at 559 - 60 = 499.
        ImRect list;
    } cases[] = {
        {3, {0, 0}, {0, 19, 100, 79}},
        {10, {0, 0}, {0, 19, 100, 169}},
        {3, {0, 560}, {0, 499, 100, 559}}, // near the bottom of the 600-pixel display: ends above the box
        {0, {0, 0}, {0, 19, 100, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options * 1000 + int(c.at.y));
        UiHarness ui;
        std::vector<std::string> options = Options(c.options);
        UIFormComboBox box("combo", options);
        DrawWithList(ui, box, c.at, PressAt({c.at.x + 10, c.at.y + 10}));
        EXPECT_TRUE(box.clicked);
        EXPECT_TRUE(box.focus);
        // A box without options still opens, with a list of zero height.
        ASSERT_TRUE(box.GetOverlayState());
        const std::vector<ImRect> rects = box.GetOverlayRects();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].Min.y, c.list.Min.y);
        EXPECT_EQ(rects[0].Max.y, c.list.Max.y);
        EXPECT_EQ(rects[0].Max.x, c.list.Max.x);
    }
}

TEST(UiFormCombo, LongListsScrollWithNarrowerRows)
{
    UiHarness ui;
    std::vector<std::string> options = Options(10);
    UIFormComboBox box("long", options);
    DrawWithList(ui, box, {0, 0}, PressAt({10, 10}));
    // The press that opened the list is released first, so the next frame tests plain hovering.
    DrawWithList(ui, box, {0, 0}, Release());
    // The highlight of a row under the mouse stops 10 pixels short of the list's edge.
    ui.Frame({UiEvent::Move(10, 30)}, [&] {
        box.Draw(0, 0, false);
        const Drawn d = Capture([&] { box.DrawOverlay(0, 0); });
        // The list starts at y = 19, so y = 30 is 11 pixels into it, within the first 20-pixel
        // row.
        EXPECT_EQ(box.hover, 0);
        EXPECT_FLOAT_EQ(ColourBounds(d, 0x2EAADC).Max.x, 90.0f);
    });
}

// On a closed box the arrows change the selection itself. On an open one they move hover, and the
// selection waits for Enter. Both stop at the ends of the list.
TEST(UiFormCombo, ArrowKeysMoveTheSelectionOrTheHighlight)
{
    std::vector<std::string> options = Options(3);
    UIFormComboBox box("keys", options);
    box.box.selected = 2;
    box.ArrowKeyFocus(UIFormKeyDown);
    EXPECT_EQ(box.box.selected, 2);
    // An arrow key gives the box focus even when the selection can't move.
    EXPECT_TRUE(box.focus);
    box.box.selected = 0;
    box.ArrowKeyFocus(UIFormKeyUp);
    EXPECT_EQ(box.box.selected, 0);
    box.ArrowKeyFocus(UIFormKeyDown);
    EXPECT_EQ(box.box.selected, 1);
    EXPECT_EQ(box.ArrowKeyFocus(UIFormKeyLeft), true); // other keys change nothing
    EXPECT_EQ(box.box.selected, 1);

    UiHarness ui;
    EXPECT_TRUE(box.EnterKeyFocus()); // opens at the next Draw
    DrawWithList(ui, box, {0, 0});
    EXPECT_EQ(UIComboGetFocusedName(), "keys");
    // Nothing is highlighted just after opening, so the first Down lands on row 0. Three more
    // would reach 3 but stop at 2, the last row.
    box.ArrowKeyFocus(UIFormKeyDown);
    EXPECT_EQ(box.hover, 0);
    box.ArrowKeyFocus(UIFormKeyDown);
    box.ArrowKeyFocus(UIFormKeyDown);
    box.ArrowKeyFocus(UIFormKeyDown);
    EXPECT_EQ(box.hover, 2);
    // Picking by key closes the list but keeps the focus, unlike picking with the mouse, which
    // drops it.
    box.EnterKeyFocus(); // takes the highlighted row
    EXPECT_EQ(box.box.selected, 2);
    EXPECT_FALSE(box.box.open);
    EXPECT_TRUE(box.focus);
}

TEST(UiFormCombo, TheHighlightScrollsIntoView)
{
    UiHarness ui;
    std::vector<std::string> options = Options(10);
    UIFormComboBox box("scroll", options);
    // The mouse stays on the box, above the list's top at 19, so it highlights no row and the keys
    // alone decide hover.
    DrawWithList(ui, box, {0, 0}, PressAt({10, 10}));
    for (int i = 0; i < 10; ++i)
        box.ArrowKeyFocus(UIFormKeyDown);
    EXPECT_EQ(box.hover, 9);
    // listScroll is a fraction of the overflow: 10 rows of 20 in a view of 150 overflow by 50, and
    // showing row 9 in full takes all 50, thus 1. The key handler sets it directly, as no frame is
    // drawn in between.
    EXPECT_NEAR(UILibCTX->listScroll, 1.0f, 1e-5);
    for (int i = 0; i < 9; ++i)
        box.ArrowKeyFocus(UIFormKeyUp);
    EXPECT_NEAR(UILibCTX->listScroll, 0.0f, 1e-5);
}

TEST(UiFormCombo, OnlyARowUnderAPressThatBeginsThereIsPicked)
{
    UiHarness ui;
    std::vector<std::string> options = Options(3);
    UIFormComboBox box("pick", options);
    DrawWithList(ui, box, {0, 0}, PressAt({10, 10}));
    // Without this release the press that opened the list would still be held, and moving onto a
    // row must not pick it.
    DrawWithList(ui, box, {0, 0}, Release());
    DrawWithList(ui, box, {0, 0}, {UiEvent::Move(10, 30), UiEvent::ButtonDown()}); // row 0 pressed...
    EXPECT_EQ(box.box.selected, 0);
    // The pick happens on the press, not the release, and closes the list together with the focus.
    EXPECT_FALSE(box.focus);
    EXPECT_FALSE(box.GetOverlayState());

    DrawWithList(ui, box, {0, 0}, Release());
    DrawWithList(ui, box, {0, 0}, PressAt({10, 10})); // open again
    DrawWithList(ui, box, {0, 0}, Release());
    DrawWithList(ui, box, {0, 0}, {UiEvent::Move(300, 300), UiEvent::ButtonDown()}); // pressed outside: closes
    EXPECT_FALSE(box.focus);
    // The name of the open combo is shared by the whole UI and becomes empty when its list closes.
    EXPECT_EQ(UIComboGetFocusedName(), "");
}

TEST(UiFormCombo, OpeningASecondBoxClosesTheFirst)
{
    UiHarness ui;
    std::vector<std::string> options = Options(3);
    UIFormComboBox first("first", options), second("second", options);
    DrawWithList(ui, first, {0, 0}, PressAt({10, 10}));
    EXPECT_TRUE(first.box.open);
    ui.Frame(Release(), [] {});
    // The first box is not drawn in this frame, so it must be closed by the opening of the second,
    // not by its own Draw.
    ui.Frame(PressAt({210, 10}), [&] {
        second.UpdateDim(100, 20);
        second.Draw(200, 0, false);
    });
    EXPECT_FALSE(first.box.open);
    EXPECT_EQ(UIComboGetFocusedName(), "second");
    EXPECT_TRUE(first.GetOverlayRects().empty());
}

TEST(UiFormCombo, LockedBoxesOnlyReportClicks)
{
    UiHarness ui;
    std::vector<std::string> options = Options(3);
    UIFormComboBox box("locked", options);
    // A locked box still gives its one-frame click pulse, but refuses focus from the mouse and
    // from SetFocus alike, so its list can't open.
    box.locked = true;
    DrawWithList(ui, box, {0, 0}, PressAt({10, 10}));
    EXPECT_TRUE(box.clicked);
    EXPECT_FALSE(box.focus);
    EXPECT_FALSE(box.box.open);
    DrawWithList(ui, box, {0, 0});
    EXPECT_FALSE(box.clicked);
    EXPECT_FALSE(box.SetFocus(true, 1, false));
}

TEST(UiFormCombo, DestroyingAnOpenBoxClosesTheList)
{
    UiHarness ui;
    std::vector<std::string> options = Options(3);
    {
        UIFormComboBox box("gone", options);
        DrawWithList(ui, box, {0, 0}, PressAt({10, 10}));
        // The context holds a raw pointer into the box. Unless the destructor clears it, the
        // pointer would dangle once this scope ends.
        EXPECT_EQ(UILibCTX->focusedCombo, &box.box);
    }
    EXPECT_EQ(UILibCTX->focusedCombo, nullptr);
    EXPECT_EQ(UILibCTX->comboMode, 0);
}

} // namespace
