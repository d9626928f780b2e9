// The chart computations the program's charts and the web page share: a
// value axis' range, step and ticks, a date axis' ticks, and the places of a bar chart's bars.
#include "data/records/ChartScales.h"
#include "data/values/FormatCode.h"
#include "support/DaySerial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

GridOptions Grid(bool preferZero)
{
    GridOptions grid;
    grid.Type = 1;
    grid.PreferZero = preferZero;
    return grid;
}

// The ranges the program's own charts showed for the same values (a bar of
// amounts up to 44; a scatter of units 1 to 6 against amounts 10 to 45), and
// the grid's own ends, steps and divisions where it sets them.
TEST(ChartScales, AValueAxisTakesTheNiceRangeAboutItsValues)
{
    struct Case {
        const char* name;
        double lo, hi;
        GridOptions grid;
        double from, to, step;
    };
    GridOptions fixedMax = Grid(true);
    fixedMax.AutoMax = false;
    fixedMax.MaxBound = 100.0;
    GridOptions fixedMin = Grid(false);
    fixedMin.AutoMin = false;
    fixedMin.MinBound = 5.0;
    GridOptions ownStep = Grid(true);
    ownStep.AutoMajor = false;
    ownStep.MajorUnit = 4.0;
    GridOptions four = Grid(true);
    four.Divisions = 4.0f;
    const double none = std::numeric_limits<double>::max();
    const Case cases[] = {
        {"bars from zero", 12, 44, Grid(true), 0, 50, 10},
        {"scatter x", 1, 6, Grid(false), 1, 7, 1},
        {"scatter y", 10, 45, Grid(false), 8, 48, 8},
        {"below zero", -20, 1234.5, Grid(true), -300, 1500, 300},
        {"a fixed greatest end", 12, 44, fixedMax, 0, 100, 20},
        {"a fixed least end", 12, 44, fixedMin, 5, 48, 8},
        {"its own step", 12, 44, ownStep, 0, 50, 4},
        {"four divisions", 12, 44, four, 0, 45, 15},
        {"no values", none, -none, Grid(true), 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ValueAxisSpan span = ValueAxisRange(c.lo, c.hi, c.grid);
        EXPECT_DOUBLE_EQ(span.lo, c.from) << c.name;
        EXPECT_DOUBLE_EQ(span.hi, c.to) << c.name;
        EXPECT_DOUBLE_EQ(span.step, c.step) << c.name;
    }
}

// The major ticks of a value axis: a step apart from its least end, its
// greatest end last even where a fixed end is off the steps, as the
// program's axes and the web page's both show them.
TEST(ChartScales, AValueAxisTicksFromItsLeastEndToItsGreatest)
{
    struct Case {
        const char* name;
        ValueAxisSpan span;
        size_t most;
        std::vector<double> ticks;
    };
    const double big = 1e17; // where a step of 1 no longer moves the value
    const Case cases[] = {
        {"nice ends", {0, 50, 10, 5}, 10000, {0, 10, 20, 30, 40, 50}},
        {"a fixed least end off the steps", {5, 48, 8, 5}, 10000, {5, 13, 21, 29, 37, 45, 48}},
        {"a fixed greatest end off the steps", {0, 50, 15, 4}, 10000, {0, 15, 30, 45, 50}},
        {"below zero", {-300, 1500, 300, 6}, 10000, {-300, 0, 300, 600, 900, 1200, 1500}},
        {"held to the most ticks", {0, 50, 10, 5}, 3, {0, 10, 20, 50}},
        {"no step", {0, 50, 0, 5}, 10000, {0, 50}},
        {"no span", {0, 0, 0, 5}, 10000, {0}},
        {"ends the wrong way round", {10, 2, 1, 5}, 10000, {2}},
        {"a step that does not move the value", {big, big + 64, 1, 5}, 10000, {big, big + 64}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueAxisTicks(c.span, c.most), c.ticks) << c.name;
}

// A category axis over n categories as the program's charts tick it: a
// single category's tick in its middle, a tick per category when the
// divisions allow it, else a major unit apart from 0 (the unit chosen for
// the divisions, or the grid's own held to the axis' length) ending at n;
// the minors a quarter of a major unit apart.
TEST(ChartScales, ACategoryAxisTicksItsCategories)
{
    const auto grid = [](float divisions, double majorUnit) {
        GridOptions g;
        g.Type = 0;
        g.Divisions = divisions;
        g.AutoMajor = !(majorUnit > 0);
        g.MajorUnit = majorUnit > 0 ? majorUnit : 1;
        return g;
    };
    std::vector<double> sevens, each;
    for (int t = 0; t < 200; t += 7)
        sevens.push_back(t);
    sevens.push_back(200);
    for (int t = 0; t <= 200; ++t)
        each.push_back(t);
    struct Case {
        const char* name;
        double n;
        GridOptions grid;
        std::vector<double> majors;
        double unit;
        size_t minors;
    };
    const Case cases[] = {
        {"one category", 1, grid(-1, 0), {0.5}, 0.5, 7},
        {"three categories", 3, grid(-1, 0), {0, 1, 2, 3}, 1, 11},
        {"200 categories seven apart", 200, grid(5, 7), sevens, 7, 114},
        {"a unit past the axis held to it", 200, grid(5, 500), {0, 200}, 200, 3},
        {"as many divisions as categories", 200, grid(200, 0), each, 1, 799},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridOptions g = c.grid;
        std::vector<double> majors, minors;
        CategoryAxisTicks(g, c.n, AxisDivisions(0, c.n, g.Divisions), majors, minors, 10000);
        EXPECT_EQ(majors, c.majors);
        EXPECT_EQ(g.MajorUnit, c.unit);
        EXPECT_EQ(g.MinorUnit, c.unit / 4);
        EXPECT_EQ(minors.size(), c.minors);
    }
    // Automatic: fewer ticks than categories, a whole number of them apart,
    // from 0 to the end.
    GridOptions g = grid(-1, 0);
    std::vector<double> majors, minors;
    CategoryAxisTicks(g, 200, AxisDivisions(0, 200, g.Divisions), majors, minors, 10000);
    ASSERT_GE(majors.size(), 3u);
    EXPECT_LT(majors.size(), 60u);
    EXPECT_EQ(g.MajorUnit, std::round(g.MajorUnit));
    EXPECT_EQ(majors.front(), 0.0);
    EXPECT_EQ(majors.back(), 200.0);
    EXPECT_EQ(majors[1], g.MajorUnit);
}

// The category a tick labels: the nearest, halves going to the even one;
// none before the first or from one past the last.
TEST(ChartScales, ATickLabelsItsNearestCategory)
{
    const struct {
        double at;
        int category;
    } cases[] = {{0.4, 0},  {1.5, 2},  {2.5, 2}, {3, 3}, {0.5, 0}, {-0.4, 0}, {-1, -1}, {3.5, -1}, {4, -1},
                 {std::numeric_limits<double>::quiet_NaN(), -1}, {1e300, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CategoryAtTick(c.at, 4), c.category) << c.at;
    EXPECT_EQ(CategoryAtTick(0, 0), -1) << "no categories";
}

// A category axis' ticks are labelled with their categories, in the axis'
// label format where it reads them (a number as a date, a text as it
// stands); the tick past the last category and categories that do not
// label the axis give none.
TEST(ChartScales, CategoryTicksAreLabelledWithTheirCategoriesInTheLabelFormat)
{
    const TextList dates(std::vector<std::string>{"45000", "45001", "45002"});
    const TextList words(std::vector<std::string>{"north", "south", "east"});
    const struct {
        const char* name;
        const TextList& categories;
        bool labelled;
        const char* format;
        std::vector<std::string> labels;
    } cases[] = {
        {"as they stand", words, true, "", {"north", "south", "east", ""}},
        {"numbers read as dates", dates, true, "d mmm yyyy", {"15 Mar 2023", "16 Mar 2023", "17 Mar 2023", ""}},
        {"numbers in a number format", dates, true, "#,##0.0", {"45,000.0", "45,001.0", "45,002.0", ""}},
        {"texts a number format does not read", words, true, "0.00", {"north", "south", "east", ""}},
        {"not labelling the axis", dates, false, "d mmm yyyy", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormatCode formatter;
        EXPECT_EQ(CategoryTickLabels({0, 1, 2, 3}, c.categories, c.labelled, c.format, formatter), c.labels);
    }
    FormatCode formatter;
    EXPECT_EQ(CategoryTickLabels({0.5}, TextList(std::vector<std::string>{"only"}), true, "", formatter),
              std::vector<std::string>{"only"})
        << "a single category's tick in its middle";
    EXPECT_EQ(CategoryTickLabels({0, 2}, TextList(), true, "", formatter), std::vector<std::string>(2))
        << "no categories";
}

// The categories are named by the first series with labels, wherever it
// stands among the series; none without one.
TEST(ChartScales, TheFirstSeriesWithLabelsNamesTheCategories)
{
    using Lists = std::vector<std::vector<std::string>>;
    const struct {
        Lists series;
        int named;
    } cases[] = {
        {{{"a"}, {"b"}}, 0},
        {{{}, {"b", "c"}, {"d"}}, 1},
        {{{}, {}}, -1},
        {{}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CategoryLabelSeries(c.series, [](const std::vector<std::string>& s) -> const std::vector<std::string>& { return s; }), c.named)
            << c.series.size();
}

// The bars' places along a 1000 long axis as the program draws them: one
// series of three bars, two series grouped by category and by series, and
// stacked; and the size and gaps a chart that fits its bars takes.
TEST(ChartScales, BarsStandInTheirGroupsWithTheGapsBetween)
{
    struct Case {
        const char* name;
        int series, categories;
        bool stacked;
        int groupType;
        float size;
        std::vector<float> gaps;
        double width, inner, between, start;
        int groups, perGroup;
    };
    const Case cases[] = {
        // 0.3 of 1000 over 3 bars; the other 700 half between the groups, the rest at the ends.
        {"one series", 1, 3, false, 0, 0.3f, {0.2f, 0.5f}, 100, 0, 175, 175, 3, 1},
        // Six bars of 50; of the 700 left 0.2 between the two bars of each
        // of the 3 groups, half of the other 560 between the groups.
        {"grouped by category", 2, 3, false, 0, 0.3f, {0.2f, 0.5f}, 50, 140.0 / 3, 140, 140, 3, 2},
        // By series: two groups of three bars, 0.2 of the 700 between the bars
        // of each, half of the rest between the two groups.
        {"grouped by series", 2, 3, false, 1, 0.3f, {0.2f, 0.5f}, 50, 35, 280, 140, 2, 3},
        {"stacked", 2, 3, true, 0, 0.3f, {0.2f, 0.5f}, 100, 0, 175, 175, 3, 1},
        {"a size below the least", 1, 4, false, 0, 0.05f, {0.0f, 1.0f}, 25, 0, 300, 0, 4, 1},
        {"no gaps given", 1, 2, false, 0, 0.5f, {}, 250, 0, 50, 225, 2, 1},
        {"no categories", 1, 0, false, 0, 0.3f, {0.2f, 0.5f}, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BarSpacing b = BarSlots(1000.0, c.series, c.categories, c.stacked, c.groupType, c.size, c.gaps);
        EXPECT_NEAR(b.width, c.width, 1e-3);
        EXPECT_NEAR(b.inner, c.inner, 1e-3);
        EXPECT_NEAR(b.between, c.between, 1e-3);
        EXPECT_NEAR(b.start, c.start, 1e-3);
        EXPECT_EQ(b.groups, c.groups);
        EXPECT_EQ(b.perGroup, c.perGroup);
        if (c.categories > 0) {
            // The bars and gaps fill the axis, the ends alike.
            const double used = b.groups * (b.perGroup * b.width + (b.perGroup - 1) * b.inner) + (b.groups - 1) * b.between;
            EXPECT_NEAR(2 * b.start + used, 1000.0, 1e-6);
        }
    }

    struct Fit {
        size_t series;
        int values;
        float size, gap0, gap1;
    };
    const Fit fits[] = {
        {1, 3, 0.02384393f * 3 + 0.2559827f, 0.2f, 0.02569364f * 3 + 0.4784104f},
        {1, 30, 0.75f, 0.1f, 0.95f},
        {2, 3, 0.006763551f * 3 + 0.4400157f, 0.1f, 0.01526316f * 3 + 0.5384211f},
        {3, 40, 0.64f, 0.2f, 0.95f},
    };
    for (const Fit& f : fits) {
        float size = 0.0f;
        std::vector<float> gaps;
        BarAutoFit(f.series, f.values, size, gaps);
        EXPECT_FLOAT_EQ(size, f.size) << f.series << " series of " << f.values;
        ASSERT_EQ(gaps.size(), 2u);
        EXPECT_FLOAT_EQ(gaps[0], f.gap0) << f.series << " series of " << f.values;
        EXPECT_FLOAT_EQ(gaps[1], f.gap1) << f.series << " series of " << f.values;
    }
}

using tarvo::test::DaySerial;

// Every first of a month from (year, month) on, count of them, step months apart.
std::vector<double> Firsts(int year, int month, int count, int step)
{
    std::vector<double> out;
    for (int k = 0; k < count; ++k) {
        const int m = month - 1 + k * step;
        out.push_back(DaySerial(year + m / 12, m % 12 + 1, 1));
    }
    return out;
}

std::vector<double> Joined(std::vector<double> a, const std::vector<double>& b, std::vector<double> c = {})
{
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// A date axis steps by days, months or years by its span, from the ends and
// the first of the spacing's period, as the program's date axes and the web
// page's both show them; a spacing the grid fixes is kept.
TEST(ChartScales, ADateAxisStepsByDaysMonthsOrYears)
{
    struct Case {
        const char* name;
        double lo, hi;
        GridOptions grid;
        size_t most;
        char base;
        double unit;
        std::vector<double> majors;
        char minorBase;
        double minorUnit;
    };
    GridOptions quarters;
    quarters.AutoMajor = false;
    quarters.MajorBase = 'M';
    quarters.MajorUnit = 3;
    quarters.MajorStart = DaySerial(2024, 2, 1);
    const double jan1 = DaySerial(2024, 1, 1), jan31 = DaySerial(2024, 1, 31);
    const Case cases[] = {
        {"a month by weeks", jan1, jan31, GridOptions(), 1000, 'D', 7,
         {jan1, jan1 + 7, jan1 + 14, jan1 + 21, jan1 + 28, jan31}, 'D', 1.75},
        {"ten days by days", jan1, jan1 + 10, GridOptions(), 1000, 'D', 1,
         Joined({jan1}, {jan1 + 1, jan1 + 2, jan1 + 3, jan1 + 4, jan1 + 5, jan1 + 6, jan1 + 7, jan1 + 8, jan1 + 9},
                {jan1 + 10}),
         'D', 0.25},
        {"a year by months", DaySerial(2024, 1, 15), DaySerial(2024, 12, 20), GridOptions(), 1000, 'M', 1,
         Joined({DaySerial(2024, 1, 15)}, Firsts(2024, 2, 11, 1), {DaySerial(2024, 12, 20)}), 'D', 8},
        {"years from the half year", DaySerial(2010, 8, 10), DaySerial(2024, 3, 1), GridOptions(), 1000, 'Y', 2,
         Joined({DaySerial(2010, 8, 10)}, Firsts(2012, 7, 6, 24), {DaySerial(2024, 3, 1)}), 'M', 3},
        {"the grid's quarters", jan1, DaySerial(2024, 12, 15), quarters, 1000, 'M', 3,
         Joined({jan1}, Firsts(2024, 2, 4, 3), {DaySerial(2024, 12, 15)}), 'D', 23},
        {"held to the most ticks", jan1, jan31, GridOptions(), 3, 'D', 7, {jan1, jan1 + 7, jan1 + 14, jan31}, 'D', 1.75},
    };
    for (const Case& c : cases) {
        GridOptions grid = c.grid;
        grid.Type = 2;
        std::vector<double> majors, minors;
        DateAxisTicks(grid, c.lo, c.hi, 5, majors, minors, c.most);
        EXPECT_EQ(grid.MajorBase, c.base) << c.name;
        EXPECT_DOUBLE_EQ(grid.MajorUnit, c.unit) << c.name;
        EXPECT_EQ(majors, c.majors) << c.name;
        EXPECT_EQ(grid.MinorBase, c.minorBase) << c.name;
        EXPECT_DOUBLE_EQ(grid.MinorUnit, c.minorUnit) << c.name;
        // Minors lie inside the axis, rising, and no more than the most.
        EXPECT_LE(minors.size(), c.most) << c.name;
        for (size_t k = 0; k < minors.size(); ++k) {
            EXPECT_GT(minors[k], c.lo) << c.name;
            EXPECT_LT(minors[k], c.hi) << c.name;
            if (k)
                EXPECT_GT(minors[k], minors[k - 1]) << c.name;
        }
    }
    // A span outside the calendar walks no dates: the ends alone.
    GridOptions outside;
    outside.Type = 2;
    std::vector<double> majors, minors;
    DateAxisTicks(outside, -50, -10, 5, majors, minors, 1000);
    EXPECT_EQ(majors, (std::vector<double>{-50, -10}));
    EXPECT_TRUE(minors.empty());
}

} // namespace
