// The layout of a bubble chart sheet: every series names x, y and size
// values; the layout reads them (once per time step for a chart over time),
// keeps the extremes, fits a trend line per series and step, colours every
// bubble by its size within its series, and builds the size legend's levels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "charts/base/PointSeries.h"
#include "data/records/ChartTypeRecords.h"

class CLO_BubblePlot : public virtual CLO_Base {
public:
    CLO_BubblePlot(Blocks::ChartSConfig* config, int paneId);
    ~CLO_BubblePlot() override;

    void Init() override;
    void FullUpdate() override { Init(); }
    // Shows time step index blended towards the next and refreshes the size
    // legend; an index outside the steps changes nothing.
    bool UpdateTimeSeriesIndex(long index, float blend) override;
    void UpdateLegend(bool names, bool recolor) override;
    void Reset() override;
    CLO_BubblePlot* GetSelf() override { return this; }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    bool WriteToChartFile() override;
    void ReadFromChartFile();

    // The size legend's value of a level: that share of the largest size,
    // never below 0.
    static float SizeLevelValue(double largest, float level);

    std::vector<Series3D> Series;
    std::vector<BubblePlotData> Data;
    BubblePlotFormat Format;
    std::vector<std::vector<Series3D>> FrameSeries;
    std::vector<Series3D> BlendFrom;
    std::vector<Series3D> BlendTo;
    std::vector<float> SizeLevels = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    std::vector<float> SizeLegendValues;
    std::vector<std::vector<int32_t>> PointColors;

private:
    void ReadPlainSeries();
    void ReadTimeSeries();
    void ShowStep(size_t index);
    void FillTexts(size_t i);
};
