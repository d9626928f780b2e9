// Headless UI test harness: a UI context with its own ImGui context, a built
// font atlas and a display size (no window, no GPU), a scripted input feed
// applied per frame as the window's callbacks would, and an injectable clock.
// Tests draw inside Frame() and read the draw lists it produced.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>

#include "ui/context/UILibContext.h"

namespace tarvo::test {

// One window event of a scripted frame.
struct UiEvent {
    enum class Kind { Button, Cursor, Key, Char, Scroll, Drop, Wait };
    Kind kind = Kind::Wait;
    int code = 0;        // button, GLFW key or code point
    bool down = false;   // pressed (button and key)
    double x = 0.0, y = 0.0;
    std::string text;

    static UiEvent ButtonDown(int button = 0) { return Make(Kind::Button, button, true); }
    static UiEvent ButtonUp(int button = 0) { return Make(Kind::Button, button, false); }
    static UiEvent Move(double x, double y) { return Make(Kind::Cursor, 0, false, x, y); }
    static UiEvent KeyDown(int key) { return Make(Kind::Key, key, true); }
    static UiEvent KeyUp(int key) { return Make(Kind::Key, key, false); }
    static UiEvent Char(unsigned codepoint) { return Make(Kind::Char, int(codepoint)); }
    static UiEvent Scroll(double offset) { return Make(Kind::Scroll, 0, false, 0.0, offset); }
    static UiEvent Drop(std::string path) { return Make(Kind::Drop, 0, false, 0.0, 0.0, std::move(path)); }
    // Advances the clock between two events of the same frame.
    static UiEvent WaitMs(double ms) { return Make(Kind::Wait, 0, false, ms); }

private:
    static UiEvent Make(Kind kind, int code = 0, bool down = false, double x = 0.0, double y = 0.0,
                        std::string text = {})
    {
        UiEvent e;
        e.kind = kind;
        e.code = code;
        e.down = down;
        e.x = x;
        e.y = y;
        e.text = std::move(text);
        return e;
    }
};

// One draw command of the produced draw data, with its vertices resolved.
struct UiDrawnCommand {
    int imageIndex = 0;                 // the command's texture id as an image index
    std::vector<ImDrawVert> vertices;   // in index order, three per triangle
};

class UiHarness {
public:
    // The harness' UI context must become the current one: create it while none is current.
    explicit UiHarness(glm::vec2 displaySize = {800.0f, 600.0f});
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    UILib::UILibContext* Context() const { return ctx_; }

    // The clock the UI library reads (nanoseconds), and moving it forward.
    static int64_t Now();
    void AdvanceMs(double ms);
    // Clock time added before every frame (default 16 ms).
    void SetFrameMs(double ms) { frameMs_ = ms; }
    // Top-left corner of the window the frames draw in (global coordinates).
    void SetWindowPos(glm::vec2 pos) { windowPos_ = pos; }

    // Applies the events as window callbacks, without a frame.
    void Feed(const std::vector<UiEvent>& events);
    // One application frame: advance the clock, feed the events, UIInputUpdate,
    // then an ImGui frame with one full-display window in which draw runs,
    // closed with UIRender(false). The frame's image list and per-frame input
    // are cleared only by EndFrame (or the next Frame), so tests can read them.
    ImDrawData* Frame(const std::vector<UiEvent>& events = {}, const std::function<void()>& draw = {});
    // UIClearFrame, as the renderer does after the last pane.
    void EndFrame();

    // The commands of the last frame's draw data, in drawing order.
    static std::vector<UiDrawnCommand> Commands(const ImDrawData* data);
    // Only those drawn with the given image index.
    static std::vector<UiDrawnCommand> CommandsWithImage(const ImDrawData* data, int imageIndex);

private:
    UILib::UILibContext* ctx_ = nullptr;
    glm::vec2 displaySize_;
    glm::vec2 windowPos_{0.0f, 0.0f};
    double frameMs_ = 16.0;
    bool frameOpen_ = false;
};

} // namespace tarvo::test
