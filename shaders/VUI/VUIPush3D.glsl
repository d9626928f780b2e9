// The 3-D scatter push block (24 bytes, vertex stage).
layout(push_constant) uniform PushConstants3D {
    vec4 Color;
    float Size;
    int Shape;
} pc;
