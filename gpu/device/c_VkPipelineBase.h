// The device helpers every renderer and GPU computation uses: shader modules,
// buffers, images, samplers, render passes, synchronisation objects, command
// buffers, copies between host and GPU, and image layout barriers.
#pragma once

#include "gpu/device/c_VulkanBase.h"

#include <functional>
#include <memory>
#include <vector>

namespace AppCore {

// The Vulkan objects of one frame in flight. The frame loop derives its record
// from this and releases its objects in its destructor; VkPipelineBase deletes
// the records while the device still exists.
struct FrameResourcesData {
    virtual ~FrameResourcesData() = default;
};

// Runs the jobs on the worker pool (TPOOL) and waits for all of them, so none
// outlives what it works on; then rethrows the first failure.
void RunPoolJobs(const std::vector<std::function<void()>>& jobs);

class VkPipelineBase : public VulkanBase {
public:
    explicit VkPipelineBase(bool& readyToRender);
    ~VkPipelineBase() override;

    virtual bool InitPipelines(WindowParameters window);

    std::vector<std::unique_ptr<FrameResourcesData>> FrameResources;

    // Resources. Objects come back owned: dropping one releases it.
    VkOwner<VkShaderModule> CreateShaderModule(const char* path) const;
    ch_Buffer CreateBuffer(uint64_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                           VkBufferCreateFlags createFlags = 0, VkMemoryAllocateFlags allocateFlags = 0) const;
    // Consecutive buffers holding `size` bytes, each at most the largest piece
    // (0 = no own limit), the device's largest allocation and, for storage
    // buffers, the largest storage range.
    std::vector<ch_Buffer> CreateBufferGroup(uint64_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                                             VkBufferCreateFlags createFlags, VkMemoryAllocateFlags allocateFlags,
                                             uint64_t largest) const;
    // dimensions is 1, 2 or 3; an empty aspect makes no view.
    ch_Image CreateImage(uint32_t width, uint32_t height, VkFormat format, VkImageUsageFlags usage,
                         VkMemoryPropertyFlags properties, VkImageAspectFlags aspect, int dimensions, VkImageTiling tiling,
                         uint32_t mipLevels, VkSampleCountFlagBits samples) const;
    void ImplCreateImage(uint32_t width, uint32_t height, VkFormat format, VkImageUsageFlags usage, VkOwner<VkImage>& image,
                         int dimensions, VkImageTiling tiling, uint32_t mipLevels, VkSampleCountFlagBits samples) const;
    void ImplAllocateImageMemory(VkImage image, VkMemoryPropertyFlags properties, VkOwner<VkDeviceMemory>& memory) const;
    void ImplCreateImageView(VkImage image, VkFormat format, VkImageAspectFlags aspect, VkOwner<VkImageView>& view,
                             int dimensions, uint32_t mipLevels) const;
    VkOwner<VkSampler> CreateSampler(VkSamplerMipmapMode mipmapMode, VkSamplerAddressMode addressMode,
                                     uint32_t unnormalizedCoordinates) const;
    VkOwner<VkSampler> CreateSampler(VkSamplerCreateInfo info) const;
    VkOwner<VkRenderPass> CreateRenderPass(const std::vector<VkAttachmentDescription>& attachments,
                                           const std::vector<VkSubpassDescription>& subpasses,
                                           const std::vector<VkSubpassDependency>& dependencies) const;
    VkOwner<VkFramebuffer> CreateFramebuffer(const std::vector<VkImageView>& views, VkExtent2D extent, VkRenderPass pass) const;
    VkOwner<VkPipelineLayout> CreatePipelineLayout(const std::vector<VkDescriptorSetLayout>& layouts,
                                                   const std::vector<VkPushConstantRange>& ranges) const;
    VkOwner<VkSemaphore> CreateSemaphore(VkSemaphoreType type, uint64_t initialValue) const;
    VkOwner<VkFence> CreateFence(bool signaled) const;
    VkOwner<VkCommandPool> CreateCommandPool(uint32_t family, VkCommandPoolCreateFlags flags) const;
    std::vector<VkOwner<VkCommandBuffer>> AllocateCommandBuffers(VkCommandPool pool, VkCommandBufferLevel level, uint32_t count) const;
    VkOwner<VkQueryPool> CreateQueryPool(VkQueryType type, uint32_t count, VkQueryPipelineStatisticFlags statistics);
    void SignalSemaphore(const VkSemaphore* semaphore, uint64_t value);
    // VK_SUCCESS, or VK_TIMEOUT (returned, not thrown).
    VkResult WaitSemaphore(const VkSemaphore* semaphore, uint64_t value);
    uint64_t GetSemaphore(const VkSemaphore* semaphore);

    // Synchronous copies and barriers: each submits one command buffer and
    // waits until the GPU has finished it.
    void SetImageMemoryBarrier(VkImage image, VkImageSubresourceRange range, VkImageLayout oldLayout, VkAccessFlags srcAccess,
                               VkPipelineStageFlags srcStages, VkImageLayout newLayout, VkAccessFlags dstAccess,
                               VkPipelineStageFlags dstStages) const;
    void InsertImageMemoryBarrier(VkCommandBuffer commands, VkImage image, VkImageSubresourceRange range,
                                  VkImageLayout oldLayout, VkAccessFlags srcAccess, VkPipelineStageFlags srcStages,
                                  VkImageLayout newLayout, VkAccessFlags dstAccess, VkPipelineStageFlags dstStages) const;
    void CopyDataToImage(uint64_t count, const void* source, VkImage image, uint32_t width, uint32_t height,
                         VkImageSubresourceRange range, VkImageLayout oldLayout, VkAccessFlags srcAccess,
                         VkPipelineStageFlags srcStages, VkImageLayout newLayout, VkAccessFlags dstAccess,
                         VkPipelineStageFlags dstStages) const;
    // The same with the staging buffer's `count` bytes written by `write`
    // (given the mapped buffer), for texels made as they are copied rather
    // than from a whole copy of them.
    void WriteDataToImage(uint64_t count, const std::function<void(void* staging)>& write, VkImage image,
                          uint32_t width, uint32_t height, VkImageSubresourceRange range, VkImageLayout oldLayout,
                          VkAccessFlags srcAccess, VkPipelineStageFlags srcStages, VkImageLayout newLayout,
                          VkAccessFlags dstAccess, VkPipelineStageFlags dstStages) const;
    void CopyDataToBuffer(QueueParameters queue, uint64_t count, const void* source, VkBuffer destination, uint64_t offset) const;
    void CopyStagingBufferToDevice(QueueParameters queue, std::vector<ch_StagingBuffer*> staging,
                                   std::vector<ch_Buffer*> destinations) const;
    void CopyDataFromBuffer(QueueParameters queue, uint64_t count, void* destination, VkBuffer source, uint64_t offset) const;

    // Copies through a mapping of a host-visible buffer; no queue is used. The
    // threaded forms split the copy over `threads` jobs of the worker pool.
    void DirectCopyDataToBuffer(uint64_t count, const void* source, const ch_Buffer& buffer, uint64_t offset) const;
    void ThreadedCopyDataToBuffer(uint64_t count, const void* source, const ch_Buffer& buffer, uint64_t offset, int threads) const;
    void ThreadedCopyDataFromBuffer(uint64_t count, void* destination, const ch_Buffer& buffer, uint64_t offset, int threads) const;
    // Writes count / 4 floats converted from the first doubles of source.
    void ThreadedCopyDoubleDataToFloatBuffer(uint64_t count, const double* source, const ch_Buffer& buffer, uint64_t offset,
                                             int threads) const;

    // Memory types (in index order) allowed by typeBits whose flags hold every
    // requested property.
    static std::vector<uint32_t> QualifyingMemoryTypes(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits,
                                                       VkMemoryPropertyFlags properties);

private:
    // Records into a fresh command buffer for the queue, submits it and waits.
    void SubmitOnce(const QueueParameters& queue, const std::function<void(VkCommandBuffer)>& record) const;
    uint64_t AtomSize() const;
};

} // namespace AppCore
