// Where the program's pie puts its slices and starts their labels'
// leaders, below any drawer, so that the window's pie and the web page's
// (through the server) place them alike: each slice's angles, the
// highlight that pushes it out, and how its leader is spread away from the
// slices near the start of the turn.
#pragma once

#include "data/looks/ChartBase.h"
#include "data/looks/ChartTypeRecords.h"

#include <vector>

// A whole turn in radians; angles run from the top, clockwise on screen.
inline constexpr double kPieTurn = 6.283185307179586;

struct PieSlicePlace {
    double a0 = 0.0, a1 = 0.0, mid = 0.0;
    // 0 none, else 1 + the index of the highlight that pushes it out.
    int highlight = 0;
    // The leader's end turned by spread (radians) from the slice's middle,
    // and its length scaled by ramp (0: as it is), for the slices within the
    // format's spacing area of the start when leaders reach past the rim.
    double spread = 0.0;
    float ramp = 0.0f;
};

// The places of the slices of the fractions (each a slice's share of the
// whole), sliceCount the slices of the longest series.
std::vector<PieSlicePlace> PieSlicePlaces(const std::vector<float>& fractions, int sliceCount,
                                          const PieChartFormat& format, const ChartBase& details);
