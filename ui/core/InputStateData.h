// The mouse, key and wheel state that every widget reads: raw values from the
// window's callbacks plus the per-frame edges UIInputUpdate derives from them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include <glm/vec2.hpp>

namespace UILib {

// Edge codes of buttons and keys, valid from one UIInputUpdate to the next.
enum UIEdge : int32_t { UIEdgeNone = 0, UIEdgeDown = 1, UIEdgeReleased = 2 };
// Actions of queued key events.
enum UIKeyAction : int32_t { UIKeyPress = 1, UIKeyRelease = 2 };

struct InputStateData {
    bool leftDown = false;
    bool leftDownPrev = false;
    int32_t leftState = 0;   // UIEdge of this frame
    bool rightDown = false;
    bool rightDownPrev = false;
    int32_t rightState = 0;
    bool middleDown = false;
    bool middleDownPrev = false;
    int32_t middleState = 0;

    int32_t typedChar = 0;   // code point typed this frame, 0 when none
    int32_t key = 0;         // GLFW key code held, 0 when none
    int32_t prevKey = 0;     // key before this update, or the key just released
    int32_t keyState = 0;    // UIEdge of the key
    bool keyHeld = false;
    std::deque<std::pair<int32_t, int32_t>> keyEvents; // (UIKeyAction, key), oldest first
    bool clearKeyEvents = false; // a reader consumed the key: drop queue and key fields next update

    glm::dvec2 mousePos{0.0, 0.0};     // global coordinates (UI pixels)
    glm::dvec2 prevMousePos{0.0, 0.0};
    glm::dvec2 mouseDelta{0.0, 0.0};

    std::string droppedPath;
    float wheel = 0.0f;      // latest wheel offset of this frame

    bool shiftDown = false;
    bool altDown = false;
    bool ctrlDown = false;
    bool superDown = false;

    bool doubleClicked = false;   // cleared once the mouse moves
    bool refreshRequested = false;

    // Not set by anything yet; text editing reads it as "caps lock off".
    bool capsLockDown = false;
    // Clock time (ns) of the previous button release, for the double-click rule.
    int64_t lastReleaseNs = 0;
};

} // namespace UILib
