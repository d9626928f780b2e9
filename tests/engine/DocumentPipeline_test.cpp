// A published document's live sheets run without the window: the document's
// data graph, an in-process SQLite database behind the query function (the
// data server's side of the connection, with its own alias check), and the
// tables of the sheets asked for handed back.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphDocument.h"
#include "engine/RecipeCodeCases.h"
#include "client/SQLHelper.h"
#include "sheets/tiles/EngineHost.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;
const std::string Q = "\"";

// A published document whose data graph holds the sheets: a live sheet with
// its CONNECT and statement, cross-link sheets with their steps.
class DocumentGraph {
public:
    int32_t Live(const std::string& name, const std::string& alias, const std::string& database,
                 const std::vector<std::string>& statement)
    {
        graph.AddNode(name, 0, GGNode::Live, "");
        const int32_t sheet = graph.NodeCount() - 1;
        Chain(sheet, {{"CONNECT", {alias, database, ""}}, {"SQL", statement}});
        return sheet;
    }
    int32_t CrossLink(const std::string& name, int32_t source,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& steps)
    {
        graph.AddNode(name, source, GGNode::CrossLink, "");
        const int32_t sheet = graph.NodeCount() - 1;
        Chain(sheet, steps);
        return sheet;
    }
    std::string Bytes() const
    {
        ByteStream root;
        root.AddString("Tab", "Board");
        root.AddStream("Graph", graph.ToByteStream());
        std::string bytes(root.GetStreamSize(), '\0');
        root.GetStream(bytes.data());
        return bytes;
    }

    GlobalGraph graph;

private:
    // Each step hangs below the one before, as the code scan writes them.
    void Chain(int32_t parent, const std::vector<std::pair<std::string, std::vector<std::string>>>& steps)
    {
        for (const auto& [op, args] : steps) {
            graph.AddNode(">Op", parent, GGNode::Operation, op);
            parent = graph.NodeCount() - 1;
            graph.Nodes[size_t(parent)].Args = args;
        }
    }
};

Rows TableRows(const ImplDF::DocumentTable& result)
{
    MiniFrad table;
    if (!table.Load(const_cast<ByteStream*>(&result.Table), true))
        return {{"<no table>"}};
    return tarvo::test::TableTexts(table);
}

class DocumentPipeline : public ::testing::Test {
protected:
    std::map<std::string, ImplDF::DocumentTable> Run(const std::string& document, const std::vector<std::string>& sheets,
                                                     ImplDF::RunWidgetFunction widgets = {})
    {
        ImplDF::DocumentRun run;
        run.Widgets = std::move(widgets);
        run.Document = document;
        run.Sheets = sheets;
        run.Folder = folder;
        run.Query = [this](const ImplDF::LiveQuery& query, ByteStream& reply, std::string& error) {
            return tables.Query(query, reply, error);
        };
        tarvo::test::StdoutCapture quiet;
        return ImplDF::RunDocumentSheets(run);
    }

    tarvo::test::SqliteTables tables;
    fs::path folder = tarvo::test::ScratchDir("document_pipeline");
};

// Each row: a pipeline below the live sheet, and the rows its sheet gets.
TEST_F(DocumentPipeline, TheSheetsPipelinesRunOnTheQueriedTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> statement;
        std::vector<std::pair<std::string, std::vector<std::string>>> steps;
        std::vector<std::string> columns;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"a whole table, no steps", SQLDetails::WholeTableParts("Sales"),
         {{"CROSSLINK", {Q + "Live" + Q}}},
         {"Region", "Year", "Amount"},
         {{"North", "2024", "10"}, {"South", "2024", "5"}, {"North", "2025", "7"}, {"East", "2024", "100"},
          {"South", "2025", "8"}}},
        {"columns, a filter and a sort", SQLDetails::WholeTableParts("Sales"),
         {{"CROSSLINK", {Q + "Live" + Q, "0", "2"}}, {"FILTER", {"1", Q + "<50" + Q}}, {"SORT", {"0"}}},
         {"Region", "Amount"},
         {{"North", "10"}, {"North", "7"}, {"South", "5"}, {"South", "8"}}},
        {"the statement's own filter, then a descending sort", {"SELECT Region, Amount FROM Sales WHERE Year = 2024"},
         {{"CROSSLINK", {Q + "Live" + Q}}, {"SORTDESCENDING", {"1"}}},
         {"Region", "Amount"},
         {{"East", "100"}, {"North", "10"}, {"South", "5"}}},
        {"a computed column", {"SELECT Region, Amount FROM Sales WHERE Amount < 50"},
         {{"CROSSLINK", {Q + "Live" + Q}}, {"ADDCOLUMN", {"Twice", "B1*2", "INT"}}},
         {"Region", "Amount", "Twice"},
         {{"North", "10", "20"}, {"South", "5", "10"}, {"North", "7", "14"}, {"South", "8", "16"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentGraph document;
        const int32_t live = document.Live("Live", "Shop", "Main", c.statement);
        document.CrossLink("Out", live, c.steps);
        const auto results = Run(document.Bytes(), {"Out"});
        ASSERT_EQ(results.count("Out"), 1u);
        const ImplDF::DocumentTable& out = results.at("Out");
        ASSERT_TRUE(out.Ok) << out.Error;
        EXPECT_EQ(out.ColNames, c.columns);
        EXPECT_EQ(out.NbRows, int64_t(c.rows.size()));
        EXPECT_EQ(TableRows(out), c.rows);
    }
}

// A sheet below a sheet below the live sheet, the live sheet itself and a
// sibling asked for together: the live sheet is queried once, each gets its
// own table.
TEST_F(DocumentPipeline, SheetsOfOneLiveSheetShareItsOneQuery)
{
    DocumentGraph document;
    const int32_t live = document.Live("Live", "Shop", "Main", {"SELECT Region, Amount FROM Sales"});
    const int32_t small = document.CrossLink("Small", live, {{"CROSSLINK", {Q + "Live" + Q}}, {"FILTER", {"1", Q + "<9" + Q}}});
    document.CrossLink("Sorted", small, {{"CROSSLINK", {Q + "Small" + Q}}, {"SORT", {"1"}}});
    document.CrossLink("North", live, {{"CROSSLINK", {Q + "Live" + Q}}, {"FILTER", {"0", Q + "North" + Q}}});

    const auto results = Run(document.Bytes(), {"Sorted", "Live", "North"});
    EXPECT_EQ(tables.queries, 1);
    ASSERT_TRUE(results.at("Sorted").Ok) << results.at("Sorted").Error;
    EXPECT_EQ(TableRows(results.at("Sorted")), (Rows{{"South", "5"}, {"North", "7"}, {"South", "8"}}));
    ASSERT_TRUE(results.at("Live").Ok) << results.at("Live").Error;
    EXPECT_EQ(results.at("Live").NbRows, 5);
    ASSERT_TRUE(results.at("North").Ok) << results.at("North").Error;
    EXPECT_EQ(TableRows(results.at("North")), (Rows{{"North", "10"}, {"North", "7"}}));
    EXPECT_EQ(results.count("Small"), 0u) << "only the sheets asked for are handed back";
}

// A step's WIDGET reads the values the run was given, by the widget's fixed
// name or by one each row gives; a widget the run has no value of, or a run
// given none, leaves WIDGET its error value.
TEST_F(DocumentPipeline, AStepsWidgetReadsTheValuesTheRunWasGiven)
{
    const ImplDF::RunWidgetFunction levels = [](const std::string& dashboard, const std::string& widget,
                                                std::string& text) {
        const std::map<std::string, std::string> values = {{"Level", "3"}, {"North", "1"}, {"South", "2.5"}};
        const auto it = values.find(widget);
        if (dashboard != "Dash" || it == values.end())
            return false;
        text = it->second;
        return true;
    };
    struct Case {
        const char* name;
        std::string formula; // of the column W
        bool given;          // the run gets levels
        std::vector<std::string> w;
    };
    const Case cases[] = {
        {"a fixed widget", "WIDGET(\"Dash\",\"Level\")*B1", true, {"30", "15", "21", "24"}},
        {"a widget each row names", "WIDGET(\"Dash\",A1)*2", true, {"2", "5", "2", "5"}},
        {"a widget without a value", "WIDGET(\"Dash\",\"Other\")", true, {"#VALUE!", "#VALUE!", "#VALUE!", "#VALUE!"}},
        {"a run given no values", "WIDGET(\"Dash\",\"Level\")*B1", false, {"#VALUE!", "#VALUE!", "#VALUE!", "#VALUE!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentGraph document;
        const int32_t live = document.Live("Live", "Shop", "Main", {"SELECT Region, Amount FROM Sales WHERE Amount < 50"});
        document.CrossLink("Out", live, {{"CROSSLINK", {Q + "Live" + Q}}, {"ADDCOLUMN", {"W", c.formula, "DOUBLE"}}});
        const auto results = Run(document.Bytes(), {"Out"}, c.given ? levels : ImplDF::RunWidgetFunction());
        ASSERT_TRUE(results.at("Out").Ok) << results.at("Out").Error;
        std::vector<std::string> w;
        for (const std::vector<std::string>& row : TableRows(results.at("Out")))
            w.push_back(row.size() == 3 ? row[2] : "<no W>");
        EXPECT_EQ(w, c.w);
    }
}

// What goes wrong reaches the sheet asked for as a reason; nothing else is
// touched, and the process's engine state is as it was.
TEST_F(DocumentPipeline, FailuresAreSaidPerSheetAndTheProcessStateIsRestored)
{
    DocumentGraph good;
    const int32_t live = good.Live("Live", "Shop", "Main", {"SELECT Region FROM Sales"});
    good.CrossLink("Out", live, {{"CROSSLINK", {Q + "Live" + Q}}});
    DocumentGraph badSql;
    const int32_t badLive = badSql.Live("Live", "Shop", "Main", {"SELECT Missing FROM Nowhere"});
    badSql.CrossLink("Out", badLive, {{"CROSSLINK", {Q + "Live" + Q}}});
    DocumentGraph otherDatabase;
    const int32_t otherLive = otherDatabase.Live("Live", "Elsewhere", "Main", SQLDetails::WholeTableParts("Sales"));
    otherDatabase.CrossLink("Out", otherLive, {{"CROSSLINK", {Q + "Live" + Q}}});
    DocumentGraph badStep;
    const int32_t stepLive = badStep.Live("Live", "Shop", "Main", SQLDetails::WholeTableParts("Sales"));
    badStep.CrossLink("Out", stepLive, {{"CROSSLINK", {Q + "Missing" + Q}}});
    DocumentGraph pathName;
    const int32_t pathLive = pathName.Live("../Live", "Shop", "Main", SQLDetails::WholeTableParts("Sales"));
    pathName.CrossLink("Out", pathLive, {{"CROSSLINK", {Q + "../Live" + Q}}});
    DocumentGraph noLive;
    noLive.CrossLink("Out", 0, {{"CROSSLINK", {Q + "Stored" + Q}}});
    ByteStream noGraph;
    noGraph.AddString("Tab", "Board");
    std::string noGraphBytes(noGraph.GetStreamSize(), '\0');
    noGraph.GetStream(noGraphBytes.data());

    struct Case {
        const char* name;
        std::string document;
        std::string sheet;
        std::vector<std::string> reasons; // each must be in the error
    };
    const std::vector<Case> cases = {
        {"a statement the database refuses", badSql.Bytes(), "Out", {"The query of \"Live\" failed", "no such"}},
        {"a database the server does not hold", otherDatabase.Bytes(), "Out", {"no database Elsewhere/Main"}},
        {"a step whose source is missing", badStep.Bytes(), "Out", {"The steps of \"Out\" failed"}},
        {"a sheet name with a path", pathName.Bytes(), "Out", {"no plain sheet name"}},
        {"a sheet fed by no live sheet", noLive.Bytes(), "Out", {"from no live sheet"}},
        {"a sheet the document does not carry", good.Bytes(), "Absent", {"holds no sheet \"Absent\""}},
        {"bytes that are no document", "not a document", "Out", {"does not read"}},
        {"a document without a data graph", noGraphBytes, "Out", {"no data graph"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto results = Run(c.document, {c.sheet});
        ASSERT_EQ(results.count(c.sheet), 1u);
        const ImplDF::DocumentTable& table = results.at(c.sheet);
        EXPECT_FALSE(table.Ok);
        for (const std::string& reason : c.reasons)
            EXPECT_NE(table.Error.find(reason), std::string::npos) << table.Error;
        EXPECT_TRUE(Blocks::Engine().DataFolder().empty()) << "the no-project host is back";
        EXPECT_EQ(TPOOL, nullptr);
        EXPECT_EQ(DataGraph(), nullptr);
        EXPECT_EQ(ImplDF::InstalledLiveQuerySender(), nullptr);
    }
    EXPECT_FALSE(fs::exists(folder.parent_path() / "Live.cTile")) << "nothing is written outside the folder";

    // The good document after the failures still runs.
    const auto results = Run(good.Bytes(), {"Out"});
    ASSERT_TRUE(results.at("Out").Ok) << results.at("Out").Error;
    EXPECT_EQ(results.at("Out").NbRows, 5);
}

// Evaluations from several threads run at once: each waits in its query
// until the other is in its own, and each gets its own sheets' tables. The
// engine state the program installs for its window (host, data graph, live
// sheets' connection, pool) is neither used nor replaced meanwhile.
TEST_F(DocumentPipeline, EvaluationsFromSeveralThreadsRunAtOnce)
{
    fs::create_directories(folder / "program");
    Blocks::FolderHost programHost(folder / "program");
    Blocks::InstallEngineHost(&programHost);
    GlobalGraph programGraph;
    const int32_t programNodes = programGraph.NodeCount();
    SetDataGraph(&programGraph);
    tarvo::test::SqliteTables programTables;
    tarvo::test::SqliteSender programSender(programTables);
    ImplDF::InstallLiveQuerySender(&programSender);
    ch_ThreadPool programPool(1);
    SetTPOOL(&programPool);
    // Whatever ends the test, the next one finds nothing installed.
    struct Uninstall {
        ~Uninstall()
        {
            SetTPOOL(nullptr);
            ImplDF::InstallLiveQuerySender(nullptr);
            SetDataGraph(nullptr);
            Blocks::InstallEngineHost(nullptr);
        }
    } uninstall;

    DocumentGraph north;
    north.CrossLink("Out", north.Live("Live", "Shop", "Main", {"SELECT Region FROM Sales"}),
                    {{"CROSSLINK", {Q + "Live" + Q}}, {"FILTER", {"0", Q + "North" + Q}}});
    DocumentGraph south;
    south.CrossLink("Out", south.Live("Live", "Shop", "Main", {"SELECT Region FROM Sales"}),
                    {{"CROSSLINK", {Q + "Live" + Q}}, {"FILTER", {"0", Q + "South" + Q}}});
    const std::string documents[2] = {north.Bytes(), south.Bytes()};
    constexpr int kRounds = 3;
    std::map<std::string, ImplDF::DocumentTable> results[2][kRounds];
    // Round r of both threads meets in their queries; a round that waited in
    // vain ran in turns.
    std::mutex meetLock, queryLock;
    std::condition_variable meet;
    int arrived[kRounds] = {};
    int metInVain = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                ImplDF::DocumentRun run;
                run.Document = documents[t];
                run.Sheets = {"Out"};
                run.Folder = folder / ("thread" + std::to_string(t));
                run.Query = [&, round](const ImplDF::LiveQuery& query, ByteStream& reply, std::string& error) {
                    {
                        std::unique_lock<std::mutex> lock(meetLock);
                        ++arrived[round];
                        meet.notify_all();
                        if (!meet.wait_for(lock, std::chrono::seconds(10), [&] { return arrived[round] >= 2; }))
                            ++metInVain;
                    }
                    std::lock_guard<std::mutex> one(queryLock);
                    return tables.Query(query, reply, error);
                };
                results[t][round] = ImplDF::RunDocumentSheets(run);
            }
        });
    {
        tarvo::test::StdoutCapture quiet;
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(metInVain, 0) << "the evaluations took turns";
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(results[0][round]["Out"].Ok) << results[0][round]["Out"].Error;
        ASSERT_TRUE(results[1][round]["Out"].Ok) << results[1][round]["Out"].Error;
        EXPECT_EQ(TableRows(results[0][round]["Out"]), (Rows{{"North"}, {"North"}}));
        EXPECT_EQ(TableRows(results[1][round]["Out"]), (Rows{{"South"}, {"South"}}));
    }
    EXPECT_EQ(tables.queries, 2 * kRounds);
    // The program's side is as it was, and none of it was used.
    EXPECT_EQ(TPOOL, &programPool);
    EXPECT_EQ(DataGraph(), &programGraph);
    EXPECT_EQ(programGraph.NodeCount(), programNodes);
    EXPECT_EQ(ImplDF::InstalledLiveQuerySender(), &programSender);
    EXPECT_EQ(programTables.queries, 0);
    EXPECT_EQ(&Blocks::Engine(), &programHost);
    EXPECT_TRUE(fs::is_empty(folder / "program")) << "nothing was written to the program's folder";
}

} // namespace
