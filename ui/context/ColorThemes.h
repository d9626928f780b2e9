// Colour themes (ordered lists of 0xRRGGBB colours) turned into continuous
// colour scales, and the two edits the theme buttons offer: reversing a theme
// and re-spacing its middle colours evenly in OKLCH between its ends (the
// latter in data/colours/ThemeColours.h, which the data server colours with too).
#pragma once

#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "data/colours/ThemeColours.h"

namespace Blocks {

// Reverses every entry.
void FlipColorTheme(std::vector<int>& theme);

// A scale prepared once per theme: a Bezier curve in L*a*b* through the first
// four colours, smoothed, mixed with a linear RGB ramp through all colours.
// Themes read from chart and dashboard files may hold fewer than four colours:
// the curve is then fitted through four points of their ramp, so nothing is
// read past the end; an empty theme draws black.
// Preparing costs about thirty trial fits; a weight then costs one curve
// point and one ramp segment, so drawers ask for a colour per cell or bar.
class ColorThemeBlender {
public:
    std::vector<int> theme;
    float mix = 0.0f;                  // 0 the ramp alone, 1 the curve alone
    std::vector<glm::vec3> labPoints;  // (L*, a*, b*) per theme colour
    std::vector<glm::vec3> curvePoints; // the four smoothed control points
    std::vector<glm::vec3> rampColours; // (r, g, b) in 0 to 1 per theme colour
    bool reverse = false;              // weights read as 1 - w

    ColorThemeBlender(const std::vector<int>& theme, float mix);

    // The same colours with the same mix change nothing, not even reverse.
    void UpdateTheme(const std::vector<int>& newTheme, float newMix);
    // Weight clamped to [0, 1] (reversed when set); 0 for an empty theme.
    int GetColorFromWeight(float weight) const;
    void SetReverse(bool value) { reverse = value; }
    // Auto-blends the blender's own theme and prepares the scales again.
    void AutoBlend();
    // Paints rect (global) in steps of the scale from fromWeight to toWeight
    // along axis 0 (x) or 1 (y); soft edges add a 1-pixel fade on both sides.
    void DrawGradientBB(const ImRect& rect, int axis, int steps, float fromWeight, float toWeight, float fromAlpha,
                        float toAlpha, bool softEdges) const;

private:
    void Prepare();
};

} // namespace Blocks
