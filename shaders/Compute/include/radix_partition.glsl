// Partition pass (one workgroup): where each workgroup's entries of each
// digit start in the output. Row PARTS of the histogram keeps the totals.
layout(local_size_x = 256) in;
shared uint digitStart[512];

void main()
{
    uint t = gl_LocalInvocationID.x;
    for (uint d = t; d < BUCKETS; d += 256u) {
        uint running = 0u;
        for (uint g = 0u; g < PARTS; ++g) {
            prefix[g * BUCKETS + d] = running;
            running += hist[g * BUCKETS + d];
        }
        hist[PARTS * BUCKETS + d] = running;
    }
    memoryBarrierBuffer();
    barrier();
    if (t == 0u) {
        uint running = 0u;
        for (uint d = 0u; d < BUCKETS; ++d) {
            digitStart[d] = running;
            running += hist[PARTS * BUCKETS + d];
        }
    }
    barrier();
    for (uint d = t; d < BUCKETS; d += 256u)
        for (uint g = 0u; g < PARTS; ++g)
            prefix[g * BUCKETS + d] += digitStart[d];
}
