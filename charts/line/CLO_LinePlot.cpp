// The line chart layout: reading the chart file and the linked values, the
// label series and the X positions, the axis grids, the legend and the time
// steps of a chart over time.
#include "charts/line/CLO_LinePlot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "charts/base/SeriesSheetRefs.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "ui/context/ColorThemes.h"

namespace {

// The extremes of the values, NaN left out; the empty range when none is a number.
void SeriesValueRange(const std::vector<double>& values, double& lo, double& hi)
{
    // The inverted start lets the first number replace both ends. It also makes a range without
    // numbers neutral when ReadTimeSeries merges it with others.
    lo = DBL_MAX;
    hi = -DBL_MAX;
    for (double value : values) {
        if (std::isnan(value))
            continue;
        lo = std::min(lo, value);
        hi = std::max(hi, value);
    }
}

} // namespace

CLO_LinePlot::CLO_LinePlot(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_LinePlot";
    // Every line chart offers the animation controls, with or without time values.
    Animatable = true;
    // The managers get the functions that blend two neighbouring keys here, once; Reset clears the
    // keys without assigning these again.
    KF_TickX.BlendFunc = &CLO_LinePlot::BlendTick;
    KF_TickY.BlendFunc = &CLO_LinePlot::BlendTick;
    KF_BoundY.BlendFunc = &CLO_LinePlot::BlendBound;
}

CLO_LinePlot::~CLO_LinePlot() = default;

FormatCode& CLO_LinePlot::SharedFormatCode()
{
    // Built at the first call and shared by reference, so a change made through it is seen by all
    // who use it.
    static FormatCode shared;
    return shared;
}

// Gives each tick list two entries and shows set A fully while set B is transparent.
void CLO_LinePlot::ResetDisplay()
{
    RevealView.assign(4, 0.0);
    for (auto* ticks : {&MajorTicksA, &MinorTicksA, &MajorTicksB, &MinorTicksB})
        ticks->assign(2, {});
    TickLabelsA.assign(2, {});
    TickLabelsB.assign(2, {});
    EndTicksA.assign(2, false);
    EndTicksB.assign(2, false);
    TickAlphaA.assign(2, 1.0f);
    TickAlphaB.assign(2, 0.0f);
}

// Returns the layout to the state before reading. Init relies on this when it runs a second time.
void CLO_LinePlot::Reset()
{
    DebugTrace("Got to CLO_LinePlot::Reset for Pane " + std::to_string(PaneID));
    CLO_Base::Reset();
    Series.clear();
    Data.clear();
    Format = LinePlotFormat();
    // ReadTimeSeries may only enlarge this list, so steps left from an earlier reading would
    // otherwise remain.
    FrameSeries.clear();
    BlendFrom.clear();
    BlendTo.clear();
    XValues.clear();
    // -1 means that no label series is chosen; TestLabelSeries does nothing once the value is 0 or
    // more.
    LabelSeries = -1;
    DynamicReveal = false;
    ResetDisplay();
    WrapMaxY.clear();
    WrapMinY.clear();
    WrapMaxX.clear();
    WrapMinX.clear();
    KF_TickX.Clear();
    KF_TickY.Clear();
    KF_BoundY.Clear();
}

void CLO_LinePlot::ReadFromChartFile()
{
    NoteChartFileRead(
        Blocks::SheetChart().ReadChartFile<LinePlotData, LinePlotFormat>(ChartFile, Details, Data, Format));
    TitleText = GetSeriesName(Details.Title);
}

bool CLO_LinePlot::WriteToChartFile()
{
    return Blocks::SheetChart().WriteChartFile<LinePlotData, LinePlotFormat>(ChartFile, Details, Data, Format);
}

void CLO_LinePlot::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    // The chart is saved only when a link in the data or in the time values has really changed.
    if (RenameSeriesSheetRefs(Data, Details.Animation.TimeValues, oldName, newName))
        SaveChart(true);
}

void CLO_LinePlot::DeleteSheetRefs(const std::string& name)
{
    if (DeleteSeriesSheetRefs(Data, Details.Animation.TimeValues, name))
        SaveChart(true);
}

// Reads labels as X positions without touching the chart's ranges, so the result can be dropped if
// the series does not qualify.
CLO_LinePlot::LabelPositions CLO_LinePlot::ReadLabelPositions(const std::string& labels, size_t points)
{
    LabelPositions out;
    // Read for no axis: the reading widens nothing until the labels qualify.
    std::vector<double> positions = GetSeriesValues(labels, '\0', nullptr);
    // The count and the range are taken before the resize, so padding affects neither. Eight
    // labels for ten points give a count of 8 and two added zeros that are not part of Low and
    // High.
    out.Read = positions.size();
    for (double x : positions)
        if (!std::isnan(x)) {
            out.Low = std::min(out.Low, x);
            out.High = std::max(out.High, x);
        }
    positions.resize(points, 0.0);
    out.Positions = std::move(positions);
    return out;
}

// Makes series i the source of the X labels if none is chosen yet and it has one label per value,
// not all of them empty. Called in series order, so the first that qualifies wins. Numeric labels
// also supply the X positions.
void CLO_LinePlot::TestLabelSeries(size_t i, const CLO_LinePlot* lender, const LabelPositions* read)
{
    if (LabelSeries >= 0 || i >= Series.size() || i >= Data.size())
        return;
    const Series1D& series = Series[i];
    if (series.Values.empty() || series.Labels.size() != series.Values.size())
        return;
    if (series.Labels.AllEmpty())
        return;
    LabelSeries = static_cast<int32_t>(i);
    const std::string& labels = Data[i].Labels;
    // A label format already set in the chart file is kept.
    if (Format.AxisX.LabelFormat.empty())
        Format.AxisX.LabelFormat = GetSeriesFormat(labels);
    Format.GridlineX.Type = GetSeriesType(labels);
    if (Format.GridlineX.Type > 0) {
        // The lender's positions fit only if it chose the same series and also placed its points
        // by number.
        if (lender && lender->Format.GridlineX.Type > 0 && lender->LabelSeries == static_cast<int32_t>(i)) {
            XValues = lender->XValues;
        } else if (read && read->Positions.size() == series.Values.size()) {
            // Does now what the early reading left out: the labels qualify, so they may widen the
            // X range and the longest series length.
            UpdateGlobalMinMax(read->Low, read->High, 'x');
            MaxSeriesLength = std::max<int32_t>(MaxSeriesLength, static_cast<int32_t>(read->Read));
            XValues = read->Positions;
        } else {
            // Without an earlier reading the labels are read for the X axis directly, then cut or
            // padded with zeros to one position per value.
            std::vector<double> positions = GetSeriesValues(labels, 'x', nullptr);
            positions.resize(series.Values.size(), 0.0);
            XValues = std::move(positions);
        }
        Format.GridlineX.PreferZero = false;
    } else {
        Format.GridlineX.PreferZero = true;
    }
}

// Reads all series of a chart without time steps, or takes them from the lender. A lender must
// have as many series as Data has records, because it is indexed alike; Init checks that.
void CLO_LinePlot::ReadStaticSeries(const CLO_LinePlot* lender)
{
    Series.assign(Data.size(), Series1D());
    for (size_t i = 0; i < Data.size(); ++i) {
        Series1D& series = Series[i];
        series.Name = GetSeriesName(Data[i].Name);
        std::optional<LabelPositions> positions;
        if (lender) {
            const Series1D& lent = lender->Series[i];
            series.Values = lent.Values;
            series.Labels = lent.Labels;
            series.Min = lent.Min;
            series.Max = lent.Max;
        } else {
            series.Values = GetSeriesValues(Data[i].Values, 'y', nullptr);
            // Numeric labels that may place the points give their positions
            // before they are packed as texts: the reading of the one is
            // given back before the other is made (positions that number the
            // rows keep no list at all).
            const std::string& labels = Data[i].Labels;
            if (LabelSeries < 0 && !series.Values.empty() && !labels.empty() && GetSeriesType(labels) > 0)
                positions = ReadLabelPositions(labels, series.Values.size());
            if (!labels.empty())
                series.Labels = GetSeriesLabelList(labels, static_cast<int>(series.Values.size()));
            SeriesValueRange(series.Values, series.Min, series.Max);
        }
        // Series without values are not offered as label source. The pointer refers to a local and
        // is valid during this call only.
        if (!series.Values.empty())
            TestLabelSeries(i, lender, positions ? &*positions : nullptr);
    }
}

// Makes XValues exactly as long as the longest series. Without numeric positions the points are
// numbered by row, reusing the lender's numbering when its length matches.
void CLO_LinePlot::FitXValues(size_t points, const CLO_LinePlot* lender)
{
    if (LabelSeries < 0 || XValues.empty()) {
        Format.GridlineX.Type = 0;
        LabelSeries = 0;
        if (lender && lender->Format.GridlineX.Type == 0 && lender->XValues.size() == points) {
            XValues = lender->XValues;
            return;
        }
        XValues = PositionList::RowNumbers(points);
    } else if (XValues.size() != points) {
        std::vector<double> positions = XValues.Copy();
        // The last position is repeated for the added points: with 8 positions and 10 points,
        // points 9 and 10 share the eighth. The list is not empty here, so back() is valid.
        positions.resize(points, positions.back());
        XValues = std::move(positions);
    }
}

// Reads one grid per series, each row holding the values of one time step, and files them as
// FrameSeries[step][series]. Returns false when there are no steps, and Init then resets the
// chart.
bool CLO_LinePlot::ReadTimeSeries()
{
    GetTSFromDetails();
    Series.resize(Data.size());
    const size_t count = Data.size();
    // The rows are moved out, not copied. The range kept in Series[i] spans all steps, while each
    // frame has its own.
    auto fill = [&](size_t i, std::vector<std::vector<double>>& rows, size_t limit) {
        Series[i].Min = DBL_MAX;
        Series[i].Max = -DBL_MAX;
        for (size_t r = 0; r < rows.size() && r < limit; ++r) {
            Series1D& frame = FrameSeries[r][i];
            frame.Values = std::move(rows[r]);
            SeriesValueRange(frame.Values, frame.Min, frame.Max);
            Series[i].Min = std::min(Series[i].Min, frame.Min);
            Series[i].Max = std::max(Series[i].Max, frame.Max);
        }
    };
    if (TSFromSeries) {
        size_t most = 0;
        for (size_t i = 0; i < count; ++i) {
            std::vector<std::vector<double>> rows = GetSeriesGrid(Data[i].Values, 'y', nullptr);
            most = std::max(most, rows.size());
            // The list grows to the series with the most rows. A shorter series keeps empty
            // entries in the later steps.
            if (FrameSeries.size() < rows.size())
                FrameSeries.resize(rows.size(), std::vector<Series1D>(count));
            fill(i, rows, rows.size());
        }
        AdjustTSCount(static_cast<long>(most));
    } else {
        // Here the number of steps is fixed beforehand: surplus rows are ignored and a negative
        // count is taken as none.
        FrameSeries.assign(static_cast<size_t>(std::max<int64_t>(TSCount, 0)), std::vector<Series1D>(count));
        for (size_t i = 0; i < count; ++i) {
            std::vector<std::vector<double>> rows = GetSeriesGrid(Data[i].Values, 'y', nullptr);
            fill(i, rows, FrameSeries.size());
        }
    }
    // This must come before the clamp, whose upper limit would be -1 for an empty list.
    if (FrameSeries.empty())
        return false;
    TSIndex = std::clamp<int64_t>(TSIndex, 0, static_cast<int64_t>(FrameSeries.size()) - 1);
    ShowStep(true);
    return true;
}

// Copies the step at TSIndex into Series, blended toward the next step when smoothing is on.
// TSIndex must lie within FrameSeries; both callers see to that. Only the first reading passes
// true and may choose the label series.
void CLO_LinePlot::ShowStep(bool chooseLabels)
{
    const size_t step = static_cast<size_t>(TSIndex);
    // The last step has no successor, so it is shown unblended.
    const bool smooth = Details.Animation.Smooth && TSIndex < TSCount - 1 && step + 1 < FrameSeries.size();
    if (smooth) {
        BlendFrom = FrameSeries[step];
        BlendTo = FrameSeries[step + 1];
    }
    Series.resize(Data.size());
    for (size_t i = 0; i < Series.size(); ++i) {
        Series1D& series = Series[i];
        series.Values = i < FrameSeries[step].size() ? FrameSeries[step][i].Values : PointValues();
        if (smooth && !series.Values.empty() && i < BlendFrom.size() && i < BlendTo.size()) {
            // The step's list is shared: the blend is a list of its own.
            std::vector<double> values = series.Values;
            const std::vector<double>& from = BlendFrom[i].Values;
            const std::vector<double>& to = BlendTo[i].Values;
            // Only points present in both steps are blended; the rest keep the value of the
            // current step.
            const size_t n = std::min({values.size(), from.size(), to.size()});
            for (size_t j = 0; j < n; ++j) {
                const float f = static_cast<float>(from[j]);
                const float t = static_cast<float>(to[j]);
                // With 10 in this step, 20 in the next and a blend of 0.25 the result is 12.5.
                values[j] = static_cast<double>(f * (1.0f - TSBlend) + t * TSBlend);
            }
            series.Values = std::move(values);
        }
        series.Name = GetSeriesName(Data[i].Name);
        const int count = static_cast<int>(series.Values.size());
        if (chooseLabels)
            series.Labels = Data[i].Labels.empty() ? TextList() : GetSeriesLabelList(Data[i].Labels, count);
        else
            series.Labels = GetSeriesLabelList(Data[i].Labels, count);
        if (chooseLabels && !series.Values.empty())
            TestLabelSeries(i);
    }
}

// Builds the whole layout from the chart file. The order matters: the reading sets the ranges and
// the longest length, the X positions are fitted to that length, and the grids, extremes and key
// frames are made from the result.
void CLO_LinePlot::Init()
{
    if (!Config)
        return;
    if (Initialized)
        Reset();
    ReadFromChartFile();
    // The series readings widen these ranges, so they are emptied first.
    ResetGlobalMinMax();
    MaxSeriesLength = 0;

    const CLO_LinePlot* lender = nullptr;
    if (Details.Animation.HasTimeSeries) {
        if (!ReadTimeSeries()) {
            Reset();
            return;
        }
    } else {
        // The links in record order identify the reading: another chart built on the same ones can
        // lend its lists.
        std::vector<std::string> links;
        for (const LinePlotData& record : Data)
            links.insert(links.end(), {record.Values, record.Labels});
        lender = dynamic_cast<const CLO_LinePlot*>(SeriesLender(links));
        // ReadStaticSeries indexes the lender by record, so a different number of series rules it
        // out.
        if (lender && lender->Series.size() != Data.size())
            lender = nullptr;
        if (lender)
            TakeReading(*lender);
        ReadStaticSeries(lender);
        KeepReading(std::move(links));
    }
    UpdateLegend(true, false);

    if (Format.AxisY.LabelFormat.empty()) {
        // The first series that yields a format decides for the axis; thousands grouping is the
        // fallback for values from 1000 up.
        for (const LinePlotData& record : Data) {
            Format.AxisY.LabelFormat = GetSeriesFormat(record.Values);
            if (!Format.AxisY.LabelFormat.empty())
                break;
        }
        if (Format.AxisY.LabelFormat.empty() && GlobalMax[1] >= 1000)
            Format.AxisY.LabelFormat = "#,##0";
    }

    FitXValues(static_cast<size_t>(std::max(MaxSeriesLength, 0)), lender);

    // FitXValues has made LabelSeries at least 0, so this test fails only when no such series
    // exists, as in a chart without data.
    const bool hasLabelSeries = LabelSeries < static_cast<int32_t>(Series.size());
    UpdateAxisGrid('x', Format.GridlineX, Format.AxisX.LabelFormat,
                   hasLabelSeries ? Series[static_cast<size_t>(LabelSeries)].Labels : TextList());
    Format.GridlineY.Type = 1;
    UpdateAxisGrid('y', Format.GridlineY, Format.AxisY.LabelFormat, {});

    DynamicReveal = Details.Animation.Style == "Dynamic Reveal";
    // The lender's extremes are reused only if the number of positions and the type of X grid
    // agree.
    if (lender && lender->WrapMinY.size() == XValues.size() &&
        lender->Format.GridlineX.Type == Format.GridlineX.Type) {
        WrapMinY = lender->WrapMinY;
        WrapMaxY = lender->WrapMaxY;
        WrapMinX = lender->WrapMinX;
        WrapMaxX = lender->WrapMaxX;
    } else {
        UpdateWrapMinMax();
    }
    GenerateKeyFrames(false);
    Initialized = true;
    EvalUpdate = false;
}

// Shows another time step; an index out of range changes nothing and returns false. The sign is
// tested first because the cast would turn a negative index into a huge one.
bool CLO_LinePlot::UpdateTimeSeriesIndex(long index, float blend)
{
    if (index < 0 || static_cast<size_t>(index) >= FrameSeries.size())
        return false;
    TSIndex = index;
    TSBlend = blend;
    ShowStep(false);
    UpdateLegend(true, false);
    return true;
}

// Settles the colours of each record. A colour of -1 is filled from the theme, while a line colour
// already set wins and passes to the legend and to unset markers and fills. Filled colours are
// stored, so a later theme takes hold only with recolor.
void CLO_LinePlot::UpdateLegend(bool names, bool recolor)
{
    const size_t n = Data.size();
    LegendColors = Blocks::GetColorStepsFromTheme(Details.ColorTheme, Details.ColorSmooth, static_cast<int>(n)).first;
    // Guarantees one entry per record even if the theme returns fewer colours.
    LegendColors.resize(n, 0);
    const FillOptions blank{0xFFFFFF, 1.0f};
    for (size_t i = 0; i < n; ++i) {
        LinePlotData& record = Data[i];
        const int theme = LegendColors[i];
        if (recolor) {
            record.Marker.Color = record.Line.Color = record.DR_Marker.Color = theme;
            record.Fill.resize(2, blank);
            record.Fill.front().Color = theme;
            continue;
        }
        if (record.Line.Color == -1)
            record.Line.Color = theme;
        else
            LegendColors[i] = record.Line.Color;
        if (record.Marker.Color == -1)
            record.Marker.Color = LegendColors[i];
        if (record.DR_Marker.Color == -1)
            record.DR_Marker.Color = LegendColors[i];
        if (record.Fill.empty()) {
            // Two fills are kept per record: the first takes the legend colour and the second
            // stays white.
            record.Fill.assign(2, blank);
            record.Fill.front().Color = LegendColors[i];
        } else if (record.Fill.front().Color == -1) {
            record.Fill.resize(2, blank);
            record.Fill.front().Color = LegendColors[i];
        }
    }
    if (names) {
        LegendLabels.resize(n);
        for (size_t i = 0; i < n; ++i)
            LegendLabels[i] = GetSeriesName(Data[i].Name);
        LegendChanged = true;
    }
}

namespace {

// Reads a list at a fractional index by linear mixing. For 10, 20, 40 the position 1.25 gives 20 *
// 0.75 + 40 * 0.25 = 25. Positions outside the list give its first or last value, and an empty
// list returns the position itself.
template <class List> double MixedValue(const List& values, double position)
{
    if (values.empty())
        return position;
    if (std::isnan(position))
        return position;
    if (position < 0)
        return values.front();
    const double whole = std::floor(position);
    const double f = position - whole;
    // Compared as doubles before the conversion to an index, so huge or infinite positions also
    // end at the last value.
    if (whole + 1 >= static_cast<double>(values.size()))
        return values.back();
    const size_t w = static_cast<size_t>(whole);
    // A whole position returns its value unmixed, since a NaN neighbour would spoil the sum even
    // at weight 0.
    if (f == 0)
        return values[w];
    return values[w] * (1.0 - f) + values[w + 1] * f;
}

} // namespace

// This and GetMixedStep share one template, so plain lists and step lists follow the same rules at
// their ends.
double CLO_LinePlot::GetMixedValue(const std::vector<double>& values, const double& position)
{
    return MixedValue(values, position);
}

double CLO_LinePlot::GetMixedStep(const StepList& values, const double& position)
{
    return MixedValue(values, position);
}
