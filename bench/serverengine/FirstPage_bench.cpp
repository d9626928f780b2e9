// The first drawn page of a published 12-pane dashboard over a table of
// TARVO_BENCH_ROWS rows (1,000,000 by default), through the real listener:
// the dashboard's model and its twelve panes asked for at once, as the page
// asks, until the last answer is in. Beside it, in the same run, the engine's
// own evaluation of the same document with no web around it (the pipelines
// over the rows, the worksheet areas' formulas over the table, each chart's
// series and each table's first page), the work the program does for the
// document. The aim is a first page within 1.5x of that.
// Panes: four charts of pipeline sheets (a cross-link with a filter and a
// sort each), four charts of the live table, two worksheet areas whose
// formulas sum and average the table, two tables of pipeline sheets.
#include "dataserver/serve/WebTestSupport.h"

#include "core/system/LogManager.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/store/SqliteStore.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/serve/WebRoutes.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/eval/DashEvalSeams.h"
#include "server/GGNode.h"
#include "client/SQLHelper.h"
#include "serverengine/EngineEvaluator.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/TileCache.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dstest::web;

// An unset variable, text without leading digits, zero and negative numbers all give the default,
// since atoll returns 0 for "abc"; "5000" gives 5000.
int64_t BenchRows()
{
    const char* text = std::getenv("TARVO_BENCH_ROWS");
    const long long n = text ? std::atoll(text) : 0;
    return n > 0 ? n : 1'000'000;
}

// The process id keeps two runs at the same time apart. A name used again starts from an empty
// folder, as "authored" does for each document built.
fs::path Scratch(const std::string& name)
{
    const fs::path p = fs::temp_directory_path() / ("tarvo-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Answers the evaluation loop's questions about sheets while AreaGraph enters its formulas. Sales
// is the one name with a data sheet behind it; W1 and W2 get null from DataSheet and 0 from
// TabType.
class AuthorEnvironment : public DASHEVAL::EvalEnvironment {
public:
    Blocks::DataSConfig sales{"Sales", "Sheets_Dataframe/Sales.cTile"};
    Blocks::DataSConfig* DataSheet(const std::string& name) override { return name == "Sales" ? &sales : nullptr; }
    int TabType(const std::string& name) override { return name == "Sales" ? 1 : (name.empty() ? -1 : 0); }
    std::string DataFolder() override { return {}; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }
};

// The worksheets W1 and W2, A1:B2 each, of formulas over the table.
ByteStream AreaGraph()
{
    AuthorEnvironment environment;
    Blocks::TileCache tiles(Scratch("authored").string());
    // Formula i goes to position (i % 2, i / 2), so 0 to 3 land on (0,0), (1,0), (0,1) and (1,1),
    // and AddToEval below must name the same pairs. The literals are split after \x13 because a
    // hex escape takes in every hex digit that follows it, and the A of "A1/B1" is one.
    const char* formulas[] = {"\x13" "SUM(Sales!B:B)", "\x13" "AVERAGE(Sales!C:C)", "\x13" "MAX(Sales!B:B)",
                              "\x13" "A1/B1"};
    // The loop is handed pointers to environment and tiles, so both are declared before it and
    // outlive it.
    DASHEVAL::DashEvalLoop loop(&environment);
    loop.tiles = &tiles;
    for (const char* sheet : {"W1", "W2"}) {
        tiles.Connect(sheet, 40, 200);
        for (int i = 0; i < 4; ++i)
            tiles.SetCell(sheet, i % 2, i / 2, formulas[i]);
    }
    loop.SetupEval("", true);
    for (const char* sheet : {"W1", "W2"})
        for (int i = 0; i < 4; ++i)
            loop.AddToEval(DASHEVAL::CellKey{sheet, long(i % 2), long(i / 2)});
    ByteStream dag;
    loop.AddToByteStream(dag);
    return dag;
}

std::string BoardDocument(const std::string& tab)
{
    const std::string Q = "\"";
    GlobalGraph graph;
    graph.AddNode("Sales", 0, GGNode::Live, "");
    // A new node is taken to be the last one in Nodes, so its index is read right after AddNode
    // and serves as the parent of what follows.
    const int32_t live = int32_t(graph.Nodes.size()) - 1;
    // Hangs each step under the one before it: CONNECT goes under Sales and SQL under CONNECT.
    // parent is the lambda's own copy, so the caller's index stays as it was.
    const auto chain = [&](int32_t parent, const std::vector<std::pair<std::string, std::vector<std::string>>>& steps) {
        for (const auto& [op, args] : steps) {
            graph.AddNode(">Op", parent, GGNode::Operation, op);
            parent = int32_t(graph.Nodes.size()) - 1;
            graph.Nodes[size_t(parent)].Args = args;
        }
    };
    // The names must match what Served stores, the table Sales in the group main, and the "tarvo"
    // and "main" that EngineAlone passes.
    chain(live, {{"CONNECT", {"tarvo", "main", "Sales"}}, {"SQL", SQLDetails::WholeTableParts("Sales")}});
    // Amount runs evenly from 0.5 to 999.5, so these limits on it keep 100, 300, 100 and 500 of
    // every 1000 rows.
    const char* limits[] = {"<100", "<300", ">900", ">500"};
    for (int i = 0; i < 4; ++i) {
        // Each Small sheet hangs under the Sales node itself, not under its SQL step, and starts a
        // chain of its own.
        graph.AddNode("Small" + std::to_string(i), live, GGNode::CrossLink, "");
        chain(int32_t(graph.Nodes.size()) - 1,
              {{"CROSSLINK", {Q + "Sales" + Q, "0", "1"}}, {"FILTER", {"1", Q + limits[i] + Q}}, {"SORT", {"1"}}});
    }

    // The panes form a tree by position in this vector: the number given to Pane is the parent's
    // index, -1 for the root. Row0 at 1 takes the pipeline charts, Row1 at 2 the live charts, and
    // Row2 at 3 the areas and tables. FirstPage asks for panes by these positions, so adding or
    // moving one changes its addresses too.
    std::vector<ByteStream> panes;
    panes.push_back(Pane("Dashboard", "1200", "900", "y", -1));
    for (int row = 0; row < 3; ++row)
        panes.push_back(Pane("Row" + std::to_string(row), "*", "*", "x", 0));
    std::vector<std::pair<std::string, ByteStream>> sheets;
    for (int i = 0; i < 4; ++i) {
        BarChartData bar;
        bar.Values = "=Small" + std::to_string(i) + "!B:B";
        bar.Labels = "=Small" + std::to_string(i) + "!A:A";
        sheets.emplace_back("PipeC" + std::to_string(i),
                            ChartEntry("Bar", ChartBase("Bar", "Piped"), std::vector<BarChartData>{bar}, BarChartFormat()));
        panes.push_back(Pane("P" + std::to_string(i), "*", "*", "", 1, "Bar", "PipeC" + std::to_string(i)));
    }
    for (int i = 0; i < 4; ++i) {
        LinePlotData line;
        // Even charts draw Amount (column B) and odd ones Units (column C), so the four live
        // charts read two different value columns.
        line.Values = i % 2 ? "=Sales!C:C" : "=Sales!B:B";
        line.Labels = "=Sales!A:A";
        sheets.emplace_back("LiveC" + std::to_string(i), ChartEntry("LinePlot", ChartBase("LinePlot", "Live"),
                                                                    std::vector<LinePlotData>{line}, LinePlotFormat()));
        panes.push_back(Pane("L" + std::to_string(i), "*", "*", "", 2, "Line", "LiveC" + std::to_string(i)));
    }
    for (const char* sheet : {"W1", "W2"}) {
        ByteStream area;
        // The area has to cover the two by two cells that AreaGraph fills, and DFList names the
        // table their formulas read.
        area.AddInt64Vector("SetArea", {0, 0, 1, 1});
        area.AddStringVector("DFList", {"Sales"});
        sheets.emplace_back(sheet, std::move(area));
        panes.push_back(Pane(std::string("A") + sheet, "*", "*", "", 3, "SpreadSheet", sheet));
    }
    for (int i = 0; i < 2; ++i) {
        ByteStream frame;
        frame.AddDouble("RowHeight", 22.0);
        // The tables show Small0 and Small1, the same graph sheets that P0 and P1 chart, so they
        // bring no pipelines of their own.
        sheets.emplace_back("Small" + std::to_string(i), std::move(frame));
        panes.push_back(Pane("T" + std::to_string(i), "*", "*", "", 3, "DataFrame", "Small" + std::to_string(i)));
    }
    std::string bytes = DocumentBytes(std::move(panes), {}, std::move(sheets));
    // root reads from bytes, so bytes has to stay alive and unchanged until the copy is written
    // out.
    ByteStream root(true);
    root.LoadStream(bytes.data(), bytes.size());
    ByteStream copy(false);
    copy.AddString("Tab", tab);
    // Just these two parts are carried over. Tab, Graph and DAG are added by hand, which gives the
    // document this round's name, its pipelines and its worksheet formulas.
    for (const char* key : {"Data", "Sheets"}) {
        ByteStream sub;
        root.GetStream(key, sub);
        copy.AddStream(key, sub);
    }
    copy.AddStream("Graph", graph.ToByteStream());
    copy.AddStream("DAG", AreaGraph());
    std::string out(copy.GetStreamSize(), '\0');
    copy.GetStream(out.data());
    return out;
}

// A whole server in the process: a store in a scratch folder, a core built over the store, a
// listener built over the core, and a thread that runs the listener. Members are destroyed in
// reverse order of declaration, so the core goes before the store it was given.
struct Served {
    fs::path folder = Scratch("store");
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<DataServer::Listener> listener;
    std::thread serving;
    std::string cookie;
    std::unique_ptr<ServerEngine::EngineEvaluator> evaluator;

    Served()
    {
        std::string error;
        store.Open(folder, error);
        store.AddGroup("main", error);
        const int64_t n = BenchRows();
        const char* regions[] = {"North", "South", "East", "West", "Centre", "Coast", "Hills", "Lakes"};
        std::vector<std::vector<std::string>> rows(static_cast<size_t>(n));
        // Row 1 is South, 919.5, 1 and row 2 is East, 838.5, 2. As 7919 and 1000 share no factor,
        // any 1000 rows in a row hold each Amount once, which spreads the filters' matches evenly
        // over the table.
        for (int64_t i = 0; i < n; ++i)
            rows[size_t(i)] = {regions[i % 8], std::to_string((i * 7919) % 1000) + ".5", std::to_string(i % 97)};
        store.WriteTable("main", "Sales",
                         MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat, TypeBigInt}, rows, {"Region", "Amount", "Units"}),
                         true, error);
        DataServer::UserRecord user;
        user.name = "viewer";
        user.email = "viewer@example.org";
        user.passwordHash = DataServer::HashPassword("viewer-pw");
        user.groups = {"main"};
        store.SaveUser(user, error);
        evaluator = std::make_unique<ServerEngine::EngineEvaluator>(Scratch("evaluations"));
        // The evaluator is installed as a plain pointer while Served keeps the ownership, so it
        // must be uninstalled before the member is destroyed.
        DataServer::InstallDocumentEvaluator(evaluator.get());
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        DataServer::ListenerSettings listening;
        listening.port = 0; // any free port
        listener = std::make_unique<DataServer::Listener>(*core, listening);
        // With port 0 the real port is known once the listener has started, so Port() is asked
        // after this. The sign-in below also needs the serving thread, which answers it.
        listener->Start(error);
        serving = std::thread([this] { listener->Run(false); });
        // One sign-in serves the whole run: every later request sends this cookie.
        cookie = SessionCookie(
            Http(listener->Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}})));
    }
    ~Served()
    {
        // Stop lets Run return, without which the join would wait forever. The listener is
        // released after its thread has ended, and the evaluator is uninstalled last, when no
        // request can reach it.
        listener->Stop();
        serving.join();
        listener.reset();
        DataServer::InstallDocumentEvaluator(nullptr);
    }
};

Served& Server()
{
    // Built on the first call, so the table is generated and stored once and shared by all rounds,
    // outside their measured times.
    static Served served;
    return served;
}

// The page's requests of the first drawing: the model, then every pane at once.
bool FirstPage(Served& s, const std::string& name)
{
    const uint16_t port = s.listener->Port();
    // The model is fetched alone and must succeed before any pane is asked for, so its time adds
    // to the page's instead of overlapping it.
    if (Http(port, "GET", "/web/api/dash/main/" + name, s.cookie).status != 200)
        return false;
    std::vector<std::string> targets;
    for (int i = 0; i < 4; ++i) {
        // The last number is the pane's position in BoardDocument's list: 4 to 7 are the pipeline
        // charts, 8 to 11 the live charts, 12 and 13 the areas, 14 and 15 the tables.
        targets.push_back("/web/api/chart/main/" + name + "/" + std::to_string(4 + i));
        targets.push_back("/web/api/chart/main/" + name + "/" + std::to_string(8 + i));
    }
    targets.push_back("/web/api/area/main/" + name + "/12");
    targets.push_back("/web/api/area/main/" + name + "/13");
    targets.push_back("/web/api/rows/main/" + name + "/14?offset=0&count=100");
    targets.push_back("/web/api/rows/main/" + name + "/15?offset=0&count=100");
    // Sized before the threads start, so each thread writes its own element without a lock and
    // nothing moves under it. The results are read after all joins. The lambda copies i because
    // the loop goes on changing it.
    std::vector<int> status(targets.size());
    std::vector<std::thread> readers;
    for (size_t i = 0; i < targets.size(); ++i)
        readers.emplace_back([&, i] { status[i] = Http(port, "GET", targets[i], s.cookie).status; });
    for (std::thread& t : readers)
        t.join();
    for (int st : status)
        if (st != 200)
            return false;
    return true;
}

// The engine's evaluation of the document alone, and the panes' models.
bool EngineAlone(Served& s, const std::string& bytes)
{
    // Calls the evaluator and the pane writers directly on the document's bytes, with no request,
    // session or connection between. A document that cannot be read or evaluated ends it with
    // false.
    DataServer::DashboardDocument document;
    std::string error;
    if (!DataServer::ReadDashboardDocument(bytes, document, error))
        return false;
    DataServer::EvaluatedDocument evaluated;
    const DataServer::WidgetValues none;
    const DataServer::EvaluationInput input{document, bytes, s.store, "tarvo", "main", DataServer::QueryLimits(), none};
    if (!s.evaluator->Evaluate(input, evaluated, error))
        return false;
    // The live sheets are given a pointer to evaluated, which is declared earlier and so outlives
    // them.
    DataServer::LiveSheets sheets(s.store, document, "tarvo", "main", DataServer::QueryLimits(), &evaluated);
    size_t made = 0;
    for (const DataServer::DocumentPane& p : document.panes) {
        // A chart is known by its sheet's entry in charts, whatever the pane's type, so this test
        // comes first. A DataFrame pane counts only if its table was evaluated, which also makes
        // the at() call sure to find it. Its first 100 rows are the same page that FirstPage
        // requests. Panes that match no case add nothing.
        if (document.charts.count(p.sheet))
            made += DataServer::ChartPaneJson(document, p.sheet, sheets).size();
        else if (p.type == "SpreadSheet")
            made += DataServer::AreaPaneJson(document, p.sheet, evaluated).size();
        else if (p.type == "DataFrame" && evaluated.tables.count(p.sheet))
            made += DataServer::RowsPageJson(document, p.sheet, *evaluated.tables.at(p.sheet), 0, 100).size();
    }
    // The summed text lengths keep the compiler from dropping the work, and a sum of zero counts
    // as a failure.
    benchmark::DoNotOptimize(made);
    return made > 0;
}

void BM_FirstPageOf12Panes(benchmark::State& state)
{
    Served& s = Server();
    double engineSeconds = 0.0, pageSeconds = 0.0;
    int round = 0;
    for (auto _ : state) {
        // A new document each round: nothing is answered from what was kept.
        const std::string name = "Board" + std::to_string(++round);
        const std::string bytes = BoardDocument(name);
        std::string error;
        s.store.PutDashboard("main", name, bytes, {}, error);
        // The document is built and stored before the first clock reading, so neither time
        // includes it. t0 to t1 is the engine alone and t1 to t2 the page.
        const auto t0 = std::chrono::steady_clock::now();
        const bool alone = EngineAlone(s, bytes);
        const auto t1 = std::chrono::steady_clock::now();
        const bool page = FirstPage(s, name);
        const auto t2 = std::chrono::steady_clock::now();
        if (!alone || !page) {
            state.SkipWithError(alone ? "a pane of the first page was not answered" : "the engine's evaluation failed");
            break;
        }
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        pageSeconds += std::chrono::duration<double>(t2 - t1).count();
        // The page's time alone becomes the benchmark's time; the engine's goes into the counters.
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["rows"] = double(BenchRows());
    state.counters["engine_alone_ms"] = 1000.0 * engineSeconds / std::max(1, round);
    state.counters["first_page_ms"] = 1000.0 * pageSeconds / std::max(1, round);
    // The ratio is taken from the totals, not averaged over rounds: 2.0 s of engine and 3.0 s of
    // page give 1.5. The aim is printed beside it and fails nothing.
    state.counters["ratio"] = engineSeconds > 0 ? pageSeconds / engineSeconds : 0.0;
    state.counters["aim"] = 1.5;
}
BENCHMARK(BM_FirstPageOf12Panes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
