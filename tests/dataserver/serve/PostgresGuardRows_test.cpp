// Ordinary reader statements the PostgreSQL guard once refused, run through
// the store on the test PostgreSQL: each gives the rows PostgreSQL itself
// gives the same statement over the group's schema, and a call of no
// argument is answered with PostgreSQL's message while the store goes on.
#include "StoreKinds.h"

#include "data/values/ColumnTypes.h"

namespace guard_rows {
namespace {

using DataServer::QueryLimits;
using dstest::Cells;
using dstest::MakeTable;
using tarvo::test::PostgresTestDatabase;
using tarvo::test::StoreKind;

class PostgresGuardRows : public dstest::BothStores {
protected:
    void SetUp() override
    {
        BothStores::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(store->WriteTable(
            "main", "lineitem",
            MakeTable({"l_returnflag", "l_quantity", "l_extendedprice", "l_discount", "l_tax", "l_comment"},
                      {TypeText, TypeBigInt, TypeBigFloat, TypeBigFloat, TypeBigFloat, TypeText},
                      {{"A", "17", "21168.23", "0.04", "0.02", "{\"k\": \"first\", \"n\": 1}"},
                       {"N", "36", "45983.16", "0.09", "0.06", "{\"k\": \"second\", \"n\": 2}"},
                       {"A", "8", "13309.6", "0.1", "0.02", "{\"k\": \"third\"}"},
                       {"R", "28", "28955.64", "0.09", "0.06", "{}"}}),
            true, error))
            << error;
    }
    // The first column of the statement's rows through the store, and as
    // PostgreSQL gives them over the group's schema.
    void ExpectPostgresRows(const std::string& statement)
    {
        MiniFrad result;
        std::string error;
        ASSERT_TRUE(store->Query("main", statement, QueryLimits{}, result, error)) << statement << ": " << error;
        std::vector<std::string> mine;
        for (const auto& row : Cells(result))
            mine.push_back(row.at(0));
        std::vector<std::string> theirs;
        ASSERT_TRUE(PostgresTestDatabase::Run(database->Location(),
                                              "SET search_path = " +
                                                  DataServer::PostgresStore::GroupSchema("main") + ", pg_catalog; " +
                                                  statement,
                                              error, &theirs))
            << error;
        EXPECT_FALSE(theirs.empty()) << statement;
        EXPECT_EQ(mine, theirs) << statement;
    }
};

TEST_P(PostgresGuardRows, OnceRefusedStatementsGivePostgresRows)
{
    // A stored double cast to numeric weighs as a stored number.
    ExpectPostgresRows("SELECT (l_returnflag || ' ' || sum(l_extendedprice::numeric * (1 - l_discount::numeric) * "
                       "(1 + l_tax::numeric)))::text FROM lineitem GROUP BY l_returnflag ORDER BY l_returnflag");
    // A gathered array read by its header beside its rows.
    ExpectPostgresRows("SELECT (cardinality(array_agg(n)) || ':' || unnest(array_agg(n)))::text FROM (SELECT "
                       "l_quantity AS n FROM lineitem) s");
    // JSON kept in a text column.
    ExpectPostgresRows("SELECT coalesce(l_comment::jsonb ->> 'k', '-') FROM lineitem ORDER BY l_extendedprice");
    // An export of 24 columns, each quoted and joined with ||: 168 of them.
    std::string exported;
    for (int n = 0; n < 24; ++n)
        exported += std::string(n ? " || ',' || " : "") + "'\"' || replace(l_returnflag, '\"', '\"\"') || '\"' || ''";
    for (int n = 0; n < 168 - 24 * 3 - 23 * 2; ++n)
        exported += " || ''";
    ExpectPostgresRows("SELECT " + exported + " FROM lineitem ORDER BY l_extendedprice");
}

TEST_P(PostgresGuardRows, ACallOfNoArgumentIsAnsweredAndTheStoreGoesOn)
{
    for (const char* statement : {"SELECT pow()", "SELECT div() FROM lineitem", "SELECT 1 WHERE log() > 0"}) {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store->Query("main", statement, QueryLimits{}, result, error)) << statement;
        EXPECT_NE(error.find("does not exist"), std::string::npos) << statement << ": " << error;
    }
    ExpectPostgresRows("SELECT count(*)::text FROM lineitem");
}

INSTANTIATE_TEST_SUITE_P(Postgres, PostgresGuardRows, ::testing::Values(StoreKind::Postgres),
                         tarvo::test::StoreKindName);

} // namespace
} // namespace guard_rows
