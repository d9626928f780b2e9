// Hashing and comparing key cells by their bytes, for the operations that
// gather rows of equal keys in hash tables before sorting the few distinct
// keys. Texts equal by collation but not byte for byte hash apart; the
// callers merge them when they order the distinct keys.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace KeyBytes {

inline uint64_t Load8(const unsigned char* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline uint32_t Load4(const unsigned char* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline uint64_t Mix(uint64_t h, uint64_t word) { return (std::rotl(h, 5) ^ word) * 0x9E3779B97F4A7C15ull; }

inline uint64_t FinishHash(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// The last n < 8 bytes as one word, read byte by byte: they may end a mapping.
inline uint64_t TailWord(const unsigned char* p, unsigned n)
{
    uint64_t w = 0;
    for (unsigned k = 0; k < n; ++k)
        w |= uint64_t(p[k]) << (8 * k);
    return w;
}

// The n < 8 bytes that end at end as one word, as TailWord gives them, read
// by one load of the 8 bytes before end: for a caller that knows those are
// readable (a text's last bytes past its first 8).
inline uint64_t TailWordEnding(const unsigned char* end, unsigned n)
{
    return n ? Load8(end - 8) >> (64 - 8 * n) : 0;
}

inline bool SameBytes(const unsigned char* a, const unsigned char* b, unsigned n)
{
    for (; n >= 8; a += 8, b += 8, n -= 8)
        if (Load8(a) != Load8(b))
            return false;
    return n == 0 || TailWord(a, n) == TailWord(b, n);
}

// A text's first 16 bytes as two words, zeros past its end.
inline void TextHead(const unsigned char* p, uint16_t n, uint64_t head[2])
{
    head[0] = n >= 8 ? Load8(p) : TailWord(p, n);
    head[1] = n >= 16 ? Load8(p + 8) : n > 8 ? TailWordEnding(p + n, n - 8u) : 0;
}

// TextHead of a text whose first 16 bytes' span, p .. p + 15, is readable
// even where the text is shorter: two loads masked to its length, with no
// branch on the length, which varies from row to row.
inline void TextHeadWithin(const unsigned char* p, uint16_t n, uint64_t head[2])
{
    static constexpr uint64_t kKeep[9] = {0,
                                          0xff,
                                          0xffff,
                                          0xffffff,
                                          0xffffffffull,
                                          0xffffffffffull,
                                          0xffffffffffffull,
                                          0xffffffffffffffull,
                                          ~uint64_t(0)};
    const unsigned first = n < 8 ? n : 8u, second = n < 8 ? 0u : n < 16 ? n - 8u : 8u;
    head[0] = Load8(p) & kKeep[first];
    head[1] = Load8(p + 8) & kKeep[second];
}

// A slot of an open-addressing table of texts: the text's hash, number,
// length and first 16 bytes, so checking a short text reads the slot alone.
struct TextSlot {
    static constexpr uint32_t kEmpty = UINT32_MAX;
    uint64_t Hash = 0;
    uint64_t Head[2] = {0, 0};
    uint32_t Id = kEmpty;
    uint16_t Length = 0;

    // Whether the slot's text may be the one of this hash, length and head;
    // past 16 bytes the rest decides.
    bool Holds(uint64_t hash, uint16_t length, const uint64_t head[2]) const
    {
        return ((Hash ^ hash) | (Head[0] ^ head[0]) | (Head[1] ^ head[1]) | uint64_t(Length ^ length)) == 0;
    }
};

// Folds a text's length and bytes into h.
inline uint64_t MixText(uint64_t h, const unsigned char* p, uint16_t n)
{
    h = Mix(h, n);
    const bool wide = n >= 8;
    for (; n >= 8; p += 8, n -= 8)
        h = Mix(h, Load8(p));
    if (n)
        h = Mix(h, wide ? TailWordEnding(p + n, n) : TailWord(p, n));
    return h;
}

// MixText of a text whose first 16 bytes TextHead gave as head: those are
// not read again.
inline uint64_t MixTextHead(uint64_t h, const unsigned char* p, uint16_t n, const uint64_t head[2])
{
    h = Mix(h, n);
    if (n == 0)
        return h;
    h = Mix(h, head[0]);
    if (n <= 8)
        return h;
    h = Mix(h, head[1]);
    if (n <= 16)
        return h;
    p += 16;
    n = static_cast<uint16_t>(n - 16);
    for (; n >= 8; p += 8, n -= 8)
        h = Mix(h, Load8(p));
    if (n)
        h = Mix(h, TailWordEnding(p + n, n));
    return h;
}

} // namespace KeyBytes
