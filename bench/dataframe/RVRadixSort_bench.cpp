// The dataframe's GPU radix sort beside the limit measured in the same run:
// the CPU radix sort (one thread) of the same keys. The GPU time includes the
// key upload and the permutation readback. It runs on the machine's best GPU,
// else on lavapipe handed to it (where it only has to be correct).
#include "dataframe/ops/RVRadixSort.h"
#include "dataframe/columns/RadixSort.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

template <class T>
std::vector<T> RvBenchKeys(size_t rows)
{
    std::mt19937_64 random(11);
    std::vector<T> keys(rows);
    for (T& k : keys)
        k = static_cast<T>(static_cast<int64_t>(random() % 2000001) - 1000000) / T(3);
    return keys;
}

RVEvalCore::RVRadixSort* RvBenchSorter()
{
    static std::unique_ptr<RVEvalCore::RVRadixSort> sorter = [] {
        // The shaders lie in the program's folder, the bench folder's parent.
        RVEvalCore::RVCore::ShaderPath =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "Shaders" / "Dataframe";
        auto picked = std::make_unique<RVEvalCore::RVRadixSort>();
        return picked->Ready ? std::move(picked) : std::make_unique<RVEvalCore::RVRadixSort>("llvmpipe");
    }();
    return sorter->Ready ? sorter.get() : nullptr;
}

template <class T>
void BM_RvGpuRadixSort(benchmark::State& state)
{
    RVEvalCore::RVRadixSort* sorter = RvBenchSorter();
    if (!sorter) {
        state.SkipWithError("no Vulkan device for the sort");
        return;
    }
    const std::vector<T> keys = RvBenchKeys<T>(static_cast<size_t>(state.range(0)));
    std::vector<uint32_t> index(keys.size());
    for (auto _ : state) {
        if (!sorter->Sort(keys.data(), keys.size(), index.data(), true) || !sorter->WaitToFinish()) {
            state.SkipWithError("the GPU sort failed");
            break;
        }
        benchmark::DoNotOptimize(index.data());
    }
    state.SetLabel(sorter->Selected.Name);
}

template <class T>
void BM_RvCpuRadixSortLimit(benchmark::State& state)
{
    const std::vector<T> keys = RvBenchKeys<T>(static_cast<size_t>(state.range(0)));
    std::vector<uint32_t> index(keys.size());
    EvalCore::RadixSort32 sort32(0);
    EvalCore::RadixSort64 sort64(0);
    for (auto _ : state) {
        if constexpr (std::is_same_v<T, float>)
            sort32.SortFLT(keys.data(), keys.size(), index.data(), true);
        else
            sort64.SortFLT(keys.data(), keys.size(), index.data(), true);
        benchmark::DoNotOptimize(index.data());
    }
}

} // namespace

BENCHMARK(BM_RvGpuRadixSort<float>)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RvCpuRadixSortLimit<float>)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RvGpuRadixSort<double>)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RvCpuRadixSortLimit<double>)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);
