// The real program, signed in to the real data server (tarvo-server on
// loopback) as its first administrator, opens the user-table pane: the grid
// shows the accounts with masked passwords, a cell edited by double click
// and typing is highlighted (checked on a screenshot), and the bottom bar's
// "APPLY" sends the change, which the server deciphers and stores, and
// closes the pane with "Upload Complete".
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "panes/chrome/DashAdmin.h"
#include "client/ServerConnect.h"
#include "support/Patience.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/DataStore.h"
#include "interaction/layer/PPGManager.h"
#include "pages/server/ConnectPage.h"
#include "pages/server/LoginRequests.h"
#include "support/RealDataServer.h"
#include "support/TestEnv.h"
#include "ui/context/UILibContext.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// On both stores: the user table is read from the store's accounts and the
// edit written back to them.
class DashAdminWindow : public ::testing::TestWithParam<tarvo::test::StoreKind> {};

TEST_P(DashAdminWindow, TheUserTableShowsMaskedPasswordsAnEditAndApplies)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // The administrator (id 0), ana without a password, bo with one.
    tarvo::test::RealDataServer server(GetParam(), {});
    if (!server.SkipReason().empty())
        GTEST_SKIP() << server.SkipReason();
    ASSERT_TRUE(server.Started()) << server.Output();
    {
        std::string error;
        const std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
        ASSERT_TRUE(store) << error;
        DataServer::UserRecord ana, bo;
        ana.name = "ana";
        ana.email = "ana@example.org";
        ana.groups = {"main"};
        bo.name = "bo";
        bo.passwordHash = DataServer::HashPassword("x9y8z7");
        ASSERT_TRUE(store->SaveUser(ana, error) && store->SaveUser(bo, error)) << error;
    }

    Tarvo::Program program;
    const char* argv[] = {"tarvo"};
    program.Start(1, argv);
    // An earlier test's program in the shared user folder may not have ended
    // cleanly; the recovery question is not what this test is about.
    program.Hub().CrashRecovery = false;
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        EXPECT_EQ(line.find("user-table"), std::string::npos) << line;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    const std::string shot = tarvo::test::ShotPath("user_table.png");
    const std::string doneShot = tarvo::test::ShotPath("user_table_applied.png");
    bool loaded = false, editing = false, masked = false, closed = false;
    size_t outline = 0, fill = 0;
    std::string edited, title, displayed;
    bool typedTwoWords = false;
    std::thread watcher([&] {
        const auto fail = [&] { program.RequestQuit(); };
        SERVER->Connect("127.0.0.1", server.Port(), false);
        // The server asks for a password: the Login page sends it.
        if (!tarvo::test::frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Login") >= 0; }))
            return fail();
        tarvo::test::frames::OnMain(*pipelines, [&] { Blocks::SendCredentials("admin", server.AdminPassword()); });
        int rights = 0;
        if (!tarvo::test::PollUntil([&] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn && rights == 0x0F; },
                                    [&] {
                                        tarvo::test::frames::OnMain(
                                            *pipelines, [&] { rights = AppCore::DashAdmin::TableRights(); });
                                    },
                                    std::chrono::milliseconds(20)))
            return fail();
        tarvo::test::frames::OnMain(*pipelines, [] { AppCore::DashAdmin::OpenEditTable(); });
        AppCore::DashAdmin* pane = nullptr;
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] {
                pane = AppCore::DashAdmin::Find();
                return pane && pane->IsLoaded();
            }))
            return fail();
        // As the Connect page's Admin button does, the pages close once the
        // table is open: the Connect page, which the Login page goes back to
        // once signed in (at a moment of its own), would stand over the
        // table's cells.
        const auto closeConnectPage = [&] {
            tarvo::test::frames::OnMain(*pipelines, [] { Blocks::CloseConnectPPG(); });
            return tarvo::test::frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Connect") < 0; }) &&
                   tarvo::test::frames::WaitFrames(*pipelines, 2);
        };
        if (!closeConnectPage())
            return fail();
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        ImVec2 cell{0, 0};
        tarvo::test::frames::OnMain(*pipelines, [&] {
            loaded = pane->RowCount == 3 && pane->ColCount == 10;
            std::string a, b;
            masked = pane->GetCell(5, 0, a) && a == "*******" && pane->GetCell(5, 1, b) && b == "NULL";
            cell = pane->SD_ImRectFromCell({1, 1}, false).GetCenter();
        });
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(cell.x, cell.y);
        editing = pointer.DoubleClick([&] { return pane->IsEditing(); });
        pointer.Type("ie", [&] { return pane->EditText.GetText().size(); });
        tarvo::test::frames::Xdo("key Return");
        tarvo::test::frames::WaitFor(*pipelines, [&] { return !pane->ModifiedCells.empty(); });
        // A display name of two words, typed as a person types it.
        tarvo::test::frames::OnMain(*pipelines, [&] { cell = pane->SD_ImRectFromCell({3, 1}, false).GetCenter(); });
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        closeConnectPage();
        pointer.MoveTo(cell.x, cell.y);
        pointer.DoubleClick([&] { return pane->IsEditing(); });
        typedTwoWords = pointer.Type("Ana Lima", [&] { return pane->EditText.GetText().size(); });
        tarvo::test::frames::Xdo("key Return");
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->ModifiedCells.size() == 2; });
        tarvo::test::frames::OnMain(*pipelines, [&] { pane->GetCell(3, 1, displayed); });
        pointer.MoveTo(5, 5);
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        ImRect apply;
        tarvo::test::frames::OnMain(*pipelines, [&] {
            pane->GetCell(1, 1, edited);
            if (AppCore::TUI_PaneBase* bar = pipelines->layoutManager.GetPaneTrees().GetTUI("BottomBar"))
                apply = ImRect(bar->posX + bar->sizeX - 90, bar->posY + (bar->sizeY - 25) * 0.5f,
                               bar->posX + bar->sizeX - 20, bar->posY + (bar->sizeY + 25) * 0.5f);
        });
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
            outline = tarvo::test::PixelsOfColour(shot, 0xF29820);
            fill = tarvo::test::PixelsOfColour(shot, 0xFEF5E9);
        }
        pointer.Click(apply.GetCenter().x, apply.GetCenter().y);
        tarvo::test::frames::WaitFor(*pipelines, [&] { return AppCore::DashAdmin::Find() == nullptr; });
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            closed = AppCore::DashAdmin::Find() == nullptr && AppCore::ADIO->ModalLayout == AppCore::AppDataIO::ModalNone;
            title = AppCore::ADIO->ErrorTitle;
        });
        if (std::system(("import -window root '" + doneShot + "' 2>/dev/null").c_str()) != 0)
            ADD_FAILURE() << "no screenshot after APPLY";
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    EXPECT_TRUE(loaded) << "three accounts of ten columns";
    EXPECT_TRUE(masked) << "passwords as the mask and NULL";
    EXPECT_TRUE(editing) << "a double click started an edit";
    EXPECT_EQ(edited, "anaie");
    EXPECT_TRUE(typedTwoWords) << "each typed character reached the cell's editor";
    EXPECT_EQ(displayed, "Ana Lima");
    EXPECT_GT(outline, 100u) << "the edited cell's orange outline: " << shot;
    EXPECT_GT(fill, 500u) << "the edited cell's highlight: " << shot;
    EXPECT_TRUE(closed) << "APPLY closed the pane: " << doneShot;
    EXPECT_EQ(title, "Upload Complete");
    // The server took the change: ana's account has its new name.
    std::string error;
    const std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
    ASSERT_TRUE(store) << error;
    DataServer::UserRecord renamed;
    ASSERT_TRUE(store->FindUser("anaie", renamed));
    EXPECT_EQ(renamed.id, 1);
    EXPECT_EQ(renamed.email, "ana@example.org");
    EXPECT_EQ(renamed.displayName, "Ana Lima");
    EXPECT_FALSE(store->FindUser("ana", renamed));
}

INSTANTIATE_TEST_SUITE_P(Stores, DashAdminWindow,
                         ::testing::Values(tarvo::test::StoreKind::Sqlite, tarvo::test::StoreKind::Postgres),
                         tarvo::test::StoreKindName);

} // namespace
