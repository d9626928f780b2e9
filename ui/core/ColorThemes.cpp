// The default themes and the two theme edits: reversing and auto-blending.
#include "ui/core/ColorThemes.h"

#include <algorithm>
#include <cmath>

#include "ui/core/ColorSpaceOKLab.h"
#include "ui/core/UIColor.h"

namespace Blocks {

namespace {

ColorSpace::OKLCH ThemeBlendToOKLCH(int colour)
{
    const glm::vec3 rgb = UILib::IntToRGB(static_cast<unsigned>(colour));
    return ColorSpace::RgbToOKLCH(ColorSpace::Rgb{rgb.x, rgb.y, rgb.z});
}

// Per channel: nearest integer (halves away from zero), clipped to a byte; no gamut mapping.
int ThemeBlendToByte(double component) { return static_cast<int>(std::clamp(std::round(component), 0.0, 255.0)); }

int ThemeBlendToColour(ColorSpace::OKLCH lch)
{
    lch.c = std::max(lch.c, 0.0);
    const ColorSpace::Rgb rgb = ColorSpace::OKLCHToRgb(lch);
    return UILib::RGBtoInt(ThemeBlendToByte(rgb.r), ThemeBlendToByte(rgb.g), ThemeBlendToByte(rgb.b));
}

} // namespace

void FlipColorTheme(std::vector<int>& theme) { std::reverse(theme.begin(), theme.end()); }

void AutoBlendColorTheme(std::vector<int>& theme)
{
    if (theme.size() < 4)
        return;
    const ColorSpace::OKLCH from = ThemeBlendToOKLCH(theme[0]);
    const ColorSpace::OKLCH to = ThemeBlendToOKLCH(theme[3]);

    // The end's hue on the shorter arc from the start's; exactly 180 goes the positive way.
    const double turn = ColorSpace::WrapHueDegrees(to.h - from.h);
    double fromHue = from.h;
    double toHue = turn <= 180.0 ? from.h + turn : from.h + turn - 360.0;
    // A grey end has no hue of its own: it takes the other end's.
    if (to.c < ColorSpace::kAchromaticChroma)
        toHue = fromHue;
    else if (from.c < ColorSpace::kAchromaticChroma)
        fromHue = toHue;

    for (int k = 1; k <= 2; ++k) {
        const double t = k / 3.0;
        const ColorSpace::OKLCH sample{(1.0 - t) * from.l + t * to.l, (1.0 - t) * from.c + t * to.c,
                                       ColorSpace::WrapHueDegrees((1.0 - t) * fromHue + t * toHue)};
        theme[k] = ThemeBlendToColour(sample);
    }
}

} // namespace Blocks
