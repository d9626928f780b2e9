// Data labels and equation texts: glyph quads in data space with font-atlas
// coordinates, placed by the chart transform.
#version 450
#include "VUICommon.glsl"
#include "VUIPush2D.glsl"

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUV;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outUV;

void main()
{
    gl_Position = ToClip(ToWindow(inPosition));
    outColor = pc.Color;
    outUV = inUV;
}
