// Tier, ranking, queue-family and sizing rules, checked with made-up GPUs.
#include "gpu/device/GpuSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace AppCore;
namespace gs = AppCore::GpuSelection;

namespace {

constexpr uint32_t V10 = VK_MAKE_VERSION(1, 0, 0);
constexpr uint32_t V11 = VK_MAKE_VERSION(1, 1, 0);
constexpr uint32_t V12 = VK_MAKE_VERSION(1, 2, 162);
constexpr uint32_t V13 = VK_MAKE_VERSION(1, 3, 0);
// These identify drivers, not card makers: kAmd and kRadv both stand for AMD hardware, yet the
// rules treat them differently.
constexpr uint32_t kAmd = 1, kRadv = 3, kNvidia = 4, kLavapipe = 13;

// Losing one of these fails the Core tier, as the MissingCoreFeatureFailsCore case shows.
const std::set<std::string> kCoreFeatures = {"features.fillModeNonSolid", "features.shaderClipDistance",
                                             "features.multiDrawIndirect", "shaderDrawParameters"};
// These are optional for Core. A device without them gets a message for each and loses descriptor
// indexing, but still passes Core.
const std::set<std::string> kIndexingFeatures = {
    "descriptorBindingUpdateUnusedWhilePending", "descriptorBindingPartiallyBound", "descriptorBindingVariableDescriptorCount",
    "runtimeDescriptorArray", "shaderSampledImageArrayNonUniformIndexing", "descriptorIndexing"};

// Joins the rule tables themselves instead of repeating their names, so an extension added to one
// of these lists is offered here automatically.
std::vector<std::string> AllExtensions()
{
    std::vector<std::string> all;
    for (const auto* list : {&gs::extensions_core, &gs::extensions_raytrace, &gs::extensions_ray_query, &gs::extensions_GPUCOM,
                             &gs::extensions_GPUCOM_NV})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

// Takes the list by value, so the caller's copy is untouched. A name that is not in the list
// leaves it unchanged.
std::vector<std::string> Without(std::vector<std::string> list, const std::string& name)
{
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    return list;
}

// Every feature any tier asks for.
std::set<std::string> AllFeatures()
{
    // Unlike the extensions, the feature names are written out here. A feature newly required by a
    // tier must be added too, or the cases that expect full support will report it as missing.
    std::set<std::string> all = kCoreFeatures;
    all.insert(kIndexingFeatures.begin(), kIndexingFeatures.end());
    for (const char* f : {"features.samplerAnisotropy", "features.geometryShader", "rayTracingPipeline", "accelerationStructure",
                          "timelineSemaphore", "storageBuffer8BitAccess", "storageBuffer16BitAccess", "bufferDeviceAddress",
                          "shaderInt8", "rayQuery", "features.shaderInt16", "features.shaderInt64", "features.shaderFloat64",
                          "shaderBufferInt64Atomics", "shaderSubgroupExtendedTypes", "shaderSharedInt64Atomics",
                          "inlineUniformBlock", "shaderBufferFloat32Atomics", "shaderBufferFloat32AtomicAdd",
                          "shaderBufferFloat64Atomics", "shaderBufferFloat64AtomicAdd", "shaderSharedFloat32Atomics",
                          "shaderSharedFloat32AtomicAdd", "shaderSharedFloat64Atomics", "shaderSharedFloat64AtomicAdd"})
        all.insert(f);
    return all;
}

// Runs the two passes on one tiers record, extensions first, so the feature pass can build on what
// the extension pass decided. The feature lookup is a plain set search, which lets a test remove a
// single feature by name.
GpuTiers Assess(const GpuDescription& gpu, const std::set<std::string>& features)
{
    GpuTiers tiers;
    gs::CheckExtensionTiers(gpu, tiers);
    // The name is turned into a std::string because a set with the default comparison cannot be
    // searched with a string_view.
    gs::CheckFeatureTiers(gpu, [&](std::string_view name) { return features.count(std::string(name)) > 0; }, tiers);
    return tiers;
}

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool Enabled(const GpuTiers& t, const std::string& extension)
{
    // The enabled extensions are C strings. Comparing them with a std::string compares the text,
    // not the pointers.
    return std::any_of(t.EnabledExtensions.begin(), t.EnabledExtensions.end(), [&](const char* e) { return extension == e; });
}

} // namespace

// The cases fill this by position, so the order of the five flags matters: core, ray tracing, ray
// query, GPU compute, descriptor indexing.
struct TierCase {
    const char* name;
    GpuDescription gpu;
    std::set<std::string> features;
    bool core, raytracing, rayQuery, gpucom, indexing;
    std::vector<std::string> messages; // exactly these, in order
};

// GoogleTest finds this by argument type and prints the case name instead of dumping the object's
// bytes.
void PrintTo(const TierCase& c, std::ostream* os) { *os << c.name; }

class TierRules : public ::testing::TestWithParam<TierCase> {};

TEST_P(TierRules, DecidesTiersAndMessages)
{
    const TierCase& c = GetParam();
    const GpuTiers t = Assess(c.gpu, c.features);
    EXPECT_EQ(t.Core, c.core);
    EXPECT_EQ(t.Raytracing, c.raytracing);
    EXPECT_EQ(t.RayQuery, c.rayQuery);
    EXPECT_EQ(t.GPUCOM, c.gpucom);
    EXPECT_EQ(t.DescriptorIndexing, c.indexing);
    // The whole list is compared, so an extra, repeated or reordered message fails the case.
    EXPECT_EQ(t.MissingSupport, c.messages);
}

const auto kDiscrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
const auto kCpu = VK_PHYSICAL_DEVICE_TYPE_CPU;

// Vulkan 1.0 ends with a single message although everything is offered, and 1.1 can pass Core but
// none of the higher tiers. From 1.2 on the tiers are judged separately: without the swapchain
// extension Core fails while ray tracing, ray query and GPU compute still pass, and without ray
// query ray tracing remains. RADV fails GPU compute even on a discrete card, with the same message
// a CPU device gets.
INSTANTIATE_TEST_SUITE_P(
    Gpus, TierRules,
    ::testing::Values(
        TierCase{"Vulkan10", {V10, kDiscrete, kNvidia, AllExtensions()}, AllFeatures(), false, false, false, false, false,
                 {"Tarvo requires at least Vulkan 1.1"}},
        TierCase{"NvidiaWithEverything", {V12, kDiscrete, kNvidia, AllExtensions()}, AllFeatures(), true, true, true, true, true, {}},
        TierCase{"Vulkan11WithCoreExtensions",
                 {V11, kDiscrete, kNvidia, {"VK_KHR_swapchain", "VK_EXT_descriptor_indexing"}},
                 AllFeatures(), true, false, false, false, true,
                 {"Device does not support Vulkan 1.2 or better"}},
        TierCase{"NoSwapchain", {V13, kDiscrete, kNvidia, Without(AllExtensions(), "VK_KHR_swapchain")}, AllFeatures(), false,
                 true, true, true, false, {"Device does not support required Core extension: VK_KHR_swapchain"}},
        TierCase{"LavapipeLike: CPU device without descriptor indexing still passes Core",
                 {V13, kCpu, kLavapipe, {"VK_KHR_swapchain"}}, kCoreFeatures, true, false, false, false, false,
                 {"Device does not support required Raytracing extension: VK_KHR_acceleration_structure",
                  "Device does not support required Raytracing extension: VK_KHR_ray_tracing_pipeline",
                  "Device does not support required Raytracing extension: VK_KHR_pipeline_library",
                  "Device does not support required Raytracing extension: VK_KHR_deferred_host_operations",
                  "Device does not support required Ray Query extension: VK_KHR_ray_query. Picking of ray-traced objects is disabled.",
                  "Device is not a discrete GPU for GPU Compute",
                  "Device does not support required GPU Compute extension: VK_EXT_inline_uniform_block",
                  "Device does not support required GPU Compute extension: VK_EXT_shader_atomic_float",
                  "Device does not support optional Core feature: descriptorBindingUpdateUnusedWhilePending",
                  "Device does not support optional Core feature: descriptorBindingVariableDescriptorCount",
                  "Device does not support optional Core feature: descriptorBindingPartiallyBound",
                  "Device does not support optional Core feature: runtimeDescriptorArray",
                  "Device does not support optional Core feature: shaderSampledImageArrayNonUniformIndexing",
                  "Device does not support optional Core feature: descriptorIndexing"}},
        TierCase{"MissingCoreFeatureFailsCore",
                 {V12, kDiscrete, kAmd, AllExtensions()},
                 [] { auto f = AllFeatures(); f.erase("features.multiDrawIndirect"); return f; }(), false, true, true, true,
                 true, {"Device does not support required Core feature: features.multiDrawIndirect"}},
        TierCase{"RadvIsNotGpuCompute", {V12, kDiscrete, kRadv, AllExtensions()}, AllFeatures(), true, true, true, false,
                 true, {"Device is not a discrete GPU for GPU Compute"}},
        TierCase{"ThreeMissingGpucomFeaturesInTableOrder",
                 {V12, kDiscrete, kNvidia, AllExtensions()},
                 [] {
                     auto f = AllFeatures();
                     // The names are removed in a different order from the one expected in the
                     // messages, which follow the rule table.
                     for (const char* x : {"shaderSharedInt64Atomics", "features.shaderFloat64", "shaderSharedFloat64AtomicAdd"})
                         f.erase(x);
                     return f;
                 }(),
                 true, true, true, false, true,
                 {"Device does not support required GPUCOM feature: features.shaderFloat64",
                  "Device does not support required GPUCOM feature: shaderSharedInt64Atomics",
                  "Device does not support required GPUCOM feature: shaderSharedFloat64AtomicAdd"}},
        TierCase{"MissingRayQuery", {V12, kDiscrete, kNvidia, Without(AllExtensions(), "VK_KHR_ray_query")}, AllFeatures(),
                 true, true, false, true, true,
                 {"Device does not support required Ray Query extension: VK_KHR_ray_query. Picking of ray-traced objects is disabled."}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest allows letters, digits and underscores in these names, so the explanation
        // after a colon is cut off: the Lavapipe case becomes LavapipeLike. Without a colon, find
        // returns npos and substr keeps the whole name.
        n = n.substr(0, n.find(':'));
        return n;
    });

// A plain TEST can share this suite name because the parameterised cases are registered with the
// prefix, as Gpus/TierRules.
TEST(TierRules, EnablesOfferedExtensionsEvenWhenTheirTierFails)
{
    // RADV: GPU compute fails on the driver, yet both offered extensions are enabled.
    const GpuTiers t = Assess({V12, kDiscrete, kRadv, AllExtensions()}, AllFeatures());
    EXPECT_TRUE(Enabled(t, "VK_EXT_inline_uniform_block"));
    EXPECT_TRUE(Enabled(t, "VK_EXT_shader_atomic_float"));
    EXPECT_FALSE(Enabled(t, "VK_NV_shader_sm_builtins")); // the NVIDIA list is only read for NVIDIA
}

TEST(TierRules, DescriptorIndexingExtensionIsOptionalOnVulkan12)
{
    // Descriptor indexing became part of Vulkan 1.2 itself, so on that version the separate
    // extension may be absent without a message.
    const GpuTiers t = Assess({V12, kDiscrete, kNvidia, Without(AllExtensions(), "VK_EXT_descriptor_indexing")}, AllFeatures());
    EXPECT_TRUE(t.Core);
    EXPECT_FALSE(Enabled(t, "VK_EXT_descriptor_indexing"));
    EXPECT_TRUE(t.MissingSupport.empty());
}

TEST(TierRules, AmdProprietarySkipsFloatAtomics)
{
    // AllFeatures offers the float atomics, so their absence from the enabled list comes from the
    // driver rule and not from missing support. GPU compute passes regardless.
    const GpuTiers t = Assess({V12, kDiscrete, kAmd, AllExtensions()}, AllFeatures());
    EXPECT_TRUE(t.GPUCOM);
    EXPECT_FALSE(Has(t.EnabledFeatures, "shaderBufferFloat32Atomics"));
    EXPECT_TRUE(Has(t.EnabledFeatures, "inlineUniformBlock"));
}

TEST(TierRules, SharedRaytracingFeaturesAreCheckedOnceByGpucom)
{
    const GpuTiers t = Assess({V12, kDiscrete, kNvidia, AllExtensions()}, AllFeatures());
    // Both the ray-tracing and the GPU-compute checks want this feature. A count of 2 would mean
    // that both had added it.
    EXPECT_EQ(std::count(t.EnabledFeatures.begin(), t.EnabledFeatures.end(), "timelineSemaphore"), 1);
    // Without GPU compute the ray-tracing checks take them over.
    const GpuTiers radv = Assess({V12, kDiscrete, kRadv, AllExtensions()}, AllFeatures());
    EXPECT_EQ(std::count(radv.EnabledFeatures.begin(), radv.EnabledFeatures.end(), "timelineSemaphore"), 1);
}

TEST(TierRules, TimelineSemaphoresAreEnabledWhereverOfferedForTheComputeKernels)
{
    // Starts from the core features alone, so the timeline semaphore is the one extra feature this
    // CPU device offers.
    std::set<std::string> lavapipe = kCoreFeatures;
    lavapipe.insert("timelineSemaphore");
    const GpuTiers cpu = Assess({V13, kCpu, kLavapipe, {"VK_KHR_swapchain"}}, lavapipe);
    EXPECT_FALSE(cpu.GPUCOM);
    // The feature is enabled although no tier above Core passes, and still just once.
    EXPECT_EQ(std::count(cpu.EnabledFeatures.begin(), cpu.EnabledFeatures.end(), "timelineSemaphore"), 1);
    // A device that does not offer it keeps Core; the feature is simply left out of the enabled
    // list.
    const GpuTiers without = Assess({V13, kCpu, kLavapipe, {"VK_KHR_swapchain"}}, kCoreFeatures);
    EXPECT_FALSE(Has(without.EnabledFeatures, "timelineSemaphore"));
    EXPECT_TRUE(without.Core);
    // On 1.1 the feature stays off even though the lookup would say yes.
    const GpuTiers v11 = Assess({V11, kCpu, kLavapipe, {"VK_KHR_swapchain"}}, lavapipe);
    EXPECT_FALSE(Has(v11.EnabledFeatures, "timelineSemaphore"));
}

TEST(TierRules, FeatureRecordsFollowVersionAndTiers)
{
    GpuTiers v11;
    // Below 1.2 there is no combined 1.2 record, so the enabled extension is what calls for the
    // separate descriptor-indexing record.
    v11.EnabledExtensions = {"VK_KHR_swapchain", "VK_EXT_descriptor_indexing"};
    const FeatureRecords a = gs::FeatureRecordsToQuery(V11, v11);
    EXPECT_TRUE(a.DescriptorIndexing);
    EXPECT_TRUE(a.ShaderDrawParameters);
    EXPECT_FALSE(a.Vulkan11 || a.Vulkan12 || a.RayQuery || a.InlineUniformBlock);

    // Only the ray-tracing tier is set, so the ray-query record must stay out although the two are
    // related.
    GpuTiers rt;
    rt.Raytracing = true;
    const FeatureRecords b = gs::FeatureRecordsToQuery(V13, rt);
    EXPECT_TRUE(b.Vulkan11 && b.Vulkan12 && b.RayTracingPipeline && b.AccelerationStructure);
    // The combined 1.1 and 1.2 records already contain the draw-parameter and descriptor-indexing
    // fields. Vulkan does not allow a combined record to be chained with the separate ones it
    // covers when a device is created.
    EXPECT_FALSE(b.DescriptorIndexing || b.ShaderDrawParameters || b.RayQuery || b.InlineUniformBlock || b.AtomicFloat);
}

TEST(VersionRules, SplitsAndClassifiesVersions)
{
    EXPECT_EQ(gs::VersionText(VK_MAKE_VERSION(1, 2, 162)), "1 2 162");
    EXPECT_TRUE(gs::IsVulkan10(V10));
    EXPECT_TRUE(gs::IsVulkan11(V11));
    EXPECT_TRUE(gs::IsVulkan12OrBetter(V13));
    // A plain numeric comparison would accept 2.5.0. The rule also requires the major version to
    // be 1.
    EXPECT_FALSE(gs::IsVulkan12OrBetter(VK_MAKE_VERSION(2, 5, 0)));
}

// The expected order lists input indexes, best first: {1, 0} means the second GPU wins.
struct RankCase {
    const char* name;
    std::vector<GpuRankKeys> gpus;
    std::vector<uint32_t> order;
};

void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class Ranking : public ::testing::TestWithParam<RankCase> {};

TEST_P(Ranking, OrdersBestFirst) { EXPECT_EQ(gs::RankGpus(GetParam().gpus), GetParam().order); }

// Keys are compared from the most to the least important, and equal GPUs keep their input order.
// Heaps of 4, 8 and 8 give {1, 2, 0}: the two larger ones come first, in the order they were
// listed. Warp counts of 0 and 200 are not compared, because 0 means the count is unknown, so that
// pair stays {0, 1}. With 100 against 200 the larger count wins.
INSTANTIATE_TEST_SUITE_P(
    Gpus, Ranking,
    ::testing::Values(
        RankCase{"OneGpu", {{false, 0, false, false, false, 0, 0}}, {0}},
        RankCase{"DiscreteBeatsIntegrated", {{true, 0, true, true, false, 0, 0}, {true, 1, true, true, false, 8ull << 30, 0}}, {1, 0}},
        RankCase{"LargerWarpCountWins", {{true, 1, true, true, true, 8, 100}, {true, 1, true, true, true, 8, 200}}, {1, 0}},
        RankCase{"WarpKeySkippedWhenOneLacksIt", {{true, 1, true, true, true, 8, 0}, {true, 1, true, true, true, 8, 200}}, {0, 1}},
        RankCase{"RaytracingAboveGpucom", {{true, 1, true, false, false, 8, 0}, {true, 1, false, false, true, 8, 0}}, {0, 1}},
        RankCase{"CoreAboveEverything", {{false, 1, true, true, true, 64, 0}, {true, 0, false, false, false, 0, 0}}, {1, 0}},
        RankCase{"HeapDecidesBetweenEquals", {{true, 1, false, false, false, 4, 0}, {true, 1, false, false, false, 8, 0},
                                              {true, 1, false, false, false, 8, 0}}, {1, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The requests are pairs of queue family and number of queues, in the order the choice lists them.
struct QueueCase {
    const char* name;
    std::vector<QueueFamilyInfo> families;
    uint32_t graphics, compute, present, computeIndex;
    std::vector<std::pair<uint32_t, uint32_t>> requests;
};

void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class QueueFamilies : public ::testing::TestWithParam<QueueCase> {};

TEST_P(QueueFamilies, ChoosesFamiliesAndQueues)
{
    const QueueCase& c = GetParam();
    const QueueFamilyChoice q = gs::ChooseQueueFamilies(c.families);
    EXPECT_EQ(q.Graphics, c.graphics);
    EXPECT_EQ(q.Compute, c.compute);
    EXPECT_EQ(q.Present, c.present);
    EXPECT_EQ(q.ComputeQueueIndex, c.computeIndex);
    // The requests are copied into pairs so that the whole list can be compared, and printed on
    // failure, in one step.
    std::vector<std::pair<uint32_t, uint32_t>> requests;
    for (const QueueRequest& r : q.Requests)
        requests.emplace_back(r.Family, r.Count);
    EXPECT_EQ(requests, c.requests);
}

// Real graphics families support transfers as well, so the made-up ones do too.
constexpr VkQueueFlags GC = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
constexpr VkQueueFlags C = VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
constexpr VkQueueFlags T = VK_QUEUE_TRANSFER_BIT;
constexpr uint32_t NONE = kNoQueueFamily;

// With 16 queues in the shared family, compute takes index 1 and two queues are requested; with
// one queue, both roles use index 0. A dedicated compute family is preferred and starts at its own
// index 0. A lone family serves all three roles whatever its flags say. When a role stays
// unfilled, the request list is empty, even if other roles were found.
INSTANTIATE_TEST_SUITE_P(
    Gpus, QueueFamilies,
    ::testing::Values(
        QueueCase{"SharedFamilyWith16Queues", {{GC, 16, true}, {T, 2, false}}, 0, 0, 0, 1, {{0, 2}}},
        QueueCase{"SharedFamilyWithOneQueue", {{GC, 1, true}, {T, 1, false}}, 0, 0, 0, 0, {{0, 1}}},
        QueueCase{"DedicatedComputeFamily", {{GC, 16, true}, {T, 2, false}, {C, 8, false}}, 0, 2, 0, 0, {{0, 1}, {2, 1}}},
        QueueCase{"SeparatePresentFamily", {{GC, 1, false}, {T, 1, true}}, 0, 0, 1, 0, {{0, 1}, {1, 1}}},
        QueueCase{"SingleFamilyIsUsedForAll", {{T, 1, false}}, 0, 0, 0, 0, {{0, 1}}},
        QueueCase{"NoGraphicsAndComputeFamily", {{T, 1, true}, {C, 1, true}}, NONE, 1, 0, 0, {}},
        QueueCase{"NoFamilyPresents", {{GC, 4, false}, {C, 1, false}}, 0, 1, NONE, 0, {}},
        QueueCase{"NoFamilies", {}, NONE, NONE, NONE, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QueueFamilies, IncompleteChoiceIsReported)
{
    // The second family can compute and both can present, but neither offers graphics and compute
    // together, so the choice stays incomplete.
    EXPECT_FALSE(gs::ChooseQueueFamilies({{T, 1, true}, {C, 1, true}}).Complete());
    EXPECT_TRUE(gs::ChooseQueueFamilies({{GC, 1, true}}).Complete());
}

TEST(SampleCount, TakesTheHighestCommonCount)
{
    // The flags are bit masks, and the highest bit set in both wins: 0xF and 0x7 share 0x7, whose
    // top bit is 4 samples. 0x5 and 0x3 share just bit 0, which gives 1 sample, and so does an
    // empty mask.
    const struct {
        VkSampleCountFlags color, depth;
        VkSampleCountFlagBits expected;
    } cases[] = {{0xF, 0x7, VK_SAMPLE_COUNT_4_BIT}, {0x1, 0x1, VK_SAMPLE_COUNT_1_BIT}, {0x7F, 0x7F, VK_SAMPLE_COUNT_64_BIT},
                 {0x0, 0x0, VK_SAMPLE_COUNT_1_BIT}, {0x5, 0x3, VK_SAMPLE_COUNT_1_BIT}};
    for (const auto& c : cases)
        EXPECT_EQ(gs::MaxSampleCount(c.color, c.depth), c.expected) << std::hex << c.color << " " << c.depth;
}

TEST(BufferGroups, SplitsIntoPiecesOfTheSmallestLimit)
{
    // The piece size is the smallest limit that is not zero, as zero stands for no limit. For 10
    // bytes with a device maximum of 8 and a storage range of 5, the pieces are 5 and 5.
    const struct {
        uint64_t size, largest, maxAllocation, storage;
        std::vector<uint64_t> pieces;
    } cases[] = {
        {10, 4, 100, 0, {4, 4, 2}},
        {8, 4, 100, 0, {4, 4}},
        {10, 0, 4, 0, {4, 4, 2}},   // no own limit: the device maximum
        {10, 64, 3, 0, {3, 3, 3, 1}}, // own limit above the device maximum
        {10, 0, 8, 5, {5, 5}},       // storage buffers: the storage range limits too
        {0, 4, 100, 0, {}},
        {10, 0, 0, 0, {10}},         // a device that reports no maximum: one piece, never an endless loop
    };
    for (const auto& c : cases)
        EXPECT_EQ(gs::BufferGroupPieces(c.size, c.largest, c.maxAllocation, c.storage), c.pieces) << c.size << "/" << c.largest;
}

TEST(BufferGroups, RoundsToAtoms)
{
    // A value is raised to the next multiple of the atom, and exact multiples, including 0, stay
    // as they are. So 64 remains 64 while 65 becomes 128, and an atom of 1 changes nothing.
    EXPECT_EQ(gs::RoundUpToAtom(1, 64), 64u);
    EXPECT_EQ(gs::RoundUpToAtom(64, 64), 64u);
    EXPECT_EQ(gs::RoundUpToAtom(65, 64), 128u);
    EXPECT_EQ(gs::RoundUpToAtom(0, 64), 0u);
    EXPECT_EQ(gs::RoundUpToAtom(7, 1), 7u);
}
