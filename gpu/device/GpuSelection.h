// The rules that assess, rank and set up a GPU, written over plain records so
// that each rule can be checked with made-up devices; the Vulkan side only
// fills these records from the driver and applies the outcome.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace AppCore {

// What the tier checks read of one GPU.
struct GpuDescription {
    uint32_t ApiVersion = 0;
    uint32_t DeviceType = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    uint32_t DriverID = 1; // the driver-properties default when the GPU cannot report one
    std::vector<std::string> Extensions;
};

// The outcome of the tier checks.
struct GpuTiers {
    bool Core = false;
    bool Raytracing = false;
    bool RayQuery = false;
    bool GPUCOM = false;
    // Every descriptor-indexing feature is present and enabled. Drawing and
    // compute work without it (fixed-size sets, bound per draw or dispatch).
    bool DescriptorIndexing = false;
    std::vector<const char*> EnabledExtensions;
    std::vector<std::string> EnabledFeatures;
    std::vector<std::string> MissingSupport;
};

// Which optional records the feature query chains, given the GPU's version and
// the tiers its extensions allow.
struct FeatureRecords {
    bool Vulkan11 = false;
    bool Vulkan12 = false;
    bool DescriptorIndexing = false;   // 1.1 GPUs read these features from the extension's record
    bool ShaderDrawParameters = false; // 1.1 GPUs read shaderDrawParameters from its own record
    bool InlineUniformBlock = false;
    bool AtomicFloat = false;
    bool RayQuery = false;
    bool RayTracingPipeline = false;
    bool AccelerationStructure = false;
};

struct GpuRankKeys {
    bool Core = false;
    uint32_t Discrete = 0;
    bool Raytracing = false;
    bool RayQuery = false;
    bool GPUCOM = false;
    uint64_t LargestDeviceLocalHeap = 0;
    uint32_t WarpCount = 0;
};

struct QueueFamilyInfo {
    VkQueueFlags Flags = 0;
    uint32_t QueueCount = 0;
    bool CanPresent = false;
};

struct QueueRequest {
    uint32_t Family = 0;
    uint32_t Count = 0;
};

constexpr uint32_t kNoQueueFamily = 0xFFFFFFFF;

struct QueueFamilyChoice {
    uint32_t Graphics = kNoQueueFamily;
    uint32_t Compute = kNoQueueFamily;
    uint32_t Present = kNoQueueFamily;
    std::vector<QueueRequest> Requests;
    // Queue index of the compute queue within its family: 1 when it shares the
    // graphics family and that family gave two queues.
    uint32_t ComputeQueueIndex = 0;
    bool Complete() const { return Graphics != kNoQueueFamily && Compute != kNoQueueFamily && Present != kNoQueueFamily; }
};

namespace GpuSelection {

extern const std::vector<const char*> extensions_core;
extern const std::vector<const char*> extensions_raytrace;
extern const std::vector<const char*> extensions_ray_query;
extern const std::vector<const char*> extensions_GPUCOM;
extern const std::vector<const char*> extensions_GPUCOM_NV;
extern const std::vector<const char*> extensions_core_debug;

constexpr uint32_t VersionMajor(uint32_t v) { return v >> 22; }
constexpr uint32_t VersionMinor(uint32_t v) { return (v >> 12) & 0x3FF; }
constexpr uint32_t VersionPatch(uint32_t v) { return v & 0xFFF; }
// "major minor patch", as the start-up lines print versions.
std::string VersionText(uint32_t v);

constexpr bool IsVulkan10(uint32_t v) { return VersionMajor(v) == 1 && VersionMinor(v) == 0; }
constexpr bool IsVulkan11(uint32_t v) { return VersionMajor(v) == 1 && VersionMinor(v) == 1; }
constexpr bool IsVulkan12OrBetter(uint32_t v) { return VersionMajor(v) == 1 && VersionMinor(v) >= 2; }

bool HasExtension(const std::vector<std::string>& available, std::string_view name);

// Decides the tiers by version and extensions; enables every listed extension
// the GPU offers.
void CheckExtensionTiers(const GpuDescription& gpu, GpuTiers& tiers);

FeatureRecords FeatureRecordsToQuery(uint32_t apiVersion, const GpuTiers& tiers);

// Checks the features of each tier that is still open. `supported` answers by
// feature name ("features.x" for the Vulkan 1.0 set); every supported feature
// checked is added to EnabledFeatures. Does nothing when Core failed.
void CheckFeatureTiers(const GpuDescription& gpu, const std::function<bool(std::string_view)>& supported,
                       GpuTiers& tiers);

// GPU indices, best first; ties keep enumeration order.
std::vector<uint32_t> RankGpus(const std::vector<GpuRankKeys>& gpus);

// The graphics, compute and present families and the queues to ask for. An
// incomplete choice (no graphics-and-compute family, or none that presents)
// means the GPU cannot be used.
QueueFamilyChoice ChooseQueueFamilies(const std::vector<QueueFamilyInfo>& families);

// The highest sample count both colour and depth framebuffers support.
VkSampleCountFlagBits MaxSampleCount(VkSampleCountFlags colorCounts, VkSampleCountFlags depthCounts);

// Sizes of the pieces a buffer group of `size` bytes is split into. The piece
// is the smallest non-zero limit among `largest`, `maxAllocation` and
// `maxStorageRange` (0 = no limit from it); with no limit at all, one piece.
std::vector<uint64_t> BufferGroupPieces(uint64_t size, uint64_t largest, uint64_t maxAllocation, uint64_t maxStorageRange);

// Rounds up to a multiple of a power-of-two atom size (0 or 1 leaves it).
constexpr uint64_t RoundUpToAtom(uint64_t size, uint64_t atom)
{
    return atom <= 1 ? size : (size + atom - 1) & ~(atom - 1);
}

} // namespace GpuSelection
} // namespace AppCore
