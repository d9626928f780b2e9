// The mouse, key and wheel state that every widget reads: the window's events
// queued in arrival order, the values UIInputUpdate applied from them, and the
// per-frame edges it derives.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include <glm/vec2.hpp>

namespace UILib {

// Edge codes of buttons and keys, valid from one UIInputUpdate to the next.
enum UIEdge : int32_t { UIEdgeNone = 0, UIEdgeDown = 1, UIEdgeReleased = 2 };
// Actions of queued key and button events.
enum UIKeyAction : int32_t { UIKeyPress = 1, UIKeyRelease = 2 };

// One window event waiting for a frame to apply it.
struct UIInputEvent {
    enum class Kind : int32_t { Key, Char, Button, Cursor, Wheel };
    Kind kind = Kind::Key;
    int32_t code = 0;    // GLFW key, code point or button
    int32_t action = 0;  // UIKeyAction of a key or button
    glm::dvec2 pos{0.0, 0.0}; // cursor position (UI pixels); a wheel's offset is pos.y
    int64_t timeNs = 0;  // clock time of the event, for the double-click rule
    // Moves next to each other are kept as one, at the last position; the
    // box of all their positions keeps whether the pointer went away and
    // came back (a drag is no click).
    glm::dvec2 pathMin{0.0, 0.0}, pathMax{0.0, 0.0};
};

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

    // Window events not applied yet, oldest first. A slow frame leaves them
    // here instead of merging them, so no click or typed character is lost.
    std::deque<UIInputEvent> events;
    bool eventsOverflow = false;  // the queue was full and an event was dropped

    int32_t typedChar = 0;   // first code point typed this frame, 0 when none
    // Every code point typed this frame, in order: the characters typed
    // between two frames arrive together (UITypedText reads them).
    std::u32string typedText;
    int32_t key = 0;         // GLFW key code held, 0 when none
    int32_t prevKey = 0;     // key before this update, or the key just released
    int32_t keyState = 0;    // UIEdge of the key
    bool keyHeld = false;
    // A reader consumed the key: the next update forgets the key fields; the
    // events queued behind it stay.
    bool clearKeyEvents = false;

    glm::dvec2 mousePos{0.0, 0.0};     // global coordinates (UI pixels)
    glm::dvec2 prevMousePos{0.0, 0.0};
    glm::dvec2 mouseDelta{0.0, 0.0};

    std::string droppedPath;
    float wheel = 0.0f;      // wheel offsets applied this frame, added up

    bool shiftDown = false;
    bool altDown = false;
    bool ctrlDown = false;
    bool superDown = false;

    bool doubleClicked = false;   // cleared once the mouse moves
    bool refreshRequested = false;

    // Not set by anything yet; text editing reads it as "caps lock off".
    bool capsLockDown = false;
    // Clock time (ns) of the previous applied button release, for the double-click rule.
    int64_t lastReleaseNs = 0;
    glm::dvec2 lastReleasePos{0.0, 0.0}; // where that release happened
    // The pointer went 2 pixels or more from that release since: the next
    // release ends a drag or a click elsewhere, never a double click.
    bool movedSinceRelease = false;
    // A cursor event told where the pointer is since it last entered the
    // window: a button event is then placed where the events before it left
    // the pointer, not where the pointer is when the event is handled.
    bool cursorKnown = false;
};

} // namespace UILib
