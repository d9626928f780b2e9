// Deduplication, flag pass over the sorted order in Index A: the first
// position of each run of equal values is kept. SORTED 1 keeps the entries
// in value order (Index B by sorted position); SORTED 0 in position order
// (Index B by the row itself), so the compaction lists them ascending.
layout(constant_id = 4) const uint SORTED = 0;
layout(local_size_x = 64) in;

#ifdef KEYS_TEXT
// Same length and the same weight at every byte.
bool SameValue(uint a, uint b)
{
    uint length = TextLength(a);
    if (length != TextLength(b))
        return false;
    uint startA = TextStart(a), startB = TextStart(b);
    for (uint k = 0u; k < length; ++k)
        if (TextWeight(startA + k) != TextWeight(startB + k))
            return false;
    return true;
}
#else
// Equal keys; not-a-number (key 0 of the float types) equals nothing.
bool SameValue(uint a, uint b)
{
    uvec2 key = RowKey(a);
    if (TYPE == 0u || TYPE == 2u)
        if (key == uvec2(0u))
            return false;
    return key == RowKey(b);
}
#endif

void main()
{
    uint stride = gl_NumWorkGroups.x * gl_WorkGroupSize.x;
    for (uint i = gl_GlobalInvocationID.x; i < prm.rows; i += stride) {
        uint row = ReadIndex(true, i);
        bool first = i == 0u || !SameValue(ReadIndex(true, i - 1u), row);
        WriteIndex(false, SORTED != 0u ? i : row, first ? row : 0xFFFFFFFFu);
        if (i > 0xFFFFFFFFu - stride)
            break;
    }
}
