// Driving a running program from a test thread: work run on its main thread
// between frames, waiting for frames, and waiting for a condition seen there.
#pragma once

#include <GLFW/glfw3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "app/c_PipelineManager.h"
#include "core/ch_ThreadPool.h"

namespace tarvo::test::frames {

using Clock = std::chrono::steady_clock;

// Runs `work` on the main thread through the pool's main queue, asks for a
// few frames after it, and waits (at most 30 s) until it has run.
template <class F> bool OnMain(AppCore::PipelineManager& pipelines, F&& work)
{
    std::atomic<bool> done{false};
    TPOOL->PushMainJob([&] {
        work();
        pipelines.QueueForwardFrames(3);
        done = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!done && Clock::now() < deadline) {
        glfwPostEmptyEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done;
}

// Waits until `count` more frames were drawn (at most 30 s).
inline bool WaitFrames(AppCore::PipelineManager& pipelines, uint64_t count)
{
    const uint64_t target = pipelines.framesDrawn + count;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (pipelines.framesDrawn < target && Clock::now() < deadline) {
        glfwPostEmptyEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pipelines.framesDrawn >= target;
}

// Checks `condition` on the main thread until it holds or `seconds` pass:
// typed keys reach a slow program one per frame, so a fixed number of frames
// is not enough on a loaded machine.
template <class F> bool WaitFor(AppCore::PipelineManager& pipelines, F&& condition, int seconds = 60)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    bool holds = false;
    while (!holds && Clock::now() < deadline) {
        if (!OnMain(pipelines, [&] { holds = condition(); }))
            return false;
        if (!holds)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return holds;
}

} // namespace tarvo::test::frames
