// Frame time of the Timeline strip while a 10,000-frame reveal animation
// plays (every frame moves the cursor one frame: its label, the ruler and the
// chart's reveal progress follow), printed beside a limit measured in the
// same run: the same frame loop filling the strip's rectangle with as many
// vertices as the strip drew, which drawing it cannot avoid.
#include <benchmark/benchmark.h>

#include "bench/support/BenchUi.h"

#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "charts/line/CLO_LinePlot.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/frame/PageFrame.h"
#include "pages/chart/TimelinePage.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIFormSliders.h"

#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using TimelineBenchClock = std::chrono::steady_clock;

// Each iteration draws one frame with the Timeline page and then one limit frame of plain
// rectangles. Both go through the same frame lambda, so input, setup, render and clear cost the
// same on either side. The two are summed by hand and reported as separate means.
void BM_TimelinePlaying(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_timeline_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    // HOME is redirected before the hub is built, and the process id in the folder name keeps
    // simultaneous runs apart.
    setenv("HOME", home.c_str(), 1);
    {
        ch_ThreadPool pool(1);
        // The global now points at a local pool, so each way out of this block sets it back to
        // null before the pool is destroyed.
        SetTPOOL(&pool);
        AppCore::AppDataIO hub("tarvo");
        hub.WindowSize = {1280.0f, 800.0f};
        Blocks::InteractionLayer& layer = Blocks::InteractionLayer::Install(hub, nullptr);
        UILib::UILibContext* ctx = UILib::UICreateContext();
        ImGuiIO& io = BenchUiWindowContext(ctx, 1280, 800);
        io.Fonts->Clear();
        if (!AppCore::AddUIFonts(io.Fonts)) {
            state.SkipWithError("the program's fonts are missing");
            UILib::UIDestroyContext(ctx);
            SetTPOOL(nullptr);
            return;
        }
        unsigned char* fontPixels = nullptr;
        int fontW = 0, fontH = 0;
        // Asking for the pixels makes ImGui build the font atlas; the pixels themselves are not
        // used here.
        io.Fonts->GetTexDataAsRGBA32(&fontPixels, &fontW, &fontH);

        // A revealing chart of 10,000 frames at 30 a second, playing.
        CLO_LinePlot chart(nullptr, 0);
        chart.Details.Animation.Frames = 10000;
        chart.Details.Animation.FPS = 30;
        Blocks::AnimationPPGData* timeline = nullptr;
        Blocks::PropertyPage& page = layer.PageManager.AddPPG("Timeline", true, {0.0f, 725.0f}, {1280.0f, 75.0f});
        // The lambda runs inside the first page frame, so timeline stays null until then and the
        // frame lambda has to test it.
        page.InitFunction = [&](Blocks::PropertyPage& p) {
            timeline = new Blocks::AnimationPPGData("");
            timeline->Layout = &chart;
            timeline->Options = &chart.Details.Animation;
            p.dataStack.push_back(timeline);
            Blocks::BuildAnimationPPGForm(p, *timeline);
        };
        page.DrawFunction = &Blocks::DrawAnimationPPG;
        page.ExitFunction = &Blocks::ExitAnimationPPG;
        ImRect strip;
        // Works in both directions: a limit frame reads it as the number of vertices to fill, and
        // either kind of frame then overwrites it with what it drew.
        size_t vertices = 0;
        const auto frame = [&](bool pages) {
            BenchBeginWindowFrame();
            hub.PreRenderSetup();
            if (pages) {
                if (timeline) {
                    // One more frame of the animation has passed.
                    timeline->PlayStartTime -= std::chrono::microseconds(33334);
                    // Restarting at 9,900 of 10,000 frames keeps the animation from reaching its
                    // end and stopping in the middle of a measurement.
                    if (timeline->Position() > 9900.0) {
                        timeline->PlayStartTime = std::chrono::system_clock::now();
                        timeline->PlayStartPos = 0.0;
                    }
                }
                Blocks::DrawPPGs(1280.0f, 800.0f);
            } else {
                ImDrawList* list = ImGui::GetWindowDrawList();
                // An unrounded filled rectangle takes four vertices, so 4,000 vertices become
                // 1,000 rectangles over the strip.
                for (size_t q = 0; q < vertices / 4; ++q)
                    list->AddRectFilled(strip.Min, strip.Max, 0xFFFFFFFF);
            }
            // Read before End, while the window whose draw list is counted is still the current
            // one.
            vertices = size_t(ImGui::GetWindowDrawList()->VtxBuffer.Size);
            ImGui::End();
            ImGui::Render();
            hub.PostRenderSetup();
            UILib::UIClearFrame();
        };
        frame(true); // the page's init runs in its first frame
        if (!timeline) {
            state.SkipWithError("the Timeline page was not built");
            UILib::UIDestroyContext(ctx);
            SetTPOOL(nullptr);
            return;
        }
        timeline->Playing = true;
        timeline->PlayStartPos = 0.0;
        timeline->PlayStartTime = std::chrono::system_clock::now();
        // Drawn once more so that the vertex count comes from a strip that is already playing.
        frame(true);
        strip = ImRect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
        const size_t pageVertices = vertices;
        double pageSeconds = 0, limitSeconds = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            auto t0 = TimelineBenchClock::now();
            frame(true);
            pageSeconds += std::chrono::duration<double>(TimelineBenchClock::now() - t0).count();
            // Restores the page's count, which the limit frame is about to read.
            vertices = pageVertices;
            // The limit frame runs with the library's timer paused, so the reported time covers
            // the page frame alone.
            state.PauseTiming();
            t0 = TimelineBenchClock::now();
            frame(false);
            limitSeconds += std::chrono::duration<double>(TimelineBenchClock::now() - t0).count();
            vertices = pageVertices;
            state.ResumeTiming();
            ++frames;
        }
        state.counters["us_per_frame"] = 1e6 * pageSeconds / double(frames);
        state.counters["limit_us_per_frame"] = 1e6 * limitSeconds / double(frames);
        state.counters["vertices"] = double(pageVertices);
        // The page's data points at the local chart, so the pages are closed while the chart and
        // the UI context still exist.
        layer.PageManager.CloseAllPPGs();
        UILib::UIDestroyContext(ctx);
        SetTPOOL(nullptr);
    }
    // The inner block has ended, so the hub, chart and pool are gone before their home folder is
    // deleted.
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_TimelinePlaying)->Unit(benchmark::kMicrosecond);

} // namespace
