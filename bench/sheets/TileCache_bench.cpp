// Worksheet tile store speed: saving and loading a sheet of 10k, 100k and 1M
// cells (200 columns, tiles of 40 x 200) beside writing and reading the same
// bytes with one call (and, for loading, making the same cells from bytes in
// memory), and typed entry of 100k cells beside decoding the same
// texts alone. The store saves and loads with the program's worker pool.
#include "bench/support/BenchPool.h"
#include "sheets/tiles/TileCache.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Blocks::CellGrid;
using Blocks::TileCache;

namespace tile_cache_bench {

constexpr int64_t kCols = 200;        // 5 tiles across
constexpr int64_t kTileRows = 200;

int64_t SheetRows(const benchmark::State& state) { return state.range(0) / kCols; }
int64_t TilesDown(int64_t rows) { return (rows + kTileRows - 1) / kTileRows; }

using bench_support::BenchPool;

fs::path BenchFolder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("tarvo_tile_bench_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

CellGrid SheetCells(int64_t rows)
{
    CellGrid grid(static_cast<size_t>(rows), std::vector<std::string>(kCols));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < kCols; ++c)
            grid[r][c] = (c % 5 == 4) ? "" : std::to_string(r * 7919 + c * 104729) + ".25";
    return grid;
}

// A store on the folder holding the sheet's cells, none of them saved.
std::unique_ptr<TileCache> FilledCache(const fs::path& folder, int64_t rows)
{
    auto cache = std::make_unique<TileCache>(folder.string());
    cache->Connect("S", 40, 200);
    cache->SetCells("S", 0, 0, SheetCells(rows), false);
    return cache;
}

// The bytes the tile files hold, for the one-call comparisons.
uint64_t SheetBytes(TileCache& cache, int64_t rows)
{
    uint64_t bytes = 0;
    for (int64_t tc = 0; tc < kCols / 40; ++tc) {
        for (int64_t tr = 0; tr < TilesDown(rows); ++tr) {
            CellGrid tile;
            cache.GetOrLoadTile("S", tc, tr, tile);
            bytes += TileCache::TileText(tile).size();
        }
    }
    return bytes;
}

void WriteOnce(const fs::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fsync(fd);
    ::close(fd);
}

// Dropping what an iteration loaded is no part of loading it.
template <class T> void DropUntimed(benchmark::State& state, std::unique_ptr<T>& loaded)
{
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
}

// The bytes processed per iteration, and the folder removed.
void EndSheetBench(benchmark::State& state, uint64_t bytes, const fs::path& folder)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    fs::remove_all(folder);
}

void SheetSizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_SaveSheet(benchmark::State& state)
{
    const int64_t rows = SheetRows(state);
    const fs::path folder = BenchFolder("save");
    BenchPool pool;
    TileCache cache(folder.string());
    cache.Connect("S", 40, 200);
    const CellGrid cells = SheetCells(rows);
    cache.SetCells("S", 0, 0, cells, false);
    const uint64_t bytes = SheetBytes(cache, rows);
    for (auto _ : state) {
        state.PauseTiming();
        cache.ModifyCells("S", 0, 0, kCols - 1, rows - 1, [](std::string&, int64_t, int64_t) {}, "");
        state.ResumeTiming();
        if (!cache.SaveTiles())
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveSheet)->Apply(SheetSizes);

// The limit: the same number of bytes in one write call and one flush.
void BM_SaveSheet_OneWriteLimit(benchmark::State& state)
{
    const int64_t rows = SheetRows(state);
    const fs::path folder = BenchFolder("write");
    const std::unique_ptr<TileCache> filled = FilledCache(folder, rows);
    TileCache& cache = *filled;
    const std::string bytes(SheetBytes(cache, rows), 'x');
    for (auto _ : state)
        WriteOnce(folder / "one.bin", bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveSheet_OneWriteLimit)->Apply(SheetSizes);

// A folder holding the sheet's tile files, and the bytes they hold.
uint64_t SavedSheet(const fs::path& folder, int64_t rows)
{
    const std::unique_ptr<TileCache> filled = FilledCache(folder, rows);
    TileCache& cache = *filled;
    cache.SaveTiles();
    return SheetBytes(cache, rows);
}

std::vector<std::pair<int64_t, int64_t>> SheetTiles(int64_t rows)
{
    std::vector<std::pair<int64_t, int64_t>> tiles;
    for (int64_t tc = 0; tc < kCols / 40; ++tc)
        for (int64_t tr = 0; tr < TilesDown(rows); ++tr)
            tiles.emplace_back(tc, tr);
    return tiles;
}

// Every tile loaded from its file one after another, as cells are first
// read: the whole sheet is read and split.
void BM_LoadSheet(benchmark::State& state)
{
    const int64_t rows = SheetRows(state);
    const fs::path folder = BenchFolder("load");
    const uint64_t bytes = SavedSheet(folder, rows);
    for (auto _ : state) {
        auto cache = std::make_unique<TileCache>(folder.string());
        cache->Connect("S", 40, 200);
        {
            const TileCache::SheetRef sheet = cache->GetSheetData("S");
            for (const auto& [tc, tr] : SheetTiles(rows))
                benchmark::DoNotOptimize(cache->LoadTile(*sheet, tc, tr, false));
        }
        DropUntimed(state, cache);
    }
    EndSheetBench(state, bytes, folder);
}
BENCHMARK(BM_LoadSheet)->Apply(SheetSizes);

// The whole sheet loaded at once, as work on every tile (a row or column
// insertion) loads it: the tiles are read and split together.
void BM_LoadSheetTogether(benchmark::State& state)
{
    const int64_t rows = SheetRows(state);
    const fs::path folder = BenchFolder("together");
    const uint64_t bytes = SavedSheet(folder, rows);
    BenchPool pool;
    const std::vector<std::pair<int64_t, int64_t>> tiles = SheetTiles(rows);
    for (auto _ : state) {
        auto cache = std::make_unique<TileCache>(folder.string());
        cache->Connect("S", 40, 200);
        {
            const TileCache::SheetRef sheet = cache->GetSheetData("S");
            benchmark::DoNotOptimize(cache->LoadTiles(*sheet, tiles, false));
        }
        DropUntimed(state, cache);
    }
    EndSheetBench(state, bytes, folder);
}
BENCHMARK(BM_LoadSheetTogether)->Apply(SheetSizes);

// The limit: the same number of bytes read back with one read call.
void BM_LoadSheet_OneReadLimit(benchmark::State& state)
{
    const int64_t rows = SheetRows(state);
    const fs::path folder = BenchFolder("read");
    const std::unique_ptr<TileCache> filled = FilledCache(folder, rows);
    TileCache& cache = *filled;
    const std::string bytes(SheetBytes(cache, rows), 'x');
    WriteOnce(folder / "one.bin", bytes);
    std::string back(bytes.size(), '\0');
    for (auto _ : state) {
        const int fd = ::open((folder / "one.bin").c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, back.data(), back.size()));
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadSheet_OneReadLimit)->Apply(SheetSizes);

// A second reference beside the one read, for what the read floor leaves
// out: a loaded tile is a grid of one string per cell, so a million cells are
// a million strings (32 MB of them beside 9 MB of file bytes) wherever their
// bytes come from. Here every tile's grid is made from its file text already
// in memory, each cell copied from a place worked out before the timing: no
// file is read and no separator searched for.
void BM_LoadSheet_MakeCellsLimit(benchmark::State& state)
{
    const int64_t rows = SheetRows(state);
    const fs::path folder = BenchFolder("cells");
    const std::unique_ptr<TileCache> filled = FilledCache(folder, rows);
    TileCache& cache = *filled;
    struct Slice {
        size_t at, size;
    };
    std::vector<std::string> texts;
    std::vector<std::vector<Slice>> slices;
    uint64_t bytes = 0;
    for (const auto& [tc, tr] : SheetTiles(rows)) {
        CellGrid tile;
        cache.GetOrLoadTile("S", tc, tr, tile);
        texts.push_back(TileCache::TileText(tile));
        bytes += texts.back().size();
        std::vector<Slice>& cells = slices.emplace_back();
        size_t at = 0;
        for (const auto& row : tile)
            for (const std::string& cell : row) {
                cells.push_back({at, cell.size()});
                at += cell.size() + 1;
            }
    }
    for (auto _ : state) {
        auto grids = std::make_unique<std::vector<CellGrid>>();
        grids->reserve(texts.size());
        for (size_t t = 0; t < texts.size(); ++t) {
            const char* text = texts[t].data();
            const Slice* cell = slices[t].data();
            CellGrid& grid = grids->emplace_back();
            grid.reserve(200);
            for (int64_t r = 0; r < 200; ++r) {
                std::vector<std::string>& row = grid.emplace_back();
                row.reserve(40);
                for (int64_t c = 0; c < 40; ++c, ++cell)
                    row.emplace_back(text + cell->at, cell->size);
            }
        }
        benchmark::DoNotOptimize(grids->data());
        DropUntimed(state, grids);
    }
    EndSheetBench(state, bytes, folder);
}
BENCHMARK(BM_LoadSheet_MakeCellsLimit)->Apply(SheetSizes);

CellGrid TypedTexts()
{
    const char* shapes[] = {"1234", "12%", "$1,234.50", "3/4/2021", "12:30", "hello", "-5", "=A1+1", "1,000", "-B1"};
    CellGrid grid(1000, std::vector<std::string>(100));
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
    state.SetItemsProcessed(state.iterations() * 100000);
    fs::remove_all(folder);
}
BENCHMARK(BM_TypedEntry100k)->Unit(benchmark::kMillisecond);

// The limit: decoding the same texts in a plain loop, without storing them.
void BM_TypedEntry100k_DecodeLimit(benchmark::State& state)
{
    const CellGrid texts = TypedTexts();
    FormatDecoder decoder;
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
