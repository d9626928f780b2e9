// Colour scales from themes: the smoothed L*a*b* curve, the RGB ramp, their mix,
// and gradients painted from them.
#include <algorithm>
#include <cmath>

#include "ui/context/ColorThemes.h"
#include "ui/context/UIColor.h"
#include "ui/draw/UIPrimitives.h"

namespace Blocks {

// Theme and mix are stored before Prepare, which derives the cached curve and ramp from theme. mix
// is not baked into them: GetColorFromWeight applies it on each lookup.
ColorThemeBlender::ColorThemeBlender(const std::vector<int>& newTheme, float newMix)
{
    theme = newTheme;
    mix = newMix;
    Prepare();
}

void ColorThemeBlender::UpdateTheme(const std::vector<int>& newTheme, float newMix)
{
    // Unchanged input keeps the cached scales and the current reverse flag.
    if (newTheme == theme && newMix == mix)
        return;
    theme = newTheme;
    mix = newMix;
    Prepare();
}

void ColorThemeBlender::Prepare()
{
    ThemeScale scales = PrepareThemeScale(theme);
    labPoints = std::move(scales.labPoints);
    curvePoints = std::move(scales.curvePoints);
    rampColours = std::move(scales.rampColours);
    // Each rebuild clears reverse, AutoBlend's included, so a reversed scale has to be reversed
    // again afterwards.
    reverse = false;
}

int ColorThemeBlender::GetColorFromWeight(float weight) const
{
    if (theme.empty())
        return 0;
    float w = std::clamp(weight, 0.0f, 1.0f);
    // std::clamp returns NaN unchanged because its comparisons are false, so NaN is replaced after
    // it. It becomes 0 before the reversal, hence 1 on a reversed scale.
    if (std::isnan(weight))
        w = 0.0f;
    if (reverse)
        w = 1.0f - w;
    return ThemeScaleColour(curvePoints, rampColours, mix, w);
}

void ColorThemeBlender::AutoBlend()
{
    AutoBlendColorTheme(theme);
    Prepare();
}

// Draws steps strips from steps + 1 colour samples. With 4 steps and weights 0 to 1 the samples
// are 0, 0.25, 0.5, 0.75 and 1. Weights may run downwards, and those outside 0..1 take the end
// colours.
void ColorThemeBlender::DrawGradientBB(const ImRect& rect, int axis, int steps, float fromWeight, float toWeight,
                                       float fromAlpha, float toAlpha, bool softEdges) const
{
    if (steps < 1)
        return;
    const int along = axis == 0 ? 0 : 1;
    const float weightStep = (toWeight - fromWeight) / steps;
    const float positionStep = (rect.Max[along] - rect.Min[along]) / steps;
    const float alphaStep = fromAlpha == toAlpha ? 0.0f : (toAlpha - fromAlpha) / steps;
    const int across = 1 - along;
    // Soft sides straddle the rect's border: for 10 to 20 across, the body spans 10.5 to 19.5 and
    // the fringes fade out at 9.5 and 20.5. The two ends along the axis get no fringe.
    const float inset = softEdges ? 0.5f : 0.0f;
    const float lo = rect.Min[across] + inset, hi = rect.Max[across] - inset;

    float prevPos = rect.Min[along];
    int prevColour = GetColorFromWeight(fromWeight);
    float prevAlpha = fromAlpha;
    // Points are built along/across and turned into (x, y) for the axis.
    auto pt = [along](float a, float c) { return along == 0 ? glm::vec2(a, c) : glm::vec2(c, a); };
    for (int i = 1; i <= steps; ++i) {
        // Computed from i rather than summed, so rounding does not build up over the strips.
        const float pos = rect.Min[along] + i * positionStep;
        const int colour = GetColorFromWeight(fromWeight + i * weightStep);
        const float alpha = fromAlpha + i * alphaStep;
        const int pc = prevColour, cc = colour;
        const float pa = prevAlpha, ca = alpha;
        // Both branches list corners in the same order on screen, so the previous and current
        // colours pair with different corners.
        if (along == 1) {
            UILib::UIAddQuadPrim(pt(prevPos, lo), pt(prevPos, hi), pt(pos, hi), pt(pos, lo), pc, pc, cc, cc, pa, pa,
                                 ca, ca);
            if (softEdges) {
                UILib::UIAddQuadPrim(pt(prevPos, lo - 1), pt(prevPos, lo), pt(pos, lo), pt(pos, lo - 1), pc, pc, cc,
                                     cc, 0.0f, pa, ca, 0.0f);
                UILib::UIAddQuadPrim(pt(prevPos, hi), pt(prevPos, hi + 1), pt(pos, hi + 1), pt(pos, hi), pc, pc, cc,
                                     cc, pa, 0.0f, 0.0f, ca);
            }
        } else {
            UILib::UIAddQuadPrim(pt(prevPos, lo), pt(pos, lo), pt(pos, hi), pt(prevPos, hi), pc, cc, cc, pc, pa, ca,
                                 ca, pa);
            if (softEdges) {
                UILib::UIAddQuadPrim(pt(prevPos, lo - 1), pt(pos, lo - 1), pt(pos, lo), pt(prevPos, lo), pc, cc, cc,
                                     pc, 0.0f, 0.0f, ca, pa);
                UILib::UIAddQuadPrim(pt(prevPos, hi), pt(pos, hi), pt(pos, hi + 1), pt(prevPos, hi + 1), pc, cc, cc,
                                     pc, pa, ca, 0.0f, 0.0f);
            }
        }
        // The next strip starts on exactly this edge, colour and alpha, which leaves no seam.
        prevPos = pos;
        prevColour = colour;
        prevAlpha = alpha;
    }
}

} // namespace Blocks
