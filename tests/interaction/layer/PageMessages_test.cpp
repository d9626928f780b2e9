// Page messages (delivered at once or queued until the pages are drawn) and
// the auto-hide of docked overlay pages.
#include <gtest/gtest.h>

#include "InteractionFixture.h"
#include "ui/forms/UIForm.h"

namespace interaction_test {
namespace {

using Blocks::PropertyPage;
using PageMessages = InteractionTest;

// A drawn page whose message hook records "page:message:args" and answers `answer`.
void AddListener(Blocks::PPGManager& ppgm, std::vector<std::string>& heard, const std::string& name, int answer,
                 bool drawn = true)
{
    // The reference is used only until this function returns, because the pages live in a vector
    // and a later AddPPG may move them.
    PropertyPage& page = ppgm.AddPPG(name, true, {}, {100, 100});
    // A drawCount of 0 marks a page that has not been drawn, so its messages are held; 1 stands
    // for one finished drawing.
    page.drawCount = drawn ? 1 : 0;
    // The hook keeps a reference to `heard`, so that vector has to outlive every delivery; only
    // `answer` is copied.
    page.UpdateFunction = [&heard, answer](PropertyPage& p, std::string message, std::vector<std::string> args) {
        std::string line = p.name + ":" + message;
        for (const std::string& a : args)
            line += ":" + a;
        heard.push_back(line);
        return answer;
    };
}

TEST_F(PageMessages, DeliveryStopsAtTheFirstPageThatHandlesIt)
{
    std::vector<std::string> heard;
    // A's non-zero answer ends the delivery. B would record anything that reached it, so its
    // missing line is the proof.
    AddListener(ppgm(), heard, "A", 2);
    AddListener(ppgm(), heard, "B", 0);
    layer->SendPPGMessage("UpdateChart", {"Chart1"});
    EXPECT_EQ(heard, std::vector<std::string>{"A:UpdateChart:Chart1"});

    // The replacement answers 0, which lets the message travel on to B. It records no arguments,
    // hence the shorter line for A below.
    pages()[0].UpdateFunction = [&heard](PropertyPage& p, std::string m, std::vector<std::string>) {
        heard.push_back(p.name + ":" + m);
        return 0;
    };
    heard.clear();
    layer->SendPPGMessage("RenameSheet", {"Old", "New"});
    EXPECT_EQ(heard, (std::vector<std::string>{"A:RenameSheet", "B:RenameSheet:Old:New"}));
}

// A server reply can come before a new page's first frame: the page hears
// it, in order, right after that frame's drawing (its Init), never before.
TEST_F(PageMessages, APageNotYetDrawnHearsItsMessagesAfterItsFirstDrawing)
{
    std::vector<std::string> heard;
    // "Old" answers 0 and so never ends a delivery before "New" gets its turn, whether the message
    // is heard or held.
    AddListener(ppgm(), heard, "Old", 0);
    AddListener(ppgm(), heard, "New", 2, /*drawn=*/false);
    layer->SendPPGMessage("GlobalGraphUpdate", {});
    layer->SendPPGMessage("UpdateList", {"a", "b"});
    EXPECT_EQ(heard, (std::vector<std::string>{"Old:GlobalGraphUpdate", "Old:UpdateList:a:b"}));

    heard.clear();
    ppgm().DeliverHeldMessages(1);
    EXPECT_TRUE(heard.empty()) << "still not drawn: nothing yet";
    pages()[1].drawCount = 1; // as the page drawing loop counts the first drawing
    ppgm().DeliverHeldMessages(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"New:GlobalGraphUpdate", "New:UpdateList:a:b"}))
        << "only the page that waited hears them again";
    heard.clear();
    ppgm().DeliverHeldMessages(1);
    EXPECT_TRUE(heard.empty()) << "each held message is delivered once";

    // A page that never draws keeps only the latest ones.
    pages()[1].UpdateFunction = {}; // "New" no longer ends the deliveries
    AddListener(ppgm(), heard, "Hidden", 0, /*drawn=*/false);
    // Five messages more than the limit push out the five oldest, M0 to M4, which leaves M5 at the
    // front.
    for (size_t i = 0; i < Blocks::PPGManager::kMaxHeldMessages + 5; ++i)
        layer->SendPPGMessage("M" + std::to_string(i), {});
    ASSERT_EQ(pages()[2].heldMessages.size(), Blocks::PPGManager::kMaxHeldMessages);
    EXPECT_EQ(pages()[2].heldMessages.front().first, "M5");
}

TEST_F(PageMessages, QueuedMessagesArriveInOrderWhenThePagesAreDrawn)
{
    std::vector<std::string> heard;
    AddListener(ppgm(), heard, "A", 0);
    // As the frame loop hands over what worker threads posted.
    layer->QueuePPGMessage("First", {"1"});
    layer->QueuePPGMessage("Second", {"2"});
    StartFrame();
    EXPECT_TRUE(heard.empty()) << "nothing before the overlay pane draws the pages";
    // The call stands between StartFrame and EndFrame, where the overlay pane would make it while
    // drawing.
    ppgm().ProcessQueuedMessages();
    EndFrame();
    EXPECT_EQ(heard, (std::vector<std::string>{"A:First:1", "A:Second:2"}));
    ppgm().ProcessQueuedMessages();
    EXPECT_EQ(heard.size(), 2u) << "the queue is empty";
}

TEST_F(PageMessages, AHookMayOpenPagesAndQueueMoreWithoutDisturbingDelivery)
{
    std::vector<std::string> heard;
    AddListener(ppgm(), heard, "A", 0);
    AddListener(ppgm(), heard, "B", 0);
    AddListener(ppgm(), heard, "C", 0);
    // A opens many pages (the vector reallocates under the delivery) and queues a follow-up.
    pages()[0].UpdateFunction = [this, &heard](PropertyPage& p, std::string m, std::vector<std::string>) {
        // Everything needed from `p` is read before the loop below, since adding pages can move
        // the vector and leave `p` dangling.
        heard.push_back(p.name + ":" + m);
        // The check keeps FollowUp, which comes back to this same hook, from opening another 40
        // pages and queuing itself again.
        if (m == "Open") {
            for (int i = 0; i < 40; ++i)
                ppgm().AddPPG("Opened", true, {}, {10, 10}).drawCount = 1;
            // Queued in the middle of a delivery, this waits until B and C have heard Open, yet
            // still goes out within the same ProcessQueuedMessages call.
            ppgm().QueuePPGMessage("FollowUp", {});
        }
        return 0;
    };
    layer->QueuePPGMessage("Open", {});
    ppgm().ProcessQueuedMessages();
    EXPECT_EQ(heard, (std::vector<std::string>{"A:Open", "B:Open", "C:Open", "A:FollowUp", "B:FollowUp",
                                               "C:FollowUp"}))
        << "pages opened during a delivery hear only later messages (the default hook handles nothing)";
    // 3 listeners and 40 opened pages: Open reached A's hook exactly once.
    EXPECT_EQ(pages().size(), 43u);
}

// ---- Auto-hide --------------------------------------------------------------------------

class AutoHide : public InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        // The page covers x 100 to 300 and y 100 to 200, so the mouse set below at (150, 150)
        // starts inside it.
        PropertyPage& page = ppgm().AddPPG("Dock", true, {100, 100}, {200, 100});
        // The tests below rely on mode 6 to hide; modes 0, 1 and 5 stay shown. UpdateBaseDim then
        // records 200 x 100 as the size to grow back to.
        page.mode = 6;
        page.UpdateBaseDim();
        MoveTo(150, 150);
    }
    PropertyPage& page() { return pages()[0]; }
    // One frame after `seconds`, with the page drawing loop's call.
    void Step(double seconds)
    {
        // The clock moves before the frame, so UpdateAutoHide sees the whole interval as already
        // past.
        AdvanceSeconds(seconds);
        Frame([&] { page().UpdateAutoHide(); });
    }
    const std::string poller = "PPGAutoHide_Dock";
};

TEST_F(AutoHide, AShownPageWaitsThenShrinksAway)
{
    MoveTo(315, 150); // 15 pixels right of the page: still hovering
    Step(0.016);
    // The states as these tests walk them: 0 hidden, 1 about to show, 2 growing, 3 shown, 4
    // waiting to hide, 5 shrinking.
    EXPECT_EQ(page().hideState, 3);
    EXPECT_FALSE(window.HasPoller(poller));

    MoveTo(325, 150); // 25 pixels off
    Step(0.016);
    EXPECT_EQ(page().hideState, 4);
    EXPECT_TRUE(window.HasPoller(poller)) << "the window keeps drawing while the page waits";
    // The wait counts from the frame that entered state 4 and must exceed 0.5 s: exactly 0.5 still
    // waits, 0.501 starts the shrinking.
    Step(0.5);
    EXPECT_EQ(page().hideState, 4) << "not before half a second";
    Step(0.001);
    EXPECT_EQ(page().hideState, 5);
    EXPECT_EQ(page().size, glm::vec2(200, 100));
    // Shrinking takes 0.2 s in all, so 0.1 s leaves half of 200 x 100.
    Step(0.1);
    EXPECT_NEAR(page().size.x, 100.0f, 0.01f);
    EXPECT_NEAR(page().size.y, 50.0f, 0.01f);
    MoveTo(700, 500);
    // 0.19 s into the shrinking the page is still there; the next step makes it 0.201 s, which
    // hides it and releases the poller.
    Step(0.09);
    EXPECT_EQ(page().hideState, 5);
    EXPECT_TRUE(TakePollerMessages().empty());
    Step(0.011);
    EXPECT_EQ(page().hideState, 0);
    EXPECT_EQ(page().size, glm::vec2(0, 0));
    EXPECT_EQ(TakePollerMessages(), std::vector<std::string>{poller + "=false"});
    Step(1.0);
    EXPECT_EQ(page().hideState, 0) << "hidden pages stay hidden while the mouse is away";
}

TEST_F(AutoHide, AHalfHiddenPageGrowsBackFromHalfSize)
{
    MoveTo(700, 500);
    // The first frame only starts the wait; the 0.6 s of the next one outlasts it and begins the
    // shrinking at full size.
    Step(0.016);
    Step(0.6); // -> hiding
    ASSERT_EQ(page().hideState, 5);
    MoveTo(150, 120);
    Step(0.1); // half way: the mouse is back
    EXPECT_EQ(page().hideState, 2);
    EXPECT_NEAR(page().size.x, 100.0f, 0.01f);
    // Growth runs at the same pace from the size reached: 0.05 s of 0.2 s adds a quarter of 200,
    // so 100 becomes 150.
    Step(0.05);
    EXPECT_NEAR(page().size.x, 150.0f, 0.01f);
    Step(0.049);
    EXPECT_EQ(page().hideState, 2);
    Step(0.002);
    EXPECT_EQ(page().hideState, 3) << "full size 0.1 s after the mouse came back";
    // Compared exactly, because the last step has to land on the base size and not on an
    // interpolated value near it.
    EXPECT_EQ(page().size, glm::vec2(200, 100));
    EXPECT_EQ(page().baseSize, glm::vec2(200, 100));
}

TEST_F(AutoHide, AHeldButtonDoesNotRevealAHiddenPage)
{
    // Hidden by hand, which spares the test the wait and the shrinking.
    page().hideState = 0;
    page().size = {0, 0};
    MoveTo(110, 110);
    Left(true);
    Step(0.016);
    Step(0.016);
    EXPECT_EQ(page().hideState, 0);
    Left(false);
    Step(0.016);
    EXPECT_EQ(page().hideState, 1);
    EXPECT_TRUE(window.HasPoller(poller));
    Step(0.016);
    EXPECT_EQ(page().hideState, 2);
    MoveTo(700, 500); // leaving while still about to show
    // The step before already reached state 2, so state 1 is set again by hand. The zero-second
    // step shows that leaving it needs no waiting.
    page().hideState = 1;
    Step(0.0);
    EXPECT_EQ(page().hideState, 0);
}

TEST_F(AutoHide, AFocusedFormOrAMovedPageNeverHides)
{
    page().MakeNewForm(UILib::UIFormTopToBottom)->focusIndex = 0; // a text field holds focus
    MoveTo(700, 500);
    for (int i = 0; i < 5; ++i)
        Step(0.3);
    EXPECT_EQ(page().hideState, 3);
    // The form lets go first, so that being the active page is the one thing left to keep it
    // shown.
    page().form->focusIndex = -1;
    ppgm().SetActivePPG(0, "Dock");
    // One frame is enough here: a page free to hide would already be in state 4.
    Step(0.3);
    EXPECT_EQ(page().hideState, 3) << "the page being moved stays";
    page().DeletePPGForm();
}

TEST_F(AutoHide, FloatingAndUnderlayPagesNeverHide)
{
    MoveTo(700, 500);
    for (int mode : {0, 1, 5}) {
        page().mode = mode;
        Step(1.0);
        EXPECT_EQ(page().hideState, 3) << mode;
    }
}

} // namespace
} // namespace interaction_test
