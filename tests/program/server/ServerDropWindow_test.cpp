// A data server that stops while the user is signed in: the real program,
// signed in through the Connect and Login pages, says on its status line that
// the connection was closed (read from the status message and seen in red on
// a screenshot of the window's bottom strip), not only by the tab bar's link.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "client/ServerConnect.h"
#include "support/ProgramFrames.h"
#include "support/ProgramSignIn.h"
#include "support/RealDataServer.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/UIStatus.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

TEST(ServerDropWindow, AServerThatStopsWhileSignedInIsSaidOnTheStatusLine)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::RealDataServer server({{"tester", "s3cret-pw", "tester@example.org"}});
    ASSERT_TRUE(server.Started()) << server.Output();

    Tarvo::Program program;
    tarvo::test::StartForServer(program, server.Port());
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    const std::string shot = tarvo::test::ShotPath("server_dropped_status.png");
    std::filesystem::remove(shot);
    bool signedIn = false, closed = false, said = false, shotTaken = false;
    std::string before, after;
    int originX = 0, originY = 0, width = 0, height = 0;
    std::thread watcher([&] {
        const auto quit = [&] { program.RequestQuit(); };
        signedIn = tarvo::test::SignInThroughPages(program, "tester", "s3cret-pw").signedIn;
        if (!signedIn)
            return quit();
        frames::WaitFrames(*pipelines, 4);
        frames::OnMain(*pipelines, [&] { before = UILib::UIGetStatusMessage().text; });

        server.Stop();
        closed = frames::WaitFor(*pipelines, [] { return ServerConnect::m_status.load() == ServerConnect::kStatusClosed; });
        said = frames::WaitFor(*pipelines, [&] {
            after = UILib::UIGetStatusMessage().text;
            return after == ServerConnect::DroppedText();
        });
        frames::WaitFrames(*pipelines, 4);
        frames::OnMain(*pipelines, [&] {
            GLFWwindow* window = program.Window()->GetParameters().Window;
            glfwGetWindowPos(window, &originX, &originY);
            glfwGetWindowSize(window, &width, &height);
        });
        shotTaken = std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0;
        quit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(signedIn) << "the Connect and Login pages sign in";
    ASSERT_TRUE(closed) << "the connection ends when the server stops";
    EXPECT_NE(before, ServerConnect::DroppedText()) << "nothing is said before the server stops";
    EXPECT_TRUE(said) << "the status line says: " << after;
    ASSERT_TRUE(shotTaken);
    // The message's red strip at the bottom of the window.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xFF0000, originX, originY + height - 40, originX + width,
                                          originY + height, 10),
              500u)
        << shot;
}

} // namespace
