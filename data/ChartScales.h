// Sizes and ranges a chart computes from its values, the same wherever the
// chart is drawn: the value axis' range, step and ticks, a pie slice's
// share as text and the size of a word-cloud word by its rank.
#pragma once

#include "data/CoreChartTypes.h"

#include <cstddef>
#include <string>
#include <vector>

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

// A slice's share of the whole (0.3 for 30%) as its label shows it: in
// percent with two decimals, "30.00%".
std::string SharePercentText(double share);

// The size of the word at a place of a word cloud's list (0 the first and
// largest), in units of which the cloud's canvas is 2000 wide, before any
// cap by the plot: two falling curves mixed by dampen, the steeper one's
// weight.
float WordRankSize(int rank, float dampen);
