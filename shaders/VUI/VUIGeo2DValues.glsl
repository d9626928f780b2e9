// Per-feature values of the shape layers (binding 3): a feature's colour
// comes from its value on the theme ramp when the layer has values, else
// the layer colour.
layout(std430, set = 0, binding = 3) readonly buffer LayerValues {
    float Values[];
} layerValues[LAYER_BUFFERS];

vec4 FeatureColor(float featureId)
{
    vec4 color = LayerColor();
    int layer = geo.LayerIndex;
    int index = geo.RowOffset + int(featureId);
    if (geo.HasValues != 0 && layer >= 0 && layer < LAYER_BUFFERS && featureId >= 0.0 && index < layerValues[layer].Values.length())
        color.rgb = PaletteRamp(layerValues[layer].Values[index]);
    return color;
}
