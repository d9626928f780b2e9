// Indel-distance scores and the partial ratio's alignment: which stretch of
// which text the best score belongs to.
#include <gtest/gtest.h>

#include <string>

#include "formula/kernels/FuzzyScore.h"

namespace {

// Scores here are 100 * (1 - distance / combined length), where only insertions and deletions
// count, so a replaced letter costs two.
TEST(FuzzyScore, RatiosCountInsertionsAndDeletions)
{
    // One letter differs: 2 edits over 8 letters leaves 75.
    EXPECT_DOUBLE_EQ(Fuzzy::Ratio("abcd", "abce"), 75.0);
    EXPECT_DOUBLE_EQ(Fuzzy::Ratio("", ""), 100.0);
    EXPECT_DOUBLE_EQ(Fuzzy::Ratio("abc", ""), 0.0);
    EXPECT_DOUBLE_EQ(Fuzzy::Ratio("ab", "ba"), 50.0);
    // The longest common subsequence, "ittn", has 4 letters, so 13 - 2 * 4 = 5 edits remain.
    EXPECT_DOUBLE_EQ(Fuzzy::Ratio("kitten", "sitting"), 100.0 * (1.0 - 5.0 / 13.0));
    EXPECT_DOUBLE_EQ(Fuzzy::Ratio("abcdef", "fedcba"), Fuzzy::Ratio("fedcba", "abcdef"));
    // Two empty texts score 0 here but 100 under Ratio.
    EXPECT_DOUBLE_EQ(Fuzzy::QuickRatio("", ""), 0.0);
    EXPECT_DOUBLE_EQ(Fuzzy::QuickRatio("abcd", "abce"), 75.0);
}

TEST(FuzzyScore, PartialRatioAlignsTheShorterTextInTheLonger)
{
    struct Case {
        const char* name;
        std::string a, b;
        double score;
        // Ends are exclusive, and source always refers to the first argument, even when it is the
        // longer text.
        size_t sourceStart, sourceEnd, destinationStart, destinationEnd;
    };
    // In the last case "ab" against "abc" is 1 edit over 5 letters, hence 80 for stretch 4 to 6.
    const Case cases[] = {
        {"needle inside the first text", "xxabcxx", "abc", 100, 2, 5, 0, 3},
        {"needle inside the second text", "abc", "xxabcxx", 100, 0, 3, 2, 5},
        {"first text shorter is taken whole", "abc", "abcdef", 100, 0, 3, 0, 3},
        {"one empty text", "abc", "", 0, 0, 0, 0, 0},
        {"two empty texts", "", "", 100, 0, 0, 0, 0},
        {"first best stretch wins", "abxab", "ab", 100, 0, 2, 0, 2},
        {"a shorter stretch at the end", "xxxxab", "abc", 80, 4, 6, 0, 3},
    };
    for (const Case& c : cases) {
        const Fuzzy::Alignment got = Fuzzy::PartialRatioAlignment(c.a, c.b);
        EXPECT_DOUBLE_EQ(got.score, c.score) << c.name;
        EXPECT_EQ(got.sourceStart, c.sourceStart) << c.name;
        EXPECT_EQ(got.sourceEnd, c.sourceEnd) << c.name;
        EXPECT_EQ(got.destinationStart, c.destinationStart) << c.name;
        EXPECT_EQ(got.destinationEnd, c.destinationEnd) << c.name;
    }
}

} // namespace
