// sRGB to CIE L*a*b*, OKLab and OKLCH against published reference values,
// and round trips back to sRGB.
#include <gtest/gtest.h>

#include "data/colours/ColorSpaceOKLab.h"

namespace {

using ColorSpace::Rgb;

// Checks the colour conversions in two ways: against a table of known values, and by converting to
// each space and back. The table catches a wrong constant that a round trip would hide, since an
// error shared by both directions cancels out. The round trips cover the inverse functions, which
// the table does not reach, and use mixed colours beside black, white and grey.
struct Reference {
    const char* name;
    Rgb rgb;
    double lab[3];   // CIE L*a*b* (D65)
    double oklab[3]; // OKLab
    double oklch[3]; // OKLCH, hue in degrees
};

const Reference kReferences[] = {
    {"white", {255, 255, 255}, {100.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}},
    {"red", {255, 0, 0}, {53.2408, 80.0925, 67.2032}, {0.627955, 0.224863, 0.125846}, {0.627955, 0.257683, 29.2339}},
    {"green", {0, 255, 0}, {87.7347, -86.1827, 83.1793}, {0.866440, -0.233888, 0.179498}, {0.866440, 0.294827, 142.4953}},
    {"blue", {0, 0, 255}, {32.2970, 79.1875, -107.8602}, {0.452014, -0.032457, -0.311528}, {0.452014, 0.313214, 264.0520}},
};

TEST(ColorSpaces, ConversionsMatchPublishedValues)
{
    for (const Reference& r : kReferences) {
        const ColorSpace::Lab lab = ColorSpace::RgbToLab(r.rgb);
        // L*a*b* runs to about 100 and its references have four decimals, so its tolerance is
        // wider than that of OKLab, whose lightness ends at 1.
        EXPECT_NEAR(lab.l, r.lab[0], 5e-3) << r.name;
        EXPECT_NEAR(lab.a, r.lab[1], 5e-3) << r.name;
        EXPECT_NEAR(lab.b, r.lab[2], 5e-3) << r.name;
        const ColorSpace::OKLab ok = ColorSpace::RgbToOKLab(r.rgb);
        EXPECT_NEAR(ok.l, r.oklab[0], 1e-4) << r.name;
        EXPECT_NEAR(ok.a, r.oklab[1], 1e-4) << r.name;
        EXPECT_NEAR(ok.b, r.oklab[2], 1e-4) << r.name;
        const ColorSpace::OKLCH lch = ColorSpace::RgbToOKLCH(r.rgb);
        EXPECT_NEAR(lch.l, r.oklch[0], 1e-4) << r.name;
        EXPECT_NEAR(lch.c, r.oklch[1], 1e-4) << r.name;
        // White has no chroma, so its hue is the angle of a point at the origin and may come out
        // as anything; it is compared only where there is colour.
        if (r.oklch[1] > 1e-3)
            EXPECT_NEAR(lch.h, r.oklch[2], 1e-2) << r.name;
    }
}

TEST(ColorSpaces, RoundTripsReturnTheSameSrgb)
{
    const Rgb colours[] = {{0, 0, 0}, {255, 255, 255}, {12, 200, 99}, {128, 128, 128}, {250, 3, 180}};
    for (const Rgb& c : colours) {
        const Rgb viaOk = ColorSpace::OKLabToRgb(ColorSpace::RgbToOKLab(c));
        const Rgb viaLch = ColorSpace::OKLCHToRgb(ColorSpace::RgbToOKLCH(c));
        const Rgb viaLab = ColorSpace::LabToRgb(ColorSpace::RgbToLab(c));
        for (const Rgb& back : {viaOk, viaLch, viaLab}) {
            // The tolerance is far below one step of a channel, so a conversion that rounded
            // wrongly to a neighbouring value would fail.
            EXPECT_NEAR(back.r, c.r, 1e-3);
            EXPECT_NEAR(back.g, c.g, 1e-3);
            EXPECT_NEAR(back.b, c.b, 1e-3);
        }
    }
    // Greys have no chroma; a hue stays within 0 to 360.
    EXPECT_NEAR(ColorSpace::RgbToOKLCH({128, 128, 128}).c, 0.0, 1e-6);
    // Blue has negative a and b, for which atan2 gives about -95.95 degrees; the hue has to be
    // moved up by 360, to 264.05.
    const double hue = ColorSpace::RgbToOKLCH({0, 0, 255}).h;
    EXPECT_GE(hue, 0.0);
    EXPECT_LT(hue, 360.0);
}

} // namespace
