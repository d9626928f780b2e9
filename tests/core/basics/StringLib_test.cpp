// SLib text functions: tests, trimming, quoting, case, replacing, widths,
// splitting, joining, lines, searching and the console colour wrapper.
#include "core/basics/StringLib.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Lines = std::vector<std::string>;

TEST(StringTests, PrefixSuffixContainsQuoted)
{
    // Texts are std::string so that rows written with the s suffix keep their NUL bytes; a plain
    // literal would be cut at the first one.
    struct Case { const char* name; std::string text, part; bool starts, ends, contains; };
    const Case cases[] = {
        {"plain match", "abcdef", "abc", true, false, true},
        {"suffix", "abcdef", "def", false, true, true},
        {"middle", "abcdef", "cd", false, false, true},
        {"empty part", "abc", "", true, true, true},
        {"longer part", "ab", "abc", false, false, false},
        {"both empty", "", "", true, true, true},
        {"embedded NUL seen whole", "a\0b"s, "\0b"s, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SLib::STR_StartsWith(c.text, c.part), c.starts) << c.name;
        EXPECT_EQ(SLib::STR_EndsWith(c.text, c.part), c.ends) << c.name;
        EXPECT_EQ(SLib::STR_Contains(c.text, c.part), c.contains) << c.name;
    }

    // Quoted means a double quote at both ends and at least two characters, so a lone quote fails
    // while an empty quoted text passes. Single quotes do not count here.
    struct QuoteCase { std::string text; bool quoted; };
    const QuoteCase quoted[] = {
        {"\"a\"", true}, {"\"\"", true}, {"\"", false}, {"'a'", false}, {"\"a'", false}, {"", false}, {"a", false},
    };
    for (const QuoteCase& c : quoted)
        EXPECT_EQ(SLib::STR_IsQuoted(c.text), c.quoted) << c.text;
}

TEST(StringTests, IsAllOfWalksToNul)
{
    EXPECT_TRUE(SLib::STR_IsAllOf("", 'a'));
    EXPECT_TRUE(SLib::STR_IsAllOf("aaa", 'a'));
    EXPECT_FALSE(SLib::STR_IsAllOf("aab", 'a'));
    // The walk ends at the NUL, so the 'b' behind it is not looked at.
    EXPECT_TRUE(SLib::STR_IsAllOf("aa\0b"s, 'a'));
}

TEST(StringTests, NumberAndIntegerTests)
{
    // The three answers are separate. "5." is a number but no integer, because an integer has no
    // point, and "1.2.3" is no number although a point is still reported.
    struct Case { std::string text; bool isNum; bool hasPoint; bool isInt; };
    const Case cases[] = {
        {"5", true, false, true},
        {"-5", true, false, true},
        {"+5", true, false, true},
        {"5.", true, true, false},
        {".5", true, true, false},
        {"-.5", true, true, false},
        {"-.", true, true, false},
        {"1.25", true, true, false},
        {"", false, false, false},
        {"-", false, false, false},
        {"+", false, false, false},
        {".", false, true, false},
        {"1.2.3", false, true, false},
        {"1e5", false, false, false},
        {" 5", false, false, false},
        {"5 ", false, false, false},
        {"--5", false, false, false},
        {"12\0x"s, true, false, true}, // walking stops at the NUL
        {"\xc3\xa9", false, false, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that left it alone would fail
        // the check, also for texts that are no number.
        bool hasPoint = !c.hasPoint; // must be overwritten
        EXPECT_EQ(SLib::STR_IsNum(c.text), c.isNum) << c.text;
        EXPECT_EQ(SLib::STR_IsNum(c.text, hasPoint), c.isNum) << c.text;
        EXPECT_EQ(hasPoint, c.hasPoint) << c.text;
        EXPECT_EQ(SLib::STR_IsInt(c.text), c.isInt) << c.text;
    }
}

TEST(StringTests, MatchStartSkipsIgnoredBytes)
{
    // Both sides skip the bytes in ignore, and running out of either side counts as a match: "ab"
    // matches the start "abc", and so does an empty text. With "-" ignored, "a-b" is compared as
    // "ab" and matches "abc".
    struct Case { const char* name; std::string text, start, ignore; bool match; };
    const Case cases[] = {
        {"text ends first", "ab", "abc", "", true},
        {"ignored trailing byte then mismatch", "ab ", "abc", " ", false},
        {"blanks skipped in both", "a b c", "abc", " ", true},
        {"start has ignored bytes", "abc", "a-b", "-", true},
        {"mismatch", "abd", "abc", "", false},
        {"start shorter", "abcdef", "abc", "", true},
        {"empty start", "abc", "", "", true},
        {"empty text", "", "abc", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_MatchStart(c.text, c.start, c.ignore), c.match) << c.name;
}

TEST(StringTrim, TrimAndRemoveChars)
{
    // The set is a list of single bytes and not a text to find: with "+-" both signs go in
    // whatever order they stand, so "-+x+-" becomes "x". A NUL ends the trimming from either side
    // and is kept.
    struct Case { const char* name; std::string text, set, trimmed; };
    const Case cases[] = {
        {"both ends", "  ab c  ", " ", "ab c"},
        {"only set bytes", "  ", " ", ""},
        {"empty", "", " ", ""},
        {"several members", "-+x+-", "+-", "x"},
        {"NUL stops trim and stays", " \0 "s, " ", "\0"s},
        {"high bytes only when listed", "\xe9x\xe9", " ", "\xe9x\xe9"},
        {"high byte member", "\xe9x\xe9", "\xe9", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_Trim(c.text, c.set), c.trimmed) << c.name;

    // The leading tab goes, but the line break at the end is not in the set; it stays and so
    // shields the blank before it.
    EXPECT_EQ(SLib::STR_TrimSpaces("\tab c \n"), "ab c \n");
    // The bytes C2 A0 are a no-break space in UTF-8. They are kept, and only the plain blanks
    // around them are trimmed.
    EXPECT_EQ(SLib::STR_TrimSpaces(" \xc2\xa0x "), "\xc2\xa0x");
    EXPECT_EQ(SLib::STR_RemoveChars("a-b+c", "+-"), "abc");
    // Removing stops at the NUL and drops it with everything behind it, whereas trimming keeps a
    // NUL.
    EXPECT_EQ(SLib::STR_RemoveChars("a-b\0-c"s, "-"), "ab");
    EXPECT_EQ(SLib::STR_RemoveChars("abc", ""), "abc");
}

TEST(StringQuotes, RemoveAndAddQuotes)
{
    // Only a matching pair is removed, so a text with a different quote at each end and a lone
    // quote stay as they are. Both adding functions replace such a pair instead of nesting it: 'x'
    // becomes "x" with AddQuotes, while a lone quote is simply wrapped.
    struct Case { std::string text, removed, added, addedSingle; };
    const Case cases[] = {
        {"\"x\"", "x", "\"x\"", "'x'"},
        {"'x'", "x", "\"x\"", "'x'"},
        {"\"x'", "\"x'", "\"\"x'\"", "'\"x''"},
        {"", "", "\"\"", "''"},
        {"x", "x", "\"x\"", "'x'"},
        {"\"", "\"", "\"\"\"", "'\"'"},
        {"\"\"", "", "\"\"", "''"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SLib::STR_RemoveQuotes(c.text), c.removed) << c.text;
        EXPECT_EQ(SLib::STR_AddQuotes(c.text), c.added) << c.text;
        EXPECT_EQ(SLib::STR_AddSingleQuotes(c.text), c.addedSingle) << c.text;
    }
}

TEST(StringCase, AsciiLettersOnlyUpToNul)
{
    // Holds a byte above ASCII and a letter behind a NUL; neither may change when the case does.
    std::string text = "aBz\xe9\0x"s;
    SLib::STR_ToUpper(text);
    EXPECT_EQ(text, "ABZ\xe9\0x"s);
    SLib::STR_ToLower(text);
    EXPECT_EQ(text, "abz\xe9\0x"s);
    // These are the neighbours of the letter ranges: '@' and '[' stand around A to Z, '`' and '{'
    // around a to z. A range test that is off by one would change one of them.
    std::string digits = "1-[@`{";
    SLib::STR_ToUpper(digits);
    EXPECT_EQ(digits, "1-[@`{");
    SLib::STR_ToLower(digits);
    EXPECT_EQ(digits, "1-[@`{");
}

TEST(StringReplace, FirstAndAll)
{
    // Replacing goes on behind the inserted text, so "aa" with "a" turned into "aa" ends at "aaaa"
    // instead of growing forever. An empty find differs between the two functions: the first
    // inserts at the start, the other leaves the text alone.
    struct Case { const char* name; std::string text, find, with, first, all; };
    const Case cases[] = {
        {"single", "a-b-c", "-", "+", "a+b-c", "a+b+c"},
        {"not found", "abc", "x", "y", "abc", "abc"},
        {"inserted text not searched", "aa", "a", "aa", "aaa", "aaaa"},
        {"longer find", "abcabc", "bc", "", "aabc", "aa"},
        {"empty find", "abc", "", "x", "xabc", "abc"},
    };
    for (const Case& c : cases) {
        std::string first = c.text;
        // ReplaceFirst changes its argument and also returns the result, so both are checked;
        // ReplaceAll is checked through its argument.
        EXPECT_EQ(SLib::STR_ReplaceFirst(first, c.find, c.with), c.first) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
        std::string all = c.text;
        SLib::STR_ReplaceAll(all, c.find, c.with);
        EXPECT_EQ(all, c.all) << c.name;
    }
}

TEST(StringReplace, Slashes)
{
    // One pass turns each pair of equal slashes into one and does not look at the result again: in
    // "a///b" the first two become one and the third is copied, which gives "a//b". A mixed pair
    // is kept.
    struct Case { std::string text, collapsed; };
    const Case cases[] = {
        {"a//b", "a/b"}, {"a///b", "a//b"}, {"a////b", "a//b"}, {"a\\\\b", "a\\b"},
        {"a\\/b", "a\\/b"}, {"a\0//"s, "a"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_RemoveDoubleSlashes(c.text), c.collapsed) << c.text;
    EXPECT_EQ(SLib::STR_DoubleBackSlashes("a\\b\\"), "a\\\\b\\\\");
    // The walk ends at the NUL: the backslash before it is doubled, and the NUL and the backslash
    // after it are dropped.
    EXPECT_EQ(SLib::STR_DoubleBackSlashes("a\\\0\\"s), "a\\\\");
}

TEST(StringWidths, FixedWidthAndPadZeros)
{
    EXPECT_EQ(SLib::STR_FixedWidth("abcdef", 3), "abc");
    EXPECT_EQ(SLib::STR_FixedWidth("ab", 4), "ab  ");
    EXPECT_EQ(SLib::STR_FixedWidth("ab", 0), "");
    EXPECT_EQ(SLib::STR_FixedWidth("abc", 3), "abc");

    // Zeros go in front of the whole text, sign included, so "-5" at width 4 becomes "00-5". A
    // text already at or over the width is returned whole and never cut, unlike STR_FixedWidth;
    // zero and negative widths change nothing.
    struct Case { std::string text; int width; std::string padded; };
    const Case cases[] = {
        {"5", 3, "005"}, {"-5", 4, "00-5"}, {"123", 3, "123"}, {"1234", 3, "1234"}, {"7", 0, "7"}, {"7", -2, "7"},
        {"", 2, "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_PadZeros(c.text, c.width), c.padded) << c.text << " " << c.width;
}

TEST(StringSplit, ByDelimiterAndLines)
{
    // A delimiter closes a field but opens none at the end of the text: "a,b," gives two fields,
    // "," gives one empty field and an empty text gives none. Empty fields at the start or in the
    // middle are kept.
    struct Case { std::string text; Lines fields; };
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {",", {""}},
        {"", {}},
        {"a,b\0,c"s, {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_SplitByDelimiter(c.text, ','), c.fields) << c.text;

    // Carriage returns are dropped wherever they stand, not only before a line feed, so "x\ry" is
    // the single line "xy". A NUL ends the walk, and no empty line is added for it.
    const Case lines[] = {
        {"a\r\nb\n", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"x\ry", {"xy"}},
        {"one", {"one"}},
        {"a\n\0b\n"s, {"a"}},
    };
    for (const Case& c : lines)
        EXPECT_EQ(SLib::STR_SplitLines(c.text), c.fields) << c.text;
}

TEST(StringJoin, SeparatorAndDropLast)
{
    const Lines ab = {"a", "b"};
    // With false the separator follows every item, the last one included; true takes off that
    // final one.
    EXPECT_EQ(SLib::STR_JoinList(ab, ", "s, false), "a, b, ");
    EXPECT_EQ(SLib::STR_JoinList(ab, ", "s, true), "a, b");
    EXPECT_EQ(SLib::STR_JoinList(ab, ';', false), "a;b;");
    EXPECT_EQ(SLib::STR_JoinList(ab, ';', true), "a;b");
    // With no items there is no last separator to take off, and the result must simply be empty.
    EXPECT_EQ(SLib::STR_JoinList(Lines{}, ", "s, true), "");
    EXPECT_EQ(SLib::STR_JoinList(Lines{}, ';', false), "");
    // Two empty items give two separators and the last is dropped, so one "--" remains.
    EXPECT_EQ(SLib::STR_JoinList(Lines{"", ""}, "--"s, true), "--");
}

TEST(StringLines, GetTextLine)
{
    // The terminator picks the mode: "\n", "\r" and "\r\n" count lines, an empty one makes the
    // index a byte position, and ";" finds nothing. An index outside the text gives an empty
    // string, which a caller cannot tell from an empty line. Line mode stops at a NUL, byte mode
    // goes past it.
    struct Case { const char* name; int index; std::string text, terminator, line; };
    const Case cases[] = {
        {"first line", 0, "a\nb\n", "\n", "a"},
        {"empty last line", 2, "a\nb\n", "\n", ""},
        {"past the end", 3, "a\nb\n", "\n", ""},
        {"negative", -1, "a\nb", "\n", ""},
        {"carriage return lines", 1, "a\rb", "\r", "b"},
        {"pair terminator", 1, "a\r\nb", "\r\n", "b"},
        {"lone CR is ordinary in pair mode", 0, "a\rb\r\nc", "\r\n", "a\rb"},
        {"LF mode keeps CR", 0, "a\r\nb", "\n", "a\r"},
        {"other terminator", 0, "a;b", ";", ""},
        {"byte mode", 1, "abc", "", "b"},
        {"byte mode outside", 3, "abc", "", ""},
        {"byte mode sees past NUL", 2, "a\0c"s, "", "c"},
        {"line mode walks", 1, "a\n\0b\nc"s, "\n", ""},
        {"empty text has line 0", 0, "", "\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_GetTextLine(c.index, c.text, c.terminator), c.line) << c.name;
}

TEST(StringLines, ReplaceTextLine)
{
    struct Case { const char* name; int index; std::string text, terminator, result; };
    const Case cases[] = {
        {"empty last line", 2, "a\nb\n", "\n", "a\nb\nc"},
        {"middle line", 1, "a\nb\nd", "\n", "a\nc\nd"},
        {"no such line", 5, "a\nb", "\n", "a\nb"},
        {"negative", -1, "a\nb", "\n", "a\nb"},
        {"pair terminator kept", 0, "a\r\nb", "\r\n", "c\r\nb"},
        {"carriage return", 1, "a\rb", "\r", "a\rc"},
        {"other terminator", 0, "a;b", ";", "a;b"},
        {"empty text", 0, "", "\n", "c"},
        {"byte mode", 1, "abc", "", "acc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_ReplaceTextLine(c.index, c.text, "c", c.terminator), c.result) << c.name;

    const std::string text = "abc";
    // Byte mode is strict where line mode is lenient: a line index that does not exist returns the
    // text unchanged, but a byte index outside 0 to 2 of "abc" throws.
    EXPECT_THROW(SLib::STR_ReplaceTextLine(3, text, "x", ""), std::out_of_range);
    EXPECT_THROW(SLib::STR_ReplaceTextLine(-1, text, "x", ""), std::out_of_range);
    EXPECT_EQ(text, "abc");
}

TEST(StringLines, RemoveLinesByPrefix)
{
    // Once a line is dropped, the remaining ones are joined without a final line break, so "a\n#b"
    // becomes "a". If no line matches, the text comes back whole, its last line break included. An
    // empty prefix matches every line.
    struct Case { const char* name; std::string text, prefix, result; };
    const Case cases[] = {
        {"drops matching lines", "#a\nb\n#c\nd", "#", "b\nd"},
        {"last line too", "a\n#b", "#", "a"},
        {"nothing removed keeps text", "a\nb\n", "#", "a\nb\n"},
        {"empty prefix drops all", "a\nb", "", ""},
        {"walks", "a\n#\0b"s, "#", "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SLib::STR_RemoveLines(c.text, c.prefix), c.result) << c.name;
}

TEST(StringSearch, LocateMap)
{
    const Lines items = {"b", "zz", "", "cd"};
    // Each result is the place where the item of the same index first occurs, or -1. "b" stands at
    // 1 and 4 and gives 1, "zz" is absent, the empty item is found at 0, and "cd" starts at 2.
    EXPECT_EQ(SLib::STR_LocateMap(items, "abcdb"), (std::vector<int>{1, -1, 0, 2}));
    EXPECT_TRUE(SLib::STR_LocateMap({}, "abc").empty());
}

TEST(StringSearch, GetEndDigits)
{
    // Only digits are taken from the end, so "a-5" gives 5 and leaves the minus sign in the rest.
    // Without digits at the end the value is -1 and the rest is the whole text.
    struct Case { std::string text; int value; std::string rest; };
    const Case cases[] = {
        {"x007", 7, "x"}, {"a-5", 5, "a-"}, {"abc", -1, "abc"}, {"", -1, ""}, {"123", 123, ""},
        {"v2147483647", 2147483647, "v"}, {"1a", -1, "1a"},
    };
    for (const Case& c : cases) {
        // The stale content shows that the rest is overwritten in every case, also when no digits
        // are found.
        std::string rest = "stale";
        EXPECT_EQ(SLib::STR_GetEndDigits(c.text, rest), c.value) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
    std::string rest;
    // One more than the largest 32-bit int. The rest has already been written when the exception
    // leaves, so a caller that catches it finds "n" there.
    EXPECT_THROW(SLib::STR_GetEndDigits("n2147483648", rest), std::out_of_range);
    EXPECT_EQ(rest, "n");
}

// Every byte: the sixteen digits of each case read as their value, and the
// bytes around the ranges ('/', ':', '@', 'G', '`', 'g') and the rest as -1.
TEST(StringHex, DigitOfEveryByte)
{
    const std::string lower = "0123456789abcdef", upper = "0123456789ABCDEF";
    // Counts in an int so that the loop can reach 256 and end; an unsigned char would wrap round
    // to 0.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // Looks among the lower-case digits first and then the upper-case ones; the index is the
        // digit's value. 'B' is missing from the first list and stands at 11 in the second.
        const size_t at = lower.find(c) != std::string::npos ? lower.find(c) : upper.find(c);
        const int expected = c != '\0' && at != std::string::npos ? static_cast<int>(at) : -1;
        EXPECT_EQ(SLib::HexDigit(c), expected) << "byte " << byte;
    }
    // Checked by the compiler, so the build breaks if HexDigit stops being constexpr.
    static_assert(SLib::HexDigit('f') == 15 && SLib::HexDigit('G') == -1, "usable in constant expressions");
}

TEST(StringConsole, ColorizeWrapsInEscapes)
{
    EXPECT_EQ(SLib::ColorizeText("RECIPE: ", 96), "\x1b[96mRECIPE: \x1b[0m");
    // An empty text still gets both the colour and the reset sequence.
    EXPECT_EQ(SLib::ColorizeText("", 91), "\x1b[91m\x1b[0m");
}

} // namespace
