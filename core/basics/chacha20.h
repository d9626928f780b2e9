// ChaCha20 stream cipher in its original form: 256- or 128-bit key, 64-bit
// nonce, 64-bit block counter, 20 rounds. Enciphering and deciphering are
// the same exclusive or with the keystream.
#pragma once

#include <cstdint>

class ChaCha20 {
public:
    // All state words zero: set a key before use.
    ChaCha20() = default;
    ChaCha20(const unsigned char* key, unsigned long length);

    // A 32-byte key is a 256-bit key; any other length is a 128-bit key made
    // of the first 16 bytes (a shorter key is padded with zero bytes). The
    // counter and the nonce go back to 0.
    void SetKey(const unsigned char* key, unsigned long length);
    // The 64-bit nonce; the counter is not touched. Call after SetKey.
    void SetIV(unsigned long iv);
    // The next output starts with the first byte of keystream block `block`.
    void Seek(unsigned long block);

    // Each call starts at the beginning of a block and advances the counter
    // by ceil(length / 64): the rest of a partly used block is discarded.
    void Keystream(unsigned char* out, unsigned long length);
    // out = in ^ keystream; in and out may be the same buffer.
    void Crypt(const unsigned char* in, unsigned char* out, unsigned long length);

    // One 64-byte keystream block of a state: the state after 20 rounds plus
    // the state, as little-endian words.
    static void Block(const uint32_t state[16], unsigned char out[64]);

private:
    // Words 0-3 constant, 4-11 key, 12-13 block counter, 14-15 nonce.
    uint32_t state_[16] = {};

    void NextBlock(unsigned char out[64]);
};
