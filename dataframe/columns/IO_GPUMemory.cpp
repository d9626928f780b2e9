// The compute context's memory services: memory types, buffer groups and the
// staging transfers between host memory and device buffers.
#include "dataframe/columns/IO_GPUDispatch.h"

#include "core/system/ch_Tools.h"
#include "gpu/device/GpuSelection.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

namespace RVEvalCore {

namespace {

// Readback copies out of the staging memory use one thread per piece.
constexpr size_t kIoGpuReadbackPiece = 26214400;

} // namespace

// Cuts [0, bytes) into consecutive (offset, length) pairs that do not overlap, so IoGpuStagedCopy
// can give each one to its own thread without locking. Zero bytes give no pieces, and therefore no
// threads.
std::vector<std::pair<size_t, size_t>> RVCore::ReadbackPieces(size_t bytes)
{
    std::vector<std::pair<size_t, size_t>> pieces;
    if (bytes == 0)
        return pieces;
    // Rounded up, so the last piece may be a partial one: 60,000,000 bytes give (60,000,000 +
    // 26,214,399) / 26,214,400 = 3 pieces.
    const uint32_t count = static_cast<uint32_t>((bytes + kIoGpuReadbackPiece - 1) / kIoGpuReadbackPiece);
    const std::vector<uint64_t> bounds = AppCore::Tools::SplitRange(0, bytes, count);
    // The bounds are fence posts, one more than there are pieces. Writing the test as i + 1 < size
    // also copes with an empty list, where size - 1 would wrap around.
    for (size_t i = 0; i + 1 < bounds.size(); ++i)
        pieces.emplace_back(bounds[i], bounds[i + 1] - bounds[i]);
    return pieces;
}

// Shares count elements out over as many buffers as the size limit demands, filling each before
// the next. With 10 elements of 4 bytes and a limit of 16 bytes, perBuffer is 4 and the result is
// 4, 4, 2. No element is split between two buffers.
std::vector<uint32_t> RVCore::BufferGroupCounts(size_t count, unsigned elementSize, uint64_t maxBufferSize)
{
    std::vector<uint32_t> counts;
    // Zero stands for an element size of zero as well as for an element larger than a whole
    // buffer. Both return an empty list; going on would take n = 0 in each round of the loop and
    // never end.
    const uint64_t perBuffer = elementSize ? maxBufferSize / elementSize : 0;
    if (perBuffer == 0)
        return counts;
    for (uint64_t left = count; left > 0;) {
        const uint64_t n = std::min<uint64_t>(left, perBuffer);
        counts.push_back(static_cast<uint32_t>(n));
        left -= n;
    }
    return counts;
}

// Returns the lowest memory type index that the buffer can be bound to and that has all the wanted
// properties. The buffer must exist already, since its requirements take part in the choice.
unsigned RVCore::SelectMemory(unsigned index, VkBuffer buffer, VkMemoryPropertyFlags wanted)
{
    vk::DispatchLoaderDynamic& d = Table().Loader;
    VkPhysicalDeviceMemoryProperties memory{};
    d.vkGetPhysicalDeviceMemoryProperties(PhysicalDevices.at(index).PhysicalDevice, &memory);
    VkMemoryRequirements needs{};
    d.vkGetBufferMemoryRequirements(Devices.at(index).Device, buffer, &needs);
    // Bit i of memoryTypeBits tells whether type i can back this buffer. Comparing the masked
    // flags with wanted asks for every wanted flag and accepts extra ones: host-visible plus
    // coherent also matches a type that is cached besides.
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i)
        if ((needs.memoryTypeBits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & wanted) == wanted)
            return i;
    throw std::runtime_error("Failed to select memory with required properties");
}

VkDeviceMemory RVCore::AllocMemory(unsigned index, VkBuffer buffer, unsigned memoryType, VkMemoryAllocateFlags flags)
{
    vk::DispatchLoaderDynamic& d = Table().Loader;
    const vk::Device device(Devices.at(index).Device);
    // The size to allocate comes from the driver's requirements, which may exceed the size the
    // buffer was created with.
    const vk::MemoryRequirements needs = device.getBufferMemoryRequirements(buffer, d);
    const vk::MemoryAllocateFlagsInfo flagsInfo(static_cast<vk::MemoryAllocateFlags>(flags), 0);
    // The allocate flags travel in a structure chained by pointer, so flagsInfo has to stay alive
    // until allocateMemory has returned.
    const vk::MemoryAllocateInfo info(needs.size, memoryType, &flagsInfo);
    return device.allocateMemory(info, nullptr, d);
}

namespace {

// A buffer both queue families may use without ownership transfers.
VkBuffer IoGpuCreateBuffer(RVCore& core, unsigned index, uint64_t size, VkBufferUsageFlags usage)
{
    const RVCore::PhysicalDeviceInfo& r = core.PhysicalDevices.at(index);
    const uint32_t families[2] = {r.ComputeFamily, r.TransferFamily};
    vk::BufferCreateInfo info({}, size, static_cast<vk::BufferUsageFlags>(usage), vk::SharingMode::eExclusive);
    // Vulkan wants the family indices of a concurrent buffer to be distinct, so a device whose
    // compute and transfer families are the same keeps exclusive mode. The info points into the
    // local families array, which therefore must outlive createBuffer.
    if (r.ComputeFamily != r.TransferFamily)
        info.setSharingMode(vk::SharingMode::eConcurrent).setQueueFamilyIndexCount(2).setPQueueFamilyIndices(families);
    return vk::Device(core.Devices.at(index).Device).createBuffer(info, nullptr, core.Table().Loader);
}

} // namespace

// Adds to what the group already holds instead of replacing it. A count of zero adds no buffer but
// still sets the element size. If a later buffer fails, the earlier ones stay in the group for
// FreeBufferGroup.
void RVCore::CreateBufferGroup(unsigned index, size_t count, unsigned elementSize, BufferGroup& group, VkBufferUsageFlags usage,
                               VkMemoryPropertyFlags memoryFlags, VkMemoryAllocateFlags allocateFlags)
{
    group.ElementSize = elementSize;
    for (uint32_t n : BufferGroupCounts(count, elementSize, PhysicalDevices.at(index).MaxBufferSize))
        AppendBuffer(index, n, elementSize, group, usage, memoryFlags, allocateFlags);
}

void RVCore::AppendBuffer(unsigned index, uint32_t count, unsigned elementSize, BufferGroup& group, VkBufferUsageFlags usage,
                          VkMemoryPropertyFlags memoryFlags, VkMemoryAllocateFlags allocateFlags)
{
    group.ElementSize = elementSize;
    group.Counts.push_back(count);
    const uint64_t atom = PhysicalDevices.at(index).Limits.nonCoherentAtomSize;
    // The count is widened before the product: 2^30 elements of 8 bytes would wrap to 0 in 32
    // bits. Counts keeps the unrounded number, so the group copies never touch the padding.
    const uint64_t size = AppCore::GpuSelection::RoundUpToAtom(static_cast<uint64_t>(count) * elementSize, atom);
    const VkBuffer buffer = IoGpuCreateBuffer(*this, index, size, usage);
    // Each handle enters the group as soon as it exists, so when a later step throws,
    // FreeBufferGroup still finds it. The memory type can be chosen only now, because it depends
    // on the created buffer.
    group.Buffers.push_back(buffer);
    const unsigned type = SelectMemory(index, buffer, memoryFlags);
    group.MemoryFlags.push_back(memoryFlags);
    const VkDeviceMemory memory = AllocMemory(index, buffer, type, allocateFlags);
    group.Memories.push_back(memory);
    vk::Device(Devices.at(index).Device).bindBufferMemory(buffer, memory, 0, Table().Loader);
}

// The GPU must have finished with the buffers, as nothing here waits for it. Without a live device
// the handles are just forgotten. The group is reset either way, so a second call finds nothing
// left to free.
void RVCore::FreeBufferGroup(unsigned index, BufferGroup& group)
{
    if (index < Devices.size() && Devices[index].Device) {
        vk::DispatchLoaderDynamic& d = Table().Loader;
        for (VkDeviceMemory memory : group.Memories)
            d.vkFreeMemory(Devices[index].Device, memory, nullptr);
        for (VkBuffer buffer : group.Buffers)
            d.vkDestroyBuffer(Devices[index].Device, buffer, nullptr);
    }
    group = BufferGroup{};
}

void RVCore::WaitForFence(VkDevice device, VkFence fence)
{
    const VkResult result = Table().Loader.vkWaitForFences(device, 1, &fence, VK_TRUE, FenceTimeout);
    // A timeout gets its own message; any other result but success is turned into an exception by
    // resultCheck.
    if (result == VK_TIMEOUT)
        throw std::runtime_error("Waiting for a fence takes too long!");
    vk::resultCheck(static_cast<vk::Result>(result), "vk::Device::waitForFences");
}

namespace {

// The staging objects of one transfer. After a fence wait that timed out the
// GPU may still use them: they are then left to the device's end (the context
// waits for the device to go idle before it destroys it).
struct IoGpuStaging {
    RVCore& Core;
    VkDevice Device;
    VkBuffer Buffer = VK_NULL_HANDLE;
    VkDeviceMemory Memory = VK_NULL_HANDLE;
    VkFence Fence = VK_NULL_HANDLE;
    bool Abandoned = false;
    // Runs on every way out of IoGpuStagedCopy, also when a step in the middle throws. Handles
    // still null were never created and are skipped.
    ~IoGpuStaging()
    {
        if (Abandoned)
            return;
        vk::DispatchLoaderDynamic& d = Core.Table().Loader;
        if (Fence)
            d.vkDestroyFence(Device, Fence, nullptr);
        if (Buffer)
            d.vkDestroyBuffer(Device, Buffer, nullptr);
        if (Memory)
            d.vkFreeMemory(Device, Memory, nullptr);
    }
};

} // namespace

// Both directions: a host-visible staging buffer, one copy on the transfer
// queue, a fence; the host side is copied before (upload) or after (readback).
static void IoGpuStagedCopy(RVCore& core, unsigned index, size_t bytes, const void* upload, void* readback, VkBuffer device,
                            size_t deviceOffset, const std::function<void(VkDevice, VkFence)>& wait)
{
    // Exactly one of upload and readback is set, and upload alone decides the direction of the
    // copy. The device's one transfer command buffer and its pool are reused by each call, so
    // transfers on the same device must not overlap.
    vk::DispatchLoaderDynamic& d = core.Table().Loader;
    const RVCore::DeviceInfo& info = core.Devices.at(index);
    const vk::Device dev(info.Device);
    // The rounded size serves for the staging buffer and its mapping, while the copies move
    // exactly bytes.
    const uint64_t size = AppCore::GpuSelection::RoundUpToAtom(bytes, core.PhysicalDevices.at(index).Limits.nonCoherentAtomSize);
    IoGpuStaging staging{core, info.Device};
    const VkBufferUsageFlags usage =
        VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | (upload ? VK_BUFFER_USAGE_TRANSFER_SRC_BIT : VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    staging.Buffer = dev.createBuffer(vk::BufferCreateInfo({}, size, static_cast<vk::BufferUsageFlags>(usage)), nullptr, d);
    // Coherent memory lets the memcpy calls below do without explicit flushes and invalidations of
    // the mapped range.
    const unsigned type =
        core.SelectMemory(index, staging.Buffer, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    staging.Memory = core.AllocMemory(index, staging.Buffer, type, 0);
    dev.bindBufferMemory(staging.Buffer, staging.Memory, 0, d);
    if (upload) {
        void* mapped = dev.mapMemory(staging.Memory, 0, size, {}, d);
        std::memcpy(mapped, upload, bytes);
        dev.unmapMemory(staging.Memory, d);
    }
    const vk::CommandBuffer commands(info.TransferCommandBuffer);
    // Resetting the pool puts its command buffers back into the initial state, ready for begin.
    // None of them may still be pending on the GPU.
    dev.resetCommandPool(info.TransferPool, {}, d);
    commands.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit), d);
    // BufferCopy takes the source offset first, then the destination offset, so deviceOffset
    // changes place with the direction. The staging side starts at 0 both ways.
    if (upload)
        commands.copyBuffer(staging.Buffer, device, vk::BufferCopy(0, deviceOffset, bytes), d);
    else
        commands.copyBuffer(device, staging.Buffer, vk::BufferCopy(deviceOffset, 0, bytes), d);
    commands.end(d);
    staging.Fence = dev.createFence({}, nullptr, d);
    const vk::Queue queue = dev.getQueue(core.PhysicalDevices.at(index).TransferFamily, 0, d);
    queue.submit(vk::SubmitInfo({}, {}, commands), staging.Fence, d);
    try {
        wait(info.Device, staging.Fence);
    } catch (const std::runtime_error&) {
        staging.Abandoned = true;
        throw;
    }
    // The staging memory holds the device's data only once the fence has signalled, so this has to
    // come after the wait.
    if (readback) {
        const unsigned char* mapped = static_cast<const unsigned char*>(dev.mapMemory(staging.Memory, 0, size, {}, d));
        std::vector<std::thread> threads;
        for (const auto& piece : RVCore::ReadbackPieces(bytes))
            threads.emplace_back([=, offset = piece.first, length = piece.second] {
                std::memcpy(static_cast<unsigned char*>(readback) + offset, mapped + offset, length);
            });
        // Every thread reads through the mapping, so all must be joined before it is unmapped.
        for (std::thread& t : threads)
            t.join();
        dev.unmapMemory(staging.Memory, d);
    }
}

void RVCore::CopyDataToBuffer(unsigned index, size_t bytes, const void* data, VkBuffer dst, size_t dstOffset)
{
    // Vulkan allows neither a buffer nor a copy region of size zero, so an empty transfer ends
    // before any staging object is made.
    if (bytes == 0)
        return;
    IoGpuStagedCopy(*this, index, bytes, data, nullptr, dst, dstOffset, [this](VkDevice d, VkFence f) { WaitForFence(d, f); });
}

void RVCore::CopyDataFromBuffer(unsigned index, size_t bytes, void* data, VkBuffer src, size_t srcOffset)
{
    if (bytes == 0)
        return;
    IoGpuStagedCopy(*this, index, bytes, nullptr, data, src, srcOffset, [this](VkDevice d, VkFence f) { WaitForFence(d, f); });
}

// Spreads contiguous host data over the buffers in order, each as a complete staged transfer that
// ends before the next starts. With counts 4, 4, 2 of 4-byte elements and 20 bytes, the first
// buffer gets 16, the second 4 and the third is left alone. Bytes beyond the group's capacity are
// not copied.
void RVCore::CopyDataToBufferGroup(unsigned index, size_t bytes, const void* data, BufferGroup group)
{
    const unsigned char* host = static_cast<const unsigned char*>(data);
    size_t done = 0;
    for (size_t i = 0; i < group.Buffers.size() && done < bytes; ++i) {
        const size_t share = std::min<size_t>(static_cast<size_t>(group.Counts[i]) * group.ElementSize, bytes - done);
        CopyDataToBuffer(index, share, host + done, group.Buffers[i], 0);
        done += share;
    }
}

// Gathers the buffers back into contiguous host memory with the same shares as
// CopyDataToBufferGroup, so data written through that one returns in its original order.
void RVCore::CopyDataFromBufferGroup(unsigned index, size_t bytes, void* data, BufferGroup group)
{
    unsigned char* host = static_cast<unsigned char*>(data);
    size_t done = 0;
    for (size_t i = 0; i < group.Buffers.size() && done < bytes; ++i) {
        const size_t share = std::min<size_t>(static_cast<size_t>(group.Counts[i]) * group.ElementSize, bytes - done);
        CopyDataFromBuffer(index, share, host + done, group.Buffers[i], 0);
        done += share;
    }
}

} // namespace RVEvalCore
