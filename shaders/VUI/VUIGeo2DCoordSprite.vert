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
    // The anchor (0 to 1 of the sprite) is the point that lands on the coordinate.
    vec2 anchorShift = (vec2(0.5) - vec2(geo.P[4], geo.P[5])) * size;
    gl_Position = ToClip(ToWindow(inPoint.xy) + anchorShift);
    gl_PointSize = size;
    outColor = LayerColor();
    outRect = vec4(geo.P[0], geo.P[1], geo.P[2], geo.P[3]);
    outSheet = int(geo.P[6]);
}
