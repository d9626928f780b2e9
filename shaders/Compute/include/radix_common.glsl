// Shared parts of the radix sort passes. A pass orders the entries stably by
// one digit of their key; the digit of pass 0 is the least significant.
// Defines chosen by the including shader:
//   KEYS_NUMERIC  keys are the column's numbers (type code in TYPE)
//   KEYS_TEXT     keys are the leading bytes of texts, one 9-bit digit per
//                 byte: 0 past the end of the text, else its weight + 1, so
//                 a shorter text sorts first
//   IN_PLACE      the values themselves move between the data group and
//                 its partner (numbers only); otherwise row numbers move
//                 between Index A and Index B
#extension GL_GOOGLE_include_directive : require
#include "buffer_groups.glsl"

layout(constant_id = 0) const uint MULTI = 0;
layout(constant_id = 1) const uint TYPE = 3;   // numbers: type code; text: 1 = collation table
layout(constant_id = 2) const uint PARTS = 108;
layout(constant_id = 3) const uint DIGIT_BITS = 8;

const uint BUCKETS = 1u << DIGIT_BITS;

layout(set = 1, binding = 0) buffer Histogram { uint hist[]; };
layout(set = 1, binding = 1) buffer Prefix { uint prefix[]; };
layout(set = 1, binding = 2) uniform Params {
    uint rows;
    uint rowsPerBuffer;   // entries per buffer of the index (or data) groups
    uint bytesPerBuffer;  // bytes per buffer of the input group
    uint textBaseLo;      // heap offset of the input group's first byte
    uint textBaseHi;
    uint keyWidth;        // bytes of a key (text: the digits of the key)
} prm;

// Kernels that read columns the way the sort does but run no sort passes
// define RADIX_NO_PASSES and bring their own push constants.
#ifndef RADIX_NO_PASSES
layout(push_constant) uniform Pass {
    uint pass;
    uint upperHalf;
    uint passCount;
    uint firstPass;   // 1: the pass starts from the identity order
    uint writeToA;    // 1: the pass writes into Index A (in place: the data group)
} pc;
#endif

#ifdef IN_PLACE
layout(set = 0, binding = 0) buffer DataGroup { uint v[]; } dataGroup[GROUP_SIZE];
layout(set = 0, binding = 1) buffer PartnerGroup { uint v[]; } partnerGroup[GROUP_SIZE];
#else
layout(set = 0, binding = 0) readonly buffer InputGroup { uint v[]; } inputGroup[GROUP_SIZE];
layout(set = 5, binding = 0) buffer IndexA { uint v[]; } indexA[GROUP_SIZE];
layout(set = 5, binding = 1) buffer IndexB { uint v[]; } indexB[GROUP_SIZE];
#endif
#ifdef KEYS_TEXT
layout(set = 2, binding = 0) readonly buffer Collation { uint w[]; } collation;
layout(set = 3, binding = 0) readonly buffer OffsetGroup { uint v[]; } offsetGroup[GROUP_SIZE];
layout(set = 4, binding = 0) readonly buffer LengthGroup { uint v[]; } lengthGroup[GROUP_SIZE];
#endif

uint gWord;
uvec2 gPlace;
#define READ_WORD(B) gWord = B.v[gPlace.y];
#define WRITE_WORD(B) B.v[gPlace.y] = gWord;

// Keys that order as the values, as the CPU column operations build them:
// integer nulls are the smallest values, every not-a-number is key 0 and
// -0 equals +0.
uint Key32(uint w)
{
    if (TYPE == 3u)
        return w ^ 0x80000000u;
    if (TYPE == 2u) {
        if ((w & 0x7F800000u) == 0x7F800000u && (w & 0x007FFFFFu) != 0u)
            return 0u;
        if (w == 0x80000000u)
            w = 0u;
        return (w & 0x80000000u) != 0u ? ~w : (w | 0x80000000u);
    }
    return w;
}

uvec2 Key64(uint lo, uint hi)
{
    if (TYPE == 1u)
        return uvec2(lo, hi ^ 0x80000000u);
    if (TYPE == 0u) {
        if ((hi & 0x7FF00000u) == 0x7FF00000u && ((hi & 0x000FFFFFu) | lo) != 0u)
            return uvec2(0u);
        if (hi == 0x80000000u && lo == 0u)
            hi = 0u;
        return (hi & 0x80000000u) != 0u ? uvec2(~lo, ~hi) : uvec2(lo, hi | 0x80000000u);
    }
    return uvec2(lo, hi);
}

uint DigitOfKey32(uint key, uint pass) { return (key >> (8u * pass)) & 255u; }
uint DigitOfKey64(uvec2 key, uint pass) { return pass < 4u ? (key.x >> (8u * pass)) & 255u : (key.y >> (8u * (pass - 4u))) & 255u; }

#ifdef IN_PLACE
// Word w of entry i of the data group (fromPartner false) or its partner.
uint ReadEntryWord(bool fromPartner, uint i, uint w)
{
    uint words = prm.keyWidth / 4u;
    gPlace = GroupPlace(i, prm.rowsPerBuffer, true);
    gPlace.y = gPlace.y * words + w;
    if (fromPartner) {
        GROUP_SWITCH(partnerGroup, gPlace.x, READ_WORD)
    } else {
        GROUP_SWITCH(dataGroup, gPlace.x, READ_WORD)
    }
    return gWord;
}
void WriteEntryWord(bool toPartner, uint i, uint w, uint value)
{
    uint words = prm.keyWidth / 4u;
    gPlace = GroupPlace(i, prm.rowsPerBuffer, true);
    gPlace.y = gPlace.y * words + w;
    gWord = value;
    if (toPartner) {
        GROUP_SWITCH(partnerGroup, gPlace.x, WRITE_WORD)
    } else {
        GROUP_SWITCH(dataGroup, gPlace.x, WRITE_WORD)
    }
}
// The source of the current pass: passes alternate so that the last one
// writes into the data group.
bool SourceIsPartner() { return pc.writeToA != 0u; }

uint DigitAt(uint i)
{
    bool partner = SourceIsPartner();
    if (prm.keyWidth == 8u)
        return DigitOfKey64(Key64(ReadEntryWord(partner, i, 0u), ReadEntryWord(partner, i, 1u)), pc.pass);
    return DigitOfKey32(Key32(ReadEntryWord(partner, i, 0u)), pc.pass);
}
#else
uint ReadIndex(bool fromA, uint i)
{
    gPlace = GroupPlace(i, prm.rowsPerBuffer, true);
    if (fromA) {
        GROUP_SWITCH(indexA, gPlace.x, READ_WORD)
    } else {
        GROUP_SWITCH(indexB, gPlace.x, READ_WORD)
    }
    return gWord;
}
void WriteIndex(bool toA, uint i, uint row)
{
    gPlace = GroupPlace(i, prm.rowsPerBuffer, true);
    gWord = row;
    if (toA) {
        GROUP_SWITCH(indexA, gPlace.x, WRITE_WORD)
    } else {
        GROUP_SWITCH(indexB, gPlace.x, WRITE_WORD)
    }
}

uint InputWord(uint wordIndex, uint wordsPerBuffer)
{
    gPlace = GroupPlace(wordIndex, wordsPerBuffer, true);
    GROUP_SWITCH(inputGroup, gPlace.x, READ_WORD)
    return gWord;
}

#ifdef KEYS_TEXT
uint OffsetWord(uint row, uint w)
{
    gPlace = GroupPlace(row, prm.rowsPerBuffer, true);
    gPlace.y = gPlace.y * 2u + w;
    GROUP_SWITCH(offsetGroup, gPlace.x, READ_WORD)
    return gWord;
}
uint TextLength(uint row)
{
    gPlace = GroupPlace(row, prm.rowsPerBuffer, true);
    uint half_ = gPlace.y & 1u;
    gPlace.y = gPlace.y >> 1u;
    GROUP_SWITCH(lengthGroup, gPlace.x, READ_WORD)
    return (gWord >> (16u * half_)) & 0xFFFFu;
}
uint TextByte(uint relative)
{
    uint perBuffer = prm.bytesPerBuffer;
    uint b = perBuffer == 0u ? 0u : relative / perBuffer;
    uint inBuffer = relative - b * perBuffer;
    gPlace = uvec2(b, inBuffer >> 2u);
    GROUP_SWITCH(inputGroup, gPlace.x, READ_WORD)
    return (gWord >> (8u * (inBuffer & 3u))) & 255u;
}
// Where a row's text starts among the input group's bytes; the column's
// texts lie within 4 GiB of its first.
uint TextStart(uint row) { return OffsetWord(row, 0u) - prm.textBaseLo; }
// The weight of a text byte: the byte itself, or its collation weight.
uint TextWeight(uint relative)
{
    uint byteValue = TextByte(relative);
    if (TYPE != 0u)
        byteValue = (collation.w[byteValue >> 2u] >> (8u * (byteValue & 3u))) & 255u;
    return byteValue;
}
#else
// Order-preserving key of a row's number: the low word only for 4-byte types.
uvec2 RowKey(uint row)
{
    uint wordsPerBuffer = prm.bytesPerBuffer / 4u;
    if (prm.keyWidth == 8u)
        return Key64(InputWord(row * 2u, wordsPerBuffer), InputWord(row * 2u + 1u, wordsPerBuffer));
    return uvec2(Key32(InputWord(row, wordsPerBuffer)), 0u);
}
#endif
#ifndef RADIX_NO_PASSES
// The row at position i of the order the current pass starts from.
uint RowAt(uint i) { return pc.firstPass != 0u ? i : ReadIndex(pc.writeToA == 0u, i); }
#ifdef KEYS_TEXT
uint DigitOfRow(uint row)
{
    uint at = prm.keyWidth - 1u - pc.pass;
    if (at >= TextLength(row))
        return 0u;
    return TextWeight(TextStart(row) + at) + 1u;
}
#else
uint DigitOfRow(uint row)
{
    uvec2 key = RowKey(row);
    return prm.keyWidth == 8u ? DigitOfKey64(key, pc.pass) : DigitOfKey32(key.x, pc.pass);
}
#endif
uint DigitAt(uint i) { return DigitOfRow(RowAt(i)); }
#endif
#endif

// The block of entries workgroup g counts and scatters.
uvec2 BlockOf(uint g)
{
    uint per = (prm.rows + PARTS - 1u) / PARTS;
    uint first = min(g * per, prm.rows);
    return uvec2(first, min(first + per, prm.rows));
}
