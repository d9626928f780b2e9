// What the point layouts do with their series' lists and extremes.
#include "charts/base/PointSeries.h"

#include <algorithm>
#include <cmath>

void CutPointsToOneLength(Series2D& points)
{
    const size_t n = std::min(points.X.size(), points.Y.size());
    points.X.resize(n);
    points.Y.resize(n);
}

void CutPointsToOneLength(Series3D& points)
{
    const size_t n = std::min({points.X.size(), points.Y.size(), points.Z.size()});
    points.X.resize(n);
    points.Y.resize(n);
    points.Z.resize(n);
}

void WidenPointRange(const std::vector<double>& values, double& low, double& high)
{
    for (double v : values)
        if (!std::isnan(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
}

void WidenPointRanges(Series3D& points)
{
    WidenPointRange(points.X, points.MinX, points.MaxX);
    WidenPointRange(points.Y, points.MinY, points.MaxY);
    WidenPointRange(points.Z, points.MinZ, points.MaxZ);
}

void WidenPointRanges(Series3D& into, const Series3D& step)
{
    into.MinX = std::min(into.MinX, step.MinX);
    into.MaxX = std::max(into.MaxX, step.MaxX);
    into.MinY = std::min(into.MinY, step.MinY);
    into.MaxY = std::max(into.MaxY, step.MaxY);
    into.MinZ = std::min(into.MinZ, step.MinZ);
    into.MaxZ = std::max(into.MaxZ, step.MaxZ);
}

void BlendPointValues(std::vector<double>& out, const std::vector<double>& from, const std::vector<double>& to,
                      float fraction)
{
    const size_t n = std::min({out.size(), from.size(), to.size()});
    for (size_t j = 0; j < n; ++j)
        out[j] = static_cast<double>(static_cast<float>(from[j]) * (1.0f - fraction) +
                                     static_cast<float>(to[j]) * fraction);
}
