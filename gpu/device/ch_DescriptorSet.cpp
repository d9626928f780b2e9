// Descriptor-set layouts, the pool sized from them, set allocation and writes.
#include "gpu/device/ch_DescriptorSet.h"

#include <vulkan/vulkan.hpp>

#include <stdexcept>
#include <string>

namespace AppCore {

// Device is a pointer to the caller's handle and is read again on each call, so the VkDevice it
// points to must outlive this object. A null pointer or a null handle throws here, before any
// Vulkan call is made with it.
VkDevice ch_DescriptorSet::DeviceHandle() const
{
    if (Device == nullptr || *Device == VK_NULL_HANDLE)
        throw std::logic_error("ch_DescriptorSet used before it was given a device");
    return *Device;
}

uint32_t ch_DescriptorSet::RoundPoolSizes(std::vector<VkDescriptorPoolSize>& sizes)
{
    for (VkDescriptorPoolSize& size : sizes) {
        // Integer division rounds up: 5 becomes (5 + 3) / 4 * 4 = 8, while 4 stays 4 and 0 stays
        // 0.
        size.descriptorCount = (size.descriptorCount + 3) / 4 * 4;
        if (size.type == VK_DESCRIPTOR_TYPE_INLINE_UNIFORM_BLOCK_EXT)
            return size.descriptorCount;
    }
    return 0;
}

void ch_DescriptorSet::CreateLayout(const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                                    VkDescriptorSetLayoutCreateFlags flags, const std::vector<VkDescriptorBindingFlags>& bindingFlags)
{
    // Both this record and the caller's vectors are referenced by pointer, so they have to stay
    // alive until the layout has been created below.
    vk::DescriptorSetLayoutBindingFlagsCreateInfo flagInfo(static_cast<uint32_t>(bindingFlags.size()),
                                                           reinterpret_cast<const vk::DescriptorBindingFlags*>(bindingFlags.data()));
    vk::DescriptorSetLayoutCreateInfo info(static_cast<vk::DescriptorSetLayoutCreateFlags>(flags),
                                           static_cast<uint32_t>(bindings.size()),
                                           reinterpret_cast<const vk::DescriptorSetLayoutBinding*>(bindings.data()));
    // The flags record is chained only when flags were given. Vulkan then expects one flag entry
    // per binding, in the same order as bindings.
    if (!bindingFlags.empty())
        info.pNext = &flagInfo;
    const VkDevice device = DeviceHandle();
    // The layout is created before the counting below, so a creation that throws leaves PoolSizes
    // as it was. release() hands the handle from the vulkan.hpp owner to VkOwner, which leaves one
    // owner to destroy it.
    Layouts.emplace_back(device, vk::Device(device).createDescriptorSetLayoutUnique(info).release());

    // Descriptors of one type are merged into one entry: storage-buffer bindings of 2 and 3 give a
    // single entry of 5, and a second identical layout raises it to 10.
    for (const VkDescriptorSetLayoutBinding& binding : bindings) {
        bool found = false;
        for (VkDescriptorPoolSize& size : PoolSizes) {
            if (size.type == binding.descriptorType) {
                size.descriptorCount += binding.descriptorCount;
                found = true;
                break;
            }
        }
        if (!found)
            PoolSizes.push_back({binding.descriptorType, binding.descriptorCount});
    }
}

void ch_DescriptorSet::CreatePool(VkDescriptorPoolCreateFlags flags)
{
    // The rounding works on a copy, and PoolSizes and Pool are replaced after the new pool exists.
    // If creation throws, both keep their former values.
    std::vector<VkDescriptorPoolSize> sizes = PoolSizes;
    const uint32_t inlineBlocks = RoundPoolSizes(sizes);
    vk::DescriptorPoolInlineUniformBlockCreateInfo inlineInfo(inlineBlocks);
    // maxSets may not be 0; a pool made before Resize still holds one set.
    const uint32_t maxSets = Sets.empty() ? 1 : static_cast<uint32_t>(Sets.size());
    vk::DescriptorPoolCreateInfo info(static_cast<vk::DescriptorPoolCreateFlags>(flags) | vk::DescriptorPoolCreateFlagBits::eFreeDescriptorSet,
                                      maxSets, static_cast<uint32_t>(sizes.size()),
                                      reinterpret_cast<const vk::DescriptorPoolSize*>(sizes.data()));
    // The inline-uniform-block record is only valid where that feature is on.
    if (inlineBlocks > 0)
        info.pNext = &inlineInfo;
    const VkDevice device = DeviceHandle();
    VkOwner<VkDescriptorPool> pool(device, vk::Device(device).createDescriptorPoolUnique(info).release());
    PoolSizes = sizes;
    Pool = std::move(pool);
}

// Takes one set from Pool with the given layout and stores it in the slot. Resize must have made
// the slot, CreateLayout the layout and CreatePool the pool beforehand; the first two are checked
// here.
void ch_DescriptorSet::Allocate(uint32_t layoutIndex, uint32_t slot, uint32_t variableDescriptorCount)
{
    if (layoutIndex >= Layouts.size() || slot >= Sets.size())
        throw std::out_of_range("ch_DescriptorSet::Allocate: layout " + std::to_string(layoutIndex) + " or slot " +
                                std::to_string(slot) + " does not exist");
    const vk::DescriptorSetLayout layout(Layouts[layoutIndex].get());
    vk::DescriptorSetVariableDescriptorCountAllocateInfo variable(1, &variableDescriptorCount);
    vk::DescriptorSetAllocateInfo info(Pool.get(), 1, &layout);
    // The record points at the parameter, which lives through the call below. A count of 0 leaves
    // the record out, even when VariableCount is on.
    if (VariableCount && variableDescriptorCount != 0)
        info.pNext = &variable;
    const VkDevice device = DeviceHandle();
    std::vector<vk::UniqueDescriptorSet> made = vk::Device(device).allocateDescriptorSetsUnique(info);
    // The pool handle travels along as the parent, because freeing a descriptor set needs its
    // pool. A set already in the slot is freed only after the new one was allocated, so a refill
    // briefly needs pool room for both.
    Sets[slot] = VkOwner<VkDescriptorSet>(device, made.front().release(), reinterpret_cast<uint64_t>(Pool.get()));
}

// Runs the whole sequence: the layouts add up PoolSizes, the pool is sized from them, and then the
// sets are taken from it. Resize has to come first, since Sets.size() fixes the number of layouts,
// maxSets and sets; with no slots there are no layouts to count.
void ch_DescriptorSet::Create(const VkDevice* device, bool variableCount, const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                              VkDescriptorSetLayoutCreateFlags layoutFlags, const std::vector<VkDescriptorBindingFlags>& bindingFlags,
                              VkDescriptorPoolCreateFlags poolFlags, uint32_t variableDescriptorCount)
{
    Device = device;
    VariableCount = variableCount;
    // One layout per slot makes the pool large enough for all sets: 3 slots with a binding of 4
    // buffers add up to 12. Allocation itself uses layout 0, as the layouts are identical.
    for (size_t i = 0; i < Sets.size(); ++i)
        CreateLayout(bindings, layoutFlags, bindingFlags);
    CreatePool(poolFlags);
    for (uint32_t i = 0; i < Sets.size(); ++i)
        Allocate(0, i, variableDescriptorCount);
}

void ch_DescriptorSet::Resize(uint64_t slots)
{
    while (Sets.size() > slots)
        Sets.pop_back(); // frees the dropped set to the pool
    // New slots hold empty owners until Allocate fills them. An existing pool keeps the capacity
    // it was created with.
    Sets.resize(slots);
}

// Fills in the part that the Update overloads share and leaves the payload pointers null; each
// overload then attaches its own. The slot is checked to exist, which is why the message names
// Update.
VkWriteDescriptorSet ch_DescriptorSet::MakeWrite(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                                                 uint32_t count) const
{
    if (slot >= Sets.size())
        throw std::out_of_range("ch_DescriptorSet::Update: slot " + std::to_string(slot) + " does not exist");
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = Sets[slot].get();
    write.dstBinding = binding;
    write.dstArrayElement = first;
    write.descriptorCount = count;
    write.descriptorType = type;
    return write;
}

void ch_DescriptorSet::Write(const VkWriteDescriptorSet& write) const
{
    // Vulkan reads the payload during this call, so the overloads may point at their arguments.
    // The call reports no result.
    vk::defaultDispatchLoaderDynamic.vkUpdateDescriptorSets(DeviceHandle(), 1, &write, 0, nullptr);
}

void ch_DescriptorSet::Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                              const std::vector<VkDescriptorImageInfo>& images)
{
    VkWriteDescriptorSet write = MakeWrite(slot, type, binding, first, static_cast<uint32_t>(images.size()));
    write.pImageInfo = images.data();
    Write(write);
}

void ch_DescriptorSet::Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                              const std::vector<VkDescriptorBufferInfo>& buffers)
{
    VkWriteDescriptorSet write = MakeWrite(slot, type, binding, first, static_cast<uint32_t>(buffers.size()));
    write.pBufferInfo = buffers.data();
    Write(write);
}

void ch_DescriptorSet::Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                              const VkDescriptorBufferInfo& buffer)
{
    VkWriteDescriptorSet write = MakeWrite(slot, type, binding, first, 1);
    write.pBufferInfo = &buffer;
    Write(write);
}

void ch_DescriptorSet::Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                              const std::vector<VkBufferView>& views)
{
    VkWriteDescriptorSet write = MakeWrite(slot, type, binding, first, static_cast<uint32_t>(views.size()));
    write.pTexelBufferView = views.data();
    Write(write);
}

void ch_DescriptorSet::Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                              const VkWriteDescriptorSetInlineUniformBlockEXT& block)
{
    // For this type Vulkan counts bytes instead of descriptors, so dataSize goes in as the count.
    // The data itself hangs on pNext.
    VkWriteDescriptorSet write = MakeWrite(slot, type, binding, first, block.dataSize);
    write.pNext = &block;
    Write(write);
}

void ch_DescriptorSet::Update(uint32_t slot, VkDescriptorType type, uint32_t binding, uint32_t first,
                              const VkWriteDescriptorSetAccelerationStructureKHR& structures)
{
    // The count must equal the one in the chained record, so it is taken from there.
    VkWriteDescriptorSet write = MakeWrite(slot, type, binding, first, structures.accelerationStructureCount);
    write.pNext = &structures;
    Write(write);
}

} // namespace AppCore
