// The default colour themes as chart, dashboard and column files keep them:
// ordered lists of 0xRRGGBB colours, and the colour scales made of them.
// Here, below the UI, so that the records that store a theme read and write
// it without the drawing code, and the data server colours a chart as the
// program does.
#pragma once

#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace Blocks {

extern const std::vector<int> DefaultChartColorTheme;   // {0x061B42, 0x225EA8, 0x7FCDBB, 0xFFFFD9}
extern const std::vector<int> DefaultHeatmapColorTheme; // {0x440154, 0x31668D, 0x35B778, 0xFDE724}

// A theme's colour scale: a Bezier curve in L*a*b* through the first four
// colours, smoothed, and a linear RGB ramp through all colours; a colour of
// the scale mixes the two. Themes of fewer than four colours fit the curve
// through four points of their ramp; an empty theme draws black.
struct ThemeScale {
    std::vector<glm::vec3> labPoints;   // (L*, a*, b*) per theme colour
    std::vector<glm::vec3> curvePoints; // the four smoothed control points
    std::vector<glm::vec3> rampColours; // (r, g, b) in 0 to 1 per theme colour
};
ThemeScale PrepareThemeScale(const std::vector<int>& theme);
// The mixed colour at w (0 the ramp alone, 1 the curve alone), neither clamped nor reversed.
int ThemeScaleColour(const std::vector<glm::vec3>& curvePoints, const std::vector<glm::vec3>& rampColours, float mix,
                     float w);
int ThemeScaleColour(const ThemeScale& scale, float mix, float w);

// n evenly spaced colours of the scale and their weights (0 to 1; one colour
// sits at 0.5). The scale is prepared once for the whole call.
std::pair<std::vector<int>, std::vector<float>> GetColorStepsFromTheme(std::vector<int> theme, float mix, int count);
// One colour at position (not clamped, not reversed); prepares the scale afresh.
int GetColorFromTheme(std::vector<int> theme, float mix, float position);
// One colour per weight: 0 for a negative weight.
std::vector<int> GetColorsFromThemeWeights(std::vector<int> theme, float mix, std::vector<float>& weights);
// The ramp alone.
int GetLinearClr(const std::vector<int>& theme, float x);
std::vector<glm::vec3> ThemetoLinearClrs(const std::vector<int>& theme);
std::vector<glm::vec3> ThemeToLabPnts(const std::vector<int>& theme);
glm::vec3 GetLabPnts(int colour);

// The piecewise-linear ramp through colours at x; the first colour where no
// segment holds x (x <= 0, one colour, beyond the end).
glm::vec3 GetLinearRGB(const std::vector<glm::vec3>& colours, float x);
// The fitted curve's inner control points moved towards the theme's own inner
// colours as the fit ratio grows, so loops straighten.
std::vector<glm::vec3> SmoothBezierKnots(float ratio, std::vector<glm::vec3> labPoints,
                                         std::vector<glm::vec3> fitted);
// (min(high, max(low, value)) - low) / (high - low).
float GetPercInRange(float value, float low, float high);

// Keeps entries 0 and 3 (and any after 3) and writes entries 1 and 2 as the
// colours a third and two thirds of the way from entry 0 to entry 3 in OKLCH,
// along the shorter arc of hue. A theme of fewer than four entries is left
// as it is.
void AutoBlendColorTheme(std::vector<int>& theme);

} // namespace Blocks
