// The floor every frame benchmark of the real window prints beside its
// figure: one frame with no pane (acquire, clear, move to present, present)
// through the same swap chain on the same device, measured in the same run,
// so that the ratio shows the program's own cost apart from the
// rasteriser's and the X server's.
#pragma once

#include <GLFW/glfw3.h>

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

// Milliseconds of one bare frame, events polled first as the frame loop does.
inline double BareFrameMs(AppCore::PipelineManager& pm)
{
    const auto start = std::chrono::steady_clock::now();
    glfwPollEvents();
    DrawBareFrame(pm);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bench
