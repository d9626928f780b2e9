// Frame time of the full window chrome in split screen (seven panes, one UI
// frame and one submission each) on the real window, beside the same seven
// panes drawing nothing and the 16 ms a 60 Hz frame may take. Needs an X
// display: run under xvfb-run (lavapipe where there is no GPU).
#include <benchmark/benchmark.h>

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"
#include "interaction/InteractionLayer.h"
#include "panes/ChromePanes.h"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void RunChromeFrames(benchmark::State& state, bool chrome)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display: run under xvfb-run");
        return;
    }
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_chrome_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::string program = (exe.parent_path().parent_path() / "tarvo").string();
    {
        ch_ThreadPool pool(1);
        SetTPOOL(&pool);
        AppCore::AppDataIO hub(program.c_str());
        hub.SplashState = 2;
        hub.SavedSettings.SplitScreen = true;
        Blocks::InteractionLayer::Install(hub, nullptr);
        AppCore::Window window;
        AppCore::PipelineManager pm("Tarvo", hub);
        pm.layoutManager.paneFactory = chrome ? &AppCore::MakeChromePane : &AppCore::LayoutManager::MakePlainPane;
        AppCore::InstallPaneLinks();
        window.Create("Tarvo", 1280, 720);
        pm.InitPipelines(window.GetParameters());
        pm.readyToDraw = true;
        pm.layoutManager.SetSheetsLayout("BLANK", "BLANK");

        AppCore::TUI_PipelineBase& renderer = *pm.layoutManager.GetRenderer();
        pm.RenderPipelines();
        renderer.recordNs = renderer.waitNs = 0;
        for (auto _ : state) {
            glfwPollEvents();
            pm.RenderPipelines();
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["record_ms"] = renderer.recordNs / 1e6 / frames;
        state.counters["wait_ms"] = renderer.waitNs / 1e6 / frames;
        state.counters["panes"] = static_cast<double>(pm.layoutManager.GetCurrentPanes().size());
        state.counters["limit_ms"] = 16.0;
        pool.JoinThreads();
        SetTPOOL(nullptr);
    }
    std::filesystem::remove_all(home);
}

void BM_ChromeFrame(benchmark::State& state) { RunChromeFrames(state, true); }
void BM_ChromeFrameBarePanes(benchmark::State& state) { RunChromeFrames(state, false); }

BENCHMARK(BM_ChromeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChromeFrameBarePanes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
