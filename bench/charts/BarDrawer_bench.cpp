// Bar drawer frames without a window: 1,000 rounded bars coloured by the
// theme (the target is under 5 ms), and one frame of a bar race of 200
// categories, showing the next blended time step and drawing it (under
// 2 ms). Each prints its milliseconds beside a limit measured in the same
// run: as many plain one-colour quads straight into the draw list.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/BenchUi.h"
#include "charts/bar/CDR_Bar.h"
#include "charts/bar/CLO_Bar.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIPrimitives.h"

#include <imgui.h>

namespace {

// Both the plain quads and the drawer's frames run through this, so the two figures printed
// together come from the same window size and the same frame routine. The baseline passes a null
// state and a fixed frame count, while the benchmarks pass their state and 0 frames.
template <class Draw> double BarFrameMs(benchmark::State* state, int frames, Draw&& draw)
{
    return BenchWindowFrameMs(state, frames, 1280, 900, draw);
}

// The same number of one-colour quads, the least a frame of bars costs.
double PlainQuadsMs(int count)
{
    return BarFrameMs(nullptr, 200, [&](int) {
        for (int i = 0; i < count; ++i) {
            // One-unit-wide columns side by side from x = 10. For 1,000 quads the last one spans
            // 1009 to 1010, still inside the 1280-wide window.
            const float x = 10.0f + i;
            UILib::UIAddQuadPrim({x, 100}, {x + 1, 100}, {x + 1, 700}, {x, 700}, 0x3366CC, 0x3366CC, 0x3366CC,
                                 0x3366CC, 1, 1, 1, 1);
        }
    });
}

void BM_BarDrawerThemeBars(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 900);
    constexpr int kBars = 1000;
    CLO_Bar layout(nullptr, 0);
    layout.Series.resize(1);
    std::vector<double> bars;
    // The sine keeps the values between 10 and 90, so every bar is positive and ends below the
    // axis bound of 100 set further down.
    for (int i = 0; i < kBars; ++i)
        bars.push_back(50.0 + 40.0 * std::sin(i * 0.1));
    layout.Series[0].Values = std::move(bars);
    layout.MaxSeriesLength = kBars;
    layout.Data.resize(1);
    layout.Data[0].ColorMode = 2;
    layout.Data[0].Colors = {0x3366CC, 0xDC3912, 0xFF9900, 0x109618};
    layout.Format.GridlineY.MaxBound = 100;
    layout.Format.Rounding = 1.0f;
    layout.Format.BottomRound = true;
    layout.Format.BarSize = 0.8f;
    layout.Details.Gaps = {0.1f, 0.1f};
    layout.UpdateStacked();
    float x = 0, y = 0, w = 1280, h = 900;
    CDR_Bar drawer(nullptr, &layout, 0, x, y, w, h);
    // The content box is set by hand and the chart area worked out once, ahead of the timing, so
    // the measured frames hold Draw2DChart alone.
    drawer.ContentBB = ImRect(0, 0, 1260, 880);
    drawer.UpdateChartArea();
    const double plainMs = PlainQuadsMs(kBars);
    const double ms = BarFrameMs(&state, 0, [&](int) { drawer.Draw2DChart(); });
    state.counters["frame_ms"] = ms;
    state.counters["plain_quads_ms"] = plainMs;
    state.counters["target_ms"] = 5.0;
    UILib::UIDestroyContext(ctx);
}
BENCHMARK(BM_BarDrawerThemeBars)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BarRaceAnimationFrame(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 900);
    constexpr int kSteps = 1000, kCategories = 200;
    CLO_Bar layout(nullptr, 0);
    layout.Details.Animation.HasTimeSeries = true;
    layout.Details.Animation.Smooth = true;
    // 3,000 frames over 1,000 steps is about three frames a step, and at 30 a second they last 100
    // seconds.
    layout.Details.Animation.Frames = 3000;
    layout.Details.Animation.FPS = 30;
    layout.TSCount = kSteps;
    layout.MaxSeriesLength = kCategories;
    layout.Data.resize(1);
    layout.Data[0].Colors = {0x3366CC};
    layout.FrameSeries.assign(kSteps, std::vector<Series1D>(1));
    // Values stay between 500 and 1500, under the bound of 1600. The factor 1 + c % 7 gives
    // neighbouring categories phase speeds of 1 to 7 times 0.05 a step, so they overtake one
    // another and the ranking keeps changing.
    for (int s = 0; s < kSteps; ++s) {
        std::vector<double> step;
        for (int c = 0; c < kCategories; ++c)
            step.push_back(1000.0 + std::sin(0.37 * c + 0.05 * s * (1 + c % 7)) * 500.0);
        layout.FrameSeries[s][0].Values = std::move(step);
    }
    layout.Format.GridlineY.MaxBound = 1600;
    layout.Format.HorizontalBar = true;
    layout.Format.BarOrder = 1;
    layout.Format.Rounding = 1.0f;
    layout.Details.Gaps = {0.1f, 0.1f};
    // Needs the filled FrameSeries, and runs before the timing, so its cost stays out of frame_ms.
    layout.GenerateKeyFrames(true);
    float x = 0, y = 0, w = 1280, h = 900;
    CDR_Bar drawer(nullptr, &layout, 0, x, y, w, h);
    drawer.ContentBB = ImRect(0, 0, 1260, 880);
    drawer.UpdateChartArea();
    const double plainMs = PlainQuadsMs(kCategories);
    const double ms = BarFrameMs(&state, 0, [&](int i) {
        // The modulo keeps the index within 0 to 998, so a following step exists to blend with:
        // frame 998 lies halfway between steps 998 and 999, and frame 999 starts again at 0.
        layout.UpdateTimeSeriesIndex(i % (kSteps - 1), 0.5f);
        drawer.Draw2DChart();
    });
    state.counters["frame_ms"] = ms;
    state.counters["plain_quads_ms"] = plainMs;
    state.counters["target_ms"] = 2.0;
    UILib::UIDestroyContext(ctx);
}
BENCHMARK(BM_BarRaceAnimationFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
