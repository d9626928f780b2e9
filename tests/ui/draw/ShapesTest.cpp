// Filled and outlined shapes: corners, guards, coordinates, rotation, cut-outs and font choice.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "support/TestEnv.h"
#include "ui/support/DrawCapture.h"
#include "ui/context/UILib.h"
#include "ui/draw/UIShapes.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using glm::vec2;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::UiHarness;

// The four edges are compared one by one with non-fatal checks, so a wrong box reports each edge
// that is off, with the case's name beside it. The default tolerance only absorbs float rounding.
void ExpectRect(const ImRect& r, float x0, float y0, float x1, float y1, const char* name, float tol = 1e-3f)
{
    EXPECT_NEAR(r.Min.x, x0, tol) << name;
    EXPECT_NEAR(r.Min.y, y0, tol) << name;
    EXPECT_NEAR(r.Max.x, x1, tol) << name;
    EXPECT_NEAR(r.Max.y, y1, tol) << name;
}

TEST(UiShapes, CornerStrings)
{
    struct Case {
        const char* text;
        int mask;
    };
    // The expected masks match reading up to four characters as a binary number, first character
    // highest: "1010" gives 8 + 2 = 10. A shorter string is not padded, so "1" gives 1 and not 8,
    // and "110011" stops after "1100" = 12.
    const Case cases[] = {{"1111", 15}, {"1010", 2 | 8}, {"0101", 1 | 4}, {"1100", 4 | 8},
                          {"0000", 0},  {"", 0},         {"1", 1},        {"110011", 4 | 8}};
    for (const Case& c : cases)
        EXPECT_EQ(UICornerStringMask(c.text), c.mask) << c.text;
    // The bad character sits third, inside the four that are read, so it has to be rejected.
    EXPECT_THROW(UICornerStringMask("10x1"), std::invalid_argument);
    EXPECT_NO_THROW(UICornerStringMask("1111x")); // only the first four are read
}

// Which corner each character rounds follows from the cases: "1010" rounds the two right corners
// and "1100" the two bottom ones, so the characters stand for bottom right, bottom left, top right
// and top left in that order.
TEST(UiShapes, RoundedCornersFollowTheCornerString)
{
    UiHarness ui;
    // An anti-aliased fill moves its vertices half a pixel in and out from the outline, so no
    // vertex would lie exactly on a square corner and the test below could not tell square from
    // rounded.
    NoAntiAliasing();
    const ImRect r(10, 10, 110, 60);
    struct Case {
        const char* corners;
        bool tl, tr, bl, br; // square (a vertex exactly on the corner)
    };
    const Case cases[] = {{"1010", true, false, true, false},
                          {"0000", true, true, true, true},
                          {"", true, true, true, true},
                          {"1100", true, true, false, false},
                          {"1111", false, false, false, false}};
    for (const Case& c : cases) {
        Drawn d;
        ui.Frame({}, [&] { d = Capture([&] { UIDrawAlphaRoundCornerBB(r, 0xFF0000, 1.0f, 8.0f, c.corners); }); });
        // With a radius of 8 a rounded corner's arc starts and ends 8 pixels away from the corner
        // point, so a vertex on the point itself means the corner is square.
        EXPECT_EQ(d.HasVertexNear({10, 10}), c.tl) << c.corners;
        EXPECT_EQ(d.HasVertexNear({110, 10}), c.tr) << c.corners;
        EXPECT_EQ(d.HasVertexNear({10, 60}), c.bl) << c.corners;
        EXPECT_EQ(d.HasVertexNear({110, 60}), c.br) << c.corners;
    }
    // The exception is caught inside the frame callback, so the frame still runs to its end.
    ui.Frame({}, [&] { EXPECT_THROW(UIDrawAlphaRoundCornerBB(r, 0, 1.0f, 8.0f, "10x1"), std::invalid_argument); });
}

// Only whether vertices were produced matters here, so anti-aliasing can stay on. The two cases
// that do draw show that an empty capture comes from the guard and not from the capture itself.
TEST(UiShapes, GuardsDrawNothing)
{
    UiHarness ui;
    const ImRect r(0, 0, 50, 50);
    struct Case {
        const char* name;
        std::function<void()> draw;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"round bb alpha 0", [&] { UIDrawAlphaRoundBB(r, 0xFF, 0.0f, 4); }, false},
        {"round bb alpha negative", [&] { UIDrawAlphaRoundBB(r, 0xFF, -0.5f, 4); }, false},
        {"round bb alpha 0.5", [&] { UIDrawAlphaRoundBB(r, 0xFF, 0.5f, 4); }, true},
        {"alpha bb 0 skipped by ImGui", [&] { UIDrawAlphaBB(r, 0xFF, 0.0f); }, false},
        {"outline thickness 0", [&] { UIDrawBBOutline(r, 0xFF, 0.0f); }, false},
        {"outline thickness 1", [&] { UIDrawBBOutline(r, 0xFF, 1.0f); }, true},
        {"alpha outline alpha 0", [&] { UIDrawAlphaBBOutline(r, 0xFF, 2.0f, 0.0f); }, false},
        {"round outline thickness 0", [&] { UIDrawRoundBBOutline(r, 0xFF, 4, 0.0f); }, false},
        {"corner outline thickness 0", [&] { UIDrawRoundBBOutlineCorner(r, 0xFF, 4, 0.0f, "1111"); }, false},
        {"cut-out covering the box", [&] { UIDrawAlphaBBWithCutout(r, 0xFF, 1.0f, ImRect(-1, -1, 51, 51)); }, false},
    };
    for (const Case& c : cases) {
        Drawn d;
        ui.Frame({}, [&] { d = Capture(c.draw); });
        EXPECT_EQ(!d.v.empty(), c.drawn) << c.name;
    }
}

// With the window at (100, 200), window-local calls must land shifted by that offset and global
// ones exactly where they were asked for. The offsets differ in x and y, so swapped axes would
// show.
TEST(UiShapes, LocalAndGlobalBoxes)
{
    UiHarness ui;
    NoAntiAliasing();
    ui.SetWindowPos({100, 200});
    struct Case {
        const char* name;
        std::function<void()> draw;
        ImRect want;
    };
    // Sizes are width and height: the local rect at (10, 20) sized 30 by 40 spans (110, 220) to
    // (140, 260). For the border of thickness 2, the stroke's centre runs from 100.5 to 119.5 and
    // reaches one pixel either side, giving 99.5 to 120.5. Circles of 32 segments have vertices at
    // the four axis points, so their box is centre plus and minus radius.
    const std::vector<Case> cases = {
        {"local rect", [] { UIAddRect(10, 20, 30, 40, 0xFF, true, 1); }, ImRect(110, 220, 140, 260)},
        {"global round rect", [] { UIAddGlobalAlphaRoundRect(10, 20, 30, 40, 0xFF, 1, true, 1, 4, 15); },
         ImRect(10, 20, 40, 60)},
        // ImGui strokes outlines half a pixel inside the box.
        {"local outline of a local ImRect", [] { UIDrawBBLocalOutline(ImRect(0, 0, 10, 10), 0xFF, 1); },
         ImRect(100, 200, 110, 210)},
        {"border rect", [] { UIAddBorderRect(0, 0, 20, 10, 0xFF, 0x00, 2); }, ImRect(99.5f, 199.5f, 120.5f, 210.5f)},
        {"local circle", [] { UIAddCircle(10, 10, 5, 0xFF, true, 1, 32); }, ImRect(105, 205, 115, 215)},
        {"global circle", [] { UIAddGlobalCircle(10, 10, 5, 0xFF, true, 1, 32); }, ImRect(5, 5, 15, 15)},
    };
    for (const Case& c : cases) {
        Drawn d;
        ui.Frame({}, [&] { d = Capture(c.draw); });
        ExpectRect(d.Bounds(), c.want.Min.x, c.want.Min.y, c.want.Max.x, c.want.Max.y, c.name, 0.02f);
    }
}

// The box reaches 50 and 10 from its centre (150, 110). A quarter turn swaps those, giving x 140
// to 160 and y 60 to 160.
TEST(UiShapes, RotationTurnsOnlyTheCallsVertices)
{
    UiHarness ui;
    NoAntiAliasing();
    Drawn before, rotated;
    ui.Frame({}, [&] {
        before = Capture([] { UIDrawBB(ImRect(0, 0, 5, 5), 0xFF); });
        rotated = Capture([] {
            UIDrawAlphaBBRotated(ImRect(100, 100, 200, 120), 0xFF, 1.0f, {150, 110}, std::numbers::pi_v<float> / 2);
        });
        // The earlier shape is untouched.
        const ImDrawList* dl = ImGui::GetWindowDrawList();
        // Each filled box adds four vertices, so the eighth from the end is the first vertex of
        // the earlier box. The live list is read because the first capture was taken before the
        // rotating call ran; had that call turned it too, x would be 150 + 110 = 260.
        EXPECT_EQ(dl->VtxBuffer[dl->VtxBuffer.Size - 8].pos.x, 0.0f);
    });
    ExpectRect(rotated.Bounds(), 140, 60, 160, 160, "quarter turn", 1e-3f);
    ExpectRect(before.Bounds(), 0, 0, 5, 5, "unrotated");
}

// In the box forms the first size is the base and the second the height along the pointing
// direction, so 20 by 10 is wide for 'd' but tall for 'l' and 'r'. The inscribed forms put three
// points 120 degrees apart on a circle of radius 10, and the flipped form negates each of them.
TEST(UiShapes, Triangles)
{
    UiHarness ui;
    NoAntiAliasing();
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<vec2> points;
    };
    // The cosine of 30 degrees is about 0.866, so the back corners of a radius 10 triangle lie
    // 8.66 off its axis and 5 behind its centre.
    const float c30 = std::cos(std::numbers::pi_v<float> / 6);
    const std::vector<Case> cases = {
        {"box down", [] { UIAddTriangleGlobal({50, 50}, 20, 10, 'd', 0xFF); }, {{40, 45}, {60, 45}, {50, 55}}},
        {"box left lower", [] { UIAddTriangleGlobal({50, 50}, 20, 10, 'l', 0xFF); }, {{45, 50}, {55, 40}, {55, 60}}},
        {"box left upper", [] { UIAddTriangleGlobal({50, 50}, 20, 10, 'L', 0xFF); }, {{45, 50}, {55, 40}, {55, 60}}},
        {"box right", [] { UIAddTriangleGlobal({50, 50}, 20, 10, 'r', 0xFF); }, {{45, 40}, {55, 50}, {45, 60}}},
        {"box other letter points up", [] { UIAddTriangleGlobalAlpha({50, 50}, 20, 10, 'x', 0xFF, 0.5f); },
         {{40, 55}, {50, 45}, {60, 55}}},
        {"inscribed right", [] { UIAddTriangleGlobal(0, 0, 10, false, 0xFF); },
         {{10, 0}, {-5, 10 * c30}, {-5, -10 * c30}}},
        {"inscribed down", [] { UIAddTriangleGlobal(0, 0, 10, true, 0xFF); },
         {{0, 10}, {-10 * c30, -5}, {10 * c30, -5}}},
        {"flipped left", [] { UIAddFlipTriangle(0, 0, 10, false, 0xFF); }, {{-10, 0}, {5, -10 * c30}, {5, 10 * c30}}},
    };
    for (const Case& c : cases) {
        Drawn d;
        ui.Frame({}, [&] { d = Capture(c.draw); });
        // Without the anti-aliasing fringe a filled triangle is exactly three vertices. The loop
        // below indexes them, so a different count has to stop the test first; comparing by index
        // also fixes the order in which the corners are emitted.
        ASSERT_EQ(d.v.size(), 3u) << c.name;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(d.v[i].pos.x, c.points[i].x, 1e-3) << c.name << " " << i;
            EXPECT_NEAR(d.v[i].pos.y, c.points[i].y, 1e-3) << c.name << " " << i;
        }
    }
}

TEST(UiShapes, ChevronsAndArrows)
{
    UiHarness ui;
    NoAntiAliasing();
    Drawn plain, pointed, arrow;
    ui.Frame({}, [&] {
        // Zero for both points leaves a plain rectangle of 100 by 20.
        plain = Capture([] { UIAddChevron(ImRect(0, 0, 100, 20), 0xFF, 1.0f, 0, 0); });
        pointed = Capture([] { UIAddChevron(ImRect(0, 0, 100, 20), 0xFF, 1.0f, 10, -10); });
        arrow = Capture([] { UIAddArrowLine(0, 0, 100, 0, 0xFF, 2, 10, 20); });
    });
    EXPECT_NEAR(plain.SolidArea(), 2000, 1e-2);
    ExpectRect(plain.Bounds(), 0, 0, 100, 20, "plain");
    // Point of 10 on the left, body ending 10 before the right edge, notch corners filled.
    EXPECT_NEAR(pointed.SolidArea(), 1800 + 100 + 100, 1e-2);
    ExpectRect(pointed.Bounds(), -10, 0, 100, 20, "pointed");
    EXPECT_TRUE(pointed.HasVertexNear({-10, 10}));
    EXPECT_TRUE(pointed.HasVertexNear({90, 10}));
    // The head: tip at the end, base 20 back and 10 wide.
    const size_t n = arrow.v.size();
    ASSERT_GE(n, 3u);
    EXPECT_TRUE(arrow.HasVertexNear({80, -5}));
    EXPECT_TRUE(arrow.HasVertexNear({80, 5}));
    EXPECT_TRUE(arrow.HasVertexNear({100, 0}));
}

// Expected areas subtract only the part of the cut that overlaps the 90 by 60 box: a cut from x -5
// to 30 and y 20 to 40 removes 30 by 20 = 600. The cases run through the combinations of box edges
// that a cut can reach or pass.
TEST(UiShapes, CutOutLeavesOnlyTheRestOfTheBox)
{
    UiHarness ui;
    NoAntiAliasing();
    const ImRect r(0, 0, 90, 60);
    struct Case {
        const char* name;
        ImRect cut;
        float area;
    };
    const Case cases[] = {
        {"misses", ImRect(200, 200, 300, 300), 5400},
        {"middle, no edge", ImRect(30, 20, 60, 40), 5400 - 600},
        {"full height middle third", ImRect(30, -5, 60, 65), 3600},
        {"horizontal band wider than the box", ImRect(-10, 20, 100, 40), 3600},
        {"left edge", ImRect(-5, 20, 30, 40), 5400 - 600},
        {"right edge", ImRect(60, 20, 95, 40), 5400 - 600},
        {"top edge", ImRect(30, -5, 60, 20), 5400 - 600},
        {"bottom edge", ImRect(30, 40, 60, 65), 5400 - 600},
        {"left and top", ImRect(-5, -5, 30, 20), 5400 - 600},
        {"left and bottom", ImRect(-5, 40, 30, 70), 5400 - 600},
        {"right and top", ImRect(60, -5, 95, 20), 5400 - 600},
        {"right and bottom", ImRect(60, 40, 95, 65), 5400 - 600},
        {"left top right", ImRect(-5, -5, 95, 20), 5400 - 1800},
        {"left top bottom", ImRect(-5, -5, 30, 65), 5400 - 1800},
        {"left bottom right", ImRect(-5, 40, 95, 65), 5400 - 1800},
        {"top right bottom", ImRect(60, -5, 95, 65), 5400 - 1800},
        {"edge within tolerance", ImRect(0.005f, 20, 30, 40), 5400 - 600},
    };
    for (const Case& c : cases) {
        Drawn d;
        ui.Frame({}, [&] { d = Capture([&] { UIDrawAlphaBBWithCutout(r, 0xFF, 1.0f, c.cut); }); });
        // The allowance of 0.5 also takes in the strip of 0.005 by 20 = 0.1 that lies between the
        // box and a cut starting just inside its edge.
        EXPECT_NEAR(d.SolidArea(), c.area, 0.5f) << c.name;
        const ImRect b = d.Bounds();
        EXPECT_TRUE(b.Min.x >= 0 && b.Min.y >= 0 && b.Max.x <= 90 && b.Max.y <= 60) << c.name;
        // No triangle centre lies inside the cut-out.
        for (size_t t = 0; t < d.idx.size(); t += 3) {
            const vec2 centre = (d.P(d.idx[t]) + d.P(d.idx[t + 1]) + d.P(d.idx[t + 2])) / 3.0f;
            // Area and bounds alone would accept pieces that overlap in one place and make up for
            // it in another, so each triangle's centre is also checked against the cut. The case
            // that misses the box has nothing to leave out and is exempt.
            EXPECT_FALSE(VecInBB(centre, c.cut) && c.area < 5400) << c.name;
        }
    }
}

// Style 1 expects an index 32 above style 0 for the same size. The requested size is divided by
// the display scale to choose the font and the result is multiplied by it again: 8 at 0.5 chooses
// like 16, index 9, and then halves 16/17.
TEST(UiShapes, FontIndexAndScale)
{
    UiHarness ui;
    struct Case {
        int style;
        float size, uiScale;
        int base, index;
        float scale;
    };
    const Case cases[] = {
        {0, 16, 1.0f, 0, 9, 16.0f / 17}, {1, 16, 1.0f, 0, 41, 16.0f / 17}, {0, 100, 1.0f, 0, 29, 100.0f / 60},
        {1, 100, 1.0f, 0, 61, 100.0f / 60}, {0, 10, 1.0f, 2, 3, 1.0f},   {0, 8, 0.5f, 0, 9, (16.0f / 17) * 0.5f},
    };
    for (const Case& c : cases) {
        ui.Context()->display.scale = {1.0f, c.uiScale};
        // The starting values match no expected result, so an output left unwritten fails the
        // case.
        int index = -1;
        float scale = 0;
        UIGetFontIndAndScale(c.style, c.size, c.base, index, scale);
        EXPECT_EQ(index, c.index) << c.size;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.size;
    }
    ui.Context()->display.scale = {1.0f, 1.0f};
}

// Equality is exact, with no tolerance: 0.0001 is well above float spacing near 3 and makes the
// boxes differ. A NaN never equals itself, so a box holding one is not even the same as itself.
TEST(UiShapes, RectEquality)
{
    const ImRect a(1, 2, 3, 4);
    ImRect b = a;
    EXPECT_TRUE(BBIsSame(a, b));
    b.Max.x += 0.0001f;
    EXPECT_FALSE(BBIsSame(a, b));
    const ImRect n(std::nanf(""), 2, 3, 4);
    EXPECT_FALSE(BBIsSame(n, n));
}

} // namespace
