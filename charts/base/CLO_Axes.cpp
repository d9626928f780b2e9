// Axis ranges of a chart layout: the value range read per axis, the ticks of
// the category, value and date scales, their labels, and the share and date
// helpers the drawers use.
#include "charts/base/CLO_Base.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/basics/MathLib.h"
#include "data/looks/ChartValueText.h"
#include "data/records/ChartScales.h"
#include "core/basics/StringLib.h"
#include "ui/draw/UILibText.h"

namespace {

// Turns 'x', 'y' and 'z' into 0, 1 and 2, the index shared by the range, tick and label arrays.
// Other characters give -1, which callers must test before indexing.
int AxisIndex(char axis)
{
    const int index = axis - 'x';
    return index >= 0 && index <= 2 ? index : -1;
}

} // namespace

// The range starts inverted, so the first value read becomes both minimum and maximum.
// UpdateAxisGrid recognises an axis without values by its minimum still being above its maximum.
void CLO_Base::ResetGlobalMinMax()
{
    GlobalMin.fill(DBL_MAX);
    GlobalMax.fill(-DBL_MAX);
}

void CLO_Base::UpdateGlobalMinMax(double value, char axis) { UpdateGlobalMinMax(value, value, axis); }

// Each end is tested for NaN by itself, so a missing low does not discard a good high.
void CLO_Base::UpdateGlobalMinMax(double low, double high, char axis)
{
    const int index = AxisIndex(axis);
    if (index < 0)
        return;
    if (!std::isnan(low))
        GlobalMin[index] = std::min(GlobalMin[index], low);
    if (!std::isnan(high))
        GlobalMax[index] = std::max(GlobalMax[index], high);
}

// When the format cannot be applied, the label falls back to the plain number text, so a tick is
// not left without one.
std::string CLO_Base::TickLabel(double value, const std::string& labelFormat)
{
    const std::string text = SLib::STR_FromNum(value);
    std::string out;
    if (NumFormat.ApplyFormat(text, labelFormat.empty() ? std::string("General") : labelFormat, out))
        return out;
    return text;
}

// Picks the sample by measured text width, not by character count; of equally wide labels the
// first wins.
void CLO_Base::UpdateLabelSample(int axisIndex)
{
    float widest = 0.0f;
    for (const std::string& label : TickLabels[axisIndex]) {
        const float width = UILib::UIGetTextWidth(label, 0);
        if (width > widest) {
            widest = width;
            LabelSamples[axisIndex] = label;
        }
    }
}

void CLO_Base::DateAxisTicks(GridOptions& grid, double lo, double hi, int divisions, std::vector<double>& majors,
                             std::vector<double>& minors)
{
    ::DateAxisTicks(grid, lo, hi, divisions, majors, minors, MaxAxisTicks);
}

// Turns the range gathered by UpdateGlobalMinMax into bounds, ticks and labels, so the values must
// have been read first. Results go two ways: bounds, units and type into the caller's grid, ticks
// and labels into this layout's arrays.
void CLO_Base::UpdateAxisGrid(char axis, GridOptions& grid, const std::string& labelFormat,
                              const TextList& categoryLabels)
{
    const int index = AxisIndex(axis);
    if (index < 0)
        return;
    // An axis that read nothing shows a single tick at 0.
    const bool empty = GlobalMin[index] > GlobalMax[index];
    const double dataLo = empty ? 0.0 : GlobalMin[index];
    const double dataHi = empty ? 0.0 : GlobalMax[index];
    double lo = dataLo, hi = dataHi;
    const double n = MaxSeriesLength;
    // This widening feeds the division count below: data from 20 to 80 is counted as 0 to 80. The
    // value and date branches start again from dataLo and dataHi.
    if (grid.PreferZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    const bool category = grid.Type == -1 || grid.Type == 0;
    // A category axis is measured in slots, not data values: a longest series of 5 gives bounds 0
    // to 5. Type -1 is settled as 0 here, and fixed bounds are overwritten.
    if (category) {
        grid.MinBound = lo = 0.0;
        grid.MaxBound = hi = n;
        grid.Type = 0;
    } else {
        if (!grid.AutoMin)
            lo = grid.MinBound;
        if (!grid.AutoMax)
            hi = grid.MaxBound;
    }

    const int d = AxisDivisions(lo, hi, grid.Divisions);
    // A negative count means none was set. The computed one is stored, so the next call passes it
    // to AxisDivisions in place of the negative value.
    if (grid.Divisions < 0)
        grid.Divisions = static_cast<float>(d);

    std::vector<double> majors, minors;
    std::vector<std::string> labels;
    if (category) {
        CategoryAxisTicks(grid, n, d, majors, minors, MaxAxisTicks);
        labels = CategoryTickLabels(majors, categoryLabels, n == static_cast<double>(categoryLabels.size()),
                                    labelFormat, NumFormat);
    } else if (grid.Type == 1) {
        // The range helper gets the raw data range plus the grid, and its span replaces both
        // bounds, so the ticks and the stored bounds come from the same numbers.
        const ValueAxisSpan span = ValueAxisRange(dataLo, dataHi, grid);
        grid.MinBound = lo = span.lo;
        grid.MaxBound = hi = span.hi;
        const double range = hi - lo;
        grid.MajorUnit = span.step;
        majors = ValueAxisTicks(span, MaxAxisTicks);
        // An automatic minor unit splits each major step in four: a major unit of 20 gives minor
        // steps of 5.
        if (grid.AutoMinor)
            grid.MinorUnit = grid.MajorUnit / 4;
        AppendAxisSteps(minors, lo, grid.MinorUnit, range, false, MaxAxisTicks);
    } else if (grid.Type == 2) {
        // A date axis takes an automatic end straight from the data and stores it in the grid; a
        // fixed end is read from the grid instead.
        lo = dataLo;
        hi = dataHi;
        if (grid.AutoMin)
            grid.MinBound = lo;
        else
            lo = grid.MinBound;
        if (grid.AutoMax)
            grid.MaxBound = hi;
        else
            hi = grid.MaxBound;
        DateAxisTicks(grid, lo, hi, d, majors, minors);
    }
    // Category labels were already built above. Here each major tick adds one label in order, so
    // label i belongs to tick i.
    if (grid.Type == 1 || grid.Type == 2)
        for (double value : majors)
            labels.push_back(TickLabel(value, labelFormat));

    // The arrays are stored before UpdateLabelSample, which reads TickLabels. The local vectors
    // are moved from and must not be used after this.
    MajorTicks[index] = std::move(majors);
    MinorTicks[index] = std::move(minors);
    TickLabels[index] = std::move(labels);
    UpdateLabelSample(index);
    SaveChart(false);
}

// Rewrites the labels for the major ticks that UpdateAxisGrid left behind. Ticks and bounds stay,
// and nothing is saved here.
void CLO_Base::UpdateAxisLabelFormat(char axis, GridOptions& grid, const std::string& labelFormat,
                                     const TextList& categoryLabels)
{
    const int index = AxisIndex(axis);
    if (index < 0)
        return;
    std::vector<std::string>& labels = TickLabels[index];
    labels.clear();
    if (grid.Type == -1 || grid.Type == 0) {
        // A given label format sets the flag passed on even when the label count differs from the
        // series length.
        const bool matching = double(MaxSeriesLength) == static_cast<double>(categoryLabels.size());
        labels = CategoryTickLabels(MajorTicks[index], categoryLabels, matching || !labelFormat.empty(), labelFormat,
                                    NumFormat);
    } else {
        for (double value : MajorTicks[index])
            labels.push_back(TickLabel(value, labelFormat));
    }
    UpdateLabelSample(index);
}

double CLO_Base::GetRangeInBaseUnits(char unit, double from, double to) { return DateUnitsBetween(unit, from, to); }

void CLO_Base::AdjustVal(double& value, char unit, double from, double to, double span)
{
    value = DatePlace(value, unit, from, to, span);
}

std::string CLO_Base::GetFormattedValue(const double& value, const std::string& format)
{
    // By the rule the published page writes its tips by.
    return ChartValueText::Text(value, format, NumFormat, DateSpec, DateSpecCode, ScratchTime);
}

// Bounds arrive as one flat list of pairs: x at 0 and 1, y at 2 and 3, z at 4 and 5. A null grid
// or a list too short for the pair leaves that axis untouched, so four bounds set x and y only.
void CLO_Base::DEPRC_AxisBounds(const ChartBase& details, GridOptions* x, GridOptions* y, GridOptions* z)
{
    const std::vector<double>& bounds = details.AxisBound;
    const std::vector<int>& flags = details.AxisBoundFlag;
    // A bound whose flag is missing stays automatic.
    auto fixed = [&](size_t i) { return i < flags.size() && flags[i] != 0; };
    GridOptions* grids[3] = {x, y, z};
    for (size_t axis = 0; axis < 3; ++axis) {
        const size_t first = 2 * axis;
        if (!grids[axis] || bounds.size() < first + 2)
            continue;
        grids[axis]->MinBound = bounds[first];
        grids[axis]->MaxBound = bounds[first + 1];
        grids[axis]->AutoMin = !fixed(first);
        grids[axis]->AutoMax = !fixed(first + 1);
    }
}

// NaN entries are left out of the sum but keep their place with a share of 0: 1, NaN, 3 gives
// 0.25, 0, 0.75.
std::vector<float> CLO_Base::GetSeriesPerc(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double value : values)
        if (!std::isnan(value))
            sum += value;
    return GetSeriesPerc(values, sum);
}

// The caller chooses the whole, so the shares need not add up to 1: 5 of a total of 20 is 0.25.
// The result has one entry per value, which keeps indices aligned with the series.
std::vector<float> CLO_Base::GetSeriesPerc(const std::vector<double>& values, double total)
{
    std::vector<float> shares;
    shares.reserve(values.size());
    for (double value : values)
        shares.push_back(std::isnan(value) ? 0.0f : static_cast<float>(value / total));
    return shares;
}
