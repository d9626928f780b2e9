// Map outlines as one line strip: the segment that starts at a polyline's
// last point (mark -2) joins two polylines and is not drawn.
#version 450
#include "VUICommon.glsl"
#include "VUIGeo2D.glsl"
#include "VUIGeo2DValues.glsl"

layout(location = 0) in vec3 inPoint; // x, y, mark
// A segment takes its first point's colour; a join's has alpha -1.
layout(location = 0) flat out vec4 outColor;

void main()
{
    gl_Position = ToClip(ToWindow(inPoint.xy));
    outColor = FeatureColor(floor(inPoint.z));
    if (inPoint.z < -1.5)
        outColor.a = -1.0;
}
