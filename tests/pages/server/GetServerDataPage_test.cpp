// The Get Server Data page against the test data server: the "GTL" list in
// its groups, the selection, "OK" and the double click making a "GTP"
// request, and the request's poll ending on every kind of answer.
#include "pages/server/ServerPagesFixture.h"
#include "pages/server/ConnectPage.h"

#include "app/UserSettingsData.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "pages/server/GetServerDataPage.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIFormButtons.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pages_test {
namespace {

// A connection of a "GTL" reply: its alias and databases, a database
// without tables (nullopt) sending no record of its own.
using Tables = std::vector<std::string>;
using List = std::vector<std::string>;

TEST(GetServerDataList, GroupsListTarvoFirstAndDropWhatCannotBeShown)
{
    struct Case {
        const char* what;
        std::vector<ServerConnection> connections;
        List expected;
    };
    const std::vector<Case> cases{
        {"Tarvo groups first, reversed",
         {{"Main", {{"Sales", Tables{"A", "B"}}}}, {"Tarvo", {{"X", Tables{"T"}}, {"Y", Tables{"T"}}}}},
         {"Tarvo/Y", "T", "|", "Tarvo/X", "T", "|", "Main/Sales", "A", "B", "|"}},
        {"empty alias and a database without its record are left out",
         {{"", {{"Hidden", Tables{"H"}}}}, {"Main", {{"NoRecord", std::nullopt}, {"Empty", Tables{}}}}},
         {"Main/Empty", "|"}},
        {"a slash in a database name stays in the group text",
         {{"Main", {{"Sales/2024", Tables{"Q1"}}}}},
         {"Main/Sales/2024", "Q1", "|"}},
        {"nothing usable", {{"", {{"D", Tables{"T"}}}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Blocks::FlattenServerTables(TableListReply(c.connections)), c.expected);
    }
    EXPECT_TRUE(Blocks::FlattenServerTables(ByteStream()).empty());
}

TEST(GetServerDataList, AnErrorDetailShowsItsMessageOnly)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"E42 - \tTable not found  ", "Table not found"},
        {"Table not found", "Table not found"},
        {"E42 -   ", ""},
        {"a-b-c", "b-c"},
        {"", ""},
    };
    for (const auto& [detail, shown] : cases)
        EXPECT_EQ(Blocks::LiveDataErrorText(detail), shown) << detail;
}

class GetServerDataTest : public ServerRequestTest {
protected:
    // held(table): that table's "GTP" is not answered (while it says so).
    void ServeTables(std::function<bool(const std::string& table)> held = {})
    {
        peer->SetReply("GTL", [](const ByteStream& request) -> std::optional<ByteStream> {
            std::string msid;
            request.GetString("MSID", msid);
            ByteStream reply = TableListReply({{"Main", {{"Sales", Tables{"A", "B"}}, {"Sales/2024", Tables{"C"}}}}});
            reply.AddString("Func", "GTL");
            reply.AddString("MSID", msid);
            return reply;
        });
        // "C" is refused with a detail; anything else gets an empty reply.
        peer->SetReply("GTP", [held](const ByteStream& request) -> std::optional<ByteStream> {
            std::string msid, table;
            request.GetString("MSID", msid);
            request.GetString("TableName", table);
            if (held && held(table))
                return std::nullopt;
            ByteStream reply;
            reply.AddString("Func", table == "C" ? "ERR" : "GTP");
            reply.AddString("MSID", msid);
            if (table == "C")
                reply.AddString("Detail", "E7 - No such table ");
            return reply;
        });
    }
    std::vector<TestDataServer::Received> Sent(const std::string& func)
    {
        std::vector<TestDataServer::Received> out;
        for (const TestDataServer::Received& m : peer->Messages())
            if (m.func == func)
                out.push_back(m);
        return out;
    }
    ByteStream Request(const TestDataServer::Received& m)
    {
        ByteStream s;
        EXPECT_TRUE(m.bytes.size() > 3 && s.LoadStream(m.bytes.data() + 3, m.bytes.size() - 3));
        return s;
    }
    Blocks::ConnectServerPPGData& Data() { return *static_cast<Blocks::ConnectServerPPGData*>(Page(kPage).dataStack.back()); }
    // Opens the page and waits for its list.
    void OpenWithList()
    {
        const size_t before = Sent("GTL").size();
        Blocks::OpenConnectServerPPG("", -1);
        EXPECT_EQ(Page(kPage).size, glm::vec2(530, 630));
        Page(kPage).size.y = 500; // the page fits the test's 600 px window
        Draw();
        ASSERT_TRUE(Pump([&] { return Sent("GTL").size() == before + 1 && !pageMessages.empty(); }));
        Draw();
        Draw();
        pageMessages.clear();
    }
    // A real click on the page's "OK" button (in its row), out of reach of
    // a double click with the click before; false without the button.
    bool PressOk()
    {
        harness->AdvanceMs(2000);
        for (UILib::UIFormItem* item : Page(kPage).form->items)
            if (auto* row = dynamic_cast<UILib::UIForm*>(item))
                for (UILib::UIFormItem* inner : row->items)
                    if (auto* button = dynamic_cast<UILib::UIFormTextButton*>(inner); button && button->text == "OK") {
                        Click(At(button, kPage));
                        Draw();
                        return true;
                    }
        return false;
    }
    static constexpr const char* kPage = "Get Live Data";
};

TEST_F(GetServerDataTest, SignedOutOpensTheConnectPageWithTheWayBack)
{
    Blocks::OpenConnectServerPPG("", -1);
    EXPECT_LT(Blocks::GetPpgIndex(kPage), 0);
    ASSERT_GE(Blocks::GetPpgIndex("Connect"), 0);
    EXPECT_EQ(Page("Connect").stringValues, (std::vector<std::string>{"ConnectServerPPG", "", "-1"}));
}

TEST_F(GetServerDataTest, TheConnectPageLooksAtItsWayBackOnceTheStatusChanges)
{
    Blocks::OpenConnectServerPPG("", -1);
    ASSERT_GE(Blocks::GetPpgIndex("Connect"), 0);
    // A continuation is looked at on the first frame, and then only when the
    // status changes.
    Draw();
    ASSERT_FALSE(Page("Connect").dataStack.empty());
    auto* connect = static_cast<Blocks::ConnectPPGData*>(Page("Connect").dataStack.back());
    EXPECT_EQ(connect->lastStatus, ServerConnect::m_status.load());
    Draw();
    EXPECT_EQ(connect->lastStatus, ServerConnect::m_status.load());
    EXPECT_GE(Blocks::GetPpgIndex("Connect"), 0) << "signed out, the page stays for the sign-in";
}

TEST_F(GetServerDataTest, TheListArrivesAndAReopenKeepsIt)
{
    StartPeer(false, 0);
    ServeTables();
    ASSERT_TRUE(Connect());
    OpenWithList();
    Blocks::PropertyPage& page = Page(kPage);
    EXPECT_EQ(page.title, "Get Server Data");
    EXPECT_EQ(page.minSize, glm::vec2(300, 250));
    EXPECT_EQ(page.stringValues, (List{"Main/Sales", "A", "B", "|", "Main/Sales/2024", "C", "|"}));
    ASSERT_EQ(Data().buttons.size(), 3u);
    EXPECT_EQ(Data().groups, (List{"Main/Sales", "Main/Sales", "Main/Sales/2024"}));
    EXPECT_EQ(Data().selected, 0);
    EXPECT_EQ(Data().buttons[0]->format.fillColour, 0xD2E7FF);
    EXPECT_EQ(Data().buttons[1]->format.fillColour, 0xFFFFFF);

    // A second open only retargets: no request, the list stays.
    Blocks::OpenConnectServerPPG("Dash3", 2);
    Draw();
    EXPECT_EQ(Sent("GTL").size(), 1u);
    EXPECT_EQ(Page(kPage).subject, "Dash3");
    EXPECT_EQ(Page(kPage).subjectIndex, 2);
    EXPECT_EQ(Data().buttons.size(), 3u);

    // A click moves the highlight.
    Click(At(Data().buttons[1], kPage));
    EXPECT_EQ(Data().selected, 1);
    EXPECT_EQ(Data().buttons[0]->format.fillColour, 0xFFFFFF);
    EXPECT_EQ(Data().buttons[1]->format.fillColour, 0xD2E7FF);
    EXPECT_EQ(Data().buttons[1]->hoverFormat.fillColour, 0xC7DCF4);
}

// A fast server's list comes back before the page's first frame: the
// frame delivers it before it draws (and so initialises) the page, and the
// page still shows it.
TEST_F(GetServerDataTest, AListThatComesBeforeTheFirstFrameIsShown)
{
    StartPeer(false, 0);
    ServeTables();
    ASSERT_TRUE(Connect());
    Blocks::OpenConnectServerPPG("", -1);
    Page(kPage).size.y = 500;
    ASSERT_EQ(Page(kPage).drawCount, 0);
    ASSERT_TRUE(Pump([&] { return !pageMessages.empty(); }));
    Draw();
    EXPECT_EQ(Page(kPage).stringValues, (List{"Main/Sales", "A", "B", "|", "Main/Sales/2024", "C", "|"}));
    ASSERT_EQ(Data().buttons.size(), 3u);
    EXPECT_EQ(Data().buttons[2]->text, "C");
    Draw();
    EXPECT_EQ(Data().buttons.size(), 3u);
}

// "OK" on Main/Sales/2024's table asks for database Sales without "Limit";
// the error reply shows its message in the sheet's output and ends the poll.
// A double click on a table confirms it, with "Limit" 1000 once set; the
// empty reply ends that poll too. The sheets are numbered from the hub's
// counter.
TEST_F(GetServerDataTest, OkAndDoubleClickRequestTheTableAndEveryAnswerEndsThePoll)
{
    StartPeer(false, 0);
    ServeTables();
    ASSERT_TRUE(Connect());
    hub->SavedSettings.UniqueIndex = 40;
    OpenWithList();
    Click(At(Data().buttons[2], kPage));
    ASSERT_TRUE(PressOk());
    EXPECT_LT(Blocks::GetPpgIndex(kPage), 0);
    ASSERT_TRUE(Pump([&] { return Sent("GTP").size() == 1; }));
    {
        ByteStream request = Request(Sent("GTP")[0]);
        std::string alias, database, table;
        request.GetString("DBAlias", alias);
        request.GetString("DBName", database);
        request.GetString("TableName", table);
        EXPECT_EQ(alias + "|" + database + "|" + table, "Main|Sales|C");
        EXPECT_FALSE(request.HasRecord("Limit"));
    }
    const std::string firstPoll = Sent("GTP")[0].msid;
    ASSERT_TRUE(Pump([&] { return !window.HasPoller(firstPoll); }));
    ASSERT_TRUE(Pump([&] { return !otherMessages.empty(); }));
    EXPECT_EQ(otherMessages[0].Target, "TUI");
    EXPECT_EQ(otherMessages[0].Command, "DF_UpdateOutput");
    EXPECT_EQ(otherMessages[0].Args, (List{"Preview41", "No such table"}));

    hub->UserSettings.ServerDefaultLimit = 1000;
    OpenWithList();
    harness->AdvanceMs(2000);
    const glm::vec2 b = At(Data().buttons[1], kPage);
    Click(b);
    Click(b);
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex(kPage), 0);
    ASSERT_TRUE(Pump([&] { return Sent("GTP").size() == 2; }));
    ByteStream second = Request(Sent("GTP")[1]);
    std::string table;
    int64_t limit = 0;
    second.GetString("TableName", table);
    EXPECT_EQ(table, "B");
    EXPECT_TRUE(second.GetInt64("Limit", limit));
    EXPECT_EQ(limit, 1000);
    const std::string secondPoll = Sent("GTP")[1].msid;
    ASSERT_TRUE(Pump([&] { return !window.HasPoller(secondPoll); }));
    EXPECT_EQ(hub->SavedSettings.UniqueIndex, 42);
    EXPECT_EQ(server->PendingHandlers(), 0u);
}

// "Data" chosen for a dashboard pane: "OK" puts the new sheet in that pane
// and writes the dashboard at once; the other pane keeps what it had.
TEST_F(GetServerDataTest, OkForADashboardPanePutsTheNewSheetInThatPane)
{
    Blocks::SheetManager& sheets = Blocks::SheetManager::Install(*hub);
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1),
                  "Dash");
    }
    auto dash = std::make_unique<CLO_Dashboard>(sheets.GetHSheetP("Dash"), 0);
    dash->ChartFile = (tarvo::test::ScratchDir("serverdash") / "Dash.cdash").string();
    std::filesystem::remove(dash->ChartFile);
    dash->Init();
    dash->PaneNodes[0].Split = "x";
    dash->PaneNodes.emplace_back("Left", "200", "*", "", 0);
    dash->PaneNodes.emplace_back("Right", "*", "*", "", 0);
    dash->UpdateDim();
    std::filesystem::remove(dash->ChartFile);

    StartPeer(false, 0);
    ServeTables();
    ASSERT_TRUE(Connect());
    hub->SavedSettings.UniqueIndex = 40;
    OpenWithList();
    Blocks::OpenConnectServerPPG("Dash", 2); // retargeted, as the dashboard's "Data" does
    Draw();
    ASSERT_TRUE(PressOk());
    EXPECT_LT(Blocks::GetPpgIndex(kPage), 0);
    ASSERT_TRUE(Pump([&] { return Sent("GTP").size() == 1; }));
    EXPECT_EQ(dash->PaneNodes[2].Type, "DataFrame");
    EXPECT_EQ(dash->PaneNodes[2].Sheet, "Preview41");
    EXPECT_EQ(dash->PaneNodes[1].Sheet, "");
    EXPECT_TRUE(std::filesystem::exists(dash->ChartFile)) << "the dashboard is written at once";
    ASSERT_TRUE(Pump([&] { return !window.HasPoller(Sent("GTP")[0].msid); }));
    dash.reset();
}

// A live sheet whose table the connection's end cut off (an upload's
// preview when the server stopped right after storing it) asks again at the
// next sign-in; a table the server refused is not asked again.
TEST_F(GetServerDataTest, ALoadTheConnectionCutIsAskedAgainAtTheNextSignIn)
{
    StartPeer(false, 0);
    // "C" is refused; "A" is never answered on the first connection.
    std::atomic<bool> answer{false};
    ServeTables([&answer](const std::string& table) { return table == "A" && !answer.load(); });
    pm->seams.signedIn = &Blocks::AskLiveDataAgain; // as the program installs it
    ASSERT_TRUE(Connect());
    hub->SavedSettings.UniqueIndex = 10;
    const std::string cut = Blocks::RequestLiveData("Main", "Sales", "A");
    const std::string refused = Blocks::RequestLiveData("Main", "Sales", "C");
    ASSERT_TRUE(Pump([&] { return Sent("GTP").size() == 2; }));
    ASSERT_TRUE(Pump([&] {
        const auto* load = AppCore::DataSheet::LiveLoadOf(refused);
        return load && load->state == AppCore::DataSheet::LiveLoad::State::Failed;
    }));
    ASSERT_NE(AppCore::DataSheet::LiveLoadOf(cut), nullptr);
    EXPECT_EQ(AppCore::DataSheet::LiveLoadOf(cut)->state, AppCore::DataSheet::LiveLoad::State::Waiting);

    // The server goes; every data sheet pane hears of it and fails what waits.
    otherMessages.clear();
    peer->CloseAll(1001, "stopping");
    ASSERT_TRUE(Pump([&] {
        return std::any_of(otherMessages.begin(), otherMessages.end(),
                           [](const AppCore::AppMessage& m) { return m.Command == "ServerDisconnect"; });
    }));
    AppCore::DataSheet::LiveLoadsFail("The connection to the data server closed before the table came.");
    EXPECT_EQ(AppCore::DataSheet::LiveLoadsToAskAgain(), List{cut});

    // Signed in again, the cut sheet asks for its table again, as before.
    answer = true;
    const size_t before = Sent("GTP").size();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Pump([&] { return Sent("GTP").size() == before + 1; }));
    ByteStream again = Request(Sent("GTP").back());
    std::string table;
    again.GetString("TableName", table);
    EXPECT_EQ(table, "A");
    ASSERT_TRUE(Pump([&] { return !window.HasPoller(Sent("GTP").back().msid); }));
    EXPECT_TRUE(AppCore::DataSheet::LiveLoadsToAskAgain().empty());
    const auto* load = AppCore::DataSheet::LiveLoadOf(cut);
    EXPECT_TRUE(!load || !load->askAgain) << "answered: nothing is asked again";
    EXPECT_EQ(Sent("GTP").size(), before + 1) << "the refused table is not asked again";
}

// Without a connection the request cannot go out: the sheet's name is still
// given back, and no poll is left waiting.
TEST_F(GetServerDataTest, ARequestThatCannotBeSentLeavesNoPoll)
{
    hub->SavedSettings.UniqueIndex = 6;
    EXPECT_EQ(Blocks::RequestLiveData("Main", "Sales", "A"), "Preview7");
    EXPECT_TRUE(window.pollers.empty());
    EXPECT_EQ(server->PendingHandlers(), 0u);
}

} // namespace
} // namespace pages_test
