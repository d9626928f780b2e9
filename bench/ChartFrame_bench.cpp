// The chart renderer's frame protocol on the machine's Vulkan device
// (lavapipe without a GPU): per GPU-drawn pane one uniform copy through the
// graphics queue and the two fence waits around its submission, with one and
// with two panes a frame. The limit measured in the same run: the same number
// of bare submissions, each an empty batch and one fence wait.
#include "gpu/c_VUI_PipelineBase.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <vulkan/vulkan.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// A hidden window, a device and a renderer with its uniform buffer, and one
// frame's command buffer and fence.
class ChartFrameDevice {
public:
    bool Start()
    {
        if (!std::getenv("DISPLAY"))
            return false;
        // The display connection of the run before can still be going away;
        // the X server then refuses the next one for a moment.
        for (int attempt = 0; attempt < 20 && !window; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (glfwInit() != GLFW_TRUE)
                continue;
            glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
            glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
            window = glfwCreateWindow(64, 64, "tarvo chart frame bench", nullptr, nullptr);
        }
        if (!window)
            return false;
        device = std::make_unique<AppCore::VkPipelineBase>(ready);
        if (!device->InitPipelines({window}))
            return false;
        renderer = std::make_unique<AppCore::VUI_PipelineBase>(*device);
        renderer->CreateUniformBuffer();
        pool = device->CreateCommandPool(device->GetGraphicsQueue().Family, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
        commands = std::move(device->AllocateCommandBuffers(pool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1).front());
        fence = device->CreateFence(true);
        frame.CommandBuffer = commands.get();
        frame.Fence = fence.get();
        return true;
    }

    ~ChartFrameDevice()
    {
        if (device && device->GetDevice())
            vk::Device(device->GetDevice()).waitIdle();
        fence.reset();
        commands.reset();
        pool.reset();
        renderer.reset();
        device.reset();
        if (window)
            glfwDestroyWindow(window);
        glfwTerminate();
    }

    bool ready = false;
    GLFWwindow* window = nullptr;
    std::unique_ptr<AppCore::VkPipelineBase> device;
    std::unique_ptr<AppCore::VUI_PipelineBase> renderer;
    AppCore::VkOwner<VkCommandPool> pool;
    AppCore::VkOwner<VkCommandBuffer> commands;
    AppCore::VkOwner<VkFence> fence;
    AppCore::VUI_FrameData frame;
};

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
