// A published dashboard's charts over a sheet of a million and of ten
// million rows, made as the page asks for them: a Venn diagram of three set
// columns, a scatter of two and a line of one, each counting every row, the
// points sent as the window draws them. Its figures beside a plain scan of
// one column of the same table, measured in the same run:
//   model_ms / scan_ms (x_scan)   the first making, which reads the rows;
//   cached_ms                     a making again, the rows kept;
//   peak_MiB / column_MiB (x_column) the peak memory the making adds, over
//                                 the doubles of one column.
#include "bench/support/BenchMedian.h"
#include "data/frames/MiniFrad.h"
#include "data/records/ChartTypeRecords.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/serve/BigSheetCharts.h"
#include "dataserver/store/SqliteStore.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace dstest::web;
using Clock = std::chrono::steady_clock;

// A field of /proc/self/status in KiB.
double StatusKiB(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    return 0.0;
}

// The peak memory is counted afresh from here.
void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

struct BigTable {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarvo-bench-chartrows-" + std::to_string(::getpid()));
    DataServer::SqliteStore store;
    std::string error;
    bool ok = false;

    explicit BigTable(int64_t rows)
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
        if (!store.Open(folder, error) || !store.AddGroup("main", error))
            return;
        uint64_t h = 88172645463325252ull;
        const auto next = [&h] {
            h ^= h << 13;
            h ^= h >> 7;
            h ^= h << 17;
            return h;
        };
        constexpr int64_t kChunk = 250000;
        for (int64_t at = 0; at < rows; at += kChunk) {
            std::vector<std::vector<std::string>> cells;
            for (int64_t i = at; i < std::min(rows, at + kChunk); ++i)
                cells.push_back({"r" + std::to_string(next() % 7), std::to_string(next() % 100000),
                                 std::to_string(next() % 3 == 0), std::to_string(next() % 4 == 0),
                                 std::to_string(next() % 5 == 0), std::to_string(next() % 501),
                                 std::to_string(next() % 501)});
            const MiniFrad chunk = MiniFrad::GenMiniFrad(
                "Big", {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt, TypeBigInt, TypeBigFloat, TypeBigFloat}, cells,
                {"Region", "Amount", "A", "B", "C", "X", "Y"});
            if (!store.WriteTable("main", "Big", chunk, at == 0, error))
                return;
        }
        ok = true;
    }
    ~BigTable()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Every chart's model, as the page's requests make them.
size_t MakeModels(DataServer::Store& store, const DataServer::DashboardDocument& document,
                  DataServer::ChartRowsCache& cache, const DataServer::QueryLimits& limits)
{
    size_t bytes = 0;
    for (const char* sheet : {"Venn", "Scatter", "Line"}) {
        DataServer::LiveSheets sheets(store, document, "tarvo", "main", limits, nullptr, &cache);
        bytes += DataServer::ChartPaneJson(document, sheet, sheets, {800.0f, 600.0f}).size();
    }
    return bytes;
}

void BM_WebChart_CountsEveryRow(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    BigTable table(rows);
    if (!table.ok) {
        state.SkipWithError(table.error.c_str());
        return;
    }
    const DataServer::DashboardDocument document = BigSheetDocument(BigSheetCharts());
    DataServer::QueryLimits limits;
    limits.maxRows = int64_t(1) << 40;
    limits.maxBytes = uint64_t(1) << 34;
    limits.maxTime = std::chrono::hours(1);
    std::vector<double> modelMs, cachedMs, scanMs, peakMiB;
    size_t modelBytes = 0;
    for (auto _ : state) {
        // The plain scan: one column read and summed.
        Clock::time_point start = Clock::now();
        {
            MiniFrad column;
            std::string error;
            table.store.Query("main", "SELECT Amount FROM Big", limits, column, error);
            double sum = 0.0, value = 0.0;
            for (int64_t r = 0; r < column.NbRows; ++r)
                if (column.ToDouble(0, r, value, true))
                    sum += value;
            benchmark::DoNotOptimize(sum);
        }
        scanMs.push_back(Ms(start));
        // The charts, their rows read afresh, then kept.
        DataServer::ChartRowsCache cache;
        const double before = StatusKiB("VmRSS");
        ResetPeak();
        start = Clock::now();
        modelBytes = MakeModels(table.store, document, cache, limits);
        modelMs.push_back(Ms(start));
        peakMiB.push_back((StatusKiB("VmHWM") - before) / 1024.0);
        start = Clock::now();
        benchmark::DoNotOptimize(MakeModels(table.store, document, cache, limits));
        cachedMs.push_back(Ms(start));
    }
    const double columnMiB = double(rows) * sizeof(double) / double(1 << 20);
    state.counters["model_ms"] = BenchMedian(modelMs);
    state.counters["cached_ms"] = BenchMedian(cachedMs);
    state.counters["scan_ms"] = BenchMedian(scanMs);
    state.counters["x_scan"] = BenchMedian(modelMs) / BenchMedian(scanMs);
    state.counters["peak_MiB"] = BenchMedian(peakMiB);
    state.counters["column_MiB"] = columnMiB;
    state.counters["x_column"] = BenchMedian(peakMiB) / columnMiB;
    state.counters["models_KiB"] = double(modelBytes) / 1024.0;
}
BENCHMARK(BM_WebChart_CountsEveryRow)->Arg(1000000)->Arg(10000000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
