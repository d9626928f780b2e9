// Frame time of the property pages with 1, 10 and 50 Select Color pages open
// (each a form with a colour picker, a code input and the frame), printed per
// page beside a limit measured in the same run: a plain loop filling each
// page's rectangle in the draw list as many times as the page's frame and
// form draw vertices, which is what drawing a page cannot avoid. Flat cost
// per page shows as the same us_per_page for every count.
#include <benchmark/benchmark.h>

#include "bench/support/BenchPages.h"

#include "pages/frame/SelectColorPage.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using PageBenchClock = std::chrono::steady_clock;

void BM_PropertyPagesFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<int> colours(static_cast<size_t>(count));
    BenchPageWorld world("tarvo_pages_bench");
    if (!world.fontsFound) {
        state.SkipWithError("the program's fonts are missing");
        return;
    }
    for (int i = 0; i < count; ++i) {
        colours[size_t(i)] = 0x102030 * (i + 1) & 0xFFFFFF;
        Blocks::PropertyPage* page = Blocks::OpenSelectColorPPG(&colours[size_t(i)], nullptr, "", i);
        page->pos = {float(20 + (i % 10) * 100), float(61 + (i / 10) * 140)};
        page->pinned = true;
    }
    std::vector<ImRect> rects;
    for (const Blocks::PropertyPage& p : world.layer->Pages)
        rects.emplace_back(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);

    world.Frame(true, rects, 0);
    const size_t pageVertices = world.Frame(true, rects, 0);
    // The limit: the same number of vertices as plain filled rectangles.
    const size_t quads = pageVertices / 4 / std::max<size_t>(rects.size(), 1);
    double pagesSeconds = 0, limitSeconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = PageBenchClock::now();
        world.Frame(true, rects, 0);
        pagesSeconds += std::chrono::duration<double>(PageBenchClock::now() - t0).count();
        state.PauseTiming();
        t0 = PageBenchClock::now();
        world.Frame(false, rects, quads);
        limitSeconds += std::chrono::duration<double>(PageBenchClock::now() - t0).count();
        state.ResumeTiming();
        ++frames;
    }
    state.counters["us_per_page"] = 1e6 * pagesSeconds / double(frames) / count;
    state.counters["limit_us_per_page"] = 1e6 * limitSeconds / double(frames) / count;
    state.counters["vertices_per_page"] = double(pageVertices) / count;
}
BENCHMARK(BM_PropertyPagesFrame)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
