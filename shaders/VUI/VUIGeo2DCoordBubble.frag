// A bubble: a smooth disc with a ring at its edge.
#version 450

layout(location = 0) in vec4 inColor;
layout(location = 1) flat in vec4 inRing;
layout(location = 0) out vec4 outColor;

void main()
{
    float r = length(gl_PointCoord - vec2(0.5)) * 2.0;
    float edge = fwidth(r);
    float coverage = 1.0 - smoothstep(1.0 - edge, 1.0, r);
    if (coverage <= 0.0)
        discard;
    vec3 rgb = r > 1.0 - inRing.a ? inRing.rgb : inColor.rgb;
    outColor = vec4(rgb, inColor.a * coverage);
}
