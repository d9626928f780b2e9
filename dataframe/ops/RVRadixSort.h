// The GPU radix sort of one numeric column: a permutation of row numbers
// ordered as the CPU radix sorts order them, computed with three compute
// passes per key byte on the compute context of IO_GPU.
#pragma once

#include "dataframe/ops/DFEval.h"
#include "dataframe/columns/IO_GPU.h"

#include <array>
#include <cstdint>
#include <string>

namespace RVEvalCore {

class RVRadixSort : public virtual RVCore, public ColumnGpuSorter {
public:
    std::array<uint32_t, 2> PipelineKey{0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t MultiBuffer = 0;
    uint32_t KeyType = 0; // 0 double, 1 64-bit integer, 2 float, 3 32-bit integer
    const void* Keys = nullptr;
    unsigned* Index = nullptr;
    uint32_t Workgroups = 64;
    bool InitIndex = false;
    uint32_t KeyBytes = 0;
    uint32_t KeyBits = 0;
    uint64_t KeyCount = 0;
    uint32_t PassCount = 0;
    uint32_t FirstPass = 0;
    uint32_t EndPass = 0;
    std::array<uint32_t, 3> InlineInfo{};
    uint64_t Region0Offset = 0, Region0Size = 0, Region1Offset = 0, Region1Size = 0, TableOffset = 0, TableSize = 0;
    // Where InlineInfo lies in the internal buffer on a device without
    // inline uniform blocks (it is then bound as a uniform buffer).
    uint64_t InfoOffset = 0;
    uint64_t InternalSize = 0;
    BufferGroup KeyGroup;
    BufferGroup InternalGroup;
    BufferGroup IndexGroupA;
    BufferGroup IndexGroupB;
    VkFence Fence = VK_NULL_HANDLE;
    bool InFlight = false;
    // How many times the three pipelines were built.
    uint32_t PipelineBuilds = 0;

    // Sets up the context (see RVCore) and the sort's descriptor sets, layout
    // and shaders; Ready tells whether the sorter may be used.
    explicit RVRadixSort(const std::string& handedDevice = "");
    ~RVRadixSort() override;

    // Starts a sort of count keys. init: the order starts from 0 .. count - 1;
    // otherwise index holds a permutation that is refined stably (a
    // less significant key sorted it before). index must stay valid until
    // WaitToFinish. True when the sort was submitted; false (index untouched,
    // a line logged for a failure) when the sorter is not ready, count is 0,
    // the keys exceed what it sorts, or a Vulkan step failed.
    bool Sort(const int32_t* keys, size_t count, unsigned* index, bool init) override;
    bool Sort(const float* keys, size_t count, unsigned* index, bool init) override;
    bool Sort(const int64_t* keys, size_t count, unsigned* index, bool init) override;
    bool Sort(const double* keys, size_t count, unsigned* index, bool init) override;
    bool SorterReady() const override { return Ready; }
    // Waits for the submitted sort and writes the permutation into index.
    // False when nothing was in flight or the wait failed or timed out: index
    // is then left as it was, the sorter is no longer Ready, and the caller
    // sorts on the CPU.
    bool WaitToFinish() override;
    // Runs the configured sort again over all passes.
    bool Execute();
    // Whether count keys of keyBytes each fit the sort's buffers.
    bool Fits(uint64_t count, uint32_t keyBytes) const;

    bool CreateDescriptorSets() override;
    bool CreatePipelineLayout() override;
    bool CreatePipelines() override;

    void UpdatePipelines();
    void UpdateStorageBuffers();
    void UpdateDescriptorSets();
    void RecordCommandBuffer();
    void commandBarrier(VkCommandBuffer commands);

    // "<ShaderPath>/<vendor>/NUMERIC/<file>" of the three passes, in pipeline order.
    std::array<std::string, 3> ShaderFiles() const;

private:
    bool Start(const void* keys, size_t count, unsigned* index, bool init, uint32_t keyType, uint32_t keyBytes);
    bool Submit(const char* step);
    bool InlineBlocks() const;
};

} // namespace RVEvalCore
