// The 3-D scatter chart layout: point sets from the linked x, y and z values,
// their ranges, trend lines, time steps with blending, marker shapes, legend
// colours and the three axis grids.
#include "charts/scatter/CLO_ScatterPlot3D.h"

#include <algorithm>
#include <atomic>

#include "charts/base/SeriesSheetRefs.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "ui/context/ColorThemes.h"

// CLO_Base is a virtual base, so a class derived from this one has to construct CLO_Base itself;
// the base initialiser here counts only when this is the complete type.
CLO_ScatterPlot3D::CLO_ScatterPlot3D(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_ScatterPlot3D";
    Animatable = true;
}

void CLO_ScatterPlot3D::SeriesChanged()
{
    // The increment is atomic, so two layouts changing at once on different threads still get
    // different numbers. It counts before it returns, so the first number handed out is 1.
    static std::atomic<uint64_t> versions{0};
    SeriesVersion = ++versions;
}

void CLO_ScatterPlot3D::Reset()
{
    DebugTrace("Got to CLO_ScatterPlot3D::Reset for Pane " + std::to_string(PaneID));
    Series.clear();
    Data.clear();
    Format = ScatterPlot3DFormat();
    FrameSeries.clear();
    BlendFrom.clear();
    BlendTo.clear();
    // Emptying the lists is a change of points too; without a fresh number a drawer would go on
    // showing its old copy.
    SeriesChanged();
    CLO_Base::Reset();
}

void CLO_ScatterPlot3D::ReadFromChartFile()
{
    NoteChartFileRead(
        Blocks::SheetChart().ReadChartFile<ScatterPlotData, ScatterPlot3DFormat>(ChartFile, Details, Data, Format));
    // Uses the Details just read, so it has to come after the read above.
    TitleText = GetSeriesName(Details.Title);
    DEPRC_AxisBounds(Details, &Format.GridlineX, &Format.GridlineY, &Format.GridlineZ);
}

bool CLO_ScatterPlot3D::WriteToChartFile()
{
    return Blocks::SheetChart().WriteChartFile<ScatterPlotData, ScatterPlot3DFormat>(ChartFile, Details, Data, Format);
}

void CLO_ScatterPlot3D::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    if (RenameSeriesSheetRefs(Data, Details.Animation.TimeValues, oldName, newName))
        SaveChart(true);
}

void CLO_ScatterPlot3D::DeleteSheetRefs(const std::string& name)
{
    if (DeleteSeriesSheetRefs(Data, Details.Animation.TimeValues, name))
        SaveChart(true);
}

// ---- Point sets ----

void CLO_ScatterPlot3D::CutToOneLength(Series3D& points) { CutPointsToOneLength(points); }

void CLO_ScatterPlot3D::ScanRanges(Series3D& points) { WidenPointRanges(points); }

void CLO_ScatterPlot3D::WidenRanges(Series3D& into, const Series3D& step) { WidenPointRanges(into, step); }

void CLO_ScatterPlot3D::ApplyMarkerRule(size_t i)
{
    // A first marker colour of -1 means that no colours have been given out yet. UpdateLegend
    // replaces the -1, so this has to run before it; afterwards the shapes stored in the records
    // are left alone. Five new series get the shapes 1, 2, 3, 1, 2.
    if (!Data.empty() && Data.front().Marker.Color == -1)
        Data[i].Marker.Shape = static_cast<int>(i % 3) + 1;
}

void CLO_ScatterPlot3D::FitTrendLine(size_t record, size_t step, const Series3D& points)
{
    // Coeff and RSq are indexed without a check, so the caller must first have sized both to more
    // than step entries.
    EquationOptions& eq = Data[record].EQOptions;
    SolveLinear(points.X, points.Y, eq.Coeff[step], eq.RSq[step], eq.UseNulls);
}

void CLO_ScatterPlot3D::NameSeries(size_t i)
{
    Series[i].Name = GetSeriesName(Data[i].Name);
    // The label count comes from X, so the points must already be in place and cut to one length.
    Series[i].Labels = GetSeriesLabels(Data[i].Labels, static_cast<int>(Series[i].X.size()));
}

// Fills FrameSeries as [step][record]. With stepsFromData the number of steps grows to the longest
// record; otherwise it is fixed at TSCount and further rows are ignored. Series must already hold
// one entry per record.
void CLO_ScatterPlot3D::ReadTimeSteps(bool stepsFromData)
{
    // A negative count would turn into a huge size in the cast, so it is raised to 0 first.
    const size_t steps = static_cast<size_t>(std::max<int64_t>(TSCount, 0));
    if (!stepsFromData)
        FrameSeries.assign(steps, std::vector<Series3D>(Data.size()));
    size_t longest = 0;
    for (size_t i = 0; i < Data.size(); ++i) {
        std::vector<std::vector<double>> xs = GetSeriesGrid(Data[i].XValues, 'x', nullptr);
        std::vector<std::vector<double>> ys = GetSeriesGrid(Data[i].YValues, 'y', nullptr);
        std::vector<std::vector<double>> zs = GetSeriesGrid(Data[i].ZValues, 'z', nullptr);
        // A step needs a row in all three grids: with 5, 4 and 6 rows the record has 4 steps.
        size_t m = std::min({xs.size(), ys.size(), zs.size()});
        if (stepsFromData) {
            // New steps start with an empty set for every record, so a shorter record stays valid
            // to index. If record 0 has 3 rows and record 1 has 5, steps 3 and 4 hold an empty set
            // for record 0.
            if (FrameSeries.size() < m)
                FrameSeries.resize(m, std::vector<Series3D>(Data.size()));
        } else {
            m = std::min(m, steps);
        }
        longest = std::max(longest, m);
        EquationOptions& eq = Data[i].EQOptions;
        eq.Coeff.resize(m);
        eq.RSq.resize(m, 0.0);
        // Starts from the empty ranges, which the loop widens by every step. They therefore span
        // the whole time series, and ShowTimeStep leaves them alone, so they do not change from
        // step to step.
        Series[i] = Series3D();
        for (size_t t = 0; t < m; ++t) {
            Series3D& entry = FrameSeries[t][i];
            entry.X = std::move(xs[t]);
            entry.Y = std::move(ys[t]);
            entry.Z = std::move(zs[t]);
            // Cutting comes first, so that values without a partner in the other lists count
            // neither in the ranges nor in the trend line.
            CutToOneLength(entry);
            ScanRanges(entry);
            WidenRanges(Series[i], entry);
            FitTrendLine(i, t, entry);
        }
    }
    if (stepsFromData)
        AdjustTSCount(static_cast<long>(longest));
}

void CLO_ScatterPlot3D::ShowTimeStep(bool markerRule)
{
    // A chart in which no record has a row has no step to show: its series
    // stay without points.
    const bool hasStep = TSIndex >= 0 && static_cast<size_t>(TSIndex) < FrameSeries.size();
    const size_t k = hasStep ? static_cast<size_t>(TSIndex) : 0;
    const float f = TSBlend;
    // Blending needs a following step, both by the count and in the stored list. With TSCount 4,
    // index 2 can blend towards 3, while index 3 is shown as it is.
    const bool blending = hasStep && Details.Animation.Smooth && TSIndex < TSCount - 1 && k + 1 < FrameSeries.size();
    if (blending) {
        BlendFrom = FrameSeries[k];
        BlendTo = FrameSeries[k + 1];
    }
    for (size_t i = 0; i < Series.size(); ++i) {
        Series3D& shown = Series[i];
        if (!hasStep) {
            shown.X.clear();
            shown.Y.clear();
            shown.Z.clear();
        } else {
            // Only the three point lists are replaced. They are copied, not moved, because the
            // stored step is needed again when it is next shown.
            shown.X = FrameSeries[k][i].X;
            shown.Y = FrameSeries[k][i].Y;
            shown.Z = FrameSeries[k][i].Z;
        }
        if (blending && !shown.X.empty() && i < BlendFrom.size() && i < BlendTo.size()) {
            BlendPointValues(shown.X, BlendFrom[i].X, BlendTo[i].X, f);
            BlendPointValues(shown.Y, BlendFrom[i].Y, BlendTo[i].Y, f);
            BlendPointValues(shown.Z, BlendFrom[i].Z, BlendTo[i].Z, f);
        }
        NameSeries(i);
        if (markerRule)
            ApplyMarkerRule(i);
    }
    SeriesChanged();
}

void CLO_ScatterPlot3D::Init()
{
    if (!Config)
        return;
    // A repeated call starts from empty lists; ReadTimeSteps relies on this when it grows
    // FrameSeries from the data.
    if (Initialized)
        Reset();
    ReadFromChartFile();
    ResetGlobalMinMax();
    MaxSeriesLength = 0;

    if (!Details.Animation.HasTimeSeries) {
        Series.assign(Data.size(), Series3D());
        for (size_t i = 0; i < Data.size(); ++i) {
            Series3D& points = Series[i];
            points.X = GetSeriesValues(Data[i].XValues, 'x', nullptr);
            points.Y = GetSeriesValues(Data[i].YValues, 'y', nullptr);
            points.Z = GetSeriesValues(Data[i].ZValues, 'z', nullptr);
            CutToOneLength(points);
            ScanRanges(points);
            NameSeries(i);
            ApplyMarkerRule(i);
            EquationOptions& eq = Data[i].EQOptions;
            // A chart without time steps has a single fit, kept at index 0.
            eq.Coeff.resize(1);
            eq.RSq.resize(1, 0.0);
            FitTrendLine(i, 0, points);
        }
    } else {
        GetTSFromDetails();
        Series.assign(Data.size(), Series3D());
        ReadTimeSteps(TSFromSeries);
        ShowTimeStep(true);
    }
    // Comes after the marker rule in both branches, since it fills in the colours that the rule
    // tests for.
    UpdateLegend(true, false);
    Format.GridlineX.Type = 1;
    Format.GridlineY.Type = 1;
    Format.GridlineZ.Type = 1;
    UpdateAxisGrid('x', Format.GridlineX, Format.AxisX.LabelFormat, {});
    UpdateAxisGrid('y', Format.GridlineY, Format.AxisY.LabelFormat, {});
    UpdateAxisGrid('z', Format.GridlineZ, Format.AxisZ.LabelFormat, {});
    // ShowTimeStep has already renewed the number for a chart over time; this call covers the
    // points read directly.
    SeriesChanged();
    Initialized = true;
    EvalUpdate = false;
}

// Works from the steps stored by Init and does not read the point values again. Marker shapes stay
// as they are, and the legend call refreshes the names while keeping colours already set.
bool CLO_ScatterPlot3D::UpdateTimeSeriesIndex(long index, float fraction)
{
    TSIndex = index;
    TSBlend = fraction;
    ShowTimeStep(false);
    UpdateLegend(true, false);
    return true;
}

void CLO_ScatterPlot3D::UpdateLegend(bool names, bool recolor)
{
    const size_t n = Data.size();
    LegendColors.resize(n, 0);
    std::vector<int32_t> theme;
    // The theme is looked up at the first series that needs a colour, and not at all when every
    // record has its own. Padding to n entries with 0 keeps the index valid if the theme returns
    // fewer colours.
    auto themeColour = [&](size_t i) {
        if (theme.empty()) {
            theme = Blocks::GetColorStepsFromTheme(Details.ColorTheme, Details.ColorSmooth, static_cast<int>(n)).first;
            theme.resize(n, 0);
        }
        return theme[i];
    };
    for (size_t i = 0; i < n; ++i) {
        ScatterPlotData& record = Data[i];
        // A colour stored in the record wins unless recolor is set. With colours {5, -1} and
        // recolor false, series 0 keeps 5 and series 1 takes theme entry 1, not entry 0.
        if (!recolor && record.Marker.Color != -1) {
            LegendColors[i] = record.Marker.Color;
            continue;
        }
        const int colour = themeColour(i);
        LegendColors[i] = colour;
        // Stored in the record, so the next call without recolor finds the colour here and keeps
        // it. Line, trend line and equation follow the marker only at this point.
        record.Marker.Color = colour;
        record.Line.Color = colour;
        record.EQOptions.RegressionL.Color = colour;
        record.EQOptions.EquationF.Color = colour;
        if (!record.Fill.empty())
            record.Fill.front().Color = colour;
    }
    if (names) {
        LegendLabels.assign(n, std::string());
        for (size_t i = 0; i < n; ++i)
            LegendLabels[i] = GetSeriesName(Data[i].Name);
        LegendChanged = true;
    }
}
