// Map outlines as instanced quads: instance i is the segment from point i to
// point i + 1, the unit quad stretched along it and widened by the line
// width; a segment from a polyline's last point (mark -2) is collapsed.
#version 450
#include "VUICommon.glsl"
#include "VUIGeo2D.glsl"
#include "VUIGeo2DValues.glsl"

layout(location = 0) in vec2 inCorner; // (0 or 1, -0.5 or 0.5)
layout(location = 1) in vec3 inFrom;   // x, y, mark
layout(location = 2) in vec3 inTo;
layout(location = 0) out vec4 outColor;

void main()
{
    vec2 a = ToWindow(inFrom.xy);
    vec2 b = ToWindow(inTo.xy);
    vec2 along = b - a;
    float len = length(along);
    vec2 normal = len > 1e-20 ? vec2(-along.y, along.x) / len : vec2(0.0);
    vec2 window = a + along * inCorner.x + normal * (inCorner.y * geo.P[16]);
    if (inFrom.z < -1.5)
        window = a;
    gl_Position = ToClip(window);
    outColor = FeatureColor(floor(inFrom.z));
}
