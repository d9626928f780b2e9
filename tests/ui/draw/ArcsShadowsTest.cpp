// Arcs, gradient slices and drop shadows read back from the draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "support/TestEnv.h"
#include "ui/support/DrawCapture.h"
#include "ui/draw/UIArcs.h"
#include "ui/context/UILib.h"
#include "ui/draw/UIShadows.h"
#include "ui/support/UiHarness.h"

namespace arcs_shadows_test {

using namespace UILib;
using glm::vec2;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::UiHarness;

constexpr double kPi = std::numbers::pi;

Drawn Draw(UiHarness& ui, const std::function<void()>& f)
{
    Drawn d;
    ui.Frame({}, [&] { d = Capture(f); });
    return d;
}

unsigned Rgb(const ImDrawVert& v) { return v.col & 0xFFFFFF; }

TEST(UiArcs, FilledSliceHasARimFringe)
{
    UiHarness ui;
    NoAntiAliasing();
    const vec2 c(50, 50);
    const Drawn d = Draw(ui, [&] { UIDrawArcAlpha(c, 10.5f, 0, kPi / 2, 0xFF0000, true, 1.0f, 0, 4); });
    EXPECT_EQ(d.Triangles(), 4u + 4u * 2);
    int rim = 0, fringe = 0;
    for (const ImDrawVert& v : d.v) {
        const float r = glm::distance(vec2(v.pos.x, v.pos.y), c);
        if (std::abs(r - 10) < 1e-3f) {
            ++rim;
            EXPECT_EQ(Drawn::Alpha(v), 255);
        } else if (std::abs(r - 11) < 1e-3f) {
            ++fringe;
            EXPECT_EQ(Drawn::Alpha(v), 0);
        } else {
            EXPECT_LT(r, 1e-3f);
        }
    }
    EXPECT_GT(rim, 0);
    EXPECT_GT(fringe, 0);

    EXPECT_TRUE(Draw(ui, [&] { UIDrawArcAlpha(c, 10, 0, 1, 0xFF, false, 1.0f, 0, 8); }).v.empty());
    EXPECT_TRUE(Draw(ui, [&] { UIDrawArcAlpha(c, 10, 0, 1, 0xFF, true, 1.0f, 0, 0); }).v.empty());
    EXPECT_TRUE(Draw(ui, [&] { UIDrawArcAlpha(c, 10, 0, 1, 0xFF, true, 1.0f, 2, -3); }).v.empty());
    // The outline follows the same rim.
    const Drawn outline = Draw(ui, [&] { UIDrawArcAlpha(c, 10.5f, 0, kPi, 0xFF, false, 1.0f, 1, 8); });
    EXPECT_NEAR(outline.Bounds().Max.x, 60.5f, 0.02f);
}

TEST(UiArcs, GradientSlices)
{
    UiHarness ui;
    NoAntiAliasing();
    const vec2 c(100, 100);
    const std::vector<int> stops{0xFF0000, 0x0000FF};

    // Left to right across a half disc: red at the centre, nearly blue at the rim.
    const Drawn h = Draw(ui, [&] { UIDrawGradientArcAlpha(c, 20.5f, -kPi / 2, kPi / 2, stops, 0, 1.0f, 16, 3); });
    const ImDrawVert *left = nullptr, *right = nullptr;
    for (const ImDrawVert& v : h.v) {
        if (Drawn::Alpha(v) == 0)
            continue;
        if (!left || v.pos.x < left->pos.x)
            left = &v;
        if (!right || v.pos.x > right->pos.x)
            right = &v;
    }
    ASSERT_TRUE(left && right);
    EXPECT_EQ(Rgb(*left), Cl(0xFF0000) & 0xFFFFFF);
    // The rim lies at radius - 0.5 inside a bounding box of the full radius.
    EXPECT_EQ(Rgb(*right), Cl(UIGetBlendClr(stops, 20.0f / 20.5f)) & 0xFFFFFF);
    EXPECT_EQ(h.Triangles(), 16u * (1 + 2 * 2 + 2));

    // A box one pixel or less along the axis becomes one quad of the two end colours.
    const Drawn flat = Draw(ui, [&] { UIDrawGradientArcAlpha(c, 20, 0, 0, stops, 1, 1.0f, 16, 3); });
    ASSERT_EQ(flat.v.size(), 4u);
    EXPECT_EQ(Rgb(flat.v[0]), Cl(0xFF0000) & 0xFFFFFF);
    EXPECT_EQ(Rgb(flat.v[1]), Cl(0xFF0000) & 0xFFFFFF);
    EXPECT_EQ(Rgb(flat.v[2]), Cl(0x0000FF) & 0xFFFFFF);
    EXPECT_EQ(Rgb(flat.v[3]), Cl(0x0000FF) & 0xFFFFFF);

    // One stop: the plain filled slice; no stops: nothing.
    const Drawn one = Draw(ui, [&] { UIDrawGradientArcAlpha(c, 20, 0, 1, std::vector<int>{0x00FF00}, 0, 0.5f, 6, 3); });
    const Drawn plain = Draw(ui, [&] { UIDrawArcAlpha(c, 20, 0, 1, 0x00FF00, true, 0.5f, 0, 6); });
    ASSERT_EQ(one.v.size(), plain.v.size());
    for (size_t i = 0; i < one.v.size(); ++i)
        EXPECT_EQ(one.v[i].col, plain.v[i].col);
    EXPECT_TRUE(Draw(ui, [&] { UIDrawGradientArcAlpha(c, 20, 0, 1, std::vector<int>{}, 0, 1, 6, 3); }).v.empty());

    // Rings 0 and 1 behave as 2.
    auto withRings = [&](int rings) {
        return Draw(ui, [&] {
            UIDrawGradientArcAlpha(c, 20, 0, 1, [](float t) { return int(t * 255); }, 0, 1.0f, 5, rings);
        });
    };
    const Drawn r2 = withRings(2);
    for (int rings : {0, 1}) {
        const Drawn r = withRings(rings);
        ASSERT_EQ(r.v.size(), r2.v.size()) << rings;
        for (size_t i = 0; i < r.v.size(); ++i)
            EXPECT_EQ(r.v[i].pos.x, r2.v[i].pos.x) << rings;
    }
}

TEST(UiArcs, RadialGradientFringeFollowsTheLastAlpha)
{
    UiHarness ui;
    NoAntiAliasing();
    const vec2 c(100, 100);
    const std::vector<int> colors{0xFF0000, 0x0000FF};
    struct Case {
        const char* name;
        std::vector<float> alphas;
        float maxRadius;
        int rimAlpha;
    };
    const Case cases[] = {{"fading to 0: full radius, no fringe", {1, 0}, 20.0f, 0},
                          {"half alpha at the rim: fringe beyond radius - 0.5", {1, 0.5f}, 20.5f, 0}};
    for (const Case& k : cases) {
        const Drawn d = Draw(ui, [&] { UIDrawRadialGradientArcAlpha(c, 20, 0, kPi, colors, k.alphas, 8, 4); });
        float maxR = 0;
        const ImDrawVert* outer = nullptr;
        for (const ImDrawVert& v : d.v) {
            const float r = glm::distance(vec2(v.pos.x, v.pos.y), c);
            if (r > maxR)
                maxR = r, outer = &v;
        }
        EXPECT_NEAR(maxR, k.maxRadius, 1e-3) << k.name;
        EXPECT_EQ(Drawn::Alpha(*outer), k.rimAlpha) << k.name;
        EXPECT_EQ(Rgb(d.v[0]), Cl(0xFF0000) & 0xFFFFFF) << k.name; // the centre
        EXPECT_EQ(Drawn::Alpha(d.v[0]), 255) << k.name;
    }
}

TEST(UiShadows, ShortForm)
{
    UiHarness ui;
    NoAntiAliasing();
    const ImRect box(100, 100, 200, 150);
    const Drawn d = Draw(ui, [&] { UIDropShadow(box, 8, 0.6f, 2, 0x000000u, 3, 4); });
    const ImRect all = d.Bounds(-1);
    EXPECT_NEAR(all.Min.x, 98, 1e-3);  // left band from the inner rectangle at 106
    EXPECT_NEAR(all.Min.y, 100, 1e-3); // top band from 108
    EXPECT_NEAR(all.Max.x, 208, 1e-3);
    EXPECT_NEAR(all.Max.y, 158, 1e-3);
    // The inner rectangle is the first thing drawn.
    EXPECT_EQ(d.P(0), vec2(106, 108));
    EXPECT_EQ(d.Triangles(), 2u + 4 * 2 + 4 * 3);
    // The bottom-right fan starts with the chord triangle at half alpha.
    bool found = false;
    for (size_t t = 0; t < d.idx.size(); t += 3) {
        if (glm::distance(d.P(d.idx[t]), vec2(200, 150)) < 1e-3f &&
            glm::distance(d.P(d.idx[t + 1]), vec2(208, 150)) < 1e-3f &&
            glm::distance(d.P(d.idx[t + 2]), vec2(200, 158)) < 1e-3f) {
            found = true;
            EXPECT_EQ(Drawn::Alpha(d.v[d.idx[t]]), int(std::lround(0.3f * 255)));
        }
    }
    EXPECT_TRUE(found);

    const Drawn noCorners = Draw(ui, [&] { UIDropShadow(box, 8, 0.6f, -1, 0x000000u, 3, 4); });
    EXPECT_EQ(noCorners.Triangles(), 2u + 4 * 2);
}

TEST(UiShadows, LongFormRings)
{
    UiHarness ui;
    NoAntiAliasing();
    const ImRect box(100, 100, 200, 150);
    const Drawn d = Draw(ui, [&] { UIDropShadow(box, 8, 0.6f, 4, 2, 0x000000u, 3, 4); });
    const ImRect all = d.Bounds(-1);
    // Corner centres (111, 112) and (195, 146); the outermost ring has radius 14.
    EXPECT_NEAR(all.Min.x, 97, 1e-3);
    EXPECT_NEAR(all.Min.y, 98, 1e-3);
    EXPECT_NEAR(all.Max.x, 209, 1e-3);
    EXPECT_NEAR(all.Max.y, 160, 1e-3);
    // Twelve angles, each bridged to the next (closing included), three bands each.
    EXPECT_EQ(d.Triangles(), 12u * 3 * 2 + 11);
    struct Ring {
        float radius;
        int alpha;
    };
    for (const Ring& r : {Ring{8, 153}, Ring{10, 102}, Ring{12, 51}, Ring{14, 0}}) {
        const vec2 p = vec2(111, 112) + r.radius * vec2(-std::sqrt(0.5f), -std::sqrt(0.5f));
        bool seen = false;
        for (const ImDrawVert& v : d.v)
            if (glm::distance(vec2(v.pos.x, v.pos.y), p) < 1e-3f) {
                seen = true;
                EXPECT_EQ(Drawn::Alpha(v), r.alpha) << r.radius;
            }
        EXPECT_TRUE(seen) << r.radius;
    }
    for (vec2 p : {vec2(103, 112), vec2(105.343f, 106.343f), vec2(111, 104), vec2(195, 104)})
        EXPECT_TRUE(d.HasVertexNear(p, 1e-2f)) << p.x << "," << p.y;

    struct Case {
        int rings, segments;
        size_t triangles;
    };
    const Case cases[] = {{1, 2, 11}, {2, 2, 12u * 2 + 11}, {4, 0, 4u * 3 * 2 + 3}, {0, 2, 0}, {3, -1, 0}};
    for (const Case& c : cases) {
        const Drawn x = Draw(ui, [&] { UIDropShadow(box, 8, 0.6f, c.rings, c.segments, 0x000000u, 0, 0); });
        EXPECT_EQ(x.Triangles(), c.triangles) << c.rings << " rings, " << c.segments << " segments";
    }
}

} // namespace arcs_shadows_test
