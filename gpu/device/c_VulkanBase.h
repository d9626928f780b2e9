// The one Vulkan instance, GPU, logical device, queue set, surface and swap
// chain of the process, and the start-up sequence that makes them.
#pragma once

#include "gpu/device/GpuSelection.h"
#include "gpu/device/ch_VulkanTools.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AppCore {

struct SwapChainParameters {
    VkSwapchainKHR Handle = VK_NULL_HANDLE; // owned: destroyed when replaced or with the base
    VkFormat Format = VK_FORMAT_UNDEFINED;
    std::vector<VkImage> Images;         // owned by the swap chain
    std::vector<VkImageView> ImageViews; // owned, one per image
    VkExtent2D Extent{0, 0};
    VkPresentModeKHR PresentMode = VK_PRESENT_MODE_IMMEDIATE_KHR;
    VkImageUsageFlags UsageFlags = 0;
};

struct VulkanParameters {
    uint32_t HeaderVersion = VK_HEADER_VERSION_COMPLETE;
    uint32_t InstanceVersion = 0;
    uint32_t DeviceVersion = 0;
    VkInstance Instance = VK_NULL_HANDLE;
    VkPhysicalDevice PhysicalDevice = VK_NULL_HANDLE;
    std::string PhysicalDeviceName;
    VkDriverId DriverID = static_cast<VkDriverId>(0);
    VkPhysicalDeviceLimits Limits{};
    uint64_t MaxAllocationSize = 0;
    uint32_t MaxAllocationWords = 0;
    VkDevice Device = VK_NULL_HANDLE; // owned
    QueueParameters GraphicsQueue;
    QueueParameters PresentQueue;
    QueueParameters ComputeQueue;
    VkSurfaceKHR PresentationSurface = VK_NULL_HANDLE; // owned, destroyed through the instance
    SwapChainParameters SwapChain;
    bool BlitSupported = false;
    bool ShaderClipDistance = false;
    bool ShaderDrawParameters = false;
    bool WideLines = false;
    bool RectangularLines = false;
    bool BresenhamLines = false;
    bool SmoothLines = false;
    uint32_t LineFallback = 0;
    bool Vulkan12 = false;
    bool GPUCompute = false;
    // 64-bit integers and floats in shaders were enabled.
    bool ShaderInt64 = false;
    bool ShaderFloat64 = false;
    // Descriptor indexing was enabled; without it descriptor sets are
    // fixed-size and resources are bound per draw or dispatch.
    bool DescriptorIndexing = false;
    uint32_t SMCount = 0;
    uint32_t WarpsPerSM = 0;
    VkSampleCountFlagBits SampleCount = static_cast<VkSampleCountFlagBits>(0);
};

// Prints a debug-utils message in the program's block format; returns VK_FALSE
// so that the call that raised the message is never aborted.
VKAPI_ATTR VkBool32 VKAPI_CALL DebugReportCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT types,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void* userData);
// How many validation errors the callback has printed in this process (zero
// unless a validation layer is on).
uint64_t ValidationErrorCount();

class VulkanBase {
public:
    explicit VulkanBase(bool& readyToRender);
    virtual ~VulkanBase();
    VulkanBase(const VulkanBase&) = delete;
    VulkanBase& operator=(const VulkanBase&) = delete;

    // The whole start-up sequence; true when a device and swap chain exist.
    bool InitVulkan(WindowParameters window);
    bool CheckVulkanLibrary();
    bool CreateInstance();
    std::vector<const char*> GetRequiredInstanceExtensions();
    bool CheckExtensionAvailability(const char* name, const std::vector<VkExtensionProperties>& available) const;
    VkDebugUtilsMessengerEXT CreateDebugUtilsMessenger(VkInstance instance);
    std::vector<HeapStatus> GetHeapStatus() const;

    bool CreateDevice();
    // Chooses the three queue families of PhysicalDevice for the surface and
    // stores them in the queue records.
    QueueFamilyChoice SelectQueueFamilies();

    bool CreatePresentationSurface();
    void CreateSwapChain(VkPresentModeKHR requestedMode, VkImageUsageFlags requestedUsage, uint32_t requestedCount);
    void CreateSwapChainImageViews();
    void SyncWindowSizeChange();
    bool CheckBlitSupport();

    // Swap-chain choices; they read only their arguments.
    uint32_t GetSwapChainNumImages(const VkSurfaceCapabilitiesKHR& caps, uint32_t requested) const;
    VkExtent2D GetSwapChainExtent(const VkSurfaceCapabilitiesKHR& caps) const;
    VkImageUsageFlags GetSwapChainUsageFlags(const VkSurfaceCapabilitiesKHR& caps, VkImageUsageFlags requested) const;
    VkSurfaceTransformFlagBitsKHR GetSwapChainTransform(const VkSurfaceCapabilitiesKHR& caps) const;
    VkPresentModeKHR GetSwapChainPresentMode(const std::vector<VkPresentModeKHR>& modes, VkPresentModeKHR requested) const;
    VkSurfaceFormatKHR GetSwapChainFormat(const std::vector<VkSurfaceFormatKHR>& formats) const;

    const VulkanParameters& GetVulkanParameters() const { return Params; }
    const VkPhysicalDevice& GetPhysicalDevice() const { return Params.PhysicalDevice; }
    const std::string& GetPhysicalDeviceName() const { return Params.PhysicalDeviceName; }
    const VkDriverId& GetPhysicalDeviceDriverID() const { return Params.DriverID; }
    const VkPhysicalDeviceLimits& GetPhysicalDeviceLimits() const { return Params.Limits; }
    const VkDevice& GetDevice() const { return Params.Device; }
    const QueueParameters& GetGraphicsQueue() const { return Params.GraphicsQueue; }
    const QueueParameters& GetPresentQueue() const { return Params.PresentQueue; }
    const QueueParameters& GetComputeQueue() const { return Params.ComputeQueue; }
    const VkSurfaceKHR& GetPresentationSurface() const { return Params.PresentationSurface; }
    const SwapChainParameters& GetSwapChain() const { return Params.SwapChain; }
    bool SupportsBlit() const { return Params.BlitSupported; }
    bool SupportsShaderClipping() const { return Params.ShaderClipDistance && Params.ShaderDrawParameters; }
    bool IsVulkan12() const { return Params.Vulkan12; }
    bool GPUCOMAvail() const { return Params.GPUCompute; }
    void SetGPUCOMAvail(bool available) { Params.GPUCompute = available; }
    bool IsRaytracingAvailable() const { return RaytracingAvail; }
    bool IsRayQueryAvailable() const { return RayQueryAvail; }

    // Every submission to a queue (and presentation) holds this lock: a queue
    // may be shared by the main thread and workers, and Vulkan forbids
    // concurrent use of one queue.
    std::unique_lock<std::mutex> LockQueues() const { return std::unique_lock<std::mutex>(QueueMutex); }

    // Opens the first loader of the list that exists (immediate binding); the
    // library stays loaded for the life of the process. Null when none opens.
    static void* OpenVulkanLoader(const std::vector<std::string>& names);

protected:
    bool RaytracingAvail = true;
    bool RayQueryAvail = true;
    VkDebugUtilsMessengerEXT DebugMessenger = VK_NULL_HANDLE;
    VkDevice DeviceHandle = VK_NULL_HANDLE;
    bool& ReadyToRender;
    WindowParameters Window;
    VulkanParameters Params;
    PFN_vkGetInstanceProcAddr InstanceProcAddr = nullptr;

private:
    void DestroySwapChainViews();
    mutable std::mutex QueueMutex;
};

} // namespace AppCore
