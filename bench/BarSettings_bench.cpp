// Frame time of the Chart Settings page on a bar chart of 50 series with its
// Shape section open (every series' type, colour and alpha rows laid out),
// printed beside a limit measured in the same run: a plain loop filling the
// page's rectangle in the draw list as many times as the page's frame and
// form draw vertices. A second figure is the bar section's events hook
// alone, beside a plain loop comparing as many stored values.
#include <benchmark/benchmark.h>

#include "bench/BenchUi.h"

#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "charts/CLO_Bar.h"
#include "core/ch_ThreadPool.h"
#include "interaction/InteractionLayer.h"
#include "pages/ChartSettingsBar.h"
#include "pages/ChartSettingsPage.h"
#include "pages/PageFrame.h"
#include "ui/core/UIInput.h"
#include "ui/core/UIInputEvents.h"
#include "ui/core/UILibContext.h"
#include "ui/forms/UIFormCollapser.h"

#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using BarSettingsClock = std::chrono::steady_clock;

// Builds the page once, warms it up, times the events hook and its comparison loop, then draws one
// page frame and one limit frame in each iteration. The limit frame runs with the library's timer
// paused, so its figure and the page's come from the steady clock through the counters.
void BM_BarSettingsFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_barsettings_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    // Replaces any HOME already set, and does so before the hub is built, so a path looked up
    // through HOME from here on lands in the scratch folder.
    setenv("HOME", home.c_str(), 1);
    {
        // The inner block ends before the folder is removed, so the chart, the hub and, last of
        // them, the pool are destroyed while the folder still exists.
        ch_ThreadPool pool(1);
        SetTPOOL(&pool);
        AppCore::AppDataIO hub("tarvo");
        hub.WindowSize = {1280.0f, 800.0f};
        Blocks::InteractionLayer& layer = Blocks::InteractionLayer::Install(hub, nullptr);
        UILib::UILibContext* ctx = UILib::UICreateContext();
        ImGuiIO& io = BenchUiWindowContext(ctx, 1280, 800);
        io.Fonts->Clear();
#ifdef TARVO_BINARY_DIR
        const std::string data = std::string(TARVO_BINARY_DIR) + "/Data";
#else
        const std::string data = (hub.AppFolder / "Data").string();
#endif
        if (!AppCore::AddUIFonts(io.Fonts, data)) {
            state.SkipWithError("the program's fonts are missing");
            UILib::UIDestroyContext(ctx);
            SetTPOOL(nullptr);
            return;
        }
        unsigned char* fontPixels = nullptr;
        int fontW = 0, fontH = 0;
        // Asking for the pixels builds the atlas, which ImGui needs before NewFrame when no
        // renderer does it. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&fontPixels, &fontW, &fontH);

        CLO_Bar bar(nullptr, 0);
        bar.Details.Animation.HasTimeSeries = true;
        for (int i = 0; i < count; ++i) {
            BarChartData record;
            record.Name = "Series" + std::to_string(i + 1);
            // Cycles through 0 to 4, so 50 series give each mode ten times. The four colours of
            // one series are equal and differ between series: the last, i = 49, gets 0x103081.
            record.ColorMode = i % 5;
            record.Colors.assign(4, 0x103050 + i);
            bar.Data.push_back(record);
        }
        Blocks::PropertyPage& page = layer.PageManager.AddPPG("Chart Settings", true, {975, 61}, {300, 709});
        // The page keeps a pointer to the chart, so the chart must outlive it; the closing loop at
        // the end runs while the chart is still in scope.
        page.InitFunction = [&bar](Blocks::PropertyPage& p) {
            auto* frame = new Blocks::ChartSettingsPPGData("");
            frame->Chart = &bar;
            p.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(frame));
            p.MakeNewForm(0);
            Blocks::h_InitChartSettingsPPG_Bar(p);
            for (UILib::UIFormCollapserButton* header : frame->Headers)
                header->SetState(header->itemName == "Shape", false);
        };
        // The hook runs after the form on each draw, so the page's frame time already includes one
        // hook call.
        page.DrawFunction = [](Blocks::PropertyPage& p, float, float) {
            Blocks::DrawPageForm(p, "ChartSettingsPPG");
            Blocks::h_EventsChartSettingsPPG_Bar(p);
        };
        page.ExitFunction = &Blocks::ExitChartSettingsPPG;
        // Corners (975, 61) and (1275, 770), which lie inside the 1280 by 800 display.
        const ImRect rect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);

        // Shared by both kinds of frame: each writes the count it drew, and the limit frame first
        // reads it to know how much to fill.
        size_t vertices = 0;
        const auto frame = [&](bool pages) {
            UILib::UIInputUpdate();
            io.DeltaTime = 1.0f / 60;
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
            hub.PreRenderSetup();
            if (pages) {
                Blocks::DrawPPGs(1280.0f, 800.0f);
            } else {
                ImDrawList* list = ImGui::GetWindowDrawList();
                // An unrounded filled rectangle takes four vertices, so a page of 4000 vertices is
                // matched by 1000 rectangles.
                for (size_t q = 0; q < vertices / 4; ++q)
                    list->AddRectFilled(rect.Min, rect.Max, 0xFFFFFFFF);
            }
            // Read before End, while the bench window is still the current one; only that window's
            // own draw list is counted.
            vertices = size_t(ImGui::GetWindowDrawList()->VtxBuffer.Size);
            ImGui::End();
            ImGui::Render();
            hub.PostRenderSetup();
            UILib::UIClearFrame();
        };
        frame(true);
        frame(true);
        // Taken from the second warm-up frame and kept fixed, so the limit has the same amount to
        // draw in every iteration.
        const size_t pageVertices = vertices;
        Blocks::ChartSettingsPPGData_Bar* d =
            layer.Pages.empty() ? nullptr : Blocks::BarSettingsDataOf(layer.Pages.front());
        if (!d) {
            state.SkipWithError("the bar section was not built");
            UILib::UIDestroyContext(ctx);
            SetTPOOL(nullptr);
            return;
        }

        // The events hook alone against comparing as many stored values.
        const int hookRuns = 2000;
        auto t0 = BarSettingsClock::now();
        for (int r = 0; r < hookRuns; ++r)
            benchmark::DoNotOptimize(Blocks::h_EventsChartSettingsPPG_Bar(layer.Pages.front()));
        const double hookSeconds = std::chrono::duration<double>(BarSettingsClock::now() - t0).count();
        // Eight values per series make 400 comparisons a pass for 50 series. Both arrays stay
        // zero, and the sum has no early exit, so a pass covers them all.
        std::vector<int> seen(size_t(count) * 8, 0), now(size_t(count) * 8, 0);
        t0 = BarSettingsClock::now();
        for (int r = 0; r < hookRuns; ++r) {
            int differ = 0;
            for (size_t k = 0; k < seen.size(); ++k)
                differ += seen[k] != now[k];
            benchmark::DoNotOptimize(differ);
        }
        const double compareSeconds = std::chrono::duration<double>(BarSettingsClock::now() - t0).count();

        double pageSeconds = 0, limitSeconds = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            t0 = BarSettingsClock::now();
            frame(true);
            pageSeconds += std::chrono::duration<double>(BarSettingsClock::now() - t0).count();
            // Sets the count back to the warm-up value, because the page frame has just
            // overwritten it and the limit frame is about to read it.
            vertices = pageVertices;
            state.PauseTiming();
            t0 = BarSettingsClock::now();
            frame(false);
            limitSeconds += std::chrono::duration<double>(BarSettingsClock::now() - t0).count();
            vertices = pageVertices;
            state.ResumeTiming();
            ++frames;
        }
        // Mean per iteration in microseconds: 0.5 s over 1000 frames gives 500.
        state.counters["frame_us"] = 1e6 * pageSeconds / double(frames);
        state.counters["limit_frame_us"] = 1e6 * limitSeconds / double(frames);
        state.counters["events_us"] = 1e6 * hookSeconds / hookRuns;
        state.counters["limit_events_us"] = 1e6 * compareSeconds / hookRuns;
        state.counters["vertices"] = double(pageVertices);
        while (!layer.Pages.empty()) {
            // Copied out before the pop, since a reference to the last element would dangle after
            // it. Pages close before the UI context goes.
            Blocks::PropertyPage closing = layer.Pages.back();
            layer.Pages.pop_back();
            closing.ExitFunction(closing);
        }
        UILib::UIDestroyContext(ctx);
        SetTPOOL(nullptr);
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_BarSettingsFrame)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
