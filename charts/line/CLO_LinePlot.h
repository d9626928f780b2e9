// The layout of a line chart sheet: reads the chart file and the linked
// values into one displayed series per line, picks the series whose labels
// name the X axis, and keeps what the line drawer shows. A chart over time
// keeps every time step and shows the current one; a "Dynamic Reveal" chart
// draws its lines point by point while its axes follow the revealed part,
// through key frames of the tick spacings and of the Y bounds.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "charts/bar/CLO_Bar.h"
#include "charts/base/CLO_Base.h"
#include "data/records/ChartTypeRecords.h"
#include "charts/records/KeyFrameMgr.h"
#include "data/values/FormatCode.h"

class CLO_LinePlot : public virtual CLO_Base {
public:
    CLO_LinePlot(Blocks::ChartSConfig* config, int paneId);
    ~CLO_LinePlot() override;

    void Init() override;
    void FullUpdate() override { Init(); }
    // Shows time step index blended towards the next; the caller has clamped both.
    bool UpdateTimeSeriesIndex(long index, float blend) override;
    // Legend colours from the theme (series with a line colour of their own
    // keep it) and, with names, the legend names; recolor gives every series
    // the theme's colour.
    void UpdateLegend(bool names, bool recolor) override;
    void Reset() override;
    CLO_LinePlot* GetSelf() override { return this; }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    bool WriteToChartFile() override;
    void ReadFromChartFile();

    // The value at a fractional index, blended between its neighbours; the
    // first value before the start, the last past the end. An empty list
    // gives the position itself, a NaN position NaN.
    static double GetMixedValue(const std::vector<double>& values, const double& position);
    // GetMixedValue over running extremes.
    static double GetMixedStep(const StepList& values, const double& position);

    // ---- Tick engine ----

    // The tick spacing for the window lo..hi of axis 'x' or 'y': the static
    // grid where enough of its ticks fall inside, else a finer one. False
    // (out untouched) for an end that is no finite number or when no spacing
    // is found.
    bool AutoGenerateTicks(char axis, double lo, double hi, TickData& out);
    // The ticks start + k * unit inside lo..hi (a date axis steps its base
    // unit through the calendar); withEnds adds the window ends. A unit that
    // is not a positive number gives no ticks.
    std::vector<double> GetTickValues(double lo, double hi, double start, double unit, bool withEnds, int gridType,
                                      char baseUnit);
    // The Y window of the values lo..hi, widened by the margin the Y grid
    // keeps around all values, within the grid's bounds.
    std::vector<double> PadMinMax(double lo, double hi);
    // The running extremes of the points up to each index (the X ones only
    // for a numeric X axis).
    void UpdateWrapMinMax();

    // ---- Tick and bound key frames (time = point index / last index) ----

    static void BlendTick(const TickDisplayData& a, const TickDisplayData& b, float w, TickDisplayData& out);
    static void BlendBound(const std::vector<double>& a, const std::vector<double>& b, float w,
                           std::vector<double>& out);
    // Without force, key frames kept in the chart file are used as they are.
    void GenerateKeyFrames(bool force);
    // True when any manager got frames from the format.
    bool KeyFramesFromDisk();
    void KeyFramesToDisk();
    // The manager's frames into the format, then a deferred save; a manager
    // without frames changes nothing.
    void SaveTickX();
    void SaveTickY();
    void SaveBoundY();

    // ---- Displayed ticks of a revealing chart ----

    void GetDispXLabels(const std::vector<double>& values, std::vector<std::string>& labels);
    void GetDispYLabels(const std::vector<double>& values, std::vector<std::string>& labels);
    // The revealed window and the one or two tick sets of each axis at the
    // current reveal position.
    void UpdateDispTicks();

    // The one formatter of the tick labels of every line chart.
    static FormatCode& SharedFormatCode();

    // The lines shown, their X positions and running extremes. A layout of
    // the same chart (the chart sheet's, a dashboard pane's) that read the
    // same links and has seen every change of their cells since lends its
    // lists instead of a second reading.
    std::vector<Series1D> Series;
    std::vector<LinePlotData> Data;
    LinePlotFormat Format;
    std::vector<std::vector<Series1D>> FrameSeries;
    std::vector<Series1D> BlendFrom;
    std::vector<Series1D> BlendTo;
    // The series whose labels name the X axis; -1 until chosen.
    int32_t LabelSeries = -1;
    // The X position of every point.
    PositionList XValues;
    bool DynamicReveal = false;
    // Revealed part: first and last point position, lowest and highest Y.
    std::vector<double> RevealView{0.0, 0.0, 0.0, 0.0};
    // Two tick sets per axis (index 0 X, 1 Y); set B fades in while a key
    // frame blends two spacings.
    std::vector<std::vector<double>> MajorTicksA{{}, {}};
    std::vector<std::vector<double>> MinorTicksA{{}, {}};
    std::vector<std::vector<std::string>> TickLabelsA{{}, {}};
    std::vector<bool> EndTicksA{false, false};
    std::vector<float> TickAlphaA{1.0f, 1.0f};
    std::vector<std::vector<double>> MajorTicksB{{}, {}};
    std::vector<std::vector<double>> MinorTicksB{{}, {}};
    std::vector<std::vector<std::string>> TickLabelsB{{}, {}};
    std::vector<bool> EndTicksB{false, false};
    std::vector<float> TickAlphaB{0.0f, 0.0f};
    // The lowest and highest Y and X of the points up to each index, kept
    // where they change.
    StepList WrapMaxY;
    StepList WrapMinY;
    StepList WrapMaxX;
    StepList WrapMinX;
    KeyFrameMgr<TickDisplayData> KF_TickX;
    KeyFrameMgr<TickDisplayData> KF_TickY;
    KeyFrameMgr<std::vector<double>> KF_BoundY;
    // Shortest key-frame time between two changes of a tick spacing.
    double MinKeyGap = 0.0;

private:
    // The series of a chart without time steps, taken from lender when given.
    void ReadStaticSeries(const CLO_LinePlot* lender);
    // The X position of each of points, taken from lender when given.
    void FitXValues(size_t points, const CLO_LinePlot* lender);
    // False when the chart over time has no step at all.
    bool ReadTimeSeries();
    // Values, name and labels of step TSIndex, blended towards the next.
    void ShowStep(bool chooseLabels);
    // The X positions numeric labels give, read before they count on any
    // axis: the positions cut or padded to the points, and what the whole
    // reading widens the X axis by.
    struct LabelPositions {
        PositionList Positions;
        double Low = DBL_MAX;
        double High = -DBL_MAX;
        size_t Read = 0;
    };
    LabelPositions ReadLabelPositions(const std::string& labels, size_t points);
    // Makes series i the label series when its labels qualify; the X
    // positions its labels give are taken from lender when given, else
    // from read when given, else read here.
    void TestLabelSeries(size_t i, const CLO_LinePlot* lender = nullptr, const LabelPositions* read = nullptr);
    void ResetDisplay();
    // One displayed tick set of the X or Y axis from a spacing.
    void BuildDispX(size_t set, const TickData& spacing, double lo, double hi, double reveal);
    void BuildDispY(size_t set, const TickData& spacing, double lo, double hi);
};
