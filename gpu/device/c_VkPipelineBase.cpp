// Resource helpers, one-time submissions and mapped copies of VkPipelineBase,
// and the release functions behind VkOwner.
#include "gpu/device/c_VkPipelineBase.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/FileEngine.h"
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"

#include <vulkan/vulkan.hpp>

#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <stdexcept>

namespace AppCore {

// ---- VkOwner release functions -------------------------------------------

#define TARVO_RELEASE(Type, Call)                                                                              \
    void VkRelease(VkDevice device, uint64_t, Type handle) { vk::defaultDispatchLoaderDynamic.Call(device, handle, nullptr); }
// Each line defines one VkRelease overload, chosen by the handle's type. This needs handle types
// that differ from each other, as they do on 64-bit platforms, where Vulkan makes them distinct
// pointers. The pool argument is ignored here, and the null allocator matches the creation calls
// below, which pass none either.
TARVO_RELEASE(VkBuffer, vkDestroyBuffer)
TARVO_RELEASE(VkDeviceMemory, vkFreeMemory)
TARVO_RELEASE(VkImage, vkDestroyImage)
TARVO_RELEASE(VkImageView, vkDestroyImageView)
TARVO_RELEASE(VkSampler, vkDestroySampler)
TARVO_RELEASE(VkShaderModule, vkDestroyShaderModule)
TARVO_RELEASE(VkRenderPass, vkDestroyRenderPass)
TARVO_RELEASE(VkFramebuffer, vkDestroyFramebuffer)
TARVO_RELEASE(VkPipelineLayout, vkDestroyPipelineLayout)
TARVO_RELEASE(VkSemaphore, vkDestroySemaphore)
TARVO_RELEASE(VkFence, vkDestroyFence)
TARVO_RELEASE(VkCommandPool, vkDestroyCommandPool)
TARVO_RELEASE(VkQueryPool, vkDestroyQueryPool)
TARVO_RELEASE(VkDescriptorPool, vkDestroyDescriptorPool)
TARVO_RELEASE(VkDescriptorSetLayout, vkDestroyDescriptorSetLayout)
TARVO_RELEASE(VkPipeline, vkDestroyPipeline)
TARVO_RELEASE(VkPipelineCache, vkDestroyPipelineCache)
#undef TARVO_RELEASE

void VkRelease(VkDevice device, uint64_t pool, VkCommandBuffer handle)
{
    // The pool arrives as the integer that AllocateCommandBuffers stored with the buffer. It must
    // still exist, and no other thread may use it during the call.
    vk::defaultDispatchLoaderDynamic.vkFreeCommandBuffers(device, reinterpret_cast<VkCommandPool>(pool), 1, &handle);
}

void VkRelease(VkDevice device, uint64_t pool, VkDescriptorSet handle)
{
    // Every pool that hands out owned sets is made with FREE_DESCRIPTOR_SET.
    vk::defaultDispatchLoaderDynamic.vkFreeDescriptorSets(device, reinterpret_cast<VkDescriptorPool>(pool), 1, &handle);
}

// Pushes all jobs, waits for those that were pushed, and only then reports a failure. TPOOL is
// used without a check here, so the caller must make sure that a pool exists, as RunSplit does.
void RunPoolJobs(const std::vector<std::function<void()>>& jobs)
{
    std::vector<std::future<void>> pushed;
    std::exception_ptr failure;
    try {
        for (const std::function<void()>& job : jobs)
            pushed.push_back(TPOOL->PushJob(job));
    } catch (...) {
        // Kept rather than thrown at once: the jobs pushed before the failure may still be using
        // the caller's memory and have to be waited for first.
        failure = std::current_exception();
    }
    for (std::future<void>& job : pushed) {
        try {
            // get() waits and rethrows what the job threw. The futures are visited in push order,
            // so the failure that is kept belongs to the earliest pushed job, not to the one that
            // failed first in time. A failed push outranks both.
            job.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// count is a number of elements, not of bytes. Values are narrowed to float precision.
void CopyConvertDoubleToFloat(float* destination, const double* source, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]);
}

namespace {

// Maps a range of memory and unmaps it however the scope is left.
class Mapping {
public:
    // If mapMemory throws, the object was never constructed, so its destructor does not unmap
    // anything. Vulkan allows one mapping per memory object at a time, so two Mapping objects must
    // not be alive for the same memory.
    Mapping(VkDevice device, VkDeviceMemory memory, uint64_t offset, uint64_t size) : m_device(device), m_memory(memory)
    {
        // The pointer already includes the offset: Data()[0] is the byte at offset, and callers
        // must not add the offset again.
        m_data = static_cast<char*>(vk::Device(device).mapMemory(memory, offset, size));
    }
    // Unmapping does not flush. Writes to memory that is not host-coherent have to be flushed
    // while the Mapping is still alive.
    ~Mapping() { vk::Device(m_device).unmapMemory(m_memory); }
    // A copy would unmap the same memory a second time.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    char* Data() const { return m_data; }

private:
    VkDevice m_device;
    VkDeviceMemory m_memory;
    char* m_data = nullptr;
};

// Runs work over [0, count) on the calling thread, or split into `threads`
// pool jobs. Every pushed job has finished before this returns or throws, so
// no job outlives the memory it writes; the first failure is then rethrown.
void RunSplit(uint64_t count, int threads, const std::function<void(uint64_t, uint64_t)>& work)
{
    // Without a pool, or with fewer than two threads, the whole range is done here in one call,
    // and an exception from work goes straight to the caller.
    if (threads < 2 || TPOOL == nullptr) {
        work(0, count);
        return;
    }
    const std::vector<uint64_t> bounds = Tools::SplitRange(0, count, static_cast<uint32_t>(threads));
    std::vector<std::function<void()>> jobs;
    // Neighbouring bounds make one job, which gets a start and a length, not an end: bounds 0, 50,
    // 100 give (0, 50) and (50, 50). work is captured by reference, which holds only because
    // RunPoolJobs waits for the jobs; start and length are copied because they change with each
    // round.
    for (size_t i = 0; i + 1 < bounds.size(); ++i)
        jobs.push_back([&work, start = bounds[i], length = bounds[i + 1] - bounds[i]] { work(start, length); });
    RunPoolJobs(jobs);
}

vk::ImageType ImageTypeOf(int dimensions)
{
    switch (dimensions) {
    case 1: return vk::ImageType::e1D;
    case 2: return vk::ImageType::e2D;
    case 3: return vk::ImageType::e3D;
    }
    throw std::invalid_argument("An image has 1, 2 or 3 dimensions, not " + std::to_string(dimensions));
}

// Gives plain view types only, no array or cube views, in line with the single layer that
// ImplCreateImageView covers.
vk::ImageViewType ViewTypeOf(int dimensions)
{
    switch (dimensions) {
    case 1: return vk::ImageViewType::e1D;
    case 2: return vk::ImageViewType::e2D;
    case 3: return vk::ImageViewType::e3D;
    }
    throw std::invalid_argument("An image view has 1, 2 or 3 dimensions, not " + std::to_string(dimensions));
}

} // namespace

VkPipelineBase::VkPipelineBase(bool& readyToRender) : VulkanBase(readyToRender) {}

VkPipelineBase::~VkPipelineBase()
{
    // The GPU may still be using the frame resources, so it has to be idle before they are
    // released. The C entry point returns an error code where the vulkan.hpp call would throw, and
    // an exception must not leave a destructor. Without a device there is nothing to wait for.
    if (GetDevice() != VK_NULL_HANDLE)
        (void)vk::defaultDispatchLoaderDynamic.vkDeviceWaitIdle(GetDevice());
    // Cleared in this body because the base class destructor runs after it, and releasing the
    // handles needs a live device.
    FrameResources.clear();
}

bool VkPipelineBase::InitPipelines(WindowParameters window) { return InitVulkan(window); }

// Vulkan wants the offset and size of a flush or invalidate on non-coherent memory to be multiples
// of this value, unless the range reaches the end of the memory. The mapped copies below round
// their sizes with it.
uint64_t VkPipelineBase::AtomSize() const { return GetPhysicalDeviceLimits().nonCoherentAtomSize; }

// Bit i of typeBits says whether the resource can live in memory type i. With typeBits 6 only
// types 1 and 2 are considered, and of these the ones that have all requested properties are kept.
// Indices come out in ascending order, which callers use as the order of preference; the result is
// empty when nothing fits.
std::vector<uint32_t> VkPipelineBase::QualifyingMemoryTypes(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits,
                                                            VkMemoryPropertyFlags properties)
{
    std::vector<uint32_t> types;
    // typeBits has 32 bits, and shifting 1u by 32 would be undefined, hence the second limit.
    for (uint32_t i = 0; i < memory.memoryTypeCount && i < 32; ++i)
        if ((typeBits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & properties) == properties)
            types.push_back(i);
    return types;
}

// An unreadable file or a wrong size is reported and gives an empty owner, which the caller has to
// check for. A module that Vulkan refuses to create ends in an exception instead.
VkOwner<VkShaderModule> VkPipelineBase::CreateShaderModule(const char* path) const
{
    FileEngine file(GpuHub().MemoryMappedFiles);
    if (!file.OpenFile(path, "r", FileContent::Binary)) {
        Report::Error(PrintfText("Failed to open file: %s", path ? path : ""));
        return {};
    }
    const uint64_t size = file.GetFileSize();
    // SPIR-V is a sequence of 32-bit words; anything else would be handed to
    // the driver as out-of-bounds code.
    if (size == 0 || size % 4 != 0) {
        Report::Warning(PrintfText("Not a SPIR-V file: %s", path));
        return {};
    }
    const vk::ShaderModuleCreateInfo info({}, size, reinterpret_cast<const uint32_t*>(file.GetData()));
    // release() takes the handle out of the vulkan.hpp owner, so that only the returned VkOwner
    // destroys it; without it the module would be gone at the end of this statement. The other
    // creation functions use the same step. The file object must stay open until here, because
    // info points into its data.
    vk::ShaderModule module = vk::Device(GetDevice()).createShaderModuleUnique(info).release();
    return {GetDevice(), module};
}

// Creates the buffer, picks a memory type, then allocates and binds. Each handle goes into result
// as soon as it exists, so a later exception releases what was already made.
ch_Buffer VkPipelineBase::CreateBuffer(uint64_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                                       VkBufferCreateFlags createFlags, VkMemoryAllocateFlags allocateFlags) const
{
    if (size == 0)
        throw std::invalid_argument("A buffer needs at least one byte");
    vk::Device device(GetDevice());
    ch_Buffer result;
    // The buffer is made a whole number of atoms long, so that a mapped copy whose size was
    // rounded up still ends inside the memory. With an atom of 64, a request for 100 bytes makes a
    // buffer of 128.
    const vk::BufferCreateInfo info(static_cast<vk::BufferCreateFlags>(createFlags), GpuSelection::RoundUpToAtom(size, AtomSize()),
                                    static_cast<vk::BufferUsageFlags>(usage), vk::SharingMode::eExclusive);
    result.Buffer = {GetDevice(), device.createBufferUnique(info).release()};

    const vk::MemoryRequirements needs = device.getBufferMemoryRequirements(result.Buffer.get());
    const VkPhysicalDeviceMemoryProperties memory = vk::PhysicalDevice(GetPhysicalDevice()).getMemoryProperties();
    const std::vector<uint32_t> types = QualifyingMemoryTypes(memory, needs.memoryTypeBits, properties);
    if (types.empty())
        throw std::runtime_error("Could not allocate a memory for a buffer!");

    // Chained through pNext even when allocateFlags is 0, so it must stay alive until the
    // allocation call. The device mask of 0 goes unused unless the flags ask for one.
    const vk::MemoryAllocateFlagsInfo flags(static_cast<vk::MemoryAllocateFlags>(allocateFlags), 0);
    // needs.size can be larger than the buffer itself. Only the first qualifying type is tried,
    // and a failed allocation throws.
    const vk::MemoryAllocateInfo allocation(needs.size, types.front(), &flags);
    result.Memory = {GetDevice(), device.allocateMemoryUnique(allocation).release()};
    // Each buffer has its own memory, bound at 0, so an offset in the buffer is also the offset in
    // its memory. The mapped copies below rely on that.
    device.bindBufferMemory(result.Buffer.get(), result.Memory.get(), 0);
    // Size holds the bytes asked for, not the rounded length; ThreadedCopyDataFromBuffer compares
    // against it.
    result.Size = size;
    return result;
}

std::vector<ch_Buffer> VkPipelineBase::CreateBufferGroup(uint64_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags properties,
                                                         VkBufferCreateFlags createFlags, VkMemoryAllocateFlags allocateFlags,
                                                         uint64_t largest) const
{
    // The limit on storage buffer ranges is passed on only when the buffers get storage usage;
    // otherwise the value is 0.
    const uint64_t storageRange = (usage & VK_BUFFER_USAGE_STORAGE_BUFFER_BIT) ? GetPhysicalDeviceLimits().maxStorageBufferRange : 0;
    std::vector<ch_Buffer> group;
    // The buffers stand in the order of the pieces. If one creation throws, the vector releases
    // those made before it.
    for (uint64_t piece : GpuSelection::BufferGroupPieces(size, largest, GetVulkanParameters().MaxAllocationSize, storageRange))
        group.push_back(CreateBuffer(piece, usage, properties, createFlags, allocateFlags));
    return group;
}

ch_Image VkPipelineBase::CreateImage(uint32_t width, uint32_t height, VkFormat format, VkImageUsageFlags usage,
                                     VkMemoryPropertyFlags properties, VkImageAspectFlags aspect, int dimensions,
                                     VkImageTiling tiling, uint32_t mipLevels, VkSampleCountFlagBits samples) const
{
    ch_Image result;
    ImplCreateImage(width, height, format, usage, result.Image, dimensions, tiling, mipLevels, samples);
    ImplAllocateImageMemory(result.Image.get(), properties, result.Memory);
    // The memory has to be bound before the view is created, as Vulkan requires for a view of an
    // image.
    vk::Device(GetDevice()).bindImageMemory(result.Image.get(), result.Memory.get(), 0);
    // An aspect of 0 asks for no view and leaves result.View empty.
    if (aspect != 0)
        ImplCreateImageView(result.Image.get(), format, aspect, result.View, dimensions, mipLevels);
    return result;
}

void VkPipelineBase::ImplCreateImage(uint32_t width, uint32_t height, VkFormat format, VkImageUsageFlags usage,
                                     VkOwner<VkImage>& image, int dimensions, VkImageTiling tiling, uint32_t mipLevels,
                                     VkSampleCountFlagBits samples) const
{
    // Depth and array layer count are fixed at 1, so a 3D image made here is a single slice deep.
    // The image starts in the undefined layout, which the first barrier on it has to allow for.
    const vk::ImageCreateInfo info({}, ImageTypeOf(dimensions), static_cast<vk::Format>(format), vk::Extent3D(width, height, 1),
                                   mipLevels, 1, static_cast<vk::SampleCountFlagBits>(samples),
                                   static_cast<vk::ImageTiling>(tiling), static_cast<vk::ImageUsageFlags>(usage),
                                   vk::SharingMode::eExclusive, {}, vk::ImageLayout::eUndefined);
    image = {GetDevice(), vk::Device(GetDevice()).createImageUnique(info).release()};
}

void VkPipelineBase::ImplAllocateImageMemory(VkImage image, VkMemoryPropertyFlags properties, VkOwner<VkDeviceMemory>& memory) const
{
    vk::Device device(GetDevice());
    const vk::MemoryRequirements needs = device.getImageMemoryRequirements(image);
    const VkPhysicalDeviceMemoryProperties types = vk::PhysicalDevice(GetPhysicalDevice()).getMemoryProperties();
    // Goes through the types in order and returns on the first allocation that succeeds. Any
    // Vulkan error, not just full memory, leads on to the next type.
    for (uint32_t type : QualifyingMemoryTypes(types, needs.memoryTypeBits, properties)) {
        try {
            memory = {GetDevice(), device.allocateMemoryUnique(vk::MemoryAllocateInfo(needs.size, type)).release()};
            return;
        } catch (const vk::SystemError&) {
            // this type is full: the next qualifying one may still have room
        }
    }
    // Reached both when no type qualifies and when every qualifying one refused the allocation.
    throw std::runtime_error("Could not allocate a memory for an image!");
}

void VkPipelineBase::ImplCreateImageView(VkImage image, VkFormat format, VkImageAspectFlags aspect, VkOwner<VkImageView>& view,
                                         int dimensions, uint32_t mipLevels) const
{
    // Covers all mip levels from 0 but only the first layer. The empty component mapping leaves
    // the channels as they are.
    const vk::ImageViewCreateInfo info({}, image, ViewTypeOf(dimensions), static_cast<vk::Format>(format), {},
                                       vk::ImageSubresourceRange(static_cast<vk::ImageAspectFlags>(aspect), 0, mipLevels, 0, 1));
    view = {GetDevice(), vk::Device(GetDevice()).createImageViewUnique(info).release()};
}

VkOwner<VkSampler> VkPipelineBase::CreateSampler(VkSamplerMipmapMode mipmapMode, VkSamplerAddressMode addressMode,
                                                 uint32_t unnormalizedCoordinates) const
{
    const auto address = static_cast<vk::SamplerAddressMode>(addressMode);
    // The address mode applies to all three axes. Both LOD limits are 0, so only the base mip
    // level is sampled. With unnormalizedCoordinates set, Vulkan also demands the nearest mipmap
    // mode and clamping to edge or border, which the caller has to pass.
    const vk::SamplerCreateInfo info({}, vk::Filter::eLinear, vk::Filter::eLinear, static_cast<vk::SamplerMipmapMode>(mipmapMode),
                                     address, address, address, 0.0f, VK_FALSE, 1.0f, VK_FALSE, vk::CompareOp::eAlways, 0.0f,
                                     0.0f, vk::BorderColor::eFloatOpaqueBlack, unnormalizedCoordinates);
    return CreateSampler(static_cast<VkSamplerCreateInfo>(info));
}

VkOwner<VkSampler> VkPipelineBase::CreateSampler(VkSamplerCreateInfo info) const
{
    return {GetDevice(), vk::Device(GetDevice()).createSamplerUnique(vk::SamplerCreateInfo(info)).release()};
}

VkOwner<VkRenderPass> VkPipelineBase::CreateRenderPass(const std::vector<VkAttachmentDescription>& attachments,
                                                       const std::vector<VkSubpassDescription>& subpasses,
                                                       const std::vector<VkSubpassDependency>& dependencies) const
{
    vk::RenderPassCreateInfo info;
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    // The cast is possible because vulkan.hpp structures have the same layout as their C
    // counterparts. The vectors need to live only until the creation call; an empty one gives a
    // count of 0, and its pointer is then not read.
    info.pAttachments = reinterpret_cast<const vk::AttachmentDescription*>(attachments.data());
    info.subpassCount = static_cast<uint32_t>(subpasses.size());
    info.pSubpasses = reinterpret_cast<const vk::SubpassDescription*>(subpasses.data());
    info.dependencyCount = static_cast<uint32_t>(dependencies.size());
    info.pDependencies = reinterpret_cast<const vk::SubpassDependency*>(dependencies.data());
    return {GetDevice(), vk::Device(GetDevice()).createRenderPassUnique(info).release()};
}

VkOwner<VkFramebuffer> VkPipelineBase::CreateFramebuffer(const std::vector<VkImageView>& views, VkExtent2D extent, VkRenderPass pass) const
{
    // The views must stand in the order of the render pass's attachments and match them in number.
    // The framebuffer has one layer.
    const vk::FramebufferCreateInfo info({}, pass, static_cast<uint32_t>(views.size()),
                                         reinterpret_cast<const vk::ImageView*>(views.data()), extent.width, extent.height, 1);
    return {GetDevice(), vk::Device(GetDevice()).createFramebufferUnique(info).release()};
}

VkOwner<VkPipelineLayout> VkPipelineBase::CreatePipelineLayout(const std::vector<VkDescriptorSetLayout>& layouts,
                                                               const std::vector<VkPushConstantRange>& ranges) const
{
    // The position of a layout in the vector becomes its set number in the shaders.
    const vk::PipelineLayoutCreateInfo info({}, static_cast<uint32_t>(layouts.size()),
                                            reinterpret_cast<const vk::DescriptorSetLayout*>(layouts.data()),
                                            static_cast<uint32_t>(ranges.size()),
                                            reinterpret_cast<const vk::PushConstantRange*>(ranges.data()));
    return {GetDevice(), vk::Device(GetDevice()).createPipelineLayoutUnique(info).release()};
}

VkOwner<VkSemaphore> VkPipelineBase::CreateSemaphore(VkSemaphoreType type, uint64_t initialValue) const
{
    // Declared outside the branch because info.pNext may point to it until the semaphore is
    // created. For a binary semaphore it stays unlinked and initialValue has no effect.
    vk::SemaphoreTypeCreateInfo timeline(vk::SemaphoreType::eTimeline, initialValue);
    vk::SemaphoreCreateInfo info;
    if (type == VK_SEMAPHORE_TYPE_TIMELINE) {
        if (!IsVulkan12())
            throw std::runtime_error("Timeline semaphore used on a Vulkan device version that does not support it");
        info.pNext = &timeline;
    }
    return {GetDevice(), vk::Device(GetDevice()).createSemaphoreUnique(info).release()};
}

VkOwner<VkFence> VkPipelineBase::CreateFence(bool signaled) const
{
    // A fence that starts signaled lets the first wait pass although nothing has been submitted
    // with it yet.
    const vk::FenceCreateInfo info(signaled ? vk::FenceCreateFlagBits::eSignaled : vk::FenceCreateFlags());
    return {GetDevice(), vk::Device(GetDevice()).createFenceUnique(info).release()};
}

VkOwner<VkCommandPool> VkPipelineBase::CreateCommandPool(uint32_t family, VkCommandPoolCreateFlags flags) const
{
    const vk::CommandPoolCreateInfo info(static_cast<vk::CommandPoolCreateFlags>(flags), family);
    return {GetDevice(), vk::Device(GetDevice()).createCommandPoolUnique(info).release()};
}

std::vector<VkOwner<VkCommandBuffer>> VkPipelineBase::AllocateCommandBuffers(VkCommandPool pool, VkCommandBufferLevel level,
                                                                             uint32_t count) const
{
    // Vulkan does not accept an allocation of zero command buffers.
    if (count == 0)
        return {};
    const vk::CommandBufferAllocateInfo info(pool, static_cast<vk::CommandBufferLevel>(level), count);
    std::vector<vk::UniqueCommandBuffer> made = vk::Device(GetDevice()).allocateCommandBuffersUnique(info);
    std::vector<VkOwner<VkCommandBuffer>> buffers;
    // The pool handle travels with each buffer, because VkRelease needs it to free the buffer. The
    // pool must therefore outlive the returned owners.
    for (vk::UniqueCommandBuffer& buffer : made)
        buffers.emplace_back(GetDevice(), buffer.release(), reinterpret_cast<uint64_t>(pool));
    return buffers;
}

VkOwner<VkQueryPool> VkPipelineBase::CreateQueryPool(VkQueryType type, uint32_t count, VkQueryPipelineStatisticFlags statistics)
{
    // statistics counts only for pipeline statistics queries; Vulkan ignores it for other types.
    const vk::QueryPoolCreateInfo info({}, static_cast<vk::QueryType>(type), count,
                                       static_cast<vk::QueryPipelineStatisticFlags>(statistics));
    return {GetDevice(), vk::Device(GetDevice()).createQueryPoolUnique(info).release()};
}

void VkPipelineBase::SignalSemaphore(const VkSemaphore* semaphore, uint64_t value)
{
    // Works on timeline semaphores only, and value must be greater than the current counter.
    vk::Device(GetDevice()).signalSemaphore(vk::SemaphoreSignalInfo(*semaphore, value));
}

VkResult VkPipelineBase::WaitSemaphore(const VkSemaphore* semaphore, uint64_t value)
{
    const vk::Semaphore handle(*semaphore);
    const vk::SemaphoreWaitInfo info({}, 1, &handle, &value);
    // Blocks until the counter reaches at least value, with no practical time limit. Errors such
    // as a lost device arrive as exceptions, not as the returned code.
    return static_cast<VkResult>(vk::Device(GetDevice()).waitSemaphores(info, UINT64_MAX));
}

uint64_t VkPipelineBase::GetSemaphore(const VkSemaphore* semaphore)
{
    return vk::Device(GetDevice()).getSemaphoreCounterValue(*semaphore);
}

// ---- one-time submissions ------------------------------------------------

void VkPipelineBase::SubmitOnce(const QueueParameters& queue, const std::function<void(VkCommandBuffer)>& record) const
{
    vk::Device device(GetDevice());
    // A pool for each call means that threads submitting at the same time share none, which Vulkan
    // would not allow without locking. If record throws, nothing is submitted, and the buffers are
    // released before the pool because they were declared after it.
    VkOwner<VkCommandPool> pool = CreateCommandPool(queue.Family, VK_COMMAND_POOL_CREATE_TRANSIENT_BIT);
    std::vector<VkOwner<VkCommandBuffer>> buffers = AllocateCommandBuffers(pool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1);
    vk::CommandBuffer commands(buffers.front().get());
    commands.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
    record(commands);
    commands.end();
    VkOwner<VkFence> fence = CreateFence(false);
    const vk::SubmitInfo submit(0, nullptr, nullptr, 1, &commands);
    {
        // Vulkan wants access to a queue serialized, so the lock covers the submit. It ends before
        // the wait, so other threads can submit while the GPU works on this.
        std::unique_lock<std::mutex> lock = LockQueues();
        vk::Queue(queue.Queue).submit(submit, fence.get());
    }
    const vk::Fence waitFor(fence.get());
    // Returning only after the GPU has finished is what lets the callers below destroy their
    // staging buffers, or read from them, right after SubmitOnce.
    if (device.waitForFences(1, &waitFor, VK_TRUE, UINT64_MAX) == vk::Result::eTimeout)
        throw std::runtime_error("Waiting for a fence takes too long!");
    buffers.clear(); // before the pool that owns them
}

void VkPipelineBase::InsertImageMemoryBarrier(VkCommandBuffer commands, VkImage image, VkImageSubresourceRange range,
                                              VkImageLayout oldLayout, VkAccessFlags srcAccess, VkPipelineStageFlags srcStages,
                                              VkImageLayout newLayout, VkAccessFlags dstAccess, VkPipelineStageFlags dstStages) const
{
    // The ignored queue family indices mean that the barrier changes layout and access but does
    // not hand the image over to another queue family.
    const vk::ImageMemoryBarrier barrier(static_cast<vk::AccessFlags>(srcAccess), static_cast<vk::AccessFlags>(dstAccess),
                                         static_cast<vk::ImageLayout>(oldLayout), static_cast<vk::ImageLayout>(newLayout),
                                         VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED, image, range);
    vk::CommandBuffer(commands).pipelineBarrier(static_cast<vk::PipelineStageFlags>(srcStages),
                                                static_cast<vk::PipelineStageFlags>(dstStages), {}, {}, {}, barrier);
}

void VkPipelineBase::SetImageMemoryBarrier(VkImage image, VkImageSubresourceRange range, VkImageLayout oldLayout,
                                           VkAccessFlags srcAccess, VkPipelineStageFlags srcStages, VkImageLayout newLayout,
                                           VkAccessFlags dstAccess, VkPipelineStageFlags dstStages) const
{
    // Goes through the graphics queue and blocks until the barrier has executed. Capturing by
    // reference is fine because SubmitOnce calls the lambda before it returns.
    SubmitOnce(GetGraphicsQueue(), [&](VkCommandBuffer commands) {
        InsertImageMemoryBarrier(commands, image, range, oldLayout, srcAccess, srcStages, newLayout, dstAccess, dstStages);
    });
}

void VkPipelineBase::CopyDataToImage(uint64_t count, const void* source, VkImage image, uint32_t width, uint32_t height,
                                     VkImageSubresourceRange range, VkImageLayout oldLayout, VkAccessFlags srcAccess,
                                     VkPipelineStageFlags srcStages, VkImageLayout newLayout, VkAccessFlags dstAccess,
                                     VkPipelineStageFlags dstStages) const
{
    // The copy runs inside the callback, straight into the staging memory. source must hold count
    // bytes; with a count of 0 the callback is not called and source is not read.
    WriteDataToImage(
        count, [&](void* staging) { std::memcpy(staging, source, count); }, image, width, height, range, oldLayout,
        srcAccess, srcStages, newLayout, dstAccess, dstStages);
}

void VkPipelineBase::WriteDataToImage(uint64_t count, const std::function<void(void* staging)>& write, VkImage image,
                                      uint32_t width, uint32_t height, VkImageSubresourceRange range,
                                      VkImageLayout oldLayout, VkAccessFlags srcAccess, VkPipelineStageFlags srcStages,
                                      VkImageLayout newLayout, VkAccessFlags dstAccess, VkPipelineStageFlags dstStages) const
{
    if (count == 0)
        return; // Vulkan has no empty buffers or mappings: nothing to move
    // The memory is asked to be host-visible but not coherent, so what write puts there reaches
    // the GPU reliably only through the flush below.
    const ch_Buffer staging = CreateBuffer(count, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    {
        Mapping map(GetDevice(), staging.Memory.get(), 0, GpuSelection::RoundUpToAtom(count, AtomSize()));
        write(map.Data());
        // Has to happen inside this block, while the memory is still mapped.
        vk::Device(GetDevice()).flushMappedMemoryRanges(vk::MappedMemoryRange(staging.Memory.get(), 0, VK_WHOLE_SIZE));
    }
    SubmitOnce(GetGraphicsQueue(), [&](VkCommandBuffer commands) {
        // The copy needs the image in the transfer layout, so one barrier leads into it and
        // another out to newLayout. An oldLayout of UNDEFINED lets the driver discard the previous
        // contents.
        InsertImageMemoryBarrier(commands, image, range, oldLayout, srcAccess, srcStages, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                 VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        // The zero row length and image height mean tightly packed rows. Only the base mip level
        // is filled, though the barriers cover the whole range. One 256 x 256 layer at 4 bytes per
        // texel reads 262144 bytes, so count must be at least that for each layer.
        const vk::BufferImageCopy region(
            0, 0, 0, vk::ImageSubresourceLayers(static_cast<vk::ImageAspectFlags>(range.aspectMask), range.baseMipLevel,
                                                range.baseArrayLayer, range.layerCount),
            vk::Offset3D(0, 0, 0), vk::Extent3D(width, height, 1));
        vk::CommandBuffer(commands).copyBufferToImage(staging.Buffer.get(), image, vk::ImageLayout::eTransferDstOptimal, region);
        InsertImageMemoryBarrier(commands, image, range, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                                 VK_PIPELINE_STAGE_TRANSFER_BIT, newLayout, dstAccess, dstStages);
    });
}

void VkPipelineBase::CopyDataToBuffer(QueueParameters queue, uint64_t count, const void* source, VkBuffer destination,
                                      uint64_t offset) const
{
    if (count == 0)
        return;
    const ch_Buffer staging = CreateBuffer(count, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    {
        Mapping map(GetDevice(), staging.Memory.get(), 0, GpuSelection::RoundUpToAtom(count, AtomSize()));
        std::memcpy(map.Data(), source, count);
        vk::Device(GetDevice()).flushMappedMemoryRanges(vk::MappedMemoryRange(staging.Memory.get(), 0, VK_WHOLE_SIZE));
    }
    // The staging buffer is released when this function returns, which is possible because
    // SubmitOnce waits for the copy. The destination needs transfer-destination usage and room for
    // offset + count bytes.
    SubmitOnce(queue, [&](VkCommandBuffer commands) {
        vk::CommandBuffer(commands).copyBuffer(staging.Buffer.get(), destination, vk::BufferCopy(0, offset, count));
    });
}

void VkPipelineBase::CopyStagingBufferToDevice(QueueParameters queue, std::vector<ch_StagingBuffer*> staging,
                                               std::vector<ch_Buffer*> destinations) const
{
    // Checked before anything is recorded. Surplus destinations are allowed and left untouched.
    if (destinations.size() < staging.size())
        throw std::invalid_argument("CopyStagingBufferToDevice needs a destination for every staging buffer");
    SubmitOnce(queue, [&](VkCommandBuffer commands) {
        // All copies go into one submission, each from the start of a staging buffer to the start
        // of its destination. Each Size must be above 0, since Vulkan accepts no empty copy
        // region, and must fit the destination.
        for (size_t i = 0; i < staging.size(); ++i)
            vk::CommandBuffer(commands).copyBuffer(staging[i]->Buffer.get(), destinations[i]->Buffer.get(),
                                                   vk::BufferCopy(0, 0, staging[i]->Size));
    });
}

void VkPipelineBase::CopyDataFromBuffer(QueueParameters queue, uint64_t count, void* destination, VkBuffer source, uint64_t offset) const
{
    if (count == 0)
        return;
    // Coherent memory, so the read at the end needs no invalidate call.
    const ch_Buffer staging = CreateBuffer(count, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    SubmitOnce(queue, [&](VkCommandBuffer commands) {
        vk::CommandBuffer(commands).copyBuffer(source, staging.Buffer.get(), vk::BufferCopy(offset, 0, count));
    });
    // Mapped only after SubmitOnce has returned, when the GPU has finished writing the staging
    // buffer.
    Mapping map(GetDevice(), staging.Memory.get(), 0, VK_WHOLE_SIZE);
    std::memcpy(destination, map.Data(), count);
}

// ---- mapped copies ---------------------------------------------------------

void VkPipelineBase::DirectCopyDataToBuffer(uint64_t count, const void* source, const ch_Buffer& buffer, uint64_t offset) const
{
    // One thread makes RunSplit do the copy on the calling thread, without the pool.
    ThreadedCopyDataToBuffer(count, source, buffer, offset, 1);
}

void VkPipelineBase::ThreadedCopyDataToBuffer(uint64_t count, const void* source, const ch_Buffer& buffer, uint64_t offset,
                                              int threads) const
{
    if (count == 0)
        return;
    // Rounded because the flush size has to be a multiple of the atom. The offset is passed on
    // unchanged, so the caller must give a multiple of the atom. The buffer's memory has to be
    // host-visible and not mapped elsewhere.
    const uint64_t rounded = GpuSelection::RoundUpToAtom(count, AtomSize());
    Mapping map(GetDevice(), buffer.Memory.get(), offset, rounded);
    const char* from = static_cast<const char*>(source);
    char* to = map.Data();
    RunSplit(count, threads, [=](uint64_t start, uint64_t length) { std::memcpy(to + start, from + start, length); });
    // Comes after RunSplit, which returns only when all pieces are written; an earlier flush could
    // miss bytes still being copied.
    vk::Device(GetDevice()).flushMappedMemoryRanges(vk::MappedMemoryRange(buffer.Memory.get(), offset, rounded));
}

void VkPipelineBase::ThreadedCopyDataFromBuffer(uint64_t count, void* destination, const ch_Buffer& buffer, uint64_t offset,
                                                int threads) const
{
    if (count == 0)
        return;
    uint64_t size = GpuSelection::RoundUpToAtom(count, AtomSize());
    // Size is the unrounded request, so the rounded range can run past it: 100 bytes from a buffer
    // of Size 100 with an atom of 64 give 128. The range then extends to the end of the memory,
    // which Vulkan accepts without a multiple of the atom.
    if (offset + size > buffer.Size)
        size = VK_WHOLE_SIZE;
    Mapping map(GetDevice(), buffer.Memory.get(), offset, size);
    // Must come before the first read, or the CPU could see stale cached bytes in memory that is
    // not coherent. Uploads do the reverse and flush after writing.
    vk::Device(GetDevice()).invalidateMappedMemoryRanges(vk::MappedMemoryRange(buffer.Memory.get(), offset, size));
    const char* from = map.Data();
    char* to = static_cast<char*>(destination);
    RunSplit(count, threads, [=](uint64_t start, uint64_t length) { std::memcpy(to + start, from + start, length); });
}

void VkPipelineBase::ThreadedCopyDoubleDataToFloatBuffer(uint64_t count, const double* source, const ch_Buffer& buffer,
                                                         uint64_t offset, int threads) const
{
    // count is the size in bytes of the floats written, not of the source. A count of 4096 writes
    // 1024 floats and reads 1024 doubles, which take 8192 bytes. Counts from 1 to 3 hold no whole
    // float and do nothing.
    if (count / 4 == 0)
        return;
    const uint64_t floats = count / 4;
    const uint64_t rounded = GpuSelection::RoundUpToAtom(count, AtomSize());
    Mapping map(GetDevice(), buffer.Memory.get(), offset, rounded);
    float* to = reinterpret_cast<float*>(map.Data());
    // Splitting pays only with at least 100 floats per job.
    const int jobs = threads > 1 && floats / static_cast<uint64_t>(threads) > 99 ? threads : 1;
    // start and length count floats here, not bytes, so the same index fits both the float and the
    // double pointer.
    RunSplit(floats, jobs, [=](uint64_t start, uint64_t length) { CopyConvertDoubleToFloat(to + start, source + start, length); });
    vk::Device(GetDevice()).flushMappedMemoryRanges(vk::MappedMemoryRange(buffer.Memory.get(), offset, rounded));
}

} // namespace AppCore
