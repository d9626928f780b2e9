// Stored dataframe reader speed: connecting, plain and sorted column copies,
// text cells and row tiles over a million-row dataframe.
#include "data/frames/IO_Frad.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace io_frad_bench {

constexpr uint64_t kRows = 1'000'000;

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends the value's raw bytes in the machine's byte order with no padding, so the type given at
// each call fixes the field's width in the file. That is why the callers cast explicitly.
template <typename T>
void Put(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// An INT column and a TEXT column ("row" + number), sorted in a scattered order.
struct BenchFrame {
    std::filesystem::path folder;
    FradSource source;

    BenchFrame()
    {
        folder = std::filesystem::temp_directory_path() / ("tarvo_frad_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The tile is laid out column after column: 4,000,000 bytes of integers, then 8,000,000 of
        // text offsets, then 2,000,000 of text lengths. The lengths gather in their own string
        // because they must follow all the offsets.
        std::string tile, lengths, heap, sort;
        for (uint64_t r = 0; r < kRows; ++r)
            Put(tile, static_cast<int32_t>(r * 7 % 1000));
        for (uint64_t r = 0; r < kRows; ++r) {
            const std::string text = "row" + std::to_string(r);
            // The offset is taken before the text is appended, so it points at the text's first
            // byte: row 10 starts at 40, after ten 4-byte texts, and row 11 at 45.
            Put(tile, static_cast<uint64_t>(heap.size()));
            Put(lengths, static_cast<uint16_t>(text.size()));
            heap += text;
        }
        tile += lengths;
        // Position 1 holds row 7919 and position 127 row 5713 (1,005,713 less a million), so
        // neighbours in sorted order lie far apart in the tile. The product is taken in 64 bits,
        // as it passes the 32-bit range before the remainder.
        for (uint64_t i = 0; i < kRows; ++i)
            Put(sort, static_cast<uint32_t>(i * 7919 % kRows)); // 7919 is prime: a permutation
        WriteBytes(folder / "Bench.cTile", tile);
        WriteBytes(folder / "Bench.cMint", heap);
        WriteBytes(folder / "Bench.cSort", sort);
        WriteBytes(folder / "Bench.cFilt", std::string(1, '\0'));
        // Matches the stem of the four file names written above.
        source.Name = "Bench";
        source.NbCols = 2;
        source.NbRows = kRows;
        source.ColNames = {"Number", "Label"};
        source.ColTypes = {2, 6};
        source.ColSizes = {4, 64};
        source.ColFormat.resize(2);
        source.SortDir = {1};
    }
    ~BenchFrame() { std::filesystem::remove_all(folder); }
};

// The files are written on the first call and shared by all the benchmarks here, then removed when
// the static is destroyed at normal program exit.
BenchFrame& Frame()
{
    static BenchFrame frame;
    return frame;
}

void BM_Connect(benchmark::State& state)
{
    // This call also builds the frame if it is not there yet, which keeps writing the files out of
    // the timed loop.
    IO_Frad reader(Frame().folder.string(), true, 20);
    for (auto _ : state) {
        reader.Connect(&Frame().source);
        benchmark::DoNotOptimize(reader.GetNbRows());
    }
}
BENCHMARK(BM_Connect);

void BM_CopyPlainIntColumn(benchmark::State& state)
{
    IO_Frad reader(Frame().folder.string(), true, 20);
    reader.Connect(&Frame().source);
    std::vector<char> out(kRows * 4);
    for (auto _ : state) {
        reader.CopyToBuffer(out.data(), 0, kRows, 0, 0, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CopyPlainIntColumn);

// Same column, row count and buffer size as the plain copy, so the gap between the two results is
// the cost of following the scattered order.
void BM_CopySortedIntColumn(benchmark::State& state)
{
    IO_Frad reader(Frame().folder.string(), true, 20);
    reader.Connect(&Frame().source);
    std::vector<char> out(kRows * 4);
    for (auto _ : state) {
        reader.CopyToBufferS(out.data(), 0, kRows, 0, 0, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CopySortedIntColumn);

void BM_CopySortedTextInfo(benchmark::State& state)
{
    IO_Frad reader(Frame().folder.string(), true, 20);
    reader.Connect(&Frame().source);
    // Ten bytes per row, the width of one text's 8-byte offset and 2-byte length.
    std::vector<char> out(kRows * 10);
    for (auto _ : state) {
        reader.CopyToBufferS(out.data(), 0, kRows, 1, 10, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CopySortedTextInfo);

void BM_ParseDFTextColumn(benchmark::State& state)
{
    IO_Frad reader(Frame().folder.string(), true, 20);
    reader.Connect(&Frame().source);
    for (auto _ : state) {
        uint64_t total = 0;
        // Reads every 16th row, 62,500 cells a pass, and adds up their sizes so that each result
        // is used.
        for (uint64_t r = 0; r < kRows; r += 16)
            total += reader.ParseDF(r, 1).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * (kRows / 16));
}
BENCHMARK(BM_ParseDFTextColumn);

void BM_FillTile(benchmark::State& state)
{
    IO_Frad reader(Frame().folder.string(), true, 20);
    reader.Connect(&Frame().source);
    std::vector<std::vector<std::string>> tile;
    uint64_t first = 0;
    for (auto _ : state) {
        reader.FillTile(first, 60, tile);
        // Moves on 60 rows a pass and wraps so that a full tile still fits: after 999,900 comes
        // 999,960 % 999,940 = 20, and the start never exceeds 999,939.
        first = (first + 60) % (kRows - 60);
        benchmark::DoNotOptimize(tile.data());
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_FillTile);

} // namespace
