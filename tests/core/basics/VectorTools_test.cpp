// MLib vector templates: reordering by index, sorted de-duplication, bounded
// text-to-number conversion (also under a comma-decimal locale) and printing.
#include "core/basics/MathLib.h"

#include "CommaLocale.h"
#include "support/ReportCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Order = std::vector<uint64_t>;
using Texts = std::vector<std::string>;

// Slot i of the result takes values[order[i]]. For {2, 0, 1} that gives c, a, b; the inverse
// reading, which sends element i to slot order[i], would give b, c, a and fail the first row.
TEST(ApplyPermutation, GathersByIndex)
{
    struct Case { const char* name; Texts values; Order order; Texts result; };
    // Only as many order entries count as there are values, so {1, 0, 7} works for two values
    // although 7 is out of range. A bad or missing index within that count must leave the vector
    // exactly as it was, not half reordered.
    const Case cases[] = {
        {"rotate three", {"a", "b", "c"}, {2, 0, 1}, {"c", "a", "b"}},
        {"identity", {"a", "b", "c"}, {0, 1, 2}, {"a", "b", "c"}},
        {"one cycle of four", {"a", "b", "c", "d"}, {1, 2, 3, 0}, {"b", "c", "d", "a"}},
        {"two swaps", {"a", "b", "c", "d"}, {1, 0, 3, 2}, {"b", "a", "d", "c"}},
        {"empty", {}, {}, {}},
        {"extra order entries ignored", {"a", "b"}, {1, 0, 7}, {"b", "a"}},
        {"index out of range leaves values", {"a", "b", "c"}, {0, 3, 1}, {"a", "b", "c"}},
        {"repeated index leaves values", {"a", "b", "c"}, {1, 1, 0}, {"a", "b", "c"}},
        {"short order leaves values", {"a", "b", "c"}, {1, 0}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        Texts values = c.values;
        MLib::MApplyPermutationInPlace(values, c.order);
        EXPECT_EQ(values, c.result) << c.name;
    }
}

TEST(ApplyPermutation, LargeRandomOrderMatchesGather)
{
    // A fixed seed gives the same values and order on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::vector<double> values(1000);
    for (double& v : values)
        v = std::uniform_real_distribution<double>(-1, 1)(random);
    Order order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);

    std::vector<double> gathered;
    // The expected result has to be gathered first, because the in-place call overwrites the
    // values it is read from.
    for (uint64_t k : order)
        gathered.push_back(values[k]);
    MLib::MApplyPermutationInPlace(values, order);
    EXPECT_EQ(values, gathered);
}

TEST(ApplyPermutation, ElementTypesAndMoveOnly)
{
    std::vector<std::array<int64_t, 2>> pairs = {{1, 2}, {3, 4}, {5, 6}};
    MLib::MApplyPermutationInPlace(pairs, Order{2, 0, 1});
    EXPECT_EQ(pairs, (std::vector<std::array<int64_t, 2>>{{5, 6}, {1, 2}, {3, 4}}));

    std::vector<std::vector<int>> rows = {{1}, {2, 2}, {}};
    MLib::MApplyPermutationInPlace(rows, Order{1, 2, 0});
    EXPECT_EQ(rows, (std::vector<std::vector<int>>{{2, 2}, {}, {1}}));

    // Swaps only: an element type that cannot be copied still moves along.
    std::vector<std::unique_ptr<int>> owned;
    // Element i holds the number i, so the values read back afterwards must spell out the order
    // itself.
    for (int i = 0; i < 4; ++i)
        owned.push_back(std::make_unique<int>(i));
    MLib::MApplyPermutationInPlace(owned, Order{3, 1, 0, 2});
    std::vector<int> seen;
    for (const auto& p : owned)
        seen.push_back(*p);
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 0, 2}));
}

TEST(DedupVector, SortedAndUnique)
{
    // The result comes back in ascending order, so the order of first appearance is lost along
    // with the repeats.
    std::vector<int> ints = {3, 1, 3, 2, 1};
    MLib::MDedupVector(ints);
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 3}));

    Texts texts = {"b", "a", "b", ""};
    MLib::MDedupVector(texts);
    EXPECT_EQ(texts, (Texts{"", "a", "b"}));

    // The low 32 bits of 1 << 40 are all zero, so a comparison cut to 32 bits would merge it with
    // the 0 in the list.
    std::vector<int64_t> wide = {int64_t(1) << 40, -5, int64_t(1) << 40, -5, 0};
    MLib::MDedupVector(wide);
    EXPECT_EQ(wide, (std::vector<int64_t>{-5, 0, int64_t(1) << 40}));

    std::vector<int> empty;
    MLib::MDedupVector(empty);
    EXPECT_TRUE(empty.empty());
}

// Runs one integer conversion with out preset to a marker; returns the result
// and the value left in out.
template <typename T>
std::pair<bool, T> ConvertInt(const std::string& text, T marker)
{
    // The marker shows whether the conversion wrote to out at all, which the returned flag alone
    // cannot tell.
    T out = marker;
    bool ok = MLib::MConvertCharsToINT(&out, text.data(), text.size());
    return {ok, out};
}

TEST(ConvertChars, Integers)
{
    struct Case { const char* text; bool ok; int value; };
    // False does not mean that nothing was written. "42x" and "1.5" fail because text is left
    // over, yet leave 42 and 1 behind. With no digits to read, or a number that does not fit, such
    // as 2147483648, the marker -1 stays.
    const Case cases[] = {
        {"42", true, 42},          {"42x", false, 42},        {"-", false, -1},  {"", false, -1},
        {"+1", false, -1},         {" 5", false, -1},         {"-17", true, -17}, {"0007", true, 7},
        {"2147483648", false, -1}, {"-2147483648", true, std::numeric_limits<int>::min()},
        {"1.5", false, 1},
    };
    for (const Case& c : cases) {
        auto [ok, value] = ConvertInt<int>(c.text, -1);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    // A negative number is refused for an unsigned target instead of wrapping round to a large
    // value.
    auto [unsignedOk, unsignedValue] = ConvertInt<unsigned int>("-5", 9u);
    EXPECT_FALSE(unsignedOk);
    EXPECT_EQ(unsignedValue, 9u);
    auto [wideOk, wideValue] = ConvertInt<int64_t>("9223372036854775807", 0);
    EXPECT_TRUE(wideOk);
    EXPECT_EQ(wideValue, std::numeric_limits<int64_t>::max());

    // Only the given range is read, never beyond it.
    const char buffer[] = {'1', '2', '3', '4', '5', '6'};
    // The buffer has no terminating zero and more digits follow, so the 123 can only come from
    // respecting the length of 3.
    int value = 0;
    EXPECT_TRUE(MLib::MConvertCharsToINT(&value, buffer, 3));
    EXPECT_EQ(value, 123);
}

void ExpectFloatConversions()
{
    // The length may be shorter than the text: "2.50000" with length 3 is read as "2.5" and counts
    // as fully used.
    struct Case { const char* text; uint64_t length; bool ok; double value; };
    const double marker = -99;
    // "1,5" must stop at the comma and leave 1 in both locales. A conversion that followed the
    // locale would accept it as one and a half under the comma locale.
    const Case cases[] = {
        {"1e3", 3, true, 1000},          {"1.5x", 4, false, 1.5},     {"-0.25", 5, true, -0.25},
        {"abc", 3, false, marker},       {"", 0, false, marker},      {"2.50000", 3, true, 2.5},
        {"1,5", 3, false, 1},            {"6.02E23", 7, true, 6.02e23}, {".5", 2, true, 0.5},
    };
    for (const Case& c : cases) {
        double out = marker;
        EXPECT_EQ(MLib::MConvertCharsToFLT(&out, c.text, c.length), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;

        // With a fallback a failed conversion leaves no partial result: "1.5x" leaves 1.5 in the
        // call above, but 7 here.
        double withFallback = marker;
        MLib::MConvertCharsToFLT(&withFallback, c.text, c.length, 7.0);
        EXPECT_EQ(withFallback, c.ok ? c.value : 7.0) << c.text;
    }

    double inf = 0;
    EXPECT_TRUE(MLib::MConvertCharsToFLT(&inf, "inf", 3));
    EXPECT_TRUE(std::isinf(inf));
    float single = 0;
    EXPECT_TRUE(MLib::MConvertCharsToFLT(&single, "0.1", 3));
    EXPECT_EQ(single, 0.1f);
}

TEST(ConvertChars, FloatingPoint) { ExpectFloatConversions(); }

TEST(ConvertChars, FloatingPointUnderCommaDecimalLocale)
{
    // The locale object has to live across the conversions, which repeat the same table with the
    // same expected results.
    tarvo::test::CommaLocale locale;
    RecordProperty("locale", locale.Kind());
    ExpectFloatConversions();
}

TEST(LogVector, ReportsABracedListAtDebug)
{
    struct Case { std::vector<int64_t> values; const char* text; };
    const Case cases[] = {
        {{1, -2}, "{ 1, -2 }\n"},
        {{}, "{  }\n"},
        {{1234567}, "{ 1234567 }\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each row keeps the text and the event count of one call apart from the
        // next.
        tarvo::test::ReportCapture said;
        MLib::MLogVector(c.values);
        EXPECT_EQ(said.Texts(Report::Level::Debug), c.text);
        // The whole list must arrive as a single report, not as one per element.
        EXPECT_EQ(said.Events().size(), 1u);
    }
}

TEST(LogVector, NoGroupingUnderAGroupingLocale)
{
    tarvo::test::CommaLocale locale;
    // Without digit grouping in the active locale the comparison below would pass without proving
    // anything, so the test stops here in that case.
    ASSERT_FALSE(std::use_facet<std::numpunct<char>>(std::locale()).grouping().empty());
    tarvo::test::ReportCapture said;
    MLib::MLogVector(std::vector<int64_t>{1234567, -7654321});
    EXPECT_EQ(said.Texts(Report::Level::Debug), "{ 1234567, -7654321 }\n");
}

} // namespace
