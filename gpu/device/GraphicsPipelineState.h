// What the program's graphics pipelines and render passes share: dynamic
// viewport and scissor, filled polygons without culling or depth test,
// source-alpha blending into one colour attachment, the colour and depth
// attachments of the frame's image, and the waits on a frame's fence.
#pragma once

#include <vulkan/vulkan_core.h>

#include <vector>

namespace AppCore {

struct GraphicsPipelineState {
    explicit GraphicsPipelineState(VkPrimitiveTopology topology);
    GraphicsPipelineState(const GraphicsPipelineState&) = delete;
    GraphicsPipelineState& operator=(const GraphicsPipelineState&) = delete;

    // A create info pointing into this state and the given stages and input;
    // all of them must outlive the creation.
    VkGraphicsPipelineCreateInfo Link(const VkPipelineShaderStageCreateInfo* stages,
                                      const VkPipelineVertexInputStateCreateInfo* vertexInput, VkPipelineLayout layout,
                                      VkRenderPass pass);

    VkPipelineInputAssemblyStateCreateInfo Assembly{};
    VkPipelineViewportStateCreateInfo Viewport{};
    VkPipelineRasterizationStateCreateInfo Raster{};
    VkPipelineMultisampleStateCreateInfo Multisample{};
    VkPipelineDepthStencilStateCreateInfo Depth{};
    VkPipelineColorBlendAttachmentState Blend{};
    VkPipelineColorBlendStateCreateInfo ColorBlend{};
    std::vector<VkDynamicState> DynamicStates{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo Dynamic{};
};

// One pipeline from a create info; a result other than success (or compile
// required) raises the device layer's exception.
VkPipeline CreateGraphicsPipelineChecked(VkDevice device, const VkGraphicsPipelineCreateInfo& info);

// The frame image's colour attachment: loaded, stored, colour-attachment layout throughout.
VkAttachmentDescription LoadedColorAttachment(VkFormat format);
// The frame's 16-bit depth attachment, neither loaded nor stored.
VkAttachmentDescription DepthAttachment();
// Colour writes of the pass ordered after those before it and before those after it.
std::vector<VkSubpassDependency> ColorWriteDependencies();

// Waits without limit; a time-out raises "Waiting for a fence takes too long!".
void WaitForFrameFence(VkDevice device, VkFence fence);

} // namespace AppCore
