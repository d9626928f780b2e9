// A bubble chart's size legend as the window measures it: a column per
// series, the series' name over a row per size level, each row the level's
// sample bubble beside the level's value.
#pragma once

#include <cstddef>
#include <vector>

// The largest bubble's diameter in chip sizes of the legend.
inline constexpr float kMaxBubbleFactor = 18.0f;

struct BubbleLegendSize {
    float width = 0.0f, height = 0.0f;
};

// The legend's size in content units for the series count, the levels'
// shares of the largest size, the legend font's line height, the widest
// level text and the legend's chip size and spacing: per series a column
// as wide as the largest sample, a margin and the widest text (the names
// take no width), and under a row for the names a row per level as high as
// its sample or the text, whichever is higher. Where no size is above 0,
// one row of the text's height.
BubbleLegendSize BubbleLegendExtent(size_t seriesCount, const std::vector<float>& levels, float fontHeight,
                                    float textWidth, float chipSize, float chipSpacing, float minChipSize,
                                    float maxFactor, double zMax);
