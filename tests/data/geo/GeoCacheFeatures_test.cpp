// A map cache's shapes may number only the features the cache holds: its
// keys, or one per shape where the keys are fewer. A cache that names more
// is refused with the shape that does, whatever the number it names.
#include "data/geo/GeoCacheFile.h"
#include "support/GeoSquares.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

std::string CacheBytes(const std::vector<std::string>& keys, const std::vector<int32_t>& attrs)
{
    return tarvo::test::GeoSquaresCache(&attrs, keys);
}

TEST(GeoCacheFeatures, AShapeNumberingAFeatureTheCacheDoesNotHoldIsRefused)
{
    const std::vector<std::string> three = {"A", "B", "C"}, five = {"A", "B", "C", "D", "E"};
    const struct {
        std::vector<std::string> keys;
        std::vector<int32_t> attrs;
        const char* why; // "" when the cache passes
        size_t features;
    } cases[] = {
        {three, {0, 1, 2}, "", 3},
        {three, {-1, -1, 0}, "", 3},
        {five, {4, 0, 0}, "", 5},
        {{}, {0, 2, 1}, "", 3}, // no keys: one feature per shape
        {{}, {-1, -1, -1}, "", 0},
        {three, {0, 3, 1}, "shape 2 names feature 3, past the cache's 3 features", 0},
        {three, {0, 1, 1 << 28}, "shape 3 names feature 268435456, past the cache's 3 features", 0},
        {three, {INT32_MAX, 0, 0}, "shape 1 names feature 2147483647, past the cache's 3 features", 0},
        {three, {0, -2, 0}, "shape 2 names feature -2, past the cache's 3 features", 0},
        {three, {0, 0, INT32_MIN}, "shape 3 names feature -2147483648, past the cache's 3 features", 0},
        {{}, {0, 1, 3}, "shape 3 names feature 3, past the cache's 3 features", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.attrs));
        const std::string bytes = CacheBytes(c.keys, c.attrs);
        GeoCache cache;
        ASSERT_TRUE(GeoReadCacheBytes(bytes, cache)) << "the cache itself reads";
        std::string why;
        EXPECT_EQ(GeoCheckCacheFeatures(cache, why), std::string(c.why).empty()) << why;
        EXPECT_EQ(why, c.why);
        std::string published;
        EXPECT_EQ(GeoCheckPublishedCache(bytes, published), std::string(c.why).empty());
        EXPECT_EQ(published, c.why);
        if (std::string(c.why).empty())
            EXPECT_EQ(GeoCacheFeatureCount(cache), c.features);
    }
    std::string why;
    EXPECT_FALSE(GeoCheckPublishedCache(CacheBytes(three, {0, 1, 2}).substr(0, 40), why));
    EXPECT_EQ(why, "it does not read as a map cache");
}

} // namespace
