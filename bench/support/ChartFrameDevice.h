// A hidden window, a Vulkan device and a chart renderer with its uniform
// buffer, and one frame's command buffer and fence, for chart renderer benchmarks.
#pragma once

#include "gpu/draw/c_VUI_PipelineBase.h"

#include <GLFW/glfw3.h>
#include <vulkan/vulkan.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace bench {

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

} // namespace bench
