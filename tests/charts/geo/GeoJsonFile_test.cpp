// GeoJSON layers: the offered properties, numeric keys, polygons with holes
// and islands, the fill-mode swaps, skipped geometries and hostile files.
#include "charts/geo/GeoJsonFile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "charts/geo/GeoFixtures.h"
#include "support/TestEnv.h"

namespace {

// What one load produced: ok is the loader's return value, and offered holds the property names it
// passed to ChooseFeature, so it stays empty when the loader fails before asking.
struct JsonLoad {
    bool ok = false;
    AppCore::Geo2DModel model;
    GeoFeatureTable features;
    GeoLoadStats stats;
    std::vector<std::string> offered;
};

// Runs one GeoJSON text through the real file path: write it to disk, load it, hand back the
// results. An empty feature answers ChooseFeature with an empty name, which leaves the vertices at
// z -1. The projection stays at the request's default.
JsonLoad LoadJson(const std::string& text, int fillMode = 0, const std::string& feature = "")
{
    // The counter gives each call its own file name, so a test that loads twice does not read or
    // overwrite the earlier text.
    static int counter = 0;
    const auto path = tarvo::test::ScratchDir("geojson") / ("layer" + std::to_string(++counter) + ".geojson");
    tarvo::test::WriteFile(path, text);
    JsonLoad out;
    GeoLoadRequest request;
    request.Path = path.string();
    request.FillMode = fillMode;
    // Captures out and feature by reference. That holds because the load finishes, and request
    // goes away, before this function returns.
    request.ChooseFeature = [&](const std::vector<std::string>& names) {
        out.offered = names;
        return feature;
    };
    out.ok = GeoLoadGeoJsonFile(request, out.features, out.model, out.stats);
    return out;
}

// Five features, chosen for their differences. "name" and "pop" are in all of them, "code" only in
// Ring and "flag" only in Isles. Ring and Road share pop 7. Ring is a 10 by 10 square with a 4 by
// 4 hole, Isles is two separate squares, Dot is a line of one position, and Dots is two such
// lines. Several expectations below depend on these counts and on the order.
const char* kGeoCollection = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "properties": {"name": "Ring", "pop": 7, "code": "A"},
   "geometry": {"type": "Polygon", "coordinates": [[[0,0],[10,0],[10,10],[0,10],[0,0]], [[3,3],[3,7],[7,7],[7,3],[3,3]]]}},
  {"type": "Feature", "properties": {"pop": 12.5, "name": "Isles", "flag": true},
   "geometry": {"type": "MultiPolygon", "coordinates": [[[[20,0],[22,0],[22,2],[20,2],[20,0]]], [[[30,0],[33,0],[33,3],[30,3],[30,0]]]]}},
  {"type": "Feature", "properties": {"name": "Road", "pop": 7},
   "geometry": {"type": "LineString", "coordinates": [[0,0],[1,1],[2,0]]}},
  {"type": "Feature", "properties": {"name": "Dot", "pop": 1},
   "geometry": {"type": "LineString", "coordinates": [[5,5]]}},
  {"type": "Feature", "properties": {"name": "Dots", "pop": 2},
   "geometry": {"type": "MultiLineString", "coordinates": [[[5,5]], [[6,6]]]}}
]})";

TEST(GeoJsonFile, CommonPropertiesAreOfferedInFileOrder)
{
    const JsonLoad load = LoadJson(kGeoCollection, 0, "pop");
    ASSERT_TRUE(load.ok);
    // The order is that of the first feature; Isles writes pop before name and does not change it.
    // "code" and "flag" are left out because not every feature has them.
    EXPECT_EQ(load.offered, (std::vector<std::string>{"name", "pop"}));
    EXPECT_EQ(load.model.SourceKind, 1);
    // Numbers are keys with six decimals.
    EXPECT_EQ(load.features.Get("7.000000"), 0);
    // Indexes go to new values in file order: 7 takes 0 and 12.5 takes 1.
    EXPECT_EQ(load.features.Get("12.500000"), 1);
    // Five features give four shapes, because Dot is skipped when lines are not filled. From here
    // on Shapes[3] is Dots, not Dot.
    ASSERT_EQ(load.model.Shapes.size(), 4u);
    // The z of a vertex carries its feature index as a float, and -1 stands for no feature.
    EXPECT_EQ(load.model.Shapes[2].Verts[0].z, 0.0f); // Road shares Ring's pop
    EXPECT_EQ(LoadJson(kGeoCollection, 0, "code").model.Shapes[1].Verts[0].z, -1.0f); // Isles lack code
}

TEST(GeoJsonFile, PolygonsLinesAndFillModes)
{
    JsonLoad load = LoadJson(kGeoCollection);
    ASSERT_EQ(load.model.Shapes.size(), 4u);
    const auto& ring = load.model.Shapes[0];
    EXPECT_EQ(ring.Type, 1u);
    // 10 * 10 for the outer ring less 4 * 4 for the hole is 84. The centroid check that follows
    // also shows that the missing area is the hole itself and not some other part of the square.
    EXPECT_NEAR(geofix::TriangleArea(ring), 84.0, 1e-3);
    EXPECT_FALSE(geofix::CoversInside(ring, 3, 3, 7, 7));
    EXPECT_NEAR(geofix::TriangleArea(load.model.Shapes[1]), 4.0 + 9.0, 1e-3);
    EXPECT_EQ(load.model.Shapes[2].Type, 0u);
    EXPECT_EQ(load.model.Shapes[2].LineLens, (std::vector<uint32_t>{3}));
    // The one-position LineString is skipped; two one-position lines make [1, 1].
    EXPECT_EQ(load.model.Shapes[3].LineLens, (std::vector<uint32_t>{1, 1}));
    // Bounds run min x, min y, max x, max y; 33 is the right edge of the second island.
    EXPECT_EQ(load.model.Bounds[2], 33.0f);
    for (const auto& s : load.model.Shapes)
        EXPECT_EQ(s.Verts[0].z, -1.0f);

    // Fill mode 2 turns polygons into outlines. Each square ring counts five positions because the
    // closing one is kept, hence [5, 5].
    load = LoadJson(kGeoCollection, 2);
    ASSERT_GE(load.model.Shapes.size(), 2u);
    EXPECT_EQ(load.model.Shapes[1].Type, 0u);
    EXPECT_EQ(load.model.Shapes[1].LineLens, (std::vector<uint32_t>{5, 5}));

    // Fill mode 1 is the opposite swap: lines become meshes too, so each shape has Type 1.
    load = LoadJson(kGeoCollection, 1);
    for (const auto& s : load.model.Shapes)
        EXPECT_EQ(s.Type, 1u);
    EXPECT_EQ(load.model.Shapes.size(), 5u); // filled, even one position makes a (triangle-less) shape
}

TEST(GeoJsonFile, PointsBareGeometriesAndBadPositions)
{
    // One row per document. The points column is the expected PointData flag, which a layer made
    // only of points sets while still loading with no shapes.
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        size_t shapes;
        bool points;
    };
    // A bare geometry is refused even when its polygon is valid, while a single Feature is
    // accepted. In the row of seven features only the last one gives a shape: a third number in a
    // position is tolerated, but a text, a single number, a wrong nesting depth, a null geometry
    // or an empty collection costs that feature its shape and leaves the load successful.
    const std::vector<Case> cases = {
        {"only points", R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},
          "geometry":{"type":"Point","coordinates":[1,2]}},{"type":"Feature","properties":{},
          "geometry":{"type":"MultiPoint","coordinates":[[1,2],[3,4]]}}]})", true, 0, true},
        {"single feature", R"({"type":"Feature","properties":{"a":"x"},
          "geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}})", true, 1, false},
        {"bare geometry", R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})", false, 0, false},
        {"no features", R"({"type":"FeatureCollection","features":[]})", false, 0, false},
        {"root array", R"([1, 2, 3])", false, 0, false},
        {"text positions drop their geometry", R"({"type":"FeatureCollection","features":[
          {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],["3",4]]}},
          {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],[3]]}},
          {"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[1,2]]}},
          {"type":"Feature","properties":{},"geometry":{"type":"MultiPolygon","coordinates":7}},
          {"type":"Feature","properties":{},"geometry":null},
          {"type":"Feature","properties":{},"geometry":{"type":"GeometryCollection","geometries":[]}},
          {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4,5]]}}]})",
         true, 1, false},
        {"malformed", R"({"type":"FeatureCollection","features":[)", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonLoad load = LoadJson(c.text);
        EXPECT_EQ(load.ok, c.ok);
        EXPECT_EQ(load.model.Shapes.size(), c.shapes);
        EXPECT_EQ(load.stats.PointData, c.points);
    }
    // An empty path and a file that does not exist both have to return false. Neither request sets
    // ChooseFeature, so these failures must not depend on the callback.
    GeoFeatureTable features;
    AppCore::Geo2DModel model;
    GeoLoadStats stats;
    EXPECT_FALSE(GeoLoadGeoJsonFile(GeoLoadRequest{}, features, model, stats));
    GeoLoadRequest missing;
    missing.Path = (tarvo::test::ScratchDir("geojson_missing") / "none.json").string();
    EXPECT_FALSE(GeoLoadGeoJsonFile(missing, features, model, stats));
}

TEST(GeoJsonFile, AttributeRowsFollowTheShapes)
{
    const auto path = tarvo::test::ScratchDir("geojson_rows") / "rows.json";
    tarvo::test::WriteFile(path, kGeoCollection);
    // The last argument is the fill mode. It must match the one used for loading, or rows and
    // shapes no longer line up: mode 0 gives four rows and mode 1 gives five, just like the shape
    // counts above. "<None>" is no property and yields an empty cell.
    const auto rows = GeoJsonFileAttributes(path.string(), {"<None>", "name", "pop"}, 0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", "Ring", "7.000000"}));
    EXPECT_EQ(rows[3][1], "Dots"); // the skipped one-position line has no row
    EXPECT_EQ(GeoJsonFileAttributes(path.string(), {"name"}, 1).size(), 5u);
}

TEST(GeoJsonFile, EveryPrefixOfAFileParsesOrFailsCleanly)
{
    const std::string text = kGeoCollection;
    // Either answer from Parse is fine for a cut text; what counts is that accepted geometries
    // carry a type. The bytes after n are still in the buffer, so the parser has to go by the
    // length it is given and not look for a terminator.
    for (size_t n = 0; n < text.size(); n += 3) {
        GeoJsonFile file;
        if (file.Parse(text.data(), n)) {
            for (const auto& f : file.Features)
                for (const auto& g : f.Geometries)
                    EXPECT_FALSE(g.Type.empty());
        }
    }
    // Nesting this deep must be refused, since a parser that recursed once per bracket without a
    // limit could exhaust the stack.
    std::string deep(100000, '[');
    GeoJsonFile file;
    EXPECT_FALSE(file.Parse(deep.data(), deep.size()));
}

} // namespace

namespace {

// Positions whose place in the plane no float holds (1e300 degrees, or 1e39
// unprojected) are left out, so the layer's box and the map's view stay
// finite and the other shapes are still drawn.
TEST(GeoJsonFile, PositionsBeyondThePlaneAreLeftOut)
{
    const std::string text = R"({"type":"FeatureCollection","features":[
      {"type":"Feature","properties":{},"geometry":{"type":"Polygon",
       "coordinates":[[[0,0],[4,0],[1e300,2],[4,4],[0,4],[0,0]]]}},
      {"type":"Feature","properties":{},"geometry":{"type":"LineString",
       "coordinates":[[1,1],[1e39,5],[2,2],[3,1]]}},
      {"type":"Feature","properties":{},"geometry":{"type":"MultiLineString",
       "coordinates":[[[1e39,0],[-1e39,1]],[[5,5],[6,6]]]}}]})";
    // Mode 0 keeps degrees and mode 1 is Mercator, so the far positions are tried both with and
    // without projection.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const auto path = tarvo::test::ScratchDir("geojson_far") / ("far" + std::to_string(mode) + ".geojson");
        tarvo::test::WriteFile(path, text);
        GeoLoadRequest request;
        request.Path = path.string();
        request.Projection = GeoProjection::FromRecord(mode, {});
        GeoFeatureTable features;
        AppCore::Geo2DModel model;
        GeoLoadStats stats;
        ASSERT_TRUE(GeoLoadGeoJsonFile(request, features, model, stats));
        ASSERT_EQ(model.Shapes.size(), 3u);
        // A single infinite vertex would spread into the box, so the box is checked as well as the
        // vertices.
        for (float b : model.Bounds)
            EXPECT_TRUE(std::isfinite(b));
        for (const auto& shape : model.Shapes)
            for (const glm::vec3& v : shape.Verts)
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        // The extremes that remain are (0,0) from the polygon and (6,6) from the second strip.
        // Both axes grow with the degrees, so projecting these two corners gives the whole
        // expected box.
        const glm::vec2 lo = request.Projection.Project(0, 0);
        const glm::vec2 hi = request.Projection.Project(6, 6);
        EXPECT_FLOAT_EQ(model.Bounds[0], lo.x);
        EXPECT_FLOAT_EQ(model.Bounds[1], lo.y);
        EXPECT_FLOAT_EQ(model.Bounds[2], hi.x);
        EXPECT_FLOAT_EQ(model.Bounds[3], hi.y);
        if (mode == 0)
            EXPECT_NEAR(geofix::TriangleArea(model.Shapes[0]), 16.0, 1e-4); // the square without its far point
        else
            EXPECT_GT(model.Shapes[0].Inds.size(), 0u);
        EXPECT_EQ(model.Shapes[1].LineLens, (std::vector<uint32_t>{3}));
        // A strip left without positions goes; the other stays whole.
        EXPECT_EQ(model.Shapes[2].LineLens, (std::vector<uint32_t>{2}));
        // One position from the polygon, one from the LineString and two from the first strip make
        // 4.
        EXPECT_EQ(stats.Dropped, 4u);
    }
}

} // namespace
