// Time steps of an animated chart (values, labels, the step shown and the
// blend towards the next) and the straight trend lines of scatter charts.
#include "charts/base/CLO_Base.h"
#include "data/records/ChartSeries.h"

#include <algorithm>
#include <cmath>

#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"

// Turns the animation's current frame into a step index and a blend fraction. GetTSFromDetails
// loads the steps from a series; if it finds none, AdjustTSCount numbers them instead. Both end by
// calling this, because index and blend depend on TSCount. The linear functions at the end use
// none of this state.
void CLO_Base::UpdateTSIndexAndBlend()
{
    const AnimateOptions& animation = Details.Animation;
    if (animation.Frames == 0)
        return;
    // Frame 30 of 100 over 5 steps gives position 1.5, so index 1 and blend 0.5.
    const double position =
        static_cast<double>(animation.CurrentFrame) / static_cast<double>(animation.Frames) * static_cast<double>(TSCount);
    TSIndex = static_cast<int64_t>(position);
    TSBlend = static_cast<float>(position - std::floor(position));
    // A current frame equal to Frames gives position TSCount, one past the end, so the last step
    // is held. With no steps the index ends at -1.
    if (TSIndex < 0)
        TSIndex = 0;
    else if (TSIndex >= TSCount)
        TSIndex = TSCount - 1;
    TSBlend = std::clamp(TSBlend, 0.0f, 1.0f);
}

void CLO_Base::GetTSFromDetails()
{
    const int32_t cap = ValueCap;
    // The reads below must run with ValueCap at -1; the saved cap goes back once they are done.
    ValueCap = -1;
    const std::string& timeValues = Details.Animation.TimeValues;
    TSValues = GetSeriesValues(timeValues, 0, nullptr);
    TSLabels = GetSeriesLabels(timeValues, -1);
    TSFormat = GetSeriesFormat(timeValues);
    TSCount = static_cast<int64_t>(TSValues.size());
    TSFromSeries = TSValues.empty();
    UpdateTSIndexAndBlend();
    ValueCap = cap;
}

float CLO_Base::AdjustTSCount(long count)
{
    if (!TSFromSeries)
        return 0.0f;
    // The count only grows here: calls with 5 and then 3 leave five steps, valued 0 to 4.
    TSCount = std::max<int64_t>(TSCount, count);
    TSValues.resize(static_cast<size_t>(std::max<int64_t>(TSCount, 0)));
    for (size_t i = 0; i < TSValues.size(); ++i)
        TSValues[i] = static_cast<double>(i);
    UpdateTSIndexAndBlend();
    return TSBlend;
}

std::string CLO_Base::GetTSValueString(long index, bool blankUnlabeled)
{
    if (index < 0 || static_cast<size_t>(index) >= TSValues.size())
        return {};
    const double value = TSValues[static_cast<size_t>(index)];
    if (!TSFormat.empty()) {
        const std::string text = SLib::STR_FromNum(value);
        std::string out;
        return NumFormat.ApplyFormat(text, TSFormat, out) ? out : text;
    }
    if (!std::isnan(value))
        return SLib::STR_FromNum(value);
    // Only a NaN value without a format gets this far; its label replaces the number.
    if (blankUnlabeled || static_cast<size_t>(index) >= TSLabels.size())
        return {};
    return TSLabels[static_cast<size_t>(index)];
}

void CLO_Base::SolveLinear(const std::vector<double>& x, const std::vector<double>& y,
                           std::vector<double>& coefficients, double& rSquared, bool useNulls)
{
    ChartSeries::SolveLinear(x, y, coefficients, rSquared, useNulls);
}

double CLO_Base::PredictLinear(const std::vector<double>& coefficients, double x)
{
    return ChartSeries::PredictLinear(coefficients, x);
}

double CLO_Base::InverseLinear(const std::vector<double>& coefficients, double y)
{
    if (coefficients.size() < 2)
        return _null_value_bigfloat;
    // Solves y = c0 + c1 * x for x: coefficients {2, 4} and y 10 give 2.
    return (y - coefficients[0]) / coefficients[1];
}
