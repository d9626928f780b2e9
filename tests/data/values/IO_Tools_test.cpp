// Cell readers, column letters and the date-time character classes.
#include "data/values/IO_Tools.h"

#include "data/values/ColumnTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace IO_Tools;

namespace {
// Takes plain numbers so that the tables need no cast for each byte. The first number lands at the
// lowest address, which makes it the low byte of a little-endian value.
std::vector<unsigned char> Bytes(std::initializer_list<unsigned> list)
{
    std::vector<unsigned char> b;
    for (unsigned v : list)
        b.push_back(static_cast<unsigned char>(v));
    return b;
}
} // namespace

TEST(IO_Tools, FixedWidthReadersFlagOnlyTheNullPattern)
{
    struct Case { const char* what; std::vector<unsigned char> bytes; bool ok; };
    {
        // The null INT is the smallest 32-bit value, -2147483648, stored low byte first. Minus
        // one, with all bits set, is an ordinary number here, although the same pattern is the
        // null for FLOAT.
        const Case cases[] = {
            {"zero", Bytes({0, 0, 0, 0}), true},
            {"minus one", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), true},
            {"null", Bytes({0, 0, 0, 0x80}), false},
        };
        for (const Case& c : cases) {
            // No case holds 7, so a reader that left the output alone would fail the value check.
            int32_t v = 7;
            EXPECT_EQ(ParseINT(c.bytes.data(), v), c.ok) << c.what;
            // The value must arrive even when the reader reports a null. Copying with memcpy gives
            // the expected number without reading the byte buffer through an int pointer.
            int32_t expect;
            std::memcpy(&expect, c.bytes.data(), 4);
            EXPECT_EQ(v, expect) << c.what;
        }
    }
    {
        const Case cases[] = {
            {"one", Bytes({1, 0, 0, 0, 0, 0, 0, 0}), true},
            {"null", Bytes({0, 0, 0, 0, 0, 0, 0, 0x80}), false},
        };
        for (const Case& c : cases) {
            int64_t v = 7;
            EXPECT_EQ(ParseBIGINT(c.bytes.data(), v), c.ok) << c.what;
            int64_t expect;
            std::memcpy(&expect, c.bytes.data(), 8);
            EXPECT_EQ(v, expect) << c.what;
        }
    }
    {
        // Exactly one NaN pattern, with all bits set, is the null. A NaN that differs just in the
        // sign bit is a value, so testing with isnan would be too broad.
        const Case cases[] = {
            {"other NaN", Bytes({0xFF, 0xFF, 0xFF, 0x7F}), true},
            {"null", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), false},
            {"1.0", Bytes({0, 0, 0x80, 0x3F}), true},
        };
        for (const Case& c : cases) {
            float v = 0;
            EXPECT_EQ(ParseFLOAT(c.bytes.data(), v), c.ok) << c.what;
            // Bytes are compared because a NaN is not equal to itself, and this also shows that
            // the bit pattern passes through unchanged.
            EXPECT_EQ(std::memcmp(&v, c.bytes.data(), 4), 0) << c.what;
        }
    }
    {
        const Case cases[] = {
            {"other NaN", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), true},
            {"null", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), false},
        };
        for (const Case& c : cases) {
            double v = 0;
            EXPECT_EQ(ParseBIGFLOAT(c.bytes.data(), v), c.ok) << c.what;
            EXPECT_EQ(std::memcmp(&v, c.bytes.data(), 8), 0) << c.what;
        }
    }
}

TEST(IO_Tools, TextReadersReadOffsetAndLength)
{
    // The first byte is the lowest, so 0x10, 0x20 and a final 0x01 give 0x0100000000002010. A
    // reader that took just four bytes would lose the top one.
    const auto offset = Bytes({0x10, 0x20, 0, 0, 0, 0, 0, 0x01});
    uint64_t o = 0;
    EXPECT_TRUE(ParseTEXTOffset(offset.data(), o));
    EXPECT_EQ(o, 0x0100000000002010ull);
    struct Case { unsigned lo, hi; uint16_t len; bool ok; };
    // A length of zero returns false but is still written, replacing the 99 set below. Two bytes
    // of 0xFF give 65535, the longest text the field can describe.
    const Case cases[] = {{1, 0, 1, true}, {0, 0, 0, false}, {0xFF, 0xFF, 65535, true}};
    for (const Case& c : cases) {
        const auto word = Bytes({c.lo, c.hi});
        uint16_t len = 99;
        EXPECT_EQ(ParseTEXTSize(word.data(), len), c.ok);
        EXPECT_EQ(len, c.len);
    }
}

TEST(IO_Tools, ParseToDoubleDecidesByBaseType)
{
    const int32_t i = -5, inull = _null_value_int;
    const int64_t big = 1LL << 40, bnull = _null_value_bigint;
    const float f = 2.5f;
    const double d = -0.125;
    struct Case { const char* what; const void* cell; int32_t type; bool ok; double value; };
    // A null cell returns false yet still delivers its null pattern converted to double. Two to
    // the power 40 does not fit in 32 bits, so reading too few bytes would show. The powers of two
    // and short fractions used here convert exactly, which allows comparing with ==.
    const Case cases[] = {
        {"INT", &i, TypeInt, true, -5.0},
        {"null INT", &inull, TypeInt, false, -2147483648.0},
        {"BIGINT", &big, TypeBigInt, true, 1099511627776.0},
        {"DATETIME as BIGINT", &big, TypeDatetime, true, 1099511627776.0},
        {"null BIGINT", &bnull, TypeBigInt, false, -9223372036854775808.0},
        {"FLOAT", &f, TypeFloat, true, 2.5},
        {"BIGFLOAT", &d, TypeBigFloat, true, -0.125},
        {"LATITUDE", &d, 9, true, -0.125},
    };
    for (const Case& c : cases) {
        double out = 0;
        EXPECT_EQ(ParseToDouble(c.cell, c.type, out), c.ok) << c.what;
        EXPECT_EQ(out, c.value) << c.what;
    }
    // The null BIGFLOAT is a NaN and would fail the equality check in the table, so it is tested
    // on its own.
    const double fnull = _null_value_bigfloat;
    double out = 1;
    EXPECT_FALSE(ParseToDouble(&fnull, TypeBigFloat, out));
    EXPECT_TRUE(std::isnan(out));
    // Types without a numeric reading leave the output untouched, unlike null cells, which
    // overwrite it.
    for (int32_t type : {int32_t(TypeText), int32_t(TypeDrop), int32_t(TypeNull), 7, 21, -1}) {
        double untouched = 42;
        EXPECT_FALSE(ParseToDouble(&big, type, untouched)) << type;
        EXPECT_EQ(untouched, 42) << type;
    }
}

TEST(IO_Tools, A1ColumnNamesBothWays)
{
    struct Case { int64_t n; const char* letters; };
    // The letters count in base 26 without a zero digit: AA is 1*26 + 1 = 27, ZZ is 26*26 + 26 =
    // 702, and AAA follows as 703. The cases sit on both sides of the points where a letter is
    // added.
    const Case cases[] = {{1, "A"},     {2, "B"},     {26, "Z"},      {27, "AA"},       {52, "AZ"},
                          {53, "BA"},   {702, "ZZ"},  {703, "AAA"},   {16384, "XFD"},   {18278, "ZZZ"},
                          {321272406, "ZZZZZZ"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetA1ColumnName(c.n), c.letters) << c.n;
        EXPECT_EQ(A1ColumnToInt(c.letters), c.n) << c.letters;
    }
    // The range runs past ZZZ at 18278, so it crosses each step from one letter to four.
    for (int64_t n = 1; n <= 20000; ++n)
        ASSERT_EQ(A1ColumnToInt(GetA1ColumnName(n)), n);
}

TEST(IO_Tools, A1EdgeCases)
{
    // Column numbers start at 1, so zero and negative numbers have no name, and the empty name
    // maps back to 0.
    EXPECT_EQ(GetA1ColumnName(0), "");
    EXPECT_EQ(GetA1ColumnName(-5), "");
    EXPECT_EQ(A1ColumnToInt(""), 0);
    EXPECT_EQ(A1ColumnToInt("aa"), 27);
    EXPECT_EQ(A1ColumnToInt("xfd"), A1ColumnToInt("XFD"));
    // Far too long for 32 bits: defined, not undefined behaviour.
    (void)A1ColumnToInt(std::string(40, 'Z'));
}

TEST(IO_Tools, CharacterClasses)
{
    struct Case { unsigned char ch; uint8_t bits; };
    // One character can belong to several classes, one bit each: '-' has 0x42, sharing 0x02 with
    // '+' and 0x40 with '/'.
    const Case cases[] = {
        {'0', 0x07}, {'9', 0x07}, {'+', 0x02}, {'-', 0x42}, {'.', 0x04}, {'/', 0x40},
        {'\n', 0x38}, {'\r', 0x38}, {',', 0x30}, {0, 0x20}, {'a', 0}, {' ', 0}, {'e', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bm_table[c.ch], c.bits) << int(c.ch);
    // Counting the nonzero entries covers the characters missing from the table above, because an
    // extra one anywhere would raise the total past 18.
    int classified = 0;
    for (int i = 0; i < 256; ++i)
        classified += bm_table[i] != 0;
    EXPECT_EQ(classified, 10 + 8); // digits, + - . / CR LF , NUL
}
