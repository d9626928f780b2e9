// Frame time of the real window at 1280 x 720 with text-heavy panes, split
// into drawing and recording the panes and waiting for the GPU (lavapipe
// where there is no GPU). Needs an X display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A pane that fills its rectangle with lines of text, as a table pane does.
class TextPane : public AppCore::TUI_PaneBase {
public:
    void DrawPane() override
    {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        list->PushClipRect(ImVec2(posX, posY), ImVec2(posX + sizeX, posY + sizeY));
        char line[160];
        for (float y = posY; y < posY + sizeY; y += 16.0f) {
            std::snprintf(line, sizeof line, "%10.3f  %-24s %12d %12.5f  row text of a busy table pane, column after column",
                          y * 1.25, "label", static_cast<int>(y), y / 7.0);
            list->AddText(ImVec2(posX + 4, y), IM_COL32(20, 20, 60, 255), line);
        }
        list->PopClipRect();
    }
};

void BM_FrameTimeTextPanes(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display: run under xvfb-run");
        return;
    }
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    // The program's folder (Data, Shaders) is the bench folder's parent.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::string program = (exe.parent_path().parent_path() / "tarvo").string();
    {
        ch_ThreadPool pool(1);
        SetTPOOL(&pool);
        AppCore::AppDataIO hub(program.c_str());
        hub.SplashState = 2;
        hub.SavedSettings.SplitScreen = true;
        AppCore::Window window;
        AppCore::PipelineManager pm("Tarvo", hub);
        window.Create("Tarvo", 1280, 720);
        pm.InitPipelines(window.GetParameters());
        pm.readyToDraw = true;
        auto& panes = pm.layoutManager.GetPaneTrees();
        panes.AddTUIObject("TextA", std::make_unique<TextPane>());
        panes.AddTUIObject("TextB", std::make_unique<TextPane>());
        pm.layoutManager.SetSheetsLayout("TextA", "TextB");

        AppCore::TUI_PipelineBase& renderer = *pm.layoutManager.GetRenderer();
        pm.RenderPipelines(); // uploads and first-use work out of the measurement
        renderer.recordNs = renderer.waitNs = 0;
        for (auto _ : state) {
            glfwPollEvents();
            pm.RenderPipelines();
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["record_ms"] = renderer.recordNs / 1e6 / frames;
        state.counters["wait_ms"] = renderer.waitNs / 1e6 / frames;
        state.counters["panes"] = static_cast<double>(pm.layoutManager.GetCurrentPanes().size());
        pool.JoinThreads();
        SetTPOOL(nullptr);
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_FrameTimeTextPanes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
