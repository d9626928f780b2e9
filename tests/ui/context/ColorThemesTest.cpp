// Theme edits (flip, auto-blend in OKLCH) and the blended colour scale:
// weights, reverse, steps, short themes and painted gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <glm/vec4.hpp>

#include "data/colours/ColorSpaceOKLab.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIColor.h"
#include "ui/support/DrawCapture.h"
#include "ui/support/UiHarness.h"

namespace {

using Blocks::ColorThemeBlender;
using Theme = std::vector<int>;

int Red(int c) { return (c >> 16) & 0xFF; }
int Green(int c) { return (c >> 8) & 0xFF; }
int Blue(int c) { return c & 0xFF; }

// Largest per-channel difference of two packed colours.
int ChannelDistance(int a, int b)
{
    return std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}

double HueOf(int c) { return ColorSpace::RgbToOKLCH(ColorSpace::Rgb{double(Red(c)), double(Green(c)), double(Blue(c))}).h; }

TEST(ColorThemeEdits, FlipReversesEveryEntry)
{
    struct Case {
        const char* name;
        Theme theme, flipped;
    } cases[] = {
        {"empty", {}, {}},
        {"one", {0x123456}, {0x123456}},
        {"four", {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"six entries all reversed", {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        Theme t = c.theme;
        Blocks::FlipColorTheme(t);
        EXPECT_EQ(t, c.flipped) << c.name;
        Blocks::FlipColorTheme(t);
        EXPECT_EQ(t, c.theme) << c.name << ": flipping twice restores";
    }
}

TEST(ColorThemeEdits, AutoBlendSpacesTheMiddleInOklch)
{
    // Equal ends: one colour four times.
    Theme same = {0x3366AA, 0, 0, 0x3366AA};
    Blocks::AutoBlendColorTheme(same);
    EXPECT_EQ(same, Theme(4, 0x3366AA));

    // Black to white: both ends achromatic, so neutral greys at L 1/3 and 2/3
    // (linear 1/27 and 8/27 encoded: 54 and 148).
    Theme grey = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};
    Blocks::AutoBlendColorTheme(grey);
    EXPECT_EQ(grey, (Theme{0x000000, 0x363636, 0x949494, 0xFFFFFF}));

    // Red to blue takes the shorter arc, through the purples, not the greens.
    Theme redBlue = {0xFF0000, 0, 0, 0x0000FF};
    Blocks::AutoBlendColorTheme(redBlue);
    for (int k : {1, 2}) {
        EXPECT_LT(Green(redBlue[k]), Red(redBlue[k])) << k;
        EXPECT_LT(Green(redBlue[k]), Blue(redBlue[k])) << k;
        const double h = HueOf(redBlue[k]);
        EXPECT_TRUE(h > 264.0 || h < 29.3) << k << " hue " << h;
    }
    EXPECT_GT(Red(redBlue[1]), Red(redBlue[2]));

    // A grey end has no hue: both middle entries take red's.
    Theme greyRed = {0x808080, 0, 0, 0xFF0000};
    Blocks::AutoBlendColorTheme(greyRed);
    for (int k : {1, 2})
        EXPECT_NEAR(HueOf(greyRed[k]), HueOf(0xFF0000), 3.0) << k;

    // The default chart theme keeps its ends; six entries keep 4 and 5.
    Theme chart = Blocks::DefaultChartColorTheme;
    chart.push_back(0x111111);
    chart.push_back(0x222222);
    Blocks::AutoBlendColorTheme(chart);
    EXPECT_EQ(chart[0], 0x061B42);
    EXPECT_EQ(chart[3], 0xFFFFD9);
    EXPECT_NE(chart[1], 0x225EA8);
    EXPECT_NE(chart[2], 0x7FCDBB);
    EXPECT_EQ(chart[4], 0x111111);
    EXPECT_EQ(chart[5], 0x222222);

    // Too short to have a fourth entry: left as it is, never read past its end.
    Theme shortTheme = {0x000000, 0xFFFFFF};
    Blocks::AutoBlendColorTheme(shortTheme);
    EXPECT_EQ(shortTheme, (Theme{0x000000, 0xFFFFFF}));
}

TEST(ColorThemeBlending, WeightsAtZeroHalfAndOne)
{
    const Theme theme = Blocks::DefaultHeatmapColorTheme;
    const ColorThemeBlender ramp(theme, 0.0f), curve(theme, 1.0f), half(theme, 0.5f);
    // The ramp alone starts exactly at the first colour and passes the middle
    // of colours 1 and 2 at 0.5.
    EXPECT_EQ(ramp.GetColorFromWeight(0.0f), theme[0]);
    const int middle = (((Red(theme[1]) + Red(theme[2])) / 2) << 16) | (((Green(theme[1]) + Green(theme[2])) / 2) << 8) |
                       ((Blue(theme[1]) + Blue(theme[2])) / 2);
    EXPECT_LE(ChannelDistance(ramp.GetColorFromWeight(0.5f), middle), 1);
    EXPECT_LE(ChannelDistance(ramp.GetColorFromWeight(1.0f), theme[3]), 1);
    // The curve runs from the first to the fourth colour (through L*a*b*).
    EXPECT_LE(ChannelDistance(curve.GetColorFromWeight(0.0f), theme[0]), 2);
    EXPECT_LE(ChannelDistance(curve.GetColorFromWeight(1.0f), theme[3]), 2);
    // A mix of one half lies halfway between the two scales.
    for (float w : {0.0f, 0.5f, 1.0f}) {
        const int a = ramp.GetColorFromWeight(w), b = curve.GetColorFromWeight(w);
        const int expected = (((Red(a) + Red(b)) / 2) << 16) | (((Green(a) + Green(b)) / 2) << 8) | ((Blue(a) + Blue(b)) / 2);
        EXPECT_LE(ChannelDistance(half.GetColorFromWeight(w), expected), 2) << w;
    }
    // A grey theme stays grey along the curve and gets lighter.
    const ColorThemeBlender greys({0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}, 1.0f);
    int previous = -1;
    for (float w = 0.0f; w <= 1.0f; w += 0.125f) {
        const int c = greys.GetColorFromWeight(w);
        EXPECT_LE(ChannelDistance(c, (Red(c) << 16) | (Red(c) << 8) | Red(c)), 1) << w;
        EXPECT_GE(Red(c), previous) << w;
        previous = Red(c);
    }
}

TEST(ColorThemeBlending, ClampingReverseAndUpdates)
{
    ColorThemeBlender b(Blocks::DefaultChartColorTheme, 0.1f);
    EXPECT_EQ(b.GetColorFromWeight(-0.5f), b.GetColorFromWeight(0.0f));
    EXPECT_EQ(b.GetColorFromWeight(2.0f), b.GetColorFromWeight(1.0f));
    EXPECT_EQ(b.GetColorFromWeight(std::nanf("")), b.GetColorFromWeight(0.0f));
    const int at08 = b.GetColorFromWeight(0.8f);
    b.SetReverse(true);
    EXPECT_EQ(b.GetColorFromWeight(0.2f), at08);

    b.UpdateTheme(Blocks::DefaultChartColorTheme, 0.1f);
    EXPECT_TRUE(b.reverse) << "the same colours and mix change nothing";
    b.UpdateTheme(Blocks::DefaultChartColorTheme, 0.2f);
    EXPECT_FALSE(b.reverse) << "a new mix prepares the scales again";
    b.SetReverse(true);
    b.UpdateTheme(Blocks::DefaultHeatmapColorTheme, 0.2f);
    EXPECT_FALSE(b.reverse) << "a new theme prepares the scales again";
    EXPECT_EQ(b.theme, Blocks::DefaultHeatmapColorTheme);

    // AutoBlend edits the blender's own theme and clears reverse.
    b.SetReverse(true);
    b.AutoBlend();
    Theme expected = Blocks::DefaultHeatmapColorTheme;
    Blocks::AutoBlendColorTheme(expected);
    EXPECT_EQ(b.theme, expected);
    EXPECT_FALSE(b.reverse);
    EXPECT_EQ(b.GetColorFromWeight(0.5f), ColorThemeBlender(expected, 0.2f).GetColorFromWeight(0.5f));
}

TEST(ColorThemeBlending, ThemeLengths)
{
    // Six colours: the curve ends at colour 3, the ramp runs through all six.
    const Theme six = {0x000000, 0x333333, 0x666666, 0x999999, 0xCC0000, 0x00CC00};
    const ColorThemeBlender b6(six, 0.0f);
    EXPECT_EQ(b6.rampColours.size(), 6u);
    ASSERT_EQ(b6.curvePoints.size(), 4u);
    EXPECT_EQ(b6.curvePoints[3], b6.labPoints[3]);
    EXPECT_LE(ChannelDistance(b6.GetColorFromWeight(1.0f), 0x00CC00), 1);
    EXPECT_LE(ChannelDistance(b6.GetColorFromWeight(0.8f), 0xCC0000), 1);

    // Empty: black. Short themes (read from files) fit through their ramp and
    // never index past their end.
    EXPECT_EQ(ColorThemeBlender({}, 0.5f).GetColorFromWeight(0.5f), 0);
    struct Case {
        const char* name;
        Theme theme;
    } cases[] = {{"one", {0x3366AA}}, {"two", {0x000000, 0xFFFFFF}}, {"three", {0xFF0000, 0x00FF00, 0x0000FF}}};
    for (const Case& c : cases) {
        const ColorThemeBlender b(c.theme, 1.0f);
        EXPECT_EQ(b.curvePoints.size(), 4u) << c.name;
        EXPECT_LE(ChannelDistance(b.GetColorFromWeight(0.0f), c.theme.front()), 2) << c.name;
        EXPECT_LE(ChannelDistance(b.GetColorFromWeight(1.0f), c.theme.back()), 2) << c.name;
    }
    // Four equal colours have no chord to measure the fit by: every weight gives the colour.
    const ColorThemeBlender flat(Theme(4, 0x3366AA), 1.0f);
    for (float w : {0.0f, 0.3f, 1.0f})
        EXPECT_LE(ChannelDistance(flat.GetColorFromWeight(w), 0x3366AA), 2) << w;
}

TEST(ColorThemeBlending, StepsAndWeightLists)
{
    const Theme theme = Blocks::DefaultChartColorTheme;
    struct Case {
        int count;
        std::vector<float> weights;
    } cases[] = {{0, {}}, {-3, {}}, {1, {0.5f}}, {2, {0.0f, 1.0f}}};
    for (const Case& c : cases) {
        const auto steps = Blocks::GetColorStepsFromTheme(theme, 0.1f, c.count);
        EXPECT_EQ(steps.second, c.weights) << c.count;
        EXPECT_EQ(steps.first.size(), c.weights.size()) << c.count;
    }
    const auto twelve = Blocks::GetColorStepsFromTheme(theme, 0.1f, 12);
    ASSERT_EQ(twelve.second.size(), 12u);
    const ColorThemeBlender b(theme, 0.1f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(twelve.second[i], float(i) / 11.0f);
        EXPECT_EQ(twelve.first[i], b.GetColorFromWeight(twelve.second[i])) << i;
        EXPECT_EQ(Blocks::GetColorFromTheme(theme, 0.1f, twelve.second[i]), twelve.first[i]) << i;
    }
    std::vector<float> weights = {-1.0f, 0.0f, 0.25f, 1.0f};
    const std::vector<int> colours = Blocks::GetColorsFromThemeWeights(theme, 0.1f, weights);
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_EQ(colours[0], 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(colours[i], b.GetColorFromWeight(weights[i])) << i;
}

TEST(ColorThemeBlending, RampKnotsAndRanges)
{
    const std::vector<glm::vec3> three = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}};
    struct Case {
        float x;
        glm::vec3 rgb;
    } ramp[] = {{-1.0f, {0, 0, 0}}, {0.0f, {0, 0, 0}}, {0.25f, {0.5f, 0, 0}}, {0.5f, {1, 0, 0}},
                {0.75f, {1, 0.5f, 0.5f}}, {1.0f, {1, 1, 1}}, {1.5f, {0, 0, 0}}};
    for (const Case& c : ramp) {
        const glm::vec3 got = Blocks::GetLinearRGB(three, c.x);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.rgb[k], 1e-5f) << c.x;
    }
    EXPECT_EQ(Blocks::GetLinearRGB({{0.2f, 0.3f, 0.4f}}, 0.7f), glm::vec3(0.2f, 0.3f, 0.4f));
    EXPECT_EQ(Blocks::GetLinearClr({0x000000, 0xFFFFFF}, 0.0f), 0x000000);

    const std::vector<glm::vec3> p = {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {30, 0, 0}};
    const std::vector<glm::vec3> fitted = {{0, 0, 0}, {5, 5, 5}, {25, 5, 5}, {30, 0, 0}};
    // Compact fits are used unchanged; at 2.5 the inner knots are the theme's
    // own inner colours; at 8 the midpoints of their neighbours.
    EXPECT_EQ(Blocks::SmoothBezierKnots(0.9f, p, fitted), fitted);
    const glm::vec3 inner = Blocks::SmoothBezierKnots(2.5f, p, fitted)[1];
    const glm::vec3 expectedInner = glm::vec3(10, 0, 0) * (11.0f / 12.0f) + glm::vec3(10, 5, 0) / 12.0f;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(inner[k], expectedInner[k], 1e-5f) << k;
    const auto far = Blocks::SmoothBezierKnots(8.0f, p, fitted);
    EXPECT_EQ(far, (std::vector<glm::vec3>{p[0], (p[0] + p[2]) * 0.5f, (p[1] + p[3]) * 0.5f, p[3]}));

    struct Range {
        float v, expected;
    } ranges[] = {{5, 0.5f}, {-3, 0.0f}, {12, 1.0f}, {0, 0.0f}, {10, 1.0f}};
    for (const Range& r : ranges)
        EXPECT_FLOAT_EQ(Blocks::GetPercInRange(r.v, 0, 10), r.expected) << r.v;
}

TEST(ColorThemeBlending, GradientQuadsColoursAndAlphas)
{
    using tarvo::test::Capture;
    using tarvo::test::Drawn;
    tarvo::test::UiHarness ui;
    const ColorThemeBlender b(Blocks::DefaultChartColorTheme, 0.1f);
    Drawn hard, soft, along, none;
    ui.Frame({}, [&] {
        hard = Capture([&] { b.DrawGradientBB(ImRect(10, 20, 110, 220), 1, 10, 0.0f, 1.0f, 0.6f, 0.6f, false); });
        soft = Capture([&] { b.DrawGradientBB(ImRect(10, 20, 110, 220), 1, 10, 0.0f, 1.0f, 1.0f, 0.0f, true); });
        along = Capture([&] { b.DrawGradientBB(ImRect(0, 0, 100, 10), 0, 4, 0.0f, 1.0f, 1.0f, 1.0f, false); });
        none = Capture([&] { b.DrawGradientBB(ImRect(0, 0, 100, 10), 0, 0, 0.0f, 1.0f, 1.0f, 1.0f, false); });
    });
    EXPECT_EQ(hard.Triangles(), 20u) << "10 quads";
    EXPECT_EQ(soft.Triangles(), 60u) << "30 quads with soft edges";
    EXPECT_TRUE(none.v.empty());
    const int alpha = int(std::lround(0.6f * 255));
    for (const ImDrawVert& v : hard.v)
        EXPECT_EQ(Drawn::Alpha(v), alpha);
    // Top edge in the first colour, bottom edge in the last; full width without soft edges.
    const ImRect bounds = hard.Bounds();
    EXPECT_EQ(glm::vec4(bounds.Min.x, bounds.Min.y, bounds.Max.x, bounds.Max.y), glm::vec4(10, 20, 110, 220));
    const unsigned first = UILib::ClWithAlpha(b.GetColorFromWeight(0.0f), 0.6f);
    const unsigned last = UILib::ClWithAlpha(b.GetColorFromWeight(1.0f), 0.6f);
    EXPECT_EQ(hard.v[0].col, first);
    EXPECT_EQ(hard.v[hard.v.size() - 1].col, last);
    // Soft edges: the solid part is inset by half a pixel, the fringe reaches a pixel beyond.
    EXPECT_TRUE(soft.HasVertexNear({10.5f, 20.0f}));
    EXPECT_TRUE(soft.HasVertexNear({9.5f, 20.0f}));
    EXPECT_TRUE(soft.HasVertexNear({110.5f, 220.0f}));
    // Along x: the left edge is the first colour, the right edge the last.
    ASSERT_EQ(along.v.size(), 16u);
    EXPECT_EQ(along.v[0].col & 0xFFFFFF, UILib::Cl(b.GetColorFromWeight(0.0f)) & 0xFFFFFF);
    EXPECT_EQ(along.v[13].pos.x, 100.0f);
    EXPECT_EQ(along.v[13].col & 0xFFFFFF, UILib::Cl(b.GetColorFromWeight(1.0f)) & 0xFFFFFF);
}

} // namespace
