// Compaction of a list of entries into the front of Index A, order kept: the
// flag passes leave in Index B, per position, the entry to keep there or
// NOT_KEPT. Work group g handles block g of the positions (BlockOf), so the
// counting and the gathering passes agree on the blocks.
#extension GL_GOOGLE_include_directive : require
#define RADIX_NO_PASSES
#include "radix_common.glsl"

const uint NOT_KEPT = 0xFFFFFFFFu;
