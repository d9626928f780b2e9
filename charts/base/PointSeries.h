// The point series the scatter, 3-D scatter and bubble layouts show: each
// point's values on two or three axes with their extremes, and what every
// one of those layouts does with them (cutting the lists to one length,
// widening the extremes, blending one time step towards the next).
#pragma once

#include <cfloat>
#include <string>
#include <vector>

// One displayed scatter series: its points and their extremes.
struct Series2D {
    std::string Name;
    std::vector<std::string> Labels;
    std::vector<double> X;
    std::vector<double> Y;
    double MinX = DBL_MAX;
    double MaxX = -DBL_MAX;
    double MinY = DBL_MAX;
    double MaxY = -DBL_MAX;
};

// The points of one series of a bubble (or 3-D) chart: x, y and the third
// value of each point, with their extremes.
struct Series3D {
    std::string Name;
    std::vector<std::string> Labels;
    std::vector<double> X;
    std::vector<double> Y;
    std::vector<double> Z;
    double MinX = DBL_MAX;
    double MaxX = -DBL_MAX;
    double MinY = DBL_MAX;
    double MaxY = -DBL_MAX;
    double MinZ = DBL_MAX;
    double MaxZ = -DBL_MAX;
};

// The lists cut to the shortest one's length.
void CutPointsToOneLength(Series2D& points);
void CutPointsToOneLength(Series3D& points);

// Widens low and high by every value; a NaN changes neither.
void WidenPointRange(const std::vector<double>& values, double& low, double& high);
// The six ranges of the points, widened from what they hold; a NaN changes none.
void WidenPointRanges(Series3D& points);
// Widens the ranges of into by those of step.
void WidenPointRanges(Series3D& into, const Series3D& step);

// Each value of out moved from its value in from towards the one in to by
// fraction, in single precision as the chart has always blended; over the
// shortest of the three lists.
void BlendPointValues(std::vector<double>& out, const std::vector<double>& from, const std::vector<double>& to,
                      float fraction);
