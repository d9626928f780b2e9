// What only the PostgreSQL store does: typed columns any PostgreSQL tool
// reads, a schema it creates and migrates by its version, read statements
// confined to the group's reader login, and a pool that replaces lost
// connections and says at once when the database cannot be reached.
#include "DataServerFixture.h"
#include "PostgresDirect.h"
#include "WebTestSupport.h"
#include "StoreKinds.h"

#include "data/values/ColumnTypes.h"
#include "core/basics/Report.h"
#include "support/RealDataServer.h"
#include "support/ReportCapture.h"

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using dstest::Answer;
using dstest::Cells;
using dstest::Direct;
using dstest::MakeTable;
using dstest::PostgresTestDatabase;
using DataServer::PostgresStore;
using DataServer::QueryLimits;
using Rows = std::vector<std::vector<std::string>>;

class PostgresStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PostgresTestDatabase::Server().empty())
            GTEST_SKIP() << PostgresTestDatabase::kSkip;
        std::string error;
        ASSERT_TRUE(database.Create(error)) << error;
        ASSERT_TRUE(store.Open(database.Location(), error, 4)) << error;
        ASSERT_TRUE(store.AddGroup("main", error)) << error;
        ASSERT_TRUE(store.AddGroup("other", error)) << error;
        ASSERT_TRUE(store.WriteTable("main", "sales",
                                     MakeTable({"region", "amount"}, {TypeText, TypeBigFloat},
                                               {{"north", "10"}, {"south", "2.5"}}),
                                     true, error))
            << error;
        ASSERT_TRUE(store.WriteTable("other", "secrets", MakeTable({"s"}, {TypeText}, {{"hidden"}}), true, error));
    }
    // The group's reader login as the server uses it: over TCP, with the
    // password the server keeps for it.
    std::string ReaderLocation(const std::string& group)
    {
        const std::string reader = store.ReaderRole(group);
        Direct server(database.Location());
        const Rows kept = server.Run("SELECT password FROM tarvo.reader_logins WHERE role = '" + reader + "'");
        EXPECT_TRUE(kept.size() == 1 && kept[0].size() == 1) << ::testing::PrintToString(kept);
        const std::string location = database.Location();
        return "postgresql://" + reader + ":" + (kept.empty() ? "" : kept[0].back()) +
               location.substr(location.find('@'));
    }
    std::string Refusal(const std::string& statement)
    {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store.Query("main", statement, QueryLimits{}, result, error)) << statement;
        return error;
    }

    PostgresTestDatabase database;
    PostgresStore store;
};

TEST_F(PostgresStoreTest, AnyPostgresToolSeesTypedColumns)
{
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "mixed",
                                 MakeTable({"id", "big", "price", "when", "pic"},
                                           {TypeInt, TypeBigInt, TypeBigFloat, TypeDatetime, 7},
                                           {{"1", "2", "2.5", "0", "/a.png"}, {"", "", "", "", ""}}),
                                 true, error))
        << error;
    Direct direct(database.Location());
    ASSERT_TRUE(direct.Ok());
    EXPECT_EQ(direct.Run("SELECT column_name, data_type, coalesce(domain_name, '') FROM information_schema.columns "
                         "WHERE table_schema = 'tarvo_g_main' AND table_name = 'mixed' ORDER BY ordinal_position"),
              (Rows{{"id", "integer", ""},
                    {"big", "bigint", ""},
                    {"price", "double precision", ""},
                    {"when", "bigint", "DATETIME"},
                    {"pic", "text", "TEXT_IMAGE"}}));
    EXPECT_EQ(direct.Run("SELECT count(*) FROM tarvo_g_main.mixed WHERE id IS NULL AND \"when\" IS NULL"), (Rows{{"1"}}));
}

TEST_F(PostgresStoreTest, RowsAppendToATableMadeElsewhereWithOtherTypes)
{
    // Numbers kept as numeric and texts as varchar: PostgreSQL converts the
    // rows' own types on the way in.
    Direct direct(database.Location());
    ASSERT_TRUE(direct.Ok());
    ASSERT_EQ(direct.Run("CREATE TABLE tarvo_g_main.ledger(amount numeric(12, 2), note varchar(20), day date)"),
              Rows{});
    ASSERT_EQ(direct.Run("GRANT SELECT ON tarvo_g_main.ledger TO " + store.ReaderRole("main")), Rows{});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "ledger",
                                 MakeTable({"amount", "note", "day"}, {TypeBigFloat, TypeText, TypeText},
                                           {{"12.5", "paid", "2026-12-28"}, {"", "due", "2027-01-05"}}),
                                 false, error))
        << error;
    EXPECT_EQ(direct.Run("SELECT amount::text, note, day::text FROM tarvo_g_main.ledger ORDER BY amount"),
              (Rows{{"12.50", "paid", "2026-12-28"}, {"<null>", "due", "2027-01-05"}}));

    // What the table's types cannot take is refused whole, naming the column:
    // a text in a number column by the store, a number past a smallint's
    // range or a text that is no date by PostgreSQL as it converts.
    ASSERT_EQ(direct.Run("ALTER TABLE tarvo_g_main.ledger ADD COLUMN units smallint"), Rows{});
    const struct {
        std::vector<int32_t> types;
        std::vector<std::string> cells;
        const char* says;
    } refused[] = {
        {{TypeText, TypeText, TypeText, TypeInt}, {"3", "x", "2027-01-01", "1"}, "column amount"},
        {{TypeBigFloat, TypeText, TypeText, TypeBigInt}, {"3", "x", "2027-01-01", "40000"}, "units"},
        {{TypeBigFloat, TypeText, TypeText, TypeInt}, {"3", "x", "someday", "1"}, "day"},
        {{TypeBigFloat, TypeText, TypeText, TypeBigFloat}, {"3", "x", "2027-01-01", "1.5"}, "column units"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(store.WriteTable("main", "ledger", MakeTable({"amount", "note", "day", "units"}, r.types,
                                                                  {r.cells, {"4", "y", "2027-01-02", "2"}}),
                                      false, error))
            << r.says;
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }
    EXPECT_EQ(direct.Run("SELECT count(*) FROM tarvo_g_main.ledger"), (Rows{{"2"}}));
}

TEST_F(PostgresStoreTest, TheSchemaIsMadeOnceAndMigratedByItsVersion)
{
    EXPECT_EQ(store.StoredSchemaVersion(), PostgresStore::SchemaVersion());
    // A second server on the same database finds the schema and its data.
    {
        PostgresStore again;
        std::string error;
        ASSERT_TRUE(again.Open(database.Location(), error)) << error;
        EXPECT_EQ(again.Tables("main"), std::vector<std::string>{"sales"});
    }
    // A database from a newer server is left alone, with a reason.
    Direct direct(database.Location());
    direct.Run("UPDATE tarvo.schema_version SET version = " + std::to_string(PostgresStore::SchemaVersion() + 1));
    PostgresStore newer;
    std::string error;
    EXPECT_FALSE(newer.Open(database.Location(), error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

// Every type's cells as PostgreSQL gives them, in both forms a result
// comes in: plain numbers and texts in binary form, any other type in the
// row in text form, whose escapes are undone.
TEST_F(PostgresStoreTest, ReadCellsOfEveryTypeComeAsStored)
{
    const struct {
        const char* statement;
        Rows cells;
    } cases[] = {
        {"SELECT 7::int2, -2::int4, 9223372036854775807::int8, '-9223372036854775807'::int8",
         {{"7", "-2", "9223372036854775807", "-9223372036854775807"}}},
        {"SELECT 'NaN'::float8 AS a, 'Infinity'::float8 AS b, '-Infinity'::float4 AS c, 1.5::float4 AS d, "
         "-0.125::float8 AS e",
         {{"nan", "inf", "-inf", "1.5", "-0.125"}}},
        {"SELECT E'a\\tb\\nc\\\\d\\re' AS t, NULL::text AS n, ''::varchar AS e, 'x'::char(3) AS c",
         {{"a\tb\nc\\d\re", "<null>", "", "x  "}}},
        {"SELECT E'a\\tb\\nc\\\\d\\re' AS t, NULL::text AS n, E'\\\\N' AS m, DATE '2024-02-29' AS d",
         {{"a\tb\nc\\d\re", "<null>", "\\N", "2024-02-29"}}},
        {"SELECT TIMESTAMP '2024-02-29 13:45:01.5' AS t, NULL::date AS d, 12.50::numeric(6, 2) AS n, "
         "NULL::numeric AS z, E'\\x01\\x7f' AS c",
         {{"2024-02-29 13:45:01.5", "<null>", "12.5", "<null>", "\x01\x7f"}}},
        {"SELECT true AS t, false AS f, NULL::bool AS n", {{"1", "0", "<null>"}}},
        {"SELECT true AS t, NULL::bool AS n, 1.5::numeric AS x", {{"1", "<null>", "1.5"}}},
        {"SELECT x, x::text || E'\\t' AS t FROM generate_series(1, 3) x ORDER BY x",
         {{"1", "1\t"}, {"2", "2\t"}, {"3", "3\t"}}},
        {"SELECT x::numeric, x::text || E'\\\\' AS t FROM generate_series(1, 2) x ORDER BY x",
         {{"1", "1\\"}, {"2", "2\\"}}},
        {"SELECT 1 AS a WHERE false", {}},
    };
    for (const auto& c : cases) {
        MiniFrad result;
        std::string error;
        ASSERT_TRUE(store.Query("main", c.statement, QueryLimits{}, result, error)) << c.statement << ": " << error;
        EXPECT_EQ(Cells(result), c.cells) << c.statement;
    }
}

TEST_F(PostgresStoreTest, StatementsReadOnlyTheirGroupsTables)
{
    const struct {
        const char* statement;
        const char* says;
    } cases[] = {
        {"SELECT * FROM tarvo.users", "refused"},
        {"SELECT password_hash FROM tarvo.users", "refused"},
        {"SELECT * FROM tarvo_g_other.secrets", "refused"},
        {"SELECT set_config('role', 'none', true)", "function set_config"},
        {"SELECT query_to_xml('SELECT * FROM tarvo.users', true, false, '')", "function query_to_xml"},
        // Unicode escapes spell what the grammar reads.
        {"SELECT * FROM U&\"tarvo\".users", "refused"},
        {"SELECT U&\"set\\005fconfig\"('role', 'none', true)", "function set_config"},
        {"SELECT pg_advisory_lock(1)", "function pg_advisory_lock"},
        {"SELECT ts_rewrite('a'::tsquery, 'SELECT * FROM tarvo.users')", "function ts_rewrite"},
        {"WITH d AS (DELETE FROM sales RETURNING *) SELECT * FROM d", ""},
        {"SELECT pg_read_file('/etc/passwd')", "refused"},
        {"SELECT nextval('x')", ""},
    };
    for (const auto& c : cases) {
        const std::string error = Refusal(c.statement);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.statement << " -> " << error;
    }
    MiniFrad result;
    std::string error;
    ASSERT_TRUE(store.Query("main", "SELECT count(*) FROM sales", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(Cells(result), (Rows{{"2"}}));
    ASSERT_TRUE(store.Query("other", "SELECT s FROM secrets", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(Cells(result), (Rows{{"hidden"}}));
}

// A failure is read by its SQLSTATE, not by its words (which a cluster's
// lc_messages may translate): a statement whose own error quotes the
// setting's name is no statement past the temporary-file bound. Readers
// run without parallel workers, each statement one backend.
TEST_F(PostgresStoreTest, FailuresAreReadByTheirStateAndReadersStartNoParallelWorkers)
{
    const struct {
        const char* statement;
        const char* starts; // the reader's text starts so
    } cases[] = {
        {"SELECT 'temp_file_limit'::int", "The statement failed: invalid input syntax"},
        {"SELECT 'temporary file size exceeds temp_file_limit (1kB)'::int", "The statement failed: invalid input"},
        {"SELECT 'out of memory'::int", "The statement failed: invalid input syntax"},
        {"SELECT 1 / 0 AS temp_file_limit", "The statement failed: division by zero"},
    };
    for (const auto& c : cases) {
        const std::string error = Refusal(c.statement);
        EXPECT_EQ(error.rfind(c.starts, 0), 0u) << c.statement << " -> " << error;
        EXPECT_EQ(error.find(DataServer::kReaderTempFilesText), std::string::npos) << c.statement;
    }
    MiniFrad result;
    std::string error;
    ASSERT_TRUE(store.Query("main",
                            "SELECT setting FROM pg_settings WHERE name = 'max_parallel_workers_per_gather'",
                            QueryLimits{}, result, error))
        << error;
    EXPECT_EQ(Cells(result), (Rows{{"0"}}));
}

// PostgreSQL reads a selected field that no column bears as a call on what
// it is selected from: `(x).f` and `t.f` are f(x) and f(t). Each such
// spelling of a refused function is refused before it reaches the
// database; the same spellings of an allowed function run as its call.
TEST_F(PostgresStoreTest, ARefusedFunctionIsRefusedWhereverAFieldSelectionCallsIt)
{
    const struct {
        const char* statement;
        const char* function;
    } refused[] = {
        {"SELECT (1::int8).pg_advisory_lock", "pg_advisory_lock"},
        {"SELECT ((4242::bigint)).PG_TRY_ADVISORY_LOCK", "pg_try_advisory_lock"},
        {"SELECT (1::int8).\"pg_advisory_lock_shared\"", "pg_advisory_lock_shared"},
        {"SELECT (7::int8).U&\"pg_advisory\\005fxact_lock\"", "pg_advisory_xact_lock"},
        {"SELECT (pg_backend_pid()).pg_cancel_backend", "pg_cancel_backend"},
        {"SELECT (0).pg_terminate_backend", "pg_terminate_backend"},
        {"SELECT ('SELECT 1'::text).ts_stat", "ts_stat"},
        {"SELECT ((ARRAY[1::int8])[1]).pg_advisory_lock", "pg_advisory_lock"},
        {"SELECT x.pg_advisory_lock FROM generate_series(1::int8, 3::int8) x", "pg_advisory_lock"},
        {"SELECT count(*) FROM generate_series(1::int8, 3::int8) x WHERE x.pg_advisory_lock IS NOT NULL",
         "pg_advisory_lock"},
        {"SELECT region FROM sales s ORDER BY (length(s.region)::int8).pg_advisory_lock", "pg_advisory_lock"},
        {"SELECT (SELECT x.pg_advisory_lock FROM generate_series(1::int8, 1::int8) x)", "pg_advisory_lock"},
        {"SELECT tarvo_g_main.sales.txid_current FROM sales", "txid_current"},
        {"SELECT t.lo_import FROM (VALUES ('/etc/passwd')) t(f)", "lo_import"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(Refusal(r.statement), "The statement may not call the function " + std::string(r.function))
            << r.statement;
    }
    Direct owner(database.Location());
    ASSERT_TRUE(owner.Ok());
    EXPECT_EQ(owner.Run("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND "
                        "database = (SELECT oid FROM pg_database WHERE datname = current_database())"),
              (Rows{{"0"}}));

    // The second line: the server's login here is a superuser, which may
    // take the refused functions from PUBLIC, so the reader's own login
    // cannot run one even past the grammar.
    Direct reader(ReaderLocation("main"));
    ASSERT_TRUE(reader.Ok());
    for (const char* direct : {"SELECT (1::int8).pg_advisory_lock", "SELECT pg_try_advisory_lock(1, 2)",
                               "SELECT pg_cancel_backend(pg_backend_pid())", "SELECT ts_stat('SELECT 1')",
                               "SELECT txid_current()"}) {
        const Rows ran = reader.Run(direct);
        ASSERT_FALSE(ran.empty()) << direct;
        EXPECT_EQ(ran[0][0], "ERROR") << direct;
        EXPECT_NE(ran[0].back().find("permission denied for function"), std::string::npos) << direct;
    }
    EXPECT_EQ(reader.Run("SELECT abs(-1), upper('a')"), (Rows{{"1", "A"}}));
    // Taken once: the server's next start finds nothing left to take.
    std::string error;
    {
        PostgresStore again;
        ASSERT_TRUE(again.Open(database.Location(), error)) << error;
    }
    EXPECT_EQ(reader.Run("SELECT pg_try_advisory_xact_lock(1)")[0][0], "ERROR");
    EXPECT_EQ(owner.Run("SELECT pg_try_advisory_xact_lock(1)"), (Rows{{"t"}})) << "the server's own login keeps them";

    const struct {
        const char* statement;
        Rows cells;
    } allowed[] = {
        {"SELECT x.abs FROM generate_series(-2, -1) x ORDER BY 1", {{"1"}, {"2"}}},
        {"SELECT (-3).abs", {{"3"}}},
        {"SELECT (s).region FROM sales s ORDER BY 1", {{"north"}, {"south"}}},
        {"SELECT s.region FROM sales s WHERE s.amount > 5", {{"north"}}},
        {"SELECT ('tarvo'::text).upper", {{"TARVO"}}},
        // Columns of subqueries, CTEs and functions of FROM, read as
        // PostgreSQL names them, whatever functions bear their names.
        {"SELECT q.upper, q.count FROM (SELECT upper(region), count(*) FROM sales GROUP BY 1) q ORDER BY 1",
         {{"NORTH", "1"}, {"SOUTH", "1"}}},
        {"WITH c(setseed) AS (SELECT 1) SELECT c.setseed FROM c", {{"1"}}},
        {"SELECT e.key, e.value::text, n.ordinality FROM jsonb_each('{\"a\": 1}') e, "
         "unnest(ARRAY['x']) WITH ORDINALITY n",
         {{"a", "1", "1"}}},
        {"SELECT s.region::varchar(2), (s.amount::numeric * 2)::text FROM sales s ORDER BY 1", {{"no", "20"}, {"so", "5.0"}}},
    };
    for (const auto& a : allowed) {
        MiniFrad result;
        std::string error;
        ASSERT_TRUE(store.Query("main", a.statement, QueryLimits{}, result, error)) << a.statement << ": " << error;
        EXPECT_EQ(Cells(result), a.cells) << a.statement;
    }
}

// PostgreSQL lets every login read the catalogs of its database, and the
// server's login (no superuser) cannot take that away: a reader of one
// group lists the names of another group's schema, tables, columns and
// reader role and the size of its tables, but the views that go by
// privilege list only its own group's tables, and no row, password or hash
// of another is read. The server's guide says the same.
TEST_F(PostgresStoreTest, AReaderListsOtherGroupsNamesButNoneOfTheirRows)
{
    const std::string otherReader = store.ReaderRole("other");
    const struct {
        std::string statement;
        const char* lists; // the one cell it reads; nullptr: refused or failed
    } cases[] = {
        // What the catalogs show every login.
        {"SELECT nspname FROM pg_namespace WHERE nspname = 'tarvo_g_other'", "tarvo_g_other"},
        {"SELECT tablename FROM pg_tables WHERE schemaname = 'tarvo_g_other'", "secrets"},
        {"SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
         "WHERE n.nspname = 'tarvo_g_other' AND c.relkind = 'r'", "secrets"},
        {"SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
         "WHERE c.relname = 'secrets' AND a.attnum > 0", "s"},
        {"SELECT rolname FROM pg_roles WHERE rolname = '" + otherReader + "'", otherReader.c_str()},
        {"SELECT tablename FROM pg_tables WHERE schemaname = 'tarvo' AND tablename = 'users'", "users"},
        {"SELECT pg_relation_size(c.oid)::text FROM pg_class c WHERE c.relname = 'secrets'", "8192"},
        // What goes by privilege: the reader's own group only.
        {"SELECT count(*) FROM information_schema.tables WHERE table_schema = 'tarvo_g_other'", "0"},
        {"SELECT count(*) FROM information_schema.columns WHERE table_name = 'secrets'", "0"},
        {"SELECT string_agg(table_name, ',') FROM information_schema.tables WHERE table_schema LIKE 'tarvo%'",
         "sales"},
        {"SELECT count(*) FROM pg_stats WHERE tablename = 'secrets'", "0"},
        // Rows, passwords and hashes: never; nor is the other group's schema named.
        {"SELECT s FROM tarvo_g_other.secrets", nullptr},
        {"SELECT pg_relation_size('tarvo_g_other.secrets')", nullptr},
        {"SELECT 'tarvo_g_other.secrets'::regclass::oid", nullptr},
        {"SELECT rolpassword FROM pg_authid", nullptr},
        {"SELECT passwd FROM pg_shadow", nullptr},
        {"SELECT password FROM tarvo.reader_logins", nullptr},
        {"SELECT count(*) FROM tarvo.users", nullptr},
    };
    for (const auto& c : cases) {
        MiniFrad result;
        std::string error;
        const bool read = store.Query("main", c.statement, QueryLimits{}, result, error);
        if (!c.lists) {
            EXPECT_FALSE(read) << c.statement << " read " << ::testing::PrintToString(Cells(result));
            continue;
        }
        EXPECT_TRUE(read) << c.statement << " -> " << error;
        if (read)
            EXPECT_EQ(Cells(result), (Rows{{c.lists}})) << c.statement;
    }
}

TEST_F(PostgresStoreTest, ReadStatementsRunAsTheGroupsReaderLoginWhichCannotSwitchBack)
{
    MiniFrad result;
    std::string error;
    const std::string reader = store.ReaderRole("main");
    ASSERT_TRUE(store.Query("main", "SELECT current_user, session_user", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(Cells(result), (Rows{{reader, reader}})) << "the statement's session is the reader's own login";

    // The reader login as the server uses it: over TCP, with the password
    // it keeps, which the database checks.
    Direct server(database.Location());
    ASSERT_TRUE(server.Ok());
    const Rows owner = server.Run("SELECT current_user");
    const std::string location = database.Location();
    const std::string where = location.substr(location.find('@'));
    EXPECT_FALSE(Direct("postgresql://" + reader + ":wrong" + where).Ok()) << "a wrong password is refused";
    Direct login(ReaderLocation("main"));
    ASSERT_TRUE(login.Ok());
    ASSERT_EQ(login.Run("SELECT count(*) FROM tarvo_g_main.sales"), (Rows{{"2"}}));

    // Every way to name another role, the server's own among them, and then
    // the other group's table.
    const std::string self = owner[0][0];
    const std::string attempts[] = {
        "RESET ROLE",
        "SET ROLE " + self,
        "SELECT set_config('role', '" + self + "', false)",
        "SET SESSION AUTHORIZATION " + self,
        "SET ROLE NONE",
        "SELECT query_to_xml('RESET ROLE; SELECT s FROM tarvo_g_other.secrets', true, false, '')",
        "SELECT query_to_xml('SELECT set_config(''role'', ''" + self + "'', false)', true, false, '')",
    };
    for (const std::string& attempt : attempts) {
        const Rows tried = login.Run(attempt);
        const Rows read = login.Run("SELECT s FROM tarvo_g_other.secrets");
        ASSERT_FALSE(read.empty()) << attempt;
        EXPECT_EQ(read[0][0], "ERROR") << attempt << " then read " << read[0][0];
        EXPECT_EQ(login.Run("SELECT current_user, session_user"), (Rows{{reader, reader}})) << attempt;
        const std::string said = tried.empty() || tried[0].size() < 2 ? "" : tried[0][1];
        EXPECT_EQ(said.find("hidden"), std::string::npos) << attempt << " -> " << said;
    }
}

TEST(PostgresStoreLogin, ALoginWithOnlyCreateRoleServesItsGroups)
{
    // As a team's database gives it: no superuser, a database of its own.
    if (PostgresTestDatabase::Server().empty())
        GTEST_SKIP() << PostgresTestDatabase::kSkip;
    PostgresTestDatabase database;
    std::string error;
    ASSERT_TRUE(database.Create(error)) << error;
    const std::string login = database.Name() + "_srv";
    ASSERT_TRUE(PostgresTestDatabase::Admin("DROP ROLE IF EXISTS " + login, error)) << error;
    ASSERT_TRUE(PostgresTestDatabase::Admin("CREATE ROLE " + login + " LOGIN CREATEROLE PASSWORD 'srv-pw'", error))
        << error;
    ASSERT_TRUE(PostgresTestDatabase::Admin("ALTER DATABASE " + database.Name() + " OWNER TO " + login, error))
        << error;
    const std::string location = database.Location();
    const std::string where = location.substr(location.find('@'));
    {
        // Closed before the database is dropped.
        PostgresStore store;
        ASSERT_TRUE(store.Open("postgresql://" + login + ":srv-pw" + where, error)) << error;
        ASSERT_TRUE(store.AddGroup("main", error)) << error;
        ASSERT_TRUE(store.AddGroup("other", error)) << error;
        ASSERT_TRUE(store.WriteTable("main", "sales", MakeTable({"n"}, {TypeInt}, {{"4"}, {"5"}}), true, error))
            << error;
        ASSERT_TRUE(store.WriteTable("other", "secrets", MakeTable({"s"}, {TypeText}, {{"hidden"}}), true, error))
            << error;
        MiniFrad result;
        ASSERT_TRUE(store.Query("main", "SELECT sum(n), current_user FROM sales", QueryLimits{}, result, error))
            << error;
        EXPECT_EQ(Cells(result), (Rows{{"9", store.ReaderRole("main")}}));
        EXPECT_FALSE(store.Query("main", "SELECT s FROM tarvo_g_other.secrets", QueryLimits{}, result, error));
        EXPECT_EQ(error, "The statement was refused: permission denied for schema tarvo_g_other");
    }
}

TEST_F(PostgresStoreTest, AReaderRoleWithoutALoginGetsOneWhenItsGroupIsRead)
{
    // As an older server left it: a role that cannot log in, no password kept.
    const std::string reader = store.ReaderRole("main");
    {
        Direct direct(database.Location());
        ASSERT_TRUE(direct.Ok());
        ASSERT_EQ(direct.Run("DELETE FROM tarvo.reader_logins"), Rows{});
        ASSERT_EQ(direct.Run("ALTER ROLE " + reader + " NOLOGIN"), Rows{});
    }
    PostgresStore again;
    std::string error;
    ASSERT_TRUE(again.Open(database.Location(), error)) << error;
    MiniFrad result;
    ASSERT_TRUE(again.Query("main", "SELECT count(*) FROM sales", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(Cells(result), (Rows{{"2"}}));
    Direct direct(database.Location());
    EXPECT_EQ(direct.Run("SELECT rolcanlogin FROM pg_roles WHERE rolname = '" + reader + "'"), (Rows{{"t"}}));
    EXPECT_EQ(direct.Run("SELECT count(*) FROM tarvo.reader_logins"), (Rows{{"1"}}));
    // A group that is not there stays not there.
    EXPECT_FALSE(again.Query("nowhere", "SELECT 1", QueryLimits{}, result, error));
    EXPECT_EQ(error, "No such database: nowhere");
}

TEST_F(PostgresStoreTest, ALostConnectionIsReplacedAndTheRequestAnswered)
{
    MiniFrad result;
    std::string error;
    ASSERT_TRUE(store.Query("main", "SELECT * FROM sales", QueryLimits{}, result, error)) << error;
    ASSERT_GE(store.OpenConnections(), 1);
    // The database ends every connection of the server (as a restart does).
    Direct direct(database.Location());
    ASSERT_TRUE(direct.Ok());
    EXPECT_EQ(direct.Run("SELECT count(*) > 0 FROM (SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                         "WHERE application_name = 'tarvo-server' AND datname = current_database()) t"),
              (Rows{{"t"}}));
    ASSERT_TRUE(store.Query("main", "SELECT * FROM sales", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(result.NbRows, 2);
    ASSERT_TRUE(store.WriteTable("main", "after", MakeTable({"a"}, {TypeInt}, {{"1"}}), true, error)) << error;
}

TEST_F(PostgresStoreTest, ManyThreadsShareTheBoundedPool)
{
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                MiniFrad result;
                std::string error;
                const std::string table = "t" + std::to_string(t);
                if (store.WriteTable("main", table, MakeTable({"a"}, {TypeInt}, {{std::to_string(i)}}), i == 0,
                                     error) &&
                    store.Query("main", "SELECT count(*) FROM " + table, QueryLimits{}, result, error) &&
                    Cells(result) == Rows{{std::to_string(i + 1)}})
                    ++answered;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 160);
    EXPECT_LE(store.OpenConnections(), 4);
}

// A read stopped early (its rows taken, a limit reached, its time out at
// any step) leaves its pooled connection idle for the next read: nothing of
// it still arrives, and its cancel, which travels apart from the
// connection, never ends the statement that follows. One connection serves
// all, so each stop meets the next statement on the same session.
TEST_F(PostgresStoreTest, AStoppedReadLeavesItsConnectionToTheNextWhole)
{
    PostgresStore single;
    std::string error;
    ASSERT_TRUE(single.Open(database.Location(), error, 1)) << error;
    const std::string endless =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    const std::string lateRows = "SELECT x, pg_sleep(CASE WHEN x > 50 THEN 30 ELSE 0 END) IS NULL AS s "
                                 "FROM generate_series(1, 100) x";
    const auto limits = [](int64_t take, int64_t maxRows, uint64_t maxBytes, int ms) {
        QueryLimits l;
        l.takeRows = take;
        l.maxRows = maxRows;
        l.maxBytes = maxBytes;
        l.maxTime = std::chrono::milliseconds(ms);
        return l;
    };
    const struct {
        std::string statement;
        QueryLimits limits;
        bool ok;
        const char* says;
        int64_t rows;
    } cases[] = {
        // Rows taken, with the rest still coming (half a million rows are
        // megabytes past what the sockets hold) or all already sent.
        {"SELECT x FROM generate_series(1, 500000) x", limits(1, 10'000'000, 1u << 30, 30'000), true, "", 1},
        {"SELECT x FROM generate_series(1, 500000) x", limits(1000, 10'000'000, 1u << 30, 30'000), true, "", 1000},
        {"SELECT x FROM generate_series(1, 1001) x", limits(1000, 10'000'000, 1u << 30, 30'000), true, "", 1000},
        {"SELECT x::text FROM generate_series(1, 20000) x", limits(3, 10'000'000, 1u << 30, 30'000), true, "", 3},
        {"SELECT x FROM generate_series(1, 3) x", limits(0, 10'000'000, 1u << 30, 30'000), true, "", 0},
        // Limits reached.
        {"SELECT x FROM generate_series(1, 500000) x", limits(-1, 10, 1u << 30, 30'000), false, "limit of 10 rows", 0},
        {"SELECT repeat('y', 1000) FROM generate_series(1, 100000) x", limits(-1, 10'000'000, 100'000, 30'000),
         false, " MiB", 0},
        // The time out before the statement's rows, between them, and at
        // each step of asking for them.
        {endless, limits(-1, 10'000'000, 1u << 30, 400), false, "ran longer", 0},
        {lateRows, limits(-1, 10'000'000, 1u << 30, 400), false, "ran longer", 0},
        {endless, limits(-1, 10'000'000, 1u << 30, 1), false, "ran longer", 0},
        {endless, limits(-1, 10'000'000, 1u << 30, 3), false, "ran longer", 0},
        {endless, limits(-1, 10'000'000, 1u << 30, 8), false, "ran longer", 0},
        {endless, limits(-1, 10'000'000, 1u << 30, 20), false, "ran longer", 0},
    };
    for (int round = 0; round < 3; ++round)
        for (const auto& c : cases) {
            MiniFrad result;
            const auto start = std::chrono::steady_clock::now();
            const bool ok = single.Query("main", c.statement, c.limits, result, error);
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(ok, c.ok) << c.statement << ": " << error;
            if (ok)
                EXPECT_EQ(result.NbRows, c.rows) << c.statement;
            else
                EXPECT_NE(error.find(c.says), std::string::npos) << c.statement << ": " << error;
            EXPECT_LT(took, c.limits.maxTime + std::chrono::seconds(5)) << c.statement;
            // The next statement on the same session runs whole.
            ASSERT_TRUE(single.Query("main", "SELECT count(*) FROM generate_series(1, 300000) x", QueryLimits{},
                                     result, error))
                << "after " << c.statement << " (" << c.limits.takeRows << "): " << error;
            EXPECT_EQ(Cells(result), (Rows{{"300000"}}));
            EXPECT_LE(single.OpenConnections(), 1);
        }
    // Nothing of the stopped statements still runs in the database.
    Direct direct(database.Location());
    EXPECT_EQ(direct.Run("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'tarvo-server' AND "
                         "datname = current_database() AND state <> 'idle'"),
              (Rows{{"0"}}));
}

// The server on PostgreSQL while the database goes away and comes back.
class PostgresServer : public dstest::ServerOnBothStores {
protected:
    ByteStream Statement(const std::string& sql)
    {
        ByteStream query;
        query.AddString("DBAlias", "tarvo");
        query.AddString("DBName", "main");
        query.AddStringVector("Parts", {sql});
        return query;
    }
    // Waits (a minute at most) until the database runs a statement of the
    // server's (a read shows as the COPY of its rows).
    bool WaitRunning(const std::string& fragment)
    {
        Direct direct(database->Location());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            // This database's only: tests in other processes read on the
            // same PostgreSQL at the same time.
            if (direct.Run("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'tarvo-server' AND "
                           "datname = '" + database->Name() + "' AND state = 'active' AND query LIKE '%" +
                           fragment + "%'") == Rows{{"1"}})
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // As a stop does: running statements end, no new connection is let in.
    // A connection that was being made when connections were closed may
    // still come up (and the server runs a read again on a new connection
    // once), so the stop ends every connection until none is left.
    bool Stop(bool stopped)
    {
        std::string error;
        if (!PostgresTestDatabase::Admin("ALTER DATABASE " + database->Name() + " ALLOW_CONNECTIONS " +
                                             (stopped ? "false" : "true"),
                                         error))
            return false;
        if (!stopped)
            return true;
        int quiet = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (quiet < 3 && std::chrono::steady_clock::now() < until) {
            if (!PostgresTestDatabase::Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                             "WHERE datname = '" + database->Name() + "'",
                                             error))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::vector<std::string> left;
            if (!PostgresTestDatabase::Run(PostgresTestDatabase::Server(),
                                           "SELECT count(*) FROM pg_stat_activity WHERE datname = '" +
                                               database->Name() + "'",
                                           error, &left))
                return false;
            quiet = left == std::vector<std::string>{"0"} ? quiet + 1 : 0;
        }
        return quiet == 3;
    }
};

TEST_P(PostgresServer, TheDatabaseStoppedMidQueryLeavesTheServerUpAndItRecovers)
{
    std::string error;
    ASSERT_TRUE(Served().WriteTable("main", "sales", MakeTable({"a"}, {TypeInt}, {{"1"}, {"2"}}), true, error));
    ASSERT_TRUE(SignInAsAdmin());
    tarvo::test::ReportCapture said(Report::Level::Error);
    // A statement that runs until the database goes away.
    std::future<Answer> slow = std::async(std::launch::async, [this] {
        return Ask("GTS", Statement("SELECT pg_sleep(600), a FROM sales"));
    });
    ASSERT_TRUE(WaitRunning("COPY ("));
    ASSERT_TRUE(Stop(true));
    const Answer cut = slow.get();
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.detail.rfind(DataServer::StoreUnavailableText, 0), 0u) << cut.detail;

    // While it is away every request is answered at once, and says why.
    const Answer listed = Ask("GTL", ByteStream());
    EXPECT_FALSE(listed.ok);
    EXPECT_EQ(listed.detail.rfind(DataServer::StoreUnavailableText, 0), 0u) << listed.detail;
    // A peer not signed in, the program's or the sign-in form's, is told
    // no more than that: the database's reason (its address, say) is the
    // log's.
    ASSERT_TRUE(Connect());
    const Answer signIn = SignIn("admin", adminPassword);
    EXPECT_FALSE(signIn.ok);
    EXPECT_EQ(signIn.detail, DataServer::StoreUnavailableText);
    const dstest::web::HttpAnswer form =
        dstest::web::Http(listener->Port(), "POST", "/ds/signin", {},
                          dstest::web::Form({{"user", "admin"}, {"password", adminPassword}}));
    EXPECT_EQ(form.status, 503) << form.body;
    EXPECT_NE(form.body.find(DataServer::StoreUnavailableText), std::string::npos) << form.body;
    EXPECT_EQ(form.body.find(database->Name()), std::string::npos) << form.body;
    EXPECT_EQ(form.body.find("127.0.0.1"), std::string::npos) << form.body;
    EXPECT_NE(said.Texts(Report::Level::Error).find(DataServer::StoreUnavailableText + std::string(": ")),
              std::string::npos)
        << "the log keeps the reason: " << said.Texts(Report::Level::Error);

    // Back: the same server signs in and answers again.
    ASSERT_TRUE(Stop(false));
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(SignIn("admin", adminPassword).ok);
    const Answer again = Ask("GTS", Statement("SELECT sum(a) AS s FROM sales"));
    ASSERT_TRUE(again.ok) << again.detail;
    MiniFrad table;
    ASSERT_TRUE(table.Load(again.reply.get(), false));
    EXPECT_EQ(Cells(table), (Rows{{"3"}}));
}

// A sign-in whose account the store could not look up is answered "The
// store is unavailable", never as a wrong password: the lookup is stopped
// while it waits on the accounts' table, by a cancel (its connection stays
// and reads as sound) or by ending its backend at every attempt. A backend
// ended once is replaced and the lookup made again, which signs in.
TEST_P(PostgresServer, ASignInWhoseLookupTheStoreCouldNotMakeSaysTheStoreIsUnavailable)
{
    struct Case {
        const char* what;
        const char* stop; // the function a superuser stops the lookup's backend with
        int times;        // the lookups stopped, each on a backend of its own
        bool signsIn;
    };
    const Case cases[] = {
        {"its statement cancelled", "pg_cancel_backend", 1, false},
        {"its backend ended at every attempt", "pg_terminate_backend", 2, false},
        {"its backend ended once", "pg_terminate_backend", 1, true},
    };
    for (const Case& c : cases) {
        Direct holder(database->Location()), looker(database->Location());
        ASSERT_TRUE(holder.Ok() && looker.Ok()) << c.what;
        ASSERT_EQ(holder.Run("BEGIN"), Rows{}) << c.what;
        ASSERT_EQ(holder.Run("LOCK TABLE tarvo.users IN ACCESS EXCLUSIVE MODE"), Rows{}) << c.what;
        ASSERT_TRUE(Connect()) << c.what;
        tarvo::test::ReportCapture said(Report::Level::Warning);
        std::future<Answer> signIn = std::async(std::launch::async, [this] { return SignIn("admin", adminPassword); });
        std::set<std::string> stopped;
        for (int i = 0; i < c.times; ++i) {
            // The lookup's backend, waiting for the table (one not stopped yet).
            std::string pid;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (pid.empty() && std::chrono::steady_clock::now() < until) {
                for (const auto& row :
                     looker.Run("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                                "application_name = 'tarvo-server' AND wait_event_type = 'Lock' AND "
                                "query LIKE '%FROM tarvo.users WHERE%'"))
                    if (row.size() == 1 && row[0] != "ERROR" && !stopped.count(row[0]))
                        pid = row[0];
                if (pid.empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ASSERT_FALSE(pid.empty()) << c.what << ": no lookup waits for the accounts' table";
            EXPECT_EQ(looker.Run(std::string("SELECT ") + c.stop + "(" + pid + ")"), (Rows{{"t"}})) << c.what;
            stopped.insert(pid);
        }
        ASSERT_EQ(holder.Run("COMMIT"), Rows{}) << c.what;
        ASSERT_EQ(signIn.wait_for(std::chrono::seconds(150)), std::future_status::ready) << c.what;
        const Answer answer = signIn.get();
        const std::string warnings = said.Texts(Report::Level::Warning);
        if (c.signsIn) {
            EXPECT_TRUE(answer.ok) << c.what << ": " << answer.detail;
        } else {
            EXPECT_FALSE(answer.ok) << c.what;
            EXPECT_EQ(answer.detail.rfind(DataServer::StoreUnavailableText, 0), 0u) << c.what << ": " << answer.detail;
            EXPECT_NE(warnings.find("the store is unavailable, the sign-in was not checked"), std::string::npos)
                << c.what << ": " << warnings;
        }
        EXPECT_EQ(warnings.find("wrong name or password"), std::string::npos) << c.what << ": " << warnings;
    }
    // No failure was counted: the password signs in at once.
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(SignIn("admin", adminPassword).ok);
}

INSTANTIATE_TEST_SUITE_P(Stores, PostgresServer, ::testing::Values(dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

TEST(PostgresStoreUnreachable, SaysTheStoreIsUnavailableAtOnce)
{
    // A port nothing listens on: the answer comes from the refused
    // connection, not from a wait.
    PostgresStore store;
    std::string error;
    EXPECT_FALSE(store.Open("postgresql://tarvo@127.0.0.1:1/none", error));
    EXPECT_EQ(error.rfind(DataServer::StoreUnavailableText, 0), 0u) << error;
}

} // namespace

namespace {

// The reader backends of the store's connections that are busy now.
int64_t BusyBackends(const std::string& location)
{
    Direct direct(location);
    const Rows busy = direct.Run("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'tarvo-server' AND "
                                 "datname = current_database() AND state = 'active' AND pid <> pg_backend_pid()");
    return busy.size() == 1 && busy[0].size() == 1 && busy[0][0] != "ERROR" ? std::stoll(busy[0][0]) : -1;
}

} // namespace

// PostgreSQL's loops whose cost grows with the product of two lengths and
// which never look for a cancel: each would keep its backend computing for
// hours, past the time limit, a cancel, pg_terminate_backend and the
// client's leaving. The listed ones are refused unless the argument that
// multiplies the cost is a short constant (with one they answer as
// PostgreSQL does); the others are not listed, and refused by name.
TEST_F(PostgresStoreTest, CallsPostgresCannotStopAreRefusedAndLeaveNoBackendBusy)
{
    const std::string longText = "repeat('a', 300000)";
    const std::string longSet = "repeat('b', 300000) || 'a'";
    const std::string needle = "'b' || repeat('a', 100000)";
    const std::string hay = "repeat('a', 20000000)";
    const std::string ints = "(SELECT array_agg(i) FROM generate_series(1, 300000) i)";
    const std::string same = "(SELECT array_agg(300000) FROM generate_series(1, 300000))";
    const std::string json = "(SELECT jsonb_agg(i) FROM generate_series(1, 300000) i)";
    const std::string sameJson = "(SELECT jsonb_agg(300000) FROM generate_series(1, 300000))";
    const std::string keys = "(SELECT array_agg(i::text) FROM generate_series(1, 300000) i)";
    const std::string refused[] = {
        "SELECT length(btrim(" + longText + ", " + longSet + "))",
        "SELECT length(ltrim(" + longText + ", " + longSet + "))",
        "SELECT length(rtrim(" + longText + ", " + longSet + "))",
        "SELECT length(trim(both " + longSet + " from " + longText + "))",
        "SELECT length(trim(leading " + longSet + " from " + longText + "))",
        "SELECT length(pg_catalog.\"btrim\"(" + longText + ", " + longSet + "))",
        "SELECT length(btrim(decode(repeat('61', 300000), 'hex'), decode(repeat('62', 300000) || '61', 'hex')))",
        "SELECT length(btrim(region, region)) FROM sales",
        "SELECT length(translate(" + longText + ", " + longSet + ", 'x'))",
        "SELECT strpos(" + hay + ", " + needle + ")",
        "SELECT position(" + needle + " in " + hay + ")",
        "SELECT length(replace(" + hay + ", " + needle + ", 'x'))",
        "SELECT split_part(" + hay + ", " + needle + ", 2)",
        "SELECT string_to_array(" + hay + ", " + needle + ")",
        "SELECT count(*) FROM string_to_table(" + hay + ", " + needle + ")",
        "SELECT strpos(region, repeat('n', 40)) FROM sales",
        "SELECT " + ints + " @> " + same,
        "SELECT " + same + " <@ " + ints,
        "SELECT " + ints + " && (SELECT array_agg(-i) FROM generate_series(1, 300000) i)",
        "SELECT " + ints + " OPERATOR(pg_catalog.@>) " + same,
        "SELECT arraycontains(" + ints + ", " + same + ")",
        "SELECT " + json + " @> " + sameJson,
        "SELECT jsonb_contained(" + sameJson + ", " + json + ")",
        "SELECT jsonb_object_agg(i, i) ?| " + keys + " FROM generate_series(1, 300000) i",
        "SELECT x @> ANY(ARRAY[" + same + "]) FROM (SELECT " + ints + " AS x) s",
    };
    QueryLimits limits;
    limits.maxTime = std::chrono::milliseconds(1000);
    for (const std::string& statement : refused) {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store.Query("main", statement, limits, result, error)) << statement;
        EXPECT_NE(error.find("PostgreSQL could not stop it at the time limit"), std::string::npos)
            << statement << ": " << error;
    }
    // With a short constant where the cost multiplies, the same calls run.
    const struct {
        std::string statement;
        Rows rows;
    } bounded[] = {
        {"SELECT btrim(region, 'nh') FROM sales ORDER BY 1", {{"ort"}, {"sout"}}},
        {"SELECT trim(both 'ns' from region), rtrim(region, 'h'::text) FROM sales ORDER BY 1",
         {{"orth", "nort"}, {"outh", "sout"}}},
        {"SELECT translate(region, 'nos', 'NOS') FROM sales ORDER BY 1", {{"NOrth"}, {"SOuth"}}},
        {"SELECT strpos(region, 'th'), position('o' in region) FROM sales ORDER BY 1", {{"4", "2"}, {"4", "2"}}},
        {"SELECT replace(region, 'th', '') || split_part(region, 'o', 2) FROM sales ORDER BY 1",
         {{"norrth"}, {"souuth"}}},
        {"SELECT ARRAY[1, 2, 3] @> ARRAY[2], " + ints + " && ARRAY[7], '{\"a\": 1}'::jsonb <@ jsonb_build_object('a', 1)",
         {{"1", "1", "1"}}},
    };
    for (const auto& c : bounded) {
        MiniFrad result;
        std::string error;
        ASSERT_TRUE(store.Query("main", c.statement, QueryLimits{}, result, error)) << c.statement << ": " << error;
        EXPECT_EQ(Cells(result), c.rows) << c.statement;
    }

    // What a reader may call is listed; anything else is refused by its
    // name, before it reaches the database, wherever the statement calls it.
    // Each of these computes the product of two sizes where no cancel
    // reaches it (two 20,000-point paths, two 8,000-point polygons, a
    // document searched by a path that compares every node with every
    // other), so that run it would keep its backend for minutes.
    const std::string path = "(SELECT ('[' || string_agg(i || ',' || (i % 7), ',') || ']')::path "
                             "FROM generate_series(1, 20000) i)";
    const std::string polygon = "(SELECT ('(' || string_agg(i || ',' || (i % 7), ',') || ')')::polygon "
                                "FROM generate_series(1, 8000) i)";
    const std::string document = "(SELECT ('<r>' || string_agg('<a>' || i || '</a><b>' || i || '</b>', '') || "
                                 "'</r>')::xml FROM generate_series(1, 20000) i)";
    const std::string object = "(SELECT jsonb_object_agg(i, i) FROM generate_series(1, 200000) i)";
    const std::string list = "(SELECT array_agg(i::text) FROM generate_series(1, 200000) i)";
    const struct {
        std::string statement;
        const char* name;
    } named[] = {
        {"SELECT " + object + " OPERATOR(pg_catalog.-) " + list, "OPERATOR(pg_catalog.-)"},
        {"SELECT jsonb_delete(" + object + ", " + list + ")", "jsonb_delete"},
        {"SELECT xpath('//a[. = //b]', " + document + ")", "xpath"},
        {"SELECT xpath_exists('//a[. = //b]', " + document + ")", "xpath_exists"},
        {"SELECT XMLEXISTS('//a[. = //b]' PASSING BY REF " + document + ")", "xmlexists"},
        {"SELECT count(*) FROM XMLTABLE('//a[. = //b]' PASSING " + document + " COLUMNS v text PATH '.')",
         "XMLTABLE"},
        {"SELECT XMLPARSE(DOCUMENT '<a/>')", "XMLPARSE"},
        {"SELECT " + path + " <-> " + path, "<->"},
        {"SELECT path_distance(" + path + ", " + path + ")", "path_distance"},
        {"SELECT " + path + " ?# " + path, "?#"},
        {"SELECT path_inter(" + path + ", " + path + ")", "path_inter"},
        {"SELECT " + polygon + " <-> " + polygon, "<->"},
        {"SELECT poly_distance(" + polygon + ", " + polygon + ")", "poly_distance"},
        {"SELECT poly_overlap(" + polygon + ", " + polygon + ")", "poly_overlap"},
        {"SELECT poly_contain(" + polygon + ", " + polygon + ")", "poly_contain"},
        {"SELECT pg_catalog.poly_contain(" + polygon + ", " + polygon + ")", "poly_contain"},
        {"SELECT region FROM sales WHERE length(region) > (SELECT count(*) FROM (SELECT poly_overlap(" + polygon +
             ", " + polygon + ")) p)",
         "poly_overlap"},
        {"SELECT public.abs(-1)", "public.abs"},
    };
    for (const auto& r : named) {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store.Query("main", r.statement, limits, result, error)) << r.statement;
        EXPECT_EQ(error, "The statement is refused: a reader may not call " + std::string(r.name) + " on PostgreSQL")
            << r.statement;
    }
    // `-` of a jsonb and a list of keys is the one pair of `-` that
    // multiplies: PostgreSQL itself finds the guard's operator for it,
    // however the types come (a list built in the statement, a cast of a
    // text); `-` of every other pair answers as PostgreSQL's.
    // (The list is built in the statement, short: two values gathered to
    // PostgreSQL's bound are more than one row's calls may read.)
    const std::string shortKeys = "string_to_array('1,2,3', ',')";
    for (const std::string& statement :
         {"SELECT " + object + " - " + shortKeys, std::string("SELECT '{\"a\": 1}'::jsonb - '{a}'::varchar[]"),
          "SELECT j - k FROM (SELECT " + object + " AS j, " + shortKeys + " AS k) s"}) {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store.Query("main", statement, limits, result, error)) << statement;
        EXPECT_EQ(error, "The statement is refused: a reader may not call jsonb - text[] on PostgreSQL") << statement;
    }
    MiniFrad result;
    std::string error;
    ASSERT_TRUE(store.Query("main",
                            "SELECT ('{\"a\": 1, \"b\": 2}'::jsonb - 'a')::text, ('[1, 2]'::jsonb - 0)::text, "
                            "amount - 1, DATE '2027-01-03' - DATE '2027-01-01', -amount FROM sales ORDER BY 3",
                            QueryLimits{}, result, error))
        << error;
    EXPECT_EQ(Cells(result), (Rows{{"{\"b\": 2}", "[2]", "1.5", "2", "-2.5"}, {"{\"b\": 2}", "[2]", "9", "2", "-10"}}));
    // A few seconds after the answers nothing of these statements computes on.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(BusyBackends(database.Location()), 0);
}

// What a reader may call that takes a size (a count, a width, a length,
// the bounds of a series) or works over a long value is stopped at the
// time limit or ends within a value's bound of 1 GB: a few seconds after
// each answer no backend computes on.
TEST_F(PostgresStoreTest, ListedCallsOverLargeSizesLeaveNoBackendBusy)
{
    const std::string sized[] = {
        "SELECT length(repeat('abc', 100000000))",
        "SELECT length(repeat(repeat('abc', 100000), 1000))",
        "SELECT length(lpad('x', 200000000, 'ab')), length(rpad('x', 200000000, 'abc'))",
        "SELECT length(format('%300000000s', 'x'))",
        "SELECT length(format('%-300000000s|%300000000s', 'x', 'y'))",
        "SELECT cardinality(array_fill(1, ARRAY[100000000]))",
        "SELECT count(*) FROM generate_series(1, 1000000000)",
        "SELECT count(*) FROM generate_series(now(), now() + interval '100 years', interval '1 second')",
        "SELECT count(*) FROM generate_subscripts(array_fill(1, ARRAY[100000000]), 1)",
        "SELECT count(*) FROM unnest(array_fill(1, ARRAY[100000000]))",
        "SELECT length(to_char(now(), repeat('YYYY', 50000000)))",
        "SELECT length(overlay(repeat('a', 300000000) placing repeat('b', 300000000) from 2))",
        "SELECT length(array_to_string(array_fill('abc'::text, ARRAY[10000000]), repeat('x', 30)))",
        "SELECT length(string_agg(repeat('x', 1000), ',')) FROM generate_series(1, 1000000)",
        "SELECT length(concat_ws(repeat('a', 100000000), 'b', 'c', 'd'))",
        "SELECT length(regexp_replace(repeat('a', 100000000), '(a|aa)*b', 'x'))",
        "SELECT repeat('a', 300000000) LIKE '%a%a%a%a%a%a%a%a%a%a%b'",
        "SELECT length(md5(repeat('ab', 150000000))), length(left(repeat('ab', 150000000), -1))",
        "SELECT length((repeat('7', 130000)::numeric / ('3.' || repeat('3', 16000))::numeric)::text)",
        "SELECT length(mod(repeat('7', 130000)::numeric, repeat('3', 65000)::numeric)::text)",
    };
    QueryLimits limits;
    limits.maxTime = std::chrono::milliseconds(1000);
    for (const std::string& statement : sized) {
        MiniFrad result;
        std::string error;
        const bool ran = store.Query("main", statement, limits, result, error);
        EXPECT_TRUE(ran || error.find("a reader may not call") == std::string::npos) << statement << ": " << error;
        // Asked until 10 s have passed: nothing else runs meanwhile. A
        // cancelled call may still finish a last step over its value (at
        // most 1 GB, a second or so alone, a few beside a busy machine); a
        // call PostgreSQL cannot stop computes on for minutes to hours.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (BusyBackends(database.Location()) != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(BusyBackends(database.Location()), 0) << statement;
    }
}

namespace {

// Until no statement of the server's is active or the bound has passed; the
// count then.
int64_t BusyAfter(const std::string& location, std::chrono::steady_clock::time_point until)
{
    int64_t busy = BusyBackends(location);
    while (busy != 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        busy = BusyBackends(location);
    }
    return busy;
}

// A constant of the statement's: text quoted for SQL.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

} // namespace

// A cast is a call of its type's input function, and a qualified name that
// is no column a call of the function it names: the types whose input
// PostgreSQL cannot stop (a multirange of five million ranges grew its
// backend past the machine's memory and the postmaster restarted every
// backend; tsquery's parse is quadratic), the functions reached by a field
// selection, normalize and many linear calls over one long value are
// refused by name, and a few seconds after the answers no backend computes
// on. Each listed type over the input worst for it ends at the time limit
// or within its value's bound.
TEST_F(PostgresStoreTest, TypesAndCallsPostgresCannotStopAreRefusedAndLeaveNoBackendBusy)
{
    const std::string ranges = "(SELECT '{' || string_agg('[' || i || ',' || (i + 1) || ')', ',') || '}' "
                               "FROM generate_series(1, 5000000, 2) i)";
    const std::string hundredMegabytes = "(SELECT repeat('ab', 50000000) AS x)";
    std::string md5s = "md5(x)", products = "x * x", thirtyDigests = "md5(x)", manyProducts = "x * x";
    for (int n = 1; n < 30; ++n)
        thirtyDigests += " || md5(x)";
    for (int n = 1; n < 30; ++n)
        manyProducts += " + x * x";
    for (int n = 1; n < 200; ++n)
        md5s += " || md5(x)";
    for (int n = 1; n < 400; ++n)
        products += " + x * x";
    // 64 divisions of the largest numerics, about 0.3 s each here.
    std::string divisions = "x / y";
    for (int n = 1; n < 64; ++n)
        divisions += ", x / y";
    const std::string largestNumerics =
        "(SELECT " + std::string(130000, '7') + " AS x, " + std::string(16000, '3') + " AS y) s";
    const struct {
        std::string statement;
        std::string refusal;
    } refused[] = {
        {"SELECT (" + ranges + ")::int4multirange", "a reader may not make a value of type int4multirange"},
        {"SELECT cardinality(CAST(" + ranges + " AS int4range[]))", "a reader may not make a value of type int4range[]"},
        {"SELECT length(((repeat('a | ', 1000000) || 'a')::tsquery)::text)", "a reader may not make a value of type tsquery"},
        {"SELECT length(CAST(repeat('a ', 1000000) AS tsvector)::text)", "a reader may not make a value of type tsvector"},
        {"SELECT " + Quoted("(1,2)") + "::pg_catalog.point", "a reader may not make a value of type point"},
        {"SELECT (0.5).setseed", "a reader may not call setseed"},
        {"SELECT (x).to_tsquery FROM " + hundredMegabytes + " s", "a reader may not call to_tsquery"},
        {"SELECT s.x.plainto_tsquery FROM " + hundredMegabytes + " s", "a reader may not call plainto_tsquery"},
        {"SELECT s.factorial FROM sales s", "a reader may not call factorial"},
        {"SELECT (region).xml_is_well_formed FROM sales", "a reader may not call xml_is_well_formed"},
        {"SELECT length(normalize(repeat(chr(769), 40000) || repeat(chr(820), 40000), NFC))",
         "a reader may not call normalize"},
        {"SELECT (repeat(chr(769), 40000) || repeat(chr(820), 40000)) IS NFD NORMALIZED",
         "a reader may not call is_normalized"},
        {"SELECT length(" + md5s + ") FROM " + hundredMegabytes + " s",
         "bytes in one row ("},
        {"SELECT length((" + products + ")::text) FROM (SELECT repeat('7', 60000)::numeric AS x) s",
         "bytes in one row ("},
        {"SELECT " + divisions + " FROM " + largestNumerics, "The statement's numeric arithmetic may not take more than"},
        {"SELECT length((" + manyProducts + ")::text) FROM (SELECT repeat('7', 65000)::numeric AS x) s",
         "The statement's numeric arithmetic may not take more than"},
        {"SELECT jsonb_typeof(('[' || repeat('[1,1],', 10000000) || '1]')::jsonb)",
         "a reader may make a value of type jsonb on PostgreSQL only from a constant"},
        {"SELECT cardinality(('{' || repeat('a,', 50000000) || 'a}')::text[])",
         "a reader may make a value of type text[] on PostgreSQL only from a constant"},
    };
    QueryLimits limits;
    limits.maxTime = std::chrono::milliseconds(1000);
    for (const auto& r : refused) {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store.Query("main", r.statement, limits, result, error)) << r.statement.substr(0, 200);
        EXPECT_NE(error.find(r.refusal), std::string::npos) << r.statement.substr(0, 200) << ": " << error;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(BusyBackends(database.Location()), 0);

    // Each listed type made from the longest text a statement makes in its
    // time (whitespace around a number, a number of every digit numeric
    // holds, a text cut to a width, a date after a long run of spaces), json,
    // jsonb and arrays from the longest constant and the deepest nesting the
    // guard lets through, and listed calls over runs of combining marks.
    std::string megabyteArray = "[1";
    while (megabyteArray.size() + 3 < (1 << 20))
        megabyteArray += ",1";
    megabyteArray += "]";
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string elements = "{" + megabyteArray.substr(1, megabyteArray.size() - 2) + "}";
    const std::string worst[] = {
        "SELECT (repeat(' ', 260000000) || '1')::int4",
        "SELECT (repeat('0', 260000000) || '1')::int8",
        "SELECT (repeat(' ', 260000000) || '1')::smallint",
        "SELECT (repeat('0', 260000000) || '1.5')::numeric",
        "SELECT (repeat('9', 131072) || '.' || repeat('9', 16383))::numeric(1000, 2)",
        "SELECT (repeat('0', 260000000) || '1e3')::float8",
        "SELECT (repeat('0', 260000000) || '1')::real",
        "SELECT (repeat(' ', 260000000) || 't')::boolean",
        "SELECT length(repeat('é', 130000000)::varchar(10))",
        "SELECT length(repeat('é', 130000000)::character(10))",
        "SELECT length(('x')::character(10485760))",
        "SELECT length(repeat('é', 130000000)::name)",
        "SELECT repeat('a', 260000000)::\"char\"",
        "SELECT (repeat(' ', 260000000) || '2024-01-02')::date",
        "SELECT (repeat(' ', 260000000) || '2024-01-02 03:04')::timestamptz",
        "SELECT (repeat(' ', 260000000) || '03:04')::time with time zone",
        "SELECT (repeat('1 day ', 30000000))::interval",
        "SELECT (repeat('a', 260000000))::uuid",
        "SELECT length(repeat('ab', 130000000)::text)",
        "SELECT jsonb_typeof(" + Quoted(megabyteArray) + "::jsonb)",
        "SELECT json_typeof(" + Quoted(megabyteArray) + "::json)",
        "SELECT jsonb_typeof(" + Quoted(deep) + "::jsonb)",
        "SELECT cardinality(" + Quoted(elements) + "::numeric[])",
        "SELECT cardinality(" + Quoted(elements) + "::text[])",
        "SELECT cardinality(" + Quoted(std::string(100000, '{') + "1" + std::string(100000, '}')) + "::int[])",
        // Listed calls over long runs of combining marks.
        "SELECT length(upper(repeat(chr(769), 30000000)))",
        "SELECT length(initcap(repeat('a' || chr(769) || chr(820), 12000000)))",
        "SELECT length(reverse(repeat(chr(769) || chr(820), 30000000)))",
        "SELECT length(regexp_replace(repeat(chr(769), 30000000), '(' || chr(769) || ')+$', 'x'))",
        // The most of one row's calls over one value the guard lets through:
        // 30 digests of 32 MB, the most numeric arithmetic (the slowest,
        // a division of 130,000 by 66,000 digits, and two products of
        // numerics as long as a stored cell), the largest value made and
        // read again.
        "SELECT length(" + thirtyDigests + ") FROM (SELECT repeat('ab', 16000000) AS x) s",
        "SELECT length((x / y)::text) FROM (SELECT repeat('7', 130000)::numeric AS x, repeat('3', 66000)::numeric AS "
        "y) s",
        "SELECT length((x * x + x * x)::text) FROM (SELECT repeat('7', 65000)::numeric AS x) s",
        "SELECT length((x % y)::text), length(sqrt(y)::text) FROM (SELECT repeat('7', 130000)::numeric AS x, "
        "repeat('3', 32000)::numeric AS y) s",
        "SELECT length(x || 'a') FROM (SELECT repeat('ab', 134217000) AS x) s",
    };
    for (const std::string& statement : worst) {
        MiniFrad result;
        std::string error;
        const bool ran = store.Query("main", statement, limits, result, error);
        // Each is within the guard's bounds: it runs, or PostgreSQL stops it.
        EXPECT_TRUE(ran || (error.find("a reader may") == std::string::npos &&
                            error.find("The statement may") == std::string::npos &&
                            error.find("The statement's calls may") == std::string::npos))
            << statement.substr(0, 200) << ": " << error;
        const auto answered = std::chrono::steady_clock::now();
        EXPECT_EQ(BusyAfter(database.Location(), answered + std::chrono::seconds(3)), 0) << statement.substr(0, 200);
        // What still runs is not left to the next statement's count.
        BusyAfter(database.Location(), std::chrono::steady_clock::now() + std::chrono::seconds(60));
    }
}

// An uploaded table named like a type stands behind pg_catalog's on the
// reader's search_path, so the type keeps its meaning; one named like a
// relation of the catalog is still what the group's statements read by its
// name.
TEST_F(PostgresStoreTest, ATableNamedLikeATypeOrACatalogRelationLeavesBothWorking)
{
    std::string error;
    for (const char* name : {"text", "date", "jsonb", "int4", "point", "name", "pg_class", "pg_type"})
        ASSERT_TRUE(store.WriteTable("main", name, MakeTable({"n", "relname"}, {TypeBigInt, TypeText}, {{"7", name}}),
                                     true, error))
            << name << ": " << error;
    const struct {
        const char* statement;
        Rows cells;
    } cases[] = {
        {"SELECT 1::text, '2024-01-02'::date::text, ('{\"a\": 2}'::jsonb ->> 'a'), '5'::int4, 'x'::name::text",
         {{"1", "2024-01-02", "2", "5", "x"}}},
        {"SELECT n::text || relname, CAST(n AS int4), text(n) FROM text", {{"7text", "7", "7"}}},
        {"SELECT d.n::text FROM date d JOIN jsonb j ON j.n = d.n JOIN int4 i ON i.n = j.n", {{"7"}}},
        {"SELECT relname FROM pg_class", {{"pg_class"}}},
        {"SELECT c.relname, t.relname FROM pg_class c JOIN pg_type t USING (n)", {{"pg_class", "pg_type"}}},
        {"SELECT relname FROM point UNION ALL SELECT relname FROM name ORDER BY 1", {{"name"}, {"point"}}},
        {"SELECT count(*) > 100 FROM pg_catalog.pg_class", {{"1"}}},
        {"WITH pg_class AS (SELECT 'mine' AS relname) SELECT relname FROM pg_class", {{"mine"}}},
    };
    for (const auto& c : cases) {
        MiniFrad result;
        ASSERT_TRUE(store.Query("main", c.statement, QueryLimits{}, result, error)) << c.statement << ": " << error;
        EXPECT_EQ(Cells(result), c.cells) << c.statement;
    }
}

namespace {

// The peak resident memory of a process (VmHWM), in kB; -1 when it cannot
// be read (PostgreSQL on another machine, or another user's process).
int64_t PeakKilobytes(int64_t pid)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return -1;
    char line[256];
    int64_t peak = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            peak = std::atoll(line + 6);
    std::fclose(status);
    return peak;
}

} // namespace

// No statement of a reader grows its backend past the bound the server's guide states
// (1.5 GB): not the largest value the guard lets a statement make (256
// MiB, which PostgreSQL holds twice while it folds a constant expression),
// nor that value read again, nor one row holding as many values as its
// reads allow, nor the listed types whose input grows most over their text
// (jsonb and an array from the longest constant the guard lets through).
// Each is measured on a backend of its own, from the peak its process
// reports; past the bounds the guard refuses the statement.
TEST_F(PostgresStoreTest, AReaderBackendPeaksWithinItsStatedBound)
{
    std::string jsonb = "[";
    while (jsonb.size() + 8 < (1 << 20))
        jsonb += "[[1]],";
    jsonb += "1]";
    const struct {
        std::string statement;
        bool runs;
    } statements[] = {
        {"SELECT length(repeat('ab', 134217728))", true},
        {"SELECT length(x || 'a') FROM (SELECT repeat('ab', 134217000) AS x) s", true},
        {"SELECT length(x || 'a') + length(x || 'b') + length(x || 'c') FROM (SELECT repeat('ab', 67000000) AS x) s",
         true},
        {"SELECT length(repeat('ab', 67000000) || 'a') + length(repeat('ab', 67000000) || 'b') + "
         "length(repeat('ab', 67000000) || 'c')",
         true},
        {"SELECT length(repeat('ab', 67000000) || repeat('ab', 67000000)) + "
         "length(repeat('ab', 67000000) || repeat('ab', 67000000))",
         true},
        {"SELECT length(repeat('ab', 134217729))", false},
        {"SELECT length(x || x) FROM (SELECT repeat('ab', 134217000) AS x) s", false},
        {"SELECT length(x || 'a') + length(x || 'b') + length(x || 'c') FROM (SELECT repeat('ab', 90000000) AS x) s",
         false},
        {"SELECT jsonb_array_length('" + jsonb + "'::jsonb)", true},
        {"SELECT cardinality('{" + jsonb.substr(1, jsonb.size() - 2) + "}'::text[])", true},
    };
    constexpr int64_t kBound = 1'500'000'000 / 1024; // kB
    for (const auto& c : statements) {
        PostgresStore own;
        std::string error;
        ASSERT_TRUE(own.Open(database.Location(), error, 1)) << error;
        QueryLimits limits;
        limits.maxTime = std::chrono::minutes(5);
        MiniFrad result;
        const bool ran = own.Query("main", c.statement, limits, result, error);
        EXPECT_EQ(ran, c.runs) << c.statement.substr(0, 100) << ": " << error;
        if (!c.runs) {
            EXPECT_NE(error.find("The statement"), std::string::npos) << error;
            continue;
        }
        MiniFrad pid;
        ASSERT_TRUE(own.Query("main", "SELECT pg_backend_pid()", limits, pid, error)) << error;
        const int64_t peak = PeakKilobytes(std::stoll(Cells(pid)[0][0]));
        if (peak < 0)
            GTEST_SKIP() << "the backend's memory cannot be read here";
        std::printf("%s...: %s, peak %lld kB\n", c.statement.substr(0, 50).c_str(), ran ? "ran" : error.c_str(),
                    static_cast<long long>(peak));
        EXPECT_LT(peak, kBound) << c.statement.substr(0, 100);
    }
}

// What slips past the grammar and still cannot be stopped (a short set over
// a long text translates for seconds, one step PostgreSQL never interrupts)
// holds at most two backends of its group: while they compute, the group's
// next statements are refused, saying why, rather than each leaving one more
// backend busy; once they have ended the group's statements run again.
namespace {

// A long text of the group "main", and a statement of about ten seconds of
// translating it that PostgreSQL never interrupts: nearly all of it past a
// time limit of one second.
std::string UnstoppableStatement(const std::string& location, PostgresStore& store)
{
    Direct direct(location);
    EXPECT_EQ(direct.Run("CREATE TABLE " + PostgresStore::GroupSchema("main") +
                         ".long_text AS SELECT repeat('a', 100000000) AS t; GRANT SELECT ON " +
                         PostgresStore::GroupSchema("main") + ".long_text TO " + store.ReaderRole("main")),
              Rows{});
    return "SELECT length(translate(t, 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbba', 'x')) FROM long_text";
}

// Until no statement of the server's is active any more (a minute at most).
void WaitForIdleBackends(const std::string& location)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (BusyBackends(location) > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

} // namespace

TEST_F(PostgresStoreTest, StatementsPostgresCannotStopHoldTwoBackendsOfTheirGroupAtMost)
{
    const std::string slow = UnstoppableStatement(database.Location(), store);
    ASSERT_FALSE(HasFailure());
    QueryLimits limits;
    limits.maxTime = std::chrono::milliseconds(1000);
    int refusals = 0;
    for (int i = 0; i < 6; ++i) {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store.Query("main", slow, limits, result, error));
        refusals += error.find("still run in PostgreSQL") != std::string::npos;
        EXPECT_LE(BusyBackends(database.Location()), 2) << "after statement " << i;
    }
    EXPECT_GE(refusals, 1);
    // The other groups' readers are not held up meanwhile.
    MiniFrad result;
    std::string error;
    EXPECT_TRUE(store.Query("other", "SELECT s FROM secrets", QueryLimits{}, result, error)) << error;
    WaitForIdleBackends(database.Location());
    ASSERT_TRUE(store.Query("main", "SELECT region FROM sales ORDER BY 1", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(Cells(result), (Rows{{"north"}, {"south"}}));
}

// The statements PostgreSQL cannot stop count against the account that sent
// them, not against its group's reader login: while one viewer's two still
// compute, that viewer's next is refused, and the group's other readers
// (who read through the same login) are served at once.
TEST_F(PostgresStoreTest, UnstoppableStatementsOfOneAccountHoldNoOtherAccountOfTheGroup)
{
    const std::string slow = UnstoppableStatement(database.Location(), store);
    ASSERT_FALSE(HasFailure());
    QueryLimits viewer;
    viewer.account = 7;
    viewer.maxTime = std::chrono::milliseconds(1000);
    std::string error;
    for (int i = 0; i < 2; ++i) {
        MiniFrad result;
        EXPECT_FALSE(store.Query("main", slow, viewer, result, error));
        EXPECT_EQ(error.find("still run in PostgreSQL"), std::string::npos) << "statement " << i << ": " << error;
    }
    MiniFrad refused;
    EXPECT_FALSE(store.Query("main", "SELECT region FROM sales ORDER BY 1", viewer, refused, error));
    EXPECT_NE(error.find("still run in PostgreSQL"), std::string::npos) << error;
    for (const int64_t other : {int64_t(8), int64_t(-1)}) {
        QueryLimits limits;
        limits.account = other;
        MiniFrad result;
        ASSERT_TRUE(store.Query("main", "SELECT region FROM sales ORDER BY 1", limits, result, error))
            << "account " << other << ": " << error;
        EXPECT_EQ(Cells(result), (Rows{{"north"}, {"south"}}));
    }
    EXPECT_LE(BusyBackends(database.Location()), 2);
    WaitForIdleBackends(database.Location());
    MiniFrad again;
    ASSERT_TRUE(store.Query("main", "SELECT region FROM sales ORDER BY 1", viewer, again, error)) << error;
    EXPECT_EQ(Cells(again), (Rows{{"north"}, {"south"}}));
}

// A stop of the server (SIGTERM) leaves nothing of its readers' statements
// running in the database: a reader's backend sees within a second that
// the server has gone, rather than computing on to its time limit.
TEST(PostgresServerStop, SigtermLeavesNoReaderBackendRunning)
{
    tarvo::test::RealDataServer server(dstest::StoreKind::Postgres, {});
    if (!server.SkipReason().empty())
        GTEST_SKIP() << server.SkipReason();
    ASSERT_TRUE(server.Started()) << server.Output();
    dstest::WireClient wire(server.Port());
    std::optional<ByteStream> greeting = wire.Message(0);
    std::string text, stamp;
    ASSERT_TRUE(greeting && greeting->GetString("W", text) && greeting->GetString("T", stamp));
    ASSERT_TRUE(wire.Send(dstest::SignInRequest(text, stamp, "admin", server.AdminPassword(), "STAT_1")));
    ASSERT_TRUE(wire.Message(1));
    ByteStream query = ServerConnect::InitBStream("GTS", "GTS_1");
    query.AddString("DBAlias", "tarvo");
    query.AddString("DBName", "main");
    query.AddStringVector("Parts", {"SELECT pg_sleep(25) AS s"});
    ASSERT_TRUE(wire.Send(query));
    // The reader's own statement: the guard's look at the group's tables
    // runs on the same backend just before it.
    const std::string busy = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                             "usename LIKE 'tarvo_r_%' AND state = 'active' AND query LIKE '%pg_sleep(25)%'";
    Direct direct(server.StoreLocation());
    ASSERT_TRUE(direct.Ok());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (direct.Run(busy) != Rows{{"1"}} && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(direct.Run(busy), (Rows{{"1"}})) << "the statement never ran";
    EXPECT_EQ(server.Stop(), 0) << server.Output();
    const auto stopped = std::chrono::steady_clock::now();
    until = stopped + std::chrono::seconds(5);
    while (direct.Run(busy) != Rows{{"0"}} && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(direct.Run(busy), (Rows{{"0"}})) << "a reader still runs 5 s after the stop";
}
