// A three-dimensional scatter chart of 1M points in the chart renderer on the
// machine's Vulkan device (lavapipe without a GPU): the drawer's frame whose
// points did not change (their version is the one on the GPU: nothing is
// uploaded, the series drawn through the drawer's perspective, then the axis
// lines, into a 1280 x 800 target) beside its floor, the same draws alone
// from the buffers already written; the frame that uploads every point again
// (doubles to floats in mapped memory), and the upload alone. Limits measured
// in the same run: a memcpy of the point bytes into the same mapping (for the
// upload), and that memcpy followed by the same two submissions with nothing
// to draw (for the frame: the frame protocol alone).
#include "bench/support/ChartBenchTarget.h"
#include "charts/scatter/CDR_ScatterPlot3D.h"
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kScatter3DBenchPane = 4;

// One series of n points in a unit cube, its drawer's transform and axes.
class Scatter3DBench {
public:
    bool Start(size_t n)
    {
        if (!target.Start(1280, 800))
            return false;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (std::vector<double>* v : {&x, &y, &z}) {
            v->resize(n);
            for (double& value : *v)
                value = unit(random);
        }
        xs = {x.data()};
        ys = {y.data()};
        zs = {z.data()};
        counts = {n};
        minY = {0.0};
        maxY = {1.0};
        AppCore::VUI_Plot2DStyle style;
        style.Series.resize(1);
        style.Series[0].MarkerShape = 1;
        style.Series[0].MarkerColor = 0x3366CC;
        style.Series[0].FillColor = 0x222222;
        target.gpu.renderer->ScatterPlot3DInit(style, 1.0f, kScatter3DBenchPane);
        const double box[6] = {0, 1, 0, 1, 0, 1};
        transform = CDR_ScatterPlot3D::BoxTransform(box, {0, -1, 0}, {0, 0, 1}, 1.0f);
        axes = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}};
        viewport = {{0, 0}, target.extent};
        where = target.PlotTarget();
        return true;
    }

    // Version 0 writes every point; another one writes them once.
    void Upload(const std::vector<uint64_t>& pointCounts, uint64_t version = 0)
    {
        target.gpu.renderer->ScatterPlot3DUpload(kScatter3DBenchPane, xs, ys, zs, pointCounts, minY, maxY, false,
                                                 false, 0.0, version);
    }

    // The series draw and the axes, as the drawer's frame has them.
    void Draw()
    {
        AppCore::VUI_PipelineBase& r = *target.gpu.renderer;
        r.ScatterPlot3DDraw(kScatter3DBenchPane, transform, target.scissors, viewport, where);
        r.ScatterPlotAxesAsLinesUpload(kScatter3DBenchPane, axes);
        r.ScatterPlotAxesAsLinesDraw(kScatter3DBenchPane, transform, target.scissors, viewport, where);
    }

    // The same two draws alone: the floor of a frame with nothing to upload.
    void DrawOnly()
    {
        AppCore::VUI_PipelineBase& r = *target.gpu.renderer;
        r.ScatterPlot3DDraw(kScatter3DBenchPane, transform, target.scissors, viewport, where);
        r.ScatterPlotAxesAsLinesDraw(kScatter3DBenchPane, transform, target.scissors, viewport, where);
    }

    bench::ChartBenchTarget target;
    std::vector<double> x, y, z;
    std::vector<const double*> xs, ys, zs;
    std::vector<uint64_t> counts;
    std::vector<double> minY, maxY;
    std::vector<glm::vec3> axes;
    glm::mat4 transform{1.0f};
    VkRect2D viewport{};
    AppCore::VUI_Plot2DTarget where;
};

#define SCATTER3D_BENCH_START(bench, n)                                                                       \
    Scatter3DBench bench;                                                                                     \
    if (!bench.Start(n)) {                                                                                    \
        state.SkipWithError("needs an X display, a Vulkan device and the built shaders: run under xvfb-run"); \
        return;                                                                                               \
    }

void BM_Scatter3DUploadAndDrawEveryFrame(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    SCATTER3D_BENCH_START(b, n);
    b.Upload(b.counts);
    for (auto _ : state) {
        b.Upload(b.counts);
        b.Draw();
    }
    state.counters["points"] = double(n);
}
BENCHMARK(BM_Scatter3DUploadAndDrawEveryFrame)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The drawer's frame with its points unchanged, each frame timed beside the
// floor drawn right after it: the draws alone.
void BM_Scatter3DFrameUnchanged(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    SCATTER3D_BENCH_START(b, n);
    b.Upload(b.counts, 1);
    b.Draw();
    double floorMs = 0;
    for (auto _ : state) {
        b.Upload(b.counts, 1);
        b.Draw();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        b.DrawOnly();
        floorMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["points"] = double(n);
    state.counters["floor_ms"] = floorMs / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_Scatter3DFrameUnchanged)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The upload alone (every point's doubles written as floats into the mapped
// buffer, then the flush): the part of the frame the drawer's side costs.
void BM_Scatter3DUploadOnly(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    SCATTER3D_BENCH_START(b, n);
    b.Upload(b.counts);
    for (auto _ : state) {
        b.Upload(b.counts);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(n);
}
BENCHMARK(BM_Scatter3DUploadOnly)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The limits: the point bytes copied into the same mapping as floats already
// (passes 0: the upload's limit), and with both submissions of the frame
// with nothing to draw (passes 1: the frame's limit).
void BM_Scatter3DLimit_MemcpyAndEmptyPasses(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const bool passes = state.range(1) != 0;
    SCATTER3D_BENCH_START(b, n);
    b.Upload(b.counts);
    AppCore::VUI_PipelineBase& r = *b.target.gpu.renderer;
    AppCore::VUI_ChartScatterPlot3DData& record = r.ScatterPlot3DMap.at(kScatter3DBenchPane);
    void* mapped = record.VertexBuffer.Mapped;
    const std::vector<float> floats(3 * n, 0.5f);
    // The buffer stays; the draws find nothing to draw.
    record.VertexCounts.assign(1, 0);
    record.AxisPointCount = 0;
    for (auto _ : state) {
        std::memcpy(mapped, floats.data(), n * 12);
        benchmark::ClobberMemory();
        if (!passes)
            continue;
        r.ScatterPlot3DDraw(kScatter3DBenchPane, b.transform, b.target.scissors, b.viewport, b.where);
        r.ScatterPlotAxesAsLinesDraw(kScatter3DBenchPane, b.transform, b.target.scissors, b.viewport, b.where);
    }
    state.counters["points"] = double(n);
}
BENCHMARK(BM_Scatter3DLimit_MemcpyAndEmptyPasses)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
