// Inserting a column at B of a sheet with 1M filled cells, 100k of them
// formulas, with the references renumbered and the graph following and
// recomputing what the move can change; beside it the limit: reading and
// writing back the same cells through the tile store's rectangle calls.
#include "RecalcBench.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using Blocks::CellGrid;

namespace {

constexpr long kStructColumns = 100;
constexpr long kStructRows = 10000; // 1M cells; every tenth column holds formulas

// Every tenth column holds formulas reading columns A and C of their row.
struct StructureSheet : recalc_bench::BenchWorksheet {
    explicit StructureSheet(const std::string& name) : BenchWorksheet(name)
    {
        CellGrid grid(kStructRows, std::vector<std::string>(kStructColumns));
        for (long r = 0; r < kStructRows; ++r)
            for (long c = 0; c < kStructColumns; ++c)
                grid[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                    c % 10 == 9 ? std::string(1, '\x13') + "A" + std::to_string(r + 1) + "+C" + std::to_string(r + 1)
                                : std::to_string(r + c);
        cache->SetCells("S", 0, 0, grid, false);
        loop->EvalSheet("S", false);
    }
};

void BM_InsertColumnAtB(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<StructureSheet>("insert");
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
BENCHMARK(BM_InsertColumnAtB)->Unit(benchmark::kMillisecond)->Iterations(2);

// The limit: the same million cells read and written back whole.
void BM_InsertColumnAtB_CopyLimit(benchmark::State& state)
{
    StructureSheet sheet("copy");
    for (auto _ : state) {
        CellGrid cells = sheet.cache->GetCells("S", 0, 0, kStructColumns - 1, kStructRows - 1);
        sheet.cache->SetCells("S", 1, 0, cells, false);
        benchmark::DoNotOptimize(cells.size());
    }
}
BENCHMARK(BM_InsertColumnAtB_CopyLimit)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
