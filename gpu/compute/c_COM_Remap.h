// The GPU gather of the column operations: every INDEX entry becomes the MAP
// entry it points at (INDEX[i] = MAP[INDEX[i]]), in place, over buffer groups
// of unsigned 32-bit entries.
#pragma once

#include "gpu/compute/c_COM_PipelineBase.h"

#include <array>
#include <string>
#include <vector>

namespace AppCore {

class COM_Remap : public virtual COM_PipelineBase {
public:
    explicit COM_Remap(VkPipelineBase& device);
    ~COM_Remap() override;

    void CreateDescriptorSet() override;
    std::vector<VkPushConstantRange> CreatePushConstantRanges() override;
    void CreateComputePipelines() override;
    void CreateStorageBuffers() override {}
    void UpdateStorageBuffers() override {}
    void UpdateDescriptorSets() override;
    void RecordCommandBuffer() override;

    // Prepares one remap and executes it. False, recording nothing, for a
    // null group, a group of more buffers than a descriptor array holds, or
    // when Execute refuses (no Setup). An empty group raises std::out_of_range.
    bool Run(std::vector<ch_Buffer>* index, std::vector<ch_Buffer>* map);
    // Debug dump of the INDEX (0) or MAP (1) group, to path or, without one,
    // as developer traces.
    void PrintBuffer(int which, const std::string& path);

    std::vector<ch_Buffer>* m_Index = nullptr;
    std::vector<ch_Buffer>* m_Map = nullptr;
    uint32_t m_SubgroupParameter = 32;
    uint32_t m_Partitions = 108;
    uint64_t m_ElementSize = 4;
    uint64_t m_EntryCount = 0;
    std::array<uint32_t, 4> m_PushConstants{};
    bool m_MultiBuffer = false;
    std::array<VkSpecializationMapEntry, 2> m_SpecializationEntries{{{0, 0, 4}, {kGroupSizeConstant, 4, 4}}};
    std::vector<int32_t> m_SpecializationData;
};

} // namespace AppCore
