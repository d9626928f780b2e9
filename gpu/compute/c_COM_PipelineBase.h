// The common base of the GPU compute kernels: their command, descriptor and
// pipeline objects, the timeline-semaphore protocol by which callers chain
// kernels on the compute queue, buffer groups and their host copies, shader
// files and pipeline cache files.
#pragma once

#include "gpu/device/c_VkPipelineBase.h"
#include "gpu/device/ch_DescriptorSet.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AppCore {

// Element type of the column a kernel works on.
enum DataTypes : int32_t { BIGFLOAT = 0, BIGINT = 1, FLOAT = 2, INT = 3, TEXT = 4, UINT = 5, NOTYPE = 6 };
extern const std::array<const char*, 6> DataTypeStrings;
// Shader sub-folder per type code ("" for NOTYPE).
extern const std::array<const char*, 7> DataTypeFolder;
// The code of a storage type name ("INT", "BIGFLOAT", ...); NOTYPE otherwise.
DataTypes DataTypeFromName(const std::string& name);
// Bytes of one element (the text width is the caller's); 0 for TEXT and NOTYPE.
uint32_t DataTypeSize(DataTypes type);

// The folder the program's resources lie in ("Shaders", "Cache"): the
// executable's folder unless the composition root (or a test) sets another.
// The working directory is never used.
std::filesystem::path ComputeAppFolder();
void SetComputeAppFolder(const std::filesystem::path& folder);
// Where pipeline caches are kept: ComputeAppFolder()/"Cache" unless set (an
// installed program's resources are read-only: its caches go to the user).
std::filesystem::path ComputeCacheFolder();
void SetComputeCacheFolder(const std::filesystem::path& folder);

// Every GPU column operation holds this lock while it drives kernels: the
// kernels are single instances shared by every sheet.
std::mutex& ComputeLock();

// One descriptor per buffer of the group, padded with the first buffer to
// count entries. The group must not be empty.
std::vector<VkDescriptorBufferInfo> GetBufferInfos(const std::vector<ch_Buffer>& group, uint32_t count);
// Threads for a host copy of bytes: 1 up to 100,000 bytes, else the pool's idle workers.
uint8_t GetNbThreads(uint64_t bytes);
// Threads per buffer for copying a group, the rule CopyFromBufferGroup uses.
std::vector<uint32_t> BufferGroupThreadSplit(const std::vector<uint64_t>& sizes, uint32_t idleThreads);

struct ComputeResources {
    VkOwner<VkCommandPool> commandPool;
    std::vector<VkOwner<VkCommandBuffer>> commandBuffers;
    VkOwner<VkQueryPool> queryPool;
    uint32_t queryCount = 0;
};

// Why a pipeline cache file was refused (Valid when it may be used).
enum class PipelineCacheCheck { Valid, TooShort, BadHeader, OtherDevice };
// Checks a cache file's bytes against the device that will read it.
PipelineCacheCheck CheckPipelineCacheData(const unsigned char* data, uint64_t size, uint32_t vendorID, uint32_t deviceID,
                                          const uint8_t* cacheUUID);

class COM_PipelineBase {
public:
    explicit COM_PipelineBase(VkPipelineBase& device);
    virtual ~COM_PipelineBase();
    COM_PipelineBase(const COM_PipelineBase&) = delete;
    COM_PipelineBase& operator=(const COM_PipelineBase&) = delete;

    virtual void Clear();
    virtual void CreateDescriptorSet();
    virtual std::vector<VkPushConstantRange> CreatePushConstantRanges();
    virtual void CreatePipelineLayout();
    virtual void CreateComputePipelines();
    virtual void CreateStorageBuffers();
    virtual void DestroyDescriptorSet();
    virtual void DestroyPipelineLayout();
    virtual void DestroyComputePipelines();
    virtual void DestroyStorageBuffers();
    virtual void UpdateStorageBuffers();
    virtual void UpdateDescriptorSets();
    virtual void RecordCommandBuffer();
    virtual void SubmitCommandBuffer();
    // Stores the kernel's pipeline cache once its pipelines have been built.
    virtual void SaveCacheToDisk();

    void Init();
    // Stores the semaphore and values for the next run; false (after a
    // message, with the kernel cleared) when the values are out of order.
    bool Setup(const VkSemaphore* timelineSemaphore, uint64_t dsWaitVal, uint64_t submitWaitVal, uint64_t submitSignalVal);
    // False, after a message, when Setup has not succeeded.
    bool Execute();
    // Blocks until the run's signal value; false after a message when there
    // is no run to wait for or the wait timed out.
    bool Wait();
    void TearDown();

    ch_Buffer* GetStorageBuffer(int i) { return &m_StorageBuffers[static_cast<size_t>(i)]; }
    ch_DescriptorSet* GetDescriptorSet() { return &m_DescriptorSet; }
    bool IsInitialized() const { return m_Initialized; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetVendor() const { return m_Vendor; }
    uint32_t GetSubgroupSize() const { return m_DeviceSubgroupSize; }

    void CreateComputeResources(int count);
    void DestroyComputeResources();
    // Copies the whole group into dst, packed.
    void CopyFromBufferGroup(const std::vector<ch_Buffer>& group, unsigned char* dst);

    // One pipeline per shader file (relative to the application folder), all
    // made in one call. A missing or damaged file raises std::runtime_error.
    std::vector<VkOwner<VkPipeline>> GeneratePipelinesWithSubgroups(uint32_t subgroupSize, const std::vector<std::string>& files,
                                                                    VkPipelineLayout layout, VkPipelineCache cache,
                                                                    const std::vector<VkSpecializationInfo>& specializations);
    // Makes m_Pipelines the pipelines of these files with these
    // specializations. Each set is built once and kept until TearDown: a
    // build compiles every shader, and pipelines released between runs are
    // deleted by the software driver on its own queue thread while the next
    // run goes on (where it crashed under load). The run after a build saves
    // the pipeline cache file; runs on kept sets leave it as it is.
    void UsePipelines(uint32_t subgroupSize, const std::vector<std::string>& files, VkPipelineLayout layout, VkPipelineCache cache,
                      const std::vector<VkSpecializationInfo>& specializations);
    // The cache of "Cache/<name>.pipe"; a file that is missing, unreadable,
    // damaged or from another device gives an empty cache.
    VkOwner<VkPipelineCache> GetPipelineCache(const std::string& name);
    bool SavePipelineCache(const std::string& name, VkPipelineCache cache);

    // Milliseconds between two timestamps of the last run; 0 when not available.
    double GetGPUTimerResults(uint32_t first, uint32_t second);

    // "Shaders/Compute/<vendor>/<type folder>/<name>.comp.spv"; no type folder
    // level when typeFolder is null.
    std::string ShaderFile(const char* typeFolder, const std::string& name) const;

protected:
    // One binding of a kernel's descriptor set: `count` descriptors of `type`.
    struct BindingSpec {
        VkDescriptorType type;
        uint32_t count;
    };
    // The kernel's descriptor sets, one layout per entry, made on one pool.
    // A buffer-group binding (GroupBinding) is an array of storage buffers
    // whose length m_MaxBuffersPerGroup (at most 8) is set here so that all
    // the kernel's storage buffers fit the device's limits; the shaders get
    // it as specialization constant 10. Descriptor indexing (a variable
    // count for a set's last binding, update-after-bind pools) is used when
    // the device has it; the arrays are always filled, so the sets work
    // without it.
    void CreateKernelSets(const std::vector<std::vector<BindingSpec>>& sets);
    static BindingSpec GroupBinding() { return {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0}; }
    static constexpr uint32_t kGroupSizeConstant = 10;
    // Binds every set of the kernel from set 0.
    void BindKernelSets(VkCommandBuffer commands) const;
    // Waits on the host until dsWaitVal (no earlier GPU work still reads the
    // descriptors), runs write, then signals submitWaitVal so the submission
    // may start. False after a message, writing and signalling nothing, when
    // the wait timed out.
    bool WriteDescriptorsInTurn(const char* operation, const std::function<void()>& write);
    // Makes the kernel's shader writes visible to transfers and the host.
    void RecordResultBarrier(VkCommandBuffer commands) const;
    // Makes one dispatch's shader writes visible to the next dispatch.
    static void RecordPassBarrier(VkCommandBuffer commands);
    // Begins the kernel's command buffer with timestamp 0; the end records
    // timestamp 1 and the result barrier.
    VkCommandBuffer BeginTimedCommands();
    void EndTimedCommands(VkCommandBuffer commands);
    // Binds pipeline i and dispatches groups[i] work groups, for each i in
    // order, with a pass barrier between dispatches.
    void RecordPipelineSequence(VkCommandBuffer commands, const std::vector<uint32_t>& groups) const;
    // Forgets the run's semaphore and values (Setup's defaults back).
    void ResetRun();
    VkCommandBuffer CommandBuffer() const;
    VkDevice Device() const { return m_PipelineManager.GetDevice(); }

public:
    bool m_Initialized = false;
    bool m_CacheSaved = false;
    std::string m_Name = "COM_PipelineBase";
    std::vector<std::string> m_ShaderFiles{"Shaders/Compute/shader.comp.spv"};
    std::string m_Vendor;
    std::vector<std::string> m_PipelineShaders;
    std::vector<VkSpecializationInfo> m_SpecializationInfos;
    std::vector<ch_Buffer> m_StorageBuffers;
    ch_DescriptorSet m_DescriptorSet;
    VkOwner<VkPipelineLayout> m_PipelineLayout;
    std::vector<VkOwner<VkPipeline>> m_Pipelines;
    // What m_Pipelines were built from, and the other sets UsePipelines built.
    std::string m_PipelinesKey;
    std::map<std::string, std::vector<VkOwner<VkPipeline>>> m_KeptPipelines;
    std::unique_ptr<ComputeResources> m_ComputeResources;
    const VkSemaphore* m_TimelineSemaphore = nullptr;
    uint64_t m_dsWaitVal = 0;
    uint64_t m_submitWaitVal = 0;
    uint64_t m_submitSignalVal = 100;
    VkPipelineBase& m_PipelineManager;
    std::array<float, 3> m_DispatchSize{2, 1, 1};
    uint32_t m_MaxBuffersPerGroup = 8;
    // Read from the device by Init; the shaders do not depend on it.
    uint32_t m_DeviceSubgroupSize = 0;
    VkOwner<VkPipelineCache> m_PipelineCache;
    // The current run reached the queue, so Wait has a signal to wait for.
    bool m_Submitted = false;
};

} // namespace AppCore
