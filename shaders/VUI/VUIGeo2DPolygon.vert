// Map polygons: triangulated features coloured by their value.
#version 450
#include "VUICommon.glsl"
#include "VUIGeo2D.glsl"
#include "VUIGeo2DValues.glsl"

layout(location = 0) in vec3 inPoint; // x, y, feature id
layout(location = 0) flat out vec4 outColor;

void main()
{
    gl_Position = ToClip(ToWindow(inPoint.xy));
    outColor = FeatureColor(inPoint.z);
}
