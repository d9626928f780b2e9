// Sizes and ranges a chart computes from its values, the same wherever the
// chart is drawn: the value and date axes' ranges, steps and ticks, the bars' places,
// a pie slice's share as text and the size of a word-cloud word by its rank.
#pragma once

#include "data/records/CoreChartTypes.h"
#include "data/records/TextList.h"

#include <cstddef>
#include <string>
#include <vector>

class FormatCode;

// No axis of a chart, in the window or on a published page, gets more
// ticks than this, whatever units the user set.
constexpr size_t kMostAxisTicks = 10000;

// The ends and the step of a value axis.
struct ValueAxisSpan {
    double lo = 0.0, hi = 0.0, step = 1.0;
    int divisions = 5;
};

// The number of divisions an axis from lo to hi takes: the grid's own when
// it sets one, else by the span from zero (or lo) to hi.
int AxisDivisions(double lo, double hi, float gridDivisions);

// A value axis over values from dataLo to dataHi (none read when dataLo >
// dataHi, taken as 0 to 0): zero taken in when the grid prefers it, the
// grid's fixed ends where it has them, and the automatic ends and step at
// the nice ticks about that range.
ValueAxisSpan ValueAxisRange(double dataLo, double dataHi, const GridOptions& grid);

// The major ticks of a value axis: its least end, then one a step further
// each while below the greatest end, which ends the list in place of a step
// that would pass it; at most `most` of them before that end.
std::vector<double> ValueAxisTicks(const ValueAxisSpan& span, size_t most);

// Appends start + i * unit for i = 1 while below the whole steps of unit in
// span (rounded up, in single precision when singlePrecision), stopping
// at `most` entries of out or where a step no longer moves the value.
void AppendAxisSteps(std::vector<double>& out, double start, double unit, double span, bool singlePrecision,
                     size_t most);

// The ticks of a category axis over n categories, from 0 to n, one unit a
// category, in the given number of divisions: fewer divisions than
// categories step the majors by the grid's major unit (chosen here when it
// is automatic) from 0, and end them at n; a single category has one major
// in its middle; else the axis is split evenly. The minors step by the
// minor unit (a quarter of the major one when automatic). The units are
// written back to the grid; at most `most` ticks of each kind are walked.
void CategoryAxisTicks(GridOptions& grid, double n, int divisions, std::vector<double>& majors,
                       std::vector<double>& minors, size_t most);

// The category of count a tick of a category axis at value labels: the
// nearest whole number, halves to the even one; -1 for none.
int CategoryAtTick(double value, size_t count);

// The labels of a category axis' major ticks: each tick's category's label
// (CategoryAtTick) in the label format where the format reads it, as it
// stands where it does not; an empty label where no category stands, and
// for every tick when the categories do not label the axis (`labelled`).
std::vector<std::string> CategoryTickLabels(const std::vector<double>& majors, const TextList& categories,
                                            bool labelled, const std::string& labelFormat, FormatCode& formatter);

// The series whose labels name a chart's categories: the first whose label
// list (`labels` of a series) is not empty; -1 for none.
template <class List, class Labels>
int CategoryLabelSeries(const List& series, Labels labels)
{
    int i = 0;
    for (const auto& s : series) {
        if (!labels(s).empty())
            return i;
        ++i;
    }
    return -1;
}

// The ticks of a date axis from lo to hi (day serial numbers) in the given
// number of divisions: the majors are lo, the grid's first major where it
// lies inside, each step of the major unit in the major base ('D' days, 'M'
// months, 'Y' years) below hi, and hi; the minors every step of the minor
// unit from the first major, inside the axis. A spacing the grid leaves
// automatic (or has no base for) is chosen here and written back to the
// grid, as its base; at most `most` ticks of each kind are walked.
void DateAxisTicks(GridOptions& grid, double lo, double hi, int divisions, std::vector<double>& majors,
                   std::vector<double>& minors, size_t most);

// How many units ('M' months, 'Y' years) lie from one date to another,
// each part of a month or year by that period's own length in days (the
// average length outside the calendar), negative when to is the earlier;
// for any other unit the days between.
double DateUnitsBetween(char unit, double from, double to);

// Where a date stands on an axis from `from` to `to` that steps by months
// or years: as far along as its months or years from `from` are of span,
// the axis' own length in them. A day axis places it as it is.
double DatePlace(double value, char unit, double from, double to, double span);

// Where the bars of a bar chart stand along its category axis of the given
// length: each bar's width, the gap between the bars of a group and that
// between groups, the room before the first bar, and how many groups of
// how many bars there are (a stack is a group of one bar).
struct BarSpacing {
    double width = 0.0, inner = 0.0, between = 0.0, start = 0.0;
    int groups = 0, perGroup = 1;
};
// The bars' size is their share of the axis (at least 0.1); gaps[0] the
// share of the room left that goes between the bars of a group, gaps[1]
// that between groups. Bars group by category unless groupType is 1, when
// they group by series.
BarSpacing BarSlots(double length, int series, int categories, bool stacked, int groupType, float barSize,
                    const std::vector<float>& gaps);

// The bars' size and gaps a chart that fits its bars takes for its number
// of series and of values: gaps gets its two entries.
void BarAutoFit(size_t series, int values, float& barSize, std::vector<float>& gaps);

// A slice's share of the whole (0.3 for 30%) as its label shows it: in
// percent with two decimals, "30.00%".
std::string SharePercentText(double share);

// The size of the word at a place of a word cloud's list (0 the first and
// largest), in units of which the cloud's canvas is 2000 wide, before any
// cap by the plot: two falling curves mixed by dampen, the steeper one's
// weight.
float WordRankSize(int rank, float dampen);
