// The map layout: map ids, dirty marks, loading layers by extension through
// their caches, feature IDs, attribute lookups and the ".attr" file.
#include "charts/geo/CLO_Geo2D.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>

#include "charts/geo/GeoFixtures.h"
#include "charts/records/SheetChart.h"
#include "core/LogManager.h"
#include "data/ByteStream.h"
#include "sheets/SConfig.h"
#include "support/TestEnv.h"
#include "support/TestPool.h"

namespace {

using geofix::Square;

TEST(MapLayout, MapIdsWrapAndAFreshMapIsDirty)
{
    const int saved = CLO_Geo2D::UniqueID;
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
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(map->ChartFile, ChartBase(), records, Geo2DFormat()));
    }
    void Init()
    {
        tarvo::test::DebugTraceCapture traces;
        map->Init();
        output = traces.Text();
    }
    static Geo2DShapeLayerData Layer(const std::filesystem::path& path, int feature = -1)
    {
        Geo2DShapeLayerData layer;
        layer.FilePath = path.string();
        layer.FeatureListSelectedIndex = feature;
        return layer;
    }
    std::filesystem::path dir;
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
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Map1_S03.geo"));
    EXPECT_EQ(map.GlobalMin[0], 0.0);
    EXPECT_EQ(map.GlobalMax[0], 6.0);

    // The sources are gone: a second Init is served from the caches.
    // (shapelib names the files it writes in lower case)
    std::filesystem::remove(f.dir / "areas.shp");
    std::filesystem::remove(f.dir / "areas.shx");
    std::filesystem::remove(f.dir / "roads.GeoJSON");
    const auto cacheTime = std::filesystem::last_write_time(f.dir / "Map1_S00.geo");
    f.Init();
    EXPECT_NE(f.output.find("Got to CLO_Geo2D::Reset for Pane 0"), std::string::npos);
    EXPECT_EQ(map.Models[0].Shapes.size(), 2u);
    EXPECT_EQ(map.Models[0].SourceKind, 0);
    EXPECT_EQ(map.Models[1].SourceKind, 1);
    EXPECT_NEAR(geofix::TriangleArea(map.Models[0].Shapes[0]), 4.0, 1e-5);
    EXPECT_EQ(std::filesystem::last_write_time(f.dir / "Map1_S00.geo"), cacheTime);
    // Forced, the layer reads its own (missing) file and keeps its model.
    EXPECT_FALSE(map.LoadLayerFile(0, true));
    EXPECT_TRUE(map.LoadLayerFile(2, true));

    // A cache of a path that differs only in case is stale.
    map.GeoData.front().ShapeLayerData[0].FilePath = (f.dir / "areas.shp").string();
    EXPECT_FALSE(map.ReadGeoFile(0, false));
}

TEST(MapLayout, CacheNamesAndGeoSources)
{
    MapFixture f("map_geo_source");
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
    ASSERT_EQ(f.map->Models[0].Shapes[1].Verts[0].z, 1.0f);
    std::filesystem::copy_file(f.dir / "Map1_S00.geo", f.dir / "shared.geo");

    // The new layer's cache place holds another source's geometry; the
    // ".geo" source replaces it.
    MapFixture g("map_geo_source2");
    geofix::WriteShapefile(g.dir / "other.shp", SHPT_POLYGON, {{Square(0, 0, 9, false)}});
    record.ShapeLayerData = {MapFixture::Layer(g.dir / "other.shp")};
    g.Write(record);
    g.Init();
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
    EXPECT_EQ(layer.FeatureIDs, (std::vector<std::string>{"<None>", "NAME"}));
    ByteStream cache(true);
    ASSERT_TRUE(cache.Read((g.dir / "Map1_S00.geo").string()));
    std::string file;
    ASSERT_TRUE(cache.GetString("File", file));
    EXPECT_EQ(file, (f.dir / "shared.geo").string());
}

TEST(MapLayout, FeatureIdsAndTheirTables)
{
    CLO_Geo2D map(nullptr, -1);
    EXPECT_EQ(map.InsertFeatureID("7"), 0);
    EXPECT_EQ(map.InsertFeatureID("007"), 1);
    EXPECT_EQ(map.InsertFeatureID("12a"), 2);
    EXPECT_EQ(map.InsertFeatureID("7"), 0);
    EXPECT_EQ(map.GetFeatureID("7"), 0);
    EXPECT_EQ(map.GetFeatureID("0007"), 1); // the later of 7 and 007
    EXPECT_EQ(map.GetFeatureID("12a"), 2);
    EXPECT_EQ(map.GetFeatureID("012a"), -1);
    EXPECT_EQ(map.GetFeatureID(""), -1);
    EXPECT_EQ(map.InsertFeatureID(""), -1);
    EXPECT_EQ(map.Features.FeatureIDMap.size(), 3u);
    uint32_t code = 0;
    EXPECT_FALSE(GeoFeatureTable::ReadsAsCode("4294967296", code));
    EXPECT_TRUE(GeoFeatureTable::ReadsAsCode("4294967295", code));
    EXPECT_FALSE(GeoFeatureTable::ReadsAsCode("-1", code));
    EXPECT_FALSE(GeoFeatureTable::ReadsAsCode(" 1", code));
    map.SetFeatureID("99", 5);
    EXPECT_EQ(map.GetFeatureID("099"), 5);
    map.ClearFeatures();
    EXPECT_EQ(map.GetFeatureID("7"), -1);

    map.InitShapeLayerList();
    map.InitShapeLayerList();
    ASSERT_EQ(map.GeoData.front().ShapeLayerData.size(), 1u);
    EXPECT_EQ(map.Models.size(), 1u);
    EXPECT_EQ(map.AttrLookups.size(), 1u);
    EXPECT_TRUE(map.LookupDirty);
    map.UpdateFeatureIDs(0, {"NAME", "ISO"});
    EXPECT_EQ(map.GeoData.front().ShapeLayerData[0].FeatureIDs, (std::vector<std::string>{"<None>", "NAME", "ISO"}));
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
    EXPECT_EQ(map.AttrLookups[0][1], (std::vector<std::string>{"", "y", "007"}));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "Map1.attr"));
    EXPECT_FALSE(map.LookupDirty);

    ASSERT_TRUE(map.ChangeFeatureID(0, 1));
    EXPECT_EQ(map.Models[0].Shapes[0].Verts[0].z, 0.0f);
    EXPECT_EQ(map.Models[0].Shapes[1].Verts[0].z, 1.0f);
    EXPECT_EQ(map.Models[0].Shapes[2].Verts[0].z, 0.0f);
    EXPECT_EQ(map.GeoData.front().ShapeLayerData[0].AttrLookup, (std::vector<std::string>{"x", "y"}));
    GeoCache cache;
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
    EXPECT_FALSE(map.ChangeFeatureID(0, 3));
    EXPECT_FALSE(map.ChangeFeatureID(1, 0));

    // Keyed by ISO, the cached geometry comes back with the keys.
    ASSERT_TRUE(map.ChangeFeatureID(0, 2));
    map.SaveChart(true);
    f.Init();
    EXPECT_EQ(map.Models[0].Shapes[1].Verts[0].z, 1.0f);
    EXPECT_EQ(map.Models[0].Shapes[2].Verts[0].z, -1.0f);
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

TEST(MapLayout, AttrFilesThatDisagreeAreIgnored)
{
    const auto dir = tarvo::test::ScratchDir("map_attr");
    const std::string path = (dir / "m.attr").string();
    ByteStream lying;
    lying.AddInt32Vector("LIndex", {0, 0, 1, 1, 3});
    lying.AddInt32Vector("GIndex", {0, 1, 0, 1, 0});
    lying.AddStringVector2D("Codes", {{"a"}, {"b"}, {"c"}, {"d"}});
    ASSERT_TRUE(lying.Save(path));
    std::vector<GeoAttrLookup> lookups(2);
    EXPECT_FALSE(GeoReadAttrFile(path, lookups));
    EXPECT_TRUE(lookups[0].empty());

    ByteStream good;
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
    const std::string global = LogManager::Global.GetLogString();
    const std::string project = LogManager::Project.GetLogString();
    LogManager::Global.Close();
    LogManager::Project.Close();
    EXPECT_TRUE(f.map->Models[0].Shapes.empty());
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Map1_S00.geo"));
    for (const std::string* log : {&global, &project}) {
        EXPECT_NE(log->find("[WARNING] Shape files with point data cannot be loaded yet."), std::string::npos);
        EXPECT_NE(log->find("Shapefile load and triangulation: "), std::string::npos);
        EXPECT_NE(log->find("[WARNING] This GeoJSON file contains point data which are ignored."),
                  std::string::npos);
    }
    EXPECT_NE(project.find("Global X min/max (Mercator):      "), std::string::npos);
    EXPECT_EQ(global.find("Global X min/max"), std::string::npos);
    EXPECT_NE(global.find("*** WRITE Geo File processing stats ***"), std::string::npos);
    // The GeoJSON layer of points only is an empty layer: both ranges open wide.
    EXPECT_EQ(f.map->GlobalMin[0], -FLT_MAX);
    EXPECT_EQ(f.map->GlobalMax[1], FLT_MAX);
}

TEST(MapLayout, AMissingChartFileGivesOneEmptyRecord)
{
    MapFixture f("map_missing");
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
    for (const char* dropped : {"Attributes", "Color"}) {
        SCOPED_TRACE(dropped);
        ByteStream partial;
        for (uint64_t i = 0; i < full.GetRecordCount(); ++i)
            if (full.GetRecordKey(i) != dropped)
                partial.CopyEntry(full, full.GetRecordKey(i));
        Geo2DCoordLayerData got;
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
        for (int i = 0; i < 5; ++i) {
            map->UpdateFeatureIDs(0, {"NAME"});
            map->WriteToChartFile();
        }
        map.reset();
    }
    // A last job after all the others shows the queue drained.
    auto done = pool.Pool().PushOrderedJob([] { return 1; });
    EXPECT_EQ(done.get(), 1);
}

} // namespace
