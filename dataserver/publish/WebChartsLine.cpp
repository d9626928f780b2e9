// A published line chart's model for the web page.
#include "dataserver/publish/WebChartsParts.h"

#include "core/basics/StringLib.h"
#include "data/records/ChartScales.h"
#include "data/looks/BarEnvelope.h"
#include "data/values/FormatCode.h"
#include "data/looks/MarkerGrid.h"
#include "data/looks/PolylineThinner.h"
#include "dataserver/publish/ChartModelParts.h"
#include "dataserver/publish/ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace DataServer::ChartModel {

namespace {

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

} // namespace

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
    // The points stand on the part of the plot the chart's padding leaves
    // them, as in the window.
    const AxisPadding pad = AxisPaddingOf(f.ChartPadX);
    PlotBox points = PointPlot(read.plot);
    const float across = points.right - points.left;
    points.left += pad.start * across;
    points.right -= pad.end * across;
    const std::vector<size_t> kept = LinePointsDrawn(
        series, x, ValueAxisRange(extent.first, extent.second, f.GridlineY), points, f.InterpolateNull);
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
        FloatsField(w, "padX", {pad.start, pad.end});
        LabelsFields(w, f.DataLabelPos, f.PrimaryFont);
    };
}

} // namespace DataServer::ChartModel
