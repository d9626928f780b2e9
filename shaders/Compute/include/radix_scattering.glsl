// Scattering pass: each workgroup moves its block in order, so entries of
// equal digits keep their order (the sort is stable).
layout(local_size_x = 1) in;
shared uint next[512];

void main()
{
    uint g = gl_WorkGroupID.x;
    for (uint d = 0u; d < BUCKETS; ++d)
        next[d] = prefix[g * BUCKETS + d];
    uvec2 block = BlockOf(g);
    for (uint i = block.x; i < block.y; ++i) {
#ifdef IN_PLACE
        bool fromPartner = SourceIsPartner();
        uint lo = ReadEntryWord(fromPartner, i, 0u);
        uint hi = prm.keyWidth == 8u ? ReadEntryWord(fromPartner, i, 1u) : 0u;
        uint d = prm.keyWidth == 8u ? DigitOfKey64(Key64(lo, hi), pc.pass) : DigitOfKey32(Key32(lo), pc.pass);
        uint to = next[d]++;
        WriteEntryWord(!fromPartner, to, 0u, lo);
        if (prm.keyWidth == 8u)
            WriteEntryWord(!fromPartner, to, 1u, hi);
#else
        uint row = RowAt(i);
        uint d = DigitOfRow(row);
        WriteIndex(pc.writeToA != 0u, next[d]++, row);
#endif
    }
}
