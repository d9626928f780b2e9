// One pass of the text radix sort of row numbers: partition.
#version 450
#extension GL_GOOGLE_include_directive : require
#define KEYS_TEXT
#include "../include/radix_common.glsl"
#include "../include/radix_partition.glsl"
