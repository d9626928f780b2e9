// Wide 2-D lines as quads: each vertex is a segment end pushed sideways by
// half the line width along its side vector (in window units).
#version 450
#include "VUICommon.glsl"
#include "VUIPush2D.glsl"

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inSide;
layout(location = 0) out vec4 outColor;

void main()
{
    vec2 window = ToWindow(inPosition) + WindowDirection(inSide) * (pc.Size * 0.5);
    gl_Position = ToClip(window);
    outColor = pc.Color;
}
