// What a new widget value costs tarvo-server on a dashboard over a table of
// TARVO_BENCH_ROWS rows (1,000,000 by default): a session posts a slider
// value no session posted before and reads the card over the pipeline that
// reads the slider (a cross-link of the live table filtered by it), through
// the real listener with the engine's evaluator. Its floor, in the same run:
// the window's run of the same graph over the same table for the same value
// (the data graph's run off the calling thread on a pool of every processor
// but one, the table already the sheet's, as tarvo_graphruns_bench runs it).
// Aim: at most 1.5x. Then 30 sessions post 30 distinct new values at once,
// each timed to its card; their floor is 30 times one alone spread over the
// server's evaluation threads. Aim: every one within 3x.
#include "dataserver/serve/WebTestSupport.h"

#include "core/system/UsableCpus.h"
#include "core/system/ch_ThreadPool.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataserver/publish/WebEvaluation.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"
#include "client/SQLHelper.h"
#include "server/GGNode.h"
#include "serverengine/EngineEvaluator.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace move_cost_bench {

namespace fs = std::filesystem;
using namespace dstest::web;
using Clock = std::chrono::steady_clock;

constexpr int kAtOnce = 30;
// The slider's values: a move's value is new to every kept answer.
constexpr int64_t kLevels = 100000;

int64_t BenchRows()
{
    const char* text = std::getenv("TARVO_BENCH_ROWS");
    const long long n = text ? std::atoll(text) : 0;
    return n > 0 ? n : 1'000'000;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

fs::path Scratch(const std::string& name)
{
    const fs::path p = fs::temp_directory_path() / ("tarvo-movecost-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Row r: Level r % kLevels, a region, Amount r % 1000.
MiniFrad SalesTable(const std::string& folder)
{
    const int64_t n = BenchRows();
    const char* regions[] = {"North", "South", "East", "West", "Centre", "Coast", "Hills", "Lakes"};
    std::vector<std::vector<std::string>> rows(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        rows[size_t(i)] = {std::to_string(i % kLevels), regions[i % 8], std::to_string(i % 1000)};
    MiniFrad table = MiniFrad::GenMiniFrad("Sales", {TypeBigInt, TypeText, TypeBigInt}, rows, {"Level", "Region", "Amount"});
    if (folder.empty())
        return table;
    return table.GenerateCopy("Sales", folder);
}

// The sum of Amount over the rows below level: what the card shows.
int64_t CardSum(int64_t level)
{
    static const int64_t rows = BenchRows();
    int64_t sum = 0;
    for (int64_t block = 0; block < rows; block += kLevels)
        for (int64_t i = block; i < std::min(rows, block + level); ++i)
            sum += i % 1000;
    return sum;
}

const std::string kFilter = "A1<WIDGET(\"Board\",\"Pane_S\")";

// "Out": the rows of Sales below the slider, by the window's own steps.
void OutSteps(GlobalGraph& graph, int32_t source)
{
    const std::string Q = "\"";
    graph.AddNode("Out", source, GGNode::CrossLink, "");
    int32_t at = int32_t(graph.Nodes.size()) - 1;
    const auto step = [&](const std::string& op, std::vector<std::string> args) {
        graph.AddNode(">Op", at, GGNode::Operation, op);
        at = int32_t(graph.Nodes.size()) - 1;
        graph.Nodes[size_t(at)].Args = std::move(args);
    };
    step("CROSSLINK", {Q + "Sales" + Q});
    step("FILTERIF", {kFilter});
}

// The published dashboard: the slider, the card over Out and the table of Out.
std::string BoardDocument()
{
    GlobalGraph graph;
    graph.AddNode("Sales", 0, GGNode::Live, "");
    const int32_t live = int32_t(graph.Nodes.size()) - 1;
    graph.AddNode(">Op", live, GGNode::Operation, "CONNECT");
    graph.Nodes.back().Args = {"tarvo", "main", "Sales"};
    graph.AddNode(">Op", int32_t(graph.Nodes.size()) - 1, GGNode::Operation, "SQL");
    graph.Nodes.back().Args = SQLDetails::WholeTableParts("Sales");
    OutSteps(graph, live);

    ByteStream settings;
    settings.AddString("Type", "Slider");
    settings.AddString("Label", "Level");
    settings.AddStringVector2D("Grid", {{"0"}, {"50"}, {"0"}, {std::to_string(kLevels)}});
    ByteStream slider = Pane("Pane_S", "200", "*", "", 0, "Widget");
    slider.AddStream("Stream", settings);
    ByteStream card = Pane("Card", "*", "*", "", 0, "Calc", "", "Total\x13" "B");
    card.AddString("Equation", "=SUM(Out!C:C)\x13" "S20\x13" "0");
    ByteStream frame;
    frame.AddDouble("RowHeight", 22.0);
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("Out", std::move(frame));
    return DocumentWithGraph(Streams(Pane("Dashboard", "1200", "800", "x", -1), std::move(slider), std::move(card),
                                     Pane("Pane_T", "*", "*", "", 0, "DataFrame", "Out")),
                             graph.ToByteStream(), std::move(sheets));
}

// The window's run: the graph of the same steps over Sales held as the
// project's sheet, run off the calling thread on a pool of every processor
// but the frame thread's.
struct WindowRun {
    fs::path folder = Scratch("window");
    Blocks::FolderHost host{folder};
    GlobalGraph graph;
    std::unique_ptr<ch_ThreadPool> pool;
    long slider = 0;

    WindowRun()
    {
        host.Add("Sales", "");
        host.Add("Out", "|Crosslink");
        MiniFrad sales = SalesTable(folder.string());
        sales.WriteToConfig(host.DataSheet("Sales"));
        graph.AddNode("Sales", 0, GGNode::Dataframe, "");
        OutSteps(graph, int32_t(graph.Nodes.size()) - 1);
        graph.RunsOffThread = true;
        graph.ReadWidget = [this](const std::string&, const std::string&, long& whole, double&, std::string& text,
                                  int& kind) {
            whole = slider;
            text = std::to_string(slider);
            kind = 20;
            return true;
        };
        const unsigned hardware = std::max(2u, UsableCpus());
        pool = std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(std::min(hardware - 1, 64u)),
                                               [this](const std::function<void()>& serve) {
                                                   Blocks::ScopedEngineHost scope(&host);
                                                   ScopedDataGraph graphScope(&graph, nullptr);
                                                   serve();
                                               });
    }
    ~WindowRun()
    {
        pool->ExecMainQueue();
        pool.reset();
        fs::remove_all(folder);
    }

    // The run's time, or below 0 when Out does not hold the rows below level.
    double Run(long level)
    {
        Blocks::ScopedEngineHost scope(&host);
        ScopedDataGraph graphScope(&graph, nullptr);
        ScopedTPOOL poolScope(pool.get());
        slider = level;
        const Clock::time_point begin = Clock::now();
        graph.EvalNodeByName("Out");
        while (graph.Evaluating.load()) {
            pool->ExecMainQueue();
            while (pool->GetMsgCount() > 0)
                pool->GetNextMsg();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pool->ExecMainQueue();
        const double ms = Ms(Clock::now() - begin);
        const Blocks::DataSConfig* out = host.DataSheet("Out");
        const int64_t expected = BenchRows() / kLevels * level + std::min<int64_t>(BenchRows() % kLevels, level);
        return out && int64_t(out->NbRows) == expected ? ms : -1.0;
    }
};

// The server with the evaluator, the dashboard and kAtOnce + 1 sessions.
struct Served {
    fs::path folder = Scratch("store");
    DataServer::SqliteStore store;
    std::unique_ptr<ServerEngine::EngineEvaluator> evaluator;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<DataServer::Listener> listener;
    std::thread serving;
    std::vector<std::string> cookies;
    std::string error;

    Served()
    {
        if (!store.Open(folder, error) || !store.AddGroup("main", error) ||
            !store.WriteTable("main", "Sales", SalesTable({}), true, error) ||
            !store.PutDashboard("main", "Board", BoardDocument(), {}, error))
            return;
        DataServer::UserRecord user;
        user.name = "viewer";
        user.email = "viewer@example.org";
        user.passwordHash = DataServer::HashPassword("viewer-pw");
        user.groups = {"main"};
        if (!store.SaveUser(user, error))
            return;
        evaluator = std::make_unique<ServerEngine::EngineEvaluator>(folder / "evaluations");
        DataServer::InstallDocumentEvaluator(evaluator.get());
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        DataServer::ListenerSettings listening;
        listening.port = 0;
        listening.maxConnections = 1024;
        listener = std::make_unique<DataServer::Listener>(*core, listening);
        if (!listener->Start(error))
            return;
        serving = std::thread([this] { listener->Run(false); });
        for (int i = 0; i <= kAtOnce; ++i) {
            cookies.push_back(SessionCookie(
                Http(listener->Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}}))));
            if (cookies.back().empty()) {
                error = "a sign-in failed";
                return;
            }
        }
    }
    ~Served()
    {
        if (listener) {
            listener->Stop();
            if (serving.joinable())
                serving.join();
        }
        listener.reset();
        core.reset();
        DataServer::InstallDocumentEvaluator(nullptr);
        evaluator.reset();
        fs::remove_all(folder);
    }
    bool Ready() const { return listener && cookies.size() == size_t(kAtOnce + 1); }

    // One move of the session: its value posted, then its card read. The
    // time to the card, below 0 when the card does not show its sum.
    double Move(size_t session, int64_t level)
    {
        const uint16_t port = listener->Port();
        const Clock::time_point begin = Clock::now();
        if (Http(port, "POST", "/web/api/widget/main/Board", cookies[session],
                 Form({{"pane", "Pane_S"}, {"value", std::to_string(level)}}))
                .status != 200)
            return -1.0;
        const HttpAnswer card = Http(port, "GET", "/web/api/card/main/Board/2", cookies[session]);
        const double ms = Ms(Clock::now() - begin);
        const std::string want = "\"value\":\"" + std::to_string(CardSum(level)) + "\"";
        if (card.status != 200 || card.body.find(want) == std::string::npos) {
            error = "the card of " + std::to_string(level) + " answered " + std::to_string(card.status) + " " +
                    card.body.substr(0, 300);
            return -1.0;
        }
        return ms;
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_NewWidgetValueBesideTheWindowsRun(benchmark::State& state)
{
    static Served served;
    static WindowRun window;
    if (!served.Ready()) {
        state.SkipWithError(("the server did not start: " + served.error).c_str());
        return;
    }
    int64_t level = 1000;
    // The first move reads the table from the store; the moves after it
    // find it kept.
    if (served.Move(0, ++level) < 0 || window.Run(long(level)) < 0) {
        state.SkipWithError(("the first move failed: " + served.error).c_str());
        return;
    }
    std::vector<double> server, floor, crowdWorst, crowdFloor;
    const double threads = double(DataServer::EvaluationQueue::DefaultThreads());
    for (auto _ : state) {
        // One new value alone, and the window's run of it.
        level += 997;
        const double one = served.Move(0, level);
        const double windowMs = window.Run(long(level));
        if (one < 0 || windowMs < 0) {
            state.SkipWithError(one < 0 ? served.error.c_str() : "the window's run left other rows");
            return;
        }
        server.push_back(one);
        floor.push_back(windowMs);
        // Thirty new values at once, one session each.
        std::vector<double> took(kAtOnce, 0.0);
        std::vector<std::thread> sessions;
        for (int s = 0; s < kAtOnce; ++s)
            sessions.emplace_back([&, s] { took[size_t(s)] = served.Move(size_t(s + 1), level + 1 + s * 31); });
        for (std::thread& t : sessions)
            t.join();
        level += kAtOnce * 31 + 1;
        if (*std::min_element(took.begin(), took.end()) < 0) {
            state.SkipWithError(served.error.c_str());
            return;
        }
        crowdWorst.push_back(*std::max_element(took.begin(), took.end()));
        crowdFloor.push_back(kAtOnce * one / threads);
        state.SetIterationTime(one / 1000.0);
    }
    const double oneMs = Median(server), floorMs = Median(floor);
    state.counters["rows"] = double(BenchRows());
    state.counters["move_ms"] = oneMs;
    state.counters["window_run_ms"] = floorMs;
    state.counters["move_ratio"] = floorMs > 0 ? oneMs / floorMs : 0.0;
    state.counters["move_aim"] = 1.5;
    state.counters["evaluation_threads"] = threads;
    state.counters["crowd_worst_ms"] = Median(crowdWorst);
    state.counters["crowd_floor_ms"] = Median(crowdFloor);
    state.counters["crowd_ratio"] = Median(crowdFloor) > 0 ? Median(crowdWorst) / Median(crowdFloor) : 0.0;
    state.counters["crowd_aim"] = 3.0;
    state.counters["table_fetches"] = double(served.evaluator->Tables().Fetches());
}
BENCHMARK(BM_NewWidgetValueBesideTheWindowsRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace move_cost_bench
