// The Venn circle geometry: shared areas of two circles, the root search for
// a centre distance, and the circles of two- and three-set diagrams checked
// against the areas their counts ask for.
#include "charts/venn/CDR_Venn.h"
#include "charts/venn/CLO_Venn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kPiF = 3.1415927f;

float Dist(glm::vec2 a, glm::vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// One NaN or infinite coordinate in either axis fails the check. An empty vector passes, so a
// caller that cares about the number of points checks that separately.
bool AllFinite(const std::vector<glm::vec2>& points)
{
    for (const glm::vec2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

// A drawer over a layout holding the given counts in the identity order.
class VennGeometry : public ::testing::Test {
protected:
    // The identity order makes region i read count i. Two sets take {first only, second only,
    // both}. Three sets take the three single regions, then pairs 0-1, 1-2 and 2-0, then the
    // triple.
    void SetCounts(const std::vector<int32_t>& counts)
    {
        layout.RegionValues = counts;
        layout.RegionOrder.clear();
        for (int32_t i = 0; i < static_cast<int32_t>(counts.size()); ++i)
            layout.RegionOrder.push_back(i);
    }
    // The number of counts picks the diagram: 3 regions mean two sets, and any other size goes to
    // the three-set path, which the tests feed 7. Call SetCounts first. The results overwrite
    // areas, centres and radii, so a test that compares two runs copies the old values.
    void Compute()
    {
        if (layout.RegionValues.size() == 3)
            venn.ComputeVenn2(areas, centres, radii);
        else
            venn.ComputeVenn3(areas, centres, radii);
    }
    // Members are initialised in declaration order, so the layout and the box must stay above
    // venn, which is built from them. venn gets the layout by pointer, so a flag or count changed
    // here takes effect at the next Compute.
    CLO_Venn layout{nullptr, 0};
    float x = 0, y = 0, w = 400, h = 400;
    CDR_Venn venn{nullptr, &layout, 0, x, y, w, h};
    std::vector<float> areas;
    std::vector<glm::vec2> centres;
    std::vector<float> radii;
};

TEST_F(VennGeometry, SharedAreasOfTwoCircles)
{
    struct Case {
        float r1, r2, d, area;
        const char* what;
    };
    // Shared area of two unit circles at distance 1: 2 acos(1/2) - sqrt(3)/2, about 1.228.
    const float lens = 2.0f * std::acos(0.5f) - 0.5f * std::sqrt(3.0f);
    for (const Case& c : std::vector<Case>{
             {1, 1, 1, lens, "two unit circles a radius apart"},
             {1, 1, 0, kPiF, "concentric: the smaller disc"},
             {1, 3, 1, kPiF, "the smaller circle wholly inside"},
             {1, 1, 2, 0, "touching from outside"},
             {1, 2, 5, 0, "apart"},
             {0, 2, 1, 0, "a circle without radius"},
         })
        EXPECT_NEAR(venn.FindIntersectionArea(c.r1, c.r2, c.d), c.area, 1e-5f) << c.what;
}

TEST_F(VennGeometry, TheCentreDistanceGivesTheWantedSharedArea)
{
    // Each target is below pi, the area of the smaller disc, so a distance between 1 (inside) and
    // 3 (touching) can give it. The radii go in as (2, 1) here and as (1, 2) in the check, so
    // their order must not matter.
    for (const float target : {0.01f, 0.5f, 1.0f, 2.0f, 3.0f}) {
        const float d = venn.CenterDistance(2.0f, 1.0f, target, 1e-4f);
        EXPECT_GE(d, 0.0f);
        EXPECT_NEAR(venn.FindIntersectionArea(1.0f, 2.0f, d), target, 1e-4f) << target;
    }
    EXPECT_FLOAT_EQ(venn.CenterDistance(1.0f, 2.0f, 0.0f, 1e-4f), 3.0f) << "nothing shared: touching";
    EXPECT_FLOAT_EQ(venn.CenterDistance(1.0f, 2.0f, kPiF, 1e-4f), 1.0f + 1e-4f) << "a subset sits inside";
    // Two circles of radii 1 and 2 share at most pi, so a target of 100 gives the search no change
    // of sign, and it answers 0.
    EXPECT_EQ(venn.brentq(1.0f, 2.0f, 100.0f, 2e-12f, 8.881784e-16f, 100), 0.0f) << "no bracket";
}

TEST_F(VennGeometry, TwoSetsHaveAreaProportionalCircles)
{
    SetCounts({30, 20, 10});
    Compute();
    ASSERT_EQ(areas.size(), 3u);
    // The whole diagram's area at radius scale 1, about 66667. The counts add up to 60: the first
    // set holds 30 + 10 = 40 of them, the second 20 + 10 = 30.
    const float whole = 1.0f / 1.5e-5f;
    EXPECT_NEAR(areas[0], whole * 40 / 60, 0.5f);
    EXPECT_NEAR(areas[1], whole * 30 / 60, 0.5f);
    EXPECT_NEAR(areas[2], whole * 10 / 60, 0.5f);
    EXPECT_NEAR(kPiF * radii[0] * radii[0], areas[0], 0.5f);
    const float d = Dist(centres[0], centres[1]);
    // The tolerance is relative because the shared area is about 11111, where a fixed small one
    // would ask for more than float arithmetic gives.
    EXPECT_NEAR(venn.FindIntersectionArea(radii[0], radii[1], d), areas[2], areas[2] * 1e-3f);
    // Centred on the area-weighted mean x.
    const float w0 = radii[0] * radii[0], w1 = radii[1] * radii[1];
    EXPECT_NEAR((w0 * centres[0].x + w1 * centres[1].x) / (w0 + w1), 0.0f, 1e-2f);

    // Doubling the radius scale doubles the areas.
    layout.Format.RadiusScale = 2.0f;
    const std::vector<float> before = areas;
    Compute();
    EXPECT_NEAR(areas[0], 2 * before[0], 1.0f);
    // Areas grow by 2, so lengths, the centre distance among them, grow by sqrt(2).
    EXPECT_NEAR(Dist(centres[0], centres[1]), d * std::sqrt(2.0f), d * 1e-3f);
}

TEST_F(VennGeometry, TwoSetsApartInsideOrEmpty)
{
    // Nothing is shared, so the centres end up 1.55 (r0 + r1) apart.
    SetCounts({5, 5, 0});
    Compute();
    float s = radii[0] + radii[1];
    EXPECT_NEAR(Dist(centres[0], centres[1]) - s, 0.55f * s, s * 1e-5f) << "a gap of 0.55 (r0 + r1)";

    // Every row of A is in B: A only is 0, so A sits inside B.
    SetCounts({0, 10, 5});
    Compute();
    EXPECT_NEAR(Dist(centres[0], centres[1]), radii[1] - radii[0] + 1e-4f, 1e-2f);
    EXPECT_LT(radii[0], radii[1]);

    SetCounts({0, 0, 0});
    Compute();
    // An empty set still gets an area of 1e-5, so its radius is above zero, while the shared area
    // stays 0. With radii near 0.0018 the relative gap would vanish, and the distance is the sum
    // of the radii plus 0.2.
    EXPECT_EQ(areas, (std::vector<float>{1e-5f, 1e-5f, 0.0f}));
    s = radii[0] + radii[1];
    EXPECT_NEAR(Dist(centres[0], centres[1]), s + 0.2f, 1e-6f);
}

TEST_F(VennGeometry, ThreeOverlappingSetsFormATriangle)
{
    SetCounts({10, 12, 8, 4, 5, 3, 2});
    Compute();
    ASSERT_EQ(areas.size(), 7u);
    EXPECT_TRUE(AllFinite(centres));
    EXPECT_FLOAT_EQ(centres[0].y, centres[1].y);
    EXPECT_GT(centres[2].y, centres[0].y) << "circle 2 below circles 0 and 1";
    for (int p = 0; p < 3; ++p) {
        // Pairs run 0-1, 1-2, 2-0, matching areas 3, 4 and 5.
        const int i = p, j = (p + 1) % 3;
        const float shared = venn.FindIntersectionArea(radii[i], radii[j], Dist(centres[i], centres[j]));
        EXPECT_NEAR(shared, areas[3 + p], areas[3 + p] * 1e-3f) << "pair " << p;
    }
    const float total = 1.0f / 1.5e-5f;
    EXPECT_NEAR(areas[0], total * (10 + 4 + 3 + 2) / 44, 1.0f) << "circle 0 holds its own, two pairs and the triple";
    EXPECT_NEAR(areas[6], total * 2 / 44, 1.0f);

    layout.Format.FlipVenn3 = true;
    Compute();
    EXPECT_FLOAT_EQ(centres[0].y, centres[1].y);
    EXPECT_LT(centres[2].y, centres[0].y) << "flipped: circle 2 above";
}

TEST_F(VennGeometry, ThreeSetsWithoutATriangleLieOnARow)
{
    // No pair overlaps: a row with gaps of 0.1 r1.
    SetCounts({5, 5, 5, 0, 0, 0, 0});
    Compute();
    for (const glm::vec2& c : centres)
        EXPECT_EQ(c.y, centres[0].y);
    // One radius of circle 0, the gap of 0.1 r1, then one radius of circle 1. The next check adds
    // the rest of circle 1, a second gap and the radius of circle 2.
    EXPECT_NEAR(centres[1].x - centres[0].x, radii[0] + 1.1f * radii[1], 1e-2f);
    EXPECT_NEAR(centres[2].x - centres[0].x, radii[0] + 2.2f * radii[1] + radii[2], 1e-2f);

    // Only circles 0 and 1 overlap: the lone circle 2 goes right, or left with the flag.
    SetCounts({5, 5, 5, 3, 0, 0, 0});
    Compute();
    EXPECT_GT(centres[2].x, centres[1].x);
    EXPECT_NEAR(centres[2].x - centres[1].x, radii[1] + 1.1f * radii[2], 1e-2f);
    layout.FlipLoneCircle = true;
    Compute();
    EXPECT_LT(centres[2].x, centres[0].x);
    EXPECT_NEAR(centres[0].x - centres[2].x, radii[0] + 1.1f * radii[2], 1e-2f);

    // Circles 2 and 0 do not overlap: a chain 2, 1, 0 whose ends stay apart.
    layout.FlipLoneCircle = false;
    SetCounts({5, 5, 5, 3, 3, 0, 0});
    Compute();
    EXPECT_LT(centres[2].x, centres[1].x);
    EXPECT_LT(centres[1].x, centres[0].x);
    // Equality would mean touching ends, which still share no area.
    EXPECT_GE(centres[0].x - centres[2].x, radii[0] + radii[2]);

    // All counts 0: three tiny circles in a row.
    SetCounts({0, 0, 0, 0, 0, 0, 0});
    Compute();
    EXPECT_EQ(areas, (std::vector<float>{1e-5f, 1e-5f, 1e-5f, 0, 0, 0, 0}));
    EXPECT_TRUE(AllFinite(centres));
}

TEST_F(VennGeometry, DistancesAreMadeATriangleAndNeverGiveNaN)
{
    // 10 is longer than 2 + 3, so no triangle has these sides. Only the long side changes, to 4.6,
    // just under the sum of 5.
    float d[3] = {10.0f, 2.0f, 3.0f};
    CDR_Venn::FitTriangle(d);
    EXPECT_FLOAT_EQ(d[0], 4.6f);
    EXPECT_FLOAT_EQ(d[1], 2.0f);
    EXPECT_FLOAT_EQ(d[2], 3.0f);

    // The distances are in pair order 0-1, 1-2, 2-0, as the three checks read them back.
    std::vector<glm::vec2> c = venn.GenericVenn3Positioning({3.0f, 4.0f, 5.0f});
    EXPECT_NEAR(Dist(c[0], c[1]), 3.0f, 1e-5f);
    EXPECT_NEAR(Dist(c[1], c[2]), 4.0f, 1e-5f);
    EXPECT_NEAR(Dist(c[2], c[0]), 5.0f, 1e-5f);
    // A cosine rounded just past 1, and zero distances (mends).
    EXPECT_TRUE(AllFinite(venn.GenericVenn3Positioning({1.0f, 1.0f, 2.0000002f})));
    c = venn.GenericVenn3Positioning({0.0f, 2.0f, 2.0f});
    EXPECT_TRUE(AllFinite(c));
    EXPECT_FLOAT_EQ(c[2].x, 2.0f) << "beside the pair";
    // Here the zero is the distance 2-0. Circle 2 goes to x = 4, the sum of the other two
    // distances.
    c = venn.GenericVenn3Positioning({2.0f, 2.0f, 0.0f});
    EXPECT_TRUE(AllFinite(c));
    EXPECT_FLOAT_EQ(c[2].x, 4.0f);
}

TEST_F(VennGeometry, CrossingPointsOfTwoCircles)
{
    std::vector<glm::vec2> p = venn.CircleIntersection({{0, 0}, {1, 0}}, {1, 1});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(p[1].x, 0.5f, 1e-6f);
    // The crossings lie at y = +sqrt(1 - 0.25) and -sqrt(1 - 0.25). Either may come first, so the
    // size and the opposite signs are checked apart.
    EXPECT_NEAR(std::fabs(p[0].y), std::sqrt(0.75f), 1e-6f);
    EXPECT_NEAR(p[0].y, -p[1].y, 1e-6f);
    // Circles that don't cross still give two points, both (0, 0), so the size of the result can't
    // tell the cases apart. The loop's centres hides the fixture member of the same name.
    for (const auto& [centres, what] : std::vector<std::pair<std::vector<glm::vec2>, const char*>>{
             {{{0, 0}, {0, 0}}, "concentric"}, {{{0, 0}, {5, 0}}, "apart"}}) {
        p = venn.CircleIntersection(centres, {1, 1});
        EXPECT_EQ(p, (std::vector<glm::vec2>{{0, 0}, {0, 0}})) << what;
    }
}

} // namespace
