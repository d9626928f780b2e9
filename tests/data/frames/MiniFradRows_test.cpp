// In-memory tables growing and shrinking by rows, stacking two tables, and
// renaming with the table's files.
#include "MiniFradFixtures.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace mf_test;
namespace fs = std::filesystem;

TEST(MiniFradRows, IncreaseAndDecreaseKeepTheCells)
{
    MiniFrad t = MixedTable();
    const Rows before = Texts(t);
    ASSERT_TRUE(t.IncreaseRows(2));
    EXPECT_EQ(t.NbRows, 5);
    EXPECT_EQ(t.cTileSize, 5u * 32);
    for (int64_t r = 0; r < 3; ++r)
        for (int64_t c = 0; c < 4; ++c)
            EXPECT_EQ(Cell(t, c, r), before[r][c]);
    ASSERT_TRUE(t.DecreaseRows(3));
    EXPECT_EQ(Texts(t), Rows(before.begin(), before.begin() + 2));
    EXPECT_TRUE(LayoutHolds(t));
    ASSERT_TRUE(t.DecreaseRows(9));
    EXPECT_EQ(t.NbRows, 0);
    EXPECT_EQ(t.cTileSize, 0u);

    MiniFrad ro = MixedTable();
    ro.ReadOnly = true;
    EXPECT_FALSE(ro.IncreaseRows(1));
    EXPECT_FALSE(ro.DecreaseRows(1));
    EXPECT_FALSE(ro.AddRow({"1"}));
    EXPECT_EQ(ro.NbRows, 3);
}

TEST(MiniFradRows, DecreaseInFilesLeavesOneByte)
{
    MiniFrad t;
    ASSERT_TRUE(t.New("f", tarvo::test::ScratchDir("dec").string()));
    t.Set(0, {"a", "b"}, {TypeInt, TypeText}, {});
    ASSERT_TRUE(t.AddRow({"5", "xyz"}));
    ASSERT_TRUE(t.AddRow({"6", "w"}));
    EXPECT_EQ(Texts(t), (Rows{{"5", "xyz"}, {"6", "w"}}));
    ASSERT_TRUE(t.DecreaseRows(2));
    EXPECT_EQ(t.cTileSize, 1u);
}

TEST(MiniFradRows, AddRowCases)
{
    struct Case { const char* what; MiniFrad (*make)(); std::vector<std::string> row; Rows expect; };
    const Case cases[] = {
        {"into an empty table, a missing entry is null",
         [] { return MiniFrad::GenMiniFrad("e", {TypeText, TypeInt, TypeText}, {}, {}); },
         {"ab", "12"},
         {{"ab", "12", "NULL"}}},
        {"texts are cut to the declared size",
         [] { MiniFrad t = MiniFrad::GenMiniFrad("c", {TypeText}, {{"abc"}}, {}); t.ColSizes[0] = 3; return t; },
         {"abcdef"},
         {{"abc"}, {"abc"}}},
        {"spans in reverse column order",
         [] { return ReversedSpans({"p", "qq"}, {"rrr", "s"}); },
         {"new0", "new1"},
         {{"p", "rrr"}, {"qq", "s"}, {"new0", "new1"}}},
        {"numbers, dates and nulls",
         [] { return MiniFrad::GenMiniFrad("n", {TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeDatetime}, {{"1", "2", "3", "4", "2001-02-03"}}, {}); },
         {"x", "9000000000", "0.5", "", "1999-12-31 23:59:59"},
         {{"1", "2", "3", "4", "2001-02-03 00:00:00.000000"}, {"NULL", "9000000000", "0.5", "NULL", "1999-12-31 23:59:59.000000"}}},
        {"every column missing",
         [] { return MixedTable(); },
         {},
         {{"1", "alpha", "0.5", "n1"}, {"2", "", "1.25", "note two"}, {"3", "gamma", "-3", "NULL"}, {"NULL", "NULL", "NULL", "NULL"}}},
    };
    for (const Case& c : cases) {
        MiniFrad t = c.make();
        ASSERT_TRUE(t.AddRow(c.row)) << c.what;
        EXPECT_TRUE(LayoutHolds(t)) << c.what;
        EXPECT_EQ(Texts(t), c.expect) << c.what;
    }
}

TEST(MiniFradRows, FirstRowTextsStartAtHeapByteZero)
{
    MiniFrad t = MiniFrad::GenMiniFrad("e", {TypeText, TypeText}, {}, {});
    ASSERT_TRUE(t.AddRow({"abc", "de"}));
    EXPECT_EQ(Offset(t, 0, 0), 0u);
    EXPECT_EQ(Offset(t, 0, 1), 3u);
    EXPECT_EQ(t.cMintSize, 5u);
}

TEST(MiniFradRows, AddRowAfterDroppedRowsUsesTheGaps)
{
    MiniFrad t = MiniFrad::GenMiniFrad("g", {TypeText, TypeText}, {{"aaaa", "bbbb"}, {"cccc", "dddd"}}, {});
    ASSERT_TRUE(t.DecreaseRows(1));
    const uint64_t secondStart = Offset(t, 0, 1);
    ASSERT_TRUE(t.AddRow({"x", "y"}));
    EXPECT_EQ(Offset(t, 0, 1), secondStart); // no span moved down or up
    EXPECT_EQ(Offset(t, 1, 0), 4u);          // into the gap behind the first span
    EXPECT_TRUE(LayoutHolds(t));
    EXPECT_EQ(Texts(t), (Rows{{"aaaa", "bbbb"}, {"x", "y"}}));
}

TEST(MiniFradRows, AddRowsEqualsAddRowOneByOne)
{
    const Rows rows = {{"1", "one", "1.5"}, {"2", "", "x"}, {"3"}, {"4", "four", "4e1", "ignored"}};
    MiniFrad single = MiniFrad::GenMiniFrad("s", {TypeInt, TypeText, TypeBigFloat}, {{"0", "zero", "0"}}, {});
    MiniFrad batch = single.GenerateCopy("b", "");
    for (const auto& row : rows)
        ASSERT_TRUE(single.AddRow(row));
    ASSERT_TRUE(batch.AddRows(rows));
    EXPECT_TRUE(LayoutHolds(batch));
    EXPECT_EQ(Texts(single), Texts(batch));
    EXPECT_EQ(Texts(batch).back(), (std::vector<std::string>{"4", "four", "40"}));
}

TEST(MiniFradRows, CombineColSizes)
{
    MiniFrad a = MiniFrad::GenMiniFrad("a", {TypeInt, TypeText}, {{"1", "x"}}, {});
    MiniFrad b = MiniFrad::GenMiniFrad("b", {TypeInt, TypeText}, {{"1", "x"}}, {});
    a.ColSizes[1] = 100;
    b.ColSizes[1] = 250;
    EXPECT_EQ(MiniFrad::CombineColSizes(a, b), (std::vector<int32_t>{4, 250}));
    MiniFrad c = MiniFrad::GenMiniFrad("c", {TypeInt, TypeFloat}, {{"1", "2"}}, {});
    EXPECT_TRUE(MiniFrad::CombineColSizes(a, c).empty());
    EXPECT_TRUE(MiniFrad::CombineColSizes(MiniFrad(), MiniFrad()).empty());
}

TEST(MiniFradRows, CombineTables)
{
    MiniFrad a = MixedTable();
    MiniFrad b = MixedTable();
    b.ColSizes[1] = 6;
    ASSERT_TRUE(b.ModifyValue(1, 0, "second"));
    MiniFrad none = MixedTable();
    ASSERT_TRUE(none.DeleteAllRows());

    MiniFrad both = MiniFrad::CombineToMiniFrad(a, b, "both");
    EXPECT_EQ(both.Name, "both");
    EXPECT_TRUE(LayoutHolds(both));
    Rows expect = Texts(a);
    for (const auto& row : Texts(b))
        expect.push_back(row);
    EXPECT_EQ(Texts(both), expect);
    EXPECT_EQ(both.ColSizes[1], 6);

    MiniFrad onlyB = MiniFrad::CombineToMiniFrad(none, b, "b");
    EXPECT_TRUE(LayoutHolds(onlyB));
    EXPECT_EQ(Texts(onlyB), Texts(b));
    EXPECT_EQ(Offset(onlyB, 0, 1), 0u); // the first text column's place starts the heap

    MiniFrad renamed = MixedTable();
    renamed.ColNames[2] = "other";
    MiniFrad refused = MiniFrad::CombineToMiniFrad(a, renamed, "x");
    EXPECT_FALSE(refused.Initialised);
    EXPECT_EQ(refused.NbCols, 0);
    MiniFrad formatted = MixedTable();
    formatted.ColFormat[0].Code = "0.0";
    EXPECT_FALSE(MiniFrad::Combine(a, formatted, nullptr, nullptr));
}

TEST(MiniFradRows, CombineIntoAStream)
{
    MiniFrad a = MixedTable();
    MiniFrad b = ReversedSpans({"k"}, {"l"});
    ByteStream refused;
    EXPECT_FALSE(MiniFrad::CombineToByteStream(refused, a, b, "x"));

    MiniFrad c = MixedTable();
    c.AddRow({"9", "nine", "9", "ix"});
    ByteStream s;
    ASSERT_TRUE(MiniFrad::CombineToByteStream(s, a, c, "ac"));
    MiniFrad back;
    ASSERT_TRUE(back.Load(&s, true));
    EXPECT_TRUE(LayoutHolds(back));
    Rows expect = Texts(a);
    for (const auto& row : Texts(c))
        expect.push_back(row);
    EXPECT_EQ(Texts(back), expect);
    EXPECT_EQ(back.Name, "ac");
}

TEST(MiniFradRows, Rename)
{
    MiniFrad m = MixedTable();
    m.Rename("m2", "somewhere");
    EXPECT_EQ(m.Name, "m2");
    EXPECT_EQ(m.Folder, "somewhere");

    const fs::path from = tarvo::test::ScratchDir("from");
    const fs::path to = tarvo::test::ScratchDir("to");
    MiniFrad f = MixedTable().GenerateCopy("old", from.string());
    ASSERT_EQ(f.StorageMode, StorageFiles);
    const Rows before = Texts(f);
    f.Rename("new", to.string());
    EXPECT_FALSE(fs::exists(from / "old.cTile"));
    EXPECT_TRUE(fs::exists(to / "new.cTile"));
    EXPECT_TRUE(fs::exists(to / "new.cMint"));
    EXPECT_EQ(f.Name, "new");
    EXPECT_EQ(Texts(f), before);
    ASSERT_TRUE(f.AddRow({"7"}));

    ByteStream s;
    MixedTable().AddToByteStream(s, "");
    MiniFrad v;
    ASSERT_TRUE(v.FromByteStream(&s));
    v.Rename("changed", "x");
    EXPECT_EQ(v.Name, "mixed");

    MiniFrad gone = MixedTable().GenerateCopy("g", from.string());
    fs::remove(from / "g.cTile");
    EXPECT_THROW(gone.Rename("h", to.string()), fs::filesystem_error);
    EXPECT_EQ(gone.cTile, nullptr);
}

// Rows added without values are null cells, and every later edit finds their
// texts inside the heap.
TEST(MiniFradRows, IncreasedRowsAreNullCells)
{
    MiniFrad t = MixedTable();
    ASSERT_TRUE(t.IncreaseRows(2));
    EXPECT_TRUE(LayoutHolds(t));
    for (int64_t r = 3; r < 5; ++r)
        for (int64_t c = 0; c < 4; ++c) {
            EXPECT_EQ(Cell(t, c, r), "NULL") << "col " << c << " row " << r;
            EXPECT_TRUE(t.ValueIsNull(c, r)) << "col " << c << " row " << r;
        }
    ASSERT_TRUE(t.DeleteRows({0, 3}));
    EXPECT_EQ(Texts(t), (Rows{{"2", "", "1.25", "note two"}, {"3", "gamma", "-3", "NULL"}, {"NULL", "NULL", "NULL", "NULL"}}));
    EXPECT_TRUE(LayoutHolds(t));
    ASSERT_TRUE(t.AddRow({"4", "delta"}));
    EXPECT_TRUE(LayoutHolds(t));
    EXPECT_EQ(Cell(t, 1, 3), "delta");

    MiniFrad empty = MiniFrad::GenMiniFrad("e", {TypeText, TypeInt}, {}, {"a", "b"});
    ASSERT_TRUE(empty.IncreaseRows(3));
    EXPECT_EQ(Texts(empty), (Rows(3, {"NULL", "NULL"})));
    EXPECT_TRUE(LayoutHolds(empty));
}

// Columns without cell data take no bytes, so they cannot hold rows: a
// table's row count must agree with its cells. Rows are refused, and a
// table that claims them (2^62 of them, say, from a peer) does not validate.
TEST(MiniFradRows, ZeroWidthColumnsHoldNoRows)
{
    MiniFrad t;
    t.New("z");
    t.Set(0, {"a", "b"}, {TypeNull, TypeDrop}, {0, 0});
    ASSERT_EQ(t.RowStride, 0);
    EXPECT_FALSE(t.AddRow({"x", "y"}));
    EXPECT_FALSE(t.IncreaseRows(2));
    EXPECT_EQ(t.NbRows, 0);
    EXPECT_TRUE(LayoutHolds(t));
    EXPECT_TRUE(t.IncreaseRows(0));

    for (int64_t rows : {int64_t{1}, int64_t{1} << 62}) {
        MiniFrad claimed;
        claimed.New("c");
        claimed.Set(0, {"a"}, {TypeNull}, {0});
        claimed.NbRows = rows;
        EXPECT_FALSE(claimed.Validate(false)) << rows;
        EXPECT_FALSE(claimed.Validate(true)) << rows;
        ByteStream stream;
        claimed.AddToByteStream(stream, "");
        MiniFrad back;
        EXPECT_FALSE(back.Load(&stream, false)) << rows;
        EXPECT_FALSE(back.Load(&stream, true)) << rows;
    }
}
