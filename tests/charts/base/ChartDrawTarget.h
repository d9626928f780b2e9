// An offscreen colour and depth target of kSide x kSide pixels for chart
// renderer tests: cleared to blue, drawn into, and read back texel by texel;
// and the fixture that starts a chart renderer on this machine's device.
#pragma once

#include "gpu/draw/c_VUI_PipelineBase.h"
#include "gpu/device/c_VkPipelineBase.h"
#include "app/c_LayoutManager.h"
#include "gpu/device/GpuTestDevice.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vulkan/vulkan.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace charts_test {

using AppCore::ch_Buffer;
using AppCore::ch_Image;
using AppCore::VkPipelineBase;
using AppCore::VUI_FrameData;
using AppCore::VUI_PipelineBase;
using AppCore::VkOwner;

// Gives tests a small image to draw into and a way to read the result on the CPU. A drawing test
// calls Begin, BeginPass, its own draw commands and Finish in that order, then Pixel; Clear and
// CopyOut split the same work so that drawing can happen elsewhere in between. These paths share
// one command buffer, one fence and one colour image, so a submission has to be complete before
// the next is recorded. The fixture further down supplies the device, the UI context and the
// renderer that the target refers to.
class DrawTarget {
public:
    static constexpr uint32_t kSide = 32;

    DrawTarget(VkPipelineBase& base, VUI_PipelineBase& renderer) : base(base), renderer(renderer)
    {
        format = base.GetSwapChain().Format;
        // One usage flag per step: transfer destination for the clear in Begin, attachment for the
        // draw, transfer source for RecordCopy.
        color = base.CreateImage(kSide, kSide, format,
                                 VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                     VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                                 VK_SAMPLE_COUNT_1_BIT);
        depth = base.CreateImage(kSide, kSide, VK_FORMAT_D16_UNORM, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_DEPTH_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                                 VK_SAMPLE_COUNT_1_BIT);
        // The depth image gets its attachment layout once, here. Begin moves only the colour
        // image, so without this barrier a pass would meet depth in an undefined layout.
        base.SetImageMemoryBarrier(depth.Image.get(), {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1}, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                   VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                                   VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
        // The reset flag is what allows cb.reset() to reuse the single command buffer for each
        // recording.
        pool = base.CreateCommandPool(base.GetGraphicsQueue().Family, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
        commands = std::move(base.AllocateCommandBuffers(pool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1).front());
        fence = base.CreateFence(true);
        // Host-visible memory can be mapped by Pixel; host-coherent memory spares the invalidate
        // before a read and, for the vertices, the flush after a write.
        readBack = base.CreateBuffer(kSide * kSide * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        // Holds 4096 / 4 = 1024 floats, the most that Begin may be given. Two triangles with three
        // floats per vertex take 18.
        vertices = base.CreateBuffer(4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    }

    // Records: clear the target to blue, then the draw inside the given pass.
    vk::CommandBuffer Begin(const std::vector<float>& vertexData)
    {
        void* mapped = vk::Device(base.GetDevice()).mapMemory(vertices.Memory.get(), 0, VK_WHOLE_SIZE);
        // Clear passes an empty vector, whose data() may be null, and memcpy must not get a null
        // pointer even for zero bytes.
        if (!vertexData.empty())
            std::memcpy(mapped, vertexData.data(), vertexData.size() * sizeof(float));
        vk::Device(base.GetDevice()).unmapMemory(vertices.Memory.get());

        vk::CommandBuffer cb(commands.get());
        // Vulkan forbids resetting a command buffer that the GPU is still running, so the previous
        // submission must have finished by now.
        cb.reset();
        cb.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // UNDEFINED accepts whatever layout the last call left, including the transfer source
        // layout after Finish. It discards the old texels, which the clear replaces anyway.
        base.InsertImageMemoryBarrier(cb, color.Image.get(), range, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                      VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                      VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        cb.clearColorImage(color.Image.get(), vk::ImageLayout::eTransferDstOptimal,
                           vk::ClearColorValue(std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}),
                           vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1));
        // Read access is included because a pass that loads or blends reads the attachment; the
        // cleared blue has to be visible to it.
        base.InsertImageMemoryBarrier(cb, color.Image.get(), range, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                      VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
                                      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        return cb;
    }

    // Sets up what a draw needs except the pipeline and push constants, which the caller adds. The
    // layout must be compatible with the pipeline bound later, or the descriptor set bound here
    // does not carry over.
    void BeginPass(vk::CommandBuffer cb, VkRenderPass pass, VkFramebuffer framebuffer, VkPipelineLayout layout,
                   const std::vector<VkClearValue>& clears)
    {
        VkRenderPassBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        begin.renderPass = pass;
        begin.framebuffer = framebuffer;
        begin.renderArea = {{0, 0}, {kSide, kSide}};
        // No clear values are needed for a pass that loads its attachments. A pass that clears
        // needs entries up to the highest attachment index it clears.
        begin.clearValueCount = static_cast<uint32_t>(clears.size());
        begin.pClearValues = clears.data();
        vk::defaultDispatchLoaderDynamic.vkCmdBeginRenderPass(cb, &begin, VK_SUBPASS_CONTENTS_INLINE);
        cb.setViewport(0, vk::Viewport(0, 0, float(kSide), float(kSide), 0, 1));
        cb.setScissor(0, vk::Rect2D({0, 0}, {kSide, kSide}));
        const VkDescriptorSet set = renderer.DescriptorSet.Sets[0].get();
        vk::defaultDispatchLoaderDynamic.vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                                                 layout, 0, 1, &set, 0, nullptr);
        cb.bindVertexBuffers(0, vk::Buffer(vertices.Buffer.get()), vk::DeviceSize(0));
    }

    // Ends the pass, copies the target out and runs the renderer's frame protocol.
    void Finish(vk::CommandBuffer cb)
    {
        // The pass has to end first, since an image copy is not allowed inside one. The target is
        // left in the transfer source layout, so Begin or Clear comes next, not CopyOut.
        cb.endRenderPass();
        RecordCopy(cb);
        Submit(cb);
    }

    // Clears the target to blue outside any pass and leaves it ready to draw into.
    void Clear()
    {
        vk::CommandBuffer cb = Begin({});
        Submit(cb);
    }

    // Copies the target into the read-back buffer and leaves it ready to draw into again.
    void CopyOut()
    {
        vk::CommandBuffer cb(commands.get());
        cb.reset();
        cb.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        RecordCopy(cb);
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // Unlike in Begin, the texels must survive here, so the old layout is named instead of
        // UNDEFINED.
        base.InsertImageMemoryBarrier(cb, color.Image.get(), range, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                      VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
                                      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        Submit(cb);
    }

    // The target, drawn into, copied to the read-back buffer.
    void RecordCopy(vk::CommandBuffer cb)
    {
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // The target must be in the colour attachment layout at this point: Begin sets it, and a
        // pass in between has to end in it.
        base.InsertImageMemoryBarrier(cb, color.Image.get(), range, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                      VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT,
                                      VK_PIPELINE_STAGE_TRANSFER_BIT);
        // Zero for row length and image height means tightly packed rows, which the offset in
        // Pixel relies on.
        cb.copyImageToBuffer(color.Image.get(), vk::ImageLayout::eTransferSrcOptimal, readBack.Buffer.get(),
                             vk::BufferImageCopy(0, 0, 0, vk::ImageSubresourceLayers(vk::ImageAspectFlagBits::eColor, 0, 0, 1),
                                                 {0, 0, 0}, {kSide, kSide, 1}));
    }

    // Runs the renderer's frame protocol on what cb recorded.
    void Submit(vk::CommandBuffer cb)
    {
        // The command buffer is still recording here, as nothing in this class calls end(); the
        // rest is left to FinishDraw.
        VUI_FrameData frame;
        frame.CommandBuffer = commands.get();
        frame.Fence = fence.get();
        renderer.FinishDraw(frame);
    }

    // The texel at (x, y) as 0xRRGGBB.
    uint32_t Pixel(uint32_t x, uint32_t y)
    {
        uint8_t p[4];
        void* mapped = vk::Device(base.GetDevice()).mapMemory(readBack.Memory.get(), 0, VK_WHOLE_SIZE);
        // Texel (16, 16) starts at byte (16 * 32 + 16) * 4 = 2112. Both coordinates must be below
        // kSide, and the copy must have completed, because nothing waits here.
        std::memcpy(p, static_cast<uint8_t*>(mapped) + (y * kSide + x) * 4, 4);
        vk::Device(base.GetDevice()).unmapMemory(readBack.Memory.get());
        // The format names channels in memory order, so a red texel in a B8G8R8A8 format is 0, 0,
        // 255, 255 and p[2] is red. Other formats are read as R, G, B, A.
        const bool bgra = format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB;
        const uint32_t r = bgra ? p[2] : p[0], b = bgra ? p[0] : p[2];
        return (r << 16) | (uint32_t(p[1]) << 8) | b;
    }

    VkPipelineBase& base;
    VUI_PipelineBase& renderer;
    VkFormat format;
    ch_Image color, depth;
    // Members are destroyed in reverse order, so the command buffer goes before its pool.
    VkOwner<VkCommandPool> pool;
    VkOwner<VkCommandBuffer> commands;
    VkOwner<VkFence> fence;
    ch_Buffer readBack, vertices;
};


// A Vulkan device with a UI context whose font atlas the chart renderer takes.
class ChartRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVO_START_GPU(device);
        base = device.base.get();
        context = ImGui::CreateContext();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels makes ImGui build the font atlas. The atlas keeps ownership of
        // them, so nothing is freed here.
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }

    void TearDown() override
    {
        // The renderer goes while the UI context and the device still exist; device is declared
        // first and therefore destroyed last.
        renderer.reset();
        if (context)
            ImGui::DestroyContext(context);
    }

    // Starts a renderer from a resource root; returns what it printed.
    std::string Start(const std::string& root)
    {
        // The root is joined directly to names such as Data/white_circle.png, so it must end in a
        // slash.
        renderer = std::make_unique<VUI_PipelineBase>(*base);
        // What the console says and, after it, the developer traces.
        tarvo::test::StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        AppCore::InitChartRenderer(*renderer, 2, root);
        const std::string traced = traces.Text();
        return out.Text() + traced;
    }

    tarvo::test::GpuTestDevice device;
    VkPipelineBase* base = nullptr;
    ImGuiContext* context = nullptr;
    std::unique_ptr<VUI_PipelineBase> renderer;
};

} // namespace charts_test
