// The compute kernels' shared life cycle, semaphore protocol, host copies,
// pipeline creation from shader files and pipeline cache files.
#include "gpu/compute/c_COM_PipelineBase.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"

#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace AppCore {

// Carries a compute kernel from Init through its runs to TearDown, with the derived classes
// filling in the virtual steps. Init builds what lasts: command buffer, descriptor sets, layout,
// storage buffers and pipeline cache. Each run then goes through Setup, which stores three values
// of one timeline semaphore, Execute, which prepares, records and submits, and Wait, which blocks
// until the signal value. Pipelines are made during Execute because they can depend on the run's
// data type, and finished sets are kept for reuse. The free functions serve the folders, the
// thread split for host copies and the check of cache files.
const std::array<const char*, 6> DataTypeStrings = {"BIGFLOAT", "BIGINT", "FLOAT", "INT", "TEXT", "UINT"};
// Indexed by the type's value. The seventh, empty entry covers the value that follows the six
// named types.
const std::array<const char*, 7> DataTypeFolder = {"NUMERIC", "NUMERIC", "NUMERIC", "NUMERIC", "TEXT", "NUMERIC", ""};

// The index found is cast straight to the enum, so the order of DataTypeStrings must follow the
// enum's values. The match is exact and respects case, and an unknown name gives NOTYPE.
DataTypes DataTypeFromName(const std::string& name)
{
    for (size_t i = 0; i < DataTypeStrings.size(); ++i)
        if (name == DataTypeStrings[i])
            return static_cast<DataTypes>(i);
    return NOTYPE;
}

// TEXT has no fixed width and gives 0 like an unknown type, so a caller must not divide by the
// result without checking the type first.
uint32_t DataTypeSize(DataTypes type)
{
    switch (type) {
    case BIGFLOAT:
    case BIGINT: return 8;
    case FLOAT:
    case INT:
    case UINT: return 4;
    default: return 0;
    }
}

namespace {

// The limit itself still counts as small: 100000 bytes are copied by one thread, 100001 may be
// split.
constexpr uint64_t kSingleThreadCopyBytes = 100000;
// A pipeline cache file larger than this is not a cache this program wrote.
constexpr uint64_t kLargestPipelineCache = 256ull << 20;
// Four 32-bit words (length, version, vendor, device) and the 16-byte UUID make 32 bytes.
constexpr uint32_t kPipelineCacheHeaderSize = 32;
constexpr uint32_t kSpirvMagic = 0x07230203;

// Guards both folder settings. The mutex is not recursive, so a function holding it must not call
// another one here that takes it.
std::mutex& FolderMutex()
{
    static std::mutex mutex;
    return mutex;
}

// As a function-local static, the setting is constructed at first use and is ready even for a
// caller that runs during static initialisation.
std::filesystem::path& FolderSetting()
{
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path ExecutableFolder()
{
    std::error_code error;
    // The link names the running program whatever the working directory is. When it can't be read,
    // the result is an empty path.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

// Assembles the value byte by byte, so neither the pointer's alignment nor the host's byte order
// matters. The bytes 03 02 23 07 give 0x07230203.
uint32_t CacheReadLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A shader file the driver may be given: present, whole 32-bit words, SPIR-V.
bool LooksLikeSpirv(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    unsigned char magic[4] = {};
    in.read(reinterpret_cast<char*>(magic), 4);
    // A file shorter than four bytes fails on the count before the magic is compared.
    if (in.gcount() != 4 || CacheReadLE32(magic) != kSpirvMagic)
        return false;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    // A SPIR-V header is five words, hence at least 20 bytes, and a module is a stream of whole
    // words, hence the test for a multiple of four.
    return !error && size % 4 == 0 && size >= 20;
}

} // namespace

std::filesystem::path ComputeAppFolder()
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    // The default is looked up on the first call and then kept. If the lookup fails the setting
    // stays empty, so paths built on it are relative to the working directory and the next call
    // tries again.
    if (FolderSetting().empty())
        FolderSetting() = ExecutableFolder();
    // Returned by value, so the caller's copy stays unaffected when another thread sets a new
    // folder.
    return FolderSetting();
}

// Setting an empty path brings back the default, because ComputeAppFolder fills an empty setting
// with the program's own folder.
void SetComputeAppFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    FolderSetting() = folder;
}

namespace {
std::filesystem::path& CacheFolderSetting()
{
    static std::filesystem::path folder;
    return folder;
}
} // namespace

std::filesystem::path ComputeCacheFolder()
{
    {
        // The inner block must end before the call below: ComputeAppFolder takes the same mutex,
        // and holding it here would deadlock.
        std::lock_guard<std::mutex> lock(FolderMutex());
        if (!CacheFolderSetting().empty())
            return CacheFolderSetting();
    }
    // This default is not stored, so it follows later changes of the application folder.
    return ComputeAppFolder() / "Cache";
}

void SetComputeCacheFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    CacheFolderSetting() = folder;
}

std::mutex& ComputeLock()
{
    static std::mutex lock;
    return lock;
}

// Describes each buffer in full and fills the rest of the array with the first one, so that every
// element of a binding refers to a real buffer: 3 buffers with a count of 8 give 5 more entries
// for the first. A group larger than count is returned at its full length, so the caller has to
// check that limit.
std::vector<VkDescriptorBufferInfo> GetBufferInfos(const std::vector<ch_Buffer>& group, uint32_t count)
{
    if (group.empty())
        throw std::out_of_range("GetBufferInfos: empty buffer group");
    std::vector<VkDescriptorBufferInfo> infos;
    for (const ch_Buffer& buffer : group)
        infos.push_back({buffer.Buffer.get(), 0, VK_WHOLE_SIZE});
    while (infos.size() < count)
        infos.push_back({group.front().Buffer.get(), 0, VK_WHOLE_SIZE});
    return infos;
}

uint8_t GetNbThreads(uint64_t bytes)
{
    if (bytes <= kSingleThreadCopyBytes || TPOOL == nullptr)
        return 1;
    return static_cast<uint8_t>(TPOOL->GetNbThreadsFree());
}

// Gives each buffer its number of copy threads, at least one. Small totals get exactly one each,
// and larger ones share the idle threads as evenly as possible.
std::vector<uint32_t> BufferGroupThreadSplit(const std::vector<uint64_t>& sizes, uint32_t idleThreads)
{
    std::vector<uint32_t> threads(sizes.size(), 1);
    if (sizes.empty())
        return threads;
    uint64_t total = 0;
    for (uint64_t size : sizes)
        total += size;
    const uint32_t buffers = static_cast<uint32_t>(sizes.size());
    if (buffers == 1) {
        // With no idle threads the copy still gets one.
        threads[0] = total > kSingleThreadCopyBytes ? std::max<uint32_t>(1, idleThreads) : 1;
        return threads;
    }
    // There are never fewer threads than buffers, so 3 buffers with 2 idle threads still get 1
    // each.
    const uint32_t t = total > kSingleThreadCopyBytes ? std::max(idleThreads, buffers) : buffers;
    // The first buffers take the remainder: 8 threads over 3 buffers become 3, 3 and 2.
    for (uint32_t i = 0; i < buffers; ++i)
        threads[i] = t / buffers + (i < t % buffers ? 1 : 0);
    return threads;
}

// Checks from the outside in: the length first, so the fixed reads below stay inside the data,
// then the header's own fields, and last whether the vendor, device and UUID belong to this
// device. A cache from another driver build usually differs in the UUID alone.
PipelineCacheCheck CheckPipelineCacheData(const unsigned char* data, uint64_t size, uint32_t vendorID, uint32_t deviceID,
                                          const uint8_t* cacheUUID)
{
    if (data == nullptr || size < kPipelineCacheHeaderSize)
        return PipelineCacheCheck::TooShort;
    const uint32_t headerLength = CacheReadLE32(data);
    // The header states its own length, which must cover the fields read here and may not exceed
    // the data.
    if (headerLength < kPipelineCacheHeaderSize || headerLength > size || CacheReadLE32(data + 4) != VK_PIPELINE_CACHE_HEADER_VERSION_ONE)
        return PipelineCacheCheck::BadHeader;
    if (CacheReadLE32(data + 8) != vendorID || CacheReadLE32(data + 12) != deviceID || std::memcmp(data + 16, cacheUUID, VK_UUID_SIZE) != 0)
        return PipelineCacheCheck::OtherDevice;
    return PipelineCacheCheck::Valid;
}

// ---- Life cycle ---------------------------------------------------------------

COM_PipelineBase::COM_PipelineBase(VkPipelineBase& device) : m_PipelineManager(device) {}

COM_PipelineBase::~COM_PipelineBase()
{
    // Members release themselves; the order below is the reverse of creation.
    m_ComputeResources.reset();
    m_Pipelines.clear();
    m_KeptPipelines.clear();
    m_PipelineLayout.reset();
    m_DescriptorSet.Sets.clear();
    m_DescriptorSet.Layouts.clear();
    m_DescriptorSet.Pool.reset();
    m_StorageBuffers.clear();
    m_PipelineCache.reset();
}

// The order matters: the pipeline layout is built from the descriptor set layouts, and a kernel's
// CreateStorageBuffers may already write into its sets. The flag is raised last, so it stays down
// when a step throws.
void COM_PipelineBase::Init()
{
    DebugTrace("--- " + m_Name + "::Init ");
    CreateComputeResources(1);
    CreateDescriptorSet();
    CreatePipelineLayout();
    CreateStorageBuffers();
    // The result picks the shader folder in ShaderFile. Drivers other than the one tested for
    // share the second folder.
    m_Vendor = m_PipelineManager.GetPhysicalDeviceDriverID() == VK_DRIVER_ID_NVIDIA_PROPRIETARY ? "NVIDIA" : "AMD";
    const vk::PhysicalDevice gpu(m_PipelineManager.GetPhysicalDevice());
    const auto properties = gpu.getProperties2<vk::PhysicalDeviceProperties2, vk::PhysicalDeviceSubgroupProperties>();
    m_DeviceSubgroupSize = properties.get<vk::PhysicalDeviceSubgroupProperties>().subgroupSize;
    m_PipelineCache = GetPipelineCache(m_Name);
    m_Initialized = true;
}

// The values must satisfy dsWaitVal <= submitWaitVal < submitSignalVal: 3, 3, 4 is accepted, while
// 3, 2, 4 and 3, 3, 3 are refused. The last step must be strictly larger because a timeline
// semaphore can only count upwards. The semaphore's pointer is kept, so what it points to must
// outlive the run.
bool COM_PipelineBase::Setup(const VkSemaphore* timelineSemaphore, uint64_t dsWaitVal, uint64_t submitWaitVal,
                             uint64_t submitSignalVal)
{
    if (submitWaitVal < dsWaitVal) {
        Report::Error(PrintfText("[Error] %s::Execute - submitWaitVal (%u) must be >= dsWaitVal (%u) ", m_Name.c_str(), static_cast<unsigned>(submitWaitVal), static_cast<unsigned>(dsWaitVal)));
        // Clear is virtual, so a derived kernel drops its own run state here too. With the
        // semaphore pointer gone, Execute and Wait then refuse to go on.
        Clear();
        return false;
    }
    if (submitSignalVal <= submitWaitVal) {
        Report::Error(PrintfText("[Error] %s::Execute - submitSignalVal (%u) must be > submitWaitVal (%u) ", m_Name.c_str(), static_cast<unsigned>(submitSignalVal), static_cast<unsigned>(submitWaitVal)));
        Clear();
        return false;
    }
    m_TimelineSemaphore = timelineSemaphore;
    // Until Execute has submitted, Wait must refuse, since nothing would raise the semaphore to
    // the new signal value.
    m_Submitted = false;
    m_dsWaitVal = dsWaitVal;
    m_submitWaitVal = submitWaitVal;
    m_submitSignalVal = submitSignalVal;
    return true;
}

// Each step builds on the one before: the descriptors need the buffers, and recording needs the
// pipelines and sets. Every run needs its own Setup, because a second submit with the same values
// would signal a number the semaphore has already reached.
bool COM_PipelineBase::Execute()
{
    if (m_TimelineSemaphore == nullptr) {
        Report::Error(PrintfText("[Error] %s::Execute - TimelineSemaphore cannot be nullptr. Please run Setup(...) before Execute(). ", m_Name.c_str()));
        return false;
    }
    CreateComputePipelines();
    UpdateStorageBuffers();
    UpdateDescriptorSets();
    RecordCommandBuffer();
    SubmitCommandBuffer();
    m_Submitted = true;
    // UsePipelines lowers the flag when it compiles a new set, so the file is written again just
    // for runs that added something. It happens after the submit, so the GPU can already work
    // while the file is written.
    if (!m_CacheSaved) {
        m_CacheSaved = true;
        SaveCacheToDisk();
    }
    return true;
}

bool COM_PipelineBase::Wait()
{
    if (m_TimelineSemaphore == nullptr || !m_Submitted) {
        // A failed Setup or a refused run submitted nothing: the value would
        // never be reached.
        Report::Error(PrintfText("[Error] %s::Wait - No run to wait for: Setup(...) or Run(...) failed or was not called. ", m_Name.c_str()));
        return false;
    }
    // Waits for the run's own signal value, so results read after a true return belong to a
    // finished submission.
    const VkResult result = m_PipelineManager.WaitSemaphore(m_TimelineSemaphore, m_submitSignalVal);
    if (result != VK_SUCCESS) {
        Report::Error(PrintfText("[Error] %s::Wait - Timeline semaphore timed out with error: %s ", m_Name.c_str(), vk::to_string(static_cast<vk::Result>(result)).c_str()));
        return false;
    }
    return true;
}

void COM_PipelineBase::TearDown()
{
    DebugTrace("--- " + m_Name + "::TearDown ");
    // Goes backwards through what Init and the runs built, users before what they use. The flag
    // drops at the end, and Init can build everything again.
    DestroyStorageBuffers();
    DestroyComputePipelines();
    DestroyPipelineLayout();
    DestroyDescriptorSet();
    DestroyComputeResources();
    m_PipelineCache.reset();
    m_Initialized = false;
}

void COM_PipelineBase::ResetRun()
{
    // The null pointer is what makes Execute and Wait refuse until the next Setup.
    m_TimelineSemaphore = nullptr;
    m_Submitted = false;
    m_dsWaitVal = 0;
    m_submitWaitVal = 0;
    m_submitSignalVal = 100;
}

void COM_PipelineBase::Clear()
{
    ResetRun();
    m_StorageBuffers.clear();
}

// Existing resources are released first, so a second call does not leak. They are built in a local
// object and handed over at the end, which leaves no half-filled set behind if a step throws.
void COM_PipelineBase::CreateComputeResources(int count)
{
    DestroyComputeResources();
    auto resources = std::make_unique<ComputeResources>();
    // The reset flag lets each run begin the same command buffer again, which implicitly discards
    // the previous recording.
    resources->commandPool = m_PipelineManager.CreateCommandPool(
        m_PipelineManager.GetComputeQueue().Family,
        VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
    resources->commandBuffers = m_PipelineManager.AllocateCommandBuffers(resources->commandPool.get(),
                                                                         VK_COMMAND_BUFFER_LEVEL_PRIMARY, static_cast<uint32_t>(count));
    // The timed commands use queries 0 and 1; the others are free for kernels with further
    // timestamps.
    resources->queryCount = 16;
    resources->queryPool = m_PipelineManager.CreateQueryPool(VK_QUERY_TYPE_TIMESTAMP, resources->queryCount,
                                                             VK_QUERY_PIPELINE_STATISTIC_COMPUTE_SHADER_INVOCATIONS_BIT);
    m_ComputeResources = std::move(resources);
}

void COM_PipelineBase::DestroyComputeResources()
{
    if (!m_ComputeResources)
        return;
    m_ComputeResources->queryPool.reset();
    // The buffers are freed individually and need their pool for that, so they go before it. The
    // emptied object itself stays, which is why CommandBuffer tests the list as well as the
    // pointer.
    m_ComputeResources->commandBuffers.clear();
    m_ComputeResources->commandPool.reset();
}

VkCommandBuffer COM_PipelineBase::CommandBuffer() const
{
    if (!m_ComputeResources || m_ComputeResources->commandBuffers.empty())
        throw std::logic_error(m_Name + " used before Init");
    return m_ComputeResources->commandBuffers.front().get();
}

// ---- Base default steps -------------------------------------------------------

void COM_PipelineBase::CreateDescriptorSet()
{
    // One set with two storage buffers, at bindings 0 and 1, matching the two that the default
    // CreateStorageBuffers makes.
    m_DescriptorSet.Resize(1);
    const std::vector<VkDescriptorSetLayoutBinding> bindings = {
        {0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}};
    m_DescriptorSet.Create(&m_PipelineManager.GetDevice(), m_PipelineManager.IsVulkan12(), bindings, 0, {},
                           VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT, 0);
}

// Takes one list of bindings per set, where a storage buffer with count 0 stands for a whole
// buffer group. First it works out how many buffers a group may hold on this device, then it
// creates the layouts, the pool and the sets with that size. Kernels read the result from
// m_MaxBuffersPerGroup, so this must run before they size or check a group.
void COM_PipelineBase::CreateKernelSets(const std::vector<std::vector<BindingSpec>>& sets)
{
    const VulkanParameters& params = m_PipelineManager.GetVulkanParameters();
    const bool indexing = params.DescriptorIndexing && params.Vulkan12;
    uint64_t singles = 0, groups = 0;
    for (const std::vector<BindingSpec>& set : sets)
        for (const BindingSpec& binding : set) {
            if (binding.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER && binding.count == 0)
                ++groups;
            else if (binding.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER)
                singles += binding.count;
        }
    const VkPhysicalDeviceLimits& limits = m_PipelineManager.GetPhysicalDeviceLimits();
    const uint64_t limit = std::min(limits.maxPerStageDescriptorStorageBuffers, limits.maxDescriptorSetStorageBuffers);
    // What the single buffers leave over is shared among the groups, 8 each at most. With a limit
    // of 32, 7 singles and 5 groups, (32 - 7) / 5 gives 5, and 7 + 25 fits exactly. When the
    // singles alone exceed the limit the subtraction would wrap around, so it is skipped and the
    // test below throws.
    const uint64_t perGroup = groups == 0 || limit < singles ? 8 : std::min<uint64_t>(8, (limit - singles) / groups);
    if (limit < singles + groups * perGroup || perGroup == 0 || sets.size() > limits.maxBoundDescriptorSets)
        throw std::runtime_error("[Error] " + m_Name + "::CreateDescriptorSet - the device binds too few storage buffers (" +
                                 std::to_string(singles + groups) + " needed, " + std::to_string(limit) + " possible)");
    m_MaxBuffersPerGroup = static_cast<uint32_t>(perGroup);

    // The old sets are released after the limits have been checked, so a device that is refused
    // leaves them as they were.
    DestroyDescriptorSet();
    m_DescriptorSet.Device = &m_PipelineManager.GetDevice();
    m_DescriptorSet.VariableCount = indexing;
    m_DescriptorSet.Resize(sets.size());
    std::vector<uint32_t> variableCounts;
    for (const std::vector<BindingSpec>& set : sets) {
        std::vector<VkDescriptorSetLayoutBinding> bindings;
        std::vector<VkDescriptorBindingFlags> flags;
        for (uint32_t b = 0; b < set.size(); ++b) {
            const bool group = set[b].type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER && set[b].count == 0;
            bindings.push_back({b, set[b].type, group ? m_MaxBuffersPerGroup : set[b].count, VK_SHADER_STAGE_COMPUTE_BIT, nullptr});
            flags.push_back(0);
        }
        // Only the last binding of a layout may have a variable count.
        const bool variable = indexing && !set.empty() && set.back().count == 0 && set.back().type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        // The flag goes on the last binding, so a set with two groups gets its variable count for
        // the second one, and the first keeps its fixed size.
        if (variable)
            flags.back() = VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;
        // A zero stands for a set without a variable binding; the list must keep one entry per set
        // because Allocate is called by index.
        variableCounts.push_back(variable ? m_MaxBuffersPerGroup : 0);
        m_DescriptorSet.CreateLayout(bindings, indexing ? VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT : 0,
                                     indexing ? flags : std::vector<VkDescriptorBindingFlags>{});
    }
    // The pool must allow update-after-bind whenever the layouts ask for it, and it must allow
    // freeing single sets because the owners release them one by one.
    m_DescriptorSet.CreatePool(VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT |
                               (indexing ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0));
    for (uint32_t s = 0; s < sets.size(); ++s)
        m_DescriptorSet.Allocate(s, s, variableCounts[s]);
}

// Binds the sets from number 0 upwards in the order of creation, so a set's index in
// CreateKernelSets is the set number its shaders use.
void COM_PipelineBase::BindKernelSets(VkCommandBuffer commands) const
{
    std::vector<vk::DescriptorSet> sets;
    for (const VkOwner<VkDescriptorSet>& set : m_DescriptorSet.Sets)
        sets.emplace_back(set.get());
    vk::CommandBuffer(commands).bindDescriptorSets(vk::PipelineBindPoint::eCompute, m_PipelineLayout.get(), 0, sets, {});
}

std::vector<VkPushConstantRange> COM_PipelineBase::CreatePushConstantRanges() { return {}; }

void COM_PipelineBase::CreatePipelineLayout()
{
    std::vector<VkDescriptorSetLayout> layouts;
    for (const VkOwner<VkDescriptorSetLayout>& layout : m_DescriptorSet.Layouts)
        layouts.push_back(layout.get());
    // The new layout is complete before it replaces the old one, so a failure in between keeps the
    // old.
    VkOwner<VkPipelineLayout> made = m_PipelineManager.CreatePipelineLayout(layouts, CreatePushConstantRanges());
    m_PipelineLayout = std::move(made);
}

void COM_PipelineBase::CreateComputePipelines()
{
    // The default kernel compiles without the pipeline cache and without specialization constants.
    UsePipelines(m_DeviceSubgroupSize, m_ShaderFiles, m_PipelineLayout.get(), VK_NULL_HANDLE, {});
}

void COM_PipelineBase::CreateStorageBuffers()
{
    m_StorageBuffers.clear();
    m_StorageBuffers.push_back(m_PipelineManager.CreateBuffer(
        16, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT));
    m_StorageBuffers.push_back(
        m_PipelineManager.CreateBuffer(16, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT));
    // Four floats fill the 16 bytes of the first buffer; the second one is left for the shader's
    // output.
    const float values[4] = {1.1f, 2.2f, 3.3f, 4.4f};
    m_PipelineManager.CopyDataToBuffer(m_PipelineManager.GetComputeQueue(), sizeof values, values,
                                       m_StorageBuffers[0].Buffer.get(), 0);
}

void COM_PipelineBase::DestroyDescriptorSet()
{
    // The sets go before their pool: destroying the pool would free them too, and releasing them
    // afterwards would be an error.
    m_DescriptorSet.Sets.clear();
    m_DescriptorSet.Layouts.clear();
    m_DescriptorSet.Pool.reset();
    m_DescriptorSet.PoolSizes.clear();
}

void COM_PipelineBase::DestroyPipelineLayout() { m_PipelineLayout.reset(); }
void COM_PipelineBase::DestroyComputePipelines()
{
    // The kept sets and the key must go together with the current set. The key holds the layout's
    // handle value, which the driver may give to a different layout later.
    m_Pipelines.clear();
    m_KeptPipelines.clear();
    m_PipelinesKey.clear();
}
void COM_PipelineBase::DestroyStorageBuffers() { m_StorageBuffers.clear(); }
void COM_PipelineBase::UpdateStorageBuffers() {}

void COM_PipelineBase::UpdateDescriptorSets()
{
    // The buffer's index is its binding number, so the order of creation has to match the shader's
    // bindings.
    for (uint32_t i = 0; i < m_StorageBuffers.size(); ++i)
        m_DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, i, 0,
                               VkDescriptorBufferInfo{m_StorageBuffers[i].Buffer.get(), 0, m_StorageBuffers[i].Size});
}

void COM_PipelineBase::RecordCommandBuffer()
{
    const vk::CommandBuffer commands(CommandBuffer());
    commands.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
    commands.bindPipeline(vk::PipelineBindPoint::eCompute, m_Pipelines.at(0).get());
    BindKernelSets(commands);
    commands.dispatch(static_cast<uint32_t>(m_DispatchSize[0]), static_cast<uint32_t>(m_DispatchSize[1]),
                      static_cast<uint32_t>(m_DispatchSize[2]));
    RecordResultBarrier(commands);
    commands.end();
}

// Makes the shader's writes visible to mapped host reads, to copies and to later shaders. Waiting
// on the semaphore alone does not cover host reads, so without this the host could see old
// contents.
void COM_PipelineBase::RecordResultBarrier(VkCommandBuffer commands) const
{
    const vk::MemoryBarrier barrier(vk::AccessFlagBits::eShaderWrite,
                                    vk::AccessFlagBits::eHostRead | vk::AccessFlagBits::eTransferRead |
                                        vk::AccessFlagBits::eShaderRead);
    vk::CommandBuffer(commands).pipelineBarrier(vk::PipelineStageFlagBits::eComputeShader,
                                                vk::PipelineStageFlagBits::eHost | vk::PipelineStageFlagBits::eTransfer |
                                                    vk::PipelineStageFlagBits::eComputeShader,
                                                {}, barrier, {}, {});
}

// Starts the recording with a timestamp. The two queries must be reset on every run before they
// are written again, and the reset is recorded ahead of the first write. EndTimedCommands is the
// counterpart that closes the buffer.
VkCommandBuffer COM_PipelineBase::BeginTimedCommands()
{
    const vk::CommandBuffer commands(CommandBuffer());
    commands.begin(vk::CommandBufferBeginInfo());
    const vk::QueryPool queries(m_ComputeResources->queryPool.get());
    commands.resetQueryPool(queries, 0, 2);
    commands.writeTimestamp(vk::PipelineStageFlagBits::eComputeShader, queries, 0);
    return commands;
}

void COM_PipelineBase::EndTimedCommands(VkCommandBuffer handle)
{
    const vk::CommandBuffer commands(handle);
    // Written ahead of the result barrier, so the barrier is not part of the measured span.
    commands.writeTimestamp(vk::PipelineStageFlagBits::eComputeShader, m_ComputeResources->queryPool.get(), 1);
    RecordResultBarrier(commands);
    commands.end();
}

// Runs pipeline p with groups[p] workgroups, one after the other. There must be at least as many
// pipelines as counts, or at() throws. After the last pass no barrier is set here;
// EndTimedCommands adds one.
void COM_PipelineBase::RecordPipelineSequence(VkCommandBuffer handle, const std::vector<uint32_t>& groups) const
{
    const vk::CommandBuffer commands(handle);
    for (size_t p = 0; p < groups.size(); ++p) {
        if (p > 0)
            RecordPassBarrier(commands);
        commands.bindPipeline(vk::PipelineBindPoint::eCompute, m_Pipelines.at(p).get());
        commands.dispatch(groups[p], 1, 1);
    }
}

void COM_PipelineBase::RecordPassBarrier(VkCommandBuffer commands)
{
    // Writes are included on the receiving side because a pass may overwrite data that the
    // previous pass wrote.
    const vk::MemoryBarrier barrier(vk::AccessFlagBits::eShaderWrite, vk::AccessFlagBits::eShaderRead | vk::AccessFlagBits::eShaderWrite);
    vk::CommandBuffer(commands).pipelineBarrier(vk::PipelineStageFlagBits::eComputeShader, vk::PipelineStageFlagBits::eComputeShader,
                                                {}, barrier, {}, {});
}

void COM_PipelineBase::SubmitCommandBuffer()
{
    // One semaphore serves as wait and signal: the GPU starts at submitWaitVal and raises it to
    // submitSignalVal when done. No fence is used, so completion is seen through that value alone.
    const vk::Semaphore semaphore(*m_TimelineSemaphore);
    const vk::PipelineStageFlags waitStage = vk::PipelineStageFlagBits::eAllCommands;
    const vk::TimelineSemaphoreSubmitInfo timeline(1, &m_submitWaitVal, 1, &m_submitSignalVal);
    const vk::CommandBuffer commands(CommandBuffer());
    vk::SubmitInfo submit(1, &semaphore, &waitStage, 1, &commands, 1, &semaphore);
    submit.pNext = &timeline;
    // Vulkan requires access to a queue to be synchronised by the caller; the lock is held until
    // the function returns, which covers the submit.
    std::unique_lock<std::mutex> lock = m_PipelineManager.LockQueues();
    vk::Queue(m_PipelineManager.GetComputeQueue().Queue).submit(submit, nullptr);
}

// Holds the host back until dsWaitVal, lets the callback write the descriptors and then raises the
// semaphore for the GPU. With 4, 5, 6 as the run's values, the host waits for 4, writes and
// signals 5; the submission waits for 5 and signals 6. If the wait fails, nothing is written or
// signalled.
bool COM_PipelineBase::WriteDescriptorsInTurn(const char* operation, const std::function<void()>& write)
{
    const VkResult result = m_PipelineManager.WaitSemaphore(m_TimelineSemaphore, m_dsWaitVal);
    if (result != VK_SUCCESS) {
        Report::Error(PrintfText("[Error] %s::%s - Timeline semaphore timed out with error: %s ", m_Name.c_str(), operation, vk::to_string(static_cast<vk::Result>(result)).c_str()));
        return false;
    }
    write();
    // A host signal must raise the counter; with dsWaitVal equal to
    // submitWaitVal the wait above already reached it.
    if (m_PipelineManager.GetSemaphore(m_TimelineSemaphore) < m_submitWaitVal)
        m_PipelineManager.SignalSemaphore(m_TimelineSemaphore, m_submitWaitVal);
    return true;
}

void COM_PipelineBase::SaveCacheToDisk()
{
    if (m_PipelineCache)
        SavePipelineCache(m_Name, m_PipelineCache.get());
}

// ---- Host copies ----------------------------------------------------------------

void COM_PipelineBase::CopyFromBufferGroup(const std::vector<ch_Buffer>& group, unsigned char* dst)
{
    if (group.empty())
        return;
    std::vector<uint64_t> sizes;
    for (const ch_Buffer& buffer : group)
        sizes.push_back(buffer.Size);
    const uint32_t idle = TPOOL ? TPOOL->GetNbThreadsFree() : 1;
    const std::vector<uint32_t> threads = BufferGroupThreadSplit(sizes, idle);
    // A single buffer needs no jobs, as the copy itself can use several threads, and without a
    // pool the buffers go one after another.
    if (group.size() == 1 || TPOOL == nullptr) {
        uint64_t offset = 0;
        for (size_t i = 0; i < group.size(); ++i) {
            m_PipelineManager.ThreadedCopyDataFromBuffer(sizes[i], dst + offset, group[i], 0, static_cast<int>(threads[i]));
            offset += sizes[i];
        }
        return;
    }
    std::vector<std::function<void()>> jobs;
    uint64_t offset = 0;
    for (size_t i = 0; i < group.size(); ++i) {
        // The values are taken into locals and captured by copy, because offset changes with each
        // turn while the jobs run later. Each job gets its own stretch of dst, so they do not
        // overlap.
        const ch_Buffer* buffer = &group[i];
        unsigned char* to = dst + offset;
        const uint64_t size = sizes[i];
        const int count = static_cast<int>(threads[i]);
        jobs.push_back([this, buffer, to, size, count] { m_PipelineManager.ThreadedCopyDataFromBuffer(size, to, *buffer, 0, count); });
        offset += size;
    }
    RunPoolJobs(jobs);
}

// ---- Pipelines ----------------------------------------------------------------

std::string COM_PipelineBase::ShaderFile(const char* typeFolder, const std::string& name) const
{
    std::string file = "Shaders/Compute/" + m_Vendor + "/";
    if (typeFolder != nullptr)
        file += std::string(typeFolder) + "/";
    return file + name + ".comp.spv";
}

// Loads every shader first, then compiles all pipelines in one call. A file that fails the check
// throws before anything is compiled. The modules are needed during creation alone and are
// released on return.
std::vector<VkOwner<VkPipeline>> COM_PipelineBase::GeneratePipelinesWithSubgroups(
    uint32_t, const std::vector<std::string>& files, VkPipelineLayout layout, VkPipelineCache cache,
    const std::vector<VkSpecializationInfo>& specializations)
{
    const std::filesystem::path folder = ComputeAppFolder();
    std::vector<VkOwner<VkShaderModule>> modules;
    for (const std::string& file : files) {
        const std::filesystem::path path = folder / file;
        VkOwner<VkShaderModule> module;
        if (LooksLikeSpirv(path))
            module = m_PipelineManager.CreateShaderModule(path.c_str());
        if (!module) {
            Report::Error(PrintfText("[Error] %s::CreateComputePipelines - Missing or damaged shader file: %s", m_Name.c_str(), path.c_str()));
            throw std::runtime_error(m_Name + ": missing or damaged shader file " + path.string());
        }
        modules.push_back(std::move(module));
    }
    std::vector<vk::ComputePipelineCreateInfo> infos;
    for (size_t i = 0; i < files.size(); ++i) {
        // Files and specializations are paired by index; a file without an entry is compiled with
        // the shader's own defaults. The cast works because the vulkan.hpp struct has the same
        // layout as the C one.
        const vk::SpecializationInfo* special =
            i < specializations.size() ? reinterpret_cast<const vk::SpecializationInfo*>(&specializations[i]) : nullptr;
        const vk::PipelineShaderStageCreateInfo stage({}, vk::ShaderStageFlagBits::eCompute, modules[i].get(), "main", special);
        infos.emplace_back(vk::PipelineCreateFlags(), stage, layout, nullptr, -1);
    }
    std::vector<VkPipeline> handles(infos.size(), VK_NULL_HANDLE);
    const VkResult result = vk::defaultDispatchLoaderDynamic.vkCreateComputePipelines(
        Device(), cache, static_cast<uint32_t>(infos.size()), reinterpret_cast<const VkComputePipelineCreateInfo*>(infos.data()),
        nullptr, handles.data());
    std::vector<VkOwner<VkPipeline>> pipelines;
    // The handles get their owners before the result is checked, so pipelines that did succeed are
    // released when the call throws.
    for (VkPipeline handle : handles)
        pipelines.emplace_back(Device(), handle);
    if (result != VK_SUCCESS && result != VK_PIPELINE_COMPILE_REQUIRED_EXT)
        vk::throwResultException(static_cast<vk::Result>(result), "vk::Device::createComputePipelinesUnique");
    return pipelines;
}

// Makes the requested set current, trying the current one, then the kept ones, and compiling as
// the last resort. A kernel that switches between data types therefore compiles each variant once,
// until DestroyComputePipelines drops them all.
void COM_PipelineBase::UsePipelines(uint32_t subgroupSize, const std::vector<std::string>& files, VkPipelineLayout layout,
                                    VkPipelineCache cache, const std::vector<VkSpecializationInfo>& specializations)
{
    // Everything that makes two sets differ: the files, the layout and every
    // specialization entry with its bytes.
    std::string key = std::to_string(reinterpret_cast<uint64_t>(layout));
    for (const std::string& file : files)
        key += '\n' + file;
    for (const VkSpecializationInfo& special : specializations) {
        key += "\n#";
        for (uint32_t e = 0; e < special.mapEntryCount; ++e) {
            const VkSpecializationMapEntry& entry = special.pMapEntries[e];
            key += ' ' + std::to_string(entry.constantID) + ':' + std::to_string(entry.offset) + ':' + std::to_string(entry.size);
        }
        key += '=';
        // The constants are appended as raw bytes with their length, so zero bytes inside them
        // count too.
        key.append(static_cast<const char*>(special.pData), special.dataSize);
    }
    if (!m_Pipelines.empty() && key == m_PipelinesKey)
        return;
    if (!m_Pipelines.empty())
        m_KeptPipelines[m_PipelinesKey] = std::move(m_Pipelines);
    // If compiling throws below, the kernel is left with no set and no key, so the next call
    // cannot take an old set for the new one.
    m_Pipelines.clear();
    m_PipelinesKey.clear();
    const auto kept = m_KeptPipelines.find(key);
    if (kept != m_KeptPipelines.end()) {
        // The set is moved out and its entry erased, so each set has one place: current or kept.
        m_Pipelines = std::move(kept->second);
        m_KeptPipelines.erase(kept);
    } else {
        m_Pipelines = GeneratePipelinesWithSubgroups(subgroupSize, files, layout, cache, specializations);
        // The cache now holds this set too: the run saves it, so the next
        // start of the program finds every set compiled, not only the first.
        m_CacheSaved = false;
    }
    m_PipelinesKey = std::move(key);
}

// Builds the driver's cache from the file, or an empty one when the file is missing, too large,
// unreadable or not valid for this device. A bad file costs compile time but does not stop the
// kernel. A missing file is normal on a first start and is not reported.
VkOwner<VkPipelineCache> COM_PipelineBase::GetPipelineCache(const std::string& name)
{
    const std::filesystem::path path = ComputeCacheFolder() / (name + ".pipe");
    std::vector<unsigned char> bytes;
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        const uint64_t size = std::filesystem::file_size(path, error);
        std::ifstream in(path, std::ios::binary);
        // The size is tested before the buffer is allocated, so an oversized file takes no memory.
        bool read = !error && in && size <= kLargestPipelineCache;
        if (read) {
            bytes.resize(size);
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
            // A file that got shorter after its size was taken counts as unreadable, so a partial
            // cache does not reach the driver.
            read = static_cast<uint64_t>(in.gcount()) == size;
        }
        if (!read) {
            Report::Error(PrintfText("Failed to open file: %s", path.c_str()));
            bytes.clear();
        } else {
            const vk::PhysicalDeviceProperties props = vk::PhysicalDevice(m_PipelineManager.GetPhysicalDevice()).getProperties();
            const PipelineCacheCheck check =
                CheckPipelineCacheData(bytes.data(), bytes.size(), props.vendorID, props.deviceID, props.pipelineCacheUUID.data());
            if (check != PipelineCacheCheck::Valid) {
                // The next save writes a cache of this device over it.
                Report::Warning(PrintfText("[Warning] %s::GetPipelineCache - Ignoring %s cache file: %s", m_Name.c_str(), check == PipelineCacheCheck::OtherDevice ? "another device's" : "a damaged", path.c_str()));
                bytes.clear();
            }
        }
    }
    const vk::PipelineCacheCreateInfo info({}, bytes.size(), bytes.empty() ? nullptr : bytes.data());
    // The unique handle gives up ownership with release, and the returned owner takes it over, so
    // the cache is destroyed once.
    return {Device(), vk::Device(Device()).createPipelineCacheUnique(info).release()};
}

bool COM_PipelineBase::SavePipelineCache(const std::string& name, VkPipelineCache cache)
{
    const std::vector<uint8_t> data = vk::Device(Device()).getPipelineCacheData(cache);
    const std::filesystem::path folder = ComputeCacheFolder();
    const std::filesystem::path path = folder / (name + ".pipe");
    std::error_code error;
    // An error here is not handled on its own: if the folder can't be used, opening the temporary
    // file fails and is reported below.
    std::filesystem::create_directory(folder, error);
    // Written beside the old file and renamed over it, so a reader never
    // sees half a cache.
    const std::filesystem::path temporary = folder / (name + ".pipe." + std::to_string(::getpid()) + ".tmp");
    bool written = false;
    {
        // The stream lives in its own block, so the file is closed before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            // Flushing first lets the state test below notice a write that fails late, for example
            // on a full disk.
            out.flush();
            written = static_cast<bool>(out);
        }
    }
    if (written) {
        std::filesystem::rename(temporary, path, error);
        written = !error;
    }
    if (!written) {
        // Removes what is left of a failed write; the previous cache file stays in place.
        std::filesystem::remove(temporary, error);
        Report::Error(PrintfText("Failed to create new file: %s", path.c_str()));
    }
    return written;
}

// Gives the milliseconds between two timestamps, or 0 when there is no query pool, an index is out
// of range or a stamp is not available. It does not wait, so call it after the run has finished.
double COM_PipelineBase::GetGPUTimerResults(uint32_t first, uint32_t second)
{
    if (!m_ComputeResources || !m_ComputeResources->queryPool || first >= m_ComputeResources->queryCount ||
        second >= m_ComputeResources->queryCount)
        return 0;
    uint64_t stamps[2] = {0, 0};
    const VkQueryPool pool = m_ComputeResources->queryPool.get();
    const auto& dispatch = vk::defaultDispatchLoaderDynamic;
    if (dispatch.vkGetQueryPoolResults(Device(), pool, first, 1, sizeof(uint64_t), &stamps[0], sizeof(uint64_t),
                                       VK_QUERY_RESULT_64_BIT) != VK_SUCCESS ||
        dispatch.vkGetQueryPoolResults(Device(), pool, second, 1, sizeof(uint64_t), &stamps[1], sizeof(uint64_t),
                                       VK_QUERY_RESULT_64_BIT) != VK_SUCCESS)
        return 0;
    // Ticks become nanoseconds through the device's period.
    const double period = m_PipelineManager.GetPhysicalDeviceLimits().timestampPeriod;
    // The period is in nanoseconds per tick: 250000 ticks at a period of 10 are 2500000 ns, which
    // gives 2.5 ms.
    return static_cast<double>(stamps[1] - stamps[0]) * period / 1000000.0;
}

} // namespace AppCore
