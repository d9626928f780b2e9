// The page frame in the headless harness: title bar and button positions,
// the corner handles, resizing against the minimum size and the window
// edges, moving, collapsing by a double click, the frame counter, messages
// before the first frame, child pages beside their parent and clicks on a
// covered page.
#include "pages/frame/PagesFixture.h"

#include <glm/geometric.hpp>

#include <utility>

namespace pages_test {
namespace {

using Blocks::PropertyPage;
using Frame = PagesTest;

TEST_F(Frame, CloseAndPinButtonsSitInTheTwentyPixelTitleBar)
{
    Record r;
    AddRecordedPage("A", {100, 100}, {300, 200}, r, false);
    Draw();
    ASSERT_EQ(r.inits, 1);
    // Left of the close button lies the pin button: it toggles the pin.
    Click({100 + 300 - 20.5f, 110});
    EXPECT_TRUE(Page("A").pinned);
    EXPECT_FALSE(Page("A").closing);
    Click({100 + 300 - 20.5f, 110});
    EXPECT_FALSE(Page("A").pinned);
    // Below the title bar the close button's column does nothing.
    Click({100 + 300 - 10, 121});
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_TRUE(r.messages.empty());
    // The close button: x + w - 19 to x + w - 1, in the title bar.
    Click({100 + 300 - 18.5f, 118.5f});
    EXPECT_TRUE(pages().empty());
    EXPECT_EQ(r.messages, (std::vector<std::string>{"Close DrawBasePPG"}));
    EXPECT_EQ(r.exits, 1);
}

// The horizontal reach of the title's black glyphs in the title bar of a
// page at y; the glyphs are cut to their box on the CPU, so the vertices
// show what is visible.
std::pair<float, float> TitleInk(const ImDrawData* data, float y)
{
    float left = 1e9f, right = -1e9f;
    for (int l = 0; data && l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (v.col == IM_COL32(0, 0, 0, 255) && v.pos.y > y && v.pos.y < y + 20) {
                left = std::min(left, v.pos.x);
                right = std::max(right, v.pos.x);
            }
    return {left, right};
}

// The title starts 7 pixels in and stops short of the pin button (27 pixels
// left of the close button), cut there when it is longer.
TEST_F(Frame, TheTitleIsCutLeftOfThePinButton)
{
    struct Case {
        const char* what;
        std::string name, suffix, title;
        bool fills; // reaches the pin button's side
    };
    const std::string longText = "Edit Dashboard Pane: Sales_Board, BotLeftPane_4, and more besides";
    const Case cases[] = {
        {"short name and suffix", "Pane", ": A", "", false},
        {"long name and suffix", "Edit Dashboard Pane", ": Sales_Board, BotLeftPane_4 and more besides", "", true},
        {"long title override", "AddData", ": x", longText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r;
        Blocks::PropertyPage& page = AddRecordedPage(c.name, {100, 100}, {300, 200}, r);
        page.nameSuffix = c.suffix;
        page.title = c.title;
        Draw();
        const auto [left, right] = TitleInk(Draw(), 100);
        const float pinLeft = 100 + 300 - 19 - 27;
        EXPECT_GE(left, 107.0f);
        EXPECT_LE(right, pinLeft) << "the title runs under the pin button";
        if (c.fills)
            EXPECT_GT(right, pinLeft - 12) << "the room left of the buttons is used";
        else
            EXPECT_LT(right, 200.0f);
        layer->Pages.clear();
    }
}

TEST_F(Frame, CornerHandlesAreTwelvePixelsSquare)
{
    Record r;
    AddRecordedPage("A", {100, 100}, {300, 200}, r);
    Draw();
    struct Case {
        glm::vec2 at;
        int cursor; // mouse focus type under "PPG", 0 none of the handles
    } cases[] = {
        {{90.5f, 90.5f}, 51},    // top-left from (x - 10, y - 10)
        {{101.5f, 101.5f}, 51},  // ... to (x + 2, y + 2)
        {{102.5f, 95.0f}, 50},   // beyond it the top edge begins
        {{409.5f, 309.5f}, 51},  // bottom-right to (x + w + 10, y + hgt + 10)
        {{398.5f, 298.5f}, 51},  // ... from (x + w - 2, y + hgt - 2)
        {{409.5f, 90.5f}, 52},   // top-right
        {{90.5f, 309.5f}, 52},   // bottom-left
        {{95.0f, 200.0f}, 49},   // left edge
    };
    for (const Case& c : cases) {
        MoveTo(c.at);
        EXPECT_TRUE(fm().HasMFocus(c.cursor, "PPG")) << c.at.x << "," << c.at.y;
    }
    // A press on a corner makes the page the active one for that corner.
    Draw({UiEvent::Move(91, 91), UiEvent::ButtonDown(0)});
    EXPECT_EQ(ppgm().GetActivePPG().second, "ResizeTL");
    EXPECT_TRUE(fm().HasFocus(61, "PPG"));
    Draw({UiEvent::ButtonUp(0)});
}

TEST_F(Frame, LeftEdgeDragStopsAtTheMinimumWidth)
{
    Record r;
    AddRecordedPage("A", {100, 100}, {200, 150}, r, false);
    Draw();
    Drag({99, 170}, Steps({99, 170}, {399, 170}, 5));
    EXPECT_FLOAT_EQ(Page("A").size.x, 50.0f);
    EXPECT_FLOAT_EQ(Page("A").pos.x + Page("A").size.x, 300.0f);
    EXPECT_TRUE(Page("A").pinned); // a resize pins the page
}

TEST_F(Frame, CornerDragBeyondTheWindowLeavesThePageTouchingItsEdges)
{
    Record r;
    AddRecordedPage("A", {600, 400}, {150, 100}, r);
    Draw();
    Drag({751, 501}, Steps({751, 501}, {900, 700}, 6));
    const PropertyPage& p = Page("A");
    EXPECT_FLOAT_EQ(p.pos.x, 600.0f);
    EXPECT_FLOAT_EQ(p.pos.y, 400.0f);
    EXPECT_FLOAT_EQ(p.pos.x + p.size.x, W);
    EXPECT_FLOAT_EQ(p.pos.y + p.size.y, H);
}

TEST_F(Frame, TitleDragFollowsTheMouseInsideTheBand)
{
    Record r;
    AddRecordedPage("A", {100, 100}, {200, 150}, r);
    Draw();
    // Grabbed 50 pixels right of the corner, moved right and down.
    Drag({150, 110}, Steps({150, 110}, {250, 210}, 5));
    EXPECT_FLOAT_EQ(Page("A").pos.x, 200.0f);
    EXPECT_FLOAT_EQ(Page("A").pos.y, 200.0f);
    // Above y = 15 the page stops moving vertically but still follows in x.
    std::vector<glm::vec2> path = Steps({250, 210}, {250, 0}, 5);
    for (const glm::vec2& p : Steps({250, 0}, {300, 0}, 5))
        path.push_back(p);
    Drag({250, 210}, path);
    EXPECT_FLOAT_EQ(Page("A").pos.y, 15.0f - 10.0f);
    EXPECT_FLOAT_EQ(Page("A").pos.x, 250.0f);
    // Right of the window the page stops moving horizontally.
    Drag({300, 10}, Steps({300, 10}, {900, 10}, 5));
    EXPECT_FLOAT_EQ(Page("A").pos.x, W - 50.0f);
}

TEST_F(Frame, TitleDoubleClickCollapsesPinsAndExpandsAgain)
{
    Record r;
    AddRecordedPage("A", {100, 100}, {300, 200}, r, false);
    Draw();
    const glm::vec2 title{200, 110};
    Click(title);
    Click(title);
    EXPECT_TRUE(Page("A").collapsed);
    EXPECT_TRUE(Page("A").pinned);
    // A collapsed page keeps its frame but its draw hook no longer runs.
    const int draws = r.draws;
    Draw();
    EXPECT_EQ(r.draws, draws);
    harness->AdvanceMs(2000); // two separate double clicks
    Click(title);
    Click(title);
    EXPECT_FALSE(Page("A").collapsed);
}

TEST_F(Frame, FrameCounterWrapsToOneWithoutASecondInit)
{
    Record r;
    AddRecordedPage("A", {100, 100}, {300, 200}, r);
    Draw();
    EXPECT_EQ(Page("A").drawCount, 1);
    Page("A").drawCount = 2147483646;
    Draw();
    EXPECT_EQ(Page("A").drawCount, 1);
    Draw();
    EXPECT_EQ(Page("A").drawCount, 2);
    EXPECT_EQ(r.inits, 1);
}

// A message never reaches a page before its Init, and is never lost
// either: what came before the first frame is heard, in order, right after
// that frame's drawing.
TEST_F(Frame, MessagesBeforeAPagesFirstFrameAreHeardAfterItsInit)
{
    Record r;
    Blocks::PropertyPage& page = AddRecordedPage("A", {100, 100}, {300, 200}, r);
    int initsWhenHeard = -1;
    page.UpdateFunction = [&r, &initsWhenHeard](Blocks::PropertyPage&, std::string m, std::vector<std::string> a) {
        if (initsWhenHeard < 0)
            initsWhenHeard = r.inits;
        r.messages.push_back(m + (a.empty() ? "" : " " + a[0]));
        return 1;
    };
    ppgm().SendPPGMessage("Early", {"x"});
    ppgm().QueuePPGMessage("Queued", {"y"});
    EXPECT_TRUE(r.messages.empty());
    Draw(); // the queued one is delivered before the first frame is drawn
    EXPECT_EQ(r.messages, (std::vector<std::string>{"Early x", "Queued y"}));
    EXPECT_EQ(initsWhenHeard, 1) << "heard only after the page's Init";
    ppgm().SendPPGMessage("Late", {"z"});
    EXPECT_EQ(r.messages, (std::vector<std::string>{"Early x", "Queued y", "Late z"}));
    Draw();
    EXPECT_EQ(r.messages.size(), 3u) << "each delivered once";
}

TEST_F(Frame, ChildPagesOpenBesideTheirParentInsideTheArea)
{
    struct Case {
        const char* name;
        glm::vec2 parentPos, parentSize;
        glm::vec2 childPos;
    } cases[] = {
        {"left half: right of it", {100, 100}, {200, 200}, {310, 100}},
        {"right half: left of it", {500, 100}, {200, 200}, {290, 100}},
        {"wide, left half: moved left to fit", {50, 300}, {650, 200}, {600, 300}},
    };
    for (const Case& c : cases) {
        Record r;
        AddRecordedPage("Parent", c.parentPos, c.parentSize, r, false);
        Draw();
        // Opened during a frame, as a page's draw hook does.
        bool opened = false;
        During([&] { opened = Blocks::OpenSubPPG(Page("Parent"), "Child", {200, 85}, 7, W, H, {-1, -1}) != nullptr; });
        ASSERT_TRUE(opened) << c.name;
        const PropertyPage& child = Page("Child");
        EXPECT_EQ(child.pos, c.childPos) << c.name;
        EXPECT_FALSE(child.pinned) << c.name;
        EXPECT_EQ(child.subjectIndex, 7) << c.name;
        EXPECT_TRUE(Page("Parent").pinned) << c.name;
        EXPECT_EQ(Page("Parent").children, std::vector<int>{child.index}) << c.name;
        // The parent was raised above its child.
        EXPECT_EQ(pages().back().name, "Parent") << c.name;
        During([&] { ppgm().RemoveAllPPGs(); });
        ASSERT_TRUE(pages().empty());
    }
}

TEST_F(Frame, ACoveredPageIsRaisedByAPressButNotPressed)
{
    Record a, b;
    AddRecordedPage("A", {100, 100}, {300, 200}, a);
    AddRecordedPage("B", {150, 80}, {300, 200}, b);
    Draw();
    // A's close button lies under B: the press goes to B, A stays open.
    Click({100 + 300 - 10, 110});
    ASSERT_EQ(pages().size(), 2u);
    EXPECT_FALSE(Page("A").closing);
    EXPECT_TRUE(a.messages.empty());
    EXPECT_EQ(pages().back().name, "B");
    // A press on A's uncovered part raises it.
    Click({120, 250});
    EXPECT_EQ(pages().back().name, "A");
    // A's close button now answers.
    Click({100 + 300 - 10, 110});
    EXPECT_EQ(a.messages, (std::vector<std::string>{"Close DrawBasePPG"}));
}

TEST_F(Frame, HandleRulesOnTheRectangle)
{
    const glm::vec2 window{W, H}, minSize{50, 25};
    const ImRect r(100, 100, 300, 250);
    auto apply = [&](const char* name, glm::vec2 mouse, glm::vec2 delta) {
        return Blocks::ApplyPageHandle(name, r, mouse, delta, {0, 0}, minSize, window);
    };
    // The left edge follows only while the mouse is on its outer side.
    EXPECT_FLOAT_EQ(apply("ResizeL", {105, 150}, {5, 0}).Min.x, 105.0f);
    EXPECT_FLOAT_EQ(apply("ResizeL", {95, 150}, {5, 0}).Min.x, 100.0f);
    // A moved top edge is clamped to the window, moving only that edge.
    const ImRect top = Blocks::ApplyPageHandle("ResizeT", ImRect(100, 3, 300, 200), {200, -2}, {0, -5}, {0, 0},
                                               minSize, window);
    EXPECT_FLOAT_EQ(top.Min.y, 0.0f);
    EXPECT_FLOAT_EQ(top.Max.y, 200.0f);
    // An unknown name leaves the rectangle unchanged.
    const ImRect same = apply("Spin", {0, 0}, {40, 40});
    EXPECT_EQ(same.Min.x, r.Min.x);
    EXPECT_EQ(same.Max.y, r.Max.y);
}

} // namespace
} // namespace pages_test
