// Key-based table operations at 1M and 10M rows and 1, 2 and 8 threads:
// group-by sums over a TEXT key (100 groups; a FLOAT sum over 4096 groups)
// and an INT key (1000 groups),
// deduplication (count distinct) of a TEXT key with few and many values, and
// the SORT of TEXT and INT keys. Each sits beside its limit measured in the
// same run on one core: a hash pass (std::unordered_map) for the group-by and
// distinct, std::sort for the sorts.
#include "data/frames/MiniFrad.h"
#include "dataframe/ops/DFEval.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dfeval_keys_bench {

// Columns: 0 TEXT key of `distinct` values in mixed case, 1 INT key of
// 1000 values, 2 BIG FLOAT value, 3 INT of random values, 4 FLOAT of prices
// (two decimals, 0 to 9999.99).
struct KeyTable {
    MiniFrad Table;
    // Views into Table.cMint, not copies: they stay valid only while that heap is neither resized
    // nor freed.
    std::vector<std::string_view> Texts;

    // Builds the table in two passes. The first picks a word for each row and adds up the lengths,
    // so that the text heap can be sized once; the second fills the cells. distinct must not be 0,
    // as it is the divisor when picking.
    KeyTable(int64_t rows, uint32_t distinct)
    {
        // A fixed seed gives the same table in every run; adding distinct gives each key count its
        // own sequence.
        std::mt19937_64 rng(11 + distinct);
        std::vector<std::string> words(distinct);
        // 100003 is prime, so the numbers differ for all w below it: w = 1 gives "Region 7919", w
        // = 2 "region 15838" and w = 13 "Region 2944" (102947 - 100003). No two words differ by
        // case alone, so a case-blind grouping finds as many keys as an exact one.
        for (uint32_t w = 0; w < distinct; ++w)
            words[w] = std::string(w % 2 ? "Region " : "region ") + std::to_string(w * 7919 % 100003);
        std::vector<uint32_t> pick(static_cast<size_t>(rows));
        uint64_t heap = 0;
        for (auto& p : pick) {
            p = static_cast<uint32_t>(rng() % distinct);
            heap += words[p].size();
        }
        Table.New("bench");
        Table.Set(rows, {"t", "k", "v", "n", "p"}, {TypeText, TypeInt, TypeBigFloat, TypeInt, TypeFloat}, {});
        // Must come before the fill loop, which copies into cMint directly with no bounds check.
        Table.ResizeCMint(heap);
        uint64_t at = 0;
        for (int64_t r = 0; r < rows; ++r) {
            const std::string& w = words[pick[static_cast<size_t>(r)]];
            std::memcpy(Table.cMint + at, w.data(), w.size());
            // A word has at most 13 characters (7 for the prefix, 6 for the number), well inside
            // 16 bits.
            const auto length = static_cast<uint16_t>(w.size());
            // A TEXT cell lies in two parts: the 8-byte heap offset in part 0 and the 2-byte
            // length in part 1.
            std::memcpy(Table.GetCTilePtr(r, 0, 0), &at, 8);
            std::memcpy(Table.GetCTilePtr(r, 0, 1), &length, 2);
            at += w.size();
            const auto k = static_cast<int32_t>(rng() % 1000);
            // Quarters from 0 to 24999.75 are exact in binary. Even 10M of them add up to less
            // than 2.5e11, so a double holds each partial sum exactly and the order in which
            // threads add rows cannot change the result.
            const double v = static_cast<double>(rng() % 100000) / 4.0;
            // Takes the low 32 bits, so values span the whole int32_t range, negatives included.
            const auto n = static_cast<int32_t>(rng());
            std::memcpy(Table.GetCTilePtr(r, 1), &k, 4);
            std::memcpy(Table.GetCTilePtr(r, 2), &v, 8);
            std::memcpy(Table.GetCTilePtr(r, 3), &n, 4);
            const float p = static_cast<float>(rng() % 1000000) / 100.0f;
            std::memcpy(Table.GetCTilePtr(r, 4), &p, 4);
        }
        // Reads offsets and lengths back from the finished table, so the one-core limits work on
        // the same heap bytes as the table operations.
        Texts.resize(static_cast<size_t>(rows));
        for (int64_t r = 0; r < rows; ++r) {
            uint64_t offset;
            uint16_t length;
            std::memcpy(&offset, Table.GetCTilePtr(r, 0, 0), 8);
            std::memcpy(&length, Table.GetCTilePtr(r, 0, 1), 2);
            Texts[static_cast<size_t>(r)] = {Table.cMint + offset, length};
        }
    }

    // Copies sizeof(T) bytes, so T must match the width of the column: int32_t for 1 and 3, double
    // for 2, float for 4. Column 0 does not fit, since its cells are split in two parts. The cast
    // drops const only to get the pointer; the cell is just read.
    template <class T> T Value(int col, int64_t row) const
    {
        T v;
        std::memcpy(&v, const_cast<MiniFrad&>(Table).GetCTilePtr(row, col), sizeof(T));
        return v;
    }
};

// Keeps one table per pair of row count and distinct texts until the program ends. The first
// caller builds it ahead of its timed loop and later ones share it, so an operation must leave its
// input unchanged.
KeyTable& TableOf(int64_t rows, uint32_t distinct)
{
    static std::map<std::pair<int64_t, uint32_t>, std::unique_ptr<KeyTable>> tables;
    auto& t = tables[{rows, distinct}];
    // operator[] has just added an empty pointer for a new pair, which marks a table still to be
    // built.
    if (!t)
        t = std::make_unique<KeyTable>(rows, distinct);
    return *t;
}

std::unique_ptr<DFEval> EvaluatorWith(int threads)
{
    auto eval = DFEvalFactory::create(false);
    // Replaces the hook that sets the thread count: n becomes the requested number whatever size
    // is passed in. The returned lock is default-constructed, so it holds no mutex.
    eval->ComputeType = [threads](size_t, int& n) {
        n = threads;
        return std::make_pair(0, std::unique_lock<std::timed_mutex>());
    };
    return eval;
}

// Arguments: rows, distinct texts, threads.
template <class Op> void RunTableOp(benchmark::State& state, Op op)
{
    KeyTable& t = TableOf(state.range(0), static_cast<uint32_t>(state.range(1)));
    const auto eval = EvaluatorWith(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        // The output table is created and destroyed inside the timed region, so both costs are
        // part of the result.
        MiniFrad out;
        out.New("out");
        op(*eval, t.Table, out);
        benchmark::DoNotOptimize(out.cTile);
    }
    state.counters["threads"] = static_cast<double>(state.range(2));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void GroupSumText(benchmark::State& s)
{
    RunTableOp(s, [](DFEval& e, MiniFrad& t, MiniFrad& out) {
        // The operation is added in each iteration, before the grouping that uses it.
        e.AddOp(2, "SUM", "");
        e.GroupByOps(&t, {0}, &out);
    });
}
void GroupSumFloatText(benchmark::State& s)
{
    RunTableOp(s, [](DFEval& e, MiniFrad& t, MiniFrad& out) {
        e.AddOp(4, "SUM", "");
        e.GroupByOps(&t, {0}, &out);
    });
}
void GroupSumInt(benchmark::State& s)
{
    RunTableOp(s, [](DFEval& e, MiniFrad& t, MiniFrad& out) {
        e.AddOp(2, "SUM", "");
        e.GroupByOps(&t, {1}, &out);
    });
}
void DistinctText(benchmark::State& s)
{
    RunTableOp(s, [](DFEval& e, MiniFrad& t, MiniFrad& out) { e.Dedup(&t, {0}, &out); });
}
void SortText(benchmark::State& s)
{
    RunTableOp(s, [](DFEval& e, MiniFrad& t, MiniFrad& out) { e.Sort(&t, {0}, &out, true); });
}
// Sorts column 3, whose random values rarely repeat, not the 1000-value key of column 1.
void SortInt(benchmark::State& s)
{
    RunTableOp(s, [](DFEval& e, MiniFrad& t, MiniFrad& out) { e.Sort(&t, {3}, &out, true); });
}

// ---- Limits, one core ----

// Sums of column col, read as T, per text key.
template <class T, int col> void HashSumTextLimitOf(benchmark::State& state)
{
    KeyTable& t = TableOf(state.range(0), static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        // Keyed by views, so no text is copied; hashing and comparing still read the characters in
        // the heap.
        std::unordered_map<std::string_view, double> sums;
        for (int64_t r = 0; r < state.range(0); ++r)
            sums[t.Texts[static_cast<size_t>(r)]] += t.Value<T>(col, r);
        benchmark::DoNotOptimize(sums.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void HashSumTextLimit(benchmark::State& state) { HashSumTextLimitOf<double, 2>(state); }
void HashSumFloatTextLimit(benchmark::State& state) { HashSumTextLimitOf<float, 4>(state); }
void HashSumIntLimit(benchmark::State& state)
{
    KeyTable& t = TableOf(state.range(0), static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        std::unordered_map<int32_t, double> sums;
        for (int64_t r = 0; r < state.range(0); ++r)
            sums[t.Value<int32_t>(1, r)] += t.Value<double>(2, r);
        benchmark::DoNotOptimize(sums.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void HashDistinctTextLimit(benchmark::State& state)
{
    KeyTable& t = TableOf(state.range(0), static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        std::unordered_set<std::string_view> seen;
        for (int64_t r = 0; r < state.range(0); ++r)
            seen.insert(t.Texts[static_cast<size_t>(r)]);
        benchmark::DoNotOptimize(seen.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void StdSortTextLimit(benchmark::State& state)
{
    KeyTable& t = TableOf(state.range(0), static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        // Copies the views, not the characters, and does so untimed; without a new copy, later
        // iterations would sort sorted data. The comparison is by bytes, so "Region" comes before
        // "region".
        std::vector<std::string_view> copy = t.Texts;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void StdSortIntLimit(benchmark::State& state)
{
    KeyTable& t = TableOf(state.range(0), static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int32_t> copy(static_cast<size_t>(state.range(0)));
        for (int64_t r = 0; r < state.range(0); ++r)
            copy[static_cast<size_t>(r)] = t.Value<int32_t>(3, r);
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Registers six runs, two row counts by three thread counts. The order of Args is the one
// RunTableOp reads through range(0) to range(2).
void Threads(benchmark::internal::Benchmark* b, int64_t distinct)
{
    for (int64_t rows : {1'000'000, 10'000'000})
        for (int64_t threads : {1, 2, 8})
            b->Args({rows, distinct, threads});
    // Wall time is needed here, since the CPU time of the main thread leaves out work done by
    // other threads.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
// Passes two arguments only, so a benchmark registered through it must not read range(2).
void Limit(benchmark::internal::Benchmark* b, int64_t distinct)
{
    for (int64_t rows : {1'000'000, 10'000'000})
        b->Args({rows, distinct});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(GroupSumText)->Apply([](auto* b) { Threads(b, 100); });
BENCHMARK(HashSumTextLimit)->Apply([](auto* b) { Limit(b, 100); });
BENCHMARK(GroupSumFloatText)->Apply([](auto* b) { Threads(b, 4096); });
BENCHMARK(HashSumFloatTextLimit)->Apply([](auto* b) { Limit(b, 4096); });
// The 100 only selects the cached table already used by GroupSumText; the INT key has 1000 values
// whatever distinct is.
BENCHMARK(GroupSumInt)->Apply([](auto* b) { Threads(b, 100); });
BENCHMARK(HashSumIntLimit)->Apply([](auto* b) { Limit(b, 100); });
BENCHMARK(DistinctText)->Apply([](auto* b) { Threads(b, 100); });
BENCHMARK(DistinctText)->Apply([](auto* b) { Threads(b, 50000); });
BENCHMARK(HashDistinctTextLimit)->Apply([](auto* b) { Limit(b, 100); });
BENCHMARK(HashDistinctTextLimit)->Apply([](auto* b) { Limit(b, 50000); });
BENCHMARK(SortText)->Apply([](auto* b) { Threads(b, 50000); });
BENCHMARK(StdSortTextLimit)->Apply([](auto* b) { Limit(b, 50000); });
// Both INT sorts pass 100 so that they read the same table; column 3 does not depend on the number
// of texts.
BENCHMARK(SortInt)->Apply([](auto* b) { Threads(b, 100); });
BENCHMARK(StdSortIntLimit)->Apply([](auto* b) { Limit(b, 100); });

} // namespace dfeval_keys_bench
