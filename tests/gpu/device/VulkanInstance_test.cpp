// Loader fallback, the debug message format, and tearing down an object on
// which Vulkan never started.
#include "gpu/device/c_DXBase.h"
#include "gpu/device/c_VkPipelineBase.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace AppCore;
using tarvo::test::StdoutCapture;

// The list is tried in order, and a name that cannot be loaded only moves the search on. The
// second check needs libvulkan.so.1 to be installed on the machine running the test.
TEST(VulkanLoader, FallsBackToTheNextLibraryName)
{
    // With the bad name alone the result is null, so the success below can only come from the
    // second name.
    EXPECT_EQ(VulkanBase::OpenVulkanLoader({"libtarvo-no-such-vulkan.so"}), nullptr);
    EXPECT_NE(VulkanBase::OpenVulkanLoader({"libtarvo-no-such-vulkan.so", "libvulkan.so.1"}), nullptr);
}

TEST(VulkanBaseLifecycle, ConstructionTouchesNoVulkanAndDestructionSkipsTheMissingDevice)
{
    // The base is given this flag at construction. The inner scope makes the destructor run before
    // the flag is checked, so the last check covers construction and teardown together.
    bool ready = false;
    {
        VkPipelineBase base(ready);
        EXPECT_EQ(base.GetDevice(), VK_NULL_HANDLE);
        // No device exists yet, so these two are starting values and say nothing about the
        // hardware.
        EXPECT_TRUE(base.IsRaytracingAvailable());
        EXPECT_TRUE(base.IsRayQueryAvailable());
        // This is the full packed version from the headers compiled against, while the trace line
        // in the next test prints only its patch part, VK_HEADER_VERSION.
        EXPECT_EQ(base.GetVulkanParameters().HeaderVersion, VK_HEADER_VERSION_COMPLETE);
        EXPECT_FALSE(base.GPUCOMAvail());
        base.SetGPUCOMAvail(true);
        EXPECT_TRUE(base.GPUCOMAvail());
    }
    EXPECT_FALSE(ready);
}

TEST(VulkanBaseLifecycle, WithoutGlfwStartedVulkanIsReportedMissingAndNoDeviceIsMade)
{
    bool ready = false;
    VkPipelineBase base(ready);
    StdoutCapture out;
    std::string traces;
    {
        // The trace text is copied out while this capture is alive, because the capture ends with
        // the scope and the checks come after it.
        tarvo::test::DebugTraceCapture capture;
        EXPECT_FALSE(base.InitPipelines({nullptr}));
        traces = capture.Text();
    }
    const std::string text = out.Text();
    EXPECT_NE(traces.find("------------------ INITIALIZING VULKAN USING HEADER PATCH VERSION: " +
                          std::to_string(VK_HEADER_VERSION) + " ------------------\n"),
              std::string::npos);
    // Without GLFW started, the loader check itself reports Vulkan as missing,
    // on the console: the user has to know.
    EXPECT_NE(text.find("Could not load Vulkan library!\n"), std::string::npos) << text;
    EXPECT_EQ(base.GetDevice(), VK_NULL_HANDLE);
}

namespace {

// Runs the callback directly, with no Vulkan instance, and returns what it wrote to stdout. The
// callback's return value is handed back only when the caller passes a result pointer.
std::string DebugReport(VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT types,
                   const VkDebugUtilsMessengerCallbackDataEXT& data, VkBool32* result = nullptr)
{
    StdoutCapture out;
    const VkBool32 r = DebugReportCallback(severity, types, &data, nullptr);
    if (result)
        *result = r;
    return out.Text();
}

} // namespace

TEST(DebugCallback, PrintsTheMessageBlockAndNeverAbortsTheCall)
{
    VkDebugUtilsLabelEXT queueLabel{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT, nullptr, "upload", {}};
    VkDebugUtilsLabelEXT bufferLabel{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT, nullptr, "frame", {}};
    // The second object covers two fallbacks: type 77777 is no known object type and prints as hex
    // 12fd1, and a null name drops the objectName line altogether.
    VkDebugUtilsObjectNameInfoEXT objects[2] = {
        {VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT, nullptr, VK_OBJECT_TYPE_COMMAND_BUFFER, 255, "main"},
        {VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT, nullptr, static_cast<VkObjectType>(77777), 16, nullptr}};
    VkDebugUtilsMessengerCallbackDataEXT data{};
    data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
    data.pMessageIdName = "VUID-x";
    data.messageIdNumber = -5;
    data.pMessage = "bad thing";
    data.queueLabelCount = 1;
    data.pQueueLabels = &queueLabel;
    data.cmdBufLabelCount = 1;
    data.pCmdBufLabels = &bufferLabel;
    data.objectCount = 2;
    data.pObjects = objects;

    // Starts as VK_TRUE so that the VK_FALSE checked below must have come from the callback.
    // Returning VK_TRUE would ask for the Vulkan call that triggered the message to be aborted.
    VkBool32 result = VK_TRUE;
    // Type mask 0x3 is the general bit (1) plus the validation bit (2), hence both names in the
    // first line.
    const std::string text = DebugReport(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, 0x3, data, &result);
    EXPECT_EQ(result, VK_FALSE);
    EXPECT_EQ(text, "Error: { General | Validation }:\n"
                    "\tmessageIDName   = <VUID-x>\n"
                    "\tmessageIdNumber = -5\n"
                    "\tmessage         = <bad thing>\n"
                    "\tQueue Labels:\n"
                    "\t\tlableName = <upload>\n"
                    "\tCommandBuffer Labels:\n"
                    "\t\tlabelName = <frame>\n"
                    "\tObjects:\n"
                    "\t\tObject 0\n"
                    "\t\t\tobjectType   = CommandBuffer\n"
                    "\t\t\tobjectHandle = 255 (0xff)\n"
                    "\t\t\tobjectName   = <main>\n"
                    "\t\tObject 1\n"
                    "\t\t\tobjectType   = invalid ( 12fd1 )\n"
                    "\t\t\tobjectHandle = 16 (0x10)\n");
}

TEST(DebugCallback, SeverityAndTypeNames)
{
    // Zeroed data means null names and zero label and object counts.
    VkDebugUtilsMessengerCallbackDataEXT data{};
    data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
    const struct {
        uint32_t severity, types;
        // The last case, 0x3000, has two bits set and matches no single severity, so it prints as
        // hex. A type mask of 0 gives empty braces.
        const char* firstLine;
    } cases[] = {{0x100, 0, "Warning: {}:\n"},
                 {0x1, 0x4, "Verbose: { Performance }:\n"},
                 {0x10, 0x7, "Info: { General | Validation | Performance }:\n"},
                 {0x3000, 0x2, "invalid ( 3000 ): { Validation }:\n"}};
    for (const auto& c : cases) {
        const std::string text = DebugReport(static_cast<VkDebugUtilsMessageSeverityFlagBitsEXT>(c.severity), c.types, data);
        // Adding 1 keeps the newline in the compared text. If there were no newline, npos + 1
        // wraps to 0 and the empty string fails the comparison.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine);
        // Absent names print empty.
        EXPECT_NE(text.find("\tmessageIDName   = <>\n"), std::string::npos);
    }
}

TEST(DebugCallback, IgnoresTheTwoLoaderMessages)
{
    VkDebugUtilsMessengerCallbackDataEXT data{};
    data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
    data.pMessage = "noise";
    for (uint32_t id : {0x80B9B20Au, 0xAB749A6Du}) {
        // The id field is signed and both ids have the top bit set, so they arrive negative:
        // 0x80B9B20A becomes -2135313910.
        data.messageIdNumber = static_cast<int32_t>(id);
        EXPECT_EQ(DebugReport(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, 1, data), "");
    }
    // Only the id changes here, which shows that the silence above depends on the id and not on
    // the severity, type or text.
    data.messageIdNumber = 1;
    EXPECT_NE(DebugReport(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, 1, data), "");
}

TEST(DXBase, NeverStartsOnThisPlatform)
{
    // Starts true so that a DXBase that cleared the flag would be caught by the last check.
    bool ready = true;
    AppCore::DXBase dx(ready);
    EXPECT_FALSE(dx.InitDX({}));
    // A resize must be harmless even though InitDX has just failed.
    dx.SyncWindowSizeChange(640, 480);
    EXPECT_TRUE(ready); // the flag belongs to the Vulkan side
}
