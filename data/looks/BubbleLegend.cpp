/*
 * Computes a bubble legend's size: the width grows with the series count, and the height adds a
 * row per level when zMax is positive.
 */
#include "data/looks/BubbleLegend.h"

#include <algorithm>

BubbleLegendSize BubbleLegendExtent(size_t seriesCount, const std::vector<float>& levels, float fh, float textW,
                                    float chipSize, float chipSpacing, float minChipSize, float maxFactor,
                                    double zMax)
{
    const float maxD = chipSize * maxFactor;
    const float minD = std::clamp(minChipSize, 0.0f, 1.0f) * maxD;
    const float width = static_cast<float>(seriesCount) * (maxD + textW + 16.0f) + 8.0f;
    if (!(zMax > 0))
        return {width, 2.0f * fh + 24.0f};
    float rows = 0.0f;
    // A level q of 0 gives minD and 1 gives maxD, but no row is lower than the text.
    for (float q : levels)
        rows += std::max(fh, minD + q * (maxD - minD));
    // The size is unsigned, so subtracting 1 from an empty list would wrap.
    const float gaps = levels.empty() ? 0.0f : static_cast<float>(levels.size() - 1) * chipSpacing;
    return {width, fh + 8.0f + 16.0f + gaps + rows};
}
