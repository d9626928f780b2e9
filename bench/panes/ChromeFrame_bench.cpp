// Frame time of the full window chrome in split screen (seven panes, one UI
// frame and one submission each) on the real window, beside the 16 ms a 60 Hz
// frame may take and beside the present path alone: after every chrome frame
// an empty frame (no pane, the image cleared) goes through the same swap
// chain, so floor_ms is what acquiring and presenting an image costs here at
// that moment. The same seven panes drawing nothing are run too. Needs an X
// display: run under xvfb-run (lavapipe where there is no GPU).
// On lavapipe without DRI3 (Xvfb) every present sends the whole image over
// the X connection and waits for the server: the floor is mostly the X
// server's work, and the panes' cost shows as rasterising, which the present
// waits for (present_ms), not as time in the panes' own step (render_ms).
// Most of that floor is Xvfb's allocator taking fresh pages for every image it
// reads; give the X server (only) larger malloc thresholds to see the frame
// without it (one command line):
//   MALLOC_MMAP_THRESHOLD_=67108864 MALLOC_TRIM_THRESHOLD_=134217728
//   MALLOC_TOP_PAD_=16777216 xvfb-run -a -s "-screen 0 1280x800x24"
//   env -u MALLOC_MMAP_THRESHOLD_ -u MALLOC_TRIM_THRESHOLD_ -u MALLOC_TOP_PAD_
//   bench/tarvo_bench --benchmark_filter=Chrome
#include <benchmark/benchmark.h>

#include "bench/support/BareFrame.h"

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/ChromePanes.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double ChromeBenchMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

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
        bench::DrawBareFrame(pm);
        renderer.recordNs = renderer.waitNs = 0;
        pm.frameTimes = {};
        double frameMs = 0, floorMs = 0;
        for (auto _ : state) {
            auto started = std::chrono::steady_clock::now();
            glfwPollEvents();
            pm.RenderPipelines();
            frameMs += ChromeBenchMs(started);
            state.PauseTiming();
            floorMs += bench::BareFrameMs(pm);
            state.ResumeTiming();
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["frame_ms"] = frameMs / frames;
        state.counters["floor_ms"] = floorMs / frames;
        state.counters["above_floor_ms"] = (frameMs - floorMs) / frames;
        state.counters["record_ms"] = renderer.recordNs / 1e6 / frames;
        state.counters["wait_ms"] = renderer.waitNs / 1e6 / frames;
        state.counters["start_ms"] = pm.frameTimes.startNs / 1e6 / frames;
        state.counters["acquire_ms"] = pm.frameTimes.acquireNs / 1e6 / frames;
        state.counters["render_ms"] = pm.frameTimes.renderNs / 1e6 / frames;
        state.counters["present_ms"] = pm.frameTimes.presentNs / 1e6 / frames;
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
