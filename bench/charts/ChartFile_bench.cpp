// Writing and reading a bar chart file that caches 2,000 bar-order key
// frames of 200 categories (the target is under 50 ms each). Each prints its
// milliseconds beside a limit measured in the same run: the same bytes
// written to, or read from, the same file with plain file IO; the write also
// beside the same bytes saved the safe way (temporary file, sync, rename),
// which every chart save pays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "charts/records/SheetChart.h"
#include "core/system/ch_FileSystem.h"

namespace {

constexpr int kFrames = 2000;
constexpr int kCategories = 200;

// The chart both benchmarks save, held in memory together with the path of its temporary file.
// Building it writes nothing to disk. The path is fixed, so two instances alive at once would
// share one file, and the first destroyed would delete it for both.
struct BarChartFile {
    ChartBase details{"Bar", "Bar race"};
    std::vector<BarChartData> series;
    BarChartFormat format;
    std::string path = (std::filesystem::temp_directory_path() / "tarvo_bench_bar.chart").string();

    BarChartFile()
    {
        details.Animation.HasTimeSeries = true;
        series.push_back(BarChartData{"Sales", "=Data!B2:B201", "=Data!A2:A201"});
        for (int f = 0; f < kFrames; ++f) {
            std::vector<int> order(kCategories);
            // 7 and 200 share no factor, so each order holds every position from 0 to 199 exactly
            // once. Frame 1 begins 1, 8, 15.
            for (int c = 0; c < kCategories; ++c)
                order[c] = (c * 7 + f) % kCategories;
            BarDisplayData frame;
            frame.Fixed = f % 2 == 0;
            // Pushed as a copy, because a blended frame still shifts order below to make its
            // second ranking.
            frame.Data.push_back(order);
            frame.Weight.push_back(frame.Fixed ? 1.0 : 0.375);
            // Odd frames carry two orders whose weights, 0.375 and 0.625, add up to 1. Moving each
            // position up by one, with 199 wrapping to 0, gives exactly the order of frame f + 1.
            if (!frame.Fixed) {
                for (int& position : order)
                    position = (position + 1) % kCategories;
                frame.Data.push_back(std::move(order));
                frame.Weight.push_back(0.625);
            }
            // Times run evenly from 0 to exactly 1 at frame 1999, which is why the divisor is
            // kFrames - 1. Each time shares its index with the frame pushed next.
            format.KF_TimeBarOrder.push_back(double(f) / (kFrames - 1));
            format.KF_DataBarOrder.push_back(std::move(frame));
        }
    }
    // A file that was never written is no error here, since remove just returns false for a
    // missing path.
    ~BarChartFile() { std::filesystem::remove(path); }
};

// Gives an empty string when the file cannot be opened.
std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        // The second resize trims the string to the bytes actually read, should the read come up
        // short.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Averages over the runs and drops whatever body returns, so a body whose result matters has to
// keep it alive itself, as the read baseline does with DoNotOptimize.
template <class Body>
double Milliseconds(Body body, int runs = 5)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

// Here seconds is the total over all iterations and is divided by their count, while limitMs is
// already a mean for one run. It therefore has to be called after the state loop.
void Report(benchmark::State& state, double seconds, double limitMs, size_t bytes)
{
    state.counters["ms"] = seconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["plain_io_ms"] = limitMs;
    state.counters["target_ms"] = 50;
    state.counters["MB"] = static_cast<double>(bytes) / 1048576.0;
}

void BM_BarChartFileWrite(benchmark::State& state)
{
    BarChartFile chart;
    Blocks::SheetChart charts;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(charts.WriteChartFile(chart.path, chart.details, chart.series, chart.format));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Taken from the file the last iteration left, so both baselines write exactly the bytes the
    // chart writer produced.
    const std::string bytes = ReadWhole(chart.path);
    Report(state, seconds, Milliseconds([&] { WriteWhole(chart.path, bytes); }), bytes.size());
    std::string error;
    state.counters["safe_save_ms"] = Milliseconds([&] { FSWriteFileAtomically(chart.path, bytes, error); });
}
BENCHMARK(BM_BarChartFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarChartFileRead(benchmark::State& state)
{
    BarChartFile chart;
    Blocks::SheetChart charts;
    charts.WriteChartFile(chart.path, chart.details, chart.series, chart.format);
    double seconds = 0;
    size_t frames = 0;
    for (auto _ : state) {
        // New, empty records for each pass keep one read from building on the last one's data.
        // They are constructed before the clock starts, so that cost stays out of ms.
        ChartBase details;
        std::vector<BarChartData> series;
        BarChartFormat format;
        const auto start = std::chrono::steady_clock::now();
        charts.ReadChartFile(chart.path, details, series, format);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames = format.KF_DataBarOrder.size();
    }
    // Compares only the number of key frames from the last pass, not their contents. It catches a
    // read that failed or stopped early, whose time would mean nothing.
    if (frames != size_t(kFrames))
        state.SkipWithError("the key frames did not read back");
    const std::string bytes = ReadWhole(chart.path);
    Report(state, seconds, Milliseconds([&] { benchmark::DoNotOptimize(ReadWhole(chart.path)); }), bytes.size());
}
BENCHMARK(BM_BarChartFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
