// The details every chart has in common: type, title, colour theme and
// highlights, gaps and grouping, legend, title font, layout and animation.
// A chart file keeps it under "Details"; dashboard publishing sends it as a
// byte stream.
#pragma once

#include <string>
#include <vector>

#include "data/records/CoreChartTypes.h"
#include "data/colours/ThemeColours.h"

struct ChartBase {
    ChartBase() = default;
    explicit ChartBase(std::string type, std::string title = {});

    std::string Type;
    std::string Title;
    std::vector<int> ColorTheme = Blocks::DefaultChartColorTheme;
    // Two highlight colours; -1 for none.
    std::vector<int> ColorHighlights = {-1, -1};
    // Per highlight: in use when greater than 0.
    std::vector<int> UseHighlights = {1, 1};
    std::vector<float> HighlightSlices = {0.1f, 0.25f};
    float ColorSmooth = 0.1f;
    std::vector<float> Gaps;
    int GroupType = 0;
    LegendOptions Legend;
    bool ShowTitle = true;
    FontOptions TitleFont{0, 28.0f, 0, true, false, false, 1.0f};
    std::vector<float> TitlePos = {0.5f, 0.035f};
    LayoutOptions Layout;
    AnimateOptions Animation;

    // Legacy axis bounds (x min, x max, y min, y max, z min, z max) with one
    // flag per bound, non-zero where the user fixed it. Only the byte-stream
    // form carries them: each chart's details keep those they were read
    // with, and write them again.
    std::vector<double> AxisBound;
    std::vector<int> AxisBoundFlag;

    // The highlight colours as sent: -1 wherever a highlight is not in use.
    std::vector<int> EffectiveHighlights() const;
    // The bar (0 to last, in the chart's order) a highlight at a position of
    // 0 to 1 of HighlightSlices falls on: the nearest; a position that is no
    // number is the first bar, one past either end (a chart file may hold
    // any float) that end's bar.
    static int HighlightIndex(float position, int last);

    TARVO_CHART_RECORD_FORMS(ChartBase)
};
