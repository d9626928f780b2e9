// Levels of detail of map meshes: simplified outlines stay within their
// tolerance, holes stay holes, borders two features share stay exact, and
// meshes the simplifier cannot read keep their full triangles.
#include "charts/geo/Geo2DModel.h"

#include "gpu/draw/MapLayerBuilders.h"
#include "gpu/draw/VUI_Geo2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using tarvo::test::MapLayer;
using tarvo::test::MapLines;
using tarvo::test::MapMesh;

// A ragged coast around (cx, cy): sides points, the radius wobbling by a fifth.
std::vector<glm::vec2> DetailCoast(float cx, float cy, float radius, int sides)
{
    std::vector<glm::vec2> ring;
    for (int v = 0; v < sides; ++v) {
        const float a = 6.2831853f * float(v) / float(sides);
        const float r = radius * (1.0f + 0.2f * std::sin(7.0f * a));
        ring.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return ring;
}

// A layer of the shapes; its box is left unset, as a hand-made model may leave it.
AppCore::Geo2DModel DetailModel(std::vector<AppCore::Geo2DShapeGeometry> shapes)
{
    return MapLayer(std::move(shapes));
}

AppCore::Geo2DShapeGeometry DetailMesh(const std::vector<std::vector<glm::vec2>>& contours, float feature = 0.0f)
{
    GeoLoadStats stats;
    return GeoBuildMesh(contours, feature, stats);
}

double DetailSegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b)
{
    const glm::dvec2 d = glm::dvec2(b) - glm::dvec2(a), q = glm::dvec2(p) - glm::dvec2(a);
    const double length2 = d.x * d.x + d.y * d.y;
    const double t = length2 > 0 ? std::clamp((q.x * d.x + q.y * d.y) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(q.x - t * d.x, q.y - t * d.y);
}

// The edges of the triangles that only one of them uses: the drawn outline.
std::vector<std::pair<uint32_t, uint32_t>> DetailBoundary(const std::vector<uint32_t>& indices)
{
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = indices[t + k], b = indices[t + (k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (const auto& [edge, count] : uses)
        if (count == 1)
            edges.push_back(edge);
    return edges;
}

// How far the farthest of the points lies from the outline of the triangles.
double DetailFarthest(const AppCore::Geo2DShapeGeometry& shape, const std::vector<uint32_t>& indices,
                      const std::vector<glm::vec2>& points)
{
    const auto edges = DetailBoundary(indices);
    double farthest = 0.0;
    for (const glm::vec2& p : points) {
        double nearest = 1e30;
        for (const auto& [a, b] : edges)
            nearest = std::min(nearest, DetailSegmentDistance(p, glm::vec2(shape.Verts[a]), glm::vec2(shape.Verts[b])));
        farthest = std::max(farthest, nearest);
    }
    return farthest;
}

bool DetailCovers(const AppCore::Geo2DShapeGeometry& shape, const std::vector<uint32_t>& indices, glm::vec2 p)
{
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const glm::vec2 a(shape.Verts[indices[t]]), b(shape.Verts[indices[t + 1]]), c(shape.Verts[indices[t + 2]]);
        auto side = [&](glm::vec2 u, glm::vec2 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
        const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
        if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
            return true;
    }
    return false;
}

TEST(MapDetailLevels, SimplifiedOutlinesStayWithinTheirToleranceAndHolesStayHoles)
{
    // An island of 400 points with a lake of 200 points in it.
    const std::vector<glm::vec2> coast = DetailCoast(0, 0, 1000, 400), lake = DetailCoast(0, 0, 300, 200);
    AppCore::Geo2DModel model = DetailModel({DetailMesh({coast, lake})});
    ASSERT_FALSE(model.Shapes[0].Inds.empty());
    GeoBuildDetailLevels(model);
    const AppCore::Geo2DShapeGeometry& shape = model.Shapes[0];
    ASSERT_GE(model.DetailTolerances.size(), 3u);
    ASSERT_EQ(shape.DetailInds.size(), model.DetailTolerances.size());
    std::vector<glm::vec2> outline = coast;
    outline.insert(outline.end(), lake.begin(), lake.end());
    size_t finer = shape.Inds.size();
    for (size_t k = 0; k < model.DetailTolerances.size(); ++k) {
        const double tolerance = model.DetailTolerances[k];
        const std::vector<uint32_t>& level = shape.DetailInds[k];
        SCOPED_TRACE("level " + std::to_string(k) + ", tolerance " + std::to_string(tolerance));
        ASSERT_FALSE(level.empty());
        EXPECT_LT(level.size(), finer) << "each level draws fewer triangles than the one finer";
        finer = level.size();
        EXPECT_TRUE(std::all_of(level.begin(), level.end(), [&](uint32_t i) { return i < shape.Verts.size(); }));
        EXPECT_LE(DetailFarthest(shape, level, outline), tolerance * 1.0001) << "no outline point further off";
        EXPECT_FALSE(DetailCovers(shape, level, {0, 0})) << "the lake stays open";
        EXPECT_TRUE(DetailCovers(shape, level, {600, 0})) << "the land between stays filled";
        EXPECT_FALSE(DetailCovers(shape, level, {1400, 0}));
    }
    EXPECT_LT(shape.DetailInds.back().size() * 3, shape.Inds.size()) << "the coarsest level saves most triangles";
}

TEST(MapDetailLevels, FjordsSimplifyWithinTheirTolerance)
{
    // Fjords reaching in from the east, 4 points each: the simplifier's span
    // search splits them near one end, the case that once went quadratic.
    std::vector<glm::vec2> coast;
    const int fjords = 300;
    for (int i = 0; i < fjords; ++i) {
        const float y = float(i);
        coast.insert(coast.end(), {{1000, y}, {1000, y + 0.5f}, {100, y + 0.5f}});
        if (i + 1 < fjords)
            coast.emplace_back(100, y + 1);
    }
    coast.insert(coast.end(), {{0, fjords - 0.5f}, {0, 0}});
    AppCore::Geo2DModel model = DetailModel({DetailMesh({coast})});
    ASSERT_EQ(model.Shapes[0].Inds.size(), 3 * (coast.size() - 2));
    GeoBuildDetailLevels(model);
    const AppCore::Geo2DShapeGeometry& shape = model.Shapes[0];
    ASSERT_GE(model.DetailTolerances.size(), 1u);
    for (size_t k = 0; k < model.DetailTolerances.size(); ++k) {
        const double tolerance = model.DetailTolerances[k];
        const std::vector<uint32_t>& level = shape.DetailInds[k];
        SCOPED_TRACE("level " + std::to_string(k) + ", tolerance " + std::to_string(tolerance));
        ASSERT_FALSE(level.empty());
        EXPECT_LT(level.size(), shape.Inds.size());
        EXPECT_LE(DetailFarthest(shape, level, coast), tolerance * 1.0001) << "no outline point further off";
        EXPECT_TRUE(DetailCovers(shape, level, {50, 150})) << "the land west of the fjords stays filled";
    }
}

TEST(MapDetailLevels, NeighboursKeepEveryPointOfTheBorderTheyShare)
{
    // Two countries meeting along a wiggly border of 201 points, each with a ragged coast.
    std::vector<glm::vec2> border;
    for (int i = 0; i <= 200; ++i)
        border.emplace_back(1000.0f + 20.0f * std::sin(float(i) * 0.3f), float(i) * 10.0f);
    std::vector<glm::vec2> west = border, east(border.rbegin(), border.rend());
    for (int i = 1; i < 300; ++i) {
        const float t = float(i) / 300.0f, bulge = 900.0f * std::sin(t * 3.14159265f);
        west.emplace_back(960.0f - bulge * (1.0f + 0.05f * std::sin(0.1f * float(i))), 2000.0f - 2000.0f * t);
        east.emplace_back(1040.0f + bulge * (1.0f + 0.05f * std::cos(0.1f * float(i))), 2000.0f * t);
    }
    AppCore::Geo2DModel model = DetailModel({DetailMesh({west}, 0), DetailMesh({east}, 1)});
    for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes)
        ASSERT_EQ(shape.Verts.size(), border.size() + 299) << "the outlines do not cross";
    GeoBuildDetailLevels(model);
    ASSERT_FALSE(model.DetailTolerances.empty());
    for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes) {
        ASSERT_EQ(shape.DetailInds.size(), model.DetailTolerances.size());
        EXPECT_LT(shape.DetailInds.back().size(), shape.Inds.size() / 2) << "the coast is simplified";
        for (size_t k = 0; k < shape.DetailInds.size(); ++k) {
            // An empty level draws the full mesh.
            const std::vector<uint32_t>& level = shape.DetailInds[k].empty() ? shape.Inds : shape.DetailInds[k];
            std::vector<glm::vec2> used;
            for (uint32_t i : level)
                used.emplace_back(shape.Verts[i]);
            for (const glm::vec2& p : border)
                EXPECT_TRUE(std::find(used.begin(), used.end(), p) != used.end())
                    << "border point " << p.x << "," << p.y << " dropped at level " << k;
        }
    }
}

TEST(MapDetailLevels, MeshesTheSimplifierCannotReadKeepTheirFullTriangles)
{
    const std::vector<glm::vec3> bowTie{{0, 0, 0}, {-10, -5, 0}, {-10, 5, 0}, {10, -5, 0}, {10, 5, 0}};
    struct Case {
        const char* name;
        AppCore::Geo2DShapeGeometry shape;
    };
    const Case cases[] = {
        {"two triangles meeting at a point", MapMesh(bowTie, {0, 1, 2, 0, 3, 4})},
        {"an index past the vertices", MapMesh(bowTie, {0, 1, 9})},
        {"an edge three triangles use", MapMesh(bowTie, {0, 1, 2, 0, 1, 3, 0, 1, 4})},
        {"no triangles", MapMesh(bowTie, {})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(GeoSimplifyMesh(c.shape, 100.0f, {}).empty()) << c.name;

    // A four-point square saves nothing; a 400-point coast with its points
    // kept by position keeps all of them.
    const AppCore::Geo2DShapeGeometry square = tarvo::test::MapSquare(0, 0, 10, 10, 0);
    EXPECT_TRUE(GeoSimplifyMesh(square, 100.0f, {}).empty());
    const AppCore::Geo2DShapeGeometry island = DetailMesh({DetailCoast(0, 0, 1000, 400)});
    std::unordered_set<uint64_t> all;
    for (const glm::vec3& v : island.Verts)
        all.insert(GeoPositionKey(v.x, v.y));
    EXPECT_TRUE(GeoSimplifyMesh(island, 50.0f, all).empty());
    EXPECT_FALSE(GeoSimplifyMesh(island, 50.0f, {}).empty());
}

TEST(MapDetailLevels, LevelsFollowTheGeometryAndTinyIslandsStay)
{
    // A large coast and an island of a few units, far smaller than any tolerance.
    AppCore::Geo2DModel model =
        DetailModel({DetailMesh({DetailCoast(0, 0, 100000, 400)}), DetailMesh({DetailCoast(500, 500, 2, 40)}, 1)});
    GeoBuildDetailLevels(model);
    ASSERT_FALSE(model.DetailTolerances.empty());
    EXPECT_TRUE(std::is_sorted(model.DetailTolerances.begin(), model.DetailTolerances.end()));
    for (const std::vector<uint32_t>& level : model.Shapes[1].DetailInds)
        EXPECT_GE(level.size(), 3u) << "the island keeps a triangle at every level";
    const std::vector<float> tolerances = model.DetailTolerances;
    const uint64_t key = model.DetailKey;

    // Built again from the same geometry: nothing changes.
    model.Shapes[0].DetailInds[0].clear();
    GeoBuildDetailLevels(model);
    EXPECT_TRUE(model.Shapes[0].DetailInds[0].empty()) << "not rebuilt";

    // Reprojected (here doubled): the levels are built again for the new plane.
    for (AppCore::Geo2DShapeGeometry& shape : model.Shapes)
        for (glm::vec3& v : shape.Verts)
            v *= glm::vec3(2.0f, 2.0f, 1.0f);
    GeoBuildDetailLevels(model);
    EXPECT_NE(model.DetailKey, key);
    ASSERT_EQ(model.DetailTolerances.size(), tolerances.size());
    EXPECT_FLOAT_EQ(model.DetailTolerances[0], 2.0f * tolerances[0]);
    EXPECT_FALSE(model.Shapes[0].DetailInds[0].empty());

    // A layer holding a line set gets no levels.
    model.Shapes.push_back(tarvo::test::MapLines({{0, 0, 2}, {5, 5, 2}}, {2}));
    GeoBuildDetailLevels(model);
    EXPECT_TRUE(model.DetailTolerances.empty());
    EXPECT_TRUE(model.Shapes[0].DetailInds.empty());
}

// The levels lie close enough together that the one a view picks draws
// little more than the view needs: over scales sweeping the levels' range,
// the triangles of the level picked stay near those of the outlines
// simplified at exactly the error the view allows.
TEST(MapDetailLevels, ThePickedLevelDrawsLittleMoreThanTheViewNeeds)
{
    // Ragged polygons of a hundred points each, of sizes spread as a country layer's.
    std::vector<AppCore::Geo2DShapeGeometry> shapes;
    for (int s = 0; s < 48; ++s)
        shapes.push_back(DetailMesh({DetailCoast(float(s % 8) * 3000.0f, float(s / 8) * 3000.0f,
                                                 600.0f + 20.0f * float(s), 100)},
                                    float(s)));
    AppCore::Geo2DModel model = DetailModel(std::move(shapes));
    GeoBuildDetailLevels(model);
    ASSERT_GE(model.DetailTolerances.size(), 2u);
    std::vector<AppCore::VUI_Geo2DDetailLevel> levels;
    for (float tolerance : model.DetailTolerances)
        levels.push_back({tolerance, 0, 0});

    const double finest = model.DetailTolerances.front(), coarsest = model.DetailTolerances.back();
    constexpr int kScales = 48;
    double drawnSum = 0.0, neededSum = 0.0, worst = 0.0;
    for (int i = 0; i <= kScales; ++i) {
        // A hair above the sweep's point, so that a level at it is never
        // missed by rounding.
        const double allowed = finest * std::pow(coarsest / finest, double(i) / kScales) * (1.0 + 1e-4);
        const size_t k = AppCore::Geo2DDetailIndex(levels, AppCore::kGeo2DDetailPixels / float(allowed));
        ASSERT_GT(k, 0u) << "a level within the error is picked at " << allowed;
        EXPECT_LE(model.DetailTolerances[k - 1], allowed);
        double drawn = 0.0, needed = 0.0;
        for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes) {
            const std::vector<uint32_t>& level = shape.DetailInds[k - 1];
            drawn += double((level.empty() ? shape.Inds : level).size() / 3);
            const std::vector<uint32_t> exact = GeoSimplifyMesh(shape, float(allowed), {});
            needed += double((exact.empty() ? shape.Inds : exact).size() / 3);
        }
        drawnSum += drawn;
        neededSum += needed;
        worst = std::max(worst, drawn / needed);
    }
    // Half-octave levels drew 15% more on average here, half as much again
    // at the worst scale.
    EXPECT_LE(drawnSum / neededSum, 1.08) << "on average, over " << levels.size() << " levels";
    EXPECT_LE(worst, 1.25) << "at any scale";
}

// A layer of outlines: every strip of every level keeps its two ends, each
// dropped point stays within the level's tolerance of the kept strip, and
// each level draws fewer segments than the one finer.
TEST(MapDetailLevels, OutlineStripsSimplifyWithinTheirToleranceAndKeepTheirEnds)
{
    std::vector<AppCore::Geo2DShapeGeometry> shapes;
    for (int s = 0; s < 3; ++s) {
        std::vector<glm::vec3> points;
        for (const glm::vec2 p : DetailCoast(10.0f * float(s), 0.0f, 4.0f, 2000))
            points.emplace_back(p, float(s));
        // Two strips: the coast's first 1200 points and the rest.
        shapes.push_back(MapLines(points, {1200, 800}));
    }
    AppCore::Geo2DModel model = DetailModel(shapes);
    GeoBuildDetailLevels(model);
    ASSERT_GE(model.DetailTolerances.size(), 2u);
    size_t finer = 3 * (1199 + 799);
    for (size_t k = 0; k < model.DetailTolerances.size(); ++k) {
        SCOPED_TRACE("level " + std::to_string(k));
        size_t segments = 0;
        for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes) {
            ASSERT_EQ(shape.DetailInds.size(), model.DetailTolerances.size());
            ASSERT_EQ(shape.DetailLineLens.size(), model.DetailTolerances.size());
            const std::vector<uint32_t>& kept = shape.DetailInds[k];
            ASSERT_EQ(shape.DetailLineLens[k].size(), 2u);
            const uint32_t firstLength = shape.DetailLineLens[k][0];
            ASSERT_EQ(firstLength + shape.DetailLineLens[k][1], kept.size());
            EXPECT_EQ(kept.front(), 0u);
            EXPECT_EQ(kept[firstLength - 1], 1199u);
            EXPECT_EQ(kept[firstLength], 1200u);
            EXPECT_EQ(kept.back(), 1999u);
            segments += kept.size() - 2;
            double worst = 0;
            for (size_t j = 0; j + 1 < kept.size(); ++j) {
                if (j + 1 == firstLength)
                    continue;
                ASSERT_LT(kept[j], kept[j + 1]);
                for (uint32_t v = kept[j] + 1; v < kept[j + 1]; ++v)
                    worst = std::max(worst, DetailSegmentDistance(shape.Verts[v], shape.Verts[kept[j]],
                                                                  shape.Verts[kept[j + 1]]));
            }
            EXPECT_LE(worst, model.DetailTolerances[k] * (1 + 1e-6));
        }
        // A level saving less than a tenth of the finer one's segments is not kept.
        EXPECT_LE(double(segments), 0.9 * double(finer));
        finer = segments;
    }
    // The same geometry again: nothing is built anew.
    model.Shapes[0].DetailInds[0].clear();
    GeoBuildDetailLevels(model);
    EXPECT_TRUE(model.Shapes[0].DetailInds[0].empty());
    // Other strip lengths are another geometry.
    model.Shapes[0].LineLens = {1000, 1000};
    GeoBuildDetailLevels(model);
    ASSERT_FALSE(model.Shapes[0].DetailLineLens.empty());
    EXPECT_EQ(model.Shapes[0].DetailInds[0][model.Shapes[0].DetailLineLens[0][0]], 1000u);
}

} // namespace
