// What a map's shape layer becomes before it is uploaded, under each line
// method; the instanced meshes; the time-step row; the map push blocks.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include "gpu/draw/MapLayerBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

using namespace AppCore;

namespace {

using tarvo::test::MapLayer;
using tarvo::test::MapLines;
using tarvo::test::MapMesh;

TEST(MapLayerGeometry, MeshesAreRebasedIntoOneIndexList)
{
    const Geo2DModel model =
        MapLayer({MapMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}),
                  MapMesh({{5, 5, 1}, {6, 5, 1}, {6, 6, 1}}, {0, 1, 2})});
    for (int method : {0, 1, 2}) {
        const VUI_Geo2DLayerGeometry g = Geo2DBuildLayerGeometry(model, method);
        EXPECT_EQ(g.PolygonIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6})) << method;
        ASSERT_EQ(g.PolygonVertices.size(), 7u);
        EXPECT_EQ(g.PolygonVertices[4], glm::vec3(5, 5, 1)) << "vertices as they are, feature id kept";
        EXPECT_EQ(g.LineBytes(), 0u);
        EXPECT_TRUE(g.Primitives.empty()) << "a shapefile layer keeps no per-shape table";
    }
}

TEST(MapLayerGeometry, PolylinePointsCarryTheirStartAndEndMarks)
{
    // Strips of 3, 1 and 2 points of feature 4, then a second set of feature 7.
    const Geo2DModel model = MapLayer({MapLines({{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 3, 4}, {4, 4, 4}, {5, 5, 4}}, {3, 1, 2}),
                                       MapLines({{9, 9, 7}, {8, 8, 7}}, {2})});
    for (int method : {0, 1}) {
        const VUI_Geo2DLayerGeometry g = Geo2DBuildLayerGeometry(model, method);
        ASSERT_EQ(g.LineVertexCount(), 8u);
        EXPECT_EQ(g.LineBytes(), 96u);
        std::vector<float> marks;
        for (const glm::vec3& p : g.LinePoints)
            marks.push_back(p.z);
        EXPECT_EQ(marks, (std::vector<float>{4.5f, 4, -2, -2, 4.5f, -2, 7.5f, -2})) << method;
        EXPECT_TRUE(g.PolygonIndices.empty());
    }
}

TEST(MapLayerGeometry, WideLinesAreSixVerticesPerSegmentWithNormals)
{
    // One polyline of 3 points and one of a single point.
    const Geo2DModel model = MapLayer({MapLines({{0, 0, 2}, {4, 0, 2}, {4, 3, 2}, {7, 7, 2}}, {3, 1})});
    const VUI_Geo2DLayerGeometry g = Geo2DBuildLayerGeometry(model, 2);
    ASSERT_EQ(g.LineVertexCount(), 12u);
    EXPECT_EQ(g.LineBytes(), 240u);
    // First segment (0,0)-(4,0): n = (dy, -dx) = (0, -4).
    const glm::vec2 n0(0, -4), n1(3, 0);
    const VUI_Geo2DLineRectVertex expected[12] = {
        {{0, 0, 2}, n0}, {{4, 0, 2}, n0}, {{4, 0, 2}, -n0}, {{0, 0, 2}, n0}, {{4, 0, 2}, -n0}, {{0, 0, 2}, -n0},
        {{4, 0, 2}, n1}, {{4, 3, 2}, n1}, {{4, 3, 2}, -n1}, {{4, 0, 2}, n1}, {{4, 3, 2}, -n1}, {{4, 0, 2}, -n1},
    };
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(g.LineRects[i].Point, expected[i].Point) << i;
        EXPECT_EQ(g.LineRects[i].Normal, expected[i].Normal) << i;
    }
    EXPECT_TRUE(g.LinePoints.empty());
}

TEST(MapLayerGeometry, MixedLayersListEachShapesRange)
{
    // A GeoJSON layer: a mesh of 6 indices, then a line set of one 5-point polyline.
    const Geo2DShapeGeometry mesh = MapMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    const Geo2DShapeGeometry line = MapLines({{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}}, {5});
    struct Case {
        int kind;
        int method;
        std::vector<VUI_Geo2DPrimitiveBounds> primitives;
        uint32_t lineVertices;
    };
    const Case cases[] = {
        {1, 0, {{1, 0, 6}, {0, 0, 5}}, 5},
        {1, 2, {{1, 0, 6}, {0, 0, 24}}, 24},
        {2, 1, {{1, 0, 6}, {0, 0, 5}}, 5},
    };
    for (const Case& c : cases) {
        const VUI_Geo2DLayerGeometry g = Geo2DBuildLayerGeometry(MapLayer({mesh, line}, c.kind), c.method);
        EXPECT_EQ(g.Primitives, c.primitives) << c.kind << " " << c.method;
        EXPECT_FALSE(g.SingleType);
        EXPECT_EQ(g.LineVertexCount(), c.lineVertices);
    }
    const VUI_Geo2DLayerGeometry same = Geo2DBuildLayerGeometry(MapLayer({mesh, mesh}, 1), 0);
    EXPECT_TRUE(same.SingleType);
    EXPECT_EQ(same.Primitives, (std::vector<VUI_Geo2DPrimitiveBounds>{{1, 0, 6}, {1, 6, 6}}));
}

TEST(MapLayerGeometry, InstanceMeshesAndTimeRows)
{
    EXPECT_EQ(Geo2DLineInstanceCorners(), (std::vector<glm::vec2>{{0, -0.5f}, {1, -0.5f}, {1, 0.5f}, {0, 0.5f}}));
    EXPECT_EQ(Geo2DLineInstanceIndices(), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    const std::vector<glm::vec2> fan = Geo2DJointInstanceFan();
    ASSERT_EQ(fan.size(), 34u);
    EXPECT_EQ(fan[0], glm::vec2(0, 0));
    EXPECT_EQ(fan[1], glm::vec2(0.5f, 0));
    EXPECT_NEAR(fan[9].x, 0.0f, 1e-7f) << "k = 8 is a quarter turn";
    EXPECT_FLOAT_EQ(fan[9].y, 0.5f);
    EXPECT_NEAR(fan[33].x, 0.5f, 1e-7f) << "the last point closes the fan";
    EXPECT_NEAR(fan[33].y, 0.0f, 1e-7f);

    struct Row {
        uint32_t rows, length;
        float t;
        int32_t offset;
    };
    const Row rows[] = {
        {12, 200, 1.0f, 2200}, {12, 200, 0.0f, 0}, {12, 200, 0.5f, 1200}, {12, 200, 0.999f, 2200},
        {0, 200, 0.5f, 0},     {3, 10, 2.0f, 20},  {3, 10, -1.0f, 0},     {3, 10, NAN, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Geo2DRowOffset(r.rows, r.length, r.t), r.offset) << r.rows << " " << r.t;
}

TEST(MapPushBlocks, ShapeBubbleAndSpriteBlocksPlaceTheirValues)
{
    VUI_Geo2DStyle style;
    style.ThemeColors[0] = 0xFF0000;
    style.ThemeColors[3] = 0x0000FF;
    Geo2DShapeAttributes shape;
    shape.ShapeColor = 0x336699;
    shape.ShapeAlpha = 0.5f;
    shape.LineSize = 2.5f;
    const auto s = VUI_PipelineBase::Geo2DShapePush({800, 400}, style, shape, 2.0f, 2200, 3, true);
    EXPECT_EQ(s.ScreenScale, glm::vec2(2.0f / 800, 2.0f / 400));
    EXPECT_EQ(s.ScreenOffset, glm::vec2(-1, -1));
    EXPECT_FLOAT_EQ(s.Parameters[0], 1.0f);
    EXPECT_FLOAT_EQ(s.Parameters[11], 1.0f) << "theme colour 3, blue";
    EXPECT_FLOAT_EQ(s.Parameters[12], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(s.Parameters[14], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(s.Parameters[15], 0.5f);
    EXPECT_FLOAT_EQ(s.Parameters[16], 5.0f) << "line width times the zoom";
    EXPECT_EQ(s.Parameters[17], 0.0f);
    EXPECT_EQ(s.RowOffset, 2200);
    EXPECT_EQ(s.LayerIndex, 3);
    EXPECT_EQ(s.HasValues, 1);
    // Offsets as the shaders read them.
    unsigned char bytes[100];
    std::memcpy(bytes, &s, 100);
    int32_t at88 = 0;
    float at80 = 0;
    std::memcpy(&at88, bytes + 88, 4);
    std::memcpy(&at80, bytes + 80, 4);
    EXPECT_EQ(at88, 2200);
    EXPECT_FLOAT_EQ(at80, 5.0f);

    Geo2DCoordAttributes bubble;
    bubble.DrawMode = 0;
    bubble.BubbleColorPalette = {0x010203, 0, 0, 0xFFFFFF};
    bubble.BubbleRingColor = 0x00FF00;
    bubble.Alpha = 0.75f;
    bubble.Radius = 12.0f;
    bubble.BubbleRingSize = 2.0f;
    const auto b = VUI_PipelineBase::Geo2DCoordPush({100, 100}, bubble);
    EXPECT_FLOAT_EQ(b.Parameters[2], 3 / 255.0f);
    EXPECT_FLOAT_EQ(b.Parameters[9], 1.0f);
    EXPECT_FLOAT_EQ(b.Parameters[13], 1.0f) << "ring colour green";
    EXPECT_FLOAT_EQ(b.Parameters[15], 0.75f);
    EXPECT_FLOAT_EQ(b.Parameters[16], 12.0f);
    EXPECT_FLOAT_EQ(b.Parameters[17], 2.0f);
    EXPECT_EQ(b.RowOffset + b.LayerIndex + b.HasValues, 0);

    Geo2DCoordAttributes sprite;
    sprite.DrawMode = 1;
    sprite.SpriteSheet = 2;
    sprite.SpriteRect = {0.25f, 0.5f, 0.125f, 0.25f};
    sprite.SpriteAnchor = {0.1f, -0.2f};
    sprite.SpriteColor = 0xFF8000;
    sprite.Alpha = 0.5f;
    sprite.Radius = 9.0f;
    const auto p = VUI_PipelineBase::Geo2DCoordPush({100, 100}, sprite);
    float at40 = 0;
    std::memcpy(bytes, &p, 100);
    std::memcpy(&at40, bytes + 40, 4);
    EXPECT_FLOAT_EQ(at40, 2.0f) << "sheet 2 as a float at offset 40";
    EXPECT_FLOAT_EQ(p.Parameters[1], 0.5f);
    EXPECT_FLOAT_EQ(p.Parameters[5], -0.2f);
    for (int i = 7; i < 12; ++i)
        EXPECT_EQ(p.Parameters[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(p.Parameters[13], 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(p.Parameters[15], 0.5f);
    EXPECT_FLOAT_EQ(p.Parameters[16], 9.0f);
    sprite.SpriteSheet = -1;
    EXPECT_FLOAT_EQ(VUI_PipelineBase::Geo2DCoordPush({100, 100}, sprite).Parameters[6], -1.0f);
}

// Levels of detail go up once, after the full meshes: each level holds every
// shape, its own simplified list where it has one and its full mesh where it
// has none (or one reaching past its vertices), rebased like the full meshes.
TEST(MapLayerGeometry, DetailLevelsFollowTheFullMeshesWithEveryShape)
{
    Geo2DModel model = MapLayer({MapMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 1.2f, 0}},
                                         {0, 1, 2, 0, 2, 3, 2, 4, 3}),
                                 MapMesh({{5, 5, 1}, {6, 5, 1}, {6, 6, 1}}, {0, 1, 2})});
    model.DetailTolerances = {0.5f, 2.0f};
    model.Shapes[0].DetailInds = {{0, 1, 2, 0, 2, 3}, {0, 1, 7}};
    const VUI_Geo2DLayerGeometry g = Geo2DBuildLayerGeometry(model, 0);
    EXPECT_EQ(g.FullIndexCount, 12u);
    ASSERT_EQ(g.DetailLevels.size(), 2u);
    EXPECT_EQ(g.DetailLevels[0], (VUI_Geo2DDetailLevel{0.5f, 12, 9}));
    EXPECT_EQ(g.DetailLevels[1], (VUI_Geo2DDetailLevel{2.0f, 21, 12}));
    const std::vector<uint32_t> levels(g.PolygonIndices.begin() + 12, g.PolygonIndices.end());
    EXPECT_EQ(levels, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 5, 6, 7,      // level 0: simplified, then shape 1 whole
                                             0, 1, 2, 0, 2, 3, 2, 4, 3, 5, 6, 7})) // index 7 is past shape 0: its full mesh
        << "the vertices go up once, shared by every level";
    EXPECT_EQ(g.PolygonVertices.size(), 8u);
    ASSERT_EQ(g.ShapeBoxes.size(), 2u);
    EXPECT_EQ(g.ShapeBoxes[0], glm::vec4(0, 0, 1, 1.2f)) << "the box of the vertices";
    EXPECT_EQ(g.ShapeStarts, (std::vector<std::vector<uint32_t>>{{0, 9, 12}, {12, 18, 21}, {21, 30, 33}}))
        << "where each shape starts in the full meshes and in each level";

    // A layer with a line set draws shape by shape and gets no levels.
    Geo2DModel mixed = MapLayer({model.Shapes[0], MapLines({{0, 0, 2}, {1, 1, 2}}, {2})}, 1);
    mixed.DetailTolerances = model.DetailTolerances;
    const VUI_Geo2DLayerGeometry m = Geo2DBuildLayerGeometry(mixed, 0);
    EXPECT_TRUE(m.DetailLevels.empty());
    EXPECT_TRUE(m.ShapeBoxes.empty() && m.ShapeStarts.empty());
    EXPECT_EQ(m.PolygonIndices.size(), m.FullIndexCount);
}

// A layer of line sets with levels: each level's strips follow the full
// ones in the line buffer, marked as they are; the full count stays the
// full strips'.
TEST(MapLayerGeometry, LineLevelsFollowTheFullStripsWithTheirMarks)
{
    Geo2DModel model = MapLayer({MapLines({{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 3, 4}, {4, 4, 4}}, {3, 2}),
                                 MapLines({{9, 9, 7}, {8, 8, 7}, {7, 7, 7}}, {3})});
    model.DetailTolerances = {0.5f};
    model.Shapes[0].DetailInds = {{0, 2, 3, 4}};
    model.Shapes[0].DetailLineLens = {{2, 2}};
    model.Shapes[1].DetailInds = {{0, 2}};
    model.Shapes[1].DetailLineLens = {{2}};
    for (int method : {0, 1}) {
        const VUI_Geo2DLayerGeometry g = Geo2DBuildLayerGeometry(model, method);
        EXPECT_EQ(g.LineVertexCount(), 8u);
        ASSERT_EQ(g.LineDetailLevels.size(), 1u);
        EXPECT_EQ(g.LineDetailLevels[0], (VUI_Geo2DDetailLevel{0.5f, 8, 6}));
        std::vector<glm::vec3> level(g.LinePoints.begin() + 8, g.LinePoints.end());
        EXPECT_EQ(level, (std::vector<glm::vec3>{{0, 0, 4.5f}, {2, 0, -2}, {3, 3, 4.5f}, {4, 4, -2},
                                                 {9, 9, 7.5f}, {7, 7, -2}}))
            << method;
        EXPECT_EQ(g.LineBytes(), 14u * sizeof(glm::vec3));
    }
    // Wide lines: six vertices a segment, the level's three after the full five.
    const VUI_Geo2DLayerGeometry wide = Geo2DBuildLayerGeometry(model, 2);
    EXPECT_EQ(wide.LineVertexCount(), 30u);
    ASSERT_EQ(wide.LineDetailLevels.size(), 1u);
    EXPECT_EQ(wide.LineDetailLevels[0], (VUI_Geo2DDetailLevel{0.5f, 30, 18}));
    ASSERT_EQ(wide.LineRects.size(), 48u);
    EXPECT_EQ(wide.LineRects[30].Point, glm::vec3(0, 0, 4));
    EXPECT_EQ(wide.LineRects[31].Point, glm::vec3(2, 0, 4));
    EXPECT_EQ(wide.LineRects[36].Point, glm::vec3(3, 3, 4));
    EXPECT_EQ(wide.LineRects[42].Point, glm::vec3(9, 9, 7));
    EXPECT_EQ(wide.LineRects[43].Point, glm::vec3(7, 7, 7));
    // Each polyline's box, and where it starts in the full strips and in the level.
    ASSERT_EQ(wide.ShapeBoxes.size(), 2u);
    EXPECT_EQ(wide.ShapeBoxes[0], glm::vec4(0, 0, 4, 4));
    EXPECT_EQ(wide.ShapeBoxes[1], glm::vec4(7, 7, 9, 9));
    EXPECT_EQ(wide.ShapeStarts, (std::vector<std::vector<uint32_t>>{{0, 18, 30}, {30, 42, 48}}));
    EXPECT_EQ(Geo2DBuildLayerGeometry(model, 0).ShapeStarts, (std::vector<std::vector<uint32_t>>{{0, 5, 8}, {8, 12, 14}}))
        << "in points for line strips";
    // Levels that do not fit their vertices: none.
    model.Shapes[1].DetailInds = {{0, 5}};
    EXPECT_TRUE(Geo2DBuildLayerGeometry(model, 0).LineDetailLevels.empty());
    model.Shapes[1].DetailInds = {{0, 2}};
    model.Shapes[1].DetailLineLens = {{3}};
    const VUI_Geo2DLayerGeometry unfit = Geo2DBuildLayerGeometry(model, 0);
    EXPECT_TRUE(unfit.LineDetailLevels.empty());
    EXPECT_EQ(unfit.ShapeStarts, (std::vector<std::vector<uint32_t>>{{0, 5, 8}})) << "the full strips alone";
}

namespace {

using Segments = std::vector<std::pair<glm::vec3, glm::vec3>>;

// The segments one line strip through points first to first + count draws:
// every pair of neighbours but those that start at a polyline's last point.
Segments StripSegments(const std::vector<glm::vec3>& points, uint32_t first, uint32_t count)
{
    Segments drawn;
    for (uint32_t i = first; i + 1 < first + count; ++i)
        if (points[i].z >= -1.5f)
            drawn.emplace_back(points[i], points[i + 1]);
    return drawn;
}

// The segments indexed strips through indices first to first + count draw.
Segments IndexedSegments(const std::vector<glm::vec3>& points, const std::vector<uint32_t>& indices, uint32_t first,
                         uint32_t count)
{
    Segments drawn;
    for (uint32_t i = first; i + 1 < first + count; ++i)
        if (indices[i] != kGeo2DStripRestart && indices[i + 1] != kGeo2DStripRestart)
            drawn.emplace_back(points[indices[i]], points[indices[i + 1]]);
    return drawn;
}

} // namespace

// Under method 0 a layer of line sets is drawn as indexed strips broken
// after each polyline's last point: the full strips, every level and every
// shape's range draw the segments the single strip drew over the same
// points, and not one of the joins between polylines.
TEST(MapLayerGeometry, IndexedStripsDrawEveryRangesSegmentsWithoutTheJoins)
{
    // Polylines of 3 and 2 points, one of 3, and points past the lengths.
    Geo2DModel model = MapLayer({MapLines({{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 3, 4}, {4, 4, 4}}, {3, 2}),
                                 MapLines({{9, 9, 7}, {8, 8, 7}, {7, 7, 7}}, {3}),
                                 MapLines({{5, 0, 2}, {6, 0, 2}, {6, 1, 2}, {7, 1, 2}}, {2})});
    model.DetailTolerances = {0.5f};
    model.Shapes[0].DetailInds = {{0, 2, 3, 4}};
    model.Shapes[0].DetailLineLens = {{2, 2}};
    model.Shapes[1].DetailInds = {{0, 2}};
    model.Shapes[1].DetailLineLens = {{2}};
    model.Shapes[2].DetailInds = {{0, 1, 3}};
    model.Shapes[2].DetailLineLens = {{3}};
    const VUI_Geo2DLayerGeometry g = Geo2DBuildLayerGeometry(model, 0);
    ASSERT_EQ(g.LineDetailLevels.size(), 1u);
    ASSERT_EQ(g.StripLevels.size(), 1u);
    ASSERT_EQ(g.StripStarts.size(), g.ShapeStarts.size());
    const std::vector<glm::vec3>& p = g.LinePoints;
    auto same = [&](VUI_Geo2DDetailLevel points, VUI_Geo2DDetailLevel indices, const std::string& what) {
        EXPECT_EQ(IndexedSegments(p, g.StripIndices, indices.First, indices.Count), StripSegments(p, points.First, points.Count))
            << what;
    };
    same({0.0f, 0, g.FullLineVertices}, {0.0f, 0, g.FullStripIndices}, "the full strips");
    same(g.LineDetailLevels[0], g.StripLevels[0], "the level");
    EXPECT_EQ(g.StripLevels[0].Tolerance, 0.5f);
    for (size_t k = 0; k < g.ShapeStarts.size(); ++k) {
        ASSERT_EQ(g.StripStarts[k].size(), g.ShapeStarts[k].size());
        for (size_t s = 0; s + 1 < g.ShapeStarts[k].size(); ++s) {
            const uint32_t a = g.ShapeStarts[k][s], b = g.ShapeStarts[k][s + 1];
            const uint32_t i = g.StripStarts[k][s], j = g.StripStarts[k][s + 1];
            same({0.0f, a, b - a}, {0.0f, i, j - i}, "range " + std::to_string(k) + " shape " + std::to_string(s));
        }
    }
    // Every break follows a polyline's last point, and no segment joins two polylines.
    size_t breaks = 0;
    for (size_t i = 0; i < g.StripIndices.size(); ++i)
        if (g.StripIndices[i] == kGeo2DStripRestart) {
            ++breaks;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(p[g.StripIndices[i - 1]].z, -2.0f) << i;
        }
    EXPECT_EQ(breaks, 8u) << "four polylines in the full strips and four in the level";
    const Segments full = IndexedSegments(p, g.StripIndices, 0, uint32_t(g.StripIndices.size()));
    EXPECT_EQ(std::count(full.begin(), full.end(), std::make_pair(glm::vec3(2, 0, -2), glm::vec3(3, 3, 4.5f))), 0);
    EXPECT_EQ(std::count(full.begin(), full.end(), std::make_pair(glm::vec3(6, 0, -2), glm::vec3(6, 1, 2))), 0);
    EXPECT_EQ(std::count(full.begin(), full.end(), std::make_pair(glm::vec3(6, 1, 2), glm::vec3(7, 1, 2))), 1)
        << "points past the lengths go on as the strip drew them";

    // Other methods, and layers that are not line sets alone, have no strips.
    for (int method : {1, 2})
        EXPECT_TRUE(Geo2DBuildLayerGeometry(model, method).StripIndices.empty()) << method;
    const Geo2DModel mixed = MapLayer({MapLines({{0, 0, 0}, {1, 1, 0}}, {2}), MapMesh({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {0, 1, 2})}, 1);
    EXPECT_TRUE(Geo2DBuildLayerGeometry(mixed, 0).StripIndices.empty());
}

// The coarsest level whose error stays within the error a level may show
// (kGeo2DDetailPixels); zoomed in far enough (or with no usable scale) the
// full mesh.
TEST(MapLayerGeometry, TheDrawPicksTheCoarsestLevelWithinTheDetailError)
{
    const std::vector<VUI_Geo2DDetailLevel> levels{{1.0f, 100, 50}, {2.0f, 150, 20}, {4.0f, 170, 8}};
    struct Case {
        const char* name;
        float pixelsPerUnit;
        uint32_t first, count;
    };
    // pixelsPerUnit as multiples of the scale at which the finest level's
    // error is exactly the error allowed.
    const float finest = kGeo2DDetailPixels;
    const Case cases[] = {
        {"map far away: coarsest", 0.04f * finest, 170, 8},
        {"the coarsest level's error exactly the allowed one", 0.25f * finest, 170, 8},
        {"between levels", 0.4f * finest, 150, 20},
        {"finest level", finest, 100, 50},
        {"zoomed in: full detail", 1.2f * finest, 0, 100},
        {"far zoomed in", 1000.0f, 0, 100},
        {"not a number", std::nanf(""), 0, 100},
    };
    for (const Case& c : cases) {
        const VUI_Geo2DDetailLevel chosen = Geo2DDetailFor(levels, 100, c.pixelsPerUnit);
        EXPECT_EQ(chosen.First, c.first) << c.name;
        EXPECT_EQ(chosen.Count, c.count) << c.name;
    }
    EXPECT_EQ(Geo2DDetailFor({}, 42, 0.001f).Count, 42u) << "a layer without levels";
}

// Shapes whose boxes miss the view are left out; a shape the view's edge
// crosses or touches stays, and neighbours in the index list join into one draw.
TEST(MapLayerGeometry, OnlyShapesWhoseBoxesMeetTheViewAreDrawn)
{
    const std::vector<glm::vec4> boxes{{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}, {5, 20, 15, 30}};
    const std::vector<uint32_t> starts{0, 6, 12, 18, 24};
    struct Case {
        const char* name;
        glm::vec4 view;
        std::vector<VUI_Geo2DIndexRun> runs;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"everything in view", {-100, -100, 100, 100}, {{0, 24}}},
        {"two neighbours, each partly inside", {25, -5, 45, 5}, {{6, 12}}},
        {"a corner touching the view", {-5, -5, 0, 0}, {{0, 6}}},
        {"the gap between shapes", {11, 11, 19, 19}, {}},
        {"a view below every shape", {8, -5, 42, -1}, {}},
        {"three neighbours join", {9, 9, 41, 12}, {{0, 18}}},
        {"shapes 0 and 3 apart in the list", {6, 8, 7, 22}, {{0, 6}, {18, 6}}},
        {"a view that is not a number keeps everything", {nan, nan, nan, nan}, {{0, 24}}},
    };
    std::vector<VUI_Geo2DIndexRun> runs{{99, 99}};
    for (const Case& c : cases) {
        Geo2DVisibleRuns(boxes, starts, c.view, runs);
        EXPECT_EQ(runs, c.runs) << c.name;
    }
    // A shape without triangles adds no draw.
    Geo2DVisibleRuns(boxes, {0, 6, 6, 12, 18}, {-100, -100, 100, 100}, runs);
    EXPECT_EQ(runs, (std::vector<VUI_Geo2DIndexRun>{{0, 18}}));
}

} // namespace
