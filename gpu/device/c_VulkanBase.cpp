// Loader, instance, debug messenger, GPU choice, logical device, surface and
// swap chain of VulkanBase. Holds the storage of the one dynamic dispatcher.
#include "gpu/device/c_VulkanBase.h"

#include "core/basics/Report.h"
#include "core/system/LogManager.h"
#include "gpu/device/VulkanExtensionsAndFeatures.h"

#include <vulkan/vulkan.hpp>

#include <GLFW/glfw3.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

// Brings Vulkan up in stages and takes it down again: loader, instance, window surface, device,
// then swap chain. InitVulkan drives the steps in that order, and each one leaves its handles in
// Params for the next to read. The one dynamic dispatcher is filled three times along the way,
// from the loader, the instance and the device, and calls made through it depend on the stage
// already reached. Rebuilding the swap chain is the part that repeats, on a window size change,
// and the caller's ReadyToRender flag is true only while a swap chain with its views exists.
// Failures surface either as a false return after a report or as an exception that InitVulkan
// turns into false.
VULKAN_HPP_DEFAULT_DISPATCH_LOADER_DYNAMIC_STORAGE

namespace AppCore {

namespace {

using ExtFeat = VulkanExtensionsAndFeatures;

constexpr const char* kInstanceLine = "--- VulkanBase::CreateInstance    ";
constexpr const char* kDeviceLine = "--- VulkanBase::CreateDevice      ";
constexpr const char* kSurfaceLine = "--- VulkanBase::CreatePresentationSurface     ";


// Lowercase digits without a prefix, so 255 gives "ff". The largest value needs 16 digits, which
// fits the buffer with its terminator.
std::string Hex(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIx64, value);
    return text;
}

// Used to log queue handles, so equal texts show that two roles share one queue. A null pointer
// gives "0x0".
std::string PointerText(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

const char* EnabledText(bool on) { return on ? "enabled" : "disabled"; }

// Queue priorities every queue create info points at; kept for the process.
const float kQueuePriorities[2] = {1.0f, 1.0f};

// Atomic because the messenger callback runs on whichever thread made the Vulkan call, and several
// threads may do so at once.
std::atomic<uint64_t> gValidationErrors{0};

} // namespace

// The count covers the whole process and is never reset here, so a caller that wants the errors of
// one stretch of work has to compare two readings.
uint64_t ValidationErrorCount()
{
    return gValidationErrors.load();
}

// Called by Vulkan through the messenger made in CreateDebugUtilsMessenger. It builds one
// multi-line text out of the message, its labels and its objects, and hands it to the report
// channel that fits the severity. The data and its strings belong to Vulkan and are valid only
// during the call, so everything needed is copied into the text.
VKAPI_ATTR VkBool32 VKAPI_CALL DebugReportCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT types,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    if (data == nullptr)
        return VK_FALSE;
    // Two messages the loader raises on every start-up with layers installed.
    const uint32_t id = static_cast<uint32_t>(data->messageIdNumber);
    // messageIdNumber is signed, and both constants have their top bit set, so the id is compared
    // as unsigned. Returning here also keeps these two out of the error count below.
    if (id == 0x80B9B20Au || id == 0xAB749A6Du)
        return VK_FALSE;
    // Only messages that are both errors and of the validation type are counted; a general or
    // performance error is still reported but leaves the count alone.
    if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) && (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT))
        gValidationErrors.fetch_add(1);

    std::string out;
    // The cases are the four severity bits Vulkan defines. A value with any other pattern falls to
    // the default and is printed in hex instead of being dropped.
    switch (static_cast<uint32_t>(severity)) {
    case 0x1: out += "Verbose"; break;
    case 0x10: out += "Info"; break;
    case 0x100: out += "Warning"; break;
    case 0x1000: out += "Error"; break;
    default: out += "invalid ( " + Hex(static_cast<uint32_t>(severity)) + " )"; break;
    }
    out += ": ";
    // The types are a bit mask, so one message can carry several names: 0x3 gives "{ General |
    // Validation }", and a mask with none of the three known bits gives "{}".
    if ((types & 0x7) == 0) {
        out += "{}";
    } else {
        std::string list;
        const std::pair<uint32_t, const char*> names[] = {{0x1, "General"}, {0x2, "Validation"}, {0x4, "Performance"}};
        for (const auto& [bit, name] : names)
            if (types & bit)
                list += (list.empty() ? "" : " | ") + std::string(name);
        out += "{ " + list + " }";
    }
    out += ":\n";
    // The name and text pointers here and in the labels may be null, and building a std::string
    // from null is undefined, so an empty text stands in.
    out += "\tmessageIDName   = <" + std::string(data->pMessageIdName ? data->pMessageIdName : "") + ">\n";
    out += "\tmessageIdNumber = " + std::to_string(data->messageIdNumber) + "\n";
    out += "\tmessage         = <" + std::string(data->pMessage ? data->pMessage : "") + ">\n";
    // Both the count and the pointer are tested, so a section without entries leaves no heading
    // behind.
    if (data->queueLabelCount > 0 && data->pQueueLabels) {
        out += "\tQueue Labels:\n";
        for (uint32_t i = 0; i < data->queueLabelCount; ++i) {
            const char* name = data->pQueueLabels[i].pLabelName;
            out += "\t\tlableName = <" + std::string(name ? name : "") + ">\n";
        }
    }
    if (data->cmdBufLabelCount > 0 && data->pCmdBufLabels) {
        out += "\tCommandBuffer Labels:\n";
        for (uint32_t i = 0; i < data->cmdBufLabelCount; ++i) {
            const char* name = data->pCmdBufLabels[i].pLabelName;
            out += "\t\tlabelName = <" + std::string(name ? name : "") + ">\n";
        }
    }
    if (data->objectCount > 0 && data->pObjects) {
        out += "\tObjects:\n";
        for (uint32_t i = 0; i < data->objectCount; ++i) {
            const VkDebugUtilsObjectNameInfoEXT& object = data->pObjects[i];
            out += "\t\tObject " + std::to_string(i) + "\n";
            out += "\t\t\tobjectType   = " + vk::to_string(static_cast<vk::ObjectType>(object.objectType)) + "\n";
            out += "\t\t\tobjectHandle = " + std::to_string(object.objectHandle) + " (0x" + Hex(object.objectHandle) + ")\n";
            if (object.pObjectName)
                out += "\t\t\tobjectName   = <" + std::string(object.pObjectName) + ">\n";
        }
    }
    // Every section ends with a newline; the trailing ones are stripped so the report does not end
    // in blank lines.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
        Report::Error(out);
    else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
        Report::Warning(out);
    else
        Report::Debug(out);
    // VK_FALSE: a message must never make the Vulkan call that raised it fail.
    return VK_FALSE;
}

// Keeps a reference to the caller's flag and does not copy it, so the flag must outlive this
// object. Nothing is created until InitVulkan.
VulkanBase::VulkanBase(bool& readyToRender) : ReadyToRender(readyToRender) {}

// Releases objects in dependency order: views before their swap chain, the swap chain before its
// surface and device, the device and messenger before the instance. Each handle is tested first,
// so an object whose InitVulkan stopped halfway is torn down just as far as it got. Whatever else
// was made from the device must be gone before this runs.
VulkanBase::~VulkanBase()
{
    // The GPU may still be using the views or the swap chain; destroying them before it is idle
    // would be invalid.
    if (Params.Device != VK_NULL_HANDLE) {
        // The result is of no use while tearing down.
        (void)vk::defaultDispatchLoaderDynamic.vkDeviceWaitIdle(Params.Device);
    }
    DestroySwapChainViews();
    if (Params.SwapChain.Handle != VK_NULL_HANDLE)
        vk::Device(Params.Device).destroySwapchainKHR(Params.SwapChain.Handle);
    Params.SwapChain.Handle = VK_NULL_HANDLE;
    vk::Instance instance(Params.Instance);
    if (Params.PresentationSurface != VK_NULL_HANDLE)
        instance.destroySurfaceKHR(Params.PresentationSurface);
    if (Params.Device != VK_NULL_HANDLE)
        vk::Device(Params.Device).destroy();
    if (DebugMessenger != VK_NULL_HANDLE)
        instance.destroyDebugUtilsMessengerEXT(DebugMessenger);
    if (Params.Instance != VK_NULL_HANDLE)
        instance.destroy();
}

// Tries the names in order and returns the first library that opens, or null when none does or the
// list is empty. RTLD_NOW resolves all symbols at once, so a broken library fails here and not at
// a later call. The handle is not closed by this function.
void* VulkanBase::OpenVulkanLoader(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
    return nullptr;
}

// Runs the start-up steps and returns true only when all of them succeeded. A step that returns
// false has already reported its reason; one that throws is reported in the handler below. After a
// false return the object may hold some of its handles, which the destructor releases.
bool VulkanBase::InitVulkan(WindowParameters window)
{
    DebugTrace("------------------ INITIALIZING VULKAN USING HEADER PATCH VERSION: " + std::to_string(VK_HEADER_VERSION) +
               " ------------------");
    // Stored first because CreatePresentationSurface reads the window from the member.
    Window = window;
    // What the step under way makes, so a failure names it.
    const char* making = "load the Vulkan loader";
    try {
        if (!CheckVulkanLibrary())
            return false;
        making = "create the Vulkan instance";
        if (!CreateInstance())
            return false;
        // The surface has to exist before the device, because SelectQueueFamilies asks each queue
        // family whether it can present to this very surface.
        making = "create the window surface";
        if (!CreatePresentationSurface())
            return false;
        making = "create the Vulkan device";
        if (!CreateDevice())
            return false;
        making = "create the swap chain";
        // A mailbox mode and three images are wishes, not guarantees; CreateSwapChain adjusts them
        // to what the surface allows.
        CreateSwapChain(VK_PRESENT_MODE_MAILBOX_KHR, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 3);
        // Must follow the swap chain, since the check looks up the features of the format the swap
        // chain was given.
        Params.BlitSupported = CheckBlitSupport();
    } catch (const std::exception& e) {
        // The line names the step that failed and what was thrown, rather than
        // one fixed text for every failure: a missing loader, a refused instance
        // and a lost device need different remedies from the user.
        const std::string failed = std::string("Failed to ") + making + ": " + e.what();
        // Without a Vulkan driver the instance is refused: the start's own
        // line says what to install, and the driver's words are the log's.
        if (std::string_view(making) == "create the Vulkan instance")
            DebugTrace(failed);
        else
            Report::Error("Caught Exception: " + failed);
        return false;
    }
    return true;
}

// Finds vkGetInstanceProcAddr, the one entry point all others are looked up through, and starts
// the dispatcher with it. A missing library or entry point throws; GLFW finding no usable Vulkan
// returns false after a report.
bool VulkanBase::CheckVulkanLibrary()
{
    // Opened once per process; the entry points taken from it are used until the end.
    // The versioned name comes first: it is the loader's run-time name, which every
    // installed loader provides, while the unversioned link exists only where the
    // development package is installed and may point at another loader than the
    // one the system runs with.
    static void* library = nullptr;
    // A failed attempt leaves the pointer null, so a later call tries to open the loader again,
    // while a successful one is reused.
    if (library == nullptr)
        library = OpenVulkanLoader({"libvulkan.so.1", "libvulkan.so"});
    if (library == nullptr)
        throw std::runtime_error("Failed to load vulkan library!");
    InstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
    if (InstanceProcAddr == nullptr)
        throw std::runtime_error("The Vulkan loader has no vkGetInstanceProcAddr");
    // First of the three dispatcher fills: only functions that need no instance, such as instance
    // creation and extension enumeration, are usable after this.
    vk::defaultDispatchLoaderDynamic.init(InstanceProcAddr);
    if (glfwVulkanSupported() != GLFW_TRUE) {
        Report::Error("Could not load Vulkan library!");
        return false;
    }
    return true;
}

// Asks GLFW which extensions a window surface needs on this platform. GLFW returns null when it
// cannot make surfaces, which becomes an empty list here. The vector copies the pointers only; the
// strings remain GLFW's.
std::vector<const char*> VulkanBase::GetRequiredInstanceExtensions()
{
    uint32_t count = 0;
    const char** names = glfwGetRequiredInstanceExtensions(&count);
    if (names == nullptr)
        return {};
    return std::vector<const char*>(names, names + count);
}

// Compares the text, not the pointers, since the name comes from a header macro or GLFW and the
// list from the driver.
bool VulkanBase::CheckExtensionAvailability(const char* name, const std::vector<VkExtensionProperties>& available) const
{
    return std::any_of(available.begin(), available.end(),
                       [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// Creates the instance with the window extensions, which are required, and the debug extension,
// which is used only if offered. Returns false for a missing extension or a 1.0 implementation,
// while a refusal by Vulkan itself throws from createInstance.
bool VulkanBase::CreateInstance()
{
    // vkEnumerateInstanceVersion arrived with Vulkan 1.1, so a null lookup identifies a 1.0
    // loader. The lookup takes no instance, since none exists yet.
    if (InstanceProcAddr == nullptr || InstanceProcAddr(VK_NULL_HANDLE, "vkEnumerateInstanceVersion") == nullptr) {
        Report::Error("Vulkan implementation is version 1.0.  Version 1.1 or higher is required.");
        return false;
    }
    std::vector<VkExtensionProperties> available;
    for (const vk::ExtensionProperties& e : vk::enumerateInstanceExtensionProperties())
        available.push_back(static_cast<VkExtensionProperties>(e));

    // Each required name is checked up front so the report can say which one is missing;
    // createInstance would fail without naming it.
    std::vector<const char*> extensions = GetRequiredInstanceExtensions();
    for (const char* name : extensions) {
        if (!CheckExtensionAvailability(name, available)) {
            Report::Error(std::string("Could not find instance extension named \"") + name + "\"!");
            return false;
        }
    }
    const bool debug = CheckExtensionAvailability(VK_EXT_DEBUG_UTILS_EXTENSION_NAME, available);
    if (debug)
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

    const vk::ApplicationInfo app("AppCore", VK_MAKE_VERSION(1, 0, 0), "AppCore Engine", VK_MAKE_VERSION(1, 0, 0),
                                  VK_MAKE_VERSION(1, 2, 0));
    const vk::InstanceCreateInfo info({}, &app, 0, nullptr, static_cast<uint32_t>(extensions.size()), extensions.data());
    vk::Instance instance = vk::createInstance(info);
    Params.Instance = instance;
    // Second dispatcher fill: it loads the functions that belong to an instance, including the
    // debug messenger's, so it must come before anything that enumerates GPUs or creates the
    // messenger.
    vk::defaultDispatchLoaderDynamic.init(instance);
    DebugTrace(std::string(kInstanceLine) + "Created Vulkan Instance ");

    Params.InstanceVersion = vk::enumerateInstanceVersion();
    DebugTrace(std::string(kInstanceLine) + "Instance Version " + GpuSelection::VersionText(Params.InstanceVersion));

    if (debug) {
        if (DebugMessenger != VK_NULL_HANDLE)
            instance.destroyDebugUtilsMessengerEXT(DebugMessenger);
        DebugMessenger = VK_NULL_HANDLE;
        DebugMessenger = CreateDebugUtilsMessenger(Params.Instance);
        DebugTrace(std::string(kInstanceLine) + "Enabled Debug Extension");
    }
    return true;
}

// Subscribes DebugReportCallback to warnings and errors of all three types; verbose and info
// messages are not requested. The instance must have been created with the debug utils extension
// and the dispatcher filled from it.
VkDebugUtilsMessengerEXT VulkanBase::CreateDebugUtilsMessenger(VkInstance instance)
{
    using Severity = vk::DebugUtilsMessageSeverityFlagBitsEXT;
    using Type = vk::DebugUtilsMessageTypeFlagBitsEXT;
    const vk::DebugUtilsMessengerCreateInfoEXT info({}, Severity::eWarning | Severity::eError,
                                                    Type::eGeneral | Type::eValidation | Type::ePerformance,
                                                    reinterpret_cast<PFN_vkDebugUtilsMessengerCallbackEXT>(&DebugReportCallback));
    // The unique handle is released at once, so the caller owns the raw messenger and must destroy
    // it before the instance. VulkanBase does so in its destructor.
    return vk::Instance(instance).createDebugUtilsMessengerEXTUnique(info).release();
}

// Reports size, budget and usage for each memory heap of the chosen GPU. Without the budget
// extension the whole heap counts as budget and usage is 0, so an 8 GiB heap reads as 8 GiB, 8
// GiB, 0. Before a GPU is chosen the list is empty.
std::vector<HeapStatus> VulkanBase::GetHeapStatus() const
{
    std::vector<HeapStatus> heaps;
    if (Params.PhysicalDevice == VK_NULL_HANDLE)
        return heaps;
    vk::PhysicalDevice gpu(Params.PhysicalDevice);
    // The budget record may only be chained when the driver offers it.
    const auto extensions = gpu.enumerateDeviceExtensionProperties();
    const bool budget = ExtFeat::CheckExtensionAvailability(VK_EXT_MEMORY_BUDGET_EXTENSION_NAME, extensions);
    vk::PhysicalDeviceMemoryBudgetPropertiesEXT budgets;
    vk::PhysicalDeviceMemoryProperties2 props;
    // Chained through pNext, the budget record is filled by the same query that returns the heaps,
    // so index i means the same heap in both.
    if (budget)
        props.pNext = &budgets;
    vk::defaultDispatchLoaderDynamic.vkGetPhysicalDeviceMemoryProperties2(
        Params.PhysicalDevice, reinterpret_cast<VkPhysicalDeviceMemoryProperties2*>(&props));
    for (uint32_t i = 0; i < props.memoryProperties.memoryHeapCount; ++i) {
        const uint64_t size = props.memoryProperties.memoryHeaps[i].size;
        heaps.push_back({size, budget ? budgets.heapBudget[i] : size, budget ? budgets.heapUsage[i] : 0});
    }
    return heaps;
}

// Surveys every GPU, picks one by rank or by the user's override, records its properties and
// limits in Params, and creates the logical device with its queues. Needs the instance and the
// surface. A GPU that lacks the core tier or suitable queue families is refused with a report; no
// other GPU is tried in its place.
bool VulkanBase::CreateDevice()
{
    vk::Instance instance(Params.Instance);
    const std::vector<vk::PhysicalDevice> gpus = instance.enumeratePhysicalDevices();
    if (gpus.empty()) {
        Report::Error("No Vulkan Physical Devices available.");
        return false;
    }
    // Held by pointer so that each record keeps its address while the vector grows; the feature
    // and property structures inside are linked to each other by address.
    std::vector<std::unique_ptr<ExtFeat::PhysicalDeviceInfo>> infos;
    std::vector<GpuRankKeys> keys;
    for (size_t i = 0; i < gpus.size(); ++i) {
        auto info = std::make_unique<ExtFeat::PhysicalDeviceInfo>();
        ExtFeat::InitProperties(*info, gpus[i]);
        ExtFeat::CheckExtensions(*info);
        ExtFeat::CheckFeatures(*info);
        ExtFeat::GetMemoryProperties(*info);
        const auto& props = info->Properties.get<vk::PhysicalDeviceProperties2>().properties;
        DebugTrace(std::string(kDeviceLine) + "Found GPU " + std::to_string(i) + ": " + props.deviceName.data() +
                  ", Discrete: " + (props.deviceType == vk::PhysicalDeviceType::eDiscreteGpu ? "Y" : "N") +
                  ", Total Device Local Memory: " + std::to_string(info->DeviceLocalMemory));
        const GpuTiers& t = info->Tiers;
        // gpus, infos and keys are filled in step, so an index from the ranking is valid in all
        // three.
        keys.push_back({t.Core, info->Discrete, t.Raytracing, t.RayQuery, t.GPUCOM, info->LargestDeviceLocalHeap, info->WarpCount});
        infos.push_back(std::move(info));
    }

    // The ranking needs at least one entry, which the empty check above ensures.
    const uint32_t ranked = GpuSelection::RankGpus(keys).front();
    uint32_t chosen = ranked;
    GpuHubFields& hub = GpuHub();
    // A negative override means none was given. With two GPUs, 1 is taken as it stands, while 3
    // draws the warning "0 through 1" and the ranked choice is kept.
    if (hub.GPUOverride >= 0) {
        if (static_cast<uint64_t>(hub.GPUOverride) < gpus.size()) {
            Report::Info(std::string(kDeviceLine) + "Overriding selected GPU: " + std::to_string(ranked) +
                      " with user-specified GPU: " + std::to_string(hub.GPUOverride));
            chosen = static_cast<uint32_t>(hub.GPUOverride);
        } else {
            // Said to the user on the console, so without the trace's prefix.
            Report::Warning("-gpu " + std::to_string(hub.GPUOverride) + " names no GPU here (they are numbered 0 through " +
                            std::to_string(gpus.size() - 1) + "): using GPU " + std::to_string(ranked));
        }
    }

    ExtFeat::PhysicalDeviceInfo& info = *infos[chosen];
    const auto& props = info.Properties.get<vk::PhysicalDeviceProperties2>().properties;
    const std::string name = props.deviceName.data();
    // Reports why the chosen GPU cannot be used and returns false, so a caller can return its
    // result directly. The list of details is printed only when there is one.
    auto refuse = [&](const std::string& why, const std::vector<std::string>& details) {
        Report::Error("Selected Physical Device (" + name + ") " + why);
        if (!details.empty()) {
            Report::Error("Missing functionality includes:");
            for (const std::string& message : details)
                Report::Error("-- " + message);
        }
        Report::Error("Could not select a Vulkan Physical Device capable of running the application.");
        return false;
    };
    if (!info.Tiers.Core)
        return refuse("does not meet Tarvo requirements", info.Tiers.MissingSupport);

    // The hub and Params are filled only once the GPU has passed the core check, so a refusal
    // there leaves both untouched.
    hub.GPUName = name;
    hub.GPUMemoryGB = static_cast<double>(info.DeviceLocalMemory) / static_cast<double>(1ull << 30);
    DebugTrace(std::string(kDeviceLine) + "Selected GPU: " + std::to_string(chosen) + " - " + hub.GPUName);

    Params.PhysicalDevice = gpus[chosen];
    Params.DeviceVersion = props.apiVersion;
    Params.Vulkan12 = GpuSelection::IsVulkan12OrBetter(props.apiVersion);
    Params.PhysicalDeviceName = name;
    Params.DriverID = static_cast<VkDriverId>(info.Properties.get<vk::PhysicalDeviceDriverProperties>().driverID);
    Params.Limits = static_cast<VkPhysicalDeviceLimits>(props.limits);
    Params.MaxAllocationSize = info.Properties.get<vk::PhysicalDeviceMaintenance3Properties>().maxMemoryAllocationSize;
    // The same limit counted in 4-byte words: 4 GiB becomes 1,073,741,824.
    Params.MaxAllocationWords = static_cast<uint32_t>(Params.MaxAllocationSize / 4);
    Params.DescriptorIndexing = info.Tiers.DescriptorIndexing;

    auto& enabled = info.EnabledFeatures.get<vk::PhysicalDeviceFeatures2>().features;
    Params.ShaderClipDistance = enabled.shaderClipDistance == VK_TRUE;
    Params.ShaderInt64 = enabled.shaderInt64 == VK_TRUE;
    Params.ShaderFloat64 = enabled.shaderFloat64 == VK_TRUE;
    // The flag is looked up by name because its place in the feature chain depends on the API
    // version; a null result means there is no such flag and counts as off.
    const vk::Bool32* drawParameters = ExtFeat::FeatureFlag(info.EnabledFeatures, "shaderDrawParameters",
                                                            GpuSelection::IsVulkan11(props.apiVersion));
    Params.ShaderDrawParameters = drawParameters && *drawParameters == VK_TRUE;
    // Starts at 1 and drops to 0 below only if rectangular or smooth lines are offered; Bresenham
    // lines alone leave it at 1.
    Params.LineFallback = 1;

    vk::PhysicalDevice gpu(Params.PhysicalDevice);
    // The chart shaders choose a map layer's buffer and marker sheet by an
    // index from their push constants.
    const vk::PhysicalDeviceFeatures core = gpu.getFeatures();
    // Each optional feature is requested only when the GPU offers it, since asking for an
    // unsupported feature makes device creation fail.
    if (core.shaderSampledImageArrayDynamicIndexing)
        enabled.shaderSampledImageArrayDynamicIndexing = VK_TRUE;
    if (core.shaderStorageBufferArrayDynamicIndexing)
        enabled.shaderStorageBufferArrayDynamicIndexing = VK_TRUE;
    // Wide lines are taken only along with strictLines, the limit that promises lines are
    // rasterized in the standard way.
    if (core.wideLines && Params.Limits.strictLines) {
        Params.WideLines = true;
        enabled.wideLines = VK_TRUE;
    }
    if (ExtFeat::CheckExtensionAvailability(VK_EXT_LINE_RASTERIZATION_EXTENSION_NAME, info.AvailableExtensions)) {
        auto query = gpu.getFeatures2<vk::PhysicalDeviceFeatures2, vk::PhysicalDeviceLineRasterizationFeaturesEXT>();
        const auto& offered = query.get<vk::PhysicalDeviceLineRasterizationFeaturesEXT>();
        auto& lines = info.EnabledFeatures.get<vk::PhysicalDeviceLineRasterizationFeaturesEXT>();
        // Clears the record so that just the line modes switched on below are requested.
        lines = vk::PhysicalDeviceLineRasterizationFeaturesEXT();
        if (offered.rectangularLines) {
            lines.rectangularLines = VK_TRUE;
            Params.RectangularLines = true;
            Params.LineFallback = 0;
        }
        if (offered.bresenhamLines) {
            lines.bresenhamLines = VK_TRUE;
            Params.BresenhamLines = true;
        }
        if (offered.smoothLines) {
            lines.smoothLines = VK_TRUE;
            Params.SmoothLines = true;
            Params.LineFallback = 0;
        }
        // The extension name and its feature record go in together, and only if at least one mode
        // is offered. relink puts the record back into the pNext chain that device creation reads.
        if (Params.RectangularLines || Params.BresenhamLines || Params.SmoothLines) {
            info.Tiers.EnabledExtensions.push_back(VK_EXT_LINE_RASTERIZATION_EXTENSION_NAME);
            info.EnabledFeatures.relink<vk::PhysicalDeviceLineRasterizationFeaturesEXT>();
        }
    }

    Params.GPUCompute = info.Tiers.GPUCOM;
    RaytracingAvail = info.Tiers.Raytracing;
    RayQueryAvail = info.Tiers.RayQuery;
    // The command line switch turns off GPU compute only; the ray tracing and ray query flags keep
    // what the GPU supports.
    if (hub.NoGPUCompute) {
        Params.GPUCompute = false;
        Report::Info(std::string(kDeviceLine) + "Disabling GPUCOM via command line argument");
    }
    // These properties come from an NVIDIA extension, so they are read only under the NVIDIA
    // proprietary driver; otherwise the two counts are left as they were.
    if (Params.DriverID == VK_DRIVER_ID_NVIDIA_PROPRIETARY) {
        const auto& sm = info.Properties.get<vk::PhysicalDeviceShaderSMBuiltinsPropertiesNV>();
        Params.SMCount = sm.shaderSMCount;
        Params.WarpsPerSM = sm.shaderWarpsPerSM;
    }

    const QueueFamilyChoice families = SelectQueueFamilies();
    if (!families.Complete())
        return refuse("has no queue family for both graphics and compute, or none that can present to the window", {});
    std::vector<vk::DeviceQueueCreateInfo> queueInfos;
    // Each request points at the shared priority array, so a count may not exceed its two entries.
    // The infos must stay alive until createDevice has read them.
    for (const QueueRequest& request : families.Requests)
        queueInfos.emplace_back(vk::DeviceQueueCreateFlags(), request.Family, request.Count, kQueuePriorities);

    // The features travel in the pNext chain, so the plain feature pointer is null; Vulkan does
    // not allow both.
    vk::DeviceCreateInfo createInfo({}, queueInfos, {}, info.Tiers.EnabledExtensions, nullptr,
                                    &info.EnabledFeatures.get<vk::PhysicalDeviceFeatures2>());
    vk::Device device = gpu.createDeviceUnique(createInfo).release();
    // On a repeated call the previous device is destroyed only after the new one exists, so a
    // failed creation does not lose the old one. Objects made from the old device must already be
    // gone.
    if (Params.Device != VK_NULL_HANDLE)
        vk::Device(Params.Device).destroy();
    Params.Device = device;
    // Third and last dispatcher fill: device functions are now fetched for this device directly.
    // Code that uses the dispatcher for device calls has to come after it.
    vk::defaultDispatchLoaderDynamic.init(device);
    DeviceHandle = device;

    // Graphics and present use queue 0 of their families, compute the index the choice gave it.
    // Where family and index agree, the roles share one queue handle, and submissions to it must
    // be synchronised between them.
    Params.GraphicsQueue = {device.getQueue(families.Graphics, 0), families.Graphics};
    Params.PresentQueue = {device.getQueue(families.Present, 0), families.Present};
    Params.ComputeQueue = {device.getQueue(families.Compute, families.ComputeQueueIndex), families.Compute};
    // Takes both the colour and the depth counts, because attachments of both kinds in one pass
    // must support the chosen number of samples.
    Params.SampleCount = GpuSelection::MaxSampleCount(Params.Limits.framebufferColorSampleCounts,
                                                      Params.Limits.framebufferDepthSampleCounts);

    DebugTrace(std::string(kDeviceLine) + "Selected Physical Device: " + Params.PhysicalDeviceName);
    DebugTrace(std::string(kDeviceLine) + "Created Vulkan Device");
    DebugTrace(std::string(kDeviceLine) + "Device API Version " + GpuSelection::VersionText(Params.DeviceVersion));
    DebugTrace(std::string(kDeviceLine) + "Raytracing: " + EnabledText(RaytracingAvail));
    DebugTrace(std::string(kDeviceLine) + "Ray Query (Pick): " + EnabledText(RayQueryAvail));
    DebugTrace(std::string(kDeviceLine) + "GPU Compute: " + EnabledText(Params.GPUCompute));
    DebugTrace(std::string(kDeviceLine) + "Descriptor Indexing: " + EnabledText(Params.DescriptorIndexing));
    DebugTrace(std::string(kDeviceLine) + "Queue Family Indices (Graphics, Compute, Present) (" +
              std::to_string(families.Graphics) + ", " + std::to_string(families.Compute) + ", " +
              std::to_string(families.Present) + ")");
    DebugTrace(std::string(kDeviceLine) + "Queue Indices (Graphics, Compute, Present) (0, " +
              std::to_string(families.ComputeQueueIndex) + ", 0)");
    DebugTrace(std::string(kDeviceLine) + "Queue Handles (Graphics, Compute, Present) (" +
              PointerText(Params.GraphicsQueue.Queue) + ", " + PointerText(Params.ComputeQueue.Queue) + ", " +
              PointerText(Params.PresentQueue.Queue) + ")");
    DebugTrace(std::string(kDeviceLine) + "MSAASampleCount: " + std::to_string(static_cast<uint32_t>(Params.SampleCount)));
    if (Params.DriverID == VK_DRIVER_ID_NVIDIA_PROPRIETARY)
        DebugTrace(std::string(kDeviceLine) + "NVIDIA SM Builtins: SM Count: " + std::to_string(Params.SMCount) +
                  ", Warps per SM: " + std::to_string(Params.WarpsPerSM));
    // One line for the user: the device and what it cannot do; which
    // extensions and features it lacks are details for the developer.
    const GpuTiers& t = info.Tiers;
    // Gathers what is switched off for the single user line. Lacking ray tracing and ray query,
    // GPU 0 gives "Selected GPU: 0 - name; not available on it: ray tracing, ray query", sent as a
    // warning; with nothing missing the line is plain information.
    std::vector<std::string> off;
    if (!t.Raytracing)
        off.push_back("ray tracing");
    if (!t.RayQuery)
        off.push_back("ray query");
    // The switch is named only when the GPU could have computed, so the user can tell a choice of
    // their own from a limit of the hardware.
    if (!Params.GPUCompute)
        off.push_back(hub.NoGPUCompute && t.GPUCOM ? "GPU compute (-nogpucom)" : "GPU compute");
    if (!t.DescriptorIndexing)
        off.push_back("descriptor indexing");
    std::string line = "Selected GPU: " + std::to_string(chosen) + " - " + hub.GPUName;
    for (size_t i = 0; i < off.size(); ++i)
        line += (i == 0 ? "; not available on it: " : ", ") + off[i];
    if (off.empty())
        Report::Info(line);
    else
        Report::Warning(line);
    for (const std::string& message : t.MissingSupport)
        Report::Debug(std::string(kDeviceLine) + "Missing device support: " + message);
    return true;
}

// Collects flags, queue count and presentation support of each family, lets GpuSelection choose,
// and stores the chosen family indices in Params. The indices are stored even for an incomplete
// choice, so the caller must test Complete() before relying on them. The physical device and
// surface must be set.
QueueFamilyChoice VulkanBase::SelectQueueFamilies()
{
    vk::PhysicalDevice gpu(Params.PhysicalDevice);
    const auto properties = gpu.getQueueFamilyProperties();
    std::vector<QueueFamilyInfo> families;
    for (uint32_t i = 0; i < properties.size(); ++i) {
        const bool present = gpu.getSurfaceSupportKHR(i, Params.PresentationSurface) == VK_TRUE;
        families.push_back({static_cast<VkQueueFlags>(properties[i].queueFlags), properties[i].queueCount, present});
    }
    QueueFamilyChoice choice = GpuSelection::ChooseQueueFamilies(families);
    Params.GraphicsQueue.Family = choice.Graphics;
    Params.ComputeQueue.Family = choice.Compute;
    Params.PresentQueue.Family = choice.Present;
    return choice;
}

// Makes the new surface before destroying any earlier one, so on failure the earlier surface stays
// in Params. Returns false when there is no window or GLFW refuses.
bool VulkanBase::CreatePresentationSurface()
{
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (Window.Window == nullptr ||
        glfwCreateWindowSurface(Params.Instance, Window.Window, nullptr, &surface) != VK_SUCCESS) {
        Report::Error("Window surface creation failed");
        return false;
    }
    if (Params.PresentationSurface != VK_NULL_HANDLE)
        vk::Instance(Params.Instance).destroySurfaceKHR(Params.PresentationSurface);
    Params.PresentationSurface = surface;
    DebugTrace(std::string(kSurfaceLine) + "Created Vulkan Surface");
    return true;
}

// Destroys the views, which this class created, but only forgets the images, which belong to the
// swap chain and go with it. Safe to call with empty lists, even before a device exists, and the
// GPU must have finished with the views.
void VulkanBase::DestroySwapChainViews()
{
    SwapChainParameters& sc = Params.SwapChain;
    sc.Images.clear();
    for (VkImageView view : sc.ImageViews)
        vk::Device(Params.Device).destroyImageView(view);
    sc.ImageViews.clear();
}

// Builds or rebuilds the swap chain from the surface's present state, so it serves both start-up
// and resizing. Without a device, or while the window has no area, it returns with no swap chain
// and ReadyToRender false; the next call can then succeed. Vulkan failures and unsupported usage
// throw.
void VulkanBase::CreateSwapChain(VkPresentModeKHR requestedMode, VkImageUsageFlags requestedUsage, uint32_t requestedCount)
{
    // Lowered first, so an early return or an exception leaves the flag false; only
    // CreateSwapChainImageViews raises it again.
    ReadyToRender = false;
    if (Params.Device == VK_NULL_HANDLE)
        return;
    vk::Device device(Params.Device);
    // The old views and swap chain may still be in use by submitted frames, so the GPU has to
    // finish before they are destroyed.
    device.waitIdle();
    DestroySwapChainViews();

    vk::PhysicalDevice gpu(Params.PhysicalDevice);
    const vk::SurfaceKHR surface(Params.PresentationSurface);
    // Queried afresh each time because the extent changes with the window.
    const VkSurfaceCapabilitiesKHR caps = gpu.getSurfaceCapabilitiesKHR(surface);
    std::vector<VkSurfaceFormatKHR> formats;
    for (const vk::SurfaceFormatKHR& f : gpu.getSurfaceFormatsKHR(surface))
        formats.push_back(f);
    std::vector<VkPresentModeKHR> modes;
    for (vk::PresentModeKHR m : gpu.getSurfacePresentModesKHR(surface))
        modes.push_back(static_cast<VkPresentModeKHR>(m));

    const uint32_t count = GetSwapChainNumImages(caps, requestedCount);
    const VkSurfaceFormatKHR format = GetSwapChainFormat(formats);
    const VkExtent2D extent = GetSwapChainExtent(caps);
    const VkImageUsageFlags usage = GetSwapChainUsageFlags(caps, requestedUsage);
    const VkSurfaceTransformFlagBitsKHR transform = GetSwapChainTransform(caps);
    const VkPresentModeKHR mode = GetSwapChainPresentMode(modes, requestedMode);

    VkSwapchainKHR old = Params.SwapChain.Handle;
    // The member is cleared while the old handle is held locally, so a failed creation does not
    // leave Params pointing at a swap chain that destroyOld has released.
    Params.SwapChain.Handle = VK_NULL_HANDLE;
    auto destroyOld = [&] {
        if (old != VK_NULL_HANDLE)
            device.destroySwapchainKHR(old);
        old = VK_NULL_HANDLE;
    };
    if (extent.width == 0 || extent.height == 0) {
        destroyOld(); // the window has no area: no swap chain until it has
        return;
    }
    try {
        // Passing the old swap chain lets the driver reuse its resources and hand over the
        // surface, so the old one must still exist here and is destroyed only afterwards. The
        // images have one layer and belong to one queue family at a time.
        const vk::SwapchainCreateInfoKHR info(
            {}, surface, count, static_cast<vk::Format>(format.format), static_cast<vk::ColorSpaceKHR>(format.colorSpace),
            extent, 1, static_cast<vk::ImageUsageFlags>(usage), vk::SharingMode::eExclusive, {},
            static_cast<vk::SurfaceTransformFlagBitsKHR>(transform), vk::CompositeAlphaFlagBitsKHR::eOpaque,
            static_cast<vk::PresentModeKHR>(mode), VK_TRUE, old);
        Params.SwapChain.Handle = device.createSwapchainKHRUnique(info).release();
        Params.SwapChain.Format = format.format;
        for (vk::Image image : device.getSwapchainImagesKHR(Params.SwapChain.Handle))
            Params.SwapChain.Images.push_back(image);
        Params.SwapChain.Extent = extent;
        Params.SwapChain.PresentMode = mode;
        Params.SwapChain.UsageFlags = usage;
        CreateSwapChainImageViews();
    } catch (...) {
        // Creation retires the old swap chain even when it fails, so it is of no further use and
        // is released before the exception goes on.
        destroyOld();
        throw;
    }
    destroyOld();
}

// Makes one colour view, with a single mip level and layer, for each swap chain image, in the same
// order, so an acquired image index finds its view. A view is stored as soon as it is made, so if
// a later one throws, DestroySwapChainViews still finds the earlier ones.
void VulkanBase::CreateSwapChainImageViews()
{
    vk::Device device(Params.Device);
    SwapChainParameters& sc = Params.SwapChain;
    for (VkImage image : sc.Images) {
        const vk::ImageViewCreateInfo info({}, image, vk::ImageViewType::e2D, static_cast<vk::Format>(sc.Format), {},
                                           vk::ImageSubresourceRange(vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1));
        sc.ImageViews.push_back(device.createImageViewUnique(info).release());
    }
    // The last step of a successful build; raising the flag earlier would let rendering start
    // without all views.
    ReadyToRender = true;
}

// Rebuilds with the same wishes as InitVulkan. Nothing is caught here, so a failure to rebuild
// reaches the caller as an exception, with ReadyToRender false.
void VulkanBase::SyncWindowSizeChange()
{
    if (Params.Device == VK_NULL_HANDLE)
        return;
    vk::Device(Params.Device).waitIdle();
    CreateSwapChain(VK_PRESENT_MODE_MAILBOX_KHR, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 3);
}

// Tells whether a swap chain image can be blitted into a linear RGBA8 image. The two formats are
// asked about different tilings, optimal for the source and linear for the destination, and both
// must support their side.
bool VulkanBase::CheckBlitSupport()
{
    vk::PhysicalDevice gpu(Params.PhysicalDevice);
    const vk::FormatProperties swapProps = gpu.getFormatProperties(static_cast<vk::Format>(Params.SwapChain.Format));
    if (!(swapProps.optimalTilingFeatures & vk::FormatFeatureFlagBits::eBlitSrc)) {
        Report::Debug("Blit not supported for swap chain images");
        return false;
    }
    const vk::FormatProperties linearProps = gpu.getFormatProperties(vk::Format::eR8G8B8A8Unorm);
    if (!(linearProps.linearTilingFeatures & vk::FormatFeatureFlagBits::eBlitDst)) {
        Report::Debug("Blit not supported linear images");
        return false;
    }
    return true;
}

// Raises the wish to the surface's minimum, then lowers it to the maximum, where 0 means no
// maximum. A wish of 3 gives 2 for limits 2 to 2, and 4 for a minimum of 4 with no maximum. Vulkan
// may still create more images than asked.
uint32_t VulkanBase::GetSwapChainNumImages(const VkSurfaceCapabilitiesKHR& caps, uint32_t requested) const
{
    uint32_t count = std::max(requested, caps.minImageCount);
    if (caps.maxImageCount != 0)
        count = std::min(count, caps.maxImageCount);
    return count;
}

// A width of 0xFFFFFFFF is Vulkan's sign that the swap chain decides the size; any other extent
// must be used as it is, zero included. The fallback of 640 by 480 is clamped to the limits, so a
// minimum of 800 by 600 gives 800 by 600.
VkExtent2D VulkanBase::GetSwapChainExtent(const VkSurfaceCapabilitiesKHR& caps) const
{
    if (caps.currentExtent.width != 0xFFFFFFFF)
        return caps.currentExtent;
    VkExtent2D extent{640, 480};
    extent.width = std::min(std::max(extent.width, caps.minImageExtent.width), caps.maxImageExtent.width);
    extent.height = std::min(std::max(extent.height, caps.minImageExtent.height), caps.maxImageExtent.height);
    return extent;
}

// Checks the request against the surface and adds what is useful. The specific tests come before
// the general one so that the message names the missing usage. A colour attachment request on a
// surface that also offers both transfers but not storage yields colour attachment plus the two
// transfers.
VkImageUsageFlags VulkanBase::GetSwapChainUsageFlags(const VkSurfaceCapabilitiesKHR& caps, VkImageUsageFlags requested) const
{
    const VkImageUsageFlags supported = caps.supportedUsageFlags;
    if (!(supported & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT))
        throw std::runtime_error("VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT image usage is not supported by the swap chain!\n");
    if ((requested & VK_IMAGE_USAGE_STORAGE_BIT) && !(supported & VK_IMAGE_USAGE_STORAGE_BIT))
        throw std::runtime_error("VK_IMAGE_USAGE_STORAGE_BIT image usage is not supported by the swap chain!\n");
    if (requested & ~supported)
        throw std::runtime_error("The requested image usage is not supported by the swap chain!\n");
    // Storage and transfers are added when the surface offers them (compute
    // writes and snapshots use them); drawing needs only the colour attachment.
    const VkImageUsageFlags optional = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    return requested | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (optional & supported);
}

// Prefers no rotation; otherwise the current transform is used, which the surface always accepts.
VkSurfaceTransformFlagBitsKHR VulkanBase::GetSwapChainTransform(const VkSurfaceCapabilitiesKHR& caps) const
{
    if (caps.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
        return VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    return caps.currentTransform;
}

// Returns the first mode the surface offers, trying the request, then immediate, mailbox and FIFO.
// When mailbox is requested but missing, immediate is therefore taken before FIFO, trading
// possible tearing for not waiting on the display. Vulkan requires every surface to offer FIFO, so
// the throw is a last resort.
VkPresentModeKHR VulkanBase::GetSwapChainPresentMode(const std::vector<VkPresentModeKHR>& modes, VkPresentModeKHR requested) const
{
    for (VkPresentModeKHR wanted : {requested, VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR})
        if (std::find(modes.begin(), modes.end(), wanted) != modes.end())
            return wanted;
    throw std::runtime_error("FIFO present mode is not supported by the swap chain!");
}

// Prefers 8-bit RGBA, then 8-bit BGRA, and otherwise takes the surface's first format. Format and
// colour space are taken as a pair, since the surface supports only the listed combinations.
VkSurfaceFormatKHR VulkanBase::GetSwapChainFormat(const std::vector<VkSurfaceFormatKHR>& formats) const
{
    if (formats.empty())
        throw std::runtime_error("The surface reports no formats for the swap chain!");
    VkSurfaceFormatKHR chosen = formats.front();
    auto find = [&](VkFormat f) {
        return std::find_if(formats.begin(), formats.end(), [f](const VkSurfaceFormatKHR& s) { return s.format == f; });
    };
    // A single undefined entry is the surface's way of saying that any format will do, so it must
    // be replaced with a real one; an undefined format cannot be used to create images.
    if (formats.size() == 1 && formats[0].format == VK_FORMAT_UNDEFINED) {
        chosen = {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    } else if (auto rgba = find(VK_FORMAT_R8G8B8A8_UNORM); rgba != formats.end()) {
        chosen = *rgba;
    } else if (auto bgra = find(VK_FORMAT_B8G8R8A8_UNORM); bgra != formats.end()) {
        chosen = *bgra;
    }
    DebugTrace("Choosing Swapchain format: " + vk::to_string(static_cast<vk::Format>(chosen.format)) +
               ", colorspace: " + vk::to_string(static_cast<vk::ColorSpaceKHR>(chosen.colorSpace)));
    return chosen;
}

// One record for the whole process, built on first use, so it can be filled from the command line
// before any VulkanBase exists. CreateDevice reads its override and compute switch and writes back
// the GPU's name and memory.
GpuHubFields& GpuHub()
{
    static GpuHubFields hub;
    return hub;
}

} // namespace AppCore
