// The drawer of a bar chart: bars vertical or horizontal, grouped or
// stacked, with rounded ends, colour modes, highlights, value labels,
// category labels, axis lines and the two editable axis titles; a bar race
// slides every bar between its places as the time position moves.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/bar/CLO_Bar.h"
#include "ui/context/ColorThemes.h"

namespace Blocks {
class ColorThemeBlender;
}

class CDR_Bar : public virtual CDR_Base {
public:
    CDR_Bar(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
            float& height);
    ~CDR_Bar() override;

    void DrawPane() override;
    void Draw2DChart();

    // One rounded end of a bar: none, a semicircle, or two corners of Radius.
    struct BarEnd {
        enum Kind { None, Semicircle, Corners };
        Kind Shape = None;
        float Radius = 0.0f;
    };
    // The ends of a bar of the given thickness and length; r1 and r2 are
    // fractions of half the thickness (1 or more is a full round).
    static void ChooseEnds(float thickness, float length, float r1, float r2, BarEnd& first, BarEnd& second);

    // One bar of a frame, in screen pixels.
    struct PlacedBar {
        int Series = 0;
        int Category = 0;
        ImRect Box;
        // False for a bar without extent on the value axis (its box is a line).
        bool Drawn = true;
        bool Negative = false;
        float EndRadius = 0.0f;
        float BaseRadius = 0.0f;
        // Folded: a highlighted bar drawn alone over its column's envelope.
        bool Apart = false;
    };
    // Where a category's label runs along the category axis. A slot has its
    // span whether or not its bars hold values, so a missing value leaves the
    // label under its empty slot.
    struct CategorySpan {
        float From = 0.0f;
        float To = 0.0f;
        int Category = 0;
    };
    struct Placement {
        std::vector<PlacedBar> Bars;
        std::vector<CategorySpan> Spans;
        float BarWidth = 0.0f;
        // Where the bars start on the value axis (the zero line, or the
        // plot's edge when the axis does not reach zero).
        float ZeroLine = 0.0f;
        // Bars narrower than a pixel of the plot as drawn: each series' bars
        // folded to a bar a pixel column (FoldBars), each standing for the
        // category of its column's tallest bar, and each highlighted bar
        // drawn alone over its column in its colour. No value labels: a
        // column has no room for one, let alone for each of its bars.
        bool Folded = false;
        // Where the category axis starts: the padded plot's left edge, or
        // its foot up the left of a horizontal chart.
        float AxisStart = 0.0f;
    };
    // The category labels the axis draws, each with the span it is drawn
    // in: one a category, or folded, those of the axis' ticks that can be
    // told apart (in the axis font's own size, turned by angle).
    std::vector<std::pair<CategorySpan, std::string>> CategoryLabels(const Placement& placed, const CLO_Bar& l,
                                                                     bool horizontal, float angle,
                                                                     float fontSize) const;
    // The highlighted bars: series, category and colour.
    struct HighlightedBar {
        int Series = 0;
        int Category = 0;
        int Color = 0;
    };
    static std::vector<HighlightedBar> HighlightedBars(const CLO_Bar& layout);
    // The bars of the displayed series inside the padded plot padG, with the
    // bar order of a race frame (no order lists: the layout's own order).
    static Placement PlaceBars(const CLO_Bar& layout, const ImRect& padG, const BarDisplayData& raceFrame);

    // Value-label boxes for a bar growing up, down, left or right.
    static ImRect GetLabelBBUp(glm::vec2 dim, const ImRect& bar, float shift, bool inside);
    static ImRect GetLabelBBDown(glm::vec2 dim, const ImRect& bar, float shift, bool inside);
    static ImRect GetLabelBBLeft(glm::vec2 dim, const ImRect& bar, float shift, bool inside, float gap);
    static ImRect GetLabelBBRight(glm::vec2 dim, const ImRect& bar, float shift, bool inside, float gap);

    // Vertical bars: first colour, alpha and radius at the top. Horizontal
    // bars: first colour and alpha at the left, first radius at the right.
    void DrawVerticalBar(const ImRect& r, int c1, int c2, float a1, float a2, float r1, float r2);
    void DrawVerticalBar(const ImRect& r, Blocks::ColorThemeBlender& theme, float a1, float a2, float r1, float r2);
    void DrawHorizontalBar(const ImRect& r, int c1, int c2, float a1, float a2, float r1, float r2);
    void DrawHorizontalBar(const ImRect& r, Blocks::ColorThemeBlender& theme, float a1, float a2, float r1, float r2);

    CLO_Bar* BarLayout = nullptr;
    int32_t NumSeries = 0;
    int32_t NumCategories = 0;
    int32_t NumBars = 0;
    std::vector<std::vector<ImRect>> LabelBoxes;
    std::vector<std::vector<std::string>> LabelTexts;
    // The category axis' labels the last frame drew, in their order.
    std::vector<std::string> CategoryTexts;
    LabelTextInputData XAxisTitle;
    LabelTextInputData YAxisTitle;
    int32_t ArcSegments = 90;
    int32_t QuarterSegments = 45;
    int32_t ArcRings = 5;

private:
    // The sector of a rounded end, coloured along the bar's axis.
    void DrawEndSector(glm::vec2 centre, float radius, double from, double to, const std::vector<int>& stops,
                       int axis, float alpha, int segments, int rings);
    void DrawAxisTitles(const ImRect& plot, bool horizontal);
};
