// What only the SQLite store does: typed SQL tables any SQLite tool reads,
// one file per group, and SQLite's type names. The cases both stores share
// are in StoreCases_test.cpp.
#include "DataServerFixture.h"

#include "data/ColumnTypes.h"

#include <sqlite3.h>

namespace {

using dstest::MakeTable;

// Checks the store's results from outside, by opening its database file with the SQLite library or
// looking for the file on disk, and tests the mapping between column types and SQL type names
// directly. The fixture supplies the store and its folder.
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
    // Lists the declared types in column order, so they line up with the column names given above.
    sqlite3_prepare_v2(db, "SELECT type FROM pragma_table_info('mixed')", -1, &info, nullptr);
    std::vector<std::string> declared;
    while (sqlite3_step(info) == SQLITE_ROW)
        declared.push_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(info);
    sqlite3_stmt* nulls = nullptr;
    // The row of empty strings must be stored as real NULLs. The name when is an SQL keyword and
    // needs its quotes.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM mixed WHERE id IS NULL AND price IS NULL AND \"when\" IS NULL", -1, &nulls, nullptr);
    ASSERT_EQ(sqlite3_step(nulls), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(nulls, 0), 1);
    sqlite3_finalize(nulls);
    sqlite3_close(db);
    EXPECT_EQ(declared, (std::vector<std::string>{"INTEGER", "BIGINT", "FLOAT", "DOUBLE", "TEXT", "DATETIME",
                                                  "TEXT_IMAGE", "DOUBLE_LONGITUDE"}));
}

TEST_F(SqliteStore, EachGroupHasItsTablesFile)
{
    std::string error;
    DataServer::UserRecord ann;
    ann.name = "ann";
    ann.groups = {"main", "sales"};
    // Saving a user whose record names the group sales is enough to create that group's file.
    ASSERT_TRUE(store.SaveUser(ann, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(folder / "tables" / "sales.sqlite"));
}

TEST_F(SqliteStore, TypesMapBothWays)
{
    // The round trip also proves that no two types share an SQL name, since one of them would come
    // back as the other.
    for (int32_t type = TypeNull; type < TypeCount; ++type)
        EXPECT_EQ(DataServer::SqliteStore::TarvoType(DataServer::SqliteStore::SqlType(type)), type) << type;
    // Declared types of other tools follow SQLite's affinity rules.
    EXPECT_EQ(DataServer::SqliteStore::TarvoType("varchar(20)"), TypeText);
    // Foreign numeric names map to the wide types, whatever size the name suggests, and a blob has
    // no column type, hence -1.
    EXPECT_EQ(DataServer::SqliteStore::TarvoType("real"), TypeBigFloat);
    EXPECT_EQ(DataServer::SqliteStore::TarvoType("smallint"), TypeBigInt);
    EXPECT_EQ(DataServer::SqliteStore::TarvoType("blob"), -1);
}

} // namespace
