// Cubic Bezier helpers: evaluation and clamping, the curve through two inner
// points, and the shortest-polygon fit over its parameter grid.
#include "core/basics/Beziers.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

namespace {

using Points = std::vector<glm::vec3>;

// A tolerance of 0 demands equal components, since EXPECT_NEAR then accepts only a difference of
// zero.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const std::string& name)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << name;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << name;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << name;
}

const Points kCurve = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, -1}};

TEST(Bezier, EvaluateAndClamp)
{
    struct Case { const char* name; float t; glm::vec3 point; };
    // The expected inner points are written with explicit Bernstein weights: 1, 3, 3, 1 over 8 at
    // t = 0.5, which gives (2, 1.5, 0.25), and 27, 27, 9, 1 over 64 at t = 0.25.
    const Case cases[] = {
        {"before the start is P0", -0.5f, kCurve[0]},
        {"start", 0.0f, kCurve[0]},
        {"end", 1.0f, kCurve[3]},
        {"past the end is P3", 1.5f, kCurve[3]},
        {"middle", 0.5f, (kCurve[0] + 3.0f * kCurve[1] + 3.0f * kCurve[2] + kCurve[3]) / 8.0f},
        {"quarter", 0.25f,
         (27.0f * kCurve[0] + 27.0f * kCurve[1] + 9.0f * kCurve[2] + kCurve[3]) / 64.0f},
    };
    for (const Case& c : cases)
        ExpectNear(GetBezierPoint(kCurve, c.t), c.point, 1e-6f, c.name);

    // The extra point lies far from the others, so even a small weight on it would break the exact
    // comparison.
    Points longer = kCurve;
    longer.push_back({100, 100, 100});
    ExpectNear(GetBezierPoint(longer, 0.7f), GetBezierPoint(kCurve, 0.7f), 0, "fifth point ignored");
    // With too few control points the result is the zero vector, not the one point that was given.
    ExpectNear(GetBezierPoint(Points{{1, 1, 1}}, 0.5f), glm::vec3(0), 0, "too few points");
}

TEST(Bezier, CurveThroughTwoInnerPoints)
{
    // Evenly spaced points on a line at 1/3 and 2/3 are their own control points.
    const glm::vec3 q0(1, -2, 3), q3(7, 4, 0);
    // The points are (1, -2, 3), (3, 0, 2), (5, 2, 1) and (7, 4, 0).
    Points line;
    for (int k = 0; k < 4; ++k)
        line.push_back(q0 + (float(k) / 3.0f) * (q3 - q0));
    Points control = InverseBezierWithT(line, 1.0f / 3.0f, 2.0f / 3.0f);
    ASSERT_EQ(control.size(), 4u);
    for (int k = 0; k < 4; ++k)
        ExpectNear(control[k], line[k], 1e-4f, "line point " + std::to_string(k));

    struct Case { float t1, t2; };
    // The parameters need not be ascending: 0.7/0.2 makes the curve meet Q2 before Q1. Each pair
    // is distinct, as one parameter cannot reach two different points.
    const Case cases[] = {{0.1f, 0.9f}, {0.3f, 0.6f}, {0.4f, 0.7f}, {0.7f, 0.2f}, {0.25f, 0.75f}};
    Points points = {{0, 0, 0}, {1, 3, 1}, {4, 2, -1}, {5, 0, 2}};
    for (const Case& c : cases) {
        std::string name = std::to_string(c.t1) + "/" + std::to_string(c.t2);
        Points curve = InverseBezierWithT(points, c.t1, c.t2);
        ASSERT_EQ(curve.size(), 4u);
        // The end points must come back bit for bit, while the inner ones are solved for and so
        // are checked with a tolerance.
        EXPECT_EQ(curve[0], points[0]) << name;
        EXPECT_EQ(curve[3], points[3]) << name;
        ExpectNear(GetBezierPoint(curve, c.t1), points[1], 1e-4f, name + " through Q1");
        ExpectNear(GetBezierPoint(curve, c.t2), points[2], 1e-4f, name + " through Q2");
    }

    Points three = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    EXPECT_TRUE(InverseBezierWithT(three, 0.3f, 0.6f).empty());
}

// Reads exactly four points, so callers must make sure of the size first.
float PolygonLength(const Points& p)
{
    return glm::length(p[1] - p[0]) + glm::length(p[2] - p[1]) + glm::length(p[3] - p[2]);
}

TEST(Bezier, FitPicksTheShortestPolygonOnTheGrid)
{
    const Points inputs[] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}},
        {{50, 0, 0}, {60, 20, 10}, {70, 30, -20}, {90, 10, 5}},
        {{0, 0, 0}, {0.2f, 1, 0}, {0.9f, 1.1f, 0}, {1, 0, 0}},
    };
    for (Points points : inputs) {
        // No valid ratio is negative, so the check against 1 below fails if the fit leaves this
        // unwritten.
        float ratio = -1;
        float second = 12345;
        Points fit = BezierFitMinimized(points, ratio, second);
        ASSERT_EQ(fit.size(), 4u);
        EXPECT_EQ(second, 12345) << "second is never written";
        EXPECT_EQ(fit[0], points[0]);
        EXPECT_EQ(fit[3], points[3]);

        const float chord = glm::length(points[0] - points[3]);
        EXPECT_GE(ratio, 1.0f - 1e-5f) << "the polygon is never shorter than the chord";
        // The ratio is polygon length over chord. The tolerance scales with the length because the
        // inputs differ widely in size.
        EXPECT_NEAR(ratio * chord, PolygonLength(fit), 1e-4f * PolygonLength(fit));

        // The result is the curve of one grid pair, and no other t2 of the
        // second pass gives a shorter polygon with that t1.
        bool found = false;
        for (int i = 0; i < 15 && !found; ++i) {
            // t1 runs from 0.1 to 0.4 and t2 from 0.6 to 0.9 in 15 steps; index 7 gives 0.25 and
            // 0.75. The curves are compared exactly below, so a change in how these floats are
            // computed can stop any pair from matching.
            float t1 = float(i) / 14.0f * 0.3f + 0.1f;
            for (int j = 0; j < 15 && !found; ++j) {
                float t2 = float(j) / 14.0f * 0.3f + 0.6f;
                if (InverseBezierWithT(points, t1, t2) != fit)
                    continue;
                found = true;
                for (int k = 0; k < 15; ++k) {
                    float other = float(k) / 14.0f * 0.3f + 0.6f;
                    // No slack is needed: when k equals j the same computation is repeated and the
                    // lengths are equal. With t1 fixed, this checks one row of the grid, not all
                    // pairs.
                    EXPECT_GE(PolygonLength(InverseBezierWithT(points, t1, other)), PolygonLength(fit));
                }
            }
        }
        // Without a match the length comparisons above never run, so this keeps the test from
        // passing without them.
        EXPECT_TRUE(found);
    }

    // Q0 = Q3: the chord is 0, so the ratio is infinite.
    Points closed = {{1, 1, 1}, {2, 3, 1}, {3, 2, 1}, {1, 1, 1}};
    float ratio = 0, second = 0;
    BezierFitMinimized(closed, ratio, second);
    EXPECT_TRUE(std::isinf(ratio));

    Points few = {{0, 0, 0}};
    EXPECT_TRUE(BezierFitMinimized(few, ratio, second).empty());
    // The previous call left infinity here, so 0 shows that the ratio is reset even when there are
    // too few points to fit.
    EXPECT_EQ(ratio, 0);
}

} // namespace
