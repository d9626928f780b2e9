// Similarity scores of two texts from 0 to 100 (100: the same bytes), from
// their Indel distance: the insertions and deletions that turn one into the
// other. Lengths and positions count bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Fuzzy {

// 100 x (1 - distance / (length a + length b)); two empty texts score 100.
double Ratio(std::string_view a, std::string_view b);
// As Ratio, but 0 when either text is empty.
double QuickRatio(std::string_view a, std::string_view b);

// The best Ratio of the shorter text against the stretches of the longer
// one (windows of the shorter text's length, and the shorter prefixes and
// suffixes at the longer text's ends); the first best stretch wins. The
// source range lies in a, the destination range in b.
struct Alignment {
    double score = 0;
    size_t sourceStart = 0;
    size_t sourceEnd = 0;
    size_t destinationStart = 0;
    size_t destinationEnd = 0;
};
Alignment PartialRatioAlignment(std::string_view a, std::string_view b);

// The work of a score of texts of these lengths, in 64-bit word steps, and
// the most one formula call may spend (a few times a plain loop of as many
// steps, well under a second): longer texts are refused rather than holding
// up the sheet.
uint64_t RatioWork(size_t a, size_t b);
uint64_t PartialRatioWork(size_t a, size_t b);
inline constexpr uint64_t MaxWork = 300000000;

} // namespace Fuzzy
