// GLFW window creation, input callbacks, the splash switch and the main loop.
#include "app/c_Window.h"
#include "core/basics/Report.h"

#include "app/DisplayLoss.h"
#include "app/QuitSignal.h"
#include "app/user_AppDataIO.h"
#include "ui/context/UILib.h"

#include <GLFW/glfw3.h>
#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace AppCore {

namespace {

ExitDialogOpener exitDialogOpener = &ExitDialogStandIn;

WindowBase* Target(GLFWwindow* window) { return static_cast<WindowBase*>(glfwGetWindowUserPointer(window)); }

// Window size, scaled size and framebuffer size into the display state and the hub.
void StoreSizes(GLFWwindow* window, WindowBase& target)
{
    int w = 0, h = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window, &w, &h);
    target.UpdateWindowSize(w, h);
    glfwGetFramebufferSize(window, &fw, &fh);
    target.UpdateFramebufferSize(fw, fh);
}

// Every "tvo_icon*" image (not ".ico") of the icon folder, decoded to RGBA.
void SetWindowIcons(GLFWwindow* window)
{
    if (!ADIO)
        return;
    std::error_code ec;
    const std::filesystem::path folder = ADIO->AppFolder / "Data" / "Icons";
    if (!std::filesystem::is_directory(folder, ec))
        return;
    std::vector<GLFWimage> images;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& p = entry.path();
        if (p.stem().string().rfind("tvo_icon", 0) != 0 || p.extension() == ".ico")
            continue;
        int w = 0, h = 0, n = 0;
        unsigned char* pixels = stbi_load(p.string().c_str(), &w, &h, &n, 4);
        if (pixels)
            images.push_back(GLFWimage{w, h, pixels});
    }
    if (!images.empty())
        glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
    for (GLFWimage& image : images)
        stbi_image_free(image.pixels);
}

} // namespace

void SetExitDialogOpener(ExitDialogOpener opener) { exitDialogOpener = opener ? opener : &ExitDialogStandIn; }

bool ExitDialogIsStandIn() { return exitDialogOpener == &ExitDialogStandIn; }

void ExitDialogStandIn(WindowBase& window)
{
    window.closeState = 4;
    window.quitRequested = true;
}

float UIScaleForWorkArea(int workAreaHeight, float current)
{
    const float r = static_cast<float>(workAreaHeight) / 1080.0f;
    if (r > 2.0f)
        return 0.5f;
    if (r > 1.3f)
        return 1.0f / r;
    return current;
}

// ---- WindowBase --------------------------------------------------------------

void WindowBase::UpdateWindowSize(int width, int height)
{
    UILib::UIRecordWindowSize(width, height);
    if (ADIO && UILib::UILibDS)
        ADIO->WindowSize = {UILib::UILibDS->displaySize.x, UILib::UILibDS->displaySize.y};
}

void WindowBase::UpdateFramebufferSize(int width, int height) { UILib::UIRecordFramebufferSize(width, height); }

void WindowBase::UpdateMousePosition(double x, double y) { UILib::UIRecordCursorPos(x, y); }

// Queued like the button callback's event, so it takes its turn in order.
void WindowBase::UpdateMouseButton(unsigned long button, bool down)
{
    UILib::UIRecordMouseButton(static_cast<int>(button), down);
}

std::vector<std::pair<int, int>> WindowBase::GetMonitorSizes()
{
    std::vector<std::pair<int, int>> sizes;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i)
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]))
            sizes.emplace_back(mode->width, mode->height);
    return sizes;
}

void WindowBase::RequestClose()
{
    if (closeState == 0) {
        closeState = 1;
        exitDialogOpener(*this);
    } else if (closeState == 1 || closeState == 2) {
        NudgeExitDialog();
    }
}

void WindowBase::NudgeExitDialog()
{
    closeState = 2;
    closeStateTime = UILib::UINow();
    SetPoll("Exit", true);
}

void WindowBase::SetBlinkPoll(const std::string& name, bool on)
{
    auto it = std::find(blinkPollers.begin(), blinkPollers.end(), name);
    if (on && it == blinkPollers.end())
        blinkPollers.push_back(name);
    else if (!on && it != blinkPollers.end())
        blinkPollers.erase(it);
}

// ---- Window ------------------------------------------------------------------

namespace {

// Between a successful glfwInit and glfwTerminate. A wake posts under the
// lock and the end takes GLFW down under it: a post from another thread
// (the quit signal's watcher, a pool job) never runs into glfwTerminate,
// which closes the descriptors the post writes to.
std::mutex glfwUpLock;
bool glfwUp = false;

} // namespace

void WakeMainLoop()
{
    std::lock_guard lock(glfwUpLock);
    if (glfwUp)
        glfwPostEmptyEvent();
}

Window::~Window()
{
    std::lock_guard lock(glfwUpLock);
    glfwUp = false;
    if (window)
        glfwDestroyWindow(window);
    glfwTerminate();
}

namespace {

// GLFW's own words for its last failure, or "" when it kept none.
std::string LastGlfwError()
{
    const char* text = nullptr;
    glfwGetError(&text);
    return text ? text : "";
}

// A display that has just closed another client's connection can refuse the
// next one for a moment, so a refused start is tried again for a short while
// before the window is given up; each failure is said.
bool StartWindowSystem()
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(3);
    std::string reason;
    for (int attempt = 1;; ++attempt) {
        if (glfwInit() == GLFW_TRUE) {
            if (attempt > 1)
                Report::Info("The window system started at attempt " + std::to_string(attempt));
            return true;
        }
        reason = LastGlfwError();
        glfwTerminate();
        if (Clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Report::Error("The window system could not be started" + (reason.empty() ? std::string() : ": " + reason));
    return false;
}

} // namespace

void Window::Create(const char* title, int width, int height)
{
    if (!StartWindowSystem())
        return;
    {
        std::lock_guard lock(glfwUpLock);
        glfwUp = true;
    }
    WatchDisplayLoss();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_COCOA_RETINA_FRAMEBUFFER, GLFW_FALSE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "tarvo.plindo");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "tarvo.plindo");
    window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!window) {
        const std::string reason = LastGlfwError();
        Report::Error("Could not create the window" + (reason.empty() ? std::string() : ": " + reason));
        return;
    }
    if (GLFWmonitor* primary = glfwGetPrimaryMonitor())
        if (const GLFWvidmode* mode = glfwGetVideoMode(primary))
            glfwSetWindowPos(window, (mode->width - width) / 2, (mode->height - height) / 2);
    SetWindowIcons(window);
}

void Window::SwitchToMainWindow(WindowBase& target) const
{
    ADIO->SplashState = 2;
    target.inSplash = false;
    target.SetPoll("SplashScreen", false);
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = primary ? glfwGetVideoMode(primary) : nullptr;
    if (!mode)
        return;
    const int w = mode->width * 9 / 10, h = mode->height * 9 / 10;
    glfwHideWindow(window);
    glfwSetWindowAttrib(window, GLFW_DECORATED, GLFW_TRUE);
    glfwSetWindowPos(window, (mode->width - w) / 2, (mode->height - h) / 2);
    glfwSetWindowSize(window, w, h);
    glfwShowWindow(window);
    int x = 0, y = 0, areaW = 0, areaH = 0;
    glfwGetMonitorWorkarea(primary, &x, &y, &areaW, &areaH);
    ADIO->UIScale = UIScaleForWorkArea(areaH, ADIO->UIScale);
}

void Window::RenderingLoop(WindowBase& target) const
{
    if (!window)
        return;
    glfwSetWindowUserPointer(window, &target);
    glfwSetWindowRefreshCallback(window, WindowRefreshEvent);
    glfwSetWindowSizeCallback(window, WindowResizeEvent);
    glfwSetWindowCloseCallback(window, WindowCloseEvent);
    glfwSetMouseButtonCallback(window, MouseEvent);
    glfwSetCursorPosCallback(window, MouseMoveEvent);
    glfwSetCursorEnterCallback(window, CursorEnterEvent);
    glfwSetKeyCallback(window, KeyEvent);
    glfwSetCharCallback(window, CharEvent);
    glfwSetScrollCallback(window, ScrollEvent);
    glfwSetDropCallback(window, DropEvent);
    glfwSetInputMode(window, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
    StoreSizes(window, target);

    static std::chrono::system_clock::time_point start;
    static bool started = false;
    const double period = FramePeriod();
    std::chrono::steady_clock::time_point lastFrame{};
    while (!target.quitRequested) {
        // A quit signal's handler only noted it: the quit runs here, also for
        // one that came before the window was up to be woken.
        RunQuitSignalAction(target);
        if (target.quitRequested)
            break;
        WaitForNextFrame(target, lastFrame, period);
        RunQuitSignalAction(target);
        if (target.quitRequested)
            break;
        if (target.readyToDraw) {
            if (UILib::UILibIS)
                UILib::UILibIS->refreshRequested = false;
            lastFrame = std::chrono::steady_clock::now();
            target.RenderPipelines();
        } else {
            // sleep_for resumes after a signal until the whole time has passed
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ADIO)
            continue;
        if (ADIO->SplashState == 0) {
            if (!started) {
                start = UILib::UINow();
                started = true;
            }
            target.inSplash = true;
            target.SetPoll("SplashScreen", true);
            if (UILib::UINow() - start > std::chrono::nanoseconds(949'999'999)) {
                ADIO->SplashState = 1;
                SwitchToMainWindow(target);
            }
        } else if (ADIO->SplashState == 1) {
            SwitchToMainWindow(target);
        }
    }
    // The frames are over: a signal's quit has what is left of the process's
    // end (the window, the project and the threads let go) within a grace
    // of its own.
    NoteQuitStep();
}

double Window::FramePeriod()
{
    int rate = 0;
    if (GLFWmonitor* primary = glfwGetPrimaryMonitor())
        if (const GLFWvidmode* mode = glfwGetVideoMode(primary))
            rate = mode->refreshRate;
    return 1.0 / (rate > 0 ? rate : 60);
}

void Window::WaitForNextFrame(WindowBase& target, std::chrono::steady_clock::time_point last, double period) const
{
    using Clock = std::chrono::steady_clock;
    // Events a slow frame left queued are drawn in the next frames without
    // waiting for new input; so are pollers' frames, and a text field's
    // while a key or button is held.
    const bool animating = target.pollEvents || UILib::UIInputPending() ||
                           (!target.blinkPollers.empty() && UILib::UIInputHeld());
    const int64_t requestedNs = UILib::UIRequestedFrameInNs();
    if (animating || requestedNs == 0)
        glfwPollEvents();
    else if (requestedNs > 0)
        glfwWaitEventsTimeout(static_cast<double>(requestedNs) / 1e9);
    else
        glfwWaitEvents();
    // No frame sooner than the display can show it: the events that come
    // meanwhile are handled and wait in the input queue for that frame.
    const auto due = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
    for (auto now = Clock::now(); now < due && !target.quitRequested; now = Clock::now())
        glfwWaitEventsTimeout(std::chrono::duration<double>(due - now).count());
}

// ---- Callbacks ---------------------------------------------------------------

void Window::WindowRefreshEvent(GLFWwindow* window)
{
    WindowBase* target = Target(window);
    if (!target || !target->readyToDraw)
        return;
    UILib::UIRecordRefresh();
    target->RenderPipelines();
}

void Window::WindowResizeEvent(GLFWwindow* window, int width, int height)
{
    WindowBase* target = Target(window);
    if (!target)
        return;
    StoreSizes(window, *target);
    target->OnWindowSizeChanged();
}

void Window::WindowCloseEvent(GLFWwindow* window)
{
    // The window stays open: the exit dialog decides.
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    if (WindowBase* target = Target(window))
        target->RequestClose();
}

void Window::MouseEvent(GLFWwindow* window, int button, int action, int mods)
{
    WindowBase* target = Target(window);
    if (!target)
        return;
    // A press acts where it lands: where the moves queued before it left
    // the pointer (events are handled late when a frame is slow, and the
    // pointer has gone on since). Only when no move told us where the
    // pointer is (the window came up under it, or it came back while
    // another window held it) is the window asked.
    if (!UILib::UICursorKnown()) {
        double x = 0.0, y = 0.0;
        glfwGetCursorPos(window, &x, &y);
        UILib::UIRecordCursorPos(x, y);
    }
    UILib::UIRecordMouseButton(button, action == GLFW_PRESS);
    if (action == GLFW_RELEASE && (target->closeState == 1 || target->closeState == 2))
        target->NudgeExitDialog();
    if (target->readyToDraw)
        target->RenderPipelines();
}

void Window::MouseMoveEvent(GLFWwindow* window, double x, double y) { UILib::UIRecordCursorPos(x, y); }

void Window::CursorEnterEvent(GLFWwindow* window, int entered)
{
    // An entry comes with the pointer's place; a leave forgets it.
    if (!entered)
        UILib::UIRecordCursorLeft();
}

void Window::KeyEvent(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    UILib::UIRecordKey(key, action);
    WindowBase* target = Target(window);
    if (action == GLFW_RELEASE && target && target->readyToDraw)
        target->RenderPipelines();
}

void Window::CharEvent(GLFWwindow* window, unsigned int codepoint) { UILib::UIRecordChar(codepoint); }

void Window::ScrollEvent(GLFWwindow* window, double x, double y) { UILib::UIRecordScroll(y); }

void Window::DropEvent(GLFWwindow* window, int count, const char** paths)
{
    // Only the first file of a drop counts; the overlay hands it on in the
    // next frame in which a click is allowed.
    if (count > 0 && paths && paths[0])
        UILib::UIRecordDrop(paths[0]);
}

} // namespace AppCore
