// A toolbar button's tip and the page its press opens, in the real window:
// the tip of New Data Node, shown while the pointer rests on the button of
// a data node, goes with the press that opens Create Data Node just below
// the bar, and is not drawn over that page's title while the pointer stays
// or comes back.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/TipManager.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "program/support/CrossLinkNode.h"
#include "support/ProgramFrames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;
using Clock = std::chrono::steady_clock;

// The watcher thread drives the pointer while program.Run() occupies the test's own thread.
// Results pass through locals captured by reference, which are checked only after join(), when the
// watcher can no longer write them.
TEST(ToolTipPageWindow, TheNewDataNodeTipLeavesTheCreateDataNodeTitleReadable)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    const tarvo::test::FradTestTable table = tarvo::test::CountedNamesTable(10);
    const std::string sheet = tarvo::test::MakeCrossLinkNode(table);
    ASSERT_EQ(sheet, "Node");
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool shown = false, tipShown = false, pageOpened = false;
    // drawnBack counts samples in which a tip had been drawn since the sample before, and
    // drawnOverTitle counts those among them whose box touched the title, so it never exceeds
    // drawnBack.
    uint64_t drawnAfterPress = 0, drawnOverTitle = 0, drawnBack = 0;
    ImRect title, button;
    std::string pageTitle;
    std::thread watcher([&] {
        AppCore::DataSheet* pane = nullptr;
        AppCore::TButtonBar* toolbar = nullptr;
        shown = tarvo::test::WaitForCrossLinkNode(*pipelines, sheet, pane, toolbar);
        if (!shown) {
            // Quitting before the early return lets program.Run() end, so that the join is reached
            // and the failed wait is reported.
            program.RequestQuit();
            return;
        }
        frames::WaitFrames(*pipelines, 3);
        frames::OnMain(*pipelines, [&] {
            for (const AppCore::TButtonBar::Placed& p : toolbar->PlacedThisFrame)
                if (p.word == "New Data Node")
                    button = p.rect;
        });
        Blocks::TipManager* tips = Blocks::TIPS();
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        uint64_t drawn = 0;
        // The count is taken before the pointer moves, so the wait below needs a tip drawn after
        // this point and not one left from earlier frames.
        frames::OnMain(*pipelines, [&] { drawn = tips->textTipsDrawn; });
        pointer.MoveTo(button.GetCenter().x, button.GetCenter().y);
        tipShown = frames::WaitFor(*pipelines, [&] {
            return tips->textTipsDrawn > drawn && tips->tipId == "IButtonNew Data Node";
        });
        pointer.Press();
        pointer.Release();
        pageOpened = frames::WaitFor(*pipelines, [&] {
            const int index = Blocks::GetPpgIndex("CrossLink");
            if (index < 0)
                return false;
            const Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(index)];
            title = ImRect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + 20);
            pageTitle = page.title;
            // The baseline moves to the moment the page is first found, so a tip drawn between the
            // press and the page's opening is not counted. With 40 here and 40 after the wait,
            // drawnAfterPress is 0.
            drawn = tips->textTipsDrawn;
            return true;
        });
        // Longer than a tip waits, the pointer resting on the button.
        for (const auto until = Clock::now() + std::chrono::milliseconds(800); Clock::now() < until;)
            frames::WaitFrames(*pipelines, 1);
        frames::OnMain(*pipelines, [&] {
            drawnAfterPress = tips->textTipsDrawn - drawn;
            drawn = tips->textTipsDrawn;
        });
        // Away and back: the tip may show again, never over the title.
        pointer.MoveTo(button.GetCenter().x, button.Max.y + 300);
        pointer.MoveTo(button.GetCenter().x, button.GetCenter().y);
        for (const auto until = Clock::now() + std::chrono::milliseconds(800); Clock::now() < until;)
            frames::OnMain(*pipelines, [&] {
                // A rise is counted once however many tips it covers: samples of 12, 12, 13 and 15
                // after a start of 12 add 2 to drawnBack.
                if (tips->textTipsDrawn > drawn) {
                    ++drawnBack;
                    if (tips->lastBox.Overlaps(title))
                        ++drawnOverTitle;
                }
                // Carried forward on every sample; otherwise one drawn tip would be counted again
                // in each later one.
                drawn = tips->textTipsDrawn;
            });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    // These three come first because the zero counts below mean something only if the tip did show
    // and the page did open; without the page, title would still be an empty rectangle.
    ASSERT_TRUE(shown) << "the data node and its toolbar showed";
    ASSERT_TRUE(tipShown) << "the tip of New Data Node showed while the pointer rested on it";
    ASSERT_TRUE(pageOpened) << "the press opened Create Data Node";
    EXPECT_EQ(pageTitle, "Create Data Node: Node");
    EXPECT_EQ(drawnAfterPress, 0u) << "no tip was drawn after the press while the pointer stayed";
    // drawnBack appears only in the message, so the test also passes when no tip returns.
    EXPECT_EQ(drawnOverTitle, 0u) << "no tip was drawn over the page's title " << frames::DescribeRect(title) << " ("
                                  << drawnBack << " frames drew one after the pointer came back)";
}

} // namespace
