// The real program, signed in to the test data server as an administrator,
// opens the user-table pane: the grid shows the accounts with masked
// passwords, a cell edited by double click and typing is highlighted
// (checked on a screenshot), and the bottom bar's "APPLY" sends the change,
// which the server deciphers, and closes the pane with "Upload Complete".
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "data/ColumnTypes.h"
#include "panes/DashAdmin.h"
#include "server/ServerConnect.h"
#include "support/Patience.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestDataServer.h"
#include "support/TestEnv.h"
#include "ui/core/UILibContext.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The main thread runs the program and the watcher signs in, edits and applies. The server side is
// prepared before the program starts, and its record of uploads is read after both have finished.
TEST(DashAdminWindow, TheUserTableShowsMaskedPasswordsAnEditAndApplies)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::TestDataServer server(false);
    tarvo::test::TestDataServer::Greeting greeting;
    // The first access value, 0x0F, is what the watcher later waits to see as the table rights.
    // The id 7 is also the ID of "ana", so the account signed in is the one whose row gets edited.
    greeting.access = {0x0F, 0, 0, 0, 0};
    greeting.id = 7;
    server.SetGreeting(greeting);
    tarvo::test::TestDataServer::UserTable table;
    table.names = {"ID", "Name", "Email", "Role", "Phone", "Password", "Team", "Notes", "Created", "Updated"};
    table.types = {TypeBigInt, TypeText, TypeText, TypeText, TypeText,
                   TypeText,   TypeText, TypeText, TypeText, TypeText};
    // Cells follow the order of the ten names above. The password in column 5 is filled for "root"
    // and empty for "ana", which gives the check both displays, the mask and NULL.
    table.rows = {
        {"0", "root", "root@example.org", "admin", "555-0100", "c1phEr0", "ops", "", "2024-01-01", "2024-01-02"},
        {"7", "ana", "ana@example.org", "editor", "555-0107", "", "web", "", "2024-02-01", "2024-02-02"},
        {"12", "bo", "bo@example.org", "viewer", "555-0112", "x9y8z7", "web", "", "2024-03-01", "2024-03-02"},
    };
    server.ServeUserTable(table);

    Tarvo::Program program;
    const char* argv[] = {"tarvo"};
    std::ostringstream err;
    program.Start(1, argv, err);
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
    std::string edited, title;
    std::thread watcher([&] {
        // Ends Run() on an early exit, so the main thread can go on and report which stage was not
        // reached.
        const auto fail = [&] { program.RequestQuit(); };
        SERVER->Connect("127.0.0.1", server.Port(), false);
        int rights = 0;
        // The second function fetches the rights on the main thread between polls and the first
        // compares them. Opening the table waits for both the connection status and the granted
        // rights.
        if (!tarvo::test::PollUntil([&] { return ServerConnect::m_status.load() == 3 && rights == 0x0F; },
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
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        ImVec2 cell{0, 0};
        tarvo::test::frames::OnMain(*pipelines, [&] {
            loaded = pane->RowCount == 3 && pane->ColCount == 10;
            std::string a, b;
            // GetCell takes the column first, then the row: 5, 0 is the password of "root" and 5,
            // 1 the empty one of "ana".
            masked = pane->GetCell(5, 0, a) && a == "*******" && pane->GetCell(5, 1, b) && b == "NULL";
            // Column 1, row 1 is the name "ana". Its centre is worked out on the main thread and
            // used by the pointer afterwards.
            cell = pane->SD_ImRectFromCell({1, 1}, false).GetCenter();
        });
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(cell.x, cell.y);
        tarvo::test::frames::Xdo("click --repeat 2 --delay 60 1");
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->IsEditing(); });
        tarvo::test::frames::OnMain(*pipelines, [&] { editing = pane->IsEditing(); });
        // The letters go after the text already in the cell, so "ana" becomes "anaie". The
        // function passed along reports the length of the edit text.
        pointer.Type("ie", [&] { return pane->EditText.GetText().size(); });
        tarvo::test::frames::Xdo("key Return");
        // The screenshot and APPLY both need a recorded change, so the wait is for the modified
        // cell and not just for the key press.
        tarvo::test::frames::WaitFor(*pipelines, [&] { return !pane->ModifiedCells.empty(); });
        pointer.MoveTo(5, 5);
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        // Rebuilt from the bottom bar's place: 70 wide, 25 high, ending 20 before the bar's right
        // edge and centred in its height. For a bar at 0, 700 that is 1280 by 40, the click goes
        // to 1225, 720. Without a bar the rectangle stays at zero and the click misses.
        ImRect apply;
        tarvo::test::frames::OnMain(*pipelines, [&] {
            pane->GetCell(1, 1, edited);
            if (AppCore::TUI_PaneBase* bar = pipelines->layoutManager.GetPaneTrees().GetTUI("BottomBar"))
                apply = ImRect(bar->posX + bar->sizeX - 90, bar->posY + (bar->sizeY - 25) * 0.5f,
                               bar->posX + bar->sizeX - 20, bar->posY + (bar->sizeY + 25) * 0.5f);
        });
        // Taken before APPLY, which closes the pane and the highlight with it. This captures the
        // whole screen, and the counts below are not limited to the cell.
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
            outline = tarvo::test::PixelsOfColour(shot, 0xF29820);
            fill = tarvo::test::PixelsOfColour(shot, 0xFEF5E9);
        }
        pointer.Click(apply.GetCenter().x, apply.GetCenter().y);
        tarvo::test::frames::WaitFor(*pipelines, [&] { return AppCore::DashAdmin::Find() == nullptr; });
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            closed = AppCore::DashAdmin::Find() == nullptr && AppCore::ADIO->ModalLayout == 0;
            // The title is read from ErrorTitle even though the upload succeeded; success and its
            // message share that field.
            title = AppCore::ADIO->ErrorTitle;
        });
        // A non-fatal failure lets the watcher carry on to RequestQuit; a fatal assertion would
        // return from it first and leave the program running.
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
    EXPECT_GT(outline, 100u) << "the edited cell's orange outline: " << shot;
    EXPECT_GT(fill, 500u) << "the edited cell's highlight: " << shot;
    EXPECT_TRUE(closed) << "APPLY closed the pane: " << doneShot;
    EXPECT_EQ(title, "Upload Complete");
    const std::vector<tarvo::test::TestDataServer::Upload> uploads = server.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].readable);
    // One upload carries just the changed cell: the new text, and 7, which is the account's ID and
    // not its row position 1 in the grid.
    EXPECT_EQ(uploads[0].modV, std::vector<std::string>{"anaie"});
    EXPECT_EQ(uploads[0].modR, std::vector<int64_t>{7});
}

} // namespace
