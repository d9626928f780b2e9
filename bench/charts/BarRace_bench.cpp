// Bar-race key frames of a bar chart over 1,000 time steps of 200
// categories whose ranking changes at every step (the target is under
// 100 ms). Prints its milliseconds beside a limit measured in the same run:
// one std::sort of the same category sums per step, the least any ranking
// of every step costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <vector>

#include "charts/bar/CLO_Bar.h"

namespace {

constexpr int kRaceSteps = 1000;
constexpr int kRaceCategories = 200;

// Every step a new ranking: the values drift at speeds of their own.
void FillRace(CLO_Bar& bar)
{
    bar.Details.Animation.HasTimeSeries = true;
    bar.Details.Animation.Frames = 3000;
    bar.Details.Animation.FPS = 30;
    bar.TSCount = kRaceSteps;
    bar.MaxSeriesLength = kRaceCategories;
    bar.FrameSeries.assign(kRaceSteps, std::vector<Series1D>(1));
    for (int s = 0; s < kRaceSteps; ++s) {
        std::vector<double> values(kRaceCategories);
        for (int c = 0; c < kRaceCategories; ++c)
            values[c] = 1000.0 + std::sin(0.37 * c + 0.05 * s * (1 + c % 7)) * 500.0;
        bar.FrameSeries[s][0].Values = std::move(values);
    }
}

void BM_BarRaceKeyFrames(benchmark::State& state)
{
    CLO_Bar bar(nullptr, -1);
    FillRace(bar);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bar.GenerateKeyFrames(true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (bar.KF_BarOrder.FrameCount < static_cast<uint64_t>(kRaceSteps))
        state.SkipWithError("fewer key frames than steps");

    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < kRaceSteps; ++s) {
        const std::vector<double>& values = bar.FrameSeries[s][0].Values;
        std::vector<int> order(kRaceCategories);
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return values[a] < values[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    const double sortMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["ms"] = seconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["sort_floor_ms"] = sortMs;
    state.counters["target_ms"] = 100;
    state.counters["frames"] = static_cast<double>(bar.KF_BarOrder.FrameCount);
}
BENCHMARK(BM_BarRaceKeyFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
