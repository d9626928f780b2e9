// The shared graphics pipeline state, attachments and fence wait.
#include "gpu/device/GraphicsPipelineState.h"

#include <vulkan/vulkan.hpp>

#include <cstdint>
#include <stdexcept>

namespace AppCore {

// Builds the fixed parts that graphics pipelines and render passes share, and checks the results
// of pipeline creation and fence waits. The constructor fills a zeroed state; Link then wires its
// internal pointers and returns a create info for CreateGraphicsPipelineChecked. That info points
// into the state object, so the object has to stay alive until the pipeline exists. The attachment
// and dependency functions return plain values for a pass with one subpass. Both Vulkan calls go
// through vk::defaultDispatchLoaderDynamic, which must have been initialised first.
GraphicsPipelineState::GraphicsPipelineState(VkPrimitiveTopology topology)
{
    Assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    Assembly.topology = topology;

    Viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // The counts are needed even though the viewport and scissor themselves are dynamic, so no
    // rectangles are set here.
    Viewport.viewportCount = 1;
    Viewport.scissorCount = 1;

    Raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    Raster.polygonMode = VK_POLYGON_MODE_FILL;
    Raster.cullMode = VK_CULL_MODE_NONE;
    Raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // Widths other than 1.0 would need the wideLines feature.
    Raster.lineWidth = 1.0f;

    Multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    Multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    Multisample.minSampleShading = 1.0f;

    Depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    // depthTestEnable stays zero, so this compare operation has no effect.
    Depth.depthCompareOp = VK_COMPARE_OP_ALWAYS;

    Blend.blendEnable = VK_TRUE;
    // Colour is mixed by source alpha: source 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
    // The alpha written is the source's own 0.25.
    Blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    Blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    Blend.colorBlendOp = VK_BLEND_OP_ADD;
    Blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    Blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    Blend.alphaBlendOp = VK_BLEND_OP_ADD;
    Blend.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    ColorBlend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    ColorBlend.logicOp = VK_LOGIC_OP_COPY;
    ColorBlend.attachmentCount = 1;

    Dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
}

VkGraphicsPipelineCreateInfo GraphicsPipelineState::Link(const VkPipelineShaderStageCreateInfo* stages,
                                                         const VkPipelineVertexInputStateCreateInfo* vertexInput,
                                                         VkPipelineLayout layout, VkRenderPass pass)
{
    ColorBlend.pAttachments = &Blend;
    Dynamic.dynamicStateCount = static_cast<uint32_t>(DynamicStates.size());
    // Set at link time because adding to DynamicStates may move its storage; a change to that
    // vector after Link needs another Link.
    Dynamic.pDynamicStates = DynamicStates.data();
    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    // stages must therefore point to at least two entries.
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = vertexInput;
    info.pInputAssemblyState = &Assembly;
    info.pViewportState = &Viewport;
    info.pRasterizationState = &Raster;
    info.pMultisampleState = &Multisample;
    info.pDepthStencilState = &Depth;
    info.pColorBlendState = &ColorBlend;
    info.pDynamicState = &Dynamic;
    info.layout = layout;
    info.renderPass = pass;
    info.subpass = 0;
    info.basePipelineIndex = -1;
    return info;
}

VkPipeline CreateGraphicsPipelineChecked(VkDevice device, const VkGraphicsPipelineCreateInfo& info)
{
    VkPipeline created = VK_NULL_HANDLE;
    const VkResult result =
        vk::defaultDispatchLoaderDynamic.vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &created);
    // Compile required is a status and not an error, so it doesn't throw, and the returned handle
    // can then be null.
    if (result != VK_SUCCESS && result != VK_PIPELINE_COMPILE_REQUIRED_EXT)
        vk::throwResultException(static_cast<vk::Result>(result), "vk::Device::createGraphicsPipelineUnique");
    return created;
}

VkAttachmentDescription LoadedColorAttachment(VkFormat format)
{
    VkAttachmentDescription color{};
    color.format = format;
    color.samples = VK_SAMPLE_COUNT_1_BIT;
    color.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    color.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    color.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // Loading keeps the image's existing content, so the image must already be in this layout when
    // the pass begins; an undefined initial layout would let that content be discarded.
    color.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    color.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    return color;
}

VkAttachmentDescription DepthAttachment()
{
    VkAttachmentDescription depth{};
    depth.format = VK_FORMAT_D16_UNORM;
    depth.samples = VK_SAMPLE_COUNT_1_BIT;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    depth.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    depth.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    depth.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // The old contents don't matter, yet the image must still have been moved to this layout
    // before the pass.
    depth.initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    depth.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    return depth;
}

std::vector<VkSubpassDependency> ColorWriteDependencies()
{
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    const VkAccessFlags access = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    return {
        {VK_SUBPASS_EXTERNAL, 0, stage, stage, access, access, VK_DEPENDENCY_BY_REGION_BIT},
        {0, VK_SUBPASS_EXTERNAL, stage, stage, access, access, VK_DEPENDENCY_BY_REGION_BIT},
    };
}

void WaitForFrameFence(VkDevice device, VkFence fence)
{
    // The fence stays signalled after the wait; this function does not reset it.
    const VkResult result = vk::defaultDispatchLoaderDynamic.vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX);
    if (result == VK_TIMEOUT)
        throw std::runtime_error("Waiting for a fence takes too long!");
    if (result != VK_SUCCESS)
        vk::throwResultException(static_cast<vk::Result>(result), "vk::Device::waitForFences");
}

} // namespace AppCore
