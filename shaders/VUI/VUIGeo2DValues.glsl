// Per-feature values of the shape layers (binding 3): a feature's colour
// comes from its value on the theme ramp when the layer has values; a
// feature without a value (negative, or the null marker) and a layer
// without values keep the layer colour.
layout(std430, set = 0, binding = 3) readonly buffer LayerValues {
    float Values[];
} layerValues[LAYER_BUFFERS];

vec4 FeatureColor(float featureId)
{
    vec4 color = LayerColor();
    int layer = geo.LayerIndex;
    int index = geo.RowOffset + int(featureId);
    if (geo.HasValues != 0 && layer >= 0 && layer < LAYER_BUFFERS && featureId >= 0.0 && index < layerValues[layer].Values.length()) {
        float value = layerValues[layer].Values[index];
        if (value >= 0.0)
            color.rgb = PaletteRamp(value);
    }
    return color;
}
