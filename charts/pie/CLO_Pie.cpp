// The pie chart layout: reading the chart and its one series, slice
// fractions, time steps, legend colours with highlights and label fitting.
#include "charts/pie/CLO_Pie.h"

#include <algorithm>
#include <cmath>

#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "ui/context/ColorThemes.h"

CLO_Pie::CLO_Pie(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_Pie";
    ValueCap = 100;
    // A pie can be revealed slice by slice without time values.
    Animatable = true;
}

CLO_Pie::~CLO_Pie() = default;

// Init runs this before a repeated read, so that no series, step or blend end of the earlier read
// survives. The members of this class go first, then the base clears its own.
void CLO_Pie::Reset()
{
    DebugTrace("Got to CLO_Pie::Reset for Pane " + std::to_string(PaneID));
    Series = Series1D();
    Data = PieChartData();
    Format = PieChartFormat();
    FrameSeries.clear();
    BlendFrom = Series1D();
    BlendTo = Series1D();
    CLO_Base::Reset();
}

std::vector<float> CLO_Pie::SliceFractions(const std::vector<double>& values)
{
    // NaN values are left out of the total, so {1, NaN, 3} is divided by 4. A total of 0, as from
    // 5 and -5, gives zeros instead of a division by zero, with one entry per value either way.
    double sum = 0.0;
    for (double value : values)
        if (!std::isnan(value))
            sum += value;
    if (sum == 0.0)
        return std::vector<float>(values.size(), 0.0f);
    return GetSeriesPerc(values, sum);
}

int CLO_Pie::HighlightedSlice(float position, int count)
{
    // Negative positions and NaN both fail this comparison and give -1, which UpdateLegend takes
    // as no slice.
    if (count < 1 || !(position >= 0.0f))
        return -1;
    // The position runs from 0 at the first slice to 1 at the last: with 5 slices, 0.3 gives
    // round(1.2) = 1. Larger positions end at the last slice, so 2 gives 4.
    const double k = std::round(static_cast<double>(count - 1) * static_cast<double>(position));
    return static_cast<int>(std::min(k, static_cast<double>(count - 1)));
}

// The values must be in place before this call, since the label count and the fractions come from
// them. With a lent series its labels are taken over instead of being read.
void CLO_Pie::FillTexts(Series1D& series, const Series1D* lent)
{
    series.Name = GetSeriesName(Data.Name);
    const int count = static_cast<int>(series.Values.size());
    series.Labels = lent ? lent->Labels : GetSeriesLabelList(Data.Labels, count);
    series.Perc = SliceFractions(series.Values);
}

void CLO_Pie::ShowStep(size_t index)
{
    // Blending needs a following step, so the last step is shown as it is. The index must lie
    // within FrameSeries; both callers see to that.
    const bool smooth = Details.Animation.Smooth && static_cast<int64_t>(index) < TSCount - 1 &&
                        index + 1 < FrameSeries.size();
    if (smooth) {
        BlendFrom = FrameSeries[index];
        BlendTo = FrameSeries[index + 1];
    }
    Series = FrameSeries[index];
    if (smooth && !Series.Values.empty() && !BlendFrom.Values.empty()) {
        // The step's list is shared: the blend is a list of its own.
        std::vector<double> values = Series.Values;
        // Only positions present in the step and in both blend ends are mixed; the rest keep the
        // step's own value. From 10 to 20 at a blend of 0.25 gives 12.5.
        const size_t n = std::min({values.size(), BlendFrom.Values.size(), BlendTo.Values.size()});
        const float t = TSBlend;
        for (size_t i = 0; i < n; ++i) {
            const float to = static_cast<float>(BlendTo.Values[i]);
            const float from = static_cast<float>(BlendFrom.Values[i]);
            values[i] = static_cast<double>(to * t + from * (1.0f - t));
        }
        Series.Values = std::move(values);
    }
    // This comes after the blend, so that the fractions and slice angles follow the blended
    // values.
    FillTexts(Series);
}

void CLO_Pie::Init()
{
    DebugTrace("CLO_Pie::InitChart    Loading: " + SheetName + ", Path: " + ChartFile);
    if (!Config)
        return;
    if (Initialized)
        Reset();
    std::vector<PieChartData> records;
    NoteChartFileRead(
        Blocks::SheetChart().ReadChartFile<PieChartData, PieChartFormat>(ChartFile, Details, records, Format));
    // Gaps given in the file are kept, and missing ones are filled with 0.1 up to three entries.
    Details.Gaps.resize(3, 0.1f);
    // Only the first record is used, as a pie shows a single series.
    if (!records.empty())
        Data = std::move(records.front());
    // An empty title falls back to the series name. WriteToChartFile copies the other way, from
    // the title to the name.
    if (Details.Title.empty() && !Data.Name.empty())
        Details.Title = Data.Name;
    TitleText = GetSeriesName(Details.Title);
    ResetGlobalMinMax();
    MaxSeriesLength = 0;

    if (Details.Animation.HasTimeSeries) {
        GetTSFromDetails();
        std::vector<std::vector<double>> rows = GetSeriesGrid(Data.Values, 'x', nullptr);
        AdjustTSCount(static_cast<long>(rows.size()));
        // Steps beyond the range's rows stay empty, also on a repeated read.
        FrameSeries.assign(static_cast<size_t>(std::max<int64_t>(TSCount, 0)), Series1D());
        // Each row is one time step. Rows beyond the step count are dropped.
        for (size_t i = 0; i < rows.size() && i < FrameSeries.size(); ++i)
            FrameSeries[i].Values = std::move(rows[i]);
        if (FrameSeries.empty()) {
            Reset();
            return;
        }
        // An index kept from before may lie past the new end. The empty case has to be handled
        // first, because std::clamp is undefined when the upper bound is below the lower.
        TSIndex = std::clamp<int64_t>(TSIndex, 0, static_cast<int64_t>(FrameSeries.size()) - 1);
        ShowStep(static_cast<size_t>(TSIndex));
        FillTexts(FrameSeries.front());
    } else {
        std::vector<std::string> links{Data.Values, Data.Labels};
        // If the lender is missing or is not a pie, the cast gives null and the values are read
        // here. The links are moved into KeepReading last, since the lookup still needs them.
        const auto* lender = dynamic_cast<const CLO_Pie*>(SeriesLender(links));
        if (lender)
            TakeReading(*lender);
        Series.Values = lender ? lender->Series.Values : PointValues(GetSeriesValues(Data.Values, 'x', nullptr));
        FillTexts(Series, lender ? &lender->Series : nullptr);
        KeepReading(std::move(links));
    }
    // The legend takes its names and colour count from Series, so it has to follow FillTexts.
    UpdateLegend(true, true);
    Overlay = OverlayText = true;
    Initialized = true;
    EvalUpdate = false;
}

bool CLO_Pie::UpdateTimeSeriesIndex(long index, float blend)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one. A
    // refused index leaves the step and the blend unchanged.
    if (index < 0 || static_cast<size_t>(index) >= FrameSeries.size())
        return false;
    TSIndex = index;
    // ShowStep reads TSBlend, so it must be set first.
    TSBlend = blend;
    ShowStep(static_cast<size_t>(index));
    // Only the names are renewed; the colours stay as last computed.
    UpdateLegend(true, false);
    return true;
}

void CLO_Pie::UpdateLegend(bool names, bool recolor)
{
    if (names) {
        LegendLabels = Series.Labels.Strings();
        LegendChanged = true;
    }
    if (!recolor)
        return;
    const int n = static_cast<int>(Series.Perc.size());
    LegendColors = Blocks::GetColorStepsFromTheme(Details.ColorTheme, Details.ColorSmooth, n).first;
    // Any colours the theme does not supply become 0, so each slice has an entry that a highlight
    // can overwrite.
    LegendColors.resize(static_cast<size_t>(n), 0);
    if (n < 1)
        return;
    const ChartBase& d = Details;
    // Later highlights win when two fall on the same slice: with 5 slices, positions 0.5 and 0.55
    // both give 2, and the second colour stays.
    for (size_t i = 0; i < d.ColorHighlights.size(); ++i) {
        // Highlights without a mode or a position are not in use.
        if (i >= d.UseHighlights.size() || i >= d.HighlightSlices.size() || d.UseHighlights[i] != 1 ||
            d.ColorHighlights[i] < 0)
            continue;
        const int k = HighlightedSlice(d.HighlightSlices[i], n);
        if (k >= 0)
            LegendColors[static_cast<size_t>(k)] = d.ColorHighlights[i];
    }
}

void CLO_Pie::AutoFit(bool withGap)
{
    if (!Initialized)
        return;
    // Sizes shrink as slices are added, in straight lines between fixed values at both ends. Eight
    // slices give a primary size of about 22.05, a secondary of about 20.96 and a gap of 3.65. The
    // gap line meets its neighbours exactly: 5.0 at 4 slices and 2.3 at 12.
    const float n = static_cast<float>(MaxSeriesLength);
    float primary = 13.7f, secondary = 11.8f, gap = 2.3f;
    if (n <= 3.0f) {
        primary = 25.0f;
        secondary = 21.0f;
        gap = 5.0f;
    } else if (n <= 16.0f) {
        primary = -1.0619469f * n + 30.548672f;
        secondary = -1.3043479f * n + 31.391304f;
        gap = n <= 12.0f ? -0.3375f * n + 6.35f : 2.3f;
    }
    Format.PrimaryFont.Size = primary;
    Format.SecondaryFont.Size = secondary;
    // Without this flag the user's gap is left alone and only the font sizes change.
    if (withGap) {
        Details.Gaps.resize(3, 0.1f);
        Details.Gaps[0] = gap;
    }
    SaveChart(true);
}

bool CLO_Pie::WriteToChartFile()
{
    // The name follows the title, so the record and the chart details are written with the same
    // text.
    if (Data.Name != Details.Title)
        Data.Name = Details.Title;
    return Blocks::SheetChart().WriteChartFile<PieChartData, PieChartFormat>(ChartFile, Details, {Data}, Format);
}

void CLO_Pie::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    // Using |= instead of || matters, because || would skip the remaining fields after the first
    // change. The title is included since it can hold a sheet reference too.
    bool changed = ApplyRenameSheetRef(Data.Name, oldName, newName);
    changed |= ApplyRenameSheetRef(Data.Values, oldName, newName);
    changed |= ApplyRenameSheetRef(Data.Labels, oldName, newName);
    changed |= ApplyRenameSheetRef(Details.Title, oldName, newName);
    changed |= ApplyRenameSheetRef(Details.Animation.TimeValues, oldName, newName);
    // The chart is saved only if at least one reference changed.
    if (changed)
        SaveChart(true);
}

void CLO_Pie::DeleteSheetRefs(const std::string& name)
{
    // The same five fields as in RenameSheetRefs are handled, so a new field with a sheet
    // reference has to be added in both.
    bool changed = ApplyDeleteSheetRef(Data.Name, name);
    changed |= ApplyDeleteSheetRef(Data.Values, name);
    changed |= ApplyDeleteSheetRef(Data.Labels, name);
    changed |= ApplyDeleteSheetRef(Details.Title, name);
    changed |= ApplyDeleteSheetRef(Details.Animation.TimeValues, name);
    if (changed)
        SaveChart(true);
}
