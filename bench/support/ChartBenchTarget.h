// A chart renderer started on the benchmark's device with every pipeline, and
// a colour and depth image of the swap chain's format with a framebuffer for
// the renderer's pass: what a chart draws into in place of a window frame.
#pragma once

#include "bench/support/ChartFrameDevice.h"
#include "app/c_LayoutManager.h"
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <imgui.h>
#include <vulkan/vulkan.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// The build folder holding "Shaders": the benchmark's own folder or one above it.
inline std::string ChartShaderRoot()
{
    // The link resolves to the running binary, so the search doesn't depend on the working
    // directory. At most three folders are tried: for /b/bench/x/prog they are /b/bench/x,
    // /b/bench and /b.
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path())
        if (std::filesystem::exists(dir / "Shaders" / "VUI"))
            return dir.string() + "/";
    // With no match the working directory is used; both results end in a slash.
    return "./";
}

// Call Start once and draw only if it returned true. After a false return the object may be half
// built, which the destructor allows for.
class ChartBenchTarget {
public:
    // False without a display, a device or the built shaders.
    bool Start(uint32_t width, uint32_t height)
    {
        if (!gpu.Start())
            return false;
        context = ImGui::CreateContext();
        // The pixels go unused: the call is made because it builds the font atlas.
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        AppCore::InitChartRenderer(*gpu.renderer, 2, ChartShaderRoot());
        if (!gpu.renderer->Ready())
            return false;
        AppCore::VkPipelineBase& base = *gpu.device;
        extent = {width, height};
        // A framebuffer's attachments must match its render pass in format, so the colour image
        // takes the swap chain's.
        format = base.GetSwapChain().Format;
        color = base.CreateImage(width, height, format, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_COLOR_BIT, 2,
                                 VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
        depth = base.CreateImage(width, height, VK_FORMAT_D16_UNORM, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_DEPTH_BIT, 2,
                                 VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
        // A new image has undefined contents and layout, so there is no earlier write to wait for
        // (source access 0). Both images are moved to their attachment layouts.
        base.SetImageMemoryBarrier(color.Image.get(), {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1},
                                   VK_IMAGE_LAYOUT_UNDEFINED, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                                   VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                                   VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        base.SetImageMemoryBarrier(depth.Image.get(), {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1},
                                   VK_IMAGE_LAYOUT_UNDEFINED, 0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                                   VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                                   VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                                   VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
        // The views' order is the pass's attachment order: colour 0, depth 1.
        framebuffer = base.CreateFramebuffer({color.View.get(), depth.View.get()}, {width, height},
                                             gpu.renderer->RenderPass.get());
        scissors.Width = int32_t(width);
        scissors.Height = int32_t(height);
        return true;
    }

    // The frame a scatter chart draws into.
    AppCore::VUI_Plot2DTarget PlotTarget() const
    {
        // The target holds plain handles and owns nothing, so it must not outlive this object.
        AppCore::VUI_Plot2DTarget t;
        t.CommandBuffer = gpu.frame.CommandBuffer;
        t.Fence = gpu.frame.Fence;
        t.Framebuffer = framebuffer.get();
        t.Extent = extent;
        t.DisplaySize = {float(extent.width), float(extent.height)};
        return t;
    }

    ~ChartBenchTarget()
    {
        // The GPU may still be using the framebuffer and images, so it has to go idle before they
        // are freed. The device is null if Start failed early.
        if (gpu.device && gpu.device->GetDevice())
            vk::Device(gpu.device->GetDevice()).waitIdle();
        // The framebuffer refers to both image views and so goes before them.
        framebuffer.reset();
        depth = {};
        color = {};
        if (gpu.renderer)
            gpu.renderer->ScatterPlot3DMap.clear();
        if (context)
            ImGui::DestroyContext(context);
    }

    // Declared first and so destroyed last: the device must outlive the images and framebuffer
    // made from it.
    ChartFrameDevice gpu;
    ImGuiContext* context = nullptr;
    VkExtent2D extent{0, 0};
    VkFormat format = VK_FORMAT_UNDEFINED;
    AppCore::ch_Image color, depth;
    AppCore::VkOwner<VkFramebuffer> framebuffer;
    AppCore::VUI_PipelineBase::ScissorsRect scissors;
};

} // namespace bench
