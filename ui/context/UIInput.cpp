// Per-frame input edges and the input queries of the UI library.
#include "ui/context/UIInput.h"

#include <cmath>
#include <cstdio>

#include <GLFW/glfw3.h>

#include "core/system/LogManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

constexpr int64_t kInputDoubleClickMinNs = 10'000'000;
constexpr int64_t kInputDoubleClickMaxNs = 300'000'000;

void UpdateButton(bool down, bool& prev, int32_t& state)
{
    if (down && !prev)
        state = UIEdgeDown;
    else if (!down && prev)
        state = UIEdgeReleased;
    else
        state = UIEdgeNone;
    prev = down;
}

// The flag of a modifier key (left or right), null for any other key.
bool* InputModifierFlag(InputStateData& in, int key)
{
    switch (key) {
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT: return &in.shiftDown;
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL: return &in.ctrlDown;
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT: return &in.altDown;
    case GLFW_KEY_LEFT_SUPER:
    case GLFW_KEY_RIGHT_SUPER: return &in.superDown;
    default: return nullptr;
    }
}

void InputSetModifier(InputStateData& in, int key, bool down)
{
    if (bool* flag = InputModifierFlag(in, key))
        *flag = down;
}

bool InputIsModifier(InputStateData& in, int key) { return InputModifierFlag(in, key) != nullptr; }

void ReleaseHeldKey(InputStateData& in)
{
    in.prevKey = in.key;
    in.key = 0;
    in.keyHeld = false;
    in.keyState = UIEdgeReleased;
}

bool* InputButtonFlag(InputStateData& in, int button)
{
    switch (button) {
    case 0: return &in.leftDown;
    case 1: return &in.rightDown;
    case 2: return &in.middleDown;
    default: return nullptr;
    }
}

// What this update already changed: an event that would change it again waits for the next frame.
struct InputFrameChanges {
    bool key = false;        // the key fields must not change again
    bool keyApplied = false; // a queued key event changed them
    bool character = false;
    bool buttons[3] = {false, false, false};
    bool anyButton = false;
    // Only typing so far: a key's press with its character, or a character
    // alone. More typing joins the frame; a key that needs its own frame or
    // a click ends it.
    bool typing = false;
    bool typedKeyReleased = false; // the key pressed last in the typing was let go
    bool moved = false;            // a cursor event moved the pointer 2 pixels or more
};

bool InputIsShift(int key) { return key == GLFW_KEY_LEFT_SHIFT || key == GLFW_KEY_RIGHT_SHIFT; }

// A reader consumed the key: the key fields are forgotten, so no later
// reader sees it again. The events queued behind it stay and apply in order:
// a text field consumes the key of every character it takes, and the keys
// typed after it (an Enter at the end of a fast burst) are the user's next keys.
void InputForgetConsumedKey(InputStateData& in)
{
    in.key = in.prevKey = in.keyState = 0;
    in.keyHeld = false;
    in.clearKeyEvents = false;
}

// A key event while the frame holds only typing: releases and Shift join
// it; so does a press that types a character (the character follows it).
// Any other key waits for its own frame. The key fields show the last typed
// key pressed; its release, when it came, is applied in the next frame.
bool InputApplyTypingKey(InputStateData& in, InputFrameChanges& changed)
{
    const UIInputEvent& event = in.events.front();
    if (event.action == UIKeyRelease) {
        if (InputIsModifier(in, event.code))
            InputSetModifier(in, event.code, false);
        else if (event.code == in.key)
            changed.typedKeyReleased = true;
        return true;
    }
    if (InputIsShift(event.code)) {
        InputSetModifier(in, event.code, true);
        return true;
    }
    const bool types = in.events.size() > 1 && in.events[1].kind == UIInputEvent::Kind::Char;
    if (InputIsModifier(in, event.code) || !types)
        return false;
    in.key = event.code;
    in.keyHeld = true;
    in.prevKey = 0;
    in.keyState = UIEdgeDown;
    changed.key = changed.keyApplied = true;
    changed.typedKeyReleased = false;
    return true;
}

// Applies the key event at the front of the queue; false when it has to wait
// for a later frame. Only one key transition per frame, typing aside: a
// release while no key is held changes nothing and does not count as the
// frame's transition.
bool InputApplyKey(InputStateData& in, InputFrameChanges& changed)
{
    const UIInputEvent& event = in.events.front();
    if (changed.typing)
        return !changed.anyButton && InputApplyTypingKey(in, changed);
    // Keys and clicks take turns: a key after a click waits for the next
    // frame, so a reader sees the click (the cell it selects) before the key.
    // Modifiers are not turns of their own: Ctrl and a click make one Ctrl-click.
    const bool modifier = InputIsModifier(in, event.code);
    if (changed.key || (changed.anyButton && !modifier))
        return false;
    if (event.action == UIKeyRelease) {
        InputSetModifier(in, event.code, false);
        // A release of any key ends the held key.
        if (in.keyHeld) {
            changed.keyApplied = !InputIsModifier(in, in.key);
            ReleaseHeldKey(in);
            changed.key = true;
        }
        return true;
    }
    if (in.keyHeld) {
        // A new key ends the held one first; the press waits for the next update.
        changed.keyApplied = !InputIsModifier(in, in.key);
        ReleaseHeldKey(in);
        changed.key = true;
        return false;
    }
    // The character a press types belongs to the frame of the press.
    if (changed.character && in.events.size() > 1 && in.events[1].kind == UIInputEvent::Kind::Char)
        return false;
    InputSetModifier(in, event.code, true);
    in.key = event.code;
    in.keyHeld = true;
    in.prevKey = 0;
    in.keyState = UIEdgeDown;
    changed.key = true;
    changed.keyApplied = !modifier;
    return true;
}

// Two pixels or more apart along either axis.
bool InputMovedFrom(const glm::dvec2& from, const glm::dvec2& to)
{
    return std::fabs(to.x - from.x) >= 2.0 || std::fabs(to.y - from.y) >= 2.0;
}

void InputApplyButton(InputStateData& in, const UIInputEvent& e, InputFrameChanges& changed)
{
    if (bool* down = InputButtonFlag(in, e.code)) {
        *down = e.action == UIKeyPress;
        changed.buttons[e.code] = true;
        changed.anyButton = true;
    }
    if (e.action != UIKeyRelease)
        return;
    // Two releases close in time make a double click only where the pointer
    // stayed from the first release to the second: a click on another cell
    // right after a click is a new click, and a press, a drag and a release
    // are a drag, wherever it ends.
    const int64_t sincePrevious = e.timeNs - in.lastReleaseNs;
    if (in.lastReleaseNs != 0 && sincePrevious > kInputDoubleClickMinNs && sincePrevious < kInputDoubleClickMaxNs &&
        !in.movedSinceRelease && !InputMovedFrom(in.lastReleasePos, in.mousePos))
        in.doubleClicked = true;
    in.lastReleaseNs = e.timeNs;
    in.lastReleasePos = in.mousePos;
    in.movedSinceRelease = false;
}

// Applies queued events from the front until one would change what this
// frame already changed; the rest wait for the following frames.
void InputApplyQueued(InputStateData& in, InputFrameChanges& changed)
{
    while (!in.events.empty()) {
        const UIInputEvent& event = in.events.front();
        switch (event.kind) {
        case UIInputEvent::Kind::Key:
            if (!InputApplyKey(in, changed))
                return;
            break;
        case UIInputEvent::Kind::Char:
            if ((changed.character && !changed.typing) || changed.anyButton)
                return;
            if (!changed.character) {
                in.typedChar = event.code;
                // Typing goes on in this frame after a character alone or
                // after the press of the key that typed it.
                changed.typing = !changed.key || (changed.keyApplied && in.keyState == UIEdgeDown);
            }
            in.typedText.push_back(static_cast<char32_t>(event.code));
            changed.character = true;
            break;
        case UIInputEvent::Kind::Button:
            if ((event.code >= 0 && event.code < 3 && changed.buttons[event.code]) || changed.keyApplied ||
                changed.character)
                return;
            // A drag's last moves are seen with the button still held: its
            // release waits for the next frame, so what follows the drag
            // (a knob, a selected block) ends where the pointer let go. A
            // click's jitter of a pixel is no drag.
            if (event.action == UIKeyRelease && changed.moved)
                if (const bool* down = InputButtonFlag(in, event.code); down && *down)
                    return;
            InputApplyButton(in, event, changed);
            break;
        case UIInputEvent::Kind::Cursor:
            // The click of this frame is seen where it happened.
            if (changed.anyButton)
                return;
            if (InputMovedFrom(in.mousePos, event.pathMin) || InputMovedFrom(in.mousePos, event.pathMax))
                changed.moved = true;
            in.mousePos = event.pos;
            if (InputMovedFrom(in.lastReleasePos, event.pathMin) || InputMovedFrom(in.lastReleasePos, event.pathMax))
                in.movedSinceRelease = true;
            break;
        case UIInputEvent::Kind::Wheel: in.wheel += static_cast<float>(event.pos.y); break;
        }
        in.events.pop_front();
    }
}

// Applies the queue for this frame; a typed key let go within the typing
// gets its release edge in the next frame.
void InputApplyFrame(InputStateData& in, InputFrameChanges& changed)
{
    InputApplyQueued(in, changed);
    if (changed.typedKeyReleased) {
        UIInputEvent release;
        release.kind = UIInputEvent::Kind::Key;
        release.code = in.key;
        release.action = UIKeyRelease;
        in.events.push_front(release);
    }
}

char KeyChar(int32_t key) { return key == 0 ? '0' : static_cast<char>(key & 0xFF); }

} // namespace

void UIInputUpdate()
{
    if (!UILibIS)
        return;
    InputStateData& in = *UILibIS;
    InputFrameChanges changed;
    in.typedText.clear();
    if (in.clearKeyEvents) {
        const int32_t forgotten = in.key;
        InputForgetConsumedKey(in);
        changed.key = true; // the frame's key fields are the cleared ones
        // The forgotten key's release would change nothing: it does not hold up the queue.
        if (forgotten != 0 && !in.events.empty() && in.events.front().kind == UIInputEvent::Kind::Key &&
            in.events.front().action == UIKeyRelease && in.events.front().code == forgotten)
            in.events.pop_front();
    }
    InputApplyFrame(in, changed);

    UpdateButton(in.leftDown, in.leftDownPrev, in.leftState);
    UpdateButton(in.rightDown, in.rightDownPrev, in.rightState);
    UpdateButton(in.middleDown, in.middleDownPrev, in.middleState);

    in.mouseDelta = in.mousePos - in.prevMousePos;
    if (std::fabs(in.mouseDelta.x + in.mouseDelta.y) >= 2.0)
        in.doubleClicked = false;
    // Typing ends the gesture too: a double click that found nothing to act
    // on (an empty cell being edited) must not later select the first
    // characters typed into it, which the next one would then replace.
    if (changed.character || (changed.keyApplied && in.keyState == UIEdgeDown))
        in.doubleClicked = false;
    in.prevMousePos = in.mousePos;

    if (!changed.key) {
        in.prevKey = in.key;
        in.keyState = UIEdgeNone;
    }
}

bool UIInputPending() { return UILibIS && !UILibIS->events.empty(); }

std::u32string UITypedText()
{
    if (!UILibIS)
        return {};
    const InputStateData& in = *UILibIS;
    if (!in.typedText.empty())
        return in.typedText;
    return in.typedChar != 0 ? std::u32string(1, static_cast<char32_t>(in.typedChar)) : std::u32string();
}

void UIConsumeTypedText()
{
    if (!UILibIS)
        return;
    UILibIS->typedChar = 0;
    UILibIS->typedText.clear();
    UILibIS->clearKeyEvents = true;
}

void UIUseKeyUpNow()
{
    if (!UILibIS)
        return;
    InputStateData& in = *UILibIS;
    in.typedChar = 0;
    in.typedText.clear();
    // The key's release, when it comes, finds no key held and changes nothing.
    InputForgetConsumedKey(in);
    in.clearKeyEvents = true;
}

bool UIInputHeld()
{
    return UILibIS && (UILibIS->keyHeld || UILibIS->leftDown || UILibIS->rightDown || UILibIS->middleDown);
}

glm::dvec2 GetMousePosD() { return UILibIS->mousePos; }

glm::vec2 GetMousePos() { return glm::vec2(UILibIS->mousePos); }

glm::vec2 GetGlobalMousePos() { return glm::vec2(UILibIS->mousePos); }

glm::vec2 GetLocalMousePos()
{
    const glm::vec2 w = UIWindowPos();
    return glm::vec2(UILibIS->mousePos - glm::dvec2(w));
}

glm::vec2 GetMouseDelta() { return glm::vec2(UILibIS->mouseDelta); }

float GetMouseScroll()
{
    const float wheel = UILibIS->wheel;
    UILibIS->wheel = 0.0f;
    return wheel;
}

bool AnyScroll() { return UILibIS->wheel != 0.0f; }

bool MouseDown() { return UILibIS->leftDown; }
bool RightMouseDown() { return UILibIS->rightDown; }
bool MiddleMouseDown() { return UILibIS->middleDown; }
bool AnyMouseDown() { return UILibIS->leftDown || UILibIS->rightDown || UILibIS->middleDown; }
bool MouseRelease() { return UILibIS->leftState == UIEdgeReleased; }
bool RightMouseRelease() { return UILibIS->rightState == UIEdgeReleased; }

bool MouseDownOrRelease(int button)
{
    const InputStateData& in = *UILibIS;
    switch (button) {
    case 0: return in.leftDown || in.leftState == UIEdgeReleased;
    case 1: return in.rightDown || in.rightState == UIEdgeReleased;
    case 2: return in.middleDown || in.middleState == UIEdgeReleased;
    default: return false;
    }
}

bool DragStart() { return UILibIS->leftState == UIEdgeDown; }
bool RightDragStart() { return UILibIS->rightState == UIEdgeDown; }
bool MiddleDragStart() { return UILibIS->middleState == UIEdgeDown; }
bool DragStartLR() { return UILibIS->leftState == UIEdgeDown || UILibIS->rightState == UIEdgeDown; }
bool DoubleClicked() { return UILibIS->doubleClicked; }

bool GetOverState(const ImRect& r) { return VecInBB(GetGlobalMousePos(), r); }

void UICaptureMouse(ImGuiID id, ImGuiWindow* window, bool focus)
{
    ImGui::SetActiveID(id, window);
    if (focus) {
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
    }
    ImGui::GetCurrentContext()->ActiveIdNoClearOnFocusLoss = true;
}

bool GetActiveState(bool hovered, unsigned id)
{
    ImGuiContext& context = *ImGui::GetCurrentContext();
    if (UILibIS->leftState == UIEdgeDown && hovered)
        UICaptureMouse(id, context.CurrentWindow);
    if (context.ActiveId == id) {
        if (UILibIS->leftDown)
            return true;
        ImGui::ClearActiveID();
    }
    return false;
}

int GetKeyDown() { return UILibIS->key; }

void LogKeyState(std::string label)
{
    if (!UILibIS)
        return;
    const InputStateData& in = *UILibIS;
    DebugTrace(label + "\t" + KeyChar(in.key) + "\t" + KeyChar(in.prevKey) + "\t" + std::to_string(in.keyState) + "\t" +
               (in.keyHeld ? "1" : "0"));
}

} // namespace UILib
