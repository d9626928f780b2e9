// Frame time of the property pages with 1, 10 and 50 Select Color pages open
// (each a form with a colour picker, a code input and the frame), printed per
// page beside a limit measured in the same run: a plain loop filling each
// page's rectangle in the draw list as many times as the page's frame and
// form draw vertices, which is what drawing a page cannot avoid. Flat cost
// per page shows as the same us_per_page for every count.
#include <benchmark/benchmark.h>

#include "bench/BenchUi.h"

#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"
#include "interaction/InteractionLayer.h"
#include "pages/PageFrame.h"
#include "pages/SelectColorPage.h"
#include "ui/core/UIInput.h"
#include "ui/core/UIInputEvents.h"
#include "ui/core/UILibContext.h"

#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using PageBenchClock = std::chrono::steady_clock;

void BM_PropertyPagesFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_pages_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    {
        ch_ThreadPool pool(1);
        SetTPOOL(&pool);
        AppCore::AppDataIO hub("tarvo");
        hub.WindowSize = {1280.0f, 800.0f};
        Blocks::InteractionLayer& layer = Blocks::InteractionLayer::Install(hub, nullptr);
        UILib::UILibContext* ctx = UILib::UICreateContext();
        ImGuiIO& io = BenchUiWindowContext(ctx, 1280, 800);
        // The pages draw in the program's fonts.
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
        io.Fonts->GetTexDataAsRGBA32(&fontPixels, &fontW, &fontH);
        std::vector<int> colours(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            colours[size_t(i)] = 0x102030 * (i + 1) & 0xFFFFFF;
            Blocks::PropertyPage* page = Blocks::OpenSelectColorPPG(&colours[size_t(i)], nullptr, "", i);
            page->pos = {float(20 + (i % 10) * 100), float(61 + (i / 10) * 140)};
            page->pinned = true;
        }
        std::vector<ImRect> rects;
        for (const Blocks::PropertyPage& p : layer.Pages)
            rects.emplace_back(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);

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
                // The limit: the same number of vertices as plain filled rectangles.
                ImDrawList* list = ImGui::GetWindowDrawList();
                const size_t quads = vertices / 4 / std::max<size_t>(rects.size(), 1);
                for (const ImRect& r : rects)
                    for (size_t q = 0; q < quads; ++q)
                        list->AddRectFilled(r.Min, r.Max, 0xFFFFFFFF);
            }
            vertices = size_t(ImGui::GetWindowDrawList()->VtxBuffer.Size);
            ImGui::End();
            ImGui::Render();
            hub.PostRenderSetup();
            UILib::UIClearFrame();
        };
        frame(true);
        frame(true);
        const size_t pageVertices = vertices;
        double pagesSeconds = 0, limitSeconds = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            auto t0 = PageBenchClock::now();
            frame(true);
            pagesSeconds += std::chrono::duration<double>(PageBenchClock::now() - t0).count();
            vertices = pageVertices;
            state.PauseTiming();
            t0 = PageBenchClock::now();
            frame(false);
            limitSeconds += std::chrono::duration<double>(PageBenchClock::now() - t0).count();
            vertices = pageVertices;
            state.ResumeTiming();
            ++frames;
        }
        state.counters["us_per_page"] = 1e6 * pagesSeconds / double(frames) / count;
        state.counters["limit_us_per_page"] = 1e6 * limitSeconds / double(frames) / count;
        state.counters["vertices_per_page"] = double(pageVertices) / count;
        UILib::UIDestroyContext(ctx);
        SetTPOOL(nullptr);
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_PropertyPagesFrame)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
