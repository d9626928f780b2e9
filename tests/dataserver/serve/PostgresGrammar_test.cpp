// The reading of a reader's statement for PostgreSQL by PostgreSQL's own
// grammar, without a database: what readers plainly write (and what the
// program and the server write for them) is let through, and every call not
// listed as known to stop, every type not listed as made in linear time,
// and every qualified name that is no column of what the statement reads
// and calls what is not listed, is refused by its name.
#include "client/SQLHelper.h"
#include "dataserver/store/PostgresGrammar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DataServer::CheckReaderStatement;
using DataServer::ReaderTables;

// The group's tables the statements below read, as the store tells them.
ReaderTables GroupTables()
{
    ReaderTables tables;
    tables.schema = "tarvo_g_main";
    tables.tables["sales"].columns = {"region", "amount", "id", "notes"};
    tables.tables["orders"].columns = {"region", "amount", "id"};
    tables.tables["lines"].columns = {"id", "price"};
    tables.tables["targets"].columns = {"region", "target"};
    tables.tables["Sales"].columns = {"Region", "Amount"};
    tables.tables["Sales \"2024\""].columns = {"Region"};
    tables.tables["nation"].columns = {"n_nationkey", "n_name", "n_regionkey", "n_comment"};
    return tables;
}

bool Check(const std::string& statement, std::string& error)
{
    std::string runnable;
    return CheckReaderStatement(statement, GroupTables(), runnable, error);
}

// Each case's statement refused over the group's tables, as a call of its
// name.
template <class Cases> void ExpectCallsRefused(const Cases& cases)
{
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Check(c.statement, error)) << c.statement;
        EXPECT_EQ(error, "The statement is refused: a reader may not call " + std::string(c.name) + " on PostgreSQL")
            << c.statement;
    }
}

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
        "SELECT region, id, sum(amount) FROM sales GROUP BY GROUPING SETS ((region), (id), ())",
        // Casts to the listed types in every spelling PostgreSQL takes.
        "SELECT amount::integer, amount::int, amount::int4, amount::pg_catalog.int4, amount::\"int4\", "
        "amount::smallint, amount::bigint, amount::int8, CAST(amount AS numeric(12, 2)), amount::decimal, "
        "amount::real, amount::double precision, amount::float, amount::float(30), amount::boolean, "
        "region::text, region::\"text\", region::pg_catalog.text, region::character varying(10), "
        "region::varchar, region::char(3), region::character, region::name, region::\"char\", "
        "text 'x', int4 '1', numeric '1.5', bool 'true', float8 '1e3', int4(amount), text(amount), "
        "float8(amount), \"numeric\"(amount) FROM sales",
        "SELECT date '2024-01-02', '2024-01-02'::date, timestamp '2024-01-02 03:04', "
        "timestamp with time zone '2024-01-02 03:04+00', timestamp without time zone '2024-01-02', "
        "time '03:04', time with time zone '03:04+01', timestamptz 'now', timetz '01:02', "
        "interval '1 day', interval '1' day, interval '2' hour to minute, CAST('P1D' AS interval), "
        "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid, now()::date, current_date::timestamp",
        "SELECT '{\"a\": [1, 2]}'::jsonb -> 'a', '[1]'::json, CAST('{}' AS jsonb), jsonb '{\"b\": 1}', "
        "'{1,2}'::int[], '{a,b}'::text[], ARRAY[1, 2]::int8[], "
        "ARRAY[amount]::numeric[], '{1}'::int4 ARRAY, '{1}'::_int4, '{{1},{2}}'::integer[][], "
        "current_setting('tarvo.parameter_1')::int[], NULL::jsonb FROM sales s",
        // Qualified columns of tables, CTEs, subqueries, VALUES and the
        // functions of FROM, and field selections of rows.
        "SELECT s.region, s.amount, sales.id, o.amount, s.ctid FROM sales s JOIN orders o ON o.id = s.id, sales "
        "WHERE sales.region = s.region",
        "SELECT tarvo_g_main.sales.region FROM tarvo_g_main.sales",
        "WITH totals AS (SELECT region, sum(amount) FROM sales GROUP BY region), named(r, total) AS "
        "(SELECT * FROM totals) SELECT totals.region, totals.sum, named.r, named.total FROM totals, named",
        "SELECT q.region, q.upper, q.count, q.n, q.case, q.coalesce, q.amount FROM (SELECT region, upper(region), "
        "count(*), CASE WHEN amount > 1 THEN 1 END, coalesce(amount, 0), amount::int, 1 AS n FROM sales "
        "GROUP BY region, amount) q",
        "SELECT q.x, w.column1, w.column2, e.key, e.value, g.g, n.ordinality, r.a, (s).region, (s.*).amount "
        "FROM (SELECT 1) q(x), (VALUES (1, 'a')) w, jsonb_each('{\"a\": 1}') e, generate_series(1, 3) g, "
        "unnest(ARRAY[1]) WITH ORDINALITY n, jsonb_each('{}') AS r(a, b), sales s",
        "SELECT q.region FROM (SELECT * FROM sales) q UNION SELECT p.setseed FROM (SELECT 'x' AS setseed) p",
        "SELECT x.abs, (-3).abs, ('tarvo'::text).upper FROM generate_series(-2, -1) x",
        // Calls the size of whose work is linear in their input.
        "SELECT pg_column_size(region), npoints(NULL) FROM sales",
        // The heaviest of the TPC-H queries in calls and qualified names.
        "SELECT l_returnflag, l_linestatus, sum(l_quantity) AS sum_qty, sum(l_extendedprice) AS sum_base_price, "
        "sum(l_extendedprice * (1 - l_discount)) AS sum_disc_price, sum(l_extendedprice * (1 - l_discount) * "
        "(1 + l_tax)) AS sum_charge, avg(l_quantity) AS avg_qty, avg(l_extendedprice) AS avg_price, "
        "avg(l_discount) AS avg_disc, count(*) AS count_order FROM lineitem WHERE l_shipdate <= date "
        "'1998-12-01' - interval '90' day GROUP BY l_returnflag, l_linestatus ORDER BY l_returnflag, l_linestatus",
        "SELECT o_year, sum(CASE WHEN nation = 'BRAZIL' THEN volume ELSE 0 END) / sum(volume) AS mkt_share FROM "
        "(SELECT extract(year FROM o_orderdate) AS o_year, l_extendedprice * (1 - l_discount) AS volume, "
        "n2.n_name AS nation FROM part, supplier, lineitem, orders, customer, nation n1, nation n2, region "
        "WHERE p_partkey = l_partkey AND s_suppkey = l_suppkey AND l_orderkey = o_orderkey AND o_custkey = "
        "c_custkey AND c_nationkey = n1.n_nationkey AND n1.n_regionkey = r_regionkey AND r_name = 'AMERICA' AND "
        "s_nationkey = n2.n_nationkey AND o_orderdate BETWEEN date '1995-01-01' AND date '1996-12-31' AND "
        "p_type = 'ECONOMY ANODIZED STEEL') AS all_nations GROUP BY o_year ORDER BY o_year",
        "SELECT sum(l_extendedprice * (1 - l_discount)) AS revenue FROM lineitem, part WHERE (p_partkey = "
        "l_partkey AND p_brand = 'Brand#12' AND p_container IN ('SM CASE', 'SM BOX', 'SM PACK', 'SM PKG') AND "
        "l_quantity >= 1 AND l_quantity <= 1 + 10 AND p_size BETWEEN 1 AND 5 AND l_shipmode IN ('AIR', "
        "'AIR REG') AND l_shipinstruct = 'DELIVER IN PERSON') OR (p_partkey = l_partkey AND p_brand = "
        "'Brand#23' AND p_container IN ('MED BAG', 'MED BOX', 'MED PKG', 'MED PACK') AND l_quantity >= 10 AND "
        "l_quantity <= 10 + 10 AND p_size BETWEEN 1 AND 10 AND l_shipmode IN ('AIR', 'AIR REG') AND "
        "l_shipinstruct = 'DELIVER IN PERSON') OR (p_partkey = l_partkey AND p_brand = 'Brand#34' AND "
        "p_container IN ('LG CASE', 'LG BOX', 'LG PACK', 'LG PKG') AND l_quantity >= 20 AND l_quantity <= 20 + "
        "10 AND p_size BETWEEN 1 AND 15 AND l_shipmode IN ('AIR', 'AIR REG') AND l_shipinstruct = "
        "'DELIVER IN PERSON')",
        "SELECT c_custkey, c_name, sum(l_extendedprice * (1 - l_discount)) AS revenue, c_acctbal, n_name, "
        "c_address, c_phone, c_comment FROM customer, orders, lineitem, nation WHERE c_custkey = o_custkey AND "
        "l_orderkey = o_orderkey AND o_orderdate >= date '1993-10-01' AND o_orderdate < date '1993-10-01' + "
        "interval '3' month AND l_returnflag = 'R' AND c_nationkey = n_nationkey GROUP BY c_custkey, c_name, "
        "c_acctbal, c_phone, n_name, c_address, c_comment ORDER BY revenue DESC LIMIT 20",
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
        EXPECT_TRUE(Check(statement, error)) << statement << ": " << error;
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
        // normalize reorders a run of combining marks one swap at a time.
        {"SELECT normalize(region, NFC) FROM sales", "normalize"},
        {"SELECT region IS NFKD NORMALIZED FROM sales", "is_normalized"},
        {"SELECT region IS NOT NFC NORMALIZED FROM sales", "is_normalized"},
        {"SELECT length(normalize(region)) FROM sales", "normalize"},
    };
    ExpectCallsRefused(refused);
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

// A cast is a call of its type's input function: only the listed types may
// be made, each refused by its name as written otherwise (after its schema
// where that is pg_catalog), however the type is spelled and wherever the
// statement makes it.
TEST(PostgresGrammar, TypesOutsideTheListAreRefusedByName)
{
    const struct {
        const char* statement;
        const char* type;
    } refused[] = {
        {"SELECT ('{[2,3),[4,5)}')::int4multirange", "int4multirange"},
        {"SELECT CAST(x AS int4range) FROM t", "int4range"},
        {"SELECT x::pg_catalog.int4range[] FROM t", "int4range[]"},
        {"SELECT '{}'::int4range ARRAY", "int4range[]"},
        {"SELECT '{}'::_int4range", "_int4range"},
        {"SELECT (repeat('a | ', 10) || 'a')::tsquery", "tsquery"},
        {"SELECT tsvector 'a b'", "tsvector"},
        {"SELECT CAST(x AS xml) FROM t", "xml"},
        {"SELECT '<a/>'::\"xml\"", "xml"},
        {"SELECT '(1,2)'::point", "point"},
        {"SELECT '((1,2),(3,4))'::polygon, 1", "polygon"},
        {"SELECT '[(1,2),(3,4)]'::path", "path"},
        {"SELECT 'pg_class'::regclass", "regclass"},
        {"SELECT B'101'::bit varying(3)", "varbit"},
        {"SELECT '1'::bit(1)", "bit"},
        {"SELECT '\\x00'::bytea", "bytea"},
        {"SELECT '(1)'::sales", "sales"},
        {"SELECT 'x'::public.text", "public.text"},
        {"SELECT 'x'::tarvo_g_main.\"Sales\"", "tarvo_g_main.Sales"},
        {"SELECT 'x'::a.b.c", "a.b.c"},
        {"SELECT 1 FROM sales WHERE region = ANY('{a}'::int4range[])", "int4range[]"},
        {"SELECT * FROM generate_series(1, 2) AS r(a int4range)", "int4range"},
        {"SELECT (SELECT count(*) FROM sales WHERE amount::money > 1::money)", "money"},
        {"SELECT 1 ORDER BY 'a'::tsquery", "tsquery"},
        // A type's name as a function of one argument, or selected from
        // a value, is a cast too.
        {"SELECT (region).tsquery FROM sales", "tsquery"},
        {"SELECT tsvector(region) FROM sales", "tsvector"},
        {"SELECT s.region.xml FROM sales s", "xml"},
        {"SELECT (s).xml FROM sales s", "xml"},
        {"SELECT pg_catalog.int4multirange(region) FROM sales", "int4multirange"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(Check(r.statement, error)) << r.statement;
        EXPECT_EQ(error, "The statement is refused: a reader may not make a value of type " + std::string(r.type) +
                             " on PostgreSQL")
            << r.statement;
    }
    // json, jsonb and arrays read their text into many values, for seconds
    // where no cancel reaches: made only from a short constant.
    const struct {
        const char* statement;
        const char* type;
    } made[] = {
        {"SELECT ('[' || repeat('1,', 10000000) || '1]')::jsonb", "jsonb"},
        {"SELECT CAST(string_agg(region, ',') AS json) FROM sales", "json"},
        {"SELECT ('{' || repeat('a,', 10) || 'a}')::text[]", "text[]"},
        {"SELECT upper(region)::int[] FROM sales", "int4[]"},
        {"WITH m AS (SELECT repeat('[1,', 10) AS x) SELECT x::jsonb FROM m", "jsonb"},
        {"SELECT q.notes::jsonb FROM (SELECT repeat('1', 9) AS notes) q", "jsonb"},
        {"SELECT notes::jsonb FROM sales, (SELECT repeat('1', 9) AS notes) q", "jsonb"},
        {"SELECT x::jsonb FROM t", "jsonb"},
        {"SELECT ARRAY[notes]::jsonb[] FROM sales", "jsonb[]"},
        {"SELECT (SELECT array_agg(region) FROM sales)::varchar[]", "varchar[]"},
        {"SELECT * FROM generate_series(1, 2) AS r(a jsonb)", "jsonb"},
    };
    const std::string longConstant = "SELECT '[" + std::string(1 << 20, '1') + "]'::jsonb";
    const std::string shortConstant = "SELECT '[" + std::string((1 << 20) - 2, '1') + "]'::jsonb";
    std::string why;
    EXPECT_TRUE(Check(shortConstant, why)) << why;
    EXPECT_FALSE(Check(longConstant, why));
    EXPECT_EQ(why, "The statement is refused: a reader may make a value of type jsonb on PostgreSQL only from a "
                     "constant of at most 1048576 characters or a stored cell");
    for (const auto& m : made) {
        std::string error;
        EXPECT_FALSE(Check(m.statement, error)) << m.statement;
        const bool array = std::string(m.type).find("[]") != std::string::npos;
        EXPECT_EQ(error, "The statement is refused: a reader may make a value of type " + std::string(m.type) +
                             " on PostgreSQL only from a constant of at most 1048576 characters" +
                             (array ? "" : " or a stored cell"))
            << m.statement;
    }
    // A stored cell is at most 65,535 bytes: JSON kept in a table's text
    // column is read.
    for (const char* stored : {"SELECT notes::jsonb ->> 'k' FROM sales", "SELECT s.notes::json -> 'a' FROM sales s",
                               "SELECT (notes::jsonb || '{}'::jsonb) ? 'k' FROM sales WHERE notes::jsonb ? 'k'"})
        EXPECT_TRUE(Check(stored, why)) << stored << ": " << why;
}

// PostgreSQL reads `t.f` and `(x).f` as f(t) and f(x) when what t or x names
// has no column f: such a name is checked as a call, so a qualified name
// that calls a function not listed is refused by its name, whatever it is
// selected from; a column of what the statement reads is a column, named
// like a function or not. Where the guard cannot tell which (a table it
// does not know, a name bound twice to different columns) it takes the call.
TEST(PostgresGrammar, AQualifiedNameThatIsNoColumnIsACall)
{
    const struct {
        const char* statement;
        const char* name;
    } refused[] = {
        {"SELECT s.setseed FROM sales s", "setseed"},
        {"SELECT (0.5).setseed", "setseed"},
        {"SELECT (region).to_tsquery FROM sales", "to_tsquery"},
        {"SELECT (x).plainto_tsquery FROM (SELECT 'a' AS x) q", "plainto_tsquery"},
        {"SELECT q.x.factorial FROM (SELECT 5 AS x) q", "factorial"},
        {"SELECT (q.x).factorial FROM (SELECT 5 AS x) q", "factorial"},
        {"SELECT sales.xml_is_well_formed FROM sales", "xml_is_well_formed"},
        {"SELECT s.region.xmlcomment FROM sales s", "xmlcomment"},
        {"SELECT (s).xml_is_well_formed_document FROM sales s", "xml_is_well_formed_document"},
        {"SELECT s.setseed FROM sales s, (SELECT 1 AS setseed) q", "setseed"},
        {"SELECT t.setseed FROM (SELECT 1 AS setseed) t WHERE EXISTS (SELECT 1 FROM sales t)", "setseed"},
        {"SELECT f.setseed FROM unknown_table f", "setseed"},
        {"SELECT f.setseed FROM other_schema.sales f", "setseed"},
        {"SELECT e.setseed FROM jsonb_each('{}') e", "setseed"},
        {"SELECT q.setseed FROM (SELECT * FROM unknown_table) q", "setseed"},
        {"SELECT c.setseed FROM c", "setseed"},
        {"SELECT region FROM sales ORDER BY (amount).setseed", "setseed"},
        {"SELECT (((region))).to_tsquery FROM sales", "to_tsquery"},
        {"SELECT (ARRAY[region])[1].to_tsquery FROM sales", "to_tsquery"},
    };
    ExpectCallsRefused(refused);
    // Without the group's tables a qualified column cannot be told from a call.
    std::string error;
    EXPECT_FALSE(CheckReaderStatement("SELECT s.region FROM sales s", error));
    EXPECT_EQ(error, "The statement is refused: a reader may not call region on PostgreSQL");
    for (const char* column : {"SELECT q.setseed FROM (SELECT 1 AS setseed) q",
                               "WITH c(setseed) AS (SELECT 1) SELECT c.setseed FROM c",
                               "SELECT r.setseed FROM (SELECT region FROM sales) AS r(setseed)"}) {
        EXPECT_TRUE(Check(column, error)) << column << ": " << error;
    }
}

// One row's expressions run without a cancel between their calls: a
// statement makes at most 64 calls of functions and casts, an operator
// (which reads its sides once) weighing an eighth of one.
TEST(PostgresGrammar, AStatementMakesABoundedNumberOfCalls)
{
    const auto nested = [](int calls) {
        std::string statement = "region";
        for (int n = 0; n < calls; ++n)
            statement = "md5(" + statement + ")";
        return "SELECT " + statement + " FROM sales";
    };
    const auto repeated = [](const std::string& one, const std::string& between, int times) {
        std::string out = one;
        for (int n = 1; n < times; ++n)
            out += between + one;
        return out;
    };
    std::string error;
    EXPECT_TRUE(Check(nested(64), error)) << error;
    // An export of 24 columns, each quoted and joined: 24 calls, 168 ||.
    std::string columns;
    for (int n = 0; n < 24; ++n)
        columns += std::string(n ? " || ',' || " : "") + "'\"' || replace(region, '\"', '\"\"') || '\"' || ''";
    columns += repeated(" || ''", "", 168 - 24 * 3 - 23 * 2);
    size_t bars = 0;
    for (size_t at = columns.find("||"); at != std::string::npos; at = columns.find("||", at + 2))
        ++bars;
    EXPECT_EQ(bars, 168u);
    EXPECT_TRUE(Check("SELECT " + columns + " FROM sales", error)) << error;
    EXPECT_TRUE(Check("SELECT " + repeated("amount * amount", " + ", 81) + " FROM sales", error)) << error;
    for (const std::string& statement :
         {nested(65), "SELECT region FROM sales WHERE " + repeated("region::text = 'a'", " OR ", 65),
          "SELECT " + repeated("abs(amount)", " + ", 60) + " + " + repeated("amount", " * ", 40) + " FROM sales"}) {
        EXPECT_FALSE(Check(statement, error)) << statement;
        EXPECT_EQ(error, "The statement may not make more than 64 calls (functions and casts; an operator weighs 1/8 "
                         "of one): PostgreSQL could not stop one row's calls at the time limit");
    }
}

// What one row's calls make and read is bounded from the statement's
// text: the largest value, the sizes a call takes only as constants, what
// a row's calls read and make together, the values gathered over rows,
// followed through subqueries and CTEs; within the bounds the same calls run.
TEST(PostgresGrammar, OneRowsValuesAndReadsAreBounded)
{
    const std::string big = "The statement may not make a value of more than 268435456 bytes (";
    const std::string reads = "The statement's calls may not read more than 1073741824 bytes in one row (";
    const std::string makes = "The statement's calls may not make more than 1073741824 bytes in one row (";
    const std::string numeric = "The statement's numeric arithmetic may not take more than 8589934592 digit products "
                                "in one row (";
    const std::string largest = "(SELECT repeat('7', 130000)::numeric AS x, repeat('3', 66000)::numeric AS y) s";
    const struct {
        std::string statement;
        std::string refusal; // the start of the refusal
    } refused[] = {
        {"SELECT repeat('ab', 134217729)", big + "repeat could make 268435458)"},
        {"SELECT lpad('x', 67108865)", big + "lpad could make 268435460)"},
        {"SELECT length(format('%300000000s', 'x'))", big + "format could make"},
        {"SELECT cardinality(array_fill(1, ARRAY[10000, 10000]))", big + "array_fill could make"},
        {"SELECT repeat('ab', n) FROM generate_series(1, 3) n",
         "The statement may call repeat only with constant sizes (a count, a length, the dimensions, the widths)"},
        {"SELECT rpad(region, amount::int) FROM sales", "The statement may call rpad only with constant sizes"},
        {"SELECT format('%*s', 300000000, 'x')", "The statement may call format only with constant sizes"},
        {"SELECT length(x || x) FROM (SELECT repeat('ab', 100000000) AS x) s", big + "|| could make 400000000)"},
        {"WITH a AS (SELECT repeat('a', 100000) AS x), b AS (SELECT x || x AS x FROM a), c AS (SELECT x || x AS x "
         "FROM b), d AS (SELECT x || x AS x FROM c) SELECT length(replace(x, 'a', repeat('b', 1000))) FROM d",
         big + "replace could make"},
        {"WITH RECURSIVE r(x) AS (SELECT 'a' UNION ALL SELECT x || x FROM r) SELECT length(x) FROM r LIMIT 40",
         big},
        {"SELECT length(array_to_string(array_fill('a'::text, ARRAY[1000000]), repeat(',', 1000)))", big},
        {"WITH c(a, b) AS (SELECT 'y' AS b, repeat('x', 100000000) AS a) SELECT length(b || b || b) FROM c",
         big + "|| could make 300000000)"},
        {"SELECT length(md5(x)) + length(md5(x)) + length(md5(x)) + length(md5(x)) + length(md5(x)) "
         "FROM (SELECT repeat('ab', 120000000) AS x) s",
         reads + "md5 could read 240000000)"},
        {"SELECT length(repeat('ab', 130000000) || 'a') + length(repeat('ab', 130000000) || 'b') + "
         "length(repeat('ab', 130000000) || 'c') + length(repeat('ab', 130000000) || 'd')",
         makes},
        {"SELECT length(string_agg(x, ',')) FROM (SELECT repeat('ab', 1000000) AS x FROM generate_series(1, 9)) s",
         "The statement may not gather values of more than 1048576 bytes with string_agg (they could be 2000000)"},
        {"SELECT cardinality(ARRAY(SELECT repeat('ab', 1000000) FROM generate_series(1, 9)))",
         "The statement may not gather values of more than 1048576 bytes with ARRAY(SELECT ...)"},
        {"SELECT x / y + x / y FROM " + largest, numeric + "/ could take 8580000000)"},
        {"SELECT x * x, x % y FROM " + largest, numeric + "* could take 16900000000)"},
        {"SELECT mod(x, y), div(y, x) FROM " + largest, numeric + "mod could take 8580000000)"},
        {"SELECT power(x, y) + power(x, y) FROM " + largest, numeric + "power could take 8580000000)"},
        {"SELECT sqrt(x) + exp(x) FROM (SELECT repeat('7', 70000)::numeric AS x) s",
         numeric + "sqrt could take 4900000000)"},
        {"SELECT ln(x), log(x), log10(x) FROM (SELECT repeat('7', 70000)::numeric AS x) s",
         numeric + "ln could take 4900000000)"},
        // A stored text read as a number has as many digits as its bytes,
        // and a product as many as its sides together.
        {"SELECT region::numeric * region::numeric * region::numeric FROM sales", numeric + "* could take 8589672450)"},
        {"SELECT sum(v) / sum(v) FROM (SELECT notes::numeric * notes::numeric AS v FROM sales) s",
         numeric + "/ could take 17184588100)"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(Check(r.statement, error)) << r.statement;
        EXPECT_EQ(error.rfind(r.refusal, 0), 0u) << r.statement << ": " << error;
    }
    for (const std::string statement : {
             "SELECT length(repeat('ab', 134217728)), lpad(region, 12, '.'), rpad(region, 3) FROM sales",
             "SELECT format('%-10s|%5s', region, amount), array_fill(0, ARRAY[3, 4]) FROM sales",
             "SELECT length(x || 'a') FROM (SELECT repeat('ab', 134217000) AS x) s",
             "SELECT string_agg(region || ':' || amount, ', ' ORDER BY region), array_to_string(array_agg(region), ',') "
             "FROM sales",
             "WITH RECURSIVE p(id, path) AS (SELECT id, region FROM sales UNION ALL SELECT s.id, p.path || '/' || "
             "s.region FROM p JOIN sales s ON s.id = p.id + 1) SELECT path FROM p",
             "SELECT replace(upper(region), 'A', 'aa') || ' ' || to_char(amount, '999.99') FROM sales",
             // A stored cell read as it is holds a number of at most 8 bytes.
             "SELECT amount * amount * amount / (amount + 1) % 7, sqrt(amount), power(amount, 2.5), ln(amount), "
             "exp(amount / 1e6), mod(id, 7), div(amount, id) FROM sales",
             "SELECT sum(CASE WHEN region = 'x' THEN v ELSE 0 END) / sum(v), avg(v) * max(w) FROM (SELECT amount * (1 - "
             "amount) * (1 + id) AS v, coalesce(amount, id) AS w FROM sales) s",
             "SELECT x / y FROM (SELECT repeat('7', 130000)::numeric AS x, repeat('3', 66000)::numeric AS y) s",
             "SELECT sqrt(region::numeric) FROM sales",
         }) {
        std::string error;
        EXPECT_TRUE(Check(statement, error)) << statement << ": " << error;
    }
}

// A group's table named like a relation of pg_catalog (which a reader's
// search_path has first) is what the statement reads by that name: the
// guard qualifies the name by the group's schema where the statement names
// the table alone, and leaves a CTE of that name and a qualified name be.
TEST(PostgresGrammar, ATableNamedLikeTheCatalogsIsQualified)
{
    ReaderTables tables = GroupTables();
    tables.tables["pg_class"] = {{"relname", "n"}, true, {}};
    tables.tables["pg_type"] = {{"typname"}, true, {}};
    const struct {
        const char* statement;
        const char* runnable;
    } cases[] = {
        {"SELECT relname FROM pg_class", "SELECT relname FROM \"tarvo_g_main\".pg_class"},
        {"SELECT c.relname, t.typname FROM pg_class c JOIN pg_type t ON t.typname = c.relname",
         "SELECT c.relname, t.typname FROM \"tarvo_g_main\".pg_class c JOIN \"tarvo_g_main\".pg_type t ON "
         "t.typname = c.relname"},
        {"SELECT pg_class.n FROM \"pg_class\"", "SELECT pg_class.n FROM \"tarvo_g_main\".\"pg_class\""},
        {"SELECT * FROM tarvo_g_main.pg_class", "SELECT * FROM tarvo_g_main.pg_class"},
        {"WITH pg_class AS (SELECT 1 AS relname) SELECT relname FROM pg_class",
         "WITH pg_class AS (SELECT 1 AS relname) SELECT relname FROM pg_class"},
        {"SELECT region FROM sales", "SELECT region FROM sales"},
    };
    for (const auto& c : cases) {
        std::string runnable, error;
        ASSERT_TRUE(CheckReaderStatement(c.statement, tables, runnable, error)) << c.statement << ": " << error;
        EXPECT_EQ(runnable, c.runnable);
    }
}

} // namespace
