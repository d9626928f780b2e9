// The reading of a reader's statement for PostgreSQL by PostgreSQL's own
// grammar, without a database: what readers plainly write (and what the
// program and the server write for them) is let through, and every call not
// listed as known to stop is refused by its name.
#include "client/SQLHelper.h"
#include "dataserver/store/PostgresGrammar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DataServer::CheckReaderStatement;

// The statement as the program's live query sends it: cut at its clause
// keywords and rebuilt, with its row limit.
std::string AsTheProgramSendsIt(const std::string& text, int64_t rowLimit)
{
    SQLDetails details;
    details.SetSQL(SQLDetails::SQLToParts(text), rowLimit);
    return details.SQL;
}

TEST(PostgresGrammar, WhatReadersPlainlyWriteIsAllowed)
{
    const std::string allowed[] = {
        "SELECT * FROM sales",
        "SELECT region, sum(amount) AS total, count(*), avg(amount), min(amount), max(amount) FROM sales "
        "GROUP BY region HAVING sum(amount) > 1 ORDER BY total DESC LIMIT 10 OFFSET 2",
        "SELECT s.region, o.amount FROM sales s JOIN orders o ON o.region = s.region LEFT JOIN lines l USING (id) "
        "WHERE s.amount BETWEEN 1 AND 10 AND s.region IN ('a', 'b') AND s.region LIKE 'n%' AND "
        "s.region NOT ILIKE 'S%' AND s.region IS NOT NULL AND s.region IS DISTINCT FROM o.region",
        "WITH t AS (SELECT region, amount - 1 AS less FROM sales) SELECT * FROM t UNION ALL "
        "SELECT region, amount * 2 FROM sales",
        "SELECT region, row_number() OVER (PARTITION BY region ORDER BY amount), lag(amount) OVER w, "
        "sum(amount) OVER (ORDER BY amount ROWS BETWEEN 1 PRECEDING AND CURRENT ROW), ntile(4) OVER w "
        "FROM sales WINDOW w AS (ORDER BY amount)",
        "SELECT CASE WHEN amount > 5 THEN 'big' ELSE 'small' END, coalesce(region, '-'), nullif(amount, 0), "
        "greatest(amount, 1), least(amount, 2), num_nulls(region, amount) FROM sales",
        "SELECT date_trunc('month', now()), extract(year FROM current_date), to_char(now(), 'YYYY-MM-DD'), "
        "now() - interval '1 day', age(timestamp '2020-01-01'), make_date(2024, 1, 1), "
        "CURRENT_TIMESTAMP AT TIME ZONE 'UTC', date_part('dow', now()), to_timestamp(0), "
        "(DATE '2024-01-01', DATE '2024-02-01') OVERLAPS (DATE '2024-01-15', DATE '2024-03-01')",
        "SELECT upper(region), lower(region), length(region), substr(region, 1, 2), left(region, 3), "
        "concat(region, '!'), region || '?', trim(region), replace(region, 'a', 'b'), "
        "split_part(region, ',', 1), position('o' in region), initcap(region), lpad(region, 10, '.'), "
        "regexp_replace(region, '[aeiou]', '', 'g'), region ~ '^n', region SIMILAR TO 'n%' FROM sales",
        "SELECT round(amount::numeric, 2), cast(amount AS integer), abs(amount), floor(amount), ceil(amount), "
        "power(amount, 2), sqrt(abs(amount)), amount % 3, amount / 2, amount ^ 2, -amount, 2 - amount FROM sales",
        "SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY amount), count(DISTINCT region), "
        "string_agg(region, ', ' ORDER BY region), array_agg(amount) FILTER (WHERE amount > 0), "
        "stddev(amount), bool_or(amount > 1) FROM sales",
        "SELECT * FROM sales WHERE EXISTS (SELECT 1 FROM sales t WHERE t.amount > sales.amount) AND "
        "amount = ANY(ARRAY[1, 2]) AND region <> ALL(ARRAY['x']) AND amount IN (SELECT amount FROM sales) AND "
        "amount > ANY (SELECT amount FROM sales) AND ARRAY[1] @> ANY (SELECT ARRAY[amount] FROM sales)",
        "SELECT j -> 'a', j ->> 'b', j #>> '{a,b}', j ? 'k', j - 'k', jsonb_array_length(j -> 'l'), "
        "jsonb_build_object('a', 1), to_jsonb(s) FROM (SELECT '{\"a\": 1}'::jsonb AS j) s",
        "SELECT x, cardinality(ARRAY[x]), array_length(ARRAY[1, 2], 1) FROM generate_series(1, 10) x",
        "SELECT region, GROUPING(region), count(*) FROM sales GROUP BY ROLLUP (region)",
        // How the store gives a statement its values, and how the server
        // reads a live sheet's columns and counts its rows.
        "SELECT region FROM sales WHERE amount > current_setting('tarvo.parameter_1')::float8",
        "SELECT \"Region\", \"Amount\" FROM (SELECT * FROM \"Sales\" WHERE \"Amount\" > 0) AS tarvo_chart_rows",
        "SELECT COUNT(*) FROM (SELECT * FROM \"Sales\") AS tarvo_chart_rows",
        // What the program sends: a whole table, and a statement rebuilt
        // from its clauses.
        "SELECT * FROM " + SQLDetails::QuoteTableName("Sales \"2024\""),
        AsTheProgramSendsIt("SELECT Region, SUM(Amount) AS Total FROM Sales WHERE Amount > 0 GROUP BY Region "
                            "HAVING SUM(Amount) > 10 ORDER BY Region;",
                            1000),
        AsTheProgramSendsIt("SELECT a.Region, b.Target FROM Sales a JOIN Targets b ON a.Region = b.Region "
                            "WHERE a.Amount > b.Target ORDER BY a.Region LIMIT 5;",
                            -1),
    };
    for (const std::string& statement : allowed) {
        std::string error;
        EXPECT_TRUE(CheckReaderStatement(statement, error)) << statement << ": " << error;
        EXPECT_EQ(error, "") << statement;
    }
}

TEST(PostgresGrammar, WhatIsNotListedIsRefusedByName)
{
    const struct {
        const char* statement;
        const char* name;
    } refused[] = {
        {"SELECT j OPERATOR(pg_catalog.-) k FROM t", "OPERATOR(pg_catalog.-)"},
        {"SELECT jsonb_delete(j, k) FROM t", "jsonb_delete"},
        {"SELECT xpath('//a[. = //b]', x) FROM t", "xpath"},
        {"SELECT xpath_exists('//a', x) FROM t", "xpath_exists"},
        {"SELECT XMLEXISTS('//a[. = //b]' PASSING BY REF x) FROM t", "xmlexists"},
        {"SELECT * FROM t, XMLTABLE('//a[. = //b]' PASSING x COLUMNS v text PATH '.') AS x", "XMLTABLE"},
        {"SELECT XMLELEMENT(NAME a, 'b')", "XMLELEMENT"},
        {"SELECT XMLSERIALIZE(DOCUMENT x AS text) FROM t", "XMLSERIALIZE"},
        {"SELECT x IS DOCUMENT FROM t", "IS DOCUMENT"},
        {"SELECT CAST(x AS xml) FROM t", "xml"},
        {"SELECT p <-> q FROM t", "<->"},
        {"SELECT path_distance(p, q) FROM t", "path_distance"},
        {"SELECT p ?# q FROM t", "?#"},
        {"SELECT p OPERATOR(pg_catalog.?#) q FROM t", "OPERATOR(pg_catalog.?#)"},
        {"SELECT path_inter(p, q) FROM t", "path_inter"},
        {"SELECT p ?# ANY (SELECT q FROM u) FROM t", "?#"},
        {"SELECT p <-> ALL (SELECT q FROM u) FROM t", "<->"},
        {"SELECT poly_distance(p, q) FROM t", "poly_distance"},
        {"SELECT poly_overlap(p, q) FROM t", "poly_overlap"},
        {"SELECT poly_contain(p, q) FROM t", "poly_contain"},
        {"SELECT region FROM sales ORDER BY (SELECT count(*) FROM t WHERE poly_contain(p, q))", "poly_contain"},
        {"SELECT to_tsvector(a) @@ to_tsquery(b) FROM t", "@@"},
        {"SELECT to_tsvector(a) FROM t", "to_tsvector"},
        {"SELECT jsonb_path_query(j, '$.**') FROM t", "jsonb_path_query"},
        {"SELECT version()", "version"},
        {"SELECT public.abs(-1)", "public.abs"},
        {"SELECT tarvo_guard.refused_jsonb_minus_keys(j, k) FROM t", "tarvo_guard.refused_jsonb_minus_keys"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(CheckReaderStatement(r.statement, error)) << r.statement;
        EXPECT_EQ(error, "The statement is refused: a reader may not call " + std::string(r.name) + " on PostgreSQL")
            << r.statement;
    }
    // The calls that take or leave something beyond the statement keep their
    // own refusal, and a multiplying call with no short constant its own.
    std::string error;
    EXPECT_FALSE(CheckReaderStatement("SELECT pg_advisory_lock(1)", error));
    EXPECT_EQ(error, "The statement may not call the function pg_advisory_lock");
    for (const char* multiplying : {"SELECT translate(a, b, 'x') FROM t", "SELECT a @> b FROM t",
                                    "SELECT a @> ANY (SELECT b FROM u) FROM t", "SELECT a && ALL (SELECT b FROM u) FROM t"}) {
        EXPECT_FALSE(CheckReaderStatement(multiplying, error)) << multiplying;
        EXPECT_NE(error.find("PostgreSQL could not stop it at the time limit"), std::string::npos) << error;
    }
}

} // namespace
