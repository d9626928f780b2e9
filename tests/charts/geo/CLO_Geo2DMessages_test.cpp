// Edits from the map pages, one message each: what they change, what they
// mark for upload, and messages that are short or hold text for numbers.
#include "charts/geo/CLO_Geo2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds edit messages to a small map and checks the record, the drawing state and the upload marks
// after each. A message is a list of texts: three leading fields, then the target, the action and
// its arguments, which MapMessage puts together. Each case builds its own MessageMap with no marks
// set, so whatever is marked afterwards came from the message under test. Messages that cannot be
// read in full must change nothing, not even the fields that were readable.
std::vector<std::string> MapMessage(std::vector<std::string> tail)
{
    std::vector<std::string> message{"UpdateGeo2DPPG", "Map1", "Mini"};
    message.insert(message.end(), tail.begin(), tail.end());
    return message;
}

// A map of two shape layers and one coordinate layer, nothing marked.
struct MessageMap {
    // Models and point sets are sized to match the records, since the edits address both by one
    // index. Clearing comes last because a new map starts out dirty, and a leftover mark would
    // hide what an edit marks.
    MessageMap()
    {
        Geo2DData& data = map.GeoData.emplace_back();
        data.ShapeLayerData.resize(2);
        data.CoordLayerData.resize(1);
        map.Models.resize(2);
        map.Models[0].Visible = map.Models[1].Visible = true;
        map.CoordSets.resize(1);
        map.CoordSets[0].Visible = true;
        map.SyncShapeAttributes();
        map.ClearDataDirty();
    }
    CLO_Geo2D map{nullptr, 0};
};

TEST(MapMessages, EditsChangeTheRecordAndMarkOnlyWhatChanged)
{
    {
        MessageMap m;
        m.map.MiniUpdate(MapMessage({"Shape", "Visible", "1", "0"}));
        EXPECT_FALSE(m.map.GeoData[0].ShapeLayerData[1].Visible);
        EXPECT_FALSE(m.map.Models[1].Visible);
        EXPECT_TRUE(m.map.Models[0].Visible);
        EXPECT_TRUE(m.map.IsDataDirty());
        EXPECT_FALSE(m.map.AllShapesDirty());
        EXPECT_EQ(m.map.GetDirtyShapes(), std::vector<int>{1}) << "only the hidden layer uploads again";
    }
    {
        MessageMap m;
        // Colours arrive as decimal text: 16711680 is 0xFF0000. The alpha follows as a field of
        // its own.
        m.map.MiniUpdate(MapMessage({"Shape", "ColorChip", "0", "16711680", "0.5"}));
        EXPECT_EQ(m.map.GeoData[0].ShapeLayerData[0].ShapeColor, 0xFF0000);
        ASSERT_EQ(m.map.ShapeAttrs.size(), 2u);
        EXPECT_EQ(m.map.ShapeAttrs[0].ShapeColor, 0xFF0000) << "the drawing attributes follow";
        EXPECT_EQ(m.map.ShapeAttrs[0].ShapeAlpha, 0.5f);
        EXPECT_FALSE(m.map.IsDataDirty()) << "a colour needs no upload";
    }
    {
        MessageMap m;
        // This message carries no layer index, so the mark covers all shape layers.
        m.map.MiniUpdate(MapMessage({"Shape", "LineMethod"}));
        EXPECT_TRUE(m.map.AllShapesDirty());
    }
    {
        MessageMap m;
        m.map.MiniUpdate(MapMessage({"Coord", "Visible", "0", "0"}));
        EXPECT_FALSE(m.map.GeoData[0].CoordLayerData[0].Visible);
        EXPECT_FALSE(m.map.CoordSets[0].Visible);
        EXPECT_EQ(m.map.GetDirtyCoords(), std::vector<int>{0});
        EXPECT_TRUE(m.map.GetDirtyShapes().empty());
    }
    {
        MessageMap m;
        m.map.MiniUpdate(MapMessage({"Coord", "SrcData", "Latitude", "0", "=Sheet9!A1:A3"}));
        EXPECT_EQ(m.map.GeoData[0].CoordLayerData[0].Lat, "=Sheet9!A1:A3");
        EXPECT_EQ(m.map.GetDirtyCoords(), std::vector<int>{0});
        // Operation 0 at index 0 inserts a layer in front and shifts the later ones, so the whole
        // list is marked instead of one index.
        m.map.MiniUpdate(MapMessage({"Coord", "ListChange", "0", "0"}));
        EXPECT_EQ(m.map.GeoData[0].CoordLayerData.size(), 2u);
        EXPECT_EQ(m.map.CoordSets.size(), 2u);
        EXPECT_TRUE(m.map.AllCoordsDirty());
    }
    {
        // A layer that does not exist changes nothing.
        MessageMap m;
        // The map has layers 0 and 1, so 2 is the first index past the end; -1 below covers the
        // other side.
        m.map.MiniUpdate(MapMessage({"Shape", "Visible", "2", "0"}));
        m.map.MiniUpdate(MapMessage({"Shape", "ColorChip", "-1", "255", "1"}));
        EXPECT_FALSE(m.map.IsDataDirty());
        EXPECT_TRUE(m.map.GeoData[0].ShapeLayerData[0].Visible && m.map.GeoData[0].ShapeLayerData[1].Visible);
        EXPECT_EQ(m.map.GeoData[0].ShapeLayerData[0].ShapeColor, Geo2DShapeLayerData().ShapeColor);
    }
}

TEST(MapMessages, ShortOrUnreadableMessagesLeaveTheMapAsItWas)
{
    // In turn: no action, a third field other than "Mini", a missing value, a missing alpha, then
    // text where an index, a flag or an alpha belongs, and a colour too large for 32 bits. Where
    // only the alpha is bad, the readable colour 255 must not be applied either.
    const std::vector<std::vector<std::string>> ignored = {
        {"UpdateGeo2DPPG", "Map1", "Mini", "Shape"},
        {"UpdateGeo2DPPG", "Map1", "Full", "Shape", "Visible", "0", "0"},
        MapMessage({"Shape", "Visible", "0"}),
        MapMessage({"Shape", "ColorChip", "0", "255"}),
        MapMessage({"Shape", "Visible", "first", "0"}),
        MapMessage({"Shape", "Visible", "0", "off"}),
        MapMessage({"Shape", "ColorChip", "0", "255", "half"}),
        MapMessage({"Shape", "ColorChip", "0", "99999999999", "1"}),
        MapMessage({"Coord", "Visible", "x", "0"}),
    };
    for (const std::vector<std::string>& message : ignored) {
        // A new map for each message, so one that slips through cannot spoil the checks of the
        // next.
        MessageMap m;
        EXPECT_NO_THROW(m.map.MiniUpdate(message)) << message.back();
        EXPECT_FALSE(m.map.IsDataDirty()) << message.back();
        EXPECT_TRUE(m.map.GeoData[0].ShapeLayerData[0].Visible && m.map.CoordSets[0].Visible) << message.back();
        EXPECT_EQ(m.map.GeoData[0].ShapeLayerData[0].ShapeColor, Geo2DShapeLayerData().ShapeColor) << message.back();
    }
}

} // namespace
