// Fuzzy scores at the largest texts the formula functions accept: the
// partial ratio and the whole ratio whose work is just below the bound,
// beside a plain loop of as many dependent 64-bit word steps (the bound's
// own measure), which should take well under a second.
#include "formula/kernels/FuzzyScore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

std::string Letters(size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 25);
    std::string text(length, 'a');
    for (char& c : text)
        c = static_cast<char>('a' + pick(random));
    return text;
}

// The longest text whose score against a needle of this length is allowed.
size_t LongestText(size_t needle, bool partial)
{
    size_t low = needle, high = size_t{1} << 30;
    while (low + 1 < high) {
        const size_t mid = (low + high) / 2;
        const uint64_t work = partial ? Fuzzy::PartialRatioWork(mid, needle) : Fuzzy::RatioWork(mid, needle);
        (work <= Fuzzy::MaxWork ? low : high) = mid;
    }
    return low;
}

void BM_PartialRatioAtTheBound(benchmark::State& state)
{
    const size_t needle = static_cast<size_t>(state.range(0));
    const std::string pattern = Letters(needle, 1);
    const std::string text = Letters(LongestText(needle, true), 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(Fuzzy::PartialRatioAlignment(text, pattern).score);
    state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_PartialRatioAtTheBound)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RatioAtTheBound(benchmark::State& state)
{
    const size_t needle = static_cast<size_t>(state.range(0));
    const std::string pattern = Letters(needle, 3);
    const std::string text = Letters(std::min<size_t>(LongestText(needle, false), 64 << 20), 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(Fuzzy::Ratio(text, pattern));
    state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RatioAtTheBound)->Arg(100000)->Unit(benchmark::kMillisecond);

// The limit: MaxWork dependent add-and-or word steps.
void BM_PlainWordStepsOfTheBound(benchmark::State& state)
{
    for (auto _ : state) {
        uint64_t v = ~uint64_t{0};
        uint64_t mask = 0x5555555555555555ull;
        for (uint64_t i = 0; i < Fuzzy::MaxWork; ++i) {
            v = (v + (v & mask)) | (v & ~mask);
            mask = (mask << 1) | (mask >> 63);
        }
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_PlainWordStepsOfTheBound)->Unit(benchmark::kMillisecond);

} // namespace
