// Driving the real program in its window from a test thread: starting it,
// work run on its main thread between frames, waiting for frames or for a
// condition seen there, and the pointer and keys as a user drives them.
#pragma once

#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/basics/Utf8.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/chrome/Overlay.h"
#include "panes/worksheet/WorkSheet.h"
#include "program/Composition.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/Patience.h"
#include "support/Screenshot.h"
#include "ui/context/UIContextMenu.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"
#include "ui/widgets/UIWidgets.h"

namespace tarvo::test::frames {

using Clock = std::chrono::steady_clock;

// Runs `work` on the main thread through the pool's main queue, asks for a
// few frames after it, and waits until it has run. The work comes as a
// std::function, here and in WaitFor: the pool's job (a packaged task) is
// then made for one type in a test source, not for each of its hundreds of
// lambdas, which the sanitized build compiled at great cost.
inline bool OnMain(AppCore::PipelineManager& pipelines, const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    TPOOL->PushMainJob([&] {
        work();
        pipelines.QueueForwardFrames(3);
        done = true;
    });
    const auto deadline = Clock::now() + kHangBound;
    while (!done && Clock::now() < deadline) {
        glfwPostEmptyEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done;
}

// Waits until `count` more frames were drawn.
inline bool WaitFrames(AppCore::PipelineManager& pipelines, uint64_t count)
{
    const uint64_t target = pipelines.framesDrawn + count;
    const auto deadline = Clock::now() + kHangBound;
    while (pipelines.framesDrawn < target && Clock::now() < deadline) {
        glfwPostEmptyEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pipelines.framesDrawn >= target;
}

// Checks `condition` on the main thread until it holds or `bound` passes:
// typed keys reach a slow program one per frame, so a fixed number of frames
// is not enough on a loaded machine.
inline bool WaitFor(AppCore::PipelineManager& pipelines, const std::function<bool()>& condition,
                    std::chrono::milliseconds bound = kHangBound)
{
    const auto deadline = Clock::now() + bound;
    bool holds = false;
    while (!holds && Clock::now() < deadline) {
        if (!OnMain(pipelines, [&] { holds = condition(); }))
            return false;
        if (!holds)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return holds;
}

// Starts the program on a new temporary project, as "tarvo -new" does.
// The tests of one process share their user folder: a program an earlier
// test ended without its clean exit would make this one ask to recover that
// project, a question none of these tests is about.
inline void StartNew(Tarvo::Program& program)
{
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    program.Hub().CrashRecovery = false;
}

// Starts the program as "tarvo -import FILE" does, before its window opens.
inline void StartImporting(Tarvo::Program& program, const std::string& file)
{
    const char* argv[] = {"tarvo", "-import", file.c_str()};
    program.Start(3, argv);
}

// Opens the window without the Connect page the program shows once after
// start-up while no server is connected: it covers the middle of the window
// and keeps frames drawing while it is open, which tests of other parts do
// not expect.
inline void OpenWindowWithoutConnectPage(Tarvo::Program& program)
{
    program.OpenWindow();
    AppCore::Overlay::links.connectPageWanted = [] { return false; };
}

// A new worksheet in the first half with its tiles connected (40 columns,
// 200 rows); the name the registry gave it.
inline std::string NewConnectedWorksheet(const std::string& name)
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string sheet = sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, name, -1);
    if (sheet == name)
        sheets.Tiles().Connect(sheet, 40, 200);
    return sheet;
}

// A new project holding the connected worksheet `name`, its window not yet
// open (so a test can fill the sheet first); false when the sheet was not made.
inline bool StartNewWithWorksheet(Tarvo::Program& program, const std::string& name)
{
    StartNew(program);
    return NewConnectedWorksheet(name) == name;
}

// A new project holding the connected worksheet `name`, its window open
// past the Connect page; the window's pipelines, or null when the sheet or
// the window was not made.
inline AppCore::PipelineManager* StartWithWorksheet(Tarvo::Program& program, const std::string& name)
{
    if (!StartNewWithWorksheet(program, name))
        return nullptr;
    OpenWindowWithoutConnectPage(program);
    return program.Pipelines();
}

// The pane `find` returns on the main thread once it is there, after a few
// more frames drawn with it; null when it never came.
template <class F> auto WaitForPane(AppCore::PipelineManager& pipelines, F&& find) -> decltype(find())
{
    decltype(find()) pane = nullptr;
    if (!WaitFor(pipelines, [&] { return (pane = find()) != nullptr; }) || !WaitFrames(pipelines, 5))
        return nullptr;
    return pane;
}

// The worksheet pane of `sheet`, as WaitForPane finds it; when it never
// comes the program is asked to quit, so the test's frame loop ends.
inline AppCore::WorkSheet* WaitForWorkSheet(Tarvo::Program& program, const std::string& sheet)
{
    AppCore::WorkSheet* pane =
        WaitForPane(*program.Pipelines(), [&] { return AppCore::WorkSheet::GetWorkSheetPtr(sheet, false); });
    if (!pane)
        program.RequestQuit();
    return pane;
}

// The worksheet pane of `sheet`, as WaitForWorkSheet finds it, with nothing
// selected and no active cell and two frames drawn so: where typing on the
// sheet starts from. Null when the pane never came.
inline AppCore::WorkSheet* WaitForClearedWorkSheet(Tarvo::Program& program, const std::string& sheet)
{
    AppCore::WorkSheet* pane = WaitForWorkSheet(program, sheet);
    if (!pane)
        return nullptr;
    OnMain(*program.Pipelines(), [&] {
        Blocks::WS_ResetSel(pane->State);
        pane->State.ActiveCell = {-1, -1};
    });
    WaitFrames(*program.Pipelines(), 2);
    return pane;
}

// The worksheet pane of `sheet` once the splash is over and the pane has laid
// out its cells, after three more frames; null when that never came.
inline AppCore::WorkSheet* LaidOutWorkSheet(AppCore::PipelineManager& pipelines, const std::string& sheet)
{
    AppCore::WorkSheet* pane = nullptr;
    const bool ready = WaitFor(pipelines, [&] {
        pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false);
        return pane && AppCore::ADIO->SplashState == 2 && pane->State.CellRect.GetWidth() > 0;
    });
    return ready && WaitFrames(pipelines, 3) ? pane : nullptr;
}

// xdotool with its error output hidden.
inline void Xdo(const std::string& args) { std::system(("xdotool " + args + " 2>/dev/null").c_str()); }

// Queues one character on the main thread as the window's callbacks report
// a character typed without a key of the keyboard's layout (an input
// method's, a compose sequence's): the unknown key's press, the character
// and the release. xdotool cannot bring such a character to the window: it
// maps a spare key for a moment, which the window's keyboard map, read when
// it opened, never learns, so the window sees the key and no character.
inline bool QueueTypedCharacter(AppCore::PipelineManager& pipelines, char32_t code)
{
    return OnMain(pipelines, [code] {
        UILib::UIRecordKey(GLFW_KEY_UNKNOWN, GLFW_PRESS);
        UILib::UIRecordChar(unsigned(code));
        UILib::UIRecordKey(GLFW_KEY_UNKNOWN, GLFW_RELEASE);
    });
}

// The pointer and the keyboard as a user drives them, each step waited for
// until the program's own input has seen it, so a test checks
// what the program drew for each step rather than for several at once.
class Pointer {
public:
    // Coordinates are the window's own; the window's place on the screen is
    // read once here.
    Pointer(AppCore::PipelineManager& pipelines, GLFWwindow* window) : m_pipelines(pipelines)
    {
        OnMain(pipelines, [&] { glfwGetWindowPos(window, &m_originX, &m_originY); });
    }

    bool MoveTo(float x, float y)
    {
        const int px = int(x), py = int(y);
        Xdo("mousemove " + std::to_string(m_originX + px) + " " + std::to_string(m_originY + py));
        return WaitFor(m_pipelines, [&] {
            const UILib::InputStateData* in = UILib::UILibIS;
            const glm::vec2 scale = UILib::UILibDS ? UILib::UILibDS->scale : glm::vec2(1.0f);
            return in && std::abs(in->mousePos.x - px * scale.x) < scale.x + 0.01 &&
                   std::abs(in->mousePos.y - py * scale.y) < scale.y + 0.01;
        });
    }
    bool Press() { return Button("mousedown 1", true); }
    bool Release() { return Button("mouseup 1", false); }
    bool Click(float x, float y) { return MoveTo(x, y) && Press() && Release(); }
    // Double-clicks where the pointer is until `seen` holds on the main
    // thread; whether it came to hold. A double click is two releases within
    // 300 ms by the events' clock: a machine too busy to deliver them in time
    // gets another try, up to three.
    template <class F> bool DoubleClick(F&& seen)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Xdo("click --repeat 2 --delay 60 1");
            if (WaitFor(m_pipelines, seen, std::chrono::seconds(10)))
                return true;
        }
        return false;
    }

    // Holds the keys down in order (e.g. {"ctrl", "a"}) until `seen` holds on
    // the main thread, then lets them go in reverse order; whether it held.
    // A key held past the program's repeat delay acts again, as it does for a
    // user, so this suits only keys whose repeat changes nothing.
    template <class F> bool Chord(std::initializer_list<const char*> keys, F&& seen)
    {
        const auto [down, up] = ChordKeys(keys);
        Xdo(down);
        const bool held = WaitFor(m_pipelines, seen);
        Xdo(up);
        return held;
    }
    // Presses the keys in order and lets them go in reverse order at once
    // (e.g. {"ctrl", "z"}), then waits until `seen` holds on the main thread.
    // The program's input queue gives each press and release a frame of its
    // own, so the shortcut acts once however slowly the frames come.
    template <class F> bool Shortcut(std::initializer_list<const char*> keys, F&& seen)
    {
        const auto [down, up] = ChordKeys(keys);
        Xdo(down + " " + up);
        return WaitFor(m_pipelines, seen);
    }

    // Types the UTF-8 text one character at a time ("\n" as Return), each
    // waited for until `taken()` (read on the main thread: the length of the
    // edited text, or the caret's place where the editor pairs brackets) has
    // grown by the character's bytes: a program that draws slowly takes one
    // typed character a frame. ASCII goes through xdotool, other characters
    // as QueueTypedCharacter brings them.
    template <class F> bool Type(const std::string& text, F&& taken)
    {
        long start = -1;
        OnMain(m_pipelines, [&] { start = long(taken()); });
        for (size_t i = 0; i < text.size();) {
            const size_t next = SLib::Utf8Next(text, i);
            const std::string c = text.substr(i, next - i);
            size_t length = 0;
            const char32_t code = SLib::Utf8Decode(c, 0, length);
            if (c == "\n")
                Xdo("key Return");
            else if (code >= 0x80)
                QueueTypedCharacter(m_pipelines, code);
            else
                Xdo("type -- '" + (c == "'" ? std::string("'\\''") : c) + "'");
            if (!WaitFor(m_pipelines, [&] { return long(taken()) == start + long(next); }))
                return false;
            i = next;
        }
        return true;
    }

    int OriginX() const { return m_originX; }
    int OriginY() const { return m_originY; }

private:
    // The xdotool steps that press the keys in order and release them in
    // reverse order.
    static std::pair<std::string, std::string> ChordKeys(std::initializer_list<const char*> keys)
    {
        std::string down, up;
        for (const char* key : keys) {
            down += std::string(" keydown ") + key;
            up = std::string(" keyup ") + key + up;
        }
        return {down.substr(1), up.substr(1)};
    }
    bool Button(const char* action, bool down)
    {
        Xdo(action);
        return WaitFor(m_pipelines, [&] { return UILib::UILibIS && UILib::UILibIS->leftDown == down; });
    }

    AppCore::PipelineManager& m_pipelines;
    int m_originX = 0, m_originY = 0;
};

// Drops the file on the program's window as the window system hands a drop
// over: through the drop callback the window installed (watcher thread).
inline void DropOnWindow(Tarvo::Program& program, const std::string& path)
{
    OnMain(*program.Pipelines(), [&] {
        GLFWwindow* window = program.Window()->GetParameters().Window;
        const GLFWdropfun installed = glfwSetDropCallback(window, nullptr);
        glfwSetDropCallback(window, installed);
        const char* paths[] = {path.c_str()};
        if (installed)
            installed(window, 1, paths);
    });
}

// A rectangle as a failure message shows it.
inline std::string DescribeRect(const ImRect& r)
{
    std::ostringstream out;
    out << "(" << r.Min.x << ", " << r.Min.y << ")-(" << r.Max.x << ", " << r.Max.y << ")";
    return out.str();
}

// A worksheet cell's rectangle in window pixels, read on the main thread;
// columns count from 0 and rows from 1, as the pane does.
inline ImRect WorksheetCell(AppCore::PipelineManager& pipelines, AppCore::WorkSheet& pane, long column, long row)
{
    ImRect rect;
    OnMain(pipelines, [&] { rect = Blocks::WS_ImRectFromCord({column, row}, pane.State); });
    return rect;
}

// Clicks the middle of the cell; whether it became the pane's active cell.
inline bool ClickWorksheetCell(Pointer& pointer, AppCore::PipelineManager& pipelines, AppCore::WorkSheet& pane,
                               long column, long row)
{
    const ImRect rect = WorksheetCell(pipelines, pane, column, row);
    pointer.Click(rect.GetCenter().x, rect.GetCenter().y);
    return WaitFor(pipelines, [&] { return pane.State.ActiveCell == std::array<long, 2>{column, row}; });
}

// A right click where the pointer is, and the wait for the context menu of
// that name; its rectangle in window pixels goes into box.
inline bool RightClickMenu(AppCore::PipelineManager& pipelines, const std::string& name, std::array<float, 4>& box)
{
    Xdo("click 3");
    return WaitFor(pipelines, [&] {
        const UILib::UIContextMenu* shown = UILib::UIGetContextMenu();
        box = AppCore::ADIO->ContextMenuRect;
        return shown && shown->name == name && box[0] < box[2];
    });
}

} // namespace tarvo::test::frames
