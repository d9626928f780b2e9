// Delimited text import speed: indexing rows and diagnosing columns of
// generated 100 MB and 1 GB CSV files (mixed INT, FLOAT, quoted TEXT with
// doubled quotes and line breaks, dates), in MB/s beside `cat` of the same
// file into /dev/null, the limit. Each run also times one cat itself and
// reports vs_cat, its speed as a fraction of cat's, so a loaded machine
// slows both sides of the ratio alike. The 1 GB runs need
// TARVO_BENCH_LARGE=1 in the environment. The files live in a temporary
// folder that is removed at exit. A 200 MB check compares the
// multi-section row index with the one-pass index. The one-core runs give
// the cost per core of the text in memory beside a line-counting loop. The
// read-and-convert run takes a 64 MB file of one million mixed rows from the
// file to typed dataframe files (index, diagnostic, converter), timed by
// step, beside cat of the same file; a fast columnar SQL engine reads such a
// file into typed columns in about 0.4 s on 8 cores of this machine class.
#include "bench/support/BenchImport.h"
#include "core/system/ch_ThreadPool.h"
#include "import/csv/IO_Csv.h"
#include "import/csv/ImportSections.h"
#include "import/convert/SheetConverter.h"
#include "import/csv/SheetDiagnostic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace csv_bench {

// Generated files by size in MB, removed with their folder at exit.
class CsvFiles {
public:
    ~CsvFiles()
    {
        std::error_code error;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, error);
    }

    const std::string& Get(int megabytes)
    {
        auto found = paths_.find(megabytes);
        if (found != paths_.end())
            return found->second;
        const std::string path = (Folder() / (std::to_string(megabytes) + "MB.csv")).string();
        Write(path, static_cast<uint64_t>(megabytes) << 20);
        return paths_[megabytes] = path;
    }

    // One million rows of seven mixed columns, about 64 MB.
    const std::string& MillionRows()
    {
        if (millionRows_.empty()) {
            millionRows_ = (Folder() / "1M_rows.csv").string();
            WriteMillionRows(millionRows_);
        }
        return millionRows_;
    }

    const std::filesystem::path& Folder()
    {
        if (folder_.empty()) {
            folder_ = std::filesystem::temp_directory_path() / ("tarvo_csv_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder_);
        }
        return folder_;
    }

private:
    static void WriteMillionRows(const std::string& path)
    {
        std::ofstream out(path, std::ios::binary);
        std::mt19937 rng(17);
        std::string chunk = "id,price,label,when,count,ratio,code\n";
        for (int row = 0; row < 1000000; ++row) {
            chunk += std::to_string(row) + ',' + std::to_string(rng() % 100000) + '.' + std::to_string(rng() % 100) +
                     ',';
            switch (rng() % 8) {
            case 0: chunk += "\"with, comma\""; break;
            case 1: chunk += "\"say \"\"hi\"\"\""; break;
            case 2: chunk += "\"two\nlines\""; break;
            default: chunk += "plain text " + std::to_string(rng() % 1000); break;
            }
            chunk += ",2021-0" + std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 10) + " 1" +
                     std::to_string(rng() % 10) + ":30:00," + std::to_string(rng() % 1000) + ",0." +
                     std::to_string(1000 + rng() % 9000) + ",C" + std::to_string(100 + rng() % 900) + '\n';
            if (chunk.size() > (1 << 20)) {
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                chunk.clear();
            }
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }

    static void Write(const std::string& path, uint64_t bytes)
    {
        std::ofstream out(path, std::ios::binary);
        std::mt19937 rng(11);
        std::string chunk = "id,price,label,when,count\n";
        uint64_t written = 0, row = 0;
        while (written < bytes) {
            chunk += std::to_string(row++) + ',' + std::to_string(rng() % 100000) + '.' +
                     std::to_string(rng() % 100) + ',';
            switch (rng() % 6) {
            case 0: chunk += "\"with, comma\""; break;
            case 1: chunk += "\"say \"\"hi\"\"\""; break;
            case 2: chunk += "\"two\nlines\""; break;
            default: chunk += "plain text " + std::to_string(rng() % 1000); break;
            }
            chunk += ",2021-0" + std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 10) + " 1" +
                     std::to_string(rng() % 10) + ":30:00," + std::to_string(rng() % 1000) + '\n';
            if (chunk.size() > (1 << 20)) {
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                written += chunk.size();
                chunk.clear();
            }
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }

    std::filesystem::path folder_;
    std::map<int, std::string> paths_;
    std::string millionRows_;
};

CsvFiles& Files()
{
    static CsvFiles files;
    return files;
}

// The application's pool: one worker fewer than the hardware threads.
ch_ThreadPool& Pool()
{
    static ch_ThreadPool pool(static_cast<unsigned char>(
        std::clamp<unsigned>(std::thread::hardware_concurrency(), 2u, 255u) - 1));
    SetTPOOL(&pool);
    return pool;
}

void SetBytes(benchmark::State& state, int megabytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (static_cast<int64_t>(megabytes) << 20));
}

// Seconds for cat to copy the file into /dev/null (warm page cache); < 0
// when cat fails.
double CatSeconds(const std::string& path)
{
    const std::string command = "cat '" + path + "' > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times one cat of the file after the runs and reports the runs' speed as a
// fraction of cat's.
void CompareWithCat(benchmark::State& state, const std::string& path, double seconds)
{
    const double cat = CatSeconds(path);
    if (cat <= 0.0 || seconds <= 0.0 || state.iterations() == 0) {
        state.SkipWithError("cat failed");
        return;
    }
    state.counters["vs_cat"] = cat / (seconds / static_cast<double>(state.iterations()));
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The 100 MB runs always; the 1 GB runs on request.
void CsvSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100);
    const char* large = std::getenv("TARVO_BENCH_LARGE");
    if (large && *large && *large != '0')
        b->Arg(1024);
}

// The limit: the file read by cat into /dev/null (warm page cache).
void BM_CatToDevNull(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const std::string& path = Files().Get(mb);
    for (auto _ : state)
        if (CatSeconds(path) < 0.0)
            state.SkipWithError("cat failed");
    SetBytes(state, mb);
}

// Detection, preview and the row index on all cores.
void BM_IndexRows(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const std::string& path = Files().Get(mb);
    ch_ThreadPool& pool = Pool();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        IO_Csv csv;
        csv.Load1_Preview(path);
        auto job = pool.PushJob([&csv] { csv.Load2_Full(); });
        job.get();
        benchmark::DoNotOptimize(csv.m_nbRows);
        seconds += Since(start);
    }
    SetBytes(state, mb);
    CompareWithCat(state, path, seconds);
}

// A file indexed by the reader on all sections and diagnosed as the import
// pane does it, header row flagged.
struct Diagnosed {
    IO_Csv csv;
    Blocks::SheetImportData record{"Bench"};
    Blocks::SheetDiagnostic diagnostic;
    std::chrono::steady_clock::time_point indexed; // when the row index was complete

    // False, with the run marked as failed, when the diagnostic did not start.
    bool Run(const std::string& path, benchmark::State& state)
    {
        csv.Load1_Preview(path);
        Pool().PushJob([this] { csv.Load2_Full(); }).get();
        indexed = std::chrono::steady_clock::now();
        if (!DiagnoseIndexedCsv(csv, path, record, diagnostic)) {
            state.SkipWithError("diagnostic did not start");
            return false;
        }
        return true;
    }
};

// The row index and the diagnostic (column analysis and error-row check).
void BM_IndexAndDiagnose(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const std::string& path = Files().Get(mb);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Diagnosed d;
        if (!d.Run(path, state))
            break;
        seconds += Since(start);
    }
    SetBytes(state, mb);
    CompareWithCat(state, path, seconds);
}

// The one-pass index of 200 MB; fails when the multi-section index differs.
void BM_OnePassIndexEqualsSections(benchmark::State& state)
{
    const std::string& path = Files().Get(200);
    IO_Csv sections;
    sections.Load1_Preview(path);
    Pool().PushJob([&sections] { sections.Load2_Full(); }).get();
    for (auto _ : state) {
        IO_Csv single;
        single.m_smallContent = ~0ull;
        single.Load1_Preview(path);
        if (single.m_lineStarts != sections.m_lineStarts || single.m_nbColumns != sections.m_nbColumns)
            state.SkipWithError("the multi-section row index differs from the one-pass index");
    }
    state.counters["sections"] = sections.m_nbThreads;
    state.counters["rows"] = static_cast<double>(sections.m_nbRows);
    SetBytes(state, 200);
}

// The file of one million rows read into typed dataframe files end to end:
// detection and the row index, the diagnostic choosing the column types, and
// the converter writing the columns, each on all sections of the machine.
// The counters give each step's seconds, the total, and cat's seconds for the
// same file; vs_cat is the whole import's speed as a fraction of cat's.
void BM_ReadAndConvertMillionRows(benchmark::State& state)
{
    const std::string& path = Files().MillionRows();
    double index = 0.0, diagnose = 0.0, convert = 0.0, total = 0.0, cpu = 0.0;
    uint64_t rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        Diagnosed d;
        if (!d.Run(path, state))
            break;
        const auto chosen = std::chrono::steady_clock::now();
        IO_Csv& csv = d.csv;
        Blocks::SheetImportData& record = d.record;
        record.SheetName = "million_rows";
        record.Folder = Files().Folder().string();

        Blocks::SheetConverter converter;
        std::promise<void> converted;
        converter.Callback = [&converted] { converted.set_value(); };
        const int result = converter.MakeDataSheet(record, csv.m_lineStarts.data(), csv.m_newlineType,
                                                   &d.diagnostic.ThreadPlan, csv.m_delimiter, csv.m_quote);
        if (result == 0) {
            state.SkipWithError(("conversion refused: " + converter.LastError).c_str());
            break;
        }
        converted.get_future().wait();
        if (converter.Failed()) {
            state.SkipWithError(("conversion failed: " + converter.LastError).c_str());
            break;
        }
        const auto done = std::chrono::steady_clock::now();
        index += std::chrono::duration<double>(d.indexed - start).count();
        diagnose += std::chrono::duration<double>(chosen - d.indexed).count();
        convert += std::chrono::duration<double>(done - chosen).count();
        total += std::chrono::duration<double>(done - start).count();
        cpu += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        rows = converter.m_nbRows;
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["MB"] = static_cast<double>(bytes) / 1048576.0;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["index_s"] = index / n;
    state.counters["diagnose_s"] = diagnose / n;
    state.counters["convert_s"] = convert / n;
    state.counters["total_s"] = total / n;
    // Processor seconds of all threads: on a busy machine the wall time
    // shows the load, this shows the work.
    state.counters["cpu_s"] = cpu / n;
    state.counters["cat_s"] = CatSeconds(path);
    state.counters["sections"] = Blocks::DefaultSectionCount();
    CompareWithCat(state, path, total);
}

// The 100 MB file in memory, for the one-core figures below.
const std::string& TextInMemory()
{
    static const std::string text = [] {
        std::ifstream in(Files().Get(100), std::ios::binary);
        std::string all;
        in.seekg(0, std::ios::end);
        all.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(all.data(), static_cast<std::streamsize>(all.size()));
        return all;
    }();
    return text;
}

// About 100 MB of the numbers whose exactness the diagnostic must look at
// past their length: a 64-bit key over its whole range, an integer of
// -1e9 .. 1e9, a four-decimal price and an eight-digit row number.
const std::string& LongNumbersInMemory()
{
    static const std::string text = [] {
        std::mt19937_64 rng(23);
        std::string all = "key,sid,price,id\n";
        all.reserve((size_t{100} << 20) + 256);
        for (uint64_t row = 10000000; all.size() < (size_t{100} << 20); ++row) {
            const uint64_t key = rng(), other = rng();
            all += std::to_string(static_cast<int64_t>(key)) + ',' +
                   std::to_string(static_cast<int64_t>(other % 2000000001u) - 1000000000) + ',' +
                   std::to_string((other >> 32) % 10000) + '.' + std::to_string(1000 + (other >> 16) % 9000) + ',' +
                   std::to_string(row) + '\n';
        }
        return all;
    }();
    return text;
}

// The one-core limit: a plain loop that counts the line breaks of the text.
void BM_OneCoreCountLines(benchmark::State& state)
{
    const std::string& text = TextInMemory();
    for (auto _ : state) {
        const int64_t lines = std::count(text.begin(), text.end(), '\n');
        benchmark::DoNotOptimize(lines);
    }
    SetBytes(state, 100);
}

// Cost per core, which a loaded machine does not change: the row index and
// the diagnostic of the text in memory, on the calling thread only.
void BM_OneCoreIndex(benchmark::State& state)
{
    const std::string& text = TextInMemory();
    for (auto _ : state) {
        IO_Csv csv;
        csv.m_smallContent = ~0ull;
        csv.Load1_Preview(text.data(), text.size());
        benchmark::DoNotOptimize(csv.m_nbRows);
    }
    SetBytes(state, 100);
}

// Argument 0: the mixed 100 MB text, 1: the long numbers. The line-counting
// loop over the same text, timed after the runs, is the limit beside it.
void BM_OneCoreDiagnose(benchmark::State& state)
{
    const std::string& text = state.range(0) == 0 ? TextInMemory() : LongNumbersInMemory();
    double seconds = 0.0;
    IO_Csv csv;
    csv.m_smallContent = ~0ull;
    csv.Load1_Preview(text.data(), text.size());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Blocks::SheetImportData record("Bench");
        record.NbRows = csv.m_nbRows;
        record.NbCols = csv.m_nbColumns;
        record.ColNames = csv.GetRow(0, false);
        record.RowFlags = AppCore::CharBuffer(record.NbRows, 1);
        record.RowFlags.data[0] = Blocks::RowHeader;
        Blocks::SheetDiagnostic diagnostic;
        diagnostic.SmallContent = ~0ull;
        if (diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote,
                                     reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                                     text.size()) != 1) {
            state.SkipWithError("the diagnostic did not run here");
            break;
        }
        seconds += Since(start);
    }
    SetBytes(state, 100);
    const auto start = std::chrono::steady_clock::now();
    const int64_t lines = std::count(text.begin(), text.end(), '\n');
    benchmark::DoNotOptimize(lines);
    const double countSeconds = Since(start);
    state.counters["count_lines_ms"] = countSeconds * 1000.0;
    if (state.iterations() > 0 && countSeconds > 0.0)
        state.counters["vs_count"] = seconds / static_cast<double>(state.iterations()) / countSeconds;
}

BENCHMARK(BM_CatToDevNull)->Apply(CsvSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexRows)->Apply(CsvSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexAndDiagnose)->Apply(CsvSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndConvertMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OnePassIndexEqualsSections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneCoreCountLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCoreIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCoreDiagnose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace csv_bench
