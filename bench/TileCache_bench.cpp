// Worksheet tile store speed: saving and loading a sheet of one million cells
// (125 tiles of 40 x 200) beside writing and reading the same bytes with one
// call, and typed entry of 100k cells beside decoding the same texts alone.
#include "sheets/TileCache.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Blocks::CellGrid;
using Blocks::TileCache;

namespace tile_cache_bench {

// Both extents must stay whole multiples of the 40 x 200 tile: the loops below divide by those
// sizes, 200 / 40 = 5 and 5000 / 200 = 25, and integer division would silently leave a partial
// edge tile out.
constexpr int64_t kCols = 200;   // 5 tiles across
constexpr int64_t kRows = 5000;  // 25 tiles down: 1M cells

fs::path BenchFolder(const std::string& name)
{
    // The process id keeps runs at the same time apart, and the name keeps the benchmarks of one
    // run apart.
    const fs::path folder = fs::temp_directory_path() / ("tarvo_tile_bench_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

CellGrid SheetCells()
{
    CellGrid grid(kRows, std::vector<std::string>(kCols));
    // One column in five stays blank, so 800,000 of the cells hold text. The suffix belongs to the
    // filled branch alone, as + binds tighter than ?:. Row 1, column 2 gives 7919 + 209458, hence
    // "217377.25".
    for (int64_t r = 0; r < kRows; ++r)
        for (int64_t c = 0; c < kCols; ++c)
            grid[r][c] = (c % 5 == 4) ? "" : std::to_string(r * 7919 + c * 104729) + ".25";
    return grid;
}

// The bytes the tile files hold, for the one-call comparisons.
uint64_t SheetBytes(TileCache& cache)
{
    uint64_t bytes = 0;
    for (int64_t tc = 0; tc < kCols / 40; ++tc) {
        for (int64_t tr = 0; tr < kRows / 200; ++tr) {
            CellGrid tile;
            cache.GetOrLoadTile("S", tc, tr, tile);
            // Measures the text form of each tile, not the files on disk, so it also works on a
            // cache that was never saved.
            bytes += TileCache::TileText(tile).size();
        }
    }
    return bytes;
}

void WriteOnce(const fs::path& path, const std::string& bytes)
{
    // Truncating makes each pass write the file anew from length zero.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fsync(fd);
    ::close(fd);
}

void BM_SaveSheet(benchmark::State& state)
{
    const fs::path folder = BenchFolder("save");
    TileCache cache(folder.string());
    cache.Connect("S", 40, 200);
    const CellGrid cells = SheetCells();
    cache.SetCells("S", 0, 0, cells, false);
    const uint64_t bytes = SheetBytes(cache);
    for (auto _ : state) {
        state.PauseTiming();
        // Covers the whole sheet, last column 199 and last row 4999 included, before each timed
        // save. The callback leaves each text as it is, so the byte count taken once above holds
        // for every pass.
        cache.ModifyCells("S", 0, 0, kCols - 1, kRows - 1, [](std::string&, int64_t, int64_t) {}, "");
        state.ResumeTiming();
        if (!cache.SaveTiles())
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    fs::remove_all(folder);
}
// Wall time is the measure because waiting for the disk uses hardly any processor time.
BENCHMARK(BM_SaveSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit: the same number of bytes in one write call and one flush.
void BM_SaveSheet_OneWriteLimit(benchmark::State& state)
{
    const fs::path folder = BenchFolder("write");
    TileCache cache(folder.string());
    cache.Connect("S", 40, 200);
    cache.SetCells("S", 0, 0, SheetCells(), false);
    // Only the length comes from the sheet; the content is filler.
    const std::string bytes(SheetBytes(cache), 'x');
    for (auto _ : state)
        WriteOnce(folder / "one.bin", bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveSheet_OneWriteLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSheet(benchmark::State& state)
{
    const fs::path folder = BenchFolder("load");
    uint64_t bytes = 0;
    {
        // This cache ends with its block, so the timed loop shares nothing with it but the folder.
        TileCache cache(folder.string());
        cache.Connect("S", 40, 200);
        cache.SetCells("S", 0, 0, SheetCells(), false);
        cache.SaveTiles();
        bytes = SheetBytes(cache);
    }
    for (auto _ : state) {
        // A new cache for each pass keeps tiles loaded by the last one out of reach. Making and
        // connecting it is part of the measured time.
        TileCache cache(folder.string());
        cache.Connect("S", 40, 200);
        // Every tile loaded from its file: the whole sheet is read and split.
        const TileCache::SheetRef sheet = cache.GetSheetData("S");
        for (int64_t tc = 0; tc < kCols / 40; ++tc)
            for (int64_t tr = 0; tr < kRows / 200; ++tr)
                benchmark::DoNotOptimize(cache.LoadTile(*sheet, tc, tr, false));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit: the same number of bytes read back with one read call.
void BM_LoadSheet_OneReadLimit(benchmark::State& state)
{
    const fs::path folder = BenchFolder("read");
    TileCache cache(folder.string());
    cache.Connect("S", 40, 200);
    cache.SetCells("S", 0, 0, SheetCells(), false);
    const std::string bytes(SheetBytes(cache), 'x');
    WriteOnce(folder / "one.bin", bytes);
    // Allocated and filled once ahead of the loop, so the passes don't pay for the buffer's
    // memory.
    std::string back(bytes.size(), '\0');
    for (auto _ : state) {
        const int fd = ::open((folder / "one.bin").c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, back.data(), back.size()));
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadSheet_OneReadLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

CellGrid TypedTexts()
{
    const char* shapes[] = {"1234", "12%", "$1,234.50", "3/4/2021", "12:30", "hello", "-5", "=A1+1", "1,000", "-B1"};
    CellGrid grid(1000, std::vector<std::string>(100));
    // Each row shifts the ten shapes by one, so neighbours differ both ways and each shape occurs
    // 10,000 times. Row 3, column 9 gives 12 % 10 = 2, "$1,234.50".
    for (size_t r = 0; r < grid.size(); ++r)
        for (size_t c = 0; c < grid[r].size(); ++c)
            grid[r][c] = shapes[(r + c) % 10];
    return grid;
}

void BM_TypedEntry100k(benchmark::State& state)
{
    const fs::path folder = BenchFolder("typed");
    TileCache cache(folder.string());
    cache.Connect("S", 40, 200);
    const CellGrid texts = TypedTexts();
    for (auto _ : state)
        cache.SetCellsValue("S", 0, 0, texts, false);
    // The literal is the 1000 x 100 grid of TypedTexts; the two must change together, here and in
    // the decode benchmark.
    state.SetItemsProcessed(state.iterations() * 100000);
    fs::remove_all(folder);
}
// Without UseRealTime the rate rests on the benchmark thread's processor time.
BENCHMARK(BM_TypedEntry100k)->Unit(benchmark::kMillisecond);

// The limit: decoding the same texts in a plain loop, without storing them.
void BM_TypedEntry100k_DecodeLimit(benchmark::State& state)
{
    const CellGrid texts = TypedTexts();
    FormatDecoder decoder;
    // Kept outside the loop so the strings can reuse their capacity from call to call.
    std::string value, format;
    for (auto _ : state) {
        for (const auto& row : texts)
            for (const std::string& text : row)
                benchmark::DoNotOptimize(decoder.Decode(text, 0, value, format));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TypedEntry100k_DecodeLimit)->Unit(benchmark::kMillisecond);

} // namespace
