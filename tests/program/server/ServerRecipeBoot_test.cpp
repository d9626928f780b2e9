// The program's start-up fills the server recipe registry on a worker and
// publishes it on the main thread, where the poll of the boot ends.
#include "program/Composition.h"

#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "server/ServerRecipeManager.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

TEST(ServerRecipeBoot, StartUpPublishesTheRegistryAndEndsThePoll)
{
    Tarvo::Program program;
    Blocks::ServerRecipeManager::Publish(std::make_unique<Blocks::ServerRecipeManager>());
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    EXPECT_FALSE(Blocks::ServerRecipeManager::ThumbnailsAreStandIn());
    bool pollOn = false, pollOff = false;
    const auto deadline = std::chrono::steady_clock::now() + tarvo::test::kHangBound;
    while (!pollOff && std::chrono::steady_clock::now() < deadline) {
        {
            tarvo::test::StdoutCapture quiet;
            program.Pool().ExecMainQueue();
        }
        while (program.Pool().GetMsgCount() > 0) {
            const AppCore::AppMessage m = program.Pool().GetNextMsg();
            if (m.Command == "SetPoll" && !m.Args.empty() && m.Args[0] == "ServerRecipesFolderBootUp") {
                pollOn = pollOn || m.Args[1] == "true";
                pollOff = m.Args[1] == "false";
            }
        }
        if (!pollOff)
            std::this_thread::yield();
    }
    EXPECT_TRUE(pollOn);
    ASSERT_TRUE(pollOff);
    Blocks::ServerRecipeManager& registry = Blocks::ServerRecipeManager::Current();
    EXPECT_GE(registry.Recipes.size(), 3u);
    EXPECT_NE(registry.FormulaLookup("CONNECT", Blocks::ServerRecipe::LIVE), nullptr);
    EXPECT_EQ(registry.Folders.at(0).Name, "Root");
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        EXPECT_EQ(line.find("server recipes:"), std::string::npos) << line;
}

} // namespace
