// Comparison stage of a numeric column. Each term is four words: the code
// (0 ==, 1 <, 2 <=, 3 >, 4 >=, 5 never, 6 always), an unused word and the
// key of the number. Not-a-number compares false.
#version 450
#extension GL_GOOGLE_include_directive : require
#define KEYS_NUMERIC
#define RADIX_NO_PASSES
#include "../include/radix_common.glsl"
#include "../include/filter_flag.glsl"

int CompareKeys(uvec2 a, uvec2 b)
{
    if (a.y != b.y)
        return a.y < b.y ? -1 : 1;
    return a.x == b.x ? 0 : (a.x < b.x ? -1 : 1);
}

bool TermMatches(uvec2 key, uint t)
{
    uint code = records.w[4u * t];
    int c = CompareKeys(key, uvec2(records.w[4u * t + 2u], records.w[4u * t + 3u]));
    switch (code) {
    case 0u: return c == 0;
    case 1u: return c < 0;
    case 2u: return c <= 0;
    case 3u: return c > 0;
    case 4u: return c >= 0;
    case 6u: return true;
    default: return false;
    }
}

bool RowPasses(uint row)
{
    uvec2 key = RowKey(row);
    if ((TYPE == 0u || TYPE == 2u) && key == uvec2(0u))
        return false;
    bool orJoin = st.mode == 0u;
    for (uint t = 0u; t < st.valueCount; ++t)
        if (TermMatches(key, t) == orJoin)
            return orJoin;
    return !orJoin;
}
