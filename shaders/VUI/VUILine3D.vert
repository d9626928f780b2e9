// 3-D lines (strips and the axes' line lists) in clip space.
#version 450
#include "VUICommon.glsl"
#include "VUIPush3D.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 0) out vec4 outColor;

void main()
{
    gl_Position = chart.Transform * vec4(inPosition, 1.0);
    outColor = pc.Color;
}
