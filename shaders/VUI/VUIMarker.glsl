// Marker shapes of the point shaders: the resident disc, square and triangle
// (binding 1), chosen by a constant index so no dynamic indexing is needed.
layout(set = 0, binding = 1) uniform sampler2D residentTextures[4];

float MarkerCoverage(int shape, vec2 uv)
{
    int s = shape < 0 ? 0 : shape % 3;
    if (s == 1)
        return texture(residentTextures[1], uv).r;
    if (s == 2)
        return texture(residentTextures[2], uv).r;
    return texture(residentTextures[0], uv).r;
}
