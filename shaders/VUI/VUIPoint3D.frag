// A 3-D point: the colour masked by the shape's coverage.
#version 450
#include "VUIMarker.glsl"

layout(location = 0) in vec4 inColor;
layout(location = 1) flat in int inShape;
layout(location = 0) out vec4 outColor;

void main()
{
    float coverage = MarkerCoverage(inShape, gl_PointCoord);
    if (coverage <= 0.0)
        discard;
    outColor = vec4(inColor.rgb, inColor.a * coverage);
}
