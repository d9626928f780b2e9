// INDEX[i] = MAP[INDEX[i]] over two buffer groups of unsigned 32-bit entries.
#version 450
#extension GL_GOOGLE_include_directive : require
#include "include/buffer_groups.glsl"

layout(local_size_x = 256) in;
layout(constant_id = 0) const int INDEX_MULTI = 0;

layout(set = 0, binding = 0) buffer IndexGroup { uint v[]; } indexGroup[GROUP_SIZE];
layout(set = 1, binding = 0) readonly buffer MapGroup { uint v[]; } mapGroup[GROUP_SIZE];

layout(push_constant) uniform Params {
    uint count;
    uint partitions;
    uint indexPerBuffer;
    uint mapPerBuffer;
} pc;

uint gValue;
#define READ_VALUE(B) gValue = B.v[place.y];
#define WRITE_VALUE(B) B.v[place.y] = gValue;

void main()
{
    const uint stride = gl_NumWorkGroups.x * gl_WorkGroupSize.x;
    for (uint i = gl_GlobalInvocationID.x; i < pc.count; i += stride) {
        uvec2 place = GroupPlace(i, pc.indexPerBuffer, INDEX_MULTI != 0);
        GROUP_SWITCH(indexGroup, place.x, READ_VALUE)
        place = GroupPlace(gValue, pc.mapPerBuffer, true);
        GROUP_SWITCH(mapGroup, place.x, READ_VALUE)
        place = GroupPlace(i, pc.indexPerBuffer, INDEX_MULTI != 0);
        GROUP_SWITCH(indexGroup, place.x, WRITE_VALUE)
        if (i > 0xFFFFFFFFu - stride)
            break;
    }
}
