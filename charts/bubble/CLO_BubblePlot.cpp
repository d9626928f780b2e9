// The bubble chart layout: reading x, y and size values per series and
// time step, extremes, trend lines, bubble colours and the size legend.
#include "charts/bubble/CLO_BubblePlot.h"

#include <algorithm>
#include <cfloat>

#include "charts/base/SeriesSheetRefs.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "ui/context/ColorThemes.h"

namespace {

// The series' points cut to one length, their own extremes, and the chart's
// size range widened by their sizes.
void BubbleReadPoints(Series3D& s, double& sizeLo, double& sizeHi)
{
    // The cut comes first, so that a value dropped for want of a partner in the other lists cannot
    // stretch the ranges taken below.
    CutPointsToOneLength(s);
    WidenPointRanges(s);
    // Both callers pass GlobalMin[2] and GlobalMax[2], so these two gather the sizes of every
    // series and step, while s keeps the extremes of its own points. The legend's levels come from
    // the shared pair, the bubble colours from the series' own.
    WidenPointRange(s.Z, sizeLo, sizeHi);
}

// A theme without colours colours as the chart's default theme.
const std::vector<int>& BubbleTheme(const BubblePlotData& record)
{
    return record.ColorTheme.empty() ? Blocks::DefaultChartColorTheme : record.ColorTheme;
}

} // namespace

CLO_BubblePlot::CLO_BubblePlot(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_BubblePlot";
    Animatable = true;
}

CLO_BubblePlot::~CLO_BubblePlot() = default;

void CLO_BubblePlot::Reset()
{
    DebugTrace("Got to CLO_BubblePlot::Reset for Pane " + std::to_string(PaneID));
    Series.clear();
    Data.clear();
    Format = BubblePlotFormat();
    FrameSeries.clear();
    BlendFrom.clear();
    BlendTo.clear();
    // With these two lists empty, the next UpdateLegend rebuilds texts and colours whatever its
    // arguments say.
    SizeLegendValues.clear();
    PointColors.clear();
    CLO_Base::Reset();
}

void CLO_BubblePlot::ReadFromChartFile()
{
    NoteChartFileRead(
        Blocks::SheetChart().ReadChartFile<BubblePlotData, BubblePlotFormat>(ChartFile, Details, Data, Format));
    TitleText = GetSeriesName(Details.Title);
    DEPRC_AxisBounds(Details, &Format.GridlineX, &Format.GridlineY, nullptr);
}

bool CLO_BubblePlot::WriteToChartFile()
{
    return Blocks::SheetChart().WriteChartFile<BubblePlotData, BubblePlotFormat>(ChartFile, Details, Data, Format);
}

void CLO_BubblePlot::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    // The chart is saved only when a reference was really renamed. The time values of the
    // animation are a reference too, so they go along with the series.
    if (RenameSeriesSheetRefs(Data, Details.Animation.TimeValues, oldName, newName))
        SaveChart(true);
}

void CLO_BubblePlot::DeleteSheetRefs(const std::string& name)
{
    if (DeleteSeriesSheetRefs(Data, Details.Animation.TimeValues, name))
        SaveChart(true);
}

void CLO_BubblePlot::FillTexts(size_t i)
{
    Series[i].Name = GetSeriesName(Data[i].Name);
    // The number of labels follows X, so the points must be in Series[i] before this is called.
    Series[i].Labels = GetSeriesLabels(Data[i].Labels, static_cast<int>(Series[i].X.size()));
}

void CLO_BubblePlot::ReadPlainSeries()
{
    Series.assign(Data.size(), Series3D());
    for (size_t i = 0; i < Data.size(); ++i) {
        Series3D& s = Series[i];
        s.X = GetSeriesValues(Data[i].XValues, 'x', nullptr);
        s.Y = GetSeriesValues(Data[i].YValues, 'y', nullptr);
        s.Z = GetSeriesValues(Data[i].ZValues, 'z', nullptr);
        BubbleReadPoints(s, GlobalMin[2], GlobalMax[2]);
        FillTexts(i);
        EquationOptions& eq = Data[i].EQOptions;
        // A chart without time steps counts as one step: its trend line sits at index 0 of the
        // same arrays that ReadTimeSeries fills once per step.
        eq.Coeff.resize(1);
        eq.RSq.resize(1);
        SolveLinear(s.X, s.Y, eq.Coeff[0], eq.RSq[0], eq.UseNulls);
    }
}

void CLO_BubblePlot::ReadTimeSeries()
{
    GetTSFromDetails();
    Series.resize(Data.size());
    // When the count does not come from the series, all TSCount steps are made here, and a
    // negative count makes none. Otherwise FrameSeries grows in the loop as longer series turn up.
    if (!TSFromSeries)
        FrameSeries.assign(static_cast<size_t>(std::max<int64_t>(TSCount, 0)), std::vector<Series3D>(Data.size()));
    size_t most = 0;
    for (size_t i = 0; i < Data.size(); ++i) {
        std::vector<std::vector<double>> gx = GetSeriesGrid(Data[i].XValues, 'x', nullptr);
        std::vector<std::vector<double>> gy = GetSeriesGrid(Data[i].YValues, 'y', nullptr);
        std::vector<std::vector<double>> gz = GetSeriesGrid(Data[i].ZValues, 'z', nullptr);
        // A step needs x, y and z, so the shortest grid decides: 5, 4 and 6 steps give 4. The cap
        // by TSCount below keeps FrameSeries[t] inside the steps made above.
        size_t steps = std::min({gx.size(), gy.size(), gz.size()});
        if (!TSFromSeries)
            steps = std::min(steps, static_cast<size_t>(std::max<int64_t>(TSCount, 0)));
        // Growing never drops steps already read. If series 0 has 3 steps and series 1 has 5,
        // FrameSeries ends with 5, and series 0 stays empty in the last two.
        if (TSFromSeries && FrameSeries.size() < steps)
            FrameSeries.resize(steps, std::vector<Series3D>(Data.size()));
        most = std::max(most, steps);
        EquationOptions& eq = Data[i].EQOptions;
        eq.Coeff.resize(steps);
        eq.RSq.resize(steps);
        Series3D& shown = Series[i];
        // The range starts inside out, so the first step with points sets it. It ends up covering
        // all steps of the series, and ShowStep leaves it alone, so colour weights are measured
        // against the whole run and not against one step.
        shown.MinX = shown.MinY = shown.MinZ = DBL_MAX;
        shown.MaxX = shown.MaxY = shown.MaxZ = -DBL_MAX;
        for (size_t t = 0; t < steps; ++t) {
            Series3D& s = FrameSeries[t][i];
            s = Series3D();
            s.X = std::move(gx[t]);
            s.Y = std::move(gy[t]);
            s.Z = std::move(gz[t]);
            BubbleReadPoints(s, GlobalMin[2], GlobalMax[2]);
            WidenPointRanges(shown, s);
            SolveLinear(s.X, s.Y, eq.Coeff[t], eq.RSq[t], eq.UseNulls);
        }
    }
    if (TSFromSeries)
        AdjustTSCount(static_cast<long>(most));
}

void CLO_BubblePlot::ShowStep(size_t k)
{
    // The last step has no follower to blend with. The test against FrameSeries covers a TSCount
    // larger than the steps held. With 5 of each, step 3 blends towards step 4, and step 4 is
    // shown as it is. The caller must pass a k inside FrameSeries.
    const bool smooth = Details.Animation.Smooth && static_cast<int64_t>(k) < TSCount - 1 && k + 1 < FrameSeries.size();
    if (smooth) {
        BlendFrom = FrameSeries[k];
        BlendTo = FrameSeries[k + 1];
    }
    const float f = TSBlend;
    for (size_t i = 0; i < Series.size() && i < FrameSeries[k].size(); ++i) {
        Series3D& s = Series[i];
        const Series3D& step = FrameSeries[k][i];
        // The values are copied and then blended in place, so the stored step stays as read and
        // can be shown again with another blend.
        s.X = step.X;
        s.Y = step.Y;
        s.Z = step.Z;
        if (smooth && i < BlendFrom.size() && i < BlendTo.size()) {
            BlendPointValues(s.X, BlendFrom[i].X, BlendTo[i].X, f);
            BlendPointValues(s.Y, BlendFrom[i].Y, BlendTo[i].Y, f);
            BlendPointValues(s.Z, BlendFrom[i].Z, BlendTo[i].Z, f);
        }
        FillTexts(i);
    }
}

void CLO_BubblePlot::Init()
{
    if (!Config)
        return;
    if (Initialized)
        Reset();
    ReadFromChartFile();
    // The extremes must be reset before the series are read, because reading only widens them.
    // Reading in turn must come before UpdateLegend, which needs the largest size and each series'
    // size range.
    ResetGlobalMinMax();
    MaxSeriesLength = 0;
    if (!Details.Animation.HasTimeSeries) {
        ReadPlainSeries();
    } else {
        ReadTimeSeries();
        // No series gave a step, so there is nothing to index. The layout is emptied and Init ends
        // before the legend and the axes are built.
        if (FrameSeries.empty()) {
            Reset();
            return;
        }
        // A reload keeps the step on show where it still exists; index 7 with 5 steps left becomes
        // 4.
        TSIndex = std::clamp<int64_t>(TSIndex, 0, static_cast<int64_t>(FrameSeries.size()) - 1);
        ShowStep(static_cast<size_t>(TSIndex));
    }
    UpdateLegend(true, true);

    auto axisFormat = [&](std::string& format, std::string BubblePlotData::*values) {
        for (const BubblePlotData& record : Data) {
            // A format already set on the axis wins. After that the first series whose values
            // carry a format supplies it, and later series are not asked.
            if (!format.empty())
                break;
            format = GetSeriesFormat(record.*values);
        }
        if (format.empty() && GlobalMax[1] >= 1000.0)
            format = "#,##0";
    };
    axisFormat(Format.AxisX.LabelFormat, &BubblePlotData::XValues);
    axisFormat(Format.AxisY.LabelFormat, &BubblePlotData::YValues);
    Format.GridlineX.Type = 1;
    Format.GridlineY.Type = 1;
    UpdateAxisGrid('x', Format.GridlineX, Format.AxisX.LabelFormat, {});
    UpdateAxisGrid('y', Format.GridlineY, Format.AxisY.LabelFormat, {});
    Initialized = true;
    EvalUpdate = false;
}

bool CLO_BubblePlot::UpdateTimeSeriesIndex(long index, float blend)
{
    // A chart without time steps has an empty FrameSeries, so every index is turned down here.
    if (index < 0 || static_cast<size_t>(index) >= FrameSeries.size())
        return false;
    TSIndex = index;
    TSBlend = blend;
    if (!Data.empty())
        ShowStep(static_cast<size_t>(index));
    UpdateLegend(true, false);
    return true;
}

float CLO_BubblePlot::SizeLevelValue(double largest, float level)
{
    // With a largest size of 250, the level 0.2 stands for 50. A negative largest size gives 0 for
    // the positive levels.
    const float v = static_cast<float>(largest) * level;
    return v < 0.0f ? 0.0f : v;
}

void CLO_BubblePlot::UpdateLegend(bool names, bool recolor)
{
    const size_t levels = SizeLevels.size();
    if (LegendLabels.empty() || names || SizeLegendValues.empty()) {
        LegendLabels.assign(levels, std::string());
        SizeLegendValues.assign(levels, 0.0f);
        for (size_t i = 0; i < levels; ++i) {
            const float v = SizeLevelValue(GlobalMax[2], SizeLevels[i]);
            SizeLegendValues[i] = v;
            std::string text = SLib::STR_FromNum(v);
            SLib::STR_DecimalRound(text, 2);
            LegendLabels[i] = text;
        }
        LegendChanged = true;
    }
    // The texts above and the colours below are refreshed independently: colours are redone when
    // asked for or when either colour list is still empty.
    if (!(LegendColors.empty() || PointColors.empty() || recolor))
        return;
    PointColors.assign(Data.size(), {});
    // One flat list with the levels of a series side by side: with 5 levels, the third level of
    // series 1 is at 1 * 5 + 2 = 7.
    LegendColors.assign(levels * Data.size(), 0);
    Blocks::ColorThemeBlender blender({}, 0.0f);
    for (size_t s = 0; s < Data.size(); ++s) {
        BubblePlotData& record = Data[s];
        const std::vector<int>& theme = BubbleTheme(record);
        // Series without a colour yet take the shapes 1, 2, 3, 1 and so on. The colour written
        // below then keeps a later pass from changing the shape.
        if (record.Marker.Color == -1)
            record.Marker.Shape = static_cast<int>(s % 3) + 1;
        // front() needs at least one colour, which is why BubbleTheme replaces an empty theme by
        // the default one.
        const int first = theme.front();
        record.Marker.Color = first;
        blender.UpdateTheme(theme, Details.ColorSmooth);
        const Series3D empty;
        const Series3D& series = s < Series.size() ? Series[s] : empty;
        const double zmin = series.MinZ;
        const double range = series.MaxZ - zmin;
        record.EQOptions.RegressionL.Color = first;
        record.EQOptions.EquationF.Color = first;
        std::vector<int32_t>& colours = PointColors[s];
        // The smallest size has weight 0 and the largest weight 1; with sizes from 10 to 50, a
        // bubble of 30 gets 0.5. Without a range the first theme colour is used, which also avoids
        // a division by zero.
        for (double z : series.Z)
            colours.push_back(range > 0 ? blender.GetColorFromWeight(static_cast<float>((z - zmin) / range)) : first);
        for (size_t i = 0; i < levels; ++i) {
            // A series of one size has no range to place the levels in.
            LegendColors[s * levels + i] =
                range > 0 ? blender.GetColorFromWeight(static_cast<float>((SizeLegendValues[i] - zmin) / range))
                          : first;
        }
    }
}
