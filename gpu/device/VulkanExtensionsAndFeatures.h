// Assessment of one GPU: its properties, extensions, memory and the four tiers
// (Core, Raytracing, RayQuery, GPUCOM) with the extensions and features device
// creation enables. Internal to gpu/: includes vulkan.hpp.
#pragma once

#include "gpu/device/GpuSelection.h"

#include <vulkan/vulkan.hpp>

#include <string>
#include <vector>

namespace AppCore {

class VulkanExtensionsAndFeatures {
public:
    using PropertiesChain = vk::StructureChain<vk::PhysicalDeviceProperties2, vk::PhysicalDeviceDriverProperties,
                                               vk::PhysicalDeviceMaintenance3Properties,
                                               vk::PhysicalDeviceShaderSMBuiltinsPropertiesNV>;
    // The last two records serve 1.1 GPUs (shaderDrawParameters) and the line
    // features device creation adds; both start unlinked.
    using FeaturesChain =
        vk::StructureChain<vk::PhysicalDeviceFeatures2, vk::PhysicalDeviceDescriptorIndexingFeatures,
                           vk::PhysicalDeviceVulkan11Features, vk::PhysicalDeviceVulkan12Features,
                           vk::PhysicalDeviceInlineUniformBlockFeaturesEXT, vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT,
                           vk::PhysicalDeviceRayQueryFeaturesKHR, vk::PhysicalDeviceRayTracingPipelineFeaturesKHR,
                           vk::PhysicalDeviceAccelerationStructureFeaturesKHR,
                           vk::PhysicalDeviceShaderDrawParametersFeatures,
                           vk::PhysicalDeviceLineRasterizationFeaturesEXT>;

    struct PhysicalDeviceInfo {
        PhysicalDeviceInfo();
        PhysicalDeviceInfo(const PhysicalDeviceInfo&) = delete; // the chains point into themselves
        PhysicalDeviceInfo& operator=(const PhysicalDeviceInfo&) = delete;

        vk::PhysicalDevice PhysicalDevice;
        GpuTiers Tiers; // Core, Raytracing, RayQuery, GPUCOM, enabled extensions, messages
        uint32_t Discrete = 0;
        PropertiesChain Properties;
        std::vector<vk::ExtensionProperties> AvailableExtensions;
        FeaturesChain SupportedFeatures;
        FeaturesChain EnabledFeatures;
        vk::PhysicalDeviceMemoryProperties MemoryProperties;
        uint64_t LargestDeviceLocalHeap = 0;
        uint64_t DeviceLocalMemory = 0;
        uint32_t WarpCount = 0;

        bool Core() const { return Tiers.Core; }
        GpuDescription Description() const;
    };

    static void InitProperties(PhysicalDeviceInfo& info, vk::PhysicalDevice gpu);
    static void CheckExtensions(PhysicalDeviceInfo& info);
    static void CheckFeatures(PhysicalDeviceInfo& info);
    static void GetMemoryProperties(PhysicalDeviceInfo& info);

    static bool IsVulkan10(const vk::PhysicalDeviceProperties2& p) { return GpuSelection::IsVulkan10(p.properties.apiVersion); }
    static bool IsVulkan11(const vk::PhysicalDeviceProperties2& p) { return GpuSelection::IsVulkan11(p.properties.apiVersion); }
    static bool IsVulkan12OrBetter(const vk::PhysicalDeviceProperties2& p)
    {
        return GpuSelection::IsVulkan12OrBetter(p.properties.apiVersion);
    }
    static bool CheckExtensionAvailability(const char* name, const std::vector<vk::ExtensionProperties>& available);

    // The feature flag of the given name in a chain ("features.x" for the
    // Vulkan 1.0 set); a 1.1 GPU keeps descriptor indexing and
    // shaderDrawParameters in their own records. Null for an unknown name.
    static vk::Bool32* FeatureFlag(FeaturesChain& chain, std::string_view name, bool vulkan11);
};

} // namespace AppCore
