// OKLab through the LMS cone responses of linear sRGB (the published matrices
// of the space), and OKLCH as its chroma and hue angle.
#include "data/colours/ColorSpaceOKLab.h"

#include <cmath>

namespace ColorSpace {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

OKLab RgbToOKLab(const Rgb& rgb)
{
    // The rows of the first matrix sum to one and those of the second to one,
    // zero and zero in double precision, so a grey comes out with a chroma
    // below 1e-13 and counts as achromatic; the ten-digit published rows leave
    // about 1e-8 of false chroma, which would give greys a hue.
    const double r = SrgbToLinear(rgb.r), g = SrgbToLinear(rgb.g), b = SrgbToLinear(rgb.b);
    const double l = std::cbrt(0.4122214708018041 * r + 0.53633253634543 * g + 0.05144599285276585 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969567 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return OKLab{0.2104542683093140 * l + 0.7936177747023054 * m - 0.0040720430116193 * s,
                 1.9779985324311684 * l - 2.4285922420485799 * m + 0.4505937096174110 * s,
                 0.0259040424655478 * l + 0.7827717124575296 * m - 0.8086757549230774 * s};
}

Rgb OKLabToRgb(const OKLab& lab)
{
    const double l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3.0);
    const double m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3.0);
    const double s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3.0);
    return Rgb{LinearToSrgb(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
               LinearToSrgb(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
               LinearToSrgb(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

OKLCH OKLabToOKLCH(const OKLab& lab)
{
    const double c = std::hypot(lab.a, lab.b);
    if (c < kAchromaticChroma)
        return OKLCH{lab.l, 0.0, 0.0};
    return OKLCH{lab.l, c, WrapHueDegrees(std::atan2(lab.b, lab.a) * kDegreesPerRadian)};
}

double WrapHueDegrees(double degrees)
{
    double h = std::fmod(degrees, 360.0);
    if (h < 0.0)
        h += 360.0;
    // fmod of -0 or of a multiple of 360 may give -0; and -1e-17 + 360 rounds to 360.
    return (h == 0.0 || h >= 360.0) ? 0.0 : h;
}

OKLab OKLCHToOKLab(const OKLCH& lch)
{
    const double radians = lch.h / kDegreesPerRadian;
    return OKLab{lch.l, lch.c * std::cos(radians), lch.c * std::sin(radians)};
}

OKLCH RgbToOKLCH(const Rgb& rgb) { return OKLabToOKLCH(RgbToOKLab(rgb)); }

Rgb OKLCHToRgb(const OKLCH& lch) { return OKLabToRgb(OKLCHToOKLab(lch)); }

} // namespace ColorSpace
