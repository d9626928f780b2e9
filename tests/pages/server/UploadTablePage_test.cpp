// The Upload Table page against the test data server: the connections and
// databases it lists and preselects, the name filter, and the one answer the
// continuation gets for a refusal, a failed send, "Cancel", an upload and a
// confirmed overwrite.
#include "pages/server/ServerPagesFixture.h"

#include "pages/server/UploadTablePage.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/forms/UIFormButtons.h"

#include <optional>
#include <utility>

namespace pages_test {
namespace {

using Names = std::vector<std::string>;

TEST(UploadTableLists, TheFlatListAndWhatIsPreselected)
{
    EXPECT_EQ(Blocks::FlattenUploadTargets(TableListReply(
                  {{"A", {{"D1", Names{"T1", "T2"}}, {"D2", Names{}}, {"D3", std::nullopt}}}, {"", {{"H", Names{"x"}}}},
                   {"B", {}}})),
              (Names{"/", "A", "|", "D1", "T1", "T2", "|", "D2", "/", "B"}));

    struct Case {
        const char* what;
        Names flat;
        std::string alias;
        Names databases, tables;
    };
    const std::vector<Case> cases{
        {"Tarvo wherever it stands",
         {"/", "Main", "|", "Sales", "A", "/", "Tarvo", "|", "X", "T", "/", "Last", "|", "L", "l"},
         "Tarvo", {"X"}, {"T"}},
        {"else the last connection", {"/", "Main", "|", "Sales", "A", "/", "Ops", "|", "D", "d1", "|", "E"},
         "Ops", {"D", "E"}, {"d1"}},
        {"a connection without databases", {"/", "Main", "|", "Sales", "A", "/", "Bare"}, "Bare", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Blocks::UploadTablePPGData d;
        d.flatList = c.flat;
        d.IndexConnections();
        ASSERT_GE(d.requestedConnection, 0);
        EXPECT_EQ(d.aliases[size_t(d.requestedConnection)], c.alias);
        EXPECT_EQ(d.databases, c.databases);
        EXPECT_EQ(d.tables, c.tables);
    }
    // Another database, then another connection: always its first database.
    Blocks::UploadTablePPGData d;
    d.flatList = cases[1].flat;
    d.IndexConnections();
    d.ChangeConnDB(1, 1);
    EXPECT_TRUE(d.tables.empty()); // E has no tables
    d.ChangeConnDB(0, 0);
    EXPECT_EQ(d.databases, Names{"Sales"});
    EXPECT_EQ(d.tables, Names{"A"});
    d.ChangeConnDB(9, -3); // clamped to the last connection, first database
    EXPECT_EQ(d.tables, Names{"d1"});
}

TEST(UploadTableLists, TheNameFilter)
{
    const std::vector<std::pair<unsigned, std::optional<unsigned>>> cases{
        {'a', 'a'}, {'Z', 'Z'}, {'7', '7'}, {'_', '_'}, {'-', '-'}, {' ', '_'},
        {'.', std::nullopt}, {'/', std::nullopt}, {233, std::nullopt}, {9, std::nullopt}, {0x416, 0x416},
    };
    for (const auto& [typed, kept] : cases) {
        unsigned c = typed;
        EXPECT_EQ(Blocks::UploadTablePPGData::ValidateInputKey(c), kept.has_value()) << typed;
        if (kept)
            EXPECT_EQ(c, *kept) << typed;
    }
}

class UploadTableTest : public ServerRequestTest {
protected:
    void SetUp() override
    {
        ServerRequestTest::SetUp();
        config.Name = "Sales1";
        Blocks::SetTableUpload([this](Blocks::DataSConfig* c, const std::string& alias, const std::string& database,
                                      const std::string& table, const std::string& folder,
                                      const AppCore::AppMessage& reply) {
            uploads.push_back((c ? c->Name : "") + ":" + alias + "/" + database + "/" + table + "@" + folder + ":" +
                              reply.Command);
        });
    }
    void TearDown() override
    {
        Blocks::SetTableUpload({});
        ServerRequestTest::TearDown();
    }
    void Serve(std::optional<std::vector<ServerConnection>> connections)
    {
        peer->SetReply("GTL", [connections](const ByteStream& request) -> std::optional<ByteStream> {
            std::string msid;
            request.GetString("MSID", msid);
            uint8_t access = 0;
            ByteStream reply = connections ? TableListReply(*connections) : ByteStream();
            const bool refused = !connections || !request.GetUInt8("Access", access) || access != 6;
            if (refused) {
                reply = ByteStream();
                reply.AddString("Detail", "refused");
            }
            reply.AddString("Func", refused ? "ERR" : "GTL");
            reply.AddString("MSID", msid);
            return reply;
        });
    }
    // The answers the continuation got so far.
    std::vector<Names> Answers()
    {
        std::vector<Names> out;
        for (const AppCore::AppMessage& m : otherMessages)
            if (m.Target == "TUI" && m.Command == "IS_UploadTable")
                out.push_back(m.Args);
        return out;
    }
    Blocks::UploadTablePPGData& Data() { return *static_cast<Blocks::UploadTablePPGData*>(Page("Upload Table").dataStack.back()); }

    Blocks::DataSConfig config;
    AppCore::AppMessage continuation{"TUI", "IS_UploadTable", {"", "Sales1", ""}};
    std::vector<std::string> uploads;
};

// Every way the upload targets can be refused answers FAIL once, naming
// what failed (on the dialog and in the answer), and leaves no poll and no
// page: no connection, the server's refusal with its text, no access.
TEST_F(UploadTableTest, RefusalsAndFailedSendsAnswerFailWithWhatFailed)
{
    Blocks::OpenUploadTablePPG(&config, "/data", continuation);
    ASSERT_TRUE(Pump([&] { return !Answers().empty(); }));
    pool->ExecMainQueue();
    EXPECT_EQ(Answers(), (std::vector<Names>{
                             {"FAIL", "Sales1", "Not connected to a data server: connect from Get Data, then upload again."}}));
    EXPECT_EQ(hub->ErrorTitle, "Not Connected");
    EXPECT_FALSE(window.HasPoller("OpenUploadTable"));

    StartPeer(false, 0);
    ASSERT_TRUE(Connect());
    struct Case {
        std::optional<std::vector<ServerConnection>> served;
        const char* title;
        const char* text;
    };
    const std::vector<Case> cases{
        {std::nullopt, "Refused by the Server", "The data server refused the list of tables: refused"},
        {std::vector<ServerConnection>{{"", {{"D", Names{"T"}}}}}, "Invalid Access",
         "You do not have access to upload tables."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        otherMessages.clear();
        Serve(c.served);
        Blocks::OpenUploadTablePPG(&config, "/data", continuation);
        EXPECT_TRUE(window.HasPoller("OpenUploadTable"));
        ASSERT_TRUE(Pump([&] { return !Answers().empty() && !window.HasPoller("OpenUploadTable"); }));
        pool->ExecMainQueue();
        EXPECT_EQ(Answers(), (std::vector<Names>{{"FAIL", "Sales1", c.text}}));
        EXPECT_EQ(hub->ErrorTitle, c.title);
        EXPECT_EQ(hub->ErrorText, c.text);
        EXPECT_LT(Blocks::GetPpgIndex("Upload Table"), 0);
    }
}

// The page preselects "Tarvo"; a typed name of a listed table selects it and
// UPLOAD asks first, "Yes" uploading under the confirmed names; a new name
// uploads at once; Cancel answers CANCEL. Each open answers once.
TEST_F(UploadTableTest, PreselectsTarvoAsksBeforeOverwritingAndAnswersOnce)
{
    StartPeer(false, 0);
    ASSERT_TRUE(Connect());
    Serve(std::vector<ServerConnection>{{"Main", {{"Sales", Names{"A", "B"}}}}, {"Tarvo", {{"X", Names{"T", "U"}}}}});
    const auto open = [&] {
        Blocks::OpenUploadTablePPG(&config, "/data", continuation);
        ASSERT_TRUE(Pump([&] { return Blocks::GetPpgIndex("Upload Table") >= 0; }));
        Draw();
        Draw();
    };
    open();
    EXPECT_EQ(Data().aliases[size_t(Data().connectionCombo->box.selected)], "Tarvo");
    EXPECT_EQ(Data().tables, (Names{"T", "U"}));
    EXPECT_TRUE(Data().uploadDisabled);
    EXPECT_GT(Data().saveAsInput->dim.x, 100.0f) << "the name input takes the row's width";

    Data().saveAs = "U"; // as the input writes it when it loses focus
    Draw();
    EXPECT_EQ(Data().selectedTable, 1);
    EXPECT_FALSE(Data().uploadDisabled);
    EXPECT_EQ(Data().tableButtons[1]->format.fillColour, 0xD2E7FF);
    Click(At(Data().uploadButton, "Upload Table"));
    EXPECT_TRUE(fm().HasFocus(30));
    EXPECT_EQ(hub->ErrorMessage.Command, "UploadTableOverwrite");
    EXPECT_EQ(hub->ErrorMessage.Args, (Names{"Sales1", "U", "Tarvo", "X"}));
    EXPECT_GE(Blocks::GetPpgIndex("Upload Table"), 0) << "the page waits for the answer";
    // "Yes": the pop-up lets go of the focus and sends its message.
    fm().ClearFocus(30, "UploadTableOverwrite");
    ppgm().QueuePPGMessage(hub->ErrorMessage.Command, hub->ErrorMessage.Args);
    Draw();
    Draw();
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Upload Table"), 0);
    EXPECT_EQ(uploads, (Names{"Sales1:Tarvo/X/U@/data:IS_UploadTable"}));

    open();
    Data().saveAs = "New_Table";
    Draw();
    EXPECT_EQ(Data().selectedTable, -1);
    Click(At(Data().uploadButton, "Upload Table"));
    // The button says the upload is under way, disabled, for a drawn frame
    // before the upload (which may hold the frame loop) starts.
    EXPECT_EQ(Data().uploadButton->text, "Uploading...");
    EXPECT_TRUE(Data().uploadDisabled);
    EXPECT_EQ(Data().uploadButton->format.fillColour, 0xCDCDCD);
    EXPECT_EQ(uploads.size(), 1u) << "not started in the frames that show the button so";
    EXPECT_GE(Blocks::GetPpgIndex("Upload Table"), 0);
    Click(At(Data().uploadButton, "Upload Table"));
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Upload Table"), 0);
    EXPECT_EQ(uploads, (Names{"Sales1:Tarvo/X/U@/data:IS_UploadTable", "Sales1:Tarvo/X/New_Table@/data:IS_UploadTable"}))
        << "one upload, however often it is clicked";

    open();
    UILib::UIFormTextButton* cancel = nullptr;
    std::vector<UILib::UIFormItem*> stack{Page("Upload Table").form};
    while (!stack.empty() && !cancel) {
        UILib::UIFormItem* item = stack.back();
        stack.pop_back();
        if (auto* form = dynamic_cast<UILib::UIForm*>(item))
            stack.insert(stack.end(), form->items.begin(), form->items.end());
        else if (auto* button = dynamic_cast<UILib::UIFormTextButton*>(item); button && button->text == "Cancel")
            cancel = button;
    }
    ASSERT_NE(cancel, nullptr);
    otherMessages.clear();
    Click(At(cancel, "Upload Table"));
    Draw();
    ASSERT_TRUE(Pump([&] { return !Answers().empty(); }));
    EXPECT_EQ(Answers(), (std::vector<Names>{{"CANCEL", "Sales1", ""}}));
    EXPECT_LT(Blocks::GetPpgIndex("Upload Table"), 0);
    EXPECT_EQ(uploads.size(), 2u);
}

// The server's table names compare without case, so an upload under "u"
// replaces "U": the typed name takes the listed table's, and UPLOAD asks.
TEST_F(UploadTableTest, ANameOfAListedTableInAnotherCaseAsksBeforeReplacingIt)
{
    StartPeer(false, 0);
    ASSERT_TRUE(Connect());
    Serve(std::vector<ServerConnection>{{"Tarvo", {{"X", Names{"Orders", "U"}}}}});
    Blocks::OpenUploadTablePPG(&config, "/data", continuation);
    ASSERT_TRUE(Pump([&] { return Blocks::GetPpgIndex("Upload Table") >= 0; }));
    Draw();
    Draw();
    for (const char* typed : {"ORDERS", "orders", "oRdErS"}) {
        SCOPED_TRACE(typed);
        Data().saveAs = typed;
        Draw();
        EXPECT_EQ(Data().selectedTable, 0);
        EXPECT_EQ(Data().saveAs, "Orders");
    }
    Click(At(Data().uploadButton, "Upload Table"));
    EXPECT_EQ(hub->ErrorMessage.Command, "UploadTableOverwrite");
    EXPECT_EQ(hub->ErrorMessage.Args, (Names{"Sales1", "Orders", "Tarvo", "X"}));
    EXPECT_TRUE(uploads.empty()) << "the table was replaced without asking";
    fm().ClearFocus(30, "UploadTableOverwrite");
}

// A connection without databases has nowhere to put the table: UPLOAD stays
// disabled whatever name is typed, and a click on it starts nothing.
TEST_F(UploadTableTest, NoUploadWhileTheConnectionHasNoDatabase)
{
    StartPeer(false, 0);
    ASSERT_TRUE(Connect());
    Serve(std::vector<ServerConnection>{{"Main", {{"Sales", Names{"A"}}}}, {"Tarvo", {}}});
    Blocks::OpenUploadTablePPG(&config, "/data", continuation);
    ASSERT_TRUE(Pump([&] { return Blocks::GetPpgIndex("Upload Table") >= 0; }));
    Draw();
    EXPECT_TRUE(Data().databases.empty());
    Data().saveAs = "Orders";
    Draw();
    EXPECT_TRUE(Data().uploadDisabled);
    EXPECT_EQ(Data().uploadButton->format.fillColour, 0xCDCDCD);
    Click(At(Data().uploadButton, "Upload Table"));
    Draw();
    EXPECT_GE(Blocks::GetPpgIndex("Upload Table"), 0);
    EXPECT_TRUE(uploads.empty());
    EXPECT_FALSE(fm().HasFocus(30));
}

} // namespace
} // namespace pages_test
