// A scatter chart's layout read from a data sheet of 1M rows: `Init` of one
// series linked to two BIG FLOAT dataframe columns (reading both columns,
// cutting them to one length, the extremes, one least-squares trend line,
// legend and both axis grids), beside a plain loop in the same run over the
// same cell bytes that copies both columns into vectors of doubles, widens
// the four extremes and sums the five least-squares terms. The layout reads
// its columns through the sheet's stored files, so the plain loop is the
// floor, not a target to meet.
#include <benchmark/benchmark.h>

#include "app/user_AppDataIO.h"
#include "charts/scatter/CLO_ScatterPlot.h"
#include "charts/records/SheetChart.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The hub reader is a plain function without arguments, so the folder reaches it through this
// static. It has to be set before the reader is first called.
std::string& ScatterInitBenchFolder()
{
    static std::string folder;
    return folder;
}

FradHubFields ScatterInitBenchHub()
{
    // Built anew on each call, so it follows the folder of the current run. The "/temp" part must
    // match the directory the benchmark creates.
    FradHubFields fields;
    fields.DataframeFolder = ScatterInitBenchFolder();
    fields.ProjectTempFolder = ScatterInitBenchFolder() + "/temp";
    return fields;
}

// Writes a two-column BIG FLOAT dataframe, x = row and y = 2x plus a
// wobble, and returns its cell bytes (column x, then column y).
std::vector<char> WriteScatterColumns(const std::filesystem::path& folder, const std::string& name, uint64_t rows)
{
    // Columns lie one after the other: row r has its x at byte 8r and its y at 8(rows + r). With
    // 1,000,000 rows, row 3 is at bytes 24 and 8,000,024. The plain loop reads with the same
    // offsets.
    std::vector<char> tile(2 * rows * sizeof(double));
    for (uint64_t r = 0; r < rows; ++r) {
        const double x = static_cast<double>(r);
        // The remainder runs from 0 to 100, so the wobble stays within 50 either side of the line:
        // row 0 gives y = -50, row 1 gives 2 + 41 - 50 = -7.
        const double y = 2.0 * x + static_cast<double>((r * 7919) % 101) - 50.0;
        std::memcpy(tile.data() + r * sizeof(double), &x, sizeof(double));
        std::memcpy(tile.data() + (rows + r) * sizeof(double), &y, sizeof(double));
    }
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete when the function returns.
    std::ofstream(folder / (name + ".cTile"), std::ios::binary).write(tile.data(), static_cast<std::streamsize>(tile.size()));
    // This file is created empty, and the .cFilt file below gets a single zero byte: neither grows
    // with the rows.
    std::ofstream(folder / (name + ".cMint"), std::ios::binary);
    // The sort file lists the rows in their stored order. Its entries are 32 bits wide, which
    // limits the row numbers it can hold.
    std::vector<uint32_t> sort(rows);
    for (uint64_t r = 0; r < rows; ++r)
        sort[r] = static_cast<uint32_t>(r);
    std::ofstream(folder / (name + ".cSort"), std::ios::binary)
        .write(reinterpret_cast<const char*>(sort.data()), static_cast<std::streamsize>(sort.size() * sizeof(uint32_t)));
    std::ofstream(folder / (name + ".cFilt"), std::ios::binary).put('\0');
    return tile;
}

// Builds a scratch project with one data sheet and a chart file linked to it, then times Init and
// the plain loop in turn. Both fit a line to the same cells, so their two slopes can be compared
// in the counters.
void BM_ScatterInitDataframeColumns(benchmark::State& state)
{
    const uint64_t rows = static_cast<uint64_t>(state.range(0));
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_scatterinit_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(home / "frames" / "temp");
    setenv("HOME", home.c_str(), 1);
    ScatterInitBenchFolder() = (home / "frames").string();
    // Installed once the folder is known, and taken out again at the end, so that a later
    // benchmark does not get the fields of a removed folder.
    FradSeams::SetHubReader(&ScatterInitBenchHub);
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    {
        AppCore::AppDataIO hub("tarvo");
        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        std::fflush(stdout);
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Data", -1);
        std::fflush(stdout);
        Blocks::DataSConfig* config = sheets.GetDSheetP("Data");
        if (!config) {
            state.SkipWithError("no data sheet");
            ImGui::DestroyContext(context);
            return;
        }
        // Written after NewSheet, under the sheet's name, so a file already there by that name is
        // cut to nothing and replaced.
        const std::vector<char> cells = WriteScatterColumns(ScatterInitBenchFolder(), "Data", rows);
        // The pointer leads to the manager's own record, which is changed in place. It must
        // describe the bytes just written: two columns of 8-byte cells, each with `rows` entries.
        config->NbCols = 2;
        config->NbRows = rows;
        config->ColNames = {"X", "Y"};
        config->ColTypes = {TypeBigFloat, TypeBigFloat};
        config->ColSizes = {8, 8};
        config->ColFormat.resize(2);

        ScatterPlotData series;
        series.Name = "Rows";
        // The ranges name columns by letter, not by the names X and Y given above, and span whole
        // columns, so the row count comes from the sheet.
        series.XValues = "=Data!A:A";
        series.YValues = "=Data!B:B";
        series.EQOptions.ShowTrendline = true;
        const std::string chartFile = (home / "scatter.chart").string();
        if (!Blocks::SheetChart().WriteChartFile(chartFile, ChartBase("ScatterPlot", "Rows"),
                                                 std::vector<ScatterPlotData>{series}, ScatterPlotFormat{})) {
            state.SkipWithError("the chart file was not written");
            ImGui::DestroyContext(context);
            return;
        }
        Blocks::ChartSConfig chart;
        chart.Name = "Scatter1";
        chart.Category = "Canvas";
        chart.Type = "ScatterPlot";

        double initMs = 0, plainMs = 0, slope = 0, plainSlope = 0;
        size_t points = 0;
        for (auto _ : state) {
            // A new layout for each iteration, so no Init finds series left by an earlier one.
            CLO_ScatterPlot layout(&chart, -1);
            layout.ChartFile = chartFile;
            auto start = std::chrono::steady_clock::now();
            layout.Init();
            initMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            points = layout.Series.empty() ? 0 : layout.Series[0].X.size();
            // One branch is a temporary, so the whole expression yields a temporary copy, which
            // the reference keeps alive to the end of the iteration.
            const auto& coeff = layout.Data.empty() ? std::vector<std::vector<double>>{} : layout.Data[0].EQOptions.Coeff;
            // The slope is the second coefficient of the first trend line. With no line, or fewer
            // than two coefficients, it is reported as 0.
            slope = coeff.empty() || coeff[0].size() < 2 ? 0.0 : coeff[0][1];

            start = std::chrono::steady_clock::now();
            // Allocated inside the timed part, because the limit includes making the two vectors.
            std::vector<double> x(rows), y(rows);
            // Each low starts at the largest double and each high at the most negative one, so the
            // first row replaces all four.
            double xLow = DBL_MAX, xHigh = -DBL_MAX, yLow = DBL_MAX, yHigh = -DBL_MAX;
            double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
            for (uint64_t r = 0; r < rows; ++r) {
                std::memcpy(&x[r], cells.data() + r * sizeof(double), sizeof(double));
                std::memcpy(&y[r], cells.data() + (rows + r) * sizeof(double), sizeof(double));
                xLow = std::min(xLow, x[r]);
                xHigh = std::max(xHigh, x[r]);
                yLow = std::min(yLow, y[r]);
                yHigh = std::max(yHigh, y[r]);
                sx += x[r];
                sy += y[r];
                sxx += x[r] * x[r];
                sxy += x[r] * y[r];
                syy += y[r] * y[r];
            }
            const double n = static_cast<double>(rows);
            // The closed form of the least-squares slope, which needs at least two different x
            // values, or the divisor is zero. For the first three rows alone, y is -50, -7 and 36,
            // and the slope is (3 * 65 + 3 * 21) / (3 * 5 - 9) = 43; over many rows the wobble
            // evens out and it nears 2.
            plainSlope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
            benchmark::DoNotOptimize(x.data());
            benchmark::DoNotOptimize(y.data());
            // The extremes and syy are not used elsewhere, so without this the compiler could
            // leave out their work and make the limit too low.
            benchmark::DoNotOptimize(xLow + xHigh + yLow + yHigh + syy);
            plainMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        // A layout that read fewer rows would look fast for the wrong reason, so the run is marked
        // as failed. The count is that of the last iteration.
        if (points != rows)
            state.SkipWithError("the layout did not read every row");
        const double n = static_cast<double>(state.iterations());
        state.counters["points"] = static_cast<double>(points);
        state.counters["init_ms"] = initMs / n;
        state.counters["plain_loop_ms"] = plainMs / n;
        state.counters["slope"] = slope;
        state.counters["plain_slope"] = plainSlope;
    }
    ImGui::DestroyContext(context);
    FradSeams::SetHubReader(nullptr);
    std::filesystem::remove_all(home);
}

BENCHMARK(BM_ScatterInitDataframeColumns)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
