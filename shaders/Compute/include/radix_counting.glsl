// Counting pass: each workgroup counts the digits of its block of entries.
layout(local_size_x = 64) in;
shared uint counts[512];

void main()
{
    uint g = gl_WorkGroupID.x;
    for (uint d = gl_LocalInvocationID.x; d < BUCKETS; d += 64u)
        counts[d] = 0u;
    barrier();
    uvec2 block = BlockOf(g);
    for (uint i = block.x + gl_LocalInvocationID.x; i < block.y; i += 64u)
        atomicAdd(counts[DigitAt(i)], 1u);
    barrier();
    for (uint d = gl_LocalInvocationID.x; d < BUCKETS; d += 64u)
        hist[g * BUCKETS + d] = counts[d];
}
