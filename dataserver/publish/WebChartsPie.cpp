// A published pie chart's model for the web page.
#include "dataserver/publish/WebChartsParts.h"

#include "data/records/ChartScales.h"
#include "data/looks/ChartValueText.h"
#include "data/values/FormatCode.h"
#include "data/looks/PiePlacement.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace DataServer::ChartModel {

namespace {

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

} // namespace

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
    // A slice's tip shows its value as the window's slice labels write it, in
    // the format of the cells it comes from.
    const std::string code = chart.pies.empty() ? std::string() : FormatCodeOf(sheets, chart.pies.front().Values);
    ChartValueText::Formats formats;
    for (WebSeries& s : series) {
        s.tips.clear();
        for (const double v : s.y)
            s.tips.push_back(ChartValueText::Text(v, code, formats));
    }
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

} // namespace DataServer::ChartModel
