// A map linked to worksheet cells: the cells it reads, an edited cell
// recolouring it, renamed and deleted sheets, and the look-ups by sheet name.
#include "charts/geo/CLO_Geo2D.h"
#include "charts/base/ChartSeams.h"
#include "charts/records/SheetChart.h"

#include "charts/base/ChartWorksheetFixture.h"
#include "media/ImageFiles.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/TileCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace {

// The chart-pane callback in the look-up test has no captures, so it reads the pane from here; the
// test sets it back to null before TearDown destroys the map.
CLO_Base* g_mapPane = nullptr;

// Sheet1 holds the keys A, B, C in A1:A3, their values 10, 20, 30 in B1:B3
// and two latitudes and longitudes in C1:D2; the map colours three GeoJSON
// regions named A, B and C from them and places two points.
class MapSheetLinks : public charts_test::ChartWorksheetTest {
protected:
    // The order matters: the cells, the GeoJSON file and the chart file are all in place before
    // Init, which loads the record from ChartFile and resolves its links.
    void SetUp() override
    {
        ChartWorksheetTest::SetUp();
        const char* keys[] = {"A", "B", "C"};
        for (int row = 0; row < 3; ++row) {
            Tiles().SetCell("Sheet1", 0, row, keys[row]);
            // Columns and rows count from 0, so column 1, row 0 is B1; 10 * (row + 1) gives 10,
            // 20, 30.
            Tiles().SetCell("Sheet1", 1, row, std::to_string(10 * (row + 1)));
        }
        for (int row = 0; row < 2; ++row) {
            // Row 0 gives the point 0, 0 and row 1 gives latitude 10, longitude 20.
            Tiles().SetCell("Sheet1", 2, row, std::to_string(10 * row));
            Tiles().SetCell("Sheet1", 3, row, std::to_string(20 * row));
        }
        dir = tarvo::test::ScratchDir("map_links");
        const auto regions = tarvo::test::WriteFile(
            dir / "regions.geojson",
            R"({"type":"FeatureCollection","features":[)"
            R"({"type":"Feature","properties":{"name":"A"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}},)"
            R"({"type":"Feature","properties":{"name":"B"},"geometry":{"type":"Polygon","coordinates":[[[2,0],[3,0],[3,1],[2,0]]]}},)"
            R"({"type":"Feature","properties":{"name":"C"},"geometry":{"type":"Polygon","coordinates":[[[3,3],[4,3],[4,4],[3,3]]]}}]})");
        config.Name = "Map1";
        config.Type = "Geo2D";
        map = std::make_unique<CLO_Geo2D>(&config, 0);
        map->ChartFile = (dir / "Map1.chart").string();
        map->ChartFolder = dir.string();
        Geo2DData record;
        record.ProjectionMode = 0;
        Geo2DShapeLayerData& layer = record.ShapeLayerData.emplace_back();
        layer.FilePath = regions.string();
        layer.FeatureIDs = {"<None>", "name"};
        // Index 1 picks "name" from FeatureIDs, so the regions are matched to the keys in A1:A3 by
        // that GeoJSON property.
        layer.FeatureListSelectedIndex = 1;
        layer.Locations = "=Sheet1!A1:A3";
        layer.ColorValues = "=Sheet1!B1:B3";
        Geo2DCoordLayerData& points = record.CoordLayerData.emplace_back();
        points.Lat = "=Sheet1!C1:C2";
        points.Lon = "=Sheet1!D1:D2";
        // No Sheet9 is ever made: this link tests a missing sheet, and later gives the deletion
        // test a link of its own.
        points.Color = "=Sheet9!A1:A2";
        const std::vector<Geo2DData> records{record};
        // A failed ASSERT here leaves SetUp before Init; GoogleTest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(map->ChartFile, ChartBase(), records, Geo2DFormat()));
        tarvo::test::StdoutCapture quiet;
        map->Init();
    }
    void TearDown() override
    {
        // The map goes first, while the worksheet fixture it reads from is still up.
        map.reset();
        ChartWorksheetTest::TearDown();
    }
    // Returns a copy, so values taken before an update don't change with it; at() throws if the
    // map loaded no model or no values.
    std::vector<float> Values() const { return map->Models.at(0).AuxData.at(0); }

    std::filesystem::path dir;
    // The map is constructed with this object's address, so it is declared before the map and
    // outlives it.
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Geo2D> map;
};

TEST_F(MapSheetLinks, AnEditedLinkedCellRecoloursTheMap)
{
    // The colours are scaled to the range of the linked values: (20 - 10) / (30 - 10) = 0.5 for B.
    ASSERT_EQ(Values(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    ASSERT_EQ(map->CoordSets.at(0).Points.size(), 2u);
    // Every link's cells feed the map, a sheet that does not exist too.
    EXPECT_EQ(map->Sources.size(), 5u);
    EXPECT_TRUE(map->HasCoordOverlap({Blocks::Coordinate("Sheet1", 1, 1, 1, 1)}));
    EXPECT_TRUE(map->HasCoordOverlap({Blocks::Coordinate("Sheet9", 0, 1, 0, 1)}));
    // This area lies beyond column D and row 3, where the links to Sheet1 end.
    EXPECT_FALSE(map->HasCoordOverlap({Blocks::Coordinate("Sheet1", 5, 8, 5, 8)}));

    // B2 goes from 20 to 40, so the values are 10, 40, 30 and the range is 30: A gives 0, B gives
    // 1 and C gives 20 / 30.
    Tiles().SetCell("Sheet1", 1, 1, "40");
    {
        tarvo::test::StdoutCapture quiet;
        map->FullUpdate();
    }
    const std::vector<float> values = Values();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    EXPECT_FLOAT_EQ(values[1], 1.0f) << "B is now the largest";
    EXPECT_FLOAT_EQ(values[2], 2.0f / 3.0f);
    EXPECT_TRUE(map->AllShapesDirty());
}

TEST_F(MapSheetLinks, RenamedAndDeletedSheetsAreFollowedInEveryLink)
{
    map->RenameSheetRefs("Sheet1", "Data");
    // The reference reaches into the map's own record, so the checks after DeleteSheetRefs see
    // that call's edits too.
    const Geo2DData& record = map->GeoData.front();
    EXPECT_EQ(record.ShapeLayerData[0].Locations, "=Data!A1:A3");
    EXPECT_EQ(record.ShapeLayerData[0].ColorValues, "=Data!B1:B3");
    EXPECT_EQ(record.CoordLayerData[0].Lon, "=Data!D1:D2");
    EXPECT_EQ(record.CoordLayerData[0].Color, "=Sheet9!A1:A2");
    std::vector<Geo2DData> saved;
    ChartBase details;
    Geo2DFormat format;
    // Reading the file into fresh objects shows that the rename reached the disk, not just the
    // record in memory.
    Blocks::SheetChart().ReadChartFile(map->ChartFile, details, saved, format);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].CoordLayerData[0].Lat, "=Data!C1:C2") << "saved at once";

    map->DeleteSheetRefs("Sheet9");
    // Only the presence of the error mark is checked, not the rest of the link's text.
    EXPECT_NE(record.CoordLayerData[0].Color.find("#REF!"), std::string::npos);
    EXPECT_EQ(record.CoordLayerData[0].Lat, "=Data!C1:C2");
}

TEST_F(MapSheetLinks, PagesFindAMapAndItsBoundsBySheetName)
{
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Geo2D"}, "Map9", -1), "Map9");
    }
    EXPECT_EQ(CLO_Geo2D::GetPtr("Map9"), nullptr) << "no chart panes installed";
    EXPECT_TRUE(CLO_Geo2D::GetGeoBounds("Map9").empty());
    g_mapPane = map.get();
    // The callback ignores its argument and would return the map for any sheet, so the null for
    // "Sheet1" below has to come from GetPtr itself.
    InstallChartSheetLayouts([](Blocks::ChartSConfig*) { return g_mapPane; });
    EXPECT_EQ(CLO_Geo2D::GetPtr("Map9"), map.get());
    // Region A starts at 0, 0 and region C ends at 4, 4; the point at latitude 10, longitude 20
    // does not widen the bounds.
    EXPECT_EQ(CLO_Geo2D::GetGeoBounds("Map9"), (std::vector<double>{0, 0, 4, 4}));
    EXPECT_EQ(CLO_Geo2D::GetPtr("Sheet1"), nullptr) << "a worksheet is no map";
    EXPECT_TRUE(CLO_Geo2D::GetGeoBounds("Sheet1").empty());
    EXPECT_TRUE(CLO_Geo2D::GetGeoBounds("Nowhere").empty());
    // The installed callback is global state, so it is removed before another test can meet it.
    InstallChartSheetLayouts(nullptr);
    g_mapPane = nullptr;

    // Under the "C" locale the digits are not grouped; doubles keep six decimals.
    const char* saved = std::getenv("LC_ALL");
    // The text is copied because setenv may invalidate what getenv returned; afterwards the
    // pointer only tells an unset variable from an empty one.
    const std::string before = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    // These are EXPECTs, so a mismatch does not leave the test before LC_ALL is restored.
    EXPECT_EQ(CLO_Geo2D::FormatWithCommas(1234567), "1234567");
    EXPECT_EQ(CLO_Geo2D::FormatWithCommas(1234567ul), "1234567");
    EXPECT_EQ(CLO_Geo2D::FormatWithCommas(1234.5), "1234.500000");
    if (saved)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// A width x height marker image in one colour.
std::string MarkerImage(const std::filesystem::path& path, int width, int height)
{
    // Four bytes a pixel, alpha included: 16 x 32 takes 2048 bytes.
    const std::vector<unsigned char> pixels(static_cast<size_t>(width * height) * 4, 200);
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a string.
    EXPECT_TRUE(Blocks::WriteRgbaPng(path.string(), pixels.data(), width, height));
    return path.string();
}

TEST_F(MapSheetLinks, LayersWithOneMarkerImageShareOneSprite)
{
    // Map1 was constructed directly and not through NewSheet, so its tab type is entered by hand
    // before its asset folder is asked for.
    sheets->TabTypes["Map1"] = Blocks::SheetManager::ChartSheet;
    std::filesystem::path assets;
    ASSERT_TRUE(sheets->GetAssetFolder("Map1", assets));
    // The name's "_0_0" puts the image's centre point at its top left corner.
    const std::string pin = MarkerImage(dir / "pin_0_0.png", 16, 32);
    const std::string dot = MarkerImage(dir / "dot.png", 10, 10);
    std::vector<Geo2DCoordLayerData>& layers = map->GeoData.front().CoordLayerData;
    // This drops the fixture's linked point layer, leaving three default layers that differ only
    // in what the loop sets.
    layers.assign(3, Geo2DCoordLayerData());
    const std::string paths[] = {pin, pin, dot};
    for (size_t i = 0; i < 3; ++i) {
        layers[i].Attributes.Mode = 2;
        layers[i].Attributes.SpritePath = paths[i];
    }
    // One call packs the distinct images, writes the sheet and its index to the asset folder, and
    // fills one CoordAttrs entry a layer.
    map->SyncCoordAttributes();
    ASSERT_EQ(map->MarkerPacker.imgList.size(), 2u) << "each image is packed once";
    EXPECT_TRUE(std::filesystem::exists(assets / "markers_0.png"));
    EXPECT_TRUE(std::filesystem::exists(assets / "markers.img"));
    ASSERT_EQ(map->CoordAttrs.size(), 3u);
    const AppCore::Geo2DCoordAttributes& first = map->CoordAttrs[0];
    EXPECT_EQ(first.SpriteSheet, 0);
    EXPECT_EQ(map->CoordAttrs[1].SpriteSheet, 0);
    EXPECT_EQ(map->CoordAttrs[1].SpriteRect, first.SpriteRect) << "both layers point at the one sprite";
    EXPECT_EQ(map->CoordAttrs[2].SpriteSheet, 0);
    EXPECT_NE(map->CoordAttrs[2].SpriteRect, first.SpriteRect);
    // Square sprites with a one-pixel margin: 34 pixels of the sheet; the pin
    // is centred in it, so its top left corner is 9, 1 pixels in.
    ASSERT_EQ(map->MarkerPacker.sheets.size(), 1u);
    // The pin's longer side, 32, plus a margin pixel on either side makes 34; SpriteRect.z is a
    // fraction of the sheet's width, so it is scaled back to pixels.
    EXPECT_FLOAT_EQ(first.SpriteRect.z * float(map->MarkerPacker.sheets[0].width), 34.0f);
    // The anchor runs from the centre point to the sprite's middle, in sprite sides: 17 - 9 = 8
    // across and 17 - 1 = 16 down.
    EXPECT_FLOAT_EQ(first.SpriteAnchor.x, 8.0f / 34.0f);
    EXPECT_FLOAT_EQ(first.SpriteAnchor.y, 16.0f / 34.0f);
    EXPECT_EQ(map->CoordAttrs[2].SpriteAnchor, glm::vec2(0.0f, 0.0f)) << "no centre point in its name";

    // The same images again: nothing is packed or written.
    std::filesystem::remove(assets / "markers.img");
    // The index file was just removed as a witness: had this call written the sheet again, the
    // file would be back.
    map->SyncCoordAttributes();
    EXPECT_FALSE(std::filesystem::exists(assets / "markers.img"));
    EXPECT_EQ(map->CoordAttrs[1].SpriteRect, first.SpriteRect);

    // Without marker images the packer is emptied and no layer has a sprite.
    for (Geo2DCoordLayerData& layer : layers)
        layer.Attributes.Mode = 0;
    // The layers still hold their SpritePath, so it is the mode alone that takes the images out of
    // use.
    map->SyncCoordAttributes();
    EXPECT_TRUE(map->MarkerPacker.imgList.empty());
    for (const AppCore::Geo2DCoordAttributes& a : map->CoordAttrs) {
        // The earlier sprites must not linger: each entry goes back to sheet -1 and the full 0 to
        // 1 rectangle.
        EXPECT_EQ(a.SpriteSheet, -1);
        EXPECT_EQ(a.SpriteRect, glm::vec4(0, 0, 1, 1));
    }
}

} // namespace
