// Map outlines as quads built on the host: each point is pushed by half the
// line width along its normal (in window units).
#version 450
#include "VUICommon.glsl"
#include "VUIGeo2D.glsl"
#include "VUIGeo2DValues.glsl"

layout(location = 0) in vec3 inPoint; // x, y, feature id
layout(location = 1) in vec2 inNormal;
layout(location = 0) out vec4 outColor;

void main()
{
    vec2 window = ToWindow(inPoint.xy) + WindowDirection(inNormal) * (geo.P[16] * 0.5);
    gl_Position = ToClip(window);
    outColor = FeatureColor(inPoint.z);
}
