// Start-up on the machine's real device: instance, surface, device, swap
// chain, and the lines the start-up prints.
#include "GpuTestDevice.h"
#include "support/ReportCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

using tarvo::test::GpuTestDevice;
using tarvo::test::StdoutCapture;

TEST(DeviceStartup, PrintsTheStartupLinesAndCreatesEverything)
{
    // The check comes before the test device is built, so a machine without a display reports a
    // skip instead of a failure.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GpuTestDevice gpu;
    StdoutCapture out;
    // What the console shows (its threshold is warning).
    tarvo::test::ReportCapture onConsole(Report::Level::Warning);
    std::string traces;
    {
        // The trace capture covers just the start-up, and its text is taken before the capture
        // ends.
        tarvo::test::DebugTraceCapture capture;
        ASSERT_TRUE(gpu.Start());
        traces = capture.Text();
    }
    const std::string console = out.Text();
    // One line says which GPU was chosen and what it cannot do; the steps
    // are developer traces.
    EXPECT_NE(console.find("Selected GPU: 0 - "), std::string::npos) << console;
    // The trace wording carries a prefix that the console line lacks, so this tells the two apart
    // even though both name the selected GPU.
    EXPECT_EQ(console.find("--- VulkanBase::CreateDevice      Selected GPU"), std::string::npos) << console;
    // On a CPU device that line is the console's only one: the GPU and what
    // it cannot do, each lack named once.
    const std::vector<tarvo::test::ReportCapture::Event> shown = onConsole.Events();
    // This has to be an ASSERT, because the lines below read element 0.
    ASSERT_EQ(shown.size(), 1u) << console;
    // Searching backwards from position 0 can match at the start alone, so this is a starts-with
    // test.
    EXPECT_EQ(shown[0].text.rfind("Selected GPU: 0 - ", 0), 0u) << shown[0].text;
    for (const char* lack : {"ray tracing", "ray query", "GPU compute"}) {
        const size_t at = shown[0].text.find(lack);
        EXPECT_NE(at, std::string::npos) << lack << ": " << shown[0].text;
        // The second search begins one past the first hit. If there was no hit, npos + 1 wraps to
        // 0 and the whole text is searched again, so a missing word is reported once, by the check
        // above.
        EXPECT_EQ(shown[0].text.find(lack, at + 1), std::string::npos) << lack << " twice: " << shown[0].text;
    }
    EXPECT_EQ(console.find("Created Vulkan Device"), std::string::npos) << console;
    EXPECT_EQ(console.find("Choosing Swapchain format: "), std::string::npos) << console;
    // Where a step line is printed does not matter here, so both outputs are searched together.
    // The expected texts stop where values that depend on the machine begin.
    const std::string text = console + traces;
    for (const char* line : {"------------------ INITIALIZING VULKAN USING HEADER PATCH VERSION: ",
                             "--- VulkanBase::CreateInstance    Created Vulkan Instance \n",
                             "--- VulkanBase::CreateInstance    Instance Version 1 ",
                             "--- VulkanBase::CreatePresentationSurface     Created Vulkan Surface\n",
                             "--- VulkanBase::CreateDevice      Found GPU 0: ",
                             "--- VulkanBase::CreateDevice      Selected GPU: 0 - ",
                             "--- VulkanBase::CreateDevice      Created Vulkan Device\n",
                             "--- VulkanBase::CreateDevice      GPU Compute: disabled\n",
                             "--- VulkanBase::CreateDevice      Queue Family Indices (Graphics, Compute, Present) (",
                             "--- VulkanBase::CreateDevice      Queue Handles (Graphics, Compute, Present) (0x",
                             "--- VulkanBase::CreateDevice      MSAASampleCount: ", "Choosing Swapchain format: "})
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text;
    EXPECT_EQ(text.find("Caught Exception"), std::string::npos) << text;

    const AppCore::VulkanParameters& p = gpu.base->GetVulkanParameters();
    EXPECT_NE(p.Device, VK_NULL_HANDLE);
    EXPECT_NE(p.GraphicsQueue.Queue, VK_NULL_HANDLE);
    EXPECT_NE(p.ComputeQueue.Queue, VK_NULL_HANDLE);
    EXPECT_NE(p.PresentQueue.Queue, VK_NULL_HANDLE);
    EXPECT_TRUE(p.Vulkan12);
    EXPECT_GT(p.MaxAllocationSize, 0u);
    // A word is four bytes, so the two limits must stay in step.
    EXPECT_EQ(p.MaxAllocationWords, p.MaxAllocationSize / 4);
    EXPECT_FALSE(gpu.base->GPUCOMAvail()); // a CPU device never reaches GPU compute
    EXPECT_EQ(AppCore::GpuHub().GPUName, p.PhysicalDeviceName);

    const AppCore::SwapChainParameters& sc = gpu.base->GetSwapChain();
    EXPECT_NE(sc.Handle, VK_NULL_HANDLE);
    EXPECT_FALSE(sc.Images.empty());
    EXPECT_EQ(sc.ImageViews.size(), sc.Images.size());
    EXPECT_EQ(sc.Extent.width, 320u);
    EXPECT_EQ(sc.Extent.height, 240u);
    EXPECT_TRUE(sc.UsageFlags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    EXPECT_TRUE(gpu.ready);
}

namespace {

// Starts a device with the given command-line choices and returns what it printed.
std::string StartWith(int32_t gpuOverride, bool noGpuCompute, bool* started)
{
    AppCore::GpuHubFields& hub = AppCore::GpuHub();
    // The hub is shared by the whole process, so a full copy is kept. Putting it back also undoes
    // whatever the start-up wrote there, and later tests see the fields as they were.
    const AppCore::GpuHubFields saved = hub;
    hub.GPUOverride = gpuOverride;
    hub.NoGPUCompute = noGpuCompute;
    GpuTestDevice gpu;
    StdoutCapture out;
    *started = gpu.Start();
    hub = saved;
    return out.Text();
}

} // namespace

TEST(DeviceStartup, CommandLineGpuChoice)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // An override of 0 is valid and reported. An override of 5 is beyond the one GPU present, so
    // the start-up says so and falls back to GPU 0. In all three cases the start must succeed.
    const struct {
        int32_t override;
        bool noCompute;
        const char* line; // printed when given, absent when the override is -1
    } cases[] = {
        {0, false, "--- VulkanBase::CreateDevice      Overriding selected GPU: 0 with user-specified GPU: 0\n"},
        {5, false, "-gpu 5 names no GPU here (they are numbered 0 through 0): using GPU 0\n"},
        {-1, true, "--- VulkanBase::CreateDevice      Disabling GPUCOM via command line argument\n"},
    };
    for (const auto& c : cases) {
        bool started = false;
        const std::string text = StartWith(c.override, c.noCompute, &started);
        EXPECT_TRUE(started) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_NE(text.find("Selected GPU: 0 - "), std::string::npos);
        // Messages belonging to an option that was not given must be absent, so each case also
        // guards against the other's text.
        if (!c.noCompute) {
            EXPECT_EQ(text.find("Disabling GPUCOM"), std::string::npos);
        }
        if (c.override < 0) {
            EXPECT_EQ(text.find("Overriding selected GPU"), std::string::npos);
        }
    }
}

TEST(DeviceStartup, HeapStatusListsEveryHeap)
{
    GpuTestDevice gpu;
    TARVO_START_GPU(gpu);
    const std::vector<AppCore::HeapStatus> heaps = gpu.base->GetHeapStatus();
    ASSERT_FALSE(heaps.empty());
    for (const AppCore::HeapStatus& heap : heaps) {
        EXPECT_GT(heap.Size, 0u);
        EXPECT_LE(heap.Usage, heap.Size);
    }
    // The chosen GPU's device-local memory is some of the heaps, in GiB.
    uint64_t total = 0;
    // Device-local heaps are a subset of all heaps, so the sum over all of them is an upper bound.
    for (const AppCore::HeapStatus& heap : heaps)
        total += heap.Size;
    // Converts back from GiB: 1 << 30 is 1073741824 bytes.
    const double localBytes = AppCore::GpuHub().GPUMemoryGB * double(1ull << 30);
    EXPECT_GT(localBytes, 0.0);
    EXPECT_LE(localBytes, double(total));
    // Dividing by a power of two changes just the exponent of a double, so multiplying back
    // restores the integer. A divisor such as 10^9 would usually leave a fraction.
    EXPECT_EQ(localBytes, std::floor(localBytes)); // a whole number of bytes, divided by 2^30 exactly
}
