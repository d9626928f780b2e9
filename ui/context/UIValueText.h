// Text forms of floats, vectors and rectangles for labels, tool tips and logs.
#pragma once

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Fixed notation with that many decimals (ties to even); a negative count gives six.
std::string FloatToString(float value, int decimals);
// "(x,y)", "(x,y,z)", "(x,y,z,w)" with two decimals each.
std::string VecToString(glm::vec2 v);
std::string VecToString(glm::vec3 v);
std::string VecToString(glm::vec4 v);
// "(min x,min y,width,height)" with two decimals each.
std::string RectToString(ImRect r);

} // namespace UILib
