// Reads one GPU's properties, extensions, features and memory from the driver
// and applies the tier rules of GpuSelection to them.
#include "gpu/device/VulkanExtensionsAndFeatures.h"

#include <algorithm>
#include <cstring>

namespace AppCore {

namespace {

using Chain = VulkanExtensionsAndFeatures::FeaturesChain;

// Fills a PhysicalDeviceInfo from the driver and turns the tier decisions into a chain of enabled
// features. InitProperties comes first and reads extensions and properties. CheckExtensions opens
// the tiers from them, and CheckFeatures trims both chains to the records those tiers allow,
// queries SupportedFeatures and sets the chosen flags in EnabledFeatures. GetMemoryProperties
// needs only InitProperties before it. The table built from this type links the feature names used
// by the rules to flags in a chain, so one accessor serves both reading and enabling.
struct FeatureEntry {
    const char* Name;
    vk::Bool32* (*Get)(Chain& chain, bool vulkan11);
};

// The name is made from the member itself, so TARVO_F10(shaderInt16) yields "features.shaderInt16"
// together with an accessor for that flag.
#define TARVO_F10(m) {"features." #m, [](Chain& c, bool) { return &c.get<vk::PhysicalDeviceFeatures2>().features.m; }}
#define TARVO_FREC(T, m) {#m, [](Chain& c, bool) { return &c.get<T>().m; }}
// Indexing flags live in the extension's own record on a 1.1 GPU and in the 1.2 record otherwise;
// v11 picks between them.
#define TARVO_FINDEX(m)                                                                                          \
    {#m, [](Chain& c, bool v11) {                                                                                \
         return v11 ? &c.get<vk::PhysicalDeviceDescriptorIndexingFeatures>().m : &c.get<vk::PhysicalDeviceVulkan12Features>().m; \
     }}

// Names must match those in CheckFeatureTiers letter for letter. A name without an entry gets a
// null pointer from FeatureFlag and so counts as unsupported.
const FeatureEntry kFeatures[] = {
    TARVO_F10(fillModeNonSolid),
    TARVO_F10(shaderClipDistance),
    TARVO_F10(multiDrawIndirect),
    TARVO_F10(samplerAnisotropy),
    TARVO_F10(geometryShader),
    TARVO_F10(shaderInt16),
    TARVO_F10(shaderInt64),
    TARVO_F10(shaderFloat64),
    {"shaderDrawParameters",
     [](Chain& c, bool v11) {
         return v11 ? &c.get<vk::PhysicalDeviceShaderDrawParametersFeatures>().shaderDrawParameters
                    : &c.get<vk::PhysicalDeviceVulkan11Features>().shaderDrawParameters;
     }},
    TARVO_FREC(vk::PhysicalDeviceVulkan11Features, storageBuffer16BitAccess),
    TARVO_FINDEX(descriptorBindingUpdateUnusedWhilePending),
    TARVO_FINDEX(descriptorBindingPartiallyBound),
    TARVO_FINDEX(descriptorBindingVariableDescriptorCount),
    TARVO_FINDEX(runtimeDescriptorArray),
    TARVO_FINDEX(shaderSampledImageArrayNonUniformIndexing),
    TARVO_FREC(vk::PhysicalDeviceVulkan12Features, descriptorIndexing),
    TARVO_FREC(vk::PhysicalDeviceVulkan12Features, timelineSemaphore),
    TARVO_FREC(vk::PhysicalDeviceVulkan12Features, storageBuffer8BitAccess),
    TARVO_FREC(vk::PhysicalDeviceVulkan12Features, bufferDeviceAddress),
    TARVO_FREC(vk::PhysicalDeviceVulkan12Features, shaderInt8),
    TARVO_FREC(vk::PhysicalDeviceVulkan12Features, shaderBufferInt64Atomics),
    TARVO_FREC(vk::PhysicalDeviceVulkan12Features, shaderSubgroupExtendedTypes),
    TARVO_FREC(vk::PhysicalDeviceVulkan12Features, shaderSharedInt64Atomics),
    TARVO_FREC(vk::PhysicalDeviceInlineUniformBlockFeaturesEXT, inlineUniformBlock),
    TARVO_FREC(vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT, shaderBufferFloat32Atomics),
    TARVO_FREC(vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT, shaderBufferFloat32AtomicAdd),
    TARVO_FREC(vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT, shaderBufferFloat64Atomics),
    TARVO_FREC(vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT, shaderBufferFloat64AtomicAdd),
    TARVO_FREC(vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT, shaderSharedFloat32Atomics),
    TARVO_FREC(vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT, shaderSharedFloat32AtomicAdd),
    TARVO_FREC(vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT, shaderSharedFloat64Atomics),
    TARVO_FREC(vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT, shaderSharedFloat64AtomicAdd),
    TARVO_FREC(vk::PhysicalDeviceRayQueryFeaturesKHR, rayQuery),
    TARVO_FREC(vk::PhysicalDeviceRayTracingPipelineFeaturesKHR, rayTracingPipeline),
    TARVO_FREC(vk::PhysicalDeviceAccelerationStructureFeaturesKHR, accelerationStructure),
};

#undef TARVO_F10
#undef TARVO_FREC
#undef TARVO_FINDEX

// Unlinks T from both chains unless it is wanted; linked records stay linked.
template <class T>
void KeepRecord(VulkanExtensionsAndFeatures::PhysicalDeviceInfo& info, bool wanted)
{
    // Both chains are changed together so that they keep the same shape. vulkan.hpp asserts that a
    // record is linked when it is unlinked, so this suits one pass over a fresh info.
    if (!wanted) {
        info.SupportedFeatures.unlink<T>();
        info.EnabledFeatures.unlink<T>();
    }
}

} // namespace

VulkanExtensionsAndFeatures::PhysicalDeviceInfo::PhysicalDeviceInfo()
{
    // The combined 1.1 features record also holds shaderDrawParameters, and Vulkan does not allow
    // both records in one device creation chain. CheckFeatures links the separate one again for a
    // 1.1 GPU.
    for (Chain* chain : {&SupportedFeatures, &EnabledFeatures}) {
        chain->unlink<vk::PhysicalDeviceShaderDrawParametersFeatures>();
        chain->unlink<vk::PhysicalDeviceLineRasterizationFeaturesEXT>();
    }
}

GpuDescription VulkanExtensionsAndFeatures::PhysicalDeviceInfo::Description() const
{
    GpuDescription d;
    const auto& props = Properties.get<vk::PhysicalDeviceProperties2>().properties;
    d.ApiVersion = props.apiVersion;
    d.DeviceType = static_cast<uint32_t>(props.deviceType);
    // get() also works on an unlinked record, so without VK_KHR_driver_properties this is the
    // record's default value.
    d.DriverID = static_cast<uint32_t>(Properties.get<vk::PhysicalDeviceDriverProperties>().driverID);
    for (const vk::ExtensionProperties& e : AvailableExtensions)
        d.Extensions.emplace_back(e.extensionName.data());
    return d;
}

bool VulkanExtensionsAndFeatures::CheckExtensionAvailability(const char* name, const std::vector<vk::ExtensionProperties>& available)
{
    return std::any_of(available.begin(), available.end(),
                       [&](const vk::ExtensionProperties& e) { return std::strcmp(e.extensionName.data(), name) == 0; });
}

// The pointer aims into chain, so a write through it changes that chain. vulkan11 must fit the GPU
// the chain was trimmed for, or the flag may lie in an unlinked record.
vk::Bool32* VulkanExtensionsAndFeatures::FeatureFlag(FeaturesChain& chain, std::string_view name, bool vulkan11)
{
    for (const FeatureEntry& entry : kFeatures)
        if (name == entry.Name)
            return entry.Get(chain, vulkan11);
    return nullptr;
}

void VulkanExtensionsAndFeatures::InitProperties(PhysicalDeviceInfo& info, vk::PhysicalDevice gpu)
{
    info.PhysicalDevice = gpu;
    info.AvailableExtensions = gpu.enumerateDeviceExtensionProperties();
    const bool smBuiltins = CheckExtensionAvailability("VK_NV_shader_sm_builtins", info.AvailableExtensions);
    // Records of extensions the GPU doesn't offer are unlinked before the query, which fills every
    // record still in the chain.
    if (!CheckExtensionAvailability("VK_KHR_driver_properties", info.AvailableExtensions))
        info.Properties.unlink<vk::PhysicalDeviceDriverProperties>();
    if (!CheckExtensionAvailability("VK_KHR_maintenance3", info.AvailableExtensions))
        info.Properties.unlink<vk::PhysicalDeviceMaintenance3Properties>();
    if (!smBuiltins)
        info.Properties.unlink<vk::PhysicalDeviceShaderSMBuiltinsPropertiesNV>();
    vk::defaultDispatchLoaderDynamic.vkGetPhysicalDeviceProperties2(
        gpu, reinterpret_cast<VkPhysicalDeviceProperties2*>(&info.Properties.get<vk::PhysicalDeviceProperties2>()));
    if (smBuiltins) {
        const auto& sm = info.Properties.get<vk::PhysicalDeviceShaderSMBuiltinsPropertiesNV>();
        // 16 shader processors with 32 warps each give 512. Without the extension WarpCount is
        // left as it was, and a zero in any GPU's rank keys makes RankGpus ignore warps for all of
        // them.
        info.WarpCount = sm.shaderSMCount * sm.shaderWarpsPerSM;
    }
    info.Discrete = info.Properties.get<vk::PhysicalDeviceProperties2>().properties.deviceType == vk::PhysicalDeviceType::eDiscreteGpu;
}

void VulkanExtensionsAndFeatures::CheckExtensions(PhysicalDeviceInfo& info)
{
    // Needs the extension list and properties from InitProperties. Results are appended to
    // info.Tiers, so a second run would list them twice.
    GpuSelection::CheckExtensionTiers(info.Description(), info.Tiers);
}

void VulkanExtensionsAndFeatures::CheckFeatures(PhysicalDeviceInfo& info)
{
    if (!info.Tiers.Core)
        return;
    const GpuDescription gpu = info.Description();
    const bool v11 = GpuSelection::IsVulkan11(gpu.ApiVersion);
    // Chosen from the tiers as the extension check left them, before any feature is read. A tier
    // that closes later in this method leaves its records linked.
    const FeatureRecords keep = GpuSelection::FeatureRecordsToQuery(gpu.ApiVersion, info.Tiers);
    KeepRecord<vk::PhysicalDeviceDescriptorIndexingFeatures>(info, keep.DescriptorIndexing);
    KeepRecord<vk::PhysicalDeviceVulkan11Features>(info, keep.Vulkan11);
    KeepRecord<vk::PhysicalDeviceVulkan12Features>(info, keep.Vulkan12);
    KeepRecord<vk::PhysicalDeviceInlineUniformBlockFeaturesEXT>(info, keep.InlineUniformBlock);
    KeepRecord<vk::PhysicalDeviceShaderAtomicFloatFeaturesEXT>(info, keep.AtomicFloat);
    KeepRecord<vk::PhysicalDeviceRayQueryFeaturesKHR>(info, keep.RayQuery);
    KeepRecord<vk::PhysicalDeviceRayTracingPipelineFeaturesKHR>(info, keep.RayTracingPipeline);
    KeepRecord<vk::PhysicalDeviceAccelerationStructureFeaturesKHR>(info, keep.AccelerationStructure);
    if (keep.ShaderDrawParameters) {
        info.SupportedFeatures.relink<vk::PhysicalDeviceShaderDrawParametersFeatures>();
        info.EnabledFeatures.relink<vk::PhysicalDeviceShaderDrawParametersFeatures>();
    }

    // The chain must have its final shape by now, because records outside it are not filled.
    vk::defaultDispatchLoaderDynamic.vkGetPhysicalDeviceFeatures2(
        info.PhysicalDevice, reinterpret_cast<VkPhysicalDeviceFeatures2*>(&info.SupportedFeatures.get<vk::PhysicalDeviceFeatures2>()));

    auto supported = [&](std::string_view name) {
        const vk::Bool32* flag = FeatureFlag(info.SupportedFeatures, name, v11);
        return flag != nullptr && *flag == VK_TRUE;
    };
    GpuSelection::CheckFeatureTiers(gpu, supported, info.Tiers);
    // Only names that were checked and found supported are switched on; other supported features
    // keep their flag as it was.
    for (const std::string& name : info.Tiers.EnabledFeatures)
        if (vk::Bool32* flag = FeatureFlag(info.EnabledFeatures, name, v11))
            *flag = VK_TRUE;
}

void VulkanExtensionsAndFeatures::GetMemoryProperties(PhysicalDeviceInfo& info)
{
    info.MemoryProperties = info.PhysicalDevice.getMemoryProperties();
    info.DeviceLocalMemory = 0;
    info.LargestDeviceLocalHeap = 0;
    for (uint32_t i = 0; i < info.MemoryProperties.memoryHeapCount; ++i) {
        const vk::MemoryHeap& heap = info.MemoryProperties.memoryHeaps[i];
        if (heap.flags & vk::MemoryHeapFlagBits::eDeviceLocal) {
            // With device-local heaps of 8 GiB and 256 MiB, the sum is 8.25 GiB and the largest is
            // 8 GiB.
            info.DeviceLocalMemory += heap.size;
            info.LargestDeviceLocalHeap = std::max<uint64_t>(info.LargestDeviceLocalHeap, heap.size);
        }
    }
    // An integrated GPU's heap is usually part of system memory, so its size doesn't compare with
    // that of a discrete one. As a rank key, 0 can't win on heap size in RankGpus;
    // DeviceLocalMemory keeps the sum.
    if (info.Properties.get<vk::PhysicalDeviceProperties2>().properties.deviceType == vk::PhysicalDeviceType::eIntegratedGpu)
        info.LargestDeviceLocalHeap = 0;
}

} // namespace AppCore
