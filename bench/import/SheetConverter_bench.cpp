// Conversion of delimited text into dataframe files (100 MB and 1 GB of mixed
// INT, FLOAT, quoted TEXT and dates, in MB/s, on all sections of the
// machine; the text held until placed, or written in place from the text
// bytes a diagnostic gives) beside a memcpy of the same bytes, the limit,
// and beside writing the converted files' bytes durably from one thread,
// the disk's own limit on it; and the CSV export
// of 10M rows beside formatting the same numbers with std::to_chars.
#include "bench/support/BenchMemory.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "import/convert/IO_Export.h"
#include "import/csv/ImportSections.h"
#include "import/convert/SheetConverter.h"
#include "sheets/tiles/DataSConfig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <future>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace sheet_converter_bench {

std::filesystem::path BenchFolderPath()
{
    return std::filesystem::temp_directory_path() / ("tarvo_conv_bench_" + std::to_string(::getpid()));
}

std::filesystem::path BenchFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::create_directories(BenchFolderPath());
        return BenchFolderPath();
    }();
    return folder;
}

// Removes the folder at exit. It names the folder afresh: BenchFolder's
// path is made after this object and so is gone before it.
struct Cleanup {
    ~Cleanup()
    {
        std::error_code error;
        std::filesystem::remove_all(BenchFolderPath(), error);
    }
} g_cleanup;

ch_ThreadPool& Pool()
{
    static ch_ThreadPool pool(static_cast<unsigned char>(std::max(2u, std::thread::hardware_concurrency())));
    SetTPOOL(&pool);
    return pool;
}

// Text, row starts and a plan with one section per worker.
struct Source {
    std::string text;
    std::vector<uint64_t> starts;
};

Source MakeSource(uint64_t bytes)
{
    Source s;
    std::mt19937 rng(5);
    s.text.reserve(bytes + 128);
    s.starts.push_back(0);
    for (uint64_t row = 0; s.text.size() < bytes; ++row) {
        s.text += std::to_string(row) + "," + std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100) +
                  ",";
        s.text += (rng() % 3 == 0) ? "\"quoted, \"\"text\"\"\"" : "plain" + std::to_string(rng() % 1000);
        s.text += ",2021-0" + std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 10) + " 12:30:00\n";
        s.starts.push_back(s.text.size());
    }
    return s;
}

// Milliseconds to write size bytes (the text over and over) to a fresh file
// at path in writes of 8 MB, then fdatasync it; the file is removed.
double WriteDurably(const std::filesystem::path& path, const std::string& text, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || text.empty())
        return -1;
    constexpr uint64_t kWrite = uint64_t(8) << 20;
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (uint64_t at = 0; at < size && ok;) {
        const uint64_t from = at % text.size();
        const uint64_t n = std::min({kWrite, size - at, text.size() - from});
        ok = ::pwrite(fd, text.data() + from, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
        at += n;
    }
    ok = ok && ::fdatasync(fd) == 0;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    std::error_code error;
    std::filesystem::remove(path, error);
    return ok ? ms : -1;
}

void BM_ConvertCsv(benchmark::State& state)
{
    Pool();
    const uint64_t bytes = static_cast<uint64_t>(state.range(0)) << 20;
    const Source source = MakeSource(bytes);
    IO_Datetimes::DateTimeSpec spec;
    spec.Set("yyyy-mm-dd HH:mm:ss");
    Blocks::SheetImportData record("Bench");
    record.SheetName = "bench";
    record.Folder = BenchFolder().string();
    record.NbCols = 4;
    record.NbRows = source.starts.size();
    record.ColNames = {"id", "price", "label", "when"};
    record.ColTypes = {TypeBigInt, TypeBigFloat, TypeText, TypeDatetime};
    record.ColSizes = {8, 8, 24, 8};
    record.ColDatetimeSpecs = {{}, {}, {}, spec};
    record.RowFlags.Resize(record.NbRows);
    std::memset(record.RowFlags.data, 0, record.NbRows);
    record.RowFlags.data[record.NbRows - 1] = Blocks::RowDropped;
    const int sections = Blocks::DefaultSectionCount();
    Blocks::SheetThreadPlan plan =
        Blocks::SheetThreadPlan::Split(sections, source.starts.size(), source.starts.data(), source.text.size(), 0);
    plan.SkipCounts.assign(plan.NbThreads, 0);
    plan.KeepCounts.assign(plan.NbThreads, 0);
    plan.SkipCounts[plan.SectionOf(record.NbRows - 1)] = 1;
    const bool inPlace = state.range(1) != 0;
    if (inPlace) {
        // The text bytes per section and column, as the diagnostic gives them.
        Blocks::SheetConverter measuring;
        measuring.MeasureFirst = true;
        std::promise<void> measured;
        measuring.Callback = [&] { measured.set_value(); };
        if (measuring.MakeDataSheet(record, source.starts.data(), 0, &plan, ',', '"',
                                    reinterpret_cast<const unsigned char*>(source.text.data()),
                                    source.text.size()) == 2)
            measured.get_future().wait();
        plan.TextBytes = measuring.m_textBytes;
    }
    state.SetLabel(inPlace ? "text in place" : "text held");

    for (auto _ : state) {
        Blocks::SheetConverter converter;
        std::promise<void> done;
        converter.Callback = [&] { done.set_value(); };
        const int result = converter.MakeDataSheet(record, source.starts.data(), 0, &plan, ',', '"',
                                                   reinterpret_cast<const unsigned char*>(source.text.data()),
                                                   source.text.size());
        if (result == 2)
            done.get_future().wait();
        if (result == 0 || converter.Failed())
            state.SkipWithError("conversion failed");
        else if (converter.PlacedByPlanLastRun() != inPlace)
            state.SkipWithError("the text did not go the way asked");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.text.size()));

    // The other limit: the converted files' bytes written by one thread in
    // large writes and made durable, as the conversion leaves its files.
    uint64_t stored = 0;
    for (const char* extension : {".cTile", ".cMint", ".cSort", ".cFilt"}) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(BenchFolder() / (record.SheetName + extension), error);
        stored += error ? 0 : static_cast<uint64_t>(size);
    }
    state.counters["stored_MB"] = static_cast<double>(stored) / 1048576.0;
    state.counters["write_stored_ms"] = WriteDurably(BenchFolder() / "limit.bin", source.text, stored);

    // The limit: copying the same bytes once.
    std::string copy(source.text.size(), '\0');
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), source.text.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["memcpy_MBps"] = static_cast<double>(copy.size()) / 1048576.0 / seconds;
    state.counters["sections"] = sections;
}
BENCHMARK(BM_ConvertCsv)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_ExportRows(benchmark::State& state)
{
    Pool();
    const uint64_t rows = static_cast<uint64_t>(state.range(0));
    // A dataframe of an INT and a BIGFLOAT column written directly.
    const std::filesystem::path folder = BenchFolder();
    std::string tile(rows * 12, '\0');
    for (uint64_t r = 0; r < rows; ++r) {
        const int32_t i = static_cast<int32_t>(r);
        const double d = static_cast<double>(r) * 0.25;
        std::memcpy(tile.data() + r * 4, &i, 4);
        std::memcpy(tile.data() + rows * 4 + r * 8, &d, 8);
    }
    const auto write = [&](const char* ext, const std::string& bytes) {
        std::FILE* f = std::fopen((folder / ("export" + std::string(ext))).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    write(".cTile", tile);
    write(".cSort", std::string(rows * 4, '\0'));
    write(".cFilt", std::string(1, '\0'));
    write(".cMint", std::string(1, '\0'));
    Blocks::DataSConfig config("export", "");
    config.NbCols = 2;
    config.NbRows = rows;
    config.ColNames = {"i", "d"};
    config.ColTypes = {TypeInt, TypeBigFloat};
    config.ColSizes = {4, 8};
    IO_Frad frad(folder.string(), true, 20);
    frad.Connect(&config);
    const std::string path = (folder / "export.csv").string();
    uint64_t written = 0;
    uint64_t held = 0;
    double rise = 0;
    // One export first, untimed, so that the frame's mapped pages are
    // resident before the peak is measured: the rise is the export's own.
    IO_Export().ExportFrad(frad, path, {});
    for (auto _ : state) {
        // The peak resident memory the export adds, beside the file's size.
        const double before = tarvo::bench::StatusMiB("VmRSS");
        tarvo::bench::ResetPeakResident();
        IO_Export exporter;
        if (!exporter.ExportFrad(frad, path, {}))
            state.SkipWithError("export failed");
        rise = std::max(rise, tarvo::bench::StatusMiB("VmHWM") - before);
        held = exporter.m_peakHeld;
        written = std::filesystem::file_size(path);
    }
    state.counters["file_MiB"] = static_cast<double>(written) / 1048576.0;
    state.counters["held_text_MiB"] = static_cast<double>(held) / 1048576.0;
    state.counters["peak_rise_MiB"] = rise;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
    state.counters["MBps"] =
        benchmark::Counter(static_cast<double>(written * state.iterations()) / 1048576.0, benchmark::Counter::kIsRate);

    // The limit: the same numbers through std::to_chars into one buffer.
    std::string text(rows * 40, '\0');
    const auto start = std::chrono::steady_clock::now();
    char* p = text.data();
    for (uint64_t r = 0; r < rows; ++r) {
        p = std::to_chars(p, p + 16, static_cast<int32_t>(r)).ptr;
        *p++ = ',';
        p = std::to_chars(p, p + 24, static_cast<double>(r) * 0.25).ptr;
        *p++ = '\n';
    }
    benchmark::DoNotOptimize(text.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["to_chars_rows_per_s"] = static_cast<double>(rows) / seconds;
}
BENCHMARK(BM_ExportRows)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
