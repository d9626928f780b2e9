// Bars too narrow to draw one by one, drawn as what their pixels show: of
// the bars whose middles fall in one pixel column along the category axis,
// the span from the lowest end to the highest, as one bar of the column.
// The window's bar panes (a dashboard's included) and the data server's bar
// models fold their bars so, a chart of a million bars kept to a bar a pixel
// column, its tallest and lowest bars still seen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether bars of that width, in pixels of the plot as drawn, are drawn as
// their envelope: bars narrower than one pixel (or of no width that reads)
// would leave the tallest of a column to the rasteriser, however few.
bool BarsFold(double barWidthPixels);

// One pixel column's bars of a series.
struct BarColumn {
    int column = 0;          // pixels from the category axis' start
    double low = 0, high = 0; // the lowest and highest end on the value axis, in values
    size_t lowAt = 0, highAt = 0; // the bars (categories) that reach them
    bool apart = false;       // a bar listed apart, alone in the column
};

// The envelope of one series' bars: bar k spans from[k] to to[k] on the
// value axis (a bar without a number is none) and stands with its middle at
// first + k * step pixels along a category axis length pixels long; a middle
// off the axis counts to its nearest end column, and an axis whose length is
// no finite positive number has one column. The columns that hold a bar, in
// their order; then, for each bar listed apart (a highlighted bar, which
// keeps its colour), a column of that bar alone, to be drawn over the
// envelope.
std::vector<BarColumn> FoldBars(const std::vector<double>& from, const std::vector<double>& to, double first,
                                double step, double length, const std::vector<size_t>& apart = {});

// The ends of each category's bar of every series, stacked or not: stacked,
// a series' bar starts where the earlier series' bars of its sign ended.
// from and to get one list per series.
void BarEnds(const std::vector<const std::vector<double>*>& series, bool stacked,
             std::vector<std::vector<double>>& from, std::vector<std::vector<double>>& to);

struct BarSpacing;

// The shares of a chart's category axis its padding keeps free of bars (or
// of a line's points) at the axis' start and at its end, from the chart's
// horizontal padding (the left and the right of a chart of upright bars or
// of a line, the foot and the head of a horizontal bar chart's axis): each
// a share from 0 to 1, one that is no number none, and no padding at all
// where the two would leave the bars no room. The window's bar charts and
// the published page's bars and lines are padded by it.
struct AxisPadding {
    float start = 0.0f, end = 0.0f;
};
AxisPadding AxisPaddingOf(const std::vector<float>& chartPadX);

// Where the middles of a series' bars stand along a category axis laid out
// by slots (in its units): bar k of series s at first + k * step.
struct BarRun {
    double first = 0.0, step = 0.0;
};
BarRun BarRunOf(const BarSpacing& slots, int series, int categories, bool stacked, int groupType, int s);

// Of the category labels along a folded bar axis, those that can be told
// apart: label k stands centred at centres[k] pixels along the axis and
// takes extents[k] pixels of it (its width level, what its turn leaves of
// width and height turned); from the axis' start on, a label is kept when
// it begins at least gap pixels past the end of the last one kept, so no
// two kept labels touch. A label of no text (an extent of 0 or less, or no
// finite place) is never kept. The kept labels' indexes, in their order.
// The window and the published page thin the labels of a folded bar chart
// by it, as they fold its bars: a million categories on a few hundred
// pixels would otherwise be drawn over each other as one band.
std::vector<size_t> LabelsApart(const std::vector<double>& centres, const std::vector<double>& extents, double gap);

// Of a folded bar axis' tick labels, those that can be told apart, as the
// window and the published page both keep them, from the same inputs:
// texts[i] stands centred at centres[i] along the axis from its start, in
// the chart's own units (the window's at no zoom, the page's room), and
// takes of it what the measuring font (FontMeasure) gives the text at
// fontSize, turned by angle; kept by LabelsApart with half the font size
// between two. The kept labels' indexes, in their order.
std::vector<size_t> FoldedLabelsApart(const std::vector<double>& centres, const std::vector<std::string>& texts,
                                      float fontSize, float angle, bool alongY);

// How much of an axis a label of that width and height takes, turned by
// angle radians from level: along x (the bottom axis) level labels take
// their width, along y (a horizontal chart's category axis) their height.
double LabelExtentAlong(double width, double height, double angle, bool alongY);
