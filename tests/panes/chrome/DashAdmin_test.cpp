// The user-table pane against the test data server: opening with "GUT" (and
// refusing to where secrets may not travel), the loaded table with its
// masked passwords, widths, undoable row additions, deletions and cell
// edits, the "MUT" upload the peer deciphers, the rights that decide what
// may be edited, copying, and replies whose table does not read.
#include "panes/chrome/DashAdmin.h"

#include "ChromeFixture.h"

#include "data/frames/MiniFrad.h"
#include "interaction/grid/SheetGridDraw.h"
#include "panes/chrome/ChromeSeams.h"
#include "client/ServerConnect.h"
#include "server/ServerInstall.h"
#include "support/Patience.h"
#include "support/TestDataServer.h"
#include "ui/context/UIColor.h"
#include "ui/draw/UILibText.h"
#include "ui/support/DrawCapture.h"
#include "ui/text/UITextKeys.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace panes_test {
namespace {

using AppCore::DashAdmin;
using tarvo::test::TestDataServer;
using tarvo::test::UiEvent;

constexpr int kDaTab = 258, kDaEnter = 257;

// Eleven columns: the id, texts, the password (5), two never-edited stamps
// (8, 9) and a last, editable column.
TestDataServer::UserTable AccountTable()
{
    TestDataServer::UserTable table;
    table.names = {"ID", "Name", "Email", "Role", "Phone", "Password", "Team", "Notes", "Created", "Updated", "Desk"};
    table.types = {TypeBigInt, TypeText, TypeText, TypeText, TypeText, TypeText,
                   TypeText,   TypeText, TypeText, TypeText, TypeText};
    table.rows = {
        {"0", "root", "root@example.org", "admin", "1", "c1phEr0", "ops", "", "2024-01-01", "2024-01-02", "d0"},
        {"7", "ana", "ana@example.org", "editor", "2", "", "web", "", "2024-02-01", "2024-02-02", "d7"},
        {"12", "bo", "bo@example.org", "viewer", "3", "x9y8z7", "web", "", "2024-03-01", "2024-03-02", "d12"},
    };
    table.trailing = {"99", "ghost", "", "", "", "", "", "", "", "", ""};
    for (size_t i = 0; i < table.pwdKey.size(); ++i)
        table.pwdKey[i] = static_cast<unsigned char>(i * 7 + 1);
    return table;
}

std::string g_daClipboard;
const char* DaClipboardGet() { return g_daClipboard.c_str(); }
void DaClipboardSet(const char* text) { g_daClipboard = text ? text : ""; }

class DashAdminTest : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        peer = std::make_unique<TestDataServer>(false);
        TestDataServer::Greeting greeting;
        greeting.access = {0x0F, 0, 0, 0, 0};
        greeting.id = 7;
        peer->SetGreeting(greeting);
        peer->ServeUserTable(AccountTable());
        server = std::make_unique<ServerConnect>();
        InstallServer(*server, *hub);
        AttachServerToShell(*server, *pm);
        AppCore::Chrome().tableRights = &DashAdmin::TableRights;
        AppCore::Chrome().applyEditTable = &DashAdmin::ApplyEditTable;
        AppCore::Chrome().closeEditTable = &DashAdmin::CloseEditTable;
        UILib::UISetClipboardHooks(&DaClipboardGet, &DaClipboardSet);
        g_daClipboard = "before";
        DashAdmin::LockEdit = false;
    }
    void TearDown() override
    {
        DashAdmin::CloseEditTable();
        server->Disconnect();
        pool->ExecMainQueue();
        SetSERVER(nullptr);
        hub->Server = nullptr;
        server.reset();
        peer.reset();
        AppCore::Chrome().tableRights = nullptr;
        AppCore::Chrome().applyEditTable = nullptr;
        AppCore::Chrome().closeEditTable = nullptr;
        UILib::UISetClipboardHooks(nullptr, nullptr);
        ChromeTest::TearDown();
    }

    // Runs main-thread jobs until the condition holds.
    bool Pump(const std::function<bool()>& done)
    {
        return tarvo::test::PollUntil(done, [this] { pool->ExecMainQueue(); });
    }
    bool SignIn(const std::string& host = "127.0.0.1")
    {
        if (!server->Connect(host, peer->Port(), false))
            return false;
        return Pump([&] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn && server->m_user.m_id == 7; });
    }
    // Signs in, opens the pane and waits for its table.
    DashAdmin* Open()
    {
        if (ServerConnect::m_status.load() != ServerConnect::kStatusSignedIn && !SignIn())
            return nullptr;
        DashAdmin::OpenEditTable();
        DashAdmin* pane = nullptr;
        Pump([&] { return (pane = DashAdmin::Find()) != nullptr; });
        return pane;
    }
    size_t Requests(const std::string& func)
    {
        size_t n = 0;
        for (const TestDataServer::Received& r : peer->Messages())
            n += r.func == func;
        return n;
    }
    void Rights(int access, int64_t id)
    {
        server->m_user.m_access = {uint8_t(access), 0, 0, 0, 0};
        server->m_user.m_id = id;
    }
    std::string Cell(DashAdmin& pane, int64_t c, int64_t r)
    {
        std::string text;
        return pane.GetCell(c, r, text) ? text : "<none>";
    }
    // Frames until the pane has laid out its grid.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    ImVec2 CellCentre(DashAdmin& pane, long c, long r) { return pane.SD_ImRectFromCell({c, r}, false).GetCenter(); }
    void Press(ImVec2 at)
    {
        Frame({UiEvent::Move(at.x, at.y), UiEvent::ButtonDown()});
        Frame({UiEvent::ButtonUp()});
    }
    // Two presses in quick succession, well apart from any earlier press.
    void DoubleClick(ImVec2 at)
    {
        harness->AdvanceMs(2000);
        Press(at);
        Press(at);
    }
    // A key transition ends the input update of its frame: one more frame
    // applies what waits behind it.
    void Key(int key)
    {
        Frame({UiEvent::KeyDown(key)});
        Frame({UiEvent::KeyUp(key)});
        Frame();
    }
    void Type(const std::string& text)
    {
        std::vector<UiEvent> events;
        for (char ch : text)
            events.push_back(UiEvent::Char(static_cast<unsigned char>(ch)));
        Frame(events);
    }

    std::unique_ptr<TestDataServer> peer;
    std::unique_ptr<ServerConnect> server;
};

TEST_F(DashAdminTest, OpensWithAllButTheTrailingRowAndMasksEveryPassword)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Requests("GUT"), 1u);
    EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalTableEditor);
    ASSERT_TRUE(pane->IsLoaded());
    EXPECT_EQ(pane->ColCount, 11);
    EXPECT_EQ(pane->RowCount, 3);
    EXPECT_EQ(pane->ColumnNames.front(), "ID");
    EXPECT_EQ(Cell(*pane, 1, 0), "root");
    EXPECT_EQ(Cell(*pane, 1, 2), "bo");
    EXPECT_EQ(Cell(*pane, 1, 3), "<none>"); // the trailing row is not shown
    EXPECT_EQ(pane->GetID(2), 12);
    EXPECT_EQ(pane->GetID(3), -1);
    // Passwords: the mask, or NULL when empty; never the stored text.
    EXPECT_EQ(Cell(*pane, 5, 0), "*******");
    EXPECT_EQ(Cell(*pane, 5, 1), "NULL");
    EXPECT_EQ(Cell(*pane, 5, 2), "*******");
    // The cipher state of the password column came deciphered from "M".
    EXPECT_EQ(pane->PwdNonce, 0x0102030405060708ull);
    EXPECT_EQ(pane->PwdKey[3], static_cast<unsigned char>(3 * 7 + 1));
    // A second open while the pane is open sends nothing.
    DashAdmin::OpenEditTable();
    pool->ExecMainQueue();
    EXPECT_EQ(Requests("GUT"), 1u);
    // The grid shows labels 1 to 3.
    Settle();
    EXPECT_EQ(pane->FirstVisibleRow, 0);
    EXPECT_EQ(pane->LastVisibleRow, 3);
    // A typed password is still given as the mask, in copies too.
    pane->ExecCellChange(5, 1, "hunter2");
    EXPECT_EQ(Cell(*pane, 5, 1), "*******");
    EXPECT_EQ(pane->CopyRectText({4, 1, 5, 2}, false), "2\t*******\n3\t*******");
}

TEST_F(DashAdminTest, AOneRowTableShowsAnEmptyGridWithHeaders)
{
    TestDataServer::UserTable table = AccountTable();
    table.rows.clear();
    peer->ServeUserTable(table);
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsLoaded());
    EXPECT_EQ(pane->RowCount, 0);
    EXPECT_EQ(pane->ColCount, 11);
    Settle();
    // Headers laid out; no row, no cell text.
    EXPECT_LT(pane->PaneRect.Min.x, pane->PaneRect.Max.x);
    EXPECT_EQ(pane->ColumnPositions.size(), 12u);
    EXPECT_EQ(Cell(*pane, 1, 0), "<none>");
}

TEST_F(DashAdminTest, WidthsFitTheFirstTwentyRowsAndMeasurePasswordsMasked)
{
    TestDataServer::UserTable table = AccountTable();
    const std::string wide = "a-rather-long-address-for-measuring@example.org";
    const std::string wider = wide + wide + wide;
    table.rows.clear();
    for (int r = 0; r < 25; ++r) {
        std::vector<std::string> row = AccountTable().rows[1];
        row[0] = std::to_string(100 + r);
        row[2] = r == 4 ? wide : r == 22 ? wider : "e";
        row[3] = "x";
        row[5] = wider; // a long stored password: measured as its mask
        table.rows.push_back(row);
    }
    peer->ServeUserTable(table);
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->RowCount, 25);
    const double measured = UILib::UIGetTextWidth(wide, Blocks::GridFont(pane->FontIndex), pane->FontScale) + 20.0;
    ASSERT_GT(measured, 150.0);
    EXPECT_DOUBLE_EQ(pane->ColumnWidths[2], measured); // row 22's wider text is not measured
    EXPECT_DOUBLE_EQ(pane->ColumnWidths[3], 150.0);
    EXPECT_DOUBLE_EQ(pane->ColumnWidths[5], 150.0);
}

// A refusal names what failed: the server's reason, or no connection at all.
TEST_F(DashAdminTest, ARefusedRequestSaysWhatFailed)
{
    hub->ErrorTitle.clear();
    DashAdmin::OpenEditTable();
    EXPECT_EQ(hub->ErrorTitle, "Not Connected");
    EXPECT_EQ(hub->ErrorText, "Not connected to a data server: connect from Get Data, then open the user table again.");

    TestDataServer::UserTable table = AccountTable();
    table.refuse = true;
    peer->ServeUserTable(table);
    ASSERT_TRUE(SignIn());
    DashAdmin::OpenEditTable();
    ASSERT_TRUE(Pump([&] { return hub->ErrorTitle == "Refused by the Server"; }));
    EXPECT_EQ(hub->ErrorText, "The data server refused the user table: Access denied");
    EXPECT_EQ(DashAdmin::Find(), nullptr);
    EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalNone);
}

TEST_F(DashAdminTest, APlainConnectionToAnotherHostIsAskedNothing)
{
    std::vector<SentFrame> sent;
    std::mutex sentMutex;
    server->SendTrace = [&](const SentFrame& frame) {
        std::lock_guard<std::mutex> lock(sentMutex);
        sent.push_back(frame);
    };
    struct Host {
        const char* name;
        bool lookedUp; // a name, whose lookup this machine may fail before the table is asked for
    };
    for (const Host& host : {Host{"10.0.0.5", false}, Host{"128.0.0.1", false}, Host{"localhost.example.org", true},
                             Host{"127.0.0.1.example.org", true}}) {
        hub->ErrorTitle.clear();
        server->Connect(host.name, peer->Port(), false);
        DashAdmin::OpenEditTable();
        const int32_t status = ServerConnect::m_status.load();
        const bool ended = status < ServerConnect::kStatusConnecting || status > ServerConnect::kStatusSignedIn;
        // On a busy machine a name's failed lookup can end the attempt first:
        // then there is no connection to ask, and nothing is sent either.
        const bool lookupEndedFirst = host.lookedUp && ended && hub->ErrorTitle == "Not Connected";
        if (!lookupEndedFirst) {
            EXPECT_EQ(hub->ErrorTitle, "Connection Not Secure") << host.name;
            EXPECT_NE(hub->ErrorText.find(host.name), std::string::npos) << hub->ErrorText;
        }
        server->Disconnect();
        pool->ExecMainQueue();
    }
    {
        std::lock_guard<std::mutex> lock(sentMutex);
        EXPECT_TRUE(sent.empty());
    }
    EXPECT_EQ(Requests("GUT"), 0u);
    EXPECT_EQ(DashAdmin::Find(), nullptr);
    // The same request to the loopback peer goes out.
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Requests("GUT"), 1u);
}

TEST_F(DashAdminTest, AddedRowsAreUndoneOneStepAtATime)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->ListenForMessage("DashAdmin", {"AddRow"});
    pane->ListenForMessage("DashAdmin", {"AddRow"});
    EXPECT_EQ(pane->RowCount, 5);
    EXPECT_EQ(pane->AddedRows.size(), 2u);
    EXPECT_EQ(pane->AddedRows[1].size(), 11u);
    pane->ExecCellChange(1, 4, "second");
    pane->UndoHistory.Undo();
    EXPECT_EQ(pane->RowCount, 4);
    ASSERT_EQ(pane->AddedRows.size(), 1u);
    EXPECT_EQ(pane->RowHeights.size(), 4u);
    pane->UndoHistory.Redo();
    ASSERT_EQ(pane->AddedRows.size(), 2u);
    EXPECT_EQ(pane->AddedRows[1], std::vector<std::string>(11));
    // Without bit 0x02, or while an upload runs, no row is added.
    Rights(0x0D, 7);
    pane->ProcessAddRow();
    Rights(0x0F, 7);
    DashAdmin::LockEdit = true;
    pane->ProcessAddRow();
    DashAdmin::LockEdit = false;
    EXPECT_EQ(pane->RowCount, 5);
    EXPECT_EQ(pane->UndoHistory.Size(), 2u);
}

TEST_F(DashAdminTest, ADeletionOfAddedAndLoadedRowsIsOneUndoStep)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->ProcessAddRow();
    pane->ProcessAddRow();
    pane->ExecCellChange(1, 3, "new-a");
    pane->ExecCellChange(1, 4, "new-b");
    pane->RowSelections = {{2, 4}};
    pane->ListenForMessage("DashAdmin", {"DropRow"});
    EXPECT_EQ(pane->RowCount, 3);
    EXPECT_TRUE(pane->AddedRows.empty());
    EXPECT_EQ(pane->DeletedRows, (std::unordered_set<int64_t>{2}));
    EXPECT_TRUE(pane->RowSelections.empty() || pane->RowSelections[0][1] <= 2);
    pane->UndoHistory.Undo();
    EXPECT_EQ(pane->RowCount, 5);
    EXPECT_TRUE(pane->DeletedRows.empty());
    ASSERT_EQ(pane->AddedRows.size(), 2u);
    EXPECT_EQ(Cell(*pane, 1, 3), "new-a");
    EXPECT_EQ(Cell(*pane, 1, 4), "new-b");

    // The account whose id is 0 stays; the others go, and a selection of
    // cells alone deletes nothing but is still one step.
    pane->RowSelections = {{0, 1}};
    pane->ProcessDropRow();
    EXPECT_EQ(pane->DeletedRows, (std::unordered_set<int64_t>{1}));
    const size_t steps = pane->UndoHistory.Size();
    pane->SD_ResetSel();
    pane->CellSelections = {{1, 1, 2, 2}};
    pane->ProcessDropRow();
    EXPECT_EQ(pane->UndoHistory.Size(), steps + 1);
    EXPECT_EQ(pane->DeletedRows, (std::unordered_set<int64_t>{1}));
}

TEST_F(DashAdminTest, ApplyWithoutChangesSendsFiveEmptyVectorsAndCloses)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    DashAdmin::ApplyEditTable();
    EXPECT_TRUE(DashAdmin::LockEdit);
    ASSERT_TRUE(Pump([&] { return hub->ErrorTitle == "Upload Complete"; }));
    EXPECT_EQ(hub->ErrorText, "Changes uploaded to the USER table.");
    EXPECT_EQ(DashAdmin::Find(), nullptr);
    EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalNone);
    EXPECT_FALSE(DashAdmin::LockEdit);
    const std::vector<TestDataServer::Upload> uploads = peer->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].readable);
    EXPECT_TRUE(uploads[0].add.empty());
    EXPECT_TRUE(uploads[0].del.empty());
    EXPECT_TRUE(uploads[0].modC.empty());
    EXPECT_TRUE(uploads[0].modR.empty());
    EXPECT_TRUE(uploads[0].modV.empty());
}

TEST_F(DashAdminTest, ThePeerReadsEveryChangeByRowId)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->ExecCellChange(1, 1, "anna");
    pane->ExecCellChange(5, 2, "s3cret-pass");
    pane->ExecCellChange(2, 2, "bo@example.org"); // the stored text: no change
    pane->ProcessAddRow();
    pane->ExecCellChange(1, 3, "cy");
    pane->ExecCellChange(5, 3, "first-pass");
    pane->RowSelections = {{1, 1}};
    pane->ProcessDropRow();
    // A deleted row keeps its pending change.
    EXPECT_EQ(pane->ModifiedCells.size(), 2u);
    DashAdmin::ApplyEditTable();
    ASSERT_TRUE(Pump([&] { return hub->ErrorTitle == "Upload Complete"; }));
    const std::vector<TestDataServer::Upload> uploads = peer->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const TestDataServer::Upload& u = uploads[0];
    ASSERT_TRUE(u.readable);
    ASSERT_EQ(u.add.size(), 1u);
    ASSERT_EQ(u.add[0].size(), 11u);
    EXPECT_EQ(u.add[0][0], "");
    EXPECT_EQ(u.add[0][1], "cy");
    EXPECT_EQ(u.add[0][5], "first-pass");
    EXPECT_EQ(u.del, std::vector<int64_t>{7});
    ASSERT_EQ(u.modC.size(), 2u);
    ASSERT_EQ(u.modR.size(), 2u);
    ASSERT_EQ(u.modV.size(), 2u);
    std::set<std::tuple<int64_t, int64_t, std::string>> changes;
    for (size_t i = 0; i < 2; ++i)
        changes.insert({u.modC[i], u.modR[i], u.modV[i]});
    EXPECT_EQ(changes, (std::set<std::tuple<int64_t, int64_t, std::string>>{{1, 7, "anna"}, {5, 12, "s3cret-pass"}}));
    // The password never travels in the clear.
    EXPECT_EQ(u.cipher.find("s3cret-pass"), std::string::npos);
    EXPECT_EQ(u.cipher.find("first-pass"), std::string::npos);
}

// An id column of 32-bit integers is read at its own width: every row's id,
// the last one included, is the one the peer sent, and so are the ids "MUT"
// carries back.
TEST_F(DashAdminTest, AnIdColumnOfThirtyTwoBitIntegersGivesEachRowsOwnId)
{
    TestDataServer::UserTable table = AccountTable();
    table.types[0] = TypeInt;
    peer->ServeUserTable(table);
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsLoaded());
    EXPECT_EQ(pane->GetID(0), 0);
    EXPECT_EQ(pane->GetID(1), 7);
    EXPECT_EQ(pane->GetID(2), 12);
    EXPECT_EQ(pane->GetID(3), -1);
    pane->ExecCellChange(1, 2, "bob");
    pane->RowSelections = {{1, 1}};
    pane->ProcessDropRow();
    DashAdmin::ApplyEditTable();
    ASSERT_TRUE(Pump([&] { return hub->ErrorTitle == "Upload Complete"; }));
    const std::vector<TestDataServer::Upload> uploads = peer->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].del, std::vector<int64_t>{7});
    EXPECT_EQ(uploads[0].modR, std::vector<int64_t>{12});
}

TEST_F(DashAdminTest, ARefusedUploadKeepsThePaneAndTwoUploadsDifferInC)
{
    TestDataServer::UserTable table = AccountTable();
    table.refuseUpload = true;
    peer->ServeUserTable(table);
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->ExecCellChange(1, 1, "anna");
    for (int i = 0; i < 2; ++i) {
        hub->ErrorTitle.clear();
        DashAdmin::ApplyEditTable();
        DashAdmin::ApplyEditTable(); // in flight: nothing more
        ASSERT_TRUE(Pump([&] { return hub->ErrorTitle == "Upload Failed"; }));
        // The server's reason follows, so the administrator knows what to mend.
        EXPECT_EQ(hub->ErrorText, "Failed to upload changes to the USER table.\nUpload refused");
        EXPECT_FALSE(DashAdmin::LockEdit);
        EXPECT_EQ(DashAdmin::Find(), pane);
    }
    EXPECT_EQ(pane->ModifiedCells.size(), 1u);
    const std::vector<TestDataServer::Upload> uploads = peer->Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_TRUE(uploads[0].readable && uploads[1].readable);
    EXPECT_EQ(uploads[0].modV, uploads[1].modV);
    EXPECT_NE(uploads[0].stamp, uploads[1].stamp);
    EXPECT_NE(uploads[0].cipher, uploads[1].cipher);
}

// The connection drops while the table is open: the bottom bar shows the
// table's buttons, so the refused upload is where the user learns why.
TEST_F(DashAdminTest, AnUploadAfterTheConnectionDroppedSaysSoAndKeepsTheChanges)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->ExecCellChange(1, 1, "anna");
    server->Disconnect();
    pool->ExecMainQueue();
    ASSERT_NE(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn);
    hub->ErrorTitle.clear();
    DashAdmin::ApplyEditTable();
    pool->ExecMainQueue();
    EXPECT_EQ(hub->ErrorTitle, "Upload Failed");
    EXPECT_EQ(hub->ErrorText,
              "Failed to upload changes to the USER table.\nNot connected to the data server: connect again, then apply.");
    EXPECT_FALSE(DashAdmin::LockEdit);
    EXPECT_EQ(DashAdmin::Find(), pane);
    EXPECT_EQ(pane->ModifiedCells.size(), 1u);
    EXPECT_EQ(Requests("MUT"), 0u);
}

TEST_F(DashAdminTest, ServerDisconnectUnlocksAndKeepsThePane)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->ExecCellChange(1, 1, "anna");
    DashAdmin::LockEdit = true;
    EXPECT_EQ(pane->ListenForMessage("ServerDisconnect", {""}), 0);
    EXPECT_FALSE(DashAdmin::LockEdit);
    EXPECT_EQ(DashAdmin::Find(), pane);
    EXPECT_EQ(pane->ModifiedCells.size(), 1u);
    EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalTableEditor);
    EXPECT_EQ(pane->ListenForMessage("DashAdmin", {}), 2);
    EXPECT_EQ(pane->ListenForMessage("Other", {}), 0);
}

TEST_F(DashAdminTest, RightsDecideWhichCellsMayBeEdited)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->ProcessAddRow(); // row 3
    const struct {
        int access;
        int64_t id;
        int64_t c, r;
        bool editable;
    } cases[] = {
        {0x04, 7, 1, 1, true},  {0x04, 7, 0, 1, false}, {0x04, 7, 8, 1, false}, {0x04, 7, 9, 1, false},
        {0x04, 7, 10, 2, true}, {0x04, 7, 1, 0, false}, {0x04, 0, 1, 0, true},  {0x04, 0, 5, 0, true},
        {0x04, 0, 4, 0, false}, {0x02, 7, 1, 1, false}, {0x02, 7, 1, 3, true},  {0x02, 7, 0, 3, false},
        {0x02, 7, 9, 3, false}, {0x01, 7, 1, 3, false}, {0x04, 7, 1, 4, false},
    };
    for (const auto& c : cases) {
        Rights(c.access, c.id);
        EXPECT_EQ(pane->MayEdit(c.c, c.r), c.editable)
            << "access " << c.access << " id " << c.id << " cell " << c.c << "," << c.r;
    }
    Rights(0x0F, 7);
    DashAdmin::LockEdit = true;
    EXPECT_FALSE(pane->MayEdit(1, 1));
    DashAdmin::LockEdit = false;
}

TEST_F(DashAdminTest, EditingThroughTheGrid)
{
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    Settle();
    // A double click edits; Enter commits one undo step and moves down.
    const ImVec2 name = CellCentre(*pane, 1, 1);
    DoubleClick(name);
    ASSERT_TRUE(pane->IsEditing());
    EXPECT_EQ(pane->EditText.GetText(), "ana");
    Type("X");
    Key(kDaEnter);
    EXPECT_FALSE(pane->IsEditing());
    EXPECT_EQ(Cell(*pane, 1, 1), "anaX");
    EXPECT_EQ(pane->ActiveCell, (AppCore::SDCell{1, 2}));
    EXPECT_EQ(pane->UndoHistory.Size(), 1u);
    pane->UndoHistory.Undo();
    EXPECT_TRUE(pane->ModifiedCells.empty());

    // The password cell starts empty, shows asterisks and an empty commit keeps it.
    const ImVec2 password = CellCentre(*pane, 5, 2);
    DoubleClick(password);
    ASSERT_TRUE(pane->IsEditing());
    EXPECT_EQ(pane->EditText.GetText(), "");
    EXPECT_EQ(pane->EditText.DispChar('p'), '*');
    Key(kDaEnter);
    EXPECT_EQ(pane->UndoHistory.Size(), 1u);
    EXPECT_TRUE(pane->ModifiedCells.empty());

    // Tab in the last column commits, stays, and edits the same cell again.
    pane->ScrollFracX = 1.0;
    Settle();
    const ImVec2 desk = CellCentre(*pane, 10, 1);
    DoubleClick(desk);
    ASSERT_TRUE(pane->IsEditing());
    Type("!");
    Key(kDaTab);
    EXPECT_EQ(pane->ActiveCell, (AppCore::SDCell{10, 1}));
    EXPECT_EQ(Cell(*pane, 10, 1), "d7!");
    EXPECT_TRUE(pane->IsEditing());
    EXPECT_EQ(pane->EditText.GetText(), "d7!");
    // A press elsewhere drops what was typed.
    Type("?");
    harness->AdvanceMs(2000);
    Press(CellCentre(*pane, 9, 2));
    EXPECT_FALSE(pane->IsEditing());
    EXPECT_EQ(pane->ActiveCell, (AppCore::SDCell{9, 2}));
    EXPECT_EQ(Cell(*pane, 10, 1), "d7!");
    pane->ScrollFracX = 0.0;
    Settle();

    // Column 0 and another user's row 0 are selected, not edited.
    for (const ImVec2 at : {CellCentre(*pane, 0, 1), CellCentre(*pane, 2, 0)}) {
        DoubleClick(at);
        EXPECT_FALSE(pane->IsEditing());
    }
}

// The pane lies below the tab and button bars: its grid lines and header
// fades are drawn where its rows and headers are, not a second pane offset
// further down, where the header's fade covered the second row.
TEST_F(DashAdminTest, GridLinesAndHeaderFadesLieOnTheRowsAndHeadersTheyBelongTo)
{
    tarvo::test::NoAntiAliasing();
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    Settle();
    // The step the table was seen after: a row added, then Ctrl+Z.
    pane->ListenForMessage("DashAdmin", {"AddRow"});
    Settle();
    for (UiEvent e : {UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL), UiEvent::KeyDown(GLFW_KEY_Z), UiEvent::KeyUp(GLFW_KEY_Z),
                      UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)})
        Frame({e});
    ASSERT_EQ(pane->RowCount, 3);
    ImDrawData* data = Frame();
    ASSERT_GT(pane->posY, 20.0f) << "the modal pane sits below the bars";
    const ImDrawList* list = nullptr;
    for (int l = 0; data && l < data->CmdListsCount; ++l)
        if (data->CmdLists[l]->_OwnerName && pane->name == data->CmdLists[l]->_OwnerName)
            list = data->CmdLists[l];
    ASSERT_NE(list, nullptr);

    const ImRect paneRect = pane->PaneRect, cells = pane->CellRect;
    const ImU32 line = UILib::Cl(unsigned(pane->GridLineColor)), fade = UILib::Cl(0xF3F3F3);
    std::set<float> lineYs, fadeTopYs;
    float lowestLine = -FLT_MAX;
    for (const ImDrawVert& v : list->VtxBuffer) {
        if (v.col == line) {
            lineYs.insert(std::round(v.pos.y * 2) / 2);
            lowestLine = std::max(lowestLine, v.pos.y);
        }
        // The header cells' fades are opaque along their top edge only.
        if (v.col == fade && v.pos.x >= cells.Min.x)
            fadeTopYs.insert(v.pos.y);
    }
    EXPECT_EQ(fadeTopYs, std::set<float>{paneRect.Min.y});
    EXPECT_LE(lowestLine, paneRect.Max.y + 1) << "grid lines run below the pane";
    // A one-pixel line along each row boundary, from the header's foot down
    // (a line covers the pixel row below its y).
    for (long r = 0; r <= pane->RowCount; ++r) {
        const float y = cells.Min.y + float(pane->RowPositions[size_t(r)]);
        EXPECT_TRUE(lineYs.count(y) && lineYs.count(y + 1)) << "no line along row boundary " << r;
    }
}

TEST_F(DashAdminTest, CopyingGivesTabsAndNewlinesOfOneRectangleOnly)
{
    TestDataServer::UserTable table = AccountTable();
    table.rows[1][1] = "a";
    table.rows[1][2] = "b";
    table.rows[2][1] = "c";
    table.rows[2][2] = "d";
    peer->ServeUserTable(table);
    DashAdmin* pane = Open();
    ASSERT_NE(pane, nullptr);
    pane->CellSelections = {{2, 2, 1, 1}};
    ASSERT_TRUE(pane->CopySelection());
    EXPECT_EQ(g_daClipboard, "a\tb\nc\td");
    // A cell the model cannot give keeps its tab; rows past the end are cut.
    EXPECT_EQ(pane->CopyRectText({1, 2, 2, 9}, false), "c\td");
    EXPECT_EQ(pane->CopyRectText({1, 1, 2, 1}, true), "Name\tEmail\na\tb");
    g_daClipboard = "before";
    pane->CellSelections = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    EXPECT_FALSE(pane->CopySelection());
    pane->CellSelections = {{1, 1, 1, 1}};
    pane->RowSelections = {{0, 0}};
    EXPECT_FALSE(pane->CopySelection());
    EXPECT_EQ(g_daClipboard, "before");
}

TEST_F(DashAdminTest, AUserTableThatDoesNotReadLeavesThePaneEmpty)
{
    // A "U" that is no byte stream at all, and one whose cell area is
    // shorter than its row count says.
    MiniFrad frad = MiniFrad::GenMiniFrad("USER", AccountTable().types, AccountTable().rows, AccountTable().names);
    ByteStream whole;
    frad.AddToByteStream(whole, "USER");
    ByteStream cut;
    for (uint64_t i = 0; i < whole.GetRecordCount(); ++i) {
        const std::string key = whole.GetRecordKey(i);
        if (key == "cTile") {
            uint64_t length = 0;
            const char* bytes = whole.GetBufferPtr("cTile", length);
            cut.AddBuffer("cTile", bytes, length / 2);
        } else {
            cut.CopyEntry(whole, key);
        }
    }
    std::string cutBytes(cut.GetStreamSize(), '\0');
    cut.GetStream(cutBytes.data());
    // Columns without cell data claiming 2^62 rows: no cells agree with them.
    MiniFrad nulls = MiniFrad::GenMiniFrad("USER", {TypeNull, TypeNull}, {}, {"ID", "Name"});
    nulls.NbRows = int64_t{1} << 62;
    ByteStream claimed;
    nulls.AddToByteStream(claimed, "USER");
    std::string claimedBytes(claimed.GetStreamSize(), '\0');
    claimed.GetStream(claimedBytes.data());
    for (const std::string& raw : {std::string("not a table"), cutBytes, claimedBytes}) {
        TestDataServer::UserTable table = AccountTable();
        table.rawU = raw;
        peer->ServeUserTable(table);
        DashAdmin* pane = Open();
        ASSERT_NE(pane, nullptr);
        EXPECT_FALSE(pane->IsLoaded());
        EXPECT_EQ(pane->RowCount, 0);
        EXPECT_EQ(pane->ColCount, 0);
        std::string text;
        EXPECT_FALSE(pane->GetCell(1, 0, text));
        Settle(); // draws an empty pane
        EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalTableEditor);
        DashAdmin::CloseEditTable();
        EXPECT_EQ(DashAdmin::Find(), nullptr);
        EXPECT_EQ(hub->ModalLayout, AppCore::AppDataIO::ModalNone);
    }
}

} // namespace
} // namespace panes_test
