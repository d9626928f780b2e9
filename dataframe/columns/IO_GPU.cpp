// The compute context: loader, instance, choice and ranking of the GPU,
// logical device, command resources, descriptor sets and shader modules.
#include "dataframe/columns/IO_GPUDispatch.h"
#include "core/basics/Report.h"

#include "core/basics/VectorTools.h"
#include "gpu/compute/c_COM_PipelineBase.h"
#include "gpu/device/c_VulkanBase.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>

namespace RVEvalCore {

// A GPU the context picks itself must offer all of these; a handed device gets those it has.
const std::vector<const char*> extensions_GPUCOM = {"VK_EXT_inline_uniform_block", "VK_EXT_shader_atomic_float"};
// Optional extras, tried only with the driver that QualifyPhysicalDevice tests for.
const std::vector<const char*> extensions_GPUCOM_NV = {"VK_NV_shader_subgroup_partitioned", "VK_NV_shader_sm_builtins"};

std::filesystem::path RVCore::ShaderPath;

namespace {

// A buffer piece never exceeds 4 GiB, and stays a whole number of 8-byte
// keys so that key and index buffers split at the same rows.
constexpr uint64_t kIoGpuLargestPiece = uint64_t(1) << 32;

// One feature the selection tests: its name for messages, where it lives in
// the available and the enabled chain, and whether the program requires it.
struct IoGpuFeature {
    // Both pointers lead into the record being qualified, so a table of these is only valid while
    // that record stays where it is.
    VkBool32* Available;
    VkBool32* Enabled;
    bool Required;     // for a GPU the context picks itself
    bool HandedNeeds;  // for a device handed to the context
};

// Compares the text, since equal names need not share an address.
bool IoGpuEnabled(const std::vector<const char*>& list, const char* name)
{
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return std::strcmp(e, name) == 0; });
}

} // namespace

bool IsVulkan12OrBetter(const VkPhysicalDeviceProperties2& properties)
{
    // Vulkan packs the major version from bit 22 and the minor from bit 12. The mask covers the
    // minor number without its lowest bit, so it is zero for minor 0 and 1 and non-zero from 2 on.
    // The major version must be exactly 1.
    const uint32_t version = properties.properties.apiVersion;
    return (version >> 22) == 1 && (version & 0x3FE000u) != 0;
}

bool CheckExtensionAvailability(const char* name, const std::vector<VkExtensionProperties>& extensions)
{
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// ---- Records ----------------------------------------------------------------------

RVCore::PhysicalDeviceInfo::PhysicalDeviceInfo()
{
    // Vulkan recognises each structure in a chain by its sType, so every one is set before its
    // first use in a query or in device creation.
    Maintenance3.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES;
    DriverProperties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
    Properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    for (auto* f : {&AtomicFloatFeatures, &EnabledAtomicFloatFeatures})
        f->sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_ATOMIC_FLOAT_FEATURES_EXT;
    for (auto* f : {&InlineUniformBlockFeatures, &EnabledInlineUniformBlockFeatures})
        f->sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_INLINE_UNIFORM_BLOCK_FEATURES_EXT;
    for (auto* f : {&Vulkan12Features, &EnabledVulkan12Features})
        f->sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    for (auto* f : {&Vulkan11Features, &EnabledVulkan11Features})
        f->sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES;
    for (auto* f : {&Features2, &EnabledFeatures2})
        f->sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    LinkChains();
}

// The constructor that sets the sType fields does not run here; they arrive with the structures
// copied by the assignment.
RVCore::PhysicalDeviceInfo::PhysicalDeviceInfo(const PhysicalDeviceInfo& other) { *this = other; }

// Written out because a plain copy would leave the pNext pointers leading into the other record,
// which may be gone once a vector grows or is reordered. A field added to the record must be added
// here too.
RVCore::PhysicalDeviceInfo& RVCore::PhysicalDeviceInfo::operator=(const PhysicalDeviceInfo& other)
{
    if (this == &other)
        return *this;
    PhysicalDevice = other.PhysicalDevice;
    Name = other.Name;
    DeviceType = other.DeviceType;
    TotalHeapSize = other.TotalHeapSize;
    MaxBufferSize = other.MaxBufferSize;
    ComputeFamily = other.ComputeFamily;
    TransferFamily = other.TransferFamily;
    DriverID = other.DriverID;
    Limits = other.Limits;
    MemoryProperties = other.MemoryProperties;
    ApiVersion = other.ApiVersion;
    DriverVersion = other.DriverVersion;
    Maintenance3 = other.Maintenance3;
    DriverProperties = other.DriverProperties;
    Properties2 = other.Properties2;
    Extensions = other.Extensions;
    AtomicFloatFeatures = other.AtomicFloatFeatures;
    InlineUniformBlockFeatures = other.InlineUniformBlockFeatures;
    Vulkan12Features = other.Vulkan12Features;
    Vulkan11Features = other.Vulkan11Features;
    Features2 = other.Features2;
    EnabledExtensions = other.EnabledExtensions;
    EnabledAtomicFloatFeatures = other.EnabledAtomicFloatFeatures;
    EnabledInlineUniformBlockFeatures = other.EnabledInlineUniformBlockFeatures;
    EnabledVulkan12Features = other.EnabledVulkan12Features;
    EnabledVulkan11Features = other.EnabledVulkan11Features;
    EnabledFeatures2 = other.EnabledFeatures2;
    QueueFamilies = other.QueueFamilies;
    SharedQueueFamily = other.SharedQueueFamily;
    // Must come after the structure copies, which brought the other record's pNext values along.
    LinkChains();
    return *this;
}

// Links three chains within the record, each from its tail to its head: the properties, the
// available features and the enabled features. Callers that leave structures out for one Vulkan
// call use this to restore the full chains.
void RVCore::PhysicalDeviceInfo::LinkChains()
{
    Maintenance3.pNext = nullptr;
    DriverProperties.pNext = &Maintenance3;
    Properties2.pNext = &DriverProperties;
    AtomicFloatFeatures.pNext = nullptr;
    InlineUniformBlockFeatures.pNext = &AtomicFloatFeatures;
    Vulkan12Features.pNext = &InlineUniformBlockFeatures;
    Vulkan11Features.pNext = &Vulkan12Features;
    Features2.pNext = &Vulkan11Features;
    EnabledAtomicFloatFeatures.pNext = nullptr;
    EnabledInlineUniformBlockFeatures.pNext = &EnabledAtomicFloatFeatures;
    EnabledVulkan12Features.pNext = &EnabledInlineUniformBlockFeatures;
    EnabledVulkan11Features.pNext = &EnabledVulkan12Features;
    EnabledFeatures2.pNext = &EnabledVulkan11Features;
}

// ---- Selection rules ------------------------------------------------------------

bool RVCore::ChooseComputeFamily(const std::vector<VkQueueFamilyProperties>& families, unsigned& family)
{
    // The first pass accepts only compute families without graphics, the second any compute
    // family. With family 0 for graphics and compute and family 1 for compute alone, the first
    // pass picks 1. When none fits, family is left unchanged.
    for (int dedicated = 1; dedicated >= 0; --dedicated)
        for (unsigned i = 0; i < families.size(); ++i) {
            const VkQueueFamilyProperties& f = families[i];
            if (f.queueCount > 0 && (f.queueFlags & VK_QUEUE_COMPUTE_BIT) &&
                (!dedicated || !(f.queueFlags & VK_QUEUE_GRAPHICS_BIT))) {
                family = i;
                return true;
            }
        }
    return false;
}

bool RVCore::ChooseTransferFamily(const std::vector<VkQueueFamilyProperties>& families, unsigned& family,
                                  unsigned computeFamily)
{
    // The same two passes, but the compute family is never chosen. With compute on 1, a transfer
    // family 2 without graphics wins over a graphics family 0 that can also transfer; without
    // family 2 the second pass takes 0.
    for (int dedicated = 1; dedicated >= 0; --dedicated)
        for (unsigned i = 0; i < families.size(); ++i) {
            const VkQueueFamilyProperties& f = families[i];
            if (i != computeFamily && f.queueCount > 0 && (f.queueFlags & VK_QUEUE_TRANSFER_BIT) &&
                (!dedicated || !(f.queueFlags & VK_QUEUE_GRAPHICS_BIT))) {
                family = i;
                return true;
            }
        }
    return false;
}

// Turns the queried data of r into the choices CreateDevice uses: extensions, features, queue
// families and the largest buffer piece. False means the device cannot be used, and r may then be
// partly filled. A handed device passes with fewer demands, and what it lacks is left disabled.
bool RVCore::QualifyPhysicalDevice(PhysicalDeviceInfo& r, bool handed)
{
    const VkPhysicalDeviceProperties& p = r.Properties2.properties;
    r.DeviceType = static_cast<int>(p.deviceType);
    r.Name = p.deviceName;
    if (!handed && r.DeviceType != VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU && r.DeviceType != VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)
        return false;
    if (!handed && (!CheckExtensionAvailability("VK_KHR_driver_properties", r.Extensions) ||
                    !CheckExtensionAvailability("VK_KHR_maintenance3", r.Extensions)))
        return false;
    r.DriverID = static_cast<int>(r.DriverProperties.driverID);
    // This holds for handed devices too, because the feature structures used below belong to
    // Vulkan 1.2.
    if (!IsVulkan12OrBetter(r.Properties2))
        return false;
    r.Limits = p.limits;
    r.ApiVersion = p.apiVersion;
    r.DriverVersion = p.driverVersion;

    // Starts from an empty list, so qualifying a record again does not list an extension twice.
    r.EnabledExtensions.clear();
    for (const char* name : extensions_GPUCOM) {
        if (CheckExtensionAvailability(name, r.Extensions))
            r.EnabledExtensions.push_back(name);
        else if (!handed)
            return false;
    }
    const bool nvidia = r.DriverID == kDriverNvidiaProprietary;
    if (nvidia)
        for (const char* name : extensions_GPUCOM_NV) {
            // Stops at the first missing name, so the second extension is never enabled without
            // the first. A missing one does not disqualify the device.
            if (!CheckExtensionAvailability(name, r.Extensions))
                break;
            r.EnabledExtensions.push_back(name);
        }

    r.TotalHeapSize = 0;
    // Adds up every heap, not only the device-local ones; RankPhysicalDevices compares this total.
    for (uint32_t h = 0; h < r.MemoryProperties.memoryHeapCount; ++h)
        r.TotalHeapSize += r.MemoryProperties.memoryHeaps[h].size;
    // A storage binding cannot cover more than maxStorageBufferRange bytes,
    // so a piece larger than that could not be bound whole.
    uint64_t piece = std::min<uint64_t>(r.Maintenance3.maxMemoryAllocationSize, kIoGpuLargestPiece);
    if (r.Limits.maxStorageBufferRange != 0)
        piece = std::min<uint64_t>(piece, r.Limits.maxStorageBufferRange);
    // Rounds down to whole 8-byte keys. A storage range of 4294967295 bytes, one below 4 GiB,
    // gives pieces of 4294967288.
    r.MaxBufferSize = piece / 8 * 8;

    unsigned compute = 0, transfer = 0;
    if (!ChooseComputeFamily(r.QueueFamilies, compute))
        return false;
    r.SharedQueueFamily = false;
    // A device with a single usable family can only be used when handed. Compute and transfer then
    // share that family, and SharedQueueFamily records it.
    if (!ChooseTransferFamily(r.QueueFamilies, transfer, compute)) {
        if (!handed)
            return false;
        transfer = compute;
        r.SharedQueueFamily = true;
    }
    r.ComputeFamily = compute;
    r.TransferFamily = transfer;

    VkPhysicalDeviceVulkan12Features& a12 = r.Vulkan12Features;
    VkPhysicalDeviceVulkan12Features& e12 = r.EnabledVulkan12Features;
    VkPhysicalDeviceFeatures& a10 = r.Features2.features;
    VkPhysicalDeviceFeatures& e10 = r.EnabledFeatures2.features;
    // Each row pairs an available flag with the enabled flag it controls. The last value marks
    // what even a handed device must have: 64-bit integers in shaders and buffer device addresses.
    const std::vector<IoGpuFeature> features = {
        {&a12.descriptorBindingUpdateUnusedWhilePending, &e12.descriptorBindingUpdateUnusedWhilePending, true, false},
        {&a12.descriptorBindingVariableDescriptorCount, &e12.descriptorBindingVariableDescriptorCount, true, false},
        {&a12.descriptorBindingPartiallyBound, &e12.descriptorBindingPartiallyBound, true, false},
        {&a12.runtimeDescriptorArray, &e12.runtimeDescriptorArray, true, false},
        {&a10.shaderInt16, &e10.shaderInt16, true, false},
        {&a10.shaderInt64, &e10.shaderInt64, true, true},
        {&a10.shaderFloat64, &e10.shaderFloat64, true, false},
        {&r.Vulkan11Features.storageBuffer16BitAccess, &r.EnabledVulkan11Features.storageBuffer16BitAccess, true, false},
        {&a12.bufferDeviceAddress, &e12.bufferDeviceAddress, true, true},
        {&a12.timelineSemaphore, &e12.timelineSemaphore, true, false},
        {&a12.shaderInt8, &e12.shaderInt8, true, false},
        {&a12.shaderBufferInt64Atomics, &e12.shaderBufferInt64Atomics, true, false},
        {&a12.shaderSubgroupExtendedTypes, &e12.shaderSubgroupExtendedTypes, true, false},
        {&a12.shaderSharedInt64Atomics, &e12.shaderSharedInt64Atomics, true, false},
        {&a12.storageBuffer8BitAccess, &e12.storageBuffer8BitAccess, true, false},
    };
    for (const IoGpuFeature& f : features) {
        // A feature is enabled only when the device offers it, because device creation fails on an
        // unsupported one. A handed device therefore gets every listed feature it has, even those
        // not demanded of it.
        if (*f.Available)
            *f.Enabled = VK_TRUE;
        else if (handed ? f.HandedNeeds : f.Required)
            return false;
    }
    // Inline uniform blocks and atomic floats come with their extensions: a
    // handed device without them gets a uniform buffer and integer atomics.
    const bool inlineOffered = IoGpuEnabled(r.EnabledExtensions, "VK_EXT_inline_uniform_block");
    // The extension alone is not enough: the device must also report the feature bit.
    if (inlineOffered && r.InlineUniformBlockFeatures.inlineUniformBlock)
        r.EnabledInlineUniformBlockFeatures.inlineUniformBlock = VK_TRUE;
    else if (!handed)
        return false;
    // On this driver a GPU the context picks must offer every atomic float operation listed, and
    // the first one missing rejects it. In all other cases these features stay disabled, even if
    // the extension itself is enabled.
    if (nvidia && !handed) {
        VkPhysicalDeviceShaderAtomicFloatFeaturesEXT& a = r.AtomicFloatFeatures;
        VkPhysicalDeviceShaderAtomicFloatFeaturesEXT& e = r.EnabledAtomicFloatFeatures;
        const std::vector<std::pair<VkBool32*, VkBool32*>> atomics = {
            {&a.shaderBufferFloat32Atomics, &e.shaderBufferFloat32Atomics},
            {&a.shaderBufferFloat32AtomicAdd, &e.shaderBufferFloat32AtomicAdd},
            {&a.shaderBufferFloat64Atomics, &e.shaderBufferFloat64Atomics},
            {&a.shaderBufferFloat64AtomicAdd, &e.shaderBufferFloat64AtomicAdd},
            {&a.shaderSharedFloat32Atomics, &e.shaderSharedFloat32Atomics},
            {&a.shaderSharedFloat32AtomicAdd, &e.shaderSharedFloat32AtomicAdd},
            {&a.shaderSharedFloat64Atomics, &e.shaderSharedFloat64Atomics},
            {&a.shaderSharedFloat64AtomicAdd, &e.shaderSharedFloat64AtomicAdd}};
        for (const auto& [available, enabled] : atomics) {
            if (!*available)
                return false;
            *enabled = VK_TRUE;
        }
    }
    return true;
}

// Puts the best device first, which is the one BaseInit uses. Vulkan numbers integrated GPUs 1 and
// discrete ones 2, so the higher type leads: a discrete GPU with 8 GiB comes before an integrated
// one with 32. Within a type more memory wins, and full ties keep the order of enumeration.
void RVCore::RankPhysicalDevices(std::vector<PhysicalDeviceInfo>& devices)
{
    std::vector<uint64_t> order(devices.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) {
        const PhysicalDeviceInfo& x = devices[a];
        const PhysicalDeviceInfo& y = devices[b];
        if (x.DeviceType != y.DeviceType)
            return x.DeviceType > y.DeviceType;
        return x.TotalHeapSize > y.TotalHeapSize;
    });
    // After the sort, order holds for each new place the index of the record that belongs there.
    MLib::MApplyPermutationInPlace(devices, order);
}

// ---- Context ----------------------------------------------------------------------

RVCore::RVCore(const std::string& name, const std::string& handedDevice)
    : Name(name), HandedDevice(handedDevice), DispatchTable(std::make_unique<Dispatch>())
{
    // The path is static and shared by all contexts. One set before the first context is made is
    // kept.
    if (ShaderPath.empty())
        ShaderPath = AppCore::ComputeAppFolder() / "Shaders" / "Dataframe";
    // The destructor does not run for an object whose constructor throws, so what was already
    // created is released here. An early return of BaseInit does not throw: the object then exists
    // with Initialised false, and Init refuses to work.
    try {
        BaseInit();
    } catch (...) {
        Destroy();
        throw;
    }
}

RVCore::~RVCore() { Destroy(); }

// Releases in reverse order of creation: objects of the device, then the devices, the instance,
// and the library last, because the entry points called here live in it. All handles are cleared,
// so a second call finds nothing to do. It also copes with a context that was only partly built.
void RVCore::Destroy()
{
    vk::DispatchLoaderDynamic& d = Table().Loader;
    // Current copies the first entry of Devices. Its handle is used here for the pipelines and
    // sets, and the device itself is destroyed once, through Devices.
    const VkDevice device = Current.Device;
    // Work that timed out may still run: nothing is destroyed under it.
    for (const DeviceInfo& info : Devices)
        if (info.Device)
            d.vkDeviceWaitIdle(info.Device);
    if (device) {
        for (VkShaderModule module : ShaderModules)
            d.vkDestroyShaderModule(device, module, nullptr);
        for (VkPipeline pipeline : Pipelines)
            d.vkDestroyPipeline(device, pipeline, nullptr);
        if (PipelineLayout)
            d.vkDestroyPipelineLayout(device, PipelineLayout, nullptr);
        for (VkDescriptorSetLayout layout : SetInfo.Layouts)
            d.vkDestroyDescriptorSetLayout(device, layout, nullptr);
        // Destroying the pool also frees the descriptor sets allocated from it.
        if (SetInfo.Pool)
            d.vkDestroyDescriptorPool(device, SetInfo.Pool, nullptr);
    }
    ShaderModules.clear();
    Pipelines.clear();
    PipelineLayout = VK_NULL_HANDLE;
    SetInfo = DescriptorSetInfo{};
    // Entries without a device were only made by resizing the list. Command buffers are freed
    // together with their pools.
    for (DeviceInfo& info : Devices) {
        if (!info.Device)
            continue;
        if (info.ComputePool)
            d.vkDestroyCommandPool(info.Device, info.ComputePool, nullptr);
        if (info.TransferPool)
            d.vkDestroyCommandPool(info.Device, info.TransferPool, nullptr);
        d.vkDestroyDevice(info.Device, nullptr);
    }
    Devices.clear();
    Current = DeviceInfo{};
    if (Instance)
        d.vkDestroyInstance(Instance, nullptr);
    Instance = VK_NULL_HANDLE;
    if (Library)
        dlclose(Library);
    Library = nullptr;
    Initialised = Ready = false;
}

// The steps depend on each other and stop at the first that fails. Index 0 is the best device
// after ranking.
void RVCore::BaseInit()
{
    if (!CheckVulkanLibrary() || !CreateInstance() || !GetPhysicalDevices() || !CreateDevice(0))
        return;
    // Selected is a copy with chains of its own, made after CreateDevice. Later changes to the
    // record must be made in both places, as LimitBufferSize does.
    Selected = PhysicalDevices.front();
    Current = Devices.front();
    Initialised = true;
}

// Builds what the shaders need on top of the base context. The order matters: the pipeline layout
// refers to the set layouts, and the pipelines refer to the pipeline layout. Ready stays false if
// a step fails.
bool RVCore::Init()
{
    Ready = false;
    if (!Initialised)
        return false;
    if (!CreateDescriptorSets() || !CreatePipelineLayout() || !CreatePipelines())
        return false;
    Ready = true;
    return true;
}

bool RVCore::CheckVulkanLibrary()
{
    // A missing library throws, whereas a library without the entry point is closed again and
    // gives false.
    void* library = AppCore::VulkanBase::OpenVulkanLoader({"libvulkan.so.1", "libvulkan.so"});
    if (library == nullptr)
        throw std::runtime_error("Failed to load vulkan library!");
    GetInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
    if (GetInstanceProcAddr == nullptr) {
        dlclose(library);
        return false;
    }
    // With only this entry point the loader can resolve the global functions, enough to create an
    // instance. CreateInstance adds the functions that need one.
    Table().Loader.init(GetInstanceProcAddr);
    // The handle stays open as long as the context, so the entry points do.
    Library = library;
    return true;
}

bool RVCore::CreateInstance()
{
    // Vulkan 1.0 has no such function, so a null result identifies a 1.0 loader.
    if (GetInstanceProcAddr(nullptr, "vkEnumerateInstanceVersion") == nullptr) {
        Report::Warning("Vulkan implementation is version 1.0.  Version 1.1 or higher is required.");
        return false;
    }
    vk::DispatchLoaderDynamic& d = Table().Loader;
    const vk::ApplicationInfo application("Tarvo", 0, "no_engine", 0, VK_API_VERSION_1_2);
    const vk::InstanceCreateInfo info({}, &application);
    Instance = vk::createInstance(info, nullptr, d);
    // The second initialisation resolves the functions of the instance. Enumerating the devices
    // depends on it.
    d.init(vk::Instance(Instance));
    InstanceVersion = vk::enumerateInstanceVersion(d);
    return true;
}

// The driver record is core from Vulkan 1.2 and an extension before it, the
// allocation limits core from 1.1.
void ChainExtendedProperties(RVCore::PhysicalDeviceInfo& r)
{
    // Needs the basic properties and the extension list filled in first. The chain grows from its
    // tail and skips what the device does not know: a 1.0 device with only the driver extension
    // gets Properties2, then DriverProperties, and nothing after it.
    const uint32_t version = r.Properties2.properties.apiVersion;
    const bool from11 = VK_API_VERSION_MAJOR(version) > 1 || VK_API_VERSION_MINOR(version) >= 1;
    const bool driver = IsVulkan12OrBetter(r.Properties2) ||
                        CheckExtensionAvailability("VK_KHR_driver_properties", r.Extensions);
    const bool maintenance3 = from11 || CheckExtensionAvailability("VK_KHR_maintenance3", r.Extensions);
    void* chain = nullptr;
    r.Maintenance3.pNext = nullptr;
    if (maintenance3)
        chain = &r.Maintenance3;
    r.DriverProperties.pNext = chain;
    if (driver)
        chain = &r.DriverProperties;
    r.Properties2.pNext = chain;
}

// Queries each device, keeps those that qualify and ranks them. False means none was left.
bool RVCore::GetPhysicalDevices()
{
    vk::DispatchLoaderDynamic& d = Table().Loader;
    const std::vector<vk::PhysicalDevice> devices = vk::Instance(Instance).enumeratePhysicalDevices(d);
    if (devices.empty())
        return false;
    const bool handed = !HandedDevice.empty();
    for (const vk::PhysicalDevice& device : devices) {
        PhysicalDeviceInfo r;
        r.PhysicalDevice = device;
        // The plain query comes first, since its version number decides which structures the
        // extended query may carry.
        d.vkGetPhysicalDeviceProperties(device, &r.Properties2.properties);
        // A part of the device's name is enough to match, but upper and lower case must agree.
        if (handed && std::string(r.Properties2.properties.deviceName).find(HandedDevice) == std::string::npos)
            continue;
        for (const vk::ExtensionProperties& e : device.enumerateDeviceExtensionProperties(nullptr, d))
            r.Extensions.push_back(static_cast<VkExtensionProperties>(e));
        // The extended properties are asked for only once the extensions are known:
        // a structure of an extension the device lacks makes the query invalid.
        ChainExtendedProperties(r);
        d.vkGetPhysicalDeviceProperties2(device, &r.Properties2);
        d.vkGetPhysicalDeviceMemoryProperties(device, &r.MemoryProperties);
        // The first call only returns the number of families, the second fills the list resized to
        // it.
        uint32_t count = 0;
        d.vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
        r.QueueFamilies.resize(count);
        d.vkGetPhysicalDeviceQueueFamilyProperties(device, &count, r.QueueFamilies.data());
        // Structures of extensions the device lacks stay out of the query.
        const bool inlineBlocks = CheckExtensionAvailability("VK_EXT_inline_uniform_block", r.Extensions);
        const bool atomicFloats = CheckExtensionAvailability("VK_EXT_shader_atomic_float", r.Extensions);
        // Each link skips a structure whose extension is missing. With atomic floats but no inline
        // blocks, Vulkan12Features leads straight to AtomicFloatFeatures.
        r.Vulkan12Features.pNext = inlineBlocks ? static_cast<void*>(&r.InlineUniformBlockFeatures)
                                                : (atomicFloats ? &r.AtomicFloatFeatures : nullptr);
        r.InlineUniformBlockFeatures.pNext = atomicFloats ? &r.AtomicFloatFeatures : nullptr;
        // The 1.1 and 1.2 feature structures exist only from Vulkan 1.2 on. An older device is not
        // asked, and QualifyPhysicalDevice rejects it by its version.
        if (IsVulkan12OrBetter(r.Properties2))
            d.vkGetPhysicalDeviceFeatures2(device, &r.Features2);
        r.LinkChains();
        if (QualifyPhysicalDevice(r, handed))
            PhysicalDevices.push_back(r);
        // The first handed match that qualifies ends the search, so ranking has nothing to
        // reorder. A match that does not qualify lets the search go on.
        if (handed && !PhysicalDevices.empty())
            break;
    }
    if (PhysicalDevices.empty())
        return false;
    RankPhysicalDevices(PhysicalDevices);
    return true;
}

// Creates the logical device of a ranked GPU together with its command pools. An index past the
// end means the last GPU, and a device that already exists is reused.
bool RVCore::CreateDevice(unsigned index)
{
    if (PhysicalDevices.empty())
        return false;
    index = std::min<unsigned>(index, static_cast<unsigned>(PhysicalDevices.size() - 1));
    // Devices runs parallel to PhysicalDevices, so the same index names the same GPU in both;
    // skipped entries stay empty.
    if (Devices.size() < index + 1)
        Devices.resize(index + 1);
    if (Devices[index].Device)
        return true;
    PhysicalDeviceInfo& r = PhysicalDevices[index];
    // The queue infos hold the address of this value, so it must live until the device is created.
    const float priority = 1.0f;
    std::vector<vk::DeviceQueueCreateInfo> queues;
    // Vulkan allows a family only once in this list. When compute and transfer share one, a single
    // queue is requested.
    for (uint32_t family : {r.ComputeFamily, r.TransferFamily})
        if (queues.empty() || queues.front().queueFamilyIndex != family)
            queues.emplace_back(vk::DeviceQueueCreateFlags{}, family, 1, &priority);
    // Only the structures of enabled extensions go into the feature chain.
    r.LinkChains();
    const bool inlineBlocks = IoGpuEnabled(r.EnabledExtensions, "VK_EXT_inline_uniform_block");
    const bool atomicFloats = IoGpuEnabled(r.EnabledExtensions, "VK_EXT_shader_atomic_float");
    r.EnabledVulkan12Features.pNext = inlineBlocks ? static_cast<void*>(&r.EnabledInlineUniformBlockFeatures)
                                                   : (atomicFloats ? &r.EnabledAtomicFloatFeatures : nullptr);
    r.EnabledInlineUniformBlockFeatures.pNext = atomicFloats ? &r.EnabledAtomicFloatFeatures : nullptr;
    // The features travel in the pNext chain headed by EnabledFeatures2, so the older features
    // pointer must be null.
    const vk::DeviceCreateInfo info({}, queues, {}, r.EnabledExtensions, nullptr, &r.EnabledFeatures2);
    vk::DispatchLoaderDynamic& d = Table().Loader;
    const vk::Device device = vk::PhysicalDevice(r.PhysicalDevice).createDevice(info, nullptr, d);
    // The full chains are restored once the call that needed the shortened one is over.
    r.LinkChains();
    // Stored before the pools are created, so that Destroy finds the device if one of those calls
    // throws.
    Devices[index].Device = device;
    return CreateCommandResources(index);
}

bool RVCore::CreateCommandResources(unsigned index)
{
    if (index >= Devices.size())
        return false;
    vk::DispatchLoaderDynamic& d = Table().Loader;
    DeviceInfo& info = Devices[index];
    const PhysicalDeviceInfo& r = PhysicalDevices[index];
    const vk::Device device(info.Device);
    // The buffers are short-lived and can each be reset and recorded again without resetting the
    // whole pool.
    const vk::CommandPoolCreateFlags flags =
        vk::CommandPoolCreateFlagBits::eTransient | vk::CommandPoolCreateFlagBits::eResetCommandBuffer;
    // A pool serves exactly one queue family, hence one for compute and one for transfer.
    info.ComputePool = device.createCommandPool({flags, r.ComputeFamily}, nullptr, d);
    info.TransferPool = device.createCommandPool({flags, r.TransferFamily}, nullptr, d);
    info.ComputeCommandBuffer =
        device.allocateCommandBuffers({info.ComputePool, vk::CommandBufferLevel::ePrimary, 1}, d).front();
    info.TransferCommandBuffer =
        device.allocateCommandBuffers({info.TransferPool, vk::CommandBufferLevel::ePrimary, 1}, d).front();
    return true;
}

// Returns a null handle when the file cannot be read, is empty or has a length that is no multiple
// of 4. The caller owns the module.
VkShaderModule RVCore::LoadShader(VkDevice device, const char* path, VkShaderModuleCreateFlags flags)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return VK_NULL_HANDLE;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // SPIR-V consists of 32-bit words, so 10 bytes, for example, cannot be a whole module.
    if (bytes.empty() || bytes.size() % 4 != 0)
        return VK_NULL_HANDLE;
    // Copied into words because Vulkan expects the code aligned to 4 bytes; the size passed along
    // is still in bytes.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const vk::ShaderModuleCreateInfo info(static_cast<vk::ShaderModuleCreateFlags>(flags), bytes.size(), words.data());
    return vk::Device(device).createShaderModule(info, nullptr, Table().Loader);
}

// Only ever lowers the piece size. The limit is rounded down to whole 8-byte keys but never below
// one: 100 becomes 96 and 5 becomes 8.
void RVCore::LimitBufferSize(uint64_t bytes)
{
    bytes = std::max<uint64_t>(bytes / 8 * 8, 8);
    for (PhysicalDeviceInfo* r : {&Selected})
        r->MaxBufferSize = std::min(r->MaxBufferSize, bytes);
    for (PhysicalDeviceInfo& r : PhysicalDevices)
        r.MaxBufferSize = std::min(r.MaxBufferSize, bytes);
}

VkQueue RVCore::TransferQueue(unsigned index)
{
    // The index must name a device already created; one outside the lists throws. With a shared
    // family this is the same queue that ComputeQueue returns, so the two must not be submitted to
    // at the same time from different threads.
    return vk::Device(Devices.at(index).Device).getQueue(PhysicalDevices.at(index).TransferFamily, 0, Table().Loader);
}

VkQueue RVCore::ComputeQueue(unsigned index)
{
    return vk::Device(Devices.at(index).Device).getQueue(PhysicalDevices.at(index).ComputeFamily, 0, Table().Loader);
}

// ---- Descriptor sets ------------------------------------------------------------

void RVCore::DescriptorSetInfo::CreateLayout(RVCore& core, VkDevice device, const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                                             const std::vector<VkDescriptorBindingFlags>& bindingFlags,
                                             VkDescriptorSetLayoutCreateFlags flags)
{
    // There must be one flag entry per binding or none at all; with none the flag structure is
    // left out. The casts work because the vk types have the same memory layout as the C ones.
    const vk::DescriptorSetLayoutBindingFlagsCreateInfo flagInfo(
        static_cast<uint32_t>(bindingFlags.size()), reinterpret_cast<const vk::DescriptorBindingFlags*>(bindingFlags.data()));
    const vk::DescriptorSetLayoutCreateInfo info(static_cast<vk::DescriptorSetLayoutCreateFlags>(flags),
                                                 static_cast<uint32_t>(bindings.size()),
                                                 reinterpret_cast<const vk::DescriptorSetLayoutBinding*>(bindings.data()),
                                                 bindingFlags.empty() ? nullptr : &flagInfo);
    Layouts.push_back(vk::Device(device).createDescriptorSetLayout(info, nullptr, core.Table().Loader));
    // The needs of all layouts are summed by descriptor type, so every CreateLayout call must come
    // before CreatePool. Two layouts with 3 and 2 storage buffers give one entry of 5.
    for (const VkDescriptorSetLayoutBinding& b : bindings) {
        auto entry = std::find_if(PoolSizes.begin(), PoolSizes.end(), [&](const VkDescriptorPoolSize& s) { return s.type == b.descriptorType; });
        if (entry == PoolSizes.end())
            PoolSizes.push_back({b.descriptorType, b.descriptorCount});
        else
            entry->descriptorCount += b.descriptorCount;
    }
}

void RVCore::DescriptorSetInfo::CreatePool(RVCore& core, VkDevice device, VkDescriptorPoolCreateFlags flags, unsigned maxSets)
{
    // By default the pool has room for one set of each layout.
    if (maxSets == 0)
        maxSets = static_cast<unsigned>(Layouts.size());
    vk::DescriptorPoolInlineUniformBlockCreateInfo inlineInfo;
    bool inlineBlocks = false;
    for (VkDescriptorPoolSize& size : PoolSizes) {
        // Rounds up to a multiple of 4, so 5 becomes 8. For inline uniform blocks the count is in
        // bytes, and Vulkan requires such a multiple.
        size.descriptorCount = (size.descriptorCount + 3) / 4 * 4;
        if (size.type == VK_DESCRIPTOR_TYPE_INLINE_UNIFORM_BLOCK) {
            // The byte count serves as an upper bound for the number of blocks, since no block is
            // smaller than 4 bytes.
            inlineInfo.maxInlineUniformBlockBindings = size.descriptorCount;
            inlineBlocks = true;
            break;
        }
    }
    // The inline-uniform-block information only goes to a device that has them.
    const vk::DescriptorPoolCreateInfo info(static_cast<vk::DescriptorPoolCreateFlags>(flags), maxSets,
                                            static_cast<uint32_t>(PoolSizes.size()),
                                            reinterpret_cast<const vk::DescriptorPoolSize*>(PoolSizes.data()),
                                            inlineBlocks ? &inlineInfo : nullptr);
    Pool = vk::Device(device).createDescriptorPool(info, nullptr, core.Table().Loader);
}

// Allocates one set per layout in the same order, so Sets[i] belongs to Layouts[i]; CreatePool
// must have run before. variableCounts is either empty or has one entry per layout.
void RVCore::DescriptorSetInfo::Allocate(RVCore& core, VkDevice device, const std::vector<unsigned>& variableCounts)
{
    const vk::DescriptorSetVariableDescriptorCountAllocateInfo counts(static_cast<uint32_t>(variableCounts.size()),
                                                                      variableCounts.data());
    const vk::DescriptorSetAllocateInfo info(Pool, static_cast<uint32_t>(Layouts.size()),
                                             reinterpret_cast<const vk::DescriptorSetLayout*>(Layouts.data()),
                                             variableCounts.empty() ? nullptr : &counts);
    const std::vector<vk::DescriptorSet> sets = vk::Device(device).allocateDescriptorSets(info, core.Table().Loader);
    Sets.assign(sets.begin(), sets.end());
}

} // namespace RVEvalCore
