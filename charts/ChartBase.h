// The chart record every chart layout holds. Only the fields the chart pane
// and the colour themes reach are here yet; the chart files add the rest.
#pragma once

#include <string>
#include <vector>

#include "ui/core/ColorThemes.h"

struct ChartAnimationOptions {
    bool HasTimeSeries = false;
};

struct ChartBase {
    std::string Type;
    std::string Title;
    std::vector<int> ColorTheme = Blocks::DefaultChartColorTheme;
    std::vector<int> ColorHighlights;
    // 1 where the highlight colour follows the theme.
    std::vector<int> UseHighlights;
    float ColorSmooth = 0.1f;
    ChartAnimationOptions Animation;
};
