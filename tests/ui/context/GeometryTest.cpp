// Hit tests, coordinate conversions, box fitting and vector helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/TestEnv.h"
#include "ui/context/UILib.h"
#include "ui/support/UiHarness.h"

namespace geometry_test {

using namespace UILib;
using glm::vec2;
using tarvo::test::UiHarness;

constexpr double kPi = std::numbers::pi;

// Compares the edges one by one, so a failure names the edge that is off. The failure is reported
// inside this helper, which is why loops add a SCOPED_TRACE with the case name.
void ExpectRect(const ImRect& r, float x0, float y0, float x1, float y1, float tol = 1e-4f)
{
    EXPECT_NEAR(r.Min.x, x0, tol);
    EXPECT_NEAR(r.Min.y, y0, tol);
    EXPECT_NEAR(r.Max.x, x1, tol);
    EXPECT_NEAR(r.Max.y, y1, tol);
}

TEST(UiGeometry, PointTests)
{
    const ImRect r(0, 0, 10, 10);
    struct Case {
        const char* name;
        bool got;
        bool want;
    };
    // The corners are named row by row, so quads are passed as a, b, d, c to follow the outline.
    // The order a, b, c, d would cross itself.
    const vec2 a(0, 0), b(10, 0), c(0, 10), d(10, 10);
    // Rectangles include their min edges and exclude their max edges, so neighbours never share a
    // point. The line width counts on each side: with 2, a distance of 1.5 hits and 2.5 misses.
    // The last two chevron numbers are the left and right tips, reaching furthest at mid height:
    // 10 on the left covers (-5, 5) but nothing at y 0. A negative one cuts a notch: -5 removes
    // (2, 5), yet at y 0.5 it is only 0.5 deep and keeps (1, 0.5).
    const Case cases[] = {
        {"bb min corner", VecInBB({0, 0}, r), true},
        {"bb max corner", VecInBB({10, 10}, r), false},
        {"bb right edge", VecInBB({10, 5}, r), false},
        {"bb inside", VecInBB({9.99f, 0}, r), true},
        {"triangle inside", VecInTriangle({2, 2}, a, b, c), true},
        {"triangle outside", VecInTriangle({8, 8}, a, b, c), false},
        {"triangle reversed winding", VecInTriangle({2, 2}, a, c, b), true},
        {"quad inside second half", VecInQuad({8, 8}, a, b, d, c), true},
        {"quad outside", VecInQuad({11, 5}, a, b, d, c), false},
        {"line inside band", VecInLine({5, 1.5f}, {0, 0}, {10, 0}, 2), true},
        {"line other side", VecInLine({5, -1.5f}, {0, 0}, {10, 0}, 2), true},
        {"line outside band", VecInLine({5, 2.5f}, {0, 0}, {10, 0}, 2), false},
        {"line past end", VecInLine({11, 0.5f}, {0, 0}, {10, 0}, 2), false},
        {"line zero length", VecInLine({0, 0}, {3, 3}, {3, 3}, 2), false},
        {"chevron flat equals bb min", VecInChevron({0, 0}, r, 0, 0), true},
        {"chevron flat equals bb max", VecInChevron({10, 5}, r, 0, 0), false},
        {"chevron tip at mid height", VecInChevron({-5, 5}, ImRect(0, 0, 10, 10), 10, 0), true},
        {"chevron tip at top edge", VecInChevron({-5, 0}, ImRect(0, 0, 10, 10), 10, 0), false},
        {"chevron right tip", VecInChevron({14, 5}, r, 0, 5), true},
        {"chevron notch", VecInChevron({2, 5}, r, -5, 0), false},
        {"chevron notch spares corners", VecInChevron({1.0f, 0.5f}, r, -5, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(UiGeometry, ClipTestsUseTheCurrentWindow)
{
    UiHarness ui({200.0f, 100.0f});
    // Each flag starts as the opposite of what is expected, so the test fails if the frame
    // callback never runs.
    bool inside = false, outside = true, clipped = false, notClipped = true;
    ui.Frame({}, [&] {
        // Far larger than the 200 by 100 window, so only the window's clipping can reject (500,
        // 50).
        const ImRect big(-1000, -1000, 1000, 1000);
        inside = VecInBBClip({50, 50}, big);
        outside = VecInBBClip({500, 50}, big); // in the rectangle, out of the window
        clipped = VecIsClipped({500, 50});
        notClipped = VecIsClipped({50, 50});
    });
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
    EXPECT_TRUE(clipped);
    EXPECT_FALSE(notClipped);
    // Without a window nothing is clipped.
    EXPECT_FALSE(VecIsClipped({5000, 5000}));
}

TEST(UiGeometry, ConversionsAddOrSubtractTheWindowPosition)
{
    UiHarness ui;
    ui.SetWindowPos({100.0f, 40.0f});
    ui.Frame({}, [&] {
        EXPECT_EQ(VecToGlobal({1, 2}), vec2(101, 42));
        EXPECT_EQ(VecToLocal({101, 42}), vec2(1, 2));
        ExpectRect(BBToGlobal(ImRect(0, 0, 10, 20)), 100, 40, 110, 60);
        ExpectRect(BBToLocal(ImRect(100, 40, 110, 60)), 0, 0, 10, 20);
        // YToGlobal subtracts the window's y, 50 - 40 = 10, whereas VecToGlobal adds it.
        EXPECT_EQ(YToGlobal(50.0f), 10.0f);
        // Here the last two arguments are a width and height: 101 + 10 = 111. GetGlobalFromP below
        // takes a second point instead, so 3 becomes 103.
        ExpectRect(GetGlobalBB(1, 2, 10, 20), 101, 42, 111, 62);
        ExpectRect(GetGlobalFromP(1, 2, 3, 4), 101, 42, 103, 44);
        // The first two numbers are the centre: 110 - 4 / 2 = 108 and 50 - 6 / 2 = 47.
        ExpectRect(GetCenteredBB(10, 10, 4, 6), 108, 47, 112, 53);
    });
    // No window: position (0, 0).
    ExpectRect(GetGlobalBB(1, 2, 10, 20), 1, 2, 11, 22);
    ExpectRect(GetBB(1, 2, 10, 20), 1, 2, 11, 22);
    ExpectRect(VecBB({5, 6}, {1, 2}), 5, 6, 1, 2); // not reordered
    EXPECT_EQ(Pos(1, 2, ImVec2(3, 4)).x, 4.0f);
    EXPECT_EQ(Pos(1, 2, ImVec2(3, 4)).y, 6.0f);
    // Pixels are divided by the texture size: 32 / 128 = 0.25 to 64 / 128 = 0.5 across, and 0 to
    // 32 / 64 = 0.5 down.
    ExpectRect(GetUV(32, 0, 32, 32, {128, 64}), 0.25f, 0, 0.5f, 0.5f);
}

TEST(UiGeometry, FitBoxMovesWithoutResizing)
{
    const ImRect bounds(0, 0, 50, 50);
    struct Case {
        const char* name;
        ImRect box;
        ImRect want;
    };
    // Each axis moves on its own: 45 to 55 shifts by -5 while 48 to 58 shifts by -8. A box too
    // large to fit gets a single correction per axis: starting before the minimum it is aligned
    // there, 0 to 100, and otherwise its far edge is aligned, -50 to 50.
    const Case cases[] = {
        {"inside stays", ImRect(10, 10, 20, 20), ImRect(10, 10, 20, 20)},
        {"before min moves forward", ImRect(-5, 10, 5, 20), ImRect(0, 10, 10, 20)},
        {"past max moves back", ImRect(45, 48, 55, 58), ImRect(40, 40, 50, 50)},
        {"too large starting before", ImRect(-10, 0, 90, 10), ImRect(0, 0, 100, 10)},
        {"too large starting inside", ImRect(10, 0, 110, 10), ImRect(-50, 0, 50, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImRect moved = FitBoxinBB(c.box, bounds);
        ExpectRect(moved, c.want.Min.x, c.want.Min.y, c.want.Max.x, c.want.Max.y);
        // The in-place variant must give the same answer as the one that returns a copy.
        ImRect inPlace = c.box;
        FitBBinBB(inPlace, bounds);
        ExpectRect(inPlace, c.want.Min.x, c.want.Min.y, c.want.Max.x, c.want.Max.y);
    }
}

TEST(UiGeometry, RectangleOperations)
{
    // Both axes are reversed, and each pair of ends is put in order separately.
    ImRect r(10, 20, 0, 5);
    CollateBB(r);
    ExpectRect(r, 0, 5, 10, 20);

    ImRect s(0, 0, 10, 4);
    // The factor is added to the original size: 10 + 2 * 10 = 30 wide and 4 + 2 * 4 = 12 high,
    // half of the growth on each side.
    ScaleBB(s, 2.0f); // 10 wide becomes 30 wide around the same centre
    ExpectRect(s, -10, -4, 20, 8);

    const ImRect wide(0, 0, 200, 100); // aspect 2
    // Axis 0 derives the width from the height: 50 * 2 = 100, so x ends at 105 and the given width
    // of 1 is ignored. Axis 1 derives the height from the width: 40 / 2 = 20, so y ends at 25.
    ExpectRect(RectFromAspect(0, wide, ImRect(5, 5, 6, 55)), 5, 5, 105, 55);
    ExpectRect(RectFromAspect(1, wide, ImRect(5, 5, 45, 6)), 5, 5, 45, 25);

    ExpectRect(UIGetUniformFitBB(ImRect(0, 0, 100, 50), 1, 1), 25, 0, 75, 50);
    ExpectRect(UIGetUniformFitBB(ImRect(0, 0, 50, 100), 1, 1), 0, 25, 50, 75);
    // Only the ratio of the two numbers counts: 4 to 2 fills the width of 100 and leaves a height
    // of 50, centred with 25 above and below.
    ExpectRect(UIGetUniformFitBB(ImRect(0, 0, 100, 100), 4, 2), 0, 25, 100, 75);
}

TEST(UiGeometry, RescaleToFit)
{
    struct Case {
        const char* name;
        float w, h, maxW, maxH;
        float wantScale, wantW, wantH;
    };
    // The smaller of the two ratios wins, so both limits hold: 100 / 20 = 5 against 20 / 10 = 2
    // gives 2. A zero limit is treated as 0.0001, which keeps the scale above zero: 0.0001 / 20 =
    // 0.000005.
    const Case cases[] = {
        {"height bound", 20, 10, 100, 20, 2, 40, 20},
        {"width bound", 20, 10, 30, 100, 1.5f, 30, 15},
        {"shrink", 200, 100, 50, 50, 0.25f, 50, 25},
        {"zero width limit uses 0.0001", 20, 10, 0, 10, 0.0001f / 20, 0.0001f, 0.00005f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Local copies, because RescaleToFit overwrites the width and height it is given.
        float w = c.w, h = c.h;
        const float s = RescaleToFit(w, h, c.maxW, c.maxH);
        EXPECT_TRUE(std::isfinite(s));
        EXPECT_NEAR(s, c.wantScale, 1e-6f);
        EXPECT_NEAR(w, c.wantW, 1e-6f);
        EXPECT_NEAR(h, c.wantH, 1e-6f);
    }
    float scale = 0;
    const ImRect fitted = RescaleToFitBox(ImRect(0, 0, 20, 10), ImRect(100, 100, 200, 120), scale);
    EXPECT_FLOAT_EQ(scale, 2.0f);
    // The limits are 100 by 20, so the scale is 2 and the box becomes 40 by 20. The 60 pixels left
    // over are split, and x runs from 130 to 170.
    ExpectRect(fitted, 130, 100, 170, 120);
}

TEST(UiGeometry, RotatedAndArcBounds)
{
    // A square turned by 45 degrees about its centre reaches half its diagonal each way: 5 *
    // sqrt(2) = 7.071.
    ExpectRect(GetBoundingBB(ImRect(0, 0, 10, 10), {5, 5}, float(kPi / 4)), 5 - 7.0710678f, 5 - 7.0710678f,
               5 + 7.0710678f, 5 + 7.0710678f);
    // A quarter turn about the origin sends (x, y) to (-y, x), so the height of 4 ends up at x -4
    // to 0.
    ExpectRect(GetBoundingBB(ImRect(0, 0, 10, 4), {0, 0}, float(kPi / 2)), -4, 0, 0, 10);

    ExpectRect(GetArcBoundingBB({0, 0}, 1, 0, kPi), -1, 0, 1, 1, 1e-6f);
    ExpectRect(GetArcBoundingBB({0, 0}, 1, kPi, 0), -1, 0, 1, 1, 1e-6f); // angles in either order
    // The box includes the centre, as for a pie slice, so its min corner is (10, 10) though the
    // arc lies further out. The largest x comes from the smaller angle and the largest y from the
    // larger one.
    ExpectRect(GetArcBoundingBB({10, 10}, 2, 0.1, 0.2), 10, 10, 10 + 2 * std::cos(0.1f), 10 + 2 * std::sin(0.2f));
    ExpectRect(GetArcBoundingBB({0, 0}, 1, -kPi, kPi), -1, -1, 1, 1, 1e-6f);
}

TEST(UiGeometry, RotationAndAngles)
{
    const vec2 r1 = UIRotate(vec2(1, 0), kPi / 2);
    EXPECT_NEAR(r1.x, 0, 1e-6);
    EXPECT_NEAR(r1.y, 1, 1e-6);
    // This overload takes the cosine and sine directly, so a caller turning many points can
    // compute them once.
    const vec2 r2 = UIRotate(vec2(1, 0), std::cos(0.5f), std::sin(0.5f));
    EXPECT_NEAR(r2.x, std::cos(0.5f), 1e-6);
    EXPECT_NEAR(r2.y, std::sin(0.5f), 1e-6);
    // The second vector is the pivot: (2, 1) lies one unit right of (1, 1), and half a turn puts
    // it one unit left.
    const vec2 r3 = UIRotate(vec2(2, 1), vec2(1, 1), kPi);
    EXPECT_NEAR(r3.x, 0, 1e-6);
    EXPECT_NEAR(r3.y, 1, 1e-6);

    struct AngleCase {
        vec2 v;
        double want;
    };
    // Angles run from 0 up to 2 pi without negative values, so (0, -1) gives 3 pi / 2 and not -pi
    // / 2. The zero vector has no direction and gives 0.
    for (const AngleCase& c : {AngleCase{{1, 0}, 0}, AngleCase{{0, 1}, kPi / 2}, AngleCase{{-1, 0}, kPi},
                               AngleCase{{0, -1}, 3 * kPi / 2}, AngleCase{{1, -1}, 7 * kPi / 4},
                               AngleCase{{0, 0}, 0}}) {
        SCOPED_TRACE(VecToString(c.v));
        EXPECT_NEAR(UIGetAngle(c.v), c.want, 1e-6);
    }
    EXPECT_NEAR(UIGetVectorAngle({1, 0}, {0, 3}), kPi / 2, 1e-6);
    EXPECT_NEAR(UIGetVectorAngle({1, 0}, {-2, 0}), kPi, 1e-6);
    // Parallel vectors whose normalised dot product rounds above 1.
    EXPECT_FALSE(std::isnan(UIGetVectorAngle({0.1f, 0.3f}, {0.1f, 0.3f})));
    // The looser tolerance is needed because acos is very steep near 1: an error of 1e-7 in the
    // dot product already gives an angle of about 4.5e-4.
    EXPECT_NEAR(UIGetVectorAngle({0.1f, 0.3f}, {0.2f, 0.6f}), 0, 1e-3);

    // The normal is (-y, x) and keeps the vector's length; it is not a unit vector.
    EXPECT_EQ(UIGetNormal({2, 3}), vec2(-3, 2));
    // 1 * 4 - 2 * 3 = -2; the sign tells on which side the second vector lies.
    EXPECT_DOUBLE_EQ(UICrossProduct({1, 2}, {3, 4}), -2.0);
}

TEST(UiGeometry, SegmentIntersection)
{
    struct Case {
        const char* name;
        vec2 p1, p2, q1, q2;
        bool hit;
        vec2 at;
    };
    // Shared end points count as a hit. Collinear segments do not, even though these overlap from
    // x 1 to 2, because no single crossing point exists.
    const Case cases[] = {
        {"crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, {1, 0}},
        {"touching at end points", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true, {1, 1}},
        {"apart", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {}},
        {"collinear", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A start value that no case produces shows whether a miss writes to the output. Callers
        // must check the result before they read the point.
        vec2 out(-7, -7);
        EXPECT_EQ(UILineSegIntersect(c.p1, c.p2, c.q1, c.q2, out), c.hit);
        if (c.hit) {
            EXPECT_NEAR(out.x, c.at.x, 1e-6);
            EXPECT_NEAR(out.y, c.at.y, 1e-6);
        } else {
            EXPECT_EQ(out, vec2(-7, -7)); // untouched
        }
    }
}

TEST(UiGeometry, CornerMasks)
{
    struct Case {
        std::string text;
        int mask;
        ImDrawFlags flags;
    };
    // The rightmost digit is bit 0. From right to left the digits mean top left, top right, bottom
    // left and bottom right, so "0100" is 4. Shorter strings count as if filled with zeros on the
    // left, which makes "1" the same as "0001".
    const Case cases[] = {
        {"", 0, ImDrawFlags_RoundCornersNone},
        {"0000", 0, ImDrawFlags_RoundCornersNone},
        {"1111", 15, ImDrawFlags_RoundCornersAll},
        {"0001", 1, ImDrawFlags_RoundCornersTopLeft},
        {"0010", 2, ImDrawFlags_RoundCornersTopRight},
        {"0100", 4, ImDrawFlags_RoundCornersBottomLeft},
        {"1000", 8, ImDrawFlags_RoundCornersBottomRight},
        {"0011", 3, ImDrawFlags_RoundCornersTop},
        {"1", 1, ImDrawFlags_RoundCornersTopLeft},
        {"11111", 15, ImDrawFlags_RoundCornersAll}, // at most four digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UICornerMaskFromString(c.text), c.mask);
        EXPECT_EQ(UICornerFlags(c.mask), c.flags);
    }
    // ImGui reads flags without any corner bits as "round all corners", so an empty mask has to
    // become the explicit None flag.
    EXPECT_NE(UICornerFlags(0), 0) << "0 must not mean all corners";
}

TEST(UiGeometry, DebugTraces)
{
    // Set up around the trace capture to prove that the log helpers write to the debug trace alone
    // and print nothing to standard output.
    tarvo::test::StdoutCapture printed;
    std::string traced;
    {
        tarvo::test::DebugTraceCapture capture;
        LogPos("p: ", {1.5f, -2});
        LogBB(ImRect(1, 2, 3.25f, 4), true);
        // The flag differs from the call above, yet the traced text has the same form for both
        // values.
        LogBB(ImRect(0, 0, 1, 1), false);
        traced = capture.Text();
    }
    EXPECT_EQ(traced, "p: 1.5, -2\nmin(1, 2), max(3.25, 4)\nmin(0, 0), max(1, 1)\n");
    EXPECT_EQ(printed.Text(), "");
}

} // namespace
