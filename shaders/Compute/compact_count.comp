// Compaction, first pass: histogram word g = entries block g keeps.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "include/compaction.glsl"

layout(local_size_x = 64) in;
shared uint kept;

void main()
{
    if (gl_LocalInvocationID.x == 0u)
        kept = 0u;
    barrier();
    uvec2 block = BlockOf(gl_WorkGroupID.x);
    uint n = 0u;
    for (uint i = block.x + gl_LocalInvocationID.x; i < block.y; i += 64u)
        if (ReadIndex(false, i) != NOT_KEPT)
            ++n;
    atomicAdd(kept, n);
    barrier();
    if (gl_LocalInvocationID.x == 0u)
        hist[gl_WorkGroupID.x] = kept;
}
