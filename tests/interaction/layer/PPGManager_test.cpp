// The page record and the page manager: adding, the page under the mouse,
// raising and lowering, closing (with every stored index renumbered), the
// page shortcuts and fitting pages into the window.
#include <gtest/gtest.h>

#include "InteractionFixture.h"
#include "ui/context/UIClock.h"
#include "ui/widgets/UICombo.h"
#include "ui/forms/UIForm.h"

namespace interaction_test {
namespace {

using Blocks::PropertyPage;
using Pages = InteractionTest;

// The page names in vector order, and every page's index in that order.
std::string Order(const std::vector<PropertyPage>& pages)
{
    std::string out;
    for (const PropertyPage& p : pages)
        out += (out.empty() ? "" : " ") + p.name;
    return out;
}

// A page stores its own position, and calls such as RemovePPG and MovePPGToTop address pages by
// it, so the field must equal the vector slot again after every close, open or reorder.
void ExpectIndexesMatchPositions(const std::vector<PropertyPage>& pages)
{
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i].index, static_cast<int>(i)) << pages[i].name;
}

TEST_F(Pages, AFreshPageHasItsInitialValues)
{
    // The returned reference is to the element inside the page vector, not to a copy. No second
    // page is added while it is in use, because growing the vector could move the element.
    PropertyPage& page = ppgm().AddPPG("HelpPPG", false, {10, 20}, {300, 200});
    EXPECT_EQ(page.name, "HelpPPG");
    EXPECT_EQ(page.index, 0);
    EXPECT_EQ(page.pos, glm::vec2(10, 20));
    EXPECT_EQ(page.size, glm::vec2(300, 200));
    EXPECT_EQ(page.minSize, glm::vec2(50, 25));
    EXPECT_EQ(page.hideState, 3);
    EXPECT_EQ(page.mode, 0);
    EXPECT_EQ(page.drawCount, 0);
    EXPECT_EQ(page.subjectIndex, -1);
    EXPECT_TRUE(page.hasTitleBar && page.hasShadow && page.framed);
    EXPECT_FALSE(page.collapsed || page.clickBlocked || page.closing || page.pinned);
    // An exact match is possible because the fake clock stands still until a test calls
    // AdvanceSeconds.
    EXPECT_EQ(page.hideClock, UILib::UINow());
    EXPECT_TRUE(ppgm().InOpenListList(0));

    // The default hooks only trace their call. The suffix is put straight after the name, so the
    // space in "HelpPPG 2" comes from the suffix itself. The default update hook traces nothing
    // and returns 0.
    tarvo::test::DebugTraceCapture out;
    page.nameSuffix = " 2";
    page.InitFunction(page);
    page.DrawFunction(page, 800, 600);
    page.ExitFunction(page);
    EXPECT_EQ(page.UpdateFunction(page, "UpdateChart", {}), 0);
    EXPECT_EQ(out.Text(), "Got to PPG ( HelpPPG 2 ) InitFunction\nGot to PPG ( HelpPPG 2 ) DrawFunction\n"
                          "Got to PPG ( HelpPPG 2 ) ExitFunction\n");
}

TEST_F(Pages, LookupByName)
{
    // Names need not be unique. The single lookup returns the first match, the plural one all
    // matches in vector order, and an unknown name gives -1 or an empty list.
    ppgm().AddPPG("ColorPPG", true, {}, {100, 100});
    ppgm().AddPPG("BarChartPPG", true, {}, {100, 100});
    ppgm().AddPPG("ColorPPG", true, {}, {100, 100});
    EXPECT_EQ(Blocks::GetPpgIndex("ColorPPG"), 0);
    EXPECT_EQ(Blocks::GetPpgIndexes("ColorPPG"), (std::vector<int>{0, 2}));
    EXPECT_EQ(Blocks::GetPpgIndex("HelpPPG"), -1);
    EXPECT_TRUE(Blocks::GetPpgIndexes("HelpPPG").empty());
}

TEST_F(Pages, CopiesShareTheFormAndNeverDeleteIt)
{
    PropertyPage& page = ppgm().AddPPG("HelpPPG", true, {}, {100, 100});
    UILib::UIForm* form = page.MakeNewForm(UILib::UIFormTopToBottom);
    EXPECT_EQ(form->name, "HelpPPG");
    {
        // The copy holds the same form pointer and dies at the end of this block. If its
        // destructor freed the form, the write to scroll below would touch freed memory. The form
        // therefore goes only by the explicit DeletePPGForm, which also nulls the pointer, and
        // FormIsFocused must accept a page without a form.
        PropertyPage copy = pages()[0];
        EXPECT_EQ(copy.form, form);
    }
    pages()[0].form->scroll = 0.25f; // still alive after the copy went
    EXPECT_FALSE(pages()[0].FormIsFocused());
    pages()[0].DeletePPGForm();
    EXPECT_EQ(pages()[0].form, nullptr);
    EXPECT_FALSE(pages()[0].FormIsFocused());
}

TEST_F(Pages, OpeningAPageClosesTheUnpinnedOnesAtTheEndOfTheFrame)
{
    std::vector<std::string> exits;
    auto exitHook = [&](PropertyPage& p) { exits.push_back(p.name); };
    Frame([&] {
        ppgm().AddPPG("Parent", true, {}, {100, 100}).ExitFunction = exitHook;
        ppgm().AddPPG("A", false, {}, {100, 100}).ExitFunction = exitHook;
        ppgm().AddPPG("Sub", false, {}, {100, 100}).ExitFunction = exitHook;
        // Children are vector indexes, not pointers: A is 1 and Sub is 2. They have to be
        // renumbered or dropped whenever those pages move or close.
        pages()[0].children = {1, 2};
    });
    ASSERT_EQ(Order(pages()), "Parent A Sub") << "pages opened in one frame keep each other";

    // A and Sub are unpinned and were opened in an earlier frame, so they close when B opens.
    // Parent is pinned and B is new, so both stay, and B slides from index 3 to 1.
    Frame([&] { ppgm().AddPPG("B", false, {}, {100, 100}).ExitFunction = exitHook; });
    EXPECT_EQ(Order(pages()), "Parent B");
    EXPECT_EQ(exits, (std::vector<std::string>{"A", "Sub"}));
    EXPECT_TRUE(pages()[0].children.empty()) << "the closed sub-pages left the parent's list";
    ExpectIndexesMatchPositions(pages());

    // The pinned parent keeps its sub-page's index through a close below it.
    Frame([&] {
        // Sub2 is appended at index 2, behind Parent and B. Closing B at index 1 shifts it down,
        // so the child entry 2 must become 1.
        ppgm().AddPPG("Sub2", true, {}, {100, 100});
        pages()[0].children = {2};
        ppgm().RemovePPG(1);
    });
    EXPECT_EQ(Order(pages()), "Parent Sub2");
    EXPECT_EQ(pages()[0].children, std::vector<int>{1});
    ExpectIndexesMatchPositions(pages());
}

TEST_F(Pages, RaisingKeepsOverlayPagesOnTopAndUnderlayPagesBelow)
{
    Frame([&] {
        for (const char* name : {"Under", "A", "Over", "B", "C"})
            ppgm().AddPPG(name, true, {}, {100, 100});
        // The modes are written directly instead of through SetMode, which would queue moves. That
        // is why Over can still sit in the middle after this frame.
        pages()[0].mode = 1; // underlay
        pages()[2].mode = 7; // overlay
    });
    ASSERT_EQ(Order(pages()), "Under A Over B C");

    Frame([&] {
        // The move is only queued here and applied at the end of the frame, so indexes stay valid
        // while the pages draw. IsTopNextFrame looks at the queue, IsTop at the present order.
        ppgm().MovePPGToTop(1); // click on A
        EXPECT_TRUE(ppgm().IsTopNextFrame(1));
        EXPECT_FALSE(ppgm().IsTop(1));
    });
    EXPECT_EQ(Order(pages()), "Under B C A Over") << "A is raised, the overlay page stays above it";
    ExpectIndexesMatchPositions(pages());

    Frame([&] { ppgm().MovePPGToTop(0); });
    EXPECT_EQ(Order(pages()), "Under B C A Over") << "an underlay page cannot be raised";

    Frame([&] {
        ppgm().MovePPGToBottom(4); // overlay: refused at once
        // Indexes outside the vector, negative or too large, are ignored by both calls.
        ppgm().MovePPGToBottom(-1);
        ppgm().MovePPGToBottom(99);
        ppgm().MovePPGToTop(99);
    });
    EXPECT_EQ(Order(pages()), "Under B C A Over");

    Frame([&] {
        // C goes from index 2 to the bottom, then Under is put beneath it again, giving Under C B
        // A Over.
        ppgm().MovePPGToBottom(2); // C: the underlay page goes below it again
    });
    EXPECT_EQ(Order(pages()), "Under C B A Over");
    ExpectIndexesMatchPositions(pages());
}

TEST_F(Pages, LoweringTwoPagesInOneFrame)
{
    Frame([&] {
        for (const char* name : {"A", "B", "P", "Q"})
            ppgm().AddPPG(name, true, {}, {100, 100});
    });
    Frame([&] {
        // Moving P from 2 to 0 shifts only A and B, so Q is still at 3 for its own move. The page
        // lowered last ends up lowest.
        ppgm().MovePPGToBottom(2);
        ppgm().MovePPGToBottom(3);
    });
    EXPECT_EQ(Order(pages()), "Q P A B");
    ExpectIndexesMatchPositions(pages());
}

TEST_F(Pages, SetModeQueuesTheMoveThatKeepsTheZOrder)
{
    Frame([&] {
        for (const char* name : {"A", "B", "C"})
            ppgm().AddPPG(name, true, {}, {100, 100});
    });
    Frame([&] {
        // A is followed through its moves: index 0 at first, 2 once raised as an overlay, 0 again
        // once lowered as an underlay. A mode change inside the same group still stores the new
        // mode but queues no move.
        pages()[0].SetMode(7); // floating -> overlay: to the top
        EXPECT_TRUE(ppgm().IsTopNextFrame(0));
    });
    EXPECT_EQ(Order(pages()), "B C A");
    Frame([&] { pages()[2].SetMode(2); }); // overlay -> underlay: to the bottom
    EXPECT_EQ(Order(pages()), "A B C");
    Frame([&] { pages()[0].SetMode(3); }); // underlay -> underlay: nothing queued
    EXPECT_EQ(Order(pages()), "A B C");
    EXPECT_EQ(pages()[0].GetMode(), 3);
}

TEST_F(Pages, ReorderAndCloseRenumberEveryStoredIndex)
{
    Frame([&] {
        for (const char* name : {"A", "B", "C", "D"})
            ppgm().AddPPG(name, true, {}, {100, 100});
    });
    // The combo boxes of pages B and D, and an active page being moved.
    UILib::UIAddComboBox("B.combo", 0, 1);
    UILib::UIAddComboBox("D.combo", 0, 3);
    MoveTo(50, 50);
    Frame([&] {
        // No mouse button is pressed in this test, so no release clears the active page between
        // the frames.
        ppgm().SetActivePPG(3, "D");
        pages()[0].children = {3, 1};
        ppgm().MovePPGToTop(1);
    });
    // Raising B maps the old indexes 1, 2, 3 to 3, 1, 2. The active page D goes from 3 to 2, and
    // the children {3, 1} become {2, 3}, keeping their own order.
    EXPECT_EQ(Order(pages()), "A C D B");
    EXPECT_EQ(ppgm().GetActivePPG(), (std::pair<int, std::string>{2, "D"}));
    EXPECT_EQ(pages()[0].children, (std::vector<int>{2, 3}));
    EXPECT_EQ(UILib::UIGetComboBox("B.combo")->ppgIndex, 3);
    EXPECT_EQ(UILib::UIGetComboBox("D.combo")->ppgIndex, 2);

    // With C gone from index 1, D drops from 2 to 1 and B from 3 to 2, in the page list and in
    // each stored copy of the index.
    Frame([&] { ppgm().RemovePPG(1); }); // C
    EXPECT_EQ(Order(pages()), "A D B");
    ExpectIndexesMatchPositions(pages());
    EXPECT_EQ(ppgm().GetActivePPG().first, 1);
    EXPECT_EQ(pages()[0].children, (std::vector<int>{1, 2}));
    EXPECT_EQ(UILib::UIGetComboBox("D.combo")->ppgIndex, 1);
    EXPECT_EQ(UILib::UIGetComboBox("B.combo")->ppgIndex, 2);

    // Entries for D itself are removed, not renumbered: its combo box goes and the child 1 is
    // dropped, while B's 2 becomes 1.
    Frame([&] { ppgm().RemovePPG(1); }); // D, the active page: cleared at the request
    EXPECT_EQ(ppgm().GetActivePPG(), (std::pair<int, std::string>{-1, ""}));
    EXPECT_EQ(UILib::UIGetComboBox("D.combo"), nullptr);
    EXPECT_EQ(UILib::UIGetComboBox("B.combo")->ppgIndex, 1);
    EXPECT_EQ(pages()[0].children, std::vector<int>{1});
}

TEST_F(Pages, CloseRequestsBetweenFramesWaitForTheNextFrameEnd)
{
    Frame([&] {
        for (const char* name : {"A", "B"})
            ppgm().AddPPG(name, true, {}, {100, 100});
    });
    // Between frames the request waits on the close list. StartFrame hands it to the delete list,
    // and the page stays in the vector until EndFrame, so index 1 still means B when it is closed
    // during drawing.
    ppgm().RemovePPG(0); // from an application message, before the frame starts
    EXPECT_EQ(ppgm().CloseList(), std::vector<int>{0});
    EXPECT_TRUE(pages()[0].closing);
    StartFrame();
    EXPECT_EQ(ppgm().DeleteList(), std::vector<int>{0});
    EXPECT_EQ(pages().size(), 2u);
    ppgm().RemovePPG(1); // during drawing: the same frame end
    EndFrame();
    EXPECT_TRUE(pages().empty());
}

// The frame that closes a page has drawn it: the loop must draw the next
// frame without waiting for input, or the closed page stays on the screen
// (a page a job closed, as the Login page closes the Connect page).
TEST_F(Pages, AFrameThatClosesPagesAsksForTheNextFrameAtOnce)
{
    Frame([&] {
        for (const char* name : {"A", "B"})
            ppgm().AddPPG(name, true, {}, {100, 100});
    });
    // Opening the pages may have asked for frames too, so the requests are cleared first. After
    // that, -1 means no request and 0 means a frame at once.
    UILib::UIClearFrameRequests();
    Frame();
    EXPECT_EQ(UILib::UIRequestedFrameInNs(), -1) << "nothing closed, nothing to draw again";
    ppgm().RemovePPG(0); // from a main-thread job, between frames
    Frame();
    EXPECT_EQ(Order(pages()), "B");
    EXPECT_EQ(UILib::UIRequestedFrameInNs(), 0);
    UILib::UIClearFrameRequests();
    Frame([&] { ppgm().RemoveFloatingPPGs(); });
    EXPECT_TRUE(pages().empty());
    EXPECT_EQ(UILib::UIRequestedFrameInNs(), 0);
}

TEST_F(Pages, AnExitHookThatOpensAPageGetsAValidIndex)
{
    Frame([&] {
        for (const char* name : {"A", "B", "C"})
            ppgm().AddPPG(name, true, {}, {100, 100});
        // This hook adds to the page vector while the close of A is still being worked through.
        // The close must not rely on references or indexes taken before the hook ran.
        pages()[0].ExitFunction = [this](PropertyPage&) { ppgm().AddPPG("Opened", true, {}, {10, 10}); };
    });
    Frame([&] { ppgm().RemovePPG(0); });
    EXPECT_EQ(Order(pages()), "B C Opened");
    ExpectIndexesMatchPositions(pages());
    // The open list has to follow the shift as well: it names Opened by its final index 2, after A
    // has left the front.
    EXPECT_TRUE(ppgm().InOpenListList(2));
    Frame();
    EXPECT_EQ(Order(pages()), "B C Opened");
}

TEST_F(Pages, RemoveFloatingAndCloseAll)
{
    std::vector<std::string> exits;
    Frame([&] {
        // The hook runs in a later frame, after this loop has ended, so it refers only to the
        // outer list and takes the name from the page it is given.
        for (const char* name : {"A", "B", "C"})
            ppgm().AddPPG(name, true, {}, {100, 100}).ExitFunction = [&](PropertyPage& p) { exits.push_back(p.name); };
    });
    UILib::UIAddComboBox("A.combo", 0, 0);
    UILib::UIAddComboBox("B.combo", 0, 1);
    UILib::UIAddComboBox("C.combo", 0, 2);
    // Page index -1 ties a combo box to no page, so it must outlive the closing of all pages.
    UILib::UIAddComboBox("Free", 0, -1);

    // The key has to be set before Frame, because StartFrame turns the recorded input into the
    // edges that the page manager reads.
    Press(88, true); // Alt+X
    Frame([&] { EXPECT_TRUE(ppgm().CloseAllRequested()); });
    EXPECT_TRUE(pages().empty());
    EXPECT_EQ(exits, (std::vector<std::string>{"A", "B", "C"}));
    for (const char* name : {"A.combo", "B.combo", "C.combo"})
        EXPECT_EQ(UILib::UIGetComboBox(name), nullptr) << name;
    EXPECT_NE(UILib::UIGetComboBox("Free"), nullptr);

    exits.clear();
    Frame([&] {
        for (const char* name : {"D", "E"})
            ppgm().AddPPG(name, true, {}, {100, 100}).ExitFunction = [&](PropertyPage& p) { exits.push_back(p.name); };
    });
    // Pinned pages are closed here too: pinning keeps a page when another one opens, but not
    // against this call. The exit hooks run in index order.
    Frame([&] { ppgm().RemoveFloatingPPGs(); });
    EXPECT_TRUE(pages().empty());
    EXPECT_EQ(exits, (std::vector<std::string>{"D", "E"}));
}

TEST_F(Pages, CollapseShortcutsActOnTheTopPagesForm)
{
    Frame([&] {
        ppgm().AddPPG("A", true, {}, {100, 100});
        ppgm().AddPPG("B", true, {}, {100, 100}).MakeNewForm(UILib::UIFormTopToBottom);
    });
    // B is on top and has a form, while A below has none, so the shortcut must work with an empty
    // form and leave the formless page alone.
    Press(45, true);
    Frame(); // collapses every section of B's form (it has none) without touching A
    Press(61, true);
    Frame();
    Press(88, false); // X without Alt does nothing
    Frame();
    EXPECT_EQ(pages().size(), 2u);
    // The form is not freed with its page, so the test deletes it itself.
    pages()[1].DeletePPGForm();
}

TEST_F(Pages, TheTopmostPageUnderTheMouseTakesClicksAndDrags)
{
    // A pane gets the focus first, so that the releases below have something to give it back to.
    fm().SetFocus(1, "WS_A");
    Frame([&] {
        ppgm().AddPPG("Low", true, {100, 100}, {200, 200});
        ppgm().AddPPG("High", true, {250, 250}, {200, 200});
    });
    // Low spans 100 to 300 and High 250 to 450 on both axes. At 260,260 both match and the later
    // page wins. A page also takes hits about 10 pixels outside its frame: x 91 hits Low and 89
    // misses, x 459 hits High and 460 misses.
    struct Case {
        float x, y;
        int hit;
    } cases[] = {
        {150, 150, 0}, {260, 260, 1}, {91, 150, 0}, {89, 150, -1}, {459, 300, 1}, {460, 300, -1}, {700, 10, -1},
    };
    for (const Case& c : cases) {
        MoveTo(c.x, c.y);
        Frame([&] {
            EXPECT_EQ(ppgm().MouseHitPage(), c.hit) << c.x << "," << c.y;
            EXPECT_EQ(ppgm().AvoidPPG(), c.hit < 0);
        });
    }
    // Many frames have run by now and there is still one rectangle per page, so the list is
    // renewed and does not grow from frame to frame.
    EXPECT_EQ(ppgm().HitRects().size(), 2u);

    // A press on the page hands it focus 5; the release gives the pane back.
    MoveTo(150, 150);
    Left(true);
    // The frame is split by hand so that focus and drag state can be checked between the press
    // edge and the end of the frame.
    StartFrame();
    EXPECT_TRUE(fm().HasFocus(5, "PPG0"));
    EXPECT_TRUE(fm().HasMFocus(5, "PPG0"));
    EXPECT_TRUE(ppgm().DragFromPPG());
    EXPECT_EQ(ppgm().DragFromPPGIndex(), 0);
    ppgm().SetActivePPG(0, "Low");
    // The offset is the mouse position minus the page corner: 150 - 100 = 50 on each axis.
    EXPECT_EQ(ppgm().GetActivePPGOffset(), glm::vec2(50, 50));
    EndFrame();
    Left(false);
    Frame([&] {
        EXPECT_TRUE(fm().HasFocus(1, "WS_A"));
        EXPECT_FALSE(ppgm().DragFromPPG());
        EXPECT_EQ(ppgm().GetActivePPG().first, -1);
    });

    // A page moved by its title bar and closed during the drag: the drag
    // focus still ends at the release.
    Left(true);
    Frame([&] {
        // This focus name carries no page index, unlike "PPG0", so it does not depend on the page
        // that is removed two lines below.
        fm().SetFocus(58, "PPG");
        ppgm().SetActivePPG(0, "Low");
        ppgm().RemovePPG(0);
        EXPECT_EQ(ppgm().GetActivePPG().first, -1);
    });
    EXPECT_EQ(Order(pages()), "High");
    Left(false);
    Frame([&] { EXPECT_TRUE(fm().HasFocus(1, "WS_A")); });
}

TEST_F(Pages, AnOpenFormListCountsAsPartOfItsPage)
{
    Frame([&] {
        ppgm().AddPPG("Low", true, {0, 0}, {100, 100}).MakeNewForm(UILib::UIFormTopToBottom);
        ppgm().AddPPG("High", true, {300, 300}, {100, 100});
    });
    // The list reaches from 100 to 400, well outside Low's own 100 x 100 frame. At 350,350 it
    // overlaps High, which wins as the later page; at 200,200 only the list is hit, and that
    // counts as Low.
    pages()[0].form->overlayRects.push_back(ImRect(100, 100, 400, 400)); // its list hangs over High
    MoveTo(350, 350);
    Frame([&] { EXPECT_EQ(ppgm().MouseHitPage(), 1) << "the later page still wins"; });
    MoveTo(200, 200);
    Frame([&] { EXPECT_EQ(ppgm().MouseHitPage(), 0); });
    pages()[0].DeletePPGForm();
}

TEST_F(Pages, FitIntoTheWindow)
{
    ppgm().AddPPG("Tall", true, {50, 40}, {100, 300});
    ppgm().AddPPG("Off", true, {750, -30}, {100, 100});
    ppgm().AddPPG("Wide", true, {10, 10}, {900, 50});
    // Size is limited first, then position. Tall shrinks from 300 to 200 high and must start at y
    // 0. Off would end at x 850, so it moves to 700, and its y of -30 becomes 0. Wide shrinks to
    // 800 and moves to x 0, keeping y 10 because it fits.
    ppgm().FitPPGs(800, 200);
    EXPECT_EQ(pages()[0].pos, glm::vec2(50, 0));
    EXPECT_EQ(pages()[0].size, glm::vec2(100, 200));
    EXPECT_EQ(pages()[1].pos, glm::vec2(700, 0));
    EXPECT_EQ(pages()[1].size, glm::vec2(100, 100));
    EXPECT_EQ(pages()[2].pos, glm::vec2(0, 10));
    EXPECT_EQ(pages()[2].size, glm::vec2(800, 50));

    // The layer takes the size from the hub, so Off, 100 wide, now ends at 500 and starts at 400.
    hub->WindowSize = {500, 500};
    layer->FitPPGs(); // what the frame loop calls after a UI scale change
    EXPECT_EQ(pages()[1].pos, glm::vec2(400, 0));
}

TEST_F(Pages, DrawCountNeverWrapsToZero)
{
    PropertyPage& page = ppgm().AddPPG("A", true, {}, {1, 1});
    // The start value is two below the largest int. One count is still allowed, then the counter
    // restarts at 1, since 0 is the value of a page that has not been drawn yet.
    page.drawCount = 2147483645;
    page.CountDraw();
    EXPECT_EQ(page.drawCount, 2147483646);
    page.CountDraw();
    EXPECT_EQ(page.drawCount, 1);
}

} // namespace
} // namespace interaction_test
