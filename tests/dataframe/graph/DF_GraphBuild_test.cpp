// The data graph built from the sheets' code: the rebuild scans every live
// and cross-link sheet's ".formula" file, an editor's scan replaces a sheet's
// chain only when a call changed, cycles are refused, partial graphs for
// publishing, the database of a live sheet, the reply timeout setting, and
// live replies that change the graph only on the main thread.
#include "tests/dataframe/columns/DF_GraphServerFixture.h"
#include "DF_PipelineFixture.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "client/SQLHelper.h"
#include "engine/RecipeCodeCases.h"
#include "server/ServerRecipeBlocks.h"
#include "sheets/tiles/EngineHost.h"
#include "client/ServerConnect.h"
#include "support/ReportCapture.h"
#include "support/Patience.h"
#include "support/RecipeTestRegistry.h"
#include "support/TestDataServer.h"

namespace pipeline_test {
namespace {

// "Name|Parent|Type|Op|args" per node, the dirty flag of dataframe nodes as "*".
std::vector<std::string> GraphBuildRows(const GlobalGraph& graph)
{
    std::vector<std::string> rows;
    for (const GGNode& node : graph.Nodes) {
        std::string row = node.Name + "|" + std::to_string(node.Parent) + "|" + std::to_string(node.Type) + "|" +
                          node.Op + "|";
        for (size_t k = 0; k < node.Args.size(); ++k)
            row += (k ? "," : "") + node.Args[k];
        if (node.IsDataframe() && node.EvalDirty)
            row += "*";
        rows.push_back(row);
    }
    return rows;
}

class GraphBuildTest : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        registry = tarvo::test::MakeTestRecipeRegistry();
        graph.Recipes = registry.get();
    }
    void Code(const std::string& sheet, const std::string& code)
    {
        tarvo::test::WriteFile(Data() / (sheet + ".formula"), code);
    }
    Blocks::ServerRecipeBlocks Editor(const std::string& sheet, Blocks::ServerRecipe::RecipeType type)
    {
        Blocks::ServerRecipeBlocks scan(&graph);
        scan.Registry = registry.get();
        scan.Sheets = &Blocks::Engine();
        scan.SheetName = sheet;
        scan.Type = type;
        return scan;
    }
    // The sheet's operation chain as "Op|args" rows.
    std::vector<std::string> Chain(const std::string& sheet) { return tarvo::test::ChainRows(graph, sheet); }
    int PageUpdates()
    {
        Drain();
        const int count = static_cast<int>(std::count(messages.begin(), messages.end(), "PPG GlobalGraphUpdate"));
        messages.clear();
        return count;
    }

    std::unique_ptr<Blocks::ServerRecipeManager> registry;
    GlobalGraph graph;
};

TEST_F(GraphBuildTest, TheRebuildScansEverySheetsCode)
{
    // C is registered before its source A; D has no valid CROSSLINK call and
    // feeds E; F's code begins with a zero byte; G names itself.
    MakeTarget("C");
    MakeSheet("A", "|Server", {}, {}, {});
    MakeTarget("D");
    MakeTarget("E");
    MakeSheet("F", "|Join", {}, {}, {});
    MakeTarget("G");
    MakeSheet("Plain", "", {}, {}, {});
    Code("C", "CROSSLINK(\"A\")\n# keep the first column sorted\nSORT(A:A)\n");
    Code("A", "\xEF\xBB\xBF" "CONNECT(\"sales\", \"main\")\nGETTABLE(\"orders\")");
    Code("D", "SORT(A:A)");
    Code("E", "CROSSLINK(\"D\")");
    Code("F", std::string("\0CONNECT(\"a\",\"b\")", 18));
    Code("G", "CROSSLINK(\"G\")");
    Code("Plain", "CONNECT(\"a\",\"b\")");
    graph.BuildGraph();
    EXPECT_EQ(GraphBuildRows(graph), (std::vector<std::string>{
                                         "Root|-1|0||",
                                         "C|4|4||*",
                                         ">Op|1|5|CROSSLINK|\"A\"",
                                         ">Op|2|5|SORT|0",
                                         "A|0|3||*",
                                         ">Op|4|5|CONNECT|sales,main,orders",
                                         ">Op|5|5|SQL|SELECT,*,FROM,\"orders\",;,",
                                         "D|0|4||*",
                                         "E|7|4||*",
                                         ">Op|8|5|CROSSLINK|\"D\"",
                                         "F|0|3||*",
                                         ">Op|10|5|CONNECT|,,",
                                         ">Op|11|5|SQL|",
                                         "G|0|4||*",
                                     }));
    EXPECT_TRUE(graph.Changed);
    EXPECT_TRUE(graph.ValidateGraph());

    // Saved and opened again, the project reads the same graph.
    ASSERT_TRUE(graph.SaveGraph(sheets->SettingsFolder() / "Project.graph"));
    GlobalGraph opened;
    EXPECT_TRUE(opened.LoadGraph(sheets->SettingsFolder() / "Project.graph"));
    EXPECT_EQ(GraphBuildRows(opened), GraphBuildRows(graph));

}

// A process that reads no recipe code (none installed its scan) still gets
// a node per live and cross-link sheet, and is told that they have no steps;
// such a graph does not pass for the project's.
TEST_F(GraphBuildTest, WithoutACodeScanTheRebuildKeepsTheSheetsAndSaysWhy)
{
    MakeTarget("C");
    MakeSheet("A", "|Server", {}, {}, {});
    MakeSheet("Plain", "", {}, {}, {});
    Code("C", "CROSSLINK(\"A\")");
    Code("A", "CONNECT(\"sales\", \"main\")\nGETTABLE(\"orders\")");
    ImplDF::InstallGraphCodeScan(nullptr);
    tarvo::test::ReportCapture said(Report::Level::Error);
    {
        tarvo::test::StdoutCapture quiet;
        graph.BuildGraph();
    }
    EXPECT_EQ(GraphBuildRows(graph), (std::vector<std::string>{"Root|-1|0||", "C|0|4||", "A|0|3||"}));
    EXPECT_NE(said.Texts(Report::Level::Error).find("rebuilt without the sheets' code"), std::string::npos)
        << said.Texts(Report::Level::Error);
    EXPECT_FALSE(graph.ValidateGraph()) << "a live sheet without its CONNECT is not the project's graph";

    // With the program's scan the same sheets get their chains.
    ImplDF::InstallProgramGraphSides();
    graph.BuildGraph();
    EXPECT_EQ(GraphBuildRows(graph).size(), 6u);
    EXPECT_TRUE(graph.ValidateGraph());
}

TEST_F(GraphBuildTest, AnEditorScanReplacesALiveChainOnlyWhenACallChanged)
{
    MakeSheet("L", "|Server", {}, {}, {});
    MakeTarget("X");
    graph.BuildGraph();
    graph.SetEvalDirty(1, false);
    PageUpdates();
    Blocks::ServerRecipeBlocks editor = Editor("L", Blocks::ServerRecipe::LIVE);

    editor.ScanText("CONNECT(\"db\",\"main\")\nSQL(\"SELECT a, b FROM t WHERE x > 1;\")");
    EXPECT_EQ(Chain("L"), (std::vector<std::string>{"CONNECT|db,main,", "SQL|SELECT,a, b,FROM,t,WHERE,x > 1,;,"}));
    EXPECT_TRUE(graph.Nodes[graph.IndexFromDFName("L")].EvalDirty);
    EXPECT_EQ(PageUpdates(), 1);

    // A comment and spaces outside the arguments change no call.
    graph.SetEvalDirtyByName("L", false);
    graph.Changed = false;
    editor.ScanText("# the orders\nCONNECT(\"db\",\"main\")\nSQL(\"SELECT a, b FROM t WHERE x > 1;\")  ");
    EXPECT_FALSE(graph.Nodes[graph.IndexFromDFName("L")].EvalDirty);
    EXPECT_FALSE(graph.Changed);
    EXPECT_EQ(PageUpdates(), 0);

    // A plain select names its table as the user wrote it; the GETTABLE form
    // quotes the name, so a database that folds unquoted names finds it as
    // stored, and names the same table.
    editor.ScanText("CONNECT(\"db\",\"main\")\nSQL(\"SELECT * FROM t;\")");
    EXPECT_EQ(Chain("L"), (std::vector<std::string>{"CONNECT|db,main,t", "SQL|SELECT,*,FROM,t,;,"}));
    const int32_t live = graph.IndexFromDFName("L");
    std::string alias = "-", db = "-", table = "-";
    EXPECT_TRUE(graph.GetDBInfo(live, alias, db, table));
    EXPECT_EQ(alias + "/" + db + "/" + table, "db/main/t");
    EXPECT_TRUE(graph.Changed);
    EXPECT_EQ(PageUpdates(), 1);
    for (const char* name : {"t", "Sales", "Q1 Orders"}) {
        graph.Changed = false;
        editor.ScanText("CONNECT(\"db\",\"main\")\nGETTABLE(\"" + std::string(name) + "\")");
        EXPECT_EQ(Chain("L"), (std::vector<std::string>{"CONNECT|db,main," + std::string(name),
                                                        "SQL|SELECT,*,FROM," + SQLDetails::QuoteTableName(name) +
                                                            ",;,"}))
            << name;
        EXPECT_TRUE(graph.Changed) << name;
        alias = db = table = "-";
        EXPECT_TRUE(graph.GetDBInfo(live, alias, db, table)) << name;
        EXPECT_EQ(alias + "/" + db + "/" + table, "db/main/" + std::string(name));
    }
    PageUpdates();

    // The database of a live sheet: only a plain select from one table.
    editor.ScanText("CONNECT(\"db\",\"main\")\nSQL(\"SELECT a FROM t WHERE x > 1;\")");
    alias = db = table = "-";
    EXPECT_FALSE(graph.GetDBInfo(graph.IndexFromDFName("L"), alias, db, table));
    EXPECT_EQ(alias + db + table, "---") << "outputs untouched";
    EXPECT_FALSE(graph.GetDBInfo(0, alias, db, table));
    EXPECT_FALSE(graph.GetDBInfo(graph.IndexFromDFName("X"), alias, db, table));
    editor.ScanText("GETTABLE(\"t\")");
    EXPECT_FALSE(graph.GetDBInfo(graph.IndexFromDFName("L"), alias, db, table)) << "no alias";
    EXPECT_EQ(Chain("L"), (std::vector<std::string>{"CONNECT|,,", "SQL|"}))
        << "a live sheet always keeps its two operations";

    // A sheet that is not registered, or has no live node, is left alone.
    Blocks::ServerRecipeBlocks stranger = Editor("Nope", Blocks::ServerRecipe::LIVE);
    const std::vector<std::string> before = GraphBuildRows(graph);
    stranger.ScanText("CONNECT(\"a\",\"b\")");
    EXPECT_EQ(GraphBuildRows(graph), before);
}

TEST_F(GraphBuildTest, CrossLinkScansMoveTheSheetAndRefuseCycles)
{
    MakeSheet("L", "|Server", {}, {}, {});
    MakeTarget("X");
    MakeTarget("Y");
    MakeSheet("Imported", "", {}, {}, {});
    Code("X", "CROSSLINK(\"L\")");
    Code("Y", "CROSSLINK(\"X\")\nSORT(A:A)");
    graph.BuildGraph();
    const int32_t x = graph.IndexFromDFName("X");
    ASSERT_EQ(graph.Nodes[x].Parent, 1);
    PageUpdates();

    // X cannot take its data from Y, which takes its data from X.
    Blocks::ServerRecipeBlocks editor = Editor("X", Blocks::ServerRecipe::CROSSLINK);
    editor.ScanText("CROSSLINK(\"Y\")\nSORT(B:B)");
    ASSERT_EQ(editor.Blocks.size(), 3u);
    EXPECT_EQ(editor.Blocks[0].Error, "CROSSLINK dataframe \"Y\" takes its data from this sheet");
    EXPECT_EQ(editor.Blocks[2].Error, "Missing CROSSLINK function");
    std::string error;
    EXPECT_TRUE(GlobalGraph::ValidShape(graph.Nodes, error)) << error;
    EXPECT_EQ(graph.Nodes[graph.IndexFromDFName("X")].Parent, 0);
    EXPECT_TRUE(graph.GetChildOpNodes(graph.IndexFromDFName("X")).empty()) << "the chain went with the call";

    // A source without a graph node (an imported sheet) hangs X under the root;
    // scanning the same calls again changes nothing and tells nobody.
    editor.ScanText("CROSSLINK(\"Imported\")\nSORT(B:B)");
    EXPECT_FALSE(editor.HasErrors);
    const int32_t moved = graph.IndexFromDFName("X");
    EXPECT_EQ(graph.Nodes[moved].Parent, 0);
    ASSERT_EQ(graph.GetChildOpNodes(moved).size(), 2u);
    EXPECT_EQ(graph.GetChildOpNodes(moved)[1].Args, (std::vector<std::string>{"1"}));
    EXPECT_GE(PageUpdates(), 1);
    graph.Changed = false;
    editor.ScanText("CROSSLINK(\"Imported\")\nSORT(B:B)");
    EXPECT_FALSE(graph.Changed);
    EXPECT_EQ(PageUpdates(), 0);

    // Back under L, the chain kept; Y still below X.
    editor.ScanText("CROSSLINK(\"L\")\nSORT(B:B)");
    EXPECT_EQ(graph.Nodes[graph.IndexFromDFName("X")].Parent, graph.IndexFromDFName("L"));
    EXPECT_EQ(graph.Nodes[graph.IndexFromDFName("Y")].Parent, graph.IndexFromDFName("X"));
    EXPECT_TRUE(graph.Nodes[graph.IndexFromDFName("X")].EvalDirty);
    EXPECT_TRUE(graph.Nodes[graph.IndexFromDFName("Y")].EvalDirty) << "dirty below a changed sheet";
}

TEST_F(GraphBuildTest, APartialGraphHoldsWhatTheSheetsDependOn)
{
    MakeSheet("A", "|Server", {}, {}, {});
    MakeSheet("D", "|Server", {}, {}, {});
    MakeTarget("B");
    MakeTarget("C");
    Code("A", "CONNECT(\"a\",\"b\")\nGETTABLE(\"T\")");
    Code("D", "CONNECT(\"a\",\"b\")\nGETTABLE(\"U\")");
    Code("B", "CROSSLINK(\"A\")\nSORT(A:A)");
    Code("C", "CROSSLINK(\"A\")\nADDCOLUMN(\"n\", D!A1 + 1)");
    graph.BuildGraph();

    GlobalGraph target;
    graph.ConstructGraph({"B", "A", "B", "Nope"}, target);
    EXPECT_EQ(GraphBuildRows(target), (std::vector<std::string>{
                                          "Root|-1|0||",
                                          "A|0|3||",
                                          ">Op|1|5|CONNECT|a,b,T",
                                          ">Op|2|5|SQL|SELECT,*,FROM,\"T\",;,",
                                          "B|1|4||",
                                          ">Op|4|5|CROSSLINK|\"A\"",
                                          ">Op|5|5|SORT|0",
                                      }));
    // The ADDCOLUMN formula of C reads D: D comes along.
    graph.ConstructGraph({"C"}, target);
    const std::vector<std::string> rows = GraphBuildRows(target);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "D|0|3||"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), ">Op|2|5|SQL|SELECT,*,FROM,\"T\",;,"), rows.end());
    EXPECT_EQ(target.Nodes[target.IndexFromDFName("C")].Parent, target.IndexFromDFName("A"));
    graph.ConstructGraph({"Nope"}, target);
    EXPECT_EQ(target.Nodes.size(), 1u);
}

TEST(GraphReplyTimeout, TheSettingIsReadInSecondsWithinBounds)
{
    const struct {
        const char* text; // null: unset
        int64_t seconds;
    } cases[] = {{nullptr, 60}, {"5", 5}, {"86400", 86400}, {"0", 60}, {"-3", 60}, {"abc", 60}, {"5s", 60},
                 {"86401", 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "unset");
        if (c.text)
            setenv("TARVO_SERVER_REPLY_TIMEOUT", c.text, 1);
        else
            unsetenv("TARVO_SERVER_REPLY_TIMEOUT");
        tarvo::test::StdoutCapture quiet;
        EXPECT_EQ(GlobalGraph::ReplyTimeoutSetting(), std::chrono::seconds(c.seconds));
        EXPECT_EQ(quiet.Text().empty(), c.seconds != 60 || !c.text);
    }
    unsetenv("TARVO_SERVER_REPLY_TIMEOUT");
}

class GraphLiveThreadTest : public GraphBuildTest {
protected:
    void SetUp() override
    {
        GraphBuildTest::SetUp();
        MakeSheet("L", "|Server", {"Old"}, {TypeInt}, {{"1"}, {"2"}});
        Code("L", "CONNECT(\"sales\",\"main\")\nGETTABLE(\"orders\")");
        graph.BuildGraph();
        Drain();
        messages.clear();
        ASSERT_TRUE(ConnectGraphClient(client, server.Port()));
    }
    void TearDown() override
    {
        client.Disconnect();
        SetSERVER(nullptr);
        GraphBuildTest::TearDown();
    }
    // An ECHO round trip: every reply the server sent before it has been
    // handled by the client's network thread when it returns.
    bool Flush()
    {
        auto done = std::make_shared<std::promise<void>>();
        const std::string msid = ServerConnect::GenerateMSID("ECHO");
        client.AddSuccessCallback(
            msid, [done](ByteStream&, std::shared_ptr<void>) { done->set_value(); }, nullptr);
        ByteStream echo = ServerConnect::InitBStream("ECHO", msid);
        if (!client.SendMsg(echo))
            return false;
        return done->get_future().wait_for(tarvo::test::kHangBound) == std::future_status::ready;
    }
    ByteStream TableReply(const std::string& msid)
    {
        ByteStream reply;
        reply.AddString("Func", "GTS");
        reply.AddString("MSID", msid);
        MiniFrad::GenMiniFrad("orders", {TypeText}, {{"new"}}, {"Fruit"}).AddToByteStream(reply, "orders");
        return reply;
    }
    bool DrainUntilEnded()
    {
        return tarvo::test::PollUntil([this] { return !graph.Evaluating.load(); }, [this] { Drain(); },
                                      std::chrono::milliseconds(1));
    }

    tarvo::test::TestDataServer server{false};
    ServerConnect client;
};

TEST_F(GraphLiveThreadTest, TheReplyChangesTheGraphOnlyOnTheMainThread)
{
    server.SetReply("GTS", [this](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid;
        request.GetString("MSID", msid);
        return TableReply(msid);
    });
    graph.EvalNode(1);
    ASSERT_TRUE(Flush());
    // The network thread only stages the table: neither the sheet nor the
    // node changes before the main thread runs.
    EXPECT_EQ(Texts(Stored("L")), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(graph.Nodes[1].EvalRes, -1);
    EXPECT_TRUE(graph.Evaluating.load());
    ASSERT_TRUE(DrainUntilEnded());
    EXPECT_EQ(Texts(Stored("L")), (Rows{{"new"}}));
    EXPECT_EQ(graph.Nodes[1].EvalRes, 0);
    // The sheet shows the query it sent with the result.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "TUI DF_UpdateOutput | L | <log>"), messages.end());
    EXPECT_EQ(shownLog, "Query ran successfully\nQuery sent to sales/main: SELECT * FROM \"orders\";");
}

// Code emptied, or holding only its CONNECT, sends nothing: the sheet says
// there is no query and keeps its table.
TEST_F(GraphLiveThreadTest, CodeWithoutAQuerySendsNothing)
{
    std::atomic<int> asked{0};
    server.SetReply("GTS", [&](const ByteStream& request) -> std::optional<ByteStream> {
        ++asked;
        std::string msid;
        request.GetString("MSID", msid);
        return TableReply(msid);
    });
    for (const char* code : {"", "CONNECT(\"sales\",\"main\")"}) {
        SCOPED_TRACE(code);
        Code("L", code);
        graph.BuildGraph();
        Drain();
        shownLog.clear();
        const int32_t live = graph.IndexFromNameType("L", GGNode::Live);
        ASSERT_GE(live, 0);
        graph.EvalNode(live);
        ASSERT_TRUE(DrainUntilEnded());
        ASSERT_TRUE(Flush());
        EXPECT_EQ(asked.load(), 0) << "no statement reached the server";
        EXPECT_EQ(graph.Nodes[size_t(live)].EvalRes, 2);
        EXPECT_EQ(shownLog, GlobalGraph::kNothingToQuery);
        EXPECT_EQ(Texts(Stored("L")), (Rows{{"1"}, {"2"}})) << "the table stays";
    }
}

TEST_F(GraphLiveThreadTest, AReplyAfterTheTimeoutIsDropped)
{
    std::string pending;
    std::mutex pendingMutex;
    server.SetReply("GTS", [&](const ByteStream& request) -> std::optional<ByteStream> {
        std::lock_guard<std::mutex> lock(pendingMutex);
        request.GetString("MSID", pending);
        return std::nullopt;
    });
    graph.ReplyTimeout = std::chrono::milliseconds(100);
    graph.EvalNode(1);
    ASSERT_TRUE(DrainUntilEnded());
    EXPECT_EQ(graph.Nodes[1].EvalMsg, "Query failed: the server did not answer in time");
    EXPECT_EQ(shownLog, "Query failed: the server did not answer in time\nQuery sent to sales/main: SELECT * FROM "
                        "\"orders\";");
    // Under load the timeout can end the evaluation before the server has
    // even read the request: wait for the request itself.
    std::string msid;
    tarvo::test::PollUntil([&] {
        std::lock_guard<std::mutex> lock(pendingMutex);
        msid = pending;
        return !msid.empty();
    });
    ASSERT_FALSE(msid.empty()) << "the server never received the query";
    server.Broadcast(TableReply(msid));
    ASSERT_TRUE(Flush());
    Drain();
    EXPECT_EQ(Texts(Stored("L")), (Rows{{"1"}, {"2"}})) << "the late table is not written";
    EXPECT_EQ(graph.Nodes[1].EvalRes, 2);
    EXPECT_FALSE(graph.Evaluating.load());
}

} // namespace
} // namespace pipeline_test
