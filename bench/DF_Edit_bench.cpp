// Dataframe edits on disk: copying 10M rows of a 5-column dataframe into a
// new dataframe, beside a plain copy of the same files, in bytes per second.
#include "core/ch_ThreadPool.h"
#include "data/FradSeams.h"
#include "data/IO_Frad.h"
#include "dataframe/DF_GenerateCopy.h"
#include "sheets/DataSConfig.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kEditRows = 10'000'000;

// The frame's constructor calls this, so the fields are complete before the frame is and are
// destroyed after it. The hub reader can therefore use them for the frame's whole life.
FradHubFields& EditBenchHub()
{
    static FradHubFields fields;
    return fields;
}

// Writes one column as raw values in blocks of 65536, the last one cut short: 10 million rows make
// 152 full blocks and one of 38528. T has to be named in the call, because it can't be deduced
// from a lambda.
template <typename T>
void PutCells(std::ofstream& out, uint64_t rows, T (*value)(uint64_t))
{
    std::vector<T> block(1 << 16);
    for (uint64_t r = 0; r < rows; r += block.size()) {
        const uint64_t n = std::min<uint64_t>(block.size(), rows - r);
        for (uint64_t i = 0; i < n; ++i)
            block[i] = value(r + i);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n * sizeof(T)));
    }
}

// INT, BIGINT, FLOAT, BIGFLOAT and a TEXT column of short texts.
struct EditBenchFrame {
    fs::path folder;
    Blocks::DataSConfig source{"Src", ""};
    uint64_t bytes = 0;
    std::unique_ptr<ch_ThreadPool> pool;

    EditBenchFrame()
    {
        folder = fs::temp_directory_path() / ("tarvo_dfedit_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder / "temp");
        EditBenchHub().DataframeFolder = folder.string();
        EditBenchHub().ProjectTempFolder = (folder / "temp").string();
        FradSeams::SetHubReader([] { return EditBenchHub(); });
        pool = std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(std::thread::hardware_concurrency()));
        SetTPOOL(pool.get());
        {
            // Columns follow one another whole. The text column takes two runs, the byte where
            // each text starts in the heap and its length: row 3 starts at 18 and is 6 long. The
            // braces close the stream, so the file is complete when its size is read below.
            std::ofstream tile(folder / "Src.cTile", std::ios::binary);
            PutCells<int32_t>(tile, kEditRows, [](uint64_t r) { return static_cast<int32_t>(r * 7); });
            PutCells<int64_t>(tile, kEditRows, [](uint64_t r) { return static_cast<int64_t>(r * 11); });
            PutCells<float>(tile, kEditRows, [](uint64_t r) { return static_cast<float>(r) * 0.5f; });
            PutCells<double>(tile, kEditRows, [](uint64_t r) { return static_cast<double>(r) * 0.25; });
            PutCells<uint64_t>(tile, kEditRows, [](uint64_t r) { return r * 6; });
            PutCells<uint16_t>(tile, kEditRows, [](uint64_t) { return uint16_t{6}; });
        }
        {
            std::ofstream heap(folder / "Src.cMint", std::ios::binary);
            std::string block;
            for (uint64_t r = 0; r < kEditRows; ++r) {
                char text[7];
                // Six digits plus the terminator fill the buffer exactly; the remainder keeps
                // longer row numbers to six, so row 1234567 becomes 234567. Only the digits are
                // appended, which keeps every start at six times the row.
                std::snprintf(text, sizeof text, "%06llu", static_cast<unsigned long long>(r % 1000000));
                block.append(text, 6);
                if (block.size() >= (1 << 20)) {
                    heap.write(block.data(), static_cast<std::streamsize>(block.size()));
                    block.clear();
                }
            }
            // Writes what is left below the 1 MiB threshold.
            heap.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        std::ofstream(folder / "Src.cSort", std::ios::binary).write(std::string(4, '\0').data(), 4);
        std::ofstream(folder / "Src.cFilt", std::ios::binary).write(std::string(1, '\0').data(), 1);
        source.NbCols = 5;
        source.NbRows = kEditRows;
        source.ColNames = {"I", "B", "F", "D", "T"};
        source.ColTypes = {2, 3, 4, 5, 6};
        source.ColSizes = {4, 8, 4, 8, 16};
        source.ColFormat.resize(5);
        // A row takes 34 bytes in the tile and 6 in the heap, so this is 400 million bytes, the
        // amount both benchmarks report per iteration.
        bytes = fs::file_size(folder / "Src.cTile") + fs::file_size(folder / "Src.cMint");
    }
    ~EditBenchFrame()
    {
        // The global pointer is cleared before the pool it refers to is destroyed. Removal uses
        // the error code form, as an exception leaving a destructor would end the program.
        SetTPOOL(nullptr);
        pool.reset();
        FradSeams::SetHubReader(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Built on first use and shared by both benchmarks, so the files are generated once, ahead of the
// timed loops, and removed at exit.
EditBenchFrame& Frame()
{
    static EditBenchFrame frame;
    return frame;
}

void BM_DFCopyFromCols10M(benchmark::State& state)
{
    EditBenchFrame& frame = Frame();
    for (auto _ : state) {
        Blocks::DataSConfig destination("Dst", "");
        const bool ok = Blocks::DFCopyFromCols(&frame.source, &destination, {0, 1, 2, 3, 4}, 0, 0, kEditRows);
        if (!ok)
            state.SkipWithError("copy failed");
        benchmark::DoNotOptimize(destination.NbRows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.bytes));
}
// Real time makes the rate count waits on the disk and work on other threads, which the main
// thread's CPU time would leave out.
BENCHMARK(BM_DFCopyFromCols10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit: the same bytes copied file to file by the file system.
void BM_PlainFileCopy10M(benchmark::State& state)
{
    EditBenchFrame& frame = Frame();
    for (auto _ : state) {
        // From the second iteration on the targets exist, and without the overwrite option
        // copy_file would throw.
        for (const char* ext : {".cTile", ".cMint"})
            fs::copy_file(frame.folder / (std::string("Src") + ext), frame.folder / (std::string("Plain") + ext),
                          fs::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.bytes));
}
BENCHMARK(BM_PlainFileCopy10M)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
