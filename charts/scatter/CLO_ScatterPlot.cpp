// The scatter chart layout: point lists from the linked x and y values,
// their extremes, trend lines, time steps with blending, marker shapes,
// legend colours and the axis formats and grids.
#include "charts/scatter/CLO_ScatterPlot.h"

#include <algorithm>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/base/SeriesSheetRefs.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "ui/context/ColorThemes.h"

namespace {

// Two fill entries, extra ones dropped, new ones white and opaque.
void TwoFills(ScatterPlotData& record, int color)
{
    // Resizing drops entries past the second and adds missing ones. Only the first entry then
    // takes the colour: a second entry that was already there keeps its own.
    record.Fill.resize(2, FillOptions{0xFFFFFF, 1.0f});
    record.Fill[0].Color = color;
}

} // namespace

CLO_ScatterPlot::CLO_ScatterPlot(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_ScatterPlot";
    Animatable = true;
    // Each layout takes the current number as its plot id and moves the counter on. After
    // 0x7FFFFFFE the counter restarts at 0, so the increment cannot overflow a signed 32-bit
    // value.
    PlotID = UniqueID;
    UniqueID = UniqueID == 0x7FFFFFFE ? 0 : UniqueID + 1;
}

CLO_ScatterPlot::~CLO_ScatterPlot()
{
    // The renderer's record points at Format and Data, so it goes first.
    if (AppCore::PMPTR)
        if (AppCore::VUI_PipelineBase* renderer = AppCore::PMPTR->layoutManager.GetVUIPipeline())
            renderer->DestroyScatterPlot2DData(PlotID);
}

void CLO_ScatterPlot::Reset()
{
    DebugTrace("Got to CLO_ScatterPlot::Reset for Pane " + std::to_string(PaneID));
    Series.clear();
    Data.clear();
    Format = ScatterPlotFormat();
    FrameSeries.clear();
    BlendFrom.clear();
    BlendTo.clear();
    CLO_Base::Reset();
    Changes = ChartChanges();
    // Set after Changes is replaced, since a fresh ChartChanges would wipe the flag.
    Changes.DataChanged = true;
}

void CLO_ScatterPlot::ReadFromChartFile()
{
    NoteChartFileRead(
        Blocks::SheetChart().ReadChartFile<ScatterPlotData, ScatterPlotFormat>(ChartFile, Details, Data, Format));
    TitleText = GetSeriesName(Details.Title);
    DEPRC_AxisBounds(Details, &Format.GridlineX, &Format.GridlineY, nullptr);
}

bool CLO_ScatterPlot::WriteToChartFile()
{
    return Blocks::SheetChart().WriteChartFile<ScatterPlotData, ScatterPlotFormat>(ChartFile, Details, Data, Format);
}

void CLO_ScatterPlot::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    // The chart file is saved only when the helper returns true. The references of the animation's
    // time values are renamed along with those of the series.
    if (RenameSeriesSheetRefs(Data, Details.Animation.TimeValues, oldName, newName))
        SaveChart(true);
}

void CLO_ScatterPlot::DeleteSheetRefs(const std::string& name)
{
    if (DeleteSeriesSheetRefs(Data, Details.Animation.TimeValues, name))
        SaveChart(true);
}

// ---- Point lists ----

void CLO_ScatterPlot::CutToOneLength(Series2D& series) { CutPointsToOneLength(series); }

void CLO_ScatterPlot::ScanExtremes(Series2D& series) { WidenPointRanges(series, PointNaN::Replaces); }

void CLO_ScatterPlot::CombineExtremes(Series2D& into, const Series2D& step)
{
    WidenPointRanges(into, step, PointNaN::Replaces);
}

void CLO_ScatterPlot::ApplyMarkerRule(size_t i)
{
    // The first record's marker colour decides for every series: while it is -1, shapes run 1, 2,
    // 3, 1 by index, so series 3 gets 3 % 3 + 1 = 1. This has to run before UpdateLegend, which
    // replaces that -1 with a real colour.
    if (!Data.empty() && Data.front().Marker.Color == -1)
        Data[i].Marker.Shape = static_cast<int>(i % 3) + 1;
}

// The results go to slot step of Coeff and RSq, so the caller must have sized both lists beyond
// step. A chart without time steps uses slot 0.
void CLO_ScatterPlot::FitTrendLine(size_t record, size_t step, const Series2D& points)
{
    EquationOptions& eq = Data[record].EQOptions;
    SolveLinear(points.X, points.Y, eq.Coeff[step], eq.RSq[step], eq.UseNulls);
}

// Fills FrameSeries as [step][record]. With stepsFromData the step count grows to the longest
// record found; otherwise TSCount fixes it and further steps of a record are ignored.
void CLO_ScatterPlot::ReadTimeSteps(bool stepsFromData)
{
    const size_t steps = static_cast<size_t>(std::max<int64_t>(TSCount, 0));
    if (!stepsFromData)
        FrameSeries.assign(steps, std::vector<Series2D>(Data.size()));
    size_t longest = 0;
    for (size_t i = 0; i < Data.size(); ++i) {
        std::vector<std::vector<double>> xs = GetSeriesGrid(Data[i].XValues, 'x', nullptr);
        std::vector<std::vector<double>> ys = GetSeriesGrid(Data[i].YValues, 'y', nullptr);
        size_t m = std::min(xs.size(), ys.size());
        if (stepsFromData) {
            // The list only grows here. If record 0 has 3 steps and record 1 has 5, it ends with
            // 5, and record 0's entries in the last two stay empty.
            if (FrameSeries.size() < m)
                FrameSeries.resize(m, std::vector<Series2D>(Data.size()));
        } else {
            m = std::min(m, steps);
        }
        longest = std::max(longest, m);
        EquationOptions& eq = Data[i].EQOptions;
        // Sized by this record's own step count, which can be smaller than FrameSeries.size();
        // check the index before reading a later step.
        eq.Coeff.resize(m);
        eq.RSq.resize(m);
        // Starts the ranges afresh. The loop widens them over all of the record's steps, and
        // ShowTimeStep later replaces the point lists but leaves these ranges alone.
        Series[i] = Series2D();
        for (size_t t = 0; t < m; ++t) {
            Series2D& entry = FrameSeries[t][i];
            entry.X = std::move(xs[t]);
            entry.Y = std::move(ys[t]);
            // Cutting comes first, so that an x or y without a partner neither widens the ranges
            // nor enters the fit.
            CutToOneLength(entry);
            ScanExtremes(entry);
            CombineExtremes(Series[i], entry);
            FitTrendLine(i, t, entry);
        }
    }
    if (stepsFromData)
        AdjustTSCount(static_cast<long>(longest));
}

void CLO_ScatterPlot::ShowTimeStep(bool markerRule)
{
    // TSIndex must name an existing step, as FrameSeries[k] is read unchecked. Init clamps the
    // index and UpdateTimeSeriesIndex tests it before calling.
    const size_t k = static_cast<size_t>(TSIndex);
    const float f = TSBlend;
    // The last step has no successor to blend with, so it is shown as it is. The FrameSeries test
    // also covers a TSCount larger than the number of steps read.
    const bool blending = Details.Animation.Smooth && TSIndex < TSCount - 1 && k + 1 < FrameSeries.size();
    if (blending) {
        BlendFrom = FrameSeries[k];
        BlendTo = FrameSeries[k + 1];
    }
    for (size_t i = 0; i < Series.size(); ++i) {
        Series2D& shown = Series[i];
        shown.X = FrameSeries[k][i].X;
        shown.Y = FrameSeries[k][i].Y;
        if (blending && !shown.X.empty() && i < BlendFrom.size() && i < BlendTo.size()) {
            // The step's lists are shared: the blend is a list of its own.
            const auto blend = [f](PointValues& values, const PointValues& from, const PointValues& to) {
                std::vector<double> out = values;
                BlendPointValues(out, from, to, f);
                values = std::move(out);
            };
            blend(shown.X, BlendFrom[i].X, BlendTo[i].X);
            blend(shown.Y, BlendFrom[i].Y, BlendTo[i].Y);
        }
        shown.Name = GetSeriesName(Data[i].Name);
        // Labels are fetched again at each step because the number of points can differ between
        // steps.
        shown.Labels = PointLabels(Data[i].Labels, shown.X.size());
        if (markerRule)
            ApplyMarkerRule(i);
    }
}

TextList CLO_ScatterPlot::PointLabels(const std::string& labels, size_t points)
{
    // No labels are no list: a million empty texts a layout, one layout for
    // the chart sheet and one for each dashboard that shows it, cost 32 MB
    // each; the drawer reads a point past the list as unlabelled.
    return labels.empty() ? TextList() : GetSeriesLabelList(labels, static_cast<int>(points));
}

void CLO_ScatterPlot::ChooseAxisFormats()
{
    auto choose = [this](std::string& format, std::string ScatterPlotData::*values) {
        if (!format.empty())
            return;
        // The first record whose values carry a format decides. Without one, a y maximum of 1500
        // gives "#,##0", while 999 leaves the format empty.
        for (const ScatterPlotData& record : Data) {
            format = GetSeriesFormat(record.*values);
            if (!format.empty())
                break;
        }
        // The y range decides for both axes.
        if (format.empty() && GlobalMax[1] >= 1000)
            format = "#,##0";
    };
    choose(Format.AxisX.LabelFormat, &ScatterPlotData::XValues);
    choose(Format.AxisY.LabelFormat, &ScatterPlotData::YValues);
}

void CLO_ScatterPlot::Init()
{
    if (!Config)
        return;
    // A repeated Init must drop the old steps, because ReadTimeSteps never shrinks FrameSeries
    // when the data decides the count.
    if (Initialized)
        Reset();
    ReadFromChartFile();
    ResetGlobalMinMax();
    MaxSeriesLength = 0;

    if (!Details.Animation.HasTimeSeries) {
        std::vector<std::string> links;
        for (const ScatterPlotData& record : Data)
            links.insert(links.end(), {record.XValues, record.YValues, record.Labels});
        // Another layout with the same links may lend its point lists. The cast yields null when
        // there is no lender or it is not a scatter layout, and the values are then read here.
        const auto* reader = dynamic_cast<const CLO_ScatterPlot*>(SeriesLender(links));
        // Series are copied by index, so a lender with a different number of them cannot be used.
        if (reader && reader->Series.size() != Data.size())
            reader = nullptr;
        if (reader)
            TakeReading(*reader);
        Series.assign(Data.size(), Series2D());
        for (size_t i = 0; i < Data.size(); ++i) {
            Series2D& series = Series[i];
            if (reader) {
                series = reader->Series[i];
            } else {
                series.X = GetSeriesValues(Data[i].XValues, 'x', nullptr);
                series.Y = GetSeriesValues(Data[i].YValues, 'y', nullptr);
                CutToOneLength(series);
                ScanExtremes(series);
                series.Labels = PointLabels(Data[i].Labels, series.X.size());
            }
            // Names are not among the links compared above, so they are looked up even for
            // borrowed series.
            series.Name = GetSeriesName(Data[i].Name);
            ApplyMarkerRule(i);
            EquationOptions& eq = Data[i].EQOptions;
            eq.Coeff.resize(1);
            eq.RSq.resize(1, 0.0);
            // Fitted here for borrowed points too, since UseNulls belongs to this chart's own
            // record.
            FitTrendLine(i, 0, series);
        }
        KeepReading(std::move(links));
    } else {
        GetTSFromDetails();
        // ReadTimeSteps writes Series[i] for each record, so the entries must exist first.
        Series.resize(Data.size());
        ReadTimeSteps(TSFromSeries);
        // Without steps the clamp below would get an upper bound of -1, under its lower bound,
        // which std::clamp does not allow. The layout is left empty and Initialized is not set
        // here.
        if (FrameSeries.empty()) {
            Reset();
            return;
        }
        // The steps were counted from the data actually read.
        TSIndex = std::clamp<int64_t>(TSIndex, 0, static_cast<int64_t>(FrameSeries.size()) - 1);
        ShowTimeStep(true);
    }
    UpdateLegend(true, false);
    ChooseAxisFormats();
    Format.GridlineX.Type = 1;
    Format.GridlineY.Type = 1;
    // Needs the label formats, so it follows ChooseAxisFormats.
    UpdateAxisGrid('x', Format.GridlineX, Format.AxisX.LabelFormat, {});
    UpdateAxisGrid('y', Format.GridlineY, Format.AxisY.LabelFormat, {});
    Initialized = true;
    EvalUpdate = false;
}

bool CLO_ScatterPlot::UpdateTimeSeriesIndex(long index, float fraction)
{
    // Stored even when no such step exists; the point lists then stay as they were, and the result
    // is still true.
    TSIndex = index;
    TSBlend = fraction;
    // The chart sheet clamps the index; a layout without that step shows nothing new.
    if (index >= 0 && static_cast<size_t>(index) < FrameSeries.size())
        ShowTimeStep(false);
    UpdateLegend(true, false);
    return true;
}

// With recolor, theme colours overwrite those of every record. Otherwise only colours still at -1
// are filled in, and a marker colour already set goes into the legend instead.
void CLO_ScatterPlot::UpdateLegend(bool names, bool recolor)
{
    const size_t n = Data.size();
    LegendColors = Blocks::GetColorStepsFromTheme(Details.ColorTheme, Details.ColorSmooth, static_cast<int>(n)).first;
    // Pads with 0 if the theme returns fewer colours than there are series, so that
    // LegendColors[i] is valid below.
    LegendColors.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        ScatterPlotData& record = Data[i];
        const int color = LegendColors[i];
        if (recolor) {
            record.Marker.Color = color;
            record.EQOptions.RegressionL.Color = color;
            record.EQOptions.EquationF.Color = color;
            record.Line.Color = color;
            TwoFills(record, color);
            continue;
        }
        if (record.Marker.Color == -1) {
            if (i == 0) {
                record.Marker.Shape = 1;
            } else {
                // The loop runs in order, so the previous record is already complete, and settings
                // pass along a whole run of unset records.
                const ScatterPlotData& before = Data[i - 1];
                record.Marker = before.Marker;
                // Shapes cycle 1, 2, 3, 1; a shape of 0 or below is inherited unchanged.
                if (record.Marker.Shape > 0)
                    record.Marker.Shape = record.Marker.Shape == 3 ? 1 : record.Marker.Shape + 1;
                EquationOptions& eq = record.EQOptions;
                eq.RegressionL = before.EQOptions.RegressionL;
                eq.ShowEq = before.EQOptions.ShowEq;
                eq.ShowR = before.EQOptions.ShowR;
                eq.EquationF = before.EQOptions.EquationF;
                eq.ShowTrendline = before.EQOptions.ShowTrendline;
                eq.Type = before.EQOptions.Type;
            }
            // Replaces the colours just copied from the previous record with this series' own.
            record.Marker.Color = color;
            record.EQOptions.RegressionL.Color = color;
            record.EQOptions.EquationF.Color = color;
        } else {
            LegendColors[i] = record.Marker.Color;
        }
        if (record.Line.Color == -1) {
            if (i > 0)
                record.HasLine = Data[i - 1].HasLine;
            // This is the theme colour even where the marker has its own, so line and marker can
            // differ.
            record.Line.Color = color;
        }
        if (record.Fill.empty() || record.Fill.front().Color == -1)
            TwoFills(record, color);
    }
    if (names) {
        LegendLabels.assign(n, std::string());
        for (size_t i = 0; i < n; ++i)
            LegendLabels[i] = GetSeriesName(Data[i].Name);
        LegendChanged = true;
    }
}
