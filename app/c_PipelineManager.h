// The renderer and frame driver of the program: frames in flight, the frame
// cycle, message routing, pollers and the server connection's callbacks.
#pragma once

#include "app/c_LayoutManager.h"
#include "app/c_UndoManager.h"
#include "app/c_Window.h"
#include "app/ch_Snapshot.h"
#include "gpu/device/c_DXBase.h"
#include "gpu/device/c_VkPipelineBase.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ByteStream;

namespace AppCore {

class AppDataIO;
struct AppMessage;

// The Vulkan objects of one frame in flight, released in reverse order.
struct FrameSlotData : FrameResourcesData {
    ch_Image depthImage;
    VkOwner<VkFramebuffer> framebuffer;
    VkOwner<VkSemaphore> imageAvailable;
    VkOwner<VkSemaphore> renderFinished;
    VkOwner<VkFence> inFlight;
    // The chart renderer's fence: its passes run between the panes' submissions.
    VkOwner<VkFence> chartDone;
    VkOwner<VkCommandPool> commandPool;
    // The panes' command buffer, then the chart renderer's.
    std::vector<VkOwner<VkCommandBuffer>> commandBuffers;
};

// The frame being drawn, read by the pane renderer and the snapshots.
struct CurrentFrameData {
    uint32_t frameIndex = 0;
    uint32_t frameCount = 0;
    FrameSlotData* resources = nullptr;
    const SwapChainParameters* swapChain = nullptr;
    uint32_t imageIndex = 0;
};

// What a server status message says, read on the network thread and applied
// on the main thread.
struct ServerStatusData {
    uint8_t status = 0;       // 0 signed in, 1 or 2 sign-in needed (login mode), above 2 refused
    std::string first, second; // the two sign-in strings ("W", "T")
    bool hasUser = false;      // "M" was present
    int64_t id = 0;
    std::string userName, email;
    bool hasRoles = false;
    std::string roles;
    std::vector<uint8_t> access; // at most five flags
    bool hasCookie = false;
    std::string cookie;
};

// Reads a status message; false when it has no "H".
bool ReadServerStatus(const ByteStream& status, ServerStatusData& data);

// The subsystems above the shell that the frame loop calls: the server
// connection and its sign-in pages (page messages and the page fit go to the
// hub's page layer). The defaults are stand-ins, the one list of them: the
// connection does not exist (nothing to disconnect), the sign-in page does
// not open, and the user's id, roles and access flags and the two sign-in
// texts of a login request, which the hub's user record has no room for, are
// dropped.
struct ShellSeams {
    std::function<void()> disconnectServer = [] {};
    std::function<void(int loginMode)> openLoginPage = [](int) {};
    std::function<void(const ServerStatusData&)> storeUserExtras = [](const ServerStatusData&) {};
    // Once the server took a sign-in (main thread): what waited for one
    // goes on (live sheets whose load the connection cut ask again).
    std::function<void()> signedIn = [] {};
    // Set by whoever installs the real server connection (disconnect, user
    // extras) and the login page; until then those functions are stand-ins
    // that do nothing.
    bool serverInstalled = false;
    bool loginPageInstalled = false;
    // Whether a text being typed (a cell, a page's field) holds the keyboard:
    // Ctrl+Z and Ctrl+Y are then its own, and the history is left alone.
    std::function<bool()> textHoldsKeys = [] { return false; };
};

class PipelineManager : public VkPipelineBase, public DXBase, public WindowBase {
public:
    PipelineManager(const std::string& name, AppDataIO& data);
    ~PipelineManager() override;

    bool InitPipelines(WindowParameters window) override;
    void CreateFrameResources();

    // One frame: snapshots, messages, input, undo keys, hub hooks, UI scale,
    // then StartFrame, AcquireImage, the panes and FinishFrame.
    void RenderPipelines() override;
    void StartFrame();
    // False when no image could be had for this frame (the frame is skipped).
    bool AcquireImage();
    void FinishFrame();
    // Records the frame's image transitions and clears into the first
    // command buffer of the frame; nothing after the first.
    void ClearColorAndDepthImages(CurrentFrameData& frame, VkCommandBuffer commandBuffer);
    // Records the colour image's move to the present layout.
    void TransitionToPresent(CurrentFrameData& frame, VkCommandBuffer commandBuffer);
    void CheckSnapshots();

    void OnWindowSizeChanged() override;
    void OnWindowSizeChanged_Pre();
    void OnWindowSizeChanged_Post();
    std::vector<unsigned char> GetDisplayBuffer(unsigned x, unsigned y, unsigned width, unsigned height) override;

    // Messages and redraw policy.
    void SendAppMessage(std::string target, std::string message, std::vector<std::string> args);
    void SendAppMessage(const AppMessage& message);
    void CheckThreadPoolMessages();
    void SetPoll(std::string name, bool on) override;
    void SetTimedPoll(int seconds) override;
    void QueueForwardFrames(int count) override;
    // How many frames QueueForwardFrames has asked for (any thread).
    std::atomic<uint64_t> forwardFramesQueued{0};
    // Ends an expired timed poll (frame step 3).
    void CheckTimedPoll();

    // Server connection callbacks; network thread.
    void OnServerStat(ByteStream& status);
    void OnServerDisconnect(bool failed);

    void UpdateUIInputs();
    void UpdateUndoManager();
    void LogKeyState(std::string label);
    // The operating system's description from an lsb-release file, else the
    // pretty name of an os-release file.
    static std::string GetOSVersion(const std::string& releaseFile = "/etc/lsb-release",
                                    const std::string& osReleaseFile = "/etc/os-release");

    // The frame that a snapshot asked for now would capture.
    uint32_t SnapshotFrameIndex() const;

    UndoManager undoManager;
    LayoutManager layoutManager;
    // Frames drawn and presented since start-up; read from other threads to
    // check that an idle program draws nothing.
    std::atomic<uint64_t> framesDrawn{0};
    // Where a drawn frame's wall time goes, summed over the frames since the
    // counters were last cleared: waiting for the slot's fence, acquiring the
    // image, the panes (drawing, recording, their submissions), presenting.
    struct FrameTimes {
        uint64_t startNs = 0, acquireNs = 0, renderNs = 0, presentNs = 0;
    } frameTimes;
    bool snapshotRequested = false;
    std::vector<ch_Snapshot> snapshots;
    bool waitForImage = false;
    std::string name;
    std::vector<std::string> pollers;
    std::chrono::system_clock::time_point timedPollStart;
    int32_t timedPollSeconds = 5;
    ShellSeams seams;

    static CurrentFrameData current_frame;

private:
    void RunPMCommand(const std::string& message, const std::vector<std::string>& args);
    void ApplyServerStatus(const ServerStatusData& data);
    void RecreateDepthImages();
    ch_Image MakeDepthImage() const;

    AppDataIO& data;
    // Between StartFrame and FinishFrame: a snapshot request captures this frame.
    bool inFrame = false;
    float lastScale = 1.0f;
    std::string machineDescription;
};

} // namespace AppCore
