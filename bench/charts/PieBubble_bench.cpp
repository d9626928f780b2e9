// Pie and bubble drawer frames without a window: a pie of 100 slices with
// leader lines and labels (the target is under 5 ms), and a bubble chart of
// 100,000 points with its trend line (under 20 ms). Each prints its
// milliseconds beside a limit measured in the same run: the same shapes put
// straight into the draw list (one fan per slice with its label text, one
// filled circle per bubble).
//
// Init of a bubble chart over 10 time steps whose x, y and size ranges are
// worksheet grids (a row per step, a column per point), beside a plain loop
// that reads the same cells' texts from the tile store and parses them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/user_AppDataIO.h"
#include "bench/support/BenchUi.h"
#include "charts/bubble/CDR_BubblePlot.h"
#include "charts/pie/CDR_Pie.h"
#include "charts/bubble/CLO_BubblePlot.h"
#include "charts/pie/CLO_Pie.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"

#include <imgui.h>

namespace {

// The limit is measured first and the drawer second, in one context and over one layout, so the
// plain fans use the same fractions and label texts that the drawer reads. Only the second call is
// handed the benchmark state.
void BM_PieDrawerHundredSlicesWithLabels(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 900);
    constexpr int kSlices = 100;
    CLO_Pie layout(nullptr, 0);
    std::vector<double> values;
    std::vector<std::string> labels;
    for (int i = 0; i < kSlices; ++i) {
        // The values run from 1 to 7 and start again: slice 6 gets 7, slice 7 gets 1. A hundred of
        // them add up to 395 (14 rounds of 28, then 1 and 2), so narrow and wide slices both
        // occur.
        values.push_back(1.0 + (i % 7));
        labels.push_back("Slice " + std::to_string(i));
    }
    layout.Series.Values = std::move(values);
    layout.Series.Labels = std::move(labels);
    // Needs the values in place, so it follows the move above. The limit loop indexes both these
    // fractions and the labels up to kSlices, so the two must keep that length.
    layout.Series.Perc = CLO_Pie::SliceFractions(layout.Series.Values);
    layout.MaxSeriesLength = kSlices;
    layout.Details.Gaps = {2.3f, 1.0f, 1.0f};
    layout.Details.ColorHighlights = {0x00CC00, -1};
    layout.Details.HighlightSlices = {0.5f, 0.0f};
    layout.Format.SpacingByAngle = 0.5f;
    layout.Format.SpacingByLength = 0.5f;
    layout.Overlay = true;
    float x = 0, y = 0, w = 1280, h = 900;
    CDR_Pie drawer(nullptr, &layout, 0, x, y, w, h);
    drawer.ContentBB = ImRect(0, 0, 1260, 880);
    drawer.UpdateChartArea();

    // The limit: every slice as one fan of its degrees, and its two label texts.
    const double plainMs = BenchWindowFrameMs(nullptr, 200, 1280, 900, [&](int) {
        double a0 = 0.0;
        ImDrawList* list = ImGui::GetWindowDrawList();
        for (int k = 0; k < kSlices; ++k) {
            // The fraction of the whole becomes an angle in radians, and a0 carries the end of one
            // slice over as the start of the next.
            const double a1 = a0 + 6.283185307179586 * layout.Series.Perc[static_cast<size_t>(k)];
            // The fan begins at the middle of the 1280 x 900 window, then takes one rim point per
            // degree (0.0174533 radians). A slice of 0.1 radians gets six, at 0 to 5 degrees past
            // its start.
            std::vector<glm::vec2> fan = {{640, 450}};
            for (double a = a0; a <= a1; a += 0.0174533)
                fan.push_back({640 + 300 * static_cast<float>(std::cos(a)), 450 + 300 * static_cast<float>(std::sin(a))});
            UILib::UIAddFilledAlphaPolyG(fan, 0x3366CC, 1.0f);
            // The texts hang on the last point of the fan, which exists even without rim points
            // because the centre is put in first. The percentage is a fixed text, so the limit
            // holds no number formatting.
            list->AddText(ImVec2(fan.back().x, fan.back().y), 0xFF000000, layout.Series.Labels[static_cast<size_t>(k)].c_str());
            list->AddText(ImVec2(fan.back().x, fan.back().y + 14), 0xFF000000, "1.23%");
            a0 = a1;
        }
    });
    const double ms = BenchWindowFrameMs(&state, 0, 1280, 900, [&](int) { drawer.DrawPieChart2D(); });
    state.counters["frame_ms"] = ms;
    state.counters["plain_fans_ms"] = plainMs;
    state.counters["target_ms"] = 5.0;
    UILib::UIDestroyContext(ctx);
}
BENCHMARK(BM_PieDrawerHundredSlicesWithLabels)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Fills one series by hand, without a chart file or a sheet, then times plain circles at positions
// taken from the same points before it times the drawer.
void BM_BubbleDrawerHundredThousandPoints(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 900);
    constexpr int kPoints = 100000;
    CLO_BubblePlot layout(nullptr, 0);
    layout.Data.resize(1);
    layout.Series.resize(1);
    // A reference into the vector, used again by the limit's lambda below: Series must not be
    // resized after this line.
    Series3D& s = layout.Series[0];
    for (int i = 0; i < kPoints; ++i) {
        // The remainder keeps x under 100 while scattering neighbours: point 1 lies at 0.618,
        // point 162 at about 0.12. The sine keeps y between 10 and 90, so both fit the axis bounds
        // of 100 set below.
        s.X.push_back(std::fmod(i * 0.618034, 100.0));
        s.Y.push_back(50.0 + 40.0 * std::sin(i * 0.001));
        s.Z.push_back(1.0 + (i % 50));
    }
    // The extremes are written by hand and must match the sizes above: i = 0 gives 1 and i = 49
    // gives 50. Change them, and GlobalMax, together with that formula.
    s.MinZ = 1;
    s.MaxZ = 50;
    layout.GlobalMax[2] = 50;
    layout.MaxSeriesLength = kPoints;
    layout.Format.GridlineX.MaxBound = 100;
    layout.Format.GridlineY.MaxBound = 100;
    layout.Format.DataLabelPos = 0;
    // The trend line is given, not fitted to the points, which follow a sine.
    layout.Data[0].EQOptions.Coeff = {{50.0, 0.1}};
    layout.Data[0].EQOptions.RSq = {0.5};
    layout.Data[0].EQOptions.ShowTrendline = true;
    layout.Details.Legend.ChipSize = 1.0f;
    layout.UpdateLegend(true, true);
    float x = 0, y = 0, w = 1280, h = 900;
    CDR_BubblePlot drawer(nullptr, &layout, 0, x, y, w, h);
    drawer.ContentBB = ImRect(0, 0, 1260, 880);
    drawer.UpdateChartArea();

    // The scaling puts x between 20 and 1220 and y between 100 and 740, inside the window. Every
    // circle gets the same size arguments, so the Z values play no part in the limit.
    const double plainMs = BenchWindowFrameMs(nullptr, 20, 1280, 900, [&](int) {
        for (int i = 0; i < kPoints; ++i)
            UILib::UIAddGlobalCircleAlpha(static_cast<float>(20 + s.X[static_cast<size_t>(i)] * 12),
                                          static_cast<float>(20 + s.Y[static_cast<size_t>(i)] * 8), 5.0f, 0x3366CC,
                                          true, 1.0f, 8.0f, 32);
    });
    const double ms = BenchWindowFrameMs(&state, 0, 1280, 900, [&](int) { drawer.DrawBubblePlot(); });
    state.counters["frame_ms"] = ms;
    state.counters["plain_circles_ms"] = plainMs;
    state.counters["target_ms"] = 20.0;
    UILib::UIDestroyContext(ctx);
}
BENCHMARK(BM_BubbleDrawerHundredThousandPoints)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// "A" for column 0, "AA" for 26: the letters of a worksheet column.
std::string BubbleBenchColumn(int64_t column)
{
    std::string letters;
    // Letters count in base 26 without a zero, hence the + 1 at the start and the - 1 in each
    // step. Column 27 starts as c = 28: 27 % 26 gives B, c becomes 1 and gives A in front, so
    // "AB". Column 701 is "ZZ" and 702 "AAA".
    for (int64_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

void BM_BubbleTimeInit(benchmark::State& state)
{
    constexpr int kSteps = 10;
    const int64_t points = state.range(0);
    // The process id keeps two runs at the same time out of each other's folder. HOME is pointed
    // there before the hub is made, so a lookup of HOME from then on finds the scratch folder.
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_bubble_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    // Axis labels are measured with the UI's fonts.
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int fontW = 0, fontH = 0;
    // Asking for the pixels makes ImGui build the font atlas, which text measuring needs. The
    // pixels themselves are not used, as nothing is drawn here.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &fontW, &fontH);
    {
        // The block ends the life of the layout and the hub before the ImGui context is destroyed
        // and the folder removed.
        AppCore::AppDataIO hub("tarvo");
        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        std::fflush(stdout);
        sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
        Blocks::TileCache& tiles = sheets.Tiles();
        if (!tiles.GetSheetData("Sheet1"))
            tiles.Connect("Sheet1", 40, 200);
        // x, y and size side by side: columns [0, n), [n, 2n) and [2n, 3n).
        for (int step = 0; step < kSteps; ++step)
            for (int64_t p = 0; p < points; ++p) {
                // SetCell takes the column before the row. The step enters each formula so that
                // the points change over time: point 3 at step 2 gets x = 23, y = 45 and size 6.
                // Sizes start at 1, so no bubble has size zero.
                tiles.SetCell("Sheet1", p, step, std::to_string((p * 7 + step) % 1000));
                tiles.SetCell("Sheet1", points + p, step, std::to_string((p * 13 + 3 * step) % 500));
                tiles.SetCell("Sheet1", 2 * points + p, step, std::to_string(1 + (p + step) % 50));
            }
        auto range = [&](int64_t first) {
            // The last column is inclusive, hence the - 1, and rows count from 1, so the last row
            // number equals kSteps. For 10,000 points the first range is "=Sheet1!A1:NTP10".
            return "=Sheet1!" + BubbleBenchColumn(first) + "1:" + BubbleBenchColumn(first + points - 1) +
                   std::to_string(kSteps);
        };
        Blocks::ChartSConfig config;
        config.Name = "Bubbles";
        CLO_BubblePlot layout(&config, 0);
        layout.ChartFile = (home / "bubble.chart").string();
        BubblePlotData record;
        record.Name = "Moving";
        record.XValues = range(0);
        record.YValues = range(points);
        record.ZValues = range(2 * points);
        ChartBase details("BubblePlot", "Moving");
        details.Animation.HasTimeSeries = true;
        // Nothing is put into the layout's series by hand, so this file has to be written before
        // the first Init.
        Blocks::SheetChart().WriteChartFile(layout.ChartFile, details, std::vector<BubblePlotData>{record},
                                            BubblePlotFormat());
        double initMs = 0, plainMs = 0;
        size_t steps = 0, shown = 0;
        for (auto _ : state) {
            std::fflush(stdout);
            auto start = std::chrono::steady_clock::now();
            // The same layout is initialised again in each iteration, and the mean covers the
            // first Init and the repeated one alike.
            layout.Init();
            initMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // Taken from the loaded layout, so the counters show what Init produced. An empty
            // Series counts as 0 points.
            steps = layout.FrameSeries.size();
            shown = layout.Series.empty() ? 0 : layout.Series[0].X.size();
            // The limit: every cell of the three grids read and parsed once.
            start = std::chrono::steady_clock::now();
            double sum = 0;
            for (int step = 0; step < kSteps; ++step)
                for (int64_t c = 0; c < 3 * points; ++c)
                    sum += std::strtod(tiles.GetCell("Sheet1", c, step).c_str(), nullptr);
            // Keeps the sum alive, without which the compiler could drop the parsing.
            benchmark::DoNotOptimize(sum);
            plainMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        std::fflush(stdout);
        // Init and the plain loop both run inside the benchmark loop, so the library's own time
        // covers the two together. The counters below give the mean of each apart.
        const double n = static_cast<double>(state.iterations());
        state.counters["steps"] = static_cast<double>(steps);
        state.counters["points_per_step"] = static_cast<double>(shown);
        state.counters["init_ms"] = initMs / n;
        state.counters["plain_cells_ms"] = plainMs / n;
    }
    ImGui::DestroyContext(context);
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_BubbleTimeInit)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000)->Iterations(2);

} // namespace
