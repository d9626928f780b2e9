// Per-frame input edges and the input queries of the UI library.
#include "ui/core/UIInput.h"

#include <cmath>
#include <cstdio>

#include "ui/core/UIGeometry.h"
#include "ui/core/UILibContext.h"

namespace UILib {

namespace {

// Turns the raw button, cursor and key records into one frame's edges and answers the widgets'
// queries from them. UIInputUpdate must run once per frame after the window events are recorded,
// since each run compares the raw flags with those of the run before and overwrites the edges.
// Keys differ from buttons: they come from a queue that UpdateKeys works off one transition at a
// time. The mouse and key queries read the shared record behind UILibIS and need it to be set.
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

void ReleaseHeldKey(InputStateData& in)
{
    // Saved before key is cleared, so during the release frame prevKey still names the key that
    // went up.
    in.prevKey = in.key;
    in.key = 0;
    in.keyHeld = false;
    in.keyState = UIEdgeReleased;
}

void NoKeyChange(InputStateData& in)
{
    in.prevKey = in.key;
    in.keyState = UIEdgeNone;
    // Reached when no queued event fits the current state, such as a release with no key held;
    // left in place, they would be scanned again next time.
    in.keyEvents.clear();
}

// At most one key transition per update; events behind it wait for later frames.
void UpdateKeys(InputStateData& in)
{
    auto& queue = in.keyEvents;
    if (in.clearKeyEvents) {
        // The reset wins over queued events: they are dropped unread, and no release edge is
        // reported for a key that was held.
        in.key = in.prevKey = in.keyState = 0;
        in.keyHeld = false;
        queue.clear();
        in.clearKeyEvents = false;
        return;
    }
    if (queue.empty()) {
        in.prevKey = in.key;
        in.keyState = UIEdgeNone;
        return;
    }
    if (in.keyHeld) {
        for (size_t i = 0; i < queue.size(); ++i) {
            const int32_t action = queue[i].first;
            if (action == UIKeyPress) {
                // A new key ends the held one first; the press waits for the next update.
                ReleaseHeldKey(in);
                // Entry i, the new press, stays. With A held and a press of B queued, this update
                // reports A released, and the next finds no key held and reports B down.
                queue.erase(queue.begin(), queue.begin() + i);
                return;
            }
            if (action == UIKeyRelease) {
                ReleaseHeldKey(in);
                queue.erase(queue.begin(), queue.begin() + i + 1);
                return;
            }
        }
        NoKeyChange(in);
        return;
    }
    for (size_t i = 0; i < queue.size(); ++i) {
        if (queue[i].first == UIKeyPress) {
            in.key = queue[i].second;
            in.keyHeld = true;
            in.prevKey = 0;
            in.keyState = UIEdgeDown;
            // Releases queued ahead of the press go with it, as no key was held for them to end.
            queue.erase(queue.begin(), queue.begin() + i + 1);
            return;
        }
    }
    NoKeyChange(in);
}

char KeyChar(int32_t key) { return key == 0 ? '0' : static_cast<char>(key & 0xFF); }

} // namespace

void UIInputUpdate()
{
    if (!UILibIS)
        return;
    InputStateData& in = *UILibIS;
    UpdateButton(in.leftDown, in.leftDownPrev, in.leftState);
    UpdateButton(in.rightDown, in.rightDownPrev, in.rightState);
    UpdateButton(in.middleDown, in.middleDownPrev, in.middleState);

    in.mouseDelta = in.mousePos - in.prevMousePos;
    if (std::fabs(in.mouseDelta.x + in.mouseDelta.y) >= 2.0)
        in.doubleClicked = false;
    // Must follow the delta, which would otherwise come out as zero.
    in.prevMousePos = in.mousePos;

    UpdateKeys(in);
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
    // Reading consumes the offset: a second call in the same frame gets 0 and AnyScroll turns
    // false, so the first widget to ask takes the scroll.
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

// Also true in the release frame, when the down flag is already false, so a caller can still
// handle the end of a drag.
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

// A press over the widget makes id ImGui's active item, and this keeps returning true while the
// button is held, even if the cursor leaves. The first call after the button is up clears the id
// and returns false.
bool GetActiveState(bool hovered, unsigned id)
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (UILibIS->leftState == UIEdgeDown && hovered) {
        ImGuiWindow* window = g.CurrentWindow;
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
    }
    if (g.ActiveId == id) {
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
    std::printf("%s\t%c\t%c\t%d\t%d\n", label.c_str(), KeyChar(in.key), KeyChar(in.prevKey), in.keyState,
                in.keyHeld ? 1 : 0);
}

} // namespace UILib
