// From a committed cell input to its recalculated, saved result: A1 of a
// sheet read by 10,000 formulas (=A1+row) is edited through the cell editor
// and committed (undoable write, recalculation of every reader, tile save).
// The limit beside it is the same recalculation and save started directly
// in the same run, times 1.5: the editor adds little to what it must do.
#include <benchmark/benchmark.h>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "formula/loop/DashEvalLoop.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_CellInputCommit(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_commit_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    {
        ch_ThreadPool pool(1);
        SetTPOOL(&pool);
        AppCore::AppDataIO hub("tarvo");
        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        AppCore::PipelineManager pm("Tarvo", hub);
        sheets.Init();
        sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Calc", -1);
        Blocks::TileCache& tiles = sheets.Tiles();
        tiles.Connect("Calc", 40, 200);
        auto& graph = DASHEVAL::DashEvalLoop::ELoop();
        const long readers = 10000;
        Blocks::CellGrid formulas;
        for (long r = 1; r <= readers; ++r)
            formulas.push_back({"=A1+" + std::to_string(r)});
        graph.SetupEval("Calc", true);
        tiles.SetCellsValue("Calc", 1, 0, formulas, true);
        graph.RunEval();

        Blocks::CellInput input;
        Blocks::SetCI(&input);
        pm.layoutManager.InitLayouts();
        sheets.SetLayouts(&pm.layoutManager);
        AppCore::WorkSheet& pane = *AppCore::WorkSheet::GetWorkSheetPtr(sheets.GetWSheetP("Calc"), true);

        long value = 0;
        // The direct route: write, recalculate the readers, save.
        const auto directStart = std::chrono::steady_clock::now();
        const int directRuns = 20;
        for (int i = 0; i < directRuns; ++i)
            Blocks::DoInputValueOrFormula("Calc", {0, 1}, std::to_string(++value), true);
        const double directMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - directStart).count() /
            directRuns;

        for (auto _ : state) {
            Blocks::WS_SetActiveCell({0, 1}, pane.State);
            input.Focused = true;
            input.SourceSheet = "Calc";
            input.SourceCell = {0, 1};
            input.SourceState = &pane.State;
            Blocks::ActiveValue() = std::to_string(++value);
            input.Formula = false;
            input.ProcessCellExit(false);
        }
        if (tiles.GetCellValue("Calc", 1, readers - 1) != std::to_string(value + readers))
            state.SkipWithError("a reader was not recalculated");
        state.counters["direct_ms"] = directMs;
        state.counters["limit_ms"] = 1.5 * directMs;
        Blocks::SetCI(nullptr);
        sheets.ClearVisibleTabs();
        sheets.SetLayouts(nullptr);
        pool.JoinThreads();
        SetTPOOL(nullptr);
    }
    std::filesystem::remove_all(home);
}

BENCHMARK(BM_CellInputCommit)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
