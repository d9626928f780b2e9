// Search stage of a text column. Each term is four words: start and length
// in the stage's bytes, 1 for a pattern term, an unused word. A plain term
// is a case-blind substring; a pattern term must match the whole text:
// * any run, ? one byte, ~ makes the next byte literal and case-sensitive,
// letters match either case.
#version 450
#extension GL_GOOGLE_include_directive : require
#define KEYS_TEXT
#define RADIX_NO_PASSES
#include "../include/radix_common.glsl"
#include "../include/filter_flag.glsl"

uint NoCaseWeight(uint b) { return (collation.w[b >> 2u] >> (8u * (b & 3u))) & 255u; }

uint SwapCase(uint c)
{
    if (c >= 65u && c <= 90u)
        return c + 32u;
    if (c >= 97u && c <= 122u)
        return c - 32u;
    return c;
}

bool Contains(uint start, uint length, uint termStart, uint termLength)
{
    if (termLength == 0u)
        return true;
    if (termLength > length)
        return false;
    for (uint s = 0u; s + termLength <= length; ++s) {
        uint k = 0u;
        while (k < termLength && NoCaseWeight(TextByte(start + s + k)) == NoCaseWeight(StageByte(termStart + k)))
            ++k;
        if (k == termLength)
            return true;
    }
    return false;
}

// Greedy matching that returns to the last star on a mismatch; every token
// but the star takes exactly one byte, which makes this exact.
bool Pattern(uint start, uint n, uint ps, uint m)
{
    uint t = 0u, p = 0u, starT = 0u;
    int starP = -1;
    while (t < n) {
        if (p < m && StageByte(ps + p) == 42u) { // '*'
            starP = int(p);
            ++p;
            starT = t;
            continue;
        }
        if (p < m) {
            uint pc = StageByte(ps + p);
            uint c = TextByte(start + t);
            bool ok = false;
            uint used = 1u;
            if (pc == 126u) { // '~'
                ok = p + 1u < m && StageByte(ps + p + 1u) == c;
                used = 2u;
            } else {
                ok = pc == 63u || pc == c || pc == SwapCase(c); // '?'
            }
            if (ok) {
                p += used;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = uint(starP) + 1u;
        ++starT;
        t = starT;
    }
    while (p < m && (StageByte(ps + p) == 42u || (StageByte(ps + p) == 126u && p + 1u == m)))
        ++p;
    return p == m;
}

bool TermMatches(uint start, uint length, uint t)
{
    uint termStart = records.w[4u * t], termLength = records.w[4u * t + 1u];
    if (records.w[4u * t + 2u] != 0u)
        return Pattern(start, length, termStart, termLength);
    return Contains(start, length, termStart, termLength);
}

bool RowPasses(uint row)
{
    uint length = TextLength(row);
    uint start = length == 0u ? 0u : TextStart(row);
    bool orJoin = st.mode == 0u;
    for (uint t = 0u; t < st.valueCount; ++t)
        if (TermMatches(start, length, t) == orJoin)
            return orJoin;
    return !orJoin;
}
