// Where the program's pie puts its slices and starts their labels'
// leaders, below any drawer, so that the window's pie and the web page's
// (through the server) place them alike: each slice's angles, the
// highlight that pushes it out, and how its leader is spread away from the
// slices near the start of the turn.
#pragma once

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"

#include <functional>
#include <string>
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

// The gap the program's pie leaves at each end of a slice when it has more
// than one: a length of the pie's gap factor (0.02 of its fit's scale)
// times the first of the chart's gaps times 360, and as an angle at a
// radius, that length over the radius' whole turn. The window draws its
// slices so, and the page is sent the angle at the pie's fitted rim.
inline constexpr double kPieGapFactor = 0.02;
double PieGapLength(const std::vector<float>& gaps, int slices, double factor);
double PieGapAngle(double length, double radius);
// The pie's outer radius at scale 1, before any fit: the angle of its gap
// is the same at every scale, the rim and the gap's length both scaled.
double PieRimAtScaleOne(const ChartBase& details);

// A label's measured box (plot units).
struct PieLabelSize {
    float w = 0.0f, h = 0.0f;
};

// Each slice's label measured by the drawer's own means: the window with
// its font atlas, the server with the font file.
using PieLabelMeasure = std::function<PieLabelSize(int slice)>;

// The pie and its labels fitted into a plot: the centre, the radii at the
// fitted scale, and per slice its push out, the end of its leader (where
// its label hangs) and its label's top-left corner and size.
struct PieFit {
    float cx = 0.0f, cy = 0.0f;
    // Of the format's geometry at scale 1 (the format's fit scale included).
    float scale = 1.0f;
    double outer = 0.0, leader = 0.0, hole = 0.0, apex = 0.0;
    struct Slice {
        float pushX = 0.0f, pushY = 0.0f;
        float anchorX = 0.0f, anchorY = 0.0f;
        float labelX = 0.0f, labelY = 0.0f, labelW = 0.0f, labelH = 0.0f;
    };
    std::vector<Slice> slices;
};

// How far a label leans out from its anchor: none with leaders inside the
// pie, all of it once they reach the rim.
float PieLabelPush(const PieChartFormat& format);

// The label's top-left corner of a label of size w x h hanging on anchor
// (ax, ay), on the left of the pie when the anchor is left of its centre.
void PieLabelCorner(float ax, float ay, bool left, float w, float h, const PieChartFormat& format, float& x,
                    float& y);

// The pie of the slices (from PieSlicePlaces) fitted with its leaders and
// labels into the plot (x0, y0)-(x1, y1), the pie's radius at scale 1 half
// the smaller side of the chart's layout.
PieFit FitPie(float x0, float y0, float x1, float y1, const std::vector<PieSlicePlace>& slices,
              const PieChartFormat& format, const ChartBase& details, const PieLabelMeasure& measure);

class FontMeasure;

// A label's text (its lines split at "\n") measured with the font file at
// a pixel height: the widest line by the lines' heights, as the window's
// data labels measure it with its own fonts.
PieLabelSize PieFontLabelSize(const FontMeasure& font, const std::string& text, float size);
