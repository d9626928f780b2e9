// What only the SQLite store does: typed SQL tables any SQLite tool reads,
// one file per group, and SQLite's type names. The cases both stores share
// are in StoreCases_test.cpp.
#include "DataServerFixture.h"

#include "data/values/ColumnTypes.h"
#include "dataserver/store/StatementGuard.h"

#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using dstest::MakeTable;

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
}

TEST_F(SqliteStore, EachGroupHasItsTablesFile)
{
    std::string error;
    DataServer::UserRecord ann;
    ann.name = "ann";
    ann.groups = {"main", "sales"};
    ASSERT_TRUE(store.SaveUser(ann, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(folder / "tables" / "sales.sqlite"));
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

TEST_F(SqliteStore, AppendsKeepTheTablesColumnTypesAndOddCellsReadWithoutOverflow)
{
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "counts", MakeTable({"n", "label"}, {TypeBigInt, TypeText}, {{"1", "a"}}),
                                 true, error))
        << error;
    // A real, or a text, does not go into the integer column; an integer does.
    EXPECT_FALSE(store.WriteTable("main", "counts", MakeTable({"n", "label"}, {TypeBigFloat, TypeText}, {{"-2.5", "b"}}),
                                  false, error));
    EXPECT_NE(error.find("column n"), std::string::npos) << error;
    EXPECT_FALSE(store.WriteTable("main", "counts", MakeTable({"n", "label"}, {TypeText, TypeText}, {{"x", "b"}}),
                                  false, error));
    ASSERT_TRUE(store.WriteTable("main", "counts", MakeTable({"n", "label"}, {TypeInt, TypeText}, {{"3", "c"}}), false,
                                 error))
        << error;
    MiniFrad result;
    ASSERT_TRUE(store.Query("main", "SELECT n FROM counts", DataServer::QueryLimits{}, result, error)) << error;
    EXPECT_EQ(dstest::Cells(result), (std::vector<std::vector<std::string>>{{"1"}, {"3"}}));

    // Reals another SQLite tool left in the integer column: none is cast
    // out of range (a null), a fraction keeps its whole part.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "tables" / "main.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO counts VALUES (1e300, 'huge'), (-2.5, 'half'), (-1e300, 'low')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(store.Query("main", "SELECT n FROM counts WHERE label IN ('huge', 'half', 'low') ORDER BY label",
                            DataServer::QueryLimits{}, result, error))
        << error;
    EXPECT_EQ(dstest::Cells(result), (std::vector<std::vector<std::string>>{{"-2"}, {"<null>"}, {"<null>"}}));
}

TEST_F(SqliteStore, UploadsToDifferentGroupsDoNotWaitForEachOther)
{
    std::string error;
    ASSERT_TRUE(store.AddGroup("other", error)) << error;
    std::vector<std::vector<std::string>> cells;
    for (int r = 0; r < 400'000; ++r)
        cells.push_back({std::to_string(r), "row " + std::to_string(r)});
    const MiniFrad large = MakeTable({"n", "label"}, {TypeBigInt, TypeText}, cells);
    std::atomic<bool> largeDone{false}, smallDone{false}, smallFirst{false};
    std::thread uploading([&] {
        std::string why;
        EXPECT_TRUE(store.WriteTable("main", "large", large, true, why)) << why;
        largeDone = true;
        smallFirst = smallDone.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(store.WriteTable("other", "small", MakeTable({"n"}, {TypeBigInt}, {{"1"}}), true, error)) << error;
    smallDone = true;
    const bool whileLargeRan = !largeDone.load();
    uploading.join();
    EXPECT_TRUE(whileLargeRan && smallFirst) << "the small upload to another group waited for the large one";
}

// The records' lookups are prepared once and kept between calls: a kept
// lookup holds no read of the file, so what another server on the same
// folder writes meanwhile (a session opened, then ended; an account's
// address changed) is seen by the very next lookup, though the one before
// stopped at the row it found.
TEST_F(SqliteStore, AKeptLookupSeesWhatAnotherServerWroteAtOnce)
{
    DataServer::SqliteStore other;
    std::string error;
    ASSERT_TRUE(other.Open(folder, error)) << error;
    ASSERT_TRUE(dstest::SaveReader(store, "first", "main", error)) << error;
    ASSERT_TRUE(dstest::SaveReader(store, "second", "main", error)) << error;
    const int64_t now = 1'800'000'000;
    DataServer::SessionRecord session, found;
    session.digest = "digest-of-a-cookie";
    session.userName = "first";
    DataServer::UserRecord first;
    ASSERT_TRUE(store.FindUser("first", first));
    session.userId = first.id;
    session.created = now;
    session.expires = now + 3600;
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(store.FindSession(session.digest, now, found)) << "round " << round;
        ASSERT_TRUE(other.AddSession(session, error)) << error;
        EXPECT_TRUE(store.FindSession(session.digest, now, found)) << "round " << round;
        EXPECT_EQ(found.userName, "first");
        // The lookup stopped at the row it found; the other server ends the session.
        ASSERT_TRUE(other.RemoveSession(session.digest));
    }
    EXPECT_FALSE(store.FindSession(session.digest, now, found));
    {
        DataServer::UserRecord renamed;
        ASSERT_TRUE(other.FindUser("second", renamed));
        renamed.email = "moved@example.org";
        ASSERT_TRUE(other.SaveUser(renamed, error)) << error;
        DataServer::UserRecord seen;
        ASSERT_TRUE(store.FindUser("second", seen));
        EXPECT_EQ(seen.email, "moved@example.org");
    }
}

// Many requests' lookups at once, each of another account: each gets its
// own answer, the kept statements taken by one caller at a time.
TEST_F(SqliteStore, LookupsAtOnceFromManyThreadsEachGetTheirOwnAnswer)
{
    constexpr int kAccounts = 8, kLookups = 300;
    std::string error;
    for (int a = 0; a < kAccounts; ++a)
        ASSERT_TRUE(dstest::SaveReader(store, "reader" + std::to_string(a), "main", error)) << error;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int a = 0; a < kAccounts; ++a)
        threads.emplace_back([&, a] {
            const std::string name = "reader" + std::to_string(a);
            for (int i = 0; i < kLookups; ++i) {
                DataServer::UserRecord user;
                if (!store.FindUser(name, user) || user.name != name || user.email != name + "@example.org")
                    ++wrong;
                DataServer::UserRecord none;
                if (store.FindUser(name + "-missing", none))
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}


// A data folder from before sessions kept the order they were made in: its
// sessions take the order of their seconds (ties as they were written), and
// the sign-in past the bound ends the first of them.
TEST(SqliteStoreSessions, AFileFromBeforeTheOrderKeepsItsSessionsOldestFirst)
{
    const std::filesystem::path folder = tarvo::test::ScratchDir("sessions-before");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "tarvo.sqlite").c_str(), &db), SQLITE_OK);
    std::string rows;
    // Written newest first; s-1 and s-0 share a second, s-1 written first.
    for (int i = int(DataServer::kMaxSessionsOfKind) - 1; i >= 0; --i)
        rows += (rows.empty() ? "" : ", ") + std::string("('s-") + std::to_string(i) + "', 3, 'ann', 'B', " +
                std::to_string(1000 + std::max(i, 1)) + ", 99000)";
    const std::string old = "CREATE TABLE sessions(digest TEXT PRIMARY KEY, user_id INTEGER NOT NULL, user_name TEXT NOT "
                            "NULL, kind TEXT NOT NULL, created INTEGER NOT NULL, expires INTEGER NOT NULL); "
                            "INSERT INTO sessions VALUES " + rows;
    ASSERT_EQ(sqlite3_exec(db, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    DataServer::SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder, error)) << error;
    // Each sign-in ends the oldest left, whatever the new ones' clock says.
    DataServer::SessionRecord found;
    for (const char* ended : {"s-1", "s-0", "s-2"}) {
        size_t pushedOut = 0;
        ASSERT_TRUE(store.AddSession({std::string("new-") + ended, 3, "ann", 'B', 900, 99000}, error, &pushedOut))
            << error;
        EXPECT_EQ(pushedOut, 1u);
        EXPECT_TRUE(store.PushedOutSession(ended, 2000)) << ended;
    }
    EXPECT_TRUE(store.FindSession("s-3", 2000, found));
}

} // namespace

namespace {

// The JSON functions a reader may call, each with the release of SQLite
// that brought it and a call of it: those of the linked SQLite run, the
// others are refused by their name, and the log's line names just those.
TEST(SqliteStoreFunctions, TheJsonFunctionsOfTheLinkedSqliteRunAndTheOthersAreRefusedByName)
{
    const struct {
        const char* name;
        int since; // sqlite3_libversion_number() of the release that has it
        const char* call;
    } cases[] = {
        {"json", 3038000, "json(' [1] ')"},
        {"json_extract", 3038000, "json_extract('{\"a\":1}', '$.a')"},
        {"json_type", 3038000, "json_type('[1]')"},
        {"json_valid", 3038000, "json_valid('[1]')"},
        {"json_array_length", 3038000, "json_array_length('[1,2]')"},
        {"json_array", 3038000, "json_array(1, 2)"},
        {"json_object", 3038000, "json_object('a', 1)"},
        {"json_insert", 3038000, "json_insert('{}', '$.a', 1)"},
        {"json_replace", 3038000, "json_replace('{\"a\":1}', '$.a', 2)"},
        {"json_set", 3038000, "json_set('{}', '$.a', 1)"},
        {"json_remove", 3038000, "json_remove('[1,2]', '$[0]')"},
        {"json_quote", 3038000, "json_quote('a')"},
        {"json_group_array", 3038000, "json_group_array(1)"},
        {"json_group_object", 3038000, "json_group_object('a', 1)"},
        {"json_error_position", 3042000, "json_error_position('[1')"},
        {"jsonb", 3045000, "jsonb('[1]')"},
        {"jsonb_array", 3045000, "jsonb_array(1)"},
        {"jsonb_object", 3045000, "jsonb_object('a', 1)"},
        {"jsonb_extract", 3045000, "jsonb_extract('{\"a\":1}', '$.a')"},
        {"jsonb_insert", 3045000, "jsonb_insert('{}', '$.a', 1)"},
        {"jsonb_replace", 3045000, "jsonb_replace('{\"a\":1}', '$.a', 2)"},
        {"jsonb_set", 3045000, "jsonb_set('{}', '$.a', 1)"},
        {"jsonb_remove", 3045000, "jsonb_remove('[1,2]', '$[0]')"},
        {"jsonb_group_array", 3045000, "jsonb_group_array(1)"},
        {"jsonb_group_object", 3045000, "jsonb_group_object('a', 1)"},
        {"json_pretty", 3046000, "json_pretty('[1]')"},
    };
    ASSERT_EQ(std::size(cases), DataServer::SqliteStore::JsonFunctions().size());
    const std::filesystem::path folder = tarvo::test::ScratchDir("sqlite-json");
    DataServer::SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder, error)) << error;
    ASSERT_TRUE(store.AddGroup("main", error)) << error;
    const int version = sqlite3_libversion_number();
    std::vector<std::string> names, absent;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        names.push_back(c.name);
        EXPECT_TRUE(DataServer::SafeFunction(c.name)) << "the guard lets a statement call it";
        const bool present = version >= c.since;
        if (!present)
            absent.push_back(c.name);
        MiniFrad result;
        const bool ran = store.Query("main", std::string("SELECT ") + c.call + " AS v", {}, result, error);
        EXPECT_EQ(ran, present) << error;
        if (!present)
            EXPECT_NE(error.find(std::string("no such function: ") + c.name), std::string::npos) << error;
    }
    EXPECT_EQ(names, DataServer::SqliteStore::JsonFunctions());
    EXPECT_EQ(DataServer::SqliteStore::MissingFunctions(names), absent);
    const std::string said = DataServer::SqliteStore::MissingJsonFunctionsSaid();
    EXPECT_EQ(said.empty(), absent.empty()) << said;
    for (const std::string& name : absent)
        EXPECT_NE(said.find(name), std::string::npos) << said;
    EXPECT_NE(said.find(DataServer::SqliteStore::LibraryVersion()), std::string::npos) << said;
}

} // namespace
