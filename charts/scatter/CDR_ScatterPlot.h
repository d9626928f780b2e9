// The drawer of a two-dimensional scatter chart. In its own chart pane the
// points, lines, fills, labels, trend lines and equation texts go to the GPU
// chart renderer, which draws them after the pane's UI frame is flushed; a
// second UI window then takes the title and legend. A preview of many points
// (a dashboard's pane) draws them so too; a smaller one draws everything in
// immediate mode with the UI library, its frame not split. Both place the
// data with the same chart transform.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/scatter/CLO_ScatterPlot.h"
#include "gpu/draw/VUI_ScatterPlot2D.h"

class CDR_ScatterPlot : public virtual CDR_Base {
public:
    CDR_ScatterPlot(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                    float& height);
    ~CDR_ScatterPlot() override;

    void Init() override;
    void DrawPane() override;

    void LayoutPlotAxes();
    // Data space to window coordinates for this frame.
    glm::mat4 ComputeChartTransform();
    void DrawScatterPlotAxes();
    void StartPane();
    void FinishPane();
    void UpdatePlotData(glm::mat4& transform);
    void UploadScatterPlotData(glm::mat4& transform, CLO_ScatterPlot::ChartChanges& changes);
    void UpdateClippedLengths();

    // Immediate mode: segments, markers, labels, trend lines and equation boxes.
    void DrawScatterPlotData();
    // GPU mode: places and drags the equation boxes; true when one moved.
    bool EquationTextDrag();
    // The trend line's two ends (both (0, 0) without one) and, on flag 0 or
    // 6, the equation text's glyph quads in data space.
    void GenerateTrendLine(unsigned series, CLO_ScatterPlot::ChartChanges& changes, std::vector<glm::vec2>& trendLine,
                           std::vector<float>& equationVerts, bool& equationsChanged);
    void GetDataLabelsData(unsigned series, unsigned point);
    void GenerateLabels(unsigned series, glm::mat4& transform, float labelOffset, std::vector<float>& verts,
                        std::vector<unsigned>& primaryCounts, std::vector<unsigned>& secondaryCounts);
    // One glyph quad (x, y, u, v per vertex) in data space at verts[cursor].
    static void WriteLabelVerts(std::vector<float>& verts, unsigned& cursor, glm::vec2 position,
                                const ImFontGlyph* glyph, float scale, const glm::mat4& windowToData);

    // The points of a series of k shown now, with the build-up at progress of
    // a chart whose longest series has longest points.
    static uint32_t VisibleCount(size_t k, float progress, int32_t longest);
    // "y = <slope>x + <intercept>" and "R-squared = <r2>", four decimals.
    static std::string EquationText(const std::vector<double>& coefficients);
    static std::string FitText(double rSquared);
    // Top left of a data label of size (w, h) by position kind 1 to 4 (the
    // drawer shows no label for other kinds; here they place it to the right).
    static glm::vec2 LabelAnchor(int position, glm::vec2 point, float offset, float markerHalf, glm::vec2 size);
    // The series has a trend line at the current step.
    bool HasTrendLineNow(const ScatterPlotData& record) const;
    // The style the renderer draws with, from the series records.
    static AppCore::VUI_Plot2DStyle StyleOf(const CLO_ScatterPlot& layout);
    // How the renderer draws one series (the 3-D chart's too).
    static AppCore::VUI_Series2DStyle SeriesStyleOf(const ScatterPlotData& record);

    // The points from which a preview draws them through the GPU renderer:
    // below, the UI lists of its markers cost less than a split frame.
    static inline size_t PreviewRendererPoints = 10000;
    // A preview of this many points or more is drawn through the renderer.
    bool PreviewThroughRenderer() const;

    // The layout as a scatter layout (the base keeps it as CLO_Base).
    CLO_ScatterPlot* ScatterLayout = nullptr;
    std::vector<ImRect> EquationBoxes;
    std::vector<UILib::UITransformBBData> EquationBoxStates;
    std::vector<float> EquationFontSizes;
    std::chrono::system_clock::time_point LastUploadTime;
    float LastUploadZoom = 0.0f;
    ImRect PlotBBGlobal = EmptyBox();
    ImRect PlotBB = EmptyBox();
    ImRect DataBB = EmptyBox();
    double XScale = 0.0;
    double YScale = 0.0;
    LabelTextInputData XTitleLabel;
    LabelTextInputData YTitleLabel;
    DataLabelsData LabelScratch;
    std::string PrimaryText;
    std::vector<std::string> SecondaryTexts;
    std::string XValueFormat;
    std::string YValueFormat;
    std::string OverlayWindowName;

    // What the last upload handed to the renderer (also without one), but
    // the value lists.
    AppCore::VUI_Plot2DData UploadPlot;
    std::vector<AppCore::VUI_Series2DData> UploadSeries;

private:
    // The padded chart area the plot is laid out in.
    ImRect PaddedArea() const;
    void ResizeSeriesState();
    // Places the equation box of series i from its Loc (made when empty).
    void PlaceEquationBox(size_t i, float width, float height);
    bool EquationBoxNeedsPlacing(size_t i, float fontSize) const;
    glm::vec2 PanePosition() const;
};
