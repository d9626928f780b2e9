// The map's data plane: the Mercator plane (longitudes -180..180 over
// 0..100000) and the affine modes a map record chooses on top of it.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

struct GeoProjection {
    // 0 none (degrees as they are), 1 Mercator plane, 2 and 3 scaled planes.
    int Mode = 0;
    double K = 1.0;
    double OffX = 0.0;
    double OffY = 0.0;

    // Latitudes are clamped to this many degrees north and south.
    static constexpr double LatLimit = 85.3522;

    static double MercatorX(double lon);
    static double MercatorY(double lat);
    static double InverseLon(double x);
    static double InverseLat(double y);

    // The projection a map record's mode and data choose. Negative modes act
    // as 0, modes above 3 as 1; mode 3 fits the box [lon min, lon max, lat
    // min, lat max, exponent] into -10^p..10^p and falls back to mode 2 when
    // the box has fewer than four values or no extent.
    static GeoProjection FromRecord(int mode, const std::vector<double>& data);

    bool Projects() const { return Mode > 0; }
    // Degrees to data coordinates, computed in double and rounded once.
    glm::vec2 Project(double lon, double lat) const;
    glm::dvec2 ProjectD(double lon, double lat) const;
    // Data coordinates back to the Mercator plane.
    glm::dvec2 ToPlane(glm::dvec2 data) const;
    // Data coordinates back to degrees (longitude, latitude) in single
    // precision; without a projection the point itself.
    glm::vec2 ReadOut(glm::dvec2 data) const;
    // Two modes describe the same plane.
    bool SamePlane(const GeoProjection& other) const;
};
