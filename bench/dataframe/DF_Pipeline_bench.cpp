// Dataframe pipelines on a 10M-row cross-link: FILTERIF then ADDCOLUMN on one
// core and on all (rows per second per core) beside the same filter and sum
// as a plain loop, and SORT then GROUPSUM beside std::sort of the keys.
// TARVO_BENCH_ROWS sets another row count for a quick look.
#include "dataframe/graph/DF_Pipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchProject.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "sheets/project/SheetManager.h"

namespace fs = std::filesystem;

namespace {

int64_t BenchRows()
{
    const char* rows = std::getenv("TARVO_BENCH_ROWS");
    return rows ? std::max<int64_t>(1000, std::atoll(rows)) : 10'000'000;
}

// A project whose source sheet "Src" holds Key (INT, 1000 values) and Value
// (BIGFLOAT) for every row, and a cross-link sheet "Out".
struct PipelineBenchProject {
    PipelineBenchProject() : hub("tarvo")
    {
        const unsigned hardware = std::max(2u, std::thread::hardware_concurrency());
        pool = std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(std::min(hardware - 1, 64u)));
        SetTPOOL(pool.get());
        root = MakeBenchProject(hub, "pipeline");
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, "Src", -1);
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Out", -1);

        const int64_t n = BenchRows();
        std::mt19937_64 rng(11);
        keys.resize(n);
        values.resize(n);
        for (int64_t r = 0; r < n; ++r) {
            keys[r] = static_cast<int32_t>(rng() % 1000);
            values[r] = static_cast<double>(static_cast<int64_t>(rng() % 2000) - 1000) / 8.0;
        }
        MiniFrad table;
        table.New("Src", sheets.DataFolder().string());
        table.NewColumn("Key", TypeInt, -1);
        table.NewColumn("Value", TypeBigFloat, -1);
        table.IncreaseRows(n);
        for (int64_t r = 0; r < n; ++r) {
            MiniFradCell::Store<int32_t>(table.GetCTilePtr(r, 0), keys[r]);
            MiniFradCell::Store<double>(table.GetCTilePtr(r, 1), values[r]);
        }
        table.WriteToConfig(sheets.GetDSheetP("Src"));
    }
    ~PipelineBenchProject()
    {
        pool->ExecMainQueue();
        SetTPOOL(nullptr);
        pool.reset();
        fs::remove_all(root);
    }
    void Run(const std::vector<std::string>& steps, const std::vector<std::vector<std::string>>& args, int threads)
    {
        int status = -1;
        DF_EvalGraph("Out", steps, args, [&](int s, std::string) { status = s; }, threads);
        pool->ExecMainQueue();
        while (pool->GetMsgCount() > 0)
            pool->GetNextMsg();
        if (status > 1)
            std::abort();
    }

    AppCore::AppDataIO hub;
    std::unique_ptr<ch_ThreadPool> pool;
    fs::path root;
    std::vector<int32_t> keys;
    std::vector<double> values;
};

PipelineBenchProject& Project()
{
    static PipelineBenchProject project;
    return project;
}

// Arg 0: one thread; 1: every core.
void FilterIfAddColumn(benchmark::State& state)
{
    PipelineBenchProject& p = Project();
    const int threads = state.range(0) ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
    const int64_t n = static_cast<int64_t>(p.keys.size());
    for (auto _ : state)
        p.Run({"CROSSLINK", "FILTERIF", "ADDCOLUMN"},
              {{"\"Src\""}, {"B1>0"}, {"Sum", "B1*2+A1", "BIGFLOAT"}}, threads);
    // Both formula steps evaluate every row they receive.
    const double rows = static_cast<double>(n) * 1.5 * state.iterations();
    state.counters["rows_per_s_per_core"] =
        benchmark::Counter(rows / threads, benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.SetItemsProcessed(static_cast<int64_t>(rows));
}

// The limit: the same filter and column as a plain loop on one core.
void FilterAddPlainLoop(benchmark::State& state)
{
    PipelineBenchProject& p = Project();
    const int64_t n = static_cast<int64_t>(p.keys.size());
    std::vector<double> out;
    for (auto _ : state) {
        out.clear();
        for (int64_t r = 0; r < n; ++r)
            if (p.values[r] > 0)
                out.push_back(p.values[r] * 2 + p.keys[r]);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rows_per_s_per_core"] =
        benchmark::Counter(static_cast<double>(n) * 1.5 * state.iterations(), benchmark::Counter::kIsRate);
}

void SortGroupSum(benchmark::State& state)
{
    PipelineBenchProject& p = Project();
    for (auto _ : state)
        p.Run({"CROSSLINK", "SORT", "GROUPSUM"}, {{"\"Src\""}, {"1"}, {"0"}}, 0);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.keys.size()));
}

// The limit: std::sort of the sort step's keys.
void StdSortKeys(benchmark::State& state)
{
    PipelineBenchProject& p = Project();
    for (auto _ : state) {
        std::vector<double> keys = p.values;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.keys.size()));
}

BENCHMARK(FilterIfAddColumn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(FilterAddPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SortGroupSum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(StdSortKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
