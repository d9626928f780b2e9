// A published bar chart's model for the web page.
#include "dataserver/publish/WebChartsParts.h"

#include "data/records/ChartScales.h"
#include "data/values/FormatCode.h"
#include "data/looks/BarEnvelope.h"
#include "data/colours/ThemeColours.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace DataServer::ChartModel {

namespace {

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

// Of each series' bars, too narrow to draw one by one, one bar a pixel
// column of the category axis (length pixels long): the column's
// envelope, from the lowest end of its bars to the highest, as the window
// folds them (FoldBars), and each highlighted bar alone after the columns.
// The bars that reach those ends are the points the series keeps; the
// envelope names them among those. The category labels
// stand at shares of the axis where the window places them, at the middle
// of their categories' spans.
void FoldBarSeries(std::vector<WebSeries>& series, const ChartBase& d, const BarChartFormat& f, int groupType,
                   const BarSpacing& slots, double length)
{
    const int count = int(series.size()), categories = int(LongestSeries(series));
    const std::vector<Highlight> highlights = Highlights(d, series.size(), size_t(categories));
    std::vector<const std::vector<double>*> values;
    for (const WebSeries& w : series)
        values.push_back(&w.y);
    std::vector<std::vector<double>> from, to;
    BarEnds(values, f.StackedBar, from, to);
    for (int i = 0; i < count; ++i) {
        const BarRun run = BarRunOf(slots, count, categories, f.StackedBar, groupType, i);
        // A highlighted bar is drawn alone over its column, in its colour.
        std::vector<size_t> apart;
        for (const Highlight& h : highlights)
            if (h.series == size_t(i))
                apart.push_back(h.point);
        const std::vector<BarColumn> columns =
            FoldBars(from[size_t(i)], to[size_t(i)], run.first * length, run.step * length, length, apart);
        std::vector<size_t> kept;
        for (const BarColumn& c : columns) {
            kept.push_back(c.lowAt);
            kept.push_back(c.highAt);
        }
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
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

// Of the category labels a folded chart's axis holds (categories[i] at
// shares[i] of its length pixels), only those that can be told apart, by
// the window's own rule over the same inputs (FoldedLabelsApart). The level
// labels' starts along the bottom go with their labels.
void LabelsOfTheFold(std::vector<std::string>& categories, std::vector<double>& shares, PlotBox& plot, double length,
                     float fontSize, bool horizontal)
{
    const size_t count = std::min(categories.size(), shares.size());
    std::vector<double> centres(count);
    for (size_t i = 0; i < count; ++i)
        centres[i] = shares[i] * length;
    const std::vector<size_t> kept =
        FoldedLabelsApart(centres, categories, fontSize, horizontal ? plot.leftAngle : plot.bottomAngle, horizontal);
    std::vector<std::string> names;
    std::vector<double> places;
    std::set<std::string> shown;
    for (size_t i : kept) {
        names.push_back(categories[i]);
        places.push_back(shares[i]);
        shown.insert(categories[i]);
    }
    categories = std::move(names);
    shares = std::move(places);
    if (!horizontal)
        plot.bottomStarts.erase(std::remove_if(plot.bottomStarts.begin(), plot.bottomStarts.end(),
                                               [&](const auto& start) { return !shown.count(start.first); }),
                                plot.bottomStarts.end());
}

} // namespace

// The value axis over the bars' values, or their sums per category when
// stacked; each bar's value label in its series' number format, else the
// value axis'; the bars' places along their axis as the program spaces
// them, in shares of its length, with the size and gaps it fits them to.
// A chart whose bars are narrower than a pixel of its plot is sent its bars
// folded a pixel column a bar (FoldBarSeries), over every row, without value
// labels, which no column has room for.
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
    std::vector<std::string> categories = BarCategoryLabels(series, f.AxisX, ticks);
    const std::vector<std::string> valueTexts = ValueTickTexts(valueAxis, f.GridlineY, extent);
    // A category's label is placed along the bar, or the group of bars, it names.
    const float span = float(f.StackedBar || d.GroupType == 1 ? slots.width
                                                              : slots.perGroup * slots.width + (slots.perGroup - 1) * slots.inner);
    read.plot = f.HorizontalBar
                    ? PlotInRoom(read.Room(), d.Layout, valueAxis, valueTexts, f.AxisX, categories, true, 0.0f, span)
                    : PlotInRoom(read.Room(), d.Layout, f.AxisX, categories, valueAxis, valueTexts, true, span, 0.0f);
    const PlotBox plot = PointPlot(read.plot);
    // The bars stand on the part of the category axis the chart's padding
    // leaves them, as in the window: the page is sent the shares it keeps
    // free, and the bars' places and labels along that part.
    const AxisPadding pad = AxisPaddingOf(f.ChartPadX);
    const float across = f.HorizontalBar ? plot.bottom - plot.top : plot.right - plot.left;
    const double length = std::max(1.0f, across - pad.start * across - pad.end * across);
    // Bars narrower than a pixel of the plot as the page draws it are folded,
    // however few, as the window folds its own.
    const bool folded = categoryCount > 0 && !series.empty() && BarsFold(slots.width * length);
    std::vector<double> tickShares;
    if (folded) {
        tickShares = FoldedTickShares(ticks, categoryCount, f, d.GroupType, int(series.size()), slots);
        // A folded axis is sent the labels it can show apart, a few hundred
        // pixels' worth, not one for each of its ticks.
        LabelsOfTheFold(categories, tickShares, read.plot, length, f.AxisX.LabelFont.Size, f.HorizontalBar);
        FoldBarSeries(series, d, f, d.GroupType, slots, length);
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
        FloatsField(w, "padX", {pad.start, pad.end});
        FontModel(w, "labelFont", f.LabelFont);
    };
}

} // namespace DataServer::ChartModel
