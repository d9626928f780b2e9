// Bars too many to draw one by one, drawn as what their pixels show: of the
// bars whose middles fall in one pixel column along the category axis, the
// span from the lowest end to the highest, as one bar of the column. The
// window's bar panes and the data server's bar models fold their bars so, a
// chart of a million bars kept to a bar a pixel column, its tallest and
// lowest bars still seen.
#pragma once

#include <cstddef>
#include <vector>

// The most bars a chart draws one by one; past them, each series' bars are
// drawn as their envelope.
inline constexpr size_t kMostBarsApart = 20000;

// One pixel column's bars of a series.
struct BarColumn {
    int column = 0;          // pixels from the category axis' start
    double low = 0, high = 0; // the lowest and highest end on the value axis, in values
    size_t lowAt = 0, highAt = 0; // the bars (categories) that reach them
};

// The envelope of one series' bars: bar k spans from[k] to to[k] on the
// value axis (a bar without a number is none) and stands with its middle at
// first + k * step pixels along a category axis length pixels long; a middle
// off the axis counts to its nearest end column. The columns that hold a
// bar, in their order.
std::vector<BarColumn> FoldBars(const std::vector<double>& from, const std::vector<double>& to, double first,
                                double step, double length);

// The ends of each category's bar of every series, stacked or not: stacked,
// a series' bar starts where the earlier series' bars of its sign ended.
// from and to get one list per series.
void BarEnds(const std::vector<const std::vector<double>*>& series, bool stacked,
             std::vector<std::vector<double>>& from, std::vector<std::vector<double>>& to);

struct BarSpacing;

// Where the middles of a series' bars stand along a category axis laid out
// by slots (in its units): bar k of series s at first + k * step.
struct BarRun {
    double first = 0.0, step = 0.0;
};
BarRun BarRunOf(const BarSpacing& slots, int series, int categories, bool stacked, int groupType, int s);
