// The data sheet's column jobs from the pane, from the job's start to the
// reconnect that shows its result: sort, filter and dedup of a 10M-row INT
// and TEXT column on the CPU and on the machine's Vulkan device (lavapipe
// without a GPU), the sort reset under a 10M-entry filter, and the result
// swap of a deletion's undo at 1M and 10M rows. Each prints its time beside
// a limit measured in the same run: std::sort of 10M 32-bit keys (as the
// counters std_sort_ms and x_std_sort), and for the swap fifteen renames of
// one-byte files (renames15_us).
#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "gpu/compute/c_ComputeManager.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"

namespace {

namespace fs = std::filesystem;

std::string jobsBenchFolder;
FradHubFields JobsBenchHub()
{
    FradHubFields f;
    f.DataframeFolder = jobsBenchFolder;
    f.ProjectTempFolder = jobsBenchFolder + "/temp";
    return f;
}

void JobsBenchWrite(const fs::path& path, const void* data, uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(bytes));
}

// An INT column (values below 1000) and a TEXT column ("t" and four digits)
// of rows rows, identity sort file, no filter.
Blocks::DataSConfig JobsBenchFiles(const std::string& name, uint64_t rows)
{
    jobsBenchFolder = (fs::temp_directory_path() / ("tarvo_jobs_bench_" + std::to_string(getpid()))).string();
    fs::create_directories(jobsBenchFolder + "/temp");
    std::vector<char> tile(rows * 14);
    std::vector<char> heap(rows * 5);
    std::vector<uint32_t> sort(rows);
    for (uint64_t r = 0; r < rows; ++r) {
        const int32_t v = int32_t((r * 7919u) % 1000u);
        std::memcpy(tile.data() + 4 * r, &v, 4);
        const uint64_t offset = 5 * r;
        const uint16_t length = 5;
        std::memcpy(tile.data() + 4 * rows + 8 * r, &offset, 8);
        std::memcpy(tile.data() + 12 * rows + 2 * r, &length, 2);
        char text[8];
        std::snprintf(text, sizeof text, "t%04d", int((r * 104729u) % 1000u));
        std::memcpy(heap.data() + offset, text, 5);
        sort[r] = uint32_t(r);
    }
    const fs::path base = fs::path(jobsBenchFolder) / name;
    JobsBenchWrite(base.string() + ".cTile", tile.data(), tile.size());
    JobsBenchWrite(base.string() + ".cMint", heap.data(), heap.size());
    JobsBenchWrite(base.string() + ".cSort", sort.data(), sort.size() * 4);
    JobsBenchWrite(base.string() + ".cFilt", "\0", 1);
    Blocks::DataSConfig config(name, "");
    config.NbCols = 2;
    config.NbRows = rows;
    config.ColNames = {"N", "T"};
    config.ColTypes = {TypeInt, TypeText};
    config.ColSizes = {4, 5};
    config.ColFormat.resize(2);
    return config;
}

// The pane and the frame loop's side of the jobs: main-thread jobs and
// the pane's messages, until the sheet is idle again.
struct JobsBenchPane {
    ch_ThreadPool pool{4};
    Blocks::DataSConfig config;
    std::unique_ptr<AppCore::DataSheet> pane;

    explicit JobsBenchPane(Blocks::DataSConfig c) : config(std::move(c))
    {
        SetTPOOL(&pool);
        FradSeams::SetHubReader(&JobsBenchHub);
        pane = std::make_unique<AppCore::DataSheet>(nullptr);
        pane->name = "Bench";
        pane->ConfigDS(&config);
    }
    ~JobsBenchPane()
    {
        pane.reset();
        pool.JoinThreads();
        SetTPOOL(nullptr);
        FradSeams::SetHubReader(nullptr);
        fs::remove_all(jobsBenchFolder);
    }
    void Settle(std::future<void>* worker)
    {
        for (;;) {
            pool.ExecMainQueue();
            while (pool.GetMsgCount() > 0) {
                AppCore::AppMessage m = pool.GetNextMsg();
                if (m.Target == "TUI")
                    pane->ListenForMessage(m.Command, m.Args);
            }
            const bool done = !worker || worker->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (done && pane->JobStatus.load() == 0 && pool.GetMsgCount() == 0)
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    void Run(std::function<void()> job)
    {
        std::future<void> worker = pool.PushJob(std::move(job));
        Settle(&worker);
    }
};

// The Vulkan device and the compute kernels, with every operation sent to
// the GPU; null members when there is no device.
struct JobsBenchGpu {
    GLFWwindow* window = nullptr;
    bool ready = false;
    std::unique_ptr<AppCore::VkPipelineBase> device;
    std::unique_ptr<AppCore::ComputeManager> compute;

    bool Start()
    {
        if (!std::getenv("DISPLAY"))
            return false;
        glfwInit();
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(64, 64, "tarvo jobs bench", nullptr, nullptr);
        device = std::make_unique<AppCore::VkPipelineBase>(ready);
        if (!window || !device->InitPipelines({window}))
            return false;
        AppCore::SetComputeAppFolder(fs::read_symlink("/proc/self/exe").parent_path().parent_path());
        device->SetGPUCOMAvail(true);
        compute = std::make_unique<AppCore::ComputeManager>(*device);
        compute->Init();
        for (int op = 0; op < AppCore::CalibrationDataOpsCount; ++op)
            compute->SetCrossover(AppCore::CalibrationDataOps(op), 0);
        compute->m_Calibrated = true;
        AppCore::SetCOMPUTE(compute.get());
        return true;
    }
    ~JobsBenchGpu()
    {
        AppCore::SetCOMPUTE(nullptr);
        if (compute)
            compute->TearDown();
        compute.reset();
        device.reset();
        if (window)
            glfwDestroyWindow(window);
        if (window)
            glfwTerminate();
    }
};

constexpr uint64_t kJobsBenchRows = 10'000'000;

// The limit every 10M-row job is read against, measured once in this run:
// std::sort of 10M 32-bit keys (the best of two), in milliseconds.
double JobsBenchStdSortMs()
{
    static const double ms = [] {
        std::vector<int32_t> keys(kJobsBenchRows);
        double best = 1e300;
        for (int round = 0; round < 2; ++round) {
            for (uint64_t r = 0; r < keys.size(); ++r)
                keys[r] = int32_t((r * 7919u) % 1000003u);
            const auto start = std::chrono::steady_clock::now();
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return ms;
}

// Shows a 10M-row job's mean time in milliseconds beside the limit.
void JobsBenchBesideLimit(benchmark::State& state, double totalMs)
{
    const double ms = state.iterations() > 0 ? totalMs / double(state.iterations()) : 0;
    state.counters["job_ms"] = ms;
    state.counters["std_sort_ms"] = JobsBenchStdSortMs();
    state.counters["x_std_sort"] = ms / JobsBenchStdSortMs();
}

// range(0): 0 sort, 1 filter, 2 dedup; range(1): column 0 INT, 1 TEXT;
// range(2): 1 on the GPU.
void BM_DataSheetColumnJob(benchmark::State& state)
{
    const int op = int(state.range(0)), column = int(state.range(1));
    JobsBenchGpu gpu;
    if (state.range(2) && !gpu.Start()) {
        state.SkipWithError("no Vulkan device: run under xvfb-run");
        return;
    }
    JobsBenchStdSortMs();
    JobsBenchPane bench(JobsBenchFiles("Jobs", kJobsBenchRows));
    AppCore::DataSheet& pane = *bench.pane;
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pane.ResetAll();
        if (op == 1) {
            bench.Run([&] { pane.UpdateFilterUIList(column); });
            for (size_t i = 0; i < pane.Frad.FilterListChecks.size(); i += 2)
                pane.Frad.FilterListChecks[i] = 1;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (op == 0)
            bench.Run([&] { pane.SortFradColumn(column, 1); });
        else if (op == 1)
            bench.Run([&] { pane.FilterFradColumn({"Filter"}); });
        else
            bench.Run([&] { pane.RemoveDuplicates(column); });
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(pane.RowCount);
    }
    JobsBenchBesideLimit(state, totalMs);
    state.counters["shown"] = double(pane.RowCount);
}
BENCHMARK(BM_DataSheetColumnJob)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"op", "text", "gpu"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The sort reset under a filter of every row: the job turns 10M sorted
// positions into row numbers in natural order.
void BM_DataSheetSortResetUnderFilter(benchmark::State& state)
{
    JobsBenchStdSortMs();
    JobsBenchPane bench(JobsBenchFiles("Reset", kJobsBenchRows));
    AppCore::DataSheet& pane = *bench.pane;
    bench.Run([&] { pane.SortFradColumn(0, 1); });
    std::vector<uint32_t> all(kJobsBenchRows);
    for (uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        JobsBenchWrite(fs::path(jobsBenchFolder) / "Reset.cFilt", all.data(), all.size() * 4);
        bench.config.SortCol = {0};
        bench.config.SortDir = {1};
        bench.config.FilterCol = {0};
        pane.ProcessReconnect(true);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pane.ResetFradSort();
        bench.Settle(nullptr);
        while (pane.JobStatus.load() != 0 || pane.Frad.SortState != 0)
            bench.Settle(nullptr);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    JobsBenchBesideLimit(state, totalMs);
    state.counters["entries"] = double(kJobsBenchRows);
}
BENCHMARK(BM_DataSheetSortResetUnderFilter)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DataSheetJobsLimitStdSort(benchmark::State& state)
{
    std::vector<int32_t> keys(kJobsBenchRows);
    for (auto _ : state) {
        state.PauseTiming();
        for (uint64_t r = 0; r < keys.size(); ++r)
            keys[r] = int32_t((r * 7919u) % 1000003u);
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_DataSheetJobsLimitStdSort)->Unit(benchmark::kMillisecond)->Iterations(2);

// The undo of a deletion exchanges two sets of files by renames: its time
// does not grow with the dataframe.
void BM_DataSheetResultSwap(benchmark::State& state)
{
    const uint64_t rows = uint64_t(state.range(0));
    JobsBenchPane bench(JobsBenchFiles("Swap", rows));
    const std::string temp = jobsBenchFolder + "/temp";
    for (const char* ext : {".cTile", ".cMint", ".cSort", ".cFilt"})
        fs::copy_file(jobsBenchFolder + "/Swap" + ext, temp + "/Undo" + ext);
    const Blocks::DataSConfig layout = bench.config;
    int64_t swapped = 0;
    for (auto _ : state)
        swapped += AppCore::DataSheet::ExecuteFradSwap("Swap", layout, temp, "Undo") ? 1 : 0;
    state.counters["rows"] = double(rows);
    state.counters["swapped"] = double(swapped) / double(state.iterations());
    // The limit beside it, in this run: fifteen renames of one-byte files
    // (what the swap does) and the pane's reconnect, in microseconds.
    const fs::path folder = fs::path(jobsBenchFolder) / "renames";
    fs::create_directories(folder);
    for (int i = 0; i < 5; ++i)
        JobsBenchWrite(folder / ("a" + std::to_string(i)), "x", 1);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < 5; ++i)
            for (const char* step : {"ab", "bc", "ca"})
                fs::rename(folder / (std::string(1, step[0]) + std::to_string(i)),
                           folder / (std::string(1, step[1]) + std::to_string(i)));
    state.counters["renames15_us"] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kRounds;
}
BENCHMARK(BM_DataSheetResultSwap)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

void BM_DataSheetResultSwapLimitRenames(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("tarvo_rename_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < 5; ++i)
        JobsBenchWrite(folder / ("a" + std::to_string(i)), "x", 1);
    bool flip = false;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            fs::rename(folder / ((flip ? "b" : "a") + std::to_string(i)), folder / ((flip ? "a" : "b") + std::to_string(i)));
        flip = !flip;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_DataSheetResultSwapLimitRenames)->Unit(benchmark::kMicrosecond);

} // namespace
