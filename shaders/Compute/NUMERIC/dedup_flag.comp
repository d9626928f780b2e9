// Deduplication of a numeric column: flag pass.
#version 450
#extension GL_GOOGLE_include_directive : require
#define KEYS_NUMERIC
#define RADIX_NO_PASSES
#include "../include/radix_common.glsl"
#include "../include/dedup_flag.glsl"
