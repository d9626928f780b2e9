// The data server's PostgreSQL store beside PostgreSQL itself, in one run:
// an upload of 10M rows through the store (rendered and sent by COPY in
// binary form) against PostgreSQL's own COPY of the same rows already
// rendered, in text and in binary form, and a
// read of all of them through the store (a guarded statement into a table)
// against PostgreSQL's own COPY TO of the table. The aim is at most 1.5x.
// Needs a PostgreSQL: TARVO_TEST_PG (scripts/pg_test.sh start sets it);
// TARVO_BENCH_ROWS changes the row count.
#include "bench/support/BenchMedian.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/PostgresStore.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

int64_t BenchRows()
{
    const char* rows = std::getenv("TARVO_BENCH_ROWS");
    return rows && std::atoll(rows) > 0 ? std::atoll(rows) : 10'000'000;
}

// The bench's database, its store and its rows, made once.
struct PostgresBench {
    std::string location;
    std::unique_ptr<DataServer::PostgresStore> store;
    MiniFrad rows;
    std::string text;   // the rows in COPY's text form
    std::string binary; // and in its binary form
    std::string error;

    static PostgresBench& Get()
    {
        static PostgresBench bench;
        return bench;
    }

    PostgresBench()
    {
        const char* server = std::getenv("TARVO_TEST_PG");
        if (!server || !*server) {
            error = "TARVO_TEST_PG is unset (source scripts/pg_test.sh start)";
            return;
        }
        std::string base = server;
        base = base.substr(0, base.rfind('/'));
        PGconn* admin = PQconnectdb(server);
        PQclear(PQexec(admin, "DROP DATABASE IF EXISTS tarvo_bench WITH (FORCE)"));
        PQclear(PQexec(admin, "CREATE DATABASE tarvo_bench"));
        PQfinish(admin);
        location = base + "/tarvo_bench";
        store = std::make_unique<DataServer::PostgresStore>();
        if (!store->Open(location, error) || !store->AddGroup("main", error))
            return;
        const int64_t count = BenchRows();
        rows.New("bench");
        rows.Set(count, {"n", "x"}, {TypeBigInt, TypeBigFloat}, {8, 8});
        char* n = rows.cTile + count * rows.ColOffsets[0];
        char* x = rows.cTile + count * rows.ColOffsets[1];
        text.reserve(size_t(count) * 24);
        binary.reserve(size_t(count) * 26 + 21);
        const auto bigEndian = [this](uint64_t value, int width) {
            for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
                binary += char((value >> shift) & 0xFF);
        };
        binary.append("PGCOPY\n\377\r\n\0", 11);
        bigEndian(0, 4);
        bigEndian(0, 4);
        char line[64];
        for (int64_t r = 0; r < count; ++r) {
            const double value = double(r) * 0.25;
            MiniFradCell::Store<int64_t>(n + 8 * r, r);
            MiniFradCell::Store<double>(x + 8 * r, value);
            const int length = std::snprintf(line, sizeof line, "%lld\t%.17g\n", static_cast<long long>(r), value);
            text.append(line, size_t(length));
            bigEndian(2, 2);
            bigEndian(8, 4);
            bigEndian(uint64_t(r), 8);
            bigEndian(8, 4);
            bigEndian(std::bit_cast<uint64_t>(value), 8);
        }
        bigEndian(0xFFFF, 2);
    }
};

// A plain connection to the bench's database.
struct Direct {
    PGconn* connection;
    explicit Direct(const std::string& location) : connection(PQconnectdb(location.c_str())) {}
    ~Direct() { PQfinish(connection); }
    bool Run(const std::string& sql)
    {
        PGresult* result = PQexec(connection, sql.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
        return ok;
    }
};

void BM_PostgresStoreUpload(benchmark::State& state)
{
    PostgresBench& bench = PostgresBench::Get();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::string error;
        if (!bench.store->WriteTable("main", "bench", bench.rows, true, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * bench.rows.NbRows);
}
BENCHMARK(BM_PostgresStoreUpload)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: PostgreSQL's COPY of the same rows, already rendered, into a
// fresh table in one transaction.
void OwnCopyIn(benchmark::State& state, bool binary)
{
    PostgresBench& bench = PostgresBench::Get();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    Direct direct(bench.location);
    for (auto _ : state) {
        if (!direct.Run("BEGIN") || !direct.Run("DROP TABLE IF EXISTS public.floor") ||
            !direct.Run("CREATE TABLE public.floor(n bigint, x double precision)")) {
            state.SkipWithError(PQerrorMessage(direct.connection));
            return;
        }
        PQclear(PQexec(direct.connection, binary ? "COPY public.floor FROM STDIN (FORMAT binary)"
                                                 : "COPY public.floor FROM STDIN"));
        const std::string& rows = binary ? bench.binary : bench.text;
        constexpr size_t kChunk = size_t(1) << 20;
        for (size_t at = 0; at < rows.size(); at += kChunk)
            PQputCopyData(direct.connection, rows.data() + at, int(std::min(kChunk, rows.size() - at)));
        PQputCopyEnd(direct.connection, nullptr);
        while (PGresult* result = PQgetResult(direct.connection))
            PQclear(result);
        direct.Run("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * bench.rows.NbRows);
}
void BM_PostgresOwnCopyIn(benchmark::State& state) { OwnCopyIn(state, false); }
BENCHMARK(BM_PostgresOwnCopyIn)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_PostgresOwnCopyInBinary(benchmark::State& state) { OwnCopyIn(state, true); }
BENCHMARK(BM_PostgresOwnCopyInBinary)->Unit(benchmark::kMillisecond)->Iterations(1);

// PostgreSQL's own COPY TO of the table, every row read and let go, in ms;
// -1 when rows were missed.
double OwnScanMs(PostgresBench& bench)
{
    Direct direct(bench.location);
    const auto start = std::chrono::steady_clock::now();
    PQclear(PQexec(direct.connection, "COPY tarvo_g_main.bench TO STDOUT"));
    int64_t lines = 0;
    char* buffer = nullptr;
    while (PQgetCopyData(direct.connection, &buffer, 0) > 0) {
        ++lines;
        PQfreemem(buffer);
    }
    while (PGresult* result = PQgetResult(direct.connection))
        PQclear(result);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return lines == bench.rows.NbRows ? ms : -1;
}

// The store's read, each time followed by PostgreSQL's own COPY TO of the
// same rows, so that both meet the same load: x_copy is the median of the
// iterations' ratios (the aim is 1.5).
void BM_PostgresStoreSelectAll(benchmark::State& state)
{
    PostgresBench& bench = PostgresBench::Get();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    DataServer::QueryLimits limits;
    limits.maxRows = bench.rows.NbRows + 1;
    limits.maxTime = std::chrono::minutes(30);
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            MiniFrad result;
            std::string error;
            if (!bench.store->Query("main", "SELECT * FROM bench", limits, result, error) ||
                result.NbRows != bench.rows.NbRows) {
                state.SkipWithError(error.empty() ? "rows missing" : error.c_str());
                return;
            }
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const double own = OwnScanMs(bench);
        if (own <= 0) {
            state.SkipWithError("the scan missed rows");
            return;
        }
        ratios.push_back(ms / own);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * bench.rows.NbRows);
    state.counters["x_copy"] = BenchMedian(ratios);
}
BENCHMARK(BM_PostgresStoreSelectAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor: PostgreSQL's own scan of the table, out as COPY text.
void BM_PostgresOwnScan(benchmark::State& state)
{
    PostgresBench& bench = PostgresBench::Get();
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (OwnScanMs(bench) < 0) {
            state.SkipWithError("the scan missed rows");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * bench.rows.NbRows);
}
BENCHMARK(BM_PostgresOwnScan)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
