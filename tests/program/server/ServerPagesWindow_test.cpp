// The real program opens the Connect page after start-up; "Connect" reaches
// the real data server (tarvo-server on loopback), whose request for a
// password (H 1) opens the Login page (checked on a screenshot); "LOG IN"
// signs in with an account made by the server's own command and the Connect
// page comes back showing the status, the user and the e-mail (a second
// screenshot). The composition root installs the pages in place of their
// stand-ins.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/server/ConnectPage.h"
#include "pages/server/LoginPage.h"
#include "client/ServerConnect.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "support/ProgramSignIn.h"
#include "support/Screenshot.h"
#include "support/RealDataServer.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormStatic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

using tarvo::test::ShownPage;

// On both stores: the sign-in is checked against the accounts the store keeps.
class ServerPagesWindow : public ::testing::TestWithParam<tarvo::test::StoreKind> {};

TEST_P(ServerPagesWindow, TheConnectAndLoginPagesSignInToTheDataServer)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::RealDataServer server(GetParam(), {{"tester", "s3cret-pw", "tester@example.org"}});
    if (!server.SkipReason().empty())
        GTEST_SKIP() << server.SkipReason();
    ASSERT_TRUE(server.Started()) << server.Output();

    Tarvo::Program program;
    tarvo::test::StartForServer(program, server.Port());
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub())) {
        EXPECT_EQ(line.find("server connection page does not open after start-up"), std::string::npos) << line;
        EXPECT_EQ(line.find("guided import's connect page"), std::string::npos) << line;
        EXPECT_EQ(line.find("the login page does not open"), std::string::npos) << line;
    }
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    const std::string loginShot = tarvo::test::ShotPath("server_login_page.png");
    const std::string connectShot = tarvo::test::ShotPath("server_connect_signed_in.png");
    fs::remove(loginShot);
    fs::remove(connectShot);
    bool connectOpened = false, loginOpened = false, signedIn = false, shotLogin = false, shotConnect = false;
    std::string status, userRow, emailRow;
    ImRect loginRect, connectRect;
    glm::vec2 origin{0, 0}; // of the window on the screen
    std::thread watcher([&] {
        const auto quit = [&] { program.RequestQuit(); };
        const tarvo::test::SignInSteps steps = tarvo::test::SignInThroughPages(
            program, "tester", "s3cret-pw",
            [&](const Blocks::PropertyPage& page) {
                loginRect = ImRect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
            },
            [&] { shotLogin = std::system(("import -window root '" + loginShot + "' 2>/dev/null").c_str()) == 0; });
        connectOpened = steps.connectOpened;
        loginOpened = steps.loginOpened;
        signedIn = steps.signedIn;
        origin = {float(steps.originX), float(steps.originY)};
        if (!signedIn)
            return quit();
        // The user block is built once the signed-in user's record has come
        // in, which may be a few frames after the status: wait for it.
        const auto readConnectPage = [&] {
            const Blocks::PropertyPage* shown = ShownPage("Connect");
            if (!shown || shown->dataStack.empty() || !shown->form)
                return false;
            const Blocks::PropertyPage& page = *shown;
            connectRect = ImRect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
            status = static_cast<Blocks::ConnectPPGData*>(page.dataStack.back())->statusText->text;
            // The user block's value texts, in the rows after "Username" and "Email".
            for (const UILib::UIFormItem* child : page.form->items)
                if (const auto* row = dynamic_cast<const UILib::UIForm*>(child); row && row->items.size() >= 3)
                    if (const auto* label = dynamic_cast<const UILib::UIFormText*>(row->items[0]))
                        if (const auto* value = dynamic_cast<const UILib::UIFormText*>(row->items[2])) {
                            if (label->text == "Username")
                                userRow = value->text;
                            else if (label->text == "Email")
                                emailRow = value->text;
                        }
            return !userRow.empty() && !emailRow.empty();
        };
        frames::WaitFor(*pipelines, readConnectPage);
        frames::WaitFrames(*pipelines, 4);
        shotConnect = std::system(("import -window root '" + connectShot + "' 2>/dev/null").c_str()) == 0;
        quit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(connectOpened) << "the Connect page opens after start-up";
    ASSERT_TRUE(loginOpened) << "the server's H 1 opens the Login page";
    ASSERT_TRUE(signedIn) << "LOG IN signs in and the Connect page comes back";
    ASSERT_TRUE(shotLogin && shotConnect);
    EXPECT_EQ(status, "Connected (v" + std::to_string(TARVO_VERSION_MAJOR) + "." +
                          std::to_string(TARVO_VERSION_MINOR) + ")");
    EXPECT_EQ(userRow, "tester");
    EXPECT_EQ(emailRow, "tester@example.org");

    loginRect.Translate(ImVec2(origin.x, origin.y));
    connectRect.Translate(ImVec2(origin.x, origin.y));
    // The "LOG IN" button's blue and the status text's green on the shots.
    EXPECT_GT(tarvo::test::PixelsOfColour(loginShot, 0x286FFF, int(loginRect.Min.x), int(loginRect.Min.y),
                                          int(loginRect.Max.x), int(loginRect.Max.y)),
              2000u)
        << loginShot;
    EXPECT_GT(tarvo::test::PixelsOfColour(connectShot, 0x07B29F, int(connectRect.Min.x), int(connectRect.Min.y),
                                          int(connectRect.Max.x), int(connectRect.Max.y), 40),
              20u)
        << connectShot;
    // The user block's texts are drawn in black above the header.
    EXPECT_GT(tarvo::test::PixelsOfColour(connectShot, 0x000000, int(connectRect.Min.x), int(connectRect.Min.y) + 20,
                                          int(connectRect.Max.x), int(connectRect.Min.y) + 150, 60),
              100u)
        << connectShot;
}

// A sign-in is kept for the next start with the server it was made on. The
// next program in this process, pointed at another data server on this
// computer that has the same account, asks on the Login page rather than
// sending the first server's password.
TEST(SavedSignInWindow, TheNextProgramAsksAnotherServerForThePassword)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const tarvo::test::RealDataServer::Account account{"tester", "s3cret-pw", "tester@example.org"};
    {
        tarvo::test::RealDataServer first({account});
        ASSERT_TRUE(first.Started()) << first.Output();
        Tarvo::Program program;
        tarvo::test::StartForServer(program, first.Port());
        bool signedIn = false;
        std::thread watcher([&] {
            signedIn = tarvo::test::SignInThroughPages(program, account.name, account.password).signedIn;
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        ASSERT_TRUE(signedIn) << "the first program signs in to the first server";
    }
    tarvo::test::RealDataServer second({account});
    ASSERT_TRUE(second.Started()) << second.Output();
    Tarvo::Program program;
    tarvo::test::StartForServer(program, second.Port());
    tarvo::test::SignInSteps steps;
    std::thread watcher([&] {
        steps = tarvo::test::SignInThroughPages(program, account.name, account.password);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(steps.connectOpened);
    EXPECT_TRUE(steps.loginOpened) << "the second server asks for the password on the Login page";
    EXPECT_TRUE(steps.signedIn) << second.Output();
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerPagesWindow,
                         ::testing::Values(tarvo::test::StoreKind::Sqlite, tarvo::test::StoreKind::Postgres),
                         tarvo::test::StoreKindName);

} // namespace
