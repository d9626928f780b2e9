// Frames in flight, the frame cycle, message routing, pollers and the server
// connection's callbacks of the pipeline manager.
#include "app/c_PipelineManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "app/c_TUI_PipelineBase.h"
#include "app/user_AppDataIO.h"
#include "core/basics/AppMessage.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "gpu/compute/c_ComputeManager.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "ui/context/UILib.h"
#include "ui/text/UITextKeys.h"

#include <GLFW/glfw3.h>
#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace AppCore {

CurrentFrameData PipelineManager::current_frame;

namespace {

constexpr uint64_t kAcquireTimeoutNs = 3'000'000'000ull;

const VkImageSubresourceRange kColorRange{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
const VkImageSubresourceRange kDepthRange{VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1};

} // namespace

bool ReadServerStatus(const ByteStream& status, ServerStatusData& data)
{
    if (!status.GetUInt8("H", data.status))
        return false;
    if (data.status == 1 || data.status == 2) {
        status.GetString("W", data.first);
        status.GetString("T", data.second);
    } else if (data.status == 0) {
        ByteStream user;
        data.hasUser = status.GetStream("M", user);
        if (data.hasUser) {
            user.GetInt64("I", data.id);
            user.GetString("U", data.userName);
            user.GetString("E", data.email);
            data.hasRoles = user.GetString("R", data.roles);
            user.GetUInt8Vector("A", data.access);
            if (data.access.size() > 5)
                data.access.resize(5);
        }
        data.hasCookie = status.GetString("C", data.cookie);
    }
    return true;
}

// The renderer bases keep a reference to the window's readiness flag, bound
// here before the window base is built and read only once it is.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wuninitialized"
#endif
PipelineManager::PipelineManager(const std::string& name, AppDataIO& data)
    : VkPipelineBase(readyToDraw), DXBase(readyToDraw), layoutManager(this), name(name),
      timedPollStart(UILib::UINow()), data(data)
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
{
    layoutManager.hubValues = [&data] {
        LayoutHubValues values;
        values.windowSize = {data.WindowSize[0], data.WindowSize[1]};
        values.splitScreen = data.SavedSettings.SplitScreen;
        values.splitType = data.SavedSettings.SplitType;
        return values;
    };
    layoutManager.CreateRenderer();
    SetPMPTR(this);
}

PipelineManager::~PipelineManager()
{
    if (GetDevice() != VK_NULL_HANDLE)
        vk::Device(GetDevice()).waitIdle();
    if (PMPTR == this)
        SetPMPTR(nullptr);
    // The frame record is class-wide: it must not point into this manager's
    // frames and swap chain once they are gone.
    current_frame = CurrentFrameData{};
}

// ---- Start-up ------------------------------------------------------------------

bool PipelineManager::InitPipelines(WindowParameters window)
{
    FrameResources.clear();
    snapshots.clear();
    SetGPUCOMAvail(false);

    // The device layer reads its GPU choices from its own record.
    GpuHub().GPUOverride = data.GpuIndex;
    GpuHub().NoGPUCompute = data.NoGpuCompute;
    if (!window.Window) {
        LogManager::Global <<= std::string("Init ") + "Failed to initialize Vulkan: no window";
        throw std::runtime_error("No window could be opened to draw in (is DISPLAY set to a running X server?)");
    }
    if (!InitVulkan(window)) {
        InitDX(window);
        LogManager::Global <<= std::string("Init ") + "Failed to initialize Vulkan";
        throw std::runtime_error("Vulkan could not be started: Tarvo needs a Vulkan 1.1 driver (on a computer "
                                 "without a GPU, Mesa's lavapipe from the package mesa-vulkan-drivers)");
    }
    data.GpuName = GpuHub().GPUName;
    data.GpuMemoryGB = GpuHub().GPUMemoryGB;
    if (data.NoGpuCompute)
        SetGPUCOMAvail(false);
    // GPU compute: the kernels, then this device's stored crossovers (a device
    // seen for the first time is measured in the background; until then the
    // CPU runs every column operation).
    if (GPUCOMAvail())
        if (ComputeManager* compute = COMPUTE()) {
            compute->Init();
            compute->RunCalibration([this](const std::vector<std::string>& names, std::vector<uint32_t>& values, std::string& device,
                                           uint32_t& driver, int32_t& failed) {
                return data.ReadCalibrationFile(names, values, device, driver, failed);
            });
        }

    VUI_PipelineBase::Geo2DLineRenderingMethod =
        VUI_PipelineBase::ChooseLineRenderingMethod(data.UserSettings.LineMode, GPUCOMAvail());

    const uint32_t frames = static_cast<uint32_t>(std::max(1, data.FrameCount));
    FrameResources.resize(frames);
    snapshots.resize(frames);
    current_frame = CurrentFrameData{0, frames, nullptr, &GetSwapChain(), 0};
    LogManager::Global <<= std::string("Init ") + "Vulkan";

    char memory[32];
    std::snprintf(memory, sizeof memory, "%.2f", data.GpuMemoryGB);
    machineDescription = "OS: " + GetOSVersion() + ", HC: " + std::to_string(std::thread::hardware_concurrency() - 1) +
                         ", GPU: " + data.GpuName + ", " + memory + " VRAM";

    UILib::UISetWindowHandlePointer(window.Window);
    // A project opened before the window was made could not name it then.
    UILib::UISetWindowTitle(data.Project->WindowTitle());

    int w = 0, h = 0;
    glfwGetWindowSize(window.Window, &w, &h);
    UpdateWindowSize(w, h);
    UpdateFramebufferSize(w, h);

    CreateFrameResources();
    layoutManager.Init(frames);
    return true;
}

ch_Image PipelineManager::MakeDepthImage() const
{
    const VkExtent2D extent = GetSwapChain().Extent;
    return CreateImage(std::max(1u, extent.width), std::max(1u, extent.height), VK_FORMAT_D16_UNORM,
                       VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                       VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_IMAGE_ASPECT_DEPTH_BIT, 2, VK_IMAGE_TILING_OPTIMAL, 1,
                       VK_SAMPLE_COUNT_1_BIT);
}

void PipelineManager::CreateFrameResources()
{
    DebugTrace("--- PipelineManager::CreateFrameResources     Creating " + std::to_string(FrameResources.size()) +
               " Frame Resources");
    const uint32_t family = GetGraphicsQueue().Family;
    for (size_t i = 0; i < FrameResources.size(); ++i) {
        FrameResources[i].reset();
        auto slot = std::make_unique<FrameSlotData>();
        slot->depthImage = MakeDepthImage();
        slot->imageAvailable = CreateSemaphore(VK_SEMAPHORE_TYPE_BINARY, 0);
        slot->renderFinished = CreateSemaphore(VK_SEMAPHORE_TYPE_BINARY, 0);
        slot->inFlight = CreateFence(true);
        slot->chartDone = CreateFence(true);
        slot->commandPool =
            CreateCommandPool(family, VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
        slot->commandBuffers = AllocateCommandBuffers(slot->commandPool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 2);
        FrameResources[i] = std::move(slot);
        snapshots[i].Init(*this);
    }
}

// ---- The frame -------------------------------------------------------------------

void PipelineManager::CheckSnapshots()
{
    for (ch_Snapshot& snapshot : snapshots)
        if (snapshot.GetStatus() == 3)
            snapshot.Save();
}

void PipelineManager::RenderPipelines()
{
    CheckSnapshots();
    CheckThreadPoolMessages();
    // A job just run ended the program (a quit that waited for a save): its
    // steps let go of the project, and no frame of what is left is drawn.
    if (quitRequested)
        return;
    layoutManager.GetPaneTrees().ReleaseRetired();
    CheckTimedPoll();
    if (inSplash)
        return;
    // This frame's drawing asks again for the later frames it needs.
    UILib::UIClearFrameRequests();
    UpdateUIInputs();
    UpdateUndoManager();
    data.PreRenderSetup();

    const float s = data.UIScale;
    if (UILib::UILibDS) {
        UILib::UILibDS->scale = {s, s};
        UILib::UILibDS->displaySize = UILib::UILibDS->windowSize * s;
        data.WindowSize = {UILib::UILibDS->displaySize.x, UILib::UILibDS->displaySize.y};
    }
    if (s != lastScale) {
        lastScale = s;
        layoutManager.UpdateCurrentLayout();
        if (data.Pages)
            data.Pages->FitPPGs();
    }

    // Nothing to draw on before the device and a swap chain exist.
    if (current_frame.frameCount > 0 && GetSwapChain().Handle != VK_NULL_HANDLE && readyToDraw) {
        using Clock = std::chrono::steady_clock;
        auto lap = [last = Clock::now()](uint64_t& sum) mutable {
            const auto now = Clock::now();
            sum += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count());
            last = now;
        };
        StartFrame();
        lap(frameTimes.startNs);
        const bool acquired = AcquireImage();
        lap(frameTimes.acquireNs);
        if (acquired) {
            inFrame = true;
            layoutManager.Render(current_frame);
            lap(frameTimes.renderNs);
            // A quit answered in this frame (the exit question's Save) let
            // go of the project while the panes drew: the window keeps the
            // last whole frame rather than show them half gone.
            if (!quitRequested) {
                FinishFrame();
                lap(frameTimes.presentNs);
                ++framesDrawn;
            }
            inFrame = false;
        }
    }
    data.PostRenderSetup();
}

void PipelineManager::StartFrame()
{
    current_frame.frameIndex = (current_frame.frameIndex + 1) % current_frame.frameCount;
    current_frame.resources = static_cast<FrameSlotData*>(FrameResources[current_frame.frameIndex].get());
    current_frame.swapChain = &GetSwapChain();
    // The fence is reset just before each submission of the frame, so a frame
    // that gets no image leaves it signalled for the slot's next use.
    const VkFence fence = current_frame.resources->inFlight.get();
    if (vk::Device(GetDevice()).waitForFences(vk::Fence(fence), VK_TRUE, UINT64_MAX) == vk::Result::eTimeout)
        throw std::runtime_error("Waiting for a fence takes too long!");
}

bool PipelineManager::AcquireImage()
{
    // An out-of-date swap chain is rebuilt and the image taken from the new
    // one, so the frame never uses an index or semaphore of the old one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const VkSwapchainKHR swapChain = GetSwapChain().Handle;
        if (swapChain == VK_NULL_HANDLE || !readyToDraw)
            return false;
        try {
            const auto result = vk::Device(GetDevice()).acquireNextImageKHR(
                swapChain, kAcquireTimeoutNs, current_frame.resources->imageAvailable.get(), nullptr);
            if (result.result != vk::Result::eSuccess && result.result != vk::Result::eSuboptimalKHR)
                throw std::runtime_error("Could not acquire swapchain image!");
            current_frame.imageIndex = result.value;
            current_frame.swapChain = &GetSwapChain();
            waitForImage = true;
            return true;
        } catch (const vk::OutOfDateKHRError&) {
            OnWindowSizeChanged();
        } catch (const vk::SystemError&) {
            throw std::runtime_error("Could not acquire swapchain image!");
        }
    }
    return false;
}

void PipelineManager::ClearColorAndDepthImages(CurrentFrameData& frame, VkCommandBuffer commandBuffer)
{
    if (!waitForImage)
        return;
    // The frame starts from undefined contents: move, clear and hand over
    // both images in the frame's own command buffer.
    const VkImage color = frame.swapChain->Images[frame.imageIndex];
    InsertImageMemoryBarrier(commandBuffer, color, kColorRange, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                             VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    const VkClearColorValue white{{1.0f, 1.0f, 1.0f, 1.0f}};
    vk::defaultDispatchLoaderDynamic.vkCmdClearColorImage(commandBuffer, color, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                                          &white, 1, &kColorRange);
    InsertImageMemoryBarrier(commandBuffer, color, kColorRange, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                             VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                             VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                             VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);

    const VkImage depth = frame.resources->depthImage.Image.get();
    InsertImageMemoryBarrier(commandBuffer, depth, kDepthRange, VK_IMAGE_LAYOUT_UNDEFINED, 0,
                             VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    const VkClearDepthStencilValue far{1.0f, 0};
    vk::defaultDispatchLoaderDynamic.vkCmdClearDepthStencilImage(commandBuffer, depth, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                                                 &far, 1, &kDepthRange);
    InsertImageMemoryBarrier(commandBuffer, depth, kDepthRange, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                             VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                             VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                             VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
}

void PipelineManager::TransitionToPresent(CurrentFrameData& frame, VkCommandBuffer commandBuffer)
{
    InsertImageMemoryBarrier(commandBuffer, frame.swapChain->Images[frame.imageIndex], kColorRange,
                             VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                             VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                             VK_ACCESS_MEMORY_READ_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
}

void PipelineManager::FinishFrame()
{
    if (snapshotRequested) {
        snapshots[current_frame.frameIndex].VulkanCapture(current_frame);
        snapshotRequested = false;
    }
    const VkSemaphore wait = current_frame.resources->renderFinished.get();
    const VkSwapchainKHR swapChain = GetSwapChain().Handle;
    const uint32_t index = current_frame.imageIndex;
    VkPresentInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &wait;
    info.swapchainCount = 1;
    info.pSwapchains = &swapChain;
    info.pImageIndices = &index;
    VkResult result;
    {
        std::unique_lock<std::mutex> lock = LockQueues();
        result = vk::defaultDispatchLoaderDynamic.vkQueuePresentKHR(GetPresentQueue().Queue, &info);
    }
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR)
        return;
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        OnWindowSizeChanged();
        return;
    }
    throw std::runtime_error("Could not present swapchain image!");
}

// ---- Size changes ----------------------------------------------------------------

void PipelineManager::OnWindowSizeChanged()
{
    OnWindowSizeChanged_Pre();
    VulkanBase::SyncWindowSizeChange();
    if (readyToDraw)
        OnWindowSizeChanged_Post();
}

void PipelineManager::OnWindowSizeChanged_Pre() { layoutManager.OnWindowSizeChanged_Pre(); }

void PipelineManager::OnWindowSizeChanged_Post()
{
    layoutManager.OnWindowSizeChanged_Post();
    RecreateDepthImages();
}

void PipelineManager::RecreateDepthImages()
{
    // Layouts need no one-off barriers here: every frame moves its images
    // from undefined layout in its first command buffer.
    for (auto& slot : FrameResources)
        if (auto* frame = static_cast<FrameSlotData*>(slot.get())) {
            frame->framebuffer.reset();
            frame->depthImage = MakeDepthImage();
        }
}

std::vector<unsigned char> PipelineManager::GetDisplayBuffer(unsigned x, unsigned y, unsigned width, unsigned height)
{
    if (width == 0 || height == 0 || snapshots.empty())
        return {};
    return snapshots[current_frame.frameIndex].WindowsCaptureToBufferJPG(x, y, width, height);
}

// ---- Messages --------------------------------------------------------------------

uint32_t PipelineManager::SnapshotFrameIndex() const
{
    if (current_frame.frameCount == 0)
        return 0;
    return inFrame ? current_frame.frameIndex : (current_frame.frameIndex + 1) % current_frame.frameCount;
}

void PipelineManager::RunPMCommand(const std::string& message, const std::vector<std::string>& args)
{
    if (message == "SetPoll") {
        if (args.size() >= 2)
            SetPoll(args[0], args[1] == "true");
    } else if (message == "Disconnect") {
        seams.disconnectServer();
    } else if (message == "Snapshot") {
        if (args.empty())
            return;
        const uint32_t frame = SnapshotFrameIndex();
        DebugTrace("Snapshot requested for frame: " + std::to_string(frame) + ", path: " + args[0]);
        if (frame >= snapshots.size()) {
            Report::Warning(PrintfText("Snapshot resources not available for: %s", args[0].c_str()));
            return;
        }
        const auto w = static_cast<unsigned>(std::max(0.0f, data.WindowSize[0]));
        const auto h = static_cast<unsigned>(std::max(0.0f, data.WindowSize[1]));
        // A refused request leaves an accepted one for the same frame standing.
        if (snapshots[frame].Set(0, 0, w, h, args[0]))
            snapshotRequested = true;
    }
}

void PipelineManager::SendAppMessage(std::string target, std::string message, std::vector<std::string> args)
{
    if (quitRequested)
        return;
    if (target == "TUI") {
        PaneTreeManager& trees = layoutManager.GetPaneTrees();
        PaneTreeManager::Walk walk(trees);
        for (TUI_PaneBase* pane : trees.GetAllTUIVector())
            if (pane && !trees.IsRetired(pane) && pane->ListenForMessage(message, args) == 2)
                break;
    } else if (target == "PPG") {
        if (data.Pages)
            data.Pages->SendPPGMessage(message, args);
    } else if (target == "PM") {
        RunPMCommand(message, args);
    }
}

void PipelineManager::SendAppMessage(const AppMessage& message)
{
    SendAppMessage(message.Target, message.Command, message.Args);
}

void PipelineManager::CheckThreadPoolMessages()
{
    if (!TPOOL)
        return;
    for (int i = 0; i < 6; ++i) {
        if (TPOOL->GetMsgCount() < 1)
            break;
        AppMessage next = TPOOL->GetNextMsg();
        if (next.Target == "SKIP")
            break;
        if (next.Target == "PPG") {
            if (data.Pages)
                data.Pages->QueuePPGMessage(next.Command, next.Args);
        } else
            SendAppMessage(next.Target, next.Command, next.Args);
    }
    TPOOL->ExecMainQueue();
    // What is still queued (past this frame's six, after a "SKIP", or posted
    // by a job just run, such as a finished sort's reconnection) is routed in
    // the next frame; without input nothing else would start that frame, and
    // the window would show the state from before.
    if (TPOOL->GetMsgCount() > 0)
        QueueForwardFrames(1);
}

void PipelineManager::SetPoll(std::string name, bool on)
{
    auto it = std::find(pollers.begin(), pollers.end(), name);
    if (on) {
        if (it == pollers.end())
            pollers.push_back(name);
        pollEvents = true;
        return;
    }
    if (it != pollers.end()) {
        pollers.erase(it);
        pollEvents = !pollers.empty() || timedPollSeconds > 0;
    } else if (!pollers.empty()) {
        pollEvents = true;
    } else {
        pollEvents = timedPollSeconds > 0;
    }
}

void PipelineManager::SetTimedPoll(int seconds)
{
    if (seconds <= 0)
        return;
    const auto now = UILib::UINow();
    int length = seconds;
    if (timedPollSeconds > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - timedPollStart).count();
        length = std::max(length, static_cast<int>(timedPollSeconds - elapsed));
    }
    timedPollSeconds = length;
    timedPollStart = now;
}

void PipelineManager::CheckTimedPoll()
{
    if (!pollEvents || timedPollSeconds <= 0)
        return;
    if (UILib::UINow() - timedPollStart > std::chrono::seconds(timedPollSeconds)) {
        timedPollSeconds = 0;
        pollEvents = !pollers.empty();
    }
}

void PipelineManager::QueueForwardFrames(int count)
{
    for (int i = 0; i < count; ++i) {
        ++forwardFramesQueued;
        WakeMainLoop();
    }
}

// ---- Server callbacks ------------------------------------------------------------

void PipelineManager::OnServerStat(ByteStream& status)
{
    ServerStatusData parsed;
    if (!ReadServerStatus(status, parsed) || !TPOOL)
        return;
    if (parsed.status > 2) {
        TPOOL->AddMsg(AppMessage{"PM", "Disconnect", {}});
        return;
    }
    TPOOL->PushMainJob([this, parsed] { ApplyServerStatus(parsed); });
}

void PipelineManager::ApplyServerStatus(const ServerStatusData& status)
{
    if (!data.Server)
        return;
    ServerUserRecord& user = data.Server->User();
    if (status.status == 1 || status.status == 2) {
        // "W" and "T" are the sign-in texts the login page derives its cipher
        // from: they belong to the connection, never to the stored user name
        // and password, which a server could otherwise overwrite.
        user.LoginKind = status.status;
        seams.storeUserExtras(status);
        seams.openLoginPage(status.status);
        return;
    }
    if (status.hasUser) {
        user.UserName = status.userName;
        user.Email = status.email;
        user.SignedIn = true;
        // What UpdatePStat saves the sign-in with below.
        user.StoredHost = data.ServerHost;
        user.StoredPort = data.ServerPort;
        seams.storeUserExtras(status);
    }
    user.Cookie = status.hasCookie ? status.cookie : std::string();
    data.ServerState = 1;
    data.UpdatePStat();
    TPOOL->AddMsg(AppMessage{"PM", "SetPoll", {"ServerLogin", "false"}});
    seams.signedIn();
}

void PipelineManager::OnServerDisconnect(bool failed)
{
    if (!TPOOL)
        return;
    if (failed)
        TPOOL->PushMainJob([this] {
            data.ServerState = 0;
            data.UpdatePStat();
        });
    TPOOL->AddMsg(AppMessage{"TUI", "ServerDisconnect", {""}});
    WakeMainLoop();
}

// ---- Small services of the frame ---------------------------------------------------

namespace {

// The value of the first line "key=value" of a release file, unquoted; empty
// when the file or the line is missing.
std::string ReleaseValue(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    if (!in)
        return {};
    std::string line;
    for (int i = 0; i < 100 && std::getline(in, line); ++i) {
        const size_t eq = line.find('=');
        if (line.substr(0, eq) != key)
            continue;
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        return SLib::STR_RemoveQuotes(SLib::STR_Trim(value, " \t\n\r"));
    }
    return {};
}

} // namespace

std::string PipelineManager::GetOSVersion(const std::string& releaseFile, const std::string& osReleaseFile)
{
    std::string description = ReleaseValue(releaseFile, "DISTRIB_DESCRIPTION");
    // Distributions such as Debian ship no lsb-release; os-release, which
    // every systemd-era system has, names the system too.
    if (description.empty())
        description = ReleaseValue(osReleaseFile, "PRETTY_NAME");
    return description;
}

void PipelineManager::UpdateUIInputs()
{
    UILib::UIInputUpdate();
    const UILib::InputStateData* in = UILib::UILibIS;
    if (in && in->keyState == UILib::UIEdgeDown && in->ctrlDown && (in->key == GLFW_KEY_C || in->key == GLFW_KEY_X)) {
        DebugTrace("Got CTRL C, clearing last ADIO Clipboard...");
        data.ClearClipData();
    }
}

void PipelineManager::UpdateUndoManager()
{
    if (data.ModalLayout != AppDataIO::ModalNone || seams.textHoldsKeys())
        return;
    const int input = UILib::GetUndoInput();
    if (input == 1)
        undoManager.Undo();
    else if (input == 2)
        undoManager.Redo();
}

void PipelineManager::LogKeyState(std::string label) { UILib::LogKeyState(std::move(label)); }

} // namespace AppCore
