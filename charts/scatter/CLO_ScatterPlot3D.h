// The layout of a three-dimensional scatter chart: reads the chart file and
// the linked x, y and z values of every series into point sets, keeps their
// six ranges, fits a trend line through the x and y values of each, gives
// series their marker shapes and theme colours, and computes the grids of
// the three axes. A chart over time keeps one point set per series and step
// and shows the current step, blended towards the next when smooth. The
// drawer reads Series, Data and Format directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "charts/base/PointSeries.h"
#include "data/records/ChartTypeRecords.h"

class CLO_ScatterPlot3D : public virtual CLO_Base {
public:
    CLO_ScatterPlot3D(Blocks::ChartSConfig* config, int paneId);

    void Init() override;
    void FullUpdate() override { Init(); }
    // Shows time step index blended towards the next by fraction; the chart
    // sheet keeps the index inside the steps.
    bool UpdateTimeSeriesIndex(long index, float fraction) override;
    void UpdateLegend(bool names, bool recolor) override;
    void Reset() override;
    CLO_ScatterPlot3D* GetSelf() override { return this; }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    bool WriteToChartFile() override;
    void ReadFromChartFile();

    // The three lists cut to the shortest one's length.
    static void CutToOneLength(Series3D& points);
    // The six ranges scanned from the empty range; a NaN changes none.
    static void ScanRanges(Series3D& points);
    // Widens the ranges of into by those of step.
    static void WidenRanges(Series3D& into, const Series3D& step);

    std::vector<Series3D> Series;
    // Names the points in Series: a fresh number from one process-wide count
    // each time they may have changed (0 before the first), so that a drawer
    // keeps the copy on the GPU while it holds and no two layouts share one.
    uint64_t SeriesVersion = 0;
    // To be called after every change of Series' points.
    void SeriesChanged();
    std::vector<ScatterPlotData> Data;
    ScatterPlot3DFormat Format;
    std::vector<std::vector<Series3D>> FrameSeries;
    std::vector<Series3D> BlendFrom;
    std::vector<Series3D> BlendTo;

private:
    // Shape (i mod 3) + 1 while the first record has no colour yet.
    void ApplyMarkerRule(size_t i);
    void FitTrendLine(size_t record, size_t step, const Series3D& points);
    // Reads the x, y and z grids of every record into the time steps.
    void ReadTimeSteps(bool stepsFromData);
    // The points of the current step, blended when smooth.
    void ShowTimeStep(bool markerRule);
    // The name and labels of record i over its shown points.
    void NameSeries(size_t i);
};
