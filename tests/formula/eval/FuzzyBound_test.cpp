// The word-parallel subsequence behind the fuzzy scores against the classic
// table, and the bound that refuses texts too long to score in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "formula/kernels/FuzzyScore.h"
#include "tests/formula/eval/DashEvalFixture.h"

namespace {

double ReferenceRatio(const std::string& a, const std::string& b)
{
    std::vector<std::vector<size_t>> table(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    const size_t total = a.size() + b.size();
    return total == 0 ? 100.0 : 100.0 * (1.0 - static_cast<double>(total - 2 * table[a.size()][b.size()]) / total);
}

std::string RandomText(std::mt19937& random, size_t length, char letters)
{
    std::uniform_int_distribution<int> pick(0, letters - 1);
    std::string text(length, 'a');
    for (char& c : text)
        c = static_cast<char>('a' + pick(random));
    return text;
}

TEST(FuzzyBound, WordParallelRatiosMatchTheClassicTable)
{
    std::mt19937 random(7);
    for (size_t a : {0u, 1u, 5u, 63u, 64u, 65u, 130u, 200u})
        for (size_t b : {0u, 3u, 64u, 129u, 300u})
            for (char letters : {2, 4, 26}) {
                const std::string x = RandomText(random, a, letters);
                const std::string y = RandomText(random, b, letters);
                EXPECT_DOUBLE_EQ(Fuzzy::Ratio(x, y), ReferenceRatio(x, y)) << a << " x " << b << " over " << int(letters);
            }
    // A needle longer than one word found inside a longer text.
    const std::string needle = RandomText(random, 150, 26);
    const std::string text = RandomText(random, 400, 26) + needle + RandomText(random, 300, 26);
    const Fuzzy::Alignment found = Fuzzy::PartialRatioAlignment(text, needle);
    EXPECT_DOUBLE_EQ(found.score, 100.0);
    EXPECT_EQ(found.sourceStart, 400u);
    EXPECT_EQ(found.sourceEnd, 550u);
}

TEST(FuzzyBound, TextsTooLongToScoreInTimeAreRefused)
{
    std::mt19937 random(11);
    eval_test::World world;
    world.grid.SetCell("Sheet1", 6, 0, RandomText(random, 100000, 26));
    world.grid.SetCell("Sheet1", 6, 1, RandomText(random, 2000, 26));
    world.grid.SetCell("Sheet1", 6, 2, "needle in a haystack");
    // The best stretch of 2000 bytes in 100000 is past the bound, so both
    // refuse before any scoring; the whole-text score of the two is within it.
    EXPECT_GT(Fuzzy::PartialRatioWork(100000, 2000), Fuzzy::MaxWork);
    EXPECT_LE(Fuzzy::RatioWork(100000, 2000), Fuzzy::MaxWork);
    EXPECT_EQ(world.Evaluate("FUZZY_CONTAINS(G2,G1)"), "#VALUE!");
    EXPECT_EQ(world.eval.errorDetail, "FUZZY_CONTAINS error: the texts are too long to compare (100000 and 2000 bytes)");
    EXPECT_EQ(world.Evaluate("FUZZY_REPLACE(G2,50,G1,\"x\")"), "#VALUE!");
    // Whole-text scores of long texts stay within the bound.
    EXPECT_NE(world.Evaluate("FUZZY_MATCH(G2,G1)"), "#VALUE!");
    EXPECT_EQ(world.Evaluate("FUZZY_CONTAINS(G3,G1&G3)"), "100");
}

} // namespace
