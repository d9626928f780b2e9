// CIE L*a*b* colours and their conversion to and from 8-bit sRGB (D65 white).
#pragma once

namespace ColorSpace {

struct Lab {
    double l = 0.0;
    double a = 0.0;
    double b = 0.0;
};

struct Rgb {
    double r = 0.0; // 0 to 255
    double g = 0.0;
    double b = 0.0;
};

// sRGB components 0 to 255 to L*a*b*.
Lab RgbToLab(const Rgb& rgb);
// L*a*b* to sRGB components 0 to 255, not clamped.
Rgb LabToRgb(const Lab& lab);

} // namespace ColorSpace
