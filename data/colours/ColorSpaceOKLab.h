// OKLab and its polar form OKLCH beside CIE L*a*b*: perceptual colour spaces
// for blends and scales, converted to and from 8-bit sRGB.
#pragma once

#include "data/colours/ColorSpaceLab.h"

namespace ColorSpace {

struct OKLab {
    double l = 0.0; // 0 black to 1 white
    double a = 0.0;
    double b = 0.0;
};

struct OKLCH {
    double l = 0.0;
    double c = 0.0; // chroma, 0 for greys
    double h = 0.0; // hue in degrees, 0 to 360
};

// Chroma below this counts as none: such a colour has chroma 0 and hue 0.
constexpr double kAchromaticChroma = 1e-13;

OKLab RgbToOKLab(const Rgb& rgb);
// Not clamped: colours outside sRGB give components outside 0 to 255.
Rgb OKLabToRgb(const OKLab& lab);
OKLCH OKLabToOKLCH(const OKLab& lab);
// Degrees reduced into [0, 360); -0 becomes 0.
double WrapHueDegrees(double degrees);
OKLab OKLCHToOKLab(const OKLCH& lch);
OKLCH RgbToOKLCH(const Rgb& rgb);
Rgb OKLCHToRgb(const OKLCH& lch);

} // namespace ColorSpace
