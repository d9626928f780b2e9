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

// How an axis' labels are given their stretch: on a tick, twice the label's
// own width (or the widest label's, at the left) centred there, or on a
// category axis its category's span, which lies inside the plot.
struct PlotLabelStretches {
    bool bottomInSpans = false, leftInSpans = false;
};

// The margins for an axis along the bottom (x) and one along the left (y),
// each with the widest of its tick labels measured flat in its label font
// and its labels turned by an angle (radians, 0 for flat): room below for
// the ticks and the labels under them, at the left for the ticks and the
// labels beside them, and half a label beyond the plot's ends for the
// labels centred on the end ticks. Where a label placed at its axis'
// alignment on the end tick (or turned from the end of an end category)
// reaches further out, the room grows to hold it, for labels as long as
// the widest and for short ones alike.
PlotMargins AxisLabelMargins(const AxisOptions& x, PlotTextSize xSample, float xAngle, const AxisOptions& y,
                             PlotTextSize ySample, float yAngle, PlotLabelStretches stretches = {});

// Whether labels at an angle (radians) are drawn turned: past a
// ten-thousandth of a radian either way.
bool LabelTurned(float angle);

// Where a flat label size long starts along a stretch from `from` to `to`
// at its alignment share (0 the start, 1 the end, held to that): inside the
// stretch where it fits, else centred on it.
float FlatLabelStart(float from, float to, float size, float align);

// The point along a stretch a turned label turns about: its alignment share
// (held to 0..1) of the way from `from` to `to`.
float TurnedLabelAnchor(float from, float to, float align);

// Where along its axis a tick label's pivot stands from its tick: `along`
// pixels and `ofWidth` of the label's own flat width.
struct LabelPlace {
    float along = 0.0f, ofWidth = 0.0f;
};

// A turned label of the axis along the bottom hangs from its alignment
// share (0..1) of its stretch: its category's span when span is positive,
// centred on the tick, else twice its own width centred there.
LabelPlace BottomLabelPlace(float align, float span);

// The middle of a label of the axis at the left, level or turned, stands
// where its height placed flat at its alignment share (0..1) of its stretch
// has it: its category's span when span is positive, else twice the widest
// label's width, centred on the tick.
LabelPlace LeftLabelPlace(float align, float span, PlotTextSize widest);

// Where a level label of the axis along the bottom, `width` long, starts
// from its tick: at its alignment share (0..1) of its stretch, its
// category's span when span is positive, centred on the tick, else twice
// its own width centred there (FlatLabelStart).
float LevelBottomLabelStart(float align, float span, float width);
