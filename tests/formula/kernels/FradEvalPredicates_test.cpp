// Criterion predicates of the column kernels: wildcards, case-blind
// containment, the operator table, NaN comparisons and the 6-decimal float
// conversion.
#include <gtest/gtest.h>

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "formula/kernels/FradEval.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct WildcardCase {
    const char* name;
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(FradEvalWildcard, TableOfCases)
{
    const WildcardCase cases[] = {
        {"empty pattern, empty text", "", "", true},
        {"empty pattern, some text", "", "a", false},
        {"lone star, empty text", "*", "", true},
        {"lone star, any text", "*", "anything", true},
        {"letter star, letter alone", "a*", "a", true},
        {"letter star, continued", "a*", "abc", true},
        {"letter star, other letter", "a*", "ba", false},
        // A star followed by more pattern needs one more text byte, even when
        // what follows is another star.
        {"two stars need a byte after the letter", "a**", "a", false},
        {"two stars, one byte after the letter", "a**", "ab", true},
        {"three stars, one byte after the letter", "a***", "ab", true},
        {"two stars alone need a byte", "**", "", false},
        {"two stars alone, one byte", "**", "x", true},
        {"inner run of stars acts as one star", "a**c", "ac", true},
        {"inner run of stars, bytes between", "a***c", "abbc", true},
        {"two stars after a piece at the text's end", "*ab**", "xab", false},
        {"two stars after a piece, one more byte", "*ab**", "xabz", true},
        {"question mark needs a byte", "?", "", false},
        {"question mark one byte", "?", "x", true},
        {"question mark not two bytes", "?", "xy", false},
        {"quoted star matches a star", "~*", "*", true},
        {"quoted star is not a wildcard", "~*", "a", false},
        {"quoted star only one byte", "~*", "**", false},
        {"quoted question mark", "~?", "?", true},
        {"quoted tilde", "~~", "~", true},
        {"tilde before a letter is a tilde", "~a", "~a", true},
        {"tilde before a letter needs the tilde", "~a", "a", false},
        {"trailing tilde", "ab~", "ab~", true},
        {"case-sensitive", "ABC", "abc", false},
        {"inner star", "a*c", "abbbc", true},
        {"inner star, needs the end", "a*c", "abbbcd", false},
        {"star then question mark", "*?", "", false},
        {"star backtracks", "*ab", "aab", true},
        {"several stars", "*a*b*c", "xxaxxbxxc", true},
        {"several stars, missing letter", "*a*b*c", "xxaxxbxx", false},
        {"star then quoted star", "*~*", "abc*", true},
        {"quoted star between stars", "*~**", "a*b", true},
        {"quoted star between stars, none in the text", "*~**", "ab", false},
        {"question marks between stars", "*a??c*", "xxabbcxx", true},
        {"question marks between stars, too few bytes", "*a??c*", "xxabcxx", false},
        {"middle piece takes its leftmost place", "*ab*ab", "abab", true},
        {"last piece held at the end", "*ab", "abx", false},
        {"first piece held at the start", "ab*", "xab", false},
        {"high bytes compare as bytes", "\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(FRADEVAL::WildcardMatch(c.pattern, c.text), c.matches) << c.name;
}

TEST(FradEvalWildcard, ManyStarsAgainstALongTextFinishQuickly)
{
    // Backtracking on every star would take exponential time here.
    const std::string text(200000, 'a');
    EXPECT_FALSE(FRADEVAL::WildcardMatch("*a*a*a*a*a*a*a*a*a*a*b", text.c_str()));
    EXPECT_TRUE(FRADEVAL::WildcardMatch("*a*a*a*a*a*a*a*a*a*a", text.c_str()));
}

// The pieces between stars are searched as an automaton once they are long:
// its answers are those of trying every start, for pieces across the
// 64-byte word of its states, with question marks and quoted bytes.
TEST(FradEvalWildcard, LongPiecesBetweenStarsFindTheirPlaces)
{
    struct Case {
        const char* name;
        std::string pattern;
        std::string text;
        bool matches;
    };
    const std::string run63(63, 'a'), run64(64, 'a'), run65(65, 'a'), run130(130, 'a');
    const std::string hay(5000, 'a');
    const Case cases[] = {
        {"63 bytes and a b at the end, one star after", "*" + run63 + "b*", hay + "b", true},
        {"63 bytes and a b at the end, two stars after", "*" + run63 + "b**", hay + "b", false},
        {"63 bytes and a b, found before the end", "*" + run63 + "b*", hay + "bc", true},
        {"64 bytes and a b", "*" + run64 + "b*", hay + "bc", true},
        {"65 bytes and a b, one a short", "*" + run65 + "b*", std::string(64, 'a') + "bc" + hay, false},
        {"130 bytes and a b", "*" + run130 + "b*", hay + "bc", true},
        {"130 bytes, no b", "*" + run130 + "b*", hay + "cc", false},
        {"question marks in a long piece", "*" + run64 + "?b*", hay + "xbc", true},
        {"quoted star in a long piece", "*" + run64 + "~*b*", hay + "*bc", true},
        {"quoted star in a long piece, plain byte there", "*" + run64 + "~*b*", hay + "xbc", false},
        {"two long pieces in order", "*" + run64 + "b*" + run64 + "c*", hay + "b" + hay + "cd", true},
        {"two long pieces out of order", "*" + run64 + "b*" + run64 + "c*", hay + "c" + hay + "bd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FRADEVAL::WildcardMatch(c.pattern.c_str(), c.text.c_str()), c.matches) << c.name;
}

// The wildcard rules written out as plainly as they read, in quadratic
// time: a run of stars is one star, except that a run of two or more at the
// pattern's end needs at least one text byte.
bool ReferenceWildcard(const std::string& pattern, const std::string& text)
{
    struct Token {
        int kind; // 0 a byte, 1 "?", 2 a star run
        char byte;
    };
    std::vector<Token> tokens;
    bool trailingNeedsByte = false;
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '*') {
            size_t run = 0;
            while (i < pattern.size() && pattern[i] == '*')
                ++i, ++run;
            tokens.push_back({2, 0});
            trailingNeedsByte = i == pattern.size() && run > 1;
        } else if (pattern[i] == '?') {
            tokens.push_back({1, 0});
            ++i;
        } else if (pattern[i] == '~' && i + 1 < pattern.size() && std::strchr("*?~", pattern[i + 1])) {
            tokens.push_back({0, pattern[i + 1]});
            i += 2;
        } else {
            tokens.push_back({0, pattern[i]});
            ++i;
        }
    }
    // next[j]: the tokens after t match the text from j on; here[j]: those from t on.
    const size_t m = tokens.size(), n = text.size();
    std::vector<char> next(n + 1, 0), here(n + 1, 0);
    next[n] = 1;
    for (size_t t = m; t-- > 0; std::swap(next, here)) {
        const Token& token = tokens[t];
        for (size_t j = n + 1; j-- > 0;) {
            if (token.kind == 2)
                here[j] = next[j] || (j < n && here[j + 1]); // the star takes bytes j to some k >= j
            else
                here[j] = j < n && (token.kind == 1 || text[j] == token.byte) && next[j + 1];
        }
        // The closing run that needs a byte takes bytes j to some k > j.
        if (t + 1 == m && token.kind == 2 && trailingNeedsByte)
            for (size_t j = 0; j <= n; ++j)
                here[j] = j < n && here[j + 1];
    }
    return next[0] != 0;
}

// Random patterns over a text of few letters, so that near misses abound:
// pieces long enough for the long search (and its hand-over to the
// automaton in texts of one letter), with question marks and quoted bytes,
// agree with the plain reference.
TEST(FradEvalWildcard, AgreesWithAPlainReferenceOnRandomPatterns)
{
    std::mt19937 random(2027);
    const auto pick = [&](size_t below) { return static_cast<size_t>(random() % below); };
    const char* alphabets[] = {"a", "ab", "abc~*?"};
    const char* pieceBytes[] = {"a", "ab", "ab?", "a?", "abc~"};
    for (int round = 0; round < 600; ++round) {
        const std::string letters = alphabets[pick(3)];
        std::string text(pick(round % 3 == 0 ? 40 : 600), 'a');
        for (char& c : text)
            c = letters[pick(letters.size())];
        std::string pattern;
        const size_t pieces = 1 + pick(4);
        for (size_t k = 0; k < pieces; ++k) {
            if (k > 0 || pick(2) == 0)
                pattern.append(1 + pick(2), '*');
            const std::string bytes = pieceBytes[pick(5)];
            const size_t length = pick(3) == 0 ? pick(6) : 8 + pick(40);
            for (size_t i = 0; i < length; ++i) {
                const char c = bytes[pick(bytes.size())];
                if (c == '~')
                    pattern += pick(2) == 0 ? "~*" : "~?";
                else
                    pattern += c;
            }
            // Often a piece copied from the text, so that matches occur too.
            if (pick(2) == 0 && !text.empty()) {
                const size_t at = pick(text.size()), take = std::min(text.size() - at, 4 + pick(40));
                for (char c : text.substr(at, take))
                    pattern += std::strchr("*?~", c) ? std::string("~") + c : std::string(1, c);
            }
        }
        if (pick(2) == 0)
            pattern.append(1 + pick(2), '*');
        ASSERT_EQ(FRADEVAL::WildcardMatch(pattern.c_str(), text.c_str()), ReferenceWildcard(pattern, text))
            << "pattern " << pattern << "\ntext " << text;
    }
}

// Pieces between stars of the lengths users met, over a long text, each
// answered by the linear search: a long plain piece found near the end, one
// missing, runs of question marks, and pieces with a "?" among their
// letters; then a text of near misses.
TEST(FradEvalWildcard, LongPiecesOverALongTextAgreeWithTheReference)
{
    std::string text(300000, 'a');
    for (size_t i = 0; i < text.size(); i += 97)
        text[i] = 'b';
    const std::string tail = text.substr(text.size() - 20000);
    std::string missing = tail;
    missing[10000] = 'c';
    struct Case {
        const char* name;
        std::string pattern;
        bool matches;
    };
    const Case cases[] = {
        {"a long plain piece near the end", "*" + tail.substr(0, 19000) + "*", true},
        {"a long piece that is nowhere", "*" + missing + "*", false},
        {"question marks only, room for them", "*" + std::string(200000, '?') + "*", true},
        {"question marks only, no room", "*" + std::string(300001, '?') + "*", false},
        {"a piece with one ? among near misses", "*" + std::string(90, 'a') + "?c*", false},
        {"a piece with ? found", "*b" + std::string(96, '?') + "ba*", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FRADEVAL::WildcardMatch(c.pattern.c_str(), text.c_str()), c.matches);
        if (c.pattern.size() < 120)
            EXPECT_EQ(ReferenceWildcard(c.pattern, text), c.matches) << "the reference agrees";
    }
    // A text of near misses: both runs of "abababab?abababab" are found at every
    // other byte but never together, so the search hands over to the
    // automaton, which must find the one place planted late, or none.
    std::string alternating;
    for (int i = 0; i < 150000; ++i)
        alternating += "ab";
    std::string planted = alternating;
    planted.replace(280000, 17, "ababababcabababab");
    for (const auto& [hay, matches] : {std::pair<const std::string&, bool>{alternating, false}, {planted, true}}) {
        EXPECT_EQ(FRADEVAL::WildcardMatch("*abababab?abababab*", hay.c_str()), matches);
        EXPECT_EQ(ReferenceWildcard("*abababab?abababab*", hay), matches) << "the reference agrees";
    }
}

TEST(FradEvalTextPredicates, EqualityIsAWildcardMatchUpToTheFirstNul)
{
    using FRADEVAL::EqualTo;
    using FRADEVAL::NotEqualTo;
    const std::string empty;
    const std::string nullCell(1, '\0');
    EXPECT_TRUE(EqualTo(empty, empty));
    EXPECT_TRUE(EqualTo(nullCell, empty));
    EXPECT_FALSE(NotEqualTo(nullCell, empty));
    EXPECT_TRUE(EqualTo(std::string("apple"), std::string("a*e")));
    EXPECT_FALSE(EqualTo(std::string("Apple"), std::string("a*e")));
    EXPECT_TRUE(NotEqualTo(std::string("pear"), std::string("a*")));
}

TEST(FradEvalTextPredicates, OrderingIsByteWiseAndCaseSensitive)
{
    const std::string a = "a", b = "b", ab = "ab", A = "A", high = "\xE9";
    EXPECT_TRUE(FRADEVAL::LessThan(a, b));
    EXPECT_TRUE(FRADEVAL::LessThan(a, ab));
    EXPECT_TRUE(FRADEVAL::LessThan(A, a));
    EXPECT_TRUE(FRADEVAL::GreaterThan(high, b)); // bytes compare unsigned
    EXPECT_TRUE(FRADEVAL::LessThanEqualTo(a, a));
    EXPECT_TRUE(FRADEVAL::GreaterThanEqualTo(b, a));
    EXPECT_FALSE(FRADEVAL::GreaterThanEqualTo(a, b));
}

struct ContainsCase {
    const char* name;
    std::string cell;
    std::string criterion;
    bool contained;
};

TEST(FradEvalTextPredicates, SearchContainsIsCaseBlind)
{
    const ContainsCase cases[] = {
        {"empty criterion in empty cell", "", "", true},
        {"empty criterion in any cell", "abc", "", true},
        {"lower case in upper case", "XABY", "ab", true},
        {"upper case in lower case", "xaby", "AB", true},
        {"F and f alike", "f", "F", true},
        {"f and F alike", "OFF", "of", true},
        {"f is not byte 0x9F", "\x9F", "f", false},
        {"criterion longer than cell", "ab", "abc", false},
        {"not contained", "abc", "d", false},
        {"digit one is not superscript one", "\xFB", "1", false},
        {"digit two is not superscript two", "\xFD", "2", false},
        {"match at the end", "xxxyz", "YZ", true},
    };
    for (const ContainsCase& c : cases)
        EXPECT_EQ(FRADEVAL::SearchContains(c.cell, c.criterion), c.contained) << c.name;
}

TEST(FradEvalTextPredicates, CaseBlindKeysFoldEveryLetterAndKeepDigitsApart)
{
    const unsigned char* key = FRADEVAL::CaseBlindKeys();
    for (int c = 'A'; c <= 'Z'; ++c)
        EXPECT_EQ(key[c], key[c + 32]) << char(c);
    for (int d = '0'; d <= '9'; ++d)
        for (int b = 0; b < 256; ++b) {
            if (b != d) {
                EXPECT_NE(key[d], key[b]) << "digit " << char(d) << " byte " << b;
            }
        }
    EXPECT_NE(key[uint8_t('a')], key[uint8_t('b')]);
}

TEST(FradEvalNumberPredicates, SearchContainsReadsTheNumbersAsText)
{
    EXPECT_TRUE(FRADEVAL::SearchContains(312, 12));
    EXPECT_TRUE(FRADEVAL::SearchContains(-12, 12));
    EXPECT_FALSE(FRADEVAL::SearchContains(21, 12));
    EXPECT_TRUE(FRADEVAL::SearchContains(3120000000L, 12L));
    EXPECT_TRUE(FRADEVAL::SearchContains(12.5, 2.5));
    EXPECT_TRUE(FRADEVAL::SearchContains(0.1f, 0.1f));
}

template <typename T> void ExpectNaNComparisons()
{
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T one = 1;
    EXPECT_TRUE(FRADEVAL::NotEqualTo(nan, one));
    EXPECT_FALSE(FRADEVAL::EqualTo(nan, one));
    EXPECT_FALSE(FRADEVAL::LessThan(nan, one));
    EXPECT_FALSE(FRADEVAL::LessThanEqualTo(nan, one));
    EXPECT_FALSE(FRADEVAL::GreaterThan(nan, one));
    EXPECT_FALSE(FRADEVAL::GreaterThanEqualTo(nan, one));
}

TEST(FradEvalNumberPredicates, NaNIsOnlyNotEqual)
{
    ExpectNaNComparisons<double>();
    ExpectNaNComparisons<float>();
}

TEST(FradEvalNumberPredicates, ComparisonsAsTheOperators)
{
    EXPECT_TRUE(FRADEVAL::LessThan(4, 5));
    EXPECT_FALSE(FRADEVAL::LessThan(5, 5));
    EXPECT_TRUE(FRADEVAL::LessThanEqualTo(5L, 5L));
    EXPECT_TRUE(FRADEVAL::GreaterThan(2.5, 2.0));
    EXPECT_TRUE(FRADEVAL::GreaterThanEqualTo(2.0f, 2.0f));
    EXPECT_TRUE(FRADEVAL::EqualTo(7, 7));
    EXPECT_TRUE(FRADEVAL::NotEqualTo(7, 8));
}

TEST(FradEvalCriteria, OperatorTextPicksThePredicate)
{
    using P = FRADEVAL::Predicate<int>;
    const struct {
        const char* op;
        P expected;
    } cases[] = {
        {"<>", &FRADEVAL::NotEqualTo<int>},
        {"<=", &FRADEVAL::LessThanEqualTo<int>},
        {">=", &FRADEVAL::GreaterThanEqualTo<int>},
        {"*=", &FRADEVAL::SearchContains<int>},
        {"<", &FRADEVAL::LessThan<int>},
        {">", &FRADEVAL::GreaterThan<int>},
        {"=", &FRADEVAL::EqualTo<int>},
        {"", &FRADEVAL::EqualTo<int>},
        {"=<", &FRADEVAL::EqualTo<int>},
        {"==", &FRADEVAL::EqualTo<int>},
        {"*", &FRADEVAL::EqualTo<int>},
        {"< ", &FRADEVAL::EqualTo<int>},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FRADEVAL::CriteriaFunction<int>(c.op), c.expected) << '"' << c.op << '"';
    EXPECT_EQ(FRADEVAL::CriteriaFunction<std::string>("*="), &FRADEVAL::SearchContains<std::string>);
    EXPECT_EQ(FRADEVAL::CriteriaFunction<double>("<"), &FRADEVAL::LessThan<double>);
}

// What the conversion means: the float's 6-decimal fixed text read back.
double ThroughText(float value)
{
    const std::string text = SLib::STR_FromNum(value, 6);
    double out = 0;
    MLib::MConvertCharsToFLT(&out, text.data(), text.size(), std::bit_cast<double>(~0ull));
    return out;
}

TEST(FradEvalFloatToDouble, RoundsToSixDecimals)
{
    EXPECT_EQ(FRADEVAL::FloatToDouble(0.1f), 0.1);
    EXPECT_EQ(FRADEVAL::FloatToDouble(1e-7f), 0.0);
    EXPECT_EQ(FRADEVAL::FloatToDouble(2.5f), 2.5);
    EXPECT_EQ(FRADEVAL::FloatToDouble(0.1f) + FRADEVAL::FloatToDouble(0.2f), 0.1 + 0.2);
    EXPECT_EQ(FRADEVAL::FloatToDouble(-1234.5f), -1234.5);
    EXPECT_EQ(FRADEVAL::FloatToDouble(0.0078125f), 0.007812); // a tie rounds to even, as the text does
}

TEST(FradEvalFloatToDouble, AgreesBitForBitWithTheTextRoute)
{
    std::mt19937 rng(27);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> small(-1000.0f, 1000.0f);
    auto expectSame = [](float f) {
        const double fast = FRADEVAL::FloatToDouble(f);
        const double slow = ThroughText(f);
        if (std::isnan(slow))
            EXPECT_TRUE(std::isnan(fast)) << f;
        else
            EXPECT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(slow)) << std::hexfloat << f;
    };
    for (int i = 0; i < 100000; ++i) {
        expectSame(std::bit_cast<float>(bits(rng))); // every magnitude, NaNs and infinities included
        expectSame(small(rng));
    }
    for (float f : {0.0f, -0.0f, 16777216.0f, 16777215.5f, -16777217.0f, 1e15f, 1e24f, 3.4e38f, 5e-7f, 4.9999997e-7f,
                    std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()})
        expectSame(f);
}

} // namespace
