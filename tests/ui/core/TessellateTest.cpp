// Indexed tessellation under the odd rule: every sample point is covered by
// exactly as many triangles as the contours' parity says (once inside, never
// outside), triangles run counter-clockwise, for the sweep's outlines and for
// the crossing ones GLU still handles, and for large concave outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ui/core/UIPrimitives.h"
#include "ui/core/UISweepTessellate.h"

namespace {

using namespace UILib;
using glm::dvec2;
using glm::vec2;
using Contours = std::vector<std::vector<vec2>>;

double Cross(dvec2 a, dvec2 b, dvec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Crossing parity of a ray to +x over all contours.
bool InsideOddRule(const Contours& contours, dvec2 p)
{
    bool inside = false;
    for (const auto& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const dvec2 a = c[i], b = c[(i + 1) % c.size()];
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
        }
    return inside;
}

int Covering(const TessellatedMesh& mesh, dvec2 p)
{
    int n = 0;
    for (size_t i = 0; i + 2 < mesh.Indices.size(); i += 3) {
        const dvec2 a = mesh.Vertices[mesh.Indices[i]], b = mesh.Vertices[mesh.Indices[i + 1]],
                    c = mesh.Vertices[mesh.Indices[i + 2]];
        if (Cross(a, b, p) > 0 && Cross(b, c, p) > 0 && Cross(c, a, p) > 0)
            ++n;
    }
    return n;
}

std::vector<vec2> Square(float x, float y, float size, bool clockwise)
{
    std::vector<vec2> r{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    if (clockwise)
        std::reverse(r.begin(), r.end());
    return r;
}

// A star-like outline whose radius swings with the angle: every other run
// of points is a concave bay, as along a coastline.
std::vector<vec2> Wavy(int points, float radius, int waves, bool clockwise)
{
    std::vector<vec2> r;
    for (int i = 0; i < points; ++i) {
        const double a = (clockwise ? -1 : 1) * 2 * M_PI * i / points;
        const double w = 1 + 0.3 * std::sin(a * waves);
        r.emplace_back(static_cast<float>(radius * w * std::cos(a)), static_cast<float>(radius * w * std::sin(a)));
    }
    return r;
}

// Teeth standing up from a bar: as many active edges as points at mid height.
std::vector<vec2> Comb(int teeth)
{
    std::vector<vec2> r;
    for (int i = 0; i < teeth; ++i) {
        const float x = 2.0f * i;
        r.insert(r.end(), {{x, 10}, {x + 1, 10}, {x + 1, 1}});
        if (i + 1 < teeth)
            r.emplace_back(x + 2, 1);
    }
    r.insert(r.end(), {{2.0f * teeth - 1, 0}, {0, 0}});
    return r;
}

// Nine points on a circle joined four apart: 27 crossings.
std::vector<vec2> NinePointedStar()
{
    std::vector<vec2> r;
    for (int i = 0; i < 9; ++i) {
        const double a = 2 * M_PI * ((4 * i) % 9) / 9;
        r.emplace_back(static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)));
    }
    return r;
}

double SignedArea(const std::vector<vec2>& r)
{
    double a = 0;
    for (size_t i = 0; i < r.size(); ++i)
        a += double(r[i].x) * r[(i + 1) % r.size()].y - double(r[(i + 1) % r.size()].x) * r[i].y;
    return a / 2;
}

double MeshArea(const TessellatedMesh& mesh, int& clockwise)
{
    double area = 0;
    clockwise = 0;
    for (size_t i = 0; i + 2 < mesh.Indices.size(); i += 3) {
        const double a = Cross(mesh.Vertices[mesh.Indices[i]], mesh.Vertices[mesh.Indices[i + 1]],
                               mesh.Vertices[mesh.Indices[i + 2]]) / 2;
        clockwise += a < 0;
        area += a;
    }
    return area;
}

TEST(UiTessellate, CoverageFollowsTheOddRule)
{
    struct Case {
        const char* name;
        Contours contours;
        bool sweep;       // taken by the sweep, not handed to GLU
        size_t triangles; // 0: not checked
    };
    std::vector<vec2> pinched{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}};
    const Case cases[] = {
        {"square", {Square(0, 0, 10, false)}, true, 2},
        {"clockwise square", {Square(0, 0, 10, true)}, true, 2},
        {"concave L", {{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}}, true, 4},
        {"hole, same winding", {Square(0, 0, 10, false), Square(3, 3, 4, false)}, true, 8},
        {"hole, opposite winding", {Square(0, 0, 10, true), Square(3, 3, 4, false)}, true, 8},
        {"island in a hole", {Square(0, 0, 10, false), Square(2, 2, 6, true), Square(4, 4, 2, false)}, true, 10},
        {"two apart", {Square(0, 0, 2, false), Square(5, 0, 2, true)}, true, 4},
        {"closing point repeated", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, true, 2},
        {"straight run of points", {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}}, true, 4},
        {"horizontal bays", {{{0, 0}, {9, 0}, {9, 6}, {6, 6}, {6, 3}, {3, 3}, {3, 6}, {0, 6}}}, true, 6},
        {"comb", {Comb(12)}, true, 0},
        {"wavy", {Wavy(400, 8, 37, true)}, true, 398},
        {"two-point contour beside a square", {Square(0, 0, 4, false), {{6, 6}, {7, 7}}}, true, 2},
        // Outlines touching at points they share, or running along a common
        // edge, are swept too.
        {"squares sharing an edge", {Square(0, 0, 4, false), Square(4, 0, 4, false)}, true, 4},
        {"squares sharing an edge, opposite windings", {Square(0, 0, 4, true), Square(4, 0, 4, false)}, true, 4},
        {"outline through its own corner", {pinched}, true, 2},
        {"squares meeting at a corner", {Square(0, 0, 4, false), Square(4, 4, 4, true)}, true, 4},
        {"squares meeting at a corner far from the origin",
         {Square(1e6f, 1e6f, 4, false), Square(1e6f + 4, 1e6f + 4, 4, true)}, true, 4},
        {"four wedges around a point",
         {{{5, 5}, {9, 5}, {9, 6}},
          {{5, 5}, {5, 9}, {4, 9}},
          {{5, 5}, {1, 5}, {1, 4}},
          {{5, 5}, {5, 1}, {6, 1}}},
         true, 4},
        {"hole touching its ring at a corner", {Square(0, 0, 10, false), {{0, 0}, {4, 2}, {2, 4}}}, true, 0},
        {"hole touching its ring at a shared point",
         {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 0}, {7, 3}, {3, 3}}}, true, 0},
        {"two holes touching each other", {Square(0, 0, 10, false), Square(2, 2, 3, true), Square(5, 5, 3, false)},
         true, 0},
        {"an outline passed twice", {Square(0, 0, 4, false), Square(0, 0, 4, true)}, true, 0},
        // A point inside another outline's edge splits that edge.
        {"hole touching its ring inside an edge", {Square(0, 0, 10, false), {{5, 0}, {7, 3}, {3, 3}}}, true, 0},
        {"squares sharing part of an edge", {Square(0, 0, 4, false), Square(4, 1, 2, false)}, true, 0},
        {"an edge along a longer one", {Square(0, 0, 4, false), Square(4, -1, 6, true)}, true, 0},
        {"islands touching a hole's edge",
         {Square(0, 0, 12, false), Square(2, 2, 8, true), {{2, 5}, {4, 4}, {4, 6}}, {{6, 10}, {5, 8}, {7, 8}}},
         true, 0},
        // A few crossing edges are split where they cross, adding that point.
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, true, 2},
        {"overlapping squares", {Square(0, 0, 6, false), Square(3, 3, 6, false)}, true, 0},
        {"a hole crossing its ring", {Square(0, 0, 10, false), Square(8, 4, 4, true)}, true, 0},
        // Many crossings go to GLU, which adds intersection points.
        {"nine-pointed star", {NinePointedStar()}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<dvec2>> wide;
        for (const auto& contour : c.contours)
            wide.emplace_back(contour.begin(), contour.end());
        TessellatedMesh swept;
        EXPECT_EQ(UISweepTessellate(wide, swept), c.sweep);
        if (!c.sweep)
            EXPECT_TRUE(swept.Indices.empty());
        const TessellatedMesh mesh = UITessellate(c.contours);
        if (c.sweep) {
            EXPECT_EQ(mesh.Indices, swept.Indices);
            EXPECT_EQ(mesh.Vertices, swept.Vertices);
        }
        ASSERT_EQ(mesh.Indices.size() % 3, 0u);
        if (c.triangles)
            EXPECT_EQ(mesh.Indices.size() / 3, c.triangles);
        for (uint32_t i : mesh.Indices)
            ASSERT_LT(i, mesh.Vertices.size());
        int clockwise = 0;
        MeshArea(mesh, clockwise);
        EXPECT_EQ(clockwise, 0);
        float lo = 1e30f, hi = -1e30f;
        for (const auto& contour : c.contours)
            for (vec2 p : contour) {
                lo = std::min({lo, p.x, p.y});
                hi = std::max({hi, p.x, p.y});
            }
        // Samples off every grid line, so none falls on an edge.
        int wrong = 0;
        for (double y = lo - 0.5; y <= hi + 0.5; y += (hi - lo) / 37.3)
            for (double x = lo - 0.5; x <= hi + 0.5; x += (hi - lo) / 41.7)
                wrong += Covering(mesh, {x, y}) != (InsideOddRule(c.contours, {x, y}) ? 1 : 0);
        EXPECT_EQ(wrong, 0);
    }
}

// Large concave outlines: a wavy ring and a comb whose teeth keep 10,000
// edges active at once; each triangulates to n - 2 triangles covering the
// outline's own area.
TEST(UiTessellate, LargeConcaveOutlinesKeepTheirArea)
{
    for (const auto& outline : {Wavy(40000, 100, 2011, false), Comb(10000)}) {
        const TessellatedMesh mesh = UITessellate({outline});
        EXPECT_EQ(mesh.Indices.size() / 3, outline.size() - 2);
        int clockwise = 0;
        const double area = MeshArea(mesh, clockwise);
        EXPECT_EQ(clockwise, 0);
        EXPECT_NEAR(area, std::abs(SignedArea(outline)), 1e-6 * std::abs(SignedArea(outline)));
    }
}

// A comb whose every tooth holds a hole touching the tooth's corner: the
// sweep takes it whole, in the time of the untouched comb, and covers the
// comb's area less the holes'.
TEST(UiTessellate, LargeTouchingOutlinesAreSweptAndKeepTheirArea)
{
    const int teeth = 5000;
    Contours contours{Comb(teeth)};
    double holes = 0;
    for (int i = 0; i < teeth; ++i) {
        const float x = 2.0f * i;
        contours.push_back({{x, 10}, {x + 0.5f, 9}, {x + 0.25f, 8}});
        holes += std::abs(SignedArea(contours.back()));
    }
    std::vector<std::vector<dvec2>> wide;
    for (const auto& contour : contours)
        wide.emplace_back(contour.begin(), contour.end());
    TessellatedMesh mesh;
    ASSERT_TRUE(UISweepTessellate(wide, mesh));
    int clockwise = 0;
    const double area = MeshArea(mesh, clockwise);
    EXPECT_EQ(clockwise, 0);
    const double want = std::abs(SignedArea(contours[0])) - holes;
    EXPECT_NEAR(area, want, 1e-9 * want);
    // Every output point is one of the outline's own.
    std::set<std::pair<double, double>> own;
    for (const auto& contour : contours)
        for (vec2 p : contour)
            own.emplace(p.x, p.y);
    for (const auto& v : mesh.Vertices)
        ASSERT_TRUE(own.count({v.x, v.y}));
}

} // namespace
