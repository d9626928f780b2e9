// Axis ranges of a chart layout: the value range read per axis, the ticks of
// the category, value and date scales, their labels, and the share and date
// helpers the drawers use.
#include "charts/base/CLO_Base.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/basics/MathLib.h"
#include "data/looks/ChartScales.h"
#include "core/basics/StringLib.h"
#include "ui/draw/UILibText.h"

namespace {


int AxisIndex(char axis)
{
    const int index = axis - 'x';
    return index >= 0 && index <= 2 ? index : -1;
}

// The integer part of a value, held inside the range of int (NaN gives 0).
int WholePart(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// The number of whole steps of unit in span, rounded up; 0 when the unit
// cannot step through the span at all.
size_t StepCount(double span, double unit, bool singlePrecision)
{
    if (!(unit > 0) || !std::isfinite(unit) || !std::isfinite(span))
        return 0;
    const double count = singlePrecision ? std::ceil(static_cast<float>(span) / static_cast<float>(unit))
                                         : std::ceil(span / unit);
    if (!(count > 0))
        return 0;
    return count > double(CLO_Base::MaxAxisTicks) + 1 ? CLO_Base::MaxAxisTicks + 1 : static_cast<size_t>(count);
}

// Appends start + i * unit for i = 1 up to count - 1, stopping early at the
// tick cap or where a step no longer moves the value.
void AppendSteps(std::vector<double>& out, double start, double unit, size_t count)
{
    double last = start;
    for (size_t i = 1; i < count && out.size() < CLO_Base::MaxAxisTicks; ++i) {
        const double value = start + static_cast<double>(i) * unit;
        if (!(value > last))
            break;
        out.push_back(value);
        last = value;
    }
}

} // namespace

void CLO_Base::ResetGlobalMinMax()
{
    GlobalMin.fill(DBL_MAX);
    GlobalMax.fill(-DBL_MAX);
}

void CLO_Base::UpdateGlobalMinMax(double value, char axis) { UpdateGlobalMinMax(value, value, axis); }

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

std::string CLO_Base::TickLabel(double value, const std::string& labelFormat)
{
    const std::string text = SLib::STR_FromNum(value);
    std::string out;
    if (NumFormat.ApplyFormat(text, labelFormat.empty() ? std::string("General") : labelFormat, out))
        return out;
    return text;
}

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
    if (grid.PreferZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    const bool category = grid.Type == -1 || grid.Type == 0;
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
    if (grid.Divisions < 0)
        grid.Divisions = static_cast<float>(d);

    std::vector<double> majors, minors;
    std::vector<std::string> labels;
    if (category) {
        // A user's division count beyond the tick cap is taken as the cap.
        const int divisions = std::min<int>(d, int(MaxAxisTicks));
        if (divisions < n - 0.0001) {
            const std::vector<double> t = MLib::MGetTickLocations(divisions, 0, n);
            if (grid.AutoMajor && t.size() >= 2)
                grid.MajorUnit = std::ceil(t[1] - t[0]);
            else if (!grid.AutoMajor)
                grid.MajorUnit = std::min(grid.MajorUnit, n);
            majors.push_back(0.0);
            AppendSteps(majors, 0.0, grid.MajorUnit, StepCount(n, grid.MajorUnit, true));
            majors.push_back(n);
        } else if (WholePart(n) == 1) {
            majors.push_back(0.5);
            grid.MajorUnit = 0.5;
        } else {
            majors = MLib::MSplitRange(WholePart(n), 0, n);
            if (grid.AutoMajor && majors.size() >= 2)
                grid.MajorUnit = majors[1] - majors[0];
            else if (!grid.AutoMajor)
                grid.MajorUnit = std::min(grid.MajorUnit, n);
        }
        grid.MinorUnit = grid.AutoMinor ? grid.MajorUnit / 4 : std::min(grid.MinorUnit, grid.MajorUnit);
        AppendSteps(minors, 0.0, grid.MinorUnit, StepCount(n, grid.MinorUnit, false));
        const bool matching = n == static_cast<double>(categoryLabels.size());
        for (double value : majors) {
            std::string label;
            const double j = std::nearbyint(value);
            if (matching && j >= 0 && j < n) {
                label = categoryLabels[static_cast<size_t>(j)];
                std::string formatted;
                if (!labelFormat.empty() && NumFormat.ApplyFormat(label, labelFormat, formatted))
                    label = formatted;
            }
            labels.push_back(std::move(label));
        }
    } else if (grid.Type == 1) {
        const ValueAxisSpan span = ValueAxisRange(dataLo, dataHi, grid);
        grid.MinBound = lo = span.lo;
        grid.MaxBound = hi = span.hi;
        const double range = hi - lo;
        grid.MajorUnit = span.step;
        majors = ValueAxisTicks(span, MaxAxisTicks);
        if (grid.AutoMinor)
            grid.MinorUnit = grid.MajorUnit / 4;
        AppendSteps(minors, lo, grid.MinorUnit, StepCount(range, grid.MinorUnit, false));
    } else if (grid.Type == 2) {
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
    if (grid.Type == 1 || grid.Type == 2)
        for (double value : majors)
            labels.push_back(TickLabel(value, labelFormat));

    MajorTicks[index] = std::move(majors);
    MinorTicks[index] = std::move(minors);
    TickLabels[index] = std::move(labels);
    UpdateLabelSample(index);
    SaveChart(false);
}

void CLO_Base::UpdateAxisLabelFormat(char axis, GridOptions& grid, const std::string& labelFormat,
                                     const TextList& categoryLabels)
{
    const int index = AxisIndex(axis);
    if (index < 0)
        return;
    std::vector<std::string>& labels = TickLabels[index];
    labels.clear();
    if (grid.Type == -1 || grid.Type == 0) {
        const double n = MaxSeriesLength;
        const bool matching = n == static_cast<double>(categoryLabels.size());
        for (double value : MajorTicks[index]) {
            const double j = std::nearbyint(value);
            const bool valid = j >= 0 && j < static_cast<double>(categoryLabels.size());
            std::string label;
            if (valid && (matching || !labelFormat.empty())) {
                label = categoryLabels[static_cast<size_t>(j)];
                std::string formatted;
                if (!labelFormat.empty() && NumFormat.ApplyFormat(label, labelFormat, formatted))
                    label = formatted;
            }
            labels.push_back(std::move(label));
        }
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
    if (std::isnan(value))
        return {};
    if (format.empty())
        return SLib::STR_FromNum(value, 0, 6, 15);
    if (format != DateSpecCode) {
        DateSpecCode = format;
        DateSpec.Clear();
        DateSpec.Set(format);
    }
    if (DateSpec.valid) {
        ScratchTime.FromExcelTime(value);
        return DateSpec.DatetimeToString(ScratchTime);
    }
    std::string out;
    if (NumFormat.ApplyFormat(SLib::STR_FromNum(value), format, out))
        return out;
    return SLib::STR_FromNum(value, 0, 6, 15);
}

void CLO_Base::DEPRC_AxisBounds(GridOptions* x, GridOptions* y, GridOptions* z)
{
    const std::vector<double>& bounds = ChartBase::AxisBound;
    const std::vector<int>& flags = ChartBase::AxisBoundFlag;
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

std::vector<float> CLO_Base::GetSeriesPerc(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double value : values)
        if (!std::isnan(value))
            sum += value;
    return GetSeriesPerc(values, sum);
}

std::vector<float> CLO_Base::GetSeriesPerc(const std::vector<double>& values, double total)
{
    std::vector<float> shares;
    shares.reserve(values.size());
    for (double value : values)
        shares.push_back(std::isnan(value) ? 0.0f : static_cast<float>(value / total));
    return shares;
}
