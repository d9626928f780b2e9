// Shapefile layers: triangulation with holes and islands, line sets, the
// fill-mode swaps, skipped records, feature indexes and damaged files.
#include "charts/geo/GeoShapeFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>

#include "charts/geo/GeoFixtures.h"
#include "support/TestEnv.h"

namespace {

using geofix::Ring;
using geofix::Square;

// What one shapefile load produced; offered holds the column names given to ChooseFeature.
struct ShapeLoad {
    bool ok = false;
    AppCore::Geo2DModel model;
    GeoFeatureTable features;
    GeoLoadStats stats;
    std::vector<std::string> offered;
};

// Loads path with a fresh table and model each time, so nothing carries over between calls. mode
// is the projection mode, where 0 keeps degrees. No file is written here; the tests prepare theirs
// beforehand.
ShapeLoad LoadShp(const std::filesystem::path& path, int fillMode = 0, const std::string& feature = "",
                  int mode = 0)
{
    ShapeLoad out;
    GeoLoadRequest request;
    request.Path = path.string();
    request.Projection = GeoProjection::FromRecord(mode, {});
    request.FillMode = fillMode;
    request.ChooseFeature = [&](const std::vector<std::string>& names) {
        out.offered = names;
        return feature;
    };
    out.ok = GeoLoadShapeFile(request, out.features, out.model, out.stats);
    return out;
}

TEST(GeoShapeFile, HolesStayEmptyWhicheverWayTheRingsWind)
{
    const auto dir = tarvo::test::ScratchDir("shp_holes");
    // Holes have to be recognised by where the rings lie, since the winding in a file may not
    // follow the format. All four combinations must give the same mesh area.
    for (bool outerClockwise : {false, true})
        for (bool holeClockwise : {false, true}) {
            SCOPED_TRACE(testing::Message() << "outer cw " << outerClockwise << ", hole cw " << holeClockwise);
            const auto path = dir / ("hole" + std::to_string(outerClockwise) + std::to_string(holeClockwise) + ".shp");
            geofix::WriteShapefile(path, SHPT_POLYGON,
                                   {{Square(0, 0, 10, outerClockwise), Square(3, 3, 4, holeClockwise)}});
            const ShapeLoad load = LoadShp(path);
            ASSERT_TRUE(load.ok);
            ASSERT_EQ(load.model.Shapes.size(), 1u);
            const auto& shape = load.model.Shapes[0];
            EXPECT_EQ(shape.Type, 1u);
            EXPECT_EQ(shape.Inds.size() % 3, 0u);
            // This is an ASSERT because TriangleArea and CoversInside index Verts with these
            // values unchecked; a bad index must end the test before they run.
            for (uint32_t i : shape.Inds)
                ASSERT_LT(i, shape.Verts.size());
            EXPECT_NEAR(geofix::TriangleArea(shape), 100.0 - 16.0, 1e-3);
            EXPECT_FALSE(geofix::CoversInside(shape, 3, 3, 7, 7));
            // The strip left of the hole must hold a triangle, which shows that the mesh goes
            // around the hole.
            EXPECT_TRUE(geofix::CoversInside(shape, 0, 0, 3, 10));
            for (const glm::vec3& v : shape.Verts)
                EXPECT_EQ(v.z, -1.0f);
            EXPECT_EQ(shape.Bounds[0], 0.0f);
            EXPECT_EQ(shape.Bounds[3], 10.0f);
            EXPECT_EQ(load.model.SourceKind, 0);
            EXPECT_GT(load.stats.Triangles, 0u);
        }
}

TEST(GeoShapeFile, RecordsBecomeOneEntryEachAndSkippedOnesLeaveNone)
{
    const auto dir = tarvo::test::ScratchDir("shp_records");
    // Two islands in one record, a null record, then a plain square.
    const auto polygons = dir / "islands.shp";
    // The two islands wind in opposite directions, yet both must be filled and neither taken for a
    // hole. The empty record becomes a null shape, so Shapes[1] is the third record.
    geofix::WriteShapefile(polygons, SHPT_POLYGON,
                           {{Square(0, 0, 2, false), Square(10, 10, 3, true)}, {}, {Square(20, 0, 1, false)}});
    ShapeLoad load = LoadShp(polygons);
    ASSERT_TRUE(load.ok);
    ASSERT_EQ(load.model.Shapes.size(), 2u);
    EXPECT_NEAR(geofix::TriangleArea(load.model.Shapes[0]), 4.0 + 9.0, 1e-4);
    EXPECT_NEAR(geofix::TriangleArea(load.model.Shapes[1]), 1.0, 1e-5);
    EXPECT_EQ(load.model.Bounds[0], 0.0f);
    // The right edge comes from the last square, 20 + 1, and the top from the second island, 10 +
    // 3.
    EXPECT_EQ(load.model.Bounds[2], 21.0f);
    EXPECT_EQ(load.model.Bounds[3], 13.0f);

    // Outlines of the same file: the parts are the rings.
    load = LoadShp(polygons, 2);
    ASSERT_EQ(load.model.Shapes.size(), 2u);
    EXPECT_EQ(load.model.Shapes[0].Type, 0u);
    EXPECT_EQ(load.model.Shapes[0].LineLens, (std::vector<uint32_t>{5, 5}));
    EXPECT_TRUE(load.model.Shapes[0].Inds.empty());
    // Outlines make no triangles. LineParts counts rings: two in the first record and one in the
    // last.
    EXPECT_EQ(load.stats.Triangles, 0u);
    EXPECT_EQ(load.stats.LineParts, 3u);

    // Lines: one vertex is skipped, two in one part make LineLens [2].
    const auto lines = dir / "lines.shp";
    // The braces nest record, part, point. The records are a lone vertex, one part of two
    // vertices, and two parts of three and two vertices.
    geofix::WriteShapefile(lines, SHPT_ARC, {{{{0, 0}}}, {{{0, 0}, {5, 5}}}, {{{1, 1}, {2, 2}, {3, 1}}, {{4, 4}, {5, 4}}}});
    load = LoadShp(lines);
    ASSERT_TRUE(load.ok);
    ASSERT_EQ(load.model.Shapes.size(), 2u);
    EXPECT_EQ(load.model.Shapes[0].LineLens, (std::vector<uint32_t>{2}));
    EXPECT_EQ(load.model.Shapes[1].LineLens, (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(load.model.Shapes[1].Verts.size(), 5u);
    // Lines counts the records kept, 2, and not their parts, of which there are 3.
    EXPECT_EQ(load.stats.Lines, 2u);

    // Filled lines close into meshes.
    load = LoadShp(lines, 1);
    ASSERT_TRUE(load.ok);
    // Filled, a single vertex is enough to keep the record (with no triangles).
    ASSERT_EQ(load.model.Shapes.size(), 3u);
    for (const auto& s : load.model.Shapes)
        EXPECT_EQ(s.Type, 1u);
    EXPECT_TRUE(load.model.Shapes[0].Inds.empty());
    // Base 2 and height 1 give an area of 1; the second part has only two vertices and adds
    // nothing.
    EXPECT_NEAR(geofix::TriangleArea(load.model.Shapes[2]), 1.0, 1e-4); // the triangle (1,1) (2,2) (3,1)
}

TEST(GeoShapeFile, PointsMultipointsAndEmptyLayers)
{
    const auto dir = tarvo::test::ScratchDir("shp_points");
    const auto points = dir / "points.shp";
    // A point file fails to load but sets PointData, so a caller can tell it from a broken file. A
    // multipoint file differs on both counts: it loads, without shapes, and leaves the flag unset.
    geofix::WriteShapefile(points, SHPT_POINT, {{{{1, 1}}}});
    ShapeLoad load = LoadShp(points);
    EXPECT_FALSE(load.ok);
    EXPECT_TRUE(load.stats.PointData);

    const auto multi = dir / "multi.shp";
    geofix::WriteShapefile(multi, SHPT_MULTIPOINT, {{{{1, 1}, {2, 2}}}});
    load = LoadShp(multi);
    EXPECT_TRUE(load.ok);
    EXPECT_TRUE(load.model.Shapes.empty());
    EXPECT_FALSE(load.stats.PointData);

    const auto skipped = dir / "skipped.shp";
    geofix::WriteShapefile(skipped, SHPT_ARC, {{{{0, 0}}}, {}});
    load = LoadShp(skipped);
    EXPECT_TRUE(load.ok);
    EXPECT_TRUE(load.model.Shapes.empty());
    // With no shape to widen it, the box stays inverted, its minimum at FLT_MAX and its maximum at
    // -FLT_MAX. Check for an empty Shapes before using it as an extent.
    EXPECT_EQ(load.model.Bounds[0], FLT_MAX);
    EXPECT_EQ(load.model.Bounds[2], -FLT_MAX);

    EXPECT_FALSE(LoadShp(dir / "missing.shp").ok);
    EXPECT_FALSE(LoadShp("").ok);
}

TEST(GeoShapeFile, FeatureColumnNumbersTheKeysAndRestartsPerLoad)
{
    const auto dir = tarvo::test::ScratchDir("shp_features");
    const auto path = dir / "regions.shp";
    // NAME repeats "North", so records 0 and 2 share index 0 and South takes 1. ISO mixes a number
    // with leading zeros, a text that only begins with digits, and an empty cell.
    geofix::WriteShapefile(path, SHPT_POLYGON,
                           {{Square(0, 0, 1, false)}, {Square(2, 0, 1, false)}, {Square(4, 0, 1, false)}},
                           {"NAME", "ISO"}, {{"North", "007"}, {"South", "12a"}, {"North", ""}});
    ShapeLoad load = LoadShp(path, 0, "NAME", 1);
    ASSERT_TRUE(load.ok);
    EXPECT_EQ(load.offered, (std::vector<std::string>{"NAME", "ISO"}));
    ASSERT_EQ(load.model.Shapes.size(), 3u);
    EXPECT_EQ(load.model.Shapes[0].Verts[0].z, 0.0f);
    EXPECT_EQ(load.model.Shapes[1].Verts[0].z, 1.0f);
    EXPECT_EQ(load.model.Shapes[2].Verts[0].z, 0.0f);
    // Projected: longitude 0 lies at the plane's middle.
    EXPECT_NEAR(load.model.Bounds[0], 50000.0f, 0.01f);

    load = LoadShp(path, 0, "ISO");
    ASSERT_EQ(load.model.Shapes.size(), 3u);
    EXPECT_EQ(load.model.Shapes[0].Verts[0].z, 0.0f);
    EXPECT_EQ(load.model.Shapes[1].Verts[0].z, 1.0f);
    EXPECT_EQ(load.model.Shapes[2].Verts[0].z, -1.0f); // empty key
    // "007" is found as "7", so leading zeros do not matter for a whole number. "12a" stays a text
    // and does not answer to "12".
    EXPECT_EQ(load.features.Get("7"), 0);
    EXPECT_EQ(load.features.Get("12a"), 1);
    EXPECT_EQ(load.features.Get("12"), -1);

    // "<None>" names no column, so the vertices get no feature.
    EXPECT_EQ(LoadShp(path, 0, "<None>").model.Shapes[0].Verts[0].z, -1.0f);

    // The attribute rows follow the shapes the loader makes.
    const auto rows = GeoShapeFileAttributes(path.string(), {"<None>", "NAME", "ISO"}, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"", "South", "12a"}));

    const auto lines = dir / "lines.shp";
    // The middle record has one vertex and is skipped. The second row must therefore be "c": cells
    // are looked up by record number, not by the position of the shape in the output.
    geofix::WriteShapefile(lines, SHPT_ARC, {{{{0, 0}, {1, 1}}}, {{{0, 0}}}, {{{2, 2}, {3, 3}}}}, {"ID"},
                           {{"a"}, {"b"}, {"c"}});
    const auto lineRows = GeoShapeFileAttributes(lines.string(), {"<None>", "ID"}, 0);
    ASSERT_EQ(lineRows.size(), 2u);
    EXPECT_EQ(lineRows[1][1], "c");
    EXPECT_TRUE(GeoShapeFileAttributes((dir / "none.shp").string(), {"ID"}, 0).empty());
}

// Every prefix of a valid file, and files whose counts and offsets lie,
// load what they can and never reach past their bytes.
TEST(GeoShapeFile, TruncatedAndLyingFilesLoadNothingBroken)
{
    const auto dir = tarvo::test::ScratchDir("shp_damaged");
    const auto good = dir / "good.shp";
    geofix::WriteShapefile(good, SHPT_POLYGON, {{Square(0, 0, 10, false), Square(3, 3, 4, true)}, {Square(20, 0, 1, false)}},
                           {"NAME"}, {{"a"}, {"b"}});
    const std::string shp = tarvo::test::ReadFile(good);
    const std::string shx = tarvo::test::ReadFile(dir / "good.shx");
    const std::string dbf = tarvo::test::ReadFile(dir / "good.dbf");
    // Writes all three files on each call, so damage from an earlier round does not linger in a
    // companion file.
    auto write = [&](const std::string& s, const std::string& x, const std::string& d) {
        const auto path = dir / "bad.shp";
        tarvo::test::WriteFile(path, s);
        tarvo::test::WriteFile(dir / "bad.shx", x);
        tarvo::test::WriteFile(dir / "bad.dbf", d);
        return path;
    };
    // Whether the load succeeds is left open, because a damaged file may go either way. What must
    // hold is that the shapes returned are consistent: indices stay within Verts, and the line
    // lengths of a line shape add up to its vertex count. Choosing NAME brings the .dbf into play
    // as well.
    auto check = [&](const std::filesystem::path& path) {
        ShapeLoad load = LoadShp(path, 0, "NAME");
        for (const auto& s : load.model.Shapes) {
            for (uint32_t i : s.Inds)
                EXPECT_LT(i, s.Verts.size());
            // A 64-bit sum, so that absurd lengths cannot wrap round to the right total.
            uint64_t sum = 0;
            for (uint32_t n : s.LineLens)
                sum += n;
            if (s.Type == 0) {
                EXPECT_EQ(sum, s.Verts.size());
            }
        }
        return load;
    };
    // Each file is cut in turn while the other two stay whole, starting from zero bytes.
    for (size_t n = 0; n < shp.size(); n += 4)
        check(write(shp.substr(0, n), shx, dbf));
    for (size_t n = 0; n < shx.size(); n += 4)
        check(write(shp, shx.substr(0, n), dbf));
    for (size_t n = 0; n < dbf.size(); n += 7)
        check(write(shp, shx, dbf.substr(0, n)));

    // Record 0 begins at byte 100: its part count (at 100 + 8 + 36) and its
    // first part start (at 100 + 8 + 44) are made to lie.
    auto patch = [&](size_t offset, int32_t value) {
        // Patches a copy of the good bytes, so lies do not pile up. The value is written in the
        // host's byte order, which matches the little-endian record fields only on a little-endian
        // machine.
        std::string s = shp;
        std::memcpy(&s[offset], &value, 4);
        return s;
    };
    // 100 bytes of file header and 8 of record header come before the record's content.
    const size_t record0 = 100 + 8;
    for (int32_t lie : {-1, 3, 1000000, INT32_MAX})
        check(write(patch(record0 + 36, lie), shx, dbf));
    // The true start is 5, with 10 points in the record. -5 and 1000000 are far outside, 11 is
    // just past the end, and 1 and 9 are in range but leave one of the parts with a single point.
    for (int32_t lie : {-5, 1, 9, 11, 1000000})
        check(write(patch(record0 + 44 + 4, lie), shx, dbf)); // the second part's start
    // A coordinate that is not a number (the fifth point's y) is left out of
    // the triangulation instead of crashing it.
    std::string nan = shp;
    const double notANumber = std::nan("");
    // The points follow the two 4-byte part starts, hence 44 + 8; four points of 16 bytes are
    // passed, and the last 8 skips x.
    std::memcpy(&nan[record0 + 44 + 8 + 4 * 16 + 8], &notANumber, 8);
    const ShapeLoad withNan = check(write(nan, shx, dbf));
    ASSERT_EQ(withNan.model.Shapes.size(), 2u);
    // The fifth point only closes the outer ring by repeating its first corner, so leaving it out
    // costs no area: still 100 - 16.
    EXPECT_NEAR(geofix::TriangleArea(withNan.model.Shapes[0]), 84.0, 1e-3);

    const ShapeLoad startLie = check(write(patch(record0 + 44, 2), shx, dbf));
    // A first part that does not start at vertex 0 makes the record unusable.
    ASSERT_EQ(startLie.model.Shapes.size(), 1u);
    // An area of 1 shows that the shape left is the second record, the 1 by 1 square: one unusable
    // record does not stop those after it.
    EXPECT_NEAR(geofix::TriangleArea(startLie.model.Shapes[0]), 1.0, 1e-5);
}

} // namespace
