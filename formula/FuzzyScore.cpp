// Indel-distance scores: the longest common subsequence by one row of the
// classic table, and the partial ratio by sliding the shorter text over the
// longer.
#include "formula/FuzzyScore.h"

#include <algorithm>
#include <vector>

namespace Fuzzy {

namespace {

size_t CommonSubsequence(std::string_view a, std::string_view b, std::vector<size_t>& row)
{
    // The row is sized by the second text, so the shorter one goes there to keep it small.
    if (a.size() < b.size())
        std::swap(a, b);
    row.assign(b.size() + 1, 0);
    for (char x : a) {
        // Holds the previous row's value at j - 1, which the loop has already overwritten in
        // place.
        size_t diagonal = 0;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = x == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row[b.size()];
}

double RatioWith(std::string_view a, std::string_view b, std::vector<size_t>& row)
{
    const size_t total = a.size() + b.size();
    // Two empty texts count as equal; this also avoids dividing by zero.
    if (total == 0)
        return 100.0;
    // "abcd" and "abed" share "abd": 8 - 2 * 3 = 2, and 1 - 2/8 gives a score of 75.
    const size_t distance = total - 2 * CommonSubsequence(a, b, row);
    return 100.0 * (1.0 - static_cast<double>(distance) / static_cast<double>(total));
}

} // namespace

double Ratio(std::string_view a, std::string_view b)
{
    std::vector<size_t> row;
    return RatioWith(a, b, row);
}

// Unlike Ratio, two empty texts score 0 here, not 100.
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
        std::vector<size_t> row;
        const size_t m = shorter.size();
        const size_t n = longer.size();
        auto consider = [&](size_t start, size_t end) {
            const double score = RatioWith(shorter, longer.substr(start, end - start), row);
            // The second test accepts the first window even at score 0. After that only a strictly
            // better score wins, so the earliest of equal windows is kept.
            if (score > best.score || best.destinationEnd == 0) {
                best.score = score;
                best.destinationStart = start;
                best.destinationEnd = end;
            }
            return score == 100.0;
        };
        bool perfect = false;
        // Three passes cover windows cut off at the start, full windows, and windows cut off at
        // the end. For lengths 2 and 4, "abcd" gives "a", "ab", "bc", "cd" and "d". A perfect
        // score stops them all.
        for (size_t end = 1; end < m && !perfect; ++end)
            perfect = consider(0, end);
        for (size_t start = 0; start + m <= n && !perfect; ++start)
            perfect = consider(start, start + m);
        for (size_t start = n - m + 1; start < n && !perfect; ++start)
            perfect = consider(start, n);
        best.sourceStart = 0;
        best.sourceEnd = m;
    }
    // The window was found in the longer text. When that is a, the ranges trade places so that
    // source always refers to a, the range FUZZY_REPLACE cuts out.
    if (swapped) {
        std::swap(best.sourceStart, best.destinationStart);
        std::swap(best.sourceEnd, best.destinationEnd);
    }
    return best;
}

} // namespace Fuzzy
