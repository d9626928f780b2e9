// Indexed tessellation under the odd rule: every sample point is covered by
// exactly as many triangles as the contours' parity says (once inside, never
// outside), triangles run counter-clockwise, for touching, overlapping and
// crossing outlines (a few crossings or thousands), degenerate ones, and
// large concave outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UISweepTessellate.h"

namespace {

using namespace UILib;
using glm::dvec2;
using glm::vec2;
using Contours = std::vector<std::vector<vec2>>;

double Turn(dvec2 a, dvec2 b, dvec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Crossing parity of a ray to +x over all contours (their finite points).
bool InsideOddRule(const Contours& contours, dvec2 p)
{
    auto finite = [](vec2 q) { return std::isfinite(q.x) && std::isfinite(q.y); };
    bool inside = false;
    for (const auto& c : contours) {
        const auto last = std::find_if(c.rbegin(), c.rend(), finite);
        if (last == c.rend())
            continue;
        dvec2 a = *last;
        for (vec2 q : c) {
            if (!finite(q))
                continue;
            const dvec2 b = q;
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
            a = b;
        }
    }
    return inside;
}

int Covering(const TessellatedMesh& mesh, dvec2 p)
{
    int n = 0;
    for (size_t i = 0; i + 2 < mesh.Indices.size(); i += 3) {
        const dvec2 a = mesh.Vertices[mesh.Indices[i]], b = mesh.Vertices[mesh.Indices[i + 1]],
                    c = mesh.Vertices[mesh.Indices[i + 2]];
        if (Turn(a, b, p) > 0 && Turn(b, c, p) > 0 && Turn(c, a, p) > 0)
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

// Points around a circle joined `step` apart: a star of `points` points
// whose edges each cross 2 (step - 1) others.
std::vector<vec2> Star(int points, int step)
{
    std::vector<vec2> r;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * ((step * i) % points) / points;
        r.emplace_back(static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)));
    }
    return r;
}

// A band whose upper and lower edges zigzag out of phase, so each upper
// edge crosses the lower ones beneath it: about two crossings per tooth.
std::vector<vec2> ZigzagBand(int teeth, float height)
{
    std::vector<vec2> r;
    for (int i = 0; i <= teeth; ++i)
        r.emplace_back(static_cast<float>(i), i % 2 ? height + 1 : 1.0f);
    for (int i = teeth; i >= 0; --i)
        r.emplace_back(i + 0.5f, i % 2 ? 0.0f : height);
    return r;
}

// Out along a wave and back along its mirror image: a chain of loops like
// figure eights, the two runs crossing inside edges at every half wave.
std::vector<vec2> FigureEightChain(int loops, int pointsPerLoop)
{
    std::vector<vec2> r;
    const int n = loops * pointsPerLoop;
    const double h = 2 * M_PI / pointsPerLoop;
    for (int i = 0; i <= n; ++i)
        r.emplace_back(static_cast<float>(i * h), static_cast<float>(3 * std::sin(i * h)));
    for (int i = n; i > 0; --i) {
        const double t = (i - 0.5) * h;
        r.emplace_back(static_cast<float>(t), static_cast<float>(-3 * std::sin(t) + 0.1));
    }
    return r;
}

// Contours of random points in a 10 by 10 square (seeded: the same each run).
Contours RandomContours(unsigned seed, int contours, int points)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> at(0, 10);
    Contours r(static_cast<size_t>(contours));
    for (auto& c : r)
        for (int i = 0; i < points; ++i)
            c.emplace_back(at(random), at(random));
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
        const double a = Turn(mesh.Vertices[mesh.Indices[i]], mesh.Vertices[mesh.Indices[i + 1]],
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
        size_t triangles; // 0: not checked
    };
    std::vector<vec2> pinched{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"square", {Square(0, 0, 10, false)}, 2},
        {"clockwise square", {Square(0, 0, 10, true)}, 2},
        {"concave L", {{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}}, 4},
        {"hole, same winding", {Square(0, 0, 10, false), Square(3, 3, 4, false)}, 8},
        {"hole, opposite winding", {Square(0, 0, 10, true), Square(3, 3, 4, false)}, 8},
        {"island in a hole", {Square(0, 0, 10, false), Square(2, 2, 6, true), Square(4, 4, 2, false)}, 10},
        {"two apart", {Square(0, 0, 2, false), Square(5, 0, 2, true)}, 4},
        {"closing point repeated", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, 2},
        {"straight run of points", {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}}, 4},
        {"horizontal bays", {{{0, 0}, {9, 0}, {9, 6}, {6, 6}, {6, 3}, {3, 3}, {3, 6}, {0, 6}}}, 6},
        {"comb", {Comb(12)}, 0},
        {"wavy", {Wavy(400, 8, 37, true)}, 398},
        {"two-point contour beside a square", {Square(0, 0, 4, false), {{6, 6}, {7, 7}}}, 2},
        // Outlines touching at points they share, or running along a common
        // edge, are swept too.
        {"squares sharing an edge", {Square(0, 0, 4, false), Square(4, 0, 4, false)}, 4},
        {"squares sharing an edge, opposite windings", {Square(0, 0, 4, true), Square(4, 0, 4, false)}, 4},
        {"outline through its own corner", {pinched}, 2},
        {"squares meeting at a corner", {Square(0, 0, 4, false), Square(4, 4, 4, true)}, 4},
        {"squares meeting at a corner far from the origin",
         {Square(1e6f, 1e6f, 4, false), Square(1e6f + 4, 1e6f + 4, 4, true)}, 4},
        {"four wedges around a point",
         {{{5, 5}, {9, 5}, {9, 6}},
          {{5, 5}, {5, 9}, {4, 9}},
          {{5, 5}, {1, 5}, {1, 4}},
          {{5, 5}, {5, 1}, {6, 1}}},
         4},
        {"hole touching its ring at a corner", {Square(0, 0, 10, false), {{0, 0}, {4, 2}, {2, 4}}}, 0},
        {"hole touching its ring at a shared point",
         {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 0}, {7, 3}, {3, 3}}}, 0},
        {"two holes touching each other", {Square(0, 0, 10, false), Square(2, 2, 3, true), Square(5, 5, 3, false)},
         0},
        {"an outline passed twice", {Square(0, 0, 4, false), Square(0, 0, 4, true)}, 0},
        // A point inside another outline's edge splits that edge.
        {"hole touching its ring inside an edge", {Square(0, 0, 10, false), {{5, 0}, {7, 3}, {3, 3}}}, 0},
        {"squares sharing part of an edge", {Square(0, 0, 4, false), Square(4, 1, 2, false)}, 0},
        {"an edge along a longer one", {Square(0, 0, 4, false), Square(4, -1, 6, true)}, 0},
        {"islands touching a hole's edge",
         {Square(0, 0, 12, false), Square(2, 2, 8, true), {{2, 5}, {4, 4}, {4, 6}}, {{6, 10}, {5, 8}, {7, 8}}},
         0},
        // Crossing edges are cut where they cross, adding that point.
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 2},
        {"overlapping squares", {Square(0, 0, 6, false), Square(3, 3, 6, false)}, 0},
        {"a hole crossing its ring", {Square(0, 0, 10, false), Square(8, 4, 4, true)}, 0},
        {"nine-pointed star", {Star(9, 4)}, 0},
        {"fifty-pointed star", {Star(50, 19)}, 0},
        {"fifty-pointed star with a hole", {Star(50, 7), Square(-2, -2, 4, true)}, 0},
        {"self-crossing zigzag band", {ZigzagBand(40, 3)}, 0},
        {"figure-eight chain", {FigureEightChain(6, 24)}, 0},
        {"random outline", RandomContours(1, 1, 40), 0},
        {"random outlines crossing each other", RandomContours(2, 3, 15), 0},
        {"many random outlines", RandomContours(3, 12, 6), 0},
        {"three edges through one point", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 5}, {10, 5}}}, 0},
        // Degenerate outlines: points given again, spikes of no area, edges
        // running back along others, points that are not numbers.
        {"points repeated around the outline", {{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {10, 10}, {0, 10}}}, 2},
        {"spike out and back along one line", {{{0, 0}, {10, 0}, {10, 5}, {15, 5}, {10, 5}, {10, 10}, {0, 10}}}, 0},
        {"spike back past its root", {{{0, 0}, {10, 0}, {10, 5}, {14, 5}, {6, 5}, {10, 5}, {10, 10}, {0, 10}}}, 0},
        {"edge running back along the outline", {{{0, 0}, {10, 0}, {10, 5}, {5, 0}, {2, 0}, {2, 6}, {0, 6}}}, 0},
        {"crossing star over collinear edges",
         {Star(9, 4), {{-10, 0}, {10, 0}, {10, 1}, {-5, 1}, {-5, 0}, {-10, 0}}}, 0},
        {"points that are not numbers dropped",
         {{{0, 0}, {nan, 3}, {10, 0}, {10, inf}, {10, 10}, {-inf, nan}, {0, 10}}, {{nan, nan}, {inf, inf}}}, 2},
        {"bow tie with a point that is not a number", {{{0, 0}, {10, 10}, {nan, 0}, {10, 0}, {0, 10}}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<dvec2>> wide;
        for (const auto& contour : c.contours)
            wide.emplace_back(contour.begin(), contour.end());
        TessellatedMesh swept;
        EXPECT_TRUE(UISweepTessellate(wide, swept));
        const TessellatedMesh mesh = UITessellate(c.contours);
        EXPECT_EQ(mesh.Indices, swept.Indices);
        EXPECT_EQ(mesh.Vertices, swept.Vertices);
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
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    continue;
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

// Thousands of crossings in one outline: a zigzag band of 5,000 teeth
// crossing itself about 5,000 times. It is swept whole, every sample along
// the band is covered as the odd rule says, and each added point is a
// crossing: it lies on two of the outline's edges.
TEST(UiTessellate, ThousandsOfCrossingsFollowTheOddRule)
{
    const int teeth = 5000;
    const Contours band{ZigzagBand(teeth, 3)};
    const std::vector<vec2>& ring = band[0];
    std::vector<std::vector<dvec2>> wide{{ring.begin(), ring.end()}};
    TessellatedMesh mesh;
    ASSERT_TRUE(UISweepTessellate(wide, mesh));
    int clockwise = 0;
    MeshArea(mesh, clockwise);
    EXPECT_EQ(clockwise, 0);
    // Triangles and edges by the unit columns of x they reach into, so each
    // sample looks at its own column only.
    std::vector<std::vector<size_t>> trianglesIn(teeth + 2), edgesIn(teeth + 2);
    auto file = [&](std::vector<std::vector<size_t>>& columns, size_t item, std::initializer_list<double> xs) {
        for (int c = static_cast<int>(std::min(xs)); c <= static_cast<int>(std::max(xs)); ++c)
            columns[static_cast<size_t>(c)].push_back(item);
    };
    for (size_t i = 0; i + 2 < mesh.Indices.size(); i += 3)
        file(trianglesIn, i,
             {mesh.Vertices[mesh.Indices[i]].x, mesh.Vertices[mesh.Indices[i + 1]].x,
              mesh.Vertices[mesh.Indices[i + 2]].x});
    for (size_t i = 0; i < ring.size(); ++i)
        file(edgesIn, i, {ring[i].x, ring[(i + 1) % ring.size()].x});
    // The odd rule with a ray upwards, which meets only the edges of its column.
    auto inside = [&](dvec2 p) {
        bool in = false;
        for (size_t i : edgesIn[static_cast<size_t>(p.x)]) {
            const dvec2 a = ring[i], b = ring[(i + 1) % ring.size()];
            if ((a.x > p.x) != (b.x > p.x) && p.y < a.y + (p.x - a.x) * (b.y - a.y) / (b.x - a.x))
                in = !in;
        }
        return in;
    };
    int wrong = 0;
    for (double x = 0.13; x < teeth; x += 2.37)
        for (double y = -0.4; y < 4.6; y += 0.37) {
            int covering = 0;
            for (size_t i : trianglesIn[static_cast<size_t>(x)]) {
                const dvec2 a = mesh.Vertices[mesh.Indices[i]], b = mesh.Vertices[mesh.Indices[i + 1]],
                            c = mesh.Vertices[mesh.Indices[i + 2]];
                covering += Turn(a, b, {x, y}) > 0 && Turn(b, c, {x, y}) > 0 && Turn(c, a, {x, y}) > 0;
            }
            wrong += covering != (inside({x, y}) ? 1 : 0);
        }
    EXPECT_EQ(wrong, 0);
    std::set<std::pair<double, double>> own;
    for (vec2 p : ring)
        own.emplace(p.x, p.y);
    size_t added = 0;
    for (const auto& v : mesh.Vertices) {
        if (own.count({v.x, v.y}))
            continue;
        ++added;
        int on = 0;
        for (size_t i : edgesIn[static_cast<size_t>(v.x)]) {
            const dvec2 a = ring[i], b = ring[(i + 1) % ring.size()];
            on += std::abs(Turn(a, b, dvec2(v))) <= 1e-9 * glm::dot(b - a, b - a) && std::min(a.x, b.x) <= v.x &&
                  v.x <= std::max(a.x, b.x);
        }
        ASSERT_EQ(on, 2) << v.x << " " << v.y;
    }
    EXPECT_GT(added, 4000u);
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
