// GPU column work on the machine's Vulkan device (lavapipe without a GPU,
// where it only has to be correct) beside limits measured in the same run:
// - the radix sort of a column's rows beside a stable sort of the same keys
//   on one CPU thread (1M and 10M INT rows; the GPU time includes loading the
//   values into GPU buffers and reading the order back);
// - the distinct values of a column, a small one, where the time is what each
//   operation pays whatever its rows: the first run of a kernel variant
//   builds (and a software driver compiles) its pipelines, the later runs
//   reuse them; beside a sort and unique of the same keys on the CPU.
#include "core/system/ch_ThreadPool.h"
#include "gpu/compute/c_COM_RadixSort.h"
#include "gpu/compute/c_ComputeManager.h"
#include "bench/support/BenchMedian.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

std::vector<int32_t> BenchValues(size_t rows)
{
    std::mt19937 random(7);
    std::vector<int32_t> values(rows);
    for (int32_t& v : values)
        v = static_cast<int32_t>(random() % 2000001) - 1000000;
    return values;
}

// A host-visible storage group holding the values, in the device's largest pieces.
std::vector<AppCore::ch_Buffer> BenchGroup(AppCore::VkPipelineBase& device, const std::vector<int32_t>& values)
{
    std::vector<AppCore::ch_Buffer> input =
        device.CreateBufferGroup(values.size() * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0, 0, 0);
    uint64_t offset = 0;
    for (AppCore::ch_Buffer& buffer : input) {
        device.ThreadedCopyDataToBuffer(buffer.Size, reinterpret_cast<const char*>(values.data()) + offset, buffer, 0, 4);
        offset += buffer.Size;
    }
    return input;
}

// Starts the device on a hidden window with a worker pool and the build's
// shaders, runs work on it, and ends it all; the bench is skipped without a
// display or a device.
template <class Work>
void OnBenchDevice(benchmark::State& state, Work work)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display: run under xvfb-run");
        return;
    }
    ch_ThreadPool pool(4);
    SetTPOOL(&pool);
    glfwInit();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "tarvo gpu bench", nullptr, nullptr);
    {
        bool ready = false;
        AppCore::VkPipelineBase device(ready);
        if (!window || !device.InitPipelines({window})) {
            state.SkipWithError("no Vulkan device");
        } else {
            // The shaders lie in the program's folder, the bench folder's parent.
            AppCore::SetComputeAppFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path());
            work(device);
        }
    }
    if (window)
        glfwDestroyWindow(window);
    glfwTerminate();
    pool.JoinThreads();
    SetTPOOL(nullptr);
}

void BM_GpuRadixSortInt(benchmark::State& state)
{
    const size_t rows = static_cast<size_t>(state.range(0));
    const std::vector<int32_t> values = BenchValues(rows);
    OnBenchDevice(state, [&](AppCore::VkPipelineBase& device) {
        AppCore::COM_RadixSort sort(device);
        sort.Init();
        std::vector<uint32_t> order(rows);
        for (auto _ : state) {
            std::vector<AppCore::ch_Buffer> input = BenchGroup(device, values);
            AppCore::VkOwner<VkSemaphore> semaphore = device.CreateSemaphore(VK_SEMAPHORE_TYPE_TIMELINE, 0);
            const VkSemaphore handle = semaphore.get();
            sort.Setup(&handle, 0, 100, 200);
            if (!sort.Run(&input, rows, AppCore::INT) || !sort.Wait()) {
                state.SkipWithError("the GPU sort failed");
                break;
            }
            sort.GetResults(reinterpret_cast<unsigned char*>(order.data()));
            sort.Clear();
            benchmark::DoNotOptimize(order.data());
        }
        sort.TearDown();
    });
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_CpuStableSortIntLimit(benchmark::State& state)
{
    const size_t rows = static_cast<size_t>(state.range(0));
    const std::vector<int32_t> values = BenchValues(rows);
    std::vector<uint32_t> order(rows);
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The distinct values of an INT column through the compute manager, as a
// column operation runs them: first_ms is the first run, which builds the
// pipelines, later_ms the median of the runs after it, limit_ms the median
// sort and unique of the same keys on the CPU. Each run's distinct values,
// in value order, must be the CPU's.
void BM_GpuDistinctValuesPerRun(benchmark::State& state)
{
    const size_t rows = static_cast<size_t>(state.range(0));
    std::vector<int32_t> values = BenchValues(rows);
    for (int32_t& v : values)
        v %= 1000;
    std::vector<int32_t> unique = values;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    std::vector<double> first, later, limit;
    OnBenchDevice(state, [&](AppCore::VkPipelineBase& device) {
        for (auto _ : state) {
            AppCore::ComputeManager compute(device);
            compute.Init();
            std::vector<uint32_t> firsts(rows);
            for (int run = 0; run < 6; ++run) {
                const auto start = std::chrono::steady_clock::now();
                std::vector<AppCore::ch_Buffer> input = BenchGroup(device, values);
                AppCore::VkOwner<VkSemaphore> semaphore = device.CreateSemaphore(VK_SEMAPHORE_TYPE_TIMELINE, 0);
                const VkSemaphore handle = semaphore.get();
                AppCore::COM_Dedup& dedup = compute.m_Dedup;
                const bool done = dedup.Setup(&handle, 0, 100, 200, 300) &&
                                  dedup.Run(&input, rows, AppCore::INT, 4, nullptr, nullptr, 0, -1, "sorted") && dedup.Wait();
                if (done) {
                    dedup.GetOutputCount();
                    dedup.GetResults(reinterpret_cast<unsigned char*>(firsts.data()));
                }
                const uint32_t count = dedup.OutputCount();
                dedup.Clear();
                (run == 0 ? first : later).push_back(MillisecondsSince(start));
                bool same = done && count == unique.size();
                for (uint32_t i = 0; same && i < count; ++i)
                    same = firsts[i] < rows && values[firsts[i]] == unique[i];
                if (!same) {
                    state.SkipWithError("the GPU's distinct values are not the CPU's");
                    break;
                }
                const auto cpuStart = std::chrono::steady_clock::now();
                std::vector<int32_t> keys = values;
                std::sort(keys.begin(), keys.end());
                keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                benchmark::DoNotOptimize(keys.data());
                limit.push_back(MillisecondsSince(cpuStart));
            }
            compute.TearDown();
        }
    });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["first_ms"] = BenchMedian(first);
    state.counters["later_ms"] = BenchMedian(later);
    state.counters["limit_ms"] = BenchMedian(limit);
}

} // namespace

BENCHMARK(BM_GpuRadixSortInt)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CpuStableSortIntLimit)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GpuDistinctValuesPerRun)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
