// The layout of a two-dimensional scatter chart: reads the chart file and
// the linked x and y values of every series into point lists, keeps their
// extremes, fits a trend line through each, gives series their marker shapes
// and theme colours, and picks the axis formats and grids. A chart over time
// keeps one point list per series and step and shows the current step,
// blended towards the next when smooth. The drawer reads Series, Data and
// Format directly; the GPU renderer keeps its data for the chart under PlotID.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "charts/base/PointSeries.h"
#include "data/records/ChartTypeRecords.h"

class CLO_ScatterPlot : public virtual CLO_Base {
public:
    // What changed since the drawer's last GPU upload; copied whole.
    struct ChartChanges {
        bool DataChanged = false;
        bool LabelsChanged = false;
        bool MarkersChanged = false;
        bool LinesChanged = false;
        bool FillsChanged = false;
        bool TrendlineChanged = false;
        bool EquationChanged = false;
        bool operator==(const ChartChanges&) const = default;
    };

    // The key of the next layout's GPU data; runs 0 to 2147483646 and wraps.
    static inline int32_t UniqueID = 0;

    CLO_ScatterPlot(Blocks::ChartSConfig* config, int paneId);
    // Drops the layout's data from the GPU chart renderer first.
    ~CLO_ScatterPlot() override;

    void Init() override;
    void FullUpdate() override { Init(); }
    // Shows time step index blended towards the next by fraction; the chart
    // sheet keeps the index inside the steps.
    bool UpdateTimeSeriesIndex(long index, float fraction) override;
    void UpdateLegend(bool names, bool recolor) override;
    void Reset() override;
    CLO_ScatterPlot* GetSelf() override { return this; }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    bool WriteToChartFile() override;
    void ReadFromChartFile();

    // Replaces all seven flags.
    void SetGraphicsChanges(const ChartChanges& changes) { Changes = changes; }
    void GetGraphicsChanges(ChartChanges& changes) const { changes = Changes; }

    // Both lists cut to the shorter one's length.
    static void CutToOneLength(Series2D& series);
    // Extremes scanned in order from the empty range; a NaN becomes both
    // running extremes, so a trailing NaN leaves NaN extremes.
    static void ScanExtremes(Series2D& series);
    // Widens the extremes of into by those of step.
    static void CombineExtremes(Series2D& into, const Series2D& step);

    // The points shown. A layout of the same chart (the chart sheet's, a
    // dashboard pane's) that read the same links and has seen every change
    // of their cells since lends its lists instead of a second reading.
    std::vector<Series2D> Series;
    std::vector<ScatterPlotData> Data;
    ScatterPlotFormat Format;
    std::vector<std::vector<Series2D>> FrameSeries;
    std::vector<Series2D> BlendFrom;
    std::vector<Series2D> BlendTo;
    int32_t PlotID = 0;
    ChartChanges Changes;

private:
    // Shape (i mod 3) + 1 while the first record has no colour yet.
    void ApplyMarkerRule(size_t i);
    // The points of the current step, blended when smooth.
    void ShowTimeStep(bool markerRule);
    // One fit per step of the record.
    void FitTrendLine(size_t record, size_t step, const Series2D& points);
    // Reads the x and y grids of every record into the time steps.
    void ReadTimeSteps(bool stepsFromData);
    void ChooseAxisFormats();
    // The labels of a series of `points` points: none when it names none.
    TextList PointLabels(const std::string& labels, size_t points);
};
