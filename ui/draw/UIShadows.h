// Soft drop shadows under floating boxes, drawn before the box in global
// coordinates with alpha falling to 0 towards the outside.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Under form buttons: the box with its minimum corner moved by twice the
// offset, four fading bands of the width and corner fans of segments steps
// (segments < 0 leaves the corners out).
void UIDropShadow(const ImRect& box, float width, float alpha, int segments, unsigned color, float dx, float dy);
// Under pages and pop-ups: the box moved by the offset with corners rounded
// by width and rings concentric steps fading from alpha to 0.
void UIDropShadow(const ImRect& box, float width, float alpha, int rings, int segments, unsigned color, float dx,
                  float dy);

} // namespace UILib
