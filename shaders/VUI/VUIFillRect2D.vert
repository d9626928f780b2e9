// 2-D area fills; with a fill range the colour fades over that y range.
#version 450
#include "VUICommon.glsl"
#include "VUIPush2D.glsl"

layout(location = 0) in vec2 inPosition;
layout(location = 0) out vec4 outColor;
layout(location = 1) out float outFade;

void main()
{
    gl_Position = ToClip(ToWindow(inPosition));
    outColor = pc.Color;
    float span = pc.FillRange.y - pc.FillRange.x;
    outFade = span != 0.0 ? clamp((inPosition.y - pc.FillRange.x) / span, 0.0, 1.0) : 1.0;
}
