// The exact sum of 4-byte floats: what each kind of value adds, the one
// rounding at the end, and the same bits in whatever order the values come.
#include "dataframe/columns/FloatSum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using EvalCore::FloatSum;

namespace {

double SumOf(const std::vector<float>& values)
{
    __int128 words[FloatSum::kWords] = {};
    for (float v : values)
        FloatSum::Add(words, v);
    return FloatSum::Value(words);
}

const float kInf = std::numeric_limits<float>::infinity();
const float kTiny = std::numeric_limits<float>::denorm_min();
const float kHuge = std::numeric_limits<float>::max();

TEST(FloatSum, AddsExactlyAndRoundsOnceToTheNearestDouble)
{
    struct Case {
        const char* name;
        std::vector<float> values;
        double expected;
    };
    const double two53 = 9007199254740992.0;
    const Case cases[] = {
        {"no values", {}, 0.0},
        {"small exact values", {1.5f, 2.25f, -0.75f}, 3.0},
        {"values that cancel", {7.0f, -7.0f}, 0.0},
        {"negative zeros", {-0.0f, -0.0f}, 0.0},
        {"a negative sum", {-1.5f, 0.25f}, -1.25},
        {"a small value beside large ones that cancel", {1e30f, 1.0f, -1e30f}, 1.0},
        {"subnormals", {kTiny, kTiny, kTiny}, 3 * double(kTiny)},
        {"the largest floats", {kHuge, kHuge}, 2 * double(kHuge)},
        {"a tie rounds to even", {float(two53), 1.0f}, two53},
        {"a tie above an odd one rounds up", {float(two53), 2.0f, 1.0f}, two53 + 4},
        {"just above a tie rounds up", {float(two53), 1.0f, 1.0f / 1024}, two53 + 2},
        {"positive infinity", {1.0f, kInf}, std::numeric_limits<double>::infinity()},
        {"negative infinity", {-kInf, 5.0f}, -std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        const double got = SumOf(c.values);
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.expected))
            << c.name << ": " << got << " for " << c.expected;
    }
    EXPECT_TRUE(std::isnan(SumOf({kInf, -kInf}))) << "both infinities";
    EXPECT_TRUE(std::isnan(SumOf({1.0f, std::numeric_limits<float>::quiet_NaN()}))) << "a not-a-number";
}

// Random values of every magnitude and sign: any order, and any split into
// parts joined afterwards, give the same bits; and where a plain double sum
// is exact (values of few bits), the same value.
TEST(FloatSum, TheSumIsTheSameInEveryOrderAndSplit)
{
    std::mt19937 random(3);
    std::vector<float> wide(5000), narrow(5000);
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = std::ldexp(float(random() % 16777216), int(random() % 200) - 150) * (random() % 2 ? 1.0f : -1.0f);
        narrow[i] = float(int(random() % 200000) - 100000) / 64.0f;
    }
    double plain = 0;
    for (float v : narrow)
        plain += v;
    EXPECT_EQ(SumOf(narrow), plain);
    const double once = SumOf(wide);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(wide.begin(), wide.end(), random);
        EXPECT_EQ(std::bit_cast<uint64_t>(SumOf(wide)), std::bit_cast<uint64_t>(once)) << "order " << round;
        __int128 left[FloatSum::kWords] = {}, right[FloatSum::kWords] = {};
        const size_t cut = random() % wide.size();
        for (size_t i = 0; i < wide.size(); ++i)
            FloatSum::Add(i < cut ? left : right, wide[i]);
        FloatSum::Join(left, right);
        EXPECT_EQ(std::bit_cast<uint64_t>(FloatSum::Value(left)), std::bit_cast<uint64_t>(once)) << "split " << round;
    }
}

} // namespace

// The word a value changes, which callers ask of the memory ahead, is the
// one Add changes and no other, from the subnormals to the largest floats,
// either sign, the limbs' edges, infinities and not-a-numbers.
TEST(FloatSum, WordOfNamesTheOneWordAddChanges)
{
    struct Case {
        const char* name;
        float value;
        unsigned word;
    };
    const Case cases[] = {
        {"the least subnormal", kTiny, 0},
        {"a negative subnormal", -kTiny * 3, 0},
        {"the least normal", std::numeric_limits<float>::min(), 0},
        {"the last scale of the first limb", std::ldexp(1.0f, -63), 0},
        {"the first scale of the second limb", std::ldexp(1.0f, -62), 1},
        {"one", 1.0f, 1},
        {"a price", -1234.56f, 2},
        {"a large value", 1e30f, 3},
        {"the largest float", kHuge, 3},
        {"plus infinity", kInf, 4},
        {"minus infinity", -kInf, 4},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatSum::WordOf(c.value), c.word);
        __int128 words[FloatSum::kWords] = {};
        FloatSum::Add(words, c.value);
        for (unsigned j = 0; j < FloatSum::kWords; ++j)
            EXPECT_EQ(words[j] != 0, j == c.word) << "word " << j;
    }
}
