// The sheet converter: the dataframe files it writes byte for byte, how each
// column kind reads its fields, rows that are short, long or flagged, the
// text heap reservations, 1 and N sections, the configuration it describes
// and the runs it refuses or fails without leaving files behind.
#include "ConvertFixtures.h"

#include "data/values/ColumnTypes.h"
#include "import/csv/FloatCells.h"
#include "media/MediaCodes.h"
#include "support/Patience.h"
#include "support/TestPool.h"

#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <random>

#include <sys/mount.h>

using convtest::Convert;
using convtest::Options;
using convtest::ReadBack;
using convtest::Rows;

namespace {

constexpr int32_t kImage = 7;
constexpr int32_t kFile = 11;

template <class T>
void Put(std::string& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The cells of one column of a converted single-column text.
std::vector<std::string> Column(const Rows& rows, size_t column = 0)
{
    std::vector<std::string> cells;
    for (const auto& row : rows)
        cells.push_back(column < row.size() ? row[column] : "<missing>");
    return cells;
}

} // namespace

TEST(SheetConverter, WritesTheExpectedCellHeapAndIndexFiles)
{
    // INT, TEXT of at most 4 bytes, BIGFLOAT; a header row; a cut text; a
    // null number; a final line break.
    const std::string text = "id,name,price\n1,ab,2.5\n-3,\"c,\"\"defg\",\n";
    auto c = Convert(text, {TypeInt, TypeText, TypeBigFloat}, {0, 4, 0}, Options{.header = true});
    ASSERT_EQ(c->result, 1) << c->converter.LastError;
    EXPECT_TRUE(c->converter.Completed());

    // Columns at offsets 0, 4 and 14 of a 22-byte row, each a block of 2 rows.
    std::string tile(44, '\0');
    Put<int32_t>(tile, 0, 1);
    Put<int32_t>(tile, 4, -3);
    Put<uint64_t>(tile, 8, 0);
    Put<uint64_t>(tile, 16, 2);
    Put<uint16_t>(tile, 24, 2);
    Put<uint16_t>(tile, 26, 4);
    Put<double>(tile, 28, 2.5);
    Put<uint64_t>(tile, 36, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(c->File(".cTile"), tile);
    EXPECT_EQ(c->File(".cMint"), "abc,\"d");
    EXPECT_EQ(c->File(".cSort"), std::string(8, '\0'));
    EXPECT_EQ(c->File(".cFilt"), std::string(1, '\0'));
    for (const char* ext : {".cTile", ".cMint", ".cSort", ".cFilt"})
        EXPECT_FALSE(std::filesystem::exists(c->folder / ("t" + std::string(ext) + ".partial")));

    EXPECT_EQ(c->config.NbCols, 3u);
    EXPECT_EQ(c->config.NbRows, 2u);
    EXPECT_EQ(c->config.ColNames, (std::vector<std::string>{"c0", "c1", "c2"}));
    EXPECT_EQ(c->config.ColTypes, (std::vector<int>{TypeInt, TypeText, TypeBigFloat}));
    EXPECT_EQ(c->config.ColSizes, (std::vector<int>{4, 4, 8}));
    ASSERT_EQ(c->config.ColFormat.size(), 3u);
    EXPECT_EQ(c->config.ColFormat[0].Code, "");
    EXPECT_EQ(ReadBack(*c), (Rows{{"1", "ab", "2.5"}, {"-3", "c,\"d", "NULL"}}));
}

struct FieldCase {
    const char* name;
    int32_t type;
    std::string field;
    std::string cell;
};

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, ReadsTheFieldAsItsColumnType)
{
    const FieldCase& f = GetParam();
    // A second column shows that the field ended where it should.
    auto c = Convert(f.field + ",end\n", {f.type, TypeText});
    ASSERT_EQ(c->result, 1) << c->converter.LastError;
    EXPECT_EQ(ReadBack(*c), (Rows{{f.cell, "end"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldTest,
    ::testing::Values(FieldCase{"IntCutsAtThePoint", TypeInt, "12.7", "12"},
                      FieldCase{"IntNegativeCut", TypeInt, "-1.9", "-1"},
                      FieldCase{"IntPlusSign", TypeInt, "+7", "7"},
                      FieldCase{"IntLeadingZeros", TypeInt, "007", "7"},
                      FieldCase{"IntLoneMinus", TypeInt, "-", "0"},
                      FieldCase{"IntLeadingPoint", TypeInt, ".5", "NULL"},
                      FieldCase{"IntLeadingSpace", TypeInt, " 5", "NULL"},
                      FieldCase{"IntExponent", TypeInt, "1e5", "NULL"},
                      FieldCase{"IntSignInside", TypeInt, "1-2", "NULL"},
                      FieldCase{"IntEmpty", TypeInt, "", "NULL"},
                      FieldCase{"IntQuoted", TypeInt, "\"42\"", "42"},
                      FieldCase{"IntDoubledQuoteInside", TypeInt, "\"4\"\"2\"", "NULL"},
                      FieldCase{"IntQuotedDelimiterStaysInside", TypeInt, "\"4,2\"", "NULL"},
                      FieldCase{"BigIntWide", TypeBigInt, "-9000000000", "-9000000000"},
                      FieldCase{"IntKeepsTheLowThirtyTwoBits", TypeInt, "4294967301", "5"},
                      FieldCase{"IntNegativeKeepsTheLowThirtyTwoBits", TypeInt, "-4294967301", "-5"},
                      FieldCase{"BigIntLargest", TypeBigInt, "9223372036854775807", "9223372036854775807"},
                      FieldCase{"FloatFraction", TypeFloat, ".5", "0.5"},
                      FieldCase{"FloatSingle", TypeFloat, "3.14", "3.14"},
                      FieldCase{"BigFloatZeros", TypeBigFloat, "000", "0"},
                      FieldCase{"BigFloatQuarter", TypeBigFloat, "0.25", "0.25"},
                      FieldCase{"BigFloatNegativeFraction", TypeBigFloat, "-.5", "-0.5"},
                      FieldCase{"BigFloatLoneMinus", TypeBigFloat, "-", "NULL"},
                      FieldCase{"BigFloatTwoPoints", TypeBigFloat, "1.2.3", "NULL"},
                      FieldCase{"BigFloatLetters", TypeBigFloat, "abc", "NULL"},
                      FieldCase{"BigFloatBeyondRange", TypeBigFloat, "1" + std::string(400, '0'), "inf"},
                      FieldCase{"TextDoubledQuote", TypeText, "\"a\"\"b\"", "a\"b"},
                      FieldCase{"TextQuoteInsideUnquoted", TypeText, "x\"y,z\"w", "x\"y,z\"w"},
                      FieldCase{"TextNoBreakSpace", TypeText, "a\xA0" "b", "a b"},
                      FieldCase{"TextQuotedLineBreak", TypeText, "\"a\nb\"", "a\nb"},
                      FieldCase{"TextEmpty", TypeText, "", ""},
                      // Plain numbers take a short path; its edges keep the rules above.
                      FieldCase{"IntPointThenLetters", TypeInt, "12.7x", "12"},
                      FieldCase{"IntSignThenPoint", TypeInt, "-.", "0"},
                      FieldCase{"IntTwoSigns", TypeInt, "+-5", "NULL"},
                      FieldCase{"IntLetterAfterDigits", TypeInt, "12x", "NULL"},
                      FieldCase{"BigIntLonePlus", TypeBigInt, "+", "0"},
                      FieldCase{"FloatLonePoint", TypeFloat, ".", "0"},
                      FieldCase{"FloatTrailingPoint", TypeFloat, "5.", "5"},
                      FieldCase{"FloatNegative", TypeFloat, "-2.5", "-2.5"},
                      FieldCase{"FloatSecondPoint", TypeFloat, "1.2.3", "NULL"},
                      FieldCase{"FloatLetterAfterFraction", TypeFloat, "1.5x", "NULL"},
                      FieldCase{"FloatQuoted", TypeFloat, "\"2.5\"", "2.5"},
                      FieldCase{"FloatEmpty", TypeFloat, "", "NULL"},
                      // Fields are cut 64 bytes a step: quoted delimiters and a
                      // delimiter just past the first step.
                      FieldCase{"TextQuotedAcrossSteps", TypeText,
                                "\"" + std::string(60, 'a') + ",b,\"\"c\"\"," + std::string(70, 'd') + "\"",
                                std::string(60, 'a') + ",b,\"c\"," + std::string(70, 'd')},
                      FieldCase{"TextOfSixtyFourBytes", TypeText, std::string(64, 'x'), std::string(64, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// A FLOAT field's digits are summed in single precision (the integer part)
// and double precision (the fraction), which is not always the float nearest
// the text: the import's loss check reads the same value.
TEST(SheetConverter, AFloatCellHoldsTheSumOfItsDigits)
{
    struct StoredCase {
        const char* field;
        const char* shortest; // of the stored float
    };
    for (const StoredCase& f : {StoredCase{"1.18", "1.1800001"}, StoredCase{"\"1.18\"", "1.1800001"},
                                StoredCase{"-1.32", "-1.3199999"}, StoredCase{"1.17", "1.17"},
                                StoredCase{"99999.99", "99999.99"}, StoredCase{"2147483648", "2147483520"},
                                // Integer parts about 2^24, where the sum stops being exact, and
                                // fractions of more digits than most texts hold.
                                StoredCase{"16777215.5", "16777216"}, StoredCase{"16777216.75", "16777216"},
                                StoredCase{"16777219.5", "16777220"}, StoredCase{"123456789.5", "123456792"},
                                StoredCase{"-99999999999.9", "-1e+11"}, StoredCase{"8388607.99999999", "8388608"},
                                StoredCase{"0.123456789012345678901234567890123", "0.12345679"},
                                StoredCase{"1.99999999999999999999999999999", "2"},
                                StoredCase{"0.000000000000000000000000000015", "1.5e-29"}}) {
        auto c = Convert(std::string(f.field) + "\n", {TypeFloat});
        ASSERT_EQ(c->result, 1) << f.field;
        const std::string cells = c->File(".cTile");
        ASSERT_GE(cells.size(), 4u) << f.field;
        float stored = 0;
        std::memcpy(&stored, cells.data(), 4);
        char text[32];
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, stored);
        EXPECT_EQ(std::string(text, written.ptr), f.shortest) << f.field;
        const std::string field = f.field;
        EXPECT_EQ(stored, Blocks::FloatCellValue(field.data(), field.data() + field.size())) << f.field;
    }
}

TEST(SheetConverter, DropColumnsTakeNoBytesAndLeaveTheConfiguration)
{
    auto c = Convert("1,\"x,y\",abc\n", {TypeInt, TypeDrop, TypeText});
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(c->converter.m_rowSize, 14u);
    EXPECT_EQ(c->config.NbCols, 2u);
    EXPECT_EQ(c->config.ColTypes, (std::vector<int>{TypeInt, TypeText}));
    EXPECT_EQ(ReadBack(*c), (Rows{{"1", "abc"}}));
}

TEST(SheetConverter, GroupSeparatorIsSkippedOnlyWhenItIsNotTheDelimiter)
{
    auto semicolon = Convert("1,234;x\n", {TypeInt, TypeText}, {}, Options{.delimiter = ';'});
    ASSERT_EQ(semicolon->result, 1);
    EXPECT_EQ(ReadBack(*semicolon), (Rows{{"1234", "x"}}));
    auto comma = Convert("1,234\n", {TypeInt, TypeInt});
    ASSERT_EQ(comma->result, 1);
    EXPECT_EQ(ReadBack(*comma), (Rows{{"1", "234"}}));
}

TEST(SheetConverter, LongTextIsCutAndTheNextFieldStartsRight)
{
    auto c = Convert("abcdefghij,7\nxy,8\n", {TypeText, TypeInt}, {8, 0});
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(ReadBack(*c), (Rows{{"abcdefgh", "7"}, {"xy", "8"}}));
    EXPECT_EQ(c->converter.m_textBytes[0][0], 10u);
    EXPECT_EQ(c->File(".cMint"), "abcdefghxy");
}

TEST(SheetConverter, ShortRowsGetNullsAndLongRowsLoseTheirExtraFields)
{
    auto c = Convert("1\n2,b,3.5,extra,more\n", {TypeInt, TypeText, TypeFloat});
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(ReadBack(*c), (Rows{{"1", "", "NULL"}, {"2", "b", "3.5"}}));
}

TEST(SheetConverter, FlaggedLinesGetNoRow)
{
    // Header and a dropped line; the kept lines take consecutive rows.
    auto c = Convert("h\n1\n2\n3\n4\n", {TypeInt}, {}, Options{.header = true, .dropped = {2, 3}});
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(Column(ReadBack(*c)), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(c->config.NbRows, 2u);
}

TEST(SheetConverter, CrLfTextDropsLoneLineBytesInsideUnquotedFields)
{
    auto c = Convert("a\rb,1\r\nc\nd,2\r\n", {TypeText, TypeInt}, {}, Options{.form = CsvText::FormCRLF});
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(ReadBack(*c), (Rows{{"ab", "1"}, {"cd", "2"}}));
}

TEST(SheetConverter, ALastRowWithoutALineBreakIsWritten)
{
    auto c = Convert("1,a\n2,b", {TypeInt, TypeText});
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(ReadBack(*c), (Rows{{"1", "a"}, {"2", "b"}}));
}

TEST(SheetConverter, DatetimesParseWithTheColumnPatternAndWholeFieldsOnly)
{
    IO_Datetimes::DateTimeSpec spec;
    ASSERT_TRUE(spec.Set("yyyy-mm-dd HH:mm:ss"));
    auto c = Convert("2021-03-04 05:06:07\n2021-03-04 05:06:07x\n\"2021-03-04 05:06:07\"\n\"2021-03-04 05:06:07 \"\nnope\n\n",
                     {TypeDatetime}, {}, Options{.dates = {spec}});
    ASSERT_EQ(c->result, 1);
    EXPECT_EQ(Column(ReadBack(*c)), (std::vector<std::string>{"2021-03-04 05:06:07", "NULL", "2021-03-04 05:06:07",
                                                              "NULL", "NULL", "NULL"}));
    EXPECT_EQ(c->config.ColFormat[0].Code, "yyyy-mm-dd HH:mm:ss");
}

// The fixed-layout date reader against the general parser: wherever the
// short path answers, the general parser reads the whole field to the same
// value; on fields of the fixed shape the two agree on every answer.
TEST(SheetConverter, FixedLayoutDatetimesReadAsTheGeneralParserReadsThem)
{
    using IO_Datetimes::DateTime;
    using IO_Datetimes::DateTimeSpec;
    using IO_Datetimes::DatetimeParser;
    const auto general = [](const std::string& text, const DateTimeSpec& spec, int64_t& ns) {
        DatetimeParser parser;
        parser.spec = spec;
        int consumed = 0;
        if (!parser.ParseToDatetime(text.data(), text.size(), consumed) || consumed != static_cast<int>(text.size()))
            return false;
        parser.datetime.ToDatetime64_ns(ns);
        return true;
    };
    const auto fixed = [](const std::string& text, const DateTimeSpec& spec, int64_t& ns) {
        DateTime value;
        if (!Blocks::SheetConverter::ReadFixedDatetime(reinterpret_cast<const unsigned char*>(text.data()),
                                                       text.size(), spec, value))
            return false;
        value.ToDatetime64_ns(ns);
        return true;
    };
    // Patterns as set by hand and as the diagnostic detects them.
    std::vector<std::pair<std::string, DateTimeSpec>> specs;
    for (const char* pattern : {"yyyy-mm-dd HH:mm:ss", "yyyy/mm/dd HH:mm", "yyyy-mm-dd", "yyyy-dd-mm HH:mm:ss",
                                "yyyy-mm-dd hh:mm:ss", "yyyy-mm-dd HH:mm:ss.uss", "yy-mm-dd", "dd/mm/yyyy"}) {
        DateTimeSpec spec;
        ASSERT_TRUE(spec.Set(pattern)) << pattern;
        specs.emplace_back(pattern, spec);
    }
    for (const char* sample : {"2021-03-04 05:06:07", "2021/03/04", "2021-03-04T05:06", "2021-03-04 05:06:07.5"}) {
        DatetimeParser parser;
        int consumed = 0;
        ASSERT_TRUE(parser.DetectDatetime(sample, std::strlen(sample), consumed)) << sample;
        specs.emplace_back(std::string("detected ") + sample, parser.spec);
    }
    const std::vector<std::string> fields = {
        "2021-03-04 05:06:07", "2021/03/04 05:06:07", "2021-03-04T05:06:07", "2021-03-04 05:06", "2021/03/04 05:06",
        "2021-03-04T05:06", "2021-03-04", "2021/03/04", "2021-02-29", "2020-02-29 23:59:59", "2021-04-31 00:00:00",
        "2021-13-01 00:00:00", "2021-00-10 00:00:00", "2021-01-00", "1677-12-31", "1678-01-01 00:00:00",
        "2262-12-31 23:59:59", "2263-01-01", "2021-03-04 24:00:00", "2021-03-04 00:60:00", "2021-03-04 00:00:60",
        "2021-03-04 00:00:00", "2021-03-04 12:00:00", "2021-03-04 13:00:00", " 2021-03-04", "2021-03-04 ",
        "2021-3-04 05:06:07", "2021-03-4", "-021-03-04", "2021-0-304", "2021-03-04 -5:06:07", "2021-03-04 05:-6:07",
        "2021-03-04 05:06:0x", "2021-03-04x05:06:07", "2021-03/04", "20210-3-04", "2021-03-04 05:06:07.250",
        "21-03-04", "04/03/2021", "2021-31-12 05:06:07", "2021-12-31 05:06:07"};
    int fast = 0;
    for (const auto& [name, spec] : specs) {
        for (const std::string& field : fields) {
            int64_t a = 0, b = 0;
            const bool byFixed = fixed(field, spec, a);
            const bool byGeneral = general(field, spec, b);
            if (byFixed) {
                ++fast;
                EXPECT_TRUE(byGeneral) << name << ": " << field;
                EXPECT_EQ(a, b) << name << ": " << field;
            }
            const size_t shape = field.size();
            if (Blocks::SheetConverter::FixedDatetimeLayout(spec) && (shape == 10 || shape == 16 || shape == 19) &&
                field.find_first_not_of("0123456789-/ :T") == std::string::npos && field[0] != ' ' &&
                field[4] == spec.dateSeparator && field[7] == spec.dateSeparator)
                EXPECT_EQ(byFixed, byGeneral) << name << ": " << field;
        }
    }
    EXPECT_GT(fast, 20); // the short path is taken, not only refused

    // Every digit pattern of the fixed shape, at random, agrees both ways.
    DateTimeSpec spec;
    ASSERT_TRUE(spec.Set("yyyy-mm-dd HH:mm:ss"));
    std::mt19937 rng(3);
    std::string field = "2021-03-04 05:06:07";
    for (int i = 0; i < 20000; ++i) {
        for (size_t k : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
            field[k] = static_cast<char>('0' + rng() % (k == 0 ? 3 : (k == 5 || k == 8 || k == 11 || k >= 14) ? 4 : 10));
        int64_t a = 0, b = 0;
        const bool byFixed = fixed(field, spec, a);
        ASSERT_EQ(byFixed, general(field, spec, b)) << field;
        if (byFixed)
            ASSERT_EQ(a, b) << field;
    }
}

// The writer reads fixed-layout fields straight to nanoseconds: the same
// answer, and the same value, as reading them to a date-time first.
TEST(SheetConverter, FixedLayoutDatetimesReadToNanosecondsAsThroughADatetime)
{
    using IO_Datetimes::DateTime;
    using IO_Datetimes::DateTimeSpec;
    std::vector<DateTimeSpec> specs;
    for (const char* pattern : {"yyyy-mm-dd HH:mm:ss", "yyyy/mm/dd HH:mm", "yyyy-mm-dd", "yyyy-dd-mm HH:mm:ss",
                                "yyyy-mm-dd hh:mm:ss"}) {
        DateTimeSpec spec;
        ASSERT_TRUE(spec.Set(pattern)) << pattern;
        ASSERT_TRUE(Blocks::SheetConverter::FixedDatetimeLayout(spec)) << pattern;
        specs.push_back(spec);
    }
    std::mt19937 rng(11);
    int read = 0, refused = 0;
    for (int i = 0; i < 40000; ++i) {
        const DateTimeSpec& spec = specs[static_cast<size_t>(i) % specs.size()];
        // A good field of the pattern with some of its digits changed (to
        // any digit: months, days and hours out of range too), a byte now
        // and then not a digit, and now and then another layout's length.
        std::string field = "2021-03-04 05:06:07";
        field[4] = field[7] = spec.dateSeparator;
        field[10] = spec.dateTimeSeparator ? spec.dateTimeSeparator : ' ';
        field[13] = field[16] = spec.timeSeparator ? spec.timeSeparator : ':';
        for (size_t k : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
            if (rng() % 5 == 0)
                field[k] = static_cast<char>('0' + rng() % 10);
        if (rng() % 16 == 0)
            field[rng() % field.size()] = static_cast<char>("x-/: "[rng() % 5]);
        const bool hasTime = spec.timeFlags & DateTimeSpec::HasHours;
        const size_t own = !hasTime ? 10 : (spec.timeFlags & DateTimeSpec::HasSeconds) ? 19 : 16;
        field.resize(rng() % 4 ? own : std::vector<size_t>{10, 16, 19, 18}[rng() % 4]);
        const auto* text = reinterpret_cast<const unsigned char*>(field.data());
        DateTime value;
        int64_t through = 0, straight = 0;
        const bool byValue = Blocks::SheetConverter::ReadFixedDatetime(text, field.size(), spec, value);
        if (byValue)
            value.ToDatetime64_ns(through);
        ASSERT_EQ(Blocks::SheetConverter::ReadFixedDatetimeNs(text, field.size(), spec, straight), byValue) << field;
        if (byValue)
            ASSERT_EQ(straight, through) << field;
        ++(byValue ? read : refused);
    }
    // Both answers are common, so both ways are compared.
    EXPECT_GT(read, 2000);
    EXPECT_GT(refused, 2000);
}

// BIGFLOAT fields of the plain shape are read in place; quoted, the same
// numbers take the general reader. Both store the correctly rounded double,
// bit for bit, as an exact reference reader gives it.
TEST(SheetConverter, PlainAndQuotedBigFloatFieldsStoreTheSameDoubles)
{
    std::vector<std::string> numbers = {"0", "-0", "000", "-000", "00.0", "0.5", "-0.5", "007.25", "-007.25",
                                        "123456789012345678901234567890", "0.1", "0.30000000000000004",
                                        "9007199254740993", "2.2250738585072011e-308", "1" + std::string(330, '0'),
                                        "0." + std::string(340, '0') + "1", "179769313486231580793728971405301",
                                        // Digits at and past what a double holds exactly, and
                                        // powers of ten at and past the exact ones.
                                        "9007199254740992", "-0.9007199254740992", "9007199254740993.5",
                                        "0.000000000000000001", "-0.0000000000000000017", "1234.5678",
                                        "999999999999999999.9", "0.3", "-8330.4168", "1.0000000000000000000001"};
    std::mt19937 rng(21);
    for (int i = 0; i < 400; ++i) {
        std::string n = rng() % 4 == 0 ? "-" : "";
        for (uint32_t d = 0, k = 1 + rng() % 20; d < k; ++d)
            n += static_cast<char>('0' + rng() % 10);
        if (rng() % 3) {
            n += '.';
            for (uint32_t d = 0, k = 1 + rng() % 20; d < k; ++d)
                n += static_cast<char>('0' + rng() % 10);
        }
        numbers.push_back(n);
    }
    std::string plain, quoted;
    for (const std::string& n : numbers) {
        plain += n + "\n";
        quoted += "\"" + n + "\"\n";
    }
    auto a = Convert(plain, {TypeBigFloat});
    auto b = Convert(quoted, {TypeBigFloat});
    ASSERT_EQ(a->result, 1) << a->converter.LastError;
    ASSERT_EQ(b->result, 1) << b->converter.LastError;
    const std::string tileA = a->File(".cTile");
    const std::string tileB = b->File(".cTile");
    ASSERT_EQ(tileA.size(), numbers.size() * 8);
    EXPECT_EQ(tileA, tileB);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::string& n = numbers[i];
        if (n.find('e') != std::string::npos)
            continue; // an exponent is no plain number: both store NULL
        double want = 0.0;
        const auto r = std::from_chars(n.data(), n.data() + n.size(), want);
        const double inf = std::numeric_limits<double>::infinity();
        if (r.ec == std::errc::result_out_of_range)
            want = n[0] == '-' ? -inf : (n.find('.') != std::string::npos && n.rfind("0.", 0) == 0 ? 0.0 : inf);
        double got = 0.0;
        std::memcpy(&got, tileA.data() + i * 8, 8);
        EXPECT_EQ(std::memcmp(&got, &want, 8), 0) << n << ": " << got << " != " << want;
    }
}

TEST(SheetConverter, OneDigitDatePartsAreWrittenTwoDigitInTheConfiguration)
{
    IO_Datetimes::DateTimeSpec spec;
    ASSERT_TRUE(spec.Set("d/m/yyyy"));
    auto c = Convert("4/3/2021\n", {TypeDatetime}, {}, Options{.dates = {spec}});
    ASSERT_EQ(c->result, 1);
    const std::string code = c->config.ColFormat[0].Code;
    EXPECT_NE(code.find("dd"), std::string::npos) << code;
    EXPECT_NE(code.find("mm"), std::string::npos) << code;
    EXPECT_EQ(Column(ReadBack(*c)), (std::vector<std::string>{"04/03/2021"}));
}

TEST(SheetConverter, MediaCellsWithoutImagesAndTheirCodeRoom)
{
    // None of the images exists: IMAGE cells are stored empty, a FILE path
    // that names an image (or has a preview) gets the default thumbnail code,
    // and the pre-scan reserves the code room only for such paths.
    auto c = Convert("\"p.png\",a.PNG\nq.jpg,b.tif\n,c|P:x\n,\"d.Jpeg\"\n", {kImage, kFile}, {64, 64});
    ASSERT_EQ(c->result, 1) << c->converter.LastError;
    const std::string& none = Blocks::MediaIngester::DefaultThumbCode;
    EXPECT_EQ(ReadBack(*c),
              (Rows{{"", "a.PNG" + none}, {"", "b.tif"}, {"", "c|P:x" + none}, {"", "d.Jpeg" + none}}));
    EXPECT_EQ(c->converter.m_textBytes[0][0], (5 + 50) + (5 + 50) + 50 + 50u);
    EXPECT_EQ(c->converter.m_textBytes[0][1], (5 + 45) + 5 + (5 + 45) + (6 + 45u));
    // The import shows which pictures are missing; a FILE that is no image needs none.
    EXPECT_EQ(c->converter.MediaNotice(), "5 media files have no thumbnail: 5 not found. "
                                          "First: p.png (row 1, not found), ...");
}

TEST(SheetConverter, MediaCellsStoreTheIngestersCodesAndSheets)
{
    // Images resolve inside the imported file's folder; the thumbnails land on
    // a sprite sheet beside the dataframe's files.
    const std::filesystem::path source = tarvo::test::ScratchDir("media-source");
    std::vector<unsigned char> pixels(20 * 10 * 4, 200);
    ASSERT_TRUE(stbi_write_png((source / "pic.png").string().c_str(), 20, 10, 4, pixels.data(), 0));
    auto c = Convert("pic.png,pic.png\n../pic.png,x.pdf\n", {kImage, kFile}, {128, 128},
                     Options{.sourcePath = (source / "in.csv").string()});
    ASSERT_EQ(c->result, 1) << c->converter.LastError;
    const Rows rows = ReadBack(*c);
    ASSERT_EQ(rows.size(), 2u);
    Blocks::ImageCodeData image;
    image.Set(rows[0][0]);
    EXPECT_TRUE(image.Drawable()) << rows[0][0];
    EXPECT_EQ(image.path, "pic.png");
    Blocks::FileCodeData file;
    file.Set(rows[0][1]);
    EXPECT_EQ(file.path, "pic.png");
    EXPECT_TRUE(file.Drawable()) << rows[0][1];
    EXPECT_TRUE(std::filesystem::exists(c->folder / ("t_" + std::to_string(image.sheetIndex) + "s.png")));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"", "x.pdf"}));
    EXPECT_EQ(c->converter.MediaNotice(), "1 media file has no thumbnail: 1 outside the imported file's folder. "
                                          "First: ../pic.png (row 2, outside the imported file's folder)");
}

TEST(SheetConverter, TextReservationsEqualTheBytesStored)
{
    const std::string text = csvtest::MixedCsv(20000);
    auto c = Convert(text, {TypeInt, TypeFloat, TypeText, TypeText}, {0, 0, 12, 64}, Options{.header = true});
    ASSERT_EQ(c->result, 1);
    IO_Frad frad(c->folder.string(), true, 20);
    frad.Connect(&c->config);
    ASSERT_TRUE(frad.IsConnected());
    for (uint64_t col : {2u, 3u}) {
        std::vector<uint64_t> offsets(frad.NbRows);
        std::vector<uint16_t> lengths(frad.NbRows);
        frad.GetTextInfo(offsets.data(), lengths.data(), 0, frad.NbRows, col);
        // The column's texts follow each other without gaps.
        uint64_t stored = 0;
        for (uint64_t r = 0; r < frad.NbRows; ++r) {
            EXPECT_EQ(offsets[r], offsets[0] + stored) << "row " << r;
            stored += lengths[r];
        }
        EXPECT_EQ(stored, c->converter.m_textBytes[0][col]) << "column " << col;
    }
}

TEST(SheetConverter, OneAndManySectionsWriteIdenticalFiles)
{
    std::string text = csvtest::MixedCsv(60000, "\n", 3);
    text += "1,2.5,\"unterminated";
    IO_Datetimes::DateTimeSpec spec;
    ASSERT_TRUE(spec.Set("yyyy-mm-dd HH:mm:ss"));
    const std::vector<int32_t> types{TypeBigInt, TypeBigFloat, TypeText, TypeDatetime};
    Options options{.header = true, .dropped = {5, 6, 7, 400, 401, 900}, .dates = {{}, {}, {}, spec}};
    auto one = Convert(text, types, {0, 0, 20, 0}, options);
    ASSERT_EQ(one->result, 1);
    const std::string tile = one->File(".cTile");
    const std::string mint = one->File(".cMint");
    ASSERT_FALSE(tile.empty());
    for (int sections : {2, 3, 7}) {
        options.sections = sections;
        auto many = Convert(text, types, {0, 0, 20, 0}, options);
        ASSERT_EQ(many->result, 1) << sections;
        EXPECT_EQ(many->File(".cTile"), tile) << sections << " sections";
        EXPECT_EQ(many->File(".cMint"), mint) << sections << " sections";
        EXPECT_EQ(many->config.NbRows, one->config.NbRows);
    }
}

// Texts of the kinds files bring, for the comparison of the converter's one
// reading of the input with its measuring pass before the writing one.
struct CsvCase {
    const char* name;
    std::string text;
    int form = CsvText::FormLF;
};

std::vector<CsvCase> ConversionCases()
{
    std::string cut = "id,note\n";
    for (int i = 0; i < 400; ++i)
        cut += std::to_string(i) + "," + std::string(static_cast<size_t>(i * 7 % 90), 'x') + "\xC3\xA9" + "\n";
    std::string types = "i,big,f,when,day,t\n";
    for (int i = 0; i < 300; ++i)
        types += std::to_string(i - 150) + "," + std::to_string(3000000000ll + i * 7919ll) + "," +
                 std::to_string(i) + "." + std::to_string(i % 97) + ",2021-0" + std::to_string(1 + i % 9) + "-1" +
                 std::to_string(i % 10) + " 0" + std::to_string(i % 10) + ":1" + std::to_string(i % 6) + ":05,2020-1" +
                 std::to_string(i % 3) + "-2" + std::to_string(i % 8) + "," + (i % 11 == 0 ? "" : "w" + std::to_string(i)) +
                 "\n";
    return {
        {"ragged", "a,b,c\n1,x,2.5\n2,y\n3,z,4.5,extra,more\n4,,\n,,\n5\n6,w,7.5\n"},
        {"quotes", "n,t,v\n1,\"with, comma\",2\n2,\"say \"\"hi\"\"\",3\n3,\"two\nlines\",4\n4,in\"side, a\"quote,5\n"
                   "5,\"\",6\n7,plain,8\n6,\"unterminated,7\n"},
        {"errors", "i,f,d\n1,1.5,2021-01-02\n2x,2.5,2021-01-03\n3,3.5.1,not a date\n4,abc,2021-13-45\n5,,\n6,6.5,2021-02-03\n"
                   "7,7.5,2021-02-04\n8,8.5,2021-02-05\n"},
        {"empty", "a,b,c,d\n,,,\n1,,x,\n,2.5,,\n\n3,4.5,y,z\n,,,\n"},
        {"utf8", "name,city,n\nJos\xC3\xA9,Z\xC3\xBCrich,1\n\xE6\x97\xA5\xE6\x9C\xAC,\xE6\x9D\xB1\xE4\xBA\xAC,2\n"
                 "\xA0nbsp,a\xA0" "b,3\nemoji \xF0\x9F\x98\x80,,4\n"},
        {"types", types},
        {"cut", cut},
        {"crlf", csvtest::MixedCsv(30000, "\r\n", 11), CsvText::FormCRLF},
        {"mixed", csvtest::MixedCsv(60000, "\n", 5) + "1,2.5,\"unterminated"},
    };
}

// Whether a run left any file of its own unfinished.
bool HasPartialFiles(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".partial")
            return true;
    return false;
}

// The four files of a stored dataframe and its description, for comparing
// two conversions byte for byte.
using Stored = std::vector<std::string>;
Stored StoredFiles(const std::filesystem::path& folder, const Blocks::DataSConfig& config)
{
    std::vector<std::string> out;
    for (const char* extension : {".cTile", ".cMint", ".cSort", ".cFilt"})
        out.push_back(tarvo::test::ReadFile(folder / ("t" + std::string(extension))));
    std::string description = std::to_string(config.NbRows) + " rows:";
    for (size_t c = 0; c < config.ColTypes.size(); ++c)
        description += " " + config.ColNames[c] + "/" + std::to_string(config.ColTypes[c]) + "/" +
                       std::to_string(config.ColSizes[c]) + "/" + config.ColFormat[c].Code;
    out.push_back(description);
    return out;
}

// "" when both hold the same bytes, else the first file and byte that differ.
std::string Difference(const Stored& got, const Stored& expected)
{
    const char* const names[] = {".cTile", ".cMint", ".cSort", ".cFilt", "description"};
    for (size_t f = 0; f < got.size() && f < expected.size(); ++f) {
        const std::string& a = got[f];
        const std::string& b = expected[f];
        if (a == b)
            continue;
        const auto at = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                                      b.begin()).first - a.begin();
        return std::string(names[f]) + ": " + std::to_string(a.size()) + " bytes against " + std::to_string(b.size()) +
               ", first difference at byte " + std::to_string(at) + (f == 4 ? ": " + a + " against " + b : "");
    }
    return got.size() == expected.size() ? "" : "a different number of files";
}

// A section gathers the cells of many rows before writing each column's
// stretch of them: rows past the first gathering, in one section and in
// several, land in their own places, as does the text of both reading ways.
TEST(SheetConverter, RowsBeyondOneGatheringOfCellsAreStoredInTheirPlaces)
{
    constexpr int kRows = 150000;
    std::string text;
    Rows expected;
    for (int r = 0; r < kRows; ++r) {
        const std::string word = "w" + std::to_string(r % 997);
        text += std::to_string(r * 7 - 500000) + "," + word + "," + std::to_string(r) + ".5\n";
        expected.push_back({std::to_string(r * 7 - 500000), word, std::to_string(r) + ".5"});
    }
    for (const bool measureFirst : {false, true}) {
        for (const int sections : {1, 2}) {
            auto c = Convert(text, {TypeInt, TypeText, TypeBigFloat}, {0, 8, 0},
                             Options{.sections = sections, .measureFirst = measureFirst});
            ASSERT_EQ(c->result, 1) << c->converter.LastError;
            ASSERT_EQ(c->config.NbRows, static_cast<uint64_t>(kRows));
            const Rows rows = ReadBack(*c);
            ASSERT_EQ(rows.size(), expected.size());
            for (size_t r = 0; r < rows.size(); ++r)
                ASSERT_EQ(rows[r], expected[r]) << "row " << r << ", " << sections << " sections"
                                                << (measureFirst ? ", measured first" : "");
        }
    }
}

TEST(SheetConverter, OneReadingOfTheInputStoresWhatTheMeasuringPassStored)
{
    for (const CsvCase& csv : ConversionCases()) {
        SCOPED_TRACE(csv.name);
        // The road of a file: the diagnostic's types, sizes, patterns and
        // flags, then the converter's measuring pass or its one reading.
        auto measured = convtest::ImportFile(csv.text, true, true);
        auto read = convtest::ImportFile(csv.text, true, false);
        ASSERT_EQ(measured->result, 1) << measured->converter.LastError;
        ASSERT_EQ(read->result, 1) << read->converter.LastError;
        const Stored reference = StoredFiles(measured->folder, measured->config);
        ASSERT_GT(measured->config.NbRows, 0u);
        EXPECT_EQ(Difference(StoredFiles(read->folder, read->config), reference), "");
        EXPECT_EQ(read->converter.m_textBytes, measured->converter.m_textBytes);
        EXPECT_EQ(ReadBack(read->config, read->folder), ReadBack(measured->config, measured->folder));

        // The same types in sections, more of them than some texts have rows.
        const Blocks::SheetImportData& record = measured->record;
        const std::vector<uint64_t> dropped = convtest::DroppedLines(record);
        for (int sections : {1, 3, 8}) {
            Options options{.form = csv.form, .sections = sections, .header = true, .dropped = dropped,
                            .dates = record.ColDatetimeSpecs};
            options.measureFirst = true;
            auto before = Convert(csv.text, record.ColTypes, record.ColSizes, options);
            options.measureFirst = false;
            auto once = Convert(csv.text, record.ColTypes, record.ColSizes, options);
            ASSERT_EQ(before->result, 1) << sections << ": " << before->converter.LastError;
            ASSERT_EQ(once->result, 1) << sections << ": " << once->converter.LastError;
            const Stored stored = StoredFiles(once->folder, once->config);
            EXPECT_EQ(Difference(stored, StoredFiles(before->folder, before->config)), "") << sections << " sections";
            EXPECT_EQ(Difference({stored[0], stored[1]}, {reference[0], reference[1]}), "") << sections << " sections";
        }
    }
}

// Files written past the page cache, as large ones written by several
// sections are, hold the bytes the cache-written ones hold, whichever way
// the text goes, and read back through the reader's mapping as those do;
// the cases large enough for whole pages do write past the cache (where
// the scratch folder's file system lets them).
TEST(SheetConverter, FilesWrittenPastTheCacheHoldTheSameBytes)
{
    for (const CsvCase& csv : ConversionCases()) {
        SCOPED_TRACE(csv.name);
        auto typed = convtest::ImportFile(csv.text, true, true);
        ASSERT_EQ(typed->result, 1) << typed->converter.LastError;
        const Blocks::SheetImportData& record = typed->record;
        const std::vector<uint64_t> dropped = convtest::DroppedLines(record);
        for (const int sections : {3, 8}) {
            for (const bool measureFirst : {false, true}) {
                SCOPED_TRACE(std::to_string(sections) + " sections" + (measureFirst ? ", measured first" : ""));
                Options options{.form = csv.form, .sections = sections, .header = true, .dropped = dropped,
                                .dates = record.ColDatetimeSpecs, .measureFirst = measureFirst};
                options.directFrom = std::numeric_limits<uint64_t>::max();
                auto cached = Convert(csv.text, record.ColTypes, record.ColSizes, options);
                options.directFrom = 1;
                auto direct = Convert(csv.text, record.ColTypes, record.ColSizes, options);
                ASSERT_EQ(cached->result, 1) << cached->converter.LastError;
                ASSERT_EQ(direct->result, 1) << direct->converter.LastError;
                ASSERT_TRUE(direct->converter.Completed()) << direct->converter.LastError;
                EXPECT_EQ(cached->converter.m_tileFile.DirectBytes(), 0u);
                EXPECT_EQ(Difference(StoredFiles(direct->folder, direct->config),
                                     StoredFiles(cached->folder, cached->config)),
                          "");
                EXPECT_EQ(ReadBack(direct->config, direct->folder), ReadBack(cached->config, cached->folder));
                EXPECT_FALSE(HasPartialFiles(direct->folder));
                if (sections == 3 && csv.text.size() > 1000000 && convtest::TakesDirectWrites(direct->folder))
                    EXPECT_GT(direct->converter.m_tileFile.DirectBytes(), 0u);
            }
        }
    }
}

// Files of every kind of column, taken the whole road (the reader's index,
// the diagnostic's type choices, the conversion) in one section and in
// several: the types, sizes, patterns and every stored byte are the same,
// and the types are the ones the column rules give. Each text is long
// enough that every section holds rows of it, and the cells that decide a
// type sit in the later sections.
struct WholeRoadCase {
    const char* name;
    std::string text;
    std::vector<int> types;
    // The first data row as read back, when checked.
    std::vector<std::string> first = {};
};

std::vector<WholeRoadCase> WholeRoadCases()
{
    constexpr int kRows = 3000;
    const auto rows = [&](const std::string& header, const std::function<std::string(int)>& row) {
        std::string text = header + "\n";
        for (int i = 0; i < kRows; ++i)
            text += row(i) + "\n";
        return text;
    };
    const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::vector<WholeRoadCase> cases;
    // Integers of each width, 64-bit keys up to the largest BIG INT, and
    // one column a single number past it takes out of BIG INT: its other
    // numbers are past what a double holds exactly, so it keeps its texts.
    cases.push_back({"integers",
                     rows("small,wide,key,edge,past",
                          [&](int i) {
                              return std::to_string(i % 2 ? -i : i) + "," + std::to_string(4000000000ll + i * 7919ll) +
                                     "," + std::to_string((i % 2 ? -1 : 1) * (1000000000000000000ll + i * 104729ll)) +
                                     "," + (i % 3 ? "9223372036854775807" : "-9223372036854775807") + "," +
                                     (i == kRows - 7 ? "9223372036854775808" : std::to_string(123456789012345ll * i));
                          }),
                     {TypeInt, TypeBigInt, TypeBigInt, TypeBigInt, TypeText}});
    // Decimals, decimals of more digits than a double keeps, which keep
    // their texts, and numbers with exponents, which are no number here.
    cases.push_back({"decimals",
                     rows("price,long,exp",
                          [&](int i) {
                              return std::to_string(i) + "." + two(i % 100) + "," + "12345678901234567." +
                                     std::to_string(i) + "," + std::to_string(i % 9 + 1) + "." + std::to_string(i % 7) +
                                     (i % 2 ? "e" : "E-") + std::to_string(i % 30);
                          }),
                     {TypeBigFloat, TypeText, TypeText}});
    // Date-times of each common form, one column each.
    cases.push_back({"dates",
                     rows("day,stamp,slashed,iso,fraction",
                          [&](int i) {
                              const std::string date = "20" + two(10 + i % 20) + "-" + two(1 + i % 12) + "-" +
                                                       two(1 + i % 28);
                              const std::string clock = two(i % 24) + ":" + two(i % 60) + ":" + two((i * 7) % 60);
                              std::string slashed = date;
                              std::replace(slashed.begin(), slashed.end(), '-', '/');
                              return date + "," + date + " " + clock + "," + slashed + " " + clock.substr(0, 5) + "," +
                                     date + "T" + clock + "," + date + " " + clock + "." + std::to_string(100000 + i);
                          }),
                     {TypeDatetime, TypeDatetime, TypeDatetime, TypeDatetime, TypeDatetime}});
    // Codes that read as numbers for the first thousand rows and as text
    // after: the text outnumbers them, and its width is taken from the
    // later sections.
    cases.push_back({"numbers then text",
                     rows("code,n",
                          [&](int i) {
                              return (i < 1000 ? std::to_string(10000 + i)
                                               : "A-" + std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'x')) +
                                     "," + std::to_string(i);
                          }),
                     {TypeText, TypeInt}});
    // Blanks: a column with gaps, and one empty but for a few rows.
    cases.push_back({"blanks",
                     rows("gaps,sparse,n",
                          [&](int i) {
                              return (i % 4 ? std::to_string(i * 3) : "") + "," + (i % 500 == 7 ? "x" : "") + "," +
                                     std::to_string(i);
                          }),
                     {TypeInt, TypeText, TypeInt}});
    // Quoted fields holding delimiters, doubled quotes and line breaks.
    cases.push_back({"quoted",
                     rows("n,note,q",
                          [&](int i) {
                              const std::string note = i % 3 == 0   ? "\"a, b and " + std::to_string(i) + "\""
                                                       : i % 3 == 1 ? "\"line one\nline " + std::to_string(i) + "\""
                                                                    : "\"say \"\"" + std::to_string(i) + "\"\"\"";
                              return std::to_string(i) + "," + note + ",\"" + std::to_string(i * 2) + "\"";
                          }),
                     {TypeInt, TypeText, TypeInt},
                     {"0", "a, b and 0", "0"}});
    // Rows with fields missing or to spare.
    cases.push_back({"ragged",
                     rows("a,b,c",
                          [&](int i) {
                              if (i % 5 == 1)
                                  return std::to_string(i);
                              if (i % 5 == 2)
                                  return std::to_string(i) + ",t" + std::to_string(i) + "," + std::to_string(i) +
                                         ".5,extra,more";
                              return std::to_string(i) + ",t" + std::to_string(i) + "," + std::to_string(i) + ".5";
                          }),
                     {TypeInt, TypeText, TypeBigFloat},
                     {"0", "t0", "0.5"}});
    // A byte order mark before the header belongs to no column name.
    cases.push_back({"byte order mark",
                     "\xEF\xBB\xBF" + rows("id,name", [&](int i) { return std::to_string(i) + ",n" + std::to_string(i); }),
                     {TypeInt, TypeText},
                     {"0", "n0"}});
    return cases;
}

// The whole road of a column of numbers: the type the import gives it
// keeps each of them, and each reads back as it was written.
struct KeptCase {
    const char* name;
    std::vector<std::string> cells;
    int type;
};

class KeptNumbersTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptNumbersTest, EveryNumberReadsBackAsItWasWritten)
{
    const KeptCase& c = GetParam();
    std::string text = "n\n";
    for (const std::string& cell : c.cells)
        text += cell + "\n";
    auto f = convtest::ImportFile(text);
    ASSERT_EQ(f->result, 1) << f->converter.LastError;
    ASSERT_EQ(f->config.ColTypes, (std::vector<int>{c.type}));
    EXPECT_EQ(Column(convtest::ReadBack(f->config, f->folder)), c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, KeptNumbersTest,
    ::testing::Values(KeptCase{"Int", {"1", "-22", "333333333"}, TypeInt},
                      KeptCase{"BigInt", {"9223372036854775807", "-9223372036854775807", "9223370033163972013"},
                               TypeBigInt},
                      // BIG INT's empty-cell mark and a number past its range
                      // are held exactly by a double...
                      KeptCase{"TheEmptyMarksNumber", {"1", "-9223372036854775808", "2"}, TypeBigFloat},
                      KeptCase{"PastTheBigInts", {"1", "18446744073709551616", "2"}, TypeBigFloat},
                      // ... but not beside numbers a double cannot hold.
                      KeptCase{"TheEmptyMarksNumberAmongWideOnes",
                               {"9223370033163972013", "-9223372036854775808", "5"}, TypeText},
                      KeptCase{"PastTheBigIntsAndTheDoubles", {"1", "12345678901234567890123", "2"}, TypeText},
                      KeptCase{"BigFloat", {"1.5", "-0.25", "0.1"}, TypeBigFloat},
                      KeptCase{"MoreDigitsThanADoubleKeeps", {"1.5", "0.123456789012345678", "9007199254740993"},
                               TypeText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SheetConverter, TheWholeImportInSectionsStoresWhatOneSectionStores)
{
    tarvo::test::PoolScope pool(8);
    for (const WholeRoadCase& c : WholeRoadCases()) {
        SCOPED_TRACE(c.name);
        auto one = convtest::ImportFile(c.text, true, false, 1);
        ASSERT_EQ(one->result, 1) << one->converter.LastError;
        ASSERT_TRUE(one->converter.Completed()) << one->converter.LastError;
        EXPECT_EQ(one->config.ColTypes, c.types);
        EXPECT_EQ(one->config.NbRows, 3000u);
        const Stored expected = StoredFiles(one->folder, one->config);
        const Rows read = ReadBack(one->config, one->folder);
        ASSERT_EQ(read.size(), 3000u);
        if (!c.first.empty())
            EXPECT_EQ(read[0], c.first);
        EXPECT_EQ(one->config.ColNames.size(), c.types.size());
        if (!one->config.ColNames.empty())
            EXPECT_EQ(one->config.ColNames[0].find('\xEF'), std::string::npos) << one->config.ColNames[0];
        for (const int sections : {1, 4}) {
            SCOPED_TRACE(std::to_string(sections) + " sections");
            auto many = convtest::ImportFile(c.text, true, false, sections, sections > 1 ? 3 : 0);
            ASSERT_EQ(many->result, 1) << many->converter.LastError;
            ASSERT_TRUE(many->converter.Completed()) << many->converter.LastError;
            if (sections > 1)
                EXPECT_EQ(many->diagnostic.ThreadPlan.Pieces.size(), 12u);
            EXPECT_EQ(many->diagnostic.Tracking.TypeCounts, one->diagnostic.Tracking.TypeCounts);
            EXPECT_EQ(many->diagnostic.Tracking.MaxWidths, one->diagnostic.Tracking.MaxWidths);
            EXPECT_EQ(Difference(StoredFiles(many->folder, many->config), expected), "");
        }
    }
}

// A table of every kind of cell the import stores, from a fixed sequence:
// each value is drawn in its own statement, so the text is the same
// whichever order a compiler evaluates operands in.
std::string StoredBytesTable(int rows)
{
    uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&](uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    const auto two = [](uint64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    const char* const words[] = {"alpha", "bravo", "echo", "xray", "golf"};
    std::string text = "id,qty,price,price4,category,name,when,key,note\n";
    for (int r = 0; r < rows; ++r) {
        const uint64_t qty = next(1000);
        const uint64_t cents = next(1000000);
        const uint64_t tenThousandths = next(100000000);
        const uint64_t category = next(40);
        const uint64_t first = next(5);
        const uint64_t second = next(5);
        const uint64_t year = next(30);
        const uint64_t month = next(12);
        const uint64_t day = next(28);
        const uint64_t seconds = next(86400);
        const uint64_t key = next(UINT64_MAX);
        const uint64_t note = next(8);
        text += std::to_string((r % 2 ? -1 : 1) * r * 7919) + ",";
        text += (r % 97 == 5 ? std::string() : std::to_string(qty)) + ",";
        text += std::to_string(cents / 100) + "." + two(cents % 100) + ",";
        text += std::to_string(tenThousandths / 10000) + "." + std::to_string(10000 + tenThousandths % 10000).substr(1) +
                ",";
        text += "cat" + std::to_string(category) + ",";
        text += std::string(words[first]) + " " + words[second] + " " + std::to_string(r % 9) + ",";
        text += "20" + two(year) + "-" + two(month + 1) + "-" + two(day + 1) + " " + two(seconds / 3600) + ":" +
                two(seconds / 60 % 60) + ":" + two(seconds % 60) + ",";
        text += std::to_string(static_cast<int64_t>(key)) + ",";
        switch (note) {
        case 0: text += "\"with, comma\""; break;
        case 1: text += "\"say \"\"hi\"\"\""; break;
        case 2: text += "\"two\nlines\""; break;
        case 3: text += "caf\xC3\xA9"; break;
        case 4: break;
        default: text += "plain" + std::to_string(note * r % 1000); break;
        }
        text += "\n";
    }
    return text;
}

// FNV-1a of a file's bytes, written in hexadecimal.
std::string Digest(const std::string& bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Stored dataframes are opened again by later versions: a change of how the
// converter works (threads, writing, buffers) keeps every byte it writes.
// The sizes and digests are those of files the converter wrote before, for
// a small table in one section and one in many sections and pieces on the
// pool.
TEST(SheetConverter, StoredFilesKeepTheBytesEarlierVersionsWrote)
{
    tarvo::test::PoolScope pool(8);
    struct BytesCase {
        const char* name;
        int rows;
        int sections;
        int pieces;
        std::vector<std::pair<size_t, std::string>> files; // .cTile, .cMint, .cSort, .cFilt
    };
    const std::vector<BytesCase> cases = {
        {"small",
         40,
         1,
         0,
         {{2800, "63ea12ef6c369915"}, {962, "6d99d85925937137"}, {160, "81b169c331cabfa5"}, {1, "af63bd4c8601b7df"}}},
        {"sections",
         6000,
         5,
         4,
         {{420000, "0a4317f87775ec95"},
          {141787, "ffdd3ad897f91ca0"},
          {24000, "8fed60f1e1889625"},
          {1, "af63bd4c8601b7df"}}},
    };
    const std::string columns = "id/2/4/ qty/2/4/ price/5/8/ price4/5/8/ category/6/8/ name/6/16/ when/20/8/yyyy-mm-dd "
                                "HH:mm:ss key/3/8/ note/6/12/";
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = convtest::ImportFile(StoredBytesTable(c.rows), true, false, c.sections, c.pieces);
        ASSERT_EQ(f->result, 1) << f->converter.LastError;
        ASSERT_TRUE(f->converter.Completed()) << f->converter.LastError;
        ASSERT_EQ(f->config.NbRows, static_cast<uint64_t>(c.rows));
        if (c.sections > 1)
            EXPECT_EQ(f->diagnostic.ThreadPlan.Pieces.size(), static_cast<size_t>(c.sections * c.pieces));
        const Stored stored = StoredFiles(f->folder, f->config);
        EXPECT_EQ(stored[4], std::to_string(c.rows) + " rows: " + columns);
        const char* const names[] = {".cTile", ".cMint", ".cSort", ".cFilt"};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(stored[i].size(), c.files[i].first) << names[i];
            EXPECT_EQ(Digest(stored[i]), c.files[i].second) << names[i];
        }
    }
}

// Text that might not fit in memory is measured in a pass of its own rather
// than held: the bound is the column cell sizes times the rows, or the
// input's size when smaller.
TEST(SheetConverter, TextThatMightOutgrowTheHoldLimitIsMeasuredFirst)
{
    const std::string text = csvtest::MixedCsv(40000);
    const std::vector<int32_t> types{TypeInt, TypeFloat, TypeText, TypeText};
    const std::vector<int32_t> sizes{0, 0, 12, 64};
    struct Case {
        uint64_t limit;
        bool held;
    } cases[] = {{0, true}, {1, false}, {text.size() - 1, false}, {text.size(), true}};
    Stored first;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.limit);
        auto c = Convert(text, types, sizes, Options{.sections = 3, .header = true, .holdLimit = k.limit});
        ASSERT_EQ(c->result, 1) << c->converter.LastError;
        EXPECT_EQ(c->converter.HeldLastRun(), k.held);
        const Stored stored = StoredFiles(c->folder, c->config);
        if (first.empty())
            first = stored;
        EXPECT_EQ(Difference(stored, first), "");
    }
}

// The road of a file in sections: the diagnostic measures each section's
// text, and the converter writes every section's text straight into the
// heap range those bytes give it, the same bytes as its own measuring pass.
TEST(SheetConverter, TheDiagnosticsTextBytesPlaceEverySectionsTextInItsRange)
{
    tarvo::test::PoolScope pool(4);
    const std::string text = csvtest::MixedCsv(50000, "\n", 7);
    for (const int sections : {1, 4, 8}) {
        SCOPED_TRACE(sections);
        auto measured = convtest::ImportFile(text, true, true, sections);
        auto placed = convtest::ImportFile(text, true, false, sections);
        ASSERT_EQ(measured->result, 1) << measured->converter.LastError;
        ASSERT_EQ(placed->result, 1) << placed->converter.LastError;
        ASSERT_TRUE(placed->converter.Completed()) << placed->converter.LastError;
        ASSERT_EQ(placed->diagnostic.ThreadPlan.TextBytes.size(), static_cast<size_t>(sections));
        EXPECT_TRUE(placed->converter.PlacedByPlanLastRun());
        EXPECT_FALSE(placed->converter.HeldLastRun());
        EXPECT_FALSE(measured->converter.PlacedByPlanLastRun());
        EXPECT_EQ(placed->converter.m_textBytes, measured->converter.m_textBytes);
        ASSERT_GT(measured->config.NbRows, 0u);
        EXPECT_EQ(Difference(StoredFiles(placed->folder, placed->config),
                             StoredFiles(measured->folder, measured->config)),
                  "");
    }
}

// The diagnostic's pieces of the sections, taken by whichever thread is
// free, place their text as the sections do: the files are those a run that
// measures the text first writes. Pieces that do not cover the sections as
// their layout does are not taken; text bytes that do not match a piece's
// cells are measured again.
TEST(SheetConverter, PiecesOfTheSectionsPlaceTheirTextAsSectionsDo)
{
    tarvo::test::PoolScope pool(8);
    const std::string text = csvtest::MixedCsv(60000, "\n", 11);
    auto measured = convtest::ImportFile(text, true, true);
    ASSERT_EQ(measured->result, 1) << measured->converter.LastError;
    const Stored expected = StoredFiles(measured->folder, measured->config);
    ASSERT_GT(measured->config.NbRows, 500u);
    for (const int sections : {2, 3, 8}) {
        for (const int pieces : {3, 7}) {
            SCOPED_TRACE(std::to_string(sections) + " sections, " + std::to_string(pieces) + " pieces");
            auto f = convtest::ImportFile(text, true, false, sections, pieces);
            ASSERT_EQ(f->result, 1) << f->converter.LastError;
            ASSERT_TRUE(f->converter.Completed()) << f->converter.LastError;
            ASSERT_EQ(f->diagnostic.ThreadPlan.Pieces.size(), static_cast<size_t>(sections * pieces));
            EXPECT_TRUE(f->converter.PlacedByPlanLastRun());
            EXPECT_EQ(f->converter.m_textBytes.size(), f->diagnostic.ThreadPlan.Pieces.size());
            EXPECT_EQ(Difference(StoredFiles(f->folder, f->config), expected), "");
        }
    }
    using Plan = Blocks::SheetThreadPlan;
    const struct Case {
        const char* name;
        std::function<void(Plan&)> edit;
        bool pieced; // the cells are written in the pieces
        bool placed; // and their text placed by the plan
    } cases[] = {
        {"a byte moved between two pieces of a section",
         [](Plan& p) { --p.PieceTextBytes[0][2], ++p.PieceTextBytes[1][2]; }, true, false},
        {"a byte more in one piece", [](Plan& p) { ++p.PieceTextBytes[2][2]; }, false, true},
        {"a piece starting a row late", [](Plan& p) { ++p.Pieces[1].StartRow; }, false, true},
        {"a piece a byte short", [](Plan& p) { --p.Pieces[0].NbBytes; }, false, true},
        {"a piece with more rows than the file", [](Plan& p) { p.Pieces[1].NbRows = ~uint64_t(0); }, false, true},
        {"the last piece missing",
         [](Plan& p) {
             p.Pieces.pop_back();
             p.PieceTextBytes.pop_back();
         },
         false, true},
        {"pieces out of order", [](Plan& p) { std::swap(p.Pieces[0], p.Pieces[4]); }, false, true},
        {"no text bytes of the pieces", [](Plan& p) { p.PieceTextBytes.clear(); }, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto f = convtest::ImportFile(text, true, false, 3, 4, k.edit);
        ASSERT_EQ(f->result, 1) << f->converter.LastError;
        ASSERT_TRUE(f->converter.Completed()) << f->converter.LastError;
        EXPECT_EQ(f->converter.PlacedByPlanLastRun(), k.placed);
        if (k.placed)
            EXPECT_EQ(f->converter.m_textBytes.size(), k.pieced ? 12u : 3u);
        EXPECT_EQ(Difference(StoredFiles(f->folder, f->config), expected), "");
    }
}

// Rows dropped before the diagnostic, in every piece of every section: the
// pieces leave out the rows before them as one walk over the sections does,
// and store what a single section measuring its text stores.
TEST(SheetConverter, PiecesLeaveOutTheRowsDroppedBeforeThem)
{
    tarvo::test::PoolScope pool(8);
    const std::string text = csvtest::MixedCsv(60000, "\n", 5);
    const auto drop = [](Blocks::SheetImportData& record) {
        for (uint64_t row = 3; row + 1 < record.RowFlags.size; row += 7)
            record.RowFlags.data[row] |= Blocks::RowDropped;
    };
    auto measured = convtest::ImportFile(text, true, true, 1, 0, {}, drop);
    ASSERT_EQ(measured->result, 1) << measured->converter.LastError;
    const Stored expected = StoredFiles(measured->folder, measured->config);
    ASSERT_GT(measured->config.NbRows, 400u);
    for (const int sections : {2, 5}) {
        SCOPED_TRACE(std::to_string(sections) + " sections");
        auto f = convtest::ImportFile(text, true, false, sections, 4, {}, drop);
        ASSERT_EQ(f->result, 1) << f->converter.LastError;
        ASSERT_EQ(f->diagnostic.ThreadPlan.Pieces.size(), static_cast<size_t>(sections * 4));
        EXPECT_EQ(f->converter.m_textBytes.size(), f->diagnostic.ThreadPlan.Pieces.size());
        EXPECT_TRUE(f->converter.PlacedByPlanLastRun());
        EXPECT_EQ(f->config.NbRows, measured->config.NbRows);
        EXPECT_EQ(Difference(StoredFiles(f->folder, f->config), expected), "");
    }
}

// Text bytes that do not match the converter's reading of the cells, by a
// byte or by whole rows, never shape the heap: the run measures the text
// itself and writes the bytes it always writes.
TEST(SheetConverter, PlanTextBytesThatDoNotMatchTheCellsAreMeasuredAgain)
{
    const std::string text = csvtest::MixedCsv(30000, "\n", 3);
    const std::vector<int32_t> types{TypeInt, TypeFloat, TypeText, TypeText};
    const std::vector<int32_t> sizes{0, 0, 12, 64};
    const Options base{.sections = 3, .header = true, .dropped = {17}, .measureFirst = true};
    auto reference = Convert(text, types, sizes, base);
    ASSERT_EQ(reference->result, 1) << reference->converter.LastError;
    const Stored expected = StoredFiles(reference->folder, reference->config);
    const std::vector<std::vector<uint64_t>> exact = reference->converter.m_textBytes;
    ASSERT_EQ(exact.size(), 3u);
    ASSERT_GT(exact[1][2], 0u);
    // The text bytes of the rows but row 17, and of the rows without 300 and 301.
    Options unflagged = base;
    unflagged.dropped = {};
    auto moreRows = Convert(text, types, sizes, unflagged);
    Options flaggedMore = base;
    flaggedMore.dropped = {17, 300, 301};
    auto fewerRows = Convert(text, types, sizes, flaggedMore);
    ASSERT_EQ(moreRows->result, 1);
    ASSERT_EQ(fewerRows->result, 1);
    ASSERT_GT(reference->config.NbRows, 400u);

    const auto changed = [&](auto change) {
        std::vector<std::vector<uint64_t>> bytes = exact;
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<uint64_t>> bytes;
        bool placed;
    } cases[] = {
        {"exact", exact, true},
        {"a byte short", changed([](auto& b) { --b[1][2]; }), false},
        {"a byte over", changed([](auto& b) { ++b[1][3]; }), false},
        {"a byte moved to the next section", changed([](auto& b) { --b[0][2], ++b[1][2]; }), false},
        {"a byte moved to the next column", changed([](auto& b) { --b[2][2], ++b[2][3]; }), false},
        {"counted with a row flagged since", moreRows->converter.m_textBytes, false},
        {"counted without rows since unflagged", fewerRows->converter.m_textBytes, false},
        {"more than a section's bytes", changed([&](auto& b) { b[0][2] += text.size(); }), false},
        {"a section missing", changed([](auto& b) { b.pop_back(); }), false},
        {"a column missing", changed([](auto& b) { b[1].pop_back(); }), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Options options = base;
        options.measureFirst = false;
        options.textBytes = k.bytes;
        auto c = Convert(text, types, sizes, options);
        ASSERT_EQ(c->result, 1);
        ASSERT_TRUE(c->converter.Completed()) << c->converter.LastError;
        EXPECT_EQ(c->converter.PlacedByPlanLastRun(), k.placed);
        EXPECT_EQ(c->converter.HeldLastRun(), !k.placed);
        EXPECT_EQ(c->converter.m_textBytes, exact);
        EXPECT_EQ(Difference(StoredFiles(c->folder, c->config), expected), "");
    }
    // A column size that cuts cells: the analysis measured the whole cells.
    Options cut = base;
    cut.measureFirst = false;
    cut.textBytes = exact;
    const std::vector<int32_t> smaller{0, 0, 4, 64};
    auto c = Convert(text, types, smaller, cut);
    cut.measureFirst = true;
    cut.textBytes = {};
    auto cutReference = Convert(text, types, smaller, cut);
    ASSERT_TRUE(c->converter.Completed()) << c->converter.LastError;
    ASSERT_TRUE(cutReference->converter.Completed());
    EXPECT_FALSE(c->converter.PlacedByPlanLastRun());
    EXPECT_EQ(Difference(StoredFiles(c->folder, c->config), StoredFiles(cutReference->folder, cutReference->config)),
              "");
}

namespace {
// A folder on a small disk of its own, taken away again when done; empty
// when none can be mounted here.
struct SmallDisk {
    std::filesystem::path folder;
    bool mounted = false;
    explicit SmallDisk(const char* name, const char* size)
        : folder(tarvo::test::ScratchDir(name)),
          mounted(::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0)
    {
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount(folder.c_str());
    }
};

} // namespace

// A disk that fills up while the cells are written ends the run with the
// reason, whichever way the text goes and whether the files go past the
// page cache or through it; no file of the run is left, and the
// dataframe of the same name converted before still opens as it was.
TEST(SheetConverter, ADiskThatFillsUpMidWriteEndsTheRunAndLeavesTheOldFiles)
{
    const std::string small = "1,a,2.5\n2,bb,3.5\n";
    const std::string big = csvtest::MixedCsv(2000000, "\n", 3);
    const std::vector<int32_t> types{TypeInt, TypeFloat, TypeText, TypeText};
    const std::vector<int32_t> sizes{0, 0, 12, 64};
    auto measured = Convert(big, types, sizes, Options{.sections = 4, .measureFirst = true});
    ASSERT_EQ(measured->result, 1) << measured->converter.LastError;
    ASSERT_GT(std::filesystem::file_size(measured->folder / "t.cTile"), 512u * 1024u);
    struct Case {
        const char* name;
        bool measureFirst;
        bool planBytes;
        bool direct = false; // the files written past the page cache
    } cases[] = {{"in place", false, true},
                 {"held", false, false},
                 {"measured", true, false},
                 {"in place, past the cache", false, true, true},
                 {"held, past the cache", false, false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SmallDisk disk("full", "256k");
        if (!disk.mounted)
            GTEST_SKIP() << "no small disk can be mounted here";
        auto before = Convert(small, types, sizes, Options{.folder = disk.folder});
        ASSERT_EQ(before->result, 1);
        ASSERT_TRUE(before->converter.Completed()) << before->converter.LastError;
        const Rows old = ReadBack(before->config, disk.folder);
        ASSERT_EQ(old.size(), 2u);

        Options options{.sections = 4, .measureFirst = k.measureFirst, .folder = disk.folder,
                        .directFrom = k.direct ? 1u : 0u};
        if (k.planBytes)
            options.textBytes = measured->converter.m_textBytes;
        auto c = Convert(big, types, sizes, options);
        ASSERT_EQ(c->result, 1);
        EXPECT_TRUE(c->converter.Failed());
        EXPECT_FALSE(c->converter.Completed());
        EXPECT_NE(c->converter.LastError.find("Failed to write"), std::string::npos) << c->converter.LastError;
        EXPECT_FALSE(c->converter.WriteConfig(c->config));
        EXPECT_FALSE(HasPartialFiles(disk.folder));
        EXPECT_EQ(ReadBack(before->config, disk.folder), old);
    }
}

// A dataframe converted again under its name: the old cell file leaves
// before any new file takes its name, so where it cannot be removed (here a
// folder holds its name) the run ends with the reason, leaves no file of its
// own and the old dataframe's other files as they were; once it can, the
// new dataframe replaces the old one whole, from one section or several.
TEST(SheetConverter, ConvertingAgainReplacesTheOldFilesOnlyOnceTheOldCellFileIsGone)
{
    const std::vector<int32_t> types{TypeInt, TypeText};
    const std::vector<int32_t> sizes{0, 8};
    for (const int sections : {1, 3}) {
        SCOPED_TRACE(sections);
        const std::filesystem::path folder = tarvo::test::ScratchDir("convert-again");
        auto before = Convert("1,a\n2,b\n", types, sizes, Options{.folder = folder});
        ASSERT_TRUE(before->converter.Completed()) << before->converter.LastError;
        std::string again;
        for (int r = 0; r < 3000; ++r)
            again += std::to_string(r) + ",t" + std::to_string(r % 7) + "\n";
        std::map<std::string, std::string> old;
        for (const char* extension : {".cMint", ".cSort", ".cFilt"})
            old[extension] = tarvo::test::ReadFile(folder / (std::string("t") + extension));
        std::filesystem::remove(folder / "t.cTile");
        std::filesystem::create_directories(folder / "t.cTile" / "held");

        tarvo::test::StdoutCapture quiet;
        auto blocked = Convert(again, types, sizes, Options{.sections = sections, .folder = folder});
        EXPECT_TRUE(blocked->converter.Failed());
        EXPECT_FALSE(blocked->converter.Completed());
        EXPECT_NE(blocked->converter.LastError.find("Failed to replace"), std::string::npos)
            << blocked->converter.LastError;
        EXPECT_FALSE(HasPartialFiles(folder));
        for (const auto& [extension, bytes] : old)
            EXPECT_EQ(tarvo::test::ReadFile(folder / ("t" + extension)), bytes) << extension;

        std::filesystem::remove_all(folder / "t.cTile");
        auto replaced = Convert(again, types, sizes, Options{.sections = sections, .folder = folder});
        ASSERT_TRUE(replaced->converter.Completed()) << replaced->converter.LastError;
        const Rows rows = ReadBack(replaced->config, folder);
        ASSERT_EQ(rows.size(), 3000u);
        EXPECT_EQ(rows[2999], (std::vector<std::string>{"2999", "t3"}));
        EXPECT_FALSE(HasPartialFiles(folder));
    }
}

namespace {

// A conversion of text (MixedCsv's four columns, its header and the empty
// row after its last line break left out) into the scratch folder, planned
// in four sections, not yet started.
std::unique_ptr<convtest::Conversion> MixedConversion(const std::string& text, const csvtest::Index& index,
                                                      const std::string& folder)
{
    auto c = std::make_unique<convtest::Conversion>();
    c->text = text;
    c->folder = tarvo::test::ScratchDir(folder);
    c->index = index;
    auto& record = *c->record;
    record.SheetName = "t";
    record.Folder = c->folder.string();
    record.NbCols = 4;
    record.NbRows = c->index.starts.size();
    record.ColTypes = {TypeInt, TypeFloat, TypeText, TypeText};
    record.ColSizes = {4, 4, 40, 40};
    record.RowFlags.Resize(record.NbRows);
    std::fill(record.RowFlags.data, record.RowFlags.data + record.NbRows, 0);
    record.RowFlags.data[0] = Blocks::RowHeader;
    record.RowFlags.data[record.NbRows - 1] = Blocks::RowDropped;
    c->plan = convtest::PlanFor(4, record, c->index.starts, text.size(), 0);
    return c;
}

} // namespace

TEST(SheetConverter, AMultiSectionRunOnThePoolCallsBackOnAWorker)
{
    tarvo::test::PoolScope pool(3);
    const std::string text = csvtest::MixedCsv(30000);
    std::promise<void> called;
    auto c = MixedConversion(text, csvtest::ReferenceIndex(text, ',', '"', 0), "pool");
    auto& record = *c->record;
    c->converter.Callback = [&] { called.set_value(); };
    c->result = c->converter.MakeDataSheet(record, c->index.starts.data(), 0, &c->plan, ',', '"',
                                           reinterpret_cast<const unsigned char*>(text.data()), text.size());
    ASSERT_EQ(c->result, 2);
    ASSERT_EQ(called.get_future().wait_for(tarvo::test::kHangBound), std::future_status::ready);
    ASSERT_TRUE(c->converter.WriteConfig(c->config));
    const Rows rows = ReadBack(*c);
    ASSERT_EQ(rows.size(), record.NbRows - 2);
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows.back()[0], std::to_string(rows.size() - 1));
}

// A run on the pool asked to stop (the import pane closing) ends as a
// failure that says so and leaves no file, final or partial; the ask in
// place but never made converts every row.
TEST(SheetConverter, ARunAskedToStopFailsSayingSoAndLeavesNoFile)
{
    tarvo::test::PoolScope pool(4);
    const std::string text = csvtest::MixedCsv(32u << 20);
    const csvtest::Index index = csvtest::ReferenceIndex(text, ',', '"', 0);
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked to stop" : "never asked");
        std::promise<void> called;
        std::atomic<bool> stop{false};
        auto c = MixedConversion(text, index, asked ? "stopped" : "unstopped");
        auto& record = *c->record;
        c->converter.Stop = &stop;
        c->converter.Callback = [&] { called.set_value(); };
        c->result = c->converter.MakeDataSheet(record, c->index.starts.data(), 0, &c->plan, ',', '"',
                                               reinterpret_cast<const unsigned char*>(c->text.data()),
                                               c->text.size());
        ASSERT_EQ(c->result, 2);
        stop = asked;
        ASSERT_EQ(called.get_future().wait_for(tarvo::test::kHangBound), std::future_status::ready);
        c->converter.m_runFuture.wait();
        if (asked) {
            EXPECT_EQ(c->converter.LastError, std::string("Conversion failed: ") + Blocks::SheetConverter::kStopped);
            EXPECT_FALSE(c->converter.Completed());
            EXPECT_TRUE(std::filesystem::is_empty(c->folder)) << "no file is left, final or partial";
        } else {
            EXPECT_TRUE(c->converter.Completed()) << c->converter.LastError;
            ASSERT_TRUE(c->converter.WriteConfig(c->config));
            EXPECT_EQ(c->config.NbRows, record.NbRows - 2);
        }
    }
}

TEST(SheetConverter, ConvertsAFileThroughTheReaderAndTheDiagnostic)
{
    std::string text = "id;name;price\n";
    for (int i = 0; i < 30; ++i)
        text += std::to_string(i) + ";" + (i == 1 ? "\"a;b\"" : "x" + std::to_string(i)) + ";" + std::to_string(i) + ".5\n";
    auto f = convtest::ImportFile(text);
    ASSERT_EQ(f->result, 1) << f->converter.LastError;
    EXPECT_EQ(f->config.ColNames, (std::vector<std::string>{"id", "name", "price"}));
    EXPECT_EQ(f->config.ColTypes, (std::vector<int>{TypeInt, TypeText, TypeBigFloat}));
    EXPECT_EQ(f->config.NbRows, 30u);
    const Rows rows = ReadBack(f->config, f->folder);
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "a;b", "1.5"}));
    EXPECT_EQ(rows[29], (std::vector<std::string>{"29", "x29", "29.5"}));
}

TEST(SheetConverter, TablesWithoutCellBytesStillWriteFilesTheReaderOpens)
{
    // A header line alone is a table of 0 rows; a column typed NULL has no
    // cell bytes at all. Every file gets at least one byte and connects.
    auto header = convtest::ImportFile("id,name,price\n");
    ASSERT_EQ(header->result, 1) << header->converter.LastError;
    auto nulls = Convert("\n\n", {TypeNull});
    ASSERT_EQ(nulls->result, 1) << nulls->converter.LastError;
    struct Case {
        const char* name;
        const Blocks::DataSConfig& config;
        std::filesystem::path folder;
        uint64_t rows;
    } cases[] = {{"header only", header->config, header->folder, 0}, {"null column", nulls->config, nulls->folder, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.config.NbRows, c.rows) << c.name;
        for (const char* ext : {".cTile", ".cMint", ".cSort", ".cFilt"})
            EXPECT_GE(std::filesystem::file_size(c.folder / ("t" + std::string(ext))), 1u) << c.name << ext;
        IO_Frad frad(c.folder.string(), true, 20);
        frad.Connect(&c.config);
        ASSERT_TRUE(frad.IsConnected()) << c.name;
        EXPECT_EQ(frad.GetNbRows(), c.rows) << c.name;
    }
    EXPECT_EQ(ReadBack(*nulls), (Rows{{"NULL"}, {"NULL"}}));
    EXPECT_EQ(ReadBack(header->config, header->folder), (Rows{}));
}

// One line of one INT column.
void OneIntColumn(Blocks::SheetImportData& record, const std::string& sheetName, const std::string& folder)
{
    record.SheetName = sheetName;
    record.Folder = folder;
    record.NbCols = 1;
    record.NbRows = 1;
    record.ColTypes = {TypeInt};
    record.ColSizes = {4};
    record.RowFlags.Resize(1);
    record.RowFlags.data[0] = 0;
}

struct RefusalCase {
    const char* name;
    const unsigned char* data;
    uint64_t size;
    std::string filePath;
    std::string sheetName;
    std::string message;
};

TEST(SheetConverter, RefusesRunsItCannotDoAndLeavesNoFiles)
{
    static const unsigned char zero[] = {0, 'a'};
    static const unsigned char text[] = {'1', '\n'};
    const std::filesystem::path folder = tarvo::test::ScratchDir("refuse");
    const std::vector<RefusalCase> cases{
        {"NoContent", nullptr, 0, "", "t", "Failed to run because there is no input content"},
        {"FolderAsFile", nullptr, 0, folder.string(), "t", "Failed to run because there is no input content"},
        {"ZeroFirstByte", zero, 2, "", "t", "Failed to run because there is no input content"},
        {"ZeroSize", text, 0, "", "t", "Failed to run because input content has zero size"},
        {"NameLeavesTheFolder", text, 2, "", "../t", "cannot name a file"},
        {"EmptyName", text, 2, "", "", "cannot name a file"},
    };
    for (const RefusalCase& r : cases) {
        Blocks::SheetImportData record("Test");
        OneIntColumn(record, r.sheetName, folder.string());
        record.FilePath = r.filePath;
        const uint64_t starts[] = {0};
        Blocks::SheetConverter converter;
        bool called = false;
        converter.Callback = [&] { called = true; };
        EXPECT_EQ(converter.MakeDataSheet(record, starts, 0, nullptr, ',', '"', r.data, r.size), 0) << r.name;
        EXPECT_NE(converter.LastError.find(r.message), std::string::npos) << r.name << ": " << converter.LastError;
        EXPECT_FALSE(called) << r.name;
        Blocks::DataSConfig config("t", "");
        EXPECT_FALSE(converter.WriteConfig(config)) << r.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Row-start tables of millions of rows, checked in stretches: a start past
// the content or one below the start before it is found wherever it is,
// also where one stretch ends and the next begins.
TEST(SheetConverter, RefusesARowStartTableThatDoesNotMatchTheContent)
{
    const std::filesystem::path folder = tarvo::test::ScratchDir("badstarts");
    const std::string text = "1\n";
    constexpr uint64_t kRows = 2'500'000;
    constexpr uint64_t kStretch = 1u << 20;
    struct StartsCase {
        const char* name;
        std::function<void(std::vector<uint64_t>&)> spoil;
    };
    const std::vector<StartsCase> cases{
        {"PastTheEndInTheLastStretch", [](std::vector<uint64_t>& s) { s[kRows - 7] = 3; }},
        {"FallsWhereAStretchBegins",
         [](std::vector<uint64_t>& s) { std::fill(s.begin() + kStretch, s.end(), 0); }},
        {"FallsInsideAStretch", [](std::vector<uint64_t>& s) { s[kStretch + 12345] = 0; }},
    };
    for (const StartsCase& c : cases) {
        // Rising from 0 to 1: every row but the first starts after the line break.
        std::vector<uint64_t> starts(kRows, 1);
        starts[0] = 0;
        c.spoil(starts);
        Blocks::SheetImportData record("Test");
        OneIntColumn(record, "t", folder.string());
        record.NbRows = kRows;
        record.RowFlags.Resize(kRows);
        std::fill_n(record.RowFlags.data, kRows, 0);
        Blocks::SheetConverter converter;
        EXPECT_EQ(converter.MakeDataSheet(record, starts.data(), 0, nullptr, ',', '"',
                                          reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                  0)
            << c.name;
        EXPECT_NE(converter.LastError.find("row-start table does not match the content"), std::string::npos)
            << c.name << ": " << converter.LastError;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(SheetConverter, AFolderThatCannotHoldTheFilesEndsTheRunWithAMessage)
{
    const std::filesystem::path blocker = tarvo::test::WriteFile(tarvo::test::ScratchDir("blocked") / "file", "x");
    auto c = std::make_unique<convtest::Conversion>();
    Blocks::SheetImportData record("Test");
    OneIntColumn(record, "t", blocker.string()); // a file, not a folder
    const uint64_t starts[] = {0};
    const std::string text = "1\n";
    tarvo::test::StdoutCapture out;
    EXPECT_EQ(c->converter.MakeDataSheet(record, starts, 0, nullptr, ',', '"',
                                         reinterpret_cast<const unsigned char*>(text.data()), text.size()),
              0);
    EXPECT_NE(out.Text().find("SheetConverter - Failed to create new file: "), std::string::npos);
    EXPECT_NE(c->converter.LastError.find("Failed to create"), std::string::npos);
    Blocks::DataSConfig config("t", "");
    EXPECT_FALSE(c->converter.WriteConfig(config));
    EXPECT_EQ(config.NbCols, 0u);
}

TEST(SheetConverter, APlanThatSkipsMoreRowsThanThereAreIsRefused)
{
    auto c = Convert("1\n2\n", {TypeInt});
    ASSERT_EQ(c->result, 1);
    Blocks::SheetThreadPlan plan = Blocks::SheetThreadPlan::Single(3, 4);
    plan.SkipCounts = {9};
    plan.KeepCounts = {0};
    c->converter.Clear();
    EXPECT_EQ(c->converter.MakeDataSheet(*c->record, c->index.starts.data(), 0, &plan, ',', '"',
                                         reinterpret_cast<const unsigned char*>(c->text.data()), c->text.size()),
              0);
    EXPECT_NE(c->converter.LastError.find("row counts"), std::string::npos);
}

TEST(SheetConverter, DelimiterMovesAreTraced)
{
    {
        tarvo::test::DebugTraceCapture traces;
        auto c = Convert("1\n", {TypeInt});
        EXPECT_EQ(traces.Text().find("--- changing bm_table"), std::string::npos);
    }
    tarvo::test::StdoutCapture out;
    std::string traced;
    {
        tarvo::test::DebugTraceCapture traces;
        auto c = Convert("1;2\n", {TypeInt, TypeInt}, {}, Options{.delimiter = ';'});
        traced = traces.Text();
    }
    EXPECT_NE(traced.find("--- changing bm_table[44]: 0\n--- changing bm_table[59]: 48\n"), std::string::npos);
    EXPECT_EQ(out.Text().find("--- changing bm_table"), std::string::npos);
}

TEST(SheetConverter, ClearReturnsToTheClearedState)
{
    auto c = Convert("1,a\n", {TypeInt, TypeText}, {}, Options{.delimiter = ';'});
    c->converter.Clear();
    EXPECT_EQ(c->converter.m_nbCols, 0u);
    EXPECT_EQ(c->converter.m_nbThreads, 1);
    EXPECT_EQ(c->converter.m_delimiter, ',');
    EXPECT_EQ(c->converter.m_quote, '"');
    EXPECT_EQ(c->converter.m_groupSeparator, 0);
    EXPECT_EQ(c->converter.m_importData, nullptr);
    EXPECT_FALSE(c->converter.Completed());
}
