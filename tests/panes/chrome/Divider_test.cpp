// Dragging and resetting the workspace dividers, and the split a project
// brings being written into both split layouts.
#include "ChromeFixture.h"

#include <cmath>
#include <limits>

using namespace panes_test;
using tarvo::test::StdoutCapture;
using tarvo::test::UiEvent;

namespace {

// One drag and its outcome. splitType 1 is the top-and-bottom split, 0 the side-by-side one.
// stored is the split once its limits are applied, and text is the same value as a percentage with
// two decimals: a share of 0.99 along X ends as 0.97 and "97.00%".
struct DragCase {
    const char* what;
    int splitType;
    double share; // of the workspace, where the mouse goes
    float stored;
    const char* text;
};

} // namespace

TEST_F(ChromeTest, DividerDragsStopAtTheirLimits)
{
    // The workspace begins 61 pixels down and ends 52 above the bottom edge, 113 in all. A share s
    // along Y therefore lies at 61 + s * workHeight, and a negative share lies above the
    // workspace.
    const float workHeight = kH - 113;
    const DragCase cases[] = {
        {"Y above the workspace", 1, -0.2, 0.03f, "3.00%"},
        {"Y just under 3%", 1, 0.0299, 0.03f, "3.00%"},
        {"Y at 37.25%", 1, 0.3725, 0.3725f, "37.25%"},
        {"Y at the bottom", 1, 1.1, 0.96f, "96.00%"},
        {"X far left", 0, -0.5, 0.03f, "3.00%"},
        {"X at the right edge", 0, 0.99, 0.97f, "97.00%"},
        {"X in the middle", 0, 0.5, 0.5f, "50.00%"},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        Split(c.splitType);
        const bool y = c.splitType == 1;
        const char* layout = y ? "WorkSpace Y Split" : "WorkSpace X Split";
        // Taken as a copy, because the drag moves the strip and the start point must stay where
        // the press happens.
        const AppCore::PaneRect strip = Node(layout, y ? "YDivider" : "XDivider").rect;
        const double sx = strip.x + strip.width / 2, sy = strip.y + strip.height / 2;
        // Moving onto the strip and pressing take a frame each, so the pointer already rests on
        // the strip when the button goes down.
        Frame({UiEvent::Move(sx, sy)});
        Frame({UiEvent::ButtonDown()});
        const double to = y ? 61 + c.share * workHeight : c.share * kW;
        Frame({y ? UiEvent::Move(sx, to) : UiEvent::Move(to, sy)});
        const float stored = y ? hub->SavedSettings.YSplit : hub->SavedSettings.XSplit;
        EXPECT_NEAR(stored, c.stored, 1e-4);
        // One half carries the size text in each layout: the height of SheetB for Y, the width of
        // SheetA for X.
        const AppCore::PaneNode& sized = Node(layout, y ? "SheetB" : "SheetA");
        EXPECT_EQ(y ? sized.heightText : sized.widthText, c.text);
        // Both halves and the strip follow at once.
        const AppCore::PaneRect moved = Node(layout, y ? "YDivider" : "XDivider").rect;
        if (y)
            EXPECT_NEAR(moved.y, 61 + workHeight * c.stored, 1.0);
        else
            EXPECT_NEAR(moved.x, kW * c.stored, 1.0);
        Frame({UiEvent::ButtonUp()});
        auto* divider = dynamic_cast<AppCore::Divider*>(Pane(y ? "YDivider" : "XDivider"));
        EXPECT_FALSE(divider->dragging);
        // The drag holds focus 60 for Y and 59 for X; a focus left behind would carry over into
        // the next case.
        EXPECT_FALSE(layer->Focus.HasFocus(y ? 60 : 59)) << "the focus went back";
        // Parks the pointer above the workspace, so the next case does not begin with it on a
        // strip.
        Frame({UiEvent::Move(5, 5)});
    }
}

TEST_F(ChromeTest, DoubleClickResetsOnlyItsOwnSplit)
{
    // Both splits start away from 0.5, so a reset that touched the wrong one would show.
    hub->SavedSettings.YSplit = 0.2f;
    hub->SavedSettings.XSplit = 0.3f;
    AppCore::Divider::SyncDividerLayouts();
    Split(0);
    const AppCore::PaneRect strip = Node("WorkSpace X Split", "XDivider").rect;
    const double sx = strip.x + 2, sy = strip.y + 100;
    Frame({UiEvent::Move(sx, sy)});
    // A click a frame, as a user's; the drag each press starts holds the
    // focus until the frame after the release.
    for (const UiEvent& e : {UiEvent::ButtonDown(), UiEvent::ButtonUp(), UiEvent::ButtonDown(), UiEvent::ButtonUp()})
        Frame({e});
    Frame();
    EXPECT_FLOAT_EQ(hub->SavedSettings.XSplit, 0.5f);
    // The reset writes a plain "50%", while a synced split such as the Y one below carries two
    // decimals.
    EXPECT_EQ(Node("WorkSpace X Split", "SheetA").widthText, "50%");
    EXPECT_FLOAT_EQ(hub->SavedSettings.YSplit, 0.2f);
    EXPECT_EQ(Node("WorkSpace Y Split", "SheetB").heightText, "20.00%");
}

TEST_F(ChromeTest, ProjectSplitsAreClampedBeforeTheLayoutsAreWritten)
{
    // Every ordered comparison with NaN is false, so limits alone would not catch it. The expected
    // result is 0.5 for the bad value and a log line, while the valid 0.25 beside it is kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float x, y;
        float storedX, storedY;
        const char *textX, *textY;
        bool logged;
    } cases[] = {
        {"within limits", 0.375f, 0.5f, 0.375f, 0.5f, "37.50%", "50.00%", false},
        {"just under the lower stop", 0.0299f, 0.0299f, 0.03f, 0.03f, "3.00%", "3.00%", false},
        {"past the upper stops", 2.0f, 0.98f, 0.97f, 0.96f, "97.00%", "96.00%", false},
        {"negative", -1.0f, -0.5f, 0.03f, 0.03f, "3.00%", "3.00%", false},
        {"not a number", nan, 0.25f, 0.5f, 0.25f, "50.00%", "25.00%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub->SavedSettings.XSplit = c.x;
        hub->SavedSettings.YSplit = c.y;
        // Made anew for each case and before the sync, so the text searched below belongs to this
        // case alone.
        StdoutCapture out;
        AppCore::Divider::SyncDividerLayouts();
        EXPECT_FLOAT_EQ(hub->SavedSettings.XSplit, c.storedX);
        EXPECT_FLOAT_EQ(hub->SavedSettings.YSplit, c.storedY);
        EXPECT_EQ(Node("WorkSpace X Split", "SheetA").widthText, c.textX);
        EXPECT_EQ(Node("WorkSpace Y Split", "SheetB").heightText, c.textY);
        EXPECT_EQ(out.Text().find("not a number") != std::string::npos, c.logged);
    }
}
