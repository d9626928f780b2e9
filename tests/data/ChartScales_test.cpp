// The chart computations the program's charts and the web page share: a
// value axis' range and step.
#include "data/ChartScales.h"

#include <gtest/gtest.h>

#include <limits>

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

} // namespace
