// Sliders, the zoom slider and the timeline, driven by scripted input.
#include <gtest/gtest.h>

#include <cmath>

#include "support/TestEnv.h"
#include "ui/support/DrawCapture.h"
#include "ui/context/UILib.h"
#include "ui/widgets/UISliders.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// Plays scripted mouse events into the slider widgets frame by frame and checks the value, the
// drag flag or state, and the drawn vertices. The test owns the value and state and passes them by
// reference to the widget inside ui.Frame. Mouse position and button carry over between frames, so
// the steps depend on their order: a ButtonDown without a Move presses where the last Move left
// the mouse. Drawing tests wrap the widget in Capture and measure the vertices it emitted.
TEST(UiSliders, HorizontalAndVerticalDrag)
{
    UiHarness ui;
    ui.SetWindowPos({100, 50});
    bool blocked = false;
    struct Step {
        const char* name;
        std::vector<UiEvent> events;
        float value;
        bool dragging;
    };
    // Width 109: track from x + 4.5 over 100 pixels (global 104.5 .. 204.5).
    const Step steps[] = {
        {"hover", {UiEvent::Move(120, 55)}, 0.5f, false},
        {"press takes the mouse", {UiEvent::ButtonDown()}, 2 + 8 * (120 - 104.5f) / 100, true},
        {"past the right end", {UiEvent::Move(400, 300)}, 10, true},
        {"past the left end", {UiEvent::Move(0, 55)}, 2, true},
        {"release", {UiEvent::ButtonUp()}, 2, false},
        {"moving afterwards", {UiEvent::Move(150, 55)}, 2, false},
    };
    float value = 0.5f; // outside 2..10: kept until dragged
    // The steps form one gesture. Hovering leaves 0.5 alone; the press at 120 jumps to 2 + 8 *
    // 15.5 / 100 = 3.24; positions off either end of the track clamp to 10 and 2. After the
    // release, a move over the slider changes nothing.
    for (const Step& s : steps) {
        // Starts from the opposite of the expected flag, so the check passes only if the widget
        // writes dragging in this very frame.
        bool dragging = !s.dragging;
        ui.Frame(s.events, [&] { UIAddSliderH(0, 0, 109, 10, &value, 2, 10, blocked, dragging); });
        EXPECT_NEAR(value, s.value, 1e-4) << s.name;
        EXPECT_EQ(dragging, s.dragging) << s.name;
    }
    // The minimum of a vertical slider is at the top.
    float v = 0;
    bool dragging = false;
    // The press lies 25 pixels below the track's top end at 50 + 4.5, so 25 / 100 of the range
    // 0..1 gives 0.25.
    ui.Frame({UiEvent::Move(105, 50 + 4.5f + 25), UiEvent::ButtonDown()},
             [&] { UIAddSliderV(0, 0, 10, 109, &v, 0, 1, blocked, dragging); });
    EXPECT_NEAR(v, 0.25f, 1e-4);
    // Lets go in a frame without a widget. With the button still down, the next ButtonDown would
    // be no new press and the blocked case would prove nothing.
    ui.Frame({UiEvent::ButtonUp()}, [] {});
    // Blocked: no drag starts.
    blocked = true;
    float w = 3;
    ui.Frame({UiEvent::Move(120, 55), UiEvent::ButtonDown()},
             [&] { UIAddSliderH(0, 0, 109, 10, &w, 2, 10, blocked, dragging); });
    EXPECT_EQ(w, 3);
    EXPECT_FALSE(dragging);
}

TEST(UiSliders, ValueOutsideTheRangeDrawsTheHandleOutside)
{
    UiHarness ui;
    NoAntiAliasing();
    bool blocked = false, dragging = false;
    float value = 12; // range 2..10
    Drawn d;
    ui.Frame({UiEvent::Move(500, 500)}, [&] { d = Capture([&] { UIAddSliderH(0, 0, 109, 10, &value, 2, 10, blocked, dragging); }); });
    // Handle centre at 4.5 + 100 * 10 / 8.
    EXPECT_NEAR(d.Bounds().Max.x, 4.5f + 125 + 4.5f, 0.01f);
    // Drawing must not clamp the caller's value: the handle goes 125 pixels along a 100-pixel
    // track while 12 stays 12.
    EXPECT_EQ(value, 12);
}

TEST(UiSliders, ZoomSliderStates)
{
    UiHarness ui;
    bool blocked = false;
    int32_t state = 0;
    float value = 0;
    struct Step {
        const char* name;
        std::vector<UiEvent> events;
        int state;
    };
    const Step steps[] = {
        {"press inside", {UiEvent::Move(50, 15), UiEvent::ButtonDown()}, UIZoomPressed},
        {"held moves", {UiEvent::Move(60, 15)}, UIZoomDragging},
        {"held outside", {UiEvent::Move(400, 300)}, UIZoomDragging},
        {"release", {UiEvent::ButtonUp()}, UIZoomReleased},
        {"inside", {UiEvent::Move(50, 15)}, UIZoomHovered},
        {"outside", {UiEvent::Move(400, 300)}, UIZoomIdle},
    };
    // Pressed and Released last one frame here. Between them the state is Dragging even with the
    // mouse off the slider, and the release is reported out there too; the frames after it go by
    // position alone.
    for (const Step& s : steps) {
        ui.Frame(s.events, [&] { UIAddZoomSliderH(0, 10, 209, 10, &value, 0, 1, blocked, state, 2.0f, 0); });
        EXPECT_EQ(state, s.state) << s.name;
    }
    EXPECT_FLOAT_EQ(value, 1.0f); // dragged past the right end; track 9..200 at scale 2
    blocked = true;
    ui.Frame({UiEvent::Move(50, 15), UiEvent::ButtonDown()},
             [&] { UIAddZoomSliderH(0, 10, 209, 10, &value, 0, 1, blocked, state, 2.0f, 0); });
    EXPECT_EQ(state, UIZoomIdle);
}

// Vertical tick lines of the timeline: x positions of 4-vertex quads whose height is length.
std::vector<float> Ticks(const Drawn& d, float length)
{
    std::vector<float> xs;
    // Reads the vertices in groups of four, which holds while everything drawn ahead of a tick
    // emits a multiple of four; any other count would shift the groups after it. The bound i + 3
    // drops an incomplete last group and copes with an empty capture.
    for (size_t i = 0; i + 3 < d.v.size(); i += 4) {
        Drawn q;
        q.v.assign(d.v.begin() + long(i), d.v.begin() + long(i) + 4);
        const ImRect b = q.Bounds(-1);
        if (std::abs(b.GetHeight() - length) < 1e-3f && b.GetWidth() <= 1.01f)
            xs.push_back((b.Min.x + b.Max.x) / 2 - 0.5f); // ImGui strokes lines half a pixel right
    }
    return xs;
}

TEST(UiSliders, TimelineTicks)
{
    UiHarness ui;
    NoAntiAliasing();
    bool blocked = false;
    struct Case {
        const char* name;
        double origin;
        size_t minor;
        std::vector<float> major;
    };
    // Majors lie 0.2 apart, which is 40 of the 200 pixels. Origin 0.1 puts them at 0.1, 0.3 ..
    // 0.9, so five remain because 1.1 is out of range. The 21 minors match a spacing of 0.05 with
    // both ends counted.
    const Case cases[] = {{"defaults over 0..1", 0.0, 21, {0, 40, 80, 120, 160, 200}},
                          {"origin 0.1 moves the majors", 0.1, 21, {20, 60, 100, 140, 180}}};
    for (const Case& c : cases) {
        UIDataTimeline t;
        t.rangeStart = 0, t.rangeEnd = 1, t.value = 0.5, t.tickOrigin = c.origin;
        t.backgroundAlpha = 0;
        t.minorTickLength = 5, t.majorTickLength = 10;
        Drawn d;
        ui.Frame({UiEvent::Move(700, 500)}, [&] { d = Capture([&] { UIAddTimelineSlider(0, 0, 200, 30, blocked, t); }); });
        const std::vector<float> minor = Ticks(d, 5), major = Ticks(d, 10);
        EXPECT_EQ(minor.size(), c.minor) << c.name;
        // ASSERT rather than EXPECT, because the loop below indexes c.major by the size of major.
        ASSERT_EQ(major.size(), c.major.size()) << c.name;
        for (size_t i = 0; i < major.size(); ++i)
            EXPECT_NEAR(major[i], c.major[i], 1e-3) << c.name;
    }
}

TEST(UiSliders, TimelineLabelsAndDrag)
{
    UiHarness ui;
    NoAntiAliasing();
    bool blocked = false;
    UIDataTimeline t;
    t.rangeStart = 0, t.rangeEnd = 1, t.value = 0.98;
    t.backgroundAlpha = 0;
    t.minorStep = 0;
    int labelled = 0;
    t.LabelFunc = [&](double v) {
        ++labelled;
        return "v" + std::to_string(int(std::lround(v * 10)));
    };
    Drawn d;
    ui.Frame({UiEvent::Move(700, 500)}, [&] { d = Capture([&] { UIAddTimelineSlider(0, 0, 200, 30, blocked, t); }); });
    EXPECT_EQ(labelled, 6 + 1); // every major tick is asked, then the position
    // The position label would pass the right edge (bar centre 196, label from
    // 199): it flips to end 3 pixels left of the 5-wide bar, at 188.
    int backdrops = 0;
    for (size_t i = 0; i + 3 < d.v.size(); i += 4)
        if (d.v[i].col == Cl(0xFFFFFF)) {
            Drawn q;
            q.v.assign(d.v.begin() + long(i), d.v.begin() + long(i) + 4);
            EXPECT_NEAR(q.Bounds(-1).Max.x, 188.0f, 1e-3);
            ++backdrops;
        }
    // Exactly one match shows that the check in the loop ran and that the major tick labels have
    // no white backdrop.
    EXPECT_EQ(backdrops, 1);

    struct Step {
        const char* name;
        std::vector<UiEvent> events;
        bool blocked;
        int state;
        double value;
    };
    const Step steps[] = {
        {"hover", {UiEvent::Move(50, 10)}, false, UITimelineHovered, 0.98},
        {"press", {UiEvent::ButtonDown()}, false, UITimelinePressed, 0.25},
        {"drag", {UiEvent::Move(100, 10)}, false, UITimelineDragging, 0.5},
        {"blocked drag goes on", {UiEvent::Move(300, 10)}, true, UITimelineDragging, 1.0},
        {"release", {UiEvent::ButtonUp()}, true, UITimelineReleased, 1.0},
        {"blocked hover", {UiEvent::Move(50, 10)}, true, UITimelineIdle, 1.0},
        {"press outside", {UiEvent::Move(50, 100), UiEvent::ButtonDown()}, false, UITimelineIdle, 1.0},
    };
    // The value is the mouse x over the 200-pixel width: 50 gives 0.25 already on the press, 100
    // gives 0.5, and 300 clamps to 1. Blocking suppresses the hover but not a drag under way.
    for (const Step& s : steps) {
        blocked = s.blocked;
        ui.Frame(s.events, [&] { UIAddTimelineSlider(0, 0, 200, 30, blocked, t); });
        EXPECT_EQ(t.state, s.state) << s.name;
        EXPECT_NEAR(t.value, s.value, 1e-6) << s.name;
    }
}

TEST(UiSliders, EmptyTimelineDrawsItsCursorAtTheLeftEdge)
{
    UiHarness ui;
    NoAntiAliasing();
    bool blocked = false;
    UIDataTimeline t;
    // With equal ends, (value - start) / (end - start) is 0 / 0, which is NaN; the finite check
    // below would catch it reaching the vertices.
    t.rangeStart = t.rangeEnd = t.value = 0.0; // a timeline of no length
    t.backgroundAlpha = 0;
    t.majorStep = 1, t.minorStep = 0.2;
    t.cursorColor = 0x00FF00;
    t.LabelFunc = [](double) { return std::string(); };
    Drawn d;
    ui.Frame({UiEvent::Move(700, 500)}, [&] { d = Capture([&] { UIAddTimelineSlider(0, 0, 200, 30, blocked, t); }); });
    ASSERT_FALSE(d.v.empty());
    for (const ImDrawVert& x : d.v)
        ASSERT_TRUE(std::isfinite(x.pos.x) && std::isfinite(x.pos.y));
    Drawn cursor;
    for (const ImDrawVert& x : d.v)
        if (x.col == Cl(0x00FF00))
            cursor.v.push_back(x);
    ASSERT_FALSE(cursor.v.empty());
    EXPECT_NEAR(cursor.Bounds(-1).Min.x, -2.5f, 1e-3); // the 5-wide bar centred on x 0
    EXPECT_NEAR(cursor.Bounds(-1).Max.x, 2.5f, 1e-3);
    // A press anywhere on it keeps the position at the start.
    ui.Frame({UiEvent::Move(150, 10), UiEvent::ButtonDown()}, [&] { UIAddTimelineSlider(0, 0, 200, 30, blocked, t); });
    EXPECT_EQ(t.state, UITimelinePressed);
    // The press is 0.75 along the bar, but 0.75 of a length of 0 is still 0.
    EXPECT_EQ(t.value, 0.0);
    ui.Frame({UiEvent::ButtonUp()}, [&] { UIAddTimelineSlider(0, 0, 200, 30, blocked, t); });
}

} // namespace
