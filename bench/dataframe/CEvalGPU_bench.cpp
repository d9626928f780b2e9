// GPU radix sort of a column's rows on the machine's Vulkan device (lavapipe
// without a GPU, where it only has to be correct) beside the limit measured
// in the same run: a stable sort of the same keys on one CPU thread. 1M and
// 10M INT rows; the GPU time includes loading the values into GPU buffers
// and reading the order back.
#include "core/system/ch_ThreadPool.h"
#include "gpu/compute/c_COM_RadixSort.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

void BM_GpuRadixSortInt(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display: run under xvfb-run");
        return;
    }
    const size_t rows = static_cast<size_t>(state.range(0));
    const std::vector<int32_t> values = BenchValues(rows);
    ch_ThreadPool pool(4);
    SetTPOOL(&pool);
    glfwInit();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "tarvo gpu sort bench", nullptr, nullptr);
    {
        bool ready = false;
        AppCore::VkPipelineBase device(ready);
        if (!window || !device.InitPipelines({window})) {
            state.SkipWithError("no Vulkan device");
        } else {
            // The shaders lie in the program's folder, the bench folder's parent.
            AppCore::SetComputeAppFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path());
            AppCore::COM_RadixSort sort(device);
            sort.Init();
            std::vector<uint32_t> order(rows);
            for (auto _ : state) {
                std::vector<AppCore::ch_Buffer> input = device.CreateBufferGroup(
                    rows * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0, 0, 0);
                uint64_t offset = 0;
                for (AppCore::ch_Buffer& buffer : input) {
                    device.ThreadedCopyDataToBuffer(buffer.Size, reinterpret_cast<const char*>(values.data()) + offset, buffer, 0, 4);
                    offset += buffer.Size;
                }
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
        }
    }
    if (window)
        glfwDestroyWindow(window);
    glfwTerminate();
    pool.JoinThreads();
    SetTPOOL(nullptr);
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

} // namespace

BENCHMARK(BM_GpuRadixSortInt)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CpuStableSortIntLimit)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
