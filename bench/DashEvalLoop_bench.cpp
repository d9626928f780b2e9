// Recalculation graph speed on a million cells: the crawl of 1M formula
// cells, the run after an edit at the head of a 1M-cell chain, of one cell
// read by 100k formulas, and of =SUM(A1:A1000000) after one edit. Each
// stands beside a limit measured in the same run: the tile store reads and
// writes of the same cells alone, with the same arithmetic in a plain loop.
#include "formula/DashEvalLoop.h"
#include "sheets/TileCache.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using Blocks::CellGrid;
using Blocks::TileCache;
using DASHEVAL::CellKey;
using DASHEVAL::DashEvalLoop;

namespace {

constexpr long kMillion = 1000000;
constexpr long kFanOut = 100000;

std::string Formula(const std::string& text) { return std::string(1, '\x13') + text; }

// A store in a temporary folder whose writes queue into its own graph, as
// the program wires the registry's store to the global one.
struct BenchSheet {
    fs::path folder;
    std::unique_ptr<TileCache> cache;
    std::unique_ptr<DashEvalLoop> loop = std::make_unique<DashEvalLoop>();

    explicit BenchSheet(const std::string& name)
    {
        folder = fs::temp_directory_path() / ("tarvo_recalc_bench_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        cache = std::make_unique<TileCache>(folder.string());
        cache->Connect("S", 40, 200);
        loop->tiles = cache.get();
        DashEvalLoop* graph = loop.get();
        cache->Links.RemoveFromCoordMap = [graph](const std::string& s, int64_t c, int64_t r) {
            graph->RemoveFromCoordMap(CellKey{s, c, r});
        };
        cache->Links.AddToEval = [graph](const std::string& s, int64_t c, int64_t r) {
            graph->AddToEval(CellKey{s, c, r});
        };
        cache->Links.AddDepToEval = [graph](const std::string& s, int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
            graph->AddDepToEval(s, c0, r0, c1, r1);
        };
    }
    ~BenchSheet()
    {
        loop.reset();
        cache.reset();
        fs::remove_all(folder);
    }
    // A user's edit of one cell and the run that follows.
    void Edit(long column, long row, const std::string& cell)
    {
        loop->SetupEval("S", false);
        cache->SetCells("S", column, row, {{cell}}, true);
        loop->RunEval();
    }
};

// Column A: 1, then A(r) = A(r-1) + 1.
BenchSheet& Chain()
{
    static BenchSheet sheet("chain");
    static bool built = false;
    if (!built) {
        CellGrid column(kMillion, std::vector<std::string>(1));
        column[0][0] = "1";
        for (long r = 1; r < kMillion; ++r)
            column[static_cast<size_t>(r)][0] = Formula("A" + std::to_string(r) + "+1");
        sheet.cache->SetCells("S", 0, 0, column, false);
        sheet.loop->EvalSheet("S", false);
        built = true;
    }
    return sheet;
}

void BM_ChainRecalc1M(benchmark::State& state)
{
    BenchSheet& sheet = Chain();
    long head = 1;
    for (auto _ : state)
        sheet.Edit(0, 0, std::to_string(++head));
    if (sheet.cache->GetCellValue("S", 0, kMillion - 1) != std::to_string(head + kMillion - 1))
        state.SkipWithError("the chain's last cell is wrong");
}
BENCHMARK(BM_ChainRecalc1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The limit: reading each cell of the chain and writing its new value back
// through the tile store, with the additions in a plain loop.
void BM_ChainRecalc1M_StoreLimit(benchmark::State& state)
{
    BenchSheet& sheet = Chain();
    for (auto _ : state) {
        long value = 1;
        for (long r = 1; r < kMillion; ++r) {
            benchmark::DoNotOptimize(sheet.cache->GetCellChars("S", 0, r));
            ++value;
            sheet.cache->SetCellValue("S", 0, r, std::to_string(value), "");
        }
    }
}
BENCHMARK(BM_ChainRecalc1M_StoreLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

// The crawl alone: every formula of 1M cells (B(r) = A(r) * 2) into nodes.
BenchSheet& Doubles()
{
    static BenchSheet sheet("crawl");
    static bool built = false;
    if (!built) {
        CellGrid rows(kMillion, std::vector<std::string>(2));
        for (long r = 0; r < kMillion; ++r) {
            rows[static_cast<size_t>(r)][0] = std::to_string(r);
            rows[static_cast<size_t>(r)][1] = Formula("A" + std::to_string(r + 1) + "*2");
        }
        sheet.cache->SetCells("S", 0, 0, rows, false);
        built = true;
    }
    return sheet;
}

void BM_Crawl1MFormulas(benchmark::State& state)
{
    BenchSheet& sheet = Doubles();
    DASHEVAL::CellData data;
    for (auto _ : state) {
        sheet.loop->SetupEval("S", false);
        for (long r = 0; r < kMillion; ++r) {
            sheet.loop->GetCell("S", 1, r, data);
            DASHEVAL::ProtoDagNode proto(sheet.loop->ToGraphKey("S", 1, r), -1, -1, false);
            sheet.loop->FormulaCrawl(data, 0, 0, proto);
        }
        benchmark::DoNotOptimize(sheet.loop->nodes.size());
    }
    state.counters["nodes"] = static_cast<double>(sheet.loop->nodes.size());
}
BENCHMARK(BM_Crawl1MFormulas)->Unit(benchmark::kMillisecond)->Iterations(2);

// The limit: reading and splitting the same 2M cells, and one hash-map
// entry per cell.
void BM_Crawl1MFormulas_ReadLimit(benchmark::State& state)
{
    BenchSheet& sheet = Doubles();
    DASHEVAL::CellData data;
    for (auto _ : state) {
        std::unordered_map<DASHEVAL::GraphKey, int, DASHEVAL::GraphKeyHash> seen;
        for (long r = 0; r < kMillion; ++r)
            for (long c = 1; c >= 0; --c) {
                sheet.loop->GetCell("S", c, r, data);
                seen.emplace(DASHEVAL::GraphKey{0, c, r}, static_cast<int>(seen.size()));
            }
        benchmark::DoNotOptimize(seen.size());
    }
}
BENCHMARK(BM_Crawl1MFormulas_ReadLimit)->Unit(benchmark::kMillisecond)->Iterations(2);

// A1 read by B1..B100000 (= A1 + row).
void BM_FanOut100k(benchmark::State& state)
{
    BenchSheet sheet("fanout");
    CellGrid readers(kFanOut, std::vector<std::string>(1));
    for (long r = 0; r < kFanOut; ++r)
        readers[static_cast<size_t>(r)][0] = Formula("A1+" + std::to_string(r));
    sheet.cache->SetCell("S", 0, 0, "1");
    sheet.cache->SetCells("S", 1, 0, readers, false);
    sheet.loop->EvalSheet("S", false);
    long value = 1;
    for (auto _ : state)
        sheet.Edit(0, 0, std::to_string(++value));
    if (sheet.cache->GetCellValue("S", 1, kFanOut - 1) != std::to_string(value + kFanOut - 1))
        state.SkipWithError("a reader is wrong");
}
BENCHMARK(BM_FanOut100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// A1:A1000000 and B1 = SUM of them; one value changes.
void BM_SumMillionEdit(benchmark::State& state)
{
    BenchSheet sheet("sum");
    CellGrid column(kMillion, std::vector<std::string>(1));
    for (long r = 0; r < kMillion; ++r)
        column[static_cast<size_t>(r)][0] = std::to_string(r % 10);
    sheet.cache->SetCells("S", 0, 0, column, false);
    sheet.cache->SetCell("S", 1, 0, Formula("SUM(A1:A1000000)"));
    sheet.loop->EvalSheet("S", false);
    long value = 0;
    for (auto _ : state)
        sheet.Edit(0, 4, std::to_string(++value));
    const long expected = 4500000 - 4 + value;
    if (sheet.cache->GetCellValue("S", 1, 0) != std::to_string(expected))
        state.SkipWithError("the sum is wrong");
}
BENCHMARK(BM_SumMillionEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

// The limit: reading the million values through the store and summing them
// in a plain loop.
void BM_SumMillionEdit_ReadLimit(benchmark::State& state)
{
    BenchSheet sheet("sumlimit");
    CellGrid column(kMillion, std::vector<std::string>(1));
    for (long r = 0; r < kMillion; ++r)
        column[static_cast<size_t>(r)][0] = std::to_string(r % 10);
    sheet.cache->SetCells("S", 0, 0, column, false);
    for (auto _ : state) {
        long sum = 0;
        for (long r = 0; r < kMillion; ++r) {
            const char* text = sheet.cache->GetCellChars("S", 0, r);
            long v = 0;
            std::from_chars(text, text + std::char_traits<char>::length(text), v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SumMillionEdit_ReadLimit)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
