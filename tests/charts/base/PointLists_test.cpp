// The lists a chart's layouts share: a step list keeps a running extreme
// where it changes and reads back every point as it was added.
#include "charts/base/PointSeries.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

TEST(StepLists, ReadBackEveryValueAndKeepOnlyTheChanges)
{
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> values;
        size_t kept;
    };
    const Case cases[] = {
        {"one value for a flat list", {5, 5, 5, 5, 5, 5}, 1},
        {"a value per step", {1, 1, 1, 4, 4, 9, 9, 9, 9, 9}, 3},
        {"a running lowest", {9, 7, 7, 7, 7, 7, 7, 2}, 3},
        {"every point when most of them change", {1, 2, 3, 4, 5, 6}, 6},
        {"changes at just over half the points", {1, 2, 3, 3, 4, 4}, 6},
        {"changes at half the points", {1, 2, 2, 3, 3, 3}, 3},
        {"a single point", {3}, 1},
        {"the empty range's ends as they are", {-DBL_MAX, -DBL_MAX, 2, 2, 2, 2}, 2},
    };
    for (const Case& c : cases) {
        const StepList list(c.values);
        EXPECT_EQ(list.size(), c.values.size()) << c.what;
        EXPECT_EQ(list.Kept(), c.kept) << c.what;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(list[i], c.values[i]) << c.what << " at " << i;
        EXPECT_EQ(list.front(), c.values.front()) << c.what;
        EXPECT_EQ(list.back(), c.values.back()) << c.what;
        EXPECT_TRUE(list == c.values) << c.what;
        std::vector<double> other = c.values;
        other.back() += 1;
        EXPECT_FALSE(list == other) << c.what;
        other.pop_back();
        EXPECT_FALSE(list == other) << c.what << ": shorter";
    }
    const StepList none(std::vector<double>{});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.Kept(), 0u);
    EXPECT_TRUE(none == std::vector<double>{});

    const StepList withNan(std::vector<double>{1, nan, nan, 2});
    EXPECT_TRUE(std::isnan(withNan[1]) && std::isnan(withNan[2]));
    EXPECT_EQ(withNan[3], 2);
}

TEST(StepLists, CopiesHoldOneListAndADenseOneIsHeldWithItsSource)
{
    const StepList list(std::vector<double>{1, 1, 1, 1, 2});
    const StepList copy = list;
    EXPECT_TRUE(copy.SameList(list));
    EXPECT_EQ(list.Holders(), 2);
    EXPECT_FALSE(StepList(std::vector<double>{1, 1, 1, 1, 2}).SameList(list)) << "an equal list is another one";

    const PointValues source = std::vector<double>{1, 2, 3};
    const StepList every = StepList::Every(source);
    EXPECT_EQ(source.Holders(), 2) << "the values are held, not copied";
    EXPECT_TRUE(every == (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(every.Kept(), 3u);
    EXPECT_TRUE(StepList::Every(PointValues()).empty());
}

} // namespace
