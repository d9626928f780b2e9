// The in-place GPU radix sort: a buffer group of numbers (4 or 8 bytes each)
// ends holding its own values in ascending order.
#pragma once

#include "gpu/compute/c_COM_RadixSort.h"

namespace AppCore {

class COM_RadixSort_IP : public COM_RadixPasses {
public:
    explicit COM_RadixSort_IP(VkPipelineBase& device);
    ~COM_RadixSort_IP() override;

    void Clear() override;
    void CreateDescriptorSet() override;
    std::vector<VkPushConstantRange> CreatePushConstantRanges() override { return PassPushConstants(); }
    void CreateComputePipelines() override;
    void CreateStorageBuffers() override { CreatePassBuffers(); }
    void UpdateStorageBuffers() override;
    void UpdateDescriptorSets() override;
    void RecordCommandBuffer() override;

    // Submits the sort of rows keys of keys (types BIGFLOAT, BIGINT, FLOAT,
    // INT, UINT). False, doing nothing, for a null group, no rows, TEXT or
    // NOTYPE, more buffers than a binding holds or when Execute refuses. An
    // empty group raises std::out_of_range.
    bool Run(std::vector<ch_Buffer>* keys, uint64_t rows, DataTypes type);
    void GetResults(unsigned char* destination);

    std::vector<ch_Buffer>* m_Keys = nullptr;
    std::vector<ch_Buffer> m_Partner;
};

} // namespace AppCore
