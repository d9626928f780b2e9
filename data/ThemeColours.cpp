/*
 * Defines the two default themes, each four colours from dark to light.
 */
#include "data/ThemeColours.h"

namespace Blocks {

const std::vector<int> DefaultChartColorTheme = {0x061B42, 0x225EA8, 0x7FCDBB, 0xFFFFD9};
const std::vector<int> DefaultHeatmapColorTheme = {0x440154, 0x31668D, 0x35B778, 0xFDE724};

} // namespace Blocks
