// Wide 3-D lines as quads: each vertex is a segment end pushed sideways on
// screen by half the line width (pixels). The side carries the segment's
// direction, (dy, -dx, dz), negated on the quad's far side, so the
// perpendicular is found after projection and flips with that sign.
#version 450
#include "VUICommon.glsl"
#include "VUIPush3D.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inSide;
layout(location = 0) out vec4 outColor;

void main()
{
    vec4 clip = chart.Transform * vec4(inPosition, 1.0);
    vec3 direction = vec3(-inSide.y, inSide.x, inSide.z);
    vec4 along = chart.Transform * vec4(inPosition + direction, 1.0);
    vec2 half_ = max(chart.ViewportSize, vec2(1.0)) * 0.5;
    vec2 a = clip.xy / clip.w * half_;
    vec2 b = along.xy / along.w * half_;
    vec2 d = b - a;
    float len = length(d);
    vec2 normal = len > 1e-20 ? vec2(-d.y, d.x) / len : vec2(0.0);
    clip.xy += normal * (pc.Size * 0.5) / half_ * clip.w;
    gl_Position = clip;
    outColor = pc.Color;
}
