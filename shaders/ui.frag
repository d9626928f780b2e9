// Pane renderer: samples the image bound for the draw command. Text and
// shapes multiply their colour with the font atlas; image quads carry colour
// 0 and show their image as it is.
#version 450

layout(set = 0, binding = 0) uniform sampler2D image;

layout(push_constant) uniform PushConstants {
    layout(offset = 16) int image;
} pc;

layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inUV;

layout(location = 0) out vec4 outColor;

void main()
{
    vec4 texel = texture(image, inUV);
    if (pc.image > 0 && inColor == vec4(0.0))
        outColor = texel;
    else
        outColor = inColor * texel;
}
