// The gap buffer behind the text maps' characters: random edits read back
// exactly as the same edits on a plain vector, wherever the gap stands.
#include "ui/text/UIGapBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using UILib::UIGapBuffer;

::testing::AssertionResult SameAs(const UIGapBuffer<int>& buffer, const std::vector<int>& expected)
{
    if (buffer.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << buffer.size() << ", expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (buffer[i] != expected[i])
            return ::testing::AssertionFailure() << "element " << i << ": " << buffer[i] << ", expected " << expected[i];
    // The iterators walk the same sequence as the indexes.
    if (!std::equal(buffer.begin(), buffer.end(), expected.begin(), expected.end()))
        return ::testing::AssertionFailure() << "the iterators read another sequence";
    return ::testing::AssertionSuccess();
}

TEST(UIGapBuffer, RandomEditsMatchAVector)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](size_t hi) { return std::uniform_int_distribution<size_t>(0, hi)(rng); };
        std::vector<int> plain(pick(50));
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i] = int(i);
        UIGapBuffer<int> gap(plain);
        int next = 1000;
        for (int step = 0; step < 300; ++step) {
            const size_t at = pick(plain.size());
            switch (pick(5)) {
            case 0: case 1: { // insert a run, often next to the last edit
                std::vector<int> run(pick(6) + 1);
                for (int& v : run)
                    v = next++;
                plain.insert(plain.begin() + std::ptrdiff_t(at), run.begin(), run.end());
                gap.insert(gap.begin() + std::ptrdiff_t(at), run.begin(), run.end());
                break;
            }
            case 2: { // erase a run
                const size_t end = std::min(plain.size(), at + pick(8));
                plain.erase(plain.begin() + std::ptrdiff_t(at), plain.begin() + std::ptrdiff_t(end));
                gap.erase(gap.begin() + std::ptrdiff_t(at), gap.begin() + std::ptrdiff_t(end));
                break;
            }
            case 3: // one element, at the end or written in place
                if (pick(1) == 0 || plain.empty()) {
                    plain.push_back(next);
                    gap.push_back(next++);
                } else {
                    const size_t i = std::min(at, plain.size() - 1);
                    plain[i] = -plain[i];
                    gap[i] = -gap[i];
                }
                break;
            case 4: // room made ahead changes nothing that can be read
                gap.reserve(gap.size() + pick(100));
                EXPECT_GE(gap.capacity(), gap.size());
                break;
            default: { // taken out whole and put back, as a full layout does
                std::vector<int> taken = gap.Take();
                ASSERT_TRUE(gap.empty());
                ASSERT_EQ(taken, plain);
                gap = std::move(taken);
                break;
            }
            }
            ASSERT_TRUE(SameAs(gap, plain)) << "after step " << step;
        }
        const std::vector<int> copied = gap;
        EXPECT_EQ(copied, plain);
    }
}

TEST(UIGapBuffer, EndsAndClear)
{
    UIGapBuffer<int> gap({1, 2, 3});
    gap.insert(gap.begin() + 1, 9); // the gap now stands inside
    EXPECT_EQ(gap.front(), 1);
    EXPECT_EQ(gap.back(), 3);
    EXPECT_EQ(gap.end() - gap.begin(), 4);
    EXPECT_EQ(*(gap.begin() + 1), 9);
    EXPECT_EQ(gap.begin()[2], 2);
    gap.clear();
    EXPECT_TRUE(gap.empty());
    EXPECT_EQ(gap.begin(), gap.end());
    gap.push_back(5);
    EXPECT_TRUE(SameAs(gap, {5}));
}

TEST(UIGapBuffer, ElementsThatOwnMemoryKeepItWhenTheGapIsEmpty)
{
    // A buffer made from a full vector has no gap: the first edit before its
    // end must not move the elements behind it onto themselves.
    UILib::UIGapBuffer<std::string> gap(std::vector<std::string>{"alpha", "beta", "gamma", "delta"});
    gap.erase(gap.begin() + 1, gap.begin() + 2);
    EXPECT_EQ(std::vector<std::string>(gap), (std::vector<std::string>{"alpha", "gamma", "delta"}));
    UILib::UIGapBuffer<std::string> full(std::vector<std::string>{"alpha", "beta"});
    const std::string added = "between";
    full.insert(full.begin() + 1, added);
    EXPECT_EQ(std::vector<std::string>(full), (std::vector<std::string>{"alpha", "between", "beta"}));
}

} // namespace
