// The drawer of a bubble chart: the plot area with grid, ticks, axes and
// editable axis titles, one bubble per point whose diameter grows with its
// size value, data labels, a trend line per series with a movable box for
// its equation, and the size legend that shows which bubble size stands
// for which value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/bubble/CLO_BubblePlot.h"
#include "data/looks/BubbleLegend.h"

class CDR_BubblePlot : public virtual CDR_Base {
public:
    CDR_BubblePlot(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                   float& height);
    ~CDR_BubblePlot() override;

    void Init() override;
    void DrawPane() override;
    void DrawBubblePlot();
    void ImplUpdateLegend(float& width, float& height) override;
    void ImplDrawLegend() override;

    // The diameter of a bubble of size z among sizes up to zMax: linear
    // between the smallest and the largest diameter; NaN for no bubble.
    static float BubbleDiameter(double z, double zMax, float maxD, float minChipSize);
    // "y = " slope "x + " intercept, and the R-squared line, four decimals.
    static std::string EquationText(const std::vector<double>& coefficients);
    static std::string RSquaredText(double rSquared);
    // The size legend's extent in content units: series columns of the
    // largest sample bubble and the widest text, rows of the samples.
    static glm::vec2 SizeLegendExtent(size_t seriesCount, const std::vector<float>& levels, float fontHeight,
                                      float textWidth, float chipSize, float chipSpacing, float minChipSize,
                                      float maxFactor, double zMax);
    // Where a data label of size (w, h) starts beside a bubble of diameter d
    // at (cx, cy); false for a position without a placement.
    static bool DataLabelCorner(int position, glm::vec2 centre, glm::vec2 size, float d, float off, glm::vec2& corner);

    CLO_BubblePlot* BubbleLayout = nullptr;
    std::vector<ImRect> EquationBoxes;
    std::vector<UILib::UITransformBBData> EquationBoxStates;
    std::vector<float> EquationFontSizes;
    float MaxBubbleFactor = kMaxBubbleFactor;
    LabelTextInputData XTitleLabel;
    LabelTextInputData YTitleLabel;

    // The last frame: the plot in content space, and per bubble drawn its
    // window centre and diameter (for the chart pages and the tests).
    ImRect PlotBB = EmptyBox();
    std::vector<glm::vec2> BubbleCentres;
    std::vector<float> BubbleDiameters;
    int32_t LabelsDrawn = 0;
    int32_t TrendLinesDrawn = 0;
    // The size legend's sample bubbles as drawn (window space).
    std::vector<ImRect> LegendSamples;

private:
    void DrawAxisTitles(const ImRect& plot);
    void DrawDataLabelsOf(size_t series, size_t count, double zMax, float maxD, float minD);
    void DrawTrendLines(const ImRect& plot, double xScale, double yScale, float progress);
    float LegendTextWidth();
    void DrawMarker(int shape, bool filled, glm::vec2 centre, float d, int colour, float alpha);
};
