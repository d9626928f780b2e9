// The data-sheet selection record at 1M and 100M rows: a selection update
// and the selection drawing per frame (flat in the row count), a Ctrl-drag
// cut-out inside a select-all, and a copy of 10,000 rows of 20 columns. Each
// prints its figure beside a limit measured in the same run: one pass of a
// plain loop over the visible rows' worth of values, and for the copy the
// same text built by appending the cells without the record.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <imgui.h>

#include "bench/support/BenchUi.h"

#include "interaction/grid/SheetStateBase.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"

namespace {

class BenchSheet : public AppCore::SheetStateBase {
public:
    explicit BenchSheet(long rows) : TUI_PaneBase(nullptr), SheetStateBase(nullptr, 3)
    {
        ColCount = 20;
        RowCount = rows;
        ColumnWidths.assign(20, 100.0);
        SD_UpdateColumnLengths();
        ViewWidth = 1200;
        ViewHeight = 800;
        SheetRect = ImRect(0, 0, 1235, 826);
        CellRect = ImRect(35, 26, 1235, 826);
        ContentHeight = double(rows) * RowHeight;
        ContentWidth = ColumnPositions.back();
        MaxScrollX = ContentWidth - ViewWidth;
        MaxScrollY = ContentHeight - ViewHeight;
        ScrollFracY = 0.5;
        ScrollY = ScrollFracY * MaxScrollY;
        SD_GetStartEndColI();
        SD_GetStartEndRowI();
    }
};


std::string BenchCell(uint64_t r, uint64_t c) { return std::to_string(r * 20 + c); }

void BM_SelectionFrame(benchmark::State& state)
{
    BenchUiContext ui;
    BenchSheet s(state.range(0));
    s.SD_SetActiveCell({3, s.FirstVisibleRow + 2});
    s.CellSelections = {{0, 0, 19, s.RowCount - 1}, {2, s.FirstVisibleRow, 5, s.FirstVisibleRow + 30}};
    s.RowSelections = {{s.FirstVisibleRow + 5, s.FirstVisibleRow + 8}};
    s.ColSelections.clear();
    s.DragMode = 0;
    long step = 0;
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::Begin("bench");
        // A drag update moving the newest rectangle's corner, then the drawing.
        UILib::UILibIS->leftDown = true;
        s.MousePos = ImVec2(float(300 + (step++ % 50)), 400);
        s.SD_UpdateSelDrag();
        s.SD_DrawSelection();
        benchmark::DoNotOptimize(ImGui::GetWindowDrawList()->VtxBuffer.Size);
        ImGui::End();
        ImGui::EndFrame();
    }
    // Limit: one plain pass over the visible rows x columns in the same run.
    const long cells = (s.LastVisibleRow - s.FirstVisibleRow + 1) * 20;
    std::vector<double> values(size_t(cells), 1.0);
    auto t0 = std::chrono::steady_clock::now();
    double sum = 0;
    for (int i = 0; i < 1000; ++i)
        for (double v : values)
            sum += v * double(i);
    benchmark::DoNotOptimize(sum);
    state.counters["limit_us_visible_pass"] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 1000;
    state.counters["rows"] = double(s.RowCount);
}

void BM_CutOutInsideSelectAll(benchmark::State& state)
{
    const long rows = state.range(0);
    BenchSheet s(rows);
    for (auto _ : state) {
        s.CellSelections = {{0, 0, 19, rows - 1}, {3, rows / 3, 7, rows / 2}};
        s.SD_DeselectDragRect();
        benchmark::DoNotOptimize(s.CellSelections.data());
    }
    std::vector<long> limit(64);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        std::vector<long> copy = limit;
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["limit_us_copy_64_longs"] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 1000;
    state.counters["pieces"] = double(s.CellSelections.size());
}

void BM_Copy10000Rows(benchmark::State& state)
{
    BenchSheet s(1000000);
    for (long c = 0; c < 20; ++c)
        s.ColumnNames.push_back("Column" + std::to_string(c));
    s.CellSelections = {{0, 0, 19, 9999}};
    UILib::UISetClipboardHooks([] { return ""; }, [](const char*) {});
    for (auto _ : state)
        benchmark::DoNotOptimize(s.SD_CopySelection(&BenchCell));
    UILib::UISetClipboardHooks(nullptr, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    std::string text;
    for (uint64_t r = 0; r < 10000; ++r) {
        for (uint64_t c = 0; c < 20; ++c) {
            text += BenchCell(r, c);
            text += '\t';
        }
        text.back() = '\n';
    }
    benchmark::DoNotOptimize(text.data());
    state.counters["limit_ms_plain_text"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

BENCHMARK(BM_SelectionFrame)->Arg(1000000)->Arg(100000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CutOutInsideSelectAll)->Arg(1000000)->Arg(100000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy10000Rows)->Unit(benchmark::kMillisecond);

} // namespace
