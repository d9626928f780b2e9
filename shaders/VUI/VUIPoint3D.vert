// 3-D scatter points: the transform goes straight to clip space.
#version 450
#include "VUICommon.glsl"
#include "VUIPush3D.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 0) out vec4 outColor;
layout(location = 1) flat out int outShape;

void main()
{
    gl_Position = chart.Transform * vec4(inPosition, 1.0);
    gl_PointSize = max(pc.Size, 1.0);
    outColor = pc.Color;
    outShape = pc.Shape;
}
