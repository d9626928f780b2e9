// Recording of window events into the current input and display records.
#include "ui/core/UIInputEvents.h"

#include <GLFW/glfw3.h>

#include "ui/core/UIClock.h"
#include "ui/core/UILibContext.h"

namespace UILib {

namespace {

// Stores window events in the records behind UILibIS and UILibDS, and does nothing while the
// needed record is absent. Buttons, cursor and wheel overwrite the last value, whereas keys are
// queued so that a press and a release arriving between two updates both survive. Release times
// come from the UI clock.
constexpr int64_t kDoubleClickMinNs = 10'000'000;
constexpr int64_t kDoubleClickMaxNs = 300'000'000;

void SetModifier(InputStateData& in, int key, bool down)
{
    switch (key) {
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT: in.shiftDown = down; break;
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL: in.ctrlDown = down; break;
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT: in.altDown = down; break;
    case GLFW_KEY_LEFT_SUPER:
    case GLFW_KEY_RIGHT_SUPER: in.superDown = down; break;
    default: break;
    }
}

} // namespace

void UIRecordMouseButton(int button, bool pressed)
{
    if (!UILibIS)
        return;
    InputStateData& in = *UILibIS;
    if (button == 0)
        in.leftDown = pressed;
    else if (button == 1)
        in.rightDown = pressed;
    else if (button == 2)
        in.middleDown = pressed;
    if (pressed)
        return;
    const int64_t now = UINowNs();
    const int64_t sincePrevious = now - in.lastReleaseNs;
    // A last release of 0 means none was recorded yet. Releases at 1,000 ms and 1,200 ms are 200
    // ms apart and count as a double click; 5 ms or 400 ms apart do not.
    if (in.lastReleaseNs != 0 && sincePrevious > kDoubleClickMinNs && sincePrevious < kDoubleClickMaxNs)
        in.doubleClicked = true;
    in.lastReleaseNs = now;
}

void UIRecordCursorPos(double x, double y)
{
    if (!UILibIS)
        return;
    // Without a display record the position is kept unscaled.
    const glm::dvec2 scale = UILibDS ? glm::dvec2(UILibDS->scale) : glm::dvec2(1.0);
    UILibIS->mousePos = glm::dvec2(x, y) * scale;
}

void UIRecordKey(int key, int action)
{
    if (!UILibIS)
        return;
    if (action == GLFW_PRESS) {
        UILibIS->keyEvents.emplace_back(UIKeyPress, key);
        // Modifier flags change at once, while the key event itself waits in the queue for
        // UIInputUpdate.
        SetModifier(*UILibIS, key, true);
    } else if (action == GLFW_RELEASE) {
        UILibIS->keyEvents.emplace_back(UIKeyRelease, key);
        SetModifier(*UILibIS, key, false);
    }
}

void UIRecordChar(unsigned int codepoint)
{
    if (UILibIS)
        UILibIS->typedChar = static_cast<int32_t>(codepoint);
}

void UIRecordScroll(double yOffset)
{
    if (UILibIS)
        UILibIS->wheel = static_cast<float>(yOffset);
}

void UIRecordDrop(const std::string& firstPath)
{
    if (UILibIS)
        UILibIS->droppedPath = firstPath;
}

void UIRecordRefresh()
{
    if (UILibIS)
        UILibIS->refreshRequested = true;
}

void UIRecordWindowSize(int width, int height)
{
    if (!UILibDS)
        return;
    UILibDS->windowSize = glm::vec2(float(width), float(height));
    // A window 800 wide with a scale of 1.5 gives a display 1200 wide. Cursor positions get the
    // same factor, so the two can be compared.
    UILibDS->displaySize = UILibDS->windowSize * UILibDS->scale;
}

void UIRecordFramebufferSize(int width, int height)
{
    if (!UILibDS)
        return;
    DisplayStateData& ds = *UILibDS;
    // The scale is measured against the window size recorded last: 1600 framebuffer pixels over a
    // width of 800 give 2.
    ds.framebufferSize = glm::vec2(float(width), float(height));
    // A minimised window has size 0: keep the last scale instead of dividing by zero.
    if (ds.windowSize.x > 0.0f)
        ds.framebufferScale.x = ds.framebufferSize.x / ds.windowSize.x;
    if (ds.windowSize.y > 0.0f)
        ds.framebufferScale.y = ds.framebufferSize.y / ds.windowSize.y;
}

} // namespace UILib
