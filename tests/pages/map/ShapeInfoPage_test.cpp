// The "Shape Layer Info" page's facts about a shape layer: counts, box,
// features, the cache file's size in its unit, and the copied text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/geo/CLO_Geo2D.h"
#include "pages/map/ShapeInfoPage.h"
#include "support/TestEnv.h"

namespace pages_test {
namespace {

// The unit changes at decimal limits but the division is binary. 999999 bytes are still shown in
// KB, 999999 / 1024 = 976.56, while 1000000 is already in MB, 1000000 / 1048576 = 0.95. Text just
// past a limit can therefore start below 1.
TEST(ShapeInfoSize, SizesTakeTheirUnitAtTheLimits)
{
    struct Case {
        uint64_t bytes;
        const char* shown;
    } cases[] = {{0, "0 KB"},
                 {999999, "976.56 KB"},
                 {1000000, "0.95 MB"},
                 {999999999, "953.67 MB"},
                 {1000000000, "0.93 GB"},
                 {5000000000000ull, "4,656.61 GB"}};
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::ShapeInfoSizeText(c.bytes), c.shown) << c.bytes;
}

TEST(ShapeInfoRows, ALoadedLayerIsDescribedAndCopiedAligned)
{
    CLO_Geo2D map(nullptr, 0);
    map.ChartFolder = tarvo::test::ScratchDir("shapeinfo").string();
    // The file name uses the zero-based layer index, padded to two digits, while the title checked
    // further down counts from one: index 3 is S03 on disk and "Shape Layer 4" on the page.
    EXPECT_EQ(std::filesystem::path(map.GeoSavePath("Map", 3)).filename(), "Map_S03.geo");
    EXPECT_EQ(std::filesystem::path(map.GeoSavePath("Map", 12)).filename(), "Map_S12.geo");

    Blocks::ShapeInfoPPGData empty;
    empty.GetInfoFrom(map, "Map", 0);
    EXPECT_TRUE(empty.Rows.empty()) << "a layout that has not loaded shows no rows";

    map.Initialized = true;
    map.GeoData.resize(1);
    map.GeoData[0].ProjectionMode = 2;
    // Four layers make index 3 the last valid one, so index 4 can serve as the layer past the end.
    map.GeoData[0].ShapeLayerData.resize(4);
    Geo2DShapeLayerData& layer = map.GeoData[0].ShapeLayerData[3];
    layer.FilePath = "C:\\maps\\world.shp";
    // "<None>" takes index 0, so selected index 2 is ISO. The page leaves that entry out of the
    // feature list but the index still counts it.
    layer.FeatureIDs = {"<None>", "NAME", "ISO"};
    layer.FeatureListSelectedIndex = 2;
    // 25 values are more than the page lists. It stops after v20, the 21st, and adds "...", while
    // the count still says 25.
    for (int k = 0; k < 25; ++k)
        layer.AttrLookup.push_back("v" + std::to_string(k));
    map.Models.resize(4);
    AppCore::Geo2DModel& model = map.Models[3];
    model.Shapes.resize(2);
    // Both shapes are summed: 1500 + 4 = 1504 points, and (3000 + 6) / 3 = 1002 triangles, since
    // three indices make one triangle.
    model.Shapes[0].Verts.resize(1500);
    model.Shapes[0].Inds.resize(3000);
    model.Shapes[1].Verts.resize(4);
    model.Shapes[1].Inds.resize(6);
    model.Bounds[0] = -1234.5f;
    model.Bounds[1] = 2.0f;
    model.Bounds[2] = 100000.0f;
    model.Bounds[3] = 3.25f;
    // The stream is a temporary, so the file is closed at the end of this statement and all 2048
    // bytes are on disk before the size is read.
    std::ofstream(map.GeoSavePath("Map", 3), std::ios::binary) << std::string(2048, 'x');

    Blocks::ShapeInfoPPGData info;
    info.GetInfoFrom(map, "Map", 3);
    ASSERT_EQ(info.Rows.size(), 13u);
    EXPECT_EQ(info.Title, "Map, Shape Layer 4");
    EXPECT_EQ(info.SourceName, "world");
    EXPECT_EQ(info.SourceFile, "C:/maps/world.shp");
    EXPECT_EQ(info.Projection, "Mercator HD");
    EXPECT_EQ(info.Points, "1,504");
    EXPECT_EQ(info.Triangles, "1,002");
    EXPECT_EQ(info.Min, "( -1,234.500000, 2.000000 )");
    EXPECT_EQ(info.Max, "( 100,000.000000, 3.250000 )");
    EXPECT_EQ(info.Features, "NAME, ISO");
    EXPECT_EQ(info.CurrentFeature, "ISO");
    EXPECT_EQ(info.FeatureValueCount, "25");
    std::string first21;
    for (int k = 0; k <= 20; ++k)
        first21 += (k > 0 ? ", v" : "v") + std::to_string(k);
    EXPECT_EQ(info.FeatureValues, first21 + "...");
    EXPECT_EQ(info.CachedSize, "2 KB");
    const std::string text = info.InfoText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "Map, Shape Layer 4");
    // Labels are padded to 20 characters so that the values line up: "Source Name" gets nine
    // spaces, "Available Features" two.
    EXPECT_NE(text.find("\nSource Name         world\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nAvailable Features  NAME, ISO\n"), std::string::npos) << text;

    // A missing cache counts as 0 KB; a layer past the geometry shows nothing.
    std::filesystem::remove(map.GeoSavePath("Map", 3));
    info.GetInfoFrom(map, "Map", 3);
    EXPECT_EQ(info.CachedSize, "0 KB");
    // A new object is needed here, as info still holds the rows of layer 3.
    Blocks::ShapeInfoPPGData past;
    past.GetInfoFrom(map, "Map", 4);
    EXPECT_TRUE(past.Rows.empty());
}

} // namespace
} // namespace pages_test
