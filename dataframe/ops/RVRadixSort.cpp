// The GPU radix sort: descriptor sets, pipelines specialised per key type and
// buffer layout, the buffers of a sort, the recorded passes and the readback.
#include "dataframe/ops/RVRadixSort.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "dataframe/columns/IO_GPUDispatch.h"
#include "gpu/device/GpuSelection.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>

namespace RVEvalCore {

namespace {

// A pass works on one byte of the key, hence 256 digit values; a 4-byte key takes 4 passes and an
// 8-byte key 8.
constexpr uint32_t kRadixDigits = 256;
// Rows of the address table. A row is 16 bytes: the 8-byte device address of a buffer of
// IndexGroupA, then that of the IndexGroupB buffer with the same number.
constexpr uint32_t kRadixTableEntries = 8;
constexpr VkBufferUsageFlags kRadixTransfers = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;

// Rounds value up to a multiple of alignment, which need not be a power of two: 100 with alignment
// 64 gives 163 / 64 = 2, so 128. An alignment of 0 or 1 leaves the value as it is, which also
// avoids a division by zero.
uint64_t RadixAlign(uint64_t value, uint64_t alignment)
{
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

void RadixLogFailure(const char* step, const char* what)
{
    Report::Error(PrintfText("[Error] RVRadixSort::%s - %s; the CPU sort is used", step, what));
}

} // namespace

RVRadixSort::RVRadixSort(const std::string& handedDevice) : RVCore("RVRadixSort", handedDevice)
{
    try {
        // Called from this body and not from the base constructor, because virtual calls reach the
        // overrides of this class only once its own construction has begun. A standard exception
        // ends in Ready = false, so the caller has to ask SorterReady.
        Init();
    } catch (const std::exception& e) {
        RadixLogFailure("Init", e.what());
        Ready = false;
    }
}

RVRadixSort::~RVRadixSort()
{
    const VkDevice device = Current.Device;
    if (device) {
        // A sort that failed its wait may still run on the GPU.
        Table().Loader.vkDeviceWaitIdle(device);
        // A fence is still held here when a submit or a wait failed, or when a submitted sort was
        // never waited for; a successful wait destroys it and clears the handle.
        if (Fence)
            Table().Loader.vkDestroyFence(device, Fence, nullptr);
    }
    for (BufferGroup* group : {&KeyGroup, &InternalGroup, &IndexGroupA, &IndexGroupB})
        FreeBufferGroup(0, *group);
}

bool RVRadixSort::InlineBlocks() const { return Selected.EnabledInlineUniformBlockFeatures.inlineUniformBlock == VK_TRUE; }

// The order counting, partition, scattering carries through ShaderModules and Pipelines to the
// group counts in RecordCommandBuffer, which are matched by position. A change of order here must
// be made there too.
std::array<std::string, 3> RVRadixSort::ShaderFiles() const
{
    // Any driver other than the proprietary NVIDIA one takes the AMD folder.
    const std::filesystem::path folder =
        ShaderPath / (Selected.DriverID == kDriverNvidiaProprietary ? "NVIDIA" : "AMD") / "NUMERIC";
    return {(folder / "sort_counting.comp.spv").string(), (folder / "sort_partition.comp.spv").string(),
            (folder / "sort_scattering.comp.spv").string()};
}

// ---- Set-up --------------------------------------------------------------------------

bool RVRadixSort::CreateDescriptorSets()
{
    const VkDevice device = Current.Device;
    const VkPhysicalDeviceVulkan12Features& on = Selected.EnabledVulkan12Features;
    const VkShaderStageFlags compute = VK_SHADER_STAGE_COMPUTE_BIT;
    const bool variable = on.descriptorBindingVariableDescriptorCount == VK_TRUE;
    const bool partial = on.descriptorBindingPartiallyBound == VK_TRUE;
    // Set 0 holds the key buffers as one array of descriptors. The layouts are created in set
    // order, since UpdateDescriptorSets and the pipeline layout take the sets by position.
    SetInfo.CreateLayout(*this, device, {{0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, MaxBuffersPerBinding, compute, nullptr}},
                         variable ? std::vector<VkDescriptorBindingFlags>{VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT}
                                  : std::vector<VkDescriptorBindingFlags>{},
                         0);
    const VkDescriptorBindingFlags partially = partial ? VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT : 0;
    // Without inline uniform blocks the three numbers come from a small
    // uniform buffer; the shaders read both the same way.
    const bool inlineBlocks = InlineBlocks();
    // For an inline uniform block the descriptor count is a size in bytes: 12 for the three uint32
    // values of InlineInfo. For a uniform buffer it is the usual number of descriptors, 1.
    const VkDescriptorSetLayoutBinding info =
        inlineBlocks ? VkDescriptorSetLayoutBinding{3, VK_DESCRIPTOR_TYPE_INLINE_UNIFORM_BLOCK, 12, compute, nullptr}
                     : VkDescriptorSetLayoutBinding{3, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, compute, nullptr};
    SetInfo.CreateLayout(*this, device,
                         {{0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, compute, nullptr},
                          {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, compute, nullptr},
                          {2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, compute, nullptr},
                          info},
                         partial ? std::vector<VkDescriptorBindingFlags>{partially, partially, 0, 0} : std::vector<VkDescriptorBindingFlags>{},
                         0);
    SetInfo.CreatePool(*this, device, VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT, 0);
    // One count per set. Set 1 has no binding of variable size, so its entry is 0.
    SetInfo.Allocate(*this, device, variable ? std::vector<unsigned>{MaxBuffersPerBinding, 0} : std::vector<unsigned>{});
    return true;
}

bool RVRadixSort::CreatePipelineLayout()
{
    // The 16 bytes are the four uint32 constants RecordCommandBuffer pushes before each pass; both
    // sizes must change together.
    const vk::PushConstantRange range(vk::ShaderStageFlagBits::eCompute, 0, 16);
    std::vector<vk::DescriptorSetLayout> layouts(SetInfo.Layouts.begin(), SetInfo.Layouts.end());
    PipelineLayout = vk::Device(Current.Device).createPipelineLayout({{}, layouts, range}, nullptr, Table().Loader);
    return true;
}

// Loads the shader modules but builds no pipeline yet: the key type and the buffer layout are
// specialisation constants, known only when a sort starts. UpdatePipelines does the rest.
bool RVRadixSort::CreatePipelines()
{
    for (const std::string& path : ShaderFiles()) {
        if (!std::filesystem::exists(path))
            return false;
        const VkShaderModule module = LoadShader(Current.Device, path.c_str(), 0);
        if (!module)
            return false;
        ShaderModules.push_back(module);
    }
    return true;
}

// ---- A sort -----------------------------------------------------------------------------

bool RVRadixSort::Fits(uint64_t count, uint32_t keyBytes) const
{
    // A keyBytes of 0 gives perBuffer 0 and so a refusal instead of a division by zero. Whole keys
    // are counted per buffer, so no key straddles two: a limit of 100 bytes holds 12 keys of 8
    // bytes. The count must also stay below 2^32, as row numbers are 32 bits wide.
    const uint64_t perBuffer = keyBytes ? Selected.MaxBufferSize / keyBytes : 0;
    return count < (uint64_t(1) << 32) && perBuffer > 0 && count <= perBuffer * MaxBuffersPerBinding;
}

// The last two arguments are the KeyType code the shaders are specialised with and the key size in
// bytes; they must match the pointer's type, which Start no longer sees.
bool RVRadixSort::Sort(const int32_t* keys, size_t count, unsigned* index, bool init) { return Start(keys, count, index, init, 3, 4); }
bool RVRadixSort::Sort(const float* keys, size_t count, unsigned* index, bool init) { return Start(keys, count, index, init, 2, 4); }
bool RVRadixSort::Sort(const int64_t* keys, size_t count, unsigned* index, bool init) { return Start(keys, count, index, init, 1, 8); }
bool RVRadixSort::Sort(const double* keys, size_t count, unsigned* index, bool init) { return Start(keys, count, index, init, 0, 8); }

bool RVRadixSort::Start(const void* keys, size_t count, unsigned* index, bool init, uint32_t keyType, uint32_t keyBytes)
{
    // Tested before any member is set, so a refused call leaves the configuration of the previous
    // sort intact, and one in flight keeps the Index and KeyCount its readback needs.
    if (!Ready || InFlight || count == 0 || keys == nullptr || index == nullptr || !Fits(count, keyBytes))
        return false;
    KeyType = keyType;
    Keys = keys;
    Index = index;
    InitIndex = init;
    KeyCount = count;
    KeyBytes = keyBytes;
    KeyBits = keyBytes * 8;
    PassCount = EndPass = keyBytes;
    FirstPass = 0;
    // 1 when the keys do not fit one buffer. With a limit of 8000 bytes and 8-byte keys, 1000 keys
    // give 0 and 1001 give 1.
    MultiBuffer = Selected.MaxBufferSize / KeyBytes < count ? 1 : 0;
    return Submit("Sort");
}

bool RVRadixSort::Execute()
{
    if (!Ready || InFlight || KeyCount == 0)
        return false;
    // Keys and Index are the caller's pointers from the last Sort and are read again, so both must
    // still be valid. Without InitIndex the starting order is what Index holds now, which after a
    // finished sort is that sort's result.
    FirstPass = 0;
    PassCount = EndPass = KeyBits / 8;
    return Submit("Execute");
}

bool RVRadixSort::Submit(const char* step)
{
    // The order matters: the descriptors refer to the buffers made just before, and the recording
    // binds both the pipelines and the updated sets. A failure at any step clears Ready, so later
    // sorts are refused at once.
    try {
        UpdatePipelines();
        UpdateStorageBuffers();
        UpdateDescriptorSets();
        RecordCommandBuffer();
        return true;
    } catch (const std::exception& e) {
        RadixLogFailure(step, e.what());
        Ready = false;
        return false;
    }
}

void RVRadixSort::UpdatePipelines()
{
    // Pipelines are kept between sorts and rebuilt only when the key type or the buffer layout
    // changes. Workgroups is not part of the key, although it is a constant of the pipelines and
    // sizes the internal buffer, so it must keep its value after the first sort.
    if (PipelineKey[0] == MultiBuffer && PipelineKey[1] == KeyType && Pipelines.size() == ShaderModules.size())
        return;
    vk::DispatchLoaderDynamic& d = Table().Loader;
    for (VkPipeline pipeline : Pipelines)
        d.vkDestroyPipeline(Current.Device, pipeline, nullptr);
    Pipelines.clear();
    // The key is made invalid until the last pipeline exists, so an exception half-way cannot
    // leave a key that matches an incomplete set.
    PipelineKey = {0xFFFFFFFFu, 0xFFFFFFFFu};
    const uint32_t constants[4] = {MultiBuffer, KeyType, Workgroups, MaxBuffersPerBinding};
    // Each entry is constant id, byte offset and size, in the order of the array above.
    const vk::SpecializationMapEntry entries[4] = {{0, 0, 4}, {1, 4, 4}, {2, 8, 4}, {3, 12, 4}};
    const vk::SpecializationInfo specialization(4, entries, sizeof constants, constants);
    for (VkShaderModule module : ShaderModules) {
        const vk::PipelineShaderStageCreateInfo stage({}, vk::ShaderStageFlagBits::eCompute, module, "main", &specialization);
        const vk::ComputePipelineCreateInfo info({}, stage, PipelineLayout);
        Pipelines.push_back(vk::Device(Current.Device).createComputePipeline(nullptr, info, nullptr, d).value);
    }
    PipelineKey = {MultiBuffer, KeyType};
    ++PipelineBuilds;
}

void RVRadixSort::UpdateStorageBuffers()
{
    const VkPhysicalDeviceLimits& limits = Selected.Limits;
    // The internal buffer does not depend on the keys, so it is made at the first sort and reused;
    // a nonzero InternalSize marks it as made.
    if (InternalSize == 0) {
        // With 64 workgroups a region takes 65 * 256 * 4 = 66560 bytes before alignment. As r is a
        // multiple of the storage offset alignment, the offsets r and 2 * r are valid for binding
        // as well.
        const uint64_t r = RadixAlign(uint64_t(Workgroups + 1) * kRadixDigits * 4, limits.minStorageBufferOffsetAlignment);
        Region0Offset = 0;
        Region0Size = r;
        Region1Offset = r;
        Region1Size = r;
        TableOffset = 2 * r;
        TableSize = RadixAlign(kRadixTableEntries * 16, limits.nonCoherentAtomSize);
        InternalSize = 2 * r + TableSize;
        if (!InlineBlocks()) {
            // With 66560-byte regions, a 128-byte table and a uniform alignment of 256, the sizes
            // add up to 133248 and the block starts at 133376.
            InfoOffset = RadixAlign(InternalSize, limits.minUniformBufferOffsetAlignment);
            InternalSize = InfoOffset + RadixAlign(16, limits.nonCoherentAtomSize);
        }
        InternalSize = RadixAlign(InternalSize, 4);
        AppendBuffer(0, static_cast<uint32_t>(InternalSize / 4), 4, InternalGroup,
                     VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | kRadixTransfers |
                         VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
                     VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT);
    }
    // Key and index buffers are made anew for each sort, as their sizes follow KeyCount and
    // KeyBytes. This needs the GPU to be done with the old ones, which the InFlight test in Start
    // and Execute ensures.
    for (BufferGroup* group : {&KeyGroup, &IndexGroupA, &IndexGroupB})
        FreeBufferGroup(0, *group);
    CreateBufferGroup(0, KeyCount, KeyBytes, KeyGroup, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | kRadixTransfers,
                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0);
    CopyDataToBufferGroup(0, KeyCount * KeyBytes, Keys, KeyGroup);
    // An index buffer holds as many entries as a key buffer holds key words,
    // so keys and indices change buffers at the same rows.
    const uint64_t saved = PhysicalDevices.at(0).MaxBufferSize;
    // The limit is lowered for the index buffers only: 1000 keys of 8 bytes per buffer give 8000
    // bytes, room for 2000 index entries. It is shared state, so it is put back on both the normal
    // and the exception path.
    PhysicalDevices.at(0).MaxBufferSize = uint64_t(KeyGroup.Counts.front()) * KeyBytes;
    try {
        for (BufferGroup* group : {&IndexGroupA, &IndexGroupB})
            CreateBufferGroup(0, KeyCount, 4, *group,
                              VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | kRadixTransfers | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT);
    } catch (...) {
        PhysicalDevices.at(0).MaxBufferSize = saved;
        throw;
    }
    PhysicalDevices.at(0).MaxBufferSize = saved;
    // With InitIndex nothing is uploaded; the fourth push constant of the first pass tells the
    // shaders so.
    if (!InitIndex)
        CopyDataToBufferGroup(0, KeyCount * 4, Index, IndexGroupA);
}

void RVRadixSort::UpdateDescriptorSets()
{
    vk::DispatchLoaderDynamic& d = Table().Loader;
    const vk::Device device(Current.Device);
    // Buffer i of group A goes to table[2 * i] and of group B to table[2 * i + 1], so buffer 1
    // lies at bytes 16 and 24. Entries without a buffer stay 0.
    uint64_t table[kRadixTableEntries * 2] = {};
    for (size_t i = 0; i < kRadixTableEntries; ++i) {
        if (i < IndexGroupA.Buffers.size())
            table[2 * i] = device.getBufferAddress(vk::BufferDeviceAddressInfo(IndexGroupA.Buffers[i]), d);
        if (i < IndexGroupB.Buffers.size())
            table[2 * i + 1] = device.getBufferAddress(vk::BufferDeviceAddressInfo(IndexGroupB.Buffers[i]), d);
    }
    const VkBuffer internal = InternalGroup.Buffers.front();
    CopyDataToBuffer(0, sizeof table, table, internal, TableOffset);

    std::vector<VkDescriptorBufferInfo> keys;
    // Slots past the last key buffer repeat buffer 0, so the whole array holds valid descriptors
    // even on a device without partially bound bindings.
    for (uint32_t i = 0; i < MaxBuffersPerBinding; ++i)
        keys.push_back({KeyGroup.Buffers[i < KeyGroup.Buffers.size() ? i : 0], 0, VK_WHOLE_SIZE});
    const VkDescriptorBufferInfo region0{internal, Region0Offset, Region0Size};
    const VkDescriptorBufferInfo region1{internal, Region1Offset, Region1Size};
    const VkDescriptorBufferInfo tableInfo{internal, TableOffset, kRadixTableEntries * 16};
    const VkDescriptorSet set0 = SetInfo.Sets.at(0);
    const VkDescriptorSet set1 = SetInfo.Sets.at(1);
    using Type = vk::DescriptorType;
    auto write = [](VkDescriptorSet set, uint32_t binding, Type type, uint32_t count, const VkDescriptorBufferInfo* buffers) {
        return vk::WriteDescriptorSet(set, binding, 0, count, type, nullptr,
                                      reinterpret_cast<const vk::DescriptorBufferInfo*>(buffers));
    };
    const std::vector<vk::WriteDescriptorSet> writes = {write(set0, 0, Type::eStorageBuffer, MaxBuffersPerBinding, keys.data()),
                                                        write(set1, 0, Type::eStorageBuffer, 1, &region0),
                                                        write(set1, 1, Type::eStorageBuffer, 1, &region1),
                                                        write(set1, 2, Type::eStorageBuffer, 1, &tableInfo)};
    device.updateDescriptorSets(writes, {}, d);

    // The number of keys, then the keys and the bytes in a full key buffer: 1500 keys of 8 bytes
    // at 1000 per buffer give 1500, 1000, 8000.
    InlineInfo = {static_cast<uint32_t>(KeyCount), KeyGroup.Counts.front(), KeyGroup.Counts.front() * KeyBytes};
    if (InlineBlocks()) {
        const vk::WriteDescriptorSetInlineUniformBlock block(sizeof InlineInfo, InlineInfo.data());
        // The count is again in bytes, and the data travels in the pNext chain instead of a buffer
        // pointer, so block must live until the update call.
        vk::WriteDescriptorSet w = write(set1, 3, Type::eInlineUniformBlock, sizeof InlineInfo, nullptr);
        w.setPNext(&block);
        device.updateDescriptorSets(w, {}, d);
    } else {
        CopyDataToBuffer(0, sizeof InlineInfo, InlineInfo.data(), internal, InfoOffset);
        const VkDescriptorBufferInfo info{internal, InfoOffset, sizeof InlineInfo};
        device.updateDescriptorSets(write(set1, 3, Type::eUniformBuffer, 1, &info), {}, d);
    }
}

// A full memory barrier between dispatches: a shader reads what the one before it wrote. The one
// after the last dispatch also covers the transfer and host reads of the readback.
void RVRadixSort::commandBarrier(VkCommandBuffer commands)
{
    const vk::PipelineStageFlags stages = vk::PipelineStageFlagBits::eComputeShader | vk::PipelineStageFlagBits::eTransfer |
                                          vk::PipelineStageFlagBits::eHost | vk::PipelineStageFlagBits::eAllCommands;
    const vk::MemoryBarrier barrier(vk::AccessFlagBits::eShaderWrite | vk::AccessFlagBits::eTransferWrite |
                                        vk::AccessFlagBits::eHostWrite | vk::AccessFlagBits::eMemoryWrite,
                                    vk::AccessFlagBits::eUniformRead | vk::AccessFlagBits::eShaderRead |
                                        vk::AccessFlagBits::eTransferRead | vk::AccessFlagBits::eHostRead |
                                        vk::AccessFlagBits::eMemoryRead);
    vk::CommandBuffer(commands).pipelineBarrier(stages, stages, {}, barrier, {}, {}, Table().Loader);
}

void RVRadixSort::RecordCommandBuffer()
{
    vk::DispatchLoaderDynamic& d = Table().Loader;
    const vk::Device device(Current.Device);
    const vk::CommandBuffer commands(Current.ComputeCommandBuffer);
    // Resetting the pool is allowed only while none of its command buffers is pending, another
    // reason a sort must be waited for before the next starts.
    device.resetCommandPool(Current.ComputePool, {}, d);
    commands.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit), d);
    const std::vector<vk::DescriptorSet> sets(SetInfo.Sets.begin(), SetInfo.Sets.end());
    commands.bindDescriptorSets(vk::PipelineBindPoint::eCompute, PipelineLayout, 0, sets, {}, d);
    for (uint32_t p = FirstPass; p < EndPass; ++p) {
        // Pass number, whether it lies in the second half of the passes, their total, and whether
        // the order starts from the row numbers. For 4-byte keys the second value is 0, 0, 1, 1;
        // the last is 1 at most in the first pass.
        const uint32_t constants[4] = {p, p >= PassCount / 2 ? 1u : 0u, PassCount, p == FirstPass && InitIndex ? 1u : 0u};
        commands.pushConstants(PipelineLayout, vk::ShaderStageFlagBits::eCompute, 0, sizeof constants, constants, d);
        // The partition step runs as a single workgroup between two steps of Workgroups each. A
        // 4-byte key thus takes 12 dispatches and an 8-byte key 24.
        const uint32_t groups[3] = {Workgroups, 1, Workgroups};
        for (size_t k = 0; k < 3; ++k) {
            commands.bindPipeline(vk::PipelineBindPoint::eCompute, Pipelines.at(k), d);
            commands.dispatch(groups[k], 1, 1, d);
            commandBarrier(commands);
        }
    }
    commands.end(d);
    const vk::Queue queue = device.getQueue(Selected.ComputeFamily, 0, d);
    Fence = device.createFence({}, nullptr, d);
    queue.submit(vk::SubmitInfo({}, {}, commands), Fence, d);
    // Set only after the submit has succeeded, so WaitToFinish never waits on a fence that no
    // submission will signal.
    InFlight = true;
}

bool RVRadixSort::WaitToFinish()
{
    if (!InFlight)
        return false;
    try {
        // Throws on failure, which skips the lines below: the fence and InFlight then stay set for
        // the destructor's clean-up.
        WaitForFence(Current.Device, Fence);
        Table().Loader.vkDestroyFence(Current.Device, Fence, nullptr);
        Fence = VK_NULL_HANDLE;
        InFlight = false;
        if (InitIndex) {
            // The result is read from group A, where a given starting order was also uploaded; the
            // number of passes, 4 or 8, is even.
            CopyDataFromBufferGroup(0, KeyCount * 4, Index, IndexGroupA);
        } else {
            // A readback that fails half-way must not spoil the order the
            // CPU sort then refines.
            std::vector<unsigned> result(KeyCount);
            CopyDataFromBufferGroup(0, KeyCount * 4, result.data(), IndexGroupA);
            std::memcpy(Index, result.data(), KeyCount * 4);
        }
        return true;
    } catch (const std::exception& e) {
        // The GPU may still be working on the sort: its objects stay until
        // the sorter is destroyed, and no further sort runs on it.
        RadixLogFailure("WaitToFinish", e.what());
        Ready = false;
        return false;
    }
}

} // namespace RVEvalCore
