// A newcomer whose port 9002 is another's: scripts/run.sh starts this user's
// data server on a free port and names it in TARVO_SERVER_ADDRESS. The real
// program's Connect page then offers that address, and "Connect" and the
// Login page sign in there as the first start's admin.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "pages/server/ConnectPage.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "support/ProgramSignIn.h"
#include "support/RealDataServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

using tarvo::test::ShownPage;

TEST(OfferedServerWindow, TheConnectPageOffersTheRunsServerAndSignsInThere)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::RealDataServer server;
    ASSERT_TRUE(server.Started()) << server.Output();
    ASSERT_FALSE(server.AdminPassword().empty());
    const std::string offered = "localhost:" + std::to_string(server.Port());
    setenv("TARVO_SERVER_ADDRESS", offered.c_str(), 1);

    Tarvo::Program program;
    frames::StartNew(program);
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::string server_field, port_field;
    tarvo::test::SignInSteps steps;
    std::thread watcher([&] {
        if (frames::WaitFor(*pipelines, [] { return ShownPage("Connect") != nullptr; }))
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& page = *ShownPage("Connect");
                const auto* d = static_cast<const Blocks::ConnectPPGData*>(page.dataStack.back());
                server_field = d->server;
                port_field = d->port;
            });
        steps = tarvo::test::SignInThroughPages(program, "admin", server.AdminPassword());
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    unsetenv("TARVO_SERVER_ADDRESS");
    EXPECT_EQ(server_field, "localhost");
    EXPECT_EQ(port_field, std::to_string(server.Port()));
    ASSERT_TRUE(steps.connectOpened) << "the Connect page opens after start-up";
    ASSERT_TRUE(steps.loginOpened) << "Connect reaches the offered server, which asks for a password";
    EXPECT_TRUE(steps.signedIn) << "the first start's admin signs in there";
}

} // namespace
