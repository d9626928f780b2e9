// Recording of window events into the current input and display records:
// input events are queued for UIInputUpdate, sizes and drops apply at once.
#include "ui/context/UIInputEvents.h"
#include "core/basics/Report.h"

#include <GLFW/glfw3.h>

#include <cstdio>

#include <glm/common.hpp>

#include "ui/context/UIClock.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

// A program stuck for minutes with a key repeating must not grow without bound.
constexpr size_t kInputEventsMax = 65536;

void InputEventsAppend(UIInputEvent e)
{
    InputStateData& in = *UILibIS;
    // Moves and wheel steps next to each other apply in one frame anyway:
    // keeping one of each costs nothing and bounds a long drag or spin.
    if (!in.events.empty() && in.events.back().kind == e.kind) {
        UIInputEvent& last = in.events.back();
        if (e.kind == UIInputEvent::Kind::Cursor) {
            last.pos = e.pos;
            last.pathMin = glm::min(last.pathMin, e.pos);
            last.pathMax = glm::max(last.pathMax, e.pos);
            return;
        }
        if (e.kind == UIInputEvent::Kind::Wheel) {
            last.pos.y += e.pos.y;
            return;
        }
    }
    if (in.events.size() >= kInputEventsMax) {
        if (!in.eventsOverflow) {
            Report::Warning("Input queue full: events are dropped until frames catch up");
        }
        in.eventsOverflow = true;
        return;
    }
    in.eventsOverflow = false;
    in.events.push_back(e);
}

} // namespace

void UIRecordMouseButton(int button, bool pressed)
{
    if (!UILibIS)
        return;
    UIInputEvent e;
    e.kind = UIInputEvent::Kind::Button;
    e.code = button;
    e.action = pressed ? UIKeyPress : UIKeyRelease;
    e.timeNs = UINowNs();
    InputEventsAppend(e);
}

void UIRecordCursorPos(double x, double y)
{
    if (!UILibIS)
        return;
    const glm::dvec2 scale = UILibDS ? glm::dvec2(UILibDS->scale) : glm::dvec2(1.0);
    UIInputEvent e;
    e.kind = UIInputEvent::Kind::Cursor;
    e.pos = e.pathMin = e.pathMax = glm::dvec2(x, y) * scale;
    UILibIS->cursorKnown = true;
    InputEventsAppend(e);
}

bool UICursorKnown() { return UILibIS && UILibIS->cursorKnown; }

void UIRecordCursorLeft()
{
    if (UILibIS)
        UILibIS->cursorKnown = false;
}

void UIRecordKey(int key, int action)
{
    if (!UILibIS || (action != GLFW_PRESS && action != GLFW_RELEASE))
        return;
    UIInputEvent e;
    e.kind = UIInputEvent::Kind::Key;
    e.code = key;
    e.action = action == GLFW_PRESS ? UIKeyPress : UIKeyRelease;
    InputEventsAppend(e);
}

void UIRecordChar(unsigned int codepoint)
{
    if (!UILibIS)
        return;
    UIInputEvent e;
    e.kind = UIInputEvent::Kind::Char;
    e.code = static_cast<int32_t>(codepoint);
    InputEventsAppend(e);
}

void UIRecordScroll(double yOffset)
{
    if (!UILibIS)
        return;
    UIInputEvent e;
    e.kind = UIInputEvent::Kind::Wheel;
    e.pos.y = yOffset;
    InputEventsAppend(e);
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
    UILibDS->displaySize = UILibDS->windowSize * UILibDS->scale;
}

void UIRecordFramebufferSize(int width, int height)
{
    if (!UILibDS)
        return;
    DisplayStateData& ds = *UILibDS;
    ds.framebufferSize = glm::vec2(float(width), float(height));
    // A minimised window has size 0: keep the last scale instead of dividing by zero.
    if (ds.windowSize.x > 0.0f)
        ds.framebufferScale.x = ds.framebufferSize.x / ds.windowSize.x;
    if (ds.windowSize.y > 0.0f)
        ds.framebufferScale.y = ds.framebufferSize.y / ds.windowSize.y;
}

} // namespace UILib
