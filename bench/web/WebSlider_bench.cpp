// Browser sessions moving a dashboard's slider on tarvo-server: each session
// posts a value of its own and reads the worksheet area whose formula reads
// the slider (WIDGET), over real loopback HTTP to the server's own listener
// with the engine's evaluator installed. 50 sessions at once beside one
// session alone in the same run: requests per second of each, and their
// ratio. The evaluations run side by side on the server's evaluation
// threads, each session on its share of them, so the ratio says how far the
// sessions' evaluations overlap (evaluation_threads of them at most).
#include "dataserver/store/Accounts.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/store/SqliteStore.h"
#include "dataserver/publish/WebEvaluation.h"
#include "formula/loop/DashEvalLoop.h"
#include "serverengine/EngineEvaluator.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"
#include "dataserver/serve/WebTestSupport.h" // tests/: the HTTP client and the document builders

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace dstest::web;

// The program's recalculation graph as it had it at publishing: S a worksheet.
class SliderEnvironment : public DASHEVAL::EvalEnvironment {
public:
    Blocks::DataSConfig* DataSheet(const std::string&) override { return nullptr; }
    int TabType(const std::string& name) override { return name.empty() ? -1 : 0; }
    std::string DataFolder() override { return {}; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }
};

// A dashboard "Board": a slider (0 to 1,000,000 at 30) beside the area A1:A2 of S,
// A1 twice the slider and A2 A1 plus one.
std::string SliderDocument(const std::filesystem::path& scratch)
{
    ByteStream settings;
    settings.AddString("Type", "Slider");
    settings.AddString("Label", "Level");
    settings.AddStringVector2D("Grid", {{"0"}, {"30"}, {"0"}, {"1000000"}});
    ByteStream slider = Pane("Pane_S", "200", "*", "", 0, "Widget");
    slider.AddStream("Stream", settings);
    ByteStream area;
    area.AddFloat("FontSize", 12.0f);
    area.AddDoubleVector("RowHeights", {20.0, 20.0});
    area.AddDoubleVector("ColumnWidths", {80.0});
    area.AddInt64Vector("SetArea", {0, 0, 0, 1});
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("S", std::move(area));
    const std::string bytes = DocumentBytes(Streams(Pane("Dashboard", "800", "400", "x", -1), std::move(slider),
                                                    Pane("Pane_1", "*", "*", "", 0, "SpreadSheet", "S")),
                                            Streams(GraphNode("Root", -1, 0, "", {})), std::move(sheets));
    SliderEnvironment environment;
    Blocks::TileCache tiles(scratch.string());
    tiles.Connect("S", 200, 40);
    const auto formula = [](const std::string& text) {
        Blocks::CellParser::Parts parts;
        parts[Blocks::CellParser::FormulaPart] = text;
        return Blocks::CellParser::MakeCell(parts);
    };
    tiles.SetCell("S", 0, 0, formula("WIDGET(\"Board\",\"Pane_S\")*2"));
    tiles.SetCell("S", 0, 1, formula("A1+1"));
    DASHEVAL::DashEvalLoop loop(&environment);
    loop.tiles = &tiles;
    loop.SetupEval("", true);
    loop.AddToEval(DASHEVAL::CellKey{"S", 0, 0});
    loop.AddToEval(DASHEVAL::CellKey{"S", 0, 1});
    ByteStream dag;
    loop.AddToByteStream(dag);
    ByteStream root(true);
    root.LoadStream(bytes.data(), bytes.size());
    ByteStream copy = root.GetCopy();
    copy.AddStream("DAG", dag);
    std::string out(copy.GetStreamSize(), '\0');
    copy.GetStream(out.data());
    return out;
}

constexpr int kSessions = 50;
// A move's value keeps the session below 100 (RequestsPerSecond).
static_assert(kSessions <= 100, "a move's value holds the session in two digits");

// A server with the evaluator, the dashboard and kSessions signed-in browser sessions.
struct SliderWorld {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarvo-web-bench-" + std::to_string(::getpid()));
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<ServerEngine::EngineEvaluator> evaluator;
    std::unique_ptr<DataServer::Listener> listener;
    std::thread serving;
    std::vector<std::string> cookies;
    std::string error;

    SliderWorld()
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (!store.Open(folder, error) || !store.AddGroup("main", error))
            return;
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        std::string password;
        DataServer::EnsureAdministrator(store, folder, password, error);
        DataServer::UserRecord user;
        user.name = "viewer";
        user.email = "viewer@example.org";
        user.passwordHash = DataServer::HashPassword("viewer-pw");
        user.groups = {"main"};
        if (!store.SaveUser(user, error) ||
            !store.PutDashboard("main", "Board", SliderDocument(folder / "authored"), {}, error))
            return;
        evaluator = std::make_unique<ServerEngine::EngineEvaluator>(folder / "evaluator");
        DataServer::InstallDocumentEvaluator(evaluator.get());
        DataServer::ListenerSettings ls;
        ls.port = 0;
        ls.maxConnections = 1024;
        listener = std::make_unique<DataServer::Listener>(*core, ls);
        if (!listener->Start(error))
            return;
        serving = std::thread([this] { listener->Run(false); });
        for (int i = 0; i < kSessions; ++i) {
            const HttpAnswer answer = Http(listener->Port(), "POST", "/ds/signin", {},
                                           Form({{"user", "viewer"}, {"password", "viewer-pw"}}));
            cookies.push_back(SessionCookie(answer));
            if (cookies.back().empty()) {
                error = "sign-in " + std::to_string(i) + " answered " + std::to_string(answer.status);
                return;
            }
        }
    }
    ~SliderWorld()
    {
        if (listener) {
            listener->Stop();
            if (serving.joinable())
                serving.join();
        }
        DataServer::InstallDocumentEvaluator(nullptr);
        std::filesystem::remove_all(folder);
    }
    bool Ready() const { return listener && int(cookies.size()) == kSessions; }
};

SliderWorld& World()
{
    static SliderWorld world;
    return world;
}

// One move: the session's value posted, then its area read; false when the
// area does not show twice the value.
bool Move(const std::string& cookie, int value)
{
    const uint16_t port = World().listener->Port();
    if (Http(port, "POST", "/web/api/widget/main/Board", cookie,
             Form({{"pane", "Pane_S"}, {"value", std::to_string(value)}}))
            .status != 200)
        return false;
    const HttpAnswer area = Http(port, "GET", "/web/api/area/main/Board/2", cookie);
    return area.status == 200 && area.body.find("\"t\":\"" + std::to_string(2 * value) + "\"") != std::string::npos;
}

// Requests per second of sessions moving the slider rounds times each, at
// once. Every move is to a value no move of the run had before (salt, the
// session and the round make it), so each read of the area is evaluated and
// none is answered from what the server kept.
double RequestsPerSecond(int sessions, int rounds, int salt, std::atomic<int>& wrong)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < sessions; ++s)
        threads.emplace_back([&, s] {
            for (int r = 0; r < rounds; ++r)
                if (!Move(World().cookies[size_t(s)], 1 + salt * 10000 + s * 100 + r))
                    ++wrong;
        });
    for (std::thread& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds > 0 ? 2.0 * sessions * rounds / seconds : 0.0;
}

void BM_WebSlider_SessionsAtOnce(benchmark::State& state)
{
    if (!World().Ready()) {
        state.SkipWithError(("the server did not start: " + World().error).c_str());
        return;
    }
    // Rounds below 100 a session, as a move's value holds them (RequestsPerSecond).
    const int sessions = int(state.range(0)), rounds = 4;
    std::vector<double> one, many;
    std::atomic<int> wrong{0};
    int salt = 0;
    for (auto _ : state) {
        one.push_back(RequestsPerSecond(1, rounds * 10, ++salt, wrong));
        many.push_back(RequestsPerSecond(sessions, rounds, ++salt, wrong));
    }
    std::sort(one.begin(), one.end());
    std::sort(many.begin(), many.end());
    const double oneRps = one[one.size() / 2], manyRps = many[many.size() / 2];
    state.counters["rps_one_session"] = oneRps;
    state.counters["rps_sessions"] = manyRps;
    state.counters["sessions_x"] = oneRps > 0 ? manyRps / oneRps : 0;
    state.counters["evaluation_threads"] = double(DataServer::EvaluationQueue::DefaultThreads());
    state.counters["wrong"] = wrong.load();
    if (wrong.load())
        state.SkipWithError("a session's area did not show its own value");
}
BENCHMARK(BM_WebSlider_SessionsAtOnce)->Arg(kSessions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
