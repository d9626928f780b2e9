// UTF-8 steps: encoding code points, moving forward and back by whole
// characters, finding the character a place falls inside, and decoding,
// over well-formed text and over bytes that start no sequence.
#include "core/basics/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

TEST(Utf8Tests, EncodesCodePointsAsTheirBytes)
{
    struct Case { const char* name; char32_t code; std::string bytes; };
    const Case cases[] = {
        {"ASCII", U'a', "a"},
        {"NUL", 0, "\0"s},
        {"Latin-1 e acute", 0xE9, "\xC3\xA9"},
        {"Latin Extended-A a macron (a key code's number)", 0x101, "\xC4\x81"},
        {"last two-byte", 0x7FF, "\xDF\xBF"},
        {"euro", 0x20AC, "\xE2\x82\xAC"},
        {"check mark", 0x2713, "\xE2\x9C\x93"},
        {"last of the basic plane", 0xFFFF, "\xEF\xBF\xBF"},
        {"emoji beyond the basic plane", 0x1F600, "\xF0\x9F\x98\x80"},
        {"surrogate replaced", 0xD800, "\xEF\xBF\xBD"},
        {"past U+10FFFF replaced", 0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // Starts with a character of its own to show that the bytes are appended and the earlier
        // content is kept.
        std::string out = "x";
        SLib::Utf8Append(out, c.code);
        EXPECT_EQ(out, "x" + c.bytes) << c.name;
        size_t length = 0;
        // Leaves out the surrogates D800 to DFFF and everything past 10FFFF. Those are encoded as
        // the replacement character, so decoding could not give the original number back.
        if (c.code < 0xD800 || (c.code > 0xDFFF && c.code <= 0x10FFFF)) {
            EXPECT_EQ(SLib::Utf8Decode(c.bytes, 0, length), c.code) << c.name;
            EXPECT_EQ(length, c.bytes.size()) << c.name;
        }
    }
    EXPECT_EQ(SLib::Utf8Encode(U"h\u00e9\u20ac\u2713"), "h\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93");
}

// Every place a caret can stand on, walking forward and back: the two walks
// meet the same places, and a place inside a character maps to its start.
TEST(Utf8Tests, StepsByWholeCharactersForwardAndBack)
{
    // The places run from 0 to the length of the text. In the second row the characters take 2, 3
    // and 3 bytes, which gives 0, 2, 5 and 8. A byte that belongs to no valid sequence is a step
    // of one byte.
    struct Case { const char* name; std::string text; std::vector<size_t> places; };
    const Case cases[] = {
        {"ASCII", "abc", {0, 1, 2, 3}},
        {"e acute, euro, check", "\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93", {0, 2, 5, 8}},
        {"mixed with ASCII", "h\xC3\xA9llo \xE2\x82\xAC", {0, 1, 3, 4, 5, 6, 7, 10}},
        {"four-byte", "a\xF0\x9F\x98\x80z", {0, 1, 5, 6}},
        {"lone Latin-1 byte", "a\xE9z", {0, 1, 2, 3}},
        {"stray continuation bytes", "\x80\x80", {0, 1, 2}},
        {"cut sequence at the end", "a\xE2\x82", {0, 1, 2, 3}},
        {"overlong form", "\xC0\xAF", {0, 1, 2}},
        {"encoded surrogate", "\xED\xA0\x80", {0, 1, 2, 3}},
        {"empty", "", {0}},
    };
    for (const Case& c : cases) {
        std::vector<size_t> forward{0};
        // Ends only because Utf8Next moves forward at every call, over malformed bytes too.
        for (size_t i = 0; i < c.text.size();)
            forward.push_back(i = SLib::Utf8Next(c.text, i));
        EXPECT_EQ(forward, c.places) << c.name;
        std::vector<size_t> back{c.text.size()};
        // Walks from the end and inserts at the front, so the list comes out in rising order and
        // can be compared with the same places.
        for (size_t i = c.text.size(); i > 0;)
            back.insert(back.begin(), i = SLib::Utf8Prev(c.text, i));
        EXPECT_EQ(back, c.places) << c.name;
        EXPECT_EQ(SLib::Utf8Count(c.text), c.places.size() - 1) << c.name;
        // The expected start is the last place not beyond i: in the four-byte row, 2, 3 and 4 all
        // map to 1. The end of the text is included and maps to itself.
        for (size_t i = 0; i <= c.text.size(); ++i) {
            size_t start = 0;
            for (size_t p : c.places)
                if (p <= i)
                    start = p;
            EXPECT_EQ(SLib::Utf8CharStart(c.text, i), start) << c.name << " at " << i;
        }
    }
}

TEST(Utf8Tests, MalformedBytesDecodeAsTheReplacementCharacter)
{
    // In order: a lead byte alone, a continuation byte alone, two sequences cut short, an overlong
    // form, and a lead byte past the Unicode range. Each reports a length of 1, so a caller moves
    // on by a single byte.
    const std::string bytes[] = {"\xE9", "\x80", "\xC3", "\xE2\x82", "\xC1\x81", "\xF5\x80\x80\x80"};
    for (const std::string& b : bytes) {
        size_t length = 0;
        EXPECT_EQ(SLib::Utf8Decode(b, 0, length), SLib::kUtf8Replacement) << int((unsigned char)b[0]);
        EXPECT_EQ(length, 1u);
    }
    // Starts at a value that is not the answer; decoding at the end of the text must set it to 0.
    size_t length = 7;
    SLib::Utf8Decode("ab", 2, length);
    EXPECT_EQ(length, 0u);
}

// Mending replaces each byte that starts no sequence, and only it: what
// follows a malformed lead is kept, and well-formed text comes back whole.
TEST(Utf8Tests, MendingReplacesEachMalformedByteAndKeepsTheRest)
{
    const std::string r = "\xEF\xBF\xBD";
    // Bytes are judged one at a time. The cut "\xE2\x82" gives two replacements, not one, and
    // after the lead E1 the letters "laga" are kept although the lead announces two more bytes.
    // The literal "\xF0" "abc" is split because a, b and c are hex digits and would be read into
    // the escape.
    struct Case { const char* name; std::string text; std::string mended; };
    const Case cases[] = {
        {"ASCII", "abc", "abc"},
        {"well-formed e acute and euro", "h\xC3\xA9\xE2\x82\xAC", "h\xC3\xA9\xE2\x82\xAC"},
        {"Latin-1 three-byte lead before letters", "M\xE1laga", "M" + r + "laga"},
        {"Latin-1 two-byte lead", "\xC5se", r + "se"},
        {"four-byte lead", "\xF0" "abc", r + "abc"},
        {"two malformed bytes", "\xE1\xE9", r + r},
        {"cut sequence at the end", "a\xE2\x82", "a" + r + r},
        {"stray continuation", "\x80z", r + "z"},
        {"overlong form", "\xC0\xAF", r + r},
        {"encoded surrogate", "\xED\xA0\x80", r + r + r},
        {"NUL kept", "a\0b"s, "a\0b"s},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SLib::Utf8Mended(c.text), c.mended) << c.name;
        // A text is well formed exactly when mending leaves it unchanged, so the table needs no
        // column for it.
        EXPECT_EQ(SLib::Utf8WellFormed(c.text), c.text == c.mended) << c.name;
        EXPECT_TRUE(SLib::Utf8WellFormed(SLib::Utf8Mended(c.text))) << c.name;
    }
}

} // namespace
