// Moving and resizing a box with the mouse by its body, edges and corners,
// kept within bounds. Immediate-mode: the caller owns the box and the state.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Parts of a transformable box; edges have grab bands reaching 10 pixels out and 2 in.
enum UITransformZone : int32_t {
    UIZoneNone = 0,
    UIZoneBody = 1,
    UIZoneTopLeft = 2,
    UIZoneBottomRight = 3,
    UIZoneTopRight = 4,
    UIZoneBottomLeft = 5,
    UIZoneLeft = 6,
    UIZoneRight = 7,
    UIZoneTop = 8,
    UIZoneBottom = 9,
};

enum UITransformPhase : int32_t {
    UIPhaseIdle = 0,
    UIPhaseHover = 1,
    UIPhaseDragStarted = 2,
    UIPhaseDragging = 3,
    UIPhaseDragEnded = 4,
};

struct UITransformBBData {
    int32_t zone = 0;              // UITransformZone under the mouse or being dragged
    int32_t phase = 0;             // UITransformPhase
    glm::vec2 grabOffset{0, 0};    // mouse minus the box's minimum corner when a move started
    glm::vec2 overhang{0, 0};      // fractions of width and height allowed outside bounds while moving
};

// Zone of the box under p; moveOnly leaves only the body, noMove drops it.
int UITransformZoneAt(const ImRect& box, glm::vec2 p, bool moveOnly, bool noMove);

// One frame of interaction; box (global) changes in place. Blocked stops new
// hovers and drags but lets a running drag finish. Draws nothing.
void UITransformBB(ImRect& box, UITransformBBData& state, ImRect bounds, bool blocked, bool moveOnly, bool noMove);

} // namespace UILib
