// Snapshot capture on the GPU and the PNG written from its read-back copy.
#include "app/ch_Snapshot.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "app/c_PipelineManager.h"
#include "core/system/LogManager.h"
#include "gpu/device/VulkanFormats.h"

#include <stb_image_write.h>
#include <vulkan/vulkan.hpp>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace AppCore {

namespace {

// Colour aspect, mip level 0, array layer 0: each barrier below covers exactly the part of an
// image that the blit and the copies touch.
const VkImageSubresourceRange kSnapshotColorRange{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

// Blocks until the last submission with this fence is done, so its command buffer and images may
// be reused. The reset is needed because vkQueueSubmit takes only an unsignalled fence.
void WaitAndReset(VkDevice device, VkFence fence)
{
    vk::Device d(device);
    if (d.waitForFences(vk::Fence(fence), VK_TRUE, UINT64_MAX) == vk::Result::eTimeout)
        throw std::runtime_error("Waiting for a fence takes too long!");
    d.resetFences(vk::Fence(fence));
}

} // namespace

// Must run before a capture: the capture methods return at once while base is null.
void ch_Snapshot::Init(VkPipelineBase& pipelineBase)
{
    base = &pipelineBase;
    // A command buffer is freed into the pool it came from, so it goes before the assignment below
    // destroys an old pool.
    commandBuffer.reset();
    // The reset flag lets begin() reuse the one command buffer for each snapshot without an
    // explicit reset.
    commandPool = base->CreateCommandPool(base->GetGraphicsQueue().Family, VK_COMMAND_POOL_CREATE_TRANSIENT_BIT |
                                                                              VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
    commandBuffer = std::move(base->AllocateCommandBuffers(commandPool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1).front());
    semaphore = base->CreateSemaphore(VK_SEMAPHORE_TYPE_BINARY, 0);
    // The first capture waits on this fence before anything was submitted with it, so it has to
    // start signalled or that wait would never end.
    fence = base->CreateFence(true);
}

// Only notes the request; a later capture call does the GPU work. The status runs 0 idle, 1
// requested, 2 submitted, 3 ready to save, and Save brings it back to 0. A request is refused in
// any state but 0, so the region and path of a snapshot under way are not overwritten.
bool ch_Snapshot::Set(unsigned left, unsigned top, unsigned right, unsigned bottom, const std::string& file)
{
    if (status != 0) {
        Report::Warning(PrintfText("Snapshot resources not available for: %s", file.c_str()));
        return false;
    }
    // Right and bottom are exclusive and must be greater than left and top, because the size is an
    // unsigned difference: (10, 20, 110, 70) gives 100 x 50 pixels.
    region[0] = left;
    region[1] = top;
    region[2] = right;
    region[3] = bottom;
    path = file;
    status = 1;
    return true;
}

// Not a plain getter: this call moves a submitted snapshot on, so it has to be polled before Save
// can succeed. It does not block; an unfinished fence leaves the status at 2.
int ch_Snapshot::GetStatus()
{
    if (status == 2 && base) {
        // The C entry point returns the raw result, so "not ready" can be told from a real failure
        // such as a lost device, which throws.
        const VkResult result = vk::defaultDispatchLoaderDynamic.vkGetFenceStatus(base->GetDevice(), fence.get());
        if (result == VK_SUCCESS)
            status = recorded ? 3 : 0; // nothing was copied: no file to write
        else if (result != VK_NOT_READY)
            vk::throwResultException(static_cast<vk::Result>(result), "vk::Device::getFenceStatus");
    }
    return status;
}

// Either semaphore may be null and is then left out. The fence is signalled even when no commands
// are submitted, which lets GetStatus leave state 2 after an aborted recording.
void ch_Snapshot::Submit(VkSemaphore wait, VkSemaphore signal)
{
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT;
    const VkCommandBuffer commands = commandBuffer.get();
    VkSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    info.waitSemaphoreCount = wait ? 1 : 0;
    info.pWaitSemaphores = wait ? &wait : nullptr;
    info.pWaitDstStageMask = wait ? &stage : nullptr;
    // Without a recorded copy the submission still passes the semaphores on.
    info.commandBufferCount = recorded ? 1 : 0;
    info.pCommandBuffers = recorded ? &commands : nullptr;
    info.signalSemaphoreCount = signal ? 1 : 0;
    info.pSignalSemaphores = signal ? &signal : nullptr;
    // Vulkan wants access to a queue serialised between threads; the lock is held until the
    // function returns, past the submit.
    std::unique_lock<std::mutex> lock = base->LockQueues();
    const VkResult result =
        vk::defaultDispatchLoaderDynamic.vkQueueSubmit(base->GetGraphicsQueue().Queue, 1, &info, fence.get());
    if (result != VK_SUCCESS)
        vk::throwResultException(static_cast<vk::Result>(result), "vk::Queue::submit");
}

// Copies the swapchain image between rendering and whatever waits for renderFinished. With no
// request pending it submits nothing, and then renderFinished is not signalled from here.
void ch_Snapshot::VulkanCapture(CurrentFrameData& frame)
{
    if (status != 1 || !base)
        return;
    WaitAndReset(base->GetDevice(), fence.get());
    // The image arrives in the present layout and is put back into it after the copy. A false
    // result still goes on to Submit, so the semaphore chain of the frame is not broken.
    recorded = BuildCommandBuffer(frame.swapChain->Images[frame.imageIndex], frame.swapChain->Format,
                                  VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    Submit(semaphore.get(), frame.resources->renderFinished.get());
    DebugTrace("Submitted snapshot");
    status = 2;
}

// The variant without a swapchain: no semaphores, the wait for the fence takes their place, and
// the copy is complete on return. The status still becomes 2, so GetStatus decides between 3 and 0
// as for a window.
void ch_Snapshot::VulkanCaptureOffscreen(CurrentFrameData& frame, VkImage image, VkFormat sourceFormat)
{
    if (status != 1 || !base)
        return;
    WaitAndReset(base->GetDevice(), fence.get());
    recorded = BuildCommandBuffer(image, sourceFormat, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    Submit(VK_NULL_HANDLE, VK_NULL_HANDLE);
    if (vk::Device(base->GetDevice()).waitForFences(vk::Fence(fence.get()), VK_TRUE, UINT64_MAX) == vk::Result::eTimeout)
        throw std::runtime_error("Waiting for a fence takes too long!");
    status = 2;
}

// Records source to readbackImage, by way of blitImage when the formats allow a blit. Returns
// false before anything is recorded when neither way works.
bool ch_Snapshot::BuildCommandBuffer(VkImage source, VkFormat sourceFormat, VkImageLayout sourceLayout)
{
    vk::PhysicalDevice gpu(base->GetPhysicalDevice());
    const auto sourceProps = gpu.getFormatProperties(static_cast<vk::Format>(sourceFormat));
    const auto rgbaProps = gpu.getFormatProperties(vk::Format::eR8G8B8A8Unorm);
    // A blit converts between formats, a copy moves raw bits. The features are those of optimal
    // tiling, which is why the blit goes to an optimal image first and not straight into the
    // linear one.
    const bool blit = (sourceProps.optimalTilingFeatures & vk::FormatFeatureFlagBits::eBlitSrc) &&
                      (rgbaProps.optimalTilingFeatures & vk::FormatFeatureFlagBits::eBlitDst);
    format = VK_FORMAT_R8G8B8A8_UNORM;
    if (!blit) {
        if (FormatCompatibilityClass(sourceFormat) != FormatCompatibilityClass(VK_FORMAT_R8G8B8A8_UNORM)) {
            Report::Warning(PrintfText("swapchain buffer format (%s) is not copy-compatible with selected format (%s).  Aborting snapshot.", vk::to_string(static_cast<vk::Format>(sourceFormat)).c_str(), vk::to_string(vk::Format::eR8G8B8A8Unorm).c_str()));
            return false;
        }
        // The copied texels keep the channel order of the source, so the images take its format
        // and ConvertToRGB sorts the channels out later.
        format = sourceFormat;
    }

    const uint32_t width = region[2] - region[0], height = region[3] - region[1];
    blitImage = base->CreateImage(width, height, format, VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, 0,
                                  0, 2, VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
    // Linear tiling and host-visible memory let Save read the texels through a mapped pointer;
    // coherent memory spares it an invalidate call.
    readbackImage = base->CreateImage(width, height, format, VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0, 2,
                                      VK_IMAGE_TILING_LINEAR, 1, VK_SAMPLE_COUNT_1_BIT);

    const VkCommandBuffer cb = commandBuffer.get();
    vk::CommandBuffer(cb).begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
    const VkPipelineStageFlags transfer = VK_PIPELINE_STAGE_TRANSFER_BIT;
    base->InsertImageMemoryBarrier(cb, source, kSnapshotColorRange, sourceLayout, VK_ACCESS_MEMORY_READ_BIT, transfer,
                                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, transfer);
    // The undefined old layout discards the previous content, which is fine because the copy fills
    // the whole image.
    base->InsertImageMemoryBarrier(cb, readbackImage.Image.get(), kSnapshotColorRange, VK_IMAGE_LAYOUT_UNDEFINED, 0, transfer,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, transfer);
    const VkImageSubresourceLayers layers{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    if (blit) {
        base->InsertImageMemoryBarrier(cb, blitImage.Image.get(), kSnapshotColorRange, VK_IMAGE_LAYOUT_UNDEFINED, 0, transfer,
                                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, transfer);
        VkImageBlit area{};
        area.srcSubresource = layers;
        area.srcOffsets[0] = {static_cast<int32_t>(region[0]), static_cast<int32_t>(region[1]), 0};
        area.srcOffsets[1] = {static_cast<int32_t>(region[2]), static_cast<int32_t>(region[3]), 1};
        area.dstSubresource = layers;
        // dstOffsets[0] stays zero from the initialisation. Source and target areas are the same
        // size, so nearest filtering takes each pixel unchanged.
        area.dstOffsets[1] = {static_cast<int32_t>(width), static_cast<int32_t>(height), 1};
        vk::defaultDispatchLoaderDynamic.vkCmdBlitImage(cb, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, blitImage.Image.get(),
                                                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &area, VK_FILTER_NEAREST);
        // Makes the blit's writes visible to the copy that reads them next.
        base->InsertImageMemoryBarrier(cb, blitImage.Image.get(), kSnapshotColorRange, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                       VK_ACCESS_TRANSFER_WRITE_BIT, transfer, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                       VK_ACCESS_TRANSFER_READ_BIT, transfer);
        VkImageCopy copy{};
        copy.srcSubresource = layers;
        copy.dstSubresource = layers;
        copy.extent = {width, height, 1};
        vk::defaultDispatchLoaderDynamic.vkCmdCopyImage(cb, blitImage.Image.get(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                        readbackImage.Image.get(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                                                        &copy);
    } else {
        VkImageCopy copy{};
        copy.srcSubresource = layers;
        copy.srcOffset = {static_cast<int32_t>(region[0]), static_cast<int32_t>(region[1]), 0};
        copy.dstSubresource = layers;
        copy.extent = {width, height, 1};
        vk::defaultDispatchLoaderDynamic.vkCmdCopyImage(cb, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                        readbackImage.Image.get(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                                                        &copy);
    }
    // The host may read a linear image's texels in the general layout, not in the transfer layout.
    base->InsertImageMemoryBarrier(cb, readbackImage.Image.get(), kSnapshotColorRange, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   VK_ACCESS_TRANSFER_WRITE_BIT, transfer, VK_IMAGE_LAYOUT_GENERAL, VK_ACCESS_MEMORY_READ_BIT,
                                   transfer);
    // Gives the source back in the layout it came in, as its next user expects.
    base->InsertImageMemoryBarrier(cb, source, kSnapshotColorRange, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT,
                                   transfer, sourceLayout, 0, transfer);
    vk::CommandBuffer(cb).end();
    return true;
}

// Writes tightly packed RGB, three bytes a pixel, so rgb must hold width * height * 3 bytes.
// Source rows are rowPitch apart, which can exceed width * 4: with width 100 and pitch 512, pixel
// 2 of row 1 is read at byte 520 and written at byte 306.
bool ch_Snapshot::ConvertToRGB(const unsigned char* texels, uint64_t rowPitch, uint32_t width, uint32_t height,
                               VkFormat texelFormat, unsigned char* rgb)
{
    if (texelFormat == VK_FORMAT_R8G8B8A8_UNORM) {
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t x = 0; x < width; ++x)
                std::memcpy(rgb + (uint64_t(r) * width + x) * 3, texels + r * rowPitch + 4ull * x, 3);
        return true;
    }
    // The loop below reads four bytes per texel, so other texel sizes are turned down.
    if (FormatCompatibilityClass(texelFormat) != FORMAT_CLASS_C32_BIT)
        return false;
    // Each component at the bit offset that the widths of those named before it add up to.
    uint32_t shift[3] = {0, 0, 0}, mask[3] = {0, 0, 0};
    const FORMAT_COMPONENT* components = FormatComponentInfo(texelFormat);
    uint32_t offset = 0;
    for (uint32_t c = 0; components && c < FormatComponentCount(texelFormat) && c < 4; ++c) {
        const uint32_t channel = components[c].Channel, bits = components[c].Bits;
        // Alpha gets no shift or mask but still advances the offset. The width limit keeps 1u <<
        // bits defined.
        if (channel >= FORMAT_CHANNEL_R && channel <= FORMAT_CHANNEL_B && bits < 32) {
            shift[channel - FORMAT_CHANNEL_R] = offset;
            mask[channel - FORMAT_CHANNEL_R] = (1u << bits) - 1;
        }
        offset += bits;
    }
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* t = texels + r * rowPitch + 4ull * x;
            // Built byte by byte, lowest first, whatever the host's byte order. For B8G8R8A8 the
            // bytes 10 20 30 FF (hex) give FF302010; red has shift 16 and mask FF, so 30 comes out
            // first.
            const uint32_t word = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
            unsigned char* out = rgb + (uint64_t(r) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<unsigned char>((word >> shift[c]) & mask[c]);
        }
    return true;
}

// Needs status 3, when the GPU has finished with both images. Once past that check, the snapshot
// is used up whether or not the file gets written.
bool ch_Snapshot::Save()
{
    if (status != 3 || !base)
        return false;
    const uint32_t width = region[2] - region[0], height = region[3] - region[1];
    const VkDevice device = base->GetDevice();
    const VkImageSubresource sub{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    VkSubresourceLayout layout{};
    // The driver chooses the row pitch of a linear image, so it has to be asked for.
    vk::defaultDispatchLoaderDynamic.vkGetImageSubresourceLayout(device, readbackImage.Image.get(), &sub, &layout);
    // Widened to 64 bits before multiplying, so a large region does not overflow the size.
    std::vector<unsigned char> rgb(uint64_t(width) * height * 3, 0);
    void* mapped = nullptr;
    bool converted = false;
    // A failed map leaves converted false, which ends in the error report below.
    if (vk::defaultDispatchLoaderDynamic.vkMapMemory(device, readbackImage.Memory.get(), layout.offset, layout.size, 0,
                                                     &mapped) == VK_SUCCESS) {
        converted = ConvertToRGB(static_cast<const unsigned char*>(mapped), layout.rowPitch, width, height, format, rgb.data());
        DebugTrace("arrayPitch: " + std::to_string(layout.arrayPitch) + ", depthPitch: " +
                   std::to_string(layout.depthPitch) + ", rowPitch: " + std::to_string(layout.rowPitch));
        vk::defaultDispatchLoaderDynamic.vkUnmapMemory(device, readbackImage.Memory.get());
    }
    // Only the memory is released here; the image handles stay until the next recording replaces
    // them.
    blitImage.Memory.reset();
    readbackImage.Memory.reset();
    // Set accepts a new request from here on, even if the write below fails.
    status = 0;
    // A file that could not be filled or written is reported, never claimed.
    const bool written = converted && stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 3,
                                                     rgb.data(), static_cast<int>(width * 3)) != 0;
    if (written)
        Report::Info(PrintfText("Snapshot saved: %s", path.c_str()));
    else
        Report::Error(PrintfText("Snapshot could not be written: %s", path.c_str()));
    return written;
}

} // namespace AppCore
