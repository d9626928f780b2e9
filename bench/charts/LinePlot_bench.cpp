// Line charts.
//
// Init of a line chart whose one series is linked to a 1M-row dataframe
// column (target under 300 ms), beside the plain reading of that column in
// the same run (GetSeriesValues alone).
//
// The tick and bound key frames of a revealing chart of 10,000 points,
// beside a plain loop over the same points that keeps their running
// minimum and maximum (the least the walk has to do).
//
// One line drawer frame of 100,000 points without a window (target under
// 10 ms), and one frame of a revealing chart of three series of 1,000 points
// halfway (its displayed ticks and the drawing, target under 2 ms); each
// beside the same points pushed straight into the draw list as one polyline.
#include <benchmark/benchmark.h>

#include "app/user_AppDataIO.h"
#include "bench/support/BenchUi.h"
#include "charts/line/CDR_LinePlot.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/records/SheetChart.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The hub reader takes no arguments, so the folder reaches it through this one string. It is empty
// until the benchmark sets it, which must happen before the reader is installed.
std::string& LinePlotBenchFolder()
{
    static std::string folder;
    return folder;
}

// Builds the fields afresh on each call, so it follows the folder string as it stands at that
// moment.
FradHubFields LinePlotBenchHub()
{
    FradHubFields fields;
    fields.DataframeFolder = LinePlotBenchFolder();
    fields.ProjectTempFolder = LinePlotBenchFolder() + "/temp";
    return fields;
}

// A one-column BIG FLOAT dataframe of a random walk.
void WriteLineColumn(const std::filesystem::path& folder, const std::string& name, uint64_t rows)
{
    std::vector<double> cells(rows);
    double v = 100;
    for (uint64_t r = 0; r < rows; ++r) {
        // The remainder runs from 0 to 200, so a step lies between -1.00 and 1.00: row 0 gives
        // -1.00 and v = 99, row 1 gives 80 / 100 - 1 = -0.20 and v = 98.80. The walk is the same
        // in every run, and since 7919 and 201 share no factor, the steps of any 201 rows in a row
        // sum to zero up to rounding, which keeps the values near 100.
        v += static_cast<double>((r * 7919) % 201) / 100.0 - 1.0;
        cells[r] = v;
    }
    // Raw 8-byte cells with no header, which is what the column size of 8 set by the caller
    // describes. The stream is a temporary, so the file is flushed and closed at the end of the
    // statement.
    std::ofstream(folder / (name + ".cTile"), std::ios::binary)
        .write(reinterpret_cast<const char*>(cells.data()), static_cast<std::streamsize>(rows * sizeof(double)));
    // Opening the stream is enough to leave an empty file.
    std::ofstream(folder / (name + ".cMint"), std::ios::binary);
    // The identity order, row r at place r. Row numbers are stored in 32 bits, so rows must stay
    // below 2^32.
    std::vector<uint32_t> sort(rows);
    for (uint64_t r = 0; r < rows; ++r)
        sort[r] = static_cast<uint32_t>(r);
    std::ofstream(folder / (name + ".cSort"), std::ios::binary)
        .write(reinterpret_cast<const char*>(sort.data()), static_cast<std::streamsize>(rows * sizeof(uint32_t)));
    std::ofstream(folder / (name + ".cFilt"), std::ios::binary).put('\0');
}

void BM_LinePlotInitFrameColumn(benchmark::State& state)
{
    constexpr uint64_t kRows = 1'000'000;
    // The process id keeps two runs at the same time out of each other's files.
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_lineplot_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(home / "frames" / "temp");
    setenv("HOME", home.c_str(), 1);
    LinePlotBenchFolder() = (home / "frames").string();
    FradSeams::SetHubReader(&LinePlotBenchHub);
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels makes ImGui build the font atlas, without which text cannot be
    // measured. No renderer is there to do it, and the pixels themselves are not used.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    {
        AppCore::AppDataIO hub("tarvo");
        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        std::fflush(stdout);
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Data", -1);
        std::fflush(stdout);
        Blocks::DataSConfig* data = sheets.GetDSheetP("Data");
        if (!data) {
            state.SkipWithError("no data sheet");
            return;
        }
        WriteLineColumn(LinePlotBenchFolder(), "Data", kRows);
        // These fields must agree with the file just written: one column of kRows cells of 8
        // bytes, 8,000,000 bytes in all.
        data->NbCols = 1;
        data->NbRows = kRows;
        data->ColNames = {"Value"};
        data->ColTypes = {TypeBigFloat};
        data->ColSizes = {8};
        data->ColFormat.resize(1);

        Blocks::ChartSConfig config;
        config.Name = "Line1";
        CLO_LinePlot layout(&config, 0);
        layout.ChartFile = (home / "line.chart").string();
        LinePlotData record;
        record.Name = "Walk";
        record.Values = "=Data!A:A";
        ChartBase details("LinePlot", "Walk");
        details.Animation.Style = "Dynamic Reveal";
        // The layout is given only the path, never the record itself, so the file has to be
        // written before Init runs.
        Blocks::SheetChart().WriteChartFile(layout.ChartFile, details, std::vector<LinePlotData>{record},
                                            LinePlotFormat());
        double initMs = 0, readMs = 0;
        size_t points = 0;
        for (auto _ : state) {
            // Empties the output buffer before the clock starts, so text printed earlier is not
            // written out during the timed Init.
            std::fflush(stdout);
            auto start = std::chrono::steady_clock::now();
            layout.Init();
            initMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            points = layout.XValues.size();
            // A new layout in each pass, so the reading cannot gain from anything an earlier one
            // kept. It needs no config, as the link is passed in directly, and it is made outside
            // the timed span.
            CLO_LinePlot reader(nullptr, 0);
            start = std::chrono::steady_clock::now();
            std::vector<double> values = reader.GetSeriesValues("=Data!A:A", 'y', nullptr);
            readMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(values.data());
        }
        std::fflush(stdout);
        const double n = static_cast<double>(state.iterations());
        state.counters["points"] = static_cast<double>(points);
        state.counters["init_ms"] = initMs / n;
        state.counters["column_read_ms"] = readMs / n;
        state.counters["target_ms"] = 300.0;
    }
    // The block above has already destroyed the layout and the hub, so they go while the context,
    // the hub reader and the files still exist.
    ImGui::DestroyContext(context);
    FradSeams::SetHubReader(nullptr);
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_LinePlotInitFrameColumn)->Unit(benchmark::kMillisecond)->Iterations(5);

// A line layout of the given series on a category axis with its grids.
void FillBenchLines(CLO_LinePlot& line, int series, int points, bool gradient)
{
    // Series and Data are parallel: entry s of one belongs to entry s of the other, so both get
    // the same length.
    line.Series.assign(static_cast<size_t>(series), Series1D());
    line.Data.assign(static_cast<size_t>(series), LinePlotData());
    for (int s = 0; s < series; ++s) {
        double v = 100 + 10 * s;
        std::vector<double> values;
        for (int i = 0; i < points; ++i) {
            // The sine part stays bounded while 0.05 adds up, so a line climbs by about 500 over
            // 10,000 points and 5,000 over 100,000. The index s shifts the phase, so the series
            // are not copies of one another.
            v += std::sin(i * 0.37 + s) * 2 + 0.05;
            values.push_back(v);
            line.UpdateGlobalMinMax(v, 'y');
        }
        line.Series[static_cast<size_t>(s)].Values = std::move(values);
        // Index 1 is the y axis. These are the running bounds over this series and those before
        // it, which for a single series are its own.
        line.Series[static_cast<size_t>(s)].Min = line.GlobalMin[1];
        line.Series[static_cast<size_t>(s)].Max = line.GlobalMax[1];
        line.Data[static_cast<size_t>(s)].Line.Size = 2;
        // Only the first series is filled, and only when gradient is set.
        line.Data[static_cast<size_t>(s)].FillType = gradient && s == 0 ? 2 : 0;
    }
    line.MaxSeriesLength = points;
    std::vector<double> positions;
    for (int i = 0; i < points; ++i)
        positions.push_back(i);
    // One position per point, 0 to points - 1, shared by all series.
    line.XValues = std::move(positions);
    line.LabelSeries = 0;
    line.Format.GridlineX.Type = 0;
    line.Format.GridlineY.Type = 1;
    // The grids come after the loop because the y grid needs the final y bounds. Building an axis
    // measures its labels with the font, so the caller must have a UI context before it calls this
    // function.
    line.UpdateAxisGrid('x', line.Format.GridlineX, "", {});
    line.UpdateAxisGrid('y', line.Format.GridlineY, "", {});
    line.UpdateLegend(true, false);
    line.UpdateWrapMinMax();
}

void BM_LinePlotKeyFrames10k(benchmark::State& state)
{
    // Declared first, so it exists while the axes are built and outlives the layout.
    BenchUiContext ui;
    CLO_LinePlot line(nullptr, 0);
    FillBenchLines(line, 1, 10000, false);
    double generateMs = 0, plainMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        line.GenerateKeyFrames(true);
        generateMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        // After point i, lo[i] and hi[i] hold the extremes of points 0 to i: values 3, 5, 2 give
        // lo 3, 3, 2 and hi 3, 5, 5. The length must match the point count passed to
        // FillBenchLines, since the loop runs over the series.
        std::vector<double> lo(10000), hi(10000);
        // Starting from the opposite ends lets the first value replace both.
        double mn = DBL_MAX, mx = -DBL_MAX;
        const std::vector<double>& values = line.Series[0].Values;
        for (size_t i = 0; i < values.size(); ++i) {
            mn = std::min(mn, values[i]);
            mx = std::max(mx, values[i]);
            lo[i] = mn;
            hi[i] = mx;
        }
        benchmark::DoNotOptimize(lo.data());
        benchmark::DoNotOptimize(hi.data());
        plainMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["generate_ms"] = generateMs / n;
    state.counters["plain_extremes_ms"] = plainMs / n;
    // Read once after the loop, so the counts are those of the last generation.
    state.counters["bound_frames"] = static_cast<double>(line.KF_BoundY.FrameCount);
    state.counters["tick_frames"] = static_cast<double>(line.KF_TickX.FrameCount + line.KF_TickY.FrameCount);
}
// The library picks the number of passes needed to fill a second, so the totals are divided by the
// iteration count.
BENCHMARK(BM_LinePlotKeyFrames10k)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The plain loop calls this with no state and 50 frames, the measured drawers with their state and
// 0. The window size is the same for both, so their times compare.
template <class Draw> double LineFrameMs(benchmark::State* state, int frames, Draw&& draw)
{
    return BenchWindowFrameMs(state, frames, 1280, 900, draw);
}

// The points of every series straight into the draw list as one thin polyline each.
double PlainPolylineMs(const CLO_LinePlot& line)
{
    // Kept outside the lambda so that its memory is reused, and after the first frame the vector
    // seldom has to grow.
    std::vector<ImVec2> points;
    return LineFrameMs(nullptr, 50, [&](int) {
        for (const Series1D& series : line.Series) {
            points.clear();
            // Spreads the points from x = 20 to just short of 1260: 1,000 points are 1.24 pixels
            // apart, 100,000 are 0.0124. The values go in as y without scaling, so the time is
            // that of filling and stroking the line, with no chart layout in it.
            const float step = 1240.0f / static_cast<float>(series.Values.size());
            for (size_t i = 0; i < series.Values.size(); ++i)
                points.push_back(ImVec2(20 + step * static_cast<float>(i), static_cast<float>(series.Values[i])));
            ImGui::GetWindowDrawList()->AddPolyline(points.data(), static_cast<int>(points.size()), 0xFFCC6633, 0,
                                                    2.0f);
        }
    });
}

void BM_LinePlotFrame100k(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    // The same size as the window that LineFrameMs opens.
    BenchUiWindowContext(ctx, 1280, 900);
    CLO_LinePlot line(nullptr, 0);
    FillBenchLines(line, 1, 100000, false);
    float x = 0, y = 0, w = 1280, h = 900;
    CDR_LinePlot drawer(nullptr, &line, 0, x, y, w, h);
    // Set by hand, as no pane lays the chart out here, and before UpdateChartArea so that the area
    // is worked out with these bounds: 20 pixels less than the window each way.
    drawer.ContentBB = ImRect(0, 0, 1260, 880);
    drawer.UpdateChartArea();
    // Timed before the measured frames and outside them, so it adds nothing to frame_ms.
    const double plainMs = PlainPolylineMs(line);
    const double ms = LineFrameMs(&state, 0, [&](int) { drawer.DrawLinePlot(); });
    state.counters["frame_ms"] = ms;
    state.counters["plain_polyline_ms"] = plainMs;
    state.counters["target_ms"] = 10.0;
    UILib::UIDestroyContext(ctx);
}
BENCHMARK(BM_LinePlotFrame100k)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LinePlotRevealFrame(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 900);
    CLO_LinePlot line(nullptr, 0);
    FillBenchLines(line, 3, 1000, true);
    // No Init runs here to take these from a chart file, so the flag and the style are both set by
    // hand. Everything up to the label types is in place before the key frames are generated.
    line.DynamicReveal = true;
    line.Details.Animation.Style = "Dynamic Reveal";
    line.Details.Animation.Smooth = true;
    for (LinePlotData& record : line.Data)
        record.DR_Marker.Shape = 1;
    line.Format.DR_LabelTypes = {1, 3};
    line.GenerateKeyFrames(true);
    float x = 0, y = 0, w = 1280, h = 900;
    CDR_LinePlot drawer(nullptr, &line, 0, x, y, w, h);
    drawer.ContentBB = ImRect(0, 0, 1260, 880);
    drawer.UpdateChartArea();
    const double plainMs = PlainPolylineMs(line);
    const double ms = LineFrameMs(&state, 0, [&](int i) {
        // Halfway, moving a little every frame as an animation does.
        line.AnimProgress = 0.5f + 0.0001f * static_cast<float>(i % 100);
        drawer.DrawLinePlot();
    });
    state.counters["frame_ms"] = ms;
    // Covers all three series, one polyline each per frame, so it stands beside a frame that draws
    // the same 3,000 points.
    state.counters["plain_polyline_ms"] = plainMs;
    state.counters["target_ms"] = 2.0;
    UILib::UIDestroyContext(ctx);
}
BENCHMARK(BM_LinePlotRevealFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
