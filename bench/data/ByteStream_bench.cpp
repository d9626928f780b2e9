// Byte stream speed: building, serialising, loading (view and owning),
// compressing, and writing large values in place.
#include "bench/support/BenchStream.h"
#include "data/values/ByteStream.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A model-like stream: many small records and one large numeric vector.
ByteStream MakeStream(int64_t records, int64_t elements)
{
    // The flag is the one BM_Load calls view; false makes this a stream that owns its bytes, so it
    // stays valid after the local vectors passed to it are gone.
    ByteStream s(false);
    for (int64_t i = 0; i < records; ++i)
        s.AddInt64("field" + std::to_string(i), i);
    s.AddDoubleVector("values", std::vector<double>(elements, 1.5));
    s.AddStringVector("names", std::vector<std::string>(records, "column name"));
    return s;
}

// Keys are built inside the timed loop, so each item's time includes making its key text as well
// as adding the record to a stream that starts empty.
void BM_AddScalars(benchmark::State& state)
{
    for (auto _ : state) {
        ByteStream s(false);
        for (int64_t i = 0; i < state.range(0); ++i)
            s.AddInt32("k" + std::to_string(i), static_cast<int32_t>(i));
        benchmark::DoNotOptimize(s.GetStreamSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddScalars)->Arg(1000)->Arg(100000);

void BM_Serialise(benchmark::State& state)
{
    ByteStream s = MakeStream(1000, state.range(0));
    // The buffer is sized once, before timing: GetStream gets only a raw pointer, so the string
    // must already hold GetStreamSize bytes.
    std::string out(s.GetStreamSize(), '\0');
    for (auto _ : state) {
        s.GetStream(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * out.size());
}
BENCHMARK(BM_Serialise)->Arg(1 << 10)->Arg(1 << 20);

void BM_Load(benchmark::State& state)
{
    // The serialised bytes are declared outside the loop so that they outlive every stream loaded
    // from them, which a view needs.
    std::string form = BenchStreamBytes(MakeStream(state.range(0), 1 << 20));
    bool view = state.range(1) != 0;
    for (auto _ : state) {
        ByteStream s(view);
        benchmark::DoNotOptimize(s.LoadStream(form.data(), form.size()));
    }
    state.SetBytesProcessed(state.iterations() * form.size());
}
// The first two runs differ only in the view flag; the third keeps the view and has 100 times the
// records beside the same 8 MiB of doubles.
BENCHMARK(BM_Load)->ArgNames({"records", "view"})->Args({1000, 0})->Args({1000, 1})->Args({100000, 1});

void BM_GetDoubleVector(benchmark::State& state)
{
    ByteStream s = MakeStream(10, state.range(0));
    // Kept across iterations, so storage gained in the first read can serve the later ones.
    std::vector<double> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.GetDoubleVector("values", out));
    state.SetBytesProcessed(state.iterations() * state.range(0) * sizeof(double));
}
BENCHMARK(BM_GetDoubleVector)->Arg(1 << 20);

void BM_CompressRoundTrip(benchmark::State& state)
{
    ByteStream s = MakeStream(1000, 1 << 18);
    std::string packed(s.GetCompressedSize(), '\0');
    for (auto _ : state) {
        // The returned length, not the size of packed, marks where the compressed bytes end, so
        // the load takes exactly that many.
        int64_t length = s.GetCompressedStream(packed.data());
        ByteStream back(true);
        benchmark::DoNotOptimize(back.LoadCompressedStream(packed.data(), length));
    }
    // Counts uncompressed bytes, once per round trip. The vectors repeat a single value, so the
    // data compresses unusually well.
    state.SetBytesProcessed(state.iterations() * s.GetStreamSize());
}
BENCHMARK(BM_CompressRoundTrip);

// Appending to an in-place buffer moves every record by 8 bytes per new key.
void BM_InPlaceAppend(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh stream each iteration keeps every key new; reusing it would meet the keys added
        // by the pass before.
        ByteStream s(false);
        s.PreAllocate({{"big", dt_buffer, 1 << 20}}, "");
        for (int64_t i = 0; i < state.range(0); ++i)
            s.AddInt32("k" + std::to_string(i), static_cast<int32_t>(i));
        benchmark::DoNotOptimize(s.GetStreamSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InPlaceAppend)->Arg(100);

// A value declared at its final size is written without moving any byte.
void BM_InPlaceFillDeclared(benchmark::State& state)
{
    std::vector<float> values(state.range(0), 2.0f);
    ByteStream s(false);
    // Declaring the size happens once, outside the loop, so each iteration times only writing the
    // same value again under the same key.
    s.PreAllocate({{"v", dt_float_vector, ByteStreamBuffer::VectorValueSize(values)}}, "");
    for (auto _ : state)
        s.AddFloatVector("v", values);
    state.SetBytesProcessed(state.iterations() * state.range(0) * sizeof(float));
}
BENCHMARK(BM_InPlaceFillDeclared)->Arg(1 << 20);

} // namespace
