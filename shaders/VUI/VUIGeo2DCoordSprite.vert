// Map coordinates drawn as sprites from a marker sheet.
#version 450
#include "VUICommon.glsl"
#include "VUIGeo2D.glsl"

layout(location = 0) in vec4 inPoint; // x, y, size value, colour value
layout(location = 0) out vec4 outColor;
layout(location = 1) flat out vec4 outRect;  // u, v, width, height in the sheet
layout(location = 2) flat out int outSheet;

void main()
{
    float size = max(geo.P[16] * 2.0, 1.0);
    // The sprite's centre lies off the coordinate by the anchor offset (a
    // fraction of the sprite's size), so its anchor point lands on it.
    vec2 anchorShift = vec2(geo.P[4], geo.P[5]) * size;
    gl_Position = ToClip(ToWindow(inPoint.xy) + anchorShift);
    gl_PointSize = size;
    outColor = LayerColor();
    outRect = vec4(geo.P[0], geo.P[1], geo.P[2], geo.P[3]);
    outSheet = int(geo.P[6]);
}
