// Regenerating the data-label glyph quads of 100,000 scatter points (what a
// zoom or a label setting asks for, at most once a second while zooming):
// label "P<n>" with the point's y value, measured and written as glyph quads
// in data space. The limit measured in the same run: a plain loop that
// formats the same two texts with snprintf and writes 24 floats a character.
#include "bench/support/BenchUi.h"
#include "charts/scatter/CDR_ScatterPlot.h"
#include "charts/scatter/CLO_ScatterPlot.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kScatterLabels = 100000;

void BM_ScatterLabels100k(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 900);
    CLO_ScatterPlot layout(nullptr, -1);
    layout.Data.resize(1);
    layout.Series.resize(1);
    Series2D& s = layout.Series[0];
    std::vector<double> xs, ys;
    std::vector<std::string> labels;
    for (int i = 0; i < kScatterLabels; ++i) {
        xs.push_back(i % 1000);
        ys.push_back((i * 37) % 1000);
        labels.push_back("P" + std::to_string(i));
    }
    s.X = std::move(xs);
    s.Y = std::move(ys);
    s.Labels = std::move(labels);
    layout.Format.GridlineX.MaxBound = 1000;
    layout.Format.GridlineY.MaxBound = 1000;
    layout.Format.DataLabelPos = 1;
    layout.Format.LabelTypes = {1, 0, 3};
    float x = 0, y = 0, w = 1280, h = 900;
    CDR_ScatterPlot drawer(nullptr, &layout, -1, x, y, w, h);
    drawer.SetParentPane(0, 0, 1280, 900);
    drawer.ChartArea = ImRect(10, 10, 1270, 890);
    drawer.LayoutPlotAxes();
    glm::mat4 m = drawer.ComputeChartTransform();
    std::vector<float> verts;
    std::vector<unsigned> primary, secondary;
    for (auto _ : state) {
        drawer.GenerateLabels(0, m, 1.0f, verts, primary, secondary);
        benchmark::DoNotOptimize(verts.data());
    }
    state.counters["floats"] = double(verts.size());
    UILib::UIDestroyContext(ctx);
}
BENCHMARK(BM_ScatterLabels100k)->Unit(benchmark::kMillisecond);

void BM_ScatterLabelsLimit_FormatAndWrite(benchmark::State& state)
{
    std::vector<float> verts;
    verts.reserve(size_t(kScatterLabels) * 12 * 24);
    char text[64];
    for (auto _ : state) {
        verts.clear();
        for (int i = 0; i < kScatterLabels; ++i) {
            const int n = std::snprintf(text, sizeof text, "P%d, %d", i, (i * 37) % 1000);
            for (int c = 0; c < n; ++c)
                for (int f = 0; f < 24; ++f)
                    verts.push_back(float(c + f));
        }
        benchmark::DoNotOptimize(verts.data());
    }
    state.counters["floats"] = double(verts.size());
}
BENCHMARK(BM_ScatterLabelsLimit_FormatAndWrite)->Unit(benchmark::kMillisecond);

} // namespace
