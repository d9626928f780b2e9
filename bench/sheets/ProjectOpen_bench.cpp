// Opening a saved project whose worksheet holds a chain of a million
// formulas with their values, from an empty project, on the open's worker as
// the window does it (settings, the tile store's connection, the evaluation
// of the sheet, and the save of what the evaluation changed), beside the
// limit of the same sheet's tiles read by a store of its own and evaluated
// from nothing on the main thread, in the same run. tiles_written counts the
// tile files the open wrote: the values it computes are the ones it read, so
// it writes none.
#include "app/user_AppDataIO.h"
#include "bench/support/BenchProject.h"
#include "core/system/ch_ThreadPool.h"
#include "formula/loop/DashEvalLoop.h"
#include "sheets/project/SheetManager.h"
#include "sheets/project/SheetManagerSeams.h"
#include "sheets/tiles/TileCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long kOpenChain = 1000000;

// The open's evaluation as the program wires it: one graph on the
// registry's tile store, its progress handed on.
struct EvaluatingServices : Blocks::StandInSheetServices {
    std::unique_ptr<DASHEVAL::DashEvalLoop> loop;
    bool EvaluateSheet(const std::string& sheet, const std::function<void(double)>& progress) override
    {
        loop = std::make_unique<DASHEVAL::DashEvalLoop>();
        loop->tiles = Blocks::TCACHE();
        loop->RunProgress = progress;
        loop->EvalSheet(sheet, true);
        loop->RunProgress = nullptr;
        return true;
    }
};

struct OpenBenchProject {
    OpenBenchProject() : hub("tarvo")
    {
        // As the program starts: the open's worker allocates from the main heap.
        ShareTheMainHeap();
        MapLargeBlocksApart();
        const unsigned hardware = std::max(2u, std::thread::hardware_concurrency());
        pool = std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(std::min(hardware - 1, 64u)));
        SetTPOOL(pool.get());
        root = MakeBenchProject(hub, "projectopen");
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Chain", -1);
        Blocks::CellGrid column(static_cast<size_t>(kOpenChain), std::vector<std::string>(1));
        column[0][0] = "1";
        for (long r = 1; r < kOpenChain; ++r)
            column[static_cast<size_t>(r)][0] = "\x13" "A" + std::to_string(r) + "+1";
        Blocks::TileCache& tiles = sheets.Tiles();
        tiles.Connect("Chain", 40, 200);
        tiles.SetCells("Chain", 0, 0, column, false);
        {
            DASHEVAL::DashEvalLoop loop;
            loop.tiles = &tiles;
            loop.EvalSheet("Chain", false);
        }
        saved = tiles.SaveTiles() && sheets.SaveProject() &&
                tiles.GetCellValue("Chain", 0, kOpenChain - 1) == std::to_string(kOpenChain);
        // Kept aside: the first open lets the bench's temporary project go.
        folder = root / "Saved";
        fs::copy(sheets.ProjectPath(), folder, fs::copy_options::recursive);
        // An empty project, opened before each timed open: the open starts
        // as after an empty start, with no other sheet to let go.
        empty = root / "Empty";
        for (const char* sub : {"Settings", "Sheets_Work", "Sheets_Dataframe", "Sheets_Chart"})
            fs::create_directories(empty / sub);
        std::ofstream(empty / "Settings" / "Settings.ptvo") << R"({"Settings": {}})";
        sheets.SetServices(&services);
    }
    ~OpenBenchProject()
    {
        Blocks::SMGR()->SetServices(nullptr);
        pool->ExecMainQueue();
        SetTPOOL(nullptr);
        pool.reset();
        fs::remove_all(root);
    }
    // A copy of the saved project, opened as a project of its own.
    fs::path Copy(int run) const
    {
        const fs::path copy = root / ("Open" + std::to_string(run));
        fs::remove_all(copy);
        fs::copy(folder, copy, fs::copy_options::recursive);
        return copy;
    }
    static std::vector<std::pair<fs::path, fs::file_time_type>> TileStamps(const fs::path& project)
    {
        std::vector<std::pair<fs::path, fs::file_time_type>> stamps;
        for (const auto& entry : fs::recursive_directory_iterator(project / "Sheets_Work"))
            if (entry.is_regular_file())
                stamps.emplace_back(entry.path(), entry.last_write_time());
        return stamps;
    }

    AppCore::AppDataIO hub;
    std::unique_ptr<ch_ThreadPool> pool;
    EvaluatingServices services;
    fs::path root, folder, empty;
    bool saved = false;
};

void BM_OpenMillionFormulaProject(benchmark::State& state)
{
    OpenBenchProject project;
    if (!project.saved) {
        state.SkipWithError("the project was not saved");
        return;
    }
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    double openSeconds = 0, limitSeconds = 0, written = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path copy = project.Copy(run++);
        const auto stamps = OpenBenchProject::TileStamps(copy);
        if (!sheets.OpenProject(project.empty.string(), 0)) {
            state.SkipWithError("the empty project did not open");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!sheets.StartOpenProject(copy.string(), 0)) {
            state.SkipWithError("the open did not start");
            return;
        }
        while (sheets.OpenInProgress()) {
            project.pool->ExecMainQueue();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (sheets.ProjectPath() != copy ||
            sheets.Tiles().GetCellValue("Chain", 0, kOpenChain - 1) != std::to_string(kOpenChain)) {
            state.SkipWithError("the opened project lacks its values");
            return;
        }
        for (const auto& [path, stamp] : stamps)
            written += fs::last_write_time(path) != stamp ? 1 : 0;

        // The limit: the same tiles read by a store of their own and
        // evaluated from nothing.
        const auto limitStart = std::chrono::steady_clock::now();
        {
            Blocks::TileCache tiles((copy / "Sheets_Work").string());
            tiles.Connect("Chain", 40, 200);
            DASHEVAL::DashEvalLoop loop;
            loop.tiles = &tiles;
            loop.EvalSheet("Chain", true);
        }
        limitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - limitStart).count();
        state.ResumeTiming();
    }
    const double runs = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["open_s"] = openSeconds / runs;
    state.counters["load_and_eval_s"] = limitSeconds / runs;
    state.counters["vs_limit"] = limitSeconds > 0 ? openSeconds / limitSeconds : 0;
    state.counters["tiles_written"] = written / runs;
}
BENCHMARK(BM_OpenMillionFormulaProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
