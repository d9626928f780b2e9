// ChaCha20: published keystream blocks, 128-bit key layout, block-wise
// counter advance, seeking, carries and the exclusive-or round trip.
#include "core/basics/chacha20.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Sequence(size_t count, unsigned char first = 0)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<unsigned char>(first + i);
    return b;
}

Bytes Keystream(ChaCha20 cipher, size_t count)
{
    Bytes out(count);
    cipher.Keystream(out.data(), out.size());
    return out;
}

// A cipher with the key, nonce and counter set in the documented order.
ChaCha20 Make(const Bytes& key, unsigned long iv, unsigned long block = 0)
{
    ChaCha20 cipher(key.data(), key.size());
    cipher.SetIV(iv);
    cipher.Seek(block);
    return cipher;
}

TEST(ChaCha20, PublishedKeystreamBlocks)
{
    struct Case { const char* name; Bytes key; unsigned long block, iv; Bytes expected; };
    const Case cases[] = {
        // RFC 8439 block function test: its 32-bit counter 1 and nonce words
        // 0x09000000, 0x4a000000, 0 become counter 0x0900000000000001 and nonce 0x4a000000.
        {"RFC 8439 block function", Sequence(32), 0x0900000000000001UL, 0x4a000000UL,
         {0x10, 0xf1, 0xe7, 0xe4, 0xd1, 0x3b, 0x59, 0x15, 0x50, 0x0f, 0xdd, 0x1f, 0xa3, 0x20, 0x71, 0xc4,
          0xc7, 0xd1, 0xf4, 0xc7, 0x33, 0xc0, 0x68, 0x03, 0x04, 0x22, 0xaa, 0x9a, 0xc3, 0xd4, 0x6c, 0x4e,
          0xd2, 0x82, 0x64, 0x46, 0x07, 0x9f, 0xaa, 0x09, 0x14, 0xc2, 0xd7, 0x05, 0xd9, 0x8b, 0x02, 0xa2,
          0xb5, 0x12, 0x9c, 0xd1, 0xde, 0x16, 0x4e, 0xb9, 0xcb, 0xd0, 0x83, 0xe8, 0xa2, 0x50, 0x3c, 0x4e}},
        {"zero key, block 0", Bytes(32, 0), 0, 0,
         {0x76, 0xb8, 0xe0, 0xad, 0xa0, 0xf1, 0x3d, 0x90, 0x40, 0x5d, 0x6a, 0xe5, 0x53, 0x86, 0xbd, 0x28,
          0xbd, 0xd2, 0x19, 0xb8, 0xa0, 0x8d, 0xed, 0x1a, 0xa8, 0x36, 0xef, 0xcc, 0x8b, 0x77, 0x0d, 0xc7,
          0xda, 0x41, 0x59, 0x7c, 0x51, 0x57, 0x48, 0x8d, 0x77, 0x24, 0xe0, 0x3f, 0xb8, 0xd8, 0x4a, 0x37,
          0x6a, 0x43, 0xb8, 0xf4, 0x15, 0x18, 0xa1, 0x1c, 0xc3, 0x87, 0xb6, 0x69, 0xb2, 0xee, 0x65, 0x86}},
        {"zero key, block 1", Bytes(32, 0), 1, 0,
         {0x9f, 0x07, 0xe7, 0xbe, 0x55, 0x51, 0x38, 0x7a, 0x98, 0xba, 0x97, 0x7c, 0x73, 0x2d, 0x08, 0x0d,
          0xcb, 0x0f, 0x29, 0xa0, 0x48, 0xe3, 0x65, 0x69, 0x12, 0xc6, 0x53, 0x3e, 0x32, 0xee, 0x7a, 0xed,
          0x29, 0xb7, 0x21, 0x76, 0x9c, 0xe6, 0x4e, 0x43, 0xd5, 0x71, 0x33, 0xb0, 0x74, 0xd8, 0x39, 0xd5,
          0x31, 0xed, 0x1f, 0x28, 0x51, 0x0a, 0xfb, 0x45, 0xac, 0xe1, 0x0a, 0x1f, 0x4b, 0x79, 0x4d, 0x6f}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Keystream(Make(c.key, c.iv, c.block), 64), c.expected) << c.name;

    // Seeking to block 1 gives bytes 64..127 of the stream from block 0.
    Bytes fromStart = Keystream(Make(Bytes(32, 0), 0), 128);
    EXPECT_EQ(Bytes(fromStart.begin() + 64, fromStart.end()), cases[2].expected);
}

TEST(ChaCha20, ShortKeysUseTheFirstSixteenBytesAndTheSixteenByteConstant)
{
    const Bytes key16 = Sequence(16, 0x40);
    Bytes key256 = Sequence(256, 0x40);
    const unsigned long iv = 0x0102030405060708UL;
    const Bytes expected = Keystream(Make(key16, iv, 3), 192);

    struct Case { const char* name; Bytes key; };
    const Case cases[] = {
        {"256-byte key", key256},
        {"20-byte key", Sequence(20, 0x40)},
        {"33-byte key", Sequence(33, 0x40)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Keystream(Make(c.key, iv, 3), 192), expected) << c.name;

    // The 128-bit state: "expand 16-byte k", the key twice, counter, nonce.
    uint32_t state[16];
    std::memcpy(state, "expand 16-byte k", 16);
    std::memcpy(state + 4, key16.data(), 16);
    std::memcpy(state + 8, key16.data(), 16);
    state[12] = 3;
    state[13] = 0;
    state[14] = static_cast<uint32_t>(iv);
    state[15] = static_cast<uint32_t>(iv >> 32);
    unsigned char block[64];
    ChaCha20::Block(state, block);
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 64), Bytes(block, block + 64));

    // The same words under the 32-byte constant are a different stream.
    Bytes doubled = key16;
    doubled.insert(doubled.end(), key16.begin(), key16.end());
    EXPECT_NE(Keystream(Make(doubled, iv, 3), 64), Bytes(expected.begin(), expected.begin() + 64));

    // A key shorter than 16 bytes is padded with zero bytes.
    Bytes padded = {1, 2, 3};
    padded.resize(16, 0);
    EXPECT_EQ(Keystream(Make(Bytes{1, 2, 3}, iv), 64), Keystream(Make(padded, iv), 64));
}

TEST(ChaCha20, EachCallStartsAWholeBlock)
{
    const Bytes key = Sequence(32, 7);
    const Bytes stream = Keystream(Make(key, 99), 64 * 4);

    struct Case { unsigned long first; size_t nextBlock; };
    const Case cases[] = {{1, 1}, {10, 1}, {64, 1}, {65, 2}, {128, 2}, {129, 3}};
    for (const Case& c : cases) {
        ChaCha20 cipher = Make(key, 99);
        Bytes first(c.first);
        cipher.Keystream(first.data(), first.size());
        EXPECT_EQ(first, Bytes(stream.begin(), stream.begin() + c.first)) << c.first;
        Bytes next(64);
        cipher.Keystream(next.data(), next.size());
        EXPECT_EQ(next, Bytes(stream.begin() + 64 * c.nextBlock, stream.begin() + 64 * (c.nextBlock + 1)))
            << "after " << c.first << " bytes";
    }

    // A length of 0 touches nothing.
    ChaCha20 idle = Make(key, 99);
    idle.Keystream(nullptr, 0);
    EXPECT_EQ(Keystream(idle, 64), Bytes(stream.begin(), stream.begin() + 64));
}

TEST(ChaCha20, CryptRoundTripInPlaceAndSecondField)
{
    const Bytes key = Sequence(32, 3);
    const Bytes plain = Sequence(150, 11);

    Bytes cipherText(plain.size());
    Make(key, 42).Crypt(plain.data(), cipherText.data(), plain.size());
    EXPECT_NE(cipherText, plain);
    const Bytes stream = Keystream(Make(key, 42), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(cipherText[i], plain[i] ^ stream[i]) << i;

    Bytes buffer = cipherText;
    Make(key, 42).Crypt(buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, plain);

    // Two fields in a row: the second starts at block ceil(70 / 64) = 2, and a
    // receiver deciphers it by seeking there.
    ChaCha20 sender = Make(key, 42);
    Bytes field1(70, 'a'), field2(20, 'b');
    sender.Crypt(field1.data(), field1.data(), field1.size());
    sender.Crypt(field2.data(), field2.data(), field2.size());
    ChaCha20 receiver = Make(key, 42, 2);
    receiver.Crypt(field2.data(), field2.data(), field2.size());
    EXPECT_EQ(field2, Bytes(20, 'b'));
}

TEST(ChaCha20, NonceCounterAndCarries)
{
    const Bytes key = Sequence(32, 9);

    // Setting the key clears a nonce set before it.
    ChaCha20 late(key.data(), key.size());
    late.SetIV(5);
    late.SetKey(key.data(), key.size());
    EXPECT_EQ(Keystream(late, 64), Keystream(Make(key, 0), 64));
    EXPECT_NE(Keystream(Make(key, 5), 64), Keystream(Make(key, 0), 64));
    EXPECT_NE(Keystream(Make(key, 1UL << 32), 64), Keystream(Make(key, 0), 64));

    // The counter carries from its low word into its high word, and wraps.
    struct Case { unsigned long from, next; };
    const Case cases[] = {{0xFFFFFFFFUL, 0x100000000UL}, {ULONG_MAX, 0}};
    for (const Case& c : cases) {
        Bytes two = Keystream(Make(key, 8, c.from), 128);
        EXPECT_EQ(Bytes(two.begin() + 64, two.end()), Keystream(Make(key, 8, c.next), 64)) << c.from;
    }

    // A copy carries the whole state, counter included.
    ChaCha20 original = Make(key, 8);
    Bytes skip(64);
    original.Keystream(skip.data(), skip.size());
    ChaCha20 copy = original;
    EXPECT_EQ(Keystream(copy, 64), Keystream(original, 64));
}

} // namespace
