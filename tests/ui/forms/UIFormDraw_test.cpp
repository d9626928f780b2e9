// Form drawing: placement in the four directions, gaps of hidden and
// collapsed items, the scroll bar and the wheel, and overlays drawn last that
// take the mouse from the items beneath them.
#include <cfloat>

#include <gtest/gtest.h>

#include "ui/support/DrawCapture.h"
#include "ui/context/UIColor.h"
#include "ui/forms/UIFormProbeItem.h"
#include "ui/forms/UILibForm.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::ProbeItem;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

ProbeItem* AddProbe(UIForm& form, const char* height, glm::vec2 natural = {40, 20})
{
    auto* p = new ProbeItem(natural);
    p->heightText = height;
    form.AddCustomItem(p);
    return p;
}

// Bounds of the vertices drawn in one opaque colour; inverted when none.
ImRect BoundsOf(const Drawn& d, int colour)
{
    ImRect r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const ImDrawVert& v : d.v)
        if (v.col == Cl(unsigned(colour)))
            r.Add(v.pos);
    return r;
}

// Draws the root form in one frame at (x, y), returning what it drew.
Drawn DrawFrame(UiHarness& ui, UIForm& form, glm::vec2 size, const std::vector<UiEvent>& events = {},
                bool blocked = false, glm::vec2 at = {0, 0})
{
    Drawn d;
    ui.Frame(events, [&] {
        NoAntiAliasing();
        form.UpdateDim(size.x, size.y);
        d = Capture([&] { form.Draw(at.x, at.y, blocked); });
    });
    return d;
}

// Top-left corner of a drawn item in window coordinates.
glm::vec2 Corner(const ProbeItem* p) { return p->lastOrigin + p->pos; }

TEST(UiFormDraw, ItemsFollowTheDirectionWithPaddingsAndMargins)
{
    struct Case {
        const char* name;
        int direction;
        std::vector<glm::vec2> corners; // of items 0 and 1 for a form at (10, 20)
    };
    // Form 200 x 100, paddings left 1, right 2, top 3, bottom 4; item 1 has margins of 5 all round.
    const Case cases[] = {
        {"top to bottom", UIFormTopToBottom, {{11, 23}, {16, 48}}},
        {"left to right", UIFormLeftToRight, {{11, 23}, {56, 28}}},
        {"bottom to top", UIFormBottomToTop, {{11, 96}, {16, 71}}},
        {"right to left", UIFormRightToLeft, {{168, 23}, {123, 28}}},
        {"any other value is right to left", 7, {{168, 23}, {123, 28}}},
    };
    for (const Case& c : cases) {
        UiHarness ui;
        UIForm form("", c.direction, 0);
        form.paddingLeftText = "1";
        form.paddingRightText = "2";
        form.paddingTopText = "3";
        form.paddingBottomText = "4";
        ProbeItem* a = AddProbe(form, "20");
        ProbeItem* b = AddProbe(form, "20");
        a->widthText = b->widthText = "40";
        b->marginLeftText = b->marginRightText = b->marginTopText = b->marginBottomText = "5";
        DrawFrame(ui, form, {200, 100}, {}, false, {10, 20});
        EXPECT_EQ(Corner(a), c.corners[0]) << c.name;
        EXPECT_EQ(Corner(b), c.corners[1]) << c.name;
        EXPECT_EQ(a->lastOrigin, glm::vec2(10, 20)) << c.name << ": no offset without overflow";
    }
}

TEST(UiFormDraw, HiddenItemsKeepTheirGapAndCollapsedOnesLeaveNone)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* hidden = AddProbe(form, "20");
    hidden->visible = false;
    ProbeItem* folded = AddProbe(form, "30");
    folded->collapse = true;
    ProbeItem* shown = AddProbe(form, "20");
    DrawFrame(ui, form, {100, 100});
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(hidden->resets, 1);
    EXPECT_EQ(folded->draws, 0);
    EXPECT_EQ(folded->resets, 1);
    EXPECT_EQ(shown->draws, 1);
    EXPECT_FLOAT_EQ(Corner(shown).y, 20) << "after the hidden item's gap only";
}

TEST(UiFormDraw, PlacedItemsThatOverlapContinueAfterTheLowerOne)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* a = AddProbe(form, "40");
    a->posYText = "10";
    ProbeItem* b = AddProbe(form, "10");
    b->posYText = "20"; // inside a: ends at 30, a ends at 50
    ProbeItem* next = AddProbe(form, "10");
    DrawFrame(ui, form, {100, 200});
    EXPECT_FLOAT_EQ(Corner(a).y, 10);
    EXPECT_FLOAT_EQ(Corner(b).y, 20);
    EXPECT_FLOAT_EQ(Corner(next).y, 50);
}

TEST(UiFormDraw, TheScrollBarShowsOnlyForARealOverflow)
{
    struct Case {
        const char* content;
        bool bar;
    };
    const Case cases[] = {{"100.0005", false}, {"100.002", true}, {"150", true}, {"60", false}};
    for (const Case& c : cases) {
        UiHarness ui;
        UIForm form("", UIFormTopToBottom, 0);
        form.scroller.trackColor = 0x123456;
        ProbeItem* p = AddProbe(form, c.content);
        const Drawn d = DrawFrame(ui, form, {80, 100}, {}, false, {5, 0});
        const ImRect track = BoundsOf(d, 0x123456);
        if (!c.bar) {
            EXPECT_GT(track.Min.x, track.Max.x) << c.content << ": no bar drawn";
            continue;
        }
        EXPECT_FLOAT_EQ(track.Min.x, 75) << c.content;
        EXPECT_FLOAT_EQ(track.Max.x, 85) << c.content;
        EXPECT_FLOAT_EQ(track.Min.y, 0) << c.content;
        EXPECT_FLOAT_EQ(track.Max.y, 100) << c.content;
        // At the end the items move up by the whole overflow.
        form.scroll = 1;
        DrawFrame(ui, form, {80, 100}, {}, false, {5, 0});
        EXPECT_NEAR(Corner(p).y, 100 - p->dim.y, 1e-4) << c.content;
    }
}

TEST(UiFormDraw, BottomToTopShowsTheFirstItemsAtTheEnd)
{
    UiHarness ui;
    UIForm form("", UIFormBottomToTop, 0);
    std::vector<ProbeItem*> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(AddProbe(form, "40"));
    form.scroll = 1;
    DrawFrame(ui, form, {100, 100});
    EXPECT_FLOAT_EQ(Corner(rows[0]).y, 60) << "the first item at the bottom";
    EXPECT_FLOAT_EQ(Corner(rows[1]).y, 20);
    EXPECT_EQ(rows[4]->draws, 0) << "outside the view";
    EXPECT_EQ(rows[4]->resets, 1);
    form.scroll = 0;
    DrawFrame(ui, form, {100, 100});
    EXPECT_FLOAT_EQ(Corner(rows[4]).y, 0) << "scroll 0 shows the last items";
}

TEST(UiFormDraw, BackgroundAndBorder)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    form.pos = {4, 6};
    form.bgColour = 0x00FF00;
    form.borderWidth = 2;
    form.borderColour = 0x0000FF;
    const Drawn d = DrawFrame(ui, form, {50, 30}, {}, false, {10, 10});
    const ImRect bg = BoundsOf(d, 0x00FF00);
    EXPECT_EQ(tarvo::test::V(bg.Min), glm::vec2(14, 16));
    EXPECT_EQ(tarvo::test::V(bg.Max), glm::vec2(64, 46));
    EXPECT_FALSE(BoundsOf(d, 0x0000FF).Min.x > BoundsOf(d, 0x0000FF).Max.x) << "border drawn";

    form.bgColour = -1;
    form.borderColour = -1;
    const Drawn none = DrawFrame(ui, form, {50, 30}, {}, false, {10, 10});
    EXPECT_TRUE(none.v.empty());
}

TEST(UiFormDraw, TheScrollBarTakesTheMouseFromTheItems)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* p = AddProbe(form, "300");
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(50, 50)});
    EXPECT_FALSE(p->lastBlocked);
    EXPECT_FALSE(form.hovered == false) << "the mouse is over the form";
    // A press on the bar blocks the items in the same frame and while the bar reports a state.
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(95, 10), UiEvent::ButtonDown()});
    EXPECT_TRUE(p->lastBlocked);
    EXPECT_GT(form.scrollerState, 0);
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(95, 40)});
    EXPECT_TRUE(p->lastBlocked);
    DrawFrame(ui, form, {100, 100}, {UiEvent::ButtonUp()});
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(50, 50)});
    DrawFrame(ui, form, {100, 100});
    EXPECT_EQ(form.scrollerState, 0);
    EXPECT_FALSE(p->lastBlocked);
}

TEST(UiFormDraw, TheWheelScrollsAlongTheFlowOnly)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    AddProbe(form, "300");
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(50, 50)});
    form.scroll = 0.5f;
    // One step down: 10 px x 3 of an overflow of 200.
    DrawFrame(ui, form, {100, 100}, {UiEvent::Scroll(-1)});
    EXPECT_FLOAT_EQ(form.scroll, 0.5f + 30.0f / 200.0f);
    EXPECT_EQ(ui.Context()->input.wheel, 0.0f) << "the root form takes the wheel";
    // Shift+wheel over a vertical form is taken but moves nothing.
    ui.Context()->input.shiftDown = true;
    EXPECT_TRUE(form.ScrollChange(0, 0, 1));
    EXPECT_FLOAT_EQ(form.scroll, 0.65f);
    ui.Context()->input.shiftDown = false;
    // Outside the form the wheel is not taken.
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(150, 50), UiEvent::Scroll(1)});
    EXPECT_FLOAT_EQ(form.scroll, 0.65f);
    // Far past the start it stops at 0.
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(50, 50), UiEvent::Scroll(20)});
    EXPECT_FLOAT_EQ(form.scroll, 0.0f);
}

TEST(UiFormDraw, AHorizontalChildTakesThePlainWheelWithoutScrolling)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    AddProbe(form, "300");
    UIForm* strip = form.AddForm(UIFormLeftToRight);
    strip->scrollable = true;
    strip->heightText = "50";
    auto* wide = new ProbeItem({400, 10});
    strip->AddCustomItem(wide);
    // Scrolled to the end the strip (300..350 of the content) shows at 50..100.
    form.scroll = 1.0f;
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(50, 75)});
    ASSERT_FLOAT_EQ(Corner(wide).y, 50);

    // The plain wheel over the strip is taken by it, and neither form moves.
    DrawFrame(ui, form, {100, 100}, {UiEvent::Scroll(1)});
    EXPECT_FLOAT_EQ(form.scroll, 1.0f);
    EXPECT_FLOAT_EQ(strip->scroll, 0.0f);
    // Shift+wheel scrolls the strip: 30 px of its overflow of 300.
    ui.Context()->input.shiftDown = true;
    DrawFrame(ui, form, {100, 100}, {UiEvent::Scroll(-1)});
    ui.Context()->input.shiftDown = false;
    EXPECT_FLOAT_EQ(strip->scroll, 0.1f);
    EXPECT_FLOAT_EQ(form.scroll, 1.0f);
    // Off the wheel list, the strip leaves the wheel to the outer form.
    form.wheelItems.clear();
    DrawFrame(ui, form, {100, 100}, {UiEvent::Scroll(1)});
    EXPECT_FLOAT_EQ(form.scroll, 1.0f - 30.0f / 250.0f);
}

TEST(UiFormDraw, OverlaysAreDrawnLastAndTakeTheMouse)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    UIForm* nested = form.AddForm(UIFormTopToBottom);
    auto* combo = new ProbeItem({40, 20});
    combo->acceptsFocus = true;
    nested->AddCustomItem(combo);
    ProbeItem* below = AddProbe(form, "100");
    ASSERT_TRUE(form.SetFocus(true, 1, false));

    combo->overlayOpen = true;
    combo->overlay = {ImRect(0, 30, 100, 80)};
    DrawFrame(ui, form, {200, 200}, {UiEvent::Move(50, 50)});
    EXPECT_EQ(nested->overlayIndex, 0);
    ASSERT_EQ(form.overlayItems, (std::vector<int32_t>{0}));
    EXPECT_EQ(tarvo::test::V(form.overlayRects[0].Max), glm::vec2(100, 80));
    EXPECT_EQ(combo->overlayDraws, 1);
    EXPECT_TRUE(form.OverlayHit());
    EXPECT_TRUE(nested->OverlayHit());

    // A click inside the overlay does not reach the item beneath it.
    DrawFrame(ui, form, {200, 200}, {UiEvent::ButtonDown()});
    EXPECT_TRUE(below->lastBlocked);
    EXPECT_TRUE(combo->lastBlocked);
    EXPECT_FALSE(form.hovered);
    EXPECT_EQ(combo->overlayDraws, 2);
    // Outside it the items have the mouse again.
    DrawFrame(ui, form, {200, 200}, {UiEvent::Move(150, 150), UiEvent::ButtonUp()});
    EXPECT_FALSE(below->lastBlocked);
    EXPECT_FALSE(form.OverlayHit());

    // The combo loses focus: its overlay is drawn once more, then forgotten.
    combo->acceptsFocus = false;
    DrawFrame(ui, form, {200, 200});
    EXPECT_EQ(combo->overlayDraws, 4);
    EXPECT_TRUE(form.overlayItems.empty());
    EXPECT_TRUE(form.overlayRects.empty());
}

TEST(UiFormDraw, ABlockedRootStillHandlesKeysAndClosedOverlaysButNotTheWheel)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    UIForm* nested = form.AddForm(UIFormTopToBottom);
    auto* combo = new ProbeItem({40, 20});
    combo->acceptsFocus = true;
    combo->overlayOpen = true;
    combo->overlay = {ImRect(0, 0, 10, 10)};
    nested->AddCustomItem(combo);
    ProbeItem* other = AddProbe(form, "300");
    other->acceptsFocus = true;
    ASSERT_TRUE(form.SetFocus(true, 1, false));
    DrawFrame(ui, form, {100, 100}, {UiEvent::Move(50, 50)});
    ASSERT_EQ(form.overlayItems.size(), 1u);

    combo->overlayOpen = false;
    DrawFrame(ui, form, {100, 100}, {UiEvent::KeyDown(UIFormKeyTab), UiEvent::Scroll(-1)}, true);
    EXPECT_EQ(form.focusIndex, 1) << "Tab moved on";
    EXPECT_TRUE(form.overlayItems.empty());
    EXPECT_EQ(form.scroll, 0.0f);
    EXPECT_EQ(ui.Context()->input.wheel, -1.0f) << "the wheel is left for others";
    EXPECT_TRUE(other->lastBlocked);
}

TEST(UiFormDraw, ANestedFormClipsWithoutABarAndPassesTheWheelOn)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    UIForm* nested = form.AddForm(UIFormTopToBottom);
    nested->heightText = "50";
    ProbeItem* tall = AddProbe(*nested, "200");
    nested->scroller.trackColor = 0x654321;
    const Drawn d = DrawFrame(ui, form, {100, 100}, {UiEvent::Move(50, 25)});
    EXPECT_GT(BoundsOf(d, 0x654321).Min.x, BoundsOf(d, 0x654321).Max.x) << "no bar";
    EXPECT_EQ(tall->lastOrigin, glm::vec2(0, 0));
    EXPECT_FALSE(nested->ScrollChange(0, 0, 1));
    tall->wheelConsumes = true;
    EXPECT_TRUE(nested->ScrollChange(0, 0, 1));
    EXPECT_EQ(tall->wheelSteps, 1);
    EXPECT_EQ(tall->lastWheelOrigin, glm::vec2(0, 0));
    // The root hands the wheel to the nested form first.
    DrawFrame(ui, form, {100, 100}, {UiEvent::Scroll(-1)});
    EXPECT_EQ(tall->wheelSteps, 2);
}

TEST(UiFormDraw, ResettingAndAZeroSizeFormShowNothing)
{
    UiHarness ui;
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* shown = AddProbe(form, "20");
    ProbeItem* folded = AddProbe(form, "20");
    folded->collapse = true;
    form.ResetDraw();
    EXPECT_EQ(shown->resets, 1);
    EXPECT_EQ(folded->resets, 1) << "collapsed items are reset too";

    // Laid out at 100 x 100, then given no height: the items keep their
    // sizes, are placed and tested, and the clipped ones are reset.
    DrawFrame(ui, form, {100, 100});
    ASSERT_EQ(shown->draws, 1);
    form.bgColour = 0xFF0000;
    const Drawn d = DrawFrame(ui, form, {100, 0});
    EXPECT_EQ(shown->dim, glm::vec2(100, 20));
    EXPECT_EQ(shown->draws, 1);
    EXPECT_EQ(shown->resets, 2);
    EXPECT_FLOAT_EQ(BoundsOf(d, 0xFF0000).Max.y - BoundsOf(d, 0xFF0000).Min.y, 0.0f);
}

} // namespace
