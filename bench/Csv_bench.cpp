// Delimited text import speed: indexing rows and diagnosing columns of
// generated 100 MB and 1 GB CSV files (mixed INT, FLOAT, quoted TEXT with
// doubled quotes and line breaks, dates), in MB/s beside `cat` of the same
// file into /dev/null, the limit. The files live in a temporary folder that
// is removed at exit. A 200 MB check compares the multi-section row index
// with the one-pass index.
#include "core/ch_ThreadPool.h"
#include "import/IO_Csv.h"
#include "import/ImportSections.h"
#include "import/SheetDiagnostic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
        if (folder_.empty()) {
            folder_ = std::filesystem::temp_directory_path() / ("tarvo_csv_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder_);
        }
        const std::string path = (folder_ / (std::to_string(megabytes) + "MB.csv")).string();
        Write(path, static_cast<uint64_t>(megabytes) << 20);
        return paths_[megabytes] = path;
    }

private:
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

// The limit: the file read by cat into /dev/null (warm page cache).
void BM_CatToDevNull(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const std::string command = "cat '" + Files().Get(mb) + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
    SetBytes(state, mb);
}

// Detection, preview and the row index on all cores.
void BM_IndexRows(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const std::string& path = Files().Get(mb);
    ch_ThreadPool& pool = Pool();
    for (auto _ : state) {
        IO_Csv csv;
        csv.Load1_Preview(path);
        auto job = pool.PushJob([&csv] { csv.Load2_Full(); });
        job.get();
        benchmark::DoNotOptimize(csv.m_nbRows);
    }
    SetBytes(state, mb);
}

// The row index and the diagnostic (column analysis and error-row check).
void BM_IndexAndDiagnose(benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    const std::string& path = Files().Get(mb);
    ch_ThreadPool& pool = Pool();
    for (auto _ : state) {
        IO_Csv csv;
        csv.Load1_Preview(path);
        pool.PushJob([&csv] { csv.Load2_Full(); }).get();
        Blocks::SheetImportData record("Bench");
        record.FilePath = path;
        record.NbRows = csv.m_nbRows;
        record.NbCols = csv.m_nbColumns;
        record.ColNames = csv.GetRow(0, false);
        record.RowFlags = AppCore::CharBuffer(record.NbRows, 1);
        record.RowFlags.data[0] = Blocks::RowHeader;
        Blocks::SheetDiagnostic diagnostic;
        std::promise<void> done;
        diagnostic.Callback = [&done] { done.set_value(); };
        const int started =
            diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote);
        if (started == 0) {
            state.SkipWithError("diagnostic did not start");
            break;
        }
        done.get_future().wait();
        if (started == 2)
            diagnostic.Job.get();
    }
    SetBytes(state, mb);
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
    SetBytes(state, 200);
}

BENCHMARK(BM_CatToDevNull)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexRows)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexAndDiagnose)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OnePassIndexEqualsSections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
