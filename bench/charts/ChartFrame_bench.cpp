// The chart renderer's frame protocol on the machine's Vulkan device
// (lavapipe without a GPU): per GPU-drawn pane one uniform copy through the
// graphics queue and the two fence waits around its submission, with one and
// with two panes a frame. The limit measured in the same run: the same number
// of bare submissions, each an empty batch and one fence wait.
#include "bench/support/ChartFrameDevice.h"
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <vulkan/vulkan.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using bench::ChartFrameDevice;

void BM_ChartFrameProtocol(benchmark::State& state)
{
    ChartFrameDevice gpu;
    if (!gpu.Start()) {
        state.SkipWithError("needs an X display and a Vulkan device: run under xvfb-run");
        return;
    }
    const int panes = static_cast<int>(state.range(0));
    AppCore::VUI_PipelineBase::ChartingData_UBO data;
    data.ViewportSize = {1600.0f, 1200.0f};
    for (auto _ : state) {
        for (int pane = 0; pane < panes; ++pane) {
            vk::CommandBuffer cb(gpu.frame.CommandBuffer);
            cb.reset();
            cb.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
            data.ViewportSize.x += 1.0f;
            gpu.renderer->UpdateUniformBuffer(data);
            gpu.renderer->FinishDraw(gpu.frame);
        }
    }
    state.counters["panes"] = panes;
}
BENCHMARK(BM_ChartFrameProtocol)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ChartFrameLimit_BareSubmit(benchmark::State& state)
{
    ChartFrameDevice gpu;
    if (!gpu.Start()) {
        state.SkipWithError("needs an X display and a Vulkan device: run under xvfb-run");
        return;
    }
    const int panes = static_cast<int>(state.range(0));
    const VkDevice device = gpu.device->GetDevice();
    for (auto _ : state) {
        for (int pane = 0; pane < panes; ++pane) {
            vk::defaultDispatchLoaderDynamic.vkResetFences(device, 1, &gpu.frame.Fence);
            gpu.renderer->SubmitCommandBuffer({VK_NULL_HANDLE, gpu.frame.Fence, VK_NULL_HANDLE}, VK_NULL_HANDLE);
            gpu.renderer->WaitForFence(gpu.frame.Fence);
        }
    }
    state.counters["panes"] = panes;
}
BENCHMARK(BM_ChartFrameLimit_BareSubmit)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
