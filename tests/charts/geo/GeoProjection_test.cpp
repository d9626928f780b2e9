// The map plane: Mercator, the scaled modes, the box fit and the read-out.
#include "data/geo/GeoProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(GeoProjection, MercatorPlaneClampsLatitudeAndInverts)
{
    EXPECT_NEAR(GeoProjection::MercatorY(85.3522), 76000.1126136258, 1e-6);
    EXPECT_DOUBLE_EQ(GeoProjection::MercatorY(90.0), GeoProjection::MercatorY(85.3522));
    EXPECT_NEAR(GeoProjection::MercatorY(-90.0), -26000.112613625854, 1e-6);
    EXPECT_DOUBLE_EQ(GeoProjection::MercatorY(-90.0), GeoProjection::MercatorY(-85.3522));
    EXPECT_NEAR(GeoProjection::InverseLon(50000.0), 0.0, 1e-9);
    EXPECT_NEAR(GeoProjection::InverseLat(25000.0), 0.0, 1e-9);
    const GeoProjection mercator = GeoProjection::FromRecord(1, {});
    const glm::vec2 back = mercator.ReadOut({50000.0, 25000.0});
    EXPECT_FLOAT_EQ(back.x, 0.0f);
    EXPECT_FLOAT_EQ(back.y, 0.0f);
    // ReadOut returns floats, so the round trip is compared within 1e-4 degrees and not exactly.
    const glm::vec2 london = mercator.ReadOut(mercator.ProjectD(-0.1276, 51.5072));
    EXPECT_NEAR(london.x, -0.1276, 1e-4);
    EXPECT_NEAR(london.y, 51.5072, 1e-4);
}

TEST(GeoProjection, ModesMapTheirKnownPoints)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<double> data;
        double lon, lat, x, y, tolerance;
    };
    // The wide plane is the Mercator plane centred on (50000, 50000) and scaled by 20000: the east
    // edge gives (100000 - 50000) * 20000 = 1e9, and the equator (25000 - 50000) * 20000 = -5e8. A
    // box is centred on its own middle instead, and its limits may come in either order. Too few
    // values or no extent fall back to the wide plane.
    const std::vector<Case> cases = {
        {"none keeps degrees", 0, {}, 12.5, -7.25, 12.5, -7.25, 0},
        {"negative acts as none", -4, {}, 12.5, -7.25, 12.5, -7.25, 0},
        {"Mercator west edge", 1, {}, -180, 0, 0, 25000, 1e-9},
        {"Mercator east edge", 1, {}, 180, 0, 100000, 25000, 1e-6},
        {"above 3 acts as Mercator", 7, {}, -180, 0, 0, 25000, 1e-9},
        {"wide plane origin", 2, {}, 0, 0, 0, -5e8, 1e-3},
        {"wide plane east edge", 2, {}, 180, 0, 1e9, -5e8, 1e-3},
        {"box west edge", 3, {-20, 20, -10, 10}, -20, 0, -1e9, 0, 1.0},
        {"box east edge", 3, {20, -20, 10, -10}, 20, 0, 1e9, 0, 1.0},
        {"box north", 3, {-20, 20, -10, 10}, 0, 10, 0, 5.0256e8, 1e5},
        {"box south", 3, {-20, 20, -10, 10}, 0, -10, 0, -5.0256e8, 1e5},
        {"box with three values is the wide plane", 3, {-20, 20, -10}, 0, 0, 0, -5e8, 1e-3},
        {"box without extent is the wide plane", 3, {5, 5, 5, 5}, 0, 0, 0, -5e8, 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeoProjection p = GeoProjection::FromRecord(c.mode, c.data);
        const glm::dvec2 d = p.ProjectD(c.lon, c.lat);
        EXPECT_NEAR(d.x, c.x, c.tolerance);
        EXPECT_NEAR(d.y, c.y, c.tolerance);
        // Project must be exactly ProjectD narrowed to float, so the two can be mixed without
        // drifting apart.
        const glm::vec2 f = p.Project(c.lon, c.lat);
        EXPECT_EQ(f.x, static_cast<float>(d.x));
        EXPECT_EQ(f.y, static_cast<float>(d.y));
    }
}

TEST(GeoProjection, BoxFitScaleAndPlanes)
{
    const GeoProjection box = GeoProjection::FromRecord(3, {-20, 20, -10, 10});
    // 40 degrees of longitude span 40 / 360 * 100000 = 11111.1 plane units, and 2e9 / 11111.1 =
    // 180000. The width decides because this box is wider than it is high.
    EXPECT_NEAR(box.K, 180000.0, 1e-6);
    const glm::vec2 centre = box.Project(0, 0);
    // 64 is the spacing of floats near 1e9, the half side of this plane.
    EXPECT_NEAR(centre.x, 0.0f, 64.0f);
    EXPECT_NEAR(centre.y, 0.0f, 64.0f);
    const glm::vec2 read = box.ReadOut(box.ProjectD(13.0, -4.0));
    EXPECT_NEAR(read.x, 13.0, 1e-4);
    EXPECT_NEAR(read.y, -4.0, 1e-4);
    // The exponent sets the half side.
    const GeoProjection small = GeoProjection::FromRecord(3, {-20, 20, -10, 10, 5});
    // A fifth value of 5 gives 10^5 here, where the four-value box above reaches 1e9.
    EXPECT_NEAR(small.ProjectD(20, 0).x, 1e5, 1e-6);
    // SamePlane compares the resulting planes, not the mode numbers: mode 3 with three values has
    // fallen back to mode 2, and mode 9 acts as mode 1.
    EXPECT_TRUE(GeoProjection::FromRecord(2, {}).SamePlane(GeoProjection::FromRecord(3, {1, 2, 3})));
    EXPECT_FALSE(box.SamePlane(GeoProjection::FromRecord(2, {})));
    EXPECT_TRUE(GeoProjection::FromRecord(1, {}).SamePlane(GeoProjection::FromRecord(9, {})));
    // ToPlane undoes the scaling: -5e8 / 20000 + 50000 = 25000, the equator.
    EXPECT_DOUBLE_EQ(GeoProjection::FromRecord(2, {}).ToPlane({0, -5e8}).y, 25000.0);
}

} // namespace
