// Data sheet frame time over stored dataframes of 1M and 100M rows (five
// INT columns in sparse files), standing still and while scrolling 40 rows a
// frame, beside a limit measured in the same run: one UI frame that draws the
// same number of cell texts straight into the draw list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <imgui.h>

#include "bench/support/BenchProject.h"
#include "bench/support/BenchUi.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace {

namespace fs = std::filesystem;

std::string benchSheetFolder;
FradHubFields BenchSheetHub()
{
    FradHubFields f;
    f.DataframeFolder = benchSheetFolder;
    return f;
}

// A sheet of `rows` zeros in five INT columns: sparse cell and sort files.
Blocks::DataSConfig BenchSheetFiles(uint64_t rows)
{
    benchSheetFolder = (fs::temp_directory_path() / ("tarvo_datasheet_bench_" + std::to_string(getpid()))).string();
    fs::create_directories(benchSheetFolder);
    const std::string name = "Rows" + std::to_string(rows);
    WriteSparseSheetFiles(fs::path(benchSheetFolder), name, rows);
    Blocks::DataSConfig config(name, "");
    config.NbCols = 5;
    config.NbRows = rows;
    for (int c = 0; c < 5; ++c) {
        config.ColNames.push_back("C" + std::to_string(c));
        config.ColTypes.push_back(TypeInt);
        config.ColSizes.push_back(4);
    }
    config.ColFormat.resize(5);
    return config;
}


void RunSheetFrames(benchmark::State& state, bool scrolling)
{
    const uint64_t rows = uint64_t(state.range(0));
    BenchUiContext ui;
    FradSeams::SetHubReader(&BenchSheetHub);
    Blocks::DataSConfig config = BenchSheetFiles(rows);
    {
        AppCore::DataSheet sheet(nullptr);
        sheet.name = "Bench";
        sheet.UpdateDimensions(0, 0, 1200, 800);
        sheet.ConfigDS(&config);
        sheet.ScrollFracY = 0.5;
        const double step = 40.0 * sheet.RowHeight / (double(rows) * sheet.RowHeight);
        long cells = 0;
        for (auto _ : state) {
            UILib::UIInputUpdate();
            ImGui::NewFrame();
            if (scrolling)
                sheet.ScrollFracY = sheet.ScrollFracY + step > 0.9 ? 0.1 : sheet.ScrollFracY + step;
            sheet.DrawPane();
            ImGui::EndFrame();
            cells = (sheet.LastVisibleRow - sheet.FirstVisibleRow) * (sheet.LastVisibleCol - sheet.FirstVisibleCol + 1);
        }
        // Limit: the same number of cell texts drawn straight into one frame.
        const auto t0 = std::chrono::steady_clock::now();
        const int frames = 50;
        for (int f = 0; f < frames; ++f) {
            ImGui::NewFrame();
            ImGui::Begin("limit");
            ImDrawList* dl = ImGui::GetWindowDrawList();
            for (long i = 0; i < cells; ++i)
                dl->AddText(ImVec2(float(i % 8) * 150, float(i / 8) * 20), 0xFF000000, "0");
            ImGui::End();
            ImGui::EndFrame();
        }
        state.counters["limit_us_plain_frame"] =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / frames;
        state.counters["rows"] = double(rows);
        state.counters["cells"] = double(cells);
        sheet.Unlink(0);
    }
    FradSeams::SetHubReader(nullptr);
    fs::remove_all(benchSheetFolder);
}

void BM_DataSheetFrame(benchmark::State& state) { RunSheetFrames(state, false); }
void BM_DataSheetScrollFrame(benchmark::State& state) { RunSheetFrames(state, true); }

BENCHMARK(BM_DataSheetFrame)->Arg(1000000)->Arg(100000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataSheetScrollFrame)->Arg(100000000)->Unit(benchmark::kMicrosecond);

} // namespace
