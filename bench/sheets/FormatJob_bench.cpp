// Whole-sheet format jobs over a million cells (1,000 x 1,000 in tiles of
// 40 x 200): a bold job run to its end, and a bold-on job overtaken by the
// bold-off command that followed it, beside one plain pass of the tile store
// over the same cells that rewrites each cell's text in place.
#include "sheets/state/CellFormatCommands.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace format_job_bench {

namespace fs = std::filesystem;

constexpr int64_t kCols = 1000;
constexpr int64_t kRows = 1000;

struct FormatJobSheet {
    fs::path folder;
    Blocks::TileCache cache;

    explicit FormatJobSheet(const std::string& name)
        : folder(fs::temp_directory_path() / ("tarvo_format_job_bench_" + name + "_" + std::to_string(::getpid()))),
          cache((fs::remove_all(folder), fs::create_directories(folder), folder.string()))
    {
        cache.Connect("S", 40, 200);
        Blocks::CellGrid grid(kRows, std::vector<std::string>(kCols));
        for (int64_t r = 0; r < kRows; ++r)
            for (int64_t c = 0; c < kCols; ++c)
                grid[r][c] = std::to_string(r * 31 + c);
        cache.SetCells("S", 0, 0, grid, false);
    }
    ~FormatJobSheet() { fs::remove_all(folder); }

    // Every 997th cell's format part holds the letter (or none does).
    bool SampledFormat(char letter, bool on)
    {
        for (int64_t i = 0; i < kCols * kRows; i += 997) {
            const std::string cell = cache.GetCell("S", i % kCols, i / kCols);
            const std::string format = Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::FormatPart];
            if ((format.find(letter) != std::string::npos) != on)
                return false;
        }
        return true;
    }
};

void BM_PlainPassMillionCells(benchmark::State& state)
{
    FormatJobSheet sheet("plain");
    for (auto _ : state) {
        sheet.cache.ModifyAllTiles(
            "S", 0, 0,
            [](std::string& cell, int64_t, int64_t) {
                cell.push_back('\x13');
                cell.pop_back();
            },
            "plain");
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_PlainPassMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BoldJobMillionCells(benchmark::State& state)
{
    FormatJobSheet sheet("bold");
    bool on = true;
    for (auto _ : state) {
        Blocks::SetAllCellsFormatCode("S", 'B', on, 0, 0, &sheet.cache);
        on = !on;
    }
    if (!sheet.SampledFormat('B', !on))
        state.SkipWithError("the job did not reach every cell");
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_BoldJobMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

// The user turns bold on and at once off again: the first job runs on
// another thread, the second overtakes it, and the sheet must end unbolded.
void BM_BoldJobOvertakenMillionCells(benchmark::State& state)
{
    FormatJobSheet sheet("overtaken");
    for (auto _ : state) {
        const uint64_t onTicket = Blocks::TakeFormatJobTicket(Blocks::FormatJobKind::Flag);
        const uint64_t offTicket = Blocks::TakeFormatJobTicket(Blocks::FormatJobKind::Flag);
        std::thread first([&] { Blocks::SetAllCellsFormatCode("S", 'B', true, 0, 0, &sheet.cache, onTicket); });
        Blocks::SetAllCellsFormatCode("S", 'B', false, 0, 0, &sheet.cache, offTicket);
        first.join();
        if (!sheet.SampledFormat('B', false)) {
            state.SkipWithError("the overtaken job left bold cells behind");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}
BENCHMARK(BM_BoldJobOvertakenMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace format_job_bench
