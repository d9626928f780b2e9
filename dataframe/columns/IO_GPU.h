// The dataframe sort's own Vulkan compute context: its own loader handle,
// dispatch table, instance and device (apart from the renderer's), the choice
// of GPU, descriptor-set services, shader loading, buffer groups and staging
// transfers. A kernel derives from RVCore and supplies its descriptor sets,
// pipeline layout and pipelines.
#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace RVEvalCore {

// Extensions every selected GPU offers and enables.
extern const std::vector<const char*> extensions_GPUCOM;
// Enabled, as far as offered in list order, on the NVIDIA proprietary driver.
extern const std::vector<const char*> extensions_GPUCOM_NV;

constexpr int kDriverNvidiaProprietary = 4;

// Major version 1 with a minor version of 2 or more.
bool IsVulkan12OrBetter(const VkPhysicalDeviceProperties2& properties);
bool CheckExtensionAvailability(const char* name, const std::vector<VkExtensionProperties>& extensions);

class RVCore {
public:
    // One GPU the context may use, with what it will enable there. The three
    // structure chains link the record's own members; a copy relinks them to
    // the copy's.
    struct PhysicalDeviceInfo {
        VkPhysicalDevice PhysicalDevice = VK_NULL_HANDLE;
        std::string Name;
        int DeviceType = 0;
        uint64_t TotalHeapSize = 0;
        uint64_t MaxBufferSize = 0;
        uint32_t ComputeFamily = 0;
        uint32_t TransferFamily = 0;
        int DriverID = 0;
        VkPhysicalDeviceLimits Limits{};
        VkPhysicalDeviceMemoryProperties MemoryProperties{};
        uint32_t ApiVersion = 0;
        uint32_t DriverVersion = 0;
        VkPhysicalDeviceMaintenance3Properties Maintenance3{};
        VkPhysicalDeviceDriverProperties DriverProperties{};
        VkPhysicalDeviceProperties2 Properties2{};
        std::vector<VkExtensionProperties> Extensions;
        VkPhysicalDeviceShaderAtomicFloatFeaturesEXT AtomicFloatFeatures{};
        VkPhysicalDeviceInlineUniformBlockFeaturesEXT InlineUniformBlockFeatures{};
        VkPhysicalDeviceVulkan12Features Vulkan12Features{};
        VkPhysicalDeviceVulkan11Features Vulkan11Features{};
        VkPhysicalDeviceFeatures2 Features2{};
        std::vector<const char*> EnabledExtensions;
        VkPhysicalDeviceShaderAtomicFloatFeaturesEXT EnabledAtomicFloatFeatures{};
        VkPhysicalDeviceInlineUniformBlockFeaturesEXT EnabledInlineUniformBlockFeatures{};
        VkPhysicalDeviceVulkan12Features EnabledVulkan12Features{};
        VkPhysicalDeviceVulkan11Features EnabledVulkan11Features{};
        VkPhysicalDeviceFeatures2 EnabledFeatures2{};
        // Queue families as the driver reports them.
        std::vector<VkQueueFamilyProperties> QueueFamilies;
        // A device handed to the context directly shares one family for
        // compute and transfers when it has no second one.
        bool SharedQueueFamily = false;

        PhysicalDeviceInfo();
        PhysicalDeviceInfo(const PhysicalDeviceInfo& other);
        PhysicalDeviceInfo& operator=(const PhysicalDeviceInfo& other);
        void LinkChains();
    };

    struct DeviceInfo {
        VkDevice Device = VK_NULL_HANDLE;
        VkCommandPool ComputePool = VK_NULL_HANDLE;
        VkCommandPool TransferPool = VK_NULL_HANDLE;
        VkCommandBuffer ComputeCommandBuffer = VK_NULL_HANDLE;
        VkCommandBuffer TransferCommandBuffer = VK_NULL_HANDLE;
    };

    struct DescriptorSetInfo {
        VkDescriptorPool Pool = VK_NULL_HANDLE;
        std::vector<VkDescriptorSetLayout> Layouts;
        std::vector<VkDescriptorSet> Sets;
        std::vector<VkDescriptorPoolSize> PoolSizes;

        void CreateLayout(RVCore& core, VkDevice device, const std::vector<VkDescriptorSetLayoutBinding>& bindings,
                          const std::vector<VkDescriptorBindingFlags>& bindingFlags, VkDescriptorSetLayoutCreateFlags flags);
        // maxSets 0: one set per layout. Counts are rounded up to multiples
        // of 4 up to and including the first inline-uniform-block entry.
        void CreatePool(RVCore& core, VkDevice device, VkDescriptorPoolCreateFlags flags, unsigned maxSets);
        void Allocate(RVCore& core, VkDevice device, const std::vector<unsigned>& variableCounts);
    };

    // One logical array of ElementSize-byte elements over several buffers;
    // its holder frees the memories and destroys the buffers.
    struct BufferGroup {
        std::vector<VkBuffer> Buffers;
        std::vector<VkDeviceMemory> Memories;
        std::vector<uint32_t> MemoryFlags;
        std::vector<uint32_t> Counts;
        uint32_t ElementSize = 0;
    };

    // The rule of the queue-family choice, over the families' properties.
    static bool ChooseComputeFamily(const std::vector<VkQueueFamilyProperties>& families, unsigned& family);
    static bool ChooseTransferFamily(const std::vector<VkQueueFamilyProperties>& families, unsigned& family,
                                     unsigned computeFamily);
    // Completes a record whose properties, extensions, memory, queue families
    // and available features are filled in; false when the device does not
    // qualify. handed: the device was given to the context directly; it is
    // taken whatever its type, and where it lacks a second queue family,
    // inline uniform blocks, descriptor indexing or atomic floats the context
    // uses one family, a small uniform buffer, fixed descriptor arrays and
    // integer atomics. It still needs Vulkan 1.2, 64-bit integers in shaders
    // and buffer device addresses.
    static bool QualifyPhysicalDevice(PhysicalDeviceInfo& record, bool handed);
    // Discrete before integrated, more memory first; ties keep their order.
    static void RankPhysicalDevices(std::vector<PhysicalDeviceInfo>& devices);

    bool Ready = false;
    bool Initialised = false;
    VkInstance Instance = VK_NULL_HANDLE;
    PhysicalDeviceInfo Selected;
    DeviceInfo Current;
    std::vector<PhysicalDeviceInfo> PhysicalDevices;
    std::vector<DeviceInfo> Devices;
    std::string Name;
    uint32_t MaxBuffersPerBinding = 8;
    DescriptorSetInfo SetInfo;
    std::vector<VkShaderModule> ShaderModules;
    std::vector<VkPipeline> Pipelines;
    VkPipelineLayout PipelineLayout = VK_NULL_HANDLE;
    PFN_vkGetInstanceProcAddr GetInstanceProcAddr = nullptr;
    void* Library = nullptr;
    uint32_t InstanceVersion = 0;
    // Nanoseconds a fence wait may take before the work counts as failed.
    uint64_t FenceTimeout = 30ull * 1000 * 1000 * 1000;

    // The folder kernels read their shader files from: the program's
    // "Shaders/Dataframe" resource folder unless a caller sets another.
    static std::filesystem::path ShaderPath;

    // handedDevice empty: the best qualifying GPU. Otherwise the first device
    // whose name contains handedDevice, taken as it is (see
    // QualifyPhysicalDevice). Throws std::runtime_error when no loader opens.
    explicit RVCore(const std::string& name, const std::string& handedDevice = "");
    virtual ~RVCore();
    RVCore(const RVCore&) = delete;
    RVCore& operator=(const RVCore&) = delete;

    virtual bool CreateDescriptorSets() { return true; }
    virtual bool CreatePipelineLayout() { return true; }
    virtual bool CreatePipelines() { return true; }

    void BaseInit();
    bool Init();

    bool CheckVulkanLibrary();
    bool CreateInstance();
    bool GetPhysicalDevices();
    bool CreateDevice(unsigned index);
    bool CreateCommandResources(unsigned index);
    VkShaderModule LoadShader(VkDevice device, const char* path, VkShaderModuleCreateFlags flags);

    // Memory services; index selects the GPU by rank.
    unsigned SelectMemory(unsigned index, VkBuffer buffer, VkMemoryPropertyFlags wanted);
    VkDeviceMemory AllocMemory(unsigned index, VkBuffer buffer, unsigned memoryType, VkMemoryAllocateFlags flags);
    void CreateBufferGroup(unsigned index, size_t count, unsigned elementSize, BufferGroup& group, VkBufferUsageFlags usage,
                           VkMemoryPropertyFlags memoryFlags, VkMemoryAllocateFlags allocateFlags);
    // Appends one buffer of count elements to the group, whatever the
    // largest piece (for a kernel's own small tables).
    void AppendBuffer(unsigned index, uint32_t count, unsigned elementSize, BufferGroup& group, VkBufferUsageFlags usage,
                      VkMemoryPropertyFlags memoryFlags, VkMemoryAllocateFlags allocateFlags);
    // Frees the group's memories and buffers and empties it.
    void FreeBufferGroup(unsigned index, BufferGroup& group);
    void CopyDataToBuffer(unsigned index, size_t bytes, const void* data, VkBuffer dst, size_t dstOffset);
    void CopyDataFromBuffer(unsigned index, size_t bytes, void* data, VkBuffer src, size_t srcOffset);
    void CopyDataToBufferGroup(unsigned index, size_t bytes, const void* data, BufferGroup group);
    void CopyDataFromBufferGroup(unsigned index, size_t bytes, void* data, BufferGroup group);

    // Lowers the largest buffer piece of every GPU (never raises it), so a
    // small set spreads over several buffers.
    void LimitBufferSize(uint64_t bytes);

    // Byte offsets and sizes of the threads that copy a readback out of the
    // staging memory: one piece per 25 MiB or part of it.
    static std::vector<std::pair<size_t, size_t>> ReadbackPieces(size_t bytes);
    // Elements per buffer of a group: the largest piece over the element size.
    static std::vector<uint32_t> BufferGroupCounts(size_t count, unsigned elementSize, uint64_t maxBufferSize);

    // The context's own dispatch table (vulkan.hpp, defined in IO_GPUDispatch.h).
    struct Dispatch;
    Dispatch& Table() { return *DispatchTable; }

protected:
    // Waits for the fence; a timeout is a failure (std::runtime_error).
    void WaitForFence(VkDevice device, VkFence fence);
    VkQueue TransferQueue(unsigned index);
    VkQueue ComputeQueue(unsigned index);

private:
    void Destroy();
    std::string HandedDevice;
    std::unique_ptr<Dispatch> DispatchTable;
};

// Chains into a device's extended-properties query only the structures that
// device can fill (its basic properties and extension list already read): a
// structure of an extension the device lacks makes the query invalid.
void ChainExtendedProperties(RVCore::PhysicalDeviceInfo& r);

} // namespace RVEvalCore
