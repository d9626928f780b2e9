// Buttons, check boxes and scroll bars driven by scripted mouse input.
#include <gtest/gtest.h>

#include "support/TestEnv.h"
#include "ui/support/DrawCapture.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UILib.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using glm::vec2;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// Drives immediate-mode buttons, a check box and scroll bars with scripted mouse events, and
// checks the values they return and the vertices they draw. A harness frame takes a list of events
// and a lambda that calls the widgets; Capture wraps a call to collect its geometry. The mouse
// carries over from one frame to the next, so the step tables must run in order on one harness.
// Scroll bars keep position, drag flag and state in variables the caller owns, which the tests
// read back after the frame. Tests that count vertices turn anti-aliasing off first, so that a
// plain rectangle is exactly four.
const std::vector<int> kColors{0x000000, 0x111111, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC}; // text, border, idle, hover, pressed

TEST(UiButtons, ClickOnlyInThePressFrame)
{
    UiHarness ui;
    NoAntiAliasing();
    // Covers x from 10 up to but not including 60 and y from 10 up to but not including 30, so the
    // last two rows aim exactly at the excluded edges.
    const ImRect r(10, 10, 60, 30);
    struct Step {
        const char* name;
        std::vector<UiEvent> events;
        bool clicked;
        int fill;
        int corner;         // UIAddCornerButton's code, disabled
    };
    // A row without events still runs a frame: "held" proves that the click does not repeat while
    // the button stays down, and "released over the button" receives the release left over from
    // the row before.
    const Step steps[] = {
        {"away", {UiEvent::Move(200, 200)}, false, 0xAAAAAA, UIButtonIdle},
        {"hover", {UiEvent::Move(20, 20)}, false, 0xBBBBBB, UIButtonHovered},
        {"press", {UiEvent::ButtonDown()}, true, 0xCCCCCC, UIButtonHeld},
        {"held", {}, false, 0xCCCCCC, UIButtonHeld},
        {"release", {UiEvent::ButtonUp()}, false, 0xBBBBBB, UIButtonHovered},
        {"press started elsewhere", {UiEvent::Move(200, 200), UiEvent::ButtonDown()}, false, 0xAAAAAA, UIButtonIdle},
        // A release waits for the frame after the moves before it, which are seen held.
        {"moved over the button, held", {UiEvent::Move(20, 20), UiEvent::ButtonUp()}, false, 0xCCCCCC, UIButtonHeld},
        {"released over the button", {}, false, 0xBBBBBB, UIButtonHovered},
        {"right edge is outside", {UiEvent::Move(60, 20), UiEvent::ButtonDown()}, false, 0xAAAAAA, UIButtonIdle},
        {"bottom edge is outside", {UiEvent::ButtonUp(), UiEvent::Move(20, 30)}, false, 0xAAAAAA, UIButtonIdle},
    };
    for (const Step& s : steps) {
        bool clicked = true, disabledClicked = true, rectClicked = false;
        int corner = -1, enabledCorner = -1;
        Drawn d;
        ui.Frame(s.events, [&] {
            d = Capture([&] { clicked = UIAddButtonRoundRect(r, "", kColors, 4, 1, false); });
            disabledClicked = UIAddButtonRoundRect(r, "", kColors, 4, 1, true);
            rectClicked = UIAddButtonRect(r, "", kColors, 1, false, {0, 0.5f});
            corner = UIAddCornerButton(r, "", kColors, 4, 1, true, 0, "1111");
            enabledCorner = UIAddCornerButton(r, "", kColors, 4, 1, false, 0, "0101");
        });
        EXPECT_EQ(clicked, s.clicked) << s.name;
        EXPECT_EQ(rectClicked, s.clicked) << s.name;
        EXPECT_FALSE(disabledClicked) << s.name;
        EXPECT_EQ(corner, s.corner) << s.name;
        // The press row is where the two corner buttons differ: the enabled one answers
        // UIButtonClicked, the disabled one UIButtonHeld. In the other rows both give the same
        // code.
        EXPECT_EQ(enabledCorner, s.clicked ? UIButtonClicked : s.corner) << s.name;
        // Stops on an empty capture, since the next check reads the first vertex. The fill is
        // drawn first, so that vertex carries its colour.
        ASSERT_FALSE(d.v.empty());
        EXPECT_EQ(d.v[0].col, Cl(s.fill)) << s.name;
    }
}

// The window starts at x = 100, so the pointer at (20, 20) is on the button but outside the
// window. The round-rect and rect buttons ignore a press there, while the corner and shade buttons
// still take it, so swapping one kind for the other changes where clicks count.
TEST(UiButtons, ClipTestedButtonsIgnoreTheMouseOutsideTheWindow)
{
    UiHarness ui;
    ui.SetWindowPos({100, 0});
    const ImRect r(0, 0, 50, 50); // global, left of the window
    // The three flags start at the opposite of what is expected, so a call that never ran fails
    // its check.
    bool round = true, rect = true, shade = false;
    int corner = 0;
    ui.Frame({UiEvent::Move(20, 20), UiEvent::ButtonDown()}, [&] {
        round = UIAddButtonRoundRect(r, "x", kColors, 4, 1, false);
        rect = UIAddButtonRect(r, "x", kColors, 1, false, {0.5f, 0.5f});
        corner = UIAddCornerButton(r, "x", kColors, 4, 1, false, 0, "1111");
        shade = UIAddShadeButton(r, {0xFF0000, 0}, {0.2f, 0.4f}, 1, 2);
    });
    EXPECT_FALSE(round);
    EXPECT_FALSE(rect);
    EXPECT_EQ(corner, UIButtonClicked);
    EXPECT_TRUE(shade);
}

// With no border and no label a button is a single quad, so vertices beyond the first four prove
// that a border or glyphs were drawn.
TEST(UiButtons, OutlinesLabelsAndShades)
{
    UiHarness ui;
    NoAntiAliasing();
    const ImRect r(10, 10, 60, 30);
    Drawn thin, thick, labelled, shadeIdle, shadeHover, shadeOne;
    ui.Frame({UiEvent::Move(300, 300)}, [&] {
        thin = Capture([&] { UIAddButtonRoundRect(r, "", kColors, 0, 0, false); });
        thick = Capture([&] { UIAddButtonRoundRect(r, "", kColors, 0, 2, false); });
        labelled = Capture([&] { UIAddButtonRoundRectF(r, "OK", kColors, 0, 0, false, 0, 1.0f); });
        shadeIdle = Capture([&] { UIAddShadeButton(r, {0xFF0000, 0x00FF00}, {0.2f, 0.4f}, 0, 2); });
    });
    ui.Frame({UiEvent::Move(20, 20)}, [&] {
        // Under the pointer the first colour is painted at the first opacity. The 0 after the
        // opacities leaves out the border, so the fill's four vertices are the whole capture.
        shadeHover = Capture([&] { UIAddShadeButton(r, {0xFF0000, 0x00FF00}, {0.2f, 0.4f}, 0, 0); });
        shadeOne = Capture([&] { UIAddShadeButton(r, {0xFF0000}, {0.2f}, 1, 0); });
    });
    EXPECT_EQ(thin.v.size(), 4u); // the fill only
    EXPECT_GT(thick.v.size(), 4u);
    EXPECT_GT(labelled.v.size(), 4u);
    // The label is drawn after the fill, so the last vertex belongs to a glyph.
    EXPECT_EQ(labelled.v.back().col, Cl(0x000000)); // glyphs in the text colour
    EXPECT_TRUE(shadeIdle.v.empty());
    ASSERT_EQ(shadeHover.v.size(), 4u);
    EXPECT_EQ(shadeHover.v[0].col, ClWithAlpha(0xFF0000, 0.2f));
    // A single colour leaves the border black.
    ASSERT_GT(shadeOne.v.size(), 4u);
    EXPECT_EQ(shadeOne.v.back().col, Cl(0x000000));
}

TEST(UiButtons, CheckBoxTick)
{
    UiHarness ui;
    NoAntiAliasing();
    int on = 1, off = 0;
    Drawn ticked, empty;
    ui.Frame({}, [&] {
        ticked = Capture([&] { UICheckBox(0, 0, 15, on, 0x228BC5); });
        empty = Capture([&] { UICheckBox(0, 0, 15, off, 0x228BC5); });
    });
    // Drawing without a press must leave the caller's value alone.
    EXPECT_EQ(on, 1);
    EXPECT_EQ(empty.v.size(), ticked.v.size() - 8); // the tick is two stroked segments
    // Stroke width 3: the first segment from (1.75, 6.5) runs down-right, its
    // corners 1.5 to either side along the normal.
    const float s = 1.5f * std::sqrt(0.5f);
    // On a 45-degree line the normal has equal x and y shares, so s is 1.5 * 0.7071 = 1.0607. That
    // puts the two starting corners near (0.689, 7.561) and (2.811, 5.439).
    EXPECT_TRUE(ticked.HasVertexNear({1.75f - s, 6.5f + s}, 0.01f));
    EXPECT_TRUE(ticked.HasVertexNear({1.75f + s, 6.5f - s}, 0.01f));
    EXPECT_EQ(ticked.v.back().col, Cl(0x228BC5));
}

// What a scroll bar remembers between frames, passed to it by pointer. position is a fraction from
// 0 to 1 of the distance the thumb can travel, not a pixel offset, and state stays -1 until a bar
// writes it.
struct Bar {
    float position = 0;
    bool dragging = false;
    int state = -1;
};

// Without rounding, and with anti-aliasing off, the thumb is one four-vertex quad, which Thumb
// relies on.
UIFormatScroller SquareThumb()
{
    UIFormatScroller f;
    f.thumbRounding = 0;
    return f;
}

// The thumb is the last quad drawn by the bar.
ImRect Thumb(const Drawn& d)
{
    // Steps back four vertices from the end, so the capture must hold at least four and end with a
    // square thumb. A rounded thumb would yield only part of its outline.
    Drawn last;
    last.v.assign(d.v.end() - 4, d.v.end());
    return last.Bounds(-1);
}

TEST(UiScrollers, ThumbGeometry)
{
    UiHarness ui;
    NoAntiAliasing();
    struct Case {
        float content, position;
        float start, length;
    };
    // The thumb's length is track * track / content, rounded to whole pixels and at least 10, and
    // it travels over the rest of the track. Content 900 gives 300 * 300 / 900 = 100, so position
    // 0.5 starts it at half of 200. Content 310 gives 290.3, seen as 290. Content 30000 gives 3,
    // raised to 10, so position 1 starts it at 290.
    const Case cases[] = {{900, 0.5f, 100, 100}, {900, 0, 0, 100}, {900, 1, 200, 100},
                          {310, 0, 0, 290},      {30000, 1, 290, 10}};
    for (const Case& c : cases) {
        Bar b;
        b.position = c.position;
        Drawn d;
        ui.Frame({UiEvent::Move(500, 500)}, [&] {
            d = Capture([&] {
                UIAddScrollerH(0, 0, 300, 10, c.content, &b.position, &b.dragging, SquareThumb(), &b.state, false);
            });
        });
        const ImRect t = Thumb(d);
        EXPECT_NEAR(t.Min.x, c.start, 1e-3) << c.content;
        EXPECT_NEAR(t.GetWidth(), c.length, 1e-3) << c.content;
        // Across the bar the thumb is inset by 2 pixels on each side, from 2 to 8 in a height of
        // 10.
        EXPECT_NEAR(t.Min.y, 2, 1e-3) << c.content;
        EXPECT_NEAR(t.Max.y, 8, 1e-3) << c.content;
        EXPECT_EQ(b.state, UIScrollIdle);
    }
    // The vertical bar: thumb across x + 2 .. x + w - 2.
    Bar v;
    v.position = 0.5f;
    Drawn d;
    // No events are needed: the pointer still rests at (500, 500), away from this bar too.
    ui.Frame({}, [&] {
        d = Capture([&] { UIAddScrollerV(0, 0, 10, 300, 900, &v.position, &v.dragging, SquareThumb(), &v.state, false); });
    });
    const ImRect t = Thumb(d);
    EXPECT_NEAR(t.Min.y, 100, 1e-3);
    EXPECT_NEAR(t.Max.y, 200, 1e-3);
    EXPECT_NEAR(t.Min.x, 2, 1e-3);
}

TEST(UiScrollers, PagingDraggingAndStates)
{
    UiHarness ui;
    Bar b;
    const UIFormatScroller f;
    struct Step {
        const char* name;
        std::vector<UiEvent> events;
        int state;
        float position;
        bool dragging;
    };
    // The thumb is 100 long and travels 200, so a page moves position by 100 / 200 = 0.5. At x =
    // 250 the pointer is right of the thumb until the second page brings it to 200..300, under the
    // pointer. Dragging 50 pixels adds 50 / 200 = 0.25. A drag goes on when the pointer leaves the
    // bar, and its position is clamped to 1.
    const Step steps[] = {
        {"away", {UiEvent::Move(500, 500)}, UIScrollIdle, 0, false},
        {"over the track", {UiEvent::Move(250, 5)}, UIScrollHovered, 0, false},
        {"page right", {UiEvent::ButtonDown()}, UIScrollPaged, 0.5f, false},
        {"held on the track", {}, UIScrollHovered, 0.5f, false},
        {"release on the track", {UiEvent::ButtonUp()}, UIScrollHovered, 0.5f, false},
        {"page again", {UiEvent::ButtonDown()}, UIScrollPaged, 1, false},
        {"release on the moved thumb", {UiEvent::ButtonUp()}, UIScrollHovered, 1, false},
        {"page left", {UiEvent::Move(20, 5), UiEvent::ButtonDown()}, UIScrollPaged, 0.5f, false},
        {"hover the thumb", {UiEvent::ButtonUp(), UiEvent::Move(150, 5)}, UIScrollHovered, 0.5f, false},
        {"grab", {UiEvent::ButtonDown()}, UIScrollGrabbed, 0.5f, true},
        {"drag 50 px", {UiEvent::Move(200, 5)}, UIScrollDragged, 0.75f, true},
        {"drag off the bar", {UiEvent::Move(400, 300)}, UIScrollDragged, 1, true},
        {"release", {UiEvent::ButtonUp()}, UIScrollReleased, 1, false},
        {"after release", {}, UIScrollIdle, 1, false},
    };
    for (const Step& s : steps) {
        bool active = false;
        ui.Frame(s.events, [&] {
            UIAddScrollerH(0, 0, 300, 10, 900, &b.position, &b.dragging, f, &b.state, false);
            // Looked up inside the frame, because GetID hashes the label with the id stack of the
            // current window.
            active = ImGui::GetActiveID() == ImGui::GetCurrentWindow()->GetID("00#scrollH");
        });
        // UIScrollPaged and UIScrollReleased each last one frame. Letting go after a page reports
        // UIScrollHovered, since no thumb was grabbed.
        EXPECT_EQ(b.state, s.state) << s.name;
        EXPECT_NEAR(b.position, s.position, 1e-5) << s.name;
        EXPECT_EQ(b.dragging, s.dragging) << s.name;
        if (std::string(s.name) == "grab")
            EXPECT_TRUE(active) << "the bar takes the active id while pressed";
        if (std::string(s.name) == "after release")
            EXPECT_FALSE(active);
    }
    // Double positions page the same way, and paging stops at the end: content
    // 700 gives a thumb of 129, travel 171 and a page of 128.57.
    double dpos = 0;
    bool ddrag = false;
    int dstate = -1;
    // The thumb covers 0 to 129, so a press at 295 pages right by 128.57 / 171 = 0.7519. The
    // travel comes from the rounded length, the page from the unrounded one.
    ui.Frame({UiEvent::Move(295, 5), UiEvent::ButtonDown()},
             [&] { UIAddScrollerH(0, 0, 300, 10, 700, &dpos, &ddrag, f, &dstate, false); });
    EXPECT_EQ(dstate, UIScrollPaged);
    EXPECT_NEAR(dpos, (300.0 * 300.0 / 700.0) / 171.0, 1e-5);
    // Without this release the next ButtonDown would not count as a new press.
    ui.Frame({UiEvent::ButtonUp()}, [&] { UIAddScrollerH(0, 0, 300, 10, 700, &dpos, &ddrag, f, &dstate, false); });
    // The thumb now ends near 257.6, still left of the pointer, so this press pages again. Twice
    // 0.7519 would pass the end and is clamped to 1.
    ui.Frame({UiEvent::ButtonDown()}, [&] { UIAddScrollerH(0, 0, 300, 10, 700, &dpos, &ddrag, f, &dstate, false); });
    EXPECT_EQ(dstate, UIScrollPaged);
    EXPECT_DOUBLE_EQ(dpos, 1.0);
}

TEST(UiScrollers, DisabledAndThumbOpacity)
{
    UiHarness ui;
    NoAntiAliasing();
    UIFormatScroller hidden = SquareThumb();
    // Opacity 0 hides the resting thumb and hoverAlpha brings it in under the pointer, so the
    // vertex count tells whether it was drawn.
    hidden.thumbAlpha = 0;
    hidden.hoverAlpha = 0.5f;
    hidden.hoverColor = 0xFF0000;
    Bar b;
    Drawn idle, hovered, disabled;
    ui.Frame({UiEvent::Move(500, 500)}, [&] {
        idle = Capture([&] { UIAddScrollerH(0, 0, 300, 10, 900, &b.position, &b.dragging, hidden, &b.state, false); });
    });
    ui.Frame({UiEvent::Move(50, 5)}, [&] {
        hovered = Capture([&] { UIAddScrollerH(0, 0, 300, 10, 900, &b.position, &b.dragging, hidden, &b.state, false); });
    });
    EXPECT_EQ(b.state, UIScrollHovered);
    // The pointer still rests at (50, 5), on the thumb's 0..100, where an enabled bar would be
    // grabbed. The disabled bar reports idle and starts no drag.
    ui.Frame({UiEvent::ButtonDown()}, [&] {
        disabled = Capture([&] { UIAddScrollerH(0, 0, 300, 10, 900, &b.position, &b.dragging, hidden, &b.state, true); });
    });
    EXPECT_EQ(b.state, UIScrollIdle);
    EXPECT_FALSE(b.dragging);
    // The four extra vertices are the thumb's quad; at opacity 0 it adds none.
    EXPECT_EQ(hovered.v.size(), idle.v.size() + 4);
    EXPECT_EQ(hovered.v.back().col, ClWithAlpha(0xFF0000, 0.5f));
    EXPECT_EQ(disabled.v.size(), idle.v.size());
}

} // namespace
