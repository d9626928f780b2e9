// Map coordinates drawn as bubbles coloured from the palette by their value.
#version 450
#include "VUICommon.glsl"
#include "VUIGeo2D.glsl"

layout(location = 0) in vec4 inPoint; // x, y, size value, colour value
layout(location = 0) out vec4 outColor;
layout(location = 1) flat out vec4 outRing; // ring colour, ring share of the radius

void main()
{
    float radius = max(geo.P[16], 0.5);
    gl_Position = ToClip(ToWindow(inPoint.xy));
    gl_PointSize = radius * 2.0;
    outColor = vec4(PaletteRamp(inPoint.w), geo.P[15]);
    outRing = vec4(geo.P[12], geo.P[13], geo.P[14], clamp(geo.P[17] / radius, 0.0, 1.0));
}
