// Recalculation graph speed up to a million cells: the first evaluation of a
// whole sheet (a chain, independent formulas, formulas reading one cell, one
// SUM of a million values), the crawl of 1M formula cells, the run after an edit at the
// head of a chain of 10k to 1M cells, of one cell read by up to 1M formulas, and of
// =SUM(A1:A1000000) after one edit. Each stands beside a limit measured in
// the same run: the tile store reads and writes of the same cells alone,
// with the same arithmetic in a plain loop. The first evaluations and the
// edits also say how many allocations they made per cell (allocs_per_cell).
#include "bench/support/RecalcBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

using Blocks::CellGrid;

namespace {

// Every allocation of the process is counted, so a benchmark can say how
// many a run made per cell beside its time.
std::atomic<uint64_t> g_allocations{0};

} // namespace

// Kept out of line: inlined into a caller, the free of a block from operator
// new reads to the compiler as a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
// Every other form too, so that whatever the process allocates (the GPU
// driver's compiler included) is freed by the function its block came from.
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* block = nullptr;
    const std::size_t alignment = std::max(static_cast<std::size_t>(align), sizeof(void*));
    return posix_memalign(&block, alignment, size ? size : 1) == 0 ? block : nullptr;
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* block = operator new(size, align, std::nothrow))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept
{
    return operator new(size, align, tag);
}
[[gnu::noinline]] void operator delete[](void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}

namespace {

// Counts the allocations of the timed runs of a benchmark and reports them
// per cell the runs computed.
class AllocationCount {
public:
    void Start() { m_from = g_allocations.load(std::memory_order_relaxed); }
    void Stop() { m_total += g_allocations.load(std::memory_order_relaxed) - m_from; }
    void Report(benchmark::State& state, long cells) const
    {
        const double runs = static_cast<double>(state.iterations());
        state.counters["allocs_per_cell"] =
            runs > 0 && cells > 0 ? static_cast<double>(m_total) / runs / static_cast<double>(cells) : 0.0;
    }

private:
    uint64_t m_from = 0;
    uint64_t m_total = 0;
};

constexpr long kLoopMillion = 1000000;
constexpr long kLoopFanOut = 100000;

std::string LoopFormula(const std::string& text) { return std::string(1, '\x13') + text; }

using BenchSheet = recalc_bench::BenchWorksheet;

// Column A: 1, then A(r) = A(r-1) + 1, down to row count.
void PutChain(BenchSheet& sheet, long count)
{
    CellGrid column(static_cast<size_t>(count), std::vector<std::string>(1));
    column[0][0] = "1";
    for (long r = 1; r < count; ++r)
        column[static_cast<size_t>(r)][0] = LoopFormula("A" + std::to_string(r) + "+1");
    sheet.cache->SetCells("S", 0, 0, column, false);
}

// What a run over the chain cannot do without: each cell read and its new
// value written back through the tile store, the additions in a plain loop.
void ReadAndWriteChain(BenchSheet& sheet, long count)
{
    long value = 1;
    for (long r = 1; r < count; ++r) {
        benchmark::DoNotOptimize(sheet.cache->GetCellChars("S", 0, r));
        ++value;
        sheet.cache->SetCellValue("S", 0, r, std::to_string(value), "");
    }
}

// Column A: a million digits, 0 to 9 over and over (their sum 4,500,000).
void PutDigits(BenchSheet& sheet)
{
    CellGrid column(kLoopMillion, std::vector<std::string>(1));
    for (long r = 0; r < kLoopMillion; ++r)
        column[static_cast<size_t>(r)][0] = std::to_string(r % 10);
    sheet.cache->SetCells("S", 0, 0, column, false);
}

// The sum of column A's million values, each read through the tile store.
long SumThroughStore(BenchSheet& sheet)
{
    long sum = 0;
    for (long r = 0; r < kLoopMillion; ++r) {
        const char* text = sheet.cache->GetCellChars("S", 0, r);
        long v = 0;
        std::from_chars(text, text + std::char_traits<char>::length(text), v);
        sum += v;
    }
    return sum;
}

// The million-cell sheets and their graphs take gigabytes: each is let go
// once the last benchmark reading it ran, so a run of them all fits in
// memory.
std::unique_ptr<BenchSheet>& LoopChainHolder()
{
    static std::unique_ptr<BenchSheet> sheet;
    return sheet;
}

// Column A: 1, then A(r) = A(r-1) + 1.
BenchSheet& LoopChain()
{
    std::unique_ptr<BenchSheet>& sheet = LoopChainHolder();
    if (!sheet) {
        sheet = std::make_unique<BenchSheet>("chain");
        PutChain(*sheet, kLoopMillion);
        sheet->loop->EvalSheet("S", false);
    }
    return *sheet;
}

// A sheet opened and evaluated whole: a chain of N cells (A1 = 1, then
// A(r) = A(r-1) + 1) with no node and no map entry kept from before.
void BM_FirstEvalChain(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("first");
    PutChain(sheet, count);
    AllocationCount allocations;
    for (auto _ : state) {
        state.PauseTiming();
        sheet.loop->ResetAll();
        state.ResumeTiming();
        allocations.Start();
        sheet.loop->EvalSheet("S", false);
        allocations.Stop();
    }
    allocations.Report(state, count);
    if (sheet.cache->GetCellValue("S", 0, count - 1) != std::to_string(count))
        state.SkipWithError("the chain's last cell is wrong");
}
BENCHMARK(BM_FirstEvalChain)->Arg(10000)->Arg(100000)->Arg(kLoopMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The limit: reading every cell of the chain and writing its value back
// through the tile store, the additions in a plain loop.
void BM_FirstEvalChain_StoreLimit(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("firstlimit");
    PutChain(sheet, count);
    for (auto _ : state)
        ReadAndWriteChain(sheet, count);
}
BENCHMARK(BM_FirstEvalChain_StoreLimit)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(kLoopMillion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Column A: the row number, column B: B(r) = A(r) * 2, for N rows.
void PutDoubles(BenchSheet& sheet, long count)
{
    CellGrid rows(static_cast<size_t>(count), std::vector<std::string>(2));
    for (long r = 0; r < count; ++r) {
        rows[static_cast<size_t>(r)][0] = std::to_string(r);
        rows[static_cast<size_t>(r)][1] = LoopFormula("A" + std::to_string(r + 1) + "*2");
    }
    sheet.cache->SetCells("S", 0, 0, rows, false);
}

// A sheet opened and evaluated whole: N independent formulas, each reading
// the value beside it.
void BM_FirstEvalDoubles(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("firstdoubles");
    PutDoubles(sheet, count);
    AllocationCount allocations;
    for (auto _ : state) {
        state.PauseTiming();
        sheet.loop->ResetAll();
        state.ResumeTiming();
        allocations.Start();
        sheet.loop->EvalSheet("S", false);
        allocations.Stop();
    }
    allocations.Report(state, count);
    if (sheet.cache->GetCellValue("S", 1, count - 1) != std::to_string(2 * (count - 1)))
        state.SkipWithError("the last formula is wrong");
}
BENCHMARK(BM_FirstEvalDoubles)->Arg(10000)->Arg(100000)->Arg(kLoopMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The limit: both cells of each row read and the formula's value written
// back through the tile store, the products in a plain loop.
void BM_FirstEvalDoubles_StoreLimit(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("firstdoubleslimit");
    PutDoubles(sheet, count);
    for (auto _ : state)
        for (long r = 0; r < count; ++r) {
            benchmark::DoNotOptimize(sheet.cache->GetCellChars("S", 0, r));
            benchmark::DoNotOptimize(sheet.cache->GetCellChars("S", 1, r));
            sheet.cache->SetCellValue("S", 1, r, std::to_string(2 * r), "");
        }
}
BENCHMARK(BM_FirstEvalDoubles_StoreLimit)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(kLoopMillion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A sheet opened and evaluated whole: a million values and one SUM of them.
void BM_FirstEvalSum1M(benchmark::State& state)
{
    BenchSheet sheet("firstsum");
    PutDigits(sheet);
    sheet.cache->SetCell("S", 1, 0, LoopFormula("SUM(A1:A1000000)"));
    AllocationCount allocations;
    for (auto _ : state) {
        state.PauseTiming();
        sheet.loop->ResetAll();
        state.ResumeTiming();
        allocations.Start();
        sheet.loop->EvalSheet("S", false);
        allocations.Stop();
    }
    allocations.Report(state, kLoopMillion);
    if (sheet.cache->GetCellValue("S", 1, 0) != "4500000")
        state.SkipWithError("the sum is wrong");
}
BENCHMARK(BM_FirstEvalSum1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The limit: every value read through the tile store and summed in a plain
// loop, and the sum written back into the formula's cell.
void BM_FirstEvalSum1M_StoreLimit(benchmark::State& state)
{
    BenchSheet sheet("firstsumlimit");
    PutDigits(sheet);
    sheet.cache->SetCell("S", 1, 0, LoopFormula("SUM(A1:A1000000)"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sheet.cache->GetCellChars("S", 1, 0));
        sheet.cache->SetCellValue("S", 1, 0, std::to_string(SumThroughStore(sheet)), "");
    }
}
BENCHMARK(BM_FirstEvalSum1M_StoreLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times edits of A1 alone on an evaluated sheet; the cell of `column` in the
// last row follows A1 by count - 1 on every sheet that uses it (the chain's
// last link, the last reader of A1 plus its row).
void TimeHeadEdits(benchmark::State& state, BenchSheet& sheet, long count, long column)
{
    long head = 1;
    AllocationCount allocations;
    for (auto _ : state) {
        allocations.Start();
        sheet.Edit(0, 0, std::to_string(++head));
        allocations.Stop();
    }
    allocations.Report(state, count);
    if (sheet.cache->GetCellValue("S", column, count - 1) != std::to_string(head + count - 1))
        state.SkipWithError("the last row's cell is wrong");
}

void BM_ChainRecalc1M(benchmark::State& state)
{
    TimeHeadEdits(state, LoopChain(), kLoopMillion, 0);
}
BENCHMARK(BM_ChainRecalc1M)->Unit(benchmark::kMillisecond)->Iterations(10);

// The limit: reading each cell of the chain and writing its new value back
// through the tile store, with the additions in a plain loop.
void BM_ChainRecalc1M_StoreLimit(benchmark::State& state)
{
    BenchSheet& sheet = LoopChain();
    for (auto _ : state)
        ReadAndWriteChain(sheet, kLoopMillion);
    LoopChainHolder().reset();
}
BENCHMARK(BM_ChainRecalc1M_StoreLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same edit and limit on chains of 10k and 100k cells, each made and
// evaluated once for its runs.
void BM_ChainRecalc(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("chainsmall");
    PutChain(sheet, count);
    sheet.loop->EvalSheet("S", false);
    TimeHeadEdits(state, sheet, count, 0);
}
BENCHMARK(BM_ChainRecalc)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ChainRecalc_StoreLimit(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("chainsmalllimit");
    PutChain(sheet, count);
    sheet.loop->EvalSheet("S", false);
    for (auto _ : state)
        ReadAndWriteChain(sheet, count);
}
BENCHMARK(BM_ChainRecalc_StoreLimit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

std::unique_ptr<BenchSheet>& LoopDoublesHolder()
{
    static std::unique_ptr<BenchSheet> sheet;
    return sheet;
}

// The crawl alone: every formula of 1M cells (B(r) = A(r) * 2) into nodes.
BenchSheet& LoopDoubles()
{
    std::unique_ptr<BenchSheet>& sheet = LoopDoublesHolder();
    if (!sheet) {
        sheet = std::make_unique<BenchSheet>("crawl");
        CellGrid rows(kLoopMillion, std::vector<std::string>(2));
        for (long r = 0; r < kLoopMillion; ++r) {
            rows[static_cast<size_t>(r)][0] = std::to_string(r);
            rows[static_cast<size_t>(r)][1] = LoopFormula("A" + std::to_string(r + 1) + "*2");
        }
        sheet->cache->SetCells("S", 0, 0, rows, false);
    }
    return *sheet;
}

void BM_Crawl1MFormulas(benchmark::State& state)
{
    BenchSheet& sheet = LoopDoubles();
    DASHEVAL::CellData data;
    for (auto _ : state) {
        // Nodes live from run to run: each pass starts from none.
        state.PauseTiming();
        sheet.loop->ForgetNodes();
        state.ResumeTiming();
        sheet.loop->SetupEval("S", false);
        for (long r = 0; r < kLoopMillion; ++r) {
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
    BenchSheet& sheet = LoopDoubles();
    DASHEVAL::CellData data;
    for (auto _ : state) {
        std::unordered_map<DASHEVAL::GraphKey, int, DASHEVAL::GraphKeyHash> seen;
        for (long r = 0; r < kLoopMillion; ++r)
            for (long c = 1; c >= 0; --c) {
                sheet.loop->GetCell("S", c, r, data);
                seen.emplace(DASHEVAL::GraphKey{0, c, r}, static_cast<int>(seen.size()));
            }
        benchmark::DoNotOptimize(seen.size());
    }
    LoopDoublesHolder().reset();
}
BENCHMARK(BM_Crawl1MFormulas_ReadLimit)->Unit(benchmark::kMillisecond)->Iterations(2);

// A1 read by B1..BN (= A1 + row): N readers, each its own formula text.
void PutFanOut(BenchSheet& sheet, long count)
{
    CellGrid readers(static_cast<size_t>(count), std::vector<std::string>(1));
    for (long r = 0; r < count; ++r)
        readers[static_cast<size_t>(r)][0] = LoopFormula("A1+" + std::to_string(r));
    sheet.cache->SetCell("S", 0, 0, "1");
    sheet.cache->SetCells("S", 1, 0, readers, false);
}

// A sheet opened and evaluated whole: N formulas reading one cell.
void BM_FirstEvalFanOut(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("firstfanout");
    PutFanOut(sheet, count);
    AllocationCount allocations;
    for (auto _ : state) {
        state.PauseTiming();
        sheet.loop->ResetAll();
        state.ResumeTiming();
        allocations.Start();
        sheet.loop->EvalSheet("S", false);
        allocations.Stop();
    }
    allocations.Report(state, count);
    if (sheet.cache->GetCellValue("S", 1, count - 1) != std::to_string(count))
        state.SkipWithError("a reader is wrong");
}
BENCHMARK(BM_FirstEvalFanOut)->Arg(10000)->Arg(kLoopFanOut)->Arg(kLoopMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FanOut(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("fanout");
    PutFanOut(sheet, count);
    sheet.loop->EvalSheet("S", false);
    TimeHeadEdits(state, sheet, count, 1);
}
BENCHMARK(BM_FanOut)->Arg(10000)->Arg(kLoopFanOut)->Arg(kLoopMillion)->Unit(benchmark::kMillisecond)->Iterations(5);

// The limit: each reader read and its new value written back through the
// tile store, the additions in a plain loop.
void BM_FanOut_StoreLimit(benchmark::State& state)
{
    const long count = static_cast<long>(state.range(0));
    BenchSheet sheet("fanoutlimit");
    PutFanOut(sheet, count);
    long value = 1;
    for (auto _ : state) {
        ++value;
        for (long r = 0; r < count; ++r) {
            benchmark::DoNotOptimize(sheet.cache->GetCellChars("S", 1, r));
            sheet.cache->SetCellValue("S", 1, r, std::to_string(value + r), "");
        }
    }
}
BENCHMARK(BM_FanOut_StoreLimit)
    ->Arg(10000)
    ->Arg(kLoopFanOut)
    ->Arg(kLoopMillion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A1:A1000000 and B1 = SUM of them; one value changes.
void BM_SumMillionEdit(benchmark::State& state)
{
    BenchSheet sheet("sum");
    PutDigits(sheet);
    sheet.cache->SetCell("S", 1, 0, LoopFormula("SUM(A1:A1000000)"));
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
    PutDigits(sheet);
    for (auto _ : state)
        benchmark::DoNotOptimize(SumThroughStore(sheet));
}
BENCHMARK(BM_SumMillionEdit_ReadLimit)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
