// The 2-D scatter push block (52 bytes, vertex stage).
layout(push_constant) uniform PushConstants2D {
    vec2 ScreenScale;   // UI units to clip space
    vec2 ScreenOffset;
    vec4 Color;
    float Size;         // marker size or line width in pixels
    int Shape;
    vec2 FillRange;     // y range of a gradient fill, (0, 0) otherwise
    float ClipPosition; // point index at which a series is cut, -1 for none
} pc;

vec4 ToClip(vec2 window)
{
    return vec4(window * pc.ScreenScale + pc.ScreenOffset, 0.0, 1.0);
}
