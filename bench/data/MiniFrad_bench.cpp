// In-memory table speed: appending rows with text columns, converting a
// column to texts, recognising and parsing date-time texts, row views, the
// deep check of the texts' layout beside a plain loop over the same cells.
#include "data/frames/MiniFrad.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

MiniFrad TwoTextColumns()
{
    MiniFrad t;
    t.New("bench");
    t.Set(0, {"key", "value"}, {TypeText, TypeText}, {32, 32});
    return t;
}

std::vector<std::vector<std::string>> TextRows(int64_t count)
{
    std::vector<std::vector<std::string>> rows(count);
    for (int64_t i = 0; i < count; ++i)
        rows[i] = {"key" + std::to_string(i), "value " + std::to_string(i * 7)};
    return rows;
}

// One AddRow per row: every call keeps the column-after-column layout, so
// it moves each column but the first (linear in the table per row).
void BM_AddRowOneByOne(benchmark::State& state)
{
    const auto rows = TextRows(state.range(0));
    for (auto _ : state) {
        MiniFrad t = TwoTextColumns();
        for (const auto& row : rows)
            t.AddRow(row);
        benchmark::DoNotOptimize(t.cMint);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddRowOneByOne)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Rows appended in batches: one column move and one heap pass per batch.
void BM_AddRowsBatched(benchmark::State& state)
{
    const int64_t total = state.range(0);
    const int64_t batch = state.range(1);
    const auto rows = TextRows(batch);
    for (auto _ : state) {
        MiniFrad t = TwoTextColumns();
        for (int64_t done = 0; done < total; done += batch)
            t.AddRows(rows);
        benchmark::DoNotOptimize(t.cMint);
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_AddRowsBatched)->Args({1000000, 1000000})->Args({1000000, 10000})->Unit(benchmark::kMillisecond);

MiniFrad NumberTable(int64_t rows)
{
    MiniFrad t;
    t.New("numbers");
    t.Set(rows, {"f", "d"}, {TypeBigFloat, TypeDatetime}, {});
    for (int64_t r = 0; r < rows; ++r) {
        MiniFradCell::Store<double>(t.GetCTilePtr(r, 0), r * 0.37);
        MiniFradCell::Store<int64_t>(t.GetCTilePtr(r, 1), r * 1000000007LL);
    }
    t.SyncMetadata();
    return t;
}

void BM_ToStringVector(benchmark::State& state)
{
    const MiniFrad t = NumberTable(state.range(0));
    std::vector<std::string> out(t.NbRows);
    for (auto _ : state) {
        t.ToStringVector(out, state.range(1), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * t.NbRows);
}
BENCHMARK(BM_ToStringVector)->Args({1 << 20, 0})->Args({1 << 20, 1})->Args({10000000, 0})->Unit(benchmark::kMillisecond);

std::vector<std::string> DateTexts(int64_t count)
{
    std::vector<std::string> texts(count);
    for (int64_t i = 0; i < count; ++i)
        texts[i] = "20" + std::to_string(10 + i % 20) + "-0" + std::to_string(1 + i % 9) + "-1" +
                   std::to_string(i % 10) + " 12:34:" + std::to_string(10 + i % 50);
    return texts;
}

void BM_DetectDatetime(benchmark::State& state)
{
    const auto texts = DateTexts(state.range(0));
    IO_Datetimes::DatetimeParser parser;
    for (auto _ : state) {
        int64_t found = 0;
        for (const auto& text : texts) {
            int count = 0;
            found += parser.DetectDatetime(text.data(), text.size(), count);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DetectDatetime)->Arg(1 << 20)->Arg(10000000)->Unit(benchmark::kMillisecond);

void BM_ParseToDatetime(benchmark::State& state)
{
    const auto texts = DateTexts(state.range(0));
    IO_Datetimes::DatetimeParser parser;
    int count = 0;
    parser.DetectDatetime(texts[0].data(), texts[0].size(), count); // fixes the pattern
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& text : texts) {
            if (parser.ParseToDatetime(text.data(), text.size(), count)) {
                int64_t ns = 0;
                parser.datetime.ToDatetime64_ns(ns);
                sum += static_cast<uint64_t>(ns);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseToDatetime)->Arg(1 << 20)->Arg(10000000)->Unit(benchmark::kMillisecond);

// A large table cut into upload pieces of row views.
void BM_RowViews(benchmark::State& state)
{
    MiniFrad t = TwoTextColumns();
    t.AddRows(TextRows(state.range(0)));
    const int64_t piece = 65536;
    for (auto _ : state) {
        for (int64_t start = 0; start < t.NbRows; start += piece) {
            ByteStream s = t.GetViewByteStream(start, start + piece, "");
            benchmark::DoNotOptimize(s.GetStreamSize());
        }
    }
    state.SetBytesProcessed(state.iterations() * (t.cTileSize + t.cMintSize));
}
BENCHMARK(BM_RowViews)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Two text columns of texts of one and two bytes by turns, each text after
// the one before, the second column's after all of the first's.
MiniFrad LaidOutTexts(int64_t rows)
{
    MiniFrad t;
    t.New("bench");
    t.Set(rows, {"name", "note"}, {TypeText, TypeText}, {2, 2});
    t.ResizeCMint(static_cast<uint64_t>(rows) * 4);
    std::memset(t.cMint, 'x', t.cMintSize);
    uint64_t at = 0;
    for (int col = 0; col < 2; ++col)
        for (int64_t r = 0; r < rows; ++r) {
            const uint16_t length = static_cast<uint16_t>(1 + r % 2);
            std::memcpy(t.GetCTilePtr(r, col, 0), &at, 8);
            std::memcpy(t.GetCTilePtr(r, col, 1), &length, 2);
            at += length;
        }
    return t;
}

// The deep check of a large table, which must pass, and then find a text
// moved one byte into the one before it at the first row of the last
// piece's second half of the second column (the tests check every kind of
// fault at each piece's edges on the smallest table taken in pieces).
void BM_DeepCheck(benchmark::State& state)
{
    MiniFrad t = LaidOutTexts(state.range(0));
    for (auto _ : state)
        if (!t.Validate(true))
            return state.SkipWithError("a laid-out table failed the deep check");
    const int64_t row = t.NbRows - (t.NbRows >> 3);
    uint64_t offset;
    std::memcpy(&offset, t.GetCTilePtr(row, 1, 0), 8);
    --offset;
    std::memcpy(t.GetCTilePtr(row, 1, 0), &offset, 8);
    if (t.Validate(true))
        state.SkipWithError("a text out of place passed the deep check");
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_DeepCheck)->Arg(int64_t(3) << 20)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit: one thread reading every offset and length once, each text
// against the one before.
void BM_DeepCheckPlainLoop(benchmark::State& state)
{
    MiniFrad t = LaidOutTexts(state.range(0));
    for (auto _ : state) {
        bool laidOut = true;
        for (int col = 0; col < 2; ++col) {
            uint64_t end = 0;
            for (int64_t r = 0; r < t.NbRows; ++r) {
                uint64_t offset;
                uint16_t length;
                std::memcpy(&offset, t.GetCTilePtr(r, col, 0), 8);
                std::memcpy(&length, t.GetCTilePtr(r, col, 1), 2);
                laidOut &= (r == 0 || offset >= end) && offset + length <= t.cMintSize;
                end = offset + length;
            }
        }
        if (!laidOut)
            return state.SkipWithError("the plain loop found a laid-out table out of place");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_DeepCheckPlainLoop)->Arg(int64_t(3) << 20)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
