// Mercator plane, mode scales and the inverse read-out of map coordinates.
#include "data/geo/GeoProjection.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kLonScale = 277.77777777777777; // 100000 / 360
constexpr double kInvTwoPi = 0.15915494309189535;
constexpr double kHalfDegree = 0.008726646259971648; // pi / 360
constexpr double kQuarterPi = 0.7853981633974483;
// tan(...) of the formula at the northern clamp.
constexpr double kNorthT = 24.641489378248952;
constexpr double kWideScale = 20000.0;
constexpr double kWideOffset = 1000000000.0;
} // namespace

double GeoProjection::MercatorX(double lon) { return (lon + 180.0) * kLonScale; }

// The equator lands at 25000, since tan(pi / 4) is 1 and its logarithm 0; the clamps end the plane
// near 76000 in the north and -26000 in the south. A NaN latitude passes both clamps and stays
// NaN.
double GeoProjection::MercatorY(double lat)
{
    const double t = lat > LatLimit ? kNorthT : std::tan(std::max(lat, -LatLimit) * kHalfDegree + kQuarterPi);
    return std::log(t) * 100000.0 * kInvTwoPi + 25000.0;
}

double GeoProjection::InverseLon(double x) { return x * 0.0036 - 180.0; }

// Undoes MercatorY: y = 25000 gives exp(0) = 1, atan(1) = pi / 4 and so 0 degrees. Nothing is
// clamped, so a y beyond MercatorY's range reads as a latitude past LatLimit.
double GeoProjection::InverseLat(double y)
{
    return (2.0 * std::atan(std::exp((y - 25000.0) * 6.283185307179586 * 0.00001)) - 1.5707963267948966) *
           57.29577951308232;
}

GeoProjection GeoProjection::FromRecord(int mode, const std::vector<double>& data)
{
    GeoProjection p;
    if (mode <= 0)
        return p;
    if (mode == 1 || mode > 3) {
        p.Mode = 1;
        return p;
    }
    p.Mode = mode;
    p.K = kWideScale;
    p.OffX = p.OffY = kWideOffset;
    // Mode stays 3 on the early returns from here on, with the scale and offsets of mode 2;
    // SamePlane compares those and takes the two as equal.
    if (mode != 3 || data.size() < 4)
        return p;
    const double exponent = data.size() >= 5 ? data[4] : 9.0;
    const double m = std::pow(10.0, exponent);
    const double xMin = MercatorX(std::min(data[0], data[1]));
    const double xMax = MercatorX(std::max(data[0], data[1]));
    const double yMin = MercatorY(std::min(data[2], data[3]));
    const double yMax = MercatorY(std::max(data[2], data[3]));
    const double side = std::max(xMax - xMin, yMax - yMin);
    // A box without extent (or of unreadable numbers) cannot be fitted: it
    // projects as the plain wide plane rather than dividing by zero.
    if (!(side > 0.0) || !std::isfinite(side) || !std::isfinite(m) || !(m > 0.0))
        return p;
    const double k = 2.0 * m / side;
    p.K = k;
    // The longer side fills -m..m and the shorter is centred. With x from 40000 to 60000 as the
    // longer side and m = 1e9, k is 1e5 and OffX 5e9, so 40000 goes to -1e9 and 60000 to 1e9.
    p.OffX = -((2.0 * m - (xMax * k - xMin * k)) * 0.5 - m - xMin * k);
    p.OffY = -((2.0 * m - (yMax * k - yMin * k)) * 0.5 - m - yMin * k);
    return p;
}

glm::dvec2 GeoProjection::ProjectD(double lon, double lat) const
{
    if (Mode <= 0)
        return {lon, lat};
    const double x = MercatorX(lon);
    const double y = MercatorY(lat);
    if (Mode == 1)
        return {x, y};
    return {x * K - OffX, y * K - OffY};
}

glm::vec2 GeoProjection::Project(double lon, double lat) const
{
    const glm::dvec2 d = ProjectD(lon, lat);
    return {static_cast<float>(d.x), static_cast<float>(d.y)};
}

glm::dvec2 GeoProjection::ToPlane(glm::dvec2 data) const
{
    if (Mode <= 1)
        return data;
    const double inv = 1.0 / K;
    return {(data.x + OffX) * inv, (data.y + OffY) * inv};
}

glm::vec2 GeoProjection::ReadOut(glm::dvec2 data) const
{
    if (Mode <= 0)
        return {static_cast<float>(data.x), static_cast<float>(data.y)};
    // Mode 0 has to leave before this, because ToPlane returns its degrees unchanged and the
    // inverse formulas would distort them.
    const glm::dvec2 plane = ToPlane(data);
    return {static_cast<float>(InverseLon(plane.x)), static_cast<float>(InverseLat(plane.y))};
}

bool GeoProjection::SamePlane(const GeoProjection& other) const
{
    // FromRecord gives modes 0 and 1 the same K and offsets, so only the mode tells degrees from
    // the Mercator plane.
    if (Mode <= 0 || other.Mode <= 0)
        return Mode <= 0 && other.Mode <= 0;
    return K == other.K && OffX == other.OffX && OffY == other.OffY;
}
