// Counting: each workgroup counts the digits of its block of entries.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "../include/df_radix.glsl"

layout(local_size_x = 256) in;
shared uint digitCounts[256];

void main()
{
    uint g = gl_WorkGroupID.x;
    uint t = gl_LocalInvocationID.x;
    digitCounts[t] = 0u;
    barrier();
    uvec2 block = BlockOf(g);
    for (uint i = block.x + t; i < block.y; i += 256u)
        atomicAdd(digitCounts[DigitOfRow(RowAt(i))], 1u);
    barrier();
    counts[g * DIGITS + t] = digitCounts[t];
}
