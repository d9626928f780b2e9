// The text hashes and heads the hash tables of keys compare: the same
// values whatever way the bytes are read, for every length and position.
#include "dataframe/columns/KeyBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The words by definition: little-endian 8-byte words of the text, the last
// one short, read a byte at a time.
std::vector<uint64_t> Words(const unsigned char* p, unsigned n)
{
    std::vector<uint64_t> words;
    for (unsigned at = 0; at < n; at += 8) {
        uint64_t w = 0;
        for (unsigned k = 0; k < 8 && at + k < n; ++k)
            w |= uint64_t(p[at + k]) << (8 * k);
        words.push_back(w);
    }
    return words;
}

uint64_t PlainMixText(uint64_t h, const unsigned char* p, unsigned n)
{
    h = KeyBytes::Mix(h, n);
    for (uint64_t w : Words(p, n))
        h = KeyBytes::Mix(h, w);
    return h;
}

} // namespace

// Lengths across the 8- and 16-byte points, texts placed at every offset of
// a word (and at the start of their block, where nothing lies before them).
TEST(KeyBytes, TextHashesAndHeadsAreTheWordsOfTheTextReadByteByByte)
{
    std::vector<unsigned char> block(128);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 37 + 11);
    for (unsigned start = 0; start < 9; ++start) {
        for (unsigned n = 0; n <= 41; ++n) {
            const unsigned char* p = block.data() + start;
            const std::vector<uint64_t> words = Words(p, n);
            uint64_t head[2];
            KeyBytes::TextHead(p, static_cast<uint16_t>(n), head);
            EXPECT_EQ(head[0], words.size() > 0 ? words[0] : 0) << "length " << n << " at " << start;
            EXPECT_EQ(head[1], words.size() > 1 ? words[1] : 0) << "length " << n << " at " << start;
            // The same head from two whole loads, the bytes past a short
            // text being readable here.
            uint64_t within[2];
            KeyBytes::TextHeadWithin(p, static_cast<uint16_t>(n), within);
            EXPECT_EQ(within[0], head[0]) << "length " << n << " at " << start;
            EXPECT_EQ(within[1], head[1]) << "length " << n << " at " << start;
            const uint64_t plain = PlainMixText(7, p, n);
            EXPECT_EQ(KeyBytes::MixText(7, p, static_cast<uint16_t>(n)), plain) << "length " << n << " at " << start;
            EXPECT_EQ(KeyBytes::MixTextHead(7, p, static_cast<uint16_t>(n), head), plain)
                << "length " << n << " at " << start;
            if (n >= 8) {
                for (unsigned tail = 0; tail < 8; ++tail)
                    EXPECT_EQ(KeyBytes::TailWordEnding(p + n, tail), KeyBytes::TailWord(p + n - tail, tail))
                        << "length " << n << " tail " << tail;
            }
        }
    }
}
