// The floor every frame benchmark of the real window prints beside its
// figure: one frame with no pane (acquire, clear, move to present, present)
// through the same swap chain on the same device, measured in the same run,
// so that the ratio shows the program's own cost apart from the
// rasteriser's and the X server's.
#pragma once

#include <GLFW/glfw3.h>

#include <sys/resource.h>

#include <chrono>

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"

namespace bench {

// One bare frame: the swap chain image cleared and presented.
inline void DrawBareFrame(AppCore::PipelineManager& pm)
{
    AppCore::TUI_PipelineBase* renderer = pm.layoutManager.GetRenderer();
    AppCore::CurrentFrameData& frame = AppCore::PipelineManager::current_frame;
    if (!renderer)
        return;
    pm.StartFrame();
    if (!pm.AcquireImage())
        return;
    renderer->Render(frame, frame.resources->commandBuffers.front().get(), {});
    pm.FinishFrame();
}

// Milliseconds of CPU the whole process (the rasteriser's threads on
// lavapipe included) has used so far: on a loaded machine the wall clock of
// a frame swings with the other work, the CPU it takes much less.
inline double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

// Milliseconds of one bare frame, events polled first as the frame loop does.
// cpuMs, when given, gets the process CPU it took added.
inline double BareFrameMs(AppCore::PipelineManager& pm, double* cpuMs = nullptr)
{
    const double cpuStart = cpuMs ? ProcessCpuMs() : 0.0;
    const auto start = std::chrono::steady_clock::now();
    glfwPollEvents();
    DrawBareFrame(pm);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (cpuMs)
        *cpuMs += ProcessCpuMs() - cpuStart;
    return ms;
}

} // namespace bench
