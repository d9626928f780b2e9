// Shape-layer list edits that move records, models, lookups and caches
// together; shape layers and camera views carried from one projection to
// another; the page messages that drive both.
#include "charts/geo/CLO_Geo2D.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/values/ByteStream.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"

namespace {

// One shape of a single vertex row, with its bounds.
AppCore::Geo2DModel OneShapeModel(std::vector<glm::vec2> points)
{
    // Bounds run min x, min y, max x, max y.
    AppCore::Geo2DModel model;
    GeoResetModel(model, 1, 1, true);
    AppCore::Geo2DShapeGeometry& shape = model.Shapes.emplace_back();
    shape.Type = 1;
    // The box starts inverted, so the first point sets both ends; an initial zero would pull the
    // origin into every box.
    shape.Bounds[0] = shape.Bounds[1] = FLT_MAX;
    shape.Bounds[2] = shape.Bounds[3] = -FLT_MAX;
    for (const glm::vec2& p : points) {
        shape.Verts.emplace_back(p.x, p.y, 0.0f);
        GeoWiden(shape.Bounds, p.x, p.y);
    }
    // One entry per polyline, holding its point count, so all the points form a single run.
    shape.LineLens = {static_cast<uint32_t>(points.size())};
    GeoWiden(model.Bounds, shape.Bounds);
    return model;
}

// A map "Map1" whose layers are named by their source paths ("A", "B", ...),
// each with a one-shape model, a lookup and (when cached) a ".geo" cache.
struct LayerMap {
    explicit LayerMap(const std::string& hint, const std::vector<std::string>& names = {"A", "B", "C"},
                      bool cached = true)
        : dir(tarvo::test::ScratchDir(hint))
    {
        // The map gets a pointer to this config, so the config has to be filled in first and
        // outlive the map.
        config.Name = "Map1";
        config.Type = "Geo2D";
        map = std::make_unique<CLO_Geo2D>(&config, 0);
        map->SheetName = "Map1";
        map->ChartFolder = dir.string();
        map->GeoData.emplace_back();
        for (const std::string& name : names)
            Add(name, cached);
    }
    void Add(const std::string& name, bool cached)
    {
        // The index is taken before the push, so it is right only while records, models and
        // lookups have equal lengths. The cache is written under the same number.
        const int i = static_cast<int>(map->Models.size());
        Geo2DShapeLayerData& layer = map->GeoData.front().ShapeLayerData.emplace_back();
        layer.FilePath = name;
        // Layer i spans x from i to i + 1 and y from i to i + 2, so each layer can be told by its
        // box: B is (1, 1)-(2, 3) and C is (2, 2)-(3, 4). The range checks below rest on these
        // numbers.
        map->Models.push_back(OneShapeModel({{float(i), float(i)}, {float(i) + 1, float(i) + 2}}));
        GeoAttrLookup lookup;
        // Row 0 holds the layer's own name, which lets LookupNames show where each lookup went.
        lookup[0] = {name};
        map->AttrLookups.push_back(lookup);
        if (cached) {
            // ASSERT_TRUE returns from the enclosing void function, so a failed write ends this
            // Add and not the test that called it.
            ASSERT_TRUE(GeoWriteCache(Cache(i), map->Models.back(), name, "Map1", i, {}, ""));
        }
    }
    std::string Cache(int i) const { return map->GeoSavePath("Map1", i); }
    // The cached source path and "ShapeI"; "-" for no cache.
    std::string CacheOf(int i) const
    {
        ByteStream stream(true);
        if (!std::filesystem::exists(Cache(i)) || !stream.Read(Cache(i)))
            return "-";
        std::string file;
        // Starts at -1, which is no layer's index.
        int32_t index = -1;
        stream.GetString("File", file);
        stream.GetInt32("ShapeI", index);
        // "B2" means source B stored with ShapeI 2. The file's place and the index inside it are
        // thus checked together: a cache renamed from 1 to 2 without a new ShapeI would read "B1".
        return file + std::to_string(index);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Geo2DShapeLayerData& layer : map->GeoData.front().ShapeLayerData)
            names.push_back(layer.FilePath.empty() ? "new" : layer.FilePath);
        return names;
    }
    std::vector<std::string> LookupNames() const
    {
        std::vector<std::string> names;
        for (const GeoAttrLookup& lookup : map->AttrLookups)
            names.push_back(lookup.empty() ? "new" : lookup.at(0).front());
        return names;
    }
    std::filesystem::path dir;
    Blocks::ChartSConfig config;
    // Declared after config, so it is destroyed first and the pointer it was given stays valid for
    // its whole life.
    std::unique_ptr<CLO_Geo2D> map;
};

using LayerNames = std::vector<std::string>;

TEST(MapLayerList, InsertAndDeleteRenumberTheCachesWithTheLayers)
{
    {
        LayerMap m("map_list_insert");
        // The arguments are index and operation: 0 inserts an empty layer at the index, 1 deletes
        // the layer there, 2 swaps it with the one before and 3 with the one after.
        ASSERT_TRUE(m.map->ChangeShapeLayerList(1, 0));
        EXPECT_EQ(m.Names(), (LayerNames{"A", "new", "B", "C"}));
        EXPECT_EQ(m.LookupNames(), (LayerNames{"A", "new", "B", "C"}));
        ASSERT_EQ(m.map->Models.size(), 4u);
        EXPECT_TRUE(m.map->Models[1].Shapes.empty());
        EXPECT_TRUE(m.map->Models[1].Visible);
        EXPECT_EQ(m.map->Models[2].Shapes[0].Verts[0].x, 1.0f) << "B's model moved with it";
        EXPECT_EQ(m.map->GeoData[0].ShapeLayerData[1].ShapeColor, 0xD4D4D4u);
        EXPECT_TRUE(m.map->LookupDirty);
        EXPECT_EQ(m.CacheOf(0), "A0");
        EXPECT_EQ(m.CacheOf(1), "-") << "the new layer has no cache";
        // B goes from 1 to 2 and C from 2 to 3. Moving B's file first would overwrite C's, so the
        // caches have to shift starting from the last.
        EXPECT_EQ(m.CacheOf(2), "B2");
        EXPECT_EQ(m.CacheOf(3), "C3");
    }
    {
        LayerMap m("map_list_delete");
        ASSERT_TRUE(m.map->ChangeShapeLayerList(0, 1));
        EXPECT_EQ(m.Names(), (LayerNames{"B", "C"}));
        EXPECT_EQ(m.LookupNames(), (LayerNames{"B", "C"}));
        EXPECT_EQ(m.CacheOf(0), "B0");
        EXPECT_EQ(m.CacheOf(1), "C1");
        // After a delete the last index must be free, or a stale cache would be found by the next
        // layer to take that number.
        EXPECT_EQ(m.CacheOf(2), "-");
    }
}

TEST(MapLayerList, MovesSwapCachesAndImpossibleEditsChangeNothing)
{
    LayerMap m("map_list_move");
    // In order: up from the first place, down from the last, an insert at the index equal to the
    // layer count, a negative index, and an operation that does not exist.
    for (auto [index, operation] : std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {3, 0}, {-1, 1}, {1, 4}}) {
        EXPECT_FALSE(m.map->ChangeShapeLayerList(index, operation)) << index << " " << operation;
        EXPECT_EQ(m.Names(), (LayerNames{"A", "B", "C"}));
    }
    // C moves up from 2, giving A, C, B; the next edit moves A down from 0, giving C, A, B.
    ASSERT_TRUE(m.map->ChangeShapeLayerList(2, 2));
    EXPECT_EQ(m.Names(), (LayerNames{"A", "C", "B"}));
    EXPECT_EQ(m.LookupNames(), (LayerNames{"A", "C", "B"}));
    EXPECT_EQ(m.CacheOf(1), "C1");
    EXPECT_EQ(m.CacheOf(2), "B2");
    ASSERT_TRUE(m.map->ChangeShapeLayerList(0, 3));
    EXPECT_EQ(m.Names(), (LayerNames{"C", "A", "B"}));
    EXPECT_EQ(m.CacheOf(0), "C0");
    EXPECT_EQ(m.CacheOf(1), "A1");

    // Only one of the two has a cache: it ends up under the other index,
    // with one failed rename told when it was the moved layer's, two otherwise.
    std::filesystem::remove(m.Cache(2));
    std::string told;
    {
        tarvo::test::StdoutCapture out;
        ASSERT_TRUE(m.map->ChangeShapeLayerList(1, 3));
        // The text is taken while the capture is still in scope.
        told = out.Text();
    }
    EXPECT_EQ(m.CacheOf(2), "A2");
    EXPECT_EQ(m.CacheOf(1), "-");
    auto count = [](const std::string& text) {
        size_t n = 0;
        // The search resumes one character past each hit, so every message is counted once.
        for (size_t at = text.find("Unable to rename file: "); at != std::string::npos;
             at = text.find("Unable to rename file: ", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(told), 1u) << told;
    {
        tarvo::test::StdoutCapture out;
        // Now B, which has no cache, is the layer moved down from 1, and A's cache comes back from
        // 2 to 1.
        ASSERT_TRUE(m.map->ChangeShapeLayerList(1, 3));
        told = out.Text();
    }
    EXPECT_EQ(count(told), 2u) << told;
    EXPECT_EQ(m.CacheOf(1), "A1");
    EXPECT_EQ(m.CacheOf(2), "-");
}

// A lookup job started for a layer keeps its result with that layer when the
// list is edited before it finishes, and drops it when the layer is gone.
TEST(MapLayerList, ALateLookupFollowsItsLayerOrIsDropped)
{
    LayerMap m("map_list_lookup", {"A", "B", "C"}, false);
    // A key names the layer itself and not its place, so it still finds the layer after the edits
    // below have moved it.
    const uint64_t keyB = m.map->ShapeLayerKey(1);
    const uint64_t keyC = m.map->ShapeLayerKey(2);
    ASSERT_NE(keyB, keyC);
    ASSERT_TRUE(m.map->ChangeShapeLayerList(0, 0)); // new, A, B, C
    ASSERT_TRUE(m.map->ChangeShapeLayerList(3, 1)); // new, A, B
    const std::string missing = (m.dir / "none.geojson").string();
    // Index 1 was B's place when the job started, but A is there now and B is at 2. The key
    // decides: A's lookup must stay as it is.
    m.map->CacheAttributeLookup(1, missing, {"<None>"}, 0, keyB);
    EXPECT_TRUE(m.map->AttrLookups[2].empty()) << "B's result (empty: no attributes asked) lands on B";
    EXPECT_EQ(m.LookupNames(), (LayerNames{"new", "A", "new"}));
    // B gets its lookup back and the flag is lowered, so that a wrong write by the next call would
    // show in both.
    m.map->AttrLookups[2] = {{0, {"B"}}};
    m.map->LookupDirty = false;
    // Index 2 is still a valid place, now B's. Storing by index alone would wipe B's lookup with
    // C's result.
    m.map->CacheAttributeLookup(2, missing, {"<None>"}, 0, keyC);
    EXPECT_EQ(m.LookupNames(), (LayerNames{"new", "A", "B"})) << "C is gone: nothing is stored";
    EXPECT_FALSE(m.map->LookupDirty);
}

TEST(MapShapeTransform, LayersMoveBetweenPlanesAndRewriteTheirCache)
{
    LayerMap m("map_transform", {"A"}, false);
    m.map->Models[0] = OneShapeModel({{50000.0f, 25000.0f}, {60000.0f, 30000.0f}, {0.0f, 100000.0f}});
    // Clears the range the earlier model left, so the checks below see the transformed layer
    // alone.
    m.map->ResetGlobalMinMax();
    // The arguments are layer, source mode and data, then target mode and data. From mode 1 to
    // mode 2 each coordinate becomes (v - 50000) * 20000: 25000 gives -5e8, 60000 gives 2e8, and 0
    // and 100000 give the ends -1e9 and 1e9.
    m.map->TransformShapeLayer(0, 1, {}, 2, {});
    // Looks the model up afresh on each call, so it stays usable after Models[0] is replaced.
    auto vert = [&](size_t i) { return m.map->Models[0].Shapes[0].Verts.at(i); };
    EXPECT_EQ(vert(0).x, 0.0f);
    EXPECT_EQ(vert(0).y, -5e8f);
    EXPECT_EQ(vert(1).x, 2e8f);
    EXPECT_EQ(vert(2).x, -1e9f);
    EXPECT_EQ(vert(2).y, 1e9f);
    EXPECT_EQ(m.map->Models[0].Bounds[0], -1e9f);
    EXPECT_EQ(m.map->Models[0].Bounds[3], 1e9f);
    EXPECT_EQ(m.map->GlobalMin[0], -1e9);
    EXPECT_EQ(m.map->GlobalMax[1], 1e9);
    EXPECT_EQ(m.CacheOf(0), "A0") << "the cache is rewritten";

    // Mercator HD to degrees: the HD origin is the equator's plane Y of 50000.
    m.map->Models[0] = OneShapeModel({{0.0f, -5e8f}, {0.0f, 0.0f}});
    m.map->TransformShapeLayer(0, 2, {}, 0, {});
    // Latitude 0 lies at y = -5e8 in mode 2, and y = 0 there is about 66.51 degrees north.
    EXPECT_NEAR(vert(0).x, 0.0f, 1e-4);
    EXPECT_NEAR(vert(0).y, 0.0f, 1e-4);
    EXPECT_NEAR(vert(1).y, 66.51f, 0.01);
    // Degrees to HD and back, to float precision.
    m.map->Models[0] = OneShapeModel({{12.5f, 41.9f}, {-170.0f, -80.0f}});
    // Near 1e9 neighbouring floats are 64 apart, so the round trip is compared with a tolerance
    // and not for equality.
    m.map->TransformShapeLayer(0, 0, {}, 2, {});
    m.map->TransformShapeLayer(0, 2, {}, 0, {});
    EXPECT_NEAR(vert(0).x, 12.5f, 1e-3);
    EXPECT_NEAR(vert(0).y, 41.9f, 1e-3);
    EXPECT_NEAR(vert(1).y, -80.0f, 1e-3);

    // The same fitted box on both sides: nothing moves and no cache is written.
    std::filesystem::remove(m.Cache(0));
    const std::vector<double> box{-10, 10, -10, 10};
    m.map->TransformShapeLayer(0, 3, box, 3, box);
    // Modes 1 and 5 share a plane, so different mode numbers alone do not move a layer.
    m.map->TransformShapeLayer(0, 1, {}, 5, {});
    EXPECT_NEAR(vert(0).x, 12.5f, 1e-3);
    EXPECT_EQ(m.CacheOf(0), "-");

    // A layer without shapes leaves the global range open and writes no cache.
    m.map->Models[0] = AppCore::Geo2DModel();
    m.map->ResetGlobalMinMax();
    m.map->TransformShapeLayer(0, 1, {}, 2, {});
    // An open range is as wide as possible, -FLT_MAX to FLT_MAX, the reverse of the inverted box a
    // shape starts from.
    EXPECT_EQ(m.map->GlobalMin[0], -FLT_MAX);
    EXPECT_EQ(m.map->GlobalMax[0], FLT_MAX);
    EXPECT_EQ(m.CacheOf(0), "-");
}

TEST(MapCamViews, SavedViewsFollowTheProjection)
{
    CLO_Geo2D map(nullptr, 0);
    Geo2DData& data = map.GeoData.emplace_back();
    // A drawn view holds two corners, x and y of each; anything shorter, like the second, counts
    // as undrawn.
    data.ViewRects = {{50000, 25000, 60000, 30000}, {1, 2}};
    EXPECT_TRUE(map.TransformCamViews(1, {}, 2, {}));
    EXPECT_EQ(data.ViewRects[0], (std::vector<double>{0, -5e8, 2e8, -4e8})) << "exact, no rounding";
    EXPECT_EQ(data.ViewRects[1], (std::vector<double>{1, 2})) << "an undrawn view stays";
    EXPECT_TRUE(map.CamViewsChanged);
    EXPECT_TRUE(map.TransformCamViews(2, {}, 1, {}));
    EXPECT_DOUBLE_EQ(data.ViewRects[0][0], 50000);
    EXPECT_DOUBLE_EQ(data.ViewRects[0][1], 25000);
    EXPECT_DOUBLE_EQ(data.ViewRects[0][2], 60000);
    EXPECT_DOUBLE_EQ(data.ViewRects[0][3], 30000);

    // Same planes: nothing happens.
    map.CamViewsChanged = false;
    const std::vector<double> box{-10, 10, -10, 10};
    EXPECT_FALSE(map.TransformCamViews(1, {}, 4, {}));
    // A fitted box without its four values acts as mode 2, hence no change of plane here.
    EXPECT_FALSE(map.TransformCamViews(3, {1, 2}, 2, {}));
    EXPECT_FALSE(map.TransformCamViews(3, box, 3, box));
    EXPECT_FALSE(map.TransformCamViews(0, {}, 0, {}));
    EXPECT_FALSE(map.CamViewsChanged);
    // The answer tells that the projection changed, not that any number moved: the view below
    // keeps its 50000.
    EXPECT_TRUE(map.TransformCamViews(0, {}, -1, {})) << "two unprojected modes of different numbers";
    EXPECT_DOUBLE_EQ(data.ViewRects[0][0], 50000);

    // From degrees each value is rounded to single precision.
    data.ViewRects = {{12.5, 41.9, 13.1, 42.3}};
    EXPECT_TRUE(map.TransformCamViews(0, {}, 1, {}));
    // A double equals its own float conversion only if it was already rounded to single precision.
    for (double v : data.ViewRects[0])
        EXPECT_EQ(v, double(float(v)));
    EXPECT_DOUBLE_EQ(data.ViewRects[0][0], double(float(GeoProjection::MercatorX(12.5))));

    data.ViewRects.clear();
    map.CamViewsChanged = false;
    // With no views saved the change is still reported and the flag still raised.
    EXPECT_TRUE(map.TransformCamViews(1, {}, 2, {}));
    EXPECT_TRUE(map.CamViewsChanged);
}

std::vector<std::string> EditMessage(std::vector<std::string> tail)
{
    std::vector<std::string> message{"UpdateGeo2DPPG", "Map1", "Mini"};
    message.insert(message.end(), tail.begin(), tail.end());
    return message;
}

TEST(MapMessages, ListEditsFileDropsAndProjectionChanges)
{
    LayerMap m("map_list_messages");
    // Lowers the flags left from setup, so those seen below come from the messages.
    m.map->ClearDataDirty();
    // The message gives the operation first and then the index, the reverse of
    // ChangeShapeLayerList.
    m.map->MiniUpdate(EditMessage({"Shape", "ListChange", "2", "0"}));
    EXPECT_EQ(m.Names(), (LayerNames{"A", "B", "C"})) << "layer 0 cannot move up";
    EXPECT_FALSE(m.map->IsDataDirty());
    m.map->MiniUpdate(EditMessage({"Shape", "ListChange", "1", "0"}));
    EXPECT_EQ(m.Names(), (LayerNames{"B", "C"}));
    EXPECT_TRUE(m.map->AllShapesDirty());
    // B's box (1, 1)-(2, 3) and C's (2, 2)-(3, 4) together begin at x = 1 and end at y = 4.
    EXPECT_EQ(m.map->GlobalMin[0], 1.0) << "the range follows the remaining layers";
    EXPECT_EQ(m.map->GlobalMax[1], 4.0);
    // LayerMap fills no attributes, so these two were made by the edit, one per remaining layer.
    EXPECT_EQ(m.map->ShapeAttrs.size(), 2u);

    // A file dropped with insert asked goes into a new layer before the third.
    m.Add("D", true);
    const auto geojson = tarvo::test::WriteFile(
        m.dir / "drop.geojson",
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"Z"},)"
        R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]]]}}]})");
    // Mode 0 keeps the file's degrees, so the dropped polygon brings the range down to x = 0 while
    // the other layers start at 1 or later.
    m.map->GeoData.front().ProjectionMode = 0;
    m.map->ClearDataDirty();
    {
        tarvo::test::StdoutCapture quiet;
        m.map->MiniUpdate(EditMessage({"Shape", "FileDrop", "1", "2", geojson.string()}));
    }
    EXPECT_EQ(m.Names(), (LayerNames{"B", "C", geojson.string(), "D"}));
    EXPECT_EQ(m.map->Models[2].Shapes.size(), 1u);
    EXPECT_EQ(m.CacheOf(3), "D3");
    EXPECT_TRUE(m.map->AllShapesDirty());
    EXPECT_EQ(m.map->GlobalMin[0], 0.0);
    EXPECT_EQ(m.map->ShapeAttrs.size(), 4u);

    // The fitted box: an empty text keeps the fifth value.
    Geo2DData& record = m.map->GeoData.front();
    record.ProjectionData = {0, 0, 0, 0, 7};
    m.map->MiniUpdate(EditMessage({"General", "ProjMode", "3", "-10", "30", "35", "60", ""}));
    EXPECT_EQ(record.ProjectionMode, 3);
    EXPECT_EQ(record.ProjectionData, (std::vector<double>{-10, 30, 35, 60, 7}));
    record.ProjectionData = {1, 2, 3};
    // The three stored values grow to five, the new ones starting at 0, before the texts are read:
    // "1e1" gives 10 and "nan" is a valid number text.
    m.map->MiniUpdate(EditMessage({"General", "ProjMode", "3", "-10", "30", "1e1", "6x", "nan"}));
    ASSERT_EQ(record.ProjectionData.size(), 5u);
    EXPECT_EQ(record.ProjectionData[2], 10.0);
    EXPECT_EQ(record.ProjectionData[3], 0.0) << "a text not read whole keeps the value (new values start at 0)";
    EXPECT_TRUE(std::isnan(record.ProjectionData[4]));

    // Repeating the mode and data changes no layer and no view.
    record.ViewRects = {{1, 2, 3, 4}};
    m.map->ClearDataDirty();
    // NaN is unequal to itself, so a plain comparison of old and new data would see a change here;
    // the message must still count as a repeat.
    m.map->MiniUpdate(EditMessage({"General", "ProjMode", "3", "-10", "30", "10", "0", "nan"}));
    EXPECT_FALSE(m.map->IsDataDirty());
    EXPECT_EQ(record.ViewRects[0], (std::vector<double>{1, 2, 3, 4}));
    m.map->MiniUpdate(EditMessage({"General", "ProjMode", "x"}));
    EXPECT_EQ(record.ProjectionMode, 3) << "an unreadable mode is ignored";

    // A layer whose source is gone is carried over in memory; one whose
    // source exists is loaded again in the new projection.
    record.ProjectionMode = 1;
    record.ProjectionData.clear();
    m.map->Models[0] = OneShapeModel({{50000.0f, 25000.0f}});
    m.map->Models[1] = m.map->Models[3] = OneShapeModel({{60000.0f, 30000.0f}});
    m.map->Models[2] = OneShapeModel({{0.0f, 0.0f}});
    record.ViewRects = {{50000, 25000, 60000, 30000}};
    {
        tarvo::test::StdoutCapture quiet;
        m.map->MiniUpdate(EditMessage({"General", "ProjMode", "2"}));
    }
    EXPECT_EQ(record.ProjectionMode, 2);
    EXPECT_EQ(m.map->Models[0].Shapes[0].Verts[0].x, 0.0f);
    EXPECT_EQ(m.map->Models[0].Shapes[0].Verts[0].y, -5e8f);
    ASSERT_EQ(m.map->Models[2].Shapes.size(), 1u);
    // The expected x is about 2.2e7, where floats are 2 apart, so a rounded value may be off by up
    // to 1.
    EXPECT_NEAR(m.map->Models[2].Bounds[2], GeoProjection::FromRecord(2, {}).Project(4, 0).x, 1.0);
    EXPECT_EQ(record.ViewRects[0], (std::vector<double>{0, -5e8, 2e8, -4e8}));
    EXPECT_TRUE(m.map->AllShapesDirty());
    EXPECT_TRUE(m.map->AllCoordsDirty());
    EXPECT_EQ(m.map->GlobalMin[0], 0.0) << "the range was rebuilt from the layers";
    // The maximum comes from the layers at x = 60000, since (60000 - 50000) * 20000 = 2e8.
    EXPECT_EQ(m.map->GlobalMax[0], 2e8);
}

} // namespace
