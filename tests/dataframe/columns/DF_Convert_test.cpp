// Column type changes: the per-cell rules of the workers, a column taken
// through INT, BIGINT, FLOAT, TEXT and back with the other columns' bytes and
// heap offsets unchanged, unparsable texts counted, the undo copy, the
// dispatcher's table, other text kinds kept in place, and interrupted or
// failed changes that leave the dataframe as it was.
#include "DF_EditFixture.h"

#include "data/values/ColumnTypes.h"
#include "dataframe/columns/DF_Convert.h"
#include "dataframe/columns/DF_ModifyData.h"
#include "dataframe/columns/DF_ModifyDataFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>

using namespace tarvo::test;
namespace fs = std::filesystem;

namespace {

// ---- Workers ----

template <class From, class To>
To ConvertOne(From v, const From& nullFrom, const To& nullTo, bool check)
{
    // The worker converts arrays, so one cell goes in as an array of one. The tests pass check as
    // true where the target kind cannot hold the whole range of the source (BIGINT to INT,
    // BIGFLOAT to FLOAT) and false where every value fits, at worst rounded.
    To out{};
    Blocks::ImplDFConvertColumnNumeric<From, To>(&v, &out, nullFrom, nullTo, 1, check);
    return out;
}

// A floating null is compared by its bits, because a NaN is unequal even to itself and EXPECT_EQ
// on the values would fail.
template <class T>
uint64_t Bits(T v)
{
    // Zeroed first: a 4-byte float fills half of it, and the rest must not hold leftovers when it
    // is compared with the null's bits.
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof(T));
    return b;
}

TEST(DFConvertNumericCells, RangesNullsAndRounding)
{
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN with other bits than the null's. The checks below need it to show that a null is
    // recognised by its exact pattern and not by isnan.
    const float otherNaN = std::bit_cast<float>(0x7FC00001u);
    // BIGINT -> INT: the top value itself is out.
    EXPECT_EQ((ConvertOne<int64_t, int32_t>(2147483647, _null_value_bigint, _null_value_int, true)), _null_value_int);
    // The largest INT a cell can receive. One more, 2147483647, gave the null just above, although
    // int32_t could hold it.
    EXPECT_EQ((ConvertOne<int64_t, int32_t>(2147483646, _null_value_bigint, _null_value_int, true)), 2147483646);
    EXPECT_EQ((ConvertOne<int64_t, int32_t>(-2147483647, _null_value_bigint, _null_value_int, true)), -2147483647);
    EXPECT_EQ((ConvertOne<int64_t, int32_t>(_null_value_bigint, _null_value_bigint, _null_value_int, true)),
              _null_value_int);
    // BIGFLOAT -> INT truncates toward zero.
    EXPECT_EQ((ConvertOne<double, int32_t>(-2.9, _null_value_bigfloat, _null_value_int, true)), -2);
    // The range is judged so that the fraction does not push the value out: 2147483646.9 is cut to
    // 2147483646 and fits, while 2147483647.0 is the first value refused.
    EXPECT_EQ((ConvertOne<double, int32_t>(2147483646.9, _null_value_bigfloat, _null_value_int, true)), 2147483646);
    EXPECT_EQ((ConvertOne<double, int32_t>(2147483647.0, _null_value_bigfloat, _null_value_int, true)),
              _null_value_int);
    EXPECT_EQ((ConvertOne<double, int32_t>(inf, _null_value_bigfloat, _null_value_int, true)), _null_value_int);
    // FLOAT -> INT / BIGINT.
    EXPECT_EQ((ConvertOne<float, int32_t>(3.0e9f, _null_value_float, _null_value_int, true)), _null_value_int);
    // 3.0e9f is exact as a float (11718750 * 256), so the same cell that is too large for INT
    // arrives in BIGINT without any rounding.
    EXPECT_EQ((ConvertOne<float, int64_t>(3.0e9f, _null_value_float, _null_value_bigint, true)), 3000000000);
    // An integer column has no way to store a NaN, so here even a NaN that is a value ends as the
    // null.
    EXPECT_EQ((ConvertOne<float, int32_t>(otherNaN, _null_value_float, _null_value_int, true)), _null_value_int);
    // A NaN that is not the null pattern is a value.
    EXPECT_TRUE(std::isnan(ConvertOne<float, double>(otherNaN, _null_value_float, _null_value_bigfloat, false)));
    // Widening must not turn this NaN into the BIGFLOAT null's pattern, or a cell with a value
    // would read as null from then on. The null itself, checked next, has to change from one
    // pattern to the other.
    EXPECT_NE(Bits(ConvertOne<float, double>(otherNaN, _null_value_float, _null_value_bigfloat, false)),
              _null_value_bigfloat_bits);
    EXPECT_EQ(Bits(ConvertOne<float, double>(_null_value_float, _null_value_float, _null_value_bigfloat, false)),
              _null_value_bigfloat_bits);
    // BIGFLOAT -> FLOAT.
    for (double out : {1e300, double(std::numeric_limits<float>::max()), std::nan("")})
        EXPECT_EQ(Bits(ConvertOne<double, float>(out, _null_value_bigfloat, _null_value_float, true)),
                  _null_value_float_bits)
            << out;
    // Losing digits does not make a cell null: 0.1 becomes the nearest float. The three values
    // above end as null, the largest finite float among them.
    EXPECT_EQ((ConvertOne<double, float>(0.1, _null_value_bigfloat, _null_value_float, true)), 0.1f);
    // Rounding to nearest.
    EXPECT_EQ((ConvertOne<int32_t, float>(16777217, _null_value_int, _null_value_float, false)), 16777216.0f);
    // 2^53 + 1 lies halfway between two doubles, and the tie goes to the even one, 2^53. The INT
    // case above does the same with 2^24 + 1 in a float.
    EXPECT_EQ((ConvertOne<int64_t, double>((int64_t(1) << 53) + 1, _null_value_bigint, _null_value_bigfloat, false)),
              9007199254740992.0);
    // Widening with nulls.
    EXPECT_EQ((ConvertOne<int32_t, int64_t>(_null_value_int, _null_value_int, _null_value_bigint, false)),
              _null_value_bigint);
    EXPECT_EQ((ConvertOne<int32_t, int64_t>(-5, _null_value_int, _null_value_bigint, false)), -5);
}

// Runs the to-text worker and cuts its buffer back into one string per row. On the way it checks
// that the texts lie one after another without gaps, each offset being the previous one plus the
// previous length.
template <class T>
std::vector<std::string> Texts(const std::vector<T>& values, const T& null, uint16_t& longest, uint64_t base = 0)
{
    std::vector<uint64_t> offsets(values.size());
    std::vector<uint16_t> lengths(values.size());
    AppCore::CharBuffer buffer = Blocks::ImplDFConvertColumnToText<T>(values.data(), offsets.data(), lengths.data(),
                                                                      null, values.size(), longest, base);
    // Offsets are heap positions counted from base, where the new texts will be placed, while the
    // buffer starts at its own 0. With base 7 the first text has offset 7 and is read at
    // buffer.data + 0.
    std::vector<std::string> out;
    uint64_t expected = base;
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(offsets[i], expected);
        out.emplace_back(buffer.data + (offsets[i] - base), lengths[i]);
        expected += lengths[i];
    }
    // The buffer holds the texts and nothing after them, so its size can be added to the heap's as
    // it is.
    EXPECT_EQ(buffer.size, expected - base);
    return out;
}

TEST(DFConvertTextCells, NumbersAsTheirShortestDecimalTexts)
{
    uint16_t longest = 0;
    // Plain or scientific, the shorter text wins: 100000 takes six characters and 1e+05 five,
    // while 120000 would need seven as 1.2e+05. At equal length the plain form stays, as 0.001
    // does against 1e-03. 0.1 + 0.2 is not exactly 0.3 and shows as 0.30, not as a long tail of
    // digits.
    EXPECT_EQ(Texts<double>({0.1, 0.1 + 0.2, 2.99, 2.999, -9.999, 120000, 100000, 0.001, 0.0001, 2.5e-10},
                            _null_value_bigfloat, longest, 7),
              (std::vector<std::string>{"0.1", "0.30", "2.99", "3.00", "-10.00", "120000", "1e+05", "0.001", "1e-04",
                                        "2.5e-10"}));
    // 0.1f widened to a double is 0.10000000149..., so a float has to be written with a float's
    // precision to come out as 0.1.
    EXPECT_EQ(Texts<float>({0.1f}, _null_value_float, longest), (std::vector<std::string>{"0.1"}));
    // A null is stored as a text of one zero byte, with length 1, which keeps it apart from an
    // empty text of length 0.
    EXPECT_EQ(Texts<int32_t>({1, _null_value_int, -3}, _null_value_int, longest),
              (std::vector<std::string>{"1", std::string(1, '\0'), "-3"}));
    EXPECT_EQ(longest, 4); // never below 4
    // Nineteen digits and the minus sign make 20 characters, the longest text a BIGINT cell can
    // need.
    Texts<int64_t>({-9223372036854775807, 5}, _null_value_bigint, longest);
    EXPECT_EQ(longest, 20);
}

TEST(DFConvertTextCells, WidthCutKeepsTheLeadingBytes)
{
    const std::string heap = "abcdefxy123456";
    std::vector<uint64_t> offsets{0, 6, 8, 8};
    std::vector<uint16_t> lengths{6, 2, 0, 6};
    // The same offset and length arrays are passed as the old and the new ones, so each row's old
    // place must be read before its new one is written. With width 3 and base 100, "abcdef"
    // becomes "abc" at 100, "xy" goes to 103, the empty text to 105, and "123456" becomes "123",
    // also at 105 because the empty text takes no room.
    AppCore::CharBuffer out = Blocks::ImplDFConvertColumnText(
        offsets.data(), lengths.data(), reinterpret_cast<const unsigned char*>(heap.data()), offsets.data(),
        lengths.data(), 4, 3, 100);
    EXPECT_EQ(std::string(out.data, out.size), "abcxy123");
    EXPECT_EQ(offsets, (std::vector<uint64_t>{100, 103, 105, 105}));
    EXPECT_EQ(lengths, (std::vector<uint16_t>{3, 2, 0, 3}));
}

// ---- Whole columns ----

FradTestTable ThreeColumns()
{
    FradTestTable table;
    // A's values survive the trip through every kind: 2147483 is below 2^24 and therefore exact as
    // a FLOAT. T has both an empty text and a null, which must stay distinct, and D has 1e10, too
    // large for an INT.
    table.Columns = {
        {"A", 2, {"1", "-2", std::nullopt, "2147483", "0", "77"}, ""},
        {"T", 6, {"alpha", "", "beta", std::nullopt, "gamma delta", "z"}, ""},
        {"D", 5, {"0.5", std::nullopt, "-1.25", "1e10", "3", "4"}, ""},
    };
    return table;
}

// The tests change a column through the reader, call Reconnect, and then look at the cells and
// bytes with the new layout. Expected files come from the test writer, which writes the changed
// table from scratch, so the conversion is never compared with its own output.
class DFConvert : public DFTableTest {
protected:
    DFConvert() : DFTableTest(ThreeColumns(), "Conv") {}

    // The bytes of column c of the current cell file, through the reader's layout.
    std::string ColumnBytes(uint64_t c) const
    {
        const auto [begin, end] = reader->GetFradRange(c);
        return File("Conv.cTile").substr(begin, end - begin);
    }
    // A null shows as "NULL" and an empty text as "", so the lists compared below tell the two
    // apart.
    std::vector<std::string> Shown(uint64_t c) const
    {
        std::vector<std::string> out;
        for (uint64_t r = 0; r < reader->NbRows; ++r)
            out.push_back(reader->ParseDF(r, c));
        return out;
    }
    // Reconnects as the data sheet does after a change.
    void Reconnect()
    {
        // The change has updated the kinds, sizes, names and formats held by the reader. They are
        // copied into the config first, because the files opened with the old ones would be read
        // with the wrong cell sizes.
        config.ColTypes.assign(reader->ColTypes.begin(), reader->ColTypes.end());
        config.ColSizes.assign(reader->ColSizes.begin(), reader->ColSizes.end());
        config.ColNames = reader->ColNames;
        config.ColFormat = reader->ColFormats;
        config.NbCols = reader->NbCols;
        reader = Open(config);
        // In a helper this ends the helper alone, not the test that called it.
        ASSERT_TRUE(reader->IsConnected());
    }
    FradTestTable WithColumn0(int32_t type, EditCells cells) const
    {
        FradTestTable t = table;
        t.Columns[0].Type = type;
        t.Columns[0].Cells = std::move(cells);
        return t;
    }
};

TEST_F(DFConvert, AColumnGoesThroughEveryKindAndTheOthersStayPut)
{
    const std::string text = ColumnBytes(1), number = ColumnBytes(2);
    const std::string heap = File("Conv.cMint");
    const EditCells values = table.Columns[0].Cells;

    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 0, TypeBigInt, 0));
    EXPECT_EQ(reader->ColSizes[0], 8);
    EXPECT_EQ(File("Conv.cTile"), WithColumn0(TypeBigInt, values).TileBytes());
    Reconnect();

    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 0, TypeFloat, 0));
    EXPECT_EQ(File("Conv.cTile"), WithColumn0(TypeFloat, values).TileBytes());
    EXPECT_EQ(File("Conv.cMint"), heap);
    Reconnect();

    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 0, TypeText, 999));
    EXPECT_EQ(reader->ColTypes[0], TypeText);
    EXPECT_EQ(reader->ColSizes[0], 7); // "2147483": the longest text, not the width asked for
    Reconnect();
    EXPECT_EQ(Shown(0), (std::vector<std::string>{"1", "-2", "NULL", "2147483", "0", "77"}));
    // A text column's cells are heap offsets and lengths, so equal bytes here mean that T's texts
    // were neither moved nor rewritten while A's were added.
    EXPECT_EQ(ColumnBytes(1), text); // the other text column keeps its offsets
    EXPECT_EQ(ColumnBytes(2), number);
    EXPECT_EQ(File("Conv.cMint").substr(0, heap.size()), heap); // new texts come after the old ones

    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 0, TypeInt, 0));
    Reconnect();
    // Back at INT, the cell file equals the one first written, and the heap has lost the texts A
    // had added to its end.
    EXPECT_EQ(File("Conv.cTile"), table.TileBytes());
    EXPECT_EQ(File("Conv.cMint"), heap);

    // Cutting T's width: the text after the cut moves down, and only T changes.
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 1, TypeText, 4));
    Reconnect();
    FradTestTable cut = table;
    // "alpha" loses 1 byte and "gamma delta" 7, so "beta" moves down by 1 and "z" by 8, and T's
    // offsets have to follow.
    cut.Columns[1].Cells = {"alph", "", "beta", std::nullopt, "gamm", "z"};
    cut.Columns[1].Size = 4;
    EXPECT_EQ(File("Conv.cTile"), cut.TileBytes());
    EXPECT_EQ(File("Conv.cMint"), cut.MintBytes());
    EXPECT_EQ(reader->ColSizes[1], 4);
    // No temp file is left, nor the replaced files.
    for (const auto& entry : fs::directory_iterator(temp))
        EXPECT_EQ(entry.path().filename(), "Conv.cSort");
}

TEST_F(DFConvert, DeletingAColumnRepacksTextsStoredOutOfColumnOrder)
{
    // Column 0 made TEXT stores its texts after column 1's; a deletion packs
    // the heap in column order, so column 1's texts move up, not down.
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 0, TypeText, 0));
    Reconnect();
    std::vector<long> map;
    ASSERT_EQ(Blocks::DFDeleteColumns(reader.get(), {2}, temp.string(), "undo", map), 0);
    Reconnect();
    EXPECT_EQ(Shown(0), (std::vector<std::string>{"1", "-2", "NULL", "2147483", "0", "77"}));
    EXPECT_EQ(Shown(1), (std::vector<std::string>{"alpha", "", "beta", "NULL", "gamma delta", "z"}));
    FradTestTable expected = PickColumns(table, {0, 1});
    // The width is given as 7 because the conversion set it to the longest text, "2147483". In
    // column order A's texts now come first and take 14 bytes with the null's one, so T's texts
    // move up by that much.
    expected.Columns[0] = {"A", 6, {"1", "-2", std::nullopt, "2147483", "0", "77"}, "", 7};
    EXPECT_EQ(File("Conv.cTile"), expected.TileBytes());
    EXPECT_EQ(File("Conv.cMint"), expected.MintBytes());
}

// Every regular file below the folder with its size.
std::map<std::string, uintmax_t> FileSizes(const fs::path& folder)
{
    // Keyed by path relative to the folder, so comparing two of these maps finds a file added,
    // removed or resized, in subfolders too.
    std::map<std::string, uintmax_t> sizes;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            sizes[entry.path().lexically_relative(folder).generic_string()] = entry.file_size();
    return sizes;
}

TEST_F(DFConvert, AChangeDoneLeavesTheFolderAsBeforePlusTheNewColumn)
{
    // Each change replaces the cell file, and the heap where texts change:
    // the folder then holds the same files, the replaced ones at their new
    // sizes, and nothing else (no copy of the old ones in the temp folder).
    struct Case {
        const char* name;
        int column, type, width;
        bool heapReplaced;
    };
    const Case cases[] = {
        {"a text width cut", 1, TypeText, 3, true},
        {"numbers made texts", 0, TypeText, 0, true},
        {"texts made numbers", 1, TypeInt, 0, true},
        {"a number kind widened", 0, TypeBigInt, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old reader is let go before the table is written again, so that no reader is
        // connected to the files while they are replaced.
        reader.reset();
        config = Write(table, name);
        reader = Open(config);
        ASSERT_TRUE(reader->IsConnected());
        const std::map<std::string, uintmax_t> before = FileSizes(folder);
        Blocks::DFConvertReport report;
        ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), c.column, c.type, c.width, &report));
        EXPECT_EQ(report.ReplacedHeap, c.heapReplaced);
        std::map<std::string, uintmax_t> expected = before;
        // These two sizes are taken from the changed files themselves, so the comparison is about
        // which files exist and whether any other one changed size. The contents are checked by
        // the other tests.
        expected["Conv.cTile"] = fs::file_size(folder / "Conv.cTile");
        expected["Conv.cMint"] = fs::file_size(folder / "Conv.cMint");
        EXPECT_EQ(FileSizes(folder), expected);
        // A change between number kinds has no texts to move, so the heap must keep its size.
        if (!c.heapReplaced)
            EXPECT_EQ(expected["Conv.cMint"], before.at("Conv.cMint"));
    }
}

TEST_F(DFConvert, TextsThatAreNotNumbersAreCountedAndReported)
{
    Blocks::DFConvertReport report;
    StdoutCapture out;
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 1, TypeInt, 0, &report));
    // "alpha", "beta", "gamma delta", "z"; the empty text and the null are no loss.
    EXPECT_EQ(report.Unparsed, 4u);
    EXPECT_NE(out.Text().find("4 cells of column T held no number"), std::string::npos) << out.Text();
    EXPECT_EQ(reader->ColTypes[1], TypeInt);
    EXPECT_EQ(File("Conv.cMint"), std::string(1, '\0')); // no text column left
}

TEST_F(DFConvert, SameResultInOnePieceOrInParts)
{
    // Six rows over the fixture's parts and over one piece.
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 2, TypeText, 0));
    // D's texts were just added behind T's in the heap, so cutting T has to move them and rewrite
    // D's offsets as well. Both changes use the same reader, with no reconnect between them.
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 1, TypeText, 3));
    const std::string partsTile = File("Conv.cTile"), partsHeap = File("Conv.cMint");
    table.Write(folder, "Conv");
    // Reconnect was not called, so config still describes the table as first written and fits the
    // files just put back.
    reader = Open(config);
    ch_ThreadPool* parts = TPOOL;
    ch_ThreadPool single(1);
    SetTPOOL(&single);
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 2, TypeText, 0));
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 1, TypeText, 3));
    SetTPOOL(parts);
    EXPECT_EQ(File("Conv.cTile"), partsTile);
    EXPECT_EQ(File("Conv.cMint"), partsHeap);
}

// Where the files are kept, result tells the two outcomes apart: true is a column relabelled
// without touching its cells, false is a refused change, after which type is still from.
struct DispatchCase {
    const char* name;
    int32_t from;
    int32_t to;
    int width;
    bool result;
    int32_t type;     // the column's type afterwards
    bool filesKept;   // relabelled or refused: no file touched
};

class DFConvertDispatch : public DFEditTest, public testing::WithParamInterface<DispatchCase> {};

TEST_P(DFConvertDispatch, PicksTheChangeForThePairOfKinds)
{
    const DispatchCase& c = GetParam();
    FradTestTable table;
    const bool text = ColumnBaseTypeOf(c.from) == BaseText;
    // "ab" is no number, so a text made INT also meets a cell it cannot parse. The declared width
    // of 10 is the one the same-width cases ask for.
    table.Columns = {{"X", c.from, text ? EditCells{"12", "ab"} : EditCells{"12", "3"}, "", text ? 10 : 0},
                     {"Y", 2, {"1", "2"}, ""}};
    Blocks::DataSConfig config = Write(table, "Dis");
    auto reader = Open(config);
    const std::string tile = File("Dis.cTile");
    EXPECT_EQ(Blocks::DFModifyColumnType(reader.get(), 0, c.to, c.width), c.result);
    EXPECT_EQ(reader->ColTypes[0], c.type);
    if (c.filesKept)
        EXPECT_EQ(File("Dis.cTile"), tile);
    else
        EXPECT_NE(File("Dis.cTile"), tile);
}

// What decides is how the cells are stored. BIGINT to 20 is a relabelling, but 20 to BIGFLOAT has
// to rewrite the cells, whereas 8 to BIGFLOAT does not. A width of 0 cuts nothing, as UrlToNote
// shows; a width of 1 cuts "12" and "ab" to "1" and "a".
INSTANTIATE_TEST_SUITE_P(
    Pairs, DFConvertDispatch,
    testing::Values(DispatchCase{"IntToInt", 2, 2, 0, false, 2, true},
                    DispatchCase{"TextSameWidth", 6, 6, 10, false, 6, true},
                    DispatchCase{"BigIntToDatetime", 3, 20, 0, true, 20, true},
                    DispatchCase{"DatetimeToBigFloat", 20, 5, 0, true, 5, false},
                    DispatchCase{"LongitudeToBigFloat", 8, 5, 0, true, 5, true},
                    DispatchCase{"IntToImage", 2, 7, 0, false, 2, true},
                    DispatchCase{"IntToDrop", 2, 0, 0, false, 2, true},
                    DispatchCase{"TextToNull", 6, 1, 0, false, 6, true},
                    DispatchCase{"FloatToText", 4, 6, 1, true, 6, false},
                    DispatchCase{"TextToInt", 6, 2, 0, true, 2, false},
                    // Another text kind made TEXT really becomes TEXT.
                    DispatchCase{"UrlToTextSameWidth", 12, 6, 10, true, 6, true},
                    DispatchCase{"ImageToTextCut", 7, 6, 1, true, 6, false},
                    DispatchCase{"UrlToNote", 12, 19, 0, true, 19, true}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

TEST_F(DFEditTest, OtherTextKindsKeepTheirTextsWhenAMiddleColumnBecomesANumber)
{
    FradTestTable table;
    table.Columns = {
        {"Link", 12, {"http://a", "http://bb"}, ""},
        {"Num", 6, {"10", "x"}, ""},
        {"Note", 19, {"n1", std::nullopt}, ""},
        {"Img", 7, {"i.png", ""}, ""},
    };
    Blocks::DataSConfig config = Write(table, "Kinds");
    auto reader = Open(config);
    const uint64_t heapBefore = File("Kinds.cMint").size(), tileBefore = File("Kinds.cTile").size();
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 1, TypeBigFloat, 0));
    // The heap loses Num's own texts, "10" and "x", which are 3 bytes.
    EXPECT_EQ(File("Kinds.cMint").size(), heapBefore - 3);
    // A text cell takes 10 bytes, an 8-byte offset and a 2-byte length, and a BIGFLOAT cell 8, so
    // each of the two rows gives up 2.
    EXPECT_EQ(File("Kinds.cTile").size(), tileBefore - 2 * 2);
    FradTestTable expected = table;
    expected.Columns[1] = {"Num", 5, {"10", std::nullopt}, ""};
    // Link's offsets stay as they were, while those of Note and Img, whose texts came after Num's,
    // must be 3 lower.
    EXPECT_EQ(File("Kinds.cTile"), expected.TileBytes());
    EXPECT_EQ(File("Kinds.cMint"), expected.MintBytes());
}

TEST_F(DFEditTest, ADataframeWithoutRowsChangesOnlyItsTypes)
{
    FradTestTable table;
    table.Columns = {{"A", 2, {}, ""}, {"B", 6, {}, ""}};
    Blocks::DataSConfig config = Write(table, "Empty");
    WriteFile(folder / "Empty.cTile", std::string(1, '\0')); // as every writer keeps one byte
    auto reader = Open(config);
    ASSERT_TRUE(reader->IsConnected());
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 0, TypeText, 0));
    EXPECT_EQ(reader->ColTypes[0], TypeText);
    // With no text to measure, the width is the smallest the to-text worker reports, 4.
    EXPECT_EQ(reader->ColSizes[0], 4);
    ASSERT_TRUE(Blocks::DFModifyColumnType(reader.get(), 1, TypeFloat, 0));
    EXPECT_EQ(reader->ColSizes[1], 4);
}

// ---- Interrupted and failed changes ----

const char* g_interruptAt = nullptr;

// Called by the conversion with the name of each stage it reaches. It throws at the chosen one and
// lets the others pass, so an interruption at "swap" comes after the earlier stages have done
// their work.
void InterruptAt(const char* stage)
{
    if (g_interruptAt && std::strcmp(stage, g_interruptAt) == 0)
        throw std::runtime_error("interrupted at " + std::string(stage));
}

// The stage has to be spelt as the conversion names it. With another spelling the hook would never
// throw, the change would succeed and the test would fail.
struct InterruptCase {
    const char* name;
    const char* stage;
    int column;
    int32_t type;
    int width;
};

class DFConvertInterrupted : public DFConvert, public testing::WithParamInterface<InterruptCase> {
protected:
    void TearDown() override
    {
        // The hook belongs to the process, not to this test, so it is removed here, which also
        // happens after a failed assertion. Otherwise it would still be in place for the tests
        // that follow.
        Blocks::DFFiles::SetStageHook(nullptr);
        g_interruptAt = nullptr;
        DFConvert::TearDown();
    }
};

TEST_P(DFConvertInterrupted, LeavesTheOriginalFiles)
{
    const InterruptCase& c = GetParam();
    const std::string tile = File("Conv.cTile"), heap = File("Conv.cMint");
    const std::vector<int32_t> types = reader->ColTypes, sizes = reader->ColSizes;
    g_interruptAt = c.stage;
    Blocks::DFFiles::SetStageHook(InterruptAt);
    StdoutCapture out;
    EXPECT_FALSE(Blocks::DFModifyColumnType(reader.get(), c.column, c.type, c.width));
    // The exception does not reach the caller: the change returns false and prints the exception's
    // text, in which the stage's name shows that it stopped where it was told to.
    EXPECT_NE(out.Text().find(std::string("stopped: interrupted at ") + c.stage), std::string::npos) << out.Text();
    EXPECT_EQ(File("Conv.cTile"), tile);
    EXPECT_EQ(File("Conv.cMint"), heap);
    // The reader's kinds and sizes must not run ahead of the files. Had they been set before the
    // failure, the old cells would be read with the new layout.
    EXPECT_EQ(reader->ColTypes, types);
    EXPECT_EQ(reader->ColSizes, sizes);
    EXPECT_EQ(reader->ParseDF(4, 1), "gamma delta"); // still open and readable
    for (const auto& entry : fs::directory_iterator(temp))
        EXPECT_EQ(entry.path().filename(), "Conv.cSort"); // nothing written aside is left
}

// The cases cover the four ways a column is rewritten: number to number, text to number, number to
// text, and a text width cut. Each is stopped once while its parts are worked on and once at a
// later stage.
INSTANTIATE_TEST_SUITE_P(
    Stages, DFConvertInterrupted,
    testing::Values(InterruptCase{"NumericInAPart", "part", 0, TypeBigInt, 0},
                    InterruptCase{"NumericBeforeTheSwap", "swap", 2, TypeInt, 0},
                    InterruptCase{"ToNumberInAPart", "part", 1, TypeFloat, 0},
                    InterruptCase{"ToNumberBeforeTheSwap", "swap", 1, TypeBigInt, 0},
                    InterruptCase{"ToTextInAPart", "part", 2, TypeText, 0},
                    InterruptCase{"ToTextFilled", "filled", 0, TypeText, 0},
                    InterruptCase{"WidthInAPart", "part", 1, TypeText, 2},
                    InterruptCase{"WidthBeforeTheSwap", "swap", 1, TypeText, 2}),
    [](const testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.name); });

TEST_F(DFConvert, NoTempFileChangesNothingAndSaysSo)
{
    const std::string tile = File("Conv.cTile");
    // A plain file takes the folder's place, so nothing can be created below that path. Unlike a
    // folder without write permission, this also stops a test run as root.
    fs::remove_all(temp);
    WriteFile(temp, "a file where the temp folder should be");
    StdoutCapture out;
    EXPECT_FALSE(Blocks::DFModifyColumnType(reader.get(), 0, TypeBigInt, 0));
    EXPECT_NE(out.Text().find("DFConvertColumnNumeric failed to open file: "), std::string::npos) << out.Text();
    EXPECT_EQ(File("Conv.cTile"), tile);
    EXPECT_EQ(reader->ColTypes[0], TypeInt);
}

} // namespace
