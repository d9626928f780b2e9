// Column operation speed on the CPU: sort, exact filter, search filter,
// deduplication and statistics of 1M- and 10M-row INT, BIG FLOAT and TEXT
// columns (and sorts of a BIG INT id with nulls, a DATETIME of whole
// seconds with nulls and a BIG INT key over the whole 64-bit range), each beside the same work done in memory with the standard library
// on one thread (std::sort, a copy_if loop, string::find, sort + unique, a
// hash set, accumulate). The operations replace ".cSort" or ".cFilt" through
// a flushed temporary file; BM_WriteOrder and BM_StdFilterWrite_Int time that
// same write, which on a slow disk outweighs the work. The sort's "cores"
// counter is the number of threads it may use: a 10M INT sort should beat
// std::sort by roughly that factor, plus the write. Each sort's written
// order is checked against the stable sort of the rows (the tests check it
// on the smallest tables past each bound of the sort).
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/ops/CEvalCPU.h"
#include "dataframe/columns/ColumnCells.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

template <typename T>
void Put(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One pool for the whole run, as the program has.
ch_ThreadPool& Pool()
{
    static ch_ThreadPool pool(static_cast<unsigned char>(std::max(2u, std::thread::hardware_concurrency())));
    SetTPOOL(&pool);
    return pool;
}

// A dataframe of six columns (INT, BIG FLOAT, TEXT, a BIG INT id of
// +-1e9, a DATETIME of whole seconds over 30 years, both with a null in 20,
// and a BIG INT key over the whole 64-bit range) and the same values in
// memory, written once per row count.
struct Frame {
    fs::path folder;
    FradSource source;
    std::vector<int32_t> ints;
    std::vector<double> doubles;
    std::vector<std::string> texts;
    std::vector<int64_t> ids, times, keys;

    explicit Frame(uint64_t rows)
    {
        folder = fs::temp_directory_path() / ("tarvo_ceval_bench_" + std::to_string(::getpid()) + "_" +
                                              std::to_string(rows));
        fs::create_directories(folder);
        std::mt19937_64 random(rows);
        static const char* words[] = {"alpha", "Beta", "gamma", "delta", "North", "south", "fig", "tree"};
        std::string tile, offsets, lengths, heap, identity;
        ints.resize(rows);
        doubles.resize(rows);
        texts.resize(rows);
        ids.resize(rows);
        times.resize(rows);
        keys.resize(rows);
        for (uint64_t r = 0; r < rows; ++r) {
            ints[r] = static_cast<int32_t>(random() % 200001) - 100000;
            doubles[r] = static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000) / 10.0;
            std::string text = words[random() % 8];
            text += ' ';
            text += std::to_string(random() % 100000);
            texts[r] = text;
            Put(offsets, static_cast<uint64_t>(heap.size()));
            Put(lengths, static_cast<uint16_t>(text.size()));
            heap += text;
            Put(identity, static_cast<uint32_t>(r));
            // The null of both is the smallest 64-bit integer.
            ids[r] = random() % 20 == 0 ? INT64_MIN : static_cast<int64_t>(random() % 2000000001) - 1000000000;
            times[r] = random() % 20 == 0 ? INT64_MIN
                                          : (int64_t(1500000000) + static_cast<int64_t>(random() % 946080000)) * 1000000000;
            // Above the null, which the whole range would otherwise hold now and then.
            keys[r] = std::max<int64_t>(static_cast<int64_t>(random()), INT64_MIN + 1);
        }
        tile.reserve(rows * 46);
        tile.append(reinterpret_cast<const char*>(ints.data()), rows * 4);
        tile.append(reinterpret_cast<const char*>(doubles.data()), rows * 8);
        tile += offsets;
        tile += lengths;
        tile.append(reinterpret_cast<const char*>(ids.data()), rows * 8);
        tile.append(reinterpret_cast<const char*>(times.data()), rows * 8);
        tile.append(reinterpret_cast<const char*>(keys.data()), rows * 8);
        WriteBytes(folder / "Bench.cTile", tile);
        WriteBytes(folder / "Bench.cMint", heap);
        WriteBytes(folder / "Bench.cSort", identity);
        WriteBytes(folder / "Bench.cFilt", std::string(1, '\0'));
        source.Name = "Bench";
        source.NbCols = 6;
        source.NbRows = rows;
        source.ColNames = {"I", "D", "T", "B", "Z", "K"};
        source.ColTypes = {2, 5, 6, 3, 20, 3};
        source.ColSizes = {4, 8, 32, 8, 8, 8};
        source.ColFormat.resize(6);
        source.SortDir = {0};
    }
    ~Frame()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Back to file order and no filter, then a connected reader.
    std::unique_ptr<IO_Frad> Reader()
    {
        std::string identity;
        for (uint64_t r = 0; r < source.NbRows; ++r)
            Put(identity, static_cast<uint32_t>(r));
        WriteBytes(folder / "Bench.cSort", identity);
        WriteBytes(folder / "Bench.cFilt", std::string(1, '\0'));
        auto reader = std::make_unique<IO_Frad>(folder.string(), true, 20);
        reader->Connect(&source);
        return reader;
    }
};

Frame& FrameOf(uint64_t rows)
{
    static std::map<uint64_t, std::unique_ptr<Frame>> frames;
    auto& frame = frames[rows];
    if (!frame)
        frame = std::make_unique<Frame>(rows);
    return *frame;
}

double ColumnThreads() { return TPOOL ? TPOOL->GetNbThreads() + 1 : 1; }

// Times one operation on a fresh reader per iteration; the reader set-up is
// not timed.
template <class Op>
void RunOp(benchmark::State& state, Op op)
{
    Pool();
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = frame.Reader();
        auto eval = CEvalFactory::createCalibrate(false);
        state.ResumeTiming();
        op(*eval, *reader);
    }
    state.counters["cores"] = ColumnThreads();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- Sort ----

// Sorts the column ascending from file order, then checks the last written
// order against the stable sort of the rows by less.
template <class Less>
void SortChecked(benchmark::State& state, int column, Less less)
{
    RunOp(state, [column](CEval& e, IO_Frad& r) { e.Sort(r, column, 1); });
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    std::vector<uint32_t> expected(frame.ints.size());
    std::iota(expected.begin(), expected.end(), 0u);
    // Ties by their row: from file order, the stable sort.
    std::sort(expected.begin(), expected.end(),
              [&](uint32_t a, uint32_t b) { return less(frame, a, b) || (!less(frame, b, a) && a < b); });
    std::ifstream in(frame.folder / "Bench.cSort", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (written.size() != expected.size() * 4 || std::memcmp(written.data(), expected.data(), written.size()) != 0)
        state.SkipWithError("the written order is not the stable sort of the rows");
}

void BM_Sort_Int(benchmark::State& s)
{
    SortChecked(s, 0, [](const Frame& f, uint32_t a, uint32_t b) { return f.ints[a] < f.ints[b]; });
}
void BM_Sort_BigFloat(benchmark::State& s)
{
    SortChecked(s, 1, [](const Frame& f, uint32_t a, uint32_t b) { return f.doubles[a] < f.doubles[b]; });
}
// Texts by their case-blind weights, a shorter text first on a common start.
void BM_Sort_Text(benchmark::State& s)
{
    SortChecked(s, 2, [](const Frame& f, uint32_t a, uint32_t b) {
        const unsigned char* w = AppCore::Tools::ascii_map_no_case;
        return std::lexicographical_compare(f.texts[a].begin(), f.texts[a].end(), f.texts[b].begin(), f.texts[b].end(),
                                            [w](char x, char y) { return w[(unsigned char)x] < w[(unsigned char)y]; });
    });
}
// The null is the smallest 64-bit integer: first, as the sort puts nulls.
void BM_Sort_BigIntNulls(benchmark::State& s)
{
    SortChecked(s, 3, [](const Frame& f, uint32_t a, uint32_t b) { return f.ids[a] < f.ids[b]; });
}
void BM_Sort_DateTime(benchmark::State& s)
{
    SortChecked(s, 4, [](const Frame& f, uint32_t a, uint32_t b) { return f.times[a] < f.times[b]; });
}
void BM_Sort_BigIntFullRange(benchmark::State& s)
{
    SortChecked(s, 5, [](const Frame& f, uint32_t a, uint32_t b) { return f.keys[a] < f.keys[b]; });
}

template <class T>
void StdSort(benchmark::State& state, std::vector<T> Frame::*values)
{
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<T> copy = frame.*values;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_StdSort_Int(benchmark::State& s) { StdSort(s, &Frame::ints); }
void BM_StdSort_Double(benchmark::State& s) { StdSort(s, &Frame::doubles); }
void BM_StdSort_BigIntNulls(benchmark::State& s) { StdSort(s, &Frame::ids); }
void BM_StdSort_DateTime(benchmark::State& s) { StdSort(s, &Frame::times); }
void BM_StdSort_BigIntFullRange(benchmark::State& s) { StdSort(s, &Frame::keys); }
void BM_StdSort_Strings(benchmark::State& s) { StdSort(s, &Frame::texts); }

// ---- Filters ----

void BM_FilterExact_Int(benchmark::State& s)
{
    RunOp(s, [](CEval& e, IO_Frad& r) {
        // Two ticked values, as a user ticks them in the pop-up.
        r.FilterList = std::make_unique<AppCore::CharBuffer>(2, 4);
        const uint32_t rows[2] = {0, 1};
        std::memcpy(r.FilterList->data, rows, 8);
        r.FilterListCount = 2;
        r.FilterListChecks = {1, 1};
        r.FilterListColumn = 0;
        e.FilterExactMatch(r);
    });
}
void BM_StdFilter_Int(benchmark::State& state)
{
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    const int32_t a = frame.ints[0], b = frame.ints[1];
    for (auto _ : state) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < frame.ints.size(); ++i)
            if (frame.ints[i] == a || frame.ints[i] == b)
                out.push_back(i);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The plain loop, then its hits written as the filter writes its list.
void BM_StdFilterWrite_Int(benchmark::State& state)
{
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    const int32_t a = frame.ints[0], b = frame.ints[1];
    const std::string path = (frame.folder / "Limit.cFilt").string();
    for (auto _ : state) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < frame.ints.size(); ++i)
            if (frame.ints[i] == a || frame.ints[i] == b)
                out.push_back(i);
        std::string error;
        if (!ColumnCells::ReplaceIndexFile(path, out.data(), out.size(), error))
            state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One entry per row written as the sort writes its order.
void BM_WriteOrder(benchmark::State& state)
{
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    std::vector<uint32_t> order(frame.source.NbRows);
    std::iota(order.begin(), order.end(), 0u);
    const std::string path = (frame.folder / "Limit.cSort").string();
    for (auto _ : state) {
        std::string error;
        if (!ColumnCells::ReplaceIndexFile(path, order.data(), order.size(), error))
            state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Searches the column from no filter, then checks the last written list
// against a plain scan of the rows: 10M rows are written in many stretches.
template <class Passes>
void SearchChecked(benchmark::State& state, int column, const char* search, Passes passes)
{
    RunOp(state, [column, search](CEval& e, IO_Frad& r) {
        r.FilterListColumn = column;
        e.FilterSearch(r, search);
    });
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < frame.source.NbRows; ++i)
        if (passes(frame, i))
            expected.push_back(i);
    std::ifstream in(frame.folder / "Bench.cFilt", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected.empty() || written.size() != expected.size() * 4 ||
        std::memcmp(written.data(), expected.data(), written.size()) != 0)
        state.SkipWithError("the written list is not the plain scan's rows");
}

void BM_FilterSearch_Text(benchmark::State& s)
{
    SearchChecked(s, 2, "north", [](const Frame& f, uint32_t i) { return f.texts[i].starts_with("North"); });
}
void BM_FilterSearch_BigFloat(benchmark::State& s)
{
    SearchChecked(s, 1, ">10 AND <=5000.5",
                  [](const Frame& f, uint32_t i) { return f.doubles[i] > 10 && f.doubles[i] <= 5000.5; });
}
void BM_StdFind_Strings(benchmark::State& state)
{
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < frame.texts.size(); ++i)
            if (frame.texts[i].find("North") != std::string::npos)
                out.push_back(i);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- Deduplication ----

void BM_Dedup_Int(benchmark::State& s) { RunOp(s, [](CEval& e, IO_Frad& r) { e.Dedup(r, 0); }); }
// Checked against the first row of each text, which the tests check on
// tables of up to 200,000 rows.
void BM_Dedup_Text(benchmark::State& s)
{
    RunOp(s, [](CEval& e, IO_Frad& r) { e.Dedup(r, 2); });
    Frame& frame = FrameOf(static_cast<uint64_t>(s.range(0)));
    std::unordered_set<std::string_view> seen;
    std::vector<uint32_t> firsts;
    for (uint32_t i = 0; i < frame.texts.size(); ++i)
        if (seen.insert(frame.texts[i]).second)
            firsts.push_back(i);
    std::ifstream in(frame.folder / "Bench.cFilt", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kept.size() != firsts.size() * 4 || std::memcmp(kept.data(), firsts.data(), kept.size()) != 0)
        s.SkipWithError("the kept rows are not the first row of each text");
}
void BM_StdSortUnique_Int(benchmark::State& state)
{
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int32_t> copy = frame.ints;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        copy.erase(std::unique(copy.begin(), copy.end()), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The distinct texts through a hash set on one thread.
void BM_StdHashUnique_Strings(benchmark::State& state)
{
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_set<std::string_view> seen;
        std::vector<uint32_t> firsts;
        for (uint32_t i = 0; i < frame.texts.size(); ++i)
            if (seen.insert(frame.texts[i]).second)
                firsts.push_back(i);
        benchmark::DoNotOptimize(firsts.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- Statistics ----

void BM_Reduce_BigFloat(benchmark::State& s)
{
    RunOp(s, [](CEval& e, IO_Frad& r) {
        unsigned char results[48] = {};
        e.Reduce(r, 1, results);
        benchmark::DoNotOptimize(results);
    });
}
void BM_Reduce_Int(benchmark::State& s)
{
    RunOp(s, [](CEval& e, IO_Frad& r) {
        unsigned char results[48] = {};
        e.Reduce(r, 0, results);
        benchmark::DoNotOptimize(results);
    });
}
void BM_StdAccumulate_Double(benchmark::State& state)
{
    Frame& frame = FrameOf(static_cast<uint64_t>(state.range(0)));
    for (auto _ : state) {
        const double sum = std::accumulate(frame.doubles.begin(), frame.doubles.end(), 0.0);
        const auto [lo, hi] = std::minmax_element(frame.doubles.begin(), frame.doubles.end());
        benchmark::DoNotOptimize(sum + *lo + *hi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define COLUMN_BENCH(name) BENCHMARK(name)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()

COLUMN_BENCH(BM_Sort_Int);
COLUMN_BENCH(BM_StdSort_Int);
COLUMN_BENCH(BM_WriteOrder);
COLUMN_BENCH(BM_Sort_BigFloat);
COLUMN_BENCH(BM_StdSort_Double);
COLUMN_BENCH(BM_Sort_Text);
COLUMN_BENCH(BM_StdSort_Strings);
COLUMN_BENCH(BM_Sort_BigIntNulls);
COLUMN_BENCH(BM_StdSort_BigIntNulls);
COLUMN_BENCH(BM_Sort_DateTime);
COLUMN_BENCH(BM_StdSort_DateTime);
COLUMN_BENCH(BM_Sort_BigIntFullRange);
COLUMN_BENCH(BM_StdSort_BigIntFullRange);
COLUMN_BENCH(BM_FilterExact_Int);
COLUMN_BENCH(BM_StdFilter_Int);
COLUMN_BENCH(BM_StdFilterWrite_Int);
COLUMN_BENCH(BM_FilterSearch_Text);
COLUMN_BENCH(BM_FilterSearch_BigFloat);
COLUMN_BENCH(BM_StdFind_Strings);
COLUMN_BENCH(BM_Dedup_Int);
COLUMN_BENCH(BM_Dedup_Text);
COLUMN_BENCH(BM_StdSortUnique_Int);
COLUMN_BENCH(BM_StdHashUnique_Strings);
COLUMN_BENCH(BM_Reduce_Int);
COLUMN_BENCH(BM_Reduce_BigFloat);
COLUMN_BENCH(BM_StdAccumulate_Double);

} // namespace
