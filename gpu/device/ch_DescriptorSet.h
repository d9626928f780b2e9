// One descriptor pool with the layouts it was sized from and the sets
// allocated from it; users never count descriptors themselves.
#pragma once

#include "gpu/device/ch_VkOwner.h"

#include <cstdint>
#include <vector>

namespace AppCore {

class ch_DescriptorSet {
public:
    // Destroyed in reverse order: pool sizes, sets (freed to the pool), layouts, pool.
    VkOwner<VkDescriptorPool> Pool;
    std::vector<VkOwner<VkDescriptorSetLayout>> Layouts;
    std::vector<VkOwner<VkDescriptorSet>> Sets;
    const VkDevice* Device = nullptr;
    // Sets are allocated with a variable count for their last binding.
    bool VariableCount = false;
    // One entry per descriptor type, in order of first appearance, summed over
    // every layout made so far.
    std::vector<VkDescriptorPoolSize> PoolSizes;

    // N identical layouts (N = the slot count set by Resize), one pool, one set per slot.
    void Create(const VkDevice* device, bool variableCount, const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                VkDescriptorSetLayoutCreateFlags layoutFlags, const std::vector<VkDescriptorBindingFlags>& bindingFlags,
                VkDescriptorPoolCreateFlags poolFlags, uint32_t variableDescriptorCount);
    void CreateLayout(const std::vector<VkDescriptorSetLayoutBinding>& bindings, VkDescriptorSetLayoutCreateFlags flags,
                      const std::vector<VkDescriptorBindingFlags>& bindingFlags);
    // Sets from the pool are freed one by one, so FREE_DESCRIPTOR_SET is always added.
    void CreatePool(VkDescriptorPoolCreateFlags flags);
    void Allocate(uint32_t layoutIndex, uint32_t slot, uint32_t variableDescriptorCount);
    void Resize(uint64_t slots);

    void Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                const std::vector<VkDescriptorImageInfo>& images);
    void Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                const std::vector<VkDescriptorBufferInfo>& buffers);
    void Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first, const VkDescriptorBufferInfo& buffer);
    void Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first, const std::vector<VkBufferView>& views);
    // For an inline uniform block `first` is the byte offset into the block.
    void Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                const VkWriteDescriptorSetInlineUniformBlockEXT& block);
    void Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                const VkWriteDescriptorSetAccelerationStructureKHR& structures);

    // Rounds each count up to a multiple of 4, up to and including the first
    // inline-uniform-block entry; returns that entry's rounded count (0 when none).
    static uint32_t RoundPoolSizes(std::vector<VkDescriptorPoolSize>& sizes);

private:
    VkDevice DeviceHandle() const;
    void Write(const VkWriteDescriptorSet& write) const;
    VkWriteDescriptorSet MakeWrite(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first, uint32_t count) const;
};

} // namespace AppCore
