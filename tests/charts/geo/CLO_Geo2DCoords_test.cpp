// A map's coordinate layers: points from latitude and longitude lists, their
// size and colour scales and order, and the layer list edits.
#include "charts/geo/CLO_Geo2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks how latitude, longitude, size and colour lists become one vector of points, and how edits
// to the coordinate layer list keep records and point sets in step. The point checks call the
// static builder directly and read x and y as position, z as scaled size and w as scaled colour.
// The list check runs a chain of edits on one map and compares a text picture of both lists after
// each, so every step starts from the result of the one before.
const GeoProjection kDegrees = GeoProjection::FromRecord(0, {});

TEST(MapCoordPoints, ScalesOrderAndProjection)
{
    // 10 latitudes and 7 longitudes: 7 points; radii 5, 10, 20 and four missing (0).
    std::vector<double> lat(10), lon(7);
    for (size_t i = 0; i < lat.size(); ++i)
        lat[i] = double(i);
    for (size_t i = 0; i < lon.size(); ++i)
        lon[i] = 100.0 + double(i);
    // Starts true, so the false seen afterwards was written by the call.
    bool uniform = true;
    const auto points = CLO_Geo2D::BuildCoordPoints(kDegrees, lat, lon, {5, 10, 20}, {}, uniform);
    ASSERT_EQ(points.size(), 7u);
    EXPECT_FALSE(uniform);
    // (v - 5) / 15 * 0.9 + 0.1 over the delivered range 5 .. 20, largest
    // first; the missing values count as 0.
    EXPECT_FLOAT_EQ(points[0].z, 1.0f);
    EXPECT_FLOAT_EQ(points[1].z, 0.4f);
    EXPECT_FLOAT_EQ(points[2].z, 0.1f);
    // (0 - 5) / 15 * 0.9 + 0.1 = -0.2: a missing size lies below the scale because it takes no
    // part in finding the minimum.
    for (size_t i = 3; i < 7; ++i)
        EXPECT_FLOAT_EQ(points[i].z, -0.2f) << i;
    EXPECT_EQ(points[0].x, 102.0f) << "degrees unchanged under mode 0; lon 102 had radius 20";
    EXPECT_EQ(points[0].y, 2.0f);
    for (const glm::vec4& p : points)
        EXPECT_EQ(p.w, 1.0f) << "no colour link";

    // Radii 5, 10, 20 give 0.1, 0.4, 1.0.
    const auto three = CLO_Geo2D::BuildCoordPoints(kDegrees, {1, 2, 3}, {1, 2, 3}, {5, 10, 20}, {7, 7, 7}, uniform);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_FLOAT_EQ(three[0].z, 1.0f);
    EXPECT_FLOAT_EQ(three[1].z, 0.4f);
    EXPECT_FLOAT_EQ(three[2].z, 0.1f);
    EXPECT_EQ(three[0].w, 1.0f) << "a colour range of zero";
    EXPECT_FALSE(uniform);
    // uniform is still false from the call before, so a true here comes from this one.
    CLO_Geo2D::BuildCoordPoints(kDegrees, {1, 2}, {1, 2}, {}, {4, 4}, uniform);
    EXPECT_TRUE(uniform);

    // Sizes that are not numbers sort after all others.
    const auto odd = CLO_Geo2D::BuildCoordPoints(kDegrees, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, NAN, 3, 2}, {}, uniform);
    ASSERT_EQ(odd.size(), 4u);
    EXPECT_TRUE(std::isnan(odd[3].z) || std::isnan(odd[2].z) || std::isnan(odd[0].z)) << "kept";
    bool seenNan = false;
    for (const glm::vec4& p : odd) {
        if (std::isnan(p.z))
            seenNan = true;
        else
            EXPECT_FALSE(seenNan) << "a number after a size that is not one";
    }
    EXPECT_TRUE(CLO_Geo2D::BuildCoordPoints(kDegrees, {}, {1}, {}, {}, uniform).empty());

    // Mercator: lon -180, lat 0 at (0, 25000); lat 90 like 85.3522.
    const GeoProjection mercator = GeoProjection::FromRecord(1, {});
    const auto m = CLO_Geo2D::BuildCoordPoints(mercator, {0, 90}, {-180, 180}, {}, {}, uniform);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_FLOAT_EQ(m[0].x, 0.0f);
    EXPECT_FLOAT_EQ(m[0].y, 25000.0f);
    // Mercator's y grows without bound towards the pole, so latitude 90 has to be clamped to stay
    // finite.
    EXPECT_NEAR(m[1].y, 76000.11f, 0.01f);
}

TEST(MapCoordLayers, ListEditsMoveRecordsAndPointSetsTogether)
{
    CLO_Geo2D map(nullptr, 0);
    // The reference outlives the edits because they resize this inner vector, while GeoData itself
    // stays at one record.
    std::vector<Geo2DCoordLayerData>& layers = map.GeoData.emplace_back().CoordLayerData;
    layers.resize(3);
    map.CoordSets.resize(3);
    for (int i = 0; i < 3; ++i) {
        layers[size_t(i)].Name = "L" + std::to_string(i);
        map.CoordSets[size_t(i)].Points = {glm::vec4(float(i))};
    }
    auto names = [&] {
        std::string out;
        // Record name, then the number of its point set or "-" for an empty one: "L11" is record
        // L1 still paired with set 1, and a bare "-" is an inserted layer.
        for (size_t i = 0; i < layers.size(); ++i)
            out += layers[i].Name + (map.CoordSets[i].Points.empty() ? "-" : std::to_string(int(map.CoordSets[i].Points[0].x))) + " ";
        return out;
    };
    struct Step {
        int index, operation;
        bool result;
        const char* after;
    };
    // Operation 0 inserts before the index, 1 removes, 2 moves towards the front and 3 towards the
    // back. Moves past either end, indices 3 and -1, and operation 7 are refused.
    const Step steps[] = {
        {1, 0, true, "L00 - L11 L22 "}, {0, 1, true, "- L11 L22 "},   {0, 2, false, "- L11 L22 "},
        {2, 3, false, "- L11 L22 "},     {2, 2, true, "- L22 L11 "},   {0, 3, true, "L22 - L11 "},
        {3, 1, false, "L22 - L11 "},     {-1, 0, false, "L22 - L11 "}, {0, 7, false, "L22 - L11 "},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(map.ChangeCoordLayerList(s.index, s.operation), s.result) << s.index << " " << s.operation;
        EXPECT_EQ(names(), s.after) << s.index << " " << s.operation;
    }
    EXPECT_TRUE(map.CoordSets[1].Visible) << "an inserted layer's points are shown";
}

} // namespace
