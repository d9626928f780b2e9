// The SQLite store: uploaded tables as typed SQL tables that round-trip
// Tarvo's column types and nulls, uploads that land whole or not at all, and
// the accounts, assets and dashboards it keeps.
#include "DataServerFixture.h"

#include "data/ColumnTypes.h"

#include <sqlite3.h>

namespace {

using dstest::Cells;
using dstest::MakeTable;
using DataServer::QueryLimits;

class SqliteStore : public dstest::StoreFixture {};

TEST_F(SqliteStore, TablesKeepTheirColumnTypesAndNulls)
{
    MiniFrad rows = MakeTable({"id", "big", "ratio", "price", "name", "when", "pic", "lon"},
                              {TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, TypeDatetime, 7, 8},
                              {{"1", "10000000000", "0.5", "2.25", "alpha", "1700000000000000000", "/a.png", "4.5"},
                               {"", "", "", "", "", "", "", ""},
                               {"-3", "-7", "1.5", "-0.125", "beta gamma", "0", "/b.png", "-120.25"}});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "mixed", rows, true, error)) << error;

    // Any SQLite tool sees ordinary typed columns.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder / "tables" / "main.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, "SELECT type FROM pragma_table_info('mixed')", -1, &info, nullptr);
    std::vector<std::string> declared;
    while (sqlite3_step(info) == SQLITE_ROW)
        declared.push_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
    sqlite3_finalize(info);
    sqlite3_stmt* nulls = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM mixed WHERE id IS NULL AND price IS NULL AND \"when\" IS NULL", -1, &nulls, nullptr);
    ASSERT_EQ(sqlite3_step(nulls), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(nulls, 0), 1);
    sqlite3_finalize(nulls);
    sqlite3_close(db);
    EXPECT_EQ(declared, (std::vector<std::string>{"INTEGER", "BIGINT", "FLOAT", "DOUBLE", "TEXT", "DATETIME",
                                                  "TEXT_IMAGE", "DOUBLE_LONGITUDE"}));

    MiniFrad back;
    ASSERT_TRUE(store.Query("main", "SELECT * FROM mixed", QueryLimits{}, back, error)) << error;
    ASSERT_TRUE(back.Validate(true));
    EXPECT_EQ(back.ColTypes, rows.ColTypes);
    EXPECT_EQ(back.ColNames, rows.ColNames);
    EXPECT_EQ(Cells(back), Cells(rows));
}

TEST_F(SqliteStore, AppendsAddRowsAndAReplaceStartsAgain)
{
    std::string error;
    const MiniFrad first = MakeTable({"a", "b"}, {TypeInt, TypeText}, {{"1", "x"}, {"2", "y"}});
    const MiniFrad second = MakeTable({"a", "b"}, {TypeInt, TypeText}, {{"3", "z"}});
    ASSERT_TRUE(store.WriteTable("main", "t", first, true, error)) << error;
    ASSERT_TRUE(store.WriteTable("main", "t", second, false, error)) << error;
    MiniFrad back;
    ASSERT_TRUE(store.Query("main", "SELECT a, b FROM t ORDER BY a", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(Cells(back), (std::vector<std::vector<std::string>>{{"1", "x"}, {"2", "y"}, {"3", "z"}}));
    ASSERT_TRUE(store.WriteTable("main", "t", second, true, error)) << error;
    ASSERT_TRUE(store.Query("main", "SELECT a, b FROM t", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(Cells(back), (std::vector<std::vector<std::string>>{{"3", "z"}}));
    EXPECT_EQ(store.Tables("main"), std::vector<std::string>{"t"});
}

TEST_F(SqliteStore, AFailedUploadLeavesTheTableAsItWas)
{
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "t", MakeTable({"a"}, {TypeInt}, {{"1"}, {"2"}}), true, error));
    // Rows of another shape are refused before any row lands.
    const MiniFrad wrong = MakeTable({"a", "b"}, {TypeInt, TypeInt}, {{"5", "6"}});
    EXPECT_FALSE(store.WriteTable("main", "t", wrong, false, error));
    EXPECT_NE(error.find("columns"), std::string::npos) << error;
    MiniFrad back;
    ASSERT_TRUE(store.Query("main", "SELECT count(*) AS n FROM t", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(Cells(back), (std::vector<std::vector<std::string>>{{"2"}}));

    const struct {
        const char* group;
        const char* table;
    } refused[] = {{"main", ""}, {"main", "sqlite_master"}, {"main", "a/b"}, {"main", " lead"},
                   {"main", "quote\"d"}, {"../up", "t"}, {"", "t"}};
    for (const auto& r : refused)
        EXPECT_FALSE(store.WriteTable(r.group, r.table, MakeTable({"a"}, {TypeInt}, {{"1"}}), true, error))
            << r.group << "/" << r.table;
    EXPECT_TRUE(store.WriteTable("main", "Sales 2024 (EU)", MakeTable({"a"}, {TypeInt}, {{"1"}}), true, error))
        << error;
}

TEST_F(SqliteStore, ColumnNamesSQLCannotHoldAreMadeDistinct)
{
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "t", MakeTable({"x", "X", "", "a\"b"}, {TypeInt, TypeInt, TypeInt, TypeInt},
                                                         {{"1", "2", "3", "4"}}),
                                 true, error))
        << error;
    MiniFrad back;
    ASSERT_TRUE(store.Query("main", "SELECT * FROM t", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(back.ColNames, (std::vector<std::string>{"x", "X (2)", "Column 3", "a\"b"}));
}

TEST_F(SqliteStore, AccountsAreSavedAndChangedAsOneTransaction)
{
    std::string error;
    DataServer::UserRecord ann;
    ann.name = "ann";
    ann.email = "ann@example.org";
    ann.groups = {"main", "sales"};
    ann.access = DataServer::Access::Editor;
    ASSERT_TRUE(store.SaveUser(ann, error)) << error;
    EXPECT_EQ(ann.id, 0);
    DataServer::UserRecord found;
    ASSERT_TRUE(store.FindUser("ANN", found)); // names compare without case
    EXPECT_EQ(found.groups, ann.groups);
    EXPECT_EQ(found.access, DataServer::Access::Editor);
    ASSERT_TRUE(store.FindUserByEmail("Ann@Example.org", found));
    // A group named by an account exists, with its tables file.
    EXPECT_EQ(store.Groups(), (std::vector<std::string>{"main", "sales"}));
    EXPECT_TRUE(std::filesystem::exists(folder / "tables" / "sales.sqlite"));

    DataServer::UserRecord bob;
    bob.name = "bob";
    DataServer::UserRecord clash;
    clash.name = "Ann";
    std::vector<DataServer::UserRecord> save{bob, clash};
    EXPECT_FALSE(store.ChangeUsers(save, {}, error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    EXPECT_FALSE(store.FindUser("bob", found)) << "the whole change is rolled back";
    save = {bob};
    ASSERT_TRUE(store.ChangeUsers(save, {0}, error)) << error;
    EXPECT_FALSE(store.FindUser("ann", found));
    ASSERT_TRUE(store.FindUser("bob", found));
}

TEST_F(SqliteStore, AssetsAndDashboardsAreKeptByGroup)
{
    std::string error;
    ASSERT_TRUE(store.PutAssets("main", "t", {{"/img/a.png", 'I', std::string("\x89PNG\0x", 6)}}, error)) << error;
    std::string bytes;
    ASSERT_TRUE(store.GetAsset("main", "/img/a.png", 'I', bytes));
    EXPECT_EQ(bytes, std::string("\x89PNG\0x", 6));
    EXPECT_FALSE(store.GetAsset("other", "/img/a.png", 'I', bytes));
    EXPECT_FALSE(store.GetAsset("main", "/img/a.png", 'A', bytes));
    ASSERT_TRUE(store.CopyAsset("main", "/img/a.png", "/img/b.png", "u", error)) << error;
    ASSERT_TRUE(store.GetAsset("main", "/img/b.png", 'I', bytes));

    ASSERT_TRUE(store.PutDashboard("main", "Sales", "doc-1", {{"geo", "world", "g"}}, error)) << error;
    ASSERT_TRUE(store.PutDashboard("main", "Sales", "doc-2", {}, error)) << error;
    std::string document;
    ASSERT_TRUE(store.GetDashboard("main", "Sales", document));
    EXPECT_EQ(document, "doc-2");
    ASSERT_EQ(store.Dashboards().size(), 1u);
    EXPECT_EQ(store.Dashboards()[0].name, "Sales");
}

TEST_F(SqliteStore, TypesMapBothWays)
{
    for (int32_t type = TypeNull; type < TypeCount; ++type)
        EXPECT_EQ(DataServer::SqliteStore::TarvoType(DataServer::SqliteStore::SqlType(type)), type) << type;
    // Declared types of other tools follow SQLite's affinity rules.
    EXPECT_EQ(DataServer::SqliteStore::TarvoType("varchar(20)"), TypeText);
    EXPECT_EQ(DataServer::SqliteStore::TarvoType("real"), TypeBigFloat);
    EXPECT_EQ(DataServer::SqliteStore::TarvoType("smallint"), TypeBigInt);
    EXPECT_EQ(DataServer::SqliteStore::TarvoType("blob"), -1);
}

} // namespace
