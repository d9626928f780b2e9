// The chart renderer on this machine's Vulkan device (lavapipe under Xvfb):
// start-up with every resource, the resident textures, the multisampled
// attachments, a second pipeline table, the empty submission that only
// signals, and pixels drawn through both render passes.
#include "gpu/c_VUI_PipelineBase.h"

#include "app/c_LayoutManager.h"
#include "gpu/GpuTestDevice.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <vulkan/vulkan.hpp>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

using namespace AppCore;
using tarvo::test::StdoutCapture;

namespace {

// Starts the chart renderer on a real device and checks both the objects it makes and the pixels
// it draws. Each test calls Start with a resource root, which must end in a slash because file
// names are appended to it directly. For drawing, DrawTarget owns an offscreen image: Begin
// uploads vertices and clears the image, BeginPass opens a pass, the test binds a pipeline and
// draws, Finish copies the image out, and Pixel then reads the copy. The renderer borrows the
// device, so it has to go first.
const std::string kBuiltRoot = std::string(TARVO_BINARY_DIR) + "/";

class ChartRendererDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVO_START_GPU(device);
        base = device.base.get();
        // The font atlas comes from the current UI context.
        context = ImGui::CreateContext();
        // Asking for the pixels makes ImGui build the atlas. The pixels belong to the atlas and
        // must not be freed here.
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }

    void TearDown() override
    {
        // The renderer owns Vulkan objects, so it is released while the device still exists. The
        // context is null if SetUp stopped before creating it.
        renderer.reset();
        if (context)
            ImGui::DestroyContext(context);
    }

    // Starts a renderer from a resource root; returns what it printed.
    std::string Start(const std::string& root)
    {
        // A second call would replace the renderer of the first. The capture starts after
        // construction, so the returned text covers initialisation alone.
        renderer = std::make_unique<VUI_PipelineBase>(*base);
        StdoutCapture out;
        InitChartRenderer(*renderer, 2, root);
        return out.Text();
    }

    // Declared first and therefore destroyed last, after everything that was made from it.
    tarvo::test::GpuTestDevice device;
    VkPipelineBase* base = nullptr;
    ImGuiContext* context = nullptr;
    std::unique_ptr<VUI_PipelineBase> renderer;
};

TEST_F(ChartRendererDevice, InitMakesEveryResource)
{
    const std::string printed = Start(kBuiltRoot);
    EXPECT_NE(printed.find("--- VUI_PipelineBase::Init     Chart renderer ready: 17 + 7 pipelines"), std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("Could not"), std::string::npos) << printed;
    ASSERT_TRUE(renderer->Ready()) << printed;

    // Equal layouts before and after the pass let it draw over an image that is already a colour
    // attachment and leave it usable as one.
    EXPECT_EQ(renderer->ColorInitialLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(renderer->ColorFinalLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_TRUE(renderer->UniformBuffer.Buffer && renderer->UniformBuffer.Memory);
    EXPECT_EQ(renderer->UniformBuffer.Size, 136u);
    EXPECT_EQ(renderer->DescriptorSet.Sets.size(), 1u);
    EXPECT_EQ(renderer->DescriptorSet.Layouts.size(), 1u);
    EXPECT_TRUE(renderer->DescriptorSet.Sets[0]);
    EXPECT_TRUE(renderer->RenderPass && renderer->RenderPassMSAA);
    EXPECT_TRUE(renderer->PipelineLayout2D && renderer->PipelineLayout3D && renderer->PipelineLayoutGeo2D);
    EXPECT_EQ(renderer->Pipelines.size(), 17u);
    EXPECT_EQ(renderer->PipelinesMSAA.size(), 7u);
    // The multisampled table has entries for the map types only and starts at the first of them,
    // so a type's index there is not its enum value.
    EXPECT_TRUE(renderer->HasPipeline(VUI_PipelineBase::VUI_GEO2D_POLYGON, true)) << "MSAA entry 0 is the polygon";
    EXPECT_TRUE(renderer->HasPipeline(VUI_PipelineBase::VUI_GEO2D_COORD_BUBBLE, true)) << "MSAA entry 6 the bubble";
    EXPECT_FALSE(renderer->HasPipeline(VUI_PipelineBase::VUI_LABEL_2D, true)) << "only map types are multisampled";

    // Binding counts from this device's limits: lavapipe's samplers leave
    // fewer marker sheets than the 50 of a large device.
    const VkPhysicalDeviceLimits& limits = base->GetPhysicalDeviceLimits();
    const auto counts = VUI_PipelineBase::DescriptorCountsFor(limits);
    EXPECT_EQ(renderer->MarkerTextureSlots, counts.MarkerSheets);
    EXPECT_EQ(renderer->LayerBufferSlots, counts.LayerBuffers);
    // Besides the marker sheets, five samplers must fit within the stage limit: with a limit of
    // 16, at most 11 marker slots are allowed.
    EXPECT_LE(renderer->MarkerTextureSlots + 5, limits.maxPerStageDescriptorSamplers);
    EXPECT_GT(renderer->MarkerTextureSlots, 0u);
    // Tied to the driver, so the test also holds on a device whose limits allow the full 50.
    if (base->GetPhysicalDeviceDriverID() == VK_DRIVER_ID_MESA_LLVMPIPE) {
        EXPECT_LT(renderer->MarkerTextureSlots, 50u) << "lavapipe's limits give fewer than 50";
    }
    std::printf("maxPerStageDescriptorSamplers %u: %u marker slots, %u layer buffers, MSAA %u\n",
                limits.maxPerStageDescriptorSamplers, renderer->MarkerTextureSlots, renderer->LayerBufferSlots,
                static_cast<uint32_t>(base->GetVulkanParameters().SampleCount));

    // Resident textures: three 64 x 64 shapes, the 64 x 64 white circle.
    ASSERT_EQ(renderer->ResidentTextures.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(renderer->ResidentTextures[i].Image && renderer->ResidentTextures[i].View &&
                    renderer->ResidentTextures[i].Sampler && renderer->ResidentTextures[i].Memory)
            << i;
        EXPECT_EQ(renderer->ResidentTextureSizes[i].width, 64u) << i;
        EXPECT_EQ(renderer->ResidentTextureSizes[i].height, 64u) << i;
    }
    EXPECT_TRUE(renderer->FontTexture.View && renderer->FontTexture.Sampler);

    // The uniform block goes through the graphics queue.
    VUI_PipelineBase::ChartingData_UBO data;
    // Nothing is read back here; the upload just has to run. The drawing test uses the block for
    // real.
    data.ViewportSize = {1600.0f, 1200.0f};
    renderer->UpdateUniformBuffer(data);
}

TEST_F(ChartRendererDevice, WithoutItsFilesTheRendererSaysWhyAndMakesNoPipeline)
{
    // The scratch folder holds none of the renderer's files, so both the image and the shaders are
    // missing.
    const std::string root = tarvo::test::ScratchDir("chart_root").string() + "/";
    const std::string printed = Start(root);
    EXPECT_NE(printed.find("Could not open image file " + root + "Data/white_circle.png\n"), std::string::npos)
        << printed;
    // The circle is the last of the four resident textures, so the count must be right before
    // index 3 is read.
    ASSERT_EQ(renderer->ResidentTextureSizes.size(), 4u);
    EXPECT_EQ(renderer->ResidentTextureSizes[3].width, 1u) << "a missing white circle is one white texel";
    EXPECT_EQ(renderer->ResidentTextureSizes[3].height, 1u);
    EXPECT_TRUE(renderer->ResidentTextures[3].View);

    EXPECT_FALSE(renderer->Ready()) << "charts show their placeholder";
    // Goes through the whole single-sample table: missing shaders leave no type with a pipeline,
    // not just those whose own file failed.
    for (uint32_t t = 0; t < VUI_PipelineBase::PipelineCount; ++t)
        EXPECT_FALSE(renderer->HasPipeline(static_cast<VUI_PipelineBase::VUI_PIPELINE_TYPE>(t), false)) << t;
    EXPECT_EQ(renderer->MissingShaders.size(), 30u) << "every shader file of the table, each named once";
    size_t lines = 0;
    // The step past each hit keeps the search from finding the same place again; npos ends it.
    for (size_t at = 0; (at = printed.find("Chart shaders could not be loaded", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 1u) << "one log line says why: " << printed;
    EXPECT_EQ(printed.find("Chart renderer ready"), std::string::npos);
    // The rest of the renderer still exists.
    EXPECT_TRUE(renderer->RenderPass && renderer->DescriptorSet.Sets[0] && renderer->PipelineLayoutGeo2D);
}

TEST_F(ChartRendererDevice, ASecondTableReplacesAllPipelines)
{
    Start(kBuiltRoot);
    ASSERT_TRUE(renderer->Ready());
    // Plain handle values, kept only for comparison. The pipelines behind them are gone after the
    // second table is made, so they must not be used for drawing.
    std::vector<VkPipeline> before;
    for (const auto& p : renderer->Pipelines)
        before.push_back(p.get());
    for (const auto& p : renderer->PipelinesMSAA)
        before.push_back(p.get());
    renderer->CreateGraphicsPipelines();
    ASSERT_TRUE(renderer->Ready());
    ASSERT_EQ(renderer->Pipelines.size() + renderer->PipelinesMSAA.size(), 24u);
    // Compared index by index, not as two sets: a driver may hand out the value of a destroyed
    // pipeline again, so new entry 1 could equal old entry 0, but not old entry 1, which still
    // existed.
    std::vector<VkPipeline> after;
    for (const auto& p : renderer->Pipelines)
        after.push_back(p.get());
    for (const auto& p : renderer->PipelinesMSAA)
        after.push_back(p.get());
    // Each new pipeline is made while the one it replaces still exists.
    for (size_t i = 0; i < 24; ++i)
        EXPECT_NE(after[i], before[i]) << i;
    // A set drops duplicates, so 24 entries mean that no two of the new pipelines share a handle.
    EXPECT_EQ(std::set<VkPipeline>(after.begin(), after.end()).size(), 24u);
}

TEST_F(ChartRendererDevice, MultisampledImagesFollowTheExtent)
{
    Start(kBuiltRoot);
    // The format is the real swap chain's, while the extent is made up, so sizes can change
    // without a window being resized.
    SwapChainParameters swapChain;
    swapChain.Format = base->GetSwapChain().Format;
    swapChain.Extent = {64, 48};
    renderer->CreateMSAAResources(swapChain);
    // The counter tells new images from reused ones, which a handle alone cannot do, since a freed
    // value may come back.
    EXPECT_EQ(renderer->MSAAImagesMade, 1u);
    const VkImage first = renderer->MSAAColorImage.Image.get();
    EXPECT_TRUE(first && renderer->MSAAColorImage.View && renderer->MSAADepthImage.Image && renderer->MSAADepthImage.View);
    renderer->CreateMSAAResources(swapChain);
    EXPECT_EQ(renderer->MSAAImagesMade, 1u) << "same extent: made once";
    EXPECT_EQ(renderer->MSAAColorImage.Image.get(), first);

    // Only the width changes; a difference in one direction is enough to make new images.
    swapChain.Extent = {80, 48};
    renderer->CreateMSAAResources(swapChain);
    EXPECT_EQ(renderer->MSAAImagesMade, 2u) << "after a resize";
    EXPECT_EQ(renderer->MSAAExtent.width, 80u);
    EXPECT_EQ(renderer->MSAAExtent.height, 48u);

    renderer->ReleaseMSAAResources();
    EXPECT_FALSE(renderer->MSAAColorImage.Image || renderer->MSAADepthImage.Memory);
    // The remembered extent is cleared with the images. If it stayed at 80 x 48, the next call
    // would look like a repeat and make nothing.
    EXPECT_EQ(renderer->MSAAExtent.width, 0u);
    renderer->CreateMSAAResources(swapChain);
    EXPECT_EQ(renderer->MSAAImagesMade, 3u) << "after a release, again at the same size";
    EXPECT_TRUE(renderer->MSAAColorImage.View);
}

TEST_F(ChartRendererDevice, AnEmptySubmissionOnlySignals)
{
    Start(kBuiltRoot);
    const VkDevice dev = base->GetDevice();
    // Created unsignalled, as a submission requires, so a completed wait proves that the
    // submission signalled it.
    VkOwner<VkFence> fence = base->CreateFence(false);
    VkOwner<VkSemaphore> semaphore = base->CreateSemaphore(VK_SEMAPHORE_TYPE_BINARY, 0);
    VUI_FrameData frame;
    frame.Fence = fence.get();
    frame.Signal = semaphore.get();
    // With a null command buffer there is no work to run, but the fence and the semaphore must
    // still be signalled for whoever waits on them.
    renderer->SubmitCommandBuffer(frame, VK_NULL_HANDLE);
    renderer->WaitForFence(frame.Fence);

    // The semaphore was signalled: a batch that waits on it completes.
    VkOwner<VkFence> second = base->CreateFence(false);
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    const VkSemaphore wait = semaphore.get();
    VkSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &wait;
    info.pWaitDstStageMask = &stage;
    const VkFence secondFence = second.get();
    // This batch has no commands either. It finishes only if the semaphore was signalled, and the
    // wait uses up that signal, as is the rule for binary semaphores.
    ASSERT_EQ(vk::defaultDispatchLoaderDynamic.vkQueueSubmit(base->GetGraphicsQueue().Queue, 1, &info, secondFence),
              VK_SUCCESS);
    // The timeout is in nanoseconds, so a missing signal fails the test after five seconds instead
    // of hanging it.
    EXPECT_EQ(vk::defaultDispatchLoaderDynamic.vkWaitForFences(dev, 1, &secondFence, VK_TRUE, 5'000'000'000ull),
              VK_SUCCESS);

    // Without a semaphore the fence alone is signalled.
    ASSERT_EQ(vk::defaultDispatchLoaderDynamic.vkResetFences(dev, 1, &frame.Fence), VK_SUCCESS);
    frame.Signal = VK_NULL_HANDLE;
    renderer->SubmitCommandBuffer(frame, VK_NULL_HANDLE);
    EXPECT_EQ(vk::defaultDispatchLoaderDynamic.vkWaitForFences(dev, 1, &frame.Fence, VK_TRUE, 5'000'000'000ull),
              VK_SUCCESS);
}

// An offscreen target of the swap chain's format, recorded into with the
// renderer's passes and read back.
class DrawTarget {
public:
    static constexpr uint32_t kSide = 32;

    DrawTarget(VkPipelineBase& base, VUI_PipelineBase& renderer) : base(base), renderer(renderer)
    {
        format = base.GetSwapChain().Format;
        // Three uses in one draw: Begin clears the image as a transfer destination, the pass
        // renders to it as an attachment, and Finish copies from it as a transfer source.
        color = base.CreateImage(kSide, kSide, format,
                                 VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                     VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                                 VK_SAMPLE_COUNT_1_BIT);
        depth = base.CreateImage(kSide, kSide, VK_FORMAT_D16_UNORM, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_DEPTH_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                                 VK_SAMPLE_COUNT_1_BIT);
        // Done once here, because Begin moves only the colour image between layouts, and a pass
        // needs its depth image in the attachment layout.
        base.SetImageMemoryBarrier(depth.Image.get(), {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1}, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                   VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                                   VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
        // The reset flag lets Begin reset and record the same command buffer again for a second
        // draw.
        pool = base.CreateCommandPool(base.GetGraphicsQueue().Family, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
        commands = std::move(base.AllocateCommandBuffers(pool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1).front());
        // Created signalled, because no earlier submission exists that could signal it before the
        // first frame.
        fence = base.CreateFence(true);
        // Four bytes per texel make 32 * 32 * 4 = 4096 bytes. Coherent memory needs no explicit
        // flush or invalidate around the mappings below.
        readBack = base.CreateBuffer(kSide * kSide * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        // Room for 1024 floats. Begin copies without checking the size, so callers must stay
        // within that; the larger square here needs 18.
        vertices = base.CreateBuffer(4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    }

    // Records: clear the target to blue, then the draw inside the given pass.
    vk::CommandBuffer Begin(const std::vector<float>& vertexData)
    {
        // The vertices and the command buffer are reused, so the previous draw must have finished
        // on the GPU before Begin is called again.
        void* mapped = vk::Device(base.GetDevice()).mapMemory(vertices.Memory.get(), 0, VK_WHOLE_SIZE);
        std::memcpy(mapped, vertexData.data(), vertexData.size() * sizeof(float));
        vk::Device(base.GetDevice()).unmapMemory(vertices.Memory.get());

        vk::CommandBuffer cb(commands.get());
        cb.reset();
        cb.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // Starting from the undefined layout discards the old content. That is fine before a full
        // clear, and it lets Begin work whatever layout the last draw left behind.
        base.InsertImageMemoryBarrier(cb, color.Image.get(), range, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                                      VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                      VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        // Recorded before the pass, since this kind of clear is not allowed inside one. Blue then
        // marks the texels that a loading pass did not touch.
        cb.clearColorImage(color.Image.get(), vk::ImageLayout::eTransferDstOptimal,
                           vk::ClearColorValue(std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}),
                           vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1));
        // Brings the image to the layout the pass expects. Read access is included because the
        // single-sample pass loads the cleared content.
        base.InsertImageMemoryBarrier(cb, color.Image.get(), range, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                      VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
                                      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        return cb;
    }

    // Opens the pass and sets what both draws share; the caller still binds the pipeline and
    // pushes its constants. The layout must match that pipeline's, or the descriptor set bound
    // here does not apply to it. An empty clears list suits a pass that loads its attachments.
    void BeginPass(vk::CommandBuffer cb, VkRenderPass pass, VkFramebuffer framebuffer, VkPipelineLayout layout,
                   const std::vector<VkClearValue>& clears)
    {
        VkRenderPassBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        begin.renderPass = pass;
        begin.framebuffer = framebuffer;
        begin.renderArea = {{0, 0}, {kSide, kSide}};
        begin.clearValueCount = static_cast<uint32_t>(clears.size());
        begin.pClearValues = clears.data();
        vk::defaultDispatchLoaderDynamic.vkCmdBeginRenderPass(cb, &begin, VK_SUBPASS_CONTENTS_INLINE);
        // Viewport and scissor cover the whole target, so positions in the tests can be read as
        // texels of the result.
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
        // The pass must end first, because a copy cannot be recorded inside it. The barrier then
        // makes the finished colour writes visible to the copy.
        cb.endRenderPass();
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        base.InsertImageMemoryBarrier(cb, color.Image.get(), range, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                      VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT,
                                      VK_PIPELINE_STAGE_TRANSFER_BIT);
        // A row length and image height of zero mean tightly packed rows, which the offset in
        // Pixel depends on.
        cb.copyImageToBuffer(color.Image.get(), vk::ImageLayout::eTransferSrcOptimal, readBack.Buffer.get(),
                             vk::BufferImageCopy(0, 0, 0, vk::ImageSubresourceLayers(vk::ImageAspectFlagBits::eColor, 0, 0, 1),
                                                 {0, 0, 0}, {kSide, kSide, 1}));
        // The command buffer is handed over still recording. Pixel may be called as soon as
        // FinishDraw returns, so the copy has to be complete by then.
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
        // Rows are 32 texels long, so (16, 16) is texel 528 and starts at byte 2112.
        std::memcpy(p, static_cast<uint8_t*>(mapped) + (y * kSide + x) * 4, 4);
        vk::Device(base.GetDevice()).unmapMemory(readBack.Memory.get());
        // Swap chain formats differ in byte order. Opaque red is stored as 00 00 FF FF in BGRA,
        // and taking red from the third byte gives 0xFF0000. The tests use only channel values 0
        // and 1, which are the same bytes in UNORM and SRGB formats.
        const bool bgra = format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB;
        const uint32_t r = bgra ? p[2] : p[0], b = bgra ? p[0] : p[2];
        return (r << 16) | (uint32_t(p[1]) << 8) | b;
    }

    VkPipelineBase& base;
    VUI_PipelineBase& renderer;
    VkFormat format;
    ch_Image color, depth;
    // The pool stands before its command buffer, so that the buffer is freed first when the
    // members are destroyed in reverse order.
    VkOwner<VkCommandPool> pool;
    VkOwner<VkCommandBuffer> commands;
    VkOwner<VkFence> fence;
    ch_Buffer readBack, vertices;
};

// A square from (8, 8) to (24, 24) in UI units as two triangles of x, y, extra floats.
std::vector<float> Square(int extra)
{
    // The triangles share the diagonal from (8, 8) to (24, 24). With extra 0 a vertex is two
    // floats, with extra 1 three; this has to match the vertex layout of the pipeline in use.
    const float corners[6][2] = {{8, 8}, {24, 8}, {24, 24}, {8, 8}, {24, 24}, {8, 24}};
    std::vector<float> out;
    for (const auto& c : corners) {
        out.push_back(c[0]);
        out.push_back(c[1]);
        for (int i = 0; i < extra; ++i)
            out.push_back(0.0f);
    }
    return out;
}

TEST_F(ChartRendererDevice, DrawsThroughBothPasses)
{
    Start(kBuiltRoot);
    ASSERT_TRUE(renderer->Ready());
    // Data space is window space here; UI units are pixels.
    VUI_PipelineBase::ChartingData_UBO ubo;
    ubo.ViewportSize = {1600.0f, 1200.0f};
    renderer->UpdateUniformBuffer(ubo);
    const float side = float(DrawTarget::kSide);
    DrawTarget target(*base, *renderer);

    // Single-sample: a red 2-D fill over the loaded (blue) content.
    {
        // The views stand in the attachment order of the pass, colour and then depth. The
        // framebuffer lives to the end of the block and so outlasts the submitted work.
        const VkOwner<VkFramebuffer> framebuffer = base->CreateFramebuffer(
            {target.color.View.get(), target.depth.View.get()}, {DrawTarget::kSide, DrawTarget::kSide},
            renderer->RenderPass.get());
        vk::CommandBuffer cb = target.Begin(Square(0));
        target.BeginPass(cb, renderer->RenderPass.get(), framebuffer.get(), renderer->PipelineLayout2D.get(), {});
        cb.bindPipeline(vk::PipelineBindPoint::eGraphics, renderer->Pipelines[VUI_PipelineBase::VUI_FILL_RECT_2D].get());
        VUI_PipelineBase::PushConstants2D push;
        // Clip space is 2 wide, so one pixel of a 32 pixel target is 2 / 32 = 0.0625. The 16 pixel
        // square covers 1.0 of it, half the target.
        push.ScreenScale = {2.0f / side, 2.0f / side};
        push.Color = {1.0f, 0.0f, 0.0f, 1.0f};
        vk::defaultDispatchLoaderDynamic.vkCmdPushConstants(cb, renderer->PipelineLayout2D.get(), VK_SHADER_STAGE_VERTEX_BIT,
                                                            0, sizeof push, &push);
        cb.draw(6, 1, 0, 0);
        target.Finish(cb);
        EXPECT_EQ(target.Pixel(16, 16), 0xFF0000u) << "inside the fill";
        // Two points outside the square, near the corner and to the right of x = 24, show that the
        // pass loads the image and the fill keeps to its edges.
        EXPECT_EQ(target.Pixel(2, 2), 0x0000FFu) << "the pane content before the chart stays";
        EXPECT_EQ(target.Pixel(28, 16), 0x0000FFu);
    }

    // Multisampled: the map polygon in its layer colour over a green clear,
    // resolved into the target.
    {
        SwapChainParameters swapChain;
        swapChain.Format = target.format;
        swapChain.Extent = {DrawTarget::kSide, DrawTarget::kSide};
        // The attachments of one framebuffer should agree in size, so the multisampled images are
        // made at the target's 32 x 32.
        renderer->CreateMSAAResources(swapChain);
        // A third view is added here: drawing goes to the multisampled colour image, and the pass
        // resolves it into the target at the end.
        const VkOwner<VkFramebuffer> framebuffer = base->CreateFramebuffer(
            {renderer->MSAAColorImage.View.get(), renderer->MSAADepthImage.View.get(), target.color.View.get()},
            swapChain.Extent, renderer->RenderPassMSAA.get());
        vk::CommandBuffer cb = target.Begin(Square(1));
        // One value each for multisampled colour and depth; the resolve attachment is not cleared.
        // A depth of 1.0 is the far end, so the polygon is not hidden by it.
        VkClearValue clears[2]{};
        clears[0].color = {{0.0f, 1.0f, 0.0f, 1.0f}};
        clears[1].depthStencil = {1.0f, 0};
        target.BeginPass(cb, renderer->RenderPassMSAA.get(), framebuffer.get(), renderer->PipelineLayoutGeo2D.get(),
                         {clears[0], clears[1]});
        // The enum value counts all pipeline types, while this table starts at FirstMSAAType, so
        // the difference is the index.
        cb.bindPipeline(vk::PipelineBindPoint::eGraphics,
                        renderer->PipelinesMSAA[VUI_PipelineBase::VUI_GEO2D_POLYGON - VUI_PipelineBase::FirstMSAAType].get());
        VUI_PipelineBase::PushConstantsGeo2D push;
        push.ScreenScale = {2.0f / side, 2.0f / side};
        push.Parameters[12] = 1.0f; // layer colour red, alpha 1
        push.Parameters[15] = 1.0f;
        vk::defaultDispatchLoaderDynamic.vkCmdPushConstants(cb, renderer->PipelineLayoutGeo2D.get(),
                                                            VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof push, &push);
        cb.draw(6, 1, 0, 0);
        target.Finish(cb);
        EXPECT_EQ(target.Pixel(16, 16), 0xFF0000u) << "inside the polygon";
        // The same texel stayed blue in the first block. Here the resolve writes the whole area,
        // so the green clear replaces the blue from Begin.
        EXPECT_EQ(target.Pixel(2, 2), 0x00FF00u) << "the multisampled pass clears its area";
    }
}

} // namespace
