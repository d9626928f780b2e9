// A glyph: the colour masked by the UI font atlas (binding 2).
#version 450

layout(set = 0, binding = 2) uniform sampler2D fontAtlas;
layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inUV;
layout(location = 0) out vec4 outColor;

void main()
{
    outColor = inColor * texture(fontAtlas, inUV);
}
