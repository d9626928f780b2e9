// The guard's estimate of what one row of a reader's statement makes,
// reads and gathers on PostgreSQL: the statements that took a backend to
// gigabytes are refused with the bound they would pass, and the ordinary
// statements beside them (an analyst's sums over stored numbers, an export
// joined with ||, JSON kept in a text column) are let through.
#include "GuardTables.h"
#include "dataserver/store/PostgresGrammar.h"
#include "dataserver/store/PostgresGrammarCalls.h"
#include "dataserver/store/PostgresGrammarTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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

// An operator over ANY, SOME or ALL: the guard once asked the digits of
// `1 ^ ANY (...)` of the node itself without end. Whatever the operator and
// its sides, the check answers; one that gives no true or false is refused
// by name, as PostgreSQL refuses it.
TEST(PostgresGrammarSizes, OperatorsOverAnyOrAllAreAnsweredAndTheOnesPostgresRefusesAreRefusedByName)
{
    const std::string power = "The statement is refused: a reader may not use ^ with ";
    const struct {
        const char* statement;
        std::string refusal;
    } crashed[] = {
        {"SELECT 1 ^ ANY (ARRAY[2])", power + "ANY"},
        {"SELECT 1 ^ SOME (ARRAY[2])", power + "ANY"},
        {"SELECT 1 ^ ALL (ARRAY[2])", power + "ALL"},
        {"SELECT 1 OPERATOR(pg_catalog.^) ANY (ARRAY[2])", power + "ANY"},
        {"SELECT amount ^ ANY (ARRAY[2]) FROM sales", power + "ANY"},
        {"SELECT 2 * (1 ^ ANY (ARRAY[2])) FROM sales", power + "ANY"},
        {"SELECT (amount * 3) ^ ALL (ARRAY[amount, 2]) * amount FROM sales", power + "ALL"},
        {"SELECT 1 ^ ANY (SELECT amount FROM sales)", power + "ANY"},
        {"SELECT 1 FROM sales WHERE id ^ ANY ('{1,2}') > 0", power + "ANY"},
    };
    for (const auto& c : crashed) {
        std::string error;
        EXPECT_FALSE(Check(c.statement, error)) << c.statement;
        EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << c.statement << ": " << error;
    }
    // Every listed operator, over each form and each kind of side.
    const std::vector<std::string> lefts = {"1", "amount", "'7'", "2 * amount", "(SELECT id FROM sales LIMIT 1)"};
    const std::vector<std::string> rights = {"ARRAY[2, 3]", "'{2}'", "(SELECT ARRAY[id] FROM sales LIMIT 1)",
                                             "string_to_array(notes, ',')"};
    for (const DataServer::Grammar::ReaderOperator& op : DataServer::Grammar::ReaderOperators()) {
        const std::string name(op.name);
        if (name.find("between") != std::string::npos)
            continue;
        for (const char* form : {"ANY", "SOME", "ALL"})
            for (const std::string& left : lefts)
                for (const std::string& right : rights) {
                    const std::string statement =
                        "SELECT " + left + " " + name + " " + form + " (" + right + ") FROM sales";
                    std::string error;
                    const bool allowed = Check(statement, error);
                    EXPECT_EQ(allowed, error.empty()) << statement;
                    const bool named = error.find("may not use " + name + " with") != std::string::npos;
                    EXPECT_EQ(named, !DataServer::Grammar::ComparingOperator(name)) << statement << ": " << error;
                }
    }
}

// The forms an analyst writes are read by their own rule: allowed over
// stored values, and weighed by what they read over long ones (an IN list
// compares its value with each item, BETWEEN with both ends, SYMMETRIC
// twice over).
TEST(PostgresGrammarSizes, EachFormOfExpressionIsReadByItsOwnRule)
{
    // (A row comparison's sides are rows made whole.)
    const std::string kReads = "The statement's calls may not ";
    const struct {
        std::string ordinary, overLong; // the form over stored values, and over b, a value of 250 MB
    } forms[] = {
        {"region IN ('a', 'b', notes)", "b IN (b, b)"},
        {"region NOT IN ('a')", "b NOT IN (b, b)"},
        {"amount BETWEEN 1 AND 10", "b BETWEEN b AND b"},
        {"amount BETWEEN SYMMETRIC 10 AND 1", "b NOT BETWEEN SYMMETRIC b AND b"},
        {"region IS DISTINCT FROM notes", "b IS NOT DISTINCT FROM b"},
        {"region COLLATE \"C\" < notes", "(b COLLATE \"C\") < b"},
        {"(string_to_array(notes, ','))[1] = region", "b[1:2] ~~ ANY ('{a,b,c}')"},
        {"ROW(region, amount) < ROW(notes, id)", "(b, 1) < (b, 2)"},
        {"nullif(region, 'x') IS NULL", "nullif(b, b) IS NULL"},
        {"region SIMILAR TO 'n%' AND region ILIKE 'N%'", "b SIMILAR TO b"},
    };
    for (const auto& form : forms) {
        std::string error;
        const std::string ordinary = "SELECT region FROM sales WHERE " + form.ordinary;
        EXPECT_TRUE(Check(ordinary, error)) << ordinary << ": " << error;
        const std::string overLong = "WITH c AS (SELECT repeat('x', 250000000) AS b) SELECT 1 FROM c WHERE " +
                                     Repeated(form.overLong, " OR ", 3);
        EXPECT_FALSE(Check(overLong, error)) << overLong;
        EXPECT_EQ(error.rfind(kReads, 0), 0u) << overLong << ": " << error;
    }
}

// However a statement nests (expressions, arrays, subqueries, CASE, calls,
// a chain of CTEs each read by the next), the check answers: within the
// bound, by its rule; past it, refused by name, as PostgreSQL's own stack
// check refuses; each at about a millisecond a kilobyte at most (a bound
// far past what it takes).
TEST(PostgresGrammarSizes, ANestingPastTheDepthBoundIsRefusedByName)
{
    const auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += open;
        out += inner;
        for (int i = 0; i < n; ++i)
            out += close;
        return out;
    };
    const auto ctes = [](int n) {
        std::string out = "WITH c0 AS (SELECT 1 AS v)";
        for (int i = 1; i < n; ++i)
            out += ", c" + std::to_string(i) + " AS (SELECT * FROM c" + std::to_string(i - 1) + ")";
        return out + " SELECT * FROM c" + std::to_string(n - 1);
    };
    const std::string tooDeep = DataServer::Grammar::TooDeepRefusal();
    for (const int n : {40, 3000}) {
        const std::string statements[] = {
            "SELECT " + nested("1 + (", "1", ")", n),
            "SELECT " + nested("ARRAY[", "1", "]", n),
            "SELECT " + nested("(SELECT ", "1", ")", n),
            "SELECT " + nested("abs(", "amount", ")", n) + " FROM sales",
            "SELECT " + nested("CASE WHEN amount > 0 THEN ", "1", " END", n) + " FROM sales",
            "SELECT " + nested("coalesce(", "amount", ", 0)", n) + " FROM sales",
            "SELECT 1 FROM sales WHERE " + nested("NOT (", "amount > 0", ")", n),
            "SELECT " + nested("-", "amount", "", n) + " FROM sales",
            ctes(n),
        };
        for (const std::string& statement : statements) {
            std::string error;
            const auto started = std::chrono::steady_clock::now();
            const bool allowed = Check(statement, error);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            EXPECT_EQ(allowed, error.empty()) << statement.substr(0, 80);
            const bool refusedByName = error.rfind("The statement ", 0) == 0;
            EXPECT_TRUE(allowed || refusedByName) << statement.substr(0, 80) << ": " << error;
            if (n == 40)
                EXPECT_NE(error, tooDeep) << statement.substr(0, 80);
            // A generous bound: a hundred times the millisecond a kilobyte
            // the guard is held to, for a sanitized build beside a busy machine.
            EXPECT_LT(took, 0.1 * (1 + double(statement.size()) / 1024)) << statement.substr(0, 80);
        }
    }
    std::string error;
    EXPECT_FALSE(Check("SELECT " + nested("ARRAY[", "1", "]", 3000), error));
    EXPECT_EQ(error, tooDeep);
    // A recursive CTE whose first branch reads it too once read its rounds
    // again from each reading of them, to the depth bound (the fuzz target's
    // find, at its smallest).
    for (const std::string& statement : {
             std::string("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n FROM r UNION ALL SELECT n + 1 FROM r "
                         "WHERE n < 3) SELECT count(*) FROM r"),
             std::string("WITH RECURSIVE r(n) AS (SELECT 1 UNION SELECT n FROM r UNION SELECT n + 1 FROM r WHERE "
                         "n < 3) SELECT count(*) FROM r"),
         }) {
        const auto started = std::chrono::steady_clock::now();
        error.clear();
        const bool allowed = Check(statement, error);
        EXPECT_EQ(allowed, error.empty()) << statement;
        EXPECT_NE(error, tooDeep) << statement;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200)) << statement;
    }
}

// What PostgreSQL keeps beyond one row, weighed as it keeps it: a recursive
// UNION every row it gave over all its rounds, a jsonb constant the tree
// its input builds (held until the statement ends), and a gathering all it
// gathers over the rows the statement counts, through its subqueries,
// joins and sets; over rows no constant counts it is refused.
TEST(PostgresGrammarSizes, WhatPostgresKeepsOverRowsAndRoundsIsWeighedAsItKeepsIt)
{
    const auto jsonbOf = [](const std::string& element, size_t bytes) {
        std::string text = "[";
        while (text.size() + element.size() + 1 <= bytes)
            text += element + ",";
        text.back() = ']';
        return "'" + text + "'::jsonb";
    };
    const std::string objects = jsonbOf("{}", 1 << 20), ones = jsonbOf("1", 1 << 20);
    const std::string fewerObjects = jsonbOf("{}", 900000);
    const std::string kKept = "The statement's recursive UNION may not keep more than 268435456 bytes over its rounds (";
    const std::string kRounds = "The statement's recursive UNION r may give rows other than the group's own only where it "
                                "counts its rounds";
    const std::string kTrees = "The statement's jsonb constants may not take more than 268435456 bytes as PostgreSQL "
                               "reads them (";
    const std::string kUncounted = "The statement may not gather with array_agg over rows it does not count";
    const struct {
        std::string statement, refusal;
    } refused[] = {
        {"WITH RECURSIVE r(n, t) AS (SELECT 1, repeat('x', 200000) UNION SELECT n + 1, t FROM r WHERE n < 20000) "
         "SELECT count(*) FROM r",
         kKept + "r could keep "},
        {"WITH RECURSIVE r(n, t) AS (SELECT 1, 'x' UNION SELECT n + 1, t || 'x' FROM r WHERE n < 100000) "
         "SELECT count(*) FROM r",
         kKept},
        {"WITH RECURSIVE r(n) AS (SELECT 1 UNION SELECT n + 1 FROM r) SELECT count(*) FROM r", kRounds},
        {"WITH RECURSIVE r(n, t) AS (SELECT 1, 'x' UNION SELECT n + 1, t FROM r, sales WHERE n < 10) "
         "SELECT count(*) FROM r",
         kRounds},
        {"SELECT cardinality(ARRAY[" + Repeated(objects, ", ", 12) + "])", kTrees},
        {"SELECT cardinality(ARRAY[" + Repeated(ones, ", ", 4) + "])", kTrees},
        {"SELECT jsonb_array_length(" + objects + ")", kTrees},
        // The gatherings of one statement hold what they gather together.
        {"SELECT " + Repeated("cardinality(array_agg(repeat('x', 1048576)))", ", ", 2) + " FROM generate_series(1, 200)",
         kGathers + "array_agg (its rows could give 209715200, and all the statement gathers 419430400)"},
        {"SELECT cardinality(array_agg(repeat('x', 1048576))) FROM (SELECT generate_series(1, 100000)) s",
         kGathers + "array_agg"},
        {"SELECT cardinality(array_agg(repeat('x', 1048576))) FROM generate_series(1, (SELECT 100000))", kUncounted},
        {"SELECT cardinality(array_agg(repeat('x', 1048576))) FROM unnest(array_fill(1, ARRAY[100000])) u",
         kGathers + "array_agg"},
        {"SELECT cardinality(array_agg(repeat('x', 100000))) FROM pg_class a, pg_attribute b", kUncounted},
        {"SELECT cardinality(ARRAY(SELECT repeat('x', 100000) FROM pg_class a, pg_class b))",
         "The statement may not gather with ARRAY(SELECT ...) over rows it does not count"},
        {"WITH s AS (SELECT generate_series(1, 100000) AS n) SELECT length(string_agg(repeat('x', 100000), '')) "
         "FROM s",
         kGathers + "string_agg"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(Check(r.statement, error)) << r.statement.substr(0, 200);
        EXPECT_EQ(error.rfind(r.refusal, 0), 0u) << r.statement.substr(0, 200) << ": " << error;
    }
    for (const std::string& statement : {
             std::string("WITH RECURSIVE r(n) AS (SELECT 1 UNION SELECT n + 1 FROM r WHERE n < 1000) "
                         "SELECT count(*) FROM r"),
             std::string("WITH RECURSIVE r(n, t) AS (SELECT 1, 'x' UNION SELECT n + 1, t || 'x' FROM r WHERE "
                         "n < 1000) SELECT max(length(t)) FROM r"),
             std::string("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r LIMIT 5"),
             std::string("WITH RECURSIVE r(id, region) AS (SELECT id, region FROM sales WHERE id = 1 UNION SELECT "
                         "s.id, s.region FROM r JOIN sales s ON s.id = r.id + 1) SELECT count(*) FROM r"),
             "SELECT jsonb_array_length(" + fewerObjects + ")",
             "SELECT cardinality(ARRAY[" + Repeated(ones, ", ", 3) + "])",
             std::string("SELECT cardinality(array_agg(n)) FROM (SELECT generate_series(1, 100000) AS n) s"),
             std::string("SELECT s.region, string_agg(o.region, ',') FROM sales s JOIN sales o USING (id) GROUP BY 1"),
             std::string("SELECT array_agg(x) FROM unnest(ARRAY[1, 2, 3]) x"),
         }) {
        std::string error;
        EXPECT_TRUE(Check(statement, error)) << statement.substr(0, 200) << ": " << error;
    }
}

} // namespace
} // namespace grammar_sizes
