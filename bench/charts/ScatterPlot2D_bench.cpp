// Two-dimensional scatter charts in the chart renderer on the machine's
// Vulkan device (lavapipe without a GPU), for 1M and 10M points:
//   - the upload of every point (doubles to floats in mapped memory), against
//     the limit of a memcpy of the same bytes into the same mapping;
//   - the per-frame upload without flags, which touches no buffer (one pass
//     over the series), against that memcpy too;
//   - redrawing uploaded points (markers of 4 and 1 pixels) into a 1280 x 800
//     target (targets: 1M within a 33 ms frame, 10M within 100 ms), each
//     redraw beside its floor drawn right after it (floor_ms): one draw of the
//     same points with the same pipeline, push block and target recorded
//     bare, so the ratio shows the chart's own cost apart from the
//     rasteriser's; and against the limit of the same draw with nothing to
//     draw (the frame protocol alone).
#include "bench/support/ChartBenchTarget.h"
#include "app/c_LayoutManager.h"
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::ChartFrameDevice;
constexpr uint32_t kScatterBenchW = 1280, kScatterBenchH = 800;

// A renderer with every pipeline, a colour and depth target with its
// framebuffer, and one series of n points scattered over the target.
class ScatterBench {
public:
    bool Start(size_t n, float markerSize = 4.0f)
    {
        if (!frame.Start(kScatterBenchW, kScatterBenchH))
            return false;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0.0, kScatterBenchW), y(0.0, kScatterBenchH);
        xs.resize(n);
        ys.resize(n);
        for (size_t i = 0; i < n; ++i) {
            xs[i] = x(random);
            ys[i] = y(random);
        }
        series.resize(1);
        series[0].XValues = &xs;
        series[0].YValues = &ys;
        series[0].ClippedLength = static_cast<uint32_t>(n);
        series[0].TrendLine.assign(2, glm::vec2(0.0f));
        AppCore::VUI_Plot2DStyle style;
        style.Series.resize(1);
        style.Series[0].MarkerShape = 1;
        style.Series[0].MarkerSize = markerSize;
        style.Series[0].MarkerColor = 0x3366CC;
        gpu.renderer->ScatterPlot2DInit(style, 1.0f, 1);
        target = frame.PlotTarget();
        scissors = frame.scissors;
        return true;
    }

    void Upload(bool all)
    {
        AppCore::VUI_Plot2DData plot;
        plot.VertexChanged = all;
        plot.AnimationLength = static_cast<int32_t>(xs.size());
        gpu.renderer->ScatterPlot2DUpload(1, plot, series);
    }

    void Draw() { gpu.renderer->ScatterPlot2DDraw(1, glm::mat4(1.0f), scissors, 1.0f, target); }

    // The floor of a redraw: the series' markers drawn in one bare pass.
    void BareDraw()
    {
        AppCore::VUI_PipelineBase& r = *gpu.renderer;
        const AppCore::VUI_PipelineBase::ChartScatterPlot2DData& record = r.ScatterPlot2DMap.at(1);
        auto& vk = vk::defaultDispatchLoaderDynamic;
        AppCore::VUI_PipelineBase::ChartingData_UBO ubo;
        ubo.ViewportSize = {1600.0f, 1200.0f};
        r.UpdateUniformBuffer(ubo);
        const VkCommandBuffer cb = target.CommandBuffer;
        if (target.Fence != VK_NULL_HANDLE)
            r.WaitForFence(target.Fence);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vk.vkBeginCommandBuffer(cb, &begin);
        VkRenderPassBeginInfo pass{};
        pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        pass.renderPass = r.RenderPass.get();
        pass.framebuffer = target.Framebuffer;
        pass.renderArea = {{0, 0}, target.Extent};
        vk.vkCmdBeginRenderPass(cb, &pass, VK_SUBPASS_CONTENTS_INLINE);
        const VkPipelineLayout layout = r.PipelineLayout2D.get();
        if (!r.DescriptorSet.Sets.empty()) {
            const VkDescriptorSet set = r.DescriptorSet.Sets[0].get();
            vk.vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
        }
        const VkViewport viewport{0, 0, float(target.Extent.width), float(target.Extent.height), 0, 1};
        vk.vkCmdSetViewport(cb, 0, 1, &viewport);
        const VkRect2D scissor{{scissors.X, scissors.Y},
                               {static_cast<uint32_t>(scissors.Width), static_cast<uint32_t>(scissors.Height)}};
        vk.vkCmdSetScissor(cb, 0, 1, &scissor);
        vk.vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, r.Pipelines[AppCore::VUI_PipelineBase::VUI_POINT_2D].get());
        const VkBuffer vb = record.VertexBuffer.Buffer.Buffer.get();
        const VkDeviceSize offset = 0;
        vk.vkCmdBindVertexBuffers(cb, 0, 1, &vb, &offset);
        const AppCore::VUI_Series2DStyle& style = record.Style.Series[0];
        AppCore::VUI_PipelineBase::PushConstants2D push;
        push.ScreenScale = {2.0f / target.DisplaySize.x, 2.0f / target.DisplaySize.y};
        push.Color = {0.2f, 0.4f, 0.8f, style.MarkerAlpha}; // 0x3366CC
        push.Size = style.MarkerSize * record.Scale;
        push.Shape = style.MarkerShape - 1;
        vk.vkCmdPushConstants(cb, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof push, &push);
        vk.vkCmdDraw(cb, record.VertexCounts[0], 1, 0, 0);
        vk.vkCmdEndRenderPass(cb);
        AppCore::VUI_FrameData frame;
        frame.CommandBuffer = cb;
        frame.Fence = target.Fence;
        frame.Signal = target.Signal;
        r.FinishDraw(frame); // submits and waits, as the chart's draw does
    }

    AppCore::VUI_MappedBuffer& Points() { return gpu.renderer->ScatterPlot2DMap.at(1).VertexBuffer; }

    ~ScatterBench()
    {
        if (gpu.device && gpu.device->GetDevice())
            vk::Device(gpu.device->GetDevice()).waitIdle();
        if (gpu.renderer)
            gpu.renderer->ScatterPlot2DMap.clear();
    }

    bench::ChartBenchTarget frame;
    ChartFrameDevice& gpu = frame.gpu;
    std::vector<double> xs, ys;
    std::vector<AppCore::VUI_Series2DData> series;
    AppCore::VUI_Plot2DTarget target;
    AppCore::VUI_PipelineBase::ScissorsRect scissors;
};

#define SCATTER_BENCH_START(bench, n)                                                                    \
    ScatterBench bench;                                                                                  \
    if (!bench.Start(n)) {                                                                               \
        state.SkipWithError("needs an X display, a Vulkan device and the built shaders: run under xvfb-run"); \
        return;                                                                                          \
    }

void BM_Scatter2DUploadPoints(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    SCATTER_BENCH_START(b, n);
    // The buffer is made once; each upload converts every point into it.
    b.Upload(true);
    for (auto _ : state)
        b.Upload(true);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 8);
}
BENCHMARK(BM_Scatter2DUploadPoints)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void BM_Scatter2DUploadLimit_Memcpy(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    SCATTER_BENCH_START(b, n);
    b.Upload(true);
    const std::vector<float> floats(2 * n, 1.0f);
    for (auto _ : state) {
        std::memcpy(b.Points().Mapped, floats.data(), n * 8);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 8);
}
BENCHMARK(BM_Scatter2DUploadLimit_Memcpy)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void BM_Scatter2DUploadNoFlags(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    SCATTER_BENCH_START(b, n);
    b.Upload(true);
    for (auto _ : state)
        b.Upload(false);
}
BENCHMARK(BM_Scatter2DUploadNoFlags)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

void BM_Scatter2DRedraw(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    ScatterBench b;
    if (!b.Start(n, static_cast<float>(state.range(1)))) {
        state.SkipWithError("needs an X display, a Vulkan device and the built shaders: run under xvfb-run");
        return;
    }
    b.Upload(true);
    double floorMs = 0;
    for (auto _ : state) {
        b.Draw();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        b.BareDraw();
        floorMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["points"] = double(n);
    state.counters["floor_ms"] = floorMs / double(std::max<int64_t>(state.iterations(), 1));
}
// Markers of 4 and of 1 pixel.
BENCHMARK(BM_Scatter2DRedraw)->Args({100000, 4})->Args({1000000, 4})->Args({1000000, 1})->Args({10000000, 4})->Unit(benchmark::kMillisecond);

void BM_Scatter2DRedrawLimit_EmptyPass(benchmark::State& state)
{
    SCATTER_BENCH_START(b, 1);
    b.Upload(true);
    b.series[0].ClippedLength = 0;
    b.gpu.renderer->ScatterPlot2DUpdateClippedLengths(1, b.series);
    for (auto _ : state)
        b.Draw();
}
BENCHMARK(BM_Scatter2DRedrawLimit_EmptyPass)->Unit(benchmark::kMillisecond);

} // namespace
