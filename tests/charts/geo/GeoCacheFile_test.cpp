// The ".geo" layer cache: its records round trip, and damaged or lying
// caches are refused whole.
#include "data/geo/GeoCacheFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/values/ByteStream.h"
#include "support/TestEnv.h"

namespace {

AppCore::Geo2DModel SampleModel()
{
    AppCore::Geo2DModel model;
    AppCore::Geo2DShapeGeometry mesh;
    mesh.Type = 1;
    mesh.Verts = {{0, 0, 2}, {4, 0, 2}, {4, 3, 2}};
    mesh.Inds = {0, 1, 2};
    mesh.Bounds[0] = 0, mesh.Bounds[1] = 0, mesh.Bounds[2] = 4, mesh.Bounds[3] = 3;
    AppCore::Geo2DShapeGeometry lines;
    lines.Type = 0;
    lines.Verts = {{-1, -2, -1}, {5, 6, -1}, {7, 8, -1}};
    lines.LineLens = {2, 1};
    lines.Bounds[0] = -1, lines.Bounds[1] = -2, lines.Bounds[2] = 7, lines.Bounds[3] = 8;
    model.Shapes = {mesh, lines};
    return model;
}

TEST(GeoCacheFile, RecordsRoundTrip)
{
    const auto dir = tarvo::test::ScratchDir("geo_cache");
    const std::string path = (dir / GeoCacheName("Map1", 3)).string();
    EXPECT_EQ(GeoCacheName("Map1", 3), "Map1_S03.geo");
    ASSERT_TRUE(GeoWriteCache(path, SampleModel(), "/data/areas.shp", "Map1", 3, {"x", "y", "z"}, "NAME"));

    ByteStream raw(true);
    ASSERT_TRUE(raw.Read(path));
    const std::vector<std::string> keys = {"Func", "File", "Name", "ShapeI", "Types", "Verts",
                                           "Inds", "LineLens", "BB", "Attrs", "ALook", "AName"};
    ASSERT_EQ(raw.GetRecordCount(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(raw.GetRecordKey(i), keys[i]);
    std::string func;
    ASSERT_TRUE(raw.GetString("Func", func));
    EXPECT_EQ(func, "GEOSL");
    std::vector<float> box;
    ASSERT_TRUE(raw.GetFloatVector("BB", box));
    EXPECT_EQ(box, (std::vector<float>{-1, -2, 7, 8}));

    GeoCache cache;
    ASSERT_TRUE(GeoReadCache(path, cache));
    EXPECT_EQ(cache.File, "/data/areas.shp");
    EXPECT_EQ(cache.Attrs, (std::vector<int32_t>{2, -1}));
    EXPECT_EQ(cache.ALook, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(cache.AName, "NAME");
    ASSERT_EQ(cache.Shapes.size(), 2u);
    EXPECT_EQ(cache.Shapes[0].Inds, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(cache.Shapes[1].LineLens, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(cache.Shapes[1].Verts[2], glm::vec3(7, 8, -1));
    EXPECT_EQ(cache.Shapes[1].Bounds[3], 8.0f);

    // No shapes: nothing written, the old file stays.
    EXPECT_FALSE(GeoWriteCache(path, AppCore::Geo2DModel(), "other", "Map1", 3, {}, ""));
    ASSERT_TRUE(GeoReadCache(path, cache));
    EXPECT_EQ(cache.File, "/data/areas.shp");

    // Without "ALook", the reader says so; an update adds it.
    ByteStream old;
    old.AddUInt8Vector("Types", {0});
    old.AddFloatVector2D("Verts", {{1, 2, 3, 4}});
    old.AddUInt32Vector2D("Inds", {{}});
    old.AddUInt32Vector2D("LineLens", {{2}});
    old.AddInt32Vector("Attrs", {-1});
    ASSERT_TRUE(old.Save(path));
    ASSERT_TRUE(GeoReadCache(path, cache));
    EXPECT_FALSE(cache.HasALook);
    EXPECT_FALSE(cache.HasFile);
    ASSERT_TRUE(GeoUpdateCache(path, nullptr, {"k"}, "ISO"));
    ASSERT_TRUE(GeoReadCache(path, cache));
    EXPECT_TRUE(cache.HasALook);
    EXPECT_EQ(cache.AName, "ISO");
}

// Caches whose records contradict each other or reach past their vertices
// count as stale, whatever bytes they hold.
TEST(GeoCacheFile, DamagedAndLyingCachesAreStale)
{
    const auto dir = tarvo::test::ScratchDir("geo_cache_bad");
    const std::string path = (dir / "bad.geo").string();
    struct Case {
        const char* name;
        std::vector<uint8_t> types;
        std::vector<std::vector<float>> verts;
        std::vector<std::vector<uint32_t>> inds;
        std::vector<std::vector<uint32_t>> lens;
        std::vector<int32_t> attrs;
    };
    const std::vector<Case> cases = {
        {"index past the vertices", {1}, {{0, 0, 1, 0, 1, 1}}, {{0, 1, 3}}, {{}}, {-1}},
        {"indexes not in triples", {1}, {{0, 0, 1, 0, 1, 1}}, {{0, 1}}, {{}}, {-1}},
        {"line lengths short of the vertices", {0}, {{0, 0, 1, 1, 2, 2}}, {{}}, {{2}}, {-1}},
        {"line lengths past the vertices", {0}, {{0, 0, 1, 1}}, {{}}, {{4294967295u, 3}}, {-1}},
        {"odd coordinate count", {0}, {{0, 0, 1}}, {{}}, {{1}}, {-1}},
        {"unknown shape type", {7}, {{0, 0}}, {{}}, {{1}}, {-1}},
        {"fewer rows than types", {0, 0}, {{0, 0, 1, 1}}, {{}, {}}, {{2}, {}}, {-1, -1}},
        {"fewer attrs than types", {0}, {{0, 0, 1, 1}}, {{}}, {{2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream s;
        s.AddString("File", "x.shp");
        s.AddUInt8Vector("Types", c.types);
        s.AddFloatVector2D("Verts", c.verts);
        s.AddUInt32Vector2D("Inds", c.inds);
        s.AddUInt32Vector2D("LineLens", c.lens);
        s.AddInt32Vector("Attrs", c.attrs);
        ASSERT_TRUE(s.Save(path));
        GeoCache cache;
        EXPECT_FALSE(GeoReadCache(path, cache));
    }
    // A record of another type.
    ByteStream wrongType;
    wrongType.AddInt32Vector("Types", {0});
    ASSERT_TRUE(wrongType.Save(path));
    GeoCache cache;
    EXPECT_FALSE(GeoReadCache(path, cache));
    EXPECT_FALSE(GeoReadCache((dir / "missing.geo").string(), cache));

    // Every prefix of a good cache, and every byte of it overwritten, reads
    // as stale or as a consistent cache.
    ASSERT_TRUE(GeoWriteCache(path, SampleModel(), "a.shp", "Map1", 0, {"x"}, "NAME"));
    const std::string good = tarvo::test::ReadFile(path);
    auto consistent = [](const GeoCache& c) {
        for (const auto& s : c.Shapes) {
            for (uint32_t i : s.Inds)
                EXPECT_LT(i, s.Verts.size());
            uint64_t sum = 0;
            for (uint32_t n : s.LineLens)
                sum += n;
            if (s.Type == 0) {
                EXPECT_EQ(sum, s.Verts.size());
            }
        }
        EXPECT_EQ(c.Attrs.size(), c.Shapes.size());
    };
    const std::string cut = (dir / "cut.geo").string();
    for (size_t n = 0; n < good.size(); n += 3) {
        tarvo::test::WriteFile(cut, good.substr(0, n));
        GeoCache c;
        if (GeoReadCache(cut, c)) {
            consistent(c);
        }
    }
    for (size_t at = 0; at < good.size(); ++at)
        for (unsigned char value : {0x00, 0xFF}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(value);
            tarvo::test::WriteFile(cut, bytes);
            GeoCache c;
            if (GeoReadCache(cut, c)) {
                consistent(c);
            }
        }
}

} // namespace
