// The diagram charts (no window, no GPU): a word-cloud placement pass of
// 1,000 words on a 1280 by 800 plot, the frame of that cloud once placed, and
// the frame of a three-set Venn pane. Printed beside each: a plain loop over
// the same work measured in the same run (measuring the 1,000 words once; the
// same texts and discs drawn straight into the draw list), and the frame
// budget of 60 frames a second.
#include <benchmark/benchmark.h>

#include "bench/support/BenchUi.h"

#include "charts/venn/CDR_Venn.h"
#include "charts/wordcloud/CDR_WordCloud.h"
#include "charts/venn/CLO_Venn.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

#include <imgui.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// The word cloud's font files: the committed ones, or the copy beside the
// build's program when the benchmark is built without the tests.
std::string CloudFontFolder()
{
#ifdef TARVO_SOURCE_DIR
    return std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud";
#else
    return "Data/WordCloud";
#endif
}

template <class Draw> double DiagramFrameMs(benchmark::State* state, int frames, Draw&& draw)
{
    const auto frame = [&](int) {
        UILib::UIInputUpdate();
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("diagram", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
        draw();
        ImGui::End();
        ImGui::Render();
        UILib::UIClearFrame();
    };
    return BenchMeanFrameMs(state, frames, frame);
}

// 1,000 words with falling frequencies and alternating sentiments.
void FillCloud(CLO_WordCloud& cloud)
{
    static const char* stems[] = {"chart", "sheet", "frame", "value", "cloud", "venn", "panel", "server"};
    for (int i = 0; i < 1000; ++i) {
        cloud.WordList.push_back(std::string(stems[i % 8]) + std::to_string(i));
        cloud.FreqList.push_back(1000.0 - i);
        cloud.SentList.push_back(i % 2 ? -0.4 : 0.6);
    }
    cloud.UpdateGlobalMinMax(1.0, 1000.0, 'x');
    cloud.HasSentiment = true;
    cloud.UpdateLegend(true, true);
    cloud.Initialized = true;
}

struct CloudBench {
    CloudBench()
    {
        FillCloud(cloud);
        drawer.LoadFontData(CloudFontFolder());
        drawer.ContentBB = ImRect(0, 0, 1280, 800);
        drawer.UpdateChartArea();
    }
    CLO_WordCloud cloud{nullptr, 0};
    float x = 0, y = 0, w = 1280, h = 800;
    CDR_WordCloud drawer{nullptr, &cloud, 0, x, y, w, h};
};

void BM_WordCloudPlacement(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 800);
    CloudBench bench;
    // Reference: every word measured once, as a pass must at least do.
    double measureMs = 0.0;
    {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 5; ++k)
            for (const std::string& word : bench.cloud.WordList)
                benchmark::DoNotOptimize(bench.drawer.GetNormalWordMap(word));
        measureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 5;
    }
    size_t placed = 0;
    const auto start = std::chrono::steady_clock::now();
    int64_t passes = 0;
    for (auto _ : state) {
        bench.cloud.NeedsLayout = true;
        bench.drawer.RecomputeDraw();
        bench.drawer.PlaceWords();
        placed = bench.drawer.PlacedWords.size();
        ++passes;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / double(passes);
    state.counters["pass_ms"] = ms;
    state.counters["measure_words_ms"] = measureMs;
    state.counters["placed_words"] = double(placed);
    UILib::UIDestroyContext(ctx);
}

void BM_WordCloudFrame(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 800);
    CloudBench bench;
    DiagramFrameMs(nullptr, 1, [&] { bench.drawer.DrawWordCloud(); });
    // The same words at their sizes, drawn as plain text.
    const double plainMs = DiagramFrameMs(nullptr, 100, [&] {
        for (size_t i = 0; i < bench.drawer.PlacedWords.size(); ++i) {
            const CDR_WordCloud::WordMap& word = bench.drawer.PlacedWords[i];
            bench.drawer.SelectFont(0, word.FontSize, false, false);
            const float px = bench.drawer.PlacedX[i], py = bench.drawer.PlacedY[i];
            UILib::UIAddTextWithFontBB(ImRect(px, py, px + word.Advance, py + word.FontSize), word.Word,
                                       word.WordColor, bench.drawer.FontInd, {0, 0}, bench.drawer.FontScale);
        }
    });
    const double ms = DiagramFrameMs(&state, 0, [&] { bench.drawer.DrawWordCloud(); });
    state.counters["frame_ms"] = ms;
    state.counters["plain_text_ms"] = plainMs;
    state.counters["budget_ms"] = kFrameBudgetMs;
    UILib::UIDestroyContext(ctx);
}

void BM_VennFrame(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 800);
    CLO_Venn venn(nullptr, 0);
    venn.RegionValues = {120, 95, 80, 40, 35, 30, 12};
    venn.RegionOrder = {0, 1, 2, 3, 4, 5, 6};
    venn.SetNames = {"Customers", "Subscribers", "Visitors"};
    venn.LegendColors = {0x3366CC, 0xDC3912, 0xFF9900};
    venn.Format.LabelTypes = {1, 2};
    venn.Initialized = true;
    float x = 0, y = 0, w = 1280, h = 800;
    CDR_Venn drawer(nullptr, &venn, 0, x, y, w, h);
    drawer.ContentBB = ImRect(0, 0, 1280, 800);
    drawer.UpdateChartArea();
    DiagramFrameMs(nullptr, 1, [&] { drawer.DrawVenn(); });
    // The same discs and texts drawn straight into the draw list.
    const std::vector<glm::vec2> centres = drawer.Centers;
    const std::vector<float> radii = drawer.Radii;
    const std::vector<CDR_Venn::PlacedLabel> labels = drawer.PlacedLabels;
    const double plainMs = DiagramFrameMs(nullptr, 200, [&] {
        for (size_t i = 0; i < radii.size(); ++i)
            UILib::UIAddGlobalCircleAlpha(centres[i].x, centres[i].y, radii[i], venn.LegendColors[i], true, 0.68f,
                                          1.0f, 50);
        drawer.SelectFont(0, 20.0f, false, false);
        for (const CDR_Venn::PlacedLabel& label : labels)
            UILib::UIAddTextWithFontBB(ImRect(label.TopLeft.x, label.TopLeft.y, label.TopLeft.x + label.Size.x,
                                              label.TopLeft.y + label.Size.y),
                                       label.Text, 0, drawer.FontInd, {0, 0}, drawer.FontScale);
    });
    const double ms = DiagramFrameMs(&state, 0, [&] { drawer.DrawVenn(); });
    state.counters["frame_ms"] = ms;
    state.counters["plain_draw_ms"] = plainMs;
    state.counters["budget_ms"] = kFrameBudgetMs;
    UILib::UIDestroyContext(ctx);
}

BENCHMARK(BM_WordCloudPlacement)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WordCloudFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VennFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
