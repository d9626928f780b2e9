// Stand-in for the UI's global line primitive (UIAddGlobalLine and its alpha
// form) used by the text underlines until the shape layer provides it.
#pragma once

#include <glm/vec2.hpp>
#include <imgui.h>

namespace UILib {

// One line in a packed ImGui colour, straight into the current window's draw list.
inline void UITextLineStandIn(glm::vec2 a, glm::vec2 b, ImU32 color, float thickness)
{
    ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), color, thickness);
}

} // namespace UILib
