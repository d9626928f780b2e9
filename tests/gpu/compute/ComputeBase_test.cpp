// The compute kernels' shared base on the real device: the semaphore
// protocol and its messages, host copies of buffer groups, shader files and
// pipeline cache files.
#include "ComputeTestKit.h"
#include "gpu/compute/c_COM_Remap.h"

#include <vulkan/vulkan.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

using namespace AppCore;
using tarvo::test::ComputeTest;
using tarvo::test::StdoutCapture;

namespace {

// Exercises the base shared by the compute kernels through COM_Remap, or through a plain
// COM_PipelineBase where no shader has to run. A run follows one sequence: Init, Setup with a
// timeline semaphore and three values, Run on buffer groups, Wait, and finally TearDown. The
// fixture adds nothing to ComputeTest, which supplies the device, the worker pool and the resource
// folder that shader and cache paths start from. Helpers such as the thread split and the cache
// header check are called directly, without a kernel. Printed messages are read through a
// StdoutCapture opened shortly before the call under test.
class ComputeBase : public ComputeTest {};

// The rule is descriptor wait <= submit wait < signal. Equality is allowed only on the left: 225,
// 225, 300 passes, while 0, 100, 100 is refused, because a timeline semaphore can only be
// signalled with a value above its current one.
TEST_F(ComputeBase, SetupChecksTheOrderOfTheThreeValues)
{
    struct Case {
        const char* name;
        uint64_t ds, wait, signal;
        bool accepted;
        const char* message;
    };
    const Case cases[] = {
        {"increasing", 0, 100, 200, true, ""},
        {"descriptor wait equals submit wait", 225, 225, 300, true, ""},
        {"submit wait below descriptor wait", 50, 40, 60, false,
         "[Error] COM_Remap::Execute - submitWaitVal (40) must be >= dsWaitVal (50) \n"},
        {"signal equals wait", 0, 100, 100, false,
         "[Error] COM_Remap::Execute - submitSignalVal (100) must be > submitWaitVal (100) \n"},
    };
    // One kernel serves all cases, so the third case must also wipe the 225, 225, 300 that the
    // second left behind. Setup works here without Init.
    COM_Remap kernel(*base);
    VkOwner<VkSemaphore> semaphore = Timeline();
    const VkSemaphore handle = semaphore.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StdoutCapture out;
        EXPECT_EQ(kernel.Setup(&handle, c.ds, c.wait, c.signal), c.accepted);
        EXPECT_EQ(out.Text(), c.message);
        if (c.accepted) {
            // The kernel keeps the address of the caller's handle, so that variable must stay
            // alive for as long as the kernel uses it.
            EXPECT_EQ(kernel.m_TimelineSemaphore, &handle);
            EXPECT_EQ(kernel.m_submitSignalVal, c.signal);
        } else {
            // A refused Setup leaves the kernel cleared.
            EXPECT_EQ(kernel.m_TimelineSemaphore, nullptr);
            EXPECT_EQ(kernel.m_dsWaitVal, 0u);
            EXPECT_EQ(kernel.m_submitWaitVal, 0u);
            // The cleared signal value is 100, whatever was passed: the third case asks for 60 and
            // still ends with 100 here.
            EXPECT_EQ(kernel.m_submitSignalVal, 100u);
        }
    }
}

// Walks through three ways to have no run in flight: no Setup at all, a refused Setup, and a good
// Setup followed by a refused Run. Wait must return false after the last two, since blocking on a
// signal value that no submission will reach would hang the program.
TEST_F(ComputeBase, ExecuteAndWaitWithoutASuccessfulSetupReportAndSubmitNothing)
{
    COM_Remap kernel(*base);
    kernel.Init();
    std::vector<uint32_t> index = {1, 0};
    std::vector<uint32_t> map = {7, 8};
    auto indexGroup = MakeGroup(index);
    auto mapGroup = MakeGroup(map);
    {
        StdoutCapture out;
        EXPECT_FALSE(kernel.Run(&indexGroup, &mapGroup));
        EXPECT_EQ(out.Text(), "[Error] COM_Remap::Execute - TimelineSemaphore cannot be nullptr. Please run Setup(...) before Execute(). \n");
    }
    VkOwner<VkSemaphore> semaphore = Timeline();
    const VkSemaphore handle = semaphore.get();
    // The signal value equals the submit wait of 100, which breaks the strict part of the order
    // rule.
    kernel.Setup(&handle, 0, 100, 100); // refused
    {
        StdoutCapture out;
        EXPECT_FALSE(kernel.Wait());
        EXPECT_NE(out.Text().find("[Error] COM_Remap::Wait - No run to wait for"), std::string::npos);
    }
    kernel.Setup(&handle, 0, 10, 20);
    // 9 * 256 values of 4 bytes are 9216 bytes, which pieces of 1024 split into nine buffers. That
    // is one more than the eight descriptors a group is padded to in the buffer info test.
    std::vector<ch_Buffer> nine = MakeGroup(std::vector<uint32_t>(9 * 256, 0), 1024);
    EXPECT_FALSE(kernel.Run(&nine, &mapGroup)); // refused: nothing submitted
    {
        StdoutCapture out;
        EXPECT_FALSE(kernel.Wait()); // returns instead of waiting for ever
        EXPECT_NE(out.Text().find("[Error] COM_Remap::Wait - No run to wait for"), std::string::npos);
    }
    // Neither Run got as far as building and saving pipelines, so the flag must still be unset.
    EXPECT_FALSE(kernel.m_CacheSaved);
    EXPECT_EQ(ReadGroup<uint32_t>(indexGroup), index); // nothing ran
    kernel.TearDown();
}

// Gives each buffer of a group its number of copy threads. The limit of 100000 applies to the
// total, not to each buffer: two buffers of 60000 are each below it, but their 120000 together
// make them share the five idle workers as 3 and 2. With no idle worker, or with a small total,
// each buffer still gets one thread, so the result has one entry per buffer and is empty for an
// empty group.
TEST_F(ComputeBase, BufferGroupThreadSplit)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> sizes;
        uint32_t idle;
        std::vector<uint32_t> threads;
    };
    const Case cases[] = {
        {"one buffer at the single-thread limit", {100000}, 5, {1}},
        {"one buffer above it takes the idle workers", {100001}, 5, {5}},
        {"one large buffer with no idle worker", {500000}, 0, {1}},
        {"two buffers above the limit share the idle workers", {60000, 60000}, 5, {3, 2}},
        {"two buffers with no idle worker get one each", {60000, 60000}, 0, {1, 1}},
        {"small buffers get one each", {10, 20, 30}, 7, {1, 1, 1}},
        {"no buffer", {}, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BufferGroupThreadSplit(c.sizes, c.idle), c.threads);
    }
    // The limit itself still counts as small, in agreement with the first case of the table.
    EXPECT_EQ(GetNbThreads(100000), 1);
}

// 50000 values of 4 bytes are 200000 bytes. Pieces of 60000 give three full buffers and one of
// 20000, and a piece size of 0 leaves the split to the device's limit.
TEST_F(ComputeBase, CopyFromBufferGroupPacksEveryPieceInOrder)
{
    for (uint64_t piece : {uint64_t{0}, uint64_t{4096}, uint64_t{60000}}) {
        SCOPED_TRACE(piece);
        std::vector<uint32_t> values(50000);
        // Each value occurs once, so a piece copied to the wrong offset or in the wrong order
        // changes the result.
        std::iota(values.begin(), values.end(), 17u);
        auto group = MakeGroup(values, piece);
        if (piece == 60000)
            EXPECT_EQ(group.size(), 4u);
        // ReadGroup sizes its vector from the sum of the buffer sizes and copies with
        // CopyFromBufferGroup, so this comparison also fails if the sizes add up to more or less
        // than the 200000 bytes put in.
        EXPECT_EQ(ReadGroup<uint32_t>(group), values);
    }
    COM_PipelineBase kernel(*base);
    std::vector<ch_Buffer> empty;
    // A marker byte shows that an empty group writes nothing to the destination.
    unsigned char untouched = 0xAB;
    kernel.CopyFromBufferGroup(empty, &untouched);
    EXPECT_EQ(untouched, 0xAB);
}

// 3000 values are 12000 bytes, so pieces of 4096 give three buffers. Infos 0 to 2 name them in
// order and infos 3 to 7 repeat buffer 0, so that each slot of a fixed array of eight descriptors
// refers to an existing buffer.
TEST_F(ComputeBase, BufferInfosPadTheGroupWithItsFirstBuffer)
{
    std::vector<uint32_t> values(3000, 1);
    auto group = MakeGroup(values, 4096);
    ASSERT_EQ(group.size(), 3u);
    const std::vector<VkDescriptorBufferInfo> infos = GetBufferInfos(group, 8);
    ASSERT_EQ(infos.size(), 8u);
    for (size_t i = 0; i < infos.size(); ++i) {
        EXPECT_EQ(infos[i].buffer, group[i < 3 ? i : 0].Buffer.get());
        EXPECT_EQ(infos[i].range, VK_WHOLE_SIZE);
    }
    // An empty group has no first buffer to pad with, so it throws instead of returning infos
    // without a buffer.
    EXPECT_THROW(GetBufferInfos({}, 8), std::out_of_range);
}

TEST_F(ComputeBase, ShaderFilesComeFromTheVendorFolderOfTheResourceFolder)
{
    COM_Remap kernel(*base);
    kernel.Init();
    // Lavapipe is not the NVIDIA proprietary driver.
    EXPECT_EQ(kernel.GetVendor(), "AMD");
    EXPECT_GT(kernel.GetSubgroupSize(), 0u);
    // The path is relative to the resource folder. INT maps to the folder NUMERIC and TEXT to its
    // own, and a null type folder drops that level, as for remap below.
    EXPECT_EQ(kernel.ShaderFile(DataTypeFolder[INT], "dedup_flag"), "Shaders/Compute/AMD/NUMERIC/dedup_flag.comp.spv");
    EXPECT_EQ(kernel.ShaderFile(DataTypeFolder[TEXT], "filter"), "Shaders/Compute/AMD/TEXT/filter.comp.spv");
    EXPECT_EQ(kernel.ShaderFile(nullptr, "remap"), "Shaders/Compute/AMD/remap.comp.spv");
    EXPECT_EQ(DataTypeFromName("BIGFLOAT"), BIGFLOAT);
    // A name that matches no type yields NOTYPE, not an exception.
    EXPECT_EQ(DataTypeFromName("DATETIME"), NOTYPE);
    kernel.TearDown();
}

// Each of the three files must raise an exception and also print the full path, so that a broken
// installation can be traced to one file.
TEST_F(ComputeBase, AMissingOrDamagedShaderIsAnErrorNotAnEmptyModule)
{
    COM_PipelineBase kernel(*base);
    kernel.Init();
    // The length is passed explicitly and is 20, a whole number of 4-byte SPIR-V words, so a check
    // of the length alone would accept this file. The next one has 3 bytes and fails on its
    // length.
    tarvo::test::WriteFile(appFolder / "bad.comp.spv", std::string("\x03\x02\x23\x08garbage!garbage!", 20));
    tarvo::test::WriteFile(appFolder / "short.comp.spv", "abc");
    for (const char* file : {"missing.comp.spv", "bad.comp.spv", "short.comp.spv"}) {
        SCOPED_TRACE(file);
        StdoutCapture out;
        EXPECT_THROW(kernel.GeneratePipelinesWithSubgroups(32, {file}, kernel.m_PipelineLayout.get(), VK_NULL_HANDLE, {}),
                     std::runtime_error);
        EXPECT_NE(out.Text().find("[Error] COM_PipelineBase::CreateComputePipelines - Missing or damaged shader file: " +
                                  (appFolder / file).string()),
                  std::string::npos);
    }
    // The working directory is never searched.
    std::filesystem::remove(appFolder / "Shaders");
    // Removing the symbolic link leaves the build's shaders untouched. The working directory then
    // moves to the folder the link pointed into, where the same relative path would resolve, so a
    // fallback to it would show up as a missing exception.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TARVO_BINARY_DIR);
    EXPECT_THROW(kernel.GeneratePipelinesWithSubgroups(32, {"Shaders/Compute/AMD/remap.comp.spv"}, kernel.m_PipelineLayout.get(),
                                                       VK_NULL_HANDLE, {}),
                 std::runtime_error);
    // The working directory belongs to the whole process and has to be put back for later tests.
    // EXPECT_THROW does not leave the test on failure, so this line is reached either way.
    std::filesystem::current_path(previous);
    kernel.TearDown();
}

// Starts from a valid header and spoils one field at a time, so each result has a single cause.
// The fields sit at offsets 0, 4, 8, 12 and 16, and the 16-byte UUID ends the header at 32; the
// other 8 of the 40 bytes stand for cache contents.
TEST_F(ComputeBase, PipelineCacheFilesAreCheckedBeforeUse)
{
    const vk::PhysicalDeviceProperties props = vk::PhysicalDevice(base->GetPhysicalDevice()).getProperties();
    std::vector<unsigned char> header(40, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(header.data() + at, &v, 4); };
    put32(0, 32);
    put32(4, VK_PIPELINE_CACHE_HEADER_VERSION_ONE);
    put32(8, props.vendorID);
    put32(12, props.deviceID);
    std::memcpy(header.data() + 16, props.pipelineCacheUUID.data(), VK_UUID_SIZE);
    const uint8_t* uuid = props.pipelineCacheUUID.data();
    EXPECT_EQ(CheckPipelineCacheData(header.data(), header.size(), props.vendorID, props.deviceID, uuid), PipelineCacheCheck::Valid);
    // One byte less than the header itself.
    EXPECT_EQ(CheckPipelineCacheData(header.data(), 31, props.vendorID, props.deviceID, uuid), PipelineCacheCheck::TooShort);
    EXPECT_EQ(CheckPipelineCacheData(header.data(), header.size(), props.vendorID + 1, props.deviceID, uuid),
              PipelineCacheCheck::OtherDevice);
    EXPECT_EQ(CheckPipelineCacheData(header.data(), header.size(), props.vendorID, props.deviceID + 1, uuid),
              PipelineCacheCheck::OtherDevice);
    // A single changed bit in the UUID is enough to reject the data, even though vendor and device
    // still match.
    std::vector<uint8_t> otherDriver(uuid, uuid + VK_UUID_SIZE);
    otherDriver[3] ^= 1;
    EXPECT_EQ(CheckPipelineCacheData(header.data(), header.size(), props.vendorID, props.deviceID, otherDriver.data()),
              PipelineCacheCheck::OtherDevice);
    put32(0, 4000); // header longer than the file
    EXPECT_EQ(CheckPipelineCacheData(header.data(), header.size(), props.vendorID, props.deviceID, uuid), PipelineCacheCheck::BadHeader);
    // The length is made valid again first, so that only the version can cause the next BadHeader.
    put32(0, 32);
    put32(4, 7);
    EXPECT_EQ(CheckPipelineCacheData(header.data(), header.size(), props.vendorID, props.deviceID, uuid), PipelineCacheCheck::BadHeader);
}

// A cache file is only an aid to speed, so a bad one must cost a message and nothing more: the run
// still gives the right result and leaves a usable file behind.
TEST_F(ComputeBase, ABadCacheFileIsIgnoredAndRewrittenByTheKernel)
{
    const std::filesystem::path file = appFolder / "Cache" / "COM_Remap.pipe";
    {
        COM_PipelineBase kernel(*base);
        StdoutCapture out;
        VkOwner<VkPipelineCache> cache = kernel.GetPipelineCache("COM_Remap");
        EXPECT_TRUE(cache); // missing file: an empty cache, silently
        EXPECT_EQ(out.Text(), "");
        // Asking for a cache only reads; it must not create the folder.
        EXPECT_FALSE(std::filesystem::exists(appFolder / "Cache"));
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The length 32 and version 1 are written as little-endian bytes, so this header is well
    // formed and is turned down for its vendor alone. The damaged text in the table is also longer
    // than 32 bytes, so it fails on its contents and not on its length.
    std::string foreign(64, '\0');
    foreign[0] = 32;
    foreign[4] = 1;
    foreign[8] = 0x5A; // another vendor
    const Case cases[] = {
        {"damaged", "not a cache at all, just text that is long enough", "Ignoring a damaged cache file"},
        {"another device", foreign, "Ignoring another device's cache file"},
        {"empty", "", "Ignoring a damaged cache file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvo::test::WriteFile(file, c.bytes);
        std::vector<uint32_t> index = {2, 1, 0};
        std::vector<uint32_t> map = {5, 6, 7};
        auto indexGroup = MakeGroup(index);
        auto mapGroup = MakeGroup(map);
        StdoutCapture out;
        // A new kernel per case has no pipelines yet, so its run has to look at the file just
        // written.
        COM_Remap kernel(*base);
        kernel.Init();
        VkOwner<VkSemaphore> semaphore = Timeline();
        const VkSemaphore handle = semaphore.get();
        ASSERT_TRUE(kernel.Setup(&handle, 0, 10, 20));
        ASSERT_TRUE(kernel.Run(&indexGroup, &mapGroup));
        ASSERT_TRUE(kernel.Wait());
        kernel.TearDown();
        EXPECT_NE(out.Text().find(c.message), std::string::npos) << out.Text();
        // Each index is replaced by the map entry it names: 2, 1, 0 becomes map[2], map[1],
        // map[0], which is 7, 6, 5.
        EXPECT_EQ(ReadGroup<uint32_t>(indexGroup), (std::vector<uint32_t>{7, 6, 5}));
        // Rewritten with this device's header after the first run.
        const std::string written = tarvo::test::ReadFile(file);
        const vk::PhysicalDeviceProperties props = vk::PhysicalDevice(base->GetPhysicalDevice()).getProperties();
        // Stops the test before the header is read from a string too short to hold one.
        ASSERT_GE(written.size(), 32u);
        EXPECT_EQ(CheckPipelineCacheData(reinterpret_cast<const unsigned char*>(written.data()), written.size(), props.vendorID,
                                         props.deviceID, props.pipelineCacheUUID.data()),
                  PipelineCacheCheck::Valid);
    }
    // The valid file is used silently by the next kernel.
    StdoutCapture out;
    // A missing file would be silent too; the loop above has just shown that a valid one is in
    // place.
    COM_PipelineBase kernel(*base);
    VkOwner<VkPipelineCache> cache = kernel.GetPipelineCache("COM_Remap");
    EXPECT_TRUE(cache);
    EXPECT_EQ(out.Text(), "");
}

// Pipelines are built on first use of each set and kept by the kernel, and the file is written
// only when a run has built some. The last step returns to the first set after the second was
// built, to show that neither pushes the other out.
TEST_F(ComputeBase, EveryRunThatBuildsPipelinesSavesTheCacheAndNoOtherDoes)
{
    const std::filesystem::path file = appFolder / "Cache" / "COM_Remap.pipe";
    COM_Remap kernel(*base);
    kernel.Init();
    VkOwner<VkSemaphore> semaphore = Timeline();
    const VkSemaphore handle = semaphore.get();
    // All steps share one timeline, whose value can only rise. Each step therefore waits on the
    // value the previous one signalled: 0, 10, 20, then 20, 30, 40.
    uint64_t value = 0;
    // One buffer and several buffers are two pipeline sets of the kernel.
    struct Step {
        const char* name;
        uint64_t pieceBytes;
        bool saves;
    };
    const Step steps[] = {{"first set", 0, true}, {"first set again", 0, false}, {"second set", 16, true}, {"second set again", 16, false},
                          {"first set kept", 0, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // With the file gone before each step, its presence afterwards can only come from that
        // step's run.
        std::filesystem::remove(file);
        std::vector<uint32_t> index(12);
        std::iota(index.rbegin(), index.rend(), 0u);
        std::vector<uint32_t> map(12);
        std::iota(map.begin(), map.end(), 100u);
        // 12 values are 48 bytes: one buffer without a piece size, three with pieces of 16.
        auto indexGroup = MakeGroup(index.data(), index.size() * 4, step.pieceBytes);
        auto mapGroup = MakeGroup(map.data(), map.size() * 4, step.pieceBytes);
        ASSERT_EQ(indexGroup.size(), step.pieceBytes == 0 ? 1u : 3u);
        ASSERT_TRUE(kernel.Setup(&handle, value, value + 10, value + 20));
        ASSERT_TRUE(kernel.Run(&indexGroup, &mapGroup));
        ASSERT_TRUE(kernel.Wait());
        value += 20;
        EXPECT_EQ(std::filesystem::exists(file), step.saves);
        // The indices run from 11 down to 0 and the map from 100 up to 111, so the result runs
        // from 111 down to 100.
        std::vector<uint32_t> expected(12);
        std::iota(expected.rbegin(), expected.rend(), 100u);
        EXPECT_EQ(ReadGroup<uint32_t>(indexGroup), expected);
        // Clear ends the run but must keep the pipelines, otherwise the repeated steps would save
        // again.
        kernel.Clear();
    }
    kernel.TearDown();
}

TEST_F(ComputeBase, SavingACacheWhereNoFileCanBeMadeReportsIt)
{
    COM_PipelineBase kernel(*base);
    // The cache is fetched before the path is blocked, so the only message captured below comes
    // from saving.
    VkOwner<VkPipelineCache> cache = kernel.GetPipelineCache("Blocked");
    tarvo::test::WriteFile(appFolder / "Cache", "a file where the folder should be");
    StdoutCapture out;
    EXPECT_FALSE(kernel.SavePipelineCache("Blocked", cache.get()));
    EXPECT_EQ(out.Text(), "Failed to create new file: " + (appFolder / "Cache" / "Blocked.pipe").string() + "\n");
}

TEST_F(ComputeBase, InitAndTearDownAnnounceTheKernel)
{
    COM_Remap kernel(*base);
    StdoutCapture out;
    // The announcements go to the debug trace; standard output has to stay empty.
    tarvo::test::DebugTraceCapture traces;
    kernel.Init();
    EXPECT_TRUE(kernel.IsInitialized());
    kernel.TearDown();
    EXPECT_FALSE(kernel.IsInitialized());
    EXPECT_EQ(traces.Text(), "--- COM_Remap::Init \n--- COM_Remap::TearDown \n");
    EXPECT_EQ(out.Text(), "");
}

} // namespace
