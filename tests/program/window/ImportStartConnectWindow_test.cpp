// A start with -import before any sign-in opens the Connect page before the
// window is up (placed then for a window of another size): once the window
// shows it, the page is centred in the window at the size its form takes,
// whole inside it.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/PropertyPage.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

TEST(ImportStartConnectWindow, TheConnectPageIsCentredInTheWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("import_start") / "sales.csv", "a,b\n1,2\n");
    Tarvo::Program program;
    frames::StartImporting(program, csv.string());
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false;
    glm::vec2 window{0, 0}, pos{0, 0}, size{0, 0};
    std::thread watcher([&] {
        shown = frames::WaitFor(*pipelines, [&] {
            window = {AppCore::ADIO->WindowSize[0], AppCore::ADIO->WindowSize[1]};
            return AppCore::ADIO->SplashState == 2 && tarvo::test::ShownPage("Connect") != nullptr;
        });
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] {
            if (const Blocks::PropertyPage* page = tarvo::test::ShownPage("Connect")) {
                pos = page->pos;
                size = page->size;
            }
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the Connect page shows";
    ASSERT_GT(size.x, 0.0f);
    EXPECT_LE(std::abs(pos.x + size.x / 2 - window.x / 2), 1.0f) << "left " << pos.x << ", width " << size.x;
    EXPECT_LE(std::abs(pos.y + size.y / 2 - window.y / 2), 1.0f) << "top " << pos.y << ", height " << size.y;
    EXPECT_GE(pos.x, 0.0f);
    EXPECT_GE(pos.y, 0.0f);
    EXPECT_LE(pos.x + size.x, window.x);
    EXPECT_LE(pos.y + size.y, window.y);
}

} // namespace
