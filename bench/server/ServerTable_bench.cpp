// A "GTP" reply of 10M rows (INT key, BIGFLOAT value, TEXT name) written as a
// live sheet's dataframe files: the reply read and staged on the calling
// thread, then put in place on the main thread, beside the limit of writing
// the same cell and text bytes to two new files with plain writes. The peak
// resident memory during each is reported as peak_rss_MB (the process's
// high-water mark is reset before each run). TARVO_BENCH_ROWS sets another
// row count for a quick look.
#include "dataframe/graph/DF_Connect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/support/BenchProject.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "sheets/project/SheetManager.h"

namespace fs = std::filesystem;

namespace {

int64_t ReplyRows()
{
    const char* rows = std::getenv("TARVO_BENCH_ROWS");
    return rows ? std::max<int64_t>(1000, std::atoll(rows)) : 10'000'000;
}

// Resets the peak resident size to the current one.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident size in MB since the last reset.
double PeakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// A project with the live sheet "Live" and the serialised reply, as the
// network thread receives it.
struct ServerTableBench {
    ServerTableBench() : hub("tarvo")
    {
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        root = MakeBenchProject(hub, "servertable");
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server,127.0.0.1", ""}, "Live", -1);
        data = sheets.DataFolder();

        const int64_t n = ReplyRows();
        MiniFrad table;
        table.New("orders");
        table.NewColumn("Key", TypeInt, -1);
        table.NewColumn("Value", TypeBigFloat, -1);
        table.IncreaseRows(n);
        for (int64_t r = 0; r < n; ++r) {
            MiniFradCell::Store<int32_t>(table.GetCTilePtr(r, 0), static_cast<int32_t>(r % 1000));
            MiniFradCell::Store<double>(table.GetCTilePtr(r, 1), static_cast<double>(r) / 8.0);
        }
        {
            std::vector<std::string> names(static_cast<size_t>(n));
            for (int64_t r = 0; r < n; ++r)
                names[size_t(r)] = "customer-" + std::to_string(r % 5000);
            table.AddColumn("Name", names, false, 64);
        }
        tileBytes = table.cTileSize;
        mintBytes = table.cMintSize;
        ByteStream reply;
        reply.AddString("Func", "GTP");
        reply.AddString("MSID", "GTP_1");
        table.AddToByteStream(reply, "orders");
        reply.AddString("DBAlias", "Main");
        reply.AddString("DBName", "Sales");
        reply.AddString("TableName", "orders");
        bytes.resize(reply.GetStreamSize());
        reply.GetStream(bytes.data());
    }
    ~ServerTableBench()
    {
        pool->ExecMainQueue();
        SetTPOOL(nullptr);
        pool.reset();
        fs::remove_all(root);
    }
    // The reply as a view over the received bytes, as the connection hands it on.
    std::unique_ptr<ByteStream> Received() const
    {
        auto stream = std::make_unique<ByteStream>(true);
        stream->LoadStream(bytes.data(), bytes.size());
        return stream;
    }

    AppCore::AppDataIO hub;
    std::unique_ptr<ch_ThreadPool> pool;
    fs::path root, data;
    std::string bytes;
    uint64_t tileBytes = 0, mintBytes = 0;
};

ServerTableBench& Bench()
{
    static ServerTableBench bench;
    return bench;
}

// Runs write once per iteration on a fresh view of the reply, timing it and
// keeping the highest peak resident size.
template <class Write>
void MeasureWrites(benchmark::State& state, Write write)
{
    ServerTableBench& b = Bench();
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ByteStream> reply = b.Received();
        ResetPeakMemory();
        state.ResumeTiming();
        if (!write(*reply))
            state.SkipWithError("the write failed");
        state.PauseTiming();
        peak = std::max(peak, PeakMemoryMB());
        while (b.pool->GetMsgCount() > 0)
            b.pool->GetNextMsg();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(ReplyRows());
    state.counters["table_MB"] = static_cast<double>(b.tileBytes + b.mintBytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peak;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (b.tileBytes + b.mintBytes)));
}

void BM_ServerTableReplyToFiles(benchmark::State& state)
{
    MeasureWrites(state, [](ByteStream& reply) {
        if (!DF_GetTable("Live", reply, true))
            return false;
        // The main thread's part: the files put in place, then the reconnect.
        Bench().pool->ExecMainQueue();
        Bench().pool->ExecMainQueue();
        return true;
    });
}
BENCHMARK(BM_ServerTableReplyToFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The limit: the reply's cell and text bytes written to two new files with
// plain writes and moved into place.
void BM_ServerTablePlainWrites(benchmark::State& state)
{
    MeasureWrites(state, [](ByteStream& reply) {
        uint64_t tileSize = 0, mintSize = 0;
        const char* tile = reply.GetBufferPtr("cTile", tileSize);
        const char* mint = reply.GetBufferPtr("cMint", mintSize);
        bool ok = tile && mint;
        for (const auto& [name, bytes, size] :
             {std::tuple{"Plain.cTile", tile, tileSize}, std::tuple{"Plain.cMint", mint, mintSize}}) {
            const fs::path staged = Bench().data / (std::string(name) + "~");
            std::FILE* file = std::fopen(staged.c_str(), "wb");
            ok = ok && file && std::fwrite(bytes, 1, size, file) == size;
            if (file)
                std::fclose(file);
            std::error_code ec;
            fs::rename(staged, Bench().data / name, ec);
        }
        return ok;
    });
}
BENCHMARK(BM_ServerTablePlainWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
