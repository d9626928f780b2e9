// A sprite from its marker sheet (binding 4), tinted; without a sheet (-1,
// or an index past the array) it is drawn from the white image, a square in
// the tint. Elements past the map's own sheets hold the white image too.
#version 450

layout(constant_id = 1) const int MARKER_SHEETS = 1;
layout(set = 0, binding = 4) uniform sampler2D markerSheets[MARKER_SHEETS];

layout(location = 0) in vec4 inColor;
layout(location = 1) flat in vec4 inRect;
layout(location = 2) flat in int inSheet;
layout(location = 0) out vec4 outColor;

void main()
{
    vec4 texel;
    if (inSheet >= 0 && inSheet < MARKER_SHEETS)
        texel = texture(markerSheets[inSheet], inRect.xy + gl_PointCoord * inRect.zw);
    else
        texel = vec4(1.0);
    outColor = inColor * texel;
    if (outColor.a <= 0.0)
        discard;
}
