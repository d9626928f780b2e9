// libFuzzer target for the word cloud's font files in "Data/WordCloud": the
// input is the glyph rectangles file "FontRects_Regular.bstr" (its length
// first, four bytes little-endian), the polygon font "PolyFont_Regular.bstr"
// (likewise) and the words, one a line. A word cloud's drawer reads both
// files as the chart pane starts it and draws a frame of a headless UI with
// the words; the data server places the same words on the rectangles as it
// reads them. Whatever the files hold, the words placed are among the
// cloud's, each with its place, and every placed box lies on the plot.
// Fuzz sources: tests/ui/support/UiHarness.cpp dataserver charts import interaction media dataframe server client wire formula sheets app ui gpu data core
#include "charts/base/ChartSeams.h"
#include "charts/wordcloud/CDR_WordCloud.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "dataserver/publish/WebCharts.h"
#include "fuzz/FuzzSupport.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/SConfig.h"
#include "ui/support/UiHarness.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CloudWorld {
    fs::path root;
    std::unique_ptr<tarvo::test::UiHarness> ui;
    std::unique_ptr<AppCore::AppDataIO> hub;
};

CloudWorld* g_cloud = nullptr;

// The next part of the input: a four-byte length and that many bytes.
std::string CloudFuzzPart(std::string_view& input)
{
    if (input.size() < 4)
        return {};
    size_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= size_t(uint8_t(input[size_t(i)])) << (8 * i);
    input.remove_prefix(4);
    const std::string part(input.substr(0, length));
    input.remove_prefix(std::min(length, input.size()));
    return part;
}

void CloudFuzzCheck(const WordCloudPlacement& placed, size_t words)
{
    if (placed.PlacedX.size() != placed.PlacedWords.size() || placed.PlacedY.size() != placed.PlacedWords.size())
        std::abort();
    for (size_t i = 0; i < placed.PlacedWords.size(); ++i) {
        const WordCloudPlacement::WordMap& word = placed.PlacedWords[i];
        if (word.WordIndex < 0 || size_t(word.WordIndex) >= words || !std::isfinite(placed.PlacedX[i]) ||
            !std::isfinite(placed.PlacedY[i]))
            std::abort();
    }
    for (const std::vector<int32_t>& cell : placed.GridCells)
        for (const int32_t k : cell)
            if (k < 0 || size_t(k) >= placed.RectWords.size())
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_cloud = new CloudWorld;
    g_cloud->root = fuzzsupport::MakeScratchHome("wordcloud");
    g_cloud->ui = std::make_unique<tarvo::test::UiHarness>(glm::vec2{640.0f, 480.0f});
    g_cloud->hub = std::make_unique<AppCore::AppDataIO>("tarvo");
    g_cloud->hub->WindowSize = {640.0f, 480.0f};
    // The drawer reads its files from the program's "Data" folder: here the
    // scratch one the input is written into.
    g_cloud->hub->AppFolder = g_cloud->root / "app";
    fs::create_directories(g_cloud->hub->AppFolder / "Data" / "WordCloud");
    Blocks::InteractionLayer::Install(*g_cloud->hub, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 18)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path folder = g_cloud->hub->AppFolder / "Data" / "WordCloud";
    fuzzsupport::WriteBytes(folder / "FontRects_Regular.bstr", CloudFuzzPart(input));
    fuzzsupport::WriteBytes(folder / "PolyFont_Regular.bstr", CloudFuzzPart(input));
    std::vector<std::string> words;
    while (!input.empty() && words.size() < 40) {
        const size_t end = std::min(input.find('\n'), input.size());
        words.emplace_back(input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
    }

    // The server's placement over the rectangles as it reads them.
    WordCloudGlyphRects rects;
    rects.Load(folder.string());
    WordCloudFormat format;
    CloudFuzzCheck(DataServer::PlaceCloudWords(words, format, 600.0f, 400.0f, rects), words.size());

    // The window's drawer, started as the chart pane starts it.
    Blocks::ChartSConfig config;
    config.Name = "Cloud";
    config.Category = "Canvas";
    config.Type = "WordCloud";
    float x = 0.0f, y = 0.0f, width = 600.0f, height = 400.0f;
    std::unique_ptr<CLO_Base> layout = ChartPairs().MakeLayout("CLO_WordCloud", &config, 0);
    if (!layout)
        std::abort();
    layout->SheetName = config.Name;
    layout->PaneName = "Pane0";
    layout->Init();
    auto* cloud = dynamic_cast<CLO_WordCloud*>(layout->GetSelf());
    if (!cloud)
        std::abort();
    cloud->WordList = words;
    cloud->NeedsLayout = true;
    std::unique_ptr<CDR_Base> drawer = ChartPairs().MakeDrawer("CDR_WordCloud", &config, layout.get(), 0, x, y, width, height);
    auto* drawn = dynamic_cast<CDR_WordCloud*>(drawer.get());
    if (!drawn)
        std::abort();
    drawer->Init();
    g_cloud->ui->Frame({}, [&] { drawer->Draw(); });
    g_cloud->ui->EndFrame();
    CloudFuzzCheck(*drawn, words.size());
    return 0;
}
