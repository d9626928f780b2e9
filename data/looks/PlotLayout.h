// The plot of a chart with axes, inside its chart area: the room the tick
// labels and ticks take on each side of it. The window's chart drawers lay
// their plot out by it, and the server gives the page the plot it makes,
// so that both draw the plot in the same place.
#pragma once

struct AxisOptions;

// A text's size as its drawer measures it, flat.
struct PlotTextSize {
    float w = 0.0f, h = 0.0f;
};

// From each side of the chart area in to the plot.
struct PlotMargins {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// Quarter turns to radians; exactly 0 gives 0.
float AxisLabelAngle(float quarterTurns);

// The margins for an axis along the bottom (x) and one along the left (y),
// each with the widest of its tick labels measured flat in its label font
// and its labels turned by an angle (radians, 0 for flat): room below for
// the ticks and the labels under them, at the left for the ticks and the
// labels beside them, and half a label beyond the plot's ends for the
// labels centred on the end ticks.
PlotMargins AxisLabelMargins(const AxisOptions& x, PlotTextSize xSample, float xAngle, const AxisOptions& y,
                             PlotTextSize ySample, float yAngle);
