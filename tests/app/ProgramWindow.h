// The real program in a window under Xvfb, driven from a test: starting it
// with its own environment, waiting for it, a private X server, the window
// manager's close request, and reading screenshots.
#pragma once

#include "support/Screenshot.h"
#include "support/TestEnv.h"


#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tarvo::test::window {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& outFile)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& e : extraEnv) {
        const std::string key = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&](const std::string& v) { return v.rfind(key, 0) == 0; });
        env.push_back(e);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the process; -1000 when it is still running after the limit.
inline int WaitFor(pid_t pid, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
        std::this_thread::sleep_for(50ms);
    }
    return -1000;
}

// The process's user and system time in clock ticks, all its threads; -1
// once it is gone.
inline long CpuTicks(pid_t pid)
{
    const std::string stat = tarvo::test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    long ticks = 0;
    // Fields 14 and 15 (utime, stime); the stream starts at field 3.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::atol(field.c_str());
    return ticks;
}

// Waits (at most 20 s) until the program has drawn what the input sent so
// far asked for: its frame loop sleeps in the window system's wait between
// events, so its CPU time stops growing once those frames are drawn. Input
// sent while one slow frame is drawn waits in the program's input queue and
// reaches the frames after it in order.
inline void Settle(pid_t pid)
{
    long last = CpuTicks(pid);
    int quiet = 0;
    for (auto end = Clock::now() + 20s; quiet < 2 && Clock::now() < end;) {
        std::this_thread::sleep_for(100ms);
        const long now = CpuTicks(pid);
        quiet = now - last <= 1 ? quiet + 1 : 0;
        last = now;
    }
}

// True once the child has ended; it is left to be waited for.
inline bool Ended(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The program's main window on the display, "" when none appeared within
// the limit or the program ended first. The window comes after the splash,
// the Vulkan set-up and the shader pipelines; on a loaded two-core machine
// running other window tests beside it (a sanitized build, software Vulkan)
// that can take minutes.
// title: the start of its title, as xdotool's pattern (a start with a
// project's archive names the window after the project once it is open).
inline std::string FindProgramWindow(const std::string& xenv, pid_t pid, std::chrono::seconds limit = 240s,
                                     const std::string& title = "^Tarvo - tvo_")
{
    std::string window;
    if (pid <= 0)
        return window;
    for (auto end = Clock::now() + limit; window.empty() && Clock::now() < end; std::this_thread::sleep_for(200ms)) {
        // Read before the search: a program that ended after showing its
        // window is still found.
        const bool ended = Ended(pid);
        window = Shell(xenv + "xdotool search --name '" + title + "' 2>/dev/null | head -n 1");
        if (ended)
            break;
    }
    return window;
}

// A private X server when the tests run without one, or when a test asks
// for one of its own (to end it under the program).
struct XServer {
    std::string name;
    pid_t server = -1;

    explicit XServer(bool own = false)
    {
        if (const char* d = std::getenv("DISPLAY"); d && *d && !own) {
            name = d;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0)
            return;
        server = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten",
                        "tcp"},
                       {}, "/dev/null");
        close(fds[1]);
        char buffer[16] = {};
        const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (n > 0)
            name = ":" + std::to_string(std::atoi(buffer));
    }
    ~XServer()
    {
        if (server > 0) {
            kill(server, SIGTERM);
            WaitFor(server, 10s);
        }
    }
};

// The client message a window manager's close button sends (WM_PROTOCOLS,
// WM_DELETE_WINDOW), laid out as Xlib's XClientMessageEvent inside an XEvent.
struct ClientMessageEvent {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
};
union XEventBytes {
    ClientMessageEvent message;
    long pad[24];
};

// Asks the window to close the way a window manager's close button does;
// Xlib is opened at run time so the tests need not link it.
inline bool SendDeleteWindow(const std::string& display, unsigned long window)
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11)
        return false;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto atom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
    auto send = reinterpret_cast<int (*)(void*, unsigned long, int, long, XEventBytes*)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
    auto closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    void* d = open ? open(display.c_str()) : nullptr;
    if (!d)
        return false;
    XEventBytes event{};
    event.message.type = 33; // ClientMessage
    event.message.window = window;
    event.message.messageType = atom(d, "WM_PROTOCOLS", 0);
    event.message.format = 32;
    event.message.data[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", 0));
    const bool sent = send(d, window, 0, 0, &event) != 0;
    flush(d);
    closeDisplay(d);
    return sent;
}

// Distinct colours of the screenshot and whether the given ones are among them.
inline std::set<uint32_t> Colours(const std::string& png)
{
    std::set<uint32_t> colours;
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!pixels)
        return colours;
    for (int i = 0; i < w * h; i += 7)
        colours.insert(uint32_t(pixels[3 * i]) << 16 | uint32_t(pixels[3 * i + 1]) << 8 | pixels[3 * i + 2]);
    stbi_image_free(pixels);
    return colours;
}

using tarvo::test::Shot;

// Whether two colours differ by at most `tolerance` in each channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The program opens its Connect page (530 x 465, centred, at least 50 px
// from the window's edges) once after start-up while no server is connected.
// Tests of the rest of the window close it with its title bar's close box:
// shoot takes a screenshot of the window, click clicks at window coordinates.
// True once the page was seen and is gone.
inline bool CloseConnectPage(const std::function<bool(Shot&)>& shoot, const std::function<void(int, int)>& click,
                             std::chrono::seconds limit = std::chrono::seconds(90))
{
    constexpr uint32_t kTitleGrey = 0xEBEEEF;
    bool clicked = false;
    for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(300))) {
        Shot s;
        if (!shoot(s))
            continue;
        const int x = std::max(50, (s.width - 530) / 2), y = std::max(50, (s.height - 465) / 2);
        // Two points of the title bar clear of its title and of its pin and
        // close buttons (the page's last 46 pixels).
        const bool open = s.At(x + 200, y + 10) == kTitleGrey && s.At(x + 440, y + 3) == kTitleGrey;
        if (!open && clicked)
            return true;
        if (open) {
            click(x + 520, y + 10);
            clicked = true;
        }
    }
    return false;
}

} // namespace tarvo::test::window
