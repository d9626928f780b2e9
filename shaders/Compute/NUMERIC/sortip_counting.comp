// One pass of the in-place radix sort of numbers: counting.
#version 450
#extension GL_GOOGLE_include_directive : require
#define KEYS_NUMERIC
#define IN_PLACE
#include "../include/radix_common.glsl"
#include "../include/radix_counting.glsl"
