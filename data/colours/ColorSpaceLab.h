// CIE L*a*b* colours and their conversion to and from 8-bit sRGB (D65 white),
// and the packed 0xRRGGBB colours of the program's files with their unpacking:
// below the UI, so that the records and the data server share them.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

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

// sRGB components 0 to 255 to linear light 0 to 1, and back (not clamped; a
// negative linear value encodes as the negative of its magnitude's encoding).
double SrgbToLinear(double component);
double LinearToSrgb(double linear);

// sRGB components 0 to 255 to L*a*b*.
Lab RgbToLab(const Rgb& rgb);
// L*a*b* to sRGB components 0 to 255, not clamped.
Rgb LabToRgb(const Lab& lab);

// Packing: components are truncated (after scaling by 255 for floats) and
// each masked to 8 bits, so an out-of-range component wraps.
int RGBtoInt(int r, int g, int b);
int RGBtoInt(float r, float g, float b);
int RGBtoInt(glm::vec3 rgb);
int RGBtoInt(glm::vec4 rgba); // alpha ignored

// Unpacking.
glm::vec3 IntToRGB(unsigned color); // components 0 to 255
glm::vec3 HexToRGBVec(int color);   // components 0 to 1

// CIE L*a*b* (D65).
Lab ClToLab(unsigned color);
int LabtoInt(Lab lab);

} // namespace ColorSpace
