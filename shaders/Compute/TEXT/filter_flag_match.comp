// Exact-match stage of a text column: the row's whole text equals one of the
// stage's values. Records are {start, length} in the stage's bytes, sorted
// by their bytes (unsigned), a shorter value before a longer one it starts.
#version 450
#extension GL_GOOGLE_include_directive : require
#define KEYS_TEXT
#define RADIX_NO_PASSES
#include "../include/radix_common.glsl"
#include "../include/filter_flag.glsl"

int CompareWithValue(uint start, uint length, uint v)
{
    uint valueStart = records.w[2u * v], valueLength = records.w[2u * v + 1u];
    uint n = min(length, valueLength);
    for (uint k = 0u; k < n; ++k) {
        uint a = TextByte(start + k), b = StageByte(valueStart + k);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return length == valueLength ? 0 : (length < valueLength ? -1 : 1);
}

bool RowPasses(uint row)
{
    uint length = TextLength(row);
    uint start = length == 0u ? 0u : TextStart(row);
    uint lo = 0u, hi = st.valueCount;
    while (lo < hi) {
        uint mid = (lo + hi) >> 1u;
        int c = CompareWithValue(start, length, mid);
        if (c == 0)
            return true;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1u;
    }
    return false;
}
