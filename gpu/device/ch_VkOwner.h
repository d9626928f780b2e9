// A move-only owner of one Vulkan object, so headers that other folders include
// can hold and return Vulkan objects without pulling in vulkan.hpp.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <utility>

namespace AppCore {

// On 32-bit targets Vulkan defines these handles as plain 64-bit integers. The VkRelease overloads
// below would then share one signature and could not be told apart.
static_assert(sizeof(void*) == 8, "non-dispatchable Vulkan handles must be distinct pointer types");

// Destroys (or frees) one object through the process's Vulkan dispatcher. The
// parent is the pool a command buffer or descriptor set came from, else 0.
void VkRelease(VkDevice device, uint64_t parent, VkBuffer handle);
void VkRelease(VkDevice device, uint64_t parent, VkDeviceMemory handle);
void VkRelease(VkDevice device, uint64_t parent, VkImage handle);
void VkRelease(VkDevice device, uint64_t parent, VkImageView handle);
void VkRelease(VkDevice device, uint64_t parent, VkSampler handle);
void VkRelease(VkDevice device, uint64_t parent, VkShaderModule handle);
void VkRelease(VkDevice device, uint64_t parent, VkRenderPass handle);
void VkRelease(VkDevice device, uint64_t parent, VkFramebuffer handle);
void VkRelease(VkDevice device, uint64_t parent, VkPipelineLayout handle);
void VkRelease(VkDevice device, uint64_t parent, VkSemaphore handle);
void VkRelease(VkDevice device, uint64_t parent, VkFence handle);
void VkRelease(VkDevice device, uint64_t parent, VkCommandPool handle);
void VkRelease(VkDevice device, uint64_t parent, VkCommandBuffer handle);
void VkRelease(VkDevice device, uint64_t parent, VkQueryPool handle);
void VkRelease(VkDevice device, uint64_t parent, VkDescriptorPool handle);
void VkRelease(VkDevice device, uint64_t parent, VkDescriptorSetLayout handle);
void VkRelease(VkDevice device, uint64_t parent, VkDescriptorSet handle);
void VkRelease(VkDevice device, uint64_t parent, VkPipeline handle);
void VkRelease(VkDevice device, uint64_t parent, VkPipelineCache handle);

// T has to be a handle type with a VkRelease overload. The device, and the parent pool if there is
// one, must still exist when the owner lets go of its object.
template <class T>
class VkOwner {
public:
    VkOwner() = default;
    VkOwner(VkDevice device, T handle, uint64_t parent = 0) : m_device(device), m_handle(handle), m_parent(parent) {}
    VkOwner(VkOwner&& other) noexcept { Take(other); }
    VkOwner& operator=(VkOwner&& other) noexcept
    {
        // Without this test a self-move would destroy the object and then take over its dead
        // handle.
        if (this != &other) {
            // The object held so far is released first, with its own device and parent, before
            // Take overwrites all three.
            reset();
            Take(other);
        }
        return *this;
    }
    VkOwner(const VkOwner&) = delete;
    VkOwner& operator=(const VkOwner&) = delete;
    ~VkOwner() { reset(); }

    T get() const { return m_handle; }
    VkDevice device() const { return m_device; }
    explicit operator bool() const { return m_handle != VK_NULL_HANDLE; }

    // Gives the object up without destroying it.
    T release()
    {
        // The caller becomes responsible for destroying the object. The device and parent stay
        // recorded, but a null handle makes the destructor do nothing.
        T handle = m_handle;
        m_handle = VK_NULL_HANDLE;
        return handle;
    }
    void reset()
    {
        if (m_handle != VK_NULL_HANDLE)
            VkRelease(m_device, m_parent, m_handle);
        // Clearing the handle makes a second reset, or the destructor after a reset, harmless.
        m_handle = VK_NULL_HANDLE;
    }

private:
    void Take(VkOwner& other)
    {
        m_device = other.m_device;
        m_handle = other.m_handle;
        m_parent = other.m_parent;
        // The source must end up empty, or both owners would release the same object.
        other.m_handle = VK_NULL_HANDLE;
    }

    VkDevice m_device = VK_NULL_HANDLE;
    T m_handle = VK_NULL_HANDLE;
    // Passed through to VkRelease as it was given; 0 means no parent.
    uint64_t m_parent = 0;
};

} // namespace AppCore
