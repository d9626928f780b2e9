// Dataframe table operations: radix index sorts of 10M keys per type beside
// std::stable_sort of the same index, group-by sums with few and many keys,
// pivot growth and the filter scan.
#include "data/frames/MiniFrad.h"
#include "dataframe/ops/DFEval.h"
#include "dataframe/columns/RadixSort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <cstring>
#include <random>
#include <unordered_map>
#include <thread>
#include <vector>

namespace {

// Row numbers up to this count fit the uint32_t indexes used below.
constexpr int64_t SortKeys = 10'000'000;

// Each key type gets its own vector, filled on first use from a fixed seed and then shared, so the
// radix sort and its limit order identical keys.
template <class T> const std::vector<T>& Keys()
{
    static const std::vector<T> keys = [] {
        std::mt19937_64 rng(7);
        std::vector<T> k(SortKeys);
        for (T& v : k) {
            // Floating keys are a whole number from -500000 to 499999 times a power of two from 0
            // to 19: a draw of 500003 with exponent 4 gives 3 * 16 = 48. All are finite and exact
            // even in float, so no NaN or infinity enters the sort. Integer keys take the low bits
            // of the draw and cover the full range of their type.
            if constexpr (std::is_floating_point_v<T>)
                v = static_cast<T>(std::ldexp(double(rng() % 1000000) - 500000, int(rng() % 20)));
            else
                v = static_cast<T>(rng());
        }
        return k;
    }();
    return keys;
}

// hardware_concurrency may return 0 when the count is unknown; at least one thread is then used.
size_t Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

template <class T> void RadixIndex(benchmark::State& state)
{
    const std::vector<T>& keys = Keys<T>();
    std::vector<uint32_t> index(keys.size());
    // Argument 0 means all cores, and any other value one thread.
    const size_t threads = state.range(0) ? Cores() : 1;
    // The key width picks the sorter: 32 bits for int32_t and float, 64 for int64_t and double. It
    // is built before the loop, so its construction is not timed.
    std::conditional_t<sizeof(T) == 4, EvalCore::RadixSort32, EvalCore::RadixSort64> sorter(keys.size());
    for (auto _ : state) {
        if constexpr (std::is_integral_v<T>)
            sorter.SortINT(keys.data(), keys.size(), index.data(), true, threads);
        else
            sorter.SortFLT(keys.data(), keys.size(), index.data(), true, threads);
        benchmark::DoNotOptimize(index.data());
    }
    state.counters["threads"] = static_cast<double>(threads);
    state.SetItemsProcessed(state.iterations() * SortKeys);
}

// The limit: a comparison sort of the same index on one core.
template <class T> void StableSortIndex(benchmark::State& state)
{
    const std::vector<T>& keys = Keys<T>();
    std::vector<uint32_t> index(keys.size());
    for (auto _ : state) {
        // Resets the index to row order in each pass, as the sort would otherwise start from its
        // own sorted result. This reset is part of the measured time.
        std::iota(index.begin(), index.end(), 0u);
        // Compares the mapped RadixKey values, not the raw ones. Equal keys keep their row order
        // because the sort is stable.
        std::stable_sort(index.begin(), index.end(), [&](uint32_t a, uint32_t b) {
            return EvalCore::RadixKey(keys[a]) < EvalCore::RadixKey(keys[b]);
        });
        benchmark::DoNotOptimize(index.data());
    }
    state.SetItemsProcessed(state.iterations() * SortKeys);
}

BENCHMARK(RadixIndex<int32_t>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Iterations(1) times a single pass over the 10M keys, so the figure is one sample and not an
// average.
BENCHMARK(StableSortIndex<int32_t>)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RadixIndex<float>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StableSortIndex<float>)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RadixIndex<int64_t>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StableSortIndex<int64_t>)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RadixIndex<double>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StableSortIndex<double>)->Unit(benchmark::kMillisecond)->Iterations(1);

// key INT (distinct keys), value BIG INT, value FLOAT.
MiniFrad KeyedTable(int64_t rows, int64_t distinct)
{
    // The seed below is fixed, so calls with the same arguments give the same rows and a benchmark
    // can be set beside its limit. distinct must be above 0.
    MiniFrad t;
    t.New("bench");
    t.Set(rows, {"k", "v", "f"}, {TypeInt, TypeBigInt, TypeFloat}, {});
    std::mt19937_64 rng(3);
    for (int64_t r = 0; r < rows; ++r) {
        const int32_t k = static_cast<int32_t>(rng() % distinct);
        const int64_t v = static_cast<int64_t>(rng() % 1000);
        // Half of v, so 7 gives 3.5: exact in float.
        const float f = static_cast<float>(v) * 0.5f;
        std::memcpy(t.GetCTilePtr(r, 0), &k, 4);
        std::memcpy(t.GetCTilePtr(r, 1), &v, 8);
        std::memcpy(t.GetCTilePtr(r, 2), &f, 4);
    }
    return t;
}

void GroupSum(benchmark::State& state)
{
    // Built before the timed loop, but again on each call of this function, which the library may
    // make several times while it settles the iteration count.
    MiniFrad t = KeyedTable(10'000'000, state.range(0));
    const auto eval = DFEvalFactory::create(false);
    for (auto _ : state) {
        MiniFrad out;
        out.New("out");
        eval->GroupBySum(&t, {0}, &out);
        benchmark::DoNotOptimize(out.cTile);
    }
    state.SetItemsProcessed(state.iterations() * t.NbRows);
}
BENCHMARK(GroupSum)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit of a group-by: one hash aggregation pass on one core.
void HashSumLimit(benchmark::State& state)
{
    MiniFrad t = KeyedTable(10'000'000, state.range(0));
    // The loop steps from the first cell by 4 and 8 bytes, which relies on each column being
    // stored as one unbroken run. Only k and v are read; f plays no part in this limit.
    const char* keys = t.GetCTilePtr(0, 0);
    const char* values = t.GetCTilePtr(0, 1);
    for (auto _ : state) {
        std::unordered_map<int32_t, int64_t> sums;
        for (int64_t r = 0; r < t.NbRows; ++r) {
            int32_t k;
            int64_t v;
            std::memcpy(&k, keys + 4 * r, 4);
            std::memcpy(&v, values + 8 * r, 8);
            sums[k] += v;
        }
        benchmark::DoNotOptimize(sums.size());
    }
    state.SetItemsProcessed(state.iterations() * t.NbRows);
}
BENCHMARK(HashSumLimit)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Pivot of 1M rows into R x R cells.
void PivotGrowth(benchmark::State& state)
{
    // The side sets how full the cells are: 10 gives 100 cells of about 10,000 rows each, while
    // 1000 gives a million cells for a million rows, about one row per cell, with roughly 37% of
    // them empty.
    const int64_t side = state.range(0);
    MiniFrad t;
    t.New("bench");
    const int64_t rows = 1'000'000;
    t.Set(rows, {"r", "c", "v"}, {TypeInt, TypeInt, TypeBigFloat}, {});
    std::mt19937_64 rng(5);
    for (int64_t i = 0; i < rows; ++i) {
        const int32_t r = static_cast<int32_t>(rng() % side), c = static_cast<int32_t>(rng() % side);
        const double v = double(i % 100);
        std::memcpy(t.GetCTilePtr(i, 0), &r, 4);
        std::memcpy(t.GetCTilePtr(i, 1), &c, 4);
        std::memcpy(t.GetCTilePtr(i, 2), &v, 8);
    }
    const auto eval = DFEvalFactory::create(false);
    for (auto _ : state) {
        MiniFrad out;
        out.New("out");
        // Row key, column key and operation are set again in each iteration, ahead of the Pivot
        // call that uses them.
        eval->AddPivotRow(0);
        eval->AddPivotCol(1);
        eval->AddOp(2, "AVERAGE", "");
        eval->Pivot(&t, &out);
        benchmark::DoNotOptimize(out.cTile);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(PivotGrowth)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Filter scan of 10M INT cells keeping about half, beside a plain loop
// that only counts the matches.
void FilterScan(benchmark::State& state)
{
    // Keys run evenly from 0 to 999, so "<500" matches 500 of the 1000 values.
    MiniFrad t = KeyedTable(10'000'000, 1000);
    const auto eval = DFEvalFactory::create(false);
    for (auto _ : state) {
        MiniFrad out;
        out.New("out");
        eval->Filter(&t, 0, "<500", &out);
        benchmark::DoNotOptimize(out.cTile);
    }
    state.SetItemsProcessed(state.iterations() * t.NbRows);
}
BENCHMARK(FilterScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void CountLoopLimit(benchmark::State& state)
{
    MiniFrad t = KeyedTable(10'000'000, 1000);
    const char* keys = t.GetCTilePtr(0, 0);
    for (auto _ : state) {
        int64_t n = 0;
        for (int64_t r = 0; r < t.NbRows; ++r) {
            int32_t k;
            std::memcpy(&k, keys + 4 * r, 4);
            // Adds the comparison as 0 or 1. No row is copied, so the gap to FilterScan includes
            // the cost of building the output table.
            n += k < 500;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * t.NbRows);
}
BENCHMARK(CountLoopLimit)->Unit(benchmark::kMillisecond);

} // namespace
