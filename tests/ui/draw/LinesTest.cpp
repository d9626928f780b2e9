// Lines, polylines, dashes and the mitred polyline's joins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "support/TestEnv.h"
#include "ui/support/DrawCapture.h"
#include "ui/context/UILib.h"
#include "ui/draw/UILines.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using glm::vec2;
using tarvo::test::Capture;
using tarvo::test::Drawn;
using tarvo::test::NoAntiAliasing;
using tarvo::test::UiHarness;

struct Dash {
    float start, length;
};

// One non-anti-aliased horizontal ImGui line is one quad; ImGui draws lines
// half a pixel to the right of the given points.
std::vector<Dash> Dashes(const Drawn& d)
{
    std::vector<Dash> out;
    for (size_t i = 0; i + 3 < d.v.size(); i += 4) {
        float lo = d.v[i].pos.x, hi = lo;
        for (size_t k = i; k < i + 4; ++k)
            lo = std::min(lo, d.v[k].pos.x), hi = std::max(hi, d.v[k].pos.x);
        out.push_back({lo - 0.5f, hi - lo});
    }
    return out;
}

TEST(UiLines, DashedLinePositions)
{
    UiHarness ui;
    NoAntiAliasing();
    struct Case {
        const char* name;
        float phase, thickness;
        std::vector<Dash> want;
    };
    std::vector<Dash> phase0, phase5, phase8{{-1, 3}};
    for (int k = 0; k < 10; ++k) {
        phase0.push_back({-1.0f + 10 * k, 5});
        phase5.push_back({4.0f + 10 * k, 5});
        // The last dash is cut at the lengthened end (x = 101).
        phase8.push_back({7.0f + 10 * k, k == 9 ? 4.0f : 5.0f});
    }
    const Case cases[] = {
        {"phase 0", 0.0f, 2, phase0},
        {"phase 0.5: offset equal to the gap gives no partial dash", 0.5f, 2, phase5},
        {"phase 0.8: partial dash of 3 first", 0.8f, 2, phase8},
        {"thickness 0", 0.0f, 0, {}},
    };
    for (const Case& c : cases) {
        Drawn d;
        ui.Frame({}, [&] { d = Capture([&] { UIDashedLine({0, 0}, {100, 0}, 5, 5, c.phase, 0xFF, c.thickness); }); });
        const std::vector<Dash> got = Dashes(d);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t w = 0; w < got.size(); ++w) {
            EXPECT_NEAR(got[w].start, c.want[w].start, 1e-3) << c.name << " dash " << w;
            EXPECT_NEAR(got[w].length, c.want[w].length, 1e-3) << c.name << " dash " << w;
        }
    }
    Drawn shortLine;
    ui.Frame({}, [&] { shortLine = Capture([] { UIDashedLine({0, 0}, {7, 0}, 5, 5, 0, 0xFF, 2); }); });
    EXPECT_TRUE(shortLine.v.empty()); // shorter than one period
}

TEST(UiLines, MarchingDashesFollowTheClock)
{
    struct Case {
        double ms;
        float phase;
    };
    const Case cases[] = {{0, 0}, {20, 3.0f / 60}, {400, 1.0f / 60}, {390, 0}, {6.5, 1.0f / 60}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UIDashPhase(int64_t(c.ms * 1e6)), c.phase) << c.ms;

    UiHarness ui;
    NoAntiAliasing();
    ui.SetFrameMs(0);
    const ImRect r(0, 0, 100, 50);
    Drawn first, later, still;
    ui.Frame({}, [&] { first = Capture([&] { UIDashRectAni(r, 0xFF, 2, 5, 5); }); });
    ui.AdvanceMs(20);
    ui.Frame({}, [&] {
        later = Capture([&] { UIDashRectAni(r, 0xFF, 2, 5, 5); });
        still = Capture([&] {
            UIDashedLine({0, 0}, {100, 0}, 5, 5, 3.0f / 60, 0xFF, 2);
            UIDashedLine({100, 0}, {100, 50}, 5, 5, 3.0f / 60, 0xFF, 2);
            UIDashedLine({100, 50}, {0, 50}, 5, 5, 3.0f / 60, 0xFF, 2);
            UIDashedLine({0, 50}, {0, 0}, 5, 5, 3.0f / 60, 0xFF, 2);
        });
    });
    ASSERT_EQ(later.v.size(), still.v.size());
    for (size_t i = 0; i < later.v.size(); ++i)
        EXPECT_NEAR(later.v[i].pos.x, still.v[i].pos.x, 1e-3);
    EXPECT_NE(first.v[0].pos.x, later.v[0].pos.x);
}

TEST(UiLines, PolylinesAndRotatedLines)
{
    UiHarness ui;
    NoAntiAliasing();
    ui.SetWindowPos({100, 50});
    Drawn local, rotated;
    ui.Frame({}, [&] {
        local = Capture([] { UIAddPolyline({{0, 0}, {10, 0}}, 0xFF, 1, false); });
        rotated = Capture([] { UIAddGlobalLineAngled(0, 0, 10, 0, 0xFF, 1, {0, 0}, std::numbers::pi_v<float> / 2); });
    });
    const ImRect b = local.Bounds();
    EXPECT_NEAR(b.Min.x, 100, 1e-3);
    EXPECT_NEAR(b.Max.x, 110, 1e-3);
    EXPECT_NEAR((b.Min.y + b.Max.y) / 2, 50, 1e-3);
    const ImRect r = rotated.Bounds();
    EXPECT_NEAR(r.Max.y - r.Min.y, 10, 1e-3); // now runs down the screen
    EXPECT_NEAR(r.Max.x - r.Min.x, 1, 1e-3);
}

Drawn Miter(UiHarness& ui, std::vector<vec2> points, double bevel, float thickness = 6)
{
    Drawn d;
    ui.Frame({}, [&] { d = Capture([&] { UIDrawMiterPolyline(points, 0xFF0000, 1.0f, thickness, bevel); }); });
    return d;
}

TEST(UiLines, MiterPolylineStraightSegment)
{
    UiHarness ui;
    const Drawn d = Miter(ui, {{0, 0}, {100, 0}}, 0.2);
    for (vec2 p : {vec2(0, 2.4f), vec2(0, -2.4f), vec2(100, 2.4f), vec2(100, -2.4f), vec2(0, 3.6f), vec2(100, -3.6f),
                   vec2(-1.2f, 2.4f), vec2(101.2f, -2.4f), vec2(-0.75f, 3.15f), vec2(-0.75f, -3.15f),
                   vec2(100.75f, 3.15f), vec2(100.75f, -3.15f)})
        EXPECT_TRUE(d.HasVertexNear(p, 1e-3f)) << p.x << "," << p.y;
    const ImRect all = d.Bounds(-1), solid = d.Bounds(0);
    EXPECT_NEAR(all.Min.x, -1.2f, 1e-4);
    EXPECT_NEAR(all.Max.y, 3.6f, 1e-4);
    EXPECT_NEAR(solid.Min.y, -2.4f, 1e-4);
    EXPECT_NEAR(solid.Max.x, 100, 1e-4);
    EXPECT_NEAR(d.SolidArea(), 480, 0.01);
    // Core, two side fringes, two end fringes and eight corner triangles.
    EXPECT_EQ(d.Triangles(), 5u * 2 + 8);

    // A point on the way, or a repeated point, changes nothing.
    const Drawn merged = Miter(ui, {{0, 0}, {50, 0}, {100, 0}}, 0.2);
    const Drawn repeated = Miter(ui, {{0, 0}, {0, 0}, {100, 0}, {100, 0}}, 0.2);
    ASSERT_EQ(merged.v.size(), d.v.size());
    ASSERT_EQ(repeated.v.size(), d.v.size());
    for (size_t i = 0; i < d.v.size(); ++i) {
        EXPECT_NEAR(merged.v[i].pos.x, d.v[i].pos.x, 1e-4);
        EXPECT_NEAR(merged.v[i].pos.y, d.v[i].pos.y, 1e-4);
        EXPECT_EQ(repeated.v[i].pos.x, d.v[i].pos.x);
    }
    EXPECT_TRUE(Miter(ui, {{5, 5}}, 0.2).v.empty());
}

TEST(UiLines, MiterPolylineJoins)
{
    UiHarness ui;
    const float a160 = 160.0f * std::numbers::pi_v<float> / 180.0f;
    const vec2 sharp(100 + 100 * std::cos(a160), 100 * std::sin(a160));
    const vec2 sharpShort(100 + 10 * std::cos(a160), 10 * std::sin(a160));
    struct Case {
        const char* name;
        std::vector<vec2> points;
        double bevel;
        std::vector<vec2> present;
        std::vector<vec2> absent;
    };
    const Case cases[] = {
        {"right angle mitre", {{0, 0}, {100, 0}, {100, 100}}, 0.2,
         {{97.6f, 2.4f}, {102.4f, -2.4f}, {96.4f, 3.6f}, {103.6f, -3.6f}}, {}},
        {"right angle the other way", {{0, 0}, {100, 0}, {100, -100}}, 0.2,
         {{97.6f, -2.4f}, {102.4f, 2.4f}, {96.4f, -3.6f}, {103.6f, 3.6f}}, {}},
        {"sharp corner bevelled the other way", {{0, 0}, {100, 0}, {sharp.x, -sharp.y}}, 0.2,
         {{86.39f, -2.4f}, {99.58f, 2.4f}, {100.42f, -2.4f}}, {{113.61f, 2.4f}}},
        {"sharp corner bevelled", {{0, 0}, {100, 0}, sharp}, 0.2,
         {{86.39f, 2.4f}, {99.58f, -2.4f}, {100.42f, 2.4f}}, {{113.61f, -2.4f}}},
        {"sharp corner mitred under a small bevel angle", {{0, 0}, {100, 0}, sharp}, 0.05,
         {{86.39f, 2.4f}, {113.61f, -2.4f}}, {{99.58f, -2.4f}}},
        {"short outgoing segment is cut", {{0, 0}, {100, 0}, sharpShort}, 0.05,
         {{99.58f, -2.4f}, {100.42f, 2.4f}}, {{86.39f, 2.4f}, {113.61f, -2.4f}}},
    };
    for (const Case& c : cases) {
        const Drawn d = Miter(ui, c.points, c.bevel);
        for (vec2 p : c.present)
            EXPECT_TRUE(d.HasVertexNear(p, 0.01f)) << c.name << " missing " << p.x << "," << p.y;
        for (vec2 p : c.absent)
            EXPECT_FALSE(d.HasVertexNear(p, 0.01f)) << c.name << " has " << p.x << "," << p.y;
    }
    // The bevel fills its joint with one flat triangle (Pi, A, B).
    const Drawn bevel = Miter(ui, {{0, 0}, {100, 0}, sharp}, 0.2);
    int joint = 0;
    for (size_t t = 0; t < bevel.idx.size(); t += 3) {
        const vec2 p = bevel.P(bevel.idx[t]), q = bevel.P(bevel.idx[t + 1]), r = bevel.P(bevel.idx[t + 2]);
        if (glm::distance(p, vec2(86.39f, 2.4f)) < 0.01f && glm::distance(q, vec2(99.58f, -2.4f)) < 0.01f &&
            glm::distance(r, vec2(100.42f, 2.4f)) < 0.01f)
            ++joint;
    }
    EXPECT_EQ(joint, 1);
}

TEST(UiLines, MiterPolylineReversal)
{
    UiHarness ui;
    // Straight back over the whole way: only the returning segment is drawn.
    const Drawn full = Miter(ui, {{0, 0}, {100, 0}, {0, 0}}, 0.2);
    EXPECT_NEAR(full.SolidArea(), 100 * 4.8f, 0.05);
    // Coming back only 30: both segments.
    const Drawn part = Miter(ui, {{0, 0}, {100, 0}, {70, 0}}, 0.2);
    EXPECT_NEAR(part.SolidArea(), 130 * 4.8f, 0.05);
}

TEST(UiLines, MiterPolylineLongSeriesStaysFinite)
{
    UiHarness ui;
    std::vector<vec2> points;
    for (int i = 0; i < 200; ++i) {
        // Zigzags of varying sharpness, a reversal and repeated points.
        points.emplace_back(float(i) * 3.0f, 100.0f + float((i * 37) % 23) * ((i % 2) ? 4.0f : -4.0f));
        if (i % 50 == 10)
            points.push_back(points.back());
        if (i == 120)
            points.emplace_back(points.back().x - 20, points.back().y);
    }
    const Drawn d = Miter(ui, points, std::numbers::pi / 4, 3);
    ASSERT_FALSE(d.v.empty());
    ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const vec2& p : points)
        box.Add(ImVec2(p.x, p.y));
    box.Expand(50); // mitres stay near the path
    for (const ImDrawVert& v : d.v) {
        ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
        EXPECT_TRUE(box.Contains(v.pos)) << v.pos.x << "," << v.pos.y;
    }
    for (unsigned i : d.idx)
        ASSERT_LT(i, d.v.size());
}

} // namespace
