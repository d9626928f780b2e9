// The tool tip in the headless harness: the 0.3-second wait, a waiting tip
// following the mouse, replacing and clearing, the end when the mouse leaves
// or a pop-up takes the focus, and the text box's width cap and window fit;
// a press ending the tip until the mouse leaves, and tips kept off the title
// bars of open pages.
#include "interaction/layer/TabBarFixture.h"

#include "interaction/layer/PPGManager.h"
#include "interaction/layer/TipManager.h"
#include "ui/draw/UILibText.h"
#include "ui/text/UIShownText.h"
#include "ui/text/UITextMap.h"

#include <cstdint>
#include <string>

using namespace tabbar_test;

namespace {

class ToolTips : public TabBarTest {
protected:
    static constexpr float TW = 1000, TH = 600;
    void SetUp() override
    {
        TabBarTest::SetUp();
        hub->WindowSize = {TW, TH};
        harness->SetFrameMs(0);
    }
    Blocks::TipManager& Tips() { return layer->Tips; }
    // One frame with the mouse at p in which the tip draws; whether anything was drawn.
    bool DrawAt(glm::vec2 p, double afterMs = 0)
    {
        harness->AdvanceMs(afterMs);
        const ImDrawData* data = harness->Frame({UiEvent::Move(p.x, p.y)}, [this] { Tips().Draw(); });
        return !UiHarness::Commands(data).empty();
    }
    const ImRect hover{100, 100, 200, 150};
    const glm::vec2 inside{150, 120};
};

TEST_F(ToolTips, WaitsThenShowsAndAWaitingTipFollowsTheMouse)
{
    Tips().SetToolTip("A", "Sum of the column", {150, 130}, hover);
    EXPECT_TRUE(window.HasPoller("ToolTip"));
    EXPECT_FALSE(DrawAt(inside, 100)) << "still waiting at 0.1 s";
    Tips().SetToolTip("A", "Sum of the column", {160, 135}, hover);
    EXPECT_EQ(Tips().position, glm::vec2(160, 135));
    EXPECT_TRUE(DrawAt(inside, 250)) << "shown at 0.35 s";
    EXPECT_FALSE(window.HasPoller("ToolTip")) << "a tip on screen stands still: no more frames for it";
    EXPECT_TRUE(DrawAt(inside, 1000)) << "and stays";
    Tips().SetToolTip("A", "Sum of the column", {170, 140}, hover);
    EXPECT_EQ(Tips().position, glm::vec2(160, 135)) << "a shown tip stays where it appeared";

    // Another id replaces it and restarts the wait.
    Tips().SetToolTip("B", "Mean", {120, 110}, hover);
    EXPECT_EQ(Tips().tipId, "B");
    EXPECT_TRUE(window.HasPoller("ToolTip"));
    EXPECT_FALSE(DrawAt(inside, 200));
    EXPECT_TRUE(DrawAt(inside, 150));
}

TEST_F(ToolTips, ClearingAndEnding)
{
    Tips().SetToolTip("A", "text", inside, hover);
    Tips().ClearTip("other");
    EXPECT_EQ(Tips().kind, 0) << "another id changes nothing";
    Tips().ClearTip("A");
    EXPECT_EQ(Tips().kind, -1);
    EXPECT_FALSE(window.HasPoller("ToolTip"));

    // The mouse leaving ends the tip, even before it shows.
    Tips().SetToolTip("A", "text", inside, hover);
    EXPECT_FALSE(DrawAt({300, 300}, 10));
    EXPECT_EQ(Tips().kind, -1);
    EXPECT_FALSE(window.HasPoller("ToolTip"));

    // A menu or pop-up (weight 90) ends it.
    Tips().SetToolTip("A", "text", inside, hover);
    Focus().SetFocus(21, "RClickTabOptions");
    EXPECT_FALSE(DrawAt(inside, 400));
    EXPECT_EQ(Tips().kind, -1);
}

TEST_F(ToolTips, DrawnTipsCallTheirFunctionAtThePosition)
{
    std::vector<glm::vec2> calls;
    Tips().SetFuncTip("help", [&](const glm::vec2& p) { calls.push_back(p); }, {130, 120}, hover);
    DrawAt(inside, 100);
    EXPECT_TRUE(calls.empty());
    DrawAt(inside, 300);
    EXPECT_EQ(calls, (std::vector<glm::vec2>{{130, 120}}));
    // An empty function is a tip that draws nothing, never a call to nothing.
    Tips().SetFuncTip("empty", {}, {130, 120}, hover);
    EXPECT_EQ(Tips().kind, 1);
    EXPECT_FALSE(DrawAt(inside, 400));
    EXPECT_EQ(calls.size(), 1u);
}

// A tip of a cell of megabytes: only what its capped box shows is laid out,
// once, and the frames after it lay out nothing while it stays.
TEST_F(ToolTips, ATipOfMegabytesCostsWhatItsBoxShows)
{
    const std::string huge(10u << 20, 'c');
    Tips().SetToolTip("huge", huge, {120, 110}, hover);
    uint64_t before = UILib::UITextMap::WalkedChars();
    ASSERT_TRUE(DrawAt(inside, 400));
    EXPECT_GT(UILib::UITextMap::WalkedChars() - before, 0u);
    // Laid out, then wrapped once more in the box its lines fill.
    EXPECT_LE(UILib::UITextMap::WalkedChars() - before,
              2 * UILib::UIShownTextBytes(huge, 0.3f * TW, 0.5f * TH, Tips().format));
    EXPECT_LE(Tips().lastBox.GetWidth(), 0.3f * TW + 2 * UILib::UIGetTextDim("cc", 0).x + 18);
    EXPECT_LE(Tips().lastBox.GetHeight(), 0.5f * TH + 8) << "no higher than half the window";
    before = UILib::UITextMap::WalkedChars();
    ASSERT_TRUE(DrawAt(inside, 16));
    EXPECT_EQ(UILib::UITextMap::WalkedChars() - before, 0u) << "the layout is kept while the tip stays";
}

TEST_F(ToolTips, WideTextsWrapAtThirtyPercentAndBoxesStayInTheWindow)
{
    const float letter = UILib::UIGetTextDim("x", 0).x;
    ASSERT_GT(letter, 0.0f);
    struct Case {
        const char* name;
        float textWidth; // wanted width in pixels
        bool wraps;
    } cases[] = {{"500 px is cut to 300", 500, true}, {"200 px keeps its width", 200, false}};
    for (const Case& c : cases) {
        std::string words;
        while (UILib::UIGetTextDim(words + "xxxx ", 0).x < c.textWidth)
            words += "xxxx ";
        const float tw = UILib::UIGetTextDim(words, 0).x;
        Tips().Clear();
        Tips().SetToolTip(c.name, words, {120, 110}, hover);
        ASSERT_TRUE(DrawAt(inside, 400)) << c.name;
        const float rectWidth = Tips().lastTextRect.GetWidth();
        if (c.wraps) {
            // Cut to 30 % of the window (300 + 9); a wrapped line laid out
            // wider than 300 widens the box by that little, never back to 500.
            EXPECT_GE(rectWidth, 309.0f) << c.name;
            EXPECT_LE(rectWidth, 309.0f + UILib::UIGetTextDim("xxxx ", 0).x) << c.name;
            EXPECT_LE(Tips().textMap->textWidth, rectWidth) << c.name;
            EXPECT_GT(Tips().textMap->lines.size(), 1u) << c.name;
        } else {
            EXPECT_FLOAT_EQ(rectWidth, tw + 9) << c.name;
            EXPECT_EQ(Tips().textMap->lines.size(), 1u) << c.name;
        }
    }
    // Near the bottom-right corner the box moves to stay 2 pixels inside.
    const ImRect corner(900, 500, 1000, 600);
    Tips().Clear();
    Tips().SetToolTip("corner", "A tip near the corner", {990, 590}, corner);
    ASSERT_TRUE(DrawAt({995, 595}, 400));
    const ImRect box = Tips().TipBox(UILib::UIGetTextDim("A tip near the corner", 0));
    EXPECT_LE(box.Max.x, TW - 2);
    EXPECT_LE(box.Max.y, TH - 2);
    EXPECT_GE(Tips().lastTextRect.Min.x, box.Min.x);
}

// A press on what the tip describes (a toolbar button that opens a page)
// ends the tip; the same id set again while the mouse stays is refused, and
// taken again once the mouse has left and come back.
TEST_F(ToolTips, APressEndsTheTipUntilTheMouseHasLeft)
{
    struct Case {
        const char* name;
        UiEvent press;
    } cases[] = {{"left press", UiEvent::ButtonDown(0)}, {"right press", UiEvent::ButtonDown(1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tips().Clear();
        Tips().SetToolTip("IButtonNew", "Create", {110, 155}, hover);
        ASSERT_TRUE(DrawAt(inside, 400)) << "shown before the press";
        const ImDrawData* pressed =
            harness->Frame({UiEvent::Move(inside.x, inside.y), c.press}, [this] { Tips().Draw(); });
        EXPECT_TRUE(UiHarness::Commands(pressed).empty()) << "the frame of the press draws no tip";
        EXPECT_EQ(Tips().kind, -1);
        harness->Frame({UiEvent::ButtonUp(c.press.code)}, [] {});
        // The button sets its tip every frame while the mouse rests on it.
        for (int frame = 0; frame < 3; ++frame) {
            Tips().SetToolTip("IButtonNew", "Create", {110, 155}, hover);
            EXPECT_EQ(Tips().kind, -1) << "refused while the mouse stays, frame " << frame;
            EXPECT_FALSE(DrawAt(inside, 400)) << "frame " << frame;
        }
        // Another tip under the mouse is not held back.
        Tips().SetToolTip("IButtonOther", "Other", {110, 155}, hover);
        EXPECT_EQ(Tips().tipId, "IButtonOther");
        Tips().Clear();
        EXPECT_FALSE(DrawAt({400, 400}, 10)) << "the mouse leaves";
        DrawAt(inside, 10);
        Tips().SetToolTip("IButtonNew", "Create", {110, 155}, hover);
        EXPECT_EQ(Tips().tipId, "IButtonNew") << "taken again after the mouse came back";
        EXPECT_TRUE(DrawAt(inside, 400));
    }
}

// A press on two tips at once (a button inside the hover rectangle of a
// label, both set in the frame of the press) holds back both, each until the
// mouse has left its own rectangle, also when the press moves the button.
TEST_F(ToolTips, APressOnTwoTipsHoldsBackEachUntilTheMouseLeavesIt)
{
    const ImRect label{0, 100, 260, 150};
    const ImRect moved{140, 100, 190, 150};
    Tips().Clear();
    harness->Frame({UiEvent::Move(inside.x, inside.y), UiEvent::ButtonDown(0)}, [&] {
        Tips().SetToolTip("IButtonNew", "Create", {99, 154}, hover);
        Tips().SetToolTip("Label", "Select one", {0, 154}, label);
        Tips().Draw();
    });
    harness->Frame({UiEvent::ButtonUp(0)}, [] {});
    ASSERT_EQ(Tips().pressed.size(), 2u) << "both tips the press was on are held";
    struct Case {
        const char* id;
        ImRect rect;
    } cases[] = {{"IButtonNew", hover}, {"IButtonNew", moved}, {"Label", label}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.rect.Min.x));
        Tips().SetToolTip(c.id, "text", {c.rect.Min.x, c.rect.Max.y + 4}, c.rect);
        EXPECT_EQ(Tips().kind, -1) << "refused while the mouse stays";
        EXPECT_FALSE(DrawAt(inside, 400));
    }
    // Out of the button, still on the label: the button's tip is free again.
    const glm::vec2 onLabel{230, 120};
    DrawAt(onLabel, 10);
    Tips().SetToolTip("Label", "Select one", {0, 154}, label);
    EXPECT_EQ(Tips().kind, -1) << "the label's tip waits until the mouse leaves the label";
    Tips().SetToolTip("IButtonNew", "Create", {99, 154}, {200, 100, 250, 150});
    EXPECT_EQ(Tips().tipId, "IButtonNew") << "the button's press was left";
    Tips().Clear();
    DrawAt({400, 400}, 10);
    EXPECT_TRUE(Tips().pressed.empty()) << "every press was left";
    DrawAt(inside, 10);
    Tips().SetToolTip("Label", "Select one", {0, 154}, label);
    EXPECT_EQ(Tips().tipId, "Label");
    EXPECT_TRUE(DrawAt(inside, 400));
}

// A tip that would lie over an open page's title bar goes above what it
// describes; with no room there either it is not drawn at all.
TEST_F(ToolTips, TipsStayOffTheTitleBarsOfOpenPages)
{
    Blocks::PPGManager& pages = layer->PageManager;
    const std::string text = "Create a new data node from\nthe current table";
    const glm::vec2 textSize = UILib::UIGetTextDim(text, 0);
    struct Case {
        const char* name;
        ImRect button;    // the hover rectangle
        glm::vec2 page;   // the page's top-left corner, 300 x 200
        bool drawn;
        bool above;
    } cases[] = {
        {"page away from the tip", {100, 100, 200, 130}, {500, 300}, true, false},
        {"page title under the tip", {100, 100, 200, 130}, {90, 150}, true, true},
        {"page title under the tip and no room above", {100, 5, 200, 35}, {90, 50}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.CloseAllPPGs();
        pages.AddPPG("Create Data Node", false, c.page, {300, 200});
        const ImRect title(c.page.x, c.page.y, c.page.x + 300, c.page.y + 20);
        Tips().Clear();
        const uint64_t before = Tips().textTipsDrawn;
        const glm::vec2 over(c.button.GetCenter().x, c.button.GetCenter().y);
        Tips().SetToolTip("IButtonNew Data Node", text, {c.button.Min.x - 1, c.button.Max.y + 4}, c.button);
        DrawAt(over, 400);
        EXPECT_EQ(Tips().textTipsDrawn > before, c.drawn);
        if (!c.drawn)
            continue;
        const ImRect box = Tips().lastBox;
        EXPECT_FALSE(box.Overlaps(title)) << "the page's title stays readable";
        EXPECT_FALSE(box.Overlaps(c.button)) << "nor does the tip cover its button";
        EXPECT_GE(box.GetHeight(), textSize.y);
        if (c.above)
            EXPECT_FLOAT_EQ(box.Max.y, c.button.Min.y - 4);
        else
            EXPECT_FLOAT_EQ(box.Min.y, c.button.Max.y + 4);
        EXPECT_TRUE(Tips().lastBox.Contains(Tips().lastTextRect.Min));
    }
    pages.CloseAllPPGs();
}

} // namespace
