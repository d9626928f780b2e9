// GPU tier, ranking, queue and sizing rules over plain records.
#include "gpu/device/GpuSelection.h"

#include <algorithm>
#include <tuple>

namespace AppCore::GpuSelection {

// Turns plain records about a GPU into decisions: which tiers it reaches, how it ranks, which
// queues to request and how samples and buffers are sized. CheckExtensionTiers runs first and
// opens tiers from the API version and extension list. FeatureRecordsToQuery reads those tiers to
// pick the feature records, and CheckFeatureTiers then closes the tiers whose required features
// are missing. Both checks append to one shared GpuTiers, so it should start out fresh for a GPU.
// The ranking, queue and sizing functions don't use it and keep no state.
const std::vector<const char*> extensions_core = {"VK_KHR_swapchain", "VK_EXT_descriptor_indexing"};
const std::vector<const char*> extensions_raytrace = {"VK_KHR_acceleration_structure", "VK_KHR_ray_tracing_pipeline",
                                                      "VK_KHR_pipeline_library", "VK_KHR_deferred_host_operations"};
const std::vector<const char*> extensions_ray_query = {"VK_KHR_ray_query"};
const std::vector<const char*> extensions_GPUCOM = {"VK_EXT_inline_uniform_block", "VK_EXT_shader_atomic_float"};
const std::vector<const char*> extensions_GPUCOM_NV = {"VK_NV_shader_subgroup_partitioned", "VK_NV_shader_sm_builtins"};
const std::vector<const char*> extensions_core_debug = {"VK_EXT_memory_budget", "VK_KHR_shader_non_semantic_info"};

namespace {

// These are VkDriverId values from the Vulkan headers, compared with the number that Description()
// casts from driverID.
constexpr uint32_t kDriverAmdProprietary = 1;
constexpr uint32_t kDriverNvidiaProprietary = 4;
constexpr const char* kDescriptorIndexingExtension = "VK_EXT_descriptor_indexing";

// Appends each offered extension; returns false when one is missing, after
// recording a message for it.
bool EnableAll(const GpuDescription& gpu, const std::vector<const char*>& names, const std::string& missingPrefix,
               const std::string& missingSuffix, GpuTiers& tiers)
{
    bool all = true;
    // The loop goes on after a miss, so one pass reports every gap and still enables the rest.
    // With VK_KHR_pipeline_library as the sole gap in extensions_raytrace, the other three are
    // enabled, one message is added and the result is false.
    for (const char* name : names) {
        if (HasExtension(gpu.Extensions, name)) {
            // Only the pointer is stored, so the names have to outlive tiers; the lists above hold
            // string literals, which do.
            tiers.EnabledExtensions.push_back(name);
        } else {
            all = false;
            tiers.MissingSupport.push_back(missingPrefix + name + missingSuffix);
        }
    }
    return all;
}

// Checks features in order; every supported one is enabled, every missing one
// recorded. Returns whether all were supported.
bool CheckAll(const std::vector<std::string>& names, const std::function<bool(std::string_view)>& supported,
              const std::string& missingPrefix, GpuTiers& tiers)
{
    bool all = true;
    for (const std::string& name : names) {
        if (supported(name)) {
            tiers.EnabledFeatures.push_back(name);
        } else {
            all = false;
            tiers.MissingSupport.push_back(missingPrefix + name);
        }
    }
    return all;
}

} // namespace

std::string VersionText(uint32_t v)
{
    // Version 1.3.250 is packed as 4194304 + 12288 + 250 = 4206842 and comes out as "1 3 250",
    // with spaces and no dots.
    return std::to_string(VersionMajor(v)) + " " + std::to_string(VersionMinor(v)) + " " + std::to_string(VersionPatch(v));
}

bool HasExtension(const std::vector<std::string>& available, std::string_view name)
{
    return std::find(available.begin(), available.end(), name) != available.end();
}

void CheckExtensionTiers(const GpuDescription& gpu, GpuTiers& tiers)
{
    if (IsVulkan10(gpu.ApiVersion)) {
        tiers.Core = false;
        tiers.MissingSupport.push_back("Tarvo requires at least Vulkan 1.1");
        return;
    }
    const bool v12 = IsVulkan12OrBetter(gpu.ApiVersion);
    // Of the two listed names, only a missing VK_KHR_swapchain sets this back to false. From 1.2
    // on a missing descriptor indexing extension is not reported, because its features are then
    // part of the core 1.2 record.
    tiers.Core = true;
    for (const char* name : extensions_core) {
        if (HasExtension(gpu.Extensions, name)) {
            tiers.EnabledExtensions.push_back(name);
        } else if (std::string_view(name) == kDescriptorIndexingExtension) {
            // Descriptor indexing is optional: its absence is recorded, the GPU stays usable.
            if (!v12)
                tiers.MissingSupport.push_back(std::string("Device does not support optional Core extension: ") + name);
        } else {
            tiers.Core = false;
            tiers.MissingSupport.push_back(std::string("Device does not support required Core extension: ") + name);
        }
    }
    // A 1.1 GPU can keep Core but goes no further, so ray tracing, ray query and compute stay
    // closed for it.
    if (!v12) {
        tiers.MissingSupport.push_back("Device does not support Vulkan 1.2 or better");
        return;
    }
    tiers.Raytracing = EnableAll(gpu, extensions_raytrace, "Device does not support required Raytracing extension: ", "", tiers);
    tiers.RayQuery = EnableAll(gpu, extensions_ray_query, "Device does not support required Ray Query extension: ",
                               ". Picking of ray-traced objects is disabled.", tiers);

    const bool discrete = gpu.DeviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    if (!discrete || (gpu.DriverID != kDriverNvidiaProprietary && gpu.DriverID != kDriverAmdProprietary)) {
        tiers.GPUCOM = false;
        tiers.MissingSupport.push_back("Device is not a discrete GPU for GPU Compute");
    } else {
        tiers.GPUCOM = true;
    }
    // EnableAll is called even when the tier is already closed, because it also enables the
    // offered extensions and records the missing ones. Its result can close the tier but never
    // reopen it.
    if (!EnableAll(gpu, extensions_GPUCOM, "Device does not support required GPU Compute extension: ", "", tiers))
        tiers.GPUCOM = false;
    // The driver test comes first so that, on other drivers, the NV extensions are neither enabled
    // nor reported as missing.
    if (gpu.DriverID == kDriverNvidiaProprietary &&
        !EnableAll(gpu, extensions_GPUCOM_NV, "Device does not support required GPU Compute NVIDIA extension: ", "", tiers))
        tiers.GPUCOM = false;
}

FeatureRecords FeatureRecordsToQuery(uint32_t apiVersion, const GpuTiers& tiers)
{
    FeatureRecords records;
    // The combined Vulkan 1.1 and 1.2 feature records both arrived with Vulkan 1.2, so a 1.1 GPU
    // has to use the separate ones. Vulkan does not allow the 1.2 record and the separate
    // descriptor indexing record in one device creation chain, so the two branches must not
    // overlap.
    if (IsVulkan11(apiVersion)) {
        records.ShaderDrawParameters = true;
        records.DescriptorIndexing = HasExtension({tiers.EnabledExtensions.begin(), tiers.EnabledExtensions.end()},
                                                  kDescriptorIndexingExtension);
        return records;
    }
    records.Vulkan11 = true;
    records.Vulkan12 = true;
    records.RayTracingPipeline = records.AccelerationStructure = tiers.Raytracing;
    records.RayQuery = tiers.RayQuery;
    records.InlineUniformBlock = records.AtomicFloat = tiers.GPUCOM;
    return records;
}

void CheckFeatureTiers(const GpuDescription& gpu, const std::function<bool(std::string_view)>& supported, GpuTiers& tiers)
{
    if (!tiers.Core)
        return;
    const bool v11 = IsVulkan11(gpu.ApiVersion);

    // A miss here closes Core but the function continues, so the later lists are still checked and
    // reported.
    if (!CheckAll({"features.fillModeNonSolid", "features.shaderClipDistance", "features.multiDrawIndirect",
                   "shaderDrawParameters"},
                  supported, "Device does not support required Core feature: ", tiers))
        tiers.Core = false;

    // Descriptor indexing is recorded, never required.
    const bool indexingRecord = FeatureRecordsToQuery(gpu.ApiVersion, tiers).DescriptorIndexing || !v11;
    // On 1.1 the indexing features can be read only when the extension was enabled. From 1.2 on
    // they are in the core record, so they are checked whatever the extension list says.
    if (indexingRecord) {
        std::vector<std::string> indexing = {"descriptorBindingUpdateUnusedWhilePending"};
        if (v11)
            indexing.insert(indexing.end(), {"descriptorBindingPartiallyBound", "descriptorBindingVariableDescriptorCount"});
        else
            indexing.insert(indexing.end(), {"descriptorBindingVariableDescriptorCount", "descriptorBindingPartiallyBound"});
        indexing.insert(indexing.end(), {"runtimeDescriptorArray", "shaderSampledImageArrayNonUniformIndexing"});
        if (!v11)
            indexing.push_back("descriptorIndexing");
        tiers.DescriptorIndexing = CheckAll(indexing, supported, "Device does not support optional Core feature: ", tiers);
    }

    if (tiers.Raytracing) {
        std::vector<std::string> rt = {"features.samplerAnisotropy", "features.geometryShader", "rayTracingPipeline",
                                       "accelerationStructure"};
        // These five are also in the compute list below. They are added here only when that list
        // will be skipped, which keeps them from being recorded twice.
        if (!tiers.GPUCOM)
            rt.insert(rt.end(), {"timelineSemaphore", "storageBuffer8BitAccess", "storageBuffer16BitAccess",
                                 "bufferDeviceAddress", "shaderInt8"});
        if (!CheckAll(rt, supported, "Device does not support required Raytracing feature: ", tiers))
            tiers.Raytracing = false;
    }
    if (tiers.RayQuery && !CheckAll({"rayQuery"}, supported, "Device does not support required RayQuery feature: ", tiers))
        tiers.RayQuery = false;
    if (tiers.GPUCOM) {
        std::vector<std::string> com = {"features.shaderInt16", "features.shaderInt64", "features.shaderFloat64",
                                        "storageBuffer16BitAccess", "bufferDeviceAddress", "timelineSemaphore",
                                        "shaderInt8", "shaderBufferInt64Atomics", "shaderSubgroupExtendedTypes",
                                        "shaderSharedInt64Atomics", "storageBuffer8BitAccess", "inlineUniformBlock"};
        // The float atomic features are not demanded of the kDriverAmdProprietary driver, although
        // the extension check still asked it for VK_EXT_shader_atomic_float.
        if (gpu.DriverID != kDriverAmdProprietary)
            com.insert(com.end(), {"shaderBufferFloat32Atomics", "shaderBufferFloat32AtomicAdd", "shaderBufferFloat64Atomics",
                                   "shaderBufferFloat64AtomicAdd", "shaderSharedFloat32Atomics",
                                   "shaderSharedFloat32AtomicAdd", "shaderSharedFloat64Atomics",
                                   "shaderSharedFloat64AtomicAdd"});
        if (!CheckAll(com, supported, "Device does not support required GPUCOM feature: ", tiers))
            tiers.GPUCOM = false;
    }
    // The compute kernels chain their work on timeline semaphores; they are
    // tested on every Vulkan 1.2 device that offers them (lavapipe included).
    // The statistics kernel adds 64-bit numbers: enabled wherever offered.
    for (const char* name : {"timelineSemaphore", "features.shaderInt64", "features.shaderFloat64"}) {
        const auto& enabled = tiers.EnabledFeatures;
        // On 1.1 timelineSemaphore is passed over because its flag sits in the 1.2 record, which
        // is not queried there. The search avoids a second entry for a name that the tier checks
        // already enabled.
        if ((!v11 || std::string_view(name) != "timelineSemaphore") && supported(name) &&
            std::find(enabled.begin(), enabled.end(), name) == enabled.end())
            tiers.EnabledFeatures.push_back(name);
    }
}

std::vector<uint32_t> RankGpus(const std::vector<GpuRankKeys>& gpus)
{
    std::vector<uint32_t> order(gpus.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (gpus.size() < 2)
        return order;
    // The warp count only decides between GPUs that all report one.
    const bool useWarps = std::all_of(gpus.begin(), gpus.end(), [](const GpuRankKeys& g) { return g.WarpCount > 0; });
    // Tuples compare from left to right, so a later key counts only when all earlier ones are
    // equal. Between two discrete Core GPUs, one with ray tracing and an 8 GiB heap comes before
    // one without it and a 24 GiB heap.
    auto key = [&](uint32_t i) {
        const GpuRankKeys& g = gpus[i];
        return std::make_tuple(g.Core, g.Discrete, g.Raytracing, g.RayQuery, g.GPUCOM, g.LargestDeviceLocalHeap,
                               useWarps ? g.WarpCount : 0u);
    };
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) > key(b); });
    return order;
}

QueueFamilyChoice ChooseQueueFamilies(const std::vector<QueueFamilyInfo>& families)
{
    QueueFamilyChoice choice;
    if (families.empty())
        return choice;
    if (families.size() == 1) {
        choice.Graphics = choice.Compute = choice.Present = 0;
    } else {
        for (uint32_t i = 0; i < families.size(); ++i) {
            const VkQueueFlags f = families[i].Flags;
            if (choice.Graphics == kNoQueueFamily && (f & VK_QUEUE_GRAPHICS_BIT) && (f & VK_QUEUE_COMPUTE_BIT))
                choice.Graphics = i;
            if (choice.Compute == kNoQueueFamily && (f & VK_QUEUE_COMPUTE_BIT) && !(f & VK_QUEUE_GRAPHICS_BIT))
                choice.Compute = i;
        }
        if (choice.Compute == kNoQueueFamily)
            choice.Compute = choice.Graphics;
        // Presenting from the graphics family is preferred; the search for another family runs
        // only when that one can't present.
        if (choice.Graphics != kNoQueueFamily && families[choice.Graphics].CanPresent) {
            choice.Present = choice.Graphics;
        } else {
            for (uint32_t i = 0; i < families.size() && choice.Present == kNoQueueFamily; ++i)
                if (families[i].CanPresent)
                    choice.Present = i;
        }
    }
    // An incomplete choice goes back with Requests empty; past this point all three indices are
    // valid for families.
    if (!choice.Complete())
        return choice;

    const bool shared = choice.Compute == choice.Graphics;
    // With a graphics-and-compute family of 16 queues and no compute-only family, two queues are
    // requested and compute uses index 1. With a QueueCount of 1, one is requested and both roles
    // share queue 0.
    const uint32_t graphicsCount = shared && families[choice.Graphics].QueueCount > 1 ? 2 : 1;
    choice.Requests.push_back({choice.Graphics, graphicsCount});
    if (!shared)
        choice.Requests.push_back({choice.Compute, 1});
    // Vulkan wants each queue family at most once among the device's queue requests, so present
    // adds one only when neither other role has already asked for its family.
    if (choice.Present != choice.Graphics && choice.Present != choice.Compute)
        choice.Requests.push_back({choice.Present, 1});
    choice.ComputeQueueIndex = shared && graphicsCount > 1 ? 1 : 0;
    return choice;
}

VkSampleCountFlagBits MaxSampleCount(VkSampleCountFlags colorCounts, VkSampleCountFlags depthCounts)
{
    // Counts are bit flags: colour 0xF (1 to 8 samples) and depth 0x7 (1 to 4) share 0x7, so the
    // loop, going from the highest down, returns 4.
    const VkSampleCountFlags common = colorCounts & depthCounts;
    for (VkSampleCountFlagBits bit : {VK_SAMPLE_COUNT_64_BIT, VK_SAMPLE_COUNT_32_BIT, VK_SAMPLE_COUNT_16_BIT,
                                      VK_SAMPLE_COUNT_8_BIT, VK_SAMPLE_COUNT_4_BIT, VK_SAMPLE_COUNT_2_BIT})
        if (common & bit)
            return bit;
    return VK_SAMPLE_COUNT_1_BIT;
}

std::vector<uint64_t> BufferGroupPieces(uint64_t size, uint64_t largest, uint64_t maxAllocation, uint64_t maxStorageRange)
{
    uint64_t piece = 0;
    // For size 10 with limits 4, 0 and 6 the zero is skipped, the piece is 4, and the loop below
    // yields 4, 4 and 2.
    for (uint64_t limit : {largest, maxAllocation, maxStorageRange})
        if (limit != 0 && (piece == 0 || limit < piece))
            piece = limit;
    if (piece == 0)
        piece = size; // nothing limits a piece: one buffer holds it all
    std::vector<uint64_t> pieces;
    // A size of 0 gives an empty list. The piece is non-zero whenever size is, so the loop
    // advances.
    for (uint64_t done = 0; done < size; done += piece)
        pieces.push_back(std::min(piece, size - done));
    return pieces;
}

} // namespace AppCore::GpuSelection
