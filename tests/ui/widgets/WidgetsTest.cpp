// Loading indicators, load bars, anchored rectangles, clamps, colour pickers and the context menu.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/TestEnv.h"
#include "ui/support/DrawCapture.h"
#include "ui/context/UILib.h"
#include "ui/widgets/UIWidgets.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// Checks the smaller widgets, partly by calling pure helpers and partly by running frames. The
// indicator, load bar and placed rectangle are captured and judged by vertex counts, colours and
// bounds. The colour pickers are dragged through scripted frames, with hue, drag flag and event
// held by the test between them. The context menu test needs no frame, as it reads back the stored
// record and calls its callback itself.
TEST(UiWidgets, Clamps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value, low, high, want;
    };
    // The last two cases fix the order of the comparisons: with low 5 above high 3 the low bound
    // wins, and NaN, which fails every ordered comparison, also ends up at low.
    const Case cases[] = {{5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2}, {2, 5, 3, 5}, {nan, 1, 3, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClipDouble(c.value, c.low, c.high), c.want) << c.value;
        EXPECT_EQ(ClipFloat(float(c.value), float(c.low), float(c.high)), float(c.want)) << c.value;
    }
}

TEST(UiWidgets, LoadingRingSwellsOnTheLeftHalf)
{
    UiHarness ui;
    NoAntiAliasing();
    Drawn d;
    // R = 50, centre (50, 50), base dot radius 5; 16 vertices per dot without anti-aliasing.
    ui.Frame({}, [&] { d = Capture([] { UILoadingIndicatorCircle(ImRect(0, 0, 100, 100), 0x00FF00, 8, 0.0f, 16); }); });
    ASSERT_EQ(d.v.size(), 8u * 16);
    const float s = std::sqrt(0.5f);
    // The radius is 5 * (1 + max(0, -sin a)). Dots 0 to 4 are at the top, right and bottom, where
    // the sine is not negative, and stay at 5; dot 6 at the far left doubles to 10, and its
    // neighbours reach about 8.54.
    const float want[8] = {5, 5, 5, 5, 5, 5 * (1 + s), 10, 5 * (1 + s)};
    for (int i = 0; i < 8; ++i) {
        Drawn dot;
        dot.v.assign(d.v.begin() + i * 16, d.v.begin() + (i + 1) * 16);
        const ImRect b = dot.Bounds(-1);
        // The angle starts at the top and runs clockwise: dot 0 is centred on (50, 0) and dot 2 on
        // (100, 50).
        const float a = float(i) * std::numbers::pi_v<float> / 4;
        EXPECT_NEAR((b.Min.x + b.Max.x) / 2, 50 + 50 * std::sin(a), 0.05f) << i;
        EXPECT_NEAR((b.Min.y + b.Max.y) / 2, 50 - 50 * std::cos(a), 0.05f) << i;
        EXPECT_NEAR(b.GetWidth() / 2, want[i], 0.05f) << i;
    }
    Drawn none;
    ui.Frame({}, [&] { none = Capture([] { UILoadingIndicatorCircle(ImRect(0, 0, 100, 100), 0, 0, 0, 16); }); });
    EXPECT_TRUE(none.v.empty());
}

TEST(UiWidgets, LoadBar)
{
    UiHarness ui;
    NoAntiAliasing();
    EXPECT_EQ(UILoadBarPercent(0.5f), "50%");
    // 99.95 is rounded to the nearest percent, not cut to 99.
    EXPECT_EQ(UILoadBarPercent(0.9995f), "100%");
    EXPECT_EQ(UILoadBarPercent(0.0f), "0%");
    auto colours = [&](float fraction) {
        Drawn d;
        ui.Frame({}, [&] {
            d = Capture([&] { UILoadBar(ImRect(0, 20, 200, 34), fraction, "Loading", 0, {0x000000, 0x00FF00, 0xCCCCCC}); });
        });
        int done = 0, rest = 0;
        for (const ImDrawVert& v : d.v)
            done += v.col == Cl(0x00FF00), rest += v.col == Cl(0xCCCCCC);
        return std::make_pair(done, rest);
    };
    const auto half = colours(0.5f);
    EXPECT_GT(half.first, 0);
    EXPECT_GT(half.second, 0);
    // The same fraction that is labelled 100% must also draw as complete: no vertex in the rest
    // colour, and more in the done colour because the bar is then rounded at both ends.
    const auto full = colours(0.9995f); // one fully rounded bar
    EXPECT_GT(full.first, half.first);
    EXPECT_EQ(full.second, 0);
}

TEST(UiWidgets, PlaceRectAnchors)
{
    UiHarness ui;
    NoAntiAliasing();
    ui.SetWindowPos({10, 10});
    struct Case {
        int ax, ay;
        ImRect want;
    };
    // The point is 100 plus the window's 10, so 110. The 40 x 20 rectangle loses its own origin
    // (5, 5) and is shifted back by half its size per anchor step: on x the left edge is 110, then
    // 90, then 70.
    const Case cases[] = {{0, 0, ImRect(110, 110, 150, 130)},
                          {1, 1, ImRect(90, 100, 130, 120)},
                          {2, 2, ImRect(70, 90, 110, 110)}};
    for (const Case& c : cases) {
        Drawn d;
        ui.Frame({}, [&] { d = Capture([&] { UIPlaceRect(100, 100, ImRect(5, 5, 45, 25), c.ax, c.ay, 0xFF); }); });
        const ImRect b = d.Bounds();
        EXPECT_FLOAT_EQ(b.Min.x, c.want.Min.x) << c.ax;
        EXPECT_FLOAT_EQ(b.Min.y, c.want.Min.y) << c.ay;
        EXPECT_FLOAT_EQ(b.Max.x, c.want.Max.x) << c.ax;
        EXPECT_FLOAT_EQ(b.Max.y, c.want.Max.y) << c.ay;
    }
}

TEST(UiWidgets, HuePickerDrag)
{
    UiHarness ui;
    float hue = 0.5f;
    bool dragging = false, blocked = false;
    int32_t event = -1;
    struct Step {
        const char* name;
        std::vector<UiEvent> events;
        int event;
        float hue;
        bool dragging;
    };
    // Bar at (20, 10), 120 x 10.
    const Step steps[] = {
        {"press starts the drag, value unchanged", {UiEvent::Move(50, 15), UiEvent::ButtonDown()}, UIPickerDragStarted,
         0.5f, true},
        {"held inside", {UiEvent::Move(80, 15)}, UIPickerNone, 0.5f, true},
        {"left past the start", {UiEvent::Move(0, 40)}, UIPickerNone, 0.0f, true},
        {"right past the end", {UiEvent::Move(400, 40)}, UIPickerNone, 1.0f, true},
        {"release", {UiEvent::ButtonUp()}, UIPickerDragEnded, 1.0f, false},
        {"after", {UiEvent::Move(50, 15)}, UIPickerNone, 1.0f, false},
    };
    // UIColorHuePickerV is dragged along x here. The press frame reports the start and leaves the
    // hue alone; later frames set it to (x - 20) / 120, clamped to 0..1, even with the mouse off
    // the bar. The start and end events last one frame each.
    for (const Step& s : steps) {
        ui.Frame(s.events, [&] { UIColorHuePickerV(20, 10, 120, 10, hue, dragging, blocked, event); });
        EXPECT_EQ(event, s.event) << s.name;
        EXPECT_NEAR(hue, s.hue, 1e-5) << s.name;
        EXPECT_EQ(dragging, s.dragging) << s.name;
    }
    // Held inside after the press frame: the hue follows.
    ui.Frame({UiEvent::Move(50, 15), UiEvent::ButtonDown()}, [&] { UIColorHuePickerV(20, 10, 120, 10, hue, dragging, blocked, event); });
    ui.Frame({UiEvent::Move(80, 15)}, [&] { UIColorHuePickerV(20, 10, 120, 10, hue, dragging, blocked, event); });
    // (80 - 20) / 120 is 0.5. The hue was 1 before this drag, so the result must come from the
    // move.
    EXPECT_NEAR(hue, 0.5f, 1e-5);
    ui.Frame({UiEvent::ButtonUp()}, [&] { UIColorHuePickerV(20, 10, 120, 10, hue, dragging, blocked, event); });

    // Blocked: no drag.
    blocked = true;
    // The mouse still rests inside the bar at (80, 15), so blocked is the one thing that stops
    // this press.
    ui.Frame({UiEvent::ButtonDown()}, [&] { UIColorHuePickerV(20, 10, 120, 10, hue, dragging, blocked, event); });
    EXPECT_EQ(event, UIPickerNone);
    EXPECT_FALSE(dragging);
}

TEST(UiWidgets, VerticalHueAndSaturationValue)
{
    UiHarness ui;
    float hue = 0, sat = 0, val = 0;
    bool dragging = false, blocked = false;
    int32_t event = 0;
    ui.Frame({UiEvent::Move(15, 50), UiEvent::ButtonDown()}, [&] { UIColorHuePicker(10, 0, 10, 200, hue, dragging, blocked, event); });
    ui.Frame({UiEvent::Move(15, 150)}, [&] { UIColorHuePicker(10, 0, 10, 200, hue, dragging, blocked, event); });
    // This picker follows y: 150 of 200 pixels gives 0.75.
    EXPECT_NEAR(hue, 0.75f, 1e-5);
    ui.Frame({UiEvent::ButtonUp()}, [&] { UIColorHuePicker(10, 0, 10, 200, hue, dragging, blocked, event); });
    EXPECT_EQ(event, UIPickerDragEnded);

    // The pickers share dragging and event, so the hue drag had to be released before this press.
    ui.Frame({UiEvent::Move(30, 30), UiEvent::ButtonDown()},
             [&] { UIColorSVPicker(0, 0, 100, 100, 0.3f, sat, val, dragging, blocked, event); });
    ui.Frame({UiEvent::Move(25, 75)}, [&] { UIColorSVPicker(0, 0, 100, 100, 0.3f, sat, val, dragging, blocked, event); });
    EXPECT_NEAR(sat, 0.25f, 1e-5);
    EXPECT_NEAR(val, 0.25f, 1e-5); // value is 1 at the top
}

TEST(UiWidgets, ContextMenuRecord)
{
    UiHarness ui;
    std::string clicked;
    UISetContextMenu("sheet", {"Copy", "-", ">Heading"}, [&](std::string s) { clicked = s; });
    UIContextMenu* m = UIGetContextMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "sheet");
    EXPECT_EQ(m->items.size(), 3u);
    ASSERT_TRUE(bool(m->callback));
    m->callback("Copy");
    EXPECT_EQ(clicked, "Copy");
    UISetContextMenu("other", {"Paste"});
    // m was fetched before the second call and still shows the new name, so there is one record
    // that is overwritten in place. Leaving out the callback clears the earlier one instead of
    // keeping it.
    EXPECT_EQ(m->name, "other");
    EXPECT_FALSE(bool(m->callback)); // the next click goes to the dispatcher
}

} // namespace
