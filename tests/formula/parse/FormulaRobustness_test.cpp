// Every formula reader takes arbitrary text without crashing and keeps its
// result tables consistent (run under the address sanitizer in CI).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "formula/parse/FormulaChecker.h"
#include "formula/parse/FormulaMapParser.h"
#include "formula/parse/FormulaParser.h"

namespace {

std::string RandomFormula(std::mt19937& rng)
{
    static const std::string alphabet = "AB1 2.$:!'\"()[]{},+-*/^%&<=>#_aTRUEFALSESUM\x80\xff";
    const size_t len = rng() % 24;
    std::string f;
    for (size_t k = 0; k < len; ++k) f += alphabet[rng() % alphabet.size()];
    return f;
}

template <typename Tree>
void ExpectConsistent(const Tree& d, const std::string& f)
{
    const int n = int(d.tokens.size());
    ASSERT_EQ(int(d.kinds.size()), n) << f;
    ASSERT_EQ(int(d.parents.size()), n) << f;
    ASSERT_EQ(int(d.children.size()), n) << f;
    for (int j = 0; j < n; ++j)
        for (int child : d.children[j]) {
            ASSERT_TRUE(child >= 0 && child < n) << f;
            EXPECT_EQ(d.parents[child], j) << f;
        }
}

TEST(FormulaReaders, RandomTextNeverBreaksThem)
{
    std::mt19937 rng(2024);
    FormulaParser parser;
    FormulaChecker checker;
    FormulaMapParser mapped;
    for (int round = 0; round < 20000; ++round) {
        const std::string f = RandomFormula(rng);
        ExpectConsistent(parser.Parse(f), f);
        ExpectConsistent(mapped.Parse(f), f);
        std::string message;
        if (checker.Parse(f, message)) {
            ExpectConsistent(checker, f);
        } else {
            EXPECT_FALSE(message.empty()) << f;
        }
        ParseD syntax = parser.ParseSyntax(f);
        ASSERT_EQ(syntax.kinds.size(), syntax.tokens.size()) << f;
        ASSERT_EQ(syntax.ranges.size(), syntax.tokens.size()) << f;
        if (f.find_first_of("'\"") == std::string::npos) {
            // Without quotes nothing is dropped: the same characters come back
            // (a held sign may move behind the spaces that follow it).
            std::string joined;
            for (const auto& t : syntax.tokens) joined += t;
            std::string a = joined, b = f;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << f;
        }
    }
}

} // namespace
