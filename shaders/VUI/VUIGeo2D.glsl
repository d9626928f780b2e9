// The map push block (100 bytes, vertex stage) and the map bindings: one
// storage buffer of per-feature values per shape layer (binding 3) and the
// marker sheets (binding 4), both sized by the device's descriptor counts.
layout(push_constant) uniform PushConstantsGeo2D {
    vec2 ScreenScale;
    vec2 ScreenOffset;
    // Shape layer: 0-11 theme colours, 12-15 layer colour and alpha, 16 line width.
    // Bubble layer: 0-11 palette, 12-14 ring colour, 15 alpha, 16 radius, 17 ring size.
    // Sprite layer: 0-3 sprite rectangle, 4-5 anchor, 6 sheet, 12-15 colour and alpha, 16 radius.
    float P[18];
    int RowOffset;
    int LayerIndex;
    int HasValues;  // 1 when binding 3 holds this layer's values
} geo;

layout(constant_id = 0) const int LAYER_BUFFERS = 1;

vec4 ToClip(vec2 window)
{
    return vec4(window * geo.ScreenScale + geo.ScreenOffset, 0.0, 1.0);
}

vec3 PaletteColor(int i)
{
    return vec3(geo.P[i * 3], geo.P[i * 3 + 1], geo.P[i * 3 + 2]);
}

// A value from 0 to 1 across the four palette colours.
vec3 PaletteRamp(float value)
{
    float s = clamp(value, 0.0, 1.0) * 3.0;
    int i = min(int(s), 2);
    return mix(PaletteColor(i), PaletteColor(i + 1), s - float(i));
}

vec4 LayerColor()
{
    return vec4(geo.P[12], geo.P[13], geo.P[14], geo.P[15]);
}
