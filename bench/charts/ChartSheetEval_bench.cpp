// Recalculation notices to chart panes: 10,000 BroadcastEvalUpdate calls
// between two frames over 40 charts, 10 of which read the changed cells, then
// the frame's refresh step. The figures: refreshes per affected chart (must
// be 1) and the time of the whole burst, beside a limit from the same run:
// twice a plain loop doing the pairwise overlap tests of the burst plus one
// look-up of every chart's pane.
#include <benchmark/benchmark.h>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/base/ChartSeams.h"
#include "core/system/ch_ThreadPool.h"
#include "formula/parse/Coordinate.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kChartEvalCharts = 40;
// Charts 0 to 9 read the column that the burst reports as changed, the other 30 do not. The count
// is also the divisor of the refresh figure, so 10 refreshes in a pass give 1.
constexpr int kChartEvalAffected = 10;
constexpr int kChartEvalCalls = 10000;

// Counts the refreshes the pane asks for.
class ChartEvalCountingLayout : public CLO_Base {
public:
    ChartEvalCountingLayout(Blocks::ChartSConfig* config, int slot, long& refreshes)
        : CLO_Base(config, slot), refreshes(refreshes)
    {
    }
    // Replaces the base FullUpdate without calling it: a refresh here is one count plus a plain
    // Init.
    void FullUpdate() override
    {
        ++refreshes;
        Init();
    }
    // Refers to the factory's counter, so the factory must outlive every layout it makes.
    long& refreshes;
};

// Ignores the chart type name, so every pane gets the counting layout and the base drawer.
class ChartEvalCountingPairs : public ChartPairFactory {
public:
    std::unique_ptr<CLO_Base> MakeLayout(const std::string&, Blocks::ChartSConfig* config, int slot) override
    {
        return std::make_unique<ChartEvalCountingLayout>(config, slot, refreshes);
    }
    std::unique_ptr<CDR_Base> MakeDrawer(const std::string&, Blocks::ChartSConfig* config, CLO_Base* layout, int slot,
                                         float& x, float& y, float& w, float& h) override
    {
        return std::make_unique<CDR_Base>(config, layout, slot, x, y, w, h);
    }
    // One total for all panes, set back to 0 at the start of each pass.
    long refreshes = 0;
};

// A range of a single cell: first and last column are equal, and so are first and last row.
Blocks::Coordinate ChartEvalCell(int64_t column, int64_t row)
{
    return Blocks::Coordinate("Sheet1", column, column, row, row);
}

void BM_ChartSheetEvalBurst(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_chart_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    // Set before the hub is built, so whatever resolves through HOME from then on lands in the
    // temporary folder. The last argument replaces a value that is already there.
    setenv("HOME", home.c_str(), 1);
    {
        ch_ThreadPool pool(1);
        SetTPOOL(&pool);
        AppCore::AppDataIO hub("tarvo");
        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        AppCore::PipelineManager pm("Tarvo", hub);
        ChartEvalCountingPairs pairs;
        // Must come before the first chart sheet is made, or its pane would get a layout that does
        // not count.
        InstallChartPairs(&pairs);
        std::vector<AppCore::ChartSheet*> panes;
        std::fflush(stdout);
        sheets.Init();
        for (int i = 0; i < kChartEvalCharts; ++i) {
            const std::string name = "Chart" + std::to_string(i);
            sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, name, -1);
            AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(name, true);
            // Three columns of 100 rows each; the affected ones read column 0.
            const int64_t column = i < kChartEvalAffected ? 0 : 10 + i;
            // The changed cells lie in column 0 of Sheet1, rows 0 to 99. An affected chart meets
            // them in its first source only: the second is one column over and the third is on
            // another sheet. Chart 10 starts at column 20, so the unaffected ones stay clear of
            // column 0.
            pane->Layout->Sources = {Blocks::Coordinate("Sheet1", column, column, 0, 99),
                                     Blocks::Coordinate("Sheet1", column + 1, column + 1, 0, 99),
                                     Blocks::Coordinate("Other", column, column, 0, 99)};
            // Puts both flags in the settled state, so nothing left from making the pane counts as
            // a refresh of the first pass.
            pane->Layout->EvalUpdate = false;
            pane->EvalSynced = true;
            panes.push_back(pane);
        }
        std::fflush(stdout);

        double burstMs = 0, plainMs = 0, perChart = 0;
        for (auto _ : state) {
            pairs.refreshes = 0;
            auto start = std::chrono::steady_clock::now();
            // The row runs from 0 to 99 and starts over, so every call hits the rows the affected
            // charts read, each row 100 times per pass.
            for (int i = 0; i < kChartEvalCalls; ++i)
                AppCore::ChartSheet::BroadcastEvalUpdate({ChartEvalCell(0, i % 100)});
            // The clock stops before the panes refresh, so burst_ms holds the broadcasts alone.
            burstMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The next frame's refresh step of every pane.
            for (AppCore::ChartSheet* pane : panes)
                pane->SyncEvalUpdate();
            // The total covers all 40 panes, so a refresh of an unaffected chart raises the figure
            // too: 40 refreshes would give 4. Each pass overwrites it, and the last one is
            // reported.
            perChart = double(pairs.refreshes) / kChartEvalAffected;

            // The limit: the same pairwise tests and pane look-ups in a plain loop.
            start = std::chrono::steady_clock::now();
            long hits = 0;
            for (int i = 0; i < kChartEvalCalls; ++i) {
                // Built anew in each round, as the burst builds its argument for each call, so
                // both sides pay for it.
                const std::vector<Blocks::Coordinate> changed{ChartEvalCell(0, i % 100)};
                for (Blocks::ChartSConfig* config : sheets.ChartSheets) {
                    AppCore::TUI_PaneBase* pane = pm.layoutManager.GetPaneTrees().GetTUI(sheets.GetPaneName(config->Name));
                    // A chart with no pane, or with a pane of another type, adds no tests. With
                    // all 40 found, a pass makes 10,000 x 40 x 3 = 1,200,000 of them.
                    auto* chart = pane ? dynamic_cast<AppCore::ChartSheet*>(pane) : nullptr;
                    if (!chart)
                        continue;
                    for (const Blocks::Coordinate& source : chart->Layout->Sources)
                        for (const Blocks::Coordinate& cell : changed)
                            hits += source.Overlaps(cell);
                }
            }
            // Uses the sum, so the compiler cannot drop the overlap tests as dead code.
            benchmark::DoNotOptimize(hits);
            plainMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        const double n = double(state.iterations());
        state.counters["refreshes_per_affected_chart"] = perChart;
        state.counters["refreshes_limit"] = 1.0;
        state.counters["burst_ms"] = burstMs / n;
        state.counters["limit_ms"] = 2.0 * plainMs / n;
        // The factory and the pool are locals of this block, so the global pointers to them are
        // cleared before they are destroyed, the pool's after its threads have joined.
        InstallChartPairs(nullptr);
        pool.JoinThreads();
        SetTPOOL(nullptr);
    }
    // Runs after the block has destroyed the hub and the pipeline manager, so neither is still
    // alive when its folder goes.
    std::filesystem::remove_all(home);
}

BENCHMARK(BM_ChartSheetEvalBurst)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
