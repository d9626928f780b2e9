// sRGB <-> CIE XYZ <-> CIE L*a*b*, with the D65 reference white.
#include "data/colours/ColorSpaceLab.h"

#include <algorithm>
#include <cmath>

namespace ColorSpace {

namespace {

constexpr double kWhiteX = 95.047, kWhiteY = 100.0, kWhiteZ = 108.883;
constexpr double kEpsilon = 216.0 / 24389.0; // (6/29)^3
constexpr double kKappa = 24389.0 / 27.0;

double LabF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

double LabFInverse(double f)
{
    const double t = f * f * f;
    return t > kEpsilon ? t : (116.0 * f - 16.0) / kKappa;
}

} // namespace

double SrgbToLinear(double c)
{
    c /= 255.0;
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

double LinearToSrgb(double c)
{
    const double magnitude = std::fabs(c);
    const double v = magnitude > 0.0031308 ? 1.055 * std::pow(magnitude, 1.0 / 2.4) - 0.055 : 12.92 * magnitude;
    return std::copysign(v, c) * 255.0;
}

Lab RgbToLab(const Rgb& rgb)
{
    const double r = SrgbToLinear(rgb.r), g = SrgbToLinear(rgb.g), b = SrgbToLinear(rgb.b);
    const double x = (r * 0.4124564 + g * 0.3575761 + b * 0.1804375) * 100.0;
    const double y = (r * 0.2126729 + g * 0.7151522 + b * 0.0721750) * 100.0;
    const double z = (r * 0.0193339 + g * 0.1191920 + b * 0.9503041) * 100.0;
    const double fx = LabF(x / kWhiteX), fy = LabF(y / kWhiteY), fz = LabF(z / kWhiteZ);
    return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Rgb LabToRgb(const Lab& lab)
{
    const double fy = (lab.l + 16.0) / 116.0;
    const double fx = fy + lab.a / 500.0;
    const double fz = fy - lab.b / 200.0;
    const double x = LabFInverse(fx) * kWhiteX / 100.0;
    const double y = LabFInverse(fy) * kWhiteY / 100.0;
    const double z = LabFInverse(fz) * kWhiteZ / 100.0;
    const double r = x * 3.2404542 + y * -1.5371385 + z * -0.4985314;
    const double g = x * -0.9692660 + y * 1.8760108 + z * 0.0415560;
    const double b = x * 0.0556434 + y * -0.2040259 + z * 1.0572252;
    return Rgb{LinearToSrgb(r), LinearToSrgb(g), LinearToSrgb(b)};
}

namespace {

unsigned Red(unsigned c) { return (c >> 16) & 0xFF; }
unsigned Green(unsigned c) { return (c >> 8) & 0xFF; }
unsigned Blue(unsigned c) { return c & 0xFF; }

// A channel of 0 to 1 as 0 to 255, truncated. Past what an int holds a float
// is a whole multiple of 256, whose byte is 0; a channel that is no number
// packs as 0 too (a colour mixed by a chart file's smoothing may be either).
int ChannelTo255(float c)
{
    const float v = c * 255.0f;
    return v > -2147483648.0f && v < 2147483648.0f ? static_cast<int>(v) : 0;
}

// v within [low, high]; low for no number.
double ClampedOrLow(double v, double low, double high) { return std::isnan(v) ? low : std::clamp(v, low, high); }

} // namespace

// Each byte is taken before it is shifted, so a large channel cannot overflow.
int RGBtoInt(int r, int g, int b) { return ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF); }

int RGBtoInt(float r, float g, float b) { return RGBtoInt(ChannelTo255(r), ChannelTo255(g), ChannelTo255(b)); }

int RGBtoInt(glm::vec3 rgb) { return RGBtoInt(rgb.x, rgb.y, rgb.z); }

int RGBtoInt(glm::vec4 rgba) { return RGBtoInt(rgba.x, rgba.y, rgba.z); }

glm::vec3 IntToRGB(unsigned color) { return glm::vec3(float(Red(color)), float(Green(color)), float(Blue(color))); }

glm::vec3 HexToRGBVec(int color) { return IntToRGB(static_cast<unsigned>(color)) / 255.0f; }

ColorSpace::Lab ClToLab(unsigned color)
{
    return ColorSpace::RgbToLab(ColorSpace::Rgb{double(Red(color)), double(Green(color)), double(Blue(color))});
}

int LabtoInt(ColorSpace::Lab lab)
{
    lab.l = ClampedOrLow(lab.l, 0.0, 100.0);
    lab.a = ClampedOrLow(lab.a, -86.185, 98.254);
    lab.b = ClampedOrLow(lab.b, -107.863, 94.482);
    const ColorSpace::Rgb rgb = ColorSpace::LabToRgb(lab);
    // Colours outside the sRGB gamut are clamped per channel: masking them
    // to 8 bits would wrap 256 to 0 and -1 to 255.
    auto channel = [](double c) { return static_cast<int>(ClampedOrLow(c, 0.0, 255.0)); };
    return RGBtoInt(channel(rgb.r), channel(rgb.g), channel(rgb.b));
}

} // namespace ColorSpace
