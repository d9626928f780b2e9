// The data server's own speed: a table uploaded as a stream in "WDF" pieces
// and read back with a "GTS" select, each beside SQLite's own bulk insert and
// scan of the same rows (same pragmas) in the same run. Rows: INT key, BIG
// FLOAT value, TEXT name; TARVO_BENCH_ROWS sets how many (1,000,000 by
// default; the aim is shown with 10,000,000).
#include "data/ByteStream.h"
#include "data/ColumnTypes.h"
#include "data/MiniFrad.h"
#include "dataserver/RequestHandler.h"
#include "dataserver/SqliteStore.h"
#include "support/SignInRequest.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {


// Builds one set of rows and times it on two paths: through an in-process data server session, and
// straight into a SQLite database. The row count and the name rule are shared by both paths, so
// keys, values and names match and the rates can be compared. The serialised table, the signed-in
// server and the SQLite connection are function-local statics, built on first use and kept for
// later benchmarks. Both read benchmarks load the table themselves first, so either can run alone
// under a filter.
int64_t DsRows()
{
    const char* text = std::getenv("TARVO_BENCH_ROWS");
    // atoll gives 0 for text that doesn't start with a number, so an unset, non-numeric, zero or
    // negative setting ends in the default.
    const long long n = text ? std::atoll(text) : 0;
    return n > 0 ? n : 1'000'000;
}

// Names repeat every 100,000 rows: row 250007 gets "name-50007". Their length runs from 6 to 10
// bytes, so the text has to be stored with offsets and lengths.
std::string DsName(int64_t i) { return "name-" + std::to_string(i % 100000); }

// The rows as the program uploads them: the table's stream file.
const std::string& DsStreamBytes()
{
    static std::string bytes;
    // Later calls reuse the first result, so the bytes are built once per process.
    if (!bytes.empty())
        return bytes;
    const int64_t rows = DsRows();
    MiniFrad table;
    table.New("bench");
    // The text heap must have its full size before any name is copied in, hence this extra pass.
    // With 1,000,000 rows the names add up to 9,888,900 bytes.
    uint64_t heap = 0;
    for (int64_t i = 0; i < rows; ++i)
        heap += DsName(i).size();
    table.Set(rows, {"key", "value", "name"}, {TypeInt, TypeBigFloat, TypeText}, {4, 8, 12});
    table.ResizeCMint(heap);
    // The tile is laid out column by column: all keys, then all values, then the text column,
    // which holds every 8-byte heap offset followed by every 2-byte length.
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
        // The next name starts where this one ended; no terminator is stored, so the length is
        // needed to find the end.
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
    // The process id keeps runs going on at the same time out of each other's folders.
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("tarvo-bench-" + std::to_string(::getpid()));
    ~DsScratchRoot()
    {
        // With an error code remove_all reports failure instead of throwing, which must not happen
        // in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Gives an empty folder each time, deleting what an earlier call with the same name left, so a
// name may be asked for only once while its files are in use.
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
    // Initialised first, which also creates the scratch root inside DsScratch. The root is
    // therefore finished before the static world and destroyed after it, so the folder outlasts
    // the store.
    std::filesystem::path folder = DsScratch("server");
    // Members are destroyed in reverse order: the session goes before the core it was made from,
    // and the core before the store.
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<DataServer::Session> session;
    uint64_t msid = 0;

    DsServerWorld()
    {
        std::string error, password;
        store.Open(folder, error);
        DataServer::EnsureAdministrator(store, folder, password, error);
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        // Limits far above what the benchmark needs, 2^40 rows and bytes and one hour, so that a
        // large run isn't cut short.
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

    // Adds a fresh message number, "B_1" for the first call, to the caller's own stream, so each
    // call needs a newly built request.
    std::string Ask(ByteStream& request)
    {
        request.AddString("MSID", "B_" + std::to_string(++msid));
        return session->Handle(DataServer::Session::Envelope(request), true).payload;
    }

    // The program's stream upload: pieces of at most 25 MiB, one at a time.
    bool Upload(const std::string& bytes)
    {
        // 25 * 1024 * 1024 bytes. A stream of 60,000,000 bytes goes out in three pieces, starting
        // at 0, 26214400 and 52428800, the last holding 7,571,200 bytes.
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
    // Fetched before the loop so that building the rows isn't timed.
    const std::string& bytes = DsStreamBytes();
    for (auto _ : state)
        if (!DsWorld().Upload(bytes))
            state.SkipWithError("the upload was refused");
    state.SetItemsProcessed(state.iterations() * DsRows());
}
// Wall-clock time is used because CPU time would leave out waits for the disk.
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
        size = DsWorld().Ask(request).size();
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations() * DsRows());
    state.counters["reply_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_DataServer_SelectAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- SQLite's own floor: the same rows, the same pragmas ----

sqlite3* DsFloorDatabase()
{
    // One connection serves every call, since the synchronous setting belongs to the connection
    // and not to the file.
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
    // Dropping the table lets each call start from no rows. The transaction opened here stays open
    // until the COMMIT below, so the rows share one commit instead of paying for one each.
    sqlite3_exec(db, "BEGIN; DROP TABLE IF EXISTS bench; CREATE TABLE bench(key INTEGER, value DOUBLE, name TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO bench VALUES(?,?,?)", -1, &insert, nullptr);
    const int64_t rows = DsRows();
    for (int64_t i = 0; i < rows; ++i) {
        const std::string name = DsName(i);
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_double(insert, 2, double(i) * 0.5);
        // SQLITE_TRANSIENT makes SQLite take its own copy; the binding outlives the reset, while
        // name ends with this pass of the loop.
        sqlite3_bind_text(insert, 3, name.data(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_SQLite_BulkInsert(benchmark::State& state)
{
    for (auto _ : state)
        DsFloorInsert();
    state.SetItemsProcessed(state.iterations() * DsRows());
}
BENCHMARK(BM_SQLite_BulkInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SQLite_Scan(benchmark::State& state)
{
    DsFloorInsert();
    sqlite3* db = DsFloorDatabase();
    for (auto _ : state) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM bench", -1, &select, nullptr);
        int64_t sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Each column is fetched and used, so the scan pays for decoding whole rows and not
            // just for stepping over them. Result columns count from 0, while the bound parameters
            // above count from 1.
            sum += sqlite3_column_int64(select, 0);
            benchmark::DoNotOptimize(sqlite3_column_double(select, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(select, 2));
            sum += sqlite3_column_bytes(select, 2);
        }
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * DsRows());
}
BENCHMARK(BM_SQLite_Scan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
