// 3-D surfaces drawn with the 2-D push block: the transform gives clip space.
#version 450
#include "VUICommon.glsl"
#include "VUIPush2D.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 0) out vec4 outColor;

void main()
{
    gl_Position = chart.Transform * vec4(inPosition, 1.0);
    outColor = pc.Color;
}
