// Shared by the chart shaders: the chart's uniform block (set 0, binding 0).
layout(set = 0, binding = 0) uniform ChartingData {
    mat4 Transform;        // data space to window UI units (2-D, maps) or clip space (3-D)
    mat4 InverseTransform;
    vec2 ViewportSize;
} chart;

// A data-space point in window UI units.
vec2 ToWindow(vec2 p)
{
    return (chart.Transform * vec4(p, 0.0, 1.0)).xy;
}

// A data-space direction in window UI units, of unit length (zero stays zero).
vec2 WindowDirection(vec2 d)
{
    vec2 w = (chart.Transform * vec4(d, 0.0, 0.0)).xy;
    float len = length(w);
    return len > 1e-20 ? w / len : vec2(0.0);
}
