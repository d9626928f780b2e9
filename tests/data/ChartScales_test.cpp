// The chart computations the program's charts and the web page share: a
// value axis' range, step and ticks.
#include "data/ChartScales.h"

#include <gtest/gtest.h>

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

} // namespace
