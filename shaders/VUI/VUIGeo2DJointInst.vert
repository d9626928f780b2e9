// Round joints of instanced map outlines: the unit fan (radius 0.5) scaled
// to the line width at each point.
#version 450
#include "VUICommon.glsl"
#include "VUIGeo2D.glsl"
#include "VUIGeo2DValues.glsl"

layout(location = 0) in vec2 inFan;
layout(location = 1) in vec3 inPoint; // x, y, mark

layout(location = 0) out vec4 outColor;

void main()
{
    gl_Position = ToClip(ToWindow(inPoint.xy) + inFan * geo.P[16]);
    outColor = FeatureColor(inPoint.z < -1.5 ? -1.0 : floor(inPoint.z));
}
