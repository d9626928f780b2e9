// Bars folded a pixel column a bar, as the window's bar panes and the data
// server's bar models both fold them: each column from its lowest bar end
// to its highest, against a column-by-column count of its own; stacked
// bars' ends; where a series' bars stand along the axis.
#include "data/looks/BarEnvelope.h"
#include "data/records/ChartScales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

struct Column {
    double low, high;
    size_t lowAt, highAt;
};

// Every bar looked at alone: its column, and the column's ends.
std::map<int, Column> BruteForce(const std::vector<double>& from, const std::vector<double>& to, double first,
                                 double step, double length)
{
    std::map<int, Column> out;
    for (size_t k = 0; k < from.size(); ++k) {
        if (std::isnan(from[k]) || std::isnan(to[k]))
            continue;
        int column = int(std::floor(first + double(k) * step));
        column = std::clamp(column, 0, int(std::ceil(length)) - 1);
        const double low = std::min(from[k], to[k]), high = std::max(from[k], to[k]);
        const auto [at, fresh] = out.emplace(column, Column{low, high, k, k});
        if (fresh)
            continue;
        if (low < at->second.low)
            at->second = {low, at->second.high, k, at->second.highAt};
        if (high > at->second.high)
            at->second = {at->second.low, high, at->second.lowAt, k};
    }
    return out;
}

TEST(BarEnvelope, EachPixelColumnSpansItsLowestToItsHighestBarAsEveryBarAloneSays)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 random(7);
    struct Case {
        size_t bars;
        double first, step, length;
    };
    // Dense, sparse (a column between bars), bars off both ends, one column.
    const Case cases[] = {{1000000, 0.0004, 0.0008, 800.0}, {300, 1.5, 2.7, 810.0},
                          {5000, -3.0, 0.25, 600.5},       {50, 0.2, 0.0, 10.0}};
    for (const Case& c : cases) {
        std::vector<double> from(c.bars), to(c.bars);
        for (size_t k = 0; k < c.bars; ++k) {
            from[k] = k % 7 == 0 ? double(int(random() % 50)) - 25.0 : 0.0;
            to[k] = k % 997 == 0 ? nan : from[k] + double(int(random() % 2001)) - 1000.0;
        }
        to[c.bars - 1] = 1e9; // the last bar the tallest
        const std::vector<BarColumn> folded = FoldBars(from, to, c.first, c.step, c.length);
        const std::map<int, Column> expected = BruteForce(from, to, c.first, c.step, c.length);
        ASSERT_EQ(folded.size(), expected.size()) << c.bars << " bars";
        size_t j = 0;
        for (const auto& [column, e] : expected) {
            const BarColumn& got = folded[j++];
            EXPECT_EQ(got.column, column);
            EXPECT_EQ(got.low, e.low) << "column " << column;
            EXPECT_EQ(got.high, e.high) << "column " << column;
            EXPECT_EQ(got.lowAt, e.lowAt) << "column " << column;
            EXPECT_EQ(got.highAt, e.highAt) << "column " << column;
        }
        EXPECT_EQ(folded.back().high, 1e9);
        EXPECT_EQ(folded.back().highAt, c.bars - 1);
        EXPECT_LE(folded.back().column, int(std::ceil(c.length)) - 1);
    }
    // Middles that are no number fall in the end columns, not past them.
    const std::vector<BarColumn> wild =
        FoldBars({0, 0}, {1, 2}, 0.0, std::numeric_limits<double>::infinity(), 100.0);
    ASSERT_EQ(wild.size(), 2u);
    EXPECT_EQ(wild[0].column, 0);
    EXPECT_EQ(wild[1].column, 99);
    EXPECT_TRUE(FoldBars({}, {}, 0.0, 1.0, 100.0).empty());
}

TEST(BarEnvelope, StackedBarsStartWhereTheEarlierSeriesOfTheirSignEnded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> a = {3, -2, nan, 4}, b = {2, -1, 5}, c = {-4, 6, 1, 1};
    std::vector<std::vector<double>> from, to;
    BarEnds({&a, &b, &c}, true, from, to);
    ASSERT_EQ(from.size(), 3u);
    EXPECT_EQ(from[1], (std::vector<double>{3, -2, 0}));
    EXPECT_EQ(to[1], (std::vector<double>{5, -3, 5}));
    EXPECT_EQ(from[2], (std::vector<double>{0, 0, 5, 4}));
    EXPECT_EQ(to[2], (std::vector<double>{-4, 6, 6, 5}));
    EXPECT_TRUE(std::isnan(from[0][2]) && std::isnan(to[0][2])) << "no number, no bar";
    BarEnds({&a, &b}, false, from, to);
    EXPECT_EQ(from[1], (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(to[1], b);
}

TEST(BarEnvelope, EachSeriesBarsStandAtTheMiddlesOfTheirSlots)
{
    const std::vector<float> gaps = {0.2f, 0.3f};
    struct Case {
        bool stacked;
        int groupType;
    };
    for (const Case& c : {Case{false, 0}, Case{false, 1}, Case{true, 0}}) {
        const BarSpacing slots = BarSlots(1000.0, 3, 4, c.stacked, c.groupType, 0.5f, gaps);
        // Bars in their slots' order: groups of bars, each bar as wide as
        // the slots' width, the inner gap between those of a group.
        std::vector<double> middles;
        double at = slots.start;
        for (int g = 0; g < slots.groups; ++g) {
            for (int b = 0; b < slots.perGroup; ++b) {
                middles.push_back(at + slots.width / 2);
                at += slots.width + (b + 1 < slots.perGroup ? slots.inner : 0.0);
            }
            at += slots.between;
        }
        for (int s = 0; s < 3; ++s) {
            const BarRun run = BarRunOf(slots, 3, 4, c.stacked, c.groupType, s);
            for (int k = 0; k < 4; ++k) {
                const size_t slot = c.stacked ? size_t(k) : c.groupType == 1 ? size_t(s * 4 + k) : size_t(k * 3 + s);
                EXPECT_NEAR(run.first + k * run.step, middles[slot], 1e-9)
                    << "series " << s << ", category " << k << (c.stacked ? " stacked" : "") << " group type "
                    << c.groupType;
            }
        }
    }
}

} // namespace
