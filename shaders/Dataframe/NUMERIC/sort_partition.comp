// Partition (one workgroup): where each workgroup's entries of each digit
// start in the output, digits in ascending order, workgroups in block order.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "../include/df_radix.glsl"

layout(local_size_x = 256) in;
shared uint digitStart[256];

void main()
{
    uint d = gl_LocalInvocationID.x;
    uint running = 0u;
    for (uint g = 0u; g < WORKGROUPS; ++g) {
        starts[g * DIGITS + d] = running;
        running += counts[g * DIGITS + d];
    }
    counts[WORKGROUPS * DIGITS + d] = running;
    digitStart[d] = running;
    barrier();
    if (d == 0u) {
        uint sum = 0u;
        for (uint k = 0u; k < DIGITS; ++k) {
            uint total = digitStart[k];
            digitStart[k] = sum;
            sum += total;
        }
    }
    barrier();
    uint base = digitStart[d];
    for (uint g = 0u; g < WORKGROUPS; ++g)
        starts[g * DIGITS + d] += base;
}
