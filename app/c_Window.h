// The one GLFW window of the program, its input callbacks and the main loop,
// and WindowBase, the interface through which the window drives the renderer.
#pragma once

#include "gpu/device/ch_VulkanTools.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct GLFWwindow;

namespace AppCore {

// What the window asks of the renderer; the pipeline manager implements it.
class WindowBase {
public:
    virtual ~WindowBase() = default;

    virtual void OnWindowSizeChanged() = 0;
    virtual void RenderPipelines() = 0;
    virtual void SetPoll(std::string name, bool on) = 0;
    virtual void SetTimedPoll(int seconds) = 0;
    virtual void QueueForwardFrames(int count) = 0;
    virtual std::vector<unsigned char> GetDisplayBuffer(unsigned x, unsigned y, unsigned width, unsigned height) = 0;

    // Size updates of the resize callback: window size, scaled size and the
    // hub's WindowSize; framebuffer size and its ratio to the window size.
    void UpdateWindowSize(int width, int height);
    void UpdateFramebufferSize(int width, int height);
    void UpdateMousePosition(double x, double y);
    void UpdateMouseButton(unsigned long button, bool down);
    // Width and height of the current video mode of every monitor.
    static std::vector<std::pair<int, int>> GetMonitorSizes();

    // A close request: the first opens the exit dialog, later ones (and mouse
    // releases while it is open) make it blink.
    void RequestClose();
    void NudgeExitDialog();

    // A poller that needs frames only when the drawing asks for one at a
    // time (a blinking caret's next change) or while a key or mouse button
    // is held (key repeat, a drag): a text field's focus. Input still wakes
    // the loop as always.
    void SetBlinkPoll(const std::string& name, bool on);
    std::vector<std::string> blinkPollers;

    bool quitRequested = false;
    // 0 running, 1 exit dialog open, 2 exit dialog blinking, 3 saving then
    // quitting, 4 quitting without saving.
    int closeState = 0;
    std::chrono::system_clock::time_point closeStateTime = std::chrono::system_clock::now();
    bool readyToDraw = false;
    bool inSplash = false;
    bool pollEvents = false;
};

// Opens the exit dialog (focus 1000 "Exit"). The focus manager and its exit
// dialog live in a higher folder and replace this; until then the stand-in
// below answers "Don't Save" at once, so closing the window ends the program.
using ExitDialogOpener = void (*)(WindowBase& window);
void SetExitDialogOpener(ExitDialogOpener opener);
void ExitDialogStandIn(WindowBase& window);
bool ExitDialogIsStandIn();

// Wakes the main loop from its wait for events; callable from any thread.
// Does nothing while GLFW is not up (before the window's start, after its
// end, in tests without a window): GLFW reports a call made then into one
// buffer of its own, which two threads would write at once.
void WakeMainLoop();

// UI scale for a primary monitor's work area height: 0.5 above twice
// 1080 pixels, 1080 / height above 1.3 times, else the current scale.
float UIScaleForWorkArea(int workAreaHeight, float current);

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Initialises GLFW and makes the window, centred on the primary monitor;
    // prints "Could not create Window " when GLFW gives none.
    void Create(const char* title, int width, int height);
    WindowParameters GetParameters() const { return WindowParameters{window}; }
    // Runs until the target's quitRequested is set. Draws at most at the
    // display's refresh rate (60 frames a second when it is unknown): while
    // something polls or input waits, one frame per refresh; otherwise it
    // sleeps until input comes or the time a drawing asked for.
    void RenderingLoop(WindowBase& target) const;
    // Seconds between two frames at the primary monitor's refresh rate.
    static double FramePeriod();

    static void WindowRefreshEvent(GLFWwindow* window);
    static void WindowResizeEvent(GLFWwindow* window, int width, int height);
    static void WindowCloseEvent(GLFWwindow* window);
    static void MouseEvent(GLFWwindow* window, int button, int action, int mods);
    static void MouseMoveEvent(GLFWwindow* window, double x, double y);
    static void CursorEnterEvent(GLFWwindow* window, int entered);
    static void KeyEvent(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void CharEvent(GLFWwindow* window, unsigned int codepoint);
    static void ScrollEvent(GLFWwindow* window, double x, double y);
    static void DropEvent(GLFWwindow* window, int count, const char** paths);
    static void EnterEvent(GLFWwindow* window, int entered) {}

    // The splash window becomes the main window: 90 % of the primary
    // monitor, centred, decorated; the UI scale follows the work area.
    void SwitchToMainWindow(WindowBase& target) const;

private:
    // Waits in the window system until the next frame is due: events are
    // handled meanwhile, and no frame comes sooner than period after last.
    void WaitForNextFrame(WindowBase& target, std::chrono::steady_clock::time_point last, double period) const;

    GLFWwindow* window = nullptr;
};

} // namespace AppCore
