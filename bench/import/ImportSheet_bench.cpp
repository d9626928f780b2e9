// Guided import speed: the time to the first preview rows of a large CSV
// (the preview load and one tile of 60 rows) beside reading the whole file,
// the limit it must stay far below; the preview grid's frame time at 1k, 1M
// and 10M rows beside one plain frame drawing the same cell texts (flat
// across row counts); the folder listing of 100,000 files beside a bare
// walk that only counts them; and the preview of one line of 1.5 million
// numbers beside the reader's own detection and index of it. The 1 GB file
// needs TARVO_BENCH_LARGE=1; the files and the listed folder live in a
// temporary folder removed at exit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

#include <imgui.h>

#include "bench/support/BenchUi.h"
#include "import/csv/IO_Csv.h"
#include "import/guided/TUI_ImportSheet.h"
#include "ui/context/UIInput.h"

namespace importsheet_bench {

namespace fs = std::filesystem;
using ImportBenchClock = std::chrono::steady_clock;

fs::path ImportBenchFolder()
{
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("tarvo_importsheet_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        std::atexit([] {
            std::error_code error;
            fs::remove_all(fs::temp_directory_path() / ("tarvo_importsheet_bench_" + std::to_string(::getpid())),
                           error);
        });
        return f;
    }();
    return folder;
}

// A CSV of about that many MB: an id, a price, a quoted name and a date.
const std::string& ImportBenchCsv(int megabytes)
{
    static std::map<int, std::string> paths;
    auto found = paths.find(megabytes);
    if (found != paths.end())
        return found->second;
    const std::string path = (ImportBenchFolder() / (std::to_string(megabytes) + "MB.csv")).string();
    std::ofstream out(path, std::ios::binary);
    const uint64_t bytes = uint64_t(megabytes) << 20;
    std::string block = "id,price,name,when\n";
    uint64_t written = 0;
    for (uint64_t i = 0; written < bytes; ++i) {
        block += std::to_string(i) + "," + std::to_string(i % 1000) + ".25,\"name " + std::to_string(i) +
                 "\",2024-01-02 03:04:05\n";
        if (block.size() > (1u << 20)) {
            out.write(block.data(), std::streamsize(block.size()));
            written += block.size();
            block.clear();
        }
    }
    out.write(block.data(), std::streamsize(block.size()));
    return paths[megabytes] = path;
}

double ImportBenchReadWholeMs(const std::string& path)
{
    const auto t0 = ImportBenchClock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string buffer(1u << 20, '\0');
    uint64_t sum = 0;
    while (file) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n == 0)
            break;
        sum += uint8_t(buffer[n - 1]);
    }
    if (file)
        std::fclose(file);
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double, std::milli>(ImportBenchClock::now() - t0).count();
}

void BM_ImportFirstPreviewRows(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    if (megabytes >= 1024 && !std::getenv("TARVO_BENCH_LARGE")) {
        state.SkipWithError("the 1 GB file needs TARVO_BENCH_LARGE=1");
        return;
    }
    const std::string& path = ImportBenchCsv(megabytes);
    const double readMs = ImportBenchReadWholeMs(path);
    size_t rows = 0;
    for (auto _ : state) {
        IO_Csv csv;
        csv.Load1_Preview(path);
        IO_Csv::Tile tile;
        std::pair<int64_t, int64_t> range{-1, -1};
        csv.FillTile(0, 60, &tile, &range, true);
        rows = tile.size();
        benchmark::DoNotOptimize(tile);
    }
    state.counters["first_rows"] = double(rows);
    state.counters["limit_ms_read_whole_file"] = readMs;
}
BENCHMARK(BM_ImportFirstPreviewRows)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

// One preview grid frame of an import of `rows` rows in eight columns, its
// three tiles filled as a load leaves them, at the middle of the rows.
void BM_ImportGridFrame(benchmark::State& state)
{
    const long rows = long(state.range(0));
    BenchUiContext ui;
    long cells = 0;
    {
        AppCore::ImportSheet pane(nullptr);
        pane.name = "GuidedImport";
        pane.UpdateDimensions(0, 0, 1280, 900);
        pane.m_stage = AppCore::ImportSheet::ImportStage::Preview;
        pane.m_loadState = 2;
        pane.m_diagnosticState = 2;
        pane.m_previewView = true;
        pane.RowCount = rows;
        pane.ColCount = 8;
        pane.ColumnNames.assign(8, "column");
        pane.ColumnWidths.assign(8, 150);
        pane.SD_UpdateColumnLengths();
        pane.m_importData.NbCols = 8;
        pane.m_importData.ColTypes.assign(8, 2);
        pane.m_importData.ColSizes.assign(8, 4);
        pane.m_importData.RowFlags.Resize(uint64_t(rows));
        std::fill_n(pane.m_importData.RowFlags.data, rows, 0);
        pane.m_importData.HeaderRow = 0;
        pane.HeaderHeight = 78;
        pane.RowHeight = 20;
        pane.ScrollFracY = 0.5;
        pane.m_comboIndexes.assign(8, 1);
        const auto fillTiles = [&] {
            for (int s = 0; s < 3; ++s) {
                const long first = long(pane.m_tileRows) * (pane.m_tileIndex + s - 1);
                if (first < 0)
                    continue;
                pane.m_tiles[size_t(s)].assign(60, std::vector<std::string>(8, "12345"));
                pane.m_tileRanges[size_t(s)] = {first, first + 60};
            }
        };
        UILib::UIInputUpdate();
        ImGui::NewFrame();
        pane.DrawPane();
        ImGui::EndFrame();
        fillTiles();
        for (auto _ : state) {
            UILib::UIInputUpdate();
            ImGui::NewFrame();
            pane.DrawPane();
            ImGui::EndFrame();
            cells = (pane.LastVisibleRow - pane.FirstVisibleRow) * (pane.LastVisibleCol - pane.FirstVisibleCol);
        }
    }
    // Limit: the same number of cell texts drawn straight into one frame.
    const auto t0 = ImportBenchClock::now();
    const int frames = 50;
    for (int f = 0; f < frames; ++f) {
        ImGui::NewFrame();
        ImGui::Begin("limit");
        ImDrawList* dl = ImGui::GetWindowDrawList();
        for (long i = 0; i < cells; ++i)
            dl->AddText(ImVec2(float(i % 8) * 150, float(i / 8) * 20), 0xFF000000, "12345");
        ImGui::End();
        ImGui::EndFrame();
    }
    state.counters["limit_us_plain_frame"] =
        std::chrono::duration<double, std::micro>(ImportBenchClock::now() - t0).count() / frames;
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_ImportGridFrame)->Arg(1000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// One line of 1.5 million six-digit numbers: about 10 MB.
const std::string& ImportBenchWideLine()
{
    static const std::string path = [] {
        const std::string p = (ImportBenchFolder() / "wide_line.csv").string();
        std::string line;
        line.reserve(10500000);
        for (int c = 0; c < 1500000; ++c)
            line += (c ? "," : "") + std::to_string(100000 + c * 7 % 900000);
        std::ofstream(p, std::ios::binary).write(line.data(), std::streamsize(line.size()));
        return p;
    }();
    return path;
}

// The pane as a finished load leaves it before its diagnostic: the file
// read and indexed, the grid's columns with their type boxes and the first
// rows' tile; the milliseconds it took and the columns it shows.
std::pair<double, long> ImportBenchPreview(const std::string& path)
{
    AppCore::ImportSheet pane(nullptr);
    pane.name = "GuidedImport";
    pane.UpdateDimensions(0, 0, 1280, 900);
    pane.m_stage = AppCore::ImportSheet::ImportStage::Preview;
    const auto t0 = ImportBenchClock::now();
    pane.m_csv.Load1_Preview(path);
    if (!pane.m_csv.m_fullyLoaded)
        pane.m_csv.Load2_Full();
    pane.m_loadState = 2;
    pane.m_importData.RowFlags.Resize(pane.m_csv.m_nbRows);
    std::fill_n(pane.m_importData.RowFlags.data, pane.m_csv.m_nbRows, 0);
    pane.m_importData.HeaderRow = 0;
    pane.SetSpanData();
    pane.InitTiles();
    const double ms = std::chrono::duration<double, std::milli>(ImportBenchClock::now() - t0).count();
    return {ms, pane.ColCount};
}

// A file of one line of 1.5 million fields opens its preview of the columns
// the import keeps in little more time than the reader takes to detect and
// index the line alone, which any preview of it must: the type boxes are
// found by name in constant time and no row is cut into more cells than the
// import keeps. Limit: that reading of the same file, measured in the same
// run (and, for scale, the preview of 10 MB of rows of four columns).
void BM_ImportWideLinePreview(benchmark::State& state)
{
    BenchUiContext ui;
    const std::string& wide = ImportBenchWideLine();
    const auto t0 = ImportBenchClock::now();
    {
        IO_Csv reader;
        reader.Load1_Preview(wide);
        if (!reader.m_fullyLoaded)
            reader.Load2_Full();
    }
    const double readMs = std::chrono::duration<double, std::milli>(ImportBenchClock::now() - t0).count();
    const double tallMs = ImportBenchPreview(ImportBenchCsv(10)).first;
    long columns = 0;
    for (auto _ : state) {
        const auto [ms, shown] = ImportBenchPreview(wide);
        state.SetIterationTime(ms / 1000);
        columns = shown;
    }
    state.counters["columns_shown"] = double(columns);
    state.counters["limit_ms_reader_alone"] = readMs;
    state.counters["tall_file_preview_ms"] = tallMs;
}
BENCHMARK(BM_ImportWideLinePreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// 100,000 empty files in 100 folders.
const fs::path& ImportBenchListedFolder()
{
    static const fs::path folder = [] {
        const fs::path f = ImportBenchFolder() / "listed";
        for (int d = 0; d < 100; ++d) {
            const fs::path sub = f / ("folder" + std::to_string(d));
            fs::create_directories(sub);
            for (int i = 0; i < 1000; ++i)
                std::ofstream(sub / ("file" + std::to_string(i) + ".csv"));
        }
        return f;
    }();
    return folder;
}

void BM_ImportFolderListing(benchmark::State& state)
{
    const fs::path& folder = ImportBenchListedFolder();
    // Limit: the bare walk, counting the regular files.
    const auto t0 = ImportBenchClock::now();
    uint64_t files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        files += fs::is_regular_file(fs::status(e.path())) ? 1 : 0;
    const double walkMs = std::chrono::duration<double, std::milli>(ImportBenchClock::now() - t0).count();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string listing = AppCore::ImportSheet::ListFolder(folder.string());
        bytes = listing.size();
        benchmark::DoNotOptimize(listing);
    }
    state.counters["files"] = double(files);
    state.counters["listing_MB"] = double(bytes) / (1 << 20);
    state.counters["limit_ms_bare_walk"] = walkMs;
}
BENCHMARK(BM_ImportFolderListing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace importsheet_bench
