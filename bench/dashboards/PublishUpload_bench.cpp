// Publishing and upload speed: writing the "WDF" stream file of a 10M-row
// sheet with text and image columns (time and peak memory), exporting a
// 40-pane dashboard into its published document, and cutting rows of
// megabytes into "UDF" pieces under the real limit. Beside each, the limit
// measured in the same run: reading the sheet's stored files, reading the
// dashboard's file, and copying the rows' bytes once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "dashboards/panes/DashboardData.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/values/ByteStream.h"
#include "data/frames/MiniFrad.h"
#include "media/MediaCodes.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/TestEnv.h"
#include "support/WideTextRows.h"

namespace fs = std::filesystem;

namespace {

double SecondsOf(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The largest growth of the anonymous resident memory (the heap, without
// the pages of mapped files) while it lives, sampled every millisecond.
class AnonPeak {
public:
    AnonPeak() : m_base(tarvo::test::ProcessMemory("RssAnon")), m_watch([this] {
        while (!m_stop.load()) {
            const uint64_t now = tarvo::test::ProcessMemory("RssAnon");
            m_peak.store(std::max(m_peak.load(), now > m_base ? now - m_base : 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    })
    {
    }
    ~AnonPeak() { Stop(); }
    uint64_t Stop()
    {
        m_stop.store(true);
        if (m_watch.joinable())
            m_watch.join();
        return m_peak.load();
    }

private:
    uint64_t m_base;
    std::atomic<uint64_t> m_peak{0};
    std::atomic<bool> m_stop{false};
    std::thread m_watch;
};

// A stored sheet of 10M rows: a number, a text and an image column; the
// first 10,000 rows hold texts and image codes, the rest nulls.
struct WideSheet {
    fs::path folder = fs::temp_directory_path() / "tarvo_wdf_bench";
    Blocks::DataSConfig config{"Wide", ""};
    uint64_t bytes = 0;

    WideSheet()
    {
        fs::create_directories(folder);
        char header[Blocks::kImageCodeHeaderSize];
        Blocks::ImageCodeData().WriteMetadata(header);
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 10000; ++i)
            rows.push_back({std::to_string(i), "row " + std::to_string(i),
                            std::string(header, sizeof header) + "/pics/img_" + std::to_string(i) + ".png\x13"});
        MiniFrad table = MiniFrad::GenMiniFrad("Wide", {2, 6, 7}, rows, {"N", "Text", "Image"});
        table.IncreaseRows(10'000'000 - 10000);
        MiniFrad stored = table.GenerateCopy("Wide", folder.string());
        stored.WriteToConfig(&config);
        bytes = stored.cTileSize + stored.cMintSize;
    }
    ~WideSheet()
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

void BM_WdfStreamFile10M(benchmark::State& state)
{
    static WideSheet sheet;
    double seconds = 0, readSeconds = 0;
    uint64_t peakGrowth = 0, anonGrowth = 0;
    for (auto _ : state) {
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
        }
        const uint64_t before = tarvo::test::ProcessMemory("VmRSS");
        AnonPeak anon;
        const auto start = std::chrono::steady_clock::now();
        // No server: the stream file is written, then the send fails and the
        // file is removed. Without a pool the upload runs where it is asked,
        // so the time is the writing's, not a hand-over to a worker.
        ch_ThreadPool* pool = TPOOL;
        SetTPOOL(nullptr);
        IO_Dashboard().UploadToServerWDF(&sheet.config, "Main", "Sales", "Wide", sheet.folder.string(), {});
        SetTPOOL(pool);
        seconds = SecondsOf(start);
        // The first run's heap stays with the allocator: the largest growth counts.
        anonGrowth = std::max(anonGrowth, anon.Stop());
        peakGrowth = tarvo::test::ProcessMemory("VmHWM") - before;

        const auto readStart = std::chrono::steady_clock::now();
        for (const char* extension : {".cTile", ".cMint"}) {
            std::ifstream in(sheet.folder / (std::string("Wide") + extension), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            benchmark::DoNotOptimize(bytes.data());
        }
        readSeconds = SecondsOf(readStart);
    }
    state.counters["stream_s"] = seconds;
    state.counters["read_files_s"] = readSeconds;
    // All resident pages, those of the mapped stored and stream files
    // included, and the heap alone.
    state.counters["peak_MiB"] = static_cast<double>(peakGrowth) / (1 << 20);
    state.counters["peak_heap_MiB"] = static_cast<double>(anonGrowth) / (1 << 20);
    state.counters["one_copy_MiB"] = static_cast<double>(sheet.bytes) / (1 << 20);
}
BENCHMARK(BM_WdfStreamFile10M)->Iterations(2)->Unit(benchmark::kMillisecond);

// A 40-pane dashboard: 20 data-frame panes over 10 data sheets and 20 chart
// panes over 20 bar charts (files not written: default entries).
void BM_ExportDash40(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "tarvo_export_bench";
    fs::create_directories(folder);
    PublishSnapshot snapshot;
    snapshot.Sheet = "Dash";
    snapshot.Name = "Q3";
    snapshot.Group = "Finance";
    DashboardData model;
    model.Panes.emplace_back("Dashboard", "*", "*", "x", -1);
    for (int i = 0; i < 40; ++i) {
        DPaneBase pane("Pane_" + std::to_string(i), "*", "*", "", 0);
        const std::string name = (i % 2 ? "Chart" : "Data") + std::to_string(i / 2 % (i % 2 ? 20 : 10));
        pane.Type = i % 2 ? "Bar" : "DataFrame";
        pane.Sheet = name;
        model.Panes.push_back(std::move(pane));
        if (i % 2) {
            PublishSnapshot::Chart chart;
            chart.Config.Name = name;
            chart.Config.Category = "Chart";
            chart.Config.Type = "Bar";
            chart.FullPath = (folder / (name + ".chart")).string();
            chart.Sources = {Blocks::Coordinate("Data" + std::to_string(i % 10), 0, 3, 0, 99)};
            snapshot.Charts.emplace(name, std::move(chart));
        } else {
            Blocks::DataSConfig config(name, "");
            config.ColFormat.resize(8);
            config.ColumnWidths.assign(8, 80.0);
            snapshot.DataSheets.emplace(name, config);
            snapshot.TabNames.push_back(name);
            snapshot.TabTypes.push_back(1);
        }
    }
    PublishSnapshot::Chart dashboard;
    dashboard.Config.Name = "Dash";
    dashboard.Config.Category = "Canvas";
    dashboard.Config.Type = "Dashboard";
    dashboard.FullPath = (folder / "Dash.cdash").string();
    model.ToByteStream().Save(dashboard.FullPath);
    snapshot.Charts.emplace("Dash", std::move(dashboard));

    double exportSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        IO_Dashboard exporter;
        ByteStream document(false);
        std::string reason;
        exporter.BuildDocument(snapshot, document, reason);
        benchmark::DoNotOptimize(document.GetStreamSize());
        exportSeconds = SecondsOf(start);
        const auto readStart = std::chrono::steady_clock::now();
        ByteStream file(true);
        benchmark::DoNotOptimize(file.Read(snapshot.Charts.at("Dash").FullPath));
        readSeconds = SecondsOf(readStart);
    }
    state.counters["export_ms"] = exportSeconds * 1000;
    state.counters["read_file_ms"] = readSeconds * 1000;
    std::error_code error;
    fs::remove_all(folder, error);
}
BENCHMARK(BM_ExportDash40)->Iterations(20)->Unit(benchmark::kMillisecond);

// The pieces of the real limit's sizes, with the answers the test checks on
// rows a thousandth as big: ten 7 MB rows then twenty small ones are cut at
// 8 rows, the small ones go whole, and one 26.4 MB row is a piece alone.
void BM_UdfPiecesOfBigRows(benchmark::State& state)
{
    const MiniFrad many = tarvo::test::WideTextRows(10, 20, 117, 60000);
    const MiniFrad one = tarvo::test::WideTextRows(1, 1, 440, 60000);
    const auto [cells, texts] = many.GetSize(0, many.NbRows - 1);
    std::string bytes(cells + texts, 'x'), copy(bytes.size(), ' ');
    double cutSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<int64_t> ends = {IO_Dashboard::GetTransferRange(many, 0),
                                           IO_Dashboard::GetTransferRange(many, 10),
                                           IO_Dashboard::GetTransferRange(one, 0),
                                           IO_Dashboard::GetTransferRange(one, 1)};
        cutSeconds = SecondsOf(start);
        if (ends != std::vector<int64_t>{8, 30, 1, 2}) {
            state.SkipWithError("the pieces are not cut at 8, 30, 1 and 2 rows");
            return;
        }
        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        copySeconds = SecondsOf(copyStart);
    }
    state.counters["cut_ms"] = cutSeconds * 1000;
    state.counters["copy_rows_ms"] = copySeconds * 1000;
}
BENCHMARK(BM_UdfPiecesOfBigRows)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
