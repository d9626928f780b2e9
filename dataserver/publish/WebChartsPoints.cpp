// The models of published scatter, bubble and 3-D scatter charts for the web page.
#include "dataserver/publish/WebChartsParts.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartScales.h"
#include "data/values/FormatCode.h"
#include "data/looks/BubbleLegend.h"
#include "data/looks/ChartValueText.h"
#include "data/looks/MarkerGrid.h"
#include "data/looks/PiePlacement.h"
#include "data/colours/ThemeColours.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace DataServer::ChartModel {

namespace {

// A point's place (and size), each in its axis' number format (the size in
// the format of the cells it comes from), for its tip: "x, y" or
// "x, y (size z)".
template <class Record>
void PointTips(LiveSheets& sheets, std::vector<WebSeries>& series, const std::vector<Record>& records,
               const std::string& xCode, const std::string& yCode, bool sized)
{
    for (size_t i = 0; i < series.size(); ++i) {
        WebSeries& s = series[i];
        std::string zCode;
        if constexpr (std::is_same_v<Record, BubblePlotData>)
            if (sized && i < records.size())
                zCode = FormatCodeOf(sheets, records[i].ZValues);
        const auto text = [](const std::vector<double>& list, size_t k, const std::string& code) {
            return k < list.size() && !std::isnan(list[k]) ? TickText(list[k], code) : std::string();
        };
        // A bubble's size as the window's bubble labels write it.
        ChartValueText::Formats formats;
        const auto size = [&](size_t k) {
            return k < s.z.size() ? ChartValueText::Text(s.z[k], zCode, formats) : std::string();
        };
        s.tips.clear();
        for (size_t k = 0; k < s.y.size(); ++k)
            s.tips.push_back(text(s.x, k, xCode) + ", " + text(s.y, k, yCode) +
                             (sized ? " (size " + size(k) + ")" : std::string()));
    }
}

template <class Record>
void PointSeries(LiveSheets& sheets, const ChartBase& details, const std::vector<Record>& records,
                 std::vector<WebSeries>& out, bool& error, bool sized)
{
    const std::vector<int> steps = ThemeSteps(details, records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        WebSeries s;
        s.name = ChartSeries::SeriesName(r.Name, sheets);
        s.x = Values(sheets, r.XValues, nullptr, error);
        s.y = Values(sheets, r.YValues, nullptr, error);
        if (sized)
            s.z = Values(sheets, r.ZValues, nullptr, error);
        s.labels = LabelsOf(sheets, r.Labels, int64_t(s.y.size()), error);
        s.color = r.Marker.Color >= 0 ? r.Marker.Color : steps[i];
        s.marker = r.Marker.Shape;
        s.markerSize = r.Marker.Size;
        out.push_back(std::move(s));
    }
}

// Each point's y (the value) as the sheet formats it, and a point chart's x
// and size, for the points the page is sent.
template <class Record> void ShowPointValues(LiveSheets& sheets, const std::vector<Record>& records, std::vector<WebSeries>& series)
{
    for (size_t i = 0; i < series.size() && i < records.size(); ++i) {
        WebSeries& s = series[i];
        PadLabels(s, records[i].Labels);
        s.xTexts = ShownValues(sheets, records[i].XValues, s.x);
        s.texts = ShownValues(sheets, records[i].YValues, s.y);
        if constexpr (requires { records[i].ZValues; })
            if (!s.z.empty())
                s.zTexts = ShownValues(sheets, records[i].ZValues, s.z);
    }
}

// The labels of a scatter or bubble chart: 1 the label, 2 x, 3 y, 4 the size.
template <class Format, class Record>
void XYLabels(LiveSheets& sheets, const Format& f, const std::vector<Record>& records, std::vector<WebSeries>& series)
{
    if (f.DataLabelPos <= 0 || !AnyKind(f.LabelTypes))
        return;
    for (size_t i = 0; i < series.size(); ++i) {
        WebSeries& s = series[i];
        const std::string xCode = FormatCodeOf(sheets, records[i].XValues), yCode = FormatCodeOf(sheets, records[i].YValues);
        const std::string zCode = FormatCodeOf(sheets, records[i].ZValues);
        const auto at = [](const std::vector<double>& v, size_t k) { return k < v.size() ? v[k] : std::nan(""); };
        s.dataLabels = PointLabels(s.y.size(), f.LabelTypes, f.PrimarySep, f.SecondarySep, f.Reverse,
                                   [&](int kind, size_t k) -> std::string {
                                       switch (kind) {
                                       case 1: return k < s.labels.size() ? s.labels[k] : std::string();
                                       case 2: return Shown(at(s.x, k), xCode);
                                       case 3: return Shown(at(s.y, k), yCode);
                                       case 4: return Shown(at(s.z, k), zCode);
                                       default: return {};
                                       }
                                   });
    }
}

// The trend line of each series that shows one, fitted to its points.
template <class Record>
void TrendLines(const std::vector<Record>& records, std::vector<WebSeries>& series)
{
    for (size_t i = 0; i < series.size(); ++i) {
        const EquationOptions& eq = records[i].EQOptions;
        if (!eq.ShowTrendline)
            continue;
        double r2 = 0.0;
        ChartSeries::SolveLinear(series[i].x, series[i].y, series[i].trend, r2, eq.UseNulls);
        series[i].trendLine = eq.RegressionL;
    }
}

// The x and y value axes of a scatter or bubble chart, each over its own
// values of every series.
// Their number formats are given back for the points' tips, which are
// written once the points sent are known.
template <class Format, class Record>
Fields PointAxes(LiveSheets& sheets, const Format& f, const std::vector<Record>& records,
                 std::vector<WebSeries>& series, std::vector<std::string>& xTexts,
                 std::vector<std::string>& yTexts, std::pair<std::string, std::string>& codes)
{
    std::vector<const std::vector<double>*> xs, ys;
    for (const WebSeries& w : series) {
        xs.push_back(&w.x);
        ys.push_back(&w.y);
    }
    const std::pair<double, double> x = Extent(xs), y = Extent(ys);
    AxisOptions xAxis = f.AxisX, yAxis = f.AxisY;
    xAxis.LabelFormat = AxisFormat(sheets, f.AxisX.LabelFormat, records, &Record::XValues, y.second);
    yAxis.LabelFormat = AxisFormat(sheets, f.AxisY.LabelFormat, records, &Record::YValues, y.second);
    const GridOptions xGrid = f.GridlineX, yGrid = f.GridlineY;
    xTexts = ValueTickTexts(xAxis, xGrid, x);
    yTexts = ValueTickTexts(yAxis, yGrid, y);
    codes = {xAxis.LabelFormat, yAxis.LabelFormat};
    return [=](ModelWriter& w) {
        ValueAxisModel(w, "x", xAxis, xGrid, x);
        ValueAxisModel(w, "y", yAxis, yGrid, y);
    };
}

// The points of each series of a scatter or bubble chart the page is sent
// where a series has more than a bound of them, as the window's pane draws
// them over every row: in row order, one marker a plot cell as wide as the
// marker's radius (a bubble's cells by its size class); a point without
// both numbers, or beyond the plot and the reach of its marker, draws
// nothing.
template <class Format>
void KeepPointsDrawn(std::vector<WebSeries>& series, const Format& f, const PlotBox& plot, bool bubbles, double zMax,
                     float maxDiameter, float minShare)
{
    if (LongestSeries(series) <= size_t(kMaxChartCategories))
        return;
    std::vector<const std::vector<double>*> xs, ys;
    for (const WebSeries& w : series) {
        xs.push_back(&w.x);
        ys.push_back(&w.y);
    }
    const std::pair<double, double> xe = Extent(xs), ye = Extent(ys);
    const ValueAxisSpan x = ValueAxisRange(xe.first, xe.second, f.GridlineX);
    const ValueAxisSpan y = ValueAxisRange(ye.first, ye.second, f.GridlineY);
    const float minD = minShare * maxDiameter, smallest = std::max(1.0f, minD);
    for (WebSeries& s : series) {
        const float reach = (bubbles ? maxDiameter : std::max(s.markerSize, 1.0f)) / 2.0f + 2.0f;
        const float x0 = plot.left - reach, y0 = plot.top - reach, x1 = plot.right + reach, y1 = plot.bottom + reach;
        std::vector<MarkerGrid> cells;
        if (bubbles)
            for (int c = 0; c < kBubbleSizeClasses; ++c)
                cells.emplace_back(x0, y0, x1, y1, smallest * float(1 << c));
        else
            cells.emplace_back(x0, y0, x1, y1, std::max(s.markerSize, 1.0f));
        std::vector<size_t> kept;
        for (size_t k = 0; k < s.y.size() && k < s.x.size(); ++k) {
            if (std::isnan(s.x[k]) || std::isnan(s.y[k]))
                continue;
            const float px = Along(s.x[k], x.lo, x.hi, plot.left, plot.right);
            const float py = Along(s.y[k], y.lo, y.hi, plot.bottom, plot.top);
            if (!(px >= x0 && px <= x1 && py >= y0 && py <= y1))
                continue;
            int cls = 0;
            if (bubbles) {
                const double z = k < s.z.size() ? s.z[k] : std::nan("");
                if (!(zMax > 0) || std::isnan(z))
                    continue;
                // A size that makes no diameter (an infinite one over an
                // infinite largest) draws no bubble, as in the window.
                const float diameter = minD + float(std::max(z, 0.0) / zMax) * (maxDiameter - minD);
                if (std::isnan(diameter))
                    continue;
                cls = BubbleSizeClass(diameter, smallest);
            }
            if (cells[size_t(cls)].Take(px, py))
                kept.push_back(k);
        }
        KeepPoints(s, kept);
    }
}

} // namespace

void ScatterChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    PointSeries(sheets, chart.details, chart.scatters, read.series, read.error, false);
    const ScatterPlotFormat& f = chart.scatterFormat;
    TrendLines(chart.scatters, read.series);
    std::vector<std::string> xTexts, yTexts;
    std::pair<std::string, std::string> codes;
    const Fields axes = PointAxes(sheets, f, chart.scatters, read.series, xTexts, yTexts, codes);
    read.plot = PlotInRoom(read.Room(), chart.details.Layout, f.AxisX, xTexts, f.AxisY, yTexts, false, 0.0f, 0.0f);
    // The axes and trend lines over every row; the markers as drawn.
    KeepPointsDrawn(read.series, f, PointPlot(read.plot), false, 0.0, 0.0f, 0.0f);
    PointTips(sheets, read.series, chart.scatters, codes.first, codes.second, false);
    ShowPointValues(sheets, chart.scatters, read.series);
    XYLabels(sheets, f, chart.scatters, read.series);
    read.fields = [axes, f](ModelWriter& w) {
        axes(w);
        LabelsFields(w, f.DataLabelPos, f.PrimaryFont);
    };
}

namespace {

// The points of a 3-D series of more points than the bound as the page is
// sent them: one a cell of the data box (xlo, xhi, ylo, yhi, zlo, zhi), a
// cell a 256th of each side, in row order. A side whose length is no finite
// number (its ends too far apart for a double) is taken as the window's 3-D
// pane takes it, as one unit long from its low end; a point's place that
// is no number falls in the side's first cell.
void KeepPointsInBox(WebSeries& s, const std::vector<double>& box)
{
    constexpr size_t kSide = 256;
    std::vector<bool> taken(kSide * kSide * kSide, false);
    const auto cell = [&](double v, size_t axis) -> size_t {
        const double lo = box[2 * axis], hi = box[2 * axis + 1], extent = hi - lo;
        if (!(hi > lo))
            return 0;
        const double share = (v - lo) * (std::isfinite(extent) ? 1.0 / extent : 1.0);
        return share > 0.0 ? std::min(kSide - 1, size_t(std::min(share, 1.0) * double(kSide))) : 0;
    };
    std::vector<size_t> kept;
    for (size_t k = 0; k < s.x.size() && k < s.y.size() && k < s.z.size(); ++k) {
        if (std::isnan(s.x[k]) || std::isnan(s.y[k]) || std::isnan(s.z[k]))
            continue;
        const size_t at = (cell(s.x[k], 0) * kSide + cell(s.y[k], 1)) * kSide + cell(s.z[k], 2);
        if (!taken[at]) {
            taken[at] = true;
            kept.push_back(k);
        }
    }
    KeepPoints(s, kept);
}

} // namespace

// The 3-D scatter chart as the program projects it: every series' points
// of one length, the data box of its first series, the camera the program
// starts with (data x along the view's x, y towards the eye, z down the view)
// at the chart's stored zoom, its axes, and its points' fixed size.
void Scatter3DChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    std::vector<WebSeries>& series = read.series;
    const std::vector<ScatterPlotData>& records = chart.scatters;
    PointSeries(sheets, chart.details, records, series, read.error, true);
    for (size_t i = 0; i < series.size(); ++i) {
        WebSeries& s = series[i];
        const size_t n = std::min({s.x.size(), s.y.size(), s.z.size()});
        s.x.resize(n);
        s.y.resize(n);
        s.z.resize(n);
        if (s.labels.size() > n)
            s.labels.resize(n);
        // A chart whose first series takes the theme's colours marks its
        // series by circle, square and triangle in turn.
        if (!records.empty() && records.front().Marker.Color == -1)
            s.marker = int(i % 3) + 1;
        s.alpha = i < records.size() ? records[i].Marker.Alpha : 1.0f;
    }
    std::vector<double> box;
    if (!series.empty() && !series[0].x.empty()) {
        for (const std::vector<double>* axis : {&series[0].x, &series[0].y, &series[0].z}) {
            const std::pair<double, double> e = Extent({axis});
            box.push_back(e.first <= e.second ? e.first : 0.0);
            box.push_back(e.first <= e.second ? e.second : 0.0);
        }
    }
    // The box over every row; the points sent one a cell of it.
    if (box.size() == 6 && LongestSeries(series) > size_t(kMaxChartCategories))
        for (WebSeries& s : series)
            KeepPointsInBox(s, box);
    ShowPointValues(sheets, records, series);
    const float zoom = chart.details.Layout.OriginScale;
    const ScatterPlot3DFormat& f = chart.scatter3DFormat;
    read.fields = [=](ModelWriter& w) {
        // Half a turn about y, then a quarter turn about x, of the view's
        // z (0, 0, -1) and y (0, 1, 0).
        Object(w, "camera", [&] {
            w.Field("zoom", zoom);
            w.Field("z", std::vector<double>{0, -1, 0});
            w.Field("y", std::vector<double>{0, 0, 1});
        });
        if (box.empty())
            w.Key("box").Null();
        else
            w.Field("box", box);
        w.Field("pointSize", 6);
        w.Key("axes").BeginArray();
        for (const auto& [axis, grid] : {std::pair(f.AxisX, f.GridlineX), std::pair(f.AxisY, f.GridlineY),
                                         std::pair(f.AxisZ, f.GridlineZ)}) {
            w.BeginObject();
            AxisFields(w, axis, grid);
            w.EndObject();
        }
        w.EndArray();
        w.Key("axisColors").Colors({f.AxisX.Line.Color, f.AxisY.Line.Color, f.AxisZ.Line.Color});
    };
}

// The size legend's levels as the program's bubble layout makes them:
// shares of the largest size, each value (as a float, no less than 0)
// written to two decimals, and per series its colour there; each point in
// its series' scale by its size, smallest to largest; diameters as the
// program sizes them: the largest size the largest bubble, the smallest no
// less than the format's share of it.
void BubbleChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    const ChartBase& d = chart.details;
    std::vector<WebSeries>& series = read.series;
    PointSeries(sheets, d, chart.bubbles, series, read.error, true);
    static const float kSizeLevels[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    double zMax = 0.0;
    for (const WebSeries& w : series)
        for (double z : w.z)
            if (!std::isnan(z))
                zMax = std::max(zMax, z);
    std::vector<double> levelShares, levelValues;
    std::vector<std::string> levelTexts;
    for (float share : kSizeLevels) {
        const float value = std::max(0.0f, float(zMax) * share);
        std::string text = SLib::STR_FromNum(value);
        SLib::STR_DecimalRound(text, 2);
        levelShares.push_back(share);
        levelValues.push_back(value);
        levelTexts.push_back(text);
    }
    // The sizes of every row span each series' colour scale; the axes and
    // trend lines are over every row too, the bubbles sent as drawn.
    std::vector<std::pair<double, double>> spans;
    for (const WebSeries& s : series)
        spans.push_back(Extent({&s.z}));
    const BubblePlotFormat& f = chart.bubbleFormat;
    TrendLines(chart.bubbles, series);
    std::vector<std::string> xTexts, yTexts;
    std::pair<std::string, std::string> codes;
    const Fields axes = PointAxes(sheets, f, chart.bubbles, series, xTexts, yTexts, codes);
    read.plot = PlotInRoom(read.Room(), d.Layout, f.AxisX, xTexts, f.AxisY, yTexts, false, 0.0f, 0.0f);
    const float maxDiameter = d.Legend.ChipSize * kMaxBubbleFactor;
    // The page holds the largest bubble to a quarter of its chart's smaller side.
    const PlotBox plot = PointPlot(read.plot);
    const float drawnMost = std::min(maxDiameter, std::max(8.0f, std::min(plot.width > 0 ? plot.width : plot.right,
                                                                          plot.height > 0 ? plot.height : plot.bottom) / 4.0f));
    KeepPointsDrawn(series, f, plot, true, zMax, drawnMost, std::clamp(f.MinChipSize, 0.0f, 1.0f));
    PointTips(sheets, series, chart.bubbles, codes.first, codes.second, true);
    ShowPointValues(sheets, chart.bubbles, series);
    std::vector<std::vector<int32_t>> levelColours;
    for (size_t i = 0; i < series.size(); ++i) {
        const std::vector<int>& own = chart.bubbles[i].ColorTheme;
        const std::vector<int>& theme = own.empty() ? Blocks::DefaultChartColorTheme : own;
        const Blocks::ThemeScale scale = Blocks::PrepareThemeScale(theme);
        WebSeries& s = series[i];
        const double low = spans[i].first, high = spans[i].second;
        // The program gives a bubble series its scale's first colour, whatever its marker says,
        // and a series without a colour of its own the shapes in turn: circle, square, triangle.
        s.color = theme.front();
        const MarkerOptions& marker = chart.bubbles[i].Marker;
        if (marker.Color == -1)
            s.marker = int(i % 3) + 1;
        s.filled = marker.HasFill;
        s.alpha = marker.Alpha;
        const auto colour = [&](double z) {
            return high > low ? ScaleColour(scale, d.ColorSmooth, (z - low) / (high - low)) : theme.front();
        };
        for (double z : s.z)
            s.colors.push_back(colour(z));
        levelColours.emplace_back();
        for (double v : levelValues)
            levelColours.back().push_back(colour(v));
    }
    XYLabels(sheets, f, chart.bubbles, series);
    // The legend's box as the window measures it: the legend font's line
    // height, the widest level text ("0" without sizes) and the size they give.
    const float lineHeight = d.Legend.Font.Size;
    float textWidth = 0.0f;
    for (const std::string& text : zMax > 0 ? levelTexts : std::vector<std::string>{"0"})
        textWidth = std::max(textWidth, PieFontLabelSize(FontMeasure::Default(), text, lineHeight).w);
    const BubbleLegendSize legendSize =
        BubbleLegendExtent(series.size(), std::vector<float>(std::begin(kSizeLevels), std::end(kSizeLevels)),
                           lineHeight, textWidth, d.Legend.ChipSize, d.Legend.ChipSpacing, f.MinChipSize,
                           kMaxBubbleFactor, zMax);
    read.fields = [=](ModelWriter& w) {
        axes(w);
        Object(w, "sizeLegend", [&] {
            w.Field("shares", levelShares);
            w.Field("texts", levelTexts);
            w.Field("width", legendSize.width);
            w.Field("height", legendSize.height);
            w.Field("lineHeight", lineHeight);
            w.Field("textWidth", textWidth);
            w.Key("colors").BeginArray();
            for (const std::vector<int32_t>& c : levelColours)
                w.Colors(c);
            w.EndArray();
        });
        w.Field("zMax", zMax);
        w.Field("maxDiameter", maxDiameter);
        w.Field("minShare", std::clamp(f.MinChipSize, 0.0f, 1.0f));
        LabelsFields(w, f.DataLabelPos, f.PrimaryFont);
    };
}

} // namespace DataServer::ChartModel
