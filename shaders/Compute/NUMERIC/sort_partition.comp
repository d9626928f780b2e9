// One pass of the numeric radix sort of row numbers: partition.
#version 450
#extension GL_GOOGLE_include_directive : require
#define KEYS_NUMERIC
#include "../include/radix_common.glsl"
#include "../include/radix_partition.glsl"
