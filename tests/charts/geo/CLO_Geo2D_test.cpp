// The map layout: map ids, dirty marks, loading layers by extension through
// their caches, feature IDs, attribute lookups and the ".attr" file.
#include "charts/geo/CLO_Geo2D.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <future>

#include "charts/geo/GeoFixtures.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "data/values/ByteStream.h"
#include "sheets/tiles/SConfig.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TestPool.h"
#include "ui/context/UIStatus.h"
#include "ui/support/UiHarness.h"

namespace {

using geofix::Square;

// Drives the map layout from its ids and dirty marks through loading, re-keying and saving, mostly
// on real files in scratch folders. MapFixture writes a chart file and runs Init, which reads each
// layer from its source or its ".geo" cache; the checks then compare the model, the feature table,
// the attribute rows and the files left on disk. Without a pool the jobs run at once on the
// calling thread. The later tests add a pool with one worker and hold it with WorkerGate, so the
// state between queueing a job and taking its result can be checked.
TEST(MapLayout, MapIdsWrapAndAFreshMapIsDirty)
{
    // The counter is static and shared by every map in the process, so it is put back at the end
    // for the tests that follow.
    const int saved = CLO_Geo2D::UniqueID;
    // One below the largest 32-bit int: the first map takes this id, the next gets 0, and the
    // counter goes on at 1 instead of overflowing.
    CLO_Geo2D::UniqueID = 2147483646;
    CLO_Geo2D last(nullptr, -1);
    CLO_Geo2D next(nullptr, -1);
    EXPECT_EQ(last.MapID, 2147483646);
    EXPECT_EQ(next.MapID, 0);
    EXPECT_EQ(CLO_Geo2D::UniqueID, 1);
    CLO_Geo2D::UniqueID = saved;

    EXPECT_TRUE(next.IsDataDirty());
    EXPECT_EQ(next.ClassName, "CLO_Geo2D");
    EXPECT_TRUE(next.MarkerPacker.squareSprites);
    EXPECT_EQ(next.MarkerPacker.background, (std::vector<unsigned char>{0, 0, 0, 0}));
    next.SetShapeDirty(3);
    next.SetShapeDirty(1);
    next.SetShapeDirty(3);
    next.SetCoordDirty(2);
    next.SetAllCoordsDirty();
    // Layers 3, 1 and 3 again were marked: the repeat collapses and the list comes out in
    // ascending order.
    EXPECT_EQ(next.GetDirtyShapes(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(next.AllCoordsDirty());
    next.ClearDataDirty();
    EXPECT_FALSE(next.IsDataDirty());
    EXPECT_FALSE(next.AllShapesDirty());
    EXPECT_FALSE(next.AllCoordsDirty());
    EXPECT_TRUE(next.DirtyShapes.empty());
    EXPECT_TRUE(next.DirtyCoords.empty());
    next.SetAllShapesDirty();
    EXPECT_TRUE(next.IsDataDirty());
}

// A map bound to a chart file in a scratch project folder, its layers'
// sources beside it.
struct MapFixture {
    explicit MapFixture(const std::string& hint)
    {
        dir = tarvo::test::ScratchDir(hint);
        config.Name = "Map1";
        config.Category = "Canvas";
        config.Type = "Geo2D";
        map = std::make_unique<CLO_Geo2D>(&config, 0);
        map->ChartFile = (dir / "Map1.chart").string();
        map->ChartFolder = dir.string();
    }
    void Write(const Geo2DData& record)
    {
        const std::vector<Geo2DData> records{record};
        // ASSERT leaves this helper alone, not the calling test, which goes on with whatever file
        // is there.
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(map->ChartFile, ChartBase(), records, Geo2DFormat()));
    }
    void Init()
    {
        // The capture lasts for one Init, so output holds the trace of the latest call and not of
        // earlier ones.
        tarvo::test::DebugTraceCapture traces;
        map->Init();
        output = traces.Text();
    }
    static Geo2DShapeLayerData Layer(const std::filesystem::path& path, int feature = -1)
    {
        Geo2DShapeLayerData layer;
        layer.FilePath = path.string();
        // The index counts into the layer's FeatureIDs list, where 0 is "<None>" and 1 the file's
        // first attribute; -1 is no choice at all.
        layer.FeatureListSelectedIndex = feature;
        return layer;
    }
    std::filesystem::path dir;
    // Declared before map: members are destroyed in reverse order, so the map that was given this
    // object's address goes first.
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Geo2D> map;
    std::string output;
};

const char* kGeoJson = R"({"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"name":"A","pop":7},"geometry":{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]]]}},
 {"type":"Feature","properties":{"name":"B","pop":8},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}}]})";

TEST(MapLayout, LayersLoadByExtensionAndComeBackFromTheirCaches)
{
    MapFixture f("map_layers");
    geofix::WriteShapefile(f.dir / "areas.SHP", SHPT_POLYGON, {{Square(0, 0, 2, false)}, {Square(5, 5, 1, false)}},
                           {"NAME"}, {{"x"}, {"y"}});
    // The endings are in mixed case on purpose, as the loader has to pick the reader whatever the
    // case of the extension.
    tarvo::test::WriteFile(f.dir / "roads.GeoJSON", kGeoJson);
    tarvo::test::WriteFile(f.dir / "more.Json", kGeoJson);
    tarvo::test::WriteFile(f.dir / "places.kml", "<kml/>");
    Geo2DData record;
    record.ProjectionMode = 0;
    record.ShapeLayerData = {MapFixture::Layer(f.dir / "areas.SHP"), MapFixture::Layer(f.dir / "roads.GeoJSON"),
                             MapFixture::Layer(f.dir / "more.Json"), MapFixture::Layer(f.dir / "places.kml")};
    Geo2DCoordLayerData coords;
    record.CoordLayerData = {coords};
    f.Write(record);
    f.Init();

    CLO_Geo2D& map = *f.map;
    ASSERT_EQ(map.Models.size(), 4u);
    EXPECT_EQ(map.Models[0].Shapes.size(), 2u);
    // SourceKind tells which reader the geometry came from: 0 for a shapefile, 1 for GeoJSON and,
    // in a later test, 2 for a ".geo" source.
    EXPECT_EQ(map.Models[0].SourceKind, 0);
    EXPECT_EQ(map.Models[1].Shapes.size(), 2u);
    EXPECT_EQ(map.Models[1].SourceKind, 1);
    EXPECT_EQ(map.Models[2].Shapes.size(), 2u);
    EXPECT_TRUE(map.Models[3].Shapes.empty());
    EXPECT_EQ(map.CoordSets.size(), 1u);
    EXPECT_TRUE(map.AllShapesDirty());
    EXPECT_TRUE(map.AllCoordsDirty());
    EXPECT_TRUE(map.Initialized);
    const auto& layers = map.GeoData.front().ShapeLayerData;
    EXPECT_EQ(layers[0].FeatureIDs, (std::vector<std::string>{"<None>", "NAME"}));
    EXPECT_EQ(layers[1].FeatureIDs, (std::vector<std::string>{"<None>", "name", "pop"}));
    EXPECT_TRUE(layers[3].FeatureIDs.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::filesystem::exists(f.dir / ("Map1_S0" + std::to_string(i) + ".geo")));
    // The ".kml" layer keeps its place in the list as an empty model, but gives no geometry and so
    // leaves no cache.
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Map1_S03.geo"));
    EXPECT_EQ(map.GlobalMin[0], 0.0);
    // The range spans all layers: the squares cover 0 to 2 and 5 to 5 + 1 = 6, and the GeoJSON
    // shapes reach no further than 4. Mode 0 leaves the degrees as they are.
    EXPECT_EQ(map.GlobalMax[0], 6.0);

    // The sources are gone: a second Init is served from the caches.
    // (shapelib names the files it writes in lower case)
    std::filesystem::remove(f.dir / "areas.shp");
    std::filesystem::remove(f.dir / "areas.shx");
    std::filesystem::remove(f.dir / "roads.GeoJSON");
    // Noted before the second Init, to show below that loading from a cache does not write it
    // again.
    const auto cacheTime = std::filesystem::last_write_time(f.dir / "Map1_S00.geo");
    f.Init();
    EXPECT_NE(f.output.find("Got to CLO_Geo2D::Reset for Pane 0"), std::string::npos);
    EXPECT_EQ(map.Models[0].Shapes.size(), 2u);
    // The kind is kept in the cache, so a layer served from there still reports the reader that
    // first produced it.
    EXPECT_EQ(map.Models[0].SourceKind, 0);
    EXPECT_EQ(map.Models[1].SourceKind, 1);
    // A square of side 2 has area 4, so the triangles came back whole and not just the shape
    // count.
    EXPECT_NEAR(geofix::TriangleArea(map.Models[0].Shapes[0]), 4.0, 1e-5);
    EXPECT_EQ(std::filesystem::last_write_time(f.dir / "Map1_S00.geo"), cacheTime);
    // Forced, the layer reads its own (missing) file and keeps its model.
    EXPECT_FALSE(map.LoadLayerFile(0, true));
    // more.Json was not removed, so the same forced load succeeds here.
    EXPECT_TRUE(map.LoadLayerFile(2, true));

    // A cache of a path that differs only in case is stale.
    map.GeoData.front().ShapeLayerData[0].FilePath = (f.dir / "areas.shp").string();
    EXPECT_FALSE(map.ReadGeoFile(0, false));
}

TEST(MapLayout, CacheNamesAndGeoSources)
{
    MapFixture f("map_geo_source");
    // The layer number is padded to two digits and grows beyond that: 9 gives _S09, 100 gives
    // _S100.
    for (auto [layer, ending] : std::vector<std::pair<int, std::string>>{
             {0, "_S00.geo"}, {9, "_S09.geo"}, {10, "_S10.geo"}, {100, "_S100.geo"}})
        EXPECT_EQ(f.map->GeoSavePath("Map1", layer), (f.dir / ("Map1" + ending)).string());

    // A ".geo" source written by another map, keyed by NAME.
    geofix::WriteShapefile(f.dir / "areas.shp", SHPT_POLYGON, {{Square(0, 0, 2, false)}, {Square(5, 5, 1, false)}},
                           {"NAME"}, {{"x"}, {"y"}});
    Geo2DData record;
    record.ProjectionMode = 0;
    record.ShapeLayerData = {MapFixture::Layer(f.dir / "areas.shp", 1)};
    f.Write(record);
    f.Init();
    // The z of a vertex holds the number of its shape's feature: "x" is 0 and "y" is 1. The copied
    // file therefore carries keys as well as geometry.
    ASSERT_EQ(f.map->Models[0].Shapes[1].Verts[0].z, 1.0f);
    // Copied under another name so that the source is not the cache of either map.
    std::filesystem::copy_file(f.dir / "Map1_S00.geo", f.dir / "shared.geo");

    // The new layer's cache place holds another source's geometry; the
    // ".geo" source replaces it.
    MapFixture g("map_geo_source2");
    geofix::WriteShapefile(g.dir / "other.shp", SHPT_POLYGON, {{Square(0, 0, 9, false)}});
    record.ShapeLayerData = {MapFixture::Layer(g.dir / "other.shp")};
    g.Write(record);
    g.Init();
    // Confirms that the cache place is filled with the one large square before the source changes;
    // otherwise the replacement below would prove nothing.
    ASSERT_EQ(g.map->Models[0].Shapes.size(), 1u);
    g.map->GeoData.front().ShapeLayerData[0].FilePath = (f.dir / "shared.geo").string();
    {
        tarvo::test::StdoutCapture quiet;
        EXPECT_TRUE(g.map->LoadLayerFile(0, true));
    }
    const AppCore::Geo2DModel& model = g.map->Models[0];
    EXPECT_EQ(model.SourceKind, 2);
    ASSERT_EQ(model.Shapes.size(), 2u);
    const auto& layer = g.map->GeoData.front().ShapeLayerData[0];
    // The source has no attribute table, so the list is rebuilt from the one attribute name stored
    // with its keys.
    EXPECT_EQ(layer.FeatureIDs, (std::vector<std::string>{"<None>", "NAME"}));
    ByteStream cache(true);
    ASSERT_TRUE(cache.Read((g.dir / "Map1_S00.geo").string()));
    std::string file;
    ASSERT_TRUE(cache.GetString("File", file));
    // The rewritten cache names the ".geo" source as its origin. A cache is accepted by that path,
    // so the old name would make it stale for this layer.
    EXPECT_EQ(file, (f.dir / "shared.geo").string());
}

TEST(MapLayout, FeatureIdsAndTheirTables)
{
    CLO_Geo2D map(nullptr, -1);
    EXPECT_EQ(map.InsertFeatureID("7"), 0);
    // "7" and "007" are different texts and get their own numbers, although both read as the code
    // 7.
    EXPECT_EQ(map.InsertFeatureID("007"), 1);
    EXPECT_EQ(map.InsertFeatureID("12a"), 2);
    EXPECT_EQ(map.InsertFeatureID("7"), 0);
    EXPECT_EQ(map.GetFeatureID("7"), 0);
    // No key has this exact text, so the lookup falls back to the number it reads as. Code 7
    // belongs to the key inserted last, "007", hence 1.
    EXPECT_EQ(map.GetFeatureID("0007"), 1); // the later of 7 and 007
    EXPECT_EQ(map.GetFeatureID("12a"), 2);
    // "012a" does not read as a number, so there is no fallback and "12a" does not match it.
    EXPECT_EQ(map.GetFeatureID("012a"), -1);
    EXPECT_EQ(map.GetFeatureID(""), -1);
    EXPECT_EQ(map.InsertFeatureID(""), -1);
    EXPECT_EQ(map.Features.FeatureIDMap.size(), 3u);
    uint32_t code = 0;
    // 4294967296 is 2^32, one more than a 32-bit code can hold. Signs and leading blanks are
    // refused as well.
    EXPECT_FALSE(GeoFeatureTable::ReadsAsCode("4294967296", code));
    EXPECT_TRUE(GeoFeatureTable::ReadsAsCode("4294967295", code));
    EXPECT_FALSE(GeoFeatureTable::ReadsAsCode("-1", code));
    EXPECT_FALSE(GeoFeatureTable::ReadsAsCode(" 1", code));
    map.SetFeatureID("99", 5);
    // SetFeatureID enters the numeric code too, so a padded spelling of 99 finds the number that
    // was given.
    EXPECT_EQ(map.GetFeatureID("099"), 5);
    map.ClearFeatures();
    EXPECT_EQ(map.GetFeatureID("7"), -1);

    map.InitShapeLayerList();
    // The second call must leave one layer and not append another.
    map.InitShapeLayerList();
    ASSERT_EQ(map.GeoData.front().ShapeLayerData.size(), 1u);
    EXPECT_EQ(map.Models.size(), 1u);
    EXPECT_EQ(map.AttrLookups.size(), 1u);
    EXPECT_TRUE(map.LookupDirty);
    map.UpdateFeatureIDs(0, {"NAME", "ISO"});
    EXPECT_EQ(map.GeoData.front().ShapeLayerData[0].FeatureIDs, (std::vector<std::string>{"<None>", "NAME", "ISO"}));
    // With no attributes the list holds a single notice and not even "<None>", so index 0 does not
    // mean the same in both cases.
    map.UpdateFeatureIDs(0, {});
    EXPECT_EQ(map.GeoData.front().ShapeLayerData[0].FeatureIDs,
              (std::vector<std::string>{"<No features for this file>"}));
    map.InitCoordLayerList();
    EXPECT_EQ(map.CoordSets.size(), 1u);
    EXPECT_TRUE(map.CoordSets[0].Visible);
}

TEST(MapLayout, AttributeLookupsSwitchTheFeatureAndTravelThroughTheAttrFile)
{
    MapFixture f("map_lookups");
    // NAME repeats "x", and ISO has two spellings of 7 and an empty value, so the re-keys below
    // meet shared, look-alike and absent keys.
    geofix::WriteShapefile(f.dir / "areas.shp", SHPT_POLYGON,
                           {{Square(0, 0, 2, false)}, {Square(5, 5, 1, false)}, {Square(9, 9, 1, false)}},
                           {"NAME", "ISO"}, {{"x", "7"}, {"y", "007"}, {"x", ""}});
    Geo2DData record;
    record.ProjectionMode = 0;
    record.ShapeLayerData = {MapFixture::Layer(f.dir / "areas.shp")};
    f.Write(record);
    f.Init(); // no pool: the lookup job and the writer ran at once
    CLO_Geo2D& map = *f.map;
    ASSERT_EQ(map.AttrLookups.size(), 1u);
    ASSERT_EQ(map.AttrLookups[0].size(), 3u);
    // Rows are stored by shape, and their column 0 stays empty for "<None>". An index into
    // FeatureIDs is thereby also the column of the row: 1 is NAME, 2 is ISO.
    EXPECT_EQ(map.AttrLookups[0][1], (std::vector<std::string>{"", "y", "007"}));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "Map1.attr"));
    EXPECT_FALSE(map.LookupDirty);

    // Column 1 reads x, y, x. Features are numbered as they first appear, so the shapes get 0, 1,
    // 0 and the key list is x, y.
    ASSERT_TRUE(map.ChangeFeatureID(0, 1));
    EXPECT_EQ(map.Models[0].Shapes[0].Verts[0].z, 0.0f);
    EXPECT_EQ(map.Models[0].Shapes[1].Verts[0].z, 1.0f);
    EXPECT_EQ(map.Models[0].Shapes[2].Verts[0].z, 0.0f);
    EXPECT_EQ(map.GeoData.front().ShapeLayerData[0].AttrLookup, (std::vector<std::string>{"x", "y"}));
    GeoCache cache;
    // The re-key reaches the cache on disk too, which would otherwise bring back the old keys at
    // the next load.
    ASSERT_TRUE(GeoReadCache((f.dir / "Map1_S00.geo").string(), cache));
    EXPECT_EQ(cache.Attrs, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(cache.AName, "NAME");
    EXPECT_EQ(cache.ALook, (std::vector<std::string>{"x", "y"}));

    // Back to "<None>": everything -1, empty lists.
    ASSERT_TRUE(map.ChangeFeatureID(0, 0));
    for (const auto& s : map.Models[0].Shapes)
        EXPECT_EQ(s.Verts[0].z, -1.0f);
    ASSERT_TRUE(GeoReadCache((f.dir / "Map1_S00.geo").string(), cache));
    EXPECT_EQ(cache.Attrs, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_TRUE(cache.ALook.empty());
    EXPECT_TRUE(cache.AName.empty());
    // The list holds "<None>", NAME and ISO, so 3 is one past its end; below, layer 1 does not
    // exist.
    EXPECT_FALSE(map.ChangeFeatureID(0, 3));
    EXPECT_FALSE(map.ChangeFeatureID(1, 0));

    // Keyed by ISO, the cached geometry comes back with the keys.
    ASSERT_TRUE(map.ChangeFeatureID(0, 2));
    // Init reads the chart file afresh, so the new feature choice must be saved first or it would
    // be lost.
    map.SaveChart(true);
    f.Init();
    EXPECT_EQ(map.Models[0].Shapes[1].Verts[0].z, 1.0f);
    // The third shape's ISO value is empty. An empty key gets no feature, so its vertices hold -1.
    EXPECT_EQ(map.Models[0].Shapes[2].Verts[0].z, -1.0f);
    // The feature table is filled again from the cached keys, including the numeric fallback: 0007
    // reads as 7, which the later "007" owns.
    EXPECT_EQ(map.GetFeatureID("0007"), 1);

    // A fresh read of the chart file restores the lookups from ".attr".
    map.AttrLookups.clear();
    {
        tarvo::test::StdoutCapture quiet;
        map.ReadFromChartFile();
    }
    ASSERT_EQ(map.AttrLookups.size(), 1u);
    EXPECT_EQ(map.AttrLookups[0][2], (std::vector<std::string>{"", "x", ""}));
}

// The cache's own shape count may differ from the layer's: each shape both
// have is re-keyed, in the file's own bytes, and the geometry is not touched.
TEST(MapLayout, AReKeyWritesEachShapeTheCacheHasInPlace)
{
    MapFixture f("map_rekey_in_place");
    geofix::WriteShapefile(f.dir / "areas.shp", SHPT_POLYGON,
                           {{Square(0, 0, 2, false)}, {Square(5, 5, 1, false)}, {Square(9, 9, 1, false)}},
                           {"NAME"}, {{"x"}, {"y"}, {"z"}});
    Geo2DData record;
    record.ProjectionMode = 0;
    record.ShapeLayerData = {MapFixture::Layer(f.dir / "areas.shp")};
    f.Write(record);
    f.Init();
    const std::string path = (f.dir / "Map1_S00.geo").string();
    std::vector<std::vector<float>> vertsBefore;
    {
        // The scope closes before the re-key, which works on the same file.
        ByteStream cache;
        ASSERT_TRUE(cache.Open(path));
        ASSERT_TRUE(cache.GetFloatVector2D("Verts", vertsBefore));
        // Two entries for three shapes, with a 9 in each that the re-key has to replace.
        cache.AddInt32Vector("Attrs", {9, 9});
    }
    ASSERT_TRUE(f.map->ChangeFeatureID(0, 1));
    ByteStream cache(true);
    ASSERT_TRUE(cache.Read(path));
    std::vector<int32_t> attrs;
    ASSERT_TRUE(cache.GetInt32Vector("Attrs", attrs));
    // The list keeps its length: the third shape has no place in it and none is added.
    EXPECT_EQ(attrs, (std::vector<int32_t>{0, 1}));
    std::vector<std::string> keys;
    ASSERT_TRUE(cache.GetStringVector("ALook", keys));
    // The key list is written in full, even though no cached shape refers to "z".
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "y", "z"}));
    std::string name;
    ASSERT_TRUE(cache.GetString("AName", name));
    EXPECT_EQ(name, "NAME");
    std::vector<std::vector<float>> vertsAfter;
    ASSERT_TRUE(cache.GetFloatVector2D("Verts", vertsAfter));
    EXPECT_EQ(vertsAfter, vertsBefore);
    // The model is not bound by the cache's count: its third shape gets feature 2, the number of
    // "z".
    EXPECT_EQ(f.map->Models[0].Shapes[2].Verts[0].z, 2.0f);

    // No cache at all: one of just the keys and their name is left.
    std::filesystem::remove(path);
    ASSERT_TRUE(f.map->ChangeFeatureID(0, 0));
    ByteStream keysOnly(true);
    ASSERT_TRUE(keysOnly.Read(path));
    // Without the types there is no geometry to speak of, which is why GeoReadCache refuses the
    // file below.
    EXPECT_FALSE(keysOnly.HasRecord("Types"));
    ASSERT_TRUE(keysOnly.GetStringVector("ALook", keys));
    EXPECT_TRUE(keys.empty());
    GeoCache rejected;
    EXPECT_FALSE(GeoReadCache(path, rejected));
}

// A ".geo" source rebuilds the rows of its keying attribute for every shape
// its types list, whatever the rest of the file holds.
TEST(MapLayout, ACacheSourceGivesARowForEveryShapeItsTypesCount)
{
    MapFixture f("map_geo_rows");
    struct Case {
        const char* name;
        std::vector<int32_t> attrs;
        std::vector<std::vector<std::string>> rows;
    };
    // Types lists three shapes, so three rows are due. Each row is an empty column 0 and the key
    // at the shape's entry in Attrs: entry 1 gives "b". A missing entry, -1, or 2 with keys 0 and
    // 1 gives an empty text.
    const Case cases[] = {
        {"attrs for every shape", {1, 0, 1}, {{"", "b"}, {"", "a"}, {"", "b"}}},
        {"fewer attrs than types", {1, 0}, {{"", "b"}, {"", "a"}, {"", ""}}},
        {"attrs outside the keys", {2, -1, 0}, {{"", ""}, {"", ""}, {"", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (f.dir / "keys.geo").string();
        ByteStream source;
        source.AddUInt8Vector("Types", {1, 1, 1});
        source.AddInt32Vector("Attrs", c.attrs);
        source.AddStringVector("ALook", {"a", "b"});
        source.AddString("AName", "NAME");
        ASSERT_TRUE(source.Save(path));
        // Called in each round, but it adds a layer just the first time; the lookup needs a layer
        // 0 to write to.
        f.map->InitShapeLayerList();
        {
            tarvo::test::StdoutCapture quiet;
            f.map->CacheAttributeLookup(0, path, {"<None>", "NAME"}, 0);
        }
        ASSERT_EQ(f.map->AttrLookups.size(), 1u);
        const GeoAttrLookup& lookup = f.map->AttrLookups[0];
        ASSERT_EQ(lookup.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(lookup.at(static_cast<int>(i)), c.rows[i]) << i;
    }
    // Without keys there is nothing to rebuild.
    ByteStream bare;
    bare.AddUInt8Vector("Types", {1});
    bare.AddInt32Vector("Attrs", {0});
    ASSERT_TRUE(bare.Save((f.dir / "bare.geo").string()));
    // The last case above left three rows here, so an empty result shows that old rows are cleared
    // and not merely left unfilled.
    f.map->CacheAttributeLookup(0, (f.dir / "bare.geo").string(), {"<None>", "NAME"}, 0);
    EXPECT_TRUE(f.map->AttrLookups[0].empty());
}

TEST(MapLayout, AttrFilesThatDisagreeAreIgnored)
{
    const auto dir = tarvo::test::ScratchDir("map_attr");
    const std::string path = (dir / "m.attr").string();
    // Five indices in each list but four rows of codes: the lists must agree in length, or the
    // whole file is refused and the lookups stay untouched.
    ByteStream lying;
    lying.AddInt32Vector("LIndex", {0, 0, 1, 1, 3});
    lying.AddInt32Vector("GIndex", {0, 1, 0, 1, 0});
    lying.AddStringVector2D("Codes", {{"a"}, {"b"}, {"c"}, {"d"}});
    ASSERT_TRUE(lying.Save(path));
    // The number of layers comes from the caller; the file cannot enlarge it.
    std::vector<GeoAttrLookup> lookups(2);
    EXPECT_FALSE(GeoReadAttrFile(path, lookups));
    EXPECT_TRUE(lookups[0].empty());

    ByteStream good;
    // Entry i says that shape GIndex[i] of layer LIndex[i] has row Codes[i]. Entries 0 and 4 both
    // name layer 0, shape 0, so "e" replaces "a"; entry 2 names layer 3 of two. That leaves e, b
    // and d.
    good.AddInt32Vector("LIndex", {0, 0, 3, 1, 0});
    good.AddInt32Vector("GIndex", {0, 1, 0, 1, 0});
    good.AddStringVector2D("Codes", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    ASSERT_TRUE(good.Save(path));
    ASSERT_TRUE(GeoReadAttrFile(path, lookups));
    EXPECT_EQ(lookups[0][0], (std::vector<std::string>{"e"})); // the later entry wins
    EXPECT_EQ(lookups[1][1], (std::vector<std::string>{"d"}));
    EXPECT_EQ(lookups[0].size() + lookups[1].size(), 3u); // layer 3 skipped

    // Written and read back; a map without layers writes three empty records.
    ASSERT_TRUE(GeoWriteAttrFile(path, lookups));
    std::vector<GeoAttrLookup> back(2);
    ASSERT_TRUE(GeoReadAttrFile(path, back));
    EXPECT_EQ(back, lookups);
    ASSERT_TRUE(GeoWriteAttrFile(path, {}));
    ByteStream empty(true);
    ASSERT_TRUE(empty.Read(path));
    EXPECT_EQ(empty.GetRecordCount(), 3u);

    // Every shorter prefix of the file is read, down to none at all. The results are not compared:
    // the point is that a truncated file ends the read without a crash.
    for (size_t n = 0; n < tarvo::test::ReadFile(path).size(); ++n) {
        const std::string bytes = tarvo::test::ReadFile(dir / "m.attr").substr(0, n);
        tarvo::test::WriteFile(dir / "cut.attr", bytes);
        std::vector<GeoAttrLookup> cut(2);
        GeoReadAttrFile((dir / "cut.attr").string(), cut);
    }
}

// The loaders' reports go to the application log and the project log.
TEST(MapLayout, LoadsReportToTheLogsAndPointFilesWarn)
{
    MapFixture f("map_reports");
    // Both logs are opened before Init, as the reports are made while the layers load.
    ASSERT_TRUE(LogManager::Global.Init(f.dir.string(), "Global.txt", 'w'));
    ASSERT_TRUE(LogManager::Project.Init(f.dir.string(), "Project.txt", 'w'));
    geofix::WriteShapefile(f.dir / "towns.shp", SHPT_POINT, {{{{1, 1}}}});
    geofix::WriteShapefile(f.dir / "areas.shp", SHPT_POLYGON, {{Square(0, 0, 2, false)}});
    tarvo::test::WriteFile(f.dir / "mixed.geojson", R"({"type":"Feature","properties":{},
        "geometry":{"type":"Point","coordinates":[1,2]}})");
    Geo2DData record;
    record.ProjectionMode = 1;
    record.ShapeLayerData = {MapFixture::Layer(f.dir / "towns.shp"), MapFixture::Layer(f.dir / "areas.shp"),
                             MapFixture::Layer(f.dir / "mixed.geojson")};
    f.Write(record);
    f.Init();
    // The texts are taken before the logs are closed.
    const std::string global = LogManager::Global.GetLogString();
    const std::string project = LogManager::Project.GetLogString();
    LogManager::Global.Close();
    LogManager::Project.Close();
    // The point file keeps its layer with an empty model and, like other layers without geometry,
    // leaves no cache.
    EXPECT_TRUE(f.map->Models[0].Shapes.empty());
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Map1_S00.geo"));
    for (const std::string* log : {&global, &project}) {
        EXPECT_NE(log->find("[WARNING] Shape files with point data cannot be loaded yet."), std::string::npos);
        EXPECT_NE(log->find("Shapefile load and triangulation: "), std::string::npos);
        EXPECT_NE(log->find("[WARNING] This GeoJSON file contains point data which are ignored."),
                  std::string::npos);
    }
    EXPECT_NE(project.find("Global X min/max (Mercator):      "), std::string::npos);
    // The overall range is reported to the project log alone, while the loaders' warnings above
    // appear in both.
    EXPECT_EQ(global.find("Global X min/max"), std::string::npos);
    EXPECT_NE(global.find("*** WRITE Geo File processing stats ***"), std::string::npos);
    // The GeoJSON layer of points only is an empty layer: both ranges open wide.
    EXPECT_EQ(f.map->GlobalMin[0], -FLT_MAX);
    EXPECT_EQ(f.map->GlobalMax[1], FLT_MAX);
}

TEST(MapLayout, AMissingChartFileGivesOneEmptyRecord)
{
    MapFixture f("map_missing");
    // No chart file was written for this fixture, so Init has nothing to read.
    f.Init();
    ASSERT_EQ(f.map->GeoData.size(), 1u);
    EXPECT_TRUE(f.map->GeoData.front().ShapeLayerData.empty());
    EXPECT_TRUE(f.map->GeoData.front().CoordLayerData.empty());
    EXPECT_TRUE(f.map->Models.empty());
    EXPECT_TRUE(f.map->AttrLookups.empty());
    EXPECT_TRUE(f.map->Initialized);
    // Init saved the chart at once.
    EXPECT_TRUE(std::filesystem::exists(f.map->ChartFile));

    // A map without a configuration loads nothing.
    CLO_Geo2D bare(nullptr, 0);
    bare.Init();
    EXPECT_FALSE(bare.Initialized);
    EXPECT_TRUE(bare.GeoData.empty());
}

TEST(MapLayout, CoordinateLayerStreamsKeepWhatTheyLack)
{
    Geo2DCoordLayerData sent;
    sent.Name = "Cities";
    sent.Color = "=S!C1:C9";
    sent.Visible = false;
    sent.Attributes.Radius = 10.0f;
    const ByteStream full = sent.ToByteStream();
    // Each round leaves one record out of the stream. That field must keep the receiver's value,
    // while the other is taken from the sender.
    for (const char* dropped : {"Attributes", "Color"}) {
        SCOPED_TRACE(dropped);
        ByteStream partial;
        for (uint64_t i = 0; i < full.GetRecordCount(); ++i)
            if (full.GetRecordKey(i) != dropped)
                partial.CopyEntry(full, full.GetRecordKey(i));
        Geo2DCoordLayerData got;
        // This text and the radius 77 differ from what was sent, so a kept value cannot be
        // mistaken for a received one.
        got.Color = "=T!A1";
        got.Attributes.Radius = 77.0f;
        got.FromByteStream(partial);
        EXPECT_EQ(got.Name, "Cities");
        EXPECT_FALSE(got.Visible);
        EXPECT_EQ(got.Color, std::string(dropped) == "Color" ? "=T!A1" : sent.Color);
        EXPECT_EQ(got.Attributes.Radius, std::string(dropped) == "Attributes" ? 77.0f : 10.0f);
    }
    Geo2DCoordLayerData back;
    back.FromByteStream(Geo2DCoordLayerData().ToByteStream());
    EXPECT_EQ(back, Geo2DCoordLayerData());
}

// Jobs still queued when their map goes away never run on it.
TEST(MapLayout, AMapOutlivesNoneOfItsJobs)
{
    // With a pool the map queues its work instead of running it at once, which is what makes the
    // race with its end possible.
    tarvo::test::PoolScope pool(1);
    const auto dir = tarvo::test::ScratchDir("map_jobs");
    geofix::WriteShapefile(dir / "areas.shp", SHPT_POLYGON, {{Square(0, 0, 2, false)}}, {"NAME"}, {{"x"}});
    for (int round = 0; round < 20; ++round) {
        Blocks::ChartSConfig config;
        config.Name = "Map1";
        auto map = std::make_unique<CLO_Geo2D>(&config, -1);
        map->ChartFolder = dir.string();
        map->ChartFile = (dir / "Map1.chart").string();
        map->InitShapeLayerList();
        map->GeoData.front().ShapeLayerData[0].FilePath = (dir / "areas.shp").string();
        // Several jobs per map on one worker make it likely that some are still waiting when the
        // map is destroyed; the twenty rounds vary the moment.
        for (int i = 0; i < 5; ++i) {
            map->UpdateFeatureIDs(0, {"NAME"});
            map->WriteToChartFile();
        }
        map.reset();
    }
    // A last job after all the others shows the queue drained.
    auto done = pool.Pool().PushOrderedJob([] { return 1; });
    // Waiting here also keeps the test from ending while earlier jobs could still touch a
    // destroyed map.
    EXPECT_EQ(done.get(), 1);
}


// ---- Layers read on a worker ----

// A ring of 2 * points vertices, every other one pulled in by depth (so the
// outline is concave throughout, and a shallow one simplifies well), named
// "Star", and a square named "Box".
std::string StarGeoJson(int points, double depth = 0.01)
{
    std::string ring;
    // Runs one step past the last corner: i = 2 * points wraps to angle 0 with an even radius, so
    // the ring ends on the text it began with, as GeoJSON requires. 1000 points give 2000 corners
    // and 2001 positions.
    for (int i = 0; i <= 2 * points; ++i) {
        const double angle = 3.141592653589793 * (i % (2 * points)) / points;
        const double radius = i % 2 == 0 ? 10.0 : 10.0 - depth;
        // Centred on 20, 20 with radius 10, the star stays above 10 on both axes and clear of the
        // box, which ends at 3.
        ring += (i ? "," : "") + std::string("[") + std::to_string(20.0 + radius * std::cos(angle)) + "," +
                std::to_string(20.0 + radius * std::sin(angle)) + "]";
    }
    return R"({"type":"FeatureCollection","features":[)"
           R"({"type":"Feature","properties":{"name":"Star"},"geometry":{"type":"Polygon","coordinates":[[)" +
           ring +
           R"(]]}},{"type":"Feature","properties":{"name":"Box"},"geometry":{"type":"Polygon","coordinates":)"
           R"([[[0,0],[3,0],[3,3],[0,3],[0,0]]]}}]})";
}

// The one worker of pool held until release, so a test sees a job queued
// behind it before it runs.
struct WorkerGate {
    explicit WorkerGate(ch_ThreadPool& pool)
    {
        (void)pool.PushJob([opened = open.get_future().share()] { opened.wait(); });
    }
    // Also runs when a failed ASSERT leaves the test early. Without it the worker would wait for
    // good and the pool could not finish; a gate must therefore be declared after its pool.
    ~WorkerGate() { Release(); }
    void Release()
    {
        // A promise can be set once and throws the second time, so the flag lets a test release
        // early and the destructor follow.
        if (!released)
            open.set_value();
        released = true;
    }
    std::promise<void> open;
    bool released = false;
};

// Every job queued on the one worker so far has run, and the main-thread
// jobs they queued too.
void DrainWorker(tarvo::test::PoolScope& pool)
{
    // With one worker, this job's turn comes after those queued before it.
    auto last = pool.Pool().PushJob([] { return 1; });
    // The wait is bounded, so a stuck worker fails the test instead of hanging it.
    ASSERT_EQ(last.wait_for(tarvo::test::kHangBound), std::future_status::ready);
    pool.Pool().ExecMainQueue();
}

void ExpectSameShapes(const std::vector<AppCore::Geo2DShapeGeometry>& got,
                      const std::vector<AppCore::Geo2DShapeGeometry>& want)
{
    // Stops on a difference in count, as the loop indexes both lists by the size of one.
    ASSERT_EQ(got.size(), want.size());
    for (size_t s = 0; s < got.size(); ++s) {
        SCOPED_TRACE("shape " + std::to_string(s));
        EXPECT_EQ(got[s].Type, want[s].Type);
        EXPECT_EQ(got[s].Verts, want[s].Verts);
        EXPECT_EQ(got[s].Inds, want[s].Inds);
        EXPECT_EQ(got[s].LineLens, want[s].LineLens);
        EXPECT_EQ(got[s].DetailInds, want[s].DetailInds);
        EXPECT_EQ(got[s].DetailLineLens, want[s].DetailLineLens);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[s].Bounds[k], want[s].Bounds[k]);
    }
}

// A star of 2,000 corners is enough for levels of detail, which the hand-over
// must carry too; the benchmarks load layers of up to a million vertices.
TEST(MapLayerLoading, ALayerIsReadOnAWorkerAndHandedOverAsTheCallingThreadReadsIt)
{
    const std::string text = StarGeoJson(1000);
    Geo2DData record;
    record.ProjectionMode = 0;

    // Read on the calling thread: no pool.
    MapFixture here("map_load_here");
    tarvo::test::WriteFile(here.dir / "star.geojson", text);
    record.ShapeLayerData = {MapFixture::Layer(here.dir / "star.geojson", 1)};
    here.Write(record);
    here.Init();
    const AppCore::Geo2DModel& want = here.map->Models.at(0);
    ASSERT_EQ(want.Shapes.size(), 2u);
    // Makes sure the star is detailed enough to get levels; with none, the comparison of levels
    // further down would pass on empty lists.
    ASSERT_FALSE(want.DetailTolerances.empty());
    EXPECT_FALSE(here.map->LayerLoading(0));

    MapFixture there("map_load_worker");
    tarvo::test::WriteFile(there.dir / "star.geojson", text);
    record.ShapeLayerData = {MapFixture::Layer(there.dir / "star.geojson", 1)};
    there.Write(record);
    // Created after the first map has loaded, so that one was read on the calling thread and
    // serves as the reference.
    tarvo::test::PoolScope pool(1);
    WorkerGate gate(pool.Pool());
    // Init returns with the worker held: the read is not on this thread.
    there.Init();
    CLO_Geo2D& map = *there.map;
    EXPECT_TRUE(map.LayerLoading(0));
    EXPECT_TRUE(map.AnyLayerLoading());
    EXPECT_TRUE(map.Models.at(0).Shapes.empty());
    // Frames go on meanwhile, without the layer.
    pool.Pool().ExecMainQueue();
    EXPECT_TRUE(map.Models.at(0).Shapes.empty());
    EXPECT_FALSE(std::filesystem::exists(there.dir / "Map1_S00.geo"));
    // Removes the marks Init made, so the mark checked after the hand-over must come from it.
    map.ClearDataDirty();

    gate.Release();
    // The result is handed over by a job on the main queue, so the poll has to run that queue
    // between looks or loading would not end.
    ASSERT_TRUE(tarvo::test::PollUntil([&] { return !map.LayerLoading(0); }, [&] { pool.Pool().ExecMainQueue(); }));
    const AppCore::Geo2DModel& got = map.Models.at(0);
    ExpectSameShapes(got.Shapes, want.Shapes);
    EXPECT_EQ(got.DetailTolerances, want.DetailTolerances);
    EXPECT_EQ(got.DetailKey, want.DetailKey);
    EXPECT_EQ(got.SourceKind, want.SourceKind);
    EXPECT_EQ(got.Visible, want.Visible);
    EXPECT_EQ(got.AuxData, want.AuxData);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(map.GlobalMin[k], here.map->GlobalMin[k]);
        EXPECT_EQ(map.GlobalMax[k], here.map->GlobalMax[k]);
    }
    const auto& gotLayer = map.GeoData.front().ShapeLayerData[0];
    const auto& wantLayer = here.map->GeoData.front().ShapeLayerData[0];
    EXPECT_EQ(gotLayer.FeatureIDs, (std::vector<std::string>{"<None>", "name"}));
    EXPECT_EQ(gotLayer.FeatureIDs, wantLayer.FeatureIDs);
    // Index 1 is "name", so the keys are the two features' names in file order.
    EXPECT_EQ(gotLayer.AttrLookup, (std::vector<std::string>{"Star", "Box"}));
    EXPECT_EQ(gotLayer.AttrLookup, wantLayer.AttrLookup);
    // Handed over, the layer goes up again and its cache is written.
    EXPECT_EQ(map.GetDirtyShapes(), (std::vector<int>{0}));
    GeoCache gotCache, wantCache;
    ASSERT_TRUE(GeoReadCache((there.dir / "Map1_S00.geo").string(), gotCache));
    ASSERT_TRUE(GeoReadCache((here.dir / "Map1_S00.geo").string(), wantCache));
    EXPECT_EQ(gotCache.Attrs, wantCache.Attrs);
    EXPECT_EQ(gotCache.ALook, wantCache.ALook);
    ASSERT_EQ(gotCache.Shapes.size(), wantCache.Shapes.size());
    for (size_t s = 0; s < gotCache.Shapes.size(); ++s)
        EXPECT_EQ(gotCache.Shapes[s].Inds, wantCache.Shapes[s].Inds);
}

// A read still running when its layer is removed, loaded from elsewhere or
// its map closed hands nothing over.
TEST(MapLayerLoading, AReadWhoseLayerIsGoneOrLoadedAgainHandsNothingOver)
{
    enum class Then { RemoveLayer, LoadFromCache, CloseMap };
    for (Then then : {Then::RemoveLayer, Then::LoadFromCache, Then::CloseMap}) {
        SCOPED_TRACE(static_cast<int>(then));
        MapFixture f("map_load_gone");
        tarvo::test::WriteFile(f.dir / "star.geojson", StarGeoJson(50));
        tarvo::test::WriteFile(f.dir / "box.geojson", kGeoJson);
        Geo2DData record;
        record.ProjectionMode = 0;
        // The box file is read first, on this thread, and leaves its cache.
        record.ShapeLayerData = {MapFixture::Layer(f.dir / "box.geojson")};
        f.Write(record);
        // Runs before the pool exists, so the box is loaded and its cache written by the time this
        // returns.
        f.Init();
        ASSERT_EQ(f.map->Models.at(0).Shapes.size(), 2u);
        // Both files hold two shapes, so the count cannot tell them apart; the vertices of the
        // first shape can.
        const size_t boxVerts = f.map->Models.at(0).Shapes[0].Verts.size();
        const auto boxTime = std::filesystem::last_write_time(f.dir / "Map1_S00.geo");

        tarvo::test::PoolScope pool(1);
        WorkerGate gate(pool.Pool());
        CLO_Geo2D& map = *f.map;
        map.GeoData.front().ShapeLayerData[0].FilePath = (f.dir / "star.geojson").string();
        // True means that the read was accepted: with the worker held, the layer is still loading
        // on the next line.
        ASSERT_TRUE(map.LoadLayerFile(0, true));
        ASSERT_TRUE(map.LayerLoading(0));
        if (then == Then::RemoveLayer) {
            // Removing the layer drops its pending read at once, before the worker has got to it.
            ASSERT_TRUE(map.ChangeShapeLayerList(0, 1));
            EXPECT_FALSE(map.AnyLayerLoading());
        } else if (then == Then::LoadFromCache) {
            map.GeoData.front().ShapeLayerData[0].FilePath = (f.dir / "box.geojson").string();
            // Without force the box's cache matches the path and is taken on this thread, although
            // the worker is held. That replaces the pending read of the star.
            ASSERT_TRUE(map.LoadLayerFile(0, false));
            EXPECT_FALSE(map.LayerLoading(0));
        } else {
            // From here the reference map dangles, so the checks for this case use the files
            // alone.
            f.map.reset();
        }
        gate.Release();
        DrainWorker(pool);
        pool.Pool().ExecMainQueue();

        if (then == Then::RemoveLayer) {
            EXPECT_TRUE(map.Models.empty());
            // The box's cache went with its layer, and the late read must not put one of the star
            // in its place.
            EXPECT_FALSE(std::filesystem::exists(f.dir / "Map1_S00.geo"));
        } else if (then == Then::LoadFromCache) {
            ASSERT_EQ(map.Models.at(0).Shapes.size(), 2u);
            EXPECT_EQ(map.Models.at(0).Shapes[0].Verts.size(), boxVerts);
            GeoCache cache;
            ASSERT_TRUE(GeoReadCache((f.dir / "Map1_S00.geo").string(), cache));
            EXPECT_EQ(cache.File, (f.dir / "box.geojson").string());
            // An unchanged time shows that the star's read did not write the cache, not even
            // briefly before it was corrected.
            EXPECT_EQ(std::filesystem::last_write_time(f.dir / "Map1_S00.geo"), boxTime);
        } else {
            GeoCache cache;
            ASSERT_TRUE(GeoReadCache((f.dir / "Map1_S00.geo").string(), cache));
            EXPECT_EQ(cache.File, (f.dir / "box.geojson").string());
        }
    }
}

TEST(MapLayerLoading, LevelsOfDetailAreBuiltOnAWorkerForTheGeometryThatAskedForThem)
{
    MapFixture f("map_levels_worker");
    tarvo::test::WriteFile(f.dir / "star.geojson", StarGeoJson(1000));
    Geo2DData record;
    record.ProjectionMode = 0;
    record.ShapeLayerData = {MapFixture::Layer(f.dir / "star.geojson")};
    f.Write(record);
    f.Init();
    CLO_Geo2D& map = *f.map;
    AppCore::Geo2DModel& model = map.Models.at(0);
    ASSERT_FALSE(model.DetailTolerances.empty());
    // A copy built on this thread with its key cleared: the reference that the worker's levels
    // have to equal.
    AppCore::Geo2DModel want = model;
    want.DetailKey = 0;
    GeoBuildDetailLevels(want);

    // Levels of another geometry are dropped at once, and the new ones come
    // from the worker.
    auto forgetLevels = [&] {
        // A key that is not this geometry's and one leftover tolerance make the model look as if
        // it held levels of other shapes.
        model.DetailKey = 12345;
        model.DetailTolerances = {1.0f};
    };
    tarvo::test::PoolScope pool(1);
    {
        forgetLevels();
        WorkerGate gate(pool.Pool());
        // Cleared here so that the mark found after the gate opens belongs to the new levels.
        map.ClearDataDirty();
        map.PrepareDetailLevels(0);
        EXPECT_TRUE(map.DetailLevelsPending(0));
        EXPECT_TRUE(model.DetailTolerances.empty());
        // The old levels' indices go from the shapes at once, so nothing draws them with geometry
        // they were not built for.
        for (const auto& shape : model.Shapes)
            EXPECT_TRUE(shape.DetailInds.empty());
        gate.Release();
        DrainWorker(pool);
    }
    EXPECT_FALSE(map.DetailLevelsPending(0));
    EXPECT_EQ(model.DetailTolerances, want.DetailTolerances);
    EXPECT_EQ(model.DetailKey, want.DetailKey);
    ExpectSameShapes(model.Shapes, want.Shapes);
    // Taking the new levels marks the layer, since its index data has to be uploaded again.
    EXPECT_EQ(map.GetDirtyShapes(), (std::vector<int>{0}));

    // The geometry moves while its levels are built: they are not taken.
    {
        forgetLevels();
        WorkerGate gate(pool.Pool());
        map.ClearDataDirty();
        map.PrepareDetailLevels(0);
        // Changed after the job was queued and before it runs. The finished levels then no longer
        // belong to the model's vertices and are discarded.
        model.Shapes[0].Verts[0].x += 0.5f;
        gate.Release();
        DrainWorker(pool);
    }
    EXPECT_FALSE(map.DetailLevelsPending(0));
    EXPECT_TRUE(model.DetailTolerances.empty());
    // Nothing was taken over, so there is nothing to upload and no mark.
    EXPECT_FALSE(map.IsDataDirty());
}

} // namespace

namespace {

// Every layer file the map cannot draw says so in the status bar, naming the
// file and why; a layer that loads is not reported.
TEST(MapLayout, LayerFilesThatCannotBeDrawnSayWhyInTheStatusBar)
{
    // Declared before the map's fixture, so it is still there when the map is destroyed.
    tarvo::test::UiHarness ui;
    MapFixture f("map_notices");
    tarvo::test::WriteFile(f.dir / "empty.geojson", R"({"type":"FeatureCollection","features":[]})");
    // The first 40 characters end just after the opening bracket of the features list, so the text
    // breaks off before any feature.
    tarvo::test::WriteFile(f.dir / "cut.geojson", std::string(kGeoJson).substr(0, 40));
    tarvo::test::WriteFile(f.dir / "lonely.shp", "not a shapefile at all");
    tarvo::test::WriteFile(f.dir / "places.kml", "<kml/>");
    // 1e300 is a valid double but far beyond the largest float, about 3.4e38. The polygon keeps
    // its other corners, and one position is reported.
    tarvo::test::WriteFile(f.dir / "far.geojson", R"({"type":"Feature","properties":{},
        "geometry":{"type":"Polygon","coordinates":[[[0,0],[4,0],[1e300,2],[4,4],[0,0]]]}})");
    tarvo::test::WriteFile(f.dir / "roads.geojson", kGeoJson);
    // The position 1e300 occurs in the point and in the line, yet the notice counts 1: the point
    // is not drawn at all, so its position is not among those left out.
    tarvo::test::WriteFile(f.dir / "stops.geojson", R"({"type":"FeatureCollection","features":[
        {"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1e300,2]}},
        {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[1e300,1],[2,2]]}}]})");
    geofix::WriteShapefile(f.dir / "towns.shp", SHPT_POINT, {{{{1, 1}}}});
    Geo2DData record;
    record.ProjectionMode = 1;
    record.ShapeLayerData = {MapFixture::Layer(f.dir / "roads.geojson")};
    f.Write(record);
    f.Init();
    struct Case {
        std::string file;
        std::string text; // what the status bar shows; "" for the untouched "Ready"
    };
    const std::string missing = (f.dir / "gone.geojson").string();
    const std::vector<Case> cases = {
        {"empty.geojson", "Could not read map layer file empty.geojson: no GeoJSON features in it"},
        {"cut.geojson", "Could not read map layer file cut.geojson: no GeoJSON features in it"},
        {"lonely.shp", "Could not read map layer file lonely.shp: not a shapefile with its \".shx\""},
        {"gone.geojson", "Map layer file not found: " + missing},
        {"places.kml", "Not a map layer file (.shp, .geojson, .json or .geo): places.kml"},
        {"towns.shp", "Shape files with point data cannot be loaded yet: towns.shp"},
        {"far.geojson", "1 positions of far.geojson lie outside the map and are left out"},
        {"stops.geojson",
         "The points of stops.geojson are not drawn; 1 positions of stops.geojson lie outside the map and are left out"},
        {"roads.geojson", ""},
    };
    // Checked before front() below, which must not be called on an empty list.
    ASSERT_EQ(f.map->GeoData.front().ShapeLayerData.size(), 1u);
    auto& layer = f.map->GeoData.front().ShapeLayerData.front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without the reset, the notice of the case before would remain and the layer that loads
        // would not show "Ready".
        UILib::UIResetStatusMessage();
        layer.FilePath = (f.dir / c.file).string();
        // Forced, so the source itself is read and no cache of an earlier case can answer for it.
        f.map->LoadLayerFile(0, true);
        // There is no pool, so the read has ended here and the status text is final.
        ASSERT_FALSE(f.map->LayerLoading(0));
        EXPECT_EQ(UILib::UIGetStatusMessage().text, c.text.empty() ? "Ready" : c.text);
    }
}

} // namespace
