// The layout of a bar chart sheet: reads the chart file and the linked
// values, and keeps what the bar drawer shows: the displayed series, the
// stack ends of each category, the bar order and, for a chart over time,
// the values of every time step and the bar-race key frames.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "charts/base/PointSeries.h"
#include "data/records/ChartTypeRecords.h"
#include "charts/records/KeyFrameMgr.h"

// One series as displayed: its name, category labels, values, each value's
// share of the chart's largest value, and its range. The labels and values
// are lists never written once made, held by the chart sheet's layout and
// those of the dashboard panes showing the chart alike.
struct Series1D {
    std::string Name;
    PointLabelList Labels;
    PointValues Values;
    std::vector<float> Perc;
    // The smallest and largest value shown (NaN left out); the empty range
    // until a layout computes them.
    double Min = DBL_MAX;
    double Max = -DBL_MAX;
};

class CLO_Bar : public virtual CLO_Base {
public:
    CLO_Bar(Blocks::ChartSConfig* config, int paneId);
    ~CLO_Bar() override;

    void Init() override;
    void FullUpdate() override { Init(); }
    // Shows time step index blended towards the next; a chart without that
    // step changes nothing and gives false.
    bool UpdateTimeSeriesIndex(long index, float blend) override;
    void UpdateLegend(bool names, bool recolor) override;
    void Reset() override;
    CLO_Bar* GetSelf() override { return this; }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    bool WriteToChartFile() override;
    void ReadFromChartFile();

    // Stack sums, the first and last positive and negative series of each
    // category, and the order of the displayed values.
    void UpdateStacked();
    // Bar size and gaps fitted to the number of categories.
    void AutoAdjust();
    // From the series read (and the value extent read with them): the
    // category labels, stacks and key frames, the value axis' format, both
    // axes' ticks and labels, and the bars fitted when they fit themselves.
    void UpdateAxes();

    // The rank of each category by the sum of its values (0 the smallest);
    // categories without data rank after the others with -1, ties by index.
    static std::vector<int32_t> GetBarOrderMap(const std::vector<Series1D>& series, int count);
    // Indexes sorted by ascending value, equal values by index.
    static std::vector<int32_t> SortIndexes(const std::vector<double>& values);
    static void BlendBars(const BarDisplayData& a, const BarDisplayData& b, float w, BarDisplayData& out);
    // The bar-race key frames of a chart over time; without force, frames
    // kept in the chart file are used as they are.
    void GenerateKeyFrames(bool force);
    bool KeyFramesFromDisk();
    void KeyFramesToDisk();

    // The series shown. A layout of the same chart (the chart sheet's, a
    // dashboard pane's) that read the same links and has seen every change
    // of their cells since lends its lists instead of a second reading.
    std::vector<Series1D> Series;
    std::vector<BarChartData> Data;
    BarChartFormat Format;
    std::vector<std::vector<Series1D>> FrameSeries;
    double ShownMin = DBL_MAX;
    double ShownMax = -DBL_MAX;
    std::vector<Series1D> BlendFrom;
    std::vector<Series1D> BlendTo;
    // The labels of the first series shown that has some, the list that
    // series holds; empty when none has any.
    TextList CategoryLabels;
    BarDisplayData DisplayData;
    double ValueMax = -DBL_MAX;
    double ValueMin = DBL_MAX;
    double StackMax = -DBL_MAX;
    double StackMin = DBL_MAX;
    std::vector<int32_t> LastPositive;
    std::vector<int32_t> LastNegative;
    std::vector<int32_t> FirstPositive;
    std::vector<int32_t> FirstNegative;
    KeyFrameMgr<BarDisplayData> KF_BarOrder;
    double ReorderSpan = 0.0;

private:
    // The series of one time step as displayed, blended towards the next.
    void ShowStep(long index, bool widenShown);
    void FillSeriesTexts(size_t j);
    // CategoryLabels from the series shown.
    void ChooseCategoryLabels();
};
