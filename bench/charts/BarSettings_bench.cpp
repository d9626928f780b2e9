// Frame time of the Chart Settings page on a bar chart of 50 series with its
// Shape section open (every series' type, colour and alpha rows laid out),
// printed beside a limit measured in the same run: a plain loop filling the
// page's rectangle in the draw list as many times as the page's frame and
// form draw vertices. A second figure is the bar section's events hook
// alone, beside a plain loop comparing as many stored values.
#include <benchmark/benchmark.h>

#include "bench/support/BenchPages.h"

#include "charts/bar/CLO_Bar.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/settings/ChartSettingsBar.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/frame/PageFrame.h"
#include "ui/forms/UIFormCollapser.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using BarSettingsClock = std::chrono::steady_clock;

void BM_BarSettingsFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CLO_Bar bar(nullptr, 0);
    BenchPageWorld world("tarvo_barsettings_bench");
    if (!world.fontsFound) {
        state.SkipWithError("the program's fonts are missing");
        return;
    }
    bar.Details.Animation.HasTimeSeries = true;
    for (int i = 0; i < count; ++i) {
        BarChartData record;
        record.Name = "Series" + std::to_string(i + 1);
        record.ColorMode = i % 5;
        record.Colors.assign(4, 0x103050 + i);
        bar.Data.push_back(record);
    }
    Blocks::PropertyPage& page = world.layer->PageManager.AddPPG("Chart Settings", true, {975, 61}, {300, 709});
    page.InitFunction = [&bar](Blocks::PropertyPage& p) {
        auto* frame = new Blocks::ChartSettingsPPGData("");
        frame->Chart = &bar;
        p.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(frame));
        p.MakeNewForm(0);
        Blocks::h_InitChartSettingsPPG_Bar(p);
        for (UILib::UIFormCollapserButton* header : frame->Headers)
            header->SetState(header->itemName == "Shape", false);
    };
    page.DrawFunction = [](Blocks::PropertyPage& p, float, float) {
        Blocks::DrawPageForm(p, "ChartSettingsPPG");
        Blocks::h_EventsChartSettingsPPG_Bar(p);
    };
    page.ExitFunction = &Blocks::ExitChartSettingsPPG;
    const std::vector<ImRect> rects{
        ImRect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y)};

    world.Frame(true, rects, 0);
    const size_t pageVertices = world.Frame(true, rects, 0);
    Blocks::ChartSettingsPPGData_Bar* d = Blocks::BarSettingsDataOf(world.layer->Pages.front());
    if (!d) {
        state.SkipWithError("the bar section was not built");
        return;
    }

    // The events hook alone against comparing as many stored values.
    const int hookRuns = 2000;
    auto t0 = BarSettingsClock::now();
    for (int r = 0; r < hookRuns; ++r)
        benchmark::DoNotOptimize(Blocks::h_EventsChartSettingsPPG_Bar(world.layer->Pages.front()));
    const double hookSeconds = std::chrono::duration<double>(BarSettingsClock::now() - t0).count();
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
        world.Frame(true, rects, 0);
        pageSeconds += std::chrono::duration<double>(BarSettingsClock::now() - t0).count();
        state.PauseTiming();
        t0 = BarSettingsClock::now();
        world.Frame(false, rects, pageVertices / 4);
        limitSeconds += std::chrono::duration<double>(BarSettingsClock::now() - t0).count();
        state.ResumeTiming();
        ++frames;
    }
    state.counters["frame_us"] = 1e6 * pageSeconds / double(frames);
    state.counters["limit_frame_us"] = 1e6 * limitSeconds / double(frames);
    state.counters["events_us"] = 1e6 * hookSeconds / hookRuns;
    state.counters["limit_events_us"] = 1e6 * compareSeconds / hookRuns;
    state.counters["vertices"] = double(pageVertices);
}
BENCHMARK(BM_BarSettingsFrame)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
