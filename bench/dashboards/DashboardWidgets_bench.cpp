// Dashboard widget speed: an auto-filter combo box listing the distinct
// values of a 10,000,000-row live column, beside the limit of std::sort over
// the same values; and one frame drawing a dashboard of 20 cards (summary
// cards, sliders, combo boxes and date ranges), beside the limit of a frame
// drawing the same number of plain text lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/BenchUi.h"
#include "app/c_LayoutManager.h"
#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"

namespace {

// At four bytes a value the column takes 40,000,000 bytes.
constexpr int64_t kComboRows = 10000000;

// Values 0..9,999 in a scattered order.
std::vector<int32_t> ColumnValues()
{
    // The fixed seed below makes each call return the same sequence, so the combo box and the sort
    // limit work on equal data.
    std::vector<int32_t> values(static_cast<size_t>(kComboRows));
    uint32_t x = 12345;
    for (int32_t& v : values) {
        x = x * 1664525u + 1013904223u;
        // Unsigned arithmetic wraps at 2^32. The shift drops the low bits, which repeat with short
        // periods in such a generator; bit 0 merely alternates. From the seed 12345 the first x is
        // 87628868, shifted 342300, so the first value is 2300.
        v = static_cast<int32_t>((x >> 8) % 10000);
    }
    return values;
}

// One live data sheet "Live" with the column stored in a temporary folder.
class LiveColumn : public DASHEVAL::EvalEnvironment {
public:
    LiveColumn()
    {
        // The process id keeps two benchmark processes running at once out of each other's folder,
        // which the destructor deletes.
        folder = std::filesystem::temp_directory_path() / ("tarvo_bench_widgets_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        values = ColumnValues();
        MiniFrad table;
        table.Set(kComboRows, {"n"}, {TypeInt}, {});
        // A raw copy, so the table's only column has to lie in cTile as packed 32-bit integers in
        // row order; Set has to come first with the full row count.
        std::memcpy(table.cTile, values.data(), values.size() * sizeof(int32_t));
        MiniFrad stored = table.GenerateCopy("Live", folder.string());
        config = std::make_unique<Blocks::DataSConfig>("Live", "");
        config->SourcePath = "|Server live";
        stored.WriteToConfig(config.get());
        // Installed last, when config is filled, because DataSheet hands out that pointer from
        // then on.
        DASHEVAL::InstallEvalEnvironment(this);
    }
    ~LiveColumn() override
    {
        // Uninstalled before the folder and config go away, so the evaluator no longer holds a
        // pointer to this object.
        DASHEVAL::InstallEvalEnvironment(nullptr);
        std::error_code error;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::filesystem::remove_all(folder, error);
    }
    // The config stays owned by this object; other names give null here and -1 in TabType.
    Blocks::DataSConfig* DataSheet(const std::string& name) override { return name == "Live" ? config.get() : nullptr; }
    int TabType(const std::string& name) override { return name == "Live" ? 1 : -1; }
    std::string DataFolder() override { return folder.string(); }
    // One thread, as in the std::sort limit.
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }

    std::filesystem::path folder;
    std::unique_ptr<Blocks::DataSConfig> config;
    std::vector<int32_t> values;
};

// Builds a widget pane by way of its serialized form: type and stream are set first, since
// SyncCard takes no arguments and works from the pane's own state. Callers then use pane.Card.
DPaneNode WidgetPane(const std::string& type, std::vector<std::vector<std::string>> grid, const std::string& column)
{
    WidgetData data;
    data.SheetName = "Dash";
    data.Type = type;
    data.Label = "Pick";
    data.Column = column;
    data.Grid = std::move(grid);
    DPaneNode pane("W", "*", "*", "", 0);
    pane.SetType("Widget");
    pane.Stream = data.ToByteStream();
    pane.SyncCard();
    return pane;
}

void BM_AutoFilterCombo10M(benchmark::State& state)
{
    // Generating and storing the column happens before the loop, so the timing covers just
    // building and destroying the pane.
    LiveColumn live;
    size_t items = 0;
    for (auto _ : state) {
        DPaneNode pane = WidgetPane("Combo - Auto Filter", {}, "Live!A:A");
        // The reference casts throw std::bad_cast if the card or widget is of another class, so a
        // wrong widget cannot be timed unnoticed.
        items = dynamic_cast<WidgetCombo&>(*dynamic_cast<WidgetCard&>(*pane.Card).Widget).Items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["rows"] = static_cast<double>(kComboRows);
}
BENCHMARK(BM_AutoFilterCombo10M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The limit: std::sort of a copy of the same values.
void BM_AutoFilterCombo10M_SortLimit(benchmark::State& state)
{
    const std::vector<int32_t> values = ColumnValues();
    for (auto _ : state) {
        // std::sort works in place, so each pass needs a fresh unsorted copy; the reported time
        // includes making it.
        std::vector<int32_t> copy = values;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_AutoFilterCombo10M_SortLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

// Twenty card panes over a 5 by 4 grid of 240 by 150 pixel rectangles.
struct CardBoard {
    // The kind follows i % 4, giving five cards of each; the place follows i % 5 and i / 5. Card 7
    // is a date range in column 2, row 1, from (510, 170) to (750, 320). The last card ends at
    // (1250, 640), inside the 1280 by 900 window.
    CardBoard()
    {
        for (int i = 0; i < 20; ++i) {
            switch (i % 4) {
            case 0: {
                DPaneNode summary("S", "*", "*", "", 0);
                // The literal is split because a hex escape takes every hex digit after it:
                // unsplit, the B would join \x13. The same holds for the 0 after the second \x13
                // in Equation, while S is no hex digit and needs no split.
                summary.Text = "Revenue\x13" "BS14";
                summary.Equation = "=2*21\x13S36OFF0000\x13" "0.0";
                summary.Text2 = "this quarter";
                summary.SetType("Calc");
                panes.push_back(summary);
                break;
            }
            case 1: panes.push_back(WidgetPane("Slider", {{"0"}, {"40"}}, "")); break;
            case 2: panes.push_back(WidgetPane("Combo - Set Filters", {{"North"}, {"South"}, {"East"}}, "A!A:A")); break;
            default: panes.push_back(WidgetPane("Date Range", {{"2/6/2023"}, {"3/1/2023"}}, "")); break;
            }
            const float x = 10.0f + 250.0f * static_cast<float>(i % 5);
            const float y = 10.0f + 160.0f * static_cast<float>(i / 5);
            rects.emplace_back(x, y, x + 240.0f, y + 150.0f);
        }
    }
    std::vector<DPaneNode> panes;
    // Parallel to panes: rects[i] is where panes[i] is drawn.
    std::vector<ImRect> rects;
};

// Wraps draw in one full ImGui frame, so cards and plain text carry the same window overhead. The
// limit passes a null state and a frame count, the measured run its state and 0.
template <class Draw> double DashboardFrameMs(benchmark::State* state, int frames, Draw&& draw)
{
    return BenchMeanFrameMs(state, frames, [&](int) {
        UILib::UIInputUpdate();
        // A fixed step, set before NewFrame reads it, keeps anything time-based independent of the
        // machine's speed.
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 900));
        ImGui::Begin("Dashboard", nullptr, ImGuiWindowFlags_NoDecoration);
        draw();
        ImGui::End();
        ImGui::Render();
    });
}

void BM_DashboardFrame20Cards(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    ImGuiIO& io = BenchUiWindowContext(ctx, 1280, 900);
    // The cards draw in the program's fonts.
    io.Fonts->Clear();
    if (!AppCore::AddUIFonts(io.Fonts)) {
        state.SkipWithError("the program's fonts are missing");
        // The early return has to release the context itself.
        UILib::UIDestroyContext(ctx);
        return;
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Called for its effect of building the font atlas before the first frame; the pixels and
    // sizes are not used afterwards.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    CardBoard board;
    // Runs before the benchmark's own loop, with 20 x 3 = 60 text lines a frame.
    const double limit = DashboardFrameMs(nullptr, 300, [&] {
        // The limit: three plain text lines per card.
        for (const ImRect& r : board.rects)
            for (int line = 0; line < 3; ++line)
                UILib::UIAddTextWithFont(r.Min.x, r.Min.y + 20.0f * static_cast<float>(line), r.GetWidth(), 20.0f,
                                         "Revenue 42.0", 0x000000, 9, glm::vec2(0.0f, 0.5f), 1.0f);
    });
    const double frame = DashboardFrameMs(&state, 0, [&] {
        for (size_t i = 0; i < board.panes.size(); ++i)
            board.panes[i].Card->DrawCard(board.rects[i], 1.0f);
    });
    state.counters["frame_ms"] = frame;
    state.counters["limit_ms"] = limit;
    state.counters["cards"] = static_cast<double>(board.panes.size());
    // The board outlives the context as a local, so its panes are destroyed here while the context
    // still exists.
    board.panes.clear();
    UILib::UIDestroyContext(ctx);
}
BENCHMARK(BM_DashboardFrame20Cards)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
