#include "data/looks/PiePlacement.h"

#include "core/basics/MathLib.h"

#include <algorithm>
#include <cmath>

std::vector<PieSlicePlace> PieSlicePlaces(const std::vector<float>& fractions, int sliceCount,
                                          const PieChartFormat& f, const ChartBase& d)
{
    std::vector<PieSlicePlace> out;
    if (sliceCount <= 0)
        return out;
    const int n = std::min<int>(sliceCount, static_cast<int>(fractions.size()));
    double a0 = 0.0;
    for (int k = 0; k < n; ++k) {
        PieSlicePlace slice;
        slice.a0 = a0;
        slice.a1 = a0 + kPieTurn * fractions[static_cast<size_t>(k)];
        slice.mid = (slice.a0 + slice.a1) / 2;
        a0 = slice.a1;
        for (size_t j = 0; j < 2; ++j) {
            if (j >= d.HighlightSlices.size() || j >= d.ColorHighlights.size() || j >= d.UseHighlights.size())
                continue;
            const float at = d.HighlightSlices[j];
            if (static_cast<float>(k) / sliceCount < at && at <= static_cast<float>(k + 1) / sliceCount &&
                d.ColorHighlights[j] != -1 && d.UseHighlights[j] == 1)
                slice.highlight = static_cast<int>(j) + 1;
        }
        const double turn = kPieTurn * f.SpacingArea;
        if (f.LeaderPos > 1.0f && slice.mid > 0.0 && slice.mid < turn) {
            const double t = 1.0 - std::fabs(slice.mid / turn);
            slice.spread = (kPieTurn * k / sliceCount - slice.mid) * f.SpacingByAngle * 0.5 * t;
            slice.ramp = MLib::MSharpRamp(static_cast<float>(t)) * f.SpacingByLength * 1.5f + 1.0f;
        }
        out.push_back(slice);
    }
    return out;
}
