// A real device for the tests: a hidden GLFW window under the X display and a
// VkPipelineBase started on it (lavapipe here). Skips when there is no display.
#pragma once

#include "gpu/device/c_VkPipelineBase.h"
#include "support/Patience.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <memory>

namespace tarvo::test {

class GpuTestDevice {
public:
    // Opens the window; false (after a skip message) without a display.
    bool OpenWindow(int width = 320, int height = 240)
    {
        if (std::getenv("DISPLAY") == nullptr)
            return false;
        glfwSetErrorCallback([](int code, const char* text) { std::fprintf(stderr, "GLFW error %d: %s\n", code, text); });
        // A display connection closed by the test before can still be going
        // away; the X server then refuses the next one for a moment.
        const auto end = std::chrono::steady_clock::now() + kHangBound;
        for (int attempt = 0; window == nullptr && (attempt == 0 || std::chrono::steady_clock::now() < end);
             ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (glfwInit() != GLFW_TRUE)
                continue;
            glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
            glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
            window = glfwCreateWindow(width, height, "tarvo gpu test", nullptr, nullptr);
        }
        return window != nullptr;
    }

    bool Start()
    {
        if (!OpenWindow())
            return false;
        base = std::make_unique<AppCore::VkPipelineBase>(ready);
        return base->InitPipelines({window});
    }

    ~GpuTestDevice()
    {
        base.reset();
        if (window)
            glfwDestroyWindow(window);
        glfwTerminate();
    }

    bool ready = false;
    GLFWwindow* window = nullptr;
    std::unique_ptr<AppCore::VkPipelineBase> base;
};

} // namespace tarvo::test

// Starts the device or skips the test when no display is available.
#define TARVO_START_GPU(device)                                                      \
    do {                                                                             \
        if (std::getenv("DISPLAY") == nullptr)                                       \
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";               \
        ASSERT_TRUE((device).Start()) << "Vulkan start-up failed on this machine";  \
    } while (0)
