// The data server under the large loads its tests cross at small sizes: a
// reply past the real one-piece size, sent in fragments, and fifty clients
// uploading, counting and publishing a hundred thousand rows each at once.
// Each checks the answers the tests check (the very cells stored; every
// count, sum, table and dashboard) and prints its figure beside a limit
// measured in the same run: the reply's time beside a copy of its bytes,
// the server's memory growth beside what the clients had in flight.
#include "bench/support/BenchListener.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ByteStream.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"
#include "support/SignInRequest.h"
#include "support/TestEnv.h"
#include "support/WireClient.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every cell of a table as text, row by row.
Rows LlCells(const MiniFrad& table)
{
    Rows out;
    for (int64_t r = 0; r < table.NbRows; ++r) {
        out.emplace_back();
        for (int64_t c = 0; c < table.NbCols; ++c) {
            std::string text;
            table.ToString(c, r, text);
            out.back().push_back(text);
        }
    }
    return out;
}

// A store in a scratch folder of its own behind a listener on a free
// loopback port, with the real settings but for the workers.
struct LlServer {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarvo-bench-loads-" + std::to_string(::getpid()));
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<bench_support::BenchListening> listening;
    std::string password, error;
    bool started = false;

    explicit LlServer(int workers)
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
        if (!store.Open(folder, error) || !store.AddGroup("main", error) ||
            !DataServer::EnsureAdministrator(store, folder, password, error))
            return;
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        DataServer::ListenerSettings listenerSettings;
        listenerSettings.port = 0;
        listenerSettings.workers = workers;
        listening = std::make_unique<bench_support::BenchListening>(*core, listenerSettings);
        started = listening->started;
        error = listening->error;
    }
    ~LlServer()
    {
        listening.reset();
        core.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    uint16_t Port() const { return listening->Port(); }
    // Greeted and signed in as "admin": messages 0 and 1.
    bool SignIn(tarvo::test::WireClient& wire, const std::string& msid) const
    {
        return bench_support::BenchSignIn(wire, "admin", password, msid);
    }
};

ByteStream LlRequest(const std::string& func, const std::string& msid)
{
    ByteStream request;
    request.AddString("Func", func);
    request.AddString("MSID", msid);
    request.AddString("DBAlias", "tarvo");
    request.AddString("DBName", "main");
    return request;
}

// A select of about 34 MB, past the real one-piece size: the reply comes in
// fragments and the program's websocket layer reads the very cells stored.
// x_copy: the select's time over one copy of the reply's bytes.
void BM_DataServer_LargeReplyInFragments(benchmark::State& state)
{
    LlServer server(4);
    if (!server.started) {
        state.SkipWithError(("the server did not start: " + server.error).c_str());
        return;
    }
    std::mt19937 random(11);
    Rows rows;
    for (int r = 0; r < 560; ++r) {
        std::string text(60000, 'a');
        for (char& c : text)
            c = char('a' + random() % 16);
        rows.push_back({std::to_string(r), std::move(text)});
    }
    const MiniFrad stored = MiniFrad::GenMiniFrad("T", {TypeBigInt, TypeText}, rows, {"n", "text"});
    if (!server.store.WriteTable("main", "wide", stored, true, server.error)) {
        state.SkipWithError(server.error.c_str());
        return;
    }
    tarvo::test::WireClient wire(server.Port());
    if (!server.SignIn(wire, "STAT_1")) {
        state.SkipWithError("the client did not sign in");
        return;
    }
    size_t next = 2, size = 0;
    double selectMs = 0, copyMs = 0;
    for (auto _ : state) {
        const std::string msid = "GTS_" + std::to_string(next);
        ByteStream query = LlRequest("GTS", msid);
        query.AddStringVector("Parts", {"SELECT n, text FROM wide ORDER BY n"});
        const auto start = std::chrono::steady_clock::now();
        std::optional<ByteStream> reply = wire.Send(query) ? wire.Message(next++, std::chrono::seconds(600))
                                                           : std::optional<ByteStream>();
        selectMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        MiniFrad table;
        if (!reply || !table.Load(&*reply, false) || LlCells(table) != rows) {
            state.SkipWithError("the reply's cells differ from those stored");
            break;
        }
        size = reply->GetStreamSize();
        std::string bytes(size, '\0'), copy(size, '\0');
        reply->GetStream(bytes.data());
        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), size);
        benchmark::DoNotOptimize(copy.data());
        copyMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - copyStart).count();
        state.ResumeTiming();
    }
    state.counters["reply_MB"] = double(size) / 1e6;
    state.counters["x_copy"] = copyMs > 0 ? selectMs / copyMs : 0;
}
BENCHMARK(BM_DataServer_LargeReplyInFragments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Fifty clients at once, each signing in, then uploading a table of a
// hundred thousand rows under a name of its own, counting it and publishing
// a dashboard: every reply answers its own request in order, nothing is
// lost. The process's peak memory growth (the server's and the clients')
// stays within what may be in flight: each upload held by its client twice
// (the request and its frame) and by the server at most four times over
// (the frame, the queued message, the decoded table, the rows on their way
// to the store). x_in_flight: the growth over one copy of all uploads.
void BM_DataServer_FiftyUploadsAtOnce(benchmark::State& state)
{
    constexpr int kClients = 50;
    constexpr int64_t kRows = 100'000;
    Rows cells;
    for (int64_t r = 0; r < kRows; ++r)
        cells.push_back({std::to_string(r), "row " + std::to_string(r)});
    const MiniFrad rows = MiniFrad::GenMiniFrad("T", {TypeBigInt, TypeText}, cells, {"n", "label"});
    cells.clear();
    const ByteStream upload = rows.GetViewByteStream(0, rows.NbRows, "");
    const std::string sum = std::to_string(kRows * (kRows - 1) / 2);
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LlServer server(4);
        if (!server.started) {
            state.SkipWithError(("the server did not start: " + server.error).c_str());
            break;
        }
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
        }
        const uint64_t before = tarvo::test::ProcessMemory("VmRSS");
        state.ResumeTiming();
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i)
            threads.emplace_back([&, i] {
                const std::string n = std::to_string(i), table = "load " + n;
                tarvo::test::WireClient wire(server.Port());
                if (!server.SignIn(wire, "STAT_" + n))
                    return;
                ByteStream put = LlRequest("UDF", "UDF_" + n);
                for (uint64_t k = 0; k < upload.GetRecordCount(); ++k)
                    put.CopyEntry(upload, upload.GetRecordKey(k));
                put.AddString("TableName", table);
                put.AddBool("Overwrite", true);
                ByteStream query = LlRequest("GTS", "GTS_" + n);
                query.AddStringVector("Parts",
                                      {"SELECT", "count(*) AS rows, sum(n) AS total", "FROM", "\"" + table + "\""});
                ByteStream dash;
                dash.AddString("Title", table);
                ByteStream publish = LlRequest("PDA", "PDA_" + n);
                publish.AddString("Name", "board " + n);
                publish.AddString("Group", "main");
                publish.AddStream("Dash", dash);
                if (!wire.Send(put) || !wire.Send(query) || !wire.Send(publish))
                    return;
                const char* expected[] = {"UDF_", "GTS_", "PDA_"};
                std::optional<ByteStream> replies[3];
                for (int k = 0; k < 3; ++k) {
                    replies[k] = wire.Message(size_t(k + 2), std::chrono::seconds(600));
                    std::string msid, func;
                    if (!replies[k] || !replies[k]->GetString("Func", func) || func == "ERR" ||
                        !replies[k]->GetString("MSID", msid) || msid != expected[k] + n)
                        return;
                }
                MiniFrad counted;
                if (counted.Load(&*replies[1], false) && LlCells(counted) == Rows{{std::to_string(kRows), sum}})
                    ++answered;
            });
        for (std::thread& t : threads)
            t.join();
        state.PauseTiming();
        const uint64_t peak = tarvo::test::ProcessMemory("VmHWM");
        growth = double(peak > before ? peak - before : 0);
        if (answered.load() != kClients || server.store.Tables("main").size() != size_t(kClients) ||
            server.store.Dashboards().size() != size_t(kClients)) {
            state.SkipWithError("an upload, count or publication was lost");
            break;
        }
        const double inFlight = double(kClients) * double(upload.GetStreamSize());
        if (growth > 6 * inFlight) {
            state.SkipWithError("the memory grew past what was in flight");
            break;
        }
        state.ResumeTiming();
    }
    const double inFlight = double(kClients) * double(upload.GetStreamSize());
    state.counters["in_flight_MiB"] = inFlight / double(1 << 20);
    state.counters["growth_MiB"] = growth / double(1 << 20);
    state.counters["x_in_flight"] = inFlight > 0 ? growth / inFlight : 0;
}
BENCHMARK(BM_DataServer_FiftyUploadsAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
