// Scattering: each workgroup moves its block to the places the partition
// gave, tile by tile; within a tile an entry's rank among equal digits before
// it keeps the sort stable.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "../include/df_radix.glsl"

layout(local_size_x = 64) in;
shared uint nextPlace[256];
shared uint tileDigit[64];

void main()
{
    uint g = gl_WorkGroupID.x;
    uint t = gl_LocalInvocationID.x;
    for (uint d = t; d < DIGITS; d += 64u)
        nextPlace[d] = starts[g * DIGITS + d];
    barrier();
    uvec2 block = BlockOf(g);
    bool readsA = PassReadsA();
    for (uint tile = block.x; tile < block.y; tile += 64u) {
        uint i = tile + t;
        bool valid = i < block.y;
        uint row = valid ? RowAt(i) : 0u;
        uint d = valid ? DigitOfRow(row) : DIGITS;
        tileDigit[t] = d;
        barrier();
        uint rank = 0u;
        bool last = true;
        for (uint j = 0u; j < 64u; ++j)
            if (tileDigit[j] == d) {
                if (j < t)
                    ++rank;
                else if (j > t)
                    last = false;
            }
        if (valid)
            WriteIndex(!readsA, nextPlace[d] + rank, row);
        barrier();
        if (valid && last)
            nextPlace[d] += rank + 1u;
        barrier();
    }
}
