// The chart renderer on this machine's Vulkan device (lavapipe under Xvfb):
// start-up with every resource, the resident textures, the multisampled
// attachments, a second pipeline table, the empty submission that only
// signals, and pixels drawn through both render passes.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include "app/c_LayoutManager.h"
#include "charts/base/ChartDrawTarget.h"
#include "gpu/device/GpuTestDevice.h"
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
using charts_test::DrawTarget;

namespace {

// Runs the renderer on a real Vulkan device and checks both its state and its pixels. Each test
// gets its own fixture and calls Start, one of them with an empty directory to see the failure
// path and the others with the built resource root. After a call the tests read the renderer's
// public members and counters, such as PipelinesMade or UploadedBytes, and compare Vulkan handles
// to tell a kept object from a remade one. The last test draws through the shared offscreen target
// and reads texels back.
const std::string kBuiltRoot = std::string(TARVO_BINARY_DIR) + "/";

class ChartRendererDevice : public charts_test::ChartRendererTest {};

TEST_F(ChartRendererDevice, InitMakesEveryResource)
{
    const std::string printed = Start(kBuiltRoot);
    EXPECT_NE(printed.find("--- VUI_PipelineBase::Init     Chart renderer ready: 17 + 7 pipelines"), std::string::npos)
        << printed;
    // Start returns console text and developer traces together, so this also catches a load
    // failure that was only traced.
    EXPECT_EQ(printed.find("Could not"), std::string::npos) << printed;
    // Later lines index the descriptor sets and call into the device, so the test stops here if
    // start-up failed.
    ASSERT_TRUE(renderer->Ready()) << printed;

    EXPECT_EQ(renderer->ColorInitialLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(renderer->ColorFinalLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_TRUE(renderer->UniformBuffer.Buffer && renderer->UniformBuffer.Memory);
    // Two 64-byte matrices and an 8-byte viewport size: 64 + 64 + 8 = 136.
    EXPECT_EQ(renderer->UniformBuffer.Size, 136u);
    EXPECT_EQ(renderer->DescriptorSet.Sets.size(), 1u);
    EXPECT_EQ(renderer->DescriptorSet.Layouts.size(), 1u);
    EXPECT_TRUE(renderer->DescriptorSet.Sets[0]);
    EXPECT_TRUE(renderer->RenderPass && renderer->RenderPassMSAA);
    EXPECT_TRUE(renderer->PipelineLayout2D && renderer->PipelineLayout3D && renderer->PipelineLayoutGeo2D);
    EXPECT_EQ(renderer->Pipelines.size(), 17u);
    EXPECT_EQ(renderer->PipelinesMSAA.size(), 7u);
    // HasPipeline takes the type from the full enumeration even for the multisampled table. The
    // raw table is indexed by type minus FirstMSAAType, which gives 0 for the polygon and 6 for
    // the bubble.
    EXPECT_TRUE(renderer->HasPipeline(VUI_PipelineBase::VUI_GEO2D_POLYGON, true)) << "MSAA entry 0 is the polygon";
    EXPECT_TRUE(renderer->HasPipeline(VUI_PipelineBase::VUI_GEO2D_COORD_BUBBLE, true)) << "MSAA entry 6 the bubble";
    EXPECT_FALSE(renderer->HasPipeline(VUI_PipelineBase::VUI_LABEL_2D, true)) << "only map types are multisampled";
    // The map shapes' twins without blending wait for the first opaque layer
    // drawn: Init makes the table's 24 and no other.
    EXPECT_EQ(renderer->PipelinesMade, 24u);
    EXPECT_EQ(renderer->OpaqueShapePipelines.size(), VUI_PipelineBase::OpaqueShapeTypeCount);
    EXPECT_EQ(renderer->OpaqueShapePipelinesMSAA.size(), VUI_PipelineBase::OpaqueShapeTypeCount);
    // Both tables already have their full size but hold null handles, so a pipeline can be made in
    // its slot on first use.
    for (uint32_t k = 0; k < VUI_PipelineBase::OpaqueShapeTypeCount; ++k)
        EXPECT_FALSE(renderer->OpaqueShapePipelines[k] || renderer->OpaqueShapePipelinesMSAA[k]) << k;

    // Binding counts from this device's limits: lavapipe's samplers leave
    // fewer marker sheets than the 50 of a large device.
    const VkPhysicalDeviceLimits& limits = base->GetPhysicalDeviceLimits();
    const auto counts = VUI_PipelineBase::DescriptorCountsFor(limits);
    EXPECT_EQ(renderer->MarkerTextureSlots, counts.MarkerSheets);
    EXPECT_EQ(renderer->LayerBufferSlots, counts.LayerBuffers);
    // The 5 stands for the samplers that are bound besides the marker sheets. With a limit of 16,
    // at most 11 slots are left for markers.
    EXPECT_LE(renderer->MarkerTextureSlots + 5, limits.maxPerStageDescriptorSamplers);
    EXPECT_GT(renderer->MarkerTextureSlots, 0u);
    // The bound below 50 is checked for this driver only; a device with larger limits may reach
    // 50.
    if (base->GetPhysicalDeviceDriverID() == VK_DRIVER_ID_MESA_LLVMPIPE) {
        EXPECT_LT(renderer->MarkerTextureSlots, 50u) << "lavapipe's limits give fewer than 50";
    }
    std::printf("maxPerStageDescriptorSamplers %u: %u marker slots, %u layer buffers, MSAA %u\n",
                limits.maxPerStageDescriptorSamplers, renderer->MarkerTextureSlots, renderer->LayerBufferSlots,
                static_cast<uint32_t>(base->GetVulkanParameters().SampleCount));

    // Resident textures: three 64 x 64 shapes, the 64 x 64 white circle.
    ASSERT_EQ(renderer->ResidentTextures.size(), 4u);
    // Slots 0 to 2 hold the generated shapes and slot 3 the circle loaded from a file, so a size
    // of 64 in slot 3 also shows that the file was found.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(renderer->ResidentTextures[i].Image && renderer->ResidentTextures[i].View &&
                    renderer->ResidentTextures[i].Sampler && renderer->ResidentTextures[i].Memory)
            << i;
        EXPECT_EQ(renderer->ResidentTextureSizes[i].width, 64u) << i;
        EXPECT_EQ(renderer->ResidentTextureSizes[i].height, 64u) << i;
    }
    // Start passes no pane image, so the renderer has made a font texture of its own.
    EXPECT_TRUE(renderer->FontTexture.View && renderer->FontTexture.Sampler);

    // The uniform block goes through the graphics queue.
    VUI_PipelineBase::ChartingData_UBO data;
    // Only the viewport size is set, the other members keeping their defaults. Nothing is read
    // back; the call just has to get through.
    data.ViewportSize = {1600.0f, 1200.0f};
    renderer->UpdateUniformBuffer(data);
}

// The pane renderer's font atlas is bound as it is: the chart renderer
// copies none of it, and uploads exactly the atlas's bytes fewer than one
// that takes the pixels. A pane renderer with no atlas image (no device
// behind it) leaves the chart renderer to upload the pixels itself.
TEST_F(ChartRendererDevice, ThePaneRenderersFontAtlasIsBoundNotCopied)
{
    Start(kBuiltRoot);
    ASSERT_TRUE(renderer->Ready());
    // The baseline for the loop below: everything uploaded at start-up, including the atlas
    // pixels.
    const uint64_t withPixels = renderer->UploadedBytes;
    EXPECT_EQ(renderer->FontAtlas.View, renderer->FontTexture.View.get());

    // Takes the place of a pane renderer's atlas. Its content does not matter, as the checks
    // compare handles and byte counts and nothing is drawn.
    ch_Image pane = base->CreateImage(8, 8, VK_FORMAT_R8G8B8A8_UNORM,
                                      VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2,
                                      VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
    pane.Sampler = base->CreateSampler(VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, 0);
    const std::vector<unsigned char> white(8 * 8 * 4, 255);
    // The copy also moves the image from UNDEFINED to the layout for shader reads, which a sampled
    // image needs before it is bound.
    base->CopyDataToImage(white.size(), white.data(), pane.Image.get(), 8, 8, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1},
                          VK_IMAGE_LAYOUT_UNDEFINED, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_SHADER_READ_BIT,
                          VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);

    unsigned char* atlas = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &w, &h);
    // Four bytes per RGBA texel. An atlas of 512 x 64, for example, would take 131072 bytes. The
    // product is formed in 64 bits, so it cannot overflow int.
    const uint64_t atlasBytes = uint64_t(w) * uint64_t(h) * 4;
    for (const bool image : {true, false}) {
        SCOPED_TRACE(image ? "the pane's image" : "a pane atlas with no image");
        // An image object without any handles. A pointer to it is passed, not a null pointer, so
        // the renderer has to look at the content to notice that there is nothing to bind.
        const ch_Image none;
        // A new object for each case, so UploadedBytes covers this start-up alone and can be
        // compared with the baseline.
        renderer = std::make_unique<VUI_PipelineBase>(*base);
        AppCore::InitChartRenderer(*renderer, 2, kBuiltRoot, image ? &pane : &none);
        ASSERT_TRUE(renderer->Ready());
        if (image) {
            EXPECT_EQ(renderer->FontAtlas.View, pane.View.get());
            EXPECT_EQ(renderer->FontAtlas.Sampler, pane.Sampler.get());
            // With a pane image bound, the renderer holds neither an image nor memory for a font
            // of its own.
            EXPECT_FALSE(renderer->FontTexture.Image || renderer->FontTexture.Memory);
            EXPECT_EQ(renderer->UploadedBytes, withPixels - atlasBytes);
        } else {
            ASSERT_TRUE(renderer->FontTexture.View);
            EXPECT_EQ(renderer->FontAtlas.View, renderer->FontTexture.View.get());
            EXPECT_EQ(renderer->UploadedBytes, withPixels) << "the atlas's pixels, uploaded";
        }
    }
    // The pane image is local to this test, while the renderer belongs to the fixture and would
    // live until TearDown. Dropping it here keeps it from outliving an image whose view it may
    // have bound.
    renderer.reset();
}

TEST_F(ChartRendererDevice, WithoutItsFilesTheRendererSaysWhyAndMakesNoPipeline)
{
    // A scratch directory has neither shaders nor the circle image, so each load from a file
    // fails. The three other shapes are generated in code and do not depend on the root.
    const std::string root = tarvo::test::ScratchDir("chart_root").string() + "/";
    const std::string printed = Start(root);
    EXPECT_NE(printed.find("Could not open image file " + root + "Data/white_circle.png\n"), std::string::npos)
        << printed;
    // The fallback still fills slot 3, so the texture table keeps its four entries and its indices
    // stay valid.
    ASSERT_EQ(renderer->ResidentTextureSizes.size(), 4u);
    EXPECT_EQ(renderer->ResidentTextureSizes[3].width, 1u) << "a missing white circle is one white texel";
    EXPECT_EQ(renderer->ResidentTextureSizes[3].height, 1u);
    EXPECT_TRUE(renderer->ResidentTextures[3].View);

    EXPECT_FALSE(renderer->Ready()) << "charts show their placeholder";
    for (uint32_t t = 0; t < VUI_PipelineBase::PipelineCount; ++t)
        EXPECT_FALSE(renderer->HasPipeline(static_cast<VUI_PipelineBase::VUI_PIPELINE_TYPE>(t), false)) << t;
    // The count is of distinct files, not pipelines: the 24 pipelines draw on 31 files, and one
    // that several pipelines share is listed once.
    EXPECT_EQ(renderer->MissingShaders.size(), 31u) << "every shader file of the table, each named once";
    size_t lines = 0;
    // Stepping one character past each match lets find move on to the next one; without the step
    // it would return the same position forever.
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
    // The raw handles are kept for comparison only, since the objects behind them are gone after
    // the second call. Both lists take the 17 single-sample entries first and then the 7
    // multisampled ones, so equal indices mean equal types.
    std::vector<VkPipeline> before;
    for (const auto& p : renderer->Pipelines)
        before.push_back(p.get());
    for (const auto& p : renderer->PipelinesMSAA)
        before.push_back(p.get());
    renderer->CreateGraphicsPipelines();
    ASSERT_TRUE(renderer->Ready());
    ASSERT_EQ(renderer->Pipelines.size() + renderer->PipelinesMSAA.size(), 24u);
    std::vector<VkPipeline> after;
    for (const auto& p : renderer->Pipelines)
        after.push_back(p.get());
    for (const auto& p : renderer->PipelinesMSAA)
        after.push_back(p.get());
    // Each new pipeline is made while the one it replaces still exists.
    for (size_t i = 0; i < 24; ++i)
        EXPECT_NE(after[i], before[i]) << i;
    // A set drops duplicates, so a size of 24 means that no two entries share a pipeline.
    EXPECT_EQ(std::set<VkPipeline>(after.begin(), after.end()).size(), 24u);
}

TEST_F(ChartRendererDevice, MultisampledImagesFollowTheExtent)
{
    Start(kBuiltRoot);
    SwapChainParameters swapChain;
    swapChain.Format = base->GetSwapChain().Format;
    // MSAAImagesMade is followed through the test: 1 for 64 x 48, still 1 for the same extent, 2
    // for 80 x 48, and 3 after a release.
    swapChain.Extent = {64, 48};
    renderer->CreateMSAAResources(swapChain);
    EXPECT_EQ(renderer->MSAAImagesMade, 1u);
    const VkImage first = renderer->MSAAColorImage.Image.get();
    EXPECT_TRUE(first && renderer->MSAAColorImage.View && renderer->MSAADepthImage.Image && renderer->MSAADepthImage.View);
    renderer->CreateMSAAResources(swapChain);
    EXPECT_EQ(renderer->MSAAImagesMade, 1u) << "same extent: made once";
    // The counter alone could miss a silent replacement, so the handle is compared as well.
    EXPECT_EQ(renderer->MSAAColorImage.Image.get(), first);

    swapChain.Extent = {80, 48};
    renderer->CreateMSAAResources(swapChain);
    EXPECT_EQ(renderer->MSAAImagesMade, 2u) << "after a resize";
    EXPECT_EQ(renderer->MSAAExtent.width, 80u);
    EXPECT_EQ(renderer->MSAAExtent.height, 48u);

    renderer->ReleaseMSAAResources();
    EXPECT_FALSE(renderer->MSAAColorImage.Image || renderer->MSAADepthImage.Memory);
    // The extent goes back to zero on release, so the old size no longer describes existing images
    // and the next call with 80 x 48 builds them again.
    EXPECT_EQ(renderer->MSAAExtent.width, 0u);
    renderer->CreateMSAAResources(swapChain);
    EXPECT_EQ(renderer->MSAAImagesMade, 3u) << "after a release, again at the same size";
    EXPECT_TRUE(renderer->MSAAColorImage.View);
}

TEST_F(ChartRendererDevice, AnEmptySubmissionOnlySignals)
{
    Start(kBuiltRoot);
    const VkDevice dev = base->GetDevice();
    // The fence starts unsignalled; otherwise the wait below would return without the submission
    // having done anything.
    VkOwner<VkFence> fence = base->CreateFence(false);
    VkOwner<VkSemaphore> semaphore = base->CreateSemaphore(VK_SEMAPHORE_TYPE_BINARY, 0);
    VUI_FrameData frame;
    frame.Fence = fence.get();
    frame.Signal = semaphore.get();
    // A null command buffer stands for a frame with nothing to draw. Its fence and semaphore must
    // still be signalled, or whatever waits on them would never go on.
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
    // This batch carries no commands and only waits on the semaphore. The wait also consumes the
    // signal, as the semaphore is binary.
    ASSERT_EQ(vk::defaultDispatchLoaderDynamic.vkQueueSubmit(base->GetGraphicsQueue().Queue, 1, &info, secondFence),
              VK_SUCCESS);
    // The timeout is in nanoseconds, so this is 5 seconds; a signal that never comes fails the
    // test instead of hanging it.
    EXPECT_EQ(vk::defaultDispatchLoaderDynamic.vkWaitForFences(dev, 1, &secondFence, VK_TRUE, 5'000'000'000ull),
              VK_SUCCESS);

    // Without a semaphore the fence alone is signalled.
    ASSERT_EQ(vk::defaultDispatchLoaderDynamic.vkResetFences(dev, 1, &frame.Fence), VK_SUCCESS);
    // The fence was reset just before, so the wait below can only succeed through the new
    // submission and not through the earlier signal.
    frame.Signal = VK_NULL_HANDLE;
    renderer->SubmitCommandBuffer(frame, VK_NULL_HANDLE);
    EXPECT_EQ(vk::defaultDispatchLoaderDynamic.vkWaitForFences(dev, 1, &frame.Fence, VK_TRUE, 5'000'000'000ull),
              VK_SUCCESS);
}

// An offscreen target of the swap chain's format, recorded into with the
// renderer's passes and read back.
// A square from (8, 8) to (24, 24) in UI units as two triangles of x, y, extra floats.
std::vector<float> Square(int extra)
{
    // The two triangles share the diagonal from (8, 8) to (24, 24). Square(0) gives 6 * 2 = 12
    // floats and Square(1) gives 6 * 3 = 18, matching the vertex stride of the pipeline drawn
    // with.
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
    // Declared after the start-up and local to the test, so it is destroyed before the renderer
    // and device it refers to.
    DrawTarget target(*base, *renderer);

    // Single-sample: a red 2-D fill over the loaded (blue) content.
    {
        // The views follow the attachment order of the pass, colour and then depth. The
        // framebuffer stays alive until the end of the block, past the submission in Finish.
        const VkOwner<VkFramebuffer> framebuffer = base->CreateFramebuffer(
            {target.color.View.get(), target.depth.View.get()}, {DrawTarget::kSide, DrawTarget::kSide},
            renderer->RenderPass.get());
        vk::CommandBuffer cb = target.Begin(Square(0));
        target.BeginPass(cb, renderer->RenderPass.get(), framebuffer.get(), renderer->PipelineLayout2D.get(), {});
        cb.bindPipeline(vk::PipelineBindPoint::eGraphics, renderer->Pipelines[VUI_PipelineBase::VUI_FILL_RECT_2D].get());
        VUI_PipelineBase::PushConstants2D push;
        // The clip range is 2 wide, so 2 / 32 = 0.0625 per pixel makes one UI unit one pixel; the
        // 16-pixel square then spans 1.0 of that range.
        push.ScreenScale = {2.0f / side, 2.0f / side};
        push.Color = {1.0f, 0.0f, 0.0f, 1.0f};
        vk::defaultDispatchLoaderDynamic.vkCmdPushConstants(cb, renderer->PipelineLayout2D.get(), VK_SHADER_STAGE_VERTEX_BIT,
                                                            0, sizeof push, &push);
        cb.draw(6, 1, 0, 0);
        target.Finish(cb);
        EXPECT_EQ(target.Pixel(16, 16), 0xFF0000u) << "inside the fill";
        // Begin cleared the target to blue, and this pass was given no clear values, so blue
        // outside the square shows that the pass loads what was there.
        EXPECT_EQ(target.Pixel(2, 2), 0x0000FFu) << "the pane content before the chart stays";
        EXPECT_EQ(target.Pixel(28, 16), 0x0000FFu);
    }

    // Multisampled: the map polygon in its layer colour over a green clear,
    // resolved into the target.
    {
        SwapChainParameters swapChain;
        // A multisampled image can only be resolved into one of the same format, so the target's
        // format is used.
        swapChain.Format = target.format;
        swapChain.Extent = {DrawTarget::kSide, DrawTarget::kSide};
        renderer->CreateMSAAResources(swapChain);
        // Three attachments: multisampled colour, its depth, and the single-sample target that
        // receives the resolve.
        const VkOwner<VkFramebuffer> framebuffer = base->CreateFramebuffer(
            {renderer->MSAAColorImage.View.get(), renderer->MSAADepthImage.View.get(), target.color.View.get()},
            swapChain.Extent, renderer->RenderPassMSAA.get());
        vk::CommandBuffer cb = target.Begin(Square(1));
        // Entries 0 and 1 belong to the multisampled colour and depth. The resolve target has no
        // entry, since the resolve overwrites it.
        VkClearValue clears[2]{};
        clears[0].color = {{0.0f, 1.0f, 0.0f, 1.0f}};
        clears[1].depthStencil = {1.0f, 0};
        target.BeginPass(cb, renderer->RenderPassMSAA.get(), framebuffer.get(), renderer->PipelineLayoutGeo2D.get(),
                         {clears[0], clears[1]});
        // This table starts at the first multisampled type, so the type has to be shifted by
        // FirstMSAAType before it is used as an index.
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
        // Green replaces the blue that Begin put there, so the resolve wrote the whole area and
        // not just the polygon.
        EXPECT_EQ(target.Pixel(2, 2), 0x00FF00u) << "the multisampled pass clears its area";
    }
}

} // namespace
