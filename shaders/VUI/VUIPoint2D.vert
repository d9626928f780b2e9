// 2-D scatter markers: one point sprite per data point.
#version 450
#include "VUICommon.glsl"
#include "VUIPush2D.glsl"

layout(location = 0) in vec2 inPosition;
layout(location = 0) out vec4 outColor;
layout(location = 1) flat out int outShape;

void main()
{
    gl_Position = ToClip(ToWindow(inPosition));
    gl_PointSize = max(pc.Size, 1.0);
    outColor = pc.Color;
    outShape = pc.Shape;
}
