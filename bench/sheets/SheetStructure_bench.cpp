// Inserting a column at B of a sheet with 10k, 100k and 1M filled cells, a
// tenth of them formulas, with the references renumbered and the graph
// following and recomputing what the move can change (the store moves bands
// of tiles on the program's worker pool); beside it the limit: reading and
// writing back the same cells through the tile store's rectangle calls.
#include "bench/support/BenchPool.h"
#include "bench/support/RecalcBench.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using Blocks::CellGrid;

namespace {

constexpr long kStructColumns = 100; // every tenth column holds formulas

// Every tenth column holds formulas reading columns A and C of their row.
struct StructureSheet : recalc_bench::BenchWorksheet {
    StructureSheet(const std::string& name, long rows) : BenchWorksheet(name)
    {
        CellGrid grid(static_cast<size_t>(rows), std::vector<std::string>(kStructColumns));
        for (long r = 0; r < rows; ++r)
            for (long c = 0; c < kStructColumns; ++c)
                grid[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                    c % 10 == 9 ? std::string(1, '\x13') + "A" + std::to_string(r + 1) + "+C" + std::to_string(r + 1)
                                : std::to_string(r + c);
        cache->SetCells("S", 0, 0, grid, false);
        loop->EvalSheet("S", false);
    }
};

long StructRows(const benchmark::State& state) { return static_cast<long>(state.range(0)) / kStructColumns; }

void BM_InsertColumnAtB(benchmark::State& state)
{
    bench_support::BenchPool pool;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<StructureSheet>("insert", StructRows(state));
        state.ResumeTiming();
        sheet->cache->InsertColumns("S", {{1, 1}});
        sheet->cache->WaitForFollowUps();
        state.PauseTiming();
        // The formula of old column J now in K reads A and D, its value kept.
        if (sheet->cache->GetCellValue("S", 10, 5) != std::to_string(5 + 5 + 2))
            state.SkipWithError("a moved formula is wrong");
        sheet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertColumnAtB)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The limit: the same million cells read and written back whole.
void BM_InsertColumnAtB_CopyLimit(benchmark::State& state)
{
    const long rows = StructRows(state);
    StructureSheet sheet("copy", rows);
    for (auto _ : state) {
        CellGrid cells = sheet.cache->GetCells("S", 0, 0, kStructColumns - 1, rows - 1);
        sheet.cache->SetCells("S", 1, 0, cells, false);
        benchmark::DoNotOptimize(cells.size());
    }
}
BENCHMARK(BM_InsertColumnAtB_CopyLimit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
