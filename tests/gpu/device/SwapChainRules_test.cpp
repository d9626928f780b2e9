// The swap-chain choices (image count, extent, usage, transform, present mode,
// format) over made-up surface capabilities; no device is needed.
#include "gpu/device/c_VulkanBase.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using AppCore::VulkanBase;

namespace {

// Checks how VulkanBase picks swap-chain settings by handing it hand-built surface capabilities
// and comparing the answers. Caps builds a permissive surface (identity transform, extents from
// 1x1 to 4096x4096, four usage bits), and a test then overrides just the fields its rule depends
// on. The fixture supplies a VulkanBase that was never started, tied to a ready flag that one test
// watches. Most tests walk a table of inputs and expected results; where a choice can't be made,
// they expect a std::runtime_error.
VkSurfaceCapabilitiesKHR Caps(uint32_t minImages, uint32_t maxImages, VkExtent2D current = {800, 600})
{
    VkSurfaceCapabilitiesKHR caps{};
    caps.minImageCount = minImages;
    caps.maxImageCount = maxImages;
    caps.currentExtent = current;
    caps.minImageExtent = {1, 1};
    caps.maxImageExtent = {4096, 4096};
    caps.supportedUsageFlags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
                               VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    caps.supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    caps.currentTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    return caps;
}

struct SwapChainRules : ::testing::Test {
    // Must stay declared above base: members are built in declaration order, and base keeps
    // reporting through this flag after its constructor returns, as the CreateSwapChain test
    // shows. gtest builds a new fixture for every test, so a flag cleared in one test is true
    // again in the next.
    bool ready = true;
    VulkanBase base{ready};
};

} // namespace

TEST_F(SwapChainRules, ImageCountIsClampedToTheSurface)
{
    // The request is 3 images in every case. A maximum of 0 is Vulkan's way of saying there is no
    // upper limit, so {2, 0} keeps 3 instead of clamping to 0. {2, 2} lowers it to 2 and {4, 8}
    // raises it to 4.
    const struct {
        uint32_t min, max, expected;
    } cases[] = {{2, 0, 3}, {2, 2, 2}, {4, 8, 4}, {1, 3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(base.GetSwapChainNumImages(Caps(c.min, c.max), 3), c.expected) << c.min << "-" << c.max;
}

TEST_F(SwapChainRules, ExtentIsTheSurfaceOrClamped640x480)
{
    // A current extent of 0xFFFFFFFF means the surface lets the swap chain set the size; then
    // 640x480 is clamped into min..max, giving 800x600 when that is the minimum and 320x240 when
    // that is the maximum. Other sizes pass through unchanged, 0x0 included.
    const struct {
        VkExtent2D current, min, max, expected;
    } cases[] = {
        {{1024, 768}, {1, 1}, {4096, 4096}, {1024, 768}},
        {{0, 0}, {0, 0}, {4096, 4096}, {0, 0}}, // a minimised window
        {{0xFFFFFFFF, 0xFFFFFFFF}, {1, 1}, {4096, 4096}, {640, 480}},
        {{0xFFFFFFFF, 0xFFFFFFFF}, {800, 600}, {4096, 4096}, {800, 600}},
        {{0xFFFFFFFF, 0xFFFFFFFF}, {1, 1}, {320, 240}, {320, 240}},
    };
    for (const auto& c : cases) {
        VkSurfaceCapabilitiesKHR caps = Caps(2, 0, c.current);
        caps.minImageExtent = c.min;
        caps.maxImageExtent = c.max;
        const VkExtent2D e = base.GetSwapChainExtent(caps);
        EXPECT_EQ(e.width, c.expected.width);
        EXPECT_EQ(e.height, c.expected.height);
    }
}

TEST_F(SwapChainRules, UsageAddsWhatTheSurfaceOffers)
{
    const VkImageUsageFlags color = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    VkSurfaceCapabilitiesKHR caps = Caps(2, 0);
    // 0x1B is colour attachment 0x10, storage 0x08, transfer destination 0x02 and transfer source
    // 0x01: only colour was requested, and the other three were added because the surface supports
    // them.
    EXPECT_EQ(base.GetSwapChainUsageFlags(caps, color), 0x1Bu);

    // Drawing needs no storage: a surface without it still gets a swap chain.
    caps.supportedUsageFlags = color | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    EXPECT_EQ(base.GetSwapChainUsageFlags(caps, color), color | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);

    try {
        // Storage is optional as an extra but binding once requested, so the same surface that
        // passed above now throws. ADD_FAILURE is reached only if the call returns normally.
        base.GetSwapChainUsageFlags(caps, color | VK_IMAGE_USAGE_STORAGE_BIT);
        ADD_FAILURE() << "storage was asked for and is missing";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "VK_IMAGE_USAGE_STORAGE_BIT image usage is not supported by the swap chain!\n");
    }
    caps.supportedUsageFlags = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    try {
        base.GetSwapChainUsageFlags(caps, color);
        ADD_FAILURE() << "colour attachment is missing";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT image usage is not supported by the swap chain!\n");
    }
}

TEST_F(SwapChainRules, TransformPrefersIdentity)
{
    VkSurfaceCapabilitiesKHR caps = Caps(2, 0);
    caps.supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR | VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
    caps.currentTransform = VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
    // Identity wins although the surface currently reports a 90 degree rotation; the current
    // transform is used only once identity is not supported.
    EXPECT_EQ(base.GetSwapChainTransform(caps), VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR);
    caps.supportedTransforms = VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
    EXPECT_EQ(base.GetSwapChainTransform(caps), VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR);
}

TEST_F(SwapChainRules, PresentModeFallsBackThroughImmediateMailboxFifo)
{
    const VkPresentModeKHR M = VK_PRESENT_MODE_MAILBOX_KHR, I = VK_PRESENT_MODE_IMMEDIATE_KHR, F = VK_PRESENT_MODE_FIFO_KHR,
                           R = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    // The requested mode wins if it is offered, whatever its place in the list. Otherwise the
    // order is immediate, mailbox, FIFO: {F, I} asked for M gives I, and {R, M} asked for F gives
    // M.
    const struct {
        std::vector<VkPresentModeKHR> modes;
        VkPresentModeKHR requested, expected;
    } cases[] = {{{F, I, M}, M, M}, {{F, I}, M, I}, {{F}, M, F}, {{F, M}, F, F}, {{R, M}, F, M}};
    for (const auto& c : cases)
        EXPECT_EQ(base.GetSwapChainPresentMode(c.modes, c.requested), c.expected);
    // Relaxed FIFO is not part of the fallback order, so a list holding nothing else fails just
    // like an empty one.
    for (const std::vector<VkPresentModeKHR>& none : {std::vector<VkPresentModeKHR>{R}, std::vector<VkPresentModeKHR>{}}) {
        try {
            base.GetSwapChainPresentMode(none, M);
            ADD_FAILURE() << "no usable mode";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "FIFO present mode is not supported by the swap chain!");
        }
    }
}

TEST_F(SwapChainRules, FormatPrefersRgbaThenBgraAndPrintsTheChoice)
{
    const VkColorSpaceKHR srgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    // R8G8B8A8 UNORM beats B8G8R8A8 UNORM even when listed second, and either beats an sRGB format
    // listed first. With neither present, the first entry is taken. A lone UNDEFINED entry leaves
    // the choice open and gives R8G8B8A8 UNORM with the sRGB non-linear colour space, whatever
    // colour space it came with; UNDEFINED among other entries has no such effect.
    const struct {
        std::vector<VkSurfaceFormatKHR> formats;
        VkFormat expected;
        const char* line;
    } cases[] = {
        {{{VK_FORMAT_B8G8R8A8_UNORM, srgb}, {VK_FORMAT_R8G8B8A8_UNORM, srgb}}, VK_FORMAT_R8G8B8A8_UNORM,
         "Choosing Swapchain format: R8G8B8A8Unorm, colorspace: SrgbNonlinear\n"},
        {{{VK_FORMAT_B8G8R8A8_SRGB, srgb}, {VK_FORMAT_B8G8R8A8_UNORM, srgb}}, VK_FORMAT_B8G8R8A8_UNORM,
         "Choosing Swapchain format: B8G8R8A8Unorm, colorspace: SrgbNonlinear\n"},
        {{{VK_FORMAT_A2B10G10R10_UNORM_PACK32, srgb}, {VK_FORMAT_B8G8R8A8_SRGB, srgb}}, VK_FORMAT_A2B10G10R10_UNORM_PACK32,
         "Choosing Swapchain format: A2B10G10R10UnormPack32, colorspace: SrgbNonlinear\n"},
        {{{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT}}, VK_FORMAT_R8G8B8A8_UNORM,
         "Choosing Swapchain format: R8G8B8A8Unorm, colorspace: SrgbNonlinear\n"},
        {{{VK_FORMAT_UNDEFINED, srgb}, {VK_FORMAT_B8G8R8A8_UNORM, srgb}}, VK_FORMAT_B8G8R8A8_UNORM,
         "Choosing Swapchain format: B8G8R8A8Unorm, colorspace: SrgbNonlinear\n"},
    };
    for (const auto& c : cases) {
        // A new capture per case keeps earlier lines out, so the comparison also fails if a call
        // prints more than its one line.
        tarvo::test::DebugTraceCapture out;
        const VkSurfaceFormatKHR chosen = base.GetSwapChainFormat(c.formats);
        EXPECT_EQ(chosen.format, c.expected);
        EXPECT_EQ(chosen.colorSpace, srgb);
        EXPECT_EQ(out.Text(), c.line);
    }
    EXPECT_THROW(base.GetSwapChainFormat({}), std::runtime_error);
}

TEST_F(SwapChainRules, WithoutDeviceSwapChainCallsOnlyClearTheFlag)
{
    base.SyncWindowSizeChange();
    EXPECT_TRUE(ready); // nothing to rebuild: the flag is left alone
    base.CreateSwapChain(VK_PRESENT_MODE_MAILBOX_KHR, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 3);
    EXPECT_FALSE(ready);
    EXPECT_EQ(base.GetSwapChain().Handle, VK_NULL_HANDLE);
}

TEST_F(SwapChainRules, ShaderClippingNeedsBothFeatures)
{
    // The using-declarations make Params reachable from the test and inherit the constructor that
    // takes the flag.
    struct Probe : VulkanBase {
        using VulkanBase::Params;
        using VulkanBase::VulkanBase;
    };
    const struct {
        bool clip, draw, expected;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        bool flag = false;
        Probe probe(flag);
        probe.Params.ShaderClipDistance = c.clip;
        probe.Params.ShaderDrawParameters = c.draw;
        EXPECT_EQ(probe.SupportsShaderClipping(), c.expected);
    }
}
