// Colour packing, ImGui colours, hexadecimal text, HSV, L*a*b* and ramps.
#include <gtest/gtest.h>

#include "ui/context/UIColor.h"

#include <cmath>
#include <limits>

namespace {

using namespace UILib;

// Feeds fixed colours to the colour helpers and compares exact results, mostly in tables of got
// and want. Packed colours are 0xRRGGBB, while ImGui's have alpha on top and red in the lowest
// byte, so the conversions reverse the channels. Rounding differs between helpers and is part of
// what is checked: alpha rounds to nearest, but packing floats and blending colours truncate.
// Out-of-range input is covered too, being masked, wrapped or clamped depending on the helper.
TEST(UiColor, ToImGuiColours)
{
    struct Case {
        const char* name;
        unsigned got;
        unsigned want;
    };
    const Case cases[] = {
        {"opaque red", Cl(0xFF0000), 0xFF0000FFu},
        {"opaque blue", Cl(0x0000FF), 0xFFFF0000u},
        {"opaque mixed", Cl(0x123456), 0xFF563412u},
        {"high byte ignored", Cl(0xAB123456), Cl(0x123456)},
        {"half alpha rounds up", ClWithAlpha(0xFF0000, 0.5f), 0x800000FFu},
        {"alpha 1", ClWithAlpha(0x00FF00, 1.0f), 0xFF00FF00u},
        {"alpha 0", ClWithAlpha(0x00FF00, 0.0f), 0x0000FF00u},
        {"alpha high byte ignored", ClWithAlpha(0x7F123456, 0.25f), ClWithAlpha(0x123456, 0.25f)},
        {"alpha past 1 stays opaque", ClWithAlpha(0x123456, 1.5f), 0xFF563412u},
        {"clear", ClearCl(0xFF0000), 0x000000FFu},
        {"clear high byte ignored", ClearCl(0xFF123456), 0x00563412u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(UiColor, PackingTruncatesAndWraps)
{
    struct Case {
        const char* name;
        int got;
        int want;
    };
    // Integer channels keep their low byte, so 257 becomes 01 and -1 becomes FF. Floats are scaled
    // by 255 and cut: 0.5 gives 127.5, hence 7F. For 1e6 the product is 255000000, which leaves
    // 192 when divided by 256, hence C0. NaN and infinity give 0.
    const Case cases[] = {
        {"ints", RGBtoInt(0x12, 0x34, 0x56), 0x123456},
        {"int wraps", RGBtoInt(256 + 1, -1, 0), 0x01FF00},
        {"floats truncate", RGBtoInt(1.0f, 0.5f, 0.0f), 0xFF7F00},
        {"vec3", RGBtoInt(glm::vec3(0.0f, 1.0f, 0.2f)), 0x00FF33},
        {"vec4 ignores alpha", RGBtoInt(glm::vec4(1.0f, 0.0f, 0.0f, 0.1f)), 0xFF0000},
        // A channel past what an int holds is a whole multiple of 256: its byte is 0.
        {"floats past an int", RGBtoInt(1e30f, -1e30f, 0.5f), 0x00007F},
        {"a float whose channel wraps", RGBtoInt(1e6f, 0.0f, 0.0f), 0xC00000},
        {"a float that is no number", RGBtoInt(std::nanf(""), 1.0f, std::numeric_limits<float>::infinity()), 0x00FF00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(UiColor, Unpacking)
{
    EXPECT_EQ(IntToRGB(0x10FF80), glm::vec3(16, 255, 128));
    EXPECT_EQ(IntToRGB(0xEE10FF80), glm::vec3(16, 255, 128));
    // HexToRGBVec scales its channels to 0 to 1, unlike IntToRGB, which keeps 0 to 255: 0x33 is
    // 51, and 51 / 255 = 0.2.
    const glm::vec3 v = HexToRGBVec(0xFF0033);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.2f);
    // Filled with 9 so that a component left unwritten shows up, alpha included.
    glm::vec4 out(9.0f);
    IntToVec4(0x00FF00, out);
    EXPECT_EQ(out, glm::vec4(0, 1, 0, 1));
}

TEST(UiColor, HexadecimalText)
{
    EXPECT_EQ(IntToHexColor(0x0A0B0C), "0A0B0C");
    EXPECT_EQ(IntToHexColor(0xabcdef), "ABCDEF");
    EXPECT_EQ(IntToHexColor(0), "000000");
    EXPECT_EQ(IntToHexColor(0xFF123456), "123456");
    struct Case {
        const char* text;
        int want;
    };
    // Reading stops at the first character that is no hex digit, so 12zz gives 0x12 and zz gives
    // 0. Eight digits fill all 32 bits, which as an int is -1.
    for (const Case& c : {Case{"FF8000", 0xFF8000}, Case{"0x1a2B3c", 0x1A2B3C}, Case{"0X10", 0x10},
                          Case{"12zz", 0x12}, Case{"", 0}, Case{"zz", 0}, Case{"ffffffff", -1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToInt(c.text), c.want);
    }
    // Round trip.
    EXPECT_EQ(HexToInt(IntToHexColor(0x7F3A09)), 0x7F3A09);
}

TEST(UiColor, HsvRoundTrips)
{
    // -1 lies outside the range of all three, so a value that was not written cannot pass.
    float h = -1, s = -1, v = -1;
    IntToHSV(0xFF0000, h, s, v);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    HexToHSV("00FF00", h, s, v);
    // Hue runs from 0 to 1 rather than in degrees: green, at 120 of 360, is one third.
    EXPECT_NEAR(h, 1.0f / 3.0f, 1e-6);
    HexToHSV("808080", h, s, v);
    EXPECT_FLOAT_EQ(s, 0.0f);
    EXPECT_NEAR(v, 128.0f / 255.0f, 1e-6);

    float hue = 2.0f / 3.0f, sat = 1.0f, val = 1.0f;
    EXPECT_EQ(HVStoInt(hue, sat, val), 0x0000FF);
    EXPECT_EQ(hue, 2.0f / 3.0f); // arguments read, not changed
    // Each channel here is 0 or 255, and the way back must hit them exactly, with no step lost to
    // truncation.
    for (unsigned c : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u}) {
        IntToHSV(c, h, s, v);
        EXPECT_EQ(unsigned(HVStoInt(h, s, v)), c) << std::hex << c;
    }
}

TEST(UiColor, LabConversion)
{
    struct Case {
        unsigned rgb;
        double l, a, b;
    };
    // Reference values of the standard sRGB (D65) conversion.
    const Case cases[] = {
        {0xFFFFFF, 100.0, 0.0, 0.0},
        {0x000000, 0.0, 0.0, 0.0},
        {0xFF0000, 53.2408, 80.0925, 67.2032},
        {0x00FF00, 87.7347, -86.1827, 83.1793},
        {0x0000FF, 32.2970, 79.1875, -107.8602},
        {0x808080, 53.5850, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IntToHexColor(c.rgb));
        const ColorSpace::Lab lab = ClToLab(c.rgb);
        EXPECT_NEAR(lab.l, c.l, 0.01);
        EXPECT_NEAR(lab.a, c.a, 0.01);
        EXPECT_NEAR(lab.b, c.b, 0.01);
        // Back to the same colour, give or take the truncation of each channel.
        const unsigned back = unsigned(LabtoInt(lab));
        EXPECT_NEAR(int(IntToRGB(back).x), int(IntToRGB(c.rgb).x), 1);
        EXPECT_NEAR(int(IntToRGB(back).y), int(IntToRGB(c.rgb).y), 1);
        EXPECT_NEAR(int(IntToRGB(back).z), int(IntToRGB(c.rgb).z), 1);
    }
    // L beyond 100 is clamped to 100.
    EXPECT_EQ(LabtoInt({150.0, 20.0, -10.0}), LabtoInt({100.0, 20.0, -10.0}));
    // A component that is no number (a chart file's colour scale may give one) is taken at its lowest.
    EXPECT_EQ(LabtoInt({std::nan(""), 20.0, -10.0}), LabtoInt({0.0, 20.0, -10.0}));
    EXPECT_EQ(LabtoInt({50.0, std::nan(""), std::nan("")}), LabtoInt({50.0, -86.185, -107.863}));
    // Out of gamut channels are clamped, not wrapped: a saturated blue-ish
    // colour at high lightness must not come out with a dark channel.
    const glm::vec3 pale = IntToRGB(unsigned(LabtoInt({95.0, 0.0, -60.0})));
    // Wrapping would turn a channel of 300 into 44; clamped, blue ends at exactly 255.
    EXPECT_GE(pale.x, 100.0f);
    EXPECT_EQ(pale.z, 255.0f);
}

TEST(UiColor, RampBlending)
{
    const std::vector<int> bw = {0x000000, 0xFFFFFF};
    struct ClrCase {
        float t;
        int want;
    };
    // Positions outside 0 to 1 take the nearest end colour. Halfway between black and white is
    // 127.5, truncated to 7F.
    for (const ClrCase& c : {ClrCase{0.5f, 0x7F7F7F}, ClrCase{0.0f, 0x000000}, ClrCase{-1.0f, 0x000000},
                             ClrCase{1.0f, 0xFFFFFF}, ClrCase{1.2f, 0xFFFFFF}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(UIGetBlendClr(bw, c.t), c.want);
    }
    const std::vector<int> rgb = {0xFF0000, 0x00FF00, 0x0000FF};
    EXPECT_EQ(UIGetBlendClr(rgb, 0.5f), 0x00FF00);
    // Three colours make two segments: 0.75 * 2 = 1.5, so halfway from the second colour to the
    // third.
    EXPECT_EQ(UIGetBlendClr(rgb, 0.75f), 0x007F7F);
    // A single colour leaves no segment to blend over and is returned for any position.
    EXPECT_EQ(UIGetBlendClr({0x123456}, 0.7f), 0x123456);

    struct ValCase {
        std::vector<float> stops;
        float t;
        float want;
    };
    // The stops are evenly spaced over 0 to 1: with three of them 0.75 falls at 1.5, midway
    // between 10 and 20, while with {4, 8} a position of 0.25 gives 4 + 0.25 * 4 = 5.
    const ValCase vals[] = {
        {{0, 10, 20}, 0.75f, 15},
        {{0, 10, 20}, 0.25f, 5},
        {{0, 10, 20}, 0.5f, 10},
        {{0, 10, 20}, -0.1f, 0},
        {{0, 10, 20}, 2.0f, 20},
        {{4, 8}, 0.25f, 5},
        {{7}, 0.5f, 7},
    };
    for (const ValCase& c : vals) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(UIGetBlendVal(c.stops, c.t), c.want);
    }
}

} // namespace
