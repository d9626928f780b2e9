// The bar chart layout: reading the chart and its linked values, stacks,
// fitting, legend and the bar-race order with its key frames.
#include "charts/bar/CLO_Bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "charts/base/SeriesSheetRefs.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "data/records/ChartScales.h"
#include "ui/context/ColorThemes.h"

namespace {

// A record without colours counts as one without a colour of its own.
int FirstColor(const BarChartData& record) { return record.Colors.empty() ? -1 : record.Colors.front(); }

} // namespace

CLO_Bar::CLO_Bar(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_Bar";
    ValueCap = 1000;
    // Blending two key frames goes through BlendBars, which sets their two orders side by side
    // with weights instead of averaging the ranks.
    KF_BarOrder.BlendFunc = &CLO_Bar::BlendBars;
}

CLO_Bar::~CLO_Bar() = default;

void CLO_Bar::Reset()
{
    DebugTrace("Got to CLO_Bar::Reset for Pane " + std::to_string(PaneID));
    Series.clear();
    Data.clear();
    FrameSeries.clear();
    BlendFrom.clear();
    BlendTo.clear();
    Format = BarChartFormat();
    // The ranges start inverted (minimum at DBL_MAX, maximum at -DBL_MAX), so the first number met
    // replaces both ends.
    ShownMin = ValueMin = StackMin = DBL_MAX;
    ShownMax = ValueMax = StackMax = -DBL_MAX;
    CategoryLabels.clear();
    DisplayData = BarDisplayData();
    LastPositive.clear();
    LastNegative.clear();
    FirstPositive.clear();
    FirstNegative.clear();
    KF_BarOrder.Clear();
    CLO_Base::Reset();
}

void CLO_Bar::ReadFromChartFile()
{
    NoteChartFileRead(
        Blocks::SheetChart().ReadChartFile<BarChartData, BarChartFormat>(ChartFile, Details, Data, Format));
    // The gaps end up as exactly two entries: missing ones are filled with 0.1 and extra ones are
    // cut off.
    Details.Gaps.resize(2, 0.1f);
    TitleText = GetSeriesName(Details.Title);
    DEPRC_AxisBounds(Details, nullptr, &Format.GridlineY, nullptr);
}

bool CLO_Bar::WriteToChartFile()
{
    return Blocks::SheetChart().WriteChartFile<BarChartData, BarChartFormat>(ChartFile, Details, Data, Format);
}

void CLO_Bar::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    if (RenameSeriesSheetRefs(Data, Details.Animation.TimeValues, oldName, newName))
        SaveChart(true);
}

void CLO_Bar::DeleteSheetRefs(const std::string& name)
{
    if (DeleteSeriesSheetRefs(Data, Details.Animation.TimeValues, name))
        SaveChart(true);
}

// Needs the series' Values in place, because the label count and the shares are taken from them,
// and j must be valid in both Series and Data.
void CLO_Bar::FillSeriesTexts(size_t j)
{
    Series1D& series = Series[j];
    series.Name = GetSeriesName(Data[j].Name);
    series.Labels = GetSeriesLabels(Data[j].Labels, static_cast<int>(series.Values.size()));
    series.Perc = GetSeriesPerc(series.Values, GlobalMax[1]);
}

void CLO_Bar::ChooseCategoryLabels()
{
    CategoryLabels.clear();
    // A negative index means that no series has labels, and CategoryLabels then stays empty.
    const int named = CategoryLabelSeries(Series, [](const Series1D& series) -> const PointLabelList& { return series.Labels; });
    if (named >= 0)
        CategoryLabels = Series[static_cast<size_t>(named)].Labels;
}

// Copies one step out of FrameSeries into Series and, when smooth, mixes it with the next by
// TSBlend, so TSBlend must be set before the call. The index must lie inside FrameSeries; both
// callers check or clamp it. With widenShown the range grows from what it held, so a caller
// wanting the range of this step alone resets it first.
void CLO_Bar::ShowStep(long index, bool widenShown)
{
    const size_t step = static_cast<size_t>(index);
    // The last step has no successor to blend towards, so it is shown as it stands.
    const bool smooth = Details.Animation.Smooth && index < TSCount - 1 && step + 1 < FrameSeries.size();
    if (smooth) {
        BlendFrom = FrameSeries[step];
        BlendTo = FrameSeries[step + 1];
    }
    Series = FrameSeries[step];
    // Keeps Series parallel to Data, since FillSeriesTexts reads both with the same index.
    Series.resize(Data.size());
    for (size_t j = 0; j < Series.size(); ++j) {
        if (smooth && j < BlendFrom.size() && j < BlendTo.size()) {
            // The step's list is shared: the blend is a list of its own.
            std::vector<double> values = Series[j].Values;
            const std::vector<double>& from = BlendFrom[j].Values;
            const std::vector<double>& to = BlendTo[j].Values;
            // Two steps may hold lists of different lengths. Just the common part is blended, and
            // entries past it keep this step's own value.
            const size_t n = std::min({values.size(), from.size(), to.size()});
            for (size_t k = 0; k < n; ++k) {
                const float f = static_cast<float>(from[k]);
                const float t = static_cast<float>(to[k]);
                // With 10 in this step, 20 in the next and TSBlend 0.25, the value shown is 10 *
                // 0.75 + 20 * 0.25 = 12.5. A NaN on either side gives NaN, so a value missing in
                // one of the steps is missing during the whole blend.
                values[k] = static_cast<double>(f * (1.0f - TSBlend) + t * TSBlend);
                if (widenShown && !std::isnan(values[k])) {
                    ShownMin = std::min(ShownMin, values[k]);
                    ShownMax = std::max(ShownMax, values[k]);
                }
            }
            Series[j].Values = std::move(values);
        } else if (widenShown) {
            for (double value : Series[j].Values) {
                if (std::isnan(value))
                    continue;
                ShownMin = std::min(ShownMin, value);
                ShownMax = std::max(ShownMax, value);
            }
        }
        FillSeriesTexts(j);
    }
}

void CLO_Bar::UpdateAxes()
{
    ChooseCategoryLabels();

    // Copied before UpdateStacked, which for stacked bars overwrites GlobalMax[1] and GlobalMin[1]
    // with the extremes of the category sums.
    ValueMax = GlobalMax[1];
    ValueMin = GlobalMin[1];
    UpdateStacked();
    GenerateKeyFrames(false);

    // A format already set is kept. Otherwise the first record whose values carry one decides, in
    // record order.
    if (Format.AxisY.LabelFormat.empty()) {
        for (const BarChartData& record : Data) {
            Format.AxisY.LabelFormat = GetSeriesFormat(record.Values);
            if (!Format.AxisY.LabelFormat.empty())
                break;
        }
        // The fallback looks at the largest value: 999 leaves the format empty, 1000 gives
        // thousands separators.
        if (Format.AxisY.LabelFormat.empty() && GlobalMax[1] >= 1000)
            Format.AxisY.LabelFormat = "#,##0";
    }
    GridOptions grid;
    grid.Type = 0;
    grid.MajorLine = {0xD5D5D5, 1.0f, 1.0f};
    // One division for each category, counted by the longest series.
    grid.Divisions = static_cast<float>(MaxSeriesLength);
    grid.GridBase = 'D';
    UpdateAxisGrid('x', grid, Format.AxisX.LabelFormat, CategoryLabels);
    Format.GridlineY.Type = 1;
    UpdateAxisGrid('y', Format.GridlineY, Format.AxisY.LabelFormat, {});
    if (Format.AutoFit)
        AutoAdjust();
}

void CLO_Bar::Init()
{
    DebugTrace("CLO_Bar::InitChart    Loading: " + SheetName + ", Path: " + ChartFile);
    if (!Config)
        return;
    // A repeated Init starts from an emptied layout, so no steps, labels or key frames of the
    // previous reading survive into this one.
    if (Initialized)
        Reset();
    ReadFromChartFile();
    // Cleared before the links are read, because the value extent is gathered along with the
    // values.
    ResetGlobalMinMax();
    MaxSeriesLength = 0;
    CategoryLabels.clear();

    if (!Details.Animation.HasTimeSeries) {
        std::vector<std::string> links;
        for (const BarChartData& record : Data)
            links.insert(links.end(), {record.Values, record.Labels});
        // The cast gives null both when there is no lender and when the lender is a layout of
        // another type; either way the values are read from the links.
        const auto* lender = dynamic_cast<const CLO_Bar*>(SeriesLender(links));
        // Values and labels are borrowed by series index, so a lender with a different number of
        // series is turned down.
        if (lender && lender->Series.size() != Data.size())
            lender = nullptr;
        if (lender)
            TakeReading(*lender);
        Series.assign(Data.size(), Series1D());
        for (size_t j = 0; j < Data.size(); ++j) {
            Series1D& series = Series[j];
            series.Values =
                lender ? lender->Series[j].Values : PointValues(GetSeriesValues(Data[j].Values, 'y', nullptr));
            series.Name = GetSeriesName(Data[j].Name);
            const int count = static_cast<int>(series.Values.size());
            series.Labels = lender ? lender->Series[j].Labels : PointLabelList(GetSeriesLabels(Data[j].Labels, count));
        }
        KeepReading(std::move(links));
        // A separate pass, because the shares are measured against GlobalMax[1], which is complete
        // after the last series has been read.
        for (Series1D& series : Series)
            series.Perc = GetSeriesPerc(series.Values, GlobalMax[1]);
        ShownMin = GlobalMin[1];
        ShownMax = GlobalMax[1];
    } else {
        GetTSFromDetails();
        // The linked grids decide the number of steps here: row r of a record's grid is its list
        // of values at step r. FrameSeries grows to the longest grid, so records with 3 and 5 rows
        // give 5 steps, and the first record has no values in the last two.
        if (TSFromSeries) {
            size_t rows = 0;
            for (size_t v = 0; v < Data.size(); ++v) {
                std::vector<std::vector<double>> grid = GetSeriesGrid(Data[v].Values, 'y', nullptr);
                rows = std::max(rows, grid.size());
                if (FrameSeries.size() < grid.size())
                    FrameSeries.resize(grid.size(), std::vector<Series1D>(Data.size()));
                for (size_t r = 0; r < grid.size(); ++r)
                    FrameSeries[r][v].Values = std::move(grid[r]);
            }
            AdjustTSCount(static_cast<long>(rows));
        } else {
            // The number of steps is fixed by TSCount here. Rows beyond it are dropped, and a
            // negative count is taken as 0.
            FrameSeries.resize(static_cast<size_t>(std::max<int64_t>(TSCount, 0)), std::vector<Series1D>(Data.size()));
            for (size_t v = 0; v < Data.size(); ++v) {
                std::vector<std::vector<double>> grid = GetSeriesGrid(Data[v].Values, 'y', nullptr);
                for (size_t r = 0; r < grid.size() && r < FrameSeries.size(); ++r)
                    FrameSeries[r][v].Values = std::move(grid[r]);
            }
        }
        // Without a step there is nothing to show: the layout is emptied and Init leaves before
        // the axes and legend are built. The clamp below also relies on this, as its upper bound
        // would be -1 for an empty list.
        if (FrameSeries.empty()) {
            Reset();
            return;
        }
        TSIndex = std::clamp<int64_t>(TSIndex, 0, static_cast<int64_t>(FrameSeries.size()) - 1);
        ShowStep(static_cast<long>(TSIndex), true);
    }
    UpdateAxes();

    if (!Data.empty())
        Data.front().Colors.resize(4, -1);
    // The first record decides for the whole chart: if it has no colour of its own, all records
    // are recoloured from the theme.
    UpdateLegend(true, !Data.empty() && FirstColor(Data.front()) == -1);
    Overlay = OverlayText = true;
    Initialized = true;
    EvalUpdate = false;
}

// Moves the display to another step without rebuilding the axes or the key frames. A rejected
// index leaves the layout untouched, since the test comes before the first assignment.
bool CLO_Bar::UpdateTimeSeriesIndex(long index, float blend)
{
    if (TSCount <= 0 || index < 0 || static_cast<size_t>(index) >= FrameSeries.size())
        return false;
    TSIndex = index;
    TSBlend = blend;
    // The shown range starts over, so it covers this step's values and not those of steps shown
    // before.
    ShownMin = DBL_MAX;
    ShownMax = -DBL_MAX;
    ShowStep(index, true);
    ChooseCategoryLabels();
    UpdateLegend(true, false);
    ValueMax = GlobalMax[1];
    ValueMin = GlobalMin[1];
    // Comes after ShowStep, because the stack ends and the bar order are worked out from the
    // series now displayed.
    UpdateStacked();
    return true;
}

// Brings legend and records to the same colours. With recolor the theme wins; without it a
// record's own first colour goes into the legend, and a record lacking one takes the theme's.
void CLO_Bar::UpdateLegend(bool names, bool recolor)
{
    if (names) {
        LegendLabels.clear();
        for (const BarChartData& record : Data)
            LegendLabels.push_back(GetSeriesName(record.Name));
        LegendChanged = true;
    }
    // Remembered before the list is replaced, to tell below whether the number of series has
    // changed since the legend was last coloured.
    const size_t heldBefore = LegendColors.size();
    const int count = static_cast<int>(Data.size());
    LegendColors = Blocks::GetColorStepsFromTheme(Details.ColorTheme, Details.ColorSmooth, count).first;
    // Makes the list as long as Data whatever the theme returned, since the loop indexes it by
    // record.
    LegendColors.resize(Data.size(), 0);
    for (size_t i = 0; i < Data.size(); ++i) {
        BarChartData& record = Data[i];
        if (recolor) {
            record.Colors.assign(4, LegendColors[i]);
            if (heldBefore != Data.size())
                record.ColorMode = 1;
        } else if (FirstColor(record) == -1) {
            record.Colors.assign(4, LegendColors[i]);
        } else {
            LegendColors[i] = record.Colors.front();
        }
    }
}

// Finds, for each category, the net sum and the outermost series on either side of zero. Series
// values 5, -2 and 3 give the sum 6, first positive 0, last positive 2, and 1 as both first and
// last negative. A zero belongs to neither side, and -1 marks a side without bars.
void CLO_Bar::UpdateStacked()
{
    const size_t n = static_cast<size_t>(std::max(MaxSeriesLength, 0));
    std::vector<double> sums(n, 0.0);
    LastPositive.assign(n, -1);
    LastNegative.assign(n, -1);
    FirstPositive.assign(n, -1);
    FirstNegative.assign(n, -1);
    for (size_t i = 0; i < Series.size(); ++i) {
        const std::vector<double>& values = Series[i].Values;
        for (size_t j = 0; j < values.size() && j < n; ++j) {
            const double value = values[j];
            if (std::isnan(value))
                continue;
            sums[j] += value;
            if (value > 0) {
                LastPositive[j] = static_cast<int32_t>(i);
                if (FirstPositive[j] == -1)
                    FirstPositive[j] = static_cast<int32_t>(i);
            } else if (value < 0) {
                LastNegative[j] = static_cast<int32_t>(i);
                if (FirstNegative[j] == -1)
                    FirstNegative[j] = static_cast<int32_t>(i);
            }
        }
    }
    StackMax = -DBL_MAX;
    StackMin = DBL_MAX;
    if (n > 0) {
        StackMax = *std::max_element(sums.begin(), sums.end());
        StackMin = *std::min_element(sums.begin(), sums.end());
    }
    if (Format.StackedBar) {
        GlobalMax[1] = StackMax;
        GlobalMin[1] = StackMin;
    }
    DisplayData = BarDisplayData();
    // The order of a still display is one list at full weight, the same shape that BlendBars
    // produces for a race frame.
    DisplayData.Data = {GetBarOrderMap(Series, static_cast<int>(n))};
    DisplayData.Weight = {1.0};
}

void CLO_Bar::AutoAdjust()
{
    BarAutoFit(Data.size(), static_cast<int>(MaxSeriesLength), Format.BarSize, Details.Gaps);
    SaveChart(false);
}

// Sorts the categories by sum and then turns the sorted list into ranks. Sums of 30, no data and
// 10 sort to the indexes 2, 0, 1 and return the ranks 1, -1, 0.
std::vector<int32_t> CLO_Bar::GetBarOrderMap(const std::vector<Series1D>& series, int count)
{
    const size_t n = static_cast<size_t>(std::max(count, 0));
    std::vector<double> sums(n, 0.0);
    std::vector<char> hasData(n, 0);
    for (const Series1D& one : series)
        for (size_t i = 0; i < one.Values.size() && i < n; ++i)
            if (!std::isnan(one.Values[i])) {
                sums[i] += one.Values[i];
                // Tells a category whose values add up to 0 from one without values, which the sum
                // alone cannot do.
                hasData[i] = 1;
            }
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // A total order: categories with data by ascending sum, then those
    // without; equal keys by index. A NaN sum (infinities of both signs)
    // ranks after the numbers.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        // The comparison must stay a strict weak ordering, or std::sort has undefined behaviour.
        // That is why NaN sums are sorted out before the less-than test.
        if (hasData[a] != hasData[b])
            return hasData[a] > hasData[b];
        if (hasData[a]) {
            const bool nanA = std::isnan(sums[a]), nanB = std::isnan(sums[b]);
            if (nanA != nanB)
                return nanB;
            if (!nanA && sums[a] != sums[b])
                return sums[a] < sums[b];
        }
        return a < b;
    });
    // Inverts the list: order[p] is the category at rank p, while result is indexed by category
    // and holds the rank.
    std::vector<int32_t> result(n, -1);
    for (size_t p = 0; p < n; ++p)
        if (hasData[order[p]])
            result[order[p]] = static_cast<int32_t>(p);
    return result;
}

// The values 5, 2, 5 give the indexes 1, 0, 2. The list must hold no NaN, because less-than would
// then no longer be a valid ordering for the sort.
std::vector<int32_t> CLO_Bar::SortIndexes(const std::vector<double>& values)
{
    std::vector<int32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return values[a] < values[b]; });
    return order;
}

// At w = 0.3 the result holds the order of a with weight 0.7 and that of b with 0.3. If one side
// has no order, the other counts in full.
void CLO_Bar::BlendBars(const BarDisplayData& a, const BarDisplayData& b, float w, BarDisplayData& out)
{
    out.Data.clear();
    if (a.Data.empty()) {
        if (b.Data.empty())
            return;
        out.Data = {b.Data.front()};
        out.Weight = {1.0};
        return;
    }
    if (!b.Data.empty()) {
        out.Data = {a.Data.front(), b.Data.front()};
        out.Weight = {static_cast<double>(1.0f - w), static_cast<double>(w)};
    } else {
        out.Data = {a.Data.front()};
        out.Weight = {1.0};
    }
}

void CLO_Bar::GenerateKeyFrames(bool force)
{
    // Every step up to TSCount needs its values, as the loop below reads FrameSeries at each of
    // them.
    if (!Details.Animation.HasTimeSeries || TSCount <= 0 || FrameSeries.size() < static_cast<size_t>(TSCount))
        return;
    if (!force && KeyFramesFromDisk())
        return;
    const double seconds =
        Details.Animation.FPS ? static_cast<double>(Details.Animation.Frames) / static_cast<double>(Details.Animation.FPS)
                              : 0.0;
    // Turns the reorder time into a share of the whole animation: a ReorderSpeed of 0.5 with 300
    // frames at 30 FPS is 0.5 / 10 = 0.05.
    ReorderSpan = seconds > 0 ? Format.ReorderSpeed / seconds : 0.0;
    if (!std::isfinite(ReorderSpan) || ReorderSpan < 0)
        ReorderSpan = 0.0;
    KF_BarOrder.Clear();
    // Frames are made from the last step back; every time is new, so they
    // are gathered and stored in one go.
    std::vector<double> times;
    std::vector<BarDisplayData> frames;
    BarDisplayData prev;
    double last = -1.0;
    const double count = static_cast<double>(TSCount);
    // Four steps with the orders A, A, B, B and a span of 0.1 give, once reversed, A at 0.25, A at
    // 0.5, B at 0.6 and B at 1. The change from A to B is thus confined to the stretch from 0.5 to
    // 0.6.
    for (int64_t i = TSCount - 1; i >= 0; --i) {
        BarDisplayData cur;
        cur.Data.push_back(GetBarOrderMap(FrameSeries[static_cast<size_t>(i)], MaxSeriesLength));
        cur.Weight = {1.0};
        cur.Fixed = true;
        // A step with the same order as the one after it needs no frame of its own. The first step
        // is the exception, so that the frames reach back to the earliest time.
        if (cur.Data == prev.Data && prev.Weight == std::vector<double>{1.0}) {
            if (i > 0)
                continue;
            times.push_back(1.0 / count);
            frames.push_back(std::move(cur));
            break;
        }
        const double t = static_cast<double>(i + 1) / count;
        // Adds a frame where the later order is already reached. If the next stored frame is no
        // further away than the span, that frame itself ends the change.
        if (i > 0 && last > t + ReorderSpan) {
            times.push_back(t + ReorderSpan);
            frames.push_back(prev);
            frames.back().Fixed = false;
        }
        times.push_back(t);
        frames.push_back(cur);
        prev = std::move(cur);
        last = t;
    }
    std::reverse(times.begin(), times.end());
    std::reverse(frames.begin(), frames.end());
    KF_BarOrder.AddFrames(times, frames);
    KeyFramesToDisk();
}

// Takes the frames from Format, which ReadFromChartFile filled, and opens no file itself. The
// manager is cleared even when the result is false.
bool CLO_Bar::KeyFramesFromDisk()
{
    KF_BarOrder.Clear();
    if (Format.KF_TimeBarOrder.empty() || Format.KF_DataBarOrder.empty())
        return false;
    KF_BarOrder.AddFrames(Format.KF_TimeBarOrder, Format.KF_DataBarOrder);
    return true;
}

void CLO_Bar::KeyFramesToDisk()
{
    // An empty manager leaves the lists held in Format as they are.
    if (KF_BarOrder.FrameCount == 0)
        return;
    // Just fills Format; the frames reach the chart file when WriteToChartFile next writes it.
    Format.KF_TimeBarOrder = KF_BarOrder.FrameTimes;
    Format.KF_DataBarOrder = KF_BarOrder.FrameData;
}
