// Watches the buffer descriptors the code under test writes and binds: every
// descriptor of a set bound into a command buffer must still refer to a live
// buffer. The software driver the tests run on reads each descriptor of a
// bound set, whether the pipeline uses it or not, so a descriptor left on a
// released buffer makes it touch freed memory. The sanitizers do not see
// that (the driver is not instrumented, and freed memory stays quarantined),
// so the check is made here, on the Vulkan calls themselves.
//
// One check at a time; it hooks the dynamic dispatcher every Vulkan call of
// the program goes through and restores it when it goes out of scope.
#pragma once

#include <vulkan/vulkan.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::test {

class BoundDescriptorCheck {
public:
    BoundDescriptorCheck()
    {
        State& s = Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.active)
            throw std::logic_error("BoundDescriptorCheck: one check at a time");
        vk::DispatchLoaderDynamic& d = vk::defaultDispatchLoaderDynamic;
        s.sets.clear();
        s.faults.clear();
        s.checked = 0;
        s.active = true;
        s.update = d.vkUpdateDescriptorSets;
        s.destroy = d.vkDestroyBuffer;
        s.bind = d.vkCmdBindDescriptorSets;
        s.allocate = d.vkAllocateDescriptorSets;
        d.vkUpdateDescriptorSets = &Update;
        d.vkDestroyBuffer = &Destroy;
        d.vkCmdBindDescriptorSets = &Bind;
        d.vkAllocateDescriptorSets = &Allocate;
    }
    ~BoundDescriptorCheck()
    {
        State& s = Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        vk::DispatchLoaderDynamic& d = vk::defaultDispatchLoaderDynamic;
        d.vkUpdateDescriptorSets = s.update;
        d.vkDestroyBuffer = s.destroy;
        d.vkCmdBindDescriptorSets = s.bind;
        d.vkAllocateDescriptorSets = s.allocate;
        s.active = false;
    }
    BoundDescriptorCheck(const BoundDescriptorCheck&) = delete;
    BoundDescriptorCheck& operator=(const BoundDescriptorCheck&) = delete;

    // Each bound descriptor found on a released buffer, once (the same
    // descriptor bound again is counted in FaultText).
    std::vector<std::string> Faults() const
    {
        std::lock_guard<std::mutex> lock(Get().mutex);
        std::vector<std::string> faults;
        for (const auto& [fault, times] : Get().faults)
            faults.push_back(fault);
        return faults;
    }
    std::string FaultText() const
    {
        std::lock_guard<std::mutex> lock(Get().mutex);
        std::string text;
        for (const auto& [fault, times] : Get().faults)
            text += fault + " (" + std::to_string(times) + " times)\n";
        return text;
    }
    // Sets bound (and checked) since the check began.
    uint64_t SetsChecked() const
    {
        std::lock_guard<std::mutex> lock(Get().mutex);
        return Get().checked;
    }

private:
    struct Entry {
        VkBuffer buffer = VK_NULL_HANDLE;
        bool released = false;
    };
    using Slot = std::pair<uint32_t, uint32_t>; // binding, array element
    struct State {
        std::mutex mutex;
        bool active = false;
        PFN_vkUpdateDescriptorSets update = nullptr;
        PFN_vkDestroyBuffer destroy = nullptr;
        PFN_vkCmdBindDescriptorSets bind = nullptr;
        PFN_vkAllocateDescriptorSets allocate = nullptr;
        std::map<VkDescriptorSet, std::map<Slot, Entry>> sets;
        std::map<std::string, uint64_t> faults;
        uint64_t checked = 0;
    };
    static State& Get()
    {
        static State state;
        return state;
    }

    static bool IsBufferType(VkDescriptorType type)
    {
        return type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER || type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER ||
               type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC || type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    }

    static VKAPI_ATTR void VKAPI_CALL Update(VkDevice device, uint32_t writeCount, const VkWriteDescriptorSet* writes,
                                             uint32_t copyCount, const VkCopyDescriptorSet* copies)
    {
        State& s = Get();
        PFN_vkUpdateDescriptorSets next;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            next = s.update;
            for (uint32_t w = 0; w < writeCount; ++w) {
                const VkWriteDescriptorSet& write = writes[w];
                if (!IsBufferType(write.descriptorType) || write.pBufferInfo == nullptr)
                    continue;
                std::map<Slot, Entry>& set = s.sets[write.dstSet];
                for (uint32_t i = 0; i < write.descriptorCount; ++i)
                    set[{write.dstBinding, write.dstArrayElement + i}] = Entry{write.pBufferInfo[i].buffer, false};
            }
            for (uint32_t c = 0; c < copyCount; ++c) {
                const VkCopyDescriptorSet& copy = copies[c];
                std::map<Slot, Entry>& from = s.sets[copy.srcSet];
                std::map<Slot, Entry>& to = s.sets[copy.dstSet];
                for (uint32_t i = 0; i < copy.descriptorCount; ++i) {
                    const auto found = from.find({copy.srcBinding, copy.srcArrayElement + i});
                    if (found != from.end())
                        to[{copy.dstBinding, copy.dstArrayElement + i}] = found->second;
                }
            }
        }
        next(device, writeCount, writes, copyCount, copies);
    }

    static VKAPI_ATTR void VKAPI_CALL Destroy(VkDevice device, VkBuffer buffer, const VkAllocationCallbacks* allocator)
    {
        State& s = Get();
        PFN_vkDestroyBuffer next;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            next = s.destroy;
            if (buffer != VK_NULL_HANDLE)
                for (auto& [handle, set] : s.sets)
                    for (auto& [slot, entry] : set)
                        if (entry.buffer == buffer)
                            entry.released = true;
        }
        next(device, buffer, allocator);
    }

    static VKAPI_ATTR void VKAPI_CALL Bind(VkCommandBuffer commands, VkPipelineBindPoint point, VkPipelineLayout layout,
                                           uint32_t firstSet, uint32_t count, const VkDescriptorSet* sets, uint32_t dynamicCount,
                                           const uint32_t* dynamicOffsets)
    {
        State& s = Get();
        PFN_vkCmdBindDescriptorSets next;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            next = s.bind;
            for (uint32_t i = 0; i < count; ++i) {
                ++s.checked;
                const auto found = s.sets.find(sets[i]);
                if (found == s.sets.end())
                    continue;
                for (const auto& [slot, entry] : found->second)
                    if (entry.released)
                        ++s.faults["set " + std::to_string(firstSet + i) + " binding " + std::to_string(slot.first) + " element " +
                                   std::to_string(slot.second) + " is bound on a released buffer"];
            }
        }
        next(commands, point, layout, firstSet, count, sets, dynamicCount, dynamicOffsets);
    }

    static VKAPI_ATTR VkResult VKAPI_CALL Allocate(VkDevice device, const VkDescriptorSetAllocateInfo* info, VkDescriptorSet* sets)
    {
        PFN_vkAllocateDescriptorSets next;
        {
            std::lock_guard<std::mutex> lock(Get().mutex);
            next = Get().allocate;
        }
        const VkResult result = next(device, info, sets);
        if (result == VK_SUCCESS) {
            // A handle the driver hands out again starts with no descriptors.
            std::lock_guard<std::mutex> lock(Get().mutex);
            for (uint32_t i = 0; i < info->descriptorSetCount; ++i)
                Get().sets.erase(sets[i]);
        }
        return result;
    }
};

} // namespace tarvo::test
