// Colour conversions and ramp blending of the UI.
#include "ui/context/UIColor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <imgui.h>

namespace UILib {

namespace {

unsigned Red(unsigned c) { return (c >> 16) & 0xFF; }
unsigned Green(unsigned c) { return (c >> 8) & 0xFF; }
unsigned Blue(unsigned c) { return c & 0xFF; }

// 0xRRGGBB to ImGui's 0x00BBGGRR.
unsigned Swizzle(unsigned c) { return Red(c) | (Green(c) << 8) | (Blue(c) << 16); }

// Position of t in a ramp of count stops: segment index and the fraction
// within it; false when t lies before the first or after the last stop.
bool RampSegment(size_t count, float t, size_t& index, float& u)
{
    if (count <= 1 || t <= 0.0f) {
        index = 0;
        return false;
    }
    index = count - 1;
    if (t >= 1.0f)
        return false;
    const size_t n = count - 1;
    const float step = 1.0f / float(n);
    for (size_t i = 0; i < n; ++i) {
        if (t > float(i) * step && t <= float(i + 1) * step) {
            index = i;
            u = (t - float(i) * step) / step;
            return true;
        }
    }
    return false; // rounding left t in no segment: the last stop
}

// The stop at t, or the blend of the two stops around it; an empty ramp gives T().
template <typename T, typename Blend>
T BlendRamp(const std::vector<T>& stops, float t, Blend blend)
{
    if (stops.empty())
        return T();
    size_t i = 0;
    float u = 0.0f;
    if (!RampSegment(stops.size(), t, i, u))
        return stops[i];
    return blend(stops[i], stops[i + 1], u);
}

} // namespace

unsigned Cl(unsigned color) { return 0xFF000000u | Swizzle(color); }

unsigned ClWithAlpha(unsigned color, float alpha)
{
    const long a = std::clamp(std::lround(alpha * 255.0f), 0L, 255L);
    return (static_cast<unsigned>(a) << 24) | Swizzle(color);
}

unsigned ClearCl(unsigned color) { return Swizzle(color); }

void IntToVec4(unsigned color, glm::vec4& out) { out = glm::vec4(IntToRGB(color) / 255.0f, 1.0f); }

std::string IntToHexColor(unsigned color)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", Red(color), Green(color), Blue(color));
    return text;
}

int HexToInt(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
        first += 2;
    uint32_t value = 0;
    std::from_chars(first, last, value, 16); // leaves 0 when no digit is read
    return static_cast<int>(value);
}

void IntToHSV(unsigned color, float& h, float& s, float& v)
{
    ImGui::ColorConvertRGBtoHSV(Red(color) / 255.0f, Green(color) / 255.0f, Blue(color) / 255.0f, h, s, v);
}

void HexToHSV(const std::string& text, float& h, float& s, float& v)
{
    IntToHSV(static_cast<unsigned>(HexToInt(text)), h, s, v);
}

int HVStoInt(float& h, float& s, float& v)
{
    float r = 0, g = 0, b = 0;
    ImGui::ColorConvertHSVtoRGB(h, s, v, r, g, b);
    return RGBtoInt(r, g, b);
}

int UIGetBlendClr(const std::vector<int>& stops, float t)
{
    return BlendRamp(stops, t, [](int from, int to, float u) {
        const unsigned a = static_cast<unsigned>(from), b = static_cast<unsigned>(to);
        auto channel = [u](unsigned ca, unsigned cb) {
            return static_cast<int>((cb / 255.0f * u + ca / 255.0f * (1.0f - u)) * 255.0f);
        };
        return RGBtoInt(channel(Red(a), Red(b)), channel(Green(a), Green(b)), channel(Blue(a), Blue(b)));
    });
}

float UIGetBlendVal(const std::vector<float>& stops, float t)
{
    return BlendRamp(stops, t, [](float from, float to, float u) { return to * u + from * (1.0f - u); });
}

} // namespace UILib
