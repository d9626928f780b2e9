// The option records every chart embeds (fills, lines, fonts, legend,
// markers, trend lines, animation, layout, axes and grids). Each is a plain
// value with one serialize template that the JSON writer and reader and the
// byte-stream forms share; the field names are the keys of both forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/values/ByteStream.h"

// The record's byte-stream form: one named record per field, in field order.
// Reading keeps a field whose key is missing or holds another type.
#define TARVO_CHART_RECORD_FORMS(Record)                                                                            \
    template <class IO>                                                                                                \
    void serialize(IO& io);                                                                                            \
    ByteStream ToByteStream() const;                                                                                   \
    void FromByteStream(const ByteStream& stream);                                                                     \
    bool operator==(const Record&) const = default;

struct FillOptions {
    int Color = 0xFFFFFF;
    float Alpha = 1.0f;
    TARVO_CHART_RECORD_FORMS(FillOptions)
};

struct LineOptions {
    int Color = 0;
    float Size = 1.0f;
    float Alpha = 1.0f;
    TARVO_CHART_RECORD_FORMS(LineOptions)
};

struct FontOptions {
    // With Size, Bold and Italic it selects one of the loaded fonts.
    int Font = 0;
    // Pixels at zoom 1.
    float Size = 20.0f;
    int Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    float Alpha = 1.0f;
    TARVO_CHART_RECORD_FORMS(FontOptions)
};

struct LegendOptions {
    bool Show = false;
    std::vector<float> Pos = {0.755f, 0.15f};
    std::vector<float> Dim = {100.0f, 100.0f};
    bool HasBorder = true;
    LineOptions Border;
    bool HasFill = true;
    FillOptions Fill;
    FontOptions Font;
    float ChipSize = 7.0f;
    float ChipSpacing = 5.0f;
    TARVO_CHART_RECORD_FORMS(LegendOptions)
};

struct MarkerOptions {
    // 0 none, 1 circle, 2 square, 3 triangle.
    int Shape = 0;
    float Size = 10.0f;
    float Alpha = 1.0f;
    // -1: no colour chosen, the theme gives one.
    int Color = -1;
    bool HasFill = true;
    TARVO_CHART_RECORD_FORMS(MarkerOptions)
};

// The trend line of a series. The fit results (Coeff, RSq) are kept in the
// chart file but not sent in the byte-stream form.
struct EquationOptions {
    std::vector<std::vector<double>> Coeff;
    std::vector<double> RSq;
    LineOptions RegressionL;
    bool ShowEq = false;
    bool ShowR = false;
    FontOptions EquationF;
    bool ShowTrendline = false;
    int Type = 0;
    std::vector<float> Loc;
    // Pairs with a null value stay in the fit.
    bool UseNulls = false;
    TARVO_CHART_RECORD_FORMS(EquationOptions)
};

struct AnimateOptions {
    std::string Style;
    bool HasTimeSeries = false;
    // Sheet link of the time values.
    std::string TimeValues;
    uint64_t Frames = 300;
    uint64_t FPS = 30;
    uint64_t CurrentFrame = 0;
    int Mode = 0;
    bool Smooth = false;
    TARVO_CHART_RECORD_FORMS(AnimateOptions)
};

// The chart's box in its pane and the saved view. The view (ContentRect to
// ZoomPanMode) is kept in the chart file but not sent in the byte-stream form.
struct LayoutOptions {
    float RPadding = 10.0f;
    float LPadding = 10.0f;
    float TPadding = 10.0f;
    float BPadding = 10.0f;
    float Width = 1000.0f;
    float Height = 500.0f;
    // x, y, width, height; a negative size means no view is saved.
    std::vector<float> ContentRect = {0.0f, 0.0f, -1.0f, -1.0f};
    std::vector<float> Origin = {0.0f, 0.0f};
    float OriginScale = 1.0f;
    std::vector<float> PaneDim = {0.0f, 0.0f};
    int ZoomPanMode = 0;
    bool HasChartBorder = false;
    LineOptions ChartBorder;
    bool HasChartFill = false;
    FillOptions ChartFill;
    bool HasBkgdFill = false;
    FillOptions BkgdFill;
    TARVO_CHART_RECORD_FORMS(LayoutOptions)
};

struct AxisOptions {
    bool ShowAxis = true;
    bool ShowMajorTicks = true;
    bool ShowMinorTicks = false;
    bool ShowEndTicks = false;
    bool ShowEndLabels = true;
    // Across the axis line, -1 to 1.
    float TickShift = 0.0f;
    // Major tick length; minor ticks are 0.6 of it.
    float TickSize = 10.0f;
    LineOptions Line;
    bool ShowLabels = true;
    FontOptions LabelFont;
    float LabelShift = 0.0f;
    std::string LabelFormat;
    // -1 to 1.
    float LabelAlign = 0.0f;
    // Quarter turns.
    float LabelRotation = 0.0f;
    bool ShowTitle = false;
    std::string Title;
    FontOptions TitleFont;
    std::vector<float> TitlePos = {0.5f, 0.5f};
    TARVO_CHART_RECORD_FORMS(AxisOptions)
};

// The scale and grid of one axis; the automatic results are written back here.
struct GridOptions {
    // Scale kind; -1 until a chart sets it (2 is the date scale).
    int Type = -1;
    bool ShowMajor = true;
    bool ShowMinor = false;
    // In data units, or in the date unit MajorBase.
    double MajorUnit = 1.0;
    double MinorUnit = 0.2;
    bool AutoMajor = true;
    bool AutoMinor = true;
    double MinBound = 0.0;
    double MaxBound = 0.0;
    bool AutoMin = true;
    bool AutoMax = true;
    bool PreferZero = true;
    LineOptions MajorLine{0xD5D5D5, 1.0f, 1.0f};
    // Negative: automatic.
    float Divisions = -1.0f;
    // Date units 'D', 'M' or 'Y'; 0 for a spacing not chosen yet.
    char GridBase = 'D';
    char MajorBase = 0;
    char MinorBase = 0;
    // First major tick of a date scale, a day serial number.
    double MajorStart = 0.0;
    TARVO_CHART_RECORD_FORMS(GridOptions)
};
