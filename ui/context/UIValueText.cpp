// Text forms of floats, vectors and rectangles; independent of the locale.
#include "ui/context/UIValueText.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace UILib {

namespace {

std::string Tuple(std::initializer_list<float> values)
{
    std::string text = "(";
    for (float v : values) {
        if (text.size() > 1)
            text += ',';
        text += FloatToString(v, 2);
    }
    return text + ")";
}

} // namespace

std::string FloatToString(float value, int decimals)
{
    if (decimals < 0)
        decimals = 6;
    // The longest float in fixed notation has 39 integer digits; beyond 350
    // decimals every further digit is 0 anyway.
    decimals = std::min(decimals, 350);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

std::string VecToString(glm::vec2 v) { return Tuple({v.x, v.y}); }
std::string VecToString(glm::vec3 v) { return Tuple({v.x, v.y, v.z}); }
std::string VecToString(glm::vec4 v) { return Tuple({v.x, v.y, v.z, v.w}); }

std::string RectToString(ImRect r) { return Tuple({r.Min.x, r.Min.y, r.GetWidth(), r.GetHeight()}); }

} // namespace UILib
