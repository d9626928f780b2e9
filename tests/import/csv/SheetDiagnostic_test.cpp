// The import diagnostic: cell classes, column choices, cell sizes, error rows,
// runs on one thread and in sections, updates and completion.
#include "CsvFixtures.h"
#include "import/csv/FloatCells.h"
#include "import/csv/SheetDiagnostic.h"
#include "support/FreeMemoryScope.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TestPool.h"

#include "data/values/ColumnTypes.h"

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Blocks::SheetDiagnostic;
using Blocks::SheetImportData;

// A text loaded by the reader and recorded as the pane records it.
struct Loaded {
    std::string text;
    IO_Csv csv;
    SheetImportData record{"Guided Import"};
    SheetDiagnostic diagnostic;
    int calls = 0;

    // From a file, the diagnostic opens the file itself (updates need that);
    // otherwise it reads the text in memory.
    explicit Loaded(std::string t, bool header = false, bool file = false) : text(std::move(t))
    {
        csv.UseDelimiter(',');
        csv.m_smallContent = text.size();
        if (file) {
            record.FilePath = tarvo::test::WriteFile(tarvo::test::ScratchDir("diag") / "in.csv", text).string();
            EXPECT_TRUE(csv.Load1_Preview(record.FilePath));
        } else {
            EXPECT_TRUE(csv.Load1_Preview(text.data(), text.size()));
        }
        csvtest::FillRecord(record, csv, header);
        diagnostic.Callback = [this] { ++calls; };
    }

    int Run()
    {
        if (!record.FilePath.empty())
            return diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter,
                                            csv.m_quote);
        return diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter,
                                        csv.m_quote, reinterpret_cast<unsigned char*>(text.data()), text.size());
    }
    uint8_t Flag(uint64_t row) const { return record.Flag(row); }
};

struct ClassCase {
    const char* name;
    const char* cell;
    int type;
    int width; // MaxWidths for TEXT, -1 when not checked
};

class CellClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(CellClassTest, ClassifiesOneCell)
{
    const ClassCase& c = GetParam();
    Loaded in(c.cell);
    ASSERT_EQ(in.Run(), 1);
    ASSERT_EQ(in.diagnostic.Tracking.TypeCounts.size(), 1u) << in.record.NbCols;
    EXPECT_EQ(in.diagnostic.Tracking.TypeCounts[0][c.type], 1u);
    EXPECT_EQ(in.diagnostic.Tracking.NbRows, 1u);
    if (c.width >= 0) {
        EXPECT_EQ(in.diagnostic.Tracking.MaxWidths[0], c.width);
    }
}

const ClassCase kCells[] = {
        ClassCase{"Space", " ", TypeText, 4}, ClassCase{"LoneMinus", "-", TypeInt, -1},
        ClassCase{"LonePlus", "+", TypeInt, -1}, ClassCase{"LonePoint", ".", TypeFloat, -1},
        ClassCase{"NegativeFraction", "-.5", TypeFloat, -1}, ClassCase{"TrailingPoint", "7.", TypeFloat, -1},
        ClassCase{"LeadingPoint", ".25", TypeFloat, -1}, ClassCase{"TwoPoints", "1.2.3", TypeText, 5},
        ClassCase{"Exponent", "1e5", TypeText, -1}, ClassCase{"DigitsThenLetter", "12a", TypeText, -1},
        ClassCase{"Hex", "0x1F", TypeText, -1}, ClassCase{"NineDigits", "123456789", TypeInt, -1},
        ClassCase{"SignedNineDigits", "-123456789", TypeBigInt, -1},
        ClassCase{"TenByteDecimalAFloatCannotHold", "1234567.89", TypeBigFloat, -1},
        ClassCase{"SevenDigitsAFloatKeeps", "847.434", TypeFloat, -1},
        ClassCase{"SignedSixDigitsAFloatKeeps", "-1358.94", TypeFloat, -1},
        ClassCase{"PlusSignedSixDigitsAFloatKeeps", "+9844.61", TypeFloat, -1},
        ClassCase{"SignedEightDigitsAFloatChanges", "-98765.432", TypeBigFloat, -1},
        ClassCase{"EightDigitsAFloatKeepsInItsShortestText", "1583.1791", TypeFloat, -1},
        ClassCase{"NineDigitsAFloatChanges", "98765.4321", TypeBigFloat, -1},
        ClassCase{"TenByteDecimalAFloatKeeps", "0.00000125", TypeFloat, -1},
        // The FLOAT the import stores for 1.18 is not the nearest float.
        ClassCase{"ThreeDigitsTheFloatSumChanges", "1.18", TypeBigFloat, -1},
        ClassCase{"TwoPlacesBelowAHundredThousand", "99999.99", TypeFloat, -1},
        ClassCase{"ElevenByteDecimal", "12345678.90", TypeBigFloat, -1},
        ClassCase{"QuotedGroupedInt", "\"1,234,567\"", TypeInt, -1},
        ClassCase{"QuotedGroupedBigInt", "\"12,345,678\"", TypeBigInt, -1},
        // Past the largest BIG INT a number would wrap round when stored, and
        // its negative is the BIG INT's empty mark: such a cell is a BIG FLOAT.
        ClassCase{"LargestBigInt", "9223372036854775807", TypeBigInt, -1},
        ClassCase{"SmallestBigIntThatIsNotTheEmptyMark", "-9223372036854775807", TypeBigInt, -1},
        ClassCase{"PastTheLargestBigInt", "9223372036854775808", TypeBigFloat, -1},
        ClassCase{"TheEmptyMarksNumber", "-9223372036854775808", TypeBigFloat, -1},
        ClassCase{"TwentyThreeDigits", "12345678901234567890123", TypeBigFloat, -1},
        ClassCase{"LeadingZerosBeforeASmallNumber", "000000000000000000000042", TypeBigInt, -1},
        ClassCase{"QuotedGroupedPastTheLargestBigInt", "\"12,345,678,901,234,567,890\"", TypeBigFloat, -1},
        ClassCase{"QuotedGroupedDecimalIsKeptInADouble", "\"1,234.5\"", TypeBigFloat, -1},
        ClassCase{"QuotedDecimalCommaIsKeptInADouble", "\"1.234,5\"", TypeBigFloat, -1},
        ClassCase{"QuotedTwoPoints", "\"1.2.3\"", TypeText, -1},
        ClassCase{"ClosingQuoteThenDigits", "\"12\"34", TypeInt, -1},
        ClassCase{"EmptyQuoted", "\"\"", TypeNull, -1},
        ClassCase{"DoubledQuoteCountsOnce", "\"a\"\"b\"", TypeText, 4},
        ClassCase{"StartsWithEscapedQuote", "\"\"\"abcde\"", TypeText, 6},
        ClassCase{"QuotedNumberWithEscapedQuote", "\"12\"\"3\"", TypeText, -1},
        ClassCase{"Date", "2021-03-04", TypeDatetime, -1},
        ClassCase{"DateTime", "2021-03-04 10:20:30", TypeDatetime, -1},
        ClassCase{"DateTimeWithMicroseconds", "2021-03-04 10:20:30.123456", TypeDatetime, -1},
        ClassCase{"QuotedDate", "\"2021-03-04\"", TypeDatetime, -1},
        ClassCase{"DateThenText", "2021-03-04x", TypeText, -1},
        // Read alone, these take the general reading; before a delimiter,
        // the one for "yyyy-mm-dd HH:mm:ss": both must agree.
        ClassCase{"DateTimeOfHour24", "2021-03-04 24:20:30", TypeText, -1},
        ClassCase{"DateTimeOfSecond60", "2021-03-04 10:20:60", TypeText, -1},
        ClassCase{"DateTimeOfThirteenBeforeTheDay", "2021-13-04 10:20:30", TypeDatetime, -1},
        ClassCase{"DateTimeBeforeTheYears", "1677-03-04 10:20:30", TypeText, -1},
        ClassCase{"DateTimeThenDigit", "2021-03-04 10:20:301", TypeText, -1},
        ClassCase{"DateTimeThenLetter", "2021-03-04 10:20:30x", TypeText, -1},
        ClassCase{"DateTimeWithSlashes", "2021/03/04 10:20:30", TypeDatetime, -1},
        ClassCase{"TextWithQuotedDelimiter", "ab\"c,d\"e", TypeText, 8}};

INSTANTIATE_TEST_SUITE_P(Cells, CellClassTest, ::testing::ValuesIn(kCells),
                         [](const auto& info) { return std::string(info.param.name); });

// A cell followed by a delimiter or by a CR LF row end is classified as the
// same cell alone: cells are cut sixteen bytes a step, and a cut that stops
// one byte early or late shows here.
class CellInRowsTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(CellInRowsTest, ClassifiesTheCellBeforeADelimiterAndARowEnd)
{
    const ClassCase& c = GetParam();
    const std::string cell = c.cell;
    // The padding moves the cell's end to another byte of the sixteen.
    Loaded in(cell + "," + cell + "\r\nab," + cell + "\r\n" + cell + ",x0123456789abcdefghij");
    ASSERT_EQ(in.Run(), 1);
    ASSERT_EQ(in.diagnostic.Tracking.TypeCounts.size(), 2u);
    ASSERT_EQ(in.diagnostic.Tracking.NbRows, 3u);
    // "ab" and the padding are texts of their own.
    const uint64_t expected = c.type == TypeText ? 3u : 2u;
    EXPECT_EQ(in.diagnostic.Tracking.TypeCounts[0][c.type], expected) << "before a delimiter";
    EXPECT_EQ(in.diagnostic.Tracking.TypeCounts[1][c.type], expected) << "before a row end";
    if (c.width >= 0) {
        EXPECT_EQ(in.diagnostic.Tracking.MaxWidths[0], std::max(c.width, 4));
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, CellInRowsTest, ::testing::ValuesIn(kCells),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetDiagnostic, AnEmptyCellIsNull)
{
    Loaded in("a,,c\n");
    ASSERT_EQ(in.Run(), 1);
    EXPECT_EQ(in.diagnostic.Tracking.TypeCounts[1][TypeNull], 1u);
    // The row after the final line break: a NULL first cell, the rest missing.
    EXPECT_EQ(in.diagnostic.Tracking.NbRows, 2u);
    EXPECT_EQ(in.diagnostic.Tracking.TypeCounts[0][TypeNull], 1u);
    EXPECT_EQ(in.diagnostic.Tracking.TypeCounts[2][TypeDrop], 1u);
}

TEST(SheetDiagnostic, LoneCRInsideACRLFCellIsNeitherEndNorContent)
{
    Loaded in("abc\rd,1\r\nxyz,2\r\n");
    ASSERT_EQ(in.csv.m_newlineType, 2);
    ASSERT_EQ(in.Run(), 1);
    EXPECT_EQ(in.diagnostic.Tracking.MaxWidths[0], 4); // "abcd" without the CR
    EXPECT_EQ(in.diagnostic.Tracking.TypeCounts[0][TypeText], 2u);
    EXPECT_EQ(in.diagnostic.Tracking.TypeCounts[1][TypeInt], 2u);
}

struct ChoiceCase {
    const char* name;
    std::string column; // one cell per line
    int type;
    // The cell size the column gets, -1 when not checked. A column stored as
    // text holds each of its values whole, whatever class its cells were read
    // as: its size is never below the longest of them.
    int32_t size = -1;
};

class ColumnChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ColumnChoiceTest, ChoosesTheType)
{
    const ChoiceCase& c = GetParam();
    Loaded in(c.column);
    ASSERT_EQ(in.Run(), 1);
    ASSERT_FALSE(in.record.ColTypes.empty());
    EXPECT_EQ(in.record.ColTypes[0], c.type);
    if (c.size >= 0) {
        EXPECT_EQ(in.record.ColSizes[0], c.size);
    }
}

std::string Lines(std::initializer_list<const char*> cells, const char* last = nullptr)
{
    std::string out;
    for (const char* cell : cells)
        out += std::string(cell) + "\n";
    if (last)
        out += last;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnChoiceTest,
    ::testing::Values(
        ChoiceCase{"MostlyNumbers", Lines({"10", "20"}, "abc"), TypeInt},
        ChoiceCase{"MostlyText", Lines({"abc", "def"}, "10"), TypeText},
        ChoiceCase{"BigIntegers", Lines({"1", "-123456789"}, "3"), TypeBigInt},
        // An integer BIG INT cannot keep is read as a double when one keeps
        // it exactly, and the column keeps its texts when none does.
        ChoiceCase{"AnIntegerPastTheBigInts", Lines({"1", "2", "12345678901234567890123"}, "4"), TypeText},
        ChoiceCase{"AnIntegerPastTheBigIntsADoubleHolds", Lines({"1", "2"}, "18446744073709551616"), TypeBigFloat},
        ChoiceCase{"TheEmptyMarksNumberAmongSmallIntegers", Lines({"1", "2"}, "-9223372036854775808"), TypeBigFloat},
        ChoiceCase{"TheEmptyMarksNumberAmongWideIntegers",
                   Lines({"9223370033163972013", "5"}, "-9223372036854775808"), TypeText, 20},
        ChoiceCase{"WideIntegersAlone", Lines({"9223370033163972013", "-9223372036854775807"}, "5"), TypeBigInt},
        ChoiceCase{"AnIntegerADoubleChangesAmongDecimals", Lines({"1.5", "2.25"}, "9007199254740993"), TypeText},
        ChoiceCase{"AnIntegerADoubleHoldsAmongDecimals", Lines({"1.5", "2.25"}, "9007199254740992"), TypeBigFloat},
        ChoiceCase{"ADecimalADoubleChanges", Lines({"1.5", "2.25"}, "0.123456789012345678"), TypeText},
        ChoiceCase{"AQuotedDecimalADoubleChanges", Lines({"1.5", "2.25"}, "\"0.123456789012345678\""), TypeText},
        ChoiceCase{"Decimals", Lines({"1.5", "2"}, "3"), TypeBigFloat},
        ChoiceCase{"DatesWithGaps",
                   Lines({"", "", "", "", "2021-01-01", "2021-01-02", "2021-01-03", "2021-01-04", "2021-01-05"},
                         "2021-01-06"),
                   TypeDatetime},
        ChoiceCase{"TwoDatePatterns",
                   Lines({"2021-01-01", "2021-01-02", "2021-01-03", "01/02/2021", "01/03/2021"}, "01/04/2021"),
                   TypeText, 12},
        ChoiceCase{"DateTimesInThreePatterns",
                   Lines({"2024-01-31 13:45:00", "2024-02-29T08:00:00", "1999-12-31"}, "2024-03-01 09:00"), TypeText,
                   20},
        ChoiceCase{"LongNumberOutvotedByTexts", Lines({"ab", "cd", "ef"}, "123456789012345"), TypeText, 16},
        ChoiceCase{"QuotedGroupedNumberAmongTexts", Lines({"ab", "cd", "ef"}, "\"1,234,567,890\""), TypeText, 16},
        ChoiceCase{"ShortTextsOnly", Lines({"ab", "cd"}, "e"), TypeText, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SheetDiagnostic, ANumberColumnMadeTextKeepsItsDigits)
{
    // Postal codes read as numbers; the user makes the column TEXT to keep
    // their leading zeros, and the size must hold all five digits.
    Loaded in(Lines({"00501", "02134", "10001"}, "99999"), false, true);
    ASSERT_EQ(in.Run(), 1);
    ASSERT_EQ(in.record.ColTypes[0], TypeInt);
    in.diagnostic.UpdateDiagnostic({TypeText});
    EXPECT_EQ(in.record.ColTypes[0], TypeText);
    EXPECT_EQ(in.record.ColSizes[0], 8);
}

TEST(SheetDiagnostic, ADateColumnKeepsItsPattern)
{
    Loaded in(Lines({"2021-01-01 10:00:00", "2021-01-02 11:30:00"}, "2021-01-03 12:00:00"));
    ASSERT_EQ(in.Run(), 1);
    ASSERT_EQ(in.record.ColTypes[0], TypeDatetime);
    EXPECT_EQ(in.record.ColDatetimeSpecs[0].dateSeparator, '-');
    EXPECT_EQ(in.record.ColDatetimeSpecs[0].timeSeparator, ':');
    EXPECT_EQ(in.record.ColSizes[0], 8);
    ASSERT_EQ(in.diagnostic.Tracking.DatetimeSpecs[0].size(), 1u);
    EXPECT_EQ(in.diagnostic.Tracking.DatetimeCounts[0][0], 3u);
}

TEST(SheetDiagnostic, AColumnPresentInFewRowsIsDropped)
{
    std::string text = "1,2\n1,2\n";
    for (int i = 0; i < 8; ++i)
        text += "3\n";
    Loaded in(text);
    ASSERT_EQ(in.record.NbCols, 2u);
    ASSERT_EQ(in.Run(), 1);
    EXPECT_EQ(in.record.ColTypes[1], TypeDrop);
    EXPECT_EQ(in.diagnostic.NbKeptCols, 1u);
    // Rows with the dropped column have one field too many; rows without it
    // have no error.
    EXPECT_EQ(in.Flag(0), Blocks::RowTooManyFields);
    EXPECT_EQ(in.Flag(2), 0);
}

TEST(SheetDiagnostic, ChoosesFloatOnlyForAMillionRowsOfDecimalsAFloatKeeps)
{
    SheetDiagnostic d;
    SheetImportData record("x");
    record.ColNames = {"a", "b", "_File", "my_File"};
    d.ImportData = &record;
    d.NbCols = 4;
    d.Tracking.Init(4, 4);
    d.Tracking.NbRows = 1000000;
    d.Tracking.TypeCounts[0][TypeFloat] = 1000000;
    // One value a float would change makes the column a double.
    d.Tracking.TypeCounts[1][TypeFloat] = 999999;
    d.Tracking.TypeCounts[1][TypeBigFloat] = 1;
    d.Tracking.TypeCounts[2][TypeInt] = 1000000;
    d.Tracking.TypeCounts[3][TypeInt] = 1000000;
    d.MakeChoices();
    EXPECT_EQ(d.ColTypes, (std::vector<int32_t>{TypeFloat, TypeBigFloat, 11, TypeInt}));
    d.Tracking.NbRows = 999999;
    d.MakeChoices();
    EXPECT_EQ(d.ColTypes[0], TypeBigFloat);
}

TEST(SheetDiagnostic, AFloatGivesWayWhenAnIntegerOfTheColumnWouldChange)
{
    SheetDiagnostic d;
    SheetImportData record("x");
    record.ColNames = {"a", "b"};
    d.ImportData = &record;
    d.NbCols = 2;
    d.Tracking.Init(2, 4);
    d.Tracking.NbRows = 1000000;
    for (size_t c = 0; c < 2; ++c) {
        d.Tracking.TypeCounts[c][TypeFloat] = 999999;
        d.Tracking.TypeCounts[c][TypeInt] = 1;
    }
    // 16777217 is no float: the column keeps it in a double.
    d.Tracking.Losses[1].Note(1u << Blocks::NumberLosses::Float, 7);
    d.MakeChoices();
    EXPECT_EQ(d.ColTypes, (std::vector<int32_t>{TypeFloat, TypeBigFloat}));
}

// Which storage kinds would not keep a number text as read.
struct LossCase {
    const char* name;
    const char* text;
    bool integer;
    bool lostInt, lostBigInt, lostDouble, lostFloat;
};

class NumberLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(NumberLossTest, NamesTheKindsThatWouldChangeTheNumber)
{
    using Blocks::NumberLosses;
    const LossCase& c = GetParam();
    const std::string text = c.text;
    const uint8_t kinds = Blocks::NumberLossKinds(reinterpret_cast<const uint8_t*>(text.data()),
                                                  reinterpret_cast<const uint8_t*>(text.data() + text.size()), c.integer);
    EXPECT_EQ((kinds >> NumberLosses::Int) & 1, c.lostInt ? 1 : 0);
    EXPECT_EQ((kinds >> NumberLosses::BigInt) & 1, c.lostBigInt ? 1 : 0);
    EXPECT_EQ((kinds >> NumberLosses::Double) & 1, c.lostDouble ? 1 : 0);
    EXPECT_EQ((kinds >> NumberLosses::Float) & 1, c.lostFloat ? 1 : 0);
    // A plain number is judged from its digits alone, a quoted one by
    // making its double and float: the two readings agree.
    const std::string quoted = "\"" + text + "\"";
    EXPECT_EQ(Blocks::NumberLossKinds(reinterpret_cast<const uint8_t*>(quoted.data()),
                                      reinterpret_cast<const uint8_t*>(quoted.data() + quoted.size()), c.integer),
              kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberLossTest,
    ::testing::Values(
        // Integers: INT and BIG INT hold them exactly, but not their empty
        // marks. A FLOAT cell sums the digits in single precision: past 2^24
        // even a power of two a float holds comes out another float.
        LossCase{"SmallInteger", "1234567", true, false, false, false, false},
        LossCase{"LargestFloatInteger", "16777216", true, false, false, false, false},
        LossCase{"FloatSumKeepsARoundOne", "100000000", true, false, false, false, false},
        LossCase{"PastTheFloatIntegers", "16777217", true, false, false, false, true},
        LossCase{"LargestInt", "2147483647", true, false, false, false, true},
        LossCase{"IntsEmptyMark", "-2147483648", true, true, false, false, true},
        LossCase{"PastTheInts", "2147483648", true, true, false, false, true},
        LossCase{"LargestDoubleInteger", "9007199254740992", true, true, false, false, true},
        LossCase{"PastTheDoubleIntegers", "9007199254740993", true, true, false, true, true},
        LossCase{"LargestBigInt", "9223372036854775807", true, true, false, true, true},
        LossCase{"BigIntsEmptyMark", "-9223372036854775808", true, true, true, false, true},
        LossCase{"TwoToTheSixtyFour", "18446744073709551616", true, true, true, false, true},
        LossCase{"TwentyThreeDigits", "12345678901234567890123", true, true, true, true, true},
        LossCase{"FloatsEvenIntegerPastTwoToTheTwentyFour", "+16777218", true, false, false, false, false},
        LossCase{"IntsLowestValue", "-2147483647", true, false, false, false, true},
        LossCase{"FifteenDigitsADoubleKeeps", "999999999999999", true, true, false, false, true},
        LossCase{"SixteenDigitsADoubleChanges", "-9999999999999999", true, true, false, true, true},
        LossCase{"EighteenDigitsOfTrailingZeros", "100000000000000000", true, true, false, false, true},
        LossCase{"EighteenDigitInteger", "123456789012345678", true, true, false, true, true},
        LossCase{"BigIntsLowestValue", "-9223372036854775807", true, true, false, true, true},
        LossCase{"PastTheBigInts", "9223372036854775808", true, true, true, false, true},
        LossCase{"NineteenNines", "9999999999999999999", true, true, true, true, true},
        LossCase{"TwentyDigitsADoubleKeeps", "-10000000000000000000", true, true, true, false, true},
        LossCase{"QuotedWithGroups", "\"9,007,199,254,740,993\"", true, true, false, true, true},
        LossCase{"LeadingZerosAndSign", "+000000000000000001", true, false, false, false, false},
        LossCase{"Zero", "-0000000000000000000000", true, false, false, false, false},
        // Decimals: the nearest double or float must read back, in its
        // shortest text, as the same number.
        LossCase{"ShortDecimal", "0.1", false, false, false, false, false},
        LossCase{"SixDigits", "847.434", false, false, false, false, false},
        LossCase{"SixDigitsPastLeadingZeros", "-0.000123456", false, false, false, false, false},
        LossCase{"SevenDigitsAFloatKeeps", "1.234567", false, false, false, false, false},
        LossCase{"EightDigitsAFloatChanges", "8589973.5", false, false, false, false, true},
        LossCase{"SixDigitsAndTrailingZeros", "12345.60000000000000", false, false, false, false, false},
        LossCase{"FifteenDigits", "123456789.012345", false, false, false, false, true},
        LossCase{"SixteenDigitsADoubleKeeps", "1.234567890123456", false, false, false, false, true},
        LossCase{"SeventeenDigitsPastTheDoubleIntegers", "9007199254740993.5", false, false, false, true, true},
        // A FLOAT cell adds the fraction, made single, to the integer part:
        // for 1.18 the sum rounds to the float above the nearest one.
        LossCase{"ThreeDigitsTheFloatSumChanges", "1.18", false, false, false, false, true},
        LossCase{"QuotedThreeDigitsTheFloatSumChanges", "\"-1.18\"", false, false, false, false, true},
        LossCase{"TwoPlacesBelowAHundredThousand", "99999.99", false, false, false, false, false},
        LossCase{"NineDigitsAFloatChanges", "98765.4321", false, false, false, false, true},
        LossCase{"SeventeenDigitsADoubleKeeps", "0.30000000000000004", false, false, false, false, true},
        LossCase{"SeventeenDigitsADoubleChanges", "0.12345678901234567", false, false, false, true, true},
        LossCase{"EighteenDigits", "0.123456789012345678", false, false, false, true, true},
        LossCase{"TrailingZerosAreNoDigits", "2.50000000000000000000000", false, false, false, false, false},
        LossCase{"FarBelowTheFloats", "0.00000000000000000000000000000000000000000000000001", false, false, false,
                 false, true},
        LossCase{"QuotedDecimal", "\"1,234.5\"", false, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain integer loses in a FLOAT cell exactly when the float the cell
// holds, its digits summed in single precision, is another number: around
// 2^24, for the multiples of powers of two that floats hold past it, and for
// integers of every width up to nineteen digits.
TEST(SheetDiagnostic, APlainIntegerLosesInAFloatExactlyWhenItsStoredFloatDiffers)
{
    using Blocks::NumberLosses;
    std::vector<uint64_t> values;
    for (uint64_t k = 0; k < 40; ++k) {
        values.push_back((uint64_t(1) << 24) - 20 + k);
        values.push_back((uint64_t(1) << 25) - 20 + k);
    }
    for (int shift = 0; shift < 40; ++shift)
        for (const uint64_t odd : {1ull, 3ull, 5ull, 99ull, 12345ull, 16777215ull, 16777217ull})
            if (odd < (uint64_t(1) << (63 - shift)))
                values.push_back(odd << shift);
    for (uint64_t ten = 10000000; ten <= 1000000000000000000ull; ten *= 10)
        for (const uint64_t factor : {1ull, 2ull, 7ull})
            values.push_back(ten * factor);
    uint64_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const int digits = 8 + i % 12;
        uint64_t bound = 1;
        for (int d = 0; d < digits && bound <= UINT64_MAX / 10; ++d)
            bound *= 10;
        values.push_back(state % bound);
    }
    int lost = 0, kept = 0;
    for (const uint64_t value : values) {
        for (const bool negative : {false, true}) {
            const std::string text = (negative ? "-" : "") + std::to_string(value);
            const uint8_t kinds = Blocks::NumberLossKinds(reinterpret_cast<const uint8_t*>(text.data()),
                                                          reinterpret_cast<const uint8_t*>(text.data() + text.size()),
                                                          true);
            const float stored = Blocks::FloatCellValue(text.data(), text.data() + text.size());
            const bool differs = static_cast<uint64_t>(std::fabs(stored)) != value;
            EXPECT_EQ((kinds >> NumberLosses::Float) & 1, differs ? 1 : 0) << text;
            (differs ? lost : kept) += 1;
        }
    }
    // Both answers come up many times.
    EXPECT_GT(lost, 1000);
    EXPECT_GT(kept, 200);
}

// The cell scan notes, of each number of a column, the kinds the general
// reading of the number names: the scan's own readings of plain numbers
// give way to it nowhere, at the edges of their digit counts included.
TEST(SheetDiagnostic, TheCellScanNotesTheKindsEachNumberWouldLose)
{
    using Blocks::NumberLosses;
    const std::vector<std::string> cells = {
        "16777216", "16777217", "2147483647", "-2147483648", "999999999999999", "-9999999999999999",
        "100000000000000000", "123456789012345678", "9223372036854775807", "-9223372036854775807",
        "-9223372036854775808", "9223372036854775808", "9999999999999999999", "-10000000000000000000",
        "+0000000000000000000016777217", "\"9,007,199,254,740,993\"", "847.434", "98765.4321",
        "12345.60000000000000", "-1234.56789", "123456789.012345", "1.234567890123456", "9007199254740993.5",
        "0.12345678901234567", "\"-9223372036854775808\""};
    std::string text = "n\n";
    for (const std::string& cell : cells)
        text += cell + "\n";
    Loaded in(text, true);
    ASSERT_EQ(in.Run(), 1);
    ASSERT_EQ(in.diagnostic.Tracking.Losses.size(), 1u);
    NumberLosses expected;
    for (size_t r = 0; r < cells.size(); ++r) {
        // Quoted, a number takes the general reading.
        const std::string quoted = cells[r][0] == '"' ? cells[r] : "\"" + cells[r] + "\"";
        const bool integer = quoted.find('.') == std::string::npos;
        expected.Note(Blocks::NumberLossKinds(reinterpret_cast<const uint8_t*>(quoted.data()),
                                              reinterpret_cast<const uint8_t*>(quoted.data() + quoted.size()), integer),
                      r + 1);
    }
    const NumberLosses& noted = in.diagnostic.Tracking.Losses[0];
    for (int k = 0; k < NumberLosses::KindCount; ++k) {
        EXPECT_EQ(noted.Count[k], expected.Count[k]) << "kind " << k;
        EXPECT_EQ(noted.FirstRow[k], expected.FirstRow[k]) << "kind " << k;
    }
    // Every kind loses some of them, so none of the counts above is zero by
    // a scan that notes nothing.
    for (int k = 0; k < NumberLosses::KindCount; ++k)
        EXPECT_GT(expected.Count[k], 0u) << "kind " << k;
}

// A type the user gives a column names the numbers it would not keep.
struct LossNoteCase {
    const char* name;
    std::string column;
    int type;
    std::string note; // "" when every number is kept
};

class LossNoteTest : public ::testing::TestWithParam<LossNoteCase> {};

TEST_P(LossNoteTest, NamesTheCellsTheTypeCannotKeep)
{
    const LossNoteCase& c = GetParam();
    Loaded in("n\n" + c.column, true, true);
    ASSERT_EQ(in.Run(), 1);
    in.diagnostic.UpdateDiagnostic({c.type});
    const std::vector<std::string> notes = in.diagnostic.LossNotes({c.type});
    if (c.note.empty()) {
        EXPECT_TRUE(notes.empty()) << notes.front();
        EXPECT_EQ(in.diagnostic.LastStatus.find("Column"), std::string::npos) << in.diagnostic.LastStatus;
    } else {
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0], c.note);
        EXPECT_EQ(in.diagnostic.LastStatus, c.note);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, LossNoteTest,
    ::testing::Values(
        LossNoteCase{"IntKeepsSmallIntegers", Lines({"1", "-2"}, "300"), TypeInt, ""},
        LossNoteCase{"IntPastItsRange", Lines({"1", "4294967301"}, "2147483648"), TypeInt,
                     "Column \"n\" as INT: 2 numbers (the first on line 3) are stored as other integers or as "
                     "empty cells"},
        LossNoteCase{"BigIntKeepsItsRange", Lines({"9223372036854775807", "-9223372036854775807"}, "1"), TypeBigInt,
                     ""},
        LossNoteCase{"BigIntsEmptyMark", Lines({"1", "-9223372036854775808"}, "2"), TypeBigInt,
                     "Column \"n\" as BIG INT: 1 number (the first on line 3) is stored as another integer or as "
                     "an empty cell"},
        LossNoteCase{"FloatKeepsShortDecimals", Lines({"0.5", "847.434"}, "3"), TypeFloat, ""},
        LossNoteCase{"FloatChangesLongerOnes", Lines({"0.5", "98765.4321"}, "16777217"), TypeFloat,
                     "Column \"n\" as FLOAT: 2 numbers (the first on line 3) are stored as FLOATs near them"},
        LossNoteCase{"FloatChangesWhatItsSumRounds", Lines({"0.5", "1.17", "12345.67"}, "1.18"), TypeFloat,
                     "Column \"n\" as FLOAT: 1 number (the first on line 5) is stored as a FLOAT near it"},
        LossNoteCase{"BigFloatKeepsSeventeenDigitsItReadsBack", Lines({"0.30000000000000004"}, "1.5"), TypeBigFloat,
                     ""},
        LossNoteCase{"BigFloatChangesMoreDigits", Lines({"1.5"}, "9007199254740993"), TypeBigFloat,
                     "Column \"n\" as BIG FLOAT: 1 number (the first on line 3) is stored as the nearest double"},
        LossNoteCase{"LongitudeIsADoubleToo", Lines({"1.5"}, "0.123456789012345678"), 8,
                     "Column \"n\" as LONGITUDE: 1 number (the first on line 3) is stored as the nearest double"},
        LossNoteCase{"TextKeepsEverything", Lines({"1.5"}, "-9223372036854775808"), TypeText, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SheetDiagnostic, TextSizesRoundUpToFourAndStopBelowTheTextWidth)
{
    SheetDiagnostic d;
    SheetImportData record("x");
    record.ColSizes = {0, 0, 0, 100};
    d.ImportData = &record;
    d.Tracking.Init(4, 4);
    d.Tracking.MaxWidths = {4, 5, 70000, 20};
    EXPECT_EQ(d.CellSizes({TypeText, TypeText, TypeText, TypeText}, false), (std::vector<int32_t>{4, 8, 65534, 20}));
    EXPECT_EQ(d.CellSizes({TypeText, TypeInt, TypeDatetime, TypeText}, true), (std::vector<int32_t>{4, 4, 8, 100}));
}

TEST(SheetDiagnostic, FlagsRowsWithTooFewTooManyOrMismatchingFields)
{
    Loaded in("a,b,c\n1,2,3\n4,5,6\n7,8,9\n10,11,12\n13,14\nabc,15,16\n17,18,19,20\n", true, true);
    ASSERT_EQ(in.record.NbCols, 4u);
    ASSERT_EQ(in.Run(), 1);
    EXPECT_EQ(in.record.ColTypes, (std::vector<int32_t>{TypeInt, TypeInt, TypeInt, TypeDrop}));
    EXPECT_EQ(in.diagnostic.NbKeptCols, 3u);
    EXPECT_EQ(in.Flag(0), Blocks::RowHeader);
    EXPECT_EQ(in.Flag(1), 0);
    EXPECT_EQ(in.Flag(5), Blocks::RowTooFewFields);
    EXPECT_EQ(in.Flag(6), Blocks::RowTypeMismatch);
    EXPECT_EQ(in.Flag(7), Blocks::RowTooManyFields);
    // The empty last row: too few fields and dropped, counted as skipped once.
    EXPECT_EQ(in.Flag(8), Blocks::RowDropped | Blocks::RowTooFewFields);
    EXPECT_EQ(in.diagnostic.ErrorCounts, (std::vector<uint64_t>{2, 1, 1}));
    EXPECT_EQ(in.diagnostic.ThreadPlan.SkipCounts, (std::vector<uint64_t>{2}));

    // Types the user chose: the same cell in a TEXT column is no mismatch; in
    // a DATETIME column only a number-like text is.
    in.diagnostic.UpdateDiagnostic({TypeText, TypeInt, TypeInt, TypeDrop});
    EXPECT_EQ(in.Flag(6), 0);
    EXPECT_EQ(in.record.ColTypes, (std::vector<int32_t>{TypeText, TypeInt, TypeInt, TypeDrop}));
    EXPECT_EQ(in.calls, 2);
    EXPECT_EQ(in.Flag(8), Blocks::RowDropped | Blocks::RowTooFewFields);
    EXPECT_EQ(in.diagnostic.ErrorCounts, (std::vector<uint64_t>{1, 1, 0}));
    EXPECT_EQ(in.diagnostic.ThreadPlan.SkipCounts, (std::vector<uint64_t>{2}));
    in.diagnostic.UpdateDiagnostic({TypeDatetime, TypeInt, TypeInt, TypeDrop});
    EXPECT_EQ(in.Flag(6), 0);
}

TEST(SheetDiagnostic, ANumberLikeTextInADateColumnMismatches)
{
    Loaded in("2021-01-01,1\n2021-01-02,2\n2021-01-03,3\n1.2.3,4\n");
    ASSERT_EQ(in.Run(), 1);
    ASSERT_EQ(in.record.ColTypes[0], TypeDatetime);
    EXPECT_EQ(in.Flag(3), Blocks::RowTypeMismatch);
    EXPECT_EQ(in.Flag(0), 0);
}

struct MismatchCase {
    const char* name;
    const char* cell;
    bool inInt;  // a mismatch in an INT column
    bool inDate; // a mismatch in a DATETIME column
};

class MismatchTest : public ::testing::TestWithParam<MismatchCase> {};

// The error check passes most cells over sixteen bytes a step; the cell
// before a delimiter and before a row end must still get its own verdict.
TEST_P(MismatchTest, FlagsTextInNumberAndDateColumns)
{
    const MismatchCase& c = GetParam();
    const std::string cell = c.cell;
    Loaded in("a,b\n1,2\n" + cell + ",3\n4," + cell + "\n", true, true);
    ASSERT_EQ(in.Run(), 1);
    for (const int type : {TypeInt, TypeDatetime}) {
        in.diagnostic.UpdateDiagnostic({type, type});
        const bool expected = type == TypeInt ? c.inInt : c.inDate;
        const int flag = expected ? Blocks::RowTypeMismatch : 0;
        EXPECT_EQ(in.Flag(1) & Blocks::RowTypeMismatch, 0) << type;
        EXPECT_EQ(in.Flag(2) & Blocks::RowTypeMismatch, flag) << "before a delimiter, type " << type;
        EXPECT_EQ(in.Flag(3) & Blocks::RowTypeMismatch, flag) << "before a row end, type " << type;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, MismatchTest,
    ::testing::Values(MismatchCase{"Integer", "12", false, false}, MismatchCase{"Decimal", "1.5", false, false},
                      MismatchCase{"DecimalThenLetter", "1.5x", true, true}, MismatchCase{"Word", "abc", true, false},
                      MismatchCase{"Empty", "", false, false}, MismatchCase{"DigitsDashDigits", "12-3", true, false},
                      MismatchCase{"LonePlus", "+", false, false}, MismatchCase{"LonePoint", ".", false, false},
                      MismatchCase{"Date", "2021-01-01", true, false}, MismatchCase{"TwoPoints", "1.2.3", true, true},
                      MismatchCase{"DigitsThenSpace", "12 ", true, false},
                      MismatchCase{"QuotedNumber", "\"12\"", false, false},
                      MismatchCase{"QuotedWord", "\"a\"", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SheetDiagnostic, UpdatesAfterTypeAndRowChanges)
{
    const auto path =
        tarvo::test::WriteFile(tarvo::test::ScratchDir("diag") / "in.csv", "n,t\n1,aa\n2,bbbbbb\nxyz,c\n4,d\n");
    IO_Csv csv;
    ASSERT_TRUE(csv.Load1_Preview(path.string()));
    SheetImportData record("Guided Import");
    record.FilePath = path.string();
    csvtest::FillRecord(record, csv, true);
    SheetDiagnostic d;
    int calls = 0;
    d.Callback = [&] { ++calls; };
    ASSERT_EQ(d.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(d.LastStatus.rfind("Diagnostic for in.csv run in ", 0), 0u) << d.LastStatus;
    EXPECT_EQ(record.ColTypes, (std::vector<int32_t>{TypeInt, TypeText}));
    EXPECT_EQ(record.ColSizes, (std::vector<int32_t>{4, 8}));
    EXPECT_EQ(record.Flag(3), Blocks::RowTypeMismatch);
    // The text of every cell, the header's left out, for the converter.
    EXPECT_EQ(d.ThreadPlan.TextBytes, (std::vector<std::vector<uint64_t>>{{6, 10}}));

    // Nothing changed: no work, no callback.
    d.UpdateDiagnostic({TypeInt, TypeText});
    EXPECT_EQ(d.LastStatus, "Diagnostic already up to date");
    EXPECT_EQ(calls, 1);

    // The user raises the text size and drops the bad row.
    record.ColSizes[1] = 100;
    record.RowFlags.data[3] |= Blocks::RowDropped;
    d.UpdateSkipCounts(3, 1);
    EXPECT_TRUE(d.ThreadPlan.TextBytes.empty()) << "measured with the dropped row";
    d.NeedsUpdate = true;
    d.UpdateDiagnostic({TypeInt, TypeText});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(d.ThreadPlan.TextBytes, (std::vector<std::vector<uint64_t>>{{3, 9}}));
    EXPECT_EQ(d.LastStatus.rfind("Diagnostic for in.csv updated in ", 0), 0u) << d.LastStatus;
    EXPECT_EQ(d.Tracking.NbRows, 3u); // the empty last row was dropped by the first check
    EXPECT_EQ(d.Tracking.TypeCounts[0][TypeText], 0u);
    EXPECT_EQ(record.ColSizes, (std::vector<int32_t>{4, 100}));
    EXPECT_EQ(d.ErrorCounts[2], 0u);
    EXPECT_EQ(d.ThreadPlan.SkipCounts, (std::vector<uint64_t>{3}));

    // Types given by the user win over the diagnostic's own choice.
    d.UpdateDiagnostic({TypeText, TypeText});
    EXPECT_EQ(record.ColTypes, (std::vector<int32_t>{TypeText, TypeText}));
    EXPECT_EQ(d.ColTypes[0], TypeInt);
}

TEST(SheetDiagnostic, RefusesMissingContentAndUpdatesWithoutAFile)
{
    SheetImportData record("Guided Import");
    record.ColNames = {"A"};
    record.NbRows = 1;
    uint64_t starts[] = {0};
    SheetDiagnostic d;
    {
        tarvo::test::StdoutCapture out;
        EXPECT_EQ(d.RunDiagnostic(record, starts, 0, ',', '"'), 0);
        EXPECT_NE(out.Text().find("no input content"), std::string::npos);
    }
    unsigned char bytes[] = {'1'};
    {
        tarvo::test::StdoutCapture out;
        EXPECT_EQ(d.RunDiagnostic(record, starts, 0, ',', '"', bytes, 0), 0);
        EXPECT_NE(out.Text().find("zero size"), std::string::npos);
    }
    ASSERT_EQ(d.RunDiagnostic(record, starts, 0, ',', '"', bytes, 1), 1);
    d.UpdateDiagnostic({TypeText});
    EXPECT_EQ(d.LastStatus, "Error: No File specified for Diagnostic.");
}

TEST(SheetDiagnostic, SkipAndKeepCountsFollowTheRowsSection)
{
    SheetDiagnostic d;
    d.NbThreads = 4;
    std::vector<uint64_t> starts{0, 2, 4, 6, 8, 10, 12, 14, 16, 18};
    d.ThreadPlan = Blocks::SheetThreadPlan::Split(4, 10, starts.data(), 20, 0);
    d.ThreadPlan.SkipCounts.assign(4, 0);
    d.ThreadPlan.KeepCounts.assign(4, 0);
    // Text measured before rows are kept or dropped is forgotten.
    d.ThreadPlan.TextBytes.assign(4, {5});
    d.UpdateKeepCounts(6, 1);
    EXPECT_TRUE(d.ThreadPlan.TextBytes.empty());
    d.ThreadPlan.TextBytes.assign(4, {5});
    d.UpdateSkipCounts(3, 1);
    EXPECT_TRUE(d.ThreadPlan.TextBytes.empty());
    d.UpdateSkipCounts(9, 1);
    d.UpdateSkipCounts(10, 1);
    EXPECT_EQ(d.ThreadPlan.SkipCounts, (std::vector<uint64_t>{0, 1, 0, 1}));
    EXPECT_EQ(d.ThreadPlan.KeepCounts, (std::vector<uint64_t>{0, 0, 1, 0}));
    EXPECT_EQ(d.ThreadPlan.SkippedBefore(3), 0u);
    EXPECT_EQ(d.ThreadPlan.SkippedBefore(2), 1u);
}

// The same generated text analysed on one thread and in sections on the pool
// gives the same counts, choices, flags and error totals.
TEST(SheetDiagnostic, SectionsAgreeWithOneThread)
{
    tarvo::test::PoolScope pool(4);
    for (const char* newline : {"\n", "\r\n"}) {
        Loaded one(csvtest::MixedCsv(1u << 20, newline), true);
        Loaded many(one.text, true);
        many.record.RowFlags.data[7] |= Blocks::RowDropped;
        one.record.RowFlags.data[7] |= Blocks::RowDropped;
        one.diagnostic.SmallContent = one.text.size();
        ASSERT_EQ(one.Run(), 1);

        many.diagnostic.SmallContent = 0;
        many.diagnostic.SectionCount = 7;
        std::promise<void> done;
        many.diagnostic.Callback = [&] { done.set_value(); };
        // The workers of the first text's run may not count as idle yet.
        ASSERT_TRUE(pool.WaitIdle(2)) << "the pool's workers never became idle";
        ASSERT_EQ(many.Run(), 2);
        ASSERT_EQ(done.get_future().wait_for(tarvo::test::kHangBound), std::future_status::ready);
        many.diagnostic.Job.get();

        const auto& a = one.diagnostic;
        const auto& b = many.diagnostic;
        EXPECT_EQ(b.NbThreads, 7);
        EXPECT_EQ(a.Tracking.NbRows, one.record.NbRows - 2); // header and dropped row
        EXPECT_EQ(a.Tracking.NbRows, b.Tracking.NbRows);
        EXPECT_EQ(a.Tracking.TypeCounts, b.Tracking.TypeCounts);
        EXPECT_EQ(a.Tracking.MaxWidths, b.Tracking.MaxWidths);
        EXPECT_EQ(a.Tracking.DatetimeCounts, b.Tracking.DatetimeCounts);
        EXPECT_EQ(one.record.ColTypes, many.record.ColTypes);
        EXPECT_EQ(one.record.ColTypes,
                  (std::vector<int32_t>{TypeInt, TypeBigFloat, TypeText, TypeDatetime}));
        EXPECT_EQ(one.record.ColSizes, many.record.ColSizes);
        EXPECT_TRUE(one.record.RowFlags == many.record.RowFlags);
        EXPECT_EQ(a.ErrorCounts, b.ErrorCounts);
        uint64_t skipped = 0;
        for (uint64_t s : b.ThreadPlan.SkipCounts)
            skipped += s;
        EXPECT_EQ(skipped, a.ThreadPlan.SkipCounts[0]);
        EXPECT_EQ(skipped, 3u); // header, dropped row and the empty last row
    }
}

// Rows whose columns change late and whose shapes vary at every few rows, so
// that any cut of the rows has a quoted line break, a short or a long row
// next to it: a number column with a text in its last row, a column that
// turns to text, one that turns to decimals, a date-time pattern that takes
// over, and the longest text last.
std::string LateChanges(const std::string& newline, bool finalBreak)
{
    constexpr int kRows = 997;
    std::string out = "n,late,amount,when,note" + newline;
    for (int r = 0; r < kRows; ++r) {
        out += r + 1 == kRows ? std::string("oops") : std::to_string(r);
        out += "," + (r >= kRows * 2 / 5 ? "t" + std::to_string(r) : std::to_string(r * 7));
        out += "," + (r >= kRows * 9 / 10 ? std::to_string(r) + ".25" : std::to_string(r % 1000));
        out += r >= kRows / 5 ? ",2021/03/04" : ",2021-03-04 10:11:12";
        if (r % 7 != 3) {
            if (r + 1 == kRows)
                out += "," + std::string(60, 'w');
            else if (r % 3 == 0)
                out += ",\"line" + newline + "break " + std::to_string(r) + "\"";
            else if (r % 5 == 1)
                out += ",\"say \"\"" + std::to_string(r) + "\"\"\"";
            else
                out += ",w" + std::to_string(r % 40);
        }
        if (r % 11 == 6)
            out += ",more";
        if (r + 1 < kRows || finalBreak)
            out += newline;
    }
    return out;
}

// What a diagnostic decided, side by side with another's: counts, patterns
// in the order they first occur, widths, types, flags, error totals; per
// section the skip and error counts and the text bytes the converter places
// text by.
struct Decided {
    using Pattern = std::tuple<char, char, char, char, uint8_t, uint16_t, bool>;
    uint64_t rows = 0;
    std::vector<std::vector<uint64_t>> typeCounts, datetimeCounts;
    std::vector<std::vector<Pattern>> patterns;
    std::vector<int32_t> widths, types, sizes;
    std::vector<Pattern> chosen;
    std::vector<uint8_t> flags;
    std::vector<uint64_t> errors, textBytes;
    uint64_t skipped = 0;
    std::vector<std::vector<uint64_t>> sectionText, sectionErrors;
    std::vector<uint64_t> sectionSkips;

    static Pattern Of(const IO_Datetimes::DateTimeSpec& d)
    {
        return {d.dateSeparator, d.dateTimeSeparator, d.timeSeparator, d.ampmSeparator, d.dateFlags, d.timeFlags,
                d.valid};
    }
    explicit Decided(const Loaded& in)
    {
        const SheetDiagnostic& d = in.diagnostic;
        rows = d.Tracking.NbRows;
        typeCounts = d.Tracking.TypeCounts;
        datetimeCounts = d.Tracking.DatetimeCounts;
        for (const auto& column : d.Tracking.DatetimeSpecs) {
            patterns.emplace_back();
            for (const auto& spec : column)
                patterns.back().push_back(Of(spec));
        }
        widths = d.Tracking.MaxWidths;
        types = in.record.ColTypes;
        sizes = in.record.ColSizes;
        for (const auto& spec : in.record.ColDatetimeSpecs)
            chosen.push_back(Of(spec));
        for (uint64_t r = 0; r < in.record.NbRows; ++r)
            flags.push_back(in.Flag(r));
        errors = d.ErrorCounts;
        textBytes.assign(d.NbCols, 0);
        for (const auto& section : d.ThreadPlan.TextBytes)
            for (size_t c = 0; c < section.size() && c < textBytes.size(); ++c)
                textBytes[c] += section[c];
        for (uint64_t s : d.ThreadPlan.SkipCounts)
            skipped += s;
        sectionText = d.ThreadPlan.TextBytes;
        sectionErrors = d.ThreadPlan.ErrorCounts;
        sectionSkips = d.ThreadPlan.SkipCounts;
    }
    // The same decisions, whatever the sections; an update in sections
    // keeps no date-time patterns, so those are compared when asked.
    void ExpectSame(const Decided& o, bool withPatterns = true) const
    {
        EXPECT_EQ(rows, o.rows);
        EXPECT_EQ(typeCounts, o.typeCounts);
        if (withPatterns) {
            EXPECT_EQ(datetimeCounts, o.datetimeCounts);
            EXPECT_EQ(patterns, o.patterns);
        }
        EXPECT_EQ(widths, o.widths);
        EXPECT_EQ(types, o.types);
        EXPECT_EQ(sizes, o.sizes);
        EXPECT_EQ(chosen, o.chosen);
        ASSERT_EQ(flags.size(), o.flags.size());
        for (size_t r = 0; r < flags.size(); ++r)
            ASSERT_EQ(flags[r], o.flags[r]) << "row " << r;
        EXPECT_EQ(errors, o.errors);
        EXPECT_EQ(textBytes, o.textBytes);
        EXPECT_EQ(skipped, o.skipped);
    }
    // And the same per section, for runs over the same sections.
    void ExpectSameSections(const Decided& o) const
    {
        ExpectSame(o);
        EXPECT_EQ(sectionText, o.sectionText);
        EXPECT_EQ(sectionErrors, o.sectionErrors);
        EXPECT_EQ(sectionSkips, o.sectionSkips);
    }
};

// The analysis cut into pieces per section, taken by whichever thread is
// free, decides exactly what one walk over the rows, and one walk over each
// section, decides; so does an update that analyses the rows again.
// A run on the pool asked to stop (the import pane closing, or taking
// another source) ends without a result: no callback, the record's column
// types as they were; the ask in place but never made changes nothing.
TEST(SheetDiagnostic, ARunAskedToStopEndsWithoutAResult)
{
    tarvo::test::PoolScope pool(4);
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked to stop" : "never asked");
        Loaded in(csvtest::MixedCsv(32u << 20, "\n", 3), true);
        std::atomic<bool> stop{false};
        in.diagnostic.Stop = &stop;
        in.diagnostic.SmallContent = 0;
        in.diagnostic.SectionCount = 7;
        const std::vector<int32_t> before = in.record.ColTypes;
        ASSERT_TRUE(pool.WaitIdle(2)) << "the pool's workers never became idle";
        ASSERT_EQ(in.Run(), 2);
        stop = asked;
        ASSERT_EQ(in.diagnostic.Job.wait_for(tarvo::test::kHangBound), std::future_status::ready);
        in.diagnostic.Job.get();
        if (asked) {
            EXPECT_EQ(in.calls, 0) << "no completion is said";
            EXPECT_EQ(in.record.ColTypes, before);
        } else {
            EXPECT_EQ(in.calls, 1);
            EXPECT_EQ(in.record.ColTypes,
                      (std::vector<int32_t>{TypeInt, TypeBigFloat, TypeText, TypeDatetime}));
        }
    }
}

TEST(SheetDiagnostic, PiecesOfSectionsAgreeWithOneWalk)
{
    tarvo::test::PoolScope pool(8);
    const auto dropSome = [](Loaded& in) {
        for (uint64_t r = 5; r < in.record.NbRows; r += 61)
            in.record.RowFlags.data[r] |= Blocks::RowDropped;
    };
    const auto await = [&](Loaded& in, const std::function<void()>& start) {
        std::promise<void> done;
        in.diagnostic.Callback = [&] { done.set_value(); };
        ASSERT_TRUE(pool.WaitIdle(7)) << "the pool's workers never became idle";
        start();
        ASSERT_EQ(done.get_future().wait_for(tarvo::test::kHangBound), std::future_status::ready);
        // An update on one section runs here, with no job of its own.
        if (in.diagnostic.Job.valid())
            in.diagnostic.Job.get();
    };
    // An update after changed rows analyses the file again.
    const auto update = [&](Loaded& in) {
        in.diagnostic.NeedsUpdate = true;
        const std::vector<int> types(in.record.ColTypes.begin(), in.record.ColTypes.end());
        await(in, [&] { in.diagnostic.UpdateDiagnostic(types); });
    };

    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        const std::string text = LateChanges(crlf ? "\r\n" : "\n", !crlf);
        Loaded one(text, true, true);
        dropSome(one);
        one.diagnostic.SmallContent = text.size();
        ASSERT_EQ(one.Run(), 1);
        // The late changes decide the types: text in the number column's last
        // row flags that row alone, the pattern that takes over is chosen.
        ASSERT_EQ(one.record.ColTypes,
                  (std::vector<int32_t>{TypeInt, TypeText, TypeBigFloat, TypeDatetime, TypeText, TypeDrop}));
        EXPECT_EQ(one.diagnostic.Tracking.DatetimeSpecs[3].size(), 2u);
        EXPECT_EQ(one.record.ColDatetimeSpecs[3].dateSeparator, '/');
        EXPECT_EQ(one.record.ColSizes[4], 60);
        EXPECT_NE(one.Flag(997) & Blocks::RowTypeMismatch, 0);
        EXPECT_GT(one.diagnostic.ErrorCounts[0], 100u);
        EXPECT_GT(one.diagnostic.ErrorCounts[1], 50u);
        const Decided first(one);
        const bool readAnswers = one.diagnostic.CheckReadAnswers();
        EXPECT_TRUE(readAnswers);
        update(one);
        const Decided again(one);

        for (const int sections : {1, 2, 3, 8}) {
            std::unique_ptr<Decided> whole, wholeAgain;
            for (const int pieces : {1, 3, 7, 200, 0}) {
                SCOPED_TRACE(std::to_string(sections) + " sections, " + std::to_string(pieces) + " pieces");
                Loaded in(text, true, true);
                dropSome(in);
                in.diagnostic.SmallContent = 0;
                in.diagnostic.SectionCount = sections;
                in.diagnostic.PiecesPerSection = pieces;
                await(in, [&] { ASSERT_EQ(in.Run(), 2); });
                ASSERT_EQ(in.diagnostic.NbThreads, sections);
                EXPECT_EQ(in.diagnostic.CheckReadAnswers(), readAnswers);
                const Decided run(in);
                update(in);
                const Decided updated(in);
                run.ExpectSame(first);
                updated.ExpectSame(again, sections == 1);
                if (!whole) {
                    // One piece a section: each section walked whole.
                    whole = std::make_unique<Decided>(run);
                    wholeAgain = std::make_unique<Decided>(updated);
                }
                run.ExpectSameSections(*whole);
                updated.ExpectSameSections(*wholeAgain);
            }
        }
    }
}

// A run's error check reads the answers its column analysis noted; the same
// check reading the text again (no answers kept) flags every row alike, in
// one section and in several.
struct NotedCase {
    const char* name;
    std::string text;
    bool header;
    bool readsAnswers; // whether the noted answers serve the check
};

class NotedAnswersTest : public ::testing::TestWithParam<NotedCase> {};

TEST_P(NotedAnswersTest, FlagRowsAsReadingTheTextDoes)
{
    const NotedCase& c = GetParam();
    tarvo::test::PoolScope pool(4);
    for (const int sections : {1, 3}) {
        Loaded noted(c.text, c.header);
        Loaded reread(c.text, c.header);
        reread.diagnostic.AnswerLimit = 0;
        for (Loaded* in : {&noted, &reread}) {
            // A dropped row inside the text, as the pane marks one.
            if (in->record.NbRows > 4)
                in->record.RowFlags.data[3] |= Blocks::RowDropped;
            if (sections == 1) {
                in->diagnostic.SmallContent = c.text.size();
                ASSERT_EQ(in->Run(), 1);
                continue;
            }
            in->diagnostic.SmallContent = 0;
            in->diagnostic.SectionCount = sections;
            std::promise<void> done;
            in->diagnostic.Callback = [&] { done.set_value(); };
            ASSERT_TRUE(pool.WaitIdle(2)) << "the pool's workers never became idle";
            ASSERT_EQ(in->Run(), 2);
            ASSERT_EQ(done.get_future().wait_for(tarvo::test::kHangBound), std::future_status::ready);
            in->diagnostic.Job.get();
        }
        EXPECT_EQ(noted.diagnostic.CheckReadAnswers(), c.readsAnswers) << sections;
        EXPECT_FALSE(reread.diagnostic.CheckReadAnswers());
        EXPECT_EQ(noted.record.ColTypes, reread.record.ColTypes);
        EXPECT_TRUE(noted.record.RowFlags == reread.record.RowFlags) << sections;
        for (uint64_t r = 0; r < noted.record.NbRows; ++r)
            ASSERT_EQ(noted.Flag(r), reread.Flag(r)) << "row " << r << ", " << sections << " sections";
        EXPECT_EQ(noted.diagnostic.ErrorCounts, reread.diagnostic.ErrorCounts) << sections;
        EXPECT_EQ(noted.diagnostic.ThreadPlan.SkipCounts, reread.diagnostic.ThreadPlan.SkipCounts) << sections;
        // A later check reads the text: its rows may have changed.
        noted.diagnostic.CollectErrorRows(std::vector<int>(noted.record.ColTypes.begin(), noted.record.ColTypes.end()));
        EXPECT_FALSE(noted.diagnostic.CheckReadAnswers());
    }
}

// Number, number and date-time columns with cells of every verdict: text,
// decimals followed by letters, dates, empties, short and long rows.
std::string MixedVerdicts(const std::string& newline, bool finalBreak)
{
    std::string out = "n,x,when,label" + newline;
    const char* const numbers[] = {"1", "-2", "3.5", "1.5x", "abc", "", "12-3", "+", "\"7\"", "2021-01-01"};
    const char* const dates[] = {"2021-01-02 03:04:05", "1.2.3", "abc", "", "2021-13-40", "7", "1.5x"};
    std::mt19937 rng(5);
    for (int r = 0; r < 400; ++r) {
        const uint32_t shape = rng() % 10;
        out += std::string(numbers[rng() % 10]) + "," + std::to_string(rng() % 1000);
        if (shape > 0)
            out += std::string(",") + (rng() % 10 ? dates[0] : dates[rng() % 7]);
        if (shape > 1)
            out += ",w" + std::to_string(rng() % 50);
        if (shape == 9)
            out += ",extra,more";
        if (r + 1 < 400 || finalBreak)
            out += newline;
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NotedAnswersTest,
    ::testing::Values(NotedCase{"PlainCellsLf", MixedVerdicts("\n", true), true, true},
                      NotedCase{"PlainCellsCrLf", MixedVerdicts("\r\n", true), true, true},
                      NotedCase{"NoFinalLineBreak", MixedVerdicts("\n", false), true, true},
                      NotedCase{"QuotedAndMultiLineCells", csvtest::MixedCsv(1u << 16, "\n"), true, true},
                      NotedCase{"QuotedAndMultiLineCellsCrLf", csvtest::MixedCsv(1u << 16, "\r\n"), true, true},
                      NotedCase{"NoHeader", "1,a\n2,b\n\"3\",c\nx,d\n4\n5,e,f\n6,g\n", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers that would take more than their limit are not noted: the check
// reads the text.
TEST(SheetDiagnostic, AnswersBeyondTheirLimitAreNotNoted)
{
    Loaded small(MixedVerdicts("\n", true), true);
    small.diagnostic.SmallContent = small.text.size();
    small.diagnostic.AnswerLimit = small.record.NbRows; // one byte a row: too few
    ASSERT_EQ(small.Run(), 1);
    EXPECT_FALSE(small.diagnostic.CheckReadAnswers());
    Loaded fits(small.text, true);
    fits.diagnostic.SmallContent = fits.text.size();
    fits.diagnostic.AnswerLimit = fits.record.NbRows * 3; // a count byte and two bytes of answers
    ASSERT_EQ(fits.Run(), 1);
    EXPECT_TRUE(fits.diagnostic.CheckReadAnswers());
    EXPECT_TRUE(small.record.RowFlags == fits.record.RowFlags);
    // Past the bytes always allowed, answers take at most an eighth of the
    // memory free.
    const uint64_t answerBytes = fits.record.NbRows * 3;
    for (const bool roomy : {false, true}) {
        SCOPED_TRACE(roomy ? "roomy" : "short of memory");
        tarvo::test::FreeMemoryScope free(roomy ? answerBytes * 8 : answerBytes * 8 - 8);
        Loaded run(small.text, true);
        run.diagnostic.SmallContent = run.text.size();
        run.diagnostic.AnswersFreeBytes = answerBytes - 1;
        ASSERT_EQ(run.Run(), 1);
        EXPECT_EQ(run.diagnostic.CheckReadAnswers(), roomy);
        EXPECT_TRUE(run.record.RowFlags == fits.record.RowFlags);
    }
}

TEST(SheetDiagnostic, SmallContentRunsHereAndLargeContentOnThePool)
{
    tarvo::test::PoolScope pool(4);
    for (const uint64_t size : {9999u, 10000u}) {
        std::string text;
        while (text.size() < size)
            text += "1,2,3\n";
        text.resize(size - 1);
        text += "\n";
        Loaded in(text);
        std::promise<void> done;
        in.diagnostic.Callback = [&] { done.set_value(); };
        // Wait until the pool's workers are idle, so the choice is by size.
        ASSERT_TRUE(pool.WaitIdle(2)) << "the pool's workers never became idle";
        const int result = in.Run();
        EXPECT_EQ(result, size == 9999 ? 1 : 2);
        ASSERT_EQ(done.get_future().wait_for(tarvo::test::kHangBound), std::future_status::ready);
        if (result == 2)
            in.diagnostic.Job.get();
    }
}

TEST(SheetDiagnostic, CompletionMessageNamesFileSecondsAndRows)
{
    EXPECT_EQ(SheetDiagnostic::CompletionMessage("/data/in.csv", "run", 0.25, 1200),
              "Diagnostic for in.csv run in 0.250 s for 1200 rows");
}

} // namespace
