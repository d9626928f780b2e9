// The GPU deduplication: the radix sort orders the column's rows, then a
// flag pass keeps the first row of each run of equal values and the
// compaction lists them at the front of the sort's Index A: in value order
// ("sorted") or in position order. The kernel binds the radix sort's
// descriptor sets and is chained after it on the GPU, with no host step in
// between.
#pragma once

#include "gpu/compute/c_COM_RadixSort.h"

#include <array>
#include <string>
#include <vector>

namespace AppCore {

class COM_Dedup : public virtual COM_PipelineBase {
public:
    COM_Dedup(VkPipelineBase& device, COM_RadixSort& sort);
    ~COM_Dedup() override;

    void Clear() override;
    void CreateDescriptorSet() override {}
    void CreatePipelineLayout() override;
    void CreateComputePipelines() override;
    void CreateStorageBuffers() override {}
    void UpdateStorageBuffers() override {}
    void UpdateDescriptorSets() override {}
    void RecordCommandBuffer() override;

    // Prepares the sort (first three values) and this kernel, which waits on
    // the GPU for the sort's signal and signals dedupSignalVal. False, after a
    // message and with both cleared, when the values are out of order.
    bool Setup(const VkSemaphore* timelineSemaphore, uint64_t dsWaitVal, uint64_t submitWaitVal, uint64_t submitSignalVal,
               uint64_t dedupSignalVal);
    // Submits the sort and the passes. caseMode as the radix sort's (-1
    // bytes, 0 case-blind, 1 case-sensitive weights); texts are equal when
    // their weights are. mode "sorted" lists the distinct values in value
    // order, anything else in position order. False, submitting nothing, when
    // the sort refuses the run.
    bool Run(std::vector<ch_Buffer>* input, uint64_t rows, DataTypes type, uint64_t keyLength = 0,
             std::vector<ch_Buffer>* offsets = nullptr, std::vector<ch_Buffer>* lengths = nullptr, uint64_t textBase = 0,
             int caseMode = -1, const std::string& mode = "");
    // Reads the number of distinct values back (after dedupSignalVal).
    void GetOutputCount();
    uint32_t OutputCount() const { return m_OutputCount; }
    // Copies the output count's positions into destination.
    void GetResults(unsigned char* destination);
    std::vector<ch_Buffer>* GetResultBuffer() { return m_Sort.GetResultBuffer(); }
    double GetGPUTimerResults() { return COM_PipelineBase::GetGPUTimerResults(0, 1); }

    COM_RadixSort& m_Sort;
    bool m_Sorted = false;
    uint32_t m_OutputCount = 0;
    std::array<VkSpecializationMapEntry, 6> m_SpecializationEntries{
        {{0, 0, 4}, {1, 4, 4}, {2, 8, 4}, {3, 12, 4}, {kGroupSizeConstant, 16, 4}, {4, 20, 4}}};
    std::vector<std::array<uint32_t, 6>> m_SpecializationData;
};

} // namespace AppCore
