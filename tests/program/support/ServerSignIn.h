// The real data server for window tests that are not about the sign-in
// pages, on each store, with the account "tester"; and the sign-in: once the
// window's start-up is over, the program connects to 127.0.0.1:port and
// answers the Login page the server's request opens with the user and
// password, as the page's "LOG IN" sends them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "client/ServerConnect.h"
#include "pages/server/LoginRequests.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "support/RealDataServer.h"

namespace tarvo::test {

// Whether the program is signed in (watcher thread).
inline bool SignInAt(AppCore::PipelineManager& pipelines, uint16_t port, const std::string& user,
                     const std::string& password)
{
    frames::WaitFor(pipelines, [] { return AppCore::ADIO->SplashState == 2; });
    frames::OnMain(pipelines, [&] { SERVER->Connect("127.0.0.1", port, false); });
    // The server asks for a password: the Login page sends it.
    if (!frames::WaitFor(pipelines, [] { return ShownPage("Login") != nullptr; }))
        return false;
    frames::OnMain(pipelines, [&] { Blocks::SendCredentials(user, password); });
    return frames::WaitFor(pipelines,
                           [] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; });
}

// Skips without the virtual display or the store; the server listens for
// every test that runs.
class SignedInServerWindow : public ::testing::TestWithParam<StoreKind> {
protected:
    static constexpr const char* kUser = "tester";
    static constexpr const char* kPassword = "s3cret-pw";
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        const std::vector<RealDataServer::Account> accounts{{kUser, kPassword, "tester@example.org"}};
        server = std::make_unique<RealDataServer>(GetParam(), accounts);
        if (!server->SkipReason().empty())
            GTEST_SKIP() << server->SkipReason();
        ASSERT_TRUE(server->Started()) << server->Output();
    }
    // The server's store, opened beside it for the test to write into.
    std::unique_ptr<DataServer::Store> Store()
    {
        std::string error;
        std::unique_ptr<DataServer::Store> store = server->OpenStore(error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    bool SignIn(AppCore::PipelineManager& pipelines) { return SignInAt(pipelines, server->Port(), kUser, kPassword); }
    std::unique_ptr<RealDataServer> server;
};

} // namespace tarvo::test
