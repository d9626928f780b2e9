// The pane base's defaults and style, the chrome panes as the layout setup
// registers them, and "TUI" messages reaching them in name order.
#include "ChromeFixture.h"

#include "panes/chrome/Sheet.h"

#include <imgui_internal.h>

using namespace panes_test;
using tarvo::test::StdoutCapture;

// These defaults are what a pane class inherits when it overrides nothing. The answer 0 to a
// message means not consumed, so delivery goes on to the next pane.
TEST_F(ChromeTest, FreshBasePaneHasItsDefaultsAndDrawsNothing)
{
    AppCore::TUI_PaneBase pane(pm.get());
    EXPECT_EQ(pane.name, "");
    EXPECT_EQ(pane.mode, "");
    EXPECT_EQ(pane.posX + pane.posY + pane.sizeX + pane.sizeY, 0.0f);
    EXPECT_EQ(pane.visibleSlot, -1);
    EXPECT_FALSE(pane.isActive);
    EXPECT_EQ(pane.paneKind, 4);
    EXPECT_EQ(pane.GetSheetName(), "");
    EXPECT_EQ(pane.ListenForMessage("anything", {"x"}), 0);
    EXPECT_FALSE(pane.HasVUIDraw());
    pane.InitPane(0);
    EXPECT_EQ(pane.visibleSlot, -1) << "the registry places panes, not the base";

    // Starting at -1 shows that the callback ran: if it were skipped, the checks for 0 would fail.
    int vars = -1, colours = -1;
    // The pane is drawn inside a frame, and the depth of ImGui's two style stacks is compared
    // before and after. A difference of 0 means each push met its pop.
    ImDrawData* data = harness->Frame({}, [&] {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        const int v0 = g.StyleVarStack.Size, c0 = g.ColorStack.Size;
        pane.DrawPane();
        vars = g.StyleVarStack.Size - v0;
        colours = g.ColorStack.Size - c0;
    });
    EXPECT_EQ(vars, 0);
    EXPECT_EQ(colours, 0);
    EXPECT_EQ(AppCore::TUI_PaneBase::renderPhase, 4);
    EXPECT_TRUE(tarvo::test::UiHarness::Commands(data).empty() ||
                tarvo::test::UiHarness::CommandsWithImage(data, 1).empty());
}

// The casts check the class behind each name, since a lookup by name alone would also accept a
// plain base pane.
TEST_F(ChromeTest, LayoutSetupRegistersTheRealChromeClasses)
{
    EXPECT_NE(dynamic_cast<AppCore::Sheet*>(Pane("BLANK")), nullptr);
    EXPECT_EQ(Pane("BLANK")->paneKind, 3);
    EXPECT_NE(dynamic_cast<AppCore::Divider*>(Pane("XDivider")), nullptr);
    EXPECT_NE(dynamic_cast<AppCore::Divider*>(Pane("YDivider")), nullptr);
    EXPECT_NE(dynamic_cast<AppCore::Overlay*>(Pane("Overlay")), nullptr);
    EXPECT_EQ(Pane("Overlay")->paneKind, 4);
    EXPECT_EQ(Pane("BLANK")->GetSelf(), Pane("BLANK"));

    StdoutCapture out;
    // A name can be registered once. The second attempt returns null, prints the message and
    // leaves the first object in place.
    EXPECT_EQ(pm->layoutManager.GetPaneTrees().AddTUI<AppCore::Overlay>("Overlay"), nullptr);
    EXPECT_EQ(out.Text(), "Assert: PaneTreeManager map already has object with name Overlay\n");
    EXPECT_NE(dynamic_cast<AppCore::Overlay*>(Pane("Overlay")), nullptr) << "the first overlay stays";
}

// A push without its pop would restyle whatever is drawn next, so each pane is measured on its own
// and the culprit is named.
TEST_F(ChromeTest, ChromeStylesLeaveTheStacksBalanced)
{
    // The split layout brings a divider and the placeholder into the list of current panes.
    Split(0);
    std::vector<std::string> unbalanced;
    harness->Frame({}, [&] {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        for (AppCore::TUI_PaneBase* pane : pm->layoutManager.GetCurrentPanes()) {
            const int v0 = g.StyleVarStack.Size, c0 = g.ColorStack.Size;
            pane->DrawPane();
            if (g.StyleVarStack.Size != v0 || g.ColorStack.Size != c0)
                unbalanced.push_back(pane->name);
        }
    });
    // GoogleTest evaluates the streamed text on failure alone, so front() is not called on an
    // empty list.
    EXPECT_TRUE(unbalanced.empty()) << unbalanced.front();
}

// Answers a fixed value and counts what reaches it.
class AnsweringPane : public AppCore::TUI_PaneBase {
public:
    explicit AnsweringPane(int answer) : answer(answer) {}
    int ListenForMessage(std::string message, std::vector<std::string>) override
    {
        seen.push_back(message);
        return answer;
    }
    int answer;
    std::vector<std::string> seen;
};

// Delivery follows the names, so Alpha hears a message before Overlay and Zulu after it. Alpha's
// first answer, 1, lets the message pass.
TEST_F(ChromeTest, ZoomMessagesReachTheOverlayUnlessAPaneBeforeItConsumesThem)
{
    auto& trees = pm->layoutManager.GetPaneTrees();
    // The registry takes ownership through the unique_ptr; the raw pointer returned is kept to
    // look at what the pane heard.
    auto* before = static_cast<AnsweringPane*>(trees.AddTUIObject("Alpha", std::make_unique<AnsweringPane>(1)));
    auto* after = static_cast<AnsweringPane*>(trees.AddTUIObject("Zulu", std::make_unique<AnsweringPane>(0)));
    auto* overlay = dynamic_cast<AppCore::Overlay*>(Pane("Overlay"));

    pm->SendAppMessage("TUI", "SheetZoomChange", {});
    EXPECT_TRUE(overlay->zoomChanged);
    EXPECT_EQ(after->seen.size(), 1u) << "the overlay answers 0, the delivery goes on";
    bool drawnWith = false;
    AppCore::Overlay::links.drawCellInput = [&](bool zoom) { drawnWith = zoom; };
    Frame();
    EXPECT_TRUE(drawnWith);
    // The first frame passed the flag on and cleared it, so this one hands over false.
    Frame();
    EXPECT_FALSE(drawnWith) << "the flag lasts one frame";

    // Now Alpha consumes the message. Its own count rises to 2 while Zulu stays at 1, and the
    // overlay's flag, cleared by the frames above, stays down.
    before->answer = 2;
    pm->SendAppMessage("TUI", "CodeZoomChange", {});
    EXPECT_FALSE(overlay->zoomChanged);
    EXPECT_EQ(after->seen.size(), 1u);
    EXPECT_EQ(before->seen.size(), 2u);
}
