// What the three passes of the dataframe's index radix sort share. A pass
// orders row numbers stably by one 8-bit digit of their keys (digit 0 the
// least significant), reading the row numbers of one index group and writing
// those of the other; even passes read group A, so after an even number of
// passes the order is back in group A. The keys order as the CPU radix sort
// orders them: integers by value with the sign bit flipped, floats with all
// bits flipped when negative, else the sign bit flipped (nulls come first).
#extension GL_EXT_buffer_reference : require
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require

layout(constant_id = 0) const uint MULTI = 0;      // 1: keys and indices span several buffers
layout(constant_id = 1) const uint KEY_TYPE = 3;   // 0 double, 1 int64, 2 float, 3 int32
layout(constant_id = 2) const uint WORKGROUPS = 64;

const uint DIGITS = 256u;
const uint KEY_WORDS = KEY_TYPE <= 1u ? 2u : 1u;

layout(set = 0, binding = 0) readonly buffer KeyBuffer { uint w[]; } keyBuffers[8];
// Counts of each workgroup's digits; row WORKGROUPS holds the totals.
layout(set = 1, binding = 0) buffer CountRegion { uint counts[]; };
// Where each workgroup's entries of each digit go.
layout(set = 1, binding = 1) buffer StartRegion { uint starts[]; };
// Device addresses of index buffer i of group A (entry 2i) and group B (2i + 1).
layout(set = 1, binding = 2) readonly buffer AddressTable { uint64_t addresses[16]; };
layout(set = 1, binding = 3) uniform Info {
    uint keyCount;
    uint keysPerBuffer;  // keys in each key buffer but the last
    uint keyBytesPerBuffer;
} info;

layout(push_constant) uniform Pass {
    uint pass;
    uint upperHalf;  // the digit lies in the high word of a 64-bit key
    uint passCount;
    uint identity;   // the pass starts from the order 0 .. n - 1
} pc;

layout(buffer_reference, std430, buffer_reference_align = 4) buffer IndexBuffer { uint v[]; };

bool PassReadsA() { return (pc.pass & 1u) == 0u; }

// Index entry i of group A or B: an index buffer holds as many entries as a
// key buffer holds key words.
IndexBuffer IndexPlace(bool groupA, uint i, out uint at)
{
    uint b = 0u;
    at = i;
    if (MULTI != 0u) {
        uint per = info.keysPerBuffer * KEY_WORDS;
        b = i / per;
        at = i - b * per;
    }
    return IndexBuffer(addresses[2u * b + (groupA ? 0u : 1u)]);
}

uint ReadIndex(bool groupA, uint i)
{
    uint at;
    IndexBuffer target = IndexPlace(groupA, i, at);
    return target.v[at];
}

void WriteIndex(bool groupA, uint i, uint row)
{
    uint at;
    IndexBuffer target = IndexPlace(groupA, i, at);
    target.v[at] = row;
}

// Word w of key k. Buffers are picked with constant indices, so no dynamic
// descriptor indexing is needed.
uint KeyWord(uint k, uint w)
{
    uint b = 0u;
    uint at = k;
    if (MULTI != 0u) {
        b = k / info.keysPerBuffer;
        at = k - b * info.keysPerBuffer;
    }
    at = at * KEY_WORDS + w;
    switch (b) {
    case 1u: return keyBuffers[1].w[at];
    case 2u: return keyBuffers[2].w[at];
    case 3u: return keyBuffers[3].w[at];
    case 4u: return keyBuffers[4].w[at];
    case 5u: return keyBuffers[5].w[at];
    case 6u: return keyBuffers[6].w[at];
    case 7u: return keyBuffers[7].w[at];
    default: return keyBuffers[0].w[at];
    }
}

uint DigitOfRow(uint row)
{
    if (KEY_WORDS == 1u) {
        uint k = KeyWord(row, 0u);
        k = (KEY_TYPE == 2u && (k & 0x80000000u) != 0u) ? ~k : (k ^ 0x80000000u);
        return (k >> (8u * pc.pass)) & 255u;
    }
    uint hi = KeyWord(row, 1u);
    bool flipAll = KEY_TYPE == 0u && (hi & 0x80000000u) != 0u;
    uint w = pc.upperHalf != 0u ? hi : KeyWord(row, 0u);
    if (flipAll)
        w = ~w;
    else if (pc.upperHalf != 0u)
        w ^= 0x80000000u;
    return (w >> (8u * (pc.pass & 3u))) & 255u;
}

uint RowAt(uint i) { return pc.identity != 0u ? i : ReadIndex(PassReadsA(), i); }

// The consecutive entries workgroup g counts and scatters.
uvec2 BlockOf(uint g)
{
    uint groups = WORKGROUPS;
    uint per = info.keyCount / groups + (info.keyCount % groups != 0u ? 1u : 0u);
    uint64_t first = min(uint64_t(g) * uint64_t(per), uint64_t(info.keyCount));
    return uvec2(uint(first), uint(min(first + uint64_t(per), uint64_t(info.keyCount))));
}
