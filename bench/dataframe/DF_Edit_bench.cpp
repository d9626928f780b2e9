// Dataframe edits on disk, in bytes per second beside a plain copy of the
// same files: copying 10M rows of a 5-column dataframe into a new dataframe,
// and each column type change on a 1 GB dataframe (25M rows; set
// TARVO_BENCH_CONVERT_ROWS for another size), which rewrites the whole cell
// file aside and swaps it in.
#include "core/system/ch_ThreadPool.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/columns/DF_Convert.h"
#include "dataframe/columns/DF_GenerateCopy.h"
#include "sheets/tiles/DataSConfig.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes made-up dataframes straight to disk as raw cell and text files, then times dataframe
// edits on them beside file copies in the same folder. EditBenchFrame builds one such dataframe,
// describes it in its config and deletes its folder at exit. Two of them live as function statics,
// one for the row copy and one for the type changes, so each is generated once, before the timed
// loop that first needs it. Both share one hub record and one pool, so a benchmark that goes
// through the dataframe code calls Activate first.
constexpr uint64_t kEditRows = 10'000'000;

FradHubFields& EditBenchHub()
{
    static FradHubFields fields;
    return fields;
}

// Appends one whole column, so successive calls lay the columns end to end. It goes in blocks of
// 65,536 values and the last may be short: 10,000,000 rows make 152 full blocks and one of 38,528.
// The callback gets the row number in the column, not in the block.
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

    explicit EditBenchFrame(uint64_t rows, const std::string& tag)
    {
        // The tag keeps the two frames of one process apart, the process id those of two runs at
        // once.
        folder = fs::temp_directory_path() / ("tarvo_dfedit_bench_" + tag + std::to_string(::getpid()));
        fs::create_directories(folder / "temp");
        Activate();
        {
            std::ofstream tile(folder / "Src.cTile", std::ios::binary);
            PutCells<int32_t>(tile, rows, [](uint64_t r) { return static_cast<int32_t>(r * 7); });
            PutCells<int64_t>(tile, rows, [](uint64_t r) { return static_cast<int64_t>(r * 11); });
            PutCells<float>(tile, rows, [](uint64_t r) { return static_cast<float>(r) * 0.5f; });
            PutCells<double>(tile, rows, [](uint64_t r) { return static_cast<double>(r) * 0.25; });
            // A text cell is an 8-byte heap offset, all rows' offsets first, then a 2-byte length
            // for each row. Every text has 6 bytes, so row r starts at r * 6. A row thus takes 34
            // bytes here and 6 in the heap: 40 in all, or 1 GB for 25M rows.
            PutCells<uint64_t>(tile, rows, [](uint64_t r) { return r * 6; });
            PutCells<uint16_t>(tile, rows, [](uint64_t) { return uint16_t{6}; });
        }
        {
            std::ofstream heap(folder / "Src.cMint", std::ios::binary);
            std::string block;
            for (uint64_t r = 0; r < rows; ++r) {
                char text[7];
                // The modulo keeps the number to six digits, which the offsets above rely on: row
                // 1,234,567 gives "234567". The seventh char holds the terminator, which is not
                // appended.
                std::snprintf(text, sizeof text, "%06llu", static_cast<unsigned long long>(r % 1000000));
                block.append(text, 6);
                if (block.size() >= (1 << 20)) {
                    heap.write(block.data(), static_cast<std::streamsize>(block.size()));
                    block.clear();
                }
            }
            heap.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        std::ofstream(folder / "Src.cSort", std::ios::binary).write(std::string(4, '\0').data(), 4);
        std::ofstream(folder / "Src.cFilt", std::ios::binary).write(std::string(1, '\0').data(), 1);
        source.NbCols = 5;
        source.NbRows = rows;
        source.ColNames = {"I", "B", "F", "D", "T"};
        source.ColTypes = {2, 3, 4, 5, 6};
        source.ColSizes = {4, 8, 4, 8, 16};
        source.ColFormat.resize(5);
        // The streams above are closed by the end of their scopes, so the sizes include all that
        // was buffered.
        bytes = fs::file_size(folder / "Src.cTile") + fs::file_size(folder / "Src.cMint");
    }
    // Points the hub at this frame's folder and makes sure a pool runs.
    void Activate() const
    {
        // Made during the first frame's construction, so it is destroyed after the frames.
        static ch_ThreadPool pool(static_cast<unsigned char>(std::thread::hardware_concurrency()));
        SetTPOOL(&pool);
        EditBenchHub().DataframeFolder = folder.string();
        EditBenchHub().ProjectTempFolder = (folder / "temp").string();
        // The reader looks the record up at each call, so it hands out the folders of the frame
        // activated last.
        FradSeams::SetHubReader([] { return EditBenchHub(); });
    }
    ~EditBenchFrame()
    {
        // With an error code a failed removal does not throw, which would end the program from a
        // destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

EditBenchFrame& Frame()
{
    static EditBenchFrame frame(kEditRows, "copy");
    return frame;
}

uint64_t ConvertRows()
{
    const char* rows = std::getenv("TARVO_BENCH_CONVERT_ROWS");
    // Text without leading digits parses as 0, which gives an empty dataframe.
    return rows ? std::strtoull(rows, nullptr, 10) : 25'000'000;
}

EditBenchFrame& ConvertFrame()
{
    static EditBenchFrame frame(ConvertRows(), "convert");
    return frame;
}

// Column type changes there and back.
void RunConversions(benchmark::State& state, int column, std::vector<std::pair<int, int>> steps)
{
    EditBenchFrame& frame = ConvertFrame();
    // The hub may still point at the other frame's folder.
    frame.Activate();
    IO_Frad reader(frame.folder.string(), true, 20);
    reader.Connect(&frame.source);
    uint64_t done = 0;
    for (auto _ : state) {
        // Each list ends on the type and width code the column was built with, INT (2) or TEXT (6)
        // of width 16, as the next benchmark uses the same frame.
        for (const auto& [type, width] : steps) {
            Blocks::DFConvertReport report;
            if (!Blocks::DFModifyColumnType(&reader, column, type, width, &report))
                state.SkipWithError("conversion failed");
            // Sizes are taken after the step, so they count the files as it left them; the heap
            // counts only when the step replaced it.
            done += reader.TileFile.GetFileSize() + (report.ReplacedHeap ? reader.MintFile.GetFileSize() : 0);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(done));
}

void BM_ConvertIntBigInt1G(benchmark::State& state) { RunConversions(state, 0, {{3, 0}, {2, 0}}); }
// Real time makes the rate include waits for the disk, which CPU time would leave out.
BENCHMARK(BM_ConvertIntBigInt1G)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// FLOAT holds every whole number only up to 16,777,216, so the way back restores the type but not
// all values: 16,777,229 in row 2,396,747 becomes 16,777,228.
void BM_ConvertIntFloat1G(benchmark::State& state) { RunConversions(state, 0, {{4, 0}, {2, 0}}); }
BENCHMARK(BM_ConvertIntFloat1G)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ConvertNumberTextNumber1G(benchmark::State& state) { RunConversions(state, 0, {{6, 0}, {2, 0}}); }
BENCHMARK(BM_ConvertNumberTextNumber1G)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Width 3 is below the six characters of the generated texts and 16 above them, so one step has
// text to shorten and the other has room to spare.
void BM_ConvertTextWidthCut1G(benchmark::State& state) { RunConversions(state, 4, {{6, 3}, {6, 16}}); }
BENCHMARK(BM_ConvertTextWidthCut1G)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The limit: the whole dataframe copied file to file.
void BM_PlainFileCopy1G(benchmark::State& state)
{
    // No Activate here: the copy works on paths alone and needs neither hub nor pool.
    EditBenchFrame& frame = ConvertFrame();
    for (auto _ : state)
        for (const char* ext : {".cTile", ".cMint"})
            fs::copy_file(frame.folder / (std::string("Src") + ext), frame.folder / (std::string("Plain") + ext),
                          fs::copy_options::overwrite_existing);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.bytes));
}
BENCHMARK(BM_PlainFileCopy1G)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The limit for edits that must reach the disk before they count: the same
// copy, flushed as every edit flushes its new files.
void BM_PlainFileCopySynced1G(benchmark::State& state)
{
    EditBenchFrame& frame = ConvertFrame();
    for (auto _ : state)
        for (const char* ext : {".cTile", ".cMint"}) {
            const fs::path target = frame.folder / (std::string("Plain") + ext);
            fs::copy_file(frame.folder / (std::string("Src") + ext), target, fs::copy_options::overwrite_existing);
            // A read-only descriptor is enough, since fsync flushes the file's data whichever
            // descriptor wrote it.
            const int fd = ::open(target.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.bytes));
}
BENCHMARK(BM_PlainFileCopySynced1G)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_DFCopyFromCols10M(benchmark::State& state)
{
    EditBenchFrame& frame = Frame();
    // The conversions are registered earlier and leave the hub on their own frame when they ran.
    frame.Activate();
    for (auto _ : state) {
        Blocks::DataSConfig destination("Dst", "");
        // Takes all five columns; the row count must match the one Frame() was built with.
        const bool ok = Blocks::DFCopyFromCols(&frame.source, &destination, {0, 1, 2, 3, 4}, 0, 0, kEditRows);
        if (!ok)
            state.SkipWithError("copy failed");
        benchmark::DoNotOptimize(destination.NbRows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.bytes));
}
BENCHMARK(BM_DFCopyFromCols10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit: the same bytes copied file to file by the file system.
void BM_PlainFileCopy10M(benchmark::State& state)
{
    EditBenchFrame& frame = Frame();
    for (auto _ : state) {
        for (const char* ext : {".cTile", ".cMint"})
            fs::copy_file(frame.folder / (std::string("Src") + ext), frame.folder / (std::string("Plain") + ext),
                          fs::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.bytes));
}
BENCHMARK(BM_PlainFileCopy10M)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
