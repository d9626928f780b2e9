// The data graph: its editing operations, "Project.graph" written and read
// back (and refused when damaged), building from the project's sheets, live
// evaluation against the tests' data server and the cross-link cascade.
#include "tests/dataframe/columns/DF_GraphServerFixture.h"
#include "DF_PipelineFixture.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <future>
#include <optional>
#include <thread>

#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "client/ServerConnect.h"
#include "support/Patience.h"
#include "support/TestDataServer.h"

namespace pipeline_test {
namespace {

// CROSSLINK arguments hold the sheet name with its quotation marks, so a name is wrapped in GQ on
// both sides to match what the graph stores.
const std::string GQ = "\"";

// Root, live sheet L with CONNECT -> SQL -> FILTER, cross-link X from L with
// its CROSSLINK step, and cross-link Y from X.
void MakeChainGraph(GlobalGraph& g)
{
    // Reset leaves just the root at index 0. The numbers beside the calls below, and each test
    // that reads Nodes[1], Nodes[5] or Nodes[7] for L, X and Y, depend on that start and on the
    // order of the AddNode calls.
    g.Reset();
    g.AddNode("L", 0, GGNode::Live, "");                       // 1
    g.AddNode(">Op", 1, GGNode::Operation, "CONNECT");          // 2
    g.Nodes[2].Args = {"sales", "main"};
    g.AddNode(">Op", 2, GGNode::Operation, "SQL");              // 3
    // These parts are what a query must carry: the sending tests compare the request's Parts with
    // exactly this list.
    g.Nodes[3].Args = {"SELECT", "*", "FROM", "orders"};
    g.AddNode(">Op", 3, GGNode::Operation, "FILTER");           // 4
    g.AddNode("X", 1, GGNode::CrossLink, "");                   // 5
    g.AddNode(">Op", 5, GGNode::Operation, "CROSSLINK");        // 6
    // Args and Types run in parallel. The quoted sheet name has type 10 here and in node 8, which
    // is what lets RenameSheet find it.
    g.Nodes[6].Args = {GQ + "L" + GQ, "0"};
    g.Nodes[6].Types = {10, 2};
    g.AddNode("Y", 5, GGNode::CrossLink, "");                   // 7
    g.AddNode(">Op", 7, GGNode::Operation, "CROSSLINK");        // 8
    g.Nodes[8].Args = {GQ + "X" + GQ};
    g.Nodes[8].Types = {10};
}

class GraphTest : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
    }
    std::filesystem::path GraphFile() const { return sheets->SettingsFolder() / "Project.graph"; }
    // Drains the main-thread queue until the condition holds; false only
    // when the wait reached the bound that a hang reaches.
    bool DrainUntil(const std::function<bool()>& condition)
    {
        // Results reach the graph through the main-thread queue, so the wait has to drain that
        // queue itself; merely sleeping would leave a finished evaluation unapplied.
        return tarvo::test::PollUntil(condition, [this] { Drain(); }, std::chrono::milliseconds(1));
    }

    GlobalGraph graph;
};

// The steps share one graph and build on each other: after the removal the nodes have new indexes,
// and the later calls use those.
TEST_F(GraphTest, EditingKeepsTheTreeShapeAndIndexes)
{
    EXPECT_EQ(graph.Nodes.size(), 1u);
    const std::string empty = graph.ToString(false, false);
    // Header and root row, each exactly the preset widths (220 characters).
    EXPECT_EQ(empty.size(), 2u * 221u);
    // Offset 221 is the first character of the root's row: 220 characters of header and its
    // newline come before it.
    EXPECT_EQ(empty.substr(221, 40), "[0]  Root                          -1   ");
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 2);

    MakeChainGraph(graph);
    // Children lists direct children: the first operation and X. The rest of the chain hangs below
    // node 2, one operation under the other.
    EXPECT_EQ(graph.Nodes[1].Children, (std::vector<int32_t>{2, 5}));
    // The search goes down as long as the type matches. It returns L's own three operations but
    // not nodes 6 and 8, which lie behind the sheets X and Y.
    EXPECT_EQ(graph.GetChildNodes(1, GGNode::Operation), (std::vector<int32_t>{2, 3, 4}));
    // A type of -1 matches every node, so the whole subtree comes back.
    EXPECT_EQ(graph.GetChildNodes(1, -1), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(graph.GetChildOpNodes(5).size(), 1u);
    // An operation node has no chain of its own, even though SQL is its child. An index outside
    // the graph also gives an empty list instead of failing.
    EXPECT_TRUE(graph.GetChildOpNodes(2).empty());
    EXPECT_TRUE(graph.GetChildNodes(99, -1).empty());

    // Renaming rewrites only quoted dataframe arguments below the sheet.
    graph.Nodes[4].Args = {GQ + "L" + GQ, "L"};
    // Two near misses for the rename: the first argument is quoted but has type 1, the second has
    // type 10 but no quotes. Both must survive unchanged, while node 6 has both marks and is
    // rewritten.
    graph.Nodes[4].Types = {1, 10};
    graph.Changed = false;
    graph.RenameSheet("L", "M");
    EXPECT_TRUE(graph.Changed);
    EXPECT_EQ(graph.Nodes[1].Name, "M");
    EXPECT_EQ(graph.Nodes[6].Args[0], GQ + "M" + GQ);
    EXPECT_EQ(graph.Nodes[4].Args, (std::vector<std::string>{GQ + "L" + GQ, "L"}));

    // Removing the live sheet takes its chain; X and Y move up intact.
    graph.RemoveSheet("M");
    // Nine nodes less L and its three operations leave five. X moves from index 5 to 1 and Y from
    // 7 to 3, so an index kept from before a removal must be looked up again.
    ASSERT_EQ(graph.Nodes.size(), 5u);
    EXPECT_EQ(graph.Nodes[1].Name, "X");
    EXPECT_EQ(graph.Nodes[1].Parent, 0);
    EXPECT_EQ(graph.Nodes[1].Children, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(graph.Nodes[3].Name, "Y");
    EXPECT_EQ(graph.Nodes[3].Parent, 1);
    EXPECT_EQ(graph.Nodes[4].Parent, 3);

    graph.Changed = false;
    // Y has no live node below it, yet the call marks the graph as changed. Both DeleteChildren
    // calls return the index they were given, and together they take the graph from five nodes to
    // four.
    EXPECT_EQ(graph.DeleteChildren(3, GGNode::Live), 3);
    EXPECT_TRUE(graph.Changed);
    EXPECT_EQ(graph.DeleteChildren(1, GGNode::Operation), 1);
    EXPECT_EQ(graph.Nodes.size(), 4u);
    // The root cannot be removed: the call leaves the node count at four.
    graph.RemoveNode(0);
    EXPECT_EQ(graph.Nodes.size(), 4u);
}

TEST_F(GraphTest, DirtyFlagsAndColumnSources)
{
    MakeChainGraph(graph);
    // The flag passes from L through X to Y. Clearing it on X alone afterwards has no effect while
    // L is still dirty, because X's data would come from a stale source.
    graph.SetEvalDirty(1, true);
    EXPECT_TRUE(graph.Nodes[5].EvalDirty);
    EXPECT_TRUE(graph.Nodes[7].EvalDirty);
    EXPECT_FALSE(graph.Nodes[2].EvalDirty) << "operation nodes are left alone";
    graph.SetEvalDirty(5, false);
    EXPECT_TRUE(graph.Nodes[5].EvalDirty) << "a dirty live parent keeps it dirty";

    // CMap gives, for each column of X, the column of its parent, or -1 for a column that X made
    // itself. Column 3 maps to column 2 of L, so the answer is {1, 2}; column 2 maps to -1 and
    // stays with X as {5, 2}.
    graph.Nodes[5].CMap = {0, 1, -1, 2};
    EXPECT_EQ(graph.GetRootParent("X", 3), (std::pair<int32_t, int64_t>{1, 2}));
    EXPECT_EQ(graph.GetRootParent("X", 2), (std::pair<int32_t, int64_t>{5, 2}));
    // Column 9 is past the end of the four-entry map and is treated as X's own. A negative column
    // has no owner and gives {-1, -1}.
    EXPECT_EQ(graph.GetRootParent("X", 9), (std::pair<int32_t, int64_t>{5, 9}));
    EXPECT_EQ(graph.GetRootParent("X", -1), (std::pair<int32_t, int64_t>{-1, -1}));
    // The walk goes up from Y through X to the live sheet at index 1; a name without a node gives
    // -1.
    EXPECT_EQ(graph.GetLiveParent("Y"), 1);
    EXPECT_EQ(graph.GetLiveParent("Nope"), -1);
}

TEST_F(GraphTest, TheFileRoundTripsAndASecondSaveWritesNothing)
{
    MakeSheet("L", "|Server", {"A"}, {TypeInt}, {{"1"}});
    MakeSheet("X", "|Crosslink", {"A"}, {TypeInt}, {{"1"}});
    MakeChainGraph(graph);
    // Results, messages, column maps and dirty flags are given values other than their defaults,
    // so that a field lost in the file would show up after loading.
    graph.Nodes[5].EvalRes = 1;
    graph.Nodes[5].EvalMsg = "ran with warnings";
    graph.Nodes[5].CMap = {0, -1};
    graph.Nodes[1].EvalDirty = true;
    ASSERT_TRUE(graph.SaveGraph(GraphFile()));
    EXPECT_FALSE(graph.Changed);
    const std::string saved = graph.ToString(false, false);

    // With the file gone, a second save that wrote anything would bring it back. SaveGraph still
    // returns true, since having nothing to write is not a failure.
    std::filesystem::remove(GraphFile());
    EXPECT_TRUE(graph.SaveGraph(GraphFile()));
    EXPECT_FALSE(std::filesystem::exists(GraphFile())) << "nothing changed, nothing written";
    // Setting the flag by hand forces the write that the load below needs.
    graph.Changed = true;
    ASSERT_TRUE(graph.SaveGraph(GraphFile()));

    GlobalGraph loaded;
    // A true result means the file itself was accepted; a refused file gives false even though a
    // usable graph is built in its place.
    EXPECT_TRUE(loaded.LoadGraph(GraphFile()));
    EXPECT_FALSE(loaded.Changed);
    EXPECT_EQ(loaded.ToString(false, false), saved);
    EXPECT_EQ(loaded.Nodes[5].EvalMsg, "ran with warnings");
    EXPECT_EQ(loaded.Nodes[5].EvalRes, 1);
    EXPECT_TRUE(loaded.Nodes[1].EvalDirty);
    EXPECT_TRUE(loaded.ToByteStream().HasRecord("Nodes"));
}

TEST_F(GraphTest, AFailedSaveKeepsTheOldFileAndTheGraphUnsaved)
{
    MakeChainGraph(graph);
    ASSERT_TRUE(graph.SaveGraph(GraphFile()));
    const std::string before = tarvo::test::ReadFile(GraphFile());
    // A folder where the file should be: the write cannot replace it.
    const std::filesystem::path blocked = sheets->SettingsFolder() / "Blocked.graph";
    // The folder inside makes the target non-empty, so even removing the target first, as one
    // would an empty folder, could not clear the way for the file.
    std::filesystem::create_directories(blocked / "inside");
    // The earlier save cleared Changed. Without a new edit SaveGraph would return true and never
    // touch the blocked path.
    graph.AddNode("Z", 0, GGNode::Live, "");
    {
        tarvo::test::StdoutCapture quiet;
        EXPECT_FALSE(graph.SaveGraph(blocked));
    }
    // The flag has to stay set after a failure, or the next save would skip the unsaved node.
    EXPECT_TRUE(graph.Changed);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(tarvo::test::ReadFile(GraphFile()), before);
}

TEST_F(GraphTest, ADamagedOrStaleFileIsRefusedAndTheGraphRebuilt)
{
    MakeSheet("X", "|Crosslink", {"A"}, {TypeInt}, {{"1"}});
    MakeSheet("L", "|Server", {"A"}, {TypeInt}, {{"1"}});
    MakeSheet("Plain", "", {"A"}, {TypeInt}, {{"1"}});
    // This graph is the reference: each refused file below must end in the same text, because each
    // rebuild reads the same three sheets.
    GlobalGraph built;
    built.BuildGraph();
    // Registration order, a live sheet with its (empty) connection chain,
    // the cross-link sheet under the root while its code names no source.
    ASSERT_EQ(built.Nodes.size(), 5u);
    EXPECT_EQ(built.Nodes[1].Name, "X");
    EXPECT_EQ(built.Nodes[1].Type, GGNode::CrossLink);
    EXPECT_EQ(built.Nodes[1].Parent, 0);
    EXPECT_EQ(built.Nodes[2].Name, "L");
    EXPECT_EQ(built.Nodes[3].Op, "CONNECT");
    EXPECT_EQ(built.Nodes[4].Op, "SQL");
    // Operations form a chain through their parents: SQL hangs under CONNECT, not directly under
    // the sheet.
    EXPECT_EQ(built.Nodes[4].Parent, 3);
    EXPECT_TRUE(built.Nodes[2].EvalDirty);
    EXPECT_TRUE(built.ValidateGraph());
    const std::string rebuilt = built.ToString(false, false);

    // FileBytes encodes the nodes as they are given, which lets the cases below produce files that
    // are well formed as bytes but wrong as graphs.
    auto nodeFile = [](const std::vector<GGNode>& nodes) { return GlobalGraph::FileBytes(nodes); };
    std::vector<GGNode> parentOut = built.Nodes, childOut = built.Nodes, cycle = built.Nodes, noRoot = built.Nodes,
                        stale = built.Nodes;
    // The graph has indexes 0 to 4, so parent 70 and child -4 both point outside it.
    parentOut[3].Parent = 70;
    childOut[2].Children = {3, -4};
    // Node 4 already has node 3 as its parent, so this closes a loop of two that a walk towards
    // the root would never leave.
    cycle[3].Parent = 4;
    noRoot.erase(noRoot.begin());
    // The tree stays sound here. What is wrong is its meaning: a live sheet's first operation must
    // be CONNECT.
    stale[3].Op = "SELECT";
    // The garbage string gets its length, 2 + 13 + 2 = 17, because it holds a zero byte at which a
    // plain C string would end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage", std::string("\x01\x02garbage-bytes\x00\xff", 17)},
        {"empty", ""},
        {"parent out of range", nodeFile(parentOut)},
        {"child out of range", nodeFile(childOut)},
        {"cycle", nodeFile(cycle)},
        {"no root", nodeFile(noRoot)},
        {"no CONNECT for a live sheet", nodeFile(stale)},
        {"no nodes", nodeFile({})},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        {
            // The stream is a temporary, so it is flushed and closed at the end of the statement,
            // before LoadGraph opens the file.
            std::ofstream(GraphFile(), std::ios::binary) << bytes;
        }
        GlobalGraph loaded;
        tarvo::test::StdoutCapture quiet;
        // False reports that the file was not used; the object still holds a complete rebuilt
        // graph.
        EXPECT_FALSE(loaded.LoadGraph(GraphFile()));
        EXPECT_EQ(loaded.ToString(false, false), rebuilt);
        EXPECT_TRUE(loaded.Changed) << "the rebuilt graph is written at the next save";
    }
    // A file above the size limit is refused before it is read (a sparse
    // file here), even though its first bytes are a good graph.
    {
        std::ofstream(GraphFile(), std::ios::binary) << nodeFile(built.Nodes);
    }
    // One byte over the limit is the smallest size that must be refused.
    std::filesystem::resize_file(GraphFile(), GlobalGraph::kMaxGraphBytes + 1);
    {
        GlobalGraph huge;
        tarvo::test::StdoutCapture said;
        EXPECT_FALSE(huge.LoadGraph(GraphFile()));
        EXPECT_NE(said.Text().find("was refused (it is larger than the 64 MiB a data graph may take)"),
                  std::string::npos)
            << said.Text();
        EXPECT_EQ(huge.ToString(false, false), rebuilt);
    }
    // A missing file takes the same route as a damaged one: false, and a graph rebuilt from the
    // sheets.
    std::filesystem::remove(GraphFile());
    GlobalGraph missing;
    EXPECT_FALSE(missing.LoadGraph(GraphFile()));
    EXPECT_EQ(missing.ToString(false, false), rebuilt);
}

class LiveGraphTest : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        table = MiniFrad::GenMiniFrad("orders", {TypeText, TypeInt}, {{"pear", "3"}, {"fig", "5"}},
                                      {"Fruit", "Count"});
        // The rows 1 and 2 are the table before any query. Tests of failed queries look for them
        // to show that nothing was overwritten.
        MakeSheet("L", "|Server", {"Old"}, {TypeInt}, {{"1"}, {"2"}});
        MakeTarget("X");
        MakeTarget("Y");
        MakeChainGraph(graph);
        graph.Nodes[4].Op = "SQLX"; // only CONNECT and SQL shape the request
        // Building the sheets queues work and records events of its own; they are drained and
        // cleared so that a test sees just what its evaluation caused.
        Drain();
        messages.clear();
        links.events.clear();

        ASSERT_TRUE(ConnectGraphClient(client, server.Port()));
    }
    void TearDown() override
    {
        // The connection is closed and the global pointer cleared while client still exists, since
        // it is destroyed with the fixture after TearDown.
        client.Disconnect();
        SetSERVER(nullptr);
        GraphTest::TearDown();
    }
    bool Ended() { return !graph.Evaluating.load(); }
    // X's run began before Y's.
    void ExpectXRanBeforeY()
    {
        // The first Clear event of each sheet marks the start of its run, so a test with several
        // runs must empty links.events before the one it checks.
        const auto clearX = std::find(links.events.begin(), links.events.end(), "Clear X");
        const auto clearY = std::find(links.events.begin(), links.events.end(), "Clear Y");
        ASSERT_NE(clearX, links.events.end());
        // Without this check a missing event for Y would pass the comparison, as any found
        // position lies before end().
        ASSERT_NE(clearY, links.events.end());
        EXPECT_LT(clearX, clearY);
    }
    // The server's answer to a query: the orders table.
    ByteStream Orders(const ByteStream& request)
    {
        // The reply must repeat the request's MSID, by which the client finds the callback waiting
        // for it.
        std::string msid;
        request.GetString("MSID", msid);
        ByteStream reply;
        reply.AddString("Func", "GTS");
        reply.AddString("MSID", msid);
        table.AddToByteStream(reply, "orders");
        return reply;
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    tarvo::test::TestDataServer server{false};
    ServerConnect client;
    MiniFrad table;
};

TEST_F(LiveGraphTest, AReplyWritesTheTableAndRunsTheCrossLinksBelowDepthFirst)
{
    server.SetReply("GTS", [this](const ByteStream& request) -> std::optional<ByteStream> { return Orders(request); });
    hub->UserSettings.ServerDefaultLimit = 500;
    graph.SetEvalDirty(1, true);
    graph.EvalNodeByName("L");
    // EvalNodeByName returns once the request is sent. The evaluation stays open until the reply
    // has been handled on the main thread by the draining below.
    EXPECT_TRUE(graph.Evaluating.load());
    ASSERT_TRUE(DrainUntil([&] { return Ended(); }));

    const std::vector<tarvo::test::TestDataServer::Received> sent = server.Messages();
    // Other messages may come before the query, so it is found by its function name and not by
    // position.
    auto request = std::find_if(sent.begin(), sent.end(), [](const auto& m) { return m.func == "GTS"; });
    ASSERT_NE(request, sent.end());
    ByteStream stream(true);
    // The message starts with the three characters BS=, and the stream's own bytes follow; hence
    // the offset of 3 in the load.
    ASSERT_EQ(request->bytes.compare(0, 3, "BS="), 0);
    ASSERT_TRUE(stream.LoadStream(request->bytes.data() + 3, request->bytes.size() - 3));
    std::string alias, db;
    std::vector<std::string> parts;
    int64_t limit = 0;
    EXPECT_TRUE(stream.GetString("DBAlias", alias));
    EXPECT_TRUE(stream.GetString("DBName", db));
    EXPECT_TRUE(stream.GetStringVector("Parts", parts));
    EXPECT_TRUE(stream.GetInt64("Limit", limit));
    EXPECT_EQ(alias, "sales");
    EXPECT_EQ(db, "main");
    // Alias and database come from the arguments of CONNECT and the parts from SQL; the SQLX step
    // adds nothing.
    EXPECT_EQ(parts, (std::vector<std::string>{"SELECT", "*", "FROM", "orders"}));
    EXPECT_EQ(limit, 500);

    EXPECT_EQ(graph.Nodes[1].EvalRes, 0);
    EXPECT_EQ(graph.Nodes[1].EvalMsg, "Query ran successfully");
    EXPECT_FALSE(graph.Nodes[1].EvalDirty);
    // X re-ran from L's new table, then Y from X's.
    EXPECT_EQ(graph.Nodes[5].EvalRes, 0) << graph.Nodes[5].EvalMsg;
    EXPECT_EQ(graph.Nodes[7].EvalRes, 0) << graph.Nodes[7].EvalMsg;
    EXPECT_FALSE(graph.Nodes[7].EvalDirty);
    EXPECT_EQ(Texts(Stored("Y")), (Rows{{"pear"}, {"fig"}})) << "X keeps only L's first column";
    ExpectXRanBeforeY();
    EXPECT_TRUE(graph.Changed);
}

// The window's graph: the cross-link sheets run on the graph's thread, from
// the reply's table and in the same order; one asked for while the query
// waits runs then, and the evaluation stays the query's until its reply.
// The status line is told each sheet as its run starts and that none runs
// once they end, whether or not the query still waits.
TEST_F(LiveGraphTest, OffTheThreadTheReplysSheetsRunDepthFirstAndOneAskedMeanwhileLeavesTheQueryItsEnd)
{
    graph.RunsOffThread = true;
    std::vector<std::string> shown;
    // The graph passes an empty name when no sheet is running any more; it is recorded as none so
    // that the order of the calls can be compared.
    graph.ShowRunning = [&](const std::string& sheet) { shown.push_back(sheet.empty() ? "none" : sheet); };
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    const auto letGo = [&] {
        {
            // The flag is set under the lock that the waiting handler also holds while it tests
            // it, so the wake-up cannot fall between its test and its wait.
            std::lock_guard<std::mutex> hold(lock);
            release = true;
        }
        released.notify_all();
    };
    // A failed ASSERT returns from the test early. The destructor then still releases the server's
    // handler, which would otherwise wait up to the hang bound. Declared after the mutex and the
    // condition, it is destroyed before them; letting go twice does no harm.
    struct LetGo {
        std::function<void()> go;
        ~LetGo() { go(); }
    } atEnd{letGo};
    server.SetReply("GTS", [&](const ByteStream& request) -> std::optional<ByteStream> {
        {
            std::unique_lock<std::mutex> hold(lock);
            // Testing the flag in the wait covers a release that came before the handler got here
            // as well as a spurious wake-up.
            released.wait_for(hold, tarvo::test::kHangBound, [&] { return release; });
        }
        return Orders(request);
    });
    graph.EvalNodeByName("L");
    ASSERT_TRUE(graph.Evaluating.load());
    // Two states are kept apart: Evaluating covers the open query, RunningPipelines the sheets
    // being computed. Here the first is true and the second false.
    EXPECT_FALSE(graph.RunningPipelines()) << "the query waits for its reply";

    graph.EvalNodeByName("X");
    EXPECT_EQ(graph.RunningSheet(), "X");
    ASSERT_TRUE(DrainUntil([&] { return !graph.RunningPipelines(); }));
    EXPECT_EQ(graph.Nodes[5].EvalRes, 0) << graph.Nodes[5].EvalMsg;
    EXPECT_EQ(graph.Nodes[7].EvalRes, 0) << "Y ran below X: " << graph.Nodes[7].EvalMsg;
    EXPECT_EQ(Texts(Stored("Y")), (Rows{{"1"}, {"2"}})) << "from L's table before the reply";
    EXPECT_TRUE(graph.Evaluating.load()) << "the query's evaluation goes on";
    EXPECT_EQ(shown, (std::vector<std::string>{"X", "Y", "none"}));

    // X and Y have already run once, so their events are dropped; otherwise the order check at the
    // end would find the first run.
    links.events.clear();
    letGo();
    ASSERT_TRUE(DrainUntil([&] { return Ended(); }));
    // The list keeps growing over both runs: the first three entries are from the request for X,
    // the last three from the reply.
    EXPECT_EQ(shown, (std::vector<std::string>{"X", "Y", "none", "X", "Y", "none"}));
    EXPECT_EQ(graph.Nodes[1].EvalRes, 0);
    EXPECT_EQ(graph.Nodes[5].EvalRes, 0) << graph.Nodes[5].EvalMsg;
    EXPECT_EQ(graph.Nodes[7].EvalRes, 0) << graph.Nodes[7].EvalMsg;
    EXPECT_EQ(Texts(Stored("Y")), (Rows{{"pear"}, {"fig"}})) << "X keeps only L's first column";
    ExpectXRanBeforeY();
}

TEST_F(LiveGraphTest, AFailureReplyKeepsThePreviousTableAndRecordsTheServersText)
{
    // The text after the hyphen is shown with its leading space, a detail without a hyphen is
    // shown whole, and an empty one becomes a general message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Syntax - near FROM", " near FROM"}, {"", "Query failed"}, {"no hyphen here", "no hyphen here"}};
    for (const auto& [detail, shown] : cases) {
        SCOPED_TRACE(detail);
        // The handler gets its own copy of the text. A structured binding cannot be captured by
        // name in C++17, hence the named capture.
        server.SetReply("GTS", [detail = detail](const ByteStream& request) -> std::optional<ByteStream> {
            std::string msid;
            request.GetString("MSID", msid);
            ByteStream reply;
            reply.AddString("Func", "ERR");
            reply.AddString("MSID", msid);
            reply.AddString("Detail", detail);
            return reply;
        });
        graph.EvalNode(1);
        ASSERT_TRUE(DrainUntil([&] { return Ended(); }));
        // EvalRes is 0 after success, 1 with warnings, 2 after a failure and -1 for a sheet that
        // has not run, which is how X is recognised as untouched below.
        EXPECT_EQ(graph.Nodes[1].EvalRes, 2);
        EXPECT_EQ(graph.Nodes[1].EvalMsg, shown);
        EXPECT_EQ(Texts(Stored("L")), (Rows{{"1"}, {"2"}}));
        EXPECT_EQ(graph.Nodes[5].EvalRes, -1) << "the cross-link sheets are not re-run";
    }
}

// The query carries the user's preview limit as it stands when it is sent.
TEST_F(LiveGraphTest, TheQueryCarriesTheUsersPreviewLimitWhenAboveZero)
{
    // An error is reply enough, since just the request is examined; it also keeps the cross-link
    // sheets from running in each round.
    server.SetReply("GTS", [](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid;
        request.GetString("MSID", msid);
        ByteStream reply;
        reply.AddString("Func", "ERR");
        reply.AddString("MSID", msid);
        return reply;
    });
    // For -1 and 0 the request must have no Limit field at all; from 1 upwards the number is sent
    // unchanged.
    const std::vector<std::pair<int64_t, std::optional<int64_t>>> cases = {
        {-1, std::nullopt}, {0, std::nullopt}, {1, 1}, {250000, 250000}};
    for (const auto& [setting, sent] : cases) {
        SCOPED_TRACE(setting);
        hub->UserSettings.ServerDefaultLimit = setting;
        // The count shows that a new message arrived, so that received.back() is this round's
        // query and not the one before.
        const size_t before = server.Messages().size();
        graph.EvalNode(1);
        ASSERT_TRUE(DrainUntil([&] { return Ended(); }));
        const std::vector<tarvo::test::TestDataServer::Received> received = server.Messages();
        ASSERT_GT(received.size(), before);
        const auto& request = received.back();
        ASSERT_EQ(request.func, "GTS");
        ByteStream stream(true);
        ASSERT_TRUE(stream.LoadStream(request.bytes.data() + 3, request.bytes.size() - 3));
        int64_t limit = 0;
        // GetInt64 returns false when the field is absent, so one comparison covers both kinds of
        // case.
        EXPECT_EQ(stream.GetInt64("Limit", limit), sent.has_value());
        if (sent)
            EXPECT_EQ(limit, *sent);
    }
}

TEST_F(LiveGraphTest, AnEvaluationEndsWhenTheReplyNeverComesOrCannotBeSent)
{
    // Returning no value makes the server stay silent, which leaves the graph's own timeout as the
    // one thing that can end the evaluation.
    server.SetReply("GTS", [](const ByteStream&) -> std::optional<ByteStream> { return std::nullopt; });
    graph.ReplyTimeout = std::chrono::milliseconds(200);
    graph.EvalNode(1);
    EXPECT_TRUE(graph.Evaluating.load());
    ASSERT_TRUE(DrainUntil([&] { return Ended(); }));
    EXPECT_EQ(graph.Nodes[1].EvalRes, 2);
    EXPECT_EQ(graph.Nodes[1].EvalMsg, "Query failed: the server did not answer in time");
    EXPECT_EQ(Texts(Stored("L")), (Rows{{"1"}, {"2"}}));

    // TearDown disconnects again, so Disconnect must accept a connection that is already closed.
    client.Disconnect();
    {
        tarvo::test::StdoutCapture quiet;
        graph.EvalNode(1);
    }
    EXPECT_FALSE(graph.Evaluating.load()) << "a request that cannot be sent ends at once";
    EXPECT_EQ(graph.Nodes[1].EvalMsg, "Query failed: the server connection is not open");
}

TEST_F(LiveGraphTest, CrossLinkEvaluationRunsItsSubtreeOnceAndRootOrOpsDoNothing)
{
    // Node 0 is the root and node 2 is CONNECT. Neither is a sheet, so no evaluation starts and X
    // keeps its -1.
    graph.EvalNode(0);
    graph.EvalNode(2);
    EXPECT_FALSE(graph.Evaluating.load());
    EXPECT_EQ(graph.Nodes[5].EvalRes, -1);

    // Y's source X has no table yet: its run fails, yet the cascade goes on.
    graph.Nodes[6].Args = {GQ + "Nope" + GQ};
    // No query is involved and RunsOffThread is not set, so X and Y have both run by the time the
    // call returns and no draining is needed.
    graph.EvalNodeByName("X");
    EXPECT_FALSE(graph.Evaluating.load());
    EXPECT_EQ(graph.Nodes[5].EvalRes, 2);
    EXPECT_NE(graph.Nodes[5].EvalMsg.find("does not exist"), std::string::npos);
    // This asks just whether Y ran, not how it ended: a failed sheet must not stop those below it.
    EXPECT_NE(graph.Nodes[7].EvalRes, -1) << "Y still ran";
    EXPECT_TRUE(graph.Changed);
}


// The connection a process without the window installs: it answers each
// query on a thread of its own, as a network thread would.
class ThreadedSender : public ImplDF::LiveQuerySender {
public:
    enum Answer { Table, Failure, Refuse };
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // first.
    ~ThreadedSender() override { Join(); }
    bool Connected() override { return connected; }
    bool Send(const ImplDF::LiveQuery& query, std::function<void(ByteStream&)> onReply,
              std::function<void(const std::string&)> onFailure) override
    {
        // The query is recorded before the refusal, so a refused query still counts as one that
        // reached the sender.
        queries.push_back(query);
        if (answer == Refuse)
            return false;
        // Assigning to a joinable std::thread also ends the program; the previous worker has to be
        // finished before a new one takes its place.
        Join();
        // The thread reads answer, failure and table through this, so the sender must outlive it
        // and a test may change those fields between queries, not during one. Exactly one of the
        // two callbacks is called.
        worker = std::thread([this, onReply = std::move(onReply), onFailure = std::move(onFailure)] {
            if (answer == Failure) {
                onFailure(failure);
                return;
            }
            ByteStream reply;
            table.AddToByteStream(reply, "orders");
            onReply(reply);
        });
        return true;
    }
    void Join()
    {
        // False before the first query and after an earlier join, which makes Join harmless to
        // repeat.
        if (worker.joinable())
            worker.join();
    }

    bool connected = true;
    Answer answer = Table;
    std::string failure;
    MiniFrad table;
    std::vector<ImplDF::LiveQuery> queries;
    std::thread worker;
};

class GraphSenderTest : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        sender.table = MiniFrad::GenMiniFrad("orders", {TypeText, TypeInt}, {{"pear", "3"}, {"fig", "5"}},
                                             {"Fruit", "Count"});
        MakeSheet("L", "|Server", {"Old"}, {TypeInt}, {{"1"}, {"2"}});
        MakeTarget("X");
        MakeTarget("Y");
        MakeChainGraph(graph);
        // The graph reaches the sender through this pointer and does not own it; TearDown has to
        // take it out again before the fixture is destroyed.
        ImplDF::InstallLiveQuerySender(&sender);
        Drain();
    }
    void TearDown() override
    {
        // The worker is joined first so that no callback is still running when the sender is
        // uninstalled and the sheets are torn down.
        sender.Join();
        ImplDF::InstallLiveQuerySender(nullptr);
        GraphTest::TearDown();
    }
    ThreadedSender sender;
};

// Whatever carries the query, the graph sends the code's connection, SQL and
// the row limit, and writes the answer into the sheet and the cross-link
// sheets below it.
TEST_F(GraphSenderTest, AnInstalledSenderCarriesTheQueryAndItsReplyBecomesTheTable)
{
    hub->UserSettings.ServerDefaultLimit = 7;
    graph.EvalNodeByName("L");
    ASSERT_TRUE(DrainUntil([&] { return !graph.Evaluating.load(); }));
    ASSERT_EQ(sender.queries.size(), 1u);
    EXPECT_EQ(sender.queries[0].Alias, "sales");
    EXPECT_EQ(sender.queries[0].Database, "main");
    EXPECT_EQ(sender.queries[0].Parts, (std::vector<std::string>{"SELECT", "*", "FROM", "orders"}));
    // The limit in the user settings is read when the query is built and reaches the sender as a
    // plain number.
    EXPECT_EQ(sender.queries[0].Limit, 7);
    EXPECT_EQ(graph.Nodes[1].EvalRes, 0) << graph.Nodes[1].EvalMsg;
    EXPECT_EQ(Texts(Stored("L")), (Rows{{"pear", "3"}, {"fig", "5"}}));
    EXPECT_EQ(graph.Nodes[7].EvalRes, 0) << graph.Nodes[7].EvalMsg;
    EXPECT_EQ(Texts(Stored("Y")), (Rows{{"pear"}, {"fig"}}));
}

TEST_F(GraphSenderTest, ASenderThatCannotCarryTheQueryEndsTheRunAndKeepsTheTable)
{
    struct Case {
        const char* name;
        bool installed;
        bool connected;
        ThreadedSender::Answer answer;
        std::string failure;
        std::string shown;
        // How many queries must reach Send: 0 when the graph gives up beforehand, 1 when it is
        // refused or answered with an error.
        size_t sent;
    };
    const Case cases[] = {
        {"none installed", false, true, ThreadedSender::Table, "", "Query failed: no server connection", 0},
        {"not connected", true, false, ThreadedSender::Table, "", "Query failed: no server connection", 0},
        {"refused", true, true, ThreadedSender::Refuse, "", "Query failed: the server connection is not open", 1},
        {"server error", true, true, ThreadedSender::Failure, "Syntax - near FROM", " near FROM", 1},
        {"empty error", true, true, ThreadedSender::Failure, "", "Query failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sender.queries.clear();
        sender.connected = c.connected;
        sender.answer = c.answer;
        sender.failure = c.failure;
        // Installed anew in each round, since the first case leaves the graph without a sender.
        ImplDF::InstallLiveQuerySender(c.installed ? &sender : nullptr);
        {
            tarvo::test::StdoutCapture quiet;
            graph.EvalNode(1);
        }
        // Some cases end inside EvalNode and others after the worker's callback has been drained;
        // waiting for the flag covers both.
        ASSERT_TRUE(DrainUntil([&] { return !graph.Evaluating.load(); }));
        EXPECT_EQ(sender.queries.size(), c.sent);
        EXPECT_EQ(graph.Nodes[1].EvalRes, 2);
        EXPECT_EQ(graph.Nodes[1].EvalMsg, c.shown);
        EXPECT_EQ(Texts(Stored("L")), (Rows{{"1"}, {"2"}})) << "a failed query deletes nothing";
        EXPECT_EQ(graph.Nodes[5].EvalRes, -1) << "the cross-link sheets are not re-run";
    }
}

} // namespace
} // namespace pipeline_test
