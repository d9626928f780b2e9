// Toggle buttons, tabs, check lists and position keys.
#include <gtest/gtest.h>

#include "support/TestEnv.h"
#include "ui/support/DrawCapture.h"
#include "ui/context/UILib.h"
#include "ui/context/UIPositionId.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIToggles.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// Checks the keys built from a label and a position, then drives toggle buttons, tabs and check
// lists with scripted mouse input. The selection, check marks and scroll position live in the test
// and are changed by the widgets through pointers or references, so later frames build on earlier
// ones. Clicks are split into separate frames for press and release, and looks are checked by
// searching the captured vertices for a colour at an expected place.
TEST(UiToggles, PositionKeys)
{
    // The coordinates are printed with six decimals and joined without a separator. The same label
    // at another position gets another key, while two widgets with equal label and position would
    // share one.
    EXPECT_EQ(UIPositionKey("##sliderH", 10, 20), "##sliderH10.00000020.000000");
    EXPECT_EQ(UIPositionKey("##tab", -1.5f, 0), "##tab-1.5000000.000000");
}

TEST(UiToggles, ToggleButtonsSelectWhileHeld)
{
    UiHarness ui;
    NoAntiAliasing();
    ui.SetWindowPos({100, 50});
    const std::vector<std::string> labels{"ab", "cd"};
    int32_t selected = 0;
    float tw = 0;
    // Neither -1 nor a button index, so the first check cannot pass on a leftover value.
    int held = -2;
    Drawn d;
    ui.Frame({UiEvent::Move(700, 500)}, [&] {
        tw = ImGui::CalcTextSize("ab").x;
        d = Capture([&] { held = UIToggleButtons(0, 0, 20, 0x2EAADC, 4, labels, &selected, 10, 0); });
    });
    EXPECT_EQ(held, -1);
    // Text width plus the padding of 10 on both sides. Neighbours overlap by one pixel, which is
    // why the second button starts at bw - 1.
    const float bw = 20 + tw;
    // The first button is filled with the accent, the second (white) starts one pixel before its end.
    ASSERT_FALSE(d.v.empty());
    EXPECT_EQ(d.v[0].col, Cl(0x2EAADC));
    bool secondWhite = false;
    for (const ImDrawVert& v : d.v)
        if (v.col == Cl(0xFFFFFF) && std::abs(v.pos.x - (100 + bw - 1)) < 1e-3f)
            secondWhite = true;
    EXPECT_TRUE(secondWhite);

    const float second = 100 + bw - 1 + bw / 2;
    ui.Frame({UiEvent::Move(second, 60), UiEvent::ButtonDown()},
             [&] { held = UIToggleButtons(0, 0, 20, 0x2EAADC, 4, labels, &selected, 10, 0); });
    EXPECT_EQ(held, 1);
    EXPECT_EQ(selected, 1);
    ui.Frame({UiEvent::Move(700, 500)}, [&] { held = UIToggleButtons(0, 0, 20, 0x2EAADC, 4, labels, &selected, 10, 0); });
    EXPECT_EQ(held, 1); // still held, even away from the row
    ui.Frame({UiEvent::ButtonUp()}, [&] { held = UIToggleButtons(0, 0, 20, 0x2EAADC, 4, labels, &selected, 10, 0); });
    EXPECT_EQ(held, -1);
    EXPECT_EQ(selected, 1);
    // An empty label list has no button to hold, so the result is -1; this call also runs outside
    // ui.Frame.
    EXPECT_EQ(UIToggleButtons(0, 0, 20, 0, 4, {}, &selected, 10, 0), -1);
}

TEST(UiToggles, SingleButtonRoundsOnlyItsLeftCorners)
{
    UiHarness ui;
    NoAntiAliasing();
    int32_t selected = 0;
    float tw = 0;
    Drawn d;
    ui.Frame({}, [&] {
        tw = ImGui::CalcTextSize("only").x;
        d = Capture([&] { UIToggleButtons(0, 0, 20, 0x2EAADC, 6, {"only"}, &selected, 10, 0); });
    });
    Drawn fill;
    for (const ImDrawVert& v : d.v)
        if (v.col == Cl(0x2EAADC))
            fill.v.push_back(v);
    // A square corner has a vertex exactly on the corner point. Rounding by 6 replaces that vertex
    // with an arc, so its absence at x 0 shows the rounding.
    EXPECT_TRUE(fill.HasVertexNear({20 + tw, 0}));
    EXPECT_TRUE(fill.HasVertexNear({20 + tw, 20}));
    EXPECT_FALSE(fill.HasVertexNear({0, 0}));
    EXPECT_FALSE(fill.HasVertexNear({0, 20}));
}

TEST(UiToggles, TabsHoverAndSelect)
{
    UiHarness ui;
    NoAntiAliasing();
    const std::vector<std::string> labels{"one", "two"};
    int32_t selected = 0;
    float w1 = 0;
    // Runs one frame and returns the colours found at half height and at the bottom of the
    // 24-pixel row. It also measures w1, which is 0 until then, so the idle call has to come
    // before any mouse position computed from w1.
    auto fills = [&](std::vector<UiEvent> events) {
        std::vector<unsigned> cols;
        ui.Frame(events, [&] {
            w1 = ImGui::CalcTextSize("one").x + 2 * 8;
            const Drawn d = Capture([&] { UIAddTabs(0, 0, 24, labels, &selected, 8, 0, 1.0f); });
            for (const ImDrawVert& v : d.v)
                if (v.pos.y == 12 || v.pos.y == 24) // fill vertices on the lower edge and side middles
                    cols.push_back(v.col);
        });
        return cols;
    };
    auto has = [](const std::vector<unsigned>& c, int rgb) { return std::count(c.begin(), c.end(), Cl(rgb)) > 0; };
    std::vector<unsigned> idle = fills({UiEvent::Move(700, 500)});
    EXPECT_TRUE(has(idle, 0xFFFFFF));
    EXPECT_TRUE(has(idle, 0xE1E4E8));
    EXPECT_FALSE(has(idle, 0xCFD3D7));
    // The right half of the 7-pixel gap belongs to the second tab.
    std::vector<unsigned> hover = fills({UiEvent::Move(w1 + 5, 10)});
    EXPECT_TRUE(has(hover, 0xCFD3D7));
    fills({UiEvent::ButtonDown()});
    EXPECT_EQ(selected, 1);
    fills({UiEvent::ButtonUp(), UiEvent::Move(w1 + 2, 10)}); // left half of the gap: the first tab
    fills({UiEvent::ButtonDown()});
    EXPECT_EQ(selected, 0);
}

TEST(UiToggles, CheckListScrollsAndToggles)
{
    UiHarness ui;
    NoAntiAliasing();
    std::vector<std::string> labels;
    for (int i = 0; i < 10; ++i)
        labels.push_back("row " + std::to_string(i));
    std::vector<int32_t> checks(10, 0);
    float scroll = 1.0f;
    bool dragging = false;
    const ImRect r(0, 0, 200, 100);
    Drawn d;
    ui.Frame({UiEvent::Move(50, 95)}, [&] { d = Capture([&] { UICheckList(r, labels, checks, scroll, dragging); }); });
    // At scroll 1 the last row lies at 79 .. 100 and its hover band at 79 .. 99.
    bool band = false;
    for (const ImDrawVert& v : d.v)
        if (v.col == ClWithAlpha(0x228BC5, 26.0f / 255.0f) && std::abs(v.pos.y - 100) < 1e-3f)
            band = true;
    EXPECT_TRUE(band);
    ui.Frame({UiEvent::ButtonDown()}, [&] { UICheckList(r, labels, checks, scroll, dragging); });
    EXPECT_EQ(checks[9], 1);
    // Ten rows of 21 pixels make 210, so scroll 1 shifts them up by 110. Row 8 then covers 58 ..
    // 79 with a band ending at 78, and a press at 78.5 falls between the bands of rows 8 and 9.
    ui.Frame({UiEvent::ButtonUp(), UiEvent::Move(50, 78.5f)}, [&] { UICheckList(r, labels, checks, scroll, dragging); });
    ui.Frame({UiEvent::ButtonDown()}, [&] { UICheckList(r, labels, checks, scroll, dragging); });
    EXPECT_EQ(checks[8], 0); // the 21st pixel of row 8 is outside its band
    EXPECT_EQ(checks[9], 1);

    // The callback form asks only for the rows it draws.
    std::vector<int64_t> asked;
    scroll = 0;
    ui.Frame({UiEvent::ButtonUp()}, [&] {
        UICheckListByCallback(r, [&](int64_t i) { asked.push_back(i); return std::string("x"); }, checks, scroll,
                              dragging);
    });
    EXPECT_EQ(asked, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    std::vector<int32_t> none;
    Drawn empty, outline;
    ui.Frame({}, [&] {
        // Ten labels but no checks: the row count follows checks, so no row is drawn and the
        // vertex count equals that of a bare outline.
        empty = Capture([&] { UICheckList(r, labels, none, scroll, dragging); });
        outline = Capture([&] { UIDrawBBOutline(r, 0xABABAB, 1.0f); });
    });
    EXPECT_EQ(empty.v.size(), outline.v.size()); // the outline only
}

} // namespace
