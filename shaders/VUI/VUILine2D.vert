// 2-D scatter lines as line primitives.
#version 450
#include "VUICommon.glsl"
#include "VUIPush2D.glsl"

layout(location = 0) in vec2 inPosition;
layout(location = 0) out vec4 outColor;

void main()
{
    gl_Position = ToClip(ToWindow(inPosition));
    outColor = pc.Color;
}
