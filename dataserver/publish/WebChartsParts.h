// What the kinds of the web page's chart models share: one series as the
// page draws it, what a kind's reading gives the model, the plot a chart
// with axes is laid out in, and the helpers every kind's series and axes
// are made with; each kind's reading (WebChartsBar.cpp, WebChartsLine.cpp,
// WebChartsPie.cpp, WebChartsPoints.cpp, WebChartsDiagrams.cpp) is written
// with them, and WebCharts.cpp writes a chart's model from its kind's.
#pragma once

#include "dataserver/publish/WebCharts.h"

#include "data/records/ChartScales.h"
#include "data/values/FormatCode.h"
#include "data/looks/PlotLayout.h"
#include "data/colours/ThemeColours.h"
#include "data/looks/VennPlacement.h"
#include "data/looks/WordCloudPlacement.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace DataServer::ChartModel {

// One series as the page draws it.
struct WebSeries {
    std::string name;
    int32_t color = -1;
    std::vector<int32_t> colors; // per point, where the chart colours points apart
    std::vector<std::string> labels;
    std::vector<double> x, y, z;
    std::vector<std::string> texts; // y (or the value) as the sheet formats it
    std::vector<std::string> xTexts, zTexts; // a point's x and size, alike
    int marker = -1;                 // 0 none, 1 circle, 2 square, 3 triangle; -1 the chart's own
    float markerSize = 0.0f, lineSize = 0.0f;
    bool line = true;
    bool filled = true; // a marker filled, else drawn as its outline
    float alpha = 1.0f;
    // A bar's colours from its axis end to its far end: one list for every
    // bar of the series, or one per bar; a single colour fills it plainly.
    std::vector<int32_t> fill;
    std::vector<std::vector<int32_t>> fills;
    std::vector<std::string> dataLabels; // per point, its lines joined by new lines; none without labels
    // The sum of the numbers of every row read, before any were left out
    // (a pie's slices are shares of it).
    double total = 0.0;
    // Per point, its values as the chart's axes write them, for its tip.
    std::vector<std::string> tips;
    // The least-squares line a scatter or bubble series shows, with its look.
    std::vector<double> trend;
    LineOptions trendLine;
    // A line past the window's budget of segments: each segment drawn alone
    // as x0, y0, x1, y1 in the axes' values (x a category's index).
    std::vector<double> segments;
    // Bars past those drawn one by one, folded a pixel column a bar: per
    // column its place, its lowest and highest end, and the points (among
    // those kept) of the bars that reach them.
    std::vector<double> envelope;
};

// What a chart kind adds to the fields every chart's model has.
using Fields = std::function<void(ModelWriter&)>;

// The colours the program gives count series, slices or sets of its own:
// evenly spaced steps of the chart's colour scale.
std::vector<int> ThemeSteps(const ChartBase& details, size_t count);

// The colour of a scale at a weight, as the program's blender gives it:
// clamped to 0 to 1, and 0 for no number.
int ScaleColour(const Blocks::ThemeScale& scale, float mix, double weight);

std::string Lines(const std::vector<std::string>& lines);

// A value as the chart's labels show it: in the format code, else plain.
std::string Shown(double value, const std::string& code);

// A value axis' number format as the program picks it when it reads the
// chart: its own, else that of the first series link whose column has one,
// else thousands grouped once the y values reach 1000.
template <class Record>
std::string AxisFormat(LiveSheets& sheets, const std::string& own, const std::vector<Record>& records,
                       std::string Record::*link, double yMost)
{
    std::string format = own;
    for (size_t i = 0; i < records.size() && format.empty(); ++i)
        format = FormatCodeOf(sheets, records[i].*link);
    if (format.empty() && yMost >= 1000)
        format = "#,##0";
    return format;
}

// An axis' own fields (an open object): whether and how it shows, its
// fixed ends, its grid.
void AxisFields(ModelWriter& w, const AxisOptions& axis, const GridOptions& grid);

// The most points any of the series has.
size_t LongestSeries(const std::vector<WebSeries>& series);

// The least and greatest of the numbers of some lists (least > greatest when
// none is a number).
std::pair<double, double> Extent(const std::vector<const std::vector<double>*>& lists);

// A tick's label as the program writes it: the value in the axis' number
// format, "General" when it has none.
std::string TickText(double value, const std::string& code);

std::vector<std::string> TickTexts(const std::vector<double>& ticks, const std::string& code);

// Each point's value in a number format, for its tip: the axis' format
// that labels it, "General" without one.
void ValueTips(std::vector<WebSeries>& series, const std::string& code);

// The labels of a value axis' ticks over the values, as the program labels them.
std::vector<std::string> ValueTickTexts(const AxisOptions& axis, const GridOptions& grid,
                                        const std::pair<double, double>& values);

// A value axis' fields (an open object) as the page draws it, with the
// range, step and ticks the program gives it over the values.
void ValueAxisFields(ModelWriter& w, const AxisOptions& axis, const GridOptions& grid,
                     const std::pair<double, double>& values);

void ValueAxisModel(ModelWriter& w, const char* key, const AxisOptions& axis, const GridOptions& grid,
                    const std::pair<double, double>& values);

// Where a chart's data labels go (0 none, 1 right, 2 left, 3 above, 4
// below, 5 the middle) and their font.
void LabelsFields(ModelWriter& w, int position, const FontOptions& font);

// A series' point labels, count of them; plain text labels none, and they
// are given their empty texts (PadLabels) once the points the page is sent
// are known, not one for each of millions of rows.
std::vector<std::string> LabelsOf(LiveSheets& sheets, const std::string& text, int64_t count, bool& error);

void PadLabels(WebSeries& s, const std::string& text);

// The sum of the numbers of a list.
double Total(const std::vector<double>& values);

// Category charts (bar, line, pie): each series' values over the labels of
// the first series that has any, at most `most` labels when not negative.
// The values are every row's; their texts are written once the points the
// page is sent are known (ShowValues).
template <class Record, class Color>
void CategorySeries(LiveSheets& sheets, const ChartBase& details, const std::vector<Record>& records, Color color,
                    std::vector<WebSeries>& out, bool& error, int64_t most)
{
    const std::vector<int> steps = ThemeSteps(details, records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        WebSeries s;
        s.name = ChartSeries::SeriesName(r.Name, sheets);
        s.y = Values(sheets, r.Values, nullptr, error);
        s.total = Total(s.y);
        const int64_t count = most >= 0 ? std::min<int64_t>(most, int64_t(s.y.size())) : int64_t(s.y.size());
        s.labels = LabelsOf(sheets, r.Labels, count, error);
        s.color = color(r, i);
        if (s.color < 0)
            s.color = steps[i];
        out.push_back(std::move(s));
    }
}

template <class Record> void ShowValues(LiveSheets& sheets, const std::vector<Record>& records, std::vector<WebSeries>& series)
{
    for (size_t i = 0; i < series.size() && i < records.size(); ++i) {
        PadLabels(series[i], records[i].Labels);
        series[i].texts = ShownValues(sheets, records[i].Values, series[i].y);
    }
}

// Of each list of a series, the items at the indexes kept (in order); a
// list shorter than the points keeps those it has.
void KeepPoints(WebSeries& s, const std::vector<size_t>& kept);

// Each point's data label from the chart's label kinds: the primary text,
// then the two secondary texts, joined as the program joins them; text(kind,
// point) gives one part, "" for kinds it does not know.
template <class Text>
std::vector<std::string> PointLabels(size_t points, const std::vector<int>& kinds, int primarySep, int secondarySep,
                                     bool reverse, Text text)
{
    const auto kindAt = [&](size_t i) { return i < kinds.size() ? kinds[i] : 0; };
    std::vector<std::string> out;
    for (size_t k = 0; k < points; ++k) {
        const std::vector<std::string> secondary = {text(kindAt(1), k), text(kindAt(2), k)};
        out.push_back(Lines(ChartSeries::DataLabelLines(text(kindAt(0), k), primarySep, secondary, secondarySep, reverse)));
    }
    return out;
}

bool AnyKind(const std::vector<int>& kinds);

// The page's own canvas, where it is given no room.
constexpr float kPageCanvasWidth = 1600.0f;

constexpr float kPageCanvasHeight = 900.0f;

// The cloud's words as the program places them on the room the page draws
// it in, else on a plot of the slot maps' shape: each word's rank, the
// start of its baseline, its font's em and whether it reads upwards, in
// plot units; the page scales them to its box.
// The title's centre in shares of the chart's room, where the chart places
// it: over the chart, taking no room from it.
void TitlePosField(ModelWriter& w, const ChartBase& d);

// The plot of a chart with axes in the room the page draws it in, as the
// window lays its plot out in a pane of that size: its chart area inside
// the layout's paddings, less the room of the ticks and of the widest tick
// label of each axis, measured with the font file the page draws them in.
struct PlotBox {
    bool made = false;
    float width = 0.0f, height = 0.0f; // the room it was laid out for
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    // From the ticks' outer ends to the tick labels of the axis along the
    // bottom (down) and of the one at the left (leftwards): the labels'
    // shift, in lines below, in label widths beside.
    float bottomGap = 0.0f, leftGap = 0.0f;
    // The angles (radians) the labels of the two axes are turned by, as
    // the window turns them.
    float bottomAngle = 0.0f, leftAngle = 0.0f;
    // Where each axis' labels stand from their ticks, as the window places
    // them; the column the labels at the left start in, as wide as the
    // widest of them, 0 where each is drawn ending at the ticks.
    LabelPlace bottomPlace, leftPlace;
    float leftColumn = 0.0f;
    // Where each level label along the bottom starts from its tick, by its
    // text; none when those labels are turned.
    std::vector<std::pair<std::string, float>> bottomStarts;
};

PlotTextSize WidestText(const std::vector<std::string>& texts, float size);

// The axis along the bottom with its tick labels, the one at the left with
// its; turned: the labels of both are drawn at their own angles.
// The chart area of a room, inside the layout's paddings, as the window's
// pane has it: where a pie is fitted and a plot with axes laid out.
PlotBox ChartAreaIn(ChartRoom room, const LayoutOptions& layout);

PlotBox PlotInRoom(ChartRoom room, const LayoutOptions& layout, const AxisOptions& bottom,
                   const std::vector<std::string>& bottomTexts, const AxisOptions& left,
                   const std::vector<std::string>& leftTexts, bool turned, float bottomSpan, float leftSpan);

// The major ticks of a category axis of `most` categories as the program
// puts them (its grid's units set as the program sets them), and each
// tick's label: its category's name in the label format, none where the
// names do not number the categories.
std::vector<std::string> CategoryAxisLabels(GridOptions& grid, size_t most, const std::vector<std::string>& names,
                                            const std::string& labelFormat, std::vector<double>& ticks);

// What a chart kind's reading gives the model: its series, whether a link
// reached past its sheet, the fields the kind adds, and its plot in the
// page's room.
struct ChartRead {
    // The room the page draws the chart in, laid out when a kind asks for
    // it: by then the kind has said what its bounds cut, so that the room
    // leaves the band the page's note takes; none where the page gave no
    // room.
    std::function<ChartRoom(const ChartRead&)> layRoom;
    ChartRoom Room() const { return layRoom ? layRoom(*this) : ChartRoom(); }
    std::vector<WebSeries> series;
    bool error = false;
    Fields fields;
    PlotBox plot;
    // Where a bound left points out: what the page says of it, "" for none.
    std::string cut;
};

// The plot the page draws a chart's points on, in its pixels: the plot in
// the page's room, else the page's own canvas.
PlotBox PointPlot(const PlotBox& plot);

// Where a value stands between two pixels, on an axis from lo to hi.
float Along(double v, double lo, double hi, float from, float to);

// Each kind's reading of a chart: its series, its fields and its plot.
void BarChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read);
void LineChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read);
void PieChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read);
void ScatterChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read);
void Scatter3DChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read);
void BubbleChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read);
void VennChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read);
void WordCloudChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read);

} // namespace DataServer::ChartModel
