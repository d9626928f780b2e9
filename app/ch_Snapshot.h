// One snapshot slot: copies a rectangle of a presented frame on the GPU and
// writes it to a PNG file at the start of a later frame.
#pragma once

#include "gpu/device/ch_VulkanTools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AppCore {

class VkPipelineBase;
struct CurrentFrameData;

class ch_Snapshot {
public:
    // Command pool, command buffer, semaphore and (signalled) fence on the
    // device of base.
    void Init(VkPipelineBase& base);

    // Accepts a request while idle; otherwise prints "Snapshot resources not
    // available for: " and the path and returns false.
    bool Set(unsigned left, unsigned top, unsigned right, unsigned bottom, const std::string& path);
    // 0 idle, 1 requested, 2 copy submitted, 3 copy finished (asks the fence while 2).
    int GetStatus();
    // Copies the frame's swap-chain image (in present layout) behind the
    // frame's work: waits on `semaphore`, signals the frame's renderFinished.
    void VulkanCapture(CurrentFrameData& frame);
    // Copies an image in colour-attachment layout and waits for the copy.
    void VulkanCaptureOffscreen(CurrentFrameData& frame, VkImage image, VkFormat format);
    // Records the copy; false (and nothing recorded) when the source can be
    // neither blitted nor copied into an RGBA8 image.
    bool BuildCommandBuffer(VkImage source, VkFormat sourceFormat, VkImageLayout sourceLayout);
    // Writes the PNG once the copy is finished; false when it was not written.
    bool Save();
    std::vector<unsigned char> WindowsCaptureToBufferJPG(unsigned x, unsigned y, unsigned width, unsigned height)
    {
        return {};
    }

    // Rows of 32-bit texels of `format` (R8G8B8A8 or another 32-bit class
    // format) to tightly packed 8-bit RGB; false for any other format.
    static bool ConvertToRGB(const unsigned char* texels, uint64_t rowPitch, uint32_t width, uint32_t height,
                             VkFormat format, unsigned char* rgb);

    VkSemaphore Semaphore() const { return semaphore.get(); }
    const std::string& Path() const { return path; }

    int32_t status = 0;
    ch_Image blitImage;
    ch_Image readbackImage;
    VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
    VkOwner<VkSemaphore> semaphore;
    VkOwner<VkFence> fence;
    VkOwner<VkCommandPool> commandPool;
    VkOwner<VkCommandBuffer> commandBuffer;
    uint32_t region[4] = {0, 0, 0, 0};
    std::string path;

private:
    void Submit(VkSemaphore wait, VkSemaphore signal);
    VkPipelineBase* base = nullptr;
    // A copy was recorded for the current request.
    bool recorded = false;
};

} // namespace AppCore
