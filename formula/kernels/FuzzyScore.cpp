// Indel-distance scores: the longest common subsequence in 64-bit words, and
// the partial ratio by sliding the shorter text over the longer.
#include "formula/kernels/FuzzyScore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace Fuzzy {

namespace {

// The longest common subsequence of a fixed pattern and any text, 64 pattern
// bytes per word (Hyyro's bit-parallel form of the classic table): a bit of
// v is cleared where the pattern byte extends the subsequence.
class PatternBits {
public:
    // Rounds up to whole words: 64 bytes take one word, 65 take two.
    explicit PatternBits(std::string_view pattern) : length(pattern.size()), words((pattern.size() + 63) / 64)
    {
        // One row of words per byte value, kept side by side. With two words, the byte 97 at
        // position 70 sets bit 6 of masks[97 * 2 + 1]. The cast to unsigned char keeps bytes from
        // 0x80 up from giving a negative index.
        masks.assign(256 * words, 0);
        for (size_t i = 0; i < pattern.size(); ++i)
            masks[static_cast<unsigned char>(pattern[i]) * words + i / 64] |= uint64_t{1} << (i % 64);
    }

    // v is only scratch space: it is refilled on each call, and passing it in lets many calls
    // share one buffer.
    size_t Common(std::string_view text, std::vector<uint64_t>& v) const
    {
        if (length == 0 || text.empty())
            return 0;
        v.assign(words, ~uint64_t{0});
        for (char c : text) {
            const uint64_t* mask = masks.data() + static_cast<unsigned char>(c) * words;
            uint64_t carry = 0;
            for (size_t w = 0; w < words; ++w) {
                // For pattern "ab" and text "b", v starts as all ones and the mask is binary 10.
                // The sum wraps to 1, the unmatched bits are put back, and only bit 1 ends up
                // cleared: a common length of 1.
                const uint64_t u = v[w] & mask[w];
                const uint64_t partial = v[w] + u;
                const uint64_t sum = partial + carry;
                // Either addition may wrap, though not both; the carry makes the words act as one
                // long integer, so matches run on across a 64-byte border.
                carry = (partial < v[w]) | (sum < partial);
                v[w] = sum | (v[w] & ~mask[w]);
            }
        }
        size_t cleared = 0;
        for (size_t w = 0; w < words; ++w) {
            uint64_t bits = ~v[w];
            // Counts only the pattern's own bits of the last word: the low 6 for a length of 70. A
            // multiple of 64 fills the word, and the shift would give an empty mask.
            if (w == words - 1 && length % 64 != 0)
                bits &= (uint64_t{1} << (length % 64)) - 1;
            cleared += static_cast<size_t>(std::popcount(bits));
        }
        return cleared;
    }

    size_t Length() const { return length; }

private:
    size_t length;
    size_t words;
    std::vector<uint64_t> masks;
};

double RatioOf(size_t common, size_t total)
{
    if (total == 0)
        return 100.0;
    // Common bytes are kept in both texts, hence twice. "abcd" and "abxd" share 3 of 8 bytes, so
    // the distance is 2 and the score 75. common must not exceed half of total, or the unsigned
    // subtraction wraps.
    const size_t distance = total - 2 * common;
    return 100.0 * (1.0 - static_cast<double>(distance) / static_cast<double>(total));
}

} // namespace

uint64_t RatioWork(size_t a, size_t b) { return static_cast<uint64_t>(std::max(a, b)) * ((std::min(a, b) + 63) / 64); }

uint64_t PartialRatioWork(size_t a, size_t b)
{
    // Each stretch also costs a fixed start and count, worth about 64 steps.
    const uint64_t shorter = std::min(a, b);
    // An upper bound on the stretches tried, which number one less than both lengths together.
    const uint64_t windows = std::max(a, b) + shorter;
    return windows * (shorter * ((shorter + 63) / 64) + 64);
}

double Ratio(std::string_view a, std::string_view b)
{
    // The shorter text becomes the pattern, as RatioWork assumes, so fewer words are stepped per
    // byte; the common length is the same either way round.
    if (a.size() < b.size())
        std::swap(a, b);
    std::vector<uint64_t> v;
    return RatioOf(PatternBits(b).Common(a, v), a.size() + b.size());
}

double QuickRatio(std::string_view a, std::string_view b) { return a.empty() || b.empty() ? 0.0 : Ratio(a, b); }

Alignment PartialRatioAlignment(std::string_view a, std::string_view b)
{
    const bool swapped = a.size() > b.size();
    const std::string_view shorter = swapped ? b : a;
    const std::string_view longer = swapped ? a : b;
    Alignment best;
    if (shorter.empty()) {
        best.score = longer.empty() ? 100.0 : 0.0;
    } else {
        // Built once and matched against every stretch, so the masks are not made again per
        // window.
        const PatternBits pattern(shorter);
        std::vector<uint64_t> v;
        const size_t m = shorter.size();
        const size_t n = longer.size();
        auto consider = [&](size_t start, size_t end) {
            const double score = RatioOf(pattern.Common(longer.substr(start, end - start), v), m + end - start);
            // Every stretch ends at 1 or later, so an end of 0 means none was recorded yet and
            // even a score of 0 is taken. The strict comparison keeps the earliest of equal
            // scores.
            if (score > best.score || best.destinationEnd == 0) {
                best.score = score;
                best.destinationStart = start;
                best.destinationEnd = end;
            }
            return score == 100.0;
        };
        bool perfect = false;
        // For lengths 3 and 5 the three loops try prefixes of 1 and 2 bytes, windows at 0, 1 and
        // 2, then suffixes from 3 and 4. A perfect score ends them all.
        for (size_t end = 1; end < m && !perfect; ++end)
            perfect = consider(0, end);
        for (size_t start = 0; start + m <= n && !perfect; ++start)
            perfect = consider(start, start + m);
        for (size_t start = n - m + 1; start < n && !perfect; ++start)
            perfect = consider(start, n);
        best.sourceStart = 0;
        best.sourceEnd = m;
    }
    // The search put its ranges in terms of shorter and longer; when b was the shorter they trade
    // places, so the source range is a's again.
    if (swapped) {
        std::swap(best.sourceStart, best.destinationStart);
        std::swap(best.sourceEnd, best.destinationEnd);
    }
    return best;
}

} // namespace Fuzzy
