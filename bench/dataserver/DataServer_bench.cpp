// The data server's own speed: a table uploaded as a stream in "WDF" pieces
// and read back with a "GTS" select, each beside SQLite's own in the same run:
// a bulk insert of the same rows (the writer's pragmas) and a scan of the
// server's own file on a connection opened as the server's reads open theirs
// (the flags are shown beside the figures). The select is timed
// twice: the session's answer alone, and the whole road over a loopback
// websocket to the program's own websocket layer (the reply sent and
// received). Rows: INT key, BIG FLOAT value, TEXT name; TARVO_BENCH_ROWS sets
// how many (1,000,000 by default; the aim is shown with 10,000,000). Last,
// many clients signing in and querying at once, beside one client alone and
// beside the bare password hashes their sign-ins cost.
#include "bench/support/BenchListener.h"
#include "bench/support/BenchMedian.h"
#include "data/values/ByteStream.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/store/SqliteStore.h"
#include "dataserver/store/StatementGuard.h"
#include "support/SignInRequest.h"
#include "support/WireClient.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {


int64_t DsRows()
{
    const char* text = std::getenv("TARVO_BENCH_ROWS");
    const long long n = text ? std::atoll(text) : 0;
    return n > 0 ? n : 1'000'000;
}

std::string DsName(int64_t i) { return "name-" + std::to_string(i % 100000); }

// The rows as the program uploads them: the table's stream file.
const std::string& DsStreamBytes()
{
    static std::string bytes;
    if (!bytes.empty())
        return bytes;
    const int64_t rows = DsRows();
    MiniFrad table;
    table.New("bench");
    uint64_t heap = 0;
    for (int64_t i = 0; i < rows; ++i)
        heap += DsName(i).size();
    table.Set(rows, {"key", "value", "name"}, {TypeInt, TypeBigFloat, TypeText}, {4, 8, 12});
    table.ResizeCMint(heap);
    char* keys = table.cTile;
    char* values = table.cTile + rows * table.ColOffsets[1];
    char* offsets = table.cTile + rows * table.ColOffsets[2];
    char* lengths = offsets + rows * 8;
    uint64_t at = 0;
    for (int64_t i = 0; i < rows; ++i) {
        const std::string name = DsName(i);
        MiniFradCell::Store<int32_t>(keys + 4 * i, int32_t(i));
        MiniFradCell::Store<double>(values + 8 * i, double(i) * 0.5);
        MiniFradCell::Store<uint64_t>(offsets + 8 * i, at);
        MiniFradCell::Store<uint16_t>(lengths + 2 * i, uint16_t(name.size()));
        std::memcpy(table.cMint + at, name.data(), name.size());
        at += name.size();
    }
    ByteStream stream;
    table.AddToByteStream(stream, "bench");
    bytes.resize(stream.GetStreamSize());
    stream.GetStream(bytes.data());
    return bytes;
}

// The run's scratch folders go when the run ends.
struct DsScratchRoot {
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("tarvo-bench-" + std::to_string(::getpid()));
    ~DsScratchRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

std::filesystem::path DsScratch(const char* name)
{
    static DsScratchRoot scratch;
    const std::filesystem::path folder = scratch.root / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// A server core over a fresh store and a session signed in as "admin".
struct DsServerWorld {
    std::filesystem::path folder = DsScratch("server");
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<DataServer::Session> session;
    uint64_t msid = 0;
    std::string password;

    DsServerWorld()
    {
        std::string error;
        store.Open(folder, error);
        DataServer::EnsureAdministrator(store, folder, password, error);
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        settings.limits.maxRows = int64_t(1) << 40;
        settings.limits.maxBytes = uint64_t(1) << 40;
        settings.limits.maxTime = std::chrono::hours(1);
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        session = std::make_unique<DataServer::Session>(*core, "127.0.0.1");
        session->Greeting();
        const ByteStream request =
            tarvo::test::SignInRequest(session->LoginText(), session->LoginStamp(), "admin", password, "STAT_0");
        session->Handle(DataServer::Session::Envelope(request), true);
    }

    DataServer::Reply AskReply(ByteStream& request)
    {
        request.AddString("MSID", "B_" + std::to_string(++msid));
        return session->Handle(DataServer::Session::Envelope(request), true);
    }
    // The reply's message whole, however it goes.
    static std::string Whole(DataServer::Reply reply)
    {
        for (const std::string& fragment : reply.fragments)
            reply.payload += fragment;
        return std::move(reply.payload);
    }
    std::string Ask(ByteStream& request) { return Whole(AskReply(request)); }

    // The program's stream upload: pieces of at most 25 MiB, one at a time.
    bool Upload(const std::string& bytes)
    {
        const uint64_t piece = 26214400;
        std::string last;
        for (uint64_t start = 0; start < bytes.size(); start += piece) {
            ByteStream request;
            request.AddString("Func", "WDF");
            request.AddString("DBAlias", "tarvo");
            request.AddString("DBName", "main");
            request.AddString("TableName", "bench");
            request.AddUInt64("Start", start);
            request.AddUInt64("TotalSize", bytes.size());
            const uint64_t size = std::min<uint64_t>(piece, bytes.size() - start);
            request.AddBuffer("Data", bytes.data() + start, size);
            last = Ask(request);
        }
        return last.find("ERR") == std::string::npos;
    }
};

DsServerWorld& DsWorld()
{
    static DsServerWorld world;
    return world;
}

void BM_DataServer_StreamUpload(benchmark::State& state)
{
    const std::string& bytes = DsStreamBytes();
    for (auto _ : state)
        if (!DsWorld().Upload(bytes))
            state.SkipWithError("the upload was refused");
    state.SetItemsProcessed(state.iterations() * DsRows());
}
BENCHMARK(BM_DataServer_StreamUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DataServer_SelectAll(benchmark::State& state)
{
    if (!DsWorld().Upload(DsStreamBytes()))
        state.SkipWithError("the upload was refused");
    size_t size = 0;
    for (auto _ : state) {
        ByteStream request;
        request.AddString("Func", "GTS");
        request.AddString("DBAlias", "tarvo");
        request.AddString("DBName", "main");
        request.AddStringVector("Parts", {"SELECT", "*", "FROM", "bench", ";", ""});
        DataServer::Reply reply = DsWorld().AskReply(request);
        // The answer is checked whole, outside the time.
        state.PauseTiming();
        const std::optional<std::string> payload = DsServerWorld::Whole(std::move(reply));
        if (!bench_support::BenchAnswers(payload, "GTS", "B_" + std::to_string(DsWorld().msid))) {
            state.SkipWithError("the select was not answered");
            break;
        }
        size = payload->size();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * DsRows());
    state.counters["reply_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_DataServer_SelectAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- SQLite's own floor ----
// The insert: the same rows into a file of its own, with the pragmas of the
// store's writer. The scan: the server's own file, on a connection opened as
// the server's read statements open theirs, every value of every row read
// as a reader that does not know the columns' types must (its type, then
// its value), with no guard, no columns to fill and no reply.

sqlite3* DsFloorDatabase()
{
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        sqlite3_open((DsScratch("floor") / "floor.sqlite").c_str(), &opened);
        sqlite3_exec(opened, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        return opened;
    }();
    return db;
}

void DsFloorInsert()
{
    sqlite3* db = DsFloorDatabase();
    sqlite3_exec(db, "BEGIN; DROP TABLE IF EXISTS bench; CREATE TABLE bench(key INTEGER, value DOUBLE, name TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO bench VALUES(?,?,?)", -1, &insert, nullptr);
    const int64_t rows = DsRows();
    for (int64_t i = 0; i < rows; ++i) {
        const std::string name = DsName(i);
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_double(insert, 2, double(i) * 0.5);
        sqlite3_bind_text(insert, 3, name.data(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The file the server keeps the group "main" in.
std::filesystem::path DsServerTables() { return DsWorld().folder / "tables" / "main.sqlite"; }

// How a read connection of the server is opened, told from one such
// connection: its open flags, whether it locks a mutex per call, its
// journal and whether it is defensive.
std::string DsReadConnectionText()
{
    std::string error;
    sqlite3* db = DataServer::OpenReadConnection(DsServerTables(), error);
    if (!db)
        return error;
    const int flags = DataServer::ReadConnectionFlags();
    std::string text;
    for (const auto& [flag, name] : {std::pair{SQLITE_OPEN_READONLY, "READONLY"},
                                     {SQLITE_OPEN_READWRITE, "READWRITE"}, {SQLITE_OPEN_CREATE, "CREATE"},
                                     {SQLITE_OPEN_NOMUTEX, "NOMUTEX"}, {SQLITE_OPEN_FULLMUTEX, "FULLMUTEX"}})
        if (flags & flag)
            text += (text.empty() ? "" : "|") + std::string(name);
    text += sqlite3_db_mutex(db) ? ", mutex per call" : ", no mutex";
    sqlite3_stmt* journal = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &journal, nullptr);
    if (journal && sqlite3_step(journal) == SQLITE_ROW)
        text += ", journal " + std::string(reinterpret_cast<const char*>(sqlite3_column_text(journal, 0)));
    sqlite3_finalize(journal);
    int defensive = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    text += defensive ? ", defensive" : "";
    sqlite3_close_v2(db);
    return "server read and scan: " + text;
}

// One scan of the server's table, as BM_SQLite_Scan times it, in
// milliseconds; none when it did not read the table's rows whole.
std::optional<double> DsFloorScanMs()
{
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    sqlite3* db = DataServer::OpenReadConnection(DsServerTables(), error);
    sqlite3_stmt* select = nullptr;
    if (db)
        sqlite3_prepare_v2(db, "SELECT * FROM bench", -1, &select, nullptr);
    const int columns = select ? sqlite3_column_count(select) : 0;
    int64_t rows = 0, sum = 0;
    double reals = 0;
    int step = SQLITE_ERROR;
    while (select && (step = sqlite3_step(select)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            switch (sqlite3_column_type(select, c)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(select, c);
                break;
            case SQLITE_FLOAT:
                reals += sqlite3_column_double(select, c);
                break;
            default: {
                const unsigned char* text = sqlite3_column_text(select, c);
                sum += sqlite3_column_bytes(select, c) + (text ? text[0] : 0);
                break;
            }
            }
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(reals);
    if (step != SQLITE_DONE || rows != DsRows() || columns != 3)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}


// ---- The same select over the wire ----

ByteStream DsSelectRequest(const std::string& msid, std::vector<std::string> parts)
{
    ByteStream request;
    request.AddString("Func", "GTS");
    request.AddString("MSID", msid);
    request.AddString("DBAlias", "tarvo");
    request.AddString("DBName", "main");
    request.AddStringVector("Parts", parts);
    return request;
}

// The world's server core behind a listener on a free loopback port; with
// deflate, its replies are deflated as they are for a peer on the network.
DataServer::ListenerSettings DsListenerSettings(bool deflate)
{
    DataServer::ListenerSettings settings;
    settings.port = 0;
    settings.deflateLocal = deflate;
    return settings;
}
struct DsListening : bench_support::BenchListening {
    explicit DsListening(bool deflate) : BenchListening(*DsWorld().core, DsListenerSettings(deflate)) {}
};

DsListening& DsListener(bool deflate = false)
{
    static DsListening plain(false), deflated(true);
    return deflate ? deflated : plain;
}

// A client on the listener that waits for the greeting and signs in as
// "admin": messages 0 and 1; its requests' replies come from 2 on.
bool DsSignIn(tarvo::test::WireClient& wire, const std::string& msid)
{
    return bench_support::BenchSignIn(wire, "admin", DsWorld().password, msid);
}

// Argument 0: as a peer on this computer gets it; 1: deflated, as over a network.
void BM_DataServer_SelectAllOverWire(benchmark::State& state)
{
    if (!DsWorld().Upload(DsStreamBytes()))
        state.SkipWithError("the upload was refused");
    DsListening& listening = DsListener(state.range(0) != 0);
    if (!listening.started) {
        state.SkipWithError("the listener did not start");
        return;
    }
    tarvo::test::WireClient wire(listening.Port());
    if (!DsSignIn(wire, "STAT_W")) {
        state.SkipWithError("the client did not sign in");
        return;
    }
    size_t next = 2, size = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string msid = "W_" + std::to_string(next);
        if (!wire.Send(DsSelectRequest(msid, {"SELECT", "*", "FROM", "bench", ";", ""}))) {
            state.SkipWithError("the request was not sent");
            break;
        }
        std::optional<std::string> payload = wire.TakePayload(next++, std::chrono::seconds(600));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!bench_support::BenchAnswers(payload, "GTS", msid)) {
            state.SkipWithError("the select was not answered");
            break;
        }
        size = payload->size();
        payload.reset();
        // SQLite's own scan right after, so that both meet the same load.
        state.PauseTiming();
        const std::optional<double> scanMs = DsFloorScanMs();
        if (!scanMs) {
            state.SkipWithError("SQLite's scan did not read the table");
            break;
        }
        ratios.push_back(ms / *scanMs);
        state.ResumeTiming();
    }
    state.SetLabel(DsReadConnectionText());
    state.SetItemsProcessed(state.iterations() * DsRows());
    state.counters["reply_MB"] = double(size) / 1e6;
    // The select's time over SQLite's scan of the same rows, each time just
    // after it (the median of the iterations'); the aim is 1.5.
    state.counters["x_scan"] = BenchMedian(ratios);
    // And the spread of those iterations, so that a loaded run shows as one.
    if (!ratios.empty()) {
        state.counters["x_scan_lo"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["x_scan_hi"] = *std::max_element(ratios.begin(), ratios.end());
    }
}
BENCHMARK(BM_DataServer_SelectAllOverWire)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// Clients each connect, sign in and ask for one row of a small table, all
// at once. Returns each client's wait from its connection to its answer, in
// milliseconds (empty when one was not answered) and the wall time of all.
std::vector<double> DsClientsAtOnce(int clients, double& wallMs)
{
    std::vector<double> waited(size_t(clients), -1.0);
    const auto begin = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            const auto start = std::chrono::steady_clock::now();
            tarvo::test::WireClient wire(DsListener().Port());
            const std::string msid = "C_" + std::to_string(i);
            if (!DsSignIn(wire, "STAT_" + std::to_string(i)) ||
                !wire.Send(DsSelectRequest(msid, {"SELECT", "label", "FROM", "clients", "WHERE",
                                                  "n = " + std::to_string(i % 100)})) ||
                !bench_support::BenchAnswers(wire.TakePayload(2), "GTS", msid))
                return;
            waited[size_t(i)] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        });
    for (std::thread& t : threads)
        t.join();
    wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    for (double w : waited)
        if (w < 0)
            return {};
    return waited;
}

// The wall time of n password hashes on as many threads as the server's
// sign-ins get (one per core): what a sign-in costs at the least, each one
// hash, so the most that many clients at once can gain over one on this
// machine in this run.
double DsHashesAtOnce(int n)
{
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<int> next{0};
    const auto begin = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            while (next.fetch_add(1) < n)
                benchmark::DoNotOptimize(DataServer::VerifyPassword("not the password", DataServer::DecoyHash()));
        });
    for (std::thread& t : pool)
        t.join();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// Many signed-in clients against one, in the same iteration: one client
// alone, then the argument's number at once, then as many bare password
// hashes on one thread per core. throughput_x is what the many get done per
// second over the one; hash_x the same for the bare hashes, its ceiling on
// this machine now (the hash is bound by memory, not only by cores).
// latency_x: the many's median wait over the one's.
void BM_DataServer_ClientsAtOnce(benchmark::State& state)
{
    const int clients = int(state.range(0));
    {
        MiniFrad table;
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 100; ++i)
            rows.push_back({std::to_string(i), "client " + std::to_string(i)});
        table = MiniFrad::GenMiniFrad("clients", {TypeBigInt, TypeText}, rows, {"n", "label"});
        std::string error;
        if (!DsWorld().store.WriteTable("main", "clients", table, true, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    if (!DsListener().started) {
        state.SkipWithError("the listener did not start");
        return;
    }
    std::vector<double> oneMs, manyWallMs, manyMedianMs, hashOneMs, hashManyMs;
    for (auto _ : state) {
        double wall = 0;
        const std::vector<double> one = DsClientsAtOnce(1, wall);
        const std::vector<double> many = DsClientsAtOnce(clients, wall);
        if (one.empty() || many.empty()) {
            state.SkipWithError("a client was not answered");
            break;
        }
        oneMs.push_back(one[0]);
        manyWallMs.push_back(wall);
        manyMedianMs.push_back(BenchMedian(many));
        hashOneMs.push_back(DsHashesAtOnce(1));
        hashManyMs.push_back(DsHashesAtOnce(clients));
    }
    const double one = BenchMedian(oneMs), hashOne = BenchMedian(hashOneMs);
    state.counters["one_ms"] = one;
    state.counters["many_wall_ms"] = BenchMedian(manyWallMs);
    state.counters["many_median_ms"] = BenchMedian(manyMedianMs);
    state.counters["throughput_x"] = one > 0 ? clients * one / BenchMedian(manyWallMs) : 0;
    state.counters["latency_x"] = one > 0 ? BenchMedian(manyMedianMs) / one : 0;
    state.counters["hash_x"] = hashOne > 0 ? clients * hashOne / BenchMedian(hashManyMs) : 0;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_DataServer_ClientsAtOnce)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SQLite_BulkInsert(benchmark::State& state)
{
    for (auto _ : state)
        DsFloorInsert();
    state.SetItemsProcessed(state.iterations() * DsRows());
}
BENCHMARK(BM_SQLite_BulkInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SQLite_Scan(benchmark::State& state)
{
    if (!DsWorld().Upload(DsStreamBytes()))
        state.SkipWithError("the upload was refused");
    for (auto _ : state)
        if (!DsFloorScanMs()) {
            state.SkipWithError("SQLite's scan did not read the table");
            break;
        }
    state.SetItemsProcessed(state.iterations() * DsRows());
    state.SetLabel(DsReadConnectionText());
}
BENCHMARK(BM_SQLite_Scan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
