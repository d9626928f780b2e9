// The transform box's zones, phases, moves and resizes.
#include <gtest/gtest.h>

#include "support/TestEnv.h"
#include "ui/context/UILib.h"
#include "ui/widgets/UITransformBox.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using glm::vec2;
using tarvo::test::UiHarness;

// Tests the transform box in two layers: first the function that maps a point to a zone, then
// whole drags through UITransformBB. The drag tests write the input state directly instead of
// sending events, one Step call standing for one frame. The box and its UITransformBBData are
// passed back in on each call and carry the zone, phase and grab offset, so a drag needs a press
// step before its moves.
TEST(UiTransformBox, Zones)
{
    const ImRect box(100, 100, 200, 200);
    struct Case {
        vec2 p;
        bool moveOnly, noMove;
        int zone;
    };
    // The resize bands reach 10 pixels outside the box: 90 still hits, 89 does not. The far limits
    // are exclusive, so 209 hits and 210 misses. With moveOnly the body is likewise half-open,
    // taking in 100 but not 200. With noMove the body yields no zone while the edges keep theirs.
    const Case cases[] = {
        {{95, 95}, false, false, UIZoneTopLeft},     {{150, 99}, false, false, UIZoneTop},
        {{201, 150}, false, false, UIZoneRight},     {{150, 150}, false, false, UIZoneBody},
        {{150, 210}, false, false, UIZoneNone},      {{90, 90}, false, false, UIZoneTopLeft},
        {{205, 205}, false, false, UIZoneBottomRight}, {{205, 95}, false, false, UIZoneTopRight},
        {{95, 205}, false, false, UIZoneBottomLeft}, {{95, 150}, false, false, UIZoneLeft},
        {{150, 209}, false, false, UIZoneBottom},    {{89, 150}, false, false, UIZoneNone},
        {{95, 150}, true, false, UIZoneNone},        {{100, 100}, true, false, UIZoneBody},
        {{200, 150}, true, false, UIZoneNone},       {{150, 150}, false, true, UIZoneNone},
        {{95, 150}, false, true, UIZoneLeft},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UITransformZoneAt(box, c.p, c.moveOnly, c.noMove), c.zone) << c.p.x << "," << c.p.y;
    // Bands overlap on a tiny box: the corners win.
    EXPECT_EQ(UITransformZoneAt(ImRect(100, 100, 103, 103), {101, 101}, false, false), UIZoneTopLeft);
}

class TransformDrag : public ::testing::Test {
protected:
    UiHarness ui;
    // Refers into the context owned by ui, so ui must stay declared above it.
    InputStateData& in = ui.Context()->input;
    const ImRect bounds{0, 0, 1000, 1000};

    // Sets the input for one frame and runs the box on it. down is the button's level and pressed
    // its edge, so a drag starts with both true and goes on with down alone. A release is just
    // down turning false, as no release edge is sent. mouse and delta are independent here, and
    // the caller must keep them consistent where that matters.
    void Step(ImRect& box, UITransformBBData& st, vec2 mouse, vec2 delta, bool down, bool pressed,
              bool blocked = false, bool moveOnly = false, bool noMove = false)
    {
        in.mousePos = glm::dvec2(mouse);
        in.mouseDelta = glm::dvec2(delta);
        in.leftDown = down;
        in.leftState = pressed ? UIEdgeDown : UIEdgeNone;
        UITransformBB(box, st, bounds, blocked, moveOnly, noMove);
    }
};

void ExpectBox(const ImRect& r, float x0, float y0, float x1, float y1, const char* name)
{
    EXPECT_FLOAT_EQ(r.Min.x, x0) << name;
    EXPECT_FLOAT_EQ(r.Min.y, y0) << name;
    EXPECT_FLOAT_EQ(r.Max.x, x1) << name;
    EXPECT_FLOAT_EQ(r.Max.y, y1) << name;
}

TEST_F(TransformDrag, MoveKeepsTheGrabOffsetAndTheBounds)
{
    struct Case {
        const char* name;
        vec2 to, overhang;
        ImRect want;
    };
    // The press at (150, 160) grabs the box (50, 60) from its corner, so a move to (170, 190) puts
    // the corner at (120, 130). Overhang is a share of the box size: 0.5 of 100 lets the left edge
    // go from 900 to 950, and 0.25 lets the top reach 925.
    const Case cases[] = {
        {"move", {170, 190}, {0, 0}, ImRect(120, 130, 220, 230)},
        {"stopped by the bounds", {1000, 1000}, {0, 0}, ImRect(900, 900, 1000, 1000)},
        {"overhang lets it out", {1000, 1000}, {0.5f, 0.25f}, ImRect(950, 925, 1050, 1025)},
    };
    for (const Case& c : cases) {
        ImRect box(100, 100, 200, 200);
        UITransformBBData st;
        st.overhang = c.overhang;
        Step(box, st, {150, 160}, {0, 0}, true, true);
        EXPECT_EQ(st.phase, UIPhaseDragStarted) << c.name;
        EXPECT_EQ(st.zone, UIZoneBody) << c.name;
        EXPECT_EQ(st.grabOffset, vec2(50, 60)) << c.name;
        Step(box, st, c.to, c.to - vec2(150, 160), true, false);
        EXPECT_EQ(st.phase, UIPhaseDragging) << c.name;
        ExpectBox(box, c.want.Min.x, c.want.Min.y, c.want.Max.x, c.want.Max.y, c.name);
        Step(box, st, c.to, {0, 0}, false, false);
        EXPECT_EQ(st.phase, UIPhaseDragEnded) << c.name;
        ExpectBox(box, c.want.Min.x, c.want.Min.y, c.want.Max.x, c.want.Max.y, c.name);
    }
}

TEST_F(TransformDrag, ResizeEdgesFollowTheMouse)
{
    struct Case {
        const char* name;
        vec2 press;
        vec2 mouse, delta;
        ImRect want;
    };
    // Edges shift by the mouse delta rather than jump to the mouse: a delta of -5 takes the left
    // edge from 100 to 95 although the mouse is at 90. An outward move is ignored while the mouse
    // is still inside the edge, as at 110. Shrinking needs distance from the opposite edge at 100:
    // a mouse at 104 is refused, 105 is accepted.
    const Case cases[] = {
        {"top-left outwards", {95, 95}, {90, 90}, {-5, -5}, ImRect(95, 95, 200, 200)},
        {"top-left with the mouse behind the edge", {95, 95}, {110, 110}, {-5, -5}, ImRect(100, 100, 200, 200)},
        {"bottom-right too close to the far edges", {205, 205}, {104, 104}, {-5, -5}, ImRect(100, 100, 200, 200)},
        {"bottom-right shrinking", {205, 205}, {105, 105}, {-5, -5}, ImRect(100, 100, 195, 195)},
        {"top-left stops at the bounds", {95, 95}, {-50, -50}, {-150, -150}, ImRect(0, 0, 200, 200)},
        {"bottom-right stops at the bounds", {205, 205}, {1100, 1100}, {900, 900}, ImRect(100, 100, 1000, 1000)},
        {"left edge moves only x", {95, 150}, {80, 170}, {-15, 20}, ImRect(85, 100, 200, 200)},
    };
    for (const Case& c : cases) {
        ImRect box(100, 100, 200, 200);
        UITransformBBData st;
        Step(box, st, c.press, {0, 0}, true, true);
        Step(box, st, c.mouse, c.delta, true, false);
        ExpectBox(box, c.want.Min.x, c.want.Min.y, c.want.Max.x, c.want.Max.y, c.name);
    }
    // Move only: a press on a corner band does not resize.
    ImRect box(100, 100, 200, 200);
    UITransformBBData st;
    Step(box, st, {100, 100}, {0, 0}, true, true, false, true);
    EXPECT_EQ(st.zone, UIZoneBody);
    // No move: the body neither hovers nor moves.
    UITransformBBData still;
    Step(box, still, {150, 150}, {0, 0}, true, true, false, false, true);
    EXPECT_EQ(still.phase, UIPhaseIdle);
}

TEST_F(TransformDrag, PhasesAndBlocking)
{
    ImRect box(100, 100, 200, 200);
    UITransformBBData st;
    struct S {
        const char* name;
        vec2 mouse;
        bool down, pressed, blocked;
        int phase, zone;
    };
    // DragStarted and DragEnded each last one step, and the zone is still reported on the ending
    // one. Blocking hides a hover and refuses a press, yet a drag begun earlier keeps moving the
    // box.
    const S steps[] = {
        {"idle", {500, 500}, false, false, false, UIPhaseIdle, UIZoneNone},
        {"hover", {150, 150}, false, false, false, UIPhaseHover, UIZoneBody},
        {"blocked hover", {150, 150}, false, false, true, UIPhaseIdle, UIZoneNone},
        {"press", {150, 150}, true, true, false, UIPhaseDragStarted, UIZoneBody},
        {"blocked while dragging goes on", {160, 150}, true, false, true, UIPhaseDragging, UIZoneBody},
        {"release", {160, 150}, false, false, false, UIPhaseDragEnded, UIZoneBody},
        {"hover after release", {160, 150}, false, false, false, UIPhaseHover, UIZoneBody},
        {"away", {600, 600}, false, false, false, UIPhaseIdle, UIZoneNone},
        {"blocked press", {150, 150}, true, true, true, UIPhaseIdle, UIZoneNone},
    };
    // Equals the first step's mouse position, so the first delta is zero.
    vec2 last(500, 500);
    for (const S& s : steps) {
        Step(box, st, s.mouse, s.mouse - last, s.down, s.pressed, s.blocked);
        last = s.mouse;
        EXPECT_EQ(st.phase, s.phase) << s.name;
        EXPECT_EQ(st.zone, s.zone) << s.name;
    }
    ExpectBox(box, 110, 100, 210, 200, "moved by the blocked drag");
}

} // namespace
