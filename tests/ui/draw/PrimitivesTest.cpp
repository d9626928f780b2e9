// Vertex primitives, convex fills and triangulation.
#include <gtest/gtest.h>

#include <cmath>

#include "support/TestEnv.h"
#include "ui/support/DrawCapture.h"
#include "ui/context/UILib.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using glm::vec2;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::UiHarness;

float TriangleArea(vec2 a, vec2 b, vec2 c) { return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2; }

float AreaOf(const std::vector<vec2>& tris)
{
    float s = 0;
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        s += TriangleArea(tris[i], tris[i + 1], tris[i + 2]);
    return s;
}

TEST(UiPrimitives, QuadAndTrianglesWriteColoursAlphasAndIndexes)
{
    UiHarness ui;
    Drawn quad, tris, poly;
    ui.Frame({}, [&] {
        quad = Capture([] { UIAddQuadPrim({0, 0}, {10, 0}, {10, 10}, {0, 10}, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456,
                                          0.4f, 0, 0, 0.4f); });
        tris = Capture([] {
            UIAddTriPrim({0, 0}, {1, 0}, {0, 1}, 0x112233, 1.0f);
            UIAddTriPrim({5, 5}, {6, 5}, {5, 6}, 0xFF0000, 0x00FF00, 0x0000FF, 1.0f, 0.5f, 0.0f);
        });
        poly = Capture([] {
            UIAddPolyFilled({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 1, 2, 0, 2, 3}, 0x0000FF, 0.5f);
        });
    });
    ASSERT_EQ(quad.v.size(), 4u);
    EXPECT_EQ(quad.idx, (std::vector<unsigned>{0, 1, 2, 0, 2, 3}));
    const int a = int(std::lround(0.4f * 255));
    EXPECT_EQ(Drawn::Alpha(quad.v[0]), a);
    EXPECT_EQ(Drawn::Alpha(quad.v[1]), 0);
    EXPECT_EQ(Drawn::Alpha(quad.v[2]), 0);
    EXPECT_EQ(Drawn::Alpha(quad.v[3]), a);
    EXPECT_EQ(quad.v[0].col & 0xFFFFFF, Cl(0xFF0000) & 0xFFFFFF);
    EXPECT_EQ(quad.v[2].col & 0xFFFFFF, Cl(0x0000FF) & 0xFFFFFF);
    EXPECT_EQ(quad.v[0].uv.x, ImGui::GetDrawListSharedData()->TexUvWhitePixel.x);

    EXPECT_EQ(tris.idx, (std::vector<unsigned>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(tris.v[0].col, ClWithAlpha(0x112233, 1.0f));
    EXPECT_EQ(tris.v[4].col, ClWithAlpha(0x00FF00, 0.5f));
    EXPECT_EQ(Drawn::Alpha(tris.v[5]), 0);

    // A pre-triangulated square equals one quad in one colour.
    ASSERT_EQ(poly.v.size(), 4u);
    EXPECT_EQ(poly.idx, (std::vector<unsigned>{0, 1, 2, 0, 2, 3}));
    for (const ImDrawVert& x : poly.v)
        EXPECT_EQ(x.col, ClWithAlpha(0x0000FF, 0.5f));
}

TEST(UiPrimitives, ConvexFillsLocalAndGlobal)
{
    UiHarness ui;
    NoAntiAliasing();
    ui.SetWindowPos({100, 50});
    Drawn local, global;
    ui.Frame({}, [&] {
        local = Capture([] { UIAddFilledAlphaPoly({{0, 0}, {10, 0}, {0, 10}}, 0xFF0000, 1.0f); });
        global = Capture([] { UIGlobalFilledPLineA({{0, 0}, {10, 0}, {0, 10}}, 0xFF0000, 1.0f); });
    });
    const ImRect l = local.Bounds();
    EXPECT_FLOAT_EQ(l.Min.x, 100);
    EXPECT_FLOAT_EQ(l.Min.y, 50);
    EXPECT_FLOAT_EQ(l.Max.x, 110);
    EXPECT_FLOAT_EQ(l.Max.y, 60);
    EXPECT_NEAR(local.SolidArea(), 50.0f, 0.01f);
    const ImRect g = global.Bounds();
    EXPECT_FLOAT_EQ(g.Min.x, 0);
    EXPECT_FLOAT_EQ(g.Max.y, 10);
}

TEST(UiPrimitives, TriangulationCoversTheOutline)
{
    struct Case {
        const char* name;
        std::vector<std::vector<vec2>> contours;
        float area;
        size_t triangles;
    };
    const Case cases[] = {
        {"square", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 100, 2},
        {"concave L", {{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}}, 64, 4},
        {"clockwise square", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, 100, 2},
        {"square with hole", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}}, 84, 8},
    };
    for (const Case& c : cases) {
        std::vector<vec2> out{{-1, -1}}; // appended to, not cleared
        UITriangulateContours(c.contours, out);
        ASSERT_EQ(out.size(), 1 + 3 * c.triangles) << c.name;
        EXPECT_EQ(out[0], vec2(-1, -1)) << c.name;
        out.erase(out.begin());
        EXPECT_NEAR(AreaOf(out), c.area, 1e-3) << c.name;
        // No triangle of the L may cover its cut-away corner.
        for (size_t i = 0; i < out.size(); i += 3) {
            const vec2 centre = (out[i] + out[i + 1] + out[i + 2]) / 3.0f;
            if (std::string(c.name) == "concave L")
                EXPECT_FALSE(centre.x > 4 && centre.y > 4) << c.name;
            if (std::string(c.name) == "square with hole")
                EXPECT_FALSE(centre.x > 3 && centre.x < 7 && centre.y > 3 && centre.y < 7) << c.name;
        }
    }
    std::vector<vec2> single;
    UITriangulate(std::vector<vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, single);
    EXPECT_EQ(single.size(), 6u);
}

TEST(UiPrimitives, DoubleTriangulationScalesAndFilters)
{
    using glm::dvec2;
    const std::vector<dvec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        const char* name;
        std::vector<dvec2> in;
        double scale, tolerance;
        size_t points;
        double area;
    };
    const Case cases[] = {
        {"square at scale 1000", square, 1000, 0.5, 6, 1.0},
        {"axis-aligned edges survive a zero tolerance", square, 1, 0, 6, 1.0},
        {"scale 0", square, 0, 0, 0, 0},
        {"two points", {{0, 0}, {1, 1}}, 1, 0, 0, 0},
        {"near-repeats dropped to two points", {{0, 0}, {0.001, 0.001}, {1, 1}, {1.001, 1.001}}, 1, 0.01, 0, 0},
        {"near-repeat dropped, triangle kept", {{0, 0}, {1, 0}, {1.0001, 0.0001}, {0, 1}}, 1, 0.01, 3, 0.5},
    };
    for (const Case& c : cases) {
        std::vector<dvec2> out;
        UITriangulate(c.in, out, c.scale, c.tolerance);
        ASSERT_EQ(out.size(), c.points) << c.name;
        double area = 0;
        for (size_t i = 0; i < out.size(); i += 3)
            area += std::abs((out[i + 1].x - out[i].x) * (out[i + 2].y - out[i].y) -
                             (out[i + 2].x - out[i].x) * (out[i + 1].y - out[i].y)) / 2;
        EXPECT_NEAR(area, c.area, 1e-6) << c.name;
    }
}

} // namespace
