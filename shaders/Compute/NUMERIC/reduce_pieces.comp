// Statistics of a numeric column, one piece of consecutive rows per
// invocation, summed in row order over several dispatches of RUN rows each
// (the piece's state is carried in its eight words from one to the next): the host combines the pieces in order
// exactly as the CPU statistics do, so both give the same bits. Nulls (and
// every not-a-number) are skipped. Each piece leaves eight words: count, an
// unused word, then sum, minimum and maximum as 64-bit values (integer types:
// signed 64-bit, the sum wrapping; float types: double).
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_ARB_gpu_shader_int64 : require
#include "../include/buffer_groups.glsl"

layout(local_size_x = 64) in;
layout(constant_id = 1) const uint TYPE = 3; // 0 BIGFLOAT, 1 BIGINT, 2 FLOAT, 3 INT

layout(set = 0, binding = 0) readonly buffer InputGroup { uint v[]; } inputGroup[GROUP_SIZE];
layout(set = 1, binding = 0) buffer Pieces { uint w[]; } pieces;
layout(set = 1, binding = 1) uniform Params {
    uint rows;
    uint rowsPerBuffer;
    uint pieceRows;
    uint pieceCount;
} prm;

// Some drivers (Mesa's CPU device among them) end an invocation's loops
// after 65,535 trips in all, so one dispatch walks RUN rows of each piece.
const uint RUN = 4096u;
layout(push_constant) uniform Run {
    uint index; // the piece's rows index * RUN onwards
} run;

uint gWord;
#define READ_WORD(B) gWord = B.v[place.y];

uint Word(uint row, uint w, uint words)
{
    uvec2 place = GroupPlace(row, prm.rowsPerBuffer, true);
    place.y = place.y * words + w;
    GROUP_SWITCH(inputGroup, place.x, READ_WORD)
    return gWord;
}

void Store(uint piece, uint count, uvec2 sum, uvec2 lo, uvec2 hi)
{
    uint at = piece * 8u;
    pieces.w[at] = count;
    pieces.w[at + 1u] = 0u;
    pieces.w[at + 2u] = sum.x;
    pieces.w[at + 3u] = sum.y;
    pieces.w[at + 4u] = lo.x;
    pieces.w[at + 5u] = lo.y;
    pieces.w[at + 6u] = hi.x;
    pieces.w[at + 7u] = hi.y;
}

uvec2 Stored(uint piece, uint w) { return uvec2(pieces.w[piece * 8u + w], pieces.w[piece * 8u + w + 1u]); }

void main()
{
    uint piece = gl_GlobalInvocationID.x;
    if (piece >= prm.pieceCount)
        return;
    uint pieceEnd = min(prm.rows, piece * prm.pieceRows + prm.pieceRows);
    uint first = min(pieceEnd, piece * prm.pieceRows + run.index * RUN);
    uint end = min(pieceEnd, first + RUN);
    bool fresh = run.index == 0u;
    uint count = fresh ? 0u : pieces.w[piece * 8u];
    if (TYPE == 1u || TYPE == 3u) {
        int64_t sum = 0l, lo = 0x7FFFFFFFFFFFFFFFl, hi = -0x7FFFFFFFFFFFFFFFl - 1l;
        if (!fresh) {
            sum = int64_t(packUint2x32(Stored(piece, 2u)));
            lo = int64_t(packUint2x32(Stored(piece, 4u)));
            hi = int64_t(packUint2x32(Stored(piece, 6u)));
        }
        for (uint r = first; r < end; ++r) {
            int64_t v;
            if (TYPE == 3u) {
                int x = int(Word(r, 0u, 1u));
                if (x == int(0x80000000u))
                    continue;
                v = int64_t(x);
            } else {
                v = int64_t(packUint2x32(uvec2(Word(r, 0u, 2u), Word(r, 1u, 2u))));
                if (v == -0x7FFFFFFFFFFFFFFFl - 1l)
                    continue;
            }
            ++count;
            sum += v;
            if (v < lo)
                lo = v;
            if (hi < v)
                hi = v;
        }
        Store(piece, count, unpackUint2x32(uint64_t(sum)), unpackUint2x32(uint64_t(lo)), unpackUint2x32(uint64_t(hi)));
    } else {
        double sum = 0.0lf, lo = packDouble2x32(uvec2(0xFFFFFFFFu, 0x7FEFFFFFu)), hi = -lo;
        if (!fresh) {
            sum = packDouble2x32(Stored(piece, 2u));
            lo = packDouble2x32(Stored(piece, 4u));
            hi = packDouble2x32(Stored(piece, 6u));
        }
        for (uint r = first; r < end; ++r) {
            double v;
            if (TYPE == 2u)
                v = double(uintBitsToFloat(Word(r, 0u, 1u)));
            else
                v = packDouble2x32(uvec2(Word(r, 0u, 2u), Word(r, 1u, 2u)));
            if (v != v)
                continue;
            ++count;
            sum += v;
            if (v < lo)
                lo = v;
            if (hi < v)
                hi = v;
        }
        Store(piece, count, unpackDouble2x32(sum), unpackDouble2x32(lo), unpackDouble2x32(hi));
    }
}
