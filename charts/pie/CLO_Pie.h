// The layout of a pie or doughnut chart sheet: reads the chart file and the
// one series it shows, turns the values into slice fractions, colours the
// slices from the theme and the highlights, follows the time steps of a
// chart over time and sizes the slice-label fonts to the slice count.
#pragma once

#include <string>
#include <vector>

#include "charts/bar/CLO_Bar.h"
#include "charts/base/CLO_Base.h"
#include "data/records/ChartTypeRecords.h"

class CLO_Pie : public virtual CLO_Base {
public:
    CLO_Pie(Blocks::ChartSConfig* config, int paneId);
    ~CLO_Pie() override;

    void Init() override;
    void FullUpdate() override { Init(); }
    // Shows time step index blended towards the next; an index outside the
    // steps changes nothing and gives false.
    bool UpdateTimeSeriesIndex(long index, float blend) override;
    void UpdateLegend(bool names, bool recolor) override;
    void Reset() override;
    CLO_Pie* GetSelf() override { return this; }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    bool WriteToChartFile() override;

    // Label font sizes (and with withGap the slice spread) fitted to the
    // slice count; the chart is saved at once.
    void AutoFit(bool withGap);

    // Each value's share of the sum of the values that are numbers; a NaN
    // value, or any value of a series summing to 0, has the share 0.
    static std::vector<float> SliceFractions(const std::vector<double>& values);
    // The slice a highlight position (0 to 1) falls on among count slices;
    // -1 for a negative or NaN position.
    static int HighlightedSlice(float position, int count);

    // The slices shown. A layout of the same chart (the chart sheet's, a
    // dashboard pane's) that read the same links and has seen every change
    // of their cells since lends its lists instead of a second reading.
    Series1D Series;
    PieChartData Data;
    PieChartFormat Format;
    std::vector<Series1D> FrameSeries;
    Series1D BlendFrom;
    Series1D BlendTo;

private:
    // Series from time step index, blended towards the next when smooth.
    void ShowStep(size_t index);
    // Name, labels and slice fractions of series; lent labels are taken as they are.
    void FillTexts(Series1D& series, const Series1D* lent = nullptr);
};
