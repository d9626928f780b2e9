// Compaction, second pass (one invocation): prefix word g = entries kept by
// the blocks before g; word PARTS is the total.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "include/compaction.glsl"

layout(local_size_x = 1) in;

void main()
{
    uint sum = 0u;
    for (uint g = 0u; g < PARTS; ++g) {
        prefix[g] = sum;
        sum += hist[g];
    }
    prefix[PARTS] = sum;
}
