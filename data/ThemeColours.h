// The default colour themes as chart, dashboard and column files keep them:
// ordered lists of 0xRRGGBB colours. Here, below the UI, so that the records
// that store a theme read and write it without the drawing code.
#pragma once

#include <vector>

namespace Blocks {

extern const std::vector<int> DefaultChartColorTheme;   // {0x061B42, 0x225EA8, 0x7FCDBB, 0xFFFFD9}
extern const std::vector<int> DefaultHeatmapColorTheme; // {0x440154, 0x31668D, 0x35B778, 0xFDE724}

} // namespace Blocks
