// In the real window the Connect page that opens on a new project shows its
// title bar's close and pin buttons (checked on a screenshot), and a click on
// the close button closes the page.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "interaction/InteractionLayer.h"
#include "interaction/PPGManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

TEST(PageCloseWindow, ConnectPageShowsItsButtonsAndClosesFromItsCloseButton)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    const std::string shot = tarvo::test::ShotPath("connect_page_buttons.png");
    std::filesystem::remove(shot);
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool opened = false, shotTaken = false, closed = false;
    ImRect page;
    std::thread watcher([&] {
        opened = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Connect") >= 0; });
        if (opened) {
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Connect"))];
                page = ImRect(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);
            });
            shotTaken = tarvo::test::ShootProgramWindow(shot);
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            // The close button: 18 x 18 at (x + w - 19, y + 1).
            pointer.Click(page.Max.x - 10, page.Min.y + 10);
            closed = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Connect") < 0; });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(opened) << "a new project without a server opens the Connect page";
    ASSERT_TRUE(shotTaken);
    tarvo::test::Shot picture;
    ASSERT_TRUE(picture.Load(shot)) << shot;
    // The glyphs are dark grey on the light grey title bar.
    const int x = int(page.Max.x), y = int(page.Min.y);
    EXPECT_GT(picture.Count(0x5A5A5A, x - 19, y + 1, x - 1, y + 19, 60), 15u) << "close button, " << shot;
    EXPECT_GT(picture.Count(0x5A5A5A, x - 46, y + 1, x - 19, y + 19, 60), 15u) << "pin button, " << shot;
    // Left of the buttons, past the title, the bar is bare.
    EXPECT_EQ(picture.Count(0x5A5A5A, x - 80, y + 1, x - 50, y + 19, 60), 0u) << shot;
    EXPECT_TRUE(closed) << "a click on the close button closes the page";
}

} // namespace
