// A map outline; joins between polylines are dropped.
#version 450

layout(location = 0) in vec4 inColor;
layout(location = 1) flat in float inHidden;
layout(location = 0) out vec4 outColor;

void main()
{
    if (inHidden > 0.5)
        discard;
    outColor = inColor;
}
