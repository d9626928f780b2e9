// The search-box language: splitting expressions, reading comparisons and
// numbers per column type, wildcard patterns and plain case-blind terms.
#include "dataframe/ops/SearchTerms.h"

#include "data/values/ColumnTypes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace SearchTerms;

namespace {

using Strings = std::vector<std::string>;

// Checks each step from the text of a search box to a match on a cell, mostly with tables of
// cases. TokenizeString splits the text into terms and operators, and JoiningOperator reduces the
// operators to the single one that joins the terms. For number columns ParseComparison divides a
// term into a comparison code and number text, from which ReadNumber builds a NumberTest for the
// column's base type. Text cells are matched by TextTerm, as a substring or as a wildcard pattern.
// The tests share no state.
TEST(TokenizeString, SplitsOnWholeOperatorWordsOnly)
{
    struct Case {
        const char* text;
        Strings terms;
        Strings ops;
    };
    // Operators count only in capitals and between spaces. One at the start, or two in a row,
    // leave an empty term in the gap, but one at the end adds none: "a AND" gives one term and one
    // operator. Spaces around a term are dropped, those inside it stay.
    const Case cases[] = {
        {"apple OR pear", {"apple", "pear"}, {"OR"}},
        {"apple or pear", {"apple or pear"}, {}},
        {"NORTH", {"NORTH"}, {}},
        {"BRAND", {"BRAND"}, {}},
        {"ORANGE AND ANDES", {"ORANGE", "ANDES"}, {"AND"}},
        {"OR x", {"", "x"}, {"OR"}},
        {"a AND", {"a"}, {"AND"}},
        {"a OR  OR b", {"a", "", "b"}, {"OR", "OR"}},
        {"  lead  and  trail  ", {"lead  and  trail"}, {}},
        {"a  b OR   c", {"a  b", "c"}, {"OR"}},
        {"a\tOR\tb", {"a\tOR\tb"}, {}}, // only the space separates
        {"", {}, {}},
        {"     ", {}, {}},
        {"a AND b OR c", {"a", "b", "c"}, {"AND", "OR"}},
    };
    for (const Case& c : cases) {
        const SearchTokens tokens = CEval::TokenizeString(c.text);
        EXPECT_EQ(tokens.Terms, c.terms) << '"' << c.text << '"';
        EXPECT_EQ(tokens.Operators, c.ops) << '"' << c.text << '"';
    }
}

TEST(TokenizeString, MixedOperatorsAreRefused)
{
    std::string op, error;
    EXPECT_FALSE(JoiningOperator(CEval::TokenizeString("a AND b OR c"), op, error));
    EXPECT_EQ(error, "Must be all AND or all OR.");
    // No operator means a single term, here "a b", and the join falls back to OR.
    EXPECT_TRUE(JoiningOperator(CEval::TokenizeString("a b"), op, error));
    EXPECT_EQ(op, "OR");
    EXPECT_TRUE(JoiningOperator(CEval::TokenizeString("a AND b AND c"), op, error));
    EXPECT_EQ(op, "AND");
}

TEST(ParseComparison, ReadsOperatorAndNumberText)
{
    struct Case {
        const char* term;
        bool ok;
        int code;
        const char* number;
    };
    // Blanks may stand before the operator and between it and the number, but not after or inside
    // the number. An operator with no number passes here and is refused later by ReadNumber. The
    // empty term parses as NoComparison, whereas a term of blanks fails.
    const Case cases[] = {
        {">=10", true, GreaterEqual, "10"},
        {">= 10", true, GreaterEqual, "10"},
        {"  >= 10", true, GreaterEqual, "10"},
        {"==5", true, Equal, "5"},
        {"<-5", true, Less, "-5"},
        {"<=+5", true, LessEqual, "+5"},
        {">5.", true, Greater, "5."},
        {"<.5", true, Less, ".5"},
        {">", true, Greater, ""},
        {"", true, NoComparison, ""},
        {"5-3", false, 0, ""}, // no operator
        {"==5-3", true, Equal, "5-3"},
        {"=5", false, 0, ""},
        {">= 1 0", false, 0, ""},
        {">5 ", false, 0, ""},
        {"   ", false, 0, ""},
        {">1,000", false, 0, ""},
        {">1e3", false, 0, ""},
        {">--5", false, 0, ""},
        {">1.2.3", false, 0, ""},
    };
    for (const Case& c : cases) {
        std::string term = c.term;
        // 99 and "stale" reveal what a refused term does to the outputs: the number is cleared and
        // the code is left alone.
        int code = 99;
        std::string number = "stale";
        EXPECT_EQ(CEval::ParseComparison(term, code, number), c.ok) << '"' << c.term << '"';
        EXPECT_EQ(number, c.ok ? c.number : "") << '"' << c.term << '"';
        EXPECT_EQ(code, c.ok ? c.code : 99) << '"' << c.term << '"';
    }
}

TEST(ReadNumber, ConvertsByTheColumnType)
{
    struct Case {
        const char* number;
        int32_t base;
        bool ok;
    };
    // Integer types need a digit before the point, so "5." passes and ".5" does not, while the
    // float types take both. Values are refused as soon as they leave the column's range:
    // 2147483647 is the last INT accepted, and the long power of ten exceeds the largest float,
    // about 3.4e38.
    const Case cases[] = {
        {"-5", BaseInt, true},        {"+5", BaseInt, true},       {"5.", BaseInt, true},
        {".5", BaseInt, false},       {"-.5", BaseBigInt, false},  {".5", BaseFloat, true},
        {"-.5", BaseBigFloat, true},  {"", BaseInt, false},        {"-", BaseFloat, false},
        {".", BaseBigFloat, false},   {"2147483647", BaseInt, true}, {"2147483648", BaseInt, false},
        {"-2147483648", BaseInt, true}, {"-2147483649", BaseInt, false},
        {"9223372036854775807", BaseBigInt, true}, {"9223372036854775808", BaseBigInt, false},
        {"100000000000000000000000000000000000000000", BaseFloat, false},
        {"5-3", BaseInt, true},
    };
    for (const Case& c : cases) {
        NumberTest test;
        EXPECT_EQ(ReadNumber(c.number, Equal, c.base, test), c.ok) << c.number << " base " << c.base;
    }
    NumberTest test;
    // Conversion stops at the second sign, so "5-3" reads as 5 and is not computed as 2.
    ASSERT_TRUE(ReadNumber("5-3", Equal, BaseInt, test));
    EXPECT_TRUE(test.Matches(int32_t(5)));
}

TEST(ReadNumber, AFractionComparesExactlyWithIntegerCells)
{
    struct Case {
        int code;
        const char* number;
        int32_t cell;
        bool match;
    };
    // The fraction must survive for integer columns. Cutting 7.9 to 7 would make "less than 7.9"
    // lose the cell 7 and "equal" wrongly find it. Below zero, -8 is less than -7.5 and -7 is
    // greater, which a cut toward zero would get wrong for -7.
    const Case cases[] = {
        {Equal, "7.9", 7, false},       {Equal, "7.9", 8, false},      {Equal, "7.0", 7, true},
        {Less, "7.9", 7, true},         {Less, "7.9", 8, false},       {LessEqual, "7.9", 7, true},
        {Greater, "7.9", 7, false},     {Greater, "7.9", 8, true},     {GreaterEqual, "7.9", 8, true},
        {Less, "-7.5", -8, true},       {Less, "-7.5", -7, false},     {Greater, "-7.5", -7, true},
        {GreaterEqual, "-7.5", -8, false},
    };
    for (const Case& c : cases) {
        NumberTest test;
        ASSERT_TRUE(ReadNumber(c.number, c.code, BaseInt, test));
        EXPECT_EQ(test.Matches(c.cell), c.match) << c.code << ' ' << c.number << " vs " << c.cell;
        EXPECT_EQ(test.Matches(int64_t(c.cell)), c.match) << "as BIGINT";
    }
}

TEST(ReadNumber, NotANumberSatisfiesNoComparison)
{
    // The float nulls are NaN, for which each of these comparisons is false, so null cells drop
    // out by themselves. An INT null is an ordinary number and does match "less than 0", as the
    // last check shows.
    for (int code : {Equal, Less, LessEqual, Greater, GreaterEqual}) {
        NumberTest single, wide;
        ASSERT_TRUE(ReadNumber("0", code, BaseFloat, single));
        ASSERT_TRUE(ReadNumber("0", code, BaseBigFloat, wide));
        EXPECT_FALSE(single.Matches(_null_value_float));
        EXPECT_FALSE(wide.Matches(_null_value_bigfloat));
    }
    NumberTest below;
    ASSERT_TRUE(ReadNumber("0", Less, BaseInt, below));
    EXPECT_TRUE(below.Matches(_null_value_int)); // the INT null is the smallest integer
}

TEST(StringMatchWildcard, MatchesWholeCells)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A pattern has to cover the whole cell, so "a*c" refuses "abcd". The star takes any run, even
    // an empty one, and the question mark exactly one character. A tilde makes the next character
    // literal and also case-sensitive: "~A" matches "A" but not "a". A tilde at the end, with
    // nothing to escape, adds nothing.
    const Case cases[] = {
        {"a*c", "abc", true},    {"a*c", "ac", true},     {"a*c", "abcd", false}, {"*c*", "xxCyy", true},
        {"*c*", "xyz", false},   {"??", "ab", true},      {"??", "a", false},     {"??", "abc", false},
        {"~*", "*", true},       {"~*", "a", false},      {"~?", "?", true},      {"~?", "x", false},
        {"~~", "~", true},       {"*", "", true},         {"**", "", true},       {"", "", true},
        {"", "a", false},        {"ABC?", "abcd", true},  {"F*", "fish", true},   {"~A", "a", false},
        {"~A", "A", true},       {"a~", "a", true},       {"*~", "", true},       {"a*b*c", "aXbYbZc", true},
        {"é*", "É", false}, // only ASCII letters fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringMatchWildcard(c.pattern, c.text, unsigned(std::strlen(c.text))), c.match)
            << c.pattern << " ~ " << c.text;
}

TEST(TextTerm, PlainTermsAreCaseBlindSubstrings)
{
    struct Case {
        const char* term;
        const char* cell;
        bool match;
    };
    // An operator such as > is ordinary text here. In "xyxyz" the match for "xyz" starts at the
    // third character, inside the stretch where the first attempt failed, so the search must not
    // skip past it.
    const Case cases[] = {
        {"ABC", "xabcx", true}, {"F", "f", true}, {"fig", "FIG tree", true}, {"abc", "ab", false},
        {"", "", true},         {"", "x", true},  {">5", "a>5b", true},      {"xyz", "xyxyz", true},
    };
    for (const Case& c : cases) {
        const TextTerm term(c.term);
        EXPECT_FALSE(term.IsPattern());
        EXPECT_EQ(term.Matches(reinterpret_cast<const unsigned char*>(c.cell), unsigned(std::strlen(c.cell))),
                  c.match)
            << c.term << " in " << c.cell;
    }
    EXPECT_TRUE(TextTerm("a?").IsPattern());
    // A tilde alone is enough to make a term a pattern, even with nothing after it.
    EXPECT_TRUE(TextTerm("~").IsPattern());
}

TEST(TextTerm, TermsJoinByOrAndAnd)
{
    const std::vector<TextTerm> terms = {TextTerm("ap"), TextTerm("le")};
    auto match = [&](bool orJoin, const char* cell) {
        return MatchTextTerms(terms, orJoin, reinterpret_cast<const unsigned char*>(cell), unsigned(std::strlen(cell)));
    };
    EXPECT_TRUE(match(true, "apricot"));
    EXPECT_FALSE(match(false, "apricot"));
    EXPECT_TRUE(match(false, "apple"));
    EXPECT_FALSE(match(true, "kiwi"));
    const std::vector<TextTerm> none;
    // With no terms, AND holds for a cell and OR does not, and the null cell pointer is
    // acceptable.
    EXPECT_TRUE(MatchTextTerms(none, false, nullptr, 0));
    EXPECT_FALSE(MatchTextTerms(none, true, nullptr, 0));
}

} // namespace
