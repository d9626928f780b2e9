// The series and format records of each chart type (bar, pie, word cloud,
// scatter and 3-D scatter, bubble, Venn, line, map), with the key frames the
// bar and line charts cache. Each has the byte-stream form dashboard
// publishing sends and its part of the chart file.
#pragma once

#include <string>
#include <vector>

#include "data/records/CoreChartTypes.h"
#include "data/colours/ThemeColours.h"

// ---- Bar ----

struct BarChartData {
    std::string Name;
    std::string Values;
    std::string Labels;
    int ColorMode = 0;
    // -1 first: the series takes its colour from the chart's theme.
    std::vector<int> Colors = {-1, -1, -1, -1};
    std::vector<float> Alphas = {1.0f, 1.0f, 1.0f, 1.0f};
    TARVO_CHART_RECORD_FORMS(BarChartData)
};

// One bar-order key frame: the orders shown (per bar its display position,
// -1 for none) and one blend weight per order.
struct BarDisplayData {
    std::vector<std::vector<int>> Data;
    std::vector<double> Weight;
    // Taken from the data at its own time, not added to time a change.
    bool Fixed = false;
    TARVO_CHART_RECORD_FORMS(BarDisplayData)
};

struct BarChartFormat {
    AxisOptions AxisX;
    AxisOptions AxisY;
    GridOptions GridlineY;
    float LineToBarGap = 0.0f;
    bool ShowLabels = false;
    FontOptions LabelFont;
    float LabelShift = 0.0f;
    float Rounding = 0.0f;
    bool BottomRound = false;
    // Left and right padding of the horizontal axis.
    std::vector<float> ChartPadX = {0.0f, 0.0f};
    bool AutoFit = true;
    float BarSize = 0.25f;
    bool StackedBar = false;
    bool HorizontalBar = false;
    int BarOrder = 0;
    // Seconds for one change of bar order.
    float ReorderSpeed = 0.5f;
    // Parallel lists, kept in the chart file only.
    std::vector<double> KF_TimeBarOrder;
    std::vector<BarDisplayData> KF_DataBarOrder;
    TARVO_CHART_RECORD_FORMS(BarChartFormat)
};

// ---- Pie ----

struct PieChartData {
    std::string Name;
    std::string Values;
    std::string Labels;
    TARVO_CHART_RECORD_FORMS(PieChartData)
};

struct PieChartFormat {
    // Primary, first and second secondary text: 0 nothing, 1 label, 2 value, 3 percentage.
    std::vector<int> LabelTypes = {1, 3, 0};
    // 1 ", ", 2 "; ", 3 ". ", 4 new line, 5 " ".
    int PrimarySep = 4;
    int SecondarySep = 1;
    bool Reverse = false;
    FontOptions PrimaryFont;
    FontOptions SecondaryFont;
    // Horizontal, vertical.
    std::vector<float> FontAlignment = {0.0f, 0.6f};
    bool ShowLine = true;
    LineOptions LeaderLine;
    float LeaderPos = 1.3f;
    float LeaderDotSize = 6.0f;
    // Horizontal, vertical.
    std::vector<float> LabelShift = {10.0f, 0.0f};
    float LineEnd = 0.12f;
    float SpacingByAngle = 0.0f;
    float SpacingByLength = 0.0f;
    float SpacingArea = 0.5f;
    float Doughnut = 0.46f;
    float FitScale = 1.0f;
    TARVO_CHART_RECORD_FORMS(PieChartFormat)
};

// ---- Word cloud ----

struct WordCloudData {
    std::string Words;
    std::string Freqs;
    std::string Sents;
    TARVO_CHART_RECORD_FORMS(WordCloudData)
};

struct WordCloudFormat {
    // The most words drawn.
    int MaxSize = 1000;
    // Probability that a word lies horizontally.
    float PreferHorizontal = 0.95f;
    float WordDensity = 1.0f;
    TARVO_CHART_RECORD_FORMS(WordCloudFormat)
};

// ---- Scatter, 3-D scatter and bubble ----

// The grid of a scatter or bubble axis: these charts do not prefer zero.
GridOptions ScatterGrid();

struct ScatterPlotData {
    std::string Name;
    std::string Labels;
    std::string XValues;
    std::string YValues;
    // Read by the 3-D chart only.
    std::string ZValues;
    EquationOptions EQOptions;
    MarkerOptions Marker;
    bool HasLine = false;
    LineOptions Line{-1, 1.0f, 1.0f};
    // 0 none, 1 fill, 2 gradient.
    int FillType = 0;
    std::vector<FillOptions> Fill = {FillOptions{}, FillOptions{}};
    TARVO_CHART_RECORD_FORMS(ScatterPlotData)
};

// The data labels the scatter, 3-D scatter and bubble formats share, kept
// among each format's own fields (the chart files name them so).
struct PointLabelFormat {
    // 0 none, 1 right, 2 left, 3 top, 4 bottom (5 the centre, a bubble's).
    int DataLabelPos = 3;
    int PrimarySep = 1;
    int SecondarySep = 1;
    // Primary, first and second secondary text: 0 none, 1 label, 2 X, 3 Y
    // (4 the Z value, a bubble's).
    std::vector<int> LabelTypes = {0, 0, 0};
    bool Reverse = false;
    FontOptions PrimaryFont;
    FontOptions SecondaryFont;
    std::vector<float> FontAlignment = {0.5f, 0.6f};
    float LabelShift = 0.0f;
    bool operator==(const PointLabelFormat&) const = default;
};

struct ScatterPlotFormat : PointLabelFormat {
    GridOptions GridlineX = ScatterGrid();
    GridOptions GridlineY = ScatterGrid();
    AxisOptions AxisX;
    AxisOptions AxisY;
    TARVO_CHART_RECORD_FORMS(ScatterPlotFormat)
};

// Kept only in the chart file of a 3-D scatter chart.
struct ScatterPlot3DFormat : PointLabelFormat {
    GridOptions GridlineX = ScatterGrid();
    GridOptions GridlineY = ScatterGrid();
    GridOptions GridlineZ = ScatterGrid();
    AxisOptions AxisX;
    AxisOptions AxisY;
    AxisOptions AxisZ;
    TARVO_CHART_RECORD_FORMS(ScatterPlot3DFormat)
};

struct BubblePlotData {
    std::string Name;
    std::string Labels;
    std::string XValues;
    std::string YValues;
    // The third value of each point.
    std::string ZValues;
    EquationOptions EQOptions;
    MarkerOptions Marker;
    std::vector<int> ColorTheme = Blocks::DefaultChartColorTheme;
    TARVO_CHART_RECORD_FORMS(BubblePlotData)
};

struct BubblePlotFormat : PointLabelFormat {
    BubblePlotFormat() { DataLabelPos = 5; }
    GridOptions GridlineX = ScatterGrid();
    GridOptions GridlineY = ScatterGrid();
    AxisOptions AxisX;
    AxisOptions AxisY;
    float MinChipSize = 0.0f;
    TARVO_CHART_RECORD_FORMS(BubblePlotFormat)
};

// ---- Venn ----

struct VennData {
    std::string Name;
    // One series link per set; an empty one leaves the set out. Always three.
    std::vector<std::string> Values = {"", "", ""};
    std::string Labels;
    TARVO_CHART_RECORD_FORMS(VennData)
};

struct VennFormat {
    int PrimarySep = 1;
    int SecondarySep = 0;
    // Primary, secondary: 0 none, 1 label, 2 value. Always two.
    std::vector<int> LabelTypes = {1, 0};
    bool Reverse = false;
    FontOptions PrimaryFont;
    FontOptions SecondaryFont;
    std::vector<float> FontAlignment = {0.5f, 0.6f};
    float LabelShift = 0.0f;
    float RadiusScale = 1.0f;
    float FillAlpha = 0.68f;
    // Three sets: the third circle on the other side of the first two.
    bool FlipVenn3 = false;
    int RotateIndex = 0;
    TARVO_CHART_RECORD_FORMS(VennFormat)
};

// ---- Line ----

// The tick spacing of one axis.
struct TickData {
    double MajorStart = 0.0;
    double MajorUnit = 0.0;
    double MinorStart = 0.0;
    double MinorUnit = 0.0;
    TARVO_CHART_RECORD_FORMS(TickData)
};

// One tick key frame: the tick sets shown and one weight per set.
struct TickDisplayData {
    std::vector<TickData> Data;
    std::vector<double> Weight;
    TARVO_CHART_RECORD_FORMS(TickDisplayData)
};

struct LinePlotData {
    std::string Name;
    std::string Values;
    std::string Labels;
    MarkerOptions Marker;
    bool HasLine = true;
    LineOptions Line{-1, 1.0f, 1.0f};
    // 0 none, 1 fill, 2 gradient.
    int FillType = 0;
    std::vector<FillOptions> Fill;
    // The marker at the moving end of the line.
    MarkerOptions DR_Marker;
    TARVO_CHART_RECORD_FORMS(LinePlotData)
};

// "DR_" fields belong to the end label that follows the moving end of each
// line; the key frames ("KF_") are kept in the chart file only.
struct LinePlotFormat {
    GridOptions GridlineX;
    GridOptions GridlineY;
    AxisOptions AxisX;
    AxisOptions AxisY;
    // 0 none, 1 right, 2 left, 3 top, 4 bottom.
    int DataLabelPos = 3;
    int PrimarySep = 1;
    int SecondarySep = 0;
    // Primary text, then the secondary texts: 0 none, 1 label, 2 value.
    std::vector<int> LabelTypes = {0, 0, 0};
    bool Reverse = false;
    FontOptions PrimaryFont;
    FontOptions SecondaryFont;
    std::vector<float> FontAlignment = {0.5f, 0.6f};
    float LabelShift = 0.0f;
    std::vector<float> ChartPadX = {0.0f, 0.0f};
    bool InterpolateNull = true;
    int DR_DataLabelPos = 1;
    int DR_PrimarySep = 4;
    int DR_SecondarySep = 1;
    std::vector<int> DR_LabelTypes = {0, 0, 0};
    bool DR_Reverse = false;
    FontOptions DR_PrimaryFont;
    FontOptions DR_SecondaryFont;
    std::vector<float> DR_FontAlignment = {0.5f, 0.6f};
    float DR_LabelShift = 0.0f;
    // Times run from 0 (first time value) to 1; each list parallels its frames.
    std::vector<double> KF_TimeTickX;
    std::vector<TickDisplayData> KF_DataTickX;
    std::vector<double> KF_TimeTickY;
    std::vector<TickDisplayData> KF_DataTickY;
    std::vector<double> KF_TimeBoundY;
    // Per frame the Y minimum and maximum.
    std::vector<std::vector<double>> KF_DataBoundY;
    TARVO_CHART_RECORD_FORMS(LinePlotFormat)
};

// ---- Map ----

struct Geo2DChartCoordAttributes {
    // 2 and 3 are the custom-marker forms of 0 and 1.
    int Mode = 0;
    float Radius = 32.0f;
    float Alpha = 0.8f;
    int SpriteColor = 0x287BE9;
    int BubbleRingColor = 0xFFFFFF;
    float BubbleRingSize = 0.1f;
    std::vector<int> BubbleColorPalette = {0x1B617B, 0x2085A0, 0x46B1D3, 0xAFDEED};
    // Image of the custom marker.
    std::string SpritePath;
    TARVO_CHART_RECORD_FORMS(Geo2DChartCoordAttributes)
};

struct Geo2DChartShapeAttributes {
    bool TimeSeriesAccum = false;
    bool AntiAliasing = true;
    TARVO_CHART_RECORD_FORMS(Geo2DChartShapeAttributes)
};

// Points placed by latitude and longitude from sheet data.
struct Geo2DCoordLayerData {
    std::string Name;
    std::string Lat;
    std::string Lon;
    std::string Radius;
    std::string Color;
    bool Visible = true;
    Geo2DChartCoordAttributes Attributes;
    TARVO_CHART_RECORD_FORMS(Geo2DCoordLayerData)
};

// Areas and lines from a shapefile, GeoJSON file or map cache, coloured by sheet data.
struct Geo2DShapeLayerData {
    // Kept in the chart file only: a receiver loads no files of ours.
    std::string FilePath;
    std::string Locations;
    std::string ColorValues;
    std::string TimeValues;
    std::vector<std::string> FeatureIDs;
    int FeatureListSelectedIndex = -1;
    int ShapeColor = 0xD4D4D4;
    float ShapeAlpha = 1.0f;
    float LineSize = 1.0f;
    bool Visible = true;
    // Per feature its look-up key, filled when the geometry loads; never written.
    std::vector<std::string> AttrLookup;
    int FillMode = 0;
    TARVO_CHART_RECORD_FORMS(Geo2DShapeLayerData)
};

struct Geo2DData {
    int ProjectionMode = 1;
    std::vector<double> ProjectionData = {-180.0, 180.0, -85.0, 85.0, 6.0};
    std::vector<Geo2DShapeLayerData> ShapeLayerData;
    std::vector<Geo2DCoordLayerData> CoordLayerData;
    Geo2DChartShapeAttributes ShapeAttributes;
    std::vector<std::string> ViewNames;
    // Per view: minimum x, minimum y, maximum x, maximum y.
    std::vector<std::vector<double>> ViewRects;
    // A slider moved on one coordinate layer moves it on all.
    bool CoordSyncAttrib = false;
    TARVO_CHART_RECORD_FORMS(Geo2DData)
};

// A map keeps all its settings in its data; the format only fills the frame.
struct Geo2DFormat {
    bool Dummy = false;
    TARVO_CHART_RECORD_FORMS(Geo2DFormat)
};
