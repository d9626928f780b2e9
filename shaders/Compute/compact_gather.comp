// Compaction, third pass: each block writes its kept entries, in position
// order, into Index A from its prefix word on.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "include/compaction.glsl"

layout(local_size_x = 256) in;
shared uint sums[256];

void main()
{
    uint lid = gl_LocalInvocationID.x;
    uvec2 block = BlockOf(gl_WorkGroupID.x);
    uint base = prefix[gl_WorkGroupID.x];
    // The trip count depends on the block only, so every barrier is reached
    // by the whole work group.
    for (uint start = block.x; start < block.y; start += 256u) {
        uint i = start + lid;
        uint entry = i < block.y ? ReadIndex(false, i) : NOT_KEPT;
        uint keep = entry != NOT_KEPT ? 1u : 0u;
        sums[lid] = keep;
        barrier();
        for (uint step = 1u; step < 256u; step <<= 1u) {
            uint add = lid >= step ? sums[lid - step] : 0u;
            barrier();
            sums[lid] += add;
            barrier();
        }
        if (keep != 0u)
            WriteIndex(true, base + sums[lid] - 1u, entry);
        base += sums[255];
        barrier();
    }
}
