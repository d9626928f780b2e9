// Buffers, images, synchronisation objects, copies and descriptor sets made on
// the machine's real device (lavapipe here).
#include "GpuTestDevice.h"
#include "core/system/ch_ThreadPool.h"
#include "gpu/device/ch_DescriptorSet.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <vulkan/vulkan.hpp>

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <utility>

using namespace AppCore;
using tarvo::test::GpuTestDevice;

namespace {

// Host-coherent memory makes mapped writes visible to the device without an explicit flush, which
// the tests that write through a mapping rely on.
constexpr VkMemoryPropertyFlags kHost = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags kDevice = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
// Both directions are needed: uploads use a buffer as the copy destination, and ReadBack then uses
// the same buffer as the copy source.
constexpr VkBufferUsageFlags kTransfer = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;

// Byte i is (i * 31 + seed) mod 256, so seed 7 gives 7, 38, 69 and so on. As 31 is odd, 256
// consecutive bytes are all different, which makes a copy that lands at a slightly wrong offset
// visible. Two seeds that differ modulo 256 give buffers that differ at every byte, so swapped
// buffers show up too.
std::vector<unsigned char> Pattern(size_t n, unsigned seed)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 31 + seed) & 0xFF);
    return bytes;
}

// Gives each test a started device, a borrowed pointer to its pipeline base, and a four-thread
// pool registered through SetTPOOL for the threaded copies. Tests write through one path and
// usually check through ReadBack, which goes over the graphics queue, so the writing path is not
// used to confirm itself.
class DeviceResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVO_START_GPU(gpu);
        // This is a borrowed pointer: gpu.base keeps ownership, and the pointer dangles once a
        // test resets gpu.base.
        base = gpu.base.get();
        pool = std::make_unique<ch_ThreadPool>(4);
        SetTPOOL(pool.get());
    }
    // GoogleTest calls this even when SetUp failed or skipped, so the pool may still be null here,
    // and resetting a null unique_ptr does nothing.
    void TearDown() override
    {
        // The registered pointer is cleared before the pool is destroyed. In the other order it
        // would for a moment refer to a dead pool.
        SetTPOOL(nullptr);
        pool.reset();
    }
    // What the GPU sees in a buffer, read back through a transfer.
    std::vector<unsigned char> ReadBack(VkBuffer buffer, uint64_t count, uint64_t offset = 0)
    {
        // The filler is non-zero so that bytes the copy did not reach stand out, even when the
        // expected data contains zeros.
        std::vector<unsigned char> out(count, 0xEE);
        base->CopyDataFromBuffer(base->GetGraphicsQueue(), count, out.data(), buffer, offset);
        return out;
    }

    GpuTestDevice gpu;
    VkPipelineBase* base = nullptr;
    std::unique_ptr<ch_ThreadPool> pool;
};

} // namespace

TEST_F(DeviceResources, BufferKeepsTheAskedSizeAndRoundsTheAllocation)
{
    // One byte is the smallest legal request. The record must still report 1, while the memory
    // requirement must cover a whole atom: with an atom of 64, RoundUpToAtom(1, 64) is 64.
    const ch_Buffer buffer = base->CreateBuffer(1, kTransfer, kHost);
    EXPECT_EQ(buffer.Size, 1u);
    ASSERT_TRUE(buffer.Buffer);
    ASSERT_TRUE(buffer.Memory);
    const uint64_t atom = base->GetPhysicalDeviceLimits().nonCoherentAtomSize;
    const vk::MemoryRequirements needs = vk::Device(base->GetDevice()).getBufferMemoryRequirements(buffer.Buffer.get());
    EXPECT_GE(needs.size, GpuSelection::RoundUpToAtom(1, atom));
}

TEST_F(DeviceResources, AResetOrMovedBufferLeavesAnEmptyRecord)
{
    // The two sizes differ so that Size alone tells which buffer the record holds after the move.
    ch_Buffer kept = base->CreateBuffer(64, kTransfer, kHost);
    ch_Buffer other = base->CreateBuffer(32, kTransfer, kHost);
    // The raw handle is noted before the move, because afterwards the source record is empty and
    // could no longer supply it.
    const VkBuffer otherHandle = other.Buffer.get();
    // Moving over a buffer that holds one destroys the old and takes the new.
    kept = std::move(other);
    EXPECT_EQ(kept.Buffer.get(), otherHandle);
    EXPECT_EQ(kept.Size, 32u);
    // Reading the moved-from record is deliberate. Had it kept its handles, both records would
    // destroy the same buffer and memory.
    EXPECT_FALSE(other.Buffer);
    EXPECT_FALSE(other.Memory);

    kept.Reset();
    EXPECT_FALSE(kept.Buffer);
    EXPECT_FALSE(kept.Memory);
    EXPECT_EQ(kept.Size, 0u);
    // A second reset finds nothing to release, and the record can be refilled.
    kept.Reset();
    kept = base->CreateBuffer(16, kTransfer, kHost);
    EXPECT_TRUE(kept.Buffer);
    EXPECT_EQ(kept.Size, 16u);
}

TEST_F(DeviceResources, NoFittingMemoryTypeIsAnError)
{
    try {
        // Vulkan does not allow a memory type to be both protected and host-visible, so this
        // request cannot be met on a conforming device, whatever its memory types are.
        base->CreateBuffer(64, kTransfer, kHost | VK_MEMORY_PROPERTY_PROTECTED_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT);
        ADD_FAILURE() << "no memory type is protected, lazy and host-visible";
    } catch (const std::runtime_error& e) {
        // The text is compared in full, and an exception of another type is not caught here, so it
        // fails the test as well.
        EXPECT_STREQ(e.what(), "Could not allocate a memory for a buffer!");
    }
}

TEST_F(DeviceResources, QualifyingMemoryTypesNeedEveryRequestedBit)
{
    // The table is made up, so the expected indexes do not depend on the machine.
    // Zero-initialising it leaves the entries past memoryTypeCount without flags.
    VkPhysicalDeviceMemoryProperties memory{};
    memory.memoryTypeCount = 4;
    memory.memoryTypes[0].propertyFlags = kDevice;
    memory.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    memory.memoryTypes[2].propertyFlags = kHost;
    memory.memoryTypes[3].propertyFlags = kHost | VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    // The mask has one bit per memory type, and 0xF admits all four. Types 1, 2 and 3 carry the
    // host-visible bit, and the result keeps their ascending order.
    EXPECT_EQ(VkPipelineBase::QualifyingMemoryTypes(memory, 0xF, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT),
              (std::vector<uint32_t>{1, 2, 3}));
    // 0xB is binary 1011, so type 2 is ruled out by the mask although its flags fit. Type 1 lacks
    // the coherent bit, and type 3 qualifies because extra flags do no harm.
    EXPECT_EQ(VkPipelineBase::QualifyingMemoryTypes(memory, 0xB, kHost), (std::vector<uint32_t>{3}));
    // No match gives an empty list here rather than an exception; the exception belongs to
    // CreateBuffer.
    EXPECT_EQ(VkPipelineBase::QualifyingMemoryTypes(memory, 0xF, VK_MEMORY_PROPERTY_PROTECTED_BIT), std::vector<uint32_t>{});
}

TEST_F(DeviceResources, BufferGroupSplitsIntoPieces)
{
    // The group is taken by reference from a temporary, so its buffers live until the end of the
    // calling statement and are then released. Only the sizes are kept.
    const auto sizes = [](const std::vector<ch_Buffer>& group) {
        std::vector<uint64_t> s;
        for (const ch_Buffer& b : group)
            s.push_back(b.Size);
        return s;
    };
    // The last argument limits the piece size, so 10 bytes with a limit of 4 become 4, 4 and a
    // remainder of 2.
    EXPECT_EQ(sizes(base->CreateBufferGroup(10, kTransfer, kHost, 0, 0, 4)), (std::vector<uint64_t>{4, 4, 2}));
    // An exact multiple must not leave an empty piece at the end, since a buffer of size zero is
    // refused.
    EXPECT_EQ(sizes(base->CreateBufferGroup(8, kTransfer, kHost, 0, 0, 4)), (std::vector<uint64_t>{4, 4}));
    // A group of size zero is an empty list, whereas CreateBuffer throws for the same size.
    EXPECT_TRUE(base->CreateBufferGroup(0, kTransfer, kHost, 0, 0, 4).empty());
}

TEST_F(DeviceResources, StagedCopiesReachTheGpuAndComeBack)
{
    // The target is requested in device-local memory and is larger than the data, so the copy has
    // to respect its offset of 100.
    const ch_Buffer target = base->CreateBuffer(4096, kTransfer, kDevice);
    const auto data = Pattern(1000, 7);
    // The upload runs on the graphics queue and then on the compute queue, while ReadBack uses the
    // graphics queue in both rounds.
    for (const QueueParameters& queue : {base->GetGraphicsQueue(), base->GetComputeQueue()}) {
        base->CopyDataToBuffer(queue, data.size(), data.data(), target.Buffer.get(), 100);
        EXPECT_EQ(ReadBack(target.Buffer.get(), data.size(), 100), data);
    }
    // Four bytes at an offset: exactly those four.
    uint32_t word = 0;
    // The source offset is 108, which is index 8 of the pattern because the pattern starts at byte
    // 100.
    base->CopyDataFromBuffer(base->GetComputeQueue(), 4, &word, target.Buffer.get(), 100 + 8);
    // The bytes are joined with the lowest address as the lowest byte, as on a little-endian host.
    // Here they are 255, 30, 61 and 92, so the word is 0x5C3D1EFF. The cast on the last byte keeps
    // a value of 128 or more from being shifted into the sign bit of an int.
    EXPECT_EQ(word, data[8] | data[9] << 8 | data[10] << 16 | static_cast<uint32_t>(data[11]) << 24);
}

TEST_F(DeviceResources, StagedCopiesFromManyThreadsShareTheQueueSafely)
{
    // The threads submit to one compute queue and take no lock themselves. Vulkan requires
    // submissions to a queue to be externally synchronised, so the copy call has to do that.
    constexpr int kThreads = 4;
    std::vector<ch_Buffer> targets;
    for (int i = 0; i < kThreads; ++i)
        targets.push_back(base->CreateBuffer(512, kTransfer, kDevice));
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable changes while the threads run. The
    // target list is complete before the first thread starts, so it cannot reallocate under them.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Each buffer has its own seed, so data that ends up in another thread's buffer is
            // noticed.
            const auto data = Pattern(512, i);
            for (int round = 0; round < 5; ++round)
                base->CopyDataToBuffer(base->GetComputeQueue(), data.size(), data.data(), targets[i].Buffer.get(), 0);
        });
    // All threads must have finished before the buffers are read, and joining first also keeps the
    // assertions on the main thread.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(ReadBack(targets[i].Buffer.get(), 512), Pattern(512, i)) << "buffer " << i;
}

TEST_F(DeviceResources, ThreadedCopiesFillAndDrainMappedBuffers)
{
    // The cases cover a count that does not divide evenly (10 bytes over 3 threads), fewer bytes
    // than threads, a large copy, a single thread and a thread count of zero.
    const struct {
        uint64_t count;
        int threads;
    } cases[] = {{10, 3}, {1, 2}, {100000, 4}, {777, 1}, {777, 0}};
    for (const auto& c : cases) {
        const ch_Buffer buffer = base->CreateBuffer(c.count, kTransfer, kHost);
        const auto data = Pattern(c.count, static_cast<unsigned>(c.count));
        // The fill is checked through a GPU transfer before the threaded read is tried. Otherwise
        // two matching mistakes in the write and read paths could cancel out.
        base->ThreadedCopyDataToBuffer(c.count, data.data(), buffer, 0, c.threads);
        EXPECT_EQ(ReadBack(buffer.Buffer.get(), c.count), data) << c.count << "/" << c.threads;
        std::vector<unsigned char> back(c.count, 0);
        base->ThreadedCopyDataFromBuffer(c.count, back.data(), buffer, 0, c.threads);
        EXPECT_EQ(back, data) << c.count << "/" << c.threads;
    }
    const ch_Buffer direct = base->CreateBuffer(300, kTransfer, kHost);
    const auto data = Pattern(300, 3);
    base->DirectCopyDataToBuffer(data.size(), data.data(), direct, 0);
    EXPECT_EQ(ReadBack(direct.Buffer.get(), 300), data);
}

TEST_F(DeviceResources, DoublesAreWrittenAsFloats)
{
    // Counts are destination bytes: 1596 is 399 floats, 1600 is 400, 1603 is 400 with three bytes
    // left over, and 8 is two.
    for (uint64_t count : {1596u, 1600u, 1603u, 8u}) {
        const uint64_t floats = count / 4;
        std::vector<double> source(floats + 3);
        // Most multiples of 0.1 have no exact binary form, so the values really are rounded when
        // narrowed. The expected side uses the same double-to-float conversion, which is why an
        // exact comparison works.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = 0.1 * static_cast<double>(i) - 7.0;
        const ch_Buffer buffer = base->CreateBuffer(count, kTransfer, kHost);
        std::vector<float> before(floats + 1, 123.0f); // the float after the last must stay untouched
        // The prefill is cut to the buffer's size. For 1603 bytes the vector holds 401 floats, or
        // 1604 bytes, so 1603 are copied.
        base->ThreadedCopyDataToBuffer(before.size() * 4 <= count ? before.size() * 4 : count, before.data(), buffer, 0, 1);
        // The count passed is the size of the floats in bytes, not of the doubles: 1600 means 400
        // doubles are read, which occupy 3200 bytes in the source.
        base->ThreadedCopyDoubleDataToFloatBuffer(count, source.data(), buffer, 0, 4);
        std::vector<float> back(floats);
        // Only whole floats are read back, so the three odd bytes of the 1603 case stay out of the
        // comparison.
        base->ThreadedCopyDataFromBuffer(floats * 4, back.data(), buffer, 0, 1);
        for (uint64_t i = 0; i < floats; ++i)
            ASSERT_EQ(back[i], static_cast<float>(source[i])) << count << " at " << i;
    }
}

TEST_F(DeviceResources, StagingBuffersAreCopiedInOneSubmission)
{
    // The vector has its final size from the start, so pointers to its elements stay valid.
    std::vector<ch_StagingBuffer> staging(2);
    std::vector<ch_Buffer> targets;
    std::vector<ch_StagingBuffer*> from;
    std::vector<ch_Buffer*> to;
    for (int i = 0; i < 2; ++i) {
        // The sizes are 64 and 96 bytes, so each pair needs its own copy length.
        ch_Buffer made = base->CreateBuffer(64 + 32 * i, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kHost);
        // Ownership of the handles passes to the staging record. Size is a plain number and can
        // still be read from the source record afterwards.
        staging[i].Buffer = std::move(made.Buffer);
        staging[i].Memory = std::move(made.Memory);
        staging[i].Size = made.Size;
        // The mapping covers the whole allocation, which may be larger than Size. The memory is
        // coherent, so the bytes written below need no flush before the submission.
        staging[i].Mapped = vk::Device(base->GetDevice()).mapMemory(staging[i].Memory.get(), 0, VK_WHOLE_SIZE);
        const auto data = Pattern(staging[i].Size, 40 + i);
        std::memcpy(staging[i].Mapped, data.data(), data.size());
        targets.push_back(base->CreateBuffer(256, kTransfer, kDevice));
    }
    // Pointers to the targets are collected in a second loop because push_back in the first may
    // move the elements.
    for (int i = 0; i < 2; ++i) {
        from.push_back(&staging[i]);
        to.push_back(&targets[i]);
    }
    base->CopyStagingBufferToDevice(base->GetGraphicsQueue(), from, to);
    for (int i = 0; i < 2; ++i) {
        // The targets are 256 bytes, larger than either source, so just the first Size bytes are
        // compared.
        EXPECT_EQ(ReadBack(targets[i].Buffer.get(), staging[i].Size), Pattern(staging[i].Size, 40 + i));
        vk::Device(base->GetDevice()).unmapMemory(staging[i].Memory.get());
    }
    base->CopyStagingBufferToDevice(base->GetGraphicsQueue(), {}, {}); // an empty submission still completes
}

TEST_F(DeviceResources, ImagesWithAndWithoutViews)
{
    // A non-zero aspect asks for a view along with the image and its memory. The sampler stays
    // empty until the caller fills it in.
    ch_Image image = base->CreateImage(4, 4, VK_FORMAT_R8G8B8A8_UNORM,
                                       VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                       kDevice, VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_TRUE(image.Image && image.Memory && image.View);
    EXPECT_FALSE(image.Sampler);
    image.Sampler = base->CreateSampler(VK_SAMPLER_MIPMAP_MODE_LINEAR, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, VK_FALSE);
    EXPECT_TRUE(image.Sampler);

    // Upload pixels, then read them back through a buffer to see they landed in the base level.
    const auto pixels = Pattern(64, 9);
    // The range is one mip level and one array layer, both starting at 0.
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // Starting from the undefined layout lets the driver discard the old contents, which is fine
    // because all 4 by 4 pixels, 64 bytes, are replaced. The image is left in the transfer-source
    // layout with transfer-read access, so the copy recorded below needs no barrier of its own.
    base->CopyDataToImage(pixels.size(), pixels.data(), image.Image.get(), 4, 4, range, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                          VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT,
                          VK_PIPELINE_STAGE_TRANSFER_BIT);
    const ch_Buffer out = base->CreateBuffer(64, kTransfer, kHost);
    {
        // The pool is declared before its command buffers and so outlives them, as Vulkan
        // requires.
        VkOwner<VkCommandPool> commandPool = base->CreateCommandPool(base->GetGraphicsQueue().Family, 0);
        auto buffers = base->AllocateCommandBuffers(commandPool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1);
        vk::CommandBuffer cmd(buffers[0].get());
        cmd.begin(vk::CommandBufferBeginInfo());
        // Row length and image height of zero mean tightly packed rows, so the 16 pixels fill the
        // 64-byte buffer exactly.
        cmd.copyImageToBuffer(image.Image.get(), vk::ImageLayout::eTransferSrcOptimal, out.Buffer.get(),
                              vk::BufferImageCopy(0, 0, 0, {vk::ImageAspectFlagBits::eColor, 0, 0, 1}, {0, 0, 0}, {4, 4, 1}));
        cmd.end();
        VkOwner<VkFence> fence = base->CreateFence(false);
        {
            // Direct submissions must hold the queue lock too, as a queue may not be used by two
            // threads at once. The inner scope releases it before the wait, so other submitters
            // are not held up.
            auto lock = base->LockQueues();
            vk::Queue(base->GetGraphicsQueue().Queue).submit(vk::SubmitInfo(0, nullptr, nullptr, 1, &cmd), fence.get());
        }
        const vk::Fence f(fence.get());
        // A command buffer may not be freed while the GPU is still executing it, so the wait comes
        // before the clear.
        EXPECT_EQ(vk::Device(base->GetDevice()).waitForFences(1, &f, VK_TRUE, UINT64_MAX), vk::Result::eSuccess);
        buffers.clear();
    }
    std::vector<unsigned char> back(64);
    base->ThreadedCopyDataFromBuffer(64, back.data(), out, 0, 1);
    EXPECT_EQ(back, pixels);

    // An aspect of 0 means no view is wanted; the image itself is still created.
    const ch_Image noView = base->CreateImage(8, 8, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_SAMPLED_BIT, kDevice, 0, 2,
                                              VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_TRUE(noView.Image);
    EXPECT_FALSE(noView.View);
    // This call differs from the one above just in passing 4 instead of 2 after the aspect, and
    // that value must be refused.
    EXPECT_THROW(base->CreateImage(8, 8, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_SAMPLED_BIT, kDevice, 0, 4,
                                   VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT),
                 std::invalid_argument);
}

TEST_F(DeviceResources, SemaphoresAndFences)
{
    VkOwner<VkSemaphore> timeline = base->CreateSemaphore(VK_SEMAPHORE_TYPE_TIMELINE, 2);
    const VkSemaphore handle = timeline.get();
    EXPECT_EQ(base->GetSemaphore(&handle), 2u);
    // A timeline semaphore can only move forward, so the signalled value must be above the current
    // 2.
    base->SignalSemaphore(&handle, 5);
    EXPECT_EQ(base->GetSemaphore(&handle), 5u);
    // The counter has already reached 5, so this wait has nothing left to wait for.
    EXPECT_EQ(base->WaitSemaphore(&handle, 5), VK_SUCCESS);
    EXPECT_TRUE(base->CreateSemaphore(VK_SEMAPHORE_TYPE_BINARY, 0));

    // The fence starts out signalled, which is why a wait with a timeout of 0 succeeds. An
    // unsignalled one would return a timeout.
    VkOwner<VkFence> fence = base->CreateFence(true);
    const vk::Fence f(fence.get());
    EXPECT_EQ(vk::Device(base->GetDevice()).waitForFences(1, &f, VK_TRUE, 0), vk::Result::eSuccess);
    EXPECT_TRUE(base->CreateQueryPool(VK_QUERY_TYPE_TIMESTAMP, 4, 0));
    // Asking for zero command buffers must give an empty list. The temporary pool lives until the
    // end of the statement.
    EXPECT_EQ(base->AllocateCommandBuffers(base->CreateCommandPool(0, 0).get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 0).size(), 0u);
}

TEST_F(DeviceResources, TimelineSemaphoreNeedsVulkan12)
{
    // Exposes Params so that the test can set the version flag directly. This object is not
    // started, so the version check has to come before any use of a device.
    struct Old : VkPipelineBase {
        using VkPipelineBase::Params;
        using VkPipelineBase::VkPipelineBase;
    };
    bool flag = false;
    Old old(flag);
    old.Params.Vulkan12 = false;
    try {
        old.CreateSemaphore(VK_SEMAPHORE_TYPE_TIMELINE, 0);
        ADD_FAILURE() << "timeline semaphores need 1.2";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Timeline semaphore used on a Vulkan device version that does not support it");
    }
}

TEST_F(DeviceResources, ShaderModulesRefuseMissingAndMalformedFiles)
{
    const auto dir = tarvo::test::ScratchDir("spv");
    const std::string missing = (dir / "missing.spv").string();
    // The capture starts before the two calls because their messages are part of what is tested.
    tarvo::test::StdoutCapture out;
    EXPECT_FALSE(base->CreateShaderModule(missing.c_str()));
    // A SPIR-V module is a sequence of 32-bit words, so a file of five bytes cannot be one.
    const std::string odd = tarvo::test::WriteFile(dir / "odd.spv", "abcde").string();
    EXPECT_FALSE(base->CreateShaderModule(odd.c_str()));
    const std::string text = out.Text();
    EXPECT_NE(text.find("Failed to open file: " + missing + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Not a SPIR-V file: " + odd + "\n"), std::string::npos) << text;
}

TEST_F(DeviceResources, FrameResourcesGoWhileTheDeviceExists)
{
    // The destructor writes through a pointer to the test's own variable, which shows after the
    // reset that it has run.
    struct Frame : FrameResourcesData {
        explicit Frame(VkDevice* seen, VkDevice device) : seen(seen), device(device) {}
        ~Frame() override { *seen = device; }
        VkDevice* seen;
        VkDevice device;
    };
    // This variable must outlive gpu.base, because the frame writes to it while the base is being
    // destroyed.
    VkDevice seen = VK_NULL_HANDLE;
    base->FrameResources.push_back(std::make_unique<Frame>(&seen, base->GetDevice()));
    // From here on the fixture's base pointer dangles. TearDown does not use it.
    gpu.base.reset();
    EXPECT_NE(seen, VK_NULL_HANDLE);
}

TEST_F(DeviceResources, SwapChainFollowsTheWindowSize)
{
    glfwSetWindowSize(gpu.window, 400, 300);
    // A window system may apply a resize later than the call that asks for it, so the test polls.
    // Each step first lets GLFW deliver pending events and then has the base compare sizes.
    tarvo::test::PollUntil([&] { return base->GetSwapChain().Extent.width == 400; },
                           [&] {
                               glfwPollEvents();
                               base->SyncWindowSizeChange();
                           },
                           std::chrono::milliseconds(20));
    const SwapChainParameters& sc = base->GetSwapChain();
    EXPECT_EQ(sc.Extent.width, 400u);
    // The poll watches the width alone, so the height is checked separately.
    EXPECT_EQ(sc.Extent.height, 300u);
    EXPECT_NE(sc.Handle, VK_NULL_HANDLE);
    EXPECT_EQ(sc.ImageViews.size(), sc.Images.size());
    EXPECT_TRUE(gpu.ready);
}

// ---- descriptor sets --------------------------------------------------------

TEST(DescriptorPoolSizes, RoundUpToTheFirstInlineBlock)
{
    // Counts go up to a multiple of four: 6 becomes 8, 3 becomes 4, and 4 stays. In the second
    // case 5 becomes 8 and the inline block 18 becomes 20, which is also the return value, while
    // the uniform entry behind it keeps its 3.
    const struct {
        std::vector<VkDescriptorPoolSize> in, out;
        uint32_t inlineBlocks;
    } cases[] = {
        {{{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 6}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 3}},
         {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 8}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 4}}, 0},
        {{{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 5}, {VK_DESCRIPTOR_TYPE_INLINE_UNIFORM_BLOCK_EXT, 18}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 3}},
         {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 8}, {VK_DESCRIPTOR_TYPE_INLINE_UNIFORM_BLOCK_EXT, 20}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 3}},
         20},
        {{{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4}}, {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4}}, 0},
    };
    for (const auto& c : cases) {
        // RoundPoolSizes changes its argument in place, so it works on a copy of the input.
        std::vector<VkDescriptorPoolSize> sizes = c.in;
        EXPECT_EQ(ch_DescriptorSet::RoundPoolSizes(sizes), c.inlineBlocks);
        ASSERT_EQ(sizes.size(), c.out.size());
        for (size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(sizes[i].type, c.out[i].type);
            EXPECT_EQ(sizes[i].descriptorCount, c.out[i].descriptorCount);
        }
    }
}

TEST_F(DeviceResources, UniformDescriptorSetsAreSizedFromTheirLayouts)
{
    // Each set needs two storage buffers and one uniform buffer. Three sets therefore need 6 and
    // 3, which the pool rounds up to 8 and 4.
    const std::vector<VkDescriptorSetLayoutBinding> bindings = {
        {0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
        {2, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}};
    ch_DescriptorSet sets;
    // The number of sets has to be known before Create, which makes one layout per set and
    // multiplies the pool sizes by it.
    sets.Resize(3);
    // The free-descriptor-set flag is what allows single sets to go back to the pool, as the
    // reallocations and Resize below require.
    sets.Create(&base->GetDevice(), false, bindings, 0, {}, VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT, 0);
    EXPECT_EQ(sets.Layouts.size(), 3u);
    ASSERT_EQ(sets.PoolSizes.size(), 2u);
    EXPECT_EQ(sets.PoolSizes[0].type, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    EXPECT_EQ(sets.PoolSizes[0].descriptorCount, 8u);
    EXPECT_EQ(sets.PoolSizes[1].type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    EXPECT_EQ(sets.PoolSizes[1].descriptorCount, 4u);
    for (const auto& set : sets.Sets)
        EXPECT_TRUE(set);

    const ch_Buffer storage = base->CreateBuffer(256, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, kDevice);
    const ch_Buffer uniform = base->CreateBuffer(256, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, kDevice);
    sets.Update(1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0,
                std::vector<VkDescriptorBufferInfo>{{storage.Buffer.get(), 0, VK_WHOLE_SIZE}});
    sets.Update(1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2, 0, VkDescriptorBufferInfo{uniform.Buffer.get(), 0, 256});

    // A fresh set in a slot returns the old one to the pool.
    sets.Allocate(0, 2, 0);
    sets.Allocate(0, 2, 0);
    EXPECT_TRUE(sets.Sets[2]);

    sets.Resize(2);
    EXPECT_EQ(sets.Sets.size(), 2u);
    // Growing again keeps the surviving sets and adds empty slots, which stay null until Allocate
    // fills them.
    sets.Resize(5);
    ASSERT_EQ(sets.Sets.size(), 5u);
    EXPECT_TRUE(sets.Sets[1]);
    EXPECT_FALSE(sets.Sets[2] || sets.Sets[3] || sets.Sets[4]);
    sets.Allocate(0, 4, 0); // the set freed by Resize(2) made room
    EXPECT_TRUE(sets.Sets[4]);
    // Slot 0 exists but layout 7 does not, so the layout index is what gets refused.
    EXPECT_THROW(sets.Allocate(7, 0, 0), std::out_of_range);
}

TEST_F(DeviceResources, HandBuiltDescriptorSetsUseOneLayoutPerStage)
{
    ch_DescriptorSet sets;
    // The record stores a pointer to the handle, not the handle itself, so the base must outlive
    // it.
    sets.Device = &base->GetDevice();
    sets.VariableCount = base->IsVulkan12() && base->GetVulkanParameters().DescriptorIndexing;
    sets.Resize(2);
    // The order of these calls fixes the layout indexes that Allocate uses: the fragment layout is
    // 0 and the compute layout is 1.
    sets.CreateLayout({{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}}, 0, {});
    sets.CreateLayout({{0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
                       {1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}},
                      0, {});
    ASSERT_EQ(sets.PoolSizes.size(), 2u);
    EXPECT_EQ(sets.PoolSizes[0].type, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    // Both layouts use image samplers, and their counts are merged into one entry: 2 + 1 = 3.
    // CreatePool then rounds that to 4.
    EXPECT_EQ(sets.PoolSizes[0].descriptorCount, 3u);
    sets.CreatePool(0);
    EXPECT_EQ(sets.PoolSizes[0].descriptorCount, 4u);
    sets.Allocate(0, 0, 0);
    sets.Allocate(1, 1, 0);

    ch_Image image = base->CreateImage(4, 4, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_SAMPLED_BIT, kDevice,
                                       VK_IMAGE_ASPECT_COLOR_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1, VK_SAMPLE_COUNT_1_BIT);
    image.Sampler = base->CreateSampler(VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_FALSE);
    const VkDescriptorImageInfo info{image.Sampler.get(), image.View.get(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    // Binding 0 was declared with two descriptors, so two infos are passed to fill it.
    sets.Update(0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 0, 0, std::vector<VkDescriptorImageInfo>{info, info});
    EXPECT_TRUE(sets.Sets[0] && sets.Sets[1]);
    // Drops the sets while the image and sampler they refer to still exist. Those are declared
    // later and would otherwise be destroyed first.
    sets.Resize(0);
}

TEST_F(DeviceResources, EmptyCopiesMoveNothingAndEmptyBuffersAreRefused)
{
    const ch_Buffer buffer = base->CreateBuffer(64, kTransfer, kHost);
    const auto data = Pattern(64, 5);
    // Known contents go in first, so any byte moved by the calls below would change the final
    // comparison.
    base->ThreadedCopyDataToBuffer(64, data.data(), buffer, 0, 1);
    const double doubles[1] = {1.0};
    unsigned char sink = 0;
    base->CopyDataToBuffer(base->GetGraphicsQueue(), 0, data.data(), buffer.Buffer.get(), 0);
    base->CopyDataFromBuffer(base->GetGraphicsQueue(), 0, &sink, buffer.Buffer.get(), 0);
    base->ThreadedCopyDataToBuffer(0, data.data(), buffer, 0, 4);
    base->ThreadedCopyDataFromBuffer(0, &sink, buffer, 0, 4);
    // Three bytes hold 3 / 4 = 0 floats, so not even the single source double may be converted.
    base->ThreadedCopyDoubleDataToFloatBuffer(3, doubles, buffer, 0, 4); // less than one float
    EXPECT_EQ(ReadBack(buffer.Buffer.get(), 64), data);
    // Vulkan forbids buffers of size zero, so the request is turned down with an exception.
    EXPECT_THROW(base->CreateBuffer(0, kTransfer, kHost), std::invalid_argument);
}
