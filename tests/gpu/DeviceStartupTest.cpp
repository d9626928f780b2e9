// Start-up on the machine's real device: instance, surface, device, swap
// chain, and the lines the start-up prints.
#include "GpuTestDevice.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using tarvo::test::GpuTestDevice;
using tarvo::test::StdoutCapture;

// Starts a GpuTestDevice while its standard output is captured, then checks both the printed text
// and the created objects. The expected lines are searched for as fragments that stop before
// values that differ between machines, such as the GPU name or the handles. After that the test
// reads the Vulkan parameters and the swap chain from gpu.base, which relies on the start having
// succeeded. Without a DISPLAY variable the test is skipped, not failed.
TEST(DeviceStartup, PrintsTheStartupLinesAndCreatesEverything)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GpuTestDevice gpu;
    // The capture has to exist before Start(), or the lines printed during start-up would be
    // missing from the text.
    StdoutCapture out;
    // An assertion and not an expectation, because everything below reads what the start created.
    ASSERT_TRUE(gpu.Start());
    const std::string text = out.Text();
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
    // Words are four bytes long, so the two limits must agree.
    EXPECT_EQ(p.MaxAllocationWords, p.MaxAllocationSize / 4);
    EXPECT_FALSE(gpu.base->GPUCOMAvail()); // a CPU device never reaches GPU compute
    EXPECT_EQ(AppCore::GpuHub().GPUName, p.PhysicalDeviceName);

    const AppCore::SwapChainParameters& sc = gpu.base->GetSwapChain();
    EXPECT_NE(sc.Handle, VK_NULL_HANDLE);
    EXPECT_FALSE(sc.Images.empty());
    // Each swap chain image needs a view of its own.
    EXPECT_EQ(sc.ImageViews.size(), sc.Images.size());
    EXPECT_EQ(sc.Extent.width, 320u);
    EXPECT_EQ(sc.Extent.height, 240u);
    EXPECT_TRUE(sc.UsageFlags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    EXPECT_TRUE(gpu.ready);
}
