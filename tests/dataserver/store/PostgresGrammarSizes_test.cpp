// The guard's estimate of what one row of a reader's statement makes,
// reads and gathers on PostgreSQL: the statements that took a backend to
// gigabytes are refused with the bound they would pass, and the ordinary
// statements beside them (an analyst's sums over stored numbers, an export
// joined with ||, JSON kept in a text column) are let through.
#include "GuardTables.h"
#include "dataserver/store/PostgresGrammar.h"

#include <gtest/gtest.h>

#include <string>

namespace grammar_sizes {
namespace {

using DataServer::CheckReaderStatement;

bool Check(const std::string& statement, std::string& error)
{
    std::string runnable;
    return CheckReaderStatement(statement, guardtest::GuardTables(), runnable, error);
}

std::string Repeated(const std::string& one, const std::string& between, int times)
{
    std::string out = one;
    for (int n = 1; n < times; ++n)
        out += between + one;
    return out;
}

const std::string kValue = "The statement may not make a value of more than 268435456 bytes (";
const std::string kRowMakes = "The statement's calls may not make more than 1073741824 bytes in one row (";
const std::string kNumeric = "The statement's numeric arithmetic may not take more than 8589934592 digit products "
                             "in one row (";
const std::string kGathers = "The statement may not gather more than 268435456 bytes with ";

TEST(PostgresGrammarSizes, StatementsThatGrowABackendPastItsBoundAreRefused)
{
    // A JSON array of a million characters, as one constant.
    const std::string json = "'[" + Repeated("1", ",", 499'999) + "]'";
    const struct {
        std::string statement;
        std::string refusal; // the start of the refusal
    } refused[] = {
        // An argument a format names again and again is read each time.
        {"SELECT length(format('" + Repeated("%1$s", "", 9000) + "', repeat('a', 1e5)))",
         kValue + "format could make"},
        {"SELECT length(repeat('ab', 1.5e8))", kValue + "repeat could make 300000000)"},
        {"SELECT length(format('%s %2$s %2$s %2$s', 'a', repeat('a', 100000000)))", kValue + "format could make"},
        // Each character may become one of four bytes.
        {"SELECT length(translate(repeat('a', 200000000), 'a', '\xF0\x9D\x84\x9E'))", kValue + "translate could make"},
        {"SELECT length(translate(repeat('a', 200000000), 'a', region)) FROM sales", kValue + "translate could make"},
        // Over VARIADIC, a separator between each element of the array.
        {"SELECT length(concat_ws(repeat(',', 100000), VARIADIC string_to_array(repeat('a,', 5000), ',')))",
         kValue + "concat_ws could make"},
        // A power has its base's digits times its exponent.
        {"SELECT (2::numeric ^ 430000) / (3::numeric ^ 270000)", kNumeric + "/ could take"},
        {"SELECT power(2::numeric, 430000) * power(7::numeric, 200000)", kNumeric + "* could take"},
        {"SELECT x / y FROM (SELECT 2::numeric ^ 430000 AS x, 3::numeric ^ 270000 AS y) s", kNumeric + "/ could take"},
        {"SELECT 2::numeric ^ 430000 + 3::numeric ^ 270000", kNumeric + "^ could take"},
        // Gathered over rows the statement counts.
        {"SELECT cardinality(array_agg(repeat('x', 1048576))) FROM generate_series(1, 100000)",
         kGathers + "array_agg (its rows could give 104857600000)"},
        {"SELECT cardinality(ARRAY(SELECT repeat('x', 1048576) FROM generate_series(1, 100000)))",
         kGathers + "ARRAY(SELECT ...)"},
        {"SELECT jsonb_array_length(jsonb_agg(repeat('x', 1000000))) FROM generate_series(1, 1000)",
         kGathers + "jsonb_agg"},
        {"SELECT length(string_agg(repeat('x', 1000000), '') OVER ()) FROM generate_series(1, 900)",
         kGathers + "string_agg (its rows could give 900000000)"},
        {"SELECT cardinality(array_agg(repeat('x', 100000))) FROM generate_series(1, 3000) a, generate_series(1, 3) b",
         kGathers + "array_agg"},
        // A recursive UNION keeps every row it gave.
        {"WITH RECURSIVE r(n, x) AS (SELECT 1, repeat('x', 1000000) UNION SELECT n + 1, x FROM r) "
         "SELECT count(*) FROM r",
         "The statement's recursive UNION may not give rows of more than 262144 bytes (r could give "},
        // jsonb is about six times its text, and || builds both sides' tree.
        {"WITH c AS MATERIALIZED (SELECT " + json + "::jsonb j) SELECT jsonb_array_length(" +
             Repeated("j", " || ", 16) + ") FROM c",
         kRowMakes},
        {"WITH c AS MATERIALIZED (SELECT " + json + "::jsonb j) SELECT cardinality(ARRAY[" + Repeated("j", ", ", 50) +
             "]) FROM c",
         kValue + "ARRAY could make"},
        {"SELECT length(ROW(" + Repeated("repeat('x', 100000000)", ", ", 3) + ")::text)", kValue + "ROW could make"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(Check(r.statement, error)) << r.statement.substr(0, 200);
        EXPECT_EQ(error.rfind(r.refusal, 0), 0u) << r.statement.substr(0, 200) << ": " << error;
    }
    // The same shapes within their bounds.
    for (const std::string& statement : {
             "SELECT length(format('" + Repeated("%1$s", "", 9) + "', repeat('a', 100000))), repeat('ab', 1e3), "
             "lpad('x', 2.5)",
             std::string("SELECT length(translate(repeat('a', 200000000), 'a', 'b'))"),
             std::string("SELECT concat_ws(',', VARIADIC ARRAY['a', 'b']), concat_ws(', ', region, notes) FROM sales"),
             std::string("SELECT 2::numeric ^ 4000, power(amount::numeric, 3), amount ^ 0.5 + id ^ 0.5, 2::numeric ^ "
                         "430000 FROM sales"),
             std::string("SELECT cardinality(array_agg(repeat('x', 1000))) FROM generate_series(1, 100000)"),
             std::string("SELECT length(string_agg(region, ',') OVER (PARTITION BY id)) FROM sales"),
             std::string("WITH RECURSIVE t(id, path) AS (SELECT id, region FROM sales UNION SELECT s.id, s.region "
                         "FROM t JOIN sales s ON s.id = t.id + 1) SELECT * FROM t"),
             "WITH c AS MATERIALIZED (SELECT " + json + "::jsonb j) SELECT jsonb_array_length(j || j) FROM c",
         }) {
        std::string error;
        EXPECT_TRUE(Check(statement, error)) << statement.substr(0, 200) << ": " << error;
    }
}

TEST(PostgresGrammarSizes, OrdinaryStatementsOverStoredValuesAreAllowed)
{
    for (const std::string& statement : {
             // A stored double cast to numeric is a stored number.
             std::string("SELECT l_returnflag, sum(l_quantity), sum(l_extendedprice::numeric * (1 - "
                         "l_discount::numeric) * (1 + l_tax::numeric)) AS charge, avg(l_discount::numeric) FROM "
                         "lineitem GROUP BY l_returnflag ORDER BY l_returnflag"),
             std::string("SELECT sum(li.l_extendedprice::numeric * (1 - li.l_discount::numeric)) / "
                         "sum(li.l_quantity::numeric) FROM lineitem li"),
             // A gathered value read by its header, or a row at a time.
             std::string("SELECT cardinality(array_agg(n)), unnest(array_agg(n)) FROM (SELECT id AS n FROM sales) s"),
             std::string("SELECT array_length(array_agg(region), 1), unnest(array_agg(region)) FROM sales"),
             // JSON kept in a text column.
             std::string("SELECT notes::jsonb ->> 'k', (notes::jsonb -> 'a') ->> 'b' FROM sales"),
         }) {
        std::string error;
        EXPECT_TRUE(Check(statement, error)) << statement << ": " << error;
    }
    // A stored text read as a number has as many digits as its bytes.
    std::string error;
    EXPECT_FALSE(Check("SELECT sum(l_comment::numeric * (1 - l_comment::numeric) * (1 + l_comment::numeric)) FROM "
                       "lineitem",
                       error));
    EXPECT_EQ(error.rfind(kNumeric, 0), 0u) << error;
    // A renamed table's numbers keep their places.
    EXPECT_TRUE(Check("SELECT sum(p::numeric * (1 - d::numeric) * (1 + t::numeric)) FROM lineitem AS l(k, q, p, d, t)",
                      error))
        << error;
    EXPECT_FALSE(Check("SELECT sum(c::numeric * (1 - c::numeric) * (1 + c::numeric)) FROM lineitem AS "
                       "l(k, q, p, d, t, f, c)",
                       error));
    // A CTE of the same name is no stored table.
    EXPECT_FALSE(Check("WITH lineitem AS (SELECT repeat('9', 65535) AS l_tax) SELECT sum(l_tax::numeric * (1 - "
                       "l_tax::numeric) * (1 + l_tax::numeric)) FROM lineitem",
                       error));
}

// The walk reads the node kinds it lists; any other is refused by its
// name, never sized as its parts.
TEST(PostgresGrammarSizes, NodeKindsTheWalkDoesNotReadAreRefusedByName)
{
    const struct {
        const char* statement;
        const char* kind;
    } cases[] = {
        {"SELECT * FROM sales TABLESAMPLE SYSTEM (10)", "RangeTableSample"},
        {"VALUES (DEFAULT)", "SetToDefault"},
        {"SELECT region FROM sales WHERE amount > (SELECT 1 FROM sales TABLESAMPLE BERNOULLI (1) LIMIT 1)",
         "RangeTableSample"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Check(c.statement, error)) << c.statement;
        EXPECT_EQ(error, "The statement is refused: a reader's statement may not hold " + std::string(c.kind) +
                             " on PostgreSQL")
            << c.statement;
    }
}

} // namespace
} // namespace grammar_sizes
