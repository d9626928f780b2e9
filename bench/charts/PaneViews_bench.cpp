// Pane-view charts: the data viewer's frame over stored dataframes of 1M and
// 100M rows while scrolling (it should not grow with the rows), its load with one colour
// rule over 1M and 10M rows, and the spreadsheet view's frame of a 200 x
// 1000 set area, fitted and at its natural size. Each prints a limit
// measured in the same run: the same cell texts drawn straight into the
// draw list, or a plain loop reading the ruled column and comparing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <imgui.h>

#include "bench/support/BenchProject.h"
#include "bench/support/BenchUi.h"

#include "charts/views/CDR_DataViewer.h"
#include "charts/views/CDR_SpreadSheet.h"
#include "charts/views/CLO_DataViewer.h"
#include "charts/views/CLO_SpreadSheet.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"

namespace {

namespace fs = std::filesystem;

// A data sheet of `rows` zeros in five INT columns: sparse cell and sort files.
struct PaneViewSheet {
    std::string folder;
    Blocks::DataSConfig config;

    explicit PaneViewSheet(uint64_t rows)
    {
        folder = (fs::temp_directory_path() / ("tarvo_paneview_bench_" + std::to_string(getpid()))).string();
        fs::create_directories(folder);
        const std::string name = "Rows" + std::to_string(rows);
        WriteSparseSheetFiles(fs::path(folder), name, rows);
        config = Blocks::DataSConfig(name, "");
        config.NbCols = 5;
        config.NbRows = rows;
        for (int c = 0; c < 5; ++c) {
            config.ColNames.push_back("C" + std::to_string(c));
            config.ColTypes.push_back(TypeInt);
            config.ColSizes.push_back(4);
        }
        config.ColFormat.resize(5);
    }
    ~PaneViewSheet() { fs::remove_all(folder); }
};

// The evaluator finds the one bench sheet.
class PaneViewEnvironment : public DASHEVAL::EvalEnvironment {
public:
    explicit PaneViewEnvironment(PaneViewSheet& sheet) : sheet(sheet) {}
    Blocks::DataSConfig* DataSheet(const std::string& name) override
    {
        return name == sheet.config.Name ? &sheet.config : nullptr;
    }
    int TabType(const std::string& name) override { return name == sheet.config.Name ? 1 : -1; }
    std::string DataFolder() override { return sheet.folder; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }
    PaneViewSheet& sheet;
};

// Mean microseconds of a frame that draws `cells` short texts straight into the draw list.
double PlainCellsFrameUs(long cells)
{
    const int frames = 50;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        ImGui::NewFrame();
        ImGui::Begin("limit");
        ImDrawList* dl = ImGui::GetWindowDrawList();
        for (long i = 0; i < cells; ++i)
            dl->AddText(ImVec2(float(i % 8) * 150, float((i / 8) % 40) * 20), 0xFF000000, "0");
        ImGui::End();
        ImGui::EndFrame();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / frames;
}

// Frames of a drawer scrolling from the middle of its table by 40 rows a
// frame, with the frame time, the limit and the visible cell count.
template <class Drawer> void ScrollingFrames(benchmark::State& state, Drawer& drawer, double rows)
{
    // A draw list may hold more than 64K vertices, as the program's renderer allows.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    long cells = 0;
    const double step = 40.0 / rows;
    drawer.ScrollY = 0.5;
    const double frameMs = BenchWindowFrameMs(&state, 0, 1280, 900, [&](int) {
        drawer.ScrollY = drawer.ScrollY + step > 0.9 ? 0.1 : drawer.ScrollY + step;
        drawer.DrawPane();
        cells = long(drawer.EndRow - drawer.FirstRow) * long(drawer.EndCol - drawer.FirstCol);
    });
    state.counters["frame_us"] = frameMs * 1000.0;
    state.counters["limit_us_plain_frame"] = PlainCellsFrameUs(cells);
    state.counters["cells"] = double(cells);
}

void BM_DataViewerFrame(benchmark::State& state)
{
    const uint64_t rows = uint64_t(state.range(0));
    BenchUiContext ui;
    PaneViewSheet sheet(rows);
    Blocks::ChartSConfig chart;
    chart.Name = sheet.config.Name;
    CLO_DataViewer viewer(&chart, -1);
    if (!viewer.LoadSheet(&sheet.config, sheet.folder)) {
        state.SkipWithError("the bench sheet did not load");
        return;
    }
    float x = 0, y = 0, w = 1200, h = 800;
    CDR_DataViewer drawer(&chart, &viewer, -1, x, y, w, h);
    drawer.ContentBB = ImRect(0, 0, w, h);
    drawer.Init();
    ScrollingFrames(state, drawer, double(rows));
    state.counters["rows"] = double(rows);
}

void BM_DataViewerLoadWithRule(benchmark::State& state)
{
    const uint64_t rows = uint64_t(state.range(0));
    BenchUiContext ui;
    PaneViewSheet sheet(rows);
    sheet.config.ColFormat[1].Formula = "=A1>0";
    PaneViewEnvironment environment(sheet);
    DASHEVAL::InstallEvalEnvironment(&environment);
    Blocks::ChartSConfig chart;
    chart.Name = sheet.config.Name;
    size_t weights = 0;
    for (auto _ : state) {
        CLO_DataViewer viewer(&chart, -1);
        viewer.LoadSheet(&sheet.config, sheet.folder);
        weights = viewer.CellColors.size() > 1 ? viewer.CellColors[1].size() : 0;
        benchmark::DoNotOptimize(viewer.CellColors.data());
    }
    DASHEVAL::InstallEvalEnvironment(nullptr);
    // Limit: one plain pass over the ruled column, reading and comparing each cell.
    MiniFrad frame;
    frame.Load(&sheet.config, sheet.folder, true);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<double> plain(rows, -1.0);
    for (uint64_t r = 0; r < rows; ++r) {
        int32_t v = 0;
        std::memcpy(&v, frame.GetCTilePtr(int64_t(r), 0), 4);
        plain[r] = v > 0 ? 1.0 : 0.0;
    }
    benchmark::DoNotOptimize(plain.data());
    state.counters["plain_pass_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["rows"] = double(rows);
    state.counters["weights"] = double(weights);
}

void BM_SpreadSheetFrame(benchmark::State& state)
{
    const int fit = int(state.range(0));
    BenchUiContext ui;
    Blocks::ChartSConfig chart;
    chart.Name = "Sheet1";
    CLO_SpreadSheet layout(&chart, -1);
    // A 200 x 1000 set area of numbers, as a sync would leave it.
    layout.Options.Fit = uint8_t(fit);
    layout.NbCols = 200;
    layout.NbRows = 1000;
    layout.Scale = 1.0f;
    layout.ColumnWidths.assign(200, 150.0);
    layout.RowHeights.assign(1000, 20.0);
    layout.ColumnLefts.assign(1, 0.0);
    for (double width : layout.ColumnWidths)
        layout.ColumnLefts.push_back(layout.ColumnLefts.back() + width);
    layout.RowTops.assign(1, 0.0);
    for (double height : layout.RowHeights)
        layout.RowTops.push_back(layout.RowTops.back() + height);
    layout.Cells.assign(1000, std::vector<std::string>(200));
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 200; ++c)
            layout.Cells[size_t(r)][size_t(c)] =
                Blocks::CellParser::MakeCell({std::to_string(r * 200 + c), "", c % 3 ? "" : "BH3", "", ""});
    layout.GetMergeList();
    layout.LayoutChanged = true;
    layout.Initialized = true;
    float x = 0, y = 0, w = 1200, h = 800;
    CDR_SpreadSheet drawer(&chart, &layout, -1, x, y, w, h);
    drawer.ContentBB = ImRect(0, 0, w, h);
    drawer.Init();
    ScrollingFrames(state, drawer, double(layout.NbRows));
}

} // namespace

BENCHMARK(BM_DataViewerFrame)->Arg(1000000)->Arg(100000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataViewerLoadWithRule)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadSheetFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
