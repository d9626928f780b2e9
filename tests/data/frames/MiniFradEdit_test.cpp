// In-memory table column and row editing, tables from rows, masks, column
// lists and texts, and the debug text views.
#include "MiniFradFixtures.h"

#include "support/FreeMemoryScope.h"
#include "support/ReportCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace mf_test;

TEST(MiniFradEdit, SetDefinesAllColumns)
{
    MiniFrad t;
    t.Set(3, {"a", "b"}, {TypeInt, TypeText}, {});
    EXPECT_TRUE(t.Initialised);
    EXPECT_EQ(t.NbCols, 2);
    EXPECT_EQ(t.ColSizes, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(t.ColFormat.size(), 2u);
    EXPECT_EQ(t.cTileSize, 3u * 14);
    t.Set(1, {"x", "y", "z"}, {TypeBigFloat}, {9});
    EXPECT_EQ(t.NbCols, 1);
    EXPECT_EQ(t.ColSizes, std::vector<int32_t>{8});
}

TEST(MiniFradEdit, NewColumnSizes)
{
    struct Case { int32_t type, size, declared; uint64_t growth; };
    const Case cases[] = {{TypeText, 300, 300, 50}, {TypeText, 0, 65535, 50}, {TypeText, 70000, 65535, 50},
                          {7, 100, 100, 50},        {TypeInt, 99, 4, 20},       {TypeDatetime, -1, 8, 40}};
    for (const Case& c : cases) {
        MiniFrad t;
        t.Set(5, {"a"}, {TypeInt}, {});
        const uint64_t before = t.cTileSize;
        char* cell = t.NewColumn("t", c.type, c.size);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell, t.cTile + before); // the new column lies at the end
        EXPECT_EQ(t.cTileSize - before, c.growth);
        EXPECT_EQ(t.ColSizes.back(), c.declared);
    }
    MiniFrad t;
    t.Set(0, {"a"}, {TypeInt}, {});
    EXPECT_EQ(t.NewColumn("n", TypeInt, 0), nullptr);
    EXPECT_EQ(t.NbCols, 2); // appended all the same, no cells to point at
    EXPECT_EQ(t.NewColumn("bad", 42, 0), nullptr);
    EXPECT_EQ(t.NbCols, 2);
}

TEST(MiniFradEdit, AddTextColumn)
{
    struct Case { bool nullFill; Rows expect; uint64_t growth; };
    const Case cases[] = {
        {true, {{"1", "xy"}, {"2", ""}, {"3", "NULL"}, {"4", "NULL"}}, 4},
        {false, {{"1", "xy"}, {"2", ""}, {"3", ""}, {"4", ""}}, 2},
    };
    for (const Case& c : cases) {
        MiniFrad t = MiniFrad::GenMiniFrad("t", {TypeInt}, {{"1"}, {"2"}, {"3"}, {"4"}}, {"n"});
        const uint64_t heap = t.cMintSize;
        ASSERT_TRUE(t.AddColumn("s", {"xyz", ""}, c.nullFill, 2));
        EXPECT_EQ(t.cMintSize - heap, c.growth);
        EXPECT_TRUE(LayoutHolds(t));
        EXPECT_EQ(Texts(t), c.expect);
    }
    MiniFrad empty;
    empty.Set(0, {"n"}, {TypeInt}, {});
    EXPECT_FALSE(empty.AddColumn("s", {"a"}, true, 5));
    EXPECT_EQ(empty.NbCols, 1);
    EXPECT_EQ(empty.cTileSize, 0u);
}

TEST(MiniFradEdit, AddDatetimeColumns)
{
    MiniFrad t = MiniFrad::GenMiniFrad("t", {TypeInt}, {{"1"}, {"2"}, {"3"}}, {});
    const int64_t values[] = {0, 86400000000000LL};
    ASSERT_TRUE(t.AddColumnDT("d", values, 2, "yyyy-mm-dd"));
    EXPECT_EQ(t.ColFormat[1].Code, "yyyy-mm-dd");
    EXPECT_EQ(Cell(t, 1, 0), "1970-01-01");
    EXPECT_EQ(Cell(t, 1, 1), "1970-01-02");
    EXPECT_TRUE(t.ValueIsNull(1, 2));
    ASSERT_TRUE(t.AddColumnDT("e", {"2020-02-29", "not a date"}, "dd/mm/yyyy"));
    EXPECT_EQ(Cell(t, 2, 0), "29/02/2020");
    EXPECT_TRUE(t.ValueIsNull(2, 1));
    EXPECT_TRUE(t.ValueIsNull(2, 2));
    EXPECT_FALSE(t.AddColumnDT("n", nullptr, 1, ""));

    // A failed call leaves the table as it was.
    MiniFrad empty;
    empty.Set(0, {"n"}, {TypeInt}, {});
    EXPECT_FALSE(empty.AddColumnDT("d", values, 2, ""));
    EXPECT_FALSE(empty.AddColumnDT("d", std::vector<std::string>{"2020-01-01"}, ""));
    EXPECT_EQ(empty.NbCols, 1);
}

TEST(MiniFradEdit, DeleteColumns)
{
    auto make = [] {
        return MiniFrad::GenMiniFrad("d", {TypeInt, TypeText, TypeFloat, TypeText},
                                     {{"1", "aa", "1.5", "bbb"}, {"2", "c", "2.5", ""}}, {"i", "s", "f", "t"});
    };
    struct Case { std::vector<int64_t> cols; std::vector<std::string> names; Rows expect; bool heapKept; };
    const Case cases[] = {
        {{1, 0, 1}, {"f", "t"}, {{"1.5", "bbb"}, {"2.5", ""}}, false},
        {{0, 2}, {"s", "t"}, {{"aa", "bbb"}, {"c", ""}}, true},
        {{3}, {"i", "s", "f"}, {{"1", "aa", "1.5"}, {"2", "c", "2.5"}}, false},
        {{}, {"i", "s", "f", "t"}, {{"1", "aa", "1.5", "bbb"}, {"2", "c", "2.5", ""}}, true},
        {{0, 1, 2, 3}, {}, {}, false},
    };
    for (const Case& c : cases) {
        MiniFrad t = make();
        const uint64_t heap = t.cMintSize;
        ASSERT_TRUE(t.DeleteColumns(c.cols));
        EXPECT_EQ(t.ColNames, c.names);
        EXPECT_TRUE(LayoutHolds(t));
        EXPECT_EQ(Texts(t), c.expect);
        EXPECT_EQ(t.cMintSize == heap, c.heapKept);
        EXPECT_EQ(t.cTileSize, static_cast<uint64_t>(t.NbRows * t.RowStride));
    }
    // Without columns no cell is left to hold a row: the rows go too, and
    // none can be added.
    MiniFrad bare = make();
    ASSERT_TRUE(bare.DeleteColumns({0, 1, 2, 3}));
    EXPECT_EQ(bare.NbRows, 0);
    EXPECT_FALSE(bare.AddRow({"x"}));
    EXPECT_EQ(bare.NbRows, 0);
    EXPECT_TRUE(LayoutHolds(bare));

    MiniFrad t = make();
    EXPECT_TRUE(t.DeleteColumns({1, 0, 1}));
    EXPECT_EQ(Offset(t, 0, 1), 0u); // the kept text column now starts the heap
    EXPECT_FALSE(t.DeleteColumns({5}));
    EXPECT_FALSE(t.DeleteColumns({-1}));
    EXPECT_EQ(t.NbCols, 2);
}

TEST(MiniFradEdit, DeleteRows)
{
    struct Case { std::vector<int64_t> rows; Rows expect; };
    const Case cases[] = {
        {{-1, 1, 1, 99}, {{"1", "alpha", "0.5", "n1"}, {"3", "gamma", "-3", "NULL"}}},
        {{0, 1, 2}, {}},
        {{}, {{"1", "alpha", "0.5", "n1"}, {"2", "", "1.25", "note two"}, {"3", "gamma", "-3", "NULL"}}},
    };
    for (const Case& c : cases) {
        MiniFrad t = MixedTable();
        ASSERT_TRUE(t.DeleteRows(c.rows));
        EXPECT_TRUE(LayoutHolds(t));
        EXPECT_EQ(Texts(t), c.expect);
        EXPECT_EQ(t.NbCols, 4);
    }
    MiniFrad f = MixedTable().GenerateCopy("f", tarvo::test::ScratchDir("rows").string());
    ASSERT_TRUE(f.DeleteRows({0}));
    EXPECT_TRUE(LayoutHolds(f));
    EXPECT_EQ(Texts(f), (Rows{{"2", "", "1.25", "note two"}, {"3", "gamma", "-3", "NULL"}}));
}

TEST(MiniFradEdit, TablesFromRowListsAndMasks)
{
    const MiniFrad t = MixedTable();
    const long rows[] = {2, 0, 2};
    MiniFrad picked = t.GenerateFromRows(rows, 3, "p", "");
    EXPECT_TRUE(LayoutHolds(picked));
    EXPECT_EQ(Texts(picked), (Rows{{"3", "gamma", "-3", "NULL"}, {"1", "alpha", "0.5", "n1"}, {"3", "gamma", "-3", "NULL"}}));
    EXPECT_NE(Offset(picked, 0, 1), Offset(picked, 2, 1)); // each text stored separately
    EXPECT_EQ(picked.cMintSize, 5u + 5 + 5 + 1 + 2 + 1);

    const int irows[] = {1};
    const unsigned urows[] = {1};
    EXPECT_EQ(Texts(t.GenerateFromRows(irows, 1, "", "")), Texts(t.GenerateFromRows(urows, 1, "", "")));
    const long bad[] = {0, 3};
    EXPECT_FALSE(t.GenerateFromRows(bad, 2, "", "").Initialised);

    const bool mask[] = {true, false, true};
    EXPECT_EQ(Texts(t.GenerateFromMask(mask, "m", "")), (Rows{{"1", "alpha", "0.5", "n1"}, {"3", "gamma", "-3", "NULL"}}));

    const int cols[] = {3, 0, 1};
    MiniFrad c = t.GenerateFromCols(cols, 3, "c", "");
    EXPECT_TRUE(LayoutHolds(c));
    EXPECT_EQ(c.ColNames, (std::vector<std::string>{"note", "id", "name"}));
    EXPECT_EQ(Texts(c), (Rows{{"n1", "1", "alpha"}, {"note two", "2", ""}, {"NULL", "3", "gamma"}}));
}

// A table made in memory from chosen rows or columns is checked against the
// free memory, its cells and then its texts: one that would not fit is not
// made and the log says so; the source is as it was, and a table made in
// files is not held to it.
TEST(MiniFradEdit, TablesBeyondTheFreeMemoryAreNotMade)
{
    const MiniFrad t = MixedTable();
    // Few cells, long texts: room for the cells need not be room for the texts.
    const std::string line(200, 'x');
    const MiniFrad notes = MiniFrad::GenMiniFrad("n", {TypeText}, {{line}, {line}, {line}}, {"note"});
    const Rows before = Texts(t);
    const long rows[] = {2, 0, 2};
    const int cols[] = {3, 0, 1};
    const uint64_t cells = 3 * uint64_t(t.RowStride);
    struct Case {
        const char* name;
        const MiniFrad& source;
        bool byRows;
        uint64_t free;
        bool made;
    };
    const Case cases[] = {
        {"rows: all of it free", t, true, 1 << 20, true},
        {"rows: no room for the cells", t, true, cells - 1, false},
        {"rows: room for the cells", t, true, cells, true},
        {"rows: room for the cells, not their texts", notes, true, 3 * uint64_t(notes.RowStride), false},
        {"columns: no room", t, false, 16, false},
        {"columns: all of it free", t, false, 1 << 20, true},
    };
    const int one[] = {0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvo::test::ReportCapture log(Report::Level::Error);
        tarvo::test::FreeMemoryScope small(c.free);
        const MiniFrad made = c.byRows ? c.source.GenerateFromRows(rows, 3, "p", "")
                                       : c.source.GenerateFromCols(&c.source == &notes ? one : cols, 3, "c", "");
        EXPECT_EQ(made.Initialised, c.made);
        EXPECT_EQ(log.Texts(Report::Level::Error).find("Not enough memory to copy 3 rows into the table ") == 0, !c.made)
            << log.Texts(Report::Level::Error);
        EXPECT_EQ(Texts(t), before);
    }
    const std::filesystem::path folder = tarvo::test::ScratchDir("picked");
    tarvo::test::FreeMemoryScope none(0);
    EXPECT_EQ(Texts(t.GenerateFromRows(rows, 3, "p", folder.string())),
              (Rows{{"3", "gamma", "-3", "NULL"}, {"1", "alpha", "0.5", "n1"}, {"3", "gamma", "-3", "NULL"}}));
}

TEST(MiniFradEdit, GenMiniFradFromTexts)
{
    MiniFrad t = MiniFrad::GenMiniFrad("g", {TypeInt, TypeText, TypeDatetime}, {{"1", "x", "2021-03-04"}, {"oops"}}, {"id"});
    EXPECT_EQ(t.ColNames, (std::vector<std::string>{"id", "Column1", "Column2"}));
    EXPECT_EQ(Texts(t), (Rows{{"1", "x", "2021-03-04 00:00:00.000000"}, {"NULL", "NULL", "NULL"}}));
    EXPECT_EQ(t.ColSizes[1], 4);
    EXPECT_EQ(t.cMintSize, 2u);
    const std::string longText(20000, 'q');
    MiniFrad big = MiniFrad::GenMiniFrad("b", {TypeText}, {{longText}, {"end"}}, {});
    EXPECT_EQ(Cell(big, 0, 0), longText);
    EXPECT_EQ(big.ColSizes[0], 20000);
    EXPECT_EQ(big.cMintSize, 20003u);
    MiniFrad none = MiniFrad::GenMiniFrad("n", {TypeInt, TypeText}, {}, {});
    EXPECT_EQ(none.NbRows, 0);
    EXPECT_EQ(none.NbCols, 2);
}

TEST(MiniFradEdit, ReadOnlyTablesRefuseEveryEdit)
{
    MiniFrad t = MixedTable();
    t.ReadOnly = true;
    const Rows before = Texts(t);
    EXPECT_EQ(t.NewColumn("x", TypeInt, 0), nullptr);
    EXPECT_FALSE(t.AddColumn("x", {"a"}, true, 1));
    const int64_t v[] = {1};
    EXPECT_FALSE(t.AddColumnDT("x", v, 1, ""));
    EXPECT_FALSE(t.DeleteColumns({0}));
    EXPECT_FALSE(t.DeleteRows({0}));
    t.Set(9, {"q"}, {TypeInt}, {});
    EXPECT_EQ(t.NbCols, 4);
    EXPECT_EQ(Texts(t), before);
}

TEST(MiniFradLog, Dividers)
{
    struct Case { size_t titleLength; size_t left, right; };
    const Case cases[] = {{4, 37, 37}, {5, 36, 37}, {0, 39, 39}};
    for (const Case& c : cases) {
        const std::string title(c.titleLength, 'T');
        EXPECT_EQ(HeaderDivider(title, 80, '-'), std::string(c.left, '-') + " " + title + " " + std::string(c.right, '-'));
    }
    const std::string t76(76, 'T');
    EXPECT_EQ(HeaderDivider(t76, 80, '-'), "- " + t76 + " -");
    EXPECT_EQ(Divider(3, '='), "===");
}

TEST(MiniFradLog, InfoAndRows)
{
    MiniFrad none;
    none.New("e");
    EXPECT_EQ(none.LogInfo(), "Name: e, NbCols: 0, NbRows: 0, cTileSize: 0, cMintSize: 0\n  ColTypes: {  }\n"
                              "  ColOffsets: {  }\n  ColSizes: {  }\n  ColStride: {  }\n");
    const MiniFrad t = MixedTable();
    EXPECT_NE(t.LogInfo().find("  ColOffsets: { 0, 4, 14, 22 }\n"), std::string::npos);

    const std::string dash80(80, '-');
    const std::string header = HeaderDivider("T", 80, '-') + "\n" +
                               "Name: mixed, NbCols: 4, NbRows: 3, cTileSize: 96, cMintSize: 21\n" +
                               "id, name, score, note\nINT, TEXT, BIG FLOAT, TEXT\n";
    EXPECT_EQ(t.LogRows(0, "T", false), header + "...\n" + dash80 + "\n");
    EXPECT_EQ(t.LogRows(-1, "T", false), header + "1, \"alpha\", 0.5, \"n1\"\n2, \"\", 1.25, \"note two\"\n"
                                                  "3, \"gamma\", -3, NULL\n" + dash80 + "\n");
    EXPECT_EQ(t.LogRows(1, "T", true), header + "1, [0,5]\"alpha\", 0.5, [10,2]\"n1\"\n...\n" + dash80 + "\n");

    MiniFrad first = MiniFrad::GenMiniFrad("f", {TypeText}, {{"a"}, {}}, {"s"});
    EXPECT_NE(first.LogRows(-1, "", false).find("\na\nNULL\n"), std::string::npos); // first column unquoted
    EXPECT_EQ(none.LogRows(5, "x", false), HeaderDivider("x", 80, '-') + "\n" +
                                               "Name: e, NbCols: 0, NbRows: 0, cTileSize: 0, cMintSize: 0\n");
}
