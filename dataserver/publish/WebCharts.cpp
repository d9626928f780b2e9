// Making a published chart's series over the live sheets' rows for the web page.
#include "dataserver/publish/WebCharts.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartScales.h"
#include "data/values/ColumnTypes.h"
#include "data/values/FormatCode.h"
#include "data/looks/BarEnvelope.h"
#include "data/looks/BubbleLegend.h"
#include "data/looks/MarkerGrid.h"
#include "data/looks/PaneLayout.h"
#include "data/looks/PiePlacement.h"
#include "data/looks/PlotLayout.h"
#include "data/looks/PolylineThinner.h"
#include "data/values/IO_Datetimes.h"
#include "data/colours/ThemeColours.h"
#include "data/looks/VennPlacement.h"
#include "data/looks/WordCloudPlacement.h"
#include "data/looks/WorksheetCellLook.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <functional>
#include <type_traits>
#include <utility>

namespace DataServer {

using namespace ChartModel;

namespace {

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
std::vector<int> ThemeSteps(const ChartBase& details, size_t count)
{
    std::vector<int> steps = Blocks::GetColorStepsFromTheme(details.ColorTheme, details.ColorSmooth, int(count)).first;
    steps.resize(count, 0);
    return steps;
}

// The colour of a scale at a weight, as the program's blender gives it:
// clamped to 0 to 1, and 0 for no number.
int ScaleColour(const Blocks::ThemeScale& scale, float mix, double weight)
{
    const float w = std::isnan(weight) ? 0.0f : std::clamp(float(weight), 0.0f, 1.0f);
    return Blocks::ThemeScaleColour(scale, mix, w);
}

// A colour moved a share of the way to another, channel by channel, as
// the program's two-stop blend gives it.
int32_t Towards(int32_t from, int32_t to, float share)
{
    const auto channel = [share](int shift, int32_t a, int32_t b) {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        return int32_t((cb / 255.0f * share + ca / 255.0f * (1.0f - share)) * 255.0f) << shift;
    };
    return channel(16, from, to) | channel(8, from, to) | channel(0, from, to);
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

// A value as the chart's labels show it: in the format code, else plain.
std::string Shown(double value, const std::string& code)
{
    if (std::isnan(value))
        return {};
    const std::string plain = SLib::STR_FromNum(value);
    std::string out;
    FormatCode formatter;
    if (code.empty() || !formatter.ApplyFormat(plain, code, out))
        return plain;
    return out;
}


// What a line chart's labels make of its x axis, each kind the grid type of
// an axis over them where it has one.
enum class LabelsKind : int { Unknown = -1, Texts = 0, Numbers = 1, Dates = 2 };

// The kind of a line chart's labels as the program reads the first place
// they link: a table by its column's type, a worksheet by its first cell's
// format (a date code counts as dates), else whether its value is a number.
// format gets the codes the labels show in: the column's (dates without one
// "mm/dd/yyyy") or the cell's.
LabelsKind LabelsKindOf(LiveSheets& sheets, const std::string& link, std::string& format)
{
    format.clear();
    if (ChartSeries::TextKind(link) != 2)
        return LabelsKind::Unknown;
    for (const ChartSeries::LinkReference& r : ChartSeries::LinkReferences(link)) {
        const int sheet = sheets.SheetKind(r.sheet);
        if (sheet == ChartSeries::SeriesSheets::WorkSheet) {
            const EvaluatedCell* cell = sheets.Cell(r.sheet, std::max<int64_t>(r.col0, 0), std::max<int64_t>(r.row0, 0));
            if (!cell)
                return LabelsKind::Unknown;
            format = cell->code;
            if (format.empty())
                return SLib::STR_IsNum(cell->value) ? LabelsKind::Numbers : LabelsKind::Texts;
            FormatCode formatter;
            switch (formatter.GetSummary(format, {format}).category) {
            case 1: return LabelsKind::Numbers;
            case 2: return LabelsKind::Dates;
            case 3: return LabelsKind::Texts;
            default: return LabelsKind::Unknown;
            }
        }
        if (sheet != ChartSeries::SeriesSheets::DataSheet)
            return LabelsKind::Unknown;
        const auto* rows = dynamic_cast<const RowsTable*>(sheets.Table(r.sheet));
        const int64_t column = rows ? rows->StoredColumn(r.col0) : -1;
        if (column < 0)
            continue;
        format = sheets.ColumnFormat(r.sheet, r.col0);
        if (rows->IsDateColumn(column)) {
            if (format.empty())
                format = "mm/dd/yyyy";
            return LabelsKind::Dates;
        }
        return rows->IsNumberColumn(column) ? LabelsKind::Numbers : LabelsKind::Texts;
    }
    return LabelsKind::Unknown;
}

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
void AxisFields(ModelWriter& w, const AxisOptions& axis, const GridOptions& grid)
{
    w.Field("show", axis.ShowAxis);
    w.Field("labels", axis.ShowLabels);
    w.Field("format", axis.LabelFormat);
    w.Field("title", axis.ShowTitle ? axis.Title : std::string());
    w.Field("min", grid.AutoMin ? std::nan("") : double(grid.MinBound));
    w.Field("max", grid.AutoMax ? std::nan("") : double(grid.MaxBound));
    w.Field("grid", grid.ShowMajor);
    w.ColorField("gridColor", grid.MajorLine.Color);
    w.Field("zero", grid.PreferZero);
    // Its ticks across the axis line and its labels beyond them.
    w.Field("tickMarks", axis.ShowMajorTicks);
    w.Field("tickSize", axis.TickSize);
    w.Field("tickShift", axis.TickShift);
    // The axis line, which its ticks are drawn in too.
    Object(w, "line", [&] {
        w.ColorField("color", axis.Line.Color);
        w.Field("size", axis.Line.Size);
        w.Field("alpha", axis.Line.Alpha);
    });
    FontModel(w, "font", axis.LabelFont);
}

// The most points any of the series has.
size_t LongestSeries(const std::vector<WebSeries>& series)
{
    size_t most = 0;
    for (const WebSeries& s : series)
        most = std::max(most, s.y.size());
    return most;
}

// The least and greatest of the numbers of some lists (least > greatest when
// none is a number).
std::pair<double, double> Extent(const std::vector<const std::vector<double>*>& lists)
{
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (const std::vector<double>* list : lists)
        for (double v : *list)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    return {lo, hi};
}

// A tick's label as the program writes it: the value in the axis' number
// format, "General" when it has none.
std::string TickText(double value, const std::string& code)
{
    const std::string plain = SLib::STR_FromNum(value);
    std::string out;
    FormatCode formatter;
    return formatter.ApplyFormat(plain, code.empty() ? std::string("General") : code, out) ? out : plain;
}

std::vector<std::string> TickTexts(const std::vector<double>& ticks, const std::string& code)
{
    std::vector<std::string> texts;
    texts.reserve(ticks.size());
    for (double v : ticks)
        texts.push_back(TickText(v, code));
    return texts;
}

// Each point's value in a number format, for its tip: the axis' format
// that labels it, "General" without one.
void ValueTips(std::vector<WebSeries>& series, const std::string& code)
{
    for (WebSeries& s : series) {
        s.tips.clear();
        for (double v : s.y)
            s.tips.push_back(std::isnan(v) ? std::string() : TickText(v, code));
    }
}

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
        s.tips.clear();
        for (size_t k = 0; k < s.y.size(); ++k)
            s.tips.push_back(text(s.x, k, xCode) + ", " + text(s.y, k, yCode) +
                             (sized ? " (size " + text(s.z, k, zCode) + ")" : std::string()));
    }
}

// The labels of a value axis' ticks over the values, as the program labels them.
std::vector<std::string> ValueTickTexts(const AxisOptions& axis, const GridOptions& grid,
                                        const std::pair<double, double>& values)
{
    return TickTexts(ValueAxisTicks(ValueAxisRange(values.first, values.second, grid), kMostAxisTicks),
                     axis.LabelFormat);
}

// A value axis' fields (an open object) as the page draws it, with the
// range, step and ticks the program gives it over the values.
void ValueAxisFields(ModelWriter& w, const AxisOptions& axis, const GridOptions& grid,
                     const std::pair<double, double>& values)
{
    const ValueAxisSpan span = ValueAxisRange(values.first, values.second, grid);
    AxisFields(w, axis, grid);
    const std::vector<double> ticks = ValueAxisTicks(span, kMostAxisTicks);
    const std::vector<std::string> labels = TickTexts(ticks, axis.LabelFormat);
    w.Field("lo", span.lo);
    w.Field("hi", span.hi);
    w.Field("step", span.step);
    w.Field("ticks", ticks);
    w.Field("tickLabels", labels);
}

void ValueAxisModel(ModelWriter& w, const char* key, const AxisOptions& axis, const GridOptions& grid,
                    const std::pair<double, double>& values)
{
    Object(w, key, [&] { ValueAxisFields(w, axis, grid, values); });
}

// The ticks of a date axis over the extent of its dates, from lo to hi: the
// least to the greatest date, or the grid's fixed ends.
std::vector<double> DateTicks(GridOptions grid, const std::pair<double, double>& extent, double& lo, double& hi)
{
    const bool empty = !(extent.first <= extent.second);
    lo = grid.AutoMin ? (empty ? 0.0 : extent.first) : grid.MinBound;
    hi = grid.AutoMax ? (empty ? 0.0 : extent.second) : grid.MaxBound;
    std::vector<double> ticks, minors;
    DateAxisTicks(grid, lo, hi, AxisDivisions(lo, hi, grid.Divisions), ticks, minors, kMostAxisTicks);
    return ticks;
}

// A date axis' fields (an open object) as the page draws it, with the
// values placed on it: from the least to the greatest date (or the grid's
// fixed ends) with the ticks the program steps by days, months or years,
// each labelled in the axis' format. On an axis the grid spaces by months
// or years, the ticks and the values stand where the program draws them, as
// far along as their months or years are (their places are sent in place
// of the dates).
void DateAxisFields(ModelWriter& w, const AxisOptions& axis, GridOptions grid, const std::pair<double, double>& extent,
                    std::vector<double> values)
{
    double lo = 0.0, hi = 0.0;
    std::vector<double> ticks = DateTicks(grid, extent, lo, hi);
    const std::vector<std::string> labels = TickTexts(ticks, axis.LabelFormat);
    const double span = DateUnitsBetween(grid.GridBase, lo, hi);
    if ((grid.GridBase == 'M' || grid.GridBase == 'Y') && span != 0 && std::isfinite(span)) {
        for (double& v : ticks)
            v = DatePlace(v, grid.GridBase, lo, hi, span);
        for (double& v : values)
            v = DatePlace(v, grid.GridBase, lo, hi, span);
    }
    AxisFields(w, axis, grid);
    w.Field("lo", lo);
    w.Field("hi", hi);
    w.Field("dates", true);
    w.Field("ticks", ticks);
    w.Field("tickLabels", labels);
    w.Field("values", values);
}

// Where a chart's data labels go (0 none, 1 right, 2 left, 3 above, 4
// below, 5 the middle) and their font.
void LabelsFields(ModelWriter& w, int position, const FontOptions& font)
{
    w.Field("labelPos", position);
    FontModel(w, "labelFont", font);
}

void SeriesModel(ModelWriter& w, const WebSeries& s)
{
    w.BeginObject();
    w.Field("name", s.name);
    w.ColorField("color", s.color);
    w.Key("colors").Colors(s.colors);
    w.Field("labels", s.labels);
    w.Field("x", s.x);
    w.Field("y", s.y);
    w.Field("z", s.z);
    w.Field("texts", s.texts);
    w.Field("xTexts", s.xTexts);
    w.Field("zTexts", s.zTexts);
    w.Field("tips", s.tips);
    w.Field("marker", s.marker);
    w.Field("markerSize", s.markerSize);
    w.Field("lineSize", s.lineSize);
    w.Field("line", s.line);
    w.Field("filled", s.filled);
    w.Field("alpha", s.alpha);
    w.Key("fill").Colors(s.fill);
    w.Key("fills").BeginArray();
    for (const std::vector<int32_t>& f : s.fills)
        w.Colors(f);
    w.EndArray();
    w.Field("dataLabels", s.dataLabels);
    if (!s.segments.empty())
        w.Field("segments", s.segments);
    if (!s.envelope.empty())
        w.Field("envelope", s.envelope);
    if (s.trend.size() == 2 && std::isfinite(s.trend[0]) && std::isfinite(s.trend[1]))
        Object(w, "trend", [&] {
            w.Field("c", s.trend);
            w.ColorField("color", s.trendLine.Color);
            w.Field("size", s.trendLine.Size);
            w.Field("alpha", s.trendLine.Alpha);
        });
    else
        w.Key("trend").Null();
    w.EndObject();
}

// A series' point labels, count of them; plain text labels none, and they
// are given their empty texts (PadLabels) once the points the page is sent
// are known, not one for each of millions of rows.
std::vector<std::string> LabelsOf(LiveSheets& sheets, const std::string& text, int64_t count, bool& error)
{
    if (ChartSeries::TextKind(text) == 0)
        return {};
    return ChartSeries::SeriesLabels(text, sheets, int(count), &error);
}

void PadLabels(WebSeries& s, const std::string& text)
{
    if (ChartSeries::TextKind(text) == 0)
        s.labels.resize(s.y.size());
}

// The sum of the numbers of a list.
double Total(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        if (!std::isnan(v))
            sum += v;
    return sum;
}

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

template <class Record> void ShowValues(LiveSheets& sheets, const std::vector<Record>& records, std::vector<WebSeries>& series)
{
    for (size_t i = 0; i < series.size() && i < records.size(); ++i) {
        PadLabels(series[i], records[i].Labels);
        series[i].texts = ShownValues(sheets, records[i].Values, series[i].y);
    }
}

// Of each list of a series, the items at the indexes kept (in order); a
// list shorter than the points keeps those it has.
void KeepPoints(WebSeries& s, const std::vector<size_t>& kept)
{
    const auto pick = [&](auto& list) {
        if (list.empty())
            return;
        std::remove_reference_t<decltype(list)> out;
        out.reserve(kept.size());
        for (size_t k : kept)
            if (k < list.size())
                out.push_back(std::move(list[k]));
        list = std::move(out);
    };
    pick(s.x);
    pick(s.y);
    pick(s.z);
    pick(s.labels);
    pick(s.texts);
    pick(s.xTexts);
    pick(s.zTexts);
    pick(s.colors);
    pick(s.dataLabels);
    pick(s.fills);
    pick(s.tips);
}

// The first `most` points of each series, where it has more: the page says
// how many it was sent of how many.
std::string KeepFirstPoints(std::vector<WebSeries>& series, size_t most, const char* what)
{
    const size_t longest = LongestSeries(series);
    if (longest <= most)
        return {};
    std::vector<size_t> first(most);
    for (size_t k = 0; k < most; ++k)
        first[k] = k;
    for (WebSeries& s : series)
        if (s.y.size() > most)
            KeepPoints(s, first);
    return "Only the first " + Shown(double(most), "#,##0") + " of " + Shown(double(longest), "#,##0") + " " + what +
           " are drawn.";
}

// The highlights in use: per highlight its colour and its place among n
// points of count series, as the program picks them (by series first when
// the chart groups by series).
struct Highlight {
    size_t series = 0, point = 0;
    int32_t color = 0;
};
std::vector<Highlight> Highlights(const ChartBase& d, size_t count, size_t n)
{
    std::vector<Highlight> out;
    if (count == 0 || n == 0)
        return out;
    const int last = int(count * n) - 1;
    for (size_t k = 0; k < d.ColorHighlights.size(); ++k) {
        if (k >= d.UseHighlights.size() || k >= d.HighlightSlices.size() || d.UseHighlights[k] != 1 ||
            d.ColorHighlights[k] < 0)
            continue;
        const size_t at = size_t(ChartBase::HighlightIndex(d.HighlightSlices[k], last));
        if (d.GroupType == 1)
            out.push_back({at / n, at % n, d.ColorHighlights[k]});
        else
            out.push_back({at % count, at / count, d.ColorHighlights[k]});
    }
    return out;
}

// Each slice's highlight as the program's pie takes it: of the first two
// highlights in use, the last whose place falls past the slice's start and
// no further than its end, in shares of the slices; -1 for none.
std::vector<int> SliceHighlights(const ChartBase& d, size_t n)
{
    std::vector<int> out(n, -1);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < 2; ++j) {
            if (j >= d.HighlightSlices.size() || j >= d.ColorHighlights.size() || j >= d.UseHighlights.size())
                continue;
            const float at = d.HighlightSlices[j];
            const float count = static_cast<float>(n);
            if (static_cast<float>(k) / count < at && at <= static_cast<float>(k + 1) / count &&
                d.ColorHighlights[j] != -1 && d.UseHighlights[j] == 1)
                out[k] = int(j);
        }
    return out;
}

// The bars' colours as the program paints them: mode 0 the series' colour,
// 1 that colour fading to white at the far end, 2 the series' own theme from
// the axis to the far end, 3 the theme's steps bar by bar, 4 those steps
// fading to white; a highlighted bar takes its highlight's colour, and a
// mode the program does not know draws nothing. A chart whose first series
// has no colour of its own is coloured afresh as the program colours it
// when it reads the chart: each series its theme step, fading to white.
void BarColours(const ChartBase& d, const std::vector<BarChartData>& records, std::vector<WebSeries>& series)
{
    const size_t n = LongestSeries(series);
    const std::vector<Highlight> highlights = Highlights(d, series.size(), n);
    const bool afresh = !records.empty() && (records.front().Colors.empty() || records.front().Colors.front() == -1);
    const std::vector<int> themeSteps = ThemeSteps(d, series.size());
    for (size_t i = 0; i < series.size(); ++i) {
        BarChartData r = records[i];
        WebSeries& s = series[i];
        if (afresh) {
            r.Colors.assign(4, themeSteps[i]);
            r.ColorMode = 1;
        }
        // A series without its own colours takes its theme step for all four.
        std::vector<int> colours = r.Colors;
        if (colours.empty() || colours.front() < 0)
            colours.assign(4, s.color);
        const int32_t own = std::max(colours.front(), 0);
        s.color = own;
        s.alpha = r.Alphas.empty() ? 1.0f : r.Alphas.front();
        const size_t points = s.y.size();
        std::vector<int> steps;
        if (r.ColorMode == 3 || r.ColorMode == 4)
            steps = Blocks::GetColorStepsFromTheme(colours, d.ColorSmooth, int(points)).first;
        switch (r.ColorMode) {
        case 0:
            s.fill = {own};
            break;
        case 1:
            s.fill = {own, Towards(own, 0xFFFFFF, 0.3f)};
            break;
        case 2: {
            const Blocks::ThemeScale scale = Blocks::PrepareThemeScale(colours);
            for (int k = 0; k <= 10; ++k)
                s.fill.push_back(ScaleColour(scale, d.ColorSmooth, k / 10.0));
            break;
        }
        case 3:
        case 4:
            for (size_t k = 0; k < points; ++k) {
                const int32_t c = k < steps.size() ? steps[k] : own;
                s.fills.push_back(r.ColorMode == 4 ? std::vector<int32_t>{c, Towards(c, 0xFFFFFF, 0.3f)}
                                                   : std::vector<int32_t>{c});
            }
            break;
        default:
            s.fill = {};
            s.alpha = 0.0f;
        }
        for (const Highlight& h : highlights) {
            if (h.series != i || h.point >= points)
                continue;
            if (s.fills.empty())
                s.fills.assign(points, s.fill);
            s.fills[h.point] = {h.color};
        }
    }
}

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

bool AnyKind(const std::vector<int>& kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [](int k) { return k > 0; });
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

// The most words a word cloud on the web draws.
constexpr size_t kMaxCloudWords = 2000;
// The page's own canvas, where it is given no room.
constexpr float kPageCanvasWidth = 1600.0f;
constexpr float kPageCanvasHeight = 900.0f;
// The plot a cloud is placed on: the slot maps' canvas at half size.
constexpr float kCloudPlotWidth = 1000.0f;
constexpr float kCloudPlotHeight = 512.0f;

// One series of the diagram's regions, named after the sets they lie in.
WebSeries VennSeries(LiveSheets& sheets, const ChartBase& details, const std::vector<VennData>& records,
                     std::vector<std::string>& setNames, bool& error)
{
    VennData sets = records.empty() ? VennData() : records.front();
    sets.Values.resize(3);
    const int named = int(std::count_if(sets.Values.begin(), sets.Values.end(), [](const std::string& v) { return !v.empty(); }));
    setNames = ChartSeries::SeriesLabels(sets.Labels, sheets, named, &error);
    std::vector<std::vector<double>> columns;
    for (const std::string& link : sets.Values)
        columns.push_back(Values(sheets, link, nullptr, error));
    WebSeries s;
    const std::vector<int32_t> regions = ChartSeries::VennRegions(columns[0], columns[1], columns[2]);
    s.y.assign(regions.begin(), regions.end());
    const size_t count = regions.size() == 7 ? 3 : 2;
    setNames.resize(count);
    s.colors = ThemeSteps(details, count);
    for (size_t i = 0; i < count; ++i)
        if (setNames[i].empty())
            setNames[i] = "Set " + std::to_string(i + 1);
    const auto both = [&](size_t i, size_t j) { return setNames[i] + " \u2229 " + setNames[j]; };
    if (count == 2)
        s.labels = {setNames[0], setNames[1], both(0, 1)};
    else
        s.labels = {setNames[0], setNames[1], setNames[2], both(0, 1), both(1, 2), both(0, 2),
                    both(0, 1) + " \u2229 " + setNames[2]};
    for (double v : s.y)
        s.texts.push_back(SLib::STR_FromNum(v));
    return s;
}

// The diagram as the program draws it: the regions in the places the
// chart's rotation gives them, the circles and, in the diagram's units, the
// place of each set label and region number (a point and shares of the
// text's size); sets are the names of the circles in their places.
void VennModel(ModelWriter& w, const VennFormat& f, const WebSeries& regions, const std::vector<std::string>& names)
{
    std::vector<int32_t> values;
    for (double v : regions.y)
        values.push_back(int32_t(v));
    int rotation = f.RotateIndex;
    bool flipLone = false;
    const std::vector<int32_t> order = VennRegionOrder(values, rotation, flipLone);
    const auto at = [](const auto& list, int32_t i) {
        return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : typename std::decay_t<decltype(list)>::value_type();
    };
    std::vector<int32_t> counts;
    std::vector<std::string> placed;
    for (int32_t i : order)
        counts.push_back(at(values, i));
    for (size_t i = 0; i < names.size(); ++i)
        placed.push_back(at(names, at(order, int32_t(i))));
    const VennTolerances tolerances;
    const VennCircles circles = counts.size() == 7
                                    ? VennThreeCircles(counts, f.RadiusScale, f.FlipVenn3, flipLone, tolerances)
                                    : VennTwoCircles(counts, f.RadiusScale, tolerances);
    const auto part = [&](int kind, int circle) {
        return kind == 1 ? at(placed, circle) : kind == 2 ? std::to_string(VennSetTotal(counts, circle)) : std::string();
    };
    const int primary = f.LabelTypes.size() > 0 ? f.LabelTypes[0] : 0;
    const int secondary = f.LabelTypes.size() > 1 ? f.LabelTypes[1] : 0;
    w.Field("sets", placed);
    w.Field("alpha", f.FillAlpha);
    w.Key("circles").BeginArray();
    for (size_t i = 0; i < circles.radii.size() && i < circles.centres.size(); ++i) {
        w.BeginObject();
        w.Field("x", circles.centres[i].x);
        w.Field("y", circles.centres[i].y);
        w.Field("r", circles.radii[i]);
        w.EndObject();
    }
    w.EndArray();
    w.Key("texts").BeginArray();
    for (const VennText& t : VennTexts(circles, counts, f.LabelShift, f.FlipVenn3, tolerances.epsilon)) {
        w.BeginObject();
        w.Field("circle", t.circle);
        w.Field("position", t.position);
        if (t.circle >= 0)
            w.Field("lines", ChartSeries::DataLabelLines(part(primary, t.circle), f.PrimarySep,
                                                         {part(secondary, t.circle), std::string()}, f.SecondarySep,
                                                         f.Reverse));
        else
            w.Field("lines", std::vector<std::string>{std::to_string(at(counts, t.position))});
        w.Field("at", std::vector<double>{t.at.x, t.at.y});
        w.Field("shares", std::vector<double>{t.shares.x, t.shares.y});
        w.EndObject();
    }
    w.EndArray();
    FontModel(w, "primaryFont", f.PrimaryFont);
    FontModel(w, "secondaryFont", f.SecondaryFont);
}

// A cloud's words with their frequencies and sentiments, the words the
// cloud places; freqs and sents get the extents of every row's frequency
// and sentiment, as the program's colours read them.
WebSeries CloudSeries(LiveSheets& sheets, const std::vector<WordCloudData>& records, const WordCloudFormat& format,
                      bool& error, std::pair<double, double>& freqs, std::pair<double, double>& sents)
{
    const WordCloudData w = records.empty() ? WordCloudData() : records.front();
    WebSeries s;
    s.labels = ChartSeries::SeriesLabels(w.Words, sheets, -1, &error);
    s.y = Values(sheets, w.Freqs, nullptr, error);
    // A word without a frequency counts 1, as on the desktop.
    if (s.y.size() < s.labels.size())
        s.y.resize(s.labels.size(), 1.0);
    s.z = Values(sheets, w.Sents, nullptr, error);
    freqs = Extent({&s.y});
    sents = Extent({&s.z});
    const size_t most = std::min<size_t>(kMaxCloudWords, size_t(std::max(format.MaxSize, 0)));
    s.labels.resize(std::min(s.labels.size(), most));
    s.y.resize(s.labels.size());
    if (s.z.size() > s.labels.size())
        s.z.resize(s.labels.size());
    return s;
}

const WordCloudGlyphRects& ServerGlyphRects()
{
    static const WordCloudGlyphRects* const rects = [] {
        auto* r = new WordCloudGlyphRects();
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        // Beside the server in a build folder (or one above, for its tests), or
        // where the program's package puts its resources.
        for (const std::filesystem::path& dir :
             {exe / "Data" / "WordCloud", exe.parent_path() / "Data" / "WordCloud",
              exe.parent_path() / "share" / "tarvo" / "Data" / "WordCloud"})
            if (r->Load(dir.string()))
                break;
        return r;
    }();
    return *rects;
}

} // namespace

WordCloudPlacement PlaceCloudWords(const std::vector<std::string>& words, const WordCloudFormat& format, float width,
                                   float height, const WordCloudGlyphRects& rects)
{
    WordCloudPlacement placement;
    placement.PlotWidth = width;
    placement.PlotHeight = height;
    placement.Rects = rects;
    WordCloudInput input;
    input.words = words;
    input.maxSize = format.MaxSize;
    input.wordDensity = format.WordDensity;
    input.preferHorizontal = format.PreferHorizontal;
    // The program's layout weights the steeper of the size curves 0.1.
    input.dampen = 0.1f;
    placement.ResetSlots();
    placement.PlaceWords(input);
    return placement;
}

namespace {

// The cloud's words as the program places them on the room the page draws
// it in, else on a plot of the slot maps' shape: each word's rank, the
// start of its baseline, its font's em and whether it reads upwards, in
// plot units; the page scales them to its box.
// The title's centre in shares of the chart's room, where the chart places
// it: over the chart, taking no room from it.
void TitlePosField(ModelWriter& w, const ChartBase& d)
{
    const std::vector<float>& at = d.TitlePos;
    FloatsField(w, "titlePos", {at.size() > 0 ? at[0] : 0.5f, at.size() > 1 ? at[1] : 0.5f});
}

void CloudModel(ModelWriter& w, const WebSeries& s, const ChartBase& d, const WordCloudFormat& f, ChartRoom room)
{
    const bool roomy = room.width > 0.0f && room.height > 0.0f;
    const LayoutOptions& layout = d.Layout;
    // In a room, the cloud takes its chart area, as in the window's pane:
    // the room inside the layout's paddings (at least a pixel each way).
    const float roomW = std::min(room.width, kMaxChartRoom), roomH = std::min(room.height, kMaxChartRoom);
    const float width = roomy ? std::max(1.0f, roomW - layout.LPadding - layout.RPadding) : kCloudPlotWidth;
    const float height = roomy ? std::max(1.0f, roomH - layout.TPadding - layout.BPadding) : kCloudPlotHeight;
    const WordCloudPlacement placed = PlaceCloudWords(s.labels, f, width, height, ServerGlyphRects());
    const FontMeasure& font = FontMeasure::Default();
    if (roomy) {
        FloatsField(w, "room", {roomW, roomH});
        FloatsField(w, "at", {layout.LPadding, layout.TPadding});
    }
    TitlePosField(w, d);
    // A cloud without a fill has none.
    w.Key("theme").BeginArray();
    for (int c : d.ColorTheme)
        w.Color(c);
    w.EndArray();
    if (layout.HasChartFill && layout.ChartFill.Alpha > 0)
        w.ColorField("chartFill", layout.ChartFill.Color);
    w.Field("chartFillAlpha", layout.ChartFill.Alpha);
    w.Field("font", "Open Sans");
    w.Field("plot", std::vector<double>{width, height});
    w.Key("placed").BeginArray();
    for (size_t i = 0; i < placed.PlacedWords.size(); ++i) {
        const WordCloudPlacement::WordMap& word = placed.PlacedWords[i];
        const float ascent = font.Ascent(word.FontSize);
        // The pen's start on the baseline: across the line for a word read upwards.
        const float x = word.Vertical ? placed.PlacedX[i] + word.OffsetY + ascent : placed.PlacedX[i] + word.OffsetX;
        const float y =
            word.Vertical ? placed.PlacedY[i] + word.InkWidth - word.OffsetX : placed.PlacedY[i] + word.OffsetY + ascent;
        w.BeginObject();
        w.Field("rank", word.WordIndex);
        w.Field("x", x);
        w.Field("y", y);
        w.Field("em", font.EmSize(word.FontSize));
        w.Field("up", word.Vertical);
        w.EndObject();
    }
    w.EndArray();
}










} // namespace

namespace {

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

PlotTextSize WidestText(const std::vector<std::string>& texts, float size)
{
    PlotTextSize widest{0.0f, size};
    for (const std::string& text : texts)
        widest.w = std::max(widest.w, PieFontLabelSize(FontMeasure::Default(), text, size).w);
    return widest;
}

// The axis along the bottom with its tick labels, the one at the left with
// its; turned: the labels of both are drawn at their own angles.
// The chart area of a room, inside the layout's paddings, as the window's
// pane has it: where a pie is fitted and a plot with axes laid out.
PlotBox ChartAreaIn(ChartRoom room, const LayoutOptions& layout)
{
    PlotBox box;
    if (!(room.width > 0.0f) || !(room.height > 0.0f))
        return box;
    box.width = std::min(room.width, kMaxChartRoom);
    box.height = std::min(room.height, kMaxChartRoom);
    box.left = layout.LPadding;
    box.top = layout.TPadding;
    box.right = box.width - layout.RPadding;
    box.bottom = box.height - layout.BPadding;
    box.made = box.right > box.left && box.bottom > box.top;
    return box;
}

PlotBox PlotInRoom(ChartRoom room, const LayoutOptions& layout, const AxisOptions& bottom,
                   const std::vector<std::string>& bottomTexts, const AxisOptions& left,
                   const std::vector<std::string>& leftTexts, bool turned, float bottomSpan, float leftSpan)
{
    PlotBox box = ChartAreaIn(room, layout);
    if (!(box.width > 0.0f))
        return box;
    const PlotTextSize bottomSample = WidestText(bottomTexts, bottom.LabelFont.Size),
                       leftSample = WidestText(leftTexts, left.LabelFont.Size);
    if (turned) {
        box.bottomAngle = AxisLabelAngle(bottom.LabelRotation);
        box.leftAngle = AxisLabelAngle(left.LabelRotation);
    }
    const PlotMargins m = AxisLabelMargins(bottom, bottomSample, box.bottomAngle, left, leftSample, box.leftAngle,
                                             {bottomSpan > 0.0f, leftSpan > 0.0f});
    box.bottomGap = 3.0f * bottom.LabelShift * bottomSample.h;
    box.leftGap = -3.0f * left.LabelShift * leftSample.w;
    box.left += m.left;
    box.top += m.top;
    box.right -= m.right;
    box.bottom -= m.bottom;
    box.made = box.right > box.left && box.bottom > box.top;
    box.bottomPlace = BottomLabelPlace((1.0f + bottom.LabelAlign) / 2.0f, bottomSpan * (box.right - box.left));
    box.leftPlace = LeftLabelPlace((1.0f + left.LabelAlign) / 2.0f, leftSpan * (box.bottom - box.top), leftSample);
    box.leftColumn = leftSpan > 0.0f ? 0.0f : leftSample.w;
    if (!LabelTurned(box.bottomAngle)) {
        std::set<std::string> seen;
        for (const std::string& text : bottomTexts)
            if (!text.empty() && seen.insert(text).second)
                box.bottomStarts.emplace_back(text, LevelBottomLabelStart((1.0f + bottom.LabelAlign) / 2.0f,
                                                                          bottomSpan * (box.right - box.left),
                                                                          WidestText({text}, bottom.LabelFont.Size).w));
    }
    return box;
}

// The major ticks of a category axis of `most` categories as the program
// puts them (its grid's units set as the program sets them), and each
// tick's label: its category's name in the label format, none where the
// names do not number the categories.
std::vector<std::string> CategoryAxisLabels(GridOptions& grid, size_t most, const std::vector<std::string>& names,
                                            const std::string& labelFormat, std::vector<double>& ticks)
{
    const double n = double(most);
    std::vector<double> minors;
    CategoryAxisTicks(grid, n, AxisDivisions(0.0, n, grid.Divisions), ticks, minors, kMostAxisTicks);
    FormatCode formatter;
    return CategoryTickLabels(ticks, TextList(names), names.size() == most, labelFormat, formatter);
}

// Each category's label as a bar chart's axis writes it: the labels of the
// first series that has any, over as many categories as the longest series
// has bars, each in the axis' label format; none when the counts differ.
// The ticks they stand at go to ticks.
std::vector<std::string> BarCategoryLabels(const std::vector<WebSeries>& series, const AxisOptions& axis,
                                           std::vector<double>& ticks)
{
    const size_t most = LongestSeries(series);
    const int named = CategoryLabelSeries(series, [](const WebSeries& s) -> const std::vector<std::string>& {
        return s.labels;
    });
    GridOptions grid;
    grid.Type = 0;
    grid.Divisions = float(most);
    return CategoryAxisLabels(grid, most, named >= 0 ? series[size_t(named)].labels : std::vector<std::string>(),
                              axis.LabelFormat, ticks);
}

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
PlotBox PointPlot(const PlotBox& plot)
{
    if (plot.made)
        return plot;
    PlotBox canvas;
    canvas.made = true;
    canvas.right = kPageCanvasWidth;
    canvas.bottom = kPageCanvasHeight;
    return canvas;
}

// Of each series' bars, past those a chart draws one by one, one bar a
// pixel column of the category axis (length pixels long): the column's
// envelope, from the lowest end of its bars to the highest, as the window
// folds them (FoldBars). The bars that reach those ends are the points the
// series keeps; the envelope names them among those. The category labels
// stand at shares of the axis where the window places them, at the middle
// of their categories' spans.
void FoldBarSeries(std::vector<WebSeries>& series, const BarChartFormat& f, int groupType, const BarSpacing& slots,
                   double length)
{
    const int count = int(series.size()), categories = int(LongestSeries(series));
    std::vector<const std::vector<double>*> values;
    for (const WebSeries& w : series)
        values.push_back(&w.y);
    std::vector<std::vector<double>> from, to;
    BarEnds(values, f.StackedBar, from, to);
    for (int i = 0; i < count; ++i) {
        const BarRun run = BarRunOf(slots, count, categories, f.StackedBar, groupType, i);
        const std::vector<BarColumn> columns =
            FoldBars(from[size_t(i)], to[size_t(i)], run.first * length, run.step * length, length);
        std::vector<size_t> kept;
        for (const BarColumn& c : columns) {
            kept.push_back(std::min(c.lowAt, c.highAt));
            if (c.lowAt != c.highAt)
                kept.push_back(std::max(c.lowAt, c.highAt));
        }
        WebSeries& s = series[size_t(i)];
        for (const BarColumn& c : columns) {
            const auto at = [&](size_t bar) {
                return double(std::lower_bound(kept.begin(), kept.end(), bar) - kept.begin());
            };
            s.envelope.insert(s.envelope.end(), {double(c.column), c.low, c.high, at(c.lowAt), at(c.highAt)});
        }
        KeepPoints(s, kept);
    }
}

// Where each tick's category label stands along a folded bar chart's
// category axis, in shares of its length: the middle of the span the
// window gives the category (its bar, or its group of bars).
std::vector<double> FoldedTickShares(const std::vector<double>& ticks, size_t categories, const BarChartFormat& f,
                                     int groupType, int series, const BarSpacing& slots)
{
    const BarRun run = BarRunOf(slots, series, int(categories), f.StackedBar, groupType, 0);
    const bool alone = f.StackedBar || groupType == 1;
    const double middle = alone ? run.first : slots.start + (run.step - slots.between) / 2.0;
    std::vector<double> shares;
    for (double t : ticks) {
        const int k = CategoryAtTick(t, categories);
        shares.push_back(k >= 0 ? middle + double(k) * run.step : std::nan(""));
    }
    return shares;
}

// The value axis over the bars' values, or their sums per category when
// stacked; each bar's value label in its series' number format, else the
// value axis'; the bars' places along their axis as the program spaces
// them, in shares of its length, with the size and gaps it fits them to.
// A chart of more bars than are drawn one by one is sent its bars folded a
// pixel column a bar (FoldBarSeries), over every row, without value labels,
// which no column has room for.
void BarChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    const ChartBase& d = chart.details;
    std::vector<WebSeries>& series = read.series;
    // Every bar's label: the axis labels the categories of every row, and
    // the tallest bar of a folded column is named in its tip.
    CategorySeries(sheets, d, chart.bars, [](const BarChartData& r, size_t) { return r.Colors.empty() ? -1 : r.Colors[0]; },
                   series, read.error, -1);
    const BarChartFormat& f = chart.barFormat;
    BarColours(d, chart.bars, series);
    std::vector<const std::vector<double>*> values;
    std::vector<double> sums;
    for (const WebSeries& w : series) {
        values.push_back(&w.y);
        if (sums.size() < w.y.size())
            sums.resize(w.y.size(), 0.0);
        for (size_t k = 0; k < w.y.size(); ++k)
            if (!std::isnan(w.y[k]))
                sums[k] += w.y[k];
    }
    if (f.StackedBar)
        values = {&sums};
    const std::pair<double, double> extent = Extent(values);
    AxisOptions valueAxis = f.AxisY;
    valueAxis.LabelFormat = AxisFormat(sheets, f.AxisY.LabelFormat, chart.bars, &BarChartData::Values, extent.second);
    const size_t categoryCount = sums.size();
    const bool folded = (f.StackedBar ? categoryCount : categoryCount * series.size()) > kMostBarsApart;
    float barSize = f.BarSize;
    std::vector<float> gaps = d.Gaps;
    gaps.resize(2, 0.1f);
    if (f.AutoFit)
        BarAutoFit(series.size(), int(categoryCount), barSize, gaps);
    const BarSpacing slots =
        BarSlots(1.0, int(series.size()), int(categoryCount), f.StackedBar, d.GroupType, barSize, gaps);
    const bool byCategory = f.StackedBar || d.GroupType != 1;
    // The category axis runs up the left of a horizontal chart.
    std::vector<double> ticks;
    const std::vector<std::string> categories = BarCategoryLabels(series, f.AxisX, ticks),
                                   valueTexts = ValueTickTexts(valueAxis, f.GridlineY, extent);
    // A category's label is placed along the bar, or the group of bars, it names.
    const float span = float(f.StackedBar || d.GroupType == 1 ? slots.width
                                                              : slots.perGroup * slots.width + (slots.perGroup - 1) * slots.inner);
    read.plot = f.HorizontalBar
                    ? PlotInRoom(read.Room(), d.Layout, valueAxis, valueTexts, f.AxisX, categories, true, 0.0f, span)
                    : PlotInRoom(read.Room(), d.Layout, f.AxisX, categories, valueAxis, valueTexts, true, span, 0.0f);
    const PlotBox plot = PointPlot(read.plot);
    const double length = std::max(1.0f, f.HorizontalBar ? plot.bottom - plot.top : plot.right - plot.left);
    std::vector<double> tickShares;
    if (folded) {
        tickShares = FoldedTickShares(ticks, categoryCount, f, d.GroupType, int(series.size()), slots);
        FoldBarSeries(series, f, d.GroupType, slots, length);
    }
    ShowValues(sheets, chart.bars, series);
    ValueTips(series, valueAxis.LabelFormat);
    if (f.ShowLabels && !folded)
        for (size_t i = 0; i < series.size(); ++i) {
            std::string code = FormatCodeOf(sheets, chart.bars[i].Values);
            if (code.empty())
                code = valueAxis.LabelFormat;
            for (double v : series[i].y)
                series[i].dataLabels.push_back(Shown(v, code));
        }
    read.fields = [=](ModelWriter& w) {
        Object(w, "x", [&] {
            AxisFields(w, f.AxisX, GridOptions());
            w.Field("categories", categories);
        });
        ValueAxisModel(w, "y", valueAxis, f.GridlineY, extent);
        Object(w, "slots", [&] {
            w.Field("width", slots.width);
            w.Field("inner", slots.inner);
            w.Field("between", slots.between);
            w.Field("start", slots.start);
            w.Field("groups", slots.groups);
            w.Field("perGroup", slots.perGroup);
            w.Field("byCategory", byCategory);
        });
        if (folded)
            Object(w, "folded", [&] {
                w.Field("pixels", length);
                w.Field("ticks", tickShares);
            });
        w.Field("stacked", f.StackedBar);
        w.Field("horizontal", f.HorizontalBar);
        FontModel(w, "labelFont", f.LabelFont);
    };
}

// A line chart's x axis: each point's place on it (its label's value or
// date, or its index among text labels) with its label as the axis writes
// it, the axis' range, and its ticks.
struct LineAxis {
    LabelsKind kind = LabelsKind::Texts;
    AxisOptions axis;
    GridOptions grid;
    std::pair<double, double> extent;
    std::vector<double> places;
    std::vector<std::string> texts;     // per point; for text labels the first series' labels
    std::vector<std::string> tickTexts; // the ticks' labels
    std::vector<double> ticks;          // of text labels
    double lo = 0.0, hi = 0.0;          // the axis' ends
};

void LineAxisModel(ModelWriter& out, const LineAxis& x)
{
    Object(out, "x", [&] {
        if (x.kind == LabelsKind::Dates) {
            DateAxisFields(out, x.axis, x.grid, x.extent, x.places);
        } else if (x.kind == LabelsKind::Numbers) {
            ValueAxisFields(out, x.axis, x.grid, x.extent);
            out.Field("values", x.places);
        } else {
            AxisFields(out, x.axis, x.grid);
            out.Field("lo", x.lo);
            out.Field("hi", x.hi);
            out.Field("ticks", x.ticks);
            out.Field("tickLabels", x.tickTexts);
            out.Field("values", x.places);
        }
        out.Field("valueTexts", x.texts);
    });
}

// The first series whose labels are one a value makes a line chart's x
// axis; labels of numbers or dates (a table's column, a worksheet's range)
// make it an axis of their values or dates, as the program makes it, each
// point at its label's value. The points' texts are written once the
// points the page is sent are known (LineAxisTexts).
LineAxis LineXAxis(LiveSheets& sheets, const DocumentChart& chart, const std::vector<WebSeries>& series, bool& error)
{
    const LinePlotFormat& f = chart.lineFormat;
    LineAxis x;
    const size_t most = LongestSeries(series);
    for (size_t i = 0; i < series.size(); ++i) {
        const WebSeries& w = series[i];
        if (w.y.empty() || w.labels.size() != w.y.size() ||
            std::all_of(w.labels.begin(), w.labels.end(), [](const std::string& l) { return l.empty(); }))
            continue;
        std::string code;
        x.kind = LabelsKindOf(sheets, chart.lines[i].Labels, code);
        if (x.kind != LabelsKind::Numbers && x.kind != LabelsKind::Dates)
            break;
        x.places = Values(sheets, chart.lines[i].Labels, nullptr, error);
        x.grid = f.GridlineX;
        x.grid.Type = int(x.kind);
        x.grid.PreferZero = false;
        x.axis = f.AxisX;
        if (x.axis.LabelFormat.empty())
            x.axis.LabelFormat = code;
        x.extent = Extent({&x.places});
        x.places.resize(w.y.size(), 0.0);
        x.places.resize(most, x.places.back());
        if (x.kind == LabelsKind::Dates) {
            x.tickTexts = TickTexts(DateTicks(x.grid, x.extent, x.lo, x.hi), x.axis.LabelFormat);
        } else {
            x.tickTexts = ValueTickTexts(x.axis, x.grid, x.extent);
            const ValueAxisSpan span = ValueAxisRange(x.extent.first, x.extent.second, x.grid);
            x.lo = span.lo;
            x.hi = span.hi;
        }
        return x;
    }
    // Text labels: the points stand at their indexes on an axis of the
    // categories from 0 to the longest series' length, its ticks where the
    // program puts them, each labelled with the first series' category at
    // its nearest index (the end one past the last category unlabelled).
    x.kind = LabelsKind::Texts;
    x.axis = f.AxisX;
    x.grid = f.GridlineX;
    x.texts = series.empty() ? std::vector<std::string>() : series.front().labels;
    // Plain labels are empty texts, each of them but past the bound.
    if (!series.empty() && !chart.lines.empty() && ChartSeries::TextKind(chart.lines.front().Labels) == 0 &&
        series.front().y.size() <= size_t(kMaxChartCategories))
        x.texts.resize(series.front().y.size());
    x.lo = 0.0;
    x.hi = double(most);
    x.tickTexts = CategoryAxisLabels(x.grid, most, x.texts, x.axis.LabelFormat, x.ticks);
    x.places.resize(most);
    for (size_t k = 0; k < most; ++k)
        x.places[k] = double(k);
    return x;
}

// Each point's label as the axis writes it, for its tip.
void LineAxisTexts(LineAxis& x)
{
    if (x.kind == LabelsKind::Texts)
        return;
    x.texts.clear();
    for (double v : x.places)
        x.texts.push_back(std::isnan(v) ? std::string() : TickText(v, x.axis.LabelFormat));
}

// Where a value stands between two pixels, on an axis from lo to hi.
float Along(double v, double lo, double hi, float from, float to)
{
    return hi > lo ? float(from + (v - lo) / (hi - lo) * (to - from)) : from;
}

// The points of a line chart the page is sent where a series has more than
// a bound of them, as the window's pane draws them: of each series' line
// the first, lowest, highest and last point of each pixel column, and of
// its markers one a plot cell, over every row; a point without a number
// that breaks a line is kept, so that the line breaks there too. A run of
// the line that doubles back across the plot past the window's budget of
// segments is drawn as the window draws it, every stride-th segment alone:
// those go to the series' segments, in the axes' values, and its points
// stay only as markers.
std::vector<size_t> LinePointsDrawn(std::vector<WebSeries>& series, const LineAxis& x, const ValueAxisSpan& y,
                                    const PlotBox& plot, bool spanGaps)
{
    const size_t most = LongestSeries(series);
    std::vector<char> keep(most, 0);
    struct Row {
        float x = 0.0f, y = 0.0f;
        size_t at = 0;
    };
    // Past the plot's sides a point is drawn at its edge, so that the
    // columns beyond it keep a few.
    const auto across = [&](double v) { return std::clamp(Along(v, x.lo, x.hi, plot.left, plot.right), plot.left - 1.0f, plot.right + 1.0f); };
    for (WebSeries& s : series) {
        // The series' runs, thinned; once one of them is past its budget
        // every run is sent as segments (one stride-th of them, or all).
        std::vector<Row> thinned;
        std::vector<size_t> ends;
        PolylineThinner<Row> line(thinned);
        const auto endRun = [&] {
            line.Flush();
            if (thinned.size() > (ends.empty() ? 0 : ends.back()))
                ends.push_back(thinned.size());
        };
        const bool markers = s.marker >= 1 && s.marker <= 3;
        MarkerGrid cells(plot.left, plot.top, plot.right, plot.bottom, std::max(s.markerSize, 1.0f));
        bool inGap = false;
        for (size_t k = 0; k < s.y.size() && k < x.places.size(); ++k) {
            if (std::isnan(s.y[k]) || std::isnan(x.places[k])) {
                // A gap the line is drawn across is passed over, as the
                // window passes it over.
                if (spanGaps)
                    continue;
                if (!inGap)
                    keep[k] = 1;
                inGap = true;
                endRun();
                continue;
            }
            inGap = false;
            const Row r{across(x.places[k]), Along(s.y[k], y.lo, y.hi, plot.bottom, plot.top), k};
            if (s.line)
                line.Add(r);
            if (markers && cells.Take(r.x, r.y))
                keep[r.at] = 1;
        }
        endRun();
        const float width = plot.right - plot.left;
        const auto stride = [&](size_t run) {
            const size_t from = run == 0 ? 0 : ends[run - 1];
            return LineSegmentStride(ends[run] - from - 1, width);
        };
        bool apart = false;
        for (size_t run = 0; run < ends.size(); ++run)
            apart = apart || stride(run) > 1;
        if (!apart) {
            for (const Row& r : thinned)
                keep[r.at] = 1;
            continue;
        }
        for (size_t run = 0; run < ends.size(); ++run) {
            const size_t from = run == 0 ? 0 : ends[run - 1], step = stride(run);
            for (size_t k = from + 1; k < ends[run]; ++k) {
                if (!LineSegmentDrawn(k - from, ends[run] - from - 1, step))
                    continue;
                for (const size_t end : {thinned[k - 1].at, thinned[k].at}) {
                    s.segments.push_back(x.places[end]);
                    s.segments.push_back(s.y[end]);
                }
            }
        }
    }
    std::vector<size_t> kept;
    for (size_t k = 0; k < most; ++k)
        if (keep[k])
            kept.push_back(k);
    return kept;
}

// Markers, lines and labels of 1 the category, 2 the value in its format.
void LineChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    std::vector<WebSeries>& series = read.series;
    CategorySeries(sheets, chart.details, chart.lines, [](const LinePlotData& r, size_t) { return r.Line.Color; }, series,
                   read.error, -1);
    for (size_t i = 0; i < series.size(); ++i) {
        const LinePlotData& r = chart.lines[i];
        series[i].marker = r.Marker.Shape;
        series[i].markerSize = r.Marker.Size;
        series[i].line = r.HasLine;
        series[i].lineSize = r.Line.Size;
    }
    const LinePlotFormat& f = chart.lineFormat;
    std::vector<const std::vector<double>*> values;
    for (const WebSeries& w : series)
        values.push_back(&w.y);
    const std::pair<double, double> extent = Extent(values);
    AxisOptions valueAxis = f.AxisY;
    valueAxis.LabelFormat = AxisFormat(sheets, f.AxisY.LabelFormat, chart.lines, &LinePlotData::Values, extent.second);
    LineAxis x = LineXAxis(sheets, chart, series, read.error);
    read.plot = PlotInRoom(read.Room(), chart.details.Layout, f.AxisX, x.tickTexts, valueAxis,
                           ValueTickTexts(valueAxis, f.GridlineY, extent), true, 0.0f, 0.0f);
    // The axes span every row; a long line is sent as its pixels draw it,
    // and a line of any length that doubles back past its budget as the
    // window draws it (its points, where they are few, all kept for their
    // markers, labels and tips).
    const std::vector<size_t> kept = LinePointsDrawn(
        series, x, ValueAxisRange(extent.first, extent.second, f.GridlineY), PointPlot(read.plot), f.InterpolateNull);
    if (LongestSeries(series) > size_t(kMaxChartCategories)) {
        for (WebSeries& s : series)
            KeepPoints(s, kept);
        WebSeries places;
        places.x = std::move(x.places);
        places.labels = std::move(x.texts);
        KeepPoints(places, kept);
        x.places = std::move(places.x);
        x.texts = std::move(places.labels);
    }
    ShowValues(sheets, chart.lines, series);
    ValueTips(series, valueAxis.LabelFormat);
    LineAxisTexts(x);
    const auto kind = [&](size_t i) { return i < f.LabelTypes.size() ? f.LabelTypes[i] : 0; };
    if (f.DataLabelPos > 0 && (kind(0) > 0 || kind(1) > 0))
        for (WebSeries& s : series)
            s.dataLabels = PointLabels(s.y.size(), f.LabelTypes, f.PrimarySep, f.SecondarySep, f.Reverse,
                                       [&](int k, size_t p) -> std::string {
                                           if (k == 1)
                                               return p < s.labels.size() ? s.labels[p] : std::string();
                                           return k == 2 && p < s.texts.size() ? s.texts[p] : std::string();
                                       });
    read.fields = [=](ModelWriter& w) {
        LineAxisModel(w, x);
        ValueAxisModel(w, "y", valueAxis, f.GridlineY, extent);
        w.Field("spanGaps", f.InterpolateNull);
        LabelsFields(w, f.DataLabelPos, f.PrimaryFont);
    };
}

// Each slice's share of the whole (the sum of every row's slice), as a
// float as the program's pie takes it; 0 for no number or a whole of 0.
std::vector<float> SliceShares(const std::vector<double>& values, double sum)
{
    std::vector<float> shares;
    shares.reserve(values.size());
    for (double v : values)
        shares.push_back(sum == 0.0 || std::isnan(v) ? 0.0f : float(v / sum));
    return shares;
}

// Which line of each of a pie's labels holds its primary text (its first
// kind: the slice's label or value), the first for a share; -1 none.
std::vector<int> PrimaryLines(const WebSeries& first, const PieChartFormat& f)
{
    std::vector<int> lines;
    const int primaryKind = f.LabelTypes.empty() ? 0 : f.LabelTypes[0];
    for (size_t p = 0; p < first.dataLabels.size(); ++p) {
        const std::string& label = first.dataLabels[p];
        const std::string primary = primaryKind == 1 && p < first.labels.size()   ? first.labels[p]
                                    : primaryKind == 2 && p < first.texts.size() ? first.texts[p]
                                                                                  : std::string();
        int line = -1, k = 0;
        if (!primary.empty())
            for (size_t from = 0; from <= label.size() && line < 0; ++k) {
                const size_t end = std::min(label.find('\n', from), label.size());
                if (label.substr(from, end - from).find(primary) != std::string::npos)
                    line = k;
                from = end + 1;
            }
        lines.push_back(line < 0 && primaryKind > 0 ? 0 : line);
    }
    return lines;
}

// A pie's slices in the theme's steps (a highlighted one in its
// highlight's colour) with labels of 1 the slice's label, 2 its value, 3
// its share of the whole.
void PieSlices(const ChartBase& d, const PieChartFormat& f, std::vector<WebSeries>& series)
{
    for (WebSeries& s : series) {
        s.colors = ThemeSteps(d, s.y.size());
        const std::vector<int> lit = SliceHighlights(d, s.y.size());
        for (size_t k = 0; k < lit.size(); ++k)
            if (lit[k] >= 0)
                s.colors[k] = d.ColorHighlights[size_t(lit[k])];
        if (!AnyKind(f.LabelTypes))
            continue;
        const std::vector<float> shares = SliceShares(s.y, s.total);
        s.dataLabels = PointLabels(s.y.size(), f.LabelTypes, f.PrimarySep, f.SecondarySep, f.Reverse,
                                   [&](int k, size_t p) -> std::string {
                                       if (k == 1)
                                           return p < s.labels.size() ? s.labels[p] : std::string();
                                       if (k == 2)
                                           return p < s.texts.size() ? s.texts[p] : std::string();
                                       return k == 3 ? SharePercentText(shares[p]) : std::string();
                                   });
    }
}

// How far each of a pie's slices is pushed out along its middle: a
// highlighted slice by its highlight's gap, a share of the radius; not a
// single slice.
std::vector<double> SlicePushes(const ChartBase& d, size_t slices)
{
    std::vector<double> push(slices, 0.0);
    const std::vector<int> lit = SliceHighlights(d, slices);
    for (size_t k = 0; k < slices && slices > 1; ++k)
        if (lit[k] >= 0) {
            const size_t g = size_t(lit[k]) + 1;
            push[k] = double(g < d.Gaps.size() ? d.Gaps[g] : 0.1f) * double(0.12f);
        }
    return push;
}

// The pie and its labels fitted as the program fits them into the plot
// (the chart area of the page's room), the labels measured with the font
// file the page draws them in; the page then only draws there.
struct PieInRoom {
    float plotW = 0.0f, plotH = 0.0f;
    std::optional<PieFit> fit;
};
PieInRoom FitPieInRoom(const PlotBox& plot, const std::vector<WebSeries>& series,
                       const std::vector<PieSlicePlace>& places, const PieChartFormat& f, const ChartBase& d)
{
    PieInRoom out;
    out.plotW = plot.right - plot.left;
    out.plotH = plot.bottom - plot.top;
    if (!plot.made || series.empty())
        return out;
    const std::vector<std::string>& texts = series.front().dataLabels;
    const float size = f.PrimaryFont.Size;
    out.fit = FitPie(0.0f, 0.0f, out.plotW, out.plotH, places, f, d, [&](int k) {
        const size_t i = size_t(k);
        return i < texts.size() ? PieFontLabelSize(FontMeasure::Default(), texts[i], size) : PieLabelSize{};
    });
    return out;
}

void PieFitModel(ModelWriter& w, const PieInRoom& room, const PieChartFormat& f)
{
    if (!room.fit)
        return;
    const PieFit& fit = *room.fit;
    Object(w, "fit", [&] {
        FloatsField(w, "plot", {room.plotW, room.plotH});
        w.Field("x", fit.cx);
        w.Field("y", fit.cy);
        w.Field("radius", fit.outer);
        w.Field("em", FontMeasure::Default().EmSize(f.PrimaryFont.Size));
        w.Key("labels").BeginArray();
        for (const PieFit::Slice& s : fit.slices) {
            w.BeginArray();
            for (const float v : {s.labelX, s.labelY, s.labelW, s.labelH})
                w.Float(v);
            w.EndArray();
        }
        w.EndArray();
    });
}

// The labels out on leader lines when the leaders reach past the rim, as
// the program draws them: from the rim out to the leader's radius (a share
// of the pie's), then a level end, the label beyond it; each slice's leader
// spread away from the slices near the start of the turn, as the program's
// pie spreads them: turned by its spread and its length scaled by its ramp
// (0: as it is).
void PieLeadersModel(ModelWriter& w, const PieChartFormat& f, const std::vector<PieSlicePlace>& places)
{
    const auto at = [](const std::vector<float>& v, size_t i) { return i < v.size() ? v[i] : 0.0f; };
    std::vector<double> spread, ramp;
    for (const PieSlicePlace& place : places) {
        spread.push_back(place.spread);
        ramp.push_back(place.ramp);
    }
    Object(w, "leaders", [&] {
        w.Field("pos", f.LeaderPos);
        w.Field("end", f.LineEnd);
        w.Field("line", f.ShowLine);
        w.ColorField("color", f.LeaderLine.Color);
        w.Field("size", f.LeaderLine.Size);
        w.Field("alpha", f.LeaderLine.Alpha);
        w.Field("dot", f.LeaderDotSize);
        FloatsField(w, "shift", {at(f.LabelShift, 0), at(f.LabelShift, 1)});
        w.Field("spread", spread);
        w.Field("ramp", ramp);
    });
}

// A pie: its slices, the gap between them, how far a highlighted slice is
// pushed out, its fit in the page's room (its plot is the chart area,
// which the page's chart keeps to) and the leader lines of its labels.
void PieChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    const ChartBase& d = chart.details;
    std::vector<WebSeries>& series = read.series;
    CategorySeries(sheets, d, chart.pies, [](const PieChartData&, size_t) { return -1; }, series, read.error,
                   kMaxChartCategories);
    const PieChartFormat& f = chart.pieFormat;
    // Each slice a share of every row's; the page is sent the first slices.
    read.cut = KeepFirstPoints(series, size_t(kMaxChartCategories), "slices");
    ShowValues(sheets, chart.pies, series);
    // A slice's tip shows its value in the format of the cells it comes from.
    ValueTips(series, chart.pies.empty() ? std::string() : FormatCodeOf(sheets, chart.pies.front().Values));
    PieSlices(d, f, series);
    const size_t slices = series.empty() ? 0 : series.front().y.size();
    const std::vector<double> push = SlicePushes(d, slices);
    const std::vector<float> shares =
        series.empty() ? std::vector<float>() : SliceShares(series.front().y, series.front().total);
    const std::vector<PieSlicePlace> places = PieSlicePlaces(shares, int(LongestSeries(series)), f, d);
    read.plot = ChartAreaIn(read.Room(), d.Layout);
    const PieInRoom fitted = FitPieInRoom(read.plot, series, places, f, d);
    // The gap at each end of a slice as the window's angle, the same at the
    // fitted rim as at scale 1.
    const double gap = fitted.fit ? PieGapAngle(PieGapLength(d.Gaps, int(slices), float(kPieGapFactor) * fitted.fit->scale),
                                                fitted.fit->outer)
                                  : PieGapAngle(PieGapLength(d.Gaps, int(slices), float(kPieGapFactor)), PieRimAtScaleOne(d));
    const std::vector<int> primaryLines = series.empty() ? std::vector<int>() : PrimaryLines(series.front(), f);
    read.fields = [=](ModelWriter& w) {
        PieFitModel(w, fitted, f);
        w.Field("doughnut", f.Doughnut);
        w.Field("gap", gap);
        w.Field("push", push);
        LabelsFields(w, AnyKind(f.LabelTypes) ? 5 : 0, f.PrimaryFont);
        // A label's line of its primary text is drawn in the primary font,
        // its other lines in the secondary one, as the program draws them.
        FontModel(w, "secondaryFont", f.SecondaryFont);
        w.Key("primaryLines").BeginArray();
        for (int line : primaryLines)
            w.Int(line);
        w.EndArray();
        PieLeadersModel(w, f, places);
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

void VennChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    std::vector<std::string> names;
    read.series.push_back(VennSeries(sheets, chart.details, chart.venns, names, read.error));
    const WebSeries regions = read.series.back();
    const VennFormat f = chart.vennFormat;
    read.fields = [=](ModelWriter& w) { VennModel(w, f, regions, names); };
}

// Each word in the scale by its frequency against the middle of the
// frequencies; with sentiments a word is coloured by its sentiment:
// positive ones between the theme's third and fourth colours, negative ones
// between its second and first; a word without one takes the middle of the
// sentiments.
void WordCloudChart(LiveSheets& sheets, const DocumentChart& chart, ChartRead& read)
{
    const ChartBase& d = chart.details;
    std::pair<double, double> freqs, sents;
    read.series.push_back(CloudSeries(sheets, chart.words, chart.wordFormat, read.error, freqs, sents));
    WebSeries& s = read.series.back();
    const auto [low, high] = freqs;
    if (!s.z.empty()) {
        const auto [sLow, sHigh] = sents;
        if (s.z.size() < s.labels.size())
            s.z.resize(s.labels.size(), sLow <= sHigh ? (sLow + sHigh) / 2 : 0.0);
        const auto at = [&](size_t i) {
            const std::vector<int>& t = d.ColorTheme.empty() ? Blocks::DefaultChartColorTheme : d.ColorTheme;
            return t[std::min(i, t.size() - 1)];
        };
        std::vector<int> positive = {at(2), at(2), at(3), at(3)}, negative = {at(1), at(1), at(0), at(0)};
        Blocks::AutoBlendColorTheme(positive);
        Blocks::AutoBlendColorTheme(negative);
        const Blocks::ThemeScale up = Blocks::PrepareThemeScale(positive), down = Blocks::PrepareThemeScale(negative);
        for (size_t i = 0; i < s.labels.size(); ++i) {
            const double v = s.z[i];
            s.colors.push_back(v > 0 ? ScaleColour(up, 0.1f, v) : ScaleColour(down, 0.1f, -v));
        }
    } else {
        const Blocks::ThemeScale scale = Blocks::PrepareThemeScale(d.ColorTheme);
        for (double f : s.y)
            s.colors.push_back(ScaleColour(scale, 0.1f, low <= high ? f / ((low + high) * 0.5) : 0.0));
    }
    const WebSeries words = s;
    const WordCloudFormat f = chart.wordFormat;
    const ChartRoom room = read.Room();
    read.fields = [words, d, f, room](ModelWriter& w) { CloudModel(w, words, d, f, room); };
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


void LegendModel(ModelWriter& w, const LegendOptions& legend)
{
    Object(w, "legend", [&] {
        w.Field("show", legend.Show);
        FontModel(w, "font", legend.Font);
        w.Field("x", legend.Pos.size() > 0 ? legend.Pos[0] : 0.0f);
        w.Field("y", legend.Pos.size() > 1 ? legend.Pos[1] : 0.0f);
        w.ColorField("fill", legend.HasFill && legend.Fill.Alpha > 0 ? legend.Fill.Color : -1);
        w.Field("fillAlpha", legend.Fill.Alpha);
        w.ColorField("border", legend.HasBorder && legend.Border.Size > 0 ? legend.Border.Color : -1);
        w.Field("borderSize", legend.Border.Size);
        w.Field("chipSize", legend.ChipSize);
        w.Field("chipSpacing", legend.ChipSpacing);
    });
}

// The chart kinds the page draws: the chart's type, the page's name for the
// kind, how its series and fields are read (none for the map, which is
// written apart) and whether it is laid out for the room the page draws it
// in (a word cloud, a pie and its labels, the plot of a chart with axes).
struct WebChartKind {
    const char* type;
    const char* kind;
    void (*read)(LiveSheets&, const DocumentChart&, ChartRead&);
    bool takesRoom;
};
constexpr WebChartKind kWebChartKinds[] = {
    {"Bar", "bar", BarChart, true},
    {"LinePlot", "line", LineChart, true},
    {"Pie", "pie", PieChart, true},
    {"ScatterPlot", "scatter", ScatterChart, true},
    {"ScatterPlot3D", "scatter3d", Scatter3DChart, false},
    {"BubblePlot", "bubble", BubbleChart, true},
    {"Venn", "venn", VennChart, false},
    {"WordCloud", "wordcloud", WordCloudChart, true},
    {"Geo2D", "map", nullptr, false},
};

// What the page says of the points a chart's bounds left out: its sheets'
// cut rows, then its own.
std::string CutText(const LiveSheets& sheets, const ChartRead& read)
{
    std::string cut = sheets.CutNote();
    if (!read.cut.empty())
        cut += (cut.empty() ? "" : " ") + read.cut;
    return cut;
}

// The note the page shows under a chart, as it words it from the model:
// the cut, then why a sheet could not be read; "" for none.
std::string PageNote(const LiveSheets& sheets, const ChartRead& read)
{
    std::string why = sheets.Why();
    if (read.error)
        Because(why, kPastColumns);
    const std::string cut = CutText(sheets, read);
    return cut.empty() ? why : cut + (why.empty() ? "" : " " + why);
}

// The height of the band the page's note takes at the bottom of a room
// width pixels wide: its text in the page's note face (9 points, its
// normal line height) wrapped at spaces between its sides' padding of 8
// pixels, and 2 pixels above and below; 0 for no note.
float PageNoteBand(const std::string& note, float width)
{
    if (note.empty())
        return 0.0f;
    const FontMeasure& font = FontMeasure::Default();
    constexpr float kNoteEm = 12.0f, kProbe = 100.0f;
    const float em = font.EmSize(kProbe);
    if (!(em > 0.0f))
        return 0.0f;
    const float size = kProbe * kNoteEm / em;
    // A pixel short of the line's room, so that the browser's own rounding
    // never wraps a line this count keeps whole.
    const float room = std::max(1.0f, width - 16.0f - 1.0f);
    const auto advance = [&](const std::string& text) {
        float w = 0.0f;
        for (unsigned char c : text)
            w += font.Advance(c < 0x80 ? c : unsigned('M'), size);
        return w;
    };
    const float space = advance(" ");
    int lines = 1;
    float line = 0.0f;
    std::istringstream words(note);
    for (std::string word; words >> word;) {
        const float w = advance(word);
        if (line > 0.0f && line + space + w > room) {
            ++lines;
            line = w;
        } else {
            line += (line > 0.0f ? space : 0.0f) + w;
        }
    }
    return std::ceil(float(lines) * size + 4.0f);
}

const WebChartKind* FindWebChartKind(const std::string& type)
{
    for (const WebChartKind& k : kWebChartKinds)
        if (type == k.type)
            return &k;
    return nullptr;
}

} // namespace

bool WebDrawsChart(const std::string& type) { return FindWebChartKind(type) != nullptr; }

bool ChartTakesRoom(const std::string& type)
{
    const WebChartKind* k = FindWebChartKind(type);
    return k && k->takesRoom;
}

std::string ChartPaneJson(const DashboardDocument& document, const std::string& sheet, LiveSheets& sheets,
                          ChartRoom room)
{
    const auto found = document.chartRecords.find(sheet);
    if (found == document.chartRecords.end())
        return Unavailable(sheet, "The chart " + sheet + " is not part of the published dashboard");
    const DocumentChart& chart = found->second;
    sheets.StartChart();
    const WebChartKind* kind = FindWebChartKind(chart.type);
    if (!kind)
        return Unavailable(sheet, "Charts of this kind (" + chart.type + ") are not drawn on the web");
    if (!kind->read)
        return MapPane(sheet, chart, sheets);
    // The chart is laid out in the part of the room its pane gives its
    // content, as in the window's pane; the page draws it there. A chart
    // the page says something of (a bound's cut, a sheet it could not
    // read) is laid out above the band the page's note takes at the
    // bottom of the room, so that the page draws it for the room it asked
    // for and need not ask again once the note is shown.
    ChartRead read;
    const bool roomy = room.width > 0.0f && room.height > 0.0f;
    const float roomW = std::min(room.width, kMaxChartRoom), roomH = std::min(room.height, kMaxChartRoom);
    PaneLayout::Box content;
    float band = 0.0f;
    const auto layOut = [&](float below) {
        const LayoutOptions& layout = chart.details.Layout;
        content = PaneLayout::InnerRoom({0.0f, 0.0f, roomW, roomH - below}, room.pad, room.stretch, layout.Width,
                                        layout.Height);
        return ChartRoom{content.w, content.h};
    };
    if (roomy) {
        layOut(0.0f);
        read.layRoom = [&](const ChartRead& r) {
            band = PageNoteBand(PageNote(sheets, r), roomW);
            if (!(band > 0.0f && band < roomH / 2.0f))
                band = 0.0f;
            return layOut(band);
        };
    }
    kind->read(sheets, chart, read);
    // A diagram's regions count 0 without rows: a count must be positive.
    const bool counts = chart.type == "Venn";
    const bool anyValue = std::any_of(read.series.begin(), read.series.end(), [&](const WebSeries& s) {
        return std::any_of(s.y.begin(), s.y.end(), [&](double v) { return !std::isnan(v) && (!counts || v > 0); });
    });
    if (!anyValue && !sheets.Why().empty())
        return Unavailable(sheet, sheets.Why());
    std::string why = sheets.Why();
    if (read.error)
        Because(why, kPastColumns);
    ModelWriter w;
    ChartHead(w, sheet, kind->kind, chart.details, sheets);
    LegendModel(w, chart.details.Legend);
    if (roomy) {
        FloatsField(w, "content", {content.x, content.y, content.w, content.h});
    }
    if (read.fields)
        read.fields(w);
    if (read.plot.made) {
        const PlotBox& p = read.plot;
        Object(w, "plot", [&] {
            FloatsField(w, "room", {p.width, p.height});
            w.Field("left", p.left);
            w.Field("top", p.top);
            w.Field("right", p.right);
            w.Field("bottom", p.bottom);
            FloatsField(w, "labelGaps", {p.bottomGap, p.leftGap});
            FloatsField(w, "labelAngles", {p.bottomAngle, p.leftAngle});
            w.Key("labelPlaces").BeginArray();
            for (const LabelPlace& place : {p.bottomPlace, p.leftPlace}) {
                w.BeginArray();
                w.Float(place.along);
                w.Float(place.ofWidth);
                w.EndArray();
            }
            w.EndArray();
            w.Field("labelColumn", p.leftColumn);
            w.Key("labelStarts").BeginArray();
            for (const auto& [text, start] : p.bottomStarts) {
                w.BeginArray();
                w.String(text);
                w.Float(start);
                w.EndArray();
            }
            w.EndArray();
            TitlePosField(w, chart.details);
        });
    }
    const std::string cut = CutText(sheets, read);
    w.Field("cut", !cut.empty());
    w.Field("cutNote", cut);
    w.Field("why", why);
    if (band > 0.0f)
        w.Field("noteBand", band);
    w.Key("series").BeginArray();
    for (const WebSeries& s : read.series)
        SeriesModel(w, s);
    w.EndArray();
    return w.Text();
}

namespace {

// One cell as the page draws it: its text and, where it has them, its look.
void AreaCellModel(ModelWriter& w, const EvaluatedCell* cell)
{
    w.BeginObject();
    if (!cell) {
        w.Field("t", "");
        w.EndObject();
        return;
    }
    // The look is read from the cell string's parts as the worksheet draws them.
    const char sep = 0x13;
    const std::string joined = cell->value + sep + sep + cell->format + sep + cell->code + sep + cell->display;
    const AppCore::WorksheetCellLook look = AppCore::ReadWorksheetCell(joined, true);
    w.Field("t", std::string(look.Text()));
    if (look.bold)
        w.Field("b", true);
    if (look.italic)
        w.Field("i", true);
    if (look.underline)
        w.Field("u", true);
    if (look.hasBackground)
        w.ColorField("bg", look.background);
    const int colour = look.DrawColour();
    if (colour != 0)
        w.ColorField("fg", colour);
    // Where the cell's own alignment puts it, left without one, numbers
    // too, as the program's spreadsheet view of a dashboard draws them.
    w.Field("h", double(look.alignX));
    w.EndObject();
}

} // namespace

std::string AreaPaneJson(const DashboardDocument& document, const std::string& sheet, const EvaluatedDocument& evaluated)
{
    const auto area = document.areas.find(sheet);
    if (area == document.areas.end())
        return Unavailable(sheet, "The worksheet area " + sheet + " is not part of the published dashboard");
    const DocumentArea& a = area->second;
    const int64_t columns = a.col1 - a.col0 + 1, rows = a.row1 - a.row0 + 1;
    if (columns <= 0 || rows <= 0 || columns > kMaxAreaCells / rows)
        return Unavailable(sheet, "The worksheet area " + sheet + " is larger than the web shows");
    const auto cells = evaluated.worksheets.find(sheet);
    ModelWriter w;
    w.Field("sheet", sheet);
    w.Field("show", "area");
    w.Key("fontSize").Number(a.fontSize);
    std::vector<double> widths, heights;
    for (int64_t c = 0; c < columns; ++c)
        widths.push_back(size_t(c) < a.columnWidths.size() ? a.columnWidths[size_t(c)] : 100.0);
    for (int64_t r = 0; r < rows; ++r)
        heights.push_back(size_t(r) < a.rowHeights.size() ? a.rowHeights[size_t(r)] : 20.0);
    w.Field("widths", widths);
    w.Field("heights", heights);
    w.Key("cells").BeginArray();
    for (int64_t r = 0; r < rows; ++r) {
        w.BeginArray();
        for (int64_t c = 0; c < columns; ++c)
            AreaCellModel(w, cells == evaluated.worksheets.end() ? nullptr : cells->second.Find(a.col0 + c, a.row0 + r));
        w.EndArray();
    }
    w.EndArray();
    std::string why;
    for (const std::string& data : a.dataSheets) {
        const auto failed = evaluated.failed.find(data);
        if (failed != evaluated.failed.end())
            Because(why, failed->second);
    }
    w.Field("why", why);
    return w.Text();
}

} // namespace DataServer
