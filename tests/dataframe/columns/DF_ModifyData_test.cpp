// The shared pieces of the dataframe rewrites (bulk copy parts, offset
// shifts, byte classes, the number parsers), the cell edit and the column
// deletion with its undo copy.
#include "DF_EditFixture.h"

#include "data/values/ColumnTypes.h"
#include "dataframe/columns/DF_GenerateCopy.h"
#include "dataframe/columns/DF_ModifyData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace tarvo::test;
namespace fs = std::filesystem;

namespace {

// ---- Bulk copies and offsets ----

TEST(DFEditCopyParts, PartsAreNeverSmallerThanTheFloor)
{
    // A length and a thread count with the part limits they should give. The limits include both
    // ends, so n parts make n + 1 entries.
    struct Case {
        uint64_t length;
        int threads;
        std::vector<uint64_t> bounds;
    };
    const uint64_t floor = 262'144'000;
    // Thread counts of 1, 0 and below zero all give one part, and so does a length equal to the
    // floor. One byte more is split in two at the half, rounded up: 131,072,001 bytes and then
    // 131,072,000.
    const Case cases[] = {
        {1000, 1, {0, 1000}},
        {1000, 0, {0, 1000}},
        {1000, -4, {0, 1000}},
        {floor, 8, {0, floor}},
        {floor + 1, 8, {0, floor / 2 + 1, floor + 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::ImplMemCpyParts(c.length, c.threads), c.bounds) << c.length << " " << c.threads;
    // The length is more than 19 times the floor, so the thread count sets the limit: eight parts,
    // nine entries.
    EXPECT_EQ(Blocks::ImplMemCpyParts(5'000'000'000ull, 8).size(), 9u);
}

TEST(DFEditCopyParts, CopiesEveryByteWhateverTheThreadCount)
{
    std::vector<unsigned char> from(100000), to(100000, 0);
    // The values wrap at 256, so byte i holds i modulo 256 and neighbouring bytes differ.
    std::iota(from.begin(), from.end(), 0);
    for (int threads : {-1, 1, 4}) {
        // Clears the target for each thread count; otherwise a call that copied nothing would pass
        // on the bytes of the round before.
        std::fill(to.begin(), to.end(), 0);
        Blocks::ImplMemCpy(to.data(), from.data(), from.size(), threads);
        EXPECT_EQ(to, from) << threads;
    }
    Blocks::ImplMemCpy(nullptr, nullptr, 0, 8); // reads and writes nothing
}

TEST(DFEditOffsets, AddsWithWrapping)
{
    std::vector<uint64_t> v{10, 20, 30};
    // The last argument is the number of values, so a count of 0 leaves the buffer as it is.
    // Target and source are the same buffer here: the addition works in place.
    Blocks::ImplAdjustBufferValuesAdd<uint64_t>(v.data(), v.data(), 5, 0);
    EXPECT_EQ(v, (std::vector<uint64_t>{10, 20, 30}));
    // UINT64_MAX - 4 is -5 modulo 2^64, so 10 becomes 5. This is how an unsigned addition moves
    // offsets down.
    Blocks::ImplAdjustBufferValuesAdd<uint64_t>(v.data(), v.data(), UINT64_MAX - 4, 3);
    EXPECT_EQ(v, (std::vector<uint64_t>{5, 15, 25}));
    // Unaligned offsets, as a column's area may start anywhere in ".cTile".
    std::vector<unsigned char> raw(1 + 16);
    uint64_t seven = 7;
    std::memcpy(raw.data() + 1, &seven, 8);
    std::memcpy(raw.data() + 9, &seven, 8);
    Blocks::ImplShiftOffsets(raw.data() + 1, 2, UINT64_MAX); // -1
    uint64_t back;
    // Reads the second offset, at byte 1 + 8, which shows that the shift went past the first: 7 -
    // 1 = 6.
    std::memcpy(&back, raw.data() + 9, 8);
    EXPECT_EQ(back, 6u);
}

// Digits are class 3, signs, point and small "e" class 2, blanks class 4, and the other bytes
// tried here class 0. Capital "E" is in class 0, in line with "1E3" being refused as a number
// below.
TEST(DFEditByteClasses, SignsDigitsAndBlanks)
{
    // The table has to be filled before the first lookup. ParseOne makes the same call before it
    // converts.
    Blocks::ImplSetupBMTable();
    const std::pair<char, int> cases[] = {{'7', 3}, {'0', 3}, {'-', 2}, {'+', 2}, {'.', 2}, {'e', 2},
                                          {'E', 0}, {'\t', 4}, {' ', 4}, {',', 0}, {'a', 0}, {'\0', 0}};
    for (const auto& [byte, cls] : cases)
        EXPECT_EQ(Blocks::ImplBMClass(static_cast<unsigned char>(byte)), cls) << int(byte);
}

// ---- Number parsing ----

template <class T, bool Integer>
std::pair<T, uint64_t> ParseOne(const std::string& text, T null)
{
    Blocks::ImplSetupBMTable();
    // The byte after the text must never be read: put a digit there.
    const std::string heap = text + "5";
    // Describes a column of one text cell: it starts at byte 0 of the heap, and its length leaves
    // out the extra digit. For "42" the heap is "425", and a parser that ignored the length would
    // return 425.
    const uint64_t offset = 0;
    const uint16_t length = static_cast<uint16_t>(text.size());
    T out{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(heap.data());
    // The converters return how many cells they could not parse, which is 0 or 1 for this single
    // row.
    uint64_t bad;
    if constexpr (Integer)
        bad = Blocks::ImplDFConvertColumnToINT<T>(&out, &offset, &length, bytes, null, 1);
    else
        bad = Blocks::ImplDFConvertColumnToFLT<T>(&out, &offset, &length, bytes, null, 1);
    return {out, bad};
}

// The value and the counted flag are separate because a null result has two causes: an empty text
// is null without being counted, while an unreadable text is null and counted.
struct IntCase {
    std::string text;
    std::optional<int32_t> value; // nullopt: the INT null
    bool counted;                 // counted as unparsable
};

TEST(DFEditParseInt, TextsToInt)
{
    // Fractions are cut towards zero: "-12.9" gives -12, and "12345e-2" is 123.45 and gives 123.
    // Some spellings depend on the exponent: ".5e1" gives 5 but ".5" is refused, and "-1000000000"
    // is read while "-1e9" is refused. "2147483648" is one above the INT range. A text of 1025
    // digits is refused as well.
    const IntCase cases[] = {
        {" 42", 42, false},        {"+42", 42, false},        {"1,234", 1234, false},
        {"12.9", 12, false},       {"-12.9", -12, false},     {"\"42\"", 42, false},
        {"2147483647", 2147483647, false},                    {"-1000000000", -1000000000, false},
        {"1.5e3", 1500, false},    {"12345e-2", 123, false},  {".5e1", 5, false},
        {"1e-1", 0, false},        {"-5e-1", 0, false},       {"0.5e0", 0, false},
        {"42 ", std::nullopt, true}, {"4 2", std::nullopt, true}, {"42%", std::nullopt, true},
        {"$42", std::nullopt, true}, {"4.2.1", std::nullopt, true}, {"1E3", std::nullopt, true},
        {"abc", std::nullopt, true}, {"   ", std::nullopt, true}, {"2147483648", std::nullopt, true},
        {"1e10", std::nullopt, true}, {"-1e9", std::nullopt, true}, {".5", std::nullopt, true},
        {"-.5", std::nullopt, true}, {"1e", std::nullopt, true}, {"1e-", std::nullopt, true},
        {"-", std::nullopt, true},  {"1e99999999999999999999", std::nullopt, true},
        {"", std::nullopt, false},  {std::string(1, '\0'), std::nullopt, false},
        {std::string(1025, '1'), std::nullopt, true},
    };
    for (const IntCase& c : cases) {
        const auto [value, bad] = ParseOne<int32_t, true>(c.text, _null_value_int);
        EXPECT_EQ(value, c.value.value_or(_null_value_int)) << "'" << c.text << "'";
        EXPECT_EQ(bad, c.counted ? 1u : 0u) << "'" << c.text << "'";
    }
    // The largest 64-bit value must come through exactly, which a detour through double would not
    // manage. The date has signs between digits and gives null, and 1e18 still fits the type.
    EXPECT_EQ((ParseOne<int64_t, true>("9223372036854775807", _null_value_bigint).first), INT64_MAX);
    EXPECT_EQ((ParseOne<int64_t, true>("2021-03-04", _null_value_bigint).first), _null_value_bigint);
    EXPECT_EQ((ParseOne<int64_t, true>("1e18", _null_value_bigint).first), 1'000'000'000'000'000'000);
}

TEST(DFEditParseFloat, TextsToFloat)
{
    // Unlike the INT parser, this one accepts ".5" and "5.". A blank at the end, a capital "E",
    // "inf" and "nan" are refused, and "1e999" is too large even for a double, so it gives null in
    // both widths.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"3.5", 3.5},        {"-0.25", -0.25},     {"1e+5", 1e5},        {"1,000.5", 1000.5},
        {".5", 0.5},         {"5.", 5.0},          {"+1e+3", 1000.0},    {"3.5 ", std::nullopt},
        {"1E5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt},
        {"1e", std::nullopt}, {"1.2.3", std::nullopt}, {"5-", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        const auto [f, bad] = ParseOne<float, false>(text, _null_value_float);
        // A null result is compared by its bits, not as a number. That check also holds for
        // patterns that do not equal themselves, such as NaN.
        if (value)
            EXPECT_EQ(f, static_cast<float>(*value)) << text;
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(f), _null_value_float_bits) << text;
        EXPECT_EQ(bad, value ? 0u : 1u) << text;
        const auto [d, badD] = ParseOne<double, false>(text, _null_value_bigfloat);
        if (value)
            EXPECT_EQ(d, *value) << text;
        else
            EXPECT_EQ(std::bit_cast<uint64_t>(d), _null_value_bigfloat_bits) << text;
    }
}

// ---- Cell edit ----

FradTestTable EditTable()
{
    // T and U are both text columns, so an edit in T that changes a length also moves the texts of
    // U. T is declared with size 8, which the cutting cases rely on. No cell is null, so the tests
    // may read the optionals directly.
    FradTestTable table;
    table.Columns = {
        {"I", 2, {"1", "2", "3", "4", "5", "6", "7"}, ""},
        {"T", 6, {"a", "bb", "", "ccc", "dd", "abc", "tail"}, "", 8},
        {"F", 4, {"1", "2", "3", "4", "5", "6", "7"}, ""},
        {"U", 12, {"u0", "u1", "u2", "u3", "u4", "u5", "u6"}, ""},
    };
    return table;
}

class DFCellEdit : public DFTableTest {
protected:
    DFCellEdit() : DFTableTest(EditTable(), "Cells") {}
    // The files hold exactly what the writer makes of the expected table.
    void ExpectFiles(const FradTestTable& expected)
    {
        EXPECT_EQ(File("Cells.cTile"), expected.TileBytes());
        EXPECT_EQ(File("Cells.cMint"), expected.MintBytes());
        // No temp file is left behind; only the reader's backup sort file is there.
        for (const auto& entry : fs::directory_iterator(temp))
            EXPECT_EQ(entry.path().filename(), "Cells.cSort");
    }
};

// An edit with the return code it should give: 0 when the cell was written, 1 when the row or
// column is out of range, 2 when the column refuses the value. The stored field matters only for
// result 0.
struct CellCase {
    const char* name;
    uint64_t row;
    uint64_t column;
    std::string value;
    int result;
    std::optional<std::string> stored; // what the writer should hold afterwards; nullopt: null
};

class DFCellEditCases : public DFCellEdit, public testing::WithParamInterface<CellCase> {};

TEST_P(DFCellEditCases, WritesTheCellAndKeepsEveryOtherCell)
{
    const CellCase& c = GetParam();
    EXPECT_EQ(Blocks::DFModifyCell(reader.get(), c.row, c.column, c.value), c.result);
    FradTestTable expected = table;
    // The expected table changes only after a successful edit. The out-of-range cases must not get
    // here, because row 7 or column 4 would index past the vectors.
    if (c.result == 0)
        expected.Columns[c.column].Cells[c.row] = c.stored;
    ExpectFiles(expected);
    // The reader is usable at once: files back in access "r", texts in place.
    for (uint64_t column : {1, 3})
        for (uint64_t r = 0; r < 7; ++r)
            EXPECT_EQ(reader->ParseDF(r, column), expected.Columns[column].Cells[r].value_or("NULL"));
}

// "LongerShiftsLaterOffsets" turns "abc" into "abcdef", so the texts behind it move by three
// bytes. INT and FLOAT differ on bad text: INT refuses "abc" and keeps "3", FLOAT stores null and
// reports 0. INT also refuses -2147483648, the value that stands for its null.
INSTANTIATE_TEST_SUITE_P(
    Cells, DFCellEditCases,
    testing::Values(CellCase{"SameLengthInPlace", 5, 1, "xyz", 0, "xyz"},
                    CellCase{"LongerShiftsLaterOffsets", 5, 1, "abcdef", 0, "abcdef"},
                    CellCase{"Shorter", 3, 1, "c", 0, "c"},
                    CellCase{"EmptyText", 0, 1, "", 0, ""},
                    CellCase{"FromEmptyText", 2, 1, "new", 0, "new"},
                    CellCase{"CutToTheDeclaredSize", 1, 1, "0123456789abc", 0, "01234567"},
                    CellCase{"LastTextOfTheHeap", 6, 3, "the end", 0, "the end"},
                    CellCase{"OtherTextKind", 0, 3, "", 0, ""},
                    CellCase{"Int", 2, 0, "42", 0, "42"},
                    CellCase{"IntEmptyIsNull", 2, 0, "", 0, std::nullopt},
                    CellCase{"IntRefusesText", 2, 0, "abc", 2, "3"},
                    CellCase{"IntRefusesTheNullValue", 2, 0, "-2147483648", 2, "3"},
                    CellCase{"FloatTextIsNull", 4, 2, "abc", 0, std::nullopt},
                    CellCase{"Float", 4, 2, "2.5", 0, "2.5"},
                    CellCase{"RowOutOfRange", 7, 0, "1", 1, "1"},
                    CellCase{"ColumnOutOfRange", 0, 4, "1", 1, "1"}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// Reads through the same reader that made the edit, so its view of the files must have been
// renewed. Rows 0 to 4 of T lie before the edit, row 6 and all of U behind it.
TEST_F(DFCellEdit, LongerTextLeavesEarlierOffsetsAndMovesLaterOnes)
{
    ASSERT_EQ(Blocks::DFModifyCell(reader.get(), 5, 1, "abcdef"), 0);
    for (uint64_t r = 0; r < 7; ++r)
        EXPECT_EQ(reader->ParseDF(r, 1), r == 5 ? std::string("abcdef") : *table.Columns[1].Cells[r]) << r;
    for (uint64_t r = 0; r < 7; ++r)
        EXPECT_EQ(reader->ParseDF(r, 3), *table.Columns[3].Cells[r]) << r;
}

TEST_F(DFCellEdit, TheStdioFileEngineWritesTheSameCells)
{
    EditHub().MappedFiles = false;
    // Built by hand because the fixture's Open asks for mapped files.
    auto stdio = std::make_unique<IO_Frad>(folder.string(), false, 20);
    stdio->Connect(&config);
    ASSERT_TRUE(stdio->IsConnected());
    // Closes the fixture's mapped reader, so that the stdio reader is the only one open while the
    // files are rewritten.
    reader.reset();
    ASSERT_EQ(Blocks::DFModifyCell(stdio.get(), 3, 1, "longer text"), 0);
    ASSERT_EQ(Blocks::DFModifyCell(stdio.get(), 0, 0, "-9"), 0);
    FradTestTable expected = table;
    expected.Columns[1].Cells[3] = "longer t"; // cut to the declared size 8
    expected.Columns[0].Cells[0] = "-9";
    ExpectFiles(expected);
    // Row 3 grew from three bytes to eight, so "tail" now lies five bytes further on. Reading it
    // shows that the second edit kept the moved offsets.
    EXPECT_EQ(stdio->ParseDF(6, 1), "tail");
}

TEST_F(DFCellEdit, NoTempFileChangesNothingAndSaysSo)
{
    fs::remove_all(temp);
    // A plain file now has the path of the temp folder, so no file can be created below it.
    WriteFile(temp, "a file where the temp folder should be");
    StdoutCapture out;
    EXPECT_EQ(Blocks::DFModifyCell(reader.get(), 1, 1, "longer text"), 1);
    EXPECT_NE(out.Text().find("DFModifyCell failed to open file: "), std::string::npos) << out.Text();
    EXPECT_EQ(File("Cells.cTile"), table.TileBytes());
    EXPECT_EQ(File("Cells.cMint"), table.MintBytes());
    // After the failure the reader must still be connected to the unchanged files, not left closed
    // halfway through the edit.
    EXPECT_EQ(reader->ParseDF(1, 1), "bb");
}

// ---- Column deletion ----

FradTestTable FiveColumns()
{
    FradTestTable table;
    table.Columns = {
        {"A", 2, {"1", "2", "3"}, ""},
        {"B", 6, {"b0", "", "b22"}, ""},
        {"C", 5, {"0.5", std::nullopt, "2"}, "0.0"},
        {"D", 6, {"d", "dd", "ddd"}, ""},
        {"E", 6, {"e0", "e1", std::nullopt}, ""},
    };
    // Sort and filter lists with real contents, so that a deletion which reset or rewrote them
    // would show in the byte comparisons.
    table.Sort = {2, 0, 1};
    table.Filter = {1, 2};
    table.FilterOn = true;
    table.SortDir = 1;
    return table;
}

// Stores five columns and remembers the bytes of their files, so each test can tell whether a file
// was rewritten, moved away or left alone.
class DFDelete : public DFTableTest {
protected:
    std::vector<std::string> before; // the five files' bytes

    DFDelete() : DFTableTest(FiveColumns(), "Del") {}
    void SetUp() override
    {
        DFTableTest::SetUp();
        // The order is cells, sort, backup sort, filter, heap. Moved returns the same order, and
        // the two lists are compared entry by entry. It has to follow the base SetUp, which writes
        // the table and opens the reader.
        before = {File("Del.cTile"), File("Del.cSort"), File("temp/Del.cSort"), File("Del.cFilt"),
                  File("Del.cMint")};
    }
    // Reads the undo copy. The backup sort file has a leading underscore there, because in one
    // folder it would otherwise have the same name as the main sort file.
    std::vector<std::string> Moved(const std::string& name) const
    {
        return {ReadFile(temp / (name + ".cTile")), ReadFile(temp / (name + ".cSort")),
                ReadFile(temp / ("_" + name + ".cSort")), ReadFile(temp / (name + ".cFilt")),
                ReadFile(temp / (name + ".cMint"))};
    }
};

TEST_F(DFDelete, KeptColumnsArePackedAndTheOldFilesStayAsTheUndoCopy)
{
    std::vector<long> map;
    ASSERT_EQ(Blocks::DFDeleteColumns(reader.get(), {3, 1}, temp.string(), "Del_undo", map), 0);
    // The map has one entry for each old column: its new position, or -1 when it was deleted. Old
    // column 2 is now column 1, and old column 4 is column 2.
    EXPECT_EQ(map, (std::vector<long>{0, -1, 1, -1, 2}));
    const FradTestTable kept = PickColumns(table, {0, 2, 4});
    EXPECT_EQ(File("Del.cTile"), kept.TileBytes());
    EXPECT_EQ(File("Del.cMint"), kept.MintBytes());
    // Deleting columns leaves the rows alone, so the sort, backup sort and filter files must be
    // present again with the same bytes, in addition to their copies in the undo set.
    EXPECT_EQ(File("Del.cSort"), before[1]);
    EXPECT_EQ(File("temp/Del.cSort"), before[2]);
    EXPECT_EQ(File("Del.cFilt"), before[3]);
    EXPECT_EQ(Moved("Del_undo"), before);
    EXPECT_EQ(reader->NbCols, 3u);
    // Offsets add up the widths of the kept cells: INT takes 4 bytes, BIGFLOAT 8 and a text cell
    // 10. That gives 0, 4 and 12, and a row of 22 bytes.
    EXPECT_EQ(reader->ColOffsets, (std::vector<int32_t>{0, 4, 12}));
    EXPECT_EQ(reader->ColNames, (std::vector<std::string>{"A", "C", "E"}));
    EXPECT_EQ(reader->ColFormats[1].Code, "0.0");
    EXPECT_EQ(reader->RowStride, 22);
    // Reopened from the new description, the sheet shows the kept cells.
    config.NbCols = 3;
    config.ColNames = reader->ColNames;
    config.ColTypes.assign(reader->ColTypes.begin(), reader->ColTypes.end());
    config.ColSizes.assign(reader->ColSizes.begin(), reader->ColSizes.end());
    config.ColFormat = reader->ColFormats;
    auto reopened = Open(config);
    EXPECT_EQ(reopened->ParseDF(1, 2), "e1");
}

TEST_F(DFDelete, AMiddleTextColumnLeavesTheHeapWithoutItsRange)
{
    std::vector<long> map;
    // The list repeats column 2 and names columns 7 and -1, which do not exist. The repeat counts
    // once and the others are ignored, so the call still succeeds. E's texts lie behind D's, so
    // their offsets must move down by D's range.
    ASSERT_EQ(Blocks::DFDeleteColumns(reader.get(), {3, 2, 2, 7, -1}, temp.string(), "u", map), 0);
    EXPECT_EQ(map, (std::vector<long>{0, 1, -1, -1, 2}));
    EXPECT_EQ(File("Del.cTile"), PickColumns(table, {0, 1, 4}).TileBytes());
    EXPECT_EQ(File("Del.cMint"), PickColumns(table, {0, 1, 4}).MintBytes());
}

TEST_F(DFDelete, EveryColumn)
{
    std::vector<long> map;
    ASSERT_EQ(Blocks::DFDeleteColumns(reader.get(), {0, 1, 2, 3, 4}, temp.string(), "all", map), 0);
    EXPECT_EQ(map, std::vector<long>(5, -1));
    // With no column left, the cell file and the heap still hold one byte each instead of being
    // empty. The undo copy keeps the full contents.
    EXPECT_EQ(File("Del.cTile").size(), 1u);
    EXPECT_EQ(File("Del.cMint").size(), 1u);
    EXPECT_EQ(reader->NbCols, 0u);
    EXPECT_EQ(Moved("all"), before);
}

TEST_F(DFDelete, EmptyInputDoesNothing)
{
    // The map is filled beforehand to show that result 2 leaves it alone. An empty column list, an
    // empty folder and an empty name each lead to that result.
    std::vector<long> map{9, 9};
    EXPECT_EQ(Blocks::DFDeleteColumns(reader.get(), {}, temp.string(), "x", map), 2);
    EXPECT_EQ(Blocks::DFDeleteColumns(reader.get(), {1}, "", "x", map), 2);
    EXPECT_EQ(Blocks::DFDeleteColumns(reader.get(), {1}, temp.string(), "", map), 2);
    EXPECT_EQ(map, (std::vector<long>{9, 9}));
    EXPECT_EQ(File("Del.cTile"), before[0]);
}

struct MoveFailure {
    const char* name;
    std::string blocker; // a folder in the way of this moved file
};

class DFDeleteMoveFailure : public DFDelete, public testing::WithParamInterface<MoveFailure> {};

TEST_P(DFDeleteMoveFailure, DeletesNothingAndPutsEveryFileBack)
{
    // The folder in the way has a folder inside it, so it can neither be overwritten by a file nor
    // removed as an empty directory.
    fs::create_directories(temp / "undo" / GetParam().blocker / "inside");
    std::vector<long> map;
    StdoutCapture out;
    EXPECT_EQ(Blocks::DFDeleteColumns(reader.get(), {1}, (temp / "undo").string(), "Del_u", map), 1);
    EXPECT_NE(out.Text().find("DFDeleteColumns failed to move file"), std::string::npos) << out.Text();
    // After a failure the map leaves each column in its place, so a caller that applies it changes
    // nothing.
    EXPECT_EQ(map, (std::vector<long>{0, 1, 2, 3, 4}));
    const std::vector<std::string> now = {File("Del.cTile"), File("Del.cSort"), File("temp/Del.cSort"),
                                          File("Del.cFilt"), File("Del.cMint")};
    EXPECT_EQ(now, before);
    EXPECT_EQ(reader->NbCols, 5u);
    EXPECT_EQ(reader->ParseDF(2, 3), "ddd"); // reopened on the files it had
}

// The blocked names are the first, third and fifth of the list Moved returns, so the failure is
// tried at both ends and in the middle of the set.
INSTANTIATE_TEST_SUITE_P(Moves, DFDeleteMoveFailure,
                         testing::Values(MoveFailure{"First", "Del_u.cTile"}, MoveFailure{"Third", "_Del_u.cSort"},
                                         MoveFailure{"Last", "Del_u.cMint"}),
                         [](const testing::TestParamInfo<MoveFailure>& info) { return std::string(info.param.name); });

TEST_F(DFDelete, AFolderThatDoesNotExistDeletesNothing)
{
    std::vector<long> map;
    // The undo folder must already exist, since the deletion does not create it. The result is 1,
    // a failure, and not the 2 given for an empty folder name.
    EXPECT_EQ(Blocks::DFDeleteColumns(reader.get(), {0}, (folder / "missing").string(), "x", map), 1);
    EXPECT_EQ(File("Del.cTile"), before[0]);
    EXPECT_EQ(reader->ParseDF(0, 0), "1");
}

} // namespace
