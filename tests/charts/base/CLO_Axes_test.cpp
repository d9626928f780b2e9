// Axis ranges and ticks of a chart layout: value, category and date scales,
// their labels, the tick cap, month and year lengths, value texts, shares
// and the legacy axis bounds.
#include "charts/base/CLO_Base.h"
#include "charts/base/FontContextFixture.h"
#include "data/looks/ChartValueText.h"

#include "support/DaySerial.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <imgui.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using tarvo::test::DaySerial;

// Drives the axis code of CLO_Base without a window: each test feeds values into the layout's
// global range, lets UpdateAxisGrid derive bounds, units and ticks, and compares them with numbers
// worked out by hand. Values must go in before the grid is computed, because automatic bounds come
// from the range gathered so far. The GridOptions passed in carry the settings and receive the
// results, while ticks and labels land in the layout's arrays, where x, y and z are slots 0, 1 and
// 2. A fresh layout per case keeps one range from widening the next.
struct AxisLayout : CLO_Base {
    AxisLayout() : CLO_Base(nullptr, -1) {}
    // Reads values onto an axis and computes its grid.
    void Axis(char axis, GridOptions& grid, std::vector<double> values, std::vector<std::string> categories = {},
              const std::string& format = {})
    {
        for (double value : values)
            UpdateGlobalMinMax(value, axis);
        UpdateAxisGrid(axis, grid, format, categories);
    }
};

// Label widths are measured with the default font of a context of the test's own.
class ChartAxisRange : public charts_test::FontContextTest {};

// The step into the last tick is left out, because a scale closes on its upper bound even when
// that is no full unit away: 0, 4, 8, 10 has a last step of 2. Lists of fewer than three ticks
// therefore pass unchecked, so callers test the size or the ends themselves.
void ExpectEvenSteps(const std::vector<double>& ticks, double unit, const std::string& name)
{
    for (size_t i = 1; i + 1 < ticks.size(); ++i)
        EXPECT_NEAR(ticks[i] - ticks[i - 1], unit, 1e-9) << name << " tick " << i;
}

TEST_F(ChartAxisRange, ValueScalesFindDivisionsBoundsAndEvenTicks)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        bool preferZero;
        int divisions;
        // These are limits, not exact bounds: the scale may round outward past the data but must
        // never cut it off.
        double boundLowAtMost, boundHighAtLeast;
    };
    const Case cases[] = {
        {"3..17 from zero", {3, 17, 9}, true, 5, 0, 17},
        {"-8..-2 up to zero", {-8, -2}, true, 8, -8, 0},
        {"0.2..3.1", {0.2, 3.1}, false, 6, 0.2, 3.1},
    };
    for (const Case& c : cases) {
        AxisLayout layout;
        GridOptions grid;
        grid.Type = 1;
        grid.PreferZero = c.preferZero;
        layout.Axis('y', grid, c.values);
        EXPECT_EQ(grid.Divisions, c.divisions) << c.name;
        EXPECT_LE(grid.MinBound, c.boundLowAtMost) << c.name;
        EXPECT_GE(grid.MaxBound, c.boundHighAtLeast) << c.name;
        // Only positive data must start exactly at zero. For -8..-2 zero is the upper end, which
        // the bound check above already covers.
        if (c.preferZero && c.values[0] > 0) {
            EXPECT_EQ(grid.MinBound, 0) << c.name;
        }
        const std::vector<double>& majors = layout.MajorTicks[1];
        ASSERT_GE(majors.size(), 2u) << c.name;
        EXPECT_EQ(majors.front(), grid.MinBound) << c.name;
        EXPECT_EQ(majors.back(), grid.MaxBound) << c.name;
        ExpectEvenSteps(majors, grid.MajorUnit, c.name);
        EXPECT_DOUBLE_EQ(grid.MinorUnit, grid.MajorUnit / 4) << c.name;
        const std::vector<double>& minors = layout.MinorTicks[1];
        // Counts the minor steps strictly between the bounds, including those that fall on a major
        // tick. A span of 3 with unit 0.25 has 12 steps and so 11 inner ticks. Taking off 1e-9
        // before rounding up keeps floating-point noise in the quotient from adding a thirteenth
        // step.
        EXPECT_EQ(minors.size(), size_t(std::ceil((grid.MaxBound - grid.MinBound) / grid.MinorUnit - 1e-9)) - 1)
            << c.name;
        ExpectEvenSteps(minors, grid.MinorUnit, c.name);
        ASSERT_EQ(layout.TickLabels[1].size(), majors.size()) << c.name;
        EXPECT_FALSE(layout.LabelSamples[1].empty()) << c.name;
        // Ticks for y must not spill into the slots of x and z.
        EXPECT_TRUE(layout.MajorTicks[0].empty() && layout.MajorTicks[2].empty()) << c.name;
    }
}

TEST_F(ChartAxisRange, ValueScaleLabelsFollowTheFormatAndTheFixedBounds)
{
    AxisLayout layout;
    GridOptions grid;
    grid.Type = 1;
    // With the automatics off, the values 1 and 2 cannot pull the bounds away from 0..10 or change
    // the unit.
    grid.AutoMin = grid.AutoMax = grid.AutoMajor = false;
    grid.MinBound = 0;
    grid.MaxBound = 10;
    grid.MajorUnit = 4;
    grid.Divisions = 3;
    layout.Axis('x', grid, {1, 2}, {}, "0.00");
    // Steps of 4 give 0, 4 and 8; the bound 10 is then added as the closing tick, although it is
    // only 2 further on.
    EXPECT_EQ(layout.MajorTicks[0], (std::vector<double>{0, 4, 8, 10}));
    EXPECT_EQ(layout.TickLabels[0], (std::vector<std::string>{"0.00", "4.00", "8.00", "10.00"}));
    // The sample kept for measuring is the longest of the four texts.
    EXPECT_EQ(layout.LabelSamples[0], "10.00");
    EXPECT_EQ(grid.Divisions, 3);

    // Rewrites the labels over the ticks already there, so a format change needs no new grid. An
    // empty code falls back to the plain number.
    layout.UpdateAxisLabelFormat('x', grid, "", {});
    EXPECT_EQ(layout.TickLabels[0], (std::vector<std::string>{"0", "4", "8", "10"}));
}

TEST_F(ChartAxisRange, EmptyAndFlatValueScalesShowOneTick)
{
    {
        AxisLayout layout;
        GridOptions grid;
        grid.Type = 1;
        grid.PreferZero = false;
        layout.Axis('y', grid, {});
        // With no value read, the range still holds its inverted start of DBL_MAX and -DBL_MAX;
        // the scale must give a single tick at 0 and not step through that span.
        EXPECT_EQ(layout.MajorTicks[1], std::vector<double>{0});
        EXPECT_TRUE(layout.MinorTicks[1].empty());
    }
    {
        AxisLayout layout;
        GridOptions grid;
        grid.Type = 1;
        grid.PreferZero = false;
        layout.Axis('y', grid, {5, 5});
        EXPECT_EQ(layout.MajorTicks[1].size(), 1u);
        EXPECT_TRUE(layout.MinorTicks[1].empty());
    }
    AxisLayout layout;
    // Neither a NaN nor a letter that names no axis may move the range of y.
    layout.UpdateGlobalMinMax(std::nan(""), 'y');
    layout.UpdateGlobalMinMax(3, 'w');
    EXPECT_EQ(layout.GlobalMin[1], DBL_MAX);
    layout.UpdateGlobalMinMax(-1, 4, 'z');
    EXPECT_EQ(layout.GlobalMin[2], -1);
    EXPECT_EQ(layout.GlobalMax[2], 4);
    layout.ResetGlobalMinMax();
    // The maximum restarts at the lowest double, so that the first value read afterwards replaces
    // it, even a negative one.
    EXPECT_EQ(layout.GlobalMax[2], -DBL_MAX);
}

TEST_F(ChartAxisRange, CategoryScalesTickEveryCategoryAndLabelIt)
{
    AxisLayout layout;
    // The number of categories comes from the longest series, not from values, so it has to be set
    // before the grid is computed.
    layout.MaxSeriesLength = 3;
    GridOptions grid;
    layout.Axis('x', grid, {}, {"North", "South", "East"});
    EXPECT_EQ(grid.Type, 0);
    EXPECT_EQ(grid.Divisions, 6);
    EXPECT_EQ(grid.MinBound, 0);
    EXPECT_EQ(grid.MaxBound, 3);
    EXPECT_EQ(grid.MajorUnit, 1);
    EXPECT_EQ(layout.MajorTicks[0], (std::vector<double>{0, 1, 2, 3}));
    ASSERT_EQ(layout.MinorTicks[0].size(), 11u);
    EXPECT_EQ(layout.MinorTicks[0].front(), 0.25);
    EXPECT_EQ(layout.MinorTicks[0].back(), 2.75);
    // Three categories have four edges. Each name sits on the edge its category starts at, which
    // leaves the closing edge at 3 with an empty label.
    EXPECT_EQ(layout.TickLabels[0], (std::vector<std::string>{"North", "South", "East", ""}));

    AxisLayout single;
    single.MaxSeriesLength = 1;
    GridOptions one;
    single.Axis('x', one, {}, {"Only"});
    // A lone category is ticked at its middle and not at the edges 0 and 1, so its one label has
    // one tick.
    EXPECT_EQ(single.MajorTicks[0], std::vector<double>{0.5});
    EXPECT_EQ(single.TickLabels[0], std::vector<std::string>{"Only"});

    // Twelve categories in five divisions: whole-number steps that end on the last category.
    AxisLayout many;
    many.MaxSeriesLength = 12;
    GridOptions five;
    five.Divisions = 5;
    many.Axis('x', five, {});
    EXPECT_EQ(many.MajorTicks[0].front(), 0);
    EXPECT_EQ(many.MajorTicks[0].back(), 12);
    // 12 / 5 is 2.4, which would put ticks inside categories, hence the demand for a whole-number
    // unit.
    EXPECT_EQ(five.MajorUnit, std::ceil(five.MajorUnit));
    ExpectEvenSteps(many.MajorTicks[0], five.MajorUnit, "twelve categories");
}

TEST_F(ChartAxisRange, CategoryLabelsOfAMismatchedCountComeOnlyWithAFormat)
{
    AxisLayout layout;
    layout.MaxSeriesLength = 3;
    GridOptions grid;
    const std::vector<std::string> categories = {"1", "2.5"};
    layout.Axis('x', grid, {}, categories);
    // Two names for three categories cannot be matched up, so every tick stays blank, but the
    // labels still number as many as the ticks.
    EXPECT_EQ(layout.TickLabels[0], (std::vector<std::string>{"", "", "", ""}));

    layout.UpdateAxisLabelFormat('x', grid, "0.00", categories);
    // With a format the names are read as numbers and laid out in order, "2.5" becoming "2.50";
    // ticks beyond the list stay blank.
    EXPECT_EQ(layout.TickLabels[0], (std::vector<std::string>{"1.00", "2.50", "", ""}));
    layout.UpdateAxisLabelFormat('x', grid, "", categories);
    EXPECT_EQ(layout.TickLabels[0], (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(ChartAxisRange, DateScalesStepByDaysMonthsOrYears)
{
    const double jan1 = DaySerial(2023, 1, 1), dec31 = DaySerial(2023, 12, 31);
    AxisLayout layout;
    GridOptions grid;
    grid.Type = 2;
    grid.Divisions = 5;
    layout.Axis('x', grid, {jan1, dec31});
    EXPECT_EQ(grid.MajorBase, 'M');
    EXPECT_EQ(grid.MajorUnit, 1);
    EXPECT_EQ(grid.MajorStart, jan1);
    std::vector<double> expected = {jan1};
    for (int month = 2; month <= 12; ++month)
        expected.push_back(DaySerial(2023, month, 1));
    // The last day is no month start but still closes the axis, making 13 ticks for twelve months.
    expected.push_back(dec31);
    EXPECT_EQ(layout.MajorTicks[0], expected);
    EXPECT_EQ(grid.MinorBase, 'D');
    EXPECT_EQ(grid.MinorUnit, 8);
    ASSERT_FALSE(layout.MinorTicks[0].empty());
    EXPECT_EQ(layout.MinorTicks[0].front(), jan1 + 8);
    ExpectEvenSteps(layout.MinorTicks[0], 8, "minor days");
    EXPECT_LT(layout.MinorTicks[0].back(), dec31);

    struct Span {
        double days;
        double unit;
    };
    // Day units settle on whole weeks or a single day. Over five divisions, 100 days would be 20
    // each and become 21, and 30 days would be 6 and become 7, while 10 days step by 1.
    for (Span span : {Span{100, 21}, Span{30, 7}, Span{10, 1}}) {
        AxisLayout days;
        GridOptions dayGrid;
        dayGrid.Type = 2;
        dayGrid.Divisions = 5;
        days.Axis('x', dayGrid, {jan1, jan1 + span.days});
        EXPECT_EQ(dayGrid.MajorBase, 'D') << span.days;
        EXPECT_EQ(dayGrid.MajorUnit, span.unit) << span.days;
        EXPECT_EQ(dayGrid.MajorStart, jan1) << span.days;
    }

    AxisLayout decade;
    GridOptions years;
    years.Type = 2;
    years.Divisions = 5;
    decade.Axis('x', years, {DaySerial(2010, 8, 10), DaySerial(2010, 8, 10) + 3652});
    EXPECT_EQ(years.MajorBase, 'Y');
    EXPECT_EQ(years.MajorUnit, 2);
    // The start moves back from 10 August to 1 July, and later ticks count from there: two years
    // on for the next major, three months on for the first minor.
    EXPECT_EQ(years.MajorStart, DaySerial(2010, 7, 1));
    EXPECT_EQ(years.MinorBase, 'M');
    EXPECT_EQ(years.MinorUnit, 3);
    EXPECT_EQ(decade.MajorTicks[0][1], DaySerial(2012, 7, 1));
    EXPECT_EQ(decade.MinorTicks[0].front(), DaySerial(2010, 10, 1));
}

TEST_F(ChartAxisRange, TinyUnitsStopAtTheTickCap)
{
    AxisLayout values;
    GridOptions grid;
    grid.Type = 1;
    grid.AutoMajor = grid.AutoMinor = false;
    // Over 0..100 this unit asks for 1e14 ticks, and the minor unit below for 1e302, so only the
    // cap ends the work.
    grid.MajorUnit = 1e-12;
    grid.MinorUnit = 1e-300;
    values.Axis('y', grid, {0, 100});
    // The one extra place is for the closing tick at the upper bound, which must survive the cap.
    EXPECT_LE(values.MajorTicks[1].size(), CLO_Base::MaxAxisTicks + 1);
    EXPECT_LE(values.MinorTicks[1].size(), CLO_Base::MaxAxisTicks);
    EXPECT_EQ(values.MajorTicks[1].back(), grid.MaxBound);

    AxisLayout categories;
    categories.MaxSeriesLength = 5000000;
    GridOptions many;
    many.Divisions = 1e9f;
    many.AutoMinor = false;
    many.MinorUnit = 1e-9;
    categories.Axis('x', many, {});
    EXPECT_LE(categories.MajorTicks[0].size(), CLO_Base::MaxAxisTicks + 2);
    EXPECT_LE(categories.MinorTicks[0].size(), CLO_Base::MaxAxisTicks);

    AxisLayout dates;
    GridOptions days;
    days.Type = 2;
    days.MajorBase = days.MinorBase = 'D';
    days.AutoMajor = days.AutoMinor = false;
    days.MajorStart = DaySerial(2000, 1, 1);
    // Too small to change a day serial near 36,526, where neighbouring doubles lie about 7e-12
    // apart: adding it gives the same number again, so a loop waiting to reach the end would never
    // finish.
    days.MajorUnit = 1e-15;
    days.MinorUnit = 1e-7;
    dates.Axis('x', days, {DaySerial(2000, 1, 1), DaySerial(2001, 1, 1)});
    EXPECT_LE(dates.MajorTicks[0].size(), CLO_Base::MaxAxisTicks + 2);
    EXPECT_LE(dates.MinorTicks[0].size(), CLO_Base::MaxAxisTicks);
}

TEST_F(ChartAxisRange, MonthsAndYearsCountPartialPeriodsByTheirLength)
{
    AxisLayout layout;
    const double jan15 = DaySerial(2023, 1, 15), mar15 = DaySerial(2023, 3, 15);
    // Each partial month counts by its own length: 17/31 of January, the whole of February and
    // 14/31 of March make exactly 2. Swapped ends give the same amount with a minus sign.
    EXPECT_NEAR(layout.GetRangeInBaseUnits('M', jan15, mar15), 2.0, 1e-12);
    EXPECT_NEAR(layout.GetRangeInBaseUnits('M', mar15, jan15), -2.0, 1e-12);
    EXPECT_EQ(layout.GetRangeInBaseUnits('M', jan15, jan15), 0.0);
    EXPECT_EQ(layout.GetRangeInBaseUnits('Y', std::nan(""), jan15), 0.0);
    EXPECT_EQ(layout.GetRangeInBaseUnits('D', jan15, mar15), mar15 - jan15);
    // Three whole years count as 3 although 2020 is a leap year; the 182 days up to 2 July are
    // then divided by the 365 of 2023.
    EXPECT_NEAR(layout.GetRangeInBaseUnits('Y', DaySerial(2020, 1, 1), DaySerial(2023, 7, 2)), 3 + 182.0 / 365, 1e-12);
    EXPECT_NEAR(layout.GetRangeInBaseUnits('Y', DaySerial(2019, 7, 2), DaySerial(2020, 1, 1)), 183.0 / 365, 1e-12);

    double value = DaySerial(2023, 2, 1);
    layout.AdjustVal(value, 'M', jan15, mar15, 2.0);
    // AdjustVal changes the value in place so that months take equal widths. 1 February is 17/31
    // of a month into a range of 2 months, so it lands about 16.2 days along the 59, not 17.
    EXPECT_NEAR(value, jan15 + (mar15 - jan15) * (17.0 / 31) / 2, 1e-9);
    double day = 7;
    layout.AdjustVal(day, 'D', 0, 10, 10);
    EXPECT_EQ(day, 7);
}

TEST_F(ChartAxisRange, ValueTextsSharesAndLegacyBounds)
{
    AxisLayout layout;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(layout.GetFormattedValue(nan, "0.00"), "");
    // A NaN with its sign bit set must come out empty as well, even under a date code.
    EXPECT_EQ(layout.GetFormattedValue(-nan, "yyyy-mm-dd"), "");
    EXPECT_EQ(layout.GetFormattedValue(2.5, ""), "2.5");
    EXPECT_EQ(layout.GetFormattedValue(2.5, "0.00"), "2.50");
    EXPECT_EQ(layout.GetFormattedValue(DaySerial(2023, 3, 15), "yyyy-mm-dd"), "2023-03-15");
    // A slice's or a bubble's value as the published page's tips write it
    // (ChartValueText, the one rule of both).
    const struct {
        double value;
        const char* code;
        // Without a code a value keeps at most six decimals and loses trailing zeros, yet never
        // its whole digits: 0.1234567 is rounded to 0.123457 while 125338895.24 stays complete.
        const char* text;
    } tips[] = {{125338895.24, "", "125338895.24"}, {0.1234567, "", "0.123457"},  {8989334.0, "", "8989334"},
                {6762.890000000001, "", "6762.89"},  {1234.5, "#,##0.00", "1,234.50"}, {8989334.0, "#,##0", "8,989,334"}};
    ChartValueText::Formats page;
    for (const auto& t : tips) {
        EXPECT_EQ(layout.GetFormattedValue(t.value, t.code), t.text) << t.value << " in \"" << t.code << "\"";
        EXPECT_EQ(ChartValueText::Text(t.value, t.code, page), t.text) << t.value << " on the page";
    }

    // A NaN adds nothing to the sum but keeps its place as 0, so shares still line up with their
    // values: 1/4, 0, 3/4.
    EXPECT_EQ(CLO_Base::GetSeriesPerc({1, nan, 3}), (std::vector<float>{0.25f, 0.0f, 0.75f}));
    // A total passed in replaces the sum, so the shares need not add up to 1.
    EXPECT_EQ(CLO_Base::GetSeriesPerc({1, nan, 3}, 10), (std::vector<float>{0.1f, 0.0f, 0.3f}));
    EXPECT_TRUE(CLO_Base::GetSeriesPerc({}).empty());

    ChartBase details;
    // Bounds come as low and high pairs, x first and then y. A flag of 1 fixes its bound, while 0
    // stores the number but leaves it automatic. Two entries reach x alone, so y keeps its
    // defaults, and an axis given as null is skipped.
    details.AxisBound = {0, 10};
    details.AxisBoundFlag = {1, 0};
    GridOptions x, y;
    CLO_Base::DEPRC_AxisBounds(details, &x, &y, nullptr);
    EXPECT_EQ(x.MinBound, 0);
    EXPECT_EQ(x.MaxBound, 10);
    EXPECT_FALSE(x.AutoMin);
    EXPECT_TRUE(x.AutoMax);
    EXPECT_EQ(y.MaxBound, GridOptions{}.MaxBound);
    EXPECT_TRUE(y.AutoMin && y.AutoMax);

    // Bounds without their flags stay automatic.
    details.AxisBound = {1, 2, 3, 4};
    // One flag for four bounds fixes only the low end of x. The numbers for y are still copied, as
    // its MinBound of 3 shows.
    details.AxisBoundFlag = {1};
    CLO_Base::DEPRC_AxisBounds(details, &x, &y, nullptr);
    EXPECT_FALSE(x.AutoMin);
    EXPECT_TRUE(y.AutoMin && y.AutoMax);
    EXPECT_EQ(y.MinBound, 3);
    // An empty list must leave the grid as it was and not reset it to defaults.
    details.AxisBound.clear();
    GridOptions untouched;
    untouched.MinBound = 7;
    CLO_Base::DEPRC_AxisBounds(details, &untouched, nullptr, nullptr);
    EXPECT_EQ(untouched.MinBound, 7);
}

} // namespace
