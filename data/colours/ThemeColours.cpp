/*
 * Turns a theme, an ordered list of 0xRRGGBB colours, into colours at positions along it.
 * PrepareThemeScale does the work that depends on the theme alone, giving a Bezier curve in L*a*b*
 * and a straight ramp in RGB; ThemeScaleColour then samples both at one position and mixes them.
 * Functions that return several colours prepare the scale once and sample it repeatedly, while
 * GetLinearClr uses the ramp alone. AutoBlendColorTheme stands apart: it rewrites a theme's two
 * middle colours by blending its first and fourth in OKLCH.
 */
#include "data/colours/ThemeColours.h"

#include "core/basics/Beziers.h"
#include "data/colours/ColorSpaceLab.h"
#include "data/colours/ColorSpaceOKLab.h"

#include <algorithm>
#include <cmath>

namespace Blocks {

const std::vector<int> DefaultChartColorTheme = {0x061B42, 0x225EA8, 0x7FCDBB, 0xFFFFD9};
const std::vector<int> DefaultHeatmapColorTheme = {0x440154, 0x31668D, 0x35B778, 0xFDE724};

ThemeScale PrepareThemeScale(const std::vector<int>& theme)
{
    ThemeScale scales;
    scales.labPoints = ThemeToLabPnts(theme);
    scales.rampColours = ThemetoLinearClrs(theme);
    if (theme.empty())
        return scales;
    // The fit needs four points; a shorter theme lends four points of its ramp.
    std::vector<glm::vec3> fitPoints = scales.labPoints;
    if (fitPoints.size() < 4) {
        fitPoints.clear();
        for (int k = 0; k <= 3; ++k) {
            // Samples the ramp at 0, 1/3, 2/3 and 1, so black and white lend greys of 0, 85, 170
            // and 255. The factor 255 is needed because the ramp holds 0 to 1 and RgbToLab takes 0
            // to 255.
            const glm::vec3 rgb = GetLinearRGB(scales.rampColours, k / 3.0f) * 255.0f;
            const ColorSpace::Lab lab = ColorSpace::RgbToLab(ColorSpace::Rgb{rgb.x, rgb.y, rgb.z});
            fitPoints.emplace_back(float(lab.l), float(lab.a), float(lab.b));
        }
    }
    float ratio = 0.0f, second = 0.0f;
    std::vector<glm::vec3> fitted = BezierFitMinimized(fitPoints, ratio, second);
    // Four equal colours have a chord and a polygon of length 0: their ratio is
    // 0/0, and the fit (four equal points) is used as it is.
    if (std::isnan(ratio))
        ratio = 1.0f;
    scales.curvePoints = SmoothBezierKnots(ratio, fitPoints, std::move(fitted));
    return scales;
}

int ThemeScaleColour(const std::vector<glm::vec3>& curvePoints, const std::vector<glm::vec3>& rampColours, float mix,
                  float w)
{
    const glm::vec3 p = GetBezierPoint(curvePoints, w);
    // Packing and unpacking the colour brings the curve point into the sRGB range, channel by
    // channel, before it is mixed. It also cuts the channels to whole bytes.
    const glm::vec3 curve = ColorSpace::HexToRGBVec(ColorSpace::LabtoInt(ColorSpace::Lab{p.x, p.y, p.z}));
    const glm::vec3 ramp = GetLinearRGB(rampColours, w);
    // A mix of 0 gives the ramp alone and 1 the curve alone.
    return ColorSpace::RGBtoInt((1.0f - mix) * ramp + mix * curve);
}

int ThemeScaleColour(const ThemeScale& scales, float mix, float w)
{
    return ThemeScaleColour(scales.curvePoints, scales.rampColours, mix, w);
}

std::pair<std::vector<int>, std::vector<float>> GetColorStepsFromTheme(std::vector<int> theme, float mix, int count)
{
    std::pair<std::vector<int>, std::vector<float>> steps;
    if (count < 1)
        return steps;
    const ThemeScale scales = PrepareThemeScale(theme);
    for (int i = 0; i < count; ++i) {
        // A single colour is taken from the middle, which also avoids 0/0. Five colours sit at 0,
        // 0.25, 0.5, 0.75 and 1.
        const float w = count == 1 ? 0.5f : float(i) / float(count - 1);
        steps.first.push_back(ThemeScaleColour(scales, mix, w));
        steps.second.push_back(w);
    }
    return steps;
}

int GetColorFromTheme(std::vector<int> theme, float mix, float position)
{
    return ThemeScaleColour(PrepareThemeScale(theme), mix, position);
}

std::vector<int> GetColorsFromThemeWeights(std::vector<int> theme, float mix, std::vector<float>& weights)
{
    const ThemeScale scales = PrepareThemeScale(theme);
    std::vector<int> colours;
    colours.reserve(weights.size());
    // A negative weight gives 0, which is black, instead of being skipped, so that each colour
    // keeps the index of its weight.
    for (float w : weights)
        colours.push_back(w < 0.0f ? 0 : ThemeScaleColour(scales, mix, w));
    return colours;
}

int GetLinearClr(const std::vector<int>& theme, float x)
{
    return ColorSpace::RGBtoInt(GetLinearRGB(ThemetoLinearClrs(theme), x));
}

std::vector<glm::vec3> ThemetoLinearClrs(const std::vector<int>& theme)
{
    std::vector<glm::vec3> colours;
    colours.reserve(theme.size());
    for (int c : theme)
        colours.push_back(ColorSpace::HexToRGBVec(c));
    return colours;
}

std::vector<glm::vec3> ThemeToLabPnts(const std::vector<int>& theme)
{
    std::vector<glm::vec3> points;
    points.reserve(theme.size());
    for (int c : theme)
        points.push_back(GetLabPnts(c));
    return points;
}

glm::vec3 GetLabPnts(int colour)
{
    const ColorSpace::Lab lab = ColorSpace::ClToLab(static_cast<unsigned>(colour));
    return glm::vec3(float(lab.l), float(lab.a), float(lab.b));
}

glm::vec3 GetLinearRGB(const std::vector<glm::vec3>& colours, float x)
{
    if (colours.empty())
        return glm::vec3(0.0f);
    const size_t n = colours.size();
    if (n > 1) {
        // The colours are evenly spaced. With three of them a segment is 0.5 wide, so x = 0.75
        // lies halfway through the second and mixes the second and third colours equally.
        const float width = 1.0f / float(n - 1);
        float start = 0.0f;
        for (size_t i = 0; i + 1 < n; ++i) {
            // The start is excluded and the end included, so a position on an inner colour belongs
            // to one segment only. Position 0 matches none and gets the first colour from the
            // final return.
            if (start < x && x <= start + width) {
                const float t = (x - start) / width;
                return colours[i] * (1.0f - t) + colours[i + 1] * t;
            }
            start += width;
        }
    }
    return colours[0];
}

std::vector<glm::vec3> SmoothBezierKnots(float ratio, std::vector<glm::vec3> labPoints, std::vector<glm::vec3> fitted)
{
    // The blend reads four points from both lists; with fewer in either, the fit goes back
    // unchanged.
    if (labPoints.size() < 4 || fitted.size() < 4)
        return fitted;
    // f rises from 0 to 1 as ratio goes from 1 to 2.5, and g as it goes from 2 to 8. A ratio of
    // 1.75 gives f = 0.5 and g = 0; a ratio of 5 gives f = 1 and g = 0.5.
    const float f = (std::clamp(ratio, 1.0f, 2.5f) - 1.0f) / 1.5f;
    const float g = (std::clamp(ratio, 2.0f, 8.0f) - 2.0f) / 6.0f;
    const std::vector<glm::vec3>& p = labPoints;
    // g moves each inner knot from the theme's own point toward the midpoint of that point's two
    // neighbours.
    const glm::vec3 k1 = g * (p[0] + p[2]) * 0.5f + (1.0f - g) * p[1];
    const glm::vec3 k2 = g * (p[1] + p[3]) * 0.5f + (1.0f - g) * p[2];
    // f decides how far the inner knots leave the fit: at a ratio of 1 they are the fitted ones.
    // The end knots are the theme's own end points at every ratio.
    return {p[0], f * k1 + (1.0f - f) * fitted[1], f * k2 + (1.0f - f) * fitted[2], p[3]};
}

float GetPercInRange(float value, float low, float high)
{
    // The value is held in the range first, so 15 in 10 to 20 gives 0.5 and 25 gives 1. low and
    // high must differ, since their difference is the divisor.
    return (std::min(high, std::max(low, value)) - low) / (high - low);
}

namespace {

ColorSpace::OKLCH ThemeBlendToOKLCH(int colour)
{
    const glm::vec3 rgb = ColorSpace::IntToRGB(static_cast<unsigned>(colour));
    return ColorSpace::RgbToOKLCH(ColorSpace::Rgb{rgb.x, rgb.y, rgb.z});
}

// Per channel: nearest integer (halves away from zero), clipped to a byte; no gamut mapping.
int ThemeBlendToByte(double component) { return static_cast<int>(std::clamp(std::round(component), 0.0, 255.0)); }

int ThemeBlendToColour(ColorSpace::OKLCH lch)
{
    // A negative chroma would point to the opposite hue, so it is raised to 0, a grey.
    lch.c = std::max(lch.c, 0.0);
    const ColorSpace::Rgb rgb = ColorSpace::OKLCHToRgb(lch);
    return ColorSpace::RGBtoInt(ThemeBlendToByte(rgb.r), ThemeBlendToByte(rgb.g), ThemeBlendToByte(rgb.b));
}

} // namespace

void AutoBlendColorTheme(std::vector<int>& theme)
{
    // Colours 0 and 3 are read and 1 and 2 overwritten, so a shorter theme is left as it is.
    // Colours past the fourth are not touched.
    if (theme.size() < 4)
        return;
    const ColorSpace::OKLCH from = ThemeBlendToOKLCH(theme[0]);
    const ColorSpace::OKLCH to = ThemeBlendToOKLCH(theme[3]);

    // The end's hue on the shorter arc from the start's; exactly 180 goes the positive way.
    const double turn = ColorSpace::WrapHueDegrees(to.h - from.h);
    double fromHue = from.h;
    // May leave 0 to 360 on purpose, so that the blend runs straight along the arc: from 350 to 20
    // the turn is 30 and toHue is 380. From 20 to 350 the turn is 330 and toHue is -10.
    double toHue = turn <= 180.0 ? from.h + turn : from.h + turn - 360.0;
    // A grey end has no hue of its own: it takes the other end's.
    if (to.c < ColorSpace::kAchromaticChroma)
        toHue = fromHue;
    else if (from.c < ColorSpace::kAchromaticChroma)
        fromHue = toHue;

    for (int k = 1; k <= 2; ++k) {
        const double t = k / 3.0;
        // Wrapping comes after the mixing: between 350 and 380 the two samples fall at 360 and
        // 370, which become 0 and 10.
        const ColorSpace::OKLCH sample{(1.0 - t) * from.l + t * to.l, (1.0 - t) * from.c + t * to.c,
                                       ColorSpace::WrapHueDegrees((1.0 - t) * fromHue + t * toHue)};
        theme[k] = ThemeBlendToColour(sample);
    }
}

} // namespace Blocks
