// Map outlines as one line strip: the segment that starts at a polyline's
// last point (mark -2) joins two polylines and is not drawn.
#version 450
#include "VUICommon.glsl"
#include "VUIGeo2D.glsl"
#include "VUIGeo2DValues.glsl"

layout(location = 0) in vec3 inPoint; // x, y, mark
layout(location = 0) out vec4 outColor;
layout(location = 1) flat out float outHidden;

void main()
{
    gl_Position = ToClip(ToWindow(inPoint.xy));
    outColor = FeatureColor(floor(inPoint.z));
    outHidden = inPoint.z < -1.5 ? 1.0 : 0.0;
}
