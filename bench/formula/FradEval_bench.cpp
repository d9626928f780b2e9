// Column aggregate kernels: SUM and COUNTIF over long INT and FLOAT columns
// on one thread and on every thread, beside plain loops over the same cells
// (one thread, and split over every thread: the memory-bandwidth limit).
#include "formula/kernels/FradEval.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

template <typename T> constexpr int32_t TypeOf() { return std::is_same_v<T, int> ? TypeInt : TypeFloat; }

template <typename T> bool IsNullCell(T v)
{
    if constexpr (std::is_same_v<T, int>)
        return v == _null_value_int;
    else
        return std::bit_cast<uint32_t>(v) == _null_value_float_bits;
}

// One frame alive at a time (100M rows is 400 MB): the benchmarks of one
// type and size follow each other, so each frame is built once.
template <typename T> const MiniFrad& Frame(int64_t rows)
{
    static std::unique_ptr<MiniFrad> frame;
    static int32_t type = -1;
    if (!frame || frame->NbRows != rows || type != TypeOf<T>()) {
        frame.reset();
        frame = std::make_unique<MiniFrad>();
        frame->New("bench");
        frame->Set(rows, {"c"}, {TypeOf<T>()}, {});
        char* cells = frame->GetCTilePtr(0, 0, 0);
        for (int64_t r = 0; r < rows; ++r) {
            T v = static_cast<T>(r % 1000) / (std::is_same_v<T, int> ? 1 : 8);
            if (r % 10 == 3)
                v = std::bit_cast<T>(std::is_same_v<T, int> ? static_cast<uint32_t>(_null_value_int)
                                                            : _null_value_float_bits);
            MiniFradCell::Store<T>(cells + r * sizeof(T), v);
        }
        type = TypeOf<T>();
    }
    return *frame;
}

int AllThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

template <typename T> using Acc = std::conditional_t<std::is_same_v<T, int>, long, double>;

void Report(benchmark::State& state, int64_t rows, int threads)
{
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * rows * 4);
    state.counters["threads"] = threads;
}

// The limit: a plain loop over the cells, skipping nulls, floats widened.
template <typename T> Acc<T> PlainSum(const T* cells, int64_t begin, int64_t end)
{
    Acc<T> sum = 0;
    for (int64_t r = begin; r < end; ++r)
        if (!IsNullCell(cells[r]))
            sum += cells[r];
    return sum;
}

template <typename T> void BM_PlainSum(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    const int threads = state.range(1) == 0 ? AllThreads() : static_cast<int>(state.range(1));
    const T* cells = reinterpret_cast<const T*>(Frame<T>(rows).GetCTilePtr(0, 0, 0));
    for (auto _ : state) {
        std::vector<Acc<T>> partial(threads);
        std::vector<std::thread> workers;
        const std::vector<uint64_t> ranges = FRADEVAL::GetRanges_T(rows, threads);
        for (int j = 0; j < threads; ++j)
            workers.emplace_back([&, j] { partial[j] = PlainSum(cells, ranges[j], ranges[j + 1]); });
        for (std::thread& w : workers)
            w.join();
        Acc<T> sum = 0;
        for (Acc<T> p : partial)
            sum += p;
        benchmark::DoNotOptimize(sum);
    }
    Report(state, rows, threads);
}

template <typename T> void BM_SUM_T(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    const int threads = state.range(1) == 0 ? AllThreads() : static_cast<int>(state.range(1));
    const MiniFrad& frame = Frame<T>(rows);
    for (auto _ : state) {
        Acc<T> sum = 0;
        FRADEVAL::SUM_T<T, Acc<T>>(&frame, 0, sum, threads, 0, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    Report(state, rows, threads);
}

template <typename T> void BM_PlainCountLess(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    const T* cells = reinterpret_cast<const T*>(Frame<T>(rows).GetCTilePtr(0, 0, 0));
    const T criterion = T(100);
    for (auto _ : state) {
        int64_t count = 0;
        for (int64_t r = 0; r < rows; ++r)
            count += !IsNullCell(cells[r]) && cells[r] < criterion ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
    Report(state, rows, 1);
}

template <typename T> void BM_COUNTIF_T(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    const int threads = state.range(1) == 0 ? AllThreads() : static_cast<int>(state.range(1));
    const MiniFrad& frame = Frame<T>(rows);
    const auto less = FRADEVAL::CriteriaFunction<T>("<");
    const T criterion = T(100);
    for (auto _ : state) {
        int64_t count = 0;
        FRADEVAL::COUNTIF_T<T>(&frame, 0, count, less, criterion, threads, 0, nullptr);
        benchmark::DoNotOptimize(count);
    }
    Report(state, rows, threads);
}

// Rows, threads (0: every thread of the machine). Grouped by type and size
// so each frame is built once.
void Args(benchmark::internal::Benchmark* b, int64_t rows)
{
    b->Args({rows, 1})->Args({rows, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
}

#define FRADEVAL_BENCH_SET(T, ROWS)                                                                                    \
    BENCHMARK(BM_PlainSum<T>)->Apply([](benchmark::internal::Benchmark* b) { Args(b, ROWS); });                       \
    BENCHMARK(BM_SUM_T<T>)->Apply([](benchmark::internal::Benchmark* b) { Args(b, ROWS); });                          \
    BENCHMARK(BM_PlainCountLess<T>)->Args({ROWS, 1})->Unit(benchmark::kMillisecond);                       \
    BENCHMARK(BM_COUNTIF_T<T>)->Apply([](benchmark::internal::Benchmark* b) { Args(b, ROWS); });

// A wildcard whose piece between stars (a run of "a" then "b") is nearly
// found at every byte of a megabyte of "a": the time grows with the text, not
// with text times piece, so each piece length costs about the same. The
// limit: one plain pass over the text that finds its length and its last "b".
const std::string& WildcardText()
{
    static const std::string text = std::string(size_t(1) << 20, 'a') + "b!";
    return text;
}

void BM_WildcardPlainPass(benchmark::State& state)
{
    const std::string& text = WildcardText();
    for (auto _ : state) {
        const size_t n = std::strlen(text.c_str());
        benchmark::DoNotOptimize(std::memchr(text.c_str(), 'b', n));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_WildcardLongPiece(benchmark::State& state)
{
    const std::string& text = WildcardText();
    const std::string pattern = "*" + std::string(size_t(state.range(0)), 'a') + "b*";
    for (auto _ : state)
        benchmark::DoNotOptimize(FRADEVAL::WildcardMatch(pattern.c_str(), text.c_str()));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
    state.counters["piece"] = double(state.range(0) + 1);
}

// A piece of question marks only between stars, as long as the argument.
void BM_WildcardQuestionMarks(benchmark::State& state)
{
    const std::string& text = WildcardText();
    const std::string pattern = "*" + std::string(size_t(state.range(0)), '?') + "*";
    for (auto _ : state)
        benchmark::DoNotOptimize(FRADEVAL::WildcardMatch(pattern.c_str(), text.c_str()));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

BENCHMARK(BM_WildcardPlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardLongPiece)
    ->Arg(8)->Arg(63)->Arg(200)->Arg(1000)->Arg(32768)->Arg(500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardQuestionMarks)->Arg(300000)->Unit(benchmark::kMillisecond);

FRADEVAL_BENCH_SET(int, 10000000)
FRADEVAL_BENCH_SET(float, 10000000)
FRADEVAL_BENCH_SET(int, 100000000)
FRADEVAL_BENCH_SET(float, 100000000)

} // namespace
