// A fill in its colour, faded by the gradient.
#version 450

layout(location = 0) in vec4 inColor;
layout(location = 1) in float inFade;
layout(location = 0) out vec4 outColor;

void main()
{
    outColor = vec4(inColor.rgb, inColor.a * inFade);
}
