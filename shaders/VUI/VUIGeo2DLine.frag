// A map outline; joins between polylines are dropped.
#version 450

layout(location = 0) flat in vec4 inColor;
layout(location = 0) out vec4 outColor;

void main()
{
    if (inColor.a < 0.0)
        discard;
    outColor = inColor;
}
