// The lists a chart's layouts share: a step list keeps a running extreme
// where it changes and reads back every point as it was added; a list of X
// positions that number the rows keeps only their count.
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
        // Values the list is expected to store: the number of runs of equal neighbours while that
        // is at most half the points, and otherwise one value a point.
        size_t kept;
    };
    // {1, 2, 3, 3, 4, 4} has four runs over six points, more than half, so all six are kept; {1,
    // 2, 2, 3, 3, 3} has three, exactly half, so just the three are. These two cases pin the
    // threshold.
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
        // One more on the last value makes a list of equal length that differs at its end. This
        // works because the cases end in small numbers; -DBL_MAX + 1 would round back to -DBL_MAX.
        other.back() += 1;
        EXPECT_FALSE(list == other) << c.what;
        // With the changed value gone, what is left is a true prefix of the list, so the
        // comparison has to fail on length alone.
        other.pop_back();
        EXPECT_FALSE(list == other) << c.what << ": shorter";
    }
    // The empty list stands outside the table because the loop there calls front and back, which
    // an empty vector does not have.
    const StepList none(std::vector<double>{});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.Kept(), 0u);
    EXPECT_TRUE(none == std::vector<double>{});

    // NaN is unequal to itself, so == cannot check these entries, and a run test by == sees a
    // change at every NaN. Reading 2 at index 3 shows that the entry after them keeps its place.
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

// Positions exactly 0, 1, ... n-1 keep their count and no list; any other
// list, however close, is held as it came.
TEST(PositionLists, RowNumbersKeepOnlyTheirCount)
{
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> positions;
        // Whether the list should collapse to its count. The -0.0 case matters because -0.0 ==
        // 0.0, so a plain comparison with the row number would accept it and lose the sign.
        bool rows;
    };
    const Case cases[] = {
        {"the row numbers", {0, 1, 2, 3}, true},
        {"one row", {0}, true},
        {"numbered from 1", {1, 2, 3, 4}, false},
        {"a negative zero first", {-0.0, 1, 2, 3}, false},
        {"a NaN among them", {0, 1, nan, 3}, false},
        {"one out of place", {0, 1, 3, 2}, false},
        {"a fraction off", {0, 1, 2.5, 3}, false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PositionList list;
        list = c.positions;
        EXPECT_EQ(list.RowNumbered(), c.rows);
        // || binds tighter than ?:, so both row numbers and an empty list expect no holder.
        EXPECT_EQ(list.Holders(), c.rows || c.positions.empty() ? 0 : 1) << "a list is held only when kept";
        ASSERT_EQ(list.size(), c.positions.size());
        EXPECT_EQ(list.empty(), c.positions.empty());
        const std::vector<double> copy = list.Copy();
        ASSERT_EQ(copy.size(), c.positions.size());
        for (size_t i = 0; i < copy.size(); ++i) {
            // The sign is compared apart because == treats -0.0 and 0.0 as equal.
            EXPECT_EQ(std::signbit(list[i]), std::signbit(c.positions[i])) << i;
            EXPECT_TRUE(list[i] == c.positions[i] || (std::isnan(list[i]) && std::isnan(c.positions[i]))) << i;
            EXPECT_TRUE(copy[i] == list[i] || (std::isnan(copy[i]) && std::isnan(list[i]))) << i;
        }
        if (!c.positions.empty() && !std::isnan(c.positions.back()))
            EXPECT_EQ(list.back(), c.positions.back());
    }

    const PositionList rows = PositionList::RowNumbers(3);
    EXPECT_TRUE(rows.RowNumbered());
    EXPECT_TRUE(rows == (std::vector<double>{0, 1, 2}));
    EXPECT_FALSE(rows == (std::vector<double>{0, 1}));
    EXPECT_FALSE(rows == (std::vector<double>{0, 1, 3}));
    // Seen as its PointValues part, a row-numbered list looks empty although its size is 3, so
    // code reading it that way would miss the points.
    EXPECT_TRUE(static_cast<const PointValues&>(rows).empty()) << "row numbers hold no list";
    EXPECT_TRUE(PositionList::RowNumbers(0).empty());
    PositionList cleared = rows;
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
    EXPECT_FALSE(cleared.RowNumbered());

    // Copies of a kept list hold that list.
    const PositionList kept = std::vector<double>{5, 7, 9};
    const PositionList copy = kept;
    EXPECT_EQ(kept.Holders(), 2);
    // Equal addresses show that both lists read the same vector, which equal contents would not.
    EXPECT_EQ(&static_cast<const PointValues&>(copy).Values(), &static_cast<const PointValues&>(kept).Values());
}

// The running extremes of row numbers are the row numbers, and keep nothing.
TEST(PositionLists, EveryRowNumberReadsBackItsRow)
{
    const StepList every = StepList::Every(PositionList::RowNumbers(5));
    EXPECT_TRUE(every == (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(every.size(), 5u);
    // Nothing is kept, yet size is 5 and back is 4: both follow from the count, as value i is i.
    EXPECT_EQ(every.Kept(), 0u);
    EXPECT_EQ(every.back(), 4);
    EXPECT_TRUE(StepList::Every(PositionList()).empty());

    const PositionList kept = std::vector<double>{2, 4, 8};
    const StepList held = StepList::Every(kept);
    EXPECT_TRUE(held == (std::vector<double>{2, 4, 8}));
    EXPECT_EQ(kept.Holders(), 2) << "a kept list is held, not copied";
}

} // namespace
