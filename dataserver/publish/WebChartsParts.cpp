// The pieces the kinds of the web page's chart models share.
#include "dataserver/publish/WebChartsParts.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartScales.h"
#include "data/values/FormatCode.h"
#include "data/looks/PiePlacement.h"
#include "data/looks/PlotLayout.h"
#include "data/colours/ThemeColours.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <utility>

namespace DataServer::ChartModel {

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

// Where a chart's data labels go (0 none, 1 right, 2 left, 3 above, 4
// below, 5 the middle) and their font.
void LabelsFields(ModelWriter& w, int position, const FontOptions& font)
{
    w.Field("labelPos", position);
    FontModel(w, "labelFont", font);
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

bool AnyKind(const std::vector<int>& kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [](int k) { return k > 0; });
}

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

// Where a value stands between two pixels, on an axis from lo to hi.
float Along(double v, double lo, double hi, float from, float to)
{
    return hi > lo ? float(from + (v - lo) / (hi - lo) * (to - from)) : from;
}

} // namespace DataServer::ChartModel
