// Exact-match stage of a numeric column: the row's key is one of the
// stage's keys (sorted, two words each, low word first). Not-a-number
// matches nothing.
#version 450
#extension GL_GOOGLE_include_directive : require
#define KEYS_NUMERIC
#define RADIX_NO_PASSES
#include "../include/radix_common.glsl"
#include "../include/filter_flag.glsl"

// -1, 0 or 1 as a is below, equal to or above b (high words first).
int CompareKeys(uvec2 a, uvec2 b)
{
    if (a.y != b.y)
        return a.y < b.y ? -1 : 1;
    return a.x == b.x ? 0 : (a.x < b.x ? -1 : 1);
}

bool RowPasses(uint row)
{
    uvec2 key = RowKey(row);
    if ((TYPE == 0u || TYPE == 2u) && key == uvec2(0u))
        return false;
    uint lo = 0u, hi = st.valueCount;
    while (lo < hi) {
        uint mid = (lo + hi) >> 1u;
        int c = CompareKeys(key, uvec2(records.w[2u * mid], records.w[2u * mid + 1u]));
        if (c == 0)
            return true;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1u;
    }
    return false;
}
