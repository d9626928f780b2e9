// Server connection speed: compressing a message as one deflate stream versus
// in parallel segments, and sending a 200 MB stream in fragments to a local
// test server. Baselines in the same run: zlib's own one-call compress and a
// memcpy of the same bytes.
#include "client/ServerConnect.h"
#include "wire/zThread.h"
#include "support/TestDataServer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Table-like bytes: repeated column text with noise, compressible about 4:1.
const std::string& Table(size_t size)
{
    // The buffer is kept between calls and built again only when another size is asked for, so
    // both deflate benchmarks read the same 100 MB. The caller gets a reference to this one
    // buffer, and a later call with another size replaces what it shows.
    static std::string bytes;
    if (bytes.size() != size) {
        bytes.resize(size);
        // The fixed seed gives the same bytes in every run, which keeps ratios and times
        // comparable between runs.
        std::mt19937 rng(11);
        const char* cells[] = {"2024-01-05,", "North,", "12.50,", "widget,", "\n", "Acme Corp,"};
        size_t at = 0;
        while (at < size) {
            const char* cell = cells[rng() % 6];
            // Cutting the cell to the room left keeps the copy inside the buffer: with 3 bytes
            // left, "North," is written as "Nor".
            const size_t n = std::min(std::strlen(cell), size - at);
            std::memcpy(bytes.data() + at, cell, n);
            at += n;
            // About one cell in four is followed by a random digit, which breaks up the repeats.
            // The bound is tested first because the cell may just have filled the buffer.
            if (at < size && rng() % 4 == 0)
                bytes[at++] = static_cast<char>('0' + rng() % 10);
        }
    }
    return bytes;
}

constexpr size_t kCompressBytes = 100u << 20;

void BM_Deflate_ZlibOneCall(benchmark::State& state)
{
    const std::string& input = Table(kCompressBytes);
    // compressBound is the largest size one compress2 call can need, so the output fits even if
    // the input does not shrink.
    std::vector<unsigned char> out(compressBound(input.size()));
    for (auto _ : state) {
        // compress2 takes length as the room in out and overwrites it with the compressed size, so
        // it must be set back to the full room on each pass.
        uLongf length = out.size();
        compress2(out.data(), &length, reinterpret_cast<const Bytef*>(input.data()), input.size(), 4);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_Deflate_ZlibOneCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Deflate_Segmented(benchmark::State& state)
{
    const std::string& input = Table(kCompressBytes);
    zThread z;
    AppCore::CharBuffer out;
    for (auto _ : state) {
        z.CompressRaw(reinterpret_cast<const unsigned char*>(input.data()), static_cast<long>(input.size()), out,
                      static_cast<int>(state.range(0)), 4);
        benchmark::DoNotOptimize(out.size);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    // The count is read from z after the last pass, so it shows the segments really made beside
    // the number asked for in range(0).
    state.counters["segments"] = static_cast<double>(z.m_segments.size());
    state.counters["ratio"] = static_cast<double>(input.size()) / static_cast<double>(out.size);
}
BENCHMARK(BM_Deflate_Segmented)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr size_t kSendBytes = 200u << 20;

void BM_Send_MemcpyBaseline(benchmark::State& state)
{
    const std::string& input = Table(kSendBytes);
    // Filling the copy here touches its pages before the timing starts.
    std::string copy(input.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), input.data(), input.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_Send_MemcpyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// From SendMsg to the reply of the local server, which has read every byte.
void BM_Send_FragmentsToLocalServer(benchmark::State& state)
{
    tarvo::test::TestDataServer server(false);
    ServerConnect client;
    std::mutex mutex;
    std::condition_variable changed;
    int replies = 0;
    // A waiter that has tested the status but does not sleep yet still holds the mutex. Passing
    // through the mutex first keeps the notification from falling into that gap.
    client.StatCallback = [&](ByteStream&) {
        { std::lock_guard<std::mutex> lock(mutex); }
        changed.notify_all();
    };
    client.Connect("127.0.0.1", server.Port(), false);
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [] { return ServerConnect::m_status == 3; });
    }
    if (ServerConnect::m_status != 3) {
        state.SkipWithError("no connection to the local test server");
        return;
    }
    ByteStream stream;
    const std::string& input = Table(kSendBytes);
    stream.AddString("Func", "ECHO");
    stream.AddBuffer("Data", input.data(), input.size());
    for (auto _ : state) {
        // The callback is registered under this message's own id before SendMsg, so a quick reply
        // cannot arrive ahead of it.
        const std::string msid = ServerConnect::GenerateMSID("ECHO");
        stream.AddString("MSID", msid);
        client.AddSuccessCallback(msid, [&](ByteStream&, std::shared_ptr<void>) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++replies;
            }
            changed.notify_all();
        }, nullptr);
        // The wait ends when the count passes its value before the send: with before at 2, the
        // third reply ends it.
        const int before = replies;
        client.SendMsg(stream);
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(120), [&] { return replies > before; })) {
            state.SkipWithError("the local server did not answer");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.GetStreamSize());
    client.Disconnect();
}
BENCHMARK(BM_Send_FragmentsToLocalServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
