// Sizes a chart computes from its values, the same wherever the chart is
// drawn: a pie slice's share as text and the size of a word-cloud word by
// its rank.
#pragma once

#include <string>

// A slice's share of the whole (0.3 for 30%) as its label shows it: in
// percent with two decimals, "30.00%".
std::string SharePercentText(double share);

// The size of the word at a place of a word cloud's list (0 the first and
// largest), in units of which the cloud's canvas is 2000 wide, before any
// cap by the plot: two falling curves mixed by dampen, the steeper one's
// weight.
float WordRankSize(int rank, float dampen);
