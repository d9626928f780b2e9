// The real program, signed in to the real data server (tarvo-server on
// loopback), publishes a dashboard: a screenshot taken while the publish
// waits behind other work shows the progress box, and the one after the
// server's acknowledgement shows it closed; the server keeps the dashboard.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "core/system/FileLib.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/files/IO_Dashboard.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/InteractionLayer.h"
#include "client/ServerConnect.h"
#include "sheets/project/SheetManager.h"
#include "support/Patience.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "dataserver/store/DataStore.h"
#include "interaction/layer/PPGManager.h"
#include "pages/server/LoginRequests.h"
#include "support/RealDataServer.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// On both stores: the published dashboard and its files are kept in the store.
class PublishWindow : public ::testing::TestWithParam<tarvo::test::StoreKind> {};

TEST_P(PublishWindow, TheProgressBoxShowsDuringAPublishAndClosesAfterIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // An editor of the group "Finance" (the account makes the group).
    tarvo::test::RealDataServer server(GetParam(), {{"editor", "edit-pw", "editor@example.org", "editor", "Finance"}});
    if (!server.SkipReason().empty())
        GTEST_SKIP() << server.SkipReason();
    ASSERT_TRUE(server.Started()) << server.Output();
    std::mutex linksMutex;
    std::vector<std::string> links;
    FLib::SetLauncher([&](const std::vector<std::string>& argv) {
        std::lock_guard<std::mutex> lock(linksMutex);
        links.push_back(argv.empty() ? "" : argv.back());
        return 0;
    });

    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    const std::string during = tarvo::test::ShotPath("publish_progress.png");
    const std::string after = tarvo::test::ShotPath("publish_done.png");
    size_t barDuring = 0, barAfter = 0;
    bool boxOpen = false, boxClosed = false, signedIn = false;
    std::thread watcher([&] {
        SERVER->Connect("127.0.0.1", server.Port(), false);
        // The server asks for a password: the Login page sends it.
        if (!tarvo::test::frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Login") >= 0; }))
            return program.RequestQuit();
        tarvo::test::frames::OnMain(*pipelines, [] { Blocks::SendCredentials("editor", "edit-pw"); });
        signedIn = tarvo::test::frames::WaitFor(*pipelines, [] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; });
        if (!signedIn)
            return program.RequestQuit();
        // The publish waits behind this job until the first screenshot is taken.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        (void)TPOOL->PushOrderedJob([released] { released.wait(); });
        tarvo::test::frames::OnMain(*pipelines, [] {
            Blocks::SMGR()->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Sales", -1);
            IO_Dashboard::PublishDash("Sales", "Q3", "Finance");
        });
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] { boxOpen = Blocks::FM()->HasFocus(36, "PDA_Sales"); });
        if (std::system(("import -window root '" + during + "' 2>/dev/null").c_str()) == 0)
            barDuring = tarvo::test::PixelsOfColour(during, 0xD1DDEF);
        release.set_value();
        tarvo::test::frames::WaitFor(*pipelines, [&] { return !Blocks::FM()->HasFocus(36, "PDA_Sales"); });
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            boxClosed = !Blocks::FM()->HasFocus(36) && Blocks::PopUpData().progressTitle.empty();
        });
        if (std::system(("import -window root '" + after + "' 2>/dev/null").c_str()) == 0)
            barAfter = tarvo::test::PixelsOfColour(after, 0xD1DDEF);
        tarvo::test::PollUntil([&] {
            std::lock_guard<std::mutex> lock(linksMutex);
            return !links.empty();
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    FLib::SetLauncher({});
    ASSERT_TRUE(signedIn);
    EXPECT_TRUE(boxOpen) << "the publish holds the progress focus";
    // The load bar is 720 x 10 pixels of its empty colour while the box waits.
    EXPECT_GE(barDuring, barAfter + 7000) << "the empty load bar of the progress box: " << during << " " << after;
    EXPECT_TRUE(boxClosed);
    {
        std::lock_guard<std::mutex> lock(linksMutex);
        EXPECT_EQ(links, std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server.Port()) + "/dash/Finance/Q3"});
    }
    std::string error, document;
    const std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
    ASSERT_TRUE(store) << error;
    EXPECT_TRUE(store->GetDashboard("Finance", "Q3", document));
    ByteStream dashboard;
    EXPECT_TRUE(dashboard.LoadStream(document.data(), document.size())) << "the stored document reads";
}

INSTANTIATE_TEST_SUITE_P(Stores, PublishWindow,
                         ::testing::Values(tarvo::test::StoreKind::Sqlite, tarvo::test::StoreKind::Postgres),
                         tarvo::test::StoreKindName);

} // namespace
