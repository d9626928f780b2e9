// Data labels: glyph quads in window UI units with font-atlas coordinates.
#version 450
#include "VUIPush2D.glsl"

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUV;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outUV;

void main()
{
    gl_Position = ToClip(inPosition);
    outColor = pc.Color;
    outUV = inUV;
}
