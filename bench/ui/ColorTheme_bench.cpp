// Colour from a weight with a prepared theme, as heat maps and bars ask for
// one per cell: beside the floor of one L*a*b* to sRGB conversion (which the
// curve colour needs anyway) and beside preparing the scale on every call.
#include <benchmark/benchmark.h>

#include <vector>

#include "ui/context/ColorThemes.h"
#include "ui/context/UIColor.h"

namespace {

constexpr int kColorThemeBenchWeights = 1024;

std::vector<float> ColorThemeBenchWeights()
{
    std::vector<float> weights(kColorThemeBenchWeights);
    for (int i = 0; i < kColorThemeBenchWeights; ++i)
        weights[i] = float(i) / float(kColorThemeBenchWeights - 1);
    return weights;
}

void BM_ColorFromWeightCachedTheme(benchmark::State& state)
{
    const Blocks::ColorThemeBlender blender(Blocks::DefaultHeatmapColorTheme, 0.1f);
    const std::vector<float> weights = ColorThemeBenchWeights();
    for (auto _ : state)
        for (float w : weights)
            benchmark::DoNotOptimize(blender.GetColorFromWeight(w));
    state.SetItemsProcessed(state.iterations() * kColorThemeBenchWeights);
}
BENCHMARK(BM_ColorFromWeightCachedTheme);

// The limit: one L*a*b* colour packed to sRGB per weight.
void BM_LabToSrgbPerWeight(benchmark::State& state)
{
    const std::vector<float> weights = ColorThemeBenchWeights();
    for (auto _ : state)
        for (float w : weights)
            benchmark::DoNotOptimize(UILib::LabtoInt(ColorSpace::Lab{100.0 * w, 20.0 - 40.0 * w, 30.0 * w}));
    state.SetItemsProcessed(state.iterations() * kColorThemeBenchWeights);
}
BENCHMARK(BM_LabToSrgbPerWeight);

// What a drawer would pay if it prepared the scale for every cell.
void BM_ColorFromThemeRefitPerCall(benchmark::State& state)
{
    const std::vector<float> weights = ColorThemeBenchWeights();
    for (auto _ : state)
        for (int i = 0; i < kColorThemeBenchWeights; i += 64)
            benchmark::DoNotOptimize(Blocks::GetColorFromTheme(Blocks::DefaultHeatmapColorTheme, 0.1f, weights[i]));
    state.SetItemsProcessed(state.iterations() * (kColorThemeBenchWeights / 64));
}
BENCHMARK(BM_ColorFromThemeRefitPerCall);

} // namespace
