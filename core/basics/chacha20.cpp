// ChaCha20 keystream blocks and the byte-wise exclusive or of buffers.
#include "core/basics/chacha20.h"

#include <cstring>

namespace {

// Produces the ChaCha20 keystream and combines it with data. SetKey fills the state words with
// constant and key, and zeroes counter and nonce, so SetIV and Seek have to come after it. Block
// turns a state into 64 bytes without changing it; NextBlock adds the counter step, and Keystream
// and Crypt draw their bytes through it, so both advance the same position.
uint32_t ReadLE(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLE(uint32_t v, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// bits has to lie between 1 and 31, since a shift by 32 is undefined; the callers pass 16, 12, 8
// and 7.
uint32_t Rotl(uint32_t v, int bits)
{
    return (v << bits) | (v >> (32 - bits));
}

void QuarterRound(uint32_t* x, int a, int b, int c, int d)
{
    x[a] += x[b]; x[d] = Rotl(x[d] ^ x[a], 16);
    x[c] += x[d]; x[b] = Rotl(x[b] ^ x[c], 12);
    x[a] += x[b]; x[d] = Rotl(x[d] ^ x[a], 8);
    x[c] += x[d]; x[b] = Rotl(x[b] ^ x[c], 7);
}

} // namespace

ChaCha20::ChaCha20(const unsigned char* key, unsigned long length)
{
    SetKey(key, length);
}

void ChaCha20::SetKey(const unsigned char* key, unsigned long length)
{
    const bool wide = length == 32;
    const char* constant = wide ? "expand 32-byte k" : "expand 16-byte k";
    for (int i = 0; i < 4; ++i)
        state_[i] = ReadLE(reinterpret_cast<const unsigned char*>(constant) + 4 * i);

    unsigned char bytes[32] = {};
    if (wide) {
        std::memcpy(bytes, key, 32);
    } else {
        if (key && length > 0)
            std::memcpy(bytes, key, length < 16 ? length : 16);
        // A 128-bit key fills both key halves, so state words 8-11 repeat words 4-7.
        std::memcpy(bytes + 16, bytes, 16);
    }
    for (int i = 0; i < 8; ++i)
        state_[4 + i] = ReadLE(bytes + 4 * i);
    state_[12] = state_[13] = state_[14] = state_[15] = 0;
}

void ChaCha20::SetIV(unsigned long iv)
{
    state_[14] = static_cast<uint32_t>(iv);
    // The widening to 64 bits keeps the shift by 32 defined where unsigned long has 32 bits.
    state_[15] = static_cast<uint32_t>(uint64_t(iv) >> 32);
}

void ChaCha20::Seek(unsigned long block)
{
    state_[12] = static_cast<uint32_t>(block);
    state_[13] = static_cast<uint32_t>(uint64_t(block) >> 32);
}

void ChaCha20::Block(const uint32_t state[16], unsigned char out[64])
{
    uint32_t x[16];
    std::memcpy(x, state, sizeof(x));
    // Each pass is two rounds, four columns and then four diagonals, so 10 passes make the 20
    // rounds.
    for (int round = 0; round < 10; ++round) {
        QuarterRound(x, 0, 4, 8, 12);
        QuarterRound(x, 1, 5, 9, 13);
        QuarterRound(x, 2, 6, 10, 14);
        QuarterRound(x, 3, 7, 11, 15);
        QuarterRound(x, 0, 5, 10, 15);
        QuarterRound(x, 1, 6, 11, 12);
        QuarterRound(x, 2, 7, 8, 13);
        QuarterRound(x, 3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i)
        WriteLE(x[i] + state[i], out + 4 * i);
}

void ChaCha20::NextBlock(unsigned char out[64])
{
    Block(state_, out);
    // Carries into the high word: after block 0xFFFFFFFF, word 12 is 0 and word 13 goes up by one.
    if (++state_[12] == 0)
        ++state_[13];
}

void ChaCha20::Keystream(unsigned char* out, unsigned long length)
{
    unsigned char block[64];
    // For length 100, 64 bytes go straight to out and 36 come from a second block.
    while (length >= 64) {
        NextBlock(out);
        out += 64;
        length -= 64;
    }
    if (length > 0) {
        NextBlock(block);
        std::memcpy(out, block, length);
    }
}

void ChaCha20::Crypt(const unsigned char* in, unsigned char* out, unsigned long length)
{
    unsigned char block[64];
    while (length > 0) {
        NextBlock(block);
        unsigned long n = length < 64 ? length : 64;
        for (unsigned long i = 0; i < n; ++i)
            out[i] = in[i] ^ block[i];
        in += n;
        out += n;
        length -= n;
    }
}
