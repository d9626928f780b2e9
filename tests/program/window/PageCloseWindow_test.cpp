// In the real window the Connect page that opens on a new project shows its
// title bar's close and pin buttons (checked on a screenshot), and a click on
// the close button closes the page.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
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

TEST(PageCloseWindow, EscapeClosesTheTopPageThenTheOneBehindIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    const std::string shot = (std::filesystem::path(TARVO_BINARY_DIR) / "two_pages.png").string();
    std::filesystem::remove(shot);
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool connect = false, settings = false, firstEscape = false, secondEscape = false, shotTaken = false;
    bool connectStayed = false;
    ImRect behind;
    std::thread watcher([&] {
        connect = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Connect") >= 0; });
        if (connect) {
            frames::WaitFrames(*pipelines, 5);
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            // The settings icon of the button bar opens Global Settings over it.
            glm::vec2 icon{0, 0};
            frames::OnMain(*pipelines, [&] {
                if (auto* bar = pipelines->layoutManager.GetPaneTrees().GetTUI("TButtonBar"))
                    icon = {bar->posX + bar->sizeX - 55 + 12, bar->posY + 6 + 12};
            });
            pointer.Click(icon.x, icon.y);
            settings = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Global Settings") >= 0; });
            if (settings) {
                frames::WaitFrames(*pipelines, 5);
                frames::OnMain(*pipelines, [&] {
                    const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Connect"))];
                    behind = ImRect(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);
                });
                shotTaken = tarvo::test::ShootProgramWindow(shot);
                // Escape once: the top page goes, the one behind stays.
                frames::Xdo("key Escape");
                firstEscape =
                    frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Global Settings") < 0; });
                frames::WaitFrames(*pipelines, 3);
                frames::OnMain(*pipelines, [&] { connectStayed = Blocks::GetPpgIndex("Connect") >= 0; });
                // Escape again: the page behind it goes too.
                frames::Xdo("key Escape");
                secondEscape = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Connect") < 0; });
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(connect) << "a new project without a server opens the Connect page";
    ASSERT_TRUE(settings) << "the settings icon opens Global Settings";
    EXPECT_TRUE(firstEscape) << "Escape closes the top page";
    EXPECT_TRUE(connectStayed) << "and only that page";
    EXPECT_TRUE(secondEscape) << "a second Escape closes the page that was behind it";
    ASSERT_TRUE(shotTaken);
    tarvo::test::Shot picture;
    ASSERT_TRUE(picture.Load(shot)) << shot;
    // The page behind shows its title bar's buttons, drawn in dark grey.
    const int x = int(behind.Max.x), y = int(behind.Min.y);
    EXPECT_GT(picture.Count(0x5A5A5A, x - 19, y + 1, x - 1, y + 19, 60), 15u) << "the page behind, " << shot;
}

} // namespace
