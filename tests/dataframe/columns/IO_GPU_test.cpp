// The dataframe sort's compute context: which GPUs it picks (made-up device
// records), how it splits buffers and readbacks, and the context itself on
// lavapipe handed to it directly.
#include "dataframe/columns/IO_GPU.h"

#include "dataframe/columns/IO_GPUDispatch.h"
#include "gpu/compute/c_COM_PipelineBase.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

using namespace tarvo::test;
using RVEvalCore::RVCore;
using GpuSelRecord = RVEvalCore::RVCore::PhysicalDeviceInfo;

namespace {

// The selection and buffer tests need no GPU: they start from a made-up record of a complete
// device, change one or a few properties, and check what the qualifying, ranking, chaining and
// splitting functions make of it. Qualifying writes its results into the record it is given, so
// each check builds a fresh one. The context tests then construct real contexts, one left to pick
// a device itself and two given the name of Mesa's CPU device, and exercise setup, descriptor
// sets, buffer groups and staging copies on them.
constexpr uint64_t kGpuSelGiB = uint64_t(1) << 30;

VkExtensionProperties GpuSelExtension(const char* name)
{
    VkExtensionProperties e{};
    // At most one byte less than the array is copied, and the structure starts zeroed, so the name
    // stays null-terminated even when it is cut short.
    std::strncpy(e.extensionName, name, sizeof e.extensionName - 1);
    return e;
}

// A discrete Vulkan 1.3 GPU with everything the program asks for: a
// graphics family, a compute-only family and a transfer-only family.
GpuSelRecord GpuSelGoodDevice()
{
    GpuSelRecord r;
    r.Properties2.properties.deviceType = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    r.Properties2.properties.apiVersion = VK_MAKE_API_VERSION(0, 1, 3, 200);
    std::strcpy(r.Properties2.properties.deviceName, "made-up GPU");
    r.Properties2.properties.limits.maxStorageBufferRange = 0xFFFFFFFFu;
    // With this driver the atomic float features can stay unset and the device still qualifies;
    // only the NVIDIA driver is held to them.
    r.DriverProperties.driverID = VK_DRIVER_ID_AMD_OPEN_SOURCE;
    r.Maintenance3.maxMemoryAllocationSize = 8 * kGpuSelGiB;
    for (const char* name : {"VK_KHR_driver_properties", "VK_KHR_maintenance3", "VK_EXT_inline_uniform_block",
                             "VK_EXT_shader_atomic_float"})
        r.Extensions.push_back(GpuSelExtension(name));
    // The two heaps add up to the 24 GiB that the enabling test expects as the total.
    r.MemoryProperties.memoryHeapCount = 2;
    r.MemoryProperties.memoryHeaps[0].size = 8 * kGpuSelGiB;
    r.MemoryProperties.memoryHeaps[1].size = 16 * kGpuSelGiB;
    // The order matters: the tests expect compute to land on index 1 and transfer on index 2, and
    // shrinking the list to one entry leaves only the family that does everything.
    r.QueueFamilies = {{VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, 1, 0, {}},
                       {VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, 4, 0, {}},
                       {VK_QUEUE_TRANSFER_BIT, 2, 0, {}}};
    VkPhysicalDeviceVulkan12Features& f12 = r.Vulkan12Features;
    // Listing pointers lets one loop switch on features spread over four structures. Clearing one
    // of them afterwards is how a test makes a device that lacks just that feature.
    for (VkBool32* f : {&f12.descriptorBindingUpdateUnusedWhilePending, &f12.descriptorBindingVariableDescriptorCount,
                        &f12.descriptorBindingPartiallyBound, &f12.runtimeDescriptorArray, &f12.bufferDeviceAddress,
                        &f12.timelineSemaphore, &f12.shaderInt8, &f12.shaderBufferInt64Atomics, &f12.shaderSubgroupExtendedTypes,
                        &f12.shaderSharedInt64Atomics, &f12.storageBuffer8BitAccess, &r.Features2.features.shaderInt16,
                        &r.Features2.features.shaderInt64, &r.Features2.features.shaderFloat64,
                        &r.Vulkan11Features.storageBuffer16BitAccess, &r.InlineUniformBlockFeatures.inlineUniformBlock})
        *f = VK_TRUE;
    return r;
}

// Changes the driver and offers all eight atomic float features together, since a picked device on
// this driver needs the full set. Call it before clearing a single feature, because it would
// switch that feature on again.
void GpuSelNvidia(GpuSelRecord& r)
{
    r.DriverProperties.driverID = VK_DRIVER_ID_NVIDIA_PROPRIETARY;
    VkPhysicalDeviceShaderAtomicFloatFeaturesEXT& a = r.AtomicFloatFeatures;
    for (VkBool32* f : {&a.shaderBufferFloat32Atomics, &a.shaderBufferFloat32AtomicAdd, &a.shaderBufferFloat64Atomics,
                        &a.shaderBufferFloat64AtomicAdd, &a.shaderSharedFloat32Atomics, &a.shaderSharedFloat32AtomicAdd,
                        &a.shaderSharedFloat64Atomics, &a.shaderSharedFloat64AtomicAdd})
        *f = VK_TRUE;
}

void GpuSelDropExtension(GpuSelRecord& r, const char* name)
{
    // Names are compared by content, because the extension name is a character array inside the
    // structure; a name that isn't in the list leaves it unchanged.
    std::erase_if(r.Extensions, [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// Copies the enabled names into strings so that a comparison with an expected list goes by text
// and order, not by pointer.
std::vector<std::string> GpuSelEnabled(const GpuSelRecord& r) { return {r.EnabledExtensions.begin(), r.EnabledExtensions.end()}; }

// Each row is one departure from the complete device, judged under both rules. Being handed to the
// context forgives the device type, missing extensions, a shared queue family and the lesser
// features, but not a wrong Vulkan version, a missing compute family, or the lack of 64-bit
// integers or buffer addresses.
TEST(GpuSortSelection, WhichDevicesQualify)
{
    struct Case {
        const char* name;
        std::function<void(GpuSelRecord&)> change;
        bool program;  // qualifies when the context picks it itself
        bool handed;   // qualifies when handed to the context
    };
    const Case cases[] = {
        {"a complete discrete GPU", [](GpuSelRecord&) {}, true, true},
        {"an integrated GPU", [](GpuSelRecord& r) { r.Properties2.properties.deviceType = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU; }, true, true},
        {"a CPU device", [](GpuSelRecord& r) { r.Properties2.properties.deviceType = VK_PHYSICAL_DEVICE_TYPE_CPU; }, false, true},
        {"a virtual GPU", [](GpuSelRecord& r) { r.Properties2.properties.deviceType = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU; }, false, true},
        {"Vulkan 1.1", [](GpuSelRecord& r) { r.Properties2.properties.apiVersion = VK_MAKE_API_VERSION(0, 1, 1, 0); }, false, false},
        {"Vulkan 2.0", [](GpuSelRecord& r) { r.Properties2.properties.apiVersion = VK_MAKE_API_VERSION(0, 2, 0, 0); }, false, false},
        {"no driver properties", [](GpuSelRecord& r) { GpuSelDropExtension(r, "VK_KHR_driver_properties"); }, false, true},
        {"no maintenance 3", [](GpuSelRecord& r) { GpuSelDropExtension(r, "VK_KHR_maintenance3"); }, false, true},
        {"no inline uniform blocks", [](GpuSelRecord& r) { GpuSelDropExtension(r, "VK_EXT_inline_uniform_block"); }, false, true},
        {"no atomic float extension", [](GpuSelRecord& r) { GpuSelDropExtension(r, "VK_EXT_shader_atomic_float"); }, false, true},
        {"one queue family", [](GpuSelRecord& r) { r.QueueFamilies.resize(1); }, false, true},
        {"no compute family", [](GpuSelRecord& r) { r.QueueFamilies = {{VK_QUEUE_TRANSFER_BIT, 1, 0, {}}}; }, false, false},
        {"no 64-bit integers", [](GpuSelRecord& r) { r.Features2.features.shaderInt64 = VK_FALSE; }, false, false},
        {"no buffer addresses", [](GpuSelRecord& r) { r.Vulkan12Features.bufferDeviceAddress = VK_FALSE; }, false, false},
        {"no variable descriptor counts", [](GpuSelRecord& r) { r.Vulkan12Features.descriptorBindingVariableDescriptorCount = VK_FALSE; }, false, true},
        {"no 16-bit storage", [](GpuSelRecord& r) { r.Vulkan11Features.storageBuffer16BitAccess = VK_FALSE; }, false, true},
        {"NVIDIA with every atomic float", [](GpuSelRecord& r) { GpuSelNvidia(r); }, true, true},
        {"NVIDIA lacking one atomic float", [](GpuSelRecord& r) { GpuSelNvidia(r); r.AtomicFloatFeatures.shaderSharedFloat64AtomicAdd = VK_FALSE; }, false, true},
        {"AMD lacking atomic floats", [](GpuSelRecord&) {}, true, true},
    };
    for (const Case& c : cases) {
        for (bool handed : {false, true}) {
            // Built anew for each of the two modes, so that neither the previous change nor what
            // qualifying wrote into the record carries over to the next check.
            GpuSelRecord r = GpuSelGoodDevice();
            c.change(r);
            EXPECT_EQ(RVCore::QualifyPhysicalDevice(r, handed), handed ? c.handed : c.program)
                << c.name << (handed ? " (handed)" : " (picked)");
        }
    }
}

// Checks the fields that qualifying fills in, first for a complete device picked by the program
// and then for a reduced one that is only accepted when handed over.
TEST(GpuSortSelection, WhatAQualifyingDeviceEnables)
{
    GpuSelRecord r = GpuSelGoodDevice();
    ASSERT_TRUE(RVCore::QualifyPhysicalDevice(r, false));
    EXPECT_EQ(r.Name, "made-up GPU");
    // The value 2 is Vulkan's number for a discrete GPU.
    EXPECT_EQ(r.DeviceType, 2);
    EXPECT_EQ(r.ComputeFamily, 1u) << "the compute family without graphics";
    EXPECT_EQ(r.TransferFamily, 2u) << "a transfer family other than compute";
    EXPECT_FALSE(r.SharedQueueFamily);
    EXPECT_EQ(r.TotalHeapSize, 24 * kGpuSelGiB);
    // Four extensions are offered but two are enabled: driver properties and maintenance 3 are
    // needed to be picked, yet they aren't passed on to device creation.
    EXPECT_EQ(GpuSelEnabled(r), (std::vector<std::string>{"VK_EXT_inline_uniform_block", "VK_EXT_shader_atomic_float"}));
    EXPECT_TRUE(r.EnabledVulkan12Features.bufferDeviceAddress);
    EXPECT_TRUE(r.EnabledInlineUniformBlockFeatures.inlineUniformBlock);
    EXPECT_FALSE(r.EnabledAtomicFloatFeatures.shaderBufferFloat32Atomics) << "atomic floats only on the NVIDIA driver";
    EXPECT_FALSE(r.EnabledVulkan12Features.drawIndirectCount) << "no feature beyond the list";

    GpuSelRecord handed = GpuSelGoodDevice();
    // Only the first family is left, so compute and transfer have to share it.
    handed.QueueFamilies.resize(1);
    handed.Vulkan12Features.descriptorBindingPartiallyBound = VK_FALSE;
    GpuSelDropExtension(handed, "VK_EXT_inline_uniform_block");
    ASSERT_TRUE(RVCore::QualifyPhysicalDevice(handed, true));
    EXPECT_TRUE(handed.SharedQueueFamily);
    EXPECT_EQ(handed.ComputeFamily, handed.TransferFamily);
    EXPECT_FALSE(handed.EnabledVulkan12Features.descriptorBindingPartiallyBound);
    EXPECT_FALSE(handed.EnabledInlineUniformBlockFeatures.inlineUniformBlock) << "a small uniform buffer instead";
}

// The two NVIDIA extensions come on top of the two common ones, giving 4 names when both are
// offered. They are taken as a pair led by the first name: with only the second offered the count
// stays at 2.
TEST(GpuSortSelection, NvidiaExtensionsAsFarAsOffered)
{
    GpuSelRecord both = GpuSelGoodDevice();
    GpuSelNvidia(both);
    for (const char* name : {"VK_NV_shader_subgroup_partitioned", "VK_NV_shader_sm_builtins"})
        both.Extensions.push_back(GpuSelExtension(name));
    ASSERT_TRUE(RVCore::QualifyPhysicalDevice(both, false));
    EXPECT_EQ(GpuSelEnabled(both).size(), 4u);
    EXPECT_TRUE(both.EnabledAtomicFloatFeatures.shaderSharedFloat64AtomicAdd);

    GpuSelRecord second = GpuSelGoodDevice();
    GpuSelNvidia(second);
    second.Extensions.push_back(GpuSelExtension("VK_NV_shader_sm_builtins"));
    ASSERT_TRUE(RVCore::QualifyPhysicalDevice(second, false)) << "a missing first name enables neither";
    EXPECT_EQ(GpuSelEnabled(second).size(), 2u);

    // The extension is offered here but the driver is still the AMD one, which shows that the
    // driver decides and not the offer alone.
    GpuSelRecord amd = GpuSelGoodDevice();
    amd.Extensions.push_back(GpuSelExtension("VK_NV_shader_subgroup_partitioned"));
    ASSERT_TRUE(RVCore::QualifyPhysicalDevice(amd, false));
    EXPECT_EQ(GpuSelEnabled(amd).size(), 2u) << "NVIDIA extensions only on its own driver";
}

TEST(GpuSortSelection, LargestBufferPiece)
{
    struct Case {
        uint64_t allocation;
        uint32_t storageRange;
        uint64_t piece;
    };
    // At most 4 GiB, never beyond what one storage binding covers, whole
    // 8-byte keys.
    const Case cases[] = {{8 * kGpuSelGiB, 0xFFFFFFFFu, 4 * kGpuSelGiB - 8}, {kGpuSelGiB, 0xFFFFFFFFu, kGpuSelGiB},
                          {2 * kGpuSelGiB, 128u << 20, 128u << 20}, {1000003, 0xFFFFFFFFu, 1000000}};
    // In the first row the 4 GiB cap meets a binding range of 4294967295 bytes; rounding that down
    // to whole 8-byte keys gives 4294967288, which is 4 GiB less 8. In the third row the 128 MiB
    // range wins over the 2 GiB allocation, and in the last 1000003 rounds down to 1000000.
    for (const Case& c : cases) {
        GpuSelRecord r = GpuSelGoodDevice();
        r.Maintenance3.maxMemoryAllocationSize = c.allocation;
        r.Properties2.properties.limits.maxStorageBufferRange = c.storageRange;
        ASSERT_TRUE(RVCore::QualifyPhysicalDevice(r, false));
        EXPECT_EQ(r.MaxBufferSize, c.piece) << c.allocation << " / " << c.storageRange;
    }
}

TEST(GpuSortSelection, RankingAndVersionTest)
{
    // Sets the three fields directly that qualifying would otherwise fill, so the ranking is
    // tested on its own.
    auto device = [](const char* name, VkPhysicalDeviceType type, uint64_t heap) {
        GpuSelRecord r = GpuSelGoodDevice();
        r.Name = name;
        r.DeviceType = type;
        r.TotalHeapSize = heap;
        return r;
    };
    std::vector<GpuSelRecord> list = {device("igpu big", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, 64 * kGpuSelGiB),
                                device("d1", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 8 * kGpuSelGiB),
                                device("d2", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 8 * kGpuSelGiB),
                                device("d3 big", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 16 * kGpuSelGiB)};
    // Type comes before memory, so the integrated GPU goes last despite its 64 GiB. Among discrete
    // ones the larger total heap leads, and d1 and d2, which tie at 8 GiB, keep the order in which
    // they were listed.
    RVCore::RankPhysicalDevices(list);
    std::vector<std::string> names;
    for (const GpuSelRecord& r : list)
        names.push_back(r.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"d3 big", "d1", "d2", "igpu big"}));
    // The chain pointers refer to members of the same record. If sorting moved the raw pointers
    // along, a record would point into whichever record now occupies the old place.
    for (const GpuSelRecord& r : list)
        EXPECT_EQ(r.Features2.pNext, &r.Vulkan11Features) << "records moved by the ranking keep their own chains";

    VkPhysicalDeviceProperties2 p{};
    // The arguments are variant, major, minor and patch. Patch plays no part; a major version of 2
    // and a nonzero variant are refused even though their minor version is 2, so comparing the
    // packed number with a minimum would not be enough.
    const std::pair<uint32_t, bool> versions[] = {{VK_MAKE_API_VERSION(0, 1, 2, 0), true}, {VK_MAKE_API_VERSION(0, 1, 3, 250), true},
                                                  {VK_MAKE_API_VERSION(0, 1, 1, 99), false}, {VK_MAKE_API_VERSION(0, 2, 2, 0), false},
                                                  {VK_MAKE_API_VERSION(1, 1, 2, 0), false}};
    for (const auto& [version, ok] : versions) {
        p.properties.apiVersion = version;
        EXPECT_EQ(RVEvalCore::IsVulkan12OrBetter(p), ok) << version;
    }
}

// A plain member-wise copy would leave the copy's chain pointing into the source, and a Vulkan
// call that fills the copy would then write to the wrong record.
TEST(GpuSortSelection, CopiedRecordsLinkTheirOwnChains)
{
    const GpuSelRecord source = GpuSelGoodDevice();
    GpuSelRecord copy = source;
    EXPECT_EQ(copy.Properties2.pNext, &copy.DriverProperties);
    EXPECT_EQ(copy.DriverProperties.pNext, &copy.Maintenance3);
    EXPECT_EQ(copy.Features2.pNext, &copy.Vulkan11Features);
    EXPECT_EQ(copy.Vulkan12Features.pNext, &copy.InlineUniformBlockFeatures);
    EXPECT_EQ(copy.EnabledFeatures2.pNext, &copy.EnabledVulkan11Features);
    EXPECT_EQ(copy.EnabledInlineUniformBlockFeatures.pNext, &copy.EnabledAtomicFloatFeatures);
    // Writes through the chain pointer and not through the member, so a link still leading to the
    // source would show up as a changed source in the next check.
    static_cast<VkPhysicalDeviceVulkan11Features*>(copy.EnabledFeatures2.pNext)->storageBuffer16BitAccess = VK_TRUE;
    EXPECT_FALSE(source.EnabledVulkan11Features.storageBuffer16BitAccess);
}

// A properties structure may be chained if the device's version has it in core or the device lists
// its extension. Maintenance 3 is core from Vulkan 1.1 and driver properties from 1.2, which is
// why a 1.1 device without extensions gets only the former.
TEST(GpuSortSelection, ThePropertiesQueryChainsOnlyWhatTheDeviceCanFill)
{
    struct Case {
        const char* name;
        uint32_t version;
        std::vector<const char*> extensions;
        bool driver, maintenance3;
    };
    const Case cases[] = {
        {"1.3, both core", VK_MAKE_API_VERSION(0, 1, 3, 0), {}, true, true},
        {"1.1 without the driver extension", VK_MAKE_API_VERSION(0, 1, 1, 0), {}, false, true},
        {"1.1 with the driver extension", VK_MAKE_API_VERSION(0, 1, 1, 0), {"VK_KHR_driver_properties"}, true, true},
        {"1.0 with neither", VK_MAKE_API_VERSION(0, 1, 0, 0), {}, false, false},
        {"1.0 with maintenance3", VK_MAKE_API_VERSION(0, 1, 0, 0), {"VK_KHR_maintenance3"}, false, true},
    };
    for (const Case& c : cases) {
        GpuSelRecord r;
        r.Properties2.properties.apiVersion = c.version;
        for (const char* name : c.extensions)
            r.Extensions.push_back(GpuSelExtension(name));
        RVEvalCore::ChainExtendedProperties(r);
        std::vector<const void*> chain;
        // Every chainable Vulkan structure begins with a type and a next pointer, so the chain can
        // be walked through the common header without knowing which structure comes next.
        for (const void* p = r.Properties2.pNext; p != nullptr;
             p = static_cast<const VkBaseInStructure*>(p)->pNext)
            chain.push_back(p);
        // The order counts too: driver properties come first when present, and with neither
        // structure the chain must end at once with a null pointer.
        std::vector<const void*> expected;
        if (c.driver)
            expected.push_back(&r.DriverProperties);
        if (c.maintenance3)
            expected.push_back(&r.Maintenance3);
        EXPECT_EQ(chain, expected) << c.name;
    }
}

TEST(GpuSortBuffers, PiecesOfGroupsAndReadbacks)
{
    // Ten elements of 4 bytes under a limit of 16 bytes make 4 per buffer, and the last buffer
    // takes the remaining 2.
    EXPECT_EQ(RVCore::BufferGroupCounts(10, 4, 16), (std::vector<uint32_t>{4, 4, 2}));
    EXPECT_TRUE(RVCore::BufferGroupCounts(0, 4, 16).empty());
    // The total of 2^32 bytes exactly equals the limit and must stay in one buffer; it no longer
    // fits in 32 bits, so the sizes have to be computed in 64.
    EXPECT_EQ(RVCore::BufferGroupCounts(uint64_t(1) << 30, 4, uint64_t(1) << 32), (std::vector<uint32_t>{1u << 30}));
    using Pieces = std::vector<std::pair<size_t, size_t>>;
    // Each pair is an offset and a length. Pieces are evened out instead of leaving a short rest
    // at the end: 60 MiB becomes three times 20 MiB, and 26214401 bytes become two halves, the
    // first one byte longer.
    EXPECT_EQ(RVCore::ReadbackPieces(62914560), (Pieces{{0, 20971520}, {20971520, 20971520}, {41943040, 20971520}}));
    EXPECT_EQ(RVCore::ReadbackPieces(10), (Pieces{{0, 10}}));
    EXPECT_EQ(RVCore::ReadbackPieces(26214401), (Pieces{{0, 13107201}, {13107201, 13107200}}));
    EXPECT_TRUE(RVCore::ReadbackPieces(0).empty());
}

// ---- The context on lavapipe ----------------------------------------------------

TEST(GpuSortContext, PicksOnlyIntegratedOrDiscreteGpus)
{
    StdoutCapture quiet;
    // Given no device name, the context chooses under the stricter rules, so the outcome depends
    // on the machine and the checks below hold with or without a GPU.
    RVCore core("picked");
    for (const GpuSelRecord& r : core.PhysicalDevices)
        EXPECT_TRUE(r.DeviceType == 1 || r.DeviceType == 2) << r.Name;
    // With only Mesa's CPU device, nothing is picked and the CPU sorts run.
    EXPECT_EQ(core.Initialised, !core.PhysicalDevices.empty());
    if (!core.Initialised) {
        EXPECT_FALSE(core.Init()) << "a context without a device refuses to set up kernels";
    }
}

TEST(GpuSortContext, HandedLavapipeWithItsFallbacks)
{
    StdoutCapture quiet;
    const std::filesystem::path app = ScratchDir("gpu-sort-app");
    const std::filesystem::path saved = RVCore::ShaderPath;
    // The path is shared by all contexts. It is emptied here so the constructor has to derive it
    // from the app folder set on the next line, and it is put back before the first assertion that
    // could leave the test early.
    RVCore::ShaderPath.clear();
    AppCore::SetComputeAppFolder(app);
    RVCore core("handed", "llvmpipe");
    AppCore::SetComputeAppFolder({});
    EXPECT_EQ(RVCore::ShaderPath, app / "Shaders" / "Dataframe") << "shaders come from the resource folder";
    RVCore::ShaderPath = saved;
    ASSERT_TRUE(core.Initialised);
    EXPECT_TRUE(core.Init());
    EXPECT_TRUE(core.Ready);
    EXPECT_TRUE(core.Selected.SharedQueueFamily) << "lavapipe has one queue family";
    EXPECT_EQ(core.Selected.ComputeFamily, core.Selected.TransferFamily);
    EXPECT_TRUE(core.Selected.EnabledFeatures2.features.shaderInt64);
    EXPECT_TRUE(core.Selected.EnabledVulkan12Features.bufferDeviceAddress);
    EXPECT_GE(core.InstanceVersion, VK_API_VERSION_1_2);
    EXPECT_EQ(core.Devices.size(), 1u);
    const VkDevice device = core.Devices[0].Device;
    // Asking again for an existing device must return success with the same handle and no second
    // entry, or objects made on the first one would belong to a device no longer in use.
    EXPECT_TRUE(core.CreateDevice(0)) << "a device that exists is kept";
    EXPECT_EQ(core.Devices[0].Device, device);
    EXPECT_EQ(core.Devices.size(), 1u);
    EXPECT_NE(core.Current.ComputeCommandBuffer, VK_NULL_HANDLE);
    EXPECT_NE(core.Current.TransferCommandBuffer, VK_NULL_HANDLE);

    RVCore::DescriptorSetInfo sets;
    const VkShaderStageFlags stage = VK_SHADER_STAGE_COMPUTE_BIT;
    // Both layouts use storage buffers, so their counts add up under one pool size: 8 and 3 make
    // 11, while the single uniform buffer opens a second entry.
    sets.CreateLayout(core, device, {{0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 8, stage, nullptr}}, {}, 0);
    sets.CreateLayout(core, device, {{0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3, stage, nullptr},
                                     {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, stage, nullptr}}, {}, 0);
    // Stops the test here if an entry is missing, because the checks below index both.
    ASSERT_EQ(sets.PoolSizes.size(), 2u);
    EXPECT_EQ(sets.PoolSizes[0].descriptorCount, 11u);
    sets.CreatePool(core, device, VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT, 0);
    // Creating the pool rounds each count up to a multiple of 4, turning 11 into 12 and 1 into 4.
    EXPECT_EQ(sets.PoolSizes[0].descriptorCount, 12u);
    EXPECT_EQ(sets.PoolSizes[1].descriptorCount, 4u) << "no inline block entry: every count is rounded";
    // One set is allocated for each layout created above, hence two.
    sets.Allocate(core, device, {});
    EXPECT_EQ(sets.Sets.size(), 2u);
    vk::DispatchLoaderDynamic& d = core.Table().Loader;
    for (VkDescriptorSetLayout layout : sets.Layouts)
        d.vkDestroyDescriptorSetLayout(device, layout, nullptr);
    // Destroying the pool also frees the sets allocated from it, so they need no calls of their
    // own; the layouts are separate objects and are destroyed one by one.
    d.vkDestroyDescriptorPool(device, sets.Pool, nullptr);
}

TEST(GpuSortContext, BufferGroupsAndStagingTransfers)
{
    StdoutCapture quiet;
    RVCore core("memory", "llvmpipe");
    ASSERT_TRUE(core.Initialised);
    // The tiny limit forces ten 4-byte elements into three buffers, so the copies below have to
    // cross buffer boundaries without needing gigabytes of memory.
    core.LimitBufferSize(16);
    RVCore::BufferGroup group;
    // Both transfer directions are needed, since the group is the destination of staged uploads
    // and the source of readbacks.
    const VkBufferUsageFlags usage =
        VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    // A group of no elements gets no buffers but still records its element size, and the same
    // object can be filled by a later call.
    core.CreateBufferGroup(0, 0, 4, group, usage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0);
    EXPECT_TRUE(group.Buffers.empty());
    EXPECT_EQ(group.ElementSize, 4u);
    core.CreateBufferGroup(0, 10, 4, group, usage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0);
    EXPECT_EQ(group.Counts, (std::vector<uint32_t>{4, 4, 2}));
    EXPECT_EQ(group.Buffers.size(), 3u);
    EXPECT_EQ(group.Memories.size(), 3u);

    std::vector<uint32_t> values(10);
    std::iota(values.begin(), values.end(), 100u);
    core.CopyDataToBufferGroup(0, 40, values.data(), group);
    // Starts as zeros, so any element the readback misses differs from the expected 100 to 109.
    std::vector<uint32_t> back(10, 0);
    core.CopyDataFromBufferGroup(0, 40, back.data(), group);
    EXPECT_EQ(back, values);

    // Fewer bytes fill the first buffers and the head of the next.
    const std::vector<uint32_t> head = {1, 2, 3, 4, 5};
    // Of the 20 bytes, 16 fill the first buffer and 4 go to the start of the second. Elements from
    // index 5 on must keep their earlier values, 105 to 109.
    core.CopyDataToBufferGroup(0, 20, head.data(), group);
    core.CopyDataFromBufferGroup(0, 40, back.data(), group);
    EXPECT_EQ(back, (std::vector<uint32_t>{1, 2, 3, 4, 5, 105, 106, 107, 108, 109}));
    // More bytes than the group holds stop after its last buffer.
    std::vector<uint32_t> longer(12, 0xABABABABu);
    // Asks for 48 bytes from a group of 40. The vector has room for all 48, and its last two
    // elements must keep their fill pattern.
    core.CopyDataFromBufferGroup(0, 48, longer.data(), group);
    EXPECT_EQ(longer[9], 109u);
    EXPECT_EQ(longer[10], 0xABABABABu);

    EXPECT_THROW(
        {
            try {
                // Vulkan doesn't allow a memory type to be both lazily allocated and host visible,
                // so this request fails on any device.
                core.SelectMemory(0, group.Buffers[0], VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Failed to select memory with required properties");
                // Thrown again after the message check so that the surrounding macro still sees
                // the exception and its type.
                throw;
            }
        },
        std::runtime_error);
    // Done while the context, and with it the device that owns these buffers, still exists.
    core.FreeBufferGroup(0, group);
    EXPECT_TRUE(group.Buffers.empty());
}

} // namespace
