// In-memory table: storage modes, addressing, validation, cell conversions
// and number texts.
#include "MiniFradFixtures.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

using namespace mf_test;
namespace fs = std::filesystem;

namespace {
// Goes through memcpy because cells aren't aligned: with 3 rows the doubles of the mixed table
// start at byte 42, where reading through a double pointer would be undefined.
template <class T> T Read(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <class T> void Write(char* p, T v) { std::memcpy(p, &v, sizeof(T)); }
} // namespace

TEST(MiniFrad, ConstructedEmpty)
{
    MiniFrad t;
    EXPECT_EQ(t.StorageMode, StorageNone);
    EXPECT_FALSE(t.Initialised);
    EXPECT_FALSE(t.ReadOnly);
    EXPECT_EQ(t.cTile, nullptr);
    EXPECT_EQ(t.cMint, nullptr);
    EXPECT_FALSE(t.cTileFile.IsMapped());
    // A table that was never started has no storage to grow, so resizing is refused rather than
    // creating some.
    EXPECT_FALSE(t.ResizeCTile(10));
    // The two parts of a text cell: 8 bytes of offset into the heap, then 2 bytes of length, which
    // limits a text to 65535 bytes.
    EXPECT_EQ(t.TextStride[0], 8);
    EXPECT_EQ(t.TextStride[1], 2);
}

TEST(MiniFrad, MixedTableStridesAndOffsets)
{
    MiniFrad t = MixedTable();
    EXPECT_EQ(t.ColStride, (std::vector<int32_t>{4, 10, 8, 10}));
    EXPECT_EQ(t.ColOffsets, (std::vector<int32_t>{0, 4, 14, 22}));
    EXPECT_EQ(t.RowStride, 32);
    EXPECT_EQ(t.cTileSize, 3u * 32);
    // Cell addresses follow the column-after-column layout.
    EXPECT_EQ(t.GetCTilePtr(2, 0), t.cTile + 8);
    // A column starts at the row count times its offset in ColOffsets, and a text column holds all
    // its offsets before all its lengths. Column 1 starts at 12; row 1's offset is at 12 + 8, and
    // its length at 12 + 24 + 2.
    EXPECT_EQ(t.GetCTilePtr(1, 1, 0), t.cTile + 3 * 4 + 8);
    EXPECT_EQ(t.GetCTilePtr(1, 1, 1), t.cTile + 3 * 4 + 3 * 8 + 2);
    EXPECT_EQ(t.GetCTilePtr(2, 2, 1), t.cTile + 3 * 14 + 16); // part ignored for a number column
    // Row and column are both checked, and a cell outside the table gives a null pointer, which a
    // caller must test before writing.
    EXPECT_EQ(t.GetCTilePtr(3, 0), nullptr);
    EXPECT_EQ(t.GetCTilePtr(0, 4), nullptr);
    EXPECT_EQ(t.GetCTilePtr(-1, 0), nullptr);
    EXPECT_TRUE(LayoutHolds(t));
    EXPECT_EQ(Texts(t), (Rows{{"1", "alpha", "0.5", "n1"}, {"2", "", "1.25", "note two"}, {"3", "gamma", "-3", "NULL"}}));
}

TEST(MiniFrad, NullAndEmptyTexts)
{
    MiniFrad t = MixedTable();
    uint16_t len = 0;
    // A null text is stored as one zero byte of length 1, which sets it apart from an empty text
    // of length 0. The row comes first here and in GetCTilePtr, while ValueIsNull below takes the
    // column first.
    const char* text = t.GetCMintPtr(2, 3, len);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(text[0], 0);
    EXPECT_TRUE(t.ValueIsNull(3, 2));
    EXPECT_FALSE(t.ValueIsNull(1, 1)); // empty text is a value
    EXPECT_EQ(Cell(t, 1, 1), "");
    EXPECT_EQ(t.GetCMintPtr(0, 0, len), nullptr); // not a text column
}

TEST(MiniFrad, NewInMemoryAndInFiles)
{
    MiniFrad t;
    // A folder that doesn't exist is no failure: the table lives in memory, and the folder's name
    // is kept as given.
    EXPECT_TRUE(t.New("t", (tarvo::test::HomeDir() / "missing").string()));
    EXPECT_EQ(t.StorageMode, StorageMemory);
    EXPECT_EQ(t.Folder, (tarvo::test::HomeDir() / "missing").string());
    EXPECT_TRUE(t.Initialised);

    const fs::path dir = tarvo::test::ScratchDir("new");
    MiniFrad f;
    ASSERT_TRUE(f.New("frame", dir.string()));
    EXPECT_EQ(f.StorageMode, StorageFiles);
    // A file of zero bytes can't be mapped, so a new table's files hold one byte each although it
    // has no cells or texts.
    EXPECT_EQ(f.cTileSize, 1u);
    EXPECT_EQ(f.cMintSize, 1u);
    EXPECT_EQ(fs::file_size(dir / "frame.cTile"), 1u);
    EXPECT_EQ(fs::file_size(dir / "frame.cMint"), 1u);
}

TEST(MiniFrad, NewClearsAStartedTable)
{
    MiniFrad t = MixedTable();
    // No Clear is needed before reuse: New drops the old columns, rows and storage itself.
    t.New("again");
    EXPECT_EQ(t.NbCols, 0);
    EXPECT_EQ(t.NbRows, 0);
    EXPECT_EQ(t.Name, "again");
    EXPECT_EQ(t.StorageMode, StorageMemory);
    EXPECT_TRUE(t.ColNames.empty());
}

TEST(MiniFrad, NewRefusesAFolderWhereFilesCannotBeMade)
{
    const fs::path dir = tarvo::test::ScratchDir("blocked");
    // The folder exists, so this is not the fall-back to memory seen above: files were to be made
    // and could not be, and the table stays unstarted.
    fs::create_directory(dir / "x.cTile"); // a folder where the file should go
    MiniFrad t;
    EXPECT_FALSE(t.New("x", dir.string()));
    EXPECT_FALSE(t.Initialised);
    EXPECT_EQ(t.StorageMode, StorageNone);
}

TEST(MiniFrad, FileTableWritesThroughToItsFiles)
{
    const fs::path dir = tarvo::test::ScratchDir("files");
    {
        MiniFrad t;
        ASSERT_TRUE(t.New("f", dir.string()));
        // A row takes 4 + 10 bytes, so Set makes room for 28 bytes of cells; the heap is still to
        // be sized by the next line.
        t.Set(2, {"n", "s"}, {TypeInt, TypeText}, {0, 10});
        ASSERT_TRUE(t.ResizeCMint(3));
        std::memcpy(t.cMint, "abc", 3);
        Write<int32_t>(t.GetCTilePtr(0, 0), 11);
        Write<int32_t>(t.GetCTilePtr(1, 0), 22);
        // Offsets 0 and 1 with lengths 1 and 2 split the heap into "a" and "bc", in row order and
        // without a gap.
        Write<uint64_t>(t.GetCTilePtr(0, 1, 0), 0);
        Write<uint64_t>(t.GetCTilePtr(1, 1, 0), 1);
        Write<uint16_t>(t.GetCTilePtr(0, 1, 1), 1);
        Write<uint16_t>(t.GetCTilePtr(1, 1, 1), 2);
        EXPECT_TRUE(LayoutHolds(t));
    }
    // Looked at after the table is gone, so the bytes must have reached the disk, and each file
    // has its exact size.
    EXPECT_EQ(fs::file_size(dir / "f.cTile"), 2u * 14);
    EXPECT_EQ(tarvo::test::ReadFile(dir / "f.cMint"), "abc");
}

TEST(MiniFrad, ValidateShallowAndDeep)
{
    MiniFrad t = MixedTable();
    EXPECT_TRUE(t.Validate(false));
    EXPECT_TRUE(t.Validate(true));

    // The last field is the result expected of the shallow check; the deep check must refuse each
    // of these cases.
    struct Case { const char* what; void (*breakIt)(MiniFrad&); bool shallow; };
    // The shallow check works on counts and sizes and doesn't look into cells or at type ids. The
    // overflowing offset is 2^64 - 1 for a text of 2 bytes: their sum wraps to 1, which would pass
    // as inside the heap if nothing but the end were compared.
    const Case cases[] = {
        {"cell area too small", [](MiniFrad& m) { m.cTileSize -= 1; }, false},
        {"missing column name", [](MiniFrad& m) { m.ColNames.pop_back(); }, false},
        {"text past the heap", [](MiniFrad& m) { Write<uint64_t>(m.GetCTilePtr(1, 1, 0), m.cMintSize); Write<uint16_t>(m.GetCTilePtr(1, 1, 1), 1); }, true},
        {"offset overflows", [](MiniFrad& m) { Write<uint64_t>(m.GetCTilePtr(0, 3, 0), ~0ull); }, true},
        {"unknown type id", [](MiniFrad& m) { m.ColTypes[0] = 99; }, true},
        {"row count times stride overflows", [](MiniFrad& m) { m.NbRows = INT64_MAX / 2; }, false},
        {"negative rows", [](MiniFrad& m) { m.NbRows = -1; }, false},
    };
    for (const Case& c : cases) {
        MiniFrad m = MixedTable();
        c.breakIt(m);
        EXPECT_EQ(m.Validate(false), c.shallow) << c.what;
        EXPECT_FALSE(m.Validate(true)) << c.what;
    }
    MiniFrad empty = MixedTable();
    // Leaves 96 bytes of cells behind for a table that now needs none.
    empty.NbRows = 0;
    EXPECT_TRUE(empty.Validate(true)); // no rows: sizes are not looked at
}

// A table large enough for the deep check to take its rows in pieces on
// threads (pieces of 2^14 rows here, of four blocks each; threads from two
// pieces on), of two text columns whose pieces are checked side by side: a
// text out of place is found wherever it lies, in either column, at the
// first row after a piece's or a block's start as well as inside one and at
// the very end. Tables of the default pieces are checked by the deep check's
// benchmark.
TEST(MiniFrad, DeepCheckFindsATextOutOfPlaceInAnyPieceOfALargeTable)
{
    // Lowers the piece size for the length of this test, so that a table of moderate size is
    // already split.
    const MiniFrad::ScopedDeepCheckPieceRows pieceRows(int64_t(1) << 14);
    const int64_t kPiece = MiniFrad::DeepCheckPieceRows();
    // Two pieces of 16384 rows, the fewest that bring threads in.
    const int64_t kRows = 2 * kPiece;
    MiniFrad t;
    t.New("large");
    t.Set(kRows, {"name", "note"}, {TypeText, TypeText}, {2, 2});
    // The texts need 1.5 bytes a row on average, 98304 for both columns, so 32768 of the 131072
    // bytes stay free behind the last one. The cases with too long a text depend on that room.
    ASSERT_TRUE(t.ResizeCMint(static_cast<uint64_t>(kRows) * 4));
    std::memset(t.cMint, 'x', t.cMintSize);
    // Texts of one and two bytes by turns, so every row's offset is its own;
    // the second column's texts after all of the first's.
    uint64_t at = 0;
    for (int col = 0; col < 2; ++col) {
        for (int64_t r = 0; r < kRows; ++r) {
            const uint16_t length = static_cast<uint16_t>(1 + r % 2);
            Write<uint64_t>(t.GetCTilePtr(r, col, 0), at);
            Write<uint16_t>(t.GetCTilePtr(r, col, 1), length);
            at += length;
        }
    }
    // Without this, the refusals below could come from a badly built table.
    ASSERT_TRUE(t.Validate(true));

    // What is written into the row: its offset one byte inside the text
    // before, its offset at the heap's end, an offset that wraps around when
    // the length is added, or the longest length there is.
    enum Fault { Overlap, PastHeap, Wraps, LongText };
    struct Case {
        const char* what;
        int col;
        int64_t row;
        Fault fault;
    };
    // Block starts are multiples of 4096 here and the second piece starts at 16384, so these rows
    // lie on or next to the edges where one stretch of checking hands over to the next.
    const Case cases[] = {
        {"overlap at the second row", 0, 1, Overlap},
        {"overlap inside a piece", 0, 12345, Overlap},
        {"overlap at the first row of a block of rows", 0, 4096, Overlap},
        {"overlap at the last row of a block of rows", 1, 8191, Overlap},
        {"overlap at the last row", 0, kRows - 1, Overlap},
        {"overlap in the second column's first row after the first", 1, 1, Overlap},
        {"overlap inside the second column's second piece", 1, kPiece + 4321, Overlap},
        {"past the heap at the second piece's first row", 0, kPiece, PastHeap},
        {"past the heap at the last row", 0, kRows - 1, PastHeap},
        {"past the heap at the second column's last row", 1, kRows - 1, PastHeap},
        // Each piece's first row is checked against the row before it,
        // the rest against their own predecessors.
        {"overlap at the first row of the second piece", 0, kPiece, Overlap},
        {"overlap at the row after a piece's first", 0, kPiece + 1, Overlap},
        {"overlap at the second column's second piece's first row", 1, kPiece, Overlap},
        {"wrapping offset at the first row of a piece", 1, kPiece, Wraps},
        {"wrapping offset inside a piece", 0, kPiece + 7777, Wraps},
        {"too long a text at a piece's last row, over the next one", 0, kPiece - 1, LongText},
        {"too long a text at a piece's first row, over the next one", 0, kPiece, LongText},
        {"too long a text at the first column's end, over the second's", 0, kRows - 1, LongText},
    };
    for (const Case& c : cases) {
        char* offset = t.GetCTilePtr(c.row, c.col, 0);
        char* length = t.GetCTilePtr(c.row, c.col, 1);
        // Building the table takes long, so one table serves all the cases, and each fault is
        // undone before the next is tried.
        const uint64_t kept = Read<uint64_t>(offset);
        const uint16_t keptLength = Read<uint16_t>(length);
        switch (c.fault) {
        // Offsets still don't fall after this: row 1 goes from 1 to 0, the same as row 0.
        // Comparing offsets alone would miss it; the length of the text before has to be added.
        case Overlap: Write<uint64_t>(offset, kept - 1); break;
        // Each text here has at least one byte, so one that starts at the heap's end always
        // reaches past it.
        case PastHeap: Write<uint64_t>(offset, t.cMintSize); break;
        // Row 16384 has a text of one byte, and 2^64 - 1 plus 1 wraps to 0, an end that looks
        // perfectly in range.
        case Wraps: Write<uint64_t>(offset, ~uint64_t(0)); break;
        // Still inside the heap: the first column's last text starts at 49150, and 65535 more
        // bytes end at 114685 of 131072. Just the overlap with what follows can give it away.
        case LongText: Write<uint16_t>(length, 0xFFFF); break;
        }
        EXPECT_FALSE(t.Validate(true)) << c.what;
        Write<uint64_t>(offset, kept);
        Write<uint16_t>(length, keptLength);
    }
    EXPECT_TRUE(t.Validate(true)) << "every text put back";
    // The second column's span starting inside the first's.
    char* first = t.GetCTilePtr(0, 1, 0);
    const uint64_t kept = Read<uint64_t>(first);
    // Moves the second column's start from 49152 to 49151, the last byte of the first column's
    // last text. Within each column the order still holds, so this is found by comparing the spans
    // of the two columns.
    Write<uint64_t>(first, kept - 1);
    EXPECT_FALSE(t.Validate(true)) << "the two columns' spans overlap";
    Write<uint64_t>(first, kept);
}

TEST(MiniFrad, RangesAndSizes)
{
    MiniFrad t = MixedTable();
    const auto name = t.GetCMintRange(1);
    const auto note = t.GetCMintRange(3);
    // The spans come to 10 and 11 bytes, the null note counting as one, and together they are the
    // whole heap of 21.
    EXPECT_EQ(name.second - name.first, 10u); // alpha, "", gamma
    EXPECT_EQ(note.second - note.first, 2u + 8 + 1);
    // Row bounds may come in either order, and the next line shows them clamped to the table, with
    // both ends part of the range.
    EXPECT_EQ(t.GetCMintRange(1, 2, 1), t.GetCMintRange(1, 1, 2));
    EXPECT_EQ(t.GetCMintRange(1, -4, 99), name);
    // A number column has no texts, so its range is empty and not an error.
    EXPECT_EQ(t.GetCMintRange(0), (std::pair<uint64_t, uint64_t>{0, 0}));
    EXPECT_EQ(t.GetSize(0, t.NbRows - 1), (std::pair<uint64_t, uint64_t>{t.cTileSize, t.cMintSize}));
    EXPECT_EQ(t.GetSize(0, 99), t.GetSize(0, 2));
    // One row of 32 cell bytes, with an empty name and the 8 bytes of "note two".
    EXPECT_EQ(t.GetSize(1, 1), (std::pair<uint64_t, uint64_t>{32, 8}));
}

TEST(MiniFrad, ReadOnlyRefusesResizing)
{
    MiniFrad t = MixedTable();
    t.ReadOnly = true;
    // Kept to show that a refused resize doesn't move the cell area either, so pointers into it
    // stay good.
    const char* tile = t.cTile;
    EXPECT_FALSE(t.ResizeCTile(5));
    EXPECT_FALSE(t.ResizeCMint(5));
    EXPECT_FALSE(t.DeleteAllRows());
    EXPECT_FALSE(t.ModifyValue(0, 0, "9"));
    EXPECT_EQ(t.cTile, tile);
    EXPECT_EQ(t.cTileSize, 96u);
}

TEST(MiniFrad, MovingTakesTheStorage)
{
    MiniFrad t = MixedTable();
    const char* tile = t.cTile;
    MiniFrad u(std::move(t));
    // The same address as before: a move hands the storage over without copying cells, so pointers
    // taken earlier now belong to the new owner.
    EXPECT_EQ(u.cTile, tile);
    // The source is left as if newly constructed, which is what keeps two tables from releasing
    // the same storage.
    EXPECT_EQ(t.StorageMode, StorageNone);
    EXPECT_EQ(t.cTile, nullptr);
    EXPECT_EQ(Cell(u, 1, 0), "alpha");
    MiniFrad w;
    w = std::move(u);
    EXPECT_EQ(Cell(w, 3, 1), "note two");
}

TEST(MiniFrad, DeleteAllRowsKeepsColumns)
{
    MiniFrad t = MixedTable();
    // Both areas shrink to nothing, while the columns stay ready for new rows.
    EXPECT_TRUE(t.DeleteAllRows());
    EXPECT_EQ(t.NbRows, 0);
    EXPECT_EQ(t.NbCols, 4);
    EXPECT_EQ(t.cTileSize, 0u);
    EXPECT_EQ(t.cMintSize, 0u);
}

// ---------------------------------------------------------------- conversions

TEST(MiniFradConvert, IntegersFromText)
{
    // The two results expected of one text. The smallest value of each type stands for null, so a
    // text that isn't wholly a number, or doesn't fit, gives that.
    struct Case { const char* text; int32_t i; int64_t l; };
    const Case cases[] = {
        {"42", 42, 42}, {"-7", -7, -7}, {"007", 7, 7}, {"+7", INT32_MIN, INT64_MIN}, {" 7", INT32_MIN, INT64_MIN},
        {"7 ", INT32_MIN, INT64_MIN}, {"7.0", INT32_MIN, INT64_MIN}, {"1e3", INT32_MIN, INT64_MIN},
        {"-", INT32_MIN, INT64_MIN}, {"", INT32_MIN, INT64_MIN}, {"1,000", INT32_MIN, INT64_MIN},
        {"2147483648", INT32_MIN, 2147483648LL}, {"-2147483648", INT32_MIN, -2147483648LL},
        {"9223372036854775807", INT32_MIN, INT64_MAX}, {"9223372036854775808", INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a conversion that wrote nothing would be
        // noticed.
        int32_t i = 1;
        int64_t l = 1;
        // The last argument is what the target receives when the text is refused, so the caller
        // decides what null looks like. The same text can fit one width and not the other:
        // 2147483648 is null here and a number in the next call.
        MiniFrad::ConvertCharsToINT(&i, c.text, std::strlen(c.text), _null_value_int);
        MiniFrad::ConvertCharsToINT(&l, c.text, std::strlen(c.text), _null_value_bigint);
        EXPECT_EQ(i, c.i) << c.text;
        EXPECT_EQ(l, c.l) << c.text;
    }
    // Exactly length bytes are read: the digits behind are not part of it.
    int32_t i = 0;
    // Cell texts lie back to back in the heap without a terminator, so the length has to be
    // obeyed.
    MiniFrad::ConvertCharsToINT(&i, "12345", 2, _null_value_int);
    EXPECT_EQ(i, 12);
}

TEST(MiniFradConvert, FloatsFromText)
{
    struct Case { const char* text; double value; bool null; };
    const Case cases[] = {
        {"3.5", 3.5, false}, {".5", 0.5, false}, {"5.", 5.0, false}, {"-2e-3", -0.002, false},
        {"1E+2", 100.0, false}, {"1,5", 0, true}, {"3.5x", 0, true}, {"", 0, true}, {"+1", 0, true},
        {" 1", 0, true},
    };
    for (const Case& c : cases) {
        double d = 0;
        float f = 0;
        MiniFrad::ConvertCharsToFLT(&d, c.text, std::strlen(c.text), _null_value_bigfloat);
        MiniFrad::ConvertCharsToFLT(&f, c.text, std::strlen(c.text), _null_value_float);
        // Null is one exact bit pattern and is compared as bits; a comparison of values would be
        // false for a NaN even against itself.
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        uint32_t fbits;
        std::memcpy(&fbits, &f, 4);
        EXPECT_EQ(bits == _null_value_bigfloat_bits, c.null) << c.text;
        EXPECT_EQ(fbits == _null_value_float_bits, c.null) << c.text;
        if (!c.null) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
            EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.text;
        }
    }
    float f = 0;
    double d = 0;
    // Too large for a float, whose limit is near 3.4e38: it becomes infinity and not null, while
    // the double below holds it.
    MiniFrad::ConvertCharsToFLT(&f, "1e39", 4, _null_value_float);
    MiniFrad::ConvertCharsToFLT(&d, "1e39", 4, _null_value_bigfloat);
    EXPECT_TRUE(std::isinf(f) && f > 0);
    EXPECT_EQ(d, 1e39);
    // A NaN that was typed is a value of its own, with bits other than those of null.
    MiniFrad::ConvertCharsToFLT(&d, "nan", 3, _null_value_bigfloat);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_TRUE(std::isnan(d));
    EXPECT_NE(bits, _null_value_bigfloat_bits);
}

TEST(MiniFradConvert, NumbersOfEveryBaseType)
{
    MiniFrad t = MiniFrad::GenMiniFrad("n", {TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, TypeDrop},
                                       {{"-3", "5000000000", "2.5", "0.1", "txt", "x"}}, {});
    // Reading as an integer drops the fraction, so 2.5 gives 2 and 0.1 gives 0. A text column
    // returns false and still writes null to the target.
    struct Case { int64_t col; bool ok; double d; int64_t l; };
    const Case cases[] = {
        {0, true, -3, -3}, {1, true, 5e9, 5000000000LL}, {2, true, 2.5, 2}, {3, true, 0.1, 0},
        {4, false, std::numeric_limits<double>::quiet_NaN(), INT64_MIN},
    };
    for (const Case& c : cases) {
        double d = 99;
        int64_t l = 99;
        EXPECT_EQ(t.ToDouble(c.col, 0, d, false), c.ok) << c.col;
        EXPECT_EQ(t.ToInt64(c.col, 0, l, false), c.ok) << c.col;
        EXPECT_EQ(l, c.l) << c.col;
        if (c.ok)
            EXPECT_EQ(d, c.d) << c.col;
        else {
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            EXPECT_EQ(bits, _null_value_bigfloat_bits);
        }
    }
    // A column or row outside the table is refused without touching the target, unlike the text
    // column above, which wrote null.
    double d = 7;
    EXPECT_FALSE(t.ToDouble(9, 0, d, false));
    EXPECT_FALSE(t.ToDouble(0, 1, d, false));
    EXPECT_EQ(d, 7);
    // A dropped column has no cells that could be null, so the answer is false, yet its text reads
    // "NULL" and ToString reports failure.
    EXPECT_FALSE(t.ValueIsNull(5, 0));
    std::string s;
    EXPECT_FALSE(t.ToString(5, 0, s));
    EXPECT_EQ(s, "NULL");
}

TEST(MiniFradConvert, DatetimeCells)
{
    MiniFrad t = MiniFrad::GenMiniFrad("d", {TypeDatetime}, {{"1970-01-02"}, {"garbage"}}, {"when"});
    int64_t ns = 0;
    ASSERT_TRUE(t.ToInt64(0, 0, ns, false));
    // Without the last flag a date reads as its stored nanoseconds, one day's worth after the
    // start of 1970.
    EXPECT_EQ(ns, 86400LL * 1000000000LL);
    double serial = 0;
    ASSERT_TRUE(t.ToDouble(0, 0, serial, true));
    // With the flag it reads as a spreadsheet's day number, in which 1970-01-01 is 25569.
    EXPECT_DOUBLE_EQ(serial, 25570.0);
    int64_t whole = 0;
    ASSERT_TRUE(t.ToInt64(0, 0, whole, true));
    EXPECT_EQ(whole, 25570);
    EXPECT_EQ(Cell(t, 0, 0), "1970-01-02 00:00:00.000000");
    EXPECT_TRUE(t.ValueIsNull(0, 1));
    EXPECT_EQ(Cell(t, 0, 1), "NULL");
    t.ColFormat[0].Code = "yyyy/mm/dd";
    // The format code is read into a prepared form here, so a change of the code has to be
    // followed by this call to show in the texts.
    t.SyncMetadata();
    EXPECT_EQ(Cell(t, 0, 0), "1970/01/02");
}

TEST(MiniFradConvert, RawCellBytes)
{
    MiniFrad t = MixedTable();
    AppCore::CharBuffer b;
    ASSERT_TRUE(t.ToBuffer(0, 1, b));
    ASSERT_EQ(b.size, 4u);
    EXPECT_EQ(Read<int32_t>(b.data), 2);
    ASSERT_TRUE(t.ToBuffer(2, 0, b));
    EXPECT_EQ(b.size, 8u);
    ASSERT_TRUE(t.ToBuffer(1, 0, b));
    EXPECT_EQ(std::string(b.data, b.size), "alpha");
    ASSERT_TRUE(t.ToBuffer(1, 1, b));
    EXPECT_EQ(b.size, 0u);
    // A null text comes out as its stored zero byte, so the size tells it from the empty text
    // before it, which has none.
    ASSERT_TRUE(t.ToBuffer(3, 2, b));
    ASSERT_EQ(b.size, 1u);
    EXPECT_EQ(b.data[0], 0);
    // "alpha" now starts at the heap's end with its length of 5 unchanged, so the read is refused
    // instead of running past the heap.
    Write<uint64_t>(t.GetCTilePtr(0, 1, 0), t.cMintSize);
    EXPECT_FALSE(t.ToBuffer(1, 0, b));
    EXPECT_FALSE(t.ToBuffer(1, 5, b));
}

TEST(MiniFradConvert, NumberTexts)
{
    MiniFrad t;
    struct Case { double value; bool asFloat; const char* text; };
    // The last argument below is the number of significant digits. A whole number that needs more
    // turns to an exponent: 100000000 has nine digits against 6, and 1e12 has thirteen against 12,
    // while 123456789012 just fits.
    const Case cases[] = {
        {3.14159274, true, "3.14159"}, {0.1, true, "0.1"}, {100000000, true, "1e+08"}, {1.0 / 3, true, "0.333333"},
        {1.5e-7, false, "1.5e-07"}, {0.1 + 0.2, false, "0.3"}, {-2.5, false, "-2.5"}, {1e12, false, "1e+12"},
        {123456789012.0, false, "123456789012"},
    };
    for (const Case& c : cases) {
        std::string s;
        if (c.asFloat)
            t.FloatToString(static_cast<float>(c.value), s, 0, 6);
        else
            t.DoubleToString(c.value, s, 0, 12);
        EXPECT_EQ(s, c.text) << c.value;
    }
}

TEST(MiniFradConvert, FloatCellsShowTheShortestTextThatReadsBack)
{
    // "1583.1791" needs eight digits, so the six used above would cut it to 1583.18; 16777216 is
    // 2^24, up to which a float holds each whole number.
    const std::vector<std::string> typed = {"847.434", "1583.1791", "0.1", "3.1415927", "1e-09", "-2.5", "16777216"};
    std::vector<std::vector<std::string>> rows;
    for (const std::string& text : typed)
        rows.push_back({text});
    MiniFrad t = MiniFrad::GenMiniFrad("floats", {TypeFloat}, rows, {"value"});
    for (size_t r = 0; r < typed.size(); ++r) {
        std::string shown;
        ASSERT_TRUE(t.ToString(0, int64_t(r), shown));
        EXPECT_EQ(shown, typed[r]) << "no digits a float does not hold, none of those it does dropped";
    }
}

TEST(MiniFradConvert, DecimalRoundAndPrecisionTrim)
{
    struct Round { const char* in; int n; const char* out; };
    // The rounding works on the digits of the text, and a carry can run through the point and add
    // a digit, as -9.96 becoming -10.0. A text with fewer decimals than asked for isn't padded.
    const Round rounds[] = {{"0.95", 1, "1.0"}, {"2.449", 1, "2.4"}, {"-9.96", 1, "-10.0"}, {"7.3", 4, "7.3"},
                            {"12", 1, "12"}};
    for (const Round& r : rounds) {
        std::string s = r.in;
        MF::DecimalRound(s, r.n);
        EXPECT_EQ(s, r.out) << r.in;
    }
    struct Trim { const char* in; const char* out; };
    // A long run of nines or zeros in the decimals is taken for rounding noise and removed, with
    // the carry going as far as it must: 9.99999 becomes 10. Zeros of a whole number such as 100
    // are no decimals and stay.
    const Trim trims[] = {{"0.299999", "0.3"}, {"123.4999999", "123.5"}, {"12.2999", "12.3"}, {"12.2991", "12.299"},
                          {"0.100002", "0.1"}, {"9.99999", "10"},       {"-9.99999", "-10"}, {"0.333333", "0.333333"},
                          {"100", "100"},      {"2.50", "2.5"}};
    for (const Trim& c : trims) {
        std::string s = c.in;
        MF::PrecisionTrim(s, 0);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(MiniFradConvert, StringVectors)
{
    MiniFrad t = MixedTable();
    std::vector<std::string> out(3);
    ASSERT_TRUE(t.ToStringVector(out, 3, 0, nullptr));
    EXPECT_EQ(out, (std::vector<std::string>{"n1", "note two", "NULL"}));
    // A row list is followed in its own order and need not ascend.
    const uint32_t rows[] = {2, 0};
    std::vector<std::string> two(2);
    ASSERT_TRUE(t.ToStringVector(two, 1, 2, rows));
    EXPECT_EQ(two, (std::vector<std::string>{"gamma", "alpha"}));
    const uint32_t outside[] = {1, 3};
    // One bad row doesn't fail the call: its slot reads "ERROR", the others are filled, and the
    // result is still true. A column that doesn't exist, further down, does return false.
    ASSERT_TRUE(t.ToStringVector(two, 0, 2, outside));
    EXPECT_EQ(two, (std::vector<std::string>{"2", "ERROR"}));
    Write<uint64_t>(t.GetCTilePtr(1, 3, 0), t.cMintSize + 5);
    ASSERT_TRUE(t.ToStringVector(out, 3, 0, nullptr));
    EXPECT_EQ(out[1], "ERROR");
    EXPECT_FALSE(t.ToStringVector(out, 7, 0, nullptr));

    MiniFrad drop = MiniFrad::GenMiniFrad("d", {TypeDrop}, {{"x"}}, {});
    std::vector<std::string> list(1, "keep");
    // A dropped column has nothing to list: besides returning false, the call empties the vector,
    // so "keep" doesn't survive as if it were a cell.
    EXPECT_FALSE(drop.ToStringVector(list, 0, 0, nullptr));
    EXPECT_TRUE(list.empty());
    // Empty texts whose offset is the end of the heap read as empty, not as errors.
    MiniFrad tail = MiniFrad::GenMiniFrad("t", {TypeInt}, {{"1"}, {"2"}, {"3"}}, {});
    // One value for three rows leaves two empty texts behind "ab", both with offset 2, the size of
    // the heap; an offset there is valid as long as the length is 0.
    ASSERT_TRUE(tail.AddColumn("s", {"ab"}, false, 10));
    ASSERT_EQ(Offset(tail, 2, 1), tail.cMintSize);
    std::vector<std::string> three(3, "x");
    ASSERT_TRUE(tail.ToStringVector(three, 1, 0, nullptr));
    EXPECT_EQ(three, (std::vector<std::string>{"ab", "", ""}));

    MiniFrad none;
    none.Set(0, {"a"}, {TypeInt}, {});
    std::vector<std::string> nothing;
    // A column without rows is a success with nothing in it.
    EXPECT_TRUE(none.ToStringVector(nothing, 0, 0, nullptr));
}

TEST(MiniFradConvert, ModifyValueKeepsTextSpans)
{
    struct Case { int64_t col, row; const char* text; Rows expect; };
    // A new text may be shorter, longer or empty, so the texts behind it must move and their
    // offsets with them: "al" for "alpha" shifts what follows by 3 bytes. The fourth case writes
    // null, since "x" is no number, and still counts as done.
    const Case cases[] = {
        {1, 0, "al", {{"1", "al", "0.5", "n1"}, {"2", "", "1.25", "note two"}, {"3", "gamma", "-3", "NULL"}}},
        {1, 1, "beta!", {{"1", "alpha", "0.5", "n1"}, {"2", "beta!", "1.25", "note two"}, {"3", "gamma", "-3", "NULL"}}},
        {3, 2, "last", {{"1", "alpha", "0.5", "n1"}, {"2", "", "1.25", "note two"}, {"3", "gamma", "-3", "last"}}},
        {0, 1, "x", {{"1", "alpha", "0.5", "n1"}, {"NULL", "", "1.25", "note two"}, {"3", "gamma", "-3", "NULL"}}},
        {2, 2, "1e2", {{"1", "alpha", "0.5", "n1"}, {"2", "", "1.25", "note two"}, {"3", "gamma", "100", "NULL"}}},
        {1, 2, "", {{"1", "alpha", "0.5", "n1"}, {"2", "", "1.25", "note two"}, {"3", "", "-3", "NULL"}}},
    };
    for (const Case& c : cases) {
        MiniFrad t = MixedTable();
        ASSERT_TRUE(t.ModifyValue(c.col, c.row, c.text)) << c.text;
        // The texts alone could read correctly from spans out of order, so the layout is checked
        // as well.
        EXPECT_TRUE(LayoutHolds(t)) << c.text;
        EXPECT_EQ(Texts(t), c.expect) << c.text;
    }
    MiniFrad d = MiniFrad::GenMiniFrad("d", {TypeDatetime}, {{"2000-01-01"}}, {});
    ASSERT_TRUE(d.ModifyValue(0, 0, "1999-12-31 10:00:00"));
    EXPECT_EQ(Cell(d, 0, 0), "1999-12-31 10:00:00.000000");
    ASSERT_TRUE(d.ModifyValue(0, 0, "soon"));
    EXPECT_TRUE(d.ValueIsNull(0, 0));

    MiniFrad t = MixedTable();
    // Lowers the column's limit to 3 bytes; a longer text is cut to fit and the edit still
    // succeeds.
    t.ColSizes[1] = 3;
    ASSERT_TRUE(t.ModifyValue(1, 0, "abcdef"));
    EXPECT_EQ(Cell(t, 1, 0), "abc");
    // Row 3 and column 4 are each the first one past the end.
    EXPECT_FALSE(t.ModifyValue(1, 3, "x"));
    EXPECT_FALSE(t.ModifyValue(4, 0, "x"));
}
