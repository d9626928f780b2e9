// Check lists of numbers narrowed by the store: the rows the statement's
// WHERE keeps are those the check list keeps of the rows in memory, on
// either store, and no row past the rows read to be narrowed here is lost.
#include "DataServerFixture.h"
#include "StoreKinds.h"

#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/publish/WidgetFilters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Years (32-bit), store numbers (64-bit) and prices, with empty cells and
// numbers past 32 bits, over more rows than the few read to be narrowed here.
MiniFrad NumberRows()
{
    return dstest::MakeTable({"Label", "Year", "Store", "Price"}, {TypeText, TypeInt, TypeBigInt, TypeBigFloat},
                             {{"a", "2020", "7", "1.5"},
                              {"b", "2021", "-12", "0.1"},
                              {"c", "-5", "9000000000", "-2.25"},
                              {"d", "", "", ""},
                              {"e", "0", "0", "1234.5"},
                              {"f", "2021", "-9000000000", "0.1"},
                              {"g", "2147483647", "7", "1.5"},
                              {"h", "-2147483647", "9223372036854775807", "3"},
                              {"i", "2020", "-1", "-2.25"},
                              {"j", "", "7", ""},
                              {"k", "-5", "", "0"},
                              {"l", "2022", "12", "1e20"}});
}

class NumberCheckLists : public dstest::BothStores {
protected:
    void SetUp() override
    {
        dstest::BothStores::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(store->WriteTable("main", "numbers", NumberRows(), true, error)) << error;
    }
    void TearDown() override
    {
        DataServer::SetMaxFilteredRows(DataServer::kMaxFilteredRows);
        dstest::BothStores::TearDown();
    }
    static constexpr const char* kStatement = "SELECT * FROM numbers ORDER BY \"Label\"";
};

DataServer::RowFilter CheckList(int64_t column, std::set<std::string> items, bool unchecked)
{
    DataServer::RowFilter filter;
    filter.kind = DataServer::RowFilter::Checked;
    filter.sheet = "Numbers";
    filter.column = column;
    filter.items = std::move(items);
    filter.unchecked = unchecked;
    return filter;
}

// Each check list keeps, through the store's WHERE, the rows it keeps of
// the whole table in memory, and says no row was left out; a check list of
// reals, whose items are texts of a few decimals, is still narrowed here.
TEST_P(NumberCheckLists, TheStoreKeepsTheRowsTheListKeepsInMemory)
{
    std::string error;
    MiniFrad all;
    ASSERT_TRUE(store->Query("main", kStatement, {}, all, error)) << error;
    ASSERT_EQ(all.NbRows, 12);
    ASSERT_EQ(all.ColTypes[1], TypeInt);
    ASSERT_EQ(all.ColTypes[2], TypeBigInt);
    DataServer::SetMaxFilteredRows(4);

    // An empty cell's item is the null text, not the number that marks it.
    const std::string null = "NULL", null32 = "-2147483648", null64 = "-9223372036854775808";
    struct Case {
        const char* name;
        int64_t column;
        std::set<std::string> items;
        bool unchecked;
        std::vector<std::string> labels; // of the rows kept, as FilterRows keeps them too
    };
    const Case cases[] = {
        {"years checked", 1, {"2020", "2021"}, false, {"a", "b", "f", "i"}},
        {"years unchecked", 1, {"2020", "2021"}, true, {"c", "d", "e", "g", "h", "j", "k", "l"}},
        {"a negative year", 1, {"-5"}, false, {"c", "k"}},
        {"the largest 32-bit year", 1, {"2147483647", "-2147483647"}, false, {"g", "h"}},
        {"the empty cells' item", 1, {null}, false, {"d", "j"}},
        {"the empty cells' item unchecked", 1, {null, "0"}, true, {"a", "b", "c", "f", "g", "h", "i", "k", "l"}},
        {"the empty cells' mark names no cell", 1, {null32}, false, {}},
        {"an empty item matches no cell", 1, {"", "2022"}, false, {"l"}},
        {"an empty item unchecked leaves all", 1, {""}, true, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
        {"items that are no number", 1, {"two thousand", "2020.0", "02020", "+2020", " 2020", "-0"}, false, {}},
        {"items that are no number unchecked", 1, {"x", "2021"}, true, {"a", "c", "d", "e", "g", "h", "i", "j", "k", "l"}},
        {"a year past 32 bits", 1, {"9000000000"}, false, {}},
        {"nothing checked", 1, {}, false, {}},
        {"nothing unchecked", 1, {}, true, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
        {"store numbers past 32 bits", 2, {"9000000000", "-9000000000", "9223372036854775807"}, false, {"c", "f", "h"}},
        {"a negative store unchecked", 2, {"-12", "7"}, true, {"c", "d", "e", "f", "h", "i", "k", "l"}},
        {"the empty stores' item", 2, {null, "0"}, false, {"d", "e", "k"}},
        {"the empty stores' item unchecked", 2, {null}, true, {"a", "b", "c", "e", "f", "g", "h", "i", "j", "l"}},
        {"the empty stores' mark unchecked leaves all", 2, {null64}, true,
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
        {"a store item quoting SQL", 2, {"7) OR (1=1", "7' OR '1'='1"}, false, {}},
        {"a store number past 64 bits", 2, {"9223372036854775808", "12"}, false, {"l"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DataServer::RowFilter> filters = {CheckList(c.column, c.items, c.unchecked)};
        MiniFrad expected, kept;
        ASSERT_TRUE(DataServer::FilterRows(filters, "Numbers", all, expected));
        std::vector<std::string> parameters;
        EXPECT_NE(DataServer::FilterCondition(filters[0], all, *store, parameters), "") << "held by the WHERE";
        std::string note;
        ASSERT_TRUE(DataServer::ReadFilteredRows(*store, "main", kStatement, "Numbers", filters, {}, -1, kept, note,
                                                 error))
            << error;
        EXPECT_EQ(dstest::Cells(kept), dstest::Cells(expected)) << "the rows FilterRows keeps of the whole table";
        std::vector<std::string> labels;
        for (const auto& row : dstest::Cells(kept))
            labels.push_back(row[0]);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(note, "") << "no row is left out";
    }

    // A truth the statement works out: on PostgreSQL it reads as 1 or 0 in a
    // 32-bit column, and is compared so; on SQLite it has no declared type,
    // so the store's WHERE takes it for text and its cells are compared as
    // their text (an IN list of texts held no row), and the rows, read as
    // numbers after all, are narrowed here, all of them under the limit.
    DataServer::SetMaxFilteredRows(DataServer::kMaxFilteredRows);
    const std::string truths = "SELECT \"Label\", \"Year\" > 2020 AS \"Late\" FROM numbers ORDER BY \"Label\"";
    MiniFrad late;
    ASSERT_TRUE(store->Query("main", truths, {}, late, error)) << error;
    if (GetParam() == dstest::StoreKind::Postgres)
        EXPECT_EQ(late.ColTypes[1], TypeInt);
    for (const std::set<std::string>& items : {std::set<std::string>{"1"}, std::set<std::string>{"0", "x"}})
        for (const bool unchecked : {false, true}) {
            SCOPED_TRACE(*items.begin() + (unchecked ? " unchecked" : " checked"));
            const std::vector<DataServer::RowFilter> filters = {CheckList(1, items, unchecked)};
            MiniFrad expected, kept;
            ASSERT_TRUE(DataServer::FilterRows(filters, "Numbers", late, expected));
            std::string note;
            ASSERT_TRUE(
                DataServer::ReadFilteredRows(*store, "main", truths, "Numbers", filters, {}, -1, kept, note, error))
                << error;
            EXPECT_EQ(dstest::Cells(kept), dstest::Cells(expected));
            EXPECT_GT(kept.NbRows, 0);
            EXPECT_EQ(note, "") << "no row is left out";
        }

    DataServer::SetMaxFilteredRows(4);
    // Reals: many values show one item's text, so the list narrows the
    // first rows read, and says so; as does a list of more items than a
    // WHERE names.
    std::set<std::string> manyYears = {"2020"};
    for (int year = 0; year < 500; ++year)
        manyYears.insert(std::to_string(3000 + year));
    const DataServer::RowFilter kinds[] = {CheckList(3, {"1.50", "1.5", "0.1", "-2.25"}, false),
                                           CheckList(1, manyYears, false)};
    for (const DataServer::RowFilter& here : kinds) {
        SCOPED_TRACE(here.column);
        std::vector<std::string> parameters;
        EXPECT_EQ(DataServer::FilterCondition(here, all, *store, parameters), "");
        const int64_t firstRows[] = {0, 1, 2, 3};
        MiniFrad first = all.GenerateFromRows<int64_t>(firstRows, 4, all.Name, ""), expected, kept;
        ASSERT_TRUE(DataServer::FilterRows({here}, "Numbers", first, expected));
        EXPECT_GT(expected.NbRows, 0);
        std::string note;
        ASSERT_TRUE(
            DataServer::ReadFilteredRows(*store, "main", kStatement, "Numbers", {here}, {}, -1, kept, note, error))
            << error;
        EXPECT_EQ(dstest::Cells(kept), dstest::Cells(expected));
        EXPECT_EQ(note,
                  "Showing the first " + std::to_string(expected.NbRows) + " matching rows of the first 4 rows of Numbers");
    }
}

// Number check lists over more rows than are read to be narrowed here get
// every row they keep from the store, the last rows as well as the first.
TEST_P(NumberCheckLists, ABigTableGivesEveryKeptRow)
{
    std::vector<std::vector<std::string>> cells;
    for (int i = 0; i < 300; ++i)
        cells.push_back({"r" + std::to_string(i), std::to_string(1990 + i % 30), std::to_string(-i), "0.5"});
    std::string error;
    ASSERT_TRUE(store->WriteTable("main", "many", dstest::MakeTable({"Label", "Year", "Store", "Price"},
                                                                     {TypeText, TypeInt, TypeBigInt, TypeBigFloat}, cells),
                                  true, error))
        << error;
    DataServer::SetMaxFilteredRows(20);
    const std::vector<DataServer::RowFilter> filters = {CheckList(1, {"1995", "1999", "2019"}, false),
                                                        CheckList(2, {"-299", "-9", "-5", "x"}, true)};
    MiniFrad kept;
    std::string note;
    ASSERT_TRUE(
        DataServer::ReadFilteredRows(*store, "main", "SELECT * FROM many", "Numbers", filters, {}, -1, kept, note, error))
        << error;
    std::vector<std::string> labels, wanted;
    for (const auto& row : dstest::Cells(kept))
        labels.push_back(row[0]);
    for (int i = 0; i < 300; ++i)
        if ((i % 30 == 5 || i % 30 == 9 || i % 30 == 29) && i != 299 && i != 9 && i != 5)
            wanted.push_back("r" + std::to_string(i));
    std::sort(labels.begin(), labels.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(labels, wanted);
    EXPECT_EQ(wanted.size(), 27u);
    EXPECT_EQ(note, "") << "no row is left out";
}

// SQLite keeps a value of any kind in a column declared whole: a real, a
// text or a blob there is read as a whole number (a real's whole part, a
// text's leading digits, a null past 64 bits or, in a 32-bit column, past
// 32), and the store's WHERE compares what the read shows.
TEST_P(NumberCheckLists, SqliteValuesOfOtherKindsAreComparedAsTheyAreRead)
{
    if (GetParam() != dstest::StoreKind::Sqlite)
        GTEST_SKIP() << "PostgreSQL keeps only whole numbers in such a column";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "tables" / "main.sqlite").string().c_str(), &db), SQLITE_OK);
    char* failed = nullptr;
    const int inserted = sqlite3_exec(db,
                                      "INSERT INTO numbers (\"Label\", \"Year\", \"Store\", \"Price\") VALUES "
                                      "('m', 3.7, 3.7, 1), ('n', -3.7, -3.7, 1), ('o', '12abc', '12abc', 1), "
                                      "('p', 'abc', 'abc', 1), ('q', 1e300, 1e300, 1), ('r', -1e300, -1e300, 1), "
                                      "('s', 5000000000, 5000000000, 1), ('t', X'3132', X'3132', 1), "
                                      "('u', 9.5e18, 9.5e18, 1), ('v', -2147483648.5, -9223372036854775808.0, 1), "
                                      "('w', '  7 ', ' -12', 1), ('x', 2147483648, 9223372036854775807, 1)",
                                      nullptr, nullptr, &failed);
    const std::string why = failed ? failed : "";
    sqlite3_free(failed);
    sqlite3_close(db);
    ASSERT_EQ(inserted, SQLITE_OK) << why;

    std::string error;
    MiniFrad all;
    ASSERT_TRUE(store->Query("main", kStatement, {}, all, error)) << error;
    ASSERT_EQ(all.NbRows, 24);
    DataServer::SetMaxFilteredRows(4);
    const std::vector<std::string> items = {"3", "-3", "12", "0", "7", "-12", "5000000000", "9223372036854775807",
                                            "-2147483648", "-9223372036854775808", "2147483647", "-2147483647",
                                            "NULL"};
    for (const int64_t column : {1, 2})
        for (const std::string& item : items)
            for (const bool unchecked : {false, true}) {
                SCOPED_TRACE("column " + std::to_string(column) + (unchecked ? " without " : " with ") + item);
                const std::vector<DataServer::RowFilter> filters = {CheckList(column, {item, "2020"}, unchecked)};
                MiniFrad expected, kept;
                ASSERT_TRUE(DataServer::FilterRows(filters, "Numbers", all, expected));
                std::string note;
                ASSERT_TRUE(DataServer::ReadFilteredRows(*store, "main", kStatement, "Numbers", filters, {}, -1, kept,
                                                         note, error))
                    << error;
                EXPECT_EQ(dstest::Cells(kept), dstest::Cells(expected));
                EXPECT_EQ(note, "") << "no row is left out";
            }
}

INSTANTIATE_TEST_SUITE_P(Stores, NumberCheckLists, ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
