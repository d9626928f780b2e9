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

// An axis of no finite positive length is one column, one past an int
// counts its columns up to the int's largest (no conversion past it); bars
// listed apart follow the columns, each alone in its own column.
TEST(BarEnvelope, SizesThatAreNoPlainLengthAndBarsListedApart)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double most = double(std::numeric_limits<int>::max() - 1);
    const struct {
        const char* name;
        double first, step, length;
        int lastColumn;
    } cases[] = {
        {"an infinite axis", 0.5, 1.0, inf, 0},
        {"an axis of NaN length", 0.5, 1.0, nan, 0},
        {"an axis of no length", 0.5, 1.0, 0.0, 0},
        {"a negative axis", 0.5, 1.0, -5.0, 0},
        {"an axis past an int", 0.5, 1e10, 1e12, int(most)},
        {"the largest double", 0.5, 1e300, std::numeric_limits<double>::max(), int(most)},
        {"bars far past the end of an axis past an int", 0.5, inf, 1e12, int(most)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BarColumn> folded = FoldBars({0, 0, 0}, {1, 5, 2}, c.first, c.step, c.length);
        ASSERT_FALSE(folded.empty());
        EXPECT_EQ(folded.back().column, c.lastColumn);
        for (const BarColumn& column : folded) {
            EXPECT_GE(column.column, 0);
            EXPECT_FALSE(column.apart);
        }
    }

    // Ten bars in three columns, the third and the eighth listed apart (and
    // one past the bars, and one without a number, which give nothing).
    std::vector<double> from(10, 0.0), to = {1, 2, 3, 9, 4, 5, 6, 7, 8, 2};
    to[5] = nan;
    const std::vector<BarColumn> folded = FoldBars(from, to, 0.0, 0.3, 3.0, {2, 7, 40, 5});
    ASSERT_EQ(folded.size(), 5u);
    EXPECT_EQ(folded[0].highAt, 3u) << "the columns as without the list";
    EXPECT_EQ(folded[1].highAt, 6u);
    EXPECT_EQ(folded[2].highAt, 8u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(folded[i].apart);
    const struct {
        size_t bar;
        int column;
        double high;
    } apart[] = {{2, 0, 3}, {7, 2, 7}};
    for (size_t i = 0; i < 2; ++i) {
        const BarColumn& alone = folded[3 + i];
        EXPECT_TRUE(alone.apart);
        EXPECT_EQ(alone.lowAt, apart[i].bar);
        EXPECT_EQ(alone.highAt, apart[i].bar);
        EXPECT_EQ(alone.column, apart[i].column);
        EXPECT_EQ(alone.high, apart[i].high);
        EXPECT_EQ(alone.low, 0.0);
    }

    // Bars are folded when narrower than a pixel, however few.
    const struct {
        double width;
        bool folds;
    } widths[] = {{0.02, true}, {0.999, true}, {1.0, false}, {24.0, false}, {nan, true}, {0.0, true}, {-1.0, true}};
    for (const auto& w : widths)
        EXPECT_EQ(BarsFold(w.width), w.folds) << w.width;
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

// Of labels along a folded axis only those that can be told apart are
// kept: from the axis' start on, each one that begins a gap past the end
// of the last kept; labels of no text or no place are never kept, and the
// kept ones come back in their list's order whatever order they stand in.
TEST(LabelsApart, KeepsFromTheStartOnlyLabelsThatDoNotTouch)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<double> centres, extents;
        double gap;
        std::vector<size_t> kept;
    } cases[] = {
        {"none", {}, {}, 2.0, {}},
        {"apart already", {10, 30, 50}, {10, 10, 10}, 2.0, {0, 1, 2}},
        {"touching within the gap", {10, 21, 32}, {10, 10, 10}, 2.0, {0, 2}},
        {"exactly a gap apart", {10, 22, 34}, {10, 10, 10}, 2.0, {0, 1, 2}},
        {"a crowd at one place", {5, 5, 5, 5, 40}, {8, 8, 8, 8, 8}, 1.0, {0, 4}},
        {"a long label hides its neighbours", {10, 14, 18, 60}, {80, 4, 4, 4}, 0.0, {0, 3}},
        {"listed out of order", {50, 10, 30}, {10, 10, 10}, 2.0, {0, 1, 2}},
        {"no text or no place", {10, 20, nan, 40}, {0, 4, 4, -1}, 0.0, {1}},
        {"a gap that is no number counts as none", {10, 20}, {10, 10}, nan, {0, 1}},
        {"more places than extents", {10, 30, 50}, {10, 10}, 2.0, {0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelsApart(c.centres, c.extents, c.gap), c.kept) << c.name;
}

// A million labels on 500 pixels keep a few dozen, spread over the whole
// axis, none touching the next.
TEST(LabelsApart, AMillionLabelsOnAFewHundredPixelsAreKeptAFewApart)
{
    const size_t count = 1000000;
    std::vector<double> centres(count), extents(count, 30.0);
    for (size_t k = 0; k < count; ++k)
        centres[k] = 500.0 * (double(k) + 0.5) / double(count);
    const std::vector<size_t> kept = LabelsApart(centres, extents, 4.0);
    ASSERT_GE(kept.size(), 10u);
    EXPECT_LE(kept.size(), size_t(500 / 34 + 1));
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_GE(centres[kept[i]] - centres[kept[i - 1]], 34.0 - 1e-9);
    EXPECT_GT(centres[kept.back()], 450.0) << "the labels run to the axis' end";
}

TEST(LabelsApart, ALabelsExtentAlongItsAxisFollowsItsTurn)
{
    const double quarter = 3.14159265358979323846 / 2;
    EXPECT_NEAR(LabelExtentAlong(40, 10, 0.0, false), 40.0, 1e-9) << "level along the bottom: its width";
    EXPECT_NEAR(LabelExtentAlong(40, 10, quarter, false), 10.0, 1e-9) << "upright along the bottom: its height";
    EXPECT_NEAR(LabelExtentAlong(40, 10, 0.0, true), 10.0, 1e-9) << "level up the left: its height";
    EXPECT_NEAR(LabelExtentAlong(40, 10, quarter / 2, false), 50.0 * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(LabelExtentAlong(40, 10, std::numeric_limits<double>::quiet_NaN(), false), 40.0, 1e-9);
}

// A chart's padding as the window and the page both read it: shares of the
// category axis from 0 to 1 at its start and its end, none that is no
// number, and none at all where the two leave the bars no room.
TEST(BarEnvelope, APaddingKeepsItsSharesOfTheAxisWhileTheBarsHaveRoom)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<float> pad;
        float start, end;
    } cases[] = {
        {{0.1f, 0.2f}, 0.1f, 0.2f}, {{0.0f, 0.0f}, 0.0f, 0.0f}, {{0.4f, 0.59f}, 0.4f, 0.59f},
        {{0.25f}, 0.25f, 0.0f},      {{}, 0.0f, 0.0f},           {{-0.5f, 0.3f}, 0.0f, 0.3f},
        {{nan, 0.3f}, 0.0f, 0.3f},   {{0.2f, inf}, 0.2f, 0.0f},  {{0.6f, 0.6f}, 0.0f, 0.0f},
        {{0.5f, 0.5f}, 0.0f, 0.0f},  {{1.5f, 0.0f}, 0.0f, 0.0f}, {{0.1f, 0.2f, 0.9f}, 0.1f, 0.2f},
    };
    for (const auto& c : cases) {
        const AxisPadding got = AxisPaddingOf(c.pad);
        EXPECT_EQ(got.start, c.start) << ::testing::PrintToString(c.pad);
        EXPECT_EQ(got.end, c.end) << ::testing::PrintToString(c.pad);
    }
}

} // namespace
